#pragma once
// Small stand-ins for the curve windows: a top-level window named like the real one (frmMeas,
// frmMeasdata, frmProtocol, frmProgram, frmHk, frmCurveMeas, frmGraphCopy) that carries the controls
// the curve display reaches by name and hands the display its rules and zoom fields as the real one
// does, so each window kind is tested before the real window exists.
// A fixture resets the shared records and records every error report.

#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace tormelle::test {

/// A curve window: `graph` (640 × 480, prepared with ten plots and ten annotations), the four zoom
/// fields, the zoom options, the viewers' bundle boxes, the curve and window check boxes, the
/// envelope editor's edit option and the teach-in's description field.
class CurveWindowStandIn {
public:
    explicit CurveWindowStandIn(const QString& formName);

    QWidget* window() { return m_window.get(); }
    CWGraph& graph() { return *m_graph; }
    CWNumEdit& zoom(const QString& name);
    /// Checks (or clears) the check box or option button of that name.
    void check(const QString& name, bool checked = true);

private:
    std::unique_ptr<QWidget> m_window;
    CWGraph* m_graph = nullptr;
};

/// Hands the curve display the window's rules by its object name (a name of no curve window hands
/// nothing) and its zoom fields found by name, as the real window of that name does.
void HandCurveWindowOver(QWidget* window);

/// Resets every record the curve display reads and records the error reports.
class CurveDisplayTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    /// Every record back to its start (between the cases of a table).
    static void ResetRecords();

    QStringList reports;  ///< the messages handed to the error reporter
};

/// The current cycle's curve: n points (x, y) received and announced.
void SetCurve(const std::vector<float>& x, const std::vector<float>& y);
/// Evaluation window w (1 to 3) of the program: type and limits.
void SetWindow(int w, const QString& type, float xMin, float xMax, float yMin, float yMax);
/// A station table of `count` stations for measurement mode (ring positions and scaling 0).
void SetStations(int count);

/// With TORMELLE_SCREENSHOT_DIR set: the window as <name>.png and <name>.ini, the graph's style as
/// <name>_graph.ini.
void SaveCase(CurveWindowStandIn& w, const QString& name);

/// The points of a plot as (x, y) pairs.
std::vector<std::pair<double, double>> PlotPoints(const CWPlot& plot);

}  // namespace tormelle::test
