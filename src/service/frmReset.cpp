/*
 * Lets the user tick measurement programs and then starts one of two sequences on them; the Kind
 * given to the constructor selects the texts, the question and the sequence. Clicks on the boxes
 * only keep the "all" box and the start button in step with the selection. The boxes are read
 * afresh when the start is confirmed and go to the sequence as eight flags, together with the
 * slot. Message boxes and sequences can outlive the dialog, which deletes itself on closing, so a
 * QPointer is tested before members are used again.
 */
#include "service/frmReset.h"

#include "devices/modDeviceReady.h"
#include "devices/modReservation.h"
#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "records/DeviceSlot.h"
#include "service/modProgramReset.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/ModalDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tormelle {

// The slot is copied once, so the ready check, the sequence and the release in done() all address
// the same device even if the current device changes while the dialog is open.
frmReset::frmReset(Kind kind, QWidget* parent)
    : FormDialog(parent, kind == Kind::DefaultInit ? QStringLiteral("frmReset") : QStringLiteral("frmStatisticReset"),
                 true),
      m_kind(kind),
      m_slot(commContext().intCurrentDevice)
{
    sub_SystemDialogOpened(this);
    setAttribute(Qt::WA_DeleteOnClose);
    labStation = new QLabel(this);
    labStation->setObjectName(QStringLiteral("labStation"));
    fraPrograms = new QGroupBox(this);
    fraPrograms->setObjectName(QStringLiteral("fraPrograms"));
    auto* grid = new QGridLayout(fraPrograms);
    for (int k = 0; k < kResetPrograms; ++k) {
        auto* box = new QCheckBox(fraPrograms);
        box->setObjectName(QStringLiteral("chkProgram_%1").arg(k));
        chkProgram[static_cast<size_t>(k)] = box;
        // Fills the boxes column by column, four to a column: program 5 goes to row 5 % 4 = 1,
        // column 5 / 4 = 1. Row 4 stays free for the "all" box, which spans both columns.
        grid->addWidget(box, k % 4, k / 4);
        // Qt emits clicked for the user's action but not for setChecked(), so boxes that the
        // handlers tick themselves do not come back through this connection.
        connect(box, &QCheckBox::clicked, this, [this, k] { chkProgram_Click(k); });
    }
    chkAllPrograms = new QCheckBox(fraPrograms);
    chkAllPrograms->setObjectName(QStringLiteral("chkAllPrograms"));
    grid->addWidget(chkAllPrograms, 4, 0, 1, 2);
    cmdStartReset = new QPushButton(this);
    cmdStartReset->setObjectName(QStringLiteral("cmdStartReset"));
    // Nothing is ticked yet, so there is nothing to start. Cancel is the default button, so Enter
    // does not start a reset by accident.
    cmdStartReset->setEnabled(false);
    cmdStartReset->setAutoDefault(false);
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setDefault(true);
    cmdHelp = new QPushButton(QStringLiteral("?"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdStartReset);
    buttons->addWidget(cmdHelp);
    buttons->addStretch();
    buttons->addWidget(cmdCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(labStation);
    main->addWidget(fraPrograms);
    main->addLayout(buttons);

    connect(chkAllPrograms, &QCheckBox::clicked, this, &frmReset::chkAllPrograms_Click);
    connect(cmdStartReset, &QPushButton::clicked, this, &frmReset::cmdStartReset_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmReset::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmReset::cmdHelp_Click);

    enterOwner(0);
    const QString caption =
        fkt_SystemGetText(kind == Kind::DefaultInit ? kTextDefaultInitTitle : kTextStatResetTitle);
    setWindowTitle(caption);
    QString station;
    QString serial;
    // The slot index may lie outside the device list; then station and serial number stay empty in
    // the heading instead of being read from a slot that does not exist.
    if (m_slot >= 0 && m_slot < deviceList().capacity()) {
        station = deviceList().slot(m_slot).strCaption;
        serial = deviceList().slot(m_slot).strSerialNo;
    }
    labStation->setText(caption + QStringLiteral(" '") + fkt_SystemGetText(kTextResetStation) + QLatin1Char(' ')
                        + station + QStringLiteral("'  (") + serial + QLatin1Char(')'));
    fraPrograms->setTitle(fkt_SystemGetText(kTextResetProgramSelection));
    for (int k = 0; k < kResetPrograms; ++k)
        chkProgram[static_cast<size_t>(k)]->setText(fkt_SystemGetText(kTextResetProgram) + QLatin1Char(' ')
                                                    + QString::number(k));
    chkAllPrograms->setText(fkt_SystemGetText(kTextResetAllPrograms));
    cmdStartReset->setText(fkt_SystemGetText(kTextResetPerform));
    cmdCancel->setText(fkt_SystemGetText(kTextResetQuit));
    setDesignSize(kWidth, kHeight);
}

frmReset::~frmReset() = default;

void frmReset::chkAllPrograms_Click()
{
    if (m_guard)
        return;
    m_guard = true;
    const bool all = chkAllPrograms->isChecked();
    // All boxes take the state of the "all" box, so the start button can follow that one state:
    // ticking it selects all eight programs, clearing it leaves none selected.
    cmdStartReset->setEnabled(all);
    for (QCheckBox* box : chkProgram)
        box->setChecked(all);
    m_guard = false;
}

void frmReset::chkProgram_Click(int)
{
    if (m_guard)
        return;
    m_guard = true;
    // The index of the clicked box is not needed, because the state of the start button and of the
    // "all" box is worked out from all eight boxes together.
    ProgramSelection programs{};
    for (int k = 0; k < kResetPrograms; ++k)
        programs[static_cast<size_t>(k)] = chkProgram[static_cast<size_t>(k)]->isChecked();
    const ResetSelectionState state = fkt_ResetSelectionAfterProgramClick(programs);
    cmdStartReset->setEnabled(state.startEnabled);
    chkAllPrograms->setChecked(state.allPrograms);
    m_guard = false;
}

void frmReset::cmdStartReset_Click()
{
    TrapErrorsVoid("frmReset::cmdStartReset_Click", [&] {
        if (m_kind == Kind::DefaultInit)
            startDefaultInit();
        else
            startStatisticReset();
    });
}

void frmReset::startDefaultInit()
{
    // Tested before the question is asked, so the user is not made to confirm a reset that cannot
    // begin.
    if (fkt_DataCheckDeviceReady(m_slot) != kReadyGoOn)
        return;
    const QString title = fkt_SystemGetText(kTextDefaultInitTitle);
    const QString question =
        fkt_SystemGetText(kTextDefaultInitQuestion) + kLineBreak + fkt_SystemGetText(kTextDefaultInitLost);
    // vbDefaultButton2 puts the focus on No, so pressing Enter in the warning leaves the
    // instrument as it is.
    if (uiServices().msgBox(question, vbYesNo | vbExclamation | vbDefaultButton2, title) != vbYes)
        return;
    const QPointer<frmReset> self(this);
    // Disables the whole dialog, so neither the selection nor the buttons can be used while the
    // sequence runs.
    setEnabled(false);
    uiServices().setBusyCursor(true);
    ProgramSelection programs{};
    for (int k = 0; k < kResetPrograms; ++k)
        programs[static_cast<size_t>(k)] = chkProgram[static_cast<size_t>(k)]->isChecked();
    const bool done = fkt_ServiceDefaultInit(m_slot, programs) == kLinkDone;
    uiServices().setBusyCursor(false);
    // The busy cursor belongs to the application and is switched off above whether or not the
    // dialog still exists; from here on members are used, so the dialog must be alive.
    if (!self)
        return;
    if (done)
        uiServices().msgBox(fkt_SystemGetText(kTextDefaultInitDone), vbOKOnly | vbInformation, title);
    if (self)
        setEnabled(true);
}

void frmReset::startStatisticReset()
{
    if (fkt_DataCheckDeviceReady(m_slot) != kReadyGoOn)
        return;
    const QPointer<frmReset> self(this);
    if (uiServices().msgBox(fkt_SystemGetText(kTextStatResetQuestion), vbYesNo | vbQuestion | vbDefaultButton2,
                            fkt_SystemGetText(kTextStatResetCaption))
        == vbYes) {
        // Only the start button is locked here, which prevents a second reset from being started
        // during the first. The other controls stay enabled.
        cmdStartReset->setEnabled(false);
        uiServices().setBusyCursor(true);
        ProgramSelection programs{};
        for (int k = 0; k < kResetPrograms; ++k)
            programs[static_cast<size_t>(k)] = chkProgram[static_cast<size_t>(k)]->isChecked();
        const bool done = fkt_ServiceStatisticReset(m_slot, programs) == kLinkDone;
        if (done && self)
            uiServices().msgBox(fkt_SystemGetText(kTextStatResetDone), vbOKOnly | vbInformation,
                                fkt_SystemGetText(kTextStatResetCaption));
    }
    // Reached after a No as well as after a reset. The button may be touched only if the dialog
    // survived the message boxes and the sequence.
    if (!self)
        return;
    cmdStartReset->setEnabled(true);
    uiServices().setBusyCursor(false);
}

void frmReset::cmdCancel_Click() { unload(); }

void frmReset::cmdHelp_Click()
{
    sub_FormatShowHelpContext(this, m_kind == Kind::DefaultInit ? kHelpDefaultInit : kHelpStatisticReset);
}

void frmReset::done(int result)
{
    // The opener reserved the station; the dialog gives it back when it closes.
    if (!m_released) {
        m_released = true;
        fkt_CommReserveDevice(m_slot, kRelease, kTrue);
    }
    FormDialog::done(result);
}

// The result is true however the dialog was left, so it does not tell whether a reset was carried
// out.
bool fkt_ResetShow(QWidget* parent)
{
    ModalDialog<frmReset> window(frmReset::Kind::DefaultInit, DialogOwner(parent));
    window.exec();
    return true;
}

bool fkt_StatisticResetShow(QWidget* parent)
{
    ModalDialog<frmReset> window(frmReset::Kind::StatisticReset, DialogOwner(parent));
    window.exec();
    return true;
}

}  // namespace tormelle
