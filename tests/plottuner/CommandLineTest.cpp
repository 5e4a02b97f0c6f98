// The command line of the chart-settings program, its texts and the arguments the main program
// passes.

#include "PlotTunerTestSupport.h"

#include "plottuner/modCommandLine.h"
#include "plottuner/modResText.h"
#include "records/AppSettings.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modTools.h"

using namespace tormelle;
using namespace tormelle::plottuner;
using namespace tormelle::plottuner::test;

namespace {

// One command line and the state it must leave behind. The name becomes part of the test name, so
// it has to be unique and without blanks or signs.
struct CommandLineCase {
    const char* name;
    QString commandLine;
    uint8_t language;
    QString devices;
    QString display;
    QString settings;
    bool customer;
    uint8_t windowIcon;
    QString helpFile;
};

std::vector<CommandLineCase> CommandLineCases()
{
    // The registry paths are "Software\" plus the root plus a fixed tail:
    // /RegRoot=Quarvel\Tormelle4720 gives Software\Quarvel\Tormelle4720\Settings. Without /RegRoot
    // the default paths and the built-in icon stay. Language 0 is kept, while 2 or no language
    // switch gives 1. /HelpFile= takes the rest of the line, blanks included, so
    // "/HelpFile=/opt/help/Help01.chm /Language=0" puts the language switch into the file name and
    // still sets language 0.
    const QString root = QStringLiteral("Software\\Quarvel\\Tormelle4720");
    // Only this exact spelling turns on the customer edition and its icon. In lower case the word
    // still goes into the paths, but the edition and icon stay the standard ones.
    const QString ostvale = QStringLiteral("Software\\Ostvale\\Tormelle4720");
    return {
        {"GermanWithHelpFileWithBlank",
         QStringLiteral("/Language=0 /RegRoot=Quarvel\\Tormelle4720 /HelpFile=C:\\Program Files\\Help\\Help00.chm"), 0,
         root + QStringLiteral("\\Measmode\\Devices"), root + QStringLiteral("\\Measmode\\Display"),
         root + QStringLiteral("\\Settings"), false, kWindowIconMaker, QStringLiteral("C:\\Program Files\\Help\\Help00.chm")},
        {"AnyOtherLanguageIsEnglish", QStringLiteral("/Language=2 /RegRoot=Quarvel\\Tormelle4720"), 1,
         root + QStringLiteral("\\Measmode\\Devices"), root + QStringLiteral("\\Measmode\\Display"),
         root + QStringLiteral("\\Settings"), false, kWindowIconMaker, QString()},
        {"RootAsFirstWordLeavesTheRootEmpty", QStringLiteral("/RegRoot=Quarvel\\Tormelle4720"), 1,
         QStringLiteral("Software\\\\Measmode\\Devices"), QStringLiteral("Software\\\\Measmode\\Display"),
         QStringLiteral("Software\\\\Settings"), false, kWindowIconMaker, QString()},
        {"CustomerRoot", QStringLiteral("/Language=0 /RegRoot=Ostvale\\Tormelle4720 /HelpFile=h.chm"), 0,
         ostvale + QStringLiteral("\\Measmode\\Devices"), ostvale + QStringLiteral("\\Measmode\\Display"),
         ostvale + QStringLiteral("\\Settings"), true, kWindowIconCustomer, QStringLiteral("h.chm")},
        {"CustomerWordInLowerCaseIsTheStandardEdition", QStringLiteral("/Language=0 /RegRoot=ostvale\\Tormelle4720"), 0,
         QStringLiteral("Software\\ostvale\\Tormelle4720\\Measmode\\Devices"),
         QStringLiteral("Software\\ostvale\\Tormelle4720\\Measmode\\Display"),
         QStringLiteral("Software\\ostvale\\Tormelle4720\\Settings"), false, kWindowIconMaker, QString()},
        {"EmptyCommandLine", QString(), 1, QString::fromLatin1(kDefaultRegDevices),
         QString::fromLatin1(kDefaultRegDisplay), QString::fromLatin1(kDefaultRegSettings), false,
         kWindowIconBuiltIn, QString()},
        {"LanguageSwitchIsCaseSensitive", QStringLiteral("/language=0"), 1, QString::fromLatin1(kDefaultRegDevices),
         QString::fromLatin1(kDefaultRegDisplay), QString::fromLatin1(kDefaultRegSettings), false,
         kWindowIconBuiltIn, QString()},
        {"HelpFileAloneKeepsTheDefaultPaths", QStringLiteral("/HelpFile=/opt/help/Help01.chm /Language=0"), 0,
         QString::fromLatin1(kDefaultRegDevices), QString::fromLatin1(kDefaultRegDisplay),
         QString::fromLatin1(kDefaultRegSettings), false, kWindowIconBuiltIn,
         QStringLiteral("/opt/help/Help01.chm /Language=0")},
    };
}

// gtest finds this by argument lookup, so it has to stand in the namespace of the type. A failure
// then shows the command line instead of the raw bytes of the struct.
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << '"' << c.commandLine.toStdString() << '"'; }

// Uses WithParamInterface because PlotTunerTest already brings in ::testing::Test; TestWithParam
// would add it a second time.
class CommandLine : public PlotTunerTest, public ::testing::WithParamInterface<CommandLineCase> {};

}  // namespace

TEST_P(CommandLine, SetsLanguagePathsEditionIconAndHelpFile)
{
    const CommandLineCase& c = GetParam();
    sub_MainReadCommandLine(c.commandLine);
    const PlotTunerState& s = plotTunerState();
    EXPECT_EQ(s.bytLanguage, c.language);
    EXPECT_EQ(s.strRegDevices, c.devices);
    EXPECT_EQ(s.strRegDisplay, c.display);
    EXPECT_EQ(s.strRegSettings, c.settings);
    EXPECT_EQ(s.blnCustomer, c.customer);
    EXPECT_EQ(s.bytWindowIcon, c.windowIcon);
    EXPECT_EQ(s.strHelpFile, c.helpFile);
    // The reader stores the help file in two places, its own state and the shared application
    // paths, and both must agree.
    EXPECT_EQ(appPaths().strHelpFile, c.helpFile);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, ::testing::ValuesIn(CommandLineCases()),
                         [](const ::testing::TestParamInfo<CommandLineCase>& info) { return info.param.name; });

// A round trip: the arguments built from the main program's settings are joined to one line, and
// the reader must get the same values back from it.
TEST_F(PlotTunerTest, ArgumentsOfTheMainProgramGiveItsRootLanguageAndHelpFile)
{
    appPaths().strMaker = QStringLiteral("Quarvel");
    appPaths().strProductRegName = QStringLiteral("Tormelle4720");
    // The path holds a blank on purpose. It goes through unquoted only because /HelpFile= comes
    // last and the reader takes the rest of the line.
    appPaths().strHelpFile = QStringLiteral("/opt/Tormelle 4720/Help/Help00.chm");
    appSettings().bytLanguage = 0;
    const QString line = PlotTunerCommandLine(PlotTunerArguments());
    EXPECT_EQ(line, QStringLiteral("/Language=0 /RegRoot=Quarvel\\Tormelle4720 /HelpFile=/opt/Tormelle 4720/Help/Help00.chm"));

    sub_MainReadCommandLine(line);
    EXPECT_EQ(plotTunerState().bytLanguage, 0);
    EXPECT_EQ(plotTunerState().strRegDevices, kDevices);
    EXPECT_EQ(plotTunerState().strHelpFile, QStringLiteral("/opt/Tormelle 4720/Help/Help00.chm"));
    // The root is kept on its own as well, without the Measmode or Settings tail.
    EXPECT_EQ(appPaths().strRegRoot, QStringLiteral("Software\\Quarvel\\Tormelle4720"));
}

TEST_F(PlotTunerTest, TextsComeInGermanOrInEnglishAtTheNumberPlus10000)
{
    plotTunerState().bytLanguage = 0;
    // The number is passed by reference and may come back changed: German leaves it as it is,
    // English adds kResEnglishOffset. It is therefore set afresh before the second call.
    int32_t id = kResCaption;
    EXPECT_EQ(fkt_ToolsResText(id), QStringLiteral("Mehrkanaldarstellung konfigurieren"));
    EXPECT_EQ(id, kResCaption);
    // ResText also takes plain constants, so it suits callers that do not need the number actually
    // looked up.
    EXPECT_EQ(ResText(kResOk), QStringLiteral("Übernehmen"));
    EXPECT_EQ(ResText(kResDiscardText),
              QStringLiteral("Möchten Sie wirklich die momentan eingestellten Stations-Zuordnungen verwerfen?"));

    plotTunerState().bytLanguage = 1;
    id = kResCaption;
    EXPECT_EQ(fkt_ToolsResText(id), QStringLiteral("Configure multi channel presentation"));
    EXPECT_EQ(id, kResCaption + kResEnglishOffset);
    EXPECT_EQ(ResText(kResNote), QStringLiteral("Move the stations per drag && drop from device list to position fields!"));
    EXPECT_EQ(ResText(kResColumnHardware), QStringLiteral("TormParameter"));

    // Numbers without a text give an empty text in either language.
    EXPECT_TRUE(ResText(999).isEmpty());
    // With English set the number looked up is 11024, and there is no text at it.
    EXPECT_TRUE(ResText(1024).isEmpty());
    plotTunerState().bytLanguage = 0;
    // German adds nothing, so a number that already lies among the English texts gives the English
    // one.
    EXPECT_EQ(ResText(11000), QStringLiteral("Configure multi channel presentation"));
    EXPECT_TRUE(ResText(5000).isEmpty());
}
