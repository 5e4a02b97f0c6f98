// The command line without its window: a typed line cut into commands, the kinds of command, and one
// command against the simulated station with the rows it leaves.

#include "ServiceTestSupport.h"

#include "link/CommContext.h"
#include "service/modCommandLine.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modText.h"

using namespace tormelle;
using namespace tormelle::test;

// The first field shorter than four characters ends the line, and everything behind it is dropped
// even if it would be a command itself. A line whose first field is too short, such as "AB", gives
// no commands.
TEST(ScpiSplitLine, FieldsUpToTheFirstShortOne)
{
    const struct {
        const char* line;
        QStringList commands;
    } cases[] = {
        {"INFO?#PRNR?", {"INFO?", "PRNR?"}},
        {"INFO?##PRNR?", {"INFO?"}},            // an empty field ends the line
        {"INFO?#", {"INFO?"}},                  // a "#" at the end ends it too
        {"INFO?#ABC#PRNR?", {"INFO?"}},         // three characters end it
        {"ABCD#TEST! 1", {"ABCD", "TEST! 1"}},  // four are a command
        {"", {}},
        {"AB", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fkt_ScpiSplitLine(QString::fromLatin1(c.line)), c.commands) << c.line;
}

TEST(ScpiSplitLine, MoreThan255CommandsAllInOrder)
{
    // 300 commands are more than a one-byte counter can hold. The changing number makes neighbours
    // differ, so a lost or swapped command would show.
    QStringList typed;
    for (int i = 0; i < 300; ++i)
        typed << QStringLiteral("PRNR! %1").arg(i % 8);
    EXPECT_EQ(fkt_ScpiSplitLine(typed.join(QLatin1Char('#'))), typed);
}

// A block needs three things together: the asterisk, a mnemonic known for blocks in any case of
// letters, and "! " with its blank. A "?" outweighs them all, and what is left is a set command.
TEST(ScpiKindOf, QueriesBlocksAndSetCommands)
{
    const struct {
        const char* command;
        ScpiKind kind;
        // Expected in capitals for a block and empty for the other kinds, as are the values.
        const char* mnemonic;
        const char* values;
    } cases[] = {
        {"INFO?", ScpiKind::Query, "", ""},
        {"*RYWE? 1", ScpiKind::Query, "", ""},  // "?" anywhere makes a query
        {"*rywe! 1,2,3,", ScpiKind::Block, "RYWE", "1,2,3,"},
        {"*KySu! 5,", ScpiKind::Block, "KYSU", "5,"},
        {"*KXWE! ", ScpiKind::Block, "KXWE", ""},
        {"RYWE! 1,2,3", ScpiKind::Set, "", ""},    // without asterisk: the link splits it itself
        {"*ABCD! 1", ScpiKind::Set, "", ""},
        {"*RYWE!1,2", ScpiKind::Set, "", ""},      // the prefix holds the blank
        {"TEST! 1", ScpiKind::Set, "", ""},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that no text from an earlier case can hide a missing result.
        QString mnemonic;
        QString values;
        EXPECT_EQ(fkt_ScpiKindOf(QString::fromLatin1(c.command), &mnemonic, &values), c.kind) << c.command;
        EXPECT_EQ(mnemonic, QString::fromLatin1(c.mnemonic)) << c.command;
        EXPECT_EQ(values, QString::fromLatin1(c.values)) << c.command;
    }
}

// Gives the shared service fixture the suite name used below.
class CommandLine : public ServiceTest {};

TEST_F(CommandLine, QueryGivesOneRowWithTimeAnswerAndState)
{
    // The last argument switches the firmware check on, as the firmware test further down shows by
    // comparing both settings.
    const ScpiResult r = fkt_ScpiSendCommand(0, QStringLiteral("PRNR?"), true);
    EXPECT_EQ(r.outcome, ScpiOutcome::Done);
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_TRUE(r.rows[0].time.endsWith(QStringLiteral(" s"))) << r.rows[0].time.toStdString();
    EXPECT_EQ(r.rows[0].request, QStringLiteral("PRNR?"));
    EXPECT_EQ(r.rows[0].answer, QStringLiteral("3"));
    EXPECT_FALSE(r.rows[0].state.isEmpty());
    EXPECT_EQ(Received(), QStringList{QStringLiteral("PRNR?")});
}

TEST_F(CommandLine, LongAnswerIsCutIntoPiecesOf255)
{
    QByteArray answer;
    // Running letters make each piece different, so pieces joined in the wrong order would not
    // equal the answer.
    for (int i = 0; i < 600; ++i)
        answer += char('A' + i % 26);
    station->setParameter("LONG", answer);
    const ScpiResult r = fkt_ScpiSendCommand(0, QStringLiteral("LONG?"), false);
    EXPECT_EQ(r.outcome, ScpiOutcome::Done);
    // 600 characters make 255 + 255 + 90. The time stands only in the first row and the state only
    // in the last, while the request is repeated in each.
    ASSERT_EQ(r.rows.size(), 3);
    EXPECT_EQ(r.rows[0].answer.size(), 255);
    EXPECT_EQ(r.rows[1].answer.size(), 255);
    EXPECT_EQ(r.rows[2].answer.size(), 90);
    EXPECT_EQ((r.rows[0].answer + r.rows[1].answer + r.rows[2].answer).toLatin1(), answer);
    EXPECT_FALSE(r.rows[0].time.isEmpty());
    EXPECT_TRUE(r.rows[1].time.isEmpty());
    EXPECT_TRUE(r.rows[2].time.isEmpty());
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(r.rows[i].state.isEmpty()) << i;
        EXPECT_TRUE(r.rows[i].errorMessage.isEmpty()) << i;
    }
    EXPECT_FALSE(r.rows[2].state.isEmpty());
    for (const ScpiRow& row : r.rows)
        EXPECT_EQ(row.request, QStringLiteral("LONG?"));
}

TEST_F(CommandLine, BlockCommandGoesOutInBlocksOfTwenty)
{
    station->setParameter("RYWE 1", "");
    const ScpiResult r = fkt_ScpiSendCommand(0, QStringLiteral("*rywe! 1,2,3,"), true);
    EXPECT_EQ(r.outcome, ScpiOutcome::Done);
    ASSERT_EQ(r.rows.size(), 1);
    // The row shows only the typed values, without mnemonic or filling.
    EXPECT_EQ(r.rows[0].request, QStringLiteral("1,2,3,"));
    EXPECT_TRUE(r.rows[0].answer.isEmpty());
    QStringList values = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    // Three values are filled up with seventeen "00" to make the block of twenty. The 1 before
    // them in the sent text is not one of the values typed.
    while (values.size() < 20)
        values << QStringLiteral("00");
    EXPECT_EQ(Received(), QStringList{QStringLiteral("RYWE! 1,") + values.join(QLatin1Char(','))});
}

TEST_F(CommandLine, FailedCommandShowsTheLinkError)
{
    Refuse("TEST!");
    const ScpiResult r = fkt_ScpiSendCommand(0, QStringLiteral("TEST! 1"), true);
    EXPECT_EQ(r.outcome, ScpiOutcome::Failed);
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0].request, QStringLiteral("TEST! 1"));
    // Only the difference from "0" is checked, not a particular error code.
    EXPECT_NE(r.rows[0].state, QStringLiteral("0"));
    EXPECT_FALSE(r.rows[0].errorMessage.isEmpty());
}

TEST_F(CommandLine, FirmwareCheckKeepsBackQueriesAndCommandsTheFirmwareLacks)
{
    // The version is set in the program's device slot and in the simulated station, so both
    // describe the same firmware.
    deviceList().slot(0).strVersion = QStringLiteral("200302");
    station->config().version = QStringLiteral("200302");
    const QString refusal = fkt_SystemGetText(kTextScpiUnknownCommand) + QStringLiteral(" -> ")
                            + TextWith(kTextScpiFirmwareUpdate, appPaths().strMaker, appPaths().strDeviceKind);
    EXPECT_EQ(fkt_ScpiRefusalText(), refusal);
    // One command of each kind: a query, a set command and a block. All three have to be refused
    // alike.
    for (const char* command : {"CLIN?", "CLIN! 1", "*RYWE! 1,"}) {
        const ScpiResult r = fkt_ScpiSendCommand(0, QLatin1String(command), true);
        EXPECT_EQ(r.outcome, ScpiOutcome::Refused) << command;
        ASSERT_EQ(r.rows.size(), 1) << command;
        EXPECT_EQ(r.rows[0].request, QStringLiteral("< ! ! ! >")) << command;
        EXPECT_TRUE(r.rows[0].answer.isEmpty()) << command;
        EXPECT_EQ(r.rows[0].state, QStringLiteral("-2")) << command;
        EXPECT_EQ(r.rows[0].errorMessage, refusal) << command;
    }
    // The refusal happens before sending, so the station has received nothing. This also leaves
    // the list empty for the unchecked query below.
    EXPECT_TRUE(Received().isEmpty());
    // Without the check the query goes out (and this firmware refuses it itself).
    const ScpiResult unchecked = fkt_ScpiSendCommand(0, QStringLiteral("CLIN?"), false);
    EXPECT_EQ(Received(), QStringList{QStringLiteral("CLIN?")});
    // Refused is kept for the program's own check; a refusal by the station has to end in another
    // outcome.
    EXPECT_NE(unchecked.outcome, ScpiOutcome::Refused);
}

TEST_F(CommandLine, SilentStationGivesARowAndNoMessageBox)
{
    commContext().intReportTimeouts = 0;
    commContext().intMultiAnswerOk = -1;
    Silence();
    const ScpiResult r = fkt_ScpiSendCommand(0, QStringLiteral("INFO?"), true);
    EXPECT_EQ(r.outcome, ScpiOutcome::Failed);
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_NE(r.rows[0].state, QStringLiteral("0"));
    // The failure is reported through the row alone, so a silent station must not open a box that
    // waits for the user.
    EXPECT_TRUE(ui->boxes.isEmpty());
}
