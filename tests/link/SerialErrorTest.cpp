/*
 * Checks what the central error report of the link does with a number and a message: show a box,
 * leave a notice, pass a measurement message on, or stay silent. The choice depends on the
 * selected port, the attempts left, whether someone attends and whether a measurement display is
 * open. Tests set those first, make one report and then look at the recording UI and the bytes
 * written to the instrument. Tests that look at the closing EOT have to open the bus beforehand.
 */
#include "LinkTestSupport.h"

#include "link/LinkWindows.h"
#include "link/modLinkResults.h"
#include "link/modSerialError.h"
#include "records/AppSettings.h"
#include "toolbox/modCtrlChars.h"

#include <QObject>

using namespace tormelle;
using namespace tormelle::test;

namespace {
// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class SerialShowError : public LinkTest {};
}  // namespace

// The retry count starts at 0, so with three attempts the counts 0 and 1 stay silent and 2, the
// last attempt, shows the box. With a single attempt count 0 is already the last. On serial port 0
// the counts play no part.
TEST_F(SerialShowError, EthernetTimeoutIsSilentWhileTheQueryHasAttemptsLeft)
{
    struct Case { int16_t port; int16_t retries; int16_t retryCount; bool shown; };
    const Case cases[] = {
        {-1, 3, 0, false}, {-1, 3, 1, false}, {-1, 3, 2, true},
        {-1, 1, 0, true},  {0, 3, 0, true},
    };
    for (const Case& c : cases) {
        ui->boxes.clear();
        appSettings().intPort = c.port;
        appSettings().intTimeoutRetries = c.retries;
        commContext().intRetryCount = c.retryCount;
        sub_SerialShowError(QStringLiteral("timeout"), kReportAnswerTimeout, 0);
        EXPECT_EQ(ui->boxes.size(), c.shown ? 1 : 0) << c.port << "/" << c.retries << "/" << c.retryCount;
    }
}

// intPort counts from zero, so 2 is shown as COM 3. This number has a fixed text, and the message
// passed in does not appear.
TEST_F(SerialShowError, PortInUseNamesTheComPort)
{
    appSettings().intPort = 2;
    sub_SerialShowError(QStringLiteral("ignored"), 8005, 0);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Interface Error"));
    EXPECT_EQ(ui->boxes[0].style, vbExclamation);
    EXPECT_EQ(ui->boxes[0].text, QStringLiteral("The selected Interface (COM 3) cannot not be used!\r\n"
                                                "It was used by an other device already.\r\n\r\n"
                                                "Please select an unused port and retry this operation.\r\n\r\n"
                                                "Error code: 8005"));
}

// The -1 at the end marks a report about the PLC port. Its setting already holds the COM number,
// so 4 is shown as COM 4 without adding one.
TEST_F(SerialShowError, PlcPortErrorNamesThePlcComPort)
{
    appSettings().intPort = 0;
    appSettings().intSpsPort = 4;
    sub_SerialShowError(QString(), 8002, -1);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, QStringLiteral("The selected Interface (COM 4) cannot not be used!\r\n"
                                                "It has an invalid port number or ist not installed / configurated!\r\n"
                                                "Please select a valid port and retry this operation.\r\n\r\n"
                                                "Error code: 8002"));
}

// Numbers with a text of their own ignore the message; the others show it followed by the number.
// Port 0 is shown as COM 1, and being a serial port it also keeps 231 from being silenced as an
// Ethernet time-out.
TEST_F(SerialShowError, BoxesByNumber)
{
    appSettings().intPort = 0;
    struct Case { int32_t number; const char* caption; const char* text; };
    const Case cases[] = {
        {-6, "Interface Error",
         "Blockcheck sum was invalid.\r\n\r\nPlease check the interface settings of the program and the devices "
         "\r\nand retry this operation.\r\n\r\nError code: -6"},
        {8010, "Interface Error",
         "The selected Interface (COM 1) cannot not be used!\r\nThe hardware isn't available (locked from an other "
         "device).\r\n\r\nError code: 8010"},
        {8012, "Interface Error",
         "The selected Interface (COM 1) could not be opened!\r\nIt is already open.\r\n\r\nError code: 8012"},
        // The report's own words, the number only as the detail of the last line.
        {13, "Error message", "the message\r\n\r\nError code: 13"},
        {230, "Interface Error", "the message\r\n\r\nError code: 230"},
        {231, "Interface Error", "the message\r\n\r\nError code: 231"},
    };
    for (const Case& c : cases) {
        ui->boxes.clear();
        sub_SerialShowError(QStringLiteral("the message"), c.number, 0);
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_EQ(ui->boxes[0].caption, QString::fromLatin1(c.caption)) << c.number;
        EXPECT_EQ(ui->boxes[0].text, QString::fromLatin1(c.text)) << c.number;
    }
}

// The notice carries the same caption and text as the box would, plus the number as its code. The
// EOT must still go out, or the station would be left in an unfinished exchange.
TEST_F(SerialShowError, WhereNobodyAttendsTheBoxBecomesANoticeAndTheExchangeStillEnds)
{
    OpenBus(5);
    {
        const UnattendedScope unattended;
        sub_SerialShowError(QStringLiteral("the message"), 13, 0);
    }
    EXPECT_TRUE(ui->boxes.isEmpty());
    ASSERT_EQ(ui->notices.size(), 1);
    EXPECT_EQ(ui->notices[0].caption, QStringLiteral("Error message"));
    EXPECT_EQ(ui->notices[0].text, QStringLiteral("the message\r\n\r\nError code: 13"));
    EXPECT_EQ(ui->notices[0].code, 13);
    EXPECT_EQ(Instrument().writtenData(), Ctl("<EOT>"));
}

// With a measurement display open the bare message is passed on, without the line for the error
// code. Station -1 means that no particular station is named.
TEST_F(SerialShowError, WhileMeasuringEthernetFailuresBecomeMeasurementMessages)
{
    QObject measWindow;
    sub_LinkMeasurementDisplayOpened(&measWindow);
    appSettings().intPort = -1;
    sub_SerialShowError(QStringLiteral("lost"), 231, 0);
    EXPECT_TRUE(ui->boxes.isEmpty());
    ASSERT_EQ(ui->measMessages.size(), 1);
    EXPECT_EQ(ui->measMessages[0].station, -1);
    EXPECT_EQ(ui->measMessages[0].code, 231);
    EXPECT_EQ(ui->measMessages[0].text, QStringLiteral("lost"));
}

// On a serial port neither a box nor a measurement message appears, so the EOT is the one visible
// trace of the report.
TEST_F(SerialShowError, WhileMeasuringSerialFailuresShowNothingButStillEndTheExchange)
{
    OpenBus(5);
    QObject measWindow;
    sub_LinkMeasurementDisplayOpened(&measWindow);
    sub_SerialShowError(QStringLiteral("lost"), 231, 0);
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_TRUE(ui->measMessages.isEmpty());
    EXPECT_EQ(Instrument().writtenData(), Ctl("<EOT>"));
}

TEST_F(SerialShowError, EveryReportEndsWithEotAndResetsTheMousePointer)
{
    OpenBus(5);
    // Set by hand, so that the check below proves the report itself switched the busy pointer off.
    ui->busy = true;
    sub_SerialShowError(QStringLiteral("x"), 13, 0);
    EXPECT_EQ(Instrument().writtenData(), Ctl("<EOT>"));
    EXPECT_FALSE(ui->busy);
}

// Count 0 of three attempts is not the last, so the report returns early. It skips the EOT as well
// as the box, since the query is about to be sent again.
TEST_F(SerialShowError, SilentTimeoutWritesNoEot)
{
    OpenBus(5);
    appSettings().intPort = -1;
    appSettings().intTimeoutRetries = 3;
    commContext().intRetryCount = 0;
    sub_SerialShowError(QStringLiteral("x"), 231, 0);
    appSettings().intPort = 0;
    EXPECT_TRUE(Instrument().writtenData().isEmpty());
}

// No bus is opened here, so there is no port to take the EOT. That must not keep the user from
// seeing the message.
TEST_F(SerialShowError, WithoutAnOpenPortTheReportStillShows)
{
    sub_SerialShowError(QStringLiteral("x"), 13, 0);
    EXPECT_EQ(ui->boxes.size(), 1);
}
