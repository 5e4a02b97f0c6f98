/*
 * Checks the memory figures in three steps: reading them from Linux system texts, writing them for
 * display and log, and the optimisation run that uses them. The parser tests pass their texts as
 * arguments and need no fixture. The MemoryFigures tests share process-wide state (text table,
 * language, decimal separator, settings, log file), which they set before the call. The
 * optimisation tests replace the system's figures through setMemoryStatusSource.
 */
#include "common/TestSupport.h"
#include "records/AppSettings.h"
#include "settings/modProfile.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modMemory.h"
#include "toolbox/modText.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tormelle;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

class MemoryFigures : public ::testing::Test {
protected:
    void SetUp() override
    {
        sub_SystemInitPaths();
        // The byte word is looked up by number plus language offset: German finds 1509, English
        // 11509. With different words in the two places a wrong offset shows up in the text.
        textTable().set(1509, QStringLiteral("Byte"));
        textTable().set(11509, QStringLiteral("Bytes"));
        appPaths().strDecimalSep = QStringLiteral(".");
        // The log tests count the keys in the file, so entries of an earlier run must be gone.
        QFile::remove(MemoryLogFile());
    }
    // An empty function takes out the source a test installed, so its invented figures do not
    // reach the next test.
    void TearDown() override { setMemoryStatusSource({}); }
};

}  // namespace

TEST(LinuxMemoryStatus, FiguresComeFromMeminfoAndTheProcessSize)
{
    // SwapCached stands in the text so that a loose search for "Cached" would be noticed.
    // MemAvailable is used as it is: 8000000 - 6000000 = 2000000 kB in use, a load of 25 %.
    const QByteArray meminfo = "MemTotal:        8000000 kB\nMemFree:         1000000 kB\n"
                               "MemAvailable:    6000000 kB\nBuffers:          100000 kB\nCached:          2000000 kB\n"
                               "SwapCached:            0 kB\nSwapTotal:       2097152 kB\nSwapFree:        1048576 kB\n";
    const QByteArray status = "Name:\ttest\nVmPeak:\t  300000 kB\nVmSize:\t  204800 kB\n";
    const MemoryStatus s = ParseLinuxMemoryStatus(meminfo, status, uint64_t{1} << 47);
    EXPECT_EQ(s.totalPhys, uint64_t{8000000} * 1024);
    EXPECT_EQ(s.availPhys, uint64_t{6000000} * 1024);
    EXPECT_EQ(s.memoryLoad, 25u);
    EXPECT_EQ(s.totalPageFile, uint64_t{2} * 1024 * kMiB);
    EXPECT_EQ(s.availPageFile, uint64_t{1024} * kMiB);
    EXPECT_EQ(s.totalVirtual, uint64_t{1} << 47);
    // Free address space is the given limit less VmSize; VmPeak comes first in the text and must
    // not be taken.
    EXPECT_EQ(s.availVirtual, (uint64_t{1} << 47) - uint64_t{204800} * 1024);
}

TEST(LinuxMemoryStatus, OlderKernelsCountFreeBuffersAndCache)
{
    // Without MemAvailable the free memory is the sum 100 + 50 + 250 = 400 kB, so 600 of 1000 kB
    // are in use, 60 %. Missing swap lines give zero.
    const QByteArray meminfo = "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 250 kB\n";
    const MemoryStatus s = ParseLinuxMemoryStatus(meminfo, QByteArray(), 0);
    EXPECT_EQ(s.availPhys, uint64_t{400} * 1024);
    EXPECT_EQ(s.memoryLoad, 60u);
    EXPECT_EQ(s.totalPageFile, 0u);
}

TEST(LinuxProcessorName, TheFirstModelNameOrWhatArmSystemsCallIt)
{
    // The rows fix the order of choice: the first "model name" wins and runs of blanks shrink to
    // one; without it, or with an empty one, "Hardware" or "cpu model" is taken; with none of them
    // the name is empty.
    const struct {
        const char* cpuinfo;
        const char* name;
    } cases[] = {
        {"processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM)  i5-8500 CPU @ 3.00GHz\n"
         "processor\t: 1\nmodel name\t: other\n",
         "Intel(R) Core(TM) i5-8500 CPU @ 3.00GHz"},
        {"processor\t: 0\nBogoMIPS\t: 108.00\n\nHardware\t: BCM2835\nRevision\t: c03111\n", "BCM2835"},
        {"system type\t\t: MT7621\ncpu model\t\t: MIPS 1004Kc V2.15\n", "MIPS 1004Kc V2.15"},
        {"model name\t:\nHardware\t: Board\n", "Board"},
        {"processor\t: 0\n", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseLinuxProcessorName(c.cpuinfo), QString::fromLatin1(c.name)) << c.cpuinfo;
}

// The real figures differ between machines, so the test checks relations between them instead of
// values.
TEST(LinuxMemoryStatus, TheRunningSystemGivesPlausibleFigures)
{
    const MemoryStatus s = PlatformMemoryStatus();
    EXPECT_GT(s.totalPhys, 0u);
    EXPECT_LE(s.availPhys, s.totalPhys);
    EXPECT_LE(s.memoryLoad, 100u);
    EXPECT_GT(s.totalVirtual, uint64_t{4} * 1024 * 1024 * 1024) << "64-bit figures";
}

TEST_F(MemoryFigures, KilobytesWithTheByteWordOfTheLanguage)
{
    intTextOffset() = kTextOffsetGerman;
    EXPECT_EQ(MemoryFigureText(512 * kMiB), QStringLiteral("524288 KByte"));
    intTextOffset() = kTextOffsetEnglish;
    EXPECT_EQ(MemoryFigureText(512 * kMiB), QStringLiteral("524288 KBytes"));
    // 2^46 bytes / 1024 = 2^36 = 68719476736, more than 32 bits can hold.
    EXPECT_EQ(MemoryFigureText(uint64_t{64} * 1024 * 1024 * 1024 * 1024), QStringLiteral("68719476736 KBytes"))
        << "64 TiB stays exact";
    appPaths().strDecimalSep = QStringLiteral(",");
    EXPECT_EQ(MemoryFigureText(1536), QStringLiteral("1,5 KBytes"));
    EXPECT_EQ(MemoryLoadText(42), QStringLiteral("42 %"));
}

// Each field gets a different multiple of 1024, so two figures in exchanged places would show.
TEST_F(MemoryFigures, SevenTextsInTheOrderOfTheBoxes)
{
    intTextOffset() = kTextOffsetEnglish;
    MemoryStatus s;
    s.memoryLoad = 7;
    s.totalPhys = 1024;
    s.availPhys = 2048;
    s.totalPageFile = 3072;
    s.availPageFile = 4096;
    s.totalVirtual = 5120;
    s.availVirtual = 6144;
    EXPECT_EQ(MemoryFigureTexts(s), (QStringList{QStringLiteral("7 %"), QStringLiteral("1 KBytes"), QStringLiteral("2 KBytes"),
                                                 QStringLiteral("3 KBytes"), QStringLiteral("4 KBytes"),
                                                 QStringLiteral("5 KBytes"), QStringLiteral("6 KBytes")}));
}

TEST_F(MemoryFigures, LogKeysPadTheFirstTwoAndRunTheLastTogether)
{
    const QDateTime at(QDate(2024, 3, 5), QTime(7, 8, 9));
    EXPECT_EQ(MemoryLogKeyBefore(QStringLiteral("frmMemory"), at), QStringLiteral("AvailPhysMemBefore_frmMemory_20240305_070809"));
    EXPECT_EQ(MemoryLogKeyPhysMem(QStringLiteral("frmMemory"), at), QStringLiteral("PhysMem_frmMemory_20240305_070809"));
    // Here month, day and time are written without leading zeros or separator: 2024, 3, 5, 7, 8, 9
    // become 202435789.
    EXPECT_EQ(MemoryLogKeyAfter(QStringLiteral("frmMemory"), at), QStringLiteral("AvailPhysMemAfter_frmMemory_202435789"));
    // The log's MB is 1024 * 1000 bytes: 1024000 gives 1 and 1536000 gives 1.5.
    EXPECT_EQ(MemoryLogValue(1024000), QStringLiteral("1MB"));
    EXPECT_EQ(MemoryLogValue(1536000), QStringLiteral("1.5MB"));
    EXPECT_EQ(MemoryLogFile(), appPaths().strDataRootDir + QStringLiteral("Memory.log"));
}

namespace {
MemoryStatus SmallMachine(uint64_t available)
{
    MemoryStatus s;
    // 614400 in total, and a sixtieth of that is the 10240 characters of a block.
    s.totalPhys = 60 * 1024 * 10;  // blocks of 10240 characters
    s.availPhys = available;
    return s;
}
// Keeps the lines with "=" in file order and cuts them to their keys, which leaves out the section
// header.
QStringList LogKeys()
{
    const QByteArray text = test::readFile(MemoryLogFile());
    QStringList keys;
    for (const QByteArray& line : text.split('\n'))
        if (line.contains('='))
            keys.append(QString::fromLatin1(line.left(line.indexOf('='))));
    return keys;
}
}  // namespace

TEST_F(MemoryFigures, OptimisationWithoutLoggingWritesNothingAndFillsAllBlocks)
{
    appSettings().bytLoggMemoryInformation = 0;
    setMemoryStatusSource([] { return SmallMachine(10 * kMiB); });
    QList<int> blocks;
    // With 0 as first argument the run goes ahead although plenty is free; the callback gets the
    // block numbers 0 to 20.
    EXPECT_TRUE(MemoryOptimizeRun(0, QStringLiteral("frmMemory"), [&](int i) { blocks.append(i); }));
    EXPECT_EQ(blocks.size(), 21);
    EXPECT_EQ(blocks.last(), 20);
    EXPECT_FALSE(QFileInfo::exists(MemoryLogFile()));
}

TEST_F(MemoryFigures, OptimisationWithLoggingWritesThreeKeys)
{
    appSettings().bytLoggMemoryInformation = 1;
    setMemoryStatusSource([] { return SmallMachine(10 * kMiB); });
    // The callback may be null; the run still succeeds and writes its log.
    EXPECT_TRUE(MemoryOptimizeRun(0, QStringLiteral("T"), nullptr));
    const QStringList keys = LogKeys();
    ASSERT_EQ(keys.size(), 3) << keys.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(keys[0].startsWith(QStringLiteral("AvailPhysMemBefore_T_")));
    EXPECT_TRUE(keys[1].startsWith(QStringLiteral("PhysMem_T_")));
    EXPECT_TRUE(keys[2].startsWith(QStringLiteral("AvailPhysMemAfter_T_")));
    // The value is the size of one block, not the total: 10240 / 1024000 = 0.01, while 614400
    // would give 0.6MB.
    EXPECT_EQ(fkt_SystemGetPrivateProfileString(QStringLiteral("MEMORY"), keys[1], QString(), MemoryLogFile()),
              QStringLiteral("0.01MB"));
}

TEST_F(MemoryFigures, OnlyWhenLowWithPlentyFreeLogsTheFirstEntryAndStops)
{
    appSettings().bytLoggMemoryInformation = 1;
    // One byte above the limit already counts as enough, so with -1 as first argument the run ends
    // after its first log entry and returns false.
    setMemoryStatusSource([] { return SmallMachine(kMemoryLowLimit + 1); });
    int blocks = 0;
    EXPECT_FALSE(MemoryOptimizeRun(-1, QStringLiteral("T"), [&](int) { ++blocks; }));
    EXPECT_EQ(blocks, 0);
    const QStringList keys = LogKeys();
    ASSERT_EQ(keys.size(), 1);
    EXPECT_TRUE(keys[0].startsWith(QStringLiteral("AvailPhysMemBefore_T_")));
}

TEST_F(MemoryFigures, OptimisationNeverAsksForMoreThanIsFree)
{
    // A machine reporting far more memory than is free: the blocks shrink to what is free.
    appSettings().bytLoggMemoryInformation = 0;
    setMemoryStatusSource([] {
        MemoryStatus s;
        // 2^50 / 60 characters of two bytes each are the 37 TB. The callback still comes 21 times,
        // so the size of the blocks gives way and not their number.
        s.totalPhys = uint64_t{1} << 50;  // would be 21 blocks of 37 TB
        s.availPhys = 21 * kMiB;
        return s;
    });
    int blocks = 0;
    EXPECT_TRUE(MemoryOptimizeRun(0, QStringLiteral("T"), [&](int) { ++blocks; }));
    EXPECT_EQ(blocks, 21);
}
