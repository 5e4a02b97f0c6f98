// The routines the program transfers share: the reset before a program is written, the curve
// scaling and switch-point splitters, and the envelope switch-off.

#include "TransferTestSupport.h"
#include "common/TestSupport.h"

#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modSerialSps.h"
#include "paramxfer/modProgramTransfer.h"
#include "paramxfer/modTransferProgress.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QLocale>
#include <QSettings>

using namespace tormelle;
using namespace tormelle::test;

// Gives each test cleared cycle and envelope records and one simulated station. Its slot is also
// made the current device, so routines that take the slot and routines that read intCurrentDevice
// meet the same instrument.
class ProgramTransfer : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        resetMeasCycleData();
        resetEnvelopeEditState();
        slot = AddUdpStation(QStringLiteral("127.0.0.2"), QStringLiteral("20240001"), QStringLiteral("Press"));
        commContext().intCurrentDevice = slot;
    }
    int16_t slot = 0;
};

// Whether the reset went out is judged by the growth of the station's command list, not by the
// result alone. Value 1, a missing value and an unreadable one send it; 0 and 2 hold it back, and
// the call then returns 1.
TEST_F(ProgramTransfer, TheResetBeforeAProgramIsWrittenFollowsItsSetting)
{
    struct Case {
        const char* stored;  ///< nullptr: the value is missing
        bool sent;
    };
    // The missing case has to stay first: the loop stores values but deletes none, so after "1"
    // the setting exists for the rest of the test.
    const Case cases[] = {{nullptr, true}, {"1", true}, {"0", false}, {"2", false}, {"on", true}};
    for (const Case& c : cases) {
        if (c.stored)
            sub_RegistrySaveSetting(QString::fromLatin1(kValueResetProgramBefore), QString::fromLatin1(c.stored));
        // The list keeps the commands of earlier cases; without the old length, a "DEFP! 3" from
        // the case before would pass for a new one.
        const qsizetype before = Commands(slot).size();
        const int16_t result = fkt_DataResetProgramBeforeUpload(slot, 3);
        const bool sent = Commands(slot).size() > before;
        EXPECT_EQ(sent, c.sent) << (c.stored ? c.stored : "missing");
        if (sent)
            EXPECT_EQ(Commands(slot).last(), QStringLiteral("DEFP! 3"));
        else
            EXPECT_EQ(result, 1);
    }
}

// Runs six unusable texts in both modes with two programs each. The second program shows that the
// reset is still sent while the message is not repeated.
TEST_F(ProgramTransfer, AResetSettingThatIsNoByteKeepsTheResetOnAndIsNamedOnceWithTheStoreFile)
{
    const QString name = QString::fromLatin1(kValueResetProgramBefore);
    const QString file = QDir::toNativeSeparators(registryStore().settings().fileName());
    const auto told = [this] {
        QStringList texts;
        for (const auto& box : ui->boxes)
            texts << box.text;
        for (const auto& notice : ui->notices)
            texts << notice.text;
        return texts;
    };
    // A sound value first: what an earlier read told is forgotten.
    sub_RegistrySaveSetting(name, QStringLiteral("1"));
    fkt_DataResetProgramBeforeUpload(slot, 3);
    for (const bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "nobody attends" : "a person attends");
        for (const QString& stored : {QStringLiteral("on"), QString(), QStringLiteral("1.5"), QStringLiteral("-1"),
                                      QStringLiteral("256"), QStringLiteral("0x1")}) {
            SCOPED_TRACE(stored.toStdString());
            // Each text differs from the one stored before it, so a message of its own is due
            // every time.
            sub_RegistrySaveSetting(name, stored);
            ui->boxes.clear();
            ui->notices.clear();
            const UnattendedScope scope(unattended);
            for (int16_t program : {int16_t(3), int16_t(4)}) {
                const qsizetype before = Commands(slot).size();
                fkt_DataResetProgramBeforeUpload(slot, program);
                ASSERT_GT(Commands(slot).size(), before) << "the reset stays on";
                EXPECT_EQ(Commands(slot).last(), QStringLiteral("DEFP! ") + QString::number(program));
            }
            // One word for the value, not one per program; where nobody attends, a notice.
            EXPECT_EQ(unattended ? ui->boxes.size() : ui->notices.size(), 0);
            ASSERT_EQ(told().size(), 1) << told().join(QLatin1Char('\n')).toStdString();
            // The stored text is quoted as it stands: "1.5" gives "UploadResetProgramBefore=1.5:
            // not a whole number ...", and for the empty text the colon follows the equals sign
            // directly.
            EXPECT_EQ(told()[0], QStringLiteral("These values of the user settings file '%1' cannot be used; each of "
                                                "these keys takes its default:")
                                         .arg(file)
                          + kLineBreak + QStringLiteral("[Settings] UploadResetProgramBefore=") + stored
                          + QStringLiteral(": not a whole number from 0 to 255."));
        }
        // A value the setting may hold is taken without a word, and the next damaged one is told again.
        sub_RegistrySaveSetting(name, QStringLiteral("0"));
        ui->boxes.clear();
        ui->notices.clear();
        fkt_DataResetProgramBeforeUpload(slot, 3);
        EXPECT_TRUE(told().isEmpty()) << told().join(QLatin1Char('\n')).toStdString();
    }
    sub_RegistryDeleteValue(kHkeyCurrentUser, RegistryProgramRoot() + QStringLiteral("\\Settings"), name);
}

// With seven or eight fields the factors are the third to sixth, in the order Mx, My, Kx, Ky, and
// they land in measCycleData(). Shorter texts shift the last ones: "a,b,1,2,3" gives 2, the fourth
// field, for both Kx and Ky.
TEST_F(ProgramTransfer, CurveScalingComesFromFieldsThreeToSix)
{
    float a = 0, b = 0, c = 0, d = 0;
    sub_DataSplitCurveScaling(QStringLiteral("mm,kN,0.5,-1.25,0.01,0.02,500,0"), a, b, c, d);
    const MeasCycleData& cycle = measCycleData();
    EXPECT_FLOAT_EQ(cycle.sngMx, 0.5F);
    EXPECT_FLOAT_EQ(cycle.sngMy, -1.25F);
    EXPECT_FLOAT_EQ(cycle.sngKx, 0.01F);
    EXPECT_FLOAT_EQ(cycle.sngKy, 0.02F);
    EXPECT_EQ(a, 0.0F) << "the targets passed are not written";

    // The same on a system whose decimal separator is ",".
    const QLocale previous;
    // Both the default locale and the program's own separator are switched while the text keeps
    // its points, so 1.5 must be read independently of either. A failed EXPECT goes on, so the
    // lines that put both back are still reached.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    appPaths().strDecimalSep = QStringLiteral(",");
    sub_DataSetCurveScaling(QStringLiteral("mm,kN,1.5,2,0.25,4,0"));
    EXPECT_FLOAT_EQ(cycle.sngMx, 1.5F);
    EXPECT_FLOAT_EQ(cycle.sngKx, 0.25F);
    QLocale::setDefault(previous);
    appPaths().strDecimalSep = QStringLiteral(".");

    sub_DataSetCurveScaling(QStringLiteral("a,b,0,0,0,0,0"));
    // The call before left 1.5, 2, 0.25 and 4, all positive, so a factor that was not overwritten
    // would show in the sum.
    EXPECT_EQ(cycle.sngMx + cycle.sngMy + cycle.sngKx + cycle.sngKy, 0.0F);
    sub_DataSetCurveScaling(QStringLiteral("a,b,1,2,3,4"));
    EXPECT_FLOAT_EQ(cycle.sngKy, 3.0F) << "with six fields Ky is field 5";
    sub_DataSetCurveScaling(QStringLiteral("a,b,1,2,3"));
    EXPECT_FLOAT_EQ(cycle.sngKx, 2.0F);
    EXPECT_FLOAT_EQ(cycle.sngKy, 2.0F) << "with five fields Kx and Ky are field 4";
    EXPECT_EQ(runtimeErrorOf([] { sub_DataSetCurveScaling(QStringLiteral("no fields")); }), kErrInvalidCall);
    EXPECT_EQ(runtimeErrorOf([] { sub_DataSetCurveScaling(QStringLiteral("a,b,x,0,0,0,0")); }), kErrTypeMismatch);
}

// The number is taken from the front of its field, so "12.5 kN" gives 12.5, and a fourth field is
// ignored. An empty text clears only the channel: value and reference keep what the caller passed
// in.
TEST_F(ProgramTransfer, SwitchPointFieldsAreChannelValueAndReference)
{
    QString channel = QStringLiteral("old");
    float value = 7.0F;
    QString reference = QStringLiteral("old");
    EXPECT_EQ(fkt_DataSplitSwitchPointParam(QStringLiteral("X,12.5 kN,TRIG,more"), channel, value, reference), 0);
    EXPECT_EQ(channel, QStringLiteral("X"));
    EXPECT_FLOAT_EQ(value, 12.5F);
    EXPECT_EQ(reference, QStringLiteral("TRIG"));
    fkt_DataSplitSwitchPointParam(QString(), channel, value, reference);
    EXPECT_TRUE(channel.isEmpty());
    EXPECT_FLOAT_EQ(value, 12.5F);
    EXPECT_EQ(reference, QStringLiteral("TRIG"));
}

// The envelope is dropped in the instrument with RANZ 1 and HKRV 0, and the records follow. The
// result is -1 when "HKRV! 0" was taken and 0 when it was refused; the last argument decides
// whether a box appears.
TEST_F(ProgramTransfer, AnInvalidEnvelopeIsSwitchedOffAndListed)
{
    // Program 1 gets a real envelope of 50 points and is selected, so the later RANZ of 1 shows a
    // change and not a default.
    Station(slot)->setEnvelope(1, 50);
    Station(slot)->execute("PRNR! 1");
    ProgramModel& model = programModel();
    model.HKRV = 1;
    model.HSTA = 1;
    envelopeEditState().intHkPointCount = 50;
    sub_DataOpenProgress(10);
    // The transfers that call it have the link list refusals instead of reporting them.
    commContext().intMultiAnswerOk = kTrue;
    int16_t program = 1;
    EXPECT_EQ(fkt_DataDisableInvalidEnvelope(slot, program, false), -1);
    EXPECT_EQ(Station(slot)->parameter(1, "RANZ"), QByteArray("1"));
    EXPECT_EQ(Station(slot)->parameter(1, "HKRV"), QByteArray("0"));
    EXPECT_EQ(envelopeEditState().intHkPointCount, 1);
    EXPECT_EQ(model.HSTA, 0);
    EXPECT_EQ(model.HKRV, 0);
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(window->messageText, Text(8050) + QStringLiteral(" Press [P 1] ") + Text(5512));

    {
        // A transfer holds the link; its box lets the PLC through while it waits for the user.
        const SpsLinkHold hold;
        // Starts as true, so a box that never comes fails the check below.
        bool heldAtBox = true;
        ui->onMsgBox = [&](const RecordingUiServices::Box&) { heldAtBox = fkt_SpsLinkInUse(); };
        EXPECT_EQ(fkt_DataDisableInvalidEnvelope(slot, program, true), -1);
        EXPECT_FALSE(heldAtBox);
        EXPECT_TRUE(fkt_SpsLinkInUse()) << "the hold is back after the box";
        // The handler refers to heldAtBox, which ends with this block.
        ui->onMsgBox = nullptr;
    }
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, Text(5510));

    // A refused "HKRV! 0" keeps HKRV but the envelope is gone; no box, the message all the same.
    Station(slot)->faults().add(sim::FaultRule(sim::FaultKind::Refuse, "HKRV!"));
    // The calls before set HKRV to 0; only from 1 can the test see that a refusal leaves it alone.
    model.HKRV = 1;
    EXPECT_EQ(fkt_DataDisableInvalidEnvelope(slot, program, true), 0);
    EXPECT_EQ(model.HKRV, 1);
    EXPECT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(window->messageText.count(Text(5512)), 3);
}
