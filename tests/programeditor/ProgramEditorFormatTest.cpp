// The editor keeping its dependent controls consistent: the drive levels of a strain-gauge and a
// piezo Y input, the measuring function and start mode, the reference and switch points, the Y
// sensor's rules, the unit texts and formats of the numeric fields, and the measuring-menu rule.

#include "EditorTestSupport.h"
#include "common/TestSupport.h"

#include "graph/CWNumEdit.h"
#include "link/CommContext.h"
#include "paramxfer/modProgramRead.h"
#include "programeditor/frmProgram.h"
#include "programeditor/modProgram.h"
#include "records/AppSettings.h"
#include "records/MeasCycleData.h"
#include "records/ProgramCommon.h"
#include "records/ProgramModel.h"
#include "evaleditor/ProgramEditorLink.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modText.h"
#include "toolbox/modUserForms.h"
#include "toolbox/AppPaths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace tormelle;
using namespace tormelle::test;

namespace {


TEST(ProgramDriveLevel, StrainGaugeChoosesTheInputRangeByItsThreshold)
{
    struct Case {
        float rating;
        bool fiveVolts;
        float end;
        float usable;
        float level;
    };
    const Case cases[] = {
        {2.0F, true, 100.0F, 50.0F, 100.0F},  // 0.005 V lies below 0.00505: range 0.005
        {2.0F, true, 100.0F, 40.0F, 80.0F},   // 0.004 V in the same range
        {2.0F, true, 100.0F, 25.0F, 100.0F},  // 0.0025 V: range 0.0025
        {1.5F, true, 100.0F, 100.0F, 75.0F},  // a new program's values: 0.0075 V, range 0.01
        {2.0F, true, 0.0F, 0.5F, 100.0F},     // an end value of 0 counts as 1
        {3.0F, false, 100.0F, 100.0F, 75.0F}, // 2.5 V: 0.0075 V in the range 0.01
        {20.0F, true, 1.0F, 1.0F, 100.0F},    // 0.1 V: the largest range
    };
    for (const Case& c : cases) {
        const float level = ProgramStrainGaugeLevel(c.rating, c.fiveVolts, c.end, c.usable);
        EXPECT_NEAR(level, c.level, 0.001F) << c.rating << " " << c.end << " " << c.usable;
        EXPECT_EQ(CWNumEdit::FormatValue(level, QStringLiteral("0.0")),
                  CWNumEdit::FormatValue(c.level, QStringLiteral("0.0")));
    }
}

TEST(ProgramDriveLevel, PiezoIsCutTowardZeroAndOverflowsAbove32767)
{
    EXPECT_EQ(ProgramPiezoLevel(0.0F, 50.0F, 100), 50);
    EXPECT_EQ(ProgramPiezoLevel(0.0F, 1.75F, 2), 87);
    EXPECT_EQ(ProgramPiezoLevel(1.75F, 0.0F, 2), 87);  // the order of the two values does not matter
    EXPECT_EQ(ProgramPiezoLevel(0.0F, 327.67F, 1), 32767);
    try {
        ProgramPiezoLevel(0.0F, 400.0F, 1);
        ADD_FAILURE() << "no overflow";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, kErrOverflow);
    }
}

class ProgramEditorFormat : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        appSettings().bytPrecision = 5;  // "0.000"
        programModel().intSource = kSourceNewProgram;
        commContext().intCurrentDevice = -1;
        int16_t source = kSourceNewProgram;
        ASSERT_EQ(fkt_ProgramFormLoad(source), kTrue);
        f = frmProgram::loaded();
        ASSERT_NE(f, nullptr);
    }
    static void Format() { fkt_ProgramSetDialogControlFormat(); }

    frmProgram* f = nullptr;
};

TEST_F(ProgramEditorFormat, TheReaderSeamFormatsTheFilledEditor)
{
    ASSERT_TRUE(programEditorSeam().setDialogControlFormat);
    programEditorSeam().setDialogControlFormat();
    EXPECT_EQ(f->txtPiezoRange->text(), QStringLiteral("75.0 %"));
    EXPECT_EQ(editorChanges().intProgramLoaded, kTrue);
}

TEST_F(ProgramEditorFormat, NothingChangesWhileTheEditorIsFilled)
{
    editorChanges().intProgramLoaded = 0;
    programModel().BDEX = QStringLiteral("turns");
    f->cboMfkt->setCurrentIndex(2);
    f->cboStmd->setCurrentIndex(1);
    const QString before = f->txtSkaxLow->FormatString();
    Format();
    EXPECT_EQ(f->cboEinX->itemText(0), QStringLiteral("xxxx"));
    EXPECT_EQ(f->cboStmd->currentIndex(), 1);
    EXPECT_EQ(f->txtSkaxLow->FormatString(), before);
    EXPECT_EQ(editorChanges().intProgramLoaded, 0);
}

TEST_F(ProgramEditorFormat, StrainGaugeLevelsAndTheUserUnits)
{
    Format();
    EXPECT_EQ(f->txtPiezoRange->text(), QStringLiteral("75.0 %"));
    EXPECT_EQ(f->txtKalyLow->FormatString(), QStringLiteral("0.000\" mV/V\""));
    EXPECT_FALSE(f->txtYdmsUse->isHidden());
    EXPECT_FALSE(f->txtPiezoRange->isHidden());
    EXPECT_TRUE(f->cboPiezoRangeY->isHidden());
    EXPECT_TRUE(f->optExcitationY1->isEnabled());
    f->txtYdmsRating->setValue(2);
    const struct {
        double usable;
        const char* shown;
    } rows[] = {{50, "100.0 %"}, {40, "80.0 %"}, {25, "100.0 %"}};
    for (const auto& r : rows) {
        f->txtYdmsUse->setValue(r.usable);
        Format();
        EXPECT_EQ(f->txtPiezoRange->text(), QLatin1String(r.shown)) << r.usable;
    }
    // The user unit as it is now, in the list and after the numbers; an empty one leaves a blank.
    programModel().BDEX = QString();
    f->cboEinX->setCurrentIndex(0);
    Format();
    EXPECT_EQ(f->cboEinX->itemText(0), QString());
    EXPECT_EQ(measCycleData().strUnitX, QString());
    f->txtSkaxHigh->setValue(12.5);
    EXPECT_EQ(f->txtSkaxHigh->Text(), QStringLiteral("12.500 "));
    EXPECT_EQ(f->txtXCoordinateUnit->text(), QString());
    EXPECT_EQ(editorChanges().intProgramLoaded, kTrue);
}

TEST_F(ProgramEditorFormat, MeasuringFunctionStartModeAndStep)
{
    f->cboStmd->setCurrentIndex(1);
    f->cboMfkt->setCurrentIndex(2);
    Format();
    EXPECT_EQ(f->cboStmd->currentIndex(), 0);
    EXPECT_FALSE(f->txtStart->isEnabled());
    EXPECT_FALSE(f->labStop->isEnabled());
    EXPECT_EQ(f->txtStart->FormatString(), ProgramFieldFormat(QStringLiteral("0.000"), measCycleData().strUnitX));
    for (QWidget* w : {static_cast<QWidget*>(f->txtKalxLow), static_cast<QWidget*>(f->labKalxHigh)})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_EQ(f->txtRast->Text(), QStringLiteral("0.200 ms"));
    EXPECT_EQ(f->labFunctionDescription->text(), fkt_SystemGetText(2180));

    // Back to y=f(x): the step keeps its value and shows the unit of X.
    f->cboMfkt->setCurrentIndex(0);
    Format();
    EXPECT_EQ(f->txtRast->Text(), QStringLiteral("0.200 mm"));
    EXPECT_TRUE(f->txtKalxLow->isEnabled());
    EXPECT_FALSE(f->imgUnitY->isHidden());

    // Internal start on Y stays with y=f(t); start and stop show the unit of Y.
    f->cboStmd->setCurrentIndex(2);
    f->cboMfkt->setCurrentIndex(2);
    f->txtRast->setValue(12);
    Format();
    EXPECT_EQ(f->cboStmd->currentIndex(), 2);
    EXPECT_TRUE(f->txtStop->isEnabled());
    EXPECT_EQ(f->txtRast->Text(), QStringLiteral("12.000 ms"));
    EXPECT_EQ(f->txtStart->FormatString(), ProgramFieldFormat(QStringLiteral("0.000"), measCycleData().strUnitY));
}

TEST_F(ProgramEditorFormat, ReferenceAndSwitchPoints)
{
    f->optSchaRefTrigger->setChecked(true);
    f->cboBzug->setCurrentIndex(0);
    Format();
    for (QWidget* w : {static_cast<QWidget*>(f->txtTrgp), static_cast<QWidget*>(f->optSchaRefTrigger),
                       static_cast<QWidget*>(f->optSchbRefTrigger)})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_TRUE(f->optSchaRefAbsolute->isChecked());
    EXPECT_TRUE(f->optSchbRefAbsolute->isChecked());

    f->cboBzug->setCurrentIndex(1);
    f->optSchaCanalY->setChecked(true);
    f->optSchaRefTrigger->setChecked(true);
    Format();
    EXPECT_TRUE(f->txtTrgp->isEnabled());
    EXPECT_TRUE(f->optSchaCanalX->isChecked());
    EXPECT_FALSE(f->optSchaCanalY->isEnabled());
    EXPECT_TRUE(f->optSchbCanalY->isEnabled());
    EXPECT_EQ(f->txtSchaValue->FormatString(), ProgramFieldFormat(QStringLiteral("0.000"), measCycleData().strUnitX));
}

TEST_F(ProgramEditorFormat, TheYSensorDecidesUnitsPagesAndTare)
{
    // Standard signal: 5 V forced, 2.5 V disabled, calibration in volts.
    f->optExcitationY1->setChecked(true);
    f->cboSensorTypeY->setCurrentIndex(0);
    Format();
    EXPECT_TRUE(f->optExcitationY2->isChecked());
    EXPECT_FALSE(f->optExcitationY1->isEnabled());
    EXPECT_EQ(f->txtKalyHigh->FormatString(), QStringLiteral("0.000\" V\""));
    EXPECT_TRUE(f->txtPiezoRange->isHidden());

    // Piezo: the level from the calibration span, tare forced to X and disabled.
    f->cboSensorTypeY->setCurrentIndex(2);
    f->cboTaraSps->setCurrentIndex(2);
    f->txtKalyLow->setValue(0);
    f->txtKalyHigh->setValue(50);
    f->cboPiezoRangeY->setCurrentText(QStringLiteral("100 nC"));
    Format();
    EXPECT_EQ(f->txtPiezoRange->text(), QStringLiteral("50 %"));
    EXPECT_EQ(f->cboTaraSps->currentIndex(), 0);
    EXPECT_FALSE(f->cboTaraSps->isEnabled());
    EXPECT_FALSE(f->cmdTeachYUpper->isEnabled());
    EXPECT_FALSE(f->Label2->isEnabled());
    EXPECT_TRUE(f->optExcitationY2->isHidden());
    EXPECT_FALSE(f->cboPiezoRangeY->isHidden());
    EXPECT_EQ(f->txtKalyLow->FormatString(), QStringLiteral("0.000\" nC\""));
    f->txtKalyHigh->setValue(1.75);
    f->cboPiezoRangeY->setCurrentText(QStringLiteral("2 nC"));
    Format();
    EXPECT_EQ(f->txtPiezoRange->text(), QStringLiteral("87 %"));

    // A level beyond 16 bits is reported; the window goes on and the flag stays.
    f->cboPiezoRangeY->setCurrentText(QStringLiteral("1 nC"));
    Format();
    EXPECT_EQ(f->txtPiezoRange->text(), QStringLiteral("175 %"));
    resetErrorInfo();
    f->txtKalyHigh->setValue(400);
    Format();
    EXPECT_EQ(errorInfo().lngErrNumber, kErrOverflow);
    EXPECT_EQ(f->txtPiezoRange->text(), QStringLiteral("175 %"));
    EXPECT_EQ(editorChanges().intProgramLoaded, kTrue);

    // Back to strain gauge: tare enabled again but left at X.
    f->cboSensorTypeY->setCurrentIndex(1);
    Format();
    EXPECT_TRUE(f->cboTaraSps->isEnabled());
    EXPECT_EQ(f->cboTaraSps->currentIndex(), 0);

    // No sensor: unit "?!?", nothing shown or hidden.
    f->cboSensorTypeY->setCurrentIndex(-1);
    const bool shown = f->txtYdmsUse->isHidden();
    Format();
    EXPECT_EQ(f->txtKalyLow->FormatString(), QStringLiteral("0.000\" ?!?\""));
    EXPECT_EQ(f->txtYdmsUse->isHidden(), shown);
}

TEST_F(ProgramEditorFormat, OneMeasuringMenuStaysEnabled)
{
    for (int i = 1; i <= 8; ++i)
        f->chkM[static_cast<size_t>(i)]->setChecked(false);
    f->chkM[7]->setChecked(true);
    f->chkM[7]->setVisible(false);  // checked but hidden does not count
    Format();
    EXPECT_TRUE(f->chkM[4]->isChecked());

    f->chkM[7]->setVisible(true);
    f->chkM[4]->setChecked(false);
    Format();
    EXPECT_FALSE(f->chkM[4]->isChecked());
}

}  // namespace

// The supply voltages read with the decimal separator of the program's language.
TEST_F(ProgramEditorFormat, SupplyVoltagesReadInTheFormOfEachLanguage)
{
    const struct { int language; int offset; const char* supply; } cases[] = {
        {0, kTextOffsetGerman, "2,5 V"}, {1, kTextOffsetEnglish, "2.5 V"}, {2, kTextOffsetFrench, "2,5 V"},
        {3, kTextOffsetItalian, "2,5 V"},
    };
    for (const auto& c : cases) {
        intTextOffset() = static_cast<int16_t>(c.offset);
        sub_SystemApplyUserForms(c.language, QLocale::c());
        f->subProgramLoadAllFormResStrings();
        EXPECT_EQ(f->optExcitationY1->text(), QLatin1String(c.supply)) << c.language;
        EXPECT_EQ(f->optExcitationY2->text(), QStringLiteral("5 V")) << c.language;
    }
    intTextOffset() = kTextOffsetEnglish;
    QLocale::setDefault(QLocale::c());
    appPaths().strDecimalSep = QStringLiteral(".");
}
