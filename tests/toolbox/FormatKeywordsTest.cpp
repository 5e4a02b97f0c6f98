/*
 * Checks the translation of keywords into texts of the user's language. The functions look a text
 * up in a shared table under a language offset plus a number, so each test first sets the offset
 * and the table entries it needs. The tables of cases also fix what happens to words without a
 * translation, which differs between the functions.
 */
#include "toolbox/modFormatKeywords.h"
#include "toolbox/modText.h"

#include <gtest/gtest.h>

using namespace tormelle;

namespace {
// English texts of the numbers the tables use, set here so the test does not rely on the table file.
void SetEnglishTexts()
{
    // The offset is global and selects the language of later lookups. It stays set after the test,
    // so a test must not count on the value it finds.
    intTextOffset() = kTextOffsetEnglish;
    const struct { int number; const char* text; } texts[] = {
        {6514, "n. a."},  {7313, "Pass"},  {7314, "Off"},     {7361, "On"},       {7315, "Left"},
        {7316, "Right"},  {7317, "Top"},   {7318, "Bottom"},  {7319, "Don't Care"}, {7320, "OK"},
        {7346, "OKW"},    {7321, "NOK"},   {7326, "Block"},   {7327, "Online"},   {7508, "Off"},
        {7509, "On"},     {7510, "German"}, {7515, "Absolute"}, {7518, "Trigger"}, {7519, "Block"},
        {7523, "Internal"}, {7501, "Measure Menu"}, {7525, "Envelope"}, {7534, "y=f(x)"}, {7553, "Profibus"},
        {2553, "French"}, {7527, "Block"},
    };
    // The languages share one table, each at its own offset, and the functions add that offset to
    // the same number.
    for (const auto& t : texts)
        textTable().set(kTextOffsetEnglish + t.number, QString::fromLatin1(t.text));
}
}  // namespace

TEST(FormatKeywords, ResultWordsAndWindowExitsComeInTheUsersLanguage)
{
    SetEnglishTexts();
    struct Case { const char* keyword; const char* text; };
    // NIT and NIO share one text. The match is exact in case and spaces, so "nio" and " IO" come
    // back unchanged, as do "0" and the empty text.
    const Case cases[] = {{"NV", "n. a."},   {"DURCH", "Pass"}, {"AUS", "Off"},    {"EIN", "On"},
                          {"LINKS", "Left"}, {"RECHTS", "Right"}, {"OBEN", "Top"}, {"UNTEN", "Bottom"},
                          {"EGAL", "Don't Care"}, {"IO", "OK"}, {"IOW", "OKW"},    {"NIO", "NOK"},
                          {"NIT", "NOK"},    {"BLOCK", "Block"}, {"ONLINE", "Online"},
                          {"nio", "nio"},    {"0", "0"},        {" IO", " IO"},    {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(fkt_FormatConvertExpressionToEnglish(QString::fromLatin1(c.keyword)), QString::fromLatin1(c.text))
            << c.keyword;
}

TEST(FormatKeywords, ParameterValuesComeInTheUsersLanguage)
{
    SetEnglishTexts();
    struct Case { const char* keyword; const char* text; };
    // Here "0" and "1" are translated too, and an empty value becomes "-". Some texts are put
    // together: "M1" is the menu text plus " 1", which works up to M8, while "M9" passes through,
    // and INTERNX is "Internal" plus "-X". NV gives a fixed German text even with the English
    // offset.
    const Case cases[] = {
        {"DEUTSCH", "German"}, {"FRANZOESISCH", "French"}, {"ABS", "Absolute"}, {"AUS", "Off"}, {"0", "Off"},
        {"EIN", "On"},         {"1", "On"},                {"TRIGGER", "Trigger"}, {"TRIG", "Trigger"},
        {"TRI", "Trigger"},    {"END", "Block"},           {"INTERNX", "Internal-X"}, {"INTERNY", "Internal-Y"},
        {"HUELLKURVE", "Envelope"}, {"BLF", "Block"},      {"M1", "Measure Menu 1"}, {"M8", "Measure Menu 8"},
        {"M9", "M9"},          {"Y=F(X)", "y=f(x)"},       {"PRO", "Profibus"},   {"NV", "nicht vorhanden"},
        {"", "-"},             {"nio", "nio"},             {"trigger", "trigger"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fkt_FileTransExpression(QString::fromLatin1(c.keyword)), QString::fromUtf8(c.text)) << c.keyword;
}

TEST(FormatKeywords, OnOffTranslatesOnlyZeroAndOne)
{
    SetEnglishTexts();
    EXPECT_EQ(fkt_FileTransExpressionOnOff(QStringLiteral("0")), QStringLiteral("Off"));
    EXPECT_EQ(fkt_FileTransExpressionOnOff(QStringLiteral("1")), QStringLiteral("On"));
    // Any other value gives an empty text instead of passing through as it does in
    // fkt_FileTransExpression.
    EXPECT_EQ(fkt_FileTransExpressionOnOff(QStringLiteral("2")), QString());
    EXPECT_EQ(fkt_FileTransExpressionOnOff(QString()), QString());
}

TEST(FormatKeywords, GermanTextsComeFromTheSameNumbers)
{
    // The numbers 7321 and 7525 are the ones filled for English above; only the offset differs. NV
    // needs no entry because its text does not come from the table.
    intTextOffset() = kTextOffsetGerman;
    textTable().set(7321, QStringLiteral("NIO"));
    textTable().set(7525, QStringLiteral("Hüllkurve"));
    EXPECT_EQ(fkt_FormatConvertExpressionToEnglish(QStringLiteral("NIT")), QStringLiteral("NIO"));
    EXPECT_EQ(fkt_FileTransExpression(QStringLiteral("HUELLKURVE")), QStringLiteral("Hüllkurve"));
    EXPECT_EQ(fkt_FileTransExpression(QStringLiteral("NV")), QStringLiteral("nicht vorhanden"));
}
