/*
 * Exercises the answer half of the serial link over a mock port: polling, joining blocks with an
 * ACK for each, the separate selection, and the curve attributes parsed from an answer. Most tests
 * open the bus, attach a scripted station that replies while the PC's bytes are being written, run
 * a query and then compare the answer with the bytes written, the last error and the recorded
 * boxes. The request has to come before the read, because sending stores the polling sequence in
 * commContext() that the read writes. Several failures share one result code, so the tests check
 * the last error number and the report as well.
 */
#include "LinkTestSupport.h"

#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "link/modSerialRead.h"
#include "link/modSerialSend.h"
#include "records/AppSettings.h"
#include "records/MeasCycleData.h"
#include "toolbox/modConvert.h"
#include "toolbox/modCtrlChars.h"

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Adds a two-step query to the common link fixture. A test that must change the station between
// request and answer calls the two link functions itself.
class SerialRead : public LinkTest {
protected:
    /// The query goes out first (as the command layer does), then the answer is read.
    int16_t Ask(const QString& query, QString& answer)
    {
        commContext().strLastCommand = query;
        const int16_t sent = fkt_SerialSendString(0, query);
        // A failed send is handed back as it is. kLinkTimeout can therefore come from either half,
        // and the last error number tells which: 103 from the send, 203 or 208 from the read.
        if (sent != kLinkDone)
            return sent;
        // Drops the request's bytes, so that writtenData() begins with the polling.
        Instrument().clearWritten();
        return fkt_SerialReadString(0, answer);
    }
};

}  // namespace

TEST_F(SerialRead, EotOnlyGivesAnEmptyAnswer)
{
    OpenBus(5);
    ScriptedStation station(5);
    station.attach(Instrument());
    // Text set beforehand shows that the answer is emptied and not merely left alone.
    QString answer = QStringLiteral("old");
    EXPECT_EQ(Ask(QStringLiteral("INFO?"), answer), kLinkDone);
    EXPECT_TRUE(answer.isEmpty());
    EXPECT_EQ(Instrument().writtenData(), Ctl("05PO<ENQ>"));  // no ACK after a bare EOT
}

TEST_F(SerialRead, TwoBlockAnswerIsJoinedAndEachBlockAcknowledged)
{
    appSettings().intBlockcheck = 1;
    OpenBus(5);
    ScriptedStation station(5);
    station.blockCheck = true;
    // The cut falls inside a number: "4720,12" and "3456" must give "4720,123456", so nothing may
    // be put between the blocks.
    station.answerBlocks = {"4720,12", "3456"};
    station.attach(Instrument());
    // A non-zero value makes the reset to 0 after a good read visible.
    deviceList().slot(0).lngLastMessage = 77;
    QString answer;
    EXPECT_EQ(Ask(QStringLiteral("INFO?"), answer), kLinkDone);
    EXPECT_EQ(answer, QStringLiteral("4720,123456"));
    EXPECT_EQ(Instrument().writtenData(), Ctl("05PO<ENQ><ACK><ACK>"));
    EXPECT_EQ(station.acksReceived, 2);
    EXPECT_EQ(commContext().intLastErrorNo, 0);
    EXPECT_EQ(deviceList().slot(0).lngLastMessage, 0);
    EXPECT_EQ(commContext().intTransferActive, 0);
}

TEST_F(SerialRead, LongAnswerLineFeedsBecomeCommasWithoutATrailingOne)
{
    OpenBus(5);
    ScriptedStation station(5);
    // The line feeds turn into commas across both blocks and the last one is dropped: three
    // values, two commas.
    station.answerBlocks = {"1\n2\n", "3\n"};
    station.attach(Instrument());
    QString answer;
    EXPECT_EQ(Ask(QStringLiteral("KURX?"), answer), kLinkDone);
    EXPECT_EQ(answer, QStringLiteral("1,2,3"));
}

TEST_F(SerialRead, ABlockCheckByteArrivingLaterIsWaitedFor)
{
    appSettings().intBlockcheck = 1;
    OpenBus(5);
    ScriptedStation station(5);
    station.blockCheck = true;
    // The block check byte comes apart from its ETX, so finding ETX must not end the wait for the
    // block.
    station.bccSeparately = true;
    station.answerBlocks = {"OK"};
    station.attach(Instrument());
    QString answer;
    EXPECT_EQ(Ask(QStringLiteral("INFO?"), answer), kLinkDone);
    EXPECT_EQ(answer, QStringLiteral("OK"));
}

TEST_F(SerialRead, WrongBlockCheckGivesMinus6AndLastError207WithoutAckOrNak)
{
    appSettings().intBlockcheck = 1;
    OpenBus(5);
    ScriptedStation station(5);
    station.blockCheck = true;
    station.wrongBlockCheck = true;
    station.answerBlocks = {"OK"};
    station.attach(Instrument());
    QString answer;
    EXPECT_EQ(Ask(QStringLiteral("INFO?"), answer), kLinkBlockCheckError);
    EXPECT_EQ(commContext().intLastErrorNo, 207);
    EXPECT_EQ(commContext().strLastErrorText, QStringLiteral("Block Check Error in question command (Serial)"));
    // The polling, then only the reporter's EOT: the PC never sends NAK.
    EXPECT_EQ(Instrument().writtenData(), Ctl("05PO<ENQ><EOT>"));
    // ASSERT and not EXPECT: the lines below index boxes[0], which would be out of range on an
    // empty list.
    ASSERT_EQ(ui->boxes.size(), 1);  // no separate diagnosis box
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Interface Error"));
    EXPECT_TRUE(ui->boxes[0].text.startsWith(QStringLiteral("Blockcheck sum was invalid.")));
    EXPECT_TRUE(ui->boxes[0].text.endsWith(QStringLiteral("Error code: -6")));
}

TEST_F(SerialRead, WrongBlockCheckWithoutReportsShowsNoBoxAtAll)
{
    appSettings().intBlockcheck = 1;
    OpenBus(5);
    ScriptedStation station(5);
    station.blockCheck = true;
    station.wrongBlockCheck = true;
    station.answerBlocks = {"OK"};
    station.attach(Instrument());
    // Despite its name this switch also silences the block check report; the result code stays the
    // same.
    commContext().intReportTimeouts = 0;
    QString answer;
    EXPECT_EQ(Ask(QStringLiteral("INFO?"), answer), kLinkBlockCheckError);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(SerialRead, WithoutBlockCheckEveryPieceUpToEtxIsAcknowledged)
{
    OpenBus(5);
    ScriptedStation station(5);
    station.answerBlocks = {"A", "B", "C"};
    station.attach(Instrument());
    QString answer;
    EXPECT_EQ(Ask(QStringLiteral("INFO?"), answer), kLinkDone);
    EXPECT_EQ(answer, QStringLiteral("ABC"));
    EXPECT_EQ(Instrument().writtenData(), Ctl("05PO<ENQ><ACK><ACK><ACK>"));
}

TEST_F(SerialRead, NoAnswerGivesMinus11AndLastError203WithReport231)
{
    OpenBus(5, false, 150);
    ScriptedStation station(5);
    station.attach(Instrument());
    QString answer;
    // Ask() does not fit here, because the station must acknowledge the request first and fall
    // silent afterwards. The report quotes the command, so it is set by hand.
    commContext().strLastCommand = QStringLiteral("INFO?");
    ASSERT_EQ(fkt_SerialSendString(0, QStringLiteral("INFO?")), kLinkDone);
    station.silent = true;
    EXPECT_EQ(fkt_SerialReadString(0, answer), kLinkTimeout);
    EXPECT_EQ(commContext().intLastErrorNo, 203);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains(
        QStringLiteral("A timeout occured while reading parameter from TARVENTIS 4720 with serial no. '123456'!")));
    EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("\r\nCommand: \"INFO?\"")));
    EXPECT_FALSE(ui->boxes[0].text.contains(QStringLiteral("fkt_"))) << "no procedure is named";
    EXPECT_TRUE(ui->boxes[0].text.endsWith(QStringLiteral("Error code: 231")));
}

TEST_F(SerialRead, BlockCheckByteThatNeverComesGivesMinus11AndLastError208)
{
    appSettings().intBlockcheck = 1;
    OpenBus(5, false, 150);
    // Plays the station by hand. The request ends with its block check byte, so ETX is searched
    // for and not expected last. The polling ends with ENQ and gets a block that lacks its block
    // check byte.
    Instrument().onWrite = [](MockSerialPort& port, const QByteArray& bytes) {
        if (bytes.contains(ETX))
            port.feedReceived(Ctl("<ACK>"));
        else if (bytes.endsWith(ENQ))
            port.feedReceived(Ctl("<STX>OK<ETX>"));
    };
    QString answer;
    EXPECT_EQ(Ask(QStringLiteral("INFO?"), answer), kLinkTimeout);
    // 208 tells this case from 203, where no answer came at all; both return kLinkTimeout.
    EXPECT_EQ(commContext().intLastErrorNo, 208);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Interface Error"));
}

TEST_F(SerialRead, PollingThatCannotBeWrittenGivesMinus1AndLastError205)
{
    OpenBus(5);
    // No request has gone out, so the sequence that a send would have stored is put in by hand.
    commContext().strPollSequence = QStringLiteral("05PO") + QChar(ENQ);
    Instrument().injectWriteError(8018);
    QString answer;
    EXPECT_EQ(fkt_SerialReadString(0, answer), kLinkFailed);
    EXPECT_EQ(commContext().intLastErrorNo, 205);
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_FALSE(ui->boxes[0].text.contains(QStringLiteral("fkt_"))) << "no procedure is named";
}

TEST_F(SerialRead, SelectionAnsweredWithNakGivesMinus1AndReportS2)
{
    OpenBus(5, true);
    ScriptedStation station(5);
    station.selectionNak = true;
    station.attach(Instrument());
    // In a separate selection the sequence ends with ENQ, and the station must reply to it before
    // any text is sent.
    commContext().strSelectSequence = QStringLiteral("05SR") + QChar(ENQ);
    EXPECT_EQ(fkt_SerialSelection(0), kLinkFailed);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_FALSE(ui->boxes[0].text.contains(QStringLiteral("fkt_"))) << "no procedure is named";
    EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("has not completely returned the required")));
}

TEST_F(SerialRead, SelectionNotAnsweredInTimeWritesEotAndGivesMinus9)
{
    OpenBus(5, true, 120);
    commContext().strSelectSequence = QStringLiteral("05SR") + QChar(ENQ);
    EXPECT_EQ(fkt_SerialSelection(0), kLinkSelectionTimeout);
    // EOT, selection, the reporter's EOT, then the selection's own EOT.
    EXPECT_EQ(Instrument().writtenData(), Ctl("<EOT>05SR<ENQ><EOT><EOT>"));
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_FALSE(ui->boxes[0].text.contains(QStringLiteral("fkt_"))) << "no procedure is named";
    EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("has not confirmed an interface \r\nrequirement.")));
}

TEST_F(SerialRead, SelectionOnAPortInUseShowsTheDeviceErrorAndGivesMinus1)
{
    OpenBus(5, true);
    commContext().strSelectSequence = QStringLiteral("05SR") + QChar(ENQ);
    // 8005 gives the Device Error box and kLinkFailed, while 8018 in the next test gives
    // kLinkSelectionError, so the result depends on the error number.
    Instrument().injectWriteError(8005);
    EXPECT_EQ(fkt_SerialSelection(0), kLinkFailed);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Device Error"));
}

TEST_F(SerialRead, SelectionRunTimeErrorGivesMinus2)
{
    OpenBus(5, true);
    Instrument().injectWriteError(8018);
    EXPECT_EQ(fkt_SerialSelection(0), kLinkSelectionError);
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_FALSE(ui->boxes[0].text.contains(QStringLiteral("fkt_"))) << "no procedure is named";
}

TEST_F(SerialRead, CurveAttributesAreTakenFromTheKrvaAnswer)
{
    struct Case {
        const char* answer;
        float mx, my, kx, ky;
        int16_t points;
        uint8_t over;
    };
    // The answer's fields follow the order of the struct after the two units. Text without a
    // number gives 0 (abc), a leading letter is skipped (x7 gives 7) and a trailing blank does no
    // harm ("12 " gives 12). The record is not reset between the cases, so the 0 points of the
    // second row must replace the 500 of the first.
    const Case cases[] = {
        {"kN,mm,12.5,0,0.01,0.001,500,1", 12.5f, 0.0f, 0.01f, 0.001f, 500, 1},
        {"kN,mm,1,2,3,4,abc,0", 1, 2, 3, 4, 0, 0},
        {"N,um,-3.5,x7,2,1,12 ,1 ", -3.5f, 7, 2, 1, 12, 1},
    };
    OpenBus(5);
    ScriptedStation station(5);
    station.attach(Instrument());
    for (const Case& c : cases) {
        station.answerBlocks = {c.answer};
        EXPECT_EQ(fkt_SerialReadCurveAttributes(0), kLinkDone) << c.answer;
        const MeasCycleData& attributes = measCycleData();
        EXPECT_EQ(attributes.strUnitX, QString::fromLatin1(c.answer).section(QLatin1Char(','), 0, 0));
        EXPECT_FLOAT_EQ(attributes.sngMx, c.mx) << c.answer;
        EXPECT_FLOAT_EQ(attributes.sngMy, c.my) << c.answer;
        EXPECT_FLOAT_EQ(attributes.sngKx, c.kx) << c.answer;
        EXPECT_FLOAT_EQ(attributes.sngKy, c.ky) << c.answer;
        EXPECT_EQ(attributes.intPointCount, c.points) << c.answer;
        EXPECT_EQ(attributes.bytMeasOver, c.over) << c.answer;
    }
}

TEST_F(SerialRead, FailedKrvaQueryLeavesTheAttributesAsTheyWere)
{
    // With no station attached the request itself already runs out of time, so there is no answer
    // to parse.
    OpenBus(5, false, 100);
    commContext().intReportTimeouts = 0;
    resetMeasCycleData();
    measCycleData().strUnitX = QStringLiteral("kept");
    measCycleData().intPointCount = 9;
    EXPECT_EQ(fkt_SerialReadCurveAttributes(0), kLinkTimeout);
    EXPECT_EQ(measCycleData().strUnitX, QStringLiteral("kept"));
    EXPECT_EQ(measCycleData().intPointCount, 9);
}

TEST_F(SerialRead, PointCountBeyond32767IsAnOverflowForTheCallersTrap)
{
    OpenBus(5);
    ScriptedStation station(5);
    // 40000 does not fit the 16-bit point count, whose largest value is 32767.
    station.answerBlocks = {"kN,mm,0,0,1,1,40000,0"};
    station.attach(Instrument());
    resetMeasCycleData();
    measCycleData().strUnitX = QStringLiteral("kept");
    try {
        fkt_SerialReadCurveAttributes(0);
        // FAIL() leaves the test, so the check after the try block runs only if the overflow was
        // thrown.
        FAIL() << "no overflow raised";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, kErrOverflow);
    }
    // The unit stands before the count in the answer and is still unchanged, so it must not be
    // stored until the count has been converted.
    EXPECT_EQ(measCycleData().strUnitX, QStringLiteral("kept"));
}
