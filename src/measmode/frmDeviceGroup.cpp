/*
 * Builds and runs the dialog in which stations are put together into a device group. The
 * constructor creates the controls, connects the signals, copies deviceGroup() into the controls
 * and last sets intLoaded to -1, which lets the row and text checks work. From then on the list
 * itself holds the members being edited: the caption and program boxes show the current row and
 * write back into its cells. Adding and removing rows or changing a switch ends in
 * subDeviceGroupRefresh, which derives what may be used. The record is written in cmdOk_Click,
 * from the list and the boxes, so leaving by Cancel keeps the group as it was.
 */
#include "measmode/frmDeviceGroup.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceInfo.h"
#include "devices/modDeviceTable.h"
#include "devices/modStatisticCharts.h"
#include "graph/CStatChart.h"
#include "link/CommContext.h"
#include "link/LinkTransport.h"
#include "measmode/frmDeviceSel.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modFormatCheck.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/modToolsUi.h"
#include "toolbox/modUserForms.h"
#include "toolbox/ModalDialog.h"
#include "toolbox/modEventPasses.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <limits>

namespace tormelle {

namespace {

// Must not exceed 10: fktDeviceGroupGetRowProgram reads just the last character of a row's program
// text, so a program 12 would come back as 2.
constexpr int kPrograms = 8;                ///< programs 0 to 7
constexpr int kDeleteKey = Qt::Key_Delete;  ///< key code 46 of the list
constexpr int kCaptionLength = 16;
constexpr int kTextLength = 32;
constexpr int kCommentLength = 64;
constexpr int kCounterLength = 10;
constexpr int32_t kHelpSettings = 4110;
constexpr int32_t kHelpStatistic = 4120;
// Name of the saved setting for the stacking box, "1" or "0". It belongs to the dialog and not to
// the group record, so it is kept after Cancel too.
const QString kStackingValue = QStringLiteral("DeviceGroupStatisticTimeStacking");

/// Whether the stations are addressed by IP: the IP column is shown and compared, else the address.
bool addressedByIp() { return linkTransport().addressing() == StationAddressing::Ip; }

/// The list widths of the columns shown, sized to header and contents.
constexpr int kAutoSizeUseHeader = -2;

// Hands the widget back with its own type, so that creating, naming and assigning fit in one
// expression.
template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

/// The next counter the dialog offers: the counter after the last one used (after the largest value
/// the judgement goes on at 1).
int32_t nextCounter(int32_t last) { return last == std::numeric_limits<int32_t>::max() ? 1 : last + 1; }

}  // namespace

// The order of the steps counts: the signals are connected before the record is loaded, so
// handlers already run while the boxes are filled. They do no harm then because
// lvwDeviceList_ItemClick and applyCheck return until intLoaded is -1, and the caption and program
// handlers need a current row.
frmDeviceGroup::frmDeviceGroup(QWidget* parent)
    : FormDialog(parent, QString::fromLatin1(kFormDeviceGroupName), true)
{
    sub_SystemDialogOpened(this);
    tabDeviceGroup = named(new QTabWidget(this), "tabDeviceGroup");
    auto* settings = named(new QWidget, "tabSettings");
    auto* statistic = named(new QWidget, "tabStatistic");
    tabDeviceGroup->addTab(settings, QString());
    tabDeviceGroup->addTab(statistic, QString());

    // Plain text keeps Qt from taking a text with angle brackets for markup.
    const auto label = [](QWidget* owner, const char* name) {
        auto* l = named(new QLabel(owner), name);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    const auto box = [](QWidget* owner, const char* name, int maxLength) {
        auto* b = named(new QLineEdit(owner), name);
        b->setMaxLength(maxLength);
        return b;
    };
    // In a QDialog an auto-default button can be pressed by Enter from an input box; switching
    // that off keeps Enter in a caption or number from adding a row or closing the dialog.
    const auto button = [](QWidget* owner, const char* name) {
        auto* b = named(new QPushButton(owner), name);
        b->setAutoDefault(false);
        b->setMinimumHeight(TwipsToPixels(375));
        return b;
    };

    // Settings: the group switch, the list and the controls of its rows.
    chkDeviceGroupActive = named(new QCheckBox(settings), "chkDeviceGroupActive");
    labGroupList = label(settings, "labGroupList");
    lvwDeviceList = named(new QTreeWidget(settings), "lvwDeviceList");
    lvwDeviceList->setColumnCount(kColumns);
    lvwDeviceList->setRootIsDecorated(false);
    lvwDeviceList->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwDeviceList->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwDeviceList->setMinimumSize(TwipsToPixels(6000), TwipsToPixels(2200));
    // Nine columns, each as wide as its texts: the list scrolls sideways to the last ones.
    lvwDeviceList->setProperty(kScrollsOnPurposeProperty, true);
    // The filter catches the Delete key in eventFilter before the list handles it.
    lvwDeviceList->installEventFilter(this);
    // Two option buttons that exclude each other.
    const auto options = [this](QWidget* owner, QRadioButton*& first, const char* firstName, QRadioButton*& second,
                                const char* secondName) {
        first = named(new QRadioButton(owner), firstName);
        second = named(new QRadioButton(owner), secondName);
        // Radio buttons with the same parent exclude each other by default. The two pairs on the
        // settings page share one parent, so without a group for each pair, choosing optOneDevice
        // would clear optUnterhalb.
        auto* group = new QButtonGroup(this);
        group->addButton(first);
        group->addButton(second);
        return group;
    };
    m_insertPosition = options(settings, optOberhalb, "optOberhalb", optUnterhalb, "optUnterhalb");
    m_scope = options(settings, optAllDevices, "optAllDevices", optOneDevice, "optOneDevice");
    optUnterhalb->setChecked(true);
    optOneDevice->setChecked(true);
    cmdAdd = button(settings, "cmdAdd");
    cmdRemove = button(settings, "cmdRemove");
    labProgram = label(settings, "labProgram");
    cboProgram = named(new QComboBox(settings), "cboProgram");
    labDeviceCaption = label(settings, "labDeviceCaption");
    txtDeviceCaption = box(settings, "txtDeviceCaption", kCaptionLength);
    chkGroupResult = named(new QCheckBox(settings), "chkGroupResult");

    fraSerial = named(new QGroupBox(settings), "fraSerial");
    labCounter = label(fraSerial, "labCounter");
    cboSerialCount = named(new QComboBox(fraSerial), "cboSerialCount");
    labSerialLast = label(fraSerial, "labSerialLast");
    // Takes prefix, counter and suffix joined, up to 32 characters on each side of the counter, so
    // the limit of the single boxes would cut it.
    txtSerialLast = box(fraSerial, "txtSerialLast", 32767);
    txtSerialLast->setReadOnly(true);
    // A read-only box keeps the white ground of an input box; the button colour shows that nothing
    // can be typed here.
    QPalette face = txtSerialLast->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    txtSerialLast->setPalette(face);
    labSerialP1 = label(fraSerial, "labSerialP1");
    txtSerialP1 = box(fraSerial, "txtSerialP1", kTextLength);
    txtSerialP1->setAlignment(Qt::AlignRight);
    labSerialNext = label(fraSerial, "labSerialNext");
    txtSerialNext = box(fraSerial, "txtSerialNext", kCounterLength);
    txtSerialNext->setAlignment(Qt::AlignHCenter);
    labSerialP2 = label(fraSerial, "labSerialP2");
    txtSerialP2 = box(fraSerial, "txtSerialP2", kTextLength);

    fraComponent = named(new QGroupBox(settings), "fraComponent");
    labManualComponent = label(fraComponent, "labManualComponent");
    txtManualComponent = box(fraComponent, "txtManualComponent", kTextLength);
    labCharge = label(fraComponent, "labCharge");
    cboCharge = named(new QComboBox(fraComponent), "cboCharge");
    labManualCharge = label(fraComponent, "labManualCharge");
    txtManualCharge = box(fraComponent, "txtManualCharge", kTextLength);
    labComment = label(fraComponent, "labComment");
    txtComment = box(fraComponent, "txtComment", kCommentLength);
    // Wide enough for the longest texts they take: a batch of 32 characters, a part number's prefix
    // and suffix of 8 (they take more, and scroll then).
    const auto room = [](QLineEdit* b, int characters) {
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(QString(characters, QLatin1Char('0'))) + 2 * 2 + 2 * 2 + 2);
    };
    room(txtManualCharge, kTextLength);
    room(txtSerialP1, 8);
    room(txtSerialP2, 8);

    fraSequence = named(new QGroupBox(settings), "fraSequence");
    m_sequence = options(fraSequence, optSequenceSuccessive, "optSequenceSuccessive", optSequenceFree, "optSequenceFree");
    fraGroupeDetail = named(new QGroupBox(settings), "fraGroupeDetail");
    chkBreakAtNIO = named(new QCheckBox(fraGroupeDetail), "chkBreakAtNIO");
    chkDeviceNewMeasurement = named(new QCheckBox(fraGroupeDetail), "chkDeviceNewMeasurement");

    // Statistic.
    mscStatisticGroup = named(new CStatChart(statistic), "mscStatisticGroup");
    mscStatisticGroupAll = named(new CStatChart(statistic), "mscStatisticGroupAll");
    mscStatisticGroup->setMinimumSize(TwipsToPixels(6000), TwipsToPixels(3500));
    mscStatisticGroupAll->setMinimumSize(TwipsToPixels(1800), TwipsToPixels(3500));
    chkStatisticGroupStacking = named(new QCheckBox(statistic), "chkStatisticGroupStacking");
    cmdResetStatistic = button(statistic, "cmdResetStatistic");

    cmdOk = button(this, "cmdOk");
    cmdCancel = button(this, "cmdCancel");
    cmdHelp = button(this, "cmdHelp");
    cmdHelp->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    stbDeviceGroup = named(new QStatusBar(this), "stbDeviceGroup");
    stbDeviceGroup->setSizeGripEnabled(false);
    // The left panel says whether the group is active, the right one how many members it has;
    // subDeviceGroupRefresh writes both.
    stbPanel1 = label(stbDeviceGroup, "stbPanel1");
    stbPanel2 = label(stbDeviceGroup, "stbPanel2");
    stbDeviceGroup->addWidget(stbPanel1, 1);
    stbDeviceGroup->addWidget(stbPanel2, 1);

    // Layout of the settings page: the list with its row controls on the left, the rules and the
    // numbering on the right.
    auto* rowControls = new QGridLayout;
    rowControls->addWidget(optOberhalb, 0, 0);
    rowControls->addWidget(optAllDevices, 0, 1);
    rowControls->addWidget(cmdAdd, 0, 2);
    rowControls->addWidget(optUnterhalb, 1, 0);
    rowControls->addWidget(optOneDevice, 1, 1);
    rowControls->addWidget(cmdRemove, 1, 2);
    rowControls->addWidget(labDeviceCaption, 2, 0);
    rowControls->addWidget(txtDeviceCaption, 2, 1, 1, 2);
    rowControls->addWidget(labProgram, 3, 0);
    rowControls->addWidget(cboProgram, 3, 1, 1, 2);
    auto* left = new QVBoxLayout;
    left->addWidget(chkDeviceGroupActive);
    left->addWidget(labGroupList);
    // The stretch gives the list the spare height, while the controls below it keep theirs.
    left->addWidget(lvwDeviceList, 1);
    left->addLayout(rowControls);
    left->addWidget(chkGroupResult);

    auto* serial = new QGridLayout(fraSerial);
    serial->addWidget(labCounter, 0, 0);
    serial->addWidget(cboSerialCount, 0, 1, 1, 3);
    serial->addWidget(labSerialLast, 1, 0);
    serial->addWidget(txtSerialLast, 1, 1, 1, 3);
    serial->addWidget(labSerialP1, 2, 1);
    serial->addWidget(labSerialNext, 2, 2);
    serial->addWidget(labSerialP2, 2, 3);
    serial->addWidget(txtSerialP1, 3, 1);
    serial->addWidget(txtSerialNext, 3, 2);
    serial->addWidget(txtSerialP2, 3, 3);
    auto* component = new QGridLayout(fraComponent);
    component->addWidget(labManualComponent, 0, 0);
    component->addWidget(txtManualComponent, 0, 1);
    component->addWidget(labCharge, 1, 0);
    component->addWidget(cboCharge, 1, 1);
    component->addWidget(labManualCharge, 2, 0);
    component->addWidget(txtManualCharge, 2, 1);
    component->addWidget(labComment, 3, 0);
    component->addWidget(txtComment, 3, 1);
    auto* sequence = new QVBoxLayout(fraSequence);
    sequence->addWidget(optSequenceSuccessive);
    sequence->addWidget(optSequenceFree);
    auto* detail = new QVBoxLayout(fraGroupeDetail);
    detail->addWidget(chkBreakAtNIO);
    detail->addWidget(chkDeviceNewMeasurement);
    auto* right = new QVBoxLayout;
    right->addWidget(fraSequence);
    right->addWidget(fraGroupeDetail);
    right->addWidget(fraSerial);
    right->addWidget(fraComponent);
    right->addStretch();
    auto* settingsLayout = new QHBoxLayout(settings);
    settingsLayout->addLayout(left, 3);
    settingsLayout->addLayout(right, 2);

    auto* charts = new QHBoxLayout;
    charts->addWidget(mscStatisticGroup, 3);
    charts->addWidget(mscStatisticGroupAll, 1);
    auto* statisticButtons = new QHBoxLayout;
    statisticButtons->addWidget(chkStatisticGroupStacking);
    statisticButtons->addStretch();
    statisticButtons->addWidget(cmdResetStatistic);
    auto* statisticLayout = new QVBoxLayout(statistic);
    statisticLayout->addLayout(charts, 1);
    statisticLayout->addLayout(statisticButtons);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabDeviceGroup, 1);
    layout->addLayout(buttons);
    layout->addWidget(stbDeviceGroup);

    connect(cmdOk, &QPushButton::clicked, this, &frmDeviceGroup::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmDeviceGroup::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmDeviceGroup::cmdHelp_Click);
    connect(cmdAdd, &QPushButton::clicked, this, &frmDeviceGroup::cmdAdd_Click);
    connect(cmdRemove, &QPushButton::clicked, this, &frmDeviceGroup::cmdRemove_Click);
    connect(cmdResetStatistic, &QPushButton::clicked, this, &frmDeviceGroup::cmdResetStatistic_Click);
    // Follows the current item and not the mouse click, so moving by keyboard and the
    // setCurrentItem of insertMemberRow bring the row into the boxes as well.
    connect(lvwDeviceList, &QTreeWidget::currentItemChanged, this, [this] { lvwDeviceList_ItemClick(); });
    connect(cboProgram, &QComboBox::currentIndexChanged, this, [this] { cboProgram_Click(); });
    connect(txtDeviceCaption, &QLineEdit::textChanged, this, [this] { txtDeviceCaption_Change(); });
    connect(cboCharge, &QComboBox::currentIndexChanged, this, [this] { cboCharge_Click(); });
    // `clicked` comes from the user only, not from setChecked. subDeviceGroupRefresh unticks this
    // box itself when the list is empty and would otherwise call itself again.
    connect(chkDeviceGroupActive, &QCheckBox::clicked, this, [this] { subDeviceGroupRefresh(); });
    connect(optAllDevices, &QRadioButton::clicked, this, [this] { subDeviceGroupRefresh(); });
    connect(optOneDevice, &QRadioButton::clicked, this, [this] { subDeviceGroupRefresh(); });
    connect(chkDeviceNewMeasurement, &QCheckBox::clicked, this, [this] { subDeviceGroupCheckSequence(); });
    // `toggled` comes from setChecked too, but only when the state really changes.
    connect(chkGroupResult, &QCheckBox::toggled, this, [this] { chkGroupResult_Click(); });
    connect(chkStatisticGroupStacking, &QCheckBox::clicked, this, [this] { chkStatisticGroupStacking_Click(); });
    connect(txtSerialP1, &QLineEdit::textChanged, this, [this] { checkText(txtSerialP1, kTextLength, m_keptSerialP1); });
    connect(txtSerialP2, &QLineEdit::textChanged, this, [this] { checkText(txtSerialP2, kTextLength, m_keptSerialP2); });
    connect(txtManualCharge, &QLineEdit::textChanged, this,
            [this] { checkText(txtManualCharge, kTextLength, m_keptManualCharge); });
    connect(txtManualComponent, &QLineEdit::textChanged, this,
            [this] { checkText(txtManualComponent, kTextLength, m_keptManualComponent); });
    connect(txtSerialNext, &QLineEdit::textChanged, this, [this] { checkNumeric(txtSerialNext, m_keptSerialNext); });

    // Loading.
    intStatisticReset = 0;
    enterOwner(kFormIdDeviceGroup);
    // Fills the three combo boxes, so it has to come before the loading below: an index set on an
    // empty box is lost, and the comparisons with count() would give 0 for each stored mode.
    subDeviceGroupLoadAllFormResStrings();
    uiServices().mainActiveFormToFront();
    intEditRow = 1;
    const DeviceGroup& g = deviceGroup();
    if (g.bytMemberCount > 0) {
        chkDeviceGroupActive->setChecked(g.bytGroupActive != 0);
        // Turns a stored program into an entry of cboProgram: program 3 is entry 4, while -1 or 8
        // gives entry 0. A member with no stored program counts as one with the active program.
        const auto program = [&](size_t i) {
            const int16_t p = i < g.intMemberProgram.size() ? g.intMemberProgram[i] : kGroupProgramActive;
            // A program from a hand-edited file that no entry offers shows as the active program.
            return p >= 0 && p < kPrograms ? p + 1 : 0;
        };
        // The boxes are filled from the first member by hand, since lvwDeviceList_ItemClick does
        // nothing before loading is done. No row exists yet, so the change handlers find no
        // current row and write nothing.
        txtDeviceCaption->setText(g.strMemberCaption.empty() ? QString() : g.strMemberCaption[0]);
        cboProgram->setCurrentIndex(program(0));
        for (size_t i = 0; i < g.bytMemberCount; ++i) {
            // The member arrays may be shorter than the count; a member without an entry gets the
            // no-slot value here and an empty caption below.
            const int16_t slot = i < g.intMemberDevice.size() ? g.intMemberDevice[i] : kGroupMemberNoSlot;
            insertMemberRow(static_cast<int>(i) + 1, slot);
            // Replaces the name that insertMemberRow made up by the stored caption.
            setCell(static_cast<int>(i) + 1, kColName, i < g.strMemberCaption.size() ? g.strMemberCaption[i] : QString());
            setCell(static_cast<int>(i) + 1, kColProgram, fktDeviceGroupGetProgramText(program(i)));
        }
        renumberRows();
        // Each insert made its own row the current one, so the last member is current now. Back to
        // row 1, whose caption and program the boxes already show and which intEditRow names.
        lvwDeviceList->setCurrentItem(row(1));
        lvwDeviceList->scrollToItem(row(1));
        intEditRow = 1;
        chkBreakAtNIO->setChecked(g.bytBreakAtNio != 0);
        (g.bytSequence == 0 ? optSequenceFree : optSequenceSuccessive)->setChecked(true);
        chkDeviceNewMeasurement->setChecked(g.bytNewMeasurement != 0);
    } else {
        // An empty group has no stored rules to show; one of the two order buttons must still be
        // set.
        optSequenceSuccessive->setChecked(true);
    }
    chkGroupResult->setChecked(g.bytResult != 0);
    // Called directly because a stored 0 leaves the box unticked as it was created: nothing
    // toggles, and the red text would be missing.
    chkGroupResult_Click();
    // Set for the empty group too; subDeviceGroupRefresh below unticks it again when there are no
    // rows.
    chkDeviceGroupActive->setChecked(g.bytGroupActive != 0);
    txtComment->setText(g.strComment);
    // A stored mode beyond the last entry shows as the first one, and OK then stores it as 0.
    cboCharge->setCurrentIndex(g.bytChargeMode < cboCharge->count() ? g.bytChargeMode : 0);
    txtManualCharge->setText(g.strManualCharge);
    txtManualComponent->setText(g.strManualComponent);
    cboSerialCount->setCurrentIndex(g.bytSerialCountMode < cboSerialCount->count() ? g.bytSerialCountMode : 0);
    // The record keeps the last counter used, the box offers the one after it: 41 in the record
    // shows 42. cmdOk_Click takes the one off again.
    txtSerialNext->setText(fkt_FormatSerialNo(nextCounter(g.lngSerialCount)));
    txtSerialP1->setText(g.strSerialP1);
    txtSerialP2->setText(g.strSerialP2);
    txtSerialLast->setText(g.strSerialP1 + fkt_FormatSerialNo(g.lngSerialCount) + g.strSerialP2);
    // Stacking is on until the user has closed the dialog once with the box unticked.
    chkStatisticGroupStacking->setChecked(Val(fkt_RegistryGetSetting(kStackingValue, QStringLiteral("1"))) != 0);
    sub_FormatSetManualChargeBox(this);
    subDeviceGroupRefresh();
    sub_DataShowStatisticGroupChart(this);
    // The kept texts must match the boxes before the checks begin to work, because each check is
    // handed the kept text along with the new one.
    m_keptSerialP1 = txtSerialP1->text();
    m_keptSerialP2 = txtSerialP2->text();
    m_keptSerialNext = txtSerialNext->text();
    m_keptManualCharge = txtManualCharge->text();
    m_keptManualComponent = txtManualComponent->text();
    tabDeviceGroup->setCurrentIndex(0);
    subDeviceGroupSetColumnWidths();
    // Comes after the last box is filled: from here on a change of row reaches the boxes and typed
    // texts are checked.
    intLoaded = -1;
    adjustSize();
}

frmDeviceGroup::~frmDeviceGroup() = default;

// ---- Rows of the group list ----------------------------------------------------------------------

QTreeWidgetItem* frmDeviceGroup::row(int index) const
{
    // Rows and columns count from 1 in this class and from 0 in the widget, so row(1) is top-level
    // item 0. An index outside the list gives nullptr, which cell() answers with an empty text and
    // setCell() by doing nothing.
    return index >= 1 && index <= lvwDeviceList->topLevelItemCount() ? lvwDeviceList->topLevelItem(index - 1) : nullptr;
}

// Position of the current row counted from 1, or 0 when no row is current; callers test for 0
// before they use it.
int frmDeviceGroup::selectedRow() const
{
    QTreeWidgetItem* item = lvwDeviceList->currentItem();
    return item ? lvwDeviceList->indexOfTopLevelItem(item) + 1 : 0;
}

QString frmDeviceGroup::cell(int index, int column) const
{
    const QTreeWidgetItem* item = row(index);
    return item ? item->text(column - 1) : QString();
}

void frmDeviceGroup::setCell(int index, int column, const QString& text)
{
    if (QTreeWidgetItem* item = row(index))
        item->setText(column - 1, text);
}

// Puts a member for the device slot at the position, counted from 1, and makes it the current row.
// A slot outside the device list still gives a row, with its slot number and program but empty
// device columns. The sequence column stays empty until renumberRows is called.
void frmDeviceGroup::insertMemberRow(int position, int16_t slot)
{
    // Counts the rows that already use this slot, before the new one is in the list. The result
    // makes the suggested name unique: the second row of a device with serial number 1234 is
    // called "G1234-2".
    int sameSlot = 0;
    for (int i = 1; i <= lvwDeviceList->topLevelItemCount(); ++i)
        sameSlot += cell(i, kColSlot) == QString::number(slot) ? 1 : 0;
    auto* item = new QTreeWidgetItem;
    item->setText(kColSlot - 1, QString::number(slot));
    if (slot >= 0 && slot < deviceList().capacity()) {
        const DeviceSlot& d = deviceList().slot(slot);
        item->setText(kColAddress - 1, QString::number(d.intAddress));
        item->setText(kColIpAddress - 1, IpAddressShown(d.strIpAddress));
        item->setText(kColSerial - 1, d.strSerialNo);
        item->setText(kColStation - 1, fkt_SystemGetText(2807) + QLatin1Char(' ') + d.strCaption);
        item->setText(kColName - 1, QStringLiteral("G") + d.strSerialNo + QLatin1Char('-') + QString::number(sameSlot + 1));
    }
    item->setText(kColProgram - 1, fktDeviceGroupGetProgramText(0));
    // Position rows + 1 appends. With 4 rows, a position of 9 becomes 5, which is index 4 in the
    // widget.
    const int at = std::clamp(position, 1, lvwDeviceList->topLevelItemCount() + 1);
    lvwDeviceList->insertTopLevelItem(at - 1, item);
    // After loading this runs lvwDeviceList_ItemClick, which brings the new row into the boxes and
    // moves intEditRow to it. The cells must be filled by then.
    lvwDeviceList->setCurrentItem(item);
    lvwDeviceList->scrollToItem(item);
}

// The numbers are for display only; cmdOk_Click takes the order of the members from the position
// of the rows. To be called after each insert or removal.
void frmDeviceGroup::renumberRows()
{
    for (int i = 1; i <= lvwDeviceList->topLevelItemCount(); ++i)
        setCell(i, kColSequence, QString::number(i));
}

// Reads the program back from the text that fktDeviceGroupGetProgramText made. "... 5" gives 5; a
// text that does not end in a digit means the active program. The text for the active program must
// therefore not end in a digit in a translation.
int16_t frmDeviceGroup::fktDeviceGroupGetRowProgram(int index) const
{
    const QString text = cell(index, kColProgram);
    if (text.isEmpty() || !text.back().isDigit())
        return kGroupProgramActive;
    return static_cast<int16_t>(text.back().digitValue());
}

// Text for an entry of cboProgram, not for a program number: entry 0 is the active program and
// entry n is program n - 1, so entry 6 reads "... 5". An entry outside 0 to 8 gives the text of
// the active program.
QString frmDeviceGroup::fktDeviceGroupGetProgramText(int entry) const
{
    if (entry <= 0 || entry > kPrograms)
        return fkt_SystemGetText(2541);
    return fkt_SystemGetText(3536) + QLatin1Char(' ') + QString::number(entry - 1);
}

// ---- Procedures ---------------------------------------------------------------------------------

void frmDeviceGroup::subDeviceGroupLoadAllFormResStrings()
{
    fkt_FileSetCustomIcon(this);
    const auto text = [](int number) { return fkt_SystemGetText(number); };
    setWindowTitle(text(2800));
    tabDeviceGroup->setTabText(0, text(2801));
    tabDeviceGroup->setTabText(1, text(2802));
    chkDeviceGroupActive->setText(text(2803));
    labGroupList->setText(text(2829));
    const QString kind = appPaths().strDeviceKind;
    // The headings must stand in the order of the column constants. The first two are empty
    // because subDeviceGroupSetColumnWidths hides those columns.
    lvwDeviceList->setHeaderLabels({QString(), QString(), text(2804), text(2805), text(kTextIpAddress),
                                    TextWith(2806, kind), text(2807), text(2808), text(3536)});
    optOberhalb->setText(text(2809));
    optUnterhalb->setText(text(2810));
    optAllDevices->setText(text(2811));
    optOneDevice->setText(text(2812));
    chkGroupResult->setText(text(2813));
    cmdAdd->setText(text(2814));
    cmdRemove->setText(text(2815));
    labProgram->setText(text(3536));
    {
        // Clearing and refilling changes the current index several times; unblocked,
        // cboProgram_Click would write those passing entries into the row being edited.
        QSignalBlocker block(cboProgram);
        // On the first call the box is empty and gives -1, which becomes entry 0; a later call
        // keeps the choice.
        const int kept = cboProgram->currentIndex();
        cboProgram->clear();
        for (int entry = 0; entry <= kPrograms; ++entry)
            cboProgram->addItem(fktDeviceGroupGetProgramText(entry));
        cboProgram->setCurrentIndex(kept >= 0 ? kept : 0);
    }
    labDeviceCaption->setText(text(2808));
    fraSerial->setTitle(text(4043));
    labCounter->setText(text(4044));
    labSerialLast->setText(text(4045));
    labSerialNext->setText(text(4046));
    labSerialP1->setText(QStringLiteral("%1"));
    labSerialP2->setText(QStringLiteral("%2"));
    const auto fill = [](QComboBox* box, std::initializer_list<int> numbers) {
        QSignalBlocker block(box);
        const int kept = box->currentIndex();
        box->clear();
        for (int n : numbers)
            box->addItem(fkt_SystemGetText(n));
        box->setCurrentIndex(kept >= 0 ? kept : 0);
    };
    // The positions in these two boxes are stored as bytSerialCountMode and bytChargeMode.
    // Changing the order of the texts would change the meaning of groups already saved, so a new
    // mode belongs at the end.
    fill(cboSerialCount, {4017, 4041, 4042});
    fill(cboCharge, {4021, 4022, 4023, 4074});
    fraComponent->setTitle(text(2828));
    labManualComponent->setText(text(4013));
    labCharge->setText(text(4014));
    labComment->setText(text(4018));
    labManualCharge->setText(text(4023) + QLatin1Char(' ') + text(4014));
    fraSequence->setTitle(text(2816));
    optSequenceSuccessive->setText(text(2817));
    optSequenceFree->setText(text(2818));
    fraGroupeDetail->setTitle(text(2819));
    chkBreakAtNIO->setText(text(2820));
    chkDeviceNewMeasurement->setText(text(2821));
    cmdResetStatistic->setText(text(2822));
    cmdOk->setText(text(2823));
    cmdCancel->setText(text(2824));
    chkStatisticGroupStacking->setText(text(4048));
}

void frmDeviceGroup::subDeviceGroupCheckSequence()
{
    // Compares each pair of rows once and stops at the first match. Two members at address 3, or
    // one device put into the group twice, make the instrument shared.
    const int rows = lvwDeviceList->topLevelItemCount();
    const bool byIp = addressedByIp();
    bool shared = false;
    for (int i = 1; i <= rows && !shared; ++i) {
        for (int j = i + 1; j <= rows && !shared; ++j) {
            shared = byIp ? cell(i, kColIpAddress) == cell(j, kColIpAddress)
                              : Val(cell(i, kColAddress)) == Val(cell(j, kColAddress));
        }
    }
    // Both cases leave members in order as the one choice. Sharing also rules out the new
    // measurement at the first member, so that box is cleared and locked.
    if (shared || chkDeviceNewMeasurement->isChecked()) {
        // A shared instrument serves its members one after the other; a new result at the first
        // member only makes sense in order.
        optSequenceSuccessive->setChecked(true);
        optSequenceSuccessive->setEnabled(false);
        optSequenceFree->setEnabled(false);
        if (shared)
            chkDeviceNewMeasurement->setChecked(false);
        // Without sharing the box stays usable even though it forces the order: unticking it gives
        // the choice of order back.
        chkDeviceNewMeasurement->setEnabled(!shared);
    } else {
        optSequenceSuccessive->setEnabled(true);
        optSequenceFree->setEnabled(true);
        chkDeviceNewMeasurement->setEnabled(true);
    }
}

// Brings the controls into line with the list and the switches. To be called after each change of
// the rows, of chkDeviceGroupActive or of the scope buttons, with the rows already in their final
// state.
void frmDeviceGroup::subDeviceGroupRefresh()
{
    ProcessPendingEvents();
    const int rows = lvwDeviceList->topLevelItemCount();
    {
        // Without the block, txtDeviceCaption_Change would take this for typing and write the text
        // into the row intEditRow names.
        QSignalBlocker block(txtDeviceCaption);
        txtDeviceCaption->setText(rows > 0 && selectedRow() > 0 ? cell(selectedRow(), kColName) : QString());
    }
    // A group without members cannot be active. This has to be settled before `active` is read
    // below.
    if (rows == 0)
        chkDeviceGroupActive->setChecked(false);
    chkDeviceGroupActive->setEnabled(rows > 0);
    // Runs before the switching below, because it enables the order buttons and the new
    // measurement box by its own rules; an inactive group must be able to turn them off
    // afterwards.
    subDeviceGroupCheckSequence();
    const bool active = chkDeviceGroupActive->isChecked();
    // cmdAdd is not in this list: adding a member is how an empty group becomes active.
    for (QWidget* w : std::initializer_list<QWidget*>{lvwDeviceList, cmdRemove, chkBreakAtNIO, optSequenceSuccessive,
                                                      chkGroupResult, txtDeviceCaption, labDeviceCaption, cboProgram,
                                                      labProgram, fraComponent, fraSerial})
        w->setEnabled(active);
    if (active) {
        sub_FormatSetManualChargeBox(this);
        stbPanel1->setText(fkt_SystemGetText(2825));
    } else {
        optSequenceFree->setEnabled(false);
        chkDeviceNewMeasurement->setEnabled(false);
        stbPanel1->setText(fkt_SystemGetText(2826));
    }
    const int devices = deviceListView().count();
    // Adding all devices needs room for the whole device list at once: 3 rows and 5 devices ask
    // for a limit of at least 8, while a single device needs just one more place. This is why the
    // scope buttons lead to a refresh.
    cmdAdd->setEnabled(optAllDevices->isChecked() ? rows + devices <= kMaxGroupMembers : rows + 1 <= kMaxGroupMembers);
    stbPanel2->setText(TextWith(2827, QString::number(rows)));
}

// The widths follow the contents, so the rows must be filled before this is called. The slot
// column is hidden but not idle: cmdOk_Click reads each member's device from it.
void frmDeviceGroup::subDeviceGroupSetColumnWidths()
{
    lvwDeviceList->setColumnHidden(kColEmpty - 1, true);
    lvwDeviceList->setColumnHidden(kColSlot - 1, true);
    const bool byIp = addressedByIp();
    for (int column = kColSequence; column <= kColumns; ++column) {
        // Shows one of the two address columns, the same one by which subDeviceGroupCheckSequence
        // compares the members.
        const bool hidden = (column == kColAddress && byIp) || (column == kColIpAddress && !byIp);
        lvwDeviceList->setColumnHidden(column - 1, hidden);
        if (!hidden)
            sub_ToolsListViewAutoSize(lvwDeviceList, column, kAutoSizeUseHeader);
    }
}

void frmDeviceGroup::drawGroupCharts()
{
    // A pending reset shows the members with nothing counted.
    if (intStatisticReset == -1)
        sub_DataClearStatisticGroupChart(this);
    else
        sub_DataShowStatisticGroupChart(this);
}

void frmDeviceGroup::checkText(QLineEdit* box, int16_t maxLength, QString& kept)
{
    applyCheck(box, [&](TextBoxState& state) { sub_FormatCheckTxtLen(state, maxLength, kept, true); });
}

void frmDeviceGroup::checkNumeric(QLineEdit* box, QString& kept)
{
    applyCheck(box, [&](TextBoxState& state) { sub_FormatCheckTxtNumeric(state, kept); });
}

// Lets a check work on a copy of the text and the cursor position and puts the outcome into the
// box.
void frmDeviceGroup::applyCheck(QLineEdit* box, const std::function<void(TextBoxState&)>& check)
{
    // The boxes are checked once loading has put the record's texts in.
    if (m_checking || intLoaded != -1)
        return;
    // Writing the outcome can change the text and so bring textChanged back here; the flag ends
    // that second call at once.
    m_checking = true;
    TextBoxState state;
    state.text = box->text();
    state.cursorPosition = box->cursorPosition();
    check(state);
    sub_FormatTakeCheckedText(box, state);
    m_checking = false;
}

// ---- Events --------------------------------------------------------------------------------------

void frmDeviceGroup::cmdAdd_Click()
{
    CommContext& ctx = commContext();
    // Without a marked device nothing is added, and the counts stay untouched because the return
    // comes before the reset.
    const int16_t marked = fkt_DataGetSelectedDeviceIndex(true);
    ctx.intCurrentDevice = marked;
    if (marked < 0)
        return;
    // The counts are kept per member, so a changed list no longer fits them. The charts are
    // cleared at once, the record only on OK.
    intStatisticReset = -1;
    sub_DataClearStatisticGroupChart(this);
    const int rows = lvwDeviceList->topLevelItemCount();
    const int selected = selectedRow();
    // Worked out before the first insert, since each insert moves the current row. With row 2
    // current, above gives 2 and below gives 3; an empty list starts at 1.
    int position = 1;
    if (rows > 0 && selected > 0)
        position = optOberhalb->isChecked() ? selected : selected + 1;
    bool added = false;
    if (optAllDevices->isChecked()) {
        const int devices = deviceListView().count();
        // The position grows with the slot, which keeps the devices in the order of their slots:
        // starting at 3, slots 0, 1 and 2 become rows 3, 4 and 5.
        for (int16_t slot = 0; slot < devices; ++slot)
            insertMemberRow(position + slot, slot);
        added = devices > 0;
    } else if (fkt_DataSelectDevice(false) == -1 && ctx.intCurrentDevice >= 0) {
        insertMemberRow(position, ctx.intCurrentDevice);
        added = true;
    }
    // The group becomes active before the refresh below, which would otherwise leave the list
    // disabled. The new rows already carry the text of entry 0, so the box is set without telling
    // its handler.
    if (added) {
        QSignalBlocker block(cboProgram);
        cboProgram->setCurrentIndex(0);
        chkDeviceGroupActive->setChecked(true);
    }
    renumberRows();
    intEditRow = static_cast<int16_t>(selectedRow());
    subDeviceGroupRefresh();
    subDeviceGroupSetColumnWidths();
}

void frmDeviceGroup::cmdRemove_Click()
{
    intStatisticReset = -1;
    sub_DataClearStatisticGroupChart(this);
    // The scope buttons count for removal as well: with optAllDevices the whole list is emptied,
    // otherwise the current row goes.
    if (optAllDevices->isChecked()) {
        lvwDeviceList->clear();
    } else if (QTreeWidgetItem* item = lvwDeviceList->currentItem()) {
        // Deleting a QTreeWidgetItem also takes it out of its tree. The rows below move up by one,
        // so the sequence numbers and intEditRow are set anew: after row 1 is deleted, the former
        // row 2 is row 1.
        delete item;
        renumberRows();
    }
    if (lvwDeviceList->topLevelItemCount() > 0)
        intEditRow = static_cast<int16_t>(selectedRow());
    subDeviceGroupRefresh();
}

void frmDeviceGroup::cmdResetStatistic_Click()
{
    // Asks first, although the record keeps its counts until OK is pressed.
    if (uiServices().msgBox(fkt_SystemGetText(4069), vbYesNo | vbQuestion, fkt_SystemGetText(4070)) != vbYes)
        return;
    intStatisticReset = -1;
    sub_DataClearStatisticGroupChart(this);
}

void frmDeviceGroup::lvwDeviceList_ItemClick()
{
    // While loading, the rows are inserted one by one and each becomes current; the boxes must not
    // follow them.
    if (intLoaded != -1 || lvwDeviceList->topLevelItemCount() == 0)
        return;
    const int selected = selectedRow();
    if (selected < 1)
        return;
    txtDeviceCaption->setText(cell(selected, kColName));
    // Entry 0 of the box is the active program, hence the one added: a row with program 5 selects
    // entry 6.
    cboProgram->setCurrentIndex(fktDeviceGroupGetRowProgram(selected) + 1);
    intEditRow = static_cast<int16_t>(selected);
    // Written back from the boxes, so a stored caption longer than the 16 characters the box takes
    // is cut in the row too, and the row shows what the box shows.
    setCell(selected, kColName, txtDeviceCaption->text());
    setCell(selected, kColProgram, cboProgram->currentText());
}

void frmDeviceGroup::cboProgram_Click()
{
    const int selected = selectedRow();
    // Writes only when the boxes belong to the current row. While lvwDeviceList_ItemClick fills
    // them for another row, intEditRow still names the former one and nothing is written from
    // here.
    if (selected > 0 && selected == intEditRow)
        setCell(selected, kColProgram, cboProgram->currentText());
}

void frmDeviceGroup::txtDeviceCaption_Change()
{
    const int selected = selectedRow();
    if (selected > 0 && selected == intEditRow)
        setCell(selected, kColName, txtDeviceCaption->text());
}

void frmDeviceGroup::cboCharge_Click() { sub_FormatSetManualChargeBox(this); }

void frmDeviceGroup::chkGroupResult_Click()
{
    // Red warns that the group gives no result of its own choice box ticked. The normal colour is
    // taken from chkBreakAtNIO, because this box's own palette may already hold the red.
    QPalette palette = chkGroupResult->palette();
    palette.setColor(QPalette::WindowText, chkGroupResult->isChecked()
                                               ? chkBreakAtNIO->palette().color(QPalette::WindowText)
                                               : QColor(255, 0, 0));
    chkGroupResult->setPalette(palette);
}

void frmDeviceGroup::chkStatisticGroupStacking_Click() { drawGroupCharts(); }

void frmDeviceGroup::cmdOk_Click()
{
    // Both questions come before the first write to the record: an answer other than yes or a
    // refused password returns to the open dialog with the group unchanged.
    const int rows = lvwDeviceList->topLevelItemCount();
    if (rows > 0 && !chkGroupResult->isChecked() && chkDeviceGroupActive->isChecked()) {
        if (uiServices().msgBox(TextWith(3139, kLineBreak, kLineBreak), vbYesNo | vbQuestion, fkt_SystemGetText(3084))
            != vbYes)
            return;
    }
    if (fkt_DataCheckUserPassword(fkt_SystemGetText(6921)) != kGuardGranted)
        return;
    DeviceGroup& g = deviceGroup();
    g.bytGroupActive = chkDeviceGroupActive->isChecked() ? 1 : 0;
    if (rows > 0) {
        // Carries out the reset that adding, removing or the reset button left pending: one zero
        // per member and the totals, so that they agree with the new list.
        if (intStatisticReset == -1) {
            g.lngMemberIoCount.assign(static_cast<size_t>(rows), 0);
            g.lngMemberNioCount.assign(static_cast<size_t>(rows), 0);
            g.lngMemberNaCount.assign(static_cast<size_t>(rows), 0);
            g.lngStatisticTotalIo = 0;
            g.lngStatisticTotalNio = 0;
            g.lngStatisticTotalNa = 0;
        }
        // Has to come before the loop, which writes into the member arrays by index without a
        // range check.
        g.setMemberCount(rows);
        for (int n = 1; n <= rows; ++n) {
            const auto i = static_cast<size_t>(n - 1);
            g.intMemberDevice[i] = static_cast<int16_t>(cell(n, kColSlot).toInt());
            g.strMemberCaption[i] = cell(n, kColName);
            g.intMemberProgram[i] = fktDeviceGroupGetRowProgram(n);
        }
    } else {
        // The member and counter arrays stay as they are; only the count says the group is empty.
        g.bytMemberCount = 0;
    }
    g.bytBreakAtNio = chkBreakAtNIO->isChecked() ? 1 : 0;
    g.bytNewMeasurement = chkDeviceNewMeasurement->isChecked() ? 1 : 0;
    g.bytSequence = optSequenceFree->isChecked() ? 0 : 1;
    // Turns the next counter back into the last one used: 42 in the box stores 41, and the dialog
    // offers 42 again when it is opened next.
    g.lngSerialCount = CLng(Val(txtSerialNext->text())) - 1;
    g.strSerialP1 = txtSerialP1->text();
    g.strSerialP2 = txtSerialP2->text();
    g.strManualCharge = txtManualCharge->text();
    g.strManualComponent = txtManualComponent->text();
    g.strComment = txtComment->text();
    // A box without a selection reports -1, which would become 255 as a byte; it is stored as 0.
    g.bytChargeMode = static_cast<uint8_t>(std::max(0, cboCharge->currentIndex()));
    g.bytSerialCountMode = static_cast<uint8_t>(std::max(0, cboSerialCount->currentIndex()));
    g.bytResult = chkGroupResult->isChecked() ? 1 : 0;
    uiServices().mainShowStatus();
    appState().bDeviceListChanged = true;
    // What the dialog held is in the record by now. Nothing after this line reads a control, so
    // saving does not depend on the dialog.
    unload();
    sub_DeviceSaveMeasmodeList();
}

void frmDeviceGroup::cmdCancel_Click() { unload(); }

void frmDeviceGroup::cmdHelp_Click()
{
    // The statistic page, index 1, has its own help topic.
    sub_FormatShowHelpContext(this, tabDeviceGroup->currentIndex() == 1 ? kHelpStatistic : kHelpSettings);
}

void frmDeviceGroup::userClose() { unload(); }

void frmDeviceGroup::done(int result)
{
    // Every way out keeps the stacking of the charts.
    if (!m_closed) {
        // Set before saving, so a second call of done() for the same dialog does not write the
        // setting again.
        m_closed = true;
        sub_RegistrySaveSetting(kStackingValue, chkStatisticGroupStacking->isChecked() ? QStringLiteral("1")
                                                                                        : QStringLiteral("0"));
    }
    FormDialog::done(result);
}

void frmDeviceGroup::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        uiServices().mainActiveFormToFront();
    FormDialog::changeEvent(event);
}

bool frmDeviceGroup::eventFilter(QObject* watched, QEvent* event)
{
    // Delete acts like cmdRemove, so with optAllDevices chosen it empties the whole list. The
    // event is reported as handled and does not reach the list; on an empty list it takes its
    // normal way.
    if (watched == lvwDeviceList && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == kDeleteKey && lvwDeviceList->topLevelItemCount() > 0) {
        cmdRemove_Click();
        return true;
    }
    return FormDialog::eventFilter(watched, event);
}

// Returns once the dialog is closed, and gives true for OK and Cancel alike: a caller cannot tell
// from it whether the group was changed.
bool fkt_DeviceGroupShow()
{
    ModalDialog<frmDeviceGroup> dialog(DialogOwner());
    dialog.exec();
    return true;
}

// Ties the two dialogs to their form names, so that they can be opened by name. Has to run before
// the first such request; the text handed to the openers is ignored.
void sub_MeasRegisterModalForms()
{
    sub_SystemRegisterModalForm(QString::fromLatin1(kFormDeviceGroupName), [](const QString&) { return fkt_DeviceGroupShow(); });
    sub_SystemRegisterModalForm(QString::fromLatin1(kFormDeviceSelName), [](const QString&) { return fkt_DeviceSelShow(); });
}

}  // namespace tormelle
