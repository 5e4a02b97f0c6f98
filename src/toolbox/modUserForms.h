#pragma once
// The forms in which the user reads dates, times, numbers and addresses: one locale per program
// language, so that every window and every print-out of one language writes them alike. The system's
// own locale is kept where it speaks the program's language (a Swiss German system keeps its
// forms); otherwise the language's home locale stands in. Start-up and a change of the language set
// it as the default QLocale together with the decimal separator of AppPaths; everything shown goes
// through QLocale() and the helpers here. Files and the instrument line keep their own fixed forms.

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

namespace tormelle {

/// The locale of the user's forms for program language 0 German, 1 English, 2 French, 3 Italian (any
/// other: English), given the system's locale.
QLocale UserLocaleFor(const QLocale& system, int language);
/// Makes that locale the default QLocale and its separator the decimal separator of AppPaths.
void sub_SystemApplyUserForms(int language, const QLocale& system = QLocale::system());

/// The date form of the user's locale with the year in four digits (date fields, lists, print-outs).
QString UserDateFormat();
/// A date in that form.
QString ShortDateText(const QDate& date);
/// A time of day in the short time form of the user's locale.
QString ShortTimeText(const QTime& time);
/// A date as the instrument sends it ("dd.mm.yyyy") in the user's form; a text that is no real date
/// ("00.00.0000", empty) stays as it is.
QString InstrumentDateShown(const QString& instrumentDate);
/// A number written with "," or "." between its digits ("2,5 V", "2.5 mV") with the decimal
/// separator of the user's forms; the rest of the text stays.
QString NumberTextShown(const QString& text);
/// A dotted IPv4 address as the user reads it: each part without leading zeros ("127.000.000.002"
/// gives "127.0.0.2"). A text that is no address of four numeric parts stays as it is.
QString IpAddressShown(const QString& dotted);

}  // namespace tormelle
