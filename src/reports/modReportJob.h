#pragma once
// The print job that every print-out runs: copy the template, let the definer declare its names, start
// the job on the report control, ask for the destination, call the definer once per table line until
// it is finished, end the job, show the preview when it was chosen, and clear the control's leftovers.

#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

namespace tormelle {

/// One kind of print-out.
struct ReportJobMember {
    QString templateName;      ///< e.g. "Protocol.lst" in the program folder's System/Report/
    /// The report definer: page number (the definer may move it on), percentage out, finished flag
    /// out; -1 true, 0 false.
    std::function<int16_t(int32_t& page, int32_t& percentage, int32_t& finished)> definer;
    QString title;             ///< title of the progress box and the options dialog
    QString designerTitle;     ///< title of the designer of the template
    QString destinationValue;  ///< registry value under Settings that keeps the destination code
    QString procName;          ///< procedure named in error reports
    bool tableLineErrorEnds = true;  ///< a failed table line ends the job (else it is ignored)
    bool definerPrintsLines = false; ///< the definer prints its own table lines (the job prints none)
    /// Called before every definer call of the loop; true asks the control to begin a new page first
    /// (a job of several protocols begins each on its own page). Empty: the definer pages itself.
    std::function<bool(int32_t page)> newPageBefore;
    /// Called on the failure path after the job was ended and before the failure is shown (the
    /// caller puts its window back as it was).
    std::function<void()> beforeFailureReport;
    /// A failure without a result of the control (a run-time error inside the job) is reported with
    /// the run-time error's number, and not at all when that is 0 too (else with the number 0).
    bool zeroCodeTakesRuntimeError = false;
};

/// Runs the job; returns the control's last result (0 success, -99 cancelled, -11/-15 no printer,
/// -25 an output file that cannot be written where it was asked for, which a box says in plain words;
/// other values a print-job error, which is reported).
int32_t fkt_ReportRunJob(const ReportJobMember& member, QWidget* parent);

/// The template path in the program folder and the working copy in the temporary folder.
QString ReportTemplatePath(const QString& templateName);
QString ReportWorkingCopyPath(const QString& templateName);

/// The destination code kept in the member's registry value; a value that is no whole number counts
/// as 1 (the printer), so a damaged value never stops printing before the user can choose anew.
int32_t fkt_ReportStoredDestination(const QString& destinationValue);

/// The designer button: the definer for page 1 (its result ignored), then the template of the
/// program folder in the designer under the member's designer title.
void sub_ReportOpenDesigner(const ReportJobMember& member, QWidget* parent);

}  // namespace tormelle
