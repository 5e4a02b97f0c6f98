/*
 * Prints or designs the protocol of a measurement window with one job member for both uses.
 * Printing first copies the window's graph into the report image and then runs the job, whose
 * definer passes the file, signature and printout options to the protocol definer; the designer
 * path makes no new picture.
 */
#include "reports/modReportMeasdata.h"

#include "records/AppSettings.h"
#include "records/ProtocolHeader.h"
#include "reports/modReportGraphPicture.h"
#include "reports/modReportJob.h"
#include "reports/modReportProtocol.h"
#include "toolbox/modConvert.h"
#include "toolbox/modText.h"
#include "toolbox/modEventPasses.h"

#include <QCoreApplication>

namespace tormelle {

namespace {

ReportJobMember MeasdataMember(const QString& loadedFile, const QString& signature)
{
    ReportJobMember member;
    member.templateName = QStringLiteral("Protocol.lst");
    member.title = fkt_SystemGetText(6516);
    member.designerTitle = fkt_SystemGetText(6515);
    member.destinationValue = QStringLiteral("PrintoutProtocolDestination");
    member.procName = QStringLiteral("fkt_ReportPrintoutProtocolExt");
    // File and signature are captured by value, because the member outlives the call that builds
    // it. The page comes by value too, so the loop's count is not moved by the definer.
    member.definer = [loadedFile, signature](int32_t page, int32_t& percentage, int32_t& finished) -> int16_t {
        return fkt_ReportPrintProtocol(page, percentage, finished, loadedFile, signature, QStringLiteral("M"), 1, 1,
                                       printoutOptions().strName, appSettings().strUsername);
    };
    return member;
}

}  // namespace

int32_t fkt_ReportPrintoutProtocolExt(QWidget* window, bool autozoom, const QString& loadedFile,
                                      const QString& signature)
{
    ProcessPendingEvents();
    int16_t autoscale = autozoom ? kVbTrue : kVbFalse;
    int16_t printWindows = kVbTrue;
    CopyGraphIntoImage(*window, autoscale, printWindows);
    return fkt_ReportRunJob(MeasdataMember(loadedFile, signature), window);
}

void sub_ReportMeasdataDesigner(QWidget* window, const QString& loadedFile, const QString& signature)
{
    sub_ReportOpenDesigner(MeasdataMember(loadedFile, signature), window);
}

}  // namespace tormelle
