#include "protocols/ProtocolRowModel.h"

#include "toolbox/modConvert.h"

#include <algorithm>

namespace tormelle {

ProtocolRowModel::ProtocolRowModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void ProtocolRowModel::setHeaders(const QStringList& titles)
{
    if (titles.size() != headers_.size()) {
        beginResetModel();
        rows_.clear();
        headers_ = titles;
        endResetModel();
        return;
    }
    headers_ = titles;
    if (!headers_.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(headers_.size()) - 1);
}

int ProtocolRowModel::addRow(const QStringList& cells, bool checked, int position)
{
    Row row;
    row.cells = cells.mid(0, headers_.size());
    while (row.cells.size() < headers_.size())
        row.cells.append(QString());
    row.checked = checked;
    if (timeColumn_ >= 0 && timeColumn_ < row.cells.size()) {
        const QDateTime time = ReadStoredDateTime(row.cells.at(timeColumn_));
        if (time.isValid()) {
            row.cells[timeColumn_] = GeneralDateTimeText(time);
            row.time = time.date().toJulianDay() * 86400000 + time.time().msecsSinceStartOfDay();
        }
    }
    int at = position >= 0 && position < count() ? position : count();
    if (sorted_) {
        // After the last row that does not come after the new one: equal texts keep their order.
        const auto it = std::upper_bound(rows_.begin(), rows_.end(), row, [this](const Row& a, const Row& b) {
            return before(a, b, sortColumn_, sortOrder_);
        });
        at = static_cast<int>(it - rows_.begin());
    }
    beginInsertRows(QModelIndex(), at, at);
    rows_.insert(rows_.begin() + at, std::move(row));
    endInsertRows();
    return at;
}

void ProtocolRowModel::clear()
{
    if (rows_.empty())
        return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

QString ProtocolRowModel::text(int row, int column) const
{
    if (row < 0 || row >= count() || column < 0 || column >= headers_.size())
        return QString();
    return rows_[static_cast<size_t>(row)].cells.at(column);
}

QStringList ProtocolRowModel::rowTexts(int row) const
{
    return row >= 0 && row < count() ? rows_[static_cast<size_t>(row)].cells : QStringList();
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
    const int c = a.cells.at(column).compare(b.cells.at(column), Qt::CaseInsensitive);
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
        return r.cells.at(index.column());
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
