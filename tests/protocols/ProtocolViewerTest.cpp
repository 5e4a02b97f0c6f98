// The protocol viewer offscreen, on protocol files written by the program's own writer: opening hits
// of the search window (tab 0 and single files of the manual tab), showing a protocol (group note,
// time curves, a rejected file), the protocol timer, the cursor read-out, zoom steps, curve bundling
// with its header, the text editor of a double click and the close. With TORMELLE_SCREENSHOT_DIR set
// the window is saved there with its graph's style as <name>_graph.ini.

#include "ProtocolFixtures.h"
#include "common/LanguageAudit.h"
#include "common/LayoutAudit.h"
#include "common/NotAFile.h"
#include "common/PointerOverControls.h"
#include "common/ScopedTimeZone.h"
#include "common/TestSupport.h"
#include "common/WindowDump.h"
#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"
#include "link/CommContext.h"
#include "cycledata/modMeasDataBits.h"
#include "curveview/modDataGraph.h"
#include "protocols/ProtocolRowModel.h"
#include "protocols/frmProtocol.h"
#include "protocols/frmProtocolSearch.h"
#include "protocols/modProtocol.h"
#include "protocols/modProtocolSearch.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/CurveArrayHeader.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "records/ProgramModel.h"
#include "records/ProtocolHeader.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationState.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/frmProgress1.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QGroupBox>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <QTreeView>
#include <QRegularExpression>
#include <functional>
#include <utility>
#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {

class ProtocolViewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        data = dir.path() + QStringLiteral("/Data");
        QDir().mkpath(data);
        PrepareProtocolWriter(data);
        // The files carry the curve and the window data.
        measStationState().arrDataBits(0) |= kDataCurve | kDataWindowSettings | kDataWindowResults;
        deviceList().slot(0).bytDataCollectIO = 3;
        deviceList().slot(0).bytDataCollectNIO = 3;
        ui = &PrepareSearchWindow();
        setErrorReporter([this](const QString& message, int32_t, int16_t) { reports << message; });
    }
    void TearDown() override
    {
        delete frmProtocol::instance();
        delete search.data();
        setProtocolSearchClock({});
        setErrorReporter({});
        setUiServices(nullptr);
        intTextOffset() = kTextOffsetEnglish;
        resetDeviceGroup();
    }

    /// A protocol by the writer in the day folder 2024/0515/Door: curve of n points, raw X i * 5, or
    /// (i - 1) * xStep (scaled by 0.01) when xStep is given.
    QString Write(const QString& name, const QString& result, int n, int xStep = 0)
    {
        return WriteCycleProtocol(data + QStringLiteral("/2024/0515/Door/") + name, result, QStringLiteral("Door"),
                                  QStringLiteral("K07"), name, n, xStep);
    }

    /// The bytes of a protocol the writer wrote as a.qpo (100 points); empty when none was written.
    QByteArray WholeProtocol()
    {
        QFile in(Write(QStringLiteral("a.qpo"), QStringLiteral("IO"), 100));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    frmProtocolSearch* OpenSearch()
    {
        search = frmProtocolSearch::Show(nullptr);
        QApplication::processEvents();
        return search.data();
    }

    /// Searches tab 0 and opens every hit; the viewer's first tick shows row 1.
    frmProtocol* OpenAll()
    {
        // The writer leaves its raw curve in the cycle record; the viewer starts from none.
        resetMeasCycleData();
        frmProtocolSearch* w = search ? search.data() : OpenSearch();
        w->cmdProtocolSearch->click();
        w->cmdOpen->click();
        frmProtocol* v = frmProtocol::instance();
        if (v)
            v->timProtocolTimer_Timer();
        return v;
    }

    static void Save(frmProtocol* v, const QString& name)
    {
        const QString folder = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        DumpWindow(v, name);
        v->graph->ExportStyle(folder + QLatin1Char('/') + name + QStringLiteral("_graph.ini"));
    }

    static void Select(frmProtocol* v, std::initializer_list<int> rows)
    {
        QItemSelectionModel* s = v->lvwProtocols->selectionModel();
        s->clearSelection();
        for (int r : rows)
            s->select(v->rows()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    QTemporaryDir dir;
    QString data;
    RecordingUiServices* ui = nullptr;
    QStringList reports;
    QPointer<frmProtocolSearch> search;
};

int PlotPointCount(frmProtocol* v, int plot) { return static_cast<int>(v->graph->Plots().Item(plot).XData().size()); }

}  // namespace

TEST_F(ProtocolViewer, OpeningThreeHitsShowsTheFirstWithItsSignatureAndPoints)
{
    for (const char* name : {"a.qpo", "b.qpo", "c.qpo"})
        ASSERT_FALSE(Write(QLatin1String(name), QStringLiteral("IO"), 500).isEmpty());
    frmProtocolSearch* s = OpenSearch();
    frmProtocol* v = OpenAll();
    ASSERT_TRUE(v);
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Protocols"));
    ASSERT_EQ(v->rows()->count(), 3);
    const QString sep(QDir::separator());
    EXPECT_EQ(v->rows()->text(0, 11), data + sep + QStringLiteral("2024") + sep + QStringLiteral("0515") + sep
                                          + QStringLiteral("Door") + sep + QStringLiteral("a.qpo"));
    EXPECT_TRUE(QFileInfo::exists(v->rows()->text(0, 11)));
    EXPECT_EQ(v->lvwProtocols->header()->sectionSize(11), 0);
    EXPECT_EQ(v->rows()->icon(0), 1);
    EXPECT_EQ(v->rows()->headers().at(9), QStringLiteral("TARVENTIS 4720-SN"));
    EXPECT_EQ(v->panelText(1), QStringLiteral("3 measurement protocols loaded."));
    EXPECT_EQ(v->panelText(2), QStringLiteral("File signature: OK."));
    EXPECT_EQ(v->panelText(3), QStringLiteral("500 of 500 meas values."));
    EXPECT_EQ(v->labCurrentlvwProtocol->text(), QStringLiteral("1"));
    EXPECT_EQ(v->lvwMeasValues->model()->rowCount(), 500);
    EXPECT_EQ(v->lvwMeasValues->model()->index(0, 1).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(PlotPointCount(v, 10), 500);
    EXPECT_EQ(v->txtSignature->text(), QStringLiteral("OK"));
    EXPECT_EQ(commContext().intCurrentDevice, 0);
    EXPECT_FALSE(QApplication::overrideCursor());
    EXPECT_FALSE(s->SSTab1->isEnabled());
    EXPECT_EQ(appState().bytActiveFormId, frmProtocol::kFormId);
    EXPECT_TRUE(v->labGroupNote->isHidden());
    EXPECT_TRUE(v->txtGroupStation->text().isEmpty());
    EXPECT_EQ(v->SSTab1->tabText(0), QStringLiteral("General"));
    Save(v, QStringLiteral("viewer_opened"));

    // Two selected rows load nothing; the row shown is not read again.
    Select(v, {1, 2});
    measCycleData().intPointCount = 7;
    v->timProtocolTimer_Timer();
    EXPECT_EQ(v->labCurrentlvwProtocol->text(), QStringLiteral("1"));
    Select(v, {0});
    v->timProtocolTimer_Timer();
    EXPECT_EQ(measCycleData().intPointCount, 7);
    Select(v, {2});
    v->timProtocolTimer_Timer();
    EXPECT_EQ(v->labCurrentlvwProtocol->text(), QStringLiteral("3"));
    EXPECT_EQ(measCycleData().intPointCount, 500);

    delete v;
    delete s;
    intTextOffset() = kTextOffsetGerman;
    v = OpenAll();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Protokolle"));
    EXPECT_EQ(v->panelText(1), QStringLiteral("3 Messprotokolle geladen."));
    EXPECT_EQ(v->panelText(2), QStringLiteral("Dateisignatur: OK."));
    Save(v, QStringLiteral("viewer_opened_de"));
}

TEST_F(ProtocolViewer, AGroupMemberShowsItsNameInTheGroupAndATimeCurveFourDecimals)
{
    DeviceGroup& g = deviceGroup();
    g.bytGroupActive = 1;
    g.strMemberCaption = {QStringLiteral("Left")};
    const QString member = Write(QStringLiteral("g.qpo"), QStringLiteral("IO"), 50);
    ASSERT_FALSE(member.isEmpty());
    g.bytGroupActive = 0;
    measStationState().arrFunctionText(0) = QStringLiteral("Y=F(T)");
    ASSERT_FALSE(Write(QStringLiteral("t.qpo"), QStringLiteral("NIO"), 50).isEmpty());
    frmProtocol* v = OpenAll();
    ASSERT_TRUE(v);
    ASSERT_EQ(v->rows()->count(), 2);
    EXPECT_EQ(v->rows()->icon(1), 2);
    EXPECT_FALSE(v->labGroupNote->isHidden());
    EXPECT_FALSE(v->txtGroupStation->isHidden());
    EXPECT_FALSE(v->linGroupProtocol1->isHidden());
    EXPECT_EQ(v->txtGroupStation->text(), QStringLiteral("Left"));
    EXPECT_EQ(v->labGroupNote->text(), QStringLiteral("This single protocol is a part of a group measurement."));
    Save(v, QStringLiteral("viewer_group_note"));

    Select(v, {1});
    v->timProtocolTimer_Timer();
    EXPECT_TRUE(v->labGroupNote->isHidden());
    EXPECT_TRUE(v->txtGroupStation->text().isEmpty());
    const QString x = v->lvwMeasValues->model()->index(0, 2).data().toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d{4} mm$")).match(x).hasMatch()) << x.toStdString();
    Save(v, QStringLiteral("viewer_time"));
}

TEST_F(ProtocolViewer, ARejectedFileLeavesNothingOfThePreviousProtocol)
{
    ASSERT_FALSE(Write(QStringLiteral("a.qpo"), QStringLiteral("IO"), 100).isEmpty());
    WriteTreeFile(data, QStringLiteral("2024/0515/Door/b.qpo"),
                  CycleProtocolText({{"Time", "15.05.2024 10:00:00"}, {"Component", "Door"}, {"Result", "IO"}}));
    frmProtocol* v = OpenAll();
    ASSERT_TRUE(v);
    ASSERT_EQ(v->rows()->count(), 2);
    ASSERT_EQ(PlotPointCount(v, 10), 100);
    Select(v, {1});
    v->timProtocolTimer_Timer();
    EXPECT_EQ(v->labCurrentlvwProtocol->text(), QStringLiteral("2"));
    EXPECT_EQ(PlotPointCount(v, 10), 0);
    EXPECT_EQ(v->lvwMeasValues->model()->rowCount(), 0);
    EXPECT_TRUE(v->txtSignature->text().isEmpty());
    EXPECT_FALSE(v->panelText(2).contains(QStringLiteral("OK")));
    EXPECT_EQ(commContext().intCurrentDevice, 0);
    EXPECT_FALSE(QApplication::overrideCursor());
    Save(v, QStringLiteral("viewer_rejected"));
}

TEST_F(ProtocolViewer, AFileThatIsNoProtocolSaysSoByItsName)
{
    const QString good = Write(QStringLiteral("a.qpo"), QStringLiteral("IO"), 100);
    ASSERT_FALSE(good.isEmpty());
    const QString folder = QFileInfo(good).absolutePath();
    const struct {
        const char* name;
        QByteArray bytes;
    } foreign[] = {
        {"b.qpo", ""},
        {"c.qpo", QByteArray::fromHex("00ff13fe7f80c0de0a0d") + QByteArray(500, '\xa7')},
        {"d.qpo", "0123456789"},
    };
    for (const auto& f : foreign)
        WriteTreeFile(data, QStringLiteral("2024/0515/Door/") + QLatin1String(f.name), f.bytes);
    // The manual tab lists every file of the folder and shows the first at once.
    resetMeasCycleData();
    frmProtocolSearch* s = OpenSearch();
    s->SSTab1->setCurrentIndex(2);
    s->subProtocolSearchShowFolder(folder);
    ASSERT_EQ(s->manualRows()->count(), 4);
    s->chkOpenAllManualProtocols->setChecked(true);
    ui->boxes.clear();
    s->cmdManualOpen->click();
    frmProtocol* v = frmProtocol::instance();
    ASSERT_TRUE(v);
    ASSERT_EQ(v->rows()->count(), 4);
    const auto rowOf = [&](const char* name) {
        for (int r = 0; r < v->rows()->count(); ++r)
            if (QFileInfo(v->rows()->text(r, 11)).fileName() == QLatin1String(name))
                return r;
        return -1;
    };
    const auto show = [&](int row) {
        ui->boxes.clear();
        Select(v, {row});
        v->timProtocolTimer_Timer();
    };
    for (const auto& f : foreign) {
        SCOPED_TRACE(f.name);
        const int row = rowOf(f.name);
        ASSERT_GE(row, 0);
        show(row);
        const QString path = v->rows()->text(row, 11);
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_TRUE(ui->boxes[0].text.contains(QDir::toNativeSeparators(path))) << ui->boxes[0].text.toStdString();
        EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("no measurement protocol")));
        EXPECT_EQ(PlotPointCount(v, 10), 0);
        EXPECT_TRUE(v->panelText(2).contains(QStringLiteral("no measurement protocol"))) << v->panelText(2).toStdString();
        EXPECT_FALSE(v->panelText(2).contains(QStringLiteral("File signature")));
        EXPECT_FALSE(QApplication::overrideCursor());
    }
    // A protocol shows without a word.
    show(rowOf("a.qpo"));
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(PlotPointCount(v, 10), 100);
    EXPECT_TRUE(v->panelText(2).contains(QStringLiteral("File signature")));
}

TEST_F(ProtocolViewer, ADamagedProtocolIsNamedWithItsKeyAndValueInTheUsersLanguageAndShowsNothing)
{
    const QByteArray whole = WholeProtocol();
    ASSERT_FALSE(whole.isEmpty());
    const qsizetype kx = whole.indexOf("\r\nKx=");
    ASSERT_GT(kx, 0);
    const auto withKx = [&](const QByteArray& value) {
        QByteArray b = whole;
        const qsizetype at = kx + 5;
        return b.replace(at, b.indexOf('\r', at) - at, value);
    };
    const struct {
        const char* name;
        QByteArray bytes;
        const char* shown;
    } damaged[] = {
        {"e.qpo", withKx("abc"), "[BASIC] Kx"},
        {"f.qpo", withKx(""), "[BASIC] Kx"},
        {"g.qpo", QByteArray(whole).replace("Count=100", "Count=4001"), "4001"},
    };
    for (const auto& f : damaged)
        WriteTreeFile(data, QStringLiteral("2024/0515/Door/") + QLatin1String(f.name), f.bytes);
    frmProtocol* v = OpenAll();
    ASSERT_TRUE(v);
    ASSERT_EQ(v->rows()->count(), 4);
    for (const auto& f : damaged) {
        SCOPED_TRACE(f.name);
        int row = -1;
        for (int r = 0; r < v->rows()->count(); ++r)
            if (QFileInfo(v->rows()->text(r, 11)).fileName() == QLatin1String(f.name))
                row = r;
        ASSERT_GE(row, 0);
        ui->boxes.clear();
        Select(v, {row});
        v->timProtocolTimer_Timer();
        const QString path = v->rows()->text(row, 11);
        ASSERT_EQ(ui->boxes.size(), 1);
        const QString text = ui->boxes[0].text;
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(path))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(f.shown))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Ungültig"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("exception"))) << text.toStdString();
        EXPECT_EQ(PlotPointCount(v, 10), 0);
        EXPECT_EQ(v->lvwMeasValues->model()->rowCount(), 0);
    }
}

// A protocol cut short (a full disk, a copy broken off) or one whose curve holds less than its counts
// name: never a run-time error of the reading, scaling or drawing; the file is named as damaged (or
// as no protocol) in one box, as the other damage is, and nothing of it is shown. A protocol of a
// cycle whose curve was not collected (its counts and no curve lists) shows without a word.
TEST_F(ProtocolViewer, AProtocolCutShortOrShortOfPointsIsNamedAsDamagedAndNeverFaults)
{
    const QByteArray whole = WholeProtocol();
    ASSERT_FALSE(whole.isEmpty());
    ASSERT_TRUE(whole.contains("RCount=100\r\nKURX1=5,M63*5\r\nKURY1=FC3D,M35*25,F855,M2D*25\r\n"));
    const auto upTo = [&](const char* mark, int more) { return whole.left(whole.indexOf(mark) + more); };
    const auto with = [&](const char* from, const char* to) { return QByteArray(whole).replace(from, to); };
    const struct {
        const char* name;
        QByteArray bytes;
        const char* said;  ///< what the box says of the file
    } cases[] = {
        {"cut10.qpo", CutFileBytes(whole, 0.1), "no measurement protocol"},
        {"cut30.qpo", CutFileBytes(whole, 0.3), "incomplete"},
        {"cut50.qpo", CutFileBytes(whole, 0.5), "incomplete"},
        {"cut70.qpo", CutFileBytes(whole, 0.7), "damaged"},
        {"cut90.qpo", CutFileBytes(whole, 0.9), "damaged"},
        {"beforeCurve.qpo", upTo("\r\nKURX", 2), "incomplete"},
        {"inCurve.qpo", upTo("\r\nKURY", 12), "incomplete"},
        {"badPoints.qpo", with("KURX1=5,M63*5", "KURX1=5,M63*5,zz"), "its curve does not hold the 100 points"},
        {"fewerY.qpo", with("M35*25,F855,M2D*25", "M35*25"), "its curve does not hold the 100 points"},
        {"moreReceived.qpo", with("RCount=100", "RCount=150"), "its curve does not hold the 150 points"},
        {"noX.qpo", with("KURX1=5,M63*5\r\n", ""), "its curve does not hold the 100 points"},
        {"handMade.qpo",
         CycleProtocolText({{"Time", "15.05.2024 10:00:00"}, {"Component", "Door"}, {"Batch", "K1"}, {"Index", "7"},
                            {"Device", "12345678"}, {"ProgramNo", "2"}, {"ProgramName", "Rivet"}, {"Result", "IO"}}),
         "damaged"},
    };
    for (const auto& f : cases)
        WriteTreeFile(data, QStringLiteral("2024/0515/Door/") + QLatin1String(f.name), f.bytes);
    // Written as the writer writes a cycle whose curve was not collected.
    measStationState().arrDataBits(0) = 0x808 | kDataGeneral;
    deviceList().slot(0).bytDataCollectIO = 0;
    ASSERT_FALSE(Write(QStringLiteral("notCollected.qpo"), QStringLiteral("IO"), 20).isEmpty());
    frmProtocol* v = OpenAll();
    ASSERT_TRUE(v);
    ASSERT_EQ(v->rows()->count(), 2 + static_cast<int>(std::size(cases)));
    const auto show = [&](const char* name) {
        int row = -1;
        for (int r = 0; r < v->rows()->count(); ++r)
            if (QFileInfo(v->rows()->text(r, 11)).fileName() == QLatin1String(name))
                row = r;
        // The whole protocol first: what a damaged one leaves must not be what was shown before.
        for (int r = 0; r < v->rows()->count(); ++r)
            if (QFileInfo(v->rows()->text(r, 11)).fileName() == QLatin1String("a.qpo"))
                Select(v, {r});
        v->timProtocolTimer_Timer();
        ui->boxes.clear();
        reports.clear();
        Select(v, {row});
        v->timProtocolTimer_Timer();
        return v->rows()->text(row, 11);
    };
    for (const auto& f : cases) {
        SCOPED_TRACE(f.name);
        const QString path = show(f.name);
        EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(ui->boxes.size(), 1);
        const QString text = ui->boxes[0].text;
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(path))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(f.said))) << text.toStdString();
        EXPECT_EQ(PlotPointCount(v, 10), 0);
        EXPECT_EQ(v->lvwMeasValues->model()->rowCount(), 0);
    }
    show("notCollected.qpo");
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_FALSE(v->graph->Plots().Item(10).Visible()) << "no curve";
}

TEST_F(ProtocolViewer, ShiftLeftZoomsInAFifteenthAndTheFieldsFollow)
{
    ASSERT_FALSE(Write(QStringLiteral("a.qpo"), QStringLiteral("IO"), 100).isEmpty());
    frmProtocol* v = OpenAll();
    ASSERT_TRUE(v);
    v->optManualZoom->click();
    v->txtZoomXMin->setValue(0);
    v->txtZoomXMax->setValue(150);
    v->txtZoomYMin->setValue(0);
    v->txtZoomYMax->setValue(300);
    EXPECT_DOUBLE_EQ(v->graph->Axes().Item(1).Maximum(), 150);
    v->graph_MouseDown(kMouseLeft, kShiftKey, 1000, 1000);
    v->graph_MouseUp(kMouseLeft, kShiftKey, 1000, 1000);
    EXPECT_NEAR(v->graph->Axes().Item(1).Minimum(), 10, 1e-6);
    EXPECT_NEAR(v->graph->Axes().Item(1).Maximum(), 140, 1e-6);
    EXPECT_NEAR(v->graph->Axes().Item(2).Minimum(), 20, 1e-6);
    EXPECT_NEAR(v->graph->Axes().Item(2).Maximum(), 280, 1e-6);
    EXPECT_NEAR(v->txtZoomXMin->Value(), 10, 1e-6);
    EXPECT_NEAR(v->txtZoomXMax->Value(), 140, 1e-6);
    EXPECT_NEAR(v->txtZoomYMin->Value(), 20, 1e-6);
    EXPECT_NEAR(v->txtZoomYMax->Value(), 280, 1e-6);
    EXPECT_EQ(v->intButtonRepeat, 0);
    Save(v, QStringLiteral("viewer_zoom_in"));

    // The reference cursor: a right click shows it, the read-out gives the distance; hidden again,
    // the reference and distance fields read 0.
    v->dblMouseX = 2000;
    v->dblMouseY = 2000;
    v->graph_MouseDown(kMouseRight, 0, 2000, 2000);
    EXPECT_TRUE(v->graph->Cursors().Item(1).Visible());
    EXPECT_NE(v->txtRefX->Value(), 0.0);
    v->graph_MouseDown(kMouseRight, 0, 2000, 2000);
    v->CurveTimer_Timer();
    EXPECT_EQ(v->txtRefX->Value(), 0.0);
    EXPECT_EQ(v->txtDistY->Value(), 0.0);
}

TEST_F(ProtocolViewer, BundlingAllFiveCurvesColoursThemByResult)
{
    int n = 0;
    for (const char* result : {"IO", "NIO", "IO", "NIO", "IO"})
        ASSERT_FALSE(Write(QStringLiteral("p%1.qpo").arg(++n), QLatin1String(result), 101, 100).isEmpty());
    frmProtocol* v = OpenAll();
    ASSERT_TRUE(v);
    ASSERT_EQ(v->rows()->count(), 5);
    for (ProgramWindowSettings& w : programModel().Windows)
        w.FTYP = QStringLiteral("AUS");
    // The shown protocol's graph holds the ten standard plots and the two (hidden) plots of the
    // deviation marker; the bundle follows after them.
    ASSERT_EQ(v->graph->Plots().Count(), 12);
    v->chkBundle->click();
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(v->graph->Plots().Count(), 17);
    int good = 0;
    int bad = 0;
    for (int p = 13; p <= 17; ++p) {
        EXPECT_EQ(PlotPointCount(v, p), 101);
        EXPECT_TRUE(v->graph->Plots().Item(p).Visible());
        EXPECT_EQ(v->graph->Plots().Item(p).PointColor(), 0);
        good += v->graph->Plots().Item(p).LineColor() == 32768;
        bad += v->graph->Plots().Item(p).LineColor() == 255;
    }
    EXPECT_EQ(good, 3);
    EXPECT_EQ(bad, 2);
    EXPECT_NEAR(v->graph->Axes().Item(1).Minimum(), -5, 1e-4);
    EXPECT_NEAR(v->graph->Axes().Item(1).Maximum(), 105, 1e-4);
    EXPECT_EQ(v->panelText(2), QStringLiteral("5 bundled measurement curves."));
    EXPECT_EQ(v->bytBundleMode, 1);
    EXPECT_FALSE(v->lvwProtocols->isEnabled());
    EXPECT_FALSE(v->chkBundleSelected->isEnabled());
    EXPECT_TRUE(v->graph->isEnabled());
    EXPECT_FALSE(QApplication::overrideCursor());
    // The list timer loads nothing while the bundle is shown.
    v->timProtocolTimer_Timer();
    EXPECT_EQ(v->graph->Plots().Count(), 17);
    Save(v, QStringLiteral("viewer_bundle_all"));

    v->chkBundle->click();
    EXPECT_EQ(v->graph->Plots().Count(), 12);
    EXPECT_FALSE(v->graph->Plots().Item(11).Visible());
    EXPECT_TRUE(v->lvwProtocols->isEnabled());
    EXPECT_TRUE(v->chkBundleSelected->isEnabled());
    EXPECT_TRUE(v->panelText(2).isEmpty());
    EXPECT_EQ(v->bytBundleMode, 0);

    // One selected row: one plot, no bundle mode; every row selected: the same as all.
    Select(v, {3});
    v->chkBundleSelected->click();
    EXPECT_EQ(v->graph->Plots().Count(), 13);
    EXPECT_EQ(v->bytBundleMode, 0);
    EXPECT_FALSE(v->chkBundle->isEnabled());
    v->chkBundleSelected->click();
    Select(v, {0, 1, 2, 3, 4});
    v->chkBundleSelected->click();
    EXPECT_EQ(v->graph->Plots().Count(), 17);
    EXPECT_EQ(v->bytBundleMode, 1);
    // A graph of more than 12 plots is cut back to ten first.
    v->chkBundleSelected->click();
    sub_DataAddGraphItem(*v->graph);
    sub_DataAddGraphItem(*v->graph);
    sub_DataAddGraphItem(*v->graph);
    ASSERT_EQ(v->graph->Plots().Count(), 15);
    v->chkBundle->click();
    EXPECT_EQ(v->graph->Plots().Count(), 15);
}

TEST_F(ProtocolViewer, CancellingTheBundleEndsItAtTheNextFile)
{
    for (int n = 1; n <= 5; ++n)
        ASSERT_FALSE(Write(QStringLiteral("p%1.qpo").arg(n), QStringLiteral("IO"), 101, 100).isEmpty());
    frmProtocol* v = OpenAll();
    ASSERT_TRUE(v);
    ASSERT_EQ(v->graph->Plots().Count(), 12);
    // The wait window's first step lets the click in; the next file sees it, whether or not the window
    // is stepped there.
    QTimer::singleShot(0, [] {
        if (frmProgress1* w = ProgressWindow())
            w->cmdCancel->click();
    });
    v->fktProtocolBundleCurves(1, true, true);
    EXPECT_EQ(v->graph->Plots().Count(), 14);
    EXPECT_EQ(v->panelText(2), QStringLiteral("2 bundled measurement curves."));
    EXPECT_EQ(v->bytBundleMode, 0);
    EXPECT_FALSE(ProgressWindow());
    EXPECT_TRUE(v->graph->isEnabled());
    EXPECT_TRUE(v->graph->updatesEnabled());
}

TEST_F(ProtocolViewer, TheBundleHeaderNamesOneSourceOrSaysTheyDiffer)
{
    QByteArray lines;
    const auto run = [&](const QList<QPair<QString, int>>& files) {
        QDir(data).removeRecursively();
        QDir().mkpath(data);
        int k = 0;
        for (const auto& [caption, program] : files) {
            deviceList().slot(0).strSerialNo = QStringLiteral("12345678");
            deviceList().slot(0).strCaption = caption;
            measStationState().arrProgramNo(0) = static_cast<int16_t>(program);
            measStationState().arrProgramName(0) = QStringLiteral("P%1").arg(program);
            if (Write(QStringLiteral("h%1.qpo").arg(++k), QStringLiteral("IO"), 20).isEmpty())
                return false;
        }
        frmProtocol* v = OpenAll();
        if (!v)
            return false;
        v->chkBundle->click();
        for (size_t i = 1; i <= 6; ++i)
            lines += curveArrayHeader().strText[i].toUtf8() + '\n';
        delete v;
        return true;
    };
    ASSERT_TRUE(run({{QStringLiteral("Press 1"), 12}, {QStringLiteral("Press 1"), 12}, {QStringLiteral("Press 1"), 12}}));
    const CurveArrayHeader& h = curveArrayHeader();
    EXPECT_EQ(h.strText[3], QStringLiteral("Press 1"));
    EXPECT_EQ(h.strText[4], QStringLiteral("P12"));
    EXPECT_EQ(h.strText[5], QStringLiteral("12"));
    EXPECT_EQ(h.strText[6], QString());
    EXPECT_FALSE(h.strText[1].isEmpty());
    ASSERT_TRUE(run({{QStringLiteral("Press 1"), 12}, {QStringLiteral("Press 2"), 12}}));
    EXPECT_EQ(h.strText[3], QStringLiteral("- different sources"));
    EXPECT_TRUE(h.strText[4].isEmpty() && h.strText[5].isEmpty() && h.strText[6].isEmpty());
    ASSERT_TRUE(run({{QStringLiteral("Press 1"), 123}, {QStringLiteral("Press 1"), 125}}));
    EXPECT_EQ(h.strText[3], QStringLiteral("- different sources"));
    EXPECT_TRUE(h.strText[5].isEmpty());
    // Letters beyond ASCII (one byte each in the file) name one source, and are shown as written.
    ASSERT_TRUE(run({{QStringLiteral("Presse \u20AC\u00DC"), 12}, {QStringLiteral("Presse \u20AC\u00DC"), 12}}));
    EXPECT_EQ(h.strText[3], QStringLiteral("Presse \u20AC\u00DC"));
    ASSERT_TRUE(run({{QStringLiteral("Presse \u20AC\u00DC"), 12}, {QStringLiteral("Presse \u20AC\u00DD"), 12}}));
    EXPECT_EQ(h.strText[3], QStringLiteral("- different sources"));
    const QString folder = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("/viewer_bundle_header.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines);
    }
}

TEST(ProtocolViewerTime, TimeTextsGiveTheirDateOrTheZeroDate)
{
    intTextOffset() = kTextOffsetEnglish;
    const QDateTime when(QDate(2024, 5, 15), QTime(10, 30, 15));
    const double day = DateToSerial(QDateTime(when.date(), QTime(0, 0)));
    // The writer's form, then the system's.
    EXPECT_DOUBLE_EQ(frmProtocol::fktProtocolTimeTextToDate(GeneralDateTimeText(when)), DateToSerial(when));
    const struct {
        const char* text;
        double date;
    } cases[] = {
        {"15.05.2024 10:30:15", DateToSerial(when)},
        {"15.05.2024 later", day},  // a date with a time that does not read: the date alone
        {"2024-05-15 10:30:15", DateToSerial(when)},
        {"no-blank", 0.0},
        {"", 0.0},
        {"nodate 10:00:00", 0.0},
        {" 15.05.2024", 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(frmProtocol::fktProtocolTimeTextToDate(QLatin1String(c.text)), c.date) << c.text;
}

// The bundle's time of a protocol keeps the local clock on the days around a daylight-saving
// change: a time the clock skips counts from its day's midnight, a time the clock shows twice and
// the days before and after give their own date and time.
TEST(ProtocolViewerTime, TimeTextsAcrossDaylightSavingChangesGiveTheLocalClocksDate)
{
    // Days since 30 December 1899 and the fraction of the day, counted here without a clock.
    const auto serial = [](const QDate& day, const QTime& time) {
        return static_cast<double>(QDate(1899, 12, 30).daysTo(day)) + time.msecsSinceStartOfDay() / 86400000.0;
    };
    for (const tormelle::test::DaylightSavingZone& c : tormelle::test::kDaylightSavingZones) {
        SCOPED_TRACE(c.zone);
        const tormelle::test::ScopedTimeZone zone(c.zone);
        struct Row {
            const char* name;
            QDate day;
            QTime time;
        };
        const Row rows[] = {
            {"before", c.spring.addDays(-1), QTime(2, 30)},
            {"skipped", c.spring, QTime(2, 30)},
            {"lastBefore", c.spring, QTime(1, 59, 59)},
            {"firstAfter", c.spring, QTime(3, 0)},
            {"late", c.spring, QTime(23, 59, 59)},
            {"after", c.spring.addDays(1), QTime(2, 30)},
            {"autumnDayBefore", c.autumn.addDays(-1), QTime(1, 30)},
            {"twice", c.autumn, QTime(1, 30)},
            {"autumnDayAfter", c.autumn.addDays(1), QTime(1, 30)},
        };
        for (const Row& r : rows) {
            const bool skipped = QLatin1String(r.name) == QLatin1String("skipped") && c.skipsTwoThirty;
            const double expected = skipped ? serial(r.day, QTime(0, 0)) : serial(r.day, r.time);
            const QString text = r.day.toString(QStringLiteral("dd.MM.yyyy ")) + r.time.toString(QStringLiteral("HH:mm:ss"));
            EXPECT_DOUBLE_EQ(frmProtocol::fktProtocolTimeTextToDate(text), expected) << r.name;
        }
    }
}

TEST_F(ProtocolViewer, ManualSingleFilesOpenWithTheirFolderAndAnOpenWithoutRowsChangesNothing)
{
    const QString path = Write(QStringLiteral("m.qpo"), QStringLiteral("IOW"), 30);
    ASSERT_FALSE(path.isEmpty());
    frmProtocolSearch* s = OpenSearch();
    s->SSTab1->setCurrentIndex(2);
    s->subProtocolSearchShowFolder(QFileInfo(path).absolutePath());
    ASSERT_EQ(s->manualRows()->count(), 1);
    s->chkOpenAllManualProtocols->setChecked(false);
    s->lvwFileManual->selectionModel()->clearSelection();
    s->cmdManualOpen->click();
    EXPECT_FALSE(frmProtocol::instance());
    EXPECT_TRUE(s->SSTab1->isEnabled());
    s->lvwFileManual->selectionModel()->select(s->manualRows()->index(0, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    s->cmdManualOpen->click();
    frmProtocol* v = frmProtocol::instance();
    ASSERT_TRUE(v);
    EXPECT_EQ(QFileInfo(v->rows()->text(0, 11)).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    EXPECT_EQ(v->rows()->icon(0), 3);
    EXPECT_FALSE(s->SSTab1->isEnabled());
    EXPECT_EQ(PlotPointCount(v, 10), 30);
}

TEST_F(ProtocolViewer, ADoubleClickHandsThePathToTheEditorAsOneArgument)
{
    const QString path = Write(QStringLiteral("it's a \"q\".qpo"), QStringLiteral("IO"), 10);
    ASSERT_FALSE(path.isEmpty());
    frmProtocol* v = OpenAll();
    ASSERT_TRUE(v);
    QString program;
    QStringList arguments;
    v->startProgram = [&](const QString& p, const QStringList& a) {
        program = p;
        arguments = a;
        return true;
    };
    v->lvwProtocols->setCurrentIndex(v->rows()->index(0, 0));
    v->lvwProtocols_DblClick();
    ASSERT_EQ(arguments.size(), 1);
#ifdef Q_OS_WIN
    EXPECT_EQ(program, QStringLiteral("notepad"));
    EXPECT_EQ(arguments[0], QDir::toNativeSeparators(v->rows()->text(0, 11)));
#else
    EXPECT_EQ(program, QStringLiteral("xdg-open"));
    EXPECT_EQ(arguments[0], v->rows()->text(0, 11));
#endif
    // The current row opens whether it is selected or not; without a current row nothing starts.
    arguments.clear();
    v->lvwProtocols->selectionModel()->clearSelection();
    ASSERT_TRUE(v->lvwProtocols->currentIndex().isValid());
    v->lvwProtocols_DblClick();
    EXPECT_EQ(arguments.size(), 1);
    arguments.clear();
    v->lvwProtocols->setCurrentIndex(QModelIndex());
    v->lvwProtocols_DblClick();
    EXPECT_TRUE(arguments.isEmpty());
}

TEST_F(ProtocolViewer, ExportPrintAndSortingAndTheCloseHandOver)
{
    for (const char* name : {"b.qpo", "a.qpo"})
        ASSERT_FALSE(Write(QLatin1String(name), QStringLiteral("IO"), 10).isEmpty());
    frmProtocolSearch* s = OpenSearch();
    QPointer<frmProtocol> v = OpenAll();
    ASSERT_TRUE(v);
    v->cmdExport->click();
    ASSERT_EQ(ui->modalForms.size(), 1);
    EXPECT_EQ(ui->modalForms[0].first, QStringLiteral("frmExport"));
    // The print button asks for its options first; cancelled, it prints nothing and says nothing.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmProtocolPrintout") && w->isVisible()) {
                w->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
                return;
            }
    });
    v->cmdHardcopy->click();
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(printoutOptions().strDescription, kPrintoutCancelled);
    EXPECT_TRUE(v->cmdHardcopy->isEnabled());

    v->lvwProtocols_ColumnClick(4);
    EXPECT_EQ(v->rows()->sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(v->rows()->text(0, 4), QStringLiteral("b.qpo"));
    v->lvwProtocols_ColumnClick(1);
    EXPECT_EQ(v->rows()->sortOrder(), Qt::AscendingOrder);

    v->cmdCancel->click();
    EXPECT_EQ(v->intFormQuit, -1);
    // The test gives the timer's ticks itself: the running timer would give some of them in the
    // waits of the hand-over, as many as the machine's speed lets it.
    v->timProtocolTimer->stop();
    int ticks = 0;
    while (v && ticks < 20) {
        v->timProtocolTimer_Timer();
        ++ticks;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(v);
    EXPECT_EQ(ticks, 11);
    EXPECT_TRUE(s->SSTab1->isEnabled());
    EXPECT_EQ(appState().bytActiveFormId, frmProtocolSearch::kFormId);
    EXPECT_EQ(measCycleData().intPointCount, 0);
}

// The search window gives the viewer it opened back its owner; a viewer whose search window has gone
// leaves no owner behind (the active window's number stays the search window's).
TEST_F(ProtocolViewer, AViewerWhoseSearchWindowHasGoneLeavesNoOwnerBehind)
{
    ASSERT_FALSE(Write(QStringLiteral("a.qpo"), QStringLiteral("IO"), 10).isEmpty());
    for (bool searchStays : {true, false}) {
        SCOPED_TRACE(searchStays ? "search window there" : "search window gone");
        QPointer<frmProtocolSearch> s = OpenSearch();
        QPointer<frmProtocol> v = OpenAll();
        ASSERT_TRUE(v);
        // Taken out of the search window's hands, the viewer outlives it.
        v->setParent(nullptr, v->windowFlags());
        if (!searchStays) {
            delete s.data();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(v);
        }
        appState().lngOwnerHwnd = 1;
        appState().bytActiveFormId = 0;
        delete v.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(appState().lngOwnerHwnd, searchStays ? WindowHandle(s.data()) : 0);
        EXPECT_EQ(appState().bytActiveFormId, frmProtocolSearch::kFormId);
        if (s) {
            EXPECT_TRUE(s->SSTab1->isEnabled());
        }
        delete s.data();
    }
}

TEST_F(ProtocolViewer, TheSearchWindowAndTheViewerItOpenedEndInEitherOrder)
{
    ASSERT_FALSE(Write(QStringLiteral("a.qpo"), QStringLiteral("IO"), 10).isEmpty());
    const auto deferred = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
    const struct {
        const char* what;
        std::function<void(frmProtocolSearch*, frmProtocol*)> end;
    } orders[] = {
        // The user closes the search window by its close box while the viewer shows a protocol.
        {"the search window's close box", [](frmProtocolSearch* s, frmProtocol*) { s->close(); }},
        // The program's end deletes the windows that are left, the search window first or last.
        {"the search window deleted first", [](frmProtocolSearch* s, frmProtocol*) { delete s; }},
        {"the viewer deleted first", [](frmProtocolSearch*, frmProtocol* v) { delete v; }},
    };
    for (const auto& order : orders) {
        QPointer<frmProtocolSearch> s = OpenSearch();
        QPointer<frmProtocol> v = OpenAll();
        ASSERT_TRUE(v) << order.what;
        ASSERT_EQ(PlotPointCount(v, 10), 10) << order.what;
        order.end(s.data(), v.data());
        deferred();
        // Whatever is left ends next, as the program's end does it.
        delete v.data();
        delete s.data();
        deferred();
        EXPECT_FALSE(frmProtocol::instance()) << order.what;
        EXPECT_FALSE(frmProtocolSearch::instance()) << order.what;
        EXPECT_EQ(measCycleData().intPointCount, 0) << order.what;
        EXPECT_TRUE(reports.isEmpty()) << order.what << ": " << reports.join(QLatin1Char('|')).toStdString();
    }
}

// The viewer and the search window that opened it speak the window's language in every text: the cursor
// frame, the trend note and the status bar of an empty viewer too.
TEST_F(ProtocolViewer, EveryTextOfTheViewerAndItsSearchWindowIsInTheWindowsLanguage)
{
    for (const char* name : {"a.qpo", "b.qpo"})
        ASSERT_FALSE(Write(QLatin1String(name), QStringLiteral("NIO"), 50).isEmpty());
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        const std::string language = LanguageSuffix(offset).toStdString();
        QPointer<frmProtocol> empty = frmProtocol::Load(nullptr);
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->fraCursor->title(), fkt_SystemGetText(3509)) << language;
        EXPECT_EQ(empty->labTrendResult->text(), fkt_SystemGetText(5117) + QStringLiteral(" !")) << language;
        EXPECT_EQ(empty->panelText(1), TextWith(5129, QStringLiteral("0"))) << language;
        EXPECT_EQ(AuditLanguage(empty, QStringLiteral("frmProtocol_empty")), QStringList()) << language;
        delete empty.data();

        frmProtocolSearch* s = OpenSearch();
        QPointer<frmProtocol> v = OpenAll();
        ASSERT_TRUE(v) << language;
        v->labTrendResult->show();
        EXPECT_EQ(AuditLanguage(v, QStringLiteral("frmProtocol")), QStringList()) << language;
        for (int tab = 0; tab < s->SSTab1->count(); ++tab) {
            s->SSTab1->setCurrentIndex(tab);
            EXPECT_EQ(AuditLanguage(s, QStringLiteral("frmProtocolSearch_tab%1").arg(tab)), QStringList()) << language;
        }
        delete v.data();
        delete s;
    }
}

// Every number the viewer shows uses the system's one decimal separator: the list, the header and
// result tabs, the cursor and zoom fields, whatever the file stored.
TEST_F(ProtocolViewer, EveryNumberOfTheViewerHasTheSystemsDecimalSeparator)
{
    struct PointLocaleAtEnd {
        ~PointLocaleAtEnd()
        {
            QLocale::setDefault(QLocale::c());
            appPaths().strDecimalSep = QStringLiteral(".");
        }
    } restore;
    const struct {
        QLocale locale;
        const char* separator;
        const char* other;
    } locales[] = {{QLocale(QLocale::German, QLocale::Germany), ",", "."}, {QLocale::c(), ".", ","}};
    for (const auto& l : locales) {
        // Files written on a system of the other separator, shown on one of this one.
        QLocale::setDefault(&l == locales ? QLocale::c() : QLocale(QLocale::German, QLocale::Germany));
        appPaths().strDecimalSep = QLatin1String(l.other);
        // A window with its limits and results, so that its tab shows numbers too.
        ProgramModel& program = programModel();
        program.Windows[0].FTYP = QStringLiteral("BLOCK");
        program.Windows[0].FEIN = QStringLiteral("LINKS");
        program.Windows[0].FAUS = QStringLiteral("OBEN");
        program.Windows[0].FGRZ1 = 4.25F;
        program.Windows[0].FGRZ2 = 6.5F;
        program.Windows[0].FGRZ3 = 5.75F;
        program.Windows[0].FGRZ4 = 15.125F;
        MeasCycleData& cycle = measCycleData();
        cycle.strWindowResult = {QStringLiteral("NIO"), QStringLiteral("NV"), QStringLiteral("NV")};
        cycle.strWindowStatus = {QStringLiteral("87.5"), QString(), QString()};
        cycle.sngEntryX[0] = cycle.sngWindowMinX[0] = 4.5F;
        cycle.sngEntryY[0] = cycle.sngWindowMinY[0] = 6.75F;
        cycle.sngExitX[0] = cycle.sngWindowMaxX[0] = 5.5F;
        cycle.sngExitY[0] = cycle.sngWindowMaxY[0] = 14.25F;
        cycle.intWindowHasPoints[0] = -1;
        for (const char* name : {"a", "b"})
            ASSERT_FALSE(Write(QLatin1String(name) + QLatin1String(l.separator == QLatin1String(",") ? "_point.qpo" : "_comma.qpo"),
                               QStringLiteral("NIO"), 50, 37)
                             .isEmpty());
        QLocale::setDefault(l.locale);
        appPaths().strDecimalSep = QLatin1String(l.separator);
        // A number with the other separator: digits on both sides, no further separator (dates and
        // versions have two).
        const QString o = QRegularExpression::escape(QLatin1String(l.other));
        const QRegularExpression wrong(QStringLiteral("(?<![\\d%1])\\d+%1\\d+(?![\\d%1])").arg(o));
        frmProtocol* v = OpenAll();
        ASSERT_TRUE(v);
        v->labTrendResult->show();
        QStringList found;
        const auto look = [&](const QString& where, const QString& text) {
            if (wrong.match(text).hasMatch())
                found << where + QStringLiteral(": ") + text;
        };
        for (int tab = 0; tab < v->SSTab1->count(); ++tab) {
            if (!v->SSTab1->isTabVisible(tab))
                continue;
            v->SSTab1->setCurrentIndex(tab);
            QApplication::processEvents();
            for (QLabel* label : v->findChildren<QLabel*>())
                if (label->isVisibleTo(v))
                    look(label->objectName(), label->text());
            for (QLineEdit* edit : v->findChildren<QLineEdit*>())
                if (edit->isVisibleTo(v))
                    look(edit->objectName(), edit->text());
            for (CWNumEdit* field : v->findChildren<CWNumEdit*>())
                if (field->isVisibleTo(v))
                    look(field->objectName(), field->Text());
        }
        for (int r = 0; r < v->rows()->count(); ++r)
            for (const QString& cell : v->rows()->rowTexts(r))
                look(QStringLiteral("lvwProtocols"), cell);
        EXPECT_EQ(found, QStringList()) << l.separator;
        delete v;
        delete search.data();
    }
}

TEST_F(ProtocolViewer, EveryTabReadsWholeInEveryLanguageWithTheLongestValues)
{
    // Parts with the longest component and batch texts, a curve out to 10000 mm.
    const QString component = QStringLiteral("Lagerschild Antriebsseite AS-2024");
    const QString batch = QStringLiteral("Charge 2024-11-28 Linie 3 Los 177");
    for (const char* serial : {"AS2024-0000123456", "AS2024-0000123457"})
        ASSERT_FALSE(WriteCycleProtocol(data + QStringLiteral("/2024/0515/Door/") + QLatin1String(serial) + QStringLiteral(".qpo"),
                                        QStringLiteral("NIO"), component, batch, QLatin1String(serial), 500)
                         .isEmpty());
    for (int language : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(language);
        frmProtocol* v = OpenAll();
        ASSERT_TRUE(v);
        // Maximised on the smallest screen, as the window opens: the single evaluations show, whole.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(v->isMaximized());
        EXPECT_TRUE(v->fraBewertungen->isVisibleTo(v));
        EXPECT_LAYOUT_CLEAN(AuditLayout(v, QStringLiteral("frmProtocol_maximised")));
        DumpWindow(v, QStringLiteral("frmProtocol_maximised_") + CurrentLanguage());
        // The window as the user sets it back from maximised: its design size.
        v->setWindowState(Qt::WindowNoState);
        v->resize(TwipsToPixels(frmProtocol::kDesignWidth), TwipsToPixels(frmProtocol::kDesignHeight));
        QApplication::processEvents();
        // Every numeric field at the widest value of the instrument's range.
        FillWidestValues(v, {{QStringLiteral("txtZoomXMax"), 0.0, 99999.0}, {QStringLiteral("txtZoomYMax"), 0.0, 99999.0}});
        QApplication::processEvents();
        for (int tab = 0; tab < v->SSTab1->count(); ++tab) {
            if (!v->SSTab1->isTabVisible(tab))
                continue;
            v->SSTab1->setCurrentIndex(tab);
            EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(v, QStringLiteral("frmProtocol_tab%1").arg(tab)));
        }
        delete v;
        delete search.data();
    }
}

namespace {

/// Runs an event loop, as the program's own, until `done` holds or a generous deadline passes.
bool RunUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(60000);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    poll.start();
    if (!done())
        loop.exec();
    return done();
}

/// Runs `action` inside the next tick of a window's timer, before the timer's own handler (which lets
/// pending events run) does its work.
class AtNextTick : public QObject {
public:
    AtNextTick(QTimer* timer, std::function<void()> action) : m_action(std::move(action))
    {
        timer->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Timer && m_action) {
            watched->removeEventFilter(this);
            std::exchange(m_action, nullptr)();
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

}  // namespace

TEST_F(ProtocolViewer, ClosingTheSearchWindowWhileAViewerItOpenedShowsAndItsTimerRunsEndsBoth)
{
    ASSERT_FALSE(Write(QStringLiteral("a.qpo"), QStringLiteral("IO"), 10).isEmpty());
    ASSERT_FALSE(Write(QStringLiteral("b.qpo"), QStringLiteral("NIO"), 12).isEmpty());
    QPointer<frmProtocolSearch> s = OpenSearch();
    // A viewer opened and quit a few times, each time by its Quit button, through its timer.
    for (int round = 0; round < 3; ++round) {
        QPointer<frmProtocol> v = OpenAll();
        ASSERT_TRUE(v) << round;
        v->cmdCancel->click();
        ASSERT_TRUE(RunUntil([&] { return v.isNull(); })) << "the viewer quits, round " << round;
    }
    // Once more, and the search window is closed by its close box while the viewer's timer lets
    // pending events run: the close, the search window's deletion and with it the viewer's.
    for (const bool showsAnotherRow : {false, true}) {
        SCOPED_TRACE(showsAnotherRow);
        if (!s)
            s = OpenSearch();
        QPointer<frmProtocol> v = OpenAll();
        ASSERT_TRUE(v);
        if (showsAnotherRow)
            Select(v, {1});
        QPointer<frmProtocolSearch> closing = s;
        AtNextTick tick(v->timProtocolTimer, [closing] {
            QTimer::singleShot(0, closing, [closing] { closing->close(); });
        });
        EXPECT_TRUE(RunUntil([&] { return s.isNull() && v.isNull(); }))
            << "the search window and its viewer end";
        EXPECT_FALSE(frmProtocol::instance());
        EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('|')).toStdString();
        reports.clear();
    }
}

// Each control of the graph, the zoom frame and the result area reaches its handler: the graph's
// own mouse signals, the read-out and repeat timers, the zoom choice and fields, the result tabs,
// the value list, and the arrow over the frames around the graph.
TEST_F(ProtocolViewer, TheGraphZoomAndResultControlsReachTheirHandlers)
{
    ASSERT_FALSE(Write(QStringLiteral("a.qpo"), QStringLiteral("IO"), 500).isEmpty());
    frmProtocol* v = OpenAll();
    ASSERT_TRUE(v);
    v->timProtocolTimer->stop();
    QApplication::processEvents();
    const QPoint middle = v->graph->plotAreaPixels().center();
    const float x = static_cast<float>(PixelsToTwips(middle.x()));
    const float y = static_cast<float>(PixelsToTwips(middle.y()));
    emit v->graph->MouseMove(0, 0, x, y);
    EXPECT_DOUBLE_EQ(v->dblMouseX, x);
    EXPECT_EQ(v->graph->cursor().shape(), Qt::CrossCursor);
    emit v->graph->MouseDown(kMouseLeft, 0, x, y);
    EXPECT_EQ(v->graph->TrackMode(), kTrackPanXY);
    EXPECT_EQ(v->graph->cursor().shape(), Qt::SizeAllCursor);
    emit v->graph->MouseDown(kMouseLeft, kCtrlKey, x, y);
    EXPECT_EQ(v->graph->TrackMode(), kTrackZoomRectXY);
    EXPECT_EQ(v->graph->cursor().shape(), Qt::ArrowCursor);
    emit v->graph->MouseUp(kMouseLeft, kCtrlKey, x, y);
    EXPECT_EQ(v->graph->cursor().shape(), Qt::CrossCursor);

    // The read-out timer tells where the pointer is.
    v->txtPosX->setValue(0.0);
    v->CurveTimer->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return v->txtPosX->Value() != 0.0; }, 20000));

    // The manual zoom opens the fields, a field sets its axis, a held zoom goes on from its timer.
    v->optManualZoom->click();
    EXPECT_EQ(v->txtZoomXMax->Mode(), kNumEditInput);
    v->txtZoomXMin->setValue(0.0);
    v->txtZoomXMax->setValue(150.0);
    EXPECT_DOUBLE_EQ(v->graph->Axes().Item(1).Maximum(), 150.0);
    v->intButtonRepeat = 5;
    v->TimerButtonRepeat->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return v->graph->Axes().Item(1).Maximum() < 150.0; }, 20000));
    v->intButtonRepeat = 0;
    v->TimerButtonRepeat->stop();
    QTest::mousePress(v->optAutozoom, Qt::LeftButton);
    QTest::mouseRelease(v->optAutozoom, Qt::LeftButton);
    EXPECT_EQ(v->txtZoomXMax->Mode(), kNumEditDisplay);

    // A double click in the value list puts the reference cursor there.
    v->lvwMeasValues->setCurrentIndex(v->lvwMeasValues->model()->index(99, 1));
    emit v->lvwMeasValues->doubleClicked(v->lvwMeasValues->currentIndex());
    EXPECT_TRUE(v->graph->Cursors().Item(1).Visible());
    EXPECT_NE(v->txtRefX->Value(), 0.0);

    // Another result tab writes the tabs' captions anew.
    v->SSTab1->setTabText(0, QStringLiteral("x"));
    v->SSTab1->setCurrentIndex(1);
    EXPECT_NE(v->SSTab1->tabText(0), QStringLiteral("x"));

    // Over the frames around the graph the pointer is the arrow.
    ExpectArrowOver(v, {"fraZoom", "fraCursor", "SSTab1", "lvwProtocols"});
}
