// The print-out of a parameter file: what the preparation reads (checksum state, date, instrument
// lines, entries), the print dialog's choice, and the print job into a PDF file with one page per
// chosen entry.

#include "DeviceTestSupport.h"
#include "common/LayoutAudit.h"
#include "common/NotAFile.h"
#include "common/TestSupport.h"

#include "paramxfer/modDeviceSettingsFile.h"
#include "paramxfer/modParameterPrintout.h"
#include "records/AppSettings.h"
#include "records/ParameterPrintout.h"
#include "reportengine/ReportEngine.h"
#include "reports/frmPrintParameter.h"
#include "reports/modReportParameter.h"
#include "settings/modChecksum.h"
#include "settings/modIniEngine.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modFile.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Follows a parameter file from its bytes on disk to the printed pages. A test writes the file
// with File(), the preparation reads it into the shared ParameterPrintout record, the dialog
// changes the selection kept there, and the report engine makes one page for an entry still
// selected. In the record's arrays the indexes 0 to 7 are programs and 8 is the basic settings.
// The later tests go through the menu command, where the scripted answers and recorded boxes of ui
// show whether the dialog opened or the file was refused.
const QByteArray kBackup =
    "[COMMON]\r\nSOURCE=0\r\nSERN=20240001\r\nDATE=15.12.2026\r\nSTAN=Press 1\r\nACTIVE_PRGN=3\r\n"
    "INFO=201203,20240001,01.01.2024\r\nTORM=0,1,12,1,0,0,0\r\nLCDK=8\r\nMPAS=Xq7!\r\n"
    "[PROFIBUS]\r\nPBAD=3\r\n"
    "[PROGRAM0]\r\nPNAM=Rivet left\r\nDATE=14.12.2026\r\nKXWE1=0005000A000F\r\nRANZ=3\r\n"
    "[PROGRAM3]\r\nPNAM=Clinch\r\n"
    "[PROGRAM4]\r\nDATE=13.12.2026\r\n";

// Starts from an empty print-out record and a reset report engine, because both are reached
// through global accessors and could carry one test's selection or pages into the next.
class ParameterPrint : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        resetParameterPrintout();
        resetReportEngine();
    }
    void TearDown() override
    {
        // The hook is static and would stay set after the test that installed it, so a later print
        // job would go to that test's PDF file.
        ReportEngine::setOptionsDialogHook({});
        DeviceTest::TearDown();
    }

    // Writes the bytes below print/ in the temporary folder and returns the path. With checksum
    // true a valid checksum entry is then added to the file; with false it stays byte for byte as
    // passed, which the damaged and cut files need.
    static QString File(const QString& name, const QByteArray& bytes, bool checksum)
    {
        const QString path = writeTempFile(QStringLiteral("print/") + name, bytes);
        // Tests write different bytes under the same name (damaged.txt, cut.txt), so what the
        // engine holds for this path has to go before the file is read again.
        IniEngine::instance().invalidate(path);
        if (checksum) {
            EXPECT_EQ(fkt_ToolsSetChecksumEntry(path), -1);
        }
        return path;
    }
};

// Three entries of kBackup count as pages: the basic settings, program 0 and program 3. Program 4
// has a DATE but no PNAM, so intPageCount is 3 and not 4. An entry that is present starts out
// selected, with the value -1.
TEST_F(ParameterPrint, ThePreparationReadsWhatTheFileSaysAboutItself)
{
    const QString path = File(QStringLiteral("backup.txt"), kBackup, true);
    ASSERT_TRUE(fkt_DataPrepareParameterPrintout(path));
    const ParameterPrintout& p = parameterPrintout();
    const QString kind = appPaths().strDeviceKind;
    EXPECT_EQ(p.labSignatureInfoValue, Text(3525));
    EXPECT_EQ(p.labFileDateValue, QStringLiteral("15.12.2026"));
    EXPECT_EQ(p.labFileInfo, kind + "\r\n" + Text(6812) + ": " + Text(6811) + " Press 1\r\n" + TextWith(2806, kind)
                                 + ": 20240001\r\n" + Text(6814) + ": 201203\r\n");
    EXPECT_EQ(p.labFullFilename, path);
    EXPECT_EQ(appSettings().strLastParamFile, path);
    EXPECT_EQ(p.intPageCount, 3);
    EXPECT_EQ(p.intPrintoutSelection[8], -1);
    EXPECT_EQ(p.intPrintoutSelection[0], -1);
    EXPECT_EQ(p.intPrintoutSelection[3], -1);
    EXPECT_EQ(p.intFileProgramPresent[4], 0) << "a DATE without PNAM counts as absent";
    EXPECT_EQ(p.strFileProgramDate[0], QStringLiteral("14.12.2026"));

    // One changed character: the changed state, and the print-out is still offered.
    QByteArray changed = readFile(path);
    // The contrast is altered after the checksum was stored, and the file is written directly, so
    // the stored checksum still belongs to LCDK=8 and no longer fits.
    changed.replace("LCDK=8", "LCDK=9");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(changed);
    f.close();
    ASSERT_TRUE(fkt_DataPrepareParameterPrintout(path));
    EXPECT_EQ(parameterPrintout().labSignatureInfoValue, Text(3524) + " (" + Text(3531) + ")");
    EXPECT_EQ(parameterPrintout().intPageCount, 3);
}

TEST_F(ParameterPrint, MissingChecksumShortDateAndPartialInformation)
{
    struct Case {
        QByteArray bytes;
        QString info;
    };
    const QString kind = appPaths().strDeviceKind;
    // A line is left out when its key is missing. The kind line comes with a serial number or a
    // station name, but not with INFO alone. STAN has 30 characters here and is cut to its first
    // 20, ending at T. With none of the three keys, one replacement text stands there.
    const QList<Case> cases = {
        {"[COMMON]\r\nSERN=77\r\n", kind + "\r\n" + TextWith(2806, kind) + ": 77\r\n"},
        {"[COMMON]\r\nINFO=2012 beta\r\n", Text(6814) + ": 2012 beta\r\n"},
        {"[COMMON]\r\nSTAN=ABCDEFGHIJKLMNOPQRSTUVWXYZ1234\r\n",
         kind + "\r\n" + Text(6812) + ": " + Text(6811) + " ABCDEFGHIJKLMNOPQRST\r\n"},
        {"[OTHER]\r\nX=1\r\n", Text(6815)},
    };
    int n = 0;
    for (const Case& k : cases) {
        // A full date such as 15.12.2026 has ten characters, this one six. No checksum is written,
        // so the state must be the missing one, not the changed one.
        const QString path = File(QStringLiteral("case%1.txt").arg(n++), k.bytes + "[COMMON]\r\nDATE=1.1.24\r\n", false);
        ASSERT_TRUE(fkt_DataPrepareParameterPrintout(path));
        const ParameterPrintout& p = parameterPrintout();
        EXPECT_EQ(p.labFileInfo, k.info);
        EXPECT_EQ(p.labSignatureInfoValue, Text(3523));
        EXPECT_TRUE(p.labFileDate.isEmpty()) << "six characters are no date";
        EXPECT_EQ(p.intPageCount, 0);
        EXPECT_EQ(p.intFileProgramPresent[8], 0);
    }
}

// The count falls from 3 to 0 as the three present entries are clicked off. Entries 8 and 0 are
// then clicked on again while 3 stays off, so the job has two pages, the basic settings first.
TEST_F(ParameterPrint, TheDialogCountsTheChoiceAndPrintsEachEntryOnItsOwnPage)
{
    const QString path = File(QStringLiteral("backup.txt"), kBackup, true);
    ASSERT_TRUE(fkt_DataPrepareParameterPrintout(path));
    frmPrintParameter dialog;
    dialog.fill();
    auto* pages = dialog.findChild<QLabel*>(QStringLiteral("labPages"));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->text(), Text(6804) + ": 3");
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("cmdDesigner"))->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.findChild<QCheckBox*>(QStringLiteral("chkActive_4"))->isEnabled());
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("labProgramName_3"))->text(), QStringLiteral("Clinch"));
    for (int n : {0, 3, 8})
        dialog.findChild<QCheckBox*>(QStringLiteral("chkActive_%1").arg(n))->click();
    EXPECT_EQ(pages->text(), Text(6804) + ": 0");
    EXPECT_FALSE(dialog.cmdOk->isEnabled());
    dialog.chkActive[8]->click();
    dialog.chkActive[0]->click();
    EXPECT_TRUE(dialog.cmdOk->isEnabled());
    EXPECT_EQ(parameterPrintout().intPrintoutSelection[3], 0);

    const QString pdf = QDir(tempRoot()).filePath(QStringLiteral("parameter.pdf"));
    // Takes the place of the print options dialog, which would otherwise wait for a user. It sends
    // the job to a PDF file and returns 0, on which the job goes ahead. The path is captured by
    // value because the engine keeps the hook beyond this statement.
    ReportEngine::setOptionsDialogHook([pdf](ReportPrintOptions& options) {
        options.destination = kReportDestPdf;
        options.pdfFile = pdf;
        return 0;
    });
    dialog.cmdOk->click();
    const QStringList texts = reportEngine().pageTexts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("Press 1")));
    EXPECT_TRUE(texts[0].contains(QStringLiteral("20240001")));
    EXPECT_TRUE(texts[0].contains(Text(3525)));
    EXPECT_TRUE(texts[0].contains(Text(7443))) << "the LCD contrast line of the basic settings";
    EXPECT_FALSE(texts[0].contains(QStringLiteral("Xq7!"))) << "a menu password is never printed";
    EXPECT_TRUE(texts[1].contains(QStringLiteral("Rivet left")));
    EXPECT_TRUE(texts[1].contains(Text(7448) + QStringLiteral(" 0"))) << "the program page's title";
    EXPECT_GT(QFile(pdf).size(), 0);
}

// The dialog with the basic settings and eight programs of names of the full length, a station name and
// a firmware text of the longest the file holds and a long path, in each language.
TEST_F(ParameterPrint, TheDialogReadsWholeInEveryLanguageWithTheLongestValues)
{
    // STAN has 20 characters, the length at which the preparation cuts a station name, and the
    // PNAM values, such as WELLENDICHTRING LI 0, have 20 too.
    QByteArray bytes = "[COMMON]\r\nSOURCE=0\r\nSERN=20240001\r\nDATE=15.12.2026\r\nSTAN=Einpresslinie Nord 3\r\n"
                       "ACTIVE_PRGN=3\r\nINFO=201203 V12.345 beta,20240001,01.01.2024\r\nLCDK=8\r\n";
    for (int n = 0; n < 8; ++n)
        bytes += "[PROGRAM" + QByteArray::number(n) + "]\r\nPNAM=WELLENDICHTRING LI " + QByteArray::number(n)
                 + "\r\nDATE=28.12.2026\r\n";
    const QString path = File(QStringLiteral("Werkzeugwechsel Linie 3 Einpressen/Sicherung Dezember 2026/backup.txt"),
                              bytes, true);
    appSettings().bytDesigner = 1;
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        // The prepared record already holds texts in the current language, so the file has to be
        // prepared again after the offset changes and before the dialog is filled.
        intTextOffset() = static_cast<int16_t>(offset);
        ASSERT_TRUE(fkt_DataPrepareParameterPrintout(path));
        frmPrintParameter dialog;
        dialog.fill();
        dialog.show();
        QApplication::processEvents();
        EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(&dialog, QStringLiteral("frmPrintParameter")));
    }
}

TEST_F(ParameterPrint, TheMenuCommandOpensTheDialogOnlyForAChosenFile)
{
    ui->fileDialogAnswers = {QString()};
    sub_DataPrintParameterFile();
    EXPECT_TRUE(ui->modalForms.isEmpty());
    const QString path = File(QStringLiteral("backup.txt"), kBackup, true);
    ui->fileDialogAnswers = {path};
    sub_DataPrintParameterFile();
    ASSERT_EQ(ui->modalForms.size(), 1);
    EXPECT_EQ(ui->modalForms.first().first, QStringLiteral("frmPrintParameter"));
    EXPECT_EQ(ui->fileDialogs.last().title, Text(6800));

    // A file that is none, or a damaged one, is named with what is wrong and opens no dialog.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* shown;
    } cases[] = {
        {"empty", "", "no parameter file"},
        {"a foreign file", "[Window]\r\nLeft=10\r\n", "no parameter file"},
        {"a contrast of 4001", "[COMMON]\r\nLCDK=4001\r\nACTIVE_PRGN=1\r\n", "[COMMON] LCDK"},
        {"NUL characters", QByteArray("[COMMON]\r\nACTIVE_PRGN=1\0\r\n", 26), "NUL"},
        {"a program's scaling with a word", "[COMMON]\r\nACTIVE_PRGN=1\r\n[PROGRAM1]\r\nPNAM=P\r\nSKAX=abc,10.00\r\n",
         "[PROGRAM1] SKAX"},
        {"a program's unit index with a fraction", "[PROGRAM2]\r\nPNAM=P\r\nEINX=1.5\r\n", "[PROGRAM2] EINX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString damaged = File(QStringLiteral("damaged.txt"), c.bytes, false);
        ui->modalForms.clear();
        ui->boxes.clear();
        ui->fileDialogAnswers = {damaged};
        sub_DataPrintParameterFile();
        EXPECT_TRUE(ui->modalForms.isEmpty());
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_TRUE(ui->boxes[0].text.contains(QDir::toNativeSeparators(damaged))) << ui->boxes[0].text.toStdString();
        EXPECT_TRUE(ui->boxes[0].text.contains(QLatin1String(c.shown))) << ui->boxes[0].text.toStdString();
    }
}


// A backup cut short of the checksum section that ends every backup, or whose checksum has text after
// it, is asked for as File > Open asks: the print dialog opens only when the user takes it (it opened
// without a word). A device-settings file cut before its last key is refused.
TEST_F(ParameterPrint, AFileCutShortIsAskedForOrRefusedAsFileOpenDoes)
{
    const QString whole = File(QStringLiteral("backup.txt"), kBackup, true);
    const QByteArray bytes = readFile(whole);
    // The first file ends 20 bytes before the checksum section, so it loses that section and the
    // end of what stood before it. The second keeps its checksum but has a whole program section
    // behind it.
    const struct {
        const char* what;
        QByteArray bytes;
    } asked[] = {
        {"cut before its checksum", bytes.left(bytes.indexOf("[SECURITY32]") - 20)},
        {"text after its checksum", test::WithTextAfterChecksum(bytes, "[PROGRAM5]\r\nPNAM=Added\r\n")},
    };
    for (const auto& c : asked) {
        for (const int answer : {vbNo, vbYes}) {
            SCOPED_TRACE(std::string(c.what) + (answer == vbYes ? " yes" : " no"));
            const QString path = File(QStringLiteral("cut.txt"), c.bytes, false);
            ui->modalForms.clear();
            ui->boxes.clear();
            ui->msgBoxAnswers = {answer};
            ui->fileDialogAnswers = {path};
            sub_DataPrintParameterFile();
            ASSERT_EQ(ui->boxes.size(), 1);
            EXPECT_TRUE(ui->boxes[0].text.contains(QDir::toNativeSeparators(path))) << ui->boxes[0].text.toStdString();
            EXPECT_TRUE(ui->boxes[0].style & vbYesNo);
            EXPECT_EQ(ui->modalForms.size(), answer == vbYes ? 1 : 0);
        }
    }
    // This file has SOURCE=1, where the backup has 0, and lacks ACTIVE_PRGN. The box must name the
    // missing key.
    const QString settings = File(QStringLiteral("settings.txt"), "[COMMON]\r\nSOURCE=1\r\nLCDK=8\r\nMPAS=Xq7!\r\n", false);
    ui->modalForms.clear();
    ui->boxes.clear();
    ui->fileDialogAnswers = {settings};
    sub_DataPrintParameterFile();
    EXPECT_TRUE(ui->modalForms.isEmpty());
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("ACTIVE_PRGN"))) << ui->boxes[0].text.toStdString();
}

// A pipe, a folder, a device or a link loop chosen for the print-out: refused by name with what stands
// there, no dialog opens, nothing waits on it.
TEST_F(ParameterPrint, WhatIsNoRegularFileIsRefusedByName)
{
    for (const test::NotAFileCase& c : test::NotAFileCases()) {
        SCOPED_TRACE(c.what);
        // The cases share this one path, so thing has to go out of scope at the end of a round
        // before the next kind is made there.
        const QString path = tempRoot() + QStringLiteral("/print/thing.txt");
        const test::NotAFile thing(path, c.kind);
        ASSERT_TRUE(thing.made());
        ui->modalForms.clear();
        ui->boxes.clear();
        ui->fileDialogAnswers = {path};
        sub_DataPrintParameterFile();
        // A plain open of a pipe for reading blocks until a writer appears, which would hang the
        // program at this point.
        EXPECT_FALSE(thing.readerWaited());
        EXPECT_TRUE(ui->modalForms.isEmpty());
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_EQ(ui->boxes[0].text, TextWith(9885, QDir::toNativeSeparators(path), fkt_FileOpenProblemText(c.problem)));
        // File > Open of the instrument settings names it the same way.
        ui->boxes.clear();
        // Here -1 is the refusal; a file this reader accepts gives 1.
        EXPECT_EQ(fkt_FileReadParameterFileForDialog(path), -1);
        EXPECT_FALSE(thing.readerWaited());
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_EQ(ui->boxes[0].text, TextWith(9885, QDir::toNativeSeparators(path), fkt_FileOpenProblemText(c.problem)));
    }
}

}  // namespace
