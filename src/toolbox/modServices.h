#pragma once
// The small seam between the headless modules and the windows. Start-up wires the real windows in;
// tests put a recorder in their place. Core code reaches windows only through here.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace tormelle {

/// Styles and results of the system message box, as the program's callers pass and test them.
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};
enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

/// One request of the program's own message box (up to three buttons with the caller's texts).
struct MessageRequest {
    QString message;      ///< the message text
    QString title;        ///< window title
    QString button1;      ///< text of button 1; empty hides it
    QString button2;      ///< text of button 2; always shown
    QString button3;      ///< text of button 3; empty hides it
    int style = 0;        ///< 32 question, 48 exclamation, 64 information, other: no icon
    int focusButton = 0;  ///< 1..3 gets the focus; other values leave it to the window
    QString valueName;    ///< "\Settings" value that remembers "show next time"; empty: no option
};

/// One request of the common file dialog: a save dialog, or an open dialog that accepts only
/// existing files.
struct FileDialogRequest {
    bool save = false;             ///< a save dialog (else an open dialog)
    QString title;                 ///< window title
    QString folder;                ///< initial folder
    QString fileName;              ///< proposed file name
    QString filter;                ///< "Text|*.a;*.b|Text|*.*": every pair is offered, the first chosen
    QString defaultSuffix;         ///< appended to a typed name without one
    bool confirmOverwrite = false; ///< a save dialog asks before it names an existing file
};

class UiServices {
public:
    virtual ~UiServices() = default;
    /// The system message box: text, style bits, caption; returns a MsgBoxResult.
    virtual int msgBox(const QString& text, int style, const QString& caption) = 0;
    /// The program's own message box; returns the button pressed, 1 to 3.
    virtual int messageShow(const MessageRequest& request) = 0;
    /// Whether a window of that name is open (compared without regard to case).
    virtual bool isFormLoaded(const QString& formName) = 0;
    /// A measurement message (station index or -1 for the mode as a whole, code, filled text).
    virtual void addMeasMessage(int station, long code, const QString& text) = 0;
    /// A message that waits on nobody, for what no person began (sub_SystemMsgBox): a line among the
    /// measurement messages or in their log, and, where windows exist, a box that is not modal.
    virtual void notice(const QString& /*text*/, int /*style*/, const QString& /*caption*/, long /*code*/) {}
    /// A notice that is an event of its own (one restore's list, one refused peer): written whatever
    /// notice came before it, never taken for the repeat of one with its code. As notice otherwise.
    virtual void noticeEvent(const QString& text, int style, const QString& caption, long code)
    {
        notice(text, style, caption, code);
    }
    /// A text for the main window's status bar.
    virtual void setStatusText(const QString& text) = 0;
    /// Hourglass on (true) or the normal mouse pointer (false).
    virtual void setBusyCursor(bool busy) = 0;

    // The main window's device list and search controls. Without windows they do nothing.
    /// The device list view model (devices/DeviceListView.h) changed: show its rows anew.
    virtual void deviceListChanged() {}
    /// Refresh the main window's status bar (device count, state, measurement-mode button).
    virtual void mainShowStatus() {}
    /// Bring the active dialog (AppState bytActiveFormId) to the front.
    virtual void mainActiveFormToFront() {}
    /// Enable (true) or disable the main window's device-list buttons, frame, labels and list.
    virtual void mainEnableControls(bool /*enable*/) {}
    /// show: put the text into the main window's info text line (the search's "Combination x of y"),
    /// leaving the device list visible; hide: hide the tips box that covers an empty device list.
    virtual void mainShowInfoText(bool /*show*/, const QString& /*text*/) {}
    /// Size the main window's device-list columns to their contents (and hide the address column of
    /// the other interface).
    virtual void mainSetDeviceListColumns() {}
    /// Position of the device search's progress bar (0 to 99).
    virtual void mainSetSearchProgress(int /*value*/) {}
    /// Bring the main window to the top of the window order.
    virtual void mainToFront() {}
    /// Close the main window (which closes every other window and, in a protocol-viewer instance,
    /// ends the program).
    virtual void mainClose() {}
    /// Show a window by name modally (argument: what the caller puts into it, e.g. the question of
    /// the password prompt) and return once it has closed. False when it could not be shown, which
    /// is always so without windows.
    virtual bool showModalForm(const QString& /*formName*/, const QString& /*argument*/) { return false; }
    /// The common file dialog: the chosen path, or the empty text when the user cancelled (always so
    /// without windows).
    virtual QString fileDialog(const FileDialogRequest& /*request*/) { return {}; }
};

/// Without windows: message boxes answer with their default button and are written to stderr.
class HeadlessUiServices : public UiServices {
public:
    int msgBox(const QString& text, int style, const QString& caption) override;
    int messageShow(const MessageRequest& request) override;
    bool isFormLoaded(const QString& formName) override;
    void addMeasMessage(int station, long code, const QString& text) override;
    void notice(const QString& text, int style, const QString& caption, long code) override;
    void setStatusText(const QString& text) override;
    void setBusyCursor(bool busy) override;
};

/// Records every call; answers come from queues that a test fills (default: the default button).
class RecordingUiServices : public UiServices {
public:
    struct Box { QString text; int style = 0; QString caption; };
    struct MeasMessage { int station = 0; long code = 0; QString text; };
    struct Notice { QString text; int style = 0; QString caption; long code = 0; };

    int msgBox(const QString& text, int style, const QString& caption) override;
    int messageShow(const MessageRequest& request) override;
    bool isFormLoaded(const QString& formName) override;
    void addMeasMessage(int station, long code, const QString& text) override;
    void notice(const QString& text, int style, const QString& caption, long code) override;
    void setStatusText(const QString& text) override;
    void setBusyCursor(bool busy) override;
    void deviceListChanged() override { ++deviceListChanges; }
    void mainShowStatus() override { ++statusRefreshes; }
    void mainEnableControls(bool enable) override { controlsEnabled.append(enable); }
    void mainShowInfoText(bool show, const QString& text) override { infoTexts.append(show ? text : QString()); }
    void mainSetDeviceListColumns() override { ++columnSizings; }
    void mainSetSearchProgress(int value) override { searchProgress.append(value); }
    void mainToFront() override { ++mainToFrontCount; }
    void mainClose() override { ++mainCloseCount; }
    bool showModalForm(const QString& formName, const QString& argument) override;
    QString fileDialog(const FileDialogRequest& request) override;

    QList<Box> boxes;                    ///< system message boxes shown
    QList<MessageRequest> messages;      ///< own message boxes shown
    QList<MeasMessage> measMessages;     ///< measurement messages added
    QList<Notice> notices;               ///< messages that waited on nobody
    QStringList statusTexts;             ///< status texts set
    QStringList loadedForms;             ///< windows that count as open
    QList<int> msgBoxAnswers;            ///< answers for the next system message boxes
    /// Runs while a system message box is "open" (a test looks at the state the box meets).
    std::function<void(const Box& box)> onMsgBox;
    QList<int> messageAnswers;           ///< answers for the next own message boxes
    bool busy = false;                   ///< last cursor state
    int deviceListChanges = 0;           ///< device list view redraws asked for
    int statusRefreshes = 0;             ///< status bar refreshes asked for
    QList<bool> controlsEnabled;         ///< main window controls enabled (true) / disabled, in order
    QStringList infoTexts;               ///< info box texts shown (an empty text: hidden)
    int columnSizings = 0;               ///< device-list column sizings asked for
    QList<int> searchProgress;           ///< progress bar positions set
    int mainToFrontCount = 0;            ///< main window brought to the front
    int mainCloseCount = 0;              ///< main window closed
    QList<QPair<QString, QString>> modalForms;  ///< windows shown modally: name and argument
    /// Stands in for a modal window: runs when it is "shown" and gives the result (default: shown).
    std::function<bool(const QString& formName, const QString& argument)> onShowModalForm;
    QList<FileDialogRequest> fileDialogs;  ///< file dialogs shown
    /// Answers for the next file dialogs: a path, or the empty text for Cancel. Without one a dialog
    /// is accepted as proposed (its folder and file name; Cancel when it proposes no name).
    QStringList fileDialogAnswers;
};

/// Whether what runs now was begun by no person: a start that the PLC or the start option asked
/// for, the PLC's commands, the background passes (measurement tick and quit, reservation renewal),
/// everything after a request from outside to end the program. Nothing of it may wait on a box
/// (sub_SystemMsgBox). False unless an UnattendedScope says so or the end was requested.
bool fkt_SystemIsUnattended();

/// A request from outside (SIGTERM, SIGINT) to end the program has come: from now on nothing waits
/// on a box, whatever an UnattendedScope says.
void sub_SystemEndRequested();
/// Forgets such a request (tests: the next start in the same process begins without one).
void resetSystemEndRequest();

/// Marks what runs while it lives as begun by nobody (true) or by a person (false); the mark it
/// found comes back when it ends.
class UnattendedScope {
public:
    explicit UnattendedScope(bool unattended = true);
    ~UnattendedScope();
    UnattendedScope(const UnattendedScope&) = delete;
    UnattendedScope& operator=(const UnattendedScope&) = delete;

private:
    bool m_saved;
};

/// Whether what runs now opens no window for a person: what the PLC line began (its commands and
/// what they start). Its notices go to the messages only, never into a box left on screen.
/// False unless a NoWindowScope says so.
bool fkt_SystemOpensNoWindow();

/// Marks what runs while it lives as opening no window (and as unattended); the marks it found come
/// back when it ends.
class NoWindowScope {
public:
    NoWindowScope();
    ~NoWindowScope();
    NoWindowScope(const NoWindowScope&) = delete;
    NoWindowScope& operator=(const NoWindowScope&) = delete;

private:
    UnattendedScope m_unattended;
    bool m_saved;
};

/// The answer of a box that nobody can answer: the button that changes nothing (OK for a box with
/// one button, No, Cancel, or Abort).
int DeclinedAnswer(int style);

/// A message that waits on nobody (UiServices::notice); counted by fkt_SystemNoticeCount.
void sub_SystemNotice(const QString& text, int style, const QString& caption, long code);
/// A notice that is an event of its own (UiServices::noticeEvent); counted as a notice.
void sub_SystemNoticeEvent(const QString& text, int style, const QString& caption, long code);
/// How many notices were given since the program started.
uint64_t fkt_SystemNoticeCount();

/// The system message box where a person began what runs. Where nobody did (fkt_SystemIsUnattended),
/// the text becomes a notice with that code and the box's declined answer is returned at once.
int sub_SystemMsgBox(const QString& text, int style, const QString& caption, long code);

/// The process-wide services; headless until start-up or a test sets others.
UiServices& uiServices();
/// Replaces the services (takes ownership); nullptr restores the headless ones.
void setUiServices(std::unique_ptr<UiServices> services);
/// Installs a recorder and returns it (owned by the accessor).
RecordingUiServices& installRecordingUiServices();

}  // namespace tormelle
