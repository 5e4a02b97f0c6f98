// The parameter report: the steps a job runs for several choices of pages, the fields of the lines
// in both languages with the edge values of the stored forms, the state from program to program and
// from job to job, its failures, and whole jobs from the print dialog into PDF.

#include "ReportTestSupport.h"
#include "common/LayoutAudit.h"
#include "common/ReportLayoutAudit.h"
#include "common/TestSupport.h"

#include "records/AppSettings.h"
#include "records/ParameterPrintout.h"
#include "reportengine/ReportEngine.h"
#include "reports/frmPrintParameter.h"
#include "reports/modReportJob.h"
#include "reports/modReportParameter.h"
#include "settings/modIniEngine.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modText.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <map>

namespace tormelle::test {
namespace {

// Runs the parameter report against one stored parameter file and compares what it defines, prints
// and reports. SetUp writes this text to a temporary file, Choose marks the parts to print, and a
// test then either walks the steps itself with RunSteps or starts a whole job through
// fkt_ReportPrintoutParameterExt or the dialog. Steps 3 to 44 belong to the general part, and step
// 45 + 70 * n decides on program n, so program 4 starts at 325; step 610 is the last. The choice,
// the report state and the engine are shared by the whole process, which is why SetUp resets state
// before each test.
const QByteArray kFixture =
    "[COMMON]\r\nDATE=15.12.2026\r\nSERN=20240001\r\nSTAN=Press 1\r\nINFO=V2.01,20240001,01.01.2024\r\n"
    "ACTHOG_ILJR=4\r\nWIAE=Dgpsxs14\r\nUSBO_BWYJC=1\r\nBHBT_VADRF=9\r\nIGRN=Y2\r\nMUOO=5\r\nFQNB=AG\r\n"
    "[PROFIBUS]\r\nPBAD=3\r\nPBUE=1\r\n"
    "[ETHERNET]\r\nMACA=00-11-22-33-44-55-66-77-88\r\nIPVE=1.05\r\nIPEX=C0A80101,FFFFFF00,C0A801FE,30\r\n"
    "HOST=1,C0A8010A,0,0,0,0\r\n"
    "[PROGRAM1]\r\nPNAM=Rivet left\r\nDATE=14.12.2026\r\nEINX=1\r\nEINY=2\r\nXNOR_STATE=1\r\nXNOR_VOLT=10\r\n"
    "YDMS_STATE=1\r\nYDMS_EXCITATION=2.5\r\nYDMS_RATING=2.0\r\nYDMS_END=10\r\nYDMS_USE=8\r\nINVX=0\r\nINVY=1\r\n"
    "SKAX=0,100\r\nSKAY=-5,50\r\nKALX=0,10\r\nKALY=0,2\r\nMFKT=Y=F(T)\r\nRAST=0.5\r\nBZUG=TRIGGER\r\nTRGP=1.25\r\n"
    "STMD=INTERNX\r\nSTSP=1.5,20\r\nSTWX=3\r\nFTYP1=BLOCK\r\nFTYP3=ONLINE\r\nFGRZ1=1.5,3,0.5,2\r\nFGRZ3=4,5,6,7\r\n"
    "FEIN1=LINKS\r\nFAUS1=RECHTS\r\nFSTX=10,20,30,40\r\nHKRV=1\r\nHDEY=0.25\r\nHXGR=1,9\r\nTREN=3\r\nTDEY=0.1\r\n"
    "TGEW=5\r\nCLIN=1\r\nFRBD=1\r\nRBFU=1\r\nBPFU=0\r\nRBWE=1.23456\r\nRBBE=1\r\nDSTX=5,6\r\nRBGR=1,2,3,4\r\n"
    "BPYS=2.5\r\nSCHA=X,12.3456,ABS\r\nSCHB=Y,5,ABS\r\nMFRE_MESS1=1\r\nMFRE_MESS2=0\r\nMFRE_MESS5=1\r\nMRED=4\r\n"
    "[PROGRAM4]\r\nPNAM=Clinch\r\nDATE=13.12.2026\r\nMFKT=Y=F(X)\r\nRAST=0.5\r\nYPIE=100pC\r\nSTAR=Y\r\n"
    "[PROGRAM2]\r\nPNAM=Press fit\r\nMpDescription=Bearing seat\r\nBDEX=Turns\r\nBDEY=Nm\r\nEINX=1\r\nEINY=2\r\n"
    "TRAX=1\r\nTRAY=0\r\nFILX=OFF\r\nFILY=1000\r\nUKPT=XMAX\r\nSTMD=INTERNY\r\nSTSY=2,30\r\nSTTX=4\r\nSTTY=6\r\n"
    "FTYP2=BLOCK\r\nFGRZ2=1,2,3,4\r\nHKRV=1\r\nHDEY=0.5\r\nHSTX=15\r\nTREN=1\r\nTSTX=25\r\nMFRE_MESS7=1\r\n"
    "MFRE_MESS8=0\r\n"
    "[PROGRAM3]\r\nPNAM=Off\r\nHKRV=0\r\nHDEY=0.5\r\nSTAR=X+Y\r\nSTMD=EXTERN\r\nSTSP=1,2\r\n"
    "[PROGRAM6]\r\nPNAM=Empty\r\nTGEW=6\r\nTDEY=1\r\nYDMS_STATE=7\r\n";

using Fields = std::map<QString, QString>;

// Keeps the result of the last RunSteps beside the path of the fixture file, so a test can ask for
// any field of any step after the run has ended.
class ParameterReportTest : public ReportDefinerTest {
protected:
    // The choice of parts and the carried report state outlive a test, so both are reset before
    // the file name and the signature text are set. That signature text is what step 7 and, for
    // program 2, step 187 print.
    void SetUp() override
    {
        ReportDefinerTest::SetUp();
        resetParameterPrintout();
        resetParameterReportState();
        file = writeTempFile(QStringLiteral("parameter/fixture.txt"), kFixture);
        // The file has just been rewritten, so whatever the engine holds for this path has to go
        // before a step reads from it.
        IniEngine::instance().invalidate(file);
        parameterPrintout().labFullFilename = file;
        parameterPrintout().labSignatureInfoValue = QStringLiteral("Not found");
    }

    // Replaces the whole choice: each entry becomes 0 and the listed ones -1. Entries 0 to 7 are
    // the programs and 8 is the general part. The order of the list has no effect, so {8, 1, 4}
    // prints the general part first and then programs 1 and 4. Indexes are not checked here.
    static void Choose(std::initializer_list<int> entries)
    {
        parameterPrintout().intPrintoutSelection.fill(0);
        for (int entry : entries)
            parameterPrintout().intPrintoutSelection[static_cast<size_t>(entry)] = -1;
    }

    /// Runs the steps as the job does (step 1 before the job, then 1 on, one more after every call)
    /// and keeps the 21 fields of every step, the jumps ("45>115") and the page breaks ("!").
    QString RunSteps()
    {
        // Steps jumped over in this run must have no entry left from an earlier one, because tests
        // look at the number of steps and at the last one.
        steps.clear();
        QStringList trace;
        int16_t step = 1;
        int32_t percent = 0;
        int32_t finished = 0;
        // Only the effect of this call counts, nothing of it is recorded. The step goes in by
        // reference and may come back changed, so it is set to 1 again before the loop.
        fkt_ReportPrintoutParameter(file, step, percent, finished);
        step = 1;
        while (finished == 0) {
            // The call reports a jump by changing step, so the number it was called with is kept
            // as the key for the results.
            const int16_t called = step;
            // Emptied before each call so that a "P" found afterwards belongs to this step and not
            // to an earlier one.
            definitions.clear();
            // A return of 0 means the step failed. It ends the loop like the finished flag does,
            // but the fields of the failed step are still recorded below.
            if (fkt_ReportPrintoutParameter(file, step, percent, finished) == 0)
                finished = 1;
            // With programs 1 and 4 chosen, the call for 45 comes back with 115 and gives
            // "45>115"; the increment below makes 116 the next call. A page break shows up here
            // only if its step also jumps: {8, 0, 7} prints three pages but has a single "!",
            // because program 0 follows the general part without a jump.
            if (called > 1 && step != called)
                trace << QStringLiteral("%1>%2%3").arg(called).arg(step).arg(definitions.contains(QStringLiteral("P")) ? "!" : "");
            Fields& fields = steps[called];
            for (const auto& [name, value] : reportEngine().fields().asKeyValueRange())
                fields[name] = value.contents;
            percents[called] = percent;
            ++step;
        }
        return trace.join(QLatin1Char(' '));
    }

    // Keyed by the step number passed in, not by the one a jump returned.
    std::map<int, Fields> steps;
    // Unlike steps, this is not emptied by RunSteps, so read only steps that the latest run has
    // called.
    std::map<int, int32_t> percents;
    QString file;
};

TEST_F(ParameterReportTest, StepsAndPageBreaksForSeveralChoices)
{
    // One choice of parts with the jumps it must cause and the pages the real job must print.
    struct Case {
        std::initializer_list<int> chosen;
        const char* trace;
        int pages;
    };
    // In the first row, 45>115 skips program 0, 185>325 skips programs 2 and 3, and 395>610 ends
    // the report after program 4. Without the general part, 2>44 passes over its lines and the
    // first program gets no page break, since nothing has been printed before it.
    const Case cases[] = {
        {{8, 1, 4}, "45>115! 185>325! 395>610", 3},
        {{1, 4}, "2>44 45>115 185>325! 395>610", 2},
        {{8}, "45>610", 1},
        {{7}, "2>44 45>535", 1},
        {{8, 0, 7}, "115>535!", 3},
    };
    for (const Case& c : cases) {
        Choose(c.chosen);
        EXPECT_EQ(RunSteps(), QLatin1String(c.trace));
        // A jump to 610 means 610 itself is never called, because RunSteps adds one after each
        // call. Without such a jump the count has to arrive there: after program 7, which starts
        // at 535, the steps simply run on to 610.
        EXPECT_TRUE(steps.rbegin()->first == 610 || QLatin1String(c.trace).endsWith(QLatin1String(">610")));
        ReportDefinerTest::definitions.clear();
        PrintIntoPdf(QStringLiteral("steps.pdf"));
        // The same choice now goes through the real job, so the page breaks seen in the trace are
        // checked against the pages that were actually laid out.
        ASSERT_EQ(fkt_ReportPrintoutParameterExt(nullptr), 0);
        EXPECT_EQ(reportEngine().pageTexts().size(), c.pages) << c.trace;
    }
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(ParameterReportTest, PercentFinishedFlagAndTheTwentyOneFieldsAtEveryStep)
{
    // With all nine parts chosen nothing is skipped, so each number from 1 to 610 must appear as a
    // called step.
    Choose({8, 0, 1, 2, 3, 4, 5, 6, 7});
    RunSteps();
    EXPECT_EQ(percents[1], 0);
    // The percentage is the step's share of 610, here 305 / 610.
    EXPECT_EQ(percents[305], 50);
    EXPECT_EQ(percents[610], 100);
    EXPECT_EQ(percents[3], 0);  // 0.49 rounds down
    EXPECT_EQ(steps.size(), 610U);
    for (const auto& [step, fields] : steps)
        EXPECT_EQ(fields.size(), 21U) << step;
    // The last definitions of a step are the line fields in their order.
    int16_t step = 40;
    int32_t percent = 0;
    int32_t finished = 0;
    definitions.clear();
    ASSERT_EQ(fkt_ReportPrintoutParameter(file, step, percent, finished), -1);
    QStringList names;
    // An entry reads like "F TBL_P1=text". Taking the part before the equals sign and dropping two
    // characters leaves "TBL_P1". The whole list is compared, so this step may define nothing
    // besides the line fields.
    for (const QString& d : std::as_const(definitions))
        names << d.section(QLatin1Char('='), 0, 0).mid(2);
    QStringList expected;
    for (const char* name : kParameterLineFields)
        expected << QLatin1String(name);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(finished, 0);
}

TEST_F(ParameterReportTest, PageVariablesOfStepOne)
{
    Choose({8, 1, 4});
    appSettings().strCompany = QStringLiteral("Acme");
    int16_t step = 1;
    int32_t percent = 0;
    int32_t finished = 0;
    ASSERT_EQ(fkt_ReportPrintoutParameter(file, step, percent, finished), -1);
    QStringList names;
    // The page break entry is a bare "P" with no name to cut out, so it is kept as it stands. It
    // has to come last: the page variables must be defined before the page begins.
    for (const QString& d : std::as_const(definitions))
        if (d.startsWith(QLatin1String("V ")) || d == QLatin1String("P"))
            names << (d == QLatin1String("P") ? d : d.section(QLatin1Char('='), 0, 0).mid(2));
    EXPECT_EQ(names, (QStringList{"Z_LOGO", "T_HEADER", "T_FOOTNOTETEXT", "T_PAGE", "T_PAGE_OF", "T_PAGE_COUNT",
                                  "T_COMPANY_NAME", "T_TORMELLE", "T_TORMELLE_VERSION", "T_FILE_NAME", "T_DATE", "P"}));
    const auto& v = reportEngine().variables();
    EXPECT_EQ(v["T_HEADER"].contents, QStringLiteral("Device Parameter Settings TARVENTIS 4720"));
    // One page each for the general part, program 1 and program 4, known at step 1 before any line
    // has been printed.
    EXPECT_EQ(v["T_PAGE_COUNT"].contents, QStringLiteral("3"));
    EXPECT_EQ(v["T_COMPANY_NAME"].contents, QStringLiteral("Acme"));
    EXPECT_EQ(v["T_TORMELLE_VERSION"].contents, QStringLiteral("Version V") + QStringLiteral("%1.%2.%3").arg(TORMELLE_VERSION_MAJOR).arg(TORMELLE_VERSION_MINOR).arg(TORMELLE_VERSION_PATCH));
    EXPECT_EQ(v["Z_LOGO"].kind, kReportKindPictureFile);
}

// One expected cell: the step that prints it, the field, and its text in English and German. The
// texts are UTF-8 because the German ones contain umlauts, so they must be read with fromUtf8.
struct Expect {
    int step;
    const char* field;
    const char* en;
    const char* de;
};

// Program 1 prints from step 115 (70 added to the steps of program 0).
const Expect kLines[] = {
    {6, "TBL_P5_2", "15.12.2026", "15.12.2026"},
    {7, "TBL_P5_2", "Not found", "Not found"},
    {10, "TBL_P1", "TARVENTIS 4720 Info", "TARVENTIS 4720 Info"},
    {10, "TBL_P5_2", "V2.01", "V2.01"},
    {11, "TBL_P5_1", "TARVENTIS 4720-SN", "TARVENTIS 4720-SN"},
    {12, "TBL_P5_2", "Station Press 1", "Station Press 1"},
    {13, "TBL_P5_2", "01.01.2024", "01.01.2024"},
    {14, "TBL_P5_2", "______________  (note if desired)", "______________  (ggf. eintragen)"},
    {15, "TBL_P5_1", "User Password", "Benutzerpasswort"},
    {16, "TBL_P5_2", "", ""},  // PASP holds no 0 or 1
    {17, "TBL_P5_2", "On", "Ein"},
    {18, "TBL_P5_2", "Off", "Aus"},
    {19, "TBL_P1", "", ""},
    {25, "TBL_P5_1", "Menu (Depending on Program)", "Menü (Programmabhängig)"},
    {30, "TBL_P9_2", "3", "3"},
    {31, "TBL_P9_2", "On", "Ein"},
    {34, "TBL_P5_2", "00-11-22-33-44-55-66", "00-11-22-33-44-55-66"},  // 20 characters
    {36, "TBL_P5_2", "192.168.1.1", "192.168.1.1"},
    {37, "TBL_P5_2", "255.255.255.0", "255.255.255.0"},
    {38, "TBL_P5_2", "192.168.1.254", "192.168.1.254"},
    {39, "TBL_P5_2", "30", "30"},
    {40, "TBL_P5_1", "Host IP Limitation 1", "Host-IP Beschränkung 1"},
    {40, "TBL_P5_2", "192.168.1.10  /  On", "192.168.1.10  /  Ein"},
    {41, "TBL_P5_2", "0.0.0.0  /  Off", "0.0.0.0  /  Aus"},
    {42, "TBL_P5_2", "0.0.0.0  /  Off", "0.0.0.0  /  Aus"},
    {116, "TBL_P1", "Settings Program 1", "Einstellung Programm 1"},
    {121, "TBL_P6_2", "mm", "mm"},
    {121, "TBL_P6_3", "kN", "kN"},
    {121, "TBL_P3_2", "Channel X", "Kanal X"},
    {122, "TBL_P6_2", "Standard Signal", "Normsignal"},
    {122, "TBL_P6_3", "Strain Gage", "DMS"},
    {123, "TBL_P6_2", "10 V", "10 V"},
    {123, "TBL_P6_3", "", ""},
    {124, "TBL_P6_3", "2.5 V", "2,5 V"},
    {125, "TBL_P6_3", "2.000 mV/V", "2,000 mV/V"},
    {126, "TBL_P6_1", "Nominal Range / Used Range", "Endwert / Nutzbereich"},
    {126, "TBL_P6_3", "10.00 kN / 8.000 kN", "10,00 kN / 8,000 kN"},
    {127, "TBL_P6_2", "Off", "Aus"},
    {130, "TBL_P6_2", "0.000 mm", "0,000 mm"},
    {130, "TBL_P6_3", "-5.000 kN", "-5,000 kN"},
    {131, "TBL_P6_3", "50.00 kN", "50,00 kN"},
    {132, "TBL_P6_2", "0.000 V", "0,000 V"},
    {133, "TBL_P6_3", "2.000 mV/V", "2,000 mV/V"},
    {135, "TBL_P9_2", "y=f(t)", "y=f(t)"},
    {136, "TBL_P9_2", "0.500 ms", "0,500 ms"},
    {138, "TBL_P6_1", "Reference / Trigger Point", "Bezug / Trigger Punkt"},
    {138, "TBL_P6_3", "1.250 kN", "1,250 kN"},
    {142, "TBL_P6_2", "1.500 mm", "1,500 mm"},
    {142, "TBL_P6_3", "20.00 mm", "20,00 mm"},
    {144, "TBL_P7_2", "3.000 mm", "3,000 mm"},
    {144, "TBL_P7_3", " ", " "},
    {147, "TBL_P4_3", "Type 2: Off", "Typ 2: Aus"},
    {147, "TBL_P7_2", "1.500 mm", "1,500 mm"},
    {147, "TBL_P7_4", "4.000 mm", "4,000 mm"},
    {149, "TBL_P7_1", "Limit Y-min", "Grenze Y-min"},
    {150, "TBL_P7_4", "7.000 kN", "7,000 kN"},
    {151, "TBL_P7_2", "Left / Right", "Links / Rechts"},
    {151, "TBL_P7_4", "Left / Right", "Links / Rechts"},
    {152, "TBL_P7_2", "10 %", "10 %"},
    {152, "TBL_P7_3", "", ""},
    {152, "TBL_P7_4", "30 %", "30 %"},
    {154, "TBL_P9_2", "0.250 kN", "0,250 kN"},
    {155, "TBL_P6_3", "9.000 mm", "9,000 mm"},
    {157, "TBL_P9_2", "Envelope: On ;    Online Window: Off ;    Block Window: On",
     "Hüllkurve: Ein ;    Onlinefenster: Aus ;    Blockfenster: Ein"},
    {158, "TBL_P6_3", "1/17  (5)", "1/17  (5)"},
    {160, "TBL_P9_2", "On", "Ein"},
    {162, "TBL_P3_2", "RBT", "RBD"},
    {163, "TBL_P3_2", "RBT: On", "RBD: Ein"},
    {163, "TBL_P3_3", "TMT: Off", "BPD: Aus"},
    {163, "TBL_P7_2", "1.23456 mm", "1,23456 mm"},
    {164, "TBL_P7_1", "Evaluation / NOK-Statistic", "Bewertung / NIO-Statistik"},
    {164, "TBL_P7_2", "On / 5 %", "Ein / 5 %"},
    {165, "TBL_P7_2", "1 mm / 4 mm", "1 mm / 4 mm"},
    {166, "TBL_P7_2", "2 mm / 3 mm", "2 mm / 3 mm"},
    {167, "TBL_P7_1", "Threshold", "Schwelle"},
    {167, "TBL_P7_3", "2.50 kN", "2,50 kN"},
    {170, "TBL_P7_2", "X", "X"},
    {170, "TBL_P7_3", "12.34 mm", "12,34 mm"},
    {170, "TBL_P7_4", "Absolute", "Absolut"},
    {171, "TBL_P7_2", "Y", "Y"},
    {171, "TBL_P7_3", "5.000 kN", "5,000 kN"},
    {173, "TBL_P7_1", "Measure Menu", "Messmenü"},
    {173, "TBL_P7_2", "M 1: On", "M 1: Ein"},
    {173, "TBL_P7_3", "M 2: Off", "M 2: Aus"},
    {174, "TBL_P7_1", "", ""},
    {174, "TBL_P7_3", "M 5: On", "M 5: Ein"},
    {183, "TBL_P9_2", "Transmission of every 4th measurement curve value.", "Jeder 4. Wert der Messkurve wird übertragen."},
    // Program 4 (from 325): a piezo sensor, no EINY (the units of program 1 go on).
    {332, "TBL_P6_3", "Piezo", "Piezo"},
    {333, "TBL_P6_3", "100 nC", "100 nC"},
    {346, "TBL_P9_2", "0.500 mm", "0,500 mm"},
    {350, "TBL_P9_2", "X", "X"},
    {357, "TBL_P7_2", "Off", "Aus"},
    {357, "TBL_P7_1", "State", "Status"},
    {357, "TBL_P4_2", "Type 1 ", "Typ 1 "},
};

// Some rows show how stored values are changed. C0A80101 is read as four hexadecimal bytes and
// prints as 192.168.1.1. 12.3456 prints as 12.34, cut and not rounded. RBGR=1,2,3,4 is paired from
// outside in, as 1 / 4 and 2 / 3. RAST=0.5 prints in ms for program 1, which measures over time,
// but in mm for program 4, which measures over X. The second value of FSTX stays blank at step 152
// while type 2 is off.
TEST_F(ParameterReportTest, LinesInBothLanguages)
{
    for (bool german : {false, true}) {
        UseLanguage(german);
        // Program 4 must run in the same job after program 1, since it stores no EINX or EINY and
        // its rows expect the units set there.
        Choose({8, 1, 4});
        RunSteps();
        // Looking up a step that was never called gives an empty string, so a row with text also
        // proves that its step ran.
        for (const Expect& e : kLines)
            EXPECT_EQ(steps[e.step][QLatin1String(e.field)], QString::fromUtf8(german ? e.de : e.en))
                << e.step << " " << e.field << (german ? " de" : " en");
        // Goes through all recorded fields and not just the expected ones, so a password would be
        // found in whatever column it turned up.
        for (const auto& [step, fields] : steps)
            for (const auto& [name, value] : fields)
                EXPECT_FALSE(value.contains(QLatin1String("Secret77"))) << "a stored password is never printed";
    }
    EXPECT_TRUE(reports.isEmpty()) << (reports.isEmpty() ? "" : reports[0].message.toStdString());
}

// Programs 2 (from step 185) and 3 (from 255), each printed alone: the settings program 1 has not.
const Expect kRarerLines[] = {
    {187, "TBL_P5_2", "Not found", "Not found"},
    {188, "TBL_P5_2", "Press fit", "Press fit"},
    {189, "TBL_P5_2", "Bearing seat", "Bearing seat"},
    {190, "TBL_P6_2", "Turns", "Turns"},
    {190, "TBL_P6_3", "Nm", "Nm"},
    {198, "TBL_P6_2", "On", "Ein"},
    {198, "TBL_P6_3", "Off", "Aus"},
    {199, "TBL_P6_2", "OFF", "OFF"},
    {199, "TBL_P6_3", "1000", "1000"},
    {209, "TBL_P9_2", "X-Max", "X-Max"},
    {211, "TBL_P9_2", "Internal-Y", "Intern-Y"},
    {212, "TBL_P6_2", "2.000 kN", "2,000 kN"},
    {212, "TBL_P6_3", "30.00 kN", "30,00 kN"},
    {215, "TBL_P7_2", "4.000 mm", "4,000 mm"},
    {215, "TBL_P7_3", "6.000 kN", "6,000 kN"},
    {218, "TBL_P7_3", "2.000 mm", "2,000 mm"},
    {226, "TBL_P9_2", "15 %", "15 %"},
    {229, "TBL_P9_2", "25 %", "25 %"},
    {245, "TBL_P7_2", "M 7: On", "M 7: Ein"},
    {245, "TBL_P7_3", "M 8: Off", "M 8: Aus"},
    {280, "TBL_P9_2", "X+Y", "X+Y"},
    {282, "TBL_P6_2", "", ""},
    {294, "TBL_P9_1", "State", "Status"},
    {294, "TBL_P9_2", "Off", "Aus"},
};

// Each program is printed in a run of its own, so no unit or other value can carry over from one
// to the other. Program 3 shows that stored values stay blank when their mode does not use them:
// STSP=1,2 is present, but with STMD=EXTERN step 282 prints nothing.
TEST_F(ParameterReportTest, LinesOfTheRarerSettingsInBothLanguages)
{
    for (bool german : {false, true}) {
        UseLanguage(german);
        std::map<int, Fields> both;
        for (int program : {2, 3}) {
            Choose({program});
            RunSteps();
            // Keeps 186 to 255 of the run for program 2 and 256 to 325 of the run for program 3.
            // The steps common to both runs, such as 1 and 2, are dropped, so one run cannot
            // overwrite lines of the other.
            for (const auto& [step, fields] : steps)
                if (step > 185 + 70 * (program - 2) && step <= 255 + 70 * (program - 2))
                    both[step] = fields;
        }
        for (const Expect& e : kRarerLines)
            EXPECT_EQ(both[e.step][QLatin1String(e.field)], QString::fromUtf8(german ? e.de : e.en))
                << e.step << " " << e.field << (german ? " de" : " en");
    }
    EXPECT_TRUE(reports.isEmpty()) << (reports.isEmpty() ? "" : reports[0].message.toStdString());
}

// Program 6 stores no units, so whatever unit appears beside its values comes from the state. That
// makes it the probe for both halves of the rule.
TEST_F(ParameterReportTest, StateStartsEmptyInEachJobAndCarriesOverWithinOne)
{
    // Program 6 alone after a job that printed program 1: no units of that job.
    Choose({1});
    RunSteps();
    // The unit is still there after the job has ended. The next run has to clear it itself, as
    // nothing between the two runs does so.
    EXPECT_EQ(parameterReportState().strUnitY, QStringLiteral("kN"));
    Choose({6});
    RunSteps();
    // 465 is where program 6 starts, while 88 and 45 are the line and the start in the numbering
    // of program 0, giving step 508. The same line of program 1 is step 158. With an empty unit
    // the blank after the number remains.
    EXPECT_EQ(steps[465 + 88 - 45][QStringLiteral("TBL_P6_2")], QStringLiteral("1.000 "));
    EXPECT_EQ(steps[465 + 88 - 45][QStringLiteral("TBL_P6_3")], QStringLiteral("1/16  (6)"));
    // YDMS_STATE 7 ends the sensor line after its label.
    EXPECT_EQ(steps[465 + 52 - 45][QStringLiteral("TBL_P6_1")], QStringLiteral("Sensor Type"));
    // Step 472 prints only its label here. The unknown state must not leave text in the value
    // column.
    EXPECT_EQ(steps[465 + 52 - 45][QStringLiteral("TBL_P6_3")], QString());
    // Programs 1 and 6 in one job: program 6 prints with the units of program 1.
    Choose({1, 6});
    RunSteps();
    EXPECT_EQ(steps[465 + 88 - 45][QStringLiteral("TBL_P6_2")], QStringLiteral("1.000 kN"));
}

// Checks three ways of failing: a stored value a step cannot take apart, a field the engine
// refuses, and the first of these inside a complete job.
TEST_F(ParameterReportTest, Failures)
{
    Choose({8});
    // INFO without its two commas: the step fails, reports and ends the call.
    const QString broken = writeTempFile(QStringLiteral("parameter/broken.txt"), "[COMMON]\r\nINFO=12345678\r\n");
    IniEngine::instance().invalidate(broken);
    int16_t step = 1;
    int32_t percent = 0;
    int32_t finished = 0;
    ASSERT_EQ(fkt_ReportPrintoutParameter(broken, step, percent, finished), -1);
    // Step 1 does not depend on INFO and succeeds. Step 10 prints its first part and is therefore
    // the first place where the missing commas matter.
    step = 10;
    ASSERT_EQ(fkt_ReportPrintoutParameter(broken, step, percent, finished), 0);
    EXPECT_EQ(finished, 1);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].message.contains(QStringLiteral("fkt_ReportPrintoutParameter")));
    EXPECT_EQ(reports[0].number, 9);
    // A refused line field: the empty description, finished, false.
    reports.clear();
    // Back to 0, otherwise the check below would pass on the flag left by the previous failure.
    finished = 0;
    step = 12;
    ReportEngine::setFailingNamesForTest({QStringLiteral("TBL_P8")});
    ASSERT_EQ(fkt_ReportPrintoutParameter(file, step, percent, finished), 0);
    EXPECT_EQ(finished, 1);
    ASSERT_EQ(reports.size(), 1);
    // The description stands between the colon and the full stop and is empty here.
    EXPECT_TRUE(reports[0].message.endsWith(QStringLiteral(": .")));
    // In a job the failed step still prints its line and the job ends without a print-job error.
    reports.clear();
    parameterPrintout().labFullFilename = broken;
    // The list of refused names belongs to the engine and not to this test's calls, so it is
    // emptied before the job; otherwise TBL_P8 would fail there as well and hide the effect of the
    // broken file.
    ReportEngine::setFailingNamesForTest({});
    PrintIntoPdf(QStringLiteral("broken.pdf"));
    EXPECT_EQ(fkt_ReportPrintoutParameterExt(nullptr), 0);
    // Exactly one report, the one from the step itself. The job must not add a second for the same
    // failure.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(QFileInfo(pdfPath).size() > 0);
}

TEST_F(ParameterReportTest, TheJobClearsLeftoversKeepsTheCopyAndSurvivesADamagedDestination)
{
    Choose({8, 1});
    const QString copy = ReportWorkingCopyPath(QStringLiteral("Parameter.lst"));
    // The folder of the working copy may not exist before the first job, and the leftovers are
    // planted there.
    QDir().mkpath(QFileInfo(copy).absolutePath());
    const QStringList leftovers{QStringLiteral("Parameter.lsv"), QStringLiteral("Parameter.~lst"), QStringLiteral("Parameter.lsp")};
    // An ASSERT inside a lambda returns from the lambda only, so a file that cannot be created is
    // marked as a failure while the test goes on.
    auto plant = [&] {
        for (const QString& name : leftovers) {
            QFile f(QFileInfo(copy).absoluteDir().filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    };
    plant();
    // The stored destination should be a number; this text is not one.
    sub_RegistrySaveSetting(QString::fromLatin1(kValueParameterDestination), QStringLiteral("abc"));
    int32_t offered = 0;
    // Stands in for the user in the options dialog: it notes the destination offered, then picks
    // PDF. Returning 0 lets the job continue.
    ReportEngine::setOptionsDialogHook([&](ReportPrintOptions& options) {
        offered = options.destination;
        options.destination = kReportDestPdf;
        options.pdfFile = QDir(tempRoot()).filePath(QStringLiteral("damaged.pdf"));
        return 0;
    });
    ASSERT_EQ(fkt_ReportPrintoutParameterExt(nullptr), 0);
    EXPECT_EQ(offered, kReportDestPrinter) << "a damaged value offers the printer";
    EXPECT_GT(QFileInfo(QDir(tempRoot()).filePath(QStringLiteral("damaged.pdf"))).size(), 0);
    // The choice made in the dialog has replaced the damaged text, so the next job starts from a
    // usable number.
    EXPECT_EQ(fkt_RegistryGetSetting(QString::fromLatin1(kValueParameterDestination), QString()), QStringLiteral("3"));
    EXPECT_TRUE(QFileInfo::exists(copy));
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(copy).absoluteDir().filePath(name))) << qPrintable(name);
    EXPECT_TRUE(reports.isEmpty());

    // The preview: code 2 shows it; cancelling is silent.
    int previews = 0;
    // The comma operator counts the call and then returns 0, so the preview ends without an error.
    ReportEngine::setPreviewHook([&](ReportEngine&) { return ++previews, 0; });
    ReportEngine::setOptionsDialogHook([](ReportPrintOptions& options) { return options.destination = kReportDestPreview, 0; });
    ASSERT_EQ(fkt_ReportPrintoutParameterExt(nullptr), 0);
    EXPECT_EQ(previews, 1);
    ReportEngine::setOptionsDialogHook([](ReportPrintOptions&) { return kReportErrUserAborted; });
    // The code from the dialog comes back unchanged to the caller, which can tell a cancelled job
    // from a failed one, yet neither a report nor a message box appears.
    EXPECT_EQ(fkt_ReportPrintoutParameterExt(nullptr), kReportErrUserAborted);
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(ParameterReportTest, TheDialogPrintsTheWholeReportInBothLanguages)
{
    struct Case {
        bool german;
        const char* pdf;
        QStringList texts;
    };
    const Case cases[] = {
        {false, "report_parameter_en.pdf",
         {"Device Parameter Settings TARVENTIS 4720", "File Info", "Software Version", "192.168.1.1",
          "255.255.255.0", "192.168.1.254", "Settings Program 1", "Settings Program 4", "0.500 ms"}},
        {true, "report_parameter_de.pdf",
         {"Geräteparameter TARVENTIS 4720", "Datei Info", "2,5 V", "0,500 ms", "1/17", "12,34 mm",
          "Hüllkurve: Ein", "Onlinefenster: Aus", "Blockfenster: Ein"}},
    };
    for (const Case& c : cases) {
        UseLanguage(c.german);
        // Decides which programs the dialog treats as present. Programs 2 and 3 are in the file
        // but not marked here, so they must not be printed even though the selection below is
        // filled with -1.
        parameterPrintout().intFileProgramPresent.fill(0);
        for (int entry : {1, 4, 6, 8})
            parameterPrintout().intFileProgramPresent[static_cast<size_t>(entry)] = -1;
        parameterPrintout().intPrintoutSelection.fill(-1);
        frmPrintParameter dialog;
        dialog.fill();
        // The click takes the tick away again, leaving the general part and programs 1 and 4,
        // hence three pages.
        dialog.chkActive[6]->click();  // program 6 not chosen
        PrintIntoPdf(QLatin1String(c.pdf));
        // The click runs the whole job before it returns, so the destination must be set up
        // beforehand and the page texts can be read straight after.
        dialog.cmdOk->click();
        const QStringList pages = reportEngine().pageTexts();
        ASSERT_EQ(pages.size(), 3);
        EXPECT_TRUE(pages[1].contains(c.german ? QStringLiteral("Einstellung Programm 1") : QStringLiteral("Settings Program 1")));
        EXPECT_TRUE(pages[2].contains(c.german ? QStringLiteral("Einstellung Programm 4") : QStringLiteral("Settings Program 4")));
        const QString all = pages.join(QLatin1Char('\n'));
        for (const QString& text : c.texts)
            EXPECT_TRUE(all.contains(text)) << qPrintable(text);
        EXPECT_FALSE(all.contains(QStringLiteral("Secret77")));
        EXPECT_FALSE(all.contains(QStringLiteral("Program 0")));
        EXPECT_GT(QFileInfo(pdfPath).size(), 0);
        KeepPdf(QLatin1String(c.pdf));
    }
    EXPECT_TRUE(reports.isEmpty()) << (reports.isEmpty() ? "" : reports[0].message.toStdString());
}

// The whole report as its reader sees it, in each language, with the longest names and the widest
// values a parameter file holds: nothing overlaps, is cut, runs into its neighbour or is broken within
// a word.
TEST_F(ParameterReportTest, ReadsWholeInEveryLanguageWithTheLongestValues)
{
    // Works on a copy, so the other tests keep the ordinary values.
    QByteArray longest = kFixture;
    const QByteArray wide = "-99999.9";
    const struct {
        const char* from;
        QByteArray to;
    } replacements[] = {
        {"STAN=Press 1", "STAN=" + LongestName(32).toLatin1()},
        {"SERN=20240001", "SERN=99999999"},
        {"PNAM=Rivet left", "PNAM=" + LongestName(20).toLatin1()},
        {"PNAM=Clinch", "PNAM=" + LongestName(20).toLatin1()},
        {"IPEX=C0A80101,FFFFFF00,C0A801FE,30", "IPEX=FFFFFFFF,FFFFFFFF,FFFFFFFF,99999"},
        {"HOST=1,C0A8010A,0,0,0,0", "HOST=1,FFFFFFFF,FFFFFFFF,FFFFFFFF,FFFFFFFF,FFFFFFFF"},
        {"SKAX=0,100", "SKAX=" + wide + "," + wide},
        {"SKAY=-5,50", "SKAY=" + wide + "," + wide},
        {"KALX=0,10", "KALX=" + wide + "," + wide},
        {"KALY=0,2", "KALY=" + wide + "," + wide},
        {"FGRZ1=1.5,3,0.5,2", "FGRZ1=" + wide + "," + wide + "," + wide + "," + wide},
        {"FGRZ3=4,5,6,7", "FGRZ3=" + wide + "," + wide + "," + wide + "," + wide},
        {"HXGR=1,9", "HXGR=" + wide + "," + wide},
        {"RBGR=1,2,3,4", "RBGR=" + wide + "," + wide + "," + wide + "," + wide},
        {"STSP=1.5,20", "STSP=" + wide + "," + wide},
        {"TRGP=1.25", "TRGP=" + wide},
        {"SCHA=X,12.3456,ABS", "SCHA=X," + wide + ",ABS"},
        {"SCHB=Y,5,ABS", "SCHB=Y," + wide + ",ABS"},
    };
    for (const auto& r : replacements) {
        // Guards against edits to the fixture: if a text to be replaced is gone, the test stops
        // here instead of checking the layout with a short value.
        ASSERT_TRUE(longest.contains(r.from)) << r.from;
        longest.replace(r.from, r.to);
    }
    // Written to the path SetUp stored in file, which the printout already points to, so only the
    // engine has to be told about the new content.
    writeTempFile(QStringLiteral("parameter/fixture.txt"), longest);
    IniEngine::instance().invalidate(file);
    QStringList findings;
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        UseLanguage(offset == kTextOffsetGerman);
        // UseLanguage knows only German or not German. The offset is therefore set directly
        // afterwards, which is how French and Italian are reached.
        intTextOffset() = static_cast<int16_t>(offset);
        const QString language = LanguageSuffix(offset);
        parameterPrintout().intFileProgramPresent.fill(0);
        for (int entry : {1, 4, 6})
            parameterPrintout().intFileProgramPresent[static_cast<size_t>(entry)] = -1;
        parameterPrintout().intPrintoutSelection.fill(-1);
        frmPrintParameter dialog;
        dialog.fill();
        const QString pdf = QStringLiteral("report_parameter_longest_%1.pdf").arg(language);
        PrintIntoPdf(pdf);
        dialog.cmdOk->click();
        KeepPdf(pdf);
        ASSERT_GT(QFileInfo(pdfPath).size(), 0) << language.toStdString();
        // Findings are collected over all four languages and judged once at the end, so one run
        // lists the layout problems of each language.
        findings += AuditReportLayout(reportEngine(), QStringLiteral("Parameter"), language);
    }
    EXPECT_TRUE(reports.isEmpty()) << (reports.isEmpty() ? "" : reports[0].message.toStdString());
    EXPECT_LAYOUT_CLEAN(findings);
}

// The setting is read when the dialog is built, so a new dialog is made for each value. The loop
// ends with the setting at 1, which the click further down relies on for a visible button.
TEST_F(ParameterReportTest, DesignerButtonFollowsTheSettingAndOpensTheProgramFolderTemplate)
{
    for (uint8_t designer : {0, 1}) {
        appSettings().bytDesigner = designer;
        frmPrintParameter dialog;
        // The dialog is never shown, so isVisible would be false in both cases. isVisibleTo tells
        // whether the button would appear once the dialog does.
        EXPECT_EQ(dialog.cmdDesigner->isVisibleTo(&dialog), designer != 0);
    }
    UrlCatcher catcher;
    // Catches file links that would otherwise open in the program the desktop assigns to them.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    Choose({8});
    frmPrintParameter dialog;
    dialog.cmdDesigner->click();
    // Removed before the first ASSERT, which may leave the test early, because the handler points
    // to a local object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].toLocalFile(), ReportTemplatePath(QStringLiteral("Parameter.lst")));
    // The button also defines the line fields, with empty contents, although no line is printed.
    EXPECT_TRUE(definitions.contains(QStringLiteral("F TBL_P9_2=")));
}

}  // namespace
}  // namespace tormelle::test
