// The clinch limit check on a window's eight limit fields.

#include "EvalTestSupport.h"

#include "evaleditor/modRbdUi.h"
#include "common/TestSupport.h"
#include "toolbox/modConvert.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QWidget>
#include <memory>

namespace tormelle::test {
namespace {

// The order carries meaning: SetUp writes i + 1 into the field at index i, so each group of four
// rises from minimum through the two warning limits to maximum. The strings are object names, by
// which Field() finds the widgets.
const char* const kFields[] = {"txtBpdGrenzeMin", "txtBpdGrenzeWarnMin", "txtBpdGrenzeWarnMax", "txtBpdGrenzeMax",
                               "txtRbdGrenzeMin", "txtRbdGrenzeWarnMin", "txtRbdGrenzeWarnMax", "txtRbdGrenzeMax"};

// Each test starts from eight fields that break no rule, so it only changes the fields it is
// about. Message boxes are not shown to a user but read back from ui->boxes.
class RbdLimitsWindow : public EvaluationTest {
protected:
    void SetUp() override
    {
        EvaluationTest::SetUp();
        window = std::make_unique<QWidget>();
        for (const char* name : kFields) {
            // The window as parent owns the field and makes it reachable for findChild.
            auto* field = new QLineEdit(window.get());
            field->setObjectName(QLatin1String(name));
        }
        // The BPD limits 1, 2, 3, 4 and the RBD limits 5, 6, 7, 8: in order.
        for (int i = 0; i < 8; ++i)
            Field(kFields[i])->setText(QString::number(i + 1));
        window->show();
    }
    void TearDown() override
    {
        // Deletes the fields with the window, before the base class takes down its own part.
        window.reset();
        EvaluationTest::TearDown();
    }

    // Matches type and name, so it returns null for a name that now belongs to another kind of
    // widget, such as a spin box.
    QLineEdit* Field(const char* name) { return window->findChild<QLineEdit*>(QLatin1String(name)); }

    std::unique_ptr<QWidget> window;
};

TEST_F(RbdLimitsWindow, LimitsInOrderPassWithoutAMessage)
{
    EXPECT_EQ(fkt_RbdCheckLimits(window.get()), -1);
    // Equality at every border shows that only a strictly greater value breaks a rule.
    for (const char* name : kFields)
        Field(name)->setText(QStringLiteral("5"));
    EXPECT_EQ(fkt_RbdCheckLimits(window.get()), -1) << "equal values pass";
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(RbdLimitsWindow, TheFirstBrokenRuleNamesBothFieldsAndTakesTheFocus)
{
    Field("txtRbdGrenzeMin")->setText(QStringLiteral("9"));      // RBD rule 5 broken
    Field("txtBpdGrenzeWarnMax")->setText(QStringLiteral("4.5"));  // BPD rule 4 broken, checked first
    EXPECT_EQ(fkt_RbdCheckLimits(window.get()), 0);
    // Two rules are broken but one box appears: the check stops at the first.
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text,
              QStringLiteral("The value of 'TMT Warning Max.' may not be greather than the value of 'TMT Maximum'!"));
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Error Program Name"));
    EXPECT_EQ(ui->boxes[0].style, vbOKOnly | vbCritical);
    // focusWidget() gives the child on which setFocus was last called, so the test does not depend
    // on the window being active.
    EXPECT_EQ(window->focusWidget(), Field("txtBpdGrenzeWarnMax"));

    // Repairs the BPD group, which leaves the RBD minimum 9 above the maximum 8. The boxes
    // accumulate, so the new message is at index 1.
    Field("txtBpdGrenzeWarnMax")->setText(QStringLiteral("3"));
    EXPECT_EQ(fkt_RbdCheckLimits(window.get()), 0);
    ASSERT_EQ(ui->boxes.size(), 2);
    EXPECT_EQ(ui->boxes[1].text,
              QStringLiteral("The value of 'RBT Minimum' may not be greather than the value of 'RBT Maximum'!"));
    EXPECT_EQ(window->focusWidget(), Field("txtRbdGrenzeMin"));
}

TEST_F(RbdLimitsWindow, ADisabledFieldKeepsTheFocusWhereItWas)
{
    // Puts the focus on a field the broken rule does not involve, so that a move would be noticed.
    Field("txtRbdGrenzeMax")->setFocus();
    // 7.5 is above the warning maximum 7 but below the maximum 8, so no other rule breaks.
    Field("txtRbdGrenzeWarnMin")->setText(QStringLiteral("7.5"));  // rule 6
    Field("txtRbdGrenzeWarnMin")->setEnabled(false);
    EXPECT_EQ(fkt_RbdCheckLimits(window.get()), 0);
    EXPECT_EQ(window->focusWidget(), Field("txtRbdGrenzeMax"));
    ASSERT_EQ(ui->boxes.size(), 1) << "the message still shows";
    EXPECT_EQ(ui->boxes[0].text, QStringLiteral("The value of 'RBT Warning Min.' may not be greather than the "
                                                "value of 'RBT Warning Max.'!"));
}

TEST_F(RbdLimitsWindow, NumericFieldsAreReadByTheirValue)
{
    auto* spin = new QDoubleSpinBox(window.get());
    // The line edit must go first, or two children would carry the same name.
    delete Field("txtBpdGrenzeMax");
    spin->setObjectName(QStringLiteral("txtBpdGrenzeMax"));
    spin->setValue(2.5);  // below the warning maximum 3
    EXPECT_EQ(fkt_RbdCheckLimits(window.get()), 0);
    EXPECT_EQ(window->focusWidget(), Field("txtBpdGrenzeWarnMax"));
}

TEST_F(RbdLimitsWindow, AWindowWithoutTheFieldsIsAnErrorForTheCaller)
{
    QWidget empty;
    // A missing field surfaces as a run-time error, not as the result 0 of a broken rule.
    EXPECT_EQ(runtimeErrorOf([&] { fkt_RbdCheckLimits(&empty); }), 438);
}

}  // namespace
}  // namespace tormelle::test
