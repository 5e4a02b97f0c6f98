#include "link/modSerialSps.h"

#include "link/modStationBackoff.h"

#include "link/BurstReport.h"
#include "link/CommContext.h"
#include "link/LinkTransport.h"
#include "link/MeasModeControl.h"
#include "link/modLinkResults.h"
#include "link/modLinkWait.h"
#include "link/modSerialCommand.h"
#include "link/modSerialPort.h"
#include "link/modSerialTrace.h"
#include "link/modSpsServer.h"
#include "link/modStationBackoff.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "toolbox/AppPaths.h"
#include "toolbox/clsTimevalue.h"
#include "toolbox/modCodec.h"
#include "toolbox/modConvert.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modServices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTimer>
#include <array>
#include <functional>

namespace tormelle {

Q_LOGGING_CATEGORY(lcPlc, "tormelle.plc")

namespace {

const QString kBlank = QStringLiteral(" ");

std::function<int16_t(const QString&)>& deviceListLoader()
{
    static std::function<int16_t(const QString&)> loader;
    return loader;
}

/// Most pumps of one pass of subSpsPortPoll: a full queue of commands is worked off in one pass.
constexpr int kPumpsPerPass = static_cast<int>(SpsInputBuffer::kMaxCommands) + 1;
/// Longest a pass goes on pumping before pending events get their turn [ms].
constexpr qint64 kPassMs = 50;

/// Matching order of the colon dialect: a longer word before the shorter words it begins with.
const std::array<const char*, 33> kColonWords = {
    "SNA", "GNA", "SRA", "GRA", "SP1A", "GP1A", "SP2A", "GP2A", "SBA", "GP1", "GP2", "GBA", "SCA", "GCA", "SM", "SP1",
    "SP2", "SU",  "SP",  "SO",  "UF",   "LD",   "SB",   "SC",   "SN",  "SR",  "GU",  "GM",  "GB",  "GC",  "GN", "GR",
    "GP"};
/// Matching order of the echo dialect (a word anywhere in the line counts).
const std::array<const char*, 29> kEchoWords = {
    "SNA", "GNA", "SRA", "GRA", "SP1A", "GP1A", "SP2A", "GP2A", "SBA", "GP1", "GP2", "GBA", "SCA", "GCA", "SM",
    "SP1", "SP2", "SP",  "UF",  "SB",   "SC",   "SN",   "SR",   "GM",  "GB",  "GC",  "GN",  "GR",  "GP"};

/// The words of a table as texts, made once (a word found is handed out without a new text).
template <size_t N>
std::array<QString, N> wordTexts(const std::array<const char*, N>& words)
{
    std::array<QString, N> texts;
    for (size_t i = 0; i < N; ++i)
        texts[i] = QString::fromLatin1(words[i]);
    return texts;
}

bool isAscii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

/// The command fields: n-th field split at single blanks, the text from the n-th field on, and the
/// text from the k-th character on (all counted from 1).
QString field(const QString& command, int n)
{
    return fkt_FormatExtractSpecParameter(command, static_cast<uint8_t>(n), false, kBlank);
}
QString fieldOn(const QString& command, int n)
{
    return fkt_FormatExtractSpecParameterUndRest(command, static_cast<uint8_t>(n), kBlank);
}
QString fromChar(const QString& command, int k)
{
    return command.mid(k - 1);
}

/// A whole number the PLC sent: numeric, rounded half to even, within the range asked for;
/// out of range or not numeric gives false (never a run-time error).
bool wholeNumber(const QString& text, double low, double high, double& out)
{
    if (!IsNumeric(text))
        return false;
    const double value = RoundHalfEven(CDbl(text));
    if (!(value >= low && value <= high))
        return false;
    out = value;
    return true;
}

constexpr double kLongMin = -2147483648.0;
constexpr double kLongMax = 2147483647.0;

QString withoutQuotes(QString text)
{
    text.remove(QLatin1Char('"'));
    return text;
}

/// Restores the report switches of the link on every path out of a command.
class ReportSwitches {
public:
    ReportSwitches(int16_t reportTimeouts, int16_t multiAnswerOk)
        : m_reportTimeouts(commContext().intReportTimeouts), m_multiAnswerOk(commContext().intMultiAnswerOk)
    {
        commContext().intReportTimeouts = reportTimeouts;
        commContext().intMultiAnswerOk = multiAnswerOk;
    }
    ~ReportSwitches()
    {
        commContext().intReportTimeouts = m_reportTimeouts;
        commContext().intMultiAnswerOk = m_multiAnswerOk;
    }
    ReportSwitches(const ReportSwitches&) = delete;
    ReportSwitches& operator=(const ReportSwitches&) = delete;

private:
    int16_t m_reportTimeouts;
    int16_t m_multiAnswerOk;
};

void reply(const QString& text)
{
    sub_SerialSpsSendReply(text, false);
}

/// Runs a command's handler; a run-time error (a number out of range, a failed conversion) becomes
/// the failure reply and a log line, and the pump goes on.
void runHandler(const QString& command, const std::function<void()>& handler, const QString& failReply)
{
    TrapErrorsHandled(
        [&]() -> int {
            handler();
            return 0;
        },
        [&](const RuntimeError& e) -> int {
            sub_SpsLog(QStringLiteral("Command \"%1\" failed: %2 (%3)").arg(command, e.description).arg(e.number));
            reply(failReply);
            return 0;
        });
}

DeviceSlot* stationSlot(int16_t slot)
{
    return slot >= 0 ? &deviceList().slot(slot) : nullptr;
}

/// The folders the PLC's file names are looked for in.
QString deviceListFolder()
{
    return appPaths().strSettingsDir;
}
QString parameterFolder()
{
    const QString dir = appSettings().strParamDir;
    return dir.isEmpty() ? appPaths().strDataRootDir : dir;
}

// ---- colon dialect -------------------------------------------------------------------------------

const QString kColonOk = QStringLiteral(":1");
const QString kColonFail = QStringLiteral(":0");

void colonOkWith(const QString& value)
{
    QString text;
    text.reserve(kColonOk.size() + kBlank.size() + value.size());
    text.append(kColonOk).append(kBlank).append(value);
    reply(text);
}

/// Stores a valid text in a group or station field.
void colonStoreValid(QString& target, const QString& text)
{
    if (!fkt_SpsIsValidName(text)) {
        reply(kColonFail);
        return;
    }
    target = text;
    reply(kColonOk);
}

/// Stores a text of any printable characters (it reaches the device-list file).
void colonStoreText(QString& target, const QString& text)
{
    if (!fkt_SpsIsStorableText(text)) {
        reply(kColonFail);
        return;
    }
    target = text;
    reply(kColonOk);
}

/// Runs the action on the station the command's second field names; an unknown station fails.
void withColonStation(const QString& command, const std::function<void(DeviceSlot&)>& action)
{
    DeviceSlot* d = stationSlot(fkt_SpsFindStation(field(command, 2)));
    if (!d) {
        reply(kColonFail);
        return;
    }
    action(*d);
}

bool colonRefusedForDialog()
{
    if (fkt_SerialIsAnyDialogOpen() == kFalse)
        return false;
    reply(kColonFail + kBlank + kSpsDialogOpenText);
    return true;
}

bool colonRefusedForMeasWindow()
{
    if (!measModeControl().isMeasWindowLoaded())
        return false;
    reply(kColonFail + kBlank + kSpsStopMeasModeText);
    reply(kColonFail);
    return true;
}

/// The group's own fields; false for a word of another kind.
bool colonGroupCommand(const QString& word, const QString& command)
{
    DeviceGroup& group = deviceGroup();
    const int length = static_cast<int>(command.size());
    if (word == QLatin1String("SNA")) {
        double value = 0;
        if (!wholeNumber(fromChar(command, 5), kLongMin, kLongMax, value)) {
            reply(kColonFail);
            return true;
        }
        group.lngSerialCount = static_cast<int32_t>(value);
        reply(kColonOk);
    } else if (word == QLatin1String("GNA")) {
        colonOkWith(QString::number(group.lngSerialCount));
    } else if (word == QLatin1String("SRA")) {
        if (length < 5)
            reply(kColonFail);
        else
            colonStoreText(group.strComment, fromChar(command, 5));
    } else if (word == QLatin1String("GRA")) {
        colonOkWith(group.strComment);
    } else if (word == QLatin1String("SP1A") || word == QLatin1String("SP2A")) {
        if (length < 6)
            reply(kColonFail);
        else
            colonStoreValid(word == QLatin1String("SP1A") ? group.strSerialP1 : group.strSerialP2, fromChar(command, 6));
    } else if (word == QLatin1String("GP1A")) {
        colonOkWith(group.strSerialP1);
    } else if (word == QLatin1String("GP2A")) {
        colonOkWith(group.strSerialP2);
    } else if (word == QLatin1String("SBA") || word == QLatin1String("SCA")) {
        if (length < 5)
            reply(kColonFail);
        else
            colonStoreValid(word == QLatin1String("SBA") ? group.strManualCharge : group.strManualComponent,
                            fromChar(command, 5));
    } else if (word == QLatin1String("GBA")) {
        colonOkWith(group.strManualCharge);
    } else if (word == QLatin1String("GCA")) {
        colonOkWith(group.strManualComponent);
    } else {
        return false;
    }
    return true;
}

/// "SN": the field holds the last number used; the PLC names the next one.
void colonSetStationSerial(DeviceSlot& d, const QString& command)
{
    QString value;
    for (const QChar c : field(command, 3))
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('-'))
            value += c;
    double next = 0;
    if (!wholeNumber(value, kLongMin + 1, kLongMax + 1, next))
        return reply(kColonFail);
    d.lngSerialCount = static_cast<int32_t>(next - 1);
    reply(kColonOk);
}

/// The fields of one station; false for a word of another kind.
bool colonStationCommand(const QString& word, const QString& command)
{
    if (word == QLatin1String("GP1") || word == QLatin1String("GP2")) {
        withColonStation(command, [&](DeviceSlot& d) { colonOkWith(word == QLatin1String("GP1") ? d.strSerialP1 : d.strSerialP2); });
    } else if (word == QLatin1String("SP1") || word == QLatin1String("SP2") || word == QLatin1String("SB") ||
               word == QLatin1String("SC")) {
        withColonStation(command, [&](DeviceSlot& d) {
            QString& target = word == QLatin1String("SP1")   ? d.strSerialP1
                              : word == QLatin1String("SP2") ? d.strSerialP2
                              : word == QLatin1String("SB")  ? d.strManualCharge
                                                             : d.strManualComponent;
            colonStoreValid(target, fieldOn(command, 3));
        });
    } else if (word == QLatin1String("SN")) {
        withColonStation(command, [&](DeviceSlot& d) { colonSetStationSerial(d, command); });
    } else if (word == QLatin1String("SR")) {
        withColonStation(command, [&](DeviceSlot& d) { colonStoreText(d.strRemark, fieldOn(command, 3)); });
    } else if (word == QLatin1String("GB") || word == QLatin1String("GC") || word == QLatin1String("GN") ||
               word == QLatin1String("GR")) {
        withColonStation(command, [&](DeviceSlot& d) {
            if (word == QLatin1String("GB"))
                colonOkWith(d.strManualCharge);
            else if (word == QLatin1String("GC"))
                colonOkWith(d.strManualComponent);
            else if (word == QLatin1String("GN"))
                colonOkWith(QString::number(static_cast<qint64>(d.lngSerialCount) + 1));
            else
                colonOkWith(d.strRemark);
        });
    } else {
        return false;
    }
    return true;
}

/// "SM": -1 quits measurement mode, 1 starts or resumes it, 2 pauses it.
void colonMeasModeCommand(const QString& command)
{
    MeasModeControl& meas = measModeControl();
    if (colonRefusedForDialog())
        return;
    double n = 0;
    if (!wholeNumber(fromChar(command, 4), -32768, 32767, n))
        return reply(kColonFail);
    const bool loaded = meas.isMeasWindowLoaded();
    if (n == -1) {
        if (!loaded)
            return reply(kColonFail);
        // The measurement window answers ":1" when it has closed.
        appState().intPlcQuitRequest = kTrue;
        meas.quitMeasMode();
    } else if (n == 2 || (n == 1 && loaded)) {
        if (!loaded)
            return reply(kColonFail);
        appState().intMeasState = n == 2 ? kMeasPaused : kMeasRunning;
        reply(kColonOk);
    } else if (n == 1) {
        // A successful start queues its ":1" itself once measurement mode runs.
        commContext().intReportTimeouts = kFalse;
        if (meas.startMeasMode(kFalse, kTrue) != kLinkDone) {
            uiServices().mainEnableControls(true);
            reply(kColonFail);
        }
    } else {
        reply(kColonFail);
    }
}

/// An exchange of the PLC's with a station, which holds every other exchange while it waits
/// (measurement mode's polls among them): a station known silent is asked as briefly as its poll,
/// and what the exchange found moves its pause.
int16_t withStation(int16_t slot, const std::function<int16_t()>& exchange)
{
    int16_t result = kLinkFailed;
    {
        const LinkSilentStationWait briefly(slot);
        result = exchange();
    }
    LinkStationOutcome(slot, result);
    return result;
}

/// "PRNR! n" to the station.
int16_t selectProgram(int16_t slot, double program)
{
    return withStation(slot, [&] {
        return fkt_SerialSendCommand(slot, QStringLiteral("PRNR! ") + QString::number(static_cast<int>(program)), kTrue,
                                     kTrue);
    });
}

/// "PRNR?" to the station.
int16_t queryProgram(int16_t slot, QString& answer)
{
    return withStation(slot, [&] { return fkt_SerialSendQuery(slot, QStringLiteral("PRNR?"), answer, kTrue); });
}

/// "SP": selects a program on a station.
void colonSelectProgram(const QString& command)
{
    const int16_t slot = fkt_SpsFindStation(field(command, 2));
    double program = 0;
    if (slot < 0 || !wholeNumber(field(command, 3), 0, 7, program))
        return reply(kColonFail);
    reply(selectProgram(slot, program) == kLinkDone ? kColonOk : kColonFail);
}

/// "SO": passes a query or a command on to a station.
void colonPassThrough(const QString& command)
{
    const int16_t slot = fkt_SpsFindStation(field(command, 2));
    if (slot < 0)
        return reply(kColonFail);
    const QString instrumentCommand = fieldOn(command, 3);
    QString answer;
    const int16_t result = withStation(slot, [&] {
        if (instrumentCommand.contains(QLatin1Char('?')))
            return fkt_SerialSendQuery(slot, instrumentCommand, answer, kTrue);
        return fkt_SerialSendCommand(slot, instrumentCommand, kTrue, kTrue);
    });
    if (result != kLinkDone)
        return reply(kColonFail);
    reply(answer.isEmpty() ? kColonOk : kColonOk + kBlank + answer);
}

/// "GP": the program a station measures with.
void colonQueryProgram(const QString& command)
{
    const int16_t slot = fkt_SpsFindStation(field(command, 2));
    if (slot < 0)
        return reply(kColonFail);
    QString answer;
    if (queryProgram(slot, answer) != kLinkDone)
        return reply(kColonFail);
    colonOkWith(answer);
}

/// "UF": restores a parameter file of the parameter folder into a station.
void colonUploadFile(const QString& command)
{
    if (colonRefusedForDialog())
        return;
    const int16_t slot = fkt_SpsFindStation(field(command, 2));
    if (slot < 0)
        return reply(kColonFail);
    if (colonRefusedForMeasWindow())
        return;
    const QString path = fkt_SpsFileInFolder(parameterFolder(), withoutQuotes(fieldOn(command, 3)));
    if (path.isEmpty()) {
        sub_SpsLog(QStringLiteral("Refused file name in \"%1\"").arg(command));
        return reply(kColonFail);
    }
    const int16_t result = measModeControl().uploadDevice(slot, path, kFalse, 1, 1);
    if (result != kLinkSelectionTimeout && result != kUploadRefused)
        fkt_SerialSendCommand(slot, QStringLiteral("UPDA! 1"), kTrue, kTrue);
    reply(result == kLinkDone ? kColonOk : kColonFail);
}

/// "LD": loads a device list of the settings folder.
void colonLoadDeviceList(const QString& command)
{
    if (colonRefusedForDialog() || colonRefusedForMeasWindow())
        return;
    const QString name = withoutQuotes(fieldOn(command, 2));
    // No name loads the program's own device list.
    const QString path = name.isEmpty() ? QString() : fkt_SpsFileInFolder(deviceListFolder(), name);
    if (!name.isEmpty() && path.isEmpty()) {
        sub_SpsLog(QStringLiteral("Refused file name in \"%1\"").arg(command));
        return reply(kColonFail);
    }
    const auto& load = deviceListLoader();
    reply(load && load(path) == kLinkDone ? kColonOk : kColonFail);
}

/// "SU": the user name the protocols carry.
void colonSetUser(const QString& command)
{
    const QString name = fromChar(command, 4);
    if (command.size() < 4 || !fkt_SpsIsStorableText(name))
        return reply(kColonFail);
    appSettings().strUsername = name;
    appSettings().blnUsernameFromPlc = true;
    reply(kColonOk);
}

/// "GM": the state of measurement mode (no reply while it has none).
void colonQueryMeasMode()
{
    const int16_t state = fkt_SpsMeasModeState();
    if (state != kSpsNoState)
        colonOkWith(QString::number(state));
}

void colonCommand(const QString& word, const QString& command)
{
    if (colonGroupCommand(word, command) || colonStationCommand(word, command))
        return;
    const std::pair<const char*, std::function<void()>> others[] = {
        {"SM", [&] { colonMeasModeCommand(command); }},
        {"SP", [&] { colonSelectProgram(command); }},
        {"SO", [&] { colonPassThrough(command); }},
        {"GP", [&] { colonQueryProgram(command); }},
        {"UF", [&] { colonUploadFile(command); }},
        {"LD", [&] { colonLoadDeviceList(command); }},
        {"SU", [&] { colonSetUser(command); }},
        {"GU", [] { colonOkWith(appSettings().strUsername); }},
        {"GM", [] { colonQueryMeasMode(); }},
    };
    for (const auto& [name, run] : others) {
        if (word == QLatin1String(name))
            return run();
    }
    reply(kColonFail);
}

// ---- echo dialect --------------------------------------------------------------------------------

void echoCommand(const QString& word, const QString& command)
{
    const QString ok = QStringLiteral("1 <") + command + QLatin1Char('>');
    const QString fail = QStringLiteral("0 <") + command + QLatin1Char('>');
    DeviceGroup& group = deviceGroup();
    MeasModeControl& meas = measModeControl();
    const int length = static_cast<int>(command.size());

    // A station number turned into a whole number and back, then looked up; -1 when it fails.
    auto lookUp = [](const QString& text) -> int16_t {
        double number = 0;
        if (!wholeNumber(text, kLongMin, kLongMax, number))
            return -1;
        return fkt_SpsFindStation(QString::number(static_cast<qint64>(number)));
    };
    // Station and value of the store words: the station between the first two blanks (the first at
    // position 2 or later), the value everything after the second blank.
    auto stationAndValue = [&](QString& value) -> int16_t {
        const qsizetype first = command.indexOf(QLatin1Char(' '), 1);
        if (first < 0)
            return -1;
        const qsizetype second = command.indexOf(QLatin1Char(' '), first + 1);
        if (second < 0)
            return -1;
        value = command.mid(second + 1);
        return lookUp(command.mid(first + 1, second - first - 1));
    };
    auto readStation = [&]() { return lookUp(fromChar(command, 4)); };
    // The dialect stores any text, but no control character (the fields reach the device-list file).
    auto storeText = [&](QString& target, const QString& text) {
        if (!fkt_SpsIsStorableText(text))
            return reply(fail);
        target = text;
        reply(ok);
    };

    if (word == QLatin1String("SNA")) {
        double value = 0;
        if (!wholeNumber(fromChar(command, 5), kLongMin, kLongMax, value))
            return reply(fail);
        group.lngSerialCount = static_cast<int32_t>(value);
        reply(ok);
    } else if (word == QLatin1String("GNA")) {
        reply(QStringLiteral("GNA ") + QString::number(group.lngSerialCount));
    } else if (word == QLatin1String("GRA")) {
        reply(QStringLiteral("GRA ") + group.strComment);
    } else if (word == QLatin1String("GP1A")) {
        reply(QStringLiteral("GP1A ") + group.strSerialP1);
    } else if (word == QLatin1String("GP2A")) {
        reply(QStringLiteral("GP2A ") + group.strSerialP2);
    } else if (word == QLatin1String("GBA")) {
        reply(QStringLiteral("GBA ") + group.strManualCharge);
    } else if (word == QLatin1String("GCA")) {
        reply(QStringLiteral("GCA ") + group.strManualComponent);
    } else if (word == QLatin1String("SRA") || word == QLatin1String("SBA") || word == QLatin1String("SCA")) {
        if (length <= 4)
            return reply(fail);
        QString& target = word == QLatin1String("SRA")   ? group.strComment
                          : word == QLatin1String("SBA") ? group.strManualCharge
                                                         : group.strManualComponent;
        storeText(target, fromChar(command, 5));
    } else if (word == QLatin1String("SP1A") || word == QLatin1String("SP2A")) {
        if (length <= 5)
            return reply(fail);
        storeText(word == QLatin1String("SP1A") ? group.strSerialP1 : group.strSerialP2, fromChar(command, 6));
    } else if (word == QLatin1String("GP1") || word == QLatin1String("GP2")) {
        DeviceSlot* d = stationSlot(readStation());
        if (!d)
            return reply(fail);
        reply(word + kBlank + (word == QLatin1String("GP1") ? d->strSerialP1 : d->strSerialP2));
    } else if (word == QLatin1String("SM")) {
        double n = 0;
        if (!wholeNumber(fromChar(command, 4), -32768, 32767, n))
            return reply(fail);
        const bool loaded = meas.isMeasWindowLoaded();
        if (n == -1 && loaded) {
            meas.quitMeasMode();
            reply(ok);
        } else if ((n == 2 || n == 1) && loaded) {
            appState().intMeasState = n == 2 ? kMeasPaused : kMeasRunning;
            reply(ok);
        } else if (n == 1) {
            reply(meas.startMeasMode(kFalse, kFalse) == kLinkDone ? ok : fail);
        } else {
            reply(fail);
        }
    } else if (word == QLatin1String("SP1") || word == QLatin1String("SP2") || word == QLatin1String("SB") ||
               word == QLatin1String("SC") || word == QLatin1String("SR")) {
        QString value;
        DeviceSlot* d = stationSlot(stationAndValue(value));
        if (!d)
            return reply(fail);
        QString& target = word == QLatin1String("SP1")   ? d->strSerialP1
                          : word == QLatin1String("SP2") ? d->strSerialP2
                          : word == QLatin1String("SB")  ? d->strManualCharge
                          : word == QLatin1String("SC")  ? d->strManualComponent
                                                         : d->strRemark;
        storeText(target, value);
    } else if (word == QLatin1String("SN")) {
        QString value;
        DeviceSlot* d = stationSlot(stationAndValue(value));
        double next = 0;
        if (!d || !wholeNumber(value, kLongMin + 1, kLongMax + 1, next))
            return reply(fail);
        d->lngSerialCount = static_cast<int32_t>(next - 1);
        reply(ok);
    } else if (word == QLatin1String("SP")) {
        QString value;
        const int16_t slot = stationAndValue(value);
        double program = 0;
        if (slot < 0 || !wholeNumber(value, 0, 7, program))
            return reply(fail);
        reply(selectProgram(slot, program) == kLinkDone ? ok : fail);
    } else if (word == QLatin1String("UF")) {
        QString file;
        const int16_t slot = stationAndValue(file);
        if (meas.isMeasWindowLoaded())
            return reply(fail + kBlank + kSpsStopMeasModeText);
        const QString path = fkt_SpsFileInFolder(parameterFolder(), file);
        if (slot < 0 || path.isEmpty()) {
            if (slot >= 0)
                sub_SpsLog(QStringLiteral("Refused file name in \"%1\"").arg(command));
            return reply(fail);
        }
        const int16_t result = meas.uploadDevice(slot, path, kFalse, 1, 1);
        if (result != kLinkSelectionTimeout && result != kUploadRefused) {
            ReportSwitches switches(commContext().intReportTimeouts, kTrue);
            fkt_SerialSendCommand(slot, QStringLiteral("UPDA! 1"), kTrue, kTrue);
        }
        commContext().intMultiAnswerOk = kFalse;
        reply(result == kLinkDone ? ok : fail);
    } else if (word == QLatin1String("GM")) {
        const int16_t state = fkt_SpsMeasModeState();
        if (state != kSpsNoState)
            reply(QStringLiteral("GM ") + QString::number(state));
    } else if (word == QLatin1String("GB") || word == QLatin1String("GC") || word == QLatin1String("GN") ||
               word == QLatin1String("GR")) {
        DeviceSlot* d = stationSlot(readStation());
        if (!d)
            return reply(fail);
        const QString value = word == QLatin1String("GB")   ? d->strManualCharge
                              : word == QLatin1String("GC") ? d->strManualComponent
                              : word == QLatin1String("GN") ? QString::number(static_cast<qint64>(d->lngSerialCount) + 1)
                                                            : d->strRemark;
        reply(value + QStringLiteral(" <") + command + QLatin1Char('>'));
    } else if (word == QLatin1String("GP")) {
        const int16_t slot = readStation();
        if (slot < 0)
            return reply(fail);
        QString answer;
        if (queryProgram(slot, answer) != kLinkDone)
            return reply(fail);
        reply(QStringLiteral("1 ") + answer + QStringLiteral(" <") + command + QLatin1Char('>'));
    }
}

bool portConfigured()
{
    return appSettings().intSpsPort != 0;
}

/// One log line per second at most while lines to send are lost.
BurstReport& lossReport()
{
    static BurstReport report(1000, [](qint64 count, const QString& first, const QString& last) {
        sub_SpsLog(QStringLiteral("PLC line: %1 dropped (%2%3); %4 line(s) lost in all")
                       .arg(count)
                       .arg(first, first == last ? QString() : QStringLiteral(" ... ") + last)
                       .arg(spsLinkState().lngLostLines));
    });
    return report;
}

/// One log line per second at most while received commands find the input full.
BurstReport& refusalReport()
{
    static BurstReport report(1000, [](qint64 count, const QString&, const QString&) {
        sub_SpsLog(QStringLiteral("PLC line: %1 command(s) beyond the bound of %2 waiting commands (%3 bytes) answered "
                                  "as errors in their turn; %4 in all")
                       .arg(count)
                       .arg(SpsInputBuffer::kMaxCommands)
                       .arg(SpsInputBuffer::kMaxBytes)
                       .arg(spsLinkState().lngRefusedCommands));
    });
    return report;
}

/// Most replies one command queues (a refusal with its reason and then ":0").
constexpr qsizetype kMostRepliesPerCommand = 2;

/// Whether the queue of lines to send has room for the replies of one more command.
bool outputHasRoom()
{
    const SpsOutputQueue& output = spsLinkState().output;
    return output.size() + kMostRepliesPerCommand <= SpsOutputQueue::kMaxLines &&
           output.chars() + kMostRepliesPerCommand * (SpsInputBuffer::kMaxLineBytes + 16) <= SpsOutputQueue::kMaxChars;
}

/// Reads what the serial PLC port holds into the input.
void readSerialPort()
{
    SerialPort* port = commContext().objPlcPort.get();
    if (!port || !port->isOpen() || port->bytesAvailable() <= 0)
        return;
    subSpsQueueInput(port->readAll());
}

/// Drops the replies at the head of the queue whose connection is gone (one log line for them).
void dropStaleReplies()
{
    SpsLinkState& state = spsLinkState();
    const quint64 current = WskSpsPort().connectionId();
    qsizetype dropped = 0;
    QString first;
    while (const SpsOutLine* line = state.output.frontLine()) {
        if (line->spontaneous || (line->connection != 0 && line->connection == current))
            break;
        if (dropped == 0)
            first = line->text;
        state.output.takeLine();
        ++dropped;
    }
    if (dropped > 0)
        sub_SpsLog(QStringLiteral("PLC server: %1 reply line(s) dropped, the connection they answer is gone (first: \"%2\")")
                       .arg(dropped)
                       .arg(first));
}

/// Sends one queued line; gives true when a line was taken. Over TCP a line waits while it cannot
/// go out: a spontaneous line until a PLC is connected, any line while the connection still has
/// bytes to send (so a PLC that does not read keeps only the bounded queue, never a growing buffer).
bool sendOneLine()
{
    SpsLinkState& state = spsLinkState();
    const int16_t spsPort = appSettings().intSpsPort;
    if (spsPort == -1) {
        dropStaleReplies();
        if (state.output.isEmpty() || !WskSpsPort().canSend())
            return false;
    }
    if (state.output.isEmpty())
        return false;
    const QString line = state.output.take();
    if (line.isEmpty())
        return true;
    QByteArray bytes = ToAnsi(line);
    bytes += fkt_SpsLineEnd();
    if (spsPort > 0) {
        SerialPort* port = commContext().objPlcPort.get();
        if (port && port->isOpen())
            port->write(bytes);
    } else if (spsPort == -1) {
        WskSpsPort().send(bytes);
    }
    return true;
}

/// Takes the next command for interpretation; its replies go to the connection it came from.
QString takeCommand()
{
    SpsLinkState& state = spsLinkState();
    state.lngReplyConnection = state.lngInputConnection;
    state.lngHeldSince = -1;
    return state.input.takeCommand();
}

/// A line cut off at the input's bound, or a command refused because the input was full, waits at
/// the head: it is taken and answered as an error (the echo dialect repeats its beginning); a cut
/// line with one log line (the refusals were logged as they came). False when the head is no such
/// line.
bool answeredAsError(bool echo)
{
    SpsLinkState& state = spsLinkState();
    if (state.input.commandRefused()) {
        const QString head = takeCommand();
        reply(echo ? QStringLiteral("0 <") + head + QLatin1Char('>') : kColonFail);
        return true;
    }
    if (!state.input.commandCut())
        return false;
    QString head = takeCommand();
    head.remove(QChar(CR));
    head.remove(QChar(LF));
    sub_SpsLog(QStringLiteral("PLC line: a line longer than %1 bytes cut off and answered as an error; its rest up to "
                              "the line end dropped (it began \"%2\")")
                   .arg(SpsInputBuffer::kMaxLineBytes)
                   .arg(head));
    reply(echo ? QStringLiteral("0 <") + head + QLatin1Char('>') : kColonFail);
    return true;
}

/// The command at the head has waited longer than an ordinary answer for the held link: it gets
/// the failure reply of its dialect and a log line.
void refuseHeldCommand(bool echo)
{
    QString command = takeCommand();
    command.remove(QChar(CR));
    command.remove(QChar(LF));
    if (!echo)
        for (const QChar c : appSettings().strSpsEndChars)
            command.remove(c);
    sub_SpsLog(QStringLiteral("Command \"%1\" refused: the instrument link was held longer than %2 ms")
                   .arg(command)
                   .arg(fkt_SpsHeldLinkWaitMs()));
    reply(echo ? QStringLiteral("0 <") + command + QLatin1Char('>') : QStringLiteral(":0"));
}

}  // namespace

// ---- state, queues -------------------------------------------------------------------------------

void setSpsDeviceListLoader(std::function<int16_t(const QString& path)> loader)
{
    deviceListLoader() = std::move(loader);
}

SpsLinkState& spsLinkState()
{
    static SpsLinkState state;
    return state;
}

void resetSpsLinkState()
{
    spsLinkState() = SpsLinkState{};
    lossReport().clear();
    refusalReport().clear();
}

void sub_SpsNewConnection(quint64 connection)
{
    SpsLinkState& state = spsLinkState();
    state.input.clear();
    state.lngInputConnection = connection;
    state.lngHeldSince = -1;
    if (!state.bRepumpPending && QCoreApplication::instance()) {
        state.bRepumpPending = true;
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            spsLinkState().bRepumpPending = false;
            subSpsPortPoll();
        });
    }
}

QByteArray fkt_SpsLineEnd()
{
    // Converted again only when the setting has changed.
    static QString text;
    static QByteArray bytes;
    const QString& now = appSettings().strSpsEndChars;
    if (now != text) {
        text = now;
        bytes = ToAnsi(now);
    }
    return bytes;
}

int32_t fkt_SpsHeldLinkWaitMs()
{
    return TrapErrorsHandled([]() -> int32_t { return fkt_SerialAnswerTimeout(kTimingOrdinary, appSettings().intBaudrate, 0); },
                             [](const RuntimeError&) -> int32_t { return 0; });
}

void sub_SpsLog(const QString& text)
{
    qCInfo(lcPlc).noquote() << text;
    sub_SerialTraceWrite(0, 0, QStringLiteral("SPS LOG"), text, -1);
}

void subSpsQueueInput(const QByteArray& bytes, quint64 connection)
{
    SpsLinkState& state = spsLinkState();
    if (connection != state.lngInputConnection) {
        // Commands of another peer are not this one's.
        state.input.clear();
        state.lngHeldSince = -1;
        state.lngInputConnection = connection;
    }
    state.input.setLineEnd(fkt_SpsLineEnd());
    const qsizetype refused = state.input.append(bytes);
    if (refused > 0) {
        state.lngRefusedCommands += refused;
        refusalReport().add(QString(), refused);
    }
}

void sub_SpsWatchSerialPort(SerialPort& port)
{
    // One receiver for the port's input: a port opened again is not watched twice.
    static QObject* receiver = new QObject(QCoreApplication::instance());
    QObject::disconnect(&port, &SerialPort::readyRead, receiver, nullptr);
    QObject::connect(&port, &SerialPort::readyRead, receiver, [] {
        if (spsLinkState().intPumpDepth > 0 || appSettings().intSpsPort <= 0)
            return;
        readSerialPort();
        subSpsPortPoll();
    });
}

void sub_SerialSpsSendReply(const QString& text, bool spontaneous)
{
    if (spontaneous && appSettings().bytSpsSpontMsg == 0)
        return;
    if (!portConfigured())
        return;
    sub_SerialTraceWrite(0, 0, QStringLiteral("SPSOUT"), text, -1);
    SpsLinkState& state = spsLinkState();
    const qsizetype lost = state.output.push(text, spontaneous ? 0 : state.lngReplyConnection, spontaneous);
    if (lost > 0) {
        state.lngLostLines += lost;
        lossReport().add(QStringLiteral("lines to send: the oldest, %1 lines or %2 characters waiting")
                             .arg(SpsOutputQueue::kMaxLines)
                             .arg(SpsOutputQueue::kMaxChars),
                         lost);
    }
}

// ---- interpreters --------------------------------------------------------------------------------

QString fkt_SpsCommandWord(const QString& command, bool echo)
{
    // An ASCII line is matched without upper-casing it first: for ASCII, matching without regard to
    // case is the same. Other characters may upper-case to more than one ("ß" to "SS").
    if (echo) {
        static const auto texts = wordTexts(kEchoWords);
        QString line = command;
        line.remove(QChar(CR));
        line.remove(QChar(LF));
        const bool ascii = isAscii(line);
        const QString upper = ascii ? line : line.toUpper();
        const Qt::CaseSensitivity cs = ascii ? Qt::CaseInsensitive : Qt::CaseSensitive;
        for (size_t i = 0; i < kEchoWords.size(); ++i)
            if (upper.contains(QLatin1String(kEchoWords[i]), cs))
                return texts[i];
        return QString();
    }
    static const auto texts = wordTexts(kColonWords);
    const bool ascii = isAscii(command);
    const QString upper = ascii ? command : command.toUpper();
    const Qt::CaseSensitivity cs = ascii ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (size_t i = 0; i < kColonWords.size(); ++i)
        if (upper.startsWith(QLatin1String(kColonWords[i]), cs))
            return texts[i];
    return QString();
}

bool fkt_SpsWordNeedsLink(const QString& word)
{
    static const QStringList linkWords = {QStringLiteral("SP"), QStringLiteral("SO"), QStringLiteral("UF"),
                                          QStringLiteral("GP"), QStringLiteral("SM"), QStringLiteral("LD")};
    return linkWords.contains(word);
}

bool fkt_SpsLinkInUse()
{
    return LinkExchangeWaiting() || commContext().intWaitAnswers != 0 || spsLinkState().intLinkHolds > 0;
}

int16_t fkt_SpsInterpretCommand()
{
    SpsLinkState& state = spsLinkState();
    if (!state.input.hasCommand())
        return 0;
    if (answeredAsError(false))
        return 1;
    // PLC commands never put time-outs into message boxes, and accept several answers.
    ReportSwitches switches(kFalse, kTrue);
    QString command = takeCommand();
    for (const QChar c : appSettings().strSpsEndChars)
        command.remove(c);
    command.remove(QChar(CR));
    command.remove(QChar(LF));
    sub_SerialTraceWrite(0, 0, QStringLiteral("SPS IN"), command, -1);
    const QString word = fkt_SpsCommandWord(command, false);
    runHandler(command, [&] { colonCommand(word, command); }, QStringLiteral(":0"));
    return 1;
}

int16_t fkt_SpsInterpretCommandEcho()
{
    SpsLinkState& state = spsLinkState();
    if (!state.input.hasCommand())
        return 0;
    if (answeredAsError(true))
        return 1;
    QString command = takeCommand();
    command.remove(QChar(CR));
    command.remove(QChar(LF));
    const QString word = fkt_SpsCommandWord(command, true);
    if (word.isEmpty())
        return 1;
    runHandler(command, [&] { echoCommand(word, command); }, QStringLiteral("0 <") + command + QLatin1Char('>'));
    return 1;
}

int16_t fkt_SpsFindStation(const QString& text)
{
    const QString wanted = text.trimmed();
    if (wanted.isEmpty())
        return -1;
    return linkTransport().findPlcStation(wanted);
}

int16_t fkt_SpsMeasModeState()
{
    if (!measModeControl().isMeasWindowLoaded())
        return -1;
    const AppState& s = appState();
    if (s.intMeasState == kMeasRunning)
        return s.bMeasTickBusy ? 0 : 1;
    if (s.intMeasState == kMeasPaused)
        return 2;
    return kSpsNoState;
}

// ---- pump ----------------------------------------------------------------------------------------

bool sub_SerialSpsPoll()
{
    SpsLinkState& state = spsLinkState();
    const int16_t spsPort = appSettings().intSpsPort;
    if (spsPort == 0 || state.intPumpDepth > 0)
        return false;
    ++state.intPumpDepth;
    // What the PLC asks for never waits on a box, nor opens a window for a person.
    const NoWindowScope noWindow;
    bool progress = false;
    TrapErrorsHandled(
        [&]() -> int {
            fkt_SerialCreatePort(commContext().objPlcPort);
            if (spsPort > 0)
                readSerialPort();
            else
                WskSpsPort().retryListen();  // a port that could not be opened is tried again now and then
            // A command waits while its replies could not be queued: a PLC that reads slowly loses none.
            if (state.input.hasCommand() && !appState().bMeasTickBusy && outputHasRoom()) {
                const bool echo = appSettings().bytSpsMode == 1;
                // A line cut off at the bound, or refused at it, is answered as an error whatever it
                // began with.
                const QString word = state.input.commandCut() || state.input.commandRefused()
                                         ? QString()
                                         : fkt_SpsCommandWord(state.input.peekCommand(), echo);
                // An instrument command waits while the link is in use: it is never entered twice.
                // It waits no longer than an ordinary answer, so nothing that waits for the user
                // keeps the PLC without an answer.
                if (fkt_SpsWordNeedsLink(word) && fkt_SpsLinkInUse()) {
                    clsTimevalue& clock = Timevalue();
                    if (state.lngHeldSince < 0) {
                        state.lngHeldSince = clock.GetCurrentTimevalueInMs();
                    } else if (clock.GetTimeDiffNow(state.lngHeldSince) > fkt_SpsHeldLinkWaitMs()) {
                        refuseHeldCommand(echo);
                        progress = true;
                    }
                } else {
                    if (echo)
                        fkt_SpsInterpretCommandEcho();
                    else
                        fkt_SpsInterpretCommand();
                    progress = true;
                }
            }
            if (sendOneLine())
                progress = true;
            return 0;
        },
        [&](const RuntimeError& e) -> int {
            sub_SpsLog(QStringLiteral("PLC pump: %1 (%2)").arg(e.description).arg(e.number));
            return 0;
        });
    --state.intPumpDepth;
    return progress;
}

void sub_SpsFlushOutput()
{
    if (appSettings().intSpsPort == 0)
        return;
    TrapErrorsHandled(
        [&]() -> int {
            // Each line is taken from the queue before it is sent, so this ends after as many
            // rounds as lines were waiting.
            while (sendOneLine()) {
            }
            return 0;
        },
        [&](const RuntimeError& e) -> int {
            sub_SpsLog(QStringLiteral("PLC flush: %1 (%2)").arg(e.description).arg(e.number));
            return 0;
        });
}

void subSpsPortPoll()
{
    QTimer& timer = commContext().timSpsPort();
    if (appState().bProtocolViewer) {
        timer.stop();
        return;
    }
    if (measModeControl().isMeasWindowLoaded())
        return;
    SpsLinkState& state = spsLinkState();
    if (state.intPumpDepth > 0)
        return;
    const bool wasActive = timer.isActive();
    timer.stop();
    LinkPumpEvents();
    // The pumps of one pass follow each other directly while they get on and more waits, and the
    // lines they send over TCP leave in one write. A pass ends when nothing waits, a pump got
    // nothing done, the measurement window has opened, or after kPumpsPerPass pumps or kPassMs.
    const bool batch = appSettings().intSpsPort == -1;
    if (batch)
        WskSpsPort().beginBatch();
    QElapsedTimer passClock;
    passClock.start();
    bool progress = sub_SerialSpsPoll();
    for (int pumps = 1; progress && pumps < kPumpsPerPass && (state.input.hasCommand() || !state.output.isEmpty()) &&
                        !measModeControl().isMeasWindowLoaded() && passClock.elapsed() < kPassMs;
         ++pumps)
        progress = sub_SerialSpsPoll();
    if (batch)
        WskSpsPort().endBatch();
    if (wasActive)
        timer.start();
    if (progress && !state.bRepumpPending && (state.input.hasCommand() || !state.output.isEmpty())) {
        state.bRepumpPending = true;
        QTimer::singleShot(0, [] {
            spsLinkState().bRepumpPending = false;
            subSpsPortPoll();
        });
    }
}

SpsLinkHold::SpsLinkHold()
{
    ++spsLinkState().intLinkHolds;
}

SpsLinkHold::~SpsLinkHold()
{
    --spsLinkState().intLinkHolds;
}

SpsLinkHoldPause::SpsLinkHoldPause() : m_holds(spsLinkState().intLinkHolds)
{
    spsLinkState().intLinkHolds = 0;
}

SpsLinkHoldPause::~SpsLinkHoldPause()
{
    // Holds made and ended while the pause lasted have balanced out.
    spsLinkState().intLinkHolds += m_holds;
}

}  // namespace tormelle
