// "Process Capability": the window reads its choices and a value's series from the store, charts it with
// the figures of ProcessCapability, shows a figure that cannot be computed as "–" with its reason, takes
// the cycles stored meanwhile while it is live, opens a point's protocol in the viewer, writes what it
// charts as CSV, and reads whole in every language with its widest values, the keyboard reaching every
// control.

#include "ValueSeriesCases.h"
#include "common/LayoutAudit.h"
#include "common/ReportLayoutAudit.h"
#include "reportengine/ReportEngine.h"
#include "graph/CWGraph.h"
#include "graph/CWGraphModel.h"
#include "protocols/frmProcessCapability.h"
#include "ProtocolFixtures.h"
#include "protocols/ProtocolRowModel.h"
#include "protocols/frmProtocol.h"
#include "protocols/frmProtocolSearch.h"
#include "protocols/modProtocolExport.h"
#include "cycledata/modMeasDataBits.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationState.h"
#include "toolbox/modErrorTrap.h"
#include "resultstore/modResultStore.h"
#include "toolbox/WindowChecks.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Runs the window over a store filled by the test. A test stores its cycles and starts the store,
// calls Open, then ShowValue, and reads the outcome through Cell and Tip or from the window's own
// members.
class CapabilityWindow : public ValueSeriesCases<StoreTest> {
protected:
    void SetUp() override
    {
        ValueSeriesCases<StoreTest>::SetUp();
        LoadWindowTexts();
        intTextOffset() = kTextOffsetEnglish;
    }
    void TearDown() override
    {
        // The windows read from the store, so they go before the base class tears it down.
        // Deleting is harmless in a test that opened neither, since deleting a null pointer does
        // nothing.
        delete frmProtocol::instance();
        delete frmProcessCapability::instance();
        ValueSeriesCases<StoreTest>::TearDown();
    }

    /// The window shown over the started store, its choices read.
    frmProcessCapability* Open()
    {
        // The choices arrive after Show returns, hence the wait. The check is an EXPECT because
        // gtest's ASSERT macros cannot stand in a function that returns a value.
        frmProcessCapability* w = frmProcessCapability::Show(nullptr);
        EXPECT_TRUE(WaitFor([&] { return w->cboValue->count() > 0 && !w->reading(); }));
        return w;
    }
    /// Shows a value and waits for the charts.
    void ShowValue(frmProcessCapability* w, const QString& name)
    {
        // findData gives -1 for a name the store does not offer, which leaves the box without a
        // choice; the next check then stops here with the name instead of charting nothing.
        w->cboValue->setCurrentIndex(w->cboValue->findData(name));
        ASSERT_GE(w->cboValue->currentIndex(), 0) << name.toStdString();
        QTest::mouseClick(w->cmdShow, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !w->reading(); }));
    }
    // Column 0 of the grid holds a figure's caption and column 1 its text, with the reason for a
    // missing figure as the tooltip of the same cell.
    static QString Cell(const frmProcessCapability* w, int row) { return w->grdFigures->item(row, 1)->text(); }
    static QString Tip(const frmProcessCapability* w, int row) { return w->grdFigures->item(row, 1)->toolTip(); }
    /// A figure's text as the window writes it.
    static QString Shown(double v, int digits = 6)
    {
        // Six significant digits and the decimal separator in force: 3.0276503 becomes "3.02765",
        // or "3,02765" where the separator is a comma.
        return QString::number(v, 'g', digits).replace(QLatin1Char('.'), LocaleDecimalSep());
    }
};

}  // namespace

TEST_F(CapabilityWindow, ChartsTheChosenValueWithTheFiguresAndTheProgramsLimits)
{
    StoreTheSeries();
    StartStore(false);
    frmProcessCapability* w = Open();
    // The choices are the store's, the value names in the user's words.
    EXPECT_EQ(w->lstStations->count(), 2);
    EXPECT_EQ(w->cboProgram->count(), 3);  // every program, 2 and 3
    EXPECT_EQ(w->cboValue->count(), 2);
    EXPECT_EQ(w->cboValue->itemText(w->cboValue->findData(QStringLiteral("clinch.rbd.value"))), QStringLiteral("RBT: value"));
    EXPECT_EQ(w->cboValue->itemText(w->cboValue->findData(QStringLiteral("curve.peak.y"))), QStringLiteral("Curve: peak Y"));

    ShowValue(w, QStringLiteral("clinch.rbd.value"));
    ASSERT_EQ(w->rows().size(), 10u);
    // The series 10 … 19: mean 14.5, σ overall the sample deviation, σ within the mean moving range 1 / d2.
    std::vector<double> v;
    for (int i = 0; i < 10; ++i)
        v.push_back(10 + i);
    // The squared deviations of 10 … 19 from 14.5 add up to 82.5, so σ overall is the root of 82.5
    // / 9, about 3.02765.
    double ss = 0;
    for (double x : v)
        ss += (x - 14.5) * (x - 14.5);
    const double sigmaOverall = std::sqrt(ss / 9.0);
    // Neighbours in the series differ by 1, so the mean moving range is 1 and σ within is 1 /
    // 1.128, about 0.886525. It is much smaller than σ overall because the series climbs steadily.
    const double sigmaWithin = 1.0 / 1.128;
    EXPECT_EQ(Cell(w, frmProcessCapability::kRowCount), QStringLiteral("10"));
    EXPECT_EQ(Cell(w, frmProcessCapability::kRowMean), Shown(14.5));
    EXPECT_EQ(Cell(w, frmProcessCapability::kRowSigmaOverall), Shown(sigmaOverall));
    EXPECT_EQ(Cell(w, frmProcessCapability::kRowSigmaWithin), Shown(sigmaWithin));
    EXPECT_EQ(Cell(w, frmProcessCapability::kRowMinimum), Shown(10));
    EXPECT_EQ(Cell(w, frmProcessCapability::kRowMaximum), Shown(19));
    EXPECT_EQ(Cell(w, frmProcessCapability::kRowNotGood), QStringLiteral("1"));
    // One not-good cycle among ten is a share of 10 %.
    EXPECT_EQ(Cell(w, frmProcessCapability::kRowNotGoodShare), Shown(10) + QStringLiteral(" %"));
    // The program's limits 9.5 … 30.
    ASSERT_TRUE(w->lowerSpec() && w->upperSpec());
    // Both limits have an exact binary value, so they can be compared without a tolerance.
    EXPECT_EQ(*w->lowerSpec(), 9.5);
    EXPECT_EQ(*w->upperSpec(), 30.0);
    EXPECT_EQ(w->txtLower->text(), Shown(9.5));
    // The boxes show the program's limits but take no entry until typed limits are switched on,
    // which the next test does.
    EXPECT_FALSE(w->txtLower->isEnabled());
    // Pp sets the whole tolerance against the spread: 20.5 / (6 · 3.02765), about 1.128.
    EXPECT_EQ(Cell(w, frmProcessCapability::kRowPp), Shown((30.0 - 9.5) / (6 * sigmaOverall)));
    // Ppk takes the limit nearer to the mean. The lower one is 5 away and gives about 0.550, the
    // upper one 15.5 away and would give about 1.706.
    EXPECT_EQ(Cell(w, frmProcessCapability::kRowPpk), Shown((14.5 - 9.5) / (3 * sigmaOverall)));
    // The tooltip is used for the reason a figure is missing, so an empty one means that Cp was
    // computed.
    EXPECT_TRUE(Tip(w, frmProcessCapability::kRowCp).isEmpty());

    // The charts: the values with centre line, control limits, both tolerance limits and the
    // not-good cycle marked; the moving range beneath; the histogram with its normal curve.
    const CWGraphModel& values = w->graValues->model();
    ASSERT_GE(values.Plots().Count(), 6);
    EXPECT_EQ(values.Plots().Item(1).PointCount(), 10);
    // The marks are looked for by their point style across all plots, so the check does not depend
    // on which plot carries them. Plots are counted from 1.
    int notGoodMarks = 0;
    for (int p = 1; p <= values.Plots().Count(); ++p)
        if (values.Plots().Item(p).PointStyle() == 21)
            notGoodMarks += values.Plots().Item(p).PointCount();
    EXPECT_EQ(notGoodMarks, 1);
    EXPECT_EQ(w->fraValues->title(), fkt_SystemGetText(9321));
    EXPECT_EQ(w->fraSpread->title(), fkt_SystemGetText(9323));
    // Ten values have nine neighbouring pairs, so the moving range has one point fewer than the
    // chart above it.
    EXPECT_EQ(w->graSpread->model().Plots().Item(1).PointCount(), 9);
    EXPECT_GE(w->graHistogram->model().Plots().Count(), 4);  // bars, normal curve, two limits

    // Subgroups of 5: two means, their ranges beneath.
    w->txtSubgroup->setValue(5);
    // Changing the subgroup size regroups the rows already read; there is no click on the show
    // button and no wait. Ten cycles in fives make two points.
    EXPECT_EQ(w->result().values.points.size(), 2u);
    // With subgroups the lower chart shows their ranges instead of moving ranges, so its title
    // changes from text 9323 to 9324.
    EXPECT_EQ(w->fraSpread->title(), fkt_SystemGetText(9324));
    EXPECT_EQ(w->graValues->model().Plots().Item(1).PointCount(), 2);
    // A point now stands for a whole subgroup, so asking for its files gives those of all five
    // cycles. The index counts from 0, which makes this the second subgroup.
    EXPECT_EQ(w->pointFiles(1).size(), 5);
}

TEST_F(CapabilityWindow, AFigureThatCannotBeComputedIsADashWithItsReason)
{
    // One cycle, no limits of the program for its value: every figure that needs two values or a limit
    // is "–", the reason on hover.
    Store(config, {{0, 12}}, 0);
    StartStore(false);
    frmProcessCapability* w = Open();
    ShowValue(w, QStringLiteral("curve.peak.y"));
    ASSERT_EQ(w->rows().size(), 1u);
    EXPECT_EQ(Cell(w, frmProcessCapability::kRowCount), QStringLiteral("1"));
    // The cycle is stored with 12 and its curve peak reads 112: in these cases the peak lies 100
    // above the stored number. The limits 100 and 120 typed below are chosen to enclose it.
    EXPECT_EQ(Cell(w, frmProcessCapability::kRowMean), Shown(112));
    for (int row : {frmProcessCapability::kRowSigmaWithin, frmProcessCapability::kRowSigmaOverall}) {
        EXPECT_EQ(Cell(w, row), QStringLiteral("–"));
        EXPECT_EQ(Tip(w, row), fkt_SystemGetText(9344));
    }
    for (int row : {frmProcessCapability::kRowCp, frmProcessCapability::kRowCpk, frmProcessCapability::kRowPp,
                    frmProcessCapability::kRowPpk}) {
        EXPECT_EQ(Cell(w, row), QStringLiteral("–")) << row;
        // Which reason is given is left open for these four, since both the second value and the
        // limits are missing; the check is that there is one.
        EXPECT_FALSE(Tip(w, row).isEmpty()) << row;
    }
    // Typed limits of a value that does not spread: σ = 0 is the reason.
    Store(config, {{1, 12}, {2, 12}}, 10);
    QTest::mouseClick(w->cmdShow, Qt::LeftButton);
    // Waiting for reading() alone could end on the old series of one cycle, so the row count has
    // to be reached as well.
    ASSERT_TRUE(WaitFor([&] { return !w->reading() && w->rows().size() == 3u; }));
    w->chkTypedLimits->click();
    EXPECT_TRUE(w->txtLower->isEnabled());
    w->txtLower->setText(QStringLiteral("100"));
    w->txtUpper->setText(QStringLiteral("120"));
    // setText does not emit editingFinished, as leaving the field would, so the test emits it by
    // hand to make the window take the typed limits. One signal is enough for both fields.
    emit w->txtUpper->editingFinished();
    ASSERT_TRUE(w->lowerSpec());
    EXPECT_EQ(*w->upperSpec(), 120.0);
    EXPECT_EQ(Cell(w, frmProcessCapability::kRowPp), QStringLiteral("–"));
    // Three equal values are enough to compute a deviation, but it is 0 and cannot be divided by.
    // The reason is therefore text 9346, no longer 9344 for too few values.
    EXPECT_EQ(Tip(w, frmProcessCapability::kRowPp), fkt_SystemGetText(9346));
}

TEST_F(CapabilityWindow, LiveTheWindowTakesTheCyclesStoredMeanwhile)
{
    StoreTheSeries();
    StartStore(false);
    frmProcessCapability* w = Open();
    ASSERT_TRUE(w->chkLive->isChecked());
    w->txtLast->setValue(5);
    ShowValue(w, QStringLiteral("clinch.rbd.value"));
    // The last five of 10 … 19, in the order they were stored, oldest first.
    EXPECT_EQ(Values(w->rows()), (std::vector<double>{15, 16, 17, 18, 19}));
    // Another program stores two cycles; the window takes them without being asked, keeping the last five.
    Store(config, {{20, 40}, {21, 41}}, 100);
    // The window holds five rows before and after the new cycles, so the size alone would be met
    // at once; the last value 41 shows that both have arrived. They push out 15 and 16.
    ASSERT_TRUE(WaitFor([&] { return w->rows().size() == 5u && w->rows().back().value == 41; }));
    EXPECT_EQ(Values(w->rows()), (std::vector<double>{17, 18, 19, 40, 41}));
    // Not live: nothing more comes.
    w->chkLive->click();
    EXPECT_FALSE(w->timLive->isActive());
    Store(config, {{22, 42}}, 200);
    // A timer still running would have fired within three live periods and brought in 42, so the
    // value checked next shows that the window really stopped.
    QTest::qWait(3 * frmProcessCapability::kLiveMs);
    EXPECT_EQ(w->rows().back().value, 41);
}

TEST_F(CapabilityWindow, AClickOnAPointOpensItsCyclesProtocolInTheViewer)
{
    // The files carry their curves, as the viewer shows them.
    measStationState().arrDataBits(0) |= kDataCurve | kDataWindowSettings | kDataWindowResults;
    deviceList().slot(0).bytDataCollectIO = 3;
    deviceList().slot(0).bytDataCollectNIO = 3;
    QStringList reports;
    setErrorReporter([&reports](const QString& message, int32_t, int16_t) { reports << message; });
    StartStore(true);
    // The store is up and idle before the files are written, and the second wait below lets it
    // take them in, so the window finds all three cycles when it reads its choices.
    ASSERT_TRUE(WaitIdle());
    const QDate day = QDate::currentDate();
    QStringList written;
    for (int i = 0; i < 3; ++i)
        written << Write(day, QStringLiteral("Shaft"), QStringLiteral("K1"), QStringLiteral("SN-%1").arg(i));
    ASSERT_TRUE(WaitIdle());
    resetMeasCycleData();  // the writer's cycle record stands for no cycle the viewer shows
    frmProcessCapability* w = Open();
    ASSERT_GT(w->cboValue->count(), 0);
    // The value is left at whatever the window chose, because this test needs the points and their
    // files, not the figures.
    QTest::mouseClick(w->cmdShow, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !w->reading() && w->rows().size() == 3u; }));
    // With no subgroups set a point stands for one cycle, so index 1, counted from 0, is the
    // second file written.
    const QStringList files = w->pointFiles(1);
    ASSERT_EQ(files.size(), 1);
    // The window gives the path relative to the archive folder, the writer the full one, so they
    // are compared by their ending and with one kind of separator.
    EXPECT_TRUE(QDir::fromNativeSeparators(written.value(1)).endsWith(files.front()));
    // A click on the second point of the chart.
    emit w->graValues->MouseDown(kMouseLeft, 0, 2.0F, 0.0F);
    // The chart counts its points from 1 along x, so the click at 2.0 belongs to the file at index
    // 1 of the written ones. The viewer may open after the signal returns, hence the wait.
    ASSERT_TRUE(WaitFor([] { return frmProtocol::instance() != nullptr; }));
    frmProtocol* viewer = frmProtocol::instance();
    ASSERT_EQ(viewer->rows()->count(), 1);
    // The viewer's last column holds the protocol's file, which shows that it opened the cycle
    // clicked and not a neighbour.
    const QString shown = viewer->rows()->text(0, frmProtocol::kColumns - 1);
    EXPECT_EQ(QDir::fromNativeSeparators(shown), QDir::fromNativeSeparators(written.value(1)));
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
}

TEST_F(CapabilityWindow, TheCsvFileHoldsTheChartedValues)
{
    StoreTheSeries();
    StartStore(false);
    frmProcessCapability* w = Open();
    w->txtSubgroup->setValue(2);
    ShowValue(w, QStringLiteral("clinch.rbd.value"));
    const QList<QStringList> rows = w->csvRows();
    // The heading and one row for each of the ten cycles: subgroups of 2 do not shorten the file,
    // which holds single values and not the means charted.
    ASSERT_EQ(rows.size(), 11);
    EXPECT_EQ(rows[0], fkt_SystemGetText(9357).split(QLatin1Char('|')));
    // Row 0 is the heading, so row 6 is the sixth cycle with the value 10 + 5 = 15. The last
    // column is its subgroup: in pairs, cycles 5 and 6 form the third.
    EXPECT_EQ(rows[6], (QStringList{QStringLiteral("2026-12-03 08:05:00.000"), QStringLiteral("L1"), QStringLiteral("111"),
                                    QStringLiteral("Press 111"), QStringLiteral("15"), QStringLiteral("mm"),
                                    QStringLiteral("0"), QStringLiteral("2026/1203/Shaft/c0.qpo"), QStringLiteral("3")}));
    const QString path = dir.path() + QStringLiteral("/out.csv");
    QString error;
    // The semicolon separates the fields so that a decimal comma can stand inside one. The time
    // stamp is not a number in this sense and keeps the point before its milliseconds, as the line
    // checked below shows.
    ASSERT_TRUE(WriteCsvRows(rows, path, CsvFormat{QLatin1Char(';'), QLatin1Char(',')}, &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Lines end in CR LF, and skipping empty parts drops the piece after the last line end, which
    // would otherwise count as a twelfth line.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 11);
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("2026-12-03 08:05:00.000;L1;111;Press 111;15;mm;0;")));
}

TEST_F(CapabilityWindow, ReadsWholeInEveryLanguageWithItsWidestValuesAndTheKeyboardReachesEveryControl)
{
    StoreTheSeries();
    StartStore(false);
    for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        frmProcessCapability w;
        // Live reading is switched off so that no later read replaces the wide texts put in by
        // hand below.
        w.chkLive->setChecked(false);
        w.show();
        ASSERT_TRUE(WaitFor([&] { return w.cboValue->count() > 0 && !w.reading(); }));
        // The widest of each: the value names of every kind, a program's longest name, a station's
        // longest caption with its serial, the widest figures and the longest status.
        w.cboValue->clear();
        for (const char* name : {"window.3.entry.x", "window.3.block.y", "window.3.statistic", "envelope.exit.y",
                                 "trend.limit_point.y", "clinch.bpd.statistic", "curve.x_max.y", "curve.points_received",
                                 "counter.not_good", "group.cycle_time"})
            w.cboValue->addItem(frmProcessCapability::ValueNameText(QLatin1String(name)), QLatin1String(name));
        w.cboProgram->addItem(QStringLiteral("999 ") + LongestName(30), 999);
        auto* station = new QListWidgetItem(LongestName(30) + QStringLiteral(" (99999999)"), w.lstStations);
        station->setCheckState(Qt::Checked);
        w.txtLast->setValue(frmProcessCapability::kMostLastCycles);
        w.txtSubgroup->setValue(10);
        // The comma is kept in every language here: the text is there for its width and is not
        // read as a number.
        w.txtLower->setText(QStringLiteral("-99999,999"));
        w.txtUpper->setText(QStringLiteral("-99999,999"));
        w.dtpFrom->setDate(QDate(2099, 12, 28));
        w.dtpTo->setDate(QDate(2099, 12, 28));
        // The figures are written straight into the grid, since no stored series would give the
        // widest text in every row at once.
        for (int r = 0; r < frmProcessCapability::kFigureRows; ++r)
            w.grdFigures->item(r, 1)->setText(QStringLiteral("-0,000123457"));
        w.labStatus->setText(TextWith(9350, StoreFaultText(StoreFault::NewerSchema)));
        w.fraValues->setTitle(TextWith(9322, QStringLiteral("10")));
        EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(&w, QStringLiteral("frmProcessCapability")));
        // Every control has its name, and Tab reaches each that takes the keyboard.
        std::set<QWidget*> reached;
        // The walk needs a starting point, so the shown window must already have given the focus
        // to one of its controls.
        QWidget* first = QApplication::focusWidget();
        ASSERT_TRUE(first);
        QWidget* at = first;
        // The focus chain is a ring, so the walk normally ends on coming back to the first
        // control. The 60 steps bound it if it never does.
        for (int i = 0; i < 60; ++i) {
            reached.insert(at);
            at = at->nextInFocusChain();
            // Widgets that are hidden, disabled or without Tab focus are in the chain too; they
            // are stepped over because the Tab key would not stop at them.
            while (at && !(at->isVisible() && at->isEnabled() && (at->focusPolicy() & Qt::TabFocus)))
                at = at->nextInFocusChain();
            if (!at || at == first)
                break;
        }
        // The two limit fields are not in this list, because they are disabled while typed limits
        // are off and Tab passes them by.
        for (QWidget* c : std::initializer_list<QWidget*>{w.lstStations, w.cboProgram, w.cboValue, w.dtpFrom,
                                                           w.dtpTo, w.txtLast, w.txtSubgroup, w.chkTypedLimits,
                                                           w.chkLive, w.cmdShow, w.grdFigures, w.cmdPrint, w.cmdPdf,
                                                           w.cmdCsv, w.cmdClose}) {
            EXPECT_FALSE(c->objectName().isEmpty());
            // A control may hand its focus to another widget through a focus proxy, and then the
            // chain can stop at either, so reaching one of the two counts.
            QWidget* focusable = c->focusProxy() ? c->focusProxy() : c;
            EXPECT_TRUE(reached.count(focusable) || reached.count(c)) << c->objectName().toStdString();
        }
    }
}

TEST_F(CapabilityWindow, TheSearchOpensItForTheListedCyclesStationsAndDates)
{
    StoreTheSeries();
    PrepareSearchWindow();
    intTextOffset() = kTextOffsetEnglish;
    StartStore(false);
    QPointer<frmProtocolSearch> search = frmProtocolSearch::Show(nullptr);
    QStringList row;
    for (int c = 0; c < 16; ++c)
        row << QString();
    // The single listed cycle names station 222 in column 9, counted from 0; the other fifteen
    // columns stay empty. This is what the window has to take its choice of stations from.
    row[9] = QStringLiteral("222");
    search->protocolRows()->addRow(row);
    search->dtpDateFrom->setDate(QDate(2026, 12, 1));
    search->dtpDateTo->setDate(QDate(2026, 12, 5));
    QAction* capability = search->exportMenu(false)->findChild<QAction*>(QStringLiteral("mnuCapability"));
    ASSERT_TRUE(capability);
    EXPECT_EQ(capability->text(), fkt_SystemGetText(9300));
    ASSERT_TRUE(capability->isEnabled());
    capability->trigger();
    frmProcessCapability* w = frmProcessCapability::instance();
    ASSERT_TRUE(w);
    // The window exists as soon as the menu entry is triggered, but its stations are read after
    // that.
    ASSERT_TRUE(WaitFor([&] { return w->lstStations->count() == 2 && !w->reading(); }));
    EXPECT_TRUE(w->optRange->isChecked());
    EXPECT_EQ(w->dtpFrom->date(), QDate(2026, 12, 1));
    EXPECT_EQ(w->dtpTo->date(), QDate(2026, 12, 5));
    for (int i = 0; i < w->lstStations->count(); ++i) {
        const QListWidgetItem* item = w->lstStations->item(i);
        // Comparing the two conditions catches both errors: station 222 left unchecked and the
        // other station checked.
        EXPECT_EQ(item->checkState() == Qt::Checked, item->data(Qt::UserRole).toString() == QStringLiteral("222"));
    }
    ShowValue(w, QStringLiteral("clinch.rbd.value"));
    // Of the ten cycles from 10 to 19, station 222 contributed the one with 11, so the station
    // filter reached the read and not just the list.
    EXPECT_EQ(Values(w->rows()), std::vector<double>{11});
    // TearDown deletes the viewer and the capability window but not the search, so it is deleted
    // here, before the recording services are withdrawn.
    delete search.data();
    setUiServices(nullptr);
}

TEST_F(CapabilityWindow, PrintsTheChartsAsPicturesAndTheFiguresAsATableInEveryLanguage)
{
    StoreTheSeries();
    RecordingUiServices& ui = PrepareSearchWindow();
    StartStore(false);
    QStringList reports;
    setErrorReporter([&reports](const QString& message, int32_t, int16_t) { reports << message; });
    const QString pdf = dir.path() + QStringLiteral("/capability.pdf");
    // The options dialog is answered with the PDF destination, so the print runs without a user.
    // The path is captured by value and does not depend on the local variable.
    ReportEngine::setOptionsDialogHook([pdf](ReportPrintOptions& options) {
        options.destination = kReportDestPdf;
        options.pdfFile = pdf;
        return 0;
    });
    for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        SCOPED_TRACE(offset);
        frmProcessCapability w;
        w.chkLive->setChecked(false);
        ASSERT_TRUE(WaitFor([&] { return w.cboValue->count() > 0 && !w.reading(); }));
        w.cboValue->setCurrentIndex(w.cboValue->findData(QStringLiteral("clinch.rbd.value")));
        w.cmdShow->click();
        ASSERT_TRUE(WaitFor([&] { return !w.reading() && w.rows().size() == 10u; }));
        // The previous language's PDF and message boxes are cleared, so the checks after the click
        // speak for this language alone.
        QFile::remove(pdf);
        ui.boxes.clear();
        w.cmdPdf->click();
        EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(ui.boxes.isEmpty());
        EXPECT_GT(QFileInfo(pdf).size(), 0);
        const QString text = reportEngine().pageTexts().join(QLatin1Char('\n'));
        for (int row = 0; row < frmProcessCapability::kFigureRows; ++row) {
            EXPECT_TRUE(text.contains(w.grdFigures->item(row, 0)->text())) << row;
            // The figures are compared as the grid shows them, so the report must use the same
            // rounding and decimal separator, and the same dash for a missing one.
            EXPECT_TRUE(text.contains(w.grdFigures->item(row, 1)->text())) << row;
        }
        EXPECT_TRUE(text.contains(frmProcessCapability::ValueNameText(QStringLiteral("clinch.rbd.value"))));
        // The three charts go in as pictures by handle: vector objects in the PDF.
        int pictures = 0;
        // Each comparison adds 1 when the variable is a picture handle. A variable that was never
        // defined gives a default entry, so a chart left out lowers the sum.
        for (const QString& name : {QStringLiteral("Z_VALUES"), QStringLiteral("Z_SPREAD"), QStringLiteral("Z_HISTOGRAM")})
            pictures += reportEngine().variables().value(name).kind == kReportKindPictureHandle;
        EXPECT_EQ(pictures, 3);
        const QStringList findings = AuditReportLayout(reportEngine(), QStringLiteral("Capability"));
        EXPECT_TRUE(findings.isEmpty()) << findings.join(QLatin1Char('\n')).toStdString();
    }
    ReportEngine::setOptionsDialogHook({});
    // The reporter refers to the local list of this test, so it is withdrawn before that list goes
    // out of scope.
    setErrorReporter({});
    setUiServices(nullptr);
}

TEST_F(CapabilityWindow, AChartOfManyCyclesIsTheLeastAndLargestValueOfEachPixelColumn)
{
    std::vector<SeriesCycle> cycles;
    // A sine between 9 and 11 with two outliers: cycle 3210 rises to about 60.6 and cycle 4321
    // falls to about -30.7. Each is a single cycle, which simple thinning to every n-th point
    // would probably lose.
    for (int i = 0; i < 6000; ++i)
        cycles.push_back({i % 1400, 10.0 + std::sin(i * 0.01) + (i == 3210 ? 50.0 : 0.0) - (i == 4321 ? 40.0 : 0.0)});
    Store(config, cycles, 0);
    StartStore(false);
    frmProcessCapability* w = Open();
    w->txtLast->setValue(6000);
    ShowValue(w, QStringLiteral("clinch.rbd.value"));
    ASSERT_EQ(w->rows().size(), 6000u);
    const CWPlot& values = w->graValues->model().Plots().Item(1);
    const int columns = w->graValues->plotAreaPixels().width();
    ASSERT_GT(columns, 1);
    // A least and a largest value for each pixel column: a plot area 500 pixels wide takes at most
    // 1000 points for the 6000 cycles. The lower bound beneath catches a chart thinned too far.
    EXPECT_LE(values.PointCount(), 2 * columns);
    EXPECT_GT(values.PointCount(), columns / 2);
    // The outliers stay in the chart.
    const std::vector<double>& y = values.YData();
    // Exact equality holds because the thinned points are values of the series themselves and not
    // averages of a column.
    EXPECT_EQ(*std::max_element(y.begin(), y.end()), w->result().figures.maximum.value.value_or(0));
    EXPECT_EQ(*std::min_element(y.begin(), y.end()), w->result().figures.minimum.value.value_or(0));
    // Thinning concerns the drawing alone; the figures are still computed from all 6000 cycles.
    EXPECT_EQ(Cell(w, frmProcessCapability::kRowCount), QStringLiteral("6000"));

    // The moving ranges beneath, and the marks of the rules, as few as the pixel columns too.
    const CWPlot& spread = w->graSpread->model().Plots().Item(1);
    const int spreadColumns = w->graSpread->plotAreaPixels().width();
    ASSERT_GT(spreadColumns, 1);
    EXPECT_LE(spread.PointCount(), 2 * spreadColumns);
    const std::vector<double>& ranges = spread.YData();
    // The expected largest range comes from the result, which keeps all its points, while the
    // chart holds the thinned ones. The jump of about 50 at cycle 3210 has to survive in both.
    double largestRange = 0;
    for (const ChartPoint& p : w->result().spread.points)
        largestRange = std::max(largestRange, p.value);
    EXPECT_EQ(*std::max_element(ranges.begin(), ranges.end()), largestRange);
    // The wider bound of three points a column covers every plot of the values chart, the marks
    // and limit lines included, so none of them grows with the number of cycles.
    for (int i = 1; i <= w->graValues->model().Plots().Count(); ++i)
        EXPECT_LE(w->graValues->model().Plots().Item(i).PointCount(), 3 * columns) << i;
}
