// The forms a user reads dates, times, numbers and addresses in: one locale per program language,
// the system's own where it speaks that language.

#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modUserForms.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace tormelle;

namespace {

// Applying a language changes two application-wide values, the default QLocale and the decimal
// separator. Both are put back after each test, so the order of the tests does not affect how
// later ones format numbers and dates.
class UserForms : public ::testing::Test {
protected:
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        appPaths().strDecimalSep = QStringLiteral(".");
    }
};

}  // namespace

TEST_F(UserForms, EachLanguageHasItsLocaleAndASystemOfThatLanguageKeepsItsOwn)
{
    const QLocale c = QLocale::c();
    // Languages 0 to 3 are German, English, French and Italian. The system's locale is kept only
    // when its language matches: Swiss German stays de_CH for language 0, whereas a German system
    // gives en_US for language 1.
    const struct { QLocale system; int language; QString name; } cases[] = {
        {c, 0, "de_DE"},
        {c, 1, "en_US"},
        {c, 2, "fr_FR"},
        {c, 3, "it_IT"},
        {QLocale(QLocale::German, QLocale::Switzerland), 0, "de_CH"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), 1, "en_GB"},
        {QLocale(QLocale::French, QLocale::Canada), 2, "fr_CA"},
        {QLocale(QLocale::German, QLocale::Germany), 1, "en_US"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 3, "it_IT"},
        {c, 7, "en_US"},  // a language index beyond the four: English, as the texts
    };
    for (const auto& t : cases)
        EXPECT_EQ(UserLocaleFor(t.system, t.language).name(), t.name) << t.system.name().toStdString() << " " << t.language;
}

TEST_F(UserForms, DatesNumbersAndAddressesHaveOneFormPerLanguage)
{
    const QDate day(2026, 12, 16);
    const QDateTime evening(day, QTime(18, 49, 5));
    // One row per language with the text expected from each function. English drops leading zeros
    // in dates and uses the 12-hour clock, so 18:49:05 becomes 6:49:05 PM; the other three pad to
    // two digits and use 24 hours.
    const struct {
        int language;
        const char* dateForm;
        const char* date;
        const char* dateTime;
        const char* separator;
        const char* supply;
        const char* calibration;
    } cases[] = {
        {0, "dd.MM.yyyy", "16.12.2026", "16.12.2026 18:49:05", ",", "2,5 V", "01.01.2024"},
        {1, "M/d/yyyy", "12/16/2026", "12/16/2026 6:49:05\u202fPM", ".", "2.5 V", "1/1/2024"},
        {2, "dd/MM/yyyy", "16/12/2026", "16/12/2026 18:49:05", ",", "2,5 V", "01/01/2024"},
        {3, "dd/MM/yyyy", "16/12/2026", "16/12/2026 18:49:05", ",", "2,5 V", "01/01/2024"},
    };
    for (const auto& t : cases) {
        // This must come first in each pass, since the calls below take no language. The C locale
        // matches none of the four, so the results do not depend on the machine's settings.
        sub_SystemApplyUserForms(t.language, QLocale::c());
        const std::string language = std::to_string(t.language);
        EXPECT_EQ(UserDateFormat(), QString::fromUtf8(t.dateForm)) << language;
        EXPECT_EQ(ShortDateText(day), QString::fromUtf8(t.date)) << language;
        // The blank before PM can be an ordinary one or the narrow U+202F. Both sides are brought
        // to the ordinary blank, so either passes.
        EXPECT_EQ(GeneralDateTimeText(evening).replace(QChar(0x202f), QLatin1Char(' ')),
                  QString::fromUtf8(t.dateTime).replace(QChar(0x202f), QLatin1Char(' ')))
            << language;
        // The shown text must read back to the same moment, seconds included, in the language that
        // wrote it.
        EXPECT_EQ(ReadStoredDateTime(GeneralDateTimeText(evening)), evening) << language;
        EXPECT_EQ(LocaleDecimalSep(), QString::fromUtf8(t.separator)) << language;
        EXPECT_EQ(QLocale().decimalPoint(), QString::fromUtf8(t.separator)) << language;
        // Texts that carry a number written with a comma show it as the language writes numbers.
        EXPECT_EQ(NumberTextShown(QStringLiteral("2,5 V")), QString::fromUtf8(t.supply)) << language;
        // A stored point is converted like a stored comma: "2.5 V" also becomes "2,5 V" in German.
        EXPECT_EQ(NumberTextShown(QStringLiteral("2.5 V")), QString::fromUtf8(t.supply)) << language;
        EXPECT_EQ(NumberTextShown(QStringLiteral("5 V")), QStringLiteral("5 V")) << language;
        // A comma followed by a blank separates items and is not a decimal sign, so it stays in
        // every language.
        EXPECT_EQ(NumberTextShown(QStringLiteral("Kanal 1, 2")), QStringLiteral("Kanal 1, 2")) << language;
        // The instrument's date ("dd.mm.yyyy") in the language's form; what is no date stays.
        EXPECT_EQ(InstrumentDateShown(QStringLiteral("01.01.2024")), QString::fromUtf8(t.calibration)) << language;
        // This has the shape of a date, but no day 0 exists, so it is returned unchanged.
        EXPECT_EQ(InstrumentDateShown(QStringLiteral("00.00.0000")), QStringLiteral("00.00.0000")) << language;
        EXPECT_EQ(InstrumentDateShown(QString()), QString()) << language;
    }
}

TEST_F(UserForms, AnAddressShowsWithoutLeadingZeros)
{
    // Each of the four parts loses its leading zeros but keeps at least one digit, so "000"
    // becomes "0". A part counts as decimal: "010" is 10, not octal 8. Text without four numeric
    // parts, such as "1.2.3", comes back as it was.
    const struct { const char* stored; const char* shown; } cases[] = {
        {"127.000.000.002", "127.0.0.2"}, {"127.0.0.5", "127.0.0.5"},     {"192.168.001.010", "192.168.1.10"},
        {"000.000.000.000", "0.0.0.0"},   {"255.255.255.000", "255.255.255.0"}, {"", ""},
        {"not an address", "not an address"}, {"1.2.3", "1.2.3"},       {"010.1.1.1", "10.1.1.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IpAddressShown(QString::fromLatin1(c.stored)), QString::fromLatin1(c.shown)) << c.stored;
}
