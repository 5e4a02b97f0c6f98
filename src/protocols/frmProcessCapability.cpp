/*
 * Judges how one stored value spreads over many cycles: it reads the value's rows from the result
 * store and shows a value chart, a spread chart, a histogram and a table of capability figures,
 * which can be printed or written as CSV. Reads are posted to m_reader; each posted function works
 * on the store and returns a second one that brings the result into the window. recompute is the
 * hub: from m_rows, the limits and the subgroup size it makes m_result, which the drawing,
 * clicking and printing code then uses. With the live box ticked, timLive_Timer adds newly stored
 * rows, and m_readSerial discards answers to a replaced read.
 */
#include "protocols/frmProcessCapability.h"

#include "graph/CWGraph.h"
#include "graph/CWGraphModel.h"
#include "protocols/frmProtocol.h"
#include "protocols/modProtocolExport.h"
#include "protocols/modProtocolSearch.h"
#include "graph/CWGraphPaint.h"
#include "records/AppSettings.h"
#include "records/ProtocolHeader.h"
#include "reportengine/ReportEngine.h"
#include "reports/modReportDefine.h"
#include "reports/modReportJob.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "resultstore/ResultStoreDb.h"
#include "resultstore/ResultStoreWriter.h"
#include "resultstore/modResultStore.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPicture>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QFontMetrics>
#include <QScrollBar>
#include <QStyle>
#include <QSet>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tormelle {

namespace {

constexpr int kTextMenu = 9300;
constexpr int kTextCaption = 9301;
constexpr int kTextLines = 9302;
constexpr int kTextStations = 9303;
constexpr int kTextProgram = 9304;
constexpr int kTextValue = 9305;
constexpr int kTextRange = 9306;
constexpr int kTextFrom = 9307;
constexpr int kTextTo = 9308;
constexpr int kTextLast = 9309;
constexpr int kTextSubgroup = 9310;
constexpr int kTextTypedLimits = 9311;
constexpr int kTextLower = 9312;
constexpr int kTextUpper = 9313;
constexpr int kTextLive = 9314;
constexpr int kTextShow = 9315;
constexpr int kTextPrint = 9316;
constexpr int kTextPdf = 9317;
constexpr int kTextCsv = 9318;
constexpr int kTextClose = 9319;
constexpr int kTextAllPrograms = 9320;
constexpr int kTextIndividuals = 9321;
constexpr int kTextMeans = 9322;
constexpr int kTextMovingRange = 9323;
constexpr int kTextRanges = 9324;
constexpr int kTextDeviations = 9325;
constexpr int kTextHistogram = 9326;
constexpr int kTextCycle = 9327;
constexpr int kTextSubgroupAxis = 9328;
constexpr int kTextCount = 9329;
constexpr int kTextFirstFigure = 9330;  ///< n, mean, σ within, σ overall, Cp, Cpk, Pp, Ppk, minimum, maximum, not good, share
constexpr int kTextFigure = 9342;
constexpr int kTextFigureValue = 9343;
constexpr int kTextTooFew = 9344;
constexpr int kTextNoLimits = 9345;
constexpr int kTextNoSpread = 9346;
constexpr int kTextReading = 9347;
constexpr int kTextShown = 9348;
constexpr int kTextNoCycles = 9349;
constexpr int kTextUnreadable = 9350;
constexpr int kTextStoreOff = 9351;
constexpr int kTextCsvHeader = 9357;  ///< time, line, station, value, good, file, chart point
constexpr int kTextCsvFilter = 9282;  ///< "CSV file|*.csv|All files|*.*"
constexpr int kTextNotWritten = 9283;
constexpr int kTextWritten = 9284;
constexpr int kTextExport = 9287;
constexpr int kTextNoValue = 9364;
constexpr int kTextRbd = 9398;
constexpr int kTextReportValue = 9358;
constexpr int kTextMarks = 9359;
constexpr int kTextChoice = 9360;
constexpr int kTextRangeOf = 9361;
constexpr int kTextLastCycles = 9362;
constexpr int kTextLimitsOf = 9363;
/// The registry value that keeps the print-out's destination.
constexpr char kValueCapabilityDestination[] = "PrintoutCapabilityDestination";
constexpr int kTextBpd = 9399;

constexpr int32_t kColourValues = 0x000000;
constexpr int32_t kColourCentre = 0x008000;
constexpr int32_t kColourControl = 0xC00000;
constexpr int32_t kColourTolerance = 0x0000FF;
constexpr int32_t kColourNotGood = 0x0000FF;
constexpr int32_t kColourBeyond = 0x0080FF;
constexpr int32_t kColourRun = 0xC000C0;
constexpr int32_t kColourNormal = 0x0000C0;
constexpr int16_t kMarkPoint = 8;       ///< filled circle
constexpr int16_t kMarkNotGood = 21;    ///< large filled circle
constexpr int16_t kMarkBeyond = 20;     ///< large circle
constexpr int16_t kMarkRun = 25;        ///< filled triangle
/// Points up to which each is marked; beyond, the chart is drawn as the least and largest value per
/// pixel column.
constexpr int kMarkedPointsMost = 500;
/// The pixel columns a chart is reduced to before its graph has a width of its own.
constexpr int kColumnsUnseen = 2000;

// The pointer is made at the first call and turns null by itself when the window is deleted, so
// Show then builds a new one.
QPointer<frmProcessCapability>& OpenWindow()
{
    static QPointer<frmProcessCapability> window;
    return window;
}

/// A figure as the window shows it: six significant digits with the user's decimal mark.
QString FigureText(double v)
{
    // A value that is infinite or not a number is shown as a dash.
    if (!std::isfinite(v))
        return QStringLiteral("–");
    // 12.3456789 becomes 12.3457. Very small or large numbers would come out with an exponent and
    // are written again with six decimals: 0.00001234 gives 1.234e-05 at first and then 0.000012.
    QString t = QString::number(v, 'g', 6);
    if (t.contains(QLatin1Char('e')))
        t = QString::number(v, 'f', 6);
    return t.replace(QLatin1Char('.'), LocaleDecimalSep());
}

// The words for a figure that has no number. None gives an empty text, which showFigures and
// printTo rely on: an empty tip means that there is nothing to explain.
QString ReasonText(MissingReason why)
{
    switch (why) {
    case MissingReason::TooFewValues:
        return fkt_SystemGetText(kTextTooFew);
    case MissingReason::NoLimits:
        return fkt_SystemGetText(kTextNoLimits);
    case MissingReason::NoSpread:
        return fkt_SystemGetText(kTextNoSpread);
    case MissingReason::None:
        break;
    }
    return QString();
}

/// A typed limit: a number in the user's form (either decimal mark), or none.
std::optional<double> TypedLimit(const QString& text)
{
    // A comma is turned into a point before the conversion, so 1,5 and 1.5 both give 1.5. There is
    // no thousands mark: 1.234,5 becomes 1.234.5, which is no number and gives none. An empty
    // field and an unreadable one thus have the same effect, that side has no limit.
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

/// Sets an axis from the values it must show, with a margin.
void FitAxis(CWAxis& axis, double low, double high)
{
    // A chart without points arrives with low at plus and high at minus infinity; it gets the
    // range 0 to 1, widened by the margin below to -0.05 to 1.05.
    if (!std::isfinite(low) || !std::isfinite(high)) {
        low = 0;
        high = 1;
    }
    // Equal values would give an axis without length. With both at 40 the pad is 5 percent, 2, and
    // the axis runs from 38 to 42; with both at 0 the least pad of 0.5 applies.
    if (high <= low) {
        const double pad = std::max(std::abs(low) * 0.05, 0.5);
        low -= pad;
        high += pad;
    } else {
        // Values from 10 to 20 get a margin of 0.5 on both sides, an axis from 9.5 to 20.5.
        const double pad = (high - low) * 0.05;
        low -= pad;
        high += pad;
    }
    axis.setMinimum(low);
    axis.setMaximum(high);
}

/// A horizontal line over the X range as a plot.
void AddLevel(CWGraph* g, double x0, double x1, double y, int32_t colour, int16_t style)
{
    // Two points are enough for a level line. Since it is a plot like the others, ResetGraph
    // clears it before the next drawing.
    CWPlot& p = g->Plots().Add();
    p.setLineColor(colour);
    p.setLineStyle(style);
    p.PlotXvsY(std::vector<double>{x0, x1}, std::vector<double>{y, y});
}

/// The marks of the points of a chart (their number from 1, `offset` added) that `marked` picks: each
/// where there are fewer than pixel columns, else in each column the first, the lowest and the highest
/// (one mark drawn over another shows nothing more).
template <typename Picked>
void MarksOf(const std::vector<ChartPoint>& points, int columns, double offset, Picked marked, std::vector<double>* x,
             std::vector<double>* y)
{
    // Thinning depends on the number of points in the whole chart, not on how many are marked, so
    // the marks follow the same change-over as the line drawn by AddSeries.
    const bool thin = static_cast<int>(points.size()) > std::max(columns, 1);
    int column = -1;
    size_t first = 0;
    size_t low = 0;
    size_t high = 0;
    // The index i counts from 0 and the X axis from 1, so point 0 without an offset stands at X =
    // 1.
    const auto put = [&](size_t i) {
        x->push_back(static_cast<double>(i + 1) + offset);
        y->push_back(points[i].value);
    };
    // Writes out the marks collected for the present column. A column of -1 means that no marked
    // point has been met yet.
    const auto flush = [&] {
        if (column < 0)
            return;
        // Two of the three may be the same point, and it is then written once. They need not come
        // in X order, because AddMarks draws no line between them.
        put(first);
        if (low != first)
            put(low);
        if (high != first && high != low)
            put(high);
    };
    for (size_t i = 0; i < points.size(); ++i) {
        if (!marked(points[i]))
            continue;
        if (!thin) {
            put(i);
            continue;
        }
        // Spreads the points evenly over the columns: with 10000 points on 500 columns, point 1234
        // falls into column 61, since 1234 * 500 / 10000 = 61.7 is cut off. The product is formed
        // in floating point, so it cannot overflow an int.
        const int c = static_cast<int>(static_cast<double>(i) * columns / static_cast<double>(points.size()));
        // A marked point in a new column closes the one before and starts as its own first, lowest
        // and highest point. Columns without a marked point are passed over.
        if (c != column) {
            flush();
            column = c;
            first = low = high = i;
        } else {
            if (points[i].value < points[low].value)
                low = i;
            if (points[i].value > points[high].value)
                high = i;
        }
    }
    // No later point follows the last column, so it has to be written here or its marks would be
    // missing.
    if (thin)
        flush();
}

/// Marks as a plot of points only.
void AddMarks(CWGraph* g, const std::vector<double>& x, const std::vector<double>& y, int32_t colour, int16_t style)
{
    // Without marks no plot is added, so the graph holds no empty ones.
    if (x.empty())
        return;
    CWPlot& p = g->Plots().Add();
    p.setLineStyle(kLineNone);
    p.setPointStyle(style);
    p.setPointColor(colour);
    p.PlotXvsY(x, y);
}

/// The chart's points as one plot: each point where they are few, the least and largest value of each
/// pixel column where they are many (a point's X is its number, from 1).
void AddSeries(CWGraph* g, const std::vector<ChartPoint>& points, int columns, double offset = 0)
{
    std::vector<double> x;
    std::vector<double> y;
    // Taking at least 1 for the columns guards the comparison against a width of 0 or less.
    if (static_cast<int>(points.size()) <= std::max(columns, 1)) {
        x.reserve(points.size());
        y.reserve(points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            x.push_back(static_cast<double>(i + 1) + offset);
            y.push_back(points[i].value);
        }
    } else {
        for (const ColumnExtent& c : MinMaxPerColumn(points, columns)) {
            // Both ends of a column go in by their index, so the line runs from left to right.
            // With the maximum at index 3 and the minimum at index 7, the maximum comes first at X
            // = 4 and the minimum follows at X = 8.
            const bool minFirst = c.minimumIndex <= c.maximumIndex;
            x.push_back((minFirst ? c.minimumIndex : c.maximumIndex) + 1.0 + offset);
            y.push_back(minFirst ? c.minimum : c.maximum);
            x.push_back((minFirst ? c.maximumIndex : c.minimumIndex) + 1.0 + offset);
            y.push_back(minFirst ? c.maximum : c.minimum);
        }
    }
    CWPlot& p = g->Plots().Add();
    p.setLineColor(kColourValues);
    p.setPointColor(kColourValues);
    // Whether points are marked depends on the number of points in the chart, not on the reduced
    // number that is drawn: 500 still get a mark, 501 do not.
    p.setPointStyle(points.size() <= static_cast<size_t>(kMarkedPointsMost) ? kMarkPoint : kPointStyleNone);
    p.PlotXvsY(x, y);
}

void ResetGraph(CWGraph* g, const QString& xCaption, const QString& yCaption)
{
    // Clears what the last drawing left; the draw methods add their plots anew, so without this
    // they would pile up with each recompute. Axis 1 is X and axis 2 is Y.
    g->Plots().RemoveAll();
    g->Annotations().RemoveAll();
    g->Axes().Item(1).setCaption(xCaption);
    g->Axes().Item(2).setCaption(yCaption);
    g->setPlotAreaColor(0xFFFFFF);
    g->setBackColor(0xF0F0F0);
}

// The store is asked in UTC while the user picks local days. At one hour ahead of UTC, local
// midnight becomes 23:00 UTC of the day before.
QDateTime LocalDayStart(const QDate& d) { return QDateTime(d, QTime(0, 0)).toUTC(); }

}  // namespace

// ---- the value names ------------------------------------------------------------------------------

QString frmProcessCapability::ValueNameText(const QString& name)
{
    // Turns a name from the store into words in the user's language. The captured parts fill the
    // placeholders of the text: window.2.entry.x matches the first pattern and gives text 9370
    // with 2 and X.
    struct Pattern {
        const char* pattern;  ///< the name with (\d) for N and (x|y) for the axis
        int text;
    };
    static const Pattern kPatterns[] = {
        {R"(window\.(\d)\.entry\.(x|y))", 9370},    {R"(window\.(\d)\.exit\.(x|y))", 9371},
        {R"(window\.(\d)\.block\.(x|y))", 9372},    {R"(window\.(\d)\.min\.(x|y))", 9373},
        {R"(window\.(\d)\.max\.(x|y))", 9374},      {R"(window\.(\d)\.statistic)", 9375},
        {R"(window\.(\d)\.verdict)", 9376},         {R"(envelope\.verdict)", 9377},
        {R"(envelope\.statistic)", 9378},           {R"(envelope\.exit\.(x|y))", 9379},
        {R"(trend\.statistic)", 9380},              {R"(trend\.limit_point\.(x|y))", 9381},
        {R"(clinch\.(rbd|bpd)\.value)", 9382},      {R"(clinch\.(rbd|bpd)\.verdict)", 9383},
        {R"(clinch\.(rbd|bpd)\.x)", 9384},          {R"(clinch\.(rbd|bpd)\.statistic)", 9385},
        {R"(curve\.peak\.(x|y))", 9386},            {R"(curve\.end\.(x|y))", 9387},
        {R"(curve\.start\.(x|y))", 9388},           {R"(curve\.low\.(x|y))", 9389},
        {R"(curve\.x_min\.(x|y))", 9390},           {R"(curve\.x_max\.(x|y))", 9391},
        {R"(curve\.points)", 9392},                 {R"(curve\.points_received)", 9393},
        {R"(counter\.not_good)", 9394},             {R"(group\.cycle_time)", 9395},
    };
    for (const Pattern& p : kPatterns) {
        // The expressions are compiled once and kept. The key is the address of the pattern, not
        // its letters, which works because the table is static and its strings stay where they
        // are.
        static QHash<const char*, QRegularExpression> compiled;
        auto it = compiled.find(p.pattern);
        // Anchored, so the whole name must match. Otherwise curve.points would already be found in
        // curve.points_received, and the later pattern would not be reached.
        if (it == compiled.end())
            it = compiled.insert(p.pattern, QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(p.pattern))));
        const QRegularExpressionMatch m = it->match(name);
        if (!m.hasMatch())
            continue;
        QStringList args;
        // Capture 0 is the whole match, so the parts start at 1.
        for (int i = 1; i <= m.lastCapturedIndex(); ++i) {
            const QString part = m.captured(i);
            // The clinch thickness's two measures by their names in the user's language.
            if (part == QLatin1String("rbd") || part == QLatin1String("bpd"))
                args << fkt_SystemGetText(part == QLatin1String("rbd") ? kTextRbd : kTextBpd);
            else
                args << part.toUpper();
        }
        // value() gives an empty text for an argument that is not there, so patterns with one
        // capture or none need no case of their own.
        return TextWith(p.text, args.value(0), args.value(1));
    }
    // A name that fits no pattern is shown as it stands in the store.
    return name;
}

// ---- the window ------------------------------------------------------------------------------------

frmProcessCapability::frmProcessCapability(QWidget* parent)
    : FormDialog(parent, QStringLiteral("frmProcessCapability"), true)
{
    // The window stays open beside the others, and closing it does not delete it by itself;
    // cmdClose_Click asks for the deletion.
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, false);

    labLines = controls::Make<QLabel>(this, "labLines");
    lstLines = controls::Make<QListWidget>(this, "lstLines");
    labStations = controls::Make<QLabel>(this, "labStations");
    lstStations = controls::Make<QListWidget>(this, "lstStations");
    labProgram = controls::Make<QLabel>(this, "labProgram");
    cboProgram = controls::Make<QComboBox>(this, "cboProgram");
    labValue = controls::Make<QLabel>(this, "labValue");
    cboValue = controls::Make<QComboBox>(this, "cboValue");
    optRange = controls::Make<QRadioButton>(this, "optRange");
    labFrom = controls::Make<QLabel>(this, "labFrom");
    dtpFrom = controls::Make<QDateEdit>(this, "dtpFrom");
    labTo = controls::Make<QLabel>(this, "labTo");
    dtpTo = controls::Make<QDateEdit>(this, "dtpTo");
    optLast = controls::Make<QRadioButton>(this, "optLast");
    txtLast = controls::Make<QSpinBox>(this, "txtLast");
    labSubgroup = controls::Make<QLabel>(this, "labSubgroup");
    txtSubgroup = controls::Make<QSpinBox>(this, "txtSubgroup");
    chkTypedLimits = controls::Make<QCheckBox>(this, "chkTypedLimits");
    labLower = controls::Make<QLabel>(this, "labLower");
    txtLower = controls::Make<QLineEdit>(this, "txtLower");
    labUpper = controls::Make<QLabel>(this, "labUpper");
    txtUpper = controls::Make<QLineEdit>(this, "txtUpper");
    chkLive = controls::Make<QCheckBox>(this, "chkLive");
    cmdShow = controls::Make<QPushButton>(this, "cmdShow");
    cmdPrint = controls::Make<QPushButton>(this, "cmdPrint");
    cmdPdf = controls::Make<QPushButton>(this, "cmdPdf");
    cmdCsv = controls::Make<QPushButton>(this, "cmdCsv");
    cmdClose = controls::Make<QPushButton>(this, "cmdClose");
    fraValues = controls::Make<QGroupBox>(this, "fraValues");
    // Created by hand and not through Make, so the graph gets its object name separately. Its
    // frame is its parent, which the layout loop below uses.
    graValues = new CWGraph(fraValues);
    graValues->setObjectName(QStringLiteral("graValues"));
    fraSpread = controls::Make<QGroupBox>(this, "fraSpread");
    graSpread = new CWGraph(fraSpread);
    graSpread->setObjectName(QStringLiteral("graSpread"));
    fraHistogram = controls::Make<QGroupBox>(this, "fraHistogram");
    graHistogram = new CWGraph(fraHistogram);
    graHistogram->setObjectName(QStringLiteral("graHistogram"));
    grdFigures = controls::Make<QTableWidget>(this, "grdFigures");
    labLegend = controls::Make<QLabel>(this, "labLegend");
    labLegend->setWordWrap(true);
    labStatus = controls::Make<QLabel>(this, "labStatus");
    labStatus->setWordWrap(true);
    timLive = new QTimer(this);
    timLive->setObjectName(QStringLiteral("timLive"));
    timLive->setInterval(kLiveMs);

    for (QLabel* l : {labLines, labStations, labProgram, labValue, labFrom, labTo, labSubgroup, labLower, labUpper})
        l->setWordWrap(false);
    labLines->setBuddy(lstLines);
    labStations->setBuddy(lstStations);
    labProgram->setBuddy(cboProgram);
    labValue->setBuddy(cboValue);
    labFrom->setBuddy(dtpFrom);
    labTo->setBuddy(dtpTo);
    labSubgroup->setBuddy(txtSubgroup);
    labLower->setBuddy(txtLower);
    labUpper->setBuddy(txtUpper);
    // The user's short date format is taken just when it writes the year with four digits; a
    // format such as M/d/yy is replaced by dd.MM.yyyy, so the century stays visible.
    for (QDateEdit* d : {dtpFrom, dtpTo}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat).contains(QLatin1String("yyyy"))
                                ? QLocale().dateFormat(QLocale::ShortFormat)
                                : QStringLiteral("dd.MM.yyyy"));
    }
    // The range starts with the last seven days up to today, but it takes effect only once the
    // range option is chosen; the window opens with the last 1000 cycles.
    const QDate today = QDate::currentDate();
    dtpFrom->setDate(today.addDays(-7));
    dtpTo->setDate(today);
    // The range has to be set before the value: a spin box starts with an upper limit of 99 and
    // would cut 1000 down to it.
    txtLast->setRange(2, kMostLastCycles);
    txtLast->setValue(1000);
    txtSubgroup->setRange(kCapabilityMinSubgroup, kCapabilityMaxSubgroup);
    txtSubgroup->setValue(1);
    optLast->setChecked(true);
    chkLive->setChecked(true);
    lstStations->setMinimumHeight(TwipsToPixels(900));
    lstLines->setMinimumHeight(TwipsToPixels(600));
    cboValue->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cboProgram->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    grdFigures->setColumnCount(2);
    grdFigures->setRowCount(kFigureRows);
    grdFigures->verticalHeader()->setVisible(false);
    grdFigures->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdFigures->setSelectionMode(QAbstractItemView::NoSelection);
    grdFigures->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grdFigures->horizontalHeader()->setStretchLastSection(true);
    // The cells are created once here. loadTexts, showFigures and printTo use them without testing
    // for null, so they must exist before the first of these calls.
    for (int r = 0; r < kFigureRows; ++r) {
        grdFigures->setItem(r, 0, new QTableWidgetItem);
        grdFigures->setItem(r, 1, new QTableWidgetItem);
        grdFigures->item(r, 1)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // The parent of each graph is its frame, so the new layout belongs to the frame and lets the
    // graph fill it.
    for (CWGraph* g : {graValues, graSpread, graHistogram}) {
        g->setMinimumSize(TwipsToPixels(2400), TwipsToPixels(1500));
        auto* l = new QVBoxLayout(g->parentWidget());
        l->setContentsMargins(4, 4, 4, 4);
        l->addWidget(g);
    }

    // Choices on the left; the values over their spread, the histogram over the figures on the right.
    auto* choices = new QGridLayout;
    // The row counter moves on with the last widget of a grid row; a new widget placed beside
    // another must not carry the increment.
    int row = 0;
    choices->addWidget(labLines, row++, 0, 1, 4);
    choices->addWidget(lstLines, row++, 0, 1, 4);
    choices->addWidget(labStations, row++, 0, 1, 4);
    choices->addWidget(lstStations, row++, 0, 1, 4);
    choices->addWidget(labProgram, row, 0);
    choices->addWidget(cboProgram, row++, 1, 1, 3);
    choices->addWidget(labValue, row, 0);
    choices->addWidget(cboValue, row++, 1, 1, 3);
    choices->addWidget(optRange, row++, 0, 1, 4);
    choices->addWidget(labFrom, row, 0);
    choices->addWidget(dtpFrom, row, 1);
    choices->addWidget(labTo, row, 2);
    choices->addWidget(dtpTo, row++, 3);
    choices->addWidget(optLast, row, 0);
    choices->addWidget(txtLast, row++, 1);
    choices->addWidget(labSubgroup, row, 0);
    choices->addWidget(txtSubgroup, row++, 1);
    choices->addWidget(chkTypedLimits, row++, 0, 1, 4);
    choices->addWidget(labLower, row, 0);
    choices->addWidget(txtLower, row++, 1, 1, 3);
    choices->addWidget(labUpper, row, 0);
    choices->addWidget(txtUpper, row++, 1, 1, 3);
    choices->addWidget(chkLive, row++, 0, 1, 4);
    choices->addWidget(cmdShow, row++, 0, 1, 2);
    // Row 3 is the station list: it takes the extra height. Adding a row above it shifts this
    // number.
    choices->setRowStretch(3, 1);

    auto* charts = new QGridLayout;
    charts->addWidget(fraValues, 0, 0);
    charts->addWidget(fraHistogram, 0, 1);
    charts->addWidget(fraSpread, 1, 0);
    charts->addWidget(grdFigures, 1, 1);
    charts->addWidget(labLegend, 2, 0, 1, 2);
    // The charts over time get three fifths of the extra width, the histogram and the table two
    // fifths.
    charts->setColumnStretch(0, 3);
    charts->setColumnStretch(1, 2);
    charts->setRowStretch(0, 1);
    charts->setRowStretch(1, 1);

    auto* body = new QHBoxLayout;
    body->addLayout(choices, 0);
    body->addLayout(charts, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(labStatus, 1);
    for (QPushButton* b : {cmdPrint, cmdPdf, cmdCsv, cmdClose}) {
        b->setMinimumWidth(TwipsToPixels(1215));
        buttons->addWidget(b);
    }
    auto* main = new QVBoxLayout(this);
    main->addLayout(body, 1);
    main->addLayout(buttons);

    // The order follows the layout from top to bottom and ends with the buttons. A control added
    // to the grid has to be linked in here as well.
    setTabOrder(lstLines, lstStations);
    setTabOrder(lstStations, cboProgram);
    setTabOrder(cboProgram, cboValue);
    setTabOrder(cboValue, optRange);
    setTabOrder(optRange, dtpFrom);
    setTabOrder(dtpFrom, dtpTo);
    setTabOrder(dtpTo, optLast);
    setTabOrder(optLast, txtLast);
    setTabOrder(txtLast, txtSubgroup);
    setTabOrder(txtSubgroup, chkTypedLimits);
    setTabOrder(chkTypedLimits, txtLower);
    setTabOrder(txtLower, txtUpper);
    setTabOrder(txtUpper, chkLive);
    setTabOrder(chkLive, cmdShow);
    setTabOrder(cmdShow, grdFigures);
    setTabOrder(grdFigures, cmdPrint);
    setTabOrder(cmdPrint, cmdPdf);
    setTabOrder(cmdPdf, cmdCsv);
    setTabOrder(cmdCsv, cmdClose);
    cmdShow->setDefault(true);

    // The signals are connected after the start values are set, so setting the dates above does
    // not start a read.
    connect(cmdShow, &QPushButton::clicked, this, &frmProcessCapability::cmdShow_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmProcessCapability::cmdPrint_Click);
    connect(cmdPdf, &QPushButton::clicked, this, &frmProcessCapability::cmdPdf_Click);
    connect(cmdCsv, &QPushButton::clicked, this, &frmProcessCapability::cmdCsv_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmProcessCapability::cmdClose_Click);
    connect(chkLive, &QCheckBox::clicked, this, &frmProcessCapability::chkLive_Click);
    connect(chkTypedLimits, &QCheckBox::clicked, this, &frmProcessCapability::chkTypedLimits_Click);
    connect(timLive, &QTimer::timeout, this, &frmProcessCapability::timLive_Timer);
    // Connected before loadTexts, so that the names filled in there already count for the width.
    // fitFigures changes no cell and so does not call itself again.
    connect(grdFigures, &QTableWidget::itemChanged, this, [this] { fitFigures(); });
    connect(graValues, &CWGraph::MouseDown, this, &frmProcessCapability::graValues_MouseDown);
    // The subgroup size and the limits need no new read: they are applied to the rows already
    // held.
    connect(txtSubgroup, &QSpinBox::valueChanged, this, [this] { recompute(); });
    connect(txtLower, &QLineEdit::editingFinished, this, [this] { recompute(); });
    connect(txtUpper, &QLineEdit::editingFinished, this, [this] { recompute(); });
    // The dates and the ticked lines decide which stations, programs and values can be offered, so
    // a change reads the choices anew but leaves the charts alone.
    connect(dtpFrom, &QDateEdit::dateChanged, this, [this] { readChoices(); });
    connect(dtpTo, &QDateEdit::dateChanged, this, [this] { readChoices(); });
    connect(lstLines, &QListWidget::itemChanged, this, [this] { readChoices(); });

    // The texts come first; the next call already runs a whole recompute, with no rows and no
    // reader yet, and leaves the charts empty.
    loadTexts();
    chkTypedLimits_Click();
    const ResultStore& store = ResultStore::instance();
    // The line list is shown just for a store that holds many lines. query asks for this
    // visibility and sets no line filter while the list is hidden.
    const bool manyLines = store.isOn() && store.holdsManyLines();
    labLines->setVisible(manyLines);
    lstLines->setVisible(manyLines);
    // m_reader stays null while the store is off. The methods that read test for that, and the
    // buttons and the live box below are disabled by the same test.
    if (store.isOn())
        m_reader = std::make_unique<ResultStoreSeriesReader>(store.config());
    else
        setStatus(fkt_SystemGetText(kTextStoreOff));
    for (QWidget* w : std::initializer_list<QWidget*>{cmdShow, cmdPrint, cmdPdf, cmdCsv, chkLive})
        w->setEnabled(m_reader != nullptr);
    // From here on instance and Show find this window.
    OpenWindow() = this;
    recompute();
    // Starts the live timer for the box ticked above. Until a first series is shown its ticks do
    // no more than look for choices.
    chkLive_Click();
    // Never smaller than its texts and values need, whatever they are in the user's language.
    main->setSizeConstraint(QLayout::SetMinimumSize);
    // The design size is enlarged where the texts of the user's language need more room.
    resize(QSize(TwipsToPixels(kDesignWidth), TwipsToPixels(kDesignHeight)).expandedTo(main->minimumSize()));
    // The answer arrives later through the event loop, so the lists are still empty when the
    // constructor returns.
    readChoices();
}

frmProcessCapability::~frmProcessCapability()
{
    // The reader's thread ends (the piece that runs is waited for) while this window still stands.
    m_reader.reset();
    // The writer belongs to the store and goes on after this window, so its batch time is set
    // back.
    hurryWriter(false);
}

frmProcessCapability* frmProcessCapability::instance() { return OpenWindow(); }

frmProcessCapability* frmProcessCapability::Show(QWidget* parent)
{
    // One window at a time: an open one is shown and brought to the front with its choices and
    // charts kept.
    frmProcessCapability* w = OpenWindow();
    if (!w)
        w = new frmProcessCapability(parent);
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

void frmProcessCapability::loadTexts()
{
    setWindowTitle(fkt_SystemGetText(kTextCaption));
    labLines->setText(fkt_SystemGetText(kTextLines));
    labStations->setText(fkt_SystemGetText(kTextStations));
    labProgram->setText(fkt_SystemGetText(kTextProgram));
    labValue->setText(fkt_SystemGetText(kTextValue));
    optRange->setText(fkt_SystemGetText(kTextRange));
    labFrom->setText(fkt_SystemGetText(kTextFrom));
    labTo->setText(fkt_SystemGetText(kTextTo));
    optLast->setText(fkt_SystemGetText(kTextLast));
    labSubgroup->setText(fkt_SystemGetText(kTextSubgroup));
    chkTypedLimits->setText(fkt_SystemGetText(kTextTypedLimits));
    labLower->setText(fkt_SystemGetText(kTextLower));
    labUpper->setText(fkt_SystemGetText(kTextUpper));
    chkLive->setText(fkt_SystemGetText(kTextLive));
    cmdShow->setText(fkt_SystemGetText(kTextShow));
    cmdPrint->setText(fkt_SystemGetText(kTextPrint));
    cmdPdf->setText(fkt_SystemGetText(kTextPdf));
    cmdCsv->setText(fkt_SystemGetText(kTextCsv));
    cmdClose->setText(fkt_SystemGetText(kTextClose));
    fraHistogram->setTitle(fkt_SystemGetText(kTextHistogram));
    labLegend->setText(fkt_SystemGetText(kTextMarks));
    grdFigures->setHorizontalHeaderLabels({fkt_SystemGetText(kTextFigure), fkt_SystemGetText(kTextFigureValue)});
    // The texts of the figures are numbered one after another, so row r takes kTextFirstFigure +
    // r; row 4, for example, takes 9334, Cp. The row constants used by showFigures must keep this
    // order.
    for (int r = 0; r < kFigureRows; ++r)
        grdFigures->item(r, 0)->setText(fkt_SystemGetText(kTextFirstFigure + r));
    // Entry 0 stands for all programs and carries no number; query takes index 0 as no filter.
    // When the box is already filled just its words are changed, which keeps the choice.
    if (cboProgram->count() == 0)
        cboProgram->addItem(fkt_SystemGetText(kTextAllPrograms));
    else
        cboProgram->setItemText(0, fkt_SystemGetText(kTextAllPrograms));
}

void frmProcessCapability::setStatus(const QString& text) { labStatus->setText(text); }

void frmProcessCapability::fitFigures()
{
    // The table is never narrower than its names and figures with the bar beside them.
    int width = 2 * grdFigures->frameWidth() + grdFigures->verticalScrollBar()->sizeHint().width();
    const QFontMetrics metrics(grdFigures->font());
    // The room a cell adds around its text: the style's margin plus one pixel on both sides, and
    // one more pixel where the grid line is drawn (true counts as 1).
    const int margins = 2 * (grdFigures->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grdFigures) + 1)
                        + grdFigures->showGrid();
    // A column needs the wider of its header and its longest text; the sum of the columns becomes
    // the least width of the table.
    for (int c = 0; c < grdFigures->columnCount(); ++c) {
        int column = grdFigures->horizontalHeader()->sectionSizeHint(c);
        for (int r = 0; r < grdFigures->rowCount(); ++r)
            if (const QTableWidgetItem* item = grdFigures->item(r, c))
                column = std::max(column, metrics.horizontalAdvance(item->text()) + margins);
        width += column;
    }
    grdFigures->setMinimumWidth(width);
}

bool frmProcessCapability::reading() const { return m_reader && m_reader->pending() > 0; }

// ---- the choices -----------------------------------------------------------------------------------

void frmProcessCapability::readChoices()
{
    // With the store off there is nothing to read, and the lists stay empty.
    if (!m_reader)
        return;
    QStringList lines;
    // The widgets are read here, before posting: the posted function runs in the reader's thread
    // and must work with copies.
    for (int i = 0; i < lstLines->count(); ++i)
        if (lstLines->item(i)->checkState() == Qt::Checked)
            lines << lstLines->item(i)->data(Qt::UserRole).toString();
    // An invalid time means no bound, used when the last cycles are asked for. The end is the
    // start of the day after the chosen one, so that day is covered to its last moment.
    const QDateTime from = optRange->isChecked() ? LocalDayStart(dtpFrom->date()) : QDateTime();
    const QDateTime to = optRange->isChecked() ? LocalDayStart(dtpTo->date().addDays(1)) : QDateTime();
    // Two steps: the outer function reads the store, the function it returns reports or takes over
    // the result. Widgets may be touched just in the second.
    m_reader->post(this, [this, lines, from, to](ResultStoreDb* db, const QString& fault) -> std::function<void()> {
        // Shared, because the result has to outlive the outer function and the returned function
        // must be copyable.
        auto choices = std::make_shared<SeriesChoices>();
        bool ok = db && ReadSeriesChoices(*db, lines, from, to, choices.get());
        // Without an open store the words come from the fault handed in, otherwise from the
        // store's own last fault.
        const QString words = db ? db->faultText() : fault;
        return [this, choices, ok, words] {
            if (!ok) {
                setStatus(TextWith(kTextUnreadable, words));
                return;
            }
            takeChoices(*choices);
        };
    });
}

void frmProcessCapability::takeChoices(const SeriesChoices& choices)
{
    // What was chosen stays chosen where it is still there.
    const QSignalBlocker blockLines(lstLines);
    // The line list is kept silent while it is refilled: setting a tick sends itemChanged, which
    // would call readChoices again, whose answer leads back here.
    QSet<QString> checkedLines;
    for (int i = 0; i < lstLines->count(); ++i)
        if (lstLines->item(i)->checkState() == Qt::Checked)
            checkedLines.insert(lstLines->item(i)->data(Qt::UserRole).toString());
    // With no line ticked, as at the first filling, the line named in the store's own settings is
    // ticked.
    if (checkedLines.isEmpty())
        checkedLines.insert(ResultStore::instance().config().line);
    if (lstLines->count() != choices.lines.size()) {
        lstLines->clear();
        for (const QString& line : choices.lines) {
            auto* item = new QListWidgetItem(line, lstLines);
            item->setData(Qt::UserRole, line);
            item->setCheckState(checkedLines.contains(line) ? Qt::Checked : Qt::Unchecked);
        }
    }

    // Joins the stations asked for by chooseCycles with those ticked now. The request may have
    // come before the list was filled, so it is kept until this point and used up below.
    QSet<QString> checkedStations(m_wantedStations.begin(), m_wantedStations.end());
    for (int i = 0; i < lstStations->count(); ++i)
        if (lstStations->item(i)->checkState() == Qt::Checked)
            checkedStations.insert(lstStations->item(i)->data(Qt::UserRole).toString());
    m_wantedStations.clear();
    lstStations->clear();
    for (const SeriesChoices::Station& s : choices.stations) {
        // The serial number identifies the station and is kept as data; the caption is put in
        // front of it for display, as in Caption (serial).
        const QString text = s.caption.isEmpty() ? s.serial : s.caption + QStringLiteral(" (") + s.serial + QLatin1Char(')');
        auto* item = new QListWidgetItem(text, lstStations);
        item->setData(Qt::UserRole, s.serial);
        item->setCheckState(checkedStations.contains(s.serial) ? Qt::Checked : Qt::Unchecked);
    }

    // The program is remembered by its number, not its place, since the new list may be longer or
    // shorter. If it is gone, the box falls back to entry 0, all programs.
    const QVariant program = cboProgram->currentData();
    cboProgram->clear();
    cboProgram->addItem(fkt_SystemGetText(kTextAllPrograms));
    for (const SeriesChoices::Program& p : choices.programs)
        cboProgram->addItem(QString::number(p.number) + QStringLiteral(" ") + p.name, p.number);
    cboProgram->setCurrentIndex(std::max(0, cboProgram->findData(program)));

    const QString value = cboValue->currentData().toString();
    cboValue->clear();
    // The translated words are shown, while the name used in the store is kept as data and goes
    // into the query.
    for (const QString& name : choices.valueNames)
        cboValue->addItem(ValueNameText(name), name);
    int at = cboValue->findData(value);
    // Without the earlier choice clinch.rbd.value is proposed, then curve.peak.y, and after that
    // the first name in the list.
    if (at < 0)
        at = cboValue->findData(QStringLiteral("clinch.rbd.value"));
    if (at < 0)
        at = cboValue->findData(QStringLiteral("curve.peak.y"));
    cboValue->setCurrentIndex(std::max(0, at));
}

void frmProcessCapability::chooseCycles(const QStringList& stationSerials, const QDate& from, const QDate& to)
{
    // Kept as well as ticked: the list may still be empty or may be refilled by a read under way,
    // and takeChoices then sets these ticks.
    m_wantedStations = stationSerials;
    for (int i = 0; i < lstStations->count(); ++i) {
        QListWidgetItem* item = lstStations->item(i);
        item->setCheckState(stationSerials.contains(item->data(Qt::UserRole).toString()) ? Qt::Checked : Qt::Unchecked);
    }
    // Switched before the dates change, because the read that a new date starts looks at this
    // option to decide whether the range applies.
    optRange->setChecked(true);
    dtpFrom->setDate(from);
    dtpTo->setDate(to);  // the choices are read again for the range
}

ValueSeriesQuery frmProcessCapability::query() const
{
    ValueSeriesQuery q;
    for (int i = 0; i < lstLines->count(); ++i)
        if (lstLines->item(i)->checkState() == Qt::Checked)
            q.lines << lstLines->item(i)->data(Qt::UserRole).toString();
    // A hidden list cannot be changed by the user, so its ticks must not narrow the query.
    // isVisibleTo asks about the list itself and is true even while the whole window is hidden.
    if (!lstLines->isVisibleTo(this))
        q.lines.clear();
    for (int i = 0; i < lstStations->count(); ++i)
        if (lstStations->item(i)->checkState() == Qt::Checked)
            q.stations << lstStations->item(i)->data(Qt::UserRole).toString();
    // Entry 0 is all programs and leaves the program unset.
    if (cboProgram->currentIndex() > 0)
        q.programNumber = cboProgram->currentData().toInt();
    q.valueName = cboValue->currentData().toString();
    // Either the range or the number of cycles is filled in; the other keeps its default, and
    // printTo and the live read tell the two kinds apart by lastCycles.
    if (optRange->isChecked()) {
        q.fromUtc = LocalDayStart(dtpFrom->date());
        q.toUtc = LocalDayStart(dtpTo->date().addDays(1));
    } else {
        q.lastCycles = txtLast->value();
    }
    return q;
}

// ---- reading -----------------------------------------------------------------------------------

void frmProcessCapability::cmdShow_Click()
{
    if (!m_reader)
        return;
    const ValueSeriesQuery q = query();
    // Without a value name there is nothing to read. This happens while the box is empty, as with
    // a store that holds no cycle yet.
    if (q.valueName.isEmpty()) {
        setStatus(fkt_SystemGetText(kTextNoValue));
        return;
    }
    // Each press of Show takes a new number. If it is pressed twice, the first answer finds its
    // number outdated and is dropped, so a slow old read cannot replace the newer one.
    const int serial = ++m_readSerial;
    setStatus(fkt_SystemGetText(kTextReading));
    // q is copied into the function, so changes to the controls during the read do not alter what
    // is read.
    m_reader->post(this, [this, q, serial](ResultStoreDb* db, const QString& fault) -> std::function<void()> {
        auto rows = std::make_shared<ValueSeries>();
        const bool ok = db && ReadValueSeries(*db, q, rows.get());
        const QString words = db ? db->faultText() : fault;
        return [this, q, serial, rows, ok, words] {
            if (serial != m_readSerial)
                return;  // a later read replaces it
            if (!ok) {
                setStatus(TextWith(kTextUnreadable, words));
                return;
            }
            // The query is kept with the rows it produced. Later live reads and the headings use
            // it, not the controls, which the user may have changed without pressing Show.
            m_shown = q;
            m_rows = std::move(*rows);
            rows->clear();
            // Marks where the live read goes on: it asks for cycles stored after this one.
            m_lastCycleId = m_rows.highestCycleId();
            recompute();
            // Called again now that m_shown is filled, because this is the condition for speeding
            // up the writer.
            chkLive_Click();
        };
    });
    // Restarts the interval, so the next live look is a full interval away from this read.
    chkLive_Click();
}

void frmProcessCapability::chkLive_Click()
{
    // The box alone is not enough: without a reader the timer stays off.
    const bool live = chkLive->isChecked() && m_reader;
    if (live)
        timLive->start();
    else
        timLive->stop();
    // The writer is hurried once a series is on show; before that no chart waits for new cycles.
    hurryWriter(live && !m_shown.valueName.isEmpty());
}

void frmProcessCapability::hurryWriter(bool hurry)
{
    // In the program that writes the store, a new cycle's file waits for the files that follow it
    // before its batch is written (a few seconds): while the window follows the cycles, the batches
    // are written sooner, so that a cycle is shown within two seconds of its file.
    if (hurry == m_hurriesWriter)
        return;
    // A program that does not write the store has no writer. m_hurriesWriter then stays false, so
    // nothing is set back later either.
    ResultStoreWriter* writer = ResultStore::instance().writer();
    if (!writer)
        return;
    writer->setBatchMs(hurry ? kLiveBatchMs : ResultStoreWriter::kBatchMs);
    // Noted after the writer has been set, so the flag tells what the writer really runs with.
    m_hurriesWriter = hurry;
}

void frmProcessCapability::timLive_Timer()
{
    // One look at a time. Before the first read: the choices again while there are none (a store
    // that holds no cycle yet, the first ones on their way).
    if (!m_reader || m_reader->pending() > 0)
        return;
    // An empty value name in m_shown means that no series has been read yet.
    if (m_shown.valueName.isEmpty()) {
        if (cboValue->count() == 0)
            readChoices();
        return;
    }
    // The rows stored since the last read, whatever their number: the window keeps the last cycles
    // itself (a query for the last N cycles would walk the store's cycles by time for its few new).
    ValueSeriesQuery q = m_shown;
    // Works on a copy, so m_shown keeps the query as the user made it. Lines, stations, program,
    // value and range stay in force: with a range chosen, a new cycle outside it is not added.
    q.afterCycleId = m_lastCycleId;
    q.lastCycles = 0;
    // The number is taken but not raised: a live read adds to the shown series, and a Show pressed
    // meanwhile raises the number and so makes this answer void.
    const int serial = m_readSerial;
    m_reader->post(this, [this, q, serial](ResultStoreDb* db, const QString&) -> std::function<void()> {
        auto rows = std::make_shared<ValueSeries>();
        const bool ok = db && ReadValueSeries(*db, q, rows.get());
        return [this, serial, rows, ok] {
            if (serial != m_readSerial || !ok || rows->empty())
                return;  // a store away now is tried again at the next look
            // A file stored again (its row made anew) replaces its earlier value.
            m_rows.dropFilesOf(*rows);
            // The larger of the two is kept, so the mark does not move back and rows already taken
            // are not read again.
            m_lastCycleId = std::max(m_lastCycleId, rows->highestCycleId());
            m_rows.append(*rows);
            // Sorted before cutting, as keepLast is to drop the oldest. With 1000 cycles asked for
            // and held, 3 new ones make 1003, and the 3 earliest go.
            m_rows.sortByTime();
            if (m_shown.lastCycles > 0)
                m_rows.keepLast(static_cast<size_t>(m_shown.lastCycles));
            recompute();
        };
    });
}

// ---- the charts and figures -------------------------------------------------------------------------

void frmProcessCapability::chkTypedLimits_Click()
{
    // The fields are locked while the program's limits apply; recompute then writes those limits
    // into them.
    const bool typed = chkTypedLimits->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{labLower, txtLower, labUpper, txtUpper})
        w->setEnabled(typed);
    recompute();
}

void frmProcessCapability::recompute()
{
    // Typed limits are taken afresh from the fields on each pass; a field that is empty or
    // unreadable leaves its side open.
    if (chkTypedLimits->isChecked()) {
        m_lowerTolerance = TypedLimit(txtLower->text());
        m_upperTolerance = TypedLimit(txtUpper->text());
    } else {
        // The program's limits of the newest cycle that has them.
        m_lowerTolerance.reset();
        m_upperTolerance.reset();
        // Walks back from the newest row and stops at the first with at least one limit. Both
        // sides are taken from that same row, so an upper and a lower limit of different cycles
        // are not mixed; a one-sided limit leaves the other side empty. The counter runs one ahead
        // of the index because size_t cannot go below 0.
        for (size_t i = m_rows.size(); i > 0 && !m_lowerTolerance && !m_upperTolerance; --i) {
            m_lowerTolerance = m_rows.source(i - 1).lowerLimit;
            m_upperTolerance = m_rows.source(i - 1).upperLimit;
        }
        // setText does not send editingFinished, so recompute is not called again from here. When
        // the user then ticks the typed limits, the fields start with these values, rounded to six
        // digits.
        txtLower->setText(m_lowerTolerance ? FigureText(*m_lowerTolerance) : QString());
        txtUpper->setText(m_upperTolerance ? FigureText(*m_upperTolerance) : QString());
    }
    // An empty limit is passed on as it is, and a figure that cannot be formed comes back with its
    // reason.
    CapabilityRequest request;
    request.subgroupSize = txtSubgroup->value();
    request.lowerSpec = m_lowerTolerance;
    request.upperSpec = m_upperTolerance;
    // A cycle judged neither good nor not good counts as good (-1).
    m_result = ComputeCapability(m_rows.values(), m_rows.goods(), request);
    // All four read m_result, so they must follow the calculation. The table is filled before the
    // status text.
    drawValues();
    drawSpread();
    drawHistogram();
    showFigures();
    // Without rows the message that no cycles were found appears just after a read. Before the
    // first one the earlier status, for example that the store is off, stays.
    if (m_rows.empty()) {
        if (!m_shown.valueName.isEmpty())
            setStatus(fkt_SystemGetText(kTextNoCycles));
    } else {
        // The rows are in order of time, so the first and the last give the period shown; the
        // stored UTC times are turned into local time for the user.
        setStatus(TextWith(kTextShown, QString::number(m_rows.size()),
                           QLocale().toString(m_rows.takenUtc(0).toLocalTime(), QLocale::ShortFormat),
                           QLocale().toString(m_rows.takenUtc(m_rows.size() - 1).toLocalTime(), QLocale::ShortFormat)));
    }
}

void frmProcessCapability::drawValues()
{
    // With a subgroup size of 1 each value is a point of its own; otherwise a point is the mean of
    // a subgroup, and heading and axis text change accordingly.
    const int n = txtSubgroup->value();
    fraValues->setTitle(n == 1 ? fkt_SystemGetText(kTextIndividuals) : TextWith(kTextMeans, QString::number(n)));
    // The unit is taken from the newest row; without rows the axis shows the name alone.
    const QString unit = m_rows.empty() ? QString() : m_rows.source(m_rows.size() - 1).unit;
    // Before the first read the name comes from the box, so that the empty chart already has a
    // heading.
    const QString name = ValueNameText(m_shown.valueName.isEmpty() ? cboValue->currentData().toString() : m_shown.valueName);
    ResetGraph(graValues, fkt_SystemGetText(n == 1 ? kTextCycle : kTextSubgroupAxis),
               unit.isEmpty() ? name : name + QStringLiteral(" [") + unit + QLatin1Char(']'));
    const ControlChart& c = m_result.values;
    // At least 1, so an empty chart still gets an X axis with length, from 0.5 to 1.5.
    const double count = std::max<double>(1.0, static_cast<double>(c.points.size()));
    // Starts as an empty range, plus infinity to minus infinity, which the first value replaces.
    // If nothing replaces it, FitAxis sees that the bounds are not finite.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const ChartPoint& p : c.points) {
        low = std::min(low, p.value);
        high = std::max(high, p.value);
    }
    // A graph not laid out yet has no width: drawn for a wide one, and again when it is shown.
    const int columns = graValues->plotAreaPixels().width();
    AddSeries(graValues, c.points, columns > 1 ? columns : kColumnsUnseen);
    if (!c.points.empty())
        AddLevel(graValues, 1, count, c.centre, kColourCentre, kLineSolid);
    // The control limits are counted into the Y range, so they stay visible even when the values
    // lie well inside them. The tolerance limits below are treated alike.
    if (c.hasLimits) {
        AddLevel(graValues, 1, count, c.upperLimit, kColourControl, kLineDash);
        AddLevel(graValues, 1, count, c.lowerLimit, kColourControl, kLineDash);
        low = std::min(low, c.lowerLimit);
        high = std::max(high, c.upperLimit);
    }
    for (const std::optional<double>& limit : {m_lowerTolerance, m_upperTolerance}) {
        if (limit) {
            AddLevel(graValues, 1, count, *limit, kColourTolerance, kLineDashDot);
            low = std::min(low, *limit);
            high = std::max(high, *limit);
        }
    }
    // The three tests are independent: one point can be not good, beyond the limits and in a run
    // at once and then carries three marks, told apart by shape and size.
    std::vector<double> ngX, ngY, beyondX, beyondY, runX, runY;
    const int markColumns = columns > 1 ? columns : kColumnsUnseen;
    MarksOf(c.points, markColumns, 0, [](const ChartPoint& p) { return p.notGood; }, &ngX, &ngY);
    MarksOf(c.points, markColumns, 0, [](const ChartPoint& p) { return p.beyondLimits; }, &beyondX, &beyondY);
    MarksOf(c.points, markColumns, 0, [](const ChartPoint& p) { return p.inRunOfSeven; }, &runX, &runY);
    AddMarks(graValues, runX, runY, kColourRun, kMarkRun);
    AddMarks(graValues, beyondX, beyondY, kColourBeyond, kMarkBeyond);
    AddMarks(graValues, ngX, ngY, kColourNotGood, kMarkNotGood);
    // Half a step of room at both ends keeps the first and last point off the edge: 10 points give
    // an axis from 0.5 to 10.5.
    graValues->Axes().Item(1).setMinimum(0.5);
    graValues->Axes().Item(1).setMaximum(count + 0.5);
    FitAxis(graValues->Axes().Item(2), low, high);
    graValues->Refresh();
}

void frmProcessCapability::resizeEvent(QResizeEvent* event)
{
    FormDialog::resizeEvent(event);
    // A chart of many points is drawn for the graph's pixel columns: again at the graph's new width.
    if (m_result.values.points.size() > static_cast<size_t>(kMarkedPointsMost))
        QTimer::singleShot(0, this, [this] {
            // Put off until the event loop runs again, so that the layout has given the graphs
            // their new width. The histogram is left out, as it does not depend on pixel columns.
            drawValues();
            drawSpread();
        });
}

void frmProcessCapability::drawSpread()
{
    // A single value has no spread of its own, so with a subgroup size of 1 the chart shows moving
    // ranges, otherwise the ranges within the subgroups.
    const int n = txtSubgroup->value();
    fraSpread->setTitle(fkt_SystemGetText(n == 1 ? kTextMovingRange : kTextRanges));
    ResetGraph(graSpread, fkt_SystemGetText(n == 1 ? kTextCycle : kTextSubgroupAxis), fraSpread->title());
    const ControlChart& c = m_result.spread;
    // The spread chart's points stand under the value chart's: a moving range under its later value.
    const double offset = n == 1 ? 1.0 : 0.0;
    // Counted from the value chart, not from the spread points, so both X axes have the same
    // length. Five single values give four moving ranges, which the offset puts at X = 2 to 5 on
    // an axis from 0.5 to 5.5.
    const double count = std::max<double>(1.0, static_cast<double>(m_result.values.points.size()));
    // A spread is not negative, so the range starts from 0 and just its upper end is searched for.
    double high = 0;
    for (const ChartPoint& p : c.points)
        high = std::max(high, p.value);
    // Many points as the least and largest of each pixel column, as the value chart's.
    const int width = graSpread->plotAreaPixels().width();
    const int columns = width > 1 ? width : kColumnsUnseen;
    AddSeries(graSpread, c.points, columns, offset);
    if (!c.points.empty())
        AddLevel(graSpread, 1, count, c.centre, kColourCentre, kLineSolid);
    if (c.hasLimits) {
        AddLevel(graSpread, 1, count, c.upperLimit, kColourControl, kLineDash);
        // A lower limit of 0 would lie on the base of the chart and say nothing, so it is not
        // drawn.
        if (c.lowerLimit > 0)
            AddLevel(graSpread, 1, count, c.lowerLimit, kColourControl, kLineDash);
        high = std::max(high, c.upperLimit);
    }
    // Just the points beyond the limits are marked here; not good values and runs are marked in
    // the value chart.
    std::vector<double> bx, by;
    MarksOf(c.points, columns, offset, [](const ChartPoint& p) { return p.beyondLimits; }, &bx, &by);
    AddMarks(graSpread, bx, by, kColourBeyond, kMarkBeyond);
    graSpread->Axes().Item(1).setMinimum(0.5);
    graSpread->Axes().Item(1).setMaximum(count + 0.5);
    FitAxis(graSpread->Axes().Item(2), 0, high);
    graSpread->Refresh();
}

void frmProcessCapability::drawHistogram()
{
    const Histogram& h = m_result.histogram;
    const QString unit = m_rows.empty() ? QString() : m_rows.source(m_rows.size() - 1).unit;
    ResetGraph(graHistogram, unit.isEmpty() ? fkt_SystemGetText(kTextFigureValue)
                                            : fkt_SystemGetText(kTextFigureValue) + QStringLiteral(" [") + unit + QLatin1Char(']'),
               fkt_SystemGetText(kTextCount));
    // At least 1, so the count axis has a length even with no classes.
    double top = 1;
    // The axis spans the classes from the first edge to the last: first edge 10, width 2 and 4
    // classes give 10 to 18.
    double left = h.first;
    double right = h.first + h.width * static_cast<double>(h.counts.size());
    if (!h.counts.empty()) {
        // The classes as bars: an outline of steps from the base line.
        std::vector<double> x{h.first};
        std::vector<double> y{0};
        for (size_t k = 0; k < h.counts.size(); ++k) {
            // Each class adds its left and right edge at the height of its count. With first edge
            // 10, width 2 and counts 3 and 5 the outline runs (10,0), (10,3), (12,3), (12,5),
            // (14,5), (14,0); the jump between two heights draws the upright side.
            const double x0 = h.first + h.width * static_cast<double>(k);
            x.insert(x.end(), {x0, x0 + h.width});
            y.insert(y.end(), {static_cast<double>(h.counts[k]), static_cast<double>(h.counts[k])});
            top = std::max(top, static_cast<double>(h.counts[k]));
        }
        // Brings the outline back to the base line at the right edge of the last class.
        x.push_back(right);
        y.push_back(0);
        CWPlot& bars = graHistogram->Plots().Add();
        bars.setLineColor(kColourValues);
        bars.PlotXvsY(x, y);
        // The normal curve has one value per class, drawn at the middle of the class: 11 and 13 in
        // a histogram with first edge 10 and width 2. It can stand higher than the bars, so it
        // counts for the top as well.
        if (!h.normal.empty()) {
            std::vector<double> nx, ny;
            for (size_t k = 0; k < h.normal.size(); ++k) {
                nx.push_back(h.first + h.width * (static_cast<double>(k) + 0.5));
                ny.push_back(h.normal[k]);
                top = std::max(top, h.normal[k]);
            }
            CWPlot& normal = graHistogram->Plots().Add();
            normal.setLineColor(kColourNormal);
            normal.setLineWidth(2.0);
            normal.PlotXvsY(nx, ny);
        }
    }
    // A limit is an upright line. Its height of 1.05 times the top is just what FitAxis makes of
    // the range 0 to top below, so the line reaches the upper edge.
    for (const std::optional<double>& limit : {m_lowerTolerance, m_upperTolerance}) {
        if (!limit)
            continue;
        CWPlot& p = graHistogram->Plots().Add();
        p.setLineColor(kColourTolerance);
        p.setLineStyle(kLineDashDot);
        p.PlotXvsY(std::vector<double>{*limit, *limit}, std::vector<double>{0, top * 1.05});
        left = h.counts.empty() ? *limit : std::min(left, *limit);
        right = h.counts.empty() ? *limit : std::max(right, *limit);
    }
    FitAxis(graHistogram->Axes().Item(1), left, right);
    FitAxis(graHistogram->Axes().Item(2), 0, top);
    // FitAxis has also put a margin below 0; it is taken back so that the bars stand on the axis.
    graHistogram->Axes().Item(2).setMinimum(0);
    graHistogram->Refresh();
}

void frmProcessCapability::showFigures()
{
    const CapabilityFigures& f = m_result.figures;
    // The tip goes on the name and on the value. It is written even when empty, so the reason of
    // an earlier result does not stay beside a new number.
    const auto put = [this](int row, const QString& text, const QString& tip) {
        grdFigures->item(row, 1)->setText(text);
        grdFigures->item(row, 1)->setToolTip(tip);
        grdFigures->item(row, 0)->setToolTip(tip);
    };
    // Shows the number, or a dash with the reason as its tip. printTo reads these cells again, so
    // the print-out shows what the table shows.
    const auto figure = [&](int row, const Figure& v) {
        if (v.value)
            put(row, FigureText(*v.value), QString());
        else
            put(row, QStringLiteral("–"), ReasonText(v.missing));
    };
    put(kRowCount, QString::number(f.count), QString());
    figure(kRowMean, f.mean);
    figure(kRowSigmaWithin, f.sigmaWithin);
    figure(kRowSigmaOverall, f.sigmaOverall);
    figure(kRowCp, f.cp);
    figure(kRowCpk, f.cpk);
    figure(kRowPp, f.pp);
    figure(kRowPpk, f.ppk);
    figure(kRowMinimum, f.minimum);
    figure(kRowMaximum, f.maximum);
    put(kRowNotGood, QString::number(f.notGood), QString());
    // The share is held as a fraction and shown in percent: 0.0125 becomes 1.25 %.
    if (f.notGoodShare.value)
        put(kRowNotGoodShare, FigureText(*f.notGoodShare.value * 100.0) + QStringLiteral(" %"), QString());
    else
        put(kRowNotGoodShare, QStringLiteral("–"), ReasonText(f.notGoodShare.missing));
}

// ---- a point's protocol ------------------------------------------------------------------------------

std::pair<int, int> frmProcessCapability::pointRows(int point) const
{
    // Gives the rows behind a chart point as first and one past the last. A point that does not
    // exist gives {0, 0}, an empty span, so callers loop zero times.
    const std::vector<ChartPoint>& points = m_result.values.points;
    if (point < 0 || point >= static_cast<int>(points.size()))
        return {0, 0};
    const int first = points[static_cast<size_t>(point)].firstIndex;
    // The spin box can be read here because each change of it runs recompute, which keeps it in
    // step with the points in m_result.
    const int n = txtSubgroup->value();
    // With a subgroup size of 5 and a first row of 10 the span is {10, 15}; if there are just 13
    // rows it is cut to {10, 13}.
    return {first, std::min(first + n, static_cast<int>(m_rows.size()))};
}

QStringList frmProcessCapability::pointFiles(int point) const
{
    // The files come in the order of the rows, one entry per row.
    QStringList files;
    const auto [first, end] = pointRows(point);
    for (int i = first; i < end; ++i)
        files << m_rows.file(static_cast<size_t>(i));
    return files;
}

void frmProcessCapability::graValues_MouseDown(int16_t button, int16_t /*shift*/, float x, float /*y*/)
{
    if (button != kMouseLeft || m_result.values.points.empty())
        return;
    // Point i stands at X = i + 1, so the click is rounded to the nearest point: X = 3.4 gives 3
    // and index 2. The height of the click does not matter. The margin at the ends can round to a
    // number outside, which is refused below.
    const int point = static_cast<int>(std::lround(x)) - 1;
    if (point < 0 || point >= static_cast<int>(m_result.values.points.size()))
        return;
    openPoint(point);
}

void frmProcessCapability::openPoint(int point)
{
    // Reading the protocol files can fail; an error is trapped here and does not reach the event
    // loop.
    TrapErrorsVoid("frmProcessCapability - openPoint", [this, point] {
        const auto [first, end] = pointRows(point);
        if (end <= first)
            return;
        const ResultStore& store = ResultStore::instance();
        std::vector<QStringList> cells;
        for (int i = first; i < end; ++i) {
            // The row names its file relative to a data folder, so the right folder has to be
            // found first.
            const ValueSeriesRow r = m_rows.row(static_cast<size_t>(i));
            // Another line's files through the folder the settings name for it.
            QString folder = store.config().dataFolder;
            // The other folder is used when this store has a line name, the row belongs to another
            // line and the settings name a folder for that line. In the other cases the store's
            // own data folder stays.
            if (!store.config().line.isEmpty() && r.line != store.config().line && !ProtocolSearchLineFolder(r.line).isEmpty())
                folder = ProtocolSearchLineFolder(r.line);
            const QString path = QDir::toNativeSeparators(QDir(folder).filePath(r.file));
            QStringList row = ProtocolListCellsOfFile(path);
            // The path is added as the last cell, the place where the group protocol window puts
            // it too.
            row << path;
            cells.push_back(row);
        }
        // The cells of the whole subgroup are ready by now, so the viewer is called once and lists
        // them together.
        frmProtocol::Load(this)->listProtocols(this, static_cast<int>(cells.size()),
                                               [&](int i) { return cells[static_cast<size_t>(i)]; });
    });
}

// ---- out -------------------------------------------------------------------------------------------

QList<QStringList> frmProcessCapability::csvRows() const
{
    const CsvFormat format = CsvFormatForUser();
    QList<QStringList> rows;
    // The headings are kept as one text, with | between the columns.
    rows << fkt_SystemGetText(kTextCsvHeader).split(QLatin1Char('|'));
    const int n = txtSubgroup->value();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const ValueSeriesRow r = m_rows.row(i);
        // The time is written in UTC, unlike the local time in the status line. The verdict is 1
        // or 0, and empty for a cycle that was not judged. The last cell is the number of the
        // chart point, from 1: with a subgroup size of 5, row 12 gives 12 / 5 + 1 = 3.
        rows << QStringList{r.takenUtc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                            r.line,
                            r.stationSerial,
                            r.stationCaption,
                            CsvNumber(r.value, format),
                            r.unit,
                            r.good ? (*r.good ? QStringLiteral("1") : QStringLiteral("0")) : QString(),
                            r.file,
                            QString::number(static_cast<int>(i) / n + 1)};
    }
    return rows;
}

void frmProcessCapability::cmdCsv_Click()
{
    TrapErrorsVoid("frmProcessCapability - cmdCsv_Click", [this] {
        FileDialogRequest request;
        request.save = true;
        QString title = fkt_SystemGetText(kTextCsv);
        // The button text may end in dots that announce a dialog; they do not belong in the
        // dialog's own title.
        while (title.endsWith(QLatin1Char('.')))
            title.chop(1);
        request.title = title;
        request.folder = fkt_FileGetAbsPath(appSettings().strDataDir);
        request.fileName = QStringLiteral("capability.csv");
        request.filter = fkt_SystemGetText(kTextCsvFilter);
        request.defaultSuffix = QStringLiteral("csv");
        request.confirmOverwrite = true;
        const QString path = uiServices().fileDialog(request);
        // An empty path means that the dialog was cancelled; nothing is written and the status
        // stays.
        if (path.isEmpty())
            return;
        // Built after the dialog has closed, so cycles added by a live read in the meantime are in
        // the file.
        const QList<QStringList> rows = csvRows();
        QString error;
        if (!WriteCsvRows(rows, path, CsvFormatForUser(), &error)) {
            uiServices().msgBox(TextWith(kTextNotWritten, QDir::toNativeSeparators(path), error), vbOKOnly | vbExclamation,
                                fkt_SystemGetText(kTextExport));
            return;
        }
        // The heading row is not a cycle and is taken off the count.
        setStatus(TextWith(kTextWritten, QString::number(rows.size() - 1), QDir::toNativeSeparators(path)));
    });
}

namespace {

/// A graph as a vector picture of the size it is printed at.
QPicture GraphPicture(const CWGraph* graph, const QSize& size)
{
    // The painter records drawing commands, not pixels, so the chart stays sharp in print. It has
    // to end before the picture is returned, or the recording would still be open.
    QPicture picture;
    QPainter p(&picture);
    paint(p, QRectF(QPointF(0, 0), QSizeF(size)), graph->model());
    p.end();
    return picture;
}

}  // namespace

// Runs the report with the present charts and figures. The charts are registered as pictures
// first, the definer then supplies the table row by row, and the pictures are released once the
// job is over.
int32_t frmProcessCapability::printTo(int32_t destination)
{
    // The destination the options dialog proposes: the printer for Print, a PDF file for PDF.
    sub_RegistrySaveSetting(QString::fromLatin1(kValueCapabilityDestination), QString::number(destination));
    ReportEngine& engine = reportEngine();
    // The charts as pictures at the sizes the template gives them (vector objects in the report).
    const int32_t values = engine.registerPicture(GraphPicture(graValues, QSize(620, 260)));
    // The sizes must keep the proportions of the places in the template, otherwise the charts
    // would be stretched.
    const int32_t spread = engine.registerPicture(GraphPicture(graSpread, QSize(620, 160)));
    const int32_t histogram = engine.registerPicture(GraphPicture(graHistogram, QSize(400, 200)));
    const QString none = QStringLiteral("–");
    // A limit that is not set is printed as a dash.
    const auto limitText = [&](const std::optional<double>& v) { return v ? FigureText(*v) : none; };
    QStringList stations;
    // The stations are printed with the text of the list, caption and serial number, and not with
    // the serial number alone.
    for (int i = 0; i < lstStations->count(); ++i)
        if (lstStations->item(i)->checkState() == Qt::Checked)
            stations << lstStations->item(i)->text();
    const QString program = cboProgram->currentText();
    const QString choice = fkt_SystemGetText(kTextChoice) + QStringLiteral(": ")
                           + (stations.isEmpty() ? QString() : stations.join(QStringLiteral(", ")) + QStringLiteral("; "))
                           + program;
    // The kind of the last read decides the wording: a number of cycles greater than 0 is named as
    // such, otherwise the period is printed.
    const QString range = m_shown.lastCycles > 0
                              ? TextWith(kTextLastCycles, QString::number(m_shown.lastCycles))
                              : TextWith(kTextRangeOf, QLocale().toString(dtpFrom->date(), QLocale::ShortFormat),
                                         QLocale().toString(dtpTo->date(), QLocale::ShortFormat));

    ReportJobMember member;
    member.templateName = QStringLiteral("Capability.lst");
    // The engine calls this for each row of the table; page counts from 1 and is used as the row
    // number. The variables of printTo are captured by reference, which holds because the job ends
    // before printTo returns.
    member.definer = [&](int32_t& page, int32_t& percentage, int32_t& finished) -> int16_t {
        const int row = page - 1;
        return RunReportDefiner(QStringLiteral("frmProcessCapability - printTo"), finished, [&] {
            percentage = ReportPercent(row + 1, kFigureRows);
            // Header, texts and charts belong to the whole report and are defined once, with the
            // first row.
            if (row == 0) {
                ReportDefinePictureFile(engine, QStringLiteral("Z_LOGO"), fkt_FileGetReportLogo());
                ReportDefineVariable(engine, QStringLiteral("T_HEADER"), fkt_SystemGetText(kTextCaption));
                ReportDefineVariable(engine, QStringLiteral("T_TORMELLE"), appPaths().strProductTitle);
                ReportDefineVariable(engine, QStringLiteral("T_TORMELLE_VERSION"), ReportVersionText());
                ReportDefineVariable(engine, QStringLiteral("T_COMPANY_NAME"), printoutOptions().strCompany);
                ReportDefineVariable(engine, QStringLiteral("T_DATE"), ReportDateText());
                ReportDefineVariable(engine, QStringLiteral("T_FOOTNOTETEXT"), appSettings().strFootnoteText);
                ReportDefineVariable(engine, QStringLiteral("T_VALUE"),
                                     TextWith(kTextReportValue, ValueNameText(m_shown.valueName)) + QStringLiteral(" — ")
                                         + labStatus->text());
                ReportDefineVariable(engine, QStringLiteral("T_CHOICE"), choice);
                ReportDefineVariable(engine, QStringLiteral("T_RANGE"), range);
                ReportDefineVariable(engine, QStringLiteral("T_LIMITS"),
                                     TextWith(kTextLimitsOf, limitText(m_lowerTolerance), limitText(m_upperTolerance)));
                ReportDefineVariable(engine, QStringLiteral("T_MARKS"), fkt_SystemGetText(kTextMarks));
                ReportDefinePictureHandle(engine, QStringLiteral("Z_VALUES"), values);
                ReportDefinePictureHandle(engine, QStringLiteral("Z_SPREAD"), spread);
                ReportDefinePictureHandle(engine, QStringLiteral("Z_HISTOGRAM"), histogram);
            }
            ReportDefineField(engine, QStringLiteral("TBL_HEAD_1"), fkt_SystemGetText(kTextFigure));
            ReportDefineField(engine, QStringLiteral("TBL_HEAD_2"), fkt_SystemGetText(kTextFigureValue));
            // The table on the screen is the source, so numbers and dashes are printed as the user
            // sees them.
            const QTableWidgetItem* value = grdFigures->item(row, 1);
            // A figure without a number is printed with its reason.
            const QString text = value->toolTip().isEmpty() ? value->text() : value->text() + QStringLiteral(" (")
                                                                                   + value->toolTip() + QLatin1Char(')');
            ReportDefineField(engine, QStringLiteral("TBL_FIGURE"), grdFigures->item(row, 0)->text());
            ReportDefineField(engine, QStringLiteral("TBL_VALUE"), text);
            // Tells the engine that this was the last row; without it the definer would be called
            // for rows the table does not have.
            if (row + 1 >= kFigureRows)
                finished = 1;
        });
    };
    member.title = fkt_SystemGetText(kTextCaption);
    member.designerTitle = fkt_SystemGetText(kTextCaption);
    member.destinationValue = QString::fromLatin1(kValueCapabilityDestination);
    member.procName = QStringLiteral("frmProcessCapability - printTo");
    // Returns when the job is over; its result is handed on to the caller.
    const int32_t result = fkt_ReportRunJob(member, this);
    // Released after the job, since the definer hands out these handles while it runs.
    for (int32_t handle : {values, spread, histogram})
        engine.releasePicture(handle);
    return result;
}

void frmProcessCapability::cmdPrint_Click() { printTo(kReportDestPrinter); }

void frmProcessCapability::cmdPdf_Click() { printTo(kReportDestPdf); }

void frmProcessCapability::cmdClose_Click()
{
    // The timer and the hurried writer are set back at once, because deleteLater removes the
    // window later, when the event loop runs. The destructor's own call then finds nothing left to
    // change.
    timLive->stop();
    hurryWriter(false);
    hide();
    deleteLater();
}

}  // namespace tormelle
