// The laboratory-operation window against simulated stations: opened without a device, the fetch of
// the last cycle (the commands in their order, the shown cycle, messages A and B, the failure tail,
// a close during the fetch), saving under the suggested name, loading it back with its checksum
// verdict, printing into a PDF, the layout at the single-evaluation width, the cursors and zoom,
// and the print options.

#include "MeasModeTestSupport.h"

#include "common/LayoutAudit.h"
#include "common/ReportLayoutAudit.h"
#include "common/PointerOverControls.h"
#include "common/PrintoutDefaults.h"
#include "common/NotAFile.h"
#include "common/TestSupport.h"
#include "common/WindowDump.h"
#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"
#include "link/CommContext.h"
#include "link/LinkWindows.h"
#include "link/modLinkResults.h"
#include "link/modSerialPort.h"
#include "measwindow/MeasdataReportHooks.h"
#include "measwindow/frmMeasdata.h"
#include "measwindow/frmMeasdataPrintout.h"
#include "measwindow/modFileLoadMeasData.h"
#include "devices/DeviceListView.h"
#include "curveview/modProgramGraphZoom.h"
#include "records/AppSettings.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "records/ProtocolHeader.h"
#include "reportengine/ReportEngine.h"
#include "reports/modReportMeasdata.h"
#include "settings/modChecksum.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace tormelle;
using namespace tormelle::test;
using sim::FaultKind;
using sim::FaultRule;

namespace {

/// Clicks OK (or Cancel) of the print options as soon as they are shown, after `edit` filled them.
void AnswerPrintOptions(bool ok, std::function<void(frmMeasdataPrintout&)> edit = {})
{
    QTimer::singleShot(0, [ok, edit] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* options = qobject_cast<frmMeasdataPrintout*>(w); options && options->isVisible()) {
                if (edit)
                    edit(*options);
                (ok ? options->cmdOK : options->cmdCancel)->click();
                return;
            }
    });
}

QString Panel(frmMeasdata& w, int index)
{
    const QList<QLabel*> panels = w.sbStatusBar->findChildren<QLabel*>();
    return index < panels.size() ? panels[index]->text() : QString();
}

class MeasdataWindow : public MeasModeTest {
protected:
    void SetUp() override
    {
        MeasModeTest::SetUp();
        // The fetches wait for the simulated station's answers: long enough for a loaded machine.
        appSettings().sngUdpTimeout = 3000;
        commContext().lngAnswerTimeout = 3000;
        appPaths().strDeviceKind = QStringLiteral("TARVENTIS 4720");
        appSettings().strLastMeasdataDir = tempRoot() + QStringLiteral("/Measdata/");
        appSettings().strUsername = QStringLiteral("Tester");
        measdataReportHooks().printProtocol = [](QWidget* window, bool autozoom, const QString& file,
                                                 const QString& signature) {
            return fkt_ReportPrintoutProtocolExt(window, autozoom, file, signature);
        };
    }
    void TearDown() override
    {
        measdataReportHooks() = MeasdataReportHooks{};
        ReportEngine::setOptionsDialogHook({});
        MeasModeTest::TearDown();
    }
    /// A station "Press 1" with a finished cycle of 500 points, selected in the main window.
    sim::InstrumentStation* Press1()
    {
        sim::InstrumentStation* station = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"));
        // A cycle measured and released earlier; the idle instrument keeps it as its last one.
        station->config().idleStatus = "1";
        station->execute("RDYM! 1");
        station->finishCycle();
        station->execute("REDY!");
        station->execute("RDYM! 0");
        commContext().intCurrentDevice = 0;
        return station;
    }
    /// Shows the window and fetches (a window that is no longer shown at the end of a fetch unloads).
    static bool Fetch(frmMeasdata& w)
    {
        w.show();
        w.cmdAbholen->click();
        return w.cmdCancel->isEnabled();
    }
    /// Fetches the cycle in a window of its own and saves it under the name the dialog proposes: the
    /// saved protocol's path (empty when the fetch failed).
    QString FetchedAndSaved()
    {
        frmMeasdata w;
        if (!Fetch(w))
            return {};
        w.cmdSaveData->click();
        return ui->fileDialogs.isEmpty() ? QString()
                                         : QDir(ui->fileDialogs[0].folder).filePath(ui->fileDialogs[0].fileName);
    }
};

}  // namespace

// Before anything is read the window shows no result, whatever an earlier cycle left behind, and its
// number fields read in their format.
TEST_F(MeasdataWindow, BeforeAnyReadNoResultShowsAndTheNumbersReadInTheirFormat)
{
    Press1();
    struct Row {
        const char* left;  ///< the result word an earlier cycle left
        uint8_t autoscale;
    };
    for (const Row& r : {Row{"IO", 1}, Row{"NV", 0}, Row{"NIO", 0}, Row{"IOW", 1}}) {
        SCOPED_TRACE(r.left);
        measCycleData().strResult = QString::fromLatin1(r.left);
        for (QString& w : measCycleData().strWindowResult)
            w = QString::fromLatin1(r.left);
        appSettings().bytMeasdataAutoscale = r.autoscale;
        appSettings().sngMeasdataXmin = 0.645F;
        appSettings().sngMeasdataXmax = 12.3F;
        appSettings().sngMeasdataYmin = -0.2F;
        appSettings().sngMeasdataYmax = 7.35F;
        frmMeasdata w;
        w.show();
        QApplication::processEvents();
        for (QWidget* c : w.findChildren<QWidget*>()) {
            const QString name = c->objectName();
            if (name.startsWith(QLatin1String("picBewertung")) || name == QLatin1String("picIO")
                || name == QLatin1String("picIOW") || name == QLatin1String("picNIO")) {
                EXPECT_TRUE(c->isHidden()) << name.toStdString();
            }
        }
        for (QLabel* l : w.findChildren<QLabel*>()) {
            if (l->objectName().startsWith(QLatin1String("labBewertung")) && l->objectName().endsWith(QLatin1String("Wert"))) {
                EXPECT_TRUE(l->text().isEmpty() || l->text() == QLatin1String("-")) << l->objectName().toStdString() << " "
                                                                                      << l->text().toStdString();
            }
        }
        if (auto* t = w.findChild<QLineEdit*>(QStringLiteral("txtResult"))) {
            EXPECT_TRUE(t->text().isEmpty()) << t->text().toStdString();
        }
        const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d{1,3})?$"));
        for (CWNumEdit* f : w.findChildren<CWNumEdit*>()) {
            // A format from the start: no value reads with every digit a single holds.
            EXPECT_FALSE(f->FormatString().isEmpty()) << f->objectName().toStdString();
            EXPECT_TRUE(number.match(f->Text()).hasMatch()) << f->objectName().toStdString() << " " << f->Text().toStdString();
        }
    }
}

TEST_F(MeasdataWindow, OpenedWithoutADeviceItIsOfflineAndEmpty)
{
    commContext().intCurrentDevice = -1;
    frmMeasdata w;
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Offline: Laboratory Operation Mode ..."));
    for (QPushButton* b : {w.cmdAbholen, w.cmdSaveData, w.cmdSpeichern, w.cmdHardcopy})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(w.cmdLoadData->isEnabled());
    const QAbstractItemModel* model = w.lvwMeasValues->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Dmy"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("No."));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("X-Value"));
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Y-Value"));
    EXPECT_TRUE(w.lvwMeasValues->isColumnHidden(0));
    EXPECT_EQ(Panel(w, 0), QStringLiteral("Status: No measurement data loaded.   "));
    EXPECT_EQ(commContext().intCurrentDevice, 0);
    EXPECT_TRUE(w.CurveTimer->isActive());
    EXPECT_FALSE(w.timDataTransmit->isActive());
    DumpWindow(&w, QStringLiteral("measdata_offline"));
}

TEST_F(MeasdataWindow, TheLinkAndThePlcLineKnowItIsOpenUntilItIsDestroyed)
{
    commContext().intCurrentDevice = -1;
    EXPECT_FALSE(measuredDataViewerOpen());
    {
        frmMeasdata w;
        EXPECT_TRUE(measuredDataViewerOpen());
        EXPECT_EQ(fkt_SerialIsAnyDialogOpen(), kTrue) << "the PLC commands wait while it is open";
    }
    EXPECT_FALSE(measuredDataViewerOpen());
    EXPECT_EQ(fkt_SerialIsAnyDialogOpen(), kFalse);
}

TEST_F(MeasdataWindow, FetchSaveLoadAndPrintTheLastCycle)
{
    sim::InstrumentStation* station = Press1();
    ForgetReceived();
    QStringList frames;
    QString saved;
    {
        frmMeasdata w;
        w.show();
        QApplication::processEvents();
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Laboratory Operation with 'Station Press 1' - (10000001)"));
        ASSERT_TRUE(Fetch(w));
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Laboratory Operation with 'Station Press 1' ..."));
        EXPECT_TRUE(Panel(w, 0).startsWith(
            QStringLiteral("Measurement Data 'Station Press 1'  * TARVENTIS 4720-SN 10000001 ")))
            << Panel(w, 0).toStdString();
        EXPECT_EQ(Panel(w, 2), QStringLiteral("500 Measurement values"));
        EXPECT_EQ(w.lvwMeasValues->model()->rowCount(), 500);
        for (QPushButton* b : {w.cmdSpeichern, w.cmdHardcopy, w.cmdSaveData, w.cmdAbholen})
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_TRUE(w.labLoadedFile->text().isEmpty());
        EXPECT_EQ(protocolHeader().strDeviceText, QStringLiteral("Station Press 1"));
        EXPECT_EQ(protocolHeader().strSerialNo, QStringLiteral("10000001"));
        EXPECT_EQ(commContext().intCurrentDevice, 0);
        DumpWindow(&w, QStringLiteral("measdata_fetched"));

        // Save under the suggested name (the dialog takes what it proposes).
        w.cmdSaveData->click();
        ASSERT_EQ(ui->fileDialogs.size(), 1);
        const FileDialogRequest& request = ui->fileDialogs[0];
        EXPECT_TRUE(request.save);
        EXPECT_TRUE(request.confirmOverwrite);
        EXPECT_TRUE(request.fileName.endsWith(QStringLiteral("__10000001 Measdata.qpo")));
        saved = QDir(request.folder).filePath(request.fileName);
        ASSERT_TRUE(QFile::exists(saved)) << saved.toStdString();
        EXPECT_EQ(ui->boxes.last().text, QStringLiteral("The measurement data were saved !"));
        EXPECT_EQ(fkt_ToolsControlChecksumOK(saved), kChecksumValid);

        // Print into a PDF.
        const QString pdf = QDir(tempRoot()).filePath(QStringLiteral("measdata_print_en.pdf"));
        ReportEngine::setOptionsDialogHook([pdf](ReportPrintOptions& options) {
            options.destination = kReportDestPdf;
            options.pdfFile = pdf;
            return 0;
        });
        AnswerPrintOptions(true);
        w.cmdHardcopy->click();
        ASSERT_TRUE(QFile::exists(pdf));
        EXPECT_TRUE(test::readFile(pdf).startsWith("%PDF"));
        EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("PrintoutProtocolDestination"), QString()),
                  QString::number(kReportDestPdf));
        // The sheet as a reader sees it: its head, its number and the fetched cycle's graph.
        const QList<test::ReportSheet> sheets = test::ReportSheets(reportEngine(), QStringLiteral("measdata_print_en"));
        ASSERT_EQ(sheets.size(), 1);
        EXPECT_EQ(sheets[0].graphs, 1);
        EXPECT_TRUE(sheets[0].head.contains(QStringLiteral("Page 1 of 1")));
        EXPECT_LAYOUT_CLEAN(test::AuditReportLayout(reportEngine(), QStringLiteral("Measdata"), QStringLiteral("en")));
        const QString shots = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            QFile::remove(QDir(shots).filePath(QStringLiteral("measdata_print_en.pdf")));
            QFile::copy(pdf, QDir(shots).filePath(QStringLiteral("measdata_print_en.pdf")));
            QFile::remove(QDir(shots).filePath(QStringLiteral("measdata_saved.qpo")));
            QFile::copy(saved, QDir(shots).filePath(QStringLiteral("measdata_saved.qpo")));
        }
        w.cmdCancel->click();
        QApplication::processEvents();
        frames = Received(station);
    }
    // The order of the fetch, the release at the close last.
    const QStringList order = List({"BUID?", "MAST!", "RDYM?", "INFO?", "MSTA?", "KRVA?", "MALL?", "PRNR?", "PNAM?",
                                    "MFKT?", "KURX?", "KURY?"});
    qsizetype at = 0;
    for (const QString& command : order) {
        const auto it = std::find_if(frames.begin() + at, frames.end(),
                                     [&](const QString& f) { return f.startsWith(command); });
        ASSERT_NE(it, frames.end()) << command.toStdString() << " in " << frames.join(QLatin1Char(' ')).toStdString();
        at = it - frames.begin() + 1;
    }
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_EQ(frames.last(), QStringLiteral("MAST! 0"));
    const QString shots = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QFile file(QDir(shots).filePath(QStringLiteral("measdata_fetched_frames.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(frames.join(QLatin1Char('\n')).toUtf8() + '\n');
    }

    // Load the saved file into a new window.
    commContext().intCurrentDevice = -1;
    frmMeasdata w;
    w.show();
    ui->fileDialogAnswers << saved;
    w.cmdLoadData->click();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Laboratory Operation from File"));
    EXPECT_FALSE(w.cmdSaveData->isEnabled());
    EXPECT_TRUE(w.cmdSpeichern->isEnabled());
    EXPECT_TRUE(w.cmdHardcopy->isEnabled());
    EXPECT_TRUE(w.picSignatureOk->isVisible());
    EXPECT_EQ(w.labSignature->text(), QStringLiteral("OK"));
    EXPECT_EQ(w.labLoadedFile->text(), saved);
    EXPECT_EQ(w.lvwMeasValues->model()->rowCount(), 500);
    EXPECT_EQ(Panel(w, 2), QStringLiteral("500 Measurement values"));
    DumpWindow(&w, QStringLiteral("measdata_loaded"));
}

TEST_F(MeasdataWindow, AChangedFileLoadsWithItsChecksumMarkedBad)
{
    Press1();
    const QString saved = FetchedAndSaved();
    ASSERT_FALSE(saved.isEmpty());
    QByteArray bytes = test::readFile(saved);
    bytes.replace("ProgramNo=", "ProgramNo=1");
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    frmMeasdata w;
    w.show();
    ui->fileDialogAnswers << saved;
    w.cmdLoadData->click();
    EXPECT_TRUE(w.picSignatureFalse->isVisible());
    EXPECT_FALSE(w.picSignatureOk->isVisible());
    EXPECT_EQ(w.labSignature->text(), QStringLiteral("Not OK !\r\nchanged"));
    EXPECT_TRUE(Panel(w, 1).contains(QStringLiteral("Not OK")));
}

TEST_F(MeasdataWindow, FetchOutcomesOfTheInstrumentsAnswers)
{
    struct Case {
        const char* name;
        QByteArray prefix;
        QByteArray answer;
        const char* message;  ///< the message box's title, nullptr for none
    };
    const Case cases[] = {
        {"no cycle stored", "MSTA?", "0", "No Measurement Data"},
        {"six KRVA fields", "KRVA?", "mm,kN,0,0,1,1", "No Measurement Data"},
        {"three points announced", "KRVA?", "mm,kN,0,0,1,1,3,0", "No Measurement Data"},
        {"program number no number", "PRNR?", "x1", nullptr},
        {"program number beyond 16 bits", "PRNR?", "40000", nullptr},
    };
    sim::InstrumentStation* station = Press1();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        station->faults().clear();
        FaultRule rule(FaultKind::ReplaceAnswer, c.prefix);
        rule.answerText = c.answer;
        station->faults().add(rule);
        commContext().intCurrentDevice = 0;
        frmMeasdata w;
        w.show();
        ui->boxes.clear();
        w.cmdAbholen->click();
        if (c.message) {
            ASSERT_EQ(ui->boxes.size(), 1);
            EXPECT_EQ(ui->boxes[0].caption, QString::fromLatin1(c.message));
        } else {
            EXPECT_TRUE(ui->boxes.isEmpty());
        }
        EXPECT_FALSE(w.cmdSpeichern->isEnabled());
        EXPECT_FALSE(w.cmdHardcopy->isEnabled());
        EXPECT_FALSE(w.cmdSaveData->isEnabled());
        EXPECT_TRUE(w.cmdAbholen->isEnabled());
        EXPECT_FALSE(w.fraSignature->isVisibleTo(&w));
    }
    // A "MSTA?" answer other than 0 goes on to read the last cycle.
    station->faults().clear();
    FaultRule busy(FaultKind::ReplaceAnswer, "MSTA?");
    busy.answerText = "1";
    station->faults().add(busy);
    frmMeasdata w;
    ASSERT_TRUE(Fetch(w));
    EXPECT_TRUE(w.cmdSaveData->isEnabled());
}

TEST_F(MeasdataWindow, AFetchAfterTheGeneralDataFoundTooFewPointsGivesMessageB)
{
    sim::InstrumentStation* station = Press1();
    // The general data announce 3 points although "KRVA?" announced the whole curve.
    QList<QByteArray> fields = station->execute("MALL?").text.split(',');
    ASSERT_GT(fields.size(), 10);
    fields[6] = "3";
    FaultRule rule(FaultKind::ReplaceAnswer, "MALL?");
    rule.answerText = fields.join(',');
    station->faults().add(rule);
    frmMeasdata w;
    w.show();
    w.cmdAbholen->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Error Number Measurements"));
    EXPECT_FALSE(w.cmdHardcopy->isEnabled());
    EXPECT_TRUE(Received(station).filter(QStringLiteral("KURX?")).isEmpty());
}

TEST_F(MeasdataWindow, ClosingDuringAFetchHidesTheWindowAndUnloadsItAfterwards)
{
    sim::InstrumentStation* station = Press1();
    FaultRule late(FaultKind::Late, "KURY?");
    late.delayMs = 150;
    station->faults().add(late);
    appSettings().bytMeasdataAutoscale = 1;
    auto* w = new frmMeasdata;
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    QTimer::singleShot(60, w, [w] { w->close(); });
    w->cmdAbholen->click();
    EXPECT_FALSE(w->isVisible());
    // The release went out once, at the end.
    const QStringList frames = Received(station);
    EXPECT_EQ(frames.count(QStringLiteral("MAST! 0")), 1);
    EXPECT_EQ(frames.last(), QStringLiteral("MAST! 0"));
    EXPECT_EQ(measCycleData().intPointCount, 0);
    delete w;
}

TEST_F(MeasdataWindow, TheSingleEvaluationsShowFromTheirWidthAndTheGraphGrowsWithTheWindow)
{
    commContext().intCurrentDevice = -1;
    // The evaluations stand right of the cursor frame, in the row below the graph; the cursor frame,
    // the evaluations and the columns of buttons are wider than designed where the language's captions
    // need it: the evaluations show there from 14500 twips plus what those took. That is wider than
    // the smallest screen: the rule is seen on a window not shown (the width of a larger screen).
    int took = 0;
    {
        frmMeasdata w;
        w.show();
        QApplication::processEvents();
        w.subMeasdataResizeForm();
        took = w.fraCursors->width() - TwipsToPixels(3000) + w.fraBewertungen->width() - TwipsToPixels(3800)
            + w.cmdAbholen->width() - TwipsToPixels(1875) + w.cmdTipp->width() - TwipsToPixels(1035);
    }
    ASSERT_GE(took, 0);
    // 14499 twips lie between two whole pixels: the window takes the pixel below (14490 twips);
    // 14500 the pixel above (14505 twips).
    const struct {
        int twips;
        int pixels;
        bool shown;
    } cases[] = {{14499, 966 + took, false}, {14500, 967 + took, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.twips);
        frmMeasdata w;
        w.resize(c.pixels, TwipsToPixels(9000));
        QApplication::processEvents();
        w.subMeasdataResizeForm();
        const double width = PixelsToTwips(w.width());
        ASSERT_EQ(w.width(), c.pixels);
        // Below the graph, or not there (too low a window keeps them from the place beside it).
        EXPECT_EQ(w.fraBewertungen->isVisibleTo(&w) && w.fraBewertungen->y() > w.graph->geometry().bottom(), c.shown);
        EXPECT_DOUBLE_EQ(PixelsToTwips(w.graph->width()), 7215 + width - 11835);
        DumpWindow(&w, QStringLiteral("measdata_%1").arg(c.twips));
    }
    // A normal window below the least size is enlarged.
    frmMeasdata small;
    small.show();
    small.resize(TwipsToPixels(9000), TwipsToPixels(6000));
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_GE(PixelsToTwips(small.frameGeometry().width()), frmMeasdata::kMinWidth - 15);
    EXPECT_GE(PixelsToTwips(small.frameGeometry().height()), frmMeasdata::kMinHeight - 15);
}

TEST_F(MeasdataWindow, ClosingKeepsTheZoomModeAndTheFourRanges)
{
    commContext().intCurrentDevice = -1;
    struct Case {
        bool manual;
        uint8_t stored;
    };
    for (const Case& c : {Case{true, 0}, Case{false, 1}}) {
        appSettings().bytMeasdataAutoscale = c.manual ? 0 : 1;
        appSettings().sngMeasdataXmin = 1.0F;
        appSettings().sngMeasdataXmax = 50.0F;
        appSettings().sngMeasdataYmin = -2.0F;
        appSettings().sngMeasdataYmax = 20.0F;
        {
            frmMeasdata w;
            EXPECT_EQ(w.optManualZoom->isChecked(), c.manual);
            if (c.manual) {
                EXPECT_DOUBLE_EQ(w.txtZoomXMax->Value(), 50.0);
                w.txtZoomXMax->setValue(40.0);
            }
            w.cmdCancel->click();
        }
        EXPECT_EQ(appSettings().bytMeasdataAutoscale, c.stored);
        if (c.manual) {
            EXPECT_FLOAT_EQ(appSettings().sngMeasdataXmax, 40.0F);
        }
    }
}

TEST_F(MeasdataWindow, ZoomStepsAndPanStepsMoveTheAxesAndTheZoomFields)
{
    commContext().intCurrentDevice = -1;
    appSettings().bytMeasdataAutoscale = 0;
    appSettings().sngMeasdataXmin = 0.0F;
    appSettings().sngMeasdataXmax = 150.0F;
    appSettings().sngMeasdataYmin = 0.0F;
    appSettings().sngMeasdataYmax = 30.0F;
    frmMeasdata w;
    fkt_ProgramGraphZoom(0, &w);
    EXPECT_DOUBLE_EQ(w.graph->Axes().Item(1).Minimum(), 10.0);
    EXPECT_DOUBLE_EQ(w.graph->Axes().Item(1).Maximum(), 140.0);
    EXPECT_DOUBLE_EQ(w.txtZoomYMin->Value(), 2.0);
    EXPECT_TRUE(w.TimerButtonRepeat->isActive());
    fkt_ProgramGraphZoom(1, &w);
    EXPECT_NEAR(w.graph->Axes().Item(1).Minimum(), 10.0 - 130.0 / 15.0, 1e-9);
    const double span = w.graph->Axes().Item(2).Maximum() - w.graph->Axes().Item(2).Minimum();
    const double yMin = w.graph->Axes().Item(2).Minimum();
    fkt_ProgramGraphUpDownLeftRight(0, &w);
    EXPECT_NEAR(w.graph->Axes().Item(2).Minimum(), yMin + span / 15.0, 1e-9);
    EXPECT_NEAR(w.txtZoomYMin->Value(), yMin + span / 15.0, 1e-6);
    // Mouse-up ends the repeat; the timer idles on.
    w.intRepeatMode = 5;
    w.graph_MouseUp(kMouseLeft, kShiftKey, 0, 0);
    EXPECT_EQ(w.intRepeatMode, -1);
    const double before = w.graph->Axes().Item(1).Minimum();
    w.TimerButtonRepeat_Timer();
    EXPECT_DOUBLE_EQ(w.graph->Axes().Item(1).Minimum(), before);
}

TEST_F(MeasdataWindow, ReferenceCursorAndPositionReadOut)
{
    commContext().intCurrentDevice = -1;
    appSettings().bytMeasdataAutoscale = 0;
    appSettings().sngMeasdataXmin = 0.0F;
    appSettings().sngMeasdataXmax = 100.0F;
    appSettings().sngMeasdataYmin = 0.0F;
    appSettings().sngMeasdataYmax = 100.0F;
    frmMeasdata w;
    w.show();
    w.resize(TwipsToPixels(12000), TwipsToPixels(9000));
    QApplication::processEvents();
    const QRect area = w.graph->plotAreaPixels();
    const QPoint middle = area.center();
    const float x = static_cast<float>(PixelsToTwips(middle.x()));
    const float y = static_cast<float>(PixelsToTwips(middle.y()));
    w.graph_MouseMove(0, 0, x, y);
    w.CurveTimer_Timer();
    EXPECT_NEAR(w.txtPosX->Value(), 50.0, 2.0);
    EXPECT_NEAR(w.txtPosY->Value(), 50.0, 2.0);
    EXPECT_DOUBLE_EQ(w.txtRefX->Value(), 0.0);
    // A right-click shows the reference cursor there; a second one hides it but still moves it.
    w.graph_MouseDown(kMouseRight, 0, x, y);
    EXPECT_TRUE(w.graph->Cursors().Item(1).Visible());
    EXPECT_NEAR(w.txtRefX->Value(), 50.0, 2.0);
    w.CurveTimer_Timer();
    EXPECT_NEAR(w.txtDistX->Value(), w.txtPosX->Value() - w.txtRefX->Value(), 1e-9);
    const float left = static_cast<float>(PixelsToTwips(area.left() + 10));
    w.graph_MouseDown(kMouseRight, 0, left, y);
    EXPECT_FALSE(w.graph->Cursors().Item(1).Visible());
    EXPECT_LT(w.graph->Cursors().Item(1).X(), 40.0);
    w.CurveTimer_Timer();
    EXPECT_DOUBLE_EQ(w.txtRefX->Value(), 0.0);
    EXPECT_DOUBLE_EQ(w.txtDistX->Value(), 0.0);
    // Exactly on an axis limit (the plot area's left edge) both position fields read 0.
    w.graph_MouseMove(0, 0, static_cast<float>(PixelsToTwips(area.left())), y);
    w.CurveTimer_Timer();
    EXPECT_DOUBLE_EQ(w.txtPosX->Value(), 0.0);
    EXPECT_DOUBLE_EQ(w.txtPosY->Value(), 0.0);
    // A drag mode per button: plain left pans, Ctrl and left zooms to a rectangle.
    w.graph_MouseDown(kMouseLeft, 0, x, y);
    EXPECT_EQ(w.graph->TrackMode(), kTrackPanXY);
    w.graph_MouseDown(kMouseLeft, kCtrlKey, x, y);
    EXPECT_EQ(w.graph->TrackMode(), kTrackZoomRectXY);
}

TEST_F(MeasdataWindow, TheAutomaticZoomRescalesOnAMousePressOnly)
{
    commContext().intCurrentDevice = -1;
    appSettings().bytMeasdataAutoscale = 0;
    appSettings().sngMeasdataXmin = 5.0F;
    appSettings().sngMeasdataXmax = 6.0F;
    frmMeasdata w;
    w.show();
    QApplication::processEvents();
    w.optAutozoom->setChecked(true);  // as the keyboard selects it
    EXPECT_DOUBLE_EQ(w.txtZoomXMax->Value(), 6.0);
    QTest::mousePress(w.optAutozoom, Qt::LeftButton);
    QTest::mouseRelease(w.optAutozoom, Qt::LeftButton);
    EXPECT_NE(w.txtZoomXMax->Value(), 6.0);
}

TEST_F(MeasdataWindow, PrintOptions)
{
    ProgramModel& p = programModel();
    p.HSTA = 0;
    // Cancel: only the description changes.
    printoutOptions().strName = QStringLiteral("Kept");
    {
        frmMeasdataPrintout d;
        EXPECT_FALSE(d.chkPrintEnvelope->isEnabled());
        EXPECT_FALSE(d.chkPrintTrend->isEnabled());
        d.cmdCancel->click();
    }
    EXPECT_EQ(printoutOptions().strDescription, kPrintoutCancelled);
    EXPECT_EQ(printoutOptions().strName, QStringLiteral("Kept"));
    // Line breaks typed or pasted are dropped; a cycle without envelope stores "0" for both curves.
    {
        frmMeasdataPrintout d;
        EXPECT_EQ(d.txtName->text(), QStringLiteral("Tester"));
        EXPECT_EQ(d.txtDescription->toPlainText(), QStringLiteral("Please enter ..."));
        d.txtDescription->setPlainText(QStringLiteral("one\r\ntwo\rthree\nfour"));
        EXPECT_EQ(d.txtDescription->toPlainText(), QStringLiteral("onetwothreefour"));
        d.txtNote->setPlainText(QString(200, QLatin1Char('n')));
        EXPECT_EQ(d.txtNote->toPlainText().size(), frmMeasdataPrintout::kTextLength);
        d.chkSaveNote->setChecked(false);
        d.cmdOK->click();
    }
    EXPECT_EQ(printoutOptions().strDescription, QStringLiteral("onetwothreefour"));
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("PrintoutMeasdataEnvelope"), QString()), QStringLiteral("0"));
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("PrintoutMeasdataSaveNote"), QString()), QStringLiteral("0"));
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("PrintoutMeasdataDescription"), QString()),
              QStringLiteral("onetwothreefour"));
    // Saving off: the next printout starts empty; the stored text stays.
    p.HSTA = 1;
    p.HKRV = 1;
    p.TREN = 1;
    {
        frmMeasdataPrintout d;
        EXPECT_TRUE(d.txtNote->toPlainText().isEmpty());
        EXPECT_TRUE(d.chkPrintEnvelope->isEnabled());
        EXPECT_FALSE(d.chkPrintEnvelope->isChecked());
        EXPECT_TRUE(d.chkPrintTrend->isEnabled());
        // A description typed as the cancel mark ends the print as a cancel does.
        d.txtDescription->setPlainText(kPrintoutCancelled);
        d.cmdOK->click();
    }
    EXPECT_EQ(printoutOptions().strDescription, kPrintoutCancelled);
}

TEST_F(MeasdataWindow, TheSuggestedSaveName)
{
    EXPECT_EQ(frmMeasdata::SuggestedSaveName(QDateTime(QDate(2010, 5, 4), QTime(7, 8, 9)), QStringLiteral("S")),
              QStringLiteral("2010-05-04_07-08-09__S Measdata.qpo"));
}

TEST_F(MeasdataWindow, ACancelledLoadKeepsTheWindowAsItWas)
{
    commContext().intCurrentDevice = -1;
    frmMeasdata w;
    ui->fileDialogAnswers << QString();
    w.cmdLoadData->click();
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_TRUE(w.labLoadedFile->text().isEmpty());
    EXPECT_FALSE(w.cmdSaveData->isEnabled());
    EXPECT_TRUE(w.cmdLoadData->isEnabled());
    // A file that is no protocol (no program number): nothing shown, and the user is told why.
    const QString junk = writeTempFile(QStringLiteral("junk.qpo"), "[BASIC]\r\nTime=x\r\n");
    ui->fileDialogAnswers << junk;
    w.cmdLoadData->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains(QDir::toNativeSeparators(junk))) << ui->boxes[0].text.toStdString();
    EXPECT_TRUE(w.labLoadedFile->text().isEmpty());
}

TEST_F(MeasdataWindow, AFileThatCannotBeReadIsNamedInAMessageAndThePreviousProtocolIsNoLongerShown)
{
    Press1();
    const QString saved = FetchedAndSaved();
    ASSERT_FALSE(saved.isEmpty());
    const QByteArray whole = test::readFile(saved);
    ASSERT_TRUE(whole.contains("Count=500\r\n")) << whole.left(2000).constData();
    ASSERT_TRUE(whole.contains("\r\nKx=")) << whole.left(2000).constData();
    // A damaged value under a checksum that fits: the file was damaged before it was summed.
    const auto resummed = [&](const QByteArray& from, const QByteArray& to) {
        QByteArray b = whole;
        if (from.endsWith('=')) {  // the key's value, whatever it is
            const qsizetype at = b.indexOf("\r\n" + from) + 2 + from.size();
            b.replace(at, b.indexOf('\r', at) - at, to);
        } else {
            b.replace(from, to);
        }
        const QString path = tempRoot() + QStringLiteral("/resummed.qpo");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
        f.close();
        QString p = path;
        EXPECT_EQ(fkt_ToolsSetChecksumEntry(p), -1);
        EXPECT_EQ(fkt_ToolsControlChecksumOK(p), kChecksumValid);
        return test::readFile(path);
    };
    const struct {
        const char* what;
        QByteArray bytes;
        QString shown;  ///< what the message names besides the file
    } cases[] = {
        {"empty", "", QString()},
        {"garbage", QByteArray::fromHex("8badf00d13fe7f80c0de0a0d") + QByteArray(300, '\x9c'), QString()},
        {"a foreign file", "Dear operator,\r\nthe press is serviced on Monday.\r\n", QString()},
        {"NUL characters", QByteArray(whole).replace("Device=", QByteArray("Dev\0ice=", 9)), QStringLiteral("NUL")},
        {"Count 4001", resummed("Count=500", "Count=4001"), QStringLiteral("4001")},
        {"Count -5", resummed("Count=500", "Count=-5"), QStringLiteral("-5")},
        {"Count abc", resummed("Count=500", "Count=abc"), QStringLiteral("[CCHART] Count")},
        {"Kx abc", resummed("Kx=", "abc"), QStringLiteral("[BASIC] Kx")},
        {"Kx empty", resummed("Kx=", ""), QStringLiteral("[BASIC] Kx")},
        {"a program number beyond 64 bits", resummed("ProgramNo=", "99999999999999999999"),
         QStringLiteral("\"99999999999999999999\"")},
        {"cut at a third", test::CutFileBytes(whole, 1.0 / 3), fkt_SystemGetText(9888).mid(fkt_SystemGetText(9888).indexOf(QLatin1String("%%")) + 2)},
        {"cut before its checksum", whole.left(whole.indexOf("[SECURITY32]")), fkt_SystemGetText(9888).mid(fkt_SystemGetText(9888).indexOf(QLatin1String("%%")) + 2)},
    };
    commContext().intCurrentDevice = -1;
    frmMeasdata w;
    w.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole protocol first.
        ui->boxes.clear();
        ui->fileDialogAnswers << saved;
        w.cmdLoadData->click();
        ASSERT_TRUE(ui->boxes.isEmpty());
        ASSERT_EQ(w.labLoadedFile->text(), saved);
        ASSERT_EQ(w.lvwMeasValues->model()->rowCount(), 500);
        const QString path = writeTempFile(QStringLiteral("Measdata/damaged.qpo"), c.bytes);
        ui->fileDialogAnswers << path;
        w.cmdLoadData->click();
        ASSERT_EQ(ui->boxes.size(), 1);
        const QString text = ui->boxes[0].text;
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(path))) << text.toStdString();
        EXPECT_TRUE(text.contains(c.shown)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Ungültig"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("exception"))) << text.toStdString();
        EXPECT_TRUE(w.labLoadedFile->text().isEmpty());
        EXPECT_EQ(w.lvwMeasValues->model()->rowCount(), 0);
        EXPECT_FALSE(w.picSignatureOk->isVisible());
        EXPECT_FALSE(w.cmdSaveData->isEnabled());
        EXPECT_EQ(measCycleData().intReceivedCount, 0);
    }
}

TEST_F(MeasdataWindow, OverTheSerialBusTheFetchNeedsNoReservation)
{
    QString error;
    ASSERT_TRUE(simulator.openSerialBus(&error)) << error.toStdString();
    sim::StationConfig config;
    config.busAddress = 4;
    config.serialNumber = QStringLiteral("10000004");
    config.name = QStringLiteral("Press 4");
    config.idleStatus = "1";
    sim::InstrumentStation* station = simulator.addSerialStation(config);
    ASSERT_NE(station, nullptr);
    station->execute("RDYM! 1");
    station->finishCycle();
    station->execute("REDY!");
    station->execute("RDYM! 0");
    const int slot = AddStation(4, config.serialNumber, config.name);
    deviceList().slot(slot).strVersion = config.version;
    deviceListView().intSelected = static_cast<int16_t>(slot);
    AppSettings& s = appSettings();
    s.intPort = 0;
    s.arrComPorts[0] = simulator.serialPortName();
    commContext().intCurrentDevice = static_cast<int16_t>(slot);
    QStringList frames;
    {
        frmMeasdata w;
        ASSERT_TRUE(Fetch(w));
        EXPECT_EQ(w.lvwMeasValues->model()->rowCount(), 500);
        EXPECT_TRUE(w.cmdSaveData->isEnabled());
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Laboratory Operation with 'Station Press 4' ..."));
        w.cmdCancel->click();
    }
    const QByteArray received = simulator.frames().joined(sim::FrameRecord::Received);
    EXPECT_FALSE(received.contains("BUID?"));
    EXPECT_FALSE(received.contains("MAST!"));
    EXPECT_TRUE(received.contains("KURX?"));
}

TEST_F(MeasdataWindow, TheValueListPlacesTheReferenceCursorAndExportGoesToTheExportDialog)
{
    Press1();
    frmMeasdata w;
    w.show();
    ASSERT_TRUE(Fetch(w));
    QAbstractItemModel* model = w.lvwMeasValues->model();
    const QModelIndex row = model->index(99, 1);
    w.lvwMeasValues->setCurrentIndex(row);
    // A single click moves only a visible cursor.
    w.lvwMeasValues_ItemClick();
    EXPECT_FALSE(w.graph->Cursors().Item(1).Visible());
    EXPECT_DOUBLE_EQ(w.txtRefX->Value(), 0.0);
    w.lvwMeasValues_DblClick();
    EXPECT_TRUE(w.graph->Cursors().Item(1).Visible());
    const double x = w.txtRefX->Value();
    EXPECT_NEAR(x, measCycleData().sngCurveX(100), 0.01);
    EXPECT_NEAR(w.txtRefY->Value(), measCycleData().sngCurveY(100), 0.1);
    w.lvwMeasValues->setCurrentIndex(model->index(199, 1));
    w.lvwMeasValues_ItemClick();
    EXPECT_NEAR(w.txtRefX->Value(), measCycleData().sngCurveX(200), 0.01);

    w.cmdSpeichern->click();
    ASSERT_EQ(ui->modalForms.size(), 1);
    EXPECT_EQ(ui->modalForms[0].first, QStringLiteral("frmExport"));
    EXPECT_EQ(ui->modalForms[0].second, QString());

    // Without a curve, enabling the buttons leaves export, print and save off.
    measCycleData().intPointCount = 0;
    w.subMeasdataEnableButtons(true);
    EXPECT_FALSE(w.cmdSpeichern->isEnabled());
    EXPECT_FALSE(w.cmdHardcopy->isEnabled());
    EXPECT_FALSE(w.cmdSaveData->isEnabled());
    EXPECT_TRUE(w.cmdLoadData->isEnabled());
}

TEST_F(MeasdataWindow, APrintCancelledInTheOptionsOrByTheUserPreparesNothingAndSaysNothing)
{
    Press1();
    frmMeasdata w;
    ASSERT_TRUE(Fetch(w));
    int dialogs = 0;
    ReportEngine::setOptionsDialogHook([&dialogs](ReportPrintOptions&) {
        ++dialogs;
        return -99;
    });
    AnswerPrintOptions(false);
    w.cmdHardcopy->click();
    EXPECT_EQ(dialogs, 0);
    ui->boxes.clear();
    QStringList reports;
    setErrorReporter([&reports](const QString& message, int32_t, int16_t) { reports << message; });
    AnswerPrintOptions(true, [](frmMeasdataPrintout& d) { d.txtDescription->setPlainText(QStringLiteral("Print")); });
    w.cmdHardcopy->click();
    setErrorReporter({});
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(MeasdataWindow, WithTheProtocolViewerOpenALoadedFileFillsItsFileInformation)
{
    Press1();
    const QString saved = FetchedAndSaved();
    ASSERT_FALSE(saved.isEmpty());
    // A stand-in of the protocol viewer with its file-information controls.
    QWidget viewer;
    viewer.setObjectName(QStringLiteral("frmProtocol"));
    for (const char* name : {"txtCreatorVersion", "txtCreator", "txtErrorcode", "txtSignature"})
        (new QLineEdit(&viewer))->setObjectName(QLatin1String(name));
    for (const char* name : {"labMeasDataStored", "labWindowDataAvailable", "labEnvelopeValuesAvailable",
                             "labCurveValuesAvailable", "imgChecksumIO", "imgChecksumNIO"})
        (new QLabel(&viewer))->setObjectName(QLatin1String(name));
    for (const char* name : {"fraWindowSetting", "fraWindowResults", "tabWindows", "fraEnvelopeValues",
                             "fraTrendValues", "fraCurveValues"})
        (new QWidget(&viewer))->setObjectName(QLatin1String(name));
    viewer.show();
    int16_t slot = 0;
    QString path = saved;
    EXPECT_EQ(fkt_FileLoadMeasDataFile(slot, path, false), kChecksumValid);
    const auto text = [&](const char* name) { return viewer.findChild<QLineEdit*>(QLatin1String(name))->text(); };
    EXPECT_EQ(text("txtCreator"), QStringLiteral("Tester"));
    EXPECT_TRUE(text("txtCreatorVersion").startsWith(QLatin1Char('V')));
    EXPECT_EQ(text("txtSignature"), QStringLiteral("OK"));
    EXPECT_FALSE(viewer.findChild<QWidget*>(QStringLiteral("txtErrorcode"))->isVisible());
    EXPECT_TRUE(viewer.findChild<QWidget*>(QStringLiteral("imgChecksumIO"))->isVisible());
    EXPECT_TRUE(viewer.findChild<QWidget*>(QStringLiteral("fraCurveValues"))->isVisible());
    EXPECT_FALSE(viewer.findChild<QWidget*>(QStringLiteral("labCurveValuesAvailable"))->isVisible());
    const QString stored = viewer.findChild<QLabel*>(QStringLiteral("labMeasDataStored"))->text();
    EXPECT_TRUE(stored.contains(QStringLiteral("    - General result\r\n"))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("    - Measurement curve\r\n")));

    // A cancelled dialog gives 0 and leaves the folder it opened in.
    path.clear();
    ui->fileDialogAnswers << QString();
    EXPECT_EQ(fkt_FileLoadMeasDataFile(slot, path, false), 0);
    EXPECT_EQ(path, appSettings().strLastMeasdataDir);
    EXPECT_EQ(ui->fileDialogs.last().title, QStringLiteral("Load Laboratory Operation Measdata"));
    EXPECT_EQ(ui->fileDialogs.last().fileName, QStringLiteral("Measdata.qpo"));
}

TEST_F(MeasdataWindow, AFailedSaveIsReportedWithTheWritersErrorAndNoSuccessMessage)
{
    Press1();
    QStringList reports;
    setErrorReporter([&reports](const QString& message, int32_t, int16_t) { reports << message; });
    frmMeasdata w;
    ASSERT_TRUE(Fetch(w));
    ui->boxes.clear();
    ui->fileDialogAnswers << tempRoot() + QStringLiteral("/missing/folder/x.qpo");
    w.cmdSaveData->click();
    setErrorReporter({});
    EXPECT_TRUE(ui->boxes.isEmpty());
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("fkt_MeasureWriteMeasDataFile")));
    EXPECT_EQ(errorInfo().lngErrNumber, 75);
    EXPECT_EQ(appSettings().strLastMeasdataDir, tempRoot() + QStringLiteral("/missing/folder/"));
}

// The window as a laboratory reads it, in each language: a station with a long name, the cycle
// fetched, every numeric field at the widest value of the instrument's range, the value list filled, at the window's size
// and at its least size.
TEST_F(MeasdataWindow, ReadsWholeInEveryLanguageWithALongNameAndTheWidestValues)
{
    sim::InstrumentStation* station = AddUdpStation(QStringLiteral("10000032"), QStringLiteral("Einpresslinie Nord 32"));
    station->config().idleStatus = "1";
    station->execute("RDYM! 1");
    station->finishCycle();
    station->execute("REDY!");
    station->execute("RDYM! 0");
    commContext().intCurrentDevice = 0;
    appSettings().bytMeasdataAutoscale = 0;
    appSettings().sngMeasdataXmin = -10000.0F;
    appSettings().sngMeasdataXmax = 10000.0F;
    appSettings().sngMeasdataYmin = -10000.0F;
    appSettings().sngMeasdataYmax = 10000.0F;
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        frmMeasdata w;
        ASSERT_TRUE(Fetch(w));
        w.optManualZoom->click();
        w.txtZoomXMin->setValue(-10000.0);
        w.txtZoomXMax->setValue(10000.0);
        w.txtZoomYMin->setValue(-10000.0);
        w.txtZoomYMax->setValue(10000.0);
        // Every numeric field (zoom and results) at the widest value of the instrument's range.
        FillWidestValues(&w, {{QStringLiteral("txtZoomXMax"), 0.0, 99999.0}, {QStringLiteral("txtZoomYMax"), 0.0, 99999.0}});
        QApplication::processEvents();
        EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(&w, QStringLiteral("frmMeasdata"), {}, kCheckListCells));
        // Maximised on the smallest screen, as the window opens: the single evaluations show (below the
        // graph or beside it, wherever the language's captions leave them room), whole.
        w.setWindowState(Qt::WindowMaximized);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        w.subMeasdataResizeForm();
        EXPECT_TRUE(w.fraBewertungen->isVisibleTo(&w));
        EXPECT_LAYOUT_CLEAN(AuditLayout(&w, QStringLiteral("frmMeasdata_maximised"), {}, kCheckListCells));
        EXPECT_LAYOUT_CLEAN(AuditWindowOnScreen(&w, QStringLiteral("frmMeasdata_maximised")));
        DumpWindow(&w, QStringLiteral("frmMeasdata_maximised_") + CurrentLanguage());
    }
    intTextOffset() = kTextOffsetEnglish;
}

TEST_F(MeasdataWindow, ADescriptionAndNoteLeftAtTheirDefaultPrintEmptyInTheUsersLanguage)
{
    // The default "Please enter ..." as another language kept it: shown in the user's language, printed empty.
    test::ForEachKeptDefaultDescription([](const QString& kept, const QString& shown) {
        for (const char* key : {"PrintoutMeasdataSaveDescription", "PrintoutMeasdataSaveNote"})
            sub_RegistrySaveSetting(QLatin1String(key), QStringLiteral("1"));
        for (const char* key : {"PrintoutMeasdataDescription", "PrintoutMeasdataNote"})
            sub_RegistrySaveSetting(QLatin1String(key), kept);
        frmMeasdataPrintout d;
        EXPECT_EQ(d.txtDescription->toPlainText(), shown);
        EXPECT_EQ(d.txtNote->toPlainText(), shown);
        d.cmdOK->click();
        EXPECT_EQ(printoutOptions().strDescription, QString());
        EXPECT_EQ(printoutOptions().strNote, QString());
    });
}

// The print options with the longest values they show and take, in each language.
TEST_F(MeasdataWindow, ThePrintOptionsReadWholeInEveryLanguage)
{
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        frmMeasdataPrintout d;
        d.txtDate->setText(QStringLiteral("28.11.2024 23:59:59"));
        d.txtSerial->setText(QStringLiteral("10000032"));
        d.txtStation->setText(QStringLiteral("Einpresslinie Nord 32"));
        d.txtProgramNo->setText(QStringLiteral("7"));
        d.txtProgramName->setText(QStringLiteral("WELLENDICHTM"));
        d.txtName->setText(QStringLiteral("Dr. Maximilian Leutheusser-Schnarrenberger"));
        d.show();
        QApplication::processEvents();
        EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(&d, QStringLiteral("frmMeasdataPrintout")));
        d.cmdCancel->click();
    }
    intTextOffset() = kTextOffsetEnglish;
}

// Each control of the graph, the zoom frame and the result area reaches its handler: the graph's
// own mouse signals, the read-out and repeat timers, the zoom choice and fields, the result tabs,
// the value list, and the arrow over the frames around the graph.
TEST_F(MeasdataWindow, TheGraphZoomAndResultControlsReachTheirHandlers)
{
    Press1();
    appSettings().bytMeasdataAutoscale = 0;
    frmMeasdata w;
    w.resize(TwipsToPixels(12000), TwipsToPixels(9000));
    ASSERT_TRUE(Fetch(w));
    QApplication::processEvents();
    const QPoint middle = w.graph->plotAreaPixels().center();
    const float x = static_cast<float>(PixelsToTwips(middle.x()));
    const float y = static_cast<float>(PixelsToTwips(middle.y()));
    emit w.graph->MouseMove(0, 0, x, y);
    EXPECT_DOUBLE_EQ(w.dblMouseX, x);
    EXPECT_EQ(w.graph->cursor().shape(), Qt::CrossCursor);
    emit w.graph->MouseDown(kMouseLeft, 0, x, y);
    EXPECT_EQ(w.graph->TrackMode(), kTrackPanXY);
    EXPECT_EQ(w.graph->cursor().shape(), Qt::SizeAllCursor);
    emit w.graph->MouseDown(kMouseLeft, kCtrlKey, x, y);
    EXPECT_EQ(w.graph->TrackMode(), kTrackZoomRectXY);
    EXPECT_EQ(w.intMouseShift, kCtrlKey);
    emit w.graph->MouseUp(kMouseLeft, kCtrlKey, x, y);
    EXPECT_EQ(w.intMouseShift, -1);
    EXPECT_EQ(w.graph->cursor().shape(), Qt::CrossCursor);

    // The read-out timer tells where the pointer is.
    w.txtPosX->setValue(0.0);
    w.CurveTimer->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.txtPosX->Value() != 0.0; }, 20000));

    // The manual zoom opens the fields, a field sets its axis, a held zoom goes on from its timer.
    w.optManualZoom->click();
    EXPECT_EQ(w.txtZoomXMax->Mode(), kNumEditInput);
    w.txtZoomXMin->setValue(0.0);
    w.txtZoomXMax->setValue(150.0);
    EXPECT_DOUBLE_EQ(w.graph->Axes().Item(1).Maximum(), 150.0);
    w.intRepeatMode = 5;
    w.TimerButtonRepeat->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.graph->Axes().Item(1).Maximum() < 150.0; }, 20000));
    w.intRepeatMode = -1;
    w.TimerButtonRepeat->stop();
    QTest::mousePress(w.optAutozoom, Qt::LeftButton);
    QTest::mouseRelease(w.optAutozoom, Qt::LeftButton);
    EXPECT_EQ(w.txtZoomXMax->Mode(), kNumEditDisplay);

    // A double click in the value list puts the reference cursor there.
    w.lvwMeasValues->setCurrentIndex(w.lvwMeasValues->model()->index(99, 1));
    emit w.lvwMeasValues->doubleClicked(w.lvwMeasValues->currentIndex());
    EXPECT_TRUE(w.graph->Cursors().Item(1).Visible());
    EXPECT_NEAR(w.txtRefX->Value(), measCycleData().sngCurveX(100), 0.01);

    // Another result tab writes the tabs' captions anew.
    w.SSTab1->setTabText(0, QStringLiteral("x"));
    w.SSTab1->setCurrentIndex(1);
    EXPECT_NE(w.SSTab1->tabText(0), QStringLiteral("x"));

    // Over the frames around the graph the pointer is the arrow.
    ExpectArrowOver(&w, {"fraZoom", "fraCursors", "SSTab1"});
    w.cmdCancel->click();
}

// A folder, a pipe or a link loop chosen in Load: nothing waits on it, the message names the file and
// what stands there, and the previous protocol is no longer shown (it stayed with "Signature: OK").
TEST_F(MeasdataWindow, WhatIsNoRegularFileIsNamedAndThePreviousProtocolIsNoLongerShown)
{
    Press1();
    const QString saved = FetchedAndSaved();
    ASSERT_FALSE(saved.isEmpty());
    commContext().intCurrentDevice = -1;
    frmMeasdata w;
    w.show();
    for (const test::NotAFileCase& c : test::NotAFileCases()) {
        SCOPED_TRACE(c.what);
        ui->boxes.clear();
        ui->fileDialogAnswers << saved;
        w.cmdLoadData->click();
        ASSERT_TRUE(ui->boxes.isEmpty());
        ASSERT_EQ(w.lvwMeasValues->model()->rowCount(), 500);
        const QString path = tempRoot() + QStringLiteral("/Measdata/thing.qpo");
        const test::NotAFile thing(path, c.kind);
        ASSERT_TRUE(thing.made());
        ui->fileDialogAnswers << path;
        w.cmdLoadData->click();
        EXPECT_FALSE(thing.readerWaited());
        ASSERT_EQ(ui->boxes.size(), 1);
        const QString text = ui->boxes[0].text;
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(path))) << text.toStdString();
        EXPECT_TRUE(text.contains(fkt_FileOpenProblemText(c.problem))) << text.toStdString();
        EXPECT_TRUE(w.labLoadedFile->text().isEmpty());
        EXPECT_EQ(w.lvwMeasValues->model()->rowCount(), 0);
        EXPECT_FALSE(w.picSignatureOk->isVisible());
        EXPECT_FALSE(w.cmdSaveData->isEnabled());
    }
}

TEST_F(MeasdataWindow, AStationThatDoesNotAnswerIsToldInWordsOfTheUsersLanguage)
{
    // A fetch from a press that answers nothing: the box says in words which station did not answer
    // which command, in the language of the program; the error code is only the detail of its last
    // line, and no procedure of the program is named.
    sim::InstrumentStation* station = Press1();
    appSettings().sngUdpTimeout = 300;
    station->faults().add(FaultRule(FaultKind::NoAnswer));
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        SCOPED_TRACE(offset);
        intTextOffset() = offset;
        commContext().intCurrentDevice = 0;
        frmMeasdata w;
        w.show();
        ui->boxes.clear();
        w.cmdAbholen->click();
        ASSERT_EQ(ui->boxes.size(), 1);
        const RecordingUiServices::Box& box = ui->boxes.first();
        const QString marker = QStringLiteral("\x01");
        const QString lead = QRegularExpression::escape(TextWith(7720, QStringLiteral("Press 1"), QStringLiteral("10000001"), marker))
                                 .replace(QRegularExpression::escape(marker), QStringLiteral("[A-Z]{4}[?!][^\"]*"));
        const QStringList lines = box.text.split(QStringLiteral("\r\n"));
        EXPECT_TRUE(QRegularExpression(QLatin1Char('^') + lead + QLatin1Char('$')).match(lines.first()).hasMatch())
            << box.text.toStdString();
        EXPECT_EQ(lines.last(), fkt_SystemGetText(9079) + QStringLiteral(": 231"));
        EXPECT_EQ(box.caption, fkt_SystemGetText(9088));
        EXPECT_FALSE(box.text.contains(QLatin1String("fkt_"))) << box.text.toStdString();
    }
    intTextOffset() = kTextOffsetEnglish;
}
