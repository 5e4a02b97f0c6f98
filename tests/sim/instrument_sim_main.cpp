// instrument-sim: simulated TARVENTIS 4720 instruments on a pseudo-terminal and on loopback UDP.

#include "InstrumentSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace tormelle::sim;

namespace {

// Turns the command line into a list of stations, starts them in one InstrumentSimulator and
// serves them from the Qt event loop until a signal, the --duration timer or the end of the
// control input stops it. main() works in a fixed order: check the options, collect the entries,
// open bus and sockets, attach the faults, install the signal and control handling, then print
// "ready". Another process can drive the run, since state and results go to standard output as
// single flushed lines and errors go to standard error. A failed start ends with exit code 2.
void say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    // Standard output is fully buffered when it is a pipe, so without the flush a controlling
    // process would wait for lines already written.
    std::fflush(stdout);
}

// Gives back the exit code, so that main() can report and leave in one statement.
int fail(const QString& message)
{
    std::fputs(qPrintable(QStringLiteral("instrument-sim: ") + message + QLatin1Char('\n')), stderr);
    return 2;
}

// SIGTERM and SIGINT end the event loop through a pipe, so the run ends as after --duration.
int g_signalPipe[2] = {-1, -1};

// A signal handler may call only async-signal-safe functions. write() is one, while Qt's quit() is
// not, so the handler just makes the pipe readable and leaves the rest to the event loop.
void onSignal(int)
{
    const char byte = 1;
    // Nothing useful can be done in a handler when the write fails; the variable merely takes the
    // result that the compiler wants used.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

/// Writes each station's parameters into DIR/<serial>.txt (the parameter set form, keys sorted).
bool dumpParameters(const InstrumentSimulator& sim, const QString& folder)
{
    // mkpath() also succeeds when the folder already exists, so repeated runs may share one.
    bool ok = QDir().mkpath(folder);
    for (InstrumentStation* s : sim.stations()) {
        // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
        // leaves an earlier dump as it was.
        QSaveFile file(QDir(folder).filePath(s->config().serialNumber + QStringLiteral(".txt")));
        if (!file.open(QIODevice::WriteOnly) || file.write(parameterSetText(s->parameterSet())) < 0 || !file.commit()) {
            std::fputs(qPrintable(QStringLiteral("instrument-sim: cannot write %1\n").arg(file.fileName())), stderr);
            // Remembers the failure but goes on, so one unwritable file does not cost the other
            // stations their dumps.
            ok = false;
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to exist before the parser reads the arguments and before sockets, notifiers and timers
    // are created.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("instrument-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated TARVENTIS 4720 instruments for tests and demos (loopback and pseudo-terminals only)."));
    parser.addHelpOption();
    const QCommandLineOption serial(QStringLiteral("serial"), QStringLiteral("Open the serial bus on a pseudo-terminal and print its name."));
    const QCommandLineOption busAddresses(QStringLiteral("bus-addresses"),
                                          QStringLiteral("Bus addresses of the serial stations (default 1)."), QStringLiteral("list"));
    const QCommandLineOption udp(QStringLiteral("udp"), QStringLiteral("Loopback addresses of UDP stations, comma-separated."), QStringLiteral("list"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("UDP port of the stations, also of those of a station list that name none (default 8364; 0 picks a free one)."),
                                  QStringLiteral("port"), QStringLiteral("8364"));
    const QCommandLineOption broadcast(QStringLiteral("broadcast"), QStringLiteral("Broadcast address to listen on (default 127.255.255.255)."),
                                       QStringLiteral("address"), QStringLiteral("127.255.255.255"));
    const QCommandLineOption noBroadcast(QStringLiteral("no-broadcast"), QStringLiteral("Do not listen for broadcasts."));
    const QCommandLineOption stations(QStringLiteral("stations"), QStringLiteral("Station list file."), QStringLiteral("file"));
    const QCommandLineOption period(QStringLiteral("period"), QStringLiteral("Cycle period of the stations named on the command line [ms] (default 0: none)."),
                                    QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption points(QStringLiteral("points"), QStringLiteral("Curve points of the stations named on the command line (default 500)."),
                                    QStringLiteral("n"), QStringLiteral("500"));
    const QCommandLineOption scrambleConstant(QStringLiteral("scramble-constant"),
                                              QStringLiteral("Scrambler constant of the stations named on the command line."),
                                              QStringLiteral("n"), QString::number(kDefaultScrambleConstant));
    const QCommandLineOption baud(QStringLiteral("baud"), QStringLiteral("Rate the serial stations named on the command line listen at (default 9600)."),
                                  QStringLiteral("rate"), QStringLiteral("9600"));
    const QCommandLineOption blockcheck(QStringLiteral("blockcheck"),
                                        QStringLiteral("Block check of the serial stations named on the command line, 0 or 1 (default 0)."),
                                        QStringLiteral("0|1"), QStringLiteral("0"));
    const QCommandLineOption fault(QStringLiteral("fault"),
                                   QStringLiteral("A fault of one station (repeatable): serial:kind[:command prefix[:count[:value]]]; "
                                                  "kinds no-answer, answer-missing, late, refuse, wrong-bcc, wrong-sequence, lose, "
                                                  "duplicate, second-instrument, error-status, busy, replace-answer; value: delay [ms], "
                                                  "status (hex), block number, the other serial number or the answer text sent instead "
                                                  "(the rest of the rule, colons included)."),
                                   QStringLiteral("rule"));
    const QCommandLineOption chanceFault(QStringLiteral("chance-fault"),
                                         QStringLiteral("A fault of every station by chance (repeatable): kind:percent[:value], "
                                                        "e.g. lose:5 (5 % of all answers lost) or late:2:800; kinds and "
                                                        "values as for --fault."),
                                         QStringLiteral("rule"));
    const QCommandLineOption faultSeed(QStringLiteral("fault-seed"),
                                       QStringLiteral("Seed of the faults by chance (default 4720; station n draws from seed + n)."),
                                       QStringLiteral("n"), QStringLiteral("4720"));
    const QCommandLineOption holdBack(QStringLiteral("hold-back"),
                                      QStringLiteral("The stations named on the command line hold a cycle that ends while one "
                                                     "waits back until its release (none is lost)."));
    const QCommandLineOption idleStatus(QStringLiteral("msta-idle"),
                                        QStringLiteral("\"MSTA?\" answer of the stations named on the command line while idle (default 0)."),
                                        QStringLiteral("answer"), QStringLiteral("0"));
    const QCommandLineOption periodFactor(QStringLiteral("period-factor"),
                                          QStringLiteral("Multiplies every station's cycle period and start delay (default 1; a test's shorter line)."),
                                          QStringLiteral("factor"), QStringLiteral("1"));
    const QCommandLineOption trace(QStringLiteral("trace"), QStringLiteral("Print every frame received and sent."));
    const QCommandLineOption duration(QStringLiteral("duration"), QStringLiteral("Stop after this many seconds (default: run until stopped)."),
                                      QStringLiteral("s"), QStringLiteral("0"));
    const QCommandLineOption dumpDir(QStringLiteral("dump-dir"),
                                     QStringLiteral("When the run ends (SIGTERM, SIGINT, --duration), write each station's parameters "
                                                    "into DIR/<serial>.txt in the parameter set form, keys sorted."),
                                     QStringLiteral("dir"));
    const QCommandLineOption commands(QStringLiteral("commands"),
                                      QStringLiteral("Print \"cmd <serial> <command>\" for every command a station carries out."));
    const QCommandLineOption control(QStringLiteral("control"),
                                     QStringLiteral("Take control lines on standard input (start, stop, finish [serial], status); "
                                                    "the periodic cycles then wait for \"start\"."));
    // An option missing from this list would be rejected as unknown on the command line, so a new
    // one must be added here as well as declared above.
    parser.addOptions({serial, busAddresses, udp, port, broadcast, noBroadcast, stations, period, points, scrambleConstant, baud, blockcheck, fault, chanceFault, faultSeed, holdBack, idleStatus,
                       periodFactor, trace, duration, dumpDir, commands, control});
    // Does not return for --help or an unknown option: Qt prints the text and ends the process.
    parser.process(app);

    bool ok = false;
    // Parsed as int and checked against 0 to 65535 first, so that the later casts to quint16
    // cannot cut off digits: 65537 is refused instead of becoming port 1.
    const int udpPort = parser.value(port).toInt(&ok);
    if (!ok || udpPort < 0 || udpPort > 65535)
        return fail(QStringLiteral("bad --port"));
    const int periodMs = parser.value(period).toInt(&ok);
    if (!ok || periodMs < 0)
        return fail(QStringLiteral("bad --period"));
    const int pointCount = parser.value(points).toInt(&ok);
    if (!ok || pointCount < 0 || pointCount > 4000)
        return fail(QStringLiteral("--points must be 0 to 4000"));
    const int constant = parser.value(scrambleConstant).toInt(&ok);
    if (!ok || constant < 0 || constant > 255)
        return fail(QStringLiteral("--scramble-constant must be 0 to 255"));
    const int baudRate = parser.value(baud).toInt(&ok);
    if (!ok || baudRate < 0)
        return fail(QStringLiteral("bad --baud"));
    // Compared as text, so that forms such as "01" or "true" are refused and the later test for
    // "1" covers every accepted value.
    if (parser.value(blockcheck) != QLatin1String("0") && parser.value(blockcheck) != QLatin1String("1"))
        return fail(QStringLiteral("--blockcheck must be 0 or 1"));
    // Zero is excluded because it would turn every period into 0, which stands for no cycles at
    // all.
    const double factor = parser.value(periodFactor).toDouble(&ok);
    if (!ok || factor <= 0.0 || factor > 1000.0)
        return fail(QStringLiteral("--period-factor must be a number above 0 and up to 1000"));
    const int seconds = parser.value(duration).toInt(&ok);
    if (!ok || seconds < 0)
        return fail(QStringLiteral("bad --duration"));

    QList<StationEntry> entries;
    if (parser.isSet(stations)) {
        QString error;
        if (!loadStationList(parser.value(stations), &entries, &error))
            return fail(error);
    }
    // Marks the border in the list: entries before it come from the file and keep their own
    // values, entries from here on take the command line's.
    const qsizetype fileCount = entries.size();
    for (StationEntry& e : entries) {
        // A station in the file that names no port takes --port; one that names a port keeps it,
        // even if that is 0.
        if (!e.portGiven)
            e.config.udpPort = static_cast<quint16>(udpPort);
    }
    int index = 0;
    if (parser.isSet(udp)) {
        for (const QString& address : parser.value(udp).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QHostAddress a(address.trimmed());
            // Checked before any socket is opened, so a list with one wrong address starts
            // nothing.
            if (a.isNull() || !a.isLoopback())
                return fail(QStringLiteral("%1 is no loopback address; the simulator serves loopback only").arg(address));
            StationEntry e;
            e.config.ipAddress = address.trimmed();
            // Derived from the position, so the same command line gives the same serial numbers in
            // every run and --fault can refer to them: the first address gets 10000001, the second
            // 10000002.
            e.config.serialNumber = QString::number(10000001 + index);
            e.config.name = QStringLiteral("Station %1").arg(index + 1);
            // The last part is the station number as two hex digits: the tenth station has index 9
            // and ends in 0A.
            e.config.macAddress = QStringLiteral("00-50-C2-47-20-%1").arg(index + 1, 2, 16, QLatin1Char('0')).toUpper();
            entries.append(e);
            ++index;
        }
    }
    // At this point serial entries can only have come from the station list, as those of --udp are
    // not serial.
    bool anySerial = false;
    for (const StationEntry& e : entries)
        anySerial = anySerial || e.serial;
    // A list that already has serial stations gets no default one beside them. Giving
    // --bus-addresses as well adds its stations in any case; without --serial it has no effect.
    if (parser.isSet(serial) && (!anySerial || parser.isSet(busAddresses))) {
        const QString list = parser.isSet(busAddresses) ? parser.value(busAddresses) : QStringLiteral("1");
        for (const QString& text : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // Limited to two digits, which also keeps the serial numbers built from the address
            // distinct: 7 gives 20000007 and 99 gives 20000099.
            const int address = text.trimmed().toInt(&ok);
            if (!ok || address < 0 || address > 99)
                return fail(QStringLiteral("bus address %1 is not 0 to 99").arg(text));
            StationEntry e;
            e.serial = true;
            e.config.busAddress = address;
            e.config.serialNumber = QString::number(20000000 + address);
            e.config.name = QStringLiteral("Station %1").arg(address);
            entries.append(e);
        }
    }
    // Options of the command line apply to the stations it names; a list file sets its own values.
    for (qsizetype i = fileCount; i < entries.size(); ++i) {
        StationConfig& c = entries[i].config;
        c.udpPort = static_cast<quint16>(udpPort);
        c.cyclePeriodMs = periodMs;
        c.curvePoints = pointCount;
        c.scrambleConstant = constant;
        c.baudRate = baudRate;
        c.blockCheck = parser.value(blockcheck) == QLatin1String("1");
        c.idleStatus = parser.value(idleStatus).toLatin1();
        c.holdBack = parser.isSet(holdBack);
    }
    // Can also be reached with --serial when the list of bus addresses holds nothing but commas.
    if (entries.isEmpty())
        return fail(QStringLiteral("no stations: give --serial, --udp or --stations (see --help)"));
    // Runs after both sources are merged, so stations from the file are scaled too. With a factor
    // of 0.25 a period of 1500 ms becomes 375 ms; a period of 0 stays 0, so the factor does not
    // start cycles where none were wanted.
    for (StationEntry& e : entries) {
        e.config.cyclePeriodMs = static_cast<int>(std::lround(e.config.cyclePeriodMs * factor));
        e.config.startDelayMs = static_cast<int>(std::lround(e.config.startDelayMs * factor));
    }

    InstrumentSimulator sim;
    sim.frames().setLimit(-1);  // nothing is kept: a long run must not grow
    if (parser.isSet(trace)) {
        // The trace prints from this callback as frames are recorded and does not read them back,
        // since the record is told to keep nothing.
        sim.frames().onAppend = [](const FrameRecord& r) {
            // Empty fields are printed as "-", so that the columns stay in place for a reader that
            // splits at blanks. Passing all the texts to one arg() call matters: chained calls
            // would also replace a "%1" that happens to occur in the frame.
            say(QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(r.direction == FrameRecord::Received ? QStringLiteral("<-") : QStringLiteral("->"), r.channel,
                         r.station.isEmpty() ? QStringLiteral("-") : r.station, r.peer.isEmpty() ? QStringLiteral("-") : r.peer,
                         debugText(r.bytes)));
        };
    }
    for (const StationEntry& e : entries) {
        // Opens the pseudo-terminal at the first serial entry only: later ones share the bus, and
        // a run with UDP stations alone opens none.
        if (e.serial && !sim.serialBus()->isOpen()) {
            QString error;
            if (!sim.openSerialBus(&error))
                return fail(QStringLiteral("cannot open a pseudo-terminal: ") + error);
            // The system picks the name of the pseudo-terminal, so a client learns here what to
            // connect to.
            say(QStringLiteral("serial: ") + sim.serialPortName());
        }
    }
    // Collects each distinct port once. The first one is handed on to stations that ask for port
    // 0, and the broadcast listeners are opened from this list.
    QList<quint16> ports;
    for (const StationEntry& e : entries) {
        if (e.serial) {
            InstrumentStation* s = sim.addSerialStation(e.config);
            say(QStringLiteral("station: serial address=%1 serial=%2").arg(s->config().busAddress).arg(s->config().serialNumber));
            continue;
        }
        // A copy, because the port may be replaced while the entry stays as it was read.
        StationConfig c = e.config;
        // With port 0 the first station picks a free port and the others share it.
        if (c.udpPort == 0 && !ports.isEmpty())
            c.udpPort = ports.first();
        QString error;
        InstrumentStation* s = sim.addUdpStation(c, &error);
        if (!s)
            return fail(error);
        if (!ports.contains(s->config().udpPort))
            ports.append(s->config().udpPort);
        // Prints the address and port taken from the running station, which with --port 0 is the
        // one place a client can read the port from.
        say(QStringLiteral("station: udp %1:%2 serial=%3").arg(s->config().ipAddress).arg(s->config().udpPort).arg(s->config().serialNumber));
    }
    if (!parser.isSet(noBroadcast)) {
        // One listener for each port, however many stations share it. With two stations on 8364 a
        // single socket takes the broadcast for both.
        for (quint16 p : ports) {
            QString error;
            if (!sim.listenBroadcast(p, parser.value(broadcast), &error))
                return fail(error);
        }
    }
    // The value of a rule: an answer text may hold colons, so it is the rest of the rule.
    const auto setValue = [](FaultRule& rule, const QString& value) {
        // Leaves the defaults of the rule in place when the value was omitted.
        if (value.isEmpty())
            return;
        switch (rule.kind) {
        case FaultKind::Late: rule.delayMs = value.toInt(); break;
        // Hexadecimal, in the same form as the status on the wire: "A" gives 10.
        case FaultKind::ErrorStatus: rule.status = value.toInt(nullptr, 16); break;
        case FaultKind::LoseDatagram:
        case FaultKind::DuplicateDatagram: rule.block = value.toInt(); break;
        case FaultKind::SecondInstrument: rule.serialNumber = value; break;
        case FaultKind::ReplaceAnswer:
        case FaultKind::ForgeAhead: rule.answerText = value.toLatin1(); break;
        // The other kinds take no value, so one that is given is ignored.
        default: break;
        }
    };
    // Needs the stations to exist already, as each rule is looked up by its station. For example
    // "10000001:late:MSTA?:1:800" delays the first answer to MSTA? of that station by 800 ms.
    for (const QString& faultRule : parser.values(fault)) {
        const QStringList parts = faultRule.split(QLatin1Char(':'));
        InstrumentStation* s = sim.station(parts.value(0));
        FaultRule rule;
        if (!s || parts.size() < 2 || !parseFaultKind(parts[1], &rule.kind))
            return fail(QStringLiteral("bad --fault %1 (unknown station or kind)").arg(faultRule));
        rule.commandPrefix = parts.value(2).toLatin1();
        // The count may be left empty to reach the value behind it: "10000001:late:MSTA?::800"
        // keeps the default count.
        if (parts.size() > 3 && !parts[3].isEmpty()) {
            rule.count = parts[3].toInt(&ok);
            if (!ok)
                return fail(QStringLiteral("bad count in --fault %1").arg(faultRule));
        }
        // Joins everything behind the fourth colon again, so "10000001:replace-answer:PRNR?:1:a:b"
        // yields the text "a:b".
        setValue(rule, parts.size() > 4 ? parts.mid(4).join(QLatin1Char(':')) : QString());
        s->faults().add(rule);
    }
    const quint32 seed = parser.value(faultSeed).toUInt(&ok);
    if (!ok)
        return fail(QStringLiteral("bad --fault-seed %1").arg(parser.value(faultSeed)));
    // Every station gets a seed of its own, counting up from the given one: with 4720 they are
    // 4720, 4721 and so on. With one shared seed, all stations would draw the same faults at the
    // same points.
    quint32 stationSeed = seed;
    for (InstrumentStation* s : sim.stations())
        s->faults().setSeed(stationSeed++);
    for (const QString& faultRule : parser.values(chanceFault)) {
        const QStringList parts = faultRule.split(QLatin1Char(':'));
        FaultRule rule;
        // value(1) yields an empty text when the part is missing, so the conversion is harmless
        // before the size check and simply leaves ok false.
        const double percent = parts.value(1).toDouble(&ok);
        if (parts.size() < 2 || !parseFaultKind(parts[0], &rule.kind) || !ok || percent < 0 || percent > 100)
            return fail(QStringLiteral("bad --chance-fault %1 (kind:percent[:value])").arg(faultRule));
        // No command prefix is set, so the chance applies to whichever command comes. "late:2:800"
        // delays 2 % of the answers by 800 ms.
        rule.percent = percent;
        setValue(rule, parts.size() > 2 ? parts.mid(2).join(QLatin1Char(':')) : QString());
        // Each station receives its own copy of the rule and draws for it with its own seed.
        for (InstrumentStation* s : sim.stations())
            s->faults().add(rule);
    }
    if (parser.isSet(commands)) {
        for (InstrumentStation* s : sim.stations()) {
            // Captured by value, because the lambda outlives this pass of the loop.
            const QString serialNumber = s->config().serialNumber;
            QObject::connect(s, &InstrumentStation::commandExecuted, &app, [serialNumber](const QByteArray& command, int) {
                say(QStringLiteral("cmd ") + serialNumber + QLatin1Char(' ') + QString::fromLatin1(command.trimmed()));
            });
        }
    }
    // The pipe must exist before the handlers are installed, since onSignal() writes to it without
    // looking.
    if (::pipe(g_signalPipe) != 0)
        return fail(QStringLiteral("cannot create the signal pipe"));
    // Watches the read end. A signal that comes before the event loop runs is not lost: its byte
    // waits in the pipe and ends the loop as soon as it starts. The byte is not read, as the first
    // one already ends the run.
    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);

    // Control lines (--control).
    std::unique_ptr<QSocketNotifier> controlNotifier;
    // Keeps the unfinished end of a line between two reads, as a pipe may split lines anywhere.
    QByteArray controlInput;
    // Carries out one control line and confirms it with "done" and the verb. It captures by
    // reference and is called from the notifier below, which runs only inside exec(), while these
    // variables are still alive.
    auto runControl = [&](const QByteArray& line) {
        // simplified() strips the ends and folds runs of blanks, so extra spaces or a trailing
        // carriage return do not change the words.
        const QList<QByteArray> words = line.simplified().split(' ');
        const QByteArray& verb = words.value(0);
        const QList<InstrumentStation*> all = sim.stations();
        if (verb == "start") {
            sim.startCycles();
        } else if (verb == "stop") {
            sim.stopCycles();
        } else if (verb == "finish") {
            // Without a serial number all stations finish a cycle. A number that matches none does
            // nothing, yet the line is still confirmed.
            for (InstrumentStation* s : all)
                if (words.size() < 2 || s->config().serialNumber == QString::fromLatin1(words[1]))
                    s->finishCycle();
        } else if (verb == "faults" && (words.value(1) == "on" || words.value(1) == "off")) {
            for (InstrumentStation* s : all)
                s->faults().setActive(words.value(1) == "on");
        } else if (verb == "status") {
            // One line per station; the "done status" that follows tells the reader that the list
            // is complete.
            for (InstrumentStation* s : all)
                say(QStringLiteral("status %1 pieces=%2 waiting=%3 held=%4")
                        .arg(s->config().serialNumber)
                        .arg(s->pieceCounter())
                        .arg(s->cycleWaiting() ? 1 : 0)
                        .arg(s->heldBackCycles()));
        } else if (!verb.isEmpty()) {
            std::fputs(qPrintable(QStringLiteral("instrument-sim: unknown control line %1\n").arg(QString::fromLatin1(line))), stderr);
            // Leaves without "done", so a controlling program that waits for the confirmation has
            // to expect none after an unknown line. Blank lines are passed over silently.
            return;
        }
        if (!verb.isEmpty())
            say(QStringLiteral("done ") + QString::fromLatin1(verb));
    };
    // With --control the cycles stay stopped until a "start" line, which lets a test connect and
    // prepare its stations first.
    if (parser.isSet(control)) {
        controlNotifier = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(controlNotifier.get(), &QSocketNotifier::activated, &app, [&] {
            char buffer[512];
            // One read per activation: the notifier fires again while input is left, and reading
            // on in a loop could block the event loop.
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {  // the controlling side is gone
                // A closed input stays readable, so the notifier would keep firing until the loop
                // has ended.
                controlNotifier->setEnabled(false);
                app.quit();
                return;
            }
            controlInput.append(buffer, n);
            // One read may bring several lines or part of one. "sta" runs nothing and stays in the
            // buffer; after "rt\nstop\n" arrives, "start" and "stop" run in that order.
            for (qsizetype end = controlInput.indexOf('\n'); end >= 0; end = controlInput.indexOf('\n')) {
                const QByteArray line = controlInput.left(end);
                // Taken out of the buffer before it runs, so that the next search begins at the
                // following line.
                controlInput.remove(0, end + 1);
                runControl(line);
            }
        });
    } else {
        sim.startCycles();
    }
    // 0 means no limit, so no timer is set and the run lasts until a signal or the end of the
    // control input.
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    // Printed once stations, listeners, faults and handlers are all in place. A starting process
    // should wait for this line before it sends anything.
    say(QStringLiteral("ready"));
    const int status = app.exec();
    // Cycles are stopped before the dump, so that no periodic cycle falls between the end of the
    // loop and the writing of the parameters.
    sim.stopCycles();
    // A failed dump overrides the status of the event loop, so a caller notices that files are
    // missing.
    if (parser.isSet(dumpDir) && !dumpParameters(sim, parser.value(dumpDir)))
        return 2;
    return status;
}
