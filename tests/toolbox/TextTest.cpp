/*
 * Checks the lookup of texts by number and language, the parser behind the text table, and the
 * filling of "%%" placeholders with arguments. The chosen language is one process-wide offset that
 * is added to a text's number, and the table served by textTable() is shared as well. Tests that
 * look texts up therefore set the offset first, while the parser tests work on a TextTable of
 * their own.
 */
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <gtest/gtest.h>

using namespace tormelle;

namespace {
// Enters texts under numbers from 900001 up, with the languages 10000 apart: 900002 is German,
// 910002 English, 920002 French and 930002 Italian. SetUp writes them again before each test, so a
// change one test makes to an entry does not carry over to the next.
class TextLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        intTextOffset() = kTextOffsetGerman;
        TextTable& t = textTable();
        // Has no counterpart at 910001, 920001 or 930001, so each other language has to come down
        // to this German entry.
        t.set(900001, QStringLiteral("nur deutsch"));
        t.set(900002, QStringLiteral("zwei"));
        t.set(910002, QStringLiteral("two"));
        t.set(920002, QStringLiteral("deux"));
        t.set(930002, QStringLiteral("due"));
        t.set(900003, QStringLiteral("drei"));
        t.set(910003, QStringLiteral("three"));
        t.set(920003, QString());  // present but empty counts as missing
    }
};
}  // namespace

TEST_F(TextLookup, FrenchFallsBackToEnglishThenGerman)
{
    intTextOffset() = kTextOffsetFrench;
    EXPECT_EQ(fkt_SystemGetText(900002), QStringLiteral("deux"));
    // 900003 + 20000 leads to the empty entry 920003, so the lookup goes on to 910003. "three"
    // rather than "drei" proves that English is tried before German.
    EXPECT_EQ(fkt_SystemGetText(900003), QStringLiteral("three"));
    EXPECT_EQ(fkt_SystemGetText(900001), QStringLiteral("nur deutsch"));
}

TEST_F(TextLookup, EnglishFallsBackToGerman)
{
    intTextOffset() = kTextOffsetEnglish;
    EXPECT_EQ(fkt_SystemGetText(900001), QStringLiteral("nur deutsch"));
    EXPECT_EQ(fkt_SystemGetText(900002), QStringLiteral("two"));
}

TEST_F(TextLookup, AKeptTextFollowsTheLanguageAndAChangedTable)
{
    // Built while German is set and used through all the changes below: one object has to give the
    // right text after each of them without being built again.
    KeptText kept(900002);
    EXPECT_EQ(kept.text(), QStringLiteral("zwei"));
    intTextOffset() = kTextOffsetFrench;
    EXPECT_EQ(kept.text(), QStringLiteral("deux"));
    // The language stays French here, so only the change of the table can tell the kept text that
    // it is out of date.
    textTable().set(920002, QStringLiteral("deux autres"));
    EXPECT_EQ(kept.text(), QStringLiteral("deux autres"));
    textTable().set(920002, QString());  // now missing: English, as fkt_SystemGetText
    EXPECT_EQ(kept.text(), fkt_SystemGetText(900002));
    EXPECT_EQ(kept.text(), QStringLiteral("two"));
    textTable().set(920002, QStringLiteral("deux"));
}

TEST_F(TextLookup, MissingNumberGivesEmptyTextAndNoMessage)
{
    // The recorder collects message boxes, which lets the test prove that a missing text raises
    // none. It is taken out again at the end.
    auto& rec = installRecordingUiServices();
    intTextOffset() = kTextOffsetItalian;
    EXPECT_TRUE(fkt_SystemGetText(987654).isEmpty());
    // With the Italian offset the sum is 2147510000, above the 32-bit limit of 2147483647. The
    // lookup must still end in an empty text.
    EXPECT_TRUE(fkt_SystemGetText(2147480000).isEmpty());  // offset + number beyond 32 bits
    EXPECT_TRUE(rec.boxes.isEmpty());
    setUiServices(nullptr);
}

TEST_F(TextLookup, LanguageIndexToOffset)
{
    EXPECT_EQ(TextOffsetForLanguage(0), 0);
    EXPECT_EQ(TextOffsetForLanguage(1), 10000);
    EXPECT_EQ(TextOffsetForLanguage(2), 20000);
    EXPECT_EQ(TextOffsetForLanguage(3), 30000);
    // An index outside 0 to 3 selects English, not German.
    EXPECT_EQ(TextOffsetForLanguage(7), 10000);
    intTextOffset() = TextOffsetForLanguage(7);
    EXPECT_EQ(fkt_SystemGetText(900002), QStringLiteral("two"));
}

TEST(TextTableFile, CompiledTableHoldsTheFoundationTexts)
{
    intTextOffset() = kTextOffsetGerman;
    EXPECT_EQ(fkt_SystemGetText(7422), QStringLiteral("Fehler beim Erstellen des Verzeichnisses!"));
    intTextOffset() = kTextOffsetEnglish;
    // With the English offset this reads entry 19103.
    EXPECT_EQ(fkt_SystemGetText(9103), QStringLiteral("Unknown exception in function:"));
    EXPECT_EQ(fkt_SystemGetText(9152), QStringLiteral("No error"));
}

TEST(TextTableFile, ParsesEscapesAndRejectsBadLines)
{
    TextTable t;
    int bad = 0;
    // The comment and the blank line are passed over, and both "\r\n" and "\n" end a line. "2"
    // followed by a tab and nothing else is still a valid line, so number 2 counts as contained.
    ASSERT_TRUE(t.parse("# comment\n1\ta\\nb\\tc\\\\d\r\n\n2\t\n", &bad));
    EXPECT_EQ(t.entry(1), QStringLiteral("a\nb\tc\\d"));
    EXPECT_TRUE(t.contains(2));
    EXPECT_FALSE(t.parse("3\tok\nnot a number\n", &bad));
    EXPECT_EQ(bad, 2);
}

TEST(FormatInsertParam, FillingTable)
{
    struct Case {
        const char* text;
        QStringList args;
        const char* result;
    };
    // Arguments go in from left to right, one placeholder each. The first is inserted even when
    // empty, but a later empty one ends the filling: "a", "", "c" leaves two placeholders
    // standing. Each search starts again from the front, so a "%%" brought in by an argument is
    // filled next: "%%-%%" becomes "x%%y-%%" and then "xzy-%%". The last row has twelve
    // placeholders for eleven arguments, so the twelfth stays.
    const Case cases[] = {
        {"Backup f\xc3\xbcr das %%.", {"TARVENTIS 4720"}, "Backup f\xc3\xbcr das TARVENTIS 4720."},
        {"Backup f\xc3\xbcr das %%.", {""}, "Backup f\xc3\xbcr das ."},
        {"no placeholder", {"a", "b"}, "no placeholder"},
        {"%% %% %%", {"a", "", "c"}, "a %% %%"},
        {"%% and %%", {"a", "b", "c"}, "a and b"},
        {"%%-%%", {"x%%y", "z"}, "xzy-%%"},
        {"%%%", {"5"}, "5%"},
        {"%%", {}, ""},
        {"1%%2%%3%%4%%5%%6%%7%%8%%9%%10%%11%%12%%",
         {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"},
         "1a2b3c4d5e6f7g8h9i10j11k12%%"},
    };
    for (const Case& c : cases) {
        QString text = QString::fromUtf8(c.text);
        QStringList a = c.args;
        // The call below takes exactly eleven arguments. The empty ones added here end the
        // filling, as if they had not been given.
        while (a.size() < 11)
            a.append(QString());
        const QString result = fkt_FormatInsertParam(text, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8],
                                                     a[9], a[10]);
        EXPECT_EQ(result, QString::fromUtf8(c.result)) << c.text;
        EXPECT_EQ(text, result) << "the caller's text is filled in place";
    }
}

TEST(FormatInsertParam, LineBreakArgumentFillsTheIpAddressText)
{
    // The text is const, so this function has to return a filled copy. The third placeholder,
    // between "!" and "Give", takes the line break as an ordinary argument.
    const QString text = QStringLiteral("IP '%%' twice at a %%!%%Give every %% its own address.");
    EXPECT_EQ(FormatInsertParam(text, QStringLiteral("10.0.0.1"), QStringLiteral("TARVENTIS 4720"), kLineBreak,
                                QStringLiteral("TARVENTIS 4720")),
              QStringLiteral("IP '10.0.0.1' twice at a TARVENTIS 4720!\r\nGive every TARVENTIS 4720 its own address."));
}

TEST(TextTableParse, LaterLinesAndSetTextsReplaceEarlierOnesInOrder)
{
    TextTable t;
    ASSERT_TRUE(t.parse(QByteArrayLiteral("# comment\r\n5\tfive\r\n3\tdrei\\tund\\\\\\n\r\n\r\n5\tFÜNF\n")));
    EXPECT_EQ(t.entry(5), QStringLiteral("FÜNF"));
    // Escapes are read from left to right: after "und", the first two backslashes give one
    // backslash, and the third belongs to the "n" and gives a line break.
    EXPECT_EQ(t.entry(3), QStringLiteral("drei\tund\\\n"));
    EXPECT_EQ(t.size(), 2);
    t.set(3, QStringLiteral("set"));
    t.set(7, QStringLiteral("seven"));
    EXPECT_EQ(t.entry(3), QStringLiteral("set"));
    EXPECT_EQ(t.size(), 3);
    // A later parse replaces what set() gave, and keeps the rest.
    ASSERT_TRUE(t.parse(QByteArrayLiteral("3\tneu\n9\tneun")));
    EXPECT_EQ(t.entry(3), QStringLiteral("neu"));
    EXPECT_EQ(t.entry(7), QStringLiteral("seven"));
    EXPECT_EQ(t.entry(5), QStringLiteral("FÜNF"));
    EXPECT_TRUE(t.contains(9));
    EXPECT_FALSE(t.contains(8));
    EXPECT_TRUE(t.entry(8).isEmpty());
    // The entries are 3, 5, 7 and 9: the second parse replaced 3 and added only 9.
    EXPECT_EQ(t.size(), 4);
    const QHash<int, QString> all = t.all();
    EXPECT_EQ(all.size(), 4);
    EXPECT_EQ(all.value(3), QStringLiteral("neu"));
    EXPECT_EQ(all.value(7), QStringLiteral("seven"));
    // The lines before a bad one are taken.
    int bad = 0;
    EXPECT_FALSE(t.parse(QByteArrayLiteral("11\telf\nzwölf\n13\tdreizehn"), &bad));
    EXPECT_EQ(bad, 2);
    EXPECT_EQ(t.entry(11), QStringLiteral("elf"));
    EXPECT_FALSE(t.contains(13));
}
