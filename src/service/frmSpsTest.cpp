/*
 * Builds a modal window that shows a device's input lamps, program, X and Y values and tare, and
 * lets the user switch its outputs. A SpsTestSession holds the state in its panel: user actions go
 * to the session or its panel, each timeout of Timer1 runs the session's tick, and showPanel()
 * copies the panel back into the controls. The output boxes are the exception, as their state goes
 * from the box to the panel and not back. m_showing marks the copying, so that handlers do not
 * take it for input. Quitting is a request to the session, and the window closes from a tick or,
 * when no test is active, from userClose().
 */
#include "service/frmSpsTest.h"

#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modLinkWait.h"
#include "records/DeviceSlot.h"
#include "settings/modRegistry.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/ModalDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tormelle {

namespace {

const QColor kLampOn(0, 255, 0);
const QColor kLampOff(128, 128, 128);

// The position is the key: label k belongs to cmdIn[k] and panel.lamps[k], so "Start" at index 8
// names lamp 8. Changing the order here alone would mislabel the lamps.
const char* const kLampLabels[kSpsInputLamps] = {"Auto",   "Prog2",       "Prog1",      "Prog0", "Strobe",
                                                 "Sensor-Test", "Reset-Stat", "Tara", "Start"};
// Caption k belongs to chk[k] and panel.outputs[k], so the order is tied to the session's use of
// that array.
const char* const kOutputCaptions[kSpsOutputs] = {"Mess-Aktiv", "Prog2", "Prog1", "Prog0", "Strobe", "IO-S-Test",
                                                  "S2",         "S1",    "NIO-Onl", "NIO", "IO",     "Ready"};

void setRed(QLabel* label, bool bold)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(p);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
}

void setLamp(QPushButton* lamp, bool on)
{
    QPalette p = lamp->palette();
    p.setColor(QPalette::Button, on ? kLampOn : kLampOff);
    lamp->setPalette(p);
}

// A piezo instrument: bit 0 of the slot's first hardware field.
bool isPiezo(int16_t slot)
{
    // For -1 or an index equal to the capacity, slot() is not called and the answer is false.
    // Other bits of the field do not count: 3 gives true, 2 gives false.
    return slot >= 0 && slot < deviceList().capacity() && (deviceList().slot(slot).intTormP1 & 1) != 0;
}

}  // namespace

frmSpsTest::frmSpsTest(QWidget* parent) : PollingForm(parent, QStringLiteral("frmSpsTest"))
{
    sub_SystemDialogOpened(this);
    const int16_t slot = commContext().intCurrentDevice;
    m_session = std::make_unique<SpsTestSession>(slot, isPiezo(slot));

    auto named = [](auto* w, const QString& name) {
        w->setObjectName(name);
        return w;
    };
    labProgram = named(new QLabel(this), QStringLiteral("labProgram"));
    cboProgram = named(new QComboBox(this), QStringLiteral("cboProgram"));
    fraValue = named(new QGroupBox(this), QStringLiteral("fraValue"));
    labXValue = named(new QLabel(fraValue), QStringLiteral("labXValue"));
    txtXWert = named(new QLineEdit(fraValue), QStringLiteral("txtXWert"));
    labYValue = named(new QLabel(fraValue), QStringLiteral("labYValue"));
    txtYWert = named(new QLineEdit(fraValue), QStringLiteral("txtYWert"));
    for (QLineEdit* box : {txtXWert, txtYWert}) {
        box->setReadOnly(true);
        box->setAlignment(Qt::AlignRight);
        // Room for the longest value a channel sends, its frame and margins.
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("-10000.000")) + 12);
    }
    chkTaraX = named(new QCheckBox(fraValue), QStringLiteral("chkTaraX"));
    chkTaraY = named(new QCheckBox(fraValue), QStringLiteral("chkTaraY"));
    labXOver = named(new QLabel(fraValue), QStringLiteral("labXOver"));
    labYOver = named(new QLabel(fraValue), QStringLiteral("labYOver"));
    for (QLabel* l : {labXOver, labYOver}) {
        setRed(l, false);
        l->hide();
    }
    auto* values = new QGridLayout(fraValue);
    values->addWidget(labXValue, 0, 0);
    values->addWidget(txtXWert, 0, 1);
    values->addWidget(chkTaraX, 0, 2);
    values->addWidget(labXOver, 1, 1, 1, 2);
    values->addWidget(labYValue, 2, 0);
    values->addWidget(txtYWert, 2, 1);
    values->addWidget(chkTaraY, 2, 2);
    values->addWidget(labYOver, 3, 1, 1, 2);

    fraSpsi = named(new QGroupBox(this), QStringLiteral("fraSpsi"));
    auto* inputs = new QGridLayout(fraSpsi);
    for (int k = 0; k < kSpsInputLamps; ++k) {
        QPushButton* lamp = named(new QPushButton(fraSpsi), QStringLiteral("cmdIn%1").arg(k));
        lamp->setEnabled(false);
        lamp->setAutoFillBackground(true);
        lamp->setFixedSize(TwipsToPixels(255), TwipsToPixels(255));
        setLamp(lamp, false);
        cmdIn[static_cast<size_t>(k)] = lamp;
        inputs->addWidget(lamp, k, 0);
        // The text comes from the fixed table and not from fkt_SystemGetText(), so loadTexts()
        // does not touch it.
        auto* label = new QLabel(QLatin1String(kLampLabels[k]), fraSpsi);
        label->setProperty(kSameInEveryLanguageProperty, true);
        inputs->addWidget(label, k, 1);
    }
    fraSpso = named(new QGroupBox(this), QStringLiteral("fraSpso"));
    auto* outputs = new QGridLayout(fraSpso);
    for (int k = 0; k < kSpsOutputs; ++k) {
        QCheckBox* box = named(new QCheckBox(QLatin1String(kOutputCaptions[k]), fraSpso), QStringLiteral("chk%1").arg(k));
        box->setEnabled(false);
        box->setProperty(kSameInEveryLanguageProperty, true);
        chk[static_cast<size_t>(k)] = box;
        // Fills columns of six from the top: k = 7 lands in row 1 of column 1. The enable button
        // below takes row 6 across both columns.
        outputs->addWidget(box, k % 6, k / 6);
        // toggled also reports changes made by code, unlike clicked. showPanel() does not write
        // these boxes, so no m_showing test is needed.
        connect(box, &QCheckBox::toggled, this, [this, k](bool on) {
            // Read directly by the tick: the state is the panel's at once.
            m_session->panel.outputs[static_cast<size_t>(k)] = on;
        });
    }
    cmdEnableOutputs = named(new QPushButton(fraSpso), QStringLiteral("cmdEnableOutputs"));
    cmdEnableOutputs->setAutoDefault(false);
    outputs->addWidget(cmdEnableOutputs, 6, 0, 1, 2);

    chkResetProgram = named(new QCheckBox(this), QStringLiteral("chkResetProgram"));
    // Hidden until the first program change, its room kept: the window is as wide as its text needs.
    QSizePolicy keepRoom = chkResetProgram->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    chkResetProgram->setSizePolicy(keepRoom);
    chkResetProgram->hide();
    CancelButton = named(new QPushButton(this), QStringLiteral("CancelButton"));
    CancelButton->setDefault(true);
    cmdHelp = named(new QPushButton(QStringLiteral("?"), this), QStringLiteral("cmdHelp"));
    cmdHelp->setAutoDefault(false);
    labDeviceError = named(new QLabel(this), QStringLiteral("labDeviceError"));
    setRed(labDeviceError, true);
    labDeviceError->hide();
    auto* programRow = new QHBoxLayout;
    programRow->addWidget(labProgram);
    programRow->addWidget(cboProgram, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(programRow);
    left->addWidget(fraValue);
    left->addWidget(chkResetProgram);
    left->addWidget(labDeviceError);
    left->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addWidget(fraSpsi);
    columns->addWidget(fraSpso);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdHelp);
    buttons->addStretch();
    buttons->addWidget(CancelButton);
    auto* main = new QVBoxLayout(this);
    main->addLayout(columns);
    main->addLayout(buttons);

    connect(cboProgram, &QComboBox::activated, this, &frmSpsTest::cboProgram_Click);
    connect(chkTaraX, &QCheckBox::clicked, this, &frmSpsTest::chkTaraX_Click);
    connect(chkTaraY, &QCheckBox::clicked, this, &frmSpsTest::chkTaraY_Click);
    connect(cmdEnableOutputs, &QPushButton::clicked, this, &frmSpsTest::cmdEnableOutputs_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmSpsTest::CancelButton_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmSpsTest::cmdHelp_Click);
    connect(Timer1, &QTimer::timeout, this, &frmSpsTest::Timer1_Timer);
    // The setChecked() in showPanel() emits toggled when the state changes; the m_showing test
    // keeps that from being written back as a user's choice.
    connect(chkResetProgram, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_showing)
            m_session->panel.resetProgram = on;
    });

    // Loading: no message boxes for answer time-outs while the window is open.
    enterOwner(0);
    takeLinkSwitches();
    // A setting that was never saved counts as "1", so the option starts switched on; a text other
    // than "1" switches it off. This has to come before showPanel(), which sets the box from the
    // panel.
    m_session->panel.resetProgram =
        fkt_RegistryGetSetting(QString::fromLatin1(kRegSpsResetProgram), QStringLiteral("1")) == QLatin1String("1");
    loadTexts();
    // An entry's index is its program number, from 0 to kSpsPrograms - 1. chooseProgram() receives
    // that index and panel.program selects by it, so no other entry may be put in front.
    for (int p = 0; p < kSpsPrograms; ++p)
        cboProgram->addItem(TextWith(kTextSpsProgram, QString::number(p)));
    chkTaraY->setVisible(!m_session->panel.piezo);
    setDesignSize(kWidth, kHeight);
    // The pointer turns null if the form is destroyed while load() runs. The constructor then
    // returns without touching a member, because showPanel() and Timer1 would belong to a dead
    // object.
    const QPointer<frmSpsTest> self(this);
    TrapErrorsVoid("frmSpsTest::Form_Load", [&] { m_session->load(); });
    if (!self)
        return;
    showPanel();
    // No result of load() is tested, so polling starts after a trapped error as well.
    Timer1->start();
}

frmSpsTest::~frmSpsTest() = default;

void frmSpsTest::loadTexts()
{
    setWindowTitle(fkt_SystemGetText(kTextSpsTitle));
    labProgram->setText(fkt_SystemGetText(kTextSpsActiveProgram));
    fraValue->setTitle(fkt_SystemGetText(kTextSpsValues));
    labXValue->setText(fkt_SystemGetText(kTextSpsXValue));
    labYValue->setText(fkt_SystemGetText(kTextSpsYValue));
    chkTaraX->setText(TextWith(kTextSpsTara, QStringLiteral("X")));
    chkTaraY->setText(TextWith(kTextSpsTara, QStringLiteral("Y")));
    labXOver->setText(fkt_SystemGetText(kTextSpsOverload));
    labYOver->setText(fkt_SystemGetText(kTextSpsOverload));
    fraSpsi->setTitle(fkt_SystemGetText(kTextSpsInputs));
    fraSpso->setTitle(fkt_SystemGetText(kTextSpsOutputs));
    // This caption also serves as the on/off state in cmdEnableOutputs_Click(). Loading the texts
    // while the boxes are enabled would set it back, and the next click would ask to enable them
    // again.
    cmdEnableOutputs->setText(fkt_SystemGetText(kTextSpsEnableOutputs));
    // Must be set before chkResetProgram, whose text is built with this button's caption.
    CancelButton->setText(fkt_SystemGetText(kTextSpsQuit));
    // The program at start is not read yet: one digit as wide as it.
    chkResetProgram->setText(TextWith(kTextSpsResetProgram, QStringLiteral("0"), CancelButton->text()));
    labDeviceError->setText(fkt_SystemGetText(kTextSpsCommError));
}

// m_showing has to be false again at the end, or later choices of program and tare would be
// ignored.
void frmSpsTest::showPanel()
{
    m_showing = true;
    const SpsTestPanel& p = m_session->panel;
    cboProgram->setCurrentIndex(p.program);
    chkTaraX->setChecked(p.taraX);
    chkTaraY->setChecked(p.taraY);
    for (int k = 0; k < kSpsInputLamps; ++k)
        setLamp(cmdIn[static_cast<size_t>(k)], p.lamps[static_cast<size_t>(k)]);
    txtXWert->setText(p.xValue);
    txtYWert->setText(p.yValue);
    labXOver->setVisible(p.xOver);
    labYOver->setVisible(p.yOver);
    labDeviceError->setVisible(p.deviceError);
    chkResetProgram->setChecked(p.resetProgram);
    // Once shown, the option stays visible, since no branch hides it again. Its text now gets the
    // real start program in place of the 0 from loadTexts().
    if (p.resetProgramShown) {
        chkResetProgram->setText(TextWith(kTextSpsResetProgram, QString::number(m_session->programAtStart()),
                                          CancelButton->text()));
        chkResetProgram->show();
    }
    // A negative number leaves the title alone. Otherwise it is built anew from the base text, for
    // 3 as title, " - " and the text for program 3, so endings do not pile up over the ticks.
    if (p.captionProgram >= 0)
        setWindowTitle(fkt_SystemGetText(kTextSpsTitle) + QStringLiteral(" - ")
                       + TextWith(kTextSpsProgram, QString::number(p.captionProgram)));
    m_showing = false;
}

void frmSpsTest::Timer1_Timer()
{
    // Close from tick() makes the first step true; the second step redraws the controls.
    runTick("frmSpsTest::Timer1_Timer", [this] { return m_session->tick() == SpsTestSession::TickEnd::Close; },
            [this] { showPanel(); });
}

void frmSpsTest::cboProgram_Click()
{
    if (!m_showing)
        m_session->chooseProgram(cboProgram->currentIndex());
}

// Passes on the state the box has after the click. The next showPanel() sets the box from
// panel.taraX, so the session decides whether the tick mark stays.
void frmSpsTest::chkTaraX_Click()
{
    if (!m_showing)
        m_session->clickTaraX(chkTaraX->isChecked());
}

void frmSpsTest::chkTaraY_Click()
{
    if (!m_showing)
        m_session->clickTaraY(chkTaraY->isChecked());
}

// The caption decides the direction: the enable text means switching on, which needs a Yes, with
// No as the default button. Switching off asks nothing. The two captions must differ in each
// language, or the click could not switch off.
void frmSpsTest::cmdEnableOutputs_Click()
{
    bool enable = false;
    if (cmdEnableOutputs->text() == fkt_SystemGetText(kTextSpsEnableOutputs)) {
        const int answer = uiServices().msgBox(fkt_SystemGetText(kTextSpsEnableQuestion),
                                               vbYesNo | vbQuestion | vbDefaultButton2,
                                               fkt_SystemGetText(kTextSpsEnableTitle));
        if (answer != vbYes)
            return;
        enable = true;
    }
    cmdEnableOutputs->setText(fkt_SystemGetText(enable ? kTextSpsDisableOutputs : kTextSpsEnableOutputs));
    // Disabled boxes keep their states, which keep going out with "SPSO! ".
    for (QCheckBox* box : chk)
        box->setEnabled(enable);
}

// Files the request and leaves the busy cursor on. Unlike userClose() it does not look at
// testActive(); closing is left to a tick that ends with Close.
void frmSpsTest::CancelButton_Click()
{
    uiServices().setBusyCursor(true);
    m_session->requestQuit();
}

// requestQuit() comes before testActive(), so the answer already reflects the request.
void frmSpsTest::userClose()
{
    uiServices().setBusyCursor(true);
    m_session->requestQuit();
    // While the test is active the tick ends it and closes the window.
    const bool closeNow = !m_session->testActive();
    uiServices().setBusyCursor(false);
    if (closeNow)
        unload();
}

// m_settingSaved limits saving to the first call, should done() run again. The box is read even if
// it was never visible; the setting loaded at the start is then written back.
void frmSpsTest::done(int result)
{
    if (!m_settingSaved) {
        m_settingSaved = true;
        sub_RegistrySaveSetting(QString::fromLatin1(kRegSpsResetProgram),
                                chkResetProgram->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    PollingForm::done(result);
}

void frmSpsTest::cmdHelp_Click() { sub_FormatShowHelpContext(this, kHelpSpsTest); }

// Waits in exec() until the window is closed and returns true whatever the outcome.
bool fkt_SpsTestShow(QWidget* parent)
{
    ModalDialog<frmSpsTest> window(DialogOwner(parent));
    window.exec();
    return true;
}

}  // namespace tormelle
