// The protocol viewer's curve bundling: the curves of every listed protocol, or of the selected ones,
// laid over each other in the colours of their results, with the zoom range over all of them and the
// header texts that the curve-array print-out shows; and the envelope and trend overlays.

#include "graph/CWGraph.h"
#include "link/CommContext.h"
#include "curveview/modDataGraph.h"
#include "measwindow/modFileLoadMeasData.h"
#include "curveview/modHkDisplay.h"
#include "protocols/ProtocolRowModel.h"
#include "protocols/frmProtocol.h"
#include "protocols/frmProtocolSearch.h"
#include "protocols/modProtocol.h"
#include "protocols/modProtocolSearch.h"
#include "records/AppSettings.h"
#include "records/CurveArrayHeader.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "records/ProtocolZoom.h"
#include "settings/modProfile.h"
#include "toolbox/frmProgress1.h"
#include "toolbox/modConvert.h"
#include "toolbox/modCodec.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modText.h"
#include "toolbox/modToolsUi.h"
#include "toolbox/modEventPasses.h"

#include <QApplication>
#include <QByteArray>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QTreeView>
#include <algorithm>
#include <array>
#include <iterator>
#include <span>

namespace tormelle {

namespace {

constexpr int kPathColumn = frmProtocol::kColumns - 1;
constexpr int32_t kMarginParts = 20;    // a twentieth of each span on either side
constexpr float kEmptySpanMargin = 0.5F;
constexpr int kShownPathChars = 55;
constexpr uint8_t kAllRows = 1;
constexpr uint8_t kSomeRows = 2;

// What the header reads of each file, and how much of each value counts.
struct HeaderKey {
    const char* key;
    int32_t length;
};
constexpr HeaderKey kTimeKey{"Time", 25};
constexpr HeaderKey kSourceKeys[] = {{"Caption", 12}, {"ProgramName", 12}, {"ProgramNo", 3}, {"GroupCaption", 32}};

/// The header's keys of one file as it holds them (Windows-1252 bytes), from the text the reader has
/// just taken of it (no second look at the file): each as the private-profile read finds it, cut to
/// its length, empty when the file, section or key is missing. The bundle compares the bytes of file
/// after file and turns into text only what it shows or what differs.
struct BundleHeaderBytes {
    QByteArray time;
    std::array<QByteArray, std::size(kSourceKeys)> source;  ///< kSourceKeys in order
};

void ReadBundleHeaderBytes(const ProfileFileView& view, bool withSource, BundleHeaderBytes& keys)
{
    static const QByteArray basic = QByteArrayLiteral("BASIC");
    // One byte is one character: the cut of the bytes is the cut of the text.
    const auto read = [&view](const HeaderKey& k, QByteArray& value) {
        view.bytes(basic, QByteArray::fromRawData(k.key, qstrlen(k.key)), &value);
        if (value.size() > k.length)
            value.truncate(k.length);
    };
    read(kTimeKey, keys.time);
    if (withSource)
        for (size_t i = 0; i < std::size(kSourceKeys); ++i)
            read(kSourceKeys[i], keys.source[i]);
}

/// Widens [low, high] by `count` values, four lanes at a time (a bundle widens the range by every
/// point of every file). A value compares as std::min and std::max compare it: a NaN never widens.
void WidenRange(const float* values, int32_t count, float& low, float& high)
{
    float lo[4] = {low, low, low, low};
    float hi[4] = {high, high, high, high};
    int32_t i = 0;
    for (; i + 4 <= count; i += 4)
        for (int lane = 0; lane < 4; ++lane) {
            const float v = values[i + lane];
            lo[lane] = v < lo[lane] ? v : lo[lane];
            hi[lane] = hi[lane] < v ? v : hi[lane];
        }
    for (; i < count; ++i) {
        lo[0] = values[i] < lo[0] ? values[i] : lo[0];
        hi[0] = hi[0] < values[i] ? values[i] : hi[0];
    }
    low = std::min({lo[0], lo[1], lo[2], lo[3]});
    high = std::max({hi[0], hi[1], hi[2], hi[3]});
}

}  // namespace

double frmProtocol::fktProtocolTimeTextToDate(const QString& time, LocalClockDays* clock)
{
    const qsizetype blank = time.indexOf(QLatin1Char(' '));
    if (blank <= 0)
        return 0.0;
    // The fields as the text writes them; the clock says whether the local clock shows them.
    LocalClockDays own;
    LocalClockDays& shows = clock ? *clock : own;
    QDate day;
    QTime at;
    if (ReadStoredDateTimeFields(time, &day, &at) && shows.shows(day, at))
        return DateToSerial(day, at);
    // A date whose time does not read counts from its midnight.
    if (ReadStoredDateTimeFields(time.left(blank), &day, &at) && shows.shows(day, at))
        return DateToSerial(day, QTime(0, 0));
    return 0.0;
}

void frmProtocol::chkBundle_Click()
{
    subProtocolBundleBoxesExclusive();
    fktProtocolBundleCurves(chkBundle->isChecked() ? 1 : 0, true, true);
    RestoreDefaultPointer();
}

void frmProtocol::chkBundleSelected_Click()
{
    subProtocolBundleBoxesExclusive();
    fktProtocolBundleCurves(chkBundleSelected->isChecked() ? 1 : 0, false, true);
    RestoreDefaultPointer();
}

void frmProtocol::subProtocolBundleBoxesExclusive()
{
    ProcessPendingEvents();
    if (chkBundle->isChecked()) {
        chkBundleSelected->setChecked(false);
        chkBundleSelected->setEnabled(false);
    } else if (chkBundleSelected->isChecked()) {
        chkBundle->setChecked(false);
        chkBundle->setEnabled(false);
    } else {
        chkBundle->setEnabled(true);
        chkBundleSelected->setEnabled(true);
    }
}

void frmProtocol::subProtocolZoomWiden(bool& started)
{
    const MeasCycleData& cycle = measCycleData();
    const int32_t n = std::min<int32_t>(cycle.intPointCount,
                                        std::min(cycle.sngCurveX.uboundOrZero(), cycle.sngCurveY.uboundOrZero()));
    if (cycle.intPointCount < 2 || n < 1)
        return;
    // Points 1 to n straight from the curve's tables, the range kept in locals while they are gone
    // through (a bundle widens it by every point of every file).
    const float* xs = &cycle.sngCurveX(1);
    const float* ys = &cycle.sngCurveY(1);
    ProtocolZoom& z = protocolZoom();
    int32_t first = 0;
    if (!started) {
        z.sngXmin = z.sngXmax = xs[0];
        z.sngYmin = z.sngYmax = ys[0];
        started = true;
        first = 1;
        const EnvelopeEditState& hk = envelopeEditState();
        const auto takeIn = [&](float low, float high) {
            z.sngYmin = std::min(z.sngYmin, low);
            z.sngYmax = std::max(z.sngYmax, high);
            z.sngXmin = std::min(z.sngXmin, hk.sngHkXMin);
            z.sngXmax = std::max(z.sngXmax, hk.sngHkXMax);
        };
        if (IsButtonChecked(this, QStringLiteral("chkHkCurveOn")))
            takeIn(hk.sngHkBandMin, hk.sngHkBandMax);
        if (IsButtonChecked(this, QStringLiteral("chkTrendCurveOn")))
            takeIn(hk.sngHkTrendBandMin, hk.sngHkTrendBandMax);
    }
    WidenRange(xs + first, n - first, z.sngXmin, z.sngXmax);
    WidenRange(ys + first, n - first, z.sngYmin, z.sngYmax);
}

void frmProtocol::fktProtocolBundleCurves(uint8_t bundle, bool allRows, bool setAxes)
{
    const auto end = [this] {
        RestoreDefaultPointer();
        unsetCursor();
        frmProtocolSearch* search = frmProtocolSearch::instance();
        sub_FormatProgressEnd(search ? static_cast<QWidget*>(search) : this);
        graph->setEnabled(true);
        graph->setUpdatesEnabled(true);
        if (intFormQuit != -1)
            CurveTimer->start();
    };
    if (bundle == 0) {
        TrapErrorsVoid("fktProtocolBundleCurves", [&] {
            sub_DataPrepareGraphItems(*graph, 0);
            const QModelIndex current = lvwProtocols->currentIndex();
            const QModelIndexList chosen = lvwProtocols->selectionModel()->selectedRows();
            const int row = chosen.isEmpty() ? (current.isValid() ? current.row() : -1) : chosen.first().row();
            if (row >= 0) {
                QString path = rows()->text(row, kPathColumn);
                fkt_ProtocolLoadAndShow(path, true);
            }
            lvwProtocols->setEnabled(true);
            setPanelText(2, QString());
            bytBundleMode = 0;
        }, SilentTrap());
        end();
        return;
    }

    setCursor(Qt::WaitCursor);
    // The graph is painted once the bundle stands, not after every curve the progress steps let in
    // (nor for being disabled meanwhile).
    graph->setUpdatesEnabled(false);
    graph->setEnabled(false);
    CurveTimer->stop();
    TrapErrorsVoid("fktProtocolBundleCurves", [&] {
        if ((allRows && bytBundleMode == kAllRows) || (!allRows && bytBundleMode == kSomeRows))
            return;
        if (graph->Plots().Count() > kPreparedPlotCount + 2)
            sub_DataPrepareGraphItems(*graph, 0);
        CurveArrayHeader& header = curveArrayHeader();
        resetCurveArrayHeader();
        lvwProtocols->setEnabled(false);
        commContext().intCurrentDevice = 0;
        const int rowCount = rows()->count();
        sub_FormatProgressStart(this, fkt_SystemGetText(8811), rowCount);
        setPanelText(2, fkt_SystemGetText(8812));

        QList<int> selected;
        for (const QModelIndex& i : lvwProtocols->selectionModel()->selectedRows())
            selected.append(i.row());
        const AppSettings& settings = appSettings();
        int32_t c = 0;
        bool started = false;
        bool sameSource = true;
        bool first = true;
        double earliest = 0.0;
        double latest = 0.0;
        bool cancelled = false;
        const QString progressHead = fkt_SystemGetText(8814) + QLatin1Char(' ');
        const QString progressCount = fkt_SystemGetText(8815);
        QHash<QByteArray, double> timeOfText;
        BundleHeaderBytes keys;
        std::array<QByteArray, std::size(kSourceKeys)> firstSource;
        LocalClockDays clock;
        QElapsedTimer pump;
        pump.start();
        for (int r = 1; r <= rowCount; ++r) {
            if (!allRows && !selected.contains(r - 1))
                continue;
            QString path = rows()->text(r - 1, kPathColumn);
            MeasCycleData& cycle = measCycleData();
            ProfileFileView file;
            if (path.isEmpty()) {
                // No file to read: the row counts, but brings no curve.
                cycle.intPointCount = 0;
                cycle.intReceivedCount = 0;
            } else {
                int16_t slot = 0;
                fkt_FileLoadMeasDataFile(slot, path, true, nullptr, &file);
            }
            if (setAxes)
                subProtocolZoomWiden(started);
            ReadBundleHeaderBytes(file, sameSource, keys);
            // Protocols written in the same second share their time text: each text is converted once.
            auto knownTime = timeOfText.constFind(keys.time);
            if (knownTime == timeOfText.cend())
                knownTime = timeOfText.insert(keys.time, fktProtocolTimeTextToDate(FromAnsi(keys.time), &clock));
            const double d = *knownTime;
            if (first) {
                earliest = latest = d;
                firstSource = keys.source;
                for (size_t i = 0; i < firstSource.size(); ++i)
                    header.strText[3 + i] = FromAnsi(firstSource[i]);
                first = false;
            } else {
                // The same bytes are the same text; other bytes are compared as the texts they give.
                if (sameSource)
                    for (size_t i = 0; i < firstSource.size() && sameSource; ++i)
                        if (keys.source[i] != firstSource[i] && FromAnsi(keys.source[i]) != header.strText[3 + i]) {
                            sameSource = false;
                            header.strText[3] = fkt_SystemGetText(8813);
                            header.strText[4].clear();
                            header.strText[5].clear();
                            header.strText[6].clear();
                        }
                earliest = std::min(earliest, d);
                latest = std::max(latest, d);
            }
            const int32_t n = std::min<int32_t>(
                cycle.intPointCount, std::min(cycle.sngCurveX.uboundOrZero(), cycle.sngCurveY.uboundOrZero()));
            if (cycle.intPointCount >= 2 && n >= 2) {
                sub_DataAddGraphItem(*graph);
                CWPlot& plot = graph->Plots().Item(graph->Plots().Count());
                // Points 1 to n, straight from the curve's tables.
                const std::span<const float> x(&cycle.sngCurveX(1), static_cast<size_t>(n));
                const std::span<const float> y(&cycle.sngCurveY(1), static_cast<size_t>(n));
                plot.PlotXvsY(x, y);
                plot.setLineColor(cycle.strResult.startsWith(QLatin1String("IO")) ? settings.lngPlotColor1
                                                                                  : settings.lngPlotColor2);
                plot.setPointColor(0);
            }
            ++c;
            // The wait window shows the first file and then the current one at most every pump interval
            // (as the protocol searches do); the cancel flag is read at every file.
            if (c == 1 || pump.elapsed() >= ProtocolSearchPumpMs()) {
                const QString text = progressHead + fkt_FileCompactPath(path, kShownPathChars) + QStringLiteral("\r\n")
                                     + FormatInsertParam(progressCount, QString::number(c), QString::number(rowCount));
                const bool goOn = fkt_FormatProgressStep(text, r) != 0;
                pump.restart();
                if (!goOn) {
                    cancelled = true;
                    break;
                }
            } else if (fkt_FormatProgressCancelled()) {
                cancelled = true;
                break;
            }
        }
        if (!cancelled) {
            const int shown = labCurrentlvwProtocol->text().toInt();
            if (shown >= 1 && shown <= rowCount) {
                QString path = rows()->text(shown - 1, kPathColumn);
                fkt_ProtocolLoadAndShow(path, true);
            }
            header.strText[1] = GeneralDateTimeText(SerialToDate(earliest));
            header.strText[2] = GeneralDateTimeText(SerialToDate(latest));
            bytBundleMode = c == 1 ? 0 : c == rowCount ? kAllRows : kSomeRows;
        }
        setPanelText(2, TextWith(8816, QString::number(c)));
        ProtocolZoom& z = protocolZoom();
        for (const ProgramWindowSettings& w : programModel().Windows) {
            if (w.FTYP == QLatin1String("NV") || w.FTYP == QLatin1String("AUS"))
                continue;
            z.sngXmin = std::min(z.sngXmin, w.FGRZ1);
            z.sngXmax = std::max(z.sngXmax, w.FGRZ2);
            z.sngYmin = std::min(z.sngYmin, w.FGRZ3);
            z.sngYmax = std::max(z.sngYmax, w.FGRZ4);
        }
        float dx = (z.sngXmax - z.sngXmin) / kMarginParts;
        float dy = (z.sngYmax - z.sngYmin) / kMarginParts;
        if (dx == 0.0F)
            dx = kEmptySpanMargin;
        if (dy == 0.0F)
            dy = kEmptySpanMargin;
        z.sngXmin -= dx;
        z.sngXmax += dx;
        z.sngYmin -= dy;
        z.sngYmax += dy;
        if (setAxes) {
            CWAxes& axes = graph->Axes();
            axes.Item(1).setMinimum(z.sngXmin);
            axes.Item(1).setMaximum(z.sngXmax);
            axes.Item(2).setMinimum(z.sngYmin);
            axes.Item(2).setMaximum(z.sngYmax);
        }
    }, SilentTrap());
    end();
}

}  // namespace tormelle
