// The statistic, curve-array, protocol-list, protocol curve-array and group reports: each definer's
// definitions in order against a table, its stop rules and failures, and whole jobs into PDF from
// stand-ins of the windows that print them.

#include "ReportTestSupport.h"
#include "StandInWindows.h"
#include "common/DamagedPictures.h"
#include "common/LayoutAudit.h"
#include "common/ReportLayoutAudit.h"
#include "common/TestSupport.h"

#include "records/AppSettings.h"
#include "records/CurveArrayHeader.h"
#include "records/CurveList.h"
#include "records/ProtocolHeader.h"
#include "reportengine/ReportEngine.h"
#include "reportengine/ReportPictures.h"
#include "reports/modReportJob.h"
#include "reports/modReportProtocolList.h"
#include "reports/modReportStatistic.h"
#include "settings/modChecksum.h"
#include "settings/modIniEngine.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modFormatKeywords.h"
#include "toolbox/modPictureFile.h"
#include "toolbox/modText.h"

#include <optional>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPicture>
#include <QRegularExpression>

namespace tormelle::test {
namespace {

/// The definitions match the expected ones; "NAME=*" accepts any contents.
void ExpectDefinitions(const QStringList& actual, const QStringList& expected)
{
    // The sizes are compared first because the loop indexes both lists by the expected count. A
    // fatal assertion leaves only this helper, so the calling test still runs on after a mismatch.
    ASSERT_EQ(actual.size(), expected.size()) << qPrintable(actual.join(QLatin1Char('\n')));
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // Only the star is chopped off, so "V T_DATE=*" still demands the prefix "V T_DATE=" with
        // its equals sign. It is meant for contents that vary from run to run, such as the date.
        if (expected[i].endsWith(QLatin1String("=*")))
            EXPECT_TRUE(actual[i].startsWith(expected[i].chopped(1))) << i << ": " << qPrintable(actual[i]);
        else
            EXPECT_EQ(actual[i], expected[i]) << i;
    }
}

// The text is looked up at the time of the call in the language then set, so a test that loops
// over languages must set the text offset before it calls this.
QString Text(int number) { return fkt_SystemGetText(number); }

// Creates the missing folders and replaces an existing file entirely, so bytes of a longer earlier
// version cannot remain behind the new ones. The assertion ends only this helper when the file
// cannot be opened.
void writeFileAt(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    file.write(bytes);
}

// Built from the build's version macros, so the expected definitions follow a new version number
// without an edit here.
QString Version() { return QStringLiteral("Version V%1.%2.%3").arg(TORMELLE_VERSION_MAJOR).arg(TORMELLE_VERSION_MINOR).arg(TORMELLE_VERSION_PATCH); }

// Gives the report pictures a drawing and a small raster image of the same 2:1 shape, 200 by 100
// and 20 by 10. Tests whose reports contain a graphic call this first, since SetUp resets the
// report pictures.
void PutPictureIntoImage()
{
    QPicture picture;
    QPainter painter(&picture);
    painter.drawRect(0, 0, 200, 100);
    painter.drawLine(0, 100, 200, 0);
    // Recording has to be finished before the picture is handed on; a QPicture is complete only
    // once its painter has ended.
    painter.end();
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    SetReportImage(picture, image);
}

// Fixture for the list reports. A test either calls a definer directly and reads what it recorded
// in definitions, or runs a whole job and reads the printed text. Failures that the code under
// test reports are collected in reports, which is why most tests end by expecting it to be empty.
class ListReportsTest : public ReportDefinerTest {
protected:
    // Curve list, curve-array header and report pictures are global, so they are reset here to
    // keep one test's data out of the next. The three printout options have fixed values because
    // they reappear in the expected tables: "Editor" in T_EDITOR_NAME, "Acme" in T_COMPANY_NAME
    // and "Shift 2" as the description.
    void SetUp() override
    {
        ReportDefinerTest::SetUp();
        resetCurveList();
        resetCurveArrayHeader();
        resetReportPictures();
        printoutOptions().strName = QStringLiteral("Editor");
        printoutOptions().strCompany = QStringLiteral("Acme");
        printoutOptions().strDescription = QStringLiteral("Shift 2");
    }

    /// Runs a job of the given definer into a PDF as the viewers' print jobs do.
    int32_t RunJob(const QString& templateName, std::function<int16_t(int32_t&, int32_t&, int32_t&)> definer, const QString& pdf)
    {
        ReportJobMember member;
        member.templateName = templateName;
        member.definer = std::move(definer);
        member.title = QStringLiteral("Print");
        member.destinationValue = QStringLiteral("PrintoutProtocolListDestination");
        member.procName = QStringLiteral("job");
        // The PDF destination must be in place before the job runs, because the job asks for its
        // print options while it runs. KeepPdf follows the run, when there is a file to keep.
        PrintIntoPdf(pdf);
        // The result is 0 for a job that ran through and non-zero for one that could not, so
        // callers assert on 0.
        const int32_t result = fkt_ReportRunJob(member, nullptr);
        KeepPdf(pdf);
        return result;
    }
};

// Calls the definer row by row without a job. The information pairs in TBL_TEXT and TBL_VALUE are
// spread over the rows: serial number beside row 1, station beside row 2, date beside row 3,
// checksum beside row 4. A list shorter than that therefore shows fewer pairs.
TEST_F(ListReportsTest, StatisticDefinitionsRowsAndInformationLines)
{
    StatisticWindow w;
    w.window->findChild<QLabel*>(QStringLiteral("labSERN"))->setText(QStringLiteral("20240001"));
    w.window->findChild<QLabel*>(QStringLiteral("labSTAN"))->setText(QStringLiteral("Press 1"));
    w.window->findChild<QLabel*>(QStringLiteral("labDate"))->setText(QStringLiteral("15.12.2026 10:00:00"));
    w.window->findChild<QLabel*>(QStringLiteral("labFileName"))->setText(QStringLiteral("/data/Statistic/press.stk"));
    AddRow(w.lvwStatistic, {"0", "Housing", "0", "1520", "12", "0.5 %", "0.2 %", "0 %", "-", "-", "-", "-"});
    AddRow(w.lvwStatistic, {"1", "Cover", "1", "300", "0", "0 %", "0 %", "0 %", "-", "-", "-", "-"});
    AddRow(w.lvwStatistic, {"2", "Lid", "2", "7", "1", "14.2 %", "0 %", "0 %", "-", "-", "-", "-"});
    int16_t n = 1;
    int32_t percent = 0;
    int32_t finished = 0;
    // The definers return -1 when the call succeeded and 0 when it failed. Progress and the
    // finished flag come back through the reference parameters.
    ASSERT_EQ(fkt_ReportPrintoutStatistic(n, percent, finished), -1);
    QStringList expected{"V Z_LOGO=*", "V T_FOOTNOTETEXT=*", "F TBL_TEXT=TARVENTIS 4720-SN:", "F TBL_VALUE=20240001",
                         "V T_HEADER=Edit Statistic TARVENTIS 4720", "V T_PAGE=Page 1 of 1",
                         "V T_FILE_NAME=/data/Statistic/press.stk", "V T_DATE=*", "V T_TORMELLE=Tormelle 4720",
                         "V T_VERSION=" + Version(), "P"};
    // These are the titles of list columns 1 to 11. Column 0, the running number, is not printed,
    // so entry k in these tables belongs to list column k + 1.
    const QStringList headers{"Program name", "Program", "Counter", "NOK counter", "Window 1", "Window 2", "Window 3", "Envelope", "Trend", "RBT", "TMT"};
    const QStringList names{"PNAM", "PRNR", "COUNTER", "NIOCOUNTER", "FSTX1", "FSTX2", "FSTX3", "HSTX", "TSTX", "RBD", "BPD"};
    const QStringList row1{"Housing", "0", "1520", "12", "0.5 %", "0.2 %", "0 %", "-", "-", "-", "-"};
    for (int k = 0; k < 11; ++k)
        expected << QStringLiteral("F L_%1=%2").arg(names[k], headers[k]);
    for (int k = 0; k < 11; ++k)
        expected << QStringLiteral("F %1=%2").arg(names[k], row1[k]);
    ExpectDefinitions(definitions, expected);
    // Progress here is ten per row and not a share of the list: row 1 of three gives 10, row 3
    // gives 30, and row 5 of five further down gives 50.
    EXPECT_EQ(percent, 10);
    EXPECT_EQ(finished, 0);

    struct Line {
        int16_t n;
        const char* text;
        const char* value;
        int32_t percent;
        int32_t finished;
    };
    // With three rows in the list, row 2 must leave the finished flag at 0 and row 3, the last,
    // must set it to 1. The label "Press 1" is printed with the word "Station" in front of it.
    const Line lines[] = {{2, "TARVENTIS 4720 Name:", "Station Press 1", 20, 0}, {3, "Record Date:", "15.12.2026 10:00:00", 30, 1}};
    for (const Line& l : lines) {
        definitions.clear();
        n = l.n;
        // Cleared before the call so that a 1 afterwards can only come from this row.
        finished = 0;
        ASSERT_EQ(fkt_ReportPrintoutStatistic(n, percent, finished), -1);
        EXPECT_EQ(definitions.value(0), QStringLiteral("F TBL_TEXT=") + QString::fromUtf8(l.text));
        EXPECT_EQ(definitions.value(1), QStringLiteral("F TBL_VALUE=") + QString::fromUtf8(l.value));
        EXPECT_EQ(definitions.size(), 13);  // the pair and the eleven values, no headers
        EXPECT_EQ(percent, l.percent);
        EXPECT_EQ(finished, l.finished);
    }

    // Five rows and an empty checksum: rows 4 and 5 carry empty information; a list of fewer columns
    // leaves the missing fields empty.
    AddRow(w.lvwStatistic, {"3", "D"});
    AddRow(w.lvwStatistic, {"4", "E"});
    // Row 4 has the checksum pair as its information, but the label is still empty here, so both
    // the text and the value stay empty. Row 5 lies beyond the last pair.
    for (int16_t row : {4, 5}) {
        definitions.clear();
        n = row;
        finished = 0;
        ASSERT_EQ(fkt_ReportPrintoutStatistic(n, percent, finished), -1);
        EXPECT_EQ(definitions.mid(0, 3), (QStringList{"F TBL_TEXT=", "F TBL_VALUE=", "F PNAM=" + QString(row == 4 ? "D" : "E")}));
        EXPECT_EQ(definitions.value(3), QStringLiteral("F PRNR="));
    }
    // The values are those of the last pass, row 5: 5 times 10 gives 50, and the flag is set
    // because no row follows.
    EXPECT_EQ(percent, 50);
    EXPECT_EQ(finished, 1);
    // The same row 4 is defined again, now with a checksum label. The caption appears together
    // with the value, so an empty label suppresses both.
    w.window->findChild<QLabel*>(QStringLiteral("labChecksum"))->setText(QStringLiteral("OK"));
    definitions.clear();
    n = 4;
    ASSERT_EQ(fkt_ReportPrintoutStatistic(n, percent, finished), -1);
    EXPECT_EQ(definitions.mid(0, 2), (QStringList{"F TBL_TEXT=File Checksum:", "F TBL_VALUE=OK"}));
    // Three columns leave indexes 0 to 2. PRNR reads column 2 and keeps its title, while COUNTER
    // would read column 3 and must come out empty in both title and value, without a reported
    // error.
    w.lvwStatistic->setColumnCount(3);
    definitions.clear();
    n = 1;
    ASSERT_EQ(fkt_ReportPrintoutStatistic(n, percent, finished), -1);
    EXPECT_TRUE(definitions.contains(QStringLiteral("F L_PRNR=Program")));
    EXPECT_TRUE(definitions.contains(QStringLiteral("F L_COUNTER=")));
    EXPECT_TRUE(definitions.contains(QStringLiteral("F COUNTER=")));
    EXPECT_TRUE(reports.isEmpty());
}

// Takes the path of the user: the window's own print button starts the job, so the button, the
// definer and the template are tested together. The designer button is then expected to open the
// template file itself.
TEST_F(ListReportsTest, StatisticPrintButtonIntoPdfAndDesigner)
{
    StatisticWindow w;
    w.window->findChild<QLabel*>(QStringLiteral("labSERN"))->setText(QStringLiteral("20240001"));
    w.window->findChild<QLabel*>(QStringLiteral("labSTAN"))->setText(QStringLiteral("Press 1"));
    w.window->findChild<QLabel*>(QStringLiteral("labDate"))->setText(QStringLiteral("15.12.2026 10:00:00"));
    AddRow(w.lvwStatistic, {"0", "Housing", "0", "1520", "12", "0.5 %", "0.2 %", "0 %", "-", "-", "-", "-"});
    AddRow(w.lvwStatistic, {"1", "Cover", "1", "300", "0", "0 %", "0 %", "0 %", "-", "-", "-", "-"});
    AddRow(w.lvwStatistic, {"2", "Lid", "2", "7", "1", "14.2 %", "0 %", "0 %", "-", "-", "-", "-"});
    PrintIntoPdf(QStringLiteral("report_statistic_en.pdf"));
    w.cmdPrint->click();
    KeepPdf(QStringLiteral("report_statistic_en.pdf"));
    const QString text = JobText();
    for (const char* expected : {"Edit Statistic TARVENTIS 4720", "Page 1 of 1", "TARVENTIS 4720-SN:", "Housing", "1520", "0.5 %", "Lid"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected;
    EXPECT_GT(QFileInfo(pdfPath).size(), 0);
    // One progress entry for each of the three rows, the last at 3 times 10. An additional entry
    // would mean that the declaring call was counted as a row.
    EXPECT_EQ(reportEngine().progress().size(), 3);
    EXPECT_EQ(reportEngine().progress().last().second, 30);
    EXPECT_TRUE(reports.isEmpty());

    UrlCatcher catcher;
    // The handler takes the place of the desktop for file URLs, so the click opens no program on
    // the test machine. It is unregistered straight after the click, because the catcher is a
    // local object and later file URLs must not reach it.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    w.cmdDesigner->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].toLocalFile(), ReportTemplatePath(QStringLiteral("Statistic.lst")));
}

// A statistic of one program prints that program's line: the first call of the definer, which only
// declares the names, already finds the last row, and that must not end the job before its line.
TEST_F(ListReportsTest, AStatisticOfOneProgramPrintsItsLine)
{
    StatisticWindow w;
    AddRow(w.lvwStatistic, {"0", "Housing", "0", "1520", "12", "0.5 %", "0.2 %", "0 %", "-", "-", "-", "-"});
    PrintIntoPdf(QStringLiteral("report_statistic_one.pdf"));
    w.cmdPrint->click();
    const QString text = JobText();
    for (const char* expected : {"Page 1 of 1", "Housing", "1520", "0.5 %"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
    // Exactly one sheet: the single row must be printed, and the declaring call must not leave an
    // additional sheet of its own.
    EXPECT_EQ(reportEngine().sheetTexts().size(), 1);
    EXPECT_TRUE(reports.isEmpty());
}

// Each target is tried in four languages, with the print destination set by hand instead of
// through PrintIntoPdf because the cases need full paths of their own. The failure has to reach
// the user as one message box and must not appear as an error report.
TEST_F(ListReportsTest, APdfThatItsFolderDoesNotTakeNamesTheFileTheFolderAndWhyInEveryLanguage)
{
    StatisticWindow w;
    AddRow(w.lvwStatistic, {"0", "Housing", "0", "1520", "12", "0.5 %", "0.2 %", "0 %", "-", "-", "-", "-"});
    // One case is a target path together with the parts of the message expected for it. The folder
    // is given separately because the message names it in a sentence of its own.
    struct Case {
        const char* what;
        QString pdf;
        QString folder;  ///< the folder the message names
        int reason;      ///< the reason it gives
        qint64 limit;    ///< a file size limit while the job runs (as on a full disk); 0 none
    };
    // The limit of 2048 bytes is smaller than the finished PDF, so writing starts normally and
    // fails once the file grows past it. That is how a disk that fills up during the job behaves.
    QList<Case> cases = {{"a full disk", tempRoot() + QStringLiteral("/full.pdf"), tempRoot(), 9811, 2048}};
    // The tests run as root, whom permission bits do not stop: the folder that is there and takes no
    // file is the kernel's /proc.
    const QFileInfo proc(QStringLiteral("/proc"));
    // The case is added only where /proc exists and counts as writable for the current user. For a
    // user whom the permission bits stop, the refusal would be of another kind than the one
    // expected here.
    if (proc.isDir() && proc.isWritable())
        cases.append({"a folder the system keeps for itself", QStringLiteral("/proc/x.pdf"), QStringLiteral("/proc"), 9860, 0});
    for (const Case& c : cases) {
        for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(offset));
            intTextOffset() = static_cast<int16_t>(offset);
            pdfPath = c.pdf;
            const QString pdf = c.pdf;
            // The hook answers in place of the options dialog. It captures its own copy of the
            // path because it stays installed after this pass, when the loop's variables are gone.
            ReportEngine::setOptionsDialogHook([pdf](ReportPrintOptions& options) {
                options.destination = kReportDestPdf;
                options.pdfFile = pdf;
                return 0;
            });
            reports.clear();
            ui->boxes.clear();
            {
                // The limit exists only for cases that ask for one, and it ends with this block.
                // The checks below, and whatever files they or the test framework write, run
                // without it.
                std::optional<FileSizeLimit> limit;
                if (c.limit > 0) {
                    limit.emplace(c.limit);
                    // Where the limit cannot be put into force the case would prove nothing. The
                    // break leaves the language loop, so the next case still runs.
                    if (!limit->active())
                        break;
                }
                w.cmdPrint->click();
            }
            EXPECT_TRUE(reports.isEmpty()) << "no error-trap report: " << (reports.isEmpty() ? "" : reports[0].message.toStdString());
            ASSERT_EQ(ui->boxes.size(), 1);
            // The message is three texts joined by single blanks: the file that could not be
            // written, the folder, and the reason. They are looked up in the language of this
            // pass, so a text left in another language fails the comparison.
            EXPECT_EQ(ui->boxes[0].text, TextWith(9706, pdf) + QLatin1Char(' ') + TextWith(9810, QDir::toNativeSeparators(c.folder))
                                             + QLatin1Char(' ') + fkt_SystemGetText(c.reason));
            // A job that fails midway must also leave no partly written PDF behind.
            EXPECT_FALSE(QFileInfo::exists(pdf));
        }
    }
    // The text offset is global. It goes back to English because the other tests compare with
    // English texts.
    intTextOffset() = kTextOffsetEnglish;
}

// Runs each damaged picture in four languages. The logo is optional for the print-out: the user is
// told once what is wrong with the file, and the rows are printed all the same.
TEST_F(ListReportsTest, ADamagedLogoIsNamedAndThePrintOutIsMadeWithoutIt)
{
    StatisticWindow w;
    AddRow(w.lvwStatistic, {"0", "Housing", "0", "1520", "12", "0.5 %", "0.2 %", "0 %", "-", "-", "-", "-"});
    AddRow(w.lvwStatistic, {"1", "Cover", "1", "300", "0", "0 %", "0 %", "0 %", "-", "-", "-", "-"});
    // The user's own logo is picked up under this name in the settings folder, so writing the file
    // is enough to use it in the next job.
    const QString logo = appPaths().strSettingsDir + QStringLiteral("Custom.bmp");
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        for (const auto& c : DamagedPictureCases()) {
            ui->boxes.clear();
            writeFileAt(logo, c.bytes);
            PrintIntoPdf(QStringLiteral("report_statistic_logo.pdf"));
            // The PDF of the previous pass is removed, so the size check below can only succeed
            // with a file made by this pass.
            QFile::remove(pdfPath);
            w.cmdPrint->click();
            EXPECT_GT(QFileInfo(pdfPath).size(), 0) << c.what << ": the print-out is made";
            EXPECT_TRUE(JobText().contains(QLatin1String("Housing"))) << c.what;
            // A printed picture shows up in the job text as the object replacement character. Its
            // absence proves that the damaged logo was left out; the whole logo at the end of the
            // test must produce it.
            EXPECT_FALSE(JobText().contains(QChar(QChar::ObjectReplacementCharacter))) << c.what;
            ASSERT_EQ(ui->boxes.size(), 1) << c.what;
            EXPECT_EQ(ui->boxes[0].text, PictureFileMessage(logo, c.problem) + QLatin1Char(' ') + Text(kTextPrintedWithout))
                << c.what;
            EXPECT_EQ(test::readFile(logo), c.bytes) << "the user's file stays as it was";
            EXPECT_TRUE(reports.isEmpty()) << c.what;
        }
    }
    // A whole logo is printed without a word.
    intTextOffset() = kEnglishTexts;
    // The box of the last damaged case is still in the list and would spoil the check that a whole
    // logo causes no message. The PDF destination of the last pass stays in use for this job.
    ui->boxes.clear();
    writeFileAt(logo, PictureBytes("BMP"));
    w.cmdPrint->click();
    EXPECT_TRUE(JobText().contains(QChar(QChar::ObjectReplacementCharacter)));
    EXPECT_TRUE(ui->boxes.isEmpty());
    // Removed so that a later job looking in the same settings folder does not print it.
    QFile::remove(logo);
}

// The definer is first called curve by curve, then the window's print button runs it as a job, and
// finally it meets an empty curve list. Only selected curves are printed unless the optional last
// argument asks for the others too.
TEST_F(ListReportsTest, CurveArrayDefinitionsAndJob)
{
    ProgramWindow w;
    // This short name comes out as two blanks in T_FILE_NAME, whereas the full path set before the
    // job is printed as it stands.
    w.labCurveArrayFilename->setText(QStringLiteral("abc"));
    PutPictureIntoImage();
    CurveList& c = curveList();
    // The arrays must have their size before an element is written. The number of curves is set
    // separately, and the curves are counted from 1.
    c.redimAll(3, 10);
    c.intCurveCount = 3;
    for (int n = 1; n <= 3; ++n) {
        // Selection is -1 for yes and 0 for no, so curves 1 and 3 are selected and curve 2 is not.
        // The value counts of 100, 200 and 300 tell the curves apart.
        c.arrSelected(n) = n == 2 ? 0 : -1;
        c.arrCount(n) = static_cast<int16_t>(100 * n);
        c.arrResult(n) = n == 3 ? QStringLiteral("NIO") : QStringLiteral("IO");
        c.arrDescript(n) = QStringLiteral("Curve %1").arg(n);
    }
    int16_t n = 1;
    int32_t percent = 0;
    int32_t finished = 0;
    ASSERT_EQ(fkt_ReportPrintoutCurveArray(n, percent, finished), -1);
    // The head carries "Page 1" without a total, unlike the statistic. The graphic is recorded as
    // an empty Z_GRAPHIC, so it can be compared exactly, and the shift description is defined as a
    // field before the table begins.
    ExpectDefinitions(definitions, {"V Z_LOGO=*", "V T_FOOTNOTETEXT=*", "V T_HEADER=Array of Curves", "V Z_GRAPHIC=",
                                    "V T_PAGE=Page 1", "V T_FILE_NAME=  ", "V T_DATE=*", "V T_EDITOR_NAME=Editor",
                                    "V T_COMPANY_NAME=Acme", "V T_TORMELLE=Tormelle 4720", "V T_TORMELLE_VERSION=" + Version(),
                                    "F TBL_P3_1=Description:", "F TBL_P3_2=Shift 2", "P", "F TBL_P1_1=Curve",
                                    "F TBL_P1_2=Description", "F TBL_P1_3=Meas. Values", "F TBL_P1_4=Result",
                                    "F TBL_P1_5=Color", "F TBL_P2_1=1", "F TBL_P2_2=Curve 1", "F TBL_P2_3=100",
                                    "F TBL_P2_4=IO", "F TBL_P2_5=Schwarz"});
    // The share is rounded, not cut off: curve 1 of 3 is 33.3 and gives 33, while curve 2 of 3 is
    // 66.7 and gives 67 below.
    EXPECT_EQ(percent, 33);
    EXPECT_EQ(finished, 0);
    // An unselected curve defines nothing, unless all curves are asked for.
    definitions.clear();
    n = 2;
    // Skipping is a success: the call returns -1 without a definition, and a job simply goes on to
    // the next curve. A return of 0 would count as a failure.
    ASSERT_EQ(fkt_ReportPrintoutCurveArray(n, percent, finished), -1);
    EXPECT_TRUE(definitions.isEmpty());
    ASSERT_EQ(fkt_ReportPrintoutCurveArray(n, percent, finished, true), -1);
    EXPECT_TRUE(definitions.contains(QStringLiteral("F TBL_P2_2=Curve 2")));
    EXPECT_EQ(percent, 67);

    w.labCurveArrayFilename->setText(QStringLiteral("/data/Arrays/rivet.kus"));
    PrintIntoPdf(QStringLiteral("report_curve_array_en.pdf"));
    w.cmdPrintCurveArray->click();
    KeepPdf(QStringLiteral("report_curve_array_en.pdf"));
    const QString text = JobText();
    EXPECT_TRUE(text.contains(QStringLiteral("Curve 1")));
    EXPECT_FALSE(text.contains(QStringLiteral("Curve 2")));
    EXPECT_TRUE(text.contains(QStringLiteral("Curve 3")));
    EXPECT_TRUE(text.contains(QStringLiteral("/data/Arrays/rivet.kus")));
    // Each printed curve line carries one colour name, so two hits stand for the selected curves 1
    // and 3.
    EXPECT_EQ(text.count(QStringLiteral("Schwarz")), 2);
    EXPECT_GT(QFileInfo(pdfPath).size(), 0);
    EXPECT_TRUE(reports.isEmpty());

    // A curve list without curves is a run-time error of the definer.
    resetCurveList();
    // With no curves, even curve 1 does not exist. The call must return 0, set the finished flag
    // so that a caller's loop ends, and leave one report naming the definer.
    n = 1;
    finished = 0;
    EXPECT_EQ(fkt_ReportPrintoutCurveArray(n, percent, finished), 0);
    EXPECT_EQ(finished, 1);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].message.contains(QStringLiteral("fkt_ReportPrintoutCurveArray")));
}

// Three rows that differ in result, time, part number and file. The first ten cells match the ten
// printed fields in order; the last two, an empty cell and the file path, are not printed.
void FillProtocols(QTreeWidget* list)
{
    AddRow(list, {"IO", "15.12.2026 10:00:01", "Housing", "B-1", "P-1", "Rivet left", "1", "Press 1", "", "20240001", "", "/data/a.qpo"});
    AddRow(list, {"NIO", "15.12.2026 10:00:02", "Housing", "B-1", "P-2", "Rivet left", "1", "Press 1", "", "20240001", "", "/data/b.qpo"});
    AddRow(list, {"IO", "15.12.2026 10:00:03", "Housing", "B-1", "P-3", "Rivet left", "1", "Press 1", "", "20240001", "", "/data/c.qpo"});
}

// Checks the first line, the last line and then a whole job. Head and column titles are defined
// with the first line only; a later line consists of the page text and its values.
TEST_F(ListReportsTest, ProtocolListDefinitionsAndJob)
{
    ProtocolWindow w;
    FillProtocols(w.lvwProtocols);
    int32_t k = 1;
    int32_t percent = 0;
    int32_t finished = 0;
    // The fourth argument is the row of the list and the fifth the number of rows, which also
    // gives "Number of Protocols: 3". The last two make up the page text, here "Page 1 of 1".
    ASSERT_EQ(fkt_ReportPrintProtocolList(k, percent, finished, 1, 3, 1, 1), -1);
    QStringList expected{"V Z_LOGO=*", "V T_FOOTNOTETEXT=*", "V T_HEADER=List of Protocols", "V T_EDITOR_NAME=Editor",
                         "V T_COMPANY_NAME=Acme", "V T_TOTAL_PROTOCOLS=Number of Protocols: 3", "V T_DATE=*",
                         "V T_TORMELLE=Tormelle 4720", "V T_TORMELLE_VERSION=" + Version(), "P", "V T_PAGE=Page 1 of 1"};
    const QStringList names{"STATUS", "DATE", "COMPONENT", "BATCH", "SERIAL", "PROG_NAME", "PROG_NO", "STATION", "GROUP_CAPTION", "DEVICE"};
    const QStringList headers{"Result", "Date", "Component", "Charge", "Part-No.", "Program name", "Program-No.", "Station", "Name in the group", "TARVENTIS 4720-SN"};
    const QStringList row{"IO", "15.12.2026 10:00:01", "Housing", "B-1", "P-1", "Rivet left", "1", "Press 1", "", "20240001"};
    for (int c = 0; c < 10; ++c)
        expected << QStringLiteral("F T_%1=%2").arg(names[c], headers[c]);
    for (int c = 0; c < 10; ++c)
        expected << QStringLiteral("F %1=%2").arg(names[c], row[c]);
    ExpectDefinitions(definitions, expected);
    EXPECT_EQ(percent, 33);
    EXPECT_EQ(finished, 0);
    // A later line: the page text and the values only; the last row sets the finished flag.
    definitions.clear();
    k = 3;
    ASSERT_EQ(fkt_ReportPrintProtocolList(k, percent, finished, 3, 3, 2, 2), -1);
    EXPECT_EQ(definitions.first(), QStringLiteral("V T_PAGE=Page 2 of 2"));
    // One page text and ten column values make eleven, so a title or head entry defined again on a
    // later line would be noticed.
    EXPECT_EQ(definitions.size(), 11);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(percent, 100);

    ASSERT_EQ(RunJob(QStringLiteral("ProtocolList.lst"),
                     [](int32_t& page, int32_t& percentage, int32_t& done) {
                         // The definer takes its line number by reference. It gets a copy here, so
                         // the job's own counter stays as it is while the counter's value serves
                         // as the list row.
                         int32_t number = page;
                         return fkt_ReportPrintProtocolList(number, percentage, done, page, 3, 1, 1);
                     },
                     QStringLiteral("report_protocol_list_en.pdf")),
              0);
    const QString text = JobText();
    for (const char* t : {"List of Protocols", "Number of Protocols: 3", "Program name", "Name in the group", "P-1", "P-2", "P-3"})
        EXPECT_TRUE(text.contains(QLatin1String(t))) << t;
    // The program name stands once in each row, so three hits mean that no row is missing or
    // printed twice.
    EXPECT_EQ(text.count(QStringLiteral("Rivet left")), 3);
    EXPECT_TRUE(reports.isEmpty());
}

// Compares the whole table line by line for two kinds of source. The definer controls the line
// number itself: it takes it by reference and may jump ahead, so the caller must go on from the
// number it gets back.
TEST_F(ListReportsTest, ProtocolArrayLinesOfOneAndOfDifferentSources)
{
    PutPictureIntoImage();
    auto& b = curveArrayHeader().strText;
    b[1] = QStringLiteral("15.12.2026 10:00:01");
    b[2] = QStringLiteral("15.12.2026 10:00:03");
    b[3] = QStringLiteral("Press 1");
    b[4] = QStringLiteral("Rivet left");
    b[5] = QStringLiteral("1");
    auto lines = [&] {
        QStringList out;
        int32_t percent = 0;
        int32_t finished = 0;
        for (int32_t line = 1; finished == 0; ++line) {
            definitions.clear();
            EXPECT_EQ(fkt_ReportPrintProtocolArray(line, percent, finished, 3), -1);
            // Only the fields make up the table, so the other entries, such as the head, are
            // dropped before the comparison.
            const QStringList fields = definitions.filter(QRegularExpression(QStringLiteral("^F ")));
            // The number is read after the call and so shows any jump the definer made. Shortened,
            // a line reads for example "4|P1_1=Station|P1_2=Press 1|P2=Measurement curves derives
            // from:|P3=".
            out << QStringLiteral("%1|%2").arg(line).arg(fields.join(QLatin1Char('|')).remove(QStringLiteral("F TBL_")));
        }
        EXPECT_EQ(percent, 100);
        return out;
    };
    const QStringList same = lines();
    EXPECT_EQ(same, (QStringList{
                        "1|P1_1=|P1_2=|P2=|P3=",
                        "2|P1_1=from|P1_2=15.12.2026 10:00:01|P2=Data Collecting Timeframe:|P3=",
                        "3|P1_1=to|P1_2=15.12.2026 10:00:03|P2=Data Collecting Timeframe:|P3=",
                        "4|P1_1=Station|P1_2=Press 1|P2=Measurement curves derives from:|P3=",
                        "5|P1_1=|P1_2=|P2=|P3=",
                        "6|P1_1=Program name|P1_2=Rivet left|P2=Measurement curves derives from:|P3=",
                        "7|P1_1=Program-No.|P1_2=1|P2=Measurement curves derives from:|P3=",
                        "8|P1_1=|P1_2=|P2=Description|P3=Shift 2"}));
    b[6] = QStringLiteral("Left rivet");
    EXPECT_EQ(lines().value(4), QStringLiteral("5|P1_1=Name in the group:|P1_2=Left rivet|P2=Measurement curves derives from:|P3="));
    // Different sources: the source alone on line 4, then the description.
    b[3] = Text(8813);
    // With the text for different sources in slot 3, there is no single station or program to
    // name, so the remaining slots are emptied.
    b[4].clear();
    b[5].clear();
    b[6].clear();
    EXPECT_EQ(lines(), (QStringList{"1|P1_1=|P1_2=|P2=|P3=",
                                    "2|P1_1=from|P1_2=15.12.2026 10:00:01|P2=Data Collecting Timeframe:|P3=",
                                    "3|P1_1=to|P1_2=15.12.2026 10:00:03|P2=Data Collecting Timeframe:|P3=",
                                    "7|P1_1=|P1_2=|P2=Measurement curves derives from:|P3=- different sources",
                                    "8|P1_1=|P1_2=|P2=Description|P3=Shift 2"}));
    // The job's counter is passed straight through, without a copy, so that the definer's jump
    // from 4 to 7 also moves the job on. With a copy the job would call the skipped lines.
    ASSERT_EQ(RunJob(QStringLiteral("ProtocolArray.lst"),
                     [](int32_t& page, int32_t& percentage, int32_t& done) {
                         return fkt_ReportPrintProtocolArray(page, percentage, done, 3);
                     },
                     QStringLiteral("report_protocol_array_en.pdf")),
              0);
    const QString text = JobText();
    EXPECT_TRUE(text.contains(QStringLiteral("- different sources")));
    EXPECT_TRUE(text.contains(QStringLiteral("Number of displayed Curves: 3")));
    EXPECT_FALSE(text.contains(QStringLiteral("Program name")));
    EXPECT_TRUE(reports.isEmpty());
}

// Fills both lists of the window: two group protocols that share one file, and three members of
// which only the second is NIO. A member row starts with the eight results, followed by file,
// program name and number, station, name in the group and serial number.
void FillGroups(GroupProtocolWindow& w, const QString& path)
{
    AddRow(w.lvwGroupProtocols, {"IO", "15.12.2026 10:00:01", "Housing", "B-1", "P-1", "Night shift", "3", "1.2 s", path});
    AddRow(w.lvwGroupProtocols, {"NIO", "15.12.2026 10:05:00", "Housing", "B-1", "P-2", "", "3", "1.3 s", path});
    for (int m = 1; m <= 3; ++m)
        AddRow(w.lvwProtocols, {m == 2 ? "NIO" : "IO", "IO", "NV", "NV", "IO", "IO", "-", "-", QStringLiteral("/data/m%1.qpo").arg(m),
                                "Rivet left", "1", QStringLiteral("Press %1").arg(m), QStringLiteral("Member %1").arg(m),
                                QStringLiteral("2024000%1").arg(m)});
}

// Follows a group protocol from its list entry to its members, then checks the three states of the
// file checksum: no entry, matching and changed. The definer reads the file named in the last cell
// of the group's row, so the test works with a real file.
TEST_F(ListReportsTest, GroupListAndGroupProtocol)
{
    GroupProtocolWindow w;
    const QString path = writeTempFile(QStringLiteral("group/g1.qgp"), "[BASIC]\r\nResult=IO\r\n");
    // The file was written past the INI engine, so anything the engine still holds for this path
    // must be dropped before the definer reads it. The same is needed after each later change of
    // the file.
    IniEngine::instance().invalidate(path);
    FillGroups(w, path);
    int32_t k = 1;
    int32_t percent = 0;
    int32_t finished = 0;
    ASSERT_EQ(fkt_ReportPrintGroupProtocolList(k, percent, finished, 1, 2, 1, 1), -1);
    EXPECT_TRUE(definitions.contains(QStringLiteral("V T_HEADER=List of the Group Protocols")));
    EXPECT_TRUE(definitions.contains(QStringLiteral("F T_REMARK=Remark")));
    EXPECT_TRUE(definitions.contains(QStringLiteral("F TIME=1.2 s")));
    // Eight titles and eight values, one pair for each cell of the row except the file path.
    EXPECT_EQ(definitions.filter(QRegularExpression(QStringLiteral("^F "))).size(), 16);
    EXPECT_EQ(percent, 50);

    // Member 1 of group protocol 1: the head, the block fields and thirteen labels and values.
    definitions.clear();
    int32_t member = 1;
    int32_t page = 1;
    // Here 2 is the number of pages and 1 the row of the group protocol, while the page number is
    // passed by reference. This gives "Page 1 of 2", and the member number picks the row in the
    // list of members.
    ASSERT_EQ(fkt_ReportPrintGroupProtocol(member, percent, finished, 2, 1, page), -1);
    // The file has no checksum entry yet, hence "Not found". The total result is passed through
    // the same conversion that the report is expected to use, while the rest is compared as plain
    // text.
    QStringList head{"V Z_LOGO=*", "V T_HEADER=Group Protocol", "V T_FOOTNOTETEXT=*", "V T_PAGE=Page 1 of 2",
                     "V T_EDITOR_NAME=Editor", "V T_COMPANY_NAME=Acme", "V T_TORMELLE=Tormelle 4720",
                     "V T_TORMELLE_VERSION=" + Version(), "V T_LABEL_FILE_CHECKSUM=File Checksum:",
                     "V T_FILE_CHECKSUM=Not found", "V T_FILE_NAME=*", "V T_DATE=*", "V T_LABEL_TOTAL_RESULT=Result:",
                     "V T_TOTAL_RESULT=" + fkt_FormatConvertExpressionToEnglish(QStringLiteral("IO")),
                     "V T_LABEL_MEAS_DATE=Date:", "V T_MEAS_DATE=15.12.2026 10:00:01", "V T_LABEL_COMPONENT=Component:",
                     "V T_COMPONENT=Housing", "V T_LABEL_BATCH=Charge:", "V T_BATCH=B-1", "V T_LABEL_SERIAL=Part-No.:",
                     "V T_SERIAL=P-1", "V T_LABEL_DEVICES=readout:", "V T_DEVICES=3", "V T_LABEL_TIME=Scan time:",
                     "V T_TIME=1.2 s", "V T_LABEL_TABLE=Individual result of the group members:", "F TEXT1=Description:",
                     "F VALUE1=Shift 2", "F TEXT2=Comment:", "F VALUE2=Night shift", "P",
                     "F TBL_LABEL_GROUP_NAME=Name in the group", "F TBL_LABEL_STATION_NAME=Station",
                     "F TBL_LABEL_TARVENTIS_SN=TARVENTIS 4720-SN", "F TBL_LABEL_PROGRAM_NAME=Program name",
                     "F TBL_LABEL_PROGRAM_NO=Program-No.", "F TBL_LABEL_RESULT=Result", "F TBL_LABEL_WINDOW1=Window 1",
                     "F TBL_LABEL_WINDOW2=Window 2", "F TBL_LABEL_WINDOW3=Window 3", "F TBL_LABEL_ENVELOPE=Envelope",
                     "F TBL_LABEL_TREND=Trend", "F TBL_LABEL_RBD=RBT", "F TBL_LABEL_BPD=TMT",
                     "F TBL_TEXT_GROUP_NAME=Member 1", "F TBL_TEXT_STATION_NAME=Station Press 1",
                     "F TBL_TEXT_TARVENTIS_SN=20240001", "F TBL_TEXT_PROGRAM_NAME=Rivet left", "F TBL_TEXT_PROGRAM_NO=1",
                     "F TBL_TEXT_RESULT=IO", "F TBL_TEXT_WINDOW1=IO", "F TBL_TEXT_WINDOW2=NV", "F TBL_TEXT_WINDOW3=NV",
                     "F TBL_TEXT_ENVELOPE=IO", "F TBL_TEXT_TREND=IO", "F TBL_TEXT_RBD=-", "F TBL_TEXT_BPD=-"};
    ExpectDefinitions(definitions, head);
    EXPECT_EQ(finished, 0);
    // Members 2 and 3: the block fields empty, the third finishes; "Station " stays in German.
    UseLanguage(true);
    // The last of the three member rows ends the protocol. Later members must not repeat the head,
    // so their first four definitions are the block fields, defined again as empty.
    for (member = 2; member <= 3; ++member) {
        definitions.clear();
        ASSERT_EQ(fkt_ReportPrintGroupProtocol(member, percent, finished, 2, 1, page), -1);
        EXPECT_EQ(definitions.mid(0, 4), (QStringList{"F TEXT1=", "F VALUE1=", "F TEXT2=", "F VALUE2="}));
        EXPECT_TRUE(definitions.contains(QStringLiteral("F TBL_TEXT_STATION_NAME=Station Press %1").arg(member)));
        EXPECT_EQ(finished, member == 3 ? 1 : 0);
    }
    UseLanguage(false);
    // A changed file shows "Not OK", an intact one "OK".
    ASSERT_EQ(fkt_ToolsSetChecksumEntry(path), -1);
    IniEngine::instance().invalidate(path);
    definitions.clear();
    // The loop above left the member number at 4, and only member 1 defines the head with the
    // checksum.
    member = 1;
    ASSERT_EQ(fkt_ReportPrintGroupProtocol(member, percent, finished, 2, 1, page), -1);
    EXPECT_TRUE(definitions.contains(QStringLiteral("V T_FILE_CHECKSUM=OK")));
    QByteArray bytes = readFile(path);
    // The result is changed while the stored checksum stays, so the two no longer agree.
    bytes.replace("Result=IO", "Result=NIO");
    writeTempFile(QStringLiteral("group/g1.qgp"), bytes);
    IniEngine::instance().invalidate(path);
    definitions.clear();
    ASSERT_EQ(fkt_ReportPrintGroupProtocol(member, percent, finished, 2, 1, page), -1);
    EXPECT_TRUE(definitions.contains(QStringLiteral("V T_FILE_CHECKSUM=Not OK")));
    EXPECT_TRUE(reports.isEmpty());
}

// Prints the group list and one group protocol as jobs and checks the printed text, which shows
// that the templates use the names the definers supply.
TEST_F(ListReportsTest, GroupReportsIntoPdf)
{
    GroupProtocolWindow w;
    const QString path = writeTempFile(QStringLiteral("group/g2.qgp"), "[BASIC]\r\nResult=IO\r\n");
    FillGroups(w, path);
    ASSERT_EQ(RunJob(QStringLiteral("GroupList.lst"),
                     [](int32_t& page, int32_t& percentage, int32_t& done) {
                         int32_t number = page;
                         return fkt_ReportPrintGroupProtocolList(number, percentage, done, page, 2, 1, 1);
                     },
                     QStringLiteral("report_group_list_en.pdf")),
              0);
    QString text = JobText();
    for (const char* t : {"List of the Group Protocols", "Number of Protocols: 2", "Night shift", "Remark"})
        EXPECT_TRUE(text.contains(QLatin1String(t))) << t;
    // One group protocol of three members (the checksum section missing).
    ASSERT_EQ(RunJob(QStringLiteral("GroupProtocol.lst"),
                     [](int32_t& page, int32_t& percentage, int32_t& done) {
                         // The job counts members here, not pages. The definer needs a page
                         // variable to refer to, so each call gets a fresh one that starts at 1.
                         int32_t groupPage = 1;
                         return fkt_ReportPrintGroupProtocol(page, percentage, done, 1, 1, groupPage);
                     },
                     QStringLiteral("report_group_protocol_en.pdf")),
              0);
    text = JobText();
    for (const char* t : {"Group Protocol", "Not found", "Individual result of the group members", "Station Press 1",
                          "Station Press 3", "Member 2", "Night shift", "Shift 2"})
        EXPECT_TRUE(text.contains(QLatin1String(t))) << t;
    // The three members fit on one page with the head, so a second page would mean that a member
    // call began a new one.
    EXPECT_EQ(reportEngine().pageTexts().size(), 1);
    EXPECT_TRUE(reports.isEmpty());
}

// Every list print-out as its reader sees it, in each language, with the longest names and the widest
// values a list holds (32 stations' names, 8-digit serials, the largest counters, full shares, long
// paths): nothing overlaps, is cut, runs into its neighbour or is broken within a word.
TEST_F(ListReportsTest, EveryListReadsWholeInEveryLanguageWithTheLongestValues)
{
    const QString name32 = LongestName(32);
    const QString program = LongestName(20);
    const QString path = QStringLiteral("/data/Wmwmwmw Wmwmwmw/Wmwmwmw Wmwmwmw/Wmwmwmw Wmwmwmw Wmwmwmw.qpo");
    const QString date = QStringLiteral("28.12.2026 23:59:59");
    printoutOptions().strName = LongestName(55);
    printoutOptions().strCompany = LongestName(55);
    PutPictureIntoImage();
    StatisticWindow statistic;
    statistic.window->findChild<QLabel*>(QStringLiteral("labSERN"))->setText(QStringLiteral("99999999"));
    statistic.window->findChild<QLabel*>(QStringLiteral("labSTAN"))->setText(name32);
    statistic.window->findChild<QLabel*>(QStringLiteral("labDate"))->setText(date);
    statistic.window->findChild<QLabel*>(QStringLiteral("labFileName"))->setText(path);
    statistic.window->findChild<QLabel*>(QStringLiteral("labChecksum"))->setText(QStringLiteral("Not OK"));
    // The counters hold 4294967295, the largest unsigned 32-bit number, and the shares read 100.0
    // %, so the number columns are tested at their full width.
    for (int row = 0; row < 3; ++row)
        AddRow(statistic.lvwStatistic, {QString::number(row), program, QStringLiteral("9999"), QStringLiteral("4294967295"),
                                        QStringLiteral("4294967295"), QStringLiteral("100.0 %"), QStringLiteral("100.0 %"),
                                        QStringLiteral("100.0 %"), QStringLiteral("100.0 %"), QStringLiteral("100.0 %"),
                                        QStringLiteral("100.0 %"), QStringLiteral("100.0 %")});
    ProgramWindow programWindow;
    programWindow.labCurveArrayFilename->setText(path);
    CurveList& curves = curveList();
    curves.redimAll(3, 10);
    curves.intCurveCount = 3;
    for (int n = 1; n <= 3; ++n) {
        curves.arrSelected(n) = -1;
        // The largest value a signed 16-bit count can hold, five digits wide.
        curves.arrCount(n) = 32767;
        curves.arrResult(n) = QStringLiteral("NIO");
        curves.arrDescript(n) = LongestName(55);
    }
    ProtocolWindow protocols;
    for (int row = 0; row < 3; ++row)
        AddRow(protocols.lvwProtocols, {"NIO", date, name32, name32, name32, program, "9999", name32, name32, "99999999", "", path});
    GroupProtocolWindow groups;
    const QString groupPath = writeTempFile(QStringLiteral("group/longest.qgp"), "[BASIC]\r\nResult=NIO\r\n");
    IniEngine::instance().invalidate(groupPath);
    for (int row = 0; row < 2; ++row)
        AddRow(groups.lvwGroupProtocols, {"NIO", date, name32, name32, name32, LongestName(65), "32", "9999.9 s", groupPath});
    // 32 members, the same number as in the group's own row, so the member table is tested at full
    // length as well as at full width.
    for (int m = 1; m <= 32; ++m)
        AddRow(groups.lvwProtocols, {"NIO", "NIO", "NIO", "NIO", "NIO", "NIO", "NIO", "NIO", path, program, "9999", name32, name32,
                                     "99999999"});
    auto& arrayTexts = curveArrayHeader().strText;
    arrayTexts[1] = date;
    arrayTexts[2] = date;
    arrayTexts[3] = name32;
    arrayTexts[4] = program;
    arrayTexts[5] = QStringLiteral("9999");
    arrayTexts[6] = name32;

    // These four reports are run through RunJob with a definer of their own. The definers capture
    // nothing, so the same table serves for each language.
    const struct {
        const char* report;
        std::function<int16_t(int32_t&, int32_t&, int32_t&)> definer;
    } jobs[] = {
        {"ProtocolList.lst",
         [](int32_t& page, int32_t& percentage, int32_t& done) {
             int32_t number = page;
             return fkt_ReportPrintProtocolList(number, percentage, done, page, 3, 1, 1);
         }},
        {"ProtocolArray.lst",
         [](int32_t& page, int32_t& percentage, int32_t& done) { return fkt_ReportPrintProtocolArray(page, percentage, done, 3); }},
        {"GroupList.lst",
         [](int32_t& page, int32_t& percentage, int32_t& done) {
             int32_t number = page;
             return fkt_ReportPrintGroupProtocolList(number, percentage, done, page, 2, 1, 1);
         }},
        {"GroupProtocol.lst",
         [](int32_t& page, int32_t& percentage, int32_t& done) {
             int32_t groupPage = 1;
             return fkt_ReportPrintGroupProtocol(page, percentage, done, 1, 1, groupPage);
         }},
    };
    QStringList findings;
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        // UseLanguage only distinguishes German from the rest. The offset is set after it, so that
        // French and Italian take effect too.
        UseLanguage(offset == kTextOffsetGerman);
        intTextOffset() = static_cast<int16_t>(offset);
        printoutOptions().strDescription = LongestName(55);
        const QString language = LanguageSuffix(offset);
        // The statistic and the curve array from their windows' print buttons.
        const struct {
            const char* report;
            QPushButton* print;
        } buttons[] = {{"Statistic", statistic.cmdPrint}, {"CurveArray", programWindow.cmdPrintCurveArray}};
        for (const auto& b : buttons) {
            const QString pdf = QStringLiteral("report_%1_longest_%2.pdf").arg(QLatin1String(b.report), language);
            PrintIntoPdf(pdf);
            b.print->click();
            KeepPdf(pdf);
            ASSERT_TRUE(QFileInfo(pdfPath).size() > 0) << b.report;
            // The audit looks at the job the engine ran last, so it must come before the next job
            // starts.
            findings += AuditReportLayout(reportEngine(), QLatin1String(b.report), language);
        }
        for (const auto& job : jobs) {
            const QString report = QString::fromLatin1(job.report);
            // Chopping four characters takes off ".lst", so "GroupList.lst" gives the report name
            // "GroupList" for the PDF and the audit.
            ASSERT_EQ(RunJob(report, job.definer, QStringLiteral("report_%1_longest_%2.pdf").arg(report.chopped(4), language)), 0)
                << job.report;
            findings += AuditReportLayout(reportEngine(), report.chopped(4), language);
        }
    }
    EXPECT_TRUE(reports.isEmpty()) << (reports.isEmpty() ? "" : reports[0].message.toStdString());
    EXPECT_LAYOUT_CLEAN(findings);
}

// A job that cannot run reports it in the program's language, the control's own words included.
TEST_F(ListReportsTest, AFailedJobIsReportedInTheProgramsLanguage)
{
    ProtocolWindow w;
    FillProtocols(w.lvwProtocols);
    QStringList told;
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        reports.clear();
        EXPECT_NE(RunJob(QStringLiteral("NoSuchTemplate.lst"),
                         [](int32_t& page, int32_t& percentage, int32_t& done) {
                             int32_t number = page;
                             return fkt_ReportPrintProtocolList(number, percentage, done, page, 3, 1, 1);
                         },
                         QStringLiteral("no_such_template.pdf")),
                  0);
        ASSERT_EQ(reports.size(), 1) << offset;
        EXPECT_TRUE(reports[0].message.contains(Text(9109))) << qPrintable(reports[0].message);
        EXPECT_TRUE(reports[0].message.contains(reportEngine().lastErrorText())) << qPrintable(reports[0].message);
        told.append(reportEngine().lastErrorText());
    }
    // The four languages must give four different engine texts. If one of them fell back to the
    // words of another, removing duplicates would leave fewer than four.
    told.removeDuplicates();
    EXPECT_EQ(told.size(), 4) << qPrintable(told.join(QStringLiteral(" | ")));
}

// Covers the two ways a definer can fail during a job: the engine refuses a definition, or the
// list lacks the row asked for. Either way the call must return 0, set the finished flag and leave
// exactly one report that names the definer.
TEST_F(ListReportsTest, RefusedDefinitionsAndMissingRowsEndTheCall)
{
    ProtocolWindow protocols;
    FillProtocols(protocols.lvwProtocols);
    GroupProtocolWindow groups;
    FillGroups(groups, QStringLiteral("/nowhere/g.qgp"));
    StatisticWindow statistic;
    AddRow(statistic.lvwStatistic, {"0", "Housing"});
    // A case with a name in refused makes the engine reject that definition. An empty name leaves
    // the engine willing and relies on a row that is not there.
    struct Case {
        const char* refused;
        const char* proc;
        std::function<int16_t(int32_t& finished)> call;
        int32_t number;  // reported error number (0 for a refusal)
    };
    const Case cases[] = {
        {"T_PAGE", "fkt_ReportPrintProtocolList", [](int32_t& f) { int32_t k = 2, p = 0; return fkt_ReportPrintProtocolList(k, p, f, 2, 3, 1, 1); }, 0},
        {"", "fkt_ReportPrintProtocolList", [](int32_t& f) { int32_t k = 2, p = 0; return fkt_ReportPrintProtocolList(k, p, f, 9, 9, 1, 1); }, 9},
        {"TBL_P3", "fkt_ReportPrintProtocolArray", [](int32_t& f) { int32_t l = 3, p = 0; return fkt_ReportPrintProtocolArray(l, p, f, 1); }, 0},
        {"T_HEADER", "fkt_ReportPrintGroupProtocolList", [](int32_t& f) { int32_t k = 1, p = 0; return fkt_ReportPrintGroupProtocolList(k, p, f, 1, 2, 1, 1); }, 0},
        {"TBL_TEXT_BPD", "fkt_ReportPrintGroupProtocol", [](int32_t& f) { int32_t m = 2, p = 0, pg = 1; return fkt_ReportPrintGroupProtocol(m, p, f, 1, 1, pg); }, 0},
        {"", "fkt_ReportPrintGroupProtocol", [](int32_t& f) { int32_t m = 4, p = 0, pg = 1; return fkt_ReportPrintGroupProtocol(m, p, f, 1, 1, pg); }, 9},
        {"BPD", "fkt_ReportPrintoutStatistic", [](int32_t& f) { int16_t n = 1; int32_t p = 0; return fkt_ReportPrintoutStatistic(n, p, f); }, 0},
        {"", "fkt_ReportPrintoutStatistic", [](int32_t& f) { int16_t n = 2; int32_t p = 0; return fkt_ReportPrintoutStatistic(n, p, f); }, 9},
    };
    for (const Case& c : cases) {
        reports.clear();
        // Set anew for each case, with an empty list where nothing is to be refused, so a refusal
        // from the case before cannot carry over.
        ReportEngine::setFailingNamesForTest(QString::fromLatin1(c.refused).isEmpty() ? QStringList() : QStringList{QString::fromLatin1(c.refused)});
        int32_t finished = 0;
        EXPECT_EQ(c.call(finished), 0) << c.proc << " " << c.refused;
        // The flag must be set on failure too, because a loop that waits for it, like the one in
        // the protocol-array test, would otherwise not end.
        EXPECT_EQ(finished, 1) << c.proc;
        ASSERT_EQ(reports.size(), 1) << c.proc;
        EXPECT_TRUE(reports[0].message.contains(QLatin1String(c.proc))) << qPrintable(reports[0].message);
        EXPECT_EQ(reports[0].number, c.number) << c.proc;
    }
    // Without the window the definer reports and ends.
    reports.clear();
    ReportEngine::setFailingNamesForTest({});
    int16_t n = 1;
    int32_t percent = 0;
    int32_t finished = 0;
    // One curve is put in so that the definer gets past the error of an empty curve list. The
    // failure then comes from the program window, which this test does not create, and the message
    // must name it.
    curveList().redimAll(1, 10);
    curveList().intCurveCount = 1;
    EXPECT_EQ(fkt_ReportPrintoutCurveArray(n, percent, finished), 0);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].message.contains(QStringLiteral("frmProgram")));
}

}  // namespace
}  // namespace tormelle::test
