/*
 * Brings the global records into the states that tests of the cycle protocol start from. The reset
 * belongs before the fill functions, because each of those sets just its own fields and leaves the
 * rest as found. They share no local state and write straight into the records, so a test may
 * change single fields afterwards. Curve and envelope tables are counted from 1, stations and
 * device slots from 0.
 */
#include "CycleFixture.h"

#include "cycledata/modMeasureProtocol.h"
#include "records/AppSettings.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationSettings.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "toolbox/AppPaths.h"

namespace tormelle::test {

void ResetCycleRecords()
{
    sub_SystemInitPaths();
    resetAppSettings();
    resetDeviceList();
    resetDeviceGroup();
    resetMeasCycleData();
    resetMeasStationState();
    resetMeasStationSettings();
    resetProgramModel();
    resetEnvelopeEditState();
    ResetProtocolNameNumbers();
}

void FillCycleStation(const QString& dataDir, const char* serial, uint8_t choice, int stations, const char* function)
{
    appSettings().strDataDir = dataDir;
    appSettings().strUsername = QStringLiteral("Tester");
    DeviceSlot& d = deviceList().slot(0);
    d.strSerialNo = QString::fromLatin1(serial);
    d.strCaption = QStringLiteral("Press 1");
    d.bytDataCollectIO = choice;
    d.bytDataCollectNIO = choice;
    // The station arrays get their size before element 0 is written below, so stations has to be
    // at least 1.
    RedimMeasStationState(stations);
    MeasStationState& st = measStationState();
    st.arrDevice(0) = 0;
    st.arrProgramNo(0) = 2;
    st.arrProgramName(0) = QStringLiteral("Rivet");
    st.arrFunctionText(0) = QString::fromLatin1(function);
}

void FillRawCurve(int16_t n)
{
    MeasCycleData& c = measCycleData();
    c.intPointCount = n;
    c.intReceivedCount = n;
    c.intRawX.redim(1, n);
    c.intRawY.redim(1, n);
    for (int i = 1; i <= n; ++i) {
        // Stays within 16 bits up to 4681 points, as 4681 * 7 is 32767.
        c.intRawX(i) = static_cast<int16_t>(i * 7);
        // The remainder keeps Y between -3000 and 3006. Point 1 gives 7950, remainder 1943, and so
        // -1057.
        c.intRawY(i) = static_cast<int16_t>((i * 7919 + i * i * 31) % 6007 - 3000);
    }
    for (int i = 0; i < 12; ++i)
        c.sngAkrv[static_cast<size_t>(i)] = 1.5F * static_cast<float>(i);
}

void FillEvaluatingProgram(const CycleWindow& first, const char* thirdType)
{
    ProgramModel& p = programModel();
    ProgramWindowSettings& w = p.Windows[0];
    w.FTYP = QString::fromLatin1(first.type);
    w.FEIN = QString::fromLatin1(first.entry);
    w.FAUS = QString::fromLatin1(first.exit);
    w.FGRZ1 = first.fgrz1;
    w.FGRZ2 = first.fgrz2;
    w.FGRZ3 = first.fgrz3;
    w.FGRZ4 = first.fgrz4;
    p.Windows[1].FTYP = QStringLiteral("AUS");
    p.Windows[2].FTYP = QString::fromLatin1(thirdType);
    p.HKRV = 1;
    p.HSTA = 1;
    p.TREN = 1;
    p.CLIN = 1;
    p.FRBD = 1;
    p.RBFU = 1;
    p.BPFU = 1;
    p.RBBE = 1;
    p.BPBE = 0;
}

void FillEnvelopeTables(int16_t n)
{
    EnvelopeEditState& e = envelopeEditState();
    e.intHkPointCount = n;
    // All five tables get the same values, so point 4 is 2.0 in each of them and sums of trend and
    // tolerance are easy to work out.
    for (PointArray<float>* t : {&e.sngHkRefX, &e.sngHkRefY, &e.sngHkTrendY, &e.sngHkTolLow, &e.sngHkTolHigh}) {
        t->redim(1, n);
        for (int i = 1; i <= n; ++i)
            (*t)(i) = 0.5F * static_cast<float>(i);
    }
}

}  // namespace tormelle::test
