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
#include <QDate>
#include <QTime>
#include <QPointer>
#include <QStringList>
#include <array>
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
    /// The same with the cells given by reference (`cellCount` of them; a null one is empty): a list
    /// filled with many rows copies no cell into a list of its own first.
    int addRow(const QString* const* cells, int cellCount, bool checked = true, int position = -1);
    /// A stored time read from a row's cell before the row is added (on another thread, say): the day
    /// and time of day as ReadStoredDateTimeFields gives them for that cell's text.
    struct ReadTime {
        int column = -1;  ///< the cell it was read from
        bool valid = false;
        QDate day;
        QTime time;
    };
    /// The same with the cells given as views (of texts that live at least as long as the call); a time
    /// read already from the time column's cell is not read again.
    int addRowViews(const QStringView* cells, int cellCount, bool checked = true, int position = -1,
                    const ReadTime* readTime = nullptr);
    /// Removes every row.
    void clear();
    /// While held, rows added at the end (sorting off) are kept without telling the views at once:
    /// showNewRows() tells them of every such row in one step (a list filled with many rows is not
    /// told of each). count() and text() know every row all the time; a held row takes its mark and
    /// picture without being shown; any other change, and the end of holding, shows the held rows
    /// first.
    void holdNewRows(bool hold);
    void showNewRows();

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

    /// Keeps, per column, the rows whose texts are the widest by the given advances (`latin1`: one per
    /// Latin-1 character, `wide` for every other character, in any unit): a view sizes a column to
    /// those rows alone, however long the list. A time column keeps the widest row of each form its
    /// times take (the month, one or two digits of day and hour, morning or afternoon). An empty
    /// table keeps none.
    void keepWidestRows(std::vector<float> latin1, float wide);
    bool keepsWidestRows() const { return !advances_.empty(); }
    /// Whether the widest rows of this column are kept (a column without any then holds no text).
    bool keepsWidestRows(int column) const { return keepsWidestRows() && column >= 0 && column < kMaskColumns; }
    /// The rows (from 0) of a column's widest texts; empty when none are kept.
    std::vector<int> widestRows(int column) const;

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
    /// A row: its record, its mark, picture and time. A record names a full set of cell references
    /// (a base, shared by the rows that differ little from it) and holds the references of the cells
    /// that differ from that base; the cells' texts lie in the model's text store. A text equal to the
    /// same column's text of the row added before is stored once, and a time column's valid time is
    /// kept as the time alone (its text is made from it when asked), so that a long list takes about
    /// the memory of the texts that differ from row to row.
    struct Row {
        qint64 time = kNoTime;  ///< milliseconds of the time column's time from a fixed day
        quint32 record = 0;     ///< index of the row's record in records_
        qint32 icon = 0;
    };
    static constexpr qint64 kNoTime = std::numeric_limits<qint64>::min();
    static constexpr quint32 kEmptyText = 0xFFFFFFFFu;  ///< reference of an empty text
    static constexpr quint32 kTimeText = 0xFFFFFFFEu;   ///< the cell shows the row's time
    /// Up to this many columns a record holds only the cells that differ from its base.
    static constexpr int kMaskColumns = 31;
    static constexpr quint32 kUnchecked = 0x80000000u;  ///< the record's mask word: the row is not checked
    bool before(const Row& a, const Row& b, int column, Qt::SortOrder order) const;
    void sortRows();
    /// Stores a text (or finds it as `last`, the last row's text of that column); its reference.
    /// `width`: where the text's width goes when it is stored anew (nothing when it is `last`).
    quint32 storeText(QStringView text, quint32 last, float* width = nullptr);
    QString storedText(quint32 ref) const;
    /// The reference of a row's cell.
    quint32 cellRef(const Row& row, int column) const;
    QString cellText(const Row& row, int column) const;
    /// Compares two cells' texts without regard to case.
    int compareCells(const Row& a, const Row& b, int column) const;
    /// A stored text's characters: Latin-1 (one byte each) or UTF-16; false for no stored text.
    bool storedChars(quint32 ref, const char** chars, qsizetype* size, bool* latin1) const;

    /// A row whose text is among its column's widest.
    struct Widest {
        float width = 0;
        int row = -1;
    };
    /// Up to this many rows of texts are kept per column.
    static constexpr size_t kWidestTexts = 3;
    /// A column's widest rows: of its texts, and of each form of a time.
    struct WidestOfColumn {
        std::vector<Widest> texts;
        float narrowest = 0;  ///< the narrowest of texts once it is full
        std::array<Widest, 12 * 16> forms;
        template <typename F>
        void forEach(F f)
        {
            for (Widest& w : texts)
                f(w);
            for (Widest& w : forms)
                if (w.row >= 0)
                    f(w);
        }
    };
    float textWidth(QStringView text) const;
    void noteWidest(int column, float width, int row, int form);

    QStringList headers_;
    std::vector<float> advances_;              ///< per Latin-1 character; empty: no widest rows kept
    float wideAdvance_ = 0;                    ///< of every other character
    std::vector<WidestOfColumn> widest_;       ///< per column
    std::vector<Row> rows_;
    std::vector<quint32> records_;    ///< per row: its base, a mask of the cells that differ from the base
                                      ///< (and the unchecked mark), then those cells' references
    std::vector<quint32> bases_;      ///< full sets of cell references, headers_.size() each
    std::vector<char> texts_;         ///< texts: a head, then the characters, one byte each (Latin-1) or
                                      ///< two (UTF-16); the head is one byte (a Latin-1 text of up to 127
                                      ///< characters: its length) or 0x80 and four bytes (length * 2, +1 for
                                      ///< UTF-16)
    std::vector<quint32> lastCells_;  ///< the references of the row added last, by column
    LocalClockDays clock_;            ///< whether the local clock shows a time column's time
    int shown_ = 0;  ///< rows the views know of (the first ones)
    bool holding_ = false;
    bool checkable_ = true;
    int timeColumn_ = -1;
    bool sorted_ = false;
    int sortColumn_ = 0;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

/// Holds a list's new rows back from its views while it lives (ProtocolRowModel::holdNewRows): a list
/// filled while messages run is laid out once, when the fill ends. A list gone meanwhile is left be.
class HeldProtocolRows {
public:
    explicit HeldProtocolRows(ProtocolRowModel& rows)
        : rows_(&rows)
    {
        rows.holdNewRows(true);
    }
    ~HeldProtocolRows() { end(); }
    /// Ends holding now: the held rows are shown.
    void end()
    {
        if (rows_)
            rows_->holdNewRows(false);
        rows_ = nullptr;
    }
    HeldProtocolRows(const HeldProtocolRows&) = delete;
    HeldProtocolRows& operator=(const HeldProtocolRows&) = delete;

private:
    QPointer<ProtocolRowModel> rows_;
};

}  // namespace tormelle
