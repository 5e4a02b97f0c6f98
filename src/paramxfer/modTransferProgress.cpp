/*
 * Drives the progress window of a transfer and lists in it what the instrument refused. Opening
 * clears the pending entries; after that each progress step takes the item text, a refused command
 * and a message from two shared records, shows them and moves the bar. Senders set a pending flag
 * and the step clears it, so an entry is listed once. Closing ends the window and withdraws the
 * link's multi-answer setting.
 */
#include "paramxfer/modTransferProgress.h"

#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modLinkWait.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "toolbox/TransferWindow.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

namespace tormelle {

namespace {

QString CurrentStationName()
{
    const int16_t slot = commContext().intCurrentDevice;
    const DeviceList& devices = deviceList();
    // An index outside the list gives an empty name, so captions and entries are still built, just
    // without a station.
    return slot >= 0 && slot < devices.capacity() ? devices.slot(slot).strCaption : QString();
}

QString ProgramTag(int16_t programNo)
{
    return QStringLiteral(" [P ") + QString::number(programNo) + QLatin1Char(']');
}

}  // namespace

TransferProgressState& transferProgressState()
{
    static TransferProgressState state;
    return state;
}

void resetTransferProgressState() { transferProgressState() = TransferProgressState{}; }

QString fkt_ProgressRefusalEntry(const QString& stationName, const QString& command, int16_t programNo)
{
    QString entry = fkt_SystemGetText(kTextStation) + QLatin1Char(' ') + stationName + QLatin1Char(' ')
                    + fkt_SystemGetText(kTextNotUnderstood) + kLineBreak + QStringLiteral(" - \"") + command
                    + QLatin1Char('"');
    // Program 0 is a real program and gets its tag, " [P 0]"; only negative numbers go without.
    if (programNo >= 0)
        entry += ProgramTag(programNo);
    return entry + kLineBreak;
}

QString fkt_ProgressMessageEntry(const QString& stationName, const QString& message, int16_t programNo)
{
    // The message's own line form; the list's next entry follows on the same line.
    QString entry = fkt_SystemGetText(kTextStation) + QLatin1Char(' ') + stationName;
    if (programNo >= 0)
        entry += ProgramTag(programNo);
    return entry + QLatin1Char(' ') + message;
}

int16_t fkt_ProgramIncrProgressBar(const int16_t& programNo)
{
    int16_t result = kStepGoOn;
    TrapErrorsVoid("fkt_ProgramIncrProgressBar", [&] {
        TransferWindow& window = transferWindow();
        // Tested before the window is looked at, so a cancel is reported even when no window is
        // loaded. The result lives outside the trapped code and survives an error in the lines
        // below.
        if (appState().intProgressCancel == kTrue) {
            result = kStepCancelled;
            window.cancelClose();
        }
        if (!window.isLoaded())
            return;
        TransferProgressState& state = transferProgressState();
        window.setItemText(state.varTransferItem.isEmpty()
                               ? QString()
                               : fkt_SystemGetText(kTextTransmit) + QStringLiteral(":  ") + state.varTransferItem);
        LinkPumpEvents();
        // The user may have closed the window while events ran.
        if (!window.isLoaded())
            return;
        const QString station = CurrentStationName();
        const QString caption = fkt_SystemGetText(kTextTransmitParameter) + QStringLiteral(" - ")
                                + fkt_SystemGetText(kTextStation) + QLatin1Char(' ') + station + QStringLiteral(" ...");
        if (window.caption() != caption)
            window.setCaption(caption);
        CommContext& ctx = commContext();
        if (ctx.intCommandRejected == kTrue) {
            // Cleared before the entry is listed, so an error while listing does not bring the
            // same entry back at the next step. Only one command can wait here, so a step should
            // follow each command.
            ctx.intCommandRejected = kFalse;
            window.listMessage(fkt_ProgressRefusalEntry(station, ctx.strRejectedCommand, programNo));
        }
        if (state.intProgressMessagePending == kTrue) {
            state.intProgressMessagePending = kFalse;
            window.listMessage(fkt_ProgressMessageEntry(station, state.strProgressMessage, programNo));
        }
        // At the maximum the bar stays put and further steps still list their entries.
        if (window.value() < window.maximum()) {
            window.advance();
            LinkPumpEvents();
        }
    });
    return result;
}

int16_t fkt_DataCheckTransferResult(int16_t result)
{
    // A cancel (-10) and a refused command are not among these, so callers have to test for them
    // separately.
    switch (result) {
    case kLinkTimeout:
    case kLinkSelectionTimeout:
    case kLinkBlockCheckError:
    case kLinkInterfaceUnusable:
        return kTrue;
    default:
        return kFalse;
    }
}

void sub_DataCloseProgress()
{
    // Done before the window test, so the pointer is restored even if the window is already gone.
    uiServices().setBusyCursor(false);
    TransferWindow& window = transferWindow();
    if (!window.isLoaded())
        return;
    window.endTransfer();
    // Events waiting at this point are handled while intMultiAnswerOk is still set; the second
    // call handles later ones with it cleared.
    LinkPumpEvents();
    commContext().intMultiAnswerOk = kFalse;
    LinkPumpEvents();
}

void sub_DataContinueProgress(int16_t deviceNo, int16_t deviceCount, int stepsPerDevice)
{
    TransferWindow& window = transferWindow();
    if (deviceNo <= 1 || !window.isLoaded())
        sub_DataOpenProgress(deviceCount * stepsPerDevice);
    else if (window.isErrorReport())
        window.resume();
    // Sets the bar to the start of the instrument's segment, wherever the one before it stopped.
    // For instrument 3 of 4 with 760 steps each, that is 1520 of 3040.
    if (deviceNo > 1)
        window.setValue((deviceNo - 1) * stepsPerDevice);
}

QString fkt_ProgressProgramItem(std::initializer_list<int> texts, int program)
{
    QStringList parts;
    for (int n : texts)
        parts << fkt_SystemGetText(n);
    parts << fkt_SystemGetText(kTextProgram) << QString::number(program);
    return parts.join(QLatin1Char(' '));
}

void sub_DataOpenProgress(int maximum)
{
    TransferProgressState& state = transferProgressState();
    state.varTransferItem.clear();
    state.intProgressMessagePending = kFalse;
    state.strProgressMessage.clear();
    CommContext& ctx = commContext();
    ctx.intCommandRejected = kFalse;
    ctx.strRejectedCommand.clear();
    transferWindow().open(maximum);
}

bool fkt_TransferHasControlCharacter(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 32)
            return true;
    return false;
}

QString fkt_TransferVisibleText(const QString& text)
{
    QString shown;
    for (const QChar c : text) {
        // Adding 64 gives the usual caret form: 13 becomes "^M", 10 becomes "^J" and 0 becomes
        // "^@".
        if (c.unicode() < 32)
            shown += QLatin1Char('^') + QChar(c.unicode() + 64);
        else
            shown += c;
    }
    return shown;
}

}  // namespace tormelle
