#pragma once
// The rows of a protocol list (the search window's three lists and the viewers' lists): a fixed set
// of columns, one text per cell, a check mark per row and an optional picture number per row. Columns
// are numbered from 0 here (column 0 is the row's own text, the result text). Sorting follows the
// list view's rules: while sorting is on the rows stand in the order of the sort column's texts
// (compared as texts, without regard to case; equal texts keep their order) and a new row goes to its
// place; while it is off rows stay where they were added. A list may name one column its time column:
// each stored time there is shown in the system's general form, whichever form the file stored it in,
// and that column sorts by the time (a text that is no time comes before every time). The view keeps its column widths while rows
// are added: nothing here asks it to measure them.

#include "toolbox/modConvert.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <limits>
#include <vector>

namespace tormelle {

class ProtocolRowModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ProtocolRowModel(QObject* parent = nullptr);

    /// The role under which a row's first column gives its picture number (0 none).
    static constexpr int kIconRole = Qt::UserRole + 1;

    /// Sets the column titles; their number is the column count (rows are cleared when it changes).
    void setHeaders(const QStringList& titles);
    QStringList headers() const { return headers_; }

    /// Adds a row (missing cells are empty, extra ones are dropped); returns its row number. While
    /// sorting is off the row goes to `position` (from 0; the end when it is -1 or beyond the rows),
    /// while it is on to its sorted place.
    int addRow(const QStringList& cells, bool checked = true, int position = -1);
    /// Removes every row.
    void clear();

    int count() const { return static_cast<int>(rows_.size()); }
    /// The text of a cell; empty outside the table.
    QString text(int row, int column) const;
    /// The cells of a row.
    QStringList rowTexts(int row) const;
    bool isChecked(int row) const;
    void setChecked(int row, bool checked);
    /// The picture number of a row (0 none); it moves with the row when the list sorts.
    int icon(int row) const;
    void setIcon(int row, int picture);
    /// The column whose texts are stored times (-1: none, the default); rows added later are shown and
    /// sorted by their time there.
    void setTimeColumn(int column) { timeColumn_ = column; }

    /// Whether the rows show a check box (the search lists do, the viewers' lists do not).
    void setCheckable(bool checkable) { checkable_ = checkable; }

    /// The list view's sorting: the flag, the column and the order. Switching it on sorts the rows.
    void setSorting(bool sorted, int column, Qt::SortOrder order);
    bool sorted() const { return sorted_; }
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// Sorts once by the column without changing the sorting state.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    /// A row: where its cells' references begin, its mark, picture and time. The cells' texts lie in
    /// the model's text store; a text equal to the same column's text of the row added before is
    /// stored once, and a time column's valid time is kept as the time alone (its text is made from
    /// it when asked), so that a long list takes about the memory of its text.
    struct Row {
        quint32 cells = 0;      ///< index of the row's first cell reference in refs_
        qint32 icon = 0;
        qint64 time = kNoTime;  ///< milliseconds of the time column's time from a fixed day
        bool checked = true;
    };
    static constexpr qint64 kNoTime = std::numeric_limits<qint64>::min();
    static constexpr quint32 kEmptyText = 0xFFFFFFFFu;  ///< reference of an empty text
    static constexpr quint32 kTimeText = 0xFFFFFFFEu;   ///< the cell shows the row's time
    bool before(const Row& a, const Row& b, int column, Qt::SortOrder order) const;
    void sortRows();
    /// Stores a text (or finds it as the last row's text of that column); its reference.
    quint32 storeText(const QString& text, int column);
    QString storedText(quint32 ref) const;
    QString cellText(const Row& row, int column) const;
    /// Compares two cells' texts without regard to case.
    int compareCells(const Row& a, const Row& b, int column) const;

    QStringList headers_;
    std::vector<Row> rows_;
    std::vector<quint32> refs_;       ///< the cells of every row, headers_.size() per row, by row added
    std::vector<char> texts_;         ///< texts: a 4-byte head (length * 2, +1 for UTF-16), then the
                                      ///< characters, one byte each (Latin-1) or two (UTF-16)
    std::vector<quint32> lastCells_;  ///< the references of the row added last, by column
    LocalClockDays clock_;            ///< whether the local clock shows a time column's time
    bool checkable_ = true;
    int timeColumn_ = -1;
    bool sorted_ = false;
    int sortColumn_ = 0;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace tormelle
