// The demo's presses on a line (resources/demo/instruments.txt): their curves, the programs' own
// judgement of each part, and what the result, statistics and data queries answer after a cycle.

#include "InstrumentSimulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tormelle::sim;

namespace {

QByteArray ask(InstrumentStation& s, const QByteArray& command)
{
    const Exchange e = s.execute(command);
    return e.kind == Exchange::Answer ? e.text : QByteArray("<") + QByteArray::number(e.kind) + ">";
}

QList<StationEntry> DemoStations()
{
    QList<StationEntry> entries;
    QString error;
    EXPECT_TRUE(loadStationList(QStringLiteral(TORMELLE_SOURCE_DIR "/resources/demo/instruments.txt"), &entries, &error))
        << error.toStdString();
    return entries;
}

int Field(const QByteArray& text, int n) { return splitFields(text).value(n).trimmed().toInt(); }

}  // namespace

TEST(SimLine, EachDemoPressJudgesItsFaultyPartsNotGoodAndOnlyThose)
{
    const QList<StationEntry> entries = DemoStations();
    ASSERT_EQ(entries.size(), 4);
    for (const StationEntry& entry : entries) {
        SCOPED_TRACE(entry.config.name.toStdString());
        InstrumentStation s(entry.config);
        int faulty = 0;
        int notGood = 0;
        QList<int> firstY;
        for (int piece = 1; piece <= 200; ++piece) {
            s.finishCycle();
            const bool isFaulty = s.faultyPiece(piece);
            faulty += isFaulty ? 1 : 0;
            const QByteArray result = s.result();
            notGood += result.startsWith("NI") ? 1 : 0;
            ASSERT_EQ(result.startsWith("NI"), isFaulty) << "piece " << piece << " " << ask(s, "FALL?").constData() << " envelope "
                                                         << ask(s, "HERG?").constData() << " " << ask(s, "DERG?").constData();
            // Every part's curve differs from the last, and has between 1000 and 4000 points.
            const int points = static_cast<int>(s.rawY().size());
            ASSERT_GE(points, 1000);
            ASSERT_LE(points, 4000);
            EXPECT_NE(s.rawY(), firstY);
            firstY = s.rawY();
        }
        // One part in ten.
        EXPECT_EQ(faulty, 20);
        EXPECT_EQ(notGood, 20);
        EXPECT_EQ(ask(s, "MERG?").split(',').value(1), "20");
        // The measured data answer as after any cycle: the scaling, the curve, its characteristic points.
        const QList<QByteArray> mall = splitFields(ask(s, "MALL?"));
        ASSERT_EQ(mall.size(), 25);
        EXPECT_EQ(mall[0], "mm");
        EXPECT_EQ(mall[1], "kN");
        EXPECT_EQ(mall[7], "200");
        // The end point (fields 19 and 20) is where the press stopped, in millimetres and kilonewtons.
        EXPECT_GT(mall[18].toDouble(), 4.0);
        EXPECT_LT(mall[18].toDouble(), 14.0);
        EXPECT_GT(mall[19].toDouble(), 5.0);
    }
}

TEST(SimLine, TheProgramsResultsAnswerWindowsEnvelopeTrendAndClinch)
{
    const QList<StationEntry> entries = DemoStations();
    ASSERT_EQ(entries.size(), 4);
    InstrumentStation press1(entries[0].config);
    InstrumentStation press2(entries[1].config);
    InstrumentStation press3(entries[2].config);
    for (int piece = 1; piece <= 30; ++piece) {
        press1.finishCycle();
        press2.finishCycle();
        press3.finishCycle();
        // Press 1: a pass window and a block window, each with its points.
        const QList<QByteArray> fall = splitFields(ask(press1, "FALL?"));
        ASSERT_EQ(fall.size(), 20);
        EXPECT_EQ(fall[0], press1.result());
        EXPECT_EQ(fall[14], "NV");
        if (!press1.faultyPiece(piece)) {
            EXPECT_EQ(fall[2], "IO");
            EXPECT_EQ(fall[8], "IO");
            // Entered window 1 at its left edge and left it at its right edge.
            EXPECT_NEAR(fall[4].toDouble(), 5.5, 0.01);
            EXPECT_NEAR(fall[6].toDouble(), 8.5, 0.01);
            // The block value is the curve's end in window 2.
            EXPECT_GT(fall[12].toDouble(), 12.3);
        }
        // Press 2: the envelope judges, the trend follows.
        EXPECT_EQ(ask(press2, "HERG?"), press2.faultyPiece(piece) ? "NIO" : "IO");
        if (press2.faultyPiece(piece)) {
            EXPECT_NE(ask(press2, "HNIO?"), "0.000,0.000");
        }
        EXPECT_EQ(ask(press2, "TGRZ?"), "0,0,0");
        // Press 3: both thicknesses measured and judged.
        const QList<QByteArray> derg = splitFields(ask(press3, "DERG?"));
        ASSERT_EQ(derg.size(), 5);
        EXPECT_EQ(derg[4], "300");
        if (!press3.faultyPiece(piece)) {
            EXPECT_EQ(derg[0], "IO");
            EXPECT_EQ(derg[2], "IO");
            EXPECT_NEAR(ask(press3, "RBWE?").toDouble(), 0.8, 0.05);
            EXPECT_NEAR(ask(press3, "BPWE?").toDouble(), 2.0, 0.05);
        } else {
            EXPECT_TRUE(derg[0] == "NIO" || derg[2] == "NIO") << ask(press3, "DERG?").constData();
        }
    }
    // The followed reference has moved from the taught one.
    EXPECT_NE(ask(press2, "KYWE?"), ask(press2, "KYTR?"));
    EXPECT_EQ(Field(ask(press2, "RANZ?"), 0), 200);
    EXPECT_EQ(ask(press2, "HSTA?"), "1");
    // The programs' statistics: not-good counts and their shares of the program's pieces.
    const int windowNotGood = Field(ask(press1, "FCNT?"), 0) + Field(ask(press1, "FCNT?"), 1);
    EXPECT_EQ(windowNotGood >= 3 && windowNotGood <= 6, true) << ask(press1, "FCNT?").constData();
    EXPECT_EQ(Field(ask(press2, "HCNT?"), 0), 3);
    EXPECT_EQ(Field(ask(press2, "HSTX?"), 0), 10);
    EXPECT_EQ(Field(ask(press3, "DCNT?"), 0) + Field(ask(press3, "DCNT?"), 1) >= 3, true);
    // Another program keeps the statistics of its earlier pieces and its own name.
    EXPECT_EQ(press1.execute("PRNR! 0").kind, Exchange::Accepted);
    EXPECT_EQ(ask(press1, "MERG?"), "1532,41,IO");
    EXPECT_EQ(ask(press1, "PNAM?"), "BEARING 6203");
    EXPECT_EQ(ask(press1, "FSTX?"), "1,1,0");
    EXPECT_EQ(ask(press1, "NAME? 1"), "BEARING 6204");
    // A program without earlier pieces counts only its own.
    EXPECT_EQ(press1.execute("PRNR! 5").kind, Exchange::Accepted);
    EXPECT_EQ(ask(press1, "MERG?"), "0,0,NV");
    EXPECT_EQ(press1.execute("PRNR! 1").kind, Exchange::Accepted);
    EXPECT_EQ(ask(press1, "MERG?").split(',').value(0), "30");
}

TEST(SimLine, OutsideTheReadyModeASelfReleasingPressKeepsItsLastCycle)
{
    const QList<StationEntry> entries = DemoStations();
    ASSERT_FALSE(entries.isEmpty());
    InstrumentStation s(entries[0].config);
    // Nothing measured yet: no curve.
    EXPECT_EQ(ask(s, "MSTA?"), "1");
    EXPECT_EQ(Field(ask(s, "KRVA?"), 6), 0);
    s.finishCycle();
    EXPECT_EQ(ask(s, "MSTA?"), "1");
    EXPECT_FALSE(s.cycleWaiting());
    EXPECT_EQ(Field(ask(s, "KRVA?"), 6), 2000);
    EXPECT_EQ(ask(s, "KURX?").isEmpty(), false);
    // In the ready mode a finished cycle waits for its release, and the next one waits behind it.
    EXPECT_EQ(s.execute("RDYM! 1").kind, Exchange::Accepted);
    s.finishCycle();
    s.finishCycle();
    EXPECT_EQ(ask(s, "MSTA?"), "2");
    EXPECT_EQ(s.heldBackCycles(), 1);
}

TEST(SimLine, ClinchValuesTravelInTheTransferForm)
{
    const QList<StationEntry> entries = DemoStations();
    ASSERT_EQ(entries.size(), 4);
    InstrumentStation s(entries[2].config);
    s.finishCycle();
    // The punch's bottom position (VAAD) and where the sheets were met (VAAB), e.g. 4.200 as "9.975-".
    const auto decode = [](QByteArray text) {
        text.replace("-", "");
        const qsizetype mark = text.indexOf('.');
        text.remove(mark, 1);
        QByteArray plain;
        for (qsizetype i = text.size() - 1; i >= 0; --i)
            plain += static_cast<char>('9' - (text.at(i) - '0'));
        plain.insert(mark, '.');
        return plain.toDouble();
    };
    EXPECT_TRUE(ask(s, "VAAD?").endsWith('-'));
    EXPECT_NEAR(decode(ask(s, "VAAD?")), 4.2, 0.05);
    EXPECT_NEAR(decode(ask(s, "VAAB?")), 1.42, 0.05);
    EXPECT_NEAR(decode(ask(s, "VAAC?")), 5.0, 1e-9);
    EXPECT_NEAR(decode(ask(s, "VAAC?")) - decode(ask(s, "VAAD?")), ask(s, "RBWE?").toDouble(), 0.0015);
}

TEST(SimLine, EveryDemoEnvelopeLiesInsideItsTaughtReferenceWithRoomToMoveItsEnds)
{
    // The envelope editor lets the X range move between the reference's first and last usable point
    // (HXGR values 3 and 4); a demo program whose reference range held nothing would refuse every X.
    int envelopes = 0;
    for (const StationEntry& entry : DemoStations()) {
        SCOPED_TRACE(entry.config.name.toStdString());
        InstrumentStation s(entry.config);
        if (ask(s, "HSTA?") != "1")
            continue;
        ++envelopes;
        const QList<QByteArray> hxgr = splitFields(ask(s, "HXGR?"));
        ASSERT_EQ(hxgr.size(), 4);
        const double xMin = hxgr[0].toDouble();
        const double xMax = hxgr[1].toDouble();
        const double first = hxgr[2].toDouble();
        const double last = hxgr[3].toDouble();
        EXPECT_LT(first, xMin);
        EXPECT_LT(xMin, xMax);
        EXPECT_LT(xMax, last);
        // They are the taught reference's second and last but one point.
        QList<int> x;
        ASSERT_TRUE(decodeCompressedHex(s.parameter("KXWE"), &x));
        ASSERT_EQ(x.size(), s.parameter("RANZ").toInt());
        const double factorX = s.scaling().factorX;
        EXPECT_NEAR(x.at(1) * factorX, first, 0.01);
        EXPECT_NEAR(x.at(x.size() - 2) * factorX, last, 0.01);
    }
    EXPECT_EQ(envelopes, 1);
}

TEST(SimLine, ADemoPressFinishesNoPieceWhileItsMeasurementReleaseIsOff)
{
    // The PC's start of measurement mode turns the release off while it sets the stations up: a piece
    // the press finished meanwhile would never reach the PC.
    InstrumentStation s(DemoStations().at(1).config);
    s.finishCycle();
    const int before = Field(ask(s, "MERG?"), 0);
    ASSERT_EQ(s.execute("MEFR! 0").kind, Exchange::Accepted);
    s.finishCycle();
    s.finishCycle();
    EXPECT_EQ(Field(ask(s, "MERG?"), 0), before);
    ASSERT_EQ(s.execute("MEFR! 1").kind, Exchange::Accepted);
    s.finishCycle();
    EXPECT_EQ(Field(ask(s, "MERG?"), 0), before + 1);
}
