// The editor's change tracking: which edits mark which group and the status bar, the focus values
// the checks compare with, the name and unit rules, absolute values, the measuring-menu boxes and
// the data-reduction slider.

#include "EditorTestSupport.h"
#include "common/TestSupport.h"

#include "graph/CWNumEdit.h"
#include "graph/CWSlide.h"
#include "link/CommContext.h"
#include "paramxfer/modProgramRead.h"
#include "programeditor/frmProgram.h"
#include "programeditor/modProgram.h"
#include "records/ProgramCommon.h"
#include "records/ProgramModel.h"
#include "evaleditor/ProgramEditorLink.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modConvert.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStatusBar>

#include <functional>

using namespace tormelle;
using namespace tormelle::test;

namespace {


// Loads an editor, lets it settle and clears the change flags, so that whatever a test finds
// marked comes from its own edit. The handlers compare an edit with the value remembered in
// intGotFocusValue or strGotFocusString, which the tests set by hand instead of moving the focus.
class ProgramEditorTracking : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        programModel().intSource = kSourceFile;
        programModel().PNAM = QStringLiteral("Rivet");
        commContext().intCurrentDevice = -1;
        int16_t source = kSourceFile;
        // A fatal failure in SetUp keeps the test body from running, which is why the tests use f
        // without a null check.
        ASSERT_EQ(fkt_ProgramFormLoad(source), kTrue);
        f = frmProgram::loaded();
        ASSERT_NE(f, nullptr);
        // As the reader does after the fill: the values it forces settle before tracking is tested.
        fkt_ProgramSetDialogControlFormat();
        ClearFlags();
    }
    static void ClearFlags()
    {
        // Groups count from 1 to 6; element 0 is left alone.
        for (int i = 1; i <= 6; ++i)
            editorChanges().intProgramChanged[static_cast<size_t>(i)] = 0;
    }
    // Writes the marked groups as the digits of one number in rising order: groups 1 and 6 give
    // 16, none gives 0. Comparing the result with a single group therefore also proves that no
    // other group was marked.
    static int Marked()
    {
        int marked = 0;
        for (int i = 1; i <= 6; ++i)
            if (editorChanges().intProgramChanged[static_cast<size_t>(i)] != 0)
                marked = marked * 10 + i;
        return marked;
    }
    frmProgram* f = nullptr;
};

TEST_F(ProgramEditorTracking, EachEditMarksItsGroup)
{
    struct Row {
        const char* what;
        std::function<void(frmProgram&)> edit;
        int group;
    };
    // Setting a control to what it already shows sends no change signal, so many edits work from
    // the present value: the filter row picks 2 when 1 is shown and 1 otherwise, and the invert
    // row swaps 0 and 1.
    const Row rows[] = {
        {"filter Y", [](frmProgram& e) { e.cboFilY->setCurrentIndex(e.cboFilY->currentIndex() == 1 ? 2 : 1); }, 1},
        {"invert X", [](frmProgram& e) { e.cboINVX->setCurrentIndex(1 - e.cboINVX->currentIndex()); }, 1},
        {"scale X", [](frmProgram& e) { e.txtSkaxHigh->setValue(e.txtSkaxHigh->Value() + 1); }, 1},
        {"transmitter X", [](frmProgram& e) { e.chkTransmitterX->toggle(); }, 1},
        {"measuring function", [](frmProgram& e) { e.cboUkpt->setCurrentIndex(e.cboUkpt->currentIndex() == 1 ? 0 : 1); }, 3},
        {"trigger", [](frmProgram& e) { e.txtTrgp->setValue(e.txtTrgp->Value() + 1); }, 3},
        {"sensor test", [](frmProgram& e) { e.txtSensorTestRefValX->setValue(e.txtSensorTestRefValX->Value() + 1); }, 4},
        {"switch point", [](frmProgram& e) { e.txtSchaValue->setValue(e.txtSchaValue->Value() + 1); }, 6},
        {"data reduction", [](frmProgram& e) { e.sliMred->setValue(e.sliMred->Value() == 5 ? 6 : 5); }, 2},
        {"description", [](frmProgram& e) { e.txtProgramDescription->setText(QStringLiteral("new")); }, 2},
        {"piezo range", [](frmProgram& e) { e.cboPiezoRangeY->setCurrentIndex(e.cboPiezoRangeY->currentIndex() == 1 ? 2 : 1); }, 1},
        {"switch point reference", [](frmProgram& e) {
             e.cboBzug->setCurrentIndex(1);
             // Choosing the reference in the line before may set a flag itself. Clearing again
             // here leaves only the option button to be judged.
             ClearFlags();
             e.optSchbRefTrigger->setChecked(true);
         }, 6},
        {"switch point channel", [](frmProgram& e) {
             (e.optSchbCanalX->isChecked() ? e.optSchbCanalY : e.optSchbCanalX)->setChecked(true);
         }, 6},
        {"clinch value", [](frmProgram& e) { e.txtRBWE->setValue(e.txtRBWE->Value() + 1); }, 2},
        {"name", [](frmProgram& e) { e.txtProgram->setText(QStringLiteral("Other")); }, 2},
    };
    for (const Row& r : rows) {
        ClearFlags();
        f->strGotFocusString.clear();
        // No combo box can hold the index -7, so an index chosen by a row differs from the
        // remembered one and counts as a change.
        f->intGotFocusValue = -7;
        r.edit(*f);
        EXPECT_EQ(Marked(), r.group) << r.what;
    }
    auto* panel = f->findChild<QLabel*>(QStringLiteral("sbStatusBar_1"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->text(), QStringLiteral("* Not saved/transmitted.   "));
}

TEST_F(ProgramEditorTracking, TheSameValueAgainOrAFillRecordsNothing)
{
    f->intGotFocusValue = static_cast<int16_t>(f->cboFilY->currentIndex());
    const int other = f->cboFilY->currentIndex() == 1 ? 2 : 1;
    // With this flag at 0 the editor counts as being filled: the index really changes in the next
    // line, yet no group is marked.
    editorChanges().intProgramLoaded = 0;
    f->cboFilY->setCurrentIndex(other);
    EXPECT_EQ(Marked(), 0);
    editorChanges().intProgramLoaded = kTrue;
    // The box already shows this index and the remembered value equals it too, so neither gives a
    // reason to mark the group.
    f->intGotFocusValue = static_cast<int16_t>(other);
    f->cboFilY->setCurrentIndex(other);
    EXPECT_EQ(Marked(), 0);
    // Changed and changed back: the flag stays.
    f->intGotFocusValue = static_cast<int16_t>(other);
    f->cboFilY->setCurrentIndex(other == 1 ? 2 : 1);
    // With other = 2 the index runs 2, 1, 2. The first step differs from the focus value and marks
    // group 1; coming back to it must not take the mark away.
    f->cboFilY->setCurrentIndex(other);
    EXPECT_EQ(Marked(), 1);
}

TEST_F(ProgramEditorTracking, NameAndUnitRules)
{
    // An accepted text goes into the model at once, while a refused one is replaced in the field
    // by the last accepted text.
    f->txtProgram->setText(QStringLiteral("Rivet 2"));
    EXPECT_EQ(programModel().PNAM, QStringLiteral("Rivet 2"));
    f->txtProgram->setText(QStringLiteral("Rivet 2#"));
    EXPECT_EQ(f->txtProgram->text(), QStringLiteral("Rivet 2"));
    // Thirteen characters are too long. The earlier name returns instead of a shortened new one,
    // with the cursor at its end: "Rivet 2" has 7 characters.
    f->txtProgram->setText(QStringLiteral("ABCDEFGHIJKLM"));
    EXPECT_EQ(f->txtProgram->text(), QStringLiteral("Rivet 2"));
    EXPECT_EQ(f->txtProgram->cursorPosition(), 7);
    // Typing may leave the name empty for a moment, so the field accepts it; the check before a
    // transmission is what refuses an empty name.
    f->txtProgram->setText(QString());
    EXPECT_EQ(programModel().PNAM, QString());
    f->txtUnitUserX->setText(QStringLiteral("mm_s"));
    EXPECT_EQ(programModel().BDEX, QStringLiteral("mm_s"));
    // Entry 0 of the unit list shows the user's own unit and has to follow the text field.
    EXPECT_EQ(f->cboEinX->itemText(0), QStringLiteral("mm_s"));
    // Four characters were accepted above; the fifth puts the old unit back.
    f->txtUnitUserX->setText(QStringLiteral("mm_s2"));
    EXPECT_EQ(f->txtUnitUserX->text(), QStringLiteral("mm_s"));
    // Only the agreement of field and model is asked for here, not which text the degree sign ends
    // up as.
    f->txtUnitUserY->setText(QString::fromUtf8("\u00B0C"));
    EXPECT_EQ(f->txtUnitUserY->text(), programModel().BDEY);
}

TEST_F(ProgramEditorTracking, TolerancesAndRatingTurnPositive)
{
    for (CWNumEdit* field : {f->txtSensorTestTolValX, f->txtSensorTestTolValY, f->txtYdmsRating}) {
        // The sign is dropped and the amount kept: -0.5 becomes 0.5, not 0.
        field->setValue(-0.5);
        EXPECT_DOUBLE_EQ(field->Value(), 0.5);
    }
}

TEST_F(ProgramEditorTracking, LeavingAMeasuringMenuBoxAlwaysMarks)
{
    // Focus moves only within a shown window, and the mark depends on the box losing it; without
    // show() the two setFocus calls would have no such effect.
    f->show();
    f->chkM[3]->setFocus();
    f->txtProgram->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(Marked(), 2);
    // Marked() accepts any value but 0; here the flag has to be exactly kTrue.
    EXPECT_EQ(editorChanges().intProgramChanged[2], kTrue);
}

TEST_F(ProgramEditorTracking, DataReductionText)
{
    // The value 1 has a text of its own, whereas 10 appears as a number followed by text 8114.
    f->sliMred->setValue(1);
    EXPECT_EQ(f->labMred->text(), fkt_SystemGetText(8111));
    f->sliMred->setValue(10);
    EXPECT_TRUE(f->labMred->text().endsWith(fkt_SystemGetText(8114)));
    EXPECT_TRUE(f->labMred->text().contains(QStringLiteral("10")));
}

}  // namespace
