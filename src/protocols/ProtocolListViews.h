#pragma once
// What the protocol lists of the search window and the viewers share: the list view over a protocol
// row model, the sorting by a clicked column header, and the viewers' rows, whose first column shows
// the result picture of the window's image list ilstSmiley that each row names (without check box).
// Also the window both viewers are (how it opens and how it is closed) and how they open a file in
// the text editor.

#include "protocols/ProtocolRowModel.h"
#include "toolbox/FormDialog.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QCloseEvent;
class QTreeView;
class QWidget;

namespace tormelle {

class ImageList;

class ProtocolPictureRows : public ProtocolRowModel {
    Q_OBJECT
public:
    /// pictures points at the window's image list pointer, which may still be empty when the model
    /// is made.
    ProtocolPictureRows(QObject* parent, const ImageList* const* pictures);
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const ImageList* const* m_pictures;
};

/// A report-style list view named `name` over the rows: whole rows selected, no editing, clickable
/// headers, columns that keep the widths they are given (down to 0, hidden). The rows keep their
/// widest texts by the list's font (SizeProtocolListColumn).
QTreeView* MakeProtocolListView(QWidget* parent, const char* name, ProtocolRowModel* rows);

/// The rows keep their widest texts by the list's font, for SizeProtocolListColumns.
void KeepWidestProtocolRows(QTreeView* list, ProtocolRowModel* rows);
/// Sizes a column of the list (from 0) to the wider of its header and its texts: the rows the model
/// keeps as the column's widest (and the first row) are measured, however long the list, or the
/// list's own sample of rows when the model does not keep them for that column.
void SizeProtocolListColumn(QTreeView* list, ProtocolRowModel* rows, int column);
/// The same for every column.
void SizeProtocolListColumns(QTreeView* list, ProtocolRowModel* rows);

/// A click on a column header: that column becomes the sort key, the order the opposite of the last
/// one (also when another column was the key).
void SortProtocolListByColumn(QTreeView* list, ProtocolRowModel* rows, int column);

/// A viewer window (the protocol viewer, the group-protocol viewer): modeless, resizable with
/// maximise and minimise boxes, gone when closed; its status bar carries the size grip (the window's
/// own grip would lie over the status bar's panels). Quit and the close box only ask for the close,
/// which the viewer's timer carries out; the program closing its windows ends one at once.
class ProtocolViewerWindow : public FormDialog {
    Q_OBJECT
public:
    /// -1 once closing was asked for (Quit, the close box, Escape); the viewer's timer carries it out.
    int16_t intFormQuit = 0;
    /// Starts a program with its arguments (the text editor of a double click); tests replace it.
    std::function<bool(const QString& program, const QStringList& arguments)> startProgram;

    /// Quit: asks for the close.
    void cmdCancel_Click();
    /// A double click on `list`: the file whose path is in `column` of its current row goes to the
    /// desktop's text editor as one argument, through startProgram; nothing without a current row, nor,
    /// with onlyASelectedRow, when that row is not selected.
    void openRowInTextEditor(const QTreeView* list, int column, bool onlyASelectedRow);
    /// The viewer's end: its timers stopped and the window that opened it given back (once).
    virtual void Form_Unload() = 0;

protected:
    /// A viewer named `name` (its object name), owned by `owner`, with the desktop's program starter.
    ProtocolViewerWindow(QWidget* owner, const QString& name);
    void userClose() override;
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace tormelle
