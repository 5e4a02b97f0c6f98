/*
 * Exercises the request half of the serial link: the block check sum, the address text, and the
 * sending of a command over a mock port. A send builds the selection and polling sequences from
 * the device slot, writes EOT and the framed text, waits for ACK or NAK and closes with EOT. The
 * station is played by a write hook that feeds its reply during the write, so it must be in place
 * before the send. Results are read from the return value, the bytes written and the shared
 * commContext(), whose transfer flag has to be 0 again after success and failure alike.
 */
#include "LinkTestSupport.h"

#include "link/EthernetLine.h"
#include "link/LinkWindows.h"
#include "link/modLinkResults.h"
#include "link/modSerialPort.h"
#include "link/modSerialSend.h"
#include "records/AppSettings.h"
#include "toolbox/clsTimevalue.h"
#include "toolbox/modCodec.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modText.h"

#include <QObject>

using namespace tormelle;
using namespace tormelle::test;

namespace {

class SerialSend : public LinkTest {};

// The cast keeps the bit pattern of values above 127, such as 0xE3, in the plain char that
// QByteArray holds.
QByteArray WithBcc(const QByteArray& frame, uint8_t bcc) { return frame + QByteArray(1, static_cast<char>(bcc)); }

}  // namespace

TEST(SerialBlockCheck, KnownCheckValues)
{
    struct Case { const char* name; QByteArray bytes; int expected; };
    // The values equal the XOR of the counted bytes with bit 7 set. For abc: 0x61 ^ 0x62 ^ 0x63 =
    // 0x60, which gives 0xE0; counting ETX (0x03) as well gives 0xE3. STX and what stands before
    // it stay out of the sum, so the address prefix changes nothing. Empty text leaves just bit 7,
    // 0x80.
    const Case cases[] = {
        {"STX abc ETX", Ctl("<STX>abc<ETX>"), 0xE3},
        {"abc without STX", QByteArray("abc"), 0xE0},
        {"fast-selection prefix not counted", Ctl("05SR<STX>abc<ETX>"), 0xE3},
        {"digits 1 to 9", QByteArray("123456789"), 0xB1},
        {"empty text", QByteArray(), 0x80},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fkt_SerialBlockCheckBytes(c.bytes), c.expected) << c.name;
        EXPECT_EQ(fkt_SerialBlockCheck(QString::fromLatin1(c.bytes)), c.expected) << c.name;
    }
}

TEST(SerialBlockCheck, TextAndBytesAgreeAboveCode127)
{
    // Above 127 a character's Unicode value can differ from its ANSI byte, so the text version has
    // to work on the bytes that go over the line. The z also ends the \xe4 escape, since it is not
    // a hex digit.
    const QByteArray bytes = Ctl("<STX>") + QByteArray("\x80\x9f\xe4z") + Ctl("<ETX>");
    EXPECT_EQ(fkt_SerialBlockCheck(FromAnsi(bytes)), fkt_SerialBlockCheckBytes(bytes));
}

TEST(SerialAddress, TwoFiguresBelowTenAsItStandsAbove)
{
    EXPECT_EQ(SerialAddressText(5), QStringLiteral("05"));
    EXPECT_EQ(SerialAddressText(0), QStringLiteral("00"));
    EXPECT_EQ(SerialAddressText(12), QStringLiteral("12"));
    EXPECT_EQ(SerialAddressText(99), QStringLiteral("99"));
}

TEST_F(SerialSend, FastSelectionAddress5WithBlockCheckWritesEotThenTheFrameWithE3)
{
    appSettings().intBlockcheck = 1;
    OpenBus(5);
    ScriptedStation station(5);
    station.blockCheck = true;
    station.attach(Instrument());

    EXPECT_EQ(fkt_SerialSendString(0, QStringLiteral("abc")), kLinkDone);
    // EOT clears the line, then address, text and block check go out as one frame. The last EOT
    // follows the station's ACK.
    EXPECT_EQ(Instrument().writtenData(), WithBcc(Ctl("<EOT>05SR<STX>abc<ETX>"), 0xE3) + Ctl("<EOT>"));
    // Fast selection has no ENQ here because the text follows at once; the polling sequence below
    // does end with ENQ.
    EXPECT_EQ(commContext().strSelectSequence, QStringLiteral("05SR"));
    EXPECT_EQ(commContext().strPollSequence, QStringLiteral("05PO") + QChar(ENQ));
    EXPECT_EQ(commContext().intLastErrorNo, 0);
    EXPECT_EQ(commContext().strLastErrorText, QStringLiteral("No error"));
    EXPECT_EQ(commContext().intTransferActive, 0);
}

TEST_F(SerialSend, SeparateSelectionWaitsForTheStationsAckBeforeTheText)
{
    OpenBus(5, true);
    ASSERT_EQ(commContext().intSeparateSelection, -1);
    ScriptedStation station(5);
    station.attach(Instrument());

    EXPECT_EQ(fkt_SerialSendString(0, QStringLiteral("abc")), kLinkDone);
    // The frame after the ENQ starts directly with STX: the address is not repeated once the
    // station has accepted the selection.
    EXPECT_EQ(Instrument().writtenData(), Ctl("<EOT>05SR<ENQ><STX>abc<ETX><EOT>"));
    EXPECT_EQ(commContext().strSelectSequence, QStringLiteral("05SR") + QChar(ENQ));
}

TEST_F(SerialSend, SelectionAndPollingSequencesFollowTheAddress)
{
    OpenBus(7);
    ScriptedStation station(7);
    station.attach(Instrument());
    fkt_SerialSendString(0, QStringLiteral("INFO?"));
    EXPECT_EQ(commContext().strSelectSequence, QStringLiteral("07SR"));
    EXPECT_EQ(commContext().strPollSequence, QStringLiteral("07PO") + QChar(ENQ));

    // The sequences are built anew from the slot at each send, so a changed address takes effect
    // without reopening the port. The scripted station still stands for address 7, so the send's
    // result is not checked.
    deviceList().slot(0).intAddress = 12;
    fkt_SerialSendString(0, QStringLiteral("INFO?"));
    EXPECT_EQ(commContext().strSelectSequence, QStringLiteral("12SR"));
}

TEST_F(SerialSend, RefusalsGiveTheirResultsLastErrorsAndReports)
{
    struct Case {
        const char* command;
        int16_t multiAnswerOk;
        int16_t result;
        int16_t lastError;
        int boxes;
    };
    // MALL? and AKRV? count as "nothing there" (0, last error 125) in upper or lower case, but
    // only as the whole command: "MALL? 1" is an ordinary refusal with -7 and a box. With
    // intMultiAnswerOk at -1 the same refusal gives -1 and no box. A long-answer query such as
    // "KURV? 1" gives 0 but keeps last error 101.
    const Case cases[] = {
        {"MALL?", 0, 0, 125, 0},
        {"mall?", 0, 0, 125, 0},
        {"AKRV?", 0, 0, 125, 0},
        {"MALL? 1", 0, -7, 101, 1},
        {"XYZW! 1", 0, -7, 101, 1},
        {"XYZW! 1", -1, -1, 101, 0},
        {"KURV? 1", 0, 0, 101, 0},
    };
    OpenBus(5);
    ScriptedStation station(5);
    station.refuseRequests = true;
    station.attach(Instrument());
    for (const Case& c : cases) {
        // Boxes and written bytes pile up over the loop, so both are cleared to count for one case
        // alone.
        ui->boxes.clear();
        Instrument().clearWritten();
        commContext().intMultiAnswerOk = c.multiAnswerOk;
        const QString command = QString::fromLatin1(c.command);
        EXPECT_EQ(fkt_SerialSendString(0, command), c.result) << c.command;
        EXPECT_EQ(commContext().intLastErrorNo, c.lastError) << c.command;
        EXPECT_EQ(ui->boxes.size(), c.boxes) << c.command;
        // EOT after the NAK and one more; a report adds the reporter's own EOT.
        const QByteArray expectedTail = Ctl("<ETX><EOT><EOT>") + (c.boxes ? Ctl("<EOT>") : QByteArray());
        EXPECT_TRUE(Instrument().writtenData().endsWith(expectedTail)) << c.command;
        EXPECT_EQ(commContext().intTransferActive, 0);
    }
}

TEST_F(SerialSend, NakToMallGivesZeroAndLastError125)
{
    OpenBus(5);
    ScriptedStation station(5);
    station.refuseRequests = true;
    station.attach(Instrument());
    EXPECT_EQ(fkt_SerialSendString(0, QStringLiteral("MALL?")), 0);
    EXPECT_EQ(commContext().intLastErrorNo, 125);
    EXPECT_EQ(commContext().strLastErrorText, fkt_SystemGetText(9169));
    // A refused MALL? does not mark the command as rejected, unlike the refusal in the next test.
    EXPECT_EQ(commContext().intCommandRejected, 0);
}

TEST_F(SerialSend, OtherRefusalIsReportedAs300AndMarksTheCommandRejected)
{
    OpenBus(5);
    ScriptedStation station(5);
    station.refuseRequests = true;
    station.attach(Instrument());
    EXPECT_EQ(fkt_SerialSendString(0, QStringLiteral("XYZW! 1")), kLinkProtocolError);
    EXPECT_EQ(commContext().intCommandRejected, -1);
    EXPECT_EQ(commContext().strRejectedCommand, QStringLiteral("XYZW! 1"));
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Error message"));
    EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("An unknown command was sent to TARVENTIS 4720!")));
    EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("Command: 'XYZW! 1'")));
    EXPECT_TRUE(ui->boxes[0].text.endsWith(QStringLiteral("Error code: 300")));
}

TEST_F(SerialSend, RefusedLongAnswerQueryShowsTheNoDataBoxOnlyWhileTheDataWindowIsOpen)
{
    OpenBus(5);
    ScriptedStation station(5);
    station.refuseRequests = true;
    station.attach(Instrument());
    QObject viewer;
    // A bare QObject is enough to stand for the open data window. With the window closed, the
    // "KURV? 1" row of the refusal table shows no box for the same kind of refusal.
    sub_LinkMeasuredDataViewerOpened(&viewer);
    EXPECT_EQ(fkt_SerialSendString(0, QStringLiteral("KURX? 1,100")), 0);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, QStringLiteral("No measurement data available in TARVENTIS 4720!"));
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("No Measurement Data"));
}

TEST_F(SerialSend, RefusalWhileMeasuringAddsAMeasurementMessage)
{
    OpenBus(5);
    ScriptedStation station(5);
    station.refuseRequests = true;
    station.attach(Instrument());
    QObject measWindow;
    sub_LinkMeasurementDisplayOpened(&measWindow);
    EXPECT_EQ(fkt_SerialSendString(0, QStringLiteral("XYZW! 1")), kLinkProtocolError);
    ASSERT_EQ(ui->measMessages.size(), 1);
    EXPECT_EQ(ui->measMessages[0].station, -1);
    EXPECT_EQ(ui->measMessages[0].code, 123456);
    // The measurement message carries the report as one line, with blanks between its parts.
    EXPECT_EQ(ui->measMessages[0].text,
              QStringLiteral("An unknown command was sent to TARVENTIS 4720! Note: The device has received a command "
                             "that it does not recognize or the command contains invalid transmission parameters. "
                             "Command: 'XYZW! 1'"));
    EXPECT_TRUE(ui->boxes.isEmpty());  // the reporter shows no box while measuring on the serial bus
}

TEST_F(SerialSend, AckAndNakTogetherCountAsRefusal)
{
    OpenBus(5);
    // Both control characters arrive in one piece, so the send must look for the NAK even when an
    // ACK is there. Taking the ACK first would end in kLinkDone.
    Instrument().onWrite = [](MockSerialPort& port, const QByteArray& bytes) {
        if (bytes.endsWith(ETX))
            port.feedReceived(Ctl("<ACK><NAK>"));
    };
    commContext().intMultiAnswerOk = -1;
    EXPECT_EQ(fkt_SerialSendString(0, QStringLiteral("XYZW! 1")), kLinkFailed);
    EXPECT_EQ(commContext().intLastErrorNo, 101);
}

TEST_F(SerialSend, NoReplyGivesMinus11AndReport230)
{
    OpenBus(5, false, 150);
    // No station is attached, so neither ACK nor NAK comes and the wait runs out.
    EXPECT_EQ(fkt_SerialSendString(0, QStringLiteral("MAST! 0")), kLinkTimeout);
    EXPECT_EQ(commContext().intLastErrorNo, 103);
    EXPECT_EQ(commContext().strLastErrorText, QStringLiteral("Timeout during only-send command (Serial)"));
    ASSERT_EQ(ui->boxes.size(), 1);
    // In words: which station did not answer which command; the code only as the last line.
    EXPECT_TRUE(ui->boxes[0].text.startsWith(QStringLiteral("Station 'Press 5' (serial number 123456) did not answer \"MAST! 0\".")))
        << ui->boxes[0].text.toStdString();
    EXPECT_FALSE(ui->boxes[0].text.contains(QStringLiteral("fkt_"))) << "no procedure is named";
    EXPECT_TRUE(ui->boxes[0].text.endsWith(QStringLiteral("\r\n\r\nError code: 230")));
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Interface Error"));
    EXPECT_EQ(commContext().intTransferActive, 0);
}

TEST_F(SerialSend, NoReplyWithoutTimeoutReportsIsSilent)
{
    OpenBus(5, false, 100);
    commContext().intReportTimeouts = 0;
    EXPECT_EQ(fkt_SerialSendString(0, QStringLiteral("MAST! 0")), kLinkTimeout);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(SerialSend, AnAckInTimeDecidesEvenWhenTheDeadlinePassesWhileTheClosingEotIsWritten)
{
    OpenBus(5, false, 1000);
    // The test drives the clock itself, so the deadline passes at one exact point and not by
    // chance.
    int32_t clock = 5000000;
    clsTimevalue::setNowProvider([&clock] { return clock; });
    // Keeps the clock still for an EOT written before the request; just the one after the ACK
    // moves it.
    bool acked = false;
    Instrument().onWrite = [&](MockSerialPort& port, const QByteArray& bytes) {
        if (bytes.endsWith(ETX)) {
            port.feedReceived(Ctl("<ACK>"));
            acked = true;
        } else if (acked && bytes == Ctl("<EOT>")) {
            clock += 60000;  // the closing EOT takes "long"
        }
    };
    const int16_t result = fkt_SerialSendString(0, QStringLiteral("MAST! 0"));
    // The provider refers to the local variable clock, so it has to be taken out before the test
    // ends. An ASSERT placed above this line could leave it installed.
    clsTimevalue::setNowProvider({});
    EXPECT_EQ(result, kLinkDone);
    EXPECT_EQ(commContext().intLastErrorNo, 0);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(SerialSend, RaisedTimeoutOfALongCommandHoldsForThatExchangeOnly)
{
    appSettings().intBaudrate = 5;
    OpenBus(5);
    // Called after OpenBus so that these timeouts are the ones in force for the sends below.
    sub_SerialSetTimeouts(0, 5, 0);
    ASSERT_EQ(commContext().lngAnswerTimeout, 6000);
    QList<int32_t> during;
    ScriptedStation station(5);
    station.attach(Instrument());
    // The new hook replaces the station's, so the old one is kept and called from it; without that
    // call no ACK would come.
    auto stationWrite = Instrument().onWrite;
    Instrument().onWrite = [&](MockSerialPort& port, const QByteArray& bytes) {
        if (bytes.endsWith(ETX))
            during << commContext().lngAnswerTimeout;
        stationWrite(port, bytes);
    };
    EXPECT_EQ(fkt_SerialSendString(0, QStringLiteral("DOHX! 1")), kLinkDone);
    EXPECT_EQ(fkt_SerialSendString(0, QStringLiteral("DOHX! 2")), kLinkDone);
    EXPECT_EQ(fkt_SerialSendString(0, QStringLiteral("MAST! 0")), kLinkDone);
    // DOHX! waits 8000 longer than the base of 6000. The second DOHX! again sees 14000 and not
    // 22000, so the increase is taken back after each exchange and does not add up.
    EXPECT_EQ(during, (QList<int32_t>{14000, 14000, 6000}));
    EXPECT_EQ(commContext().lngAnswerTimeout, 6000);
    EXPECT_EQ(commContext().lngSelectTimeout, 6000);
}

TEST_F(SerialSend, RefusedWriteIsTrappedReportedAndGivesMinus1)
{
    OpenBus(5);
    Instrument().injectWriteError(8018);
    // The port's error must not leave the function: it is turned into a report and kLinkFailed,
    // and the transfer flag is cleared on this path too.
    EXPECT_EQ(fkt_SerialSendString(0, QStringLiteral("MAST! 0")), kLinkFailed);
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("Command: \"MAST! 0\"")));
    EXPECT_FALSE(ui->boxes[0].text.contains(QStringLiteral("fkt_"))) << "no procedure is named";
    EXPECT_TRUE(ui->boxes[0].text.endsWith(QStringLiteral("Error code: 8018")));
    EXPECT_EQ(commContext().intTransferActive, 0);
}

TEST_F(SerialSend, FailedSeparateSelectionGivesMinus1AndKeepsTheLastError)
{
    OpenBus(5, true);
    ScriptedStation station(5);
    station.selectionNak = true;
    station.attach(Instrument());
    // A marker value: a failed selection returns before the last error is touched, and before the
    // text is sent.
    commContext().intLastErrorNo = 42;
    EXPECT_EQ(fkt_SerialSendString(0, QStringLiteral("MAST! 0")), kLinkFailed);
    EXPECT_EQ(commContext().intLastErrorNo, 42);
    EXPECT_TRUE(station.requests.isEmpty());
}

TEST_F(SerialSend, TransferIsActiveWhileTheRequestWaits)
{
    OpenBus(5);
    ScriptedStation station(5);
    station.attach(Instrument());
    auto stationWrite = Instrument().onWrite;
    int16_t seen = 0;
    Instrument().onWrite = [&](MockSerialPort& port, const QByteArray& bytes) {
        // Sampled at the request's ETX, before the station's hook feeds the ACK, so the send is
        // still waiting at this point.
        if (bytes.endsWith(ETX))
            seen = commContext().intTransferActive;
        stationWrite(port, bytes);
    };
    fkt_SerialSendString(0, QStringLiteral("MAST! 0"));
    EXPECT_EQ(seen, -1);
    EXPECT_EQ(commContext().intTransferActive, 0);
}

TEST_F(SerialSend, LongAnswerFlagFollowsTheCommand)
{
    struct Case { const char* command; int16_t flag; };
    // The first four letters decide, in either case: KURV, KURX, RUEY and RYMI mean a long answer.
    // What follows them does not matter, but a character in front does, and a text shorter than
    // four letters gives 0.
    const Case cases[] = {{"KURV? 1", -1}, {"kurx?", -1}, {"RUEY? 3", -1}, {"KRVA?", 0}, {"RYWE! 1,2", 0},
                          {"ryMi? \xE4", -1}, {"\xE4KURV?", 0}, {"KUR", 0}, {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(SerialIsLongAnswerCommand(QString::fromLatin1(c.command)), c.flag) << c.command;
}

TEST_F(SerialSend, EveryRequestCarriesTheLongAnswerFlagOfItsOwnCommand)
{
    appSettings().intPort = -1;  // no transport: the flag is set, nothing goes out
    QString command = QStringLiteral("KURV? 1");
    fkt_SerialSendString(0, command);
    EXPECT_EQ(commContext().intLongAnswer, -1);
    // A flag remembered for the text object would still be -1 here; it has to be worked out from
    // the present content, "MURV? 1".
    command[0] = QLatin1Char('M');  // the same text object, changed
    fkt_SerialSendString(0, command);
    EXPECT_EQ(commContext().intLongAnswer, 0);
    // Repeats and changes of kind alternate, so a flag left over from the previous command would
    // show. flags must stay as long as sequence, since the loop indexes both.
    const char* const sequence[] = {"kurx?", "kurx?", "MSTA?", "MSTA?", "RUEY? 3", "", "ryMi? \xE4", "\xE4KURV?"};
    const int16_t flags[] = {-1, -1, 0, 0, -1, 0, -1, 0};
    for (size_t i = 0; i < std::size(sequence); ++i) {
        fkt_SerialSendString(0, QString::fromLatin1(sequence[i]));
        EXPECT_EQ(commContext().intLongAnswer, flags[i]) << sequence[i];
    }
}

TEST_F(SerialSend, EthernetPathIsUnusableUntilItsTransportIsInstalled)
{
    // A port of -1 leads the send to the Ethernet path, which gives its own result here and not a
    // timeout.
    appSettings().intPort = -1;
    EXPECT_EQ(fkt_SerialSendString(0, QStringLiteral("INFO?")), kLinkInterfaceUnusable);
    EXPECT_EQ(commContext().intTransferActive, 0);
}
