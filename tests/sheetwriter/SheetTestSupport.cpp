/*
 * Builds compound files in memory, takes workbook streams apart again and runs Python scripts for
 * the checks. NewStoreFile wraps a stream into file bytes; ReadBookStream and
 * ReadBookStreamFromBytes go the opposite way. BookRecords cuts the extracted stream into records,
 * and BookCells and BookRowLimit work on its result. Failures come back as empty bytes or -1, so a
 * caller notices them only by checking the value.
 */
#include "sheetwriter/SheetTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <cstring>

namespace tormelle::test {

bool MemoryIo::spend(int64_t n)
{
    if (writeBudget < 0)
        return true;
    // An overrun also uses up the rest: with a budget of 100, writes of 60 and 50 leave 40 and
    // then 0, so a later write of 10 fails as well.
    if (n > writeBudget) {
        writeBudget = 0;
        return false;
    }
    writeBudget -= n;
    return true;
}

bool MemoryIo::writeAt(int64_t pos, const char* data, int64_t len)
{
    return spend(len) && CompoundMemoryIo::writeAt(pos, data, len);
}

bool MemoryIo::resize(int64_t size)
{
    return (size <= bytes.size() || spend(size - bytes.size())) && CompoundMemoryIo::resize(size);
}

QByteArray NewStoreFile(const QByteArray& contents, const QString& stream)
{
    MemoryIo io;
    CCompoundFile store(io);
    if (store.create() != CCompoundFile::kOk)
        return {};
    const int entry = store.createStream(stream);
    if (entry < 0 || !store.write(entry, 0, contents.constData(), contents.size()) || !store.commit())
        return {};
    return io.bytes;
}

namespace {
uint16_t U16(const QByteArray& b, int at) { return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8)); }
}  // namespace

std::vector<BookRecord> BookRecords(const QByteArray& book)
{
    std::vector<BookRecord> records;
    // Each record is a 4-byte header, number and body length, then the body. A body cut off by the
    // end comes back shorter than declared, and a rest under 4 bytes is dropped.
    for (int64_t pos = 0; pos + 4 <= book.size();) {
        const uint16_t number = U16(book, int(pos));
        const uint16_t length = U16(book, int(pos + 2));
        records.push_back({pos, number, book.mid(qsizetype(pos + 4), length)});
        pos += 4 + length;
    }
    return records;
}

std::map<std::pair<int, int>, BookCell> BookCells(const QByteArray& book)
{
    std::map<std::pair<int, int>, BookCell> cells;
    for (const BookRecord& r : BookRecords(book)) {
        if (r.number != 0x0204 && r.number != 0x0203 && r.number != 0x0201)
            continue;
        BookCell c;
        c.kind = r.number;
        c.xf = U16(r.body, 4);
        if (r.number == 0x0204)
            c.text = r.body.mid(8, U16(r.body, 6));
        // Row, column and format take the first six body bytes, so the double starts at an
        // unaligned offset and is copied rather than cast.
        if (r.number == 0x0203)
            std::memcpy(&c.number, r.body.constData() + 6, 8);
        cells[{U16(r.body, 0), U16(r.body, 2)}] = c;
    }
    return cells;
}

int BookRowLimit(const QByteArray& book)
{
    for (const BookRecord& r : BookRecords(book)) {
        if (r.number == 0x0200 && r.body.size() == 10)
            return U16(r.body, 2);
    }
    return -1;
}

QByteArray ReadBookStreamFromBytes(const QByteArray& fileBytes)
{
    MemoryIo io;
    io.bytes = fileBytes;
    CCompoundFile store(io);
    if (store.open() != CCompoundFile::kOk)
        return {};
    const int book = store.findStream(QStringLiteral("Book"));
    if (book < 0)
        return {};
    QByteArray bytes(qsizetype(store.streamSize(book)), '\0');
    if (!store.read(book, 0, bytes.data(), bytes.size()))
        return {};
    return bytes;
}

QByteArray ReadBookStream(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return ReadBookStreamFromBytes(f.readAll());
}

int RunPython(const QString& script, const QStringList& arguments, QByteArray* output)
{
    QProcess p;
    // Error output joins the normal output, so a failed script's traceback reaches the caller.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + arguments);
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000))
        return -1;
    if (output)
        *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool PythonHasModules(const QStringList& modules)
{
    return RunPython(QStringLiteral("import ") + modules.join(QLatin1Char(',')), {}, nullptr) == 0;
}

}  // namespace tormelle::test
