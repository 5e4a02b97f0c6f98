/*
 * Builds the program's main window and turns clicks, keys and mouse moves into commands. The
 * constructor makes the controls, menus and toolbar; load puts in the texts of the language and
 * lays the window out. Most commands store their name in m_commandName and then call a function
 * from shellHooks(), or report it as not available when it is not set. The device list is drawn
 * from deviceListView(), and ticks and selection are written back there, with m_drawingList
 * keeping a redraw from counting as the user's input. Closing waits for running handlers before
 * unload saves and ends the program.
 */
#include "shell/frmMain.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceTable.h"
#include "devices/modDevicesIni.h"
#include "link/CommContext.h"
#include "link/LinkTransport.h"
#include "link/modLinkWait.h"
#include "link/modSerialError.h"
#include "link/modSerialTrace.h"
#include "platform/PlatformShell.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "settings/modIniFile.h"
#include "settings/modRegistry.h"
#include "shell/MainWindowLayout.h"
#include "shell/ShellHooks.h"
#include "shell/ShellIcons.h"
#include "shell/modMain.h"
#include "shell/modStartup.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modFormLogic.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/modToolsUi.h"
#include "toolbox/modUserForms.h"
#include "toolbox/modEventPasses.h"
#include "toolbox/modSystemForms.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QTextDocument>
#include <QUrl>
#include <cmath>

namespace tormelle {

namespace {

// Returns a reference to the one static pointer, so that mainForm() reads and setMainForm() writes
// the same place. It is null until a main window registers itself and again after that window is
// destroyed.
frmMain*& mainFormHolder()
{
    static frmMain* form = nullptr;
    return form;
}

/// The device list's cells: the list lays out its rows and measures its columns again and again
/// (each redraw, each setting of the columns), and the style lays out a cell's text anew every time
/// it is asked for the cell's size. A cell's size is kept for as long as the cell shows the same text
/// in the same look; a text that wraps depends on the width it wraps in and is measured every time.
class CellSizeKeeper : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Looks the cell up by everything its size depends on and asks the style only when that
    // combination is new. Two kinds of cell go round the store to the base class: those whose
    // model gives a size itself and those whose text wraps.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A size set by the model is already at hand, so keeping it would gain nothing and could
        // outlive a change in the model.
        if (index.data(Qt::SizeHintRole).isValid())
            return QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        if (cell.features & QStyleOptionViewItem::WrapText)
            return QStyledItemDelegate::sizeHint(option, index);
        const QWidget* widget = cell.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // Sizes of another look are of no use: the kept ones go.
        if (style != m_style || widget != m_widget || cell.font != m_font || cell.decorationSize != m_decoration
            || m_kept.size() > kMostKept) {
            m_kept.clear();
            m_style = style;
            m_widget = widget;
            m_font = cell.font;
            m_decoration = cell.decorationSize;
        }
        // The size the icon really takes goes into the key, not the icon itself: two icons of the
        // same size give the same cell size. Without an icon the size is the invalid one, -1 by
        // -1.
        const QSize icon = cell.icon.isNull() ? QSize() : cell.icon.actualSize(cell.decorationSize);
        // The control character 0x1F ends the text, so that digits at its end cannot run into the
        // numbers that follow. A cell "A" with no features and no icon gives "A", 0x1F, then
        // "0,-1x-1," and the numbers for position, alignment and direction.
        const QString key = cell.text + QChar(0x1F) + QString::number(int(cell.features)) + QLatin1Char(',')
            + QString::number(icon.width()) + QLatin1Char('x') + QString::number(icon.height()) + QLatin1Char(',')
            + QString::number(int(cell.decorationPosition)) + QLatin1Char(',')
            + QString::number(int(cell.displayAlignment)) + QLatin1Char(',') + QString::number(int(cell.direction));
        const auto kept = m_kept.constFind(key);
        if (kept != m_kept.cend())
            return *kept;
        // The empty size passed in leaves the style to work the size out from the option alone:
        // text, font, icon and check box.
        const QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), widget);
        m_kept.insert(key, size);
        return size;
    }

private:
    // Tested with "greater than" before the lookup, so the store can reach 4097 sizes; the next
    // call then empties it and starts again. Without the limit, texts that keep changing would
    // make it grow for as long as the list lives.
    static constexpr qsizetype kMostKept = 4096;
    // sizeHint is const, so the store and the look it belongs to have to be mutable.
    mutable QHash<QString, QSize> m_kept;
    // Kept for comparison only and never followed, so a style or widget that has since been
    // deleted does no harm here.
    mutable const QStyle* m_style = nullptr;
    mutable const QWidget* m_widget = nullptr;
    mutable QFont m_font;
    mutable QSize m_decoration;
};

/// The device list's header: it measures every caption for its own height whenever a column's width
/// changed, and the style lays out a caption's text anew every time. A caption's size is kept for as
/// long as it reads the same in the same font and style.
class CaptionSizeKeeper : public QHeaderView {
public:
    /// Takes the place of the list's own header, with its settings.
    static void Replace(QTreeView* list)
    {
        // The settings are read from the old header while it still exists. A setting added to the
        // list's header later has to be copied here too if it is made before the exchange.
        const QHeaderView* own = list->header();
        auto* header = new CaptionSizeKeeper(own->orientation(), list);
        header->setSectionsMovable(own->sectionsMovable());
        header->setStretchLastSection(own->stretchLastSection());
        header->setDefaultAlignment(own->defaultAlignment());
        header->setSectionsClickable(own->sectionsClickable());
        header->setHighlightSections(own->highlightSections());
        header->setSortIndicatorShown(own->isSortIndicatorShown());
        header->setCascadingSectionResizes(own->cascadingSectionResizes());
        header->setTextElideMode(own->textElideMode());
        // The list deletes its previous header here, so nothing may be read from own after this
        // line. The new header already has the list as its parent and is freed with it.
        list->setHeader(header);
    }

protected:
    using QHeaderView::QHeaderView;

    // Answers from the kept sizes when a caption with the same text, font, icon state, sort
    // indicator state and style was measured before. The search runs through a plain list, which
    // is enough for the few captions of a header.
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        const QAbstractItemModel* m = model();
        // Without a model, or with a size set by the model, there is nothing to look up and the
        // base class answers.
        if (!m || m->headerData(logicalIndex, orientation(), Qt::SizeHintRole).isValid())
            return QHeaderView::sectionSizeFromContents(logicalIndex);
        const QVariant font = m->headerData(logicalIndex, orientation(), Qt::FontRole);
        const QVariant icon = m->headerData(logicalIndex, orientation(), Qt::DecorationRole);
        // The model's font for this caption counts if it has one, otherwise the header's own, just
        // as the caption will be drawn.
        const Caption caption{m->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString(),
                              font.isValid() && font.canConvert<QFont>() ? qvariant_cast<QFont>(font) : this->font(),
                              icon.isValid(), isSortIndicatorShown(), style()};
        for (const auto& [known, size] : m_kept)
            if (known == caption)
                return size;
        const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
        // Tested before the append, so the list holds at most 64 sizes: the 65th new caption
        // empties it and becomes the first entry again.
        if (m_kept.size() >= kMostKept)
            m_kept.clear();
        m_kept.append({caption, size});
        return size;
    }

private:
    // What a kept size is looked up by. The comparison is the defaulted one and takes in each
    // field, so a field added here joins the lookup by itself; the style is compared by address.
    struct Caption {
        QString text;
        QFont font;
        bool icon = false;
        bool sortIndicator = false;
        const QStyle* style = nullptr;
        bool operator==(const Caption&) const = default;
    };
    static constexpr qsizetype kMostKept = 64;
    mutable QList<std::pair<Caption, QSize>> m_kept;
};

/// The client area with the window's background picture: a soft gradient behind the controls.
class BackgroundPicture : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Both ends come from the palette's window colour, 4 percent lighter at the top and
        // slightly darker at the bottom, so the picture follows the colours of the desktop. The
        // gradient runs over the current height and is therefore worked out at each painting.
        QPainter p(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, palette().color(QPalette::Window).lighter(104));
        gradient.setColorAt(1, palette().color(QPalette::Window).darker(106));
        p.fillRect(rect(), gradient);
    }
};

QPushButton* MakeButton(QWidget* parent, const QString& name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    return button;
}

QLabel* MakeLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

// Sets two palette roles because buttons are painted with Button and labels with Window. A label
// does not fill its background unless told to, hence the last line. The widget's other colours
// stay, since its own palette is copied and changed.
void SetBackground(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Button, color);
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace

frmMain* mainForm() { return mainFormHolder(); }
void setMainForm(frmMain* form) { mainFormHolder() = form; }

// Turns the caption of a menu item, button or panel into the bare name used in messages: "Print
// ..." becomes "Print". The dots go first and the blanks after them, so a blank in front of the
// dots disappears as well.
QString PlainCaption(const QString& caption)
{
    QString text = WithoutAccessKey(caption);
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.trimmed();
}

// The common answer of a command whose hook is not set. The caller passes the name, usually
// m_commandName, which must therefore be stored before the command runs.
void sub_MainNotAvailable(const QString& functionName)
{
    uiServices().msgBox(TextWith(kTextNotAvailable, functionName), vbOKOnly | vbInformation,
                        appPaths().strProductTitle);
}

// The order counts: createToolbar needs fraFrame2 from createControls, and the event filter reads
// the controls for the events it sees, so it is installed after they exist. The window registers
// itself as the main one only if there is none yet, which lets a second object live beside it.
frmMain::frmMain(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setAttribute(Qt::WA_QuitOnClose, true);
    // File dialogs and program starts go through these two members, so another function can be put
    // in their place without touching the commands that use them.
    fileDialog = [this](const FileDialogRequest& request) { return ShowFileDialog(this, request); };
    startProgram = PlatformStartProgram;
    createControls();
    createMenus();
    createToolbar();
    // On the application object the filter sees the events of the other windows too; eventFilter
    // therefore checks the window before it acts on keys and moves. Qt asks this filter before
    // those that watchMouse installs.
    qApp->installEventFilter(this);
    if (!mainForm())
        setMainForm(this);
}

frmMain::~frmMain()
{
    // The application outlives the window, so the filter is taken off before the controls it reads
    // are gone. The registration is cleared only if it is this window's own.
    qApp->removeEventFilter(this);
    if (mainForm() == this)
        setMainForm(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Controls

void frmMain::createControls()
{
    // The central widget is the client area, and the places of the controls on it count from its
    // top left corner.
    picBackground = new BackgroundPicture(this);
    picBackground->setObjectName(QStringLiteral("picBackground"));
    setCentralWidget(picBackground);
    watchMouse(picBackground);

    frmOutlook = new QFrame(picBackground);
    frmOutlook->setObjectName(QStringLiteral("frmOutlook"));
    frmOutlook->setFrameShape(QFrame::StyledPanel);
    SetTwipsGeometry(frmOutlook, 60, kOutlookTop, 2355, kOutlookHeight);
    frmOutlook->setProperty(kEdgeHiddenProperty, true);  // its top border stays under the window's edge
    watchMouse(frmOutlook);
    for (int k = 0; k < kGroupCount; ++k) {
        cmdMain[k] = MakeButton(frmOutlook, QStringLiteral("cmdMain%1").arg(k + 1));
        cmdMain[k]->setProperty("tag", GroupTable()[k].captionNumber);
        // A starting place 390 twips apart: 150, 540, 930 and so on. subMainSetOutlookButtons
        // moves the buttons to where the open group wants them.
        SetTwipsGeometry(cmdMain[k], 60, 150 + 390 * k, 2220, kGroupButtonHeight);
        // The loop counts from 0, but groups are numbered from 1 in bytSelectedGroup and in the
        // stored setting.
        connect(cmdMain[k], &QPushButton::clicked, this, [this, k] { cmdMain_Click(k + 1); });
        watchMouse(cmdMain[k]);
    }
    // An item of the group bar is three labels lying over each other: the panel behind, the text
    // and the icon. They are siblings, not nested, so subMainSetOutlookButtons places them one by
    // one and sets their stacking order itself.
    for (int n = 0; n < kItemCount; ++n) {
        labMainDetail[n] = MakeLabel(frmOutlook, QStringLiteral("labMainDetail%1").arg(n + 1));
        labMainDetail[n]->setAlignment(Qt::AlignCenter);
        labMainDetail[n]->setAutoFillBackground(true);
        labMainDetail[n]->setCursor(Qt::PointingHandCursor);
        SetTwipsGeometry(labMainDetail[n], kItemPanelLeft, 0, kItemPanelWidth, n == 2 ? 855 : kItemPanelHeight);
        labMainDetailText[n] = MakeLabel(frmOutlook, QStringLiteral("labMainDetailText%1").arg(n + 1));
        labMainDetailText[n]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        labMainDetailText[n]->setWordWrap(true);
        labMainDetailText[n]->setAutoFillBackground(true);
        labMainDetailText[n]->setCursor(Qt::PointingHandCursor);
        SetTwipsGeometry(labMainDetailText[n], kItemPanelLeft, 0, kItemPanelWidth, 255);
        imgMainDetail[n] = MakeLabel(frmOutlook, QStringLiteral("imgMainDetail%1").arg(n + 1));
        imgMainDetail[n]->setCursor(Qt::PointingHandCursor);
        SetTwipsGeometry(imgMainDetail[n], 0, 0, kItemIconSize, kItemIconSize);
        for (QWidget* w : {static_cast<QWidget*>(labMainDetail[n]), static_cast<QWidget*>(labMainDetailText[n]),
                           static_cast<QWidget*>(imgMainDetail[n])}) {
            // Numbered from 1 because a widget without this property reads as 0, which eventFilter
            // and onMouseMove take as "not an item".
            w->setProperty("itemIndex", n + 1);
            watchMouse(w);
        }
    }

    fraFrame2 = new QFrame(picBackground);
    fraFrame2->setObjectName(QStringLiteral("fraFrame2"));
    fraFrame2->setFrameShape(QFrame::StyledPanel);
    SetTwipsGeometry(fraFrame2, 2460, -60, 8415, 555);
    fraFrame2->setProperty(kEdgeHiddenProperty, true);

    fraFrame1 = new QGroupBox(picBackground);
    fraFrame1->setObjectName(QStringLiteral("fraFrame1"));
    SetTwipsGeometry(fraFrame1, 2460, 480, 8415, 6195);
    watchMouse(fraFrame1);

    lvwDeviceList = new QTreeWidget(fraFrame1);
    lvwDeviceList->setObjectName(QStringLiteral("lvwDeviceList"));
    lvwDeviceList->setColumnCount(kDeviceListColumns);
    // The list does not take ownership of a delegate; the parent given here is what frees it.
    lvwDeviceList->setItemDelegate(new CellSizeKeeper(lvwDeviceList));
    CaptionSizeKeeper::Replace(lvwDeviceList);
    lvwDeviceList->setRootIsDecorated(false);
    // The list then takes one row's height for the rest, which saves measuring each row. Rows must
    // therefore stay equally high.
    lvwDeviceList->setUniformRowHeights(true);
    lvwDeviceList->setAllColumnsShowFocus(true);
    lvwDeviceList->setSelectionMode(QAbstractItemView::SingleSelection);
    // The context menu is opened by eventFilter when the right button is let go, so the list
    // offers none itself.
    lvwDeviceList->setContextMenuPolicy(Qt::NoContextMenu);
    // Text numbers of the column headings in column order; the two empty entries are columns
    // without a heading text here.
    lvwDeviceList->setProperty("headerTags", QStringList{QStringLiteral("1063"), QStringLiteral("1064"), QString(),
                                                         QString(), QStringLiteral("1066"), QStringLiteral("4051")});
    SetTwipsGeometry(lvwDeviceList, 240, 360, 7935, 4335);
    lvwDeviceList->setProperty(kScrollsOnPurposeProperty, true);  // to the columns right of a long name
    // Qt delivers a view's mouse events to its viewport and its keys to the view itself, so both
    // objects are watched. eventFilter compares with the one or the other accordingly.
    watchMouse(lvwDeviceList->viewport());
    lvwDeviceList->viewport()->installEventFilter(this);
    lvwDeviceList->installEventFilter(this);
    connect(lvwDeviceList, &QTreeWidget::itemDoubleClicked, this, [this] { lvwDeviceList_DblClick(); });
    // itemChanged comes for any change of a cell, also from the program's own setText, setIcon and
    // setCheckState. The flag lets only changes made outside a redraw through as ticks by the
    // user.
    connect(lvwDeviceList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        if (!m_drawingList)
            lvwDeviceList_ItemCheck(item);
    });
    // The selected station is the highlighted row; a row that only has the focus is not selected.
    connect(lvwDeviceList, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (m_drawingList)
            return;
        const QList<QTreeWidgetItem*> selected = lvwDeviceList->selectedItems();
        // The row number, or -1 for no selection, is what redrawDeviceList later uses to select
        // the same row again.
        deviceListView().intSelected = selected.isEmpty() ? -1 : lvwDeviceList->indexOfTopLevelItem(selected.first());
    });

    rtfText = new QTextEdit(fraFrame1);
    rtfText->setObjectName(QStringLiteral("rtfText"));
    rtfText->setProperty(kLiesOverProperty, QStringList{QStringLiteral("lvwDeviceList")});  // the tips cover the list
    rtfText->setReadOnly(true);
    SetTwipsGeometry(rtfText, 240, 360, 7935, 4680);
    rtfText->hide();
    watchMouse(rtfText->viewport());

    cmdSetupDeviceGroup = MakeButton(fraFrame1, QStringLiteral("cmdSetupDeviceGroup"));
    SetBackground(cmdSetupDeviceGroup, QColor(192, 255, 192));
    SetTwipsGeometry(cmdSetupDeviceGroup, 240, 4800, 7935, 315);
    connect(cmdSetupDeviceGroup, &QPushButton::clicked, this, &frmMain::cmdSetupDeviceGroup_Click);

    cmdProperties = MakeButton(fraFrame1, QStringLiteral("cmdProperties"));
    SetTwipsGeometry(cmdProperties, 240, 5160, 1815, 315);
    cmdProperties->setEnabled(false);
    connect(cmdProperties, &QPushButton::clicked, this, &frmMain::cmdProperties_Click);
    watchMouse(cmdProperties);

    // This button and the next two lie on picBackground, while cmdProperties lies in fraFrame1.
    // Its 240 / 5160 in a frame at 2460 / 480 comes to 2700 / 5640, so the four still stand in one
    // row.
    cmdParameterize = MakeButton(picBackground, QStringLiteral("cmdParameterize"));
    SetTwipsGeometry(cmdParameterize, 4740, 5640, 1815, 315);
    cmdParameterize->setEnabled(false);
    connect(cmdParameterize, &QPushButton::clicked, this, &frmMain::cmdParameterize_Click);
    watchMouse(cmdParameterize);

    cmdDownload = MakeButton(picBackground, QStringLiteral("cmdDownload"));
    SetTwipsGeometry(cmdDownload, 6780, 5640, 1815, 315);
    cmdDownload->setEnabled(false);
    connect(cmdDownload, &QPushButton::clicked, this, &frmMain::cmdDownload_Click);
    watchMouse(cmdDownload);

    cmdSearchDevices = MakeButton(picBackground, QStringLiteral("cmdSearchDevices"));
    SetTwipsGeometry(cmdSearchDevices, 8820, 5640, 1815, 315);
    connect(cmdSearchDevices, &QPushButton::clicked, this, &frmMain::cmdSearchDevices_Click);
    watchMouse(cmdSearchDevices);

    txtInfoText = new QPlainTextEdit(picBackground);
    txtInfoText->setObjectName(QStringLiteral("txtInfoText"));
    txtInfoText->setReadOnly(true);
    // One message at a time, shown whole (see setInfoLine): no scroll bar, a thin margin.
    txtInfoText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtInfoText->document()->setDocumentMargin(2);
    txtInfoText->setFocusPolicy(Qt::NoFocus);
    // The text area takes the colour of the buttons, so that the read-only box does not look like
    // a field to type in.
    QPalette infoPalette = txtInfoText->palette();
    infoPalette.setColor(QPalette::Base, infoPalette.color(QPalette::Button));
    txtInfoText->setPalette(infoPalette);
    SetTwipsGeometry(txtInfoText, 2700, 6030, 7935, 540);

    prgProgressBar = new QProgressBar(picBackground);
    prgProgressBar->setObjectName(QStringLiteral("prgProgressBar"));
    SetTwipsGeometry(prgProgressBar, 2700, 6090, 6015, 315);
    prgProgressBar->hide();

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("sbStatusBar"));
    setStatusBar(status);
    auto* panel1 = new QWidget(status);
    auto* panel1Layout = new QHBoxLayout(panel1);
    panel1Layout->setContentsMargins(2, 0, 2, 0);
    sbPanelPicture = MakeLabel(panel1, QStringLiteral("sbStatusBar_1_Picture"));
    sbPanelPicture->setPixmap(StatusPanelPicture());
    panel1Layout->addWidget(sbPanelPicture);
    sbPanel[0] = MakeLabel(panel1, QStringLiteral("sbStatusBar_1"));
    panel1Layout->addWidget(sbPanel[0], 1);
    // The stretch of 1 gives the first panel the room that the permanent ones on the right leave
    // over.
    status->addWidget(panel1, 1);
    // Permanent widgets keep their place at the right end of the bar. updateClock writes the date
    // and the time into the last two, index 2 and 3.
    for (int i = 1; i < 4; ++i) {
        sbPanel[i] = MakeLabel(status, QStringLiteral("sbStatusBar_%1").arg(i + 1));
        sbPanel[i]->setFrameShape(QFrame::StyledPanel);
        sbPanel[i]->setMinimumWidth(TwipsToPixels(i == 1 ? 1500 : 1200));
        sbPanel[i]->setAlignment(Qt::AlignCenter);
        status->addPermanentWidget(sbPanel[i]);
    }

    // A child of the window and not of the status bar, over which it lies; placeQuitMeasmodeButton
    // works out its place and raises it.
    cmdQuitMeasmode = MakeButton(this, QStringLiteral("cmdQuitMeasmode"));
    SetBackground(cmdQuitMeasmode, QColor(255, 128, 128));
    cmdQuitMeasmode->resize(TwipsToPixels(1275), TwipsToPixels(255));
    cmdQuitMeasmode->hide();
    connect(cmdQuitMeasmode, &QPushButton::clicked, this, &frmMain::cmdQuitMeasmode_Click);

    timMessbetriebAutoStart = new QTimer(this);
    timMessbetriebAutoStart->setObjectName(QStringLiteral("timMessbetriebAutoStart"));
    timMessbetriebAutoStart->setInterval(1000);
    connect(timMessbetriebAutoStart, &QTimer::timeout, this, &frmMain::timMessbetriebAutoStart_Timer);
    timEthernetDeviceEnable = new QTimer(this);
    timEthernetDeviceEnable->setObjectName(QStringLiteral("timEthernetDeviceEnable"));
    timEthernetDeviceEnable->setInterval(2000);
    connect(timEthernetDeviceEnable, &QTimer::timeout, this, &frmMain::timEthernetDeviceEnable_Timer);
    timEthernetDeviceEnable->start();
    timClock = new QTimer(this);
    timClock->setObjectName(QStringLiteral("timClock"));
    // updateClock starts the timer again with the time left to the next minute, so a fixed
    // interval would not fit.
    timClock->setSingleShot(true);
    connect(timClock, &QTimer::timeout, this, &frmMain::updateClock);
    // Called directly once, which fills the date and time and starts the timer. The status panels
    // and timClock have to exist by now.
    updateClock();

    // The design's client height includes the status bar, but the central widget does not, so the
    // bar's height is taken off.
    picBackground->setMinimumSize(TwipsToPixels(kMainClientWidth),
                                  TwipsToPixels(kMainClientHeight) - status->sizeHint().height());
}

// Makes one menu item. The action is a child of the window under its object name, which is how
// createMenus finds it again for its caption. The caption is read when the item is chosen, not
// here, so m_commandName follows a change of language.
QAction* frmMain::addItem(QMenu* menu, const char* name, const QKeySequence& shortcut, void (frmMain::*slot)())
{
    auto* action = new QAction(this);
    action->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    menu->addAction(action);
    connect(action, &QAction::triggered, this, [this, action, slot] {
        m_commandName = PlainCaption(action->text());
        (this->*slot)();
    });
    return action;
}

void frmMain::createMenus()
{
    // The title is the number of a text, like the captions of the items set further down.
    auto makeMenu = [this](const char* name, int textNumber) {
        auto* menu = new QMenu(QString::number(textNumber), this);
        menu->setObjectName(QLatin1String(name));
        return menu;
    };
    mnuFile = makeMenu("mnuFile", 1000);
    mnuFileNew = addItem(mnuFile, "mnuFileNew", QKeySequence(Qt::CTRL | Qt::Key_N), &frmMain::mnuFileNew_Click);
    mnuFileOpen = addItem(mnuFile, "mnuFileOpen", QKeySequence(Qt::CTRL | Qt::Key_O), &frmMain::mnuFileOpen_Click);
    mnuFileParameterize = addItem(mnuFile, "mnuFileParameterize", {}, &frmMain::mnuFileParameterize_Click);
    mnuFile->addSeparator();
    mnuFileDownload = addItem(mnuFile, "mnuFileDownload", QKeySequence(Qt::CTRL | Qt::Key_D),
                              &frmMain::mnuFileDownload_Click);
    mnuFileUpload = addItem(mnuFile, "mnuFileUpload", QKeySequence(Qt::CTRL | Qt::Key_U), &frmMain::mnuFileUpload_Click);
    mnuFileCommonDownload = addItem(mnuFile, "mnuFileCommonDownload", {}, &frmMain::mnuFileCommonDownload_Click);
    mnuFileCommonUpload = addItem(mnuFile, "mnuFileCommonUpload", {}, &frmMain::mnuFileCommonUpload_Click);
    mnuFile->addSeparator();
    mnuPreview = addItem(mnuFile, "mnuPreview", QKeySequence(Qt::CTRL | Qt::Key_P), &frmMain::mnuPreview_Click);
    mnuFile->addSeparator();
    mnuDeviceSearch = addItem(mnuFile, "mnuDeviceSearch", {}, &frmMain::mnuDeviceSearch_Click);
    mnuDeviceGroup = addItem(mnuFile, "mnuDeviceGroup", QKeySequence(Qt::CTRL | Qt::Key_G), &frmMain::mnuDeviceGroup_Click);
    mnuDeviceList = makeMenu("mnuDeviceList", 1076);
    mnuFile->addMenu(mnuDeviceList);
    mnuDeviceListReload = addItem(mnuDeviceList, "mnuDeviceListReload", QKeySequence(Qt::CTRL | Qt::Key_L),
                                  &frmMain::mnuDeviceListReload_Click);
    mnuDeviceListSave = addItem(mnuDeviceList, "mnuDeviceListSave", QKeySequence(Qt::CTRL | Qt::Key_S),
                                &frmMain::mnuDeviceListSave_Click);
    mnuDeviceList->addSeparator();
    mnuDeviceListLoadAnother = addItem(mnuDeviceList, "mnuDeviceListLoadAnother", {},
                                       &frmMain::mnuDeviceListLoadAnother_Click);
    mnuDeviceListSaveAs = addItem(mnuDeviceList, "mnuDeviceListSaveAs", {}, &frmMain::mnuDeviceListSaveAs_Click);
    mnuDeviceList->addSeparator();
    mnuDeviceListDelete = addItem(mnuDeviceList, "mnuDeviceListDelete", {}, &frmMain::mnuDeviceListDelete_Click);
    mnuFile->addSeparator();
    mnuMeasureConfigGraph = addItem(mnuFile, "mnuMeasureConfigGraph", {}, &frmMain::mnuMeasureConfigGraph_Click);
    mnuFile->addSeparator();
    mnuFileExit = addItem(mnuFile, "mnuFileExit", QKeySequence(Qt::CTRL | Qt::Key_Q), &frmMain::mnuFileExit_Click);

    mnuEdit = makeMenu("mnuEdit", 1013);
    mnuEditGeneralSettings = addItem(mnuEdit, "mnuEditGeneralSettings", QKeySequence(Qt::CTRL | Qt::Key_E),
                                     &frmMain::mnuEditGeneralSettings_Click);
    mnuEdit->addSeparator();
    mnuEditDelete = addItem(mnuEdit, "mnuEditDelete", QKeySequence(Qt::Key_Delete), &frmMain::mnuEditDelete_Click);
    mnuEdit->addSeparator();
    mnuStatistic = addItem(mnuEdit, "mnuStatistic", {}, &frmMain::mnuStatistic_Click);
    mnuStatisticReset = addItem(mnuEdit, "mnuStatisticReset", {}, &frmMain::mnuStatisticReset_Click);
    mnuEdit->addSeparator();
    mnuResetPrograms = addItem(mnuEdit, "mnuResetPrograms", QKeySequence(Qt::CTRL | Qt::Key_R),
                               &frmMain::mnuResetPrograms_Click);
    mnuEdit->addSeparator();
    mnuNumericTestOperation1 = addItem(mnuEdit, "mnuNumericTestOperation1", QKeySequence(Qt::CTRL | Qt::Key_T),
                                       &frmMain::mnuNumericTestOperation1_Click);

    mnuMeasure = makeMenu("mnuMeasure", 1023);
    mnuMeasureStart = addItem(mnuMeasure, "mnuMeasureStart", QKeySequence(Qt::Key_F3), &frmMain::mnuMeasureStart_Click);
    mnuData1 = addItem(mnuMeasure, "mnuData1", QKeySequence(Qt::Key_F5), &frmMain::mnuData1_Click);
    mnuMeasure->addSeparator();
    mnuProtocolSearch = addItem(mnuMeasure, "mnuProtocolSearch", QKeySequence(Qt::Key_F4),
                                &frmMain::mnuProtocolSearch_Click);
    mnuExportResults = addItem(mnuMeasure, "mnuExportResults", {}, &frmMain::mnuExportResults_Click);
    mnuProcessCapability = addItem(mnuMeasure, "mnuProcessCapability", {}, &frmMain::mnuProcessCapability_Click);
    mnuResultStoreBuild = addItem(mnuMeasure, "mnuResultStoreBuild", {}, &frmMain::mnuResultStoreBuild_Click);

    mnuSpecial = makeMenu("mnuSpecial", 1091);
    mnuEditScpi = addItem(mnuSpecial, "mnuEditScpi", {}, &frmMain::mnuEditScpi_Click);
    mnuSpecial->addSeparator();
    mnuMemoryInformation = addItem(mnuSpecial, "mnuMemoryInformation", {}, &frmMain::mnuMemoryInformation_Click);
    // Nothing in this class shows the item again, whereas load shows mnuCheckReady when
    // bytCheckReady is 1.
    mnuMemoryInformation->setVisible(false);
    mnuCheckReady = addItem(mnuSpecial, "mnuCheckReady", {}, &frmMain::mnuCheckReady_Click);
    // This item has a fixed caption, so it has no entry in the table of text numbers below.
    mnuCheckReady->setText(QStringLiteral("Ready-Freigabe, Statistik-Freigabe, Messfreigabe prüfen"));
    mnuCheckReady->setVisible(false);
    mnuWriteLogFile = addItem(mnuSpecial, "mnuWriteLogFile", {}, &frmMain::mnuWriteLogFile_Click);
    mnuWriteLogFile->setCheckable(true);

    mnuHelp = makeMenu("mnuHelp", 1025);
    mnuHelpContents = addItem(mnuHelp, "mnuHelpContents", QKeySequence(Qt::Key_F1), &frmMain::mnuHelpContents_Click);
    mnuHelp->addSeparator();
    mnuProgramInfo = addItem(mnuHelp, "mnuProgramInfo", QKeySequence(Qt::CTRL | Qt::Key_I),
                             &frmMain::mnuProgramInfo_Click);
    mnuReadMe = addItem(mnuHelp, "mnuReadMe", {}, &frmMain::mnuReadMe_Click);
    mnuHelp->addSeparator();
    mnuSoftwareUpdate = addItem(mnuHelp, "mnuSoftwareUpdate", {}, &frmMain::mnuSoftwareUpdate_Click);

    // The device list's context menu: never on the menu bar, shown as a pop-up only.
    mnuDeviceListClick = makeMenu("mnuDeviceListClick", 1024);
    // Several of these do the same as items of the menu bar. They get no shortcuts: Qt treats a
    // key shared by two actions as ambiguous and runs neither.
    mnuDownload = addItem(mnuDeviceListClick, "mnuDownload", {}, &frmMain::mnuDownload_Click);
    mnuUpload = addItem(mnuDeviceListClick, "mnuUpload", {}, &frmMain::mnuUpload_Click);
    mnuDeviceListClick->addSeparator();
    mnuProperties = addItem(mnuDeviceListClick, "mnuProperties", {}, &frmMain::mnuProperties_Click);
    mnuParameterize = addItem(mnuDeviceListClick, "mnuParameterize", {}, &frmMain::mnuParameterize_Click);
    mnuNumericTestOperation = addItem(mnuDeviceListClick, "mnuNumericTestOperation", {},
                                      &frmMain::mnuNumericTestOperation_Click);
    mnuDeviceListClick->addSeparator();
    mnuData = addItem(mnuDeviceListClick, "mnuData", {}, &frmMain::mnuData_Click);
    mnuDeviceListClick->addSeparator();
    mnuDelete = addItem(mnuDeviceListClick, "mnuDelete", {}, &frmMain::mnuDelete_Click);
    mnuDeviceListDelete1 = addItem(mnuDeviceListClick, "mnuDeviceListDelete1", {}, &frmMain::mnuDeviceListDelete1_Click);

    // Designed captions are the numbers of the texts; the text pass puts the texts in.
    static const std::pair<const char*, int> designed[] = {
        {"mnuFileNew", 1040}, {"mnuFileOpen", 1041}, {"mnuFileParameterize", 1045}, {"mnuFileDownload", 1003},
        {"mnuFileUpload", 1004}, {"mnuFileCommonDownload", 1037}, {"mnuFileCommonUpload", 1036},
        {"mnuPreview", 1020}, {"mnuDeviceSearch", 1053}, {"mnuDeviceGroup", 1043}, {"mnuDeviceListReload", 1077},
        {"mnuDeviceListSave", 1078}, {"mnuDeviceListLoadAnother", 1079}, {"mnuDeviceListSaveAs", 1080},
        {"mnuDeviceListDelete", 1092}, {"mnuMeasureConfigGraph", 1099}, {"mnuFileExit", 1012},
        {"mnuEditGeneralSettings", 1019}, {"mnuEditDelete", 1018}, {"mnuStatistic", 1033},
        {"mnuStatisticReset", 1035}, {"mnuResetPrograms", 1034}, {"mnuNumericTestOperation1", 1046},
        {"mnuMeasureStart", 1021}, {"mnuData1", 1022}, {"mnuProtocolSearch", 1090}, {"mnuExportResults", 9290}, {"mnuProcessCapability", 9300},
        {"mnuResultStoreBuild", 9920}, {"mnuEditScpi", 1014},
        {"mnuMemoryInformation", 1032}, {"mnuWriteLogFile", 1038}, {"mnuHelpContents", 1026},
        {"mnuProgramInfo", 1028}, {"mnuReadMe", 1031}, {"mnuSoftwareUpdate", 1039}, {"mnuDownload", 1003},
        {"mnuUpload", 1004}, {"mnuProperties", 1042}, {"mnuParameterize", 1045}, {"mnuNumericTestOperation", 1046},
        {"mnuData", 1022}, {"mnuDelete", 1018}, {"mnuDeviceListDelete1", 1092}};
    // Items are found by object name. A name that does not match an action is passed over without
    // a word, and that item would then stay without a caption, so a renamed item must be renamed
    // in the table too.
    for (const auto& [name, number] : designed)
        if (QAction* action = findChild<QAction*>(QLatin1String(name)))
            action->setText(QString::number(number));
    menuBar()->setObjectName(QStringLiteral("mnuMenuBar"));
    for (QMenu* menu : {mnuFile, mnuEdit, mnuMeasure, mnuSpecial, mnuHelp})
        menuBar()->addMenu(menu);
    // F10 opens the first menu, as on every desktop; the arrow keys go on from there.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    // Hidden and disabled menus are passed over, so the key opens the first menu that can be used;
    // if there is none it does nothing.
    connect(menuKey, &QShortcut::activated, this, [this] {
        for (QAction* a : menuBar()->actions())
            if (a->isVisible() && a->isEnabled()) {
                menuBar()->setActiveAction(a);
                return;
            }
    });
}

void frmMain::createToolbar()
{
    // The bar is a plain child of fraFrame2 and not added to the window's toolbar areas, so it
    // stays where the layout puts it.
    tbToolBar = new QToolBar(fraFrame2);
    tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
    tbToolBar->setIconSize(QSize(16, 16));
    tbToolBar->setFloatable(false);
    tbToolBar->setMovable(false);
    SetTwipsGeometry(tbToolBar, 120, 150 - 45, 5565, 330 + 60);
    for (const ToolbarButtonDef& def : ToolbarTable()) {
        // An entry without a key stands for a gap between buttons and gets neither icon nor
        // command.
        if (def.key.isEmpty()) {
            tbToolBar->addSeparator();
            continue;
        }
        QAction* button = tbToolBar->addAction(QIcon(ToolbarIcon(def.iconIndex)), QString());
        button->setObjectName(def.key);
        button->setProperty("key", def.key);
        button->setProperty("tipTag", def.tooltipNumber);
        const QString key = def.key;
        // The key is captured as a copy and tbToolBar_ButtonClick chooses the command by it. The
        // buttons have no text, so the command's name comes from the tooltip in the current
        // language.
        connect(button, &QAction::triggered, this, [this, key, button] {
            m_commandName = PlainCaption(button->toolTip());
            tbToolBar_ButtonClick(key);
        });
    }
}

// Without mouse tracking Qt reports moves only while a button is held down, and neither the
// highlight nor the info line would follow the pointer.
void frmMain::watchMouse(QWidget* widget)
{
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
}

int frmMain::deviceRowCount() const { return lvwDeviceList->topLevelItemCount(); }

// Builds the list anew from deviceListView(), restores the selection, shows or hides columns and
// sizes them. Code that changes the model calls this afterwards; the list itself is not the place
// to change a row.
void frmMain::redrawDeviceList()
{
    const DeviceListView& model = deviceListView();
    // Stays set up to the end. Clearing the list drops the selection, and without the flag the
    // selection handler would set intSelected to -1 before it is read further down; the ticks and
    // icons set here would also count as clicks.
    m_drawingList = true;
    lvwDeviceList->clear();
    for (const DeviceListRow& row : model.arrRows) {
        auto* item = new QTreeWidgetItem(lvwDeviceList);
        for (int c = 0; c < kDeviceListColumns; ++c)
            item->setText(c, row.arrText[static_cast<size_t>(c)]);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, row.blnChecked ? Qt::Checked : Qt::Unchecked);
        item->setIcon(0, DeviceListIcon(row.bytIcon));
    }
    // The stored row may lie beyond a list that has become shorter; then no row is selected.
    if (model.intSelected >= 0 && model.intSelected < lvwDeviceList->topLevelItemCount())
        lvwDeviceList->setCurrentItem(lvwDeviceList->topLevelItem(model.intSelected));
    // The hidden column may be another one than at the last drawing, so the columns are first
    // shown and then the one named is hidden.
    for (int c = 0; c < kDeviceListColumns; ++c)
        lvwDeviceList->setColumnHidden(c, false);
    if (model.intHiddenColumn >= 0 && model.intHiddenColumn < kDeviceListColumns)
        lvwDeviceList->setColumnHidden(model.intHiddenColumn, true);
    // Each shown column as wide as its caption and its longest value: a long station name shows
    // whole (the list scrolls sideways to the columns right of it).
    for (int c = 0; c < kDeviceListColumns; ++c)
        if (!lvwDeviceList->isColumnHidden(c))
            sizeDeviceColumn(c);
    m_drawingList = false;
}

// Gathers what a column's width comes from, so that sizeDeviceColumn can tell by comparison
// whether measuring would give the same width again. Something new that changes how wide a cell or
// caption is drawn has to be added here, or a column keeps an old width.
frmMain::ColumnBasis frmMain::deviceColumnBasis(int column) const
{
    // Measuring a column lays out the text of every cell in it (each time anew); what the width
    // comes from is cheap to gather. Unusable where the width depends on more: rows below rows, or
    // more rows than the header measures (then it measures those in view).
    ColumnBasis basis;
    const QHeaderView* header = lvwDeviceList->header();
    const int rows = lvwDeviceList->topLevelItemCount();
    // A negative precision means that the header measures the whole column. With Qt's usual 1000,
    // a list of 1000 rows can be compared and one of 1001 cannot.
    if (header->resizeContentsPrecision() >= 0 && rows > header->resizeContentsPrecision())
        return basis;
    basis.font = lvwDeviceList->font();
    basis.headerFont = header->font();
    basis.headerHidden = header->isHidden();
    // The icon size the list draws with: its own, or the style's for small icons.
    basis.iconSize = lvwDeviceList->iconSize();
    if (!basis.iconSize.isValid()) {
        const int side = lvwDeviceList->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, lvwDeviceList);
        basis.iconSize = QSize(side, side);
    }
    basis.indentation = lvwDeviceList->indentation();
    basis.rootDecorated = lvwDeviceList->rootIsDecorated();
    basis.style = lvwDeviceList->style();
    const QAbstractItemDelegate* delegate = lvwDeviceList->itemDelegateForColumn(column);
    basis.delegate = delegate ? delegate : lvwDeviceList->itemDelegate();
    basis.caption = lvwDeviceList->headerItem()->text(column);
    basis.cells.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        const QTreeWidgetItem* item = lvwDeviceList->topLevelItem(r);
        // Rows below a row are not gathered, so the empty result, which counts as unusable, makes
        // the caller measure.
        if (item->childCount() > 0)
            return {};
        const QVariant check = item->data(column, Qt::CheckStateRole);
        const QIcon icon = item->icon(column);
        // A cell without a check box is noted as -1, since 0 already means an unchecked one. Of
        // the icon only the size at which it is drawn counts, so exchanging the tick icon for
        // another of that size does not call for measuring.
        basis.cells.append({item->text(column), item->isHidden(), check.isValid() ? check.toInt() : -1,
                            icon.isNull() ? QSize() : icon.actualSize(basis.iconSize), item->data(column, Qt::FontRole),
                            item->data(column, Qt::SizeHintRole)});
    }
    // Set at the very end, so that the early returns above give a result that is never taken as
    // equal.
    basis.usable = true;
    return basis;
}

// Sizes one column to its contents, or leaves it when nothing changed since the last time. Columns
// outside the list are ignored.
void frmMain::sizeDeviceColumn(int column)
{
    if (column < 0 || column >= kDeviceListColumns)
        return;
    // Filled up at the first call; the entries start without a usable basis, so the first call
    // measures.
    if (m_sizedColumns.size() < kDeviceListColumns)
        m_sizedColumns.resize(kDeviceListColumns);
    SizedColumn& sized = m_sizedColumns[column];
    const bool shown = !lvwDeviceList->isColumnHidden(column);
    // A hidden column gets an empty basis and so is not compared with an earlier one.
    ColumnBasis basis = shown ? deviceColumnBasis(column) : ColumnBasis{};
    // The present width is compared as well: if the user dragged the column, its contents are the
    // same but it is sized again.
    if (basis.usable && basis == sized.basis && lvwDeviceList->header()->sectionSize(column) == sized.width)
        return;
    // The function counts columns from 1, Qt from 0.
    sub_ToolsListViewAutoSize(lvwDeviceList, column + 1, kListViewAutoSizeUseHeader);
    // The width is read after the sizing, so that the next comparison is made with what the header
    // really took.
    sized = {std::move(basis), lvwDeviceList->header()->sectionSize(column)};
}

// ---------------------------------------------------------------------------------------------
// Load, activation, layout, unload

void frmMain::load()
{
    if (m_loaded)
        return;
    // Set before the rest: a second call returns at once, and from here on subMainFormResize lays
    // the window out instead of returning.
    m_loaded = true;
    sub_MainLoadFormTexts(this);
    sub_ToolsLoadWindowPos(this, QStringLiteral("fMainForm"));
    // The outer size of the design: the client area plus the window's frame, menu bar and status bar.
    resize(TwipsToPixels(kMainClientWidth), TwipsToPixels(kMainClientHeight) + menuBar()->sizeHint().height());
    mnuCheckReady->setVisible(appSettings().bytCheckReady == 1);
    bool ok = false;
    const int stored = fkt_RegistryGetSetting(QStringLiteral("DockButton"), QStringLiteral("1")).trimmed().toInt(&ok);
    // Anything that is not a number from 1 to kGroupCount, such as an empty or damaged value,
    // opens the first group. unload writes the value.
    bytSelectedGroup = ok && stored >= 1 && stored <= kGroupCount ? stored : 1;
    subMainSetOutlookButtons(bytSelectedGroup);
    appState().lngOwnerHwnd = WindowHandle(this);
    appState().bytActiveFormId = 1;
    // Moves the window by the distance between the two centres. With the screen's centre at 960 /
    // 520, the frame's at 400 / 300 and the window at 100 / 50, it goes to 660 / 270. Measuring
    // the frame takes the title bar in.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - frameGeometry().center() + pos());
}

// Opens a group and lays the bar out in passes that build on each other: buttons and panels, then
// texts and icons, then the font and height of each text, and last the places of text and icon,
// which depend on that height. It also runs after a resize and after the settings dialog, since
// heights and texts may have changed. A group number out of range opens the first.
void frmMain::subMainSetOutlookButtons(int group)
{
    bytSelectedGroup = group < 1 || group > kGroupCount ? 1 : group;
    const double barHeight = PixelsToTwips(frmOutlook->height());
    const double barTop = PixelsToTwips(frmOutlook->y());
    const double buttonHeight = PixelsToTwips(cmdMain[0]->height());
    // The first button and the first panel stand for the rest in the bar's layout. The passes for
    // text and icon below ask each panel for its own height, as the third one is made with a
    // different one.
    const double panelHeight = PixelsToTwips(labMainDetail[0]->height());
    const GroupBarPlaces places = GroupBarPlacesFor(bytSelectedGroup, barHeight, barTop, buttonHeight, panelHeight);
    for (int k = 0; k < kGroupCount; ++k)
        cmdMain[k]->move(cmdMain[k]->x(), TwipsToPixels(places.buttonTop[k]));
    for (int n = 0; n < kItemCount; ++n)
        labMainDetail[n]->move(labMainDetail[n]->x(), TwipsToPixels(places.panelTop[n]));

    const GroupDef& def = GroupTable()[bytSelectedGroup - 1];
    for (int n = 0; n < kItemCount; ++n) {
        const GroupItem& item = def.items[n];
        QString text;
        // A text number of 0 is an empty place in the group. Its text stays empty, and further
        // down that disables the panel, so a click on it is ignored.
        if (item.textNumber != 0)
            text = bytSelectedGroup == 3 ? TextWith(item.textNumber, appPaths().strDeviceKind)
                                         : fkt_SystemGetText(item.textNumber);
        labMainDetailText[n]->setText(text);
        // The picture must be the one ToolbarIcon gives, unscaled and uncopied by painting:
        // subMainOutlookAction recognises the command by it. An empty place gets an empty picture
        // and so no command.
        if (item.iconIndex != 0)
            imgMainDetail[n]->setPixmap(ToolbarIcon(item.iconIndex));
        else
            imgMainDetail[n]->setPixmap(QPixmap());
    }
    for (int n = 0; n < kItemCount; ++n) {
        QLabel* label = labMainDetailText[n];
        const double width = PixelsToTwips(label->width());
        // A text that would leave its icon no room in the panel (three lines in some languages) gets a
        // smaller font, so that it stays clear of the item above.
        label->setFont(QFont());
        const double room = PixelsToTwips(labMainDetail[n]->height()) - PixelsToTwips(imgMainDetail[n]->height());
        // Starts from the default font just put back, not from what the label had for another
        // group, so a text does not stay small after a longer one.
        QFont font = label->font();
        // The text's height is measured once for each font it is tried in.
        int32_t height = groupTextHeight(label, label->text(), width);
        // Goes down in half points, for example 9, 8.5, 8, until the text fits beside its icon's
        // height or the next step would fall below kSmallestFontPoints. A text that is still too
        // high then stays at the last size.
        while (height > room && font.pointSizeF() - 0.5 >= kSmallestFontPoints) {
            font.setPointSizeF(font.pointSizeF() - 0.5);
            label->setFont(font);
            height = groupTextHeight(label, label->text(), width);
        }
        label->resize(label->width(), TwipsToPixels(height));
    }
    for (int n = 0; n < kItemCount; ++n) {
        const ItemPlaces p = ItemPlacesFor(PixelsToTwips(labMainDetail[n]->y()), PixelsToTwips(labMainDetail[n]->height()),
                                           PixelsToTwips(labMainDetailText[n]->height()),
                                           PixelsToTwips(labMainDetail[n]->x()), PixelsToTwips(labMainDetail[n]->width()),
                                           PixelsToTwips(imgMainDetail[n]->width()));
        labMainDetailText[n]->move(labMainDetailText[n]->x(), TwipsToPixels(p.textTop));
    }
    for (int n = 0; n < kItemCount; ++n) {
        const ItemPlaces p = ItemPlacesFor(PixelsToTwips(labMainDetail[n]->y()), PixelsToTwips(labMainDetail[n]->height()),
                                           PixelsToTwips(labMainDetailText[n]->height()),
                                           PixelsToTwips(labMainDetail[n]->x()), PixelsToTwips(labMainDetail[n]->width()),
                                           PixelsToTwips(imgMainDetail[n]->width()));
        imgMainDetail[n]->move(TwipsToPixels(p.iconLeft), TwipsToPixels(p.iconTop));
    }
    for (int n = 0; n < kItemCount; ++n)
        labMainDetail[n]->setText(QStringLiteral(" "));
    // The text decides whether an item can be used; labMainDetail_Click asks the panel's enabled
    // state.
    for (int n = 0; n < kItemCount; ++n)
        labMainDetail[n]->setEnabled(!labMainDetailText[n]->text().isEmpty());
    for (int n = 0; n < kItemCount; ++n)
        labMainDetailText[n]->setEnabled(labMainDetail[n]->isEnabled());
    // Panels below, texts and icons above them.
    for (int n = 0; n < kItemCount; ++n) {
        labMainDetail[n]->lower();
        labMainDetailText[n]->raise();
        imgMainDetail[n]->raise();
    }
    // Waiting events are handled here, so other handlers may have run by the time the caller goes
    // on.
    ProcessPendingEvents();
}

// Gives the height the text needs in the label's present font, from the kept results if the same
// was measured before. The label must have its font set first, as the loop in
// subMainSetOutlookButtons does.
int32_t frmMain::groupTextHeight(QWidget* label, const QString& text, int32_t widthTwips)
{
    const QFont font = label->font();
    // Twips per pixel belong to the key, because the height is kept in twips and the same text
    // comes out differently on a screen with another resolution.
    const double scale = PixelsToTwips(1);
    for (const KeptHeight& kept : m_keptHeights)
        if (kept.width == widthTwips && kept.scale == scale && kept.text == text && kept.font == font)
            return kept.height;
    const int32_t height = fkt_FormatGetTextHeight(label, text, widthTwips);
    // The texts of all groups in every font tried: a few dozen at most, unless the language changes.
    if (m_keptHeights.size() >= 64)
        m_keptHeights.clear();
    m_keptHeights.append({text, font, widthTwips, scale, height});
    return height;
}

// Highlights one item of the bar, numbered from 1, or none with 0. It is called for mouse moves,
// so an item already highlighted costs nothing.
void frmMain::subMainResetHighlight(int item)
{
    if (intHighlightBusy || item == bytHighlightedItem)
        return;
    // Keeps a call that arrives while the colours are being changed from mixing with this one.
    intHighlightBusy = true;
    const QColor face = palette().color(QPalette::Button);
    const QColor highlight = palette().color(QPalette::Mid);
    // The whole bar goes back to the plain colour first, so the item highlighted before need not
    // be known.
    for (int n = 0; n < kItemCount; ++n) {
        SetBackground(labMainDetail[n], face);
        SetBackground(labMainDetailText[n], face);
    }
    if (item >= 1 && item <= kItemCount) {
        SetBackground(labMainDetail[item - 1], highlight);
        SetBackground(labMainDetailText[item - 1], highlight);
    }
    bytHighlightedItem = item;
    // Released before the waiting events run, so a mouse move among them can already move the
    // highlight on. After the return bytHighlightedItem may therefore be another item.
    intHighlightBusy = false;
    ProcessPendingEvents();
}

// Runs the command of an item in the bar. The command is found by the item's picture: the code is
// the index of the toolbar icon that is the same picture. An empty or unknown picture leaves the
// code at 0 and nothing is started.
void frmMain::subMainOutlookAction(const QPixmap& picture)
{
    int code = 0;
    if (!picture.isNull()) {
        for (int index : ActionIconOrder()) {
            // Equal cache keys mean the same picture data, not merely a similar look, so nothing
            // has to be compared pixel by pixel. The first match in ActionIconOrder() counts.
            if (ToolbarIcon(index).cacheKey() == picture.cacheKey()) {
                code = index;
                break;
            }
        }
    }
    ShellHooks& hooks = shellHooks();
    // Calls the hook with its arguments if it is set and otherwise says that the command is not
    // available, under the name labMainDetail_Click has stored.
    auto feature = [this](const auto& hook, auto&&... args) {
        if (hook)
            hook(args...);
        else
            sub_MainNotAvailable(m_commandName);
    };
    switch (code) {
    case 1: feature(hooks.parameterizeInit, int16_t(-5)); break;
    case 2: subMainOpenProgramFile(); break;
    case 3: subMainGeneralSettings(); break;
    case 4: feature(hooks.commDownloadSelectedDevice); break;
    case 5: feature(hooks.commUploadSelectedDevice); break;
    case 6: subMainProtocolSearch(); break;
    case 7: mnuHelpContents_Click(); break;
    case 9: feature(hooks.dataPrintParameterFile); break;
    case 10: sub_MainSwitchMeasMode(-1); break;
    case 11: subMainLaboratoryMode(); break;
    case 13: subMainDeviceSearch(); break;
    case 14: subMainStationProperties(); break;
    case 16: feature(hooks.showDeviceGroup); break;
    case 17: feature(hooks.dataStartStatisticReset); break;
    case 18: feature(hooks.showStatistic); break;
    case 19: feature(hooks.commParameterizeSelectedDevice); break;
    case 20: feature(hooks.showAbout); break;
    case 21: mnuFileCommonDownload_Click(); break;
    case 22: mnuFileCommonUpload_Click(); break;
    case 23: subMainSoftwareUpdate(); break;
    case 24: mnuNumericTestOperation1_Click(); break;
    case 26: mnuMeasureConfigGraph_Click(); break;
    default: break;
    }
    // A dialog that stays open (the instrument settings, the protocol search) keeps the controls off
    // until it closes, as the menu and toolbar paths leave them.
    if (!MainModelessDialogOpen())
        sub_MainEnableControls(true, true);
    ProcessPendingEvents();
}

// Fits the controls to the window's size. It runs on each resize and activation, but not before
// load, because the places are worked out from the finished design.
void frmMain::subMainFormResize()
{
    if (!m_loaded)
        return;
    // A failure is reported with its bare description; the next resize lays the window out again.
    const int laidOut = TrapErrors(QStringLiteral("subMainFormResize"), -1, [&] {
        ProcessPendingEvents();
        // The window's outer size of the design: client area and status bar, plus the frame.
        const double clientWidth = PixelsToTwips(picBackground->width());
        const double clientHeight = PixelsToTwips(picBackground->height() + statusBar()->height());
        // Adds the frame as the design counted it, not the one the desktop draws. A client area of
        // exactly the design's width therefore gives kMainMinWidth and an extra width of 0,
        // whatever the real frame measures.
        const double width = clientWidth + (kMainMinWidth - kMainClientWidth);
        const double height = clientHeight + (kMainMinHeight - kMainClientHeight);
        switch (isMinimized() ? ResizeDecision::LeaveAlone : ResizeDecisionFor(width, height, isMaximized())) {
        case ResizeDecision::LeaveAlone: return 0;
        case ResizeDecision::SetToMinimum:
            // Only grows the window, even if one side is already larger than needed. The controls
            // are not placed here; that is left to the resize this causes.
            resize(std::max(this->width(), this->width() + TwipsToPixels(kMainMinWidth - width)),
                   std::max(this->height(), this->height() + TwipsToPixels(kMainMinHeight - height)));
            ProcessPendingEvents();
            return 0;
        case ResizeDecision::LayOut: break;
        }
        // What the window has beyond the design, in twips. At 15 twips per pixel, 60 pixels more
        // width give 900, and the info box below becomes 7935 + 900 = 8835 wide.
        const double dW = width - kMainMinWidth;
        const double dH = height - kMainMinHeight;
        for (const ResizePlace& place : ResizeLayoutFor(dW, dH)) {
            auto* control = findChild<QWidget*>(QLatin1String(place.control));
            if (!control)
                continue;
            // A negative number in a place means that the control keeps its present value there,
            // so a table entry can move a control without sizing it. Controls are looked up by
            // object name, and an unknown one is skipped.
            const TwipsRect& r = place.place;
            const int x = r.left >= 0 ? TwipsToPixels(r.left) : control->x();
            const int y = r.top >= 0 ? TwipsToPixels(r.top) : control->y();
            const int w = r.width >= 0 ? TwipsToPixels(r.width) : control->width();
            const int h = r.height >= 0 ? TwipsToPixels(r.height) : control->height();
            control->setGeometry(x, y, w, h);
        }
        rtfText->move(lvwDeviceList->pos());
        txtInfoText->resize(TwipsToPixels(7935 + dW), txtInfoText->height());
        // Comes after the layout, since the button's place depends on where the status bar lies.
        placeQuitMeasmodeButton();
        // The bar may have become higher or lower, so its buttons and items are placed anew for
        // the same group.
        subMainSetOutlookButtons(bytSelectedGroup);
        return 0;
    }, TrapOptions{.report = false});
    // The trap gives -1 for an error and the function itself 0, so anything else than 0 means that
    // the layout broke off.
    if (laidOut != 0)
        sub_SerialShowError(errorInfo().strErrDescription, errorInfo().lngErrNumber, 0);
}

// Sees the events of the whole program and picks out three kinds: keys and mouse moves of this
// window, and releases of a mouse button. Returning true ends the event here; the rest goes on to
// its receiver.
bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Keys typed in dialogs and other windows are left alone and do not change
        // intLastKeyShift.
        if (widget && widget->window() == this) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // A modifier key's own press counts in its state (the Alt key alone gives Alt).
            Qt::KeyboardModifiers mods = key->modifiers();
            if (key->key() == Qt::Key_Alt)
                mods |= Qt::AltModifier;
            else if (key->key() == Qt::Key_Shift)
                mods |= Qt::ShiftModifier;
            else if (key->key() == Qt::Key_Control)
                mods |= Qt::ControlModifier;
            // Keeps the modifiers of the last key press as a bit mask until the next press;
            // subMainDeviceSearch reads it and sets it to 0.
            intLastKeyShift = ((mods & Qt::ShiftModifier) ? kShiftMask : 0) | ((mods & Qt::ControlModifier) ? kCtrlMask : 0)
                | ((mods & Qt::AltModifier) ? kAltMask : 0);
            // Delete removes the selected station only when the list itself has the focus and has
            // rows. The event ends here, so the list does not handle the key as well.
            if (watched == lvwDeviceList && key->key() == Qt::Key_Delete
                && deviceRowCount() > 0) {
                sub_DeviceDeleteSelected();
                return true;
            }
            // Enter on a row does what a double click on it does.
            if (watched == lvwDeviceList && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && lvwDeviceList->currentItem()
                && deviceRowCount() > 0) {
                // The Enter key of the number pad arrives with KeypadModifier, which the test
                // takes out. With Shift, Ctrl or Alt held, the key is passed on instead.
                lvwDeviceList_DblClick();
                return true;
            }
        }
        break;
    }
    case QEvent::MouseMove:
        // The application also reports events of objects that are not widgets, so the type is
        // tested before the cast.
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
            onMouseMove(watched);
            // Handled here so that the move does not reach the frame around the control as well.
            if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton && watched != lvwDeviceList->viewport())
                return true;
        }
        break;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The menu opens on release; the press before it has already had its chance to select the
        // row below the pointer.
        if (watched == lvwDeviceList->viewport() && mouse->button() == Qt::RightButton) {
            lvwDeviceList_MouseUp(mouse->globalPosition().toPoint());
            return true;
        }
        // 0 for widgets that are no item of the bar. The panel, text and icon of an item carry the
        // same number, so a click on each of them starts the same command.
        const int item = watched->property("itemIndex").toInt();
        if (item >= 1 && mouse->button() == Qt::LeftButton) {
            labMainDetail_Click(item);
            return true;
        }
        break;
    }
    default: break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Decides from the widget below the pointer what is highlighted and what the info line says. The
// tests run from the items of the bar to the list, and a widget that none of them names changes
// nothing.
void frmMain::onMouseMove(QObject* watched)
{
    const int item = watched->property("itemIndex").toInt();
    // The icon is left out: over it the highlight stays as the panel or text around it has set it.
    if (item >= 1 && watched != imgMainDetail[item - 1]) {
        subMainResetHighlight(item);
        return;
    }
    if (watched == picBackground) {
        txtInfoText->clear();
        return;
    }
    if (watched == fraFrame1) {
        subMainResetHighlight(0);
        txtInfoText->clear();
        return;
    }
    // Between the items or over a group button no item is highlighted, but the info line stays.
    if (watched == frmOutlook || std::find(cmdMain.begin(), cmdMain.end(), watched) != cmdMain.end()) {
        subMainResetHighlight(0);
        return;
    }
    if (watched == cmdDownload || watched == cmdParameterize || watched == cmdProperties || watched == cmdSearchDevices) {
        setInfoLine(ButtonTipText(watched->objectName()));
        return;
    }
    // The tooltip is renewed together with the info line, and an empty list gets no hint on what
    // to do with a row.
    if (watched == lvwDeviceList->viewport()) {
        subMainResetHighlight(0);
        if (deviceRowCount() == 0) {
            txtInfoText->clear();
        } else {
            setInfoLine(fkt_SystemGetText(6356));
            subMainDeviceListToolTip();
        }
        return;
    }
    if (watched == rtfText->viewport()) {
        subMainResetHighlight(0);
        txtInfoText->clear();
    }
}

// Shows a text in the box below the buttons, in a font small enough to show it whole. It is called
// on mouse moves, so font and text are set only when they differ from what the box has.
void frmMain::setInfoLine(const QString& text)
{
    const QString plain = QString(text).replace(kLineBreak, QStringLiteral("\n"));
    // The whole text shows: a text that needs more lines than the box holds gets a smaller font.
    txtInfoText->setFont(QFont());
    QFont font = txtInfoText->font();
    const int margin = static_cast<int>(std::ceil(txtInfoText->document()->documentMargin()));
    // The room for text is the visible area less the document's margin on each side.
    const QRect room = txtInfoText->viewport()->rect().adjusted(margin, margin, -margin, -margin);
    auto needed = [&] {
        // The rectangle is far higher than a text could need, so only the width limits it and the
        // result is the true height after wrapping. The width is at least 1 for a box that has not
        // been laid out yet.
        return QFontMetrics(font).boundingRect(QRect(0, 0, std::max(1, room.width()), 1 << 20), Qt::TextWordWrap, plain).height();
    };
    // The same half-point steps as in the group bar; at the smallest font a text that is still too
    // long is shown in that font.
    while (needed() > room.height() && font.pointSizeF() - 0.5 >= kSmallestFontPoints)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    if (font != txtInfoText->font())
        txtInfoText->setFont(font);
    if (txtInfoText->toPlainText() != plain)
        txtInfoText->setPlainText(plain);
}

void frmMain::placeQuitMeasmodeButton()
{
    // Right of the countdown text at its longest (the whole delay), so that the button covers none
    // of it in any language; never left of its designed place.
    const QString longest = TextWith(7693, QString::number(appSettings().intMeasModeDelay));
    const int textEnd = sbPanel[0]->mapTo(this, QPoint(0, 0)).x() + sbPanel[0]->fontMetrics().horizontalAdvance(longest);
    // In pixels at 15 twips each: the designed place is 260 and the gap 8. A text ending at 300
    // puts the button at 308, one ending at 200 leaves it at 260.
    const int x = std::max(TwipsToPixels(3900), textEnd + TwipsToPixels(120));
    cmdQuitMeasmode->move(x, statusBar()->y() + TwipsToPixels(45));
    cmdQuitMeasmode->raise();
}

void frmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The event comes when the window loses the focus as well; only gaining it counts here. The
    // layout is then done again, because it may have been left out or broken off before.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        subMainResetHighlight(0);
        sub_MainActiveFormToFront();
        subMainFormResize();
    }
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    subMainFormResize();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // The end waits for every handler below this event (a dialog or message box that shows, a pass or
    // wait of a handler): what shows modally is closed as its Cancel closes it, and the windows close
    // once those handlers have returned, so that none of them goes on in a deleted window.
    if (!m_unloading && fkt_SystemHandlersWaiting()) {
        event->ignore();
        sub_SystemCloseModalDialogs();
        // Further attempts to close while one is waiting start no second timer. The retry comes
        // through this function again, so it repeats until no handler waits.
        if (!m_endPending) {
            m_endPending = true;
            QTimer::singleShot(kEndRetryMs, this, [this] {
                m_endPending = false;
                close();
            });
        }
        return;
    }
    event->accept();
    unload();
}

// Ends the program: closes the other windows, saves the window's place and the open group, runs
// the common exit work and stops the event loop. It runs once, however often the window is closed.
void frmMain::unload()
{
    if (m_unloading)
        return;
    // Set before the other windows close, as their closing can lead back here; closeEvent also
    // stops waiting for handlers from now on.
    m_unloading = true;
    // After a start that nobody attended, the end waits on nobody either: what its saves report
    // becomes a notice, and every save is made.
    const UnattendedScope unattended(fkt_SystemIsUnattended() || appState().bStartedUnattended);
    hide();
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    // Goes through a copy of the list taken before, since windows disappear from the original as
    // they close. Hidden windows and open menus are left alone.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        QWidget* w = *it;
        if (w != this && w->isVisible() && !qobject_cast<QMenu*>(w))
            w->close();
    }
    sub_ToolsSaveWindowPos(this, QStringLiteral("fMainForm"));
    // Stored from 1 upwards, as load reads it.
    sub_RegistrySaveSetting(QStringLiteral("DockButton"), QString::number(bytSelectedGroup));
    sub_MainExitApplication();
    // Stops the event loop with code 0, whether or not a window is still there to keep it running.
    QCoreApplication::exit(0);
}

// ---------------------------------------------------------------------------------------------
// Buttons of the group bar and below the list

void frmMain::cmdMain_Click(int index) { subMainSetOutlookButtons(index); }

void frmMain::labMainDetail_Click(int index)
{
    // A disabled panel is an empty place of the group; a number outside the bar is turned away
    // before it is used as an index.
    if (index < 1 || index > kItemCount || !labMainDetail[index - 1]->isEnabled())
        return;
    m_commandName = PlainCaption(labMainDetailText[index - 1]->text());
    subMainOutlookAction(imgMainDetail[index - 1]->pixmap());
}

void frmMain::cmdProperties_Click()
{
    m_commandName = PlainCaption(cmdProperties->toolTip());
    subMainStationProperties();
}

void frmMain::cmdParameterize_Click()
{
    m_commandName = PlainCaption(cmdParameterize->toolTip());
    if (shellHooks().commParameterizeSelectedDevice)
        shellHooks().commParameterizeSelectedDevice();
    else
        sub_MainNotAvailable(m_commandName);
}

void frmMain::cmdDownload_Click()
{
    m_commandName = PlainCaption(cmdDownload->toolTip());
    if (shellHooks().commDownloadSelectedDevice)
        shellHooks().commDownloadSelectedDevice();
    else
        sub_MainNotAvailable(m_commandName);
}

void frmMain::cmdSearchDevices_Click()
{
    // The name comes from the text and not from the button, because the button's caption can read
    // differently; subMainDeviceSearch tests for exactly that.
    m_commandName = PlainCaption(fkt_SystemGetText(kTextSearchDevices));
    subMainDeviceSearch();
}

void frmMain::cmdSetupDeviceGroup_Click()
{
    m_commandName = PlainCaption(cmdSetupDeviceGroup->toolTip());
    if (shellHooks().showDeviceGroup)
        shellHooks().showDeviceGroup();
    else
        sub_MainNotAvailable(m_commandName);
}

// Calls off the automatic start of measurement mode while its countdown runs, and puts the status
// bar and the controls back. timMessbetriebAutoStart_Timer clears the same picture and button when
// the start does happen.
void frmMain::cmdQuitMeasmode_Click()
{
    timMessbetriebAutoStart->stop();
    sbPanelPicture->clear();
    sbPanelPicture->hide();
    cmdQuitMeasmode->hide();
    sub_MainShowStatus();
    sub_MainEnableControls(true, true);
}

// ---------------------------------------------------------------------------------------------
// Device list events

void frmMain::lvwDeviceList_DblClick()
{
    // Lets the events of the click finish first, so that the selection is up to date before it is
    // asked for. The command goes by the selected station, not by the row clicked.
    ProcessPendingEvents();
    m_commandName = PlainCaption(fkt_SystemGetText(1042));
    subMainStationProperties();
    subMainResetHighlight(0);
}

// Carries a tick made by the user into the model. The next redraw reads tick and icon from there,
// so without this the tick would be lost.
void frmMain::lvwDeviceList_ItemCheck(QTreeWidgetItem* item)
{
    const bool checked = item->checkState(0) == Qt::Checked;
    // Setting the icon reports the item as changed once more; without the flag this function would
    // call itself.
    m_drawingList = true;
    item->setIcon(0, checked ? DeviceListIcon(1) : QIcon(UncheckedDeviceIcon()));
    m_drawingList = false;
    const int row = lvwDeviceList->indexOfTopLevelItem(item);
    DeviceListView& model = deviceListView();
    if (row >= 0 && row < model.count()) {
        model.row(row).blnChecked = checked;
        // The icon number goes with the tick: 1 for a checked row and 2 for an unchecked one.
        model.row(row).bytIcon = checked ? 1 : 2;
    }
}

void frmMain::lvwDeviceList_MouseUp(const QPoint& globalPos)
{
    if (deviceRowCount() == 0)
        return;
    // The commands of the menu work on a station, so it does not open when none is selected.
    if (fkt_DataGetSelectedDeviceIndex(true) < 0)
        return;
    mnuDeviceListClick->popup(globalPos);
}

void frmMain::subMainDeviceListToolTip()
{
    // Put together anew each time, because the speed and the number of rows can change while the
    // window is open.
    lvwDeviceList->setToolTip(
        DeviceListToolTip(linkTransport().fixedSpeed(), appSettings().intBaudrate, deviceRowCount()));
}

// ---------------------------------------------------------------------------------------------
// Launchers

void frmMain::disabledAround(const std::function<void()>& command)
{
    // For commands that are finished when they return: the controls come back right after. A
    // window that stays open after the call needs the other way, as in subMainProtocolSearch.
    sub_MainEnableControls(false, false);
    command();
    sub_MainEnableControls(true, true);
}

void frmMain::subMainStationProperties()
{
    if (!shellHooks().showProperties) {
        sub_MainNotAvailable(m_commandName);
        return;
    }
    const int16_t slot = fkt_DataGetSelectedDeviceIndex(true);
    // The station is stored in the shared context before the hook runs, since the hook gets no
    // argument. The store comes before the test, so a negative index is recorded too, though the
    // dialog then does not open.
    commContext().intCurrentDevice = slot;
    if (slot < 0)
        return;
    disabledAround([] { shellHooks().showProperties(); });
}

// Empties the whole device list after a question, in spite of its name. Nothing is written to a
// file here; the list is only marked as changed.
void frmMain::subMainDeleteDevice()
{
    DeviceList& devices = deviceList();
    if (devices.bytCount == 0)
        return;
    QString question = fkt_SystemGetText(1093);
    // When stations belong to a group, the question gets a second paragraph, as the group ends
    // with the list.
    if (deviceGroup().bytMemberCount > 0)
        question += kLineBreak + kLineBreak + fkt_SystemGetText(1096);
    if (uiServices().msgBox(question, vbYesNo | vbQuestion, fkt_SystemGetText(1094)) != vbYes)
        return;
    // The slots are cleared while the count still says how many there are; setting it to 0 first
    // would leave them filled.
    for (int i = 0; i < devices.bytCount; ++i)
        sub_DeviceClearSlot(static_cast<int16_t>(i));
    deviceListView().clear();
    redrawDeviceList();
    devices.bytCount = 0;
    sub_MainShowStatus();
    sub_DeviceLeaveGroupMode();
    appState().bDeviceListChanged = true;
}

void frmMain::subMainOpenProgramFile()
{
    ShellHooks& hooks = shellHooks();
    // Both hooks are needed, so both are tested before the user is asked for a file that nothing
    // could then open.
    if (!hooks.openParameterFile || !hooks.parameterizeInit) {
        sub_MainNotAvailable(m_commandName);
        return;
    }
    if (hooks.openParameterFile() == 1)
        hooks.parameterizeInit(-4);
}

// Opens the protocol search, or leaves it to a second run of the program when one of the four
// windows named is open here.
void frmMain::subMainProtocolSearch()
{
    for (const char* name : {"frmProtocolSearch", "frmMeas", "frmProtocol", "frmGroupProtocol"}) {
        if (uiServices().isFormLoaded(QLatin1String(name))) {
            // A second instance of the program, started with an argument list.
            if (!startProgram(QCoreApplication::applicationFilePath(), {QStringLiteral("protocol")}))
                uiServices().msgBox(TextWith(kTextNotAvailable, m_commandName), vbOKOnly | vbExclamation,
                                    appPaths().strProductTitle);
            return;
        }
    }
    if (!shellHooks().showProtocolSearch) {
        sub_MainNotAvailable(m_commandName);
        return;
    }
    // The controls stay off when this returns, because the search window is still open then.
    sub_MainEnableControls(false, false);
    shellHooks().showProtocolSearch();
}

void frmMain::subMainLaboratoryMode()
{
    disabledAround([] { sub_MainShowMeasdataWindow(); });
}

void frmMain::subMainGeneralSettings()
{
    if (shellHooks().showGeneralSettings)
        shellHooks().showGeneralSettings();
    else
        sub_MainNotAvailable(m_commandName);
    // The dialog can change the language, so the texts of the bar are fetched and measured again.
    subMainSetOutlookButtons(bytSelectedGroup);
}

// Starts the search for stations, and serves the same button while a search runs. Afterwards it
// closes gaps in the list and takes the count over from the rows.
void frmMain::subMainDeviceSearch()
{
    // Only a button that still reads "search" starts a new search and asks for the password; with
    // another caption the call passes without it.
    if (cmdSearchDevices->text() == fkt_SystemGetText(kTextSearchDevices)) {
        if (fkt_DataCheckUserPassword(fkt_SystemGetText(6923)) != kGuardGranted)
            return;
    }
    sub_MainEnableControls(false, true);
    // Holds -1 while the search runs and goes back to 0 after it, so the two assignments belong
    // together.
    commContext().intMultiAnswerOk = -1;
    // An exact comparison: Alt alone gives true, Alt together with Shift or Ctrl gives false.
    sub_MainSearchDevices(intLastKeyShift == kAltMask);
    sub_DeviceCompactList();
    commContext().intMultiAnswerOk = 0;
    // Cleared so that the next search does not take an Alt from this one.
    intLastKeyShift = 0;
    // While the progress bar still shows, work is going on and the controls are left as they are.
    if (!prgProgressBar->isVisible())
        sub_MainEnableControls(true, true);
    deviceList().bytCount = static_cast<uint8_t>(deviceRowCount());
}

void frmMain::subMainSoftwareUpdate()
{
    if (!shellHooks().showUpdate) {
        sub_MainNotAvailable(m_commandName);
        return;
    }
    disabledAround([] { shellHooks().showUpdate(); });
}

// ---------------------------------------------------------------------------------------------
// Toolbar

void frmMain::tbToolBar_ButtonClick(const QString& key)
{
    // Errors inside a button's command are ignored.
    TrapErrors(QStringLiteral("tbToolBar_ButtonClick"), 0, [&] {
        // The keys are fixed names from the toolbar table and are not translated. The one with an
        // umlaut must not be a Latin-1 literal, as its bytes in the source are not Latin-1. An
        // unknown key does nothing.
        if (key == QLatin1String("Neu"))
            mnuFileNew_Click();
        else if (key == QStringLiteral("Öffnen"))
            subMainOpenProgramFile();
        else if (key == QLatin1String("Download"))
            mnuFileDownload_Click();
        else if (key == QLatin1String("Upload"))
            mnuFileUpload_Click();
        else if (key == QLatin1String("Voreinstellungen"))
            subMainGeneralSettings();
        else if (key == QLatin1String("Data"))
            mnuData_Click();
        else if (key == QLatin1String("Start"))
            sub_MainSwitchMeasMode(-1);
        else if (key == QLatin1String("ProtocolSearch"))
            subMainProtocolSearch();
        else if (key == QLatin1String("Parameterausdruck"))
            mnuPreview_Click();
        else if (key == QLatin1String("Info"))
            mnuHelpContents_Click();
        return 0;
    }, TrapOptions{.report = false});
}

// ---------------------------------------------------------------------------------------------
// Timers

void frmMain::timMessbetriebAutoStart_Timer()
{
    // The number is shown before it is lowered. A delay of 3 shows 3, 2, 1 and 0 in four ticks,
    // and the fourth one starts measurement mode.
    sbPanel[0]->setText(TextWith(7693, QString::number(appState().intMeasModeCountdown)));
    if (appState().intMeasModeCountdown > 0) {
        --appState().intMeasModeCountdown;
        return;
    }
    // The start talks to the instruments: while another exchange waits for its answer, it comes once
    // that exchange has ended.
    if (LinkDeferPass(this, "timMessbetriebAutoStart", [this] { timMessbetriebAutoStart_Timer(); }))
        return;
    cmdQuitMeasmode->hide();
    // Stopped before the start, so that no further tick can start measurement mode a second time.
    timMessbetriebAutoStart->stop();
    sbPanelPicture->clear();
    sbPanelPicture->hide();
    // The start option's start is nobody's to attend: it waits on no box.
    const UnattendedScope unattended;
    sub_MainSwitchMeasMode(-1);
}

void frmMain::timEthernetDeviceEnable_Timer()
{
    // Stopped during the work and started again only at its end, so two refreshes do not overlap.
    // When stations are not shared, or the program is only a protocol viewer, it is not started
    // again and the checking ends for good.
    timEthernetDeviceEnable->stop();
    if (linkTransport().sharesStations() && !appState().bProtocolViewer) {
        const UnattendedScope unattended;
        TrapErrors(QStringLiteral("timEthernetDeviceEnable_Timer"), 0, [] {
            if (shellHooks().refreshReservations)
                shellHooks().refreshReservations();
            return 0;
        }, TrapOptions{.report = false});
        timEthernetDeviceEnable->start();
    }
}

void frmMain::activateFromOtherInstance()
{
    // A main window hidden on purpose (measurement mode) stays hidden: the window in use comes forward.
    QWidget* front = this;
    // Looks for a visible window that is neither minimized nor a tooltip or pop-up; of several the
    // last one found counts. If there is none, nothing comes forward.
    if (isHidden()) {
        front = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !w->isMinimized() && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup)
                front = w;
        if (!front)
            return;
    } else if (isMinimized()) {
        showNormal();
    }
    front->raise();
    front->activateWindow();
    // A modal dialog comes last, so that it lies on top: the window behind it would take no input
    // while it is open.
    if (QWidget* dialog = QApplication::activeModalWidget(); dialog && dialog != front) {
        dialog->raise();
        dialog->activateWindow();
    }
}

void frmMain::updateClock()
{
    // One reading serves the date, the time and the wait. At 20.250 seconds past the minute the
    // timer gets 60000 - 20250 = 39750 ms; at 59.990 it gets 50 instead of 10, so that it does not
    // fire in quick succession.
    const QDateTime now = QDateTime::currentDateTime();
    sbPanel[2]->setText(ShortDateText(now.date()));
    sbPanel[3]->setText(ShortTimeText(now.time()));
    // Next refresh at the start of the next minute.
    timClock->start(std::max(50, 60000 - (now.time().second() * 1000 + now.time().msec())));
}

// ---------------------------------------------------------------------------------------------
// Menu items

namespace {

// The menu's counterpart of the helper in subMainOutlookAction: an unset hook tests as false and
// leads to the message. The controls are not switched off around the call; commands that need that
// use disabledAround.
template <typename Hook, typename... Args>
void Feature(const Hook& hook, const QString& name, Args... args)
{
    if (hook)
        hook(args...);
    else
        sub_MainNotAvailable(name);
}

}  // namespace

void frmMain::mnuFileNew_Click() { Feature(shellHooks().parameterizeInit, m_commandName, int16_t(-5)); }
void frmMain::mnuFileOpen_Click() { subMainOpenProgramFile(); }
void frmMain::mnuFileParameterize_Click() { Feature(shellHooks().commParameterizeSelectedDevice, m_commandName); }
void frmMain::mnuFileDownload_Click() { Feature(shellHooks().commDownloadSelectedDevice, m_commandName); }
void frmMain::mnuFileUpload_Click() { Feature(shellHooks().commUploadSelectedDevice, m_commandName); }

void frmMain::mnuFileCommonDownload_Click()
{
    if (!shellHooks().fileStartCommonDownload)
        return sub_MainNotAvailable(m_commandName);
    disabledAround([] { shellHooks().fileStartCommonDownload(); });
}

void frmMain::mnuFileCommonUpload_Click()
{
    if (!shellHooks().fileStartCommonUpload)
        return sub_MainNotAvailable(m_commandName);
    disabledAround([] { shellHooks().fileStartCommonUpload(); });
}

void frmMain::mnuPreview_Click() { Feature(shellHooks().dataPrintParameterFile, m_commandName); }
void frmMain::mnuDeviceSearch_Click() { subMainDeviceSearch(); }
void frmMain::mnuDeviceGroup_Click() { Feature(shellHooks().showDeviceGroup, m_commandName); }

// Reports the result of loading or saving a list. The detail, if there is one, follows after an
// empty line, and the icon shows whether it worked.
void frmMain::deviceListMessage(int textNumber, bool success, const QString& detail)
{
    const QString text = detail.isEmpty() ? fkt_SystemGetText(textNumber)
                                          : fkt_SystemGetText(textNumber) + kLineBreak + kLineBreak + detail;
    uiServices().msgBox(text, vbOKOnly | (success ? vbInformation : vbCritical), fkt_SystemGetText(1081));
}

void frmMain::mnuDeviceListReload_Click()
{
    const int16_t result = fkt_FileLoadDevicesIni(QString());
    deviceListMessage(result == 1 ? 1086 : 1087, result == 1);
}

void frmMain::mnuDeviceListSave_Click()
{
    if (fkt_DataGetSelectedDeviceIndex(true) < 0)
        return;
    const int16_t result = fkt_FileSaveDevicesIni(QString());
    if (result == 1) {
        // Only this command takes the "changed" mark away. Saving under another name leaves it,
        // since the list that the program keeps by itself has not been written then.
        appState().bDeviceListChanged = false;
        deviceListMessage(1082, true);
    } else {
        deviceListMessage(1083, false);
    }
}

void frmMain::mnuDeviceListLoadAnother_Click()
{
    FileDialogRequest request;
    request.folder = appPaths().strSettingsDir;
    request.defaultSuffix = QStringLiteral("inf");
    request.title = fkt_SystemGetText(1088);
    request.filter = TextWith(1085, appPaths().strDeviceKind);
    const QString path = fileDialog(request);
    if (path.isEmpty())
        return;
    // Set before loading, so the mark also stands when loading fails part of the way; the dialog's
    // cancel leaves it as it was.
    appState().bDeviceListChanged = true;
    const int16_t result = fkt_FileLoadDevicesIni(path);
    // What the list lacks is named here: the loader says nothing of a list other than the default.
    deviceListMessage(result == 1 ? 1086 : 1087, result == 1, result == 1 ? QString() : DeviceListLoadProblem());
}

void frmMain::mnuDeviceListSaveAs_Click()
{
    // Asked before the file dialog, so no name is requested when no station is selected.
    if (fkt_DataGetSelectedDeviceIndex(true) < 0)
        return;
    FileDialogRequest request;
    request.save = true;
    request.folder = appPaths().strSettingsDir;
    request.fileName = QStringLiteral("NewDeviceList.inf");
    request.defaultSuffix = QStringLiteral("inf");
    request.confirmOverwrite = true;
    request.title = fkt_SystemGetText(1084);
    request.filter = TextWith(1085, appPaths().strDeviceKind);
    const QString path = fileDialog(request);
    if (path.isEmpty())
        return;
    const int16_t result = fkt_FileSaveDevicesIni(path);
    deviceListMessage(result == 1 ? 1082 : 1083, result == 1);
}

void frmMain::mnuDeviceListDelete_Click() { subMainDeleteDevice(); }

void frmMain::mnuMeasureConfigGraph_Click()
{
    // The list is written before the other program starts, also when the hook then turns out not
    // to be set. A hook that returns false gives the same message as a missing one.
    sub_DeviceSaveMeasmodeList();
    if (!shellHooks().startPlotTuner || !shellHooks().startPlotTuner())
        sub_MainNotAvailable(m_commandName);
}

// Goes the way of the window's close button, so closeEvent can put the end off until running
// handlers are done.
void frmMain::mnuFileExit_Click() { close(); }
void frmMain::mnuEditGeneralSettings_Click() { subMainGeneralSettings(); }
void frmMain::mnuEditDelete_Click() { sub_DeviceDeleteSelected(); }
void frmMain::mnuStatistic_Click() { Feature(shellHooks().showStatistic, m_commandName); }
void frmMain::mnuStatisticReset_Click() { Feature(shellHooks().dataStartStatisticReset, m_commandName); }
void frmMain::mnuResetPrograms_Click() { Feature(shellHooks().dataStartDefaultInit, m_commandName); }

void frmMain::mnuNumericTestOperation1_Click()
{
    if (!shellHooks().runNumericTestOperation)
        return sub_MainNotAvailable(m_commandName);
    disabledAround([] { shellHooks().runNumericTestOperation(); });
}

void frmMain::mnuMeasureStart_Click() { sub_MainSwitchMeasMode(-1); }
void frmMain::mnuData1_Click() { subMainLaboratoryMode(); }
void frmMain::mnuProtocolSearch_Click() { subMainProtocolSearch(); }

void frmMain::mnuExportResults_Click()
{
    // The export writes the list the protocol search finds: the search window opens for it as the
    // search command opens it, or an open one takes the export over.
    const auto& show = shellHooks().showProtocolSearchForExport;
    if (!show)
        return sub_MainNotAvailable(PlainCaption(mnuExportResults->text()));
    // The open window takes the export over. The controls are left alone, since they were already
    // switched off when it opened.
    if (uiServices().isFormLoaded(QStringLiteral("frmProtocolSearch"))) {
        show();
        return;
    }
    for (const char* name : {"frmMeas", "frmProtocol", "frmGroupProtocol"}) {
        if (uiServices().isFormLoaded(QLatin1String(name)))
            return subMainProtocolSearch();  // a second instance, whose list's menu exports
    }
    // Off until the search window closes, as in subMainProtocolSearch.
    sub_MainEnableControls(false, false);
    show();
}

void frmMain::mnuProcessCapability_Click()
{
    // Not modal: measurement mode runs on while the window charts.
    if (shellHooks().showProcessCapability)
        shellHooks().showProcessCapability();
    else
        sub_MainNotAvailable(PlainCaption(mnuProcessCapability->text()));
}

void frmMain::mnuResultStoreBuild_Click()
{
    // Not modal: measurement mode may start and run while the store is built.
    if (shellHooks().showResultStoreBuild)
        shellHooks().showResultStoreBuild();
    else
        sub_MainNotAvailable(PlainCaption(mnuResultStoreBuild->text()));
}
void frmMain::mnuEditScpi_Click() { Feature(shellHooks().startCommandInterpreter, m_commandName); }
void frmMain::mnuMemoryInformation_Click() { Feature(shellHooks().showMemoryInformation, m_commandName); }
void frmMain::mnuCheckReady_Click() { Feature(shellHooks().checkReadyModeAll, m_commandName); }

// Switches the communication trace on or off. Qt has already turned the item's tick over when this
// runs, so each way out that shows the trace as off or on sets the tick itself, also after a
// cancelled file dialog.
void frmMain::mnuWriteLogFile_Click()
{
    CommunicationTrace& trace = communicationTrace();
    if (trace.bytTraceOn != 0) {
        trace.bytTraceOn = 0;
        mnuWriteLogFile->setChecked(false);
        return;
    }
    FileDialogRequest request;
    request.save = true;
    request.folder = fkt_FileGetSpecialFolder(0);
    request.fileName = QStringLiteral("LoggInterface.txt");
    request.confirmOverwrite = true;
    request.filter = QStringLiteral("Textdatei (*.txt;*.txt)|*.txt");
    request.title = QStringLiteral("Logdatei erstellen");
    const QString path = fileDialog(request);
    if (path.isEmpty()) {
        mnuWriteLogFile->setChecked(false);
        return;
    }
    if (shellHooks().traceStart)
        shellHooks().traceStart(path);
    mnuWriteLogFile->setChecked(true);
    mnuWriteLogFile->setEnabled(false);
}

void frmMain::mnuHelpContents_Click()
{
    // The hook reports by its result whether help could be shown; a false one gets the same
    // message as a missing hook.
    if (!shellHooks().showHelp || !shellHooks().showHelp())
        sub_MainNotAvailable(m_commandName);
}

void frmMain::mnuProgramInfo_Click() { Feature(shellHooks().showAbout, m_commandName); }

void frmMain::mnuReadMe_Click()
{
    // A language without such a file gives an empty name, and the command then ends without a
    // message.
    const QString name = ReadMeFileName(appSettings().bytLanguage);
    if (name.isEmpty())
        return;
    const QString path = appPaths().strProgramDir + QStringLiteral("/ReadMe/") + name;
    QString editor;
    QStringList arguments;
    PlatformTextEditorCommand(path, &editor, &arguments);
    // The command line comes from the platform's own choice of text editor. If it does not start,
    // the message names the file, so that the user can open it by hand.
    const bool started = startProgram(editor, arguments);
    if (!started)
        uiServices().msgBox(TextWith(kTextNoViewer, QDir::toNativeSeparators(path)), vbOKOnly | vbExclamation,
                            appPaths().strProductTitle);
}

void frmMain::mnuSoftwareUpdate_Click() { subMainSoftwareUpdate(); }
void frmMain::mnuDownload_Click() { Feature(shellHooks().commDownloadSelectedDevice, m_commandName); }
void frmMain::mnuUpload_Click() { Feature(shellHooks().commUploadSelectedDevice, m_commandName); }

void frmMain::mnuProperties_Click()
{
    if (!shellHooks().showProperties)
        return sub_MainNotAvailable(m_commandName);
    // Taken without a test, unlike in subMainStationProperties: the item is in the list's pop-up
    // menu, and lvwDeviceList_MouseUp opens that only with a station selected.
    commContext().intCurrentDevice = fkt_DataGetSelectedDeviceIndex(false);
    shellHooks().showProperties();
}

void frmMain::mnuParameterize_Click() { Feature(shellHooks().commParameterizeSelectedDevice, m_commandName); }
void frmMain::mnuNumericTestOperation_Click() { mnuNumericTestOperation1_Click(); }
void frmMain::mnuData_Click() { subMainLaboratoryMode(); }
void frmMain::mnuDelete_Click() { sub_DeviceDeleteSelected(); }
void frmMain::mnuDeviceListDelete1_Click() { subMainDeleteDevice(); }

}  // namespace tormelle
