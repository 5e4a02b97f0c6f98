#pragma once
// What the measurement engine needs of the measurement window and of the main window around it.
// The engine is headless; the measurement window registers itself here while it is loaded, and
// start-up installs the hooks that load it and show or hide the main window. Tests put an in-memory
// window in (RecordingMeasWindow).

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace tormelle {

/// The controls of the measurement window that the engine fills and reads.
class MeasWindowAccess {
public:
    virtual ~MeasWindowAccess() = default;

    // lvwMessages: date and time, message line.
    virtual int messageCount() = 0;
    virtual void clearMessages() = 0;
    /// Adds a row, selects it, scrolls it into view and sizes the columns to contents and header.
    virtual void addMessage(const QString& dateTime, const QString& line) = 0;

    // lvwDeviceList: one row per station (rows from 1; item 0 the row text, sub-items 1 to 14).
    virtual int stationRowCount() = 0;
    virtual void clearStationRows() = 0;
    virtual void addStationRow(const QStringList& items) = 0;
    /// Item `column` of row `row`; a row or column that does not exist raises run-time error 9.
    virtual QString stationRowItem(int row, int column) = 0;
    /// Sets item `column` of row `row`; a row or column that does not exist raises run-time error 9.
    virtual void setStationRowItem(int row, int column, const QString& text) = 0;

    // tabDevice: one tab per station, numbered from 1.
    virtual void clearStationTabs() = 0;
    virtual void addStationTab(const QString& caption) = 0;
    /// Number of the selected station tab (from 1), 0 when there is none.
    virtual int selectedStationTab() = 0;

    /// timMeasure on or off.
    virtual void setMeasureTimer(bool on) = 0;
    /// The curve graphs of stations 1 to count made ready for a run (colours, annotations, plots).
    virtual void prepareGraphs(int stationCount) = 0;
    /// The window's mouse pointer: hourglass (true) or the default.
    virtual void setBusyPointer(bool busy) = 0;
    /// Draws the cycle just fetched into the station's graph (graph1 … graph32 for stations 0 …):
    /// the measured curve when `curve`; the evaluation windows with the cycle's values when
    /// `windows`, else the windows switched off; the envelope and the trend band shown (-1) or
    /// hidden (0), filled as `fill` says.
    virtual void showStationCycle(int16_t station, bool curve, bool windows, int16_t showEnvelope,
                                  int16_t showTrend, uint8_t fill) = 0;

    // What the window shows of the stations after a cycle (an in-memory window shows nothing).
    /// Transfer indicator and state icons: station -1 all stations, state an icon number (1 idle, 3 transfer).
    virtual void setTransferState(int16_t station, uint8_t state) { (void)station, (void)state; }
    /// Caption of the curve graph of row `row` (from 1) from that station's row.
    virtual void setGraphCaption(int row) { (void)row; }
    /// The detail panel of the station of row `row` (from 1).
    virtual void showStationDetails(int row) { (void)row; }
    /// The clinch thickness charts of a station (0 to 15) at its first value of a thickness (`bpd`
    /// false: RBD, true: BPD) after a start or a reset: the run chart's bands and the histogram's
    /// plots set up, the value as measured charted.
    virtual void setUpClinchChart(int16_t station, bool bpd, float measured) { (void)station, (void)bpd, (void)measured; }
    /// The clinch thickness charts after every value: the charted value (the value, or the marker
    /// below the lower limit for a cycle without one), axes and bands from the station's cached limits
    /// and `step`, the histogram from the station's classes.
    virtual void updateClinchChart(int16_t station, bool bpd, float charted, float step)
    {
        (void)station, (void)bpd, (void)charted, (void)step;
    }
    /// The statistics chart of the station (0-based): its device's hourly chart, or the group charts.
    virtual void showStatisticChart(int16_t station) { (void)station; }
    /// The group charts of the window.
    virtual void showStatisticGroupChart() {}
    /// The overview of the members' last results in the current group cycle.
    virtual void showStatisticGroupOverview() {}
    /// The overview of the last group result ("IO…", "NI…" or empty).
    virtual void showStatisticGroupAllOverview(const QString& result) { (void)result; }
    /// The picture of the group page of the details (the second page): 2 the first member good,
    /// 3 the group good, 4 not good.
    virtual void setGroupPagePicture(int image) { (void)image; }
    /// One row of the group result list: time, result word, description, round time, part serial number.
    virtual void addGroupResult(const QString& time, const QString& result, const QString& description,
                                const QString& roundTime, const QString& partSerial)
    {
        (void)time, (void)result, (void)description, (void)roundTime, (void)partSerial;
    }
};

/// The loaded measurement window, nullptr when none is loaded.
MeasWindowAccess* measWindow();
/// Registered by the measurement window at its load and cleared (nullptr) at its unload.
void setMeasWindow(MeasWindowAccess* window);

/// The hooks that reach the windows above the engine. An empty hook does nothing.
struct MeasModeHooks {
    std::function<void()> loadMeasWindow;       ///< creates and loads frmMeas (its load initialises the run)
    std::function<void()> unloadMeasWindow;     ///< unloads frmMeas when it is loaded
    std::function<void()> raiseMeasWindow;      ///< shows a loaded frmMeas and brings it to the front
    std::function<void(bool)> showMainWindow;   ///< shows (true) or hides the main window
    std::function<void(bool)> mainBusyPointer;  ///< the main window's pointer: hourglass (true) or default
    std::function<void()> refreshMainWindow;    ///< the main window redrawn after a hidden state
    /// The data actions of a fetched cycle (protocol file, plug-ins), given the device slot, the
    /// station and the cycle's error code.
    std::function<void(int16_t slot, int16_t station, int32_t errorCode)> runDataActions;
};

MeasModeHooks& measModeHooks();
void resetMeasModeHooks();

/// An in-memory measurement window for headless runs and tests: keeps what the engine writes.
class RecordingMeasWindow : public MeasWindowAccess {
public:
    int messageCount() override { return static_cast<int>(messages.size()); }
    void clearMessages() override { messages.clear(); }
    void addMessage(const QString& dateTime, const QString& line) override { messages.append({dateTime, line}); }
    int stationRowCount() override { return static_cast<int>(rows.size()); }
    void clearStationRows() override { rows.clear(); }
    void addStationRow(const QStringList& items) override;
    QString stationRowItem(int row, int column) override;
    void setStationRowItem(int row, int column, const QString& text) override;
    void clearStationTabs() override { tabs.clear(); }
    void addStationTab(const QString& caption) override { tabs.append(caption); }
    int selectedStationTab() override { return tabs.isEmpty() ? 0 : selectedTab; }
    void setMeasureTimer(bool on) override { measureTimerOn = on; }
    void prepareGraphs(int stationCount) override { preparedGraphs = stationCount; }
    void setBusyPointer(bool busy) override { busyPointer = busy; }
    void showStationCycle(int16_t station, bool curve, bool windows, int16_t showEnvelope, int16_t showTrend,
                          uint8_t fill) override
    {
        shownCycles.append({station, curve, windows, showEnvelope, showTrend, fill});
    }
    void setTransferState(int16_t station, uint8_t state) override
    {
        displayCalls.append(QStringLiteral("transfer %1 %2").arg(station).arg(state));
    }
    void setGraphCaption(int row) override { displayCalls.append(QStringLiteral("caption %1").arg(row)); }
    void showStationDetails(int row) override { displayCalls.append(QStringLiteral("details %1").arg(row)); }
    void showStatisticChart(int16_t station) override { displayCalls.append(QStringLiteral("chart %1").arg(station)); }
    void showStatisticGroupChart() override { displayCalls.append(QStringLiteral("group chart")); }
    void showStatisticGroupOverview() override { displayCalls.append(QStringLiteral("group overview")); }
    void showStatisticGroupAllOverview(const QString& result) override
    {
        displayCalls.append(QStringLiteral("group result ") + result);
    }
    void setGroupPagePicture(int image) override { displayCalls.append(QStringLiteral("group picture %1").arg(image)); }
    void addGroupResult(const QString& time, const QString& result, const QString& description,
                        const QString& roundTime, const QString& partSerial) override
    {
        groupResults.append({time, result, description, roundTime, partSerial});
    }
    void setUpClinchChart(int16_t station, bool bpd, float measured) override
    {
        displayCalls.append(QStringLiteral("clinch set-up %1 %2 %3")
                                .arg(station)
                                .arg(bpd ? "BPD" : "RBD")
                                .arg(QString::number(measured, 'g', 6)));
    }
    void updateClinchChart(int16_t station, bool bpd, float charted, float step) override
    {
        displayCalls.append(QStringLiteral("clinch update %1 %2 %3 %4")
                                .arg(station)
                                .arg(bpd ? "BPD" : "RBD")
                                .arg(QString::number(charted, 'g', 6))
                                .arg(QString::number(step, 'g', 6)));
    }

    QStringList displayCalls;      ///< the display calls in order ("transfer -1 1", "caption 1", "group chart", …)
    QList<QStringList> messages;   ///< {date and time, line} per row
    QList<QStringList> rows;       ///< items 0 to 14 per station row
    QList<QStringList> groupResults;  ///< {time, result, description, round time, part serial} per group row
    QStringList tabs;              ///< station tab captions
    int selectedTab = 1;
    bool measureTimerOn = false;
    int preparedGraphs = 0;
    bool busyPointer = false;
    /// One drawn cycle as showStationCycle received it.
    struct ShownCycle {
        int16_t station;
        bool curve;
        bool windows;
        int16_t showEnvelope;
        int16_t showTrend;
        uint8_t fill;
    };
    QList<ShownCycle> shownCycles;
};

}  // namespace tormelle
