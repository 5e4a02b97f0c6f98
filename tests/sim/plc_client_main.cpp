// plc-client: a PLC on the program's host interface, over TCP (loopback) or a pseudo-terminal.
// Sends the commands given with -c one after the other, prints each line received, and with no -c
// reads commands from standard input.

#include "PlcClient.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using namespace tormelle::sim;

namespace {

// Writes the text and its line feed in one call, then flushes. Standard output into a pipe is
// block buffered, and without the flush a reading script would get the pseudo-terminal name or a
// reply late.
void say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("plc-client"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A PLC talking to the program's host interface (loopback or pseudo-terminal)."));
    parser.addHelpOption();
    const QCommandLineOption tcp(QStringLiteral("tcp"), QStringLiteral("Connect to host:port (loopback only)."), QStringLiteral("host:port"));
    const QCommandLineOption pty(QStringLiteral("pty"), QStringLiteral("Create a pseudo-terminal and print its name (the program's PLC port)."));
    const QCommandLineOption command(QStringList{QStringLiteral("c"), QStringLiteral("command")},
                                     QStringLiteral("A command to send (repeatable)."), QStringLiteral("text"));
    const QCommandLineOption wait(QStringLiteral("wait"), QStringLiteral("How long to wait for a reply to each command [ms] (default 3000)."),
                                  QStringLiteral("ms"), QStringLiteral("3000"));
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Keep printing received lines for this many seconds after the commands."),
                                    QStringLiteral("s"), QStringLiteral("0"));
    const QCommandLineOption lineEnd(QStringLiteral("line-end"), QStringLiteral("Line end as decimal codes (default 13,10)."),
                                     QStringLiteral("codes"), QStringLiteral("13,10"));
    parser.addOptions({tcp, pty, command, wait, listen, lineEnd});
    parser.process(app);

    PlcClient client;
    QByteArray end;
    // Builds the line end byte by byte from decimal codes: "13,10" becomes the two bytes 0x0D
    // 0x0A. Blanks around a code are trimmed and empty parts skipped, which means an empty option
    // value gives an empty line end.
    for (const QString& code : parser.value(lineEnd).split(QLatin1Char(','), Qt::SkipEmptyParts))
        end += static_cast<char>(code.trimmed().toInt());
    client.setLineEnd(end);
    QString error;
    if (parser.isSet(tcp)) {
        const QString target = parser.value(tcp);
        // The last colon splits host from port, which leaves colons inside the host part intact.
        const qsizetype colon = target.lastIndexOf(QLatin1Char(':'));
        // A missing colon (-1) and an empty host (0) both stop here before a connection is tried.
        // The error text is then still empty, and that is what selects the "bad --tcp" message.
        if (colon <= 0 || !client.connectTcp(target.left(colon), static_cast<quint16>(target.mid(colon + 1).toUInt()), 5000, &error)) {
            std::fprintf(stderr, "plc-client: %s\n", qPrintable(error.isEmpty() ? QStringLiteral("bad --tcp") : error));
            return 2;
        }
    } else if (parser.isSet(pty)) {
        if (!client.openPty(&error)) {
            std::fprintf(stderr, "plc-client: %s\n", qPrintable(error));
            return 2;
        }
        // Printed before any command goes out, because the program at the other end needs this
        // name to open its port.
        say(QStringLiteral("pty: ") + client.portName());
    } else {
        std::fprintf(stderr, "plc-client: give --tcp or --pty\n");
        return 2;
    }
    // Has to be connected before the first send, since the command loop below prints no replies
    // itself. Latin-1 turns each received byte into exactly one character.
    QObject::connect(&client, &PlcClient::lineReceived, [](const QByteArray& line) { say(QString::fromLatin1(line)); });

    const int waitMs = parser.value(wait).toInt();
    const QStringList commands = parser.values(command);
    if (!commands.isEmpty()) {
        // A command without a reply is counted and the remaining ones are still sent. The exit
        // code is 1 if there was such a command, 0 if none, and 2 when the link could not be set
        // up.
        int failures = 0;
        for (const QString& c : commands) {
            client.send(c.toLatin1());
            bool ok = false;
            client.waitForLine(waitMs, &ok);  // printed through lineReceived
            if (!ok) {
                std::fprintf(stderr, "plc-client: no reply to %s\n", qPrintable(c));
                ++failures;
            }
        }
        const int seconds = parser.value(listen).toInt();
        // Lines arriving later are printed from the event loop, which runs until the timer ends
        // it: 5 gives 5000 ms. With the default 0 the program returns right after the last
        // command.
        if (seconds > 0) {
            QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
            app.exec();
        }
        return failures == 0 ? 0 : 1;
    }
    // Interactive: one command per line of standard input; ends with the input.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[1024];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // Zero is the end of the input, a negative count a failed read. The notifier must be
        // switched off, as a descriptor at its end stays readable and would fire again and again.
        // The timer leaves waitMs for late replies before the loop ends.
        if (n <= 0) {
            input.setEnabled(false);
            QTimer::singleShot(waitMs, &app, &QCoreApplication::quit);
            return;
        }
        for (const QByteArray& line : QByteArray(buffer, n).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            // Skips blank lines and the empty piece that split yields behind a final line feed.
            if (!trimmed.isEmpty())
                client.send(trimmed);
        }
    });
    return app.exec();
}
