#pragma once
// The layout audit of the print-outs: whether a printed page shows what it holds. For every line of
// the last job, as the report control lays it out on the sheets of a PDF, it compares the room its
// box gives (its table cell, else the page) with the room its text and pictures take; it finds lines
// of different boxes that overlap or touch (less than a blank between them, so that two values read
// as one), lines that reach beyond the sheet, and words broken within (a value split over two lines).
//
// Each finding names the report, the language, the sheet, the text and both widths, so that a
// failing check says what a reader of the print-out would see.

#include <QString>
#include <QStringList>

namespace tormelle {
class ReportEngine;
}

namespace tormelle::test {

/// The findings of the last job of the report control, one line each (empty when every text stands
/// whole and apart); language empty takes the present one.
QStringList AuditReportLayout(const ReportEngine& engine, const QString& reportName, const QString& language = {});

}  // namespace tormelle::test
