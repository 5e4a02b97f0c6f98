// A protocol file as the results store's data: files written by the program's own protocol writers
// from the records of a cycle, read back field by field and value by value; every data-collection
// level, every kind of evaluation window, envelope, trend and clinch thickness, a cycle saved by
// hand, a group protocol, the cycle's time as each program language writes it, hostile labels, and
// files that are damaged, cut short, changed behind their checksum or no file at all.

#include "CycleFixture.h"
#include "common/NotAFile.h"
#include "common/ScopedTimeZone.h"
#include "common/TestSupport.h"
#include "cycledata/modMeasDataBits.h"
#include "cycledata/modMeasureProtocol.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationSettings.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "resultstore/CycleAsData.h"
#include "settings/modChecksum.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modCodec.h"
#include "toolbox/modConvert.h"
#include "toolbox/modText.h"
#include "toolbox/modUserForms.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>

using namespace tormelle;

namespace {

/// The zone every case reads its times in (central Europe: +1 in winter, +2 in summer).
constexpr const char* kZone = "CET-1CEST,M3.5.0,M10.5.0/3";

/// A value as a case expects it.
struct Want {
    const char* name;
    double value;
    const char* unit = "";
    std::optional<double> lower = {};
    std::optional<double> upper = {};
    std::optional<double> lowerWarning = {};
    std::optional<double> upperWarning = {};
    const char* text = "";
};

/// Every value read equals one expected, by name, and none is missing or more.
void ExpectValues(const std::vector<CycleValue>& got, const std::vector<Want>& want)
{
    std::map<QString, const CycleValue*> byName;
    for (const CycleValue& v : got)
        EXPECT_TRUE(byName.emplace(v.name, &v).second) << "twice: " << v.name.toStdString();
    std::set<QString> wanted;
    for (const Want& w : want) {
        const QString name = QString::fromLatin1(w.name);
        wanted.insert(name);
        const auto it = byName.find(name);
        if (it == byName.end()) {
            ADD_FAILURE() << "missing: " << w.name;
            continue;
        }
        const CycleValue& v = *it->second;
        SCOPED_TRACE(w.name);
        EXPECT_DOUBLE_EQ(v.value, w.value);
        EXPECT_EQ(v.unit, QString::fromLatin1(w.unit));
        EXPECT_EQ(v.lower, w.lower);
        EXPECT_EQ(v.upper, w.upper);
        EXPECT_EQ(v.lowerWarning, w.lowerWarning);
        EXPECT_EQ(v.upperWarning, w.upperWarning);
        EXPECT_EQ(v.text, QString::fromLatin1(w.text));
    }
    for (const CycleValue& v : got)
        EXPECT_TRUE(wanted.count(v.name)) << "not expected: " << v.name.toStdString();
}

/// The values every cycle protocol holds: the counter, the point counts and the six characteristic
/// points (the fixture's curve gives them as 0, 1.5, 3 …).
std::vector<Want> GeneralValues()
{
    return {{"counter.not_good", 3},        {"curve.points", 600},
            {"curve.points_received", 600}, {"curve.low.x", 0, "mm"},
            {"curve.low.y", 1.5, "kN"},     {"curve.peak.x", 3, "mm"},
            {"curve.peak.y", 4.5, "kN"},    {"curve.x_min.x", 6, "mm"},
            {"curve.x_min.y", 7.5, "kN"},   {"curve.x_max.x", 9, "mm"},
            {"curve.x_max.y", 10.5, "kN"},  {"curve.end.x", 12, "mm"},
            {"curve.end.y", 13.5, "kN"},    {"curve.start.x", 15, "mm"},
            {"curve.start.y", 16.5, "kN"},  {"curve.overload.y", 1},
            {"curve.memory_full", 1}};
}

/// The evaluation's values of the fixture's program (windows 1 pass-through, 2 block, 3 online; the
/// envelope left, the trend reached in the envelope and a block window; both clinch thicknesses).
std::vector<Want> EvaluationValues()
{
    return {
        {"window.1.verdict", 1, "", {}, {}, {}, {}, "IO"},
        {"window.1.entry.x", 1.25, "mm", 1, 2},
        {"window.1.entry.y", 3.5, "kN", 3, 4},
        {"window.1.exit.x", 1.75, "mm", 1, 2},
        {"window.1.exit.y", 3.75, "kN", 3, 4},
        {"window.1.min.x", 1.5, "mm", 1, 2},
        {"window.1.min.y", 3.25, "kN", 3, 4},
        {"window.1.max.x", 1.625, "mm", 1, 2},
        {"window.1.max.y", 3.875, "kN", 3, 4},
        {"window.1.statistic", 12.5, "%"},
        {"window.2.verdict", 0, "", {}, {}, {}, {}, "NIO"},
        {"window.2.entry.x", 5.5, "mm", 5, 6},
        {"window.2.entry.y", 7.5, "kN", 7, 8},
        {"window.2.block.x", 5.75, "mm", 5, 6},
        {"window.2.block.y", 7.25, "kN", 7, 8},
        {"window.3.verdict", 1, "", {}, {}, {}, {}, "IOW"},
        {"window.3.entry.x", 10, "mm", 10, 20},
        {"window.3.entry.y", 35, "kN", 30, 40},
        {"window.3.exit.x", 20, "mm", 10, 20},
        {"window.3.exit.y", 36, "kN", 30, 40},
        {"envelope.verdict", 0, "", {}, {}, {}, {}, "NIO"},
        {"envelope.statistic", 80, "%"},
        {"envelope.exit.x", 12.5, "mm"},
        {"envelope.exit.y", 3.25, "kN"},
        {"trend.statistic", 40, "%"},
        {"trend.reached.envelope", 1},
        {"trend.reached.online", 0},
        {"trend.reached.block", 1},
        {"trend.limit_point.x", 11.5, "mm"},
        {"trend.limit_point.y", 2.75, "kN"},
        {"clinch.rbd.verdict", 1, "", {}, {}, {}, {}, "IO"},
        {"clinch.rbd.value", 1.25, "mm", 1, 1.5, 1.1, 1.4},
        {"clinch.rbd.x", 2.5, "mm"},
        {"clinch.rbd.statistic", 90, "%"},
        {"clinch.bpd.verdict", 0, "", {}, {}, {}, {}, "NIO"},
        {"clinch.bpd.value", 0.75, "mm", 0.5, 1, 0.6, 0.9},
        {"clinch.bpd.x", 3.5, "mm"},
    };
}

std::vector<Want> Joined(std::vector<Want> a, const std::vector<Want>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

/// One evaluation window's settings and results.
void SetWindow(int w, const char* type, float x1, float x2, float y1, float y2, const char* result)
{
    ProgramWindowSettings& s = programModel().Windows[static_cast<size_t>(w)];
    s.FTYP = QString::fromLatin1(type);
    s.FGRZ1 = x1;
    s.FGRZ2 = x2;
    s.FGRZ3 = y1;
    s.FGRZ4 = y2;
    s.FTRE1 = y1;
    s.FTRE2 = y2;
    measCycleData().strWindowResult[static_cast<size_t>(w)] = QString::fromLatin1(result);
}

class CycleAsDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path() + QStringLiteral("/data");
        QDir().mkpath(root);
        intTextOffset() = kTextOffsetEnglish;
        test::ResetCycleRecords();
        test::FillCycleStation(root, "12345678", 3, 1, "Y=F(X)");
        MeasStationState& st = measStationState();
        st.arrComponent(0) = QStringLiteral("Door");
        st.arrCharge(0) = QStringLiteral("123");
        st.arrPartSerial(0) = QStringLiteral("A-0005-X");
        st.arrEizaCounter(0) = 7;
        st.arrDataBits(0) = 0x808 | 0x3FF0000;

        MeasCycleData& c = measCycleData();
        c.strResult = QStringLiteral("IO");
        c.strPieceCounter = QStringLiteral("41");
        c.strNioCounter = QStringLiteral("3");
        c.strUnitX = QStringLiteral("mm");
        c.strUnitY = QStringLiteral("kN");
        c.sngKx = 0.01F;
        c.sngKy = 0.5F;
        c.strOverY = QStringLiteral("1");
        c.bytMeasOver = 1;
        test::FillRawCurve(600);

        test::FillEvaluatingProgram({"DURCH", "LINKS", "RECHTS", 1, 2, 3, 4}, "ONLINE");
        SetWindow(0, "DURCH", 1, 2, 3, 4, "IO");
        SetWindow(1, "BLOCK", 5, 6, 7, 8, "NIO");
        SetWindow(2, "ONLINE", 10, 20, 30, 40, "IOW");
        const float entry[3][4] = {{1.25F, 3.5F, 1.75F, 3.75F}, {5.5F, 7.5F, 5.75F, 7.25F}, {10, 35, 20, 36}};
        for (size_t w = 0; w < 3; ++w) {
            c.sngEntryX[w] = entry[w][0];
            c.sngEntryY[w] = entry[w][1];
            c.sngExitX[w] = entry[w][2];
            c.sngExitY[w] = entry[w][3];
        }
        c.intWindowHasPoints[0] = -1;
        c.sngWindowMinX[0] = 1.5F;
        c.sngWindowMinY[0] = 3.25F;
        c.sngWindowMaxX[0] = 1.625F;
        c.sngWindowMaxY[0] = 3.875F;
        c.strWindowStatus[0] = QStringLiteral("12.5");

        c.strEnvelopeResult = QStringLiteral("NIO");
        c.bytEnvelopeStatus = 80;
        c.sngEnvelopeNio1 = 12.5F;
        c.sngEnvelopeNio2 = 3.25F;
        c.intTrendStatus = 40;
        c.bytTrendFlag1 = 1;
        c.bytTrendFlag3 = 1;
        c.sngTrendNio1 = 11.5F;
        c.sngTrendNio2 = 2.75F;
        test::FillEnvelopeTables(200);

        ProgramModel& p = programModel();
        p.RBWE = 1.25F;
        p.VAAD = 2.5F;
        p.RBGR1 = 1.0F;
        p.RBGR2 = 1.1F;
        p.RBGR3 = 1.4F;
        p.RBGR4 = 1.5F;
        p.BPWE = 0.75F;
        p.VAAB = 3.5F;
        p.BPGR1 = 0.5F;
        p.BPGR2 = 0.6F;
        p.BPGR3 = 0.9F;
        p.BPGR4 = 1.0F;
        c.intDstx1 = 90;
        c.intDstx2 = 80;
        c.strDergAnswer = QStringLiteral("IO,1,NIO,1");
    }

    /// Writes the cycle in the records by the program's writer below the data folder; the relative path.
    QString Write(const QString& time = QStringLiteral("15.03.2024 10:00:00"), int16_t style = kProtocolStyleMeasMode,
                  int32_t errorCode = 17, const QString& name = QStringLiteral("123~A-0005-X@12345678.qpo"))
    {
        const QString relative = QStringLiteral("2024/0315/Door/") + name;
        const QString path = root + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_EQ(fkt_MeasureWriteMeasDataFile(0, 0, path, time, style, errorCode), kProtocolWritten);
        return relative;
    }

    /// Reads a file and expects it to read; also expects the same from its bytes.
    CycleAsData Read(const QString& relative)
    {
        CycleAsData out;
        QString error;
        EXPECT_TRUE(ReadCycleAsData(root, relative, &out, &error)) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
        CycleAsData fromBytes;
        EXPECT_TRUE(ReadCycleAsDataFromBytes(test::readFile(root + QLatin1Char('/') + relative), relative, &fromBytes,
                                             &error))
            << error.toStdString();
        EXPECT_EQ(fromBytes.values.size(), out.values.size());
        EXPECT_EQ(fromBytes.partSerial, out.partSerial);
        EXPECT_EQ(fromBytes.takenUtc, out.takenUtc);
        return out;
    }

    /// Expects a file not to read, with words that name it.
    void ExpectRefused(const QString& relative, const char* words)
    {
        CycleAsData out;
        out.component = QStringLiteral("left over");
        QString error;
        EXPECT_FALSE(ReadCycleAsData(root, relative, &out, &error));
        EXPECT_TRUE(error.contains(QString::fromLatin1(words), Qt::CaseInsensitive)) << error.toStdString();
        EXPECT_TRUE(error.contains(QFileInfo(relative).fileName())) << error.toStdString();
        EXPECT_TRUE(out.component.isEmpty());
        EXPECT_TRUE(out.values.empty());
    }

    test::ScopedTimeZone zone{kZone};
    QTemporaryDir dir;
    QString root;
};

QDateTime Utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// ---- cycle files ----------------------------------------------------------------------------------

// Every field of a cycle protocol at each data-collection level: the general data always, the
// evaluation's values from level 2 on (level 1 adds the curve, level 3 the envelope's tables, neither
// a value).
TEST_F(CycleAsDataTest, EveryFieldAndValueAtEachLevel)
{
    for (uint8_t level = 0; level <= 3; ++level) {
        SCOPED_TRACE(level);
        deviceList().slot(0).bytDataCollectIO = level;
        deviceList().slot(0).bytDataCollectNIO = level;
        const QString relative = Write(QStringLiteral("15.03.2024 10:00:00"), kProtocolStyleMeasMode, 17,
                                       QStringLiteral("L%1.qpo").arg(level));
        const CycleAsData d = Read(QStringLiteral("/") + relative);
        EXPECT_EQ(d.kind, ProtocolKind::Cycle);
        EXPECT_EQ(d.relativePath, relative);
        EXPECT_EQ(d.takenUtc, Utc(2024, 3, 15, 9, 0, 0));
        EXPECT_EQ(d.takenUtc.timeSpec(), Qt::UTC);
        EXPECT_EQ(d.utcOffsetSeconds, 3600);
        EXPECT_EQ(d.stationSerial, QStringLiteral("12345678"));
        EXPECT_EQ(d.stationCaption, QStringLiteral("Press 1"));
        EXPECT_EQ(d.groupCaption, QString());
        EXPECT_EQ(d.programNumber, 2);
        EXPECT_EQ(d.programName, QStringLiteral("Rivet"));
        EXPECT_EQ(d.component, QStringLiteral("Door"));
        EXPECT_EQ(d.batch, QStringLiteral("123"));
        EXPECT_EQ(d.partSerial, QStringLiteral("A-0005-X"));
        EXPECT_EQ(d.good, true);
        EXPECT_EQ(d.resultText, QStringLiteral("IO"));
        EXPECT_EQ(d.errorCode, 17);
        EXPECT_EQ(d.storeCode, 0x3FF0808);
        // The piece counter stands in no file of measurement mode.
        EXPECT_EQ(d.pieceCounter, std::nullopt);
        EXPECT_TRUE(d.members.empty());
        ExpectValues(d.values, level >= 2 ? Joined(GeneralValues(), EvaluationValues()) : GeneralValues());
    }
}

// The kinds of evaluation one by one: windows off or not available, a result neither good nor bad,
// an envelope passed (no exit point), the trend not reached, a thickness without a value this cycle,
// evaluations without warning limits, clinch thickness off.
TEST_F(CycleAsDataTest, EachKindOfEvaluationGivesItsOwnValues)
{
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<const char*> gone;
        std::vector<Want> changed;
    };
    const std::vector<const char*> window2 = {"window.2.verdict", "window.2.entry.x", "window.2.entry.y",
                                              "window.2.block.x", "window.2.block.y"};
    const std::vector<Case> cases = {
        {"window 2 off", [] { SetWindow(1, "AUS", 0, 0, 0, 0, ""); }, window2, {}},
        {"window 2 not available", [] { SetWindow(1, "NV", 0, 0, 0, 0, ""); }, window2, {}},
        {"window 2 passed through", [] { SetWindow(1, "DURCH", 5, 6, 7, 8, "NIO"); },
         {"window.2.block.x", "window.2.block.y"},
         {{"window.2.exit.x", 5.75, "mm", 5, 6}, {"window.2.exit.y", 7.25, "kN", 7, 8}}},
        {"window 3 with no verdict", [] { measCycleData().strWindowResult[2] = QStringLiteral("NV"); },
         {"window.3.verdict"}, {}},
        {"envelope passed",
         [] { measCycleData().strEnvelopeResult = QStringLiteral("IO"); },
         {"envelope.exit.x", "envelope.exit.y"},
         {{"envelope.verdict", 1, "", {}, {}, {}, {}, "IO"}}},
        {"trend not reached",
         [] {
             measCycleData().bytTrendFlag1 = 0;
             measCycleData().bytTrendFlag3 = 0;
         },
         {"trend.limit_point.x", "trend.limit_point.y"},
         {{"trend.reached.envelope", 0}, {"trend.reached.block", 0}}},
        {"trend off", [] { programModel().TREN = 0; },
         {"trend.statistic", "trend.reached.envelope", "trend.reached.online", "trend.reached.block",
          "trend.limit_point.x", "trend.limit_point.y"},
         {}},
        {"no RBD value this cycle", [] { measCycleData().strDergAnswer = QStringLiteral("NIO,0,NIO,1"); },
         {"clinch.rbd.value", "clinch.rbd.x"},
         {{"clinch.rbd.verdict", 0, "", {}, {}, {}, {}, "NIO"}}},
        {"BPD off",
         [] {
             programModel().BPFU = 0;
             measCycleData().strDergAnswer = QStringLiteral("IO,1,AUS,0");
         },
         {"clinch.bpd.verdict", "clinch.bpd.value", "clinch.bpd.x"},
         {}},
        {"BPD rated", [] { programModel().BPBE = 1; }, {}, {{"clinch.bpd.statistic", 80, "%"}}},
        {"clinch thickness off",
         [] {
             programModel().FRBD = 0;
             programModel().CLIN = 0;
         },
         {"clinch.rbd.verdict", "clinch.rbd.value", "clinch.rbd.x", "clinch.rbd.statistic", "clinch.bpd.verdict",
          "clinch.bpd.value", "clinch.bpd.x", "trend.limit_point.x", "trend.limit_point.y"},
         {}},
        {"envelope off",
         [] {
             programModel().HSTA = 0;
             measStationState().arrDataBits(0) = 0x808 | 0x30F0000;
         },
         {"envelope.verdict", "envelope.statistic", "envelope.exit.x", "envelope.exit.y", "trend.statistic",
          "trend.reached.envelope", "trend.reached.online", "trend.reached.block", "trend.limit_point.x",
          "trend.limit_point.y"},
         {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.change();
        std::vector<Want> want;
        for (const Want& w : Joined(GeneralValues(), EvaluationValues())) {
            bool drop = false;
            for (const char* g : c.gone)
                drop = drop || QLatin1String(g) == QLatin1String(w.name);
            for (const Want& x : c.changed)
                drop = drop || QLatin1String(x.name) == QLatin1String(w.name);
            if (!drop)
                want.push_back(w);
        }
        want.insert(want.end(), c.changed.begin(), c.changed.end());
        ExpectValues(Read(Write(QStringLiteral("15.03.2024 10:00:00"), kProtocolStyleMeasMode, 0,
                                QStringLiteral("K%1.qpo").arg(n++)))
                         .values,
                     want);
    }
}

// Figures below zero, small and large, as the writer's four figures give them.
TEST_F(CycleAsDataTest, FiguresOfEverySizeAndSign)
{
    MeasCycleData& c = measCycleData();
    c.sngEnvelopeNio1 = -12.5F;
    c.sngEnvelopeNio2 = -0.125F;
    c.sngTrendNio1 = 98765.0F;
    c.sngTrendNio2 = 0.000012F;
    const QString relative = Write();
    const QString text = FromAnsi(test::readFile(root + QLatin1Char('/') + relative));
    const CycleAsData d = Read(relative);
    std::map<QString, double> byName;
    for (const CycleValue& v : d.values)
        byName[v.name] = v.value;
    EXPECT_DOUBLE_EQ(byName[QStringLiteral("envelope.exit.x")], -12.5);
    EXPECT_DOUBLE_EQ(byName[QStringLiteral("envelope.exit.y")], -0.125);
    // Four significant figures of each, whatever form the writer gives them.
    ASSERT_TRUE(byName.count(QStringLiteral("trend.limit_point.x"))) << text.toStdString();
    ASSERT_TRUE(byName.count(QStringLiteral("trend.limit_point.y"))) << text.toStdString();
    EXPECT_NEAR(byName[QStringLiteral("trend.limit_point.x")], 98765, 10) << text.toStdString();
    EXPECT_NEAR(byName[QStringLiteral("trend.limit_point.y")], 0.000012, 0.00000001) << text.toStdString();
}

// A cycle saved by hand carries no labels: its "Index" is the instrument's piece counter.
TEST_F(CycleAsDataTest, ACycleSavedByHandGivesThePieceCounter)
{
    deviceList().slot(0).intProgramNo = 5;
    deviceList().slot(0).strProgramName = QStringLiteral("Saved program");
    const CycleAsData d = Read(Write(QStringLiteral("15.07.2024 23:30:00"), kProtocolStyleSaving, 0));
    EXPECT_EQ(d.pieceCounter, 41);
    EXPECT_EQ(d.partSerial, QString());
    EXPECT_EQ(d.component, QString());
    EXPECT_EQ(d.batch, QString());
    EXPECT_EQ(d.programNumber, 5);
    EXPECT_EQ(d.programName, QStringLiteral("Saved program"));
    EXPECT_EQ(d.errorCode, 0);
    EXPECT_EQ(d.takenUtc, Utc(2024, 7, 15, 21, 30, 0));
    EXPECT_EQ(d.utcOffsetSeconds, 7200);
    ExpectValues(d.values, Joined(GeneralValues(), EvaluationValues()));
}

// A member of a device group: its caption in the group.
TEST_F(CycleAsDataTest, AGroupMembersCycleGivesItsCaptionInTheGroup)
{
    deviceGroup().bytGroupActive = 1;
    deviceGroup().bytMemberCount = 2;
    deviceGroup().strMemberCaption = {QStringLiteral("Left side"), QStringLiteral("Right side")};
    const CycleAsData d = Read(Write());
    EXPECT_EQ(d.groupCaption, QStringLiteral("Left side"));
    EXPECT_EQ(d.stationCaption, QStringLiteral("Press 1"));
}

// The cycle's time as the program wrote it in each of its languages (the language's home locale,
// and a system locale of that language that the program keeps), read back as the same instant by a
// program that runs in any of its languages.
TEST_F(CycleAsDataTest, TheTimeOfEachLanguageIsTheSameInstant)
{
    const QLocale before;
    struct Form {
        int language;
        QLocale system;
    };
    const Form forms[] = {{0, QLocale::c()},
                          {1, QLocale::c()},
                          {2, QLocale::c()},
                          {3, QLocale::c()},
                          {0, QLocale(QLocale::German, QLocale::Switzerland)},
                          {1, QLocale(QLocale::English, QLocale::UnitedKingdom)},
                          {1, QLocale(QLocale::English, QLocale::Canada)},
                          {2, QLocale(QLocale::French, QLocale::Canada)},
                          {3, QLocale(QLocale::Italian, QLocale::Switzerland)}};
    struct Moment {
        QDate date;
        QTime time;
        QDateTime utc;
        int offset;
    };
    const Moment moments[] = {
        {QDate(2024, 3, 5), QTime(14, 7, 9), Utc(2024, 3, 5, 13, 7, 9), 3600},
        {QDate(2024, 7, 12), QTime(0, 30, 0), Utc(2024, 7, 11, 22, 30, 0), 7200},
        {QDate(2024, 12, 1), QTime(12, 0, 59), Utc(2024, 12, 1, 11, 0, 59), 3600},
        {QDate(2025, 1, 31), QTime(23, 59, 59), Utc(2025, 1, 31, 22, 59, 59), 3600},
    };
    struct Written {
        QString relative;
        QString text;
        const Moment* moment;
    };
    std::vector<Written> files;
    for (const Form& f : forms) {
        sub_SystemApplyUserForms(f.language, f.system);
        for (const Moment& m : moments) {
            const QString text = GeneralDateTimeText(m.date, m.time);
            files.push_back({Write(text, kProtocolStyleMeasMode, 0, QStringLiteral("T%1.qpo").arg(files.size())),
                             QLocale().name() + QLatin1Char(' ') + text, &m});
        }
    }
    // Some system locales put a narrow blank before the clock mark, which Windows-1252 lacks ("?").
    files.push_back({Write(QStringLiteral("3/5/2024 2:07:09\u202fPM"), kProtocolStyleMeasMode, 0,
                           QStringLiteral("narrow.qpo")),
                     QStringLiteral("narrow blank"), &moments[0]});
    files.push_back({Write(QStringLiteral("3/5/2024 2:07:09\u00a0PM"), kProtocolStyleMeasMode, 0,
                           QStringLiteral("no-break.qpo")),
                     QStringLiteral("no-break blank"), &moments[0]});
    for (int reader = 0; reader < 4; ++reader) {
        sub_SystemApplyUserForms(reader, QLocale::c());
        for (const Written& w : files) {
            SCOPED_TRACE(QLocale().name().toStdString() + " reads " + w.text.toStdString());
            const CycleAsData d = Read(w.relative);
            EXPECT_EQ(d.takenUtc, w.moment->utc);
            EXPECT_EQ(d.utcOffsetSeconds, w.moment->offset);
        }
    }
    QLocale::setDefault(before);
}

// The days the clock changes: a time shown twice is one of its two instants, its offset the one
// that gives the time again; a time the clock skipped is taken at the offset before the change. Other
// zones give their own offsets.
TEST_F(CycleAsDataTest, TheOffsetFollowsTheLocalZoneAtThatInstant)
{
    {
        const CycleAsData twice = Read(Write(QStringLiteral("27.10.2024 02:30:00"), kProtocolStyleMeasMode, 0,
                                             QStringLiteral("twice.qpo")));
        EXPECT_TRUE(twice.takenUtc == Utc(2024, 10, 27, 0, 30, 0) || twice.takenUtc == Utc(2024, 10, 27, 1, 30, 0))
            << twice.takenUtc.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(twice.takenUtc.addSecs(twice.utcOffsetSeconds).time(), QTime(2, 30));
        const CycleAsData skipped = Read(Write(QStringLiteral("31.03.2024 02:30:00"), kProtocolStyleMeasMode, 0,
                                               QStringLiteral("skipped.qpo")));
        EXPECT_EQ(skipped.takenUtc, Utc(2024, 3, 31, 1, 30, 0));
        EXPECT_EQ(skipped.utcOffsetSeconds, 3600);
    }
    struct Zone {
        const char* zone;
        QDateTime utc;
        int offset;
    };
    const Zone zones[] = {{"EST5EDT,M3.2.0,M11.1.0", Utc(2024, 7, 1, 12, 0, 0), -4 * 3600},
                          {"UTC0", Utc(2024, 7, 1, 8, 0, 0), 0},
                          {"<+0530>-5:30", Utc(2024, 7, 1, 2, 30, 0), 5 * 3600 + 1800}};
    int n = 0;
    for (const Zone& z : zones) {
        SCOPED_TRACE(z.zone);
        test::ScopedTimeZone other(z.zone);
        const CycleAsData d = Read(Write(QStringLiteral("01.07.2024 08:00:00"), kProtocolStyleMeasMode, 0,
                                         QStringLiteral("Z%1.qpo").arg(n++)));
        EXPECT_EQ(d.takenUtc, z.utc);
        EXPECT_EQ(d.utcOffsetSeconds, z.offset);
    }
    // A time that names no time: no instant, everything else read.
    const CycleAsData none = Read(Write(QStringLiteral("no time"), kProtocolStyleMeasMode, 0, QStringLiteral("none.qpo")));
    EXPECT_FALSE(none.takenUtc.isValid());
    EXPECT_EQ(none.utcOffsetSeconds, 0);
    EXPECT_EQ(none.partSerial, QStringLiteral("A-0005-X"));
}

// Labels from outside hold anything a line of the file holds: read back in full as every reader of
// the program reads them (blanks around a value belong to no value; a character Windows-1252 lacks
// was written as "?"), and nothing of them becomes a key of the file.
TEST_F(CycleAsDataTest, HostileLabelsAreReadInFull)
{
    const QString longText = QStringLiteral("L") + QString(299, QLatin1Char('x')) + QStringLiteral("END");
    struct Case {
        QString label;
        QString read;
    };
    const Case cases[] = {
        {QStringLiteral("a=b;c"), QStringLiteral("a=b;c")},
        {QStringLiteral("[BASIC]"), QStringLiteral("[BASIC]")},
        {QStringLiteral("Result=NIO"), QStringLiteral("Result=NIO")},
        {QStringLiteral("; comment"), QStringLiteral("; comment")},
        {QStringLiteral("\u00dcmlaut \u00df \u20ac \u00e9"), QStringLiteral("\u00dcmlaut \u00df \u20ac \u00e9")},
        {QStringLiteral("\u65e5\u672c"), QStringLiteral("??")},
        {QStringLiteral("  blanks around  "), QStringLiteral("blanks around")},
        {QStringLiteral("quote \" and ' and \\ and %% and *?"), QStringLiteral("quote \" and ' and \\ and %% and *?")},
        {QStringLiteral("tab\there"), QStringLiteral("tab\there")},
        {longText, longText},
        {QString(), QString()},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (int part = 0; part < 3; ++part) {
            SCOPED_TRACE(c.label.left(40).toStdString() + " in part " + std::to_string(part));
            MeasStationState& st = measStationState();
            st.arrComponent(0) = part == 0 ? c.label : QStringLiteral("C");
            st.arrCharge(0) = part == 1 ? c.label : QStringLiteral("B");
            st.arrPartSerial(0) = part == 2 ? c.label : QStringLiteral("S");
            st.arrProgramName(0) = c.label;
            const CycleAsData d = Read(Write(QStringLiteral("15.03.2024 10:00:00"), kProtocolStyleMeasMode, 0,
                                             QStringLiteral("H%1.qpo").arg(n++)));
            EXPECT_EQ(d.component, part == 0 ? c.read : QStringLiteral("C"));
            EXPECT_EQ(d.batch, part == 1 ? c.read : QStringLiteral("B"));
            EXPECT_EQ(d.partSerial, part == 2 ? c.read : QStringLiteral("S"));
            EXPECT_EQ(d.programName, c.read);
            EXPECT_EQ(d.resultText, QStringLiteral("IO"));
            EXPECT_EQ(d.good, true);
            EXPECT_EQ(d.takenUtc, Utc(2024, 3, 15, 9, 0, 0));
            ExpectValues(d.values, Joined(GeneralValues(), EvaluationValues()));
        }
    }
}

// ---- group files ----------------------------------------------------------------------------------

// A group protocol: the group's own data and figures, and each member that delivered, with its
// cycle's time, station, program, protocol and the verdicts the group file holds of it.
TEST_F(CycleAsDataTest, AGroupProtocolGivesTheGroupAndItsMembers)
{
    DeviceGroup& g = deviceGroup();
    g.bytGroupActive = 1;
    g.bytMemberCount = 3;
    g.strMemberCaption = {QStringLiteral("Left"), QStringLiteral("Mid"), QStringLiteral("Right")};
    g.strManualComponent = QStringLiteral("Frame");
    g.strCurrentCharge = QStringLiteral("348");
    for (int s = 1; s < 3; ++s) {
        DeviceSlot& d = deviceList().slot(s);
        d.strSerialNo = QStringLiteral("2000000") + QString::number(s);
        d.strCaption = QStringLiteral("Press ") + QString::number(s + 1);
    }
    RedimMeasStationState(3);
    MeasStationState& st = measStationState();
    RedimMeasStationSettings(3);
    RedimMeasStationWindowSettings(3);
    RedimMeasStationEnvelopeSettings(3);
    for (int s = 0; s < 3; ++s) {
        st.arrDevice(s) = static_cast<int16_t>(s);
        st.arrProgramNo(s) = static_cast<int16_t>(s + 1);
        st.arrProgramName(s) = QStringLiteral("P") + QString::number(s);
        st.arrCycleTime(s) = QStringLiteral("14.12.2026 10:00:0") + QString::number(s);
        st.arrResult(s) = s == 0 ? QStringLiteral("IO") : QStringLiteral("NIO");
        st.arrDataBits(s) = 0;
    }
    st.arrProtocolFile(0) = QStringLiteral("\\2026\\1214\\Frame\\348~0001@12345678.qpo");
    st.arrDoneInGroup(0) = -1;
    st.arrDoneInGroup(2) = -1;
    st.arrDataBits(2) = 0x3FF0000;
    st.arrTrendLimit(2) = 5;
    st.arrClinchResult(2) = QStringLiteral("IO,1.2,NIO,0.4");
    MeasStationSettings& c = measStationSettings();
    c.HSTA(2) = 1;
    c.TREN(2) = 2;
    c.CLIN(2) = 1;
    c.Windows(2)[0].FTYP = QStringLiteral("ONLINE");
    c.Windows(2)[0].strWindowResult = QStringLiteral("NIO");
    c.Windows(2)[2].FTYP = QStringLiteral("DURCH");
    c.Windows(2)[2].strWindowResult = QStringLiteral("IOW");
    c.strEnvelopeResult(2) = QStringLiteral("IO");

    const QDateTime written = QDateTime::currentDateTimeUtc().addSecs(-1);
    const QString path = fkt_MeasureGetPathForSavingGroupData(QStringLiteral("G-0007 \u00e9=x"), QStringLiteral("348"));
    ASSERT_FALSE(path.isEmpty());
    ASSERT_EQ(fkt_MeasureWriteGroupFile(path, QStringLiteral("NIO"), QStringLiteral("G-0007 \u00e9=x"), 2.5F),
              kGroupFileWritten);
    const QString relative = QDir::fromNativeSeparators(path.mid(MeasureProtocolBaseFolder().size() + 1));
    const CycleAsData d = Read(relative);
    EXPECT_EQ(d.kind, ProtocolKind::Group);
    EXPECT_EQ(d.relativePath, relative);
    // The group's time is the moment the file was written, in the local time of then.
    EXPECT_GE(d.takenUtc, written.addSecs(-1));
    EXPECT_LE(d.takenUtc, QDateTime::currentDateTimeUtc().addSecs(1));
    EXPECT_EQ(d.utcOffsetSeconds, QDateTime::currentDateTime().offsetFromUtc());
    EXPECT_EQ(d.component, QStringLiteral("Frame"));
    EXPECT_EQ(d.batch, QStringLiteral("348"));
    EXPECT_EQ(d.partSerial, QStringLiteral("G-0007 \u00e9=x"));
    EXPECT_EQ(d.good, false);
    EXPECT_EQ(d.resultText, QStringLiteral("NIO"));
    EXPECT_EQ(d.stationSerial, QString());
    EXPECT_EQ(d.programNumber, std::nullopt);
    ExpectValues(d.values, {{"group.cycle_time", 2.5, "s"}, {"group.members", 3}, {"group.members_read", 2}});

    ASSERT_EQ(d.members.size(), 2u);
    const GroupMemberAsData& first = d.members[0];
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(first.stationSerial, QStringLiteral("12345678"));
    EXPECT_EQ(first.stationCaption, QStringLiteral("Press 1"));
    EXPECT_EQ(first.groupCaption, QStringLiteral("Left"));
    EXPECT_EQ(first.programNumber, 1);
    EXPECT_EQ(first.programName, QStringLiteral("P0"));
    EXPECT_EQ(first.relativePath, QStringLiteral("2026/1214/Frame/348~0001@12345678.qpo"));
    EXPECT_EQ(first.takenUtc, Utc(2026, 12, 14, 9, 0, 0));
    EXPECT_EQ(first.utcOffsetSeconds, 3600);
    EXPECT_EQ(first.good, true);
    EXPECT_EQ(first.resultText, QStringLiteral("IO"));
    ExpectValues(first.values, {});

    const GroupMemberAsData& third = d.members[1];
    EXPECT_EQ(third.number, 3);
    EXPECT_EQ(third.stationSerial, QStringLiteral("20000002"));
    EXPECT_EQ(third.stationCaption, QStringLiteral("Press 3"));
    EXPECT_EQ(third.groupCaption, QStringLiteral("Right"));
    EXPECT_EQ(third.programNumber, 3);
    EXPECT_EQ(third.programName, QStringLiteral("P2"));
    EXPECT_EQ(third.relativePath, QString());
    EXPECT_EQ(third.takenUtc, Utc(2026, 12, 14, 9, 0, 2));
    EXPECT_EQ(third.good, false);
    EXPECT_EQ(third.resultText, QStringLiteral("NIO"));
    ExpectValues(third.values, {{"envelope.verdict", 1, "", {}, {}, {}, {}, "IO"},
                                {"trend.reached.envelope", 1},
                                {"trend.reached.online", 0},
                                {"trend.reached.block", 1},
                                {"window.1.verdict", 0, "", {}, {}, {}, {}, "NIO"},
                                {"window.3.verdict", 1, "", {}, {}, {}, {}, "IOW"},
                                {"clinch.rbd.verdict", 1, "", {}, {}, {}, {}, "IO"},
                                {"clinch.bpd.verdict", 0, "", {}, {}, {}, {}, "NIO"}});
}

// ---- files that give nothing ----------------------------------------------------------------------

// A file damaged, cut short, changed behind its checksum or no protocol at all gives nothing, with
// words that name the file and what is wrong.
TEST_F(CycleAsDataTest, ADamagedFileGivesNothingButWords)
{
    const QString good = Write();
    const QString goodPath = root + QLatin1Char('/') + good;
    const QByteArray bytes = test::readFile(goodPath);
    ASSERT_FALSE(bytes.isEmpty());
    QByteArray changed = bytes;
    changed.replace("Batch=123", "Batch=124");
    QByteArray withNul = bytes;
    withNul.insert(20, '\0');
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* words;
    };
    const Case cases[] = {
        {"cut short", test::CutFileBytes(bytes), "incomplete"},
        {"cut in its checksum section", bytes.left(bytes.size() - 3), "checksum"},
        {"a value changed", changed, "checksum"},
        {"text after the checksum", test::WithTextAfterChecksum(bytes, "\r\n[BASIC]\r\nResult=NIO\r\n"), "checksum"},
        {"a line after the checksum", test::WithTextAfterChecksum(bytes, "Result=NIO"), "checksum"},
        {"a section moved behind the checksum", test::WithSectionBehindChecksum(bytes, "RBD"), "checksum"},
        {"NUL characters", withNul, "NUL"},
        {"empty", QByteArray(), "no measurement protocol"},
        {"garbage", QByteArray("\x89PNG\r\n\x1a\n garbage"), "no measurement protocol"},
        {"another ini file", QByteArray("[SETTINGS]\r\nA=1\r\n"), "no measurement protocol"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString relative = QStringLiteral("2024/0315/Door/D%1.qpo").arg(n++);
        QFile f(root + QLatin1Char('/') + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        ExpectRefused(relative, c.words);
        CycleAsData out;
        QString error;
        EXPECT_FALSE(ReadCycleAsDataFromBytes(c.bytes, relative, &out, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    // Names that are no protocol's, and paths that lead out of the data folder.
    ExpectRefused(QStringLiteral("2024/0315/Door/123~A.txt"), "no measurement protocol");
    ExpectRefused(QStringLiteral("2024/0315/Door/missing.qpo"), "cannot be read");
    QFile::copy(goodPath, dir.path() + QStringLiteral("/outside.qpo"));
    ExpectRefused(QStringLiteral("../outside.qpo"), "outside.qpo");
    ExpectRefused(QStringLiteral("2024/../../outside.qpo"), "outside.qpo");
    // The good file still reads, and so does a copy whose name holds a backslash (a letter of a name
    // where the system separates folders by "/").
    EXPECT_EQ(Read(good).batch, QStringLiteral("123"));
    if (QDir::separator() == QLatin1Char('/')) {
        ASSERT_TRUE(QFile::copy(goodPath, root + QStringLiteral("/2024/0315/Door/back\\slash.qpo")));
        EXPECT_EQ(Read(QStringLiteral("2024/0315/Door/back\\slash.qpo")).partSerial, QStringLiteral("A-0005-X"));
    }
}

// Files of earlier versions close with the older checksum section, which is verified as well.
TEST_F(CycleAsDataTest, AFileOfTheOlderChecksumFormIsVerified)
{
    deviceList().slot(0).bytDataCollectIO = 2;
    const QString written = Write();
    const QByteArray bytes = test::readFile(root + QLatin1Char('/') + written);
    const QByteArray body = bytes.left(bytes.indexOf("\r\n[SECURITY32]"));
    ASSERT_LT(body.size(), kChecksumOldFormMostBytes);
    const QByteArray old = body + "\r\n[SECURITY]\r\nValue=" + QByteArray::number(ChecksumOldFormOfBytes(body));
    QByteArray changed = old;
    changed.replace("Batch=123", "Batch=124");
    const QString relative = QStringLiteral("2024/0315/Door/old.qpo");
    const QString path = root + QLatin1Char('/') + relative;
    const auto put = [&path](const QByteArray& b) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
    };
    put(old);
    const CycleAsData d = Read(relative);
    EXPECT_EQ(d.batch, QStringLiteral("123"));
    ExpectValues(d.values, Joined(GeneralValues(), EvaluationValues()));
    put(changed);
    ExpectRefused(relative, "checksum");
}

// What stands at the file's name instead of a file (a folder, a pipe without a writer, a link loop,
// a socket, a link to nothing) gives nothing and words, at once: no read waits on a pipe.
TEST_F(CycleAsDataTest, NoFileAtTheNameGivesWordsWithoutAWait)
{
    for (const test::NotAFileCase& c : test::NotAFileCases()) {
        SCOPED_TRACE(c.what);
        const QString relative = QStringLiteral("2024/0315/Door/") + QLatin1String(c.what) + QStringLiteral(".qpo");
        test::NotAFile thing(root + QLatin1Char('/') + relative, c.kind);
        ASSERT_TRUE(thing.made());
        ExpectRefused(relative, "cannot be read");
        EXPECT_FALSE(thing.readerWaited());
    }
    // A folder of the path that is a pipe.
    const QString relative = QStringLiteral("2024/0316/Pipe/x.qpo");
    test::NotAFile pipe(root + QStringLiteral("/2024/0316/Pipe"), test::NotAFileKind::Fifo);
    ExpectRefused(relative, "cannot be read");
    EXPECT_FALSE(pipe.readerWaited());
}

}  // namespace
