/*
 * Builds the protocol files and the process-wide records from which the protocol tests start. The
 * text builders return the bytes of an ini-form file, which a test puts below its root folder; the
 * other writers call the program's own file writer, which takes the measured values from the
 * global records. Those records therefore have to be set up first by the writer preparation, and
 * each later cycle write changes station 0 and the cycle data in place. The search window
 * preparation is separate: it sets language, paths, the search's day and the stored view values,
 * and hands back the recording services.
 */
#include "ProtocolFixtures.h"

#include "CycleFixture.h"

#include "cycledata/modMeasDataBits.h"
#include "cycledata/modMeasureProtocol.h"
#include "protocols/modProtocolSearch.h"
#include "records/AppState.h"
#include "records/AppSettings.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationSettings.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tormelle::test {

QByteArray IniSection(const QByteArray& name, const QList<QPair<QByteArray, QByteArray>>& keys)
{
    QByteArray t = "[" + name + "]\r\n";
    for (const auto& kv : keys)
        t += kv.first + "=" + kv.second + "\r\n";
    return t;
}

QByteArray CycleProtocolText(const QList<QPair<QByteArray, QByteArray>>& basic)
{
    // The [CURVE] section carries a Result key too, with another value, so a search that read on
    // past the end of [BASIC] would show it.
    return IniSection("BASIC", basic) + "\r\n[CURVE]\r\nResult=from another section\r\n\r\n[CCHART]\r\nCount=3\r\nRCount=3\r\n";
}

QByteArray GroupProtocolText(const QList<QPair<QByteArray, QByteArray>>& basic,
                             const QList<QPair<QByteArray, QByteArray>>& groupA)
{
    return IniSection("BASIC", basic) + "\r\n" + IniSection("GROUPA", groupA) + "\r\n[A1]\r\nDevice=1\r\nRemark=member\r\n";
}

QString WriteTreeFile(const QString& root, const QString& relativePath, const QByteArray& bytes)
{
    const QString path = root + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A file that cannot be opened for writing gives an empty path.
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(bytes);
    return path;
}

void MakeTreeFolder(const QString& root, const QString& relativePath)
{
    QDir().mkpath(root + QLatin1Char('/') + relativePath);
}

void PrepareProtocolWriter(const QString& dataDir)
{
    ResetCycleRecords();
    FillCycleStation(dataDir, "12345678", 1, 1, "");
    MeasStationState& st = measStationState();
    st.arrDataBits(0) = 0x808 | kDataGeneral;
    st.arrDoneInGroup(0) = -1;
    MeasCycleData& c = measCycleData();
    c.strUnitX = QStringLiteral("mm");
    c.strUnitY = QStringLiteral("kN");
    c.sngKx = 0.01F;
    c.sngKy = 0.5F;
    DeviceGroup& g = deviceGroup();
    g.bytMemberCount = 1;
    g.strManualComponent = QStringLiteral("Frame");
    g.strCurrentCharge = QStringLiteral("G1");
    g.strComment = QStringLiteral("group remark");
}

QString WriteCycleProtocol(const QString& path, const QString& result, const QString& component,
                           const QString& batch, const QString& partSerial, int pointCount, int xStep,
                           const QString& time)
{
    MeasStationState& st = measStationState();
    st.arrComponent(0) = component;
    st.arrCharge(0) = batch;
    st.arrPartSerial(0) = partSerial;
    MeasCycleData& c = measCycleData();
    c.strResult = result;
    // The record holds 16-bit counts, so pointCount has to stay at or below 32767.
    c.intPointCount = static_cast<int16_t>(pointCount);
    c.intReceivedCount = static_cast<int16_t>(pointCount);
    c.intRawX.redim(1, pointCount);
    c.intRawY.redim(1, pointCount);
    for (int i = 1; i <= pointCount; ++i) {
        // Without a step the first raw X is 5 and the third 15; with xStep 10 they are 0 and 20.
        // The product has to fit 16 bits.
        c.intRawX(i) = static_cast<int16_t>(xStep == 0 ? i * 5 : (i - 1) * xStep);
        // Gives a sawtooth between -1000 and 999: point 1 is -963, point 54 is 1998 - 1000 = 998,
        // and point 55 wraps to 35 - 1000 = -965.
        c.intRawY(i) = static_cast<int16_t>((i * 37) % 2000 - 1000);
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    return fkt_MeasureWriteMeasDataFile(0, 0, path, time, kProtocolStyleMeasMode, 0)
                   == kProtocolWritten
               ? path
               : QString();
}

QString WriteGroupProtocol(const QString& path, const QString& result, const QString& groupSerial,
                           float cycleSeconds)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return fkt_MeasureWriteGroupFile(path, result, groupSerial, cycleSeconds) == kGroupFileWritten ? path : QString();
}

RecordingUiServices& PrepareSearchWindow()
{
    appState().bProtocolViewer = false;
    intTextOffset() = kTextOffsetEnglish;
    appPaths().strDecimalSep = QStringLiteral(".");
    appPaths().strDeviceKind = QStringLiteral("TARVENTIS 4720");
    setProtocolSearchClock([] { return QDate(2024, 5, 15); });
    for (const char* name : {"ProtocolSearchDateIndex", "ProtocolSearchGroupDateIndex"})
        sub_RegistrySaveSetting(QLatin1String(name), QStringLiteral("8"));
    sub_RegistrySaveSetting(QStringLiteral("ProtocolSearchStationTypeIndex"), QStringLiteral("0"));
    for (const char* name : {"ProtocolSearchProtocolLoadOptions", "ProtocolSearchGroupProtocolLoadOptions",
                             "ProtocolSearchManualProtocolLoadOptions"})
        sub_RegistrySaveSetting(QLatin1String(name), QStringLiteral("1"));
    return installRecordingUiServices();
}

}  // namespace tormelle::test
