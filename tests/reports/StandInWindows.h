#pragma once
// Stand-ins for the windows that print the statistic, curve-array, protocol-list and group reports
// until those windows exist: each carries, under their names, the controls the reports read, and the
// statistics window and the program editor their print and designer buttons.

#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTreeWidget>
#include <QWidget>

#include <memory>

namespace tormelle::test {

/// A window named `formName` (top level, not shown).
class StandInWindow : public QWidget {
public:
    explicit StandInWindow(const QString& formName);
    QLabel* label(const QString& name, const QString& text = {}, bool hidden = false);
    QTreeWidget* list(const QString& name, const QStringList& headers);
    QPushButton* button(const QString& name);
};

/// Adds a row of texts (column 1 the row's text, then the sub-items).
QTreeWidgetItem* AddRow(QTreeWidget* list, const QStringList& texts);

/// frmStatistic: lvwStatistic (12 columns), the six header labels, cmdPrint and cmdDesigner.
struct StatisticWindow {
    StatisticWindow();
    std::unique_ptr<StandInWindow> window;
    QTreeWidget* lvwStatistic;
    QPushButton* cmdPrint;
    QPushButton* cmdDesigner;
};

/// frmProgram: labCurveArrayFilename, cmdPrintCurveArray and cmdDesigner.
struct ProgramWindow {
    ProgramWindow();
    std::unique_ptr<StandInWindow> window;
    QLabel* labCurveArrayFilename;
    QPushButton* cmdPrintCurveArray;
    QPushButton* cmdDesigner;
};

/// frmProtocol: lvwProtocols (12 columns).
struct ProtocolWindow {
    ProtocolWindow();
    std::unique_ptr<StandInWindow> window;
    QTreeWidget* lvwProtocols;
};

/// frmGroupProtocol: lvwGroupProtocols (9 columns) and the member list lvwProtocols (14 columns).
struct GroupProtocolWindow {
    GroupProtocolWindow();
    std::unique_ptr<StandInWindow> window;
    QTreeWidget* lvwGroupProtocols;
    QTreeWidget* lvwProtocols;
};

}  // namespace tormelle::test
