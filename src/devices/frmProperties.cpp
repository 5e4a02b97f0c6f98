/*
 * Shows what the device table holds about one station on four tabs and takes the user's changes
 * back. The constructor builds the controls, then loadStation picks the slot and fills them from
 * its record; the input rules watch the boxes while the user types. Edited settings reach the
 * record in cmdOk_Click, which checks them, asks for the password and sends a changed name or
 * network setting to the instrument before the record takes it over. The statistic reset and the
 * stacking choice do not wait for OK. A negative intSlot stands for "no station", and m_loaded
 * holds back the rules until the boxes are filled.
 */
#include "devices/frmProperties.h"

#include "devices/modDataStatistic.h"
#include "devices/modDeviceInfo.h"
#include "devices/modDeviceTable.h"
#include "devices/modEthernetSearch.h"
#include "devices/modProperties.h"
#include "devices/modStatisticCharts.h"
#include "graph/CStatChart.h"
#include "link/CommContext.h"
#include "link/LinkTransport.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "link/modSerialPort.h"
#include "records/AppSettings.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/clsIpAddressFields.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modFormatCheck.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/modTools.h"
#include "toolbox/modToolsUi.h"
#include "toolbox/modUserForms.h"
#include "toolbox/ModalDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tormelle {

namespace {

// Outer size of the window as designed, in twips; the layout grows it where a language needs more.
constexpr double kWidthTwips = 8400;
// With 15 twips to a pixel, as at 96 dpi, 8400 by 6600 twips are 560 by 440 pixels.
constexpr double kHeightTwips = 6600;
// Applied by checkTextBox while the user types; createControls sets no box limit for the name.
constexpr int kNameLength = 10;
constexpr int kDesignationLength = 32;
constexpr int kRemarkLength = 65;
constexpr int kNextNumberLength = 10;
constexpr int kUdpPortLength = 32;
// This and the two list positions below are entries of the lists that loadTexts fills. The
// positions are also what the record stores, so a new entry may only go at the end of a list.
constexpr int kChargeManual = 2;
constexpr int kComponentFromProgram = 0;
constexpr int kSerialDeviceCounter = 0;
// Has to match the order in which createControls adds the pages.
constexpr int kStatisticTab = 2;
constexpr int kLargestBusAddress = 99;
/// Qt's own length limit of a line edit: no box limit.
constexpr int kNoBoxLimit = 32767;
// Compared with the date as the record holds it, not with the text that InstrumentDateShown makes
// of it.
const QString kNotCalibrated = QStringLiteral("00.00.0000");

using controls::Make;
using controls::MakeLabel;

// Hides no imported name: the using declarations above bring in Make and MakeLabel, while
// controls::MakeButton is called with its full name.
QPushButton* MakeButton(QWidget* parent, const char* name)
{
    auto* button = controls::MakeButton(parent, name);
    button->setMinimumSize(TwipsToPixels(1095), TwipsToPixels(375));
    return button;
}

/// A box that only shows: no frame edits, the button face as background.
void MakeReadOnly(QLineEdit* box)
{
    box->setReadOnly(true);
    QPalette face = box->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    box->setPalette(face);
}

// Sets both text roles because a label draws its text with WindowText and a line edit with Text.
// The background role differs too, Base for the date box and Window for the note, so the caller
// names it; the labels that need just red text pass NoRole.
void SetColours(QWidget* w, const QColor& text, const QColor& back, QPalette::ColorRole backRole)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(backRole, back);
    w->setPalette(p);
}

void SelectIndex(QComboBox* list, int index)
{
    // An index outside the list, or an empty list, gives "no choice" instead of a wrong entry. A
    // stored 9 in the four entries of cboCharge becomes -1 here, and IndexOr then hands the 9 back
    // on OK, so a value that the list does not know survives.
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

/// A list's index as the byte the device table keeps; a list without a choice keeps the stored value.
uint8_t IndexOr(const QComboBox* list, uint8_t stored)
{
    return list->currentIndex() >= 0 ? static_cast<uint8_t>(list->currentIndex()) : stored;
}

QStringList Texts(const std::array<QLineEdit*, 4>& boxes)
{
    QStringList texts;
    for (const QLineEdit* box : boxes)
        texts.append(box->text());
    return texts;
}

}  // namespace

frmProperties::frmProperties(QWidget* parent)
    : FormDialog(parent, QString::fromLatin1(kFormProperties), true)
{
    sub_SystemDialogOpened(this);
    // The controls must exist before loadStation, which fills them through their pointers. Without
    // a selected station loadStation returns before it sets any texts; fkt_PropertiesShow asks
    // hasStation before it shows the window.
    createControls();
    enterOwner(0);
    loadStation();
    setDesignSize(kWidthTwips, kHeightTwips);
}

frmProperties::~frmProperties() = default;

// ---------------------------------------------------------------------------------------------
// Controls

void frmProperties::createControls()
{
    tabSsTab = Make<QTabWidget>(this, "tabSsTab");
    // The index goes into the object name only; the position of a page comes from the order of the
    // calls, so the pages have to be made from 0 to 3. The new widget has no parent at first, and
    // addTab hands it to the tab widget.
    const auto page = [this](int index) {
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("tabSsTab_Tab%1").arg(index));
        tabSsTab->addTab(w, QString());
        return w;
    };

    // ---- Tab 0: general
    QWidget* general = page(0);
    fraGeneral = Make<QGroupBox>(general, "fraGeneral");
    labStationName = MakeLabel(fraGeneral, "labStationName");
    txtStation = Make<QLineEdit>(fraGeneral, "txtStation");
    MakeReadOnly(txtStation);
    txtStation->setFixedWidth(TwipsToPixels(900));
    txtDeviceName = Make<QLineEdit>(fraGeneral, "txtDeviceName");
    labCalDate = MakeLabel(fraGeneral, "labCalDate");
    txtCalDate = Make<QLineEdit>(fraGeneral, "txtCalDate");
    MakeReadOnly(txtCalDate);
    labNote = MakeLabel(fraGeneral, "labNote");
    labNote->setAlignment(Qt::AlignCenter);
    labVersion = MakeLabel(fraGeneral, "labVersion");
    txtSoftVersion = Make<QLineEdit>(fraGeneral, "txtSoftVersion");
    MakeReadOnly(txtSoftVersion);
    labSerial = MakeLabel(fraGeneral, "labSerial");
    txtSerial = Make<QLineEdit>(fraGeneral, "txtSerial");
    MakeReadOnly(txtSerial);
    labTorm1Version = MakeLabel(fraGeneral, "labTorm1Version");
    labTormP1Text = MakeLabel(fraGeneral, "labTormP1Text", true);
    labTorm2Communication = MakeLabel(fraGeneral, "labTorm2Communication");
    labTormP2Text = MakeLabel(fraGeneral, "labTormP2Text", true);
    labGeraetefehler = MakeLabel(fraGeneral, "labGeraetefehler", true);
    SetColours(labGeraetefehler, QColor(255, 0, 0), QColor(), QPalette::NoRole);
    labSonderVersion = MakeLabel(fraGeneral, "labSonderVersion", true);
    labSoftwareCompatibility = MakeLabel(fraGeneral, "labSoftwareCompatibility", true);
    SetColours(labSoftwareCompatibility, QColor(255, 0, 0), QColor(), QPalette::NoRole);
    labSoftwareCompatibility->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter turns the mouse release on it into a call of
    // labSoftwareCompatibility_Click.
    labSoftwareCompatibility->installEventFilter(this);
    // Hidden widgets take no room in the grid; loadStation shows each of the three when there is a
    // text for it.
    for (QLabel* hidden : {labGeraetefehler, labSonderVersion, labSoftwareCompatibility})
        hidden->hide();
    for (QLineEdit* box : {txtDeviceName, txtCalDate, txtSoftVersion, txtSerial})
        box->setMinimumWidth(TwipsToPixels(1800));
    auto* g = new QGridLayout(fraGeneral);
    g->addWidget(labStationName, 0, 0);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(txtStation);
    nameRow->addWidget(txtDeviceName);
    g->addLayout(nameRow, 0, 1);
    g->addWidget(labCalDate, 1, 0);
    g->addWidget(txtCalDate, 1, 1);
    g->addWidget(labNote, 1, 2);
    g->addWidget(labVersion, 2, 0);
    g->addWidget(txtSoftVersion, 2, 1);
    g->addWidget(labSerial, 3, 0);
    g->addWidget(txtSerial, 3, 1);
    g->addWidget(labTorm1Version, 4, 0, Qt::AlignTop);
    g->addWidget(labTormP1Text, 4, 1, 1, 2);
    g->addWidget(labTorm2Communication, 5, 0, Qt::AlignTop);
    g->addWidget(labTormP2Text, 5, 1, 1, 2);
    g->addWidget(labSonderVersion, 6, 0, 1, 3);
    g->addWidget(labSoftwareCompatibility, 7, 0, 1, 3);
    g->addWidget(labGeraetefehler, 8, 0, 1, 3);
    g->setColumnStretch(2, 1);
    // Row 9 is empty and takes the spare height, so the rows in use stay together at the top.
    g->setRowStretch(9, 1);
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(fraGeneral);

    // ---- Tab 1: measurement mode
    QWidget* meas = page(1);
    fraDataStorage = Make<QGroupBox>(meas, "fraDataStorage");
    labAtIO = MakeLabel(fraDataStorage, "labAtIO");
    cboIoData = Make<QComboBox>(fraDataStorage, "cboIoData");
    labAtNIO = MakeLabel(fraDataStorage, "labAtNIO");
    cboNioData = Make<QComboBox>(fraDataStorage, "cboNioData");
    labRemark = MakeLabel(fraDataStorage, "labRemark");
    txtRemark = Make<QLineEdit>(fraDataStorage, "txtRemark");
    // The lists are as wide as their longest choice, which says what is kept in a few words.
    for (QComboBox* list : {cboIoData, cboNioData})
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* d = new QGridLayout(fraDataStorage);
    d->addWidget(labAtIO, 0, 0);
    d->addWidget(cboIoData, 0, 1);
    d->addWidget(labAtNIO, 1, 0);
    d->addWidget(cboNioData, 1, 1);
    d->addWidget(labRemark, 2, 0);
    d->addWidget(txtRemark, 2, 1);
    d->setColumnStretch(1, 1);

    // Batch and component: a list of modes and the box of the designation typed by hand.
    const auto designationFrame = [meas](QGroupBox*& frame, QComboBox*& list, QLabel*& label, QLineEdit*& box,
                                         const char* frameName, const char* listName, const char* labelName,
                                         const char* boxName) {
        // The reference parameters are members of the dialog, so a call sets the four pointers as
        // well as building the frame.
        frame = Make<QGroupBox>(meas, frameName);
        list = Make<QComboBox>(frame, listName);
        label = MakeLabel(frame, labelName);
        box = Make<QLineEdit>(frame, boxName);
        auto* column = new QVBoxLayout(frame);
        column->addWidget(list);
        column->addWidget(label);
        column->addWidget(box);
        column->addStretch();
    };
    designationFrame(fraCharge, cboCharge, labManualCharge, txtManualCharge, "fraCharge", "cboCharge",
                     "labManualCharge", "txtManualCharge");
    designationFrame(fraComponent, cboComponent, labManualComponent, txtManualComponent, "fraComponent",
                     "cboComponent", "labManualComponent", "txtManualComponent");

    fraSerial = Make<QGroupBox>(meas, "fraSerial");
    labCounter = MakeLabel(fraSerial, "labCounter");
    cboSerialCount = Make<QComboBox>(fraSerial, "cboSerialCount");
    labSerialLast = MakeLabel(fraSerial, "labSerialLast");
    txtSerialLast = Make<QLineEdit>(fraSerial, "txtSerialLast");
    MakeReadOnly(txtSerialLast);
    labSerialNext = MakeLabel(fraSerial, "labSerialNext");
    labSerialP1 = MakeLabel(fraSerial, "labSerialP1");
    txtSerialP1 = Make<QLineEdit>(fraSerial, "txtSerialP1");
    txtSerialNext = Make<QLineEdit>(fraSerial, "txtSerialNext");
    labSerialP2 = MakeLabel(fraSerial, "labSerialP2");
    txtSerialP2 = Make<QLineEdit>(fraSerial, "txtSerialP2");
    auto* s = new QGridLayout(fraSerial);
    s->addWidget(labCounter, 0, 0);
    s->addWidget(cboSerialCount, 0, 1, 1, 3);
    s->addWidget(labSerialLast, 1, 0);
    s->addWidget(txtSerialLast, 1, 1, 1, 3);
    // The captions of prefix and suffix stand in row 2 above their boxes. Row 3 then reads like
    // the part number itself: prefix, counter, suffix.
    s->addWidget(labSerialP1, 2, 1, Qt::AlignHCenter);
    s->addWidget(labSerialP2, 2, 3, Qt::AlignHCenter);
    s->addWidget(labSerialNext, 3, 0);
    s->addWidget(txtSerialP1, 3, 1);
    s->addWidget(txtSerialNext, 3, 2);
    s->addWidget(txtSerialP2, 3, 3);
    s->setColumnStretch(1, 1);
    s->setColumnStretch(2, 1);
    s->setColumnStretch(3, 1);

    labDeviceGroupInfo = MakeLabel(meas, "labDeviceGroupInfo", true);
    labDeviceGroupInfo->hide();
    auto* measLayout = new QVBoxLayout(meas);
    measLayout->addWidget(fraDataStorage);
    auto* middle = new QHBoxLayout;
    middle->addWidget(fraCharge, 1);
    middle->addWidget(fraComponent, 1);
    measLayout->addLayout(middle);
    measLayout->addWidget(fraSerial);
    measLayout->addWidget(labDeviceGroupInfo);
    measLayout->addStretch();

    // ---- Tab 2: statistic
    QWidget* statistic = page(kStatisticTab);
    mscStatisticTime = Make<CStatChart>(statistic, "mscStatisticTime");
    mscStatisticTime->setMinimumSize(TwipsToPixels(6000), TwipsToPixels(3600));
    chkStatisticStacking = Make<QCheckBox>(statistic, "chkStatisticStacking");
    txtDate = Make<QLineEdit>(statistic, "txtDate");
    MakeReadOnly(txtDate);
    txtDate->setMinimumWidth(TwipsToPixels(2400));
    auto* statisticLayout = new QVBoxLayout(statistic);
    statisticLayout->addWidget(mscStatisticTime, 1);
    auto* below = new QHBoxLayout;
    below->addWidget(chkStatisticStacking);
    below->addStretch();
    below->addWidget(txtDate);
    statisticLayout->addLayout(below);

    // ---- Tab 3: communication
    QWidget* comm = page(3);
    fraSerialCom = Make<QGroupBox>(comm, "fraSerialCom");
    labAdress = MakeLabel(fraSerialCom, "labAdress");
    txtAdress = Make<QLineEdit>(fraSerialCom, "txtAdress");
    MakeReadOnly(txtAdress);
    txtAdress->setFixedWidth(TwipsToPixels(600));
    auto* sc = new QHBoxLayout(fraSerialCom);
    sc->addWidget(labAdress);
    sc->addWidget(txtAdress);
    sc->addStretch();

    // One object looks after all six addresses, three of the instrument and three host limits; it
    // has to exist before the first addressBox call, which adds a group to it.
    m_addressFields = new clsIpAddressFields(this);
    const auto addressBox = [this](QWidget* owner, const QString& name, int16_t lastMinimum, bool limitAll,
                                   std::array<QLineEdit*, 4>& parts) {
        const auto box = clsIpAddressFields::CreateAddressBox(owner, name);
        parts = box.parts;
        std::array<clsIpAddressFields::Part, 4> group;
        for (size_t i = 0; i < 4; ++i)
            group[i] = {box.parts[i], int16_t(i == 3 ? lastMinimum : 0), 255};
        m_addressFields->addGroup(group);
        // Of the instrument's own addresses only the first part has a box limit.
        if (!limitAll)
            for (size_t i = 1; i < 4; ++i)
                box.parts[i]->setMaxLength(kNoBoxLimit);
        return box.holder;
    };
    fraEthernet = Make<QGroupBox>(comm, "fraEthernet");
    labTcpAdress = MakeLabel(fraEthernet, "labTcpAdress");
    labSubnet = MakeLabel(fraEthernet, "labSubnet");
    labGateway = MakeLabel(fraEthernet, "labGateway");
    QWidget* ipHolder = addressBox(fraEthernet, QStringLiteral("txtTcpIpAddress"), 1, false, txtTcpIpAddress);
    QWidget* maskHolder = addressBox(fraEthernet, QStringLiteral("txtSubnet"), 0, false, txtSubnet);
    // cmdOk_Click hands the names txtGateway and labGateway to the address check, so the object
    // names here and there have to agree.
    QWidget* gatewayHolder = addressBox(fraEthernet, QStringLiteral("txtGateway"), 0, false, txtGateway);
    labUdpPort = MakeLabel(fraEthernet, "labUdpPort");
    txtUdpPort = Make<QLineEdit>(fraEthernet, "txtUdpPort");
    txtUdpPort->setFixedWidth(TwipsToPixels(1000));
    labEthernetVersion = MakeLabel(fraEthernet, "labEthernetVersion");
    txtEthernetVersion = Make<QLineEdit>(fraEthernet, "txtEthernetVersion");
    MakeReadOnly(txtEthernetVersion);
    labMacAdresse = MakeLabel(fraEthernet, "labMacAdresse");
    txtMacAdresse = Make<QLineEdit>(fraEthernet, "txtMacAdresse");
    MakeReadOnly(txtMacAdresse);
    for (QLineEdit* box : {txtEthernetVersion, txtMacAdresse})
        box->setMinimumWidth(TwipsToPixels(1995));
    auto* e = new QGridLayout(fraEthernet);
    e->addWidget(labTcpAdress, 0, 0);
    e->addWidget(ipHolder, 0, 1, Qt::AlignLeft);
    e->addWidget(labSubnet, 1, 0);
    e->addWidget(maskHolder, 1, 1, Qt::AlignLeft);
    e->addWidget(labGateway, 2, 0);
    e->addWidget(gatewayHolder, 2, 1, Qt::AlignLeft);
    e->addWidget(labUdpPort, 3, 0);
    e->addWidget(txtUdpPort, 3, 1, Qt::AlignLeft);
    e->addWidget(labEthernetVersion, 4, 0);
    e->addWidget(txtEthernetVersion, 4, 1, Qt::AlignLeft);
    e->addWidget(labMacAdresse, 5, 0);
    e->addWidget(txtMacAdresse, 5, 1, Qt::AlignLeft);
    e->setColumnStretch(1, 1);

    fraHostIpLimitation = Make<QGroupBox>(comm, "fraHostIpLimitation");
    auto* h = new QGridLayout(fraHostIpLimitation);
    for (size_t i = 0; i < 3; ++i) {
        // Object names count from 1 and the arrays from 0: index 0 belongs to chkHostIp1Limitation
        // and to strHostIp1LimitAddr of the record.
        const QString n = QString::number(i + 1);
        chkHostIpLimitation[i] = new QCheckBox(fraHostIpLimitation);
        chkHostIpLimitation[i]->setObjectName(QStringLiteral("chkHostIp%1Limitation").arg(n));
        QWidget* holder = addressBox(fraHostIpLimitation, QStringLiteral("txtHostIp%1Limitation").arg(n), 0, true,
                                     txtHostIpLimitation[i]);
        h->addWidget(chkHostIpLimitation[i], static_cast<int>(i), 0);
        h->addWidget(holder, static_cast<int>(i), 1, Qt::AlignLeft);
    }
    h->setColumnStretch(1, 1);

    fraSystemIpAddress = Make<QGroupBox>(comm, "fraSystemIpAddress");
    labSystemIpAddress = MakeLabel(fraSystemIpAddress, "labSystemIpAddress");
    labSystemIpAddressValue = MakeLabel(fraSystemIpAddress, "labSystemIpAddressValue");
    auto* p = new QHBoxLayout(fraSystemIpAddress);
    p->addWidget(labSystemIpAddress);
    p->addWidget(labSystemIpAddressValue, 1);

    auto* commLayout = new QGridLayout(comm);
    commLayout->addWidget(fraSerialCom, 0, 0);
    commLayout->addWidget(fraSystemIpAddress, 0, 1);
    commLayout->addWidget(fraEthernet, 1, 0, Qt::AlignTop);
    commLayout->addWidget(fraHostIpLimitation, 1, 1, Qt::AlignTop);
    commLayout->setRowStretch(1, 1);

    // ---- Buttons
    cmdResetStatistic = MakeButton(this, "cmdResetStatistic");
    // tabSsTab_Click shows it while the statistic tab is in front.
    cmdResetStatistic->hide();
    cmdHelp = MakeButton(this, "cmdHelp");
    cmdHelp->setText(QStringLiteral("?"));
    // Replaces the wider minimum size that MakeButton has just set.
    cmdHelp->setMinimumSize(TwipsToPixels(375), TwipsToPixels(375));
    cmdOk = MakeButton(this, "cmdOk");
    cmdOk->setDefault(true);
    cmdOk->setAutoDefault(true);
    cmdCancel = MakeButton(this, "cmdCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdResetStatistic);
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabSsTab);
    layout->addLayout(buttons);

    // Box limits and input rules.
    txtRemark->setMaxLength(kRemarkLength);
    // These boxes have two guards: the box limit here and checkTextBox below, which also looks at
    // the characters. The remark has the box limit alone.
    for (QLineEdit* box : {txtManualCharge, txtManualComponent, txtSerialP1, txtSerialP2})
        box->setMaxLength(kDesignationLength);
    txtSerialNext->setMaxLength(kNextNumberLength);
    txtUdpPort->setMaxLength(kUdpPortLength);
    // textEdited comes from the user's typing and not from setText, so neither filling the boxes
    // in loadStation nor putting back a checked text starts the rules again. The window title is
    // set after the check and therefore shows the text that the check left in the box.
    connect(txtDeviceName, &QLineEdit::textEdited, this, [this] {
        checkTextBox(txtDeviceName, kNameLength, m_keptName, true);
        setWindowTitle(TextWith(kTextPropCaption, txtDeviceName->text(), deviceList().slot(intSlot).strSerialNo));
    });
    connect(txtManualCharge, &QLineEdit::textEdited, this,
            [this] { checkTextBox(txtManualCharge, kDesignationLength, m_keptCharge, true); });
    connect(txtManualComponent, &QLineEdit::textEdited, this,
            [this] { checkTextBox(txtManualComponent, kDesignationLength, m_keptComponent, true); });
    connect(txtSerialP1, &QLineEdit::textEdited, this,
            [this] { checkTextBox(txtSerialP1, kDesignationLength, m_keptPrefix, true); });
    connect(txtSerialP2, &QLineEdit::textEdited, this,
            [this] { checkTextBox(txtSerialP2, kDesignationLength, m_keptSuffix, true); });
    connect(txtSerialNext, &QLineEdit::textEdited, this, [this] { checkNumericBox(txtSerialNext, m_keptNext); });
    connect(txtUdpPort, &QLineEdit::textEdited, this, [this] { checkNumericBox(txtUdpPort, m_keptUdpPort); });
    txtAdress->installEventFilter(this);

    // activated reports the user's choices only. Filling and preselecting the lists does not raise
    // it, which is why loadStation calls fkt_PropertiesEnableControls itself.
    for (QComboBox* list : {cboCharge, cboComponent, cboSerialCount})
        connect(list, &QComboBox::activated, this, [this] { fkt_PropertiesEnableControls(); });
    connect(chkStatisticStacking, &QCheckBox::clicked, this, [this] { sub_PropertiesShowStatistic(); });
    // Connected after the pages and cmdResetStatistic exist: adding the first page already emits
    // currentChanged, and the slot uses that button.
    connect(tabSsTab, &QTabWidget::currentChanged, this, &frmProperties::tabSsTab_Click);
    connect(cmdOk, &QPushButton::clicked, this, &frmProperties::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmProperties::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmProperties::cmdHelp_Click);
    connect(cmdResetStatistic, &QPushButton::clicked, this, &frmProperties::cmdResetStatistic_Click);
}

// Clears and refills the lists, which loses their selection, so loadStation has to call this
// before it selects the stored entries.
void frmProperties::loadTexts()
{
    fkt_FileSetCustomIcon(this);
    const QString kind = appPaths().strDeviceKind;
    const auto text = [](int number) { return fkt_SystemGetText(number); };
    const auto withColon = [&text](int number) { return text(number) + QLatin1Char(':'); };
    const QString ipAddress = withColon(kTextIpAddress);
    setWindowTitle(text(kTextPropTitle));
    tabSsTab->setTabText(0, text(kTextPropTabGeneral));
    tabSsTab->setTabText(1, text(kTextPropTabMeasMode));
    tabSsTab->setTabText(2, text(kTextPropTabStatistic));
    tabSsTab->setTabText(3, text(kTextPropTabCommunication));

    fraGeneral->setTitle(text(kTextPropIdentification));
    labStationName->setText(text(kTextPropStationName));
    txtStation->setText(text(kTextPropStation));
    labCalDate->setText(text(kTextPropCalDate));
    labVersion->setText(text(kTextPropVersion));
    labSerial->setText(TextWith(kTextPropSerialNo, kind) + QLatin1Char(':'));
    labTorm1Version->setText(text(kTextPropDeviceOption));
    labTorm2Communication->setText(text(kTextPropCommOption));

    fraDataStorage->setTitle(text(kTextPropDataCollection));
    labAtIO->setText(text(kTextPropAtOk));
    labAtNIO->setText(text(kTextPropAtNok));
    for (QComboBox* list : {cboIoData, cboNioData}) {
        list->clear();
        // Entry i shows text kTextPropCollect1 + i, and i is the value that the record keeps as
        // the collection mode.
        for (int i = 0; i < 4; ++i)
            list->addItem(text(kTextPropCollect1 + i));
    }
    labRemark->setText(text(kTextPropRemark));
    fraComponent->setTitle(text(kTextPropComponent));
    cboComponent->clear();
    cboComponent->addItems({TextWith(kTextPropProgramName, kind), text(kTextPropManualComponent)});
    labManualComponent->setText(text(kTextPropManual));
    fraCharge->setTitle(text(kTextPropCharge));
    cboCharge->clear();
    // The order is fixed by the stored values: 0 day counter, 1 week, 2 by hand (kChargeManual), 3
    // month.
    cboCharge->addItems({text(kTextPropDayCounter), text(kTextPropWeek), text(kTextPropManualCharge),
                         text(kTextPropMonth)});
    labManualCharge->setText(text(kTextPropManual));
    fraSerial->setTitle(text(kTextPropPartNo));
    labCounter->setText(text(kTextPropCounter));
    // These three texts are used twice. Entry 0 of the list is the instrument's own counter,
    // entries 1 to 3 are the plain texts and entries 4 to 6 the same ones with the text
    // kTextPropAtOk added. Entry 2 thus counts per component, and entry 5 is its variant with the
    // added text.
    const QStringList counters = {text(kTextPropPerCharge), text(kTextPropPerComponent), text(kTextPropContinuous)};
    cboSerialCount->clear();
    cboSerialCount->addItem(TextWith(kTextPropSerialCounter, kind));
    cboSerialCount->addItems(counters);
    for (const QString& counter : counters)
        cboSerialCount->addItem(counter + QLatin1Char(' ') + text(kTextPropAtOk));
    labSerialLast->setText(text(kTextPropLastPartNo));
    labSerialNext->setText(text(kTextPropNextNo));
    // What stands before and after the counter in the part number.
    labSerialP1->setText(text(kTextPropPrefix));
    labSerialP2->setText(text(kTextPropSuffix));
    labDeviceGroupInfo->setText(text(kTextPropGroupNote));

    mscStatisticTime->setAxisTitleX(text(kTextPropAxisX));
    mscStatisticTime->setAxisTitleY(text(kTextPropAxisY));
    chkStatisticStacking->setText(text(kTextPropShowParallel));

    fraSerialCom->setTitle(text(kTextPropSerial));
    labAdress->setText(text(kTextPropAddress));
    fraEthernet->setTitle(text(kTextPropEthernetFrame));
    labTcpAdress->setText(ipAddress);
    labSubnet->setText(withColon(kTextPropSubnet));
    labGateway->setText(withColon(kTextPropGateway));
    labUdpPort->setText(withColon(kTextPropUdpPort));
    labEthernetVersion->setText(withColon(kTextPropFirmware));
    labMacAdresse->setText(withColon(kTextPropMac));
    fraHostIpLimitation->setTitle(text(kTextPropHostLimitation));
    for (size_t i = 0; i < 3; ++i)
        chkHostIpLimitation[i]->setText(TextWith(kTextPropLimitation, QString::number(i + 1)));
    fraSystemIpAddress->setTitle(text(kTextPropMyPc));
    labSystemIpAddress->setText(ipAddress);

    cmdResetStatistic->setText(text(kTextPropResetTitle));
    cmdCancel->setText(text(kTextPropCancel));
    cmdOk->setText(text(kTextPropOk));
}

// ---------------------------------------------------------------------------------------------
// Loading

void frmProperties::loadStation()
{
    tabSsTab->setCurrentIndex(0);
    CommContext& comm = commContext();
    comm.intMultiAnswerOk = 0;
    comm.intReportTimeouts = kTrue;
    // Stays false until the boxes and their kept texts are complete, and for good if there is no
    // station. Meanwhile fkt_PropertiesEnableControls returns at once and eventFilter skips the
    // address check.
    m_loaded = false;
    intSlot = fkt_DataGetSelectedDeviceIndex(true);
    if (intSlot < 0)
        return;
    // Set only once a station is known, so without one the shared link context keeps its current
    // device.
    comm.intCurrentDevice = intSlot;
    const DeviceSlot& d = deviceList().slot(intSlot);

    loadTexts();
    SelectIndex(cboIoData, d.bytDataCollectIO);
    SelectIndex(cboNioData, d.bytDataCollectNIO);

    // A missing setting counts as "1", so the box is ticked at first use. It is set before the
    // chart is drawn, and since setChecked does not emit clicked, the drawing needs its own call.
    chkStatisticStacking->setChecked(Val(fkt_RegistryGetSetting(QLatin1String(kPropertiesStackingValue),
                                                                QStringLiteral("1"))) != 0);
    sub_PropertiesShowStatistic();

    // intTormP2 is a set of bits. cmdOk_Click tests the same bit, so the network settings of an
    // instrument without Ethernet are neither shown nor sent.
    const bool ethernet = (d.intTormP2 & kTormP2Ethernet) != 0;
    fraEthernet->setVisible(ethernet);
    fraHostIpLimitation->setVisible(ethernet);
    fraSystemIpAddress->setVisible(ethernet);

    txtDeviceName->setText(d.strCaption);
    setWindowTitle(TextWith(kTextPropCaption, d.strCaption, d.strSerialNo));
    txtAdress->setText(QString::number(d.intAddress));
    // value() gives an empty text for a part that is not there, so a short or empty address leaves
    // boxes empty instead of reading past the end of the list.
    const auto fill = [](const std::array<QLineEdit*, 4>& boxes, const QString& dotted) {
        const QStringList parts = fkt_PropertiesAddressParts(dotted);
        for (size_t i = 0; i < 4; ++i)
            boxes[i]->setText(parts.value(static_cast<int>(i)));
    };
    fill(txtTcpIpAddress, d.strIpAddress);
    fill(txtGateway, d.strGateway);
    fill(txtSubnet, d.strSubnet);
    txtCalDate->setText(InstrumentDateShown(d.strCalDate));
    txtUdpPort->setText(QString::number(d.lngUdpPort));
    txtEthernetVersion->setText(d.strEthernetFw);
    txtMacAdresse->setText(d.strMacAddress);
    // The record keeps the three limits in separate fields. They are gathered in arrays here so
    // that one loop can fill the rows, and cmdOk_Click spreads them out again.
    const std::array<QString, 3> limits = {d.strHostIp1LimitAddr, d.strHostIp2LimitAddr, d.strHostIp3LimitAddr};
    const std::array<uint8_t, 3> flags = {d.bytHostIp1Limit, d.bytHostIp2Limit, d.bytHostIp3Limit};
    for (size_t i = 0; i < 3; ++i) {
        fill(txtHostIpLimitation[i], limits[i]);
        chkHostIpLimitation[i]->setChecked(flags[i] != 0);
    }

    // Over Ethernet the instrument's own address is set in the Ethernet search, not here.
    const bool serialPort = linkTransport().addressing() == StationAddressing::Bus;
    // The host limits are left out on purpose of this loop: cmdOk_Click can send them over either
    // kind of link, so they stay editable.
    for (const auto* boxes : {&txtTcpIpAddress, &txtSubnet, &txtGateway})
        for (QLineEdit* box : *boxes)
            box->setEnabled(serialPort);
    txtUdpPort->setEnabled(serialPort);

    if (d.strCalDate == kNotCalibrated) {
        SetColours(txtCalDate, QColor(255, 255, 0), QColor(255, 0, 0), QPalette::Base);
        labNote->setText(fkt_SystemGetText(kTextPropNotCalibrated));
        // A label does not paint its own background by default, so without this the red would not
        // be seen.
        labNote->setAutoFillBackground(true);
        SetColours(labNote, QColor(255, 255, 0), QColor(255, 0, 0), QPalette::Window);
        // Gives the coloured note the same height as the date box beside it.
        labNote->setFixedHeight(txtCalDate->sizeHint().height());
    } else {
        labNote->clear();
    }

    txtSoftVersion->setText(d.strVersion);
    txtSerial->setText(d.strSerialNo);
    labTormP1Text->setText(fkt_PropertiesOptionText(d.intTormP1, d.intTormP2));
    labTormP2Text->setText(fkt_PropertiesCommunicationText(d.intTormP2));
    // For this text and the two below, empty means that there is nothing to report, and the label
    // stays out of the layout.
    const QString special = fkt_PropertiesSpecialVersionText(intSlot);
    labSonderVersion->setText(special);
    labSonderVersion->setVisible(!special.isEmpty());
    const QString compatibility = fkt_PropertiesCompatibilityText(d.intTormP3);
    labSoftwareCompatibility->setText(compatibility);
    labSoftwareCompatibility->setVisible(!compatibility.isEmpty());
    const QString error = fkt_PropertiesDeviceErrorText(d.bytError);
    labGeraetefehler->setText(error);
    labGeraetefehler->setVisible(!error.isEmpty());

    txtRemark->setText(d.strRemark);
    txtManualCharge->setText(d.strManualCharge);
    SelectIndex(cboCharge, d.bytCharge);
    SelectIndex(cboComponent, d.bytComponent);
    txtManualComponent->setText(d.strManualComponent);
    SelectIndex(cboSerialCount, d.bytSerial);
    // The record holds the last number given, and the box for the next number shows one more: a
    // stored 41 appears as 42, and cmdOk_Click takes the one off again. A stored 2147483647 is
    // first cut to 2147483644 and appears as 2147483645.
    txtSerialLast->setText(d.strSerialP1 + fkt_FormatSerialNo(d.lngSerialCount) + d.strSerialP2);
    // The next number stays below the box's own bound, so that a stored last number at the top of
    // the range cannot wrap.
    txtSerialNext->setText(fkt_FormatSerialNo(std::min<int32_t>(d.lngSerialCount, 2147483644) + 1));
    txtSerialP1->setText(d.strSerialP1);
    txtSerialP2->setText(d.strSerialP2);

    // Starting values of the kept texts that the input rules get along with each box. They have to
    // be read after the boxes are filled; otherwise a check would work with the text of an empty
    // box.
    m_keptName = txtDeviceName->text();
    m_keptCharge = txtManualCharge->text();
    m_keptComponent = txtManualComponent->text();
    m_keptPrefix = txtSerialP1->text();
    m_keptSuffix = txtSerialP2->text();
    m_keptNext = txtSerialNext->text();
    m_keptAddress = txtAdress->text();
    m_keptUdpPort = txtUdpPort->text();

    // While a device group is active, batch, component and part number cannot be edited for the
    // single station, and the note says so. Disabling a frame disables the controls in it; data
    // collection and remark stay open.
    const bool group = deviceGroup().bytGroupActive == 1;
    labDeviceGroupInfo->setVisible(group);
    for (QGroupBox* frame : {fraCharge, fraSerial, fraComponent})
        frame->setEnabled(!group);

    labSystemIpAddressValue->setText(fkt_ToolsGetAdapterIp(appSettings().strNetworkAdapterMac));
    sub_FormatSetComboWidth(cboIoData);
    sub_FormatSetComboWidth(cboNioData);

    // Must come before the next call, which does nothing while m_loaded is false.
    m_loaded = true;
    fkt_PropertiesEnableControls();
    // Called directly because setCurrentIndex(0) emits no signal when the first tab is in front
    // already.
    tabSsTab_Click();
}

void frmProperties::fkt_PropertiesEnableControls()
{
    // With an active group the frames are disabled as a whole, so there is nothing to decide for
    // the single boxes.
    if (deviceGroup().bytGroupActive == 1 || !m_loaded)
        return;
    // The batch box opens for one entry only, whereas the two boxes below open for every entry but
    // the first. A list without a choice (index -1) therefore closes the batch box but leaves the
    // component and next-number boxes open.
    sub_FormatSetEntryBoxEditable(txtManualCharge, cboCharge->currentIndex() == kChargeManual);
    sub_FormatSetEntryBoxEditable(txtManualComponent, cboComponent->currentIndex() != kComponentFromProgram);
    sub_FormatSetEntryBoxEditable(txtSerialNext, cboSerialCount->currentIndex() != kSerialDeviceCounter);
}

// ---------------------------------------------------------------------------------------------
// Input rules

void frmProperties::checkTextBox(QLineEdit* box, int16_t maxLength, QString& kept, bool identifierOnly)
{
    // The check works on a plain copy of text and cursor instead of the widget, and
    // sub_FormatTakeCheckedText brings the result back. The cursor goes along because setText
    // alone would move it to the end and disturb typing in the middle of a word.
    TextBoxState state;
    state.text = box->text();
    state.cursorPosition = box->cursorPosition();
    sub_FormatCheckTxtLen(state, maxLength, kept, identifierOnly);
    sub_FormatTakeCheckedText(box, state);
}

void frmProperties::checkNumericBox(QLineEdit* box, QString& kept)
{
    // Same path as checkTextBox with the rule for numbers. It serves the next number and the UDP
    // port alike, so the narrower range of a port is left to udpPortUsable.
    TextBoxState state;
    state.text = box->text();
    state.cursorPosition = box->cursorPosition();
    sub_FormatCheckTxtNumeric(state, kept);
    sub_FormatTakeCheckedText(box, state);
}

void frmProperties::txtAdress_LostFocus()
{
    TextBoxState state;
    state.text = txtAdress->text();
    state.cursorPosition = txtAdress->cursorPosition();
    // Unlike the rules applied while typing, this one runs when the focus leaves the box, so a
    // number is judged when it is complete. The range is 0 to 99, and the box is written only if
    // the check has put another text in place.
    fkt_FormatCheckTxtIsNumericValue(state, QStringLiteral("0"), QString::number(kLargestBusAddress), false,
                                     m_keptAddress, fkt_SystemGetText(kTextPropDeviceAddress));
    if (state.restored)
        txtAdress->setText(state.text);
}

bool frmProperties::eventFilter(QObject* watched, QEvent* event)
{
    // The event is passed on afterwards, since the line edit needs its own FocusOut handling. The
    // release on the label below is used up instead.
    if (watched == txtAdress && event->type() == QEvent::FocusOut && m_loaded)
        txtAdress_LostFocus();
    if (watched == labSoftwareCompatibility && event->type() == QEvent::MouseButtonRelease) {
        labSoftwareCompatibility_Click();
        return true;
    }
    return FormDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Statistic, tabs, help, closing

void frmProperties::sub_PropertiesShowStatistic()
{
    // The chart routine gets the window itself, whose chart, stacking box and date box belong to
    // the statistic tab.
    if (intSlot >= 0)
        sub_DataShowStatisticTimeChart(intSlot, this);
}

void frmProperties::tabSsTab_Click()
{
    // Visibility follows the tab and the enabled state follows the device group, so with an active
    // group the button is seen but cannot be pressed.
    cmdResetStatistic->setVisible(tabSsTab->currentIndex() == kStatisticTab);
    cmdResetStatistic->setEnabled(deviceGroup().bytGroupActive != 1);
}

void frmProperties::cmdResetStatistic_Click()
{
    if (intSlot < 0)
        return;
    // Anything but Yes, closing the message included, leaves the counters alone.
    if (uiServices().msgBox(fkt_SystemGetText(kTextPropResetQuestion), vbYesNo | vbQuestion,
                            fkt_SystemGetText(kTextPropResetTitle)) != vbYes)
        return;
    // Takes effect at once, and Cancel does not bring the counters back. The chart is drawn anew
    // afterwards because it still shows the old counts.
    sub_DataResetStatisticCounters(intSlot);
    sub_PropertiesShowStatistic();
}

void frmProperties::labSoftwareCompatibility_Click()
{
    // The update window is opened by its name through the window services, so this code needs no
    // header of it.
    uiServices().showModalForm(QStringLiteral("frmUpdate"), QString());
}

void frmProperties::cmdHelp_Click()
{
    // Keeps the index inside the help table: no current tab (-1) gives entry 0, and a tab beyond
    // the table gives its last entry.
    const int tab = std::clamp(tabSsTab->currentIndex(), 0, static_cast<int>(kPropertiesHelpContext.size()) - 1);
    sub_FormatShowHelpContext(this, kPropertiesHelpContext[static_cast<size_t>(tab)]);
}

void frmProperties::cmdCancel_Click() { unload(); }

void frmProperties::userClose() { unload(); }

void frmProperties::done(int result)
{
    // Saved without a look at the result, so the choice does not depend on OK. loadStation reads
    // it back under the same name, and Val turns the "1" or "0" into the tick.
    sub_RegistrySaveSetting(QLatin1String(kPropertiesStackingValue),
                            chkStatisticStacking->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    FormDialog::done(result);
}

// ---------------------------------------------------------------------------------------------
// OK

QString frmProperties::addressOf(const std::array<QLineEdit*, 4>& boxes) const
{
    // The one way from four boxes to an address text. Comparison, command and record thus work
    // with the same form, and a mere difference in notation between them cannot arise.
    return fkt_PropertiesFixedAddress(Texts(boxes));
}

// Tells in advance whether cmdOk_Click will send the address settings: the instrument has
// Ethernet, the link is a bus, and at least one value differs from the record. The same conditions
// stand again in steps 9 to 11 there, and both places have to be changed together.
bool frmProperties::ipConfigWouldBeSent() const
{
    const DeviceSlot& d = deviceList().slot(intSlot);
    return (d.intTormP2 & kTormP2Ethernet) != 0 && linkTransport().addressing() == StationAddressing::Bus
        && fkt_PropertiesIpConfigChanged(intSlot, addressOf(txtTcpIpAddress), addressOf(txtSubnet),
                                         addressOf(txtGateway), txtUdpPort->text());
}

// Without a command to send, any port passes, so a value already stored does not block OK.
// Otherwise a 70000, which the number rule of the box lets through, brings the message, and the
// caller has to stop on false.
bool frmProperties::udpPortUsable(bool ipConfigSent)
{
    // The box takes any number below 2147483646; an instrument given a port outside 1 to 65535 could
    // no longer be reached.
    if (!ipConfigSent || fkt_EthernetSettingsIsUdpPort(txtUdpPort->text()))
        return true;
    uiServices().msgBox(TextWith(kTextEscBadUdpPort, txtUdpPort->text()), vbOKOnly | vbExclamation,
                        fkt_SystemGetText(kTextPropTitle));
    // The box lies on the communication tab, which has to be in front before the box can take the
    // focus visibly.
    tabSsTab->setCurrentIndex(3);
    txtUdpPort->setFocus();
    return false;
}

// Works through numbered steps in a fixed order: questions and checks first, then the record, then
// the instrument. A return inside the lambda ends the work but leaves the window open, so the user
// can correct the input and press OK again; unload stands at the very end. Nothing is rolled back:
// if sending the name fails, the settings of step 4 are already in the record.
void frmProperties::cmdOk_Click()
{
    if (intSlot < 0)
        return;
    TrapErrorsVoid("frmProperties.cmdOk_Click", [this] {
        const int16_t slot = intSlot;
        CommContext& comm = commContext();
        comm.intCurrentDevice = slot;
        // Read once, so the text that is checked, compared, sent and stored is the same even if
        // the box changes during an exchange.
        const QString name = txtDeviceName->text();

        // 1. A station needs a name.
        if (name.isEmpty()) {
            uiServices().msgBox(fkt_SystemGetText(kTextPropNameEmpty), vbOKOnly | vbCritical,
                                fkt_SystemGetText(kTextPropNameTitle));
            return;
        }
        // 2. Anything but full data collection loses data: the user confirms it.
        if (cboIoData->currentIndex() < kCollectEverything || cboNioData->currentIndex() < kCollectEverything) {
            if (uiServices().msgBox(TextWith(kTextPropCollectQuestion, kLineBreak), vbYesNo | vbQuestion,
                                    fkt_SystemGetText(kTextPropCollectTitle)) != vbYes)
                return;
        }
        // Stands before the password and before the first write, so a refused port leaves the
        // record as it was.
        if (!udpPortUsable(ipConfigWouldBeSent()))
            return;
        // 3. Password.
        if (fkt_DataCheckUserPassword(fkt_SystemGetText(kTextPropPassword)) != kGuardGranted)
            return;
        // 4. The settings kept for measurement mode.
        {
            // These settings concern the program's own record and need no answer from the
            // instrument, so they are taken over before the link is opened. The reference ends
            // with the block; the later steps fetch the slot again.
            DeviceSlot& d = deviceList().slot(slot);
            d.bytDataCollectIO = IndexOr(cboIoData, d.bytDataCollectIO);
            d.bytDataCollectNIO = IndexOr(cboNioData, d.bytDataCollectNIO);
            d.strRemark = txtRemark->text();
            d.strManualCharge = txtManualCharge->text();
            d.bytCharge = IndexOr(cboCharge, d.bytCharge);
            d.bytComponent = IndexOr(cboComponent, d.bytComponent);
            d.strManualComponent = txtManualComponent->text();
            d.bytSerial = IndexOr(cboSerialCount, d.bytSerial);
            bool ok = false;
            // An empty or unreadable box leaves ok false, and the stored count stays. Otherwise
            // the number before the next one is stored, 41 for a 42 in the box.
            const qint64 next = txtSerialNext->text().toLongLong(&ok);
            if (ok)
                d.lngSerialCount = static_cast<int32_t>(next - 1);
            d.strSerialP1 = txtSerialP1->text();
            d.strSerialP2 = txtSerialP2->text();
        }
        // 5., 6.
        sub_DataRefreshDeviceListView();
        // Runs even if nothing turns out to need sending, so without a working link OK ends here
        // with the window open.
        if (fkt_SerialInitInterface(kTimingTransfer, kTrue) != kLinkDone)
            return;
        // 7. A new name (letter case counts) goes to the instrument after a full identification.
        if (name != deviceList().slot(slot).strCaption) {
            // From here on each way out of this branch has to reset the cursor, the failed
            // identification included.
            uiServices().setBusyCursor(true);
            if (fkt_DataReadDeviceInfo(slot) != 1) {
                fkt_ToolsSetMouseIcon0();
                return;
            }
            comm.intMultiAnswerOk = 0;
            // The name follows the command word after one blank: "Press4" goes out as "STAN!
            // Press4".
            const int16_t sent = fkt_SerialSendCommand(slot, QStringLiteral("STAN! ") + name, kTrue, kTrue);
            fkt_ToolsSetMouseIcon0();
            if (sent != kLinkDone)
                return;
        }
        // 8.
        {
            DeviceSlot& d = deviceList().slot(slot);
            // Reached when the name is unchanged or the command was carried out, so the record
            // does not take a name that the instrument has not accepted.
            d.strCaption = name;
            d.intAddress = static_cast<int16_t>(CLng(txtAdress->text()));
        }
        comm.intMultiAnswerOk = 0;
        comm.intReportTimeouts = kTrue;
        // 9.–11. The instrument's Ethernet settings.
        if ((deviceList().slot(slot).intTormP2 & kTormP2Ethernet) != 0) {
            // Over other links the address boxes are disabled, so this part is skipped and the
            // host limits below come next.
            if (linkTransport().addressing() == StationAddressing::Bus) {
                // The checks get the whole window and run even if no address was changed. The
                // second one, which looks at address and mask together, is reached only when the
                // first has passed.
                if (fkt_FormatCheckIpAddressFields(this) == 0 || fkt_FormatCheckIpAndSubnetFields(this) == 0)
                    return;
                // Each gateway part goes into the command as a number 0 to 255, as the address parts do.
                if (fkt_FormatCheckAddressFields(this, QStringLiteral("txtGateway"), QStringLiteral("labGateway")) == 0)
                    return;
                // Kept in constants, so that exactly what was compared is sent and then stored.
                const QString ip = addressOf(txtTcpIpAddress);
                const QString mask = addressOf(txtSubnet);
                const QString gateway = addressOf(txtGateway);
                if (fkt_PropertiesIpConfigChanged(slot, ip, mask, gateway, txtUdpPort->text())) {
                    // The first port test ran before steps 4 to 7, while the comparison with the
                    // record has just been made afresh. The true says that the command is now due,
                    // so the port is tested in any case.
                    if (!udpPortUsable(true))
                        return;
                    // udpPortUsable has accepted the text, so the number lies between 1 and 65535.
                    // Building the command from the number and not from the text gives plain
                    // digits without leading zeros.
                    const int32_t port = txtUdpPort->text().toInt();
                    const QString command = fkt_EthernetSettingsIpexCommand(
                        deviceList().slot(slot).strSerialNo, ip, mask, gateway, QString::number(port));
                    const int16_t sent = fkt_SerialSendCommand(slot, command, kTrue, kTrue);
                    fkt_ToolsSetMouseIcon0();
                    if (sent != kLinkDone)
                        return;
                    // The record follows only after a completed command; otherwise the next
                    // comparison would find no difference and the settings would not be sent
                    // again.
                    DeviceSlot& d = deviceList().slot(slot);
                    d.strIpAddress = ip;
                    d.strGateway = gateway;
                    d.strSubnet = mask;
                    d.lngUdpPort = port;
                }
            }
            std::array<QString, 3> limits;
            std::array<int, 3> flags{};
            for (size_t i = 0; i < 3; ++i) {
                // The address is read even where the box is not ticked, so a limit that is
                // switched off still keeps its address in the command and in the record.
                limits[i] = addressOf(txtHostIpLimitation[i]);
                flags[i] = chkHostIpLimitation[i]->isChecked() ? 1 : 0;
            }
            if (fkt_PropertiesHostLimitsChanged(slot, flags, limits)) {
                const QString question = TextWith(kTextPropHostQuestion, kLineBreak, kLineBreak, kLineBreak);
                // A No skips just this command: the work goes on, the list is saved and the window
                // closes. The question on data collection is different, where a No stops OK
                // altogether.
                if (uiServices().msgBox(question, vbYesNo | vbQuestion, fkt_SystemGetText(kTextPropHostTitle)) == vbYes) {
                    const int16_t sent = fkt_SerialSendCommand(slot, fkt_PropertiesHostCommand(flags, limits), kTrue, kTrue);
                    fkt_ToolsSetMouseIcon0();
                    if (sent != kLinkDone)
                        return;
                    DeviceSlot& d = deviceList().slot(slot);
                    // Index 0 to 2 goes back to host 1 to 3, the reverse of the arrays in
                    // loadStation.
                    d.strHostIp1LimitAddr = limits[0];
                    d.strHostIp2LimitAddr = limits[1];
                    d.strHostIp3LimitAddr = limits[2];
                    d.bytHostIp1Limit = static_cast<uint8_t>(flags[0]);
                    d.bytHostIp2Limit = static_cast<uint8_t>(flags[1]);
                    d.bytHostIp3Limit = static_cast<uint8_t>(flags[2]);
                }
            }
        }
        // 12.
        sub_DataRefreshDeviceListView();
        // Reached only when no step has turned back. The list view was refreshed a second time
        // just before, because name and address were stored after the first refresh.
        sub_DeviceSaveMeasmodeList();
        unload();
    });
}

// The window is built before the question whether a station is selected, since its constructor
// finds that out. False means that nothing was shown; true says nothing about whether the user
// chose OK or Cancel.
bool fkt_PropertiesShow(QWidget* parent)
{
    ModalDialog<frmProperties> dialog(DialogOwner(parent));
    if (!dialog->hasStation())
        return false;
    dialog.exec();
    return true;
}

}  // namespace tormelle
