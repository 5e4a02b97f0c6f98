/*
 * Shows protocol rows in flat tree views and gives the viewers their common window behaviour.
 * MakeProtocolListView ties a view to its row model and hands the model the font's character
 * widths; the sizing functions later measure the few rows the model kept by them. Sorting runs in
 * the model, and the header only displays it. In the window, a user's close merely sets
 * intFormQuit, while a close by the program runs Form_Unload at once.
 */
#include "protocols/ProtocolListViews.h"

#include "curveview/CycleResultArea.h"
#include "platform/PlatformShell.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modToolsUi.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QTreeView>

namespace tormelle {

ProtocolPictureRows::ProtocolPictureRows(QObject* parent, const ImageList* const* pictures)
    : ProtocolRowModel(parent)
    , m_pictures(pictures)
{
    static_assert(kIconRole == kListIconRole, "one role for a row's picture number");
    setCheckable(false);
}

QVariant ProtocolPictureRows::data(const QModelIndex& index, int role) const
{
    // The image list is looked up through the outer pointer on every call, so a list assigned
    // after construction is picked up. The variable pointed at must outlive the model.
    if (role == Qt::DecorationRole && index.isValid() && index.column() == 0 && *m_pictures) {
        const int picture = icon(index.row());
        if (picture > 0)
            return (*m_pictures)->image(picture);
        return {};
    }
    return ProtocolRowModel::data(index, role);
}

QTreeView* MakeProtocolListView(QWidget* parent, const char* name, ProtocolRowModel* rows)
{
    auto* view = new QTreeView(parent);
    view->setObjectName(QLatin1String(name));
    view->setModel(rows);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setAllColumnsShowFocus(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A tree view stretches its last column by default, which would override the width
    // SizeProtocolListColumn sets.
    view->header()->setStretchLastSection(false);
    view->header()->setSectionsClickable(true);
    view->header()->setSectionResizeMode(QHeaderView::Interactive);
    // Up to twenty columns, each as wide as its texts: the list scrolls sideways to the further ones.
    view->setProperty(kScrollsOnPurposeProperty, true);
    view->header()->setMinimumSectionSize(0);
    KeepWidestProtocolRows(view, rows);
    return view;
}

void KeepWidestProtocolRows(QTreeView* list, ProtocolRowModel* rows)
{
    // The widths are a snapshot of the current font; after a font change this must run again.
    const QFontMetricsF metrics(list->font());
    std::vector<float> latin1(256);
    for (int c = 0; c < 256; ++c)
        latin1[static_cast<size_t>(c)] = static_cast<float>(metrics.horizontalAdvance(QChar(c)));
    rows->keepWidestRows(std::move(latin1), static_cast<float>(metrics.maxWidth()));
}

void SizeProtocolListColumn(QTreeView* list, ProtocolRowModel* rows, int column)
{
    QHeaderView* header = list->header();
    if (column < 0 || column >= header->count())
        return;
    // While the model exposes fewer rows than it holds, a kept row may have no valid index to
    // measure. The fallback counts columns from 1, hence the shift.
    if (!rows->keepsWidestRows(column) || rows->rowCount() < rows->count()) {
        sub_ToolsListViewAutoSize(list, column + 1, kListViewAutoSizeUseHeader);
        return;
    }
    // The first row as well: a column of empty texts keeps no row, and the first column's check box
    // or picture is as wide in every row.
    std::vector<int> widest = rows->widestRows(column);
    if (rows->count() > 0)
        widest.push_back(0);
    // With a header hint of 60 and kept rows 85 and 72 wide, the column becomes 85. A hidden
    // header counts as 0.
    int width = header->isHidden() ? 0 : header->sectionSizeHint(column);
    for (int row : widest)
        width = std::max(width, list->sizeHintForIndex(rows->index(row, column)).width());
    header->resizeSection(column, width);
}

void SizeProtocolListColumns(QTreeView* list, ProtocolRowModel* rows)
{
    for (int c = 0; c < list->header()->count(); ++c)
        SizeProtocolListColumn(list, rows, c);
}

void SortProtocolListByColumn(QTreeView* list, ProtocolRowModel* rows, int column)
{
    // After an ascending sort by column 2, a click on column 0 sorts that column descending.
    const Qt::SortOrder order = rows->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    rows->setSorting(true, column, order);
    list->header()->setSortIndicatorShown(true);
    list->header()->setSortIndicator(column, order);
}

ProtocolViewerWindow::ProtocolViewerWindow(QWidget* owner, const QString& name)
    : FormDialog(owner, name, true)
{
    // Changing window flags hides a visible window, so this is done before it is first shown.
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, false);
    // The window is resized at the grip of its status bar, which keeps its panels clear of it.
    setSizeGripEnabled(false);
    setModal(false);
    // An accepted close deletes the object, so it must live on the heap.
    setAttribute(Qt::WA_DeleteOnClose, true);
    startProgram = PlatformStartProgram;
}

void ProtocolViewerWindow::cmdCancel_Click() { intFormQuit = -1; }

void ProtocolViewerWindow::userClose() { intFormQuit = -1; }

void ProtocolViewerWindow::closeEvent(QCloseEvent* event)
{
    // Only closes from the window system are spontaneous; close() called in code passes on to the
    // immediate end.
    if (event->spontaneous() && !isUnloading()) {
        // The close box only asks; the viewer's timer ends the window.
        intFormQuit = -1;
        event->ignore();
        return;
    }
    // The program closing its windows: at once. The end lets pending events run; one of them may
    // delete the window.
    const QPointer<ProtocolViewerWindow> self(this);
    Form_Unload();
    if (!self)
        return;
    event->accept();
    // Skipped when an unload is already under way, so that it is not entered twice.
    if (!isUnloading())
        unload();
}

void ProtocolViewerWindow::openRowInTextEditor(const QTreeView* list, int column, bool onlyASelectedRow)
{
    const QModelIndex current = list->currentIndex();
    if (!current.isValid())
        return;
    // The current row can be unselected, for instance after a Ctrl+click on it.
    if (onlyASelectedRow && !list->selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return;
    // The cast is unchecked: the list's model must be a ProtocolRowModel itself, not a proxy over
    // one.
    const QString path = static_cast<const ProtocolRowModel*>(list->model())->text(current.row(), column);
    QString program;
    QStringList arguments;
    PlatformTextEditorCommand(path, &program, &arguments);
    if (startProgram)
        startProgram(program, arguments);
}

}  // namespace tormelle
