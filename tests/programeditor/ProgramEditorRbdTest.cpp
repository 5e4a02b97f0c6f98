// The RBD/BPD page's "Change ...": the notes without a curve or without a returning part, the
// question with several curves, and the clinch thickness editor opened on the program's values.

#include "EditorTestSupport.h"

#include "evaleditor/frmRbd.h"
#include "graph/CWNumEdit.h"
#include "programeditor/frmProgram.h"
#include "programeditor/modProgram.h"
#include "records/CurveList.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "toolbox/modConvert.h"
#include "toolbox/modServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace tormelle;
using namespace tormelle::test;

namespace {


// Each test starts with an editor already loaded on a program with known clinch values, so it only
// has to fill the curve list through Curves() and press cmdRbdChange. The program, the curve list
// and the curve in hand are shared records, and the button reads them at the moment of the click:
// a test must call Curves() first.
class ProgramEditorRbd : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        ProgramModel& m = programModel();
        // The model has to be filled before fkt_ProgramFormLoad, since the form is loaded from it.
        // The values 0.4 and 6.0 come up again in the last test as the contents of the clinch
        // editor.
        m.intSource = kSourceFile;
        m.PNAM = QStringLiteral("Clinch");
        m.RBFU = 1;
        m.RBWE = 0.4F;
        m.VAAE = 6.0F;
        // Slots count from 0, so -1 leaves the editor without a station behind it.
        commContext().intCurrentDevice = -1;
        int16_t source = kSourceFile;
        EXPECT_EQ(fkt_ProgramFormLoad(source), kTrue);
        editor = frmProgram::loaded();
    }
    void TearDown() override
    {
        // A test may stop at a failed ASSERT while the clinch editor is still open. Its window is
        // removed first, so that the base class does not clean up underneath it and the next test
        // finds none loaded.
        if (frmRbd* f = frmRbd::loaded())
            delete f;
        EditorTest::TearDown();
    }

    /// n curves in the list and the curve in hand with m returning points (forward Y 0..10 over X 0..5).
    static void Curves(int16_t n, int16_t m)
    {
        curveList().intCurveCount = n;
        // Curves count from 1; 0 stands for no curve in hand.
        curveList().intCurrentCurve = n > 0 ? 1 : 0;
        MeasCycleData& cycle = measCycleData();
        cycle.intPointCount = 11;
        cycle.intRewardCount = m;
        // The joined arrays hold both parts one behind the other, counted from 1: with m = 10 they
        // have 21 entries, 1 to 11 forward and 12 to 21 returning.
        cycle.sngJoinedX.redim(11 + m);
        cycle.sngJoinedY.redim(11 + m);
        // At least one element, so that m = 0 does not ask for an empty array; intRewardCount
        // alone tells how many are valid.
        cycle.sngRewardX.redim(std::max<int16_t>(m, 1));
        cycle.sngRewardY.redim(std::max<int16_t>(m, 1));
        for (int32_t i = 1; i <= 11; ++i) {
            cycle.sngJoinedX(i) = 0.5F * static_cast<float>(i - 1);
            cycle.sngJoinedY(i) = static_cast<float>(i - 1);
        }
        for (int32_t i = 1; i <= m; ++i) {
            // Returning points are stored twice, on their own and behind the forward part. The
            // first repeats the turning point X 5.0, Y 10.0; the tenth lies at X 4.1, Y 1.0.
            cycle.sngRewardX(i) = cycle.sngJoinedX(11 + i) = 5.0F - 0.1F * static_cast<float>(i - 1);
            cycle.sngRewardY(i) = cycle.sngJoinedY(11 + i) = 10.0F - static_cast<float>(i - 1);
        }
    }

    frmProgram* editor = nullptr;
};

TEST_F(ProgramEditorRbd, WithoutACurveTheNotePointsToTheCurvePage)
{
    ASSERT_NE(editor, nullptr);
    Curves(0, 0);
    // Starts on another page than 0, so that the jump to the curve page can be seen in the index
    // below.
    editor->SSTab2->setCurrentIndex(3);
    editor->cmdRbdChange->click();
    ASSERT_EQ(ui->messages.size(), 1);
    EXPECT_EQ(ui->messages[0].title, QStringLiteral("Redefine RBT / TMT..."));
    EXPECT_TRUE(ui->messages[0].message.startsWith(QStringLiteral("Message: You have to 'Load ...'")));
    EXPECT_TRUE(ui->messages[0].message.contains(QStringLiteral("first\r\nbefore")));
    EXPECT_EQ(ui->messages[0].button2, QStringLiteral("OK"));
    EXPECT_EQ(editor->SSTab2->currentIndex(), 0);
    // The save button next to it serves as the unmarked reference: a differing colour shows that
    // the load button was highlighted.
    EXPECT_NE(editor->cmdCurveLoad->palette().color(QPalette::Button),
              editor->cmdCurveSave->palette().color(QPalette::Button));
    EXPECT_EQ(frmRbd::loaded(), nullptr);
}

TEST_F(ProgramEditorRbd, ACurveWithoutAReturningPartIsRefused)
{
    ASSERT_NE(editor, nullptr);
    // Two returning points are still too few, so the refusal covers more than a count of zero.
    Curves(1, 2);
    editor->cmdRbdChange->click();
    ASSERT_EQ(ui->messages.size(), 1);
    EXPECT_EQ(ui->messages[0].message, QStringLiteral("This is no valid measurement curve to set up RBT and TMT again!"));
    EXPECT_EQ(frmRbd::loaded(), nullptr);
}

TEST_F(ProgramEditorRbd, SeveralCurvesAskFirstAndNoStops)
{
    ASSERT_NE(editor, nullptr);
    Curves(2, 10);
    // Answer 3 is the third button, the one labelled "No" below.
    ui->messageAnswers = {3};
    editor->cmdRbdChange->click();
    ASSERT_EQ(ui->messages.size(), 1);
    EXPECT_EQ(ui->messages[0].button2, QStringLiteral("Agreed"));
    EXPECT_EQ(ui->messages[0].button3, QStringLiteral("No"));
    EXPECT_EQ(frmRbd::loaded(), nullptr);
}

TEST_F(ProgramEditorRbd, TheEditorOpensOnTheProgramAndGivesTheButtonsBack)
{
    ASSERT_NE(editor, nullptr);
    Curves(1, 10);
    editor->cmdRbdChange->click();
    EXPECT_TRUE(ui->messages.isEmpty());
    frmRbd* f = frmRbd::loaded();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->chkRbdFunktionEin->isChecked());
    // The field gives a double; it is taken back to float because 0.4 has no exact binary form.
    // The 6.0 in the next line is exact and needs no tolerance.
    EXPECT_FLOAT_EQ(static_cast<float>(f->txtRbdWert->Value()), 0.4F);
    EXPECT_EQ(f->txtRbdYSchwelle->Value(), 6.0);
    EXPECT_FALSE(editor->cmdSave->isEnabled()) << "off while the clinch editor is open";

    // The pointer turns null only when the window is destroyed, so the wait proves more than
    // hiding. It also keeps the event loop running, which a deferred delete needs.
    QPointer<frmRbd> window(f);
    f->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
    EXPECT_TRUE(editor->cmdSave->isEnabled());
    EXPECT_EQ(programModel().RBWE, 0.4F) << "the close box writes nothing";
}

}  // namespace
