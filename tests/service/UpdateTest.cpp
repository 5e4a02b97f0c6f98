// The version check against a small HTTP server on 127.0.0.1 that serves the update-info file: the
// lines the dialog lists for each kind of file, a stopped server, an oversized reply, a VersionIndex
// that is no number, the close refused while the dialog grows, and the mail link's address. With
// TORMELLE_SCREENSHOT_DIR set the dialog after a newer version was found and the mail address the
// link opened are saved there.

#include "DeviceTestSupport.h"
#include "common/LayoutAudit.h"
#include "common/TestSupport.h"
#include "common/WindowDump.h"

#include "records/AppSettings.h"
#include "settings/modProfile.h"
#include "settings/modSettingsFile.h"
#include "service/frmUpdate.h"
#include "service/modUpdate.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modTools.h"
#include "toolbox/modText.h"
#include "toolbox/modToolsUi.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace tormelle;
using namespace tormelle::test;

namespace {

/// Serves one body to every GET and records the request lines.
class InfoServer : public QObject {
public:
    // Sets up the whole answering path: a new connection gets a read handler, the handler collects
    // bytes until the request is complete, then it records the request line, replies and closes
    // the connection.
    InfoServer()
    {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // Several connections may be waiting by the time the signal is handled, so the loop
            // takes them until none is left.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request can arrive in pieces, so the bytes are gathered per socket until
                    // the blank line that ends the HTTP header.
                    buffer[socket] += socket->readAll();
                    if (!buffer[socket].contains("\r\n\r\n"))
                        return;
                    requests << QString::fromLatin1(buffer[socket].left(buffer[socket].indexOf("\r\n")));
                    // The body is taken at the moment of the reply, so a test can change it
                    // between two checks. Content-Length tells the client where it ends.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // Closes after the pending bytes have been written, so the reply is not cut
                    // off.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // Port 0 lets the system choose a free port, so parallel runs do not collide.
    bool listen() { return server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0); }
    // Valid after listen() has succeeded, because the port is not known before.
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }

    QTcpServer server;
    QByteArray body;
    QStringList requests;
    QHash<QTcpSocket*, QByteArray> buffer;
};

// Writes the address into the settings file, from where the version check takes its server. A test
// can thus redirect the check at any point.
void SetServer(const QString& address)
{
    fkt_SystemWritePrivateProfileString(QStringLiteral("UPDATE"), QStringLiteral("Server"), address, SettingsFilePath());
}

// A complete first entry. Its VersionIndex 8 counts as newer, whereas the table of cases below
// shows that 7 does not.
const QByteArray kNewer = "[UPDATE]\r\nVersionIndex=8\r\nVersion1=2.0\r\nDate1=01.06.2015\r\nNote1=Faster search\r\n"
                          "Mail1=service@quarvel.example\r\n";

class Update : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // Must come before the address is written, since the chosen port is part of it.
        ASSERT_TRUE(server.listen());
        SetServer(server.address());
    }

    InfoServer server;
};

QStringList Lines(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

}  // namespace

TEST_F(Update, TheInfoFileGivesTheListedLines)
{
    const QString found = QStringLiteral("A newer version of this software was found:");
    const QString nothing = QStringLiteral("No informations about a newer version are available.");
    const QString separator = QStringLiteral("* * * * * * * * * * * * * * * * *");
    struct Case {
        const char* name;
        QByteArray file;
        QStringList lines;
        QString mail;
    };
    // An index of 7 or none gives the single line that nothing is available. An entry 2 without
    // entry 1 is listed behind the separator, with no heading. In the last case the gap at 2 does
    // not end the search: entry 3 is still listed and its mail address replaces the first, while
    // Mail4 is ignored for want of a Version4.
    const Case cases[] = {
        {"newer", kNewer,
         {found, "", "Version: V2.0", "Creation date: 01.06.2015", "Description: Faster search"},
         "service@quarvel.example"},
        {"not newer", "[UPDATE]\r\nVersionIndex=7\r\nVersion1=2.0\r\n", {nothing}, ""},
        {"no index", "[UPDATE]\r\nVersion1=2.0\r\n", {nothing}, ""},
        {"second entry only", "[UPDATE]\r\nVersionIndex=9\r\nVersion2=2.1\r\nMail2=a@b.example\r\nMailNote2=Ask us\r\n",
         {separator, "Version: V2.1", "Ask us"}, "a@b.example"},
        {"later mail wins",
         "[UPDATE]\r\nVersionIndex=9\r\nVersion1=2.0\r\nMail1=first@b.example\r\nVersion3=2.2\r\nMail3=third@b.example\r\n"
         "Mail4=skipped@b.example\r\n",
         {found, "", "Version: V2.0", separator, "Version: V2.2"}, "third@b.example"},
    };
    for (const Case& c : cases) {
        server.body = c.file;
        const UpdateInfo info = fkt_UpdateCheck();
        EXPECT_EQ(info.lines, c.lines) << c.name;
        EXPECT_EQ(info.mailAddress, c.mail) << c.name;
    }
    // Five cases, one request each: the check neither repeats a download nor answers from an
    // earlier one.
    ASSERT_EQ(server.requests.size(), 5);
    for (const QString& request : server.requests)
        EXPECT_EQ(request, "GET /updateservice/Info/Tormelle4720.txt HTTP/1.1");
    // The temporary files are gone.
    EXPECT_TRUE(QDir(appPaths().strTempDir).entryList({QStringLiteral("upd*")}, QDir::Files).isEmpty());
}

TEST_F(Update, AFailedDownloadSaysNothingNewer)
{
    // A reply beyond 64 KiB is refused.
    server.body = kNewer + "Note2=" + QByteArray(70 * 1024, 'x') + "\r\n";
    // The body starts with kNewer, which alone would be reported as newer, so this line can only
    // come from the refusal. The added note is 70 * 1024 = 71680 bytes, above the limit of 65536.
    EXPECT_EQ(fkt_UpdateCheck().lines, QStringList{"No informations about a newer version are available."});
    // Only http and https are fetched.
    SetServer(QStringLiteral("file:///etc"));
    EXPECT_FALSE(fkt_UpdateFileDownload(UpdateInfoUrl(), appPaths().strTempDir + QStringLiteral("x.tmp")));
    // A stopped server.
    SetServer(server.address());
    // The settings still point to the port that has just been closed, so the connection fails and
    // the check ends with the same line as for no newer version.
    server.server.close();
    EXPECT_EQ(fkt_UpdateCheck().lines, QStringList{"No informations about a newer version are available."});
}

TEST_F(Update, DialogGrowsShowsTheLinkAndRefusesToCloseWhileChecking)
{
    server.body = kNewer;
    // The dialog deletes itself once it is closed; the QPointer shows whether that has happened.
    QPointer<frmUpdate> w = new frmUpdate;
    w->show();
    EXPECT_EQ(w->windowTitle(), "Examine for newer Version in the internet...");
    EXPECT_EQ(Lines(w->lstText), QStringList{"Still no examination was accomplished."});
    EXPECT_FALSE(w->labMailLink->isVisible());
    const int listBefore = w->lstText->height();
    const int dialogBefore = w->height();
    // The vertical centre before the check, compared afterwards to see that the dialog grew evenly
    // upwards and downwards.
    const int centreBefore = w->y() + w->height() / 2;
    bool closedMeanwhile = false;
    // Queued before the click, because click() returns after the check is done. The attempt to
    // close therefore falls into the event loop that runs during the check. With w as context the
    // timer is dropped if the dialog is gone.
    QTimer::singleShot(30, w, [&] {
        w->close();
        closedMeanwhile = w.isNull();
    });
    w->cmdCheck->click();
    // Fatal, because the lines below use the dialog and would crash on a null pointer.
    ASSERT_FALSE(w.isNull());
    EXPECT_FALSE(closedMeanwhile);
    EXPECT_EQ(Lines(w->lstText), (QStringList{"A newer version of this software was found:", "", "Version: V2.0",
                                              "Creation date: 01.06.2015", "Description: Faster search"}));
    // Five lines are listed, and the list must offer room for at least six.
    EXPECT_GE(w->lstText->height(), 6 * w->lineStep());
    // The dialog gains exactly the height the list gains, so the controls around the list keep
    // their sizes.
    EXPECT_EQ(w->height() - dialogBefore, w->lstText->height() - listBefore);
    // Growing by 90 pixels, for example, means moving up by 45. One line step of deviation is
    // allowed, which covers rounding.
    EXPECT_LE(std::abs(w->y() + w->height() / 2 - centreBefore), w->lineStep());
    EXPECT_TRUE(w->labMailLink->isVisible());
    EXPECT_TRUE(w->labContact->isVisible());
    EXPECT_EQ(w->labMailLink->text(), "service@quarvel.example");
    EXPECT_EQ(w->labMailLink->toolTip(), "Send e-mail to 'service@quarvel.example'...");
    EXPECT_TRUE(w->cmdCheck->isEnabled());
    DumpWindow(w, QStringLiteral("update_newer"));

    UrlCatcher catcher;
    // Sends mailto links to the catcher, so the click starts no mail program and the address can
    // be examined.
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
    appSettings().strCompany = QStringLiteral("Acme");
    QTest::mouseClick(w->labMailLink, Qt::LeftButton);
    // Removed before the assertion that may leave the test, because the catcher is a local object
    // and must not stay registered after it is gone.
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    ASSERT_EQ(catcher.urls.size(), 1);
    // The fully encoded form keeps the escapes visible, such as %20 for the spaces in the subject.
    const QString url = catcher.urls[0].toString(QUrl::FullyEncoded);
    EXPECT_TRUE(url.startsWith("mailto:service@quarvel.example?subject=SOFTWARE%20UPDATE%20TORMELLE%204720&body="))
        << url.toStdString();
    // The 6 skips the length of "&body=", and the rest is decoded so the text can be compared in
    // readable form.
    const QString body = QUrl::fromPercentEncoding(url.mid(url.indexOf("&body=") + 6).toLatin1());
    EXPECT_EQ(body, "Company 'Acme' want's to have a software update of PC-software Tormelle 4720.| \r\n"
                    "Product Name: Tormelle 4720-TM47| \r\nVersion: " + ProgramVersionText() + "| \r\nDate: 08.04.2015");
    const QString out = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        QDir().mkpath(out);
        QFile file(QDir(out).filePath(QStringLiteral("update_mail_url.txt")));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(url.toUtf8() + '\n');
    }
    // The dialog is not deleted at once when it closes, so the test waits until the pointer turns
    // null.
    w->OKButton->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000));
}

TEST_F(Update, ADamagedOrForeignInfoFileIsNamedWithWhatIsWrong)
{
    // The information file is named by its address; nothing of it is listed.
    const QString url = UpdateInfoUrl();
    const QString damaged = QStringLiteral("The file '") + url + QStringLiteral("' is damaged: ");
    const QString taken = QStringLiteral(" Nothing was taken from it.");
    // VersionIndex must fit a signed 16-bit number, so abc, an empty value and 99999 are all
    // rejected with the value quoted. The NUL case passes its length because a QByteArray made
    // from the bare literal would end at the first NUL; 29 counts the 28 written characters and
    // the literal's closing zero.
    const struct {
        const char* name;
        QByteArray file;
        QString text;
    } cases[] = {
        {"index no number", "[UPDATE]\r\nVersionIndex=abc\r\nVersion1=2.0\r\n",
         damaged + "The key [UPDATE] VersionIndex holds \"abc\", which is no whole number from -32768 to 32767." + taken},
        {"index empty", "[UPDATE]\r\nVersionIndex=\r\n",
         damaged + "The key [UPDATE] VersionIndex holds \"\", which is no whole number from -32768 to 32767." + taken},
        {"index out of range", "[UPDATE]\r\nVersionIndex=99999\r\n",
         damaged + "The key [UPDATE] VersionIndex holds \"99999\", which is no whole number from -32768 to 32767." + taken},
        {"a web page", "<html><body>Please log in</body></html>\r\n",
         damaged + "It holds no section of this kind of file; it is probably another file." + taken},
        {"NUL characters", QByteArray("[UPDATE]\r\nVersionIndex=8\0\0\r\n", 29),
         damaged + "It holds NUL characters, which no text file of this program holds." + taken},
    };
    for (const auto& c : cases) {
        server.body = c.file;
        // Boxes of the previous case would otherwise be counted again, and exactly one is expected
        // per file.
        ui->boxes.clear();
        QPointer<frmUpdate> w = new frmUpdate;
        w->show();
        w->cmdCheck->click();
        ASSERT_EQ(ui->boxes.size(), 1) << c.name;
        EXPECT_EQ(ui->boxes[0].text, c.text) << c.name;
        // The list still shows its opening line, so a damaged file leaves no partial result
        // behind.
        EXPECT_EQ(Lines(w->lstText), QStringList{"Still no examination was accomplished."}) << c.name;
        EXPECT_TRUE(w->cmdCheck->isEnabled());
        delete w.data();
    }
}

TEST_F(Update, TheDialogReadsWholeBeforeAndAfterTheCheckInEveryLanguage)
{
    // Long values for version, note and mail address, so that the grown dialog is measured with
    // little room to spare.
    server.body = "[UPDATE]\r\nVersionIndex=8\r\nVersion1=10.12.345\r\nDate1=28.11.2026\r\n"
                  "Note1=Schnellere Suche der Stationen, Statistik mit Zeitraum\r\n"
                  "Mail1=softwareservice.tormelle@quarvel.example\r\n";
    for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        QPointer<frmUpdate> w = new frmUpdate;
        w->show();
        EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(w, QStringLiteral("frmUpdate"), {}, kCheckListCells));
        w->cmdCheck->click();
        // The link appears when a newer version was found. Without it the second audit would
        // measure the dialog in its first state again.
        ASSERT_TRUE(w->labMailLink->isVisible());
        EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(w, QStringLiteral("frmUpdate_newer"), {}, kCheckListCells));
        delete w.data();
    }
    // Puts back the language shared with the other tests, which compare English texts.
    intTextOffset() = kTextOffsetEnglish;
}

// Needs neither server nor dialog, so it runs without the fixture and calls the mail function
// directly.
TEST(UpdateMail, AddressCannotAddFields)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
    // Left as it is, the question mark would begin the query part of the link and cc=x would
    // become a field of the mail.
    sub_ToolsSendMail(nullptr, QStringLiteral("a@b.example?cc=x"), UpdateMailSubject(), QStringLiteral("b"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    ASSERT_EQ(catcher.urls.size(), 1);
    // The ? is expected as %3F and the = as %3D, which keeps them inside the address; the first
    // real question mark is the one before subject.
    EXPECT_TRUE(catcher.urls[0].toString(QUrl::FullyEncoded).startsWith("mailto:a@b.example%3Fcc%3Dx?subject="));
}
