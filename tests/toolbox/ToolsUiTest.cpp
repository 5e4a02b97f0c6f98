/*
 * Exercises the toolbox functions that act on widgets and on the desktop: opening links, sizing
 * list columns, filling the adapter boxes, storing a window's place and resetting the pointer.
 * Links go to a catching handler instead of a mail program or browser, adapters can come from a
 * provider set by the test, and the pointer is read from Qt's stack of override cursors. Handlers
 * and provider are application-wide, so a test that sets one takes it off again before it ends.
 */
#include "common/TestSupport.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modTools.h"
#include "toolbox/modToolsUi.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

using namespace tormelle;

TEST(ShellLinks, MailAndWebGoToTheDesktopWithEncodedParameters)
{
    test::UrlCatcher catcher;
    // Qt calls the named slot of the catcher for each link with this scheme, so nothing is started
    // outside the test.
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    sub_ToolsSendMail(nullptr, QStringLiteral("service@example.com"), QStringLiteral("Version 1.0 & more"),
                      QStringLiteral("Line 1\r\nLine 2"));
    sub_ToolsOpenMail(nullptr, QStringLiteral("info@example.com"));
    sub_ToolsOpenUrl(nullptr, QStringLiteral("www.example.com/updates"));
    // The catcher is a local object, so its handlers must go before it does. This comes before the
    // ASSERT, which would leave the test early on a failure.
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    ASSERT_EQ(catcher.urls.size(), 3);
    // The encoded form is compared because the default one would show %20 as a blank again and
    // hide whether the link was encoded.
    EXPECT_EQ(catcher.urls[0].toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:service@example.com?subject=Version%201.0%20%26%20more&body=Line%201%0D%0ALine%202"));
    EXPECT_EQ(catcher.urls[0].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(catcher.urls[1].toString(), QStringLiteral("mailto:info@example.com"));
    EXPECT_EQ(catcher.urls[2].toString(), QStringLiteral("http://www.example.com/updates"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass goes again";
}

TEST(ListViewColumns, ContentsAndHeaderSizeOnlyExistingColumns)
{
    QTreeWidget list;
    list.setHeaderLabels({QStringLiteral("A"), QStringLiteral("A rather long column heading")});
    // The second column has a one-letter cell under a long heading, so sizing by contents and
    // sizing by header give clearly different widths.
    list.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("a value that is long"), QStringLiteral("x")}));
    list.show();
    QHeaderView* header = list.header();
    // The function counts columns from 1, the header its sections from 0: column 2 here is section
    // 1 below.
    sub_ToolsListViewAutoSize(&list, 2, kListViewAutoSize);
    const int contentsOnly = header->sectionSize(1);
    sub_ToolsListViewAutoSize(&list, 2, kListViewAutoSizeUseHeader);
    EXPECT_GT(header->sectionSize(1), contentsOnly) << "the heading is wider than the contents";
    EXPECT_GE(header->sectionSize(1), header->sectionSizeHint(1));
    const int before = header->sectionSize(0);
    // With two columns, numbers 3 and 0 lie just outside the range at either end.
    sub_ToolsListViewAutoSize(&list, 3, kListViewAutoSizeUseHeader);
    sub_ToolsListViewAutoSize(&list, 0, 50);
    EXPECT_EQ(header->sectionSize(0), before) << "columns outside the list are left alone";
    // A value other than the two constants is taken as the width itself, here 50 pixels.
    sub_ToolsListViewAutoSize(&list, 1, 50);
    EXPECT_EQ(header->sectionSize(0), 50);
    sub_ToolsListViewAutoSizeAll(&list, kListViewAutoSizeUseHeader);
    // The cast is needed because sizeHintForColumn is public in QAbstractItemView but protected in
    // the tree and table views.
    EXPECT_GE(header->sectionSize(0), static_cast<QAbstractItemView&>(list).sizeHintForColumn(0));

    QTableWidget table(1, 1);
    table.setHorizontalHeaderLabels({QStringLiteral("Heading")});
    // Here the cell is wider than the heading, so sizing with the header must still take the
    // larger of the two.
    table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("a much longer cell text than the heading")));
    sub_ToolsListViewAutoSizeAll(&table, kListViewAutoSizeUseHeader);
    EXPECT_GE(table.horizontalHeader()->sectionSize(0), static_cast<QAbstractItemView&>(table).sizeHintForColumn(0));
}

TEST(AdapterBoxes, OneLinePerAdapterInBothBoxes)
{
    QComboBox adapters, macs;
    // This old line must be gone after the call, otherwise the counts below would differ by one.
    adapters.addItem(QStringLiteral("old"));
    fkt_ToolsGetAdapterList(&adapters, &macs, QStringLiteral("no such mac"));
    const QList<NetworkAdapter> list = ToolsListAdapters();
    ASSERT_EQ(adapters.count(), list.size());
    ASSERT_EQ(macs.count(), list.size());
    for (int i = 0; i < list.size(); ++i) {
        EXPECT_EQ(adapters.itemText(i), AdapterListLine(list[i]));
        // The two boxes run in parallel: the same index means the same adapter in both.
        EXPECT_EQ(macs.itemText(i), list[i].mac);
    }
    if (!list.isEmpty()) {
        fkt_ToolsGetAdapterList(&adapters, &macs, list.last().mac);
        // The MAC alone decides here, so an empty own address gives the same line.
        EXPECT_EQ(adapters.currentIndex(), AdapterLineToSelect(list, list.last().mac, QString()));
    }
}

TEST(AdapterBoxes, TheSavedAdapterElseThePcsOwnElseNone)
{
    // The first adapter is down (no address), as a real list often begins.
    const QString own = fkt_ToolsGetLocalHostIp();
    // If the PC has no address, the third adapter gets one from a range for documentation, and the
    // cases that look for the PC's own address expect no selection.
    const QString ownOrNone = own.isEmpty() ? QStringLiteral("192.0.2.200") : own;
    const NetworkAdapter down{QStringLiteral("Ethernet 2 (cable unplugged)"), QStringLiteral("0.0.0.0"),
                              QStringLiteral("00-00-00-00-00-01")};
    const NetworkAdapter other{QStringLiteral("Wireless"), QStringLiteral("192.0.2.7"), QStringLiteral("00-00-00-00-00-02")};
    const NetworkAdapter pcs{QStringLiteral("Ethernet"), ownOrNone, QStringLiteral("00-00-00-00-00-03")};
    const struct {
        const char* what;
        QList<NetworkAdapter> adapters;
        QString wanted;
        // Index into this case's own list, or -1 for none. The adapter with the PC's address is at
        // 2 in the list of three but at 1 in the list of two.
        int selected;
    } cases[] = {
        {"the saved adapter", {down, other, pcs}, other.mac, 1},
        {"nothing saved: the adapter with the PC's address", {down, other, pcs}, QString(), own.isEmpty() ? -1 : 2},
        {"a saved adapter that is gone: the PC's address", {down, pcs}, QStringLiteral("00-00-00-00-00-09"),
         own.isEmpty() ? -1 : 1},
        {"nothing saved and no adapter with the PC's address: none", {down, other}, QString(), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The lambda refers to the current case instead of copying it, so it may be called only
        // while the table of cases exists.
        setAdapterListProvider([&c] { return c.adapters; });
        QComboBox adapters, macs;
        fkt_ToolsGetAdapterList(&adapters, &macs, c.wanted);
        EXPECT_EQ(adapters.count(), c.adapters.size());
        // A combo box selects its first line by itself when it is filled, so -1 shows that the
        // function clears the selection. The disconnected first adapter must not win by default.
        EXPECT_EQ(adapters.currentIndex(), c.selected);
        EXPECT_EQ(adapters.currentText(), c.selected < 0 ? QString() : AdapterListLine(c.adapters[c.selected]));
    }
    setAdapterListProvider({});
}

TEST(WindowPosition, TheWindowsPlaceIsStoredInTwips)
{
    sub_SystemInitPaths();
    // Set after the paths, so their initialisation cannot change it. At 15 twips per pixel, a
    // window 400 pixels wide with its frame is stored as 6000.
    appPaths().dblTwipsPerPixel = 15;
    QWidget window;
    window.setGeometry(100, 80, 400, 300);
    window.show();
    sub_ToolsSaveWindowPos(&window, QStringLiteral("fMainForm"));
    // The outer width with the frame is stored, not the 400 pixels of the inner area.
    EXPECT_EQ(ToolsWindowPlacementValue(QStringLiteral("WidthfMainForm")),
              QString::number(window.frameGeometry().width() * 15));
}

TEST(MousePointer, TheDefaultPointerComesBack)
{
    // Override cursors form a stack, and one restore takes off only one. Two are set so that a
    // single call has to clear both.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    fkt_ToolsSetMouseIcon0();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(MousePointer, EveryWaitingPointerComesOffAtOnce)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    RestoreDefaultPointer();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    RestoreDefaultPointer();  // nothing left to take off
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

