#pragma once
// The layout audit of the print-outs: whether a printed page shows what it holds. For every line of
// the last job, as the report control lays it out on the sheets of a PDF, it compares the room its
// box gives (its table cell, else the page) with the room its text and pictures take; it finds lines
// of different boxes that overlap or touch (less than a blank between them, so that two values read
// as one), lines that reach beyond the sheet, words broken within (a value split over two lines) and
// a cell's text that wraps at a number (wider than its cell: "Versione" over "V1.0.0"). Sheet by sheet
// it finds a sheet without the page head that the job's other sheets begin with, a sheet whose page
// number is not its own ("Page 1 of 1" on the first of two sheets) and a picture whose place on the
// sheet stays blank.
//
// Each finding names the report, the language, the sheet, the text and both widths, so that a
// failing check says what a reader of the print-out would see.

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace tormelle {
class ReportEngine;
}

namespace tormelle::test {

/// The findings of the last job of the report control, one line each (empty when every text stands
/// whole and apart and every sheet carries its head and number); language empty takes the present one.
/// With TORMELLE_SCREENSHOT_DIR set, the sheets are saved there as report_<reportName>_<language>_sheet<n>.png.
QStringList AuditReportLayout(const ReportEngine& engine, const QString& reportName, const QString& language = {});

/// What a reader finds on one sheet of the last job, as a PDF shows it.
struct ReportSheet {
    int number = 0;     ///< from 1
    QString text;       ///< the texts of its lines, one a line
    QStringList head;   ///< the texts of its page head's lines
    int graphs = 0;     ///< pictures of a graph's size (100 layout units or more) drawn on it, not blank
    QImage picture;     ///< the sheet as painted, at 96 dots per inch
};
/// Every sheet of the last job. With TORMELLE_SCREENSHOT_DIR set, each is saved there as
/// <name>_sheet<number>.png (name empty: none saved).
QList<ReportSheet> ReportSheets(const ReportEngine& engine, const QString& name = {});

}  // namespace tormelle::test
