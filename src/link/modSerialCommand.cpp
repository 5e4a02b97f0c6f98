#include "link/modSerialCommand.h"

#include "link/CommContext.h"
#include "link/LinkTransport.h"
#include "link/SerialLine.h"
#include "link/modLinkResults.h"
#include "link/modLinkText.h"
#include "link/modLinkWait.h"
#include "link/modSerialRead.h"
#include "link/modSerialSend.h"
#include "link/modSerialTrace.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatFields.h"

#include <QStringList>
#include <initializer_list>

namespace tormelle {

namespace {

struct GateRow {
    int32_t threshold;
    std::initializer_list<const char*> entries;
};

// A command is refused when it starts with an entry of a row whose threshold lies above the
// station's firmware. Thresholds fall from row to row.
const GateRow kFirmwareGateTable[] = {
    {201001, {"EIZA?"}},
    {200601, {"BUID?", "MACA?", "IPEX", "PORT", "IPVE?", "COMM", "SERV", "HOST", "TRAX", "TRAY", "RESE", "ALED",
              "ERRO?", "TEST!"}},
    {200502, {"FRBD", "RBFU", "BPFU", "RBBE", "BPBE", "RBWE", "BPWE", "VAAE", "BPYS", "VAAD", "VAAB", "VAAC", "VAAA",
              "RBGR", "BPGR", "DCNT", "DSTX", "DERG", "RUEX", "RUEY", "CLIN!", "STSY", "MFRE! MESS7", "MFRE? MESS7",
              "MFRE! MESS8", "MFRE? MESS8", "RBDK"}},
    {200402, {"FALL", "MALL", "MRED", "KURX? ", "KURY? "}},
    {200304, {"HERG", "HCNT", "HSTX", "HNIO", "TGRZ", "HKRV", "HDEY", "HXGR", "TREN", "TDEY", "TGEW", "HSTA", "HEIN",
              "HEBE", "HARE", "RANZ", "RSTA", "RYSU", "RYWE", "RXWE", "RYMI", "RYMA", "RYTR", "KYWE", "KXWE", "KYMI",
              "KYMA", "KYTR", "KYSU", "KURX", "KURY", "RACC", "AEHK", "AEHF", "AEFK", "AEFH", "TSTX", "TNIO", "CLIN?",
              "RESH", "TCNT", "FCNT", "MERG!", "FTRE", "DOHX", "DOHY", "PINF"}},
    {200303, {"MFRE! MESS6", "MFRE? MESS6", "MENU! M6", "BART", "NAME", "VESP", "STAT", "OVER"}},
    {200301, {"YPIE", "PIKZ"}},
    {200209, {"SPRA! FRANZOESISCH"}},
    {200208, {"STWX", "STWY", "UPDA", "INVX", "INVY", "TORM"}},
    {200206, {"STAR"}},
    {200204, {"MENU", "SPRA"}},
};

const char* const kTableMnemonics[] = {"RXWE", "RYWE", "RYMI", "RYMA", "RYTR", "RYSU",
                                       "KXWE", "KYWE", "KYMI", "KYMA", "KYTR", "KYSU"};

// Firmware before this one names the "BZUG" values differently.
constexpr int32_t kFirmwareNewBzug = 200206;

bool startsWithCi(const QString& text, const char* prefix)
{
    // An ASCII first character that differs from the prefix's in either case decides at once (every
    // query asks this); anything else is compared in full.
    const auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c; };
    if (prefix[0] != '\0' && !text.isEmpty() && text.front().unicode() < 0x80
        && upper(text.front().unicode()) != upper(static_cast<unsigned char>(prefix[0])))
        return false;
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

bool isOldBzugFirmware(int16_t slot) { return fkt_ToolsIsDeviceVersionValid(kFirmwareNewBzug, slot) == kFalse; }

/// An exchange asked for while another one waits for its answer (from an event that ran inside that
/// wait) is refused at once: it would take the waiting exchange's answer, or make it lose it. The
/// link's state stays as the waiting exchange left it; the trace notes the refusal.
bool refusedWhileWaiting(int16_t slot, const QString& command)
{
    if (!LinkExchangeWaiting())
        return false;
    sub_SerialTraceWrite(0, 0, QStringLiteral("S1-WAIT"), command, slot);
    return true;
}

bool isTableCommand(const QString& command)
{
    for (const char* m : kTableMnemonics)
        if (command.startsWith(QLatin1String(m) + QStringLiteral("! "), Qt::CaseInsensitive))
            return true;
    return false;
}

}  // namespace

int32_t FirmwareNumberOf(const QString& versionText)
{
    // Every gated command asks for the station's firmware; the version text seldom changes, so the
    // number of the last text is kept.
    static QString lastText;
    static int32_t lastNumber = 0;
    static bool known = false;
    // The station's text is most often the very one kept (shared), or the same characters of another
    // station's: compared without the general string comparison.
    if (known && SameText(versionText, lastText))
        return lastNumber;
    const int32_t number = CLng(fkt_FormatFilterOnlyNumericValue(versionText).left(6));
    lastText = versionText;
    lastNumber = number;
    known = true;
    return number;
}

int16_t fkt_ToolsIsDeviceVersionValid(int32_t threshold, int16_t& slot)
{
    CommContext& ctx = commContext();
    if (slot < 0) {
        slot = ctx.intCurrentDevice;
        if (slot < 0)
            return kTrue;
    } else {
        ctx.intCurrentDevice = slot;
    }
    const int16_t station = slot;
    return TrapErrorsHandled(
        [&]() -> int16_t {
            return FirmwareNumberOf(deviceList().slot(station).strVersion) < threshold ? kFalse : kTrue;
        },
        [](const RuntimeError& e) -> int16_t {
            ReportTrappedError(QStringLiteral("fkt_ToolsIsDeviceVersionValid"), e.number, e.description);
            return kTrue;
        });
}

int16_t fkt_ToolsIsDeviceVersionValid(int32_t threshold, int16_t&& slot)
{
    int16_t variable = slot;
    return fkt_ToolsIsDeviceVersionValid(threshold, variable);
}

int16_t fkt_ToolsIsCommandForThisVersionOk(const QString& command)
{
    int16_t result = kTrue;
    return TrapErrorsHandled(
        [&]() -> int16_t {
            for (const GateRow& row : kFirmwareGateTable) {
                if (fkt_ToolsIsDeviceVersionValid(row.threshold, -1) == kTrue)
                    break;
                for (const char* entry : row.entries)
                    if (startsWithCi(command, entry))
                        result = kFalse;
            }
            return result;
        },
        [&](const RuntimeError& e) -> int16_t {
            ReportTrappedError(QStringLiteral("fkt_ToolsIsCommandForThisVersionOk"), e.number, e.description);
            return result;
        });
}

bool LinkCommandForFirmware(int32_t firmware, const QString& command)
{
    for (const GateRow& row : kFirmwareGateTable) {
        if (firmware >= row.threshold)
            break;
        for (const char* entry : row.entries)
            if (startsWithCi(command, entry))
                return false;
    }
    return true;
}

namespace {

int16_t sendQuery(int16_t slot, const QString& query, QString& answer, int16_t gate);

int16_t& lastResult()
{
    static int16_t result = kLinkDone;
    return result;
}

/// Notes the result of an exchange of the command layer and gives it back.
int16_t noted(int16_t result)
{
    lastResult() = result;
    return result;
}

}  // namespace

int16_t LinkLastResult() { return lastResult(); }

int16_t fkt_SerialSendQuery(int16_t slot, const QString& query, QString& answer, int16_t gate)
{
    return noted(sendQuery(slot, query, answer, gate));
}

namespace {

int16_t sendQuery(int16_t slot, const QString& query, QString& answer, int16_t gate)
{
    answer.clear();
    if (refusedWhileWaiting(slot, query))
        return kLinkFailed;
    const LinkExchangeScope exchange;
    CommContext& ctx = commContext();
    KeepText(ctx.strLastCommand, query);
    if (slot < 0)
        return kLinkNothingDone;
    ctx.intCurrentDevice = slot;
    if (gate == kTrue && fkt_ToolsIsCommandForThisVersionOk(query) == kFalse)
        return kLinkDone;

    ctx.intRetryCount = 0;
    int attempts = 1;
    for (;;) {
        int16_t result = kLinkFailed;
        bool answerAwaited = true;
        if (IsOnEthernet()) {
            result = fkt_SerialSendString(slot, query);
            answerAwaited = result == kLinkDone;
            if (answerAwaited)
                result = fkt_SerialReadString(slot, answer);
        } else {
            result = SerialAwaitExchange(slot, query, true, answer);
        }
        if (answerAwaited) {
            if (startsWithCi(query, "BZUG?") && isOldBzugFirmware(slot)) {
                if (startsWithCi(answer, "ABSOLUT"))
                    answer = QStringLiteral("ABS");
                else if (startsWithCi(answer, "TRIGGER"))
                    answer = QStringLiteral("TRI");
                else if (startsWithCi(answer, "BLOCK"))
                    answer = QStringLiteral("END");
            }
            // Otherwise only an answer time-out on a line that repeats them is worth another attempt.
            if (result == kLinkTimeout && linkTransport().repeatsAnswerTimeouts()
                && ctx.intRetryCount + 1 < appSettings().intTimeoutRetries) {
                ++ctx.intRetryCount;
                continue;
            }
        }
        LinkTransferRepeats* repeats = LinkTransferRepeats::active();
        if (repeats && LinkFailedOnTheWire(result)) {
            // Within a cycle fetch: asked again, unless the line has asked again already.
            if (attempts < kTransferAttempts && !repeats->stopped()
                && !(result == kLinkTimeout && linkTransport().repeatsAnswerTimeouts())) {
                ++attempts;
                continue;
            }
            repeats->noteGaveUp();
        }
        return result;
    }
}

/// One set command (or block of one) on the line: on the serial bus a wait on its exchange core.
int16_t sendOnce(int16_t slot, const QString& command)
{
    if (IsOnEthernet())
        return fkt_SerialSendString(slot, command);
    QString none;
    return SerialAwaitExchange(slot, command, false, none);
}

LinkTransferRepeats*& innermostRepeats()
{
    static LinkTransferRepeats* innermost = nullptr;
    return innermost;
}

}  // namespace

LinkTransferRepeats::LinkTransferRepeats() : m_outer(innermostRepeats()) { innermostRepeats() = this; }

LinkTransferRepeats::~LinkTransferRepeats() { end(); }

void LinkTransferRepeats::end()
{
    if (m_ended)
        return;
    m_ended = true;
    if (innermostRepeats() == this)
        innermostRepeats() = m_outer;
    if (m_outer && m_gaveUp)
        m_outer->noteGaveUp();
}

LinkTransferRepeats* LinkTransferRepeats::active() { return innermostRepeats(); }

void LinkTransferRepeats::stopAll()
{
    for (LinkTransferRepeats* r = innermostRepeats(); r; r = r->m_outer)
        r->m_stopped = true;
}

namespace {

/// Whether an outcome number is a status datagram of the instrument's own over Ethernet, which came
/// whole: "timed out", "no response", "unknown error", "measuring", busy (answer or set side).
bool instrumentStatusNumber(int16_t errorNo)
{
    switch (errorNo) {
    case 503: case 508: case 509: case 510: case 515:
    case 403: case 408: case 409: case 410: case 415:
        return true;
    default:
        return false;
    }
}

bool failedOnTheWire(int16_t result, int16_t errorNo)
{
    if (result == kLinkDone || instrumentStatusNumber(errorNo))
        return false;
    if (result == kLinkTimeout || result == kLinkBlockCheckError)
        return true;
    switch (errorNo) {
    case 101:  // serial: NAK of a query
    case 205:  // serial: the poll of the answer could not be sent
    case 504:  // Ethernet: the request lacked its STX,
    case 505:  // its identifier,
    case 506:  // its ETX,
    case 507:  // or its checksum was wrong
    case 404:  // the same for a set command
    case 405:
    case 406:
    case 407:
    case 528:  // the blocks of the answer did not come in their numbers
        return true;
    default:
        return false;
    }
}

/// The outcome number of a request of the asynchronous exchange (0 where the outcome is not its own).
int16_t outcomeNumber(const LinkOutcome& outcome) { return outcome.noted ? outcome.errorNo : int16_t{0}; }

}  // namespace

bool LinkFailedOnTheWire(int16_t result) { return failedOnTheWire(result, commContext().intLastErrorNo); }

bool LinkFailedOnTheWire(const LinkOutcome& outcome) { return failedOnTheWire(outcome.status, outcomeNumber(outcome)); }

bool LinkNothingHeard(int16_t result)
{
    return result == kLinkTimeout && !instrumentStatusNumber(commContext().intLastErrorNo);
}

bool LinkNothingHeard(const LinkOutcome& outcome)
{
    return outcome.status == kLinkTimeout && !instrumentStatusNumber(outcomeNumber(outcome));
}

bool LinkCommandNotTaken(int16_t result) { return result != kLinkTimeout && LinkFailedOnTheWire(result); }

namespace {

int16_t sendCommand(int16_t slot, QString& command, int16_t gate, int16_t splitLists);

}  // namespace

int16_t fkt_SerialSendCommand(int16_t slot, QString& command, int16_t gate, int16_t splitLists)
{
    return noted(sendCommand(slot, command, gate, splitLists));
}

namespace {

int16_t sendCommand(int16_t slot, QString& command, int16_t gate, int16_t splitLists)
{
    if (refusedWhileWaiting(slot, command))
        return kLinkFailed;
    const LinkExchangeScope exchange;
    CommContext& ctx = commContext();
    // A set command has no attempts left, so that its time-outs are reported at once.
    ctx.intRetryCount = appSettings().intTimeoutRetries;
    ctx.strLastCommand = command;
    if (slot < 0)
        return kLinkNothingDone;
    ctx.intCurrentDevice = slot;
    if (startsWithCi(command, "BZUG!") && isOldBzugFirmware(slot)) {
        if (startsWithCi(command, "BZUG! ABS"))
            command = QStringLiteral("BZUG! ABSOLUT");
        else if (startsWithCi(command, "BZUG! TRI"))
            command = QStringLiteral("BZUG! TRIGGER");
        else if (startsWithCi(command, "BZUG! END"))
            command = QStringLiteral("BZUG! BLOCK");
    }
    if (gate == kTrue && fkt_ToolsIsCommandForThisVersionOk(command) == kFalse)
        return kLinkDone;
    if (splitLists == kTrue && isTableCommand(command))
        return fkt_SerialSendTableBlocks(slot, command);
    for (int attempts = 1;; ++attempts) {
        const int16_t result = sendOnce(slot, command);
        // Within a fetch or the start: a command that did not reach the instrument whole is sent
        // again; one whose acknowledgement is missing is the caller's to find out.
        LinkTransferRepeats* repeats = LinkTransferRepeats::active();
        if (!repeats || !LinkCommandNotTaken(result))
            return result;
        if (attempts < kTransferAttempts && !repeats->stopped())
            continue;
        repeats->noteGaveUp();
        return result;
    }
}

}  // namespace

int16_t fkt_SerialSendCommand(int16_t slot, const QString& command, int16_t gate, int16_t splitLists)
{
    QString variable = command;
    return fkt_SerialSendCommand(slot, variable, gate, splitLists);
}

int16_t fkt_SerialSendTableBlocks(int16_t slot, const QString& command)
{
    const QString upper = command.toUpper();
    const int blockSize = (upper.contains(QLatin1String("RYSU")) || upper.contains(QLatin1String("KYSU"))) ? 10 : 20;
    if (command.length() < 9)
        return kLinkNothingDone;
    const QString head = command.left(6);
    QString list = command.mid(6);
    if (list.endsWith(QLatin1Char(',')))
        list.chop(1);  // a closing comma ends the list; it does not add an empty value
    const QStringList values = list.split(QLatin1Char(','));
    const int count = static_cast<int>(values.size());
    for (int block = 1; (block - 1) * blockSize < count; ++block) {
        QStringList items = values.mid((block - 1) * blockSize, blockSize);
        while (items.size() < blockSize)
            items << QStringLiteral("0");
        const QString joined = items.join(QLatin1Char(','));
        if (joined.length() < 2 * blockSize - 1)
            return kLinkFailed;  // an empty value: the block is not sent
        const int16_t result = sendOnce(slot, head + QString::number(block) + QLatin1Char(',') + joined);
        if (result != kLinkDone)
            return result;
    }
    return kLinkDone;
}

int16_t fkt_SerialSendListBlocks(int16_t slot, const QString& mnemonic, int16_t /*unused*/, const QString& values)
{
    constexpr int kBlockSize = 20;
    QString remaining = values;
    for (int block = 1;; ++block) {
        QStringList items;
        bool exhausted = false;
        for (int i = 0; i < kBlockSize; ++i) {
            const qsizetype comma = remaining.indexOf(QLatin1Char(','));
            if (comma >= 0) {
                items << remaining.left(comma);
                remaining = remaining.mid(comma + 1);
            } else {
                items << QStringLiteral("00");
                exhausted = true;
            }
        }
        QString text = mnemonic + QStringLiteral("! ") + QString::number(block) + QLatin1Char(',')
            + items.join(QLatin1Char(','));
        const int16_t result = fkt_SerialSendCommand(slot, text, kTrue, kFalse);
        if (result != kLinkDone || exhausted)
            return result;
    }
}

int16_t fkt_SerialSendSetting(int16_t slot, const QString& command, int16_t gate)
{
    int16_t status = kLinkFailed;
    {
        const LinkBriefAcknowledgement brief;
        status = fkt_SerialSendCommand(slot, command, gate, kTrue);
    }
    // Whatever was asked meanwhile, the caller's report names the setting and its outcome.
    const auto settled = [&](int16_t result) {
        commContext().strLastCommand = command;
        return noted(result);
    };
    LinkTransferRepeats* repeats = LinkTransferRepeats::active();
    const int sends = repeats ? kTransferAttempts : 2;
    for (int sent = 1; status == kLinkTimeout && !(repeats && repeats->stopped()); ++sent) {
        if (!repeats && sent >= sends)
            break;  // the second send's outcome stands
        QString held;
        if (fkt_SerialSendQuery(slot, command.left(4) + QLatin1Char('?'), held, gate) != kLinkDone)
            return settled(status);
        if (held.trimmed() == command.mid(5).trimmed())
            return settled(kLinkDone);
        if (sent >= sends)
            break;
        status = fkt_SerialSendCommand(slot, command, gate, kTrue);
    }
    if (repeats && LinkFailedOnTheWire(status))
        repeats->noteGaveUp();
    return settled(status);
}

}  // namespace tormelle
