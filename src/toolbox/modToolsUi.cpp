/*
 * Brings the tools of modTools to widgets: geometry, item views and combo boxes are read or filled
 * here, while the text and lookup work stays with the window-free functions. Column sizing goes
 * through two local helpers, one finding the header and one setting a width, shared by the
 * single-column and the all-columns call. Mail and web links end in QDesktopServices, whose result
 * is dropped. A missing window or box raises runtime error 91, whereas a view without a column
 * header is passed over.
 */
#include "toolbox/modToolsUi.h"

#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modServices.h"
#include "toolbox/modTools.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QTableView>
#include <QTreeView>
#include <QUrl>
#include <QWidget>

namespace tormelle {

void RestoreDefaultPointer()
{
    // Override cursors are stacked and one restore takes off only the topmost, hence the loop
    // until none is left.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void fkt_ToolsSetMouseIcon0()
{
    TrapErrorsVoid("fkt_ToolsSetMouseIcon0", [] {
        // Only the pointer: no pass of events, which would let a handler's window end under it.
        RestoreDefaultPointer();
    });
}

void sub_ToolsSaveWindowPos(QWidget* window, const QString& key)
{
    if (!window)
        RaiseRuntimeError(91);
    const QRect frame = window->frameGeometry();
    sub_ToolsSaveWindowPlacement(key, PixelsToTwips(frame.left()), PixelsToTwips(frame.top()),
                                 PixelsToTwips(frame.width()), PixelsToTwips(frame.height()), window->isMinimized());
}

void sub_ToolsLoadWindowPos(QWidget*, const QString&) {}

namespace {

QHeaderView* ColumnHeader(QAbstractItemView* list)
{
    // A null list fails both casts and ends in nullptr too, which both callers take as nothing to
    // size.
    if (auto* tree = qobject_cast<QTreeView*>(list))
        return tree->header();
    if (auto* table = qobject_cast<QTableView*>(list))
        return table->horizontalHeader();
    return nullptr;
}

void SizeColumn(QAbstractItemView* list, QHeaderView* header, int index, int widthCode)
{
    if (widthCode >= 0) {
        header->resizeSection(index, widthCode);
        return;
    }
    // The hint is -1 for a view without a model; heading is at least 0, so the width set is never
    // negative. With contents 80 and heading 95, kListViewAutoSizeUseHeader gives 95 and any other
    // negative code 80.
    const int contents = list->sizeHintForColumn(index);
    const int heading = (widthCode == kListViewAutoSizeUseHeader && !header->isHidden()) ? header->sectionSizeHint(index) : 0;
    header->resizeSection(index, std::max(contents, heading));
}

}  // namespace

void sub_ToolsListViewAutoSize(QAbstractItemView* list, int column, int widthCode)
{
    QHeaderView* header = ColumnHeader(list);
    if (!header || column < 1 || column > header->count())
        return;
    // Columns count from 1, header sections from 0.
    SizeColumn(list, header, column - 1, widthCode);
}

void sub_ToolsListViewAutoSizeAll(QAbstractItemView* list, int widthCode)
{
    QHeaderView* header = ColumnHeader(list);
    if (!header)
        return;
    for (int i = 0; i < header->count(); ++i)
        SizeColumn(list, header, i, widthCode);
}

void fkt_ToolsGetAdapterList(QComboBox* adapterBox, QComboBox* macBox, const QString& wantedMac)
{
    if (!adapterBox || !macBox)
        RaiseRuntimeError(91);
    const QString ownIp = fkt_ToolsGetLocalHostIp();
    adapterBox->clear();
    macBox->clear();
    const QList<NetworkAdapter> adapters = ToolsListAdapters();
    // One loop fills both boxes, so a row number means the same adapter in either box and in the
    // list that AdapterLineToSelect searches.
    for (const NetworkAdapter& a : adapters) {
        adapterBox->addItem(AdapterListLine(a));
        macBox->addItem(a.mac);
    }
    // A box selects its first line by itself; -1 takes that back when no adapter is to be selected,
    // so that an adapter nobody chose is never taken over.
    adapterBox->setCurrentIndex(AdapterLineToSelect(adapters, wantedMac, ownIp));
    sub_FormatSetComboWidth(adapterBox);
}

namespace {

void OpenWithDesktop(const QString& url)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));
    // Takes off only the pointer set above; an hourglass a caller had set stays.
    QApplication::restoreOverrideCursor();
}

}  // namespace

void sub_ToolsSendMail(QWidget*, const QString& address, const QString& subject, const QString& body)
{
    OpenWithDesktop(ToolsMailUrl(address, subject, body));
}

void sub_ToolsOpenUrl(QWidget*, const QString& address)
{
    QDesktopServices::openUrl(QUrl(QStringLiteral("http://") + address, QUrl::TolerantMode));
}

void sub_ToolsOpenMail(QWidget*, const QString& address)
{
    QDesktopServices::openUrl(QUrl(ToolsMailUrl(address, QString(), QString()), QUrl::StrictMode));
}

}  // namespace tormelle
