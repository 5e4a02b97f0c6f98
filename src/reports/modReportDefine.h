#pragma once
// What every report definer shares: the definitions that stop the definer on a refusal, the run of one
// definer call (a refusal or a run-time error sets the finished flag, reports under the definer's name
// and gives false), the common values of a report head (logo, footnote, version, date), and reading
// the captions and list rows of the window that prints, by the window's and the control's names.

#include <QString>
#include <cstdint>
#include <functional>

class QAbstractItemView;

namespace tormelle {

class ReportEngine;

/// A definition the report control refused: the definer ends through its failure path.
struct ReportDefinitionStopped {};

/// Definitions that stop the definer on a negative result.
void ReportDefineVariable(ReportEngine& engine, const QString& name, const QString& contents);
void ReportDefineField(ReportEngine& engine, const QString& name, const QString& contents);
void ReportDefinePictureFile(ReportEngine& engine, const QString& name, const QString& path);
void ReportDefinePictureHandle(ReportEngine& engine, const QString& name, int32_t handle);

/// Runs one definer call: -1 when the body ran to its end; 0 when a definition was refused or a
/// run-time error happened, after setting the finished flag and reporting text 9103, the procedure's
/// name, text 9104 and the error's description (empty for a refusal).
int16_t RunReportDefiner(const QString& procName, int32_t& finished, const std::function<void()>& body);

/// A percentage rounded to a whole number, a half to the even neighbour.
int32_t ReportPercent(double numerator, double denominator);

/// Text 4837, " V" and the program's major, minor and revision numbers joined by ".".
QString ReportVersionText();
/// The current date as the system writes a date.
QString ReportDateText();
/// The current date and time as the system writes them.
QString ReportDateTimeText();

/// The caption of a control of an open window; a window or control that is not there raises a
/// run-time error.
QString ReportControlText(const QString& formName, const QString& controlName);
/// A list of an open window (its rows through its model); raises when it is not there.
QAbstractItemView& ReportList(const QString& formName, const QString& listName);
int32_t ReportListRowCount(const QAbstractItemView& list);
int32_t ReportListColumnCount(const QAbstractItemView& list);
/// Text of column header c (1 is the first column).
QString ReportListHeader(const QAbstractItemView& list, int32_t column);
/// Row r (1 the first): its text (sub-item 0) or sub-item k (column k + 1). A row beyond the list
/// raises a run-time error; a sub-item beyond the columns gives the empty text.
QString ReportListItem(const QAbstractItemView& list, int32_t row, int32_t subItem);
/// Whether row r (1 the first) is selected.
bool ReportListRowSelected(const QAbstractItemView& list, int32_t row);

}  // namespace tormelle
