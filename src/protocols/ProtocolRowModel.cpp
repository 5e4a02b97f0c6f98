/*
 * Keeps a list's rows as references into shared stores and serves them to Qt's views as a flat
 * table. Both addRow() forms end in addRowViews(), which puts new text into texts_, writes a
 * record that points at a full set of references in bases_, and then holds the row back or inserts
 * it. Reading goes the other way: cellRef() finds a cell's reference and cellText() turns it into
 * a string. The stores refer to each other by index rather than by pointer, so they may grow, but
 * they have to be emptied together. rows_ may run ahead of shown_, the number of rows the views
 * have been told about.
 */
#include "protocols/ProtocolRowModel.h"

#include "toolbox/modConvert.h"

#include <QDateTime>
#include <algorithm>
#include <bit>
#include <cstring>

namespace tormelle {

ProtocolRowModel::ProtocolRowModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// Takes the new titles. bases_ is cut into sets of headers_.size() references, so another column
// count would make cellRef() read the wrong places; the rows and their stores are therefore
// dropped inside a model reset. With the same count only the titles change and the rows stay.
void ProtocolRowModel::setHeaders(const QStringList& titles)
{
    if (titles.size() != headers_.size()) {
        beginResetModel();
        shown_ = 0;
        rows_ = {};
        records_ = {};
        bases_ = {};
        texts_ = {};
        lastCells_.clear();
        headers_ = titles;
        widest_.clear();
        endResetModel();
        return;
    }
    headers_ = titles;
    // Without columns the last section would be -1, so nothing is announced.
    if (!headers_.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(headers_.size()) - 1);
}

// Decodes the head at offset `ref` and points `chars` at the bytes behind it, without copying. The
// pointer goes into texts_, so it holds only until that store grows or is emptied. The two special
// references and an offset past the end give false and leave the outputs untouched.
bool ProtocolRowModel::storedChars(quint32 ref, const char** chars, qsizetype* size, bool* latin1) const
{
    if (ref == kEmptyText || ref == kTimeText || ref >= texts_.size())
        return false;
    const auto head = static_cast<unsigned char>(texts_[ref]);
    if ((head & 0x80) == 0) {
        *chars = texts_.data() + ref + 1;
        *size = head;
        *latin1 = true;
        return true;
    }
    // The four bytes may start at any offset, so they are copied out instead of being read through
    // a quint32 pointer. A value of 400 is 200 Latin-1 characters; 11 is 5 UTF-16 units, the odd
    // bit marking the wider form.
    quint32 wide = 0;
    memcpy(&wide, texts_.data() + ref + 1, sizeof wide);
    *chars = texts_.data() + ref + 1 + sizeof wide;
    *size = static_cast<qsizetype>(wide / 2);
    *latin1 = (wide & 1) == 0;
    return true;
}

// Appends the text to texts_ and returns its offset, or returns `last` when the text equals the
// one stored there. `width` is written only when text is really appended; for an empty, repeated
// or dropped text the caller's value stays.
quint32 ProtocolRowModel::storeText(QStringView text, quint32 last, float* width)
{
    if (text.isEmpty())
        return kEmptyText;
    const qsizetype n = text.size();
    const char16_t* chars16 = text.utf16();
    // One OR over the characters tells whether they all fit a byte: a single unit above 0xFF sets
    // a high bit that stays. 0x41 with 0x20AC gives 0x20ED, so that text is kept as UTF-16.
    char16_t all = 0;
    for (qsizetype i = 0; i < n; ++i)
        all |= chars16[i];
    const bool latin1 = all <= 0xFF;
    // The same text as the last row's in this column: stored once.
    {
        const char* chars = nullptr;
        qsizetype size = 0;
        bool lastLatin1 = false;
        // The form depends on the characters alone, so equal texts have equal forms, and a
        // difference in form or length settles the matter without comparing characters.
        if (storedChars(last, &chars, &size, &lastLatin1) && size == n && lastLatin1 == latin1) {
            bool same = true;
            if (latin1) {
                // Differences are gathered without leaving the loop early. The cast to unsigned
                // char matters: where char is signed, a stored 0xE9 would otherwise widen to
                // 0xFFE9 and never match its character.
                char16_t differ = 0;
                for (qsizetype i = 0; i < n; ++i)
                    differ |= static_cast<char16_t>(static_cast<unsigned char>(chars[i]) ^ chars16[i]);
                same = differ == 0;
            } else {
                same = memcmp(chars, chars16, static_cast<size_t>(n) * 2) == 0;
            }
            if (same)
                return last;
        }
    }
    // Counts the longer head and two bytes per character whatever the form, so the new offset
    // stays below the two special references and n * 2 fits the 32-bit head.
    if (texts_.size() + 1 + sizeof(quint32) + static_cast<size_t>(n) * 2 >= kTimeText)
        return kEmptyText;  // beyond what a reference reaches (about 4 GB of text): not kept
    const quint32 ref = static_cast<quint32>(texts_.size());
    // The one-byte head has no room for the form bit, so it serves only Latin-1 texts below 128
    // characters; a UTF-16 text takes the five-byte head even when it is short.
    const size_t head = latin1 && n < 0x80 ? 1 : 1 + sizeof(quint32);
    const size_t bytes = static_cast<size_t>(n) * (latin1 ? 1 : 2);
    texts_.resize(texts_.size() + head + bytes);
    char* out = texts_.data() + ref;
    if (head == 1) {
        out[0] = static_cast<char>(n);
    } else {
        out[0] = static_cast<char>(0x80);
        const quint32 wide = static_cast<quint32>(n * 2 + (latin1 ? 0 : 1));
        memcpy(out + 1, &wide, sizeof wide);
    }
    out += head;
    if (latin1) {
        for (qsizetype i = 0; i < n; ++i)
            out[i] = static_cast<char>(chars16[i]);
        if (width) {
            float w = 0;
            for (qsizetype i = 0; i < n; ++i)
                w += advances_[chars16[i]];
            *width = w;
        }
    } else {
        memcpy(out, chars16, bytes);
        if (width)
            *width = textWidth(text);
    }
    return ref;
}

// Builds a string of its own from the stored bytes, so the result outlives later changes to
// texts_. An empty or time reference gives an empty string.
QString ProtocolRowModel::storedText(quint32 ref) const
{
    const char* chars = nullptr;
    qsizetype n = 0;
    bool latin1 = false;
    if (!storedChars(ref, &chars, &n, &latin1))
        return QString();
    if (latin1)
        return QString::fromLatin1(chars, n);
    QString out(n, Qt::Uninitialized);
    memcpy(out.data(), chars, static_cast<size_t>(n) * 2);
    return out;
}

// Looks the cell up in the row's record first and falls back to the record's base. The column must
// lie within the headers; the callers see to that.
quint32 ProtocolRowModel::cellRef(const Row& row, int column) const
{
    const quint32* record = records_.data() + row.record;
    const quint32 mask = record[1] & ~kUnchecked;
    if (column < kMaskColumns && (mask & (1u << column)) != 0) {
        // The differing references stand in column order after the two leading words, so the
        // number of mask bits below the column is the position. With columns 1, 2 and 4 set,
        // column 4 has two bits below it and is read from record[4]; column 3 has no bit and comes
        // from the base.
        const int before = std::popcount(mask & ((1u << column) - 1));
        return record[2 + before];
    }
    return bases_[static_cast<size_t>(record[0]) * headers_.size() + static_cast<size_t>(column)];
}

QString ProtocolRowModel::cellText(const Row& row, int column) const
{
    const quint32 ref = cellRef(row, column);
    if (ref == kTimeText) {
        // Undoes the sum made in addRowViews(): the quotient by the milliseconds of a day is the
        // Julian day, the remainder the time of day.
        const QDate day = QDate::fromJulianDay(row.time / 86400000);
        return GeneralDateTimeText(day, QTime::fromMSecsSinceStartOfDay(static_cast<int>(row.time % 86400000)));
    }
    return storedText(ref);
}

// Compares without building strings where it can. Different references prove nothing, since a text
// is matched only against the row added just before and may be stored several times.
int ProtocolRowModel::compareCells(const Row& a, const Row& b, int column) const
{
    const quint32 ra = cellRef(a, column);
    const quint32 rb = cellRef(b, column);
    // All time cells share the one reference kTimeText, so the rows' times have to agree as well.
    if (ra == rb && (ra != kTimeText || a.time == b.time))
        return 0;  // the same text, or the same time (which shows as the same text)
    // Gives a view for empty and Latin-1 cells; a time or a UTF-16 text gives false, and both
    // cells are then compared as full strings.
    const auto latin1 = [this](quint32 ref, QLatin1StringView* view) {
        if (ref == kEmptyText) {
            *view = QLatin1StringView();
            return true;
        }
        const char* chars = nullptr;
        qsizetype n = 0;
        bool isLatin1 = false;
        if (!storedChars(ref, &chars, &n, &isLatin1) || !isLatin1)
            return false;
        *view = QLatin1StringView(chars, n);
        return true;
    };
    QLatin1StringView va, vb;
    if (latin1(ra, &va) && latin1(rb, &vb))
        return va.compare(vb, Qt::CaseInsensitive);
    return cellText(a, column).compare(cellText(b, column), Qt::CaseInsensitive);
}

int ProtocolRowModel::addRow(const QStringList& cells, bool checked, int position)
{
    // Up to kMaskColumns pointers fit the array on the stack; only wider rows need the vector. The
    // pointers refer to `cells` and are used during this call only.
    const QString* refs[kMaskColumns];
    std::vector<const QString*> many;
    const QString** given = refs;
    if (cells.size() > kMaskColumns) {
        many.resize(static_cast<size_t>(cells.size()));
        given = many.data();
    }
    for (qsizetype c = 0; c < cells.size(); ++c)
        given[c] = &cells.at(c);
    return addRow(given, static_cast<int>(cells.size()), checked, position);
}

int ProtocolRowModel::addRow(const QString* const* cells, int cellCount, bool checked, int position)
{
    QStringView views[kMaskColumns];
    std::vector<QStringView> many;
    QStringView* given = views;
    if (cellCount > kMaskColumns) {
        many.resize(static_cast<size_t>(cellCount));
        given = many.data();
    }
    for (int c = 0; c < cellCount; ++c)
        given[c] = cells[c] ? QStringView(*cells[c]) : QStringView();
    return addRowViews(given, cellCount, checked, position);
}

// Adds one row in four steps: turn the cells into references, write the record, find the place,
// then hold or insert the row. The record is written before the place is sought because before()
// reads the new row's cells through it. Returns the row number, or -1 with nothing changed when
// the stores are full.
int ProtocolRowModel::addRowViews(const QStringView* cells, int cellCount, bool checked, int position,
                                  const ReadTime* readTime)
{
    const int columns = static_cast<int>(headers_.size());
    if (records_.size() + bases_.size() + 2 * static_cast<size_t>(columns) + 2 >= std::numeric_limits<quint32>::max())
        return -1;  // beyond what a row's reference reaches: not kept
    Row row;
    // The last row's references are this row's to fill: no store of its own per row.
    std::vector<quint32> rowCells = std::move(lastCells_);
    lastCells_.clear();
    // For the first row after the stores were emptied this fills in empty references, so there is
    // no earlier text to match.
    rowCells.resize(static_cast<size_t>(columns), kEmptyText);
    // The widths of the texts this row brings (a text as the last row's brings none new).
    struct Width {
        int column;
        float width;
        int form;
    };
    // A column adds at most one entry, and only columns below kMaskColumns do, so the array
    // suffices.
    Width widths[kMaskColumns];
    int widthCount = 0;
    const bool keepWidest = keepsWidestRows();
    for (int c = 0; c < columns; ++c) {
        quint32& ref = rowCells[static_cast<size_t>(c)];
        const quint32 last = ref;
        ref = kEmptyText;
        if (c >= cellCount)
            continue;
        const QStringView text = cells[c];
        if (c == timeColumn_) {
            QDate day;
            QTime time;
            bool valid = false;
            if (readTime && readTime->column == c) {
                valid = readTime->valid;
                day = readTime->day;
                time = readTime->time;
            } else {
                // The text is read in place.
                valid = ReadStoredDateTimeFields(QString::fromRawData(text.data(), text.size()), &day, &time);
            }
            // Only a readable time that clock_.shows() accepts is reduced to row.time. Any other
            // content goes on to be stored as text, and row.time keeps kNoTime, which is lower
            // than every real time.
            if (valid && clock_.shows(day, time)) {
                row.time = day.toJulianDay() * 86400000 + time.msecsSinceStartOfDay();
                ref = kTimeText;
                if (keepWidest && c < kMaskColumns) {
                    // The shown form may name the month, write day and hour with one or two digits
                    // and say morning or afternoon: each form keeps its widest row (by the stored
                    // digits).
                    const int hour = time.hour();
                    int year = 0, month = 0, dayOfMonth = 0;
                    day.getDate(&year, &month, &dayOfMonth);
                    // Packs the form into 0 to 191, the range of WidestOfColumn::forms. 5 March,
                    // 14:30 gives 2 * 16 + 0 + 2 + 0 + 8 = 42. The bit worth 4 is for the hour on
                    // a twelve-hour clock, where 0 and 12 both show as 12 and so take two digits.
                    const int form = (month - 1) * 16 + (dayOfMonth >= 10 ? 1 : 0) + (hour >= 10 ? 2 : 0) +
                                     (hour % 12 == 0 || hour % 12 >= 10 ? 4 : 0) + (hour >= 12 ? 8 : 0);
                    widths[widthCount++] = {c, textWidth(text), form};
                }
                continue;
            }
        }
        // Stays -1 when storeText() appends nothing, and the cell is then not noted as a candidate
        // for the widest.
        float width = -1;
        ref = storeText(text, last, keepWidest && c < kMaskColumns ? &width : nullptr);
        if (width >= 0)
            widths[widthCount++] = {c, width, -1};
    }
    // The cells that differ from the last base; a new base when they are many.
    quint32 mask = 0;
    int differing = 0;
    const size_t bases = columns > 0 ? bases_.size() / static_cast<size_t>(columns) : 0;
    // Only the newest base is compared, and by reference: a text stored anew counts as different
    // even if the base holds the same characters.
    if (bases > 0 && columns <= kMaskColumns) {
        const quint32* base = bases_.data() + (bases - 1) * static_cast<size_t>(columns);
        for (int c = 0; c < columns; ++c) {
            if (base[c] != rowCells[static_cast<size_t>(c)]) {
                mask |= 1u << c;
                ++differing;
            }
        }
    }
    // With 10 columns up to 3 differing cells (10 / 2 - 2) still share the base; a fourth starts a
    // new one. Below 4 columns the limit is negative, so each row brings its own base. Beyond
    // kMaskColumns the mask has no bits for the columns, so a full set is needed there too.
    const bool newBase = bases == 0 || columns > kMaskColumns || differing > columns / 2 - 2;
    row.record = static_cast<quint32>(records_.size());
    if (newBase) {
        bases_.insert(bases_.end(), rowCells.begin(), rowCells.end());
        records_.push_back(static_cast<quint32>(bases));
        records_.push_back(checked ? 0 : kUnchecked);
    } else {
        records_.push_back(static_cast<quint32>(bases - 1));
        records_.push_back(mask | (checked ? 0 : kUnchecked));
        // Ascending column order is what the bit count in cellRef() relies on.
        for (int c = 0; c < columns; ++c)
            if (mask & (1u << c))
                records_.push_back(rowCells[static_cast<size_t>(c)]);
    }
    lastCells_ = std::move(rowCells);
    int at = position >= 0 && position < count() ? position : count();
    // Has to run once `at` is final and before the row enters rows_: the rows already noted are
    // moved to their numbers after the insertion, and count() must still be the old one.
    const auto noteWidths = [&] {
        if (at < count()) {
            // Rows after the new one move down by one.
            for (WidestOfColumn& column : widest_)
                column.forEach([at](Widest& w) {
                    if (w.row >= at)
                        ++w.row;
                });
        }
        for (int i = 0; i < widthCount; ++i)
            noteWidest(widths[i].column, widths[i].width, at, widths[i].form);
    };
    // Only an append may be held, so the rows unknown to the views are one unbroken run at the
    // end. shown_ stays behind until showNewRows().
    if (holding_ && !sorted_ && at == count()) {
        noteWidths();
        rows_.push_back(row);
        return at;
    }
    // The views must know the held rows before an insertion is announced, or its row number would
    // not fit their count.
    showNewRows();
    if (sorted_) {
        // After the last row that does not come after the new one: equal texts keep their order.
        const auto it = std::upper_bound(rows_.begin(), rows_.end(), row, [this](const Row& a, const Row& b) {
            return before(a, b, sortColumn_, sortOrder_);
        });
        at = static_cast<int>(it - rows_.begin());
    }
    noteWidths();
    beginInsertRows(QModelIndex(), at, at);
    // rows_ and shown_ change between the begin and end calls, so rowCount() gives the old number
    // before the insertion and the new one when the views are told it is done.
    rows_.insert(rows_.begin() + at, row);
    shown_ = count();
    endInsertRows();
    return at;
}

// An empty `latin1` turns the keeping off. Otherwise the table is brought to 256 entries, the
// missing ones taking `wide`, because the width sums index it by character without a check. What
// was noted so far is dropped and rows already in the list are not measured again, so only rows
// added later count.
void ProtocolRowModel::keepWidestRows(std::vector<float> latin1, float wide)
{
    if (!latin1.empty())
        latin1.resize(256, wide);
    advances_ = std::move(latin1);
    wideAdvance_ = wide;
    widest_.clear();
}

std::vector<int> ProtocolRowModel::widestRows(int column) const
{
    std::vector<int> out;
    // widest_ gets its size with the first noted width, so until then a valid column also ends
    // here.
    if (column < 0 || static_cast<size_t>(column) >= widest_.size())
        return out;
    const WidestOfColumn& kept = widest_[static_cast<size_t>(column)];
    const auto add = [&out](const Widest& w) {
        if (w.row >= 0 && std::find(out.begin(), out.end(), w.row) == out.end())
            out.push_back(w.row);
    };
    std::for_each(kept.texts.begin(), kept.texts.end(), add);
    std::for_each(kept.forms.begin(), kept.forms.end(), add);
    return out;
}

// Reads advances_ unchecked and so needs a filled table; addRowViews() asks for widths only while
// keepsWidestRows() holds.
float ProtocolRowModel::textWidth(QStringView text) const
{
    float width = 0;
    for (const QChar c : text)
        width += c.unicode() <= 0xFF ? advances_[c.unicode()] : wideAdvance_;
    return width;
}

void ProtocolRowModel::noteWidest(int column, float width, int row, int form)
{
    if (widest_.size() < static_cast<size_t>(headers_.size()))
        widest_.resize(static_cast<size_t>(headers_.size()));
    WidestOfColumn& kept = widest_[static_cast<size_t>(column)];
    if (form >= 0) {
        // A time's form keeps its widest row.
        Widest& w = kept.forms[static_cast<size_t>(form)];
        // Among equal widths the row noted first stays.
        if (w.row < 0 || width > w.width)
            w = {width, row};
        return;
    }
    // Texts keep the few widest: a wider one takes the narrowest's place.
    const auto narrower = [](const Widest& a, const Widest& b) { return a.width < b.width; };
    if (kept.texts.size() < kWidestTexts) {
        kept.texts.push_back({width, row});
    } else {
        // The cached narrowest width turns away most candidates with one comparison. With 10, 20
        // and 30 kept, 15 replaces 10 and the limit becomes 15; a following 12 is refused.
        if (width <= kept.narrowest)
            return;
        *std::min_element(kept.texts.begin(), kept.texts.end(), narrower) = {width, row};
    }
    if (kept.texts.size() == kWidestTexts)
        kept.narrowest = std::min_element(kept.texts.begin(), kept.texts.end(), narrower)->width;
}

// Starting to hold announces nothing; ending it first tells the views of the rows that were kept
// back.
void ProtocolRowModel::holdNewRows(bool hold)
{
    if (!hold)
        showNewRows();
    holding_ = hold;
}

// Announces the rows from shown_ to the end as one insertion: with 4 shown out of 10, rows 4 to 9.
// Does nothing when none are held, so callers need not ask first.
void ProtocolRowModel::showNewRows()
{
    if (shown_ >= count())
        return;
    beginInsertRows(QModelIndex(), shown_, count() - 1);
    shown_ = count();
    endInsertRows();
}

// Empties the rows and their stores in one reset. Titles, sorting, holding and the table of
// advances stay as they are; an empty list returns early and causes no reset.
void ProtocolRowModel::clear()
{
    if (rows_.empty())
        return;
    beginResetModel();
    shown_ = 0;
    // The stores give their memory back: a list of many rows leaves nothing behind.
    rows_ = {};
    records_ = {};
    bases_ = {};
    texts_ = {};
    // These are offsets into texts_; kept, they would have the next row compared with text that is
    // gone.
    lastCells_.clear();
    widest_.clear();
    clock_ = LocalClockDays();  // a new list asks the time zone anew
    endResetModel();
}

QString ProtocolRowModel::text(int row, int column) const
{
    if (row < 0 || row >= count() || column < 0 || column >= headers_.size())
        return QString();
    return cellText(rows_[static_cast<size_t>(row)], column);
}

QStringList ProtocolRowModel::rowTexts(int row) const
{
    QStringList out;
    if (row < 0 || row >= count())
        return out;
    out.reserve(headers_.size());
    for (int c = 0; c < headers_.size(); ++c)
        out.append(cellText(rows_[static_cast<size_t>(row)], c));
    return out;
}

bool ProtocolRowModel::isChecked(int row) const
{
    // The mark is the top bit of the record's second word; the 31 bits below it are the column
    // mask, which is why kMaskColumns is 31. A row outside the list counts as not checked.
    return row >= 0 && row < count() && (records_[rows_[static_cast<size_t>(row)].record + 1] & kUnchecked) == 0;
}

void ProtocolRowModel::setChecked(int row, bool checked)
{
    if (row < 0 || row >= count())
        return;
    quint32& mark = records_[rows_[static_cast<size_t>(row)].record + 1];
    // Only the top bit may change: the others tell cellRef() where the row's cells are.
    mark = checked ? mark & ~kUnchecked : mark | kUnchecked;
    if (row >= shown_)
        return;  // a held row: the views learn of it with its mark
    const QModelIndex i = index(row, 0);
    emit dataChanged(i, i, {Qt::CheckStateRole});
}

int ProtocolRowModel::icon(int row) const
{
    return row >= 0 && row < count() ? rows_[static_cast<size_t>(row)].icon : 0;
}

void ProtocolRowModel::setIcon(int row, int picture)
{
    if (row < 0 || row >= count())
        return;
    rows_[static_cast<size_t>(row)].icon = picture;
    if (row >= shown_)
        return;  // a held row: the views learn of it with its picture
    const QModelIndex i = index(row, 0);
    emit dataChanged(i, i, {kIconRole, Qt::DecorationRole});
}

// Switching sorting off leaves the rows in their present order; it only makes later rows go to
// their given position.
void ProtocolRowModel::setSorting(bool sorted, int column, Qt::SortOrder order)
{
    sorted_ = sorted;
    sortColumn_ = column;
    sortOrder_ = order;
    if (sorted_)
        sortRows();
}

// The strict order used for sorting and for placing a new row. Descending order swaps the test
// instead of reversing the result, so equal rows are "not before" each other both ways and keep
// their order. An unknown column makes all rows equal, and a sort then moves nothing.
bool ProtocolRowModel::before(const Row& a, const Row& b, int column, Qt::SortOrder order) const
{
    if (column < 0 || column >= headers_.size())
        return false;
    // kNoTime is the smallest value, so texts that are no time come first in ascending order and
    // last in descending; two of them have the same time and are compared as texts below.
    if (column == timeColumn_ && a.time != b.time)
        return order == Qt::AscendingOrder ? a.time < b.time : a.time > b.time;
    const int c = compareCells(a, b, column);
    return order == Qt::AscendingOrder ? c < 0 : c > 0;
}

// Reorders the rows and carries over everything that names a row by number: the widest rows and
// the views' persistent indexes. Held rows are shown first so that the layout change covers the
// whole list.
void ProtocolRowModel::sortRows()
{
    showNewRows();
    if (rows_.size() < 2)
        return;
    // Rows that stand in order already stay as they are (a search lists them in time order).
    const auto inOrder = [this](const Row& a, const Row& b) { return before(a, b, sortColumn_, sortOrder_); };
    if (std::is_sorted(rows_.begin(), rows_.end(), inOrder))
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Fetched after the signal, since views may create persistent indexes while handling it.
    const QModelIndexList old = persistentIndexList();
    // Row numbers are sorted instead of the rows so that the move can be traced. For the texts C,
    // A, B `order` becomes 1, 2, 0 (old row at each new place) and `newPlace` 2, 0, 1 (new place
    // of each old row).
    std::vector<int> order(rows_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return before(rows_[static_cast<size_t>(a)], rows_[static_cast<size_t>(b)], sortColumn_, sortOrder_);
    });
    std::vector<Row> sortedRows;
    sortedRows.reserve(rows_.size());
    std::vector<int> newPlace(rows_.size());
    for (size_t i = 0; i < order.size(); ++i) {
        newPlace[static_cast<size_t>(order[i])] = static_cast<int>(i);
        sortedRows.push_back(std::move(rows_[static_cast<size_t>(order[i])]));
    }
    rows_ = std::move(sortedRows);
    for (WidestOfColumn& column : widest_)
        column.forEach([&newPlace](Widest& w) { w.row = newPlace[static_cast<size_t>(w.row)]; });
    QModelIndexList moved;
    moved.reserve(old.size());
    for (const QModelIndex& i : old)
        moved.append(index(newPlace[static_cast<size_t>(i.row())], i.column()));
    changePersistentIndexList(old, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Gives shown_, not count(): held rows must not appear to the views before they are announced.
int ProtocolRowModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

int ProtocolRowModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant ProtocolRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count() || index.column() >= headers_.size())
        return QVariant();
    const Row& r = rows_[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return cellText(r, index.column());
    // The check state and the picture belong to the row and are given on column 0 only.
    if (role == Qt::CheckStateRole && index.column() == 0 && checkable_)
        return (records_[r.record + 1] & kUnchecked) == 0 ? Qt::Checked : Qt::Unchecked;
    if (role == kIconRole && index.column() == 0)
        return r.icon;
    return QVariant();
}

bool ProtocolRowModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= count() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    // Only Qt::Checked sets the mark; a partly checked value clears it.
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

QVariant ProtocolRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size())
        return headers_.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ProtocolRowModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A flat list: a view that lays out its rows anew asks no row for children.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0 && checkable_)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// sortRows() reads the column and order from the members, so they are lent to it and put back
// afterwards. A slot called during the sort sees the lent values from sortColumn() and
// sortOrder(). sorted_ is not touched.
void ProtocolRowModel::sort(int column, Qt::SortOrder order)
{
    const int c = sortColumn_;
    const Qt::SortOrder o = sortOrder_;
    sortColumn_ = column;
    sortOrder_ = order;
    sortRows();
    sortColumn_ = c;
    sortOrder_ = o;
}

}  // namespace tormelle
