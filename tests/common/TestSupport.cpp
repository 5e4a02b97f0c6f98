/*
 * Gives tests a controlled surrounding and ways to see what the code under test did: files below
 * the temporary root, captured log messages, plug-in calls and instrument requests. Paths are
 * built on TORMELLE_TEST_ROOT, which must be set before one is asked for. The classes change
 * process-wide state or the disk in their constructor and undo it in their destructor, so each one
 * works for the scope it lives in.
 */
#include "common/TestSupport.h"

#include "settings/modRegistry.h"

#include <QDir>
#include <QtGlobal>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QUdpSocket>

#include <memory>
#include <vector>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tormelle::test {

namespace {

// One slot for the whole process: captures must follow one another and not overlap, since a new
// one replaces the pointer.
LogCapture* g_capture = nullptr;
QtMessageHandler g_previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_capture && context.category && g_capture->category() == context.category) {
        g_capture->append(message);
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

}  // namespace

LogCapture::LogCapture(const char* category) : m_category(category)
{
    g_capture = this;
    g_previousHandler = qInstallMessageHandler(captureMessage);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(g_previousHandler);
    g_capture = nullptr;
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
#ifdef Q_OS_UNIX
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    // The soft limit alone is lowered; the hard limit stays, so the destructor may raise the soft
    // one again without special rights.
    m_before = limit.rlim_cur;
    // Without the signal the system ends the process; ignored, the write fails with EFBIG.
    m_signal = std::signal(SIGXFSZ, SIG_IGN);
    // Kept apart from m_active because the signal is ignored by now: the destructor must restore
    // its handler even if setrlimit then fails.
    m_changed = true;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
#else
    Q_UNUSED(bytes);
#endif
}

FileSizeLimit::~FileSizeLimit()
{
#ifdef Q_OS_UNIX
    if (!m_changed)
        return;
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(m_before);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_signal);
#endif
}

void useEmptyRegistryStore()
{
    RegistryStore& store = registryStore();
    const QString file = store.settings().fileName();
    store.reset();
    QFile::remove(file);
}

bool LogCapture::contains(const QString& text) const
{
    for (const QString& line : m_lines)
        if (line.contains(text))
            return true;
    return false;
}

QString tempRoot() { return qEnvironmentVariable("TORMELLE_TEST_ROOT"); }

QString writeTempFile(const QString& relativePath, const QByteArray& bytes)
{
    const QString path = tempRoot() + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

FileSaveWitness::FileSaveWitness(const QString& path) : m_path(path), m_content(readFile(path))
{
#if defined(Q_OS_UNIX)
    const QString second = path + QStringLiteral(".witness");
    // link refuses a name that exists, so one left by an earlier witness goes first. If the link
    // still fails, m_second stays empty and saved() goes by the content alone.
    QFile::remove(second);
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()) == 0)
        m_second = second;
#endif
}

FileSaveWitness::~FileSaveWitness()
{
    if (!m_second.isEmpty())
        QFile::remove(m_second);
}

bool FileSaveWitness::saved() const
{
    if (readFile(m_path) != m_content)
        return true;
#if defined(Q_OS_UNIX)
    struct stat file {};
    struct stat second {};
    if (!m_second.isEmpty())
        return ::stat(QFile::encodeName(m_path).constData(), &file) != 0
               || ::stat(QFile::encodeName(m_second).constData(), &second) != 0 || file.st_ino != second.st_ino
               || file.st_dev != second.st_dev;
#endif
    return false;
}

void useTestPluginLog(int result)
{
    const QString log = tempRoot() + QStringLiteral("/test-plugin.log");
    // The plug-in appends to its log, so lines of an earlier test would otherwise be read as this
    // one's.
    QFile::remove(log);
    qputenv("TORMELLE_TEST_PLUGIN_LOG", QFile::encodeName(log));
    qputenv("TORMELLE_TEST_PLUGIN_RESULT", QByteArray::number(result));
}

QList<QByteArrayList> testPluginLog()
{
    QList<QByteArrayList> out;
    for (const QByteArray& line : readFile(QFile::decodeName(qgetenv("TORMELLE_TEST_PLUGIN_LOG"))).split('\n'))
        if (!line.isEmpty())
            out << line.split('\t');
    return out;
}

QStringList requestCommands(const QList<QByteArray>& frames, qsizetype from)
{
    QStringList out;
    for (qsizetype i = from; i < frames.size(); ++i) {
        const QByteArray& f = frames[i];
        // The command lies between the second comma and the last ETX. For STX "0,5,ABC" ETX "K"
        // the second comma is at 4 and ETX at 8, so mid(5, 3) gives "ABC". Commas inside the
        // command stay in it.
        const qsizetype second = f.indexOf(',', f.indexOf(',') + 1);
        out << QString::fromLatin1(f.mid(second + 1, f.lastIndexOf('\x03') - second - 1));
    }
    return out;
}

quint16 freeUdpPort(const QStringList& stationAddresses)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        QUdpSocket probe;
        if (!probe.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0))
            continue;
        // The sockets stay bound until the answer is known, so one port number is held on the
        // addresses together. They close on return: the port is then free for the caller, but not
        // reserved.
        bool free = true;
        std::vector<std::unique_ptr<QUdpSocket>> others;
        for (const QString& address : stationAddresses) {
            others.push_back(std::make_unique<QUdpSocket>());
            free = free && others.back()->bind(QHostAddress(address), probe.localPort());
        }
        if (free)
            return probe.localPort();
    }
    return 0;
}

}  // namespace tormelle::test
