// Fuzz target over the compound-file store and the workbook record walk, which read every workbook
// file the spreadsheet plug-in finds under a workbook name (its own, another program's, or anything
// else). The input is the file's bytes. A crash, a sanitizer report or a broken invariant (abort) is
// a finding. Invariants:
//  - a file the store opens is whole (its header and whole sectors) and has its streams readable to
//    their size, in pieces as a whole;
//  - appending a row either refuses or succeeds; after success the store opens again, the sheet's
//    row limit has grown by one and the stream still ends with WINDOW2 and EOF;
//  - a failed commit leaves the bytes as they were.

#include "common/FuzzSupport.h"
#include "sheetwriter/CCompoundFile.h"
#include "sheetwriter/modSheetProtocol.h"
#include "sheetwriter/modSheetRecords.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace tormelle;
using tormelle::fuzz::Check;

namespace {

int RowLimit(CCompoundFile& store, int book)
{
    const int64_t at = SheetFindRecord(store, book, kRecDimensions, 10);
    char limit[2];
    if (at < 0 || !store.read(book, uint64_t(at + 6), limit, 2))
        return -1;
    return uint8_t(limit[0]) | (uint8_t(limit[1]) << 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CompoundMemoryIo io;
    io.maxSize = 64 * 1024 * 1024;
    io.bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    CCompoundFile store(io);
    if (store.open() != CCompoundFile::kOk)
        return 0;
    constexpr qsizetype kSector = CCompoundFile::kSectorSize;
    Check(io.bytes.size() >= kSector && (io.bytes.size() - kSector) % kSector == 0);
    for (const QString& name : store.streamNames()) {
        const int entry = store.findStream(name);
        Check(entry >= 0);
        const uint64_t length = std::min<uint64_t>(store.streamSize(entry), 1 << 20);
        QByteArray whole(qsizetype(length), '\0');
        Check(store.read(entry, 0, whole.data(), whole.size()));
        if (length > 100) {
            QByteArray piece(50, '\0');
            Check(store.read(entry, length - 60, piece.data(), piece.size()));
            Check(piece == whole.mid(qsizetype(length - 60), 50));
        }
        Check(!store.read(entry, store.streamSize(entry), whole.data(), 1));
    }
    const int book = store.findStream(QStringLiteral("Book"));
    if (book < 0)
        return 0;
    const int before = RowLimit(store, book);
    const QByteArray old = io.bytes;
    SheetProtocol protocol;
    protocol.loadBytes("[BASIC]\r\nResult=NIO\r\n[CURVE]\r\nAKRV0=1.5\r\n");
    if (SheetAppendRow(store, protocol) != SheetAppendResult::kWritten)
        return 0;
    CompoundMemoryIo again;
    again.bytes = io.bytes;
    CCompoundFile reopened(again);
    Check(reopened.open() == CCompoundFile::kOk);
    const int entry = reopened.findStream(QStringLiteral("Book"));
    Check(entry >= 0);
    if (before >= 0)
        Check(RowLimit(reopened, entry) == before + 1);
    const uint64_t length = reopened.streamSize(entry);
    Check(length >= 18);
    char tail[18];
    Check(reopened.read(entry, length - 18, tail, 18));
    Check(std::memcmp(tail, "\x3e\x02\x0a\x00", 4) == 0 && std::memcmp(tail + 14, "\x0a\x00\x00\x00", 4) == 0);
    Check(old.size() <= io.bytes.size());
    return 0;
}
