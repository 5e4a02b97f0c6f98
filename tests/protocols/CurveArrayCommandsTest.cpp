// The program editor's curve-array commands on a window with the editor's controls: loading a file
// (list rows, plots, captions, buttons, the dialog's filter and title), a missing file, a picture, and
// saving (cancel, refusing to replace, replacing, a failed write).
#include "common/NotAFile.h"
#include "common/TestSupport.h"
#include "common/WindowDump.h"
#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"
#include "curveview/modCurveWindows.h"
#include "curveview/modDataGraph.h"
#include "cycledata/modMeasureRanges.h"
#include "protocols/modCurveArrayCommands.h"
#include "protocols/modCurveArrayFile.h"
#include "records/AppSettings.h"
#include "records/CurveList.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtEndian>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

using namespace tormelle;

namespace {

/// A window with the controls of the program editor that the commands use.
class EditorStandIn {
public:
    // Each control gets the object name under which the tests, and the zoom field lookup below,
    // find it again. The controls are created with the window as parent, so the window deletes
    // them and the raw pointers need no cleanup.
    EditorStandIn() : window(std::make_unique<QWidget>())
    {
        window->setObjectName(QStringLiteral("frmProgram"));
        window->resize(900, 600);
        graph = new CWGraph(window.get());
        graph->setObjectName(QStringLiteral("graph"));
        graph->setGeometry(0, 0, 600, 400);
        sub_DataPrepareGraphPlots(*graph);
        // Height at which the next control of the right-hand column goes. Four fields of 28 and
        // two labels of 24 bring it to 160 for the tabs, and 64 more to 224 for the first button,
        // so nothing overlaps in a dumped picture.
        int top = 0;
        for (const char* name : {"txtZoomXMin", "txtZoomXMax", "txtZoomYMin", "txtZoomYMax"}) {
            auto* field = new CWNumEdit(window.get());
            field->setObjectName(QLatin1String(name));
            field->setGeometry(610, top, 120, 24);
            top += 28;
        }
        list = new QTreeWidget(window.get());
        list->setObjectName(QStringLiteral("lvwCurves"));
        list->setColumnCount(3);
        list->setGeometry(0, 410, 600, 180);
        for (const char* name : {"labMeasCurves", "labCurveArrayFilename"}) {
            auto* label = new QLabel(window.get());
            label->setObjectName(QLatin1String(name));
            label->setGeometry(610, top, 280, 20);
            top += 24;
        }
        auto* tabs = new QTabWidget(window.get());
        tabs->setObjectName(QStringLiteral("tabWindow"));
        // The pages are created without a parent because addTab hands them to the tab control,
        // which then owns them.
        for (int w = 1; w <= 3; ++w)
            tabs->addTab(new QWidget, QString::number(w));
        tabs->setGeometry(610, top, 280, 60);
        top += 64;
        for (const char* name : {"cmdCurveSave", "cmdCurveClear", "cmdPrintCurveArray", "cmdDesigner"}) {
            auto* button = new QPushButton(QLatin1String(name), window.get());
            button->setObjectName(QLatin1String(name));
            button->setGeometry(610, top, 200, 24);
            top += 28;
        }
        // As the program editor, it hands the curve display its rules and zoom fields.
        const auto field = [this](const char* name) { return window->findChild<CWNumEdit*>(QLatin1String(name)); };
        // Comes last because findChild finds only controls that already exist. A field renamed
        // above but not here would be handed over as null. The order is X minimum, X maximum, Y
        // minimum, Y maximum.
        sub_CurveWindowOpened(window.get(), CurveWindowKind::Program,
                              {field("txtZoomXMin"), field("txtZoomXMax"), field("txtZoomYMin"), field("txtZoomYMax")});
    }
    // Takes only the name of a label created in the constructor: the result of findChild is used
    // without a null check, so a wrong name crashes the test instead of failing it. The button
    // lookup below has the same condition.
    QString label(const char* name) const { return window->findChild<QLabel*>(QLatin1String(name))->text(); }
    bool enabled(const char* name) const { return window->findChild<QPushButton*>(QLatin1String(name))->isEnabled(); }

    // Owns everything the two pointers below refer to, so they are valid only as long as this
    // window lives.
    std::unique_ptr<QWidget> window;
    CWGraph* graph = nullptr;
    QTreeWidget* list = nullptr;
};

// The commands work on process-wide records (curve list, measuring data, program model, settings),
// so each test starts by resetting them. Dialogs and boxes go to a recorder: a test queues the
// answers first, calls the command, then reads what was recorded.
class CurveArrayCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The tests compare whole English texts, so the language is fixed here.
        intTextOffset() = kTextOffsetEnglish;
        // The model name is part of the load dialog's filter, which a test expects as "4720 Curve
        // Array (*.qpv)|*.qpv".
        appPaths().strModel = QStringLiteral("4720");
        // This folder is deliberately not created: the first load test checks that the command
        // creates it, and that the setting afterwards names the folder of the chosen file.
        appSettings().strLastGraphicDir = dir.path() + QStringLiteral("/arrays/");
        resetCurveList();
        resetMeasCycleData();
        resetProgramModel();
        for (ProgramWindowSettings& w : programModel().Windows)
            w.FTYP = QStringLiteral("AUS");
        ui = &installRecordingUiServices();
        // Reported errors are collected apart from message boxes, so a test can tell a refusal
        // shown to the user from a trapped error.
        setErrorReporter([this](const QString& message, int32_t, int16_t) { reports << message; });
    }
    void TearDown() override
    {
        // The reporter captured this fixture, so it is removed before the fixture is destroyed; a
        // later report would otherwise append to a list that no longer exists.
        setErrorReporter({});
        // Ends the recorder's service, so ui must not be used after this line.
        setUiServices(nullptr);
        resetCurveList();
    }

    /// Offers a file of these bytes (named name in the test folder) to the load command, which must
    /// refuse it with one box that names the file and keep the three curves shown of threeFile. The
    /// box's text.
    QString LoadRefused(EditorStandIn& e, const QString& name, const QByteArray& bytes, const QString& threeFile)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        // Callers pass the same name for each of their cases, so the file is cut to nothing first;
        // the rest of a longer earlier case would otherwise stay behind the new bytes.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        // Closing writes out the buffered bytes; the command opens the file by its path and must
        // find them all.
        f.close();
        // Boxes of earlier cases are dropped so that the count of one below belongs to this call
        // alone.
        ui->boxes.clear();
        ui->fileDialogAnswers << path;
        EXPECT_EQ(fkt_FileLoadCurveGraphic(e.window.get()), -1);
        EXPECT_EQ(ui->boxes.size(), 1);
        // This function returns a text, so the ASSERT macros, which return nothing, cannot be used
        // in it. If no box was recorded, value(0) gives an empty one and the checks fail without
        // reading past the end.
        const QString text = ui->boxes.value(0).text;
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(path))) << text.toStdString();
        // The refused file must not have touched the window: the rows and the file name are still
        // those of the three curves that the caller loaded before.
        EXPECT_EQ(e.list->topLevelItemCount(), 3);
        EXPECT_EQ(e.label("labCurveArrayFilename"), threeFile);
        return text;
    }

    /// A curve-array file of three curves (results IO, NIO, IO) written by the program's writer.
    QString WriteThreeCurves()
    {
        // Curves and points are counted from 1 here, while the results array below starts at 0,
        // hence the i - 1.
        CurveList& l = curveList();
        l.redimAll(3);
        const char* results[] = {"IO", "NIO", "IO"};
        for (int16_t i = 1; i <= 3; ++i) {
            l.arrSelected(i) = -1;
            l.arrCount(i) = 200;
            l.arrDescript(i) = QStringLiteral("curve %1").arg(i);
            l.arrResult(i) = QLatin1String(results[i - 1]);
            l.arrKx(i) = 0.5F;
            l.arrKy(i) = 0.25F;
            l.arrXMaxScale(i) = 100.0F;
            l.arrYMaxScale(i) = 300.0F;
            for (int16_t k = 1; k <= 200; ++k) {
                l.arrKurx(i, k) = k;
                // The highest value is curve 3 at point 200: 200 * 3 * 2 = 1200, well inside 16
                // bits. Times the factor 0.25 that is 300, the Y full scale set above; in X, 200 *
                // 0.5 = 100 matches its full scale too.
                l.arrKury(i, k) = static_cast<int16_t>(k * i * 2);
            }
        }
        const QString path = dir.path() + QStringLiteral("/three.qpv");
        fkt_FileWriteCurveArrayFile(path);
        // Emptied after writing, so that curves found later can only have come from the file and
        // not from what was left in memory.
        resetCurveList();
        return path;
    }

    QTemporaryDir dir;
    RecordingUiServices* ui = nullptr;
    QStringList reports;
};

TEST_F(CurveArrayCommands, LoadingAFileShowsItsCurvesInTheListAndTheGraph)
{
    const QString path = WriteThreeCurves();
    EditorStandIn e;
    ui->fileDialogAnswers << path;
    // The load command returns 1 when something was loaded and -1 after a cancel or a refusal; the
    // other tests rely on the same two values.
    EXPECT_EQ(fkt_FileLoadCurveGraphic(e.window.get()), 1);
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(ui->fileDialogs.size(), 1);
    EXPECT_FALSE(ui->fileDialogs[0].save);
    EXPECT_EQ(ui->fileDialogs[0].filter, QStringLiteral("4720 Curve Array (*.qpv)|*.qpv"));
    EXPECT_EQ(ui->fileDialogs[0].title, QStringLiteral("Load Curve Array ..."));
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/arrays")).exists());
    EXPECT_EQ(appSettings().strLastGraphicDir, dir.path() + QLatin1Char('/'));

    ASSERT_EQ(e.list->topLevelItemCount(), 3);
    // Rows count from 0 and curves from 1, so row 0 shows "curve 1". The stored results IO and NIO
    // appear translated as OK and NOK; only the middle curve was written as NIO.
    for (int r = 0; r < 3; ++r) {
        const QTreeWidgetItem* row = e.list->topLevelItem(r);
        EXPECT_EQ(row->checkState(0), Qt::Checked);
        EXPECT_EQ(row->text(1), QStringLiteral("200"));
        EXPECT_EQ(row->text(2), QStringLiteral("curve %1").arg(r + 1));
        EXPECT_EQ(row->text(3), r == 1 ? QStringLiteral("NOK") : QStringLiteral("OK"));
    }
    EXPECT_EQ(curveList().intCurveCount, 3);
    // The three loaded curves occupy plots 10 to 12, each with all of its 200 points.
    for (int p = 10; p <= 12; ++p)
        EXPECT_EQ(e.graph->Plots().Item(p).PointCount(), 200) << p;
    EXPECT_EQ(e.label("labMeasCurves"), QStringLiteral("Meas. curves loaded: 3"));
    EXPECT_EQ(e.label("labCurveArrayFilename"), path);
    for (const char* b : {"cmdCurveSave", "cmdCurveClear", "cmdPrintCurveArray", "cmdDesigner"})
        EXPECT_TRUE(e.enabled(b)) << b;
    test::DumpWindow(e.window.get(), QStringLiteral("curvearray_loaded"));
}

TEST_F(CurveArrayCommands, AMissingFileOrACancelLoadsNothing)
{
    EditorStandIn e;
    // An empty answer stands for a cancelled dialog. It must pass silently, so the single box
    // counted further down belongs to the missing file.
    ui->fileDialogAnswers << QString();
    EXPECT_EQ(fkt_FileLoadCurveGraphic(e.window.get()), -1);
    EXPECT_TRUE(ui->boxes.isEmpty());
    ui->fileDialogAnswers << dir.path() + QStringLiteral("/gone.qpv");
    EXPECT_EQ(fkt_FileLoadCurveGraphic(e.window.get()), -1);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, QStringLiteral("The selected file dosn't exist!"));
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Curve Array File"));
    EXPECT_EQ(ui->boxes[0].style, vbCritical);
    EXPECT_EQ(e.list->topLevelItemCount(), 0);
}

TEST_F(CurveArrayCommands, AFileThatIsNoCurveArraySaysSoByNameAndKeepsTheCurvesShown)
{
    const QString three = WriteThreeCurves();
    EditorStandIn e;
    ui->fileDialogAnswers << three;
    ASSERT_EQ(fkt_FileLoadCurveGraphic(e.window.get()), 1);
    ASSERT_EQ(e.list->topLevelItemCount(), 3);
    // The third case is the closest to a real file: readable sections and keys, but named [BASIC]
    // and [CCHART], where the program's writer puts a curve number behind the name, as in [BASIC1]
    // and [CCHART1].
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", ""},
        {"garbage", QByteArray::fromHex("00ff13fe7f80c0de0a0d") + QByteArray(700, '\xb3')},
        {"another text file", "[BASIC]\r\nProgramNo=3\r\n[CCHART]\r\nCount=10\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(LoadRefused(e, QStringLiteral("foreign.qpv"), c.bytes, three).contains(QStringLiteral("no curve array file")));
        EXPECT_EQ(ui->boxes.value(0).caption, QStringLiteral("Curve Array File"));
        EXPECT_EQ(curveList().intCurveCount, 3);
        EXPECT_EQ(e.label("labMeasCurves"), QStringLiteral("Meas. curves loaded: 3"));
        // A refusal must also take back any wait cursor; one left set would cover the whole
        // application.
        EXPECT_FALSE(QApplication::overrideCursor());
    }
}

TEST_F(CurveArrayCommands, ADamagedCurveArrayIsNamedWithItsKeyAndValueAndKeepsTheCurvesShown)
{
    const QString three = WriteThreeCurves();
    QFile in(three);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray whole = in.readAll();
    in.close();
    ASSERT_TRUE(whole.contains("[BASIC1]\r\n")) << whole.left(600).constData();
    // The search for the key starts at its section, so the Count found is that of curve 1. If the
    // section is missing, the inner search gives -1, the outer one then looks only at the end of
    // the file, finds nothing, and the assertion below stops the test.
    const qsizetype count = whole.indexOf("Count=", whole.indexOf("[CCHART1]"));
    const qsizetype kx = whole.indexOf("Kx=", whole.indexOf("[BASIC1]"));
    ASSERT_GT(count, 0);
    ASSERT_GT(kx, 0);
    // Gives a copy of the good file with one value exchanged: the bytes between the key's "=" and
    // the end of its line. With "-5", "Count=200" becomes "Count=-5" and all else stays as
    // written, so a refusal can only come from that value.
    const auto valueAt = [&](qsizetype key, const QByteArray& value) {
        QByteArray b = whole;
        const qsizetype at = b.indexOf('=', key) + 1;
        return b.replace(at, b.indexOf('\r', at) - at, value);
    };
    EditorStandIn e;
    ui->fileDialogAnswers << three;
    ASSERT_EQ(fkt_FileLoadCurveGraphic(e.window.get()), 1);
    ASSERT_EQ(e.list->topLevelItemCount(), 3);
    // The last member is what the box must show: the section and key at fault, or, for 4001, the
    // value itself in quotes.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* shown;
    } cases[] = {
        {"count -5", valueAt(count, "-5"), "[CCHART1] Count"},
        {"count empty", valueAt(count, ""), "[CCHART1] Count"},
        {"count 4001", valueAt(count, "4001"), "\"4001\""},
        {"factor abc", valueAt(kx, "abc"), "[BASIC1] Kx"},
        {"factor empty", valueAt(kx, ""), "[BASIC1] Kx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = LoadRefused(e, QStringLiteral("damaged.qpv"), c.bytes, three);
        EXPECT_TRUE(text.contains(QLatin1String(c.shown))) << text.toStdString();
        // The damage has to be described in the program's own words, not by passing on the text of
        // a thrown exception.
        EXPECT_FALSE(text.contains(QStringLiteral("exception"))) << text.toStdString();
        EXPECT_EQ(curveList().intCurveCount, 3);
        EXPECT_FALSE(QApplication::overrideCursor());
    }
}

TEST_F(CurveArrayCommands, APictureBringsItsRangeAndLeavesTheListEmpty)
{
    // A picture file is the graph's style followed by 16 bytes: X minimum, X maximum, Y minimum
    // and Y maximum as 4-byte floats. Here the style part is unreadable and the range is good, so
    // the load must succeed with a notice.
    QByteArray bytes("not a style the graph takes");
    for (float v : {0.0F, 50.0F, -10.0F, 90.0F}) {
        char le[4];
        // Fixes the byte order whatever the machine. The length is given to append because the
        // floats contain zero bytes, at which a plain C string would end.
        qToLittleEndian(v, le);
        bytes.append(le, 4);
    }
    const QString path = dir.path() + QStringLiteral("/picture.qpi");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    EditorStandIn e;
    // Remembered to prove that loading a picture does not resize the graph.
    const QSize size = e.graph->size();
    ui->fileDialogAnswers << path;
    EXPECT_EQ(fkt_FileLoadCurveGraphic(e.window.get()), 1);
    EXPECT_EQ(measCycleData().intPointCount, kPointCountNoCurve);
    EXPECT_EQ(graphScaleState().sngRangeXMax, 50.0F);
    EXPECT_EQ(graphScaleState().sngRangeYMin, -10.0F);
    EXPECT_EQ(e.graph->size(), size);
    EXPECT_EQ(e.list->topLevelItemCount(), 0);
    EXPECT_EQ(e.label("labMeasCurves"), QStringLiteral("File: 'picture.qpi'"));
    // The graph could not read the picture's style and kept its own: the user is told, naming the file.
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(ui->boxes.size(), 1);
    // The expected start is the text up to its first "%%" placeholder with the path put in its
    // place.
    EXPECT_TRUE(ui->boxes[0].text.startsWith(fkt_SystemGetText(9852).section(QStringLiteral("%%"), 0, 0)
                                             + QDir::toNativeSeparators(path)))
        << ui->boxes[0].text.toStdString();
    EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("line 1"))) << ui->boxes[0].text.toStdString();
    for (const char* b : {"cmdCurveSave", "cmdCurveClear", "cmdPrintCurveArray", "cmdDesigner"})
        EXPECT_FALSE(e.enabled(b)) << b;

    // A picture whose style is whole loads without a word.
    const QString whole = dir.path() + QStringLiteral("/whole.qpi");
    e.graph->ExportStyle(whole);
    QFile w(whole);
    ASSERT_TRUE(w.open(QIODevice::Append));
    // Append mode keeps the style just exported, which plain writing would erase. The last 16
    // bytes of the first picture are its four range values, so this file has both parts whole.
    w.write(bytes.right(16));
    w.close();
    ui->boxes.clear();
    ui->fileDialogAnswers << whole;
    EXPECT_EQ(fkt_FileLoadCurveGraphic(e.window.get()), 1);
    EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.value(0).text.toStdString();
    EXPECT_EQ(graphScaleState().sngRangeYMin, -10.0F);
}

TEST_F(CurveArrayCommands, APictureWithoutACurveRangeIsNamedAndKeepsTheCurvesShown)
{
    const QString three = WriteThreeCurves();
    EditorStandIn e;
    ui->fileDialogAnswers << three;
    ASSERT_EQ(fkt_FileLoadCurveGraphic(e.window.get()), 1);
    ASSERT_EQ(e.list->topLevelItemCount(), 3);
    // Builds a picture of a 5-byte style and the given values; four of them make a complete range.
    const auto range = [](std::initializer_list<float> values) {
        QByteArray bytes("style");
        for (float v : values) {
            char le[4];
            qToLittleEndian(v, le);
            bytes.append(le, 4);
        }
        return bytes;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each case gets past a simpler check. Ten bytes are not empty but too few for the 16 of a
    // range; a comparison with NaN is false, so asking whether the minimum exceeds the maximum
    // would miss it; and minus infinity is correctly below 1, yet no usable limit.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", ""},
        {"shorter than its range", "0123456789"},
        {"a range that is no number", range({0.0F, nan, 0.0F, 1.0F})},
        {"an endless range", range({-inf, 1.0F, 0.0F, 1.0F})},
        {"a minimum above its maximum", range({0.0F, 1.0F, 5.0F, -5.0F})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoadRefused(e, QStringLiteral("damaged.qpi"), c.bytes, three);
    }
}

TEST_F(CurveArrayCommands, SavingAsksBeforeReplacingAndReportsAFailedWrite)
{
    const QString source = WriteThreeCurves();
    // Reads straight into the curve list without a window; the result is the number of curves,
    // here 3.
    ASSERT_EQ(fkt_FileReadCurveList(source), 3);
    EditorStandIn e;
    // Cancel: nothing written, counts as done.
    ui->fileDialogAnswers << QString();
    // Cancelling returns true, while answering No to the replace question further down returns
    // false.
    EXPECT_TRUE(fkt_FileSaveCurveGraphic(e.window.get()));
    ASSERT_EQ(ui->fileDialogs.size(), 1);
    EXPECT_TRUE(ui->fileDialogs[0].save);
    EXPECT_TRUE(ui->fileDialogs[0].fileName.endsWith(QLatin1String(" CurveArray.qpv")));
    EXPECT_EQ(ui->fileDialogs[0].title, QStringLiteral("Save Curve Array ..."));

    // An existing file: No keeps it, Yes replaces it.
    const QString target = dir.path() + QStringLiteral("/target.qpv");
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    ui->fileDialogAnswers << target;
    ui->msgBoxAnswers << vbNo;
    EXPECT_FALSE(fkt_FileSaveCurveGraphic(e.window.get()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    f.close();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, QStringLiteral("The selected file does already exist!\r\nDo you want to replace this file?"));

    ui->fileDialogAnswers << target;
    ui->msgBoxAnswers << vbYes;
    EXPECT_TRUE(fkt_FileSaveCurveGraphic(e.window.get()));
    EXPECT_EQ(e.label("labMeasCurves"), QStringLiteral("Saved: 'target.qpv'"));
    // Counted over the whole test: the question answered No, the question answered Yes, and the
    // message that the file was saved.
    ASSERT_EQ(ui->boxes.size(), 3);
    EXPECT_EQ(ui->boxes[2].text, QStringLiteral("Curve Array has been saved."));
    // The list is emptied before reading back, so the 3 proves that the file holds the curves.
    resetCurveList();
    EXPECT_EQ(fkt_FileReadCurveList(target), 3);

    // A write that fails: reported, never called saved.
    ui->fileDialogAnswers << dir.path() + QStringLiteral("/no/such/folder/x.qpv");
    EXPECT_FALSE(fkt_FileSaveCurveGraphic(e.window.get()));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(QLatin1String("fkt_FileSaveCurveGraphic")));
    // Still the three boxes from before: the failed write brought neither a question nor a message
    // of success, only the report.
    EXPECT_EQ(ui->boxes.size(), 3);
}

}  // namespace

// A pipe, a folder, a device or a link loop chosen as a curve array (its file form or its picture
// form): nothing waits on it, it is refused by name with what stands there, the curves shown stay.
TEST_F(CurveArrayCommands, WhatIsNoRegularFileIsRefusedByNameAndKeepsTheCurvesShown)
{
    intTextOffset() = kTextOffsetEnglish;
    const QString three = WriteThreeCurves();
    EditorStandIn e;
    ui->fileDialogAnswers << three;
    ASSERT_EQ(fkt_FileLoadCurveGraphic(e.window.get()), 1);
    for (const test::NotAFileCase& c : test::NotAFileCases()) {
        // Both endings are tried because curve arrays and pictures are read in different ways, and
        // each way has to refuse by itself.
        for (const char* name : {"thing.qpv", "thing.emf"}) {
            SCOPED_TRACE(std::string(c.what) + " " + name);
            const QString path = dir.path() + QLatin1Char('/') + QLatin1String(name);
            const test::NotAFile thing(path, c.kind);
            ASSERT_TRUE(thing.made());
            ui->boxes.clear();
            ui->fileDialogAnswers << path;
            EXPECT_EQ(fkt_FileLoadCurveGraphic(e.window.get()), -1);
            // Opening a pipe for reading normally blocks until someone writes to it, which would
            // freeze the editor; the command must notice what the path is before it opens it that
            // way.
            EXPECT_FALSE(thing.readerWaited());
            ASSERT_EQ(ui->boxes.size(), 1);
            EXPECT_EQ(ui->boxes[0].text, TextWith(9885, QDir::toNativeSeparators(path), fkt_FileOpenProblemText(c.problem)));
            EXPECT_EQ(e.list->topLevelItemCount(), 3);
            EXPECT_EQ(e.label("labCurveArrayFilename"), three);
            // The two checks are also called directly, without the load command in front of them,
            // and must refuse the same path themselves.
            EXPECT_EQ(IsCurveArrayFile(path), false);
            EXPECT_FALSE(CurveArrayPictureDamage(path).isEmpty());
        }
    }
}
