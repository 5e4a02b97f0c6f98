// The built SheetWriter library as the plug-in loader calls it: loaded by its path, its entry called
// with protocol files written by the program's own protocol writer (and by hand where a value matters),
// the workbooks read back by the store's reader and, where the system has them, by independent
// readers of the format.

#include "common/TestSupport.h"
#include "protocols/ProtocolFixtures.h"
#include "records/MeasStationState.h"
#include "records/DeviceSlot.h"
#include "sheetwriter/CCompoundFile.h"
#include "sheetwriter/SheetTestSupport.h"
#include "sheetwriter/modSheetProtocol.h"
#include "sheetwriter/modSheetRecords.h"
#include "sheetwriter/modSheetRow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {

using Entry = int32_t (*)(const char*, const char*, int32_t);

// A protocol with the values the independent checks look at.
const QByteArray kHandProtocol =
    "[BASIC]\r\nProgramNo=3\r\nProgramName=Housing\r\nDevice=504711\r\nCaption=Press 1\r\nResult=NIO\r\n"
    "Time=10:00:00\r\nIndex=17\r\nBatch=B7\r\nUnitX=mm\r\nUnitY=kN\r\n[CURVE]\r\nAKRV0=12.5\r\nAKRV1=1,25\r\n"
    "[WINDOW0]\r\nFTYP=BLOCK\r\nRESULT=IO\r\nFEINX=0\r\nFEINY=1,25\r\n[TREND]\r\nMode=1\r\nResBlock=1\r\n"
    "[RBD]\r\nFrbd=1\r\nRbfu=1\r\nBpfu=1\r\nDerg=IO,0,NIO\r\nRbwe=1.5\r\n";

// Fixture that gives each test its own data folder and loads the library for it. SetUp stores the
// settings before dlopen, and the tests then reach the library through call(). The results the
// tests expect are 0 when the row was written, in whichever workbook, -1 for an unusable protocol
// and -10 when no workbook could be opened in the folder.
class SheetWriterEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test its own folder, also when the tests of this program run in one process.
        data = tempRoot() + QLatin1Char('/') + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        statistic = data + QStringLiteral("/Statistic");
        QDir().mkpath(statistic);
        setStore(QStringLiteral("1"));
        library = dlopen(TEST_SHEETWRITER_PATH, RTLD_NOW | RTLD_LOCAL);
        // A fatal failure in SetUp skips the test body, so no test calls a null entry.
        ASSERT_NE(library, nullptr) << dlerror();
        entry = reinterpret_cast<Entry>(dlsym(library, "TormelleExportEx"));
        ASSERT_NE(entry, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when library may still be null.
        if (library)
            dlclose(library);
    }

    // A null language removes the key instead of storing an empty value. The closing sync() writes
    // the settings out at once, so that they are in place before the next call into the library.
    void setStore(const QString& language)
    {
        QSettings store(QStringLiteral("Quarvel"), QStringLiteral("Tormelle4720"));
        store.setValue(QStringLiteral("Directories/Datafiles"), data);
        if (language.isNull())
            store.remove(QStringLiteral("International/Language"));
        else
            store.setValue(QStringLiteral("International/Language"), language);
        store.sync();
    }

    // The temporary from encodeName lives until the end of the full expression, so its pointer
    // stays valid during the whole call. The empty default for folder selects the "Statistic"
    // folder below data.
    int32_t call(const QString& dataFile, const QByteArray& folder = "")
    {
        return entry(QFile::encodeName(dataFile).constData(), folder.constData(), 0);
    }

    // Numbers the files hand1.qpo, hand2.qpo and so on, so a test can use several protocols
    // without one overwriting another.
    QString hand(const QByteArray& text = kHandProtocol)
    {
        const QString path = data + QStringLiteral("/hand%1.qpo").arg(++handCount);
        put(path, text);
        return path;
    }

    // The ASSERT macros need the void return type and leave only this function, so the calling
    // test goes on after a failed write. The file is closed, and with that flushed, when f goes
    // out of scope.
    static void put(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // Leaves a file in the screenshot folder when one is set.
    static void keep(const QString& path, const QString& name)
    {
        const QString dir = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        // QFile::copy refuses to overwrite, so a copy from an earlier run has to go first.
        QFile::remove(dir + QLatin1Char('/') + name);
        QFile::copy(path, dir + QLatin1Char('/') + name);
    }

    QString data;
    QString statistic;
    void* library = nullptr;
    Entry entry = nullptr;
    int handCount = 0;
};

// The 18 bytes that end a workbook stream: 14 for WINDOW2 and 4 for EOF. Tests take this tail off
// a stream, change the records before it and put it back.
QByteArray Window2AndEof()
{
    SheetRecordWriter w;
    w.window2();
    w.eof();
    return w.bytes();
}

bool PythonReaders() { return PythonHasModules({QStringLiteral("olefile"), QStringLiteral("xlrd")}); }

// The workbook as the independent readers see it: the stream names, then one line per row with the
// cells' values and formats.
const char* const kDumpScript = R"(
import sys, olefile, xlrd
ole = olefile.OleFileIO(sys.argv[1])
print('streams', ole.listdir())
b = xlrd.open_workbook(sys.argv[1], encoding_override='cp1252', formatting_info=True)
s = b.sheet_by_index(0)
print('sheet', s.name, s.nrows)
for r in range(s.nrows):
    print(r, '|'.join('%s~%d' % (s.cell_value(r, c), s.cell_xf_index(r, c)) for c in range(s.ncols)))
)";

// When the script fails, its output comes back behind "failed: ", so a check on the dump can print
// the Python error.
QString Dump(const QString& path)
{
    QByteArray out;
    const int rc = RunPython(QString::fromLatin1(kDumpScript), {path}, &out);
    return rc == 0 ? QString::fromUtf8(out) : QStringLiteral("failed: ") + QString::fromUtf8(out);
}

QStringList DumpRow(const QString& dump, int row)
{
    for (const QString& line : dump.split(QLatin1Char('\n'))) {
        // The blank after the number keeps row 1 from matching the lines of rows 10 to 19. A cell
        // text with a '|' in it would shift the columns behind it.
        if (line.startsWith(QString::number(row) + QLatin1Char(' ')))
            return line.mid(QString::number(row).size() + 1).split(QLatin1Char('|'));
    }
    return {};
}

// Holds a write lock on a file from another process until the object goes.
class OtherProcessLock {
public:
    // fcntl locks belong to a process and do not conflict with other requests of the same process,
    // so a lock taken here would not hold off the library. A forked child takes it instead. The
    // constructor waits for the child's one-byte report, so the value of locked is final when it
    // returns.
    explicit OtherProcessLock(const QString& path)
    {
        int ready[2];
        if (pipe(ready) != 0 || pipe(release_) != 0)
            return;
        // Encoded before the fork, so that the child needs nothing but plain system calls, which
        // stay allowed after fork even when the parent has more threads.
        const QByteArray name = QFile::encodeName(path);
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(name.constData(), O_RDWR);
            // Start and length stay 0 from the empty initialiser, which makes the lock cover the
            // whole file.
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            const char ok = (fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0) ? '1' : '0';
            (void)!write(ready[1], &ok, 1);
            char c;
            // The child has to close its own copy of the write end. Otherwise the read below would
            // never see the end of the pipe, and the child would wait forever.
            close(release_[1]);
            (void)!read(release_[0], &c, 1);
            // _exit leaves out the exit handlers and the buffered output inherited from the test
            // program, which would otherwise run or appear a second time.
            _exit(0);
        }
        // With the parent's write end closed, a child that dies before it reports ends the read
        // with 0 bytes, and ok stays '0'.
        close(ready[1]);
        close(release_[0]);
        char ok = '0';
        (void)!read(ready[0], &ok, 1);
        close(ready[0]);
        locked = ok == '1';
    }
    ~OtherProcessLock()
    {
        // Closing the write end wakes the child, whose exit drops the lock. waitpid makes sure
        // that this has happened before the test goes on, and leaves no zombie process.
        close(release_[1]);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }
    bool locked = false;

private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
};

}  // namespace

// Two exports of one protocol: the first creates the workbook with its records at fixed positions,
// the second adds row 15 with the same cells as row 14. Other tests patch bytes at these
// positions. DIMENSIONS starts at 1779, so after its 4-byte header and 2 bytes of body the row
// limit lies at 1785.
TEST_F(SheetWriterEntry, TheFirstExportCreatesTheWorkbookAndTheSecondAppendsARow)
{
    PrepareProtocolWriter(data);
    const QString protocol = WriteCycleProtocol(data + QStringLiteral("/2024/0315/p.qpo"), QStringLiteral("NIO"),
                                                QStringLiteral("Frame"), QStringLiteral("B7"), QStringLiteral("P1"), 50);
    ASSERT_FALSE(protocol.isEmpty());
    ASSERT_EQ(call(protocol), 0);
    const QString workbook = statistic + QStringLiteral("/Rivet@12345678-2.xls");
    ASSERT_TRUE(QFileInfo::exists(workbook));
    keep(workbook, QStringLiteral("sheet_new_en.xls"));
    keep(protocol, QStringLiteral("sheet_fixture.qpo"));

    const QByteArray file = readFile(workbook);
    // Sector data follows the 512-byte header of the compound file. The bytes 09 08 or 09 02 there
    // would look like the BOF record with which a bare workbook starts.
    EXPECT_NE(file.mid(512, 2), QByteArray::fromHex("0908"));
    EXPECT_NE(file.mid(512, 2), QByteArray::fromHex("0902"));
    QByteArray book = ReadBookStream(workbook);
    const std::vector<BookRecord> records = BookRecords(book);
    ASSERT_GT(records.size(), 99u);
    EXPECT_EQ(records[0].number, 0x0809);
    // The EOF of the globals takes 4 bytes at 1733, so the sheet's own records start at 1737.
    EXPECT_EQ(records[89].position, 1733);
    EXPECT_EQ(records[89].number, 0x000A);
    EXPECT_EQ(records[90].position, 1737);
    EXPECT_EQ(records[91].body.mid(8, 4), QByteArray::fromHex("ed060000")) << "INDEX points to 1773";
    EXPECT_EQ(records[94].position, 1779);
    // The limit is one past the last row: the first result goes to row 14, below the headings,
    // which gives 15.
    EXPECT_EQ(BookRowLimit(book), 15);
    EXPECT_EQ(records[records.size() - 2].number, 0x023E);
    EXPECT_EQ(records.back().number, 0x000A);
    auto cells = BookCells(book);
    EXPECT_EQ(cells.at({3, 2}).text, "12345678");
    EXPECT_EQ(cells.at({8, 2}).text, "Rivet");
    EXPECT_EQ(cells.at({14, 4}).text, "NIO");
    EXPECT_EQ(cells.at({14, 4}).xf, 57);
    EXPECT_EQ(cells.at({14, 2}).text, "B7") << "the batch the writer stored";

    ASSERT_EQ(call(protocol), 0);
    book = ReadBookStream(workbook);
    EXPECT_EQ(BookRowLimit(book), 16);
    cells = BookCells(book);
    for (int c = 0; c <= 62; ++c) {
        // A column may have no cell record at all; it then has to be missing in both rows.
        ASSERT_EQ(cells.count({14, c}), cells.count({15, c})) << c;
        if (cells.count({14, c})) {
            EXPECT_EQ(cells.at({15, c}).kind, cells.at({14, c}).kind) << c;
            EXPECT_EQ(cells.at({15, c}).text, cells.at({14, c}).text) << c;
            EXPECT_EQ(cells.at({15, c}).xf, cells.at({14, c}).xf) << c;
        }
    }
    // The workbook is the only file in the folder, so neither export leaves a temporary file
    // behind.
    EXPECT_EQ(QDir(statistic).entryList(QDir::Files), QStringList{QStringLiteral("Rivet@12345678-2.xls")});
}

TEST_F(SheetWriterEntry, IndependentReadersSeeTheStreamTheTextsAndTheFormats)
{
    if (!PythonReaders())
        GTEST_SKIP() << "python3 with olefile and xlrd is not installed";
    const QString protocol = hand();
    ASSERT_EQ(call(protocol), 0);
    // ProgramName=Housing, Device=504711 and ProgramNo=3 of the hand-written protocol give this
    // name.
    const QString workbook = statistic + QStringLiteral("/Housing@504711-3.xls");
    QString dump = Dump(workbook);
    EXPECT_TRUE(dump.contains(QStringLiteral("streams [['Book']]"))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("sheet Tabelle1 15"))) << dump.toStdString();
    const QStringList row14 = DumpRow(dump, 14);
    ASSERT_EQ(row14.size(), 63) << dump.toStdString();
    EXPECT_EQ(row14[4], QStringLiteral("NIO~57"));
    // The protocol writes 12.5 with a point and 1,25 with a comma; both have to read back with a
    // point, in formats 18 and 19.
    EXPECT_EQ(row14[10], QStringLiteral("12.5~18"));
    EXPECT_EQ(row14[11], QStringLiteral("1.25~19"));
    EXPECT_EQ(row14[20], QStringLiteral("~57")) << "\"0\" is one character: blank";
    EXPECT_EQ(row14[21], QStringLiteral("1.25~19"));
    EXPECT_EQ(row14[53], QStringLiteral("Yes~57"));
    EXPECT_EQ(row14[54], QStringLiteral("Block Window~57"));
    // With English set, the block results are translated to OK and NOK, while column 4 keeps the
    // protocol's own NIO.
    EXPECT_EQ(row14[59], QStringLiteral("OK~57"));
    EXPECT_EQ(row14[62], QStringLiteral("NOK~57"));
    EXPECT_EQ(DumpRow(dump, 12)[19], QStringLiteral("Window 1 (Block)~56"));
    EXPECT_EQ(DumpRow(dump, 13)[22], QStringLiteral("Block Value (X/Y)~55"));
    EXPECT_EQ(DumpRow(dump, 2)[2], QStringLiteral("Station Press 1~59"));

    ASSERT_EQ(call(protocol), 0);
    dump = Dump(workbook);
    EXPECT_TRUE(dump.contains(QStringLiteral("sheet Tabelle1 16"))) << dump.toStdString();
    // Each entry is "value~format", so this compares the formats of the appended row as well as
    // its values.
    EXPECT_EQ(DumpRow(dump, 15), row14);
}

TEST_F(SheetWriterEntry, GermanTextsWithTheirUmlautsInTwoRows)
{
    setStore(QStringLiteral("0"));
    const QString protocol = hand();
    ASSERT_EQ(call(protocol), 0);
    ASSERT_EQ(call(protocol), 0);
    const QString workbook = statistic + QStringLiteral("/Housing@504711-3.xls");
    keep(workbook, QStringLiteral("sheet_two_rows_de.xls"));
    // Row 15 comes from the second call, so its German words were written while appending, and the
    // headings while creating the workbook.
    const auto cells = BookCells(ReadBookStream(workbook));
    EXPECT_EQ(cells.at({0, 0}).text, "Tormelle 4720 Excel-Statistik");
    EXPECT_EQ(cells.at({12, 49}).text, QByteArray("H\xFC" "llkurve: n.v."));
    EXPECT_EQ(cells.at({15, 59}).text, "IO");
    EXPECT_EQ(cells.at({15, 62}).text, "NIO");
    EXPECT_EQ(cells.at({15, 54}).text, "Blockfenster");
    if (PythonReaders()) {
        const QString dump = Dump(workbook);
        EXPECT_TRUE(dump.contains(QStringLiteral("Hüllkurve: n.v.~56"))) << dump.toStdString();
    }

    // A language of 5 gives the invalid-text words; one of two characters, English.
    setStore(QStringLiteral("5"));
    // The headings are written when a workbook is created, so the old one has to go before another
    // language can show in cell (0, 0).
    QFile::remove(workbook);
    ASSERT_EQ(call(protocol), 0);
    EXPECT_EQ(BookCells(ReadBookStream(workbook)).at({0, 0}).text, QByteArray("Ung\xFCltige Text-Id:: 1000"));
    setStore(QStringLiteral("12"));
    QFile::remove(workbook);
    ASSERT_EQ(call(protocol), 0);
    EXPECT_EQ(BookCells(ReadBookStream(workbook)).at({0, 0}).text, "Tormelle 4720 Excel-Statistic");
}

TEST_F(SheetWriterEntry, AWorkbookThatCannotTakeTheRowStaysAsItIsAndTheRowGoesToTheNextName)
{
    const QString protocol = hand();
    const QString first = statistic + QStringLiteral("/Housing@504711-3.xls");
    const QString next = statistic + QStringLiteral("/Housing#1@504711-3.xls");
    // A workbook of our own with its row limit set.
    auto withLimit = [&](int limit) {
        // Has the library create a fresh workbook, then overwrites the row limit at 1785 through
        // the store. The low byte goes first: 16384 is 0x4000 and is written as 00 40. Only the
        // declared limit changes, while the sheet keeps its 15 rows. The changed bytes are
        // returned and not yet put on disk.
        QFile::remove(first);
        EXPECT_EQ(call(protocol), 0);
        QByteArray bytes = readFile(first);
        MemoryIo io;
        io.bytes = bytes;
        CCompoundFile store(io);
        EXPECT_EQ(store.open(), CCompoundFile::kOk);
        const int book = store.findStream(QStringLiteral("Book"));
        const char raw[2] = {char(limit), char(limit >> 8)};
        EXPECT_TRUE(store.write(book, 1785, raw, 2));
        EXPECT_TRUE(store.commit());
        return io.bytes;
    };
    // A compound file as a spreadsheet program saves it: the sheet in another stream, tables first.
    auto otherProgram = [&] { return NewStoreFile(SheetNewBookStream(SheetProtocol(), "x"), QStringLiteral("Workbook")); };
    auto withoutWindow2 = [&] {
        // A new stream from an empty protocol is still a complete workbook with row limit 15,
        // which makes it a valid base to damage in one place.
        QByteArray book = SheetNewBookStream(SheetProtocol(), "x");
        book.chop(18);  // WINDOW2 and EOF
        book.append(QByteArray::fromHex("0a000000"));
        return NewStoreFile(book);
    };
    // Records the walk cannot follow to the stream's end, or more after WINDOW2 and EOF than a row
    // would cover: a workbook this plug-in did not leave so.
    auto withTail = [&](const QByteArray& tail, int chop = 0) {
        // chop takes bytes off the end before the tail goes on; 4 removes just the EOF. In the
        // tail 01 02 a0 0f the number is 0x0201 and the length 0x0fa0, that is 4000, so the 4000
        // bytes behind it are exactly one record body.
        QByteArray book = SheetNewBookStream(SheetProtocol(), "x");
        book.chop(chop);
        return NewStoreFile(book + tail);
    };
    QByteArray compoundWithBofSector = otherProgram();
    // Four bytes replace four, so the first sector now starts with a BOF header and nothing behind
    // it moves.
    compoundWithBofSector.replace(512, 4, QByteArray::fromHex("09080800"));
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"row limit 16384", withLimit(16384)},
        {"row limit 65530", withLimit(65530)},
        {"saved by another program", otherProgram()},
        {"first sector starts with BOF", compoundWithBofSector},
        {"a text file", "just some text\r\n"},
        {"a bare workbook", QByteArray::fromHex("0908080000051000c324cd07") + QByteArray(600, '\0')},
        {"an old bare workbook", QByteArray::fromHex("0902060000001000") + QByteArray(100, '\0')},
        {"a damaged compound file", otherProgram().left(1024)},
        {"a sheet without WINDOW2", withoutWindow2()},
        {"empty records after EOF", withTail(QByteArray(4000, '\0'))},
        {"a record after EOF", withTail(QByteArray::fromHex("0102a00f") + QByteArray(4000, 'x'))},
        {"EOF with a body", withTail(QByteArray::fromHex("0a000200") + "xx", 4)},
        {"EOF running past the end", withTail(QByteArray::fromHex("0a006400"), 4)},
        {"a record cut by the end after EOF", withTail(QByteArray::fromHex("0000f0fe") + QByteArray(20, '\0'))},
        {"no EOF after WINDOW2", withTail(QByteArray(), 4)},
    };
    for (const auto& c : cases) {
        // The file of the previous case would otherwise take a second row and show a limit of 16
        // instead of 15.
        QFile::remove(next);
        QFile f(first);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        // The result is 0 although the first workbook was passed over, because the row did get
        // written, to a new workbook under the "#1" name.
        EXPECT_EQ(call(protocol), 0) << c.what;
        EXPECT_TRUE(readFile(first) == c.bytes) << c.what;  // bytes compared without printing them
        EXPECT_EQ(BookRowLimit(ReadBookStream(next)), 15) << c.what;
    }

    // A limit one below the end takes one more row first.
    QFile::remove(next);
    // With limit 16383 the next row gets index 16383 and raises the limit to 16384. The workbook
    // is then full, and the call after that has to create the "#1" file.
    const QByteArray almostFull = withLimit(16383);
    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(almostFull);
    f.close();
    ASSERT_EQ(call(protocol), 0);
    EXPECT_EQ(BookRowLimit(ReadBookStream(first)), 16384);
    EXPECT_EQ(BookCells(ReadBookStream(first)).at({16383, 4}).text, "NIO");
    EXPECT_FALSE(QFileInfo::exists(next));
    ASSERT_EQ(call(protocol), 0);
    EXPECT_EQ(BookRowLimit(ReadBookStream(next)), 15);

    // Held by another process: skipped while held, used again afterwards.
    const QByteArray before = readFile(first);
    QFile::remove(next);
    {
        OtherProcessLock lock(first);
        ASSERT_TRUE(lock.locked);
        ASSERT_EQ(call(protocol), 0);
        EXPECT_EQ(readFile(first), before);
        EXPECT_EQ(BookRowLimit(ReadBookStream(next)), 15);
    }
}

// These workbooks have the expected stream, but its globals lead to no sheet. Here the library
// must not move on to the "#1" name as it does for a full or foreign workbook: the call reports a
// failure, and the bytes stay as they were.
TEST_F(SheetWriterEntry, AWorkbookThatDeclaresNoSheetWhereItsSheetIsIsRefusedAsAFailureAndStaysAsItIs)
{
    const QString protocol = hand();
    const QString first = statistic + QStringLiteral("/Housing@504711-3.xls");
    const QString next = statistic + QStringLiteral("/Housing#1@504711-3.xls");
    const QByteArray book = SheetNewBookStream(SheetProtocol(), "x");
    // The sheet declaration of the globals: record number, length, the sheet's stream position.
    const qsizetype declaration = [&] {
        for (const BookRecord& r : BookRecords(book))
            if (r.number == kRecBoundSheet)
                return qsizetype(r.position);
        return qsizetype(-1);
    }();
    // The stream starts with BOF at position 0, so a real declaration lies behind it; the -1 of a
    // search without a hit fails here too.
    ASSERT_GT(declaration, 0);
    const auto changed = [&](qsizetype at, const QByteArray& bytes) {
        QByteArray b = book;
        // Overwrites as many bytes as it puts in, so the later records keep their positions and
        // the declaration is the only difference.
        b.replace(at, bytes.size(), bytes);
        return NewStoreFile(b);
    };
    const auto position = [](uint32_t at) {
        return QByteArray(reinterpret_cast<const char*>(&at), 4);
    };
    // Offset 0 of the declaration is the record number, offset 4, behind the header, the sheet's
    // position. Changing the number to 0x0086 leaves the length alone, so the records can still be
    // walked but none declares a sheet.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"no sheet declared", changed(declaration, QByteArray::fromHex("8600"))},
        {"the sheet declared at the stream's start", changed(declaration + 4, position(0))},
        {"the sheet declared past the stream's end", changed(declaration + 4, position(uint32_t(book.size() + 100)))},
        {"the sheet declared inside a record", changed(declaration + 4, position(uint32_t(kSheetBofPosition + 2)))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(next);
        QFile f(first);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        EXPECT_NE(call(protocol), 0);  // never "written"
        EXPECT_TRUE(readFile(first) == c.bytes);
        EXPECT_FALSE(QFileInfo::exists(next));
    }
    // The same workbook declaring its sheet where it is takes the row.
    QFile f(first);
    // Control case: it shows that the failures above come from the changed declaration and not
    // from the way NewStoreFile builds the file. The limit goes from 15 to 16.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(NewStoreFile(book));
    f.close();
    EXPECT_EQ(call(protocol), 0);
    EXPECT_EQ(BookRowLimit(ReadBookStream(first)), 16);
}

TEST_F(SheetWriterEntry, ResultsAndFoldersForMissingAndUnsafeParts)
{
    const QString protocol = hand();
    // The output folder: used as given from two characters on, the default otherwise.
    const QString own = tempRoot() + QStringLiteral("/own folder");
    QDir().mkpath(own);
    EXPECT_EQ(call(protocol, QFile::encodeName(own)), 0);
    EXPECT_TRUE(QFileInfo::exists(own + QStringLiteral("/Housing@504711-3.xls")));
    EXPECT_EQ(call(protocol, " "), 0);
    EXPECT_TRUE(QFileInfo::exists(statistic + QStringLiteral("/Housing@504711-3.xls")));
    // An output folder that does not exist gives -10; the library does not fall back to the
    // default folder's result of 0.
    EXPECT_EQ(call(protocol, QFile::encodeName(own + QStringLiteral("/missing"))), -10);

    // No protocol file, or a folder in its place: -1 and no workbook.
    const QStringList before = QDir(statistic).entryList(QDir::Files);
    EXPECT_EQ(call(tempRoot() + QStringLiteral("/nothing.qpo")), -1);
    EXPECT_EQ(call(statistic), -1);
    EXPECT_EQ(QDir(statistic).entryList(QDir::Files), before);
    // A file that is no cycle protocol (empty, garbage, foreign: no program number) or holds NUL
    // characters: -1, and no row of made-up values anywhere.
    for (const QByteArray& bytes : {QByteArray(), QByteArray::fromHex("8badf00d13fe7f80") + QByteArray(300, '\x9c'),
                                    QByteArray("[Window]\r\nLeft=10\r\n"),
                                    QByteArray(kHandProtocol).replace("Device=", QByteArray("Dev\0ice=", 9))}) {
        // toHex keeps NUL and binary bytes out of the failure message; its 40 digits show the
        // first 20 bytes.
        EXPECT_EQ(call(hand(bytes)), -1) << bytes.toHex().left(40).constData();
        EXPECT_EQ(QDir(statistic).entryList(QDir::Files), before);
    }

    // Program names from outside stay inside the folder.
    const struct {
        QByteArray name;
        QString file;
    } names[] = {
        {"a/b*c", QStringLiteral("a_b_c@504711-3.xls")},
        {"..\\..\\x", QStringLiteral(".._.._x@504711-3.xls")},
        {"..", QStringLiteral("_@504711-3.xls")},
        {"", QStringLiteral("@504711-3.xls")},
    };
    // Slash, backslash and asterisk each become '_', a name that is just ".." becomes a single
    // '_', and an empty name leaves '@' at the front.
    for (const auto& n : names) {
        QByteArray text = kHandProtocol;
        text.replace("ProgramName=Housing", "ProgramName=" + n.name);
        EXPECT_EQ(call(hand(text)), 0) << n.name.constData();
        EXPECT_TRUE(QFileInfo::exists(statistic + QLatin1Char('/') + n.file)) << n.name.constData();
    }
    // A name taken as a path would show as a subfolder here or as a workbook one level up, in
    // data.
    EXPECT_EQ(QDir(statistic).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(QDir(data).entryList({QStringLiteral("*.xls")}, QDir::Files), QStringList());

    // Without its "Statistic" folder no name can be opened: -10, and nothing is created.
    QDir(statistic).removeRecursively();
    EXPECT_EQ(call(protocol), -10);
    EXPECT_FALSE(QFileInfo::exists(statistic));
}

// Grows a workbook over two limits of the compound format: the size up to which a stream lives in
// the mini stream, and the number of table sectors that the file header can list. Both starting
// files are built by hand, and the library then appends to them.
TEST_F(SheetWriterEntry, AppendsAcrossTheMiniStreamLimitAndTheHeadersTableSectors)
{
    const QString protocol = hand();
    const QString workbook = statistic + QStringLiteral("/Housing@504711-3.xls");
    // A small sheet in the mini stream: its first rows go in there, a later one moves it out.
    {
        QByteArray book = SheetNewBookStream(SheetProtocol(), "x");
        const std::vector<BookRecord> records = BookRecords(book);
        // Keep the globals and the prologue only, then WINDOW2 and EOF.
        book = book.left(qsizetype(records[95].position)) + Window2AndEof();
        // A limit of 1 makes the next appended row number 1, which is where the loop below starts
        // counting.
        book.replace(1785, 2, QByteArray::fromHex("0100"));
        ASSERT_LT(book.size(), 4096);
        const QByteArray file = NewStoreFile(book);
        MemoryIo io;
        io.bytes = file;
        CCompoundFile store(io);
        ASSERT_EQ(store.open(), CCompoundFile::kOk);
        ASSERT_TRUE(store.isMiniStream(store.findStream(QStringLiteral("Book"))));
        put(workbook, file);
    }
    for (int row = 1; row <= 5; ++row) {
        ASSERT_EQ(call(protocol), 0);
        const QByteArray book = ReadBookStream(workbook);
        EXPECT_EQ(BookRowLimit(book), row + 1);
        EXPECT_EQ(BookCells(book).at({row, 4}).text, "NIO") << row;
    }
    EXPECT_GT(ReadBookStream(workbook).size(), 4096);

    // A sheet just below what 109 table sectors cover: appends carry it beyond.
    SheetProtocol rows;
    rows.loadBytes(kHandProtocol);
    QByteArray book = SheetNewBookStream(rows, "x");
    book.chop(18);
    // The table sectors count among the sectors they cover: 109 * 128 less themselves, the
    // directory and a few to spare.
    const qsizetype target = (109 * 128 - 109 - 1 - 6) * 512;
    SheetRecordWriter one;
    // One row serves as a template with row number 0. The loop copies it and writes the real
    // number, low byte first, into the first two body bytes of each cell; this is much quicker
    // than one library call per row.
    SheetWriteResultRow(one, rows, 0);
    const std::vector<BookRecord> cellsOfRow = BookRecords(one.bytes());
    QByteArray moreRows;
    int row = 15;
    // Goes on while one more row and the 18 bytes of the tail still stay below target. Numbering
    // starts at 15 because the new stream already fills rows up to 14.
    while (book.size() + moreRows.size() + one.bytes().size() + 18 < target) {
        QByteArray copy = one.bytes();
        for (const BookRecord& r : cellsOfRow) {
            copy[qsizetype(r.position + 4)] = char(row);
            copy[qsizetype(r.position + 5)] = char(row >> 8);
        }
        moreRows += copy;
        ++row;
    }
    book += moreRows;
    book += Window2AndEof();
    // row is now one past the last filled row, which is just what the limit holds. It has to stay
    // below 16384, or the library would turn to the next name.
    book.replace(1785, 2, QByteArray(1, char(row)) + char(row >> 8));
    MemoryIo io;
    io.bytes = NewStoreFile(book);
    {
        CCompoundFile store(io);
        ASSERT_EQ(store.open(), CCompoundFile::kOk);
        // Checks the starting point: all 109 places of the header are used and no extra sector
        // exists yet, so further growth has to create the first one.
        ASSERT_EQ(store.fatSectorCount(), 109u);
        ASSERT_EQ(store.difatSectorCount(), 0u);
    }
    put(workbook, io.bytes);
    size_t difat = 0;
    int calls = 0;
    // How many rows it takes depends on the sectors left to spare. The cap of 60 ends the loop if
    // the extra sector never comes, and the check behind it then fails.
    while (difat == 0 && calls < 60) {
        ASSERT_EQ(call(protocol), 0);
        ++calls;
        MemoryIo now;
        now.bytes = readFile(workbook);
        CCompoundFile store(now);
        ASSERT_EQ(store.open(), CCompoundFile::kOk);
        difat = store.difatSectorCount();
    }
    EXPECT_GE(difat, 1u);
    const QByteArray after = ReadBookStream(workbook);
    EXPECT_EQ(BookRowLimit(after), row + calls);
    // Everything before the old WINDOW2 stays (but the row limit); the new rows follow.
    const qsizetype window2 = book.size() - 18;
    EXPECT_EQ(after.mid(1787, window2 - 1787), book.mid(1787, window2 - 1787));
    // Starts one row length before the old WINDOW2, which is a record boundary, so the records can
    // be walked from there. The part holds the last old row and the new ones with 55 cells each;
    // after 3 calls that would be 55 * 4 = 220.
    const auto cells = BookCells(after.mid(window2 - one.bytes().size()));
    EXPECT_EQ(cells.at({row - 1, 4}).text, "NIO");
    EXPECT_EQ(cells.at({row + calls - 1, 4}).text, "NIO");
    EXPECT_EQ(cells.size(), size_t(55 * (calls + 1)));
}

TEST_F(SheetWriterEntry, AProcessEndedByTheFileSizeLimitLeavesTheWorkbookWithAllEarlierRows)
{
    const QString protocol = hand();
    const QString workbook = statistic + QStringLiteral("/Housing@504711-3.xls");
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(call(protocol), 0);
    // Calls from a process that may not make the file longer: each either takes its row within the
    // file's sectors, or is ended by the system and leaves the file byte for byte as it was.
    int killed = 0;
    // The three exports above filled rows 14 to 16, so the limit stands at 17.
    int rows = 17;
    // A row may still fit into free space of the existing sectors, so it can take several runs to
    // meet the size limit. A killed run leaves the file unchanged, so the next one starts from the
    // same bytes with the same limit.
    for (int i = 0; i < 12 && killed < 2; ++i) {
        const QByteArray before = readFile(workbook);
        QProcess p;
        p.start(QStringLiteral(TEST_SHEET_EXPORT_PATH), {QStringLiteral(TEST_SHEETWRITER_PATH), protocol, statistic,
                                                         QString::number(before.size())});
        ASSERT_TRUE(p.waitForFinished(60000));
        // On Unix, QProcess reports a process ended by a signal as CrashExit; a normal end means
        // that the row was taken.
        if (p.exitStatus() == QProcess::CrashExit) {
            ++killed;
            EXPECT_EQ(readFile(workbook), before);
        } else {
            EXPECT_EQ(p.readAllStandardOutput().trimmed(), "0");
            ++rows;
        }
        EXPECT_EQ(BookRowLimit(ReadBookStream(workbook)), rows);
    }
    EXPECT_EQ(killed, 2);
    if (PythonReaders()) {
        const QString dump = Dump(workbook);
        EXPECT_TRUE(dump.contains(QStringLiteral("sheet Tabelle1 %1").arg(rows))) << dump.toStdString();
    }
    // Without the limit the same call goes through.
    QProcess p;
    // Without a fourth argument the helper sets no size limit, so this run shows that the killed
    // ones left a workbook that still takes rows.
    p.start(QStringLiteral(TEST_SHEET_EXPORT_PATH), {QStringLiteral(TEST_SHEETWRITER_PATH), protocol, statistic});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.readAllStandardOutput().trimmed(), "0");
    EXPECT_EQ(BookRowLimit(ReadBookStream(workbook)), rows + 1);
}

TEST_F(SheetWriterEntry, EveryWorkbookOfTheSeedsIsEitherWholeAndOurOwnOrLeftAsItIs)
{
    // The seeds of the workbook fuzz target: whole workbooks of this plug-in, and files made by fuzzing
    // or damaged otherwise (some not even whole compound files). A file the independent readers cannot
    // read is never appended to; one that takes the row is read by them with one row more.
    const bool readers = PythonReaders();
    const QString protocol = hand();
    const QString first = statistic + QStringLiteral("/Housing@504711-3.xls");
    const QString next = statistic + QStringLiteral("/Housing#1@504711-3.xls");
    const QDir seeds(QStringLiteral(TEST_SHEET_SEED_DIR));
    const QStringList names = seeds.entryList(QDir::Files, QDir::Name);
    // An empty or wrong seed folder would otherwise let the loop pass without a single check.
    ASSERT_GE(names.size(), 16);
    // The whole readable workbook's sheet line, or empty.
    const auto sheetLine = [](const QString& path) {
        const QString dump = Dump(path);
        for (const QString& line : dump.split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("sheet ")))
                return line;
        return QString();
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = readFile(seeds.filePath(name));
        QFile::remove(next);
        put(first, bytes);
        // Has to be read before the call, which may change the file. Without the Python readers it
        // stays empty and is not looked at.
        const QString before = readers ? sheetLine(first) : QString();
        const int32_t result = call(protocol);
        const QByteArray after = readFile(first);
        if (name.startsWith(QLatin1String("nosheet-")) || name.startsWith(QLatin1String("append-"))) {
            EXPECT_TRUE(after == bytes) << "a damaged workbook is never appended to";
        }
        if (after != bytes) {
            EXPECT_EQ(result, 0);
            EXPECT_FALSE(QFileInfo::exists(next));
            if (readers) {
                EXPECT_FALSE(before.isEmpty()) << "appended to a workbook no independent reader reads";
                const QString line = sheetLine(first);
                // "sheet Tabelle1 15" splits into three parts, so the line expected after the call
                // is "sheet Tabelle1 16". This relies on a sheet name without blanks.
                const QStringList was = before.split(QLatin1Char(' '));
                EXPECT_EQ(line, was.mid(0, 2).join(QLatin1Char(' ')) + QLatin1Char(' ')
                                    + QString::number(was.value(2).toInt() + 1));
            }
        } else if (result == 0) {
            // The workbook is unchanged but the call reports success, so the row has to be in a
            // newly created "#1" file. A failure that leaves the workbook alone is accepted
            // without further checks.
            ASSERT_TRUE(QFileInfo::exists(next)) << "reported written, but the row is nowhere";
            EXPECT_EQ(BookRowLimit(ReadBookStream(next)), 15);
            if (readers) {
                EXPECT_EQ(sheetLine(next), QStringLiteral("sheet Tabelle1 15"));
            }
        }
    }
}
