/*
 * Routes every request for a window or message through one replaceable service object, which
 * starts out as the headless one and can be swapped for real windows or a recorder. Process-wide
 * marks say whether a person is there to answer and whether windows may open; scope objects set
 * them and put the former value back. A message box request consults these marks first: attended,
 * it goes to the service and waits for its answer, otherwise it becomes a counted notice and the
 * declining answer is returned at once.
 */
#include "toolbox/modServices.h"

#include <QTextStream>
#include <cstdio>

namespace tormelle {

namespace {

std::unique_ptr<UiServices>& holder()
{
    static std::unique_ptr<UiServices> services = std::make_unique<HeadlessUiServices>();
    return services;
}

// The low three bits select the button set (the row), the default-button bits the column. Style
// 260 is vbYesNo + vbDefaultButton2: row 4, column 1, so vbNo.
int defaultAnswer(int style)
{
    const int buttons = style & 7;
    const int defaultIndex = (style & vbDefaultButton3) ? 2 : (style & vbDefaultButton2) ? 1 : 0;
    static const int table[6][3] = {
        {vbOK, vbOK, vbOK},
        {vbOK, vbCancel, vbCancel},
        {vbAbort, vbRetry, vbIgnore},
        {vbYes, vbNo, vbCancel},
        {vbYes, vbNo, vbNo},
        {vbRetry, vbCancel, vbCancel},
    };
    // Three bits can also give 6 and 7, which have no row in the table; those answer vbOK.
    return buttons < 6 ? table[buttons][defaultIndex] : vbOK;
}

int defaultButton(const MessageRequest& request)
{
    if (request.focusButton >= 1 && request.focusButton <= 3)
        return request.focusButton;
    // An empty text hides button 1, so the answer falls to button 2, which is always shown.
    return request.button1.isEmpty() ? 2 : 1;
}

void toStderr(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

}  // namespace

int HeadlessUiServices::msgBox(const QString& text, int style, const QString& caption)
{
    toStderr(caption + QStringLiteral(": ") + text);
    return defaultAnswer(style);
}

int HeadlessUiServices::messageShow(const MessageRequest& request)
{
    toStderr(request.title + QStringLiteral(": ") + request.message);
    return defaultButton(request);
}

bool HeadlessUiServices::isFormLoaded(const QString&) { return false; }
void HeadlessUiServices::addMeasMessage(int, long, const QString&) {}

void HeadlessUiServices::notice(const QString& text, int, const QString& caption, long code)
{
    toStderr(caption + QStringLiteral(" [") + QString::number(code) + QStringLiteral("]: ") + text);
}
void HeadlessUiServices::setStatusText(const QString&) {}
void HeadlessUiServices::setBusyCursor(bool) {}

int RecordingUiServices::msgBox(const QString& text, int style, const QString& caption)
{
    boxes.append({text, style, caption});
    // Runs after the box is recorded but before an answer is taken, so the callback can still
    // queue the answer for this very box.
    if (onMsgBox)
        onMsgBox(boxes.last());
    return msgBoxAnswers.isEmpty() ? defaultAnswer(style) : msgBoxAnswers.takeFirst();
}

int RecordingUiServices::messageShow(const MessageRequest& request)
{
    messages.append(request);
    return messageAnswers.isEmpty() ? defaultButton(request) : messageAnswers.takeFirst();
}

bool RecordingUiServices::isFormLoaded(const QString& formName)
{
    for (const QString& f : loadedForms)
        if (f.compare(formName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void RecordingUiServices::addMeasMessage(int station, long code, const QString& text)
{
    measMessages.append({station, code, text});
}

void RecordingUiServices::notice(const QString& text, int style, const QString& caption, long code)
{
    notices.append({text, style, caption, code});
}

void RecordingUiServices::setStatusText(const QString& text) { statusTexts.append(text); }
void RecordingUiServices::setBusyCursor(bool b) { busy = b; }

bool RecordingUiServices::showModalForm(const QString& formName, const QString& argument)
{
    modalForms.append({formName, argument});
    return onShowModalForm ? onShowModalForm(formName, argument) : true;
}

QString RecordingUiServices::fileDialog(const FileDialogRequest& request)
{
    fileDialogs.append(request);
    if (!fileDialogAnswers.isEmpty())
        return fileDialogAnswers.takeFirst();
    // With no queued answer the proposal is accepted: folder "/a" and name "b.txt" give
    // "/a/b.txt", while a missing name counts as Cancel.
    if (request.fileName.isEmpty())
        return {};
    return request.folder.isEmpty() ? request.fileName : request.folder + QLatin1Char('/') + request.fileName;
}

namespace {

bool& unattendedMark()
{
    static bool unattended = false;
    return unattended;
}

uint64_t& noticeCount()
{
    static uint64_t count = 0;
    return count;
}

bool& noWindowMark()
{
    static bool noWindow = false;
    return noWindow;
}

bool& endRequested()
{
    static bool requested = false;
    return requested;
}

}  // namespace

// The end request is kept apart from the scope mark, so an UnattendedScope(false) cannot cancel
// it.
bool fkt_SystemIsUnattended() { return unattendedMark() || endRequested(); }

void sub_SystemEndRequested() { endRequested() = true; }

void resetSystemEndRequest() { endRequested() = false; }

// The old mark is saved in the initializer list, before the body overwrites it. Nested scopes
// therefore unwind correctly as long as they end in reverse order, as local objects do.
UnattendedScope::UnattendedScope(bool unattended) : m_saved(unattendedMark()) { unattendedMark() = unattended; }

UnattendedScope::~UnattendedScope() { unattendedMark() = m_saved; }

bool fkt_SystemOpensNoWindow() { return noWindowMark(); }

// The m_unattended member is constructed first with its default of true, so opening no window also
// means unattended. Its own destructor restores that mark after this class has restored its own.
NoWindowScope::NoWindowScope() : m_saved(noWindowMark()) { noWindowMark() = true; }

NoWindowScope::~NoWindowScope() { noWindowMark() = m_saved; }

// Ignores the default-button bits, unlike defaultAnswer: style 4 gives vbNo here even though the
// default button would be Yes.
int DeclinedAnswer(int style)
{
    switch (style & 7) {
    case vbOKCancel:
    case vbYesNoCancel:
    case vbRetryCancel: return vbCancel;
    case vbAbortRetryIgnore: return vbAbort;
    case vbYesNo: return vbNo;
    default: return vbOK;
    }
}

void sub_SystemNotice(const QString& text, int style, const QString& caption, long code)
{
    ++noticeCount();
    uiServices().notice(text, style, caption, code);
}

void sub_SystemNoticeEvent(const QString& text, int style, const QString& caption, long code)
{
    ++noticeCount();
    uiServices().noticeEvent(text, style, caption, code);
}

uint64_t fkt_SystemNoticeCount() { return noticeCount(); }

int sub_SystemMsgBox(const QString& text, int style, const QString& caption, long code)
{
    if (!fkt_SystemIsUnattended())
        return uiServices().msgBox(text, style, caption);
    sub_SystemNotice(text, style, caption, code);
    // The caller gets a valid button value without waiting, so code that tests for vbYes or vbOK
    // takes its declining branch, except for a box with only an OK button.
    return DeclinedAnswer(style);
}

UiServices& uiServices() { return *holder(); }

void setUiServices(std::unique_ptr<UiServices> services)
{
    // Null is replaced by the headless services, so uiServices() can dereference the holder
    // unchecked. The former object is destroyed here; references obtained from uiServices()
    // earlier must not be used afterwards.
    holder() = services ? std::move(services) : std::make_unique<HeadlessUiServices>();
}

RecordingUiServices& installRecordingUiServices()
{
    auto recorder = std::make_unique<RecordingUiServices>();
    // The reference is taken before ownership moves to the holder and stays valid only until the
    // services are replaced again.
    RecordingUiServices& ref = *recorder;
    holder() = std::move(recorder);
    return ref;
}

}  // namespace tormelle
