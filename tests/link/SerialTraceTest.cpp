/*
 * Checks the communication trace on two levels: the functions that build, mask and scramble one
 * record's text, and the trace file as it stands on disk. A file test switches bytTraceOn on,
 * causes records directly or by sending link commands to a scripted station, then calls ReadTrace.
 * That closes the file, splits the plain header from the scrambled records and hands both back for
 * comparison. The switch and the open flag live in the shared communicationTrace() state, which
 * the write, drop and close calls work on. The last tests turn to plain log texts and to names
 * that are taken by something other than a file.
 */
#include "LinkTestSupport.h"

#include "common/NotAFile.h"
#include "common/TestSupport.h"
#include "link/modSerialCommand.h"
#include "link/modSerialTrace.h"
#include "records/AppSettings.h"
#include "toolbox/modCodec.h"
#include "toolbox/modCtrlChars.h"

#include <QDir>
#include <QFile>

using namespace tormelle;
using namespace tormelle::test;

namespace {

class Trace : public LinkTest {
protected:
    /// The header line and the records of the trace file, unscrambled.
    void ReadTrace(QString& header, QStringList& records)
    {
        // Closing comes first because it also writes dropped datagrams that are so far only
        // counted; reading earlier would miss that last record.
        sub_SerialTraceClose();
        const QByteArray all = readFile(DefaultInterfaceLogFile());
        const qsizetype end = all.indexOf("\r\n");
        ASSERT_GE(end, 0);
        header = FromAnsi(all.left(end));
        QByteArray rest = all.mid(end + 2);
        records.clear();
        // Records end with ETX; a scrambled character can be code 3 as well, so a record is only
        // taken once it unscrambles to a time stamp.
        QByteArray pending;
        for (const char c : rest) {
            // An ETX with nothing pending cannot end a record, so it is kept as the first
            // scrambled character of the next one.
            if (c == ETX && !pending.isEmpty()) {
                const QString text = FromAnsi(TraceUnscramble(pending));
                // Only the colon at index 2 and the blank at index 12 are tested, with a length
                // above 14 so that both can be read. If the test fails, the ETX is appended to
                // pending as data and the search goes on to the next one.
                if (text.size() > 14 && text[2] == QLatin1Char(':') && text[12] == QLatin1Char(' ')) {
                    records << text;
                    pending.clear();
                    continue;
                }
            }
            pending.append(c);
        }
        // Bytes left over mean that the file ends without an ETX, or that a record never
        // unscrambled to a stamped text.
        ASSERT_TRUE(pending.isEmpty());
    }
};

}  // namespace

TEST(TraceRecord, FieldsAreAlignedAndControlCharactersRemoved)
{
    EXPECT_EQ(TraceRecordBody(0, 0, QStringLiteral("SPSOUT"), QStringLiteral("hello"), -1),
              QStringLiteral("    0 SPSOUT   -1 hello"));
    // The first column is the difference of the two times, 350 - 100 = 250, set right in five
    // places. Line feed, NUL, EOT and ACK are taken out of the text, while the carriage return
    // stays.
    EXPECT_EQ(TraceRecordBody(100, 350, QStringLiteral("S1"), QStringLiteral("a\nb") + QChar(NUL) + QChar(EOT)
                                                                      + QChar(ACK) + QStringLiteral("c\r"),
                              3),
              QStringLiteral("  250 S1        3 abc\r"));
    // A time of more than five digits widens its column instead of being cut. An empty text still
    // leaves the blank that follows the number.
    EXPECT_EQ(TraceRecordBody(0, 1234567, QStringLiteral("R1-TIMO"), QString(), 12),
              QStringLiteral("1234567 R1-TIMO  12 "));
}

TEST(TraceRecord, ScramblingRotatesATenByteKeyAndWrapsAt256)
{
    // Twelve characters are enough to pass the end of the ten-byte key: index 10 uses key byte 0
    // again, and the 0xff at index 11 meets key byte 1.
    const QByteArray plain = QByteArray("AAAAAAAAAAA") + QByteArray(1, '\xff');
    const QByteArray scrambled = TraceScramble(plain);
    ASSERT_EQ(scrambled.size(), plain.size());
    EXPECT_EQ(scrambled[0], scrambled[10]);           // the eleventh character uses the first key byte again
    EXPECT_NE(scrambled.left(10), plain.left(10));
    EXPECT_LT(static_cast<uint8_t>(scrambled[11]), 0xff);  // 255 + key byte came back below 256
    EXPECT_EQ(TraceUnscramble(scrambled), plain);

    QByteArray every;
    // Covers the codes 1 to 255 in one text of 255 characters, so each wraparound at some key
    // position has to be undone. Code 0 is not part of it.
    for (int c = 1; c < 256; ++c)
        every.append(static_cast<char>(c));
    EXPECT_EQ(TraceUnscramble(TraceScramble(every)), every);
}

TEST(TraceRecord, PasswordValuesAreMasked)
{
    // Only a command that sets a password carries a value to hide. Its name is matched in either
    // case and kept as written, and the mask is four stars whatever the length, so "42" also
    // becomes "****".
    EXPECT_EQ(TraceMaskPasswords(QStringLiteral("MPAS! 1234")), QStringLiteral("MPAS! ****"));
    EXPECT_EQ(TraceMaskPasswords(QStringLiteral("upas! 42")), QStringLiteral("upas! ****"));
    EXPECT_EQ(TraceMaskPasswords(QStringLiteral("MPAS?")), QStringLiteral("MPAS?"));
    EXPECT_EQ(TraceMaskPasswords(QStringLiteral("PASP! 1")), QStringLiteral("PASP! 1"));
    // An answer holds no command name, so the second argument names the query it belongs to:
    // "4711" is hidden as the answer to UPAS? but kept as the answer to INFO?.
    EXPECT_EQ(TraceMaskPasswords(QStringLiteral("4711"), QStringLiteral("UPAS?")), QStringLiteral("****"));
    EXPECT_EQ(TraceMaskPasswords(QStringLiteral("4711"), QStringLiteral("INFO?")), QStringLiteral("4711"));
}

TEST_F(Trace, OffWritesNothing)
{
    // bytTraceOn is left as the fixture provides it; with the trace off a write must not even
    // create the file.
    sub_SerialTraceWrite(0, 0, QStringLiteral("S1"), QStringLiteral("x"), 0);
    EXPECT_FALSE(QFile::exists(DefaultInterfaceLogFile()));
}

TEST_F(Trace, FileHoldsAPlainHeaderAndScrambledRecordsEndedByEtx)
{
    OpenBus(5);
    DeviceSlot& d = deviceList().slot(0);
    d.intTormP1 = 1;
    d.intTormP2 = 4;
    communicationTrace().bytTraceOn = 1;
    sub_SerialTraceWrite(0, 0, QStringLiteral("SPSOUT"), QStringLiteral("line\n"), -1);
    sub_SerialTraceWrite(10, 30, QStringLiteral("MEAS 1"), QStringLiteral("done"), 0);
    // The flag is -1 while the file is open and 0 while it is closed.
    EXPECT_EQ(communicationTrace().intTraceOpen, -1);

    QString header;
    QStringList records;
    ReadTrace(header, records);
    const QStringList fields = header.split(QLatin1Char('#'));
    // The header ends with '#', so the split gives an empty twelfth field. Fields 8 and 9 are the
    // slot's intTormP1 and intTormP2 set above.
    ASSERT_EQ(fields.size(), 12);
    EXPECT_EQ(fields[1], QStringLiteral("V%1.%2.%3").arg(TORMELLE_VERSION_MAJOR).arg(TORMELLE_VERSION_MINOR).arg(TORMELLE_VERSION_PATCH));
    EXPECT_EQ(fields.mid(2), (QStringList{"0", "1", "5", "123456", "201001", "", "1", "4", "10", ""}));
    ASSERT_EQ(records.size(), 2);
    EXPECT_TRUE(records[0].endsWith(QStringLiteral("    0 SPSOUT   -1 line")));
    EXPECT_TRUE(records[1].endsWith(QStringLiteral("   20 MEAS 1    0 done")));
    // Skips the header and its line end; from there on no CR LF pair may occur, because ETX alone
    // separates the records.
    EXPECT_FALSE(readFile(DefaultInterfaceLogFile()).mid(header.size() + 2).contains("\r\n"));
}

TEST_F(Trace, RecordsAfterTheCloseAtExitAreAppendedToTheRunsTrace)
{
    communicationTrace().bytTraceOn = 1;
    sub_SerialTraceWrite(0, 0, QStringLiteral("SPS IN"), QStringLiteral("GM"), -1);
    sub_SerialTraceClose();
    // The shutdown queues the PLC's last line after the close.
    sub_SerialTraceWrite(0, 0, QStringLiteral("SPSOUT"), QStringLiteral("@-1 terminated."), -1);

    QString header;
    QStringList records;
    ReadTrace(header, records);
    ASSERT_EQ(records.size(), 2);
    EXPECT_TRUE(records[0].endsWith(QStringLiteral("SPS IN   -1 GM")));
    EXPECT_TRUE(records[1].endsWith(QStringLiteral("SPSOUT   -1 @-1 terminated.")));
    // The second write opened the file again. A header written at each opening would give two line
    // ends here.
    EXPECT_EQ(readFile(DefaultInterfaceLogFile()).count("\r\n"), 1) << "one header";
}

TEST_F(Trace, DroppedDatagramsBecomeOneRecordPerBurstInTheirPlace)
{
    communicationTrace().bytTraceOn = 1;
    sub_SerialTraceWrite(0, 0, QStringLiteral("S1-TCP"), QStringLiteral("MSTA?"), 0);
    // Drops are counted, not written one by one. The next ordinary write first puts out one record
    // with the count and the first and last text, here d0 and d499, which keeps the burst between
    // its neighbours.
    for (int i = 0; i < 500; ++i)
        sub_SerialTraceDropped(QStringLiteral("R1-DROP"), QStringLiteral("127.0.0.3:9 d") + QString::number(i), 0);
    sub_SerialTraceWrite(0, 0, QStringLiteral("R1-TCP"), QStringLiteral("0"), 0);
    // No write follows this drop, so its count is still open when ReadTrace closes the file.
    sub_SerialTraceDropped(QStringLiteral("R1-DROP"), QStringLiteral("127.0.0.4:9 late"), 0);

    QString header;
    QStringList records;
    ReadTrace(header, records);  // the close writes what is still counted
    ASSERT_EQ(records.size(), 4);
    EXPECT_TRUE(records[0].contains(QStringLiteral("S1-TCP")));
    EXPECT_TRUE(records[1].endsWith(QStringLiteral("R1-DROP   0 500 datagram(s) dropped: 127.0.0.3:9 d0 ... 127.0.0.3:9 d499")))
        << records[1].toStdString();
    EXPECT_TRUE(records[2].contains(QStringLiteral("R1-TCP")));
    EXPECT_TRUE(records[3].endsWith(QStringLiteral("1 datagram(s) dropped: 127.0.0.4:9 late")));
}

TEST_F(Trace, LinkExchangesAreTracedWithTheirTags)
{
    OpenBus(5);
    ScriptedStation station(5);
    station.answerBlocks = {"4720"};
    station.attach(Instrument());
    communicationTrace().bytTraceOn = 1;
    QString answer;
    ASSERT_EQ(fkt_SerialSendQuery(0, QStringLiteral("INFO?"), answer, -1), 1);

    QString header;
    QStringList records;
    ReadTrace(header, records);
    ASSERT_EQ(records.size(), 2);
    // The text after the stamp starts at index 21 with five places of elapsed time and a blank.
    // Starting at 27 leaves out both the stamp and the elapsed time, which differ from run to run.
    EXPECT_TRUE(records[0].mid(27).startsWith(QStringLiteral("S1        0 INFO?"))) << records[0].toStdString();
    EXPECT_TRUE(records[1].mid(27).startsWith(QStringLiteral("R1        0 4720"))) << records[1].toStdString();
}

TEST_F(Trace, MenuPasswordsNeverReachTheTraceInTheClear)
{
    OpenBus(5);
    ScriptedStation station(5);
    station.attach(Instrument());
    communicationTrace().bytTraceOn = 1;
    ASSERT_EQ(fkt_SerialSendCommand(0, QStringLiteral("MPAS! 1234")), 1);
    station.answerBlocks = {"5678"};
    QString answer;
    // The answer "5678" can only be recognised as a password through the query it answers, so this
    // covers the masking of received text as well as sent text.
    ASSERT_EQ(fkt_SerialSendQuery(0, QStringLiteral("UPAS?"), answer, -1), 1);
    EXPECT_EQ(answer, QStringLiteral("5678"));  // the caller still gets the answer

    QString header;
    QStringList records;
    ReadTrace(header, records);
    const QString all = records.join(QLatin1Char('|'));
    EXPECT_FALSE(all.contains(QStringLiteral("1234")));
    EXPECT_FALSE(all.contains(QStringLiteral("5678")));
    EXPECT_TRUE(all.contains(QStringLiteral("MPAS! ****")));
}

TEST_F(Trace, WrongBlockCheckDiagnosisGoesToTheTrace)
{
    appSettings().intBlockcheck = 1;
    OpenBus(5);
    ScriptedStation station(5);
    station.blockCheck = true;
    station.wrongBlockCheck = true;
    station.answerBlocks = {"OK"};
    station.attach(Instrument());
    communicationTrace().bytTraceOn = 1;
    QString answer;
    // The station answers with a wrong block check, which the query reports as -6. The trace then
    // holds the sent command and, in place of a normal answer record, the diagnosis.
    ASSERT_EQ(fkt_SerialSendQuery(0, QStringLiteral("INFO?"), answer, -1), -6);

    QString header;
    QStringList records;
    ReadTrace(header, records);
    ASSERT_EQ(records.size(), 2);
    EXPECT_TRUE(records[1].contains(QStringLiteral("R1-BCC")));
    EXPECT_TRUE(records[1].contains(QStringLiteral("BCC soll: ")));
    EXPECT_TRUE(records[1].contains(QStringLiteral("Länge BCC ist: 1")));
    EXPECT_TRUE(records[1].contains(QStringLiteral("Befehl: INFO?")));
}

TEST_F(Trace, AppendLogTextMarksAndCreatesTheFolder)
{
    const QString folder = tempRoot() + QStringLiteral("/logs/deeper");
    sub_SerialAppendLogText(0, QStringLiteral("in"), folder, QStringLiteral("Messages.txt"));
    sub_SerialAppendLogText(1, QStringLiteral("out"), folder, QStringLiteral("Messages.txt"));
    sub_SerialAppendLogText(2, QStringLiteral("plain"), folder, QStringLiteral("Messages.txt"));
    // An empty text adds nothing, not even the "<>" marks that mode 0 puts around a text. The
    // expected content also shows that calls append without a line break.
    sub_SerialAppendLogText(0, QString(), folder, QStringLiteral("Messages.txt"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/Messages.txt")), QByteArray("<in>outplain"));
}

// What stands at the trace's or a log's name instead of a file (a pipe would hold the link for good,
// a device would take the records) is never opened nor written: the trace stays closed, the log text
// is not written, and the thing stays.
TEST_F(Trace, NothingButAFileTakesTheTraceOrALog)
{
    for (const NotAFileCase& c : NotAFileCases()) {
        SCOPED_TRACE(c.what);
        sub_SerialTraceClose();
        const QString folder = tempRoot() + QStringLiteral("/notafile");
        const NotAFile trace(DefaultInterfaceLogFile(), c.kind);
        const NotAFile log(folder + QStringLiteral("/Messages.txt"), c.kind);
        ASSERT_TRUE(trace.made());
        ASSERT_TRUE(log.made());
        communicationTrace().bytTraceOn = 1;
        // The trace is switched on, so this write does try to open the file; the open flag must
        // still read 0 afterwards.
        sub_SerialTraceWrite(0, 0, QStringLiteral("SPS IN"), QStringLiteral("GM"), -1);
        EXPECT_EQ(communicationTrace().intTraceOpen, 0);
        EXPECT_FALSE(sub_SerialAppendLogText(2, QStringLiteral("plain"), folder, QStringLiteral("Messages.txt")));
        EXPECT_FALSE(trace.readerWaited());
        EXPECT_FALSE(log.readerWaited());
        EXPECT_EQ(PlatformFileProblem(DefaultInterfaceLogFile()), c.problem);
        EXPECT_EQ(PlatformFileProblem(folder + QStringLiteral("/Messages.txt")), c.problem);
        // Switched off while trace and log still exist, as both leave scope only at the end of
        // this pass.
        communicationTrace().bytTraceOn = 0;
    }
}
