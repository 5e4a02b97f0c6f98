// The station list and the stored layout against the test's own registry store: filling the list,
// the kind icons, applying and saving the layout, the discard button, hostile stores, and the
// window's texts, buttons, help and flashing.

#include "PlotTunerTestSupport.h"
#include "common/NotAFile.h"

#include "common/TestSupport.h"
#include "plottuner/PlotTunerPictures.h"
#include "plottuner/frmMain.h"
#include "plottuner/modCommandLine.h"
#include "plottuner/modControls.h"
#include "plottuner/modLayoutStore.h"
#include "plottuner/modPositions.h"
#include "settings/modRegistry.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modFile.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <cctype>
#include <functional>

using namespace tormelle;
using namespace tormelle::plottuner;
using namespace tormelle::plottuner::test;

namespace {

// Writes a station list and a layout into the test's registry store, opens the real window on it
// and checks what the window shows and what a save writes back. Tests set the store, the language
// and the command line first and then call open(), because the window takes them over while it
// loads. Message boxes do not appear: the recorder of the base fixture collects them and supplies
// the answers. The icon of a row carries its position: a badge stands for a field from 1 to 8, a
// kind icon for a station on no field, and the save turns that icon into the stored DeviceN
// number. A table of spoiled values checks that each one falls back to its default and is named in
// one box.
class Store : public PlotTunerTest {
protected:
    void TearDown() override
    {
        // The window goes before the base fixture tears down, so it is not alive while the state
        // it was opened on is cleared.
        window.reset();
        PlotTunerTest::TearDown();
    }
    frmMain& open()
    {
        // The new window is built before the old one is destroyed. Tests that care about the old
        // window's end call window.reset() themselves first.
        window = std::make_unique<frmMain>();
        window->subMainLoadAllFormResStrings();
        return *window;
    }
    // Rows and columns count from 1 here, like the kCol constants, while Qt counts from 0; row 2,
    // column 1 is item 1, text 0.
    QString rowText(int row, int column) const { return window->lvwDeviceList->topLevelItem(row - 1)->text(column - 1); }
    int columnWidth(int column) const { return window->lvwDeviceList->columnWidth(column - 1); }
    // Fields are numbered 1 to 8 as on screen, the array starts at 0: field 3 is labStation[2].
    QLabel* field(int k) const { return window->labStation[static_cast<size_t>(k - 1)]; }
    std::unique_ptr<frmMain> window;
};

/// The store of the outside check: three stations, the second without a serial number, over
/// Ethernet in group mode; mode 6 with station 1 on field 3.
void WritePressStore()
{
    // The first argument 0 means Ethernet (1 is the serial line), the second switches group mode
    // on. The station without a serial number gets no row, so Press 3 becomes row 2.
    WriteStations(0, 1,
                  {{QStringLiteral("1001"), QStringLiteral("Press 1"), QStringLiteral("Left"), QStringLiteral("12,3,7"), 1,
                    QStringLiteral("127.0.0.11")},
                   {QString(), QStringLiteral("Press 2"), QString(), QStringLiteral("12,3,7"), 2, QString()},
                   {QStringLiteral("1003"), QStringLiteral("Press 3"), QString(), QStringLiteral("12,5,7"), 3,
                    QStringLiteral("127.0.0.13")}});
    WriteLong(kSetting0, QStringLiteral("Mode"), 6);
    WriteLong(kSetting0, QStringLiteral("Device1"), 3);
}

// One hardware text, whether the customer edition runs, and the icon expected for the pair. The
// tests below look at the second number of the comma list.
struct KindCase {
    QString hardware;
    bool customer;
    int icon;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KindCase; without it a failing case would be printed as raw bytes.
void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << '"' << c.hardware.toStdString() << '"' << (c.customer ? " customer" : " standard") << " -> " << c.icon;
}

class KindIcon : public ::testing::TestWithParam<KindCase> {};

}  // namespace

TEST_P(KindIcon, FromTheSecondHardwareNumber)
{
    const KindCase& c = GetParam();
    EXPECT_EQ(StationKindIcon(c.hardware, c.customer), c.icon) << c.hardware.toStdString() << " customer " << c.customer;
}

// In the standard edition 5, 4 and -4 give the variant icon, while 3, an empty number, 99999 and
// -32768 give the plain station icon. The customer edition shows its own icon for 3 and 5 alike,
// but an empty number or 99999 still gives the plain one.
INSTANTIATE_TEST_SUITE_P(
    Hardware, KindIcon,
    ::testing::Values(KindCase{QStringLiteral("12,5,7"), false, kIconVariant},
                      KindCase{QStringLiteral("12,3,7"), false, kIconStation},
                      KindCase{QStringLiteral("12,,7"), false, kIconStation}, KindCase{QString(), false, kIconStation},
                      KindCase{QStringLiteral("12,3,7"), true, kIconCustomer},
                      KindCase{QStringLiteral("12,5,7"), true, kIconCustomer},
                      KindCase{QStringLiteral("12,,7"), true, kIconStation},
                      KindCase{QStringLiteral("12,99999,7"), false, kIconStation},
                      KindCase{QStringLiteral("12,99999,7"), true, kIconStation},
                      KindCase{QStringLiteral("12,-32768,7"), false, kIconStation},
                      KindCase{QStringLiteral("12,-4,7"), false, kIconVariant},
                      KindCase{QStringLiteral("12,4.5,7"), false, kIconVariant},  // 4.5 rounds to 4
                      KindCase{QStringLiteral("12,2.5,7"), false, kIconStation},  // 2.5 rounds to 2
                      KindCase{QStringLiteral("12,x5y,7"), false, kIconVariant},  // only the digits count
                      KindCase{QStringLiteral("12,1-2,7"), false, kIconStation}),
    [](const ::testing::TestParamInfo<KindCase>& info) {
        // Test name suffixes may hold only letters, digits and underscores and must be unique, so
        // "12,5,7" in the standard edition becomes 12_5_7_Standard. An empty text is called "none"
        // to keep the name readable.
        std::string name = (info.param.hardware.isEmpty() ? QStringLiteral("none") : info.param.hardware).toStdString();
        // The cast to unsigned char is needed because isalnum is undefined for negative values,
        // which a plain char can hold.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name + (info.param.customer ? "_Customer" : "_Standard");
    });

TEST(StationValue, BadgeGivesItsFieldKindIconsGiveMinusOneOrZero)
{
    // These are the numbers a save stores for a row: -1 for a plain station on no field, 0 for a
    // variant or customer station on no field, and the field number for a badge. The kind thus
    // survives in the number only while the station is unplaced.
    EXPECT_EQ(StationPositionValue(kIconStation), -1);
    EXPECT_EQ(StationPositionValue(kIconVariant), 0);
    EXPECT_EQ(StationPositionValue(kIconCustomer), 0);
    for (int field = 1; field <= 8; ++field)
        EXPECT_EQ(StationPositionValue(kIconFirstBadge + field - 1), field);
}

TEST_F(Store, PressStoreShowsTwoRowsTheGroupColumnsAndStation1OnField3)
{
    WritePressStore();
    // Has to run before open(), since language and edition decide the texts and icons the window
    // loads.
    sub_MainReadCommandLine(QStringLiteral("/Language=0 /RegRoot=Quarvel\\Tormelle4720 /HelpFile=/x/Help00.chm"));
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Mehrkanaldarstellung konfigurieren"));
    // Three stations are stored, but the one without a serial number is left out.
    ASSERT_EQ(window->rowCount(), 2);
    EXPECT_EQ(rowText(1, kColStation), QStringLiteral("Station Press 1"));
    EXPECT_EQ(rowText(2, kColStation), QStringLiteral("Station Press 3"));
    EXPECT_EQ(rowText(2, kColSerial), QStringLiteral("1003"));
    EXPECT_EQ(rowText(2, kColIp), QStringLiteral("127.0.0.13"));
    EXPECT_EQ(rowText(1, kColGroup), QStringLiteral("Left"));
    EXPECT_EQ(rowText(1, kColHardware), QStringLiteral("12,3,7"));
    // Columns are hidden by giving them width 0. The address belongs to the serial line, so
    // Ethernet hides it; the hardware column is hidden in the serial list too, yet its text stays
    // readable for the icon check.
    EXPECT_EQ(columnWidth(kColAddress), 0);
    EXPECT_EQ(columnWidth(kColHardware), 0);
    for (int column : {kColIcon, kColIp, kColSerial, kColStation, kColGroup})
        EXPECT_GT(columnWidth(column), 0) << column;
    EXPECT_EQ(window->lvwDeviceList->currentItem(), window->lvwDeviceList->topLevelItem(0));

    // Badges follow one another from kIconFirstBadge for field 1, so field 3 is the first badge
    // plus 2.
    EXPECT_EQ(window->rowIcon(1), kIconFirstBadge + 2);
    EXPECT_EQ(window->rowIcon(2), kIconVariant);
    EXPECT_EQ(field(3)->text(), QStringLiteral("Station Press 1  |  Left"));
    EXPECT_EQ(BackColor(field(3)), kOleLightGreen);
    // Once placed, the row shows the badge and the field shows the kind icon: 3 as second hardware
    // number gives the plain station.
    EXPECT_EQ(window->imgStation[2]->pictureIndex(), kIconStation);
    // A free field shows its own number on the button colour, also where the chosen mode does not
    // use that field.
    for (int k : {1, 2, 4, 5, 6, 7, 8}) {
        EXPECT_EQ(field(k)->text(), QString::number(k));
        EXPECT_EQ(BackColor(field(k)), kOleButtonFace);
    }
    EXPECT_FALSE(window->cmdDelete->isHidden());
    // Stored mode 6 is the second choice of the 4-channel group.
    EXPECT_TRUE(window->findChild<QRadioButton*>(QStringLiteral("opt4_2"))->isChecked());
    // The store holds no Scaling value, and a missing value counts as shown.
    EXPECT_TRUE(window->chkShowScaling->isChecked());
    EXPECT_TRUE(window->cmdOk->isEnabled());
}

TEST_F(Store, SerialLineListShowsAddressAndNoGroupColumn)
{
    // Interface mode 1 is the serial line and group mode is 0, so the stored group name must not
    // reach the list although it is there.
    WriteStations(1, 0, {{QStringLiteral("7"), QStringLiteral("A"), QStringLiteral("ignored"), QStringLiteral("1,2,3"), 12, QString()}});
    open();
    EXPECT_EQ(rowText(1, kColAddress), QStringLiteral("12"));
    EXPECT_TRUE(rowText(1, kColIp).isEmpty());
    EXPECT_TRUE(rowText(1, kColGroup).isEmpty());
    EXPECT_EQ(columnWidth(kColIp), 0);
    EXPECT_EQ(columnWidth(kColGroup), 0);
    EXPECT_EQ(columnWidth(kColHardware), 0);
    EXPECT_GT(columnWidth(kColAddress), 0);
}

TEST_F(Store, EmptyStoreGivesEmptyListMode1AndScalingShown)
{
    // Nothing is stored, so this fixes the defaults: no rows, mode 1 with field 1 visible and
    // field 3 hidden, scaling on, and no discard button because no field is taken.
    open();
    EXPECT_EQ(window->rowCount(), 0);
    EXPECT_EQ(plotTunerState().bytLayoutMode, 1);
    EXPECT_TRUE(window->optMode[0]->isChecked());
    EXPECT_TRUE(window->chkShowScaling->isChecked());
    EXPECT_TRUE(window->cmdDelete->isHidden());
    EXPECT_FALSE(field(1)->isHidden());
    EXPECT_TRUE(field(3)->isHidden());
}

TEST_F(Store, SkippedStationKeepsItsStoredNumberOnLoadAndSave)
{
    WritePressStore();
    // DeviceN counts the rows of the list, not the stored stations. A 0 here means that row 1 is
    // on no field.
    WriteLong(kSetting0, QStringLiteral("Device1"), 0);
    WriteLong(kSetting0, QStringLiteral("Device2"), 5);
    open();
    // The third station is row 2: "Device2" belongs to it.
    EXPECT_EQ(window->rowIcon(2), kIconFirstBadge + 4);
    EXPECT_EQ(field(5)->text(), QStringLiteral("Station Press 3"));
    // The picture on field 5 proves which station was placed: only the third has 5 as second
    // hardware number.
    EXPECT_EQ(window->imgStation[4]->pictureIndex(), kIconVariant);
    fkt_RegistrySaveLayout(*window);
    EXPECT_EQ(StoredValue(kSetting0, QStringLiteral("Device2")), QStringLiteral("5"));
    // The stored 0 comes back as -1, because the save works from the icon of the row and row 1 is
    // a plain station.
    EXPECT_EQ(StoredValue(kSetting0, QStringLiteral("Device1")), QStringLiteral("-1"));
}

TEST_F(Store, TwoStationsStoredOnOneFieldBothShowItsBadgeAndTheFieldTheSecond)
{
    WriteStations(1, 0, {{QStringLiteral("1"), QStringLiteral("One")}, {QStringLiteral("2"), QStringLiteral("Two")}});
    // Mode 4 shows four fields, so field 2 is in use for both stations.
    WriteLong(kSetting0, QStringLiteral("Mode"), 4);
    WriteLong(kSetting0, QStringLiteral("Device1"), 2);
    WriteLong(kSetting0, QStringLiteral("Device2"), 2);
    open();
    // The rows are placed in order and the later one overwrites the field's text, but the earlier
    // row keeps its badge.
    EXPECT_EQ(window->rowIcon(1), kIconFirstBadge + 1);
    EXPECT_EQ(window->rowIcon(2), kIconFirstBadge + 1);
    EXPECT_EQ(field(2)->text(), QStringLiteral("Station Two"));
}

TEST_F(Store, SaveWritesModePositionsScalingAndTheTwoFlags)
{
    WriteStations(1, 0,
                  {{QStringLiteral("1"), QStringLiteral("A")}, {QStringLiteral("2"), QStringLiteral("B")},
                   {QStringLiteral("3"), QStringLiteral("C"), QString(), QStringLiteral("1,4,0")}});
    open();
    // Sets the badge for field 1 directly, without a drag; the save must take the position from
    // there.
    window->setRowIcon(1, kIconFirstBadge);
    window->chkShowScaling->setChecked(false);
    uint8_t mode = 5;
    // The store held no mode, so the window opened in mode 1; arranging for mode 5 is what makes
    // the save write 5.
    sub_ToolsArrangePositions(*window, mode);
    fkt_RegistrySaveLayout(*window);
    EXPECT_EQ(StoredValue(kSetting0, QStringLiteral("Mode")), QStringLiteral("5"));
    EXPECT_EQ(StoredValue(kSetting0, QStringLiteral("Device1")), QStringLiteral("1"));
    EXPECT_EQ(StoredValue(kSetting0, QStringLiteral("Device2")), QStringLiteral("-1"));
    // Station 3 has 4 as second hardware number and is unplaced, which stores 0, whereas station 2
    // without hardware text stores -1.
    EXPECT_EQ(StoredValue(kSetting0, QStringLiteral("Device3")), QStringLiteral("0"));
    EXPECT_EQ(StoredValue(kDisplay, QStringLiteral("Scaling")), QStringLiteral("0"));
    EXPECT_EQ(StoredValue(kDisplay, QStringLiteral("Changed")), QStringLiteral("1"));
    EXPECT_EQ(StoredValue(kSettings, QStringLiteral("MeasMultigraphDisplay")), QStringLiteral("1"));

    // Another process (the measurement window) reads the whole layout from the file.
    QSettings other(StoreFilePath(), QSettings::IniFormat);
    // The backslashes of the registry keys appear as slashes here, with Measmode as the leading
    // group.
    EXPECT_EQ(other.value(QStringLiteral("Measmode/Display/Setting0/Device1")).toString(), QStringLiteral("1"));
    EXPECT_EQ(other.value(QStringLiteral("Measmode/Display/Changed")).toString(), QStringLiteral("1"));
}

TEST_F(Store, SaveWithFewerRowsRemovesTheValuesOfTheStationsNoLongerListed)
{
    // Stores five positions while just three stations follow, as if two had been taken off the
    // list since the last save.
    for (int i = 1; i <= 5; ++i)
        WriteLong(kSetting0, QStringLiteral("Device%1").arg(i), i);
    WriteStations(1, 0,
                  {{QStringLiteral("1"), QStringLiteral("A")}, {QStringLiteral("2"), QStringLiteral("B")},
                   {QStringLiteral("3"), QStringLiteral("C")}});
    open();
    fkt_RegistrySaveLayout(*window);
    // Without a stored mode the window opens in mode 1, where field 3 is hidden; the position of
    // row 3 is kept all the same.
    EXPECT_EQ(StoredValue(kSetting0, QStringLiteral("Device3")), QStringLiteral("3"));
    EXPECT_EQ(StoredValue(kSetting0, QStringLiteral("Device4")), QStringLiteral("<none>"));
    EXPECT_EQ(StoredValue(kSetting0, QStringLiteral("Device5")), QStringLiteral("<none>"));
}

TEST_F(Store, HostileStoreStartsWithNoFieldPlacedAndSavesMode1)
{
    WriteStations(1, 0,
                  {{QStringLiteral("1"), QStringLiteral("A"), QString(), QStringLiteral("12,99999,7")},
                   {QStringLiteral("2"), QStringLiteral("B")}});
    // Count promises five stations although two are stored. The three without data have no serial
    // number and give no rows.
    WriteLong(kDevices, QStringLiteral("Count"), 5);
    WriteLong(kSetting0, QStringLiteral("Device1"), 12);
    WriteLong(kSetting0, QStringLiteral("Device5"), 2);
    WriteLong(kSetting0, QStringLiteral("Mode"), 300);
    open();
    // 99999 as second hardware number must give the plain icon, and position 12 must not turn into
    // a badge beyond the eighth.
    EXPECT_EQ(window->rowIcon(1), kIconStation);
    EXPECT_EQ(window->rowIcon(2), kIconStation);
    for (int k = 1; k <= kFieldCount; ++k)
        EXPECT_FALSE(window->fieldTaken(k)) << k;
    EXPECT_TRUE(window->cmdDelete->isHidden());
    EXPECT_EQ(plotTunerState().bytLayoutMode, 1);
    // The two values that could not be used are named; the position of a row that does not exist is not.
    ASSERT_EQ(recorder->boxes.size(), 1);
    const QStringList lines = recorder->boxes[0].text.split(kLineBreak);
    // The first line is the header with the file name, so the comparison starts after it. The
    // order is fixed too: the mode comes before the positions.
    EXPECT_EQ(lines.mid(1),
              (QStringList{QStringLiteral("[Measmode] Display\\Setting0\\Mode=300: not a whole number from 0 to 255."),
                           QStringLiteral("[Measmode] Display\\Setting0\\Device1=12: not a whole number from -2147483648 "
                                          "to 8.")}));
    // Pressing the button saves the defaults over the unusable values, so the next start finds a
    // store it can use.
    QTest::mouseClick(window->cmdOk, Qt::LeftButton);
    EXPECT_EQ(StoredValue(kSetting0, QStringLiteral("Mode")), QStringLiteral("1"));
    EXPECT_EQ(StoredValue(kSetting0, QStringLiteral("Device1")), QStringLiteral("-1"));
    EXPECT_EQ(StoredValue(kSetting0, QStringLiteral("Device2")), QStringLiteral("-1"));
    // Device5 belongs to no row and is removed by the save, though its value 2 would be a valid
    // field.
    EXPECT_EQ(StoredValue(kSetting0, QStringLiteral("Device5")), QStringLiteral("<none>"));
}

namespace {

/// A stored value that the program cannot use: no whole number, or a number outside its range. The
/// window shows the value's default in its place and names the value in the box.
struct UnusableCase {
    // Used as the test name suffix, so letters and digits only, and unique within the table.
    const char* name;
    QString subkey;
    QString valueName;
    // Kept as text, because the cases need values that no number type could hold, such as "two" or
    // 99999999999.
    QString stored;
    QString line;  ///< how the box names it (English)
    // Must be false for the sound store and true for the spoiled one. The test checks both, so a
    // condition that always holds cannot pass.
    std::function<bool(const frmMain&)> showsDefault;
};

void PrintTo(const UnusableCase& c, std::ostream* os) { *os << c.name; }

/// The sound store of the table: one station of a group on the serial line at address 7, mode 4,
/// the station on field 2, the scaling hidden. Each case spoils one value of it.
void WriteSoundStore()
{
    // Each value differs from its default so that the fallback can be seen: one station against
    // none, serial against Ethernet, group against no group, address 7 against 0, mode 4 against
    // 1, field 2 against no field, scaling off against on.
    WriteStations(1, 1, {{QStringLiteral("1001"), QStringLiteral("Press 1"), QStringLiteral("Left"),
                          QStringLiteral("12,3,7"), 7}});
    WriteLong(kSetting0, QStringLiteral("Mode"), 4);
    WriteLong(kSetting0, QStringLiteral("Device1"), 2);
    WriteLong(kDisplay, QStringLiteral("Scaling"), 0);
}

int Width(const frmMain& w, int column) { return w.lvwDeviceList->columnWidth(column - 1); }
QString Cell(const frmMain& w, int column) { return w.lvwDeviceList->topLevelItem(0)->text(column - 1); }

bool NoRows(const frmMain& w) { return w.rowCount() == 0; }
// The interface cannot be read from the window directly; it shows in which of the two address
// columns has a width.
bool OverEthernet(const frmMain& w) { return Width(w, kColAddress) == 0 && Width(w, kColIp) > 0; }
bool NoGroup(const frmMain& w) { return Width(w, kColGroup) == 0; }
// The row count is tested first, because with an empty list there is no top item whose text could
// be read.
bool AddressZero(const frmMain& w) { return w.rowCount() == 1 && Cell(w, kColAddress) == QStringLiteral("0"); }
// The mode is kept in the shared program state and not in the window, so the parameter stays
// unnamed.
bool Mode1(const frmMain&) { return plotTunerState().bytLayoutMode == 1; }
// Checks row and field together: an unplaced station must have its kind icon back and must not
// leave field 2 taken.
bool OnNoField(const frmMain& w) { return w.rowIcon(1) == kIconStation && !w.fieldTaken(2); }
bool ScalingShown(const frmMain& w) { return w.chkShowScaling->isChecked(); }

const QString kStation1 = kDevices + QStringLiteral("\\1");
// Ten characters longer than the 40 that the box shows of a value, so the text must be cut and end
// in "...".
const QString kWide = QString(50, QLatin1Char('W'));

// Store already brings ::testing::Test as a base, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base and make the class ambiguous.
class UnusableValue : public Store, public ::testing::WithParamInterface<UnusableCase> {};

}  // namespace

TEST_P(UnusableValue, TakesItsDefaultAndIsNamedWithTheStoreFile)
{
    const UnusableCase& c = GetParam();
    plotTunerState().bytLanguage = 1;
    WriteSoundStore();
    // First pass with the untouched store: the default must not show yet and no box may come up,
    // or the second pass would prove nothing.
    open();
    ASSERT_FALSE(c.showsDefault(*window)) << "the sound store shows the value's own effect";
    EXPECT_TRUE(recorder->boxes.isEmpty());
    // Closes the first window before the store changes, so that the second pass starts from a
    // fresh load.
    window.reset();

    WriteText(c.subkey, c.valueName, c.stored);
    open();
    EXPECT_TRUE(c.showsDefault(*window));
    // One box, one line: "Count", which both loads read, is named once too.
    ASSERT_EQ(recorder->boxes.size(), 1);
    // The whole text is compared, so a second line, a repeated one or a trailing line break would
    // fail the test.
    EXPECT_EQ(recorder->boxes[0].text,
              QStringLiteral("These values of the user settings file '") + QDir::toNativeSeparators(StoreFilePath())
                  + QStringLiteral("' cannot be used; each of these keys takes its default:") + kLineBreak + c.line);
    EXPECT_EQ(recorder->boxes[0].caption, QStringLiteral("Configure multi channel presentation"));
    EXPECT_EQ(recorder->boxes[0].style, vbOKOnly | vbExclamation);
}

// Count and Mode accept 0 to 255, GroupMode and Scaling 0 or 1, InterfaceMode and Address the full
// 32-bit range. DeviceN has 8 as its upper limit but no narrower lower one, since -1 is a regular
// stored position. Fractions and an empty text are not whole numbers. A line break inside a value
// is shown as "?", so "0\n1" appears as 0?1 and the box keeps one line per value.
INSTANTIATE_TEST_SUITE_P(
    Store, UnusableValue,
    ::testing::Values(
        UnusableCase{"CountNoNumber", kDevices, QStringLiteral("Count"), QStringLiteral("two"),
                     QStringLiteral("[Measmode] Devices\\Count=two: not a whole number from 0 to 255."), NoRows},
        UnusableCase{"CountBelowZero", kDevices, QStringLiteral("Count"), QStringLiteral("-5"),
                     QStringLiteral("[Measmode] Devices\\Count=-5: not a whole number from 0 to 255."), NoRows},
        UnusableCase{"CountAbove255", kDevices, QStringLiteral("Count"), QStringLiteral("256"),
                     QStringLiteral("[Measmode] Devices\\Count=256: not a whole number from 0 to 255."), NoRows},
        UnusableCase{"CountFraction", kDevices, QStringLiteral("Count"), QStringLiteral("1.5"),
                     QStringLiteral("[Measmode] Devices\\Count=1.5: not a whole number from 0 to 255."), NoRows},
        UnusableCase{"ModeFraction", kSetting0, QStringLiteral("Mode"), QStringLiteral("4.5"),
                     QStringLiteral("[Measmode] Display\\Setting0\\Mode=4.5: not a whole number from 0 to 255."), Mode1},
        UnusableCase{"InterfaceModeNoNumber", kDevices, QStringLiteral("InterfaceMode"), QStringLiteral("serial"),
                     QStringLiteral("[Measmode] Devices\\InterfaceMode=serial: not a whole number from -2147483648 "
                                    "to 2147483647."),
                     OverEthernet},
        UnusableCase{"GroupModeNoNumber", kDevices, QStringLiteral("GroupMode"), QStringLiteral("yes"),
                     QStringLiteral("[Measmode] Devices\\GroupMode=yes: not a whole number from 0 to 1."), NoGroup},
        UnusableCase{"GroupModeTwo", kDevices, QStringLiteral("GroupMode"), QStringLiteral("2"),
                     QStringLiteral("[Measmode] Devices\\GroupMode=2: not a whole number from 0 to 1."), NoGroup},
        UnusableCase{"AddressNoNumber", kStation1, QStringLiteral("Address"), QStringLiteral("7a"),
                     QStringLiteral("[Measmode] Devices\\1\\Address=7a: not a whole number from -2147483648 to "
                                    "2147483647."),
                     AddressZero},
        UnusableCase{"AddressBeyond32Bits", kStation1, QStringLiteral("Address"), QStringLiteral("99999999999"),
                     QStringLiteral("[Measmode] Devices\\1\\Address=99999999999: not a whole number from "
                                    "-2147483648 to 2147483647."),
                     AddressZero},
        UnusableCase{"ModeNoNumber", kSetting0, QStringLiteral("Mode"), QStringLiteral("six"),
                     QStringLiteral("[Measmode] Display\\Setting0\\Mode=six: not a whole number from 0 to 255."), Mode1},
        UnusableCase{"ModeEmpty", kSetting0, QStringLiteral("Mode"), QString(""),
                     QStringLiteral("[Measmode] Display\\Setting0\\Mode=: not a whole number from 0 to 255."), Mode1},
        UnusableCase{"Mode300", kSetting0, QStringLiteral("Mode"), QStringLiteral("300"),
                     QStringLiteral("[Measmode] Display\\Setting0\\Mode=300: not a whole number from 0 to 255."), Mode1},
        UnusableCase{"ModeBelowZero", kSetting0, QStringLiteral("Mode"), QStringLiteral("-1"),
                     QStringLiteral("[Measmode] Display\\Setting0\\Mode=-1: not a whole number from 0 to 255."), Mode1},
        UnusableCase{"ModeLongText", kSetting0, QStringLiteral("Mode"), kWide,
                     QStringLiteral("[Measmode] Display\\Setting0\\Mode=") + QString(40, QLatin1Char('W'))
                         + QStringLiteral("...: not a whole number from 0 to 255."),
                     Mode1},
        UnusableCase{"DeviceNoNumber", kSetting0, QStringLiteral("Device1"), QStringLiteral("three"),
                     QStringLiteral("[Measmode] Display\\Setting0\\Device1=three: not a whole number from -2147483648 "
                                    "to 8."),
                     OnNoField},
        UnusableCase{"DeviceAbove8", kSetting0, QStringLiteral("Device1"), QStringLiteral("12"),
                     QStringLiteral("[Measmode] Display\\Setting0\\Device1=12: not a whole number from -2147483648 "
                                    "to 8."),
                     OnNoField},
        UnusableCase{"ScalingNoNumber", kDisplay, QStringLiteral("Scaling"), QStringLiteral("yes"),
                     QStringLiteral("[Measmode] Display\\Scaling=yes: not a whole number from 0 to 1."), ScalingShown},
        UnusableCase{"ScalingFive", kDisplay, QStringLiteral("Scaling"), QStringLiteral("5"),
                     QStringLiteral("[Measmode] Display\\Scaling=5: not a whole number from 0 to 1."), ScalingShown},
        UnusableCase{"ScalingWithALineBreak", kDisplay, QStringLiteral("Scaling"), QStringLiteral("0\n1"),
                     QStringLiteral("[Measmode] Display\\Scaling=0?1: not a whole number from 0 to 1."), ScalingShown}),
    [](const ::testing::TestParamInfo<UnusableCase>& info) { return std::string(info.param.name); });

namespace {

/// The box of a start: the header that names the store's file, then one line per value.
QString UnusableBox(const QString& header, const QStringList& lines)
{
    // The break stands between lines and not after the last, so splitting the text gives exactly
    // one part more than there are values.
    return header + kLineBreak + lines.join(kLineBreak);
}

}  // namespace

TEST_F(Store, EveryUnusableValueOfAStartIsNamedInOneBoxInTheUsersLanguage)
{
    const QString file = QDir::toNativeSeparators(StoreFilePath());
    // The index is the value for bytLanguage. The text wholeNumber keeps its places %1 and %2 for
    // the limits, which differ from value to value.
    struct Language {
        uint8_t index;
        QString header;
        QString wholeNumber;
    };
    const Language languages[] = {
        {0,
         QStringLiteral("Diese Werte der Datei der Benutzereinstellungen '") + file
             + QStringLiteral("' sind nicht verwendbar; jeder dieser Schlüssel erhält seinen Standardwert:"),
         QStringLiteral("keine ganze Zahl von %1 bis %2.")},
        {1,
         QStringLiteral("These values of the user settings file '") + file
             + QStringLiteral("' cannot be used; each of these keys takes its default:"),
         QStringLiteral("not a whole number from %1 to %2.")},
    };
    for (const Language& l : languages) {
        // The recorder still holds the boxes of the language before; the counts below start from
        // zero.
        recorder->boxes.clear();
        WriteStations(1, 0,
                      {{QStringLiteral("1001"), QStringLiteral("A")}, {QStringLiteral("1002"), QStringLiteral("B")}});
        WriteText(kStation1, QStringLiteral("Address"), QStringLiteral("abc"));
        WriteText(kSetting0, QStringLiteral("Mode"), QStringLiteral("six"));
        // Field 9 is one beyond the last and must be named. Device2 below is valid on purpose: one
        // field has to be taken, or the discard button would stay hidden.
        WriteLong(kSetting0, QStringLiteral("Device1"), 9);
        WriteLong(kSetting0, QStringLiteral("Device2"), 1);
        WriteText(kDisplay, QStringLiteral("Scaling"), QStringLiteral("yes"));
        plotTunerState().bytLanguage = l.index;
        open();
        ASSERT_EQ(recorder->boxes.size(), 1) << int(l.index);
        // The values are listed in the order station, mode, position, scaling, and not in the
        // order in which they are written here. The LL suffix is there because 2147483648 does not
        // fit into an int before the minus sign is applied.
        EXPECT_EQ(recorder->boxes[0].text,
                  UnusableBox(l.header,
                              {QStringLiteral("[Measmode] Devices\\1\\Address=abc: ")
                                   + l.wholeNumber.arg(-2147483648LL).arg(2147483647),
                               QStringLiteral("[Measmode] Display\\Setting0\\Mode=six: ")
                                   + l.wholeNumber.arg(0).arg(255),
                               QStringLiteral("[Measmode] Display\\Setting0\\Device1=9: ")
                                   + l.wholeNumber.arg(-2147483648LL).arg(8),
                               QStringLiteral("[Measmode] Display\\Scaling=yes: ") + l.wholeNumber.arg(0).arg(1)}));
        EXPECT_EQ(recorder->boxes[0].caption, window->windowTitle());

        // The discard fills the list anew from the same store: no second box.
        recorder->msgBoxAnswers = {vbYes};
        ASSERT_FALSE(window->cmdDelete->isHidden());
        QTest::mouseClick(window->cmdDelete, Qt::LeftButton);
        // Two boxes are the one from the start and the discard question; a third would mean that
        // filling the list had reported the values again.
        EXPECT_EQ(recorder->boxes.size(), 2) << int(l.index);
        EXPECT_EQ(window->rowCount(), 2);
        window.reset();
    }
}

TEST_F(Store, TheBoxIsLeftToTheInstanceThatShowsItsWindow)
{
    WriteText(kSetting0, QStringLiteral("Mode"), QStringLiteral("six"));
    open();
    // The box of the normal start, to be repeated or held back by the direct calls below.
    ASSERT_EQ(recorder->boxes.size(), 1);
    // Another instance shows its window already: this one ends without a window, and without a box.
    plotTunerState().lngOtherInstance = 1;
    sub_RegistryTellUnusableValues();
    EXPECT_EQ(recorder->boxes.size(), 1);
    plotTunerState().lngOtherInstance = 0;
    // The list of unusable values is still there after it has been shown, so another call shows
    // the box again. Held back or not, calling does not use the list up.
    sub_RegistryTellUnusableValues();
    EXPECT_EQ(recorder->boxes.size(), 2);
}

TEST_F(Store, MoreThanTwelveValuesListTwelveAndCountTheRest)
{
    plotTunerState().bytLanguage = 1;
    QList<StoredStation> stations;
    // Stations with serial numbers 1001 to 1015, so that each one gets a row and its address is
    // read.
    for (int n = 1; n <= 15; ++n)
        stations.append({QString::number(1000 + n), QStringLiteral("P%1").arg(n)});
    WriteStations(1, 0, stations);
    // Written after the stations, because it replaces the address that WriteStations stored. Each
    // text has its number, which shows below where the list is cut.
    for (int n = 1; n <= 15; ++n)
        WriteText(kDevices + QStringLiteral("\\%1").arg(n), QStringLiteral("Address"), QStringLiteral("x%1").arg(n));
    open();
    ASSERT_EQ(recorder->boxes.size(), 1);
    const QStringList lines = recorder->boxes[0].text.split(kLineBreak);
    // Header, twelve values and the closing line make 14. Index 12 is therefore the twelfth value,
    // and the closing line counts the other 15 - 12 = 3.
    ASSERT_EQ(lines.size(), 1 + 12 + 1);
    EXPECT_TRUE(lines[12].startsWith(QStringLiteral("[Measmode] Devices\\12\\Address=x12: ")))
        << lines[12].toStdString();
    EXPECT_EQ(lines[13], QStringLiteral("... and 3 more values."));
}

TEST_F(Store, StoredModeZeroIsKeptAndSavedAsIs)
{
    // 0 lies within the accepted range from 0 to 255, so it is not replaced by mode 1 as a missing
    // or unusable value is.
    WriteLong(kSetting0, QStringLiteral("Mode"), 0);
    WriteLong(kDisplay, QStringLiteral("Scaling"), 0);
    open();
    EXPECT_EQ(plotTunerState().bytLayoutMode, 0);
    EXPECT_FALSE(window->chkShowScaling->isChecked());
    // Mode 0 arranges no field, so the window shows none of the eight.
    for (int k = 1; k <= kFieldCount; ++k)
        EXPECT_TRUE(field(k)->isHidden());
    fkt_RegistrySaveLayout(*window);
    EXPECT_EQ(StoredValue(kSetting0, QStringLiteral("Mode")), QStringLiteral("0"));
    EXPECT_EQ(StoredValue(kDisplay, QStringLiteral("Scaling")), QStringLiteral("0"));
}

TEST_F(Store, OkAfterChoosingMode4StoresTheLayoutAndCancelAndCloseBoxLeaveTheFile)
{
    WritePressStore();
    // Pending values must be on disk before the bytes are read, or the later comparison would see
    // them arrive and take it for a write by the window.
    registryStore().sync();
    const QByteArray before = tormelle::test::readFile(StoreFilePath());
    ASSERT_FALSE(before.isEmpty());

    // The window is really shown, since the checks after the buttons ask whether it is still
    // visible.
    open().show();
    QTest::mouseClick(window->findChild<QRadioButton*>(QStringLiteral("opt2_2")), Qt::LeftButton);
    // The four fields form two rows of two with a gap of 100 between them: 100 + 3818 + 100 = 4018
    // for the second column and 200 + 1698 + 100 = 1998 for the second row.
    const TwipsPlace expected[4] = {{100, 200, 3818, 1698}, {4018, 200, 3818, 1698}, {100, 1998, 3818, 1698},
                                    {4018, 1998, 3818, 1698}};
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(Place(field(k)), expected[k - 1]) << k;
    for (int k = 5; k <= 8; ++k)
        EXPECT_TRUE(field(k)->isHidden()) << k;
    // The station on field 3 stays placed when the mode changes from 6 to 4, so there is still
    // something to discard.
    EXPECT_FALSE(window->cmdDelete->isHidden());

    QTest::mouseClick(window->cmdQuit, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    // Compares the bytes of the file, which also catches a rewrite with the same values in another
    // form.
    EXPECT_EQ(tormelle::test::readFile(StoreFilePath()), before);

    open().show();
    // Changes something first, so that closing the window has a difference it could wrongly save.
    QTest::mouseClick(window->chkShowScaling, Qt::LeftButton);
    window->close();
    EXPECT_EQ(tormelle::test::readFile(StoreFilePath()), before);

    // The mode chosen before was dropped with Cancel, so it is chosen again in a new window before
    // accepting.
    open().show();
    QTest::mouseClick(window->findChild<QRadioButton*>(QStringLiteral("opt2_2")), Qt::LeftButton);
    QTest::mouseClick(window->cmdOk, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(StoredValue(kSetting0, QStringLiteral("Mode")), QStringLiteral("4"));
    EXPECT_EQ(StoredValue(kSetting0, QStringLiteral("Device1")), QStringLiteral("3"));
    // The second row is Press 3 with 5 as second hardware number, unplaced and therefore 0. Only
    // two rows exist, so no Device3 is written.
    EXPECT_EQ(StoredValue(kSetting0, QStringLiteral("Device2")), QStringLiteral("0"));
    EXPECT_EQ(StoredValue(kSetting0, QStringLiteral("Device3")), QStringLiteral("<none>"));
    EXPECT_EQ(StoredValue(kDisplay, QStringLiteral("Changed")), QStringLiteral("1"));
    EXPECT_EQ(StoredValue(kSettings, QStringLiteral("MeasMultigraphDisplay")), QStringLiteral("1"));
}

TEST_F(Store, DiscardAnsweredNoChangesNothingAndYesFreesEveryFieldWithoutWriting)
{
    WritePressStore();
    open();
    // Taken before the first click, to show at the end that discarding changes the window and
    // leaves the store alone.
    const QString storeBefore = StoredValue(kSetting0, QStringLiteral("Device1"));

    // The answer has to be queued before the click, because the question is asked and answered
    // inside it.
    recorder->msgBoxAnswers = {vbNo};
    QTest::mouseClick(window->cmdDelete, Qt::LeftButton);
    ASSERT_EQ(recorder->boxes.size(), 1);
    EXPECT_EQ(recorder->boxes[0].text,
              QStringLiteral("Do you really want to discard the current station mappings?"));
    EXPECT_EQ(recorder->boxes[0].caption, QStringLiteral("Discard station mappings?"));
    EXPECT_EQ(recorder->boxes[0].style, vbYesNo | vbQuestion);
    EXPECT_TRUE(window->fieldTaken(3));
    EXPECT_EQ(window->rowIcon(1), kIconFirstBadge + 2);

    recorder->msgBoxAnswers = {vbYes};
    // Disabled by hand so that the check below can tell whether discarding switches the button on
    // again.
    window->cmdOk->setEnabled(false);
    QTest::mouseClick(window->cmdDelete, Qt::LeftButton);
    for (int k = 1; k <= kFieldCount; ++k) {
        EXPECT_EQ(field(k)->text(), QString::number(k));
        EXPECT_EQ(BackColor(field(k)), kOleButtonFace);
        EXPECT_EQ(window->imgStation[static_cast<size_t>(k - 1)]->pictureIndex(), 0);
    }
    // Both stations remain listed; they lose their badge and get the kind icon back.
    EXPECT_EQ(window->rowCount(), 2);
    EXPECT_EQ(window->rowIcon(1), kIconStation);
    EXPECT_TRUE(window->cmdDelete->isHidden());
    EXPECT_TRUE(window->cmdOk->isEnabled());
    // Discarding frees the fields but keeps the arrangement: mode 6 was stored and stays chosen.
    EXPECT_EQ(plotTunerState().bytLayoutMode, 6);
    // The positions in the store remain until the layout is accepted, so Cancel can still bring
    // them back.
    EXPECT_EQ(StoredValue(kSetting0, QStringLiteral("Device1")), storeBefore);
}

TEST_F(Store, CustomerEditionShowsIconElevenAndItsLogo)
{
    WriteStations(1, 0, {{QStringLiteral("1"), QStringLiteral("A"), QString(), QStringLiteral("12,5,7")},
                         {QStringLiteral("2"), QStringLiteral("B"), QString(), QStringLiteral("12,,7")}});
    // The root named here selects the customer edition. Without it, the first station with its 5
    // would show the variant icon.
    sub_MainReadCommandLine(QStringLiteral("/Language=1 /RegRoot=Ostvale\\Tormelle4720"));
    // The customer root is served by the same store in these tests.
    open();
    EXPECT_EQ(window->rowIcon(1), kIconCustomer);
    // The second station has no second hardware number, so even this edition gives it the plain
    // icon.
    EXPECT_EQ(window->rowIcon(2), kIconStation);
    // QIcon has no comparison operator, so both icons are drawn at the same size and compared as
    // images.
    EXPECT_EQ(window->windowIcon().pixmap(16).toImage(), QIcon(ProgramIcon16(2)).pixmap(16).toImage());
}

TEST_F(Store, EnglishTextsAndTheBuiltInTitleOfColumn7)
{
    plotTunerState().bytLanguage = 1;
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Configure multi channel presentation"));
    EXPECT_EQ(window->fraPresentation->title(), QStringLiteral("Graphic rendition"));
    EXPECT_EQ(window->fraFrame->title(), QStringLiteral("Station mapping"));
    EXPECT_EQ(window->chkShowScaling->text(), QStringLiteral("Show axis scaling"));
    EXPECT_EQ(window->labNote->text(), QStringLiteral("Move the stations per drag & drop from device list to position fields!"));
    EXPECT_EQ(window->labChannel8->text(), QStringLiteral("8-Channel:"));
    EXPECT_EQ(window->cmdOk->text(), QStringLiteral("Accept"));
    EXPECT_EQ(window->cmdQuit->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(window->cmdDelete->toolTip(), QStringLiteral("Discard all station mappings!"));
    const QTreeWidgetItem* header = window->lvwDeviceList->headerItem();
    // The icon column has no title. Header texts count from 0, so index 6 is column 7.
    EXPECT_TRUE(header->text(0).isEmpty());
    EXPECT_EQ(header->text(1), QStringLiteral("Address"));
    EXPECT_EQ(header->text(5), QStringLiteral("Group name"));
    EXPECT_EQ(header->text(6), QStringLiteral("TormParameter"));
    EXPECT_EQ(window->windowIcon().pixmap(32).toImage(), QIcon(BuiltInWindowIcon()).pixmap(32).toImage());
    EXPECT_TRUE(window->timFormState->isActive());
    // The timer drives the check for attention, once a second from the moment the texts are
    // loaded.
    EXPECT_EQ(window->timFormState->interval(), 1000);
}

TEST_F(Store, GermanTextsAndPlaces)
{
    plotTunerState().bytLanguage = 0;
    open();
    EXPECT_EQ(window->labNote->text(),
              QStringLiteral("Verschieben der Station(en) per Drag & Drop aus der Geräteliste auf die Positionsfelder!"));
    EXPECT_EQ(window->labChannel2->text(), QStringLiteral("2-Kanal:"));
    EXPECT_EQ(window->lvwDeviceList->headerItem()->text(4), QStringLiteral("Stationsname"));
    EXPECT_EQ(ForeColor(window->labNote), kOleBlue);
    EXPECT_EQ(BackColor(window->fraSetting), kOleGrey);
    // Places are left, top, width and height in twips, while the window size further down is in
    // pixels.
    EXPECT_EQ(Place(window->fraSetting), (TwipsPlace{180, 2580, 7935, 3795}));
    EXPECT_EQ(Place(window->cmdHelp), (TwipsPlace{10020, 6780, 375, 375}));
    EXPECT_EQ(window->size(), QSize(701, 483));
}

TEST_F(Store, HelpOpensPage5020OfTheHelpFileAndWithoutOneNothing)
{
    const QString folder = tormelle::test::tempRoot() + QStringLiteral("/Help");
    // The help file named on the command line is not opened itself: its name without the extension
    // is the folder that holds the pages, here Help00 for Help00.chm.
    tormelle::test::writeTempFile(QStringLiteral("Help/Help00/5020.html"), "<html></html>");
    tormelle::test::UrlCatcher catcher;
    // Catches file addresses that the program passes to QDesktopServices, so that no browser opens
    // and the address can be checked.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    sub_MainReadCommandLine(QStringLiteral("/Language=0 /RegRoot=Quarvel\\Tormelle4720 /HelpFile=") + folder +
                            QStringLiteral("/Help00.chm"));
    open();
    QTest::mouseClick(window->cmdHelp, Qt::LeftButton);
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].toLocalFile(), folder + QStringLiteral("/Help00/5020.html"));

    // Drops the help file from the program state while the window stays open; the button must look
    // at the state at each click and now do nothing.
    resetPlotTunerState();
    sub_MainReadCommandLine(QString());
    QTest::mouseClick(window->cmdHelp, Qt::LeftButton);
    EXPECT_EQ(catcher.urls.size(), 1);
    // The catcher is a local object, so the handler must be taken away before it is destroyed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

TEST_F(Store, TimerAsksForAttentionOnlyWhileTheWindowIsNotInFront)
{
    open().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QWidget other;
    other.show();
    // Puts another window of this process in front, which stands for the user working elsewhere.
    QApplication::setActiveWindow(&other);
    // Calls the timer's handler directly, so the test does not have to wait for the one-second
    // interval.
    window->timFormState_Timer();
    EXPECT_EQ(window->attentionRequests(), 1);
    QApplication::setActiveWindow(window.get());
    window->timFormState_Timer();
    // Still 1: with the window in front the handler adds no request.
    EXPECT_EQ(window->attentionRequests(), 1);
}


// A store file that cannot be read whole (here a pipe at its name, and a file of garbage): PlotTuner
// opens (the pipe held it for good), with an empty station list, and says why in its language (it said
// nothing).
TEST_F(Store, AStoreThatCannotBeReadIsToldAtTheStart)
{
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        plotTunerState().bytLanguage = static_cast<uint8_t>(language);
        // The expected texts further down are looked up in this process, so the offset must match
        // the language of the window.
        intTextOffset() = language == 0 ? kTextOffsetGerman : kTextOffsetEnglish;
        for (const bool pipe : {true, false}) {
            registryStore().reset();
            const QString path = StoreFilePath();
            registryStore().reset();
            QFile::remove(path);
            std::unique_ptr<tormelle::test::NotAFile> thing;
            // The pipe would block a reader that simply opens it, since nobody writes to it. The
            // other case is a regular file without settings in it; its length of 10 is given
            // because the data ends in two zero bytes, which a plain C string would lose.
            if (pipe)
                thing = std::make_unique<tormelle::test::NotAFile>(path, tormelle::test::NotAFileKind::Fifo);
            else
                tormelle::test::writeTempFile(QDir(tormelle::test::tempRoot()).relativeFilePath(path), QByteArray("\x89PNG\r\n\x1a\n\0\0", 10));
            recorder->boxes.clear();
            open();
            EXPECT_EQ(window->rowCount(), 0);
            ASSERT_EQ(recorder->boxes.size(), 1);
            const QString text = recorder->boxes[0].text;
            // Only the first 20 characters are compared with the expected message, as the reason
            // that follows depends on the case; the path is checked on its own.
            EXPECT_TRUE(text.startsWith(TextWith(9853, QDir::toNativeSeparators(path)).left(20))) << text.toStdString();
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(path))) << text.toStdString();
            // Just the pipe has a fixed reason to compare with. The second check makes sure the
            // program did not hang on opening it.
            if (pipe) {
                EXPECT_TRUE(text.contains(fkt_FileOpenProblemText(FileOpenProblem::NotAFile))) << text.toStdString();
                EXPECT_FALSE(thing->readerWaited());
            }
            window.reset();
            // The pipe's owner is released before the path is removed, so the next round can put
            // something else at that name.
            thing.reset();
            QFile::remove(path);
            // Removes copies named after the store with ".damaged-" added, so that no round leaves
            // files behind for the next.
            for (const QString& copy : QDir(QFileInfo(path).absolutePath()).entryList({QFileInfo(path).fileName() + QStringLiteral(".damaged-*")}))
                QFile::remove(QFileInfo(path).absolutePath() + QLatin1Char('/') + copy);
        }
    }
}
