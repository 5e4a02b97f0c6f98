/*
 * Builds small Qt windows that are never shown here and carry the object names, list columns and
 * buttons the report functions work on. Each struct owns its window through a unique_ptr; the
 * controls are children of that window, so the raw pointers in the struct are valid as long as the
 * window lives. Buttons pass that window to the report function they start. Tests fill the lists
 * with AddRow, whose texts have to follow the column order given here.
 */
#include "StandInWindows.h"

#include "reports/modReportStatistic.h"

namespace tormelle::test {

StandInWindow::StandInWindow(const QString& formName) { setObjectName(formName); }

QLabel* StandInWindow::label(const QString& name, const QString& text, bool hidden)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    // A label that is not hidden still gives isVisible() false while its window is not shown;
    // isHidden() tells the two kinds apart.
    label->setVisible(!hidden);
    return label;
}

QTreeWidget* StandInWindow::list(const QString& name, const QStringList& headers)
{
    auto* list = new QTreeWidget(this);
    list->setObjectName(name);
    // The column count follows the headers, so adding a header is enough to widen a list.
    list->setColumnCount(static_cast<int>(headers.size()));
    list->setHeaderLabels(headers);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

QPushButton* StandInWindow::button(const QString& name)
{
    auto* button = new QPushButton(name, this);
    button->setObjectName(name);
    return button;
}

QTreeWidgetItem* AddRow(QTreeWidget* list, const QStringList& texts)
{
    // Constructing the item with the list as parent appends it as the last top-level row and makes
    // the list its owner.
    auto* item = new QTreeWidgetItem(list, texts);
    return item;
}

StatisticWindow::StatisticWindow() : window(std::make_unique<StandInWindow>(QStringLiteral("frmStatistic")))
{
    lvwStatistic = window->list(QStringLiteral("lvwStatistic"),
                                {"No.", "Program name", "Program", "Counter", "NOK counter", "Window 1", "Window 2",
                                 "Window 3", "Envelope", "Trend", "RBT", "TMT"});
    // These labels start empty and hidden and have no member in the struct; a test that needs a
    // text in one has to find it by its object name.
    for (const char* name : {"labSTAN", "labSERN", "labINFO", "labDate", "labFileName", "labChecksum"})
        window->label(QLatin1String(name), QString(), true);
    cmdPrint = window->button(QStringLiteral("cmdPrint"));
    cmdDesigner = window->button(QStringLiteral("cmdDesigner"));
    // The lambda holds the window, not the struct, so it stays valid if the struct is moved. The
    // window is also the context object, which ends the connection when the window is destroyed.
    QObject::connect(cmdPrint, &QPushButton::clicked, window.get(), [w = window.get()] { fkt_ReportPrintoutStatisticExt(w); });
    QObject::connect(cmdDesigner, &QPushButton::clicked, window.get(), [w = window.get()] { sub_ReportStatisticDesigner(w); });
}

ProgramWindow::ProgramWindow() : window(std::make_unique<StandInWindow>(QStringLiteral("frmProgram")))
{
    labCurveArrayFilename = window->label(QStringLiteral("labCurveArrayFilename"));
    cmdPrintCurveArray = window->button(QStringLiteral("cmdPrintCurveArray"));
    cmdDesigner = window->button(QStringLiteral("cmdDesigner"));
    QObject::connect(cmdPrintCurveArray, &QPushButton::clicked, window.get(),
                     [w = window.get()] { fkt_ReportPrintoutCurveArrayExt(w); });
    QObject::connect(cmdDesigner, &QPushButton::clicked, window.get(), [w = window.get()] { sub_ReportCurveArrayDesigner(w); });
}

ProtocolWindow::ProtocolWindow() : window(std::make_unique<StandInWindow>(QStringLiteral("frmProtocol")))
{
    lvwProtocols = window->list(QStringLiteral("lvwProtocols"),
                                {"Result", "Date", "Component", "Charge", "Part-No.", "Program name", "Program-No.",
                                 "Station", "Name in the group", "TARVENTIS 4720-SN", "Time", "File"});
}

GroupProtocolWindow::GroupProtocolWindow() : window(std::make_unique<StandInWindow>(QStringLiteral("frmGroupProtocol")))
{
    // The file stands at column index 8 in both lists of this window, though it is the last column
    // here and is followed by five more in the member list.
    lvwGroupProtocols = window->list(QStringLiteral("lvwGroupProtocols"),
                                     {"Result", "Date", "Component", "Charge", "Part-No.", "Remark", "Readout", "Scan time", "File"});
    lvwProtocols = window->list(QStringLiteral("lvwProtocols"),
                                {"Result", "Window 1", "Window 2", "Window 3", "Envelope", "Trend", "RBT", "TMT",
                                 "File", "Program name", "Program-No.", "Station", "Name in the group", "SN"});
}

}  // namespace tormelle::test
