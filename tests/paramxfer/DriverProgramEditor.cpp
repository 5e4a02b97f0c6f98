/*
 * Builds a window of named controls, registers it in the program editor link and gives access to
 * the controls by text. Every lookup goes through the object name, so a control's name is its
 * address for the constructor, setField, fieldText and rows alike. The link's callbacks hold the
 * bare window pointer, which ties their lifetime to that of this object.
 */
#include "DriverProgramEditor.h"

#include "evaleditor/ProgramEditorLink.h"
#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"
#include "curveview/modCurveWindows.h"
#include "curveview/modDataGraph.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>

namespace tormelle::driver {

namespace {

// The parent widget owns the new control, so deleting the window deletes it too. The object name
// must match the text used by later findChild calls, since nothing else keeps the pointer.
template <typename T>
T* Add(QWidget* parent, const char* name)
{
    auto* control = new T(parent);
    control->setObjectName(QLatin1String(name));
    return control;
}

// Adding a name to one of these tables is enough to create the control and make it reachable
// through setField and fieldText.
const char* const kNumericFields[] = {
    "txtZoomXMin",     "txtZoomXMax",     "txtZoomYMin",       "txtZoomYMax",         "txtYdmsRating",
    "txtYdmsEnd",      "txtYdmsUse",      "txtKalxLow",        "txtKalxHigh",         "txtKalyLow",
    "txtKalyHigh",     "txtSensorTestRefValX", "txtSensorTestRefValY", "txtHkXmin",   "txtHkXmax",
    "txtHkDeltaY",     "txtTrendDelta",   "txtRBWE",           "txtBPWE",             "txtBPYSWert",
    "txtRbdGrenzeMin", "txtRbdGrenzeMax", "txtRbdGrenzeWarnMin", "txtRbdGrenzeWarnMax", "txtBpdGrenzeMin",
    "txtBpdGrenzeMax", "txtBpdGrenzeWarnMin", "txtBpdGrenzeWarnMax"};
const char* const kCheckBoxes[] = {"chkRBFU",       "chkRBBE",        "chkBPFU",        "chkBPBE",
                                   "chkHkCurveOn",  "chkTrendCurveOn", "chkRefCurveOn", "chkRefMinMaxCurveOn"};
const char* const kLabels[] = {"labCurveArrayFilename", "labMeasCurves", "labHkState",  "labTrendEnvelope",
                               "labTrendOnline",        "labTrendBlock"};
const char* const kButtons[] = {"cmdSave",      "cmdOk",        "cmdCancel",          "cmdCurveClear",
                                "cmdCurveSave", "cmdCurveMeas", "cmdPrintCurveArray", "cmdDesigner",
                                "cmdHkChange"};

}  // namespace

DriverProgramEditor::DriverProgramEditor() : m_window(new QWidget)
{
    m_window->setObjectName(QStringLiteral("frmProgram"));
    m_window->resize(900, 600);
    auto* graph = Add<CWGraph>(m_window, "graph");
    graph->setGeometry(0, 0, 600, 450);
    sub_DataPrepareGraphPlots(*graph);
    for (const char* name : kNumericFields)
        Add<CWNumEdit>(m_window, name);
    for (const char* name : kCheckBoxes)
        Add<QCheckBox>(m_window, name);
    for (const char* name : kLabels)
        Add<QLabel>(m_window, name);
    for (const char* name : kButtons)
        Add<QPushButton>(m_window, name);
    // Has to follow the button loop, because findChild returns null for a button not yet created
    // and the result is used unchecked. The other buttons of the table start enabled.
    for (const char* name : {"cmdCurveClear", "cmdCurveSave", "cmdPrintCurveArray", "cmdDesigner"})
        m_window->findChild<QPushButton*>(QLatin1String(name))->setEnabled(false);
    Add<QLineEdit>(m_window, "txtTrendGewichtung");
    // The zoom options and the excitation options, each pair a group of its own.
    auto* zoom = Add<QWidget>(m_window, "fraZoom");
    // Radio buttons exclude each other among siblings of one parent. Without the two frames,
    // checking optExcitationY1 would clear optAutozoom.
    Add<QRadioButton>(zoom, "optAutozoom")->setChecked(true);
    Add<QRadioButton>(zoom, "optManualZoom");
    auto* excitation = Add<QWidget>(m_window, "fraExcitationY");
    Add<QRadioButton>(excitation, "optExcitationY1")->setChecked(true);
    Add<QRadioButton>(excitation, "optExcitationY2");
    // Entries are labelled with their own position, so text and index agree: cboRbdk holds "0" to
    // "7", and setField accepts just these positions for it.
    const struct {
        const char* name;
        int entries;
    } lists[] = {{"cboSensorTypeX", 2}, {"cboSensorRangeX", 2}, {"cboSensorTypeY", 3}, {"cboRbdk", 8}};
    for (const auto& l : lists) {
        auto* combo = Add<QComboBox>(m_window, l.name);
        for (int i = 0; i < l.entries; ++i)
            combo->addItem(QString::number(i));
        combo->setCurrentIndex(0);
    }
    auto* curves = Add<QTreeWidget>(m_window, "lvwCurves");
    // The column count goes with rows(), which reads columns 1 to 3 as text and column 0 as a
    // check state.
    curves->setColumnCount(4);
    curves->setEnabled(false);
    auto* tabs = Add<QTabWidget>(m_window, "tabWindow");
    for (int w = 1; w <= 3; ++w)
        tabs->addTab(new QWidget, QString::number(w));
    Add<QStatusBar>(m_window, "sbStatusBar");
    // As the program editor, it hands the curve display its rules and zoom fields.
    const auto field = [this](const char* name) { return m_window->findChild<CWNumEdit*>(QLatin1String(name)); };
    // The four zoom fields are passed as pointers found by name, so this must come after the loop
    // over kNumericFields; earlier, all four would be null.
    sub_CurveWindowOpened(m_window, CurveWindowKind::Program,
                          {field("txtZoomXMin"), field("txtZoomXMax"), field("txtZoomYMin"), field("txtZoomYMax")});

    ProgramEditorLink& link = programEditorLink();
    // The callbacks capture this local copy of the pointer, not the object. They stay usable
    // exactly as long as the window exists.
    QWidget* window = m_window;
    link.form = [window] { return window; };
    // The flag is an integer where every nonzero value enables, so -1 works as well as 1.
    link.fkt_ProgramEnableButtons = [window](int16_t enabled) {
        for (const char* name : {"cmdSave", "cmdOk", "cmdCancel"})
            window->findChild<QPushButton*>(QLatin1String(name))->setEnabled(enabled != 0);
    };
    // These two do nothing, but give the link something to call where a teach or editor asks for a
    // window to be shown or refilled.
    link.fkt_ProgramShowSelectedWindow = [] {};
    link.fkt_ProgramSetWindowFormFromVariables = [](int16_t, int16_t) {};
}

DriverProgramEditor::~DriverProgramEditor()
{
    // The link goes first: its callbacks point at the window, and a call through them after the
    // delete would reach freed memory.
    resetProgramEditorLink();
    delete m_window;
}

QString DriverProgramEditor::setField(const QString& assignment)
{
    // Splits at the first '=', so the value may contain more of them: "labHkState=a=b" sets the
    // text "a=b". An eq of -1 means no '=' at all and 0 an empty name; both are refused.
    const qsizetype eq = assignment.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return QStringLiteral("--field takes NAME=VALUE");
    const QString name = assignment.left(eq);
    const QString value = assignment.mid(eq + 1);
    QWidget* control = m_window->findChild<QWidget*>(name);
    if (!control)
        return QStringLiteral("the program editor has no control ") + name;
    bool ok = true;
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // toInt clears ok for text that is no integer. The range check also refuses -1, which Qt
        // would take as "nothing selected".
        const int index = value.toInt(&ok);
        if (!ok || index < 0 || index >= combo->count())
            return QStringLiteral("no entry %1 in %2").arg(value, name);
        combo->setCurrentIndex(index);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        // Any value but "1" unchecks, "true" included. Qt does not let the checked option of an
        // exclusive pair be unchecked, so a pair is switched by setting the other option to 1.
        button->setChecked(value == QLatin1String("1"));
    } else if (auto* number = qobject_cast<CWNumEdit*>(control)) {
        const double v = value.toDouble(&ok);
        if (!ok)
            return QStringLiteral("%1 takes a number").arg(name);
        number->setValue(v);
    } else if (auto* line = qobject_cast<QLineEdit*>(control)) {
        line->setText(value);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(value);
    } else {
        return QStringLiteral("%1 cannot be set").arg(name);
    }
    return {};
}

QString DriverProgramEditor::fieldText(const QString& name) const
{
    // An unknown name gives null here. qobject_cast passes null through, so every branch is
    // skipped and the result is an empty string.
    QWidget* control = m_window->findChild<QWidget*>(name);
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return QString::number(combo->currentIndex());
    // Push buttons are also QAbstractButtons but have no state worth printing, so they answer with
    // their caption; check boxes and options answer 0 or 1.
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return qobject_cast<QPushButton*>(control) ? button->text() : QString::number(button->isChecked() ? 1 : 0);
    // Takes the text as the field displays it, not the number behind it.
    if (auto* number = qobject_cast<CWNumEdit*>(control))
        return number->lineEdit()->text();
    if (auto* line = qobject_cast<QLineEdit*>(control))
        return line->text();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    return {};
}

QStringList DriverProgramEditor::rows() const
{
    QStringList lines;
    const auto* list = m_window->findChild<QTreeWidget*>(QStringLiteral("lvwCurves"));
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = list->topLevelItem(r);
        QStringList texts;
        // A partly checked row counts as "0". A ticked row with the texts A, B and C becomes "1 |
        // A | B | C".
        texts << (item->checkState(0) == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"));
        for (int c = 1; c < 4; ++c)
            texts << item->text(c);
        lines << texts.join(QStringLiteral(" | "));
    }
    return lines;
}

}  // namespace tormelle::driver
