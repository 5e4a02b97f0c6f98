// The compound-file store: streams written, grown across the mini-stream limit and beyond the 109
// table sectors of the header, read back; failed writes that leave the file as it was; damaged
// files refused.

#include "sheetwriter/CCompoundFile.h"
#include "sheetwriter/SheetTestSupport.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <cstring>

using namespace tormelle;
using namespace tormelle::test;

namespace {

QByteArray Pattern(int size, int seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
    return b;
}

QByteArray NewStore(const QByteArray& contents, const QString& name = QStringLiteral("Book"))
{
    const QByteArray file = NewStoreFile(contents, name);
    EXPECT_FALSE(file.isEmpty());
    return file;
}

QByteArray StreamOf(const QByteArray& file, const QString& name = QStringLiteral("Book"))
{
    MemoryIo io;
    io.bytes = file;
    CCompoundFile store(io);
    if (store.open() != CCompoundFile::kOk)
        return QByteArray("<not opened>");
    const int entry = store.findStream(name);
    if (entry < 0)
        return QByteArray("<no stream>");
    QByteArray out(int(store.streamSize(entry)), '\0');
    if (!store.read(entry, 0, out.data(), out.size()))
        return QByteArray("<not read>");
    return out;
}

uint32_t U32(const QByteArray& b, int at)
{
    uint32_t v = 0;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}
void SetU32(QByteArray& b, int at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

}  // namespace

TEST(CompoundFile, StreamsOfEverySizeComeBackAsWritten)
{
    for (int size : {0, 1, 63, 64, 65, 4095, 4096, 4097, 70000}) {
        const QByteArray contents = Pattern(size, size);
        const QByteArray file = NewStore(contents);
        EXPECT_EQ(file.size() % 512, 0) << size;
        EXPECT_EQ(StreamOf(file), contents) << size;
        EXPECT_EQ(StreamOf(file, QStringLiteral("bOOK")), contents) << "names match without regard to case";
        MemoryIo io;
        io.bytes = file;
        CCompoundFile store(io);
        ASSERT_EQ(store.open(), CCompoundFile::kOk);
        EXPECT_EQ(store.isMiniStream(store.findStream(QStringLiteral("Book"))), size < 4096) << size;
        EXPECT_FALSE(store.firstSectorHoldsStreamData()) << size;
        EXPECT_EQ(store.streamNames(), std::vector<QString>{QStringLiteral("Book")});
        EXPECT_EQ(store.findStream(QStringLiteral("Workbook")), -1);
    }
}

TEST(CompoundFile, GrowingInStepsAcrossTheMiniStreamLimitKeepsEveryByte)
{
    QByteArray file = NewStore(Pattern(3000, 1));
    QByteArray expected = Pattern(3000, 1);
    // Overwrite inside, then grow past 4096 (the stream moves out of the mini stream), then further.
    const struct {
        int pos;
        int size;
    } steps[] = {{100, 50}, {2990, 1000}, {3990, 200}, {4000, 9000}, {5, 3}};
    int seed = 10;
    for (const auto& s : steps) {
        MemoryIo io;
        io.bytes = file;
        CCompoundFile store(io);
        ASSERT_EQ(store.open(), CCompoundFile::kOk);
        const int entry = store.findStream(QStringLiteral("Book"));
        const QByteArray piece = Pattern(s.size, seed++);
        ASSERT_TRUE(store.write(entry, uint64_t(s.pos), piece.constData(), piece.size()));
        ASSERT_TRUE(store.commit());
        if (expected.size() < s.pos + s.size)
            expected.resize(s.pos + s.size);
        expected.replace(s.pos, s.size, piece);
        file = io.bytes;
        EXPECT_EQ(StreamOf(file), expected) << s.pos;
        EXPECT_FALSE(store.firstSectorHoldsStreamData());
    }
}

TEST(CompoundFile, AStreamBeyondTheHeadersTableSectorsUsesTheMasterTable)
{
    // 109 table sectors cover 109 * 128 sectors of 512 bytes: a stream of 7.5 MB needs more.
    const int size = 7'500'000;
    QByteArray contents = Pattern(size, 3);
    QByteArray file = NewStore(contents.left(7'000'000));
    MemoryIo io;
    io.bytes = file;
    {
        CCompoundFile store(io);
        ASSERT_EQ(store.open(), CCompoundFile::kOk);
        EXPECT_EQ(store.difatSectorCount(), 0u);
        const int entry = store.findStream(QStringLiteral("Book"));
        ASSERT_TRUE(store.write(entry, 7'000'000, contents.constData() + 7'000'000, size - 7'000'000));
        ASSERT_TRUE(store.commit());
        EXPECT_GT(store.fatSectorCount(), 109u);
        EXPECT_GE(store.difatSectorCount(), 1u);
    }
    EXPECT_EQ(StreamOf(io.bytes), contents);
    // And once more across the master table: overwrite the start and append.
    CCompoundFile again(io);
    ASSERT_EQ(again.open(), CCompoundFile::kOk);
    const int entry = again.findStream(QStringLiteral("Book"));
    const QByteArray head = Pattern(1000, 9);
    ASSERT_TRUE(again.write(entry, 0, head.constData(), head.size()));
    ASSERT_TRUE(again.write(entry, uint64_t(size), head.constData(), head.size()));
    ASSERT_TRUE(again.commit());
    contents.replace(0, head.size(), head);
    contents.append(head);
    EXPECT_EQ(StreamOf(io.bytes), contents);
}

TEST(CompoundFile, AWriteThatFailsAtAnyPointLeavesTheFileAsItWas)
{
    for (const int oldSize : {3000, 20000}) {
        const QByteArray before = NewStore(Pattern(oldSize, 4));
        const QByteArray piece = Pattern(6000, 5);
        // Count what a whole commit writes, then fail it at many points along the way.
        MemoryIo probe;
        probe.bytes = before;
        {
            CCompoundFile store(probe);
            ASSERT_EQ(store.open(), CCompoundFile::kOk);
            const int entry = store.findStream(QStringLiteral("Book"));
            ASSERT_TRUE(store.write(entry, 1000, piece.constData(), piece.size()));
            probe.writeBudget = 1LL << 40;
            ASSERT_TRUE(store.commit());
        }
        const int64_t total = (1LL << 40) - probe.writeBudget;
        for (int64_t budget = 0; budget < total; budget += 509) {
            MemoryIo io;
            io.bytes = before;
            CCompoundFile store(io);
            ASSERT_EQ(store.open(), CCompoundFile::kOk);
            const int entry = store.findStream(QStringLiteral("Book"));
            ASSERT_TRUE(store.write(entry, 1000, piece.constData(), piece.size()));
            io.writeBudget = budget;
            EXPECT_FALSE(store.commit()) << budget;
            EXPECT_EQ(StreamOf(io.bytes), Pattern(oldSize, 4)) << oldSize << " failed after " << budget << " bytes";
        }
    }
}

TEST(CompoundFile, DamagedFilesAreRefused)
{
    const QByteArray good = NewStore(Pattern(9000, 6));
    ASSERT_EQ(StreamOf(good), Pattern(9000, 6));
    MemoryIo probe;
    probe.bytes = good;
    CCompoundFile store(probe);
    ASSERT_EQ(store.open(), CCompoundFile::kOk);
    const uint32_t fatSector = U32(good, 76);
    const int fatAt = 512 + int(fatSector) * 512;
    const uint32_t dirSector = U32(good, 48);
    const int dirAt = 512 + int(dirSector) * 512;
    const uint32_t bookStart = U32(good, dirAt + 128 + 116);

    const struct {
        const char* what;
        std::function<void(QByteArray&)> damage;
        CCompoundFile::Status expected;
    } cases[] = {
        {"no header", [](QByteArray& b) { b = b.left(100); }, CCompoundFile::kNotCompound},
        {"another signature", [](QByteArray& b) { b[0] = 'X'; }, CCompoundFile::kNotCompound},
        {"sectors of 4096 bytes", [](QByteArray& b) { b[30] = 12; }, CCompoundFile::kNotCompound},
        {"chain that loops", [&](QByteArray& b) { SetU32(b, fatAt + 4 * int(bookStart) + 8, bookStart); }, CCompoundFile::kDamaged},
        {"chain into the stream's own start", [&](QByteArray& b) { SetU32(b, fatAt + 4 * int(bookStart), bookStart); }, CCompoundFile::kDamaged},
        {"sector beyond the end", [&](QByteArray& b) { SetU32(b, fatAt + 4 * int(bookStart), 5000); }, CCompoundFile::kDamaged},
        {"file cut short", [](QByteArray& b) { b = b.left(b.size() - 2048); }, CCompoundFile::kDamaged},
        {"size that does not fit its chain", [&](QByteArray& b) { SetU32(b, dirAt + 128 + 120, 90000); }, CCompoundFile::kDamaged},
        {"table count beyond the file", [](QByteArray& b) { SetU32(b, 44, 100000); }, CCompoundFile::kDamaged},
        {"directory beyond the end", [](QByteArray& b) { SetU32(b, 48, 77777); }, CCompoundFile::kDamaged},
        {"directory tree that loops", [&](QByteArray& b) { SetU32(b, dirAt + 128 + 68, 1); }, CCompoundFile::kDamaged},
        {"no root entry", [&](QByteArray& b) { b[dirAt + 66] = 2; }, CCompoundFile::kDamaged},
        {"master table that loops", [](QByteArray& b) { SetU32(b, 44, 110); SetU32(b, 68, 0); SetU32(b, 72, 1); }, CCompoundFile::kDamaged},
        {"bytes after the last whole sector", [](QByteArray& b) { b.append(QByteArray(100, 'x')); }, CCompoundFile::kDamaged},
        {"the last sector cut by a byte", [](QByteArray& b) { b.chop(1); }, CCompoundFile::kDamaged},
        {"a table place past the table that is not free", [](QByteArray& b) { SetU32(b, 76 + 4 * 100, 1); }, CCompoundFile::kDamaged},
        {"a master-table sector the header does not count", [](QByteArray& b) { SetU32(b, 72, 1); }, CCompoundFile::kDamaged},
    };
    for (const auto& c : cases) {
        QByteArray bytes = good;
        c.damage(bytes);
        MemoryIo io;
        io.bytes = bytes;
        CCompoundFile damaged(io);
        EXPECT_EQ(damaged.open(), c.expected) << c.what;
    }
}

TEST(CompoundFile, CutsAndFlippedBytesNeverReadPastTheEndOrHang)
{
    const QByteArray good = NewStore(Pattern(20000, 7));
    QRandomGenerator random(52);
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes = good;
        if (round % 2)
            bytes.truncate(int(random.bounded(bytes.size())));
        for (int k = 0; k < 4 && !bytes.isEmpty(); ++k)
            bytes[int(random.bounded(std::min<int>(bytes.size(), 2048)))] = char(random.bounded(256));
        MemoryIo io;
        io.bytes = bytes;
        CCompoundFile store(io);
        if (store.open() != CCompoundFile::kOk)
            continue;
        const int entry = store.findStream(QStringLiteral("Book"));
        if (entry < 0)
            continue;
        QByteArray out(int(std::min<uint64_t>(store.streamSize(entry), 1 << 20)), '\0');
        store.read(entry, 0, out.data(), out.size());
        store.write(entry, 10, "abc", 3);
    }
}
