// Fuzz target over the PLC command line: what a PLC (or anyone who reaches its TCP port) sends. Byte 0
// chooses the dialect (colon or echo), the configured line end and how the rest is cut into the
// segments that arrive; the rest is the byte stream. Every command is interpreted against two
// stations on a serial bus that is not open (so instrument commands fail at once), the headless
// measurement-mode control and a temporary settings folder. A crash, a sanitizer report or a broken
// invariant (abort) is a finding. Invariants: the input stays within its bounds; no line sent to the
// PLC holds a line break (which would forge a second reply); no text the PLC stored in a station holds
// a control character (it reaches the device-list file).

#include "common/FuzzSupport.h"
#include "link/CommContext.h"
#include "link/modSerialSps.h"
#include "link/modSpsLine.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "toolbox/AppPaths.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>

using namespace tormelle;
using tormelle::fuzz::Check;

namespace {

bool Init()
{
    fuzz::InitQuietApplication();
    static QTemporaryDir folder;
    const QString dir = folder.path() + QLatin1Char('/');
    AppPaths& p = appPaths();
    p.strSettingsDir = dir;
    p.strDataRootDir = dir;
    p.strTempDir = dir;
    p.strDeviceFile = QStringLiteral("Devices4720.inf");
    p.strIniFile = QStringLiteral("Tormelle4720.ini");
    p.strDeviceKind = QStringLiteral("TARVENTIS 4720");
    AppSettings& s = appSettings();
    s.strParamDir = dir;
    s.strDataDir = dir;
    s.intPort = 0;
    s.intSpsPort = 2;  // replies are queued as for a PLC on COM2; the port itself is never opened
    return true;
}

void ResetStations()
{
    DeviceList& devices = deviceList();
    devices.bytCount = 2;
    for (int i = 0; i < 2; ++i) {
        DeviceSlot& d = devices.slot(i);
        d = DeviceSlot{};
        d.intAddress = static_cast<int16_t>(5 + 2 * i);
        d.strSerialNo = QString::number(10000001 + i);
        d.strVersion = QStringLiteral("201001");
        d.strCaption = QStringLiteral("Press %1").arg(i + 1);
    }
}

bool HasControl(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
}

void DrainReplies()
{
    SpsOutputQueue& out = spsLinkState().output;
    while (!out.isEmpty()) {
        const QString line = out.take();
        Check(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
    }
}

void CheckStations()
{
    const DeviceList& devices = deviceList();
    for (int i = 0; i < devices.bytCount; ++i) {
        const DeviceSlot& d = devices.slot(i);
        for (const QString* text : {&d.strCaption, &d.strRemark, &d.strManualComponent, &d.strManualCharge})
            Check(!HasControl(*text));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialised = Init();
    (void)initialised;
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const bool echo = mode & 1;
    static const char* const lineEnds[] = {"\r\n", "\r", "\n", ";"};
    appSettings().strSpsEndChars = QString::fromLatin1(lineEnds[(mode >> 1) & 3]);
    appSettings().bytSpsMode = echo ? 1 : 0;
    const size_t segment = 1 + (mode >> 3);  // 1 to 32 bytes arrive at a time
    resetSpsLinkState();
    spsLinkState().input.setLineEnd(fkt_SpsLineEnd());
    ResetStations();

    for (size_t at = 1; at < size; at += segment) {
        const size_t length = std::min(segment, size - at);
        subSpsQueueInput(QByteArray(reinterpret_cast<const char*>(data) + at, static_cast<qsizetype>(length)));
        const SpsInputBuffer& input = spsLinkState().input;
        Check(input.commandCount() <= SpsInputBuffer::kMaxCommands);
        Check(input.commandBytes() <= SpsInputBuffer::kMaxBytes);
        Check(input.partialBytes() <= SpsInputBuffer::kMaxLineBytes + input.lineEnd().size());
        // A bounded number of commands per segment keeps one input quick.
        for (int i = 0; i < 8 && spsLinkState().input.hasCommand(); ++i) {
            if (echo)
                fkt_SpsInterpretCommandEcho();
            else
                fkt_SpsInterpretCommand();
            DrainReplies();
            CheckStations();
        }
    }
    return 0;
}
