// Fuzz target over the serial frame reader: what comes back on the instrument bus, through the port
// seam. Byte 0 chooses the line options (block check, a separate selection, the query), the rest is
// what the line delivers: a series of segments, each led by one length byte, and each write of the
// link releases the next segment (so the selection, the request, the acknowledgements and the polls
// each get their own reply). The answer times are 0 ms, so a reply that never completes ends the
// exchange at once. A crash, a sanitizer report or a broken invariant (abort) is a finding.
// Invariants: the exchange ends with a result the link knows; the link writes only what a master may
// send (bounded, and nothing once the line went quiet).

#include "common/FuzzSupport.h"
#include "link/CommContext.h"
#include "link/SerialPort.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "link/modSerialPort.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"

#include <QByteArray>
#include <QMetaObject>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <iterator>

using namespace tormelle;
using tormelle::fuzz::Check;

namespace {

/// What the line delivers, one segment per write of the link.
struct LineScript {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
    qsizetype written = 0;

    QByteArray next()
    {
        if (at >= size)
            return {};
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        QByteArray segment(reinterpret_cast<const char*>(data) + at + 1, static_cast<qsizetype>(length));
        at += 1 + length;
        return segment;
    }
};

LineScript& script()
{
    static LineScript s;
    return s;
}

/// A port whose far end is the script.
class ScriptPort : public SerialPort {
public:
    int commPort() const override { return m_com; }
    void setCommPort(int comNumber) override
    {
        if (m_open)
            RaiseRuntimeError(kErrPortAlreadyOpen, QStringLiteral("Port already open"));
        m_com = comNumber;
    }
    QString settings() const override { return m_settings; }
    void setSettings(const QString& settings) override { m_settings = settings; }
    int inputBufferSize() const override { return m_bufferSize; }
    void setInputBufferSize(int bytes) override { m_bufferSize = bytes; }
    bool isOpen() const override { return m_open; }
    void open() override
    {
        if (m_open)
            RaiseRuntimeError(kErrPortAlreadyOpen, QStringLiteral("Port already open"));
        m_open = true;
    }
    void close() override { m_open = false; }
    qint64 bytesAvailable() const override { return m_open ? m_rx.size() : 0; }
    QByteArray readAll() override
    {
        if (!m_open)
            RaiseRuntimeError(kErrPortNotOpen, QStringLiteral("Operation valid only when the port is open"));
        return std::exchange(m_rx, QByteArray());
    }
    void write(const QByteArray& bytes) override
    {
        if (!m_open)
            RaiseRuntimeError(kErrPortNotOpen, QStringLiteral("Operation valid only when the port is open"));
        script().written += bytes.size();
        const QByteArray reply = script().next();
        if (reply.isEmpty())
            return;
        m_rx += reply;
        QMetaObject::invokeMethod(this, [this] { emit readyRead(); }, Qt::QueuedConnection);
    }

private:
    int m_com = 1;
    QString m_settings = QStringLiteral("9600,N,8,1");
    int m_bufferSize = 1024;
    bool m_open = false;
    QByteArray m_rx;
};

class ScriptPortSystem : public SerialPortSystem {
public:
    std::unique_ptr<SerialPort> createPort() override { return std::make_unique<ScriptPort>(); }
    bool isComPortPresent(int) override { return true; }
};

bool Init()
{
    fuzz::InitQuietApplication();
    static QTemporaryDir folder;
    appPaths().strSettingsDir = folder.path() + QLatin1Char('/');
    appPaths().strDataRootDir = appPaths().strSettingsDir;
    appPaths().strDeviceKind = QStringLiteral("TARVENTIS 4720");
    setSerialPortSystem(std::make_unique<ScriptPortSystem>());
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialised = Init();
    (void)initialised;
    if (size < 1)
        return 0;
    const uint8_t options = data[0];
    script() = LineScript{data, size, 1, 0};

    DeviceList& devices = deviceList();
    devices.bytCount = 1;
    DeviceSlot& d = devices.slot(0);
    d = DeviceSlot{};
    d.intAddress = 5;
    d.strSerialNo = QStringLiteral("123456");
    d.strVersion = QStringLiteral("201001");
    d.intTormP3 = (options & 2) ? 9 : 10;  // 9: the instrument wants a separate selection
    AppSettings& s = appSettings();
    s.intPort = 0;
    s.intBlockcheck = (options & 1) ? 1 : 0;
    if (fkt_SerialInitInterface(0, -1) != 1)
        return 0;
    CommContext& ctx = commContext();
    ctx.lngAnswerTimeout = 0;
    ctx.lngSelectTimeout = 0;
    ctx.intReportTimeouts = 0;

    static const char* const queries[] = {"INFO?", "PRG?", "CURV? 1", "STAT?"};
    const QString query = QString::fromLatin1(queries[(options >> 2) & 3]);
    QString answer;
    const int16_t result = fkt_SerialSendQuery(0, query, answer);
    static const int16_t known[] = {kLinkDone, kLinkNothingDone, kLinkFailed, kLinkSelectionError,
                                    kLinkInterfaceUnusable, kLinkBlockCheckError, kLinkProtocolError,
                                    kLinkSelectionTimeout, kLinkTimeout};
    Check(std::find(std::begin(known), std::end(known), result) != std::end(known));
    // The master's writes: each exchange step a short frame; a stream without end would be a loop.
    Check(script().written <= 64 * 1024);
    return 0;
}
