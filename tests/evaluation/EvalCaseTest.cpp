// The eval-case driver: one JSON case in, its results out.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// What one run of the driver left behind. The result is an empty object if stdout was not a JSON
// object, and lookups in it then give 0 or an empty string.
struct CaseRun {
    // Stays -1 when the run does not finish in time, which matches neither the 0 nor the 2 the
    // tests expect.
    int exitCode = -1;
    QJsonObject result;
    QByteArray text;  ///< stdout as printed
};

// Starts a fresh process per case, feeds the JSON through stdin and collects exit code and stdout,
// so no state carries over between cases.
CaseRun RunCase(const QByteArray& json)
{
    QProcess process;
    // The macro has to expand to a string literal, because QStringLiteral accepts nothing else.
    process.start(QStringLiteral(TORMELLE_EVAL_CASE), {});
    process.write(json);
    // Signals end of input once the JSON is written; a driver that reads stdin to its end would
    // otherwise keep waiting.
    process.closeWriteChannel();
    CaseRun run;
    // The limit is 30 seconds. On a timeout the defaults of CaseRun are returned, and the QProcess
    // destructor ends the process.
    if (!process.waitForFinished(30000))
        return run;
    run.exitCode = process.exitCode();
    // Kept unparsed because parsing loses how the digits were printed, which the test of the float
    // format needs.
    run.text = process.readAllStandardOutput();
    run.result = QJsonDocument::fromJson(run.text).object();
    return run;
}

// Builds the expected array; comparing against it checks length, order and each value exactly.
QJsonArray Numbers(std::initializer_list<double> values)
{
    QJsonArray out;
    for (double v : values)
        out.append(v);
    return out;
}

TEST(EvalCase, BandOfTheReferenceRangeExample)
{
    const CaseRun run = RunCase(R"({"op":"band","RANZ":10,"KXWE":[0,10,20,30,40,50,60,70,80,90],
        "KYWE":[1,2,3,4,5,6,7,8,9,10],"KYTR":[1,2,3,4,5,6,7,8,9,10],"KYMI":[0,0,0,0,0,0,0,0,0,0],
        "KYMA":[0,0,0,0,0,0,0,0,0,0],"HDEY":0,"TDEY":0,"HXGR1":10,"HXGR2":80,"Kx":1,"Ky":1,"My":0,
        "fromCurves":0,"useReferenceRange":-1})");
    // Stops the test here when the run failed, rather than letting each lookup below fail on an
    // empty result.
    ASSERT_EQ(run.exitCode, 0);
    const QJsonObject envelope = run.result.value(QStringLiteral("envelope")).toObject();
    // Flags come back as -1 for true and 0 for false.
    EXPECT_EQ(envelope.value(QStringLiteral("valid")).toInt(), -1);
    EXPECT_EQ(envelope.value(QStringLiteral("k")).toInt(), 2);
    // The range from 10 to 80 is 70 wide, and k = 2 segments make that 35 each.
    EXPECT_EQ(envelope.value(QStringLiteral("w")).toInt(), 35);
    EXPECT_EQ(envelope.value(QStringLiteral("segWidth")).toDouble(), 35.0);
    EXPECT_EQ(envelope.value(QStringLiteral("low")).toArray(), Numbers({2, 2}));
    EXPECT_EQ(envelope.value(QStringLiteral("high")).toArray(), Numbers({8, 9}));
    // The borders 10, 45 and 80 each appear twice, so that the plotted line can step vertically at
    // a border.
    EXPECT_EQ(envelope.value(QStringLiteral("plotX")).toArray(), Numbers({10, 10, 45, 45, 80, 80}));
    EXPECT_EQ(envelope.value(QStringLiteral("error")).toString(), QString());
    const QJsonObject trend = run.result.value(QStringLiteral("trend")).toObject();
    EXPECT_EQ(trend.value(QStringLiteral("valid")).toInt(), -1);
    // Pairs with plotX by index: the two points at x = 45 carry 8 and 9, which draws the step
    // between the segments.
    EXPECT_EQ(trend.value(QStringLiteral("plotHigh")).toArray(), Numbers({8, 8, 8, 9, 9, 9}));
}

TEST(EvalCase, ErrorsAreTheReportersText)
{
    const CaseRun run = RunCase(R"({"op":"band","RANZ":3,"KXWE":[0,10,20],"KYWE":[1,2,3],"KYTR":[1,2,3],
        "KYMI":[0,0,0],"KYMA":[0,0,0],"HDEY":1,"TDEY":0,"HXGR1":0,"HXGR2":20,"Kx":1,"Ky":0,"My":0,
        "fromCurves":0,"useReferenceRange":0})");
    // An error inside the evaluation is a regular result: the exit code stays 0 and the text
    // arrives in the envelope. Exit code 2 is for input the driver rejects.
    ASSERT_EQ(run.exitCode, 0);
    const QJsonObject envelope = run.result.value(QStringLiteral("envelope")).toObject();
    EXPECT_EQ(envelope.value(QStringLiteral("valid")).toInt(), 0);
    EXPECT_EQ(envelope.value(QStringLiteral("error")).toString(),
              QStringLiteral("Unknown exception in function: fkt_HkBerechneHuellkurve\r\n"
                             "Error message: Division by zero."));
}

TEST(EvalCase, TrackClassesClinchLimitsTolerance)
{
    // The first step has mode -1 and no curve, the second has mode 0 and a curve 10 above the
    // reference.
    CaseRun run = RunCase(R"({"op":"track","KXWE":[0,10,20],"KYWE":[100,100,100],"TGEW":1,"Mx":0,"My":0,
        "steps":[{"mode":-1,"X":[],"Y":[]},{"mode":0,"X":[0,10,20],"Y":[110,110,110]}]})");
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.result.value(QStringLiteral("weight")).toInt(), 256);
    const QJsonArray steps = run.result.value(QStringLiteral("steps")).toArray();
    ASSERT_EQ(steps.size(), 2);
    // The sums are the reference scaled by the weight: 100 * 256 = 25600.
    EXPECT_EQ(steps[0].toObject().value(QStringLiteral("KYSU")).toArray(), Numbers({25600, 25600, 25600}));
    // The new curve adds only its deviation from the reference, 110 - 100 = 10.
    EXPECT_EQ(steps[1].toObject().value(QStringLiteral("KYSU")).toArray(), Numbers({25610, 25610, 25610}));
    // 25610 / 256 is about 100.04, so as an integer the reference does not move yet.
    EXPECT_EQ(steps[1].toObject().value(QStringLiteral("KYWE")).toArray(), Numbers({100, 100, 100}));
    EXPECT_EQ(steps[1].toObject().value(QStringLiteral("result")).toInt(), -1);

    run = RunCase(R"({"op":"classes","L":0,"U":97,"values":[0,1.5,97.5,-0.5]})");
    ASSERT_EQ(run.exitCode, 0);
    const QJsonArray bounds = run.result.value(QStringLiteral("bounds")).toArray();
    const QJsonArray counts = run.result.value(QStringLiteral("counts")).toArray();
    ASSERT_EQ(bounds.size(), 100);
    ASSERT_EQ(counts.size(), 100);
    // The outer bounds lie 6 beyond the limits: 0 - 6 = -6 here and 97 + 6 = 103 at the other end.
    EXPECT_EQ(bounds[0].toDouble(), -6.0);
    EXPECT_EQ(bounds[99].toDouble(), 103.0);
    // The four values fall into four different classes: -0.5 below the lower limit into 0, the
    // limit 0 itself into 1, 1.5 into 2, and 97.5 above the upper limit into 98. No class holds
    // more than one, hence the maximum of 1.
    EXPECT_EQ(counts[0].toInt(), 1);
    EXPECT_EQ(counts[1].toInt(), 1);
    EXPECT_EQ(counts[2].toInt(), 1);
    EXPECT_EQ(counts[98].toInt(), 1);
    EXPECT_EQ(run.result.value(QStringLiteral("max")).toInt(), 1);

    // A flat curve lying exactly on the threshold t, the edge case between below and above.
    run = RunCase(R"({"op":"clinch","X":[0,1,2],"Y":[7.5,7.5,7.5],"t":7.5,"YMax":10,"YMin":0,"B":9})");
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.result.value(QStringLiteral("defaultRbd")).toDouble(), 7.5);
    EXPECT_EQ(run.result.value(QStringLiteral("returnXBelow")).toDouble(), 0.0);
    EXPECT_EQ(run.result.value(QStringLiteral("forwardXAbove")).toDouble(), 0.0);
    EXPECT_EQ(run.result.value(QStringLiteral("minY")).toDouble(), 7.5);

    // The RBD minimum 5 exceeds the maximum 4. Rules 1 to 4 belong to BPD, so the first RBD rule
    // is number 5.
    run = RunCase(R"({"op":"limits","bpd":[1,2,3,4],"rbd":[5,2,3,4]})");
    EXPECT_EQ(run.result.value(QStringLiteral("rule")).toInt(), 5);

    // Integer mode at the top of the 16-bit range; the lower limit is 32767 - 1 = 32766.
    run = RunCase(R"({"op":"tolerance","int":-1,"ref":[32767],"tolLow":[1],"tolHigh":[1]})");
    EXPECT_EQ(run.result.value(QStringLiteral("result")).toInt(), -1);
    EXPECT_EQ(run.result.value(QStringLiteral("lower")).toArray(), Numbers({32766}));
    run = RunCase(R"({"op":"tolerance","int":0,"ref":[1,2,3],"tolLow":[0.5,0.5,0.5],"tolHigh":[1,1,1]})");
    EXPECT_EQ(run.result.value(QStringLiteral("result")).toInt(), 4);
    // Each upper limit is the reference plus its tolerance: 1 + 1, 2 + 1, 3 + 1.
    EXPECT_EQ(run.result.value(QStringLiteral("upper")).toArray(), Numbers({2, 3, 4}));
}

TEST(EvalCase, FloatsHaveNineSignificantDigitsWithTiesToEven)
{
    // 3076.890625 lies exactly between 3076.89062 and 3076.89063: printed as C and Python print it.
    const CaseRun run = RunCase(R"({"op":"tolerance","int":0,"ref":[3076.890625,0.1,-2.5],"tolLow":[0,0,0],
        "tolHigh":[0,0,0]})");
    ASSERT_EQ(run.exitCode, 0);
    // Compares the printed text, since a parsed number would not show its digits. 0.1 prints as
    // 0.100000001 because that is the single-precision value to nine digits, and -2.5 shows that
    // no zeros are padded.
    EXPECT_TRUE(run.text.contains(R"("lower":[3076.89062,0.100000001,-2.5])")) << run.text.constData();
}

TEST(EvalCase, BadInputGetsAClearErrorAndExitCodeTwo)
{
    // Four ways to be rejected: no JSON at all, an unknown operation, a list with two instead of
    // four limits, and a band that comes without its arrays.
    for (const QByteArray& json : {QByteArray("not json"), QByteArray(R"({"op":"fly"})"),
                                   QByteArray(R"({"op":"limits","bpd":[1,2],"rbd":[1,2,3,4]})"),
                                   QByteArray(R"({"op":"band","RANZ":70000})")}) {
        const CaseRun run = RunCase(json);
        EXPECT_EQ(run.exitCode, 2) << json.constData();
        EXPECT_FALSE(run.result.value(QStringLiteral("error")).toString().isEmpty()) << json.constData();
    }
}

}  // namespace

TEST(EvalCase, ReferenceFromTickedCurves)
{
    // Entries 1 and 2 ticked and merged, entry 3 unticked; curve 2 runs backward once.
    CaseRun run = RunCase(R"({"op":"reference","HSTA":1,"curves":[
        {"X":[0,1,2,3],"Y":[1000,1002,1004,1006],"Mx":0,"My":0,"Kx":0.05,"Ky":0.5,"ticked":true},
        {"X":[0,1,2,3],"Y":[1011,1013,1015,1017],"Mx":0,"My":0,"Kx":0.05,"Ky":0.5,"ticked":-1,
         "SX":[0,0.05,0.04,0.15]},
        {"X":[0,1,2,3],"Y":[0,0,0,0],"Mx":0,"My":0,"Kx":0.05,"Ky":0.5,"ticked":false}]})");
    ASSERT_EQ(run.exitCode, 0) << run.text.constData();
    // A reference to the member, not a copy: after run is assigned again below, r would show the
    // new result.
    const QJsonObject& r = run.result;
    EXPECT_EQ(r.value(QStringLiteral("result")).toInt(), -1);
    EXPECT_EQ(r.value(QStringLiteral("RANZ")).toInt(), 4);
    EXPECT_EQ(r.value(QStringLiteral("KXWE")).toArray(), Numbers({0, 1, 2, 3}));
    // Sums of the two ticked curves only: 1000 + 1011 = 2011.
    EXPECT_EQ(r.value(QStringLiteral("KYSU")).toArray(), Numbers({2011, 2015, 2019, 2023}));
    // Integer means without the fraction: 2011 / 2 = 1005.5 becomes 1005.
    EXPECT_EQ(r.value(QStringLiteral("KYWE")).toArray(), Numbers({1005, 1007, 1009, 1011}));
    EXPECT_EQ(r.value(QStringLiteral("refMin")).toArray(), Numbers({1000, 1002, 1004, 1006}));
    EXPECT_EQ(r.value(QStringLiteral("refMax")).toArray(), Numbers({1011, 1013, 1015, 1017}));
    // KYMI and KYMA are distances from the mean, not absolute values: 1005 - 1000 = 5 down and
    // 1011 - 1005 = 6 up.
    EXPECT_EQ(r.value(QStringLiteral("KYMI")).toArray(), Numbers({5, 5, 5, 5}));
    EXPECT_EQ(r.value(QStringLiteral("KYMA")).toArray(), Numbers({6, 6, 6, 6}));
    // The mean scaled by Ky: 1005 * 0.5 = 502.5.
    EXPECT_EQ(r.value(QStringLiteral("sngRefY")).toArray(), Numbers({502.5, 503.5, 504.5, 505.5}));
    // Cast to float because a single-precision 0.05 differs from the double 0.05.
    EXPECT_EQ(static_cast<float>(r.value(QStringLiteral("XMinLimit")).toDouble()), 0.05F);
    EXPECT_EQ(static_cast<float>(r.value(QStringLiteral("XMaxLimit")).toDouble()), 0.1F);
    EXPECT_EQ(r.value(QStringLiteral("refValid")).toInt(), -1);
    // The lowest and highest ticked values times Ky: 1000 * 0.5 = 500 and 1017 * 0.5 = 508.5.
    EXPECT_EQ(r.value(QStringLiteral("bandMin")).toDouble(), 500.0);
    EXPECT_EQ(r.value(QStringLiteral("bandMax")).toDouble(), 508.5);
    // Unticked curves count here as well.
    EXPECT_EQ(r.value(QStringLiteral("curveCount")).toInt(), 3);
    EXPECT_EQ(r.value(QStringLiteral("notes")).toInt(), 1);
    EXPECT_EQ(r.value(QStringLiteral("error")).toString(), QString());

    // One X against two Y values is rejected as bad input.
    run = RunCase(R"({"op":"reference","HSTA":1,"curves":[{"X":[0],"Y":[1,2],"Mx":0,"My":0,"Kx":1,"Ky":1,
        "ticked":true}]})");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_FALSE(run.result.value(QStringLiteral("error")).toString().isEmpty());
}

TEST(EvalCase, ClinchOpenAndAcceptOfTheIssuesExamples)
{
    // Shared by the opening and both accept runs, so that their thresholds can be compared.
    const QByteArray curve =
        R"("X":[0,1,2,3,4,5],"Y":[0,0.5,0.75,1,2,10],"RX":[5,4.5,4.2,4],"RY":[10,5,1,0])";
    CaseRun run = RunCase(R"({"op":"clinch-open",)" + curve + "}");
    ASSERT_EQ(run.exitCode, 0) << run.text.constData();
    const QJsonObject& r = run.result;
    // A quarter of the highest Y, 10 / 4; the BPD threshold starts at half of that and the step is
    // a hundredth of it.
    EXPECT_EQ(r.value(QStringLiteral("thresholdMax")).toDouble(), 2.5);
    EXPECT_EQ(r.value(QStringLiteral("bpdThreshold")).toDouble(), 1.25);
    // Fits a quarter of the way from the BPD threshold up to 10: 1.25 + 8.75 / 4 = 3.4375.
    EXPECT_EQ(r.value(QStringLiteral("rbdThreshold")).toDouble(), 3.4375);
    EXPECT_FLOAT_EQ(static_cast<float>(r.value(QStringLiteral("thresholdStep")).toDouble()), 0.025F);
    EXPECT_FLOAT_EQ(static_cast<float>(r.value(QStringLiteral("valueStep")).toDouble()), 5.0F / 150.0F);
    const QJsonObject bpd = r.value(QStringLiteral("bpd")).toObject();
    // The first point at or above 1.25 is Y = 2 at X = 4. That point itself is taken;
    // interpolation would give 3.25.
    EXPECT_EQ(bpd.value(QStringLiteral("x")).toDouble(), 4.0);
    const QJsonArray limits = bpd.value(QStringLiteral("limits")).toArray();
    ASSERT_EQ(limits.size(), 4);
    // Distances of 0.1 and 0.05 on both sides of x = 4, in the order minimum, warning minimum,
    // warning maximum, maximum.
    const double expected[] = {3.9, 3.95, 4.05, 4.1};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(limits[i].toDouble(), expected[i], 1e-6) << i;
    EXPECT_EQ(r.value(QStringLiteral("error")).toString(), QString());

    // 2.51 lies just above the largest allowed threshold 2.5, so nothing is accepted and the box
    // names the range with the unit.
    run = RunCase(R"({"op":"clinch-accept",)" + curve + R"(,"bpdThreshold":2.51,"rbdValue":1,"bpdValue":2,"unitY":"kN"})");
    ASSERT_EQ(run.exitCode, 0) << run.text.constData();
    EXPECT_EQ(run.result.value(QStringLiteral("accepted")).toInt(), 0);
    EXPECT_EQ(run.result.value(QStringLiteral("box")).toString(),
              QStringLiteral("TMT threshold | The entered value for TMT threshold is invalid!\r\n"
                             "The value must range between ' 0.0 kN ' and ' 2.5 kN '."));
    run = RunCase(R"({"op":"clinch-accept",)" + curve + R"(,"bpdThreshold":2,"rbdValue":1.23456,"bpdValue":2,"unitY":"kN"})");
    ASSERT_EQ(run.exitCode, 0) << run.text.constData();
    EXPECT_EQ(run.result.value(QStringLiteral("accepted")).toInt(), -1);
    // Follows the entered threshold 2 by the same relation as on opening: 2 + 8 / 4 = 4.
    EXPECT_EQ(run.result.value(QStringLiteral("rbdThreshold")).toDouble(), 4.0);
    // The entered 1.23456 comes back rounded to three decimals.
    EXPECT_EQ(static_cast<float>(run.result.value(QStringLiteral("rbdValue")).toDouble()), 1.235F);
    EXPECT_EQ(run.result.value(QStringLiteral("box")).toString(), QString());

    // Two X values against one Y value, and an empty return curve, end in exit code 2.
    run = RunCase(R"({"op":"clinch-open","X":[0,1],"Y":[0],"RX":[],"RY":[]})");
    EXPECT_EQ(run.exitCode, 2);
}
