// The sets in which windows tell a lower folder that they are open.

#include "toolbox/modOpenWindows.h"

#include <QObject>
#include <gtest/gtest.h>
#include <memory>

using namespace tormelle;

// Membership follows the objects themselves, so a window that is destroyed leaves the set without
// a call.
TEST(OpenWindows, AWindowCountsFromItsOpeningUntilItClosesOrIsDestroyed)
{
    OpenWindowSet set;
    EXPECT_FALSE(set.any());
    QObject first;
    auto second = std::make_unique<QObject>();
    set.opened(&first);
    // The repeat must not add a second entry: one closed() for this window and the end of the
    // other leave the set empty below, where a plain counter would still hold one.
    set.opened(&first);
    set.opened(second.get());
    EXPECT_TRUE(set.any());
    set.closed(&first);
    EXPECT_TRUE(set.any()) << "told twice, closed once: the other window is still open";
    second.reset();
    EXPECT_FALSE(set.any()) << "a destroyed window no longer counts";
    set.closed(&first);
    set.opened(nullptr);
    EXPECT_FALSE(set.any());
}

TEST(OpenWindows, TheDialogsDuringWhichThePlcLineWaitsAreOneSet)
{
    EXPECT_FALSE(fkt_SystemIsDialogOpen());
    {
        QObject dialog;
        sub_SystemDialogOpened(&dialog);
        EXPECT_TRUE(fkt_SystemIsDialogOpen());
        sub_SystemDialogClosed(&dialog);
        EXPECT_FALSE(fkt_SystemIsDialogOpen());
        // No closed call follows, so the dialog's destruction at the end of the block has to empty
        // the set.
        sub_SystemDialogOpened(&dialog);
    }
    EXPECT_FALSE(fkt_SystemIsDialogOpen());
}
