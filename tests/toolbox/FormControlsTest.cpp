/*
 * Drives the form helpers with real Qt widgets and checks their results, focus, carets, geometry
 * and messages with GoogleTest. Tests of the FormControls fixture start from freshly set paths,
 * English texts and a recording UI service, so a message is read from the recorder. The other
 * suites build their widgets without that fixture. AddressForm and Window supply the boxes and
 * labels that the address checks look up by object name. Paths, text offset, owner handle and form
 * id are application-wide, so a test sets the values it relies on before calling a helper. The
 * suites that show windows take their coordinates from the primary screen's free area and wait for
 * the window system before they measure.
 */
#include "WindowChecks.h"
#include "common/DamagedPictures.h"
#include "common/LayoutAudit.h"
#include "common/TestSupport.h"
#include "records/AppState.h"
#include "toolbox/AppPaths.h"
#include "toolbox/ElidingLabel.h"
#include "toolbox/FormDialog.h"
#include "toolbox/HelpService.h"
#include "toolbox/clsIpAddressFields.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modPictureFile.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/modWindowUse.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace tormelle;

namespace {

/// A dialog with the address, subnet and gateway boxes of the IP settings dialogs.
struct AddressForm {
    QWidget form;
    // The boxes are children of form, which deletes them; these pointers own nothing. Index 0
    // stands for part 1.
    QLineEdit* address[4];
    QLineEdit* subnet[4];
    // Fills the boxes by splitting at the dots. An empty part keeps its place: "192.168..5" gives
    // "192", "168", "" and "5". Parts that the text does not have come out empty, so a null subnet
    // gives four empty boxes.
    AddressForm(const QString& address4, const QString& subnet4)
    {
        auto* layout = new QVBoxLayout(&form);
        auto* labAddress = new QLabel(QStringLiteral("IP address"), &form);
        // The expected messages quote the captions of these two labels, so their texts and object
        // names have to stay in step with the tests.
        labAddress->setObjectName(QStringLiteral("labTcpAdress"));
        auto* labSubnet = new QLabel(QStringLiteral("Subnet mask"), &form);
        labSubnet->setObjectName(QStringLiteral("labSubnet"));
        layout->addWidget(labAddress);
        layout->addWidget(labSubnet);
        const QStringList a = address4.split(QLatin1Char('.'));
        const QStringList s = subnet4.split(QLatin1Char('.'));
        for (int k = 0; k < 4; ++k) {
            address[k] = new QLineEdit(a.value(k), &form);
            // Object names count the parts from 1 while the array counts from 0: address[2] is
            // txtTcpIpAddress3.
            address[k]->setObjectName(QStringLiteral("txtTcpIpAddress%1").arg(k + 1));
            subnet[k] = new QLineEdit(s.value(k), &form);
            subnet[k]->setObjectName(QStringLiteral("txtSubnet%1").arg(k + 1));
            layout->addWidget(address[k]);
            layout->addWidget(subnet[k]);
        }
        form.show();
        // Qt reports keyboard focus only inside the active window. Without this line setFocus()
        // would just be remembered and the hasFocus() checks would fail.
        QApplication::setActiveWindow(&form);
    }
};

/// A window with an IP address (part 4 from 1) and a gateway, as the configuration window has them.
struct Window {
    QWidget form;
    // Takes the address of form, so form has to be declared before it. Members are destroyed in
    // reverse order, so fields is gone before the window it was given.
    clsIpAddressFields fields{&form};
    clsIpAddressFields::AddressBox address;
    clsIpAddressFields::AddressBox gateway;

    Window()
    {
        auto* layout = new QVBoxLayout(&form);
        auto* label = new QLabel(QStringLiteral("Gateway:"), &form);
        label->setObjectName(QStringLiteral("labGateway"));
        // The second argument is the common beginning of the object names; the boxes of the parts
        // add 1 to 4 to it.
        address = clsIpAddressFields::CreateAddressBox(&form, QStringLiteral("txtTcpIpAddress"));
        gateway = clsIpAddressFields::CreateAddressBox(&form, QStringLiteral("txtGateway"));
        layout->addWidget(address.holder);
        layout->addWidget(label);
        layout->addWidget(gateway.holder);
        std::array<clsIpAddressFields::Part, 4> a;
        std::array<clsIpAddressFields::Part, 4> g;
        for (size_t k = 0; k < 4; ++k) {
            // Each part is its box with the lowest and highest number allowed. Part 4 of the
            // address gets 1 to 255, the other seven parts 0 to 255. The cast avoids a narrowing
            // conversion inside the braces, because the value is chosen at run time.
            a[k] = {address.parts[k], int16_t(k == 3 ? 1 : 0), 255};
            g[k] = {gateway.parts[k], 0, 255};
        }
        // Address and gateway are two separate groups, and the caret moves only within one group.
        // Putting all eight parts into one would let address part 4 lead into the gateway.
        fields.addGroup(a);
        fields.addGroup(g);
        form.show();
        QApplication::setActiveWindow(&form);
    }
    // Takes the part number from 1 to 4 as the object names do. The number is not checked: 0 would
    // turn into a huge index.
    QLineEdit* A(int k) { return address.parts[static_cast<size_t>(k - 1)]; }
    QLineEdit* G(int k) { return gateway.parts[static_cast<size_t>(k - 1)]; }
    /// Empties a part and puts the caret into it.
    void Enter(QLineEdit* part, const QString& text = QString())
    {
        // The focus is set first, so that the text and caret set after it are what the next key
        // meets, whatever taking the focus does to selection and caret.
        part->setFocus();
        part->setText(text);
        part->setCursorPosition(static_cast<int>(text.size()));
    }
};

class FormControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        sub_SystemInitPaths();
        test::LoadWindowTexts();
        // The offset is reached through a reference to shared state. Setting it for each test
        // makes the expected texts English whatever ran before.
        intTextOffset() = kTextOffsetEnglish;
        // The fixture keeps the address of the recorder without owning it; tests read its boxes
        // and notices through this pointer.
        recorder = &installRecordingUiServices();
    }
    // Takes the recorder out of use again, so that tests outside the fixture do not run with it.
    void TearDown() override { setUiServices(nullptr); }
    RecordingUiServices* recorder = nullptr;
};

}  // namespace

TEST_F(FormControls, ValidAddressGivesTrueWithoutMessage)
{
    // Part 4 of 255 is the upper limit and still passes. The checks answer -1 for a good address
    // and 0 for a bad one.
    AddressForm f(QStringLiteral("192.168.1.255"), QStringLiteral("255.255.255.0"));
    EXPECT_EQ(fkt_FormatCheckIpAddressFields(&f.form), -1);
    EXPECT_EQ(fkt_FormatCheckIpAndSubnetFields(&f.form), -1);
    EXPECT_TRUE(recorder->boxes.isEmpty());
}

TEST_F(FormControls, BadAddressPartGetsTheFocusAndMessage7265)
{
    // Each address breaks one part in a different way: empty, above 255, below 0 and not a number.
    // The part numbers count from 1, as the message does.
    const struct { const char* address; int part; } cases[] = {{"192.168..5", 3}, {"256.1.1.1", 1}, {"1.-1.1.1", 2}, {"1.1.1.x", 4}};
    for (const auto& c : cases) {
        AddressForm f(QString::fromLatin1(c.address), QStringLiteral("255.255.255.0"));
        // One recorder serves all rounds of the loop, so the boxes of the round before have to go,
        // or the size check below would count them too.
        recorder->boxes.clear();
        EXPECT_EQ(fkt_FormatCheckIpAddressFields(&f.form), 0) << c.address;
        EXPECT_TRUE(f.address[c.part - 1]->hasFocus()) << c.address;
        ASSERT_EQ(recorder->boxes.size(), 1);
        // Text 7265 is filled in with the part number, the caption of the label and a line break,
        // so the message names the row of boxes as the user sees it.
        EXPECT_EQ(recorder->boxes[0].text, TextWith(7265, QString::number(c.part), QStringLiteral("IP address"), kLineBreak));
        EXPECT_EQ(recorder->boxes[0].caption, fkt_SystemGetText(7266));
        EXPECT_EQ(recorder->boxes[0].style, vbExclamation);
    }
}

TEST_F(FormControls, SubnetMasksOfTheTable)
{
    const struct { const char* mask; int text; int part; } cases[] = {
        {"255.255.255.240", 0, 0}, {"255.255.255.241", 7275, 0}, {"255.0.255.0", 7273, 0},
        {"0.255.0.0", 7273, 0},    {"255.255.3.0", 7273, 0},     {"255.255.13.0", 7273, 0},
        {"255..0.0", 7265, 2},     {"255.255.a.0", 7265, 3},
    };
    for (const auto& c : cases) {
        AddressForm f(QStringLiteral("10.0.0.1"), QString::fromLatin1(c.mask));
        recorder->boxes.clear();
        EXPECT_EQ(fkt_FormatCheckIpAndSubnetFields(&f.form), c.text == 0 ? -1 : 0) << c.mask;
        if (c.text == 0) {
            EXPECT_TRUE(recorder->boxes.isEmpty()) << c.mask;
            continue;
        }
        ASSERT_EQ(recorder->boxes.size(), 1) << c.mask;
        // Only an unreadable part can be pinned to one box, so the focus is checked here alone. A
        // mask with a break in its bits is judged as a whole and has a message with its own
        // caption, 7274.
        if (c.text == 7265) {
            EXPECT_TRUE(f.subnet[c.part - 1]->hasFocus()) << c.mask;
            EXPECT_EQ(recorder->boxes[0].text, TextWith(7265, QString::number(c.part), QStringLiteral("Subnet mask"), kLineBreak));
        } else {
            EXPECT_EQ(recorder->boxes[0].text, fkt_SystemGetText(c.text)) << c.mask;
            EXPECT_EQ(recorder->boxes[0].caption, fkt_SystemGetText(7274)) << c.mask;
        }
    }
}

TEST_F(FormControls, AFormWithoutTheNamedBoxesRaisesForTheCallersTrap)
{
    QWidget empty;
    // The missing box has to surface as a RuntimeError that carries its name, so that a caller's
    // handler can report it. FAIL() leaves the test when nothing was thrown.
    try {
        fkt_FormatCheckIpAddressFields(&empty);
        FAIL() << "no error raised";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, 438);
        // Part 1 is the box looked for first, so its name is the one in the description.
        EXPECT_TRUE(e.description.contains(QStringLiteral("txtTcpIpAddress1")));
    }
}

TEST_F(FormControls, CaretMovesBetweenTheFourParts)
{
    AddressForm f(QStringLiteral("192.168.1.5"), QString());
    QLineEdit** a = f.address;
    // Left at the start of part 2 goes to the end of part 1.
    a[1]->setFocus();
    a[1]->setCursorPosition(0);
    // The arguments are the key code, the caret position at key-down, the box itself and its
    // neighbours before and after. The position at key-down tells a caret that already stood at
    // the edge from one the key has just brought there.
    sub_FormatSelectAll(37, 0, a[1], a[0], a[2]);
    EXPECT_TRUE(a[0]->hasFocus());
    EXPECT_EQ(a[0]->cursorPosition(), 3);
    // Left that was not at the start at key-down stays.
    a[1]->setFocus();
    a[1]->setCursorPosition(0);
    // Same key and same caret as above, but the caret stood at 1 at key-down. Left has therefore
    // just moved it from 1 to 0 inside the box, and a jump now would make one key press do two
    // steps.
    sub_FormatSelectAll(37, 1, a[1], a[0], a[2]);
    EXPECT_TRUE(a[1]->hasFocus());
    // Right at the end of part 2 goes to the start of part 3.
    a[1]->setCursorPosition(3);
    // "168" has three characters, so position 3 at key-down is its end and Right leaves the box.
    sub_FormatSelectAll(39, 3, a[1], a[0], a[2]);
    EXPECT_TRUE(a[2]->hasFocus());
    EXPECT_EQ(a[2]->cursorPosition(), 0);
    // A third digit (also from the key pad) goes on to the next part with its text selected.
    a[0]->setFocus();
    a[0]->setCursorPosition(3);
    // 98 is the key pad's 2. The caret went from 2 at key-down to 3, so the third digit of "192"
    // was just typed and the part is full.
    sub_FormatSelectAll(98, 2, a[0], nullptr, a[1]);
    EXPECT_TRUE(a[1]->hasFocus());
    EXPECT_EQ(a[1]->selectedText(), QStringLiteral("168"));
    // The last part has no next one.
    a[3]->setFocus();
    a[3]->setText(QStringLiteral("255"));
    a[3]->setCursorPosition(3);
    // 53 is the digit 5 of the main row. With nullptr as the next box a full part has nowhere to
    // go and keeps the focus.
    sub_FormatSelectAll(53, 2, a[3], a[2], nullptr);
    EXPECT_TRUE(a[3]->hasFocus());
}

TEST_F(FormControls, KeyEventsGiveTheSystemKeyCodes)
{
    QKeyEvent left(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    QKeyEvent right(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
    QKeyEvent five(QEvent::KeyRelease, Qt::Key_5, Qt::NoModifier);
    // Qt gives both fives the same key and tells them apart by the modifier, while the system
    // codes differ: 53 in the main row and 101 on the key pad. A helper that ignored the modifier
    // would return 53 twice.
    QKeyEvent padFive(QEvent::KeyRelease, Qt::Key_5, Qt::KeypadModifier);
    QKeyEvent other(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    EXPECT_EQ(VirtualKeyCode(&left), 37);
    EXPECT_EQ(VirtualKeyCode(&right), 39);
    EXPECT_EQ(VirtualKeyCode(&five), 53);
    EXPECT_EQ(VirtualKeyCode(&padFive), 101);
    // A letter yields 0, so callers have to read 0 as no code.
    EXPECT_EQ(VirtualKeyCode(&other), 0);
}

TEST_F(FormControls, ComboDropDownGetsItsWidestEntryAndRoomForTheScrollBar)
{
    QComboBox combo;
    // The box is made narrower than its entries, so that the text decides the width.
    combo.resize(20, 24);
    const QFontMetrics fm(combo.font());
    const QString widest = QStringLiteral("Intel(R) Ethernet Connection (MAC: 00-0A-95-9D-68-16 | IP: 10.0.0.1)");
    combo.addItem(widest);
    for (int i = 0; i < 7; ++i)
        combo.addItem(QStringLiteral("short"));
    // One long entry and seven short ones make 8, which gives the text width plus 10. The ninth
    // entry adds another 15 pixels for the scroll bar, 25 in all.
    EXPECT_EQ(ComboDropDownWidth(&combo), fm.horizontalAdvance(widest) + 10) << "8 entries";
    combo.addItem(QStringLiteral("ninth"));
    EXPECT_EQ(ComboDropDownWidth(&combo), fm.horizontalAdvance(widest) + 25) << "9 entries";
    sub_FormatSetComboWidth(&combo);
    EXPECT_EQ(combo.view()->minimumWidth(), fm.horizontalAdvance(widest) + 25);
    // Now the box itself is the widest of all, so its 2000 pixels have to win over the entries and
    // the 100 passed in.
    combo.resize(2000, 24);
    sub_FormatSetComboWidth(&combo, 100);
    EXPECT_EQ(combo.view()->minimumWidth(), 2000) << "never narrower than the box";
}

TEST_F(FormControls, TextHeightGrowsWithTheLinesTheTextNeeds)
{
    QWidget form;
    // One letter fits on one line, which gives the height of a single line in twips as the measure
    // for the paragraph below.
    const int32_t line = fkt_FormatGetTextHeight(&form, QStringLiteral("x"), 3000);
    EXPECT_EQ(line, static_cast<int32_t>(PixelsToTwips(form.fontMetrics().height())));
    // Replaces each of 40 blanks with "word ", giving 200 characters. Inserted text is not
    // searched again, so the blanks in it do not multiply.
    const QString paragraph = QString(40, QLatin1Char(' ')).replace(QLatin1Char(' '), QStringLiteral("word "));
    // How many lines come out depends on the font, so only a lower limit is asked for.
    EXPECT_GE(fkt_FormatGetTextHeight(&form, paragraph, 1500), 4 * line);
}

TEST_F(FormControls, CustomIconAndPictureAreFoundWithoutRegardToCase)
{
    appPaths().strProgramDir = test::tempRoot() + QStringLiteral("/program");
    // The folder is written in capitals and the files below in mixed case, so they are found only
    // if both folder and file names are compared without regard to case.
    QDir().mkpath(appPaths().strProgramDir + QStringLiteral("/SYSTEM"));
    // The pictures go with the test: the next one finds a program folder without them.
    const auto removed = qScopeGuard([] { QDir(appPaths().strProgramDir + QStringLiteral("/SYSTEM")).removeRecursively(); });
    QWidget form;
    QLabel picture;
    EXPECT_EQ(fkt_FileSetCustomIcon(&form), 0) << "no file: the icon stays as designed";
    EXPECT_EQ(fkt_FileSetCustomBitmap(&picture), 0);
    // From here on the files appear one by one, and each result has to change from 0 to -1.
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(appPaths().strProgramDir + QStringLiteral("/SYSTEM/custombitmap.BMP"), "BMP"));
    EXPECT_EQ(fkt_FileSetCustomBitmap(&picture), -1);
    EXPECT_EQ(picture.pixmap().size(), QSize(32, 32));
    // Writing an ICO file depends on an image plug-in of Qt. Where it is missing the test ends
    // here as skipped, with the bitmap part already checked; the guard above still removes the
    // folder.
    if (!image.save(appPaths().strProgramDir + QStringLiteral("/SYSTEM/customicon.ico"), "ICO"))
        GTEST_SKIP() << "no ICO image plug-in";
    EXPECT_EQ(fkt_FileSetCustomIcon(&form), -1);
    EXPECT_FALSE(form.windowIcon().isNull());
}

TEST_F(FormControls, AFileIsFoundUnderEverySpellingOfItsFolders)
{
    // The shipped folder "System" beside one of another spelling that holds the file: each spelling
    // is looked in, the one asked for first.
    const QString root = test::tempRoot() + QStringLiteral("/spellings");
    // Clears what an interrupted earlier run may have left, since a stray file under one of the
    // spellings would change which one is found.
    QDir(root).removeRecursively();
    appPaths().strProgramDir = root;
    // System, system and SYSTEM have to be three different folders. That needs a file system that
    // tells upper from lower case; elsewhere the second Both.txt would overwrite the first.
    test::writeTempFile(QStringLiteral("spellings/System/Other.txt"), "shipped");
    const QString own = test::writeTempFile(QStringLiteral("spellings/system/CustomIcon.ico"), "own");
    const QString upper = test::writeTempFile(QStringLiteral("spellings/SYSTEM/MEDIA/clip.gif"), "clip");
    const QString exact = test::writeTempFile(QStringLiteral("spellings/System/Both.txt"), "exact");
    test::writeTempFile(QStringLiteral("spellings/system/Both.txt"), "other");
    // The folder System exists but does not hold the file, so the search has to go on to system
    // instead of stopping at the first folder that matches.
    EXPECT_EQ(ProgramFileNoCase(QStringLiteral("System/CustomIcon.ico")), own);
    EXPECT_EQ(ProgramFileNoCase(QStringLiteral("system/customicon.ICO")), own);
    EXPECT_EQ(ProgramFileNoCase(QStringLiteral("System/Media/clip.gif")), upper);
    // Both folders hold a Both.txt. The exact spelling of the request wins over the other.
    EXPECT_EQ(ProgramFileNoCase(QStringLiteral("System/Both.txt")), exact);
    EXPECT_EQ(ProgramFileNoCase(QStringLiteral("System/Missing.txt")), QString());
    EXPECT_EQ(ProgramFileNoCase(QStringLiteral("Other.txt")), QString()) << "only below the folders named";
    QDir(root).removeRecursively();
}

TEST_F(FormControls, ADamagedCustomIconOrPictureIsNotShownAndNamedOnce)
{
    intTextOffset() = kTextOffsetEnglish;
    appPaths().strProgramDir = test::tempRoot() + QStringLiteral("/program");
    QDir().mkpath(appPaths().strProgramDir + QStringLiteral("/system"));
    const QString bitmap = appPaths().strProgramDir + QStringLiteral("/system/CustomBitmap.bmp");
    const QString icon = appPaths().strProgramDir + QStringLiteral("/system/CustomIcon.ico");
    for (const auto& c : test::DamagedPictureCases()) {
        // A file is reported once until this reset, so without it only the first damaged case
        // would produce notices.
        resetCustomPictureNotices();
        recorder->notices.clear();
        for (const QString& path : {bitmap, icon}) {
            // The file object lives for one round of the loop. Its end closes the file and writes
            // out the bytes before the helpers below read it.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.bytes);
        }
        QWidget form;
        // Kept for comparing cache keys: an equal key shows that the icon was not replaced, not
        // even by one that looks the same.
        const QIcon designed = form.windowIcon();
        QLabel picture;
        // Repeated three times, so that a notice per attempt would give six notices instead of the
        // two expected.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(fkt_FileSetCustomBitmap(&picture), 0) << c.what;
            EXPECT_EQ(fkt_FileSetCustomIcon(&form), 0) << c.what;
        }
        EXPECT_TRUE(picture.pixmap().isNull()) << c.what << ": nothing of it is shown";
        EXPECT_EQ(form.windowIcon().cacheKey(), designed.cacheKey()) << c.what;
        // Each file is named once a run, in a message that waits on nobody (windows open behind it).
        ASSERT_EQ(recorder->notices.size(), 2) << c.what;
        // The bitmap is asked for before the icon in the loop above, which fixes the order of the
        // notices. Each text is the message about the picture's problem, a blank and text 9868.
        EXPECT_EQ(recorder->notices[0].text, PictureFileMessage(bitmap, c.problem) + QLatin1Char(' ') + fkt_SystemGetText(9868))
            << c.what;
        EXPECT_EQ(recorder->notices[1].text, PictureFileMessage(icon, c.problem) + QLatin1Char(' ') + fkt_SystemGetText(9868))
            << c.what;
    }
    // Other tests of the fixture use the same program folder, so the damaged files must not stay
    // behind.
    QFile::remove(bitmap);
    QFile::remove(icon);
}

TEST_F(FormControls, FadeInEndsOneStepBelowOpaque)
{
    const QList<int> steps = FadeInSteps(5);
    // Steps of 5 from 0 to 250 make 250 / 5 + 1 = 51 values; 255 is not among them.
    EXPECT_EQ(steps.size(), 51);
    EXPECT_EQ(steps.first(), 0);
    EXPECT_EQ(steps.last(), 250);
    QWidget splash;
    splash.show();
    // Steps of 51 are 0, 51, 102, 153 and 204. The last one, 204 / 255 = 0.8, is the opacity that
    // stays; the tolerance covers rounding by the window.
    sub_FormatFadeIn(&splash, 51);
    EXPECT_NEAR(splash.windowOpacity(), 204 / 255.0, 0.01);
}

TEST_F(FormControls, MainToolbarAndTopMenusFollowTheFlag)
{
    QMainWindow main;
    auto* toolBar = main.addToolBar(QStringLiteral("tools"));
    toolBar->setObjectName(QStringLiteral("tbToolBar"));
    QAction* open = toolBar->addAction(QStringLiteral("Open"));
    // A separator is an action of the toolbar too, so a helper going through the actions meets it
    // between the two real ones.
    toolBar->addSeparator();
    QAction* meas = toolBar->addAction(QStringLiteral("Measure"));
    QList<QMenu*> menus;
    for (const char* name : {"mnuFile", "mnuEdit", "mnuSpecial", "mnuHelp", "mnuMeasure"}) {
        QMenu* m = main.menuBar()->addMenu(QLatin1String(name));
        // The visible title is set to the same word here, but it is the object name that
        // identifies a menu.
        m->setObjectName(QLatin1String(name));
        menus.append(m);
    }
    sub_FormatEnableMainToolbar(&main, false);
    EXPECT_FALSE(open->isEnabled());
    EXPECT_FALSE(meas->isEnabled());
    // A top menu is greyed out through its menuAction(), the entry in the menu bar, so that is
    // where the state is read.
    for (QMenu* m : menus)
        EXPECT_FALSE(m->menuAction()->isEnabled()) << m->objectName().toStdString();
    sub_FormatEnableMainToolbar(&main, true);
    EXPECT_TRUE(open->isEnabled());
    EXPECT_TRUE(menus.last()->menuAction()->isEnabled());
}

TEST_F(FormControls, OpenWindowsAreFoundByNameWithoutRegardToCase)
{
    EXPECT_EQ(LoadedForm(QStringLiteral("frmHk")), nullptr);
    QWidget editor;
    editor.setObjectName(QStringLiteral("frmHk"));
    // The widget is not shown at any time. Being found therefore depends on its existing with that
    // name, not on its being visible.
    EXPECT_EQ(LoadedForm(QStringLiteral("FRMHK")), &editor);
    EXPECT_EQ(fkt_SystemIsFormLoaded(QStringLiteral("frmhk")), -1);
}

TEST_F(FormControls, ButtonsCountAsCheckedOnlyWhenFullyChecked)
{
    QWidget form;
    auto* box = new QCheckBox(&form);
    box->setObjectName(QStringLiteral("chkOn"));
    box->setTristate(true);
    auto* option = new QRadioButton(&form);
    option->setObjectName(QStringLiteral("optOn"));
    EXPECT_FALSE(IsButtonChecked(&form, QStringLiteral("chkOn")));
    // Qt's isChecked() is true for a partly checked box as well, because it means "not unchecked".
    // The helper has to ask for the full check state to return false here.
    box->setCheckState(Qt::PartiallyChecked);
    EXPECT_FALSE(IsButtonChecked(&form, QStringLiteral("chkOn")));
    box->setCheckState(Qt::Checked);
    EXPECT_TRUE(IsButtonChecked(&form, QStringLiteral("chkOn")));
    option->setChecked(true);
    EXPECT_TRUE(IsButtonChecked(&form, QStringLiteral("optOn")));
    // A name without a control raises error 438 instead of passing as unchecked, so a misspelt
    // name shows up.
    EXPECT_EQ(test::runtimeErrorOf([&] { IsButtonChecked(&form, QStringLiteral("chkMissing")); }), 438);
}

TEST_F(FormControls, ManualBatchBoxIsEditableOnlyForManualDesignation)
{
    QWidget form;
    auto* charge = new QComboBox(&form);
    charge->setObjectName(QStringLiteral("cboCharge"));
    charge->addItems({QStringLiteral("day"), QStringLiteral("week"), QStringLiteral("manual"), QStringLiteral("month")});
    auto* manual = new QLineEdit(&form);
    manual->setObjectName(QStringLiteral("txtManualCharge"));
    // Index 2 is the entry "manual", the one choice that opens the text box; index 1 stands for
    // the others below.
    charge->setCurrentIndex(2);
    sub_FormatSetManualChargeBox(&form);
    EXPECT_TRUE(manual->isEnabled());
    EXPECT_EQ(manual->palette().color(QPalette::Base), QColor(Qt::white));
    charge->setCurrentIndex(1);
    sub_FormatSetManualChargeBox(&form);
    EXPECT_FALSE(manual->isEnabled());
    // A disabled box paints with the Disabled group of its palette, so the colour is read from
    // that group. It has to match the button colour to look like the window around it.
    EXPECT_EQ(manual->palette().color(QPalette::Disabled, QPalette::Base), QApplication::palette().color(QPalette::Button));
}

TEST_F(FormControls, DeviceRowGetsItsIconAndErrorStateReturnsOne)
{
    QTreeWidget list;
    list.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("Station 1")}));
    list.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("Station 2")}));
    // Rows count from 1, so row 2 is item 1 of the tree. The function returns the state and leaves
    // the icon number in the item's data under UserRole + 1.
    EXPECT_EQ(fkt_FormatGetDeviceIcon(&list, 2, QStringLiteral("12.03.2021"), 0, 1), 1);
    EXPECT_EQ(list.topLevelItem(1)->data(0, Qt::UserRole + 1).toInt(), 3) << "error state shows icon 3";
    EXPECT_FALSE(list.topLevelItem(1)->icon(0).isNull());
    EXPECT_EQ(fkt_FormatGetDeviceIcon(&list, 1, QString(), 4, 0), 7);
    // The list has two rows, so row 3 has to raise an error instead of touching an item that is
    // not there.
    EXPECT_THROW(fkt_FormatGetDeviceIcon(&list, 3, QString(), 0, 0), RuntimeError);
    for (int icon : {1, 3, 5, 6, 7})
        EXPECT_FALSE(DeviceListIcon(icon).isNull()) << icon;
}

TEST_F(FormControls, OwnerScopeKeepsAndRestoresTheOwnerAndFormId)
{
    QWidget dialog;
    // Recognisable values, so that the checks can tell the saved pair from the one the scope sets.
    appState().lngOwnerHwnd = 1234;
    appState().bytActiveFormId = 1;
    DialogOwnerScope scope;
    scope.enter(&dialog, 5);
    EXPECT_EQ(appState().lngOwnerHwnd, WindowHandle(&dialog));
    EXPECT_EQ(fkt_SystemOwnerWindow(), &dialog);
    EXPECT_EQ(appState().bytActiveFormId, 5);
    // The earlier owner and form id are kept in the application state while the scope is entered,
    // and leave() puts them back from there.
    EXPECT_EQ(appState().lngSavedOwnerHwnd, 1234);
    EXPECT_EQ(appState().bytSavedFormId, 1);
    scope.leave();
    EXPECT_EQ(appState().lngOwnerHwnd, 1234);
    EXPECT_EQ(appState().bytActiveFormId, 1);
    EXPECT_EQ(fkt_SystemOwnerWindow(), nullptr) << "no living window has that handle";
}

TEST_F(FormControls, TwipsAreFifteenAPixelAtNormalResolution)
{
    // Fixes the scale instead of taking it from the screen: 1215 / 15 = 81, and back again.
    appPaths().dblTwipsPerPixel = 15;
    EXPECT_EQ(TwipsToPixels(1215), 81);
    EXPECT_EQ(PixelsToTwips(81), 1215);
    // 5430 / 15 = 362 and 1770 / 15 = 118 pixels are the outer size; the client size is 6 less in
    // width and 25 less in height.
    EXPECT_EQ(DialogClientSize(5430, 1770), QSize(362 - 6, 118 - 25));
}

TEST_F(FormControls, AWindowStandsInTheMiddleOfTheScreensFreeArea)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    QWidget window;
    window.resize(300, 200);
    CenterOnScreen(&window);
    // The window has not been shown and so has no frame yet, which is why its plain geometry is
    // compared. The free area leaves out task bars and the like.
    EXPECT_EQ(window.geometry().center(), screen->availableGeometry().center());
}

TEST_F(FormControls, HelpOpensTheContextPageOrTheStartPage)
{
    appPaths().strHelpFile = test::tempRoot() + QStringLiteral("/program/Help/Help01.chm");
    const QString helpFile = appPaths().strHelpFile;
    EXPECT_EQ(HelpService::pageFor(helpFile, 1255), QString()) << "no help pages at all";
    // The pages lie in a folder beside the help file, named like it without the suffix: Help01.chm
    // leads to Help01. The help file itself does not have to exist for the lookup.
    const QString folder = QFileInfo(helpFile).absolutePath() + QLatin1Char('/') + QFileInfo(helpFile).completeBaseName();
    QDir().mkpath(folder);
    QFile start(folder + QStringLiteral("/index.html"));
    ASSERT_TRUE(start.open(QIODevice::WriteOnly));
    start.close();
    // With no page of that number the start page stands in. Once 1255.html exists below, it wins.
    // Empty files will do, since nothing reads them here.
    EXPECT_EQ(HelpService::pageFor(helpFile, 1255), folder + QStringLiteral("/index.html"));
    QFile page(folder + QStringLiteral("/1255.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    EXPECT_EQ(HelpService::pageFor(helpFile, 1255), folder + QStringLiteral("/1255.html"));

    test::UrlCatcher catcher;
    // Catches file URLs inside the test, so that no browser opens and the requested pages can be
    // compared.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    sub_FormatShowHelpContext(nullptr, 1255);
    sub_FormatShowHelp(nullptr);
    // Has to happen before catcher goes out of scope, because the handler refers to that local
    // object. The assertions that may leave the test come after it.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0].toLocalFile(), folder + QStringLiteral("/1255.html"));
    EXPECT_EQ(catcher.urls[1].toLocalFile(), folder + QStringLiteral("/index.html"));
}

TEST_F(FormControls, AddressBoxesAreNamedLikeTheSystemsControls)
{
    Window w;
    // The pattern of the names is the prefix alone, the prefix with 1 to 4 for the parts, and the
    // prefix with Point1 to Point3 for the dots between them.
    for (const char* name : {"txtTcpIpAddress", "txtTcpIpAddress1", "txtTcpIpAddress4", "txtTcpIpAddressPoint1",
                             "txtTcpIpAddressPoint3", "txtGateway", "txtGateway2", "txtGatewayPoint2"})
        EXPECT_NE(w.form.findChild<QLineEdit*>(QLatin1String(name)), nullptr) << name;
    // Background and dots are disabled, so neither can take the keyboard and it goes to the four
    // parts only.
    EXPECT_FALSE(w.address.background->isEnabled());
    EXPECT_TRUE(w.address.background->text().isEmpty());
    EXPECT_EQ(w.address.points[1]->text(), QStringLiteral("."));
    EXPECT_FALSE(w.address.points[1]->isEnabled());
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(w.A(k)->maxLength(), 3);
        EXPECT_EQ(w.G(k)->maxLength(), 3) << "every part takes at most three characters";
        EXPECT_FALSE(w.A(k)->hasFrame());
    }
}

TEST_F(FormControls, AddressPartTakesBackWhatBreaksItsRule)
{
    Window w;
    struct Case {
        int part;
        const char* before;
        const char* typed;
        const char* after;
    };
    // Each case types one character after the text already there and names what must remain. A
    // refused dot or letter leaves the caret in the same part. Part 4 turns down 0 because it
    // starts at 1, although it may be empty while typing.
    const Case cases[] = {
        {2, "1", ".", "1"},    // the dots are fixed boxes
        {2, "1", "a", "1"},    // letters
        {2, "25", "6", "25"},  // 256 is above the range
        {4, "", "0", ""},      // part 4 starts at 1
        {4, "", "7", "7"},
    };
    for (const Case& c : cases) {
        w.Enter(w.A(c.part), QLatin1String(c.before));
        QTest::keyClicks(w.A(c.part), QLatin1String(c.typed));
        EXPECT_EQ(w.A(c.part)->text(), QLatin1String(c.after)) << c.before << " + " << c.typed;
        EXPECT_TRUE(w.A(c.part)->hasFocus()) << c.before << " + " << c.typed;
        // The caret stands at the end of the expected text: for "25" with a 6 refused that is 2,
        // not 0 as a careless rewrite of the text could leave it.
        EXPECT_EQ(w.A(c.part)->cursorPosition(), static_cast<int>(qstrlen(c.after))) << "the caret stays where it was";
    }
}

TEST_F(FormControls, AddressCaretMovesThroughTheFourPartsOfOneAddressOnly)
{
    Window w;
    // The third digit goes on to the next part with its text selected.
    w.G(1)->setText(QString());
    // Part 2 is filled beforehand, so that its selection can be seen when the caret arrives.
    w.G(2)->setText(QStringLiteral("168"));
    w.Enter(w.G(1));
    QTest::keyClicks(w.G(1), QStringLiteral("192"));
    EXPECT_TRUE(w.G(2)->hasFocus());
    EXPECT_EQ(w.G(2)->selectedText(), QStringLiteral("168"));
    // Typing over the selection replaces it.
    QTest::keyClicks(w.G(2), QStringLiteral("10"));
    EXPECT_EQ(w.G(2)->text(), QStringLiteral("10"));
    // Left at the very start of a part: the end of the previous part.
    w.G(3)->setText(QStringLiteral("1"));
    w.G(3)->setFocus();
    w.G(3)->setCursorPosition(0);
    QTest::keyClick(w.G(3), Qt::Key_Left);
    EXPECT_TRUE(w.G(2)->hasFocus());
    // Position 2 is the end of "10". The Right key below starts from exactly this caret.
    EXPECT_EQ(w.G(2)->cursorPosition(), 2);
    // Right at the very end: the start of the next part.
    QTest::keyClick(w.G(2), Qt::Key_Right);
    EXPECT_TRUE(w.G(3)->hasFocus());
    EXPECT_EQ(w.G(3)->cursorPosition(), 0);
    // Shift with an arrow key only selects.
    w.G(3)->setCursorPosition(1);
    QTest::keyClick(w.G(3), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_TRUE(w.G(3)->hasFocus());
    EXPECT_EQ(w.G(3)->selectedText(), QStringLiteral("1"));
    // The last part of the address does not lead into the gateway.
    w.Enter(w.A(4), QStringLiteral("25"));
    // "25" and 4 make 254, a full part within its range. It is the last of its group, so there is
    // no next box, although the gateway follows in the window.
    QTest::keyClicks(w.A(4), QStringLiteral("4"));
    EXPECT_TRUE(w.A(4)->hasFocus());
    EXPECT_EQ(w.A(4)->text(), QStringLiteral("254"));
    // Digits of the key pad count as digits.
    w.Enter(w.G(1), QStringLiteral("12"));
    QTest::keyClick(w.G(1), Qt::Key_7, Qt::KeypadModifier);
    EXPECT_EQ(w.G(1)->text(), QStringLiteral("127"));
    EXPECT_TRUE(w.G(2)->hasFocus());
}

TEST_F(FormControls, GatewayCheckNamesTheGatewayLabel)
{
    Window w;
    // Part 2 is left empty, which makes it the first bad part.
    const QStringList parts = {QStringLiteral("10"), QString(), QStringLiteral("0"), QStringLiteral("1")};
    for (int k = 1; k <= 4; ++k)
        w.G(k)->setText(parts[k - 1]);
    EXPECT_EQ(fkt_FormatCheckAddressFields(&w.form, QStringLiteral("txtGateway"), QStringLiteral("labGateway")), 0);
    EXPECT_TRUE(w.G(2)->hasFocus());
    ASSERT_EQ(recorder->boxes.size(), 1);
    // The caption is quoted as the label has it, colon included.
    EXPECT_EQ(recorder->boxes[0].text, TextWith(7265, QStringLiteral("2"), QStringLiteral("Gateway:"), kLineBreak));
    w.G(2)->setText(QStringLiteral("0"));
    EXPECT_EQ(fkt_FormatCheckAddressFields(&w.form, QStringLiteral("txtGateway"), QStringLiteral("labGateway")), -1);
}

TEST(FitCaptions, EachCaptionGrowsTheLeastWhereItsParentHasRoomAndNowhereElse)
{
    struct Case {
        const char* what;
        const char* kind;  ///< "label", "check", "button", "eliding", "wrap"
        QRect place;
        QList<QRect> neighbours;  ///< siblings beside it
        bool fits;        ///< whether the caption shows whole afterwards
        const char* side;  ///< "right", "left", "both", "none", "down": where it grew
    };
    // The window is 360 wide. The label at 200 ends at 219 with its neighbour at 221, so only the
    // left is open. The button at 330 ends at the window's edge. The button between two boxes has
    // 35 free pixels on either side: growing one way would give at most 65, both ways up to 100.
    const Case cases[] = {
        {"label with room to its right", "label", {10, 10, 20, 20}, {}, true, "right"},
        {"label with a box right beside it grows left", "label", {200, 10, 20, 20}, {{221, 10, 50, 20}}, true, "left"},
        {"check box without room keeps its size", "check", {0, 10, 20, 20}, {{21, 10, 350, 20}}, false, "none"},
        {"button with room to its right", "button", {150, 50, 30, 25}, {}, true, "right"},
        {"button at the right edge grows to the left", "button", {330, 50, 30, 25}, {}, true, "left"},
        {"button between two boxes grows to both sides", "button", {150, 50, 30, 25}, {{75, 50, 40, 25}, {215, 50, 40, 25}}, true, "both"},
        {"a value that elides on purpose keeps its size (and says so)", "eliding", {10, 10, 20, 20}, {}, true, "none"},
        {"a wrapped label grows downwards", "wrap", {10, 10, 60, 16}, {}, true, "down"},
    };
    const QString text = QStringLiteral("Digitale Eingänge (Quelle):");
    for (const Case& c : cases) {
        QWidget window;
        window.resize(360, 200);
        QWidget* w = nullptr;
        if (QLatin1String(c.kind) == "check") {
            w = new QCheckBox(text, &window);
        } else if (QLatin1String(c.kind) == "button") {
            w = new QPushButton(QStringLiteral("Enregistrer"), &window);
        } else {
            QLabel* label = QLatin1String(c.kind) == "eliding" ? new ElidingLabel(&window) : new QLabel(&window);
            label->setText(text);
            label->setWordWrap(QLatin1String(c.kind) == "wrap");
            w = label;
        }
        w->setGeometry(c.place);
        for (const QRect& place : c.neighbours)
            (new QLabel(QStringLiteral("x"), &window))->setGeometry(place);
        sub_FormatFitCaptions(&window);
        const QRect now = w->geometry();
        // The order of the questions matters. Height comes first, since a caption that grew
        // downwards may have kept its left edge. After that an unchanged left edge means growth to
        // the right, an unchanged right edge growth to the left, and neither means both.
        const QString side = now == c.place                                             ? QStringLiteral("none")
            : now.height() > c.place.height()                                           ? QStringLiteral("down")
            : now.left() == c.place.left()                                              ? QStringLiteral("right")
            : now.right() == c.place.right()                                            ? QStringLiteral("left")
                                                                                        : QStringLiteral("both");
        EXPECT_EQ(side, QLatin1String(c.side)) << c.what;
        // The audit returns a list of findings. Only those about text count here, so an empty
        // remainder means that the caption shows whole.
        EXPECT_EQ(test::AuditLayout(&window, QStringLiteral("frmFit"), QStringLiteral("de")).filter(QStringLiteral(" text")).isEmpty(),
                  c.fits)
            << c.what;
    }
}

TEST(FitCaptions, ACaptionTooLongForItsColumnMovesTheColumnOfBoxesRight)
{
    // Two rows of caption and box; the box column at 70. "Componente:" needs more than 70 - 10.
    QWidget window;
    window.resize(500, 100);
    auto* caption = new QLabel(QStringLiteral("Componente del pezzo:"), &window);
    caption->setGeometry(10, 10, 60, 20);
    auto* box = new QLineEdit(QStringLiteral("*"), &window);
    box->setGeometry(70, 10, 200, 24);
    auto* other = new QLabel(QStringLiteral("Lotto:"), &window);
    other->setGeometry(10, 40, 60, 20);
    auto* second = new QLineEdit(QStringLiteral("*"), &window);
    second->setGeometry(70, 40, 200, 24);
    auto* list = new QComboBox(&window);
    list->addItems({QStringLiteral("data qualsiasi"), QStringLiteral("oggi")});
    list->setGeometry(300, 10, 40, 24);
    // Measured before the fitting and taken from the size hint, because the width depends on the
    // font of the machine.
    const int need = caption->sizeHint().width();
    sub_FormatFitCaptions(&window);
    EXPECT_EQ(caption->width(), need);
    // The box starts where the caption ends, at 10 plus its needed width, and one blank further
    // on.
    EXPECT_EQ(box->x(), 10 + need + caption->fontMetrics().horizontalAdvance(QLatin1Char(' '))) << "a blank between";
    // 70 + 200 - 1 = 269. The left edge moves right and the right edge stays, so the box gives up
    // the width that the caption gains.
    EXPECT_EQ(box->geometry().right(), 269) << "the box keeps its right edge";
    // "Lotto:" has a much shorter text, yet its box moves as well, which keeps the boxes of the
    // column in line.
    EXPECT_EQ(second->x(), box->x()) << "the whole column moves";
    EXPECT_GT(list->width(), 40) << "a list grows to its widest entry";
    EXPECT_TRUE(test::AuditLayout(&window, QStringLiteral("frmFit"), QStringLiteral("it")).isEmpty())
        << test::AuditLayout(&window, QStringLiteral("frmFit"), QStringLiteral("it")).join('\n').toStdString();

    // A column that would become too narrow for what its boxes show stays where it is.
    QWidget narrow;
    narrow.resize(400, 100);
    auto* longCaption = new QLabel(QStringLiteral("Componente del pezzo:"), &narrow);
    longCaption->setGeometry(10, 10, 60, 20);
    // The box is 100 wide and shows a longer text, so moving its left edge would cut that text
    // off. The caption then has to stay at 60 as well.
    auto* full = new QLineEdit(QStringLiteral("Lagerschild AS"), &narrow);
    full->setGeometry(70, 10, 100, 24);
    sub_FormatFitCaptions(&narrow);
    EXPECT_EQ(full->x(), 70);
    EXPECT_EQ(longCaption->width(), 60);

    // A hidden caption (a text kept for a print-out) moves nothing, and a frame beside a caption
    // is no box: it keeps its place and the controls in it stay inside.
    QWidget framed;
    framed.resize(500, 200);
    auto* frame = new QGroupBox(QStringLiteral("Valori"), &framed);
    frame->setGeometry(8, 8, 480, 180);
    auto* inside = new QLineEdit(QStringLiteral("*"), frame);
    inside->setGeometry(8, 20, 460, 24);
    auto* kept = new QLabel(QStringLiteral("Nome della stazione"), &framed);
    kept->setGeometry(0, 0, 20, 20);
    // The window is never shown, so none of its children are visible. Only this explicit hide()
    // marks the label as hidden, which a test for visibility alone could not tell.
    kept->hide();
    auto* shown = new QLabel(QStringLiteral("Nome della stazione"), &framed);
    // The label takes pixels 0 to 3 and the frame starts at 8. Treated as a box, the frame would
    // be pushed to the right together with its contents.
    shown->setGeometry(0, 100, 4, 20);
    sub_FormatFitCaptions(&framed);
    EXPECT_EQ(frame->geometry(), QRect(8, 8, 480, 180));
    EXPECT_EQ(inside->geometry(), QRect(8, 20, 460, 24));
}

TEST(WindowsOnScreen, AFrameIsMovedIntoTheFreeAreaAndNeverResized)
{
    const QRect area(0, 0, 800, 600);
    const struct { QRect frame; QPoint topLeft; } cases[] = {
        {{100, 100, 300, 200}, {100, 100}},  // inside: stays
        {{100, 415, 300, 200}, {100, 400}},  // 15 px below the bottom edge
        {{-40, 50, 300, 200}, {0, 50}},      // beyond the left edge
        {{650, -10, 300, 200}, {500, 0}},    // beyond the right and the top edge
        {{200, 100, 900, 700}, {0, 0}},      // larger than the area: its top left corner stays in it
    };
    for (const auto& c : cases) {
        // Only the position may change. A frame of 300 at 650 ends up at 800 - 300 = 500. For the
        // frame of 900 the same sum gives -100, so the left edge wins and it stands at 0.
        const QRect kept = KeptInArea(c.frame, area);
        EXPECT_EQ(kept.topLeft(), c.topLeft) << c.frame.x() << "," << c.frame.y();
        EXPECT_EQ(kept.size(), c.frame.size());
    }
}

TEST(WindowsOnScreen, EveryWindowShownPartlyOutsideItsScreenComesOnIt)
{
    // Called before the first show. Each test here that shows windows does so itself, so none
    // depends on another having run.
    sub_FormatKeepWindowsOnScreen();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget plain;
    plain.resize(300, 200);
    plain.move(area.left() + 50, area.bottom() - 185);  // 15 px below the bottom edge
    QDialog dialog;
    dialog.resize(200, 100);
    dialog.move(area.right() - 20, area.top() - 30);
    // The cast gives both entries one pointer type, which the list in braces needs.
    for (QWidget* w : {&plain, static_cast<QWidget*>(&dialog)}) {
        w->show();
        // The frame is known only once the window system has shown the window; measured earlier,
        // frameGeometry() could lack the title bar.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        EXPECT_TRUE(area.contains(w->frameGeometry())) << w->metaObject()->className();
        EXPECT_TRUE(area.contains(w->geometry()));
    }
    // A window larger than the area opens as large as the area, whatever least size it asked for; a
    // window of one size keeps it.
    QWidget large;
    // On a screen smaller than this the least size alone would keep the window too large, so a
    // plain resize would not bring it inside.
    large.setMinimumSize(2000, 1400);
    large.resize(2223, 1526);
    large.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&large));
    EXPECT_TRUE(area.contains(large.frameGeometry())) << large.width() << "x" << large.height();
    EXPECT_LAYOUT_CLEAN(test::AuditWindowOnScreen(&large, QStringLiteral("large")));
    // A window inside the area is left where it was put.
    QWidget inside;
    inside.resize(100, 100);
    inside.move(area.left() + 100, area.top() + 100);
    inside.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&inside));
    // Both move() and pos() count from the corner of the frame, so the two can be compared
    // directly.
    EXPECT_EQ(inside.pos(), QPoint(area.left() + 100, area.top() + 100));
}

// A box or dialog opens over the window it belongs to, as dialogs do, not at the screen's top left
// corner; one whose owner stands at the screen's edge still opens whole on the screen.
TEST(WindowsOnScreen, ADialogOpensOverItsOwnerAndOnTheScreen)
{
    sub_FormatKeepWindowsOnScreen();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct { const char* what; QPoint ownerAt; } cases[] = {
        {"owner in the middle", {area.left() + 300, area.top() + 250}},
        {"owner at the bottom right", {area.right() - 250, area.bottom() - 120}},
    };
    for (const auto& c : cases) {
        QWidget owner;
        owner.resize(400, 300);
        owner.move(c.ownerAt);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        QDialog box(&owner);
        box.resize(220, 120);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        EXPECT_TRUE(area.contains(box.frameGeometry())) << c.what;
        const QRect inArea = owner.frameGeometry().intersected(area);
        // Being centred is asked for only where the part of the owner on the screen leaves 40
        // pixels more than the box needs: a box 220 wide wants at least 260, plus its frame.
        if (inArea.width() >= box.frameGeometry().width() + 40 && inArea.height() >= box.frameGeometry().height() + 40) {
            EXPECT_LE(std::abs(box.geometry().center().x() - owner.geometry().center().x()), 4) << c.what;
            // More play is allowed in height than in width, because title bars shift the client
            // areas up and down.
            EXPECT_LE(std::abs(box.geometry().center().y() - owner.geometry().center().y()), 40) << c.what;
        } else {
            // With too little of the owner to centre on, it is enough that the box did not land in
            // the corner of the screen.
            EXPECT_NE(box.frameGeometry().topLeft(), area.topLeft()) << c.what;
        }
    }
}

// A window the program moves or makes larger after it was shown (a place restored, a size grown with
// its contents) stays on its screen, title bar included; what the user drags is the user's.
TEST(WindowsOnScreen, AWindowMovedOrGrownByTheProgramAfterItsShowStaysOnItsScreen)
{
    sub_FormatKeepWindowsOnScreen();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.resize(400, 300);
    window.move(area.left() + 100, area.top() + 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.setGeometry(area.left() + 10, area.top(), 400, 300);  // the client at the top: the title bar above
    // Gives the correction the chance to run, since it may follow from events that the move has
    // caused.
    QApplication::processEvents();
    EXPECT_TRUE(area.contains(window.frameGeometry())) << window.frameGeometry().y();
    window.move(area.left() + 20, area.bottom() - 100);
    QApplication::processEvents();
    EXPECT_TRUE(area.contains(window.frameGeometry())) << window.frameGeometry().y();
    window.resize(area.width() + 300, area.height() + 200);
    QApplication::processEvents();
    EXPECT_TRUE(area.contains(window.frameGeometry())) << window.width() << "x" << window.height();
    EXPECT_LAYOUT_CLEAN(test::AuditWindowOnScreen(&window, QStringLiteral("grown")));
    // The room a window has for its client on its screen: the free area less its frame.
    const QSize room = ScreenRoom(&window);
    // The difference between frame size and window size is what the frame adds, so room and frame
    // together have to fill the free area exactly.
    EXPECT_EQ(room + (window.frameGeometry().size() - window.size()), area.size());
    // Each direction is limited on its own: the width of 5000 is cut to the room there is, the
    // height of 100 fits and stays.
    EXPECT_EQ(FittingClientSize(&window, QSize(5000, 100)), QSize(room.width(), 100));
}

// A window restored from maximised comes back whole on its screen, also where the place it had before
// no longer holds it: its least size grew while it was maximised (a language's wider texts), and the
// window system gives back its earlier place only after the change of state and the program's resize.
TEST(WindowsOnScreen, AWindowRestoredFromMaximisedComesBackOnItsScreen)
{
    sub_FormatKeepWindowsOnScreen();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Runs for a plain window and for a QDialog, as the two may be treated differently when shown.
    for (const bool dialog : {false, true}) {
        std::unique_ptr<QWidget> window = dialog ? std::make_unique<QDialog>() : std::make_unique<QWidget>();
        window->resize(area.width() / 2, area.height() / 2);
        window->move(area.left() + area.width() / 4, area.top() + area.height() / 4);
        // Set after size and place, so that these remain the normal geometry to which the window
        // returns.
        window->setWindowState(Qt::WindowMaximized);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Makes the old place too small: starting at 1/4 of the width and being 7/8 wide, the
        // window would reach to 9/8 of the area, 1/8 beyond its edge. The same holds for the
        // height.
        window->setMinimumSize(area.width() * 7 / 8, area.height() * 7 / 8);
        QApplication::processEvents();
        // Restored, and given its design size again by the program (which its least size holds up)
        // before the window system has given it back its place.
        window->setWindowState(Qt::WindowNoState);
        window->resize(area.width() / 2, area.height() / 2);
        // Change of state, resize and the place given back by the window system arrive as separate
        // events, and handling one may queue another, so one round might not be enough.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(area.contains(window->frameGeometry())) << dialog << ": " << window->frameGeometry().x() << ","
                                                            << window->frameGeometry().y();
        EXPECT_LAYOUT_CLEAN(test::AuditWindowOnScreen(window.get(), QStringLiteral("restored")));
    }
}

// A dialog opens with a control that has the keyboard, also when its first control passes the keyboard
// on to a hidden part of itself (a row of tabs that buttons stand in for), and gets it back after it
// was disabled for a while.
TEST(KeyboardInDialogs, ADialogOpensWithAControlThatHasTheKeyboardAndGetsItBackAfterADisabledWhile)
{
    struct Dialog : FormDialog {
        Dialog() : FormDialog(nullptr, QStringLiteral("frmKeys"), true) {}
    } dialog;
    auto* tabs = new QTabWidget(&dialog);
    tabs->setObjectName(QStringLiteral("SSTab1"));
    tabs->addTab(new QWidget, QStringLiteral("One"));
    // QTabWidget passes its focus on to its tab bar. With the bar hidden the first control in the
    // tab order cannot hold the keyboard, and the button after it has to get it.
    tabs->tabBar()->hide();
    tabs->setGeometry(0, 0, 200, 100);
    auto* first = new QPushButton(QStringLiteral("One"), &dialog);
    first->setGeometry(0, 110, 80, 24);
    auto* second = new QLineEdit(&dialog);
    second->setGeometry(90, 110, 80, 24);
    dialog.resize(220, 150);
    dialog.show();
    dialog.activateWindow();
    // Until the dialog is active, no widget in it counts as the focus widget of the application.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(QApplication::focusWidget(), first) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    EXPECT_LAYOUT_CLEAN(test::AuditFirstFocus(&dialog, QStringLiteral("frmKeys")));
    second->setFocus();
    // A disabled control cannot hold the keyboard, so second loses it here together with its
    // window. Enabling alone does not say which control had it; that has to be remembered.
    dialog.setEnabled(false);
    dialog.setEnabled(true);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), second) << "the control that had the keyboard has it again";
}

// A press and a release on a button are its click also when its window gave the keyboard to another
// window between the two (and took it back or not); a release beside the button, on a button disabled
// meanwhile or one a modal window keeps from it gives none, and a click without a window change is
// one click, not two.
TEST(ClicksAcrossWindowChanges, APressAndReleaseOnAButtonClickItOnceWhateverWindowCameToTheFrontBetween)
{
    sub_FormatKeepClicksAcrossWindowChanges();
    enum class Between { Nothing, OwnerInFront, OwnerInFrontAndBack, ModalBoxOpen };
    // The last number is the count of clicked signals expected. The first case guards against
    // counting twice, as Qt gives that click by itself.
    const struct {
        const char* what;
        Between between;
        bool releaseBeside;
        bool disabledMeanwhile;
        int clicks;
    } cases[] = {
        {"no window change", Between::Nothing, false, false, 1},
        {"the owner in front", Between::OwnerInFront, false, false, 1},
        {"the owner in front and back", Between::OwnerInFrontAndBack, false, false, 1},
        {"released beside the button", Between::OwnerInFront, true, false, 0},
        {"the button disabled meanwhile", Between::OwnerInFront, false, true, 0},
        {"a modal box open at the release", Between::ModalBoxOpen, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget owner;
        owner.resize(300, 200);
        owner.show();
        // A window of its own in spite of its parent, so that activating the owner takes the
        // keyboard away from it.
        auto* window = new QWidget(&owner, Qt::Window);
        auto* layout = new QVBoxLayout(window);
        auto* quit = new QPushButton(QStringLiteral("Quit"), window);
        auto* other = new QLineEdit(window);
        layout->addWidget(other);
        layout->addWidget(quit);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }, 5000));
        int clicks = 0;
        QObject::connect(quit, &QPushButton::clicked, [&clicks] { ++clicks; });
        // Press and release go to the window's handle, not to the button, so that they pass
        // through Qt's own dispatch, including the blocking by modal windows.
        QWindow* handle = window->windowHandle();
        const QPoint on = quit->mapTo(window, quit->rect().center());
        const QPoint beside = other->mapTo(window, other->rect().center());
        QDialog box(window);
        // Present in each round but shown in one case only; until then it blocks nothing.
        box.setWindowModality(Qt::ApplicationModal);
        QTest::mousePress(handle, Qt::LeftButton, {}, on);
        switch (c.between) {
        case Between::Nothing: break;
        case Between::OwnerInFront: owner.activateWindow(); break;
        case Between::OwnerInFrontAndBack:
            owner.activateWindow();
            // Lets the owner really come to the front before the window is activated again;
            // without it the two changes could fold into none.
            QCoreApplication::processEvents();
            window->activateWindow();
            break;
        case Between::ModalBoxOpen:
            box.show();
            box.activateWindow();
            // The modal case counts only if the box is in front before the release, so the test
            // waits for it.
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &box; }, 5000));
            break;
        }
        QCoreApplication::processEvents();
        // Comes after the change of window and before the release: the button was enabled when
        // pressed, and its state at the release decides.
        if (c.disabledMeanwhile)
            quit->setEnabled(false);
        // The release goes to the window that had the press even if another is in front now, as
        // for a mouse button held down the whole time.
        QTest::mouseRelease(handle, Qt::LeftButton, {}, c.releaseBeside ? beside : on);
        QCoreApplication::processEvents();
        EXPECT_EQ(clicks, c.clicks);
    }
}
