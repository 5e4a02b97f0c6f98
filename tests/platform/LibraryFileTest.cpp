// The look at a binary file before anything loads it: whole libraries of this system with their
// exports, and the damaged forms (cut short, another processor, no binary at all), for the ELF reader
// against libraries built here and for the PE reader against a small library put together in the
// test. A library cut short is refused by the loader, where mapping it faulted the process.

#include "common/TestSupport.h"
#include "platform/PlatformLibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace tormelle;

namespace {

// Reads a whole file into memory for the inspectors that work on bytes. A file that cannot be
// opened gives an empty array, the same as a file of no bytes, so a wrong plug-in path shows up in
// the tests as NotBinary or as a failed size check, not as an error from here.
QByteArray FileBytes(const char* path)
{
    QFile file(QString::fromUtf8(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

#if defined(__x86_64__)
constexpr uint16_t kElfMachine = 62;
#elif defined(__aarch64__)
constexpr uint16_t kElfMachine = 183;
#else
// Zero means that no ELF machine number is set for this processor. The tests that inspect ELF
// bytes check for it first and skip, since every library built here would otherwise be compared
// with a wrong machine.
constexpr uint16_t kElfMachine = 0;
#endif

// Runs the ELF reader on bytes in memory, with the machine of the processor the tests are built
// for. That lets damaged forms be tried without writing each one to disk.
BinaryFileInfo Elf(const QByteArray& bytes)
{
    return InspectElfBytes(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<size_t>(bytes.size()),
                           kElfMachine);
}

// Compares whole names as text, not pointers: a library that exports only TormelleExportEx does
// not count as exporting TormelleExport.
bool Exports(const BinaryFileInfo& info, const char* name)
{
    return std::find(info.exports.begin(), info.exports.end(), std::string(name)) != info.exports.end();
}

// The array comes in by value and detaches on the write, so the caller's bytes stay intact and one
// good library can serve as the base for many damaged ones. The position must lie inside the
// array.
QByteArray WithByte(QByteArray bytes, qsizetype at, char value)
{
    bytes[at] = value;
    return bytes;
}

// One row of a damage table: the bytes to inspect and the state expected for them. The text goes
// into the failure message, because all rows share one check in a loop.
struct StateCase {
    const char* what;
    QByteArray bytes;
    BinaryFileState state;
};

// Writes in little-endian order whatever the host's own order is, and at any offset, aligned or
// not. It overwrites bytes in place and never grows the array, so the field must fit in it
// already.
void Put16(QByteArray& b, qsizetype at, uint16_t v) { qToLittleEndian<quint16>(v, b.data() + at); }
void Put32(QByteArray& b, qsizetype at, uint32_t v) { qToLittleEndian<quint32>(v, b.data() + at); }

/// A small 64-bit PE library for x86-64: one section ".edata" at 0x1000 (file offset 0x200, 0x200
/// bytes) that holds the export directory with the names given.
QByteArray PeLibrary(const QList<QByteArray>& names, uint16_t characteristics = 0x2022)
{
    // Zeros for 0x200 bytes of headers and 0x200 bytes of section data. Fields not written below
    // stay zero.
    QByteArray b(0x400, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    // The DOS header keeps at 0x3C the offset of the PE signature, here 0x40, directly behind the
    // 64 bytes of that header.
    Put32(b, 0x3C, 0x40);
    b.replace(0x40, 4, QByteArray("PE\0\0", 4));
    const qsizetype coff = 0x44;
    Put16(b, coff, 0x8664);
    Put16(b, coff + 2, 1);      // sections
    // The size follows from the layout: 112 bytes up to the directories plus 16 directories of 8
    // bytes each make 240. The section table is found by adding this size to the start of the
    // optional header, so the two must agree.
    Put16(b, coff + 16, 240);   // optional header: PE32+ with 16 directories
    Put16(b, coff + 18, characteristics);
    const qsizetype optional = coff + 20;
    Put16(b, optional, 0x20B);
    Put32(b, optional + 108, 16);
    Put32(b, optional + 112, 0x1000);  // export directory
    Put32(b, optional + 116, 0x100);
    // With the optional header at 0x58 this is 0x148, and the one section header of 40 bytes ends
    // at 0x170, well before the data at 0x200.
    const qsizetype section = optional + 240;
    b.replace(section, 6, QByteArray(".edata"));
    // In order: size in memory, address in memory, size in the file, offset in the file. An
    // address in this section becomes a file offset by taking away 0x1000 and adding 0x200.
    Put32(b, section + 8, 0x200);
    Put32(b, section + 12, 0x1000);
    Put32(b, section + 16, 0x200);
    Put32(b, section + 20, 0x200);
    // The directory at 0x200, the name table at 0x240, the names from 0x280.
    Put32(b, 0x200 + 24, static_cast<uint32_t>(names.size()));
    // The address of the name table: 0x1040 - 0x1000 + 0x200 gives file offset 0x240. From there
    // to the texts at 0x280 is room for 16 entries of 4 bytes; more names would overwrite the
    // table with text.
    Put32(b, 0x200 + 32, 0x1040);
    qsizetype text = 0x280;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Each entry holds the address of its name, not the file offset. For TormelleExport at
        // 0x280 that is 0x1080; its 14 letters and the closing zero put the next name at 0x28F, so
        // the second entry is 0x108F.
        Put32(b, 0x240 + i * 4, static_cast<uint32_t>(0x1000 + text - 0x200));
        b.replace(text, names[i].size() + 1, names[i] + '\0');
        text += names[i].size() + 1;
    }
    return b;
}

// The default machine is the one PeLibrary writes into its header, not the host's, so the PE tests
// run the same on every processor.
BinaryFileInfo Pe(const QByteArray& bytes, uint16_t machine = 0x8664)
{
    return InspectPeBytes(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<size_t>(bytes.size()),
                          machine);
}

}  // namespace

TEST(LibraryFile, ElfLibrariesBuiltHereAreWholeWithTheirExports)
{
    if (kElfMachine == 0)
        GTEST_SKIP() << "no ELF machine number known for this processor";
    const BinaryFileInfo both = Elf(FileBytes(TEST_PLUGIN_PATH_BOTH));
    EXPECT_EQ(both.state, BinaryFileState::Whole);
    EXPECT_TRUE(both.library);
    EXPECT_TRUE(Exports(both, "TormelleExport"));
    EXPECT_TRUE(Exports(both, "TormelleExportEx"));
    EXPECT_FALSE(Exports(both, "TormelleSetup"));
    const BinaryFileInfo setup = Elf(FileBytes(TEST_PLUGIN_PATH_SETUP));
    EXPECT_TRUE(Exports(setup, "TormelleSetup"));
    const BinaryFileInfo writer = Elf(FileBytes(TEST_SHEETWRITER_LIBRARY_PATH));
    EXPECT_EQ(writer.state, BinaryFileState::Whole);
    EXPECT_TRUE(Exports(writer, "TormelleExportEx"));
    // Names the library only imports are no exports.
    EXPECT_FALSE(Exports(writer, "fopen"));
    EXPECT_FALSE(Exports(writer, "malloc"));
}

TEST(LibraryFile, DamagedElfFilesAreToldApart)
{
    if (kElfMachine == 0)
        GTEST_SKIP() << "no ELF machine number known for this processor";
    const QByteArray plugin = FileBytes(TEST_PLUGIN_PATH_EXPORTEX);
    const QByteArray writer = FileBytes(TEST_SHEETWRITER_LIBRARY_PATH);
    // The cuts to 5000 bytes need a longer file: left() gives back the whole array when asked for
    // more than it has. The check also stops here when a library could not be read, before bytes
    // are changed by position or its size is used as a divisor.
    ASSERT_GT(plugin.size(), 5000);
    ASSERT_GT(writer.size(), 5000);
    // The single-byte rows change fields of the 64-byte ELF header: 4 is the class, 5 the byte
    // order, 16 the file type, 18 the machine. Bytes 39 and 47 are the highest of the 8-byte
    // offsets of the segment and section tables, so 0x40 there moves a table to about 2^62, far
    // past any file's end. Bytes 56 and 57 together are the segment count. Three bytes are not yet
    // the magic, hence NotBinary, while four are enough to call the file cut short.
    const StateCase cases[] = {
        {"the spreadsheet plug-in cut to 5000 bytes", writer.left(5000), BinaryFileState::CutShort},
        {"a test plug-in cut to 5000 bytes", plugin.left(5000), BinaryFileState::CutShort},
        {"cut by one byte", plugin.left(plugin.size() - 1), BinaryFileState::CutShort},
        {"only the header", plugin.left(64), BinaryFileState::CutShort},
        {"cut inside the header", plugin.left(40), BinaryFileState::CutShort},
        {"only the magic", plugin.left(4), BinaryFileState::CutShort},
        {"three bytes", plugin.left(3), BinaryFileState::NotBinary},
        {"an empty file", QByteArray(), BinaryFileState::NotBinary},
        {"a text", QByteArray("[ACTION0]\r\nActive=1\r\n"), BinaryFileState::NotBinary},
        {"32-bit", WithByte(plugin, 4, 1), BinaryFileState::OtherSystem},
        {"big endian", WithByte(plugin, 5, 2), BinaryFileState::OtherSystem},
        {"another processor", WithByte(plugin, 18, 40), BinaryFileState::OtherSystem},
        {"an object file", WithByte(plugin, 16, 1), BinaryFileState::NotBinary},
        {"a segment table past the end", WithByte(plugin, 39, 0x40), BinaryFileState::CutShort},
        {"a section table past the end", WithByte(plugin, 47, 0x40), BinaryFileState::CutShort},
        {"no segments", WithByte(WithByte(plugin, 56, 0), 57, 0), BinaryFileState::CutShort},
        {"the whole file", plugin, BinaryFileState::Whole},
    };
    for (const StateCase& c : cases)
        EXPECT_EQ(Elf(c.bytes).state, c.state) << c.what;
    // Every cut and any bytes changed at random: an answer, never a read outside the bytes (the
    // sanitizer run watches the reads).
    std::mt19937 random(4720);
    // Rounds take turns by their remainder: 0 cuts the file, 1 changes six bytes within the
    // header, 2 changes six bytes anywhere. The fixed seed gives the same sequence on every run,
    // so a failure can be repeated.
    for (int round = 0; round < 600; ++round) {
        QByteArray bytes = round % 3 == 0 ? plugin.left(static_cast<qsizetype>(random() % static_cast<unsigned>(plugin.size())))
                                          : plugin;
        // Cuts are left out here, which also keeps a cut to length 0 from being used as a divisor.
        for (int k = 0; k < 6 && round % 3 != 0; ++k) {
            const qsizetype at = static_cast<qsizetype>(random() % static_cast<unsigned>(round % 3 == 1 ? 64 : bytes.size()));
            bytes[at] = static_cast<char>(random());
        }
        const BinaryFileInfo info = Elf(bytes);
        // Only cuts have a sure answer: the remainder is always less than the full size, so at
        // least one byte is missing. A changed byte may lie where it does not matter, and the file
        // may rightly still be whole.
        if (round % 3 == 0) {
            EXPECT_NE(info.state, BinaryFileState::Whole) << "cut to " << bytes.size();
        }
    }
}

TEST(LibraryFile, PeLibrariesAreReadWithTheirExportsAndDamagedOnesToldApart)
{
    const QByteArray library = PeLibrary({"TormelleExport", "TormelleSetup"});
    const BinaryFileInfo whole = Pe(library);
    EXPECT_EQ(whole.state, BinaryFileState::Whole);
    EXPECT_TRUE(whole.library);
    // The whole list is compared, so an extra name, a missing one or another order fails too.
    EXPECT_EQ(whole.exports, (std::vector<std::string>{"TormelleExport", "TormelleSetup"}));
    EXPECT_FALSE(Pe(PeLibrary({}, 0x0022)).library);  // a program
    // The cuts follow the layout of PeLibrary: 0x300 is halfway through the section data, 0x150
    // lies within the section header that starts at 0x148, 0x50 within the header behind the
    // signature, and 10 bytes end before the offset kept at 0x3C. Changing 0x41 spoils the PE
    // signature; changing 0x59 turns the magic 0x20B into 0x10B, the 32-bit form.
    const StateCase cases[] = {
        {"cut inside the section's data", library.left(0x300), BinaryFileState::CutShort},
        {"cut inside the section table", library.left(0x150), BinaryFileState::CutShort},
        {"cut inside the headers", library.left(0x50), BinaryFileState::CutShort},
        {"only the DOS header's start", library.left(10), BinaryFileState::CutShort},
        {"a DOS program", WithByte(library, 0x41, 'X'), BinaryFileState::NotBinary},
        {"MZ and a few bytes", QByteArray("MZ and a few"), BinaryFileState::CutShort},
        {"no MZ", QByteArray("hello world, a text of some length that is no library at all....."),
         BinaryFileState::NotBinary},
        {"32-bit headers", WithByte(library, 0x59, 0x01), BinaryFileState::OtherSystem},
    };
    for (const StateCase& c : cases)
        EXPECT_EQ(Pe(c.bytes).state, c.state) << c.what;
    // The same intact bytes, asked for with another machine: the answer depends on the processor
    // the caller names, not on the file alone.
    EXPECT_EQ(Pe(library, 0xAA64).state, BinaryFileState::OtherSystem);
    // Names whose addresses lie outside every section are passed over.
    QByteArray stray = library;
    // Entry 0 of the name table now points to 0x9000, while the only section covers 0x1000 to
    // 0x11FF. The second name must still be found after the bad one.
    Put32(stray, 0x240, 0x9000);
    EXPECT_EQ(Pe(stray).exports, (std::vector<std::string>{"TormelleSetup"}));
    std::mt19937 random(4721);
    for (int round = 0; round < 600; ++round) {
        QByteArray bytes = library;
        for (int k = 0; k < 6; ++k)
            bytes[static_cast<qsizetype>(random() % static_cast<unsigned>(bytes.size()))] = static_cast<char>(random());
        // No state is expected, since a random change may do no harm; the round only requires that
        // the reader comes back from damaged and from cut bytes.
        Pe(bytes);
        Pe(library.left(static_cast<qsizetype>(random() % static_cast<unsigned>(library.size()))));
    }
}

TEST(LibraryFile, AFileOnDiskIsAProgramALibraryOrNeitherByItsBytesAlone)
{
    const QByteArray library = FileBytes(TEST_PLUGIN_PATH_NONE);
    ASSERT_GT(library.size(), 100);
    // The head of a Windows library: the DLL flag in a header without sections.
    const QByteArray windowsHead = QByteArray("MZ") + QByteArray(0x3A, '\0') + QByteArray("\x40\0\0\0", 4)
        + QByteArray("PE\0\0", 4) + QByteArray(18, '\0') + QByteArray("\x02\x20", 2) + QByteArray(40, '\0');
    // Unlike StateCase this names a path, and it also expects an answer to whether the file is a
    // library, which is false for each row here that is not Whole.
    struct Case {
        const char* what;
        QString path;
        BinaryFileState state;
        bool library;
    };
    const Case cases[] = {
        // A program built position-independent is a shared object with an interpreter: no library.
        {"this test program", QCoreApplication::applicationFilePath(), BinaryFileState::Whole, false},
        {"a library", QStringLiteral(TEST_PLUGIN_PATH_NONE), BinaryFileState::Whole, true},
        {"a library cut to its first 100 bytes", test::writeTempFile(QStringLiteral("kinds/cut.so"), library.left(100)),
         BinaryFileState::CutShort, false},
        {"a text named .so", test::writeTempFile(QStringLiteral("kinds/text.so"), "no library"), BinaryFileState::NotBinary, false},
        {"a script", test::writeTempFile(QStringLiteral("kinds/run.sh"), "#!/bin/sh\n"), BinaryFileState::NotBinary, false},
        {"an empty file", test::writeTempFile(QStringLiteral("kinds/empty.so"), ""), BinaryFileState::NotBinary, false},
        {"a missing file", test::tempRoot() + QStringLiteral("/kinds/missing.so"), BinaryFileState::Missing, false},
#ifndef _WIN32
        // Never started as a program: a library of the other system.
        {"a Windows library head", test::writeTempFile(QStringLiteral("kinds/w.dll"), windowsHead), BinaryFileState::OtherSystem,
         false},
        {"a Windows library", test::writeTempFile(QStringLiteral("kinds/plugin.dll"), PeLibrary({"TormelleExport"})),
         BinaryFileState::OtherSystem, false},
#endif
    };
    for (const Case& c : cases) {
        const BinaryFileInfo info = PlatformInspectBinaryFile(QFile::encodeName(c.path).constData());
        EXPECT_EQ(info.state, c.state) << c.what;
        EXPECT_EQ(info.library, c.library) << c.what;
    }
}

TEST(LibraryFile, TheFileOnDiskIsLookedAtWithoutLoadingIt)
{
    const QString cut = test::writeTempFile(QStringLiteral("libraries/cut.so"), FileBytes(TEST_SHEETWRITER_LIBRARY_PATH).left(5000));
    EXPECT_EQ(PlatformInspectBinaryFile(QFile::encodeName(cut).constData()).state, BinaryFileState::CutShort);
    EXPECT_EQ(PlatformInspectBinaryFile(TEST_PLUGIN_PATH_EXPORT).state, BinaryFileState::Whole);
    // A directory, an empty path and a null path are expected to answer Missing just as an absent
    // file does, so a caller has one state to handle for all of them.
    EXPECT_EQ(PlatformInspectBinaryFile(QFile::encodeName(test::tempRoot()).constData()).state, BinaryFileState::Missing);
    EXPECT_EQ(PlatformInspectBinaryFile("").state, BinaryFileState::Missing);
    EXPECT_EQ(PlatformInspectBinaryFile(nullptr).state, BinaryFileState::Missing);
}

#ifndef _WIN32
// The load runs in a child process: mapping the cut library killed the process that tried.
TEST(LibraryFile, ALibraryCutShortIsNeverLoaded)
{
    const QByteArray writer = FileBytes(TEST_SHEETWRITER_LIBRARY_PATH);
    // Early, middle and last-byte cuts: the last keeps everything but one byte, so a check of the
    // headers alone would not catch it.
    for (const qsizetype length : {qsizetype(5000), writer.size() / 2, writer.size() - 1}) {
        const QString cut = test::writeTempFile(QStringLiteral("libraries/SheetWriter-%1.so").arg(length), writer.left(length));
        const QByteArray path = QFile::encodeName(cut);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child reports by exit code: 0 when the load was refused, 1 when it gave a handle.
        // _exit leaves at once, without running the exit handlers or flushing the output buffers
        // copied from the parent, which would print test output twice.
        if (child == 0)
            _exit(PlatformLoadLibrary(path.constData()) == nullptr ? 0 : 1);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << "the load of " << length << " bytes killed the process by signal "
                                       << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        // A child ended by a signal has no exit code; -1 stands in for it, so that case can never
        // pass as a refusal.
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << length << " bytes were loaded";
    }
    // The whole library still loads.
    void* whole = PlatformLoadLibrary(TEST_PLUGIN_PATH_EXPORT);
    // Guards against a loader that passes the cuts above simply by refusing everything.
    EXPECT_NE(whole, nullptr);
    PlatformUnloadLibrary(whole);
}
#endif
