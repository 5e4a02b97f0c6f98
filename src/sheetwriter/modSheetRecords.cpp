/*
 * Builds the record stream of a new workbook and adds a result row to an existing one.
 * SheetNewBookStream() writes globals, sheet header block, first result row and closing records
 * into one buffer, then patches in the positions it could not know earlier. SheetAppendRow()
 * checks the stored stream from its start, then replaces the closing records with a row and a
 * fresh pair of them. Both depend on the same layout: a 4-byte header (number, body length, low
 * byte first) before each body, and a row limit in DIMENSIONS that names the next free row.
 */
#include "sheetwriter/modSheetRecords.h"

#include "sheetwriter/CCompoundFile.h"
#include "sheetwriter/modSheetProtocol.h"
#include "sheetwriter/modSheetRow.h"
#include "sheetwriter/modSheetTexts.h"

#include <cmath>
#include <cstring>

namespace tormelle {

namespace {

constexpr int kLabelMaxText = 247;
constexpr uint16_t kBiffVersion = 0x0500;
constexpr uint16_t kBofGlobals = 0x0005;
constexpr uint16_t kBofSheet = 0x0010;

// Collects a record body field by field, low byte first: u16(0x0500) appends 00 05. Each call
// returns the object so that calls chain, and the conversion operator lets the finished chain go
// straight into record().
class Body {
public:
    Body& u8(uint8_t v)
    {
        b_.append(char(v));
        return *this;
    }
    Body& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    Body& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    Body& bytes(const QByteArray& t)
    {
        b_.append(t);
        return *this;
    }
    operator const QByteArray&() const { return b_; }

private:
    QByteArray b_;
};

QByteArray Bof(uint16_t type) { return Body().u16(kBiffVersion).u16(type).u16(0x24C3).u16(0x07CD); }

QByteArray Font(uint16_t height, uint16_t colour, uint16_t weight, uint8_t family, uint8_t charset, uint8_t reserved,
                const QByteArray& name)
{
    // The name's length goes into a single byte, so a name must not exceed 255 bytes.
    return Body().u16(height).u16(0).u16(colour).u16(weight).u16(0).u8(0).u8(family).u8(charset).u8(reserved)
        .u8(uint8_t(name.size())).bytes(name);
}

QByteArray Xf(uint16_t font, uint16_t format, uint16_t type, uint8_t align, uint8_t used, uint32_t fill)
{
    return Body().u16(font).u16(format).u16(type).u8(align).u8(used).u32(fill).u32(0);
}

void WriteGlobals(SheetRecordWriter& w)
{
    w.record(kRecBof, Bof(kBofGlobals));
    w.record(kRecWindow1, Body().u16(0).u16(0).u16(0x4000).u16(0x2000).u16(0x0038).u16(0).u16(0).u16(1).u16(206));
    w.record(kRecFont, Font(160, 0x0008, 400, 3, 1, 0x37, "Tahoma"));
    w.record(kRecFont, Font(160, 0x0008, 700, 3, 1, 0x37, "Tahoma"));
    w.record(kRecFont, Font(160, 0x0017, 400, 3, 1, 0x37, "Tahoma"));
    w.record(kRecFont, Font(160, 0x0016, 400, 3, 1, 0x37, "Tahoma"));
    w.record(kRecFont, Font(200, 0x7FFF, 400, 0, 0, 0, "Arial"));
    static const char* const kFormats[] = {"0",   "0.0",  "0.00",  "0.000",  "0.0000",  "0.00000", "0.000000",
                                           "0.#", "0.##", "0.###", "0.####", "0.#####", "0.######"};
    // The 13 formats take the numbers 164 to 176 in list order. The XF loop below runs over the
    // same range, so a change to the list must be carried over there.
    uint16_t format = 164;
    for (const char* f : kFormats)
        w.record(kRecFormat, Body().u16(format++).u8(uint8_t(std::strlen(f))).bytes(f));
    constexpr uint16_t kStyleXf = 0xFFF5;
    constexpr uint16_t kCellXf = 0x0001;
    constexpr uint32_t kPlainFill = 0x000020C0;
    constexpr uint32_t kGreyFill = 0x0001000D;
    // Cells refer to an XF by its place in this sequence, so inserting, dropping or moving one
    // renumbers those after it. The style entries take 0 to 14 (1 + 4 + 10), the plain cell entry
    // 15, the three fonts with 13 formats each 16 to 54, the next two 55 and 56, and the last nine
    // 57 to 65.
    w.record(kRecXf, Xf(0, 0, kStyleXf, 0x20, 0x00, kPlainFill));
    for (uint16_t font : {1, 1, 2, 2})
        w.record(kRecXf, Xf(font, 0, kStyleXf, 0x20, 0xF4, kPlainFill));
    for (int i = 5; i <= 14; ++i)
        w.record(kRecXf, Xf(0, 0, kStyleXf, 0x20, 0xF4, kPlainFill));
    w.record(kRecXf, Xf(0, 0, kCellXf, 0x20, 0x00, kPlainFill));
    for (uint16_t font : {2, 3, 0}) {
        for (uint16_t f = 164; f <= 176; ++f)
            w.record(kRecXf, Xf(font, f, kCellXf, 0x21, 0x50, kGreyFill));
    }
    w.record(kRecXf, Xf(1, 49, kCellXf, 0x21, 0x50, 0x00010011));
    w.record(kRecXf, Xf(1, 49, kCellXf, 0x21, 0x50, 0x00010010));
    // Three passes of three fonts; the last pass uses format 0 instead of 49.
    for (uint16_t format49 : {49, 49, 0}) {
        for (uint16_t font : {2, 3, 0})
            w.record(kRecXf, Xf(font, format49, kCellXf, 0x21, 0x50, kGreyFill));
    }
    w.record(kRecStyle, Body().u16(0x8000).u8(0).u8(0xFF));
    static const uint8_t kPalette[16][3] = {
        {0, 0, 0},       {255, 255, 255}, {51, 51, 51},   {102, 102, 102}, {153, 153, 153}, {204, 204, 204},
        {221, 221, 221}, {238, 238, 238}, {20, 192, 139}, {189, 233, 189}, {51, 153, 204},  {153, 204, 255},
        {102, 204, 102}, {0, 255, 153},   {102, 153, 51}, {255, 0, 0}};
    Body palette;
    // The count must equal the number of colours in the table; each colour follows as three bytes
    // and a zero, which makes a body of 2 + 16 * 4 = 66 bytes.
    palette.u16(16);
    for (const auto& c : kPalette)
        palette.u8(c[0]).u8(c[1]).u8(c[2]).u8(0);
    w.record(kRecPalette, palette);
}

// Values of the header rows 1 to 10: the key and its buffer size (row 1 is the date, row 2 and 4 are built).
struct HeaderValue {
    const char* key;
    int buffer;
};

// Builds the title from the window number, counted from 1, and the kind. The kind is compared byte
// for byte, so "block" is not "BLOCK"; an unknown kind gets text 1045 after a colon instead of a
// text in brackets.
QByteArray WindowTitle(const QByteArray& type, int window)
{
    const QByteArray prefix = SheetGetText(1040) + ' ' + QByteArray::number(window);
    static const struct {
        const char* type;
        int text;
    } kKinds[] = {{"DURCH", 1041}, {"ONLINE", 1042}, {"BLOCK", 1043}, {"NV", 1044}};
    for (const auto& k : kKinds) {
        if (type == k.type)
            return prefix + " (" + SheetGetText(k.text) + ')';
    }
    return prefix + ": " + SheetGetText(1045);
}

// The function key matters only when Frbd is 1, where a zero there selects text 1045. Frbd 0,
// missing or not a number gives text 1044, and another value such as 2 gives text 2022 without a
// look at the function key.
QByteArray ThicknessState(const SheetProtocol& p, const char* functionKey)
{
    const int frbd = SheetParseWhole(p.value("RBD", "Frbd", 5, "0"));
    if (frbd == 0)
        return SheetGetText(1044);
    if (frbd == 1 && SheetParseWhole(p.value("RBD", functionKey, 5, "0")) == 0)
        return SheetGetText(1045);
    return SheetGetText(2022);
}

// One group of rows 12 and 13: the title over its first column, the column titles below.
struct TitleGroup {
    int first;
    int last;
    QByteArray title;
    std::vector<std::pair<int, int>> columns;  ///< (column, text number)
};

void WriteGroup(SheetRecordWriter& w, const TitleGroup& g)
{
    w.label(12, g.first, kXfGroupTitle, g.title);
    // The remaining cells of the group get blank records so that they carry the title format too.
    for (int c = g.first + 1; c <= g.last; ++c)
        w.blank(12, c, kXfGroupTitle);
    for (int c = g.first; c <= g.last; ++c) {
        // 0 stands for "no title here" and leads to a blank cell. For the group over columns 6 to
        // 17, the even columns get labels and the odd ones blanks.
        int text = 0;
        for (const auto& [column, number] : g.columns) {
            if (column == c)
                text = number;
        }
        if (text)
            w.label(13, c, kXfTitle, SheetGetText(text));
        else
            w.blank(13, c, kXfTitle);
    }
}

// Fills rows 0 to 10 with captions and values and rows 12 and 13 with the column groups. Result
// rows have to use the same columns as the groups set here, or their values stand under the wrong
// titles.
void WriteHeaderBlock(SheetRecordWriter& w, const SheetProtocol& p, const QByteArray& date)
{
    w.label(0, 0, kXfGroupTitle, SheetGetText(1000));
    for (int c = 1; c <= 3; ++c)
        w.blank(0, c, kXfGroupTitle);
    for (int row = 1; row <= 10; ++row)
        w.label(row, 0, kXfTitle, SheetGetText(1000 + row));
    WriteGroup(w, {0, 4, SheetGetText(1011), {{0, 1012}, {2, 1013}, {3, 1014}, {4, 1015}}});
    for (int row = 1; row <= 10; ++row)
        w.blank(row, 1, kXfTitle);
    WriteGroup(w, {6, 17, SheetGetText(1016), {{6, 1017}, {8, 1018}, {10, 1019}, {12, 1020}, {14, 1021}, {16, 1022}}});
    for (int k = 0; k < 3; ++k) {
        const QByteArray type = p.value(("WINDOW" + QByteArray::number(k)).constData(), "FTYP", 20, "NV");
        // Each window takes nine columns and leaves one free: 19 to 27, 29 to 37, 39 to 47.
        // Sections count from WINDOW0, titles from 1.
        const int c = 19 + 10 * k;
        WriteGroup(w, {c, c + 8, WindowTitle(type, k + 1),
                       {{c, 1015}, {c + 1, 1023}, {c + 3, type == "BLOCK" ? 1024 : 1025}, {c + 5, 1019}, {c + 7, 1020}}});
    }
    // Three cases: "1", some other text, and empty, which also covers a missing key. The trend
    // mode below is told apart likewise, with "0" as its special value.
    const QByteArray status = p.value("ENVELOPE", "STATUS", 5);
    WriteGroup(w, {49, 51, SheetGetText(status == "1" ? 1028 : status.isEmpty() ? 1030 : 1029), {{49, 1015}, {50, 1031}}});
    const QByteArray mode = p.value("TREND", "MODE", 5);
    WriteGroup(w, {53, 56, SheetGetText(mode == "0" ? 1033 : mode.isEmpty() ? 1034 : 1032), {{53, 1035}, {54, 1036}}});
    WriteGroup(w, {58, 59, SheetGetText(2026) + ": " + ThicknessState(p, "Rbfu"), {{58, 2028}, {59, 1015}}});
    WriteGroup(w, {61, 62, SheetGetText(2027) + ": " + ThicknessState(p, "Bpfu"), {{61, 2028}, {62, 1015}}});

    QByteArray group = p.value("BASIC", "GroupCaption", 13);
    if (group.isEmpty())
        group = SheetGetText(1039);
    // The order must match the captions in column 0: entry 0 belongs to row 1, whose caption is
    // text 1001, and entry 9 to row 10.
    const QByteArray values[10] = {
        date,
        SheetGetText(1038) + ' ' + p.value("BASIC", "Caption", 13),
        p.value("BASIC", "Device", 13),
        group,
        p.value("BASIC", "Remark", 65),
        p.value("BASIC", "Component", 33),
        p.value("BASIC", "ProgramNo", 3),
        p.value("BASIC", "ProgramName", 14),
        p.value("BASIC", "UnitX", 5),
        p.value("BASIC", "UnitY", 5),
    };
    for (int row = 1; row <= 10; ++row)
        w.label(row, 2, kXfText, values[row - 1]);
    for (int row = 1; row <= 10; ++row)
        w.blank(row, 3, kXfText);
}

uint16_t Read16(const char* p) { return uint16_t(uint8_t(p[0]) | (uint8_t(p[1]) << 8)); }

}  // namespace

// ---- the record writer ---------------------------------------------------------------------

void SheetRecordWriter::record(uint16_t number, const QByteArray& body)
{
    Body head;
    // The length field has 16 bits, so a body must stay below 65536 bytes; a longer one would make
    // readers lose the start of the next record.
    head.u16(number).u16(uint16_t(body.size()));
    bytes_.append(static_cast<const QByteArray&>(head));
    bytes_.append(body);
}

void SheetRecordWriter::label(int row, int column, uint16_t xf, const QByteArray& text)
{
    // The text is cut before its length is written, so the length field and the bytes that follow
    // agree.
    const QByteArray t = text.left(kLabelMaxText);
    record(kRecLabel, Body().u16(uint16_t(row)).u16(uint16_t(column)).u16(xf).u16(uint16_t(t.size())).bytes(t));
}

void SheetRecordWriter::number(int row, int column, uint16_t xf, double value)
{
    // The double's bit pattern is written low half first, giving its eight bytes in little-endian
    // order: 1.0 is 0x3FF0000000000000 and goes out as 0, then 0x3FF00000.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    record(kRecNumber, Body().u16(uint16_t(row)).u16(uint16_t(column)).u16(xf).u32(uint32_t(bits)).u32(uint32_t(bits >> 32)));
}

void SheetRecordWriter::blank(int row, int column, uint16_t xf)
{
    record(kRecBlank, Body().u16(uint16_t(row)).u16(uint16_t(column)).u16(xf));
}

// The body is 2 + 2 + 2 + 4 = 10 bytes long. SheetAppendRow() searches for WINDOW2 with exactly
// that length, so both must change together.
void SheetRecordWriter::window2() { record(kRecWindow2, Body().u16(0x06B6).u16(0).u16(0).u32(0)); }

void SheetRecordWriter::eof() { record(kRecEof, QByteArray()); }

// Takes a position in the whole stream, not in this buffer; start_ is subtracted because a writer
// may begin in the middle of a stream. Both bytes must have been written already.
void SheetRecordWriter::patch16(int64_t position, uint16_t value)
{
    const qsizetype at = qsizetype(position - start_);
    bytes_[at] = char(value);
    bytes_[at + 1] = char(value >> 8);
}

void SheetRecordWriter::patch32(int64_t position, uint32_t value)
{
    patch16(position, uint16_t(value));
    patch16(position + 2, uint16_t(value >> 16));
}

uint16_t SheetNumberXf(double value, uint16_t shift)
{
    // The sign plays no part: -12.5 is chosen like 12.5. The limits lie just below 10 and 100, so
    // 9.99995 already takes the second format. A NaN fails both comparisons and gets kXfNumber1.
    const double magnitude = std::fabs(value);
    const uint16_t xf = magnitude < 9.9999 ? kXfNumber3 : magnitude < 99.999 ? kXfNumber2 : kXfNumber1;
    return uint16_t(xf - shift);
}

// ---- a new workbook ------------------------------------------------------------------------

QByteArray SheetNewBookStream(const SheetProtocol& protocol, const QByteArray& date)
{
    SheetRecordWriter w;
    WriteGlobals(w);
    // Positions are noted before the record they belong to is written, so each points at a record
    // header. The fields they lead to hold zeros or a provisional value until the patches at the
    // end.
    const int64_t boundSheet = w.position();
    w.record(kRecBoundSheet, Body().u32(0).u16(0).u8(8).bytes("Tabelle1"));
    w.eof();
    const int64_t sheetBof = w.position();
    w.record(kRecBof, Bof(kBofSheet));
    const int64_t index = w.position();
    w.record(kRecIndex, Body().u32(0).u16(0).u16(1).u32(0));
    w.record(kRecDefaultRowHeight, Body().u16(0).u16(200));
    const int64_t defColWidth = w.position();
    w.record(kRecDefColWidth, Body().u16(10));
    const int64_t dimensions = w.position();
    w.record(kRecDimensions, Body().u16(0).u16(1).u16(0).u16(0).u16(0));
    WriteHeaderBlock(w, protocol, date);
    int row = kFirstResultRow;
    SheetWriteResultRow(w, protocol, row++);
    w.window2();
    // Each patch skips the 4-byte header and then goes to its field: body offset 0 in BOUNDSHEET,
    // 8 in INDEX (after 4 + 2 + 2 bytes) and 2 in DIMENSIONS. By now row is one past the row
    // written, which SheetAppendRow() later reads as the place for its own row.
    w.patch32(boundSheet + 4, uint32_t(sheetBof));
    w.patch32(index + 4 + 8, uint32_t(defColWidth));
    w.patch16(dimensions + 4 + 2, uint16_t(row));
    w.eof();
    return w.bytes();
}

// ---- extending a workbook ------------------------------------------------------------------

int64_t SheetFindRecord(CCompoundFile& store, int entry, uint16_t number, int32_t bodyLength)
{
    // The stream is read in large pieces; a record header that a piece cuts starts the next piece.
    const int64_t size = int64_t(store.streamSize(entry));
    // Pieces grow from 64 KiB to 1 MiB: the sheet's first records lie near the start.
    int64_t chunk = 64 * 1024;
    QByteArray buffer;
    for (int64_t pos = 0; pos + 4 <= size; chunk = std::min<int64_t>(chunk * 2, 1024 * 1024)) {
        const int64_t n = std::min(chunk, size - pos);
        buffer.resize(qsizetype(n));
        if (!store.read(entry, uint64_t(pos), buffer.data(), n))
            return -1;
        const char* const base = buffer.constData();
        int64_t at = 0;
        while (at + 4 <= n) {
            const uint16_t recNumber = Read16(base + at);
            const uint16_t recLength = Read16(base + at + 2);
            // A record with the right number but another length is stepped over, and the search
            // goes on.
            if (recNumber == number && (bodyLength == kAnyBodyLength || recLength == bodyLength))
                return pos + at;
            at += 4 + recLength;
        }
        // at may lie beyond the piece when a body runs past it: a record at 65000 with a 2000-byte
        // body moves the next piece to 67004. A piece holds at least one whole header, so pos
        // grows by 4 or more each time and the loop ends.
        pos += at;
    }
    return -1;
}

namespace {

constexpr uint16_t kBofWorksheet = 0x0010;

/// Whether a record of the stream starts at pos: the walk from position 0 reaches it exactly.
bool RecordStartsAt(CCompoundFile& store, int book, int64_t pos)
{
    int64_t at = 0;
    char head[4];
    while (at < pos) {
        if (!store.read(book, uint64_t(at), head, sizeof head))
            return false;
        at += 4 + Read16(head + 2);
    }
    // Overshooting means that pos lies inside some record, where bytes that look like a header are
    // mere content.
    return at == pos;
}

/// Whether the globals declare a sheet (BOUNDSHEET) whose position is a worksheet's BOF record after
/// the declaration.
bool DeclaresItsSheet(CCompoundFile& store, int book)
{
    const int64_t declaration = SheetFindRecord(store, book, kRecBoundSheet, kAnyBodyLength);
    if (declaration < 0)
        return false;
    char place[4];
    if (!store.read(book, uint64_t(declaration + 4), place, sizeof place))
        return false;
    // The body of BOUNDSHEET begins with the sheet's position, the field that SheetNewBookStream()
    // patches.
    const int64_t sheet = int64_t(uint32_t(Read16(place)) | (uint32_t(Read16(place + 2)) << 16));
    char bof[8];
    if (sheet <= declaration || sheet + int64_t(sizeof bof) > int64_t(store.streamSize(book))
        || !store.read(book, uint64_t(sheet), bof, sizeof bof))
        return false;
    // In bof, bytes 0 to 3 are the header, 4 and 5 the version, 6 and 7 the type. The walk comes
    // last because it reads the stream record by record, while the other tests need just these
    // bytes.
    return Read16(bof) == kRecBof && Read16(bof + 6) == kBofWorksheet && RecordStartsAt(store, book, sheet);
}

}  // namespace

// Every check comes before the first write, so kSkipped means that nothing in the store was
// changed. kFailed stands for a sheet declaration that does not hold, or for a write or commit
// that did not succeed.
SheetAppendResult SheetAppendRow(CCompoundFile& store, const SheetProtocol& protocol)
{
    const int book = store.findStream(QStringLiteral("Book"));
    // 12 bytes are the size of the opening BOF record: a 4-byte header and 8 bytes of body.
    if (book < 0 || store.streamSize(book) < 12)
        return SheetAppendResult::kSkipped;
    char bof[6];
    if (!store.read(book, 0, bof, sizeof bof))
        return SheetAppendResult::kSkipped;
    if (Read16(bof) != kRecBof || Read16(bof + 4) != kBiffVersion)
        return SheetAppendResult::kSkipped;

    // The globals must declare the sheet where it stands: a row added to a sheet that no declaration
    // reaches lies in the stream, but no reader shows it. Such a workbook is damaged: the row fails.
    if (!DeclaresItsSheet(store, book))
        return SheetAppendResult::kFailed;

    // Row 1 serves a stream without a DIMENSIONS record of the expected length; no limit is then
    // updated below.
    int row = 1;
    const int64_t dimensions = SheetFindRecord(store, book, kRecDimensions, 10);
    if (dimensions >= 0) {
        char limit[2];
        if (!store.read(book, uint64_t(dimensions + 4 + 2), limit, 2))
            return SheetAppendResult::kSkipped;
        // The limit is one past the last used row, counted from 0, so it is itself the row to
        // fill: a limit of 15 means that rows 0 to 14 are taken.
        row = Read16(limit);
        if (row >= kSheetRowLimit)
            return SheetAppendResult::kSkipped;
    }
    // The plug-in leaves its workbooks ending in WINDOW2 and EOF, and the row replaces those two. The
    // walk reached WINDOW2 from the stream's start, so an EOF without a body that ends the stream right
    // after it means every record lies whole in the stream. Anything else (records after them, a
    // record running past the end) is a workbook this plug-in did not write: the row would not end it.
    const int64_t window2 = SheetFindRecord(store, book, kRecWindow2, 10);
    if (window2 < 0 || window2 + 4 + 10 + 4 != int64_t(store.streamSize(book)))
        return SheetAppendResult::kSkipped;
    char eof[4];
    if (!store.read(book, uint64_t(window2 + 4 + 10), eof, sizeof eof) || Read16(eof) != kRecEof || Read16(eof + 2) != 0)
        return SheetAppendResult::kSkipped;

    if (dimensions >= 0) {
        const uint16_t next = uint16_t(row + 1);
        const char bytes[2] = {char(next), char(next >> 8)};
        // This change and the tail below stay aside until commit(), so the file does not get a
        // raised limit without its row.
        if (!store.write(book, uint64_t(dimensions + 4 + 2), bytes, 2))
            return SheetAppendResult::kFailed;
    }
    // Starting the writer at window2 makes its positions count from the start of the stream. The
    // new bytes overwrite the old 18 of WINDOW2 and EOF, and the stream grows by the length of the
    // row.
    SheetRecordWriter tail(window2);
    SheetWriteResultRow(tail, protocol, row);
    tail.window2();
    tail.eof();
    // commit() runs only after the write succeeded; a half-prepared tail never reaches the file
    // from here.
    if (!store.write(book, uint64_t(window2), tail.bytes().constData(), tail.bytes().size()) || !store.commit())
        return SheetAppendResult::kFailed;
    return SheetAppendResult::kWritten;
}

}  // namespace tormelle
