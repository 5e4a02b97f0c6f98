// The report control: definitions and their failures, a job into a PDF file, the options dialog's
// answers, missing templates and unwritable output, pictures, pages and the designer.

#include "common/DamagedPictures.h"
#include "common/LayoutAudit.h"
#include "common/ReportLayoutAudit.h"
#include "common/NotAFile.h"
#include "common/TestSupport.h"
#include "reportengine/ReportEngine.h"
#include "reportengine/ReportPictures.h"
#include "toolbox/modPictureFile.h"
#include "toolbox/modServices.h"
#include "toolbox/modFile.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tormelle {
namespace {

// {NAME} is replaced by the contents of a variable or field, {NAME:200:100} keeps a place of that
// size for a picture, and the part between ROW and /ROW is printed once for each printTableLine().
// TITLE stands before and after the rows, so a test can see that the text on both sides of them is
// filled.
const QByteArray kTemplate =
    "<p>{TITLE}</p><p>{LOGO:20:20}</p><p>{CURVE:200:100}</p>\r\n"
    "<table><!--ROW--><tr><td>{TEXT1}</td><td>{VALUE1}</td></tr><!--/ROW--></table><p>end {TITLE}</p>\r\n";

/// Number of pages of a PDF file written by Qt.
int PdfPages(const QByteArray& pdf) { return static_cast<int>(pdf.count("/Type /Page\n") + pdf.count("/Type /Page ")) ; }

/// The destination dialog of the job that opens next, once it is the active modal window, with the
/// PDF destination chosen; nullptr when none opened.
QDialog* DestinationDialogOnPdf()
{
    (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
    // The cast gives nullptr when no window became active within the five seconds, and also when
    // the active one is not a QDialog, so callers have one result to test for.
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog)
        return nullptr;
    auto* destination = dialog->findChild<QComboBox*>(QStringLiteral("cboDestination"));
    // The entry is found by its data and not by its caption, because the caption changes with the
    // program's language.
    destination->setCurrentIndex(destination->findData(kReportDestPdf));
    return dialog;
}

// Gives each test a reset engine, a template on disk and a hook that answers the options dialog,
// so no window opens. A test steers its job by changing templatePath, pdfPath, chosenDestination
// or dialogAnswer before it calls startJob(). Tests that want the real dialog take the hook out
// first.
class ReportEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // reportEngine() hands out one shared object, so what an earlier test defined or left open
        // must not reach the next one.
        resetReportEngine();
        templatePath = test::writeTempFile(QStringLiteral("Report/Test.lst"), kTemplate);
        pdfPath = test::tempRoot() + QStringLiteral("/out/test.pdf");
        QDir().mkpath(test::tempRoot() + QStringLiteral("/out"));
        // The hook captures the fixture and reads its members when it is called, so a path or
        // destination changed in the middle of a test counts for the next job. Its return value is
        // the dialog's answer, but a 0 is not the last word: the engine then still checks the
        // destination and the PDF path and may turn it into an error.
        ReportEngine::setOptionsDialogHook([this](ReportPrintOptions& options) {
            options.destination = chosenDestination;
            options.pdfFile = pdfPath;
            return dialogAnswer;
        });
    }
    void TearDown() override
    {
        // The hooks are static and outlive the test, while they hold references to the fixture or
        // to a test's local variables. They are taken out here so that no later job calls into
        // objects that are gone.
        ReportEngine::setOptionsDialogHook({});
        ReportEngine::setPreviewHook({});
    }

    /// Starts a job up to the options dialog and returns the dialog's result.
    int32_t startJob()
    {
        // The order matters: printStart() opens the job, then the offered destinations are set,
        // and optionsDialog() settles where the output goes, since it refuses with kReportErrNoJob
        // when no job is open. The job stays open afterwards, so the caller prints its lines and
        // closes it with printEnd().
        ReportEngine& e = reportEngine();
        EXPECT_EQ(e.printStart(kReportProjectList, templatePath, kReportPrintExport, kReportBoxStandard, nullptr,
                               QStringLiteral("Test")), 0);
        EXPECT_EQ(e.setOptionString(kReportOptionStringDestinations, QStringLiteral("PDF;PRN;PRV;")), 0);
        e.setOption(kReportOptionDestination, 1);
        return e.optionsDialog(nullptr, QStringLiteral("Test"));
    }

    QString templatePath;
    QString pdfPath;
    // What the hook picks in the dialog. A value outside the offered destinations makes startJob()
    // return kReportErrBadOption.
    int32_t chosenDestination = kReportDestPdf;
    // What the hook returns: 0 accepts the choice, while an error code such as
    // kReportErrUserAborted comes back from startJob() unchanged.
    int32_t dialogAnswer = 0;
};

TEST_F(ReportEngineTest, DefinitionsAnswerWithTheirCodes)
{
    ReportEngine& e = reportEngine();
    EXPECT_EQ(e.defineVariable(QStringLiteral("T_A"), QStringLiteral("x"), kReportKindText), 0);
    EXPECT_EQ(e.defineField(QStringLiteral("F1"), QStringLiteral("y"), kReportKindText), 0);
    // A picture file need not exist when it is defined. The definition succeeds, and a file that
    // is missing at print time just leaves its place empty.
    EXPECT_EQ(e.defineVariable(QStringLiteral("Z_P"), QStringLiteral("/no/such.bmp"), kReportKindPictureFile), 0);
    // Handle 0 stands for no picture and is accepted, whereas 4711 further down was never
    // registered and is refused.
    EXPECT_EQ(e.defineVariableHandle(QStringLiteral("Z_G"), 0, kReportKindPictureHandle), 0);
    // An empty name, a name with a space, a kind that does not exist, and the picture handle kind
    // passed through the call that takes text and so has no handle to give.
    const struct { const char* name; int32_t kind; } bad[] = {{"", kReportKindText}, {"A B", kReportKindText},
                                                             {"A", 0x1234}, {"A", kReportKindPictureHandle}};
    for (const auto& c : bad)
        EXPECT_EQ(e.defineVariable(QString::fromLatin1(c.name), QStringLiteral("v"), c.kind), kReportErrBadName) << c.name;
    EXPECT_EQ(e.defineVariableHandle(QStringLiteral("Z_G"), 4711, kReportKindPictureHandle), kReportErrBadName);
    EXPECT_EQ(e.variables().value(QStringLiteral("T_A")).contents, QStringLiteral("x"));
    e.discardVariables();
    e.discardFields();
    EXPECT_TRUE(e.variables().isEmpty());
    EXPECT_TRUE(e.fields().isEmpty());
    // Operations that need a job refuse without one.
    EXPECT_EQ(e.printTableLine(), kReportErrNoJob);
    EXPECT_EQ(e.optionsDialog(nullptr, QString()), kReportErrNoJob);
    // Option 99 is refused as unknown and not for the missing job, which is why the code differs
    // from the two above.
    EXPECT_EQ(e.setOptionString(99, QStringLiteral("x")), kReportErrBadOption);
}

TEST_F(ReportEngineTest, ADamagedPictureFileIsLeftOutAndNamedOncePerJob)
{
    intTextOffset() = kTextOffsetEnglish;
    // A picture laid out on a page shows up in the page's text as one object replacement
    // character. Looking for it tells whether a picture was printed without reading any pixels.
    const QChar object(QChar::ObjectReplacementCharacter);
    // Prints a job of two pages with the same logo on both and returns their texts. The logo is
    // defined again for the second page because that repetition is what could name a damaged file
    // twice.
    const auto runJob = [&](const QString& logo) {
        ReportEngine& e = reportEngine();
        e.discardVariables();
        e.defineVariable(QStringLiteral("TITLE"), QStringLiteral("Title"), kReportKindText);
        e.defineVariable(QStringLiteral("LOGO"), logo, kReportKindPictureFile);
        EXPECT_EQ(startJob(), 0);
        EXPECT_EQ(e.printTableLine(), 0);
        // The next page defines the same picture again: it is named once.
        e.printPageObjects();
        e.defineVariable(QStringLiteral("LOGO"), logo, kReportKindPictureFile);
        EXPECT_EQ(e.printTableLine(), 0);
        EXPECT_EQ(e.printEnd(0), 0) << "the print-out is made";
        EXPECT_GT(QFileInfo(pdfPath).size(), 0);
        // pageTexts() still answers after printEnd(), so the texts can be read once the job is
        // closed.
        return e.pageTexts();
    };
    // A whole logo is printed and named nowhere; a missing one prints nothing and is named nowhere.
    const QString whole = test::writeTempFile(QStringLiteral("pictures/whole.bmp"), test::PictureBytes("BMP"));
    QStringList pages = runJob(whole);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(object));
    EXPECT_TRUE(reportEngine().takePictureProblems().isEmpty());
    pages = runJob(test::tempRoot() + QStringLiteral("/pictures/none.bmp"));
    EXPECT_FALSE(pages.value(0).contains(object));
    EXPECT_TRUE(reportEngine().takePictureProblems().isEmpty());

    for (const auto& c : test::DamagedPictureCases()) {
        // Removed so that the size check in runJob cannot pass on the PDF file left by the case
        // before.
        QFile::remove(pdfPath);
        // The path stays the same for all cases while the bytes change. An engine that remembered
        // a picture by its path alone would report the problem of an earlier case here.
        const QString logo = test::writeTempFile(QStringLiteral("pictures/Custom.bmp"), c.bytes);
        pages = runJob(logo);
        ASSERT_EQ(pages.size(), 2) << c.what;
        EXPECT_FALSE(pages[0].contains(object)) << c.what << ": nothing of it is printed";
        EXPECT_FALSE(pages[1].contains(object)) << c.what;
        EXPECT_TRUE(pages[0].contains(QStringLiteral("Title"))) << c.what;
        // The list holds one entry although the logo was defined twice: the file with its problem,
        // a blank, then the remark that it was printed without the picture.
        EXPECT_EQ(reportEngine().takePictureProblems(),
                  QStringList{PictureFileMessage(logo, c.problem) + QLatin1Char(' ') + fkt_SystemGetText(kTextPrintedWithout)})
            << c.what;
        EXPECT_TRUE(reportEngine().takePictureProblems().isEmpty()) << "taken once";
    }
}

TEST_F(ReportEngineTest, JobIntoPdfPrintsVariablesLinesAndPages)
{
    ReportEngine& e = reportEngine();
    QPicture curve;
    {
        // The recording is complete once the painter has ended, so the block closes it before the
        // picture is registered.
        QPainter painter(&curve);
        painter.drawLine(0, 100, 200, 0);
        painter.drawLine(0, 0, 200, 100);
    }
    // A variable cannot carry the drawing itself. It carries the handle returned here, and the
    // engine looks the picture up by it.
    const int32_t handle = e.registerPicture(curve);
    // The angle brackets and the ampersand must come out as typed although the template is HTML,
    // so contents have to be escaped on their way in.
    e.defineVariable(QStringLiteral("TITLE"), QStringLiteral("First <page> & more"), kReportKindText);
    e.defineVariable(QStringLiteral("LOGO"), QStringLiteral("/no/such/logo.bmp"), kReportKindPictureFile);
    e.defineVariableHandle(QStringLiteral("CURVE"), handle, kReportKindPictureHandle);
    // The variables were defined before the job was opened and still count in it: printStart()
    // does not discard definitions.
    ASSERT_EQ(startJob(), 0);
    EXPECT_EQ(e.getOption(kReportOptionDestination), kReportDestPdf);
    // Each printTableLine() prints what the fields hold at that moment, so both fields are set
    // anew before each call.
    for (const char* line : {"Description", "Comment"}) {
        e.defineField(QStringLiteral("TEXT1"), QString::fromLatin1(line), kReportKindText);
        e.defineField(QStringLiteral("VALUE1"), QStringLiteral("value of ") + QString::fromLatin1(line), kReportKindText);
        EXPECT_EQ(e.printTableLine(), 0);
    }
    // Ends the first page. Definitions made from here on belong to the second page and must not
    // change the first.
    e.printPageObjects();
    e.defineVariable(QStringLiteral("TITLE"), QStringLiteral("Second"), kReportKindText);
    // Handle 0 takes the curve away again, so the second page does not repeat the first page's
    // picture.
    e.defineVariableHandle(QStringLiteral("CURVE"), 0, kReportKindPictureHandle);
    e.defineField(QStringLiteral("TEXT1"), QStringLiteral("Only"), kReportKindText);
    EXPECT_EQ(e.printTableLine(), 0);
    EXPECT_EQ(e.setProgress(QStringLiteral("Processing"), 50), 0);
    // The box belongs to the running job: it is there while the job is open, and printEnd() takes
    // it away, as the nullptr check below shows.
    ASSERT_NE(e.progressBox(), nullptr);
    EXPECT_EQ(e.progressBox()->objectName(), QStringLiteral("frmReportProgress"));
    EXPECT_EQ(e.progressBox()->labelText(), QStringLiteral("Processing"));
    EXPECT_EQ(e.progressBox()->value(), 50);
    EXPECT_EQ(e.printEnd(0), 0);
    EXPECT_EQ(e.progressBox(), nullptr);

    const QStringList pages = e.pageTexts();
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("First <page> & more")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("value of Description")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("value of Comment")));
    // The text after the rows is filled with its own page's title. It must read "First" although
    // the title was changed to "Second" before the job ended.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("end First")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Second")));
    // The lines of the first page must not be carried over to the second.
    EXPECT_FALSE(pages[1].contains(QStringLiteral("Description")));
    const QByteArray pdf = test::readFile(pdfPath);
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(PdfPages(pdf), 2);
    // The curve went in as drawing commands: no raster image in the file.
    EXPECT_FALSE(pdf.contains("/Subtype /Image"));
    // The one setProgress() call stays on record after the box has gone.
    EXPECT_EQ(e.progress().size(), 1);
}

// A job of several pages with a graph each: the picture holder takes the next page's graph before
// the job ends and lets the last one go; every page still prints the graph it was given.
TEST_F(ReportEngineTest, EveryPageKeepsTheGraphItWasGivenWhenTheHolderMovesOn)
{
    ReportEngine& e = reportEngine();
    const auto graph = [](int page) {
        QPicture picture;
        QPainter painter(&picture);
        painter.drawRect(0, 0, 200, 100);
        painter.drawText(QPointF(10, 50), QStringLiteral("graph %1").arg(page));
        return picture;
    };
    // The picture holder is shared state as well, so it is emptied before and after to keep graphs
    // from passing between tests.
    resetReportPictures();
    ASSERT_EQ(startJob(), 0);
    for (int page = 1; page <= 3; ++page) {
        // From the second page on, the holder takes the new graph before printPageObjects() ends
        // the page that uses the old one. An engine that merely pointed at the holder's picture
        // would lose the earlier graph at this step.
        SetReportImage(graph(page), QImage());
        if (page > 1)
            e.printPageObjects();
        e.defineVariable(QStringLiteral("TITLE"), QStringLiteral("Page of protocol %1").arg(page), kReportKindText);
        // The handle is read from the holder again for each page, because the one used before
        // belonged to the graph that was just replaced.
        e.defineVariableHandle(QStringLiteral("CURVE"), imgImage().handle, kReportKindPictureHandle);
        ASSERT_EQ(e.printTableLine(), 0);
    }
    ASSERT_EQ(e.printEnd(0), 0);
    const QStringList pages = e.pageTexts();
    ASSERT_EQ(pages.size(), 3);
    // A page whose graph had been released together with the holder's old picture would lack this
    // character.
    for (int page = 0; page < 3; ++page)
        EXPECT_TRUE(pages[page].contains(QChar(QChar::ObjectReplacementCharacter))) << "page " << page + 1;
    resetReportPictures();
}

// A page whose lines run onto further sheets: every sheet begins with the page head and its own
// number of the job's sheets, the lines of one block stand together on one sheet, and what follows
// the lines closes the page's last sheet; the next page of the job begins on a sheet of its own.
TEST_F(ReportEngineTest, APageRunningOntoFurtherSheetsGivesEachItsHeadAndNumberAndKeepsBlocksWhole)
{
    intTextOffset() = kTextOffsetEnglish;
    // The HEAD part is repeated at the top of each sheet, and {LL_PAGE_OF} becomes words such as
    // "Page 2 of 5". One printTableLine() prints the whole ROW part, which here is three table
    // rows; together they form the block that must not be split between two sheets.
    templatePath = test::writeTempFile(
        QStringLiteral("Report/Sheets.lst"),
        "<!--HEAD--><table width=\"100%\"><tr><td>{TITLE}</td><td align=\"right\">{LL_PAGE_OF}</td></tr></table><hr><!--/HEAD-->\r\n"
        "<p>Intro of {TITLE}</p>\r\n"
        "<table width=\"100%\"><!--ROW--><tr><td>Block {N} first</td></tr><tr><td>Block {N} second</td></tr>"
        "<tr><td>Block {N} third</td></tr><!--/ROW--></table>\r\n<p>End of {TITLE}</p>\r\n");
    ReportEngine& e = reportEngine();
    ASSERT_EQ(startJob(), 0);
    e.defineVariable(QStringLiteral("TITLE"), QStringLiteral("Long page"), kReportKindText);
    // There is no printPageObjects() in this loop: the engine itself has to start new sheets when
    // the lines run out of room, 120 blocks being 360 table rows.
    for (int n = 1; n <= 120; ++n) {
        e.defineField(QStringLiteral("N"), QString::number(n), kReportKindText);
        ASSERT_EQ(e.printTableLine(), 0);
    }
    e.printPageObjects();
    e.defineVariable(QStringLiteral("TITLE"), QStringLiteral("Short page"), kReportKindText);
    e.defineField(QStringLiteral("N"), QStringLiteral("121"), kReportKindText);
    ASSERT_EQ(e.printTableLine(), 0);
    ASSERT_EQ(e.printEnd(0), 0);

    const QList<ReportLayoutLine> lines = e.layoutLines();
    ASSERT_FALSE(lines.isEmpty());
    // Sheets are numbered from 1 through the whole job, across its pages, so the highest number
    // found on a line is also their count.
    int sheets = 0;
    for (const ReportLayoutLine& line : lines)
        sheets = std::max(sheets, line.page);
    ASSERT_GE(sheets, 4) << "120 blocks of three lines fill more than two sheets, the short page one more";
    EXPECT_EQ(PdfPages(test::readFile(pdfPath)), sheets);
    // Maps the text of each block row to the sheet it stands on. The texts contain the block
    // number and differ from one another, so no entry overwrites another.
    QHash<QString, int> sheetOf;
    for (int sheet = 1; sheet <= sheets; ++sheet) {
        QStringList texts;
        for (const ReportLayoutLine& line : lines)
            if (line.page == sheet)
                texts << line.text;
        // The short page has a single block and fits on one sheet, so its title belongs on the
        // last sheet and the long page's title on all those before it.
        const QString title = sheet == sheets ? QStringLiteral("Short page") : QStringLiteral("Long page");
        EXPECT_EQ(texts.value(0), title) << "sheet " << sheet << " begins with its head: " << texts.join(QLatin1String(" | ")).left(200).toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("Page %1 of %2").arg(sheet).arg(sheets)))
            << "sheet " << sheet << ": " << texts.join(QLatin1String(" | ")).left(200).toStdString();
        // The closing text appears once, on the long page's last sheet, which is the last but one
        // of the job. With 5 sheets it must be on sheet 4 and missing from the other four.
        EXPECT_EQ(texts.contains(QStringLiteral("End of Long page")), sheet == sheets - 1) << "sheet " << sheet;
        for (const QString& text : texts)
            if (text.startsWith(QLatin1String("Block ")))
                sheetOf.insert(text, sheet);
    }
    for (int n = 1; n <= 121; ++n) {
        // value() gives 0 for a text that was not printed. Sheets count from 1, so a missing block
        // cannot be mistaken for one on a real sheet.
        const int first = sheetOf.value(QStringLiteral("Block %1 first").arg(n));
        EXPECT_GT(first, 0) << "block " << n << " is printed";
        EXPECT_EQ(sheetOf.value(QStringLiteral("Block %1 second").arg(n)), first) << "block " << n;
        EXPECT_EQ(sheetOf.value(QStringLiteral("Block %1 third").arg(n)), first) << "block " << n;
    }
    // Block 121 was printed after printPageObjects(), so it starts a sheet of its own however much
    // room the one before still had.
    EXPECT_EQ(sheetOf.value(QStringLiteral("Block 121 first")), sheets);
    EXPECT_TRUE(test::AuditReportLayout(e, QStringLiteral("Sheets"), QStringLiteral("en")).isEmpty());
}

// A job that prints no table line (a list with nothing to list) still prints its one sheet: the page
// head, its number and what stands outside the rows.
TEST_F(ReportEngineTest, AJobWithoutLinesPrintsItsSheetWithHeadAndNumber)
{
    intTextOffset() = kTextOffsetEnglish;
    templatePath = test::writeTempFile(
        QStringLiteral("Report/Empty.lst"),
        "<!--HEAD--><table width=\"100%\"><tr><td>{TITLE}</td><td align=\"right\">{LL_PAGE_OF}</td></tr></table><hr><!--/HEAD-->\r\n"
        "<p>Intro of {TITLE}</p>\r\n<table width=\"100%\"><!--ROW--><tr><td>Line {N}</td></tr><!--/ROW--></table>\r\n");
    ReportEngine& e = reportEngine();
    ASSERT_EQ(startJob(), 0);
    e.defineVariable(QStringLiteral("TITLE"), QStringLiteral("Nothing listed"), kReportKindText);
    e.defineField(QStringLiteral("N"), QString(), kReportKindText);
    // No printTableLine() came before, so printEnd() alone has to lay out the sheet with its head
    // and the text outside the rows.
    ASSERT_EQ(e.printEnd(0), 0);
    EXPECT_EQ(PdfPages(test::readFile(pdfPath)), 1);
    QStringList texts;
    for (const ReportLayoutLine& line : e.layoutLines())
        texts << line.text;
    // The lines come in reading order, and the head must stand above the intro.
    EXPECT_EQ(texts.value(0), QStringLiteral("Nothing listed")) << texts.join(QLatin1String(" | ")).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Page 1 of 1"))) << texts.join(QLatin1String(" | ")).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Intro of Nothing listed"))) << texts.join(QLatin1String(" | ")).toStdString();
    EXPECT_TRUE(test::AuditReportLayout(e, QStringLiteral("Empty"), QStringLiteral("en")).isEmpty());
}

TEST_F(ReportEngineTest, APictureFillsItsPlaceOnDevicesOfAnyResolution)
{
    QPicture picture;
    {
        QPainter painter(&picture);
        // Painted solid black so that a single pixel tells whether a point lies inside the drawn
        // picture.
        painter.fillRect(QRect(0, 0, 400, 200), Qt::black);
    }
    // The same place in layout units on a screen-like, a PDF-like and a printer-like device.
    for (const int dpi : {96, 300, 600}) {
        SCOPED_TRACE(dpi);
        QImage page(400, 400, QImage::Format_RGB32);
        // QImage takes its resolution in dots per metre, and an inch is 0.0254 metres: 96 dpi
        // gives 96 / 0.0254 = 3779.5, rounded to 3780.
        page.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
        page.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            // The picture measures 400 by 200 and its place 100 by 50, so it shrinks to a quarter.
            // The device's resolution must not enter into this factor, or the picture would fit at
            // one dpi value and spill over at another.
            PaintReportPicture(painter, QRectF(100, 100, 100, 50), picture);
        }
        // The middle of the place, which covers 100 to 200 across and 100 to 150 down, and then a
        // point just inside its upper left corner.
        EXPECT_EQ(page.pixel(150, 125), qRgb(0, 0, 0));
        EXPECT_EQ(page.pixel(101, 101), qRgb(0, 0, 0));
        // (205, 125) and (150, 155) lie five units past the right and lower edges and catch a
        // picture drawn too large; (95, 95) catches one that starts too early.
        for (const QPoint outside : {QPoint(205, 125), QPoint(150, 155), QPoint(300, 300), QPoint(95, 95)})
            EXPECT_EQ(page.pixel(outside), qRgb(255, 255, 255)) << outside.x() << "," << outside.y();
    }
}

TEST_F(ReportEngineTest, DialogAnswersAndMissingPrinter)
{
    dialogAnswer = kReportErrUserAborted;
    EXPECT_EQ(startJob(), kReportErrUserAborted);
    // An aborted dialog does not replace the end of the job. Each printStart() that succeeded is
    // followed by a printEnd() before the next job starts.
    reportEngine().printEnd(0);

    dialogAnswer = 0;
    // startJob() offers PDF, printer and preview, and 7 is none of them. The hook itself answers
    // 0, so the refusal comes from the engine's own check afterwards.
    chosenDestination = 7;
    EXPECT_EQ(startJob(), kReportErrBadOption);
    reportEngine().printEnd(0);

    chosenDestination = kReportDestPrinter;
    // The answer for a missing printer can be brought about just where none is installed, so the
    // remaining checks are skipped elsewhere.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a printer is installed here";
    EXPECT_EQ(startJob(), kReportErrNoPrinter);
    EXPECT_FALSE(reportEngine().lastErrorText().isEmpty());
}

TEST_F(ReportEngineTest, PreviewRendersThroughItsHook)
{
    chosenDestination = kReportDestPreview;
    pdfPath = test::tempRoot() + QStringLiteral("/out/preview-only.pdf");
    int previews = 0;
    // The hook is called when the pages are already laid out, so it can read pageTexts(). One
    // printed line makes one page; any other count would return -1 and be seen as a failure.
    ReportEngine::setPreviewHook([&](ReportEngine& engine) {
        ++previews;
        return engine.pageTexts().size() == 1 ? 0 : -1;
    });
    ASSERT_EQ(startJob(), 0);
    reportEngine().printTableLine();
    EXPECT_EQ(reportEngine().printEnd(0), 0);
    // The options carried this PDF path too, but a job sent to the preview must not write to it.
    EXPECT_FALSE(QFile::exists(pdfPath));
    EXPECT_EQ(reportEngine().showPreview(templatePath, QDir::tempPath(), nullptr), 0);
    // The job is shown once although both printEnd() and showPreview() are called for it.
    EXPECT_EQ(previews, 1);
}

TEST_F(ReportEngineTest, MissingTemplateAndUnwritableOutputSayWhy)
{
    ReportEngine& e = reportEngine();
    const QString missing = test::tempRoot() + QStringLiteral("/Report/Missing.lst");
    EXPECT_EQ(e.printStart(kReportProjectList, missing, kReportPrintExport, 0, nullptr, QString()), kReportErrNoTemplate);
    EXPECT_TRUE(e.lastErrorText().contains(missing));
    // A printStart() that fails leaves no job open, so no printEnd() is needed after it.
    EXPECT_FALSE(e.jobRunning());

    // A folder that goes away while the job runs: the write fails and says which file.
    pdfPath = test::tempRoot() + QStringLiteral("/gone/out.pdf");
    // The folder has to exist at first, because a PDF path in a missing folder is already refused
    // by the options dialog. Removing it after startJob() moves the failure to the writing in
    // printEnd().
    ASSERT_TRUE(QDir().mkpath(test::tempRoot() + QStringLiteral("/gone")));
    ASSERT_EQ(startJob(), 0);
    e.printTableLine();
    ASSERT_TRUE(QDir(test::tempRoot() + QStringLiteral("/gone")).removeRecursively());
    EXPECT_EQ(e.printEnd(0), kReportErrOutput);
    EXPECT_TRUE(e.lastErrorText().contains(pdfPath));

    // An existing file is replaced only by a whole new one.
    pdfPath = test::tempRoot() + QStringLiteral("/out/keep.pdf");
    ASSERT_EQ(startJob(), 0);
    e.printTableLine();
    EXPECT_EQ(e.printEnd(0), 0);
    EXPECT_TRUE(test::readFile(pdfPath).startsWith("%PDF"));
}

// A PDF file that cannot be written where it is asked for is refused when it is chosen, before anything
// is laid out or written, with words that say what is wrong, in the program's language.
TEST_F(ReportEngineTest, APdfFileThatCannotBeWrittenThereIsRefusedWhenItIsChosen)
{
    const QString missingFolder = test::tempRoot() + QStringLiteral("/no/such/folder");
    const QString folder = test::tempRoot() + QStringLiteral("/out");
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        // The first path lies in a folder that does not exist, the second names a folder where a
        // file is wanted. Each has a message of its own, and the texts are built inside the loop
        // because they depend on the language set above.
        const struct {
            QString pdf;
            QString says;
        } cases[] = {
            {missingFolder + QStringLiteral("/out.pdf"), TextWith(9712, QDir::toNativeSeparators(missingFolder), QStringLiteral("out.pdf"))},
            {folder, TextWith(9714, QDir::toNativeSeparators(folder))},
        };
        for (const auto& c : cases) {
            pdfPath = c.pdf;
            EXPECT_EQ(startJob(), kReportErrOutputPlace) << c.pdf.toStdString();
            EXPECT_EQ(reportEngine().lastErrorText(), c.says);
            EXPECT_EQ(reportEngine().printEnd(0), 0);  // nothing was chosen, nothing is written
            // The refusal must not create the missing folder as a side effect.
            EXPECT_FALSE(QFileInfo::exists(missingFolder));
        }
    }
    // The text offset is global, so it goes back to English for the tests that follow.
    intTextOffset() = kTextOffsetEnglish;
}

// The options dialog itself says so when OK is pressed, and stays open for another choice; its texts
// are in the program's language.
TEST_F(ReportEngineTest, TheOptionsDialogKeepsAPdfFileThatCannotBeWrittenFromBeingChosen)
{
    // Takes out the fixture's hook so that the real dialog opens.
    ReportEngine::setOptionsDialogHook({});
    // Message boxes are recorded instead of shown. A real one would wait for an answer in the
    // middle of the scripted clicks below.
    RecordingUiServices& ui = installRecordingUiServices();
    intTextOffset() = kTextOffsetFrench;
    const QString missing = test::tempRoot() + QStringLiteral("/no/such/folder/out.pdf");
    bool stayedOpen = false;
    QString destinationLabel;
    // optionsDialog() does not return while its dialog is open, so the clicks are queued before
    // the job starts. The timer fires as soon as an event loop runs, and the function then waits
    // for the dialog to become the active window.
    QTimer::singleShot(0, [&] {
        QDialog* dialog = DestinationDialogOnPdf();
        if (!dialog)
            return;
        destinationLabel = dialog->findChild<QComboBox*>(QStringLiteral("cboDestination"))->currentText();
        dialog->findChild<QLineEdit*>(QStringLiteral("txtPdfFile"))->setText(missing);
        dialog->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        // Read between the two clicks: the first OK was refused with a message and must leave the
        // dialog open. The second one, with a path in an existing folder, is accepted and closes
        // it.
        stayedOpen = dialog->isVisible();
        dialog->findChild<QLineEdit*>(QStringLiteral("txtPdfFile"))->setText(pdfPath);
        dialog->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    EXPECT_EQ(startJob(), 0);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(destinationLabel, fkt_SystemGetText(9710));
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_EQ(ui.boxes[0].text, TextWith(9712, QDir::toNativeSeparators(QFileInfo(missing).absolutePath()), QStringLiteral("out.pdf")));
    // The mask 0x70 keeps the part of the style that selects the icon and drops the buttons, so
    // the check holds whatever buttons the box has.
    EXPECT_EQ(ui.boxes[0].style & 0x70, vbExclamation);
    EXPECT_EQ(reportEngine().getOption(kReportOptionDestination), kReportDestPdf);
    reportEngine().printTableLine();
    // After the refused first try the job must still be usable and write to the path chosen
    // second.
    EXPECT_EQ(reportEngine().printEnd(0), 0);
    EXPECT_TRUE(test::readFile(pdfPath).startsWith("%PDF"));
    intTextOffset() = kTextOffsetEnglish;
    setUiServices(nullptr);
}

// The destination dialog and the progress box of a job read whole in every language with a long PDF
// path, and the dialog opens with a control that has the keyboard.
TEST_F(ReportEngineTest, TheDestinationDialogAndTheProgressBoxReadWholeInEveryLanguage)
{
    ReportEngine::setOptionsDialogHook({});
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        const QString language = test::LanguageSuffix(offset);
        QStringList findings;
        // Runs while optionsDialog() below is waiting. The findings are collected here, and the
        // click on OK at the end is what lets that call return. The captured variables belong to
        // this round of the loop, so they are still there when the timer fires.
        QTimer::singleShot(0, [&] {
            QDialog* dialog = DestinationDialogOnPdf();
            if (!dialog)
                return;
            dialog->findChild<QLineEdit*>(QStringLiteral("txtPdfFile"))->setText(pdfPath);
            findings += test::AuditLayoutAtBothSizes(dialog, QStringLiteral("frmReportOptions"));
            findings += test::AuditWindowOnScreen(dialog, QStringLiteral("frmReportOptions"));
            // The box is audited with a real text from the table as its label, because its fit
            // depends on the length of the words in each language.
            if (QProgressDialog* progress = reportEngine().progressBox()) {
                progress->setLabelText(fkt_SystemGetText(3985));
                findings += test::AuditLayout(progress, QStringLiteral("frmReportProgress"));
            }
            dialog->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        });
        // A job's title in the program's words, as every print-out gives it.
        const QString title = fkt_SystemGetText(6516);
        // The steps of startJob() are written out here because the title has to be in the current
        // language, while startJob() uses a fixed one.
        ReportEngine& e = reportEngine();
        ASSERT_EQ(e.printStart(kReportProjectList, templatePath, kReportPrintExport, kReportBoxStandard, nullptr, title), 0);
        ASSERT_EQ(e.setOptionString(kReportOptionStringDestinations, QStringLiteral("PDF;PRN;PRV;")), 0);
        EXPECT_EQ(e.optionsDialog(nullptr, title), 0) << qPrintable(language);
        EXPECT_LAYOUT_CLEAN(findings);
        reportEngine().printEnd(0);
    }
    intTextOffset() = kTextOffsetEnglish;
}

// Whatever the control refuses or fails at, it says in the program's language: its words come from the
// text table, the system's own words (which speak the system's language) are left out.
TEST_F(ReportEngineTest, EveryFailureIsToldInTheProgramsLanguage)
{
    ReportEngine& e = reportEngine();
    const QString missing = test::tempRoot() + QStringLiteral("/Report/Missing.lst");
    const QString goneFolder = test::tempRoot() + QStringLiteral("/gone");
    const QString gonePdf = goneFolder + QStringLiteral("/out.pdf");
    // The length of 17 is given explicitly because the bytes contain zeros, at which a plain
    // string would end. It counts 10 characters of markup, a line end, three control characters
    // and another line end.
    const QString garbage = test::writeTempFile(QStringLiteral("Report/Garbage.lst"), QByteArray("<p>{A}</p>\r\n\0\0\x01\r\n", 17));
    // A blank and a line end count as an empty template: a file need not have zero bytes to be
    // refused as one.
    const QString empty = test::writeTempFile(QStringLiteral("Report/Empty.lst"), " \r\n");
    // Each case pairs an action that must fail with the text it has to leave behind. Both are
    // functions because they run again for each of the four languages, and the expected text must
    // be looked up after the language is set.
    const struct {
        const char* what;
        std::function<int32_t()> fail;
        std::function<QString()> says;
    } cases[] = {
        {"invalid name", [&] { return e.defineVariable(QStringLiteral("A B"), QStringLiteral("v"), kReportKindText); },
         [] { return TextWith(9700, QStringLiteral("A B")); }},
        {"unknown kind", [&] { return e.defineField(QStringLiteral("A"), QStringLiteral("v"), 0x1234); },
         [] { return TextWith(9721, QStringLiteral("0x1234"), QStringLiteral("A")); }},
        {"picture without its handle", [&] { return e.defineVariable(QStringLiteral("Z_G"), QStringLiteral("v"), kReportKindPictureHandle); },
         [] { return TextWith(9701, QStringLiteral("Z_G")); }},
        {"unknown picture", [&] { return e.defineVariableHandle(QStringLiteral("Z_G"), 4711, kReportKindPictureHandle); },
         [] { return TextWith(9701, QStringLiteral("Z_G")); }},
        {"unknown option", [&] { return e.setOptionString(99, QStringLiteral("x")); }, [] { return TextWith(9718, QStringLiteral("99")); }},
        {"line without a job", [&] { return e.printTableLine(); }, [] { return fkt_SystemGetText(9719); }},
        {"options without a job", [&] { return e.optionsDialog(nullptr, QString()); }, [] { return fkt_SystemGetText(9719); }},
        {"missing template", [&] { return e.printStart(kReportProjectList, missing, kReportPrintExport, 0, nullptr, QString()); },
         [&] { return TextWith(9703, missing); }},
        // A damaged template prints nothing: it is refused by name with what is wrong.
        {"template with characters no text holds",
         [&] { return e.printStart(kReportProjectList, garbage, kReportPrintExport, 0, nullptr, QString()); },
         [&] { return TextWith(9703, garbage) + QLatin1Char(' ') + TextWith(9834, QStringLiteral("2")); }},
        {"empty template", [&] { return e.printStart(kReportProjectList, empty, kReportPrintExport, 0, nullptr, QString()); },
         [&] { return TextWith(9703, empty) + QLatin1Char(' ') + fkt_SystemGetText(9833); }},
        {"destination not offered",
         [&] {
             chosenDestination = 7;
             const int32_t code = startJob();
             // Put back at once, since the cases after this one start their jobs with the same
             // member.
             chosenDestination = kReportDestPdf;
             // The job is closed before the failure text is compared, so printEnd() must not wipe
             // the text of the refused dialog.
             e.printEnd(0);
             return code;
         },
         [] { return TextWith(9720, QStringLiteral("7")); }},
        {"folder gone while the job runs",
         [&] {
             pdfPath = gonePdf;
             // Made again for each language, because the same case removes it before printEnd() in
             // order to make the writing fail.
             QDir().mkpath(goneFolder);
             startJob();
             e.printTableLine();
             QDir(goneFolder).removeRecursively();
             return e.printEnd(0);
         },
         [&] { return TextWith(9706, gonePdf) + QLatin1Char(' ') + TextWith(9712, QDir::toNativeSeparators(goneFolder), QStringLiteral("out.pdf")); }},
    };
    for (const auto& c : cases) {
        QStringList told;
        for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
            intTextOffset() = static_cast<int16_t>(offset);
            EXPECT_NE(c.fail(), kReportOk) << c.what;
            EXPECT_EQ(e.lastErrorText(), c.says()) << c.what << " " << offset;
            told.append(e.lastErrorText());
        }
        // Four languages have to give four different texts. A message that was not translated, or
        // that repeated the system's words alone, would leave fewer after the duplicates are
        // removed.
        told.removeDuplicates();
        EXPECT_EQ(told.size(), 4) << c.what << ": " << qPrintable(told.join(QStringLiteral(" | ")));
    }
    intTextOffset() = kTextOffsetEnglish;
}

TEST_F(ReportEngineTest, DesignerOpensTheTemplateItselfAndPreviewFilesAreDeleted)
{
    test::UrlCatcher catcher;
    // File addresses go to the catcher instead of the desktop, so no outside program is started
    // and the opened path can be compared.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    EXPECT_EQ(reportEngine().openDesigner(nullptr, QStringLiteral("Designer"), kReportProjectList, templatePath), 0);
    // The handler is an object local to this test, so it has to be unregistered before it goes out
    // of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].toLocalFile(), templatePath);
    // A path that names no file is refused here as well, with the same code that printStart()
    // gives for a missing template.
    EXPECT_EQ(reportEngine().openDesigner(nullptr, QString(), kReportProjectList, templatePath + QStringLiteral("x")),
              kReportErrNoTemplate);

    // The preview file stands beside the template and shares its base name: Test.lst goes with
    // Test.ll.
    const QString preview = test::writeTempFile(QStringLiteral("Report/Test.ll"), "x");
    EXPECT_EQ(reportEngine().deletePreviewFiles(templatePath, QString()), 0);
    EXPECT_FALSE(QFile::exists(preview));
    // Nothing is left to delete the second time, and that is not an error.
    EXPECT_EQ(reportEngine().deletePreviewFiles(templatePath, QString()), 0);
}


TEST_F(ReportEngineTest, APdfIntoAFolderThatPassesTheCheckButTakesNoFileNamesTheFolderAndWhy)
{
    // The tests run as root, whom permission bits do not stop: a folder that the check lets pass and
    // that still takes no file is the kernel's /proc.
    const QFileInfo proc(QStringLiteral("/proc"));
    // Without a /proc that passes as a writable folder, the path would already be refused in the
    // dialog and the failure tested here could not come about.
    if (!proc.isDir() || !proc.isWritable())
        GTEST_SKIP() << "needs /proc and the rights of root";
    ReportEngine& e = reportEngine();
    pdfPath = QStringLiteral("/proc/out.pdf");
    // The folder exists and counts as writable, so choosing the file succeeds. The failure is to
    // come from printEnd(), when the file is really written.
    ASSERT_EQ(startJob(), 0) << qPrintable(e.lastErrorText());
    e.printTableLine();
    EXPECT_EQ(e.printEnd(0), kReportErrOutput);
    const QString text = e.lastErrorText();
    // The message has three parts joined by blanks: the PDF file that failed, the folder that took
    // no file, and the reason. The first two are fixed and compared as the beginning of the text.
    const QString start = TextWith(9706, pdfPath) + QLatin1Char(' ') + TextWith(9810, QStringLiteral("/proc")) + QLatin1Char(' ');
    ASSERT_TRUE(text.startsWith(start)) << qPrintable(text);
    // The reason depends on what the system reports, so whatever follows the fixed beginning must
    // be exactly one of these three texts.
    const QStringList reasons{fkt_SystemGetText(9812), fkt_SystemGetText(9813), fkt_SystemGetText(9860)};
    EXPECT_TRUE(reasons.contains(text.mid(start.size()))) << qPrintable(text);
}

// The print-outs' layout audit finds what a reader would see amiss: a text that runs into its
// neighbour, reaches beyond the sheet or is broken within a word; a print-out that lies across
// takes the width of a sheet across; and a page that shows everything whole and apart passes.
TEST_F(ReportEngineTest, TheLayoutAuditFindsWhatOverlapsIsCutOrBroken)
{
    // Ten groups of seven letters and a blank, less the last blank, make 79 characters. That is
    // too wide for an upright sheet but fits one that lies across, and the blanks let it wrap
    // where wrapping is allowed.
    const QString wide = QStringLiteral("Wmwmwmw ").repeated(10).trimmed();  // about 800 layout units
    // Several cases differ in one thing from a neighbour that passes. The same wide text is a
    // finding on an upright sheet and none across, and in a narrow table sixty letters without a
    // blank break within a word, while the wide text wraps at its blanks.
    const struct {
        const char* name;
        QByteArray html;
        QString value;
        const char* finding;  ///< a part of the one kind of finding expected, empty for none
    } cases[] = {
        {"apart", "<table><tr><td>Y min: {V}</td><td>Y max: {V}</td></tr></table><p>{V} and more</p>",
         QStringLiteral("3.500 kN"), ""},
        {"touching cells", "<table cellpadding=\"0\"><tr><td style=\"padding-right: 0\">Y min: {V}</td><td>Y max: {V}</td></tr></table>",
         QStringLiteral("3.500 kN"), "touches"},
        {"beyond the sheet", "<p style=\"white-space: pre\">{V}</p>", wide, "beyond the sheet"},
        {"across the sheet", "<!--LANDSCAPE--><p style=\"white-space: pre\">{V}</p>", wide, ""},
        {"broken within a word", "<table width=\"30%\"><tr><td>{V}</td></tr></table>", QStringLiteral("W").repeated(60), "broken within a word"},
        {"wrapped between words", "<table width=\"30%\"><tr><td>{V}</td></tr></table>", wide, ""},
        {"wraps at a number", "<table width=\"15%\"><tr><td>{V}</td></tr></table>", QStringLiteral("Tormelle 4720 Versione V1.0.0"),
         "wraps at a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        templatePath = test::writeTempFile(QStringLiteral("Report/Audit.lst"), c.html);
        ReportEngine& e = reportEngine();
        e.defineVariable(QStringLiteral("V"), c.value, kReportKindText);
        ASSERT_EQ(startJob(), 0);
        ASSERT_EQ(e.printTableLine(), 0);
        ASSERT_EQ(e.printEnd(0), 0);
        const QStringList findings = test::AuditReportLayout(e, QString::fromLatin1(c.name), QStringLiteral("en"));
        // With no finding expected the audit must stay silent. Otherwise it has to find something,
        // and each finding must be of the expected kind, so a case that also sets off another kind
        // fails.
        if (*c.finding == 0) {
            EXPECT_TRUE(findings.isEmpty()) << findings.join(QLatin1Char('\n')).toStdString();
        } else {
            ASSERT_FALSE(findings.isEmpty());
            for (const QString& f : findings)
                EXPECT_TRUE(f.contains(QLatin1String(c.finding))) << f.toStdString();
        }
    }
}

// Sheet by sheet the audit finds a page number that is not the sheet's own ("Page 1 of 1" on every
// sheet a long page runs onto, the first of them too) and a picture whose place stays blank.
TEST_F(ReportEngineTest, TheLayoutAuditFindsASheetNumberNotItsOwnAndABlankPicture)
{
    intTextOffset() = kTextOffsetEnglish;
    // T_PAGE is an ordinary variable with fixed words, unlike {LL_PAGE_OF}, which the engine fills
    // for each sheet. The repeated head therefore says the same number on all sheets.
    templatePath = test::writeTempFile(QStringLiteral("Report/Numbers.lst"),
                                       "<!--HEAD--><p>{T_PAGE}</p><!--/HEAD--><p>{CURVE:200:200}</p>"
                                       "<table><!--ROW--><tr><td>Line {N}</td></tr><!--/ROW--></table>");
    ReportEngine& e = reportEngine();
    QPicture blank;
    {
        QPainter painter(&blank);
        // White on white paper: the picture is registered and takes its place, but nothing of it
        // can be seen.
        painter.fillRect(QRect(0, 0, 200, 200), Qt::white);
    }
    e.defineVariable(QStringLiteral("T_PAGE"), QStringLiteral("Page 1 of 1"), kReportKindText);
    e.defineVariableHandle(QStringLiteral("CURVE"), e.registerPicture(blank), kReportKindPictureHandle);
    ASSERT_EQ(startJob(), 0);
    // The number of lines just has to be large enough for a second sheet, as a page number can
    // hardly be wrong in this way on a single one. The size check below makes sure of it.
    for (int n = 1; n <= 150; ++n) {
        e.defineField(QStringLiteral("N"), QString::number(n), kReportKindText);
        ASSERT_EQ(e.printTableLine(), 0);
    }
    ASSERT_EQ(e.printEnd(0), 0);
    const QStringList findings = test::AuditReportLayout(e, QStringLiteral("Numbers"), QStringLiteral("en"));
    const QList<test::ReportSheet> sheets = test::ReportSheets(e);
    ASSERT_GE(sheets.size(), 2);
    for (const test::ReportSheet& sheet : sheets) {
        EXPECT_EQ(sheet.head, QStringList{QStringLiteral("Page 1 of 1")});
        // Builds the opening words of the audit's findings: the report's name, the language and
        // the sheet, for instance "Numbers [en] sheet 1 of 4". On sheet 1 the number is right but
        // the total is not, so that sheet must be reported too.
        const QString where = QStringLiteral("Numbers [en] sheet %1 of %2").arg(sheet.number).arg(sheets.size());
        EXPECT_TRUE(findings.contains(where + QStringLiteral(" says \"Page 1 of 1\""))) << sheet.number;
    }
    // The blank picture does not count as a graph, so the first sheet has none although a place
    // was kept for it.
    EXPECT_EQ(sheets[0].graphs, 0);
    // Compares the beginning and the end of a finding and leaves open what stands between them.
    EXPECT_TRUE(std::any_of(findings.cbegin(), findings.cend(), [](const QString& f) {
        return f.startsWith(QLatin1String("Numbers [en] sheet 1:")) && f.endsWith(QLatin1String("a picture's place stays blank"));
    })) << findings.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
// A folder, a pipe, a device or a link loop in a report template's place: no job starts, nothing waits
// on it, and the failure names the template and what stands there.
TEST_F(ReportEngineTest, WhatIsNoRegularFileInATemplatesPlaceIsNamed)
{
    intTextOffset() = kTextOffsetEnglish;
    ReportEngine& e = reportEngine();
    for (const test::NotAFileCase& c : test::NotAFileCases()) {
        SCOPED_TRACE(c.what);
        const QString path = test::tempRoot() + QStringLiteral("/Report/Thing.lst");
        // All cases use the same path, so the thing made for one round has to be gone when this
        // object leaves scope and the next one is made.
        const test::NotAFile thing(path, c.kind);
        ASSERT_TRUE(thing.made());
        EXPECT_EQ(e.printStart(kReportProjectList, path, kReportPrintExport, 0, nullptr, QString()), kReportErrNoTemplate);
        // Opening a pipe to read it normally waits until somebody writes to it. The engine must
        // find out what stands there without getting caught in such a wait.
        EXPECT_FALSE(thing.readerWaited());
        EXPECT_TRUE(e.lastErrorText().contains(path)) << e.lastErrorText().toStdString();
        // The message holds the path and also the words for this kind of thing, so a folder and a
        // pipe are told apart by the reader.
        EXPECT_TRUE(e.lastErrorText().contains(fkt_FileOpenProblemText(c.problem))) << e.lastErrorText().toStdString();
        // No job was opened, so the next round can call printStart() without a printEnd() in
        // between.
        EXPECT_FALSE(e.jobRunning());
    }
}

}  // namespace tormelle
