#include "measwindow/frmMeas.h"

#include "curveview/CycleRecord.h"
#include "curveview/modCurveWindows.h"

#include "graph/CStatChart.h"
#include "graph/CWGraph.h"
#include "link/CommContext.h"
#include "link/LinkWindows.h"
#include "link/modLinkResults.h"
#include "link/modLinkWait.h"
#include "link/modSerialSps.h"
#include "measmode/modMeasMessages.h"
#include "measmode/modMeasStart.h"
#include "measmode/modMeasTick.h"
#include "measwindow/frmMeasInitInfo.h"
#include "toolbox/modWindowUse.h"
#include "toolbox/modOpenWindows.h"
#include "measwindow/modMeasClinchCharts.h"
#include "curveview/modDataGraph.h"
#include "curveview/modHkDisplay.h"
#include "curveview/modMeasureGraph.h"
#include "curveview/modMeasureOverlays.h"
#include "measwindow/modMeasDisplay.h"
#include "platform/PlatformShell.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceGroup.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/MeasModeState.h"
#include "records/ProgramModel.h"
#include "records/RuntimeError.h"
#include "settings/modChartLayout.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/ElidingLabel.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/modTools.h"
#include "toolbox/modToolsUi.h"
#include "toolbox/modEventPasses.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStorageInfo>
#include <QStyle>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace tormelle {

namespace {

frmMeas*& loadedForm()
{
    static frmMeas* form = nullptr;
    return form;
}

std::function<bool(const QString&, const QStringList&)>& programStarter()
{
    static std::function<bool(const QString&, const QStringList&)> starter;
    return starter;
}

QPointer<frmMeasInitInfo>& waitWindow()
{
    static QPointer<frmMeasInitInfo> window;
    return window;
}

void unloadWaitWindow()
{
    if (frmMeasInitInfo* w = waitWindow()) {
        w->timTimer->stop();
        w->hide();
        // Closed from now on: a start right after a refused one does not find it open.
        sub_SystemDialogClosed(w);
        w->deleteLater();
    }
    waitWindow() = nullptr;
}

/// The station tab strip. A fetched cycle changes the mark of one tab, and the strip then redraws
/// only that tab's place; QTabBar would still measure and shape the caption of every tab for each
/// redraw (32 captions, twice per cycle) and draw every tab in view. A tab that lies wholly outside
/// the place being redrawn is described as lying outside the strip, without caption or picture, so
/// QTabBar passes over it (or draws it out of sight): nothing of it would reach the screen there
/// anyway. While sizes are measured every tab gets everything as usual.
class StationTabBar final : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        redrawn_ = event->region();
        QTabBar::paintEvent(event);
        redrawn_ = QRegion();
    }
    QSize tabSizeHint(int index) const override
    {
        const Measuring measuring(measuring_);
        return QTabBar::tabSizeHint(index);
    }
    QSize minimumTabSizeHint(int index) const override
    {
        const Measuring measuring(measuring_);
        return QTabBar::minimumTabSizeHint(index);
    }
    void initStyleOption(QStyleOptionTab* option, int tabIndex) const override
    {
        if (measuring_ == 0 && !redrawn_.isEmpty() && tabIndex >= 0 && tabIndex < count()) {
            const QRect place = tabRect(tabIndex);
            // Neighbouring tabs may overlap a little; a tab near the redrawn place is drawn whole.
            const int margin = 4 + std::max(0, style()->pixelMetric(QStyle::PM_TabBarTabOverlap, nullptr, this));
            if (!redrawn_.intersects(place.adjusted(-margin, -margin, margin, margin))) {
                option->initFrom(this);
                option->rect = QRect(QPoint(-place.width() - 1, -place.height() - 1), place.size());
                option->shape = shape();
                option->text.clear();
                option->icon = QIcon();
                return;
            }
        }
        QTabBar::initStyleOption(option, tabIndex);
    }

private:
    struct Measuring {
        explicit Measuring(int& depth) : depth_(depth) { ++depth_; }
        ~Measuring() { --depth_; }
        Measuring(const Measuring&) = delete;
        Measuring& operator=(const Measuring&) = delete;
        int& depth_;
    };
    QRegion redrawn_;         ///< the place being redrawn, empty outside a redraw
    mutable int measuring_ = 0;  ///< > 0 while a tab's size is measured (it needs the caption)
};

/// "\Settings" registry value names of the window.
const QString kSelectedDetailIndex = QStringLiteral("MeasSelectedDetailIndex");
const QString kSelectedDeviceIndex = QStringLiteral("MeasSelectedDeviceIndex");
const QString kSelectedDeviceEntry = QStringLiteral("MeasSelectedDeviceEntry");
const QString kMaximizedDialog = QStringLiteral("MeasMaximizedDialog");
const QString kTimeStacking = QStringLiteral("MeasStatisticTimeStacking");
const QString kGroupStacking = QStringLiteral("MeasStatisticGroupStacking");
const QString kMultigraphDisplay = QStringLiteral("MeasMultigraphDisplay");
QString settingsKey() { return RegistryProgramRoot() + QStringLiteral("\\Settings"); }

/// 1,024,000 bytes count as one MB in the disk panel and the disk watch.
constexpr double kBytesPerMb = 1024000.0;

QLabel* makeLabel(QWidget* parent, const char* name, double left, double top, double width = 0, double height = 0,
                  QLabel* label = nullptr)
{
    if (!label)
        label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    if (width > 0)
        SetTwipsGeometry(label, left, top, width, height);
    else
        label->move(TwipsToPixels(left), TwipsToPixels(top));
    return label;
}

/// A value label of a station frame: one text line high; a value longer than its row ends in "…" and
/// shows whole as the tool tip. The layout gives it the width of its row.
QLabel* makeValueLabel(QWidget* parent, const char* name, double left, double top)
{
    QLabel* label = makeLabel(parent, name, left, top, 0, 0, new ElidingLabel(parent));
    label->resize(label->width(), label->fontMetrics().height());
    return label;
}

QPushButton* makeButton(QWidget* parent, const char* name, double left, double top, double width, double height)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    SetTwipsGeometry(button, left, top, width, height);
    return button;
}

QTreeWidget* makeList(QWidget* parent, const char* name, const QRectF& place, int columns)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setRootIsDecorated(false);
    list->setColumnCount(columns);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    SetTwipsGeometry(list, place.left(), place.top(), place.width(), place.height());
    return list;
}

CStatChart* makeChart(QWidget* parent, const char* name, const QRectF& place)
{
    auto* chart = new CStatChart(parent);
    chart->setObjectName(QLatin1String(name));
    SetTwipsGeometry(chart, place.left(), place.top(), place.width(), place.height());
    return chart;
}

CWGraph* makeGraph(QWidget* parent, const QString& name)
{
    auto* g = new CWGraph(parent);
    g->setObjectName(name);
    g->hide();
    return g;
}

QString withColon(int text) { return fkt_SystemGetText(text) + QLatin1Char(':'); }

/// A caption on a button two lines high: broken at the blank that leaves the shorter longest line
/// when it does not fit on one line, then made smaller as far as it still has to.
void setTwoLineButtonText(QPushButton* button, const QString& text)
{
    const QFontMetrics metrics(button->font());
    const int room = button->width() - button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button)
                     - 2 * button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    QString shown = text;
    if (metrics.horizontalAdvance(text) > room && button->height() >= 2 * metrics.height()) {
        int best = -1;
        int bestWidth = metrics.horizontalAdvance(text);
        for (qsizetype i = text.indexOf(QLatin1Char(' ')); i >= 0; i = text.indexOf(QLatin1Char(' '), i + 1)) {
            const int widest = std::max(metrics.horizontalAdvance(text.left(i)), metrics.horizontalAdvance(text.mid(i + 1)));
            if (widest < bestWidth) {
                bestWidth = widest;
                best = static_cast<int>(i);
            }
        }
        if (best >= 0)
            shown = text.left(best) + QLatin1Char('\n') + text.mid(best + 1);
    }
    button->setText(shown);
    button->setFont(QFont());
    QFont font = button->font();
    auto widest = [&shown](const QFont& f) {
        int w = 0;
        for (const QString& line : shown.split(QLatin1Char('\n')))
            w = std::max(w, QFontMetrics(f).horizontalAdvance(line));
        return w;
    };
    while (widest(font) > room && font.pointSizeF() - 0.5 >= kSmallestFontPoints)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    if (font != button->font())
        button->setFont(font);
}

/// The drive of a data folder as the status bar names it: "C:" for a drive letter, "\\server" for
/// a network path, otherwise the mount point that holds it.
QString driveName(const QString& dataDir, const QStorageInfo& storage)
{
    if (dataDir.size() >= 2 && dataDir.at(1) == QLatin1Char(':'))
        return dataDir.left(2);
    if (dataDir.startsWith(QLatin1String("\\\\"))) {
        const qsizetype next = dataDir.indexOf(QLatin1Char('\\'), 2);
        return next < 0 ? dataDir : dataDir.left(next);
    }
    return storage.rootPath();
}

}  // namespace

frmMeas::frmMeas(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmMeas"));
    sub_CurveWindowOpened(this, CurveWindowKind::Meas);
    sub_LinkMeasurementDisplayOpened(this);
    resize(TwipsToPixels(kDesignWidth), TwipsToPixels(kDesignHeight));
    buildTopArea();
    buildDetails();
    // The view box and the chart-program button reach into the details panel's top edge.
    chkMultigraph->raise();
    cmdPlotTuner->raise();

    stbMeas = new QStatusBar(this);
    stbMeas->setObjectName(QStringLiteral("stbMeas"));
    stbMeas->setSizeGripEnabled(false);
    for (int i = 0; i < 4; ++i) {
        stbMeasPanel[i] = new QLabel(stbMeas);
        stbMeasPanel[i]->setObjectName(QStringLiteral("stbMeasPanel_%1").arg(i + 1));
        stbMeas->addWidget(stbMeasPanel[i], i == 3 ? 1 : 0);
    }
    // Panel 2 carries the transfer picture in front of its text while a cycle is read.
    imgDatenuebertragung = new QLabel(stbMeas);
    imgDatenuebertragung->setObjectName(QStringLiteral("imgDatenuebertragung"));
    imgDatenuebertragung->setPixmap(DeviceStateIcon(3).pixmap(16, 16));
    stbMeas->insertWidget(1, imgDatenuebertragung);
    imgDatenuebertragung->hide();
    SetTwipsGeometry(stbMeas, 0, kDesignHeight - 315, kDesignWidth, 315);

    auto makeTimer = [this](const char* name, int interval) {
        auto* t = new QTimer(this);
        t->setObjectName(QLatin1String(name));
        t->setInterval(interval);
        return t;
    };
    // The pass repeats by itself, as a plain loop's timer does: it is started again only when its
    // interval changes or it stood, not at every pass. Its own pass is never entered twice: a pass
    // that lets events run is not interrupted by the next one.
    timMeasure = makeTimer("timMeasure", kPassMs);
    timMeasure->setTimerType(Qt::PreciseTimer);
    timFormQuit = makeTimer("timFormQuit", 500);
    timPassedTime = makeTimer("timPassedTime", 1000);
    timConfigGraph = makeTimer("timConfigGraph", 500);
    timRedraw = makeTimer("timRedraw", kRedrawMs);
    timRedraw->setSingleShot(true);
    connect(timRedraw, &QTimer::timeout, this, &frmMeas::redrawStations);
    // The passes of measurement mode and its end are nobody's to wait on: no box holds them.
    connect(timMeasure, &QTimer::timeout, this, [this] {
        const UnattendedScope unattended;
        timMeasure_Timer();
    });
    connect(timFormQuit, &QTimer::timeout, this, [this] {
        const UnattendedScope unattended;
        timFormQuit_Timer();
    });
    connect(timPassedTime, &QTimer::timeout, this, [this] {
        const UnattendedScope unattended;
        timPassedTime_Timer();
    });
    connect(timConfigGraph, &QTimer::timeout, this, &frmMeas::timConfigGraph_Timer);
    timConfigGraph->start();

    connect(cmdMeas, &QPushButton::clicked, this, &frmMeas::cmdMeas_Click);
    connect(cmdMinimize, &QPushButton::clicked, this, &frmMeas::cmdMinimize_Click);
    connect(cmdProtocolSearch, &QPushButton::clicked, this, &frmMeas::cmdProtocolSearch_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmMeas::cmdHelp_Click);
    connect(cmdPlotTuner, &QPushButton::clicked, this, &frmMeas::cmdPlotTuner_Click);
    connect(chkMultigraph, &QCheckBox::clicked, this, &frmMeas::chkMultigraph_Click);
    connect(cmdDetails, &QPushButton::clicked, this, &frmMeas::cmdDetails_Click);
    connect(chkStatisticStacking, &QCheckBox::clicked, this, &frmMeas::chkStatisticStacking_Click);
    connect(chkStatisticGroupStacking, &QCheckBox::clicked, this, &frmMeas::chkStatisticGroupStacking_Click);
    connect(tabDetails, &QTabWidget::currentChanged, this, &frmMeas::tabDetails_Click);
    // The window takes its function keys before its controls.
    const std::array<std::pair<int, QPushButton*>, 7> keys{{{Qt::Key_F1, cmdHelp},
                                                            {Qt::Key_F2, cmdMeas},
                                                            {Qt::Key_F4, cmdProtocolSearch},
                                                            {Qt::Key_F6, cmdMinimize},
                                                            {Qt::Key_F7, cmdDetails},
                                                            {Qt::Key_Return, cmdProtocolSearch},
                                                            {Qt::Key_Enter, cmdProtocolSearch}}};
    for (const auto& [key, button] : keys) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, button, [b = button] {
            if (b->isEnabled())
                b->click();
        });
    }
    connect(lvwActions, &QTreeWidget::itemClicked, this, [this] { sub_ToolsListViewAutoSizeAll(lvwActions, -2); });
}

frmMeas::~frmMeas()
{
    if (loadedForm() == this)
        loadedForm() = nullptr;
    if (measWindow() == this)
        setMeasWindow(nullptr);
}

void frmMeas::buildTopArea()
{
    tabDevice = new StationTabBar(this);
    tabDevice->setObjectName(QStringLiteral("tabDevice"));
    tabDevice->setProperty(kScrollsOnPurposeProperty, true);  // a tab for each of up to 32 stations
    SetTwipsGeometry(tabDevice, 0, 0, 8895, 360);

    auto makeFrame = [this](const char* name, double left, double width) {
        auto* frame = new QGroupBox(this);
        frame->setObjectName(QLatin1String(name));
        SetTwipsGeometry(frame, left, 360, width, 1575);
        return frame;
    };
    fraFrame1 = makeFrame("fraFrame1", 0, 2655);
    fraFrame2 = makeFrame("fraFrame2", 2760, 3135);
    fraFrame3 = makeFrame("fraFrame3", 6000, 2775);

    labStation = makeLabel(fraFrame1, "labStation", 120, 180);
    labStationValue = makeValueLabel(fraFrame1, "labStationValue", 1320, 180);
    labDeviceSerial = makeLabel(fraFrame1, "labDeviceSerial", 120, 420);
    labDeviceSerialValue = makeValueLabel(fraFrame1, "labDeviceSerialValue", 1320, 420);
    labMeasValues = makeLabel(fraFrame1, "labMeasValues", 120, 660);
    labMeasValuesValue = makeValueLabel(fraFrame1, "labMeasValuesValue", 1320, 660);
    labResult = makeLabel(fraFrame1, "labResult", 120, 900);
    labResultValue = makeValueLabel(fraFrame1, "labResultValue", 1320, 900);
    QFont bold = labResult->font();
    bold.setBold(true);
    labResult->setFont(bold);
    labResultValue->setFont(bold);
    labTrend = makeLabel(fraFrame1, "labTrend", 120, 1140);
    labTrendValue = makeLabel(fraFrame1, "labTrendValue", 1320, 1140, 1005, 375, new ElidingLabel(fraFrame1));
    labTrendValue->setStyleSheet(QStringLiteral("color: red;"));
    picIO = makeLabel(fraFrame1, "picIO", 2280, 900, 240, 240);
    picIOW = makeLabel(fraFrame1, "picIOW", 2280, 900, 225, 240);
    picNIO = makeLabel(fraFrame1, "picNIO", 2280, 900, 240, 240);
    imgTrend = makeLabel(fraFrame1, "imgTrend", 2235, 1155, 360, 360);
    for (QLabel* picture : {picIO, picIOW, picNIO, imgTrend}) {
        picture->setScaledContents(true);
        picture->hide();
    }

    labComponent = makeLabel(fraFrame2, "labComponent", 120, 180);
    labComponentValue = makeValueLabel(fraFrame2, "labComponentValue", 1440, 180);
    labCharge = makeLabel(fraFrame2, "labCharge", 120, 420);
    labChargeValue = makeValueLabel(fraFrame2, "labChargeValue", 1440, 420);
    labSerial = makeLabel(fraFrame2, "labSerial", 120, 660);
    labSerialValue = makeValueLabel(fraFrame2, "labSerialValue", 1440, 660);
    labProgram = makeLabel(fraFrame2, "labProgram", 120, 900);
    labProgramValue = makeValueLabel(fraFrame2, "labProgramValue", 1440, 900);
    labProgramName = makeLabel(fraFrame2, "labProgramName", 120, 1140);
    labProgramNameValue = makeValueLabel(fraFrame2, "labProgramNameValue", 1440, 1140);

    labCounter = makeLabel(fraFrame3, "labCounter", 120, 180);
    labCounterValue = makeValueLabel(fraFrame3, "labCounterValue", 1560, 180);
    labNioCount = makeLabel(fraFrame3, "labNioCount", 120, 420);
    labNioCountValue = makeValueLabel(fraFrame3, "labNioCountValue", 1560, 420);
    labUsedTime = makeLabel(fraFrame3, "labUsedTime", 120, 660);
    labUsedTimeValue = makeValueLabel(fraFrame3, "labUsedTimeValue", 1560, 660);
    // A remark of its longest (65 characters) may need more lines than the frame has: its last line then
    // ends in "…", and the tool tip shows it whole.
    labRemark = makeLabel(fraFrame3, "labRemark", 120, 900, 2610, 615, new ElidingLabel(fraFrame3));
    labRemark->setWordWrap(true);
    labRemark->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    cmdMeas = makeButton(this, "cmdMeas", 8940, 30, 1335, 375);
    cmdProtocolSearch = makeButton(this, "cmdProtocolSearch", 8940, 420, 1335, 615);
    cmdProtocolSearch->setDefault(true);
    cmdMinimize = makeButton(this, "cmdMinimize", 8940, 1080, 1335, 375);
    cmdHelp = makeButton(this, "cmdHelp", 8940, 1500, 375, 375);
    cmdHelp->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    cmdDetails = makeButton(this, "cmdDetails", 9360, 1500, 915, 375);
    chkMultigraph = new QCheckBox(this);
    chkMultigraph->setObjectName(QStringLiteral("chkMultigraph"));
    SetTwipsGeometry(chkMultigraph, 8940, 1920, 635, 375);
    cmdPlotTuner = makeButton(this, "cmdPlotTuner", 9625, 1920, 645, 375);
    cmdPlotTuner->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
}

void frmMeas::buildDetails()
{
    tabDetails = new QTabWidget(this);
    tabDetails->setObjectName(QStringLiteral("tabDetails"));
    SetTwipsGeometry(tabDetails, 0, 2040, 10275, 5715);
    std::array<QWidget*, 9> page{};
    for (int i = 0; i < 9; ++i) {
        page[i] = new QWidget(tabDetails);
        page[i]->setObjectName(QStringLiteral("tabDetails_%1").arg(i));
        tabDetails->addTab(page[i], QString());
    }
    // Places in the pages are given below the tabs, as the design measures them in the panel.
    mscStatisticTime = makeChart(page[0], "mscStatisticTime", QRectF(120, 60, 10035, 5175 - 360));
    chkStatisticStacking = new QCheckBox(page[0]);
    chkStatisticStacking->setObjectName(QStringLiteral("chkStatisticStacking"));
    SetTwipsGeometry(chkStatisticStacking, 300, 5220 - 360, 2775, 255);

    mscStatisticGroupOverview = makeChart(page[1], "mscStatisticGroupOverview", QRectF(120, 60, 7695, 4455));
    mscStatisticGroup = makeChart(page[1], "mscStatisticGroup", QRectF(120, 660, 7695, 4575 - 360));
    mscStatisticGroupAllOverview = makeChart(page[1], "mscStatisticGroupAllOverview", QRectF(7320, 60, 2835, 4455));
    mscStatisticGroupAll = makeChart(page[1], "mscStatisticGroupAll", QRectF(7320, 660, 2835, 4575 - 360));
    txtLastResultGroupStatistic = new QPlainTextEdit(page[1]);
    txtLastResultGroupStatistic->setObjectName(QStringLiteral("txtLastResultGroupStatistic"));
    txtLastResultGroupStatistic->setReadOnly(true);
    txtLastResultGroupStatistic->setFrameShape(QFrame::NoFrame);
    SetTwipsGeometry(txtLastResultGroupStatistic, 180, 120, 975, 555);
    chkStatisticGroupStacking = new QCheckBox(page[1]);
    chkStatisticGroupStacking->setObjectName(QStringLiteral("chkStatisticGroupStacking"));
    SetTwipsGeometry(chkStatisticGroupStacking, 300, 5220 - 360, 2715, 255);

    for (int i = 0; i < kStations; ++i) {
        graph[i] = makeGraph(page[2], QStringLiteral("graph%1").arg(i + 1));
        graph[i]->installEventFilter(this);
    }

    lvwDataTransmit = makeList(page[3], "lvwDataTransmit", QRectF(60, 0, 10155, 2625), 2);
    lvwActions = makeList(page[3], "lvwActions", QRectF(60, 2700, 10155, 2625), 2);
    lvwMessages = makeList(page[4], "lvwMessages", QRectF(60, 0, 10155, 5325), 2);
    lvwGroupResults = makeList(page[5], "lvwGroupResults", QRectF(60, 0, 10155, 5325), 5);
    lvwDeviceList = makeList(page[6], "lvwDeviceList", QRectF(120, 0, 9975, 5235), 15);
    // One line per station, each with its picture (a clear one for none): the rows are as high as the
    // first, so a row's new values and picture after each cycle are drawn without measuring the row
    // (all its columns' texts) again.
    lvwDeviceList->setUniformRowHeights(true);
    // The station list's headers are fixed texts of the window, in every language.
    lvwDeviceList->setHeaderLabels({QStringLiteral("Stations Seriennummer"), QStringLiteral("Id von MainDeviceList"),
                                    QStringLiteral("Station"), QStringLiteral("Programm"), QStringLiteral("Programm"),
                                    QStringLiteral("Bauteil"), QStringLiteral("Charge"), QStringLiteral("Seriennummer"),
                                    QStringLiteral("Ergebnis"), QStringLiteral("Messwerte"),
                                    QStringLiteral("Übertragungszeit"), QStringLiteral("NIO-Zähler"),
                                    QStringLiteral("Stückzähler"), QStringLiteral("Trend"), QStringLiteral("Bemerkung")});

    auto makeClinchFrame = [](QWidget* parent, const char* frameName, const QString& prefix,
                              const std::array<const char*, 3>& pictures) {
        auto* frame = new QGroupBox(parent);
        frame->setObjectName(QLatin1String(frameName));
        SetTwipsGeometry(frame, 120, 60, 3915, 3135);
        const std::array<std::pair<const char*, int>, 6> rows{{{"Standardabweichung", 360},
                                                               {"Cpk", 660},
                                                               {"Maximum", 1140},
                                                               {"Messwert", 1440},
                                                               {"Minimum", 1740},
                                                               {"Bewertung", 2280}}};
        for (const auto& [name, top] : rows) {
            auto* caption = new QLabel(frame);
            caption->setObjectName(prefix + QLatin1String(name));
            caption->move(TwipsToPixels(240), TwipsToPixels(top));
            auto* value = new QLabel(frame);
            value->setObjectName(prefix + QLatin1String(name) + QStringLiteral("Wert"));
            const double width = top == 360 ? 1755 : top == 2280 ? 1095 : 1515;
            SetTwipsGeometry(value, 1980, top, width, 255);
            if (top == 1440 || top == 2280) {
                QFont f = value->font();
                f.setBold(true);
                value->setFont(f);
            }
        }
        for (const char* name : pictures) {
            auto* picture = new QLabel(frame);
            picture->setObjectName(QLatin1String(name));
            SetTwipsGeometry(picture, 3240, 2280, 360, 360);
            picture->setScaledContents(true);
            picture->hide();
        }
        return frame;
    };
    fraRbdStandardabweichung = makeClinchFrame(page[7], "fraRbdStandardabweichung", QStringLiteral("labRbd"),
                                               {"picRbdIO", "picRbdIow", "picRbdNIO"});
    fraBpdStandardabweichung = makeClinchFrame(page[8], "fraBpdStandardabweichung", QStringLiteral("labBpd"),
                                               {"picBpdIo", "picBpdIow", "picBpdNio"});
    for (int i = 0; i < kClinchStations; ++i) {
        graphRbd[i] = makeGraph(page[7], QStringLiteral("graphRbd%1").arg(i + 1));
        graphRbdh[i] = makeGraph(page[7], QStringLiteral("graphRbdh%1").arg(i + 1));
        graphBpd[i] = makeGraph(page[8], QStringLiteral("graphBpd%1").arg(i + 1));
        graphBpdh[i] = makeGraph(page[8], QStringLiteral("graphBpdh%1").arg(i + 1));
        sub_MeasDesignClinchGraphs(graphRbd[i]->model(), graphRbdh[i]->model());
        sub_MeasDesignClinchGraphs(graphBpd[i]->model(), graphBpdh[i]->model());
    }
}

// ---- Load and unload -------------------------------------------------------------------------

void frmMeas::Load()
{
    if (loadedForm())
        return;
    auto* form = new frmMeas();
    loadedForm() = form;
    form->Form_Load();
}

frmMeas* frmMeas::instance() { return loadedForm(); }

void frmMeas::ShowStartWait(bool show)
{
    if (!show) {
        unloadWaitWindow();
        return;
    }
    if (!waitWindow()) {
        waitWindow() = new frmMeasInitInfo(nullptr);
        waitWindow()->show();
    }
    ProcessPendingEvents();
}

void frmMeas::ShowStartProgress(int station, int count, const QString& text)
{
    if (frmMeasInitInfo* w = waitWindow()) {
        w->setStation(text);
        // The bar shows the share of the stations the start has come through before this one.
        w->showProgress(station - 1, count);
    }
}

void frmMeas::setProgramStarter(std::function<bool(const QString&, const QStringList&)> starter)
{
    programStarter() = std::move(starter);
}

void frmMeas::Form_Load()
{
    // As wide as the free area of the screen, at its top left corner, title bar and frame included.
    const QRect area = WindowScreenArea(this);
    if (!area.isEmpty()) {
        const QSize room = ScreenRoom(this);
        resize(room.width(), std::min(room.height(), TwipsToPixels(kDesignHeight)));
        move(area.topLeft());
    }
    for (CWGraph* g : graph)
        g->hide();
    for (int i = 0; i < kClinchStations; ++i)
        for (CWGraph* g : {graphRbd[i], graphBpd[i], graphRbdh[i], graphBpdh[i]})
            g->hide();
    subMeasLoadAllFormResStrings();
    sub_SystemSetPriority(true);
    dtmStartTime = QDateTime::currentDateTime();

    // The passes and the start's exchanges let pending events run; the stop sequence that one of them
    // may run ends this window: then nothing of it is touched.
    const QPointer<frmMeas> self(this);
    ShowStartWait(true);
    if (!self)
        return;

    // The engine reaches this window's lists, tabs and timers from now on.
    setMeasWindow(this);
    if (fkt_MeasInitMeasMode() != kLinkDone) {
        uiServices().setBusyCursor(false);
        unloadWaitWindow();
        appState().intMeasState = kMeasStopRequested;
    }
    if (!self)
        return;
    timFormQuit->start();

    subMeasShowDetails(false);
    MeasModeState& mode = measModeState();
    if (mode.bytSelectedStation >= 1 && mode.bytSelectedStation <= lvwDeviceList->topLevelItemCount())
        sub_MeasShowStationDetails(*this, mode.bytSelectedStation);

    const int detail = static_cast<int>(Val(fkt_RegistryGetSetting(kSelectedDetailIndex, QStringLiteral("3")))) - 1;
    if (detail >= 0 && detail < tabDetails->count() && tabDetails->isTabVisible(detail))
        tabDetails->setCurrentIndex(detail);
    const int deviceTab = static_cast<int>(Val(fkt_RegistryGetSetting(kSelectedDeviceIndex, QStringLiteral("1"))));
    if (deviceTab >= 1 && tabDevice->count() >= deviceTab)
        tabDevice->setCurrentIndex(deviceTab - 1);

    if (fkt_RegistryGetSetting(kMaximizedDialog, QStringLiteral("1")) == QLatin1String("1"))
        cmdDetails->click();
    subMeasApplyDetailTab();
    sub_MeasShowDataActions(*this);
    // A stored value that differs from the box's runs the box's click action, which redraws its chart.
    const std::array<std::pair<QCheckBox*, const QString*>, 2> boxes{
        {{chkStatisticStacking, &kTimeStacking}, {chkStatisticGroupStacking, &kGroupStacking}}};
    for (const auto& [box, key] : boxes) {
        const bool checked = fkt_RegistryGetSetting(*key, QStringLiteral("1")) == QLatin1String("1");
        if (checked != box->isChecked()) {
            box->setChecked(checked);
            if (box == chkStatisticStacking)
                chkStatisticStacking_Click();
            else
                chkStatisticGroupStacking_Click();
        }
    }
    sub_DataShowStatisticGroupOverview(*this);
    for (QTreeWidget* list : {lvwDeviceList, lvwActions, lvwGroupResults, lvwMessages})
        sub_ToolsListViewAutoSizeAll(list, -2);
    appState().lngOwnerHwnd = WindowHandle(this);

    if (appState().intMeasState < kMeasStopRequested)
        armPass();
    if (appState().bytStartMinimized == 1) {
        appState().bytStartMinimized = 0;
        setWindowState(windowState() | Qt::WindowMinimized);
    }
    if (!ProcessPendingEventsKeeps(this)) {
        unloadWaitWindow();
        uiServices().setBusyCursor(false);
        return;
    }
    unloadWaitWindow();
    uiServices().setBusyCursor(false);

    const int32_t multigraph =
        fkt_RegistryReadLong(kHkeyCurrentUser, settingsKey(),
                             kMultigraphDisplay, 0);
    if ((multigraph != 0) != chkMultigraph->isChecked()) {
        chkMultigraph->setChecked(multigraph != 0);
        chkMultigraph_Click();
    }
    sub_RegistryWriteLong(kHkeyCurrentUser, MeasmodeDisplayKey(),
                          QStringLiteral("Changed"), 1);
    if (appState().intMeasState != kMeasStopRequested)
        show();
}

void frmMeas::Form_Unload()
{
    if (m_unloading)
        return;
    m_unloading = true;
    timMeasure->stop();
    timFormQuit->stop();
    timPassedTime->stop();
    timConfigGraph->stop();
    timRedraw->stop();
    MeasModeState& mode = measModeState();
    sub_RegistrySaveSetting(kSelectedDeviceEntry, QString::number(mode.bytSelectedStation));
    sub_RegistrySaveSetting(kSelectedDetailIndex, QString::number(tabDetails->currentIndex() + 1));
    sub_RegistrySaveSetting(kSelectedDeviceIndex, QString::number(tabDevice->currentIndex() + 1));
    sub_RegistrySaveSetting(kTimeStacking, chkStatisticStacking->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    sub_RegistrySaveSetting(kGroupStacking,
                            chkStatisticGroupStacking->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    sub_RegistryWriteLong(kHkeyCurrentUser, settingsKey(),
                          kMultigraphDisplay, chkMultigraph->isChecked() ? 1 : 0);
    sub_RegistrySaveSetting(kMaximizedDialog,
                            cmdDetails->text() == fkt_SystemGetText(8604) ? QStringLiteral("0") : QStringLiteral("1"));
    sub_SystemSetPriority(false);
    commContext().timSpsPort().start();
    sub_MeasUnloadReset();
    appState().lngOwnerHwnd = 0;
    if (measWindow() == this)
        setMeasWindow(nullptr);
    uiServices().mainEnableControls(true);
    if (mode.intDiskStopped != 0) {
        sub_SystemMsgBox(fkt_SystemGetText(8631), vbInformation | vbOKOnly, TextWith(8600, appPaths().strProductTitle),
                         8631);
        mode.intDiskStopped = 0;
    }
    if (measModeHooks().showMainWindow)
        measModeHooks().showMainWindow(true);
    // The window no longer counts as loaded once it is unloaded, also before it is deleted.
    sub_LinkMeasurementDisplayClosed(this);
    setObjectName(QString());
    hide();
    if (loadedForm() == this)
        loadedForm() = nullptr;
    deleteLater();
}

// ---- Events -----------------------------------------------------------------------------------

void frmMeas::closeEvent(QCloseEvent* event)
{
    if (m_unloading || QCoreApplication::closingDown()) {
        event->accept();
        return;
    }
    // The close box ends measurement mode as the end button does.
    event->ignore();
    if (cmdMeas->isEnabled())
        cmdMeas->click();
}

bool frmMeas::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < kStations; ++i) {
            if (watched != graph[i])
                continue;
            if (event->type() == QEvent::MouseButtonDblClick)
                bytGraphDblClickRequest = static_cast<uint8_t>(i + 1);
            else
                bytGraphClickRequest = static_cast<uint8_t>(i + 1);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmMeas::cmdMeas_Click()
{
    if (!ProcessPendingEventsKeeps(this))
        return;
    appState().intMeasState = kMeasStopRequested;
    for (QPushButton* b : {cmdMeas, cmdHelp, cmdDetails, cmdMinimize})
        b->setEnabled(false);
}

void frmMeas::cmdMinimize_Click() { setWindowState(windowState() | Qt::WindowMinimized); }

void frmMeas::cmdProtocolSearch_Click()
{
    // A second instance of the program, a protocol viewer; measurement mode goes on undisturbed.
    const QString program = QCoreApplication::applicationFilePath();
    const QStringList arguments{QStringLiteral("protocol")};
    const bool started = programStarter() ? programStarter()(program, arguments)
                                          : PlatformStartProgram(program, arguments);
    if (!started)
        sub_MeasAddMessage(-1, kErrFileNotFound, program + QStringLiteral(" protocol"));
}

void frmMeas::cmdHelp_Click() { sub_FormatShowHelpContext(this, 5000); }

void frmMeas::cmdPlotTuner_Click() { intPlotTunerRequest = -1; }

void frmMeas::chkMultigraph_Click() { chkMultigraph->setEnabled(false); }

// ---- Timers -----------------------------------------------------------------------------------

void frmMeas::timMeasure_Timer()
{
    AppState& app = appState();
    // A pass that falls due while one runs (its poll and fetch let events run) follows it at once.
    if (m_inPass) {
        m_passDue = true;
        return;
    }
    // One exchange with the instruments at a time: a pass that falls due while another exchange
    // waits for its answer (a reservation renewal, say) runs when that exchange has ended.
    // The link is told only while an exchange waits or a pass of this window is kept by it: a pass
    // that runs now takes the place of a kept one.
    if (m_passKept || LinkExchangeWaiting()) {
        m_passKept = LinkDeferPass(this, "timMeasure", [this] {
            if (!m_unloading && appState().intMeasState < kMeasStopRequested)
                armPass();
        });
        if (m_passKept) {
            timMeasure->stop();
            return;
        }
    }
    m_inPass = true;
    m_passDue = false;
    TrapErrorsHandled(
        [&] {
            // The passes go on at the pass interval, as in a plain loop (the timer stood after a
            // deferred pass, or a pass that fell due runs at once: it is set to the interval again).
            if (app.intMeasState < kMeasStopRequested && !m_unloading)
                armPass();
            else
                timMeasure->stop();
            sub_SerialSpsPoll();
            if (app.intMeasState < kMeasStopRequested) {
                if (!timPassedTime->isActive())
                    timPassedTime->start();
                fkt_MeasWindowPass();
                if (!chkMultigraph->isEnabled()) {
                    sub_RegistryWriteLong(kHkeyCurrentUser,
                                          settingsKey(), kMultigraphDisplay,
                                          chkMultigraph->isChecked() ? 1 : 0);
                    sub_RegistryWriteLong(kHkeyCurrentUser,
                                          MeasmodeDisplayKey(),
                                          QStringLiteral("Changed"), 1);
                    chkMultigraph->setEnabled(true);
                }
                // The graphs are laid out again only when what they are laid out by may have changed.
                if (layoutMayHaveChanged())
                    subMeasGraphLayout();
                subMeasServeGraphRequests();
                const int selected = tabDevice->currentIndex() + 1;
                if (selected >= 1 && selected != measModeState().bytSelectedStation)
                    subMeasSwitchStation(selected);
            }
            app.bMeasTickBusy = false;
        },
        [&](const RuntimeError& e) {
            errorInfo().strErrDescription = e.description;
            errorInfo().lngErrNumber = e.number;
            sub_MeasAddMessage(-1, 143, fkt_SystemGetText(kTextUnknownMeasError));
        });
    m_inPass = false;
    if (m_unloading || app.intMeasState >= kMeasStopRequested)
        timMeasure->stop();
    else if (m_passDue || !timMeasure->isActive())  // a due pass at once; the next sets the interval back
        timMeasure->start(m_passDue ? 0 : (app.intMeasState == kMeasPaused ? kPausedPassMs : kPassMs));
    m_passDue = false;
}

bool frmMeas::layoutMayHaveChanged()
{
    const std::optional<RegistryStamp> stamp = RegistryFollowedStamp();
    // The key is brought up to date in place: a pass in which nothing changed copies nothing.
    LayoutKey& key = m_layoutKey;
    bool same = m_layoutKeyKnown;
    const auto follow = [&same](auto& kept, const auto& now) {
        if (!(kept == now)) {
            kept = now;
            same = false;
        }
    };
    follow(key.frame, frameGeometry().size());
    follow(key.details, cmdDetails->text());
    follow(key.page, tabDetails->currentIndex());
    follow(key.pages, tabDetails->geometry());
    follow(key.state, windowState());
    follow(key.multi, chkMultigraph->isChecked());
    const MeasModeState& mode = measModeState();
    follow(key.selected, static_cast<int>(mode.bytSelectedStation));
    follow(key.count, static_cast<int>(mode.bytStationCount));
    m_layoutKeyKnown = true;
    return !(same && stamp && m_layoutReads.stamp == stamp
             && (!m_layoutReads.changed || (m_singlePlacement.valid && !key.multi)));
}

void frmMeas::armPass()
{
    const int interval = appState().intMeasState == kMeasPaused ? kPausedPassMs : kPassMs;
    if (!timMeasure->isActive() || timMeasure->interval() != interval)
        timMeasure->start(interval);
}

QString frmMeas::captionText() const { return TextWith(8600, appPaths().strProductTitle); }

void frmMeas::timFormQuit_Timer()
{
    AppState& app = appState();
    const QString caption = captionText();
    if (app.intMeasState == kMeasRunning) {
        setWindowTitle(caption);
    } else if (app.intMeasState == kMeasPaused) {
        setWindowTitle(windowTitle() == caption ? caption + QLatin1Char(' ') + fkt_SystemGetText(8606) : caption);
    } else {
        // The stop talks to every instrument: while another exchange waits for its answer (a
        // reservation's renewal, a PLC command), it comes once that exchange has ended. Run inside
        // the wait, each of its commands would be refused at once and the instruments left measuring.
        if (LinkDeferPass(this, "timFormQuit", [this, unattended = fkt_SystemIsUnattended()] {
                const UnattendedScope scope(unattended);
                timFormQuit_Timer();
            }))
            return;
        timFormQuit->stop();
        timMeasure->stop();
        // A pending event may end this window (the stop sequence run from elsewhere): then nothing
        // of it is touched.
        if (!ProcessPendingEventsKeeps(this))
            return;
        if (!app.bMeasTickBusy) {
            // Unloads this window (the stop sequence's last steps run after it).
            sub_MeasStopSequence();
            return;
        }
    }
    MeasModeState& mode = measModeState();
    if (mode.bytSelectedStation == 0 || mode.bytSelectedStation > lvwDeviceList->topLevelItemCount())
        mode.bytSelectedStation = 1;
    if (!m_unloading)
        timFormQuit->start();
}

QString frmMeas::DiskSpaceText(const QString& dataDir, double* freeMb, int32_t* freeShare)
{
    // A data folder not made yet lies on the drive of its nearest existing parent.
    QString existing = QDir::cleanPath(dataDir);
    while (!existing.isEmpty() && !QDir(existing).exists()) {
        const QString parent = QFileInfo(existing).path();
        existing = parent == existing ? QString() : parent;
    }
    if (existing.isEmpty())
        return QString();
    const QStorageInfo storage(existing);
    if (!storage.isValid() || !storage.isReady() || storage.bytesTotal() <= 0)
        return QString();
    const double free = static_cast<double>(storage.bytesAvailable());
    const double total = static_cast<double>(storage.bytesTotal());
    const int32_t share = CLng(free / total * 100.0);
    if (freeMb)
        *freeMb = free / kBytesPerMb;
    if (freeShare)
        *freeShare = share;
    const QLocale locale;  // the user's forms
    QString text = fkt_SystemGetText(8630);
    return fkt_FormatInsertParam(text, QStringLiteral("    "), QString::number(share),
                                 locale.toString(std::round(free / kBytesPerMb), 'f', 0),
                                 locale.toString(std::round(total / kBytesPerMb), 'f', 0),
                                 QLatin1Char('\'') + driveName(dataDir, storage) + QLatin1Char('\''));
}

void frmMeas::timPassedTime_Timer()
{
    AppState& app = appState();
    if (app.intMeasState >= kMeasStopRequested) {
        ProcessPendingEvents();
        return;
    }
    MeasModeState& mode = measModeState();
    const QString pad = QStringLiteral("   ");
    const qint64 seconds = dtmStartTime.secsTo(QDateTime::currentDateTime());
    stbMeasPanel[0]->setText(pad + fkt_ToolsFormatElapsedTime(static_cast<int32_t>(seconds)) + pad);
    stbMeasPanel[1]->setText(pad + TextWith(8627, QString::number(mode.lngCycleCount)) + pad);
    const int rows = lvwMessages->topLevelItemCount();
    if (rows > 0) {
        if (!m_messagesMarked) {
            tabDetails->setTabIcon(4, style()->standardIcon(QStyle::SP_MessageBoxWarning));
            m_messagesMarked = true;
        }
    }
    stbMeasPanel[3]->setText(pad + MeasMessagesPanelText(rows) + pad);
    double freeMb = 0;
    int32_t share = 0;
    const AppSettings& s = appSettings();
    const QString disk = DiskSpaceText(s.strDataDir, &freeMb, &share);
    // A drive whose free space cannot be read shows nothing and is not watched.
    stbMeasPanel[2]->setText(disk);
    if (!disk.isEmpty() && s.bytCheckDisk == 1) {
        if (freeMb < s.lngDiskStop) {
            sub_MeasAddMessage(-1, share, fkt_SystemGetText(8631));
            app.intMeasState = kMeasStopRequested;
            mode.intDiskStopped = -1;
            for (QPushButton* b : {cmdMeas, cmdHelp, cmdDetails})
                b->setEnabled(false);
        } else if (freeMb < s.lngDiskWarn && mode.intDiskWarningGiven == 0) {
            sub_MeasAddMessage(-1, share, fkt_SystemGetText(8632));
            mode.intDiskWarningGiven = -1;
        }
    }
    ProcessPendingEvents();
}

void frmMeas::timConfigGraph_Timer()
{
    timConfigGraph->stop();
    if (intPlotTunerRequest == -1) {
        intPlotTunerRequest = 0;
        sub_ToolsStartPlotTuner();
    }
    if (!m_unloading)
        timConfigGraph->start();
}

void frmMeas::subMeasLoadAllFormResStrings()
{
    fkt_FileSetCustomIcon(this);
    setWindowTitle(captionText());
    cmdMeas->setText(fkt_SystemGetText(8601));
    cmdMeas->setToolTip(fkt_SystemGetText(8639) + QStringLiteral(" [F2]"));
    sub_FormatSetButtonTextFitting(cmdDetails, fkt_SystemGetText(8604));
    cmdDetails->setToolTip(fkt_SystemGetText(8640) + QStringLiteral(" [F7]"));
    setTwoLineButtonText(cmdProtocolSearch, fkt_SystemGetText(8638));
    cmdProtocolSearch->setToolTip(fkt_SystemGetText(1090) + QStringLiteral(" [F4]"));
    cmdHelp->setToolTip(fkt_SystemGetText(1026) + QStringLiteral(" [F1]"));
    cmdMinimize->setText(fkt_SystemGetText(8645));
    cmdMinimize->setToolTip(fkt_SystemGetText(8646) + QStringLiteral(" [F6]"));
    chkMultigraph->setToolTip(fkt_SystemGetText(8647));
    cmdPlotTuner->setToolTip(fkt_SystemGetText(8648));
    const std::array<int, 6> pageTexts{8607, 8608, 8609, 8610, 8611, 8612};
    for (int i = 0; i < 6; ++i)
        tabDetails->setTabText(i, fkt_SystemGetText(pageTexts[i]));
    tabDetails->setTabText(7, fkt_SystemGetText(5703));
    tabDetails->setTabText(8, fkt_SystemGetText(5704));
    labStation->setText(withColon(2807));
    labDeviceSerial->setText(TextWith(2806, appPaths().strDeviceKind) + QLatin1Char(':'));
    labMeasValues->setText(withColon(8613));
    labResult->setText(withColon(5105));
    labComponent->setText(withColon(5107));
    labCharge->setText(withColon(5108));
    labSerial->setText(withColon(5109));
    labProgram->setText(withColon(8614));
    labProgramName->setText(withColon(8615));
    labCounter->setText(withColon(8616));
    labNioCount->setText(withColon(8617));
    labUsedTime->setText(withColon(8618));
    labRemark->clear();
    fraRbdStandardabweichung->setTitle(fkt_SystemGetText(8641));
    fraBpdStandardabweichung->setTitle(fkt_SystemGetText(8642));
    for (const QString& prefix : {QStringLiteral("labRbd"), QStringLiteral("labBpd")}) {
        const std::array<std::pair<const char*, int>, 6> captions{
            {{"Standardabweichung", 8643}, {"Cpk", 8644}, {"Maximum", 5709}, {"Messwert", 5706}, {"Minimum", 5708},
             {"Bewertung", 6465}}};
        for (const auto& [name, text] : captions)
            if (auto* label = findChild<QLabel*>(prefix + QLatin1String(name)))
                label->setText(withColon(text));
    }
    for (QLabel* label : findChildren<QLabel*>())
        if (label->objectName().startsWith(QLatin1String("lab")) && !label->objectName().endsWith(QLatin1String("Value"))
            && !label->objectName().endsWith(QLatin1String("Wert")) && label != labRemark)
            label->adjustSize();
    chkStatisticStacking->setText(fkt_SystemGetText(4048));
    chkStatisticGroupStacking->setText(fkt_SystemGetText(4048));
    txtLastResultGroupStatistic->setPlainText(fkt_SystemGetText(8633));
    lvwDataTransmit->setHeaderLabels({fkt_SystemGetText(8619), fkt_SystemGetText(8620)});
    lvwActions->setHeaderLabels({fkt_SystemGetText(8621), fkt_SystemGetText(8622)});
    lvwMessages->setHeaderLabels({fkt_SystemGetText(8623), fkt_SystemGetText(8624)});
    lvwGroupResults->setHeaderLabels({fkt_SystemGetText(8623), fkt_SystemGetText(5105), fkt_SystemGetText(5109),
                                      fkt_SystemGetText(5112), fkt_SystemGetText(5110)});
    mscStatisticGroup->setAxisTitleX(fkt_SystemGetText(8634));
    mscStatisticGroup->setAxisTitleY(fkt_SystemGetText(8635));
    mscStatisticGroupAll->setAxisTitleX(fkt_SystemGetText(8636));
    mscStatisticTime->setAxisTitleX(fkt_SystemGetText(8637));
    mscStatisticTime->setAxisTitleY(fkt_SystemGetText(8635));
}

// ---- What the engine reaches ------------------------------------------------------------------

int frmMeas::messageCount() { return lvwMessages->topLevelItemCount(); }

void frmMeas::clearMessages() { lvwMessages->clear(); }

void frmMeas::addMessage(const QString& dateTime, const QString& line)
{
    auto* item = new QTreeWidgetItem(lvwMessages, QStringList{dateTime, line});
    lvwMessages->setCurrentItem(item);
    lvwMessages->scrollToItem(item);
    sub_ToolsListViewAutoSizeAll(lvwMessages, -2);
}

int frmMeas::stationRowCount() { return lvwDeviceList->topLevelItemCount(); }

void frmMeas::clearStationRows() { lvwDeviceList->clear(); }

void frmMeas::addStationRow(const QStringList& items)
{
    auto* item = new QTreeWidgetItem(lvwDeviceList, items);
    item->setIcon(0, DeviceStateMarkIcon(0));
}

QString frmMeas::stationRowItem(int row, int column)
{
    QTreeWidgetItem* item = lvwDeviceList->topLevelItem(row - 1);
    if (!item || column < 0 || column >= lvwDeviceList->columnCount())
        RaiseRuntimeError(kErrSubscript);
    return item->text(column);
}

void frmMeas::setStationRowItem(int row, int column, const QString& text)
{
    QTreeWidgetItem* item = lvwDeviceList->topLevelItem(row - 1);
    if (!item || column < 0 || column >= lvwDeviceList->columnCount())
        RaiseRuntimeError(kErrSubscript);
    item->setText(column, text);
}

void frmMeas::clearStationTabs()
{
    while (tabDevice->count() > 0)
        tabDevice->removeTab(0);
}

void frmMeas::addStationTab(const QString& caption) { tabDevice->addTab(caption); }

int frmMeas::selectedStationTab() { return tabDevice->currentIndex() + 1; }

void frmMeas::setMeasureTimer(bool on)
{
    if (on && !m_unloading)
        armPass();
    else
        timMeasure->stop();
}

void frmMeas::prepareGraphs(int stationCount)
{
    const AppSettings& s = appSettings();
    for (int d = 1; d <= stationCount && d <= kStations; ++d) {
        CWGraph& g = *graph[d - 1];
        g.hide();
        g.setPlotAreaColor(s.lngBackgroundColor1);
        g.Axes().Item(1).setMinorGridColor(s.lngGridColor1);
        g.Axes().Item(2).setMinorGridColor(s.lngGridColor1);
        sub_DataPrepareGraphPlots(g);
        if (d > kClinchStations)
            continue;
        for (CWGraph* run : {graphRbd[d - 1], graphBpd[d - 1]}) {
            run->setPlotAreaColor(s.lngBackgroundColor1);
            if (run->Plots().Count() < 1)
                run->Plots().Add();
            CWPlot& plot = run->Plots().Item(1);
            plot.setLineColor(0);
            plot.setPointColor(0);
            plot.setLineStyle(0);
            plot.setPointStyle(18);
        }
        for (CWGraph* histogram : {graphRbdh[d - 1], graphBpdh[d - 1]}) {
            histogram->setPlotAreaColor(s.lngBackgroundColor1);
            if (histogram->Plots().Count() < 1)
                histogram->Plots().Add();
            histogram->Plots().Item(1).setLineColor(0xFF0000);
        }
    }
}

void frmMeas::setUpClinchChart(int16_t station, bool bpd, float measured)
{
    if (station < 0 || station >= kClinchStations)
        return;
    const auto i = static_cast<size_t>(station);
    sub_MeasClinchChartSetUp((bpd ? graphBpd : graphRbd)[i]->model(), (bpd ? graphBpdh : graphRbdh)[i]->model(),
                             measured);
}

void frmMeas::updateClinchChart(int16_t station, bool bpd, float charted, float step)
{
    if (station < 0 || station >= kClinchStations)
        return;
    const auto i = static_cast<size_t>(station);
    sub_MeasClinchChartUpdate((bpd ? graphBpd : graphRbd)[i]->model(), (bpd ? graphBpdh : graphRbdh)[i]->model(),
                              MeasClinchChartValues(station, bpd, charted, step));
}

namespace {

/// Which bands are shown belongs to the graphs, not to a cycle: the marks go into a cycle's envelope
/// state from the window's before its drawing and come back out of it after.
void CopyShownMarks(const EnvelopeEditState& from, EnvelopeEditState& to)
{
    to.intHkBandShown = from.intHkBandShown;
    to.intHkTrendBandShown = from.intHkTrendBandShown;
    to.intHkRefShown = from.intHkRefShown;
    to.intHkRefMinMaxShown = from.intHkRefMinMaxShown;
}

}  // namespace

void frmMeas::drawStationCycle(int16_t station, MeasCycleDrawing& drawing)
{
    if (station < 0 || station >= kStations)
        return;
    CWGraph& g = *graph[static_cast<size_t>(station)];
    // A failure of the drawing becomes a measurement message, as in the pass: no box may let events
    // run in the middle of a drawing.
    const UnattendedScope unattended;
    // The display settings the drawing reads (line widths, the band's points) are read from the
    // store once for as long as it does not change, as the layout of the pass reads its values.
    const RegistryReadScope oneLook(RegistryReadScope::kFollowReports);
    // The drawing reads the cycle's own records (the cycle, its program, its envelope and trend data)
    // and its station, never the engine's, which go on with the next cycle.
    EnvelopeEditState& shown = envelopeEditState();
    CopyShownMarks(shown, drawing.envelope);
    const CycleRecord record{drawing.cycle, drawing.program, drawing.envelope, station};
    if (drawing.curve)
        fkt_MeasureShowCurveMeasure(this, g, -1, station, record);
    if (drawing.windows) {
        fkt_MeasureShowMeasData(g, drawing.program);
        fkt_MeasureRefreshWindows(g, fkt_MeasureIsDataWindowOpen(drawing.envelope), drawing.program);
    } else {
        fkt_MeasureSetWindowsOff(g, drawing.program);
    }
    fkt_HkShowHuellkurve(g, drawing.showEnvelope, drawing.fill, drawing.envelope);
    sub_HkShowTrendkurve(g, drawing.showTrend, drawing.fill, drawing.envelope);
    CopyShownMarks(drawing.envelope, shown);
}

void frmMeas::showStation(const MeasStationView& view)
{
    if (view.station < 0 || view.station >= lvwDeviceList->topLevelItemCount())
        RaiseRuntimeError(kErrSubscript);
    const auto s = static_cast<size_t>(view.station);
    if (m_shown.size() <= s)
        m_shown.resize(s + 1);
    ShownStation& kept = m_shown[s];
    kept.view = view;
    kept.view.drawing.reset();
    kept.dirty = true;
    if (view.drawing)
        kept.cycles.push_back(view.drawing);
    if (!timRedraw->isActive() && !m_unloading)
        timRedraw->start();
}

bool frmMeas::redrawPending() const
{
    return std::any_of(m_shown.begin(), m_shown.end(), [](const ShownStation& s) { return s.dirty; });
}

void frmMeas::redrawStations()
{
    if (m_unloading)
        return;
    const int rows = lvwDeviceList->topLevelItemCount();
    const bool group = deviceGroup().bytGroupActive == 1;
    int16_t transferring = -1;
    for (size_t s = 0; s < m_shown.size(); ++s) {
        ShownStation& kept = m_shown[s];
        if (kept.view.transferring)
            transferring = static_cast<int16_t>(s);
        if (!kept.dirty)
            continue;
        kept.dirty = false;
        const int row = static_cast<int>(s) + 1;
        std::vector<std::shared_ptr<MeasCycleDrawing>> cycles;
        cycles.swap(kept.cycles);
        for (const std::shared_ptr<MeasCycleDrawing>& cycle : cycles)
            drawStationCycle(static_cast<int16_t>(s), *cycle);
        if (kept.view.cycles == kept.shownCycles || row > rows)
            continue;
        kept.shownCycles = kept.view.cycles;
        TrapErrorsHandled(
            [&] {
                QTreeWidgetItem* item = lvwDeviceList->topLevelItem(row - 1);
                const QStringList texts = MeasStationRowTexts(kept.view);
                for (int column = 3; column < kMeasStationColumns; ++column)
                    if (item->text(column) != texts[column - 3])
                        item->setText(column, texts[column - 3]);
                if (group || selectedStationTab() == row)
                    showStatisticChart(static_cast<int16_t>(s));
                sub_MeasSetGraphCaption(*this, static_cast<uint8_t>(row));
                if (row == measModeState().bytSelectedStation)
                    showStationDetails(row);
            },
            [&](const RuntimeError& e) {
                errorInfo().strErrDescription = e.description;
                errorInfo().lngErrNumber = e.number;
                sub_MeasAddMessage(static_cast<int16_t>(s), 143, fkt_SystemGetText(kTextUnknownMeasError));
            });
    }
    sub_MeasShowTransferMarks(*this, transferring);
    if (transferring >= 0)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

}  // namespace tormelle
