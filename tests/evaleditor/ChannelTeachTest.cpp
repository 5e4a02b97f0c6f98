// The channel teach-ins against a simulated station: the sensor-test reference value and the lower
// and upper calibration values of X and Y, with the boxes answered by script. Each case checks the
// commands the station carried out (a refused command is not among them), the boxes, the editor's
// field, the result and what the instrument holds afterwards.

#include "TransferTestSupport.h"

#include "evaleditor/modChannelTeach.h"
#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "records/DeviceSlot.h"
#include "settings/modRegistry.h"
#include "sim/SimFaults.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modErrorTrap.h"

#include <QElapsedTimer>

#include <cctype>
#include <string>
#include <vector>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// The result the teach-ins hand on when the station refuses "MEFR! 0" at the start or "MEFR! 1" at
// the end.
constexpr int16_t kRefused = kLinkProtocolError;

// One refusal the station is told to make. The prefix is matched against the start of a command,
// so {"SETX?", 1, 1} lets the first read through and refuses the second.
struct Fault {
    const char* prefix;
    int count;
    int skip = 0;  ///< matches let through first
};

class ChannelTeachTest : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        // The change tracking is global; each case has to start with nothing loaded and nothing
        // changed.
        resetEditorChanges();
        setErrorReporter([this](const QString& message, int32_t, int16_t) { reports << message; });
    }
    void TearDown() override
    {
        // The reporter writes to a member of this fixture, so it is taken away before the fixture
        // goes.
        setErrorReporter({});
        TransferTest::TearDown();
    }

    /// A station at 127.0.0.2 (piezo: hardware field 1 odd), addressed as the current device.
    int16_t Station(bool piezo = false, const QString& version = QStringLiteral("201203"))
    {
        const int16_t slot = AddUdpStation(QStringLiteral("127.0.0.2"), QStringLiteral("10000001"), QStringLiteral("Press 1"),
                                           [&](sim::StationConfig& c) {
                                               c.torm[0] = piezo ? 1 : 0;
                                               c.version = version;
                                               // The signals come back as the taught values: 1.5 on
                                               // X gives "ref=1.500", and 0.5 on Y gives
                                               // "ref=0.500" or "low=0.500".
                                               c.signalX = 1.5;
                                               c.signalY = 0.5;
                                           });
        // The teach functions take no slot argument; they work on the device set here.
        commContext().intCurrentDevice = slot;
        return slot;
    }
    void Refuse(int16_t slot, const std::vector<Fault>& faults)
    {
        for (const Fault& f : faults) {
            sim::FaultRule rule(sim::FaultKind::Refuse, QByteArray(f.prefix));
            rule.count = f.count;
            rule.skip = f.skip;
            TransferTest::Station(slot)->faults().add(rule);
        }
    }
    TeachField Field(const char* name)
    {
        // Keeps only the pointer to the name, so the name must outlive the returned function; the
        // tests pass string literals.
        return [this, name](const QString& text) { fields << QString::fromLatin1(name) + QLatin1Char('=') + text; };
    }

    QStringList fields;   ///< the editor fields written: "name=text"
    QStringList reports;  ///< the error reports
};

QString Param(sim::InstrumentStation* s, const char* key) { return QString::fromLatin1(s->parameter(key)); }

/// A case's name as a test name: its letters and digits.
std::string CaseName(const char* name)
{
    // The test framework accepts only letters, digits and underscores in a name. A run of other
    // characters becomes one underscore, so "Y lower, strain gauge 2.5 V" turns into
    // "Y_lower_strain_gauge_2_5_V". Two cases whose names differ only in punctuation would
    // collide.
    std::string out;
    for (const char* p = name; *p; ++p) {
        // The cast is needed because isalnum is undefined for a negative char.
        if (std::isalnum(static_cast<unsigned char>(*p)))
            out += *p;
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    return out;
}

// ---- Sensor-test reference value ----------------------------------------------------------------

struct SensorCase {
    const char* name;
    const char* channel;
    std::vector<int> answers;       ///< the two questions (default Yes)
    // Commands the station refuses. They do not show up in the expected command list.
    std::vector<Fault> faults;
    int16_t result;
    QStringList commands;
    QStringList captions;           ///< boxes after the questions
    QStringList written;
    const char* held;               ///< the channel's STW afterwards
};

std::vector<SensorCase> SensorCases()
{
    const QString ask = QStringLiteral("Teach-In Reference Value Channel X");
    const QString error = QStringLiteral("Error Teach-In Reference Point Channel X");
    const QString link = QStringLiteral("Error message");  // the link's report of a refusal
    // The first read fetches the old value, 0.25, and the second the taught one for the editor's
    // field; then the old value is written back. A refused second read therefore still restores
    // 0.25 but leaves the field empty. A refused restore leaves 1.500 in the instrument. Once
    // "MEFR! 0" has been accepted, "MEFR! 1" follows on every path; if it is refused, nothing else
    // is sent.
    return {
        {"taught", "X", {}, {}, 1,
         {"MEFR! 0", "SETX?", "SETX!", "SETX?", "STWX! 0.25", "MEFR! 1"}, {ask, ask, "Teach-In channel X executed"},
         {"ref=1.500"}, "0.25"},
        {"declined", "X", {vbNo}, {}, -1, {}, {ask}, {}, "0.25"},
        {"not on a reference point", "X", {vbYes, vbNo}, {}, 1, {"MEFR! 0", "MEFR! 1"}, {ask, ask}, {}, "0.25"},
        {"first read refused", "X", {}, {{"SETX?", 1}}, 1, {"MEFR! 0", "MEFR! 1"}, {ask, ask, link, error}, {}, "0.25"},
        {"teach refused", "X", {}, {{"SETX!", 1}}, 1, {"MEFR! 0", "SETX?", "MEFR! 1"}, {ask, ask, link, error}, {}, "0.25"},
        {"second read refused", "X", {}, {{"SETX?", 1, 1}}, 1, {"MEFR! 0", "SETX?", "SETX!", "STWX! 0.25", "MEFR! 1"},
         {ask, ask, link, error}, {}, "0.25"},
        {"restore refused", "X", {}, {{"STWX!", 1}}, 1, {"MEFR! 0", "SETX?", "SETX!", "SETX?", "MEFR! 1"},
         {ask, ask, link, error}, {"ref=1.500"}, "1.500"},
        {"measuring not held", "X", {}, {{"MEFR! 0", 1}}, kRefused, {}, {ask, link}, {}, "0.25"},
        {"channel Y", "Y", {}, {}, 1, {"MEFR! 0", "SETY?", "SETY!", "SETY?", "STWY! 0.25", "MEFR! 1"},
         {"Teach-In Reference Value Channel Y", "Teach-In Reference Value Channel Y", "Teach-In channel Y executed"},
         {"ref=0.500"}, "0.25"},
    };
}

class SensorTeach : public ChannelTeachTest, public ::testing::WithParamInterface<SensorCase> {};

TEST_P(SensorTeach, Case)
{
    const SensorCase& c = GetParam();
    const int16_t slot = Station();
    sim::InstrumentStation* station = TransferTest::Station(slot);
    // The old value differs from both signals, so a restored value cannot be mistaken for a taught
    // one.
    station->setParameter(QByteArray("STW") + c.channel, "0.25");
    Refuse(slot, c.faults);
    // Answers are queued before the call, because the boxes open inside it; a question without a
    // queued answer gets Yes.
    for (int a : c.answers)
        ui->msgBoxAnswers << a;
    const int16_t result = fkt_MeasureSensorTestTeach(QString::fromLatin1(c.channel), Field("ref"));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Commands(slot), c.commands);
    EXPECT_EQ(BoxCaptions(), c.captions);
    EXPECT_EQ(fields, c.written);
    EXPECT_EQ(Param(station, QByteArray("STW").append(c.channel).constData()), QLatin1String(c.held));
    // A result of 1 means measuring was switched on again, and only then does the tracking of
    // changes resume. Declining (-1) or a refused "MEFR! 0" leaves it off.
    EXPECT_EQ(editorChanges().intProgramLoaded, result == 1 ? kTrue : kFalse) << "tracking on after MEFR! 1";
}

INSTANTIATE_TEST_SUITE_P(Table, SensorTeach, ::testing::ValuesIn(SensorCases()),
                         [](const auto& info) { return CaseName(info.param.name); });

TEST_F(ChannelTeachTest, SensorTestBoxTexts)
{
    // The texts of the taught case's boxes.
    Station();
    fkt_MeasureSensorTestTeach(QStringLiteral("X"), Field("ref"));
    ASSERT_EQ(ui->boxes.size(), 3);
    EXPECT_EQ(ui->boxes[0].text, QStringLiteral("Do you really want to perform a Teach-In of the reference value for channel X ?"));
    EXPECT_EQ(ui->boxes[0].style, vbYesNo | vbQuestion);
    EXPECT_EQ(ui->boxes[1].text, QStringLiteral("Is the sensor located on a reference point?"));
    EXPECT_TRUE(ui->boxes[2].text.startsWith(QStringLiteral("Teach-In of the X-channel Reference Point executed!\r\n\r\nPlease note")));
    EXPECT_EQ(ui->boxes[2].style, vbInformation);
}

// ---- Calibration values -------------------------------------------------------------------------

struct CalibrationCase {
    const char* name;
    const char* channel;
    // Selects the field that is written, low or high, and the word in the command: "UNTEN" for the
    // lower point, "OBEN" for the upper.
    uint8_t point;
    bool piezo;
    // The editor's sensor choice. It decides which setting is sent to the instrument for the
    // duration of the teach-in.
    ChannelSensorControls sensor;
    std::vector<Fault> faults;
    std::vector<int> answers;        ///< system boxes (default Yes / OK)
    std::vector<int> ownAnswers;     ///< the program's own box (the change warning)
    // Leaves out the questions, the signal request, the change warning and the closing box. Error
    // boxes still appear.
    bool messagesOff;
    bool programChanged;
    // 1 as soon as the closing "MEFR! 1" was accepted, even if the teach-in itself failed or was
    // cancelled; 0 when the first question was declined.
    int16_t result;
    QStringList commands;
    QStringList captions;
    QStringList written;
    // Number of calls of the error reporter, which are counted apart from the boxes.
    int reports;
};

// Leads to "YDMS! 2.5V,2.000,50.000,40.000": the first option gives 2.5 V, followed by rating, end
// value and used range with three decimals.
ChannelSensorControls StrainGauge25()
{
    ChannelSensorControls s;
    s.cboSensorTypeY = 1;
    s.optExcitationY1 = true;
    s.txtYdmsRating = QStringLiteral("2");
    s.txtYdmsEnd = QStringLiteral("50");
    s.txtYdmsUse = QStringLiteral("40");
    return s;
}

// Leads to "XNOR! 10V" on channel X.
ChannelSensorControls StandardSignal10V()
{
    ChannelSensorControls s;
    s.cboSensorTypeX = 1;
    s.cboSensorRangeX = 1;
    return s;
}

std::vector<CalibrationCase> CalibrationCases()
{
    const QString askY = QStringLiteral("Teach-In Calibration Value Channel Y");
    const QString signalY = QStringLiteral("Teach-In channel Y");
    const QString doneY = QStringLiteral("Teach-In channel Y executed");
    const QString errorY = QStringLiteral("Error Teach-In Channel Y");
    const QString link = QStringLiteral("Error message");  // the link's report of a refusal (not while
                                                           // answers of several instruments are accepted)
    const QStringList restoreY = {"YDMS! 5,1.500,100.000,100.000", "SKAY! 0.000,100.000", "KALY! 0.048,0.919", "DOHY!"};
    // The three reads fetch what is needed for the restore, so they must come before the first
    // write. The scale and calibration values are written again after the sensor setting.
    const QStringList setupY = {"MEFR! 0", "KALY?", "SKAY?", "YDMS?", "YDMS! 2.5V,2.000,50.000,40.000",
                                "SKAY! 0.000,100.000", "KALY! 0.048,0.919"};
    // A piezo station has no strain gauge setting to read or to change, so "YDMS" is missing here
    // and in its restore.
    const QStringList piezoSetupY = {"MEFR! 0", "KALY?", "SKAY?", "SKAY! 0.000,100.000", "KALY! 0.048,0.919"};
    const QStringList piezoRestoreY = {"SKAY! 0.000,100.000", "KALY! 0.048,0.919", "DOHY!"};
    // With untouched controls a station that is not piezo gets "YNOR!" as its sensor setting, as
    // in the case with refused calibration values.
    const ChannelSensorControls noSetting;
    // The row shows how far the sequence had come. If one of the reads is refused, nothing has
    // been changed yet and only "MEFR! 1" follows. After the first write a failure leads through
    // the whole restore, so a refused "MKLY!" skips "DOHY!" and the read of the new value but not
    // the restore. If the restore itself is refused, its remaining commands are dropped, one error
    // is reported and "MEFR! 1" is still sent.
    return {
        {"Y lower, strain gauge 2.5 V", "Y", kTeachPointLower, false, StrainGauge25(), {}, {}, {}, false, false, 1,
         setupY + QStringList{"MKLY! UNTEN", "DOHY!", "KALY?"} + restoreY + QStringList{"MEFR! 1"},
         {askY, signalY, doneY}, {"low=0.500"}, 0},
        {"X upper, standard signal 10 V", "X", kTeachPointUpper, false, StandardSignal10V(), {}, {}, {}, false, false, 1,
         {"MEFR! 0", "KALX?", "SKAX?", "XNOR?", "XNOR! 10V", "SKAX! 0.000,10.000", "KALX! 0.035,2.547", "MKLX! OBEN",
          "DOHX!", "KALX?", "XPOT!", "SKAX! 0.000,10.000", "KALX! 0.035,2.547", "DOHX!", "MEFR! 1"},
         {"Teach-In Calibration Value Channel X", "Teach-In channel X", "Teach-In channel X executed"}, {"high=1.500"}, 0},
        {"piezo lower", "Y", kTeachPointLower, true, noSetting, {}, {}, {}, false, false, 1,
         piezoSetupY + QStringList{"PIKZ! 1", "PIKZ! 0", "MKLY! UNTEN", "DOHY!", "KALY?"} + piezoRestoreY
             + QStringList{"MEFR! 1"},
         {askY, signalY, doneY}, {"low=0.500"}, 0},
        {"piezo upper", "Y", kTeachPointUpper, true, noSetting, {}, {}, {}, false, false, 1,
         piezoSetupY + QStringList{"MKLY! OBEN", "DOHY!", "KALY?"} + piezoRestoreY + QStringList{"MEFR! 1"},
         {askY, signalY, doneY}, {"high=0.500"}, 0},
        {"upper point refused: overrange, restored", "Y", kTeachPointUpper, false, StrainGauge25(), {{"MKLY", 1}}, {}, {},
         false, false, 1, setupY + restoreY + QStringList{"MEFR! 1"}, {askY, signalY, errorY}, {}, 0},
        {"upper point refused with messages off", "Y", kTeachPointUpper, false, StrainGauge25(), {{"MKLY", 1}}, {}, {},
         true, false, 1, setupY + restoreY + QStringList{"MEFR! 1"}, {errorY}, {}, 0},
        {"lower point refused: restored, no overrange box", "Y", kTeachPointLower, false, StrainGauge25(), {{"MKLY", 1}},
         {}, {}, false, false, 1, setupY + restoreY + QStringList{"MEFR! 1"}, {askY, signalY}, {}, 0},
        {"calibration values refused: restored", "Y", kTeachPointLower, false, noSetting, {{"KALY!", 1}}, {}, {}, false,
         false, 1,
         QStringList{"MEFR! 0", "KALY?", "SKAY?", "YDMS?", "YNOR!", "SKAY! 0.000,100.000"} + restoreY + QStringList{"MEFR! 1"},
         {askY, signalY, link}, {}, 0},
        {"messages off", "Y", kTeachPointLower, false, StrainGauge25(), {}, {}, {}, true, true, 1,
         setupY + QStringList{"MKLY! UNTEN", "DOHY!", "KALY?"} + restoreY + QStringList{"MEFR! 1"}, {}, {"low=0.500"}, 0},
        {"changed program, OK", "Y", kTeachPointLower, false, StrainGauge25(), {}, {}, {1}, false, true, 1,
         {"MEFR! 0", "MEFR! 1"}, {askY}, {}, 0},
        {"changed program, Ignore", "Y", kTeachPointLower, false, StrainGauge25(), {}, {}, {2}, false, true, 1,
         setupY + QStringList{"MKLY! UNTEN", "DOHY!", "KALY?"} + restoreY + QStringList{"MEFR! 1"},
         {askY, signalY, doneY}, {"low=0.500"}, 0},
        {"declined", "Y", kTeachPointLower, false, StrainGauge25(), {}, {vbNo}, {}, false, false, 0, {}, {askY}, {}, 0},
        {"signal request cancelled", "Y", kTeachPointLower, false, StrainGauge25(), {}, {vbYes, vbCancel}, {}, false, false,
         1, {"MEFR! 0", "MEFR! 1"}, {askY, signalY}, {}, 0},
        {"calibration values unread", "Y", kTeachPointLower, false, StrainGauge25(), {{"KALY?", 1}}, {}, {}, true, false, 1,
         {"MEFR! 0", "MEFR! 1"}, {link, errorY}, {}, 0},
        {"scale values unread", "Y", kTeachPointLower, false, StrainGauge25(), {{"SKAY?", 1}}, {}, {}, true, false, 1,
         {"MEFR! 0", "KALY?", "MEFR! 1"}, {link, errorY}, {}, 0},
        {"sensor setting unread: nothing to restore", "Y", kTeachPointLower, false, StrainGauge25(), {{"YDMS?", 1}}, {},
         {}, true, false, 1, {"MEFR! 0", "KALY?", "SKAY?", "MEFR! 1"}, {link}, {}, 0},
        {"restore refused: reported", "Y", kTeachPointLower, false, StrainGauge25(), {{"YDMS! 5,", 1}}, {}, {}, true, false,
         1, setupY + QStringList{"MKLY! UNTEN", "DOHY!", "KALY?", "MEFR! 1"}, {}, {"low=0.500"}, 1},
        {"final MEFR! 1 refused", "Y", kTeachPointLower, false, StrainGauge25(), {{"MEFR! 1", 1}}, {}, {}, true, false,
         kRefused, setupY + QStringList{"MKLY! UNTEN", "DOHY!", "KALY?"} + restoreY, {}, {"low=0.500"}, 0},
    };
}

class CalibrationTeach : public ChannelTeachTest, public ::testing::WithParamInterface<CalibrationCase> {};

TEST_P(CalibrationTeach, Case)
{
    const CalibrationCase& c = GetParam();
    const int16_t slot = Station(c.piezo);
    sim::InstrumentStation* station = TransferTest::Station(slot);
    Refuse(slot, c.faults);
    // Written in both directions, so that a case does not depend on what the setting held before.
    sub_RegistrySaveSetting(kProgramTeachInMessagesOff, c.messagesOff ? QStringLiteral("1") : QStringLiteral("0"));
    // Makes the change warning appear, unless messages are off. OK (1) ends the teach-in with only
    // "MEFR! 0" and "MEFR! 1" sent, while Ignore (2) carries on as if nothing had been changed.
    if (c.programChanged)
        editorChanges().intProgramChanged[1] = kTrue;
    for (int a : c.answers)
        ui->msgBoxAnswers << a;
    // The change warning is the program's own message window with its own queue of answers; values
    // put into msgBoxAnswers would not reach it.
    for (int a : c.ownAnswers)
        ui->messageAnswers << a;
    QElapsedTimer clock;
    // -1 stands for a command that was not carried out, which is so for both times in every case
    // but the lower piezo point.
    qint64 pikz1 = -1;
    qint64 pikz0 = -1;
    // The signal comes when the station carries a command out, so the times are those of the
    // instrument's side and not of the sending.
    QObject::connect(station, &sim::InstrumentStation::commandExecuted, station, [&](const QByteArray& command, int) {
        if (command.trimmed() == "PIKZ! 1")
            pikz1 = clock.elapsed();
        if (command.trimmed() == "PIKZ! 0")
            pikz0 = clock.elapsed();
    });
    // Has to run before the teach-in starts, since the handler above reads it.
    clock.start();
    const int16_t result =
        fkt_MeasureMKL_x_y(QString::fromLatin1(c.channel), c.point, Field("low"), Field("high"), c.sensor);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Commands(slot), c.commands);
    EXPECT_EQ(BoxCaptions(), c.captions);
    EXPECT_EQ(fields, c.written);
    EXPECT_EQ(reports.size(), c.reports) << reports.join(QLatin1Char('|')).toStdString();
    // The teach-in accepts answers of several instruments for part of its course, and a refusal in
    // that part raises no link box; that is why a refused "MKLY!" shows none while a refused
    // "KALY!" does. The switch must be off again on every way out.
    EXPECT_EQ(commContext().intMultiAnswerOk, kFalse) << "answers of several instruments reported again";
    // A result of 1 is not enough here: after a failed restore the tracking stays off although
    // "MEFR! 1" was accepted.
    EXPECT_EQ(editorChanges().intProgramLoaded, c.result == 1 && c.reports == 0 ? kTrue : kFalse)
        << "tracking on after a normal ending";
    if (pikz1 >= 0) {
        // The 5 ms allow for the rounding of timer and clock. If "PIKZ! 0" had not come at all,
        // pikz0 would still be -1, the difference negative and the check would fail.
        EXPECT_GE(pikz0 - pikz1, kPiezoZeroWaitMs - 5) << "the piezo zeroing holds half a second";
    }
    // The instrument holds what it held before (a restore refused leaves the teach's setting).
    if (c.reports == 0) {
        const QByteArray ch(c.channel);
        const QString kal = Param(station, ("KAL" + ch).constData());
        // The same numbers as in the restore commands of the table, so this shows that they
        // arrived and that the taught point did not stay in the instrument.
        EXPECT_EQ(kal, ch == "X" ? QStringLiteral("0.035,2.547") : QStringLiteral("0.048,0.919"));
        if (ch == "Y") {
            // The station's own record has one more value in front than the restore command, which
            // sends only "5,1.500,100.000,100.000".
            EXPECT_EQ(Param(station, "YDMS"), QStringLiteral("1,5,1.500,100.000,100.000"));
        } else {
            // Only the first value is compared. It has to be 0 again after "XPOT!" has undone the
            // "XNOR! 10V" of the teach-in.
            EXPECT_EQ(Param(station, "XNOR").left(2), QStringLiteral("0,"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CalibrationTeach, ::testing::ValuesIn(CalibrationCases()),
                         [](const auto& info) { return CaseName(info.param.name); });

TEST_F(ChannelTeachTest, CalibrationBoxesAndOldFirmware)
{
    // Firmware before 200304 applies a point with "DOK".
    const int16_t slot = Station(false, QStringLiteral("200303"));
    // With a changed program and the queued answer 2, Ignore, the warning appears and the teach-in
    // still runs to its end, so one call shows all the texts.
    editorChanges().intProgramChanged[1] = kTrue;
    ui->messageAnswers << 2;
    EXPECT_EQ(fkt_MeasureMKL_x_y(QStringLiteral("X"), kTeachPointUpper, Field("low"), Field("high"), StandardSignal10V()), 1);
    // Applied twice: once after the point is taught and once at the end of the restore, where
    // newer firmware gets "DOHX!".
    EXPECT_EQ(Starting(Commands(slot), QStringLiteral("DO")), QStringList({"DOKX!", "DOKX!"}));
    // The question, the signal request and the closing box. The change warning is not among them,
    // because it is recorded in ui->messages.
    ASSERT_EQ(ui->boxes.size(), 3);
    EXPECT_EQ(ui->boxes[0].text, QStringLiteral("Do you really want to Teach-In the UPPER calibration value of channel X?\r\n"
                                                 "Wait then with put on the calibration value till request!"));
    EXPECT_EQ(ui->boxes[0].style, vbYesNo);
    EXPECT_EQ(ui->boxes[1].text, QStringLiteral("Please set the signal on the X-Channel to the UPPER calibration value level "
                                                 "and click the button 'OK'!"));
    EXPECT_EQ(ui->boxes[1].style, vbOKCancel);
    EXPECT_TRUE(ui->boxes[2].text.startsWith(QStringLiteral("Teach-In of the UPPER calibration value of channel X executed!\r\n\r\n")));
    ASSERT_EQ(ui->messages.size(), 1);
    const MessageRequest& warning = ui->messages[0];
    EXPECT_EQ(warning.title, QStringLiteral("Execute Teach-In"));
    EXPECT_TRUE(warning.message.startsWith(QStringLiteral("The settings of channel X has been changed!\r\nBefore using")));
    EXPECT_EQ(warning.button1, QStringLiteral("    OK    "));
    EXPECT_EQ(warning.button2, QStringLiteral(" Ignore "));
    EXPECT_TRUE(warning.button3.isEmpty());
    EXPECT_EQ(warning.style, 64);
    // The focus is on the second button, Ignore, the one that the queued answer 2 presses.
    EXPECT_EQ(warning.focusButton, 2);
    EXPECT_TRUE(warning.valueName.isEmpty());
}

}  // namespace
