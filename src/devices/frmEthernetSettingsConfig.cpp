/*
 * Edits the network settings of one row in the search window's selected list and sends them to
 * that instrument. The constructor builds the controls and fills them from the row, which rowText
 * and setRowText reach through m_search and intRowIndex. OK runs the entry checks, lends slot 0 to
 * the row's instrument and calls the transmission, which takes the serial number from that slot
 * and sends through it, so the slot has to be lent first. The row is written back only after the
 * link reports success. From then on SettingsChanged compares against the new values.
 */
#include "devices/frmEthernetSettingsConfig.h"

#include "devices/frmEthernetSearch.h"
#include "devices/modDeviceTable.h"
#include "devices/modEthernetSearch.h"
#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "records/DeviceSlot.h"
#include "toolbox/AppPaths.h"
#include "toolbox/clsIpAddressFields.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/modToolsUi.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tormelle {

namespace {

// Client size of the window as designed and the growth for the firmware note, in twips.
constexpr double kClientWidthTwips = 4395;
constexpr double kClientHeightTwips = 3705;
constexpr double kNoteGrowthTwips = 800;
// Together with the growth this gives the note a least height of 135 + 800 = 935 twips.
constexpr double kNoteHeightTwips = 135;
constexpr double kNoteWidthTwips = 3735;
// Limits the number of characters, not the value; the value is tested in cmdOk_Click. A QLineEdit
// also cuts text set by code at this length, so a longer port text in the row would differ from
// the box and count as a change.
constexpr int kUdpPortLength = 32;

/// The texts of one address's parts as the window shows them: each with at least three digits, an
/// empty part empty.
QStringList PartsOf(const QString& dotted)
{
    QStringList parts;
    for (int k = 1; k <= 4; ++k) {
        const QString part = fkt_FormatExtractSpecParameter(dotted, static_cast<uint8_t>(k), true, QStringLiteral("."));
        bool ok = false;
        const qint64 value = part.toLongLong(&ok);
        parts.append(ok ? FormatZeroPadded(value, 3) : QString());
    }
    return parts;
}

// Gives the box the button colour as background and no frame, so that it looks like part of the
// window's face rather than an entry field.
void MakeReadOnly(QLineEdit* box)
{
    box->setReadOnly(true);
    box->setFrame(false);
    QPalette face = box->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    box->setPalette(face);
}

}  // namespace

// The search window is both the parent and the source of the values: m_search is used without a
// null test while the row is read, so a valid window has to be passed.
frmEthernetSettingsConfig::frmEthernetSettingsConfig(frmEthernetSearch* search, int row)
    : FormDialog(search, QString::fromLatin1(kFormEthernetSettingsConfig), true), m_search(search)
{
    sub_SystemDialogOpened(this);
    // Has to be set before the first rowText call further down, which finds the row by it.
    intRowIndex = static_cast<int16_t>(row);
    const auto makeLabel = [](QLabel*& label, const char* name, QWidget* owner) {
        label = new QLabel(owner);
        label->setObjectName(QLatin1String(name));
        label->setTextFormat(Qt::PlainText);
    };
    const auto makeBox = [](QLineEdit*& box, const char* name, QWidget* owner, double widthTwips) {
        box = new QLineEdit(owner);
        box->setObjectName(QLatin1String(name));
        box->setMinimumWidth(TwipsToPixels(widthTwips));
    };
    // Auto-default is off for each button made here, so moving the focus to Cancel or Help leaves
    // cmdOk as the button that Enter presses.
    const auto makeButton = [this](QPushButton*& button, const char* name, double widthTwips) {
        button = new QPushButton(this);
        button->setObjectName(QLatin1String(name));
        button->setMinimumSize(TwipsToPixels(widthTwips), TwipsToPixels(375));
        button->setAutoDefault(false);
    };

    fraEthernet = new QGroupBox(this);
    fraEthernet->setObjectName(QStringLiteral("fraEthernet"));
    makeLabel(labTcpAdress, "labTcpAdress", fraEthernet);
    makeLabel(labSubnet, "labSubnet", fraEthernet);
    makeLabel(labGateway, "labGateway", fraEthernet);
    // Each address box comes back as a holder widget plus its background, parts and dots. The
    // holder is what goes into the grid; the other pieces are kept in the members so that the
    // values can be read and set.
    const auto address = clsIpAddressFields::CreateAddressBox(fraEthernet, QStringLiteral("txtTcpIpAddress"));
    const auto subnet = clsIpAddressFields::CreateAddressBox(fraEthernet, QStringLiteral("txtSubnet"));
    const auto gateway = clsIpAddressFields::CreateAddressBox(fraEthernet, QStringLiteral("txtGateway"));
    txtTcpIpAddress = address.background;
    txtTcpIpAddressPart = address.parts;
    txtTcpIpAddressPoint = address.points;
    txtSubnet = subnet.background;
    txtSubnetPart = subnet.parts;
    txtSubnetPoint = subnet.points;
    txtGateway = gateway.background;
    txtGatewayPart = gateway.parts;
    txtGatewayPoint = gateway.points;
    m_addressFields = new clsIpAddressFields(this);
    std::array<clsIpAddressFields::Part, 4> addressParts;
    std::array<clsIpAddressFields::Part, 4> subnetParts;
    std::array<clsIpAddressFields::Part, 4> gatewayParts;
    for (size_t k = 0; k < 4; ++k) {
        // The range ends at 255 for each part and starts at 0, except for the fourth part of the
        // IP address (k is 3), which starts at 1.
        addressParts[k] = {address.parts[k], int16_t(k == 3 ? 1 : 0), 255};
        subnetParts[k] = {subnet.parts[k], 0, 255};
        gatewayParts[k] = {gateway.parts[k], 0, 255};
    }
    m_addressFields->addGroup(addressParts);
    m_addressFields->addGroup(subnetParts);
    m_addressFields->addGroup(gatewayParts);
    makeLabel(labUdpPort, "labUdpPort", fraEthernet);
    makeBox(txtUdpPort, "txtUdpPort", fraEthernet, 1000);
    txtUdpPort->setMaxLength(kUdpPortLength);
    makeLabel(labEthernetVersion, "labEthernetVersion", fraEthernet);
    makeBox(txtEthernetVersion, "txtEthernetVersion", fraEthernet, 1335);
    MakeReadOnly(txtEthernetVersion);
    makeLabel(labMacAdresse, "labMacAdresse", fraEthernet);
    makeBox(txtMacAdresse, "txtMacAdresse", fraEthernet, 1335);
    MakeReadOnly(txtMacAdresse);
    makeLabel(labNote, "labNote", fraEthernet);
    labNote->setWordWrap(true);
    QPalette red = labNote->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    labNote->setPalette(red);
    // Stays hidden unless the counter test at the end of the constructor finds a value above zero.
    labNote->hide();
    makeButton(cmdOk, "cmdOk", 1275);
    makeButton(cmdCancel, "cmdCancel", 1095);
    makeButton(cmdHelp, "cmdHelp", 375);
    cmdHelp->setText(QStringLiteral("?"));
    cmdOk->setDefault(true);
    cmdOk->setAutoDefault(true);

    auto* grid = new QGridLayout(fraEthernet);
    grid->addWidget(labTcpAdress, 0, 0);
    grid->addWidget(address.holder, 0, 1, Qt::AlignLeft);
    grid->addWidget(labSubnet, 1, 0);
    grid->addWidget(subnet.holder, 1, 1, Qt::AlignLeft);
    grid->addWidget(labGateway, 2, 0);
    grid->addWidget(gateway.holder, 2, 1, Qt::AlignLeft);
    grid->addWidget(labUdpPort, 3, 0);
    grid->addWidget(txtUdpPort, 3, 1, Qt::AlignLeft);
    grid->addWidget(labEthernetVersion, 4, 0);
    grid->addWidget(txtEthernetVersion, 4, 1, Qt::AlignLeft);
    grid->addWidget(labMacAdresse, 5, 0);
    grid->addWidget(txtMacAdresse, 5, 1, Qt::AlignLeft);
    grid->addWidget(labNote, 6, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraEthernet);
    layout->addLayout(buttons);

    connect(cmdOk, &QPushButton::clicked, this, &frmEthernetSettingsConfig::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmEthernetSettingsConfig::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmEthernetSettingsConfig::cmdHelp_Click);

    // Load: icon and texts first, then the row's values.
    enterOwner(0);
    subEthernetSettingsConfigLoadAllFormResStrings();
    // Runs after the texts are loaded because sizeHint depends on them. expandedTo takes the
    // larger width and the larger height, so a long text widens a button and a short one leaves
    // the designed minimum.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setMinimumSize(button->minimumSize().expandedTo(button->sizeHint()));
    const QStringList ip = PartsOf(rowText(kEsColIpAddress));
    const QStringList gw = PartsOf(rowText(kEsColGateway));
    const QStringList mask = PartsOf(rowText(kEsColSubnet));
    // value() gives an empty text for an index outside the list, where at() or the index operator
    // would not allow one.
    for (size_t k = 0; k < 4; ++k) {
        txtTcpIpAddressPart[k]->setText(ip.value(static_cast<int>(k)));
        txtGatewayPart[k]->setText(gw.value(static_cast<int>(k)));
        txtSubnetPart[k]->setText(mask.value(static_cast<int>(k)));
    }
    txtUdpPort->setText(rowText(kEsColUdpPort));
    txtEthernetVersion->setText(rowText(kEsColEthernetFw));
    txtMacAdresse->setText(rowText(kEsColMacAddress));

    // An empty or non-numeric counter counts as no note: with "2" the note shows and the window
    // grows from 3705 to 4505 twips, with "0" or an empty cell it keeps 3705.
    const QString counter = rowText(kEsColCommCounter).trimmed();
    double height = kClientHeightTwips;
    if (!counter.isEmpty() && IsNumeric(counter) && Val(counter) > 0) {
        // The instrument speaks a newer protocol than this program knows.
        QPalette note = txtEthernetVersion->palette();
        // A QLineEdit draws its content in the Text role, while the note's label takes its colour
        // from WindowText.
        note.setColor(QPalette::Text, QColor(255, 0, 0));
        txtEthernetVersion->setPalette(note);
        const QString title = appPaths().strProductTitle;
        labNote->setText(TextWith(kTextEscFirmwareNote, title, kLineBreak, title));
        // The designed height, or what the wrapped text needs at the designed width when that is more.
        labNote->setMinimumHeight(std::max(TwipsToPixels(kNoteHeightTwips + kNoteGrowthTwips),
                                           labNote->heightForWidth(TwipsToPixels(kNoteWidthTwips))));
        labNote->show();
        height += kNoteGrowthTwips;
        m_noteShown = true;
    }
    // The constants are client sizes and setDesignSize takes the outer size, so the frame, known
    // in pixels, is converted and added.
    setDesignSize(kClientWidthTwips + PixelsToTwips(kDialogFrameWidthPixels),
                  height + PixelsToTwips(kDialogFrameHeightPixels));
}

frmEthernetSettingsConfig::~frmEthernetSettingsConfig() = default;

// Rows count from 1 here and from 0 in the tree widget, hence the minus one. An index outside the
// list yields a null item and so an empty text. Cell returns the value as it was given, not the
// form shown in the address column, and SettingsChanged relies on that.
QString frmEthernetSettingsConfig::rowText(int column) const
{
    const QTreeWidgetItem* item = m_search->lvwDeviceListRight->topLevelItem(intRowIndex - 1);
    return item ? frmEthernetSearch::Cell(item, column) : QString();
}

// Uses the same index rule as rowText; when the row does not exist, nothing is written.
void frmEthernetSettingsConfig::setRowText(int column, const QString& text)
{
    if (QTreeWidgetItem* item = m_search->lvwDeviceListRight->topLevelItem(intRowIndex - 1))
        frmEthernetSearch::SetCell(item, column, text);
}

// Joins the four parts, first to last, into the one text form used for comparing with the row, for
// the command and for writing the row back. The three uses have to share it, or an address just
// written would count as changed.
QString frmEthernetSettingsConfig::fixedAddress(const std::array<QLineEdit*, 4>& parts) const
{
    QStringList texts;
    for (QLineEdit* part : parts)
        texts.append(part->text());
    return fkt_EthernetSearchFixedAddress(texts);
}

void frmEthernetSettingsConfig::subEthernetSettingsConfigLoadAllFormResStrings()
{
    fkt_FileSetCustomIcon(this);
    setWindowTitle(fkt_SystemGetText(kTextEscTitle));
    fraEthernet->setTitle(fkt_SystemGetText(kTextEscFrame));
    labTcpAdress->setText(fkt_SystemGetText(kTextEscIpAddress));
    labSubnet->setText(fkt_SystemGetText(kTextEscSubnet));
    labGateway->setText(fkt_SystemGetText(kTextEscGateway));
    labUdpPort->setText(fkt_SystemGetText(kTextEscUdpPort));
    labEthernetVersion->setText(fkt_SystemGetText(kTextEscFirmware));
    labMacAdresse->setText(fkt_SystemGetText(kTextEscMac));
    cmdOk->setText(fkt_SystemGetText(kTextEscOk));
    cmdCancel->setText(fkt_SystemGetText(kTextEscCancel));
}

// Compares texts, not numbers: an address that the row holds in another notation than fixedAddress
// produces counts as a change even if the user typed nothing.
bool frmEthernetSettingsConfig::SettingsChanged() const
{
    return fixedAddress(txtTcpIpAddressPart) != rowText(kEsColIpAddress)
        || fixedAddress(txtGatewayPart) != rowText(kEsColGateway)
        || fixedAddress(txtSubnetPart) != rowText(kEsColSubnet) || txtUdpPort->text() != rowText(kEsColUdpPort);
}

// Each failed check returns with the window still open for correction. Once the checks have
// passed, the window closes whatever the transmission did, including a No to the question or a
// failed send.
void frmEthernetSettingsConfig::cmdOk_Click()
{
    if (fkt_FormatCheckIpAddressFields(this) == 0)
        return;
    if (fkt_FormatCheckIpAndSubnetFields(this) == 0)
        return;
    // Each gateway part goes into the command as a number 0 to 255, as the address parts do.
    if (fkt_FormatCheckAddressFields(this, QStringLiteral("txtGateway"), QStringLiteral("labGateway")) == 0)
        return;
    // The port is tested only when something changed, so a row whose port is empty or out of range
    // can still be closed with OK if nothing was edited.
    if (SettingsChanged() && !fkt_EthernetSettingsIsUdpPort(txtUdpPort->text())) {
        uiServices().msgBox(TextWith(kTextEscBadUdpPort, txtUdpPort->text()), vbOKOnly | vbExclamation,
                            fkt_SystemGetText(kTextEscTitle));
        txtUdpPort->setFocus();
        return;
    }
    // Taken before slot 0 is lent, so it records whether the device table was empty beforehand; if
    // it was, group mode is left and the table emptied again after the transmission.
    const bool emptyTable = deviceList().bytCount == 0;
    {
        // The inner braces limit the loan: the slot object is destroyed at the closing brace,
        // after the transmission and before the table is emptied below.
        const ScratchSlot lent(rowText(kEsColSerialNo), rowText(kEsColIpAddress));
        subEthernetSettingsConfigTransmitSettings(intRowIndex);
    }
    if (emptyTable) {
        sub_DeviceLeaveGroupMode();
        sub_DataDeleteAllDevices();
    }
    unload();
}

// Expects slot 0 to be lent to the row's instrument already, because the serial number is read
// from there. The early returns leave the row untouched.
void frmEthernetSettingsConfig::subEthernetSettingsConfigTransmitSettings(int16_t rowIndex)
{
    intRowIndex = rowIndex;
    commContext().intMultiAnswerOk = 0;
    // cmdOk_Click has made this check already; here it also covers a direct call, as the method is
    // public.
    if (fkt_FormatCheckIpAddressFields(this) == 0)
        return;
    const QString ip = fixedAddress(txtTcpIpAddressPart);
    const QString gateway = fixedAddress(txtGatewayPart);
    const QString mask = fixedAddress(txtSubnetPart);
    if (!SettingsChanged())
        return;
    // "IPEX! " names the instrument by its serial number: without one, or with one that another row
    // carries too, more than one instrument (or a wrong one) would take the new address.
    const QString serialNo = deviceList().slot(0).strSerialNo;
    // Trimming serves only this test for a blank number; the search for duplicates and the command
    // use the number as it stands.
    if (serialNo.trimmed().isEmpty()) {
        uiServices().msgBox(fkt_SystemGetText(kTextEscNoSerial), vbOKOnly | vbExclamation,
                            fkt_SystemGetText(kTextEscTitle));
        return;
    }
    for (QTreeWidget* list : {m_search->lvwDeviceListLeft, m_search->lvwDeviceListRight}) {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            // Skips the configured row itself, and only in the right list: with rowIndex 2 the
            // item at index 1 is passed over there, while the left list's item at index 1 is still
            // compared.
            if (list == m_search->lvwDeviceListRight && i == rowIndex - 1)
                continue;
            if (frmEthernetSearch::Cell(list->topLevelItem(i), kEsColSerialNo) == serialNo) {
                uiServices().msgBox(TextWith(kTextEscSerialShared, serialNo), vbOKOnly | vbExclamation,
                                    fkt_SystemGetText(kTextEscTitle));
                return;
            }
        }
    }
    const QString question =
        TextWith(kTextEscQuestion, kLineBreak, appPaths().strProductTitle, kLineBreak + kLineBreak);
    if (uiServices().msgBox(question, vbYesNo | vbQuestion, fkt_SystemGetText(kTextEscQuestionTitle)) != vbYes)
        return;
    const QString command = fkt_EthernetSettingsIpexCommand(serialNo, ip, mask, gateway, txtUdpPort->text());
    const int16_t result = fkt_SerialSendCommand(0, command, kTrue, kTrue);
    // Comes before the result is tested, so the pointer is handled after a failed send as well.
    fkt_ToolsSetMouseIcon0();
    if (result != kLinkDone) {
        uiServices().setBusyCursor(false);
        return;
    }
    // Reached only after kLinkDone, so a failed send leaves the old values in the list, matching
    // what the instrument was last known to use.
    setRowText(kEsColIpAddress, ip);
    setRowText(kEsColGateway, gateway);
    setRowText(kEsColSubnet, mask);
    setRowText(kEsColUdpPort, txtUdpPort->text());
    if (m_search)
        m_search->subEthernetSettingsConfigShowRebootInfo();
}

void frmEthernetSettingsConfig::cmdCancel_Click() { unload(); }

// The close box acts like Cancel: nothing is sent and the row keeps its values.
void frmEthernetSettingsConfig::userClose() { unload(); }

void frmEthernetSettingsConfig::cmdHelp_Click() { sub_FormatShowHelpContext(this, kHelpEthernetSettingsConfig); }

}  // namespace tormelle
