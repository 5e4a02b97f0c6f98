// The main window by keyboard alone, offscreen: the menus by Alt and their access keys or F10, a
// focus one can see, Tab through every control and out of the device list, Enter on a row.

#include "ShellTestSupport.h"

#include "common/TestSupport.h"
#include "shell/ShellHooks.h"
#include "shell/modMain.h"
#include "toolbox/modFormLogic.h"
#include "toolbox/modText.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <set>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Drives the main window with simulated key presses and checks the menus, the Tab order, the look
// of the focus and the device list. Tests that send keys get their window from shown(), which
// waits until it is active, because focus and shortcuts depend on that. Tests that need rows add
// their stations before calling it. Caption checks go through AccessKey, which reads the letter
// behind the ampersand, and ExpectUniqueAccessKeys, which walks a menu and its submenus. Waits and
// Tab loops have limits, so a missing reaction ends in a failure instead of a hang.
class Keyboard : public ShellWindowTest {
protected:
    /// The main window shown, active and ready for keys.
    frmMain& shown()
    {
        frmMain& f = window();
        f.show();
        f.activateWindow();
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and so cannot
        // stand in a function that returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        return f;
    }
};

/// The access key of a caption ("&File" gives F), upper case; empty without one.
QString AccessKey(const QString& caption)
{
    // For "&File" the sequence reads "Alt+F" in portable text, and the part after the last plus
    // sign is "F". A doubled ampersand is literal text and gives no key.
    const QKeySequence key = QKeySequence::mnemonic(caption);
    return key.isEmpty() ? QString() : key.toString(QKeySequence::PortableText).section(QLatin1Char('+'), -1).toUpper();
}

/// Every caption of the menu has an access key, and no two the same one.
void ExpectUniqueAccessKeys(const QList<QAction*>& actions, const QString& where)
{
    // The set belongs to one call, so letters must differ within a menu, while a submenu starts
    // afresh and may reuse those of its parent.
    std::set<QString> seen;
    for (QAction* a : actions) {
        // Separators have no caption to reach, and hidden entries cannot clash with what the user
        // sees.
        if (a->isSeparator() || !a->isVisible())
            continue;
        const QString key = AccessKey(a->text());
        EXPECT_FALSE(key.isEmpty()) << where.toStdString() << ": " << a->text().toStdString();
        EXPECT_TRUE(seen.insert(key).second) << where.toStdString() << ": " << a->text().toStdString() << " repeats "
                                             << key.toStdString();
        if (a->menu())
            ExpectUniqueAccessKeys(a->menu()->actions(), where + QStringLiteral(" > ") + WithoutAccessKey(a->text()));
    }
}

}  // namespace

TEST(AccessKeys, EachCaptionGetsALetterNoOtherCaptionOfItsMenuHas)
{
    // Each row holds the input, the expected captions with keys, and the same captions without
    // them. In the third row "&Dump" keeps D although it comes second, so "Drag & Drop" finds both
    // its word initials taken and falls back to r. In the last row D is gone after "Déplacer", and
    // "Délai" passes over é for l.
    const struct { QStringList captions; QStringList keyed; QStringList plain; } cases[] = {
        {{"File", "Edit", "Measure", "Special", "?"},
         {"&File", "&Edit", "&Measure", "&Special", "&?"},
         {"File", "Edit", "Measure", "Special", "?"}},
        // The first letter of a word before any other letter; a letter taken goes to the next one.
        {{"Save", "Save as...", "Search"}, {"&Save", "Save &as...", "S&earch"}, {"Save", "Save as...", "Search"}},
        // An ampersand of the text stays one; a caption with a key of its own keeps it.
        {{"Drag & Drop", "&Dump"}, {"D&rag && Drop", "&Dump"}, {"Drag & Drop", "Dump"}},
        // Letters every keyboard has come before the others.
        {{"Déplacer", "Délai", "Éé"}, {"&Déplacer", "Dé&lai", "&Éé"}, {"Déplacer", "Délai", "Éé"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithAccessKeys(c.captions), c.keyed) << c.captions.join(QLatin1Char('|')).toStdString();
        // Runs over the expected captions, not the result, so a wrong result cannot push the index
        // out of range; keyed and plain must have equal length.
        for (int i = 0; i < c.keyed.size(); ++i)
            EXPECT_EQ(WithoutAccessKey(c.keyed[i]), c.plain[i]);
    }
    EXPECT_EQ(WithoutAccessKey(QStringLiteral("D&rag && Drop")), QStringLiteral("Drag & Drop"));
    EXPECT_EQ(WithoutAccessKey(QStringLiteral("&Systeminfo...")), QStringLiteral("Systeminfo..."));
}

TEST_F(Keyboard, EveryMenuHasUniqueAccessKeysInEachLanguage)
{
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        // The offset must be set before the texts are loaded, and the comparisons below read the
        // text table under the same offset.
        intTextOffset() = static_cast<int16_t>(offset);
        frmMain& f = window();
        sub_MainLoadMainFormTexts();
        const QString language = LanguageSuffix(offset);
        ExpectUniqueAccessKeys(f.menuBar()->actions(), language);
        // Checked with a set of its own, so the context menu may share letters with the menu bar.
        ExpectUniqueAccessKeys(f.mnuDeviceListClick->actions(), language + QStringLiteral(" context menu"));
        // The captions read as the text table has them.
        EXPECT_EQ(WithoutAccessKey(f.mnuFile->title()), fkt_SystemGetText(1000)) << language.toStdString();
        EXPECT_EQ(WithoutAccessKey(f.mnuDeviceListReload->text()), fkt_SystemGetText(1077)) << language.toStdString();
    }
}

TEST_F(Keyboard, F10AndAltWithTheAccessKeyOpenTheMenus)
{
    frmMain& f = shown();
    QTest::keyClick(&f, Qt::Key_F10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.mnuFile->isVisible(); }, 10000)) << "F10 opens the first menu";
    QTest::keyClick(f.mnuFile, Qt::Key_Escape);
    // The first Escape goes to the open menu, this one to the menu bar, so that neither still
    // holds the keyboard when Alt is tried.
    QTest::keyClick(f.menuBar(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.mnuFile->isVisible(); }, 10000));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));

    const QString key = AccessKey(f.mnuEdit->title());
    // Guards the [0] below, which needs a sequence with at least one key.
    ASSERT_FALSE(key.isEmpty());
    // The letter comes from the current caption, so the test does not depend on the language: "E"
    // becomes Qt::Key_E and is sent with Alt.
    QTest::keyClick(&f, static_cast<Qt::Key>(QKeySequence(key)[0].key()), Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.mnuEdit->isVisible(); }, 10000)) << "Alt+" << key.toStdString();
    QTest::keyClick(f.mnuEdit, Qt::Key_Escape);
}

TEST_F(Keyboard, TabGoesThroughEveryControlAndOutOfTheDeviceList)
{
    window();
    AddStation(5, QStringLiteral("40000001"), QStringLiteral("Press 1"));
    AddStation(7, QStringLiteral("40000002"), QStringLiteral("Press 2"));
    frmMain& f = shown();
    ASSERT_EQ(f.lvwDeviceList->topLevelItemCount(), 2);
    f.lvwDeviceList->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.lvwDeviceList->hasFocus(); }, 10000));

    QList<QWidget*> visited;
    // Forty steps bound the walk; if the focus never returns to the list, the check after the loop
    // fails.
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        // Without this check, a Tab that stayed in the list would end the loop at once and pass as
        // a completed round.
        if (i == 0) {
            EXPECT_NE(now, f.lvwDeviceList) << "Tab leaves the device list";
        }
        if (now == f.lvwDeviceList)
            break;
        visited << now;
    }
    EXPECT_EQ(QApplication::focusWidget(), f.lvwDeviceList) << "Tab comes round to the list again";
    for (QPushButton* button : f.findChildren<QPushButton*>()) {
        // Hidden or disabled buttons cannot be reached by Tab, and findChildren also returns
        // buttons of child windows, which have a Tab order of their own.
        if (button->isVisibleTo(&f) && button->isEnabled() && button->window() == &f) {
            EXPECT_TRUE(visited.contains(button)) << button->objectName().toStdString();
        }
    }
}

TEST_F(Keyboard, TheControlWithTheFocusLooksDifferent)
{
    window();
    AddStation(5, QStringLiteral("40000001"), QStringLiteral("Press 1"));
    frmMain& f = shown();
    for (QWidget* control : std::initializer_list<QWidget*>{f.cmdSearchDevices, f.lvwDeviceList, f.cmdMain[0]}) {
        // Takes the focus off the control before the first picture; if it already had the focus,
        // both pictures could be equal and the test would fail wrongly.
        f.txtInfoText->setFocus();
        f.setFocus();
        QApplication::processEvents();
        const QImage without = control->grab().toImage();
        // Reached by keyboard: Tab until the control has the focus.
        for (int i = 0; i < 40 && !control->hasFocus(); ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &f, Qt::Key_Tab);
        ASSERT_TRUE(control->hasFocus()) << control->objectName().toStdString();
        // Lets pending focus and repaint events run before the second picture is taken.
        QApplication::processEvents();
        const QImage with = control->grab().toImage();
        // Any differing pixel is enough. The style name is in the message because the style draws
        // the focus.
        EXPECT_NE(with, without) << control->objectName().toStdString() << " shows no focus (" << QApplication::style()->name().toStdString() << ")";
    }
}

TEST_F(Keyboard, EnterOnADeviceListRowDoesWhatADoubleClickDoes)
{
    // Replaces the hook with one that only records its call, so the test sees the request itself;
    // which row was meant is not recorded.
    shellHooks().showProperties = [this] { hookCalls << QStringLiteral("showProperties"); };
    window();
    AddStation(5, QStringLiteral("40000001"), QStringLiteral("Press 1"));
    AddStation(7, QStringLiteral("40000002"), QStringLiteral("Press 2"));
    frmMain& f = shown();
    ASSERT_EQ(f.lvwDeviceList->topLevelItemCount(), 2);
    f.lvwDeviceList->setFocus(Qt::TabFocusReason);
    f.lvwDeviceList->setCurrentItem(f.lvwDeviceList->topLevelItem(1));
    // Key_Return is the main key and Key_Enter the one on the keypad; Qt reports them as different
    // keys.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Cleared for each key, so the comparison below demands exactly one call per press: none
        // or two would both fail.
        hookCalls.clear();
        QTest::keyClick(f.lvwDeviceList, key);
        EXPECT_EQ(hookCalls, QStringList{"showProperties"}) << int(key);
    }
}
