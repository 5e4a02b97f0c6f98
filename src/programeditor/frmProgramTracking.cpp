// The editor's change tracking: each parameter control stores its value when it gets the focus and,
// when its value changes, hands the stored and the new value with its group's flag to the check
// procedures, which mark the group and the status bar. Most changes also re-run the formatting of
// the dependent controls, before or after the check.

#include "programeditor/frmProgram.h"

#include "graph/CWNumEdit.h"
#include "graph/CWSlide.h"
#include "link/CommContext.h"
#include "curveview/modProgramStatusBar.h"
#include "programeditor/modProgram.h"
#include "records/ProgramModel.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modFormatCheck.h"
#include "toolbox/modEventPasses.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

#include <cmath>

namespace tormelle {

namespace {

constexpr uint8_t kStateChanged = 1;

/// When a change handler re-runs the formatting of the dependent controls.
enum class Format { None, Before, After };

// Change flag of one parameter group. The controls connected here use groups 1, 2, 3, 4 and 6;
// group 5 belongs to the evaluation windows. fkt_ProgramFormLoad clears groups 1 to 6.
int16_t& Flag(int group) { return editorChanges().intProgramChanged[static_cast<size_t>(group)]; }

// Up to 15 significant digits, so a change that the field's display format rounds away is still
// seen as a difference.
QString NumberText(const CWNumEdit* field) { return QString::number(field->Value(), 'g', 15); }
QString StateText(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
int16_t OptionValue(const QRadioButton* option) { return option->isChecked() ? kTrue : 0; }

/// The length and character rule of a name or unit box; the accepted text goes into kept.
void CheckLength(QLineEdit* box, int16_t maxLength, QString& kept)
{
    // The rule works on a copy of text and cursor position, and the result goes back to the box in
    // one step, so a correction while typing can keep the cursor in place.
    TextBoxState state;
    state.text = box->text();
    state.cursorPosition = box->cursorPosition();
    sub_FormatCheckTxtLen(state, maxLength, kept, true);
    sub_FormatTakeCheckedText(box, state);
}

}  // namespace

// Marks a group when an index or option differs from the value stored at the focus. The flag is
// set here but not cleared: going from 2 to 3 and back to 2 leaves the group marked.
void frmProgram::fktProgramCheckControlValue(int16_t& gotFocusValue, int16_t& lostFocusValue, int16_t& flag)
{
    // While the editor is being filled the controls change without the user, so nothing is marked.
    if (editorChanges().intProgramLoaded == 0)
        return;
    if (gotFocusValue == lostFocusValue)
        return;
    flag = kTrue;
    fkt_ProgramStatusBarProgramChanged(this, kStateChanged, commContext().intCurrentDevice, programModel().intSource);
}

// The same check for values kept as text. The answer is kTrue only when a difference was found and
// marked; txtFgrz_Change uses it to decide whether the window limits count as edited.
int16_t frmProgram::fktProgramCheckControlString(QString& gotFocusString, QString& lostFocusString, int16_t& flag)
{
    if (editorChanges().intProgramLoaded == 0)
        return 0;
    if (lostFocusString == gotFocusString)
        return 0;
    flag = kTrue;
    fkt_ProgramStatusBarProgramChanged(this, kStateChanged, commContext().intCurrentDevice, programModel().intSource);
    return kTrue;
}

// Keeps one handler per control: a second call for the same control replaces the first. The
// handler runs from eventFilter, so the control must also report its events to this object.
void frmProgram::onFocus(QObject* control, std::function<void()> handler)
{
    control->installEventFilter(this);
    m_focusIn.insert(control, std::move(handler));
}

// Serves the stored focus handlers, the drop onto fraSchaRef and the press on optAutozoom. The
// event is passed on afterwards, so the control still behaves as usual.
bool frmProgram::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto it = m_focusIn.find(watched); it != m_focusIn.end())
            it.value()();
    } else if (event->type() == QEvent::FocusOut) {
        if (auto it = m_focusOut.find(watched); it != m_focusOut.end())
            it.value()();
    } else if (watched == fraSchaRef && event->type() == QEvent::DragEnter) {
        // Qt delivers a drop only to a widget that accepted the drag on entering, so without this
        // the branch below would not be reached.
        static_cast<QDragEnterEvent*>(event)->acceptProposedAction();
    } else if (watched == fraSchaRef && event->type() == QEvent::Drop) {
        fkt_ProgramSetDialogControlFormat();
    } else if (watched == optAutozoom && event->type() == QEvent::MouseButtonPress) {
        // The automatic zoom acts on the press, before the option changes.
        optAutozoom_MouseDown();
    }
    return QWidget::eventFilter(watched, event);
}

// Connects the parameter controls through a few local helpers. The helpers capture by reference
// and run only within this call, while the handlers they connect outlive it and therefore copy
// checkValue, checkString and formatIf by value.
void frmProgram::connectTracking()
{
    const auto checkValue = [this](int16_t now, int group) { fktProgramCheckControlValue(intGotFocusValue, now, Flag(group)); };
    const auto checkString = [this](QString now, int group) { fktProgramCheckControlString(strGotFocusString, now, Flag(group)); };
    const auto formatIf = [](Format when, Format at) {
        if (when == at)
            fkt_ProgramSetDialogControlFormat();
    };

    // Lists: the index.
    const auto list = [&, this](QComboBox* box, int group, Format when, bool focus = true) {
        if (focus)
            onFocus(box, [this, box] { intGotFocusValue = static_cast<int16_t>(box->currentIndex()); });
        // The index is compared with the one stored at the focus, not with the previous one, so
        // several steps through the list count as one change from the starting point.
        connect(box, &QComboBox::currentIndexChanged, this, [=](int index) {
            // Formatting may itself change dependent controls; with Before it is finished when the
            // check tells the status bar.
            formatIf(when, Format::Before);
            checkValue(static_cast<int16_t>(index), group);
            formatIf(when, Format::After);
        });
    };
    for (QComboBox* box : {cboSensorTypeX, cboSensorRangeX, cboEinX, cboFilX, cboSensorTypeY, cboEinY, cboFilY})
        list(box, 1, Format::Before);
    list(cboINVX, 1, Format::None);
    list(cboINVY, 1, Format::None);
    list(cboPiezoRangeY, 1, Format::Before, false);
    for (QComboBox* box : {cboMfkt, cboUkpt, cboStmd, cboBzug})
        list(box, 3, Format::Before);
    list(cboTaraSps, 3, Format::None);
    list(cboRbdk, 2, Format::None);

    // Excitation options: the option state.
    for (QRadioButton* option : {optExcitationY1, optExcitationY2}) {
        onFocus(option, [this, option] { intGotFocusValue = OptionValue(option); });
        connect(option, &QRadioButton::toggled, this, [=](bool on) {
            // Choosing one option of a pair raises toggled for both. Acting only on the one
            // switched on handles the choice once.
            if (!on)
                return;
            fkt_ProgramSetDialogControlFormat();
            checkValue(kTrue, 1);
        });
    }
    // Switch-point options: the option state as text.
    for (QRadioButton* option : {optSchaCanalX, optSchaCanalY, optSchbCanalX, optSchbCanalY, optSchaRefAbsolute,
                                 optSchaRefTrigger, optSchbRefAbsolute, optSchbRefTrigger}) {
        onFocus(option, [this, option] { strGotFocusString = StateText(option->isChecked()); });
        connect(option, &QRadioButton::toggled, this, [=](bool on) {
            // Only the option switched on is handled. It compares "1" with the state stored at its
            // focus, so an option that was already on then does not count as changed.
            if (!on)
                return;
            fkt_ProgramSetDialogControlFormat();
            checkString(StateText(true), 6);
        });
    }
    fraSchaRef->setAcceptDrops(true);
    fraSchaRef->installEventFilter(this);

    // Numeric fields: the value as text, or the text shown.
    const auto number = [&, this](CWNumEdit* field, int group, Format when, bool shown, bool absolute) {
        // The focus value is stored in the same form in which the change handler compares it,
        // either the shown text or the full number; mixing the two would report differences that
        // are none.
        onFocus(field->lineEdit(), [this, field, shown] { strGotFocusString = shown ? field->Text() : NumberText(field); });
        connect(field, &CWNumEdit::ValueChanged, this, [=](double value) {
            // A negative entry is turned positive, -1.5 into 1.5. The check below reads the field
            // again instead of using the value passed in, so it sees the corrected number.
            if (absolute && value < 0)
                field->setValue(std::fabs(value));
            formatIf(when, Format::Before);
            checkString(shown ? field->Text() : NumberText(field), group);
            formatIf(when, Format::After);
        });
    };
    // Has to come before the assignment below, which replaces the focus handler that this call
    // enters for the same line edit.
    number(txtYdmsRating, 1, Format::After, false, true);
    // The rated sensitivity lets pending messages run before it takes its focus value.
    m_focusIn[txtYdmsRating->lineEdit()] = [this] {
        // When the editor has ended during the pending events, the field no longer exists and must
        // not be read.
        if (!ProcessPendingEventsKeeps(this))
            return;
        strGotFocusString = NumberText(txtYdmsRating);
    };
    number(txtYdmsEnd, 1, Format::After, false, false);
    number(txtYdmsUse, 1, Format::After, false, false);
    for (CWNumEdit* field : {txtSkaxLow, txtSkaxHigh, txtKalxLow, txtKalxHigh, txtSkayLow, txtSkayHigh})
        number(field, 1, Format::None, false, false);
    number(txtKalyLow, 1, Format::Before, false, false);
    number(txtKalyHigh, 1, Format::Before, false, false);
    for (CWNumEdit* field : {txtRast, txtTrgp, txtStart, txtStop})
        number(field, 3, Format::None, true, false);
    number(txtSensorTestRefValX, 4, Format::None, true, false);
    number(txtSensorTestRefValY, 4, Format::None, true, false);
    number(txtSensorTestTolValX, 4, Format::None, true, true);
    number(txtSensorTestTolValY, 4, Format::None, true, true);
    number(txtSchaValue, 6, Format::None, true, false);
    number(txtSchbValue, 6, Format::None, true, false);
    // The clinch thickness page: unsent edits there are tracked as well, so that closing asks first.
    for (CWNumEdit* field : {txtRBWE, txtRbdGrenzeMin, txtRbdGrenzeMax, txtRbdGrenzeWarnMin, txtRbdGrenzeWarnMax,
                             txtBPWE, txtBPYSWert, txtBpdGrenzeMin, txtBpdGrenzeMax, txtBpdGrenzeWarnMin,
                             txtBpdGrenzeWarnMax})
        number(field, 2, Format::None, true, false);

    // Check boxes: the state as text.
    const auto check = [&, this](QCheckBox* box, int group, Format when) {
        onFocus(box, [this, box] { strGotFocusString = StateText(box->isChecked()); });
        connect(box, &QCheckBox::toggled, this, [=](bool on) {
            formatIf(when, Format::Before);
            checkString(StateText(on), group);
        });
    };
    // The boxes are numbered from 1 to 8, as in the model's MFRE_MESS.
    for (int i = 1; i <= 8; ++i) {
        QCheckBox* box = chkM[static_cast<size_t>(i)];
        check(box, 2, Format::Before);
        // Leaving a measuring-menu box always marks the program changed.
        m_focusOut.insert(box, [this] {
            // No comparison is made: the group is marked on leaving even if the box was not
            // switched.
            Flag(2) = kTrue;
            fkt_ProgramSetDialogControlFormat();
            fkt_ProgramStatusBarProgramChanged(this, kStateChanged, commContext().intCurrentDevice,
                                               programModel().intSource);
        });
    }
    check(chkTransmitterX, 1, Format::None);
    check(chkTransmitterY, 1, Format::None);
    for (QCheckBox* box : {chkRBFU, chkRBBE, chkBPFU, chkBPBE})
        check(box, 2, Format::None);

    // Data reduction: the slider position.
    onFocus(sliMred, [this] { intGotFocusValue = CInt(sliMred->Value()); });
    connect(sliMred, &CWSlide::ValueChanged, this, [=, this] {
        subProgramShowDataReductionText();
        // The position is compared as a whole number, so a movement within the same number is not
        // a change.
        checkValue(CInt(sliMred->Value()), 2);
    });

    // Name and unit boxes: length and character rule, then the check.
    onFocus(txtUnitUserX, [this] { strGotFocusString = txtUnitUserX->text(); });
    connect(txtUnitUserX, &QLineEdit::textChanged, this, [=, this] {
        // The rule may alter the text, so the check reads the box afterwards. The accepted text
        // lands in BDEX, which the formatting then shows as the first entry of the X unit list.
        CheckLength(txtUnitUserX, 4, programModel().BDEX);
        checkString(txtUnitUserX->text(), 1);
        fkt_ProgramSetDialogControlFormat();
    });
    connect(txtUnitUserX, &QLineEdit::editingFinished, this, [] { fkt_ProgramSetDialogControlFormat(); });
    onFocus(txtUnitUserY, [this] { strGotFocusString = txtUnitUserY->text(); });
    connect(txtUnitUserY, &QLineEdit::textChanged, this, [=, this] {
        CheckLength(txtUnitUserY, 4, programModel().BDEY);
        checkString(txtUnitUserY->text(), 1);
        fkt_ProgramSetDialogControlFormat();
    });
    connect(txtProgram, &QLineEdit::textChanged, this, [=, this] {
        // Stores the accepted name in PNAM first, because the caption set below is built from it.
        CheckLength(txtProgram, 12, programModel().PNAM);
        checkString(txtProgram->text(), 2);
        subProgramSetCaption(programModel().intSource, commContext().intCurrentDevice);
    });
    onFocus(txtProgramDescription, [this] { strGotFocusString = txtProgramDescription->text(); });
    connect(txtProgramDescription, &QLineEdit::textChanged, this,
            [=](const QString& text) { checkString(text, 2); });
}

}  // namespace tormelle
