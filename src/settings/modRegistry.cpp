#include "settings/modRegistry.h"

#include "platform/PlatformFiles.h"
#include "platform/PlatformSystem.h"
#include "records/AppSettings.h"
#include "settings/modFileCheck.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modFile.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDevice>
#include <QFileSystemWatcher>
#include <QHash>
#include <QOperatingSystemVersion>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>

#include <algorithm>
#include <ctime>
#include <vector>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace tormelle {

void NoteRegistryWrite();

namespace {

const QString kProgramRoot = QStringLiteral("Software\\Quarvel\\Tormelle4720");

int g_batchDepth = 0;  // open RegistryWriteBatch scopes
int g_readScopeDepth = 0;     // open RegistryReadScope scopes
bool g_readScopeLooked = false;  // the store was looked at in the open read scope
bool g_readScopeFollowsReports = false;  // the open read scope looks only after a reported change

constexpr int kTextStoreUnreadable = 9853;  ///< "The file of the user settings '%%' cannot be read whole: %%"
constexpr int kTextStoreValuesUnusable = 9854;  ///< "These values of the user settings file '%%' cannot be used; …:"
constexpr int kTextUserSettingsTitle = 9886;    ///< "User Settings"
constexpr int kTextStoreLockUnusable = 9818;    ///< "The lock file '%%' of the settings file '%%' cannot be used: %% …"

/// The store's file as this program first found it: one that is no whole ini text is kept as a copy
/// beside it before anything is written into it, and the user is told once. What stands at its name
/// instead of a regular file (a folder, a pipe, a device, a link loop) is never opened by the settings
/// object, never written over, and told too.
struct StoreFileState {
    DamagedFileGuard guard;
    QString path;                                    ///< the store's file
    FileOpenProblem standing = FileOpenProblem::None;  ///< what stands at its name instead of a file
    std::error_code error;                           ///< the system's error behind Failed
    IniShape shape;                                  ///< the damage of a file that is no whole ini text
    QString copy;                                    ///< the copy kept of a damaged file (empty: none)
    bool damaged = false;
    bool told = false;
    FileOpenProblem lockStanding = FileOpenProblem::None;  ///< what stands at its lock file's name
    bool lockTold = false;
};

StoreFileState& storeFileState()
{
    static StoreFileState state;
    return state;
}

/// Whether the settings object may read the store's file: a regular file, or none yet.
bool StoreFileUsable()
{
    const FileOpenProblem standing = storeFileState().standing;
    return standing == FileOpenProblem::None || standing == FileOpenProblem::Missing;
}

void CheckStoreFile(const QString& path)
{
    StoreFileState& state = storeFileState();
    state = StoreFileState{};
    state.path = path;
    QByteArray bytes;
    state.standing = PlatformReadRegularFile(path, &bytes, &state.error);
    if (state.standing == FileOpenProblem::Missing)
        return;
    if (state.standing == FileOpenProblem::None) {
        // An empty file holds nothing to lose.
        state.shape = IniCheckShape(bytes);
        if (state.shape.problem == IniShape::None || state.shape.problem == IniShape::Empty)
            return;
    }
    state.damaged = true;
    state.guard.keepCopy(path);
    state.copy = state.guard.copyPath();
}

/// Whether the lock file beside the store lets a save go on. A save takes it, and reads one it finds
/// there to learn whether its holder still lives: a pipe there would hold the save (and the program)
/// for good, and what it can neither read nor remove (a folder, a link loop, a link to nothing) would
/// be waited for for ever. What stands there is named once, and nothing is saved this run.
bool StoreLockUsable()
{
    StoreFileState& state = storeFileState();
    if (state.path.isEmpty())
        return true;
    if (state.lockStanding == FileOpenProblem::None)
        state.lockStanding = PlatformMadeFileProblem(state.path + QStringLiteral(".lock"));
    if (state.lockStanding == FileOpenProblem::None)
        return true;
    if (!state.lockTold) {
        state.lockTold = true;
        sub_SystemNotice(TextWith(kTextStoreLockUnusable, QDir::toNativeSeparators(state.path + QStringLiteral(".lock")),
                                  QDir::toNativeSeparators(state.path), fkt_FileOpenProblemText(state.lockStanding)),
                         vbOKOnly | vbExclamation, fkt_SystemGetText(kTextUserSettingsTitle), 0);
    }
    return false;
}

/// Whether a write may go into the store: never over a damaged file of which no copy could be kept,
/// never over what stands at its name instead of a file, never while its lock cannot be taken.
bool StoreMayWrite(const QSettings* settings)
{
    if (settings != &registryStore().settings())
        return true;
    return StoreFileUsable() && StoreLockUsable() && storeFileState().guard.mayWrite(storeFileState().path);
}

// Writes the store to disk now, unless a batch collects the writes.
void Flush(QSettings* settings)
{
    NoteRegistryWrite();
    if (g_batchDepth == 0)
        settings->sync();
}

QString Subkey(const char* below) { return RegistryProgramRoot() + QLatin1Char('\\') + QLatin1String(below); }

bool IsWindows() { return QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows; }

QString Normalized(const QString& subkey)
{
    QString s = subkey;
    s.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (s.startsWith(QLatin1Char('\\')))
        s.remove(0, 1);
    while (s.endsWith(QLatin1Char('\\')))
        s.chop(1);
    return s;
}

// Where a registry path lies: a group of the program's store, or (Windows only) another key.
struct Location {
    QSettings* settings = nullptr;         ///< the store to use; nullptr: not reachable here
    std::unique_ptr<QSettings> foreign;   ///< owns a settings object for a key outside the program root
    QString group;                        ///< group path inside `settings` ("" for its root)
    bool measmode = false;                ///< values another program writes: re-read before reading
};

/// Where a subkey of the program root lies in the store, as found the last time it was asked for.
struct LocatedSubkey {
    QString group;
    bool measmode = false;
};

/// The subkeys of the program root located so far, for the root they were located under: the
/// measurement window reads the same few values every pass.
struct LocatedSubkeys {
    QString programRoot;
    QHash<QString, LocatedSubkey> subkeys;
};

LocatedSubkeys& locatedSubkeys()
{
    static LocatedSubkeys located;
    return located;
}

/// At most this many subkeys are remembered; a program that asks for more starts afresh.
constexpr qsizetype kLocatedSubkeysMax = 256;

Location Locate(RegistryRoot root, const QString& subkey)
{
    Location loc;
    const QString programRoot = RegistryProgramRoot();
    LocatedSubkeys& located = locatedSubkeys();
    if (root == kHkeyCurrentUser) {
        if (located.programRoot != programRoot) {
            located.subkeys.clear();
            located.programRoot = programRoot;
        }
        const auto known = located.subkeys.constFind(subkey);
        if (known != located.subkeys.constEnd()) {
            loc.settings = &registryStore().settings();
            loc.group = known->group;
            loc.measmode = known->measmode;
            return loc;
        }
    }
    const QString path = Normalized(subkey);
    if (root == kHkeyCurrentUser
        && (path.compare(programRoot, Qt::CaseInsensitive) == 0
            || path.startsWith(programRoot + QLatin1Char('\\'), Qt::CaseInsensitive))) {
        loc.settings = &registryStore().settings();
        loc.group = path.mid(programRoot.size() + 1);
        loc.group.replace(QLatin1Char('\\'), QLatin1Char('/'));
        loc.measmode = loc.group.startsWith(QLatin1String("Measmode"), Qt::CaseInsensitive);
        if (located.subkeys.size() >= kLocatedSubkeysMax)
            located.subkeys.clear();
        located.subkeys.insert(subkey, {loc.group, loc.measmode});
        return loc;
    }
    if (IsWindows()) {
        const QString hive = root == kHkeyLocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE\\")
                                                       : QStringLiteral("HKEY_CURRENT_USER\\");
        loc.foreign = std::make_unique<QSettings>(hive + path, QSettings::NativeFormat);
        loc.settings = loc.foreign.get();
    }
    return loc;
}

QString KeyPath(const Location& loc, const QString& valueName)
{
    return loc.group.isEmpty() ? valueName : loc.group + QLatin1Char('/') + valueName;
}

QString CutAtNul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

// The stored value, or an invalid variant when it is missing or of a kind that is neither text nor
// number. *inStore tells whether it came from the program's store (or is missing from it).
QVariant ReadStored(RegistryRoot root, const QString& subkey, const QString& valueName, bool* inStore = nullptr)
{
    Location loc = Locate(root, subkey);
    if (inStore)
        *inStore = !loc.foreign;
    if (!loc.settings)
        return {};
    QSettings* from = loc.settings;
    // Another program's values as its file holds them; inside a write batch as this program left
    // them (its writes are not on disk yet).
    if (loc.measmode && g_batchDepth == 0) {
        if (!(g_readScopeDepth > 0 && g_readScopeLooked)) {
            if (g_readScopeDepth > 0 && g_readScopeFollowsReports)
                registryStore().lookForReportedChangesOnDisk();
            else
                registryStore().lookForChangesOnDisk();
            g_readScopeLooked = g_readScopeDepth > 0;
        }
        from = &registryStore().valuesOnDisk();
    }
    const QVariant v = from->value(KeyPath(loc, valueName));
    switch (v.typeId()) {
    case QMetaType::QString:
        return CutAtNul(v.toString());
    case QMetaType::QStringList:
        return CutAtNul(v.toStringList().join(QLatin1Char(',')));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return static_cast<qint32>(static_cast<quint32>(v.toULongLong()));
    default:
        return {};
    }
}

/// A value read in a scope that follows reports, for as long as the store stands as it was read.
struct RememberedRead {
    QString subkey;
    QString valueName;
    QVariant value;
};

/// The values read in scopes that follow reports under one stamp of the store: the measurement
/// window's layout reads the same few values every pass.
struct RememberedReads {
    std::optional<RegistryStamp> stamp;  ///< the store's stamp when they were read
    std::vector<RememberedRead> reads;
};

RememberedReads& rememberedReads()
{
    static RememberedReads remembered;
    return remembered;
}

/// At most this many values are remembered; a reader that asks for more starts afresh.
constexpr size_t kRememberedReadsMax = 64;

// A read in a scope that follows reports: the store is looked at once per scope; a value read since
// the store last changed is not read again. Any write or delete of this program, a reported change
// and every look that reads the file again move the change count: from then on, values are read
// from the store again.
QVariant ReadRemembered(const QString& subkey, const QString& valueName)
{
    const std::optional<RegistryStamp> stamp = RegistryFollowedStamp();
    if (!stamp)
        return ReadStored(kHkeyCurrentUser, subkey, valueName);
    RememberedReads& remembered = rememberedReads();
    if (remembered.stamp != stamp) {
        remembered.reads.clear();
        remembered.stamp = stamp;
    }
    for (const RememberedRead& r : remembered.reads)
        if (r.valueName == valueName && r.subkey == subkey)
            return r.value;
    bool inStore = false;
    const QVariant v = ReadStored(kHkeyCurrentUser, subkey, valueName, &inStore);
    if (inStore && stamp->changes == registryStore().changeCount()) {
        if (remembered.reads.size() >= kRememberedReadsMax)
            remembered.reads.clear();
        remembered.reads.push_back({subkey, valueName, v});
    }
    return v;
}

QVariant ReadRaw(RegistryRoot root, const QString& subkey, const QString& valueName)
{
    // Inside a write batch the values come from memory, as this program left them: read every time.
    if (g_readScopeDepth > 0 && g_readScopeFollowsReports && g_batchDepth == 0 && root == kHkeyCurrentUser)
        return ReadRemembered(subkey, valueName);
    return ReadStored(root, subkey, valueName);
}

/// Whether a stored value reads as the value: a number and its text are the same line of the file.
bool SameText(const QVariant& held, const QVariant& value)
{
    if (!held.isValid())
        return false;
    return held.typeId() == value.typeId() ? held == value : held.toString() == value.toString();
}

/// Whether the store holds the value already, as this program has it in memory (a change of this
/// batch included) and, for the values another program writes too, as the file on disk has it now.
bool StoreHolds(const Location& loc, const QString& key, const QVariant& value)
{
    if (loc.foreign || loc.settings != &registryStore().settings())
        return false;
    // After a save that failed (a full disk), memory holds what the file may not: write again.
    if (loc.settings->status() != QSettings::NoError)
        return false;
    if (!SameText(loc.settings->value(key), value))
        return false;
    if (!loc.measmode)
        return true;
    RegistryStore& store = registryStore();
    store.lookForChangesOnDisk();
    return SameText(store.valuesOnDisk().value(key), value) && SameText(loc.settings->value(key), value);
}

void WriteRaw(RegistryRoot root, const QString& subkey, const QString& valueName, const QVariant& value)
{
    Location loc = Locate(root, subkey);
    if (!loc.settings || !StoreMayWrite(loc.settings))
        return;
    const QString key = KeyPath(loc, valueName);
    // The store's file is saved for a change only: the start writes dozens of values that are there.
    if (StoreHolds(loc, key, value))
        return;
    loc.settings->setValue(key, value);
    Flush(loc.settings);
    // A read after this program's own write looks at the store again, also in a read scope.
    if (loc.measmode)
        g_readScopeLooked = false;
}

/// Removes the copies of the store that runs killed before they could remove them left in the
/// system's temporary folder ("tormelle-store-<pid>-…", "tormelle-store-text-<pid>-…"): those of a
/// process that no longer runs. The copies of a running one (another program sharing the store, a
/// second instance) stay. The number removed.
/// The process number in the name of a copy of the store ("tormelle-store-[text-]<pid>-<serial>-<letters
/// or digits>"), or -1 for any other name.
qint64 StoreCopyProcess(const QString& name)
{
    const QLatin1String prefix("tormelle-store-");
    if (!name.startsWith(prefix))
        return -1;
    qsizetype i = prefix.size();
    if (QStringView(name).mid(i).startsWith(QLatin1String("text-")))
        i += 5;
    const auto digits = [&name](qsizetype from) {
        qsizetype end = from;
        while (end < name.size() && name[end] >= QLatin1Char('0') && name[end] <= QLatin1Char('9'))
            ++end;
        return end;
    };
    const qsizetype pidEnd = digits(i);
    if (pidEnd == i || pidEnd == name.size() || name[pidEnd] != QLatin1Char('-'))
        return -1;
    const qsizetype serialEnd = digits(pidEnd + 1);
    if (serialEnd == pidEnd + 1 || serialEnd + 1 >= name.size() || name[serialEnd] != QLatin1Char('-'))
        return -1;
    for (qsizetype k = serialEnd + 1; k < name.size(); ++k) {
        const QChar c = name[k];
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
              || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return -1;
    }
    bool ok = false;
    const qint64 pid = QStringView(name).mid(i, pidEnd - i).toLongLong(&ok);
    return ok ? pid : -1;
}

int RemoveCopiesOfEndedRuns()
{
    // The temporary folder may hold hundreds of files of other programs: only the copies' names are
    // looked at.
    const QDir temp(QDir::tempPath());
    std::vector<FolderEntry> entries;
    if (!PlatformListFolder(temp.absolutePath(), &entries, QStringLiteral("tormelle-store-")))
        return 0;
    int removed = 0;
    for (const FolderEntry& entry : entries) {
        if (entry.kind != EntryKind::File || !entry.name.startsWith(QLatin1String("tormelle-store-")))
            continue;
        const qint64 pid = StoreCopyProcess(entry.name);
        if (pid < 0)
            continue;
        if (pid == QCoreApplication::applicationPid() || PlatformProcessRunning(pid))
            continue;
        const QFileInfo file(temp.absoluteFilePath(entry.name));
        if (file.isSymLink())
            continue;
        if (QFile::remove(file.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

/// A file for the ini text of the store, under a name never used before in this process (the
/// settings objects share what they read of a file by its name).
QString StoreTextCopyTemplate()
{
    static quint64 serial = 0;
    return QDir::tempPath()
        + QStringLiteral("/tormelle-store-text-%1-%2-XXXXXX").arg(QCoreApplication::applicationPid()).arg(++serial);
}

/// The values of an ini text, read the way the other programs that share the store read it.
bool ReadStoreText(const QByteArray& text, QSettings::SettingsMap& map)
{
    QTemporaryFile copy(StoreTextCopyTemplate());
    if (!copy.open() || copy.write(text) != text.size() || !copy.flush())
        return false;
    const QSettings ini(copy.fileName(), QSettings::IniFormat);
    for (const QString& key : ini.allKeys())
        map.insert(key, ini.value(key));
    return ini.status() == QSettings::NoError;
}

bool SameStoredValue(const QVariant& written, const QVariant& read)
{
    return written == read || written.toString() == read.toString();
}

bool ReadStoreFile(QIODevice& device, QSettings::SettingsMap& map) { return ReadStoreText(device.readAll(), map); }

/// Writes the store's ini text into its save file and checks that the text reached the disk whole
/// before the save file takes the store's place: a settings object alone would put a text in place
/// that a full disk cut short in its last write. The text is made by the ini form itself, in a copy of
/// its own, and read back: every value must come back as it was written.
bool WriteStoreFile(QIODevice& device, const QSettings::SettingsMap& map)
{
    QTemporaryFile copy(StoreTextCopyTemplate());
    if (!copy.open())
        return false;
    {
        QSettings ini(copy.fileName(), QSettings::IniFormat);
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            ini.setValue(it.key(), it.value());
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return false;
    }
    QFile made(copy.fileName());
    if (!made.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = made.readAll();
    QSettings::SettingsMap back;
    if (!ReadStoreText(text, back) || back.size() != map.size())
        return false;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (!SameStoredValue(it.value(), back.value(it.key())))
            return false;
    if (device.write(text) != text.size())
        return false;
    auto* file = qobject_cast<QFileDevice*>(&device);
    return !file || file->flush();
}

/// The format of the store where the store is a file: the ini text that the programs sharing it read
/// and write, saved only when it reached the disk whole.
QSettings::Format StoreFileFormat()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("conf"), ReadStoreFile, WriteStoreFile, Qt::CaseSensitive);
    return format;
}

}  // namespace

RegistryStore& RegistryStore::instance()
{
    static RegistryStore store;
    return store;
}

QSettings& RegistryStore::settings()
{
    if (!settings_) {
        // Where the store is a file, the same file in a form that a full disk never leaves cut short.
        // Its name is found without opening any file: a settings object opens its files as it is
        // made, and a pipe at one of those names (the program's file, the organisation's beside it)
        // would hold it for good.
        if (!IsWindows())
            path_ = PlatformSettingsFile(QStringLiteral("Quarvel"), QStringLiteral("Tormelle4720"));
        if (path_.isEmpty() || StoreFileFormat() == QSettings::InvalidFormat) {
            settings_ = std::make_unique<QSettings>(QStringLiteral("Quarvel"), QStringLiteral("Tormelle4720"));
            return *settings_;
        }
        CheckStoreFile(path_);
        RemoveCopiesOfEndedRuns();
        // What is no regular file is never opened: the store is empty this run and keeps nothing of
        // it (no write reaches a settings object on a name where nothing can be written).
        settings_ = std::make_unique<QSettings>(StoreFileUsable() ? path_ : path_ + QStringLiteral(".unusable/store"),
                                                StoreFileFormat());
    }
    return *settings_;
}

QString RegistryStore::fileName()
{
    if (IsWindows())
        return settings().fileName();
    settings();
    return path_;
}

void RegistryStore::sync()
{
    noteChange();
    settings().sync();
}

void NoteRegistryWrite() { registryStore().noteChange(); }

namespace {

/// A stamp at least this old identifies the file's content: every later write of the file gets a
/// later time stamp. A younger file may be written again within the same clock step, of the same
/// size: its content is compared at every look. Stamps with a part below the second come from a
/// file system whose clock steps are a few milliseconds; others may step by two seconds.
constexpr qint64 kSettledFineNs = 100LL * 1000 * 1000;
constexpr qint64 kSettledCoarseNs = 3LL * 1000 * 1000 * 1000;

bool StampOf(const QByteArray& fileName, RegistryStore::FileStamp& stamp)
{
    stamp = {};
#if defined(Q_OS_UNIX)
    struct stat info {};
    if (::stat(fileName.constData(), &info) != 0)
        return true;  // no file: a file made later has another stamp
    stamp.exists = true;
    stamp.device = static_cast<quint64>(info.st_dev);
    stamp.inode = static_cast<quint64>(info.st_ino);
    stamp.size = static_cast<qint64>(info.st_size);
    stamp.modifiedNs = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    stamp.changedNs = static_cast<qint64>(info.st_ctim.tv_sec) * 1000000000LL + info.st_ctim.tv_nsec;
    return true;
#else
    Q_UNUSED(fileName);
    return false;  // no stamp here: the content is compared at every look
#endif
}

/// Moves the file's modification time one millisecond on. The settings object reads its file again
/// only where the file's size or its time to the millisecond changed: content of the same size
/// written again within one step of the file system's clock (another program's write, a file system
/// whose stamps follow the kernel's tick) stays unseen by it, and this program's next write would put
/// the values it holds back over the new ones. With the time moved on it reads the file.
void MoveTimeOn(const QByteArray& fileName, const RegistryStore::FileStamp& stamp)
{
#if defined(Q_OS_UNIX)
    if (!stamp.exists)
        return;
    const qint64 ns = stamp.modifiedNs + 1000000;
    timespec times[2] {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(ns / 1000000000LL);
    times[1].tv_nsec = static_cast<long>(ns % 1000000000LL);
    ::utimensat(AT_FDCWD, fileName.constData(), times, 0);
#else
    Q_UNUSED(fileName);
    Q_UNUSED(stamp);
#endif
}

bool Settled(const RegistryStore::FileStamp& stamp)
{
    if (!stamp.exists)
        return true;
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const qint64 nowNs = static_cast<qint64>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    const qint64 newest = std::max(stamp.modifiedNs, stamp.changedNs);
    const bool fine = stamp.modifiedNs % 1000000000LL != 0 || stamp.changedNs % 1000000000LL != 0;
    // A stamp in the future (the clock was set back) is not settled.
    return nowNs - newest >= (fine ? kSettledFineNs : kSettledCoarseNs);
}

}  // namespace

/// The store's file as read at the last look where it changed. The settings object keeps what it
/// read of a file and reads it again only when the file's size or modification time (to the
/// millisecond) changed, so two writes of the same size within one clock step leave it with the
/// first; it also shares what it read with every settings object of this process on the same
/// file. A copy under a name never used before in this process is read whole.
struct RegistryStore::DiskView {
    QTemporaryFile file;
    std::unique_ptr<QSettings> values;  // made after, dropped before the copy
};

RegistryStore::RegistryStore() = default;

RegistryStore::~RegistryStore() = default;

void RegistryStore::lookForChangesOnDisk()
{
    QSettings& store = settings();
    if (store.format() == QSettings::NativeFormat && IsWindows()) {
        store.sync();  // the registry itself: its reads are always current
        return;
    }
    if (encodedName_.isEmpty())
        encodedName_ = QFile::encodeName(fileName());
    FileStamp now;
    const bool stamped = StampOf(encodedName_, now);
    if (looked_ && stamped && stampSettled_ && now == stamp_)
        return;
    // The stamp before the content: a file replaced in between is read again at the next look.
    stamp_ = now;
    stampSettled_ = stamped && Settled(now);
    QByteArray content;
    PlatformReadRegularFile(fileName(), &content);
    if (looked_ && content == content_)
        return;
    if (looked_ && stamped && content.size() == content_.size()) {
        // New content under a stamp the settings object may take for the one it read: it is made to
        // read the file. The stamp kept is the one before, so the next look reads the file again.
        MoveTimeOn(encodedName_, now);
    }
    looked_ = true;
    content_ = content;
    readAgain(content_);
}

bool RegistryStore::watching()
{
    if (!QCoreApplication::instance())
        return false;
    const QString file = fileName();
    if (!watcher_) {
        watcher_ = std::make_unique<QFileSystemWatcher>();
        const auto reported = [this](const QString&) { noteChange(); };
        QObject::connect(watcher_.get(), &QFileSystemWatcher::fileChanged, reported);
        QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, reported);
        // The folder reports a file written anew and renamed into place, which ends the file's own
        // watch; the file reports a change written into it.
        watcher_->addPath(QFileInfo(file).absolutePath());
    }
    if (watcher_->directories().isEmpty())
        return false;
    if (watcher_->files().isEmpty() && QFileInfo::exists(file) && !watcher_->addPath(file))
        return false;
    return !watcher_->files().isEmpty();
}

void RegistryStore::lookForReportedChangesOnDisk()
{
    const QSettings& store = settings();
    if (IsWindows() && store.format() == QSettings::NativeFormat) {
        lookForChangesOnDisk();
        return;
    }
    // A stamp that may still change within the file system's clock step is looked at every time.
    // A watch that ends (the file renamed over or deleted) reports that first.
    if (!reported_ && looked_ && stampSettled_ && watched_)
        return;
    // Cleared before the look: a report that comes after it is for a change the look may miss.
    reported_ = false;
    lookForChangesOnDisk();
    watched_ = watching();
    if (!watched_)
        reported_ = true;  // no watch: the next look looks at the file again
}

bool RegistryStore::remembersReads()
{
    // Asked at every pass of the measurement window: the system first, the settings object only
    // where it can matter.
    const QSettings& store = settings();
    return !IsWindows() || store.format() != QSettings::NativeFormat;
}

void RegistryStore::readAgain(const QByteArray& content)
{
    ++changes_;
    // The settings object catches up as far as it can: a later write merges with what it holds.
    // Inside a write batch it catches up when the batch ends (a sync now would save the batch's
    // writes so far on their own).
    if (g_batchDepth == 0)
        settings().sync();
    static quint64 serial = 0;
    auto view = std::make_unique<DiskView>();
    view->file.setFileTemplate(QDir::tempPath() + QStringLiteral("/tormelle-store-%1-%2-XXXXXX")
                                                      .arg(QCoreApplication::applicationPid())
                                                      .arg(++serial));
    if (!view->file.open() || view->file.write(content) != content.size() || !view->file.flush()) {
        view_.reset();  // read from the settings object, as current as it can be
        return;
    }
    view->values = std::make_unique<QSettings>(view->file.fileName(), QSettings::IniFormat);
    view_ = std::move(view);
}

QSettings& RegistryStore::valuesOnDisk() { return view_ ? *view_->values : settings(); }

void RegistryStore::reset()
{
    watcher_.reset();
    watched_ = false;
    reported_ = true;
    ++changes_;
    view_.reset();
    settings_.reset();
    path_.clear();
    looked_ = false;
    content_.clear();
    encodedName_.clear();
}

RegistryStore& registryStore() { return RegistryStore::instance(); }

QString RegistryProgramRoot()
{
    const QString& root = appPaths().strRegRoot;
    return root.isEmpty() ? kProgramRoot : root;
}

std::optional<RegistryStamp> RegistryFollowedStamp()
{
    RegistryStore& store = registryStore();
    if (!store.remembersReads())
        return std::nullopt;
    if (!(g_readScopeDepth > 0 && g_readScopeLooked)) {
        store.lookForReportedChangesOnDisk();
        g_readScopeLooked = g_readScopeDepth > 0;
    }
    return RegistryStamp{store.changeCount(), RegistryProgramRoot()};
}

RegistryReadScope::RegistryReadScope(Look look)
{
    if (g_readScopeDepth++ == 0) {
        g_readScopeLooked = false;
        g_readScopeFollowsReports = look == kFollowReports;
    }
}

RegistryReadScope::~RegistryReadScope()
{
    if (--g_readScopeDepth == 0)
        g_readScopeFollowsReports = false;
}

RegistryWriteBatch::RegistryWriteBatch() { ++g_batchDepth; }

RegistryWriteBatch::~RegistryWriteBatch()
{
    if (--g_batchDepth == 0)
        registryStore().sync();
}

void sub_RegistryWriteString(RegistryRoot root, const QString& subkey, const QString& valueName, const QString& text)
{
    WriteRaw(root, subkey, valueName, text);
}

void sub_RegistryWriteLong(RegistryRoot root, const QString& subkey, const QString& valueName, int32_t number)
{
    WriteRaw(root, subkey, valueName, static_cast<int>(number));
}

QString fkt_RegistryReadString(RegistryRoot root, const QString& subkey, const QString& valueName,
                               const QString& defaultValue)
{
    const QVariant v = ReadRaw(root, subkey, valueName);
    if (!v.isValid())
        return defaultValue;
    if (v.typeId() == QMetaType::Int)
        return QString::number(v.toInt());
    return v.toString();
}

int32_t fkt_RegistryReadLong(RegistryRoot root, const QString& subkey, const QString& valueName, int32_t defaultValue)
{
    const QVariant v = ReadRaw(root, subkey, valueName);
    if (!v.isValid())
        return defaultValue;
    if (v.typeId() == QMetaType::Int)
        return v.toInt();
    return CLng(v.toString());
}

bool RegistryTryReadLong(RegistryRoot root, const QString& subkey, const QString& valueName, int32_t defaultValue,
                         int32_t* out)
{
    const QVariant v = ReadRaw(root, subkey, valueName);
    if (!v.isValid()) {
        *out = defaultValue;
        return true;
    }
    if (v.typeId() == QMetaType::Int) {
        *out = v.toInt();
        return true;
    }
    // A whole number only: a fraction is no value of a whole-number key (it was rounded before).
    int64_t value = 0;
    if (!FileWholeNumber(v.toString(), INT32_MIN, INT32_MAX, &value))
        return false;
    *out = static_cast<int32_t>(value);
    return true;
}

std::pair<QString, QString> RegistryStoreEntryName(const QString& subkey, const QString& valueName)
{
    const QString path = Normalized(subkey);
    const QString root = RegistryProgramRoot();
    if (path.compare(root, Qt::CaseInsensitive) == 0)
        return {QStringLiteral("General"), valueName};
    if (!path.startsWith(root + QLatin1Char('\\'), Qt::CaseInsensitive))
        return {};
    const QString below = path.mid(root.size() + 1);
    const qsizetype cut = below.indexOf(QLatin1Char('\\'));
    if (cut < 0)
        return {below, valueName};
    return {below.left(cut), below.mid(cut + 1) + QLatin1Char('\\') + valueName};
}

QString RegistryUnusableValuesText(const QStringList& lines)
{
    return IniText(kTextStoreValuesUnusable, {QDir::toNativeSeparators(registryStore().fileName())})
           + kLineBreak + lines.join(kLineBreak);
}

QString fkt_RegistryGetSetting(const QString& valueName, const QString& defaultValue)
{
    return fkt_RegistryReadString(kHkeyCurrentUser, Subkey("Settings"), valueName, defaultValue);
}

void sub_RegistrySaveSetting(const QString& valueName, const QString& text)
{
    sub_RegistryWriteString(kHkeyCurrentUser, Subkey("Settings"), valueName, text);
}

void sub_RegistryDeleteValue(RegistryRoot root, const QString& subkey, const QString& valueName)
{
    Location loc = Locate(root, subkey);
    if (!loc.settings || !StoreMayWrite(loc.settings))
        return;
    const QString key = KeyPath(loc, valueName);
    if (!loc.settings->contains(key))
        return;
    loc.settings->remove(key);
    Flush(loc.settings);
    if (loc.measmode)
        g_readScopeLooked = false;
}

void sub_RegistryDeleteKey(RegistryRoot root, const QString& subkey)
{
    Location loc = Locate(root, subkey);
    if (!loc.settings || loc.group.isEmpty() || !StoreMayWrite(loc.settings))
        return;
    if (loc.measmode && g_batchDepth == 0) {
        loc.settings->sync();
        NoteRegistryWrite();  // the sync may have read another program's values
    }
    loc.settings->beginGroup(loc.group);
    const bool hasChildren = !loc.settings->childGroups().isEmpty();
    const bool exists = hasChildren || !loc.settings->childKeys().isEmpty();
    loc.settings->endGroup();
    // Like the registry: a key with subkeys of its own is not deleted.
    if (!exists || hasChildren)
        return;
    loc.settings->remove(loc.group);
    Flush(loc.settings);
    if (loc.measmode)
        g_readScopeLooked = false;
}

bool RegistryKeyHoldsExactly(RegistryRoot root, const QString& subkey, const std::vector<RegistryKeyValue>& values)
{
    Location loc = Locate(root, subkey);
    if (!loc.settings || loc.foreign || loc.group.isEmpty() || loc.settings != &registryStore().settings()
        || loc.settings->status() != QSettings::NoError)
        return false;
    const auto holds = [&](QSettings& settings) {
        settings.beginGroup(loc.group);
        const qsizetype held = settings.allKeys().size();
        bool same = held == static_cast<qsizetype>(values.size());
        for (size_t i = 0; i < values.size() && same; ++i) {
            QString name = values[i].name;
            name.replace(QLatin1Char('\\'), QLatin1Char('/'));
            same = SameText(settings.value(name), values[i].value);
        }
        settings.endGroup();
        return same;
    };
    if (!holds(*loc.settings))
        return false;
    if (!loc.measmode)
        return true;
    RegistryStore& store = registryStore();
    store.lookForChangesOnDisk();
    return holds(store.valuesOnDisk()) && holds(*loc.settings);
}

void sub_RegistrySaveUserSettings(int16_t withUser)
{
    const AppSettings& s = appSettings();
    if (withUser != 0) {
        const QString user = Subkey("User");
        sub_RegistryWriteString(kHkeyCurrentUser, user, QStringLiteral("Userlevel"), QString::number(s.bytUserlevel));
        sub_RegistryWriteString(kHkeyCurrentUser, user, QStringLiteral("Company"), s.strCompany);
        if (!s.blnUsernameFromPlc)
            sub_RegistryWriteString(kHkeyCurrentUser, user, QStringLiteral("Username"), s.strUsername);
    }
    const QString dirs = Subkey("Directories");
    QString programDir = appPaths().strProgramDir;
    while (programDir.size() > 1 && (programDir.endsWith(QLatin1Char('/')) || programDir.endsWith(QLatin1Char('\\'))))
        programDir.chop(1);
    sub_RegistryWriteString(kHkeyCurrentUser, dirs, QStringLiteral("Application"), programDir);
    sub_RegistryWriteString(kHkeyCurrentUser, dirs, QStringLiteral("Datafiles"), fkt_FileGetAbsPath(s.strDataDir));
    sub_RegistryWriteString(kHkeyCurrentUser, dirs, QStringLiteral("Parameter"), fkt_FileGetAbsPath(s.strParamDir));
    sub_RegistryWriteString(kHkeyCurrentUser, dirs, QStringLiteral("CurveGraphics"), fkt_FileGetAbsPath(s.strGraphicDir));
    sub_RegistryWriteString(kHkeyCurrentUser, dirs, QStringLiteral("LaboratoryData"), fkt_FileGetAbsPath(s.strMeasdataDir));
    sub_RegistryWriteString(kHkeyCurrentUser, dirs, QStringLiteral("Statistics"), fkt_FileGetAbsPath(s.strStatisticDir));
    sub_RegistryWriteString(kHkeyCurrentUser, dirs, QStringLiteral("PlugIns"), fkt_FileGetAbsPath(s.strPluginDir));
    sub_RegistryWriteString(kHkeyCurrentUser, Subkey("International"), QStringLiteral("Language"),
                            QString::number(s.bytLanguage));
}

void sub_RegistryLoadUserSettings()
{
    AppSettings& s = appSettings();
    const QString user = Subkey("User");
    const QString level = fkt_RegistryReadString(kHkeyCurrentUser, user, QStringLiteral("Userlevel"), QStringLiteral("1"));
    int64_t value = 1;
    // A level that is no byte takes low security, and the user is told: a high security level the
    // store lost must not go unnoticed.
    QString unusable;
    if (!FileWholeNumber(level, 0, 255, &value)) {
        value = 1;
        const auto [section, key] = RegistryStoreEntryName(user, QStringLiteral("Userlevel"));
        unusable = IniBadWholeText(section, key, IniValueShown(level), 0, 255);
    }
    s.bytUserlevel = static_cast<uint8_t>(value);
    s.strCompany = fkt_RegistryReadString(kHkeyCurrentUser, user, QStringLiteral("Company"), QString());
    s.strUsername = fkt_RegistryReadString(kHkeyCurrentUser, user, QStringLiteral("Username"), QString());
    s.blnUsernameFromPlc = false;
    // The start-up read of the store: a damaged store file is told of here, once, in one message with
    // the values that could not be used.
    QStringList parts;
    if (const QString problem = RegistryStoreProblemToTell(); !problem.isEmpty())
        parts << problem;
    if (!unusable.isEmpty())
        parts << RegistryUnusableValuesText({unusable});
    if (!parts.isEmpty())
        sub_SystemMsgBox(parts.join(kLineBreak + kLineBreak), vbOKOnly | vbExclamation,
                         fkt_SystemGetText(kTextUserSettingsTitle), 0);
}

QString RegistryStoreProblemToTell()
{
    registryStore().settings();
    StoreFileState& state = storeFileState();
    if (!state.damaged || state.told)
        return {};
    state.told = true;
    // Said in the language of the moment it is told (the start reads the store before it knows the
    // user's language).
    const QString reason = state.standing == FileOpenProblem::None ? IniShapeText(state.shape)
                                                                   : fkt_FileOpenProblemText(state.standing, state.error);
    return IniText(kTextStoreUnreadable, {QDir::toNativeSeparators(state.path), reason}) + QLatin1Char(' ')
           + IniDamagedCopyText(state.path, state.copy);
}

QString StartupFolderName(const QString& folderPath)
{
    if (folderPath.isEmpty())
        return QString();
    qsizetype sep = -1;
    for (qsizetype i = folderPath.size() - 1; i >= 0; --i)
        if (folderPath.at(i) == QLatin1Char('\\') || folderPath.at(i) == QLatin1Char('/')) {
            sep = i;
            break;
        }
    return folderPath.mid(sep + 1);
}

QString fkt_RegistryGetStartupFolder()
{
    QString folder;
    if (IsWindows()) {
        folder = fkt_RegistryReadString(kHkeyCurrentUser,
                                        QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"),
                                        QStringLiteral("Startup"), QString());
    } else {
        // The desktop's autostart folder takes the Startup folder's place.
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (!config.isEmpty())
            folder = config + QStringLiteral("/autostart");
    }
    return StartupFolderName(folder);
}

}  // namespace tormelle
