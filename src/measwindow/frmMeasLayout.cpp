// The measurement window's layout: the curve graphs of the last-curves page (single and multi-graph
// view), the details toggle, the rule of which graphs show for the selected page, the serving of
// clicks on the graphs, the station switch of the pass, the placing of every area for the window's
// size, and what the engine asks the window to show of its stations.

#include "devices/modStatisticCharts.h"
#include "graph/CStatChart.h"
#include "graph/CWColor.h"
#include "graph/CWGraph.h"
#include "link/modSerialError.h"
#include "curveview/EvaluationIcons.h"
#include "measwindow/frmMeas.h"
#include "measwindow/modMeasDisplay.h"
#include "records/DeviceGroup.h"
#include "records/MeasModeState.h"
#include "records/MeasStationState.h"
#include "settings/modChartLayout.h"
#include "settings/modRegistry.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modSystemForms.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <array>
#include <cmath>

namespace tormelle {

namespace {

constexpr int kTextDetailsHidden = 8604;
constexpr int kTextDetailsShown = 8605;
constexpr int32_t kDetailsHiddenHeight = 2865;
constexpr int32_t kDetailsShownHeight = 8550;
constexpr int32_t kMinimumWidth = 10440;
constexpr int32_t kScreenMargin = 1000;  ///< the shown details leave this much of the screen's height [twips]
constexpr int kCurvePage = 2;
constexpr int kGroupPages[] = {1, 5};
constexpr int kTimePage = 0;
constexpr int kListPage = 6;
constexpr int kRbdPage = 7;
constexpr int kBpdPage = 8;
constexpr int kCells = 8;
/// The pages of tabDetails start below its tab row; places in a page are given from the panel's top.
constexpr double kPageTop = 360;
/// The gap between the cells of the multi-graph grid [twips].
constexpr double kCellGap = 210;

/// The "\Settings" subkey of the program root of the moment, made anew only when the root changes:
/// the layout reads from it every pass.
const QString& settingsKey()
{
    static QString root;
    static QString key;
    const QString now = RegistryProgramRoot();
    if (key.isEmpty() || root != now) {
        root = now;
        key = now + QStringLiteral("\\Settings");
    }
    return key;
}
QString devicesKey() { return RegistryProgramRoot() + QStringLiteral("\\Measmode\\Devices"); }
QString cellsKey() { return MeasmodeDisplayKey() + QStringLiteral("\\Setting0"); }

int32_t readLong(const QString& key, const QString& name, int32_t defaultValue)
{
    return fkt_RegistryReadLong(kHkeyCurrentUser, key, name, defaultValue);
}

/// Where the pages of the panel start below its top [twips] (the tab row's height once laid out).
double pageTop(const QTabWidget* panel)
{
    const int y = panel->widget(0)->mapTo(panel, QPoint(0, 0)).y();
    return y > 0 ? PixelsToTwips(y) : kPageTop;
}

/// Where the pages of the panel that holds the control start below the panel's top [twips].
double panelPageTop(const QWidget* w)
{
    const QTabWidget* panel = nullptr;
    for (const QWidget* p = w->parentWidget(); p && !panel; p = p->parentWidget())
        panel = qobject_cast<const QTabWidget*>(p);
    return panel ? pageTop(panel) : kPageTop;
}

/// Places a control of a page of the panel; the top is given from the panel's top.
void placeInPage(QWidget* w, double left, double top, double width, double height)
{
    SetTwipsGeometry(w, left, top - panelPageTop(w), width, height);
}

double twipsLeft(const QWidget* w) { return PixelsToTwips(w->x()); }
double twipsWidth(const QWidget* w) { return PixelsToTwips(w->width()); }

void setWidth(QWidget* w, double width) { w->resize(TwipsToPixels(width), w->height()); }
void setLeft(QWidget* w, double left) { w->move(TwipsToPixels(left), w->y()); }

}  // namespace

int32_t frmMeas::DetailsHeight() const
{
    return cmdDetails->text() == fkt_SystemGetText(kTextDetailsShown) ? kDetailsShownHeight : kDetailsHiddenHeight;
}

// ---- Curve graphs ---------------------------------------------------------------------------------

void frmMeas::subMeasGraphLayout()
{
    // One look at the store for all values of this layout, and only after a reported change: the
    // layout runs every pass. The values it looks at every pass are read again only once the store
    // may have changed.
    const RegistryReadScope oneLook(RegistryReadScope::kFollowReports);
    LayoutReads& kept = m_layoutReads;
    const std::optional<RegistryStamp> stamp = RegistryFollowedStamp();
    if (!stamp || kept.stamp != stamp) {
        kept.stamp.reset();
        kept.multi.reset();
        kept.changed = static_cast<int16_t>(readLong(MeasmodeDisplayKey(), QStringLiteral("Changed"), 0)) != 0;
        kept.stamp = stamp;
    }
    if (!kept.changed)
        return;
    if (tabDetails->currentIndex() != kCurvePage)
        return;
    if (windowState() & Qt::WindowMinimized)
        return;
    if (!kept.multi || !kept.stamp)
        kept.multi = static_cast<int16_t>(readLong(settingsKey(), QStringLiteral("MeasMultigraphDisplay"), 0)) != 0;
    const bool multi = *kept.multi;
    if (multi != chkMultigraph->isChecked()) {
        chkMultigraph->setChecked(multi);
        chkMultigraph_Click();
    }
    const int32_t d = DetailsHeight();
    const QRect frame = frameGeometry();
    const double w = PixelsToTwips(frame.width());
    const double h = std::round(PixelsToTwips(frame.height()));
    if (!chkMultigraph->isChecked() || measModeState().bytStationCount <= 1) {
        // The single view, which follows the window every pass while "Changed" stays set, needs
        // none of the grid's values.
        placeSingleGraph(w, h, d);
        return;
    }
    const auto groupList = static_cast<uint8_t>(readLong(devicesKey(), QStringLiteral("GroupMode"), 0));
    const auto mode = static_cast<uint8_t>(readLong(MeasmodeDisplayKey() + QStringLiteral("\\Setting0"),
                                                    QStringLiteral("Mode"), 1));
    const auto scaling = static_cast<uint8_t>(readLong(MeasmodeDisplayKey(), QStringLiteral("Scaling"), 1));
    placeMultigraph(mode, scaling == 1, groupList <= 1, w, h, d);
}

double frmMeas::graphHeight(double design) const
{
    // The graphs start 450 twips below the panel's top and end 150 above its bottom, also where the
    // panel ends above a taller status line or the window's frame takes more of its height.
    return std::max(0.0, std::min(design, PixelsToTwips(tabDetails->height()) - 450 - 150));
}

void frmMeas::placeMultigraph(int mode, bool scaling, bool groupList, double w, double h, int32_t d)
{
    const int count = measModeState().bytStationCount;
    // Cell table: a later station with the same cell wins. Cells outside 1 to 8 and stations above
    // the station count (stale values of a longer list) are never placed.
    std::array<int, kCells + 1> cell{};
    int positioned = 0;
    for (int n = 1; n <= kStations; ++n) {
        const auto p = static_cast<int16_t>(readLong(cellsKey(), QStringLiteral("Device%1").arg(n), 0));
        if (p <= 0)
            continue;
        ++positioned;
        if (groupList && positioned <= count && n <= count && p <= kCells)
            cell[static_cast<size_t>(p)] = n;
    }
    m_singlePlacement.valid = false;
    for (CWGraph* g : graph) {
        g->hide();
        g->Axes().Item(1).setVisible(scaling);
        g->Axes().Item(2).setVisible(scaling);
        g->update();
    }
    const auto [rows, columns] = ChartLayoutGridOfMode(mode);
    const int cells = rows * columns;
    if (cells > 0) {
        const double cellWidth = (w - 405 - kCellGap * (columns - 1)) / columns;
        const double cellHeight = (graphHeight(h - d + 5115) - kCellGap * (rows - 1)) / rows;
        for (int i = 1; i <= cells; ++i) {
            const int s = cell[static_cast<size_t>(i)];
            if (s == 0)
                continue;
            const int row = (i - 1) / columns;
            const int column = (i - 1) % columns;
            placeInPage(graph[static_cast<size_t>(s - 1)], 105 + column * (cellWidth + kCellGap),
                        450 + row * (cellHeight + kCellGap), static_cast<float>(cellWidth),
                        static_cast<float>(cellHeight));
        }
    }
    sub_RegistryWriteLong(kHkeyCurrentUser, MeasmodeDisplayKey(), QStringLiteral("Changed"), 0);
    for (int i = 1; i <= cells; ++i) {
        const int s = cell[static_cast<size_t>(i)];
        if (s >= 1 && s <= count) {
            graph[static_cast<size_t>(s - 1)]->show();
            sub_MeasSetGraphCaption(*this, static_cast<uint8_t>(s));
        }
    }
}

bool frmMeas::singleGraphsInPlace(double w, double h, int32_t d, int count, int selected, double top) const
{
    const SinglePlacement& last = m_singlePlacement;
    if (!last.valid || last.w != w || last.h != h || last.d != d || last.count != count || last.selected != selected
        || last.top != top)
        return false;
    // Nothing else moved, showed or hid a graph since: placing them again would change nothing.
    for (int s = 1; s <= count; ++s) {
        const CWGraph* g = graph[static_cast<size_t>(s - 1)];
        if (g->geometry() != last.geometry[static_cast<size_t>(s - 1)] || g->isHidden() != (s != selected))
            return false;
    }
    return true;
}

void frmMeas::placeSingleGraph(double w, double h, int32_t d)
{
    const MeasModeState& mode = measModeState();
    const int count = std::min<int>(mode.bytStationCount, kStations);
    const int selected = mode.bytSelectedStation;
    // The graphs stand on a page of tabDetails: where its pages start, without looking for the panel.
    const double top = count >= 1 ? pageTop(tabDetails) : kPageTop;
    const bool shownInRange = selected >= 1 && selected <= count;
    // A selected station outside the list leaves every graph hidden; the check expects the shown
    // one only when there is one.
    if (!singleGraphsInPlace(w, h, d, count, shownInRange ? selected : 0, top)) {
        m_singlePlacement.valid = false;
        for (int s = 1; s <= count; ++s)
            if (s != selected)
                graph[static_cast<size_t>(s - 1)]->hide();
        for (int s = 1; s <= count; ++s) {
            CWGraph* g = graph[static_cast<size_t>(s - 1)];
            placeInPage(g, 105, 450, w - 405, graphHeight(h - d + 5115));
            g->Axes().Item(1).setVisible(true);
            g->Axes().Item(2).setVisible(true);
        }
        if (shownInRange) {
            CWGraph* shown = graph[static_cast<size_t>(selected - 1)];
            if (shown->isHidden())
                shown->show();
        }
        SinglePlacement& placed = m_singlePlacement;
        placed.w = w;
        placed.h = h;
        placed.d = d;
        placed.count = count;
        placed.selected = shownInRange ? selected : 0;
        placed.top = top;
        for (int s = 1; s <= count; ++s)
            placed.geometry[static_cast<size_t>(s - 1)] = graph[static_cast<size_t>(s - 1)]->geometry();
        placed.valid = true;
    }
    if (!shownInRange)
        return;
    sub_MeasSetGraphCaption(*this, static_cast<uint8_t>(selected));
}

void frmMeas::subMeasServeGraphRequests()
{
    if (bytGraphClickRequest != 0) {
        tabDevice->setCurrentIndex(bytGraphClickRequest - 1);
        bytGraphClickRequest = 0;
    }
    if (bytGraphDblClickRequest == 0)
        return;
    const int requested = bytGraphDblClickRequest;
    if (requested <= kStations && !graph[static_cast<size_t>(requested - 1)]->isHidden()
        && chkMultigraph->isChecked()) {
        chkMultigraph->setChecked(false);
        chkMultigraph_Click();
        tabDevice->setCurrentIndex(requested - 1);
    }
    bytGraphClickRequest = 0;
    bytGraphDblClickRequest = 0;
}

void frmMeas::subMeasApplyDetailTab()
{
    const int page = tabDetails->currentIndex();
    const int s = measModeState().bytSelectedStation;
    mscStatisticGroupAll->setVisible(page == 1);
    mscStatisticGroupAllOverview->setVisible(page == 1);
    if (page == kCurvePage)
        subMeasGraphLayout();
    if (!chkMultigraph->isChecked() && s >= 1 && s <= kStations)
        graph[static_cast<size_t>(s - 1)]->setVisible(page == kCurvePage);
    if (s >= 1 && s <= kClinchStations) {
        const auto i = static_cast<size_t>(s - 1);
        graphRbd[i]->setVisible(page == kRbdPage);
        graphRbdh[i]->setVisible(page == kRbdPage);
        graphBpd[i]->setVisible(page == kBpdPage);
        graphBpdh[i]->setVisible(page == kBpdPage);
    }
}

// ---- Details ---------------------------------------------------------------------------------------

void frmMeas::cmdDetails_Click() { subMeasToggleDetails(); }

void frmMeas::subMeasToggleDetails()
{
    // The caption changes before the height, so that the resize already sees the new state.
    if (cmdDetails->text() == fkt_SystemGetText(kTextDetailsHidden)) {
        sub_FormatSetButtonTextFitting(cmdDetails, fkt_SystemGetText(kTextDetailsShown));
        subMeasShowDetails(true);
        subMeasGraphLayout();
    } else if (cmdDetails->text() == fkt_SystemGetText(kTextDetailsShown)) {
        sub_FormatSetButtonTextFitting(cmdDetails, fkt_SystemGetText(kTextDetailsHidden));
        subMeasShowDetails(false);
    }
}

void frmMeas::subMeasShowDetails(bool show)
{
    const bool several = show && tabDevice->count() > 1;
    chkMultigraph->setVisible(several);
    cmdPlotTuner->setVisible(several);
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    double outer = kDetailsHiddenHeight;
    if (show) {
        const QScreen* s = screen() ? screen() : QApplication::primaryScreen();
        outer = PixelsToTwips(s ? s->availableGeometry().height() : 0) - kScreenMargin;
    }
    const int frameExtra = frameGeometry().height() - height();
    // The least height of the other state gives way; the layout sets that of this one.
    setMinimumHeight(0);
    resize(width(), std::max(1, TwipsToPixels(outer) - frameExtra));
    if (deviceGroup().bytGroupActive != 0) {
        const int32_t page = ColorToBgr(tabDetails->palette().color(QPalette::Window));
        mscStatisticGroupAllOverview->setAxisColor(page);
        mscStatisticGroupOverview->setAxisColor(page);
        tabDetails->setTabVisible(kTimePage, false);
        chkStatisticStacking->hide();
        mscStatisticTime->hide();
    } else {
        for (int p : kGroupPages)
            tabDetails->setTabVisible(p, false);
        for (QWidget* w : std::initializer_list<QWidget*>{chkStatisticGroupStacking, mscStatisticGroup,
                                                          mscStatisticGroupOverview, mscStatisticGroupAll,
                                                          mscStatisticGroupAllOverview})
            w->hide();
    }
    tabDetails->setTabVisible(kListPage, false);
}

// ---- Window layout ---------------------------------------------------------------------------------

void frmMeas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    subMeasFormResize();
}

void frmMeas::subMeasFormResize()
{
    TrapErrorsHandled(
        [&] {
            const double w = PixelsToTwips(frameGeometry().width());
            const double h = PixelsToTwips(frameGeometry().height());
            const int32_t d = DetailsHeight();
            const QSize before = size();
            if (fkt_SystemCheckFormMinSize(this, minimumLayoutWidth(), d, static_cast<int32_t>(std::lround(w)),
                                           static_cast<int32_t>(std::lround(h)))
                != 1) {
                // A window enlarged inside its own resize event may get no second one: lay it out
                // once the enlargement has taken effect.
                if (size() != before)
                    QMetaObject::invokeMethod(this, &frmMeas::subMeasFormResize, Qt::QueuedConnection);
                return 0;
            }
            const double dw = w - kMinimumWidth;
            const double dh = h - d;
            setWidth(lvwDeviceList, w - 1605);
            setWidth(tabDevice, w - 1545);
            mscStatisticTime->resize(TwipsToPixels(w - 405), TwipsToPixels(dh + 5175));
            mscStatisticGroup->resize(TwipsToPixels(w - 2625), TwipsToPixels(dh + 4575));
            mscStatisticGroupOverview->resize(mscStatisticGroup->width(), TwipsToPixels(dh + 4575));
            mscStatisticGroupAll->setGeometry(TwipsToPixels(w - 3120), mscStatisticGroupAll->y(),
                                              mscStatisticGroupAll->width(), TwipsToPixels(dh + 4575));
            mscStatisticGroupAllOverview->setGeometry(mscStatisticGroupAll->x(), mscStatisticGroupAllOverview->y(),
                                                      mscStatisticGroupAllOverview->width(),
                                                      mscStatisticGroupAll->height());
            // The boxes keep their distance from the bottom of a window with the details shown.
            for (QCheckBox* box : {chkStatisticStacking, chkStatisticGroupStacking})
                box->move(box->x(), TwipsToPixels(h + 5220 - kDetailsShownHeight - pageTop(tabDetails)));
            // A chart ends above the stacking box of its page, so that the box covers none of its labels.
            const std::array<std::pair<CStatChart*, QCheckBox*>, 3> aboveBox{{{mscStatisticTime, chkStatisticStacking},
                                                                               {mscStatisticGroup, chkStatisticGroupStacking},
                                                                               {mscStatisticGroupAll, chkStatisticGroupStacking}}};
            for (const auto& [chart, box] : aboveBox)
                chart->resize(chart->width(), std::min(chart->height(), box->y() - chart->y()));
            const std::array<double, 3> grown = frameGrowth(dw);
            setWidth(fraFrame1, 2655 + grown[0]);
            fraFrame2->setGeometry(TwipsToPixels(2760 + grown[0]), fraFrame2->y(), TwipsToPixels(3135 + grown[1]),
                                   fraFrame2->height());
            fraFrame3->setGeometry(TwipsToPixels(6000 + grown[0] + grown[1]), fraFrame3->y(),
                                   TwipsToPixels(2775 + grown[2]), fraFrame3->height());
            setWidth(labRemark, 2610 + grown[2]);
            for (QLabel* picture : {picIO, picIOW, picNIO})
                setLeft(picture, 2280 + grown[0]);
            setLeft(imgTrend, 2145 + grown[0]);
            // Each value column starts a fixed distance after one caption label of its frame.
            const double column1 = std::round(twipsLeft(labDeviceSerial) + twipsWidth(labDeviceSerial) + 300);
            for (QLabel* l : {labStationValue, labDeviceSerialValue, labMeasValuesValue, labResultValue, labTrendValue})
                setLeft(l, column1);
            const double column2 = std::round(twipsLeft(labProgramName) + twipsWidth(labProgramName) + 400);
            for (QLabel* l : {labComponentValue, labChargeValue, labSerialValue, labProgramValue, labProgramNameValue})
                setLeft(l, column2);
            const double column3 = std::round(twipsLeft(labUsedTime) + twipsWidth(labUsedTime) + 400);
            for (QLabel* l : {labCounterValue, labNioCountValue, labUsedTimeValue})
                setLeft(l, column3);
            placeValueLabels();
            // The details panel ends above the status bar; with the details hidden only the top area shows.
            tabDetails->resize(TwipsToPixels(w - 165),
                               std::min(TwipsToPixels(dh + 5715), height() - stbMeas->height() - tabDetails->y()));
            tabDetails->setVisible(d == kDetailsShownHeight);
            // Run chart and histogram of the clinch thickness, stations 1 to 16.
            const int clinch = std::min<int>(measModeState().bytStationCount, kClinchStations);
            const double chartHeight = h / 1.3 + 2505 - d;
            for (int s = 0; s < clinch; ++s) {
                const auto i = static_cast<size_t>(s);
                for (const auto& [run, histogram] : {std::pair{graphRbd[i], graphRbdh[i]}, std::pair{graphBpd[i], graphBpdh[i]}}) {
                    placeInPage(run, 4200, 390, w - 4485, chartHeight);
                    placeInPage(histogram, 4200, PixelsToTwips(run->height()) + 702, w - 4485, chartHeight);
                }
            }
            placeInPage(lvwActions, PixelsToTwips(lvwActions->x()), dh / 2 + 3060, w - 285, dh / 2 + 2625);
            lvwDataTransmit->resize(TwipsToPixels(w - 285), TwipsToPixels(dh / 2 + 2625));
            lvwMessages->resize(TwipsToPixels(w - 285), TwipsToPixels(dh + 5265));
            if (deviceGroup().bytGroupActive == 1)
                lvwGroupResults->resize(TwipsToPixels(w - 285), TwipsToPixels(dh + 5265));

            // The column of buttons; their heights are those of the design.
            const double buttons = w - 1500;
            for (QWidget* b : std::initializer_list<QWidget*>{cmdMeas, cmdHelp, cmdProtocolSearch, cmdMinimize,
                                                              chkMultigraph})
                setLeft(b, buttons);
            setLeft(cmdDetails, w - 1080);
            const double top = PixelsToTwips(cmdMeas->y());
            const double searchTop = top + 375 + 35;
            const double minimizeTop = searchTop + 615 + 35;
            const double helpTop = minimizeTop + 375 + 35;
            const double multiTop = helpTop + 375 + 35;
            cmdProtocolSearch->move(cmdProtocolSearch->x(), TwipsToPixels(searchTop));
            cmdMinimize->move(cmdMinimize->x(), TwipsToPixels(minimizeTop));
            cmdHelp->move(cmdHelp->x(), TwipsToPixels(helpTop));
            cmdDetails->move(cmdDetails->x(), TwipsToPixels(helpTop));
            chkMultigraph->move(chkMultigraph->x(), TwipsToPixels(multiTop));
            const double multiWidth = 635;
            SetTwipsGeometry(cmdPlotTuner, buttons + multiWidth + 35, multiTop, 1335 - multiWidth - 35, 375);
            stbMeas->setGeometry(0, height() - stbMeas->height(), width(), stbMeas->height());
            return 0;
        },
        [](const RuntimeError& e) {
            errorInfo().strErrDescription = e.description;
            errorInfo().lngErrNumber = e.number;
            sub_SerialShowError(e.description, e.number, 0);
            return 0;
        });
}

int32_t frmMeas::minimumLayoutWidth() const
{
    auto width = kMinimumWidth;
    // The multi-graph box and the PlotTuner button stand right of the details' row of tabs; where the
    // tabs of a language need more room than the design width leaves them, the window is wider.
    if (!chkMultigraph->isHidden() && tabDetails->isVisibleTo(this)) {
        const int frameWidth = frameGeometry().width() - this->width();
        const int tabsRight =
            tabDetails->tabBar()->mapTo(this, QPoint(0, 0)).x() + tabDetails->tabBar()->sizeHint().width();
        width = std::max(width, static_cast<int32_t>(std::lround(PixelsToTwips(tabsRight + frameWidth))) + 1500 + 60);
    }
    // The details' values show whole (the trend note alone may be shortened): the window is wider than
    // its design by what the three frames lack together (and a pixel of rounding per frame).
    const std::array<double, 3> lacks = frameLacks();
    const double lacking = lacks[0] + lacks[1] + lacks[2];
    if (lacking > 0.0)
        width = std::max(width, kMinimumWidth + static_cast<int32_t>(std::ceil(lacking)) + 3 * 15);
    return width;
}

std::array<double, 3> frmMeas::frameLacks() const
{
    std::array<double, 3> lacks{};
    const auto lack = [](double& frame, const QLabel* l, double edge) {
        if (!l->text().isEmpty())
            frame = std::max(frame, twipsLeft(l) + PixelsToTwips(l->sizeHint().width() + 1) - edge);
    };
    for (const QLabel* l : {labStationValue, labDeviceSerialValue, labMeasValuesValue})
        lack(lacks[0], l, 2655 - 120);
    lack(lacks[0], labResultValue, 2280 - 60);
    for (const QLabel* l : {labComponentValue, labChargeValue, labSerialValue, labProgramValue, labProgramNameValue})
        lack(lacks[1], l, 3135 - 120);
    for (const QLabel* l : {labCounterValue, labNioCountValue, labUsedTimeValue})
        lack(lacks[2], l, 2775 - 120);
    return lacks;
}

std::array<double, 3> frmMeas::frameGrowth(double dw) const
{
    // Each frame first takes what its values lack at its design width, and the three share the rest
    // alike: a frame whose captions and values are long in a language takes the room of the others
    // before the window grows.
    const std::array<double, 3> lacks = frameLacks();
    const double lacking = lacks[0] + lacks[1] + lacks[2];
    std::array<double, 3> grown{};
    for (size_t i = 0; i < grown.size(); ++i) {
        if (dw >= lacking)
            grown[i] = lacks[i] + (dw - lacking) / 3;
        else if (dw <= 0.0)
            grown[i] = dw / 3;  // below the least width, until the window is enlarged
        else
            grown[i] = dw * lacks[i] / lacking;
    }
    return grown;
}

void frmMeas::placeValueLabels()
{
    // Each value label takes its row from the value column to the frame's inner edge (the caption
    // labels' margin of 120 twips), or to the picture at the end of its row.
    const int margin = TwipsToPixels(120);
    const int gap = TwipsToPixels(60);
    auto toEdge = [](QLabel* l, int right) {
        l->resize(std::max(0, right - l->x()), l->fontMetrics().height());
    };
    for (QLabel* l : {labStationValue, labDeviceSerialValue, labMeasValuesValue})
        toEdge(l, fraFrame1->width() - margin);
    toEdge(labResultValue, picIO->x() - gap);
    labTrendValue->resize(std::max(0, imgTrend->x() - gap - labTrendValue->x()), labTrendValue->height());
    for (QLabel* l : {labComponentValue, labChargeValue, labSerialValue, labProgramValue, labProgramNameValue})
        toEdge(l, fraFrame2->width() - margin);
    for (QLabel* l : {labCounterValue, labNioCountValue, labUsedTimeValue})
        toEdge(l, fraFrame3->width() - margin);
}

// ---- Station switch and the stacking boxes --------------------------------------------------------

void frmMeas::subMeasSwitchStation(int selected)
{
    MeasModeState& mode = measModeState();
    const int old = mode.bytSelectedStation;
    sub_MeasSetTransferState(*this, -1, 1);
    if (!chkMultigraph->isChecked()) {
        if (old >= 1 && old <= kStations)
            graph[static_cast<size_t>(old - 1)]->hide();
        if (selected <= kStations) {
            graph[static_cast<size_t>(selected - 1)]->show();
            sub_MeasSetGraphCaption(*this, static_cast<uint8_t>(selected));
        }
    }
    if (old >= 1 && old <= kClinchStations)
        for (CWGraph* g : {graphRbd[static_cast<size_t>(old - 1)], graphBpd[static_cast<size_t>(old - 1)],
                           graphRbdh[static_cast<size_t>(old - 1)], graphBpdh[static_cast<size_t>(old - 1)]})
            g->hide();
    if (deviceGroup().bytGroupActive == 1)
        sub_DataShowStatisticGroupChart(this);
    else
        sub_DataShowStatisticTimeChart(static_cast<int16_t>(Val(stationRowItem(selected, 1))), this);
    sub_MeasShowStationDetails(*this, static_cast<uint8_t>(selected));
    sub_MeasShowDataActions(*this);
    mode.bytSelectedStation = static_cast<uint8_t>(selected);
    subMeasApplyDetailTab();
}

void frmMeas::chkStatisticStacking_Click()
{
    if (deviceGroup().bytGroupActive == 1)
        return;
    // Outside group mode the stations are the device slots in order.
    const int tab = tabDevice->currentIndex() + 1;
    const MeasStationState& st = measStationState();
    if (tab >= 1 && tab - 1 <= st.arrDevice.uboundOrZero() && st.arrDevice.isAllocated())
        sub_DataShowStatisticTimeChart(st.arrDevice(tab - 1), this);
}

void frmMeas::chkStatisticGroupStacking_Click() { sub_DataShowStatisticGroupChart(this); }

void frmMeas::tabDetails_Click() { subMeasApplyDetailTab(); }

void frmMeas::setTransferPicture(bool shown)
{
    imgDatenuebertragung->setVisible(shown);
    stbMeasPanel[1]->setProperty("Picture", shown ? 1 : 0);
}

// ---- What the engine shows through the window -----------------------------------------------------

void frmMeas::showStationDetails(int row)
{
    sub_MeasShowStationDetails(*this, static_cast<uint8_t>(row));
    // Values wider than the window leaves them widen it (its least size keeps them whole).
    if (PixelsToTwips(frameGeometry().width()) < minimumLayoutWidth())
        subMeasFormResize();
}

void frmMeas::showStatisticChart(int16_t station) { sub_DataShowStatisticChart(*this, station); }

void frmMeas::showStatisticGroupChart() { sub_DataShowStatisticGroupChart(this); }

void frmMeas::showStatisticGroupOverview() { sub_DataShowStatisticGroupOverview(*this); }

void frmMeas::showStatisticGroupAllOverview(const QString& result)
{
    sub_DataShowStatisticGroupAllOverview(*this, result);
}

void frmMeas::setGroupPagePicture(int image)
{
    constexpr int kGroupPage = 1;
    constexpr int kSize = 16;
    QPixmap picture;
    if (image == 2) {
        // The round under way with a good first member: the good picture, faded.
        picture = QPixmap(kSize, kSize);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setOpacity(0.45);
        p.drawPixmap(0, 0, EvaluationResultIcon(EvaluationIcon::Io, kSize));
    } else if (image == 3) {
        picture = EvaluationResultIcon(EvaluationIcon::Io, kSize);
    } else if (image == 4) {
        picture = EvaluationResultIcon(EvaluationIcon::Nio, kSize);
    }
    if (kGroupPage < tabDetails->count())
        tabDetails->setTabIcon(kGroupPage, picture.isNull() ? QIcon() : QIcon(picture));
}

void frmMeas::addGroupResult(const QString& time, const QString& result, const QString& description,
                             const QString& roundTime, const QString& partSerial)
{
    subMeasAddGroupResult(*this, time, result, description, roundTime, partSerial);
}

}  // namespace tormelle
