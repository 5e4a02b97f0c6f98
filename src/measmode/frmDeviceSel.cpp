/*
 * Lets the user pick one device from the device list in a modal dialog and leaves the answer in
 * commContext().intCurrentDevice: the 0-based slot, or -1 for no choice. The constructor builds
 * the controls, resets that field and fills the combo box in slot order, so a combo row number
 * doubles as a slot number throughout. Changing the row rewrites the description above it. The
 * buttons and the close box store their result before unloading the dialog. An empty device list
 * ends the dialog during construction, which the show function detects through loaded().
 */
#include "measmode/frmDeviceSel.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceInfo.h"
#include "devices/modDeviceTable.h"
#include "link/CommContext.h"
#include "link/LinkTransport.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/ModalDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace tormelle {

namespace {

// Text numbers: the two with a %% placeholder go through TextWith together with the device kind,
// the others straight to fkt_SystemGetText.
constexpr int kTextTitle = 3300;
constexpr int kTextContinue = 3301;
constexpr int kTextCancel = 3302;
constexpr int kTextFrame = 3303;
constexpr int kTextSoftware = 6100;   ///< "%% - Software Version:"
constexpr int kTextSerial = 2806;     ///< "%%-SN"
constexpr int kTextCalibration = 6102;

}  // namespace

frmDeviceSel::frmDeviceSel(QWidget* parent)
    : FormDialog(parent, QString::fromLatin1(kFormDeviceSelName), true)
{
    sub_SystemDialogOpened(this);
    sub_DataDeviceSelOpened(this);
    fraDeviceSel = new QGroupBox(this);
    fraDeviceSel->setObjectName(QStringLiteral("fraDeviceSel"));
    picDevice = new QLabel(fraDeviceSel);
    picDevice->setObjectName(QStringLiteral("picDevice"));
    picDevice->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    labDeviceData = new QLabel(fraDeviceSel);
    labDeviceData->setObjectName(QStringLiteral("labDeviceData"));
    labDeviceData->setTextFormat(Qt::PlainText);
    labDeviceData->setMinimumWidth(TwipsToPixels(4200));
    // Room for both lines of the description is reserved now because the dialog gets a fixed size
    // later; if it opens with no entry chosen, the label is still empty then and a later two-line
    // text would not fit.
    labDeviceData->setMinimumHeight(labDeviceData->fontMetrics().lineSpacing() * 2);
    cboDeviceList = new QComboBox(fraDeviceSel);
    cboDeviceList->setObjectName(QStringLiteral("cboDeviceList"));
    cboDeviceList->setEditable(false);
    cboDeviceList->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const auto makeButton = [this](QPushButton*& button, const char* name) {
        button = new QPushButton(this);
        button->setObjectName(QLatin1String(name));
        button->setMinimumSize(TwipsToPixels(1215), TwipsToPixels(375));
        // An auto-default button becomes the default while it has focus; switching this off for
        // all and back on for OKButton alone keeps Enter tied to OKButton.
        button->setAutoDefault(false);
    };
    makeButton(OKButton, "OKButton");
    makeButton(CancelButton, "CancelButton");
    makeButton(cmdHelp, "cmdHelp");
    cmdHelp->setMinimumSize(TwipsToPixels(375), TwipsToPixels(375));
    cmdHelp->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);

    auto* frame = new QVBoxLayout(fraDeviceSel);
    auto* data = new QHBoxLayout;
    data->addWidget(picDevice, 0, Qt::AlignTop);
    data->addWidget(labDeviceData, 1);
    frame->addLayout(data);
    frame->addWidget(cboDeviceList);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    buttons->addWidget(cmdHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraDeviceSel);
    layout->addLayout(buttons);

    connect(cboDeviceList, &QComboBox::currentIndexChanged, this,
            [this](int index) { fktDeviceSelSetDeviceText(static_cast<int16_t>(index)); });
    connect(OKButton, &QPushButton::clicked, this, &frmDeviceSel::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmDeviceSel::CancelButton_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmDeviceSel::cmdHelp_Click);

    // Loading: owner of message boxes and FormId 7 until the dialog closes.
    enterOwner(kFormIdDeviceSel);
    uiServices().mainActiveFormToFront();
    subDeviceSelLoadFormTexts();
    // Reset before the list is filled, so that a dialog that closes itself over an empty list also
    // reports no device.
    commContext().intCurrentDevice = -1;
    m_loaded = fktDeviceSelFillDeviceList() == 1;
    adjustSize();
    // The size is frozen only after texts and entries are in, since the combo box takes its width
    // from its contents.
    setFixedSize(sizeHint());
    // Centres on the primary screen's available area, whatever the parent's position: with 1920 x
    // 1040 available at the origin and a 400 x 200 dialog, (959, 519) minus (199, 99) puts the
    // corner at (760, 420).
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    if (!m_loaded)
        unload();
}

frmDeviceSel::~frmDeviceSel() = default;

// Builds one combo entry: the address in angle brackets, then text 7251 and the caption together
// in quotes, then the serial number in parentheses. With IP addressing the address is the IP
// string, otherwise the number padded to two digits, so 7 shows as 07.
QString frmDeviceSel::DeviceEntryText(int16_t slot)
{
    const DeviceSlot& d = deviceList().slot(slot);
    const QString address = linkTransport().addressing() == StationAddressing::Ip ? d.strIpAddress
                                                                                  : FormatZeroPadded(d.intAddress, 2);
    return QLatin1Char('<') + address + QStringLiteral("> \"") + fkt_SystemGetText(7251) + d.strCaption + QStringLiteral("\" (")
           + d.strSerialNo + QLatin1Char(')');
}

// Returns two lines joined by kLineBreak: kind and software version, then serial number and
// calibration date. The caller turns the break into a newline for the label.
QString frmDeviceSel::DeviceDetailText(int16_t slot)
{
    const DeviceSlot& d = deviceList().slot(slot);
    const QString kind = appPaths().strDeviceKind;
    return TextWith(kTextSoftware, kind) + QLatin1Char(' ') + d.strVersion + kLineBreak + TextWith(kTextSerial, kind)
           + QStringLiteral(": ") + d.strSerialNo + QStringLiteral(" - ") + fkt_SystemGetText(kTextCalibration)
           + QLatin1Char(' ') + d.strCalDate;
}

void frmDeviceSel::fktDeviceSelSetDeviceText(int16_t index)
{
    // Without a chosen entry there is nothing to describe.
    labDeviceData->setText(index >= 0 && index < cboDeviceList->count() ? DeviceDetailText(index).replace(kLineBreak, QStringLiteral("\n"))
                                                                          : QString());
}

// Returns 1 once the combo box is filled, or -1 for an empty list, leaving the controls untouched.
// The row count comes from the list view, while the entry texts come from the slots of the same
// numbers.
int16_t frmDeviceSel::fktDeviceSelFillDeviceList()
{
    uiServices().mainActiveFormToFront();
    const int16_t marked = fkt_DataGetSelectedDeviceIndex(true);
    const int rows = deviceListView().count();
    if (rows <= 0)
        return -1;
    // The change handler is already connected; blocking it avoids rewriting the description while
    // entries are being added.
    QSignalBlocker block(cboDeviceList);
    cboDeviceList->clear();
    for (int16_t slot = 0; slot < rows; ++slot)
        cboDeviceList->addItem(DeviceEntryText(slot));
    // A marked index outside the list gives no preselection: with 3 rows, 1 selects the second
    // entry, while -1 or 3 selects none.
    cboDeviceList->setCurrentIndex(marked >= 0 && marked < rows ? marked : -1);
    // Called directly because the blocked signal cannot update the description for the preselected
    // row.
    fktDeviceSelSetDeviceText(static_cast<int16_t>(cboDeviceList->currentIndex()));
    return 1;
}

void frmDeviceSel::subDeviceSelLoadFormTexts()
{
    fkt_FileSetCustomIcon(this);
    setWindowTitle(fkt_SystemGetText(kTextTitle));
    OKButton->setText(fkt_SystemGetText(kTextContinue));
    CancelButton->setText(fkt_SystemGetText(kTextCancel));
    fraDeviceSel->setTitle(fkt_SystemGetText(kTextFrame));
}

// With no entry selected the combo index is -1, so confirming then gives the same result as
// cancelling. The index is stored first, so it is in place when sub_DataDeviceSelDone runs.
void frmDeviceSel::OKButton_Click()
{
    commContext().intCurrentDevice = static_cast<int16_t>(cboDeviceList->currentIndex());
    sub_DataDeviceSelDone();
    unload();
}

void frmDeviceSel::CancelButton_Click()
{
    commContext().intCurrentDevice = -1;
    sub_DataDeviceSelDone();
    unload();
}

void frmDeviceSel::cmdHelp_Click() { sub_FormatShowHelpContext(this, kDeviceSelHelpContext); }

void frmDeviceSel::userClose()
{
    // The close box chooses nothing; the waiting procedure sees the dialog gone.
    commContext().intCurrentDevice = -1;
    unload();
}

void frmDeviceSel::changeEvent(QEvent* event)
{
    // Activation changes arrive on both gaining and losing focus; the second test keeps only the
    // gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        uiServices().mainActiveFormToFront();
    FormDialog::changeEvent(event);
}

// The return value is true even after a cancel or with an empty list, so the outcome has to be
// read from intCurrentDevice. exec() is skipped when loading failed, because the constructor has
// already unloaded the dialog.
bool fkt_DeviceSelShow()
{
    ModalDialog<frmDeviceSel> dialog(DialogOwner());
    if (dialog->loaded())
        dialog.exec();
    return true;
}

}  // namespace tormelle
