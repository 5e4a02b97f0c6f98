/*
 * Checks the program editor's entries, copies them into the program model and sends the program to
 * an instrument; it also runs the instrument's sensor test. A transmit first runs the checks,
 * which report the first failure with a message, then collects the controls into the model, and
 * last hands a device slot and the program number to the write. The checks read windows from the
 * model but most other values straight from the controls, because collecting comes after them. One
 * table of numeric fields drives both the range checks and the names given to those fields. The
 * current device in the communication context, the active program label and the change flags are
 * shared with other code, so a transmit that stops before the write puts the first two back.
 */
#include "programeditor/modProgramTransmit.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceInfo.h"
#include "devices/modDeviceReady.h"
#include "devices/modDeviceTable.h"
#include "evaluation/modRbd.h"
#include "evaleditor/modRbdUi.h"
#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"
#include "graph/CWSlide.h"
#include "link/CommContext.h"
#include "link/modSerialCommand.h"
#include "cycledata/modDataProgram.h"
#include "curveview/modProgramStatusBar.h"
#include "paramxfer/frmParameterize.h"
#include "paramxfer/modProgramRead.h"
#include "paramxfer/modProgramWrite.h"
#include "programeditor/ProgramEditorControls.h"
#include "programeditor/modProgram.h"
#include "records/AppSettings.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "records/RuntimeError.h"
#include "toolbox/AppPaths.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/TransferWindow.h"
#include "toolbox/modConvert.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/modEventPasses.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <cmath>
#include <utility>

namespace tormelle {

namespace {

// The one answer of fkt_DataCheckUserPassword that lets a transmit go on; any other value stops
// it.
constexpr int16_t kGranted = 1;
/// Tab pages of SSTab1 and SSTab2 the checks bring into view.
constexpr int kPageChannels = 0;
constexpr int kPageMeasuring = 1;
constexpr int kPageSensorTest = 2;
constexpr int kPageEvaluation = 3;
constexpr int kPageSwitchPoints = 4;
// This and kPageRbd are pages of SSTab2, which lies on the evaluation page. The value equals
// kPageMeasuring of SSTab1, so the compiler will not notice when a page number is given to the
// wrong tab control.
constexpr int kPageWindows = 1;
constexpr int kPageRbd = 3;
/// Window limits in instrument steps; the factor used when the curve has none.
constexpr float kStepLimit = 4096.0F;
// About 24.41 units per step. With offset 0 a limit of 99999 gives exactly 4096 steps, so without
// a curve factor the step check refuses nothing that the value check would accept.
constexpr float kDefaultFactor = 99999.0F / 4096.0F;
constexpr double kValueLimit = 99999.0;
/// Firmware from which the trend parameters may be switched one by one, and from which they exist.
constexpr int32_t kFirmwareTrendSeparate = 200403;
constexpr int32_t kFirmwareTrend = 200304;
/// The description's length the program reader reads back.
constexpr int kDescriptionLength = 256;


// Raises a runtime error when no editor is loaded. The collecting, checking and sensor-test
// procedures call it inside their error trap, which turns this into their failure result;
// fktProgramTransmit asks for the editor itself and returns 0 instead.
ProgramEditorControls& Editor()
{
    ProgramEditorControls* f = loadedProgramEditor();
    if (!f)
        RaiseRuntimeError(kErrInvalidCall);
    return *f;
}

float Number(const CWNumEdit* field) { return CSng(field->Value()); }

/// A list position stored as a number; no position chosen cannot be converted.
uint8_t ListNumber(const QComboBox* list)
{
    // The model keeps the position in one byte, so 0 to 255 fit. An empty choice (-1) raises
    // overflow, which makes the collecting fail, and with it the transmit, instead of storing 255.
    const int i = list->currentIndex();
    if (i < 0 || i > 255)
        RaiseRuntimeError(kErrOverflow);
    return static_cast<uint8_t>(i);
}

/// The keyword of the chosen position; no position, or one without a keyword, keeps the field.
void ListKeyword(const QComboBox* list, QString& field, std::initializer_list<const char*> keywords)
{
    // The keywords must stand in the order of the list's entries. For cboBzug, position 1 stores
    // "TRI"; position -1 leaves the field with the keyword it had.
    const int i = list->currentIndex();
    if (i < 0 || i >= static_cast<int>(keywords.size()))
        return;
    field = QLatin1String(*(keywords.begin() + i));
}

uint8_t Checked(const QAbstractButton* box) { return box->isChecked() ? 1 : 0; }

/// A number made text in the four-significant-figure form and read back.
float FourFigures(float value, bool roundFirst)
{
    return CSingle(fkt_FormatSngToStr(value, true, false, roundFirst, false, false));
}

void ErrorBox(const QString& text, const QString& caption)
{
    uiServices().msgBox(text, vbOKOnly | vbCritical, caption);
}

/// Gives the field the focus when it is not hidden (a field the sensor hides cannot take it).
void Focus(QWidget* control)
{
    // isHidden is true for a field that was itself hidden, not for one that merely lies on a tab
    // page out of view. Testing for visibility instead would also refuse fields whose page has not
    // been painted yet.
    if (!control->isHidden())
        control->setFocus();
}

/// SSTab1 page, focus on the control, and the error box.
void Report(ProgramEditorControls& f, int page, QWidget* control, int textNumber, int captionNumber)
{
    // The page is brought forward before the focus is set and the box comes last, so the user sees
    // the field in question behind the message.
    f.SSTab1->setCurrentIndex(page);
    Focus(control);
    ErrorBox(T(textNumber), T(captionNumber));
}

/// The windows page with the tab of window w selected, focus on the type list, and the error box.
void ReportWindowType(ProgramEditorControls& f, int w, int textNumber, int captionNumber)
{
    f.SSTab1->setCurrentIndex(kPageEvaluation);
    f.SSTab2->setCurrentIndex(kPageWindows);
    // Windows count from 1 and tabs from 0: window 3 is tab 2.
    f.tabWindow->setCurrentIndex(w - 1);
    Focus(f.cboFtyp);
    ErrorBox(T(textNumber), T(captionNumber));
}

/// The input range of a strain-gauge drive (each threshold one per cent above its range).
float InputRange(float v)
{
    // The first threshold not exceeded gives the range: 0.0101 still counts as 0.01, while 0.011
    // gives 0.025. A drive above 0.0505 gets the largest range, 0.1. Both arrays must stay
    // ascending and of equal length.
    static constexpr float kThresholds[] = {0.002525F, 0.00505F, 0.0101F, 0.02525F, 0.0505F};
    static constexpr float kRanges[] = {0.0025F, 0.005F, 0.01F, 0.025F, 0.05F};
    for (int i = 0; i < 5; ++i)
        if (v <= kThresholds[i])
            return kRanges[i];
    return 0.1F;
}

struct RangeRow {
    // A pointer to member, because the tables exist once for the whole program while the controls
    // belong to an editor window; f.*r.control finds the field in the window at hand.
    CWNumEdit* ProgramEditorControls::*control;
    int label1;
    int label2;  ///< 0: the first text alone
    double minimum;
    int page;
};

// Kept apart from kFieldRows because the zoom spans are corrected between the two runs of checks.
const RangeRow kZoomRows[] = {
    {&ProgramEditorControls::txtZoomXMin, 2140, 2143, -kValueLimit, kPageEvaluation},
    {&ProgramEditorControls::txtZoomXMax, 2140, 2144, -kValueLimit, kPageEvaluation},
    {&ProgramEditorControls::txtZoomYMin, 2140, 2145, -kValueLimit, kPageEvaluation},
    {&ProgramEditorControls::txtZoomYMax, 2140, 2146, -kValueLimit, kPageEvaluation},
};

// The order of the rows decides which field is reported when several are out of range. The rating
// has 0 as its lower bound; the other rows accept -99999 to 99999.
const RangeRow kFieldRows[] = {
    {&ProgramEditorControls::txtYdmsRating, 2016, 2008, 0.0, kPageChannels},
    {&ProgramEditorControls::txtYdmsEnd, 2017, 2008, -kValueLimit, kPageChannels},
    {&ProgramEditorControls::txtYdmsUse, 2018, 2008, -kValueLimit, kPageChannels},
    {&ProgramEditorControls::txtSkaxLow, 2024, 2006, -kValueLimit, kPageChannels},
    {&ProgramEditorControls::txtSkaxHigh, 2025, 2006, -kValueLimit, kPageChannels},
    {&ProgramEditorControls::txtSkayLow, 2024, 2008, -kValueLimit, kPageChannels},
    {&ProgramEditorControls::txtSkayHigh, 2025, 2008, -kValueLimit, kPageChannels},
    {&ProgramEditorControls::txtKalxLow, 2026, 2006, -kValueLimit, kPageChannels},
    {&ProgramEditorControls::txtKalxHigh, 2027, 2006, -kValueLimit, kPageChannels},
    {&ProgramEditorControls::txtKalyLow, 2026, 2008, -kValueLimit, kPageChannels},
    {&ProgramEditorControls::txtKalyHigh, 2027, 2008, -kValueLimit, kPageChannels},
    {&ProgramEditorControls::txtTrgp, 2074, 0, -kValueLimit, kPageMeasuring},
    {&ProgramEditorControls::txtStart, 2074, 2078, -kValueLimit, kPageMeasuring},
    {&ProgramEditorControls::txtStop, 2074, 2079, -kValueLimit, kPageMeasuring},
    {&ProgramEditorControls::txtSensorTestRefValX, 2084, 2006, -kValueLimit, kPageSensorTest},
    {&ProgramEditorControls::txtSensorTestRefValY, 2084, 2008, -kValueLimit, kPageSensorTest},
    {&ProgramEditorControls::txtSensorTestTolValX, 2086, 2006, -kValueLimit, kPageSensorTest},
    {&ProgramEditorControls::txtSensorTestTolValY, 2086, 2008, -kValueLimit, kPageSensorTest},
    {&ProgramEditorControls::txtSchaValue, 2174, 2125, -kValueLimit, kPageSwitchPoints},
    {&ProgramEditorControls::txtSchbValue, 2174, 2126, -kValueLimit, kPageSwitchPoints},
};

/// The name a row reports its field by.
QString RowLabel(const RangeRow& r)
{
    return r.label2 == 0 ? T(r.label1) : T(r.label1) + QLatin1Char(' ') + T(r.label2);
}

/// Runs the range checks of the rows in order; false at the first that fails.
bool CheckRows(ProgramEditorControls& f, const RangeRow* rows, size_t count)
{
    // Stops at the first failure because that check has already changed the page, moved the focus
    // and shown its message; going on would pull the user away from the field to correct.
    for (size_t i = 0; i < count; ++i) {
        const RangeRow& r = rows[i];
        if (fkt_ProgramCheckValueRange(f.*r.control, RowLabel(r), r.minimum, kValueLimit, static_cast<uint8_t>(r.page)) == 0)
            return false;
    }
    return true;
}

/// The shortest zoom span: five instrument steps (0.5 when the curve has no factor).
void CorrectZoomSpan(CWNumEdit* low, CWNumEdit* high, float factor)
{
    // With factor 0.02, low 10 and high 10.05 the span is 2.5 steps, so high becomes 10.1. Without
    // a factor a step counts as 0.1: low 10 and high 10.3 make 3 steps and high becomes 10.5. Low
    // stays as entered; with a positive factor a high below low is also moved to just above it.
    const double d = high->Value() - low->Value();
    if (factor != 0.0F) {
        if (d / factor <= 5.0)
            high->setValue(low->Value() + 5.0 * factor);
    } else if (d / 0.1 <= 5.0) {
        high->setValue(low->Value() + 0.5);
    }
}

/// Step and value checks of window w's four limits; false at the first that fails.
bool CheckWindowLimits(ProgramEditorControls& f, int w)
{
    // The limits come from the model, since the four fields show one window at a time. The
    // controls in the table below serve only to take the focus after a failed value check.
    const ProgramWindowSettings& win = programModel().Windows[static_cast<size_t>(w - 1)];
    const MeasCycleData& c = measCycleData();
    // A curve without a factor holds 0 here, which the step calculation below would divide by.
    const float fx = c.sngKx != 0.0F ? c.sngKx : kDefaultFactor;
    const float fy = c.sngKy != 0.0F ? c.sngKy : kDefaultFactor;
    struct Limit {
        float value;
        bool isX;
        int text;
        CWNumEdit* control;
    };
    const Limit limits[] = {
        {win.FGRZ1, true, 2099, f.txtFgrzXMin},
        {win.FGRZ2, true, 2100, f.txtFgrzXMax},
        {win.FGRZ3, false, 2101, f.txtFgrzYMin},
        {win.FGRZ4, false, 2102, f.txtFgrzYMax},
    };
    for (const Limit& l : limits) {
        const float factor = l.isX ? fx : fy;
        const float offset = l.isX ? c.sngMx : c.sngMy;
        // Converts the limit to instrument steps. With factor 0.5 and offset 100 a limit of 2000
        // becomes 4100 steps and is refused, as 4096 is the most in either direction.
        const float steps = l.value / factor + offset;
        if (steps > kStepLimit || steps < -kStepLimit) {
            // The same formula solved for the value, to tell the user what would be accepted:
            // factor 0.5 and offset 100 give -2098.0 to 1998.0.
            const QString low = ProgramRangeFigure(factor * (-kStepLimit - offset));
            const QString high = ProgramRangeFigure(factor * (kStepLimit - offset));
            ErrorBox(T(2193) + QLatin1Char(' ') + T(l.text) + QLatin1Char(' ') + T(2537) + QLatin1Char(' ')
                         + QString::number(w) + QStringLiteral(": ") + T(7312) + kLineBreak + TextWith(7338, low, high),
                     T(7341) + QStringLiteral(": ") + T(2193) + QLatin1Char(' ') + T(l.text));
            return false;
        }
    }
    // The value check runs once all four limits have passed the step check, so a step failure of
    // the last limit is reported before a value failure of the first. It takes the window index
    // from 0, hence w - 1.
    for (const Limit& l : limits) {
        const QString label = T(2109) + QLatin1Char(' ') + QString::number(w) + QLatin1Char(' ') + T(l.text);
        if (fkt_ProgramCheckWindowValueRange(l.value, label, static_cast<int16_t>(w - 1), l.control, -kValueLimit,
                                             kValueLimit) == 0)
            return false;
    }
    return true;
}

void ShowRangeMessage(const QString& label, double minimum, double maximum)
{
    ErrorBox(label + QStringLiteral(": ") + T(7312) + kLineBreak
                 + TextWith(7338, ProgramRangeFigure(minimum), ProgramRangeFigure(maximum)),
             T(7341) + QStringLiteral(": ") + label);
}

/// Marks program n of the instrument settings dialog as transmitted, with the editor's name.
void MarkTransmittedProgram(const ProgramEditorControls& f, int n)
{
    frmParameterize* owner = frmParameterize::instance();
    // Without an open settings dialog there is nothing to mark. The number indexes the dialog's
    // check boxes and buttons, so anything outside 0 to 7 is dropped before it is used.
    if (!owner || n < 0 || n >= 8)
        return;
    owner->chkPrg[static_cast<size_t>(n)]->setChecked(true);
    owner->cmdProgram[static_cast<size_t>(n)]->setText(QString::number(n) + QStringLiteral(" - [ ") + f.txtProgram->text()
                                                       + QStringLiteral(" ]"));
}

void SetActiveProgramLabel(const QString& text)
{
    // The text goes to the open dialog, or to the seam while there is none. ActiveProgramLabel
    // reads by the same rule, so a text read earlier can be put back through here.
    if (frmParameterize* owner = frmParameterize::instance())
        owner->setActiveProgramLabel(text);
    else
        parameterizeSeam().labActiveProgramNo = text;
}

/// The look of a channel's sensor-test result: the shape's fill colour and the label's text.
void ShowSensorResult(QFrame* shape, QLabel* label, const QString& channel, bool good)
{
    shape->setStyleSheet(good ? QStringLiteral("background-color: rgb(0, 255, 0);")
                              : QStringLiteral("background-color: rgb(255, 0, 0);"));
    label->setText(TextWith(8057, channel, T(good ? 7320 : 7321)));
}

/// Neither result known: the neutral look and text 2043.
void ShowNoSensorResult(QFrame* shape, QLabel* label)
{
    // An empty style sheet takes away the green or red that ShowSensorResult set for an earlier
    // test.
    shape->setStyleSheet(QString());
    label->setText(T(2043));
}

}  // namespace

QString ProgramDescriptionOneLine(const QString& text)
{
    QString one = text;
    // The pair goes first: "a\r\nb" must become "a b", whereas replacing the single characters
    // first would leave two blanks. The cut to 256 comes last, so a line break counts as one
    // character of the length.
    one.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    one.replace(QLatin1Char('\r'), QLatin1Char(' '));
    one.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return one.left(kDescriptionLength);
}

QString ProgramRangeFigure(double value)
{
    // One decimal, written with a point whatever the locale; the point is exchanged below. A small
    // negative such as -0.04 rounds to "-0.0" and is shown as "0.0".
    QString text = QString::number(value, 'f', 1);
    if (text == QLatin1String("-0.0"))
        text = QStringLiteral("0.0");
    return text.replace(QLatin1Char('.'), LocaleDecimalSep());
}

// ---- Collecting ----------------------------------------------------------------------------------

int16_t fkt_ProgramGetProgramDialogSettings()
{
    // Returns 1 when the whole editor has been collected and -1 after a trapped error. The model
    // is filled field by field and not rolled back, so after a failure it holds new values up to
    // the point of the error and old ones behind it.
    return TrapErrors("fkt_ProgramGetProgramDialogSettings", int16_t(-1), [&]() -> int16_t {
        ProgramEditorControls& f = Editor();
        ProgramModel& m = programModel();
        MeasCycleData& c = measCycleData();
        // Stores the window page into the current window first; the four limit fields hold one
        // window, and its latest edits would otherwise be missing from the model.
        fkt_ProgramGetWindowSettings();
        m.MpDescription = ProgramDescriptionOneLine(f.txtProgramDescription->text());
        m.BDEX = f.txtUnitUserX->text();
        m.BDEY = f.txtUnitUserY->text();
        m.EINX = ListNumber(f.cboEinX);
        m.EINY = ListNumber(f.cboEinY);
        // The unit texts are made from the unit numbers and user units stored just above, so these
        // lines must stay behind them.
        c.strUnitX = fkt_DataGetUnitText(m.EINX, QStringLiteral("X"), m.BDEX);
        c.strUnitY = fkt_DataGetUnitText(m.EINY, QStringLiteral("Y"), m.BDEY);
        // The model's enables and the check boxes are both counted from 1 to 8; index 0 is not
        // touched.
        for (size_t i = 1; i <= 8; ++i)
            m.MFRE_MESS[i] = Checked(f.chkM[i]);
        m.MRED = CByte(f.sliMred->Value());
        m.AUSC = f.optManualZoom->isChecked() ? 0 : 1;
        // The scale is taken from the graph's axes as they stand, not from the zoom fields.
        m.SCAL1 = CSng(f.graph->Axes().Item(1).Minimum());
        m.SCAL2 = CSng(f.graph->Axes().Item(1).Maximum());
        m.SCAL3 = CSng(f.graph->Axes().Item(2).Minimum());
        m.SCAL4 = CSng(f.graph->Axes().Item(2).Maximum());
        ListKeyword(f.cboMfkt, m.MFKT, {"Y=F(X)", "Y=F(XT)", "Y=F(T)"});
        m.RAST = SngToLocaleStr(Number(f.txtRast));
        ListKeyword(f.cboBzug, m.BZUG, {"ABS", "TRI", "BLF", "END"});
        m.TRGP = Number(f.txtTrgp);
        ListKeyword(f.cboUkpt, m.UKPT, {"XMAX", "YMAX"});
        // Stores the text shown in the list itself, unlike the neighbouring lists, which store a
        // keyword by position.
        m.STAR = f.cboTaraSps->currentText();
        ListKeyword(f.cboStmd, m.STMD, {"EXTERN", "INTERNX", "INTERNY"});
        m.STSP1 = Number(f.txtStart);
        m.STSP2 = Number(f.txtStop);
        m.XNOR_STATE = ListNumber(f.cboSensorTypeX);
        // Position 0 stores 5 and position 1 stores 10; with another or no position the model
        // keeps its value.
        if (f.cboSensorRangeX->currentIndex() == 0)
            m.XNOR_VOLT = 5;
        else if (f.cboSensorRangeX->currentIndex() == 1)
            m.XNOR_VOLT = 10;
        // The hidden state of the piezo range list decides which kind of Y input is stored. When
        // the list is in use the range is written and the strain-gauge fields keep their old
        // values; otherwise the range is set to 0, which marks the input as not piezo, and the
        // strain-gauge fields are read.
        if (!f.cboPiezoRangeY->isHidden()) {
            const float range = CSng(fkt_FormatFilterOnlyNumericValue(f.cboPiezoRangeY->currentText()));
            // Checked before the conversion because the range is kept in 16 bits and a larger
            // number would not survive the cast. An entry of 400 nC is stored as 400.
            if (range > 32767.0F || range < -32768.0F)
                RaiseRuntimeError(kErrOverflow);
            m.YPIE = static_cast<int16_t>(std::lround(range));
        } else {
            m.YPIE = 0;
            m.YDMS_STATE = ListNumber(f.cboSensorTypeY);
            if (f.optExcitationY1->isChecked())
                m.YDMS_EXCITATION = QStringLiteral("2.5");
            else if (f.optExcitationY2->isChecked())
                m.YDMS_EXCITATION = QStringLiteral("5");
            m.YDMS_RATING = Number(f.txtYdmsRating);
            m.YDMS_END = Number(f.txtYdmsEnd);
            m.YDMS_USE = Number(f.txtYdmsUse);
        }
        m.INVX = ListNumber(f.cboINVX);
        m.INVY = ListNumber(f.cboINVY);
        m.TRAX = Checked(f.chkTransmitterX);
        m.TRAY = Checked(f.chkTransmitterY);
        static const std::initializer_list<const char*> kFilters = {"AUS", "5Hz", "10Hz", "25Hz", "50Hz", "100Hz", "200Hz", "400Hz"};
        ListKeyword(f.cboFilX, m.FILX, kFilters);
        ListKeyword(f.cboFilY, m.FILY, kFilters);
        m.SKAX1 = Number(f.txtSkaxLow);
        m.SKAX2 = Number(f.txtSkaxHigh);
        m.SKAY1 = Number(f.txtSkayLow);
        m.SKAY2 = Number(f.txtSkayHigh);
        m.KALX1 = Number(f.txtKalxLow);
        m.KALX2 = Number(f.txtKalxHigh);
        m.KALY1 = Number(f.txtKalyLow);
        m.KALY2 = Number(f.txtKalyHigh);
        // The page is visible only when this evaluation applies to the program. If it is not, the
        // taken flag is cleared and the model's values for the page stay as they were.
        if (f.SSTab2->isTabVisible(kPageRbd)) {
            m.intRbdBpdTaken = kTrue;
            m.RBFU = Checked(f.chkRBFU);
            m.BPFU = Checked(f.chkBPFU);
            m.RBBE = Checked(f.chkRBBE);
            m.BPBE = Checked(f.chkBPBE);
            // A measured value changed here moves its reference with it.
            if (Number(f.txtRBWE) != m.RBWE)
                m.VAAC = fkt_RbdAddSingle(FourFigures(Number(f.txtRBWE), true), m.VAAD);
            if (Number(f.txtBPWE) != m.BPWE)
                m.VAAA = fkt_RbdAddSingle(FourFigures(Number(f.txtBPWE), true), m.VAAB);
            // Must stay behind the two comparisons above: they tell an edit by the difference
            // between field and model, and storing first would hide it, so that the reference
            // would not move along.
            m.RBWE = FourFigures(Number(f.txtRBWE), false);
            m.BPWE = FourFigures(Number(f.txtBPWE), false);
            m.BPYS = FourFigures(Number(f.txtBPYSWert), false);
            // The stored value starts at 2: list position 0 gives 2, position 1 gives 3.
            m.RBDK = static_cast<uint8_t>(f.cboRbdk->currentIndex() + 2);
            // The four limits are numbered from low to high: 1 and 4 are the outer limits, 2 and 3
            // the warning limits between them. That is why the numbers do not follow the order of
            // these lines.
            m.RBGR1 = Number(f.txtRbdGrenzeMin);
            m.RBGR4 = Number(f.txtRbdGrenzeMax);
            m.BPGR1 = Number(f.txtBpdGrenzeMin);
            m.BPGR4 = Number(f.txtBpdGrenzeMax);
            m.RBGR2 = Number(f.txtRbdGrenzeWarnMin);
            m.RBGR3 = Number(f.txtRbdGrenzeWarnMax);
            m.BPGR2 = Number(f.txtBpdGrenzeWarnMin);
            m.BPGR3 = Number(f.txtBpdGrenzeWarnMax);
        } else {
            m.intRbdBpdTaken = 0;
        }
        // Only the X and the absolute buttons are asked; when they are off, Y and TRIG are stored,
        // also if no button of the group is chosen.
        m.SCHA1 = f.optSchaCanalX->isChecked() ? QStringLiteral("X") : QStringLiteral("Y");
        m.SCHB1 = f.optSchbCanalX->isChecked() ? QStringLiteral("X") : QStringLiteral("Y");
        m.SCHA3 = f.optSchaRefAbsolute->isChecked() ? QStringLiteral("ABS") : QStringLiteral("TRIG");
        m.SCHB3 = f.optSchbRefAbsolute->isChecked() ? QStringLiteral("ABS") : QStringLiteral("TRIG");
        m.STWX = Number(f.txtSensorTestRefValX);
        m.STWY = Number(f.txtSensorTestRefValY);
        m.STTX = Number(f.txtSensorTestTolValX);
        m.STTY = Number(f.txtSensorTestTolValY);
        m.SCHA2 = Number(f.txtSchaValue);
        m.SCHB2 = Number(f.txtSchbValue);
        return 1;
    });
}

// ---- Checks --------------------------------------------------------------------------------------

int16_t fkt_ProgramCheckValueRange(QWidget* control, const QString& label, double minimum, double maximum,
                                   uint8_t page)
{
    // The cast is not checked, so callers must pass a CWNumEdit although the parameter is a plain
    // widget. Both bounds belong to the range: 99999 itself is accepted.
    const double value = static_cast<CWNumEdit*>(control)->Value();
    if (value >= minimum && value <= maximum)
        return kTrue;
    ProgramEditorControls& f = Editor();
    f.SSTab1->setCurrentIndex(page);
    // A disabled field cannot take the focus, and the user could not correct the value in it; it
    // is therefore enabled before the focus is set.
    if (!control->isEnabled())
        control->setEnabled(true);
    Focus(control);
    ShowRangeMessage(label, minimum, maximum);
    return 0;
}

int16_t fkt_ProgramCheckWindowValueRange(float value, const QString& label, int16_t windowIndex, QWidget* control,
                                         double minimum, double maximum)
{
    // The window limits are kept in single precision, so the bounds are brought to the same
    // precision before comparing.
    const float low = CSng(minimum);
    const float high = CSng(maximum);
    if (low <= value && value <= high)
        return kTrue;
    ProgramEditorControls& f = Editor();
    f.tabWindow->setCurrentIndex(windowIndex);
    f.SSTab1->setCurrentIndex(kPageEvaluation);
    f.SSTab2->setCurrentIndex(kPageWindows);
    Focus(control);
    ShowRangeMessage(label, minimum, maximum);
    return 0;
}

int16_t fkt_ProgramCheckYdmsOverload(int16_t /*unused*/)
{
    ProgramEditorControls& f = Editor();
    // Without a rating field on show there is no strain-gauge input to overload. Here 0 means go
    // on and -1 means that the user cancelled.
    if (f.txtYdmsRating->isHidden())
        return 0;
    const float e = f.optExcitationY1->isChecked() ? 2.5F : 5.0F;
    const float kalyHigh = Number(f.txtKalyHigh);
    const float end = Number(f.txtYdmsEnd);
    const float use = Number(f.txtYdmsUse);
    const float skayHigh = Number(f.txtSkayHigh);
    // A zero divisor leaves the warning out; the order checks then name the field.
    if (kalyHigh == 0.0F || end == 0.0F || skayHigh == 0.0F)
        return 0;
    // Worked example: 5 V, an upper calibration value of 2, usable range 100, end value 100 and
    // upper scale value 50 give c = 0.01, n = 0.01 and s = 0.02. InputRange makes 0.01 of n and
    // 0.025 of s, so the warning appears.
    const float c = (e * kalyHigh) / 1000.0F;
    const float n = c * (use / end);
    const float s = c * (use / skayHigh);
    // The question comes up only when the scaling needs a larger input range than the sensor's end
    // value does; an equal or smaller one passes silently.
    if (!(InputRange(s) > InputRange(n)))
        return 0;
    const int answer = uiServices().msgBox(TextWith(7375, kLineBreak, kLineBreak + kLineBreak),
                                           vbOKCancel | vbExclamation, T(7376));
    return answer == vbCancel ? int16_t(-1) : int16_t(0);
}

void sub_ProgramNameNumberFields(ProgramEditorControls& f)
{
    // The names come from the same rows as the range messages, so a field is called the same
    // wherever it is reported, and a new row is named and checked at once.
    for (const RangeRow& r : kFieldRows)
        (f.*r.control)->setValueName(RowLabel(r));
    for (const RangeRow& r : kZoomRows)
        (f.*r.control)->setValueName(RowLabel(r));
    // The selected window's limits, as its step check names them.
    const std::pair<CWNumEdit*, int> limits[] = {
        {f.txtFgrzXMin, 2099}, {f.txtFgrzXMax, 2100}, {f.txtFgrzYMin, 2101}, {f.txtFgrzYMax, 2102}};
    for (const auto& [field, text] : limits)
        field->setValueName(T(2193) + QLatin1Char(' ') + T(text));
}

int16_t fkt_ProgramCheckProgramSettings()
{
    // Returns 1 when everything passed and -1 at the first failure, a cancelled warning or a
    // trapped error. The numbered order fixes which message the user sees first. Some passes
    // change the editor: the zoom spans may be corrected and a failing field may be enabled.
    return TrapErrors("fkt_ProgramCheckProgramSettings", int16_t(-1), [&]() -> int16_t {
        ProgramEditorControls& f = Editor();
        const ProgramModel& m = programModel();
        // 1.
        if (fkt_ProgramCheckYdmsOverload(0) == -1)
            return -1;
        // 2.
        if (f.txtProgram->text().isEmpty()) {
            f.txtProgram->setFocus();
            ErrorBox(T(8060), T(8061));
            return -1;
        }
        // 3.
        int blocks = 0;
        // The counters find types used too often, and the matching last number remembers the
        // highest window of that type, whose tab the message opens. With BLOCK in windows 1 and 3,
        // window 3 is shown.
        int onlines = 0;
        int passes = 0;
        int lastBlock = 0;
        int lastOnline = 0;
        int lastPass = 0;
        for (int w = 1; w <= kMeasWindowCount; ++w) {
            const QString& type = m.Windows[static_cast<size_t>(w - 1)].FTYP;
            if (type == QLatin1String("BLOCK")) {
                ++blocks;
                lastBlock = w;
            } else if (type == QLatin1String("ONLINE")) {
                ++onlines;
                lastOnline = w;
            } else if (type == QLatin1String("DURCH")) {
                ++passes;
                lastPass = w;
            }
            // A window that is switched off may hold any limits; they are not checked.
            if (type == QLatin1String("AUS"))
                continue;
            if (!CheckWindowLimits(f, w))
                return -1;
        }
        // 4. to 6.
        if (blocks > 1) {
            ReportWindowType(f, lastBlock, 8062, 8063);
            return -1;
        }
        if (onlines > 1) {
            ReportWindowType(f, lastOnline, 8064, 8065);
            return -1;
        }
        if (m.HKRV == 1 && m.TREN != 0 && passes > 0) {
            // One DURCH window is enough to fail here, whereas BLOCK and ONLINE are each allowed
            // once.
            ReportWindowType(f, lastPass, 8093, 8094);
            return -1;
        }
        // Positions as the collecting stores them: cboBzug has 0 ABS, 1 TRI, 2 BLF, 3 END, and
        // cboMfkt has 0 Y=F(X), 1 Y=F(XT), 2 Y=F(T). The lists are read instead of the model
        // because a transmit collects them only after these checks.
        const int bzug = f.cboBzug->currentIndex();
        const int mfkt = f.cboMfkt->currentIndex();
        // 7.
        if (m.HSTA == 1 && m.HKRV == 1 && bzug == 2) {
            Report(f, kPageMeasuring, f.cboBzug, 8095, 8096);
            return -1;
        }
        // 8.
        if (mfkt == 2 && f.cboStmd->currentIndex() == 1) {
            // Position 1 of cboStmd is INTERNX, which is refused together with Y=F(T).
            Report(f, kPageMeasuring, f.cboStmd, 8066, 8067);
            return -1;
        }
        // 9.
        const float rate = Number(f.txtRast);
        // The accepted rate depends on the measuring function: 0 to 1000 for Y=F(X), 0.2 to 500
        // for the other two. A rate of 0.1 passes with the first and fails with the others.
        if ((mfkt == 0 && (rate < 0.0F || rate > 1000.0F))
            || ((mfkt == 1 || mfkt == 2) && (rate < 0.2F || rate > 500.0F))) {
            Report(f, kPageMeasuring, f.txtRast, mfkt == 0 ? 8068 : 8070, 8069);
            return -1;
        }
        // 10. and 11.
        struct SwitchPoint {
            QRadioButton* trigger;
            QRadioButton* channelY;
            // Text numbers in pairs, the message first and the box caption second.
            int noTrigger[2];
            int channel[2];
        };
        const SwitchPoint points[] = {
            {f.optSchaRefTrigger, f.optSchaCanalY, {8071, 8072}, {8073, 8074}},
            {f.optSchbRefTrigger, f.optSchbCanalY, {8075, 8076}, {8077, 8078}},
        };
        for (const SwitchPoint& p : points) {
            if (!p.trigger->isChecked())
                continue;
            // A switch point that refers to the trigger needs the reference TRI, and below that
            // the X channel. The reference is tested first, so the user is sent to the measuring
            // page before the switch-point page.
            if (bzug != 1) {
                Report(f, kPageMeasuring, f.cboBzug, p.noTrigger[0], p.noTrigger[1]);
                return -1;
            }
            if (p.channelY->isChecked()) {
                Report(f, kPageSwitchPoints, p.channelY, p.channel[0], p.channel[1]);
                return -1;
            }
        }
        // 12.
        if (mfkt == 2 && (bzug == 2 || bzug == 3)) {
            // BLF and END are refused with Y=F(T); ABS and TRI remain.
            Report(f, kPageMeasuring, f.cboBzug, 8079, 8080);
            return -1;
        }
        // 13. to 15.
        if (!CheckRows(f, kZoomRows, std::size(kZoomRows)))
            return -1;
        const MeasCycleData& c = measCycleData();
        // Runs after the zoom fields have passed their range check and corrects a span that is too
        // short without a message.
        CorrectZoomSpan(f.txtZoomXMin, f.txtZoomXMax, c.sngKx);
        CorrectZoomSpan(f.txtZoomYMin, f.txtZoomYMax, c.sngKy);
        if (!CheckRows(f, kFieldRows, std::size(kFieldRows)))
            return -1;
        // 16.
        struct Order {
            CWNumEdit* low;
            CWNumEdit* high;
            bool strict;  ///< equal values fail too
            int text;
            int caption;
        };
        const Order orders[] = {
            {f.txtYdmsUse, f.txtYdmsEnd, false, 8081, 8082},
            {f.txtSkaxLow, f.txtSkaxHigh, true, 8083, 8084},
            {f.txtSkayLow, f.txtSkayHigh, true, 8085, 8084},
            {f.txtKalxLow, f.txtKalxHigh, true, 8086, 8087},
            {f.txtKalyLow, f.txtKalyHigh, true, 8088, 8087},
        };
        for (const Order& o : orders) {
            const double low = o.low->Value();
            const double high = o.high->Value();
            // The usable range may equal the end value, so 100 and 100 pass; a low and a high
            // value of the scale or the calibration must differ, so 0 and 0 fail.
            if (o.strict ? low >= high : high < low) {
                // The nominal range is named first in its message and takes the focus.
                Report(f, kPageChannels, o.strict ? o.low : o.high, o.text, o.caption);
                return -1;
            }
        }
        // 17.
        if (f.SSTab2->isTabVisible(kPageRbd) && fkt_RbdCheckLimits(&f) == 0)
            return -1;
        return 1;
    });
}

// ---- Transmitting --------------------------------------------------------------------------------

QString ActiveProgramLabel()
{
    const frmParameterize* owner = frmParameterize::instance();
    // Reads from the place SetActiveProgramLabel writes to: the open dialog's label, otherwise the
    // seam.
    return owner ? owner->labActiveProgramNo->text() : parameterizeSeam().labActiveProgramNo;
}

bool ProgramIsProgramNumber(const QString& answer)
{
    // Exactly one digit from 0 to 7: "3" passes, while an empty answer, "8" and "12" do not.
    return answer.size() == 1 && answer.at(0) >= QLatin1Char('0') && answer.at(0) <= QLatin1Char('7');
}

int16_t fktProgramCheckTrendFirmware(int16_t slot)
{
    // The message concerns firmware that knows the trend parameters but cannot switch them one by
    // one, and then just settings other than 0 and 1. A value of 2 with firmware 200304 returns -1
    // and stops the transmit; a value of 1 passes, and so does 2 from 200403 on.
    const uint8_t tren = programModel().TREN;
    if (fkt_ToolsIsDeviceVersionValid(kFirmwareTrendSeparate, slot) == kTrue
        || fkt_ToolsIsDeviceVersionValid(kFirmwareTrend, slot) != kTrue || tren == 0 || tren == 1)
        return 1;
    QString text = T(2312);
    for (int n : {2313, 2314, 2315})
        text += kLineBreak + QStringLiteral("- ") + T(n);
    text += kLineBreak + TextWith(2316, appPaths().strDeviceKind);
    uiServices().msgBox(text, vbOKOnly | vbExclamation, T(2317));
    return -1;
}

int16_t fktProgramTransmit(int16_t fromButton)
{
    // Returns 0 for a stop before the write or an editor that closed meanwhile, and kTrue once the
    // write call has come back with the editor still open. The result of the write itself decides
    // below about flags and marks, not about this return value.
    ProgramEditorControls* editor = loadedProgramEditor();
    if (!editor)
        return 0;
    // This reference is valid only as long as the window exists. A step added below that lets
    // events run needs a test of shown before f is used again.
    ProgramEditorControls& f = *editor;
    ProgramModel& m = programModel();
    CommContext& ctx = commContext();
    // The passes and the exchanges below let pending events run; one of them may end the editor.
    const QPointer<QWidget> shown(editor);
    // 1. and 2.
    if (!ProcessPendingEventsKeeps(editor))
        return 0;
    uiServices().setBusyCursor(false);
    if (deviceListView().count() == 0) {
        const QString kind = appPaths().strDeviceKind;
        uiServices().msgBox(TextWith(7302, kind) + kLineBreak + kLineBreak + TextWith(7303, kind, kind),
                            vbOKOnly | vbInformation, T(7304));
        return 0;
    }
    // 3. and 4.
    if (fkt_ProgramCheckProgramSettings() != 1)
        return 0;
    f.raise();
    f.activateWindow();
    if (!ProcessPendingEventsKeeps(editor))
        return 0;
    // 5. and 6.
    if (fromButton == kTrue && appSettings().bytUserlevel != 0) {
        // Asked only for the button and a user level other than 0; the sensor test has put its own
        // question before it calls. No closes the editor without sending, Cancel leaves it open,
        // and both return 0.
        const int answer = uiServices().msgBox(T(6910), vbYesNoCancel | vbQuestion, T(6911));
        if (!shown)
            return 0;
        if (answer == vbNo) {
            f.unloadWindow();
            return 0;
        }
        if (answer != vbYes)
            return 0;
    }
    if (fkt_DataCheckUserPassword(T(6910)) != kGranted || !shown)
        return 0;
    // 7. A file or new program goes to the instrument the user chooses now. A transmit that stops
    // before the write leaves the editor as it was: no chosen device, the active program it showed.
    const bool chooseDevice = m.intSource == kSourceFile || m.intSource == kSourceNewProgram;
    const int16_t deviceBefore = ctx.intCurrentDevice;
    const QString activeBefore = ActiveProgramLabel();
    auto stopBeforeWrite = [&] {
        // For a program that came from an instrument the device was not changed, so there is
        // nothing to put back.
        if (chooseDevice) {
            ctx.intCurrentDevice = deviceBefore;
            SetActiveProgramLabel(activeBefore);
        }
        return int16_t(0);
    };
    if (chooseDevice) {
        if (fkt_DataSelectDevice(true) == 0 || ctx.intCurrentDevice < 0 || !shown)
            return stopBeforeWrite();
        if (fkt_DataCheckDeviceReady(ctx.intCurrentDevice) != 1 || !shown)
            return stopBeforeWrite();
        QString active;
        // The answer becomes the active program label, so a failed exchange or anything but a
        // single digit from 0 to 7 ends the transmit here, before the write.
        if (fkt_SerialSendQuery(ctx.intCurrentDevice, QStringLiteral("PRNR?"), active, kTrue) != 1
            || !ProgramIsProgramNumber(active) || !shown) {
            fkt_ProgramEnableButtons(kTrue);
            return stopBeforeWrite();
        }
        SetActiveProgramLabel(active);
    }
    // 8. and 9.
    if (fkt_ProgramGetProgramDialogSettings() != 1 || fktProgramCheckTrendFirmware(ctx.intCurrentDevice) != 1
        || !shown) {
        // Only the device and the label are put back; values already collected into the model stay
        // there.
        fkt_ProgramEnableButtons(kTrue);
        return stopBeforeWrite();
    }
    // 10.
    fkt_ProgramEnableButtons(0);
    int16_t slot = ctx.intCurrentDevice;
    // From here the instrument may be switched to the written program, also when the write stops.
    if (chooseDevice)
        f.markInstrumentSwitched();
    // The command group is off while the write runs, because events are handled meanwhile and a
    // click could start a second command. The editor may be gone afterwards, so shown is tested
    // before the buttons are enabled again.
    const int16_t written = fkt_DataWriteProgram(slot, m.bytProgramNo);
    if (!shown)
        return 0;
    fkt_ProgramEnableButtons(kTrue);
    // 11. A progress window left open lists what the instrument refused: the program is not saved.
    if (written == 1) {
        const bool refusals = transferWindow().isLoaded();
        if (!refusals) {
            EditorChanges& changes = editorChanges();
            // Cleared only when the instrument refused nothing, so refused settings still count as
            // changed. The sensor test reads entries 1 and 4 and offers a transmit while either is
            // set.
            for (int i = 1; i <= 6; ++i)
                changes.intProgramChanged[i] = 0;
            changes.intEnvelopeChanged = 0;
            changes.intRbdChanged = 0;
        }
        // The button's path marks the program in the settings dialog even after refusals, but
        // reports it as saved only without them. For the sensor test, fktProgramOfferTransmit sets
        // the status instead.
        if (fromButton == kTrue) {
            MarkTransmittedProgram(f, m.bytProgramNo);
            if (!refusals)
                fkt_ProgramStatusBarProgramChanged(&f, kSaveStateSaved, ctx.intCurrentDevice, m.intSource);
        }
    }
    // 12.
    ctx.intMultiAnswerOk = 0;
    return kTrue;
}

// ---- Sensor test ---------------------------------------------------------------------------------

void fktProgramOfferTransmit(int questionText)
{
    MessageRequest ask;
    ask.message = T(8053) + kLineBreak + kLineBreak + TextWith(questionText, kLineBreak, appPaths().strDeviceKind);
    ask.title = T(8052);
    ask.button1 = T(8059);
    ask.button2 = T(8058);
    ask.style = 32;
    ask.focusButton = 1;
    // Any answer but the first button leaves without sending, and the sensor test then goes on.
    if (uiServices().messageShow(ask) != 1)
        return;
    // The argument 0 skips the transmit's own save question and its marks. The status changes only
    // when the transmit came through and no transfer window is left open with refusals.
    if (fktProgramTransmit(0) == kTrue && !transferWindow().isLoaded())
        fkt_ProgramStatusBarProgramChanged(&Editor(), kSaveStateTransmitted, commContext().intCurrentDevice,
                                           programModel().intSource);
}

int16_t fktProgramSensorTest()
{
    return TrapErrors("fktProgramSensorTest", int16_t(0), [&]() -> int16_t {
        ProgramEditorControls& f = Editor();
        const EditorChanges& changes = editorChanges();
        // 1. Unsent channel or sensor-test settings may be transmitted first.
        if (changes.intProgramChanged[1] == kTrue || changes.intProgramChanged[4] == kTrue)
            fktProgramOfferTransmit(8055);
        // 2. and 3. An older result never stays on screen: both show "no test" until the answer.
        ShowNoSensorResult(f.shaSensortestX, f.labSensortestX);
        ShowNoSensorResult(f.shaSensortestY, f.labSensortestY);
        QString answer;
        // The result of the exchange is not tested: after a failure, or with an answer missing
        // from the table, no row matches and both channels keep the neutral look set above.
        fkt_SerialSendQuery(commContext().intCurrentDevice, QStringLiteral("STST?"), answer, kTrue);
        struct Result {
            const char* answer;
            bool xGood;
            bool yGood;
        };
        static const Result kResults[] = {
            {"IO", true, true}, {"NIOX", false, true}, {"NIOY", true, false}, {"NIOXY", false, false}};
        for (const Result& r : kResults) {
            // The whole answer must match, so "NIOXY" is not taken for "NIOX". "NIOX" shows X in
            // red and Y in green.
            if (answer == QLatin1String(r.answer)) {
                ShowSensorResult(f.shaSensortestX, f.labSensortestX, QStringLiteral("X"), r.xGood);
                ShowSensorResult(f.shaSensortestY, f.labSensortestY, QStringLiteral("Y"), r.yGood);
                break;
            }
        }
        // Says that the test ran through, not that the sensors are good; a trapped error returns
        // 0.
        return 1;
    }, SilentTrap());
}

}  // namespace tormelle
