/*
 * Holds the shared state between the measurement engine and its window: the registered window, the
 * hooks, one view per station and a store of reusable drawings. MakeMeasCycleDrawing copies the
 * current cycle, program and envelope data into a drawing; reportMeasStation lends it to the
 * station's view, passes the view to the window and lets go again. Once the window has dropped it
 * too, the store fills it anew. Nothing here locks, so the calls belong on one thread.
 */
#include "measmode/MeasWindowAccess.h"

#include "records/RuntimeError.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modText.h"

#include <algorithm>

namespace tormelle {

namespace {
// Gives back a reference to the pointer, so one holder serves both reading and registering. The
// window is not owned here.
MeasWindowAccess*& windowHolder()
{
    static MeasWindowAccess* window = nullptr;
    return window;
}
}  // namespace

MeasWindowAccess* measWindow() { return windowHolder(); }

void setMeasWindow(MeasWindowAccess* window) { windowHolder() = window; }

MeasModeHooks& measModeHooks()
{
    static MeasModeHooks hooks;
    return hooks;
}

void resetMeasModeHooks() { measModeHooks() = MeasModeHooks{}; }

namespace {
std::vector<MeasStationView>& stationViews()
{
    static std::vector<MeasStationView> views;
    return views;
}

/// Drawings that take the next cycles in the storage of their arrays: a drawing kept here whose
/// window has let go of it (only this list holds it) is filled again instead of a new one.
std::vector<std::shared_ptr<MeasCycleDrawing>>& drawingStore()
{
    static std::vector<std::shared_ptr<MeasCycleDrawing>> store;
    return store;
}

/// Drawings kept for reuse: more than the window holds between two redraws.
constexpr size_t kKeptDrawings = 8;

}  // namespace

// Fills the list up to the station: asking for 3 in an empty list makes views 0 to 3. A negative
// station gets view 0. Growth may move the views, so do not keep a reference across a call for a
// higher station.
MeasStationView& measStationView(int16_t station)
{
    std::vector<MeasStationView>& views = stationViews();
    const auto index = static_cast<size_t>(std::max<int16_t>(station, 0));
    while (views.size() <= index) {
        views.emplace_back();
        views.back().station = static_cast<int16_t>(views.size() - 1);
    }
    return views[index];
}

void resetMeasStationViews()
{
    stationViews().clear();
    drawingStore().clear();
}

void reportMeasStation(int16_t station, std::shared_ptr<MeasCycleDrawing> drawing)
{
    MeasWindowAccess* window = measWindow();
    if (!window)
        return;
    MeasStationView& view = measStationView(station);
    view.drawing = std::move(drawing);
    // The empty handler swallows the window's run-time error, so the drawing is still released
    // below.
    TrapErrorsHandled([&] { window->showStation(view); }, [](const RuntimeError&) {});
    // Without this the view would go on holding the drawing, and its use count could not fall back
    // to 1 for reuse.
    view.drawing.reset();
}

std::shared_ptr<MeasCycleDrawing> MakeMeasCycleDrawing()
{
    std::vector<std::shared_ptr<MeasCycleDrawing>>& store = drawingStore();
    std::shared_ptr<MeasCycleDrawing> drawing;
    for (const std::shared_ptr<MeasCycleDrawing>& kept : store) {
        // A count of 1 means only the store holds it. The loop must go by reference, because a
        // copy would itself raise the count to 2.
        if (kept.use_count() == 1) {
            drawing = kept;
            break;
        }
    }
    if (!drawing) {
        drawing = std::make_shared<MeasCycleDrawing>();
        // With eight drawings kept and all in use, a further one is made but not stored; it is
        // freed with its last holder.
        if (store.size() < kKeptDrawings)
            store.push_back(drawing);
    }
    // A reused drawing still carries its former marks, so they go back to the defaults.
    drawing->curve = false;
    drawing->windows = false;
    drawing->showEnvelope = 0;
    drawing->showTrend = 0;
    drawing->fill = 1;
    // Assigned into arrays that hold a former cycle already: the points are copied, no memory is
    // taken or given back.
    drawing->cycle = measCycleData();
    drawing->program = programModel();
    drawing->envelope = envelopeEditState();
    return drawing;
}

// The order is the column order: the first text belongs to column 3, the twelfth to column 14.
QStringList MeasStationRowTexts(const MeasStationView& view)
{
    const QString ofWord = QLatin1Char(' ') + fkt_SystemGetText(7851) + QLatin1Char(' ');
    return {QString::number(view.programNo),
            view.programName,
            view.component,
            view.charge,
            view.partSerial,
            view.result,
            QString::number(view.receivedCount) + ofWord + QString::number(view.pointCount),
            CFormat(view.turnSeconds, 2, false) + QStringLiteral(" s"),
            view.nioCounter,
            view.pieceCounter,
            view.trend,
            view.remark};
}

void RecordingMeasWindow::addStationRow(const QStringList& items)
{
    QStringList row = items;
    // Short rows are padded so that later access by column finds an entry.
    while (row.size() < kMeasStationColumns)
        row.append(QString());
    rows.append(row);
}

QString RecordingMeasWindow::stationRowItem(int row, int column)
{
    // Rows count from 1 here, columns from 0; row 0 raises the error.
    if (row < 1 || row > rows.size() || column < 0 || column >= kMeasStationColumns)
        RaiseRuntimeError(kErrSubscript);
    return rows[row - 1][column];
}

void RecordingMeasWindow::showStation(const MeasStationView& view)
{
    // Stations count from 0, so station 0 is the row that stationRowItem calls 1.
    if (view.station < 0 || view.station >= rows.size())
        RaiseRuntimeError(kErrSubscript);
    QString call = QStringLiteral("station %1").arg(view.station);
    if (const MeasCycleDrawing* d = view.drawing.get()) {
        shownCycles.append({view.station, d->curve, d->windows, d->showEnvelope, d->showTrend, d->fill});
        call += QStringLiteral(" cycle");
    } else if (view.transferring) {
        call += QStringLiteral(" transfer");
    }
    displayCalls.append(call);
    MeasStationView kept = view;
    // Keeping the drawing in the record would block its reuse by MakeMeasCycleDrawing.
    kept.drawing.reset();
    stationViews.append(kept);
    // Until a first cycle is delivered, the row keeps the texts it was added with.
    if (view.cycles > 0) {
        const QStringList texts = MeasStationRowTexts(view);
        QStringList& row = rows[view.station];
        for (int column = 3; column < kMeasStationColumns; ++column)
            row[column] = texts[column - 3];
    }
}

}  // namespace tormelle
