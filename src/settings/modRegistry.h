#pragma once
// The registry store: the user's settings that belong to the user rather than to the installation
// (view state and options of the windows, user information, folders and language for the companion
// programs, the station list and chart layout shared with PlotTuner). It lives under the program
// root Software\Quarvel\Tormelle4720 of the current user: the registry on Windows, an ini file in
// the user's configuration folder elsewhere (QSettings("Quarvel", "Tormelle4720")).
// Subkeys are written as in the registry ("Software\Quarvel\Tormelle4720\Settings"); a subkey
// outside the program root is reached on Windows only (elsewhere reads give the default and writes
// are dropped). Text values are read whole and cut at a NUL character; numbers are 32-bit signed.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QFileSystemWatcher;
class QSettings;

namespace tormelle {

/// Registry roots as the callers pass them.
enum RegistryRoot : int {
    kHkeyCurrentUser = 1,
    kHkeyLocalMachine = 2,
};

/// The program's store. Values that PlotTuner writes ("\Measmode\…") are read from the store's file
/// as it is on disk whenever it may have changed; writes are flushed at once, so the other program sees them.
class RegistryStore {
public:
    static RegistryStore& instance();
    ~RegistryStore();
    /// The settings object; created on first use. Where the store is a file and something that is no
    /// regular file stands at its name (a folder, a pipe, a device, a link loop), the object never
    /// opens it: it is empty for the run and nothing is written at that name.
    QSettings& settings();
    /// The store's file (the settings object's, where the store is the registry).
    QString fileName();
    /// Writes pending changes and re-reads what other processes wrote.
    void sync();
    /// Looks whether another program changed the store's file since the last look and, when it
    /// did, reads it again: measurement mode asks for another program's values many times a
    /// second, and most times a look at the file's stamp shows that nothing changed.
    void lookForChangesOnDisk();
    /// The same look for a reader that runs again and again from the event loop (the measurement
    /// window's layout, every pass): while a watch on the file and its folder reports every change,
    /// the file is looked at only after such a report or a write of this program since the last
    /// look. Another program's change reaches the reader once the event loop has delivered its
    /// report, at the latest at the reader's next run. Without a working watch it looks every time.
    void lookForReportedChangesOnDisk();
    /// The values as the last look found them in the file (the settings object itself where the
    /// store is no file, or the file could not be copied for reading).
    QSettings& valuesOnDisk();
    /// Drops the settings object (tests that change the QSettings path).
    void reset();
    /// A number that moves whenever a value read from the store may have changed: a write or delete
    /// of this program, a reported change, a look that read the file again, a sync or a reset.
    /// Another program's change moves it once it was reported or found by a look.
    quint64 changeCount() const { return changes_; }
    /// True when reads may be remembered while changeCount() stands: the store is a file. The
    /// registry itself is read live and reports no changes.
    bool remembersReads();

    /// What identifies one state of the store's file on disk.
    struct FileStamp {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        bool operator==(const FileStamp&) const = default;
    };

private:
    RegistryStore();
    void readAgain(const QByteArray& content);
    /// Sets up the watch on the file and its folder; true while it covers the file.
    bool watching();
    /// A write of this program or a reported change: the next look looks at the file.
    void noteChange()
    {
        reported_ = true;
        ++changes_;
    }
    friend void NoteRegistryWrite();

    std::unique_ptr<QSettings> settings_;
    QString path_;              ///< the store's file, where the store is a file
    FileStamp stamp_;           ///< the file's stamp at the last look
    bool looked_ = false;       ///< the file was looked at since the settings object was made
    bool stampSettled_ = false; ///< at the last look the stamp was old enough to identify the content
    QByteArray content_;        ///< the file's bytes at the last look
    QByteArray encodedName_;    ///< the file's name as the system takes it
    struct DiskView;
    std::unique_ptr<DiskView> view_;  ///< the values of content_
    std::unique_ptr<QFileSystemWatcher> watcher_;  ///< reports changes of the file and its folder
    bool reported_ = true;      ///< a change may have come since the last look
    bool watched_ = false;      ///< at the last look the watch covered the file
    quint64 changes_ = 0;       ///< see changeCount()
};

RegistryStore& registryStore();
/// The program root as subkeys name it: the paths' registry root, or the built-in one before the
/// paths are set up.
QString RegistryProgramRoot();

/// What a reader that follows reports (see RegistryReadScope) may key the values it read on: as long
/// as the stamp is the same, every value of the program root reads as it did.
struct RegistryStamp {
    quint64 changes = 0;  ///< RegistryStore::changeCount
    QString programRoot;
    bool operator==(const RegistryStamp&) const = default;
};

/// Looks for reported changes of the store, as the first read of a scope that follows reports does
/// (inside such a scope: once for the scope), and gives the stamp of the values as they read now. It
/// moves with every write or delete of this program, every reported change, every look that read the
/// file again and with the program root. None where the store is read live (the registry itself):
/// there every value is read every time.
std::optional<RegistryStamp> RegistryFollowedStamp();

/// Keeps the store's writes in memory while it lives and writes them to disk in one go when the
/// outermost batch ends (start-up and shutdown write dozens of values at once; each write would
/// otherwise rewrite the whole store). Inside a batch, reads give the values in memory: what another
/// program wrote meanwhile is read after the batch.
class RegistryWriteBatch {
public:
    RegistryWriteBatch();
    ~RegistryWriteBatch();
    RegistryWriteBatch(const RegistryWriteBatch&) = delete;
    RegistryWriteBatch& operator=(const RegistryWriteBatch&) = delete;
};

/// Reads another program's values ("\Measmode\…") from one look at the store while it lives: the
/// first such read looks whether the file changed, the later ones read what that look found. One
/// layout of the measurement window reads several of them every millisecond. A scope that follows
/// reports also reads each value (of any subkey of the program root) from the store only once for
/// as long as the store has not changed since (RegistryStore::changeCount), outside write batches.
class RegistryReadScope {
public:
    /// How the scope's one look is made: kFollowReports looks only after a reported change
    /// (RegistryStore::lookForReportedChangesOnDisk); it is for readers that run from the event loop.
    enum Look { kLookAtFile, kFollowReports };
    explicit RegistryReadScope(Look look = kLookAtFile);
    ~RegistryReadScope();
    RegistryReadScope(const RegistryReadScope&) = delete;
    RegistryReadScope& operator=(const RegistryReadScope&) = delete;
};

void sub_RegistryWriteString(RegistryRoot root, const QString& subkey, const QString& valueName, const QString& text);
void sub_RegistryWriteLong(RegistryRoot root, const QString& subkey, const QString& valueName, int32_t number);
/// The value as text; the default when the subkey or value is missing or of another kind.
QString fkt_RegistryReadString(RegistryRoot root, const QString& subkey, const QString& valueName,
                               const QString& defaultValue);
/// The value as a number; the default when missing or of another kind. A text that is not a number
/// raises the conversion error (RuntimeError 13) to the caller's trap.
int32_t fkt_RegistryReadLong(RegistryRoot root, const QString& subkey, const QString& valueName, int32_t defaultValue);
/// The same without raising: false (and *out untouched) for a text that is not a 32-bit whole number
/// (a fraction too).
bool RegistryTryReadLong(RegistryRoot root, const QString& subkey, const QString& valueName, int32_t defaultValue,
                         int32_t* out);
/// How the store's file names a value of a subkey of the program root: its section and its key there
/// ("Measmode" and "Display\Setting0\Mode" for the value "Mode" of "<root>\Measmode\Display\Setting0";
/// a value of the root itself stands in "General"). Two empty texts for a subkey outside the root.
std::pair<QString, QString> RegistryStoreEntryName(const QString& subkey, const QString& valueName);
/// The message that names values of the store that cannot be used, so that each takes its default:
/// a head naming the store's file, then one line for each value (as IniBadWholeText gives them).
QString RegistryUnusableValuesText(const QStringList& lines);
/// A text value of the "\Settings" subkey.
QString fkt_RegistryGetSetting(const QString& valueName, const QString& defaultValue);
void sub_RegistrySaveSetting(const QString& valueName, const QString& text);
/// Deletes a value; nothing happens when the subkey or the value is missing.
void sub_RegistryDeleteValue(RegistryRoot root, const QString& subkey, const QString& valueName);
/// Deletes a subkey that has no subkeys of its own; nothing happens when it is missing or has subkeys.
void sub_RegistryDeleteKey(RegistryRoot root, const QString& subkey);

/// One value of a key as a rewrite of the whole key leaves it: its name below the key ("3\\Caption"
/// for a value of subkey 3) and its text or number.
struct RegistryKeyValue {
    QString name;
    QVariant value;
};
/// Whether the key holds exactly these values and no other, as this program has it in memory and,
/// for the values another program writes too, as the store's file has it now: a mirror that is
/// rewritten as a whole needs no rewrite then (and the store's file no save).
bool RegistryKeyHoldsExactly(RegistryRoot root, const QString& subkey, const std::vector<RegistryKeyValue>& values);
/// Writes the user information (only when withUser is not 0; the user name not when the PLC set
/// it), the folders and the language.
void sub_RegistrySaveUserSettings(int16_t withUser);
/// Reads the user information back into AppSettings (Userlevel default 1, Company and Username empty).
/// A Userlevel that is no whole number from 0 to 255 takes 1 too, and the start-up message names it.
void sub_RegistryLoadUserSettings();
/// Once a run: the sentence that names a store file that could not be read whole (what is wrong with
/// it, or what stands at its name instead of a file) and the copy kept of it, in the present language;
/// empty when the store is sound or this was said already. The main program's start and PlotTuner's
/// say it.
QString RegistryStoreProblemToTell();
/// The name of the user's Startup folder (its last path element), or empty.
QString fkt_RegistryGetStartupFolder();
/// The last element of a folder path ("\" or "/" separated); the whole text without a separator.
QString StartupFolderName(const QString& folderPath);

}  // namespace tormelle
