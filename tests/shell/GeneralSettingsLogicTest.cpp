// The general settings dialog's logic without windows: the port lists, the values of its boxes, the
// actions as rows, the question before the interface changes kind, and the measurement-mode
// autostart link (a desktop entry here).

#include "common/TestSupport.h"
#include "measmode/modDataActions.h"
#include "platform/PlatformShell.h"
#include "records/AppSettings.h"
#include "settings/modSettingsFile.h"
#include "shell/LayerWiring.h"
#include "shell/modGeneralSettings.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modText.h"
#include "toolbox/modTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace tormelle;

namespace {

// Settings, paths and the text language are reached through global functions, so SetUp puts them
// back before each test. Without that, a test that resizes the action array or changes a setting
// would decide what the next one sees.
class GeneralSettingsLogic : public ::testing::Test {
protected:
    void SetUp() override
    {
        sub_SystemInitPaths();
        resetAppSettings();
        // The expected captions further down are English literals such as "none" and ",(Comma)",
        // so the text offset has to be English before a test builds a list.
        intTextOffset() = kTextOffsetEnglish;
    }
};

// Builds the list text with the program's own writer, so the tests need not spell out the
// separator. The pairs go in as given, which lets a test hand over COM3 before COM1 and see the
// list come out by number.
QString PortText(const QList<std::pair<int, QString>>& ports)
{
    QList<ComPortEntry> entries;
    for (const auto& [number, name] : ports)
        entries.append(ComPortEntry{number, name});
    return ComPortListText(entries);
}

QStringList Texts(const PortList& list)
{
    QStringList texts;
    for (const PortListEntry& e : list.entries)
        texts << e.text;
    return texts;
}

QList<int> Numbers(const PortList& list)
{
    QList<int> numbers;
    for (const PortListEntry& e : list.entries)
        numbers << e.number;
    return numbers;
}

}  // namespace

TEST_F(GeneralSettingsLogic, RegistryPortsAreListedByNumberWithTheirNames)
{
    const QString ports = PortText({{3, QStringLiteral("USB serial")}, {1, QStringLiteral("Onboard")}});
    const PortList instrument = GeneralSettingsPortList(ports, 1, 2, false);
    EXPECT_EQ(Texts(instrument), (QStringList{"Ehternet", "COM1  -  Onboard", "COM3  -  USB serial"}));
    // The two lists count differently. The instrument's numbers start at 0 for COM1, so COM3 is 2,
    // while the PLC's start at 1, because 0 there means none. Ethernet is -1 in both. The
    // selection is a position in the list, not a port number.
    EXPECT_EQ(Numbers(instrument), (QList<int>{-1, 0, 2}));
    EXPECT_EQ(instrument.selected, 2);
    const PortList plc = GeneralSettingsPortList(ports, 1, 3, true);
    EXPECT_EQ(Texts(plc), (QStringList{"none", "Ehternet", "COM1  -  Onboard", "COM3  -  USB serial"}));
    EXPECT_EQ(Numbers(plc), (QList<int>{0, -1, 1, 3}));
    EXPECT_EQ(plc.selected, 3);
}

TEST_F(GeneralSettingsLogic, WithoutRegistryPortsTheListsOfferCom1ToCom14)
{
    const QString ports = PortText({{3, QStringLiteral("USB serial")}});
    // Two ways lead to the fixed list: a good text with the second argument 0, and the text "0"
    // with that argument 1. Both must give the same entries.
    for (const QString& text : {ports, QStringLiteral("0")}) {
        const PortList instrument = GeneralSettingsPortList(text, text == ports ? 0 : 1, -1, false);
        // Ethernet plus COM1 to COM14 makes 15 entries, and the PLC's "none" makes 16. The size is
        // asserted because the next lines index up to entry 14.
        ASSERT_EQ(instrument.entries.size(), 15u);
        EXPECT_EQ(instrument.entries[1].text, QStringLiteral("COM1"));
        EXPECT_EQ(instrument.entries[14].text, QStringLiteral("COM14"));
        EXPECT_EQ(instrument.entries[14].number, 13);
        EXPECT_EQ(instrument.selected, 0) << "Ethernet";
        const PortList plc = GeneralSettingsPortList(text, 0, 14, true);
        EXPECT_EQ(plc.entries.size(), 16u);
        EXPECT_EQ(plc.entries[15].number, 14);
        EXPECT_EQ(plc.selected, 15);
    }
}

TEST_F(GeneralSettingsLogic, AStoredPortThatIsNotOfferedChoosesTheFirstComPortOrThePlcServer)
{
    const QString ports = PortText({{4, QStringLiteral("A")}, {2, QStringLiteral("B")}});
    // Port 9 matches neither COM2 nor COM4. Both lists then answer position 1, but that is COM2
    // behind Ethernet in the instrument's list and Ethernet behind "none" in the PLC's. A stored 0
    // is a real PLC entry and stays chosen.
    EXPECT_EQ(GeneralSettingsPortList(ports, 1, 9, false).selected, 1);
    EXPECT_EQ(GeneralSettingsPortList(ports, 1, 9, true).selected, 1) << "the PLC list's Ethernet entry";
    EXPECT_EQ(GeneralSettingsPortList(ports, 1, 0, true).selected, 0) << "none";
}

TEST_F(GeneralSettingsLogic, AListTextThatCannotBeReadRaisesAndTellsWhereTheFillingStood)
{
    PortListProgress progress;
    // The text holds the count, then number and name for each port. The second port's number is
    // "x", so reading fails there, after the first port was taken.
    const QString bad = QStringLiteral("2") + kComPortListSeparator + QStringLiteral("1") + kComPortListSeparator
        + QStringLiteral("One") + kComPortListSeparator + QStringLiteral("x") + kComPortListSeparator + QStringLiteral("Two");
    EXPECT_EQ(test::runtimeErrorOf([&] { GeneralSettingsPortList(bad, 1, 0, false, &progress); }), 13);
    // The progress object is filled while the list is built, so it still tells after the raised
    // error which text was read last and that the second port was being read.
    EXPECT_EQ(progress.lastText, QStringLiteral("x"));
    EXPECT_EQ(progress.outer, 2);
    EXPECT_EQ(progress.stage, 0);
}

TEST_F(GeneralSettingsLogic, PortBoxesTakeOnlyPortsFrom1To65535)
{
    // Text that is no whole number or lies outside the range gives the second argument back. Both
    // bounds belong to the range, and blanks around the number are ignored.
    const std::pair<const char*, int32_t> cases[] = {
        {"abc", 8364}, {"0", 8364}, {"-5", 8364}, {"65536", 8364}, {"", 8364}, {"1.5", 8364},
        {"65535", 65535}, {"1", 1}, {" 8000 ", 8000},
    };
    for (const auto& [text, port] : cases)
        EXPECT_EQ(GeneralSettingsPortValue(QString::fromLatin1(text), 8364), port) << text;
    EXPECT_EQ(GeneralSettingsPortValue(QStringLiteral("0"), 4720), 4720);
}

TEST_F(GeneralSettingsLogic, WholeNumbersAndTheBoundsOfTheCurveCounts)
{
    qint64 value = 0;
    // The last text has 20 digits and does not fit into a qint64, so it is refused instead of
    // wrapping round. A sign has to stand directly before its digits.
    for (const char* text : {"abc", "", "1.5", "1e3", "- 3", "99999999999999999999"})
        EXPECT_FALSE(GeneralSettingsWholeNumber(QString::fromLatin1(text), &value)) << text;
    EXPECT_TRUE(GeneralSettingsWholeNumber(QStringLiteral(" -3"), &value));
    EXPECT_EQ(value, -3);
    EXPECT_EQ(GeneralSettingsClamp(25, 1, 20), 20);
    EXPECT_EQ(GeneralSettingsClamp(0, 1, 20), 1);
    // The curve count is stored one higher than it is shown, and the bounds apply after the
    // addition: 99 becomes 100, and -3 becomes -2 and is then raised to 1.
    EXPECT_EQ(GeneralSettingsClamp(99 + 1, 1, 100), 100);
    EXPECT_EQ(GeneralSettingsClamp(19 + 1, 1, 100), 20);
    EXPECT_EQ(GeneralSettingsClamp(-3 + 1, 1, 100), 1);
    EXPECT_EQ(GeneralSettingsListPosition(7, 11, 5), 7);
    // With 11 entries the valid positions run from 0 to 10, so 11 is the first one outside and
    // gives the default 5, as -1 does.
    EXPECT_EQ(GeneralSettingsListPosition(11, 11, 5), 5);
    EXPECT_EQ(GeneralSettingsListPosition(-1, 11, 5), 5);
}

TEST_F(GeneralSettingsLogic, TheDecimalSeparatorIsNamedDirectlyBehindIt)
{
    EXPECT_EQ(GeneralSettingsDecimalSeparatorText(QStringLiteral(",")), QStringLiteral(",(Comma)"));
    EXPECT_EQ(GeneralSettingsDecimalSeparatorText(QStringLiteral(".")), QStringLiteral(".(Point)"));
    EXPECT_EQ(GeneralSettingsDecimalSeparatorText(QStringLiteral("'")), QStringLiteral("'"));
}

TEST_F(GeneralSettingsLogic, OnlyACheckedRowOfEveryResultEveryCycleAndProtocolSavesEveryCycle)
{
    // The fields are checked, selection, sequence, protocol and plug-in path. Selection 0,
    // sequence 1 and protocol 1 on a checked row is the combination that counts, and changing one
    // of the tested fields loses it.
    const ActionRowValues full{true, QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"), QString()};
    EXPECT_TRUE(ActionRowsSaveEveryCycle({full}));
    EXPECT_FALSE(ActionRowsSaveEveryCycle({}));
    ActionRowValues row = full;
    row.checked = false;
    EXPECT_FALSE(ActionRowsSaveEveryCycle({row}));
    row = full;
    row.protocol = QStringLiteral("0");
    EXPECT_FALSE(ActionRowsSaveEveryCycle({row}));
    row = full;
    row.sequence = QStringLiteral("2");
    EXPECT_FALSE(ActionRowsSaveEveryCycle({row}));
    // One full row is enough, even behind a row that does not qualify.
    EXPECT_TRUE(ActionRowsSaveEveryCycle({row, full}));
}

TEST_F(GeneralSettingsLogic, RowsBecomeTheActionsWithAbsolutePathsAndTheirKinds)
{
    // Three entries stand there beforehand, one of them marked, so a count of 2 afterwards shows
    // that the array was replaced and not merely written over from the front.
    sub_DataRedimActions(3);
    appSettings().arrActions[2].Execute = QStringLiteral("stale");
    GeneralSettingsTakeActions({
        {true, QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("1"), QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX)},
        {false, QStringLiteral("2"), QStringLiteral("255"), QStringLiteral("0"), QStringLiteral("\\Plug-In\\Run.exe")},
    });
    const AppSettings& s = appSettings();
    ASSERT_EQ(s.intActionCount(), 2);
    EXPECT_EQ(s.arrActions[0].Active, 1);
    EXPECT_EQ(s.arrActions[0].Selection, 1);
    EXPECT_EQ(s.arrActions[0].Sequence, 3);
    EXPECT_EQ(s.arrActions[0].Protocol, 1);
    EXPECT_EQ(s.arrActions[0].PluginKind, kPluginExportEx);
    EXPECT_EQ(s.arrActions[1].Active, 0);
    EXPECT_EQ(s.arrActions[1].Sequence, 255);
    // A path starting with a backslash is taken from the program folder and its separators become
    // slashes. The plug-in kind is worked out from the path, as the rows carry none.
    EXPECT_EQ(s.arrActions[1].Execute, appPaths().strProgramDir + QStringLiteral("/Plug-In/Run.exe"));
    EXPECT_EQ(s.arrActions[1].PluginKind, kPluginProgram);
    GeneralSettingsTakeActions({});
    EXPECT_EQ(appSettings().intActionCount(), 0);
}

TEST_F(GeneralSettingsLogic, TheInterfaceQuestionComesOnlyWhenTheKindChangesWithInstrumentsListed)
{
    QString message;
    QString caption;
    // The first two arguments are the ports compared, the third is the number of instruments and
    // the fourth the size of the device group. Ports 2 and 0 are both serial, so three instruments
    // raise no question.
    EXPECT_FALSE(GeneralSettingsInterfaceQuestion(2, 0, 3, 0, &message, &caption)) << "serial to serial";
    EXPECT_FALSE(GeneralSettingsInterfaceQuestion(0, -1, 0, 0, &message, &caption)) << "no instruments";
    EXPECT_FALSE(GeneralSettingsInterfaceQuestion(-1, -1, 3, 0, &message, &caption));
    ASSERT_TRUE(GeneralSettingsInterfaceQuestion(0, -1, 2, 0, &message, &caption));
    EXPECT_EQ(caption, QStringLiteral("Device list will be deleted"));
    EXPECT_EQ(message, TextWith(3141, kLineBreak) + kLineBreak + kLineBreak + fkt_SystemGetText(3143) + kLineBreak
                           + kLineBreak + fkt_SystemGetText(3144) + kLineBreak);
    ASSERT_TRUE(GeneralSettingsInterfaceQuestion(-1, 4, 2, 3, &message, &caption));
    EXPECT_EQ(caption, QStringLiteral("Device list and device group will be deleted"));
    EXPECT_TRUE(message.startsWith(TextWith(3147, kLineBreak) + kLineBreak + fkt_SystemGetText(3142) + kLineBreak));
}

TEST_F(GeneralSettingsLogic, TheColourTableNamesEveryColourSettingWithItsStandardValue)
{
    const std::vector<ColourSetting>& colours = GeneralSettingsColours();
    ASSERT_EQ(colours.size(), 12u);
    resetAppSettings();
    // The same index picks the table's row and the settings field, so both must keep the same
    // order. Comparing with freshly reset settings shows a row that points to a field with another
    // standard value.
    for (size_t i = 0; i < colours.size(); ++i)
        EXPECT_EQ(GeneralSettingsColourField(static_cast<int>(i)), colours[i].standard) << colours[i].boxName;
    EXPECT_TRUE(colours[4].hidden);
    EXPECT_EQ(QString::fromLatin1(colours[4].boxName), QStringLiteral("pboColorCursor2"));
}

TEST_F(GeneralSettingsLogic, TheAutostartLinkRunsTheProgramWithAPlus)
{
    EXPECT_EQ(MeasmodeAutostartLinkName(), QStringLiteral("Autostart Tormelle 4720 - Measurement Mode"));
    const QString folder = MeasmodeAutostartFolder();
    EXPECT_EQ(folder, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart"));
    // The link goes into the account's autostart folder. It has to lie below the test root here,
    // or the test would change the account of whoever runs it.
    EXPECT_TRUE(folder.startsWith(test::tempRoot())) << "tests keep to their own folders";
    EXPECT_EQ(fkt_GeneralSettingsCreateAutostartLink(), 1);
    const QString entry = folder + QStringLiteral("/Autostart Tormelle 4720 - Measurement Mode.desktop");
    const QString text = QString::fromUtf8(test::readFile(entry));
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nName=Autostart Tormelle 4720 - Measurement Mode\n")));
    // The plus is an argument of its own, so it stands outside the quoted program path.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=") + DesktopExecArgument(QCoreApplication::applicationFilePath())
                              + QStringLiteral(" +\n")));
    EXPECT_EQ(fkt_GeneralSettingsCreateAutostartLink(), 1) << "a second press writes the link again";
}

TEST(DesktopEntry, ArgumentsAreQuotedByTheDesktopEntryRules)
{
    // Two escapes apply in turn. Quoting puts a backslash before a dollar sign, backtick, quote or
    // backslash, and the entry's text then doubles each backslash, so one backslash in a path ends
    // up as four. A percent sign is doubled.
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/tormelle/Tormelle4720", "/opt/tormelle/Tormelle4720"},
        {"+", "+"},
        {"/opt/my app/T", "\"/opt/my app/T\""},
        {"/a/$HOME/`x`", "\"/a/\\\\$HOME/\\\\`x\\\\`\""},
        {"/a\"b", "\"/a\\\\\"b\""},
        {"/a\\b", "\"/a\\\\\\\\b\""},
        {"/100%/x", "\"/100%%/x\""},
        {"/a;rm -rf ~", "\"/a;rm -rf ~\""},
    };
    for (const auto& [argument, quoted] : cases)
        EXPECT_EQ(DesktopExecArgument(QString::fromUtf8(argument)), QString::fromUtf8(quoted)) << argument;
    // A line break in the program path would start a new line in the entry, so the whole text
    // comes back empty.
    EXPECT_TRUE(DesktopEntryText(QStringLiteral("x"), QStringLiteral("/a\nb"), {}).isEmpty());
    EXPECT_EQ(DesktopEntryText(QStringLiteral("Name"), QStringLiteral("/p/T"), {QStringLiteral("+")}),
              QStringLiteral("[Desktop Entry]\nType=Application\nName=Name\nExec=/p/T +\nTerminal=false\n"));
}

TEST(MachineRegistry, ThirtyTwoBitValuesAreReadLittleEndian)
{
    // The lowest byte comes first, so a 1 in the second byte counts 256. Four ff bytes read as
    // unsigned, not as -1, and a value shorter than four bytes gives an empty text.
    EXPECT_EQ(RegistryDwordText(QByteArray::fromHex("00010000")), QStringLiteral("256"));
    EXPECT_EQ(RegistryDwordText(QByteArray::fromHex("01000000")), QStringLiteral("1"));
    EXPECT_EQ(RegistryDwordText(QByteArray::fromHex("ffffffff")), QStringLiteral("4294967295"));
    EXPECT_EQ(RegistryDwordText(QByteArray::fromHex("0100")), QString());
}

TEST(LayerWiring, TheSettingsFileClassifiesPluginsWithTheDataActionsClassifier)
{
    // The settings file reaches the plug-in classifier through a connection made here, so this
    // call has to come before the types are asked for.
    sub_MainWireLayers();
    EXPECT_EQ(SettingsPluginType(QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX)), kPluginExportEx);
    EXPECT_EQ(SettingsPluginType(QStringLiteral(TEST_PLUGIN_PATH_EXPORT)), kPluginExport);
    EXPECT_EQ(SettingsPluginType(QStringLiteral("ab")), kPluginNone);
}
