/*
 * Runs a print-out from template to finished output around a member that supplies the definer and
 * the texts. The steps of the job sit in one trapped body that leaves at the first failure, with
 * the control's code in `last` or the run-time error's number in `runtimeNumber`; the part after
 * it chooses the message and the result from these two. The definer is called once to declare its
 * names and then once per loop pass, sharing page, percentage and finished flag with the loop. The
 * designer uses the same member but opens the template itself, not the working copy.
 */
#include "reports/modReportJob.h"

#include "reportengine/ReportEngine.h"
#include "settings/modIniFile.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QDir>

namespace tormelle {

namespace {

constexpr int kTextPrintJobError = 9109;
constexpr int kTextNoPrinter = 9110;
constexpr int kTextPrinterCaption = 9111;
constexpr int kTextProcessing = 3985;

// "Protocol.lst" gives "Protocol.lsv", "Protocol.~lst" and "Protocol.lsp". The name must contain
// ".lst", in capitals or not, since otherwise the path stays as it is and the working copy itself
// is deleted.
void DeleteLeftovers(const QString& workingCopy)
{
    for (const char* extension : {".lsv", ".~lst", ".lsp"}) {
        QString path = workingCopy;
        path.replace(QStringLiteral(".lst"), QString::fromLatin1(extension), Qt::CaseInsensitive);
        fkt_FileDeleteFile(path);
    }
}

/// Tells the user of the picture files of the job that cannot be shown whole and are left out.
void TellPictureProblems(ReportEngine& engine, const QString& title)
{
    const QStringList problems = engine.takePictureProblems();
    if (!problems.isEmpty())
        sub_SystemMsgBox(problems.join(QLatin1Char('\n')), vbExclamation, title, 0);
}

}  // namespace

QString ReportTemplatePath(const QString& templateName)
{
    return appPaths().strProgramDir + QStringLiteral("/System/Report/") + templateName;
}

QString ReportWorkingCopyPath(const QString& templateName) { return appPaths().strTempDir + templateName; }

int32_t fkt_ReportRunJob(const ReportJobMember& member, QWidget* parent)
{
    ReportEngine& engine = reportEngine();
    // Stays 0 while the calls succeed, so a failure with `last` at 0 means that a run-time error
    // left the body.
    int32_t last = 0;
    int32_t runtimeNumber = 0;
    const QString workingCopy = ReportWorkingCopyPath(member.templateName);
    const bool done = TrapErrorsHandled(
        [&]() -> bool {
            QDir().mkpath(appPaths().strTempDir);
            fkt_SystemCopyFile(ReportTemplatePath(member.templateName), workingCopy);
            // Names of an earlier job must be gone before the definer declares its own.
            engine.discardVariables();
            engine.discardFields();
            int32_t page = 1;
            int32_t percentage = 0;
            int32_t finished = 0;
            int32_t firstPage = 1;
            // This call only declares the names: a definer that already finds its last line here
            // (a statistic of one program) has not printed it yet, so only a failure ends the job.
            int32_t declaredAll = 0;
            // A definer's 0 only keeps the loop from running; the job is still started and ended,
            // and may return 0.
            if (member.definer(firstPage, percentage, declaredAll) == 0)
                finished = 1;
            if ((last = engine.deletePreviewFiles(workingCopy, QString())) != 0)
                return false;
            DeleteLeftovers(workingCopy);
            engine.prepare();
            engine.setPrinter(kReportProjectList, workingCopy, -1, fkt_RegistryGetSetting(QStringLiteral("PrintoutPrinterName"), QString()));
            if ((last = engine.printStart(kReportProjectList, workingCopy, kReportPrintExport, kReportBoxStandard, parent, member.title)) != 0)
                return false;
            if ((last = engine.setPreviewFolder(qEnvironmentVariable("TEMP", QDir::tempPath()))) != 0)
                return false;
            if ((last = engine.setOptionString(kReportOptionStringDestinations, QStringLiteral("PDF;PRN;PRV;"))) != 0)
                return false;
            // The stored choice is preset before the dialog and written back only after it was
            // accepted, so a cancelled dialog leaves the registry value alone.
            engine.setOption(kReportOptionDestination, fkt_ReportStoredDestination(member.destinationValue));
            TellPictureProblems(engine, member.title);
            if ((last = engine.optionsDialog(parent, member.title)) != 0)
                return false;
            sub_RegistrySaveSetting(member.destinationValue, QString::number(engine.getOption(kReportOptionDestination)));
            while (finished == 0) {
                // Asked with the page the definer is about to get, so the break comes ahead of
                // that line.
                if (member.newPageBefore && member.newPageBefore(page))
                    engine.printPageObjects();
                if (member.definer(page, percentage, finished) == 0)
                    finished = 1;
                // The definer may have moved the page already: one that sets 44 is called next
                // with 45.
                ++page;
                const int32_t line = member.definerPrintsLines ? 0 : engine.printTableLine();
                if (line != 0 && member.tableLineErrorEnds) {
                    last = line;
                    return false;
                }
                if ((last = engine.setProgress(fkt_SystemGetText(kTextProcessing), percentage)) != 0)
                    return false;
            }
            if ((last = engine.printEnd(0)) != 0)
                return false;
            TellPictureProblems(engine, member.title);
            // The value was saved after the dialog above, so this is the user's present choice.
            // The preview files are deleted only once showPreview has returned.
            if (fkt_RegistryGetSetting(member.destinationValue, QStringLiteral("1")) == QLatin1String("2")) {
                if ((last = engine.showPreview(workingCopy, qEnvironmentVariable("TEMP", QDir::tempPath()), parent)) != 0)
                    return false;
                if ((last = engine.deletePreviewFiles(workingCopy, QString())) != 0)
                    return false;
            }
            DeleteLeftovers(workingCopy);
            return true;
        },
        [&](const RuntimeError& e) {
            runtimeNumber = e.number;
            return false;
        });
    if (done)
        return 0;
    // The result is not kept, so `last` still names the failure that stopped the job.
    engine.printEnd(0);
    if (member.beforeFailureReport)
        member.beforeFailureReport();
    if (last == 0 && member.zeroCodeTakesRuntimeError) {
        if (runtimeNumber == 0)
            return -1;
        last = runtimeNumber;
    }
    if (last == kReportErrUserAborted)
        return last;
    // An output file that cannot be written where it was asked for, or whose folder took no file: the
    // control's words name the file, the folder and the reason; this is no fault of the job.
    if (last == kReportErrOutputPlace || last == kReportErrOutput) {
        uiServices().msgBox(engine.lastErrorText(), vbExclamation, member.title);
        return last;
    }
    if (last == kReportErrNoPrinter || last == kReportErrPrinter) {
        uiServices().msgBox(fkt_SystemGetText(kTextNoPrinter), vbExclamation, fkt_SystemGetText(kTextPrinterCaption));
        return last;
    }
    // The control's own words say what went wrong (a missing template, a file that cannot be written).
    QString description = fkt_SystemGetText(kTextPrintJobError);
    if (!engine.lastErrorText().isEmpty())
        description += QStringLiteral(" (") + engine.lastErrorText() + QLatin1Char(')');
    ReportTrappedError(member.procName, last, description);
    // A failure must not look like success, so a code of 0 is returned as -1.
    return last == 0 ? -1 : last;
}

int32_t fkt_ReportStoredDestination(const QString& destinationValue)
{
    bool whole = false;
    // Blanks around the number are allowed: " 2 " gives 2, while "2.5" is no whole number.
    const int32_t code = fkt_RegistryGetSetting(destinationValue, QStringLiteral("1")).trimmed().toInt(&whole);
    return whole ? code : kReportDestPrinter;
}

void sub_ReportOpenDesigner(const ReportJobMember& member, QWidget* parent)
{
    int32_t page = 1;
    int32_t percentage = 0;
    int32_t finished = 0;
    // Declares the names for the designer; page, percentage and flag are thrown away.
    member.definer(page, percentage, finished);
    reportEngine().openDesigner(parent, member.designerTitle, kReportProjectList, ReportTemplatePath(member.templateName));
}

}  // namespace tormelle
