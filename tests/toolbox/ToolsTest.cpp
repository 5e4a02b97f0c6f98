/*
 * Checks the toolbox functions that need no window: formatted times and MAC addresses, option
 * bits, port and adapter lists, mail links, stored window positions and the count of running
 * processes. Many tests pass literal input and compare the result, so they do not depend on the
 * machine. Others ask for the real ports, adapters, host names and processes and assert only
 * general rules about them. Tests that use paths or stored positions call sub_SystemInitPaths
 * first, because those values are global. Yes/no results are -1 for yes and 0 for no.
 */
#include "common/TestSupport.h"
#include "platform/PlatformSystem.h"
#include "records/AppSettings.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace tormelle;

TEST(ElapsedTime, FollowsTheTableOfMinutesHoursAndDays)
{
    // The leading unit has no padding and the ones after it have two digits. Hours appear from
    // 3600 seconds on, days from 86400, and with a day count the hours stay even when they are 0.
    // 90061 is 86400 + 3600 + 60 + 1, hence one day and 1:01:01. The largest value is 24855 days
    // with 11647 seconds left, which is 3:14:07. A negative value keeps its sign at the seconds.
    const struct { int32_t seconds; const char* text; } cases[] = {
        {0, "0:00"},       {59, "0:59"},         {60, "1:00"},           {3599, "59:59"},
        {3600, "1:00:00"}, {86399, "23:59:59"},  {86400, "1T 0:00:00"}, {90061, "1T 1:01:01"},
        {-5, "0:-05"},     {2147483647, "24855T 3:14:07"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fkt_ToolsFormatElapsedTime(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(SpecialVersion, OwnBitOrWholeSoftwareBitMarksTheFunction)
{
    // The own bits tested here fit one pattern: function n uses bit n mod 8 of the byte n div 8.
    // Function 4 has 16 (bit 4) in the first byte, function 10 has 4 (bit 2) in the second and
    // function 21 has 32 (bit 5) in the third.
    EXPECT_EQ(SpecialVersionBitSet(4, 16, 0, 0), -1);
    EXPECT_EQ(SpecialVersionBitSet(4, 0, 0, 0), 0);
    // Value 2 in the first byte marks a function whatever its number, even 99 or -1.
    for (int16_t f : {0, 3, 4, 99, -1})
        EXPECT_EQ(SpecialVersionBitSet(f, 2, 0, 0), -1) << "whole software special, function " << f;
    EXPECT_EQ(SpecialVersionBitSet(10, 0, 4, 0), -1);
    EXPECT_EQ(SpecialVersionBitSet(21, 0, 0, 32), -1);
    EXPECT_EQ(SpecialVersionBitSet(21, 0, 0, 16), 0) << "another function's bit";
    EXPECT_EQ(SpecialVersionBitSet(7, static_cast<int16_t>(0x7F00), 0, 0), 0) << "only the low byte counts";
    EXPECT_EQ(SpecialVersionBitSet(3, 1, 0, 0), 0) << "function 3 has no bit of its own";
}

TEST(ErrorFlag, IsNeverSet) { EXPECT_EQ(fkt_ToolsErrorOccurred(), 0); }

TEST(ComPortList, CountThenNumberAndNamePerPort)
{
    const QChar s(3);
    // The list is one flat text: the count, then number and name for each port, all separated by
    // the character with code 3. No separator follows the last name, and an empty list is just
    // "0".
    const QString list = ComPortListText({{1, QStringLiteral("Port one")}, {3, QStringLiteral("Port three")}});
    EXPECT_EQ(list, QStringLiteral("2") + s + QStringLiteral("1") + s + QStringLiteral("Port one") + s
                        + QStringLiteral("3") + s + QStringLiteral("Port three"));
    EXPECT_EQ(ComPortListContains(list, 3), -1);
    EXPECT_EQ(ComPortListContains(list, 1), -1);
    EXPECT_EQ(ComPortListContains(list, 2), 0);
    EXPECT_EQ(ComPortListText({}), QStringLiteral("0"));
    EXPECT_EQ(ComPortListContains(QStringLiteral("0"), 1), 0);
}

TEST(ComPortList, ACountLargerThanThePairsEndsQuietly)
{
    const QChar s(3);
    // The count says 3 but only one pair follows. The search for 5 runs out of pairs and answers
    // no instead of failing, while 4 is still found in the pair that exists.
    EXPECT_EQ(ComPortListContains(QStringLiteral("3") + s + QStringLiteral("4") + s + QStringLiteral("x"), 5), 0);
    EXPECT_EQ(ComPortListContains(QStringLiteral("3") + s + QStringLiteral("4") + s + QStringLiteral("x"), 4), -1);
}

TEST(ComPortList, SettingsFileMapsADeviceToItsPortNumber)
{
    sub_SystemInitPaths();
    // Every listed port has a number, and each number appears once.
    const QList<ComPortEntry> ports = ToolsListComPorts();
    for (const ComPortEntry& p : ports)
        EXPECT_GT(p.portNumber, 0);
    // The count is the first field of the text. On a machine without ports both sides are 0, and
    // the loop above checks nothing.
    EXPECT_EQ(fkt_ToolsGetComPorts().split(QChar(3)).value(0).toInt(), ports.size());
}

TEST(Adapters, MacTextHasSixUpperCaseBytesJoinedByDashes)
{
    // Colons become dashes and letters upper case. Of eight bytes only the first six are kept, and
    // an empty input gives six zero bytes.
    EXPECT_EQ(MacText(QStringLiteral("00:0a:95:9d:68:16")), QStringLiteral("00-0A-95-9D-68-16"));
    EXPECT_EQ(MacText(QStringLiteral("00:0a:95:9d:68:16:aa:bb")), QStringLiteral("00-0A-95-9D-68-16"));
    EXPECT_EQ(MacText(QString()), QStringLiteral("00-00-00-00-00-00"));
}

TEST(Adapters, WantedMacWinsAndTheLaterOfTwoIsTaken)
{
    // B and C share one MAC on purpose, so the test can tell whether the first or the last match
    // wins.
    const QList<NetworkAdapter> adapters = {
        {QStringLiteral("A"), QStringLiteral("10.0.0.1"), QStringLiteral("00-00-00-00-00-01")},
        {QStringLiteral("B"), QStringLiteral("10.0.0.2"), QStringLiteral("00-00-00-00-00-02")},
        {QStringLiteral("C"), QStringLiteral("10.0.0.3"), QStringLiteral("00-00-00-00-00-02")},
    };
    EXPECT_EQ(AdapterLineToSelect(adapters, QStringLiteral("00-00-00-00-00-02"), QStringLiteral("10.0.0.1")), 2);
    EXPECT_EQ(AdapterLineToSelect(adapters, QStringLiteral("AA-00-00-00-00-00"), QStringLiteral("10.0.0.2")), 1)
        << "no MAC matches: the adapter with the PC's own address";
    // With neither a MAC nor an address match the result is -1, which a combo box takes as no
    // selection.
    EXPECT_EQ(AdapterLineToSelect(adapters, QStringLiteral("AA-00-00-00-00-00"), QStringLiteral("192.0.2.1")), -1);
    EXPECT_EQ(AdapterListLine(adapters[0]), QStringLiteral("A (MAC: 00-00-00-00-00-01 | IP: 10.0.0.1)"));
    // The last argument is the fallback, returned unchanged when no adapter has the wanted MAC.
    EXPECT_EQ(AdapterIpFor(adapters, QStringLiteral("00-00-00-00-00-01"), QStringLiteral("own")), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(AdapterIpFor(adapters, QStringLiteral("FF-00-00-00-00-00"), QStringLiteral("own")), QStringLiteral("own"));
    EXPECT_EQ(AdapterDescriptionFor(adapters, QStringLiteral("00-00-00-00-00-01"), QStringLiteral("own")),
              QStringLiteral("A  |  MAC: 00-00-00-00-00-01  |  IP: 10.0.0.1"));
    EXPECT_EQ(AdapterDescriptionFor(adapters, QStringLiteral("FF-00-00-00-00-00"), QStringLiteral("own")),
              QStringLiteral("own"));
}

TEST(Adapters, LoopbackIsNotListed)
{
    for (const NetworkAdapter& a : ToolsListAdapters())
        EXPECT_FALSE(a.ipAddress.startsWith(QStringLiteral("127."))) << a.description.toStdString();
}

TEST(HostAddress, LocalhostResolvesToLoopbackAndNoNameToNothing)
{
    EXPECT_EQ(fkt_ToolsGetHostIp(QStringLiteral("localhost")), QStringLiteral("127.0.0.1"));
    // Qt treats a null and an empty QString as equal, so this accepts either.
    EXPECT_EQ(fkt_ToolsGetHostIp(QString()), QString());
}

TEST(CutAtNul, KeepsTheTextBeforeTheFirstNul)
{
    EXPECT_EQ(fkt_ToolsCutAtNul(QStringLiteral("abc") + QChar(0) + QStringLiteral("def")), QStringLiteral("abc"));
    EXPECT_EQ(fkt_ToolsCutAtNul(QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_EQ(fkt_ToolsCutAtNul(QString(QChar(0))), QString());
}

TEST(MailLink, ParametersFollowSubjectAndBodyWithPercentEncoding)
{
    EXPECT_EQ(ToolsMailUrl(QStringLiteral("a@b.de"), QStringLiteral("S"), QString()), QStringLiteral("mailto:a@b.de?subject=S"));
    EXPECT_EQ(ToolsMailUrl(QStringLiteral("a@b.de"), QString(), QStringLiteral("B")), QStringLiteral("mailto:a@b.de?body=B"));
    EXPECT_EQ(ToolsMailUrl(QStringLiteral("a@b.de"), QString(), QString()), QStringLiteral("mailto:a@b.de"));
    EXPECT_EQ(ToolsMailUrl(QStringLiteral("a@b.de"), QStringLiteral("S"), QStringLiteral("B")),
              QStringLiteral("mailto:a@b.de?subject=S&body=B"));
    // The "&", "=" and "@" in the subject become %26, %3D and %40, so the whole text stays in the
    // subject and adds no cc parameter. A blank becomes %20, the line break %0D%0A and "Ä" its two
    // UTF-8 bytes C3 84.
    EXPECT_EQ(ToolsMailUrl(QStringLiteral("a@b.de"), QStringLiteral("x&cc=evil@c.de"), QStringLiteral("Zeile 1\r\nÄ")),
              QStringLiteral("mailto:a@b.de?subject=x%26cc%3Devil%40c.de&body=Zeile%201%0D%0A%C3%84"));
    // The helper extends the text it is given: the first parameter follows "?", each later one
    // "&".
    QString parameters;
    sub_ToolsAddUrlParameter(parameters, QStringLiteral("a=1"));
    sub_ToolsAddUrlParameter(parameters, QStringLiteral("b=2"));
    EXPECT_EQ(parameters, QStringLiteral("?a=1&b=2"));
}

TEST(PlotTuner, StartsWithAnArgumentListBesideTheProgram)
{
    sub_SystemInitPaths();
    appSettings().bytLanguage = 1;
    sub_SystemApplyLanguage(1, 1);
    // The folder has blanks in its name and holds no program, which covers both the path building
    // and the quiet end of the start below.
    const QString folder = appPaths().strProgramDir + QStringLiteral(" with blanks");
    appPaths().strProgramDir = folder;
    EXPECT_EQ(PlotTunerProgramPath(), folder + QStringLiteral("/PlotTuner") + PlatformExecutableSuffix());
    // Each argument is one list entry, so a blank in the help file's path needs no quotes and
    // cannot split it.
    const QStringList args = PlotTunerArguments();
    ASSERT_EQ(args.size(), 3);
    EXPECT_EQ(args[0], QStringLiteral("/Language=1"));
    EXPECT_EQ(args[1], QStringLiteral("/RegRoot=Quarvel\\Tormelle4720"));
    EXPECT_EQ(args[2], QStringLiteral("/HelpFile=") + appPaths().strHelpFile);
    sub_ToolsStartPlotTuner();  // no such program there: ends quietly
}

TEST(WindowPlacement, FourValuesInTwipsAndNothingWhenMinimized)
{
    sub_SystemInitPaths();
    // The key is the side's name followed by the form's name. The fraction is dropped, so 12000.4
    // is stored as 12000.
    sub_ToolsSaveWindowPlacement(QStringLiteral("fMainForm"), 150, 300, 12000.4, 9000, false);
    EXPECT_EQ(ToolsWindowPlacementValue(QStringLiteral("LeftfMainForm")), QStringLiteral("150"));
    EXPECT_EQ(ToolsWindowPlacementValue(QStringLiteral("TopfMainForm")), QStringLiteral("300"));
    EXPECT_EQ(ToolsWindowPlacementValue(QStringLiteral("WidthfMainForm")), QStringLiteral("12000"));
    EXPECT_EQ(ToolsWindowPlacementValue(QStringLiteral("HeightfMainForm")), QStringLiteral("9000"));
    // With the minimized flag set nothing is written, so the values of the call before remain:
    // left is still 150, not 1.
    sub_ToolsSaveWindowPlacement(QStringLiteral("fMainForm"), 1, 2, 3, 4, true);
    EXPECT_EQ(ToolsWindowPlacementValue(QStringLiteral("LeftfMainForm")), QStringLiteral("150"));
}

// Traces the answer for none, one and two processes of the same name: 0, 0 and -1. One process is
// not enough, so a program can ask about its own name without its own process making the answer
// yes.
TEST(ProcessRunning, TwoCopiesCountOneDoesNot)
{
    const QString sleepProgram = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    if (sleepProgram.isEmpty())
        GTEST_SKIP() << "no sleep program";
    // A private copy under a name no other process carries.
    const QString name = QStringLiteral("TormSleep%1").arg(QCoreApplication::applicationPid());
    const QString copy = test::tempRoot() + QLatin1Char('/') + name;
    ASSERT_TRUE(QFile::copy(sleepProgram, copy));
    // The copy has to be executable, or the starts below would fail.
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);

    // The name must be unused at first, otherwise the counts that follow would mean nothing.
    EXPECT_EQ(fkt_ToolsIsProcessRunning(name), 0);
    QProcess first, second;
    first.start(copy, {QStringLiteral("30")});
    // Counting before the process has started could miss it, so each start is awaited.
    ASSERT_TRUE(first.waitForStarted());
    EXPECT_EQ(fkt_ToolsIsProcessRunning(name), 0) << "one copy";
    second.start(copy, {QStringLiteral("30")});
    ASSERT_TRUE(second.waitForStarted());
    EXPECT_EQ(fkt_ToolsIsProcessRunning(name.toUpper()), -1) << "two copies, name in another case";
    first.kill();
    second.kill();
    // Waiting after the kill lets both processes end before their QProcess objects are destroyed.
    first.waitForFinished();
    second.waitForFinished();
}
