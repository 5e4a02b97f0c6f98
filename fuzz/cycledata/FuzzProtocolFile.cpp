// Fuzz target over the cycle protocol reader (".qpo" files from disk, written by this program, by
// earlier versions or by anyone). The input is the file's bytes; the first byte chooses a
// header-and-curve read or a full read. A crash, a sanitizer report or a broken invariant (abort)
// is a finding. Invariants: the result is a checksum verdict, a value length or -1; a curve counted
// as received is held whole in the scaled arrays; the envelope band holds the envelope's points.

#include "common/FuzzSupport.h"
#include "cycledata/modMeasDataFile.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "settings/modIniEngine.h"
#include "toolbox/AppPaths.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

using namespace tormelle;
using tormelle::fuzz::Check;

namespace {

QString Folder()
{
    static QTemporaryDir folder;
    return folder.path() + QLatin1Char('/');
}

bool Init()
{
    fuzz::InitQuietApplication();
    AppPaths& p = appPaths();
    p.strSettingsDir = Folder();
    p.strDataRootDir = Folder();
    p.strTempDir = Folder();
    p.strDecimalSep = QStringLiteral(".");
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialised = Init();
    (void)initialised;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString path = Folder() + QStringLiteral("fuzz.qpo");
    {
        QFile file(path);
        Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Check(file.write(bytes) == bytes.size());
    }
    IniEngine::instance().invalidate(path);
    resetMeasCycleData();
    resetProgramModel();
    resetEnvelopeEditState();
    MeasDataFileInfo info;
    const bool headerAndCurve = size > 0 && (data[0] & 1) != 0;
    const int32_t result = fkt_FileReadMeasDataFile(0, path, headerAndCurve, true, info);
    Check(result >= -1);
    if (info.fullRead)
        Check(result == info.verdict && result <= 4);
    const MeasCycleData& c = measCycleData();
    if (c.intReceivedCount >= 2 && c.intPointCount != 0) {
        Check(c.sngCurveX.uboundOrZero() >= c.intReceivedCount);
        Check(c.sngCurveY.uboundOrZero() >= c.intReceivedCount);
    }
    const EnvelopeEditState& e = envelopeEditState();
    if (e.intHkPointCount > 2 && programModel().HSTA == 1 && programModel().HKRV == 1)
        Check(e.sngHkRefMin.uboundOrZero() == e.intHkPointCount);
    return 0;
}
