#pragma once
// The data actions after a measurement cycle: what kind of plug-in an action runs, and the
// per-action every-n-th counters that decide on which matching cycle an action runs. The counters
// start again when measurement mode starts, when the general settings are confirmed and before an
// export by hand.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace tormelle {

/// What an action's plug-in file is.
enum PluginKind : uint8_t {
    kPluginNone = 0,       ///< no plug-in: the path is shorter than 3 characters
    kPluginProgram = 1,    ///< started as a program (also a library that cannot be loaded or lacks both entries)
    kPluginExport = 2,     ///< a library that exports the plain export entry
    kPluginExportEx = 3,   ///< a library that exports the extended export entry (also when it has both)
};

/// The kind of the plug-in at that path, from the entries that the file's export table names; the
/// file is read, never loaded (so nothing of it runs, and a damaged library cannot fault the program).
/// A file that is no whole library of this system is a program (1).
uint8_t fkt_FileGetPluginType(const QString& path);
/// Texts of a plug-in file that is refused.
inline constexpr int kTextPluginCutShort = 9830;     ///< "The library '%%' is incomplete: … It is not loaded."
inline constexpr int kTextPluginOtherSystem = 9831;  ///< "The file '%%' is built for another system or processor. …"
inline constexpr int kTextPluginTitle = 9832;        ///< "Plug-In"
/// Why the plug-in file at that path is refused before it is loaded or started, in the user's
/// language and naming the file: a binary of this system's format that is cut short (its tables
/// reach past its end) or built for another processor, a library without the plug-in entries, an
/// empty file, a file that is neither a binary of this system nor one it runs as a program (a picture,
/// random bytes), and what stands at its name instead of a regular file (a pipe, a folder). Empty for a
/// usable file, and for a missing one (the caller says that).
QString PluginFileProblem(const QString& path);
/// A path as the plug-in interface hands it on: native separators, the system's 8-bit file-name
/// encoding.
QByteArray PluginFileName(const QString& path);
/// The short form of a path for a program plug-in's arguments (Windows' 8.3 form, elsewhere the
/// absolute path); empty when the path does not exist.
QString fkt_FileGetShortPath(const QString& path);

/// The every-n-th counters of the actions, index i for action i + 1 (one per action).
std::vector<int32_t>& actionCounters();
void resetActionCounters();

/// With at least one action, creates the folder "Statistic" in the data folder (level by level, no
/// message), where the spreadsheet plug-in writes; then one counter per action, every one 0.
/// Returns -1.
int16_t sub_FileResetPluginCounters();

/// The 1-based index of the first action whose plug-in has that path (absolute, compared without
/// regard to case), or 0.
int16_t fkt_FileFindActionByPath(const QString& path);

/// How a program plug-in is started: program and arguments, true when it was started. Tests put a
/// recorder in; the default starts a detached process (no shell).
using PluginProgramStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
void setPluginProgramStarter(PluginProgramStarter starter);

/// Calls the plug-in for one data file: a program is started with the short forms of the data file
/// and the folder as its two arguments and not waited for; a library goes through the loader
/// library's plain or extended call. -1 when it was called or started, 0 when the call failed (no
/// loader library or one without its calls, a program that cannot be started, a file of kind
/// program that is a library (one without the plug-in entries), a kind no plug-in has, a negative
/// result of the library call: the plug-in did not load, lacks its entry or reported a failure).
/// No plug-in (kind 0) calls nothing and gives -1. Shows nothing.
int16_t fkt_FileCallPlugin(const QString& pluginPath, const QString& dataFile, const QString& folder);

/// Messages of the protocol files that the data folder does not take (an outage: from the first
/// file kept until every kept file is written), each said once per outage, of the mode as a whole.
inline constexpr int32_t kMessageProtocolsKept = 146;     ///< the first file kept (text 8470)
inline constexpr int32_t kMessageProtocolsBound = 147;    ///< the first file beyond the bound (text 8471)
inline constexpr int32_t kMessageProtocolsWritten = 148;  ///< every kept file written (texts 8472, 8473)
inline constexpr int32_t kMessageProtocolsWaiting = 149;  ///< files still kept at the end of a run (text 8474)

/// Writes the station's cycle protocol file (path below the data folder into the station's protocol
/// path) and returns the writer's result. A file that its folder does not take is kept and written
/// under its path once the folder takes it (cycledata/modMeasureProtocol.h): the station keeps the
/// path (the PLC line names it), the result is kProtocolKept, and the outage is said once
/// (message 146); `afterLateWrite` runs once it is written. A file beyond the bound of the kept
/// files is said once per outage (message 147), any other failure becomes measurement message 1
/// (text 9115); both clear the station's protocol path.
int16_t fkt_FileWriteCycleProtocol(int16_t slot, int16_t station, int32_t storeCode,
                                   std::function<void()> afterLateWrite = {});

/// The data actions of the cycle just fetched: each active action whose result filter and
/// every-n-th rule match writes the protocol file (once per cycle at most) and calls its plug-in; a
/// failed plug-in call becomes measurement message 144 (text 9173). The plug-ins of the actions from
/// the one that wrote a protocol file that is kept on are called once that file is written.
/// Returns -1.
int16_t fkt_FileRunAutoExports(int16_t slot, int16_t station, int32_t storeCode);

/// After a judged group cycle, with the group's result switch not 0: the group serial text (part 1,
/// the group counter in SerialNoFormat places, part 2), its path and the group protocol file; a
/// file its folder does not take is kept as a cycle protocol is (kGroupFileKept), any other failure
/// becomes measurement message 145 (text 8423) of station 0. good: the group was judged good.
/// Returns the writer's result, or 0 when the switch is off.
int16_t subMeasWriteGroupProtocol(bool good, float cycleSeconds);

/// Writes the protocol files kept while the data folder took none, at most once a second unless
/// `now`; once none is kept any more, the end of the outage is said (message 148). The message lines
/// that the message file did not take are written again with them.
void sub_FileWriteKeptProtocols(bool now);

/// The end of a run: the kept files are tried once more, and those still kept are named (message
/// 149); they stay kept for the next run.
void sub_FileEndKeptProtocols();

/// Forgets the outage and every kept file unwritten (tests).
void resetProtocolOutage();

/// Puts fkt_FileRunAutoExports into measurement mode's hook for the end of every fetch.
void InstallDataActions();

}  // namespace tormelle
