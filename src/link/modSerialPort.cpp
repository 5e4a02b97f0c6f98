/*
 * Sets up the two serial links of the program, the instrument port and the PLC port, and works out
 * the time-outs the instrument exchanges run with. The setup functions read the settings, check
 * the COM number, bring the port objects in the shared CommContext in line and translate run-time
 * errors into link statuses. Both ports compete for COM numbers, and the instrument has
 * precedence: its setup closes a PLC port on the same number, and the PLC setup switches itself
 * off there. The raw read and write at the end are what the polling and selection dialogue is
 * built on, so the instrument port has to be set up before them.
 */
#include "link/modSerialPort.h"

#include "link/CommContext.h"
#include "link/LinkTransport.h"
#include "link/SerialExchangeCore.h"
#include "link/SerialLine.h"
#include "link/modLinkResults.h"
#include "link/modSerialError.h"
#include "link/modSerialSps.h"
#include "link/modSpsServer.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "toolbox/modCodec.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QTimer>
#include <array>

namespace tormelle {

namespace {

constexpr int kPortInputBuffer = 512;
constexpr int32_t kExtraTimeMs = 8000;
constexpr int kHighestComIndex = 15;   // Port 15 is COM16
constexpr int kHighestSpsCom = 16;

struct BaudRow {
    const char* text;
    int32_t baseMs;
};
// The position in this table is the baud-rate index of the settings: index 5 is "9600" with 6000
// ms. SerialBaseTimeout and SerialBaudText read the same row, so a row inserted in the middle
// would shift the meaning of stored indexes.
constexpr std::array<BaudRow, 11> kBaudTable{{
    {"300", 200000}, {"600", 100000}, {"1200", 50000}, {"2400", 25000}, {"4800", 12500}, {"9600", 6000},
    {"19200", 3000}, {"38400", 1500}, {"56000", 900}, {"57600", 700}, {"115200", 350},
}};

struct FormatRow {
    const char* parity;
    const char* dataBits;
    const char* stopBits;
};
constexpr std::array<FormatRow, 7> kFormatTable{{
    {"N", "8", "1"}, {"E", "8", "1"}, {"O", "8", "1"}, {"N", "8", "2"}, {"E", "7", "1"}, {"O", "7", "1"}, {"N", "7", "2"},
}};
// Stands in for a data-format index outside the table; it equals the row at index 5.
constexpr FormatRow kFormatOther{"O", "7", "1"};

// Turns a missing port object into run-time error 91, which the setup functions' traps translate
// into a status, so code after the call can use the reference without a null check.
SerialPort& requirePort(const std::unique_ptr<SerialPort>& port)
{
    if (!port)
        RaiseRuntimeError(kErrObjectMissing, QStringLiteral("Object variable not set"));
    return *port;
}

// These errors concern the port itself and give kLinkInterfaceUnusable instead of kLinkFailed. A
// missing port object is not among them: the instrument setup adds that case itself, while the PLC
// setup answers it with kLinkFailed.
bool isPortUnusableError(int number)
{
    return number == kErrPortInvalid || number == kErrPortAlreadyOpen || number == kErrPortCannotOpen;
}

// The suffix that tells the instrument port from the PLC port goes into the caption here;
// showNotPresentBox puts it behind the message text.
void showTooHighBox(const QString& suffix)
{
    sub_SystemMsgBox(fkt_SystemGetText(9093) + kLineBreak + kLineBreak + fkt_SystemGetText(9095), vbCritical,
                     fkt_SystemGetText(9088) + suffix, 9093);
}

void showNotPresentBox(int comNumber, const QString& suffix)
{
    sub_SystemMsgBox(TextWith(9092, QString::number(comNumber)) + suffix, vbExclamation, fkt_SystemGetText(9088), 9092);
}

}  // namespace

int32_t SerialBaseTimeout(int baudIndex)
{
    if (baudIndex < 0 || baudIndex >= static_cast<int>(kBaudTable.size()))
        return 0;
    return kBaudTable[static_cast<size_t>(baudIndex)].baseMs;
}

QString SerialBaudText(int baudIndex)
{
    if (baudIndex < 0 || baudIndex >= static_cast<int>(kBaudTable.size()))
        return QStringLiteral("9600");
    return QLatin1String(kBaudTable[static_cast<size_t>(baudIndex)].text);
}

// Index 6 with format 1 gives "19200,E,8,1". The two indexes fall back separately: a bad baud
// index becomes 9600 and leaves the format alone, and a bad format becomes O,7,1 at the chosen
// rate.
QString SerialSettingsText(int baudIndex, int dataFormat)
{
    const FormatRow& f = (dataFormat >= 0 && dataFormat < static_cast<int>(kFormatTable.size()))
        ? kFormatTable[static_cast<size_t>(dataFormat)]
        : kFormatOther;
    return SerialBaudText(baudIndex) + QLatin1Char(',') + QLatin1String(f.parity) + QLatin1Char(',')
        + QLatin1String(f.dataBits) + QLatin1Char(',') + QLatin1String(f.stopBits);
}

// The PLC port numbers its rates on its own: index 1 is 19200 here but 600 in kBaudTable, so the
// two settings must not be exchanged for one another.
QString SpsBaudText(int spsBaudIndex)
{
    switch (spsBaudIndex) {
    case 1: return QStringLiteral("19200");
    case 2: return QStringLiteral("38400");
    case 3: return QStringLiteral("57600");
    case 4: return QStringLiteral("115200");
    default: return QStringLiteral("9600");
    }
}

// An existing port object is left untouched, whatever its COM number or state. A run-time error is
// swallowed and shows only in the -1; callers that ignore it find a missing object through
// requirePort.
int16_t fkt_SerialCreatePort(std::unique_ptr<SerialPort>& port)
{
    return TrapErrorsHandled(
        [&]() -> int16_t {
            if (!port) {
                port = serialPortSystem().createPort();
                if (!port)
                    RaiseRuntimeError(kErrObjectMissing, QStringLiteral("Object variable not set"));
                port->setCommPort(1);
            }
            return 0;
        },
        [](const RuntimeError&) -> int16_t { return -1; });
}

int32_t fkt_SerialAnswerTimeout(int16_t timingMode, int16_t baudIndex, int16_t extraTime)
{
    const AppSettings& s = appSettings();
    const double timeout = linkTransport().answerTimeout(timingMode, baudIndex);
    // The transport's value is scaled by the user's factor first, and the extra time is added
    // unscaled: a scaled 6000 ms becomes 14000 ms whatever the factor is.
    int32_t value = CLng(timeout * static_cast<double>(s.sngTimeoutFactor));
    if (extraTime != 0)
        value = CLng(static_cast<double>(value) + kExtraTimeMs);
    return value;
}

void sub_SerialSetTimeouts(int16_t timingMode, int16_t baudIndex, int16_t extraTime)
{
    CommContext& ctx = commContext();
    ctx.intTimingMode = timingMode;
    // When this raises, both time-outs keep their previous values, although the timing mode has
    // already been changed.
    const int32_t value = fkt_SerialAnswerTimeout(timingMode, baudIndex, extraTime);
    ctx.lngAnswerTimeout = value;
    ctx.lngSelectTimeout = value;
}

int16_t fkt_SerialInitInterface(int16_t timingMode, int16_t showErrors)
{
    // The protocol viewer works without a port, so success is reported before any port object is
    // created.
    if (appState().bProtocolViewer)
        return kLinkDone;
    CommContext& ctx = commContext();
    AppSettings& s = appSettings();
    return TrapErrorsHandled(
        [&]() -> int16_t {
            // Both return values are ignored on purpose of the line after next: only the
            // instrument port is required here, and a PLC port that could not be created does not
            // stop the instrument link.
            fkt_SerialCreatePort(ctx.objInstrumentPort);
            fkt_SerialCreatePort(ctx.objPlcPort);
            requirePort(ctx.objInstrumentPort);

            // An index outside the table is corrected first, so that the time-outs and the port
            // settings both follow the 9600 the port is opened with.
            if (s.intBaudrate < 0 || s.intBaudrate >= static_cast<int>(kBaudTable.size()))
                s.intBaudrate = 5;
            sub_SerialSetTimeouts(timingMode, s.intBaudrate, 0);

            return linkTransport().prepareInterface(timingMode);
        },
        [&](const RuntimeError& e) -> int16_t {
            // The error is recorded even when showErrors keeps the reporter quiet, so a silent
            // attempt still leaves its cause in errorInfo().
            errorInfo().strErrDescription = e.description;
            errorInfo().lngErrNumber = e.number;
            if (showErrors == kTrue)
                sub_SerialShowError(e.description, e.number, 0);
            return (e.number == kErrObjectMissing || isPortUnusableError(e.number)) ? kLinkInterfaceUnusable
                                                                                   : kLinkFailed;
        });
}

// Raises instead of trapping, so it has to run inside a trap such as that of
// fkt_SerialInitInterface. Refused COM numbers are shown in a box here and returned as a status,
// independent of showErrors.
int16_t SerialOpenInstrumentPort()
{
    CommContext& ctx = commContext();
    const AppSettings& s = appSettings();
    SerialPort& port = requirePort(ctx.objInstrumentPort);
    if (s.intPort > kHighestComIndex) {
        showTooHighBox(QStringLiteral(" [TARVENTIS]"));
        return kLinkFailed;
    }
    // The setting counts from 0 and COM numbers from 1: intPort 2 is COM3.
    const int com = s.intPort + 1;
    if (fkt_ToolsIsComPortPresent(com) == 0) {
        showNotPresentBox(com, QStringLiteral(" [TARVENTIS]"));
        return kLinkInterfaceUnusable;
    }
    const QString settingsText = SerialSettingsText(s.intBaudrate, s.intDataformat);
    // A port already open with the right number and settings is left open, so repeated calls do
    // not interrupt the line. Any difference closes it first, because the number and settings are
    // assigned to a closed port and it is reopened below.
    if (port.commPort() != com || port.settings().toUpper() != settingsText.toUpper() || !port.isOpen()
        || port.isOpenOnAnotherDevice()) {
        if (port.isOpen())
            port.close();
        port.setCommPort(com);
        port.setSettings(settingsText);
        port.setInputBufferSize(kPortInputBuffer);
    }
    // Two port objects cannot hold the same COM port, so the PLC's is released before the
    // instrument port is opened.
    if (ctx.objPlcPort && ctx.objPlcPort->isOpen() && ctx.objPlcPort->commPort() == com)
        ctx.objPlcPort->close();
    if (!port.isOpen())
        port.open();

    // One configured station with intTormP3 below 10 is enough to set the flag for the whole link.
    // The flag is recomputed at each successful opening, so a changed station list takes effect
    // only after this has run again.
    const DeviceList& devices = deviceList();
    ctx.intSeparateSelection = kFalse;
    for (int i = 0; i < devices.bytCount && i < devices.capacity(); ++i) {
        if (devices.slot(i).intTormP3 < 10) {
            ctx.intSeparateSelection = kTrue;
            break;
        }
    }
    return kLinkDone;
}

int16_t fkt_SerialSetTiming(int16_t timingMode, int16_t showErrors)
{
    // Only the time-outs change on such a line. Errors in computing them are not shown, even with
    // showErrors set; the caller just gets kLinkFailed.
    if (linkTransport().keepsPortAcrossTimings()) {
        return TrapErrorsHandled(
            [&]() -> int16_t {
                sub_SerialSetTimeouts(timingMode, appSettings().intBaudrate, 0);
                return kLinkDone;
            },
            [](const RuntimeError&) { return kLinkFailed; });
    }
    return fkt_SerialInitInterface(timingMode, showErrors);
}

int16_t fkt_SerialInitSpsInterface(int16_t showErrors)
{
    if (appState().bProtocolViewer)
        return kLinkDone;
    CommContext& ctx = commContext();
    AppSettings& s = appSettings();
    return TrapErrorsHandled(
        [&]() -> int16_t {
            fkt_SerialCreatePort(ctx.objPlcPort);
            SerialPort& port = requirePort(ctx.objPlcPort);
            // The old link is taken down completely, port, server socket and timer, before the
            // settings are looked at. A refused port number below therefore leaves the PLC link
            // down, not running with its former settings.
            if (port.isOpen())
                port.close();
            WskSpsPort().close();
            ctx.timSpsPort().stop();

            // The PLC setting is a COM number itself, the instrument's is one less: intPort 2 and
            // intSpsPort 3 both mean COM3. The PLC then gives way, and the 0 is written into the
            // settings record, so it still holds at the next call.
            if (s.intSpsPort == s.intPort + 1 && s.intSpsPort > 0)
                s.intSpsPort = 0;
            // Zero means no PLC link, which counts as success; everything was closed above.
            if (s.intSpsPort == 0)
                return kLinkDone;
            // Minus one selects the TCP server in place of a COM port. The allowed hosts are read
            // before listening starts.
            if (s.intSpsPort == -1) {
                // The pump tries a port that cannot be opened again, so its timer runs either way.
                ctx.timSpsPort().start();
                sub_SpsReadAllowedHosts();
                sub_SpsServerListen();
                spsLinkState().bPortFailureShown = false;
                return kLinkDone;
            }
            if (s.intSpsPort > kHighestSpsCom) {
                showTooHighBox(QStringLiteral(" [PLC]"));
                return kLinkFailed;
            }
            if (fkt_ToolsIsComPortPresent(s.intSpsPort) == 0) {
                showNotPresentBox(s.intSpsPort, QStringLiteral(" [PLC]"));
                return kLinkInterfaceUnusable;
            }
            port.setCommPort(s.intSpsPort);
            port.setSettings(SpsBaudText(s.intSpsBaudrate) + QStringLiteral(",N,8,1"));
            port.setInputBufferSize(kPortInputBuffer);
            port.setBoundedInput(true);
            if (!port.isOpen())
                port.open();
            sub_SpsWatchSerialPort(port);
            ctx.timSpsPort().start();
            // Clearing the mark after a success lets a later failure be shown once more.
            spsLinkState().bPortFailureShown = false;
            return kLinkDone;
        },
        [&](const RuntimeError& e) -> int16_t {
            errorInfo().strErrDescription = e.description;
            errorInfo().lngErrNumber = e.number;
            // With the TCP server the timer keeps running, since its pump makes the next attempt;
            // a COM port that failed has nothing to poll.
            if (s.intSpsPort != -1) {
                ctx.timSpsPort().stop();
                sub_SpsLog(QStringLiteral("PLC port COM%1: cannot be opened: %2 (%3)").arg(s.intSpsPort).arg(e.description).arg(e.number));
            }
            // A PLC port that cannot be opened is shown once, also at start-up where other failures
            // stay silent; the attempts that follow do not show it again.
            SpsLinkState& sps = spsLinkState();
            if (showErrors == kTrue || !sps.bPortFailureShown) {
                sps.bPortFailureShown = true;
                // The kTrue here is the PLC flag, which makes the reporter name the PLC's COM
                // number in the box.
                sub_SerialShowError(e.description, e.number, kTrue);
            }
            return isPortUnusableError(e.number) ? kLinkInterfaceUnusable : kLinkFailed;
        });
}

SerialPort& SerialRequirePort(const std::unique_ptr<SerialPort>& port) { return requirePort(port); }

int16_t fkt_SerialWriteRaw(const QString& text) { return linkTransport().writeRaw(text); }

QString fkt_SerialReadInput()
{
    // The input of an exchange the bus's core has on the bus is that exchange's (the next exchange
    // discards what a broken one left).
    if (auto* line = dynamic_cast<SerialLine*>(&linkTransport()); line && !line->core().mayDiscardInput())
        return QString();
    // A failed read looks the same as no input. Loops that wait for an answer therefore end
    // through their time-out and not through an error.
    return TrapErrorsHandled(
        []() -> QString {
            const std::unique_ptr<SerialPort>& port = commContext().objInstrumentPort;
            if (!port || !port->isOpen() || port->bytesAvailable() <= 0)
                return QString();
            return FromAnsi(port->readAll());
        },
        [](const RuntimeError&) { return QString(); });
}

// This number is finer than the returned status: a missing answer (203) and a missing block check
// character (208) both return kLinkTimeout.
int16_t fkt_SerialGetLastErrorNo() { return commContext().intLastErrorNo; }

QString fkt_SerialGetLastErrorText() { return commContext().strLastErrorText; }

int16_t fkt_SerialIsAnyDialogOpen() { return fkt_SystemIsDialogOpen() ? kTrue : kFalse; }

}  // namespace tormelle
