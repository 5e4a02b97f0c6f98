#pragma once
// The measurement window. Its life is the life of measurement mode: the mode start loads it, its
// load prepares every instrument and station, its 1 ms pass pumps the PLC port and runs one
// measurement tick, and its quit timer ends the run by releasing the instruments and unloading it.
// While it is open the main window is hidden. Its view state is kept in the registry store's
// "\Settings" values.

#include "measmode/MeasWindowAccess.h"
#include "settings/modRegistry.h"

#include <QDateTime>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTabBar;
class QTabWidget;
class QTimer;
class QTreeWidget;

namespace tormelle {

class CStatChart;
class CWGraph;

class frmMeas : public QWidget, public MeasWindowAccess {
    Q_OBJECT
public:
    static constexpr int kStations = 32;        ///< curve graphs graph1 … graph32
    static constexpr int kPassMs = 1;           ///< the pass while measurement mode runs [ms]
    /// The pass while paused: it only serves the PLC line (which the main window polls every
    /// 300 ms), so it need not wake the program a thousand times a second [ms].
    static constexpr int kPausedPassMs = 100;
    static constexpr int kClinchStations = 16;  ///< clinch graphs of stations 1 … 16
    static constexpr int kDesignWidth = 10320;  ///< client width at design [twips]
    static constexpr int kDesignHeight = 8085;  ///< client height at design [twips]

    explicit frmMeas(QWidget* parent = nullptr);
    ~frmMeas() override;

    /// Creates and loads the window (the mode start); nothing when one is loaded already.
    static void Load();
    /// The start's wait window (frmMeasInitInfo): shown (true) or ended (false); the load of this
    /// window takes over one that is shown and ends it when the run begins.
    static void ShowStartWait(bool show);
    /// The wait window's line for the `station`-th (from 1) of `count` stations asked, and its bar.
    static void ShowStartProgress(int station, int count, const QString& text);
    /// The loaded window, nullptr when none.
    static frmMeas* instance();
    /// How the protocol search starts the second instance (program, arguments); tests replace it.
    static void setProgramStarter(std::function<bool(const QString&, const QStringList&)> starter);

    // ---- Top area ----
    QTabBar* tabDevice;
    QGroupBox* fraFrame1;
    QGroupBox* fraFrame2;
    QGroupBox* fraFrame3;
    QLabel *labStation, *labStationValue, *labDeviceSerial, *labDeviceSerialValue, *labMeasValues,
        *labMeasValuesValue, *labResult, *labResultValue, *labTrend, *labTrendValue;
    QLabel *picIO, *picIOW, *picNIO, *imgTrend;
    QLabel *labComponent, *labComponentValue, *labCharge, *labChargeValue, *labSerial, *labSerialValue, *labProgram,
        *labProgramValue, *labProgramName, *labProgramNameValue;
    QLabel *labCounter, *labCounterValue, *labNioCount, *labNioCountValue, *labUsedTime, *labUsedTimeValue, *labRemark;
    QPushButton* cmdMeas;
    QPushButton* cmdProtocolSearch;
    QPushButton* cmdMinimize;
    QPushButton* cmdHelp;
    QPushButton* cmdDetails;
    QCheckBox* chkMultigraph;
    QPushButton* cmdPlotTuner;

    // ---- Details ----
    QTabWidget* tabDetails;
    CStatChart* mscStatisticTime;
    QCheckBox* chkStatisticStacking;
    QPlainTextEdit* txtLastResultGroupStatistic;
    CStatChart* mscStatisticGroupOverview;
    CStatChart* mscStatisticGroup;
    CStatChart* mscStatisticGroupAllOverview;
    CStatChart* mscStatisticGroupAll;
    QCheckBox* chkStatisticGroupStacking;
    std::array<CWGraph*, kStations> graph{};             ///< graph1 … graph32
    QTreeWidget* lvwDataTransmit;
    QTreeWidget* lvwActions;
    QTreeWidget* lvwMessages;
    QTreeWidget* lvwGroupResults;
    QTreeWidget* lvwDeviceList;
    QGroupBox* fraRbdStandardabweichung;
    QGroupBox* fraBpdStandardabweichung;
    std::array<CWGraph*, kClinchStations> graphRbd{};    ///< graphRbd1 … 16
    std::array<CWGraph*, kClinchStations> graphRbdh{};
    std::array<CWGraph*, kClinchStations> graphBpd{};
    std::array<CWGraph*, kClinchStations> graphBpdh{};
    QStatusBar* stbMeas;
    std::array<QLabel*, 4> stbMeasPanel{};               ///< panels 1 … 4
    QLabel* imgDatenuebertragung;                        ///< panel 2's transfer picture

    // ---- Timers ----
    QTimer* timMeasure;       ///< 1 ms, the measurement pass
    QTimer* timFormQuit;      ///< 500 ms, caption and stop sequence
    QTimer* timPassedTime;    ///< 1000 ms, status bar and disk watch
    QTimer* timConfigGraph;   ///< 500 ms, starts the chart program when asked

    // ---- Fields ----
    QDateTime dtmStartTime;
    int16_t intPlotTunerRequest = 0;
    uint8_t bytGraphClickRequest = 0;
    uint8_t bytGraphDblClickRequest = 0;
    uint8_t bytDetailsStation = 0;  ///< the station (from 1) whose details were shown last; 0 none
    /// The "CaptionColor" property each curve graph was given last (none before the first): the
    /// caption is written every pass, the property only when its colour changes.
    std::array<std::optional<int32_t>, kStations> captionColorProperty{};

    // ---- Events ----
    void Form_Load();
    void Form_Unload();
    void cmdMeas_Click();
    void cmdMinimize_Click();
    void cmdProtocolSearch_Click();
    void cmdHelp_Click();
    void cmdPlotTuner_Click();
    void chkMultigraph_Click();
    void chkStatisticStacking_Click();
    void chkStatisticGroupStacking_Click();
    void tabDetails_Click();
    void cmdDetails_Click();
    void timMeasure_Timer();
    /// Arms the next pass: at once while running, after a pause while paused.
    void armPass();
    void timFormQuit_Timer();
    void timPassedTime_Timer();
    void timConfigGraph_Timer();
    void subMeasLoadAllFormResStrings();

    // ---- Layout ----
    /// Lays the curve graphs out (single or multi-graph view) while "Changed" asks for it.
    void subMeasGraphLayout();
    /// Serves the clicks and double clicks recorded on the curve graphs.
    void subMeasServeGraphRequests();
    /// Which graphs show for the selected page of tabDetails.
    void subMeasApplyDetailTab();
    /// cmdDetails: shows the details when hidden, else hides them.
    void subMeasToggleDetails();
    /// Shows (true) or hides the details by the window's height; hides the pages that do not apply.
    void subMeasShowDetails(bool show);
    /// Keeps the minimum size and places every area for the window's size.
    void subMeasFormResize();
    /// The details reference height [twips]: 8550 while the details show, else 2865.
    int32_t DetailsHeight() const;
    /// The station switch of the pass: from bytSelectedStation to the station of the selected tab.
    void subMeasSwitchStation(int selected);
    /// Status-bar panel 2's transfer picture shown or hidden.
    void setTransferPicture(bool shown);

    /// Panel 3's text for the data folder's drive (free share, free and total MB, drive name); an
    /// empty text when the free space cannot be read. freeMb is the unrounded free space in MB.
    static QString DiskSpaceText(const QString& dataDir, double* freeMb, int32_t* freeShare);

    // ---- MeasWindowAccess ----
    int messageCount() override;
    void clearMessages() override;
    void addMessage(const QString& dateTime, const QString& line) override;
    int stationRowCount() override;
    void clearStationRows() override;
    void addStationRow(const QStringList& items) override;
    QString stationRowItem(int row, int column) override;
    void clearStationTabs() override;
    void addStationTab(const QString& caption) override;
    void setMeasureTimer(bool on) override;
    void prepareGraphs(int stationCount) override;
    /// Keeps the station's view and draws the cycle it brings; the rest shows at the next redraw.
    void showStation(const MeasStationView& view) override;
    void setUpClinchChart(int16_t station, bool bpd, float measured) override;
    void updateClinchChart(int16_t station, bool bpd, float charted, float step) override;
    void showStatisticGroupChart() override;
    void showStatisticGroupOverview() override;
    void showStatisticGroupAllOverview(const QString& result) override;
    void setGroupPagePicture(int image) override;
    void addGroupResult(const QString& time, const QString& result, const QString& description,
                        const QString& roundTime, const QString& partSerial) override;

    // ---- What the redraw shows ----
    /// The redraw of the stations reported since the last one: at most one per screen frame [ms].
    static constexpr int kRedrawMs = 16;
    QTimer* timRedraw;  ///< single shot: the stations' redraw, started by a report
    /// True while reported stations wait for their redraw.
    bool redrawPending() const;
    /// Shows what changed at the reported stations: their rows, captions, details and charts, the
    /// transfer marks and the pointer. Runs from timRedraw, never inside a report.
    void redrawStations();
    /// Sets item `column` of row `row`; a row or column that does not exist raises run-time error 9.
    void setStationRowItem(int row, int column, const QString& text);
    /// Number of the selected station tab (from 1), 0 when there is none.
    int selectedStationTab();
    /// The detail panel of the station of row `row` (from 1).
    void showStationDetails(int row);
    /// The statistics chart of the station (0-based): its device's hourly chart, or the group charts.
    void showStatisticChart(int16_t station);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString captionText() const;
    void buildTopArea();
    void buildDetails();
    /// The height of the curve graphs' area [twips]: as designed, at most what the details panel shows.
    double graphHeight(double design) const;
    /// The least outer width [twips] at which the window can be laid out: the design width, or more
    /// where the details' tabs would reach under the buttons beside them or a value of the details
    /// would not show whole.
    int32_t minimumLayoutWidth() const;
    /// What each of the three station frames lacks at its design width for its values to show whole
    /// [twips]: none where they do.
    std::array<double, 3> frameLacks() const;
    /// How much wider than designed each station frame is when the window is `dw` twips wider than its
    /// design least width [twips].
    std::array<double, 3> frameGrowth(double dw) const;
    /// Gives each value label of the station frames the width of its row.
    void placeValueLabels();
    void placeMultigraph(int mode, bool scaling, bool groupList, double w, double h, int32_t d);
    void placeSingleGraph(double w, double h, int32_t d);
    /// True when the single view's graphs stand as its last placement left them, for the same window
    /// size, details height, station count, selected station and page top.
    bool singleGraphsInPlace(double w, double h, int32_t d, int count, int selected, double top) const;

    /// The single view's last placement: what it was made for and where it left each graph. The
    /// layout runs every pass while "Changed" stays set; a placement that would change nothing is
    /// not made again.
    struct SinglePlacement {
        bool valid = false;      ///< false until a placement and after any multi-graph placement
        double w = 0;            ///< window width [twips]
        double h = 0;            ///< window height [twips]
        int32_t d = 0;           ///< details height [twips]
        int count = 0;           ///< stations placed
        int selected = 0;        ///< the station shown
        double top = 0;          ///< top of the curve page in its panel [twips]
        std::array<QRect, kStations> geometry{};  ///< each graph's geometry after the placement
    };
    SinglePlacement m_singlePlacement;
    /// The store's values that every pass of the layout looks at, as read under one stamp of the
    /// store: read again only once the store may have changed.
    struct LayoutReads {
        std::optional<RegistryStamp> stamp;  ///< none: nothing kept (or the store is read live)
        bool changed = false;                ///< "Changed" of the display settings is set
        std::optional<bool> multi;           ///< the multi-graph view is chosen, once read
    };
    LayoutReads m_layoutReads;
    /// Draws a cycle fetched at the station into its graph, from the cycle's own record.
    void drawStationCycle(int16_t station, MeasCycleDrawing& drawing);
    /// What the window shows of a station: the view last reported and how far it is shown.
    struct ShownStation {
        MeasStationView view;
        bool dirty = false;    ///< reported since the last redraw
        int32_t shownCycles = 0;  ///< the view's cycle count when its values were last shown
        /// The cycles reported since the last redraw, oldest first: each goes into the graph's ring.
        std::vector<std::shared_ptr<MeasCycleDrawing>> cycles;
    };
    std::vector<ShownStation> m_shown;
    bool m_inPass = false;   ///< a pass of timMeasure runs
    bool m_passDue = false;  ///< timMeasure fell due while a pass ran
    bool m_passKept = false; ///< the link keeps a pass of timMeasure until its exchange ends
    /// What the graphs' layout follows besides the store, as the pass last saw it.
    struct LayoutKey {
        QSize frame;
        QString details;  ///< cmdDetails' text: the details shown or hidden
        int page = 0;
        QRect pages;
        Qt::WindowStates state;
        bool multi = false;
        int selected = 0;
        int count = 0;
    };
    LayoutKey m_layoutKey;
    bool m_layoutKeyKnown = false;  ///< m_layoutKey holds what a pass saw
    /// False when the layout would change nothing: nothing it follows changed since the last pass,
    /// and the single view stands as placed (or "Changed" is not set).
    bool layoutMayHaveChanged();
    bool m_unloading = false;
    bool m_resizing = false;
    bool m_messagesMarked = false;
};

}  // namespace tormelle
