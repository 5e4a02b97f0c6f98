#include "measmode/MeasWindowAccess.h"

#include "records/RuntimeError.h"

namespace tormelle {

namespace {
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

/// Sub-items 1 to 14 besides the row text.
static constexpr int kStationColumns = 15;

void RecordingMeasWindow::addStationRow(const QStringList& items)
{
    QStringList row = items;
    while (row.size() < kStationColumns)
        row.append(QString());
    rows.append(row);
}

QString RecordingMeasWindow::stationRowItem(int row, int column)
{
    if (row < 1 || row > rows.size() || column < 0 || column >= kStationColumns)
        RaiseRuntimeError(kErrSubscript);
    return rows[row - 1][column];
}

void RecordingMeasWindow::setStationRowItem(int row, int column, const QString& text)
{
    if (row < 1 || row > rows.size() || column < 0 || column >= kStationColumns)
        RaiseRuntimeError(kErrSubscript);
    rows[row - 1][column] = text;
}

}  // namespace tormelle
