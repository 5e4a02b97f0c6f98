#pragma once
// What the measurement engine needs of the measurement window and of the main window around it.
// The engine is headless; the measurement window registers itself here while it is loaded, and
// start-up installs the hooks that load it and show or hide the main window. Tests put an in-memory
// window in (RecordingMeasWindow).

#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tormelle {

/// A cycle just fetched as the station's graph shows it: the measured curve when `curve`; the
/// evaluation windows with the cycle's values when `windows`, else the windows switched off; the
/// envelope and the trend band shown (-1) or hidden (0), filled as `fill` says. It carries what the
/// drawing reads (the cycle, the program it was judged by, the envelope and trend data), taken when
/// the engine reports it, so that the window draws it later, whatever the engine reads next.
struct MeasCycleDrawing {
    bool curve = false;
    bool windows = false;
    int16_t showEnvelope = 0;
    int16_t showTrend = 0;
    uint8_t fill = 1;
    MeasCycleData cycle;
    ProgramModel program;
    EnvelopeEditState envelope;
};

/// Takes the cycle just fetched, with the program and the envelope data, for a drawing.
std::shared_ptr<MeasCycleDrawing> MakeMeasCycleDrawing();

/// What the measurement window shows of one station: the state of its row, the values of its last
/// fetched cycle, and the cycle just fetched while it is there. The engine reports a station whenever
/// something of it changed; the window keeps what it shows and redraws what differs later.
struct MeasStationView {
    int16_t station = 0;        ///< from 0; its row, tab and graph are station + 1
    bool transferring = false;  ///< a cycle of the station is being fetched (transfer mark, hourglass)
    int32_t cycles = 0;         ///< cycles delivered at the station this run; the values below are the last one's
    int16_t programNo = 0;
    QString programName;
    QString component;
    QString charge;
    QString partSerial;
    QString result;             ///< the cycle's result word ("IO", "NIO", …)
    int16_t receivedCount = 0;  ///< curve points received
    int16_t pointCount = 0;     ///< curve points announced
    double turnSeconds = 0;     ///< the station's turn: poll, fetch and acknowledge [s]
    QString nioCounter;
    QString pieceCounter;
    QString trend;              ///< the trend warning with the windows it names, empty when none
    QString remark;             ///< the remark of the station's instrument
    /// The cycle just fetched, to be drawn into the station's graph: only in the report that brings
    /// it, else empty. The window keeps it until it has drawn it.
    std::shared_ptr<MeasCycleDrawing> drawing;
};

/// Columns 3 to 14 of a station's row in the station list, from its view (at index column - 3).
QStringList MeasStationRowTexts(const MeasStationView& view);
/// Columns of the station list: the row text and sub-items 1 to 14.
inline constexpr int kMeasStationColumns = 15;

/// What the engine needs of the measurement window.
class MeasWindowAccess {
public:
    virtual ~MeasWindowAccess() = default;

    // lvwMessages: date and time, message line.
    virtual int messageCount() = 0;
    virtual void clearMessages() = 0;
    /// Adds a row, selects it, scrolls it into view and sizes the columns to contents and header.
    virtual void addMessage(const QString& dateTime, const QString& line) = 0;

    // The station list and tabs as the start fills them (rows from 1; item 0 the row text, sub-items
    // 1 to 14), one tab per station.
    virtual int stationRowCount() = 0;
    virtual void clearStationRows() = 0;
    virtual void addStationRow(const QStringList& items) = 0;
    /// Item `column` of row `row`; a row or column that does not exist raises run-time error 9.
    virtual QString stationRowItem(int row, int column) = 0;
    virtual void clearStationTabs() = 0;
    virtual void addStationTab(const QString& caption) = 0;

    /// The measurement pass on (armed) or off.
    virtual void setMeasureTimer(bool on) = 0;
    /// The curve graphs of stations 1 to count made ready for a run (colours, annotations, plots).
    virtual void prepareGraphs(int stationCount) = 0;

    /// What changed at a station. The window takes the view (and the cycle it brings) and shows it at
    /// its next redraw, never within this call. A station without a row raises run-time error 9.
    virtual void showStation(const MeasStationView& view) = 0;

    // Clinch thickness and group mode.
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

/// The engine's view of a station as it last reported it (made empty for a station not seen yet).
MeasStationView& measStationView(int16_t station);
/// Every station's view forgotten (the start of a run).
void resetMeasStationViews();
/// Reports the station's view to the loaded window, with the cycle just fetched when `drawing` is
/// given. A window that cannot show the station leaves it out: a mark is never worth a failed fetch.
void reportMeasStation(int16_t station, std::shared_ptr<MeasCycleDrawing> drawing = {});

/// The hooks that reach the windows above the engine. An empty hook does nothing.
struct MeasModeHooks {
    std::function<void()> loadMeasWindow;       ///< creates and loads frmMeas (its load initialises the run)
    std::function<void()> unloadMeasWindow;     ///< unloads frmMeas when it is loaded
    std::function<void()> raiseMeasWindow;      ///< shows a loaded frmMeas and brings it to the front
    std::function<void(bool)> showMainWindow;   ///< shows (true) or hides the main window
    std::function<void(bool)> mainBusyPointer;  ///< the main window's pointer: hourglass (true) or default
    std::function<void()> refreshMainWindow;    ///< the main window redrawn after a hidden state
    /// The start's wait window: shown (true) from the first exchange of the start, ended (false) when
    /// the start is refused (the measurement window's load ends it when the run begins).
    std::function<void(bool show)> showStartWait;
    /// The wait window's line for the station being asked now, the `station`-th (from 1) of `count`:
    /// its bar shows how far the start has come.
    std::function<void(int station, int count, const QString& text)> startProgress;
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
    void clearStationTabs() override { tabs.clear(); }
    void addStationTab(const QString& caption) override { tabs.append(caption); }
    void setMeasureTimer(bool on) override { measureTimerOn = on; }
    void prepareGraphs(int stationCount) override { preparedGraphs = stationCount; }
    /// Keeps the view and writes its values into the station's row; a drawn cycle goes to shownCycles.
    void showStation(const MeasStationView& view) override;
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

    QStringList displayCalls;      ///< the display calls in order ("station 0 transfer", "station 0 cycle", "group chart", …)
    QList<QStringList> messages;   ///< {date and time, line} per row
    QList<QStringList> rows;       ///< items 0 to 14 per station row
    QList<QStringList> groupResults;  ///< {time, result, description, round time, part serial} per group row
    QStringList tabs;              ///< station tab captions
    bool measureTimerOn = false;
    int preparedGraphs = 0;
    /// The views reported, in order (without their drawing).
    QList<MeasStationView> stationViews;
    /// One drawn cycle as showStation received it.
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
