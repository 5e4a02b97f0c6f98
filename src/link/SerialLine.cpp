#include "link/SerialLine.h"

#include "link/CommContext.h"
#include "link/LinkWindows.h"
#include "link/SerialExchangeCore.h"
#include "link/modLinkResults.h"
#include "link/modLinkText.h"
#include "link/modLinkWait.h"
#include "link/modSerialError.h"
#include "link/modSerialPort.h"
#include "link/modSerialRead.h"
#include "link/modSerialSend.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "toolbox/modCodec.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modEventPasses.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QEventLoop>

namespace tormelle {

namespace {

/// The frame functions run an exchange of their own on the port: the core begins none meanwhile.
class BusHold {
public:
    explicit BusHold(SerialExchangeCore& core) : m_core(core) { m_core.holdBus(true); }
    ~BusHold() { m_core.holdBus(false); }
    BusHold(const BusHold&) = delete;
    BusHold& operator=(const BusHold&) = delete;

private:
    SerialExchangeCore& m_core;
};

}  // namespace

SerialLine::SerialLine() = default;

SerialLine::~SerialLine() = default;

/// Opens or reconfigures the COM port of the settings (modSerialPort).
int16_t SerialLine::prepareInterface(int16_t /*timingMode*/) { return SerialOpenInstrumentPort(); }

/// A COM port is reconfigured at every change of the timing mode.
bool SerialLine::keepsPortAcrossTimings() const { return false; }

/// The base value of the baud rate, scaled by the timing mode.
double SerialLine::answerTimeout(int16_t timingMode, int16_t baudIndex) const
{
    const AppSettings& s = appSettings();
    const double base = SerialBaseTimeout(baudIndex);
    switch (timingMode) {
    case kTimingSearch: return RoundHalfEven(base / 6.0);
    case kTimingTransfer: return base * 2.0;
    case kTimingMeasPolling:
        if (s.sngMeasTimeoutFactor == 0.0f)
            RaiseRuntimeError(kErrDivisionByZero);
        return RoundHalfEven(base / static_cast<double>(s.sngMeasTimeoutFactor));
    case kTimingMeasData: return RoundHalfEven(base * static_cast<double>(s.sngMeasTimeout));
    default: return base;
    }
}

/// Selection, frame and ACK/NAK (modSerialSend).
int16_t SerialLine::sendString(int16_t slot, const QString& command, bool longCommand, int16_t& result)
{
    const BusHold hold(core());
    return SerialSendRequest(slot, command, longCommand, result);
}

/// Polling and the answer blocks (modSerialRead).
int16_t SerialLine::readString(int16_t slot, QString& answer)
{
    const BusHold hold(core());
    return SerialReadAnswer(slot, answer);
}

/// Bytes beside an exchange: while the core has one on the bus they wait until it has ended.
int16_t SerialLine::writeRaw(const QString& text)
{
    SerialPort& port = SerialRequirePort(commContext().objInstrumentPort);
    if (!core().deferWrite(ToAnsi(text)))
        port.write(ToAnsi(text));
    return kLinkDone;
}

/// What a broken exchange left in the input would be taken for the poll's answer.
void SerialLine::discardInput()
{
    fkt_SerialReadInput();
    LinkPumpEvents();
}

/// A query that timed out on the bus is not asked again by the link.
bool SerialLine::repeatsAnswerTimeouts() const { return false; }

bool SerialLine::reportsIntoMeasMessages() const { return false; }

StationAddressing SerialLine::addressing() const { return StationAddressing::Bus; }

/// The bus has one master: this program.
bool SerialLine::sharesStations() const { return false; }

bool SerialLine::fixedSpeed() const { return false; }

QString SerialLine::plcStationId(const DeviceSlot& station) const { return QString::number(station.intAddress); }

/// The bus address, compared as a number.
int16_t SerialLine::findPlcStation(const QString& text) const
{
    const DeviceList& devices = deviceList();
    if (!IsNumeric(text))
        return -1;
    const double number = CDbl(text);
    for (int i = 0; i < devices.bytCount && i < devices.capacity(); ++i)
        if (static_cast<double>(devices.slot(i).intAddress) == number)
            return static_cast<int16_t>(i);
    return -1;
}

/// The bus address; no network firmware.
QStringList SerialLine::traceStationFields(const DeviceSlot& station) const
{
    return {QString::number(station.intAddress), station.strSerialNo, station.strVersion, QString()};
}

/// Every exchange holds the bus until it ends: no query is ever left waiting aside.
bool SerialLine::queryAwaited(int16_t /*slot*/) const { return false; }

int16_t SerialLine::resumeQuery(int16_t /*slot*/, QString& answer)
{
    answer.clear();
    return kLinkNothingDone;
}

void SerialLine::forgetQueriesAside() {}

SerialExchangeCore& SerialLine::core()
{
    if (!m_core) {
        m_core = std::make_unique<SerialExchangeCore>();
        connect(m_core.get(), &SerialExchangeCore::finished, this, &LinkTransport::finished);
    }
    return *m_core;
}

/// On the bus's exchange core: one exchange on the bus at a time, the stations in turns.
LinkRequestId SerialLine::submit(const LinkRequest& request) { return core().submit(request); }

bool SerialLine::cancel(LinkRequestId id) { return m_core && m_core->cancel(id); }

const LinkOutcome& SerialLine::finishingOutcome() const
{
    static const LinkOutcome none;
    return m_core ? m_core->finishingOutcome() : none;
}

int16_t SerialAwaitExchange(int16_t slot, const QString& command, bool query, QString& answer)
{
    const LinkExchangeScope exchange;
    CommContext& ctx = commContext();
    ctx.intTransferActive = kTrue;
    answer.clear();
    const int16_t longAnswer = SerialIsLongAnswerCommand(command);
    ctx.intLongAnswer = longAnswer;
    auto* line = dynamic_cast<SerialLine*>(&linkTransport());
    if (!line) {
        ctx.intTransferActive = kFalse;
        return kLinkInterfaceUnusable;
    }
    SerialExchangeCore& core = line->core();
    LinkRequest request = MakeLinkRequest(slot, command);
    request.query = query;

    LinkOutcome outcome;
    bool ended = false;
    QEventLoop loop;
    const LinkRequestId id = core.submit(request);
    const QMetaObject::Connection watch =
        QObject::connect(&core, &SerialExchangeCore::finished, &loop, [&](LinkRequestId which, int16_t, const QString&) {
            if (which != id)
                return;
            outcome = core.finishingOutcome();
            ended = true;
            loop.quit();
        });
    {
        // The wait counts as a handler's wait (the program's end waits for it).
        const EventPassScope pass;
        while (!ended)
            loop.exec();
    }
    QObject::disconnect(watch);

    answer = outcome.answer;
    if (outcome.runTimeError != 0) {
        // The report is the error's description and the command.
        errorInfo().strErrDescription = outcome.reportText.chopped(SerialCommandTail(command).size());
        errorInfo().lngErrNumber = outcome.runTimeError;
    }
    if (outcome.report)
        sub_SerialShowError(outcome.reportText, outcome.reportNumber, 0);
    switch (outcome.errorNo) {
    case 0:
    case 203:
    case 205:
    case 207:
    case 208:
        if (outcome.noted) {  // the station took the request
            ctx.intCommandRejected = kFalse;
            ctx.strRejectedCommand.clear();
        }
        break;
    case 125:
        uiServices().setBusyCursor(false);
        break;
    case 101: {
        ctx.intCommandRejected = kTrue;
        ctx.strRejectedCommand = command;
        uiServices().setBusyCursor(false);
        if (longAnswer == kTrue && measuredDataViewerOpen())
            uiServices().msgBox(TextWith(9065, LinkDeviceKind()), vbInformation, fkt_SystemGetText(9066));
        if (measurementDisplayOpen() && !LinkReportsToCaller::active())
            uiServices().addMeasMessage(-1, static_cast<long>(Val(deviceList().slot(slot).strSerialNo)),
                                        SerialRefusalMeasText(command));
        break;
    }
    default:
        break;
    }
    if (outcome.noted) {
        ctx.intLastErrorNo = outcome.errorNo;
        ctx.strLastErrorText = outcome.errorText;
    }
    if (query && outcome.status == kLinkDone)
        deviceList().slot(slot).lngLastMessage = 0;
    ctx.intTransferActive = kFalse;
    return outcome.status;
}

}  // namespace tormelle
