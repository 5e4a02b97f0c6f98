/*
 * Edits a clinch evaluation in a modeless window of which one instance is kept at a time, reached
 * through a guarded static pointer. Opening copies the program editor's graph, fills the fields
 * either from values newly derived from the curve or from the existing program, then takes over
 * the zoom and shows the window. While it is open, field and switch signals redraw the threshold
 * lines and enable or grey the controls. Accepting runs two checks, writes the fields into the
 * program model and copies the model into the program editor's controls. Every way out passes
 * through one give-back step that returns the message boxes and buttons to the program editor.
 */
#include "evaleditor/frmRbd.h"

#include "evaleditor/ProgramEditorLink.h"
#include "evaleditor/modEditorWindow.h"
#include "evaluation/modRbd.h"
#include "evaleditor/modRbdUi.h"
#include "graph/CWColor.h"
#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"
#include "link/CommContext.h"
#include "curveview/modCurveWindows.h"
#include "curveview/modMeasureGraph.h"
#include "curveview/modProgramStatusBar.h"
#include "curveview/modResultViewFillers.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/CurveList.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modMessage.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemForms.h"
#include "toolbox/modText.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <type_traits>
#include <array>
#include <cmath>

namespace tormelle {

namespace {

using controls::Make;

// These are outer window sizes: the width already includes the window frame, so subRbdFormResize
// compares it directly with a client width to which the frame allowance has been added.
constexpr int32_t kMinWidth = 11865;
constexpr int32_t kMinHeight = 8730;
/// The column of frames as designed [twips]: their width and their distance from the window's right
/// edge; the buttons' distance from that edge.
constexpr double kColumnWidth = 3435;
constexpr double kColumnRightMargin = 180;
constexpr double kButtonsRightMargin = 120;
constexpr int kHelpContext = 6000;
/// Track mode in which the graph only reports mouse events.
constexpr int16_t kTrackPlainEvents = 1;
/// The annotations of the two threshold lines.
constexpr int32_t kBpdLine = 3;
constexpr int32_t kRbdLine = 4;
// Colours carry blue in the high byte and red in the low one, so 0xFF0000 is blue and not red.
constexpr int32_t kBlue = 0xFF0000;
constexpr int32_t kMagenta = 0xFF00FF;
/// Entries of the characteristic list: "2" to "9", stored as list index + 2.
constexpr int kRbdkFirst = 2;

// The editor deletes itself on closing; the guarded pointer then reads as null instead of
// dangling, and the next load() builds a fresh window.
QPointer<frmRbd> g_editor;


/// A text of the text table as a label caption, with ":" appended.
QString LabelText(int number) { return T(number) + QLatin1Char(':'); }

/// A field's display format: the number format, then a blank and the unit as literal text.
QString UnitFormat(const QString& number, const QString& unit)
{
    // The quotes keep letters of the unit from being read as format characters. With "0.00" and
    // "mm" the result is 0.00" mm", which shows 1.5 as 1.50 mm.
    return number + QStringLiteral("\" ") + unit + QLatin1Char('"');
}

/// The value of a numeric field as the program keeps it: through its plain text, as a single.
float FieldSingle(const CWNumEdit* field)
{
    // The value is narrowed to a single, formatted and parsed back, so the stored number is the
    // one its text stands for; digits the text does not carry are dropped.
    return CSingle(fkt_FormatSngToStr(CSng(field->Value()), false, false, false, false, false));
}

uint8_t CheckByte(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }

/// Draws a threshold as a horizontal line reaching one axis span beyond each side of the X axis.
void DrawThresholdLine(CWGraph& graph, int32_t index, float threshold, int32_t colour)
{
    CWAnnotations& annotations = graph.Annotations();
    while (annotations.Count() < index)
        annotations.Add();
    const CWAxis& x = graph.Axes().Item(1);
    // With an X axis from 2 to 10 the span is 8 and the line runs from -6 to 18. The ends are
    // fixed at the time of the call; a later change of the axis does not move them until the line
    // is drawn again.
    const double span = x.Maximum() - x.Minimum();
    CWAnnotation& line = annotations.Item(index);
    line.setCoordinateKind(kCoordAxis);
    line.Shape().setType(kShapeLine);
    line.Shape().SetCoordinates({x.Minimum() - span, x.Maximum() + span}, {threshold, threshold});
    line.Shape().setLineColor(colour);
    line.setEnabled(true);
}

}  // namespace

frmRbd* frmRbd::loaded() { return g_editor.data(); }

frmRbd& frmRbd::load()
{
    // A window that is already open is reused with its present state; only a missing one is built,
    // as a child of the program editor.
    if (!g_editor)
        g_editor = new frmRbd(ProgramEditorForm());
    return *g_editor;
}

frmRbd::frmRbd(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmRbd"));
    setAttribute(Qt::WA_DeleteOnClose);
    // This has to come first: every later step of the constructor dereferences the control
    // pointers set here.
    buildControls();
    // Scaled by the rules of whichever curve window is open, shown in its own zoom fields.
    sub_CurveWindowOpened(this, CurveWindowKind::None, {txtZoomXMin, txtZoomXMax, txtZoomYMin, txtZoomYMax});
    connectHandlers();
    // Load: the editor owns the message boxes, and the clinch settings count as changed from now on.
    AppState& app = appState();
    // Owner handle and active form id are shared application state. giveBackToProgramEditor() sets
    // both back to the program editor, so a change here needs its counterpart there.
    app.lngOwnerHwnd = WindowHandle(this);
    app.bytActiveFormId = kFormIdRbd;
    editorChanges().intRbdChanged = kTrue;
    raise();
    // The label takes the colour of the line drawn for its threshold, which is how the user
    // matches the two.
    SetLabelForeColor(labBpdYSchwelle, kBlue);
    subRbdLoadAllFormResStrings();
    setDisplayFormats();
    // No toggled signal has arrived yet, so the enabled states are brought in line with the
    // unchecked switches once by hand.
    subRbdEnableControls();
}

frmRbd::~frmRbd()
{
    // Cleared already at the start of destruction, so that loaded() does not hand out an editor
    // whose own part is being torn down. The comparison leaves the pointer alone if it refers to
    // another instance.
    if (g_editor == this)
        g_editor = nullptr;
}

void frmRbd::buildControls()
{
    resize(TwipsToPixels(11745), TwipsToPixels(8220));

    graph = Make<CWGraph>(this, "graph");
    SetTwipsGeometry(graph, 120, 120, 7815, 6615);

    // A row of a frame: a label on the left, its field on the right.
    const auto row = [](QGroupBox* frame, QLabel*& label, const char* labelName, auto*& field, const char* name,
                        int top) {
        label = Make<QLabel>(frame, labelName);
        // The label is 255 high and its field 315, so an offset of 30 centres it on the field.
        SetTwipsGeometry(label, 120, top + 30, 1620, 255);
        // The control type is deduced from the member pointer passed in, so the same helper builds
        // number fields and the combo box. It also assigns the member, which is why both pointers
        // are taken by reference.
        field = Make<std::remove_reference_t<decltype(*field)>>(frame, name);
        SetTwipsGeometry(field, 1800, top, 1515, 315);
    };
    const auto check = [](QGroupBox* frame, const char* name, int top) {
        auto* box = Make<QCheckBox>(frame, name);
        SetTwipsGeometry(box, 120, top, 3195, 255);
        return box;
    };

    fraRbd = Make<QGroupBox>(this, "fraRbd");
    SetTwipsGeometry(fraRbd, 8160, 120, 3435, 3435);
    chkRbdFunktionEin = check(fraRbd, "chkRbdFunktionEin", 300);
    row(fraRbd, labRbdWert, "labRbdWert", txtRbdWert, "txtRbdWert", 660);
    row(fraRbd, labRbdKennwert, "labRbdKennwert", cboRbdk, "cboRbdk", 1020);
    for (int k = kRbdkFirst; k <= 9; ++k)
        cboRbdk->addItem(QString::number(k));
    // Qt selects the first entry when items are added to an empty combo box. This removes that
    // selection, so the entry shown later comes from the fill step and not from building the list.
    cboRbdk->setCurrentIndex(-1);
    chkRbdBewertungEin = check(fraRbd, "chkRbdBewertungEin", 1440);
    row(fraRbd, labRbdGrenzeMin, "labRbdGrenzeMin", txtRbdGrenzeMin, "txtRbdGrenzeMin", 1800);
    row(fraRbd, labRbdGrenzeMax, "labRbdGrenzeMax", txtRbdGrenzeMax, "txtRbdGrenzeMax", 2160);
    row(fraRbd, labRbdGrenzeWarnMin, "labRbdGrenzeWarnMin", txtRbdGrenzeWarnMin, "txtRbdGrenzeWarnMin", 2520);
    row(fraRbd, labRbdGrenzeWarnMax, "labRbdGrenzeWarnMax", txtRbdGrenzeWarnMax, "txtRbdGrenzeWarnMax", 2880);

    fraBpd = Make<QGroupBox>(this, "fraBpd");
    SetTwipsGeometry(fraBpd, 8160, 3600, 3435, 3675);
    chkBpdFunktionEin = check(fraBpd, "chkBpdFunktionEin", 300);
    row(fraBpd, labBpdYSchwelle, "labBpdYSchwelle", txtBpdYSchwelle, "txtBpdYSchwelle", 660);
    row(fraBpd, labBpdWert, "labBpdWert", txtBpdWert, "txtBpdWert", 1020);
    chkBpdBewertungEin = check(fraBpd, "chkBpdBewertungEin", 1440);
    row(fraBpd, labBpdGrenzeMin, "labBpdGrenzeMin", txtBpdGrenzeMin, "txtBpdGrenzeMin", 1800);
    row(fraBpd, labBpdGrenzeMax, "labBpdGrenzeMax", txtBpdGrenzeMax, "txtBpdGrenzeMax", 2160);
    row(fraBpd, labBpdGrenzeWarnMin, "labBpdGrenzeWarnMin", txtBpdGrenzeWarnMin, "txtBpdGrenzeWarnMin", 2520);
    row(fraBpd, labBpdGrenzeWarnMax, "labBpdGrenzeWarnMax", txtBpdGrenzeWarnMax, "txtBpdGrenzeWarnMax", 2880);
    // The BPD X values are derived and kept, never shown.
    row(fraBpd, labBpdXWert, "labBpdXWert", txtBpdXWert, "txtBpdXWert", 3240);
    // Both derived rows share the same top position, which does no harm because they stay hidden.
    // The fields still serve as storage: they are filled from the curve or the program and read
    // again on accepting.
    row(fraBpd, labBpdXRefWert, "labBpdXRefWert", txtBpdXRefWert, "txtBpdXRefWert", 3240);
    for (QWidget* hidden : std::initializer_list<QWidget*>{labBpdXWert, txtBpdXWert, labBpdXRefWert, txtBpdXRefWert})
        hidden->setVisible(false);

    fraRbdSchwelle = Make<QGroupBox>(this, "fraRbdSchwelle");
    SetTwipsGeometry(fraRbdSchwelle, 8160, 7320, 3435, 1455);
    row(fraRbdSchwelle, labRbdYSchwelle, "labRbdYSchwelle", txtRbdYSchwelle, "txtRbdYSchwelle", 300);
    row(fraRbdSchwelle, labRbdXRefWert, "labRbdXRefWert", txtRbdXRefWert, "txtRbdXRefWert", 660);
    row(fraRbdSchwelle, labRbdXWert, "labRbdXWert", txtRbdXWert, "txtRbdXWert", 1020);
    // The frame stays hidden until subRbdShowRbdThreshold() draws its line for the first time; its
    // fields are filled and stored either way.
    fraRbdSchwelle->setVisible(false);
    // Captions that are the same in every language.
    fraRbdSchwelle->setTitle(QStringLiteral("RBD-Kennwerte"));
    labRbdYSchwelle->setText(QStringLiteral("Y-Schwelle"));
    labRbdXRefWert->setText(QStringLiteral("X-Ref-Wert"));
    labRbdXWert->setText(QStringLiteral("X-Wert"));
    labBpdXWert->setText(QStringLiteral("X-Wert"));
    labBpdXRefWert->setText(QStringLiteral("X-Ref-Wert"));

    MakeEditorZoomFrame(this, *this);
    MakeEditorButtons(this, *this);

    sbStatusBar = Make<QStatusBar>(this, "sbStatusBar");
    sbStatusBar->setSizeGripEnabled(false);

    TimerButtonRepeat = Make<QTimer>(this, "TimerButtonRepeat");
    TimerButtonRepeat->setInterval(100);

    // The filters go in last because they need the zoom option and the number field to exist. The
    // focus event arrives at the inner line edit, so the filter sits there and not on the number
    // field itself.
    optAutozoom->installEventFilter(this);
    txtBpdYSchwelle->lineEdit()->installEventFilter(this);
}

void frmRbd::subRbdLoadAllFormResStrings()
{
    fkt_FileSetCustomIcon(this);
    setWindowTitle(T(5700));
    SetEditorZoomAndButtonCaptions(this);
    fraRbd->setTitle(T(5703));
    fraBpd->setTitle(T(5704));
    // The two frames use the same text numbers for the switches, the value and the limits, so
    // changing one of these texts changes both. Caption widths feed fitColumn(), which runs when
    // the window is shown or resized.
    chkRbdFunktionEin->setText(T(5705));
    chkBpdFunktionEin->setText(T(5705));
    chkRbdBewertungEin->setText(T(5707));
    chkBpdBewertungEin->setText(T(5707));
    labRbdWert->setText(LabelText(5706));
    labBpdWert->setText(LabelText(5706));
    labRbdKennwert->setText(LabelText(5712));
    labRbdGrenzeMin->setText(LabelText(5708));
    labRbdGrenzeMax->setText(LabelText(5709));
    labRbdGrenzeWarnMin->setText(LabelText(5710));
    labRbdGrenzeWarnMax->setText(LabelText(5711));
    labBpdGrenzeMin->setText(LabelText(5708));
    labBpdGrenzeMax->setText(LabelText(5709));
    labBpdGrenzeWarnMin->setText(LabelText(5710));
    labBpdGrenzeWarnMax->setText(LabelText(5711));
    labBpdYSchwelle->setText(LabelText(5713));
}

void frmRbd::setDisplayFormats()
{
    // The units are read from the cycle data when the window is built. The threshold fields
    // measure along Y and therefore take the Y unit; the values, limits and X positions take the X
    // unit.
    const MeasCycleData& cycle = measCycleData();
    for (CWNumEdit* field : {txtRbdWert, txtRbdGrenzeMin, txtRbdGrenzeMax, txtRbdGrenzeWarnMin, txtRbdGrenzeWarnMax,
                             txtBpdWert, txtBpdGrenzeMin, txtBpdGrenzeMax, txtBpdGrenzeWarnMin, txtBpdGrenzeWarnMax})
        field->setFormatString(UnitFormat(QStringLiteral("0.00"), cycle.strUnitX));
    for (CWNumEdit* field : {txtRbdXRefWert, txtRbdXWert})
        field->setFormatString(UnitFormat(QStringLiteral("0.000"), cycle.strUnitX));
    for (CWNumEdit* field : {txtRbdYSchwelle, txtBpdYSchwelle})
        field->setFormatString(UnitFormat(QStringLiteral("0.000"), cycle.strUnitY));
}

void frmRbd::connectHandlers()
{
    // The signal toggled also fires when code changes a switch, so filling the fields updates the
    // enabled states without a separate call.
    for (QCheckBox* box : {chkRbdFunktionEin, chkRbdBewertungEin, chkBpdFunktionEin, chkBpdBewertungEin})
        connect(box, &QCheckBox::toggled, this, [this] { subRbdEnableControls(); });
    connect(txtBpdYSchwelle, &CWNumEdit::ValueChanged, this,
            [this](double value) { subRbdShowBpdThreshold(static_cast<float>(value)); });
    connect(txtRbdYSchwelle, &CWNumEdit::ValueChanged, this,
            [this](double value) { subRbdShowRbdThreshold(static_cast<float>(value)); });
    connect(optManualZoom, &QRadioButton::toggled, this, [this](bool on) {
        // Choosing the automatic zoom switches this option off and fires the signal too; only the
        // change to on may open the zoom fields and rescale.
        if (!on)
            return;
        sub_FormatSetZoomFields(this, true);
        fkt_MeasureShowAndScaleGraphic(this, *graph, 0, 0);
    });
    for (CWNumEdit* f : zoomFields())
        connect(f, &CWNumEdit::ValueChanged, this, [this] {
            // The zoom mode is read when the signal arrives, not when it is connected, so a field
            // change rescales under whichever option is active at that moment.
            fkt_MeasureShowAndScaleGraphic(this, *graph, optAutozoom->isChecked() ? kTrue : 0, 0);
        });
    connect(graph, &CWGraph::MouseDown, this, [this](int16_t button, int16_t shift) { graphMouseDown(button, shift); });
    connect(graph, &CWGraph::MouseMove, this, [this] { fkt_MeasureShowAndScaleGraphic(this, *graph, 0, kTrue); });
    connect(graph, &CWGraph::MouseUp, this, [this] { graphMouseUp(); });
    connect(TimerButtonRepeat, &QTimer::timeout, this, [this] { repeatTick(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { sub_FormatShowHelpContext(this, kHelpContext); });
    connect(cmdTipp, &QPushButton::clicked, this,
            [] { uiServices().showModalForm(QStringLiteral("frmProtocolTip"), QString()); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cancelClicked(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { okClicked(); });
}

bool frmRbd::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the field redraws the line from its present value and the present X axis, even if
    // the value did not change. A refused acceptance moves the focus here, which triggers the same
    // redraw if the field did not have it.
    if (event->type() == QEvent::FocusIn && watched == txtBpdYSchwelle->lineEdit()) {
        subRbdShowBpdThreshold(static_cast<float>(txtBpdYSchwelle->Value()));
    } else if (event->type() == QEvent::MouseButtonPress && watched == optAutozoom) {
        // The automatic zoom acts on a mouse press, not on a click or a keyboard selection.
        optAutozoom->setChecked(true);
        sub_FormatSetZoomFields(this, false);
        fkt_MeasureShowAndScaleGraphic(this, *graph, kTrue, 0);
    }
    // The event is passed on, so the option and the field still handle the press or focus change
    // themselves.
    return QWidget::eventFilter(watched, event);
}

// ---- Layout --------------------------------------------------------------------------------------

void frmRbd::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    subRbdFormResize();
}

void frmRbd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    subRbdFormResize();
}

double frmRbd::fitColumn()
{
    // The frames as designed, or as wide as their captions and fields need in this language: the
    // column of fields moves right by what the widest caption lacks.
    const auto twips = [](int pixels) { return PixelsToTwips(pixels); };
    // The designed sizes are the starting values and the loop only raises them, so short captions
    // never shrink the column below its design.
    double captions = 1620;
    double fields = 1515;
    double frame = kColumnWidth;
    for (QGroupBox* f : {fraRbd, fraBpd, fraRbdSchwelle}) {
        // Only direct children count: a number field has an inner line edit that must not be
        // measured as a field of its own. Hidden controls are included, so the column does not
        // change width when the threshold frame appears.
        for (QWidget* c : f->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (qobject_cast<QCheckBox*>(c))
                frame = std::max(frame, 120 + twips(CaptionRoom(c).width()) + 120);
            else if (qobject_cast<QLabel*>(c))
                captions = std::max(captions, twips(CaptionRoom(c).width()));
            else
                fields = std::max(fields, twips(c->minimumSizeHint().width()));
        }
    }
    constexpr double kGap = 60;  // between a caption and its field
    // As designed, 120 + 1620 + 60 gives 1800 and the frame is 1800 + 1515 + 120 = 3435. A caption
    // of 2000 moves the fields to 2180 and widens the frame to 2180 + 1515 + 120 = 3815.
    const double fieldLeft = std::max(1800.0, 120 + captions + kGap);
    frame = std::max(frame, fieldLeft + fields + 120);
    for (QGroupBox* f : {fraRbd, fraBpd, fraRbdSchwelle}) {
        f->resize(TwipsToPixels(frame), f->height());
        for (QWidget* c : f->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (qobject_cast<QCheckBox*>(c)) {
                c->resize(TwipsToPixels(frame - 240), c->height());
            } else if (qobject_cast<QLabel*>(c)) {
                c->resize(TwipsToPixels(fieldLeft - 120 - kGap), c->height());
            } else {
                // The field fills what is left up to the right margin. If a long switch caption
                // has widened the frame to 4000 and the fields start at 2180, they become 1700
                // wide. Top and height stay as built.
                SetTwipsGeometry(c, fieldLeft, twips(c->y()), frame - fieldLeft - 120, twips(c->height()));
            }
        }
    }
    return frame;
}

void frmRbd::subRbdFormResize()
{
    // The column of frames as wide as its captions need, the zoom frame as its fields, the buttons as
    // their captions: the least width grows by what they need beyond the design, the graph takes the
    // rest.
    const double column = fitColumn();
    const double zoom = FitEditorZoomFrame(this);
    const double buttonRow = FitEditorButtons(buttons());
    const double frameAllowance = PixelsToTwips(frameGeometry().width() - width());
    // Two needs compete: the designed width plus the growth of the column, and what the zoom
    // frame, column and buttons require side by side plus the window frame. A column of 3815
    // raises the first to 11865 + 380 = 12245.
    const double least =
        std::max(kMinWidth + column - kColumnWidth,
                 frameAllowance + EditorLeastClientWidth(zoom, column + kColumnRightMargin, buttonRow + kButtonsRightMargin));
    double dW = 0.0;
    double dH = 0.0;
    // When the helper reports that no layout is to be done in this pass, all controls keep their
    // places. Otherwise dH is the height beyond the design, and it is added to whatever has to
    // move down or grow.
    if (!EditorLayoutDeltas(this, EditorLeastWidth(least), kMinHeight, dW, dH))
        return;
    const double right = PixelsToTwips(width());
    const double columnLeft = right - kColumnRightMargin - column;
    // The graph takes the spare room in both directions. It starts at 120 and is columnLeft - 345
    // wide, so 225 remain free before the column; the designed column position 8160 gives back the
    // designed width 7815.
    SetTwipsGeometry(graph, 120, 120, columnLeft - 345, 6615 + dH);
    SetTwipsGeometry(fraZoom, 120, 6840 + dH, zoom, 975);
    SetTwipsGeometry(fraRbd, columnLeft, 120, column, 3435);
    SetTwipsGeometry(fraBpd, columnLeft, 3600, column, 3675);
    SetTwipsGeometry(fraRbdSchwelle, columnLeft, 7320, column, 1455);
    PlaceEditorButtons(buttons(), right - kButtonsRightMargin, dH);
    PlaceEditorStatusBar(this);
}

// ---- Switches and threshold lines ----------------------------------------------------------------

void frmRbd::subRbdEnableControls()
{
    const auto apply = [](QCheckBox* function, QCheckBox* evaluation, std::initializer_list<QWidget*> byFunction,
                          std::initializer_list<QWidget*> byEvaluation) {
        const bool f = function->isChecked();
        // The limits need both switches on. The check mark of the evaluation switch is not touched
        // when the function goes off, so turning the function on again restores the earlier
        // choice.
        const bool e = f && evaluation->isChecked();
        evaluation->setEnabled(f);
        for (QWidget* w : byFunction)
            w->setEnabled(f);
        for (QWidget* w : byEvaluation)
            w->setEnabled(e);
    };
    apply(chkBpdFunktionEin, chkBpdBewertungEin, {txtBpdWert, labBpdWert, labBpdYSchwelle},
          {txtBpdGrenzeMin, txtBpdGrenzeMax, txtBpdGrenzeWarnMin, txtBpdGrenzeWarnMax, labBpdGrenzeMin,
           labBpdGrenzeMax, labBpdGrenzeWarnMin, labBpdGrenzeWarnMax});
    // The BPD threshold stays editable with the function off, because fktRbdCheckThresholdValues()
    // uses it on every acceptance, whatever the switches say.
    txtBpdYSchwelle->setEnabled(true);
    apply(chkRbdFunktionEin, chkRbdBewertungEin, {txtRbdWert, labRbdWert, labRbdYSchwelle},
          {txtRbdGrenzeMin, txtRbdGrenzeMax, txtRbdGrenzeWarnMin, txtRbdGrenzeWarnMax, labRbdGrenzeMin,
           labRbdGrenzeMax, labRbdGrenzeWarnMin, labRbdGrenzeWarnMax});
}

void frmRbd::subRbdShowBpdThreshold(float threshold) { DrawThresholdLine(*graph, kBpdLine, threshold, kBlue); }

void frmRbd::subRbdShowRbdThreshold(float threshold)
{
    // Without the service switch neither the line nor its frame appears. The threshold itself is
    // still derived, held in its field and stored on accepting.
    if (appSettings().bytShowRbdRewardCurveTeachin != 1)
        return;
    DrawThresholdLine(*graph, kRbdLine, threshold, kMagenta);
    fraRbdSchwelle->setVisible(true);
    SetLabelForeColor(labRbdYSchwelle, kMagenta);
}

// ---- Graph mouse ---------------------------------------------------------------------------------

void frmRbd::graphMouseDown(int16_t button, int16_t shift) { EditorGraphMouseDown(this, *graph, m_mouse, button, shift); }

// Press, release and repeat timer work on the same m_mouse state, so a drag or a held button that
// starts in one handler is continued or ended in the others.
void frmRbd::graphMouseUp() { EditorGraphMouseUp(this, *graph, m_mouse, kTrackPlainEvents); }

void frmRbd::repeatTick() { EditorGraphRepeat(this, m_mouse); }

// ---- Cancel, Accept, unload ----------------------------------------------------------------------

void frmRbd::cancelClicked()
{
    // A result of 0 means the user wants to stay, so the window and all edits are left as they
    // are.
    if (fkt_MessageSettingsNotTransferred() == 0)
        return;
    unloadWindow();
}

// Two paths lead here. From unloadWindow() the give-back has already happened and m_unloading
// skips it; from the title bar it is done now. Either way it runs once per closing.
void frmRbd::closeEvent(QCloseEvent* event)
{
    // The title-bar close asks nothing and writes nothing.
    if (!m_unloading)
        giveBackToProgramEditor();
    // Accepting lets the close go through, and WA_DeleteOnClose then destroys the editor.
    event->accept();
}

void frmRbd::unloadWindow()
{
    giveBackToProgramEditor();
    // The window is marked for deletion by this call, so callers use it as their last step.
    close();
}

void frmRbd::giveBackToProgramEditor()
{
    // The flag is set before anything else because closeEvent() relies on it to tell that the
    // program editor has its state back.
    m_unloading = true;
    // The repeat timer is stopped so that a held mouse button cannot go on acting on a window that
    // is closing.
    TimerButtonRepeat->stop();
    ProgramEnableButtons(kTrue);
    AppState& app = appState();
    app.lngOwnerHwnd = WindowHandle(ProgramEditorForm());
    app.bytActiveFormId = kFormIdProgram;
}

int16_t frmRbd::fktRbdCheckThresholdValues()
{
    const MeasCycleData& cycle = measCycleData();
    // The inputs are the current fields, and the results overwrite those same fields below. The
    // threshold and measured values may therefore come back different from what the user typed.
    const RbdAcceptValues v = fktRbdDeriveAcceptValues(
        cycle.sngJoinedX, cycle.sngJoinedY, cycle.intPointCount, cycle.sngRewardX, cycle.sngRewardY,
        cycle.intRewardCount, txtBpdYSchwelle->Value(), txtRbdWert->Value(), txtBpdWert->Value(), cycle.strUnitY);
    // The fields are written before the verdict is looked at, so after a refusal they already show
    // the derived values and the user goes on from those.
    txtBpdYSchwelle->setValue(v.bpdThreshold);
    txtRbdYSchwelle->setValue(v.rbdThreshold);
    txtRbdXWert->setValue(v.rbdX);
    txtRbdWert->setValue(v.rbdValue);
    txtRbdXRefWert->setValue(v.rbdXRef);
    txtBpdXWert->setValue(v.bpdX);
    txtBpdWert->setValue(v.bpdValue);
    txtBpdXRefWert->setValue(v.bpdXRef);
    if (v.accepted)
        return kTrue;
    uiServices().msgBox(v.refusalText, vbOKOnly | vbExclamation, v.refusalCaption);
    txtBpdYSchwelle->setFocus();
    return 0;
}

void frmRbd::okClicked()
{
    // The limits are checked on the values as entered, before the derivation replaces any of them.
    // Both checks come before the first write to the model, so a refusal leaves the program
    // unchanged.
    if (fkt_RbdCheckLimits(this) == 0)
        return;
    if (fktRbdCheckThresholdValues() == 0)
        return;

    ProgramModel& p = programModel();
    p.RBFU = CheckByte(chkRbdFunktionEin);
    p.BPFU = CheckByte(chkBpdFunktionEin);
    p.RBBE = CheckByte(chkRbdBewertungEin);
    p.BPBE = CheckByte(chkBpdBewertungEin);
    p.RBWE = FieldSingle(txtRbdWert);
    p.BPWE = FieldSingle(txtBpdWert);
    p.VAAE = FieldSingle(txtRbdYSchwelle);
    p.BPYS = FieldSingle(txtBpdYSchwelle);
    // The derived X values go into the model only; no control of the program editor receives them.
    // FillFromProgram() reads these members back with the same assignment, so both places must
    // change together.
    p.VAAD = FieldSingle(txtRbdXWert);
    p.VAAB = FieldSingle(txtBpdXWert);
    p.VAAC = FieldSingle(txtRbdXRefWert);
    p.VAAA = FieldSingle(txtBpdXRefWert);
    // The characteristic is stored as its number and not as a list position: index 3 is the entry
    // "5" and is stored as 5.
    p.RBDK = static_cast<uint8_t>(cboRbdk->currentIndex() + kRbdkFirst);
    // The model numbers the limits from low to high: minimum, lower warning, upper warning,
    // maximum. The fields are laid out as minimum, maximum, then the warnings, so index 4 and not
    // 2 holds the maximum.
    p.RBGR1 = FieldSingle(txtRbdGrenzeMin);
    p.RBGR2 = FieldSingle(txtRbdGrenzeWarnMin);
    p.RBGR3 = FieldSingle(txtRbdGrenzeWarnMax);
    p.RBGR4 = FieldSingle(txtRbdGrenzeMax);
    p.BPGR1 = FieldSingle(txtBpdGrenzeMin);
    p.BPGR2 = FieldSingle(txtBpdGrenzeWarnMin);
    p.BPGR3 = FieldSingle(txtBpdGrenzeWarnMax);
    p.BPGR4 = FieldSingle(txtBpdGrenzeMax);

    // The program editor's controls, in this order; each runs the program editor's own handler.
    const auto check = [](const char* name, uint8_t on) {
        // A control that cannot be found under this name and type is skipped; the model already
        // holds the value.
        if (auto* box = ProgramEditorControl<QAbstractButton>(name))
            box->setChecked(on != 0);
    };
    const auto value = [](const char* name, float v) {
        if (auto* field = ProgramEditorControl<CWNumEdit>(name))
            field->setValue(v);
    };
    // The controls are set from the model and not from this window's fields, so both hold the same
    // rounded numbers. The model is complete by now, which matters because the handlers set off
    // here may read it.
    check("chkRBFU", p.RBFU);
    check("chkBPFU", p.BPFU);
    check("chkRBBE", p.RBBE);
    check("chkBPBE", p.BPBE);
    value("txtRBWE", p.RBWE);
    value("txtBPWE", p.BPWE);
    value("txtBPYSWert", p.BPYS);
    if (auto* list = ProgramEditorControl<QComboBox>("cboRbdk"))
        list->setCurrentIndex(p.RBDK - kRbdkFirst);
    value("txtRbdGrenzeMin", p.RBGR1);
    value("txtRbdGrenzeMax", p.RBGR4);
    value("txtBpdGrenzeMin", p.BPGR1);
    value("txtBpdGrenzeMax", p.BPGR4);
    value("txtRbdGrenzeWarnMin", p.RBGR2);
    value("txtRbdGrenzeWarnMax", p.RBGR3);
    value("txtBpdGrenzeWarnMin", p.BPGR2);
    value("txtBpdGrenzeWarnMax", p.BPGR3);
    if (QWidget* program = ProgramEditorForm())
        fkt_ProgramStatusBarProgramChanged(program, kSaveStateChanged, commContext().intCurrentDevice, p.intSource);
    // This must stay last, since it closes the window whose fields were read above.
    unloadWindow();
}

// ---- Opening -------------------------------------------------------------------------------------

void sub_RbdShowCurrentCurvePlot()
{
    frmRbd* f = frmRbd::loaded();
    if (!f)
        return;
    CWPlots& plots = f->graph->Plots();
    // The curves start at plot 10, and with fewer than 11 plots nothing is changed. Plots 1 to 9
    // are never touched here.
    if (plots.Count() <= 10)
        return;
    const CurveList& list = curveList();
    const AppSettings& settings = appSettings();
    // Curves count from 1, so curve 1 is plot 10 and curve 3 is plot 12.
    const int32_t current = list.intCurrentCurve + 9;
    // The upper end is capped by the number of plots, so the loop does not ask for one that does
    // not exist.
    const int32_t last = std::min<int32_t>(list.intCurveCount + 10, plots.Count());
    for (int32_t p = 10; p <= last; ++p) {
        CWPlot& plot = plots.Item(p);
        if (p != current) {
            plot.setVisible(false);
            continue;
        }
        // Only a result that begins with "IO" gets the first colour. A text with these letters
        // further on, such as "NIO", takes the second, as does an empty one.
        const int32_t colour =
            measCycleData().strResult.startsWith(QStringLiteral("IO")) ? settings.lngPlotColor1 : settings.lngPlotColor2;
        plot.setVisible(true);
        plot.setLineColor(colour);
        plot.setPointColor(colour);
    }
}

namespace {

void SetEvaluation(CWNumEdit* value, CWNumEdit* x, CWNumEdit* xRef, const RbdEvaluationValues& v)
{
    value->setValue(v.value);
    x->setValue(v.x);
    xRef->setValue(v.xRef);
}

void SetLimits(const std::array<CWNumEdit*, 4>& fields, const RbdEvaluationValues& v)
{
    // The array order is fixed as minimum, maximum, lower warning, upper warning. All four have
    // the same type, so a caller that mixes them up is not stopped by the compiler.
    fields[0]->setValue(v.min);
    fields[1]->setValue(v.max);
    fields[2]->setValue(v.warnMin);
    fields[3]->setValue(v.warnMax);
}

/// A new evaluation: both functions on, the values derived from the curve.
void FillNew(frmRbd& f)
{
    // The evaluation switches are left as they stand. On a freshly built window they are off, so
    // the limits filled in below stay greyed until the user turns the evaluation on.
    f.chkBpdFunktionEin->setChecked(true);
    f.chkRbdFunktionEin->setChecked(true);
    // The program editor's characteristic, or the first entry: the list never stays without one.
    const auto* programList = ProgramEditorControl<QComboBox>("cboRbdk");
    // The position is copied, not the text, so both lists must hold the same entries in the same
    // order.
    f.cboRbdk->setCurrentIndex(programList && programList->currentIndex() >= 0 ? programList->currentIndex() : 0);
    const MeasCycleData& cycle = measCycleData();
    const RbdNewEvaluation e = fkt_RbdNewEvaluation(cycle.sngJoinedX, cycle.sngJoinedY, cycle.intPointCount,
                                                    cycle.sngRewardX, cycle.sngRewardY, cycle.intRewardCount);
    f.txtBpdYSchwelle->setValue(e.bpdThreshold);
    f.txtRbdYSchwelle->setValue(e.rbdThreshold);
    SetEvaluation(f.txtRbdWert, f.txtRbdXWert, f.txtRbdXRefWert, e.rbd);
    SetEvaluation(f.txtBpdWert, f.txtBpdXWert, f.txtBpdXRefWert, e.bpd);
    f.txtBpdYSchwelle->setIncrement(e.thresholdStep);
    f.txtBpdYSchwelle->setAcceleratedIncrement(e.thresholdStep);
    SetLimits({f.txtBpdGrenzeMin, f.txtBpdGrenzeMax, f.txtBpdGrenzeWarnMin, f.txtBpdGrenzeWarnMax}, e.bpd);
    SetLimits({f.txtRbdGrenzeMin, f.txtRbdGrenzeMax, f.txtRbdGrenzeWarnMin, f.txtRbdGrenzeWarnMax}, e.rbd);
}

/// A change: the program editor's fields and the program's derived values.
void FillFromProgram(frmRbd& f)
{
    const MeasCycleData& cycle = measCycleData();
    RbdEditState& state = rbdEditState();
    // The lowest and highest Y of the curve go into the shared edit state, not into fields of this
    // window.
    fkt_RbdGetCurveMinMax(cycle.sngJoinedX, cycle.sngJoinedY, cycle.intPointCount, state.sngRbdCurveYMin,
                          state.sngRbdCurveYMax);
    const ProgramModel& p = programModel();
    const auto check = [](QCheckBox* box, const char* name) {
        // A partly checked box counts as on, because only the unchecked state is treated as off.
        // If the control is missing, the switch here keeps its state.
        if (const auto* source = ProgramEditorControl<QCheckBox>(name))
            box->setChecked(source->checkState() != Qt::Unchecked);
    };
    const auto copy = [](CWNumEdit* field, const char* name) {
        if (const auto* source = ProgramEditorControl<CWNumEdit>(name))
            field->setValue(source->Value());
    };
    check(f.chkRbdFunktionEin, "chkRBFU");
    check(f.chkRbdBewertungEin, "chkRBBE");
    copy(f.txtRbdWert, "txtRBWE");
    // The limit fields have the same object names in both editors, and the name is the search key.
    // Renaming one side would silently stop its value from being copied.
    for (CWNumEdit* limit : {f.txtRbdGrenzeMin, f.txtRbdGrenzeMax, f.txtRbdGrenzeWarnMin, f.txtRbdGrenzeWarnMax})
        copy(limit, limit->objectName().toLatin1().constData());
    // These three are not copied from controls but come straight from the model, where okClicked()
    // put them.
    f.txtRbdYSchwelle->setValue(p.VAAE);
    f.txtRbdXWert->setValue(p.VAAD);
    f.txtRbdXRefWert->setValue(p.VAAC);
    if (const auto* programList = ProgramEditorControl<QComboBox>("cboRbdk"))
        f.cboRbdk->setCurrentIndex(programList->currentIndex());

    check(f.chkBpdFunktionEin, "chkBPFU");
    check(f.chkBpdBewertungEin, "chkBPBE");
    copy(f.txtBpdWert, "txtBPWE");
    for (CWNumEdit* limit : {f.txtBpdGrenzeMin, f.txtBpdGrenzeMax, f.txtBpdGrenzeWarnMin, f.txtBpdGrenzeWarnMax})
        copy(limit, limit->objectName().toLatin1().constData());
    copy(f.txtBpdYSchwelle, "txtBPYSWert");
    f.txtBpdXWert->setValue(p.VAAB);
    f.txtBpdXRefWert->setValue(p.VAAA);
}

/// The zoom options, formats and fields of the program editor.
void TakeProgramZoom(frmRbd& f)
{
    // The options come before the field values: turning the manual zoom on runs its handler, which
    // sets up the zoom fields and rescales. The values copied afterwards are therefore the ones
    // that remain.
    if (const auto* programAuto = ProgramEditorControl<QRadioButton>("optAutozoom"))
        f.optAutozoom->setChecked(programAuto->isChecked());
    if (const auto* programManual = ProgramEditorControl<QRadioButton>("optManualZoom"))
        f.optManualZoom->setChecked(programManual->isChecked());
    SetEditorZoomFormats(&f);
    for (CWNumEdit* field : {f.txtZoomXMax, f.txtZoomYMax, f.txtZoomXMin, f.txtZoomYMin})
        if (const auto* source = ProgramEditorControl<CWNumEdit>(field->objectName().toLatin1().constData()))
            field->setValue(source->Value());
}

}  // namespace

int16_t fkt_RbdOpenEditor(int16_t isNew)
{
    frmRbd& f = frmRbd::load();
    // The graph is copied first because what follows depends on it: the choice of the visible
    // curve needs the plots, and the threshold lines take their length from the X axis.
    CopyProgramEditorGraph(*f.graph);
    sub_RbdShowCurrentCurvePlot();
    // Only kTrue, which is -1, asks for a new evaluation; any other number, even 1, loads the
    // values of the program.
    if (isNew == kTrue)
        FillNew(f);
    else
        FillFromProgram(f);

    // The step comes from the X values of the joined curve and is the same for all values and
    // limits, which lie along X. It is set after either way of filling, so it applies to both.
    const double step = RbdValueStep(measCycleData().sngJoinedX, measCycleData().intPointCount);
    for (CWNumEdit* field : {f.txtBpdWert, f.txtBpdGrenzeMin, f.txtBpdGrenzeMax, f.txtBpdGrenzeWarnMin,
                             f.txtBpdGrenzeWarnMax, f.txtRbdWert, f.txtRbdGrenzeMin, f.txtRbdGrenzeMax,
                             f.txtRbdGrenzeWarnMin, f.txtRbdGrenzeWarnMax}) {
        field->setIncrement(step);
        field->setAcceleratedIncrement(step);
    }
    TakeProgramZoom(f);

    int16_t& changed = editorChanges().intRbdChanged;
    // An earlier unsaved change keeps its mark even if this opening is not for a new evaluation.
    // The constructor sets the same flag when it builds the window.
    const bool markChanged = isNew == kTrue || changed == kTrue;
    fkt_ProgramStatusBarProgramChanged(&f, markChanged ? kSaveStateChanged : kSaveStateUnchanged,
                                       commContext().intCurrentDevice, programModel().intSource);
    if (markChanged)
        changed = kTrue;
    // Shown only once everything is filled; the show event then lays out the controls for the
    // maximised size.
    f.showMaximized();
    return 1;
}

}  // namespace tormelle
