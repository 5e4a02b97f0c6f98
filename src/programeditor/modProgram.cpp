/*
 * Fills the program editor from the program model or from the defaults of a new program, formats
 * its controls, and carries the evaluation windows between controls, graph annotations and model.
 * Opening keeps intProgramLoaded at 0 while the controls are written, which keeps change tracking
 * and formatting out, and sets it at the end. The window functions share intWindowNo, the window
 * whose data the controls hold; it must be stored before the number moves to another tab. Runtime
 * errors raised inside a trapped step end that step, so later statements in it may not have run.
 */
#include "programeditor/modProgram.h"

#include "evaleditor/ProgramEditorLink.h"
#include "evaluation/modCurveListCycle.h"
#include "evaluation/modHkBand.h"
#include "evaluation/modHkTrend.h"
#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"
#include "graph/CWSlide.h"
#include "link/CommContext.h"
#include "link/modMeasArrays.h"
#include "link/modSerialCommand.h"
#include "curveview/modCurveWindows.h"
#include "cycledata/modDataProgram.h"
#include "curveview/modHkDisplay.h"
#include "curveview/modMeasureGraph.h"
#include "curveview/modMeasureOverlays.h"
#include "curveview/modProgramGraphWindows.h"
#include "paramxfer/modProgramRead.h"
#include "programeditor/ProgramEditorControls.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "settings/modRegistry.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modText.h"
#include "toolbox/modEventPasses.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <cmath>

namespace tormelle {

namespace {

// Kept apart from -1, which a combo box uses for no choice: -2 tells Choose to leave the list as
// it is.
constexpr int kNoPosition = -2;
/// Firmware from which an instrument's program has the envelope page.
constexpr int32_t kFirmwareEnvelope = 200304;
/// Window mode that also chooses the window type.
constexpr int16_t kModeWithType = 6;


// Position of a keyword, compared exactly and with its case. The order of the keywords must be
// that of the list entries: "Y" in X, Y, X+Y gives 1, while "y" gives kNoPosition.
int IndexIn(const QString& value, std::initializer_list<const char*> keywords)
{
    int i = 0;
    for (const char* k : keywords) {
        if (value == QLatin1String(k))
            return i;
        ++i;
    }
    return kNoPosition;
}

// The loaded editor as a reference. Without one it raises an error instead of returning null, so
// callers need no check of their own but have to run inside an error trap.
ProgramEditorControls& Editor()
{
    ProgramEditorControls* f = loadedProgramEditor();
    if (!f)
        RaiseRuntimeError(kErrInvalidCall);
    return *f;
}

/// Chooses a list position: kNoPosition keeps the choice, a position outside the list leaves the list
/// without a choice (a stored code the list does not hold), -1 chooses nothing.
void Choose(QComboBox* list, int position)
{
    // An unknown keyword is no reason to drop the current entry; this is what separates Choose
    // from ChooseCode, which would clear the list for the same number.
    if (position == kNoPosition)
        return;
    list->setCurrentIndex(position >= -1 && position < list->count() ? position : -1);
}

/// Chooses the list position of a stored code; a code outside the list leaves it without a choice.
void ChooseCode(QComboBox* list, int position)
{
    // A calculated position such as -2 also clears the choice here. With three entries, 2 chooses
    // the last one and 3 chooses none.
    list->setCurrentIndex(position >= -1 && position < list->count() ? position : -1);
}

// Plain widening of 0.1F would give 0.10000000149, so the value goes through SngToDblAsShown on
// its way into the double field.
void SetNumber(CWNumEdit* field, float value) { field->setValue(SngToDblAsShown(value)); }

void SetChecked(QAbstractButton* box, uint8_t value) { box->setChecked(value != 0); }

// A label made of the numbered text, a blank and the on text 2302 or the off text 2301.
QString OnOff(int textNumber, bool on) { return T(textNumber) + QLatin1Char(' ') + T(on ? 2302 : 2301); }

uint8_t EnvelopeFillBase()
{
    return CByte(fkt_RegistryGetSetting(QStringLiteral("PresentationEnvelopeFillBase"), QStringLiteral("1")));
}

// Puts the user-defined units in front of the fixed ones, so code 0 is the user's unit and code 1
// the entry that was first before. The insertion has to come before the choice, or the codes would
// be off by one. It expects lists without a user entry, since a second call would insert another.
void FillUnitLists(ProgramEditorControls& f)
{
    const ProgramModel& m = programModel();
    f.cboEinX->insertItem(0, m.BDEX);
    f.cboEinY->insertItem(0, m.BDEY);
    ChooseCode(f.cboEinX, m.EINX);
    ChooseCode(f.cboEinY, m.EINY);
    f.txtUnitUserX->setText(m.BDEX);
    f.txtUnitUserY->setText(m.BDEY);
}

/// Steps 1 to 5 of the envelope page of a program read from an instrument or a file.
void FillEnvelopePage(ProgramEditorControls& f)
{
    ProgramModel& m = programModel();
    const EnvelopeEditState& s = envelopeEditState();
    f.cmdHkNew->setEnabled(true);
    SetNumber(f.txtHkXmin, s.sngHkXMin);
    SetNumber(f.txtHkXmax, s.sngHkXMax);
    SetNumber(f.txtHkDeltaY, s.sngHkDeltaY);
    SetNumber(f.txtTrendDelta, m.TDEY);
    f.txtTrendGewichtung->setText(ProgramTrendWeightText(m.TGEW));
    if (m.CLIN == 1) {
        f.labClinchState->setVisible(true);
        f.labClinchState->setText(T(2303));
    } else {
        f.labClinchState->setVisible(false);
        f.labClinchState->setText(T(2304));
    }
    // HSTA 1 lets the envelope be changed and has it calculated again, with the trend curve after
    // it. This is separate from HKRV below, which decides whether the curves are shown.
    if (m.HSTA == 1) {
        f.cmdHkChange->setEnabled(true);
        // A variable because the calculation takes its argument by reference; New on the envelope
        // page passes kTrue here instead.
        int16_t useReference = 0;
        fkt_HkBerechneHuellkurve(useReference);
        fkt_HkBerechneTrendKurve();
    } else {
        f.labHkState->setText(T(2300));
        f.labTrendEnvelope->setText(T(2310));
    }
    if (m.HKRV == 1) {
        f.labHkState->setText(T(2302));
        for (QCheckBox* box : {f.chkHkCurveOn, f.chkRefMinMaxCurveOn, f.chkRefCurveOn})
            box->setEnabled(true);
        // The box is set before the curve is drawn, so box and graph agree when the page appears.
        f.chkHkCurveOn->setChecked(true);
        const uint8_t fill = EnvelopeFillBase();
        fkt_HkShowHuellkurve(*f.graph, kTrue, fill);
        // TREN 0 is off; 1 to 4 are on, where 1 means online and block, 2 online only, 3 block
        // only and 4 neither. A value above 4 leaves the trend labels and box as they were.
        if (m.TREN <= 4) {
            const bool on = m.TREN != 0;
            f.labTrendEnvelope->setText(OnOff(2307, on));
            f.chkTrendCurveOn->setEnabled(on);
            f.chkTrendCurveOn->setChecked(on);
            f.labTrendOnline->setText(OnOff(2308, m.TREN == 1 || m.TREN == 2));
            f.labTrendBlock->setText(OnOff(2309, m.TREN == 1 || m.TREN == 3));
            if (on)
                sub_HkShowTrendkurve(*f.graph, kTrue, fill);
        }
    } else {
        // Without an evaluated envelope the four curve boxes are locked, and both labels show the
        // off text.
        for (QCheckBox* box : {f.chkTrendCurveOn, f.chkHkCurveOn, f.chkRefMinMaxCurveOn, f.chkRefCurveOn})
            box->setEnabled(false);
        f.labTrendEnvelope->setText(OnOff(2307, false));
        f.labHkState->setText(T(2301));
    }
}

/// Rows 1 to 31 for a program read from an instrument or a file.
void FillFromModel(ProgramEditorControls& f, int16_t source)
{
    // Copies the model into the controls one by one. It counts on intProgramLoaded being 0:
    // otherwise the change handling would take the first values for edits while later controls
    // still hold old ones.
    const ProgramModel& m = programModel();
    FillUnitLists(f);
    for (int i = 1; i <= 8; ++i)
        SetChecked(f.chkM[static_cast<size_t>(i)], m.MFRE_MESS[static_cast<size_t>(i)]);
    f.sliMred->setValue(m.MRED);
    (m.AUSC != 0 ? f.optAutozoom : f.optManualZoom)->setChecked(true);
    SetNumber(f.txtZoomXMin, m.SCAL1);
    SetNumber(f.txtZoomXMax, m.SCAL2);
    SetNumber(f.txtZoomYMin, m.SCAL3);
    SetNumber(f.txtZoomYMax, m.SCAL4);
    Choose(f.cboMfkt, ProgramMfktIndex(m.MFKT));
    f.txtRast->setValue(SngToDblAsShown(CSingle(m.RAST)));
    // The entry count is passed along because the position of END depends on the length of the
    // list.
    Choose(f.cboBzug, ProgramBzugIndex(m.BZUG, f.cboBzug->count()));
    SetNumber(f.txtTrgp, m.TRGP);
    Choose(f.cboUkpt, ProgramUkptIndex(m.UKPT));
    Choose(f.cboTaraSps, ProgramStarIndex(m.STAR));
    Choose(f.cboStmd, ProgramStmdIndex(m.STMD));
    SetNumber(f.txtStart, m.STSP1);
    SetNumber(f.txtStop, m.STSP2);
    ChooseCode(f.cboSensorTypeX, m.XNOR_STATE);
    Choose(f.cboSensorRangeX, ProgramXnorVoltIndex(m.XNOR_VOLT));
    Choose(f.cboPiezoRangeY, ProgramPiezoRangeIndex(m.YPIE));
    // A list with one entry holds just the piezo sensor, so it is chosen whatever YDMS_STATE says;
    // its position 0 would otherwise not match the stored code.
    ChooseCode(f.cboSensorTypeY, f.cboSensorTypeY->count() == 1 ? 0 : m.YDMS_STATE);
    // Any text other than these two leaves both excitation options as they stand.
    if (m.YDMS_EXCITATION == QLatin1String("2.5"))
        f.optExcitationY1->setChecked(true);
    else if (m.YDMS_EXCITATION == QLatin1String("5"))
        f.optExcitationY2->setChecked(true);
    SetNumber(f.txtYdmsRating, m.YDMS_RATING);
    SetNumber(f.txtYdmsEnd, m.YDMS_END);
    SetNumber(f.txtYdmsUse, m.YDMS_USE);
    ChooseCode(f.cboINVX, m.INVX);
    ChooseCode(f.cboINVY, m.INVY);
    SetChecked(f.chkTransmitterX, m.TRAX);
    SetChecked(f.chkTransmitterY, m.TRAY);
    Choose(f.cboFilX, ProgramFilterIndex(m.FILX));
    Choose(f.cboFilY, ProgramFilterIndex(m.FILY));
    SetNumber(f.txtSkaxLow, m.SKAX1);
    SetNumber(f.txtSkaxHigh, m.SKAX2);
    SetNumber(f.txtKalxLow, m.KALX1);
    SetNumber(f.txtKalxHigh, m.KALX2);
    SetNumber(f.txtSkayLow, m.SKAY1);
    SetNumber(f.txtSkayHigh, m.SKAY2);
    SetNumber(f.txtKalyLow, m.KALY1);
    SetNumber(f.txtKalyHigh, m.KALY2);
    SetNumber(f.txtSensorTestRefValX, m.STWX);
    SetNumber(f.txtSensorTestRefValY, m.STWY);
    SetNumber(f.txtSensorTestTolValX, m.STTX);
    SetNumber(f.txtSensorTestTolValY, m.STTY);
    // A file always gets the envelope page, an instrument only from the named firmware on. The
    // page is hidden and not removed, so the numbers of the other pages stay the same.
    if (source == kSourceFile || fkt_ToolsIsDeviceVersionValid(kFirmwareEnvelope, commContext().intCurrentDevice) == kTrue)
        FillEnvelopePage(f);
    else
        f.SSTab2->setTabVisible(2, false);
}

/// The defaults of a new program; the model's units and zoom range are set first.
void FillNewProgram(ProgramEditorControls& f)
{
    // Units and zoom range go through the model because FillUnitLists and the zoom fields read
    // them from there. The sensor and measuring defaults that follow are written to the controls
    // directly.
    ProgramModel& m = programModel();
    // Four characters, the length that the unit boxes allow.
    m.BDEX = QStringLiteral("xxxx");
    m.BDEY = QStringLiteral("yyyy");
    m.EINX = 1;
    m.EINY = 1;
    m.SCAL1 = 0.0F;
    m.SCAL2 = 100.0F;
    m.SCAL3 = 0.0F;
    m.SCAL4 = 100.0F;
    FillUnitLists(f);
    for (int i = 1; i <= 8; ++i)
        f.chkM[static_cast<size_t>(i)]->setChecked(true);
    f.sliMred->setValue(1);
    f.optAutozoom->setChecked(true);
    SetNumber(f.txtZoomXMin, m.SCAL1);
    SetNumber(f.txtZoomXMax, m.SCAL2);
    SetNumber(f.txtZoomYMin, m.SCAL3);
    SetNumber(f.txtZoomYMax, m.SCAL4);
    f.cboMfkt->setCurrentIndex(0);
    f.txtRast->setValue(0.015);
    f.cboBzug->setCurrentIndex(0);
    f.txtTrgp->setValue(1);
    f.cboUkpt->setCurrentIndex(0);
    f.cboTaraSps->setCurrentIndex(0);
    f.cboStmd->setCurrentIndex(0);
    f.txtStart->setValue(1);
    f.txtStop->setValue(10);
    f.cboSensorTypeX->setCurrentIndex(0);
    f.cboSensorRangeX->setCurrentIndex(0);
    // Position 1 is the strain gauge entry in a list that offers it. Choose is used because a
    // shorter list has no such position and is then left without a choice.
    Choose(f.cboSensorTypeY, 1);
    f.optExcitationY2->setChecked(true);
    f.txtYdmsRating->setValue(1.5);
    f.txtYdmsEnd->setValue(100);
    f.txtYdmsUse->setValue(100);
    // Position 8 is the one ProgramPiezoRangeIndex gives for 400, the largest range.
    f.cboPiezoRangeY->setCurrentIndex(8);
    f.cboINVX->setCurrentIndex(0);
    f.cboINVY->setCurrentIndex(0);
    f.chkTransmitterX->setChecked(false);
    f.chkTransmitterY->setChecked(false);
    // Position 4 corresponds to the keyword 50Hz in ProgramFilterIndex.
    f.cboFilX->setCurrentIndex(4);
    f.cboFilY->setCurrentIndex(4);
    f.txtSkaxLow->setValue(0);
    f.txtSkaxHigh->setValue(10);
    f.txtKalxLow->setValue(0.035);
    f.txtKalxHigh->setValue(2.547);
    f.txtSkayLow->setValue(0);
    f.txtSkayHigh->setValue(100);
    f.txtKalyLow->setValue(0.048);
    f.txtKalyHigh->setValue(0.919);
    f.txtSensorTestRefValX->setValue(0);
    f.txtSensorTestRefValY->setValue(0);
    f.txtSensorTestTolValX->setValue(1.0);
    f.txtSensorTestTolValY->setValue(1.0);
    const EnvelopeEditState& s = envelopeEditState();
    SetNumber(f.txtHkXmin, s.sngHkXMin);
    SetNumber(f.txtHkXmax, s.sngHkXMax);
    SetNumber(f.txtHkDeltaY, s.sngHkDeltaY);
    SetNumber(f.txtTrendDelta, m.TDEY);
    f.txtTrendGewichtung->setText(ProgramTrendWeightText(m.TGEW));
    f.labClinchState->setVisible(false);
    f.labHkState->setText(T(2300));
    f.labTrendEnvelope->setText(T(2310));
}

/// Rows 32 to 40: the clinch thickness page and the switch points (both sources).
void FillRbdAndSwitchPoints(ProgramEditorControls& f, bool isNew)
{
    // Shared by both ways of opening. The clinch values come from the model even for a new
    // program; only the switch points have fixed defaults.
    const ProgramModel& m = programModel();
    SetChecked(f.chkRBFU, m.RBFU);
    SetChecked(f.chkBPFU, m.BPFU);
    SetChecked(f.chkRBBE, m.RBBE);
    SetChecked(f.chkBPBE, m.BPBE);
    SetNumber(f.txtRBWE, m.RBWE);
    SetNumber(f.txtBPWE, m.BPWE);
    SetNumber(f.txtBPYSWert, m.BPYS);
    // The codes start at 2: 2 chooses the first entry and 3 the second. Code 0 gives -2, which
    // ChooseCode turns into no choice.
    ChooseCode(f.cboRbdk, static_cast<int>(m.RBDK) - 2);
    // Of the four stored limits, 1 and 4 are the outer ones, while 2 and 3 are the warning limits
    // between them.
    SetNumber(f.txtRbdGrenzeMin, m.RBGR1);
    SetNumber(f.txtRbdGrenzeMax, m.RBGR4);
    SetNumber(f.txtBpdGrenzeMin, m.BPGR1);
    SetNumber(f.txtBpdGrenzeMax, m.BPGR4);
    SetNumber(f.txtRbdGrenzeWarnMin, m.RBGR2);
    SetNumber(f.txtRbdGrenzeWarnMax, m.RBGR3);
    SetNumber(f.txtBpdGrenzeWarnMin, m.BPGR2);
    SetNumber(f.txtBpdGrenzeWarnMax, m.BPGR3);
    if (isNew) {
        f.optSchaCanalY->setChecked(true);
        f.optSchbCanalY->setChecked(true);
        f.txtSchaValue->setValue(1.0);
        f.txtSchbValue->setValue(2.0);
        f.optSchaRefAbsolute->setChecked(true);
        f.optSchbRefAbsolute->setChecked(true);
        // Ends here so that the switch points stored in the model do not overwrite the defaults
        // just set.
        return;
    }
    // A keyword other than X or Y leaves both options unchanged.
    const auto channel = [](const QString& value, QRadioButton* x, QRadioButton* y) {
        if (value == QLatin1String("X"))
            x->setChecked(true);
        else if (value == QLatin1String("Y"))
            y->setChecked(true);
    };
    // The same for the reference: only ABS and TRIG are recognised, and any other text changes
    // nothing.
    const auto reference = [](const QString& value, QRadioButton* absolute, QRadioButton* trigger) {
        if (value == QLatin1String("ABS"))
            absolute->setChecked(true);
        else if (value == QLatin1String("TRIG"))
            trigger->setChecked(true);
    };
    channel(m.SCHA1, f.optSchaCanalX, f.optSchaCanalY);
    channel(m.SCHB1, f.optSchbCanalX, f.optSchbCanalY);
    reference(m.SCHA3, f.optSchaRefAbsolute, f.optSchaRefTrigger);
    reference(m.SCHB3, f.optSchbRefAbsolute, f.optSchbRefTrigger);
    SetNumber(f.txtSchaValue, m.SCHA2);
    SetNumber(f.txtSchbValue, m.SCHB2);
}

/// Gives window annotation w the evaluation-window look before it is placed.
void PrepareWindowAnnotation(CWGraph& graph, int16_t w)
{
    // Annotations are numbered from 1 like the windows, so the window number is used without a
    // shift.
    CWAnnotation& a = graph.Annotations().Item(w);
    const int32_t colour = appSettings().lngWindowColor1;
    a.Shape().setType(kShapeRectangle);
    a.Shape().setLineWidth(1);
    a.Shape().setLineColor(colour);
    a.Caption().setColor(colour);
    a.Arrow().setLineWidth(1);
    a.Arrow().setColor(colour);
}

// Whether the upper Y teach button may be used with a piezo sensor. Opening an editor resets it to
// 0, and the formatting applies it to the button.
int16_t g_teachYUpperEnabled = 0;

}  // namespace

// Returned by reference, so code outside this module can both read and set the permission. A
// change shows on the button at the next formatting pass.
int16_t& intTeachYUpperEnabled() { return g_teachYUpperEnabled; }

// ---- Positions and texts -------------------------------------------------------------------------

int ProgramMfktIndex(const QString& mfkt) { return IndexIn(mfkt, {"Y=F(X)", "Y=F(XT)", "Y=F(T)"}); }

// Position of the reference keyword in a list whose length varies. ABS and ABSOLUT share an entry,
// as do BLOCK and BLF.
int ProgramBzugIndex(const QString& bzug, int entries)
{
    if (bzug == QLatin1String("ABS") || bzug == QLatin1String("ABSOLUT"))
        return 0;
    if (bzug == QLatin1String("TRI"))
        return 1;
    if (bzug == QLatin1String("BLOCK") || bzug == QLatin1String("BLF"))
        return 2;
    // A list of four or more entries has END behind the block entry at 3; in a shorter one END
    // takes position 2.
    if (bzug == QLatin1String("END"))
        return entries >= 4 ? 3 : 2;
    return kNoPosition;
}

int ProgramUkptIndex(const QString& ukpt) { return IndexIn(ukpt, {"XMAX", "YMAX"}); }
int ProgramStarIndex(const QString& star) { return IndexIn(star, {"X", "Y", "X+Y"}); }
int ProgramStmdIndex(const QString& stmd) { return IndexIn(stmd, {"EXTERN", "INTERNX", "INTERNY"}); }

// Only 5 and 10 have an entry. Any other value gives kNoPosition, and the list keeps its choice.
int ProgramXnorVoltIndex(uint8_t volt)
{
    if (volt == 5)
        return 0;
    if (volt == 10)
        return 1;
    return kNoPosition;
}

// Position of a stored range among the nine list entries: 50 gives 5. A value not in the table,
// such as 75, gives 8, the largest range, and not kNoPosition.
int ProgramPiezoRangeIndex(int16_t ypie)
{
    static constexpr int16_t kRanges[] = {1, 2, 5, 10, 20, 50, 100, 200, 400};
    for (int i = 0; i < 9; ++i)
        if (kRanges[i] == ypie)
            return i;
    return 8;
}

// The keywords mix upper and lower case and are compared exactly, so 5HZ would not be found.
int ProgramFilterIndex(const QString& filter)
{
    return IndexIn(filter, {"AUS", "5Hz", "10Hz", "25Hz", "50Hz", "100Hz", "200Hz", "400Hz"});
}

int ProgramFtypIndex(const QString& ftyp) { return IndexIn(ftyp, {"AUS", "DURCH", "BLOCK", "ONLINE"}); }

// An unknown side gives the left entry, 0, the same one that a switched-off window shows.
int ProgramFeinIndex(const QString& side)
{
    const int i = IndexIn(side, {"LINKS", "RECHTS", "OBEN", "UNTEN", "EGAL"});
    return i == kNoPosition ? 0 : i;
}

// An unknown side gives the right entry, 1, so entry and exit do not fall on the same side by
// default.
int ProgramFausIndex(const QString& side)
{
    const int i = IndexIn(side, {"LINKS", "RECHTS", "OBEN", "UNTEN", "EGAL"});
    return i == kNoPosition ? 1 : i;
}

QString ProgramTrendWeightText(int16_t tgew)
{
    // Shows the weight as a fraction with the stored code behind it. If the code 3 stood for a
    // weight of 8, the text would be 1/8 followed by (3).
    return QStringLiteral("1/") + QString::number(fkt_HkGetTrendWeight(tgew)) + QStringLiteral("  (")
        + QString::number(tgew) + QLatin1Char(')');
}

QString ProgramWindowTabCaption(int i, const QString& ftyp)
{
    // Tab positions count from 0 and the captions from 1, so position 0 is shown as number 1.
    QString caption = T(8089) + QLatin1Char(' ') + QString::number(i + 1);
    const int type = ProgramFtypIndex(ftyp);
    // Type 0 (AUS) and an unknown keyword, -2, add nothing. DURCH, BLOCK and ONLINE add the texts
    // 8090, 8091 and 8092 in brackets.
    if (type >= 1)
        caption += QStringLiteral(" (") + T(8089 + type) + QLatin1Char(')');
    return caption;
}

QString ProgramCaptionText(int16_t source, int16_t slot, const QString& current)
{
    const ProgramModel& m = programModel();
    const QString number = QString::number(m.bytProgramNo);
    const QString named = T(6904) + QLatin1Char(' ') + number + QStringLiteral(" '") + m.PNAM + QLatin1Char('\'');
    QString caption;
    if (source == kSourceNewProgram) {
        caption = T(6907) + QLatin1Char(' ') + named;
    } else if (source == kSourceFile) {
        caption = named + QLatin1Char(' ') + T(6913) + QLatin1Char(' ') + T(6905);
    } else {
        // Without an instrument slot there is no name to add, so the present caption is returned
        // as it is, without a second row of dots.
        if (slot < 0)
            return current;
        caption = named + QLatin1Char(' ') + T(6913) + QLatin1Char(' ') + T(6906) + QLatin1Char(' ')
            + deviceList().slot(slot).strCaption;
    }
    return caption + QStringLiteral(" ...");
}

// ---- Sensor lists --------------------------------------------------------------------------------

int16_t fkt_ProgramActualSensoricType()
{
    // Decides which Y sensors a program can use. A trapped error gives kSensorKindAny, so the
    // lists then offer more entries and not fewer.
    return TrapErrors("fkt_ProgramActualSensoricType", int16_t(kSensorKindAny), [&]() -> int16_t {
        const ProgramModel& m = programModel();
        if (m.intSource == kSourceNewProgram)
            return kSensorKindAny;
        // A file carries its own sensor kind: 1 is piezo, and any other number counts as strain
        // gauge.
        if (m.intSource == kSourceFile)
            return m.bytFileSensorKind == 1 ? kSensorKindPiezo : kSensorKindStrainGauge;
        if (m.intSource >= 0)
            return (deviceList().slot(commContext().intCurrentDevice).intTormP1 & 1) != 0 ? kSensorKindPiezo
                                                                                          : kSensorKindStrainGauge;
        return kSensorKindAny;
    });
}

// The order of the entries is relied on elsewhere: standard at 0, strain gauge at 1, piezo behind
// them. In a piezo-only list the piezo entry moves to 0, which is why other code recognises it by
// its text and not by its position.
void fkt_ProgramSetYSensorType(QComboBox& list, uint8_t kind)
{
    TrapErrorsVoid("fkt_ProgramSetYSensorType", [&] {
        list.clear();
        if (kind == kSensorKindAny || kind == kSensorKindStrainGauge) {
            list.addItem(T(2046));
            list.addItem(T(2047));
        }
        if (kind == kSensorKindAny || kind == kSensorKindPiezo)
            list.addItem(T(2176));
    });
}

// Four units are common, and the fifth depends on the sensor kind. Clearing also drops the user's
// unit, which FillUnitLists puts back in front and which moves these entries up by one.
void fkt_ProgramSetYSensorUnits(QComboBox& list, uint8_t kind)
{
    TrapErrorsVoid("fkt_ProgramSetYSensorUnits", [&] {
        list.clear();
        for (int n : {2048, 2049, 2050, 2051})
            list.addItem(T(n));
        if (kind == kSensorKindAny || kind == kSensorKindStrainGauge)
            list.addItem(T(2052));
        else if (kind == kSensorKindPiezo)
            list.addItem(T(2177));
    });
}

// ---- Control formatting --------------------------------------------------------------------------

QString ProgramFieldFormat(const QString& numberFormat, const QString& unit)
{
    // The unit is set in quotation marks so that its letters are taken as text and not as format
    // characters: 0.00 and mm give 0.00" mm".
    return numberFormat + QStringLiteral("\" ") + unit + QLatin1Char('"');
}

float ProgramStrainGaugeLevel(float rating, bool fiveVolts, float endValue, float usable)
{
    const double excitation = fiveVolts ? 5.0 : 2.5;
    // Rounded to single precision after each step, so the signal is compared with the thresholds
    // in the precision in which they are written.
    const float fullScale = static_cast<float>(static_cast<double>(rating) * excitation / 1000.0);
    // An end value of 0 counts as 1, which avoids a division by zero while the field is still
    // empty or being typed.
    const double end = endValue == 0.0F ? 1.0 : static_cast<double>(endValue);
    const float share = static_cast<float>(static_cast<double>(usable) / end);
    const float signal = static_cast<float>(static_cast<double>(share) * static_cast<double>(fullScale));
    // Input ranges in volts, each chosen below a threshold one per cent above it.
    static const struct {
        float below;
        double range;
    } ranges[] = {{0.002525F, 0.0025}, {0.00505F, 0.005}, {0.0101F, 0.01}, {0.02525F, 0.025}, {0.0505F, 0.05}};
    // Applies when the signal reaches the last threshold. There is no upper limit, so a signal of
    // 0.2 V gives 200.
    double range = 0.1;
    for (const auto& r : ranges) {
        // The table runs from small to large, so the first hit is the smallest suitable range. The
        // one per cent margin allows results slightly above 100: 0.00503 V still uses the 0.005 V
        // range and gives 100.6.
        if (signal < r.below) {
            range = r.range;
            break;
        }
    }
    return static_cast<float>(static_cast<double>(signal) / range * 100.0);
}

// Share of the piezo range that the calibration span covers, in per cent. From 0 to 50 with a
// range of 100 it is 50, and exchanging low and high changes nothing because only the distance
// counts.
int16_t ProgramPiezoLevel(float low, float high, int16_t range)
{
    // A range of zero is raised as an error, because a floating-point division would go on with
    // infinity.
    if (range == 0)
        RaiseRuntimeError(kErrDivisionByZero);
    const float span = static_cast<float>(std::fabs(static_cast<double>(low) - static_cast<double>(high)));
    const float level = static_cast<float>(static_cast<double>(span) * 100.0 / range);
    const int32_t cut = fkt_FormatRoundSngIntoLongLikeC(level);
    // Checked before the narrowing cast, which would otherwise wrap. A span of 400 with range 1
    // gives 40000 and ends in the overflow error.
    if (cut > 32767 || cut < -32768)
        RaiseRuntimeError(kErrOverflow);
    return static_cast<int16_t>(cut);
}

namespace {

/// A numeric field's value as the single-precision number it shows.
float FieldNumber(const CWNumEdit* field) { return CSng(field->Value()); }

/// The leading number of a list entry ("100 nC" gives 100).
int16_t EntryNumber(const QString& entry)
{
    const float value = CSng(fkt_FormatFilterOnlyNumericValue(entry));
    // The limits are tested while the number is still a float, since casting one that does not fit
    // into int16_t is undefined in C++. A fraction within the limits is cut off.
    if (value > 32767.0F || value < -32768.0F)
        RaiseRuntimeError(kErrOverflow);
    return static_cast<int16_t>(value);
}

void SetEnabled(std::initializer_list<QWidget*> controls, bool on)
{
    for (QWidget* w : controls)
        w->setEnabled(on);
}

void SetVisible(std::initializer_list<QWidget*> controls, bool on)
{
    for (QWidget* w : controls)
        w->setVisible(on);
}

void SetFormat(std::initializer_list<CWNumEdit*> fields, const QString& format)
{
    for (CWNumEdit* field : fields)
        field->setFormatString(format);
}

// None stands for a list without a usable choice, for example while it is being filled again.
enum class YSensor { Standard, StrainGauge, Piezo, None };

/// Applies the Y sensor's rules to the channel, sensor-test and measuring pages; returns the unit of
/// the Y calibration values.
QString ApplyYSensor(ProgramEditorControls& f, int16_t kind)
{
    // Positions 0 and 1 mean standard and strain gauge only in lists that offer both; in a
    // piezo-only list position 0 is the piezo entry.
    const bool anyKind = kind == kSensorKindAny || kind == kSensorKindStrainGauge;
    YSensor sensor = YSensor::None;
    // The text is tested before the positions because the piezo entry can be at 0 or at 2,
    // depending on the sensor kind.
    if (f.cboSensorTypeY->currentText() == T(2176))
        sensor = YSensor::Piezo;
    else if (f.cboSensorTypeY->currentIndex() == 0 && anyKind)
        sensor = YSensor::Standard;
    else if (f.cboSensorTypeY->currentIndex() == 1 && anyKind)
        sensor = YSensor::StrainGauge;
    // Without a recognised sensor the controls stay as they are, and the unit returned makes the
    // gap visible in the calibration fields.
    if (sensor == YSensor::None)
        return QStringLiteral("?!?");

    const bool piezo = sensor == YSensor::Piezo;
    const bool strain = sensor == YSensor::StrainGauge;
    if (!piezo)
        f.txtKalyLow->setEnabled(true);
    SetVisible({f.txtYdmsRating, f.txtYdmsEnd, f.txtYdmsUse, f.labYdmsRating, f.labYdmsEnd, f.labYdmsUse}, strain);
    SetVisible({f.txtPiezoRange, f.labRangeY}, !(sensor == YSensor::Standard));
    SetVisible({f.cboPiezoRangeY, f.labPiezoRangeY}, piezo);
    SetVisible({f.labExcitationY, f.optExcitationY1, f.optExcitationY2}, !piezo);
    f.optExcitationY1->setEnabled(sensor != YSensor::Standard);
    // The standard sensor has no choice of excitation: the first option is locked above and the
    // second one set here.
    if (sensor == YSensor::Standard)
        f.optExcitationY2->setChecked(true);
    SetEnabled({f.fraSensorTestY, f.fraSensorTestRefValueY, f.fraSensorTestTolValY, f.txtSensorTestRefValY,
                f.txtSensorTestTolValY, f.Label2},
               !piezo);
    // Taking the reference value needs a measurement, so a program from a file or a new one keeps
    // the button off even with a suitable sensor.
    f.cmdSensorTestRefValY->setEnabled(!piezo && programModel().intSource >= 0);
    // Piezo programs allow no choice of tare, so the list is set to its first entry before it is
    // locked.
    if (piezo)
        f.cboTaraSps->setCurrentIndex(0);
    SetEnabled({f.cboTaraSps, f.labTaraSps}, !piezo);

    if (strain) {
        // Calculated from what the fields show now and not from the model, so the percentage
        // follows an entry at once.
        const float level = ProgramStrainGaugeLevel(FieldNumber(f.txtYdmsRating), f.optExcitationY2->isChecked(),
                                                    FieldNumber(f.txtYdmsEnd), FieldNumber(f.txtYdmsUse));
        f.txtPiezoRange->setText(CWNumEdit::FormatValue(level, QStringLiteral("0.0")) + QStringLiteral(" %"));
        return QStringLiteral("mV/V");
    }
    if (piezo) {
        // An empty entry holds no range to divide by, so the percentage shown before stays.
        if (!f.cboPiezoRangeY->currentText().isEmpty()) {
            const int16_t level = ProgramPiezoLevel(FieldNumber(f.txtKalyLow), FieldNumber(f.txtKalyHigh),
                                                    EntryNumber(f.cboPiezoRangeY->currentText()));
            f.txtPiezoRange->setText(QString::number(level) + QStringLiteral(" %"));
        }
        return QStringLiteral("nC");
    }
    return QStringLiteral("V");
}

}  // namespace

// Brings the dependent controls in line with the present choices, in numbered steps whose order
// counts. Setting a control in here can raise its change handler, which calls this function again;
// that ends by itself because a control already holding the value raises no further signal. An
// error raised on the way skips the remaining steps.
void fkt_ProgramSetDialogControlFormat()
{
    TrapErrorsVoid("fkt_ProgramSetDialogControlFormat", [&] {
        // 1.
        EditorChanges& changes = editorChanges();
        // While the editor is being filled the choices are incomplete, and correcting them now
        // would overwrite values still to come.
        if (changes.intProgramLoaded == 0)
            return;
        ProgramEditorControls& f = Editor();
        const int16_t kind = fkt_ProgramActualSensoricType();
        const int16_t loaded = changes.intProgramLoaded;
        const ProgramModel& m = programModel();
        // 2.
        if (f.cboEinX->count() > 0)
            f.cboEinX->setItemText(0, m.BDEX);
        if (f.cboEinY->count() > 0)
            f.cboEinY->setItemText(0, m.BDEY);
        // 3.
        const int mfkt = f.cboMfkt->currentIndex();
        // A function of time has no X signal to start from, so INTERNX falls back to EXTERN. The X
        // calibration fields are locked for the same reason.
        if (mfkt == 2 && f.cboStmd->currentIndex() == 1)
            f.cboStmd->setCurrentIndex(0);
        SetEnabled({f.labKalxLow, f.txtKalxLow, f.labKalxHigh, f.txtKalxHigh}, mfkt != 2);
        // 4.
        if (f.cboSensorTypeY->currentText() == T(2176))
            f.cmdTeachYUpper->setEnabled(intTeachYUpperEnabled() != 0);
        // 5.
        const bool trigger = f.cboBzug->currentIndex() == 1;
        SetEnabled({f.txtTrgp, f.labTrgp, f.optSchaRefTrigger, f.optSchbRefTrigger}, trigger);
        // Without the trigger reference the trigger options are locked, so both switch points
        // return to absolute. This has to happen before step 6, which reads these options.
        if (!trigger) {
            f.optSchaRefAbsolute->setChecked(true);
            f.optSchbRefAbsolute->setChecked(true);
        }
        // 6.
        if (f.optSchaRefTrigger->isChecked()) {
            f.optSchaCanalY->setEnabled(false);
            f.optSchaCanalX->setChecked(true);
        } else {
            f.optSchaCanalY->setEnabled(true);
        }
        if (f.optSchbRefTrigger->isChecked()) {
            f.optSchbCanalY->setEnabled(false);
            f.optSchbCanalX->setChecked(true);
        } else {
            f.optSchbCanalY->setEnabled(true);
        }
        // 7.
        MeasCycleData& cycle = measCycleData();
        // The units are taken from the lists and kept in the cycle data, from which the formats
        // below are built. An entry from the first position stands for the user's unit, so BDEX is
        // passed as well.
        cycle.strUnitX = fkt_DataGetUnitText(static_cast<int16_t>(f.cboEinX->currentIndex()), QStringLiteral("X"), m.BDEX);
        cycle.strUnitY = fkt_DataGetUnitText(static_cast<int16_t>(f.cboEinY->currentIndex()), QStringLiteral("Y"), m.BDEY);
        const QString p = fkt_FormatMakeDialogFormatString();
        const QString px = ProgramFieldFormat(p, cycle.strUnitX);
        const QString py = ProgramFieldFormat(p, cycle.strUnitY);
        // 8.
        SetFormat({f.txtSkaxLow, f.txtSkaxHigh}, px);
        // The sensor scaling carries the chosen unit, while the calibration fields in step 10
        // carry the electrical one.
        SetFormat({f.txtSkayLow, f.txtSkayHigh}, py);
        // 9.
        const QString calibrationUnitY = ApplyYSensor(f, kind);
        // 10.
        SetFormat({f.txtKalyLow, f.txtKalyHigh}, ProgramFieldFormat(QStringLiteral("0.000"), calibrationUnitY));
        SetFormat({f.txtKalxLow, f.txtKalxHigh}, ProgramFieldFormat(QStringLiteral("0.000"), QStringLiteral("V")));
        f.txtYdmsRating->setFormatString(ProgramFieldFormat(p, QStringLiteral("mV/V")));
        SetFormat({f.txtYdmsEnd, f.txtYdmsUse}, py);
        // 11.
        const int function = f.cboMfkt->currentIndex();
        if (function == 0) {
            f.txtRast->setFormatString(px);
            f.labFunctionDescription->setText(T(2178));
            f.imgUnitY->setVisible(true);
        } else {
            if (function == 1) {
                f.labFunctionDescription->setText(T(2179));
                f.imgUnitY->setVisible(true);
            } else if (function == 2) {
                f.labFunctionDescription->setText(T(2180));
            }
            // In time mode the step is in milliseconds and must lie between 0.2 and 500. The 0.015
            // of a new program becomes 0.2, and so does a value above 500.
            const float step = FieldNumber(f.txtRast);
            if (step < 0.2F || step > 500.0F)
                f.txtRast->setValue(SngToDblAsShown(0.2F));
            f.txtRast->setFormatString(ProgramFieldFormat(p, QStringLiteral("ms")));
        }
        // 12.
        f.txtXCoordinateUnit->setText(cycle.strUnitX);
        f.txtYCoordinateUnit->setText(cycle.strUnitY);
        // 13.
        SetFormat({f.txtZoomXMin, f.txtZoomXMax}, px);
        SetFormat({f.txtZoomYMin, f.txtZoomYMax}, py);
        SetFormat({f.txtSensorTestRefValX, f.txtSensorTestTolValX}, px);
        SetFormat({f.txtSensorTestRefValY, f.txtSensorTestTolValY}, py);
        const QString clinchX = ProgramFieldFormat(QStringLiteral("0.00"), cycle.strUnitX);
        SetFormat({f.txtRBWE, f.txtBPWE}, clinchX);
        f.txtBPYSWert->setFormatString(ProgramFieldFormat(QStringLiteral("0.000"), cycle.strUnitY));
        SetFormat({f.txtRbdGrenzeMin, f.txtRbdGrenzeMax, f.txtRbdGrenzeWarnMin, f.txtRbdGrenzeWarnMax,
                   f.txtBpdGrenzeMin, f.txtBpdGrenzeMax, f.txtBpdGrenzeWarnMin, f.txtBpdGrenzeWarnMax},
                  clinchX);
        // The unit follows the channel, so this relies on step 6 having settled the channel
        // options.
        f.txtSchaValue->setFormatString(f.optSchaCanalX->isChecked() ? px : py);
        f.txtSchbValue->setFormatString(f.optSchbCanalX->isChecked() ? px : py);
        SetFormat({f.txtFgrzXMin, f.txtFgrzXMax}, px);
        SetFormat({f.txtFgrzYMin, f.txtFgrzYMax}, py);
        SetFormat({f.txtHkXmin, f.txtHkXmax}, px);
        SetFormat({f.txtHkDeltaY, f.txtTrendDelta}, py);
        f.txtTrgp->setFormatString(py);
        // 14.
        const int start = f.cboStmd->currentIndex();
        // EXTERN and INTERNX use the X unit, any other choice the Y unit. The two fields are
        // locked for EXTERN, where the start does not come from a measured value.
        SetFormat({f.txtStart, f.txtStop}, start == 0 || start == 1 ? px : py);
        SetEnabled({f.txtStart, f.txtStop, f.labStart, f.labStop}, start != 0);
        // 15.
        SetVisible({f.cboSensorRangeX, f.labSensorRangeX}, f.cboSensorTypeX->currentIndex() != 0);
        // 16. At least one measuring menu stays enabled; a hidden menu does not count.
        bool anyMenu = false;
        for (int i = 1; i <= 8; ++i) {
            QCheckBox* box = f.chkM[static_cast<size_t>(i)];
            // isHidden() is used and not isVisible(), because a box on a page that is not in front
            // is invisible without being hidden. Boxes 6 to 8 count only when they are offered.
            if (box->isChecked() && (i <= 5 || !box->isHidden()))
                anyMenu = true;
        }
        // Checking the box runs its change handler, so the program is marked changed when the
        // correction alters a loaded program.
        if (!anyMenu)
            f.chkM[4]->setChecked(true);
        // 17.
        changes.intProgramLoaded = loaded;
    });
}

// ---- Opening -------------------------------------------------------------------------------------

int16_t fkt_ProgramFormLoad(int16_t& source)
{
    // The whole opening runs in one trap whose answer on an error is 0, so a failure at any step
    // reaches the check at the end.
    const int16_t result = TrapErrors("fkt_ProgramFormLoad", int16_t(0), [&]() -> int16_t {
        // 1. and 2.
        g_teachYUpperEnabled = 0;
        sub_FormatMeasvalueArraysDelete();
        EditorChanges& changes = editorChanges();
        // Cleared before the editor opens and set again as the last step, so the values written in
        // between do not count as edits.
        changes.intProgramLoaded = 0;
        // The groups are numbered from 1 to 6; a mark left from the program before would make the
        // new one look changed.
        for (int i = 1; i <= 6; ++i)
            changes.intProgramChanged[i] = 0;
        changes.intEnvelopeChanged = 0;
        changes.intTrendTrackingReset = 0;
        measCycleData().intPointCount = 0;
        measCycleData().intReceivedCount = 0;
        appState().intBusy = 0;
        // 3.
        ProgramEditorControls* f = &openProgramEditor();
        // The user can close the window while events run. The pointer must not be used after that,
        // and 0 reports that nothing was opened.
        if (!ProcessPendingEventsKeeps(f))
            return int16_t(0);
        // 4. and 5.
        const bool isNew = source == kSourceNewProgram;
        if (isNew)
            FillNewProgram(*f);
        else
            FillFromModel(*f, source);
        FillRbdAndSwitchPoints(*f, isNew);
        ProgramModel& m = programModel();
        // Read from the unit lists after they were filled, because only then does the stored code
        // match the position of the entry.
        f->graph->Axes().Item(1).setCaption(f->cboEinX->itemText(m.EINX));
        f->graph->Axes().Item(2).setCaption(f->cboEinY->itemText(m.EINY));
        // 6. The three window tabs. Tabs added and chosen here are no change of the current window,
        // and the type shown for window 1 below is no choice of the user.
        const QSignalBlocker tabsFilled(f->tabWindow);
        const QSignalBlocker typeFilled(f->cboFtyp);
        CommContext& ctx = commContext();
        // Removes the tab the control starts with, so that the window tabs begin at position 0.
        f->tabWindow->removeTab(0);
        for (int16_t w = 1; w <= kMeasWindowCount; ++w) {
            // The shared window number follows the loop, because functions called for a window may
            // read it.
            ctx.intWindowNo = w;
            ProgramWindowSettings& win = m.Windows[static_cast<size_t>(w - 1)];
            if (isNew)
                win.FTYP = QStringLiteral("AUS");
            fkt_ProgramAddTabsAndTabwindowDescriptionFromVarFtyp(static_cast<int16_t>(w - 1));
            PrepareWindowAnnotation(*f->graph, w);
            if (isNew) {
                // A new program has its windows switched off, and the edited mark is cleared so
                // that later limits do not reach FTRE1 and FTRE2 before the user types some.
                fkt_ProgramSetWindowActive(f, w, kWindowHidden);
                win.intWindowLimitsEdited = 0;
            } else if (win.FTYP != QLatin1String("AUS")) {
                win.intWindowActive = kTrue;
                fkt_ProgramSetWindowActive(f, w, kWindowShown);
                // Placed from the model, since the fields show a single window and hold nothing
                // for this one yet.
                fkt_ProgramSetAnnotationAndCaptionFromVar(*f->graph, w);
            } else {
                fkt_ProgramSetWindowActive(f, w, kWindowHidden);
            }
        }
        // 7. Window 1 current.
        ctx.intWindowNo = 1;
        f->tabWindow->setCurrentIndex(0);
        if (isNew) {
            fkt_ProgramSetWindowActive(f, 1, kWindowHidden);
            fkt_ProgramSetWindowFormFromVariables(1, kModeWithType);
            fkt_ProgramSetWindowCtrlsActive(kWindowHidden);
        } else {
            const uint8_t state = m.Windows[0].FTYP != QLatin1String("AUS") ? kWindowShown : kWindowHidden;
            fkt_ProgramSetWindowActive(f, 1, state);
            fkt_ProgramSetWindowFormFromVariables(1, kModeWithType);
            // From here on the fields hold window 1, so its annotation can be placed from them.
            // The fields must be filled first.
            fkt_ProgramSetAnnotationAndCaptionFromTxt(1);
            fkt_ProgramSetWindowCtrlsActive(state);
        }
        // Comes after the state of the controls was set, because it locks the sides again for
        // types that do not allow a choice.
        fkt_ProgramEnableCtrlFeinFausFromCtrlFtyp();
        // 8.
        f->txtProgramDescription->setText(m.MpDescription);
        // 9.
        fkt_MeasureShowAndScaleGraphic(f, *f->graph, 0, 0);
        fkt_MeasureRefreshWindows(*f->graph, fkt_MeasureIsDataWindowOpen());
        fkt_ProgramShowSelectedWindow();
        // 10. The stored zoom range stays in the zoom boxes also when the graph scales itself.
        SetNumber(f->txtZoomXMin, m.SCAL1);
        SetNumber(f->txtZoomXMax, m.SCAL2);
        SetNumber(f->txtZoomYMin, m.SCAL3);
        SetNumber(f->txtZoomYMax, m.SCAL4);
        // Scales the graph again now that the zoom boxes hold the stored range.
        fkt_MeasureShowAndScaleGraphic(f, *f->graph, 0, kTrue);
        // 11. and 12.
        fkt_ProgramEnableButtons(kTrue);
        changes.intProgramLoaded = kTrue;
        return kTrue;
    });
    // Reached after an error as well as after the editor was closed, so the editor is looked up
    // again here and the pointer from above is not used.
    if (result != kTrue) {
        // A program that did not open whole is neither transmitted nor saved.
        if (ProgramEditorControls* f = loadedProgramEditor()) {
            f->cmdOK->setEnabled(false);
            f->cmdSave->setEnabled(false);
        }
    }
    return result;
}

// Switches the buttons off while another editor or a measurement is at work and on again
// afterwards. What can be switched on depends on the program's source and on the Y sensor.
void fkt_ProgramEnableButtons(int16_t enabled)
{
    // The editor may have ended while a wait of its handler let events run: nothing to enable then.
    if (!loadedProgramEditor())
        return;
    TrapErrorsVoid("fkt_ProgramEnableButtons", [&] {
        ProgramEditorControls& f = Editor();
        const bool on = enabled != 0;
        for (QPushButton* b : {f.cmdSave, f.cmdOK, f.cmdCancel})
            b->setEnabled(on);
        const int16_t source = programModel().intSource;
        // These programs have no instrument behind them, so teaching, sensor test and curve
        // measurement stay off even when the others are enabled.
        if (source == kSourceNewProgram || source == kSourceFile) {
            for (QPushButton* b : {f.cmdTeachXDown, f.cmdTeachXUpper, f.cmdTeachYDown, f.cmdTeachYUpper,
                                   f.cmdSensorTestRefValX, f.cmdSensorTestRefValY})
                b->setEnabled(false);
            f.fraSensortest->setVisible(false);
            f.cmdCurveMeas->setEnabled(false);
            f.cmdSensortest->setEnabled(false);
            return;
        }
        // Without a chosen instrument the remaining buttons keep their state; Save, Transmit and
        // Cancel have been set by then.
        if (commContext().intCurrentDevice < 0)
            return;
        f.fraSensortest->setVisible(true);
        f.cmdTeachYDown->setEnabled(on);
        f.cmdSensorTestRefValY->setEnabled(on);
        // With a piezo sensor the upper Y teach button stays off here. The formatting switches it
        // on when intTeachYUpperEnabled allows it.
        if (f.cboSensorTypeY->currentText() == T(2176)) {
            f.cmdTeachYUpper->setEnabled(false);
            f.cmdSensorTestRefValY->setEnabled(false);
        } else {
            f.cmdTeachYUpper->setEnabled(on);
            f.cmdSensorTestRefValY->setEnabled(on);
        }
        for (QPushButton* b : {f.cmdTeachYDown, f.cmdTeachXDown, f.cmdTeachXUpper, f.cmdSensorTestRefValX,
                               f.cmdCurveMeas, f.cmdCurveLoad, f.cmdSensortest, f.cmdHkNew})
            b->setEnabled(on);
    });
}

// ---- The evaluation-window page ------------------------------------------------------------------

void fkt_ProgramSetWindowCtrlsActive(uint8_t state)
{
    // Selected and shown windows are treated alike: the fields open and keep their values. A state
    // other than these and hidden changes nothing.
    TrapErrorsVoid("fkt_ProgramSetWindowCtrlsActive", [&] {
        ProgramEditorControls& f = Editor();
        QWidget* const controls[] = {f.txtFgrzXMin, f.txtFgrzXMax, f.txtFgrzYMin, f.txtFgrzYMax, f.cboFein, f.cboFaus};
        if (state == kWindowSelected || state == kWindowShown) {
            for (QWidget* w : controls)
                w->setEnabled(true);
        } else if (state == kWindowHidden) {
            for (QWidget* w : controls)
                w->setEnabled(false);
            // A hidden window shows the fixed picture of a window that is off: left, right, type
            // AUS and limits of 0. Changing the type here can raise its handler, which finds type
            // 0 and leads back to the same state.
            f.cboFein->setCurrentIndex(0);
            f.cboFaus->setCurrentIndex(1);
            f.cboFtyp->setCurrentIndex(0);
            for (CWNumEdit* field : {f.txtFgrzXMin, f.txtFgrzXMax, f.txtFgrzYMin, f.txtFgrzYMax})
                field->setValue(0);
        }
    });
}

// Fits the side lists to the window type. It works from the type list and not from the model, so
// it can run before the new type is stored.
void fkt_ProgramEnableCtrlFeinFausFromCtrlFtyp()
{
    TrapErrorsVoid("fkt_ProgramEnableCtrlFeinFausFromCtrlFtyp", [&] {
        ProgramEditorControls& f = Editor();
        switch (f.cboFtyp->currentIndex()) {
        // AUS and ONLINE allow no choice of sides: entry left and exit right are set and locked.
        case 0:
        case 3:
            f.cboFaus->setCurrentIndex(1);
            f.cboFaus->setEnabled(false);
            f.cboFein->setCurrentIndex(0);
            f.cboFein->setEnabled(false);
            break;
        case 1:
            f.cboFein->setEnabled(true);
            f.cboFaus->setEnabled(true);
            break;
        // A BLOCK window has a free entry side, while the exit is fixed at position 4, EGAL.
        case 2:
            f.cboFein->setEnabled(true);
            f.cboFaus->setCurrentIndex(4);
            f.cboFaus->setEnabled(false);
            break;
        default:
            break;
        }
    });
}

void fkt_ProgramSetWindowFormFromVariables(int16_t w, int16_t mode)
{
    // Shows a stored window in the fields. Only kModeWithType touches the type list; the call made
    // after the user has chosen a type passes 0, because the model still holds the former type and
    // would undo the choice.
    TrapErrorsVoid("fkt_ProgramSetWindowFormFromVariables", [&] {
        if (w < 1 || w > kMeasWindowCount)
            RaiseRuntimeError(kErrSubscript);
        ProgramEditorControls& f = Editor();
        const ProgramWindowSettings& win = programModel().Windows[static_cast<size_t>(w - 1)];
        if (mode == kModeWithType)
            Choose(f.cboFtyp, ProgramFtypIndex(win.FTYP));
        f.cboFein->setCurrentIndex(ProgramFeinIndex(win.FEIN));
        f.cboFaus->setCurrentIndex(ProgramFausIndex(win.FAUS));
        // A window that is off shows zeros instead of the limits stored for it.
        const bool off = win.FTYP == QLatin1String("AUS");
        SetNumber(f.txtFgrzXMin, off ? 0.0F : win.FGRZ1);
        SetNumber(f.txtFgrzXMax, off ? 0.0F : win.FGRZ2);
        SetNumber(f.txtFgrzYMin, off ? 0.0F : win.FGRZ3);
        SetNumber(f.txtFgrzYMax, off ? 0.0F : win.FGRZ4);
    });
}

void fkt_ProgramAddTabsAndTabwindowDescriptionFromVarFtyp(int16_t i)
{
    TrapErrorsVoid("fkt_ProgramAddTabsAndTabwindowDescriptionFromVarFtyp", [&] {
        // The number counts from 0 here, unlike the window numbers in other functions, so 0 to 2
        // are accepted for three windows.
        if (i < 0 || i >= kMeasWindowCount)
            RaiseRuntimeError(kErrSubscript);
        ProgramEditorControls& f = Editor();
        // Every window gets its tab, whatever its type keyword: the tab positions are the window numbers.
        auto* tab = new QWidget;
        tab->setObjectName(QStringLiteral("Window%1").arg(i));
        f.tabWindow->insertTab(i, tab, ProgramWindowTabCaption(i, programModel().Windows[static_cast<size_t>(i)].FTYP));
    });
}

void fkt_ProgramSetAnnotationAndCaptionFromTxt(int16_t windowNo)
{
    TrapErrorsVoid("fkt_ProgramSetAnnotationAndCaptionFromTxt", [&] {
        ProgramEditorControls& f = Editor();
        // Annotation numbers count from 1 and are those of the windows.
        CWAnnotation& a = f.graph->Annotations().Item(windowNo);
        // The fields hold axis values, so the coordinate kind is set before they are handed over.
        a.setCoordinateKind(kCoordAxis);
        const std::vector<double> x{f.txtFgrzXMin->Value(), f.txtFgrzXMax->Value()};
        const std::vector<double> y{f.txtFgrzYMin->Value(), f.txtFgrzYMax->Value()};
        // The caption sits at the corner of the largest X and the smallest Y. The fields should be
        // in order before, or it would be placed at another corner.
        a.Caption().SetPosition(x[1], y[0]);
        a.Shape().SetCoordinates(x, y);
    });
}

// Marks the window of the current tab on the graph. Other modules can call it with no editor open,
// which is why it returns quietly instead of raising an error.
void fkt_ProgramShowSelectedWindow()
{
    ProgramEditorControls* f = loadedProgramEditor();
    if (!f)
        return;
    CWGraph& graph = *f->graph;
    const int32_t colour = appSettings().lngWindowColor1;
    const bool windowsPage = f->SSTab2->currentIndex() == 1;
    // On the window page the mouse works on the annotations; on the other pages it moves the
    // visible section.
    graph.setTrackMode(windowsPage ? kTrackEventsAndDrag : kTrackPanXY);
    const int selected = f->tabWindow->currentIndex() + 1;
    // Limited by both counts, so a graph with fewer annotations than windows is not read past its
    // end.
    for (int32_t i = 1; i <= kMeasWindowCount && i <= graph.Annotations().Count(); ++i) {
        CWAnnotation& a = graph.Annotations().Item(i);
        const bool highlight = windowsPage && i == selected;
        const int32_t c = highlight ? kSelectedWindowColor : colour;
        a.Shape().setLineColor(c);
        a.Caption().setColor(c);
        a.Arrow().setColor(c);
        // Only the highlighted window reacts to the mouse, so dragging cannot catch another window
        // lying over or under it.
        a.setEnabled(highlight);
    }
}

namespace {

/// Keywords of the window type and side lists, by list position.
constexpr const char* kFtypKeywords[] = {"AUS", "DURCH", "BLOCK", "ONLINE"};
// Written to the model by position. The order must be that of the side lists and of the keywords
// in ProgramFeinIndex and ProgramFausIndex, or a side would be read back as another one.
constexpr const char* kSideKeywords[] = {"LINKS", "RECHTS", "OBEN", "UNTEN", "EGAL"};

/// The window settings of index i (0 to 2); another index raises the subscript error.
ProgramWindowSettings& WindowAt(int16_t i)
{
    if (i < 0 || i >= kMeasWindowCount)
        RaiseRuntimeError(kErrSubscript);
    return programModel().Windows[static_cast<size_t>(i)];
}

}  // namespace

void fkt_ProgramSetVarFtypFromCtrlFtyp(int16_t i)
{
    TrapErrorsVoid("fkt_ProgramSetVarFtypFromCtrlFtyp", [&] {
        ProgramEditorControls& f = Editor();
        ProgramWindowSettings& win = WindowAt(i);
        const int type = f.cboFtyp->currentIndex();
        // Without a choice the stored type is kept. The test also guards the access to the keyword
        // table.
        if (type < 0 || type > 3)
            return;
        // Switching off also hides the annotation, under the shared window number, so that number
        // must still belong to the window being stored.
        if (type == 0)
            fkt_ProgramSetWindowActive(&f, commContext().intWindowNo, kWindowHidden);
        win.FTYP = QLatin1String(kFtypKeywords[type]);
    });
}

// Stores the two sides independently: if one list has no choice, its stored side stays and the
// other is still written.
void fkt_ProgramSetVarFeinFausFromCtrlFeinFaus(int16_t i)
{
    TrapErrorsVoid("fkt_ProgramSetVarFeinFausFromCtrlFeinFaus", [&] {
        ProgramEditorControls& f = Editor();
        ProgramWindowSettings& win = WindowAt(i);
        const int entry = f.cboFein->currentIndex();
        if (entry >= 0 && entry <= 4)
            win.FEIN = QLatin1String(kSideKeywords[entry]);
        const int exit = f.cboFaus->currentIndex();
        if (exit >= 0 && exit <= 4)
            win.FAUS = QLatin1String(kSideKeywords[exit]);
    });
}

void fkt_ProgramSetVarFgrzFromCtrlFgrz(int16_t i)
{
    TrapErrorsVoid("fkt_ProgramSetVarFgrzFromCtrlFgrz", [&] {
        // A number past the last window is passed over in silence, while a negative one goes on to
        // WindowAt and raises the subscript error.
        if (i >= kMeasWindowCount)
            return;
        ProgramEditorControls& f = Editor();
        ProgramWindowSettings& win = WindowAt(i);
        win.FGRZ1 = FieldNumber(f.txtFgrzXMin);
        win.FGRZ2 = FieldNumber(f.txtFgrzXMax);
        win.FGRZ3 = FieldNumber(f.txtFgrzYMin);
        win.FGRZ4 = FieldNumber(f.txtFgrzYMax);
        // Once the user has edited the limits, FTRE1 and FTRE2 follow the Y limits: 10 and 20 are
        // stored in both pairs. Until then they keep their own values.
        if (win.intWindowLimitsEdited == kTrue) {
            win.FTRE1 = win.FGRZ3;
            win.FTRE2 = win.FGRZ4;
        }
    });
}

// Stores the controls under the window they belong to and then makes the current tab's window the
// shared one. It is called when the tab has already changed, so the old number exists only in
// intWindowNo.
void fkt_ProgramGetWindowSettings()
{
    TrapErrorsVoid("fkt_ProgramGetWindowSettings", [&] {
        ProgramEditorControls& f = Editor();
        CommContext& ctx = commContext();
        const int16_t o = ctx.intWindowNo;
        const auto i = static_cast<int16_t>(o - 1);
        // The type goes first, because the test below reads it back from the model to decide
        // whether the window is active.
        fkt_ProgramSetVarFtypFromCtrlFtyp(i);
        fkt_ProgramSetVarFeinFausFromCtrlFeinFaus(i);
        fkt_ProgramSetVarFgrzFromCtrlFgrz(i);
        ProgramWindowSettings& win = WindowAt(i);
        if (win.FTYP == QLatin1String("AUS")) {
            win.intWindowActive = 0;
            fkt_ProgramSetWindowActive(&f, o, kWindowHidden);
        } else {
            win.intWindowActive = kTrue;
            fkt_ProgramSetWindowActive(&f, o, kWindowShown);
        }
        // Moved at the very end, since the steps above and the functions they call still need the
        // number of the window being left.
        ctx.intWindowNo = static_cast<int16_t>(f.tabWindow->currentIndex() + 1);
    });
}

void fkt_ProgramSetTabwindowDescriptionFromVarFtyp(int16_t windowNo)
{
    TrapErrorsVoid("fkt_ProgramSetTabwindowDescriptionFromVarFtyp", [&] {
        Q_UNUSED(windowNo);
        ProgramEditorControls& f = Editor();
        // Type and tab are both read from the controls, so the caption can show a type that the
        // model does not hold yet.
        const int type = f.cboFtyp->currentIndex();
        const int tab = f.tabWindow->currentIndex();
        if (type < 0 || type > 3 || tab < 0)
            return;
        f.tabWindow->setTabText(tab, ProgramWindowTabCaption(tab, QLatin1String(kFtypKeywords[type])));
    });
}

// Gives a newly switched-on window a visible place, shifted by its number so that windows do not
// cover each other. With both axes from 0 to 100, window 1 spans 20 to 30 in X, window 2 spans 40
// to 50 and window 3 spans 60 to 70, each from 10 to 20 in Y.
void fkt_ProgramSetWindowCtrlStartValues(int16_t windowNo)
{
    TrapErrorsVoid("fkt_ProgramSetWindowCtrlStartValues", [&] {
        ProgramEditorControls& f = Editor();
        EditorChanges& changes = editorChanges();
        // The limit fields' own handling stays out while they are set.
        changes.intProgramLoaded = 0;
        const CWAxis& x = f.graph->Axes().Item(1);
        const CWAxis& y = f.graph->Axes().Item(2);
        // A tenth of the visible axis, so the size fits the present zoom and not a fixed unit.
        const float sX = CSng((x.Maximum() - x.Minimum()) / 10.0);
        const double left = x.Minimum() + std::fabs(2.0F * static_cast<float>(windowNo) * sX);
        f.txtFgrzXMin->setValue(left);
        f.txtFgrzXMax->setValue(left + std::fabs(sX));
        const float sY = CSng((y.Maximum() - y.Minimum()) / 10.0);
        // The Y place does not depend on the window number: one tenth above the lower end, and one
        // tenth high.
        f.txtFgrzYMin->setValue(y.Minimum() + std::fabs(sY));
        f.txtFgrzYMax->setValue(y.Minimum() + std::fabs(2.0F * sY));
        changes.intProgramLoaded = kTrue;
    });
}

// Carries out a new choice in the type list: limits, annotation, field states, tab caption and
// finally the stored type.
void fkt_ProgramGetCompleteWindowSettings()
{
    TrapErrorsVoid("fkt_ProgramGetCompleteWindowSettings", [&] {
        ProgramEditorControls& f = Editor();
        const int16_t w = commContext().intWindowNo;
        const int type = f.cboFtyp->currentIndex();
        if (w >= 1) {
            ProgramWindowSettings& win = WindowAt(static_cast<int16_t>(w - 1));
            if (type >= 1) {
                // A window already active keeps its stored limits when its type changes, say from
                // DURCH to BLOCK. One that was off gets start values, even if the model still
                // holds older limits.
                if (win.intWindowActive == kTrue) {
                    fkt_ProgramSetWindowFormFromVariables(w, 0);
                } else {
                    fkt_ProgramSetWindowCtrlStartValues(w);
                    // The start values were set with the field handlers switched off, so they have
                    // to be copied to the model here.
                    fkt_ProgramSetVarFgrzFromCtrlFgrz(static_cast<int16_t>(w - 1));
                }
                // After either branch the fields hold the right limits, and the annotation is
                // drawn from them.
                fkt_ProgramSetAnnotationAndCaptionFromTxt(w);
                fkt_ProgramSetWindowActive(&f, w, kWindowSelected);
                fkt_ProgramSetWindowCtrlsActive(kWindowSelected);
                win.intWindowActive = kTrue;
            } else if (type == 0) {
                // Clearing the mark makes the window begin with start values when it is switched
                // on again.
                win.intWindowActive = 0;
                fkt_ProgramSetWindowActive(&f, w, kWindowHidden);
                fkt_ProgramSetWindowCtrlsActive(kWindowHidden);
            }
            fkt_ProgramSetTabwindowDescriptionFromVarFtyp(w);
        }
        // Runs after the field states above, which open both side lists without regard to the
        // type.
        fkt_ProgramEnableCtrlFeinFausFromCtrlFtyp();
        if (w >= 1)
            fkt_ProgramSetVarFtypFromCtrlFtyp(static_cast<int16_t>(w - 1));
        fkt_MeasureShowAndScaleGraphic(&f, *f.graph, 0, 0);
    });
}

// Handles a change of tab: stores the window being left, then shows the one now in front. Change
// tracking should be off during the call, because the fields pass from one window's values to the
// other's.
void fkt_ProgramGetAndSetWindowsValues(int16_t previousWindowNo)
{
    TrapErrorsVoid("fkt_ProgramGetAndSetWindowsValues", [&] {
        ProgramEditorControls& f = Editor();
        // With no window before there is nothing to store, and only the side lists are adjusted.
        if (previousWindowNo >= 1) {
            fkt_ProgramGetWindowSettings();
            // Read after the call above, which has moved the number to the new tab.
            const int16_t n = commContext().intWindowNo;
            if (WindowAt(static_cast<int16_t>(n - 1)).intWindowActive == kTrue) {
                fkt_ProgramSetWindowFormFromVariables(n, kModeWithType);
                fkt_ProgramSetAnnotationAndCaptionFromTxt(n);
                // The state follows what the type list shows after the filling, so a window
                // without a type is treated as hidden.
                const uint8_t state = f.cboFtyp->currentIndex() >= 1 ? kWindowSelected : kWindowHidden;
                fkt_ProgramSetWindowActive(&f, n, state);
                fkt_ProgramSetWindowCtrlsActive(state);
            } else {
                // An inactive window shows the choices of one that is off. Its limit fields are
                // not set here directly.
                f.cboFtyp->setCurrentIndex(0);
                f.cboFein->setCurrentIndex(0);
                f.cboFaus->setCurrentIndex(1);
            }
        }
        fkt_ProgramEnableCtrlFeinFausFromCtrlFtyp();
    });
}

// The way back from a drawn or dragged rectangle to the fields, the counterpart of
// fkt_ProgramSetAnnotationAndCaptionFromTxt. Callers set intProgramLoaded to 0 before, or the
// first field written would start its own handling with the other three still old.
void fkt_ProgramSetTxtFromAnnotation(int16_t windowNo)
{
    TrapErrorsVoid("fkt_ProgramSetTxtFromAnnotation", [&] {
        ProgramEditorControls& f = Editor();
        CWAnnotation& a = f.graph->Annotations().Item(windowNo);
        a.setCoordinateKind(kCoordAxis);
        const std::vector<double> x = a.Shape().XCoordinates();
        const std::vector<double> y = a.Shape().YCoordinates();
        // Two corner values per direction are needed; with fewer the reads below would go past the
        // end, so the subscript error is raised instead.
        if (x.size() < 2 || y.size() < 2)
            RaiseRuntimeError(kErrSubscript);
        // The caption follows to the same corner that is used when the fields place the window.
        a.Caption().SetPosition(x[1], y[0]);
        f.txtFgrzXMin->setValue(x[0]);
        f.txtFgrzXMax->setValue(x[1]);
        f.txtFgrzYMin->setValue(y[0]);
        f.txtFgrzYMax->setValue(y[1]);
    });
}

// ---- Wiring --------------------------------------------------------------------------------------

void sub_ProgramRegisterEditor()
{
    // Hands the editor's functions to modules that must not depend on it. They may call them at
    // any time, so the calls that need an editor check for one first.
    ProgramEditorSeam& seam = programEditorSeam();
    seam.formLoad = [](int16_t& source) { return fkt_ProgramFormLoad(source); };
    seam.setDialogControlFormat = []() -> int16_t {
        if (loadedProgramEditor())
            fkt_ProgramSetDialogControlFormat();
        // Answers kTrue with no editor open as well: nothing to format does not count as a
        // failure.
        return kTrue;
    };
    seam.showProgramName = [](const QString& name) {
        if (ProgramEditorControls* f = loadedProgramEditor())
            f->txtProgram->setText(name);
    };
    ProgramEditorLink& link = programEditorLink();
    link.form = []() -> QWidget* { return loadedProgramEditor(); };
    // fkt_ProgramEnableButtons makes the same check itself; here it keeps the call from going out
    // at all.
    link.fkt_ProgramEnableButtons = [](int16_t enabled) {
        if (loadedProgramEditor())
            fkt_ProgramEnableButtons(enabled);
    };
    // The check avoids an error from Editor() when the editor was closed before the caller
    // finished.
    link.fkt_ProgramSetWindowFormFromVariables = [](int16_t w, int16_t mode) {
        if (loadedProgramEditor())
            fkt_ProgramSetWindowFormFromVariables(w, mode);
    };
    // Needs no check here, because the function itself returns when no editor is loaded.
    link.fkt_ProgramShowSelectedWindow = [] { fkt_ProgramShowSelectedWindow(); };
}

}  // namespace tormelle
