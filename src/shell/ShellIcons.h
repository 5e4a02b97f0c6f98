#pragma once
// The pictures of the shell: the main window's icon list (shared by the toolbar and the group bar),
// the unchecked device row, the status picture of panel 1, the splash window's logo animation, the
// program's window icon and the default print-out logo. Drawn with QPainter when first asked for and kept, so that the same
// icon is always the same picture (the group bar's actions are told apart by their picture).

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>

class QLabel;
class QWidget;

namespace tormelle {

/// The picture of an icon of the list (16 × 16 pixels, the same picture at every
/// call); an empty picture outside 1 to kToolbarIconCount.
QPixmap ToolbarIcon(int index);

/// The device list's picture of an unchecked row (icon 2).
QPixmap UncheckedDeviceIcon();
/// Status-bar panel 1's small picture.
QPixmap StatusPanelPicture();
/// The 14 pictures of the splash window's logo animation (64 × 56 pixels each).
const QList<QPixmap>& SplashLogoFrames();
/// The frames of that animation as the pictures imgLogo_0 … imgLogo_13 (960 × 840 twips) in a
/// window's logo box.
QList<QLabel*> CreateLogoFrameLabels(QWidget* logoBox);
/// The program's window icon.
QIcon ProgramIcon();
/// The print-out logo that stands in while the user has chosen none of his own ("Default.bmp"):
/// the product title beside the press stroke, 320 × 120 pixels on white.
QImage DefaultReportLogo();
/// Writes "Default.bmp" into the settings folder when it is not there (start-up).
void sub_MainProvideDefaultLogo();

}  // namespace tormelle
