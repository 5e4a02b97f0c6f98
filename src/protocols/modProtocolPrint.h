#pragma once
// What the print jobs of the protocol viewers share, and the print jobs of the group-protocol viewer
// frmGroupProtocol: a list of its group protocols (one line per row of lvwGroupProtocols, 40 lines a
// page, "GroupList.lst") and one page per group protocol with the table of its members (the member
// list lvwProtocols filled for each group, "GroupProtocol.lst"). The jobs read the viewer's lists by
// their names, as the report definers do; the member list is filled by the viewer's own loader,
// which the caller hands in.

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

namespace tormelle {

struct ReportJobMember;

/// Rows printed on one page of a list print.
inline constexpr int32_t kPrintListRowsPerPage = 40;

/// A job of the viewers' prints: the template, the registry value that keeps its destination, the
/// procedure named in error reports, the title of the protocol print-outs; the mouse pointer is reset
/// before a failure is shown.
ReportJobMember ProtocolPrintJobMember(const QString& templateName, const QString& destinationValue,
                                       const QString& procName);

/// A list definer: printed-row number, percentage, finished flag, list row (from 1), row count,
/// page count, page number.
using ListRowDefiner = std::function<int16_t(int32_t& number, int32_t& percentage, int32_t& finished, int32_t row,
                                             int32_t total, int16_t pageCount, int16_t page)>;

/// Runs a list print of the rows (numbers from 1, in print order) through the report job of member:
/// the definer declares the names once (printed row 1, list row 1, declaredTotal rows, page 1), then
/// defines each row; every 40 rows begin a new page. Nothing happens without rows. Returns the job's
/// result (0 also when there was nothing to print).
int32_t fkt_ProtocolRunListPrint(ReportJobMember member, const QList<int>& rows, int32_t declaredTotal,
                                 const ListRowDefiner& definer, QWidget* parent);

/// Runs a page print whose definer shows each printed protocol (or lists each printed group's members)
/// in the viewer; `restore` puts back what the viewer showed before: ahead of the failure message
/// when the job fails, else after the job. The pointer is the arrow at the end. Returns the job's result.
int32_t fkt_ProtocolRunPagePrint(ReportJobMember member, QWidget* parent, const std::function<void()>& restore);

/// Fills the group viewer's member list for a group row (from 1).
using GroupMemberLoader = std::function<void(int32_t groupRow)>;

/// The list print of the group viewer (all group rows, or the selected ones, as
/// "PrintoutGroupProtocolSelection" says).
void fkt_ReportPrintoutGroupListExt(QWidget* viewer);
/// The page print of the group viewer: for each printed group its member list filled and printed;
/// afterwards, also after a failure, the member list of the first selected group row again (of the
/// current row when none is selected).
void fkt_ReportPrintoutGroupProtocolExt(QWidget* viewer, const GroupMemberLoader& loadMembers);
/// The group viewer's print button: the options dialog frmGroupProtocolPrintout, then the page or the
/// list print; nothing after a cancel.
void sub_GroupProtocolPrint(QWidget* viewer, const GroupMemberLoader& loadMembers);

}  // namespace tormelle
