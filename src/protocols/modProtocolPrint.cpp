/*
 * Runs the print jobs of the group-protocol viewer and holds the two job runners behind them.
 * sub_GroupProtocolPrint asks for the options and picks the page or the list print; both take
 * their group rows from GroupRowsToPrint and their job from ProtocolPrintJobMember. Each then
 * installs a definer that the report job calls repeatedly: the first call only declares the
 * fields, each later one supplies one line. The definers keep their position in local variables
 * captured by reference, so they are valid only while the runner's call lasts.
 */
#include "protocols/modProtocolPrint.h"

#include "protocols/frmProtocolPrintout.h"
#include "records/ProtocolHeader.h"
#include "reportengine/ReportEngine.h"
#include "reports/modReportDefine.h"
#include "reports/modReportJob.h"
#include "reports/modReportProtocolList.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modText.h"
#include "toolbox/modToolsUi.h"
#include "toolbox/ModalDialog.h"

#include <QAbstractItemView>

namespace tormelle {

namespace {

const QString kGroupForm = QStringLiteral("frmGroupProtocol");
constexpr int kTextJobTitle = 6516;

/// The group rows (from 1) to print: all, or the selected ones; empty when the list is not there.
QList<int> GroupRowsToPrint()
{
    // A trapped error gives the empty list, which both print jobs take as nothing to print.
    return TrapErrors(QStringLiteral("fkt_ReportPrintoutGroupListExt"), QList<int>{}, [] {
        const QAbstractItemView& groups = ReportList(kGroupForm, QStringLiteral("lvwGroupProtocols"));
        // A missing setting reads as 0, so only the selected rows are printed unless a nonzero
        // value is stored.
        const bool all = fkt_PrintoutStoredNumber(QStringLiteral("PrintoutGroupProtocolSelection"), 0) != 0;
        QList<int> rows;
        for (int32_t r = 1; r <= ReportListRowCount(groups); ++r)
            if (all || ReportListRowSelected(groups, r))
                rows.append(r);
        return rows;
    });
}

}  // namespace

ReportJobMember ProtocolPrintJobMember(const QString& templateName, const QString& destinationValue,
                                       const QString& procName)
{
    ReportJobMember member;
    member.templateName = templateName;
    member.title = fkt_SystemGetText(kTextJobTitle);
    member.destinationValue = destinationValue;
    member.procName = procName;
    member.beforeFailureReport = [] { fkt_ToolsSetMouseIcon0(); };
    return member;
}

int32_t fkt_ProtocolRunListPrint(ReportJobMember member, const QList<int>& rows, int32_t declaredTotal,
                                 const ListRowDefiner& definer, QWidget* parent)
{
    const auto n = static_cast<int32_t>(rows.size());
    if (n == 0)
        return 0;
    // Rounds up to whole pages: 40 rows give 79 / 40 = 1, 41 rows give 80 / 40 = 2.
    const auto pageCount = static_cast<int16_t>((n + kPrintListRowsPerPage - 1) / kPrintListRowsPerPage);
    // A list line that cannot be printed is skipped; the job goes on with the next row.
    member.tableLineErrorEnds = false;
    bool declared = false;
    int32_t k = 0;       // printed-row number
    int16_t page = 1;    // page of the row printed last
    int32_t onPage = 0;  // rows on that page
    member.definer = [&](int32_t&, int32_t& percentage, int32_t& finished) -> int16_t {
        finished = 0;
        if (!declared) {
            declared = true;
            int32_t number = 1;
            int32_t done = 0;
            // Uses throwaway copies of the number and the finished flag, so declaring neither
            // advances k nor ends the job.
            definer(number, percentage, done, 1, declaredTotal, pageCount, 1);
            return -1;
        }
        ++k;
        // True when the page is already full, so row 41 breaks, not row 40; a list of exactly 40
        // rows gets no break. Row 41 is defined with page 2 while page is still 1, and the
        // counters follow after the break.
        const bool pageBreak = onPage == kPrintListRowsPerPage;
        // The report control lays a page out with the values of its first line, so each row carries
        // the number of the page it lands on: the next one when a break comes before it.
        int32_t number = k;
        int32_t done = 0;
        definer(number, percentage, done, rows[k - 1], n, pageCount, static_cast<int16_t>(pageBreak ? page + 1 : page));
        if (pageBreak) {
            reportEngine().printPageObjects();
            onPage = 0;
            ++page;
        }
        ++onPage;
        // The end depends on k alone; what the definer writes to its own finished flag is ignored.
        finished = k >= n ? 1 : 0;
        return -1;
    };
    const int32_t result = fkt_ReportRunJob(member, parent);
    fkt_ToolsSetMouseIcon0();
    return result;
}

int32_t fkt_ProtocolRunPagePrint(ReportJobMember member, QWidget* parent, const std::function<void()>& restore)
{
    bool restored = false;
    // Replaces the callback set by ProtocolPrintJobMember, so the pointer reset is repeated here.
    // The restored flag keeps restore from running a second time after the job.
    member.beforeFailureReport = [&] {
        fkt_ToolsSetMouseIcon0();
        restore();
        restored = true;
    };
    const int32_t result = fkt_ReportRunJob(member, parent);
    if (!restored)
        restore();
    fkt_ToolsSetMouseIcon0();
    return result;
}

void fkt_ReportPrintoutGroupListExt(QWidget* viewer)
{
    const QList<int> rows = GroupRowsToPrint();
    ReportJobMember member = ProtocolPrintJobMember(QStringLiteral("GroupList.lst"), QStringLiteral("PrintoutGroupProtocolListDestination"),
                                         QStringLiteral("fkt_ReportPrintoutGroupListExt"));
    fkt_ProtocolRunListPrint(member, rows, static_cast<int32_t>(rows.size()), &fkt_ReportPrintGroupProtocolList, viewer);
}

void fkt_ReportPrintoutGroupProtocolExt(QWidget* viewer, const GroupMemberLoader& loadMembers)
{
    const QList<int> rows = GroupRowsToPrint();
    const auto n = static_cast<int32_t>(rows.size());
    // Nothing chosen: no job, no message, the member list as it is.
    if (n == 0)
        return;
    // The group whose members are listed again at the end.
    const int32_t r0 = TrapErrors(QStringLiteral("fkt_ReportPrintoutGroupProtocolExt"), 0, [] {
        // Determined before the job starts: the first selected row, else the current one, else 0,
        // which leaves the member list unrestored.
        const QAbstractItemView& groups = ReportList(kGroupForm, QStringLiteral("lvwGroupProtocols"));
        for (int32_t r = 1; r <= ReportListRowCount(groups); ++r)
            if (ReportListRowSelected(groups, r))
                return r;
        const QModelIndex current = groups.currentIndex();
        return current.isValid() ? current.row() + 1 : 0;
    });
    const auto listAgain = [&] {
        if (r0 > 0 && loadMembers)
            loadMembers(r0);
    };

    ReportJobMember member = ProtocolPrintJobMember(QStringLiteral("GroupProtocol.lst"), QStringLiteral("PrintoutGroupProtocolDestination"),
                                         QStringLiteral("fkt_ReportPrintoutGroupProtocolExt"));
    bool declared = false;
    int32_t g = 0;       // group number
    // Doubles as the state of the walk: 0 makes the next call move to the next group and load its
    // members before any of them is defined.
    int32_t memberRow = 0;  // member row of the current group; 0 before its first
    member.definer = [&](int32_t&, int32_t& percentage, int32_t& finished) -> int16_t {
        finished = 0;
        if (!declared) {
            declared = true;
            int32_t first = 1;
            int32_t done = 0;
            int32_t groupNumber = 1;
            fkt_ReportPrintGroupProtocol(first, percentage, done, 1, 1, groupNumber);
            return -1;
        }
        if (memberRow == 0) {
            ++g;
            if (loadMembers)
                loadMembers(rows[g - 1]);
            memberRow = 1;
        }
        int32_t done = 0;
        int32_t groupNumber = g;
        // A result of 0 ends the group just as the done flag does.
        if (fkt_ReportPrintGroupProtocol(memberRow, percentage, done, n, rows[g - 1], groupNumber) == 0)
            done = 1;
        ++memberRow;
        if (done != 0) {
            memberRow = 0;
            // The job finishes only with the last group: with n = 2, the end of group 1 leaves
            // finished at 0 and the next call loads group 2.
            finished = g >= n ? 1 : 0;
        }
        return -1;
    };
    fkt_ProtocolRunPagePrint(member, viewer, listAgain);
}

void sub_GroupProtocolPrint(QWidget* viewer, const GroupMemberLoader& loadMembers)
{
    const QPointer<QWidget> shown(viewer);
    if (!ModalDialog<frmGroupProtocolPrintout>(viewer)->ask() || !shown)
        return;
    // Every page type other than "Page" leads to the list print.
    if (printoutOptions().strPageType == QLatin1String("Page"))
        fkt_ReportPrintoutGroupProtocolExt(viewer, loadMembers);
    else
        fkt_ReportPrintoutGroupListExt(viewer);
}

}  // namespace tormelle
