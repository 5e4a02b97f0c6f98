#include "measmode/modDataActions.h"

#include "link/modLinkResults.h"
#include "measmode/MeasWindowAccess.h"
#include "measmode/modMeasMessages.h"
#include "measmode/modPartNumbering.h"
#include "cycledata/modMeasureProtocol.h"
#include "platform/PlatformFiles.h"
#include "platform/PlatformLibrary.h"
#include "platform/PluginInterface.h"
#include "records/AppSettings.h"
#include "records/DeviceGroup.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationState.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modText.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <memory>

namespace tormelle {

QByteArray PluginFileName(const QString& path) { return QFile::encodeName(QDir::toNativeSeparators(path)); }

uint8_t fkt_FileGetPluginType(const QString& path)
{
    if (path.size() < 3)
        return kPluginNone;
    // The entries are read from the file's export table: nothing is loaded (and no code of the
    // library runs) just to learn its kind.
    const BinaryFileInfo file = PlatformInspectBinaryFile(PluginFileName(path).constData());
    if (file.state != BinaryFileState::Whole || !file.library)
        return kPluginProgram;
    const auto exports = [&](const char* name) {
        return std::find(file.exports.begin(), file.exports.end(), std::string(name)) != file.exports.end();
    };
    if (exports(kPluginEntryExportEx))
        return kPluginExportEx;
    if (exports(kPluginEntryExport))
        return kPluginExport;
    return kPluginProgram;
}

QString PluginFileProblem(const QString& path)
{
    constexpr int kTextPluginUnusable = 9889;  // "The plug-in file '%%' cannot be used: %%"
    constexpr int kTextFileEmpty = 9833;       // "The file is empty."
    constexpr int kTextNoProgram = 9890;       // "It is neither a program nor a plug-in library of this system."
    constexpr int kTextNoEntries = 9891;       // "It is a library without the plug-in entry points …"
    if (path.size() < 3)
        return QString();
    // What stands at the name instead of a regular file (a pipe, a folder, a link loop) is never
    // looked into; a missing file is the caller's to say.
    const FileOpenProblem standing = PlatformFileProblem(path);
    if (standing == FileOpenProblem::Missing)
        return QString();
    if (standing != FileOpenProblem::None)
        return TextWith(kTextPluginUnusable, path, fkt_FileOpenProblemText(standing));
    const BinaryFileInfo file = PlatformInspectBinaryFile(PluginFileName(path).constData());
    switch (file.state) {
    case BinaryFileState::CutShort: return TextWith(kTextPluginCutShort, path);
    case BinaryFileState::OtherSystem: return TextWith(kTextPluginOtherSystem, path);
    case BinaryFileState::Whole: {
        // A library without the plug-in entries is neither a plug-in nor a program to start.
        const auto exports = [&](const char* name) {
            return std::find(file.exports.begin(), file.exports.end(), std::string(name)) != file.exports.end();
        };
        if (file.library && !exports(kPluginEntryExport) && !exports(kPluginEntryExportEx))
            return TextWith(kTextPluginUnusable, path, fkt_SystemGetText(kTextNoEntries));
        return QString();
    }
    case BinaryFileState::NotBinary:
    case BinaryFileState::Missing:
        break;
    }
    const QFileInfo info(path);
    if (info.size() == 0)
        return TextWith(kTextPluginUnusable, path, fkt_SystemGetText(kTextFileEmpty));
    // Beside this system's binaries, a program is a file the system runs as one (a script): one it may
    // execute, and on Windows none that is not a program binary.
    if (PlatformProgramNeedsBinary() || !info.isExecutable())
        return TextWith(kTextPluginUnusable, path, fkt_SystemGetText(kTextNoProgram));
    return QString();
}

QString fkt_FileGetShortPath(const QString& path) { return PlatformShortPath(path); }

std::vector<int32_t>& actionCounters()
{
    static std::vector<int32_t> counters;
    return counters;
}

void resetActionCounters() { actionCounters().clear(); }

int16_t sub_FileResetPluginCounters()
{
    const AppSettings& s = appSettings();
    if (s.intActionCount() > 0) {
        QString data = s.strDataDir;
        if (!data.endsWith(QLatin1Char('/')) && !data.endsWith(QLatin1Char('\\')))
            data += QLatin1Char('/');
        fkt_FileCreatePath(fkt_FileGetAbsPath(data + QStringLiteral("Statistic")), 0);
    }
    actionCounters().assign(s.arrActions.size(), 0);
    return -1;
}

namespace {

/// Measurement messages of the data actions.
constexpr int32_t kMessageProtocolFile = 1;     ///< text 9115
constexpr int32_t kMessagePluginFailed = 144;   ///< text 9173
constexpr int kTextProtocolFile = 9115;
constexpr int kTextPluginFailed = 9173;
constexpr int32_t kMessageGroupProtocol = 145;  ///< text 8423
constexpr int kTextGroupProtocol = 8423;

/// Message 144: the plug-in that failed, and what is wrong with its file where that is known.
QString PluginFailedText(const QString& execute)
{
    QString text = TextWith(kTextPluginFailed, execute);
    const QString path = fkt_FileGetAbsPath(execute);
    QString problem = PluginFileProblem(path);
    if (problem.isEmpty() && PlatformFileProblem(path) == FileOpenProblem::Missing)
        problem = TextWith(9889, path, fkt_FileOpenProblemText(FileOpenProblem::Missing));
    return problem.isEmpty() ? text : text + QLatin1Char(' ') + problem;
}

PluginProgramStarter& programStarter()
{
    static PluginProgramStarter starter;
    return starter;
}

bool StartProgram(const QString& program, const QStringList& arguments)
{
    if (programStarter())
        return programStarter()(program, arguments);
    return QProcess::startDetached(program, arguments);
}

/// The loader library's two calls, loaded from the program folder at first need and kept.
struct RelaydockEntries {
    QString path;                        ///< the file they were loaded from
    CallExportFn callExport = nullptr;
    CallExportExFn callExportEx = nullptr;
};

RelaydockEntries& relaydock()
{
    static RelaydockEntries entries;
    return entries;
}

/// The loader's calls; a loader that is missing or lacks one of its calls raises (and is tried again
/// at the next call).
const RelaydockEntries& LoadRelaydock()
{
    const QString path = appPaths().strProgramDir + QLatin1Char('/') + QLatin1String(kRelaydockLibrary)
        + QLatin1String(PlatformLibrarySuffix());
    RelaydockEntries& entries = relaydock();
    if (entries.path == path && entries.callExport && entries.callExportEx)
        return entries;
    // Never unloaded: the program keeps the loader for the rest of the process.
    void* library = PlatformLoadLibrary(PluginFileName(path).constData());
    const auto callExport = reinterpret_cast<CallExportFn>(PlatformLibrarySymbol(library, kRelaydockCallExport));
    const auto callExportEx = reinterpret_cast<CallExportExFn>(PlatformLibrarySymbol(library, kRelaydockCallExportEx));
    if (!callExport || !callExportEx)
        RaiseRuntimeError(kErrFileNotFound, RuntimeErrorDescription(kErrFileNotFound) + QStringLiteral(": ") + path);
    entries = {path, callExport, callExportEx};
    return entries;
}

/// Calls a library plug-in through the loader and returns its result (the loader's -1 or -2, or the
/// plug-in's own).
int32_t CallThroughLoader(uint8_t kind, const QString& pluginPath, const QString& dataFile, const QString& folder)
{
    const RelaydockEntries& loader = LoadRelaydock();
    const QByteArray plugin = PluginFileName(pluginPath);
    const QByteArray data = PluginFileName(dataFile);
    if (kind == kPluginExportEx) {
        const QByteArray out = PluginFileName(folder);
        return loader.callExportEx(plugin.constData(), data.constData(), out.constData(), 0);
    }
    return loader.callExport(plugin.constData(), data.constData());
}

}  // namespace

void setPluginProgramStarter(PluginProgramStarter starter) { programStarter() = std::move(starter); }

int16_t fkt_FileFindActionByPath(const QString& path)
{
    const AppSettings& s = appSettings();
    const QString wanted = path.toUpper();
    const int count = std::min<int>(s.intActionCount(), 255);
    for (int i = 0; i < count; ++i) {
        if (fkt_FileGetAbsPath(s.arrActions[i].Execute).toUpper() == wanted)
            return static_cast<int16_t>(i + 1);
    }
    return 0;
}

int16_t fkt_FileCallPlugin(const QString& pluginPath, const QString& dataFile, const QString& folder)
{
    return TrapErrors<int16_t>("fkt_FileCallPlugin", kFalse, [&]() -> int16_t {
        const int16_t action = fkt_FileFindActionByPath(pluginPath);
        const uint8_t kind =
            action > 0 ? appSettings().arrActions[action - 1].PluginKind : fkt_FileGetPluginType(pluginPath);
        switch (kind) {
        case kPluginNone:
            break;  // no plug-in: nothing to call
        case kPluginProgram:
            // A binary of this system that is cut short or built for another is never started.
            if (const QString problem = PluginFileProblem(pluginPath); !problem.isEmpty())
                RaiseRuntimeError(kErrFileNotFound, problem);
            // A library without the plug-in entries is no program either: the system would not
            // start it (or start it only to fail), so the call fails as a file that is none does.
            if (const BinaryFileInfo file = PlatformInspectBinaryFile(PluginFileName(pluginPath).constData());
                file.state == BinaryFileState::Whole && file.library)
                RaiseRuntimeError(kErrFileNotFound, RuntimeErrorDescription(kErrFileNotFound) + QStringLiteral(": ")
                                                        + pluginPath);
            if (!StartProgram(pluginPath, {fkt_FileGetShortPath(dataFile), fkt_FileGetShortPath(folder)}))
                RaiseRuntimeError(kErrFileNotFound, RuntimeErrorDescription(kErrFileNotFound) + QStringLiteral(": ")
                                                        + pluginPath);
            break;
        case kPluginExport:
        case kPluginExportEx:
            // A negative result is a plug-in that did not load, lacks its entry or wrote nothing.
            if (CallThroughLoader(kind, pluginPath, dataFile, folder) < 0)
                return kFalse;
            break;
        default:
            return kFalse;  // a kind no plug-in has
        }
        return kTrue;
    }, SilentTrap());
}

namespace {

constexpr int kTextProtocolsKept = 8470;
constexpr int kTextProtocolsBound = 8471;
constexpr int kTextProtocolsWritten = 8472;
constexpr int kTextProtocolsNotKept = 8473;
constexpr int kTextProtocolsWaiting = 8474;

/// The data folder's outage: from the first protocol file kept until none is kept any more.
struct ProtocolOutage {
    bool on = false;
    bool boundSaid = false;
    qsizetype kept = 0;     ///< files kept in it
    qsizetype notKept = 0;  ///< files beyond the bound, not written
};

ProtocolOutage& protocolOutage()
{
    static ProtocolOutage outage;
    return outage;
}

/// What became of a protocol file that was not written at once: kept (the outage's first is said),
/// or beyond the bound (the outage's first is said). False when it was neither: the caller says why.
bool noteUnwritten(const ProtocolWriteOutcome& outcome, const QString& path)
{
    if (!outcome.kept && !outcome.overBound)
        return false;
    ProtocolOutage& outage = protocolOutage();
    const QString shown = QDir::toNativeSeparators(path);
    if (outcome.kept) {
        ++outage.kept;
        if (!outage.on)
            sub_MeasAddNotice(kMessageProtocolsKept,
                              TextWith(kTextProtocolsKept, shown, QString::number(outcome.result),
                                       fkt_FileWriteReason(QFileInfo(path).absolutePath())));
    } else {
        ++outage.notKept;
        if (!outage.boundSaid) {
            outage.boundSaid = true;
            constexpr qsizetype kMegabyte = qsizetype{1024} * 1024;
            sub_MeasAddNotice(kMessageProtocolsBound,
                              TextWith(kTextProtocolsBound, QString::number(KeptProtocolFileCount()),
                                       QString::number((KeptProtocolBytes() + kMegabyte - 1) / kMegabyte), shown));
        }
    }
    outage.on = true;
    return true;
}

/// The end of the outage once no file is kept any more, said once.
void noteOutageOver()
{
    ProtocolOutage& outage = protocolOutage();
    if (!outage.on || KeptProtocolFileCount() > 0)
        return;
    QString text = TextWith(kTextProtocolsWritten, QString::number(outage.kept));
    if (outage.notKept > 0)
        text += QLatin1Char(' ') + TextWith(kTextProtocolsNotKept, QString::number(outage.notKept));
    outage = ProtocolOutage();
    sub_MeasAddNotice(kMessageProtocolsWritten, text);
}

}  // namespace

int16_t fkt_FileWriteCycleProtocol(int16_t slot, int16_t station, int32_t storeCode,
                                   std::function<void()> afterLateWrite)
{
    MeasStationState& st = measStationState();
    QString relative;
    // The day of the cycle's time, not a second look at the clock.
    const QDateTime& moment = st.arrCycleMoment(station);
    const QString path = fkt_MeasureGetPathForSavingMeasData(slot, station, QStringLiteral("qpo"), relative,
                                                             moment.isValid() ? moment.date() : QDate::currentDate());
    st.arrProtocolFile(station) = path.isEmpty() ? QString() : relative;
    const ProtocolWriteOutcome outcome = fkt_MeasureWriteOrKeepMeasDataFile(
        slot, station, path, st.arrCycleTime(station), storeCode, std::move(afterLateWrite));
    noteOutageOver();
    if (outcome.result == kProtocolWritten)
        return kProtocolWritten;
    // Kept: the station keeps the path its file will have.
    if (outcome.kept) {
        noteUnwritten(outcome, path);
        return kProtocolKept;
    }
    if (!noteUnwritten(outcome, path)) {
        // The code as ever, then the folder and what keeps it from taking the file.
        const QString folder = path.isEmpty() ? MeasureProtocolFolder(station) : QFileInfo(path).absolutePath();
        sub_MeasAddMessage(station, kMessageProtocolFile,
                           TextWith(kTextProtocolFile, QString::number(outcome.result)) + QLatin1Char(' ')
                               + fkt_FileWriteReason(folder));
    }
    st.arrProtocolFile(station).clear();
    return outcome.result;
}

int16_t fkt_FileRunAutoExports(int16_t slot, int16_t station, int32_t storeCode)
{
    const AppSettings& s = appSettings();
    if (s.intActionCount() <= 0)
        return kTrue;
    std::vector<int32_t>& counters = actionCounters();
    if (counters.size() < s.arrActions.size())
        counters.resize(s.arrActions.size(), 0);
    const QString& result = measCycleData().strResult;
    bool written = false;
    // The plug-ins that wait for the protocol file kept on, called with it once it is written.
    struct Waiting {
        QString dataFile;
        QStringList plugins;
    };
    bool keptOn = false;
    const auto waiting = std::make_shared<Waiting>();
    for (size_t i = 0; i < s.arrActions.size(); ++i) {
        const ActionEntry& action = s.arrActions[i];
        if (action.Active != 1)
            continue;
        const bool matches = action.Selection == 0
                             || (action.Selection == 1 && result.startsWith(QLatin1String("IO")))
                             || (action.Selection == 2 && result.startsWith(QLatin1String("NI")));
        if (!matches)
            continue;
        if (counters[i] == action.Sequence)
            counters[i] = 0;
        if (counters[i] == 0) {
            if (action.Protocol == 1 && !written) {
                keptOn = fkt_FileWriteCycleProtocol(slot, station, storeCode, [station, waiting] {
                             for (const QString& plugin : std::as_const(waiting->plugins))
                                 if (fkt_FileCallPlugin(plugin, waiting->dataFile, QString()) == kFalse)
                                     sub_MeasAddMessage(station, kMessagePluginFailed, PluginFailedText(plugin));
                         }) == kProtocolKept;
                if (keptOn)
                    waiting->dataFile = MeasureProtocolAbsolutePath(measStationState().arrProtocolFile(station));
                written = true;
            }
            if (keptOn) {
                waiting->plugins.append(action.Execute);
                ++counters[i];
                continue;
            }
            const QString& protocol = measStationState().arrProtocolFile(station);
            const QString dataFile =
                protocol.isEmpty() ? MeasureProtocolBaseFolder() : MeasureProtocolAbsolutePath(protocol);
            if (fkt_FileCallPlugin(action.Execute, dataFile, QString()) == kFalse)
                sub_MeasAddMessage(station, kMessagePluginFailed, PluginFailedText(action.Execute));
        }
        ++counters[i];
    }
    return kTrue;
}

int16_t subMeasWriteGroupProtocol(bool good, float cycleSeconds)
{
    const DeviceGroup& group = deviceGroup();
    if (group.bytResult == 0)
        return 0;
    const QString serial = MeasPartSerialText(group.lngSerialCount, group.strSerialP1, group.strSerialP2);
    const QString path = fkt_MeasureGetPathForSavingGroupData(serial, group.strCurrentCharge);
    const ProtocolWriteOutcome outcome = fkt_MeasureWriteOrKeepGroupFile(
        path, good ? QStringLiteral("IO") : QStringLiteral("NIO"), serial, cycleSeconds);
    noteOutageOver();
    if (outcome.result == kProtocolWritten)
        return kGroupFileWritten;
    if (noteUnwritten(outcome, path))
        return outcome.kept ? kGroupFileKept : kGroupFileFailed;
    const QString folder = path.isEmpty() ? MeasureGroupProtocolFolder() : QFileInfo(path).absolutePath();
    sub_MeasAddMessage(0, kMessageGroupProtocol,
                       TextWith(kTextGroupProtocol, QString::number(kGroupFileFailed)) + QLatin1Char(' ')
                           + fkt_FileWriteReason(folder));
    return kGroupFileFailed;
}

void sub_FileWriteKeptProtocols(bool now)
{
    // Not more often than this: a folder that still takes nothing costs one try of a file a second.
    constexpr auto kRetryEvery = std::chrono::seconds(1);
    static std::chrono::steady_clock::time_point last;
    const bool logHeld = fkt_MeasLogLinesHeld() > 0;
    if (KeptProtocolFileCount() == 0 && !logHeld) {
        noteOutageOver();
        return;
    }
    const auto moment = std::chrono::steady_clock::now();
    if (!now && moment - last < kRetryEvery)
        return;
    last = moment;
    WriteKeptProtocolFiles();
    if (logHeld)
        sub_MeasWriteHeldLogLines();
    noteOutageOver();
}

void resetProtocolOutage()
{
    protocolOutage() = ProtocolOutage();
    DropKeptProtocolFiles();
}

void sub_FileEndKeptProtocols()
{
    sub_FileWriteKeptProtocols(true);
    const QStringList kept = KeptProtocolFilePaths();
    if (!kept.isEmpty())
        sub_MeasAddNotice(kMessageProtocolsWaiting, TextWith(kTextProtocolsWaiting, QString::number(kept.size()),
                                                             QDir::toNativeSeparators(kept.first())));
}

void InstallDataActions()
{
    measModeHooks().runDataActions = [](int16_t slot, int16_t station, int32_t errorCode) {
        fkt_FileRunAutoExports(slot, station, errorCode);
    };
}

}  // namespace tormelle
