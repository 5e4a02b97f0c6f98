// Measurement messages: the two repeat checks, the dropped codes, the list cap and the log lines.

#include "MeasModeTestSupport.h"

#include "measmode/modMeasMessages.h"
#include "records/DeviceSlot.h"
#include "records/MeasModeState.h"
#include "records/MeasStationState.h"
#include "toolbox/AppPaths.h"

#include <QDir>
#include <QFile>

using namespace tormelle;
using namespace tormelle::test;

namespace {

class MeasMessages : public MeasModeTest {
protected:
    void SetUp() override
    {
        MeasModeTest::SetUp();
        AddStation(1, QStringLiteral("10000001"), QStringLiteral("A"));
        AddStation(2, QStringLiteral("10000002"), QStringLiteral("B"));
        RedimMeasStationState(3);
        // Stations 0 and 2 share the first instrument (two group members on one instrument).
        measStationState().arrDevice(0) = 0;
        measStationState().arrDevice(1) = 1;
        measStationState().arrDevice(2) = 0;
        setMeasWindow(&window);
    }
    QStringList Lines() const
    {
        QStringList lines;
        for (const QStringList& row : window.messages)
            lines << row.value(1);
        return lines;
    }
};

}  // namespace

TEST_F(MeasMessages, WithoutTheWindowNothingHappens)
{
    setMeasWindow(nullptr);
    sub_MeasAddMessage(0, 155, QStringLiteral("x"));
    sub_MeasAddMessage(-1, 143, QStringLiteral("y"));
    EXPECT_TRUE(window.messages.isEmpty());
    EXPECT_EQ(measModeState().lngLastMessageCode, 0);
    EXPECT_EQ(deviceList().slot(0).lngLastMessage, 0);
    EXPECT_TRUE(MessageLog().isEmpty());
}

TEST_F(MeasMessages, ANoticeIsAMessageWithTheWindowAndOnlyALogLineWithoutIt)
{
    sub_MeasAddNotice(7706, QStringLiteral("with the window"));
    EXPECT_EQ(Lines(), QStringList{QStringLiteral("[7706] with the window")});
    setMeasWindow(nullptr);
    window.messages.clear();
    sub_MeasAddNotice(7300, QStringLiteral("not started"));
    sub_MeasAddNotice(7300, QStringLiteral("not started"));  // only a repeat
    sub_MeasAddNotice(533, QStringLiteral("never logged"));
    sub_MeasAddNotice(2412, QStringLiteral("shared\r\naddress"));
    EXPECT_TRUE(window.messages.isEmpty());
    const QList<QByteArray> lines = MessageLog().split('\n');
    ASSERT_EQ(lines.size(), 4) << MessageLog().toStdString();
    EXPECT_TRUE(lines[0].endsWith("   [7706] with the window\r"));
    EXPECT_TRUE(lines[1].endsWith("   [7300] not started\r"));
    EXPECT_TRUE(lines[2].endsWith("   [2412] shared address\r"));
    EXPECT_EQ(measModeState().lngLastMessageCode, 2412);
}

// A notice that carries no code of its own (0: a box the unattended program cannot show, a file it
// names) is written like any other; only the same text again is its repeat (every such notice was
// dropped as the repeat of the start's "no message yet").
TEST_F(MeasMessages, ANoticeWithoutACodeIsWrittenUnlessItsTextRepeats)
{
    setMeasWindow(nullptr);
    sub_MeasAddNotice(0, QStringLiteral("first"));
    sub_MeasAddNotice(0, QStringLiteral("first"));  // only a repeat
    sub_MeasAddNotice(0, QStringLiteral("second"));
    sub_MeasAddNotice(7300, QStringLiteral("coded"));
    sub_MeasAddNotice(0, QStringLiteral("second"));  // no repeat: another came between
    const QList<QByteArray> lines = MessageLog().split('\n');
    ASSERT_EQ(lines.size(), 5) << MessageLog().toStdString();
    EXPECT_TRUE(lines[0].endsWith("   [0] first\r"));
    EXPECT_TRUE(lines[1].endsWith("   [0] second\r"));
    EXPECT_TRUE(lines[2].endsWith("   [7300] coded\r"));
    EXPECT_TRUE(lines[3].endsWith("   [0] second\r"));
    setMeasWindow(&window);
    sub_MeasAddNotice(0, QStringLiteral("with the window"));
    sub_MeasAddNotice(0, QStringLiteral("with the window"));
    sub_MeasAddMessage(-1, 0, QStringLiteral("a message"));
    EXPECT_EQ(Lines(), (QStringList{QStringLiteral("[0] with the window"), QStringLiteral("[0] a message")}));
}

TEST_F(MeasMessages, RepeatChecksDropWhatOnlyRepeats)
{
    struct Step { int16_t station; int32_t code; bool shown; const char* why; };
    const Step steps[] = {
        {0, 155, true, "first station message"},
        {0, 155, false, "same code for the same instrument"},
        {2, 155, false, "another member on the same instrument shares the check"},
        {1, 155, true, "another instrument may show the same code"},
        {-1, 155, false, "a mode message with the code just shown"},
        {-1, 143, true, "another mode code"},
        {-1, 143, false, "mode repeat"},
        {0, 533, false, "answer time-out is never shown"},
        {-1, 10054, false, "connection reset is never shown"},
        {0, 156, true, "another code for the instrument"},
        {-1, 143, true, "the mode code again after another message"},
    };
    int shown = 0;
    for (const Step& s : steps) {
        sub_MeasAddMessage(s.station, s.code, QStringLiteral("text"));
        if (s.shown)
            ++shown;
        EXPECT_EQ(window.messages.size(), shown) << s.why;
    }
    EXPECT_EQ(Lines().first(), QStringLiteral("[10000001/155] text"));
    EXPECT_EQ(Lines().at(2), QStringLiteral("[143] text"));
    // A complete answer of the instrument lets the same code through again.
    deviceList().slot(0).lngLastMessage = 0;
    sub_MeasAddMessage(0, 156, QStringLiteral("again"));
    EXPECT_EQ(Lines().last(), QStringLiteral("[10000001/156] again"));
}

TEST_F(MeasMessages, LogLinesEndWithOneCrLfAndJoinLineBreaks)
{
    sub_MeasAddMessage(1, 155, QStringLiteral("Error -7 while sending ready signal."));
    sub_MeasAddMessage(-1, 800, QStringLiteral("first\r\nsecond"));
    EXPECT_EQ(Lines().last(), QStringLiteral("[800] first\r\nsecond"));
    const QList<QByteArray> lines = MessageLog().split('\n');
    ASSERT_EQ(lines.size(), 3);  // two lines and what follows the last line end
    EXPECT_TRUE(lines[0].endsWith("   [10000002/155] Error -7 while sending ready signal.\r"));
    EXPECT_TRUE(lines[1].endsWith("   [800] first second\r"));
    EXPECT_TRUE(lines[2].isEmpty());
    // The date and time in front are the row's text.
    EXPECT_TRUE(lines[0].startsWith(window.messages[0][0].toLocal8Bit()));
}

TEST_F(MeasMessages, AFullListIsEmptiedAlsoByADroppedMessage)
{
    for (int i = 0; i <= kMessageListCap; ++i)
        window.messages.append({QString(), QString()});
    sub_MeasAddMessage(0, 533, QStringLiteral("dropped"));
    EXPECT_TRUE(window.messages.isEmpty());
    for (int i = 0; i <= kMessageListCap; ++i)
        window.messages.append({QString(), QString()});
    sub_MeasAddMessage(0, 155, QStringLiteral("shown"));
    EXPECT_EQ(window.messages.size(), 1);
}

// The log's folder cannot take the file (as on a full disk): the rows are shown all the same, and
// their log lines are held and written, in their order and with their times, before the first line
// the log takes again.
TEST_F(MeasMessages, ALogThatCannotBeWrittenStillShowsTheRowAndGetsItsLinesOnceItCan)
{
    // The settings folder's place is taken by a file: the log cannot be created.
    const QString folder = appPaths().strSettingsDir;
    QDir(folder).removeRecursively();
    QFile blocker(QDir::cleanPath(folder));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    sub_MeasAddMessage(0, 155, QStringLiteral("first"));
    sub_MeasAddMessage(1, 155, QStringLiteral("second"));
    EXPECT_EQ(window.messages.size(), 2);
    EXPECT_EQ(measModeState().lngLastMessageCode, 155);
    QFile::remove(QDir::cleanPath(folder));
    EXPECT_TRUE(MessageLog().isEmpty());

    sub_MeasAddMessage(-1, 800, QStringLiteral("third"));
    const QList<QByteArray> lines = MessageLog().split('\n');
    ASSERT_EQ(lines.size(), 4) << MessageLog().toStdString();
    EXPECT_EQ(lines[0], window.messages[0][0].toLocal8Bit() + "   [10000001/155] first\r");
    EXPECT_EQ(lines[1], window.messages[1][0].toLocal8Bit() + "   [10000002/155] second\r");
    EXPECT_TRUE(lines[2].endsWith("   [800] third\r"));
}
