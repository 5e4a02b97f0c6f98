/*
 * Helpers for windows and dialogs: printer lists, minimum sizes, closing modal windows and
 * choosing or opening folders. Sizes are passed in twips and include the window frame, whereas
 * Qt's resize calls take client pixels, so the size check converts between the two. A layout
 * routine asks FormReadyForLayout first and goes on only when it returns true; if the check
 * changed the size, the layout is queued to run again later. Folder selection passes through an
 * error trap that yields an empty text on failure.
 */
#include "toolbox/modSystemForms.h"

#include "toolbox/AppPaths.h"
#include "toolbox/ModalDialog.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/modEventPasses.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QPointer>
#include <QPrinterInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace tormelle {

int PrinterListSelection(const QStringList& printers, const QString& wanted, const QString& defaultPrinter)
{
    const int named = static_cast<int>(printers.indexOf(wanted));
    if (named >= 0)
        return named;
    // Gives -1 when the default printer is not listed either, which leaves the combo box without a
    // selection.
    return static_cast<int>(printers.indexOf(defaultPrinter));
}

void sub_SystemFillPrinterList(QComboBox* combo, const QString& printerName)
{
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    combo->clear();
    if (printers.isEmpty()) {
        combo->addItem(fkt_SystemGetText(6222));
        combo->setCurrentIndex(0);
        return;
    }
    combo->addItems(printers);
    combo->setCurrentIndex(PrinterListSelection(printers, printerName, QPrinterInfo::defaultPrinterName()));
}

void sub_SystemRemoveCloseMenu(QWidget* form)
{
    if (!form)
        return;
    // Changing the window flags hides a visible window, so its visibility is read beforehand and
    // the window shown again afterwards.
    const bool visible = form->isVisible();
    form->setWindowFlags((form->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
                         & ~Qt::WindowCloseButtonHint);
    if (visible)
        form->show();
}

// Returns 1 only when the size can be laid out as it is, and -1 when the window was resized or is
// too small. The current sizes are the caller's snapshot and are not read again, so any change
// made here makes them stale.
int fkt_SystemCheckFormMinSize(QWidget* form, int32_t minWidth, int32_t minHeight, int32_t currentWidth,
                               int32_t currentHeight)
{
    const double twips = appPaths().dblTwipsPerPixel > 0 ? appPaths().dblTwipsPerPixel : 15.0;
    // The sizes are outer sizes: the frame around the client area counts.
    const int frameWidth = form->frameGeometry().width() - form->width();
    const int frameHeight = form->frameGeometry().height() - form->height();
    const bool normal = !(form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    // A window is never made larger than the free area of the screen it is on, whatever its values ask
    // for: what does not fit then ends in "…" or scrolls.
    if (const QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Rounding down keeps the limit inside the free area: 1920 pixels at 15 twips allow at
        // most 28800.
        minWidth = std::min(minWidth, static_cast<int32_t>(std::floor(area.width() * twips)));
        minHeight = std::min(minHeight, static_cast<int32_t>(std::floor(area.height() * twips)));
    }
    if (normal) {
        // The least size is the window's own from now on: the window system keeps a user from making
        // it smaller, however small the drag. A window it has just enlarged is laid out at its new size.
        const QSize before = form->size();
        // Takes the frame off because Qt's minimum applies to the client area: 6000 twips at 15
        // are 400 pixels, less a 16-pixel frame 384. Rounding up keeps the minimum from falling
        // short by a fraction.
        form->setMinimumSize(std::max(0, static_cast<int>(std::ceil(minWidth / twips)) - frameWidth),
                             std::max(0, static_cast<int>(std::ceil(minHeight / twips)) - frameHeight));
        if (form->size() != before) {
            form->update();
            return -1;
        }
    }
    // Below this floor (200 by about 33 pixels at 15 twips) there is no room for a layout, so the
    // caller is told to skip it.
    if (currentWidth < 3000 || currentHeight < 500)
        return -1;
    bool changed = false;
    // Does not return yet, so that a height that is also too small is corrected in the same call.
    if (currentWidth < minWidth && normal) {
        form->resize(qRound(minWidth / twips) - frameWidth, form->height());
        changed = true;
    }
    if (currentHeight < minHeight && normal) {
        form->resize(form->width(), qRound(minHeight / twips) - frameHeight);
        form->update();
        ProcessPendingEvents();
        return -1;
    }
    if (changed) {
        form->update();
        ProcessPendingEvents();
        return -1;
    }
    return 1;
}

bool FormReadyForLayout(QWidget* form, int32_t minWidth, int32_t minHeight, const std::function<void()>& relayout)
{
    const auto outer = [](int pixels) {
        const double twips = appPaths().dblTwipsPerPixel > 0 ? appPaths().dblTwipsPerPixel : 15.0;
        return static_cast<int32_t>(std::lround(pixels * twips));
    };
    const QSize before = form->size();
    if (fkt_SystemCheckFormMinSize(form, minWidth, minHeight, outer(form->frameGeometry().width()),
                                   outer(form->frameGeometry().height()))
        == 1)
        return true;
    // Queued rather than called directly, so the relayout starts from the event loop after the
    // current resize handling has unwound. With the form as context object, it is dropped if the
    // form is destroyed first.
    if (form->size() != before && relayout)
        QMetaObject::invokeMethod(form, relayout, Qt::QueuedConnection);
    return false;
}

void sub_SystemCloseModalDialogs()
{
    // Guarded pointers turn null when a window is destroyed, so a new window at the same address
    // is not mistaken for one already handled.
    QList<QPointer<QWidget>> ended;
    while (QWidget* modal = QApplication::activeModalWidget()) {
        // One that stays open (it refuses the close) is left alone.
        if (ended.contains(modal))
            break;
        ended.append(modal);
        // A dialog is ended with Rejected, which its waiting exec() returns; any other window gets
        // a close it may refuse, and meeting it again ends the loop.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
    }
}

QString fkt_BrowseForFolder(QWidget* owner, const QString& title, const QString& startFolder)
{
    return TrapErrors("fkt_BrowseForFolder", QString(), [&] {
        ModalDialog<QFileDialog> dialog(owner, title, startFolder);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
        // The dialog is tested again after exec(), before its selection is read; cancelling gives
        // an empty text.
        if (dialog.exec() != QDialog::Accepted || !dialog || dialog->selectedFiles().isEmpty())
            return QString();
        return dialog->selectedFiles().first();
    });
}

QString fkt_FileGetFolder(const QString& startFolder, const QString& title, QWidget* owner)
{
    return TrapErrors("fkt_FileGetFolder", QString(), [&] {
        const QString chosen = fkt_BrowseForFolder(DialogOwner(owner), title, startFolder);
        // Cancelling or a trapped error returns the start folder, so callers cannot tell either
        // from choosing that same folder.
        return chosen.isEmpty() ? startFolder : chosen;
    });
}

int fkt_FileOpenFolderInExplorer(const QString& folder)
{
    const QString absolute = fkt_FileGetAbsPath(folder);
    // The result of creating the path is not used; the existence check that follows decides, which
    // also covers a folder that was already there.
    fkt_FileCreatePath(absolute, 0);
    if (fkt_FileFolderExists(absolute))
        return QDesktopServices::openUrl(QUrl::fromLocalFile(absolute)) ? 1 : -1;
    uiServices().msgBox(TextWith(4072, kLineBreak, folder), vbCritical, fkt_SystemGetText(4073));
    return -1;
}

}  // namespace tormelle
