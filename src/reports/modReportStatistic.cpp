/*
 * Provides two printouts, the table of the statistic window and the curves of the curve list, and
 * wraps each in a ReportJobMember with its template, definer, titles and destination value. The
 * job calls the definer with a running page number, and the definer fills the engine from window
 * controls, the curve list and the printout options. The statistics definer fills one line per
 * call and sets the finished flag itself. The curve definer prints its lines on its own, and its
 * end is set by the lambda in CurveArrayMember, which also keeps track of the declaring first
 * call.
 */
#include "reports/modReportStatistic.h"

#include "records/AppSettings.h"
#include "records/CurveList.h"
#include "records/ProtocolHeader.h"
#include "records/RuntimeError.h"
#include "reportengine/ReportEngine.h"
#include "reportengine/ReportPictures.h"
#include "reports/modReportDefine.h"
#include "reports/modReportJob.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modFile.h"
#include "toolbox/modText.h"

#include <QAbstractItemView>
#include <memory>

namespace tormelle {

namespace {

const QString kStatisticForm = QStringLiteral("frmStatistic");
const QString kProgramForm = QStringLiteral("frmProgram");


/// Fields of the statistics table: column k + 1 of lvwStatistic, k from 1.
const char* const kStatisticFields[11] = {"PNAM", "PRNR", "COUNTER", "NIOCOUNTER", "FSTX1", "FSTX2",
                                          "FSTX3",  "HSTX", "TSTX",    "RBD",        "BPD"};

// Values are taken as the statistic window shows them, so its labels must be filled before the job
// starts.
QString StatisticLabel(const QString& name) { return ReportControlText(kStatisticForm, name); }

/// The information pair of row n: serial number, station, record date, checksum, else empty.
void InformationPair(ReportEngine& engine, int n)
{
    // Both texts start empty and both fields are defined whatever the row, so from row 5 on the
    // pair is cleared instead of repeating row 4.
    QString text;
    QString value;
    const QString kind = appPaths().strDeviceKind;
    switch (n) {
    case 1:
        text = FormatInsertParam(T(2806), kind) + QLatin1Char(':');
        value = StatisticLabel(QStringLiteral("labSERN"));
        break;
    case 2:
        text = kind + QLatin1Char(' ') + T(4833) + QLatin1Char(':');
        value = T(4853) + QLatin1Char(' ') + StatisticLabel(QStringLiteral("labSTAN"));
        break;
    case 3:
        text = T(4835) + QLatin1Char(':');
        value = StatisticLabel(QStringLiteral("labDate"));
        break;
    case 4:
        // The value is read first because the label depends on it: without a checksum text the
        // whole pair stays empty.
        value = StatisticLabel(QStringLiteral("labChecksum"));
        if (!value.isEmpty())
            text = T(4838) + QLatin1Char(':');
        break;
    default: break;
    }
    ReportDefineField(engine, QStringLiteral("TBL_TEXT"), text);
    ReportDefineField(engine, QStringLiteral("TBL_VALUE"), value);
}

}  // namespace

int16_t fkt_ReportPrintoutStatistic(int16_t& number, int32_t& percentage, int32_t& finished)
{
    return RunReportDefiner(QStringLiteral("fkt_ReportPrintoutStatistic"), finished, [&] {
        ReportEngine& engine = reportEngine();
        const int n = number;
        percentage = ReportPercent(n, 10);
        const QAbstractItemView& list = ReportList(kStatisticForm, QStringLiteral("lvwStatistic"));
        const int32_t rows = ReportListRowCount(list);
        const int32_t columns = ReportListColumnCount(list);
        if (n == 1) {
            ReportDefinePictureFile(engine, QStringLiteral("Z_LOGO"), fkt_FileGetReportLogo());
            ReportDefineVariable(engine, QStringLiteral("T_FOOTNOTETEXT"), appSettings().strFootnoteText);
            InformationPair(engine, 1);
            ReportDefineVariable(engine, QStringLiteral("T_HEADER"), T(4800) + QLatin1Char(' ') + appPaths().strDeviceKind);
            ReportDefineVariable(engine, QStringLiteral("T_PAGE"), FormatInsertParam(T(4832), QStringLiteral("1"), QStringLiteral("1")));
            ReportDefineVariable(engine, QStringLiteral("T_FILE_NAME"), fkt_FileCompactPath(StatisticLabel(QStringLiteral("labFileName")), 85));
            ReportDefineVariable(engine, QStringLiteral("T_DATE"), ReportDateText());
            ReportDefineVariable(engine, QStringLiteral("T_TORMELLE"), appPaths().strProductTitle);
            ReportDefineVariable(engine, QStringLiteral("T_VERSION"), ReportVersionText());
            engine.printPageObjects();
        } else {
            InformationPair(engine, n);
        }
        if (n == 1) {
            // Both loops use list column k + 1. The header call counts from 1 and the cell call
            // from 0, so k + 1 and k mean the same column, and the first list column is not
            // printed. The two column tests are equal as well: with 8 columns, k = 7 (FSTX3) is
            // the last one read, and HSTX to BPD get empty text, so every field is still defined.
            for (int k = 1; k <= 11; ++k)
                ReportDefineField(engine, QStringLiteral("L_") + QLatin1String(kStatisticFields[k - 1]),
                                  columns >= k + 1 ? ReportListHeader(list, k + 1) : QString());
        }
        for (int k = 1; k <= 11; ++k)
            ReportDefineField(engine, QLatin1String(kStatisticFields[k - 1]), columns > k ? ReportListItem(list, n, k) : QString());
        // The line number is also the list row: with six rows, call 6 sets the flag.
        if (n >= rows)
            finished = 1;
    });
}

int16_t fkt_ReportPrintoutCurveArray(int16_t& number, int32_t& percentage, int32_t& finished, bool all)
{
    // This body does not set the finished flag when the last curve is reached; the lambda in
    // CurveArrayMember does that.
    return RunReportDefiner(QStringLiteral("fkt_ReportPrintoutCurveArray"), finished, [&] {
        ReportEngine& engine = reportEngine();
        const CurveList& curves = curveList();
        const int n = number;
        percentage = ReportPercent(n, curves.intCurveCount);
        if (n == 1) {
            const PrintoutOptions& options = printoutOptions();
            const QString fileName = ReportControlText(kProgramForm, QStringLiteral("labCurveArrayFilename"));
            ReportDefinePictureFile(engine, QStringLiteral("Z_LOGO"), fkt_FileGetReportLogo());
            ReportDefineVariable(engine, QStringLiteral("T_FOOTNOTETEXT"), appSettings().strFootnoteText);
            ReportDefineVariable(engine, QStringLiteral("T_HEADER"), T(4864));
            ReportDefinePictureHandle(engine, QStringLiteral("Z_GRAPHIC"), imgImage().handle);
            ReportDefineVariable(engine, QStringLiteral("T_PAGE"), T(6805) + QStringLiteral(" 1"));
            // A name of up to three characters counts as no file and prints as two spaces; from
            // four characters on, the path is shortened for the line.
            ReportDefineVariable(engine, QStringLiteral("T_FILE_NAME"),
                                 fileName.size() < 4 ? QStringLiteral("  ") : fkt_FileCompactPath(fileName, 85));
            ReportDefineVariable(engine, QStringLiteral("T_DATE"), ReportDateText());
            ReportDefineVariable(engine, QStringLiteral("T_EDITOR_NAME"), options.strName);
            ReportDefineVariable(engine, QStringLiteral("T_COMPANY_NAME"), options.strCompany);
            ReportDefineVariable(engine, QStringLiteral("T_TORMELLE"), appPaths().strProductTitle);
            ReportDefineVariable(engine, QStringLiteral("T_TORMELLE_VERSION"), ReportVersionText());
            ReportDefineField(engine, QStringLiteral("TBL_P3_1"), T(6493) + QLatin1Char(':'));
            ReportDefineField(engine, QStringLiteral("TBL_P3_2"), options.strDescription);
            engine.printPageObjects();
        }
        // An unselected curve defines no fields and prints no line, so its call only moves the
        // progress on. `all` overrides the selection, so that the fields get declared even if
        // curve 1 is not selected.
        if (curves.arrSelected(n) != 0 || all) {
            // The five captions are the consecutive texts 1300 to 1304, so their order in the text
            // table is the column order.
            for (int k = 1; k <= 5; ++k)
                ReportDefineField(engine, QStringLiteral("TBL_P1_%1").arg(k), T(1299 + k));
            // The number is the curve's place in the list, not a count of printed lines: with
            // curves 1 and 3 selected, the table shows 1 and 3.
            ReportDefineField(engine, QStringLiteral("TBL_P2_1"), QString::number(n));
            ReportDefineField(engine, QStringLiteral("TBL_P2_2"), curves.arrDescript(n));
            ReportDefineField(engine, QStringLiteral("TBL_P2_3"), QString::number(curves.arrCount(n)));
            ReportDefineField(engine, QStringLiteral("TBL_P2_4"), curves.arrResult(n));
            // The fifth column is a fixed word, the same for each curve and not read from the
            // curve list.
            ReportDefineField(engine, QStringLiteral("TBL_P2_5"), QStringLiteral("Schwarz"));
            engine.printTableLine();
        }
    });
}

namespace {

ReportJobMember StatisticMember()
{
    ReportJobMember member;
    member.templateName = QStringLiteral("Statistic.lst");
    member.definer = [](int32_t& page, int32_t& percentage, int32_t& finished) -> int16_t {
        // The definer works on a 16-bit copy, so the job's own page counter is not changed through
        // it.
        auto number = static_cast<int16_t>(page);
        return fkt_ReportPrintoutStatistic(number, percentage, finished);
    };
    member.title = fkt_SystemGetText(kTextStatisticPrintTitle);
    member.designerTitle = fkt_SystemGetText(kTextStatisticDesignerTitle);
    member.destinationValue = QString::fromLatin1(kValueStatisticDestination);
    member.procName = QStringLiteral("fkt_ReportPrintoutStatisticExt");
    member.tableLineErrorEnds = false;
    return member;
}

ReportJobMember CurveArrayMember()
{
    ReportJobMember member;
    member.templateName = QStringLiteral("CurveArray.lst");
    // The first call declares every field (all curves count as active); the loop then prints the
    // active curves itself and ends after the last curve.
    auto declared = std::make_shared<bool>(false);
    // The flag is held through a shared pointer, so copies of the definer made along with the
    // member all see the same state. Each new member gets a new flag, so every job starts with a
    // declaring call.
    member.definer = [declared](int32_t& page, int32_t& percentage, int32_t& finished) -> int16_t {
        auto number = static_cast<int16_t>(page);
        // Must be read before the flag is set in the next step; otherwise the first call would
        // already count as a printing call.
        const bool all = !*declared;
        *declared = true;
        const int16_t result = fkt_ReportPrintoutCurveArray(number, percentage, finished, all);
        // The declaring call must not end the job. With a single curve, page 1 already reaches the
        // count, and the flag would stop the job before the printing call. With no curves, the
        // first printing call ends it.
        if (!all && page >= curveList().intCurveCount)
            finished = 1;
        return result;
    };
    // Goes with the printTableLine call in fkt_ReportPrintoutCurveArray: the definer decides which
    // curves get a line, so the two must be changed together.
    member.definerPrintsLines = true;
    member.title = fkt_SystemGetText(kTextCurveArrayPrintTitle);
    member.designerTitle = fkt_SystemGetText(kTextCurveArrayDesignerTitle);
    member.destinationValue = QString::fromLatin1(kValueCurveArrayDestination);
    member.procName = QStringLiteral("cmdPrintCurveArrayExt");
    return member;
}

}  // namespace

// Printing and designer build the same member, so the designer opens the template with the very
// fields the printout defines. The same holds for the curve array pair below.
int32_t fkt_ReportPrintoutStatisticExt(QWidget* window) { return fkt_ReportRunJob(StatisticMember(), window); }

void sub_ReportStatisticDesigner(QWidget* window) { sub_ReportOpenDesigner(StatisticMember(), window); }

int32_t fkt_ReportPrintoutCurveArrayExt(QWidget* window) { return fkt_ReportRunJob(CurveArrayMember(), window); }

void sub_ReportCurveArrayDesigner(QWidget* window) { sub_ReportOpenDesigner(CurveArrayMember(), window); }

}  // namespace tormelle
