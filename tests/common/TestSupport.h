#pragma once
// Helpers shared by the tests.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "toolbox/modConvert.h"

namespace tormelle::test {

/// The temporary root of this test process (settings, data root and QSettings live below it).
QString tempRoot();
/// Writes bytes into a file below the temporary root (folders are created); returns its path.
QString writeTempFile(const QString& relativePath, const QByteArray& bytes);
/// Reads a whole file; empty when it cannot be read.
QByteArray readFile(const QString& path);
/// Tells whether a file was saved anew (written or put in its place) after it was made: it keeps a
/// second name of the file as it is, so that a file put in its place is another file even where the
/// system hands out the old file's number again. Where there are no second names, the content tells.
class FileSaveWitness {
public:
    explicit FileSaveWitness(const QString& path);
    ~FileSaveWitness();
    FileSaveWitness(const FileSaveWitness&) = delete;
    FileSaveWitness& operator=(const FileSaveWitness&) = delete;
    /// True when the file is no longer the one it was, or its content changed.
    bool saved() const;

private:
    QString m_path;
    QString m_second;
    QByteArray m_content;
};
/// Lets the test plug-ins log their calls into a fresh file below the temporary root (environment
/// TORMELLE_TEST_PLUGIN_LOG) and return result (TORMELLE_TEST_PLUGIN_RESULT).
void useTestPluginLog(int result = 0);
/// The test plug-ins' log so far: one line per export call, its fields (entry, calls of that loaded
/// copy, arguments) separated by tabs; the bytes of the arguments as they arrived.
QList<QByteArrayList> testPluginLog();

/// A UDP port free on 127.0.0.1 (where the program binds its instrument socket) and on every given
/// station address; 0 when none was found.
quint16 freeUdpPort(const QStringList& stationAddresses);
/// A server's name that no name server is asked about and none can find: a label longer than the 63
/// characters a name may have is refused by the system's resolver before any query leaves the
/// machine, so a test of an unknown host talks to nothing beyond loopback.
inline QString unknownHostName()
{
    return QStringLiteral("no-such-server-") + QString(60, QLatin1Char('x')) + QStringLiteral(".invalid");
}
/// The commands of unscrambled instrument request frames (STX, flag, ",", sequence, ",", command,
/// ETX, block check), from index `from` on.
QStringList requestCommands(const QList<QByteArray>& frames, qsizetype from = 0);

/// Receives the addresses handed to the desktop in place of opening them:
/// QDesktopServices::setUrlHandler(scheme, &catcher, "open").
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;  ///< the addresses, in order
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

/// Collects the messages of one logging category while it lives (and lets the others through).
class LogCapture {
public:
    explicit LogCapture(const char* category);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    /// The messages so far, oldest first.
    const QStringList& lines() const { return m_lines; }
    /// Whether a message holds the text.
    bool contains(const QString& text) const;
    const QByteArray& category() const { return m_category; }
    void append(const QString& message) { m_lines.append(message); }

private:
    QByteArray m_category;
    QStringList m_lines;
};

/// While it lives, no file of this process may grow beyond `bytes`: a write past the limit fails
/// ("file too large") as on a full disk, in the middle of whatever file is being written. Only where
/// the system has such a limit (active() tells); elsewhere it does nothing.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active() const { return m_active; }

private:
    bool m_active = false;
    bool m_changed = false;
    unsigned long long m_before = 0;  ///< the soft limit it replaced
    void (*m_signal)(int) = nullptr;  ///< the handler of the size signal it replaced
};

/// The registry store empty, as a test process of its own finds it: its file goes and the store
/// forgets what it read. Every test starts so (TestMain), also when the tests of a program run in one
/// process.
void useEmptyRegistryStore();

/// The number of the run-time error a call raises; 0 when it raises none.
int runtimeErrorOf(auto&& call)
{
    try {
        call();
    } catch (const RuntimeError& e) {
        return e.number;
    }
    return 0;
}

}  // namespace tormelle::test
