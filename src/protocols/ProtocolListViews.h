#pragma once
// What the protocol lists of the search window and the viewers share: the list view over a protocol
// row model, the sorting by a clicked column header, and the viewers' rows, whose first column shows
// the result picture of the window's image list ilstSmiley that each row names (without check box).
// Also the window kind of both viewers and how they open a file in the text editor.

#include "protocols/ProtocolRowModel.h"

#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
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
/// headers, columns that keep the widths they are given (down to 0, hidden).
QTreeView* MakeProtocolListView(QWidget* parent, const char* name, ProtocolRowModel* rows);

/// A click on a column header: that column becomes the sort key, the order the opposite of the last
/// one (also when another column was the key).
void SortProtocolListByColumn(QTreeView* list, ProtocolRowModel* rows, int column);

/// A viewer window: modeless, resizable with maximise and minimise boxes, gone when closed. Its status
/// bar carries the size grip (the window's own grip would lie over the status bar's panels).
void MakeViewerWindow(QDialog* window);

/// Hands a file to the desktop's text editor through a viewer's program starter (the double click on
/// a row); nothing without a starter.
void OpenInTextEditor(const QString& path, const std::function<bool(const QString&, const QStringList&)>& startProgram);

}  // namespace tormelle
