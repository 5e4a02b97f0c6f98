/*
 * Builds the tabbed service window and keeps it in step with a ServiceMenuSession, which holds the
 * values in its panel and does the device work. Choices, tolerance widths and button clicks go to
 * the session's methods; each timeout of Timer1 runs the session's tick, and showPanel() copies
 * the panel back into the controls. While that copy runs, m_showing is true, so that the program's
 * own changes are not taken for the technician's. The session has to exist before a handler or
 * showPanel() runs, and the timer starts last, after load() has returned true.
 */
#include "service/frmService.h"

#include "graph/CWNumEdit.h"
#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modLinkWait.h"
#include "records/DeviceSlot.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modServices.h"
#include "toolbox/ModalDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tormelle {

namespace {

const QColor kLampOn(0, 255, 0);
const QColor kLampOff(128, 128, 128);

// Changes a copy of the palette and sets it back, so the other colour roles stay as they were.
// With bold false the font is left alone; bold that was set before is not removed.
void setTextColor(QLabel* label, const QColor& color, bool bold)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
}

// Qt selects entry 0 when entries are added to an empty list, so the index goes back to -1 after
// addItems(). In the other order the list would seem to show a value nobody has read yet.
QComboBox* makeList(QWidget* parent, const char* name, const QStringList& entries)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QLatin1String(name));
    list->addItems(entries);
    list->setCurrentIndex(-1);
    return list;
}

QLabel* makeValue(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setMinimumWidth(TwipsToPixels(1500));
    return label;
}

// Tells a piezo instrument by bit 0 of intTormP1: 5 (binary 101) gives true, 4 (binary 100) gives
// false.
bool isPiezo(int16_t slot)
{
    // The range tests stand first, so slot() is not called for -1 or for an index equal to the
    // capacity. For such a slot the answer is false and the window uses its DMS lists.
    return slot >= 0 && slot < deviceList().capacity() && (deviceList().slot(slot).intTormP1 & 1) != 0;
}

}  // namespace

frmService::frmService(const QString& hideTab, QWidget* parent)
    : PollingForm(parent, QStringLiteral("frmService"))
{
    sub_SystemDialogOpened(this);
    const int16_t slot = commContext().intCurrentDevice;
    m_session = std::make_unique<ServiceMenuSession>(slot, isPiezo(slot));
    // Disabling the form blocks its children while the session is busy. When it is enabled again,
    // Qt leaves children disabled that were disabled one by one, such as the autorange lists. The
    // lambda keeps a bare this pointer, which fits because the form owns the session.
    m_session->onBusy = [this](bool busy) {
        setEnabled(!busy);
        uiServices().setBusyCursor(busy);
    };
    setWindowTitle(QStringLiteral("Servicemenü"));

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    // Tab 0
    auto* tab0 = new QWidget;
    fraVerstaerkertestX = new QGroupBox(QStringLiteral("X"), tab0);
    fraVerstaerkertestX->setObjectName(QStringLiteral("fraVerstaerkertestX"));
    cboVerstaerkertestXBereichsEndwert =
        makeList(fraVerstaerkertestX, "cboVerstaerkertestXBereichsEndwert", ServiceMenuXRanges());
    labVerstaerkertestXMesswertWertAD = makeValue(fraVerstaerkertestX, "labVerstaerkertestXMesswertWertAD");
    labVerstaerkertestXMesswertWert = makeValue(fraVerstaerkertestX, "labVerstaerkertestXMesswertWert");
    auto* xForm = new QFormLayout(fraVerstaerkertestX);
    xForm->addRow(QStringLiteral("Bereichs Endwert:"), cboVerstaerkertestXBereichsEndwert);
    xForm->addRow(QStringLiteral("Messwert AD-VAL:"), labVerstaerkertestXMesswertWertAD);
    xForm->addRow(QStringLiteral("Messwert:"), labVerstaerkertestXMesswertWert);
    fraVerstaerkertestY = new QGroupBox(QStringLiteral("Y"), tab0);
    fraVerstaerkertestY->setObjectName(QStringLiteral("fraVerstaerkertestY"));
    // Both Y lists are built for either type of instrument and share one form row. The constructor
    // later hides the one that does not fit, which leaves the row to the other.
    cboVerstaerkertestYBereichsEndwertDMS =
        makeList(fraVerstaerkertestY, "cboVerstaerkertestYBereichsEndwertDMS", ServiceMenuYRangesDms());
    cboVerstaerkertestYBereichsEndwertPiezo =
        makeList(fraVerstaerkertestY, "cboVerstaerkertestYBereichsEndwertPiezo", ServiceMenuYRangesPiezo());
    labVerstaerkertestYMesswertWertAD = makeValue(fraVerstaerkertestY, "labVerstaerkertestYMesswertWertAD");
    labVerstaerkertestYMesswertWert = makeValue(fraVerstaerkertestY, "labVerstaerkertestYMesswertWert");
    auto* yRanges = new QHBoxLayout;
    yRanges->addWidget(cboVerstaerkertestYBereichsEndwertDMS);
    yRanges->addWidget(cboVerstaerkertestYBereichsEndwertPiezo);
    auto* yForm = new QFormLayout(fraVerstaerkertestY);
    yForm->addRow(QStringLiteral("Bereichs Endwert:"), yRanges);
    yForm->addRow(QStringLiteral("Messwert AD-VAL:"), labVerstaerkertestYMesswertWertAD);
    yForm->addRow(QStringLiteral("Messwert:"), labVerstaerkertestYMesswertWert);
    auto* tab0Layout = new QHBoxLayout(tab0);
    tab0Layout->addWidget(fraVerstaerkertestX);
    tab0Layout->addWidget(fraVerstaerkertestY);
    // The page was created without a parent; addTab() makes the tab widget its owner. The order of
    // these calls sets the tab numbers: the device type page must be added fourth to get index 3,
    // the value of kDeviceTypeTab.
    SSTab1->addTab(tab0, QStringLiteral("Verstärkertest"));

    // Tab 1
    auto* tab1 = new QWidget;
    fraKalTestAllgemein = new QGroupBox(QStringLiteral("Allgemein"), tab1);
    fraKalTestAllgemein->setObjectName(QStringLiteral("fraKalTestAllgemein"));
    cboKalTestSpeisung = makeList(fraKalTestAllgemein, "cboKalTestSpeisung", ServiceMenuSupplies());
    labKalTestSpeisungXWert = makeValue(fraKalTestAllgemein, "labKalTestSpeisungXWert");
    labKalTestSpeisungYWert = makeValue(fraKalTestAllgemein, "labKalTestSpeisungYWert");
    labKalTestSpannungKnotenpunktWert = makeValue(fraKalTestAllgemein, "labKalTestSpannungKnotenpunktWert");
    labKalTestAdcNullpunktWert = makeValue(fraKalTestAllgemein, "labKalTestAdcNullpunktWert");
    cboKalTestYTest = makeList(fraKalTestAllgemein, "cboKalTestYTest", ServiceMenuYTestSources());
    auto* generalForm = new QFormLayout(fraKalTestAllgemein);
    generalForm->addRow(QStringLiteral("Speisung:"), cboKalTestSpeisung);
    generalForm->addRow(QStringLiteral("Speisung X:"), labKalTestSpeisungXWert);
    generalForm->addRow(QStringLiteral("Speisung Y:"), labKalTestSpeisungYWert);
    generalForm->addRow(QStringLiteral("Spannung Knotenpunkt:"), labKalTestSpannungKnotenpunktWert);
    generalForm->addRow(QStringLiteral("ADC Nullpunkt:"), labKalTestAdcNullpunktWert);
    generalForm->addRow(QStringLiteral("Y-Test:"), cboKalTestYTest);
    fraKalTestAutorange = new QGroupBox(QStringLiteral("Autorange"), tab1);
    fraKalTestAutorange->setObjectName(QStringLiteral("fraKalTestAutorange"));
    labKalTestXKanalWert = makeValue(fraKalTestAutorange, "labKalTestXKanalWert");
    cboKalTestXKanalMessbereich = makeList(fraKalTestAutorange, "cboKalTestXKanalMessbereich", ServiceMenuXRanges());
    labKalTestYKanalWert = makeValue(fraKalTestAutorange, "labKalTestYKanalWert");
    cboKalTestYKanalMessbereichDms =
        makeList(fraKalTestAutorange, "cboKalTestYKanalMessbereichDms", ServiceMenuYRangesDms());
    cboKalTestYKanalMessbereichPiezo =
        makeList(fraKalTestAutorange, "cboKalTestYKanalMessbereichPiezo", ServiceMenuYRangesPiezo());
    // These lists only show the current range.
    for (QComboBox* list : {cboKalTestXKanalMessbereich, cboKalTestYKanalMessbereichDms, cboKalTestYKanalMessbereichPiezo})
        list->setEnabled(false);
    auto* kalY = new QHBoxLayout;
    kalY->addWidget(cboKalTestYKanalMessbereichDms);
    kalY->addWidget(cboKalTestYKanalMessbereichPiezo);
    auto* autoForm = new QFormLayout(fraKalTestAutorange);
    autoForm->addRow(QStringLiteral("X-Kanal:"), labKalTestXKanalWert);
    autoForm->addRow(QStringLiteral("Momentaner Bereich:"), cboKalTestXKanalMessbereich);
    autoForm->addRow(QStringLiteral("Y-Kanal:"), labKalTestYKanalWert);
    autoForm->addRow(QStringLiteral("Momentaner Bereich:"), kalY);
    auto* tab1Layout = new QHBoxLayout(tab1);
    tab1Layout->addWidget(fraKalTestAllgemein);
    tab1Layout->addWidget(fraKalTestAutorange);
    SSTab1->addTab(tab1, QStringLiteral("Kal-Test"));

    // Tab 2
    auto* tab2 = new QWidget;
    fraToleranzband = new QGroupBox(QStringLiteral("Toleranzband"), tab2);
    fraToleranzband->setObjectName(QStringLiteral("fraToleranzband"));
    txtToleranzbandBreiteWertX = new CWNumEdit(fraToleranzband);
    txtToleranzbandBreiteWertX->setObjectName(QStringLiteral("txtToleranzbandBreiteWertX"));
    txtToleranzbandBreiteWertY = new CWNumEdit(fraToleranzband);
    txtToleranzbandBreiteWertY->setObjectName(QStringLiteral("txtToleranzbandBreiteWertY"));
    // Format and starting value are set before ValueChanged is connected further down, so these
    // zeros do not reach changeTolerance().
    for (CWNumEdit* f : {txtToleranzbandBreiteWertX, txtToleranzbandBreiteWertY}) {
        f->setFormatString(QStringLiteral("0"));
        f->setValue(0);
    }
    auto* tolForm = new QFormLayout(fraToleranzband);
    tolForm->addRow(QStringLiteral("Breite Toleranzband X:"), txtToleranzbandBreiteWertX);
    tolForm->addRow(QStringLiteral("Breite Toleranzband Y:"), txtToleranzbandBreiteWertY);
    fraBlackBox = new QGroupBox(QStringLiteral("BlackBox Optionen"), tab2);
    fraBlackBox->setObjectName(QStringLiteral("fraBlackBox"));
    chkALED = new QCheckBox(QStringLiteral("Alarm LED aktiv"), fraBlackBox);
    chkALED->setObjectName(QStringLiteral("chkALED"));
    cmdRESE = new QPushButton(fraBlackBox);
    cmdRESE->setObjectName(QStringLiteral("cmdRESE"));
    cmdRESE->setEnabled(false);
    cmdRESE->setAutoFillBackground(true);
    cmdRESE->setFixedSize(TwipsToPixels(255), TwipsToPixels(255));
    auto* lampRow = new QHBoxLayout;
    lampRow->addWidget(cmdRESE);
    lampRow->addWidget(new QLabel(QStringLiteral("Reset Schalter gedrückt"), fraBlackBox));
    lampRow->addStretch();
    auto* blackBox = new QVBoxLayout(fraBlackBox);
    blackBox->addWidget(chkALED);
    blackBox->addLayout(lampRow);
    cmdInit = new QPushButton(QStringLiteral("Grundinitialisierung ausführen..."), tab2);
    cmdInit->setObjectName(QStringLiteral("cmdInit"));
    labDefa = new QLabel(QStringLiteral("...Grundinitialisierung wurde durchgeführt!"), tab2);
    labDefa->setObjectName(QStringLiteral("labDefa"));
    cmdGrundkalibrierungLaden = new QPushButton(QStringLiteral("Grundkalibrierung laden..."), tab2);
    cmdGrundkalibrierungLaden->setObjectName(QStringLiteral("cmdGrundkalibrierungLaden"));
    labLgrk = new QLabel(QStringLiteral("...Grundkalibrierung wurde geladen!"), tab2);
    labLgrk->setObjectName(QStringLiteral("labLgrk"));
    for (QLabel* l : {labDefa, labLgrk}) {
        setTextColor(l, Qt::blue, false);
        l->hide();
    }
    // In a Qt dialog a focused button with autoDefault takes the Enter key. With it off, Enter
    // goes to the default button cmdOk instead of opening one of these two questions.
    for (QPushButton* b : {cmdInit, cmdGrundkalibrierungLaden})
        b->setAutoDefault(false);
    auto* tab2Grid = new QGridLayout(tab2);
    tab2Grid->addWidget(fraToleranzband, 0, 0);
    tab2Grid->addWidget(fraBlackBox, 0, 1);
    tab2Grid->addWidget(cmdInit, 1, 0);
    tab2Grid->addWidget(labDefa, 1, 1);
    tab2Grid->addWidget(cmdGrundkalibrierungLaden, 2, 0);
    tab2Grid->addWidget(labLgrk, 2, 1);
    SSTab1->addTab(tab2, QStringLiteral("Sonstiges"));

    // Tab 3
    auto* tab3 = new QWidget;
    fraGeraetetyp = new QGroupBox(QStringLiteral("Einstellung"), tab3);
    fraGeraetetyp->setObjectName(QStringLiteral("fraGeraetetyp"));
    cboGeraetetypClinch = makeList(fraGeraetetyp, "cboGeraetetypClinch", ServiceMenuOnOff());
    cboGeraetetypRbd = makeList(fraGeraetetyp, "cboGeraetetypRbd", ServiceMenuOnOff());
    cboLogo = makeList(fraGeraetetyp, "cboLogo", ServiceMenuLogos());
    auto* typeForm = new QFormLayout(fraGeraetetyp);
    typeForm->addRow(QStringLiteral("Clinch Funktion:"), cboGeraetetypClinch);
    typeForm->addRow(QStringLiteral("RBD Funktion:"), cboGeraetetypRbd);
    typeForm->addRow(QStringLiteral("Logo:"), cboLogo);
    auto* tab3Layout = new QVBoxLayout(tab3);
    tab3Layout->addWidget(fraGeraetetyp);
    tab3Layout->addStretch();
    SSTab1->addTab(tab3, QStringLiteral("Gerätetyp"));
    // The tab strip waits for the first complete tick.
    SSTab1->setEnabled(false);
    // The text is compared after trimming: " 3 " hides the tab, an empty text or "1" hides
    // nothing. The page keeps its index, and showPanel() goes on filling its lists.
    if (hideTab.trimmed() == QString::number(kDeviceTypeTab))
        SSTab1->setTabVisible(kDeviceTypeTab, false);

    cmdOk = new QPushButton(QStringLiteral("Beenden"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdHelp = new QPushButton(QStringLiteral("?"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setAutoDefault(false);
    labDeviceError = new QLabel(QStringLiteral("Gerätefehler!"), this);
    labDeviceError->setObjectName(QStringLiteral("labDeviceError"));
    setTextColor(labDeviceError, Qt::red, true);
    labDeviceError->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdHelp);
    buttons->addWidget(labDeviceError);
    buttons->addStretch();
    auto* main = new QVBoxLayout(this);
    main->addWidget(SSTab1);
    main->addLayout(buttons);

    // The technician's changes only set marks for the next tick.
    ServiceMenuSession* s = m_session.get();
    // Takes the session method as a member pointer, so lists that just hand on their index share
    // one handler. QComboBox emits activated for a user's choice, even of the same entry again,
    // but not for setCurrentIndex().
    auto onChoice = [this](QComboBox* list, void (ServiceMenuSession::*choose)(int)) {
        connect(list, &QComboBox::activated, this, [this, choose](int index) {
            if (!m_showing)
                (m_session.get()->*choose)(index);
        });
    };
    onChoice(cboVerstaerkertestXBereichsEndwert, &ServiceMenuSession::chooseXRange);
    // Both Y lists end in chooseYRange(). One of them is hidden, so the index is a position in the
    // list that fits the instrument.
    onChoice(cboVerstaerkertestYBereichsEndwertDMS, &ServiceMenuSession::chooseYRange);
    onChoice(cboVerstaerkertestYBereichsEndwertPiezo, &ServiceMenuSession::chooseYRange);
    onChoice(cboKalTestSpeisung, &ServiceMenuSession::chooseSupply);
    onChoice(cboKalTestYTest, &ServiceMenuSession::chooseYTest);
    onChoice(cboLogo, &ServiceMenuSession::chooseLogo);
    // These two lists do without onChoice because they also call showPanel() at once. What the
    // session made of the choice in its panel is then visible without waiting for the next tick.
    for (QComboBox* list : {cboGeraetetypClinch, cboGeraetetypRbd})
        connect(list, &QComboBox::activated, this, [this, list](int index) {
            if (m_showing)
                return;
            if (list == cboGeraetetypClinch)
                m_session->chooseClinch(index);
            else
                m_session->chooseRbd(index);
            showPanel();
        });
    // A change in either field sends both widths, read from the fields and not from the signal's
    // arguments. The cast cuts off decimals: 12.7 goes out as 12. The m_showing test matters here
    // because showPanel() writes into the same fields with setValue().
    for (CWNumEdit* f : {txtToleranzbandBreiteWertX, txtToleranzbandBreiteWertY})
        connect(f, &CWNumEdit::ValueChanged, this, [this, s](double, double) {
            if (!m_showing)
                s->changeTolerance(static_cast<int>(txtToleranzbandBreiteWertX->Value()),
                                   static_cast<int>(txtToleranzbandBreiteWertY->Value()));
        });
    // Needs no m_showing test: QCheckBox emits clicked for a user's click, not for the
    // setChecked() in showPanel().
    connect(chkALED, &QCheckBox::clicked, this, [s](bool on) { s->setAlarmLed(on); });
    connect(cmdInit, &QPushButton::clicked, this, &frmService::cmdInit_Click);
    connect(cmdGrundkalibrierungLaden, &QPushButton::clicked, this, &frmService::cmdGrundkalibrierungLaden_Click);
    connect(cmdOk, &QPushButton::clicked, this, &frmService::cmdOk_Click);
    connect(Timer1, &QTimer::timeout, this, &frmService::Timer1_Timer);

    // Loading
    enterOwner(0);
    // Visibility is set once, here, while yRangeList() and kalYRangeList() read the flag again at
    // each call. The flag must therefore not change while the window is open, or showPanel() would
    // fill a hidden list.
    const bool piezo = m_session->panel.piezo;
    cboVerstaerkertestYBereichsEndwertPiezo->setVisible(piezo);
    cboKalTestYKanalMessbereichPiezo->setVisible(piezo);
    cboVerstaerkertestYBereichsEndwertDMS->setVisible(!piezo);
    cboKalTestYKanalMessbereichDms->setVisible(!piezo);
    SSTab1->setCurrentIndex(0);
    takeLinkSwitches();
    setDesignSize(kWidth, kHeight);
    // The constructor does not repeat this after load(), so what load() puts into the panel
    // appears with a later showPanel(), such as the one passed to runTick().
    showPanel();
    // With false the constructor still finishes and the window can be shown, but Timer1 is not
    // started here, so no tick polls the device or refreshes the controls.
    const bool testMode = TrapErrors("frmService::Form_Load", false, [&] { return m_session->load(); });
    if (testMode)
        Timer1->start();
}

frmService::~frmService() = default;

// Gives the Y range list that fits the instrument. The other one is hidden and not updated by
// showPanel(), so it stays without a selection.
QComboBox* frmService::yRangeList() const
{
    return m_session->panel.piezo ? cboVerstaerkertestYBereichsEndwertPiezo : cboVerstaerkertestYBereichsEndwertDMS;
}

QComboBox* frmService::kalYRangeList() const
{
    return m_session->panel.piezo ? cboKalTestYKanalMessbereichPiezo : cboKalTestYKanalMessbereichDms;
}

// Copies from the panel into the controls, not back. m_showing is a plain flag with no automatic
// reset: a return or an exception before the last line would leave it true, and the handlers that
// test it would then ignore the technician's input.
void frmService::showPanel()
{
    m_showing = true;
    const ServiceMenuPanel& p = m_session->panel;
    cboVerstaerkertestXBereichsEndwert->setCurrentIndex(p.xRange);
    cboKalTestXKanalMessbereich->setCurrentIndex(p.kalXRange);
    yRangeList()->setCurrentIndex(p.yRange);
    kalYRangeList()->setCurrentIndex(p.kalYRange);
    labVerstaerkertestXMesswertWertAD->setText(p.xRawAd);
    labVerstaerkertestXMesswertWert->setText(p.xRawValue);
    labVerstaerkertestYMesswertWertAD->setText(p.yRawAd);
    labVerstaerkertestYMesswertWert->setText(p.yRawValue);
    labKalTestSpeisungXWert->setText(p.supplyX);
    labKalTestSpeisungYWert->setText(p.supplyY);
    labKalTestSpannungKnotenpunktWert->setText(p.nodeVoltage);
    labKalTestAdcNullpunktWert->setText(p.adcZero);
    cboKalTestSpeisung->setCurrentIndex(p.supply);
    cboKalTestYTest->setCurrentIndex(p.yTest);
    labKalTestXKanalWert->setText(p.xChannel);
    labKalTestYKanalWert->setText(p.yChannel);
    // Each refresh overwrites both fields, so a width the technician entered lasts only if the
    // session has taken it into the panel.
    txtToleranzbandBreiteWertX->setValue(p.toleranceX);
    txtToleranzbandBreiteWertY->setValue(p.toleranceY);
    chkALED->setChecked(p.alarmLed);
    QPalette lamp = cmdRESE->palette();
    lamp.setColor(QPalette::Button, p.resetSwitch ? kLampOn : kLampOff);
    cmdRESE->setPalette(lamp);
    cboLogo->setCurrentIndex(p.logo);
    cboGeraetetypClinch->setCurrentIndex(p.clinch);
    cboGeraetetypRbd->setCurrentIndex(p.rbd);
    labDefa->setVisible(p.defaultInitDone);
    labLgrk->setVisible(p.calibrationDone);
    SSTab1->setEnabled(p.tabsEnabled);
    labDeviceError->setVisible(p.deviceError);
    m_showing = false;
}

void frmService::Timer1_Timer()
{
    // The first step runs the session's tick and yields true when it ends with Close; other
    // results count as not closing. The second step redraws the controls.
    runTick("frmService::Timer1_Timer", [this] { return m_session->tick() == ServiceMenuSession::TickEnd::Close; },
            [this] { showPanel(); });
}

// If the session answers true, the cursor is reset and the window closes at once. If it answers
// false, the window stays open with the busy cursor, and closing is left to a later tick that ends
// with Close.
void frmService::cmdOk_Click()
{
    uiServices().setBusyCursor(true);
    if (m_session->requestQuit()) {
        uiServices().setBusyCursor(false);
        unload();
    }
}

// Makes the same request as cmdOk_Click(), but takes the busy cursor back for either answer and
// before unload(). With false the window stays open, and a tick may still close it.
void frmService::userClose()
{
    uiServices().setBusyCursor(true);
    const bool closeNow = m_session->requestQuit();
    uiServices().setBusyCursor(false);
    if (closeNow)
        unload();
}

// The second button is the default, so a quick Enter means No, and an answer other than vbYes
// leaves the session untouched. The click just files the request; labDefa appears when
// panel.defaultInitDone is set and showPanel() runs.
void frmService::cmdInit_Click()
{
    if (uiServices().msgBox(QStringLiteral("Möchten Sie wirklich eine Grundinitialisierung durchführen?"),
                            vbYesNo | vbQuestion | vbDefaultButton2, QStringLiteral("Grundinitialisierung druchführen"))
        == vbYes)
        m_session->requestDefaultInit();
}

// Works like cmdInit_Click(): vbYes passes the request on, and labLgrk appears through
// panel.calibrationDone.
void frmService::cmdGrundkalibrierungLaden_Click()
{
    if (uiServices().msgBox(QStringLiteral("Möchten Sie wirklich die Grundkalibrierung laden?"),
                            vbYesNo | vbQuestion | vbDefaultButton2, QStringLiteral("Grundkalibrierung laden"))
        == vbYes)
        m_session->requestCalibration();
}

// exec() keeps the caller here until the window is closed. Its result is dropped and true is
// returned in any case, so the caller cannot tell whether the test mode was reached.
bool fkt_ServiceMenuShow(const QString& hideTab, QWidget* parent)
{
    ModalDialog<frmService> window(hideTab, DialogOwner(parent));
    window.exec();
    return true;
}

}  // namespace tormelle
