#pragma once
// System services that need the window system: screen resolution, open windows, and the service
// implementation that shows real message boxes.

#include "toolbox/modServices.h"

#include <functional>

class QFileDialog;
class QWidget;

namespace tormelle {

/// Room that a window's title bar takes beside its title: the window's icon and its buttons [pixels].
inline constexpr int kTitleBarRoom = 120;

/// Sets AppPaths::dblTwipsPerPixel and AppSettings::dblMouseScreenDiv (replacing the settings file's
/// value) from the screen and warns (texts 9200–9202) about an unusual dpi.
void fkt_SystemCheckDpi();
/// -1 when a window with that object name is open (compared without regard to case), else 0.
int fkt_SystemIsFormLoaded(const QString& formName);
/// The open window with that object name (compared without regard to case), or nullptr.
QWidget* LoadedForm(const QString& formName);

/// Opens a window by name for UiServices::showModalForm: shows it modally with the caller's argument
/// and returns once it has closed (false when it could not be shown). Each area registers its own
/// windows at start-up; a later registration under the same name replaces the earlier one.
using ModalFormOpener = std::function<bool(const QString& argument)>;
void sub_SystemRegisterModalForm(const QString& formName, ModalFormOpener opener);
/// Whether a window of that name is registered (name without regard to case).
bool fkt_SystemIsModalFormRegistered(const QString& formName);

/// Services backed by windows: message boxes owned by the active window. While nothing that runs
/// was begun by a person (fkt_SystemIsUnattended) no box is modal: a box becomes a notice and is
/// answered with the button that changes nothing.
class WidgetUiServices : public UiServices {
public:
    int msgBox(const QString& text, int style, const QString& caption) override;
    int messageShow(const MessageRequest& request) override;
    /// A box that is not modal ("msgNotice"); a later notice replaces the text of one still shown.
    void notice(const QString& text, int style, const QString& caption, long code) override;
    bool isFormLoaded(const QString& formName) override;
    void addMeasMessage(int station, long code, const QString& text) override;
    void setStatusText(const QString& text) override;
    void setBusyCursor(bool busy) override;
    /// Opens a window registered with sub_SystemRegisterModalForm (name without regard to case).
    bool showModalForm(const QString& formName, const QString& argument) override;
    /// The file dialog, owned by the window that owns the program's message boxes.
    QString fileDialog(const FileDialogRequest& request) override;
};

/// The filters of a file dialog from the "Text|*.a;*.b|Text|*.*" form: one entry per pair, its
/// patterns separated by blanks as the dialog reads them ("Text (*.a *.b)"); "*.*" matches every
/// file. A text without "|" is one entry; patterns in its closing brackets are separated the same way.
QStringList FileDialogNameFilters(const QString& filter);
/// The common file dialog set up for a request (title, folder, every filter, the first one chosen).
void PrepareFileDialog(QFileDialog& dialog, const FileDialogRequest& request);
/// The common file dialog over an owner window.
QString ShowFileDialog(QWidget* owner, const FileDialogRequest& request);

}  // namespace tormelle
