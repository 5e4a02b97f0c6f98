// The protocol viewer's print button and its three print jobs: one page per protocol, a list of the
// protocols, and the curves of the protocols bundled into one graph. Each job runs on the report
// control through the print job of the reports (template copy, destination dialog, preview, leftovers)
// and takes its rows from lvwProtocols: all listed rows, or the selected ones, as the print options
// keep in "PrintoutProtocolSelection".

#include "curveview/modCurveWindows.h"
#include "protocols/ProtocolRowModel.h"
#include "protocols/frmProtocol.h"
#include "protocols/frmProtocolPrintout.h"
#include "protocols/modProtocol.h"
#include "protocols/modProtocolPrint.h"
#include "records/AppSettings.h"
#include "records/ProtocolHeader.h"
#include "reportengine/ReportEngine.h"
#include "reports/modReportGraphPicture.h"
#include "reports/modReportJob.h"
#include "reports/modReportProtocol.h"
#include "reports/modReportProtocolList.h"
#include "settings/modRegistry.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modText.h"
#include "toolbox/modToolsUi.h"
#include "toolbox/modEventPasses.h"
#include "toolbox/ModalDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

namespace tormelle {

namespace {

constexpr int kPathColumn = frmProtocol::kColumns - 1;
const QString kProtocolDestination = QStringLiteral("PrintoutProtocolDestination");

/// Whether the jobs print every listed row (else the selected ones).
bool PrintAllRows() { return fkt_PrintoutStoredNumber(QStringLiteral("PrintoutProtocolSelection"), 0) != 0; }

/// Sets a bundle box as a click would, so that its handler bundles or removes the bundle.
void SetBundleBox(QCheckBox* box, bool ticked, frmProtocol* viewer, void (frmProtocol::*handler)())
{
    if (box->isChecked() == ticked)
        return;
    box->setChecked(ticked);
    (viewer->*handler)();
}

}  // namespace

void frmProtocol::cmdHardcopy_Click()
{
    const auto enableButtons = [this](bool on) {
        for (QPushButton* b : {cmdHardcopy, cmdCancel, cmdExport})
            b->setEnabled(on);
    };
    enableButtons(false);
    // The options dialog and the print job let pending events run; the viewer waits for a running job
    // before it ends (timProtocolTimer_Timer), its owner's end may still take it meanwhile.
    const QPointer<frmProtocol> self(this);
    TrapErrorsVoid("cmdHardcopy_Click", [&] {
        if (!ModalDialog<frmProtocolPrintout>(this)->ask() || !self)
            return;
        const PrintoutOptions& options = printoutOptions();
        const bool bundleAll = chkBundle->isChecked();
        const bool bundleSelected = chkBundleSelected->isChecked();
        const uint8_t bundle = (bundleSelected || bundleAll) ? 1 : 0;
        if (options.strPageType == QLatin1String("Page")) {
            // Each page shows its own protocol: a shown bundle goes for the job and comes back after it.
            SetBundleBox(chkBundle, false, this, &frmProtocol::chkBundle_Click);
            SetBundleBox(chkBundleSelected, false, this, &frmProtocol::chkBundleSelected_Click);
            fkt_ReportPrintoutProtocolExt();
            SetBundleBox(chkBundle, bundleAll, this, &frmProtocol::chkBundle_Click);
            SetBundleBox(chkBundleSelected, bundleSelected, this, &frmProtocol::chkBundleSelected_Click);
        } else if (options.strPageType == QLatin1String("List")) {
            fkt_ReportPrintoutProtocolListExt();
        } else {
            subProtocolPrintArray();
            // The viewer's own bundle again, or none and the selected row's protocol.
            fktProtocolBundleCurves(bundle, chkBundle->isChecked(), optAutozoom->isChecked());
        }
    });
    if (self)
        enableButtons(true);
}

void frmProtocol::fkt_ReportPrintoutProtocolExt()
{
    const bool autozoom = fkt_RegistryGetSetting(QStringLiteral("PrintoutProtocolAutozoom"), QStringLiteral("0")) == QLatin1String("1");
    const QList<int> selected = selectedRowNumbers();
    const bool all = PrintAllRows();
    const int count = m_rows->count();
    const int32_t n = all ? count : static_cast<int32_t>(selected.size());
    // Nothing chosen: no job, no message.
    if (n == 0)
        return;
    // The row shown again at the end: the first selected one, else the one shown now.
    const int shown = labCurrentlvwProtocol->text().toInt();
    const int r0 = !selected.isEmpty() ? selected.first() : (shown >= 1 && shown <= count ? shown : 0);
    const auto showAgain = [this, r0] {
        if (r0 < 1 || r0 > m_rows->count())
            return;
        QString path = m_rows->text(r0 - 1, kPathColumn);
        fkt_ProtocolLoadAndShow(path, true);
    };
    showAgain();
    const QString selectedPath = selected.isEmpty() ? QString() : m_rows->text(selected.first() - 1, kPathColumn);

    ReportJobMember member = ProtocolPrintJobMember(QStringLiteral("Protocol.lst"), kProtocolDestination,
                                       QStringLiteral("fkt_ReportPrintoutProtocolExt"));
    bool declared = false;
    int32_t i = 0;       // protocol number
    int next = 0;        // index into the printed rows
    int32_t step = 0;    // step of the current protocol; 0 before its first
    QString path;
    const QString& editor = printoutOptions().strName;
    member.definer = [&](int32_t&, int32_t& percentage, int32_t& finished) -> int16_t {
        finished = 0;
        if (!declared) {
            declared = true;
            int32_t done = 0;
            fkt_ReportPrintProtocol(1, percentage, done, selectedPath, txtSignature->text(), QStringLiteral("P"), 1, 1,
                                    editor, appSettings().strUsername);
            return -1;
        }
        if (step == 0) {
            ++i;
            const int row = all ? next : selected[next] - 1;
            path = m_rows->text(row, kPathColumn);
            QString shownPath = path;
            fkt_ProtocolLoadAndShow(shownPath, true);
            ProcessPendingEvents();
            int16_t zoom = autozoom ? -1 : 0;
            int16_t keepCursors = -1;
            CopyGraphIntoImage(*this, zoom, keepCursors);
            ProcessPendingEvents();
            step = 1;
        }
        int32_t done = 0;
        if (fkt_ReportPrintProtocol(step, percentage, done, path, txtSignature->text(), QStringLiteral("P"), n, i, editor,
                                    txtCreator->text())
            == 0)
            done = 1;
        // Each protocol begins a page of its own.
        if (step == 1)
            reportEngine().printPageObjects();
        ++step;
        if (done != 0) {
            step = 0;
            ++next;
            finished = i >= n ? 1 : 0;
        }
        return -1;
    };
    fkt_ProtocolRunPagePrint(member, this, showAgain);
}

void frmProtocol::fkt_ReportPrintoutProtocolListExt()
{
    QList<int> printed;  // row numbers from 1, in list order
    if (PrintAllRows())
        for (int r = 1; r <= m_rows->count(); ++r)
            printed.append(r);
    else
        printed = selectedRowNumbers();
    fkt_ProtocolRunListPrint(ProtocolPrintJobMember(QStringLiteral("ProtocolList.lst"), QStringLiteral("PrintoutProtocolListDestination"),
                                                    QStringLiteral("fkt_ReportPrintoutProtocolListExt")),
                             printed, 1, &fkt_ReportPrintProtocolList, this);
}

void frmProtocol::subProtocolPrintArray()
{
    const bool all = PrintAllRows();
    if (!all && selectedRowNumbers().isEmpty())
        return;
    ReportJobMember member = ProtocolPrintJobMember(QStringLiteral("ProtocolArray.lst"), kProtocolDestination,
                                       QStringLiteral("subProtocolPrintArray"));
    member.zeroCodeTakesRuntimeError = true;
    bool declared = false;
    bool bundled = false;
    int32_t n = 0;
    member.definer = [&](int32_t& line, int32_t& percentage, int32_t& finished) -> int16_t {
        finished = 0;
        if (!declared) {
            declared = true;
            int32_t first = 1;
            int32_t done = 0;
            fkt_ReportPrintProtocolArray(first, percentage, done, 1);
            return -1;
        }
        if (!bundled) {
            bundled = true;
            // The chosen curves into the graph, on axes over all of them; they fill CurveArrayHeader.
            fktProtocolBundleCurves(1, all, true);
            n = all ? m_rows->count() : static_cast<int32_t>(selectedRowNumbers().size());
            int16_t zoom = -1;
            int16_t keepCursors = -1;
            CopyGraphIntoImage(*this, zoom, keepCursors);
            ProcessPendingEvents();
        }
        int32_t done = 0;
        if (fkt_ReportPrintProtocolArray(line, percentage, done, n) == 0)
            done = 1;
        finished = done;
        return -1;
    };
    if (fkt_ReportRunJob(member, this) == 0 && !chkBundle->isChecked() && !chkBundleSelected->isChecked()) {
        const QList<int> selected = selectedRowNumbers();
        if (!selected.isEmpty()) {
            QString path = m_rows->text(selected.first() - 1, kPathColumn);
            fkt_ProtocolLoadAndShow(path, true);
        }
    }
    fkt_ToolsSetMouseIcon0();
}

}  // namespace tormelle
