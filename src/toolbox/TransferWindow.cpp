/*
 * Keeps the one progress window that transfers talk to, and a recorder that imitates it in memory.
 * open() starts a run, setValue() and advance() move the bar, and listMessage() marks the run as
 * having something to report. endTransfer() reads that mark to decide between unloading and
 * staying open as a report.
 */
#include "toolbox/TransferWindow.h"

#include "records/AppState.h"
#include "toolbox/modText.h"

#include <algorithm>

namespace tormelle {

namespace {

std::unique_ptr<TransferWindow>& holder()
{
    static std::unique_ptr<TransferWindow> window = std::make_unique<HeadlessTransferWindow>();
    return window;
}

}  // namespace

void RecordingTransferWindow::open(int maximum)
{
    // A window that is still loaded keeps its messages and the cancel flag; only a fresh load
    // clears them.
    if (!loaded) {
        loaded = true;
        ++opens;
        messageText.clear();
        appState().intProgressCancel = 0;
    }
    enlarged = false;
    errorReport = false;
    windowCaption = fkt_SystemGetText(7002);
    barMaximum = std::max(maximum, 0);
    bar = 0;
}

void RecordingTransferWindow::resume()
{
    errorReport = false;
    windowCaption = fkt_SystemGetText(7002);
    appState().intProgressCancel = 0;
}

void RecordingTransferWindow::setValue(int value)
{
    bar = std::clamp(value, 0, barMaximum);
    setValues.append(bar);
}

void RecordingTransferWindow::advance()
{
    // Steps count on at a full bar: with a maximum of 2, three calls leave bar at 2 and steps at
    // 3.
    if (bar < barMaximum)
        ++bar;
    ++steps;
    if (onStep)
        onStep(steps);
}

void RecordingTransferWindow::listMessage(const QString& entry)
{
    messageText += entry;
    enlarged = true;
}

void RecordingTransferWindow::cancelClose()
{
    windowCaption = fkt_SystemGetText(7002);
    itemText.clear();
    loaded = false;
}

void RecordingTransferWindow::endTransfer()
{
    if (!enlarged) {
        loaded = false;
        return;
    }
    windowCaption = fkt_SystemGetText(7003);
    bar = barMaximum;
    errorReport = true;
}

TransferWindow& transferWindow() { return *holder(); }

void setTransferWindow(std::unique_ptr<TransferWindow> window)
{
    holder() = window ? std::move(window) : std::make_unique<HeadlessTransferWindow>();
}

RecordingTransferWindow& installRecordingTransferWindow()
{
    auto recorder = std::make_unique<RecordingTransferWindow>();
    // Taken before the move empties the pointer; valid until another window is set, which destroys
    // the recorder.
    RecordingTransferWindow& ref = *recorder;
    holder() = std::move(recorder);
    return ref;
}

}  // namespace tormelle
