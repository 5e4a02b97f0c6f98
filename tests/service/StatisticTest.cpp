// Statistics without their dialog: the reading against the simulated station, the statistic file
// written and loaded back, and the checksum verdicts of a loaded file.

#include "ServiceTestSupport.h"
#include "common/NotAFile.h"
#include "common/TestSupport.h"

#include "devices/DeviceListView.h"
#include "link/CommContext.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "service/modStatistic.h"
#include "settings/modChecksum.h"
#include "toolbox/modFile.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// The data-file checksum as the file's reader computes it: CRC-16 (polynomial 0x8005, start 0,
// highest bit first) over the text before "[SECURITY32]" without blanks, NULs and CR LF pairs.
int OwnChecksum(QByteArray text)
{
    // The pairs go first, as units: a CR or LF standing alone stays in the sum. The parameter is a
    // copy, so the caller's text is untouched.
    text.replace("\r\n", "");
    text.removeIf([](char c) { return c == ' ' || c == '\0'; });
    // The marker holds no blank, so it is still found after the removal. The text must contain it,
    // since the cut goes by its position.
    text.truncate(text.indexOf("[SECURITY32]"));
    uint16_t crc = 0;
    for (char c : text) {
        // Each byte enters at the top of the register, so 'A' (0x41) goes in as 0x4100. The cast
        // through unsigned char keeps bytes from 0x80 up from being shifted as negative numbers.
        crc ^= static_cast<uint16_t>(static_cast<unsigned char>(c) << 8);
        // When the highest bit is set it drops out and the polynomial is mixed in: 0x8000 becomes
        // 0x8005, while 0x4000 just becomes 0x8000.
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

// A file that cannot be opened reads as empty, so a caller that compares two readings must first
// make sure the text is there.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The assertion leaves only this function, not the test that called it. The file is closed, and so
// written out, when the object goes at the end.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The order is the one the reading must keep for a program; the two optional queries come after
// the fixed ones, the trend before the clinch thickness.
QStringList ProgramQueries(int n, bool trend, bool clinch)
{
    QStringList out{QStringLiteral("PRNR! %1").arg(n), "PNAM?", "MERG?", "FSTX?", "HKRV?", "HSTX?"};
    if (trend)
        out << "TSTX?";
    if (clinch)
        out << "DSTX?";
    return out;
}

class Statistic : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        resetStatisticTable();
        deviceListView().intSelected = 0;
        station->config().name = QStringLiteral("Press 1");
        ASSERT_TRUE(folder.isValid());
        appSettings().strLastStatisticDir = folder.path() + QLatin1Char('/');
        // Values differ by program so that a mixed-up row shows: program 3 counts 300 and 3, and
        // its first window share is 0.3. The other shares are the same in all eight.
        for (int p = 0; p < 8; ++p) {
            station->setParameter(p, "PNAM", "Part " + QByteArray::number(p));
            station->setProgramCounters(p, QByteArray::number(100 * p) + "," + QByteArray::number(p) + ",IO");
            station->setParameter(p, "FSTX", "0." + QByteArray::number(p) + ",0.2,0");
            station->setParameter(p, "HSTX", "0.1");
            station->setParameter(p, "TSTX", "1.5");
            station->setParameter(p, "DSTX", "2,3");
        }
        station->setParameter(0, "PNAM", "Housing");
        station->setProgramCounters(0, "1520,12,IO");
        station->setParameter(0, "FSTX", "0.5,0.2,0");
        // 2^24 is 16777216; in this range a single holds only even numbers and would turn 20000001
        // into 20000000.
        station->setProgramCounters(1, "20000001,3");
    }
    void TearDown() override
    {
        // The hooks may hold references to locals of the test body, which are gone by now, so they
        // are dropped before anything else is taken down.
        SetStatisticFormHooks({});
        resetStatisticTable();
        ServiceTest::TearDown();
    }
    void Switches(const QByteArray& clin, const QByteArray& frbd)
    {
        station->setParameter(3, "CLIN", clin);  // program 3 is active when the reading asks
        station->setParameter("FRBD", frbd);
    }
    QString SaveFile()
    {
        // The answer is queued before the call because the dialog takes it from there. The name is
        // fixed, so a second save in one test goes over the first file.
        ui->fileDialogAnswers = {folder.filePath(QStringLiteral("saved.stk"))};
        EXPECT_EQ(fkt_StatisticSaveStatistic(), -1);
        return folder.filePath(QStringLiteral("saved.stk"));
    }

    // A folder of its own for each test, removed together with the fixture.
    QTemporaryDir folder;
};

}  // namespace

TEST_F(Statistic, ReadWithTrendAndClinchThickness)
{
    Switches("1", "1");
    // Drops what the set-up may have sent, so that the comparison below starts with the reading's
    // first command.
    Received();
    QList<bool> enabled;
    // The hook notes each call, so the test can see that the reading switches off once and on
    // once, in that order.
    SetStatisticFormHooks({[&](bool enable) { enabled.append(enable); }, {}});
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(fkt_StatisticReadDevices(), -1);
    EXPECT_GE(clock.elapsed(), 8 * 100);  // 100 ms after each program switch
    QStringList expected{"UPDA! 0", "PRNR?", "CLIN?", "FRBD?", "INFO?", "STAN?"};
    for (int n = 0; n < 8; ++n)
        expected << ProgramQueries(n, true, true);
    // The reading ends by going back to program 3, the one active before, and only then switches
    // UPDA on again.
    expected << "PRNR! 3" << "UPDA! 1";
    EXPECT_EQ(Received(), expected);
    EXPECT_EQ(enabled, (QList<bool>{false, true}));
    EXPECT_EQ(station->program(), 3);
    EXPECT_EQ(station->parameter("UPDA"), QByteArray("1"));

    const StatisticTable& table = statisticTable();
    ASSERT_EQ(table.rows.size(), 8);
    ASSERT_EQ(table.headers.size(), 12);
    EXPECT_EQ(table.headers, (QStringList{"", "Prg.-Name", "Prg.", "Counter", "NOK Counter", "NOK Window 1",
                                           "NOK Window 2", "NOK Window 3", "NOK Envelope", "NOK Trend", "NOK RBT",
                                           "NOK TMT"}));
    // The counter answer is split at its commas and its third part, IO, is not shown. FSTX fills
    // three columns, HSTX and TSTX one each and DSTX two, each share with a percent sign added.
    EXPECT_EQ(table.rows[0], (QStringList{"", "Housing", "0", "1520", "12", "0.5 %", "0.2 %", "0 %", "0.1 %", "1.5 %",
                                          "2 %", "3 %"}));
    // A counter beyond a single's exact range stays whole.
    EXPECT_EQ(table.rows[1][3], "20000001");
    EXPECT_EQ(table.rows[1][4], "3");
    EXPECT_EQ(table.rows[7][1], "Part 7");
    EXPECT_EQ(table.labSTAN, "Press 1");
    EXPECT_EQ(table.labSERN, "20240001");
    EXPECT_EQ(table.labINFO, "201203,20240001,01.01.2024");
    EXPECT_FALSE(table.labDate.isEmpty());
    EXPECT_TRUE(table.labFileName.isEmpty());
    EXPECT_EQ(commContext().intCurrentDevice, 0);
    DumpFrames(QStringLiteral("statistic_read"));
}

TEST_F(Statistic, ReadWithoutTrendAndClinchThickness)
{
    Switches("0", "0");
    Received();
    ASSERT_EQ(fkt_StatisticReadDevices(), -1);
    QStringList expected{"UPDA! 0", "PRNR?", "CLIN?", "FRBD?", "INFO?", "STAN?"};
    for (int n = 0; n < 8; ++n)
        expected << ProgramQueries(n, false, false);
    expected << "PRNR! 3" << "UPDA! 1";
    EXPECT_EQ(Received(), expected);
    const StatisticTable& table = statisticTable();
    // The table keeps twelve columns; without the two switches only the headings and cells of the
    // last three stay empty.
    EXPECT_EQ(table.headers.mid(8), (QStringList{"NOK Envelope", "", "", ""}));
    for (const QStringList& row : table.rows)
        EXPECT_EQ(row.mid(9), (QStringList{"", "", ""}));
}

TEST_F(Statistic, AFailureAtProgramThreeSendsNothingMore)
{
    Switches("0", "0");
    sim::FaultRule rule(sim::FaultKind::Refuse, "PNAM?");
    // Three PNAM? queries pass, those of programs 0 to 2, and the fourth is refused.
    rule.skip = 3;
    station->faults().add(rule);
    Received();
    EXPECT_EQ(fkt_StatisticReadDevices(), 0);
    QStringList expected{"UPDA! 0", "PRNR?", "CLIN?", "FRBD?", "INFO?", "STAN?"};
    for (int n = 0; n < 3; ++n)
        expected << ProgramQueries(n, false, false);
    // This PRNR! 3 selects the program to be read, not the way back. After the refusal neither the
    // restore nor UPDA! 1 follows, which is why UPDA still stands at 0 below.
    expected << "PRNR! 3" << "PNAM?";
    EXPECT_EQ(Received(), expected);
    EXPECT_EQ(statisticTable().rows.size(), 3);
    EXPECT_EQ(station->parameter("UPDA"), QByteArray("0"));
    // Too few rows to save.
    ui->boxes.clear();
    EXPECT_EQ(fkt_StatisticSaveStatistic(), 0);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "There are too few statistic values available!");
    EXPECT_TRUE(ui->fileDialogs.isEmpty());
}

TEST_F(Statistic, OlderFirmwareIsRefusedBeforeAnyCommand)
{
    // One below the 200304 that the message names. The version is taken from the device slot, so
    // the station need not be asked.
    deviceList().slot(0).strVersion = QStringLiteral("200303");
    Received();
    EXPECT_EQ(fkt_StatisticReadDevices(), 0);
    EXPECT_TRUE(Received().isEmpty());
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Read out of the Measurement Program Statistic was provided from TARVENTIS 4720 firmware version V200304!");
    EXPECT_EQ(ui->boxes[0].caption, "Read-out Statistic");
}

TEST_F(Statistic, SavedFileLoadsBack)
{
    Switches("0", "0");
    // Longer than the 20 characters that loading shows, so the test can tell the full name in the
    // file from the shortened one in the table.
    station->config().name = QStringLiteral("A station name of 25 ch.");
    ASSERT_EQ(fkt_StatisticReadDevices(), -1);
    // A copy, not a reference: the table is reset further down and the loaded values are compared
    // with this one.
    const StatisticTable read = statisticTable();
    const QString path = SaveFile();
    ASSERT_EQ(ui->fileDialogs.size(), 1);
    const FileDialogRequest& request = ui->fileDialogs[0];
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.title, "Save");
    EXPECT_EQ(request.filter, "Statistic File (*.stk)|*.stk|All Files (*.*)|*.*");
    EXPECT_EQ(QDir::cleanPath(request.folder), QDir::cleanPath(folder.path()));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d__Statistic 20240001\\.stk$"))
                    .match(request.fileName).hasMatch()) << request.fileName.toStdString();
    EXPECT_EQ(ui->boxes.last().text, "The statistic values saved into file!");

    const QByteArray text = ReadAll(path);
    // The file holds the bare numbers without the percent sign. With both switches off TSTX, RBDX
    // and BPDX were never read, and they are saved as 0.
    EXPECT_TRUE(text.contains("[PROGRAM0]\r\nPNAM=Housing\r\nMERG=1520,12\r\nFSTX=0.5,0.2,0\r\nHSTX=0.1\r\nTSTX=0\r\n"
                              "RBDX=0\r\nBPDX=0\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("MERG=20000001,3\r\n"));
    EXPECT_TRUE(text.contains("STAN=A station name of 25 ch.\r\n"));
    EXPECT_TRUE(text.startsWith("[COMMON]\r\nSERN=20240001\r\nSTAN="));
    const qsizetype security = text.indexOf("[SECURITY32]");
    ASSERT_GT(security, text.indexOf("[PROGRAM7]"));
    // The comparison runs to the end of the text, so it also shows that nothing stands after the
    // checksum. The sum is worked out apart from the program's own code.
    EXPECT_EQ(text.mid(security), "[SECURITY32]\r\nValue=" + QByteArray::number(OwnChecksum(text)) + "\r\n");
    EXPECT_EQ(appSettings().strLastStatisticDir, folder.path() + QLatin1Char('/'));

    // Without the reset the values left from the reading would pass for loaded ones.
    resetStatisticTable();
    ui->boxes.clear();
    ui->fileDialogAnswers = {path};
    ASSERT_EQ(fkt_StatisticLoadStatistic(), -1);
    EXPECT_EQ(ui->fileDialogs.last().title, "Open");
    EXPECT_FALSE(ui->fileDialogs.last().save);
    EXPECT_TRUE(ui->boxes.isEmpty());
    const StatisticTable& loaded = statisticTable();
    EXPECT_EQ(loaded.labChecksum, "OK");
    EXPECT_EQ(loaded.labFileName, path);
    EXPECT_EQ(loaded.labSTAN, "A station name of 25");  // its first 20 characters
    EXPECT_EQ(loaded.labSTAN.size(), 20);
    EXPECT_EQ(loaded.labSERN, read.labSERN);
    EXPECT_EQ(loaded.labDate, read.labDate.left(20));
    // The saved zeros count as present values: after loading, the last three columns have headings
    // and show 0 %, though they were empty after the reading.
    EXPECT_EQ(loaded.headers.mid(8), (QStringList{"NOK Envelope", "NOK Trend", "NOK RBT", "NOK TMT"}));
    ASSERT_EQ(loaded.rows.size(), 8);
    EXPECT_EQ(loaded.rows[0], (QStringList{"", "Housing", "0", "1520", "12", "0.5 %", "0.2 %", "0 %", "0.1 %", "0 %",
                                           "0 %", "0 %"}));
    EXPECT_EQ(loaded.rows[1][3], "20000001");
}

TEST_F(Statistic, ASaveThatFailsHalfWayLeavesTheOldFileAsItWas)
{
    Switches("0", "0");
    ASSERT_EQ(fkt_StatisticReadDevices(), -1);
    const QString path = SaveFile();
    const QByteArray old = ReadAll(path);
    ASSERT_FALSE(old.isEmpty());
    // The table must differ from the file, or an overwritten file would look the same as one left
    // alone.
    statisticTable().labSTAN = QStringLiteral("A station saved anew");
    ui->boxes.clear();
    {
        // The limit lies at half the old size, so the write starts and breaks off midway. It holds
        // only inside this block, which leaves the last save free.
        FileSizeLimit limit(old.size() / 2);
        ASSERT_TRUE(limit.active());
        ui->fileDialogAnswers = {path};
        EXPECT_EQ(fkt_StatisticSaveStatistic(), 0);
    }
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("saved.stk")}) << "no half file beside it";
    for (const auto& box : ui->boxes)
        EXPECT_NE(box.text, "The statistic values saved into file!");

    // Without the limit the same save replaces the file.
    SaveFile();
    EXPECT_TRUE(ReadAll(path).contains("STAN=A station saved anew\r\n"));
}

TEST_F(Statistic, LoadShowsTheChecksumVerdict)
{
    Switches("0", "0");
    ASSERT_EQ(fkt_StatisticReadDevices(), -1);
    const QByteArray good = ReadAll(SaveFile());
    const qsizetype security = good.indexOf("[SECURITY32]");
    QByteArray changed = good;
    // Only the counter changes while the old checksum stays, so the two no longer fit.
    changed.replace("MERG=1520,12", "MERG=1521,12");
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* box;
        const char* label;
    };
    // Each box names the file it speaks of (it named none).
    const Case cases[] = {
        {"missing", good.left(security), "The statistic file '%1' contains no check sum - the file was perhaps manipulated!",
         "Not present"},
        {"changed", changed, "The statistic file '%1' contains an invalid check sum - the file was perhaps manipulated!",
         "Incorrect"},
        {"not a number", good.left(security) + "[SECURITY32]\r\nValue=abc\r\n",
         "The statistic file '%1' contains an invalid check sum - the file was perhaps manipulated!", "Incorrect"},
    };
    // In all three cases the load still returns -1 and fills the table: a checksum that is missing
    // or wrong brings a message and a label, but stops nothing.
    for (const Case& c : cases) {
        const QString path = folder.filePath(QStringLiteral("case.stk"));
        WriteAll(path, c.bytes);
        ui->boxes.clear();
        ui->fileDialogAnswers = {path};
        ASSERT_EQ(fkt_StatisticLoadStatistic(), -1) << c.name;
        ASSERT_EQ(ui->boxes.size(), 1) << c.name;
        EXPECT_EQ(ui->boxes[0].text, QString::fromUtf8(c.box).arg(QDir::toNativeSeparators(path))) << c.name;
        EXPECT_EQ(ui->boxes[0].caption, "File Signature") << c.name;
        EXPECT_EQ(statisticTable().labChecksum, c.label) << c.name;
        EXPECT_EQ(statisticTable().rows.value(0).value(1), "Housing") << c.name;  // the load goes on
    }
}

TEST_F(Statistic, LoadFillsMissingKeysWithDefaults)
{
    const QString path = folder.filePath(QStringLiteral("sparse.stk"));
    WriteAll(path, "[COMMON]\r\nSERN=504711\r\n[PROGRAM1]\r\nHSTX=4\r\n");
    ui->fileDialogAnswers = {path};
    ASSERT_EQ(fkt_StatisticLoadStatistic(), -1);
    const StatisticTable& table = statisticTable();
    ASSERT_EQ(table.rows.size(), 8);
    // The heading of column 8 follows program 0 alone, so it stays empty even though program 1
    // shows 4 % beneath it.
    EXPECT_EQ(table.headers[8], "");  // program 0 has no envelope share
    EXPECT_EQ(table.rows[1][8], "4 %");
    // The name falls back to the program number, counters to 0 and window shares to 0 %, but the
    // envelope and the columns after it stay empty.
    EXPECT_EQ(table.rows[0], (QStringList{"", "Program 0", "0", "0", "0", "0 %", "0 %", "0 %", "", "", "", ""}));
    EXPECT_EQ(table.rows[7][1], "Program 7");
    EXPECT_EQ(table.labSERN, "504711");
}

TEST_F(Statistic, AFileThatIsNoStatisticOrHoldsAValueThatIsNoNumberIsRefusedByNameAndTheTableStays)
{
    Switches("0", "0");
    ASSERT_EQ(fkt_StatisticReadDevices(), -1);
    const QString good = SaveFile();
    const QByteArray whole = ReadAll(good);
    const StatisticTable before = statisticTable();
    // Replaces every occurrence in a copy. All eight programs hold HSTX=0.1 and programs 0 and 5
    // share the same FSTX line, so several sections change and the message names the first one.
    const auto with = [&](const char* from, const QByteArray& to) {
        QByteArray b = whole;
        return b.replace(from, to);
    };
    // The length 13 is given for the NUL case because a plain literal would end at the NUL.
    const struct {
        const char* what;
        QByteArray bytes;
        QString shown;  ///< what the message names besides the file
    } cases[] = {
        {"empty", "", QStringLiteral("[PROGRAM0]")},
        {"garbage", QByteArray::fromHex("8badf00d13fe7f80c0de0a0d") + QByteArray(300, '\x9c'), QStringLiteral("[PROGRAM0]")},
        {"a foreign ini file", "[Window]\r\nLeft=10\r\n[Recent]\r\nFile1=C:\\a.txt\r\n", QStringLiteral("[PROGRAM0]")},
        {"a parameter file", "[COMMON]\r\nLCDK=5\r\nACTIVE_PRGN=1\r\n", QStringLiteral("[PROGRAM0]")},
        {"NUL characters", with("PNAM=Housing", QByteArray("PNAM=Hou\0sing", 13)), QStringLiteral("NUL")},
        {"a counter that is no number", with("MERG=1520,12", "MERG=abc,12"), QStringLiteral("[PROGRAM0] MERG")},
        {"a share that is no number", with("FSTX=0.5,0.2,0", "FSTX=0.5,x,0"), QStringLiteral("[PROGRAM0] FSTX")},
        {"an envelope share that is no number", with("HSTX=0.1", "HSTX=nan"), QStringLiteral("[PROGRAM0] HSTX")},
        // Numbers the reading would show otherwise than they stand ("1e3" as 13, "1520.5" cut).
        {"a counter with a fraction", with("MERG=1520,12", "MERG=1520.5,12"), QStringLiteral("[PROGRAM0] MERG holds \"1520.5,12\"")},
        {"a counter with an exponent", with("MERG=1520,12", "MERG=1520,1.2e1"), QStringLiteral("[PROGRAM0] MERG holds \"1520,1.2e1\"")},
        {"a share with an exponent", with("FSTX=0.5,0.2,0", "FSTX=0.5,2e-1,0"), QStringLiteral("[PROGRAM0] FSTX holds \"0.5,2e-1,0\"")},
        {"an envelope share with an exponent", with("HSTX=0.1", "HSTX=1E-1"), QStringLiteral("[PROGRAM0] HSTX holds \"1E-1\"")},
    };
    for (const auto& c : cases) {
        const QString path = folder.filePath(QStringLiteral("damaged.stk"));
        WriteAll(path, c.bytes);
        ui->boxes.clear();
        ui->fileDialogAnswers = {path};
        EXPECT_EQ(fkt_StatisticLoadStatistic(), 0) << c.what;
        // Just one box: the changed cases still carry the old checksum, yet the refusal comes
        // alone, without a checksum message.
        ASSERT_EQ(ui->boxes.size(), 1) << c.what;
        const QString text = ui->boxes[0].text;
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(path))) << c.what << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(c.shown)) << c.what << ": " << text.toStdString();
        const StatisticTable& table = statisticTable();
        EXPECT_EQ(table.rows, before.rows) << c.what;
        EXPECT_EQ(table.headers, before.headers) << c.what;
        EXPECT_EQ(table.labFileName, before.labFileName) << c.what;
        EXPECT_EQ(table.labSERN, before.labSERN) << c.what;
    }
}

// A value that is a number but lies outside what the instrument gives (a share below 0 % or above
// 100 %, a counter below 0 or with a fraction, one of 21 digits) is refused by name, also under a
// checksum that fits it (such values were shown as they stood).
TEST_F(Statistic, AValueOutOfItsRangeIsRefusedByNameUnderAFittingChecksum)
{
    Switches("0", "0");
    ASSERT_EQ(fkt_StatisticReadDevices(), -1);
    const QByteArray whole = ReadAll(SaveFile());
    const StatisticTable before = statisticTable();
    const struct {
        const char* from;
        const char* to;
        const char* shown;
    } cases[] = {
        {"FSTX=0.5,0.2,0", "FSTX=0.5,-5,0", "[PROGRAM0] FSTX holds \"0.5,-5,0\", which is no number from 0 to 100"},
        {"FSTX=0.5,0.2,0", "FSTX=0.5,100000000000000000000,0", "[PROGRAM0] FSTX holds \"0.5,100000000000000000000,0\""},
        {"FSTX=0.5,0.2,0", "FSTX=100.5,0.2,0", "[PROGRAM0] FSTX holds \"100.5,0.2,0\""},
        {"HSTX=0.1", "HSTX=-5", "[PROGRAM0] HSTX holds \"-5\""},
        {"HSTX=0.1", "HSTX=100000000000000000000", "[PROGRAM0] HSTX holds \"100000000000000000000\""},
        {"MERG=1520,12", "MERG=-5,12", "[PROGRAM0] MERG holds \"-5,12\""},
        {"MERG=1520,12", "MERG=1.5,12", "[PROGRAM0] MERG holds \"1.5,12\""},
        {"MERG=1520,12", "MERG=100000000000000000000,12", "[PROGRAM0] MERG holds \"100000000000000000000,12\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        QByteArray bytes = whole;
        // If the text were missing, the replacement would do nothing and an unchanged file would
        // be tested.
        ASSERT_TRUE(bytes.contains(c.from));
        bytes.replace(c.from, c.to);
        const qsizetype security = bytes.indexOf("[SECURITY32]");
        ASSERT_GT(security, 0);
        // A new checksum is set over the changed text, so a refusal can only come from the value.
        // OwnChecksum cuts at the marker itself and therefore takes the bytes with their old
        // checksum still on.
        bytes = bytes.left(security) + "[SECURITY32]\r\nValue=" + QByteArray::number(OwnChecksum(bytes)) + "\r\n";
        const QString path = folder.filePath(QStringLiteral("ranged.stk"));
        WriteAll(path, bytes);
        ASSERT_EQ(fkt_ToolsControlChecksumOK(path), kChecksumValid) << "the checksum fits";
        ui->boxes.clear();
        ui->fileDialogAnswers = {path};
        EXPECT_EQ(fkt_StatisticLoadStatistic(), 0);
        ASSERT_EQ(ui->boxes.size(), 1);
        const QString text = ui->boxes[0].text;
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(path))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.shown))) << text.toStdString();
        EXPECT_EQ(statisticTable().rows, before.rows);
    }
}

TEST_F(Statistic, AFileThatLacksProgramsOrKeysSaysWhatWasShownAsZero)
{
    const QString path = folder.filePath(QStringLiteral("sparse.stk"));
    WriteAll(path, "[COMMON]\r\nSERN=504711\r\n[PROGRAM1]\r\nHSTX=4\r\n");
    ui->boxes.clear();
    ui->fileDialogAnswers = {path};
    ASSERT_EQ(fkt_StatisticLoadStatistic(), -1);
    ASSERT_EQ(ui->boxes.size(), 2);  // the missing checksum, then what the file lacks
    const QString text = ui->boxes[1].text;
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(path))) << text.toStdString();
    // A missing section is named as a whole, while in a section that is there the missing key is
    // named, here MERG in [PROGRAM1].
    EXPECT_TRUE(text.contains(QStringLiteral("[PROGRAM0]"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[PROGRAM1] MERG"))) << text.toStdString();
    EXPECT_EQ(statisticTable().rows.size(), 8);
}

TEST_F(Statistic, CancelledDialogsChangeNothing)
{
    Switches("0", "0");
    ASSERT_EQ(fkt_StatisticReadDevices(), -1);
    ui->boxes.clear();
    // An empty name stands for a cancelled dialog; one is for the save, the other for the load.
    ui->fileDialogAnswers = {QString(), QString()};
    EXPECT_EQ(fkt_StatisticSaveStatistic(), 0);
    EXPECT_EQ(fkt_StatisticLoadStatistic(), 0);
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(statisticTable().rows.size(), 8);
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

// A pipe, a folder, a device or a link loop chosen in Load: nothing waits on it (the file dialog
// offers a pipe), it is refused by name with what stands there, and the table keeps what it showed.
TEST_F(Statistic, WhatIsNoRegularFileIsRefusedByNameAndTheTableStays)
{
    intTextOffset() = kTextOffsetEnglish;
    Switches("0", "0");
    ASSERT_EQ(fkt_StatisticReadDevices(), -1);
    SaveFile();
    const StatisticTable before = statisticTable();
    for (const test::NotAFileCase& c : test::NotAFileCases()) {
        SCOPED_TRACE(c.what);
        const QString path = folder.filePath(QStringLiteral("thing.stk"));
        // Made anew in each pass under the same path, and kept until the end of the pass so that
        // it is still there while the load runs.
        const test::NotAFile thing(path, c.kind);
        ASSERT_TRUE(thing.made());
        ui->boxes.clear();
        ui->fileDialogAnswers = {path};
        EXPECT_EQ(fkt_StatisticLoadStatistic(), 0);
        EXPECT_FALSE(thing.readerWaited());
        ASSERT_EQ(ui->boxes.size(), 1);
        // The message joins the path with the reason for this kind of thing, so a general open
        // error would not pass.
        EXPECT_EQ(ui->boxes[0].text, TextWith(9885, QDir::toNativeSeparators(path), fkt_FileOpenProblemText(c.problem)));
        EXPECT_EQ(statisticTable().rows, before.rows);
        EXPECT_EQ(statisticTable().labFileName, before.labFileName);
    }
}

// Text after the checksum is not covered by it: a statistic file with a program section moved behind
// its checksum (and changed there) says its checksum does not fit (it showed the changed pieces as
// intact).
TEST_F(Statistic, ASectionBehindTheChecksumSaysTheChecksumDoesNotFit)
{
    Switches("0", "0");
    ASSERT_EQ(fkt_StatisticReadDevices(), -1);
    const QString good = SaveFile();
    QByteArray moved = test::WithSectionBehindChecksum(ReadAll(good), "PROGRAM7");
    ASSERT_GT(moved.indexOf("[PROGRAM7]"), moved.indexOf("[SECURITY32]"));
    // The search starts at [PROGRAM7], since the first MERG= in the file belongs to another
    // program.
    const qsizetype merg = moved.indexOf("MERG=", moved.indexOf("[PROGRAM7]"));
    ASSERT_GT(merg, 0);
    // The replaced length runs up to the CR, so the line keeps its ending: the whole old counter
    // line gives way, whatever its length.
    moved.replace(merg, moved.indexOf('\r', merg) - merg, "MERG=999999,0");
    const QString path = folder.filePath(QStringLiteral("moved.stk"));
    WriteAll(path, moved);
    ui->boxes.clear();
    ui->fileDialogAnswers = {path};
    // The load goes on with a warning, as with the other checksums that do not fit. Only the first
    // box is checked, so more may follow it.
    EXPECT_EQ(fkt_StatisticLoadStatistic(), -1);
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_EQ(ui->boxes[0].text, TextWith(9940, QDir::toNativeSeparators(path)));
    EXPECT_EQ(statisticTable().labChecksum, fkt_SystemGetText(4840));
}
