/*
 * Turns dates, times, numbers and addresses into the text the user reads. sub_SystemApplyUserForms
 * must run first and again at each change of language: the date and time helpers ask QLocale() at
 * every call, so they follow the new default at once. Dates and addresses that cannot be read as
 * such come back unchanged.
 */
#include "toolbox/modUserForms.h"

#include "toolbox/AppPaths.h"
#include "toolbox/modFormatNumber.h"

#include <QRegularExpression>
#include <QStringList>

namespace tormelle {

QLocale UserLocaleFor(const QLocale& system, int language)
{
    static const QLocale::Language languages[] = {QLocale::German, QLocale::English, QLocale::French, QLocale::Italian};
    static const QLocale::Territory homes[] = {QLocale::Germany, QLocale::UnitedStates, QLocale::France, QLocale::Italy};
    // Any other number becomes 1, which keeps the index inside both tables; their entries pair up
    // by position.
    const int n = language >= 0 && language < 4 ? language : 1;
    if (system.language() == languages[n])
        return system;
    return QLocale(languages[n], homes[n]);
}

void sub_SystemApplyUserForms(int language, const QLocale& system)
{
    const QLocale user = UserLocaleFor(system, language);
    QLocale::setDefault(user);
    appPaths().strDecimalSep = DecimalSeparatorFor(user);
}

QString UserDateFormat()
{
    QString form = QLocale().dateFormat(QLocale::ShortFormat);
    // A two-digit year is widened: a date field must hold every year, and a list reads alike.
    // Each run of year letters becomes four (the form is asked for each date shown).
    if (form.contains(QLatin1String("yyyy")))
        return form;
    QString widened;
    widened.reserve(form.size() + 4);
    for (qsizetype i = 0; i < form.size(); ++i) {
        if (form[i] != QLatin1Char('y')) {
            widened += form[i];
            continue;
        }
        // Stops on the last letter of the run, so each run adds one "yyyy": "dd.MM.yy" gives
        // "dd.MM.yyyy".
        while (i + 1 < form.size() && form[i + 1] == QLatin1Char('y'))
            ++i;
        widened += QLatin1String("yyyy");
    }
    return widened;
}

QString ShortDateText(const QDate& date) { return QLocale().toString(date, UserDateFormat()); }

QString ShortTimeText(const QTime& time) { return QLocale().toString(time, QLocale::ShortFormat); }

QString InstrumentDateShown(const QString& instrumentDate)
{
    const QDate date = QDate::fromString(instrumentDate.trimmed(), QStringLiteral("dd.MM.yyyy"));
    return date.isValid() ? ShortDateText(date) : instrumentDate;
}

QString NumberTextShown(const QString& text)
{
    // The lookarounds match the mark alone, so the digits stay. Every mark between digits is
    // replaced: a date such as "01.02.2024" would lose its dots under a comma locale and must not
    // be passed here.
    static const QRegularExpression mark(QStringLiteral("(?<=\\d)[.,](?=\\d)"));
    QString shown = text;
    shown.replace(mark, LocaleDecimalSep());
    return shown;
}

QString IpAddressShown(const QString& dotted)
{
    const QStringList parts = dotted.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return dotted;
    QStringList shown;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        // toInt accepts signs, and "-0" is not below 0, so signs are refused by their character.
        // Parts are read in base 10 ("010" gives 10) and have no upper limit.
        if (!ok || part.isEmpty() || value < 0 || part.startsWith(QLatin1Char('+')) || part.startsWith(QLatin1Char('-')))
            return dotted;
        shown << QString::number(value);
    }
    return shown.join(QLatin1Char('.'));
}

}  // namespace tormelle
