// What the measurement window shows of its stations and how it lays itself out, on a window built
// without measurement mode: graph captions, detail panel, clinch frames, action list, state icons,
// group results and overviews; the multi-graph grids, the graph requests, the details toggle and the
// placing of every area at the minimum and at a large size, checked through the controls and the
// window dump; and the window read as a line reads it all day: 1 and 32 stations with the longest
// values the instrument and the settings allow, as large as the smallest screen (1024 × 768) and at the
// minimum size, with the details shown and hidden, on each page, in four languages, through the layout
// audit.

#include "DeviceTestSupport.h"
#include "common/LayoutAudit.h"
#include "common/WindowDump.h"
#include "../toolbox/WindowChecks.h"

#include "graph/CStatChart.h"
#include "graph/CWColor.h"
#include "graph/CWGraph.h"
#include "graph/CWGraphPaint.h"
#include "cycledata/modMeasDataBits.h"
#include "measmode/MeasWindowAccess.h"
#include "measwindow/frmMeas.h"
#include "measwindow/frmMeasInitInfo.h"
#include "measwindow/modMeasDisplay.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceGroup.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/MeasModeState.h"
#include "records/MeasStationSettings.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "settings/modChartLayout.h"
#include "settings/modRegistry.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modText.h"
#include "toolbox/modToolsUi.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

using namespace tormelle;
using namespace tormelle::test;

namespace {

double Twips(int pixels) { return PixelsToTwips(pixels); }

/// Twips values match when they lie within one pixel of each other.
#define EXPECT_TWIPS(actual, expected) EXPECT_NEAR(Twips(actual), (expected), 15.0)

class MeasDisplay : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        resetMeasModeState();
        resetMeasStationState();
        resetMeasStationSettings();
        QSettings& store = registryStore().settings();
        store.remove(QStringLiteral("Measmode"));
        store.remove(QStringLiteral("Settings"));
        form = new frmMeas();
        form->subMeasLoadAllFormResStrings();
    }
    void TearDown() override
    {
        delete form;
        DeviceTest::TearDown();
    }
    /// Stations 1 … count, one instrument each, with rows and tabs; the first tab selected.
    void Stations(int count)
    {
        RedimMeasStationState(count);
        RedimMeasStationSettings(count);
        RedimMeasStationEnvelopeSettings(count);
        for (int i = 0; i < count; ++i) {
            const int slot = AddStation(static_cast<int16_t>(i + 1), QStringLiteral("55070%1").arg(i),
                                        QStringLiteral("Press %1").arg(i + 1));
            measStationState().arrDevice(i) = static_cast<int16_t>(slot);
            QStringList row(15);
            row[0] = QStringLiteral("55070%1").arg(i);
            row[1] = QString::number(slot);
            row[2] = QStringLiteral("Press %1").arg(i + 1);
            form->addStationRow(row);
            form->addStationTab(row[2]);
        }
        measModeState().bytStationCount = static_cast<uint8_t>(count);
        measModeState().bytSelectedStation = 1;
    }
    void SetRow(int row, int column, const QString& text) { form->setStationRowItem(row, column, text); }
    static void WriteDisplay(const QString& name, int32_t value, const QString& below = QString())
    {
        sub_RegistryWriteLong(kHkeyCurrentUser, MeasmodeDisplayKey() + below, name, value);
    }
    static int32_t ReadDisplay(const QString& name)
    {
        return fkt_RegistryReadLong(kHkeyCurrentUser, MeasmodeDisplayKey(), name, -99);
    }
    /// Shows the window at an outer size in twips and lets its layout run.
    void ShowAt(double width, double height)
    {
        form->show();
        const int extraW = form->frameGeometry().width() - form->width();
        const int extraH = form->frameGeometry().height() - form->height();
        form->resize(TwipsToPixels(width) - extraW, TwipsToPixels(height) - extraH);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    void DetailsShown() { form->cmdDetails->setText(Text(8605)); }
    /// Stations, the details shown at the minimum size on the last-curves page, and the multi-graph
    /// view of a mode asked for with cells for stations (station n in cells[n - 1]).
    void MultiView(int stations, int mode, const std::vector<int>& cells)
    {
        Stations(stations);
        DetailsShown();
        ShowAt(10440, 8550);
        form->tabDetails->setCurrentIndex(2);
        sub_RegistryWriteLong(kHkeyCurrentUser, RegistryProgramRoot() + QStringLiteral("\\Settings"),
                              QStringLiteral("MeasMultigraphDisplay"), 1);
        WriteDisplay(QStringLiteral("Mode"), mode, QStringLiteral("\\Setting0"));
        for (size_t n = 0; n < cells.size(); ++n)
            WriteDisplay(QStringLiteral("Device%1").arg(n + 1), cells[n], QStringLiteral("\\Setting0"));
        WriteDisplay(QStringLiteral("Changed"), 1);
    }
    frmMeas* form = nullptr;
};

}  // namespace

// ---- Station display -------------------------------------------------------------------------------

TEST_F(MeasDisplay, GraphCaptionsFollowTheResultWord)
{
    struct Case {
        const char* result;
        bool group;
        QString caption;
        int32_t color;
    };
    const QString b68(68, QLatin1Char(' '));
    const QString b59(59, QLatin1Char(' '));
    const Case cases[] = {
        {"IO", false, "Station Press" + b68 + "OK", 32768},
        {"IOW", false, "Station Press" + b68 + "OKW", 32768},
        {"NIO", false, "Station Press" + b68 + "NOK", 255},
        {"NIT", false, "Station Press", 0},
        {"NV", false, "Station Press", 0},
        {"", false, "Station Press", 0},
        {"IO", true, "Left  [ Station Press ] " + b59 + "OK", 32768},
        {"NIT", true, "Left  [ Station Press ] ", 0},
    };
    for (const Case& c : cases) {
        int32_t color = -1;
        EXPECT_EQ(MeasGraphCaption(QStringLiteral("Press"), QLatin1String(c.result), c.group, QStringLiteral("Left"),
                                   &color),
                  c.caption)
            << c.result;
        EXPECT_EQ(color, c.color) << c.result;
    }
}

// The word before the station's name is the window's language; one message is one, not several.
TEST_F(MeasDisplay, GraphCaptionAndMessageCountSpeakTheWindowsLanguage)
{
    struct Case {
        int offset;
        const char* caption;
        const char* one;
        const char* two;
    };
    const Case cases[] = {
        {kTextOffsetGerman, "Station Press", "1 Meldung", "2 Meldungen"},
        {kTextOffsetEnglish, "Station Press", "1 Message", "2 Messages"},
        {kTextOffsetFrench, "Station Press", "1 message", "2 messages"},
        {kTextOffsetItalian, "Stazione Press", "1 messaggio", "2 messaggi"},
    };
    for (const Case& c : cases) {
        intTextOffset() = static_cast<int16_t>(c.offset);
        int32_t color = -1;
        EXPECT_EQ(MeasGraphCaption(QStringLiteral("Press"), QString(), false, QString(), &color), QLatin1String(c.caption));
        EXPECT_EQ(MeasMessagesPanelText(1), QLatin1String(c.one));
        EXPECT_EQ(MeasMessagesPanelText(2), QLatin1String(c.two));
        EXPECT_EQ(MeasMessagesPanelText(0), fkt_SystemGetText(8628));
    }
    intTextOffset() = kTextOffsetEnglish;
}

TEST_F(MeasDisplay, TheGraphCaptionIsWrittenFromTheStationRow)
{
    Stations(2);
    SetRow(2, 8, QStringLiteral("IO"));
    sub_MeasSetGraphCaption(*form, 2);
    EXPECT_EQ(form->graph[1]->Caption(), QStringLiteral("Station Press 2") + QString(68, QLatin1Char(' ')) + "OK");
    EXPECT_EQ(form->graph[1]->CaptionColor(), 32768);
    const QByteArray dump = WindowDumpText(form);
    EXPECT_EQ(WindowDumpKey(dump, QStringLiteral("graph2/CaptionColor")), QStringLiteral("32768"));
    // The colour property follows every change of the result, also back to a colour it had before.
    appSettings().lngPlotColor2 = 255;
    const struct {
        const char* result;
        const char* color;
    } colours[] = {{"IO", "32768"}, {"NIO", "255"}, {"", "0"}, {"NIO", "255"}, {"IO", "32768"}};
    for (const auto& c : colours) {
        SetRow(2, 8, QLatin1String(c.result));
        sub_MeasSetGraphCaption(*form, 2);
        EXPECT_EQ(QString::number(form->graph[1]->CaptionColor()), QLatin1String(c.color)) << c.result;
        EXPECT_EQ(WindowDumpKey(WindowDumpText(form), QStringLiteral("graph2/CaptionColor")), QLatin1String(c.color))
            << c.result;
    }

    DeviceGroup& g = deviceGroup();
    g.setMemberCount(2);
    g.strMemberCaption = {QStringLiteral("Clinch A"), QStringLiteral("Clinch B")};
    g.bytGroupActive = 1;
    sub_MeasSetGraphCaption(*form, 2);
    EXPECT_EQ(form->graph[1]->Caption(),
              QStringLiteral("Clinch B  [ Station Press 2 ] ") + QString(59, QLatin1Char(' ')) + "OK");
    // A row that does not exist is the caller's run-time error.
    EXPECT_EQ(runtimeErrorOf([&] { sub_MeasSetGraphCaption(*form, 3); }), kErrSubscript);
}

TEST_F(MeasDisplay, TheDetailPanelShowsTheStationsLastCycle)
{
    Stations(2);
    deviceList().slot(0).bytDataCollectIO = 1;
    const QStringList values{"", "", "", "7", "Pressing", "Bracket", "K12", "0042", "IO", "498 of 500", "0.12 s",
                             "3", "17", "", "Tool changed"};
    for (int c = 3; c <= 14; ++c)
        SetRow(1, c, values[c]);
    form->show();
    sub_MeasShowStationDetails(*form, 1);
    EXPECT_EQ(form->labStationValue->text(), QStringLiteral("Press 1"));
    EXPECT_EQ(form->labDeviceSerialValue->text(), QStringLiteral("550700"));
    EXPECT_EQ(form->labProgramValue->text(), QStringLiteral("7"));
    EXPECT_EQ(form->labProgramNameValue->text(), QStringLiteral("Pressing"));
    EXPECT_EQ(form->labSerialValue->text(), QStringLiteral("0042"));
    EXPECT_EQ(form->labResultValue->text(), QStringLiteral("OK"));
    EXPECT_EQ(form->labUsedTimeValue->text(), QStringLiteral("0.12 s"));
    EXPECT_EQ(form->labCounterValue->text(), QStringLiteral("17"));
    EXPECT_EQ(form->labRemark->text(), Text(4018) + QStringLiteral(": Tool changed"));
    EXPECT_TRUE(form->picIO->isVisibleTo(form));
    EXPECT_FALSE(form->picNIO->isVisibleTo(form));
    EXPECT_FALSE(form->imgTrend->isVisibleTo(form));
    EXPECT_EQ(form->labMeasValuesValue->property("ForeColor").toInt(), 255);
    EXPECT_EQ(form->lvwDataTransmit->topLevelItemCount(), 4);
    EXPECT_EQ(form->lvwDeviceList->headerItem()->text(10), QStringLiteral("Übertragungszeit"));
    EXPECT_EQ(form->lvwDeviceList->headerItem()->text(14), QStringLiteral("Bemerkung"));
    EXPECT_EQ(form->lvwDataTransmit->topLevelItem(0)->text(0), Text(4519));
    EXPECT_EQ(form->graph[0]->GraphFrameColor(), appSettings().lngBackgroundColor1);

    // 500 of 500 is black; "NIT" shows the not-good picture; a trend note shows its picture.
    SetRow(2, 9, QStringLiteral("500 of 500"));
    SetRow(2, 8, QStringLiteral("NIT"));
    SetRow(2, 13, QStringLiteral("Trend limit reached! (Window 1)"));
    sub_MeasShowStationDetails(*form, 2);
    EXPECT_EQ(form->labMeasValuesValue->property("ForeColor").toInt(), 0);
    EXPECT_TRUE(form->picNIO->isVisibleTo(form));
    EXPECT_FALSE(form->picIO->isVisibleTo(form));
    EXPECT_FALSE(form->picIOW->isVisibleTo(form));
    EXPECT_TRUE(form->imgTrend->isVisibleTo(form));
    EXPECT_EQ(form->labTrend->text(), Text(8424));
    EXPECT_EQ(form->labRemark->text(), QString());
    EXPECT_EQ(form->bytDetailsStation, 2);
    EXPECT_NE(form->graph[0]->GraphFrameColor(), appSettings().lngBackgroundColor1);

    // "NV" and an empty result show no picture.
    for (const char* word : {"NV", ""}) {
        SetRow(2, 8, QLatin1String(word));
        sub_MeasShowStationDetails(*form, 2);
        EXPECT_FALSE(form->picIO->isVisibleTo(form) || form->picIOW->isVisibleTo(form)
                     || form->picNIO->isVisibleTo(form))
            << word;
    }
}

TEST_F(MeasDisplay, TheClinchFramesShowOnlyWhatTheStationMeasures)
{
    Stations(1);
    MeasStationSettings& cache = measStationSettings();
    MeasStationState& st = measStationState();
    cache.CLIN(0) = 1;
    cache.FRBD(0) = 1;
    cache.RBFU(0) = 1;
    cache.BPFU(0) = 0;
    st.arrDataBits(0) = kDataClinchSettings | kDataClinchResults;
    st.arrUnitX(0) = QStringLiteral("mm");
    st.arrClinchResult(0) = QStringLiteral("NIO,1,IO,1");
    st.arrRbdResult(0) = QStringLiteral("NIO");
    st.arrRbdValue(0) = 1.25f;
    st.arrRbdStdDev(0) = 0.0123f;
    st.arrRbdCpk(0) = 1.5f;
    auto label = [&](const char* name) { return form->findChild<QLabel*>(QLatin1String(name))->text(); };
    sub_MeasShowRbdBpdDetails(*form, 1);
    EXPECT_TRUE(form->tabDetails->isTabVisible(7));
    EXPECT_FALSE(form->tabDetails->isTabVisible(8));
    EXPECT_EQ(label("labRbdMesswertWert"), QStringLiteral("-"));
    EXPECT_EQ(label("labRbdMinimumWert"), QStringLiteral("-"));
    EXPECT_EQ(label("labRbdStandardabweichungWert"), QStringLiteral("0.012 mm"));
    EXPECT_EQ(label("labRbdCpkWert"), QStringLiteral("1.500"));
    EXPECT_EQ(label("labRbdBewertungWert"), QStringLiteral("NOK"));
    EXPECT_FALSE(form->findChild<QLabel*>(QStringLiteral("picRbdNIO"))->isHidden());

    st.arrRbdResult(0) = QStringLiteral("IO");
    st.arrClinchResult(0) = QStringLiteral("IO,1,IO,1");
    sub_MeasShowRbdBpdDetails(*form, 1);
    EXPECT_EQ(label("labRbdMesswertWert"), QStringLiteral("1.25 mm"));
    EXPECT_FALSE(form->findChild<QLabel*>(QStringLiteral("picRbdIO"))->isHidden());
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("picRbdNIO"))->isHidden());

    // Without the clinch results of the cycle the frames keep what they showed.
    st.arrDataBits(0) = kDataClinchSettings;
    st.arrRbdResult(0) = QStringLiteral("NIO");
    cache.BPFU(0) = 1;
    sub_MeasShowRbdBpdDetails(*form, 1);
    EXPECT_EQ(label("labRbdMesswertWert"), QStringLiteral("1.25 mm"));
    EXPECT_TRUE(form->tabDetails->isTabVisible(8));
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("picRbdIO"))->isHidden());
}

TEST_F(MeasDisplay, TheActionListShowsTheActionsThatWriteAProtocol)
{
    AppSettings& s = appSettings();
    auto action = [](uint8_t active, uint8_t selection, uint8_t sequence, uint8_t protocol, const char* plugin) {
        ActionEntry a;
        a.Active = active;
        a.Selection = selection;
        a.Sequence = sequence;
        a.Protocol = protocol;
        a.Execute = QLatin1String(plugin);
        return a;
    };
    s.arrActions = {action(1, 1, 3, 1, "C:\\Plugins\\x.so"), action(1, 0, 0, 0, "C:\\y.so"),
                    action(0, 0, 0, 1, ""), action(1, 2, 1, 1, ""), action(1, 0, 2, 1, "")};
    sub_MeasShowDataActions(*form);
    QTreeWidget* list = form->lvwActions;
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Save protocol file and execute Plug-in 'x.so'"));
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("Each 3. time OK"));
    EXPECT_EQ(list->topLevelItem(1)->text(0), Text(8425));
    EXPECT_EQ(list->topLevelItem(1)->text(1), Text(8428) + QLatin1Char(' ') + Text(4523));
    EXPECT_EQ(list->topLevelItem(2)->text(1), TextWith(8427, QStringLiteral("2")) + QLatin1Char(' ') + Text(4520));
}

/// Lets events run until the condition holds; false when it did not within the limit.
bool WaitUntil(const std::function<bool()>& condition, int limitMs = 15000)
{
    const QDeadlineTimer deadline(limitMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

TEST_F(MeasDisplay, AReportedStationShowsAtTheNextRedrawAndNeverInTheReport)
{
    Stations(3);
    form->show();
    measModeState().bytSelectedStation = 2;
    form->tabDevice->setCurrentIndex(1);
    QTreeWidget* list = form->lvwDeviceList;
    auto tabImage = [&](int tab) { return form->tabDevice->tabData(tab - 1).toInt(); };
    auto rowIcon = [&](int row) { return list->topLevelItem(row - 1)->data(0, kListIconRole).toInt(); };
    MeasStationView view;
    view.station = 1;
    view.transferring = true;
    int ran = 0;
    QTimer::singleShot(0, form, [&ran] { ++ran; });
    form->showStation(view);
    EXPECT_EQ(ran, 0) << "no event runs inside a report";
    EXPECT_TRUE(form->redrawPending());
    ASSERT_TRUE(WaitUntil([&] { return !form->redrawPending(); }));
    EXPECT_EQ(tabImage(2), 3);
    EXPECT_EQ(rowIcon(2), 3);
    EXPECT_FALSE(form->imgDatenuebertragung->isHidden());
    EXPECT_EQ(form->cursor().shape(), Qt::WaitCursor);

    // The cycle delivered: its values in the row, the caption, the details of the station shown; the
    // marks idle again. Reports in a row are drawn together, each row once.
    view.transferring = false;
    view.cycles = 1;
    view.programNo = 7;
    view.programName = QStringLiteral("Pressing");
    view.component = QStringLiteral("Bracket");
    view.charge = QStringLiteral("K12");
    view.partSerial = QStringLiteral("0042");
    view.result = QStringLiteral("NIO");
    view.receivedCount = 498;
    view.pointCount = 500;
    view.turnSeconds = 0.123;
    view.nioCounter = QStringLiteral("3");
    view.pieceCounter = QStringLiteral("17");
    view.remark = QStringLiteral("Tool changed");
    MeasStationView other = view;
    other.station = 2;
    other.result = QStringLiteral("IO");
    QList<int> changedRows;
    QObject::connect(list->model(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         for (int r = from.row(); r <= to.row(); ++r)
                             if (from.column() > 0)
                                 changedRows.append(r + 1);
                     });
    ran = 0;
    QTimer::singleShot(0, form, [&ran] { ++ran; });
    form->showStation(view);
    form->showStation(other);
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(list->topLevelItem(1)->text(8).isEmpty()) << "the row is drawn later";
    ASSERT_TRUE(WaitUntil([&] { return !form->redrawPending(); }));
    const QStringList expected{"7", "Pressing", "Bracket", "K12", "0042", "NIO", "498 " + Text(7851) + " 500",
                               "0.12 s", "3", "17", "", "Tool changed"};
    for (int column = 3; column <= 14; ++column)
        EXPECT_EQ(list->topLevelItem(1)->text(column), expected[column - 3]) << column;
    EXPECT_EQ(list->topLevelItem(2)->text(8), QStringLiteral("IO"));
    EXPECT_TRUE(form->graph[1]->Caption().endsWith(QStringLiteral("NOK")));
    EXPECT_TRUE(form->graph[2]->Caption().endsWith(QStringLiteral(" OK")));
    EXPECT_EQ(form->labSerialValue->text(), QStringLiteral("0042"));
    EXPECT_EQ(form->bytDetailsStation, 2);
    EXPECT_EQ(tabImage(2), 4);
    EXPECT_EQ(tabImage(3), 0);
    EXPECT_EQ(rowIcon(3), 1);
    EXPECT_TRUE(form->imgDatenuebertragung->isHidden());
    EXPECT_NE(form->cursor().shape(), Qt::WaitCursor);
    // Each of the two rows took its values once (eleven: the trend column stays empty).
    EXPECT_EQ(changedRows.count(2), 11);
    EXPECT_EQ(changedRows.count(3), 11);

    // The same values reported again change nothing on the screen.
    changedRows.clear();
    form->showStation(view);
    ASSERT_TRUE(WaitUntil([&] { return !form->redrawPending(); }));
    EXPECT_TRUE(changedRows.isEmpty());

    // A station without a row is the caller's run-time error.
    view.station = 3;
    EXPECT_EQ(runtimeErrorOf([&] { form->showStation(view); }), kErrSubscript);
}

TEST_F(MeasDisplay, AFetchedCycleIsDrawnFromItsRecordAtTheRedrawAndNeverInTheReport)
{
    // A line of two stations keeping two curves each; station 2 brings a cycle of four points at 7.
    Stations(2);
    appSettings().intMeasQuantity = 2;
    form->prepareGraphs(2);
    form->show();
    auto setCycle = [](float y, const char* result) {
        MeasCycleData& d = measCycleData();
        d.sngCurveX.redim(4);
        d.sngCurveY.redim(4);
        for (int32_t i = 1; i <= 4; ++i) {
            d.sngCurveX(i) = static_cast<float>(i);
            d.sngCurveY(i) = y;
        }
        d.intPointCount = 4;
        d.intReceivedCount = 4;
        d.strResult = QLatin1String(result);
    };
    auto holds = [](const CWPlot& plot, double y) {
        return plot.PointCount() == 4 && plot.YData().front() == y && plot.YData().back() == y;
    };
    setCycle(7.0F, "NIO");
    MeasStationView view;
    view.station = 1;
    view.cycles = 1;
    view.result = QStringLiteral("NIO");
    auto drawing = std::make_shared<MeasCycleDrawing>();
    drawing->curve = true;
    drawing->cycle = measCycleData();
    view.drawing = drawing;
    CWPlots& plots = form->graph[1]->Plots();
    int ran = 0;
    QTimer::singleShot(0, form, [&ran] { ++ran; });
    form->showStation(view);
    EXPECT_EQ(ran, 0) << "no event runs inside the report of a fetched cycle";
    for (int p = 1; p <= plots.Count(); ++p)
        EXPECT_FALSE(holds(plots.Item(p), 7.0)) << "plot " << p << " drawn inside the report";

    // The engine goes on to the next station's cycle before the window redraws: the graph of
    // station 2 shows the cycle its report brought, in its result colour.
    setCycle(9.0F, "IO");
    ASSERT_TRUE(WaitUntil([&] { return !form->redrawPending(); }));
    ASSERT_EQ(plots.Count(), 12);
    EXPECT_TRUE(holds(plots.Item(11), 7.0));
    EXPECT_TRUE(holds(plots.Item(12), 7.0));
    EXPECT_EQ(plots.Item(12).LineColor(), appSettings().lngPlotColor2);
    EXPECT_FLOAT_EQ(static_cast<float>(form->graph[1]->Axes().Item(2).Maximum()), 7.35F);
    EXPECT_EQ(measStationState().arrCurveCount(1), 1);
    EXPECT_EQ(measCycleData().sngCurveY(1), 9.0F) << "the engine's cycle stays its own";
}

TEST_F(MeasDisplay, ACycleTakenForDrawingKeepsItsPointsWhileTheNextCyclesAreTaken)
{
    // Two cycles of station 2 are fetched and taken for drawing before the window redraws; a third,
    // shorter one without an envelope band is taken after it (into the storage of a drawn cycle).
    Stations(2);
    appSettings().intMeasQuantity = 2;
    form->prepareGraphs(2);
    form->show();
    auto setCycle = [](int32_t points, float y, const char* result) {
        MeasCycleData& d = measCycleData();
        d.sngCurveX.redim(points);
        d.sngCurveY.redim(points);
        d.intRawX.redim(points);
        d.intRawY.redim(points);
        for (int32_t i = 1; i <= points; ++i) {
            d.sngCurveX(i) = static_cast<float>(i);
            d.sngCurveY(i) = y;
            d.intRawY(i) = static_cast<int16_t>(y);
        }
        d.intPointCount = static_cast<int16_t>(points);
        d.intReceivedCount = static_cast<int16_t>(points);
        d.strResult = QLatin1String(result);
    };
    auto holds = [](const CWPlot& plot, int32_t points, double y) {
        return plot.PointCount() == points && plot.YData().front() == y && plot.YData().back() == y;
    };
    auto report = [&](const std::shared_ptr<MeasCycleDrawing>& drawing) {
        drawing->curve = true;
        MeasStationView view;
        view.station = 1;
        view.cycles = 1;
        view.drawing = drawing;
        form->showStation(view);
    };
    EnvelopeEditState& envelope = envelopeEditState();
    envelope.sngHkPlotX = {1.0F, 2.0F, 3.0F};
    envelope.sngHkPlotLow = {6.0F, 6.0F, 6.0F};
    envelope.sngHkPlotHigh = {8.0F, 8.0F, 8.0F};

    setCycle(4, 7.0F, "NIO");
    std::shared_ptr<MeasCycleDrawing> first = MakeMeasCycleDrawing();
    report(first);
    setCycle(6, 9.0F, "IO");
    std::shared_ptr<MeasCycleDrawing> second = MakeMeasCycleDrawing();
    report(second);
    // The first drawing still holds the first cycle, the second the second.
    EXPECT_EQ(first->cycle.sngCurveY.values(), std::vector<float>(4, 7.0F));
    EXPECT_EQ(first->cycle.intRawY.values(), std::vector<int16_t>(4, 7));
    EXPECT_EQ(first->cycle.strResult, QStringLiteral("NIO"));
    EXPECT_EQ(second->cycle.sngCurveY.values(), std::vector<float>(6, 9.0F));
    EXPECT_EQ(second->cycle.strResult, QStringLiteral("IO"));
    first.reset();
    second.reset();

    CWPlots& plots = form->graph[1]->Plots();
    ASSERT_TRUE(WaitUntil([&] { return !form->redrawPending(); }));
    ASSERT_EQ(plots.Count(), 12);
    EXPECT_TRUE(holds(plots.Item(11), 4, 7.0));
    EXPECT_TRUE(holds(plots.Item(10), 6, 9.0));
    EXPECT_TRUE(holds(plots.Item(12), 6, 9.0));
    EXPECT_EQ(plots.Item(12).LineColor(), appSettings().lngPlotColor1);

    envelope.sngHkPlotX.erase();
    envelope.sngHkPlotLow.erase();
    envelope.sngHkPlotHigh.erase();
    setCycle(5, 5.0F, "NIO");
    measCycleData().intRawX.erase();
    measCycleData().intRawY.erase();
    std::shared_ptr<MeasCycleDrawing> third = MakeMeasCycleDrawing();
    EXPECT_FALSE(third->curve);
    EXPECT_EQ(third->cycle.sngCurveX.values(), measCycleData().sngCurveX.values());
    EXPECT_EQ(third->cycle.sngCurveY.values(), std::vector<float>(5, 5.0F));
    EXPECT_FALSE(third->cycle.intRawX.isAllocated());
    EXPECT_FALSE(third->cycle.intRawY.isAllocated());
    EXPECT_FALSE(third->envelope.sngHkPlotX.isAllocated());
    EXPECT_FALSE(third->envelope.sngHkPlotLow.isAllocated());
    EXPECT_FALSE(third->envelope.sngHkPlotHigh.isAllocated());
    report(third);
    third.reset();
    ASSERT_TRUE(WaitUntil([&] { return !form->redrawPending(); }));
    EXPECT_TRUE(holds(plots.Item(11), 5, 5.0));
    EXPECT_TRUE(holds(plots.Item(10), 6, 9.0));
    EXPECT_TRUE(holds(plots.Item(12), 5, 5.0));
    EXPECT_EQ(plots.Item(12).LineColor(), appSettings().lngPlotColor2);
}

namespace {

/// What a station's graph shows, as far as a test can read it: every plot (visibility, look and
/// points), the axes, the evaluation windows' shapes, and the picture the graph draws.
struct GraphPicture {
    struct Plot {
        bool visible;
        int32_t line, point, fill, base;
        bool fillToBase;
        double width;
        std::vector<double> x, y;
        bool operator==(const Plot&) const = default;
    };
    std::vector<Plot> plots;
    std::vector<double> axes;
    std::vector<std::vector<double>> windows;
    QImage image;
};

GraphPicture PictureOf(CWGraph& g)
{
    GraphPicture p;
    const CWGraphModel& m = g.model();
    for (int i = 1; i <= m.Plots().Count(); ++i) {
        const CWPlot& plot = m.Plots().Item(i);
        p.plots.push_back({plot.Visible(), plot.LineColor(), plot.PointColor(), plot.FillColor(), plot.BasePlot(),
                           plot.FillToBase(), plot.LineWidth(), plot.XData(), plot.YData()});
    }
    for (int a = 1; a <= 2; ++a)
        p.axes.insert(p.axes.end(), {m.Axes().Item(a).Minimum(), m.Axes().Item(a).Maximum()});
    for (int a = 1; a <= m.Annotations().Count(); ++a) {
        const CWAnnotation& n = m.Annotations().Item(a);
        std::vector<double> shape = n.Shape().XCoordinates();
        const std::vector<double> y = n.Shape().YCoordinates();
        shape.insert(shape.end(), y.begin(), y.end());
        shape.push_back(n.Shape().LineStyle());
        p.windows.push_back(shape);
    }
    p.image = QImage(640, 400, QImage::Format_ARGB32);
    p.image.fill(Qt::white);
    QPainter painter(&p.image);
    paint(painter, QRectF(0, 0, 640, 400), m);
    return p;
}

void ExpectSamePicture(const GraphPicture& got, const GraphPicture& expected)
{
    ASSERT_EQ(got.plots.size(), expected.plots.size());
    for (size_t i = 0; i < got.plots.size(); ++i)
        EXPECT_TRUE(got.plots[i] == expected.plots[i]) << "plot " << i + 1;
    EXPECT_EQ(got.axes, expected.axes);
    EXPECT_EQ(got.windows, expected.windows);
    EXPECT_TRUE(got.image == expected.image) << "the pictures differ";
}

}  // namespace

TEST_F(MeasDisplay, AStationsGraphShowsTheSameWhetherItsCyclesCameWhileItWasHiddenOrShown)
{
    // Three stations keeping three curves each. Station 2 gets seven cycles in two runs, station 1
    // and 3 some between them; once station 2 is shown while they come, once another station is
    // shown and station 2 only after each run. Both ways its graph shows the same when it is shown.
    auto cycleOf = [](int n, bool windows, int16_t envelope, int16_t trend) {
        auto drawing = std::make_shared<MeasCycleDrawing>();
        MeasCycleData& d = drawing->cycle;
        const int points = 40 + 7 * n;
        d.sngCurveX.redim(points);
        d.sngCurveY.redim(points);
        for (int32_t i = 1; i <= points; ++i) {
            d.sngCurveX(i) = static_cast<float>(i) * (0.25F + 0.01F * static_cast<float>(n)) - 1.0F;
            d.sngCurveY(i) = static_cast<float>((i * (n + 3)) % 23) * 0.7F + static_cast<float>(n);
        }
        d.intPointCount = static_cast<int16_t>(points);
        d.intReceivedCount = static_cast<int16_t>(points - (n % 2));
        d.intRewardShown = 0;
        d.strResult = QLatin1String(n % 3 == 0 ? "NIO" : "IO");
        d.strUnitX = QStringLiteral("mm");
        d.strUnitY = QStringLiteral("kN");
        drawing->curve = true;
        drawing->windows = windows;
        ProgramModel& p = drawing->program;
        for (int w = 0; w < kMeasWindowCount; ++w) {
            ProgramWindowSettings& s = p.Windows[static_cast<size_t>(w)];
            s.FTYP = QLatin1String(w == 2 ? "AUS" : "BLOCK");
            s.FGRZ1 = 1.1F + static_cast<float>(w) * 3.3F;
            s.FGRZ2 = s.FGRZ1 + 2.2F + 0.1F * static_cast<float>(n);
            s.FGRZ3 = 0.3F * static_cast<float>(w + n);
            s.FGRZ4 = s.FGRZ3 + 4.7F;
            s.FTRE1 = s.FGRZ3 + 0.4F;
            s.FTRE2 = s.FGRZ4 - 0.4F;
        }
        p.TDEY = 0.35F;
        EnvelopeEditState& hk = drawing->envelope;
        hk.sngHkXMin = 0.5F;
        hk.sngHkXMax = 9.5F;
        hk.sngHkBandMin = 1.0F;
        hk.sngHkBandMax = 14.0F + static_cast<float>(n);
        hk.sngHkPlotX = {0.5F, 3.0F, 3.0F, 9.5F};
        hk.sngHkPlotLow = {1.0F, 1.0F, 2.0F, 2.0F};
        hk.sngHkPlotHigh = {8.0F, 8.0F, 14.0F + static_cast<float>(n), 14.0F};
        hk.intHkBandValid = kVbTrue;
        hk.sngHkTrendBandMin = 0.5F;
        hk.sngHkTrendBandMax = 15.0F;
        hk.sngHkTrendPlotX = {0.5F, 9.5F};
        hk.sngHkTrendPlotLow = {0.5F, 0.5F};
        hk.sngHkTrendPlotHigh = {15.0F, 15.0F};
        hk.intHkTrendBandValid = kVbTrue;
        drawing->showEnvelope = envelope;
        drawing->showTrend = trend;
        return drawing;
    };
    auto report = [&](int station, int n, bool windows = true, int16_t envelope = kVbTrue, int16_t trend = 0) {
        MeasStationView view;
        view.station = static_cast<int16_t>(station - 1);
        view.cycles = n;
        view.result = QStringLiteral("IO");
        view.drawing = cycleOf(n, windows, envelope, trend);
        form->showStation(view);
    };
    auto redrawn = [&] { ASSERT_TRUE(WaitUntil([&] { return !form->redrawPending(); })); };
    auto show = [&](int station) {
        form->tabDevice->setCurrentIndex(station - 1);
        form->subMeasSwitchStation(station);
        ASSERT_FALSE(form->graph[static_cast<size_t>(station - 1)]->isHidden());
    };
    std::vector<std::vector<float>> ring;  // per run: station 2's ring position and range
    auto run = [&](bool hidden, std::vector<GraphPicture>& pictures) {
        Stations(3);
        appSettings().intMeasQuantity = 3;
        DetailsShown();
        ShowAt(10440, 8550);
        form->tabDetails->setCurrentIndex(2);
        form->prepareGraphs(3);
        show(hidden ? 1 : 2);
        EXPECT_EQ(form->graph[1]->isHidden(), hidden);
        // Two cycles of station 2 in one redraw, one of station 1 and one of station 3 between.
        report(2, 1);
        report(1, 2);
        report(2, 3);
        redrawn();
        report(3, 4, false, 0, kVbTrue);
        redrawn();
        show(2);
        pictures.push_back(PictureOf(*form->graph[1]));
        // Back to another station: five cycles of station 2 (its ring goes round), one at a time,
        // with the windows off, then the envelope off and the trend band on.
        show(hidden ? 3 : 2);
        for (int n = 5; n <= 9; ++n) {
            report(2, n, n != 6, n == 8 ? int16_t(0) : int16_t(kVbTrue), n >= 8 ? int16_t(kVbTrue) : int16_t(0));
            if (n == 7)
                report(1, 10);
            redrawn();
        }
        show(2);
        pictures.push_back(PictureOf(*form->graph[1]));
        // Switched away and back with nothing new: the same picture.
        show(hidden ? 1 : 2);
        show(2);
        pictures.push_back(PictureOf(*form->graph[1]));
        const MeasStationState& st = measStationState();
        ring.push_back({static_cast<float>(st.arrCurveCount(1)), st.arrScale1(1), st.arrScale2(1), st.arrScale3(1), st.arrScale4(1)});
    };
    std::vector<GraphPicture> shown;
    run(false, shown);
    ASSERT_EQ(shown.size(), 3U);
    // What is compared holds the cycles: the newest curve on top, the ring, the band, the windows.
    EXPECT_EQ(shown[0].plots.back().x.size(), 40U + 7U * 3U);
    EXPECT_EQ(shown[1].plots.back().x.size(), 40U + 7U * 9U);
    EXPECT_TRUE(shown[0].plots[4].visible);
    EXPECT_FALSE(shown[0].plots[0].visible);
    EXPECT_TRUE(shown[1].plots[0].visible);
    EXPECT_FALSE(shown[0].windows[0].empty());
    // The same anew, with station 2 hidden while its cycles come.
    delete form;
    resetMeasModeState();
    resetMeasStationState();
    resetMeasStationSettings();
    envelopeEditState() = EnvelopeEditState{};
    DeviceTest::TearDown();
    DeviceTest::SetUp();
    registryStore().settings().remove(QStringLiteral("Measmode"));
    registryStore().settings().remove(QStringLiteral("Settings"));
    form = new frmMeas();
    form->subMeasLoadAllFormResStrings();
    std::vector<GraphPicture> hidden;
    run(true, hidden);
    ASSERT_EQ(hidden.size(), shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSamePicture(hidden[i], shown[i]);
    }
    ASSERT_EQ(ring.size(), 2U);
    EXPECT_EQ(ring[1], ring[0]);
}

TEST_F(MeasDisplay, EachFetchedCycleIsDrawnWithTheDisplaySettingsAsTheyAreAtItsRedraw)
{
    // The line width of the curves and the points of the envelope band are read for every drawing:
    // a value changed between two cycles is the next cycle's.
    Stations(1);
    appSettings().intMeasQuantity = 2;
    form->prepareGraphs(1);
    form->show();
    auto cycle = [&](int n) {
        MeasCycleData& d = measCycleData();
        d.sngCurveX.redim(6);
        d.sngCurveY.redim(6);
        for (int32_t i = 1; i <= 6; ++i) {
            d.sngCurveX(i) = static_cast<float>(i);
            d.sngCurveY(i) = static_cast<float>(n * i);
        }
        d.intPointCount = 6;
        d.intReceivedCount = 6;
        d.strResult = QStringLiteral("IO");
        MeasStationView view;
        view.station = 0;
        view.cycles = n;
        auto drawing = std::make_shared<MeasCycleDrawing>();
        drawing->curve = true;
        drawing->cycle = d;
        drawing->envelope.sngHkPlotX = {1.0F, 6.0F};
        drawing->envelope.sngHkPlotLow = {0.0F, 0.0F};
        drawing->envelope.sngHkPlotHigh = {9.0F, 9.0F};
        drawing->envelope.intHkBandValid = kVbTrue;
        drawing->showEnvelope = kVbTrue;
        view.drawing = drawing;
        form->showStation(view);
        ASSERT_TRUE(WaitUntil([&] { return !form->redrawPending(); }));
    };
    CWPlots& plots = form->graph[0]->Plots();
    cycle(1);
    ASSERT_EQ(plots.Count(), 12);
    EXPECT_EQ(plots.Item(12).LineWidth(), 1.0);
    EXPECT_EQ(plots.Item(11).LineWidth(), 1.0);
    EXPECT_EQ(plots.Item(5).LineWidth(), 1.0);
    EXPECT_EQ(plots.Item(5).PointStyle(), kPointStyleNone);
    sub_RegistrySaveSetting(QStringLiteral("PresentationPlotsLineWidth"), QStringLiteral("3"));
    sub_RegistrySaveSetting(QStringLiteral("PresentationEnvelopePlotsLineStyle"), QStringLiteral("1"));
    cycle(2);
    EXPECT_EQ(plots.Item(12).LineWidth(), 3.0);
    EXPECT_EQ(plots.Item(10).LineWidth(), 3.0);
    EXPECT_EQ(plots.Item(11).LineWidth(), 1.0) << "the ring's older curve keeps its width";
    EXPECT_EQ(plots.Item(5).LineWidth(), 3.0);
    EXPECT_NE(plots.Item(5).PointStyle(), kPointStyleNone);
    sub_RegistrySaveSetting(QStringLiteral("PresentationPlotsLineWidth"), QStringLiteral("2"));
    sub_RegistrySaveSetting(QStringLiteral("PresentationEnvelopePlotsLineStyle"), QStringLiteral("0"));
    cycle(3);
    EXPECT_EQ(plots.Item(12).LineWidth(), 2.0);
    EXPECT_EQ(plots.Item(11).LineWidth(), 2.0);
    EXPECT_EQ(plots.Item(6).LineWidth(), 2.0);
    EXPECT_EQ(plots.Item(6).PointStyle(), kPointStyleNone);
}

TEST_F(MeasDisplay, TheTransferStateMarksTabsRowsAndTheStatusBar)
{
    Stations(3);
    auto tabImage = [&](int tab) { return form->tabDevice->tabData(tab - 1).toInt(); };
    auto rowIcon = [&](int row) { return form->lvwDeviceList->topLevelItem(row - 1)->data(0, kListIconRole).toInt(); };
    form->tabDevice->setCurrentIndex(1);
    sub_MeasSetTransferState(*form, 2, 3);
    EXPECT_EQ(tabImage(3), 3);
    EXPECT_EQ(rowIcon(3), 3);
    EXPECT_FALSE(form->imgDatenuebertragung->isHidden());
    sub_MeasSetTransferState(*form, 1, 3);
    sub_MeasSetTransferState(*form, -1, 1);
    EXPECT_TRUE(form->imgDatenuebertragung->isHidden());
    EXPECT_EQ(tabImage(2), 4);
    EXPECT_EQ(tabImage(1), 0);
    EXPECT_EQ(tabImage(3), 0);
    EXPECT_EQ(rowIcon(1), 1);
    EXPECT_EQ(rowIcon(3), 1);
    EXPECT_EQ(rowIcon(2), 3);  // the selected tab's row keeps its icon
    // A station without a tab ends the procedure silently.
    sub_MeasSetTransferState(*form, 7, 3);
}

TEST_F(MeasDisplay, AFetchedCycleChangesOnlyItsStationsTabAndRow)
{
    // A line's 32 stations: each fetched cycle marks its station idle, transferring and idle again.
    Stations(32);
    form->resize(1024, 768);
    form->show();
    QTabBar* tabs = form->tabDevice;
    QTreeWidget* list = form->lvwDeviceList;
    tabs->setCurrentIndex(4);
    list->setCurrentItem(list->topLevelItem(4));
    sub_MeasSetTransferState(*form, -1, 1);  // measurement mode's start
    QList<QRect> places;
    for (int t = 0; t < tabs->count(); ++t)
        places.append(tabs->tabRect(t));
    QList<int> changedRows;
    QObject::connect(list->model(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         for (int r = from.row(); r <= to.row(); ++r)
                             changedRows.append(r + 1);
                     });
    auto tabImage = [&](int tab) { return tabs->tabData(tab - 1).toInt(); };
    auto rowIcon = [&](int row) { return list->topLevelItem(row - 1)->data(0, kListIconRole).toInt(); };
    struct Step {
        int16_t station;
        uint8_t state;
        int tab, tabImage, rowIcon;  ///< the station's tab and row afterwards
    };
    // Station 12 (not shown in the details), then station 5 (its tab selected: its row keeps its icon,
    // none before its first transfer).
    const Step steps[] = {{-1, 1, 12, 0, 1}, {11, 3, 12, 3, 3}, {-1, 1, 12, 0, 1},
                          {-1, 1, 5, 4, 0},  {4, 3, 5, 3, 3},   {-1, 1, 5, 4, 3}};
    for (const Step& step : steps) {
        changedRows.clear();
        sub_MeasSetTransferState(*form, step.station, step.state);
        EXPECT_EQ(tabImage(step.tab), step.tabImage) << step.station << " " << int(step.state);
        EXPECT_EQ(rowIcon(step.tab), step.rowIcon) << step.station << " " << int(step.state);
        for (int row : changedRows)
            EXPECT_EQ(row, step.tab) << "row " << row << " changed at " << step.station << " " << int(step.state);
        for (int t = 0; t < tabs->count(); ++t) {
            // Every other tab and row stays as it was; no tab moves or changes its width.
            if (t + 1 != step.tab && t != 4) {
                EXPECT_EQ(tabImage(t + 1), 0) << t + 1;
                EXPECT_EQ(rowIcon(t + 1), 1) << t + 1;
            }
            EXPECT_EQ(tabs->tabRect(t), places[t]) << "tab " << t + 1;
        }
    }
    EXPECT_EQ(list->currentItem(), list->topLevelItem(4));
    EXPECT_FALSE(tabs->tabIcon(0).isNull());  // "no image" is a clear picture
}

TEST_F(MeasDisplay, AStationsTabMarkShowsOnTheScreenAsAWholeRedrawOfTheStripWould)
{
    // What the screen shows after a fetched cycle redrew only its station's tab must be what a redraw
    // of the whole strip shows: the mark, every caption and the selected tab.
    Stations(32);
    form->resize(1024, 768);
    form->show();
    QTabBar* tabs = form->tabDevice;
    tabs->setCurrentIndex(4);
    sub_MeasSetTransferState(*form, -1, 1);
    QApplication::processEvents();
    auto screenStrip = [&] {
        const QRect place(tabs->mapTo(form, QPoint(0, 0)), tabs->size());
        return form->screen()->grabWindow(form->winId()).toImage().copy(place).convertToFormat(QImage::Format_RGB32);
    };
    const QImage before = screenStrip();
    const struct {
        int16_t station;
        uint8_t state;
    } steps[] = {{7, 3}, {-1, 1}, {4, 3}, {-1, 1}, {5, 3}, {-1, 1}, {3, 2}, {-1, 1}, {31, 2}};
    for (const auto& step : steps) {
        sub_MeasSetTransferState(*form, step.station, step.state);
        QApplication::processEvents();
        const QImage shown = screenStrip();
        tabs->repaint();
        QApplication::processEvents();
        EXPECT_EQ(shown, screenStrip()) << step.station << " " << int(step.state);
        if (step.station == 7) {
            // The mark is on the screen (the eighth tab is in view of the strip on the smallest screen).
            ASSERT_LE(tabs->tabRect(7).right(), tabs->width());
            EXPECT_NE(shown, before);
        }
    }
}

TEST_F(MeasDisplay, AFetchedCycleDoesNotMeasureTheStationRowsAgain)
{
    // A line's 32 stations each fetch a cycle a second. The new texts and pictures of a station's row
    // are drawn in the row's place: measuring the row again for each of them (the texts of all its
    // columns) would cost more than fetching the cycle. Every row is as high as the others, with or
    // without a picture.
    Stations(32);
    form->resize(1024, 768);
    form->show();
    QTreeWidget* list = form->lvwDeviceList;
    list->setCurrentItem(list->topLevelItem(4));
    sub_MeasSetTransferState(*form, -1, 1);
    QCoreApplication::processEvents();
    struct CountingDelegate : QStyledItemDelegate {
        using QStyledItemDelegate::QStyledItemDelegate;
        QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
        {
            ++measured;
            return QStyledItemDelegate::sizeHint(option, index);
        }
        mutable int measured = 0;
    };
    auto* delegate = new CountingDelegate(list);
    list->setItemDelegate(delegate);
    list->doItemsLayout();  // the list's layout for the new delegate, now rather than from a timer
    delegate->measured = 0;
    sub_MeasSetTransferState(*form, 11, 3);
    for (int column = 3; column <= 14; ++column)
        SetRow(12, column, QStringLiteral("Wert %1 für die Spalte").arg(column));
    sub_MeasSetTransferState(*form, -1, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate->measured, 0);
    const int height = list->visualItemRect(list->topLevelItem(0)).height();
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        EXPECT_EQ(list->visualItemRect(list->topLevelItem(row)).height(), height) << row + 1;
}

TEST_F(MeasDisplay, WindowMessagesRunOnceWhenTheStationMarksChangeAndNotOtherwise)
{
    // The transfer mark must be on the screen before the transfer runs; a call that changes nothing
    // has nothing new to show and lets no message run (the pass and the link's waits do).
    Stations(4);
    sub_MeasSetTransferState(*form, -1, 1);
    struct Step {
        int16_t station;
        uint8_t state;
        bool runs;
    };
    const Step steps[] = {{-1, 1, false}, {2, 3, true}, {2, 3, false}, {-1, 1, true}, {-1, 1, false}};
    for (const Step& step : steps) {
        int ran = 0;
        QTimer::singleShot(0, form, [&ran] { ++ran; });
        sub_MeasSetTransferState(*form, step.station, step.state);
        EXPECT_EQ(ran, step.runs ? 1 : 0) << step.station << " " << int(step.state);
        QCoreApplication::processEvents();
    }
}

TEST_F(MeasDisplay, TheGroupResultListStartsAgainPastItsLimit)
{
    QTreeWidget* list = form->lvwGroupResults;
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < 65537; ++i)
        rows.append(new QTreeWidgetItem(QStringList{QStringLiteral("x")}));
    list->addTopLevelItems(rows);
    subMeasAddGroupResult(*form, QStringLiteral("07.03.2011 12:00:00"), QStringLiteral("NIO"),
                          QStringLiteral("2 of 3 devices"), QStringLiteral("1.50 s"), QStringLiteral("P-17"));
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("NOK"));
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("P-17"));
    EXPECT_EQ(list->topLevelItem(0)->text(3), QStringLiteral("1.50 s"));
    EXPECT_EQ(list->topLevelItem(0)->text(4), QStringLiteral("2 of 3 devices"));
    subMeasAddGroupResult(*form, QString(), QStringLiteral("IO"), QString(), QString(), QString());
    EXPECT_EQ(list->topLevelItemCount(), 2);
}

TEST_F(MeasDisplay, TheGroupPageShowsTheRoundsPicture)
{
    EXPECT_TRUE(form->tabDetails->tabIcon(1).isNull());
    // Three different pictures on the group page: the round under way, good and not good.
    QList<QImage> pictures;
    for (int image : {2, 3, 4}) {
        form->setGroupPagePicture(image);
        const QIcon icon = form->tabDetails->tabIcon(1);
        ASSERT_FALSE(icon.isNull()) << image;
        pictures.append(icon.pixmap(16, 16).toImage());
    }
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);
    EXPECT_NE(pictures[0], pictures[2]);
}

TEST_F(MeasDisplay, TheGroupOverviewsDrawFullBarsOnTheCountingChartsScale)
{
    Stations(3);
    DeviceGroup& g = deviceGroup();
    g.setMemberCount(3);
    g.strMemberCaption = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    g.bytGroupActive = 1;
    form->mscStatisticGroup->setYMaximum(12);
    form->mscStatisticGroupAll->setYMaximum(30);
    MeasStationState& st = measStationState();
    st.arrDoneInGroup(0) = -1;
    st.arrDoneInGroup(1) = -1;
    st.arrResult(0) = QStringLiteral("IOW");
    st.arrResult(1) = QStringLiteral("NIO");
    sub_DataShowStatisticGroupOverview(*form);
    CStatChart* overview = form->mscStatisticGroupOverview;
    ASSERT_EQ(overview->RowCount(), 3);
    EXPECT_EQ(overview->YMaximum(), 12);
    EXPECT_EQ(overview->Value(1, 1), 12);
    EXPECT_EQ(overview->Value(2, 2), 12);
    EXPECT_EQ(overview->Value(3, 1) + overview->Value(3, 2), 0);
    EXPECT_EQ(overview->RowLabel(3), QStringLiteral("C"));
    EXPECT_TRUE(overview->ShowLegend());

    sub_DataShowStatisticGroupAllOverview(*form, QStringLiteral("NIO"));
    EXPECT_EQ(form->mscStatisticGroupAllOverview->YMaximum(), 30);
    EXPECT_EQ(form->mscStatisticGroupAllOverview->Value(1, 2), 30);
    EXPECT_EQ(form->mscStatisticGroupAllOverview->Value(1, 1), 0);

    // The first member of a new group cycle clears the group result.
    st.arrDoneInGroup(1) = 0;
    sub_DataShowStatisticGroupOverview(*form);
    EXPECT_EQ(form->mscStatisticGroupAllOverview->Value(1, 2), 0);
}

// ---- Multi-graph layout ----------------------------------------------------------------------------

TEST_F(MeasDisplay, ModeOneWithOnlyTheSecondCellTakesTheRightHalf)
{
    MultiView(2, 1, {0, 2});
    form->subMeasGraphLayout();
    EXPECT_TRUE(form->chkMultigraph->isChecked());
    EXPECT_TRUE(form->graph[0]->isHidden());
    ASSERT_FALSE(form->graph[1]->isHidden());
    const double w = Twips(form->frameGeometry().width());
    const double cell = (w - 615) / 2;
    EXPECT_TWIPS(form->graph[1]->width(), cell);
    EXPECT_TWIPS(form->graph[1]->x(), 105 + cell + 210);
    EXPECT_TWIPS(form->graph[1]->height(), 5115);
    EXPECT_EQ(ReadDisplay(QStringLiteral("Changed")), 0);
    EXPECT_TRUE(form->graph[1]->Axes().Item(1).Visible());
}

TEST_F(MeasDisplay, ModeSixPlacesEightStationsInTwoColumnsOfFourRows)
{
    MultiView(8, 6, {8, 7, 6, 5, 4, 3, 2, 1});
    form->chkMultigraph->setChecked(true);
    WriteDisplay(QStringLiteral("Scaling"), 0);
    form->subMeasGraphLayout();
    const double w = Twips(form->frameGeometry().width());
    const double h = Twips(form->frameGeometry().height());
    const double cellW = (w - 615) / 2;
    const double cellH = (h - 8550 + 4485) / 4;
    const QPoint page = form->tabDetails->widget(2)->mapTo(form, QPoint(0, 0));
    for (int n = 1; n <= 8; ++n) {
        const int cell = 9 - n;
        const int row = (cell - 1) / 2;
        const int column = (cell - 1) % 2;
        CWGraph* g = form->graph[static_cast<size_t>(n - 1)];
        EXPECT_FALSE(g->isHidden()) << n;
        EXPECT_TWIPS(g->width(), cellW) << n;
        EXPECT_TWIPS(g->height(), cellH) << n;
        EXPECT_TWIPS(g->x(), 105 + column * (cellW + 210)) << n;
        EXPECT_TWIPS(g->y() + page.y() - form->tabDetails->y(), 450 + row * (cellH + 210)) << n;
        EXPECT_FALSE(g->Axes().Item(2).Visible()) << n;
    }
    EXPECT_EQ(ReadDisplay(QStringLiteral("Changed")), 0);

    // The grid stays until "Changed" is set again; a mode without cells hides every graph.
    WriteDisplay(QStringLiteral("Mode"), 9, QStringLiteral("\\Setting0"));
    form->subMeasGraphLayout();
    EXPECT_FALSE(form->graph[0]->isHidden());
    WriteDisplay(QStringLiteral("Changed"), 1);
    form->subMeasGraphLayout();
    EXPECT_TRUE(form->graph[0]->isHidden());
    EXPECT_EQ(ReadDisplay(QStringLiteral("Changed")), 0);
}

TEST_F(MeasDisplay, CellsOutsideTheGridAndStationsAboveTheCountAreNeverPlaced)
{
    // Station 2 takes cell 1 from station 1; station 4's cell is outside the grid; station 9 is none.
    MultiView(4, 4, {1, 1, 0, 12, 0, 0, 0, 0, 3});
    for (const uint8_t group : {0, 1}) {
        deviceGroup().bytGroupActive = group;
        deviceGroup().setMemberCount(group ? 4 : 0);
        sub_RegistryWriteLong(kHkeyCurrentUser, RegistryProgramRoot() + QStringLiteral("\\Measmode\\Devices"),
                              QStringLiteral("GroupMode"), group);
        WriteDisplay(QStringLiteral("Changed"), 1);
        form->subMeasGraphLayout();
        EXPECT_TRUE(form->graph[0]->isHidden()) << group;
        EXPECT_FALSE(form->graph[1]->isHidden()) << group;
        EXPECT_TRUE(form->graph[2]->isHidden()) << group;
        EXPECT_TRUE(form->graph[3]->isHidden()) << group;
        EXPECT_TRUE(form->graph[8]->isHidden()) << group;
        EXPECT_EQ(form->graph[8]->Caption(), QString()) << group;
    }
    // Any other list kind of the chart program places nothing.
    sub_RegistryWriteLong(kHkeyCurrentUser, RegistryProgramRoot() + QStringLiteral("\\Measmode\\Devices"),
                          QStringLiteral("GroupMode"), 2);
    WriteDisplay(QStringLiteral("Changed"), 1);
    form->subMeasGraphLayout();
    EXPECT_TRUE(form->graph[1]->isHidden());
}

TEST_F(MeasDisplay, TheSingleViewFollowsTheWindowWhileChangedStaysSet)
{
    Stations(1);
    DetailsShown();
    ShowAt(10440, 8550);
    form->tabDetails->setCurrentIndex(2);
    form->chkMultigraph->setChecked(true);
    sub_RegistryWriteLong(kHkeyCurrentUser, RegistryProgramRoot() + QStringLiteral("\\Settings"),
                          QStringLiteral("MeasMultigraphDisplay"), 1);
    WriteDisplay(QStringLiteral("Scaling"), 0);
    WriteDisplay(QStringLiteral("Changed"), 1);
    form->subMeasGraphLayout();
    // One station: the single view, with axes, even with the multi-graph view asked for.
    CWGraph* g = form->graph[0];
    EXPECT_FALSE(g->isHidden());
    EXPECT_TRUE(g->Axes().Item(1).Visible());
    EXPECT_TWIPS(g->width(), Twips(form->frameGeometry().width()) - 405);
    EXPECT_TWIPS(g->height(), 5115);
    EXPECT_EQ(ReadDisplay(QStringLiteral("Changed")), 1);
    EXPECT_EQ(g->Caption(), QStringLiteral("Press 1").prepend(QStringLiteral("Station ")));

    ShowAt(12000, 9000);
    form->subMeasGraphLayout();
    EXPECT_TWIPS(g->height(), Twips(form->frameGeometry().height()) - 8550 + 5115);
    // Minimized or on another page nothing is laid out.
    form->tabDetails->setCurrentIndex(4);
    g->resize(10, 10);
    form->subMeasGraphLayout();
    EXPECT_EQ(g->width(), 10);
}

TEST_F(MeasDisplay, TheSingleViewPutsBackWhatWasChangedSinceItsLastPlacement)
{
    Stations(3);
    DetailsShown();
    ShowAt(10440, 8550);
    form->tabDetails->setCurrentIndex(2);
    WriteDisplay(QStringLiteral("Changed"), 1);
    form->subMeasGraphLayout();
    CWGraph* first = form->graph[0];
    CWGraph* second = form->graph[1];
    const QRect placed = first->geometry();
    ASSERT_FALSE(first->isHidden());
    ASSERT_TRUE(second->isHidden());
    EXPECT_EQ(second->geometry(), placed);

    // Each pass finds the graphs as the last one left them, or puts them back.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"shown graph moved", [&] { first->move(first->x() + 7, first->y()); }},
        {"hidden graph resized", [&] { second->resize(20, 20); }},
        {"shown graph hidden", [&] { first->hide(); }},
        {"another graph shown", [&] { second->show(); }},
        {"caption replaced", [&] { first->setCaption(QStringLiteral("other")); }},
    };
    for (const auto& [name, change] : changes) {
        change();
        form->subMeasGraphLayout();
        EXPECT_EQ(first->geometry(), placed) << name;
        EXPECT_EQ(second->geometry(), placed) << name;
        EXPECT_FALSE(first->isHidden()) << name;
        EXPECT_TRUE(second->isHidden()) << name;
        EXPECT_EQ(first->Caption(), QStringLiteral("Station Press 1")) << name;
    }

    // After the multi-graph view the single view lays its graphs out again, axes included.
    sub_RegistryWriteLong(kHkeyCurrentUser, RegistryProgramRoot() + QStringLiteral("\\Settings"),
                          QStringLiteral("MeasMultigraphDisplay"), 1);
    WriteDisplay(QStringLiteral("Mode"), 1, QStringLiteral("\\Setting0"));
    WriteDisplay(QStringLiteral("Device1"), 1, QStringLiteral("\\Setting0"));
    WriteDisplay(QStringLiteral("Scaling"), 0);
    WriteDisplay(QStringLiteral("Changed"), 1);
    form->subMeasGraphLayout();
    ASSERT_TRUE(form->chkMultigraph->isChecked());
    EXPECT_FALSE(first->Axes().Item(1).Visible());
    sub_RegistryWriteLong(kHkeyCurrentUser, RegistryProgramRoot() + QStringLiteral("\\Settings"),
                          QStringLiteral("MeasMultigraphDisplay"), 0);
    WriteDisplay(QStringLiteral("Changed"), 1);
    form->subMeasGraphLayout();
    EXPECT_FALSE(form->chkMultigraph->isChecked());
    EXPECT_EQ(first->geometry(), placed);
    EXPECT_TRUE(first->Axes().Item(1).Visible());
    EXPECT_TRUE(first->Axes().Item(2).Visible());
    EXPECT_TRUE(second->Axes().Item(1).Visible());

    // Another selected station: the old one hidden, the new one shown with its caption.
    measModeState().bytSelectedStation = 2;
    form->subMeasGraphLayout();
    EXPECT_TRUE(first->isHidden());
    EXPECT_FALSE(second->isHidden());
    EXPECT_EQ(second->Caption(), QStringLiteral("Station Press 2"));
}

TEST_F(MeasDisplay, GraphRequestsSelectTheStationAndADoubleClickEndsTheMultiView)
{
    Stations(3);
    DetailsShown();
    ShowAt(10440, 8550);
    form->chkMultigraph->setChecked(true);
    form->graph[2]->show();
    form->bytGraphClickRequest = 2;
    form->subMeasServeGraphRequests();
    EXPECT_EQ(form->tabDevice->currentIndex(), 1);
    EXPECT_TRUE(form->chkMultigraph->isChecked());
    form->bytGraphDblClickRequest = 3;
    form->subMeasServeGraphRequests();
    EXPECT_EQ(form->tabDevice->currentIndex(), 2);
    EXPECT_FALSE(form->chkMultigraph->isChecked());
    EXPECT_FALSE(form->chkMultigraph->isEnabled());  // the next pass stores the single view
    EXPECT_EQ(form->bytGraphDblClickRequest, 0);
    EXPECT_EQ(form->bytGraphClickRequest, 0);
    // In the single view a double click only clears the request.
    form->bytGraphDblClickRequest = 1;
    form->subMeasServeGraphRequests();
    EXPECT_EQ(form->tabDevice->currentIndex(), 2);
}

TEST_F(MeasDisplay, TheDetailsTabRuleShowsTheGraphsOfThePage)
{
    Stations(2);
    measModeState().bytSelectedStation = 2;
    form->tabDetails->setCurrentIndex(7);
    EXPECT_FALSE(form->graphRbd[1]->isHidden());
    EXPECT_FALSE(form->graphRbdh[1]->isHidden());
    EXPECT_TRUE(form->graphBpd[1]->isHidden());
    EXPECT_TRUE(form->graph[1]->isHidden());
    form->tabDetails->setCurrentIndex(1);
    EXPECT_TRUE(form->graphRbd[1]->isHidden());
    EXPECT_FALSE(form->mscStatisticGroupAll->isHidden());
    form->tabDetails->setCurrentIndex(2);
    EXPECT_FALSE(form->graph[1]->isHidden());
    EXPECT_TRUE(form->mscStatisticGroupAll->isHidden());
}

// ---- Details and window layout ---------------------------------------------------------------------

TEST_F(MeasDisplay, F7ShowsAndHidesTheDetailsAndOnlyThePagesThatApply)
{
    Stations(2);
    ShowAt(10440, 2865);
    QTest::keyClick(form, Qt::Key_F7);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(form->cmdDetails->text(), Text(8605));
    const double screen = Twips(form->screen()->geometry().height());
    EXPECT_TWIPS(form->frameGeometry().height(), std::max(screen - 1000, 8550.0));
    EXPECT_FALSE(form->chkMultigraph->isHidden());
    EXPECT_FALSE(form->cmdPlotTuner->isHidden());
    EXPECT_TRUE(form->tabDetails->isTabVisible(0));
    EXPECT_FALSE(form->tabDetails->isTabVisible(1));
    EXPECT_FALSE(form->tabDetails->isTabVisible(5));
    EXPECT_FALSE(form->tabDetails->isTabVisible(6));
    QTest::keyClick(form, Qt::Key_F7);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(form->cmdDetails->text(), Text(8604));
    EXPECT_TWIPS(form->frameGeometry().height(), 2865);
    EXPECT_TRUE(form->chkMultigraph->isHidden());

    // Group mode: without page 0, the overviews' axes in the page colour; one station hides the view box.
    delete form;
    resetMeasStationState();
    deviceGroup().bytGroupActive = 1;
    form = new frmMeas();
    form->subMeasLoadAllFormResStrings();
    Stations(1);
    ShowAt(10440, 2865);
    form->cmdDetails->click();
    EXPECT_FALSE(form->tabDetails->isTabVisible(0));
    EXPECT_TRUE(form->tabDetails->isTabVisible(1));
    EXPECT_TRUE(form->tabDetails->isTabVisible(5));
    EXPECT_FALSE(form->tabDetails->isTabVisible(6));
    EXPECT_TRUE(form->chkMultigraph->isHidden());
    EXPECT_TRUE(form->cmdPlotTuner->isHidden());
    EXPECT_EQ(form->mscStatisticGroupOverview->AxisColor(), ColorToBgr(form->tabDetails->palette().color(QPalette::Window)));
}

// The details shown or hidden give a maximised window back its normal state at the height they need:
// it comes back whole on its screen, title bar included, also where it stood lower before it was
// maximised.
TEST_F(MeasDisplay, TheDetailsToggledOnAMaximisedWindowKeepItOnItsScreen)
{
    Stations(2);
    ShowAt(10440, 2865);
    const QRect area = form->screen()->availableGeometry();
    form->move(area.left() + 40, area.top() + area.height() / 2);
    QCoreApplication::processEvents();
    for (const bool details : {true, false}) {
        SCOPED_TRACE(details);
        form->setWindowState(Qt::WindowMaximized);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        form->cmdDetails->click();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_FALSE(form->isMaximized());
        EXPECT_EQ(form->cmdDetails->text(), Text(details ? 8605 : 8604));
        EXPECT_LAYOUT_CLEAN(AuditWindowOnScreen(form, QStringLiteral("frmMeas_restored")));
    }
}

TEST_F(MeasDisplay, AtTheMinimumSizeEveryAreaTakesItsDesignPlace)
{
    Stations(2);
    DetailsShown();
    // The pages of group mode, the station list and the clinch pages do not apply here.
    for (int page : {1, 5, 6, 7, 8})
        form->tabDetails->setTabVisible(page, false);
    ShowAt(10440, 8550);
    const QByteArray dump = WindowDumpText(form);
    auto key = [&](const char* control, const char* what) {
        return WindowDumpKey(dump, QLatin1String(control) + QLatin1Char('/') + QLatin1String(what)).toDouble();
    };
    EXPECT_NEAR(key("tabDetails", "Width"), 10275, 15);
    EXPECT_NEAR(key("tabDetails", "Height"), 5715, 15);
    EXPECT_NEAR(key("mscStatisticTime", "Width"), 10035, 15);
    // The chart ends where its stacking box begins, so that the box covers none of its labels.
    EXPECT_NEAR(key("mscStatisticTime", "Top") + key("mscStatisticTime", "Height"), key("chkStatisticStacking", "Top"), 15);
    EXPECT_NEAR(key("lvwDataTransmit", "Height"), 2625, 15);
    EXPECT_NEAR(key("lvwActions", "Height"), 2625, 15);
    const std::array<std::tuple<const char*, double, double>, 3> frames{
        {{"fraFrame1", 0, 2655}, {"fraFrame2", 2760, 3135}, {"fraFrame3", 6000, 2775}}};
    for (const auto& [name, left, width] : frames) {
        EXPECT_NEAR(key(name, "Left"), left, 15) << name;
        EXPECT_NEAR(key(name, "Width"), width, 15) << name;
    }
    const std::array<std::pair<const char*, double>, 6> tops{{{"cmdMeas", 30},
                                                              {"cmdProtocolSearch", 440},
                                                              {"cmdMinimize", 1090},
                                                              {"cmdHelp", 1500},
                                                              {"cmdDetails", 1500},
                                                              {"chkMultigraph", 1910}}};
    for (const auto& [name, top] : tops)
        EXPECT_NEAR(key(name, "Top"), top, 15) << name;
    EXPECT_NEAR(key("cmdPlotTuner", "Top"), 1910, 15);
    EXPECT_NEAR(key("cmdPlotTuner", "Width"), 665, 15);
    EXPECT_NEAR(key("cmdMeas", "Left"), 8940, 15);
    EXPECT_NEAR(key("cmdDetails", "Left"), 9360, 15);
    // The clinch run chart at the minimum height, its histogram 312 twips below it.
    EXPECT_TWIPS(form->graphRbd[0]->height(), 8550 / 1.3 + 2505 - 8550);
    EXPECT_TWIPS(form->graphRbdh[0]->y() - form->graphRbd[0]->y() - form->graphRbd[0]->height(), 312);
    // Outside group mode the group results keep their design size.
    EXPECT_NEAR(key("lvwGroupResults", "Height"), 5325, 15);

    // Narrower is set back to the minimum width; lower to D.
    form->resize(TwipsToPixels(8000), form->height());
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TWIPS(form->frameGeometry().width(), 10440);
    form->resize(form->width(), TwipsToPixels(6000));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TWIPS(form->frameGeometry().height(), 8550);
    DumpWindow(form, QStringLiteral("frmMeas_minimum"));
}

TEST_F(MeasDisplay, AtALargeSizeTheAreasTakeTheExtraWidthAndHeight)
{
    Stations(20);
    DetailsShown();
    ShowAt(16440, 11550);
    const double w = Twips(form->frameGeometry().width());
    const double h = Twips(form->frameGeometry().height());
    const double dw = w - 10440;
    const double dh = h - 8550;
    EXPECT_TWIPS(form->tabDetails->width(), w - 165);
    EXPECT_TWIPS(form->tabDetails->height(), dh + 5715);
    EXPECT_TWIPS(form->mscStatisticTime->width(), w - 405);
    EXPECT_TWIPS(form->fraFrame2->x(), 2760 + dw / 3);
    EXPECT_TWIPS(form->fraFrame3->width(), 2775 + dw / 3);
    EXPECT_TWIPS(form->fraFrame3->x(), 6000 + 2 * dw / 3);
    EXPECT_TWIPS(form->picIO->x(), 2280 + dw / 3);
    EXPECT_TWIPS(form->lvwMessages->height(), dh + 5265);
    EXPECT_TWIPS(form->lvwDataTransmit->height(), dh / 2 + 2625);
    EXPECT_TWIPS(form->cmdMeas->x(), w - 1500);
    EXPECT_TWIPS(form->cmdPlotTuner->x() + form->cmdPlotTuner->width(), w - 165);
    EXPECT_TWIPS(form->labStationValue->x(),
                 std::round(Twips(form->labDeviceSerial->x()) + Twips(form->labDeviceSerial->width()) + 300));
    EXPECT_TWIPS(form->graphBpd[15]->width(), w - 4485);
    EXPECT_TWIPS(form->graphBpd[15]->height(), h / 1.3 + 2505 - 8550);
    // Stations 17 to 20 have no clinch graphs; graphs of stations without a station stay unplaced.
    EXPECT_TWIPS(form->graphBpdh[15]->y() - form->graphBpd[15]->y(), form->graphBpd[15]->height() * 15.0 + 312);
    DumpWindow(form, QStringLiteral("frmMeas_large"));
}

TEST_F(MeasDisplay, EveryTextShowsWholeInEveryLanguageAtTheMinimumSize)
{
    for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        delete form;
        resetMeasStationState();
        resetDeviceList();
        form = new frmMeas();
        form->subMeasLoadAllFormResStrings();
        Stations(2);
        form->cmdDetails->click();
        ShowAt(10440, 8550);
        EXPECT_EQ(form->cmdDetails->text(), fkt_SystemGetText(8605)) << offset;
        EXPECT_EQ(CutOffTexts(form), QStringList()) << offset;
        DumpWindow(form, QStringLiteral("frmMeas_") + LanguageSuffix(offset));
    }
    intTextOffset() = kTextOffsetEnglish;
}

// ---- Layout with real values in every language ----------------------------------------------------

namespace {

struct Shape {
    int stations;
    int language;
};

/// The measurement window read as a line reads it all day, in one language with 1 or 32 stations.
class MeasWindowLayout : public MeasDisplay, public ::testing::WithParamInterface<Shape> {
protected:
    void SetUp() override
    {
        MeasDisplay::SetUp();
        intTextOffset() = static_cast<int16_t>(GetParam().language);
        form->subMeasLoadAllFormResStrings();
        FillStations(GetParam().stations);
    }
    void TearDown() override
    {
        intTextOffset() = kTextOffsetEnglish;
        MeasDisplay::TearDown();
    }

    /// Stations with the longest names, serials, programs, parts and counters they can have; the
    /// first is shown in the details.
    void FillStations(int count)
    {
        RedimMeasStationState(count);
        RedimMeasStationSettings(count);
        RedimMeasStationEnvelopeSettings(count);
        for (int i = 0; i < count; ++i) {
            const QString serial = QString::number(10000001 + i);
            // The longest station name there can be (ten characters of the widest letters).
            const QString station = LongestName(8) + QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
            const int slot = AddStation(static_cast<int16_t>(i + 1), serial, station);
            measStationState().arrDevice(i) = static_cast<int16_t>(slot);
            QStringList row(15);
            row[0] = serial;
            row[1] = QString::number(slot);
            row[2] = station;
            form->addStationRow(row);
            form->addStationTab(station);
            const int r = i + 1;
            form->setStationRowItem(r, 3, QStringLiteral("7"));
            form->setStationRowItem(r, 4, QStringLiteral("WELLENDICHTM"));  // 12 characters, the most a program name has
            form->setStationRowItem(r, 5, QStringLiteral("Lagerschild Antriebsseite AS-2024"));  // 33
            form->setStationRowItem(r, 6, QStringLiteral("Charge 2024-11-28 Linie 3 Los 177"));    // 33
            form->setStationRowItem(r, 7, QStringLiteral("AS2024-0000123456"));
            form->setStationRowItem(r, 8, QStringLiteral("NIO"));
            form->setStationRowItem(r, 9, QStringLiteral("3998 ") + fkt_SystemGetText(7851) + QStringLiteral(" 4000"));
            form->setStationRowItem(r, 10, QStringLiteral("12.35 s"));
            form->setStationRowItem(r, 11, QStringLiteral("12345"));
            form->setStationRowItem(r, 12, QStringLiteral("99999"));
            form->setStationRowItem(r, 13, fkt_SystemGetText(8421) + QStringLiteral(" (") + fkt_SystemGetText(8100)
                                               + QStringLiteral(", ") + fkt_SystemGetText(8101) + QLatin1Char(')'));
            form->setStationRowItem(r, 14, QStringLiteral("Werkzeug getauscht 28.11."));
        }
        measModeState().bytStationCount = static_cast<uint8_t>(count);
        measModeState().bytSelectedStation = 1;
        form->addMessage(QStringLiteral("28.11.2024 23:59:59"),
                         LongestName(8) + QStringLiteral("01 (10000001): ") + fkt_SystemGetText(8631));
    }

    /// Opens the window as measurement mode does, the details shown or hidden, at an outer width in
    /// pixels (and, with the details shown, an outer height), and fills what a running line shows.
    void Open(bool details, int width, int height = 0)
    {
        form->show();
        form->subMeasShowDetails(false);
        if (details)
            form->cmdDetails->click();
        const int frameW = form->frameGeometry().width() - form->width();
        const int frameH = form->frameGeometry().height() - form->height();
        form->resize(width - frameW, height > 0 ? height - frameH : form->height());
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        form->subMeasApplyDetailTab();
        sub_MeasShowDataActions(*form);
        form->showStationDetails(1);
        form->showStatisticChart(0);
        for (QTreeWidget* list : {form->lvwDeviceList, form->lvwActions, form->lvwGroupResults, form->lvwMessages})
            sub_ToolsListViewAutoSizeAll(list, -2);
        form->dtmStartTime = QDateTime::currentDateTime().addSecs(-(99 * 3600 + 59 * 60));
        measModeState().lngCycleCount = 99999;
        appState().intMeasState = kMeasRunning;
        form->timPassedTime_Timer();
        appState().intMeasState = kMeasNotActive;
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    QString Name(const QString& state) const
    {
        return QStringLiteral("frmMeas_%1st_%2").arg(GetParam().stations).arg(state);
    }

    /// The audit of the window on each visible page of the details, at this size and the minimum.
    QStringList AuditEachPage(const QString& state)
    {
        QStringList lines;
        for (int page = 0; page < form->tabDetails->count(); ++page) {
            if (!form->tabDetails->isTabVisible(page))
                continue;
            form->tabDetails->setCurrentIndex(page);
            QCoreApplication::processEvents();
            const QString name = Name(state) + QStringLiteral("_page%1").arg(page);
            lines += AuditLayoutAtBothSizes(form, name);
        }
        return lines;
    }
};

}  // namespace

TEST_P(MeasWindowLayout, EveryValueCaptionAndButtonShowsWholeWithTheDetailsShown)
{
    Open(true, 1024, 768);
    EXPECT_LAYOUT_CLEAN(AuditEachPage(QStringLiteral("details")));
    // At the size a line works with, no value is shortened; only the trend note, which names up to
    // three windows beside its picture, may end in "…" (its tool tip shows it whole).
    form->labTrendValue->setProperty(kElidesOnPurpose, false);
    const QStringList elided = ElidedTexts(form, Name(QStringLiteral("details")));
    form->labTrendValue->setProperty(kElidesOnPurpose, true);
    EXPECT_LAYOUT_CLEAN(elided);
}

// With the widest values a line can have (part, batch and serial number of 32 characters, a remark of
// 65, its input limit), the window opens within its screen: no value makes it wider than the screen (a
// value that does not fit its row ends in "…" and shows whole as its tip), and the remark that does not
// fit its lines ends in "…" too; nothing is cut without it.
TEST_P(MeasWindowLayout, WithTheWidestValuesItOpensWithinItsScreenAndShortensWithAnEllipsis)
{
    for (int r = 1; r <= GetParam().stations; ++r) {
        for (int column : {5, 6, 7})
            form->setStationRowItem(r, column, LongestName(32));
        form->setStationRowItem(r, 14, LongestName(65));
    }
    form->show();
    form->subMeasShowDetails(false);
    form->cmdDetails->click();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    form->showStationDetails(1);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_LAYOUT_CLEAN(AuditWindowOnScreen(form, Name(QStringLiteral("widest"))));
    EXPECT_LAYOUT_CLEAN(AuditLayout(form, Name(QStringLiteral("widest"))));
    EXPECT_TRUE(form->labRemark->property(kElidesOnPurpose).toBool()) << "the remark ends in \"…\" where it is cut";
    EXPECT_TRUE(form->labRemark->text().endsWith(LongestName(65)));
    DumpWindow(form, Name(QStringLiteral("widest_")) + CurrentLanguage());
}

// Made as small as a user can, the window still shows every value whole: station, serial number,
// values and result of the details, and the counters (only the trend note may end in "…").
TEST_P(MeasWindowLayout, AtItsLeastSizeEveryValueShowsWhole)
{
    Open(true, 1024, 768);
    const QSize design = form->size();
    form->resize(100, 40);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    form->showStationDetails(1);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const QString name = Name(QStringLiteral("least")) + QStringLiteral(" at %1x%2").arg(form->width()).arg(form->height());
    form->labTrendValue->setProperty(kElidesOnPurpose, false);
    const QStringList elided = ElidedTexts(form, name);
    form->labTrendValue->setProperty(kElidesOnPurpose, true);
    EXPECT_LAYOUT_CLEAN(elided);
    form->resize(design);
}

// The curve's axes carry their units whole, at the window's size and at its least size: the unit
// under the X axis lies within what shows of the graph.
TEST_P(MeasWindowLayout, TheCurveShowsItsUnitsWhole)
{
    Open(true, 1024, 768);
    form->tabDetails->setCurrentIndex(2);
    QCoreApplication::processEvents();
    CWGraph* g = form->graph[0];
    g->Axes().Item(1).setCaption(QStringLiteral("WWWW"));
    g->Axes().Item(2).setCaption(QStringLiteral("WWWW"));
    // A status line as tall as a larger desktop font makes it: the details panel ends above it.
    form->stbMeas->setFixedHeight(form->stbMeas->height() + 40);
    for (const QSize asked : {form->size(), QSize(100, 40)}) {
        form->resize(asked);
        // The single view, placed anew as the pass does once the display settings say so.
        sub_RegistryWriteLong(kHkeyCurrentUser, MeasmodeDisplayKey(), QStringLiteral("Changed"), 1);
        form->subMeasGraphLayout();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(g->isVisible());
        const GraphLayout l = LayoutGraph(QRectF(g->rect()), g->model());
        const QFontMetricsF fm(GraphFont());
        const int textHeight = static_cast<int>(std::ceil(fm.height()));
        const int y = l.bottom() + 1;
        const QRect unit(l.left(), y + l.tickLength + 1 + textHeight, l.right() - l.left() + 1, textHeight);
        // The graph ends as far above its page's bottom as designed (150 twips), whatever frame the
        // window system gives the window: its unit is never under the page's edge.
        const int bottom = g->mapTo(form->tabDetails, QPoint(0, g->height())).y();
        EXPECT_LE(bottom, form->tabDetails->height() - TwipsToPixels(150) + 1)
            << qPrintable(Name(QStringLiteral("curve"))) << " at " << form->width() << "x" << form->height();
        const QRegion shown = g->visibleRegion();
        EXPECT_EQ(shown.intersected(unit), QRegion(unit))
            << qPrintable(Name(QStringLiteral("curve"))) << " at " << form->width() << "x" << form->height() << ": unit "
            << unit.y() << "-" << unit.bottom() << ", graph shows " << shown.boundingRect().y() << "-" << shown.boundingRect().bottom()
            << " of " << g->height();
    }
}

TEST_P(MeasWindowLayout, TheCollapsedWindowKeepsItsStatusLineClearOfItsTabs)
{
    Open(false, 1024);
    const QString name = Name(QStringLiteral("collapsed"));
    EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(form, name));
}

INSTANTIATE_TEST_SUITE_P(StationsAndLanguages, MeasWindowLayout,
                         ::testing::Values(Shape{1, kTextOffsetGerman}, Shape{1, kTextOffsetEnglish},
                                           Shape{1, kTextOffsetFrench}, Shape{1, kTextOffsetItalian},
                                           Shape{32, kTextOffsetGerman}, Shape{32, kTextOffsetEnglish},
                                           Shape{32, kTextOffsetFrench}, Shape{32, kTextOffsetItalian}),
                         [](const auto& info) {
                             return QStringLiteral("Stations%1_%2")
                                 .arg(info.param.stations)
                                 .arg(LanguageSuffix(info.param.language))
                                 .toStdString();
                         });

// The bar of the start's wait window shows the share of the stations the start has come through, as
// the start reports it; the running bar stops then (a start whose instruments answer at once lets no
// events run, and a bar that only ran left it empty).
TEST_F(MeasDisplay, TheStartsWaitWindowBarShowsTheStartsProgress)
{
    frmMeasInitInfo wait;
    wait.show();
    QCoreApplication::processEvents();
    wait.showProgress(16, 32);
    EXPECT_EQ(wait.prgProgress->value(), 50);
    wait.timTimer_Timer();
    EXPECT_EQ(wait.prgProgress->value(), 50) << "the bar shows the start's progress, it no longer runs";
    wait.showProgress(32, 32);
    EXPECT_EQ(wait.prgProgress->value(), 100);
}

TEST(MeasInitInfo, AWaitWindowEndedWhileItsBarTicksTouchesNothingOfItself)
{
    // The start that shows the window ends it while the bar's tick lets pending events run.
    for (int round = 0; round < 20; ++round) {
        auto* w = new tormelle::frmMeasInitInfo();
        QPointer<tormelle::frmMeasInitInfo> guard(w);
        QTimer::singleShot(0, [guard] { delete guard.data(); });
        w->timTimer_Timer();
        EXPECT_TRUE(guard.isNull());
        // What a freed bar might have been given is not read back; the heap stays whole for the next.
        auto* other = new tormelle::frmMeasInitInfo();
        other->prgProgress->setValue(round);
        EXPECT_EQ(other->prgProgress->value(), round);
        delete other;
    }
}
