#pragma once
// The workbook records the plug-in writes into the "Book" stream (record number, body length, body;
// little-endian): the records of a new workbook, byte for byte the same in every new workbook but for
// the texts of the header block and the result row; the cell records; and the record walk by which
// an existing workbook is extended.

#include <QByteArray>
#include <cstdint>

namespace tormelle {

class CCompoundFile;
class SheetProtocol;

/// Record numbers.
enum SheetRecord : uint16_t {
    kRecBof = 0x0809,
    kRecEof = 0x000A,
    kRecWindow1 = 0x003D,
    kRecFont = 0x0031,
    kRecFormat = 0x041E,
    kRecXf = 0x00E0,
    kRecStyle = 0x0293,
    kRecPalette = 0x0092,
    kRecBoundSheet = 0x0085,
    kRecIndex = 0x020B,
    kRecDefaultRowHeight = 0x0225,
    kRecDefColWidth = 0x0055,
    kRecDimensions = 0x0200,
    kRecWindow2 = 0x023E,
    kRecLabel = 0x0204,
    kRecNumber = 0x0203,
    kRecBlank = 0x0201,
};

/// Cell formats the plug-in uses.
inline constexpr uint16_t kXfNumber1 = 43;      ///< "0.0", from 99.999 on
inline constexpr uint16_t kXfNumber2 = 44;      ///< "0.00", from 9.9999 on
inline constexpr uint16_t kXfNumber3 = 45;      ///< "0.000", below 9.9999
inline constexpr uint16_t kXfRedShift = 26;     ///< number formats in the red font lie this much lower
inline constexpr uint16_t kXfTitle = 55;        ///< column titles and header labels
inline constexpr uint16_t kXfGroupTitle = 56;
inline constexpr uint16_t kXfTextRed = 57;
inline constexpr uint16_t kXfText = 59;

/// Positions of a new workbook's stream.
inline constexpr int64_t kSheetBofPosition = 1737;
inline constexpr int64_t kDefColWidthPosition = 1773;
inline constexpr int64_t kDimensionsPosition = 1779;
/// The first result row of a new sheet, below the header block.
inline constexpr int kFirstResultRow = 14;
/// A sheet of this many rows is full: the format holds no more.
inline constexpr int kSheetRowLimit = 16384;

/// Records written in order into memory, counting their stream positions from a start position.
class SheetRecordWriter {
public:
    explicit SheetRecordWriter(int64_t start = 0) : start_(start) {}
    /// Stream position of the next record.
    int64_t position() const { return start_ + bytes_.size(); }
    const QByteArray& bytes() const { return bytes_; }

    void record(uint16_t number, const QByteArray& body);
    /// A LABEL cell; the text (Windows-1252) is cut to the 247 bytes a record may hold.
    void label(int row, int column, uint16_t xf, const QByteArray& text);
    void number(int row, int column, uint16_t xf, double value);
    void blank(int row, int column, uint16_t xf);
    void window2();
    void eof();
    /// Overwrites bytes at a stream position already written.
    void patch16(int64_t position, uint16_t value);
    void patch32(int64_t position, uint32_t value);

private:
    int64_t start_;
    QByteArray bytes_;
};

/// The format of a number by its magnitude, shifted into the red font in a not-good row.
uint16_t SheetNumberXf(double value, uint16_t shift);

/// The whole "Book" stream of a new workbook: globals, sheet prologue, header block (rows 0 to 13,
/// dated `date`), the result row 14 of the protocol, WINDOW2 and EOF.
QByteArray SheetNewBookStream(const SheetProtocol& protocol, const QByteArray& date);

/// How an append went.
enum class SheetAppendResult {
    kWritten,  ///< the row is in the workbook
    kSkipped,  ///< not a workbook this plug-in extends, or its sheet is full: nothing changed
    kFailed,   ///< writing failed, or a workbook whose globals declare no sheet where its sheet stands
               ///< (damaged: a row there would show nowhere): the workbook holds what it held before
};

/// Appends the protocol's result row to the "Book" stream of an opened store and commits.
SheetAppendResult SheetAppendRow(CCompoundFile& store, const SheetProtocol& protocol);

/// The position of the first record with this number and body length (any length: kAnyBodyLength),
/// walking from position 0; -1 when the walk reaches the end without one. Reads the stream in large
/// pieces.
inline constexpr int32_t kAnyBodyLength = -1;
int64_t SheetFindRecord(CCompoundFile& store, int entry, uint16_t number, int32_t bodyLength);

}  // namespace tormelle
