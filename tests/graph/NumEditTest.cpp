// The numeric field: format texts with decimals, literal unit and the locale's separator; the
// value-changed event on every change (also by the program); typed text that is no number refused;
// input and display mode; the two step sizes.

#include "toolbox/FormatTestSupport.h"
#include "graph/CWColor.h"
#include "graph/CWNumEdit.h"

#include "toolbox/modText.h"

#include <QLineEdit>
#include <QToolTip>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {

struct FormatCase {
    double value;
    const char* format;
    const char* english;
    const char* german;
};

class NumEditFormat : public ::testing::TestWithParam<FormatCase> {
protected:
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

}  // namespace

TEST_P(NumEditFormat, ShowsTheValueInTheFormatAndTheLocale)
{
    const FormatCase c = GetParam();
    UseLocale(EnglishLocale());
    EXPECT_EQ(CWNumEdit::FormatValue(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.english));
    UseLocale(GermanLocale());
    EXPECT_EQ(CWNumEdit::FormatValue(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.german));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, NumEditFormat,
    ::testing::Values(FormatCase{12.3456, ".##0 \"mm\"", "12.346 mm", "12,346 mm"},
                      FormatCase{12.5, "0.000\" mm\"", "12.500 mm", "12,500 mm"},
                      FormatCase{12.5, "0.###", "12.5", "12,5"},
                      FormatCase{12.0, "0.###", "12", "12"},
                      FormatCase{0.125, "0.##", "0.13", "0,13"},
                      FormatCase{-0.0004, "0.###", "0", "0"},
                      FormatCase{-1.5, "0.0", "-1.5", "-1,5"},
                      FormatCase{3.0, "00.0", "03.0", "03,0"},
                      FormatCase{0.5, ".##0 \"kN\"", "0.500 kN", "0,500 kN"},
                      FormatCase{2.5, "#", "3", "3"},
                      FormatCase{1234.5, "", "1234.5", "1234,5"},
                      FormatCase{7.25, "\"X = \"0.0", "X = 7.3", "X = 7,3"}));

TEST(NumEdit, ValueChangedIsRaisedForEveryChangeWithThePreviousValue)
{
    CWNumEdit field;
    QSignalSpy changed(&field, &CWNumEdit::ValueChanged);
    field.setValue(4.5);
    field.setValue(4.5);
    field.setValue(-1);
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed[0][0].toDouble(), 4.5);
    EXPECT_EQ(changed[0][1].toDouble(), 0.0);
    EXPECT_EQ(changed[1][0].toDouble(), -1.0);
    EXPECT_EQ(changed[1][1].toDouble(), 4.5);
}

TEST(NumEdit, TypedTextIsTakenWhenItIsANumberAndRefusedOtherwise)
{
    UseLocale(GermanLocale());
    CWNumEdit field;
    field.setFormatString(QStringLiteral("0.00 \"mm\""));
    field.setValue(1);
    QSignalSpy changed(&field, &CWNumEdit::ValueChanged);
    struct Case {
        const char* typed;
        double value;
        const char* shown;
    };
    const Case cases[] = {
        {"7,5", 7.5, "7,50 mm"},
        {"abc", 7.5, "7,50 mm"},
        {"8,25 mm", 8.25, "8,25 mm"},
        {"", 8.25, "8,25 mm"},
        {"-3", -3.0, "-3,00 mm"},
    };
    for (const Case& c : cases) {
        field.lineEdit()->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(field.lineEdit(), Qt::Key_Return);
        EXPECT_EQ(field.Value(), c.value) << c.typed;
        EXPECT_EQ(field.Text(), QString::fromUtf8(c.shown)) << c.typed;
    }
    EXPECT_EQ(changed.size(), 3);
    QLocale::setDefault(QLocale::c());
}

// Letters typed into the field are refused with a word at the field, not silently.
TEST(NumEdit, RefusedTextIsSaidAtTheField)
{
    CWNumEdit field;
    field.setFormatString(QStringLiteral("0.00"));
    field.setValue(2);
    field.show();
    ASSERT_FALSE(fkt_SystemGetText(7312).isEmpty());
    const QString two = field.Text();
    field.lineEdit()->setText(QStringLiteral("12a"));
    QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(field.Text(), two);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), fkt_SystemGetText(7312));
    // A number is taken without a word.
    QToolTip::hideText();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 10000));
    field.lineEdit()->setText(QStringLiteral("3"));
    QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(field.Value(), 3.0);
    EXPECT_FALSE(QToolTip::isVisible());
}

TEST(NumEdit, StepsByTheIncrementOrTheAcceleratedIncrementOnlyInInputMode)
{
    UseLocale(EnglishLocale());
    CWNumEdit field;
    field.setIncrement(0.5);
    field.setAcceleratedIncrement(10);
    QTest::keyClick(field.lineEdit(), Qt::Key_Up);
    QTest::keyClick(field.lineEdit(), Qt::Key_Up);
    EXPECT_EQ(field.Value(), 1.0);
    QTest::keyClick(field.lineEdit(), Qt::Key_PageDown);
    EXPECT_EQ(field.Value(), -9.0);

    field.setMode(kNumEditDisplay);
    EXPECT_TRUE(field.lineEdit()->isReadOnly());
    QTest::keyClick(field.lineEdit(), Qt::Key_Up);
    EXPECT_EQ(field.Value(), -9.0);
    field.setValue(3);  // the program still writes it
    EXPECT_EQ(field.Text(), QStringLiteral("3"));
    field.setMode(kNumEditInput);
    EXPECT_FALSE(field.lineEdit()->isReadOnly());
    QLocale::setDefault(QLocale::c());
}

TEST(NumEdit, ColoursOfTextAndButtons)
{
    CWNumEdit field;
    EXPECT_EQ(field.BackColorText(), kColorWhite);
    const int32_t face = field.ButtonColor();
    field.setBackColorText(face);
    EXPECT_EQ(field.lineEdit()->palette().color(QPalette::Base), BgrToColor(face));
    field.setBackColorText(kColorWhite);
    EXPECT_EQ(field.lineEdit()->palette().color(QPalette::Base), QColor(Qt::white));
}
