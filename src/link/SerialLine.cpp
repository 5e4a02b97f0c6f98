#include "link/SerialLine.h"

#include "link/CommContext.h"
#include "link/SerialExchangeCore.h"
#include "link/modLinkResults.h"
#include "link/modLinkWait.h"
#include "link/modSerialPort.h"
#include "link/modSerialRead.h"
#include "link/modSerialSend.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "toolbox/modCodec.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"


namespace tormelle {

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
    return SerialSendRequest(slot, command, longCommand, result);
}

/// Polling and the answer blocks (modSerialRead).
int16_t SerialLine::readString(int16_t slot, QString& answer) { return SerialReadAnswer(slot, answer); }

int16_t SerialLine::writeRaw(const QString& text)
{
    SerialRequirePort(commContext().objInstrumentPort).write(ToAnsi(text));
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

}  // namespace tormelle
