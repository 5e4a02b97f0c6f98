// The protocol report: the definer's variables for the cases of its tables, its stop rule and
// failures, the curve picture of a report, and whole jobs of one and two protocols into PDF.

#include "common/LanguageAudit.h"
#include "common/LayoutAudit.h"
#include "common/ReportLayoutAudit.h"
#include "common/TestSupport.h"
#include "CycleFixture.h"
#include "graph/CWGraph.h"
#include "link/CommContext.h"
#include "curveview/modCurveWindows.h"
#include "curveview/modDataGraph.h"
#include "curveview/modMeasureOverlays.h"
#include "cycledata/modMeasureProtocol.h"
#include "records/AppSettings.h"
#include "records/CurveList.h"
#include "records/EnvelopeEditState.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "records/ProtocolHeader.h"
#include "reportengine/ReportEngine.h"
#include "reportengine/ReportPictures.h"
#include "reports/modReportGraphPicture.h"
#include "reports/modReportProtocol.h"
#include "settings/modIniEngine.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatKeywords.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace tormelle {
namespace {

// Checks the protocol report on two levels. The first fixture fills the global records by hand,
// calls fkt_ReportPrintProtocol for one page and reads back the variables and fields it left in
// the report engine. The second stores such records with the protocol writer, empties them and
// prints the files into a PDF, so that measured values on the page must have come through the
// file. Between them, the picture tests copy a curve graph and compare copy and original. Records,
// language offset and test hooks are global, so SetUp resets them and TearDown removes the hooks
// that point into the fixture.
constexpr int16_t kEnglish = 10000;
constexpr int16_t kGerman = 0;

// One call of the error reporter. The reporter's third argument is dropped.
struct Report {
    QString message;
    int32_t number = 0;
};

class ProtocolReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The paths come first, then the records are emptied one by one, as they are global and
        // would carry values over from an earlier test.
        sub_SystemInitPaths();
        resetMeasCycleData();
        resetProgramModel();
        resetProtocolHeader();
        resetPrintoutOptions();
        resetDeviceList();
        resetCommContext();
        resetReportEngine();
        resetReportPictures();
        resetCurveList();
        resetErrorInfo();
        intTextOffset() = kEnglish;
        // The pointer is kept because tests set the list of loaded forms through it and read the
        // recorded boxes.
        ui = &installRecordingUiServices();
        // The reporter captures this fixture, so TearDown has to take it away before the fixture
        // is destroyed.
        setErrorReporter([this](const QString& message, int32_t number, int16_t) { reports.append({message, number}); });
        ReportEngine::setFailingNamesForTest({});
    }
    void TearDown() override
    {
        setErrorReporter({});
        ReportEngine::setFailingNamesForTest({});
        // The derived fixture sets this hook with a capture of itself; clearing it here serves
        // both fixtures.
        ReportEngine::setOptionsDialogHook({});
        intTextOffset() = kGerman;
    }

    /// The cycle that the outside checks describe.
    static void FillCheckedCycle()
    {
        MeasCycleData& c = measCycleData();
        c.strResult = QStringLiteral("NIO");
        // "1" marks a channel as overloaded, an empty text as not. HeaderCases clears the two in
        // turn.
        c.strOverX = QStringLiteral("1");
        c.strOverY = QStringLiteral("1");
        // Planned and received points. When they are equal the report prints one number, otherwise
        // both, such as "1480 von 1500".
        c.intPointCount = 500;
        c.intReceivedCount = 500;
        c.strUnitX = QStringLiteral("mm");
        c.strUnitY = QStringLiteral("kN");
        c.strPieceCounter = QStringLiteral("17");
        c.strNioCounter = QStringLiteral("3");
        // The fourth value, 42.25, is the one that comes out as T_Y_MAX_Y.
        c.sngAkrv = {0.5F, 0.1F, 9.5F, 42.25F, 0.0F, 0.2F, 10.0F, 3.0F, 10.0F, 3.0F, 0.0F, 0.2F};
        c.sngCurveX.redim(500);
        c.sngCurveY.redim(500);
        // The arrays count from one. X runs from 0.02 to 10 and Y is 0.4 times X squared, up to
        // 40. The entry and exit points below lie on this curve: X 4 gives 6.4 and X 6 gives 14.4.
        for (int i = 1; i <= 500; ++i) {
            c.sngCurveX(i) = i / 50.0F;
            c.sngCurveY(i) = (i / 50.0F) * (i / 50.0F) * 0.4F;
        }
        c.strWindowResult = {QStringLiteral("NIO"), QStringLiteral("NV"), QStringLiteral("NV")};
        c.strWindowStatus = {QStringLiteral("87.5"), QString(), QString()};
        c.sngEntryX[0] = 4.0F;
        c.sngEntryY[0] = 6.4F;
        c.sngExitX[0] = 6.0F;
        c.sngExitY[0] = 14.4F;
        // -1 means that the curve has points inside the window. With 0 the report prints "n. a."
        // for the entry, exit and extreme values.
        c.intWindowHasPoints[0] = -1;
        c.sngWindowMinX[0] = 4.0F;
        c.sngWindowMinY[0] = 6.4F;
        c.sngWindowMaxX[0] = 6.0F;
        c.sngWindowMaxY[0] = 14.4F;
        c.strEnvelopeResult = QStringLiteral("NIO");
        c.sngEnvelopeNio1 = 7.25F;
        c.sngEnvelopeNio2 = 21.5F;
        c.bytEnvelopeStatus = 12;
        c.intTrendStatus = 40;
        // With all three flags set, the report names three causes for the trend limit.
        c.bytTrendFlag1 = c.bytTrendFlag2 = c.bytTrendFlag3 = 1;
        c.sngTrendNio1 = 8.5F;
        c.sngTrendNio2 = 28.0F;
        c.strDergAnswer = QStringLiteral("IO,1,NIO,2");
        c.intDstx1 = 5;
        c.intDstx2 = 6;
        // Window 1 is a block window between 4 and 6 in X and 5 and 15 in Y, so the entry and exit
        // points above lie on or within its limits. "AUS" leaves windows 2 and 3 off.
        test::FillEvaluatingProgram({"BLOCK", "LINKS", "OBEN", 4.0F, 6.0F, 5.0F, 15.0F}, "AUS");
        ProgramModel& p = programModel();
        p.RBWE = 1.234F;
        p.BPWE = 3.5F;
        // Of these four limits the report prints the outer two, "1.00 mm / 1.50 mm".
        p.RBGR1 = 1.0F;
        p.RBGR2 = 1.1F;
        p.RBGR3 = 1.4F;
        p.RBGR4 = 1.5F;
        ProtocolHeader& h = protocolHeader();
        h.strTime = QStringLiteral("2026-12-14T10:20:30");
        h.strDeviceText = QStringLiteral("Station Press 1");
        h.strSerialNo = QStringLiteral("10000001");
        h.strComponent = QStringLiteral("Bracket");
        h.strBatch = QStringLiteral("B-7");
        PrintoutOptions& o = printoutOptions();
        o.strCompany = QStringLiteral("Works Ltd");
        o.strDescription = QStringLiteral("Description of the press run");
        o.strNote = QStringLiteral("Comment on the part");
        // Program number and name belong to the device slot and not to the measured cycle. Slot 0
        // is the current device after the reset.
        deviceList().slot(0).intProgramNo = 3;
        deviceList().slot(0).strProgramName = QStringLiteral("Clinch A");
    }

    int16_t Define(int32_t page, int32_t total = 1, int32_t current = 1, const QString& source = QStringLiteral("M"),
                   const QString& path = QStringLiteral("/data/Press1/cycle.qpo"), const QString& checksum = QStringLiteral("OK"))
    {
        // The call writes into percentage and finished. Both are members, so a test can preset
        // them and see whether they were touched.
        return fkt_ReportPrintProtocol(page, percentage, finished, path, checksum, source, total, current,
                                       QStringLiteral("Editor"), QStringLiteral("Tester"));
    }

    // A name that was not declared gives an empty text here as well, so V cannot tell missing from
    // empty.
    static QString V(const char* name) { return reportEngine().variables().value(QString::fromLatin1(name)).contents; }
    // Tells a variable that was declared empty from one that was not declared at all.
    static bool Has(const char* name) { return reportEngine().variables().contains(QString::fromLatin1(name)); }
    static QString F(const char* name) { return reportEngine().fields().value(QString::fromLatin1(name)).contents; }

    RecordingUiServices* ui = nullptr;
    QList<Report> reports;
    // A value that no page of the tests produces, so that an untouched percentage can be
    // recognised.
    int32_t percentage = -7;
    int32_t finished = 0;
};

// The measurement time prints in the program's form whichever of the four languages' forms the file
// stored it in.
TEST_F(ProtocolReportTest, TheMeasurementTimePrintsInOneForm)
{
    FillCheckedCycle();
    const QString shown = GeneralDateTimeText(QDateTime(QDate(2026, 12, 15), QTime(18, 49, 5)));
    // 15 can only be a day, so the month-first and day-first forms have one reading each. The
    // second form has a twelve-hour clock, where 6:49:05 PM is 18:49:05, and the last has a
    // two-digit year.
    for (const char* stored : {"15.12.2026 18:49:05", "12/15/2026 6:49:05 PM", "15/12/2026 18:49:05", "15/12/26 18:49:05"}) {
        protocolHeader().strTime = QString::fromLatin1(stored);
        ASSERT_EQ(Define(1), -1);
        EXPECT_EQ(V("T_MEAS_DATE"), shown) << stored;
    }
}

// The numbers of a page use the system's one decimal separator, the instrument's window statistic too.
TEST_F(ProtocolReportTest, TheWindowStatisticHasTheSystemsDecimalSeparator)
{
    FillCheckedCycle();
    for (const char* separator : {",", "."}) {
        // The statistic reaches the report as the text "87.5" with a point, the maximum as a
        // number. Both have to follow the separator set here, at the time of the call.
        appPaths().strDecimalSep = QLatin1String(separator);
        ASSERT_EQ(Define(1), -1);
        EXPECT_EQ(V("T_WINDOW1_STATISTIC"), QStringLiteral("87") + QLatin1String(separator) + QStringLiteral("5 %"));
        EXPECT_EQ(V("T_Y_MAX_Y"), QStringLiteral("42") + QLatin1String(separator) + QStringLiteral("25 kN"));
    }
}

TEST_F(ProtocolReportTest, PagesPercentagesAndFinishedFlag)
{
    FillCheckedCycle();
    // A protocol counts as two pages: page 1 is 50 percent of one protocol, 25 of two, and 12.5 of
    // four, which comes out as 12. The value is not capped, so page 3 gives 150. The finished flag
    // appears from page 2 on.
    const struct { int32_t page; int32_t total; int32_t current; int32_t percentage; int32_t finished; const char* label; } cases[] = {
        {1, 1, 1, 50, 0, "Description:"}, {2, 1, 1, 100, 1, "Comment:"}, {3, 1, 1, 150, 1, ""},
        {0, 1, 1, 0, 0, ""},              {1, 2, 1, 25, 0, "Description:"}, {1, 4, 1, 12, 0, "Description:"}};
    for (const auto& c : cases) {
        // Cleared for each case, so that a flag raised for an earlier page is not taken for this
        // one's.
        finished = 0;
        EXPECT_EQ(Define(c.page, c.total, c.current), -1) << c.page;
        EXPECT_EQ(percentage, c.percentage) << c.page << " " << c.total;
        EXPECT_EQ(finished, c.finished) << c.page;
        // The first text field changes with the page: the description on page 1, the comment on
        // page 2, nothing on other pages.
        EXPECT_EQ(F("TEXT1"), QString::fromLatin1(c.label)) << c.page;
    }
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(ProtocolReportTest, PageOneDeclaresHeaderCurveAndEvaluation)
{
    FillCheckedCycle();
    // -1 reports success and 0 failure.
    ASSERT_EQ(Define(1), -1);
    EXPECT_EQ(V("T_HEADER"), QStringLiteral("Measurement Protocol"));
    EXPECT_EQ(V("T_PAGE"), QStringLiteral("Page 1 of 1"));
    // The record holds the German result word, so the expected text goes through the program's own
    // conversion.
    EXPECT_EQ(V("T_TOTAL_RESULT"), fkt_FormatConvertExpressionToEnglish(QStringLiteral("NIO")));
    EXPECT_EQ(V("T_OVER_XY"), QStringLiteral("Measuring channel X and Y overload!"));
    EXPECT_EQ(V("T_TARVENTIS_NAME"), QStringLiteral("Station Press 1"));
    EXPECT_EQ(V("T_TARVENTIS_SERIAL"), QStringLiteral("10000001"));
    EXPECT_EQ(V("T_PROGRAM_NO"), QStringLiteral("3"));
    EXPECT_EQ(V("T_PROGRAM_NAME"), QStringLiteral("Clinch A"));
    EXPECT_EQ(V("T_MEASVALUE_COUNT"), QStringLiteral("500"));
    EXPECT_EQ(V("T_LABEL_CURVE_AVAILABLE"), QString());
    // The curve is declared as a picture handle and not as a text, so its kind is checked instead
    // of its contents.
    EXPECT_EQ(reportEngine().variables().value(QStringLiteral("Z_GRAPHIC")).kind, kReportKindPictureHandle);
    EXPECT_EQ(V("T_LABEL_INDEX"), fkt_SystemGetText(4811) + QLatin1Char(':'));
    EXPECT_EQ(V("T_RESULTNIO"), QStringLiteral("3"));
    // The value is padded in front to 15 characters: "0.000 mm" has eight, so seven blanks precede
    // it. The Y maximum on the next line is declared without padding.
    EXPECT_EQ(V("T_X_MIN_X"), QStringLiteral("0.000 mm").rightJustified(15));
    EXPECT_EQ(V("T_Y_MAX_Y"), QStringLiteral("42.25 kN"));
    EXPECT_EQ(V("T_FILE_CHECKSUM"), QStringLiteral("OK"));
    EXPECT_TRUE(V("T_Z_LOGO").isEmpty());
    EXPECT_TRUE(V("Z_XMIN").endsWith(QStringLiteral("/System/Report/bmp/XMin.bmp")));
    // Window 1 "BLOCK" with its statistic; windows 2 and 3 off.
    EXPECT_EQ(V("T_LABEL_WINDOW_RESULTS"), QStringLiteral("Evaluation Window"));
    EXPECT_EQ(V("T_WINDOW1_STATISTIC"), QStringLiteral("87.5 %"));
    // The picture beside the exit values depends on the window type. An "ONLINE" window has
    // WindowExit.bmp in this place.
    EXPECT_TRUE(V("Z_WINDOW1_EXIT").endsWith(QStringLiteral("WindowBlock.bmp")));
    EXPECT_EQ(V("T_LABEL_WINDOW1_RESULT_EXIT_X"), fkt_SystemGetText(6468) + QStringLiteral(" X:"));
    // The literal already has five blanks and is 13 characters long, so two more are added; the
    // result equals "4.000 mm" padded to 15.
    EXPECT_EQ(V("T_WINDOW1_ENTRY_X"), QStringLiteral("     4.000 mm").rightJustified(15));
    // A window that is off keeps its number and the word for its type, while its limits are
    // declared empty.
    EXPECT_EQ(V("T_LABEL_WINDOW2_ID"), QStringLiteral("2"));
    EXPECT_EQ(V("T_LABEL_WINDOW2_TYPE"), fkt_FileTransExpression(QStringLiteral("AUS")));
    EXPECT_EQ(V("T_WINDOW2_XMIN"), QString());
    // Envelope, trend and clinch.
    EXPECT_EQ(V("T_ENVELOPE_NIO_X"), QStringLiteral("7.250 mm").rightJustified(15));
    EXPECT_EQ(V("T_ENVELOPE_STATISTIC"), QStringLiteral("12 %"));
    EXPECT_EQ(V("T_TREND_LIMIT1"), QStringLiteral("Trend Limit"));
    // The sentence is split over two variables. The second changes to "not reached" when no cause
    // is set.
    EXPECT_EQ(V("T_TREND_LIMIT2"), QStringLiteral("reached"));
    EXPECT_EQ(V("T_TREND_NIO"), QStringLiteral("Envelope, Online Window, Block Window"));
    // The number of decimals follows the size of the value: 7.25 prints as 7.250 and 28 as 28.00,
    // four digits in both.
    EXPECT_EQ(V("T_TREND_NIO_Y"), QStringLiteral("28.00 kN").rightJustified(15));
    EXPECT_TRUE(V("T_LABEL_RBD").startsWith(QStringLiteral("RBT (")) || V("T_LABEL_RBD").startsWith(QStringLiteral("RBD (")));
    EXPECT_EQ(V("T_RBD_RESULT"), fkt_FormatConvertExpressionToEnglish(QStringLiteral("IO")));
    EXPECT_EQ(V("T_RBD_MINMAX"), QStringLiteral("1.00 mm").rightJustified(15) + QStringLiteral(" / ") + QStringLiteral("1.50 mm").rightJustified(15));
    // Text 2110 is the word for an evaluation that is switched off, so the result below it stays
    // empty.
    EXPECT_EQ(V("T_BPD_EVA2"), fkt_SystemGetText(2110));
    EXPECT_EQ(V("T_BPD_RESULT"), QString());
    EXPECT_EQ(F("VALUE1"), QStringLiteral("Description of the press run"));

    // Page 2 empties the evaluation group and keeps the rest.
    ASSERT_EQ(Define(2), -1);
    // The engine keeps its variables between calls, so page 2 has to empty this group by name;
    // otherwise page 1's evaluation would be printed a second time.
    for (const char* name : kProtocolEvaluationVariables)
        EXPECT_EQ(V(name), QString()) << name;
    // The window statistic is not in the emptied group and survives the page change.
    EXPECT_EQ(V("T_WINDOW1_STATISTIC"), QStringLiteral("87.5 %"));
    EXPECT_EQ(V("T_HEADER"), QStringLiteral("Measurement Protocol"));
    EXPECT_EQ(F("VALUE1"), QStringLiteral("Comment on the part"));
}

// The captions a print-out carries are in the language of the program: "Program No." in English.
TEST_F(ProtocolReportTest, EveryCaptionOfThePrintOutIsInTheProgramsLanguage)
{
    FillCheckedCycle();
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        QStringList captions;
        // Both pages are collected, because page 2 empties some captions that page 1 declares.
        for (int32_t page : {1, 2}) {
            finished = 0;
            ASSERT_EQ(Define(page), -1);
            // Captions are picked by the start of their name, so a caption added later under the
            // same prefix is checked without a change here.
            const auto& variables = reportEngine().variables();
            for (auto it = variables.cbegin(); it != variables.cend(); ++it)
                if (it.key().startsWith(QLatin1String("T_LABEL")) || it.key() == QLatin1String("T_HEADER"))
                    captions << it.value().contents;
        }
        EXPECT_EQ(V("T_LABEL_PROGRAM_NO"), fkt_SystemGetText(6489) + QLatin1Char(':'));
        // The comparison above looks the text up by number and would accept a wrong entry in the
        // text table. The spelled-out English caption would not.
        if (offset == kTextOffsetEnglish) {
            EXPECT_EQ(V("T_LABEL_PROGRAM_NO"), QStringLiteral("Program No.:"));
        }
        const QString language = test::LanguageSuffix(offset);
        EXPECT_EQ(test::ForeignTexts(captions, language), QStringList()) << language.toStdString();
    }
    intTextOffset() = kEnglish;
}

TEST_F(ProtocolReportTest, HeaderCases)
{
    FillCheckedCycle();
    MeasCycleData& c = measCycleData();
    // Point counts, in German.
    intTextOffset() = kGerman;
    // 20 points fewer received than planned, so the report has to show both numbers.
    c.intPointCount = 1500;
    c.intReceivedCount = 1480;
    // With Y cleared and X still set, the message has to name the X channel alone. The next steps
    // swap the two and then clear both.
    c.strOverY.clear();
    Define(1);
    EXPECT_EQ(V("T_MEASVALUE_COUNT"), QStringLiteral("1480 von 1500"));
    EXPECT_EQ(V("T_OVER_XY"), QStringLiteral("Messkanal X übersteuert!"));
    EXPECT_EQ(V("T_HEADER"), QStringLiteral("Messprotokoll"));
    c.strOverX.clear();
    c.strOverY = QStringLiteral("1");
    Define(1);
    EXPECT_EQ(V("T_OVER_XY"), QStringLiteral("Messkanal Y übersteuert!"));
    c.strOverY.clear();
    Define(1);
    EXPECT_EQ(V("T_OVER_XY"), QString());
    intTextOffset() = kEnglish;

    // Too few points: the text, and an empty picture in place of an earlier protocol's curve.
    for (int16_t received : {0, 1}) {
        // A single point makes no line, so 1 is treated like 0.
        c.intReceivedCount = received;
        Define(1);
        EXPECT_EQ(V("T_LABEL_CURVE_AVAILABLE"), QStringLiteral("No measurement curve recorded!"));
        EXPECT_EQ(reportEngine().variables().value(QStringLiteral("Z_GRAPHIC")).handle, 0);
    }

    // Source "P", empty group caption, short path, empty checksum.
    Define(1, 1, 1, QStringLiteral("P"), QStringLiteral("C:x"), QString());
    // Source "P" takes caption 5109 where "M" takes 4811, and it empties the counter of failed
    // parts although the record still holds "3".
    EXPECT_EQ(V("T_LABEL_INDEX"), fkt_SystemGetText(5109) + QLatin1Char(':'));
    EXPECT_EQ(V("T_LABEL_RESULTNIO"), QString());
    EXPECT_EQ(V("T_RESULTNIO"), QString());
    // "C:x" has no separator after which a file name could start, so the name stays empty.
    EXPECT_EQ(V("T_FILE_NAME"), QString());
    EXPECT_EQ(V("T_LABEL_FILE_CHECKSUM"), QString());
    EXPECT_EQ(V("T_LABEL_GROUPHEADER"), QString());
    EXPECT_EQ(V("T_LABEL_GROUPCAPTION"), QString());
    // The group heading appears once there is a caption to stand under it.
    protocolHeader().strGroupCaption = QStringLiteral("Left");
    Define(1);
    EXPECT_EQ(V("T_LABEL_GROUPHEADER"), fkt_SystemGetText(4880));
    EXPECT_EQ(V("T_RESULT_GROUPCAPTION"), QStringLiteral("Left"));
}

TEST_F(ProtocolReportTest, WindowCases)
{
    FillCheckedCycle();
    ProgramModel& p = programModel();
    MeasCycleData& c = measCycleData();
    // "NV" first: every window empty whatever the others are.
    p.Windows[0].FTYP = QStringLiteral("NV");
    // Window 2 is given a real type to show that "NV" in the first window decides for the whole
    // group.
    p.Windows[1].FTYP = QStringLiteral("BLOCK");
    Define(1);
    EXPECT_EQ(V("T_LABEL_WINDOW_RESULTS"), QStringLiteral("There are no window or envelope results recorded!"));
    for (const char* name : {"T_LABEL_WINDOW1_ID", "T_LABEL_WINDOW2_TYPE", "T_WINDOW2_XMIN", "T_WINDOW3_STATISTIC"}) {
        // Checked before the contents, because V would give an empty text for an undeclared name
        // too.
        EXPECT_TRUE(Has(name)) << name;
        EXPECT_EQ(V(name), QString()) << name;
    }
    // "ONLINE": the sides are always left and right; no points inside: "n. a.", stored points kept.
    p.Windows[0].FTYP = QStringLiteral("ONLINE");
    // The program says "OBEN", yet the report must print "LINKS": for this window type the stored
    // side is not used.
    p.Windows[0].FEIN = QStringLiteral("OBEN");
    c.intWindowHasPoints[0] = 0;
    Define(1);
    EXPECT_EQ(V("T_WINDOW1_ENTRY"), fkt_FileTransExpression(QStringLiteral("LINKS")).rightJustified(15));
    EXPECT_EQ(V("T_WINDOW1_EXIT"), fkt_FileTransExpression(QStringLiteral("RECHTS")).rightJustified(15));
    for (const char* name : {"T_WINDOW1_ENTRY_X", "T_WINDOW1_EXIT_Y", "T_WINDOW1_RESULT_MIN_X", "T_WINDOW1_RESULT_MAX_Y"})
        EXPECT_EQ(V(name), QStringLiteral("n. a.").rightJustified(15)) << name;
    // The stored entry point is printed from the record and does not depend on whether points lay
    // inside the window.
    EXPECT_EQ(V("T_WINDOW1_RESULT_ENTRY_X"), QStringLiteral("4.000 mm").rightJustified(15));
    EXPECT_TRUE(V("Z_WINDOW1_EXIT").endsWith(QStringLiteral("WindowExit.bmp")));
    EXPECT_EQ(V("T_LABEL_WINDOW1_RESULT_EXIT_Y"), fkt_SystemGetText(6466) + QStringLiteral(" Y:"));
    // An empty statistic empties the window's statistic in this call (a job's later protocol).
    c.strWindowStatus[0].clear();
    // The engine still holds "87.5 %" from the call before, so the empty statistic has to be
    // declared over it.
    Define(1);
    EXPECT_EQ(V("T_WINDOW1_STATISTIC"), QString());
    EXPECT_EQ(V("T_LABEL_WINDOW1_STATISTIC"), QString());
}

TEST_F(ProtocolReportTest, EnvelopeTrendAndClinchCases)
{
    FillCheckedCycle();
    ProgramModel& p = programModel();
    MeasCycleData& c = measCycleData();
    // The first two rows set one of the two switches each, the last sets both. The envelope, trend
    // and clinch groups appear together when both are on.
    const struct { uint8_t status; uint8_t mode; bool shown; } envelope[] = {{1, 0, false}, {0, 1, false}, {1, 1, true}};
    for (const auto& e : envelope) {
        p.HSTA = e.status;
        p.HKRV = e.mode;
        Define(1);
        EXPECT_EQ(!V("T_LABEL_ENVELOPE").isEmpty(), e.shown);
        EXPECT_EQ(!V("T_LABEL_TREND").isEmpty(), e.shown);
        EXPECT_EQ(!V("T_LABEL_CLINCH").isEmpty(), e.shown);
    }
    // No cause: "not reached", no cause and no coordinates; German causes in order.
    c.bytTrendFlag1 = c.bytTrendFlag2 = c.bytTrendFlag3 = 0;
    Define(1);
    EXPECT_EQ(V("T_TREND_LIMIT2"), QStringLiteral("not reached"));
    EXPECT_EQ(V("T_TREND_NIO"), QString());
    EXPECT_EQ(V("T_TREND_NIO_X"), QString());
    // The flags are set again for the German text, which lists the causes in the order envelope,
    // online window, block window.
    c.bytTrendFlag1 = c.bytTrendFlag2 = c.bytTrendFlag3 = 1;
    intTextOffset() = kGerman;
    Define(1);
    EXPECT_EQ(V("T_TREND_NIO"), QStringLiteral("Hüllkurve, Onlinefenster, Blockfenster"));
    intTextOffset() = kEnglish;
    // Coordinates only with the envelope cause and the clinch switch.
    c.bytTrendFlag1 = 0;
    // The two window causes remain set, so there is a cause to print but no place on the curve to
    // go with it.
    Define(1);
    EXPECT_EQ(V("T_TREND_NIO_X"), QString());
    // Clinch switch off: nothing of the clinch group, even with the RBD function on.
    p.CLIN = 0;
    Define(1);
    EXPECT_EQ(V("T_LABEL_RBD"), QString());
    EXPECT_EQ(V("T_LABEL_CLINCH"), QString());
    // RBD evaluation off: heading, value and "Evaluation" "Off".
    p.CLIN = 1;
    p.RBBE = 0;
    Define(1);
    EXPECT_EQ(V("T_RBD_EVA1"), fkt_SystemGetText(2089));
    EXPECT_EQ(V("T_RBD_EVA2"), fkt_SystemGetText(2110));
    // Switching the evaluation off empties the limits, while the measured value of 1.234 is still
    // printed.
    EXPECT_EQ(V("T_RBD_MINMAX"), QString());
    EXPECT_EQ(V("T_RBD_VALUE"), QStringLiteral("1.234 mm").rightJustified(15));
}

TEST_F(ProtocolReportTest, StopRuleAndFailures)
{
    FillCheckedCycle();
    // A failing curve value does not stop the call.
    ReportEngine::setFailingNamesForTest({QStringLiteral("T_LABEL_X_MIN"), QStringLiteral("T_END_Y")});
    // Two names fail here, and the call still reports success and adds nothing to the error
    // reports.
    EXPECT_EQ(Define(1), -1);
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(reports.isEmpty());
    // A failing T_HEADER ends the call with the report and the finished flag.
    ReportEngine::setFailingNamesForTest({QStringLiteral("T_HEADER")});
    // Here the failure ends the page. The finished flag is raised as well, so that a job which
    // waits for it comes to an end.
    EXPECT_EQ(Define(1), 0);
    EXPECT_EQ(finished, 1);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].message.contains(QStringLiteral("fkt_ReportPrintProtocol")));
    // Number 0: a variable that could not be declared is reported without a runtime error number,
    // unlike the two errors below.
    EXPECT_EQ(reports[0].number, 0);
    ReportEngine::setFailingNamesForTest({});
    // Total 0: a division error, the percentage untouched.
    finished = 0;
    // Preset again, so that the check after the call shows that the division failed before
    // anything was stored.
    percentage = -7;
    EXPECT_EQ(Define(1, 0, 1), 0);
    EXPECT_EQ(percentage, -7);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(reports.last().number, 11);
    // A current device outside the table.
    commContext().intCurrentDevice = 999;
    EXPECT_EQ(Define(1), 0);
    // 9 is the number for an index outside its range; the division by zero above gave 11.
    EXPECT_EQ(reports.last().number, 9);
}

/// A window with a curve graph as the measurement-data viewer holds it.
struct ViewerWindow {
    QWidget window;
    // The graph is a child of the window, and Qt deletes it with the window. The window is
    // declared first because the graph's constructor needs it.
    CWGraph* graph = new CWGraph(&window);
    explicit ViewerWindow(const char* name)
    {
        // Windows and controls are found by object name, so these names decide how the tested code
        // treats this window.
        window.setObjectName(QString::fromLatin1(name));
        graph->setObjectName(QStringLiteral("graph"));
        graph->resize(300, 200);
        // Has to come before the plots are used, since it creates the ones that Item(1) and the
        // picture rely on.
        sub_DataPrepareGraphPlots(*graph);
        const MeasCycleData& c = measCycleData();
        std::vector<double> x;
        std::vector<double> y;
        // The loop stops at the received count or at the end of the array, whichever comes first,
        // so a count larger than the array does no harm.
        for (int i = 1; i <= c.intReceivedCount && i <= c.sngCurveX.uboundOrZero(); ++i) {
            x.push_back(c.sngCurveX(i));
            y.push_back(c.sngCurveY(i));
        }
        graph->Plots().Item(1).setVisible(true);
        graph->Plots().Item(1).PlotXvsY(x, y);
        fkt_MeasureShowMeasData(*graph);
        // The protocol viewer's bundle choices, which its autoscale reads (off: one protocol shown).
        if (window.objectName() == QLatin1String("frmProtocol")) {
            for (const char* name : {"chkBundle", "chkBundleSelected"})
                (new QCheckBox(&window))->setObjectName(QString::fromLatin1(name));
        }
        // As the viewer of that name, it hands the curve display its rules.
        if (window.objectName() == QLatin1String("frmProtocol"))
            sub_CurveWindowOpened(&window, CurveWindowKind::Protocol);
        else if (window.objectName() == QLatin1String("frmMeasdata"))
            sub_CurveWindowOpened(&window, CurveWindowKind::Measdata);
    }
};

TEST_F(ProtocolReportTest, GraphPictureCopiesAndStripsOnlyTheCopy)
{
    FillCheckedCycle();
    // The recorded services answer from this list which windows are open, so the viewer has to be
    // entered by name.
    ui->loadedForms << QStringLiteral("frmMeasdata");
    ViewerWindow viewer("frmMeasdata");
    // Remembered before the copy is made, to show afterwards that the viewer kept its caption
    // while the copy lost it.
    const QString caption = viewer.graph->Annotations().Count() > 0 ? viewer.graph->Annotations().Item(1).Caption().Text() : QString();
    int16_t autoscale = -1;
    int16_t printWindows = 0;
    CopyGraphIntoImage(viewer.window, autoscale, printWindows);
    EXPECT_TRUE(reports.isEmpty()) << (reports.isEmpty() ? "" : reports[0].message.toStdString());
    ASSERT_NE(imgImage().handle, 0);
    EXPECT_FALSE(imgImage().picture.isNull());
    // The picture has a size of its own; the viewer's graph is 300 by 200.
    EXPECT_EQ(imgImage().image.size(), QSize(400, 400));
    EXPECT_EQ(graphCopy().BackColor(), 0xFFFFFF);
    EXPECT_FALSE(graphCopy().isVisible());
    EXPECT_TRUE(QFile::exists(appPaths().strTempDir + QStringLiteral("~PrintOutGraphic.tmp")));
    // Annotations count from one, and Item(1) is read only if there is one.
    if (viewer.graph->Annotations().Count() > 0) {
        EXPECT_EQ(viewer.graph->Annotations().Item(1).Caption().Text(), caption);
        EXPECT_EQ(graphCopy().Annotations().Item(1).Caption().Text(), QString());
        EXPECT_FALSE(graphCopy().Annotations().Item(1).Enabled());
    }
    // A window without a graph: the report, and the picture stays.
    const int32_t handle = imgImage().handle;
    // It has the name of a viewer but no child called "graph", so the copy has nothing to start
    // from.
    QWidget bare;
    bare.setObjectName(QStringLiteral("frmProtocol"));
    CopyGraphIntoImage(bare, autoscale, printWindows);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].message.contains(QStringLiteral("CopyGraphIntoImage")));
    // An unchanged handle shows that the failed attempt left the earlier picture in place.
    EXPECT_EQ(imgImage().handle, handle);
}

TEST_F(ProtocolReportTest, GraphPictureAutoscaleAndCurveArrayChoices)
{
    FillCheckedCycle();
    // The rows differ in the viewer's name, the added plots and the autoscale switch. The last two
    // share name and switch, so the plot count alone makes the difference.
    const struct { const char* form; int extraPlots; int16_t autoscale; bool scaled; } cases[] = {
        {"frmMeasdata", 0, -1, true}, {"frmMeasdata", 0, 0, false}, {"frmProtocol", 0, -1, true},
        {"frmProtocol", 3, -1, false}};  // 13 plots: a protocol graph is not autoscaled
    for (const auto& c : cases) {
        ui->loadedForms = QStringList{QString::fromLatin1(c.form)};
        ViewerWindow viewer(c.form);
        for (int i = 0; i < c.extraPlots; ++i)
            viewer.graph->Plots().Add();
        // The axis is forced to end at 1 while the curve reaches X 10. A maximum above 5 in the
        // copy therefore means that it was autoscaled, and the original has to keep its 1.
        viewer.graph->Axes().Item(1).setMinimum(0);
        viewer.graph->Axes().Item(1).setMaximum(1);
        int16_t autoscale = c.autoscale;
        int16_t printWindows = -1;
        CopyGraphIntoImage(viewer.window, autoscale, printWindows);
        EXPECT_TRUE(reports.isEmpty()) << c.form << ": " << (reports.isEmpty() ? "" : reports[0].message.toStdString());
        EXPECT_EQ(graphCopy().Axes().Item(1).Maximum() > 5, c.scaled) << c.form << " " << c.extraPlots;
        EXPECT_EQ(viewer.graph->Axes().Item(1).Maximum(), 1) << c.form;
    }
    // The curve-array print options: array plots black, the plot after them hidden.
    curveList().intCurveCount = 2;
    // The entry in the list of open windows selects the curve-array rules. The window itself has
    // another name and is not handed the rules of either viewer.
    ui->loadedForms = QStringList{QStringLiteral("frmCurveArrayPrintout")};
    ViewerWindow viewer("frmProgramEditor");
    // Fills up to 12 plots. Green makes the change to black visible, and plot 10 is coloured by
    // hand because it exists already.
    for (int i = viewer.graph->Plots().Count(); i < 12; ++i)
        viewer.graph->Plots().Add().setLineColor(0x00FF00);
    viewer.graph->Plots().Item(10).setLineColor(0x00FF00);
    int16_t autoscale = 0;
    int16_t printWindows = -1;
    CopyGraphIntoImage(viewer.window, autoscale, printWindows);
    EXPECT_TRUE(reports.isEmpty()) << (reports.isEmpty() ? "" : reports[0].message.toStdString());
    // With a curve count of 2 the array takes plots 10 and 11, and plot 12 is the one after them.
    EXPECT_EQ(graphCopy().Plots().Item(10).LineColor(), 0);
    EXPECT_EQ(graphCopy().Plots().Item(11).LineColor(), 0);
    EXPECT_FALSE(graphCopy().Plots().Item(12).Visible());
}

/// Writes protocol files with the protocol writer and prints them from their files into a PDF.
class ProtocolJobTest : public ProtocolReportTest {
protected:
    // Runs the base set-up first, as that empties the records and the engine, and then adds what a
    // whole job needs: a folder, a decimal point and an answer to the options dialog.
    void SetUp() override
    {
        ProtocolReportTest::SetUp();
        resetEnvelopeEditState();
        appSettings().strUsername = QStringLiteral("Tester");
        // The expected texts of these tests, such as "87.5 %", are written with a point.
        appPaths().strDecimalSep = QStringLiteral(".");
        folder = QDir(test::tempRoot()).filePath(QStringLiteral("protocols"));
        QDir().mkpath(folder);
        // The program's window list sees the loader's hidden graph copy window while it exists; the
        // recording services stand in for that list.
        ui->loadedForms << QStringLiteral("frmGraphCopy");
        // Stands in for the print options dialog: it counts its calls, chooses PDF and returns 0
        // to go on. The path is read at the time of the call, so Print can change it for each job.
        ReportEngine::setOptionsDialogHook([this](ReportPrintOptions& options) {
            ++dialogs;
            options.destination = kReportDestPdf;
            options.pdfFile = pdfPath;
            return 0;
        });
    }

    /// The checked cycle with the raw curve the writer stores (X = raw / 50, Y = raw / 100).
    static void FillWritableCycle()
    {
        FillCheckedCycle();
        MeasCycleData& c = measCycleData();
        // With zero offsets a stored value is the raw number times its factor: raw X 500 times
        // 0.02 gives 10, raw Y 4000 times 0.01 gives 40.
        c.sngMx = c.sngMy = 0.0F;
        c.sngKx = 0.02F;
        c.sngKy = 0.01F;
        c.intRawX.redim(1, c.intReceivedCount);
        c.intRawY.redim(1, c.intReceivedCount);
        for (int i = 1; i <= c.intReceivedCount; ++i) {
            c.intRawX(i) = static_cast<int16_t>(i);
            // Rounded and not just cast, because a product that falls slightly below a whole
            // number would lose one step.
            c.intRawY(i) = static_cast<int16_t>(std::lround(c.sngCurveY(i) * 100.0F));
        }
        DeviceSlot& d = deviceList().slot(0);
        d.strCaption = QStringLiteral("Press 1");
        d.strSerialNo = h().strSerialNo;
        // The note travels into the file by way of the slot's remark. Write clears the note
        // afterwards, so a comment on the page has been read back from the file.
        d.strRemark = printoutOptions().strNote;
        d.strMeasFunction = QStringLiteral("Y=F(X)");
    }
    static ProtocolHeader& h() { return protocolHeader(); }

    /// Writes the cycle that fill leaves in the records into the file name, then forgets the records
    /// the reader fills (the print options stay, as the print-options window left them).
    QString Write(const std::function<void()>& fill, const QString& name)
    {
        // Cleared before the fill function runs, so that nothing of an earlier cycle gets into
        // this file.
        resetMeasCycleData();
        resetProgramModel();
        fill();
        const QString path = QDir(folder).filePath(name);
        // Some tests write the same name once per language, and each time a new file is wanted.
        QFile::remove(path);
        EXPECT_EQ(fkt_MeasureWriteMeasDataFile(0, 0, path, QStringLiteral("14.12.2026 10:20:30"), kProtocolStyleSaving, 0),
                  kProtocolWritten);
        // Drops what the settings engine holds for this path, so that the next reader sees the
        // file just written.
        IniEngine::instance().invalidate(path);
        resetMeasCycleData();
        resetProgramModel();
        resetProtocolHeader();
        // Emptied so that the program number and name on a page prove that the loader restored
        // them.
        deviceList().slot(0).intProgramNo = 0;
        deviceList().slot(0).strProgramName.clear();
        printoutOptions().strNote.clear();
        return path;
    }

    int32_t Print(const QStringList& files, const QString& pdfName)
    {
        // Set before the job starts, because the options hook reads it from there.
        pdfPath = QDir(test::tempRoot()).filePath(pdfName);
        // An older PDF of the same name could otherwise pass for this job's output.
        QFile::remove(pdfPath);
        const int32_t result = fkt_ReportPrintProtocols(files, nullptr);
        const QString shots = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
        if (result == 0 && !shots.isEmpty()) {
            QDir().mkpath(shots);
            // QFile::copy does not overwrite an existing file, so the older one has to go first.
            // The copies are made only when the environment variable names a folder.
            QFile::remove(QDir(shots).filePath(pdfName));
            QFile::copy(pdfPath, QDir(shots).filePath(pdfName));
        }
        return result;
    }
    /// Replaces a file's bytes by hand, as a damaged or older file would be.
    static bool Overwrite(const QString& path, const QByteArray& bytes)
    {
        QFile out(path);
        // A short write counts as a failure too, since the damaged content would then not be the
        // one intended.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
            return false;
        // Closed before the settings engine forgets the path, so that a new read finds the
        // complete bytes.
        out.close();
        IniEngine::instance().invalidate(path);
        return true;
    }
    // Counts page objects. The line break or blank after the word keeps "/Type /Pages", the page
    // tree, out of the count.
    static int PdfPages(const QByteArray& pdf) { return static_cast<int>(pdf.count("/Type /Page\n") + pdf.count("/Type /Page ")); }

    QString folder;
    QString pdfPath;
    // Raised by the hook, so 0 after a job means that the options dialog was not reached.
    int dialogs = 0;
};

TEST_F(ProtocolJobTest, OneProtocolFileIntoPdfInBothLanguages)
{
    const struct { int16_t offset; const char* file; const char* header; const char* page; const char* overload; const char* checksum; } cases[] = {
        {kEnglish, "report_protocol_en.pdf", "Measurement Protocol", "Page 1 of 1", "Measuring channel X and Y overload!", "OK"},
        {kGerman, "report_protocol_de.pdf", "Messprotokoll", "Seite 1 von 1", "Messkanal X und Y übersteuert!", "OK"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        intTextOffset() = c.offset;
        // The engine has a language setting of its own, 0 for German and 1 otherwise, which has to
        // be set along with the text offset.
        reportEngine().setLanguage(c.offset == kGerman ? 0 : 1);
        // Written anew for each language, so that the records are empty again when the job loads
        // them.
        const QString file = Write(FillWritableCycle, QStringLiteral("10000001_0001.qpo"));
        ASSERT_EQ(Print({file}, QString::fromLatin1(c.file)), 0);
        EXPECT_TRUE(reports.isEmpty()) << (reports.isEmpty() ? "" : reports[0].message.toStdString());
        // What the file gave the records and the report.
        EXPECT_EQ(commContext().intCurrentDevice, 0);
        EXPECT_EQ(V("T_PROGRAM_NO"), QStringLiteral("3"));
        EXPECT_EQ(V("T_PROGRAM_NAME"), QStringLiteral("Clinch A"));
        EXPECT_EQ(V("T_FILE_CHECKSUM"), QString::fromUtf8(c.checksum));
        EXPECT_EQ(V("T_TESTER"), QStringLiteral("Tester"));
        // The same caption that the first fixture gets with source "P".
        EXPECT_EQ(V("T_LABEL_INDEX"), fkt_SystemGetText(5109) + QLatin1Char(':'));
        EXPECT_EQ(V("T_WINDOW1_STATISTIC"), QStringLiteral("87.5 %"));
        EXPECT_FALSE(V("T_WINDOW1_RESULT_MIN_X").contains(fkt_SystemGetText(6514)));  // points found in the window
        EXPECT_NE(imgImage().handle, 0);
        EXPECT_FALSE(imgImage().picture.isNull());
        const QStringList pages = reportEngine().pageTexts();
        // Must hold before the only page is searched.
        ASSERT_EQ(pages.size(), 1);
        // Searches the printed page and not the variables: a variable can be declared correctly
        // and still have no place in the layout.
        for (const char* text : {c.header, c.page, c.overload, "Press 1", "10000001", "87.5 %", "Description of the press run",
                                 "Comment on the part", "Clinch A"})
            EXPECT_TRUE(pages[0].contains(QString::fromUtf8(text))) << text;
        const QByteArray pdf = test::readFile(pdfPath);
        EXPECT_TRUE(pdf.startsWith("%PDF"));
        EXPECT_EQ(PdfPages(pdf), 1);
        // The small window pictures are the only raster images; the curve is drawn as lines.
        EXPECT_FALSE(pdf.contains("/Width 400"));
    }
}

TEST_F(ProtocolJobTest, TwoProtocolFilesEachOnItsPage)
{
    // The second protocol lacks what the first one has: with a single point there is no curve, and
    // its window has no statistic. Anything of the kind on page 2 would be left over from page 1.
    auto second = [] {
        FillWritableCycle();
        MeasCycleData& c = measCycleData();
        c.intPointCount = 1;
        c.intReceivedCount = 1;
        c.strWindowStatus[0].clear();
        c.strResult = QStringLiteral("IO");
    };
    // Both files are written before the job starts, because Write empties the records that the job
    // fills.
    const QString one = Write(FillWritableCycle, QStringLiteral("first.qpo"));
    const QString two = Write(second, QStringLiteral("second.qpo"));
    ASSERT_EQ(Print({one, two}, QStringLiteral("report_two_protocols_en.pdf")), 0);
    EXPECT_TRUE(reports.isEmpty()) << (reports.isEmpty() ? "" : reports[0].message.toStdString());
    const QStringList pages = reportEngine().pageTexts();
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Page 1 of 2")));
    // The page number runs through the whole job and does not start again with the second
    // protocol.
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Page 2 of 2")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("87.5 %")));
    EXPECT_FALSE(pages[1].contains(QStringLiteral("87.5 %")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("No measurement curve recorded!")));
    // The counterpart of the line above: the message belongs on the page with one point and must
    // not appear on the other.
    EXPECT_TRUE(pages[1].contains(QStringLiteral("No measurement curve recorded!")));
    // Counted and not just searched for, so that a comment printed twice is noticed.
    EXPECT_EQ(pages[1].count(QStringLiteral("Comment on the part")), 1);
    EXPECT_EQ(PdfPages(test::readFile(pdfPath)), 2);
}

// A job of many protocol files, every sheet rendered and looked at in each language: each protocol on a
// sheet of its own with its page head, its own page number and its own graph.
TEST_F(ProtocolJobTest, ManyProtocolFilesEachWithItsGraphHeadAndNumberInEveryLanguage)
{
    constexpr int kFiles = 15;
    QStringList files;
    // The names run from many_01 to many_15, so that a sheet can be matched to its file by number.
    for (int k = 1; k <= kFiles; ++k)
        files << Write(FillWritableCycle, QStringLiteral("many_%1.qpo").arg(k, 2, 10, QLatin1Char('0')));
    // The files are written once and printed four times; the captions come from the language at
    // print time.
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        reportEngine().setLanguage(offset == kTextOffsetGerman ? 0 : 1);
        const QString language = test::LanguageSuffix(offset);
        ASSERT_EQ(Print(files, QStringLiteral("report_protocols_%1_%2.pdf").arg(kFiles).arg(language)), 0);
        EXPECT_TRUE(reports.isEmpty()) << (reports.isEmpty() ? "" : reports[0].message.toStdString());
        // Renders the pages of the job just finished, so it has to follow Print before the next
        // job replaces them.
        const QList<test::ReportSheet> sheets = test::ReportSheets(reportEngine(), QStringLiteral("report_protocols_%1_%2").arg(kFiles).arg(language));
        ASSERT_EQ(sheets.size(), kFiles);
        EXPECT_EQ(PdfPages(test::readFile(pdfPath)), kFiles);
        for (const test::ReportSheet& sheet : sheets) {
            SCOPED_TRACE(QStringLiteral("%1 sheet %2").arg(language).arg(sheet.number).toStdString());
            EXPECT_EQ(sheet.graphs, 1);
            EXPECT_TRUE(sheet.head.contains(fkt_SystemGetText(6484)));
            // Text 4832 takes the sheet's number and the total, so the seventh sheet has to say 7
            // and 15.
            EXPECT_TRUE(sheet.head.contains(TextWith(4832, QString::number(sheet.number), QString::number(kFiles))));
            // The file name in the text ties the sheet to the protocol at the same place in the
            // list, which also proves the order.
            EXPECT_TRUE(sheet.text.contains(QStringLiteral("many_%1.qpo").arg(sheet.number, 2, 10, QLatin1Char('0'))));
        }
        EXPECT_LAYOUT_CLEAN(test::AuditReportLayout(reportEngine(), QStringLiteral("Protocols"), language));
    }
    intTextOffset() = kEnglish;
}

// An evaluation window's Y limits stand under its X limits (Y min under X min, Y max under X max), in
// each language; a window that is off prints its one line and no empty rows below it.
TEST_F(ProtocolJobTest, AWindowsYLimitsStandUnderItsXLimitsAndAWindowThatIsOffPrintsOneLine)
{
    // Window 1 keeps its limits for the first part of the test. Windows 2 and 3 are switched off
    // for the second part.
    const auto twoOff = [] {
        FillWritableCycle();
        programModel().Windows[1].FTYP = QStringLiteral("AUS");
        programModel().Windows[2].FTYP = QStringLiteral("AUS");
    };
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        reportEngine().setLanguage(offset == kTextOffsetGerman ? 0 : 1);
        const QString language = test::LanguageSuffix(offset);
        const QString file = Write(twoOff, QStringLiteral("limits.qpo"));
        ASSERT_EQ(Print({file}, QStringLiteral("report_limits_%1.pdf").arg(language)), 0);
        const QList<ReportLayoutLine> lines = reportEngine().layoutLines();
        // Finds the first printed line that contains the label in the current language. A missing
        // label is recorded as a failure and gives an empty line, so the test runs on.
        const auto lineWith = [&](int text) {
            const QString label = fkt_SystemGetText(text) + QLatin1Char(':');
            for (const ReportLayoutLine& line : lines)
                if (line.text.contains(label))
                    return line;
            ADD_FAILURE() << qPrintable(label) << " not printed";
            return ReportLayoutLine{};
        };
        const ReportLayoutLine xMin = lineWith(6450);
        const ReportLayoutLine xMax = lineWith(6451);
        const ReportLayoutLine yMin = lineWith(6452);
        const ReportLayoutLine yMax = lineWith(6453);
        // Left edges may differ by up to one unit, as ink starts at a slightly different place in
        // each letter.
        EXPECT_NEAR(yMin.ink.left(), xMin.ink.left(), 1.0) << qPrintable(language);
        EXPECT_NEAR(yMax.ink.left(), xMax.ink.left(), 1.0) << qPrintable(language);
        // The Y limit has to begin below the ink of the X limit, with one unit of tolerance.
        EXPECT_GT(yMin.ink.top(), xMin.ink.bottom() - 1.0) << qPrintable(language);
        // Window 2 is off: its line, then window 3's right below it.
        const QString off = fkt_SystemGetText(7314);
        // Compares the whole line, so that a line which merely contains the text for "off" is not
        // taken. An empty result is caught by the assertion below.
        const ReportLayoutLine two = [&] {
            for (const ReportLayoutLine& line : lines)
                if (line.text == QStringLiteral("2 ") + off)
                    return line;
            return ReportLayoutLine{};
        }();
        const ReportLayoutLine three = [&] {
            for (const ReportLayoutLine& line : lines)
                if (line.text == QStringLiteral("3 ") + off)
                    return line;
            return ReportLayoutLine{};
        }();
        ASSERT_FALSE(two.text.isEmpty()) << qPrintable(language);
        ASSERT_FALSE(three.text.isEmpty()) << qPrintable(language);
        // Consecutive lines are about one height apart. An empty row between them would bring the
        // distance to about two heights, past the limit of 1.5.
        EXPECT_LT(three.box.top() - two.box.top(), two.box.height() * 1.5) << qPrintable(language);
    }
    intTextOffset() = kEnglish;
}

TEST_F(ProtocolJobTest, AChangedFilePrintsItsChecksumVerdict)
{
    const QString file = Write(FillWritableCycle, QStringLiteral("changed.qpo"));
    QByteArray bytes = test::readFile(file);
    // Makes sure there is something to replace; otherwise the file would stay as it was and the
    // verdict would be wrong for another reason.
    ASSERT_TRUE(bytes.contains("Result=NIO"));
    // The blank keeps the length, so the content changes while everything after it stays at its
    // place.
    bytes.replace("Result=NIO", "Result=IO ");
    ASSERT_TRUE(Overwrite(file, bytes));
    ASSERT_EQ(Print({file}, QStringLiteral("changed.pdf")), 0);
    EXPECT_EQ(V("T_FILE_CHECKSUM"), QStringLiteral("Not OK"));
    // The verdict needs its label too, which is left out when there is no checksum result.
    EXPECT_FALSE(V("T_LABEL_FILE_CHECKSUM").isEmpty());
    EXPECT_TRUE(reportEngine().pageTexts().value(0).contains(QStringLiteral("Not OK")));
    // Without the checksum section that ends every protocol the file was cut short: nothing of it is
    // printed.
    bytes = test::readFile(file);
    // Cuts at the start of the section, so the measured data before it is complete and the job is
    // still refused.
    bytes.truncate(bytes.indexOf("[SECURITY32]"));
    ASSERT_TRUE(Overwrite(file, bytes));
    EXPECT_NE(Print({file}, QStringLiteral("unsigned.pdf")), 0);
}

TEST_F(ProtocolJobTest, AFileWithoutWindowsSaysSoAndPrintsNoWindowRows)
{
    const QString file = Write(FillWritableCycle, QStringLiteral("nowindows.qpo"));
    QByteArray bytes = test::readFile(file);
    // Takes out everything from the first window section up to the envelope section.
    const qsizetype from = bytes.indexOf("[WINDOW0]");
    const qsizetype to = bytes.indexOf("[ENVELOPE]");
    // Both marks have to be found in this order, because indexOf gives -1 for a missing one and
    // the removal would then hit the wrong bytes.
    ASSERT_TRUE(from > 0 && to > from);
    bytes.remove(from, to - from);
    ASSERT_TRUE(Overwrite(file, bytes));
    // As with the changed file, altered content does not stop the job.
    ASSERT_EQ(Print({file}, QStringLiteral("nowindows.pdf")), 0);
    const QString page = reportEngine().pageTexts().value(0);
    EXPECT_TRUE(page.contains(QStringLiteral("There are no window or envelope results recorded!")));
    // Looks for captions and a value that belong to window rows, to show that the message replaces
    // the rows and does not just precede them.
    for (const char* absent : {"X min", "Entry X", "Block Value", "87.5 %"})
        EXPECT_FALSE(page.contains(QString::fromLatin1(absent))) << absent;
}

TEST_F(ProtocolJobTest, AnUnreadableFileEndsTheJobWithAReport)
{
    const QString good = Write(FillWritableCycle, QStringLiteral("good.qpo"));
    const QString garbage = QDir(folder).filePath(QStringLiteral("garbage.qpo"));
    // Has a valid section and key, so it can be parsed as settings text and has to be refused for
    // not being a protocol.
    ASSERT_TRUE(Overwrite(garbage, "no protocol at all\r\n[BASIC]\r\nCaption=x\r\n"));
    const QString missing = QDir(folder).filePath(QStringLiteral("missing.qpo"));
    // The loader alone: false, the records' picture left empty of a curve, the file named.
    QString checksum = QStringLiteral("before");
    // Filled beforehand, so that the empty checksum after the call shows that the loader cleared
    // it.
    QString creator = QStringLiteral("before");
    EXPECT_FALSE(fkt_ReportLoadProtocolFile(missing, checksum, creator));
    EXPECT_TRUE(checksum.isEmpty());
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].message.contains(QStringLiteral("missing.qpo")));
    EXPECT_TRUE(reports[0].message.contains(QStringLiteral("Error occured while loading Measurement Data!")));
    // A first protocol that cannot be read starts no job.
    for (const QString& bad : {missing, garbage}) {
        reports.clear();
        dialogs = 0;
        // The readable second file does not save the job: the first one is loaded before the
        // options dialog is offered.
        EXPECT_EQ(Print({bad, good}, QStringLiteral("none.pdf")), kReportProtocolUnreadable);
        EXPECT_EQ(dialogs, 0);
        EXPECT_EQ(reports.size(), 1);
        // With the first file unreadable, not even an empty PDF is made.
        EXPECT_FALSE(QFile::exists(pdfPath));
    }
    // A later one ends the job after the pages before it, and the job says so.
    reports.clear();
    // The third file is readable but comes after the bad one, so a single page shows that the job
    // stopped there and did not skip ahead.
    EXPECT_EQ(Print({good, garbage, good}, QStringLiteral("cut.pdf")), kReportProtocolUnreadable);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].message.contains(QStringLiteral("garbage.qpo")));
    EXPECT_EQ(reportEngine().pageTexts().size(), 1);
    EXPECT_EQ(PdfPages(test::readFile(pdfPath)), 1);
}

TEST_F(ProtocolJobTest, JobFailuresAreReported)
{
    const QString file = Write(FillWritableCycle, QStringLiteral("job.qpo"));
    // Cancelled: silent.
    ReportEngine::setOptionsDialogHook([](ReportPrintOptions&) { return kReportErrUserAborted; });
    // Called directly and not through Print, because no PDF is expected and the hook has been
    // replaced.
    EXPECT_EQ(fkt_ReportPrintProtocols({file}, nullptr), kReportErrUserAborted);
    // Neither an error report nor a box, since the user ended the job himself.
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(ui->boxes.isEmpty());
    // A PDF file in a folder that is not there: before anything is printed, a box says so, in plain words
    // and without the error trap's text.
    const QString missing = test::tempRoot() + QStringLiteral("/missing/folder");
    // The folder is captured by value, so the hook does not depend on the test's local variable.
    ReportEngine::setOptionsDialogHook([missing](ReportPrintOptions& options) {
        options.destination = kReportDestPdf;
        options.pdfFile = missing + QStringLiteral("/x.pdf");
        return 0;
    });
    EXPECT_EQ(fkt_ReportPrintProtocols({file}, nullptr), kReportErrOutputPlace);
    EXPECT_TRUE(reports.isEmpty()) << (reports.isEmpty() ? "" : reports[0].message.toStdString());
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, TextWith(9712, QDir::toNativeSeparators(missing), QStringLiteral("x.pdf")));
    // The mask picks the icon bits out of the box's style, so the choice of buttons does not
    // matter here.
    EXPECT_EQ(ui->boxes[0].style & 0x70, vbExclamation);
    // The job must not create the folder to make the path fit.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

/// The widest text of a quantity the instrument can give (-99999 to 99999, with the decimals of its band).
float WidestPrintedValue()
{
    // Compares the lengths of the formatted texts and not the numbers. At equal length the earlier
    // candidate stays, as the comparison asks for a longer one.
    float widest = -99999.0F;
    // One candidate for each number of digits before the point, all negative so that the sign adds
    // to the width.
    for (const float v : {-99999.0F, -9999.999F, -999.9999F, -99.99999F, -9.999999F})
        if (fkt_FormatSngToStr(v, true, false, false, false, false).size()
            > fkt_FormatSngToStr(widest, true, false, false, false, false).size())
            widest = v;
    return widest;
}

// The print-out as its reader sees it, in each language: three windows of each kind with both their
// sides, the envelope, trend and clinch parts, every value the widest the instrument gives with the
// widest unit a user may give (four letters), every name at its longest: nothing overlaps, is cut, runs
// into its neighbour or is broken within a word.
TEST_F(ProtocolJobTest, ReadsWholeInEveryLanguageWithTheLongestValues)
{
    const float wide = WidestPrintedValue();
    // Starts from the writable cycle and overwrites it, because the writer needs the rest of the
    // records filled as well.
    const auto fill = [wide] {
        FillWritableCycle();
        MeasCycleData& c = measCycleData();
        c.strUnitX = QStringLiteral("WWWW");
        c.strUnitY = QStringLiteral("WWWW");
        // A curve across the whole range, so that the windows find their extremes at its ends.
        c.sngKx = c.sngKy = 99999.0F / 32767.0F;
        for (int i = 1; i <= c.intReceivedCount; ++i) {
            // Steps of 131 take X from -32767 to 32602 over 500 points, which still fits into 16
            // bits. Y runs the opposite way.
            c.intRawX(i) = static_cast<int16_t>(-32767 + (i - 1) * 131);
            c.intRawY(i) = static_cast<int16_t>(32767 - (i - 1) * 131);
            // The curve is computed again from the raw numbers, so that the record and the stored
            // raw data agree.
            c.sngCurveX(i) = c.intRawX(i) * c.sngKx;
            c.sngCurveY(i) = c.intRawY(i) * c.sngKy;
        }
        c.strWindowResult = {QStringLiteral("NIO"), QStringLiteral("NIO"), QStringLiteral("NIO")};
        c.strWindowStatus = {QStringLiteral("100.0"), QStringLiteral("100.0"), QStringLiteral("100.0")};
        // The three lists are read by the same index: the block window is entered from below and
        // left at the top.
        const char* const kinds[] = {"BLOCK", "DURCH", "ONLINE"};
        const char* const entries[] = {"UNTEN", "RECHTS", "LINKS"};
        const char* const exits[] = {"OBEN", "UNTEN", "RECHTS"};
        for (int i = 0; i < 3; ++i) {
            ProgramWindowSettings& w = programModel().Windows[i];
            w.FTYP = QString::fromLatin1(kinds[i]);
            w.FEIN = QString::fromLatin1(entries[i]);
            w.FAUS = QString::fromLatin1(exits[i]);
            // Two pairs of limits, each from the widest text up to the top of the range.
            w.FGRZ1 = w.FGRZ3 = wide;
            w.FGRZ2 = w.FGRZ4 = 99999.0F;
            c.intWindowHasPoints[i] = -1;
            c.sngEntryX[i] = c.sngEntryY[i] = c.sngExitX[i] = c.sngExitY[i] = wide;
            c.sngWindowMinX[i] = c.sngWindowMinY[i] = c.sngWindowMaxX[i] = c.sngWindowMaxY[i] = wide;
        }
        c.sngEnvelopeNio1 = c.sngEnvelopeNio2 = c.sngTrendNio1 = c.sngTrendNio2 = wide;
        c.bytEnvelopeStatus = 100;
        c.intTrendStatus = 100;
        programModel().RBWE = programModel().BPWE = wide;
        programModel().RBGR1 = programModel().RBGR2 = programModel().RBGR3 = programModel().RBGR4 = wide;
        programModel().BPBE = 1;
        ProtocolHeader& h = protocolHeader();
        h.strDeviceText = test::LongestName(32);
        h.strComponent = test::LongestName(32);
        h.strBatch = test::LongestName(32);
        h.strGroupCaption = test::LongestName(32);
        deviceList().slot(0).strCaption = test::LongestName(32);
        h.strSerialNo = QStringLiteral("99999999");
        // The slot received the short number in FillWritableCycle, so it has to be set again along
        // with the header.
        deviceList().slot(0).strSerialNo = h.strSerialNo;
        deviceList().slot(0).intProgramNo = 9999;
        deviceList().slot(0).strProgramName = test::LongestName(20);
    };
    PrintoutOptions& o = printoutOptions();
    o.strCompany = test::LongestName(55);
    o.strName = test::LongestName(55);
    appSettings().strUsername = test::LongestName(32);
    // Findings of the four languages are gathered and checked once at the end, so that one run
    // shows them together.
    QStringList findings;
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        reportEngine().setLanguage(offset == kTextOffsetGerman ? 0 : 1);
        o.strDescription = test::LongestName(55);
        o.strNote = test::LongestName(65);
        const QString language = test::LanguageSuffix(offset);
        const QString file = Write(fill, QStringLiteral("99999999_9999.qpo"));
        ASSERT_EQ(Print({file}, QStringLiteral("report_protocol_longest_%1.pdf").arg(language)), 0);
        findings += test::AuditReportLayout(reportEngine(), QStringLiteral("Protocol"), language);
    }
    intTextOffset() = kEnglish;
    EXPECT_LAYOUT_CLEAN(findings);
}

}  // namespace
}  // namespace tormelle
