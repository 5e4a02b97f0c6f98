#include "protocols/ProtocolRowModel.h"

#include "toolbox/modConvert.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>

namespace tormelle {

ProtocolRowModel::ProtocolRowModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void ProtocolRowModel::setHeaders(const QStringList& titles)
{
    if (titles.size() != headers_.size()) {
        beginResetModel();
        rows_ = {};
        refs_ = {};
        texts_ = {};
        lastCells_.clear();
        headers_ = titles;
        endResetModel();
        return;
    }
    headers_ = titles;
    if (!headers_.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(headers_.size()) - 1);
}

quint32 ProtocolRowModel::storeText(const QString& text, int column)
{
    if (text.isEmpty())
        return kEmptyText;
    const qsizetype n = text.size();
    bool latin1 = true;
    for (const QChar c : text) {
        if (c.unicode() > 0xFF) {
            latin1 = false;
            break;
        }
    }
    // The same text as the last row's in this column: stored once.
    if (column < static_cast<int>(lastCells_.size())) {
        const quint32 last = lastCells_[static_cast<size_t>(column)];
        if (last != kEmptyText && last != kTimeText) {
            quint32 head = 0;
            memcpy(&head, texts_.data() + last, sizeof head);
            const char* chars = texts_.data() + last + sizeof head;
            if (head == static_cast<quint32>(n * 2 + (latin1 ? 0 : 1))) {
                bool same = true;
                if (latin1) {
                    for (qsizetype i = 0; i < n && same; ++i)
                        same = static_cast<unsigned char>(chars[i]) == text.at(i).unicode();
                } else {
                    same = memcmp(chars, text.utf16(), static_cast<size_t>(n) * 2) == 0;
                }
                if (same)
                    return last;
            }
        }
    }
    if (texts_.size() + sizeof(quint32) + static_cast<size_t>(n) * 2 >= kTimeText)
        return kEmptyText;  // beyond what a reference reaches (about 4 GB of text): not kept
    const quint32 ref = static_cast<quint32>(texts_.size());
    const quint32 head = static_cast<quint32>(n * 2 + (latin1 ? 0 : 1));
    const char* headBytes = reinterpret_cast<const char*>(&head);
    texts_.insert(texts_.end(), headBytes, headBytes + sizeof head);
    if (latin1) {
        for (const QChar c : text)
            texts_.push_back(static_cast<char>(c.unicode()));
    } else {
        const char* bytes = reinterpret_cast<const char*>(text.utf16());
        texts_.insert(texts_.end(), bytes, bytes + n * 2);
    }
    return ref;
}

QString ProtocolRowModel::storedText(quint32 ref) const
{
    if (ref == kEmptyText || ref == kTimeText || ref >= texts_.size())
        return QString();
    quint32 head = 0;
    memcpy(&head, texts_.data() + ref, sizeof head);
    const char* chars = texts_.data() + ref + sizeof head;
    const qsizetype n = static_cast<qsizetype>(head / 2);
    if ((head & 1) == 0)
        return QString::fromLatin1(chars, n);
    QString out(n, Qt::Uninitialized);
    memcpy(out.data(), chars, static_cast<size_t>(n) * 2);
    return out;
}

QString ProtocolRowModel::cellText(const Row& row, int column) const
{
    const quint32 ref = refs_[row.cells + static_cast<size_t>(column)];
    if (ref == kTimeText) {
        const QDate day = QDate::fromJulianDay(row.time / 86400000);
        return GeneralDateTimeText(day, QTime::fromMSecsSinceStartOfDay(static_cast<int>(row.time % 86400000)));
    }
    return storedText(ref);
}

int ProtocolRowModel::compareCells(const Row& a, const Row& b, int column) const
{
    const quint32 ra = refs_[a.cells + static_cast<size_t>(column)];
    const quint32 rb = refs_[b.cells + static_cast<size_t>(column)];
    if (ra == rb && (ra != kTimeText || a.time == b.time))
        return 0;  // the same text, or the same time (which shows as the same text)
    const auto latin1 = [this](quint32 ref, QLatin1StringView* view) {
        if (ref == kEmptyText) {
            *view = QLatin1StringView();
            return true;
        }
        if (ref == kTimeText)
            return false;
        quint32 head = 0;
        memcpy(&head, texts_.data() + ref, sizeof head);
        if (head & 1)
            return false;
        *view = QLatin1StringView(texts_.data() + ref + sizeof head, static_cast<qsizetype>(head / 2));
        return true;
    };
    QLatin1StringView va, vb;
    if (latin1(ra, &va) && latin1(rb, &vb))
        return va.compare(vb, Qt::CaseInsensitive);
    return cellText(a, column).compare(cellText(b, column), Qt::CaseInsensitive);
}

int ProtocolRowModel::addRow(const QStringList& cells, bool checked, int position)
{
    const int columns = static_cast<int>(headers_.size());
    if (refs_.size() + static_cast<size_t>(columns) >= std::numeric_limits<quint32>::max())
        return -1;  // beyond what a row's reference reaches: not kept
    Row row;
    row.checked = checked;
    row.cells = static_cast<quint32>(refs_.size());
    std::vector<quint32> rowCells(static_cast<size_t>(columns), kEmptyText);
    for (int c = 0; c < columns && c < cells.size(); ++c) {
        if (c == timeColumn_) {
            QDate day;
            QTime time;
            if (ReadStoredDateTimeFields(cells.at(c), &day, &time) && clock_.shows(day, time)) {
                row.time = day.toJulianDay() * 86400000 + time.msecsSinceStartOfDay();
                rowCells[static_cast<size_t>(c)] = kTimeText;
                continue;
            }
        }
        rowCells[static_cast<size_t>(c)] = storeText(cells.at(c), c);
    }
    refs_.insert(refs_.end(), rowCells.begin(), rowCells.end());
    lastCells_ = std::move(rowCells);
    int at = position >= 0 && position < count() ? position : count();
    if (sorted_) {
        // After the last row that does not come after the new one: equal texts keep their order.
        const auto it = std::upper_bound(rows_.begin(), rows_.end(), row, [this](const Row& a, const Row& b) {
            return before(a, b, sortColumn_, sortOrder_);
        });
        at = static_cast<int>(it - rows_.begin());
    }
    beginInsertRows(QModelIndex(), at, at);
    rows_.insert(rows_.begin() + at, row);
    endInsertRows();
    return at;
}

void ProtocolRowModel::clear()
{
    if (rows_.empty())
        return;
    beginResetModel();
    // The stores give their memory back: a list of many rows leaves nothing behind.
    rows_ = {};
    refs_ = {};
    texts_ = {};
    lastCells_.clear();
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
    return row >= 0 && row < count() && rows_[static_cast<size_t>(row)].checked;
}

void ProtocolRowModel::setChecked(int row, bool checked)
{
    if (row < 0 || row >= count())
        return;
    rows_[static_cast<size_t>(row)].checked = checked;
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
    const QModelIndex i = index(row, 0);
    emit dataChanged(i, i, {kIconRole, Qt::DecorationRole});
}

void ProtocolRowModel::setSorting(bool sorted, int column, Qt::SortOrder order)
{
    sorted_ = sorted;
    sortColumn_ = column;
    sortOrder_ = order;
    if (sorted_)
        sortRows();
}

bool ProtocolRowModel::before(const Row& a, const Row& b, int column, Qt::SortOrder order) const
{
    if (column < 0 || column >= headers_.size())
        return false;
    if (column == timeColumn_ && a.time != b.time)
        return order == Qt::AscendingOrder ? a.time < b.time : a.time > b.time;
    const int c = compareCells(a, b, column);
    return order == Qt::AscendingOrder ? c < 0 : c > 0;
}

void ProtocolRowModel::sortRows()
{
    if (rows_.size() < 2)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList old = persistentIndexList();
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
    QModelIndexList moved;
    moved.reserve(old.size());
    for (const QModelIndex& i : old)
        moved.append(index(newPlace[static_cast<size_t>(i.row())], i.column()));
    changePersistentIndexList(old, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ProtocolRowModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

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
    if (role == Qt::CheckStateRole && index.column() == 0 && checkable_)
        return r.checked ? Qt::Checked : Qt::Unchecked;
    if (role == kIconRole && index.column() == 0)
        return r.icon;
    return QVariant();
}

bool ProtocolRowModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= count() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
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
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0 && checkable_)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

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
