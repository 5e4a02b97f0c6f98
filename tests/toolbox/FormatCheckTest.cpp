/*
 * Checks how typed text is accepted or rolled back in text boxes. Each test builds a box state,
 * passes it to a check together with the last kept text, and then looks at what happened to both:
 * a restored box shows the kept text again, and its flags and cursor record the outcome. The
 * numeric value tests run under both locales and capture message boxes through recording UI
 * services, which they remove at the end. Tests that compare message wording first fill the shared
 * text table.
 */
#include "FormatTestSupport.h"

#include "toolbox/modFormatCheck.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {
// A negative cursor means the end of the text, where it stands after typing. Tests about caret
// movement pass the position themselves.
TextBoxState Box(const QString& text, int cursor = -1, int selection = 0)
{
    TextBoxState box;
    box.text = text;
    box.cursorPosition = cursor < 0 ? static_cast<int>(text.size()) : cursor;
    box.selectionLength = selection;
    return box;
}

void SetWarningTexts()
{
    intTextOffset() = kTextOffsetEnglish;
    // The %% is the place where the check puts the field name; the other two texts are shown as
    // they are.
    textTable().set(17309, QStringLiteral("The entered value for %% is invalid!"));
    textTable().set(17311, QStringLiteral("The previous number value is being restored. "));
    textTable().set(17312, QStringLiteral("The entered value is invalid!"));
}
}  // namespace

TEST(FormatCheck, CharFromCodeGivesTheAnsiCharacter)
{
    EXPECT_EQ(fkt_FormatCharFromCode(2), QString(QChar(2)));
    EXPECT_EQ(fkt_FormatCharFromCode(65), QStringLiteral("A"));
    // In the Windows ANSI code page, 0x80 is the euro sign, so codes from 0x80 on can't simply be
    // taken as Unicode values.
    EXPECT_EQ(fkt_FormatCharFromCode(0x80), QString(QChar(0x20AC)));
    EXPECT_EQ(fkt_FormatCharFromCode(0xE4), QStringLiteral("ä"));
    // 0x81 has no printable character in that code page, so only the length of the result is fixed
    // here.
    EXPECT_EQ(fkt_FormatCharFromCode(0x81).size(), 1);
    // Codes outside 0 to 255 give an empty string and no error.
    EXPECT_EQ(fkt_FormatCharFromCode(-1), QString());
    EXPECT_EQ(fkt_FormatCharFromCode(256), QString());
}

TEST(FormatCheck, TxtLenWithIdentifierOnlyAcceptsLettersFiguresBlankMinusUnderscore)
{
    // Starting from a different text makes it visible that an accepted entry is written to kept.
    QString kept = QStringLiteral("old");
    TextBoxState box = Box(QStringLiteral("Prog_1 -A"));
    sub_FormatCheckTxtLen(box, 12, kept, true);
    EXPECT_FALSE(box.restored);
    EXPECT_EQ(kept, QStringLiteral("Prog_1 -A"));
    // The first entry is UTF-8 for "Progä": an umlaut is a letter but still refused, so only the
    // unaccented ones pass.
    for (const char* bad : {"Prog\xC3\xA4", "1.5", "a/b"}) {
        kept = QStringLiteral("old");
        box = Box(QString::fromUtf8(bad));
        sub_FormatCheckTxtLen(box, 12, kept, true);
        EXPECT_TRUE(box.restored) << bad;
        EXPECT_EQ(box.text, QStringLiteral("old"));
        // The caret goes to the end of the restored text, place 3 after "old".
        EXPECT_EQ(box.cursorPosition, 3);
        EXPECT_EQ(kept, QStringLiteral("old"));
    }
}

TEST(FormatCheck, TxtLenWithoutIdentifierOnlyAcceptsPrintableAscii)
{
    QString kept;
    TextBoxState box = Box(QStringLiteral("1.5 / curve"));
    sub_FormatCheckTxtLen(box, 40, kept, false);
    EXPECT_EQ(kept, QStringLiteral("1.5 / curve"));
    // Both ends of the range are tried: a tab lies below the blank, and "ä" lies above ASCII.
    for (const QString& bad : {QStringLiteral("a\tb"), QStringLiteral("ä")}) {
        kept = QStringLiteral("ok");
        box = Box(bad);
        sub_FormatCheckTxtLen(box, 40, kept, false);
        EXPECT_TRUE(box.restored);
        EXPECT_EQ(box.text, QStringLiteral("ok"));
    }
}

TEST(FormatCheck, TxtLenAcceptsExactlyMaxLength)
{
    QString kept = QStringLiteral("abc");
    TextBoxState box = Box(QStringLiteral("abcd"));
    sub_FormatCheckTxtLen(box, 4, kept, true);
    EXPECT_FALSE(box.restored);
    EXPECT_EQ(kept, QStringLiteral("abcd"));
    // The "abcd" accepted just before is now the kept text, so the fifth character falls back to
    // it and not to "abc".
    box = Box(QStringLiteral("abcde"));
    sub_FormatCheckTxtLen(box, 4, kept, true);
    EXPECT_TRUE(box.restored);
    EXPECT_EQ(box.text, QStringLiteral("abcd"));
    EXPECT_EQ(box.cursorPosition, 4);
}

TEST(FormatCheck, TxtNumericKeepsValuesBelowTheBound)
{
    QString kept = QStringLiteral("12");
    // The bound itself is refused: 2147483645 is the largest value that passes, and 2147483646 is
    // rolled back.
    TextBoxState box = Box(QStringLiteral("2147483645"));
    sub_FormatCheckTxtNumeric(box, kept);
    EXPECT_FALSE(box.restored);
    EXPECT_EQ(kept, QStringLiteral("12"));  // accepted texts are not stored

    box = Box(QStringLiteral("2147483646"));
    sub_FormatCheckTxtNumeric(box, kept);
    EXPECT_TRUE(box.restored);
    EXPECT_EQ(box.text, QStringLiteral("12"));

    // Twenty nines don't fit into 64 bits either; such an entry must be refused and not wrap round
    // to a small number.
    box = Box(QStringLiteral("99999999999999999999"));
    sub_FormatCheckTxtNumeric(box, kept);
    EXPECT_TRUE(box.restored);
}

TEST(FormatCheck, TxtNumericRestoresAnEmptyOrNonDigitBox)
{
    QString kept = QStringLiteral("8364");
    // Unlike the identifier check, this one doesn't let an empty box stand, and a sign or decimal
    // point counts as a non-digit.
    for (const char* text : {"", "12a", "-1", "1.5"}) {
        TextBoxState box = Box(QString::fromLatin1(text));
        sub_FormatCheckTxtNumeric(box, kept);
        EXPECT_TRUE(box.restored) << text;
        EXPECT_EQ(box.text, QStringLiteral("8364"));
        EXPECT_EQ(box.cursorPosition, 4);
    }
    // With nothing kept to go back to, both the kept text and the box become "0", so the box isn't
    // left blank.
    QString empty;
    TextBoxState box = Box(QStringLiteral("3000000000"));
    sub_FormatCheckTxtNumeric(box, empty);
    EXPECT_EQ(empty, QStringLiteral("0"));
    EXPECT_EQ(box.text, QStringLiteral("0"));
}

// Each TEST_P of this suite runs twice, once for each Bool value, so no result may depend on the
// locale.
class FormatCheckNumeric : public BothLocales {};
INSTANTIATE_TEST_SUITE_P(Locales, FormatCheckNumeric, ::testing::Bool(), LocaleName);

TEST_P(FormatCheckNumeric, ValueWithinTheLimitsIsAccepted)
{
    auto& rec = installRecordingUiServices();
    QString kept = QStringLiteral("3");
    TextBoxState box = Box(QStringLiteral("7"));
    // Both limits belong to the range: 7 is accepted at the upper end here, and 0 at the lower end
    // below.
    EXPECT_EQ(fkt_FormatCheckTxtIsNumericValue(box, QStringLiteral("0"), QStringLiteral("7"), false, kept,
                                               QStringLiteral("Program No.")),
              kCheckAccepted);
    EXPECT_EQ(kept, QStringLiteral("7"));
    EXPECT_FALSE(box.restored);
    box = Box(QStringLiteral("0"));
    EXPECT_EQ(fkt_FormatCheckTxtIsNumericValue(box, QStringLiteral("0"), QStringLiteral("7"), false, kept, {}),
              kCheckAccepted);
    EXPECT_TRUE(rec.boxes.isEmpty());
    setUiServices(nullptr);
}

TEST_P(FormatCheckNumeric, ValueOutsideTheLimitsShowsText7312AndIsRefused)
{
    SetWarningTexts();
    auto& rec = installRecordingUiServices();
    QString kept = QStringLiteral("3");
    TextBoxState box = Box(QStringLiteral("8"));
    EXPECT_EQ(fkt_FormatCheckTxtIsNumericValue(box, QStringLiteral("0"), QStringLiteral("7"), false, kept,
                                               QStringLiteral("Program No.")),
              kCheckRejected);
    // A refusal puts the old "3" back and asks for the focus, so the user lands in the box that
    // needs correcting.
    EXPECT_TRUE(box.restored);
    EXPECT_TRUE(box.wantsFocus);
    EXPECT_EQ(box.text, QStringLiteral("3"));
    ASSERT_EQ(rec.boxes.size(), 1);
    // The message is made of two table texts joined by a line break. The field name appears only
    // in the caption, as text 17312 has no %% to fill.
    EXPECT_EQ(rec.boxes[0].text,
              QStringLiteral("The entered value is invalid!\r\nThe previous number value is being restored. "));
    EXPECT_EQ(rec.boxes[0].caption, QStringLiteral("Program No."));
    EXPECT_EQ(rec.boxes[0].style, vbExclamation);
    setUiServices(nullptr);
}

TEST_P(FormatCheckNumeric, NonNumericTextShowsText7309AndIsRefused)
{
    SetWarningTexts();
    auto& rec = installRecordingUiServices();
    QString kept = QStringLiteral("1234");
    TextBoxState box = Box(QStringLiteral("x"));
    // Allowing an empty box (the true argument) doesn't help "x", which is text but no number.
    EXPECT_EQ(fkt_FormatCheckTxtIsNumericValue(box, QStringLiteral("0"), QStringLiteral("9999"), true, kept,
                                               QStringLiteral("Password")),
              kCheckRejected);
    EXPECT_EQ(box.text, QStringLiteral("1234"));
    EXPECT_TRUE(box.wantsFocus);
    ASSERT_EQ(rec.boxes.size(), 1);
    EXPECT_EQ(rec.boxes[0].text, QStringLiteral("The entered value for Password is invalid!\r\n"
                                                "The previous number value is being restored. "));
    // An empty box counts as no number unless empty is allowed.
    box = Box(QString());
    EXPECT_EQ(fkt_FormatCheckTxtIsNumericValue(box, QStringLiteral("0"), QStringLiteral("99"), false, kept,
                                               QStringLiteral("Address")),
              kCheckRejected);
    // The recorder keeps its earlier entry, so 2 means that the empty box caused exactly one more
    // message.
    EXPECT_EQ(rec.boxes.size(), 2);
    setUiServices(nullptr);
}

TEST_P(FormatCheckNumeric, EmptyBoxWithEmptyAllowedIsRefusedSilently)
{
    auto& rec = installRecordingUiServices();
    QString kept = QStringLiteral("5");
    TextBoxState box = Box(QString());
    // The result is a refusal although empty is allowed: there is no number to take over. The box
    // stays empty and no message appears, so a caller can't read kCheckRejected as "the user was
    // warned".
    EXPECT_EQ(fkt_FormatCheckTxtIsNumericValue(box, QStringLiteral("0"), QStringLiteral("9999"), true, kept, {}),
              kCheckRejected);
    EXPECT_FALSE(box.restored);
    EXPECT_TRUE(rec.boxes.isEmpty());
    setUiServices(nullptr);
}

TEST_P(FormatCheckNumeric, DecimalValueIsKeptAsWholeNumber)
{
    installRecordingUiServices();
    QString kept;
    TextBoxState box = Box(L("2,5"));
    EXPECT_EQ(fkt_FormatCheckTxtIsNumericValue(box, QStringLiteral("0"), QStringLiteral("7"), false, kept, {}),
              kCheckAccepted);
    // The value 2.5 lies within 0 to 7 and is accepted, but the kept text is the whole number 2;
    // the half is not rounded up to 3.
    EXPECT_EQ(kept, QStringLiteral("2"));
    setUiServices(nullptr);
}

TEST(FormatCheck, IpSegmentAboveTheMaximumPutsTheCaretOnTheRejectedKey)
{
    QString kept = QStringLiteral("25");
    // The caret stands at 3, just after the typed 6. Since 256 exceeds 255, "25" comes back and
    // the caret moves one place left to 2, where the 6 was entered.
    TextBoxState box = Box(QStringLiteral("256"), 3);
    EXPECT_EQ(fkt_FormatCheckIpAdressSegment(box, kept, 0, 255), kCheckRejected);
    EXPECT_EQ(box.text, QStringLiteral("25"));
    EXPECT_EQ(box.cursorPosition, 2);
    EXPECT_TRUE(box.wantsFocus);
}

TEST(FormatCheck, IpSegmentWithLeadingZerosIsAcceptedAsTheNumber)
{
    QString kept = QStringLiteral("00");
    TextBoxState box = Box(QStringLiteral("007"), 3);
    EXPECT_EQ(fkt_FormatCheckIpAdressSegment(box, kept, 0, 255), kCheckAccepted);
    // The number is kept without its zeros, while the box keeps "007" and its caret, so the text
    // doesn't change under the user's typing.
    EXPECT_EQ(kept, QStringLiteral("7"));
    EXPECT_EQ(box.text, QStringLiteral("007"));
    EXPECT_EQ(box.cursorPosition, 3);
}

TEST(FormatCheck, IpSegmentLeavesASelectionOrAnEmptyBoxAlone)
{
    QString kept = QStringLiteral("1");
    // 999 is above the maximum, but with two characters selected the check leaves text and caret
    // as they are. It still returns kCheckRejected, so that result alone doesn't mean the box was
    // restored.
    TextBoxState box = Box(QStringLiteral("999"), 1, 2);
    EXPECT_EQ(fkt_FormatCheckIpAdressSegment(box, kept, 0, 255), kCheckRejected);
    EXPECT_EQ(box.text, QStringLiteral("999"));
    EXPECT_EQ(box.cursorPosition, 1);
    box = Box(QString());
    EXPECT_EQ(fkt_FormatCheckIpAdressSegment(box, kept, 0, 255), kCheckRejected);
    EXPECT_FALSE(box.restored);
}

TEST(FormatCheck, IpSegmentWithALetterGetsTheKeptTextBack)
{
    QString kept = QStringLiteral("19");
    // The caret at 2 is just behind the "x". After the rollback to "19" it stands at 1, between
    // the two digits, and not at the end as in the length check.
    TextBoxState box = Box(QStringLiteral("1x9"), 2);
    fkt_FormatCheckIpAdressSegment(box, kept, 0, 255);
    EXPECT_EQ(box.text, QStringLiteral("19"));
    EXPECT_EQ(box.cursorPosition, 1);

    // An empty kept text is restored as empty here, whereas the plain numeric check would put "0"
    // in its place. The caret moves from 1 to 0 and stays within the text.
    QString emptyKept;
    box = Box(QStringLiteral("a"), 1);
    EXPECT_EQ(fkt_FormatCheckIpAdressSegment(box, emptyKept, 0, 255), kCheckRejected);
    EXPECT_EQ(box.text, QString());
    EXPECT_EQ(box.cursorPosition, 0);

    // Six digits are far more than a segment can hold; the entry is refused by the same rollback
    // to the kept text.
    box = Box(QStringLiteral("123456"), 6);
    kept = QStringLiteral("12");
    EXPECT_EQ(fkt_FormatCheckIpAdressSegment(box, kept, 0, 255), kCheckRejected);
    EXPECT_EQ(box.text, QStringLiteral("12"));
}
