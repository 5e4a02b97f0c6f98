/*
 * Runs the modal window in which the user searches the network for Ethernet instruments and picks
 * those that form the device list. The constructor fills the right list from the present device
 * list; a search, by broadcast or to one typed address, updates rows there that answered and puts
 * newly found devices into the left list. Rows travel between widgets and logic as
 * EthernetSearchRow values, read by RowOf and written by SetRow. Accepting checks the selection,
 * identifies its devices one after another and then rebuilds the device table. The search waits
 * inside its own click handler while clicks still arrive, so the m_searching and m_busy flags
 * decide what a click may do.
 */
#include "devices/frmEthernetSearch.h"

#include "devices/DeviceListView.h"
#include "devices/frmEthernetSettingsConfig.h"
#include "link/CommContext.h"
#include "link/modEthernetSearchAnswers.h"
#include "link/modSerialPort.h"
#include "records/AppSettings.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "toolbox/AppPaths.h"
#include "toolbox/clsIpAddressFields.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modFormatAddress.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/modWindowUse.h"
#include "toolbox/modTools.h"
#include "toolbox/modToolsUi.h"
#include "toolbox/ModalDialog.h"
#include "toolbox/modUserForms.h"

#include <QApplication>
#include <QScrollArea>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tormelle {

namespace {

// Outer size of the window and the places the design gives, in twips.
constexpr double kWidthTwips = 11265;
constexpr double kHeightTwips = 7500;
// The lists share what the move buttons leave of the designed width; they may be narrower than
// designed (4815 twips) where the buttons' texts need more room.
constexpr double kListMinWidthTwips = 3600;
// The lists take half of this as their minimum height (see makeList), so the window can be made
// lower than the design.
constexpr double kListHeightTwips = 5000;
// The reboot notice stays up for 30 seconds, then timInfo_Timer hides it.
constexpr int kInfoIntervalMs = 30000;
// Where the icon number of a row is kept (as the toolbox's icon function keeps it).
constexpr int kIconRole = kListIconRole;

// Designer texts of the hidden columns 5 to 28.
const char* const kHiddenHeaders[] = {
    "Gesperrt von",
    "Torm Byte Param 1 (u.a. Geräteversion)",
    "Torm Byte Param 2",
    "Torm Byte Param 3",
    "Torm Byte Param 4",
    "Torm Byte Param 5",
    "Torm Byte Param 6",
    "Torm Byte Param 7",
    "Abgleichdatum",
    "Geräte Softwareversion",
    "Subnetz",
    "Gateway",
    "Softwareversion Ethernet Modul",
    "Mac Adresse",
    "Host-IP 1 Zugriff",
    "Host-IP 1 Adresse",
    "Host-IP 2 Zugriff",
    "Host-IP 2 Adresse",
    "Host-IP 3 Zugriff",
    "Host-IP 3 Adresse",
    "UDP-Port",
    "noch vorhanden",
    "Gerätefehler",
    "Kommunikationszähler",
};

// The tree column of a column counted from 1.
int TreeColumn(int column) { return column - 1; }

/// Where a cell keeps its value as given, where it shows it otherwise (the address column).
constexpr int kValueRole = kListIconRole + 1;

// Goes through Cell, so an address comes back as it was given and not in its displayed form.
QString ItemText(const QTreeWidgetItem* item, int column) { return frmEthernetSearch::Cell(item, column); }

// The lists allow a single selection, so the first selected item is the only one. The result is
// null when nothing is selected, which the callers take as a case of its own.
QTreeWidgetItem* SelectedItem(const QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// A null item just clears the selection, as needed for a list that has become empty. Otherwise the
// row also becomes the current one, so the keyboard goes on from there.
void SelectOnly(QTreeWidget* list, QTreeWidgetItem* item)
{
    list->clearSelection();
    if (item) {
        list->setCurrentItem(item);
        item->setSelected(true);
    }
}

/// The width of the first column: its check box and the row's icon.
int CheckAndIconWidth(const QTreeWidget* list)
{
    // The style is asked about an imaginary cell with a check box, a small icon and no text, so
    // the width is right for the platform's style and can be had before the list has a row.
    QStyleOptionViewItem opt;
    opt.initFrom(list);
    opt.widget = list;
    opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration
        | QStyleOptionViewItem::HasDisplay;
    const int icon = list->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, list);
    opt.decorationSize = QSize(icon, icon);
    return list->style()->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), list).width();
}

/// The width a column needs for the widest value it can hold: an IP address of four three-digit
/// parts, a serial number of eight digits, a station name of ten of the widest letters; at least as
/// wide as its heading.
int ColumnWidthForWidest(const QTreeWidget* list, int column)
{
    const QFontMetrics fm = list->fontMetrics();
    // The room the style leaves beside a cell's text, on both sides: a focus margin of 2 pixels
    // gives 2 * (2 + 1) = 6.
    const int cellMargin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    // A column other than address and serial number is measured with the station name's sample.
    const QString sample = column == kEsColIpAddress ? QStringLiteral("255.255.255.255")
        : column == kEsColSerialNo                   ? QString(8, QLatin1Char('0'))
                                                     : QString(10, QLatin1Char('W'));
    return std::max(list->header()->sectionSizeHint(TreeColumn(column)), fm.horizontalAdvance(sample) + cellMargin);
}

/// The width a list needs to show its four columns whole for the longest row there can be, with the
/// list's frame and vertical scroll bar.
int ListWidthForLongestRow(const QTreeWidget* list)
{
    // The first column's width is read as it stands, so the list must already have been set up by
    // makeList. The other three are computed for their widest value, whatever they hold now.
    int width = list->columnWidth(TreeColumn(kEsColIcon));
    for (int column : {kEsColIpAddress, kEsColSerialNo, kEsColStation})
        width += ColumnWidthForWidest(list, column);
    // The scroll bar's width is counted even while no bar shows, so that its appearance does not
    // cut off the last column.
    return width + 2 * list->frameWidth() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
}

}  // namespace

frmEthernetSearch::frmEthernetSearch(QWidget* parent)
    : FormDialog(parent, QString::fromLatin1(kFormEthernetSearch), true)
{
    sub_SystemDialogOpened(this);
    const auto makeLabel = [](QLabel*& label, const char* name, QWidget* owner) {
        label = new QLabel(owner);
        label->setObjectName(QLatin1String(name));
        label->setTextFormat(Qt::PlainText);
    };
    // The size is a minimum, not a fixed one, because the buttons are widened further down to fit
    // their texts. With auto default off, a focused button does not take the Enter key over from
    // OK.
    const auto makeButton = [](QPushButton*& button, const char* name, QWidget* owner, double widthTwips,
                               double heightTwips) {
        button = new QPushButton(owner);
        button->setObjectName(QLatin1String(name));
        button->setMinimumSize(TwipsToPixels(widthTwips), TwipsToPixels(heightTwips));
        button->setAutoDefault(false);
    };

    // Must exist before makeList and makeAddressBox are called: both create their widgets as
    // children of this frame.
    fraDevices = new QFrame(this);
    fraDevices->setObjectName(QStringLiteral("fraDevices"));
    fraDevices->setFrameShape(QFrame::StyledPanel);
    makeLabel(labNewDevices, "labNewDevices", fraDevices);
    makeLabel(labSelectedDevices, "labSelectedDevices", fraDevices);
    lvwDeviceListLeft = makeList("lvwDeviceListLeft");
    lvwDeviceListRight = makeList("lvwDeviceListRight");
    makeButton(cmdMoveRight, "cmdMoveRight", fraDevices, 1035, 555);
    makeButton(cmdMoveLeft, "cmdMoveLeft", fraDevices, 1035, 555);
    makeButton(cmdSearchDevices, "cmdSearchDevices", fraDevices, 2055, 375);
    prgProgressBar = new QProgressBar(fraDevices);
    prgProgressBar->setObjectName(QStringLiteral("prgProgressBar"));
    prgProgressBar->setTextVisible(false);
    prgProgressBar->setFixedHeight(TwipsToPixels(195));
    prgProgressBar->hide();
    cboWaitTime = new QComboBox(fraDevices);
    cboWaitTime->setObjectName(QStringLiteral("cboWaitTime"));
    // Entry 0 stands for one second, so the index plus one is the wait time in seconds;
    // subEthernetSearchFindDevices counts on that.
    for (int s = 1; s <= kEsWaitTimes; ++s)
        cboWaitTime->addItem(QString::number(s) + QStringLiteral(" s"));
    optBroadcastSearch = new QRadioButton(fraDevices);
    optBroadcastSearch->setObjectName(QStringLiteral("optBroadcastSearch"));
    // Both radio buttons have the same parent and therefore exclude each other. Broadcast is the
    // state to start with.
    optBroadcastSearch->setChecked(true);
    optManualSearch = new QRadioButton(fraDevices);
    optManualSearch->setObjectName(QStringLiteral("optManualSearch"));
    makeLabel(labSpecialIpAddress, "labSpecialIpAddress", fraDevices);
    m_addressBox = makeAddressBox();
    makeButton(cmdProperties, "cmdProperties", fraDevices, 2355, 375);
    fraInfo = new QFrame(fraDevices);
    fraInfo->setObjectName(QStringLiteral("fraInfo"));
    makeLabel(aniInfo, "aniInfo", fraInfo);
    aniInfo->setFixedSize(TwipsToPixels(330), TwipsToPixels(330));
    makeLabel(labRebootInfo, "labRebootInfo", fraInfo);
    labRebootInfo->setWordWrap(true);
    QPalette blue = labRebootInfo->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    labRebootInfo->setPalette(blue);
    // The frame, the clip and the text are hidden one by one, so showing the notice has to show
    // all three again.
    fraInfo->hide();
    aniInfo->hide();
    labRebootInfo->hide();

    timInfo = new QTimer(this);
    timInfo->setObjectName(QStringLiteral("timInfo"));
    timInfo->setInterval(kInfoIntervalMs);
    makeLabel(labError, "labError", this);
    labError->setText(QStringLiteral("Fehler"));
    labError->setWordWrap(true);
    QPalette red = labError->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    labError->setPalette(red);
    labError->setMinimumWidth(TwipsToPixels(6675));
    // The window keeps the error line's room while it is hidden: it never grows when the line shows.
    QSizePolicy errorPolicy = labError->sizePolicy();
    errorPolicy.setRetainSizeWhenHidden(true);
    labError->setSizePolicy(errorPolicy);
    labError->hide();
    makeButton(cmdOk, "cmdOk", this, 2475, 435);
    // Enter presses OK as long as no other button takes over the default role.
    cmdOk->setDefault(true);
    cmdOk->setAutoDefault(true);
    makeButton(cmdCancel, "cmdCancel", this, 1215, 435);
    makeButton(cmdHelp, "cmdHelp", this, 375, 435);
    cmdHelp->setText(QStringLiteral("?"));
    stbStatus = new QStatusBar(this);
    stbStatus->setObjectName(QStringLiteral("stbStatus"));
    stbStatus->setSizeGripEnabled(false);
    stbStatus->setFixedHeight(TwipsToPixels(315));
    makeLabel(stbStatusPanel1, "stbStatusPanel1", stbStatus);
    stbStatus->addWidget(stbStatusPanel1, 1);

    // Layout after the design: the two lists with the move buttons between them, the search
    // controls below the new list, the configuration and the reboot notice below the selected list.
    auto* moves = new QVBoxLayout;
    moves->addSpacing(TwipsToPixels(480));
    moves->addWidget(cmdMoveRight);
    moves->addWidget(cmdMoveLeft);
    moves->addStretch();
    auto* searchOptions = new QVBoxLayout;
    searchOptions->setSpacing(2);
    searchOptions->addWidget(optBroadcastSearch);
    searchOptions->addWidget(optManualSearch);
    auto* searchButton = new QVBoxLayout;
    searchButton->setSpacing(2);
    searchButton->addWidget(cmdSearchDevices);
    searchButton->addWidget(prgProgressBar);
    searchButton->addStretch();
    auto* searchRow = new QHBoxLayout;
    searchRow->addLayout(searchButton);
    searchRow->addWidget(cboWaitTime, 0, Qt::AlignTop);
    searchRow->addLayout(searchOptions);
    searchRow->addStretch();
    auto* addressRow = new QHBoxLayout;
    addressRow->addStretch();
    addressRow->addWidget(labSpecialIpAddress);
    addressRow->addWidget(m_addressBox);
    auto* leftBottom = new QVBoxLayout;
    leftBottom->addLayout(searchRow);
    leftBottom->addLayout(addressRow);
    auto* info = new QHBoxLayout(fraInfo);
    info->setContentsMargins(TwipsToPixels(60), 2, 2, 2);
    info->addWidget(aniInfo, 0, Qt::AlignTop);
    info->addWidget(labRebootInfo, 1);
    auto* rightBottom = new QVBoxLayout;
    rightBottom->addWidget(cmdProperties, 0, Qt::AlignLeft);
    rightBottom->addWidget(fraInfo);
    rightBottom->addStretch();
    auto* grid = new QGridLayout(fraDevices);
    grid->addWidget(labNewDevices, 0, 0);
    grid->addWidget(labSelectedDevices, 0, 2);
    grid->addWidget(lvwDeviceListLeft, 1, 0);
    grid->addLayout(moves, 1, 1);
    grid->addWidget(lvwDeviceListRight, 1, 2);
    grid->addLayout(leftBottom, 2, 0);
    grid->addLayout(rightBottom, 2, 2);
    grid->setRowStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(labError, 1);
    buttons->addWidget(cmdOk, 0, Qt::AlignTop);
    buttons->addWidget(cmdCancel, 0, Qt::AlignTop);
    buttons->addWidget(cmdHelp, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(TwipsToPixels(120), TwipsToPixels(90), TwipsToPixels(120), 0);
    layout->addWidget(fraDevices, 1);
    layout->addLayout(buttons);
    layout->addWidget(stbStatus);

    connect(cmdSearchDevices, &QPushButton::clicked, this, &frmEthernetSearch::cmdSearchDevices_Click);
    connect(cmdMoveRight, &QPushButton::clicked, this, &frmEthernetSearch::cmdMoveRight_Click);
    connect(cmdMoveLeft, &QPushButton::clicked, this, &frmEthernetSearch::cmdMoveLeft_Click);
    connect(cmdProperties, &QPushButton::clicked, this, &frmEthernetSearch::cmdProperties_Click);
    connect(cmdOk, &QPushButton::clicked, this, &frmEthernetSearch::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmEthernetSearch::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmEthernetSearch::cmdHelp_Click);
    // The clicked signal comes from the user's click and not from setChecked, which is why the
    // constructor calls the same method itself for the starting state.
    connect(optBroadcastSearch, &QRadioButton::clicked, this, [this] { subEthernetSearchShowManualAddress(); });
    connect(optManualSearch, &QRadioButton::clicked, this, [this] { subEthernetSearchShowManualAddress(); });
    connect(lvwDeviceListRight, &QTreeWidget::itemDoubleClicked, this,
            [this] { subEthernetSearchShowEthernetSettings(); });
    connect(timInfo, &QTimer::timeout, this, &frmEthernetSearch::timInfo_Timer);

    // Load.
    enterOwner(0);
    cboWaitTime->setCurrentIndex(fkt_EthernetSearchDefaultWaitIndex());
    stbStatusPanel1->setText(fkt_SystemGetText(kTextEsAdapter) + QStringLiteral(": ")
                             + fkt_ToolsGetAdapterDescription(appSettings().strNetworkAdapterMac));
    // The parts saved when the window was last closed. value(k) yields an empty text if fewer than
    // four are stored, so a short list leaves fields empty instead of failing.
    const QStringList parts = fkt_EthernetSearchDefaultAddressParts();
    for (int k = 0; k < 4; ++k)
        txtTcpIpAddressPart[static_cast<size_t>(k)]->setText(parts.value(k));
    const DeviceList& devices = deviceList();
    // The smaller of the two counts is the limit, so r stays valid for both the list view and the
    // device list. With 5 rows in the view and 3 devices, slots 0 to 2 are read.
    const int rows = std::min(deviceListView().count(), static_cast<int>(devices.bytCount));
    for (int r = 0; r < rows; ++r) {
        auto* item = new QTreeWidgetItem(lvwDeviceListRight);
        SetRow(item, fkt_EthernetSearchRowFromSlot(static_cast<int16_t>(r)));
    }
    subEthernetSearchEnableControls();
    subEthernetSearchShowManualAddress();
    // The texts have to be in place before the measuring that follows: the buttons' size hints and
    // the width of the column headings depend on the language.
    subEthernetSearchLoadAllFormResStrings();
    // A button is never narrower than its text in the current language, and the two lists are
    // equally wide, however much the search controls below the new list need.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setMinimumSize(button->minimumSize().expandedTo(button->sizeHint()));
    // Both list columns get the largest of four needs: the controls below the left list, those
    // below the right list, the lists' smallest width and the longest possible row.
    const int listColumn = std::max({leftBottom->minimumSize().width(), rightBottom->minimumSize().width(),
                                     lvwDeviceListLeft->minimumWidth(), ListWidthForLongestRow(lvwDeviceListLeft)});
    for (int column : {0, 2}) {
        grid->setColumnMinimumWidth(column, listColumn);
        grid->setColumnStretch(column, 1);
    }
    // The window never grows beyond its screen for a long row: the lists then give way and scroll
    // sideways to what they hold.
    const int beyond = layout->minimumSize().width() - ScreenRoom(this).width();
    if (beyond > 0) {
        // The limit below which the lists cannot give way, because the controls under them need
        // this width. It leaves out the longest row, which may scroll instead.
        const int least = std::max({leftBottom->minimumSize().width(), rightBottom->minimumSize().width(),
                                    lvwDeviceListLeft->minimumWidth()});
        // Each list gives up half of the excess, rounded up so that the two halves cover it: at
        // 101 pixels too many, both lose 51. Where that would fall below the limit, the limit
        // counts and the window may still be too wide.
        for (int column : {0, 2})
            grid->setColumnMinimumWidth(column, std::max(least, listColumn - (beyond + 1) / 2));
        for (QTreeWidget* list : {lvwDeviceListLeft, lvwDeviceListRight})
            list->setProperty(kScrollsOnPurposeProperty, true);
        // The layout keeps its computed minimum size; it has to be discarded before the size is
        // read again for the new column widths.
        layout->invalidate();
        // What the search controls of a language need beyond that scrolls, OK and Cancel stay in view.
        if (layout->minimumSize().width() > ScreenRoom(this).width()) {
            // The scrolling page takes the top place of the window's layout, with the same stretch
            // as the frame had, above the button row and the status bar.
            QScrollArea* scroll = MakeScrollingPage(fraDevices);
            scroll->setObjectName(QStringLiteral("scrDevices"));
            layout->insertWidget(0, scroll, 1);
        }
    }
    // The station column as wide as its widest name: the columns before it take what they need.
    for (QTreeWidget* list : {lvwDeviceListLeft, lvwDeviceListRight})
        list->setColumnWidth(TreeColumn(kEsColStation), ColumnWidthForWidest(list, kEsColStation));
    timInfo->start();
    setDesignSize(kWidthTwips, kHeightTwips);
}

frmEthernetSearch::~frmEthernetSearch() = default;

QTreeWidget* frmEthernetSearch::makeList(const char* name)
{
    // Used for both lists, so their columns agree and a row can go from one to the other cell by
    // cell.
    auto* list = new QTreeWidget(fraDevices);
    list->setObjectName(QLatin1String(name));
    list->setColumnCount(kEsColumns);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setMinimumSize(TwipsToPixels(kListMinWidthTwips), TwipsToPixels(kListHeightTwips) / 2);
    // Four empty headings for the visible columns, followed by the hidden ones.
    // subEthernetSearchLoadAllFormResStrings fills in headings 2 to 4 in the current language; the
    // first stays empty above the check box and icon.
    QStringList headers = {QString(), QString(), QString(), QString()};
    for (const char* header : kHiddenHeaders)
        headers.append(QString::fromUtf8(header));
    list->setHeaderLabels(headers);
    list->setColumnWidth(TreeColumn(kEsColIcon), CheckAndIconWidth(list));
    list->setColumnWidth(TreeColumn(kEsColIpAddress), TwipsToPixels(2540));
    list->setColumnWidth(TreeColumn(kEsColSerialNo), TwipsToPixels(2540));
    list->setColumnWidth(TreeColumn(kEsColStation), TwipsToPixels(4939));
    // The hidden columns still carry data: RowOf reads them and SetRow writes them, so values such
    // as the MAC address stay with the row.
    for (int column = kEsColLockedBy; column <= kEsColumns; ++column)
        list->setColumnHidden(TreeColumn(column), true);
    return list;
}

QWidget* frmEthernetSearch::makeAddressBox()
{
    // The fields and points are made by the toolbox and kept in members here, because showing,
    // reading and saving the address go over them one by one. The returned holder is what the
    // layout places.
    const clsIpAddressFields::AddressBox box =
        clsIpAddressFields::CreateAddressBox(fraDevices, QStringLiteral("txtTcpIpAddress"));
    txtTcpIpAddress = box.background;
    txtTcpIpAddressPart = box.parts;
    txtTcpIpAddressPoint = box.points;
    m_addressFields = new clsIpAddressFields(this);
    // The fourth part is limited to 1 to 255, the first three to 0 to 255.
    std::array<clsIpAddressFields::Part, 4> parts;
    for (size_t k = 0; k < 4; ++k)
        parts[k] = {box.parts[k], int16_t(k == 3 ? 1 : 0), 255};
    m_addressFields->addGroup(parts);
    return box.holder;
}

// ---- Rows ----

EthernetSearchRow frmEthernetSearch::RowOf(const QTreeWidgetItem* item)
{
    // The exact counterpart of SetRow: what one writes the other must read, or a value gets lost
    // when a row is moved or identified. The first column has no text to read; its content is the
    // icon number and the check mark.
    EthernetSearchRow row;
    for (int column = kEsColIpAddress; column <= kEsColumns; ++column)
        row[column] = ItemText(item, column);
    row.bytIcon = static_cast<uint8_t>(item->data(0, kIconRole).toInt());
    row.blnChecked = item->checkState(0) == Qt::Checked;
    return row;
}

QString frmEthernetSearch::Cell(const QTreeWidgetItem* item, int column)
{
    // A value under kValueRole exists for the address only. The other columns have none, so their
    // displayed text is the value.
    const QVariant value = item->data(TreeColumn(column), kValueRole);
    return value.isValid() ? value.toString() : item->text(TreeColumn(column));
}

void frmEthernetSearch::SetCell(QTreeWidgetItem* item, int column, const QString& value)
{
    // The address is kept twice: as given, for Cell, and in its display form. Calling setText
    // alone on this column would change what is seen while Cell went on returning the old address.
    if (column == kEsColIpAddress) {
        item->setData(TreeColumn(column), kValueRole, value);
        item->setText(TreeColumn(column), IpAddressShown(value));
    } else {
        item->setText(TreeColumn(column), value);
    }
}

void frmEthernetSearch::SetRow(QTreeWidgetItem* item, const EthernetSearchRow& row)
{
    for (int column = kEsColIpAddress; column <= kEsColumns; ++column)
        SetCell(item, column, row[column]);
    // The existing flags are kept and the check box is added to them.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, row.blnChecked ? Qt::Checked : Qt::Unchecked);
    item->setIcon(0, DeviceListIcon(row.bytIcon));
    // The number cannot be read back from the icon itself, so it is stored beside it for RowOf.
    item->setData(0, kIconRole, row.bytIcon);
}

// The rows come in list order, so an index into the result is also the item's top level index. The
// message about a shared IP address finds its row that way.
std::vector<EthernetSearchRow> frmEthernetSearch::SelectedRows() const
{
    std::vector<EthernetSearchRow> rows;
    for (int i = 0; i < lvwDeviceListRight->topLevelItemCount(); ++i)
        rows.push_back(RowOf(lvwDeviceListRight->topLevelItem(i)));
    return rows;
}

// ---- The search run ----

void frmEthernetSearch::cmdSearchDevices_Click()
{
    // Refreshed at each click, so the status bar names the adapter that is set now, even if the
    // setting changed while the window was open.
    stbStatusPanel1->setText(fkt_SystemGetText(kTextEsAdapter) + QStringLiteral(": ")
                             + fkt_ToolsGetAdapterDescription(appSettings().strNetworkAdapterMac));
    CommContext& ctx = commContext();
    // Must be tested before m_busy and before anything is set up: this second call runs inside the
    // first one, which is still waiting further down in subEthernetSearchFindDevices.
    if (m_searching) {
        // The click came in while the run waits: it ends the wait, and the run evaluates what has
        // arrived so far.
        lvwDeviceListLeft->clear();
        ctx.intWaitAnswers = 0;
        subEthernetSearchAutoSizeColumns();
        return;
    }
    if (m_busy)
        return;
    // Stays empty for a broadcast search; subEthernetSearchFindDevices tells the two kinds of
    // search apart by that.
    QString address;
    if (optManualSearch->isChecked()) {
        // A part that is empty or above 255 would send to an address nobody typed.
        if (fkt_FormatCheckAddressFields(this, QStringLiteral("txtTcpIpAddress"), QStringLiteral("labSpecialIpAddress"))
            == 0)
            return;
        QStringList parts;
        for (QLineEdit* part : txtTcpIpAddressPart)
            parts.append(part->text());
        address = fkt_EthernetSearchFixedAddress(parts);
    }
    lvwDeviceListLeft->clear();
    // The flag goes up before the controls are updated, since their state depends on it, and
    // before the run starts, so that a click during the wait is taken as its end.
    m_searching = true;
    subEthernetSearchEnableControls();
    ctx.intWaitAnswers = -1;
    ctx.intReportTimeouts = 0;
    prgProgressBar->show();
    cmdSearchDevices->setText(fkt_SystemGetText(kTextEsCancel));
    subEthernetSearchFindDevices(address);
    // Reached after a failed run too, because subEthernetSearchFindDevices handles runtime errors
    // itself. The flag has to fall before the controls are updated, or they would stay disabled.
    m_searching = false;
    subEthernetSearchEnableControls();
    subEthernetSearchAutoSizeColumns();
}

void frmEthernetSearch::subEthernetSearchFindDevices(const QString& address)
{
    CommContext& ctx = commContext();
    EthernetSearchAnswers& answers = ethernetSearchAnswers();
    labError->hide();
    const int seconds = cboWaitTime->currentIndex() + 1;
    // Collecting is on and the count stands at zero before the request goes out, so the count
    // covers only answers from this run.
    answers.intCollecting = -1;
    answers.intAnswerCount = 0;
    TrapErrorsHandled(
        [&] {
            // Done inside the error trap, so a failure to open the interface appears in the error
            // line like any other error of the run.
            fkt_SerialInitInterface(kTimingSearch, -1);
            QString target;
            if (address.isEmpty()) {
                target = appSettings().strBroadcastAddress;
                // A broadcast asks all devices, so the selected rows are first marked as absent
                // and those that answer are marked again below. A search for one address leaves
                // the marks of the other rows alone.
                for (int i = 0; i < lvwDeviceListRight->topLevelItemCount(); ++i)
                    lvwDeviceListRight->topLevelItem(i)->setText(TreeColumn(kEsColPresent), QStringLiteral("0"));
            } else {
                QStringList parts;
                for (const QString& part : address.split(QLatin1Char('.')))
                    parts.append(QString::number(part.toInt()));
                target = parts.join(QLatin1Char('.'));
            }
            // The wait reports hundredths of a second: with 3 s chosen the bar runs from 0 to 300.
            prgProgressBar->setRange(0, seconds * 100);
            ctx.intWaitAnswers = -1;
            sub_EthernetSearchSendRequest(target);
            sub_EthernetSearchWait(seconds, [this](int hundredths) {
                prgProgressBar->show();
                prgProgressBar->setValue(hundredths);
            });
            const int count = answers.intAnswerCount;
            // The serial numbers are passed in list order, so the row numbers in the result can be
            // used directly as top level indexes. The list must not change between here and the
            // loop over the refreshed rows.
            QStringList serials;
            for (int i = 0; i < lvwDeviceListRight->topLevelItemCount(); ++i)
                serials.append(ItemText(lvwDeviceListRight->topLevelItem(i), kEsColSerialNo));
            const DiscoveryEvaluation found = fkt_EthernetSearchEvaluate(count, address, serials);
            for (const auto& [row, sender] : found.refreshed) {
                QTreeWidgetItem* item = lvwDeviceListRight->topLevelItem(row);
                // A device that is already selected may answer from a new address, so its row
                // takes over the sender's. SetCell is needed here because this column keeps the
                // given value apart from the shown one.
                SetCell(item, kEsColIpAddress, sender);
                item->setText(TreeColumn(kEsColPresent), QStringLiteral("1"));
            }
            for (const EthernetSearchRow& row : found.newRows)
                SetRow(new QTreeWidgetItem(lvwDeviceListLeft), row);
            errorInfo().lngErrNumber = 0;
            errorInfo().strErrDescription.clear();
        },
        [&](const RuntimeError& e) {
            // A subscript error ends the evaluation silently: the error line stays hidden and
            // errorInfo keeps what it held.
            if (e.number == kErrSubscript)
                return;
            errorInfo().lngErrNumber = e.number;
            errorInfo().strErrDescription = e.description;
            labError->setText(QStringLiteral("Error: ") + e.description + kLineBreak + QStringLiteral("Code: ")
                              + QString::number(e.number));
            labError->show();
        });
    // From here on the code runs after success and after a handled error alike, so the button
    // text, the progress bar and the answer state are reset in both cases.
    answers.intCollecting = 0;
    cmdSearchDevices->setText(fkt_SystemGetText(kTextEsSearchDevices));
    prgProgressBar->hide();
    ctx.intWaitAnswers = 0;
    answers.intAnswerCount = 0;
}

// ---- Identification and acceptance ----

int16_t frmEthernetSearch::fktEthernetSearchCheckDoubleIpAddresses()
{
    // Gives the index of a row whose address occurs twice, or a negative number if there is none.
    // The method itself returns 1 when the selection may go on and -1 once the message has been
    // shown.
    const int twice = fkt_EthernetSearchFindDoubleIp(SelectedRows());
    if (twice < 0)
        return 1;
    const QString kind = appPaths().strDeviceKind;
    const QString ip = ItemText(lvwDeviceListRight->topLevelItem(twice), kEsColIpAddress);
    uiServices().msgBox(TextWith(kTextEsSharedIp, IpAddressShown(ip), kind, kLineBreak + kLineBreak, kind, cmdProperties->text()),
                        vbOKOnly | vbCritical, fkt_SystemGetText(kTextEsSharedIpTitle));
    return -1;
}

int16_t frmEthernetSearch::fktEthernetSearchIdentifyDevice(int row, bool askInfo)
{
    // Rows are counted from 1 here, the tree's items from 0: row 1 is item 0. A number outside the
    // list gives a null item and so the result -1.
    QTreeWidgetItem* item = lvwDeviceListRight->topLevelItem(row - 1);
    if (!item)
        return -1;
    // Identification works on a copy. The list row is rewritten only on success, so a device that
    // fails keeps its former values.
    EthernetSearchRow values = RowOf(item);
    if (fkt_EthernetSearchIdentifyRow(values, askInfo) != 1)
        return -1;
    SetRow(item, values);
    return 1;
}

int16_t frmEthernetSearch::fktEthernetSearchIdentifyAll()
{
    // Stops at the first device that fails and leaves the remaining ones unasked; rows identified
    // before it keep their new values. An empty list counts as success.
    for (int r = 1; r <= lvwDeviceListRight->topLevelItemCount(); ++r)
        if (fktEthernetSearchIdentifyDevice(r, true) == -1)
            return -1;
    return 1;
}

void frmEthernetSearch::subEthernetSearchSetBusy(int16_t busy)
{
    // Takes -1 for busy, and any other value releases the form.
    m_busy = busy == -1;
    // On release all six buttons are enabled first, and subEthernetSearchEnableControls then
    // disables those whose list is empty. It leaves the search button alone, so this loop is what
    // makes that one work again.
    for (QPushButton* button : {cmdOk, cmdCancel, cmdSearchDevices, cmdMoveRight, cmdMoveLeft, cmdProperties})
        button->setEnabled(!m_busy);
    if (!m_busy)
        subEthernetSearchEnableControls();
}

void frmEthernetSearch::cmdOk_Click()
{
    if (locked())
        return;
    // Taken before identification and used only for the checks. The device table is built further
    // down from a fresh reading, because identification rewrites the rows.
    const std::vector<EthernetSearchRow> chosen = SelectedRows();
    // The device list holds one section per serial number and loads 32 instruments: a selection it
    // cannot keep is refused before any instrument is asked.
    if (static_cast<int>(chosen.size()) > kEsMaxAccepted) {
        uiServices().msgBox(TextWith(kTextEsTooManySelected, QString::number(kEsMaxAccepted),
                                     QString::number(chosen.size())),
                            vbOKOnly | vbExclamation, fkt_SystemGetText(kTextEsSelectedDevices));
        return;
    }
    // Runs before the address check and, like it, needs no contact with an instrument, so a
    // selection that cannot be used is refused at once.
    const int twice = fkt_EthernetSearchFindDoubleSerial(chosen);
    if (twice >= 0) {
        uiServices().msgBox(TextWith(kTextEsSerialTwice, chosen[static_cast<size_t>(twice)][kEsColSerialNo]),
                            vbOKOnly | vbExclamation, fkt_SystemGetText(kTextEsSelectedDevices));
        return;
    }
    if (fktEthernetSearchCheckDoubleIpAddresses() == -1)
        return;
    subEthernetSearchSetBusy(-1);
    uiServices().setBusyCursor(true);
    if (fktEthernetSearchIdentifyAll() == -1) {
        uiServices().setBusyCursor(false);
        subEthernetSearchSetBusy(0);
        return;
    }
    // Accepting deletes an existing device group, so the user is asked only if the group has
    // members. After a no, the window stays open and the rows keep what identification found.
    if (deviceGroup().bytMemberCount > 0) {
        const QString question = fkt_SystemGetText(kTextEsAcceptQuestion) + kLineBreak + kLineBreak
            + fkt_SystemGetText(kTextEsGroupDeleted);
        if (uiServices().msgBox(question, vbYesNo | vbQuestion, fkt_SystemGetText(kTextEsConfirmation)) != vbYes) {
            subEthernetSearchSetBusy(0);
            uiServices().setBusyCursor(false);
            return;
        }
    }
    sub_EthernetSearchRebuildDeviceTable(SelectedRows());
    cmdCancel->setEnabled(true);
    uiServices().setBusyCursor(false);
    // Cleared before unload(), so that nothing running while the window closes finds the form
    // still busy.
    m_busy = false;
    unload();
}

// ---- Buttons, moves and texts ----

void frmEthernetSearch::subEthernetSearchEnableControls()
{
    if (locked()) {
        // While a run waits only its cancel button works.
        for (QPushButton* button : {cmdOk, cmdCancel, cmdMoveRight, cmdMoveLeft, cmdProperties})
            button->setEnabled(false);
    } else {
        // Moving right needs a row in the left list; moving left, the settings and OK need one in
        // the right list. Cancel works in any case once nothing is running.
        const bool anyNew = lvwDeviceListLeft->topLevelItemCount() > 0;
        const bool anySelected = lvwDeviceListRight->topLevelItemCount() > 0;
        cmdCancel->setEnabled(true);
        cmdMoveRight->setEnabled(anyNew);
        cmdMoveLeft->setEnabled(anySelected);
        cmdProperties->setEnabled(anySelected);
        cmdOk->setEnabled(anySelected);
    }
    for (QTreeWidget* list : {lvwDeviceListLeft, lvwDeviceListRight})
        for (int column : {kEsColIpAddress, kEsColSerialNo})
            sub_ToolsListViewAutoSize(list, column, kListViewAutoSizeUseHeader);
}

void frmEthernetSearch::moveRow(QTreeWidget* source, QTreeWidget* destination)
{
    if (locked())
        return;
    QTreeWidgetItem* moving = SelectedItem(source);
    if (source->topLevelItemCount() == 0 || !moving)
        return;
    // After the destination's selected row; into an empty list, or one without selection, at the end.
    QTreeWidgetItem* after = SelectedItem(destination);
    // With row 2 selected in the destination the new row goes to index 3; with no selection among
    // 5 rows it goes to index 5, the end.
    const int at = after ? destination->indexOfTopLevelItem(after) + 1 : destination->topLevelItemCount();
    // The row is rebuilt as a new item from its values, so RowOf and SetRow together must cover
    // all that a row holds.
    auto* moved = new QTreeWidgetItem;
    SetRow(moved, RowOf(moving));
    destination->insertTopLevelItem(at, moved);
    SelectOnly(destination, moved);
    const int removedAt = source->indexOfTopLevelItem(moving);
    // takeTopLevelItem hands the item over to the caller, who has to delete it. The pointer moving
    // is invalid from here on, which is why its index was read beforehand.
    delete source->takeTopLevelItem(removedAt);
    const int left = source->topLevelItemCount();
    // Selects the row that moved up into the gap, or the new last row. Taking index 1 of 4 selects
    // index 1 again; taking index 3 of 4 leaves three rows and selects min(3, 2) = 2. Repeated
    // clicks can thus move one row after another.
    SelectOnly(source, left > 0 ? source->topLevelItem(std::min(removedAt, left - 1)) : nullptr);
    subEthernetSearchEnableControls();
}

void frmEthernetSearch::subEthernetSearchMoveToSelected() { moveRow(lvwDeviceListLeft, lvwDeviceListRight); }
void frmEthernetSearch::subEthernetSearchMoveToNew() { moveRow(lvwDeviceListRight, lvwDeviceListLeft); }

void frmEthernetSearch::subEthernetSearchShowManualAddress()
{
    // The fields are only hidden, not cleared, so a typed address is still there when the user
    // switches back.
    const bool manual = optManualSearch->isChecked();
    for (QLineEdit* part : txtTcpIpAddressPart)
        part->setVisible(manual);
    for (QLineEdit* point : txtTcpIpAddressPoint)
        point->setVisible(manual);
    txtTcpIpAddress->setVisible(manual);
    labSpecialIpAddress->setVisible(manual);
    m_addressBox->setVisible(manual);
}

void frmEthernetSearch::subEthernetSearchLoadAllFormResStrings()
{
    fkt_FileSetCustomIcon(this);
    const QString kind = appPaths().strDeviceKind;
    setWindowTitle(fkt_SystemGetText(kTextEsTitle));
    labNewDevices->setText(fkt_SystemGetText(kTextEsNewDevices));
    labSelectedDevices->setText(fkt_SystemGetText(kTextEsSelectedDevices));
    labRebootInfo->setText(TextWith(kTextEsRebootInfo, kind));
    cmdMoveRight->setText(fkt_SystemGetText(kTextEsMoveRight));
    cmdMoveLeft->setText(fkt_SystemGetText(kTextEsMoveLeft));
    cmdSearchDevices->setText(fkt_SystemGetText(kTextEsSearchNew));
    optBroadcastSearch->setText(fkt_SystemGetText(kTextEsAutomatic));
    optManualSearch->setText(fkt_SystemGetText(kTextEsSpecial));
    cmdProperties->setText(fkt_SystemGetText(kTextEsProperties) + QStringLiteral("..."));
    labSpecialIpAddress->setText(fkt_SystemGetText(kTextEsIpAddress) + QLatin1Char(':'));
    cmdOk->setText(fkt_SystemGetText(kTextEsAccept));
    cmdCancel->setText(fkt_SystemGetText(kTextEsQuit));
    // Both lists get the same headings, and the widths are fitted afterwards because a heading can
    // be wider than the values below it.
    for (QTreeWidget* list : {lvwDeviceListLeft, lvwDeviceListRight}) {
        QTreeWidgetItem* header = list->headerItem();
        header->setText(TreeColumn(kEsColIpAddress), fkt_SystemGetText(kTextEsIpAddress));
        header->setText(TreeColumn(kEsColSerialNo), TextWith(kTextEsSerialHeader, kind));
        header->setText(TreeColumn(kEsColStation), fkt_SystemGetText(kTextEsStationHeader));
    }
    subEthernetSearchAutoSizeColumns();
}

void frmEthernetSearch::subEthernetSearchAutoSizeColumns()
{
    for (QTreeWidget* list : {lvwDeviceListLeft, lvwDeviceListRight})
        for (int column : {kEsColIpAddress, kEsColSerialNo, kEsColStation})
            sub_ToolsListViewAutoSize(list, column, kListViewAutoSizeUseHeader);
}

void frmEthernetSearch::cmdMoveRight_Click() { subEthernetSearchMoveToSelected(); }
void frmEthernetSearch::cmdMoveLeft_Click() { subEthernetSearchMoveToNew(); }

void frmEthernetSearch::cmdProperties_Click()
{
    if (locked())
        return;
    // The settings window is modal, so the columns are fitted only after it has been closed.
    subEthernetSearchShowEthernetSettings();
    subEthernetSearchAutoSizeColumns();
}

void frmEthernetSearch::cmdCancel_Click()
{
    if (!locked())
        unload();
}

void frmEthernetSearch::cmdHelp_Click() { sub_FormatShowHelpContext(this, kHelpEthernetSearch); }

void frmEthernetSearch::userClose()
{
    // Saved before the lock is tested, so the typed address and the wait time are kept even if the
    // window may not close yet.
    saveDefaults();
    if (!locked())
        unload();
}

void frmEthernetSearch::done(int result)
{
    // Covers the ways of closing that end here without passing through userClose, so that these
    // keep the defaults too.
    saveDefaults();
    FormDialog::done(result);
}

void frmEthernetSearch::saveDefaults()
{
    // The parts are stored as typed, without a check, and the wait time as list index instead of
    // seconds. The constructor reads both back in the same form.
    QStringList parts;
    for (QLineEdit* part : txtTcpIpAddressPart)
        parts.append(part->text());
    sub_EthernetSearchSaveDefaults(parts, cboWaitTime->currentIndex());
}

// ---- Ethernet configuration and the reboot notice ----

void frmEthernetSearch::subEthernetSearchShowEthernetSettings()
{
    if (locked() || lvwDeviceListRight->topLevelItemCount() == 0)
        return;
    // Without a selection the first row is taken; the list is known to have one at this point.
    QTreeWidgetItem* item = SelectedItem(lvwDeviceListRight);
    if (!item)
        item = lvwDeviceListRight->topLevelItem(0);
    // A row without a MAC address opens no settings window, and no message is shown.
    if (ItemText(item, kEsColMacAddress).isEmpty())
        return;
    // The row is passed counted from 1, as fktEthernetSearchIdentifyDevice also expects it: the
    // first item goes out as 1.
    ModalDialog<frmEthernetSettingsConfig> window(this, lvwDeviceListRight->indexOfTopLevelItem(item) + 1);
    window.exec();
}

void frmEthernetSearch::subEthernetSettingsConfigShowRebootInfo()
{
    // A clip that cannot be opened leaves the notice hidden, without a message.
    const QString clip = ProgramFileNoCase(QStringLiteral("System/Media/exclamation.gif"));
    if (clip.isEmpty())
        return;
    // The clip is loaded at the first notice and used again for later ones; the window owns it. It
    // is scaled to the label, whose size is fixed.
    if (!m_clip) {
        m_clip = new QMovie(clip, QByteArray(), this);
        m_clip->setScaledSize(aniInfo->size());
    }
    if (!m_clip->isValid())
        return;
    aniInfo->setMovie(m_clip);
    aniInfo->show();
    m_clip->start();
    labRebootInfo->show();
    fraInfo->show();
    // Starting a running timer begins its interval anew, so the notice stays for the full 30
    // seconds even if it was already showing.
    timInfo->start();
}

void frmEthernetSearch::timInfo_Timer()
{
    // The timer repeats by itself; stopping it here makes it fire once for a notice.
    timInfo->stop();
    labRebootInfo->hide();
    fraInfo->hide();
    // No clip exists if the notice has not been shown before the timer, started by the
    // constructor, runs out.
    if (m_clip)
        m_clip->stop();
    aniInfo->hide();
}

// Returns when the window has been closed, and gives true however that happened, so the result
// does not tell whether the selection was accepted.
bool fkt_EthernetSearchShow(QWidget* parent)
{
    ModalDialog<frmEthernetSearch> window(DialogOwner(parent));
    window.exec();
    return true;
}

}  // namespace tormelle
