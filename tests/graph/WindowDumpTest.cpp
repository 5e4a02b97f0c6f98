// The window dump of the tests: a section for the window and one per named control, with the texts
// as shown (a numeric field in the locale's form) and geometry in twips.

#include "common/TestSupport.h"
#include "common/WindowDump.h"
#include "toolbox/FormatTestSupport.h"
#include "graph/CWNumEdit.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modFormControls.h"

#include <QFile>

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {

/// A small window with a numeric field, a label, a check box, a list view and a tab control.
struct DumpWindowUnderTest {
    // The window stands before txtNum because members are set up in the order of their declaration
    // and the field needs its parent. The window owns the field and the other controls and deletes
    // them, so the struct has no destructor.
    QWidget window;
    CWNumEdit* txtNum = new CWNumEdit(&window);
    DumpWindowUnderTest()
    {
        // The object names matter: the dump uses them as section names, and the tests look up
        // their keys by them.
        window.setObjectName(QStringLiteral("frmNumTest"));
        window.setWindowTitle(QStringLiteral("Numeric field"));
        // At 15 twips to the pixel this size is dumped as 6000 by 4500.
        window.resize(400, 300);
        txtNum->setObjectName(QStringLiteral("txtNum"));
        txtNum->setGeometry(20, 10, 150, 24);
        txtNum->setFormatString(QStringLiteral(".##0 \"mm\""));
        // The line break is there to check that the dump keeps a text of two lines on one line of
        // the file.
        auto* label = new QLabel(QStringLiteral("X-min\nX-max"), &window);
        label->setObjectName(QStringLiteral("labZoom"));
        auto* check = new QCheckBox(QStringLiteral("Auto"), &window);
        check->setObjectName(QStringLiteral("chkAuto"));
        check->setChecked(true);
        check->setEnabled(false);
        check->move(200, 10);
        auto* list = new QTreeWidget(&window);
        list->setObjectName(QStringLiteral("lvwCurves"));
        list->setHeaderLabels({QStringLiteral("No."), QStringLiteral("Result")});
        // 25 rows are more than the dump lists: RowCount gives all 25, but the row keys end at
        // Row20.
        for (int i = 1; i <= 25; ++i)
            list->addTopLevelItem(new QTreeWidgetItem({QString::number(i), QStringLiteral("IO")}));
        list->setGeometry(20, 50, 300, 120);
        auto* tabs = new QTabWidget(&window);
        tabs->setObjectName(QStringLiteral("SSTab1"));
        // The page gets no parent here; addTab hands it to the tab control, and its label goes
        // with it.
        auto* general = new QWidget;
        auto* onPage = new QLabel(QStringLiteral("Force"), general);
        onPage->setObjectName(QStringLiteral("labOnPage"));
        tabs->addTab(general, QStringLiteral("General"));
        tabs->addTab(new QWidget, QStringLiteral("Windows"));
        // The hidden second tab must still appear in the dump, with its visibility given as 0.
        tabs->setTabVisible(1, false);
        tabs->setGeometry(20, 180, 300, 100);
        txtNum->setValue(12.3456);
    }
};

/// The value of "section/key" in a saved dump, read line by line as an ini reader does.
QString Key(const QString& folder, const QString& name, const QString& key)
{
    // The key has the form section/name, as in txtNum/Left. A key the dump does not have gives an
    // empty text, which the tests use to check that something was left out.
    return WindowDumpKey(readFile(folder + QLatin1Char('/') + name + QStringLiteral(".ini")), key);
}

}  // namespace

TEST(WindowDump, NumericFieldReadsInTheLocalesForm)
{
    DumpWindowUnderTest w;
    UseLocale(EnglishLocale());
    w.txtNum->setValue(12.3456);
    // Setting the format to itself makes the field write its text anew in the locale just chosen.
    // The German half below relies on this step alone, since the value stays the same.
    w.txtNum->setFormatString(w.txtNum->FormatString());
    const QString english = QString::fromUtf8(WindowDumpText(&w.window));
    // Text is what the user sees, rounded and with its unit, while Value keeps the full number.
    // The comparison spans several lines, so it also fixes the order of the keys.
    EXPECT_TRUE(english.contains(QStringLiteral("[txtNum]\nClass=CWNumEdit\nVisible=1\nEnabled=1\nText=12.346 mm\nValue=12.3456\n")))
        << english.toStdString();
    const QString folder = tempRoot() + QStringLiteral("/dumps");
    ASSERT_TRUE(SaveWindowDump(&w.window, folder, QStringLiteral("numedit_en")));
    DumpWindow(&w.window, QStringLiteral("numedit_en"));

    UseLocale(GermanLocale());
    w.txtNum->setFormatString(w.txtNum->FormatString());
    const QString german = QString::fromUtf8(WindowDumpText(&w.window));
    EXPECT_TRUE(german.contains(QStringLiteral("Text=12,346 mm\n"))) << german.toStdString();
    ASSERT_TRUE(SaveWindowDump(&w.window, folder, QStringLiteral("numedit_de")));
    DumpWindow(&w.window, QStringLiteral("numedit_de"));
    QLocale::setDefault(QLocale::c());
    // The saved file is read after the locale went back to C, so the comma comes from the file and
    // not from formatting it again.
    EXPECT_EQ(Key(folder, QStringLiteral("numedit_de"), QStringLiteral("txtNum/Text")), QStringLiteral("12,346 mm"));
}

TEST(WindowDump, WindowAndControlsWithGeometryListsAndTabs)
{
    // The factor is shared by the whole program, so the test sets it before the dump instead of
    // relying on what an earlier test left. With 15, the field at 20, 10 with a width of 150
    // pixels gives 300, 150 and 2250.
    appPaths().dblTwipsPerPixel = 15;
    DumpWindowUnderTest w;
    const QString folder = tempRoot() + QStringLiteral("/dumps");
    ASSERT_TRUE(SaveWindowDump(&w.window, folder, QStringLiteral("frmNumTest")));
    // Saving also writes a picture of the window next to the ini file, under the same name.
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/frmNumTest.png")));
    const QString text = QString::fromUtf8(WindowDumpText(&w.window));
    EXPECT_TRUE(text.startsWith(QStringLiteral("[WINDOW]\nName=frmNumTest\nClass=QWidget\nCaption=Numeric field\n"
                                                "Width=6000\nHeight=4500\n")))
        << text.toStdString();
    // Shortens the lookups below; they read the saved file, not the text held in memory.
    auto key = [&](const char* k) { return Key(folder, QStringLiteral("frmNumTest"), QString::fromLatin1(k)); };
    EXPECT_EQ(key("txtNum/Left"), QStringLiteral("300"));
    EXPECT_EQ(key("txtNum/Top"), QStringLiteral("150"));
    EXPECT_EQ(key("txtNum/Width"), QStringLiteral("2250"));
    // The expected text holds a backslash and the letter n, not a line break, because a value in
    // the ini file must stay on its line.
    EXPECT_EQ(key("labZoom/Text"), QStringLiteral("X-min\\nX-max"));
    EXPECT_EQ(key("chkAuto/Checked"), QStringLiteral("1"));
    EXPECT_EQ(key("chkAuto/Enabled"), QStringLiteral("0"));
    EXPECT_EQ(key("lvwCurves/Columns"), QStringLiteral("No.|Result"));
    EXPECT_EQ(key("lvwCurves/RowCount"), QStringLiteral("25"));
    EXPECT_EQ(key("lvwCurves/Row20"), QStringLiteral("20|IO"));
    EXPECT_EQ(key("lvwCurves/Row21"), QString());
    EXPECT_EQ(key("SSTab1/Tab0Caption"), QStringLiteral("General"));
    EXPECT_EQ(key("SSTab1/Tab1Visible"), QStringLiteral("0"));
    // Controls on a tab page are the window's; the tab bar's own scroll buttons are not.
    EXPECT_EQ(key("labOnPage/Text"), QStringLiteral("Force"));
    // Qt itself gives these two buttons of a tab bar their object names, so having a name is not
    // enough to get a section in the dump.
    EXPECT_FALSE(text.contains(QStringLiteral("[ScrollLeftButton]"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("[ScrollRightButton]"))) << text.toStdString();
}

TEST(WindowDump, DynamicPropertiesAndRowIconsFollowAsKeys)
{
    appPaths().dblTwipsPerPixel = 15;
    DumpWindowUnderTest w;
    // topLevelItem counts from 0 and the dump's row keys from 1, so the icon set on item 1 is read
    // as Row2Icon. The first row has no icon and gets no such key.
    w.window.findChild<QTreeWidget*>(QStringLiteral("lvwCurves"))->topLevelItem(1)->setData(0, kListIconRole, 4);
    // The value is stored unsigned, so it is written as 2147483663; as a signed 32-bit number it
    // would come out negative.
    w.txtNum->setProperty("BackColor", QVariant::fromValue(0x8000000Fu));
    // A fraction of a twip has to survive, so the number must not be rounded to a whole one.
    w.txtNum->setProperty("TwipsLeft", 3727.5);
    w.txtNum->setProperty("Left", 1.0);  // a key the dump writes itself keeps the dump's value
    const QString folder = tempRoot() + QStringLiteral("/dumps");
    ASSERT_TRUE(SaveWindowDump(&w.window, folder, QStringLiteral("frmNumTest")));
    auto key = [&](const char* k) { return Key(folder, QStringLiteral("frmNumTest"), QString::fromLatin1(k)); };
    EXPECT_EQ(key("txtNum/BackColor"), QStringLiteral("2147483663"));
    EXPECT_EQ(key("txtNum/TwipsLeft"), QStringLiteral("3727.5"));
    // 20 pixels times 15 gives 300; the property of the same name, with its 1.0, must not replace
    // it.
    EXPECT_EQ(key("txtNum/Left"), QStringLiteral("300"));
    EXPECT_EQ(key("lvwCurves/Row2Icon"), QStringLiteral("4"));
    EXPECT_EQ(key("lvwCurves/Row1Icon"), QString());
}
