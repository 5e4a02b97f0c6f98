// The numeric field: format texts with decimals, literal unit and the locale's separator; the
// value-changed event on every change (also by the program); typed text that is no number refused in words;
// input and display mode; the two step sizes.

#include "toolbox/FormatTestSupport.h"
#include "graph/CWColor.h"
#include "graph/CWNumEdit.h"

#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QLineEdit>
#include <QApplication>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// One value and format text with the display expected under the English and under the German
// locale. The texts are UTF-8, and an empty format is a case too: 1234.5 then shows as it is,
// without a group separator.
struct FormatCase {
    double value;
    const char* format;
    const char* english;
    const char* german;
};

class NumEditFormat : public ::testing::TestWithParam<FormatCase> {
protected:
    // The default locale belongs to the whole process, so it goes back to C after every case, also
    // after one whose expectation failed.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

}  // namespace

TEST_P(NumEditFormat, ShowsTheValueInTheFormatAndTheLocale)
{
    const FormatCase c = GetParam();
    // FormatValue is static and is given no locale, so the locale has to be set before the call
    // that it is meant to affect.
    UseLocale(EnglishLocale());
    EXPECT_EQ(CWNumEdit::FormatValue(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.english));
    UseLocale(GermanLocale());
    EXPECT_EQ(CWNumEdit::FormatValue(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.german));
}

// The table fixes the rounding and padding rules. 0.125 in two places gives 0.13 and 2.5 in none
// gives 3, so halves go up. A # place drops its zero, and the separator goes with the last
// decimal: 12.0 shows as 12. -0.0004 rounds to 0 and loses its sign. A format that starts with the
// point still shows a leading 0, as in 0.500 kN, and quoted text stands as written before or after
// the number.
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
    // Writing the value the field already has raises nothing, so three writes give two events.
    field.setValue(4.5);
    field.setValue(-1);
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed[0][0].toDouble(), 4.5);
    // The first event names 0 as the previous value, which is what a new field holds.
    EXPECT_EQ(changed[0][1].toDouble(), 0.0);
    EXPECT_EQ(changed[1][0].toDouble(), -1.0);
    EXPECT_EQ(changed[1][1].toDouble(), 4.5);
}

TEST(NumEdit, TypedTextIsTakenWhenItIsANumberAndRefusedOtherwise)
{
    // Under the German locale the comma is the decimal separator, so 7,5 is read as 7.5.
    UseLocale(GermanLocale());
    CWNumEdit field;
    field.setFormatString(QStringLiteral("0.00 \"mm\""));
    field.setValue(1);
    // The spy starts after the first setValue, so that only the typed texts are counted.
    QSignalSpy changed(&field, &CWNumEdit::ValueChanged);
    struct Case {
        const char* typed;
        double value;
        const char* shown;
    };
    // The cases share one field and depend on their order: a refused text expects the value of the
    // case before it. So abc leaves 7.5, and the empty text leaves 8.25 rather than setting 0. The
    // unit may be typed along with the number or left out.
    const Case cases[] = {
        {"7,5", 7.5, "7,50 mm"},
        {"abc", 7.5, "7,50 mm"},
        {"8,25 mm", 8.25, "8,25 mm"},
        {"", 8.25, "8,25 mm"},
        {"-3", -3.0, "-3,00 mm"},
    };
    for (const Case& c : cases) {
        // setText only places the text in the editor; the Return key then makes the field read it
        // and either take or refuse it.
        field.lineEdit()->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(field.lineEdit(), Qt::Key_Return);
        EXPECT_EQ(field.Value(), c.value) << c.typed;
        EXPECT_EQ(field.Text(), QString::fromUtf8(c.shown)) << c.typed;
    }
    // Three of the five texts change the value, to 7.5, 8.25 and -3; the two refused ones raise no
    // event.
    EXPECT_EQ(changed.size(), 3);
    QLocale::setDefault(QLocale::c());
}

// Letters typed into the field are refused in words, however the field is left within its window: a
// box names the value (or speaks of the entered value) and says that the previous value comes back,
// the field shows it and keeps the keyboard. A number is taken without a word. When another window
// takes the keyboard, the letters wait as typed until the field is left.
TEST(NumEdit, RefusedTextIsSaidInABoxHoweverTheFieldIsLeft)
{
    // The recorder takes the place of the real message boxes, and the test reads what was said
    // from ui.boxes.
    RecordingUiServices& ui = installRecordingUiServices();
    // The guard also removes the recorder when an ASSERT leaves the test early, so later tests do
    // not run with it.
    const auto restore = qScopeGuard([] { setUiServices(nullptr); });
    // Every text starts with an empty one, so the startsWith check below would prove nothing if
    // text 7312 were missing.
    ASSERT_FALSE(fkt_SystemGetText(7312).isEmpty());
    // Step stands for the Up key, which has to deal with the typed text before it may change the
    // value.
    enum class Leave { Return, Tab, Step };
    const struct {
        const char* what;
        Leave leave;
        // With an empty name the box must open with text 7312; with a name it must open with text
        // 7309 and the name filled in.
        const char* name;
    } cases[] = {
        {"Return", Leave::Return, ""},
        {"Tab", Leave::Tab, ""},
        {"a step", Leave::Step, ""},
        {"Return, named", Leave::Return, "Upper Scale Value"},
        {"Tab, named", Leave::Tab, "Upper Scale Value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* field = new CWNumEdit(&window);
        // The second control gives Tab a place to go, so keeping the keyboard is the field's own
        // doing.
        auto* next = new QLineEdit(&window);
        layout->addWidget(field);
        layout->addWidget(next);
        field->setFormatString(QStringLiteral("0.00"));
        field->setValue(2);
        field->setValueName(QString::fromUtf8(c.name));
        window.show();
        window.activateWindow();
        // The window system activates a window some time after the request, and a control has the
        // focus only in the active window, hence the waits of up to 5 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, 5000));
        field->lineEdit()->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->lineEdit()->hasFocus(); }, 5000));
        // The text shown for 2 is taken from the field itself, so the later comparison does not
        // depend on the decimal separator of the current locale.
        const QString two = field->Text();
        // The recorder lives through all rounds; clearing it here makes the count below that of
        // this round alone.
        ui.boxes.clear();
        QSignalSpy changes(field, &CWNumEdit::ValueChanged);
        // The text begins with a valid number, which shows that it is refused as a whole and not
        // read as 12.
        field->lineEdit()->setText(QStringLiteral("12a"));
        if (c.leave == Leave::Return)
            QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        else if (c.leave == Leave::Tab)
            QTest::keyClick(field->lineEdit(), Qt::Key_Tab);
        else
            QTest::keyClick(field->lineEdit(), Qt::Key_Up);
        // Exactly one box: the key and the change of focus it may cause must not both report the
        // same text. The ASSERT also protects the calls of first() below.
        ASSERT_EQ(ui.boxes.size(), 1);
        const QString name = QString::fromUtf8(c.name);
        const QString said = name.isEmpty() ? fkt_SystemGetText(7312) : TextWith(7309, name);
        EXPECT_TRUE(ui.boxes.first().text.startsWith(said)) << ui.boxes.first().text.toStdString();
        EXPECT_TRUE(ui.boxes.first().text.contains(fkt_SystemGetText(7311).trimmed()));
        // The caption is text 7341 alone, or text 7341 followed by a colon and the name, as in ":
        // Upper Scale Value".
        EXPECT_EQ(ui.boxes.first().caption,
                  fkt_SystemGetText(7341) + (name.isEmpty() ? QString() : QStringLiteral(": ") + name));
        EXPECT_EQ(field->Text(), two) << "the previous value is back";
        EXPECT_EQ(field->Value(), 2.0) << "and no step was taken on it";
        EXPECT_EQ(changes.count(), 0);
        EXPECT_TRUE(field->lineEdit()->hasFocus()) << "the field keeps the keyboard";

        // A number is taken without a word.
        field->lineEdit()->setText(QStringLiteral("3"));
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(field->Value(), 3.0);
        // The list was not cleared since the refusal, so a count still at 1 means that the number
        // added no box.
        EXPECT_EQ(ui.boxes.size(), 1);
    }

    // Another window takes the keyboard: the letters wait as typed, with no box; leaving the field
    // within its window then refuses them.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new CWNumEdit(&window);
    auto* next = new QLineEdit(&window);
    layout->addWidget(field);
    layout->addWidget(next);
    field->setValue(2);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, 5000));
    field->lineEdit()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->lineEdit()->hasFocus(); }, 5000));
    // The last round of the loop left its box in the recorder.
    ui.boxes.clear();
    field->lineEdit()->setText(QStringLiteral("abc"));
    QWidget other;
    other.show();
    other.activateWindow();
    // Without this wait the two checks that follow could pass simply because the keyboard had not
    // moved yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &other; }, 5000));
    EXPECT_TRUE(ui.boxes.isEmpty());
    EXPECT_EQ(field->Text(), QStringLiteral("abc"));
    window.activateWindow();
    // Qt gives the focus back to the control that had it when its window becomes active again, so
    // no setFocus is needed here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->lineEdit()->hasFocus(); }, 5000));
    QTest::keyClick(field->lineEdit(), Qt::Key_Tab);
    EXPECT_EQ(ui.boxes.size(), 1);
    EXPECT_EQ(field->Value(), 2.0);
}

TEST(NumEdit, StepsByTheIncrementOrTheAcceleratedIncrementOnlyInInputMode)
{
    UseLocale(EnglishLocale());
    CWNumEdit field;
    field.setIncrement(0.5);
    field.setAcceleratedIncrement(10);
    QTest::keyClick(field.lineEdit(), Qt::Key_Up);
    QTest::keyClick(field.lineEdit(), Qt::Key_Up);
    // Two steps of 0.5 lead from 0 to 1.0; Page Down then takes the accelerated increment of 10
    // and ends at -9.0, so values below zero are reachable.
    EXPECT_EQ(field.Value(), 1.0);
    QTest::keyClick(field.lineEdit(), Qt::Key_PageDown);
    EXPECT_EQ(field.Value(), -9.0);

    // Display mode locks out the user's typing and stepping but not setValue, and the way back to
    // input mode must make the editor writable again.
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
    // The button colour serves as a second colour to set. Colours are passed as integers, and
    // BgrToColor gives the QColor that must arrive in the editor's Base role.
    const int32_t face = field.ButtonColor();
    field.setBackColorText(face);
    EXPECT_EQ(field.lineEdit()->palette().color(QPalette::Base), BgrToColor(face));
    field.setBackColorText(kColorWhite);
    EXPECT_EQ(field.lineEdit()->palette().color(QPalette::Base), QColor(Qt::white));
}
