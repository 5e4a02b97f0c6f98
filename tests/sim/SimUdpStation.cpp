/*
 * Plays an instrument's UDP side on loopback and misbehaves on request. A datagram reaches
 * handleDatagram() from the station's own socket or from the broadcast listener; it is checked,
 * unscrambled, matched against the station's fault rules and, unless a fault steps in, executed.
 * The result is cut into numbered reply datagrams, which are sent at once, sent by timer or kept
 * in m_withheld until releaseWithheld(). The station's configuration is shared state: bind()
 * writes the real port into it, and an address change made by a command takes effect when
 * rebindIfMoved() compares it with the last bound address and port.
 */
#include "SimUdpStation.h"

#include <QNetworkDatagram>
#include <QTimer>

#include <optional>
#include <utility>

namespace tormelle::sim {

namespace {

QString endpoint(const QHostAddress& address, quint16 port)
{
    return address.toString() + QLatin1Char(':') + QString::number(port);
}

// Expects trimmed, upper-case text. These queries are let through unscrambled even when the
// station requires scrambling.
bool isDiscoveryOrIdentity(const QByteArray& upper)
{
    return upper == "INFO?" || upper == "IDEN?" || upper == "BUID?";
}

}  // namespace

// Sequence 7, status 12, block 0 and an empty text with flag '0' give STX "0,7,C,0," ETX and the
// block check.
QByteArray udpReplyDatagram(char flag, int sequence, int status, int block, const QByteArray& text, bool last,
                            bool corruptBlockCheck)
{
    QByteArray d;
    d.reserve(text.size() + 16);
    d += kStx;
    d += flag;
    d += ',';
    d += QByteArray::number(sequence);
    d += ',';
    // The status is written in upper-case hexadecimal, while sequence and block number are
    // decimal.
    d += QByteArray::number(status, 16).toUpper();
    d += ',';
    d += QByteArray::number(block);
    d += ',';
    d += text;
    d += last ? kEtx : kEnq;
    // Covers everything from STX through the end mark, so it must be computed before it is
    // appended itself.
    quint8 bcc = blockCheck(d);
    // Flipping one bit guarantees a value that differs from the right one.
    if (corruptBlockCheck)
        bcc ^= 0x01;
    d += static_cast<char>(bcc);
    return d;
}

// Only the command is scrambled. Flag and sequence stay readable, since the receiver needs the
// flag to know whether to unscramble.
QByteArray udpRequestDatagram(const QByteArray& command, int sequence, bool scrambled, const QString& serialNumber,
                              int constant)
{
    QByteArray d;
    d += kStx;
    d += scrambled ? '1' : '0';
    d += ',';
    d += QByteArray::number(sequence);
    d += ',';
    d += scrambled ? scramble(command, serialNumber, constant) : command;
    d += kEtx;
    d += static_cast<char>(blockCheck(d));
    return d;
}

UdpStation::UdpStation(InstrumentStation* station, FrameLog* log, QObject* parent)
    : QObject(parent), m_station(station), m_log(log)
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &UdpStation::readPending);
}

UdpStation::~UdpStation() = default;

// Also serves to move a station that is already bound. The old sockets are closed first, so after
// a failure the station is not listening.
bool UdpStation::bind(QString* error)
{
    close();
    const StationConfig& c = m_station->config();
    const QHostAddress address(c.ipAddress);
    // Text that is no address gives a null QHostAddress and is refused here together with IPv6 and
    // addresses outside loopback.
    if (address.isNull() || address.protocol() != QAbstractSocket::IPv4Protocol || !address.isLoopback()) {
        if (error)
            *error = QStringLiteral("%1 is no loopback address; the simulator serves loopback only").arg(c.ipAddress);
        return false;
    }
    // DontShareAddress makes a second bind to the same address and port fail instead of splitting
    // the traffic.
    if (!m_socket.bind(address, c.udpPort, QAbstractSocket::DontShareAddress)) {
        if (error)
            *error = QStringLiteral("cannot bind %1:%2: %3").arg(c.ipAddress).arg(c.udpPort).arg(m_socket.errorString());
        return false;
    }
    // With port 0 configured, this is where the chosen port becomes known; stored in the
    // configuration, it is used again by a later bind.
    m_station->config().udpPort = m_socket.localPort();
    // Keeps the configured text, not the socket's own form of the address, because rebindIfMoved()
    // compares it with the configuration as a string.
    m_boundAddress = c.ipAddress;
    m_boundPort = m_socket.localPort();
    return true;
}

void UdpStation::close()
{
    m_socket.close();
    // These sockets were bound with the station's port in mind; after a move socketFor() makes new
    // ones.
    m_otherSockets.clear();
}

void UdpStation::record(FrameRecord::Direction direction, const QByteArray& bytes, const QString& peer,
                        const QString& local, const QString& serialNumber, const QString& channel)
{
    if (!m_log)
        return;
    FrameRecord r;
    r.direction = direction;
    r.channel = channel;
    r.station = serialNumber;
    r.peer = peer;
    r.local = local;
    r.bytes = bytes;
    m_log->append(std::move(r));
}

void UdpStation::readPending()
{
    // Reads until nothing is pending, because QUdpSocket does not signal again for datagrams that
    // arrive while earlier ones are left unread.
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        if (!datagram.isValid())
            break;
        handleDatagram(datagram.data(), datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()), false);
    }
}

// Returns a socket owned by this object: the main one for an empty address, otherwise one created
// on first use and kept per address. Null means the address is not on loopback or could not be
// bound.
QUdpSocket* UdpStation::socketFor(const QString& address)
{
    if (address.isEmpty())
        return &m_socket;
    auto it = m_otherSockets.find(address);
    if (it != m_otherSockets.end())
        return it->second.get();
    const QHostAddress a(address);
    if (a.isNull() || !a.isLoopback())
        return nullptr;
    auto socket = std::make_unique<QUdpSocket>();
    // The station's own port is tried first, so that the second instrument differs by address
    // only; if that fails, any free port will do.
    if (!socket->bind(a, m_socket.localPort(), QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)
        && !socket->bind(a, 0))
        return nullptr;
    QUdpSocket* raw = socket.get();
    m_otherSockets.emplace(address, std::move(socket));
    return raw;
}

void UdpStation::sendOne(const Outgoing& datagram, const QHostAddress& peer, quint16 peerPort)
{
    QUdpSocket* socket = socketFor(datagram.fromAddress);
    // Checked at sending time because a delayed datagram may come due after the station object is
    // gone.
    if (!socket || !m_station)
        return;
    record(FrameRecord::Sent, datagram.bytes, endpoint(peer, peerPort), endpoint(socket->localAddress(), socket->localPort()),
           m_station->config().serialNumber, QStringLiteral("udp"));
    socket->writeDatagram(datagram.bytes, peer, peerPort);
}

void UdpStation::sendAll(const QList<Outgoing>& datagrams, const QHostAddress& peer, quint16 peerPort)
{
    for (const Outgoing& d : datagrams) {
        if (d.delayMs <= 0) {
            sendOne(d, peer, peerPort);
        } else {
            // The datagram is captured by value, as the list no longer exists when the timer
            // fires. With this as context, the timer's call is dropped if the UdpStation is
            // destroyed first.
            QTimer::singleShot(d.delayMs, this, [this, d, peer, peerPort] { sendOne(d, peer, peerPort); });
        }
    }
}

void UdpStation::releaseWithheld()
{
    // The list is emptied before sending. Delays stored with the replies are not applied again;
    // all go out at once.
    const QList<Withheld> kept = std::exchange(m_withheld, {});
    for (const Withheld& w : kept)
        sendOne(w.datagram, w.peer, w.peerPort);
}

void UdpStation::rebindIfMoved()
{
    if (!m_station)
        return;
    const StationConfig& c = m_station->config();
    // Most address commands change nothing here or were already applied, and an unneeded bind
    // would close the sockets for nothing.
    if (c.ipAddress == m_boundAddress && c.udpPort == m_boundPort)
        return;
    QString error;
    if (!bind(&error))
        qWarning("instrument simulator: station %s cannot move: %s", qPrintable(c.serialNumber), qPrintable(error));
}

// Works in stages, each of which may end the call: frame check, broadcast filter, faults,
// execution, building of replies, sending. Faults are collected first and applied later, so
// several rules can act on the same command.
void UdpStation::handleDatagram(const QByteArray& bytes, const QHostAddress& peer, quint16 peerPort, bool broadcast)
{
    if (!m_station)
        return;
    InstrumentStation* station = m_station;
    // A copy, not a reference: executing the command or restarting may change the configuration,
    // and the reply must still use the serial number and scrambling the request was sent with.
    const StationConfig config = station->config();
    const QString peerText = endpoint(peer, peerPort);
    // The broadcast listener has already logged a broadcast once for all stations.
    if (!broadcast)
        record(FrameRecord::Received, bytes, peerText, endpoint(m_socket.localAddress(), m_socket.localPort()),
               config.serialNumber, QStringLiteral("udp"));

    // Frame check, answered with the instrument's protocol statuses.
    int sequence = 0;
    int protocolStatus = 0;
    QByteArray payload;
    char flag = '0';
    // The checks run from the outside in, and the first defect decides the status: 4 without STX,
    // 6 without ETX, 5 for a bad flag or sequence, 7 for a wrong block check. Statuses 4 and 6 are
    // answered with sequence 0, as the header has not been read by then.
    const qsizetype etx = bytes.indexOf(kEtx);
    if (bytes.isEmpty() || bytes.at(0) != kStx) {
        protocolStatus = 4;
    } else if (etx < 0) {
        protocolStatus = 6;
    } else {
        // The first comma must be at index 2, right after STX and a one-character flag. In STX
        // "0,7,INFO?" ETX the commas are at 2 and 4, so the sequence is the single character at 3.
        const qsizetype comma1 = bytes.indexOf(',', 1);
        const qsizetype comma2 = comma1 < 0 ? -1 : bytes.indexOf(',', comma1 + 1);
        bool seqOk = false;
        if (comma1 == 2 && comma2 > comma1 && comma2 < etx)
            sequence = bytes.mid(comma1 + 1, comma2 - comma1 - 1).toInt(&seqOk);
        if (!seqOk || (bytes.at(1) != '0' && bytes.at(1) != '1')) {
            protocolStatus = 5;
        } else if (etx + 1 >= bytes.size() || static_cast<quint8>(bytes.at(etx + 1)) != blockCheck(bytes.left(etx + 1))) {
            protocolStatus = 7;
        } else {
            flag = bytes.at(1);
            // In the same example ETX is at 10, so mid(5, 5) yields "INFO?".
            payload = bytes.mid(comma2 + 1, etx - comma2 - 1);
        }
    }
    if (protocolStatus != 0) {
        // A broken broadcast is dropped without a reply.
        if (!broadcast)
            sendAll({Outgoing{udpReplyDatagram('0', sequence, protocolStatus, 0, {}, true), 0, {}}}, peer, peerPort);
        return;
    }

    const QByteArray command =
        flag == '1' ? unscramble(payload, config.serialNumber, config.scrambleConstant) : payload;
    // For comparisons only; execute() and the fault rules get the command in its original case.
    const QByteArray upper = command.trimmed().toUpper();
    if (broadcast) {
        // Of a broadcast, only discovery and the address change of the instrument's own serial number count.
        if (upper.startsWith("IPEX! ")) {
            // Skips the six characters of "IPEX! ", leaving the serial number as the first field.
            // A missing field reads as empty. Leaving here, before the faults are taken, means a
            // broadcast for another station uses up none of this one's rules.
            const QList<QByteArray> f = splitFields(command.trimmed().mid(6));
            if (QString::fromLatin1(f.value(0)).trimmed() != config.serialNumber)
                return;
        } else if (upper != "BUID?") {
            return;
        }
    }

    // Faults of this command.
    bool silent = false;
    bool busy = false;
    bool refuse = false;
    // -1 means no such fault, because 0 is itself a status that a rule can ask for.
    int errorStatus = -1;
    int delay = 0;
    bool corrupt = false;
    bool wrongSequence = false;
    bool withhold = false;
    std::optional<QByteArray> forgedAhead;
    QList<int> lost;
    QList<int> duplicated;
    QList<FaultRule> seconds;
    std::optional<QByteArray> replacedAnswer;
    // Flags add up over the rules, delays are summed (100 and 250 ms give 350), and for single
    // values such as the status the last rule wins. A restart happens right in this loop, before
    // the command is executed.
    for (const FaultRule& rule : station->faults().take(command.trimmed())) {
        switch (rule.kind) {
        case FaultKind::NoAnswer: silent = true; break;
        case FaultKind::AnswerMissing: silent = true; break;
        case FaultKind::Busy: busy = true; break;
        case FaultKind::Late: delay += rule.delayMs; break;
        case FaultKind::Refuse: refuse = true; break;
        case FaultKind::ErrorStatus: errorStatus = rule.status; break;
        case FaultKind::WrongBlockCheck: corrupt = true; break;
        case FaultKind::WrongSequence: wrongSequence = true; break;
        case FaultKind::LoseDatagram: lost.append(rule.block); break;
        case FaultKind::DuplicateDatagram: duplicated.append(rule.block); break;
        case FaultKind::SecondInstrument: seconds.append(rule); break;
        case FaultKind::ReplaceAnswer: replacedAnswer = rule.answerText; break;
        case FaultKind::ForgeAhead: forgedAhead = rule.answerText; break;
        case FaultKind::Withhold: withhold = true; break;
        case FaultKind::Restart: station->restart(); break;
        }
    }
    // Silence and BUSY both leave before execute(), so the command is not carried out.
    if (silent)
        return;
    if (busy) {
        // Goes out bare, without STX, sequence or block check.
        sendAll({Outgoing{"BUSY", delay, {}}}, peer, peerPort);
        return;
    }

    // The order sets the precedence: refusal, then a forced status, then the demand for
    // scrambling. Only when none applies is the command executed.
    Exchange exchange;
    if (refuse) {
        exchange = Exchange{};
    } else if (errorStatus >= 0) {
        exchange.kind = Exchange::Status;
        exchange.status = errorStatus;
    } else if (config.requireScrambled && flag == '0' && !isDiscoveryOrIdentity(upper)) {
        exchange.kind = Exchange::Status;
        exchange.status = 0xC;
    } else {
        exchange = station->execute(command.trimmed(), peer.toString());
        // The command has still run with all its effects; only the text of a real answer is
        // exchanged, not a confirmation or an error.
        if (replacedAnswer && exchange.kind == Exchange::Answer)
            exchange.text = *replacedAnswer;
    }

    // Stays within 1 to 255: 7 becomes 8 and 255 becomes 1.
    const int replySequence = wrongSequence ? (sequence % 255) + 1 : sequence;
    const bool scrambleAnswer = flag == '1' && config.scrambleAnswers && upper != "BUID?";

    // Builds the complete set of replies as one instrument would send it. It captures by reference
    // and is therefore only usable within this call.
    auto buildReplies = [&](const QString& serialNumber, const QString& fromAddress) {
        QList<Outgoing> out;
        QList<QByteArray> texts;
        int status = 0;
        if (exchange.kind == Exchange::Answer) {
            QByteArray text = exchange.text;
            // Done before the text is split, so a serial number that would straddle two blocks is
            // replaced too.
            if (serialNumber != config.serialNumber)
                text.replace(config.serialNumber.toLatin1(), serialNumber.toLatin1());
            // At least 1, since a step of 0 would never end the loop. A text of 2500 bytes with
            // size 1000 becomes blocks 0, 1 and 2 of 1000, 1000 and 500 bytes.
            const int size = std::max(1, config.udpBlockSize);
            for (qsizetype i = 0; i < text.size(); i += size)
                texts.append(text.mid(i, size));
            // An empty answer still needs one datagram to carry the status and the end mark.
            if (texts.isEmpty())
                texts.append(QByteArray());
        } else {
            texts.append(QByteArray());
            status = exchange.kind == Exchange::Accepted ? 0 : exchange.kind == Exchange::Status ? exchange.status : 1;
        }
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const int block = static_cast<int>(i);
            // -1 stands for every block. A lost block leaves a gap: with block 1 of three lost, 0
            // and 2 still go out under their own numbers.
            if (lost.contains(block) || lost.contains(-1))
                continue;
            // Each block is scrambled by itself after the split, so the block size counts plain
            // text, and with the serial number of the instrument that appears to answer.
            const QByteArray text =
                scrambleAnswer ? scramble(texts[i], serialNumber, config.scrambleConstant) : texts[i];
            const QByteArray d = udpReplyDatagram(scrambleAnswer ? '1' : '0', replySequence, status, block, text,
                                                  i == texts.size() - 1, corrupt);
            // With a delay of 100 and a pause of 20, blocks 0, 1 and 2 leave after 100, 120 and
            // 140 ms.
            const int at = delay + static_cast<int>(i) * std::max(0, config.udpBlockPauseMs);
            out.append(Outgoing{d, at, fromAddress});
            if (duplicated.contains(block) || duplicated.contains(-1))
                out.append(Outgoing{d, at, fromAddress});
        }
        return out;
    };

    QList<Outgoing> replies = buildReplies(config.serialNumber, {});
    for (const FaultRule& rule : seconds) {
        QString other = rule.serialNumber;
        // Without a serial number in the rule, the neighbour's is used: 1234567 gives 1234568.
        if (other.isEmpty())
            other = QString::number(config.serialNumber.toLongLong() + 1);
        replies += buildReplies(other, rule.sourceAddress);
    }
    if (forgedAhead) {
        // Answers to requests the program has not sent yet, from the station's own address and port,
        // before the reply: they arrive while the request waits for its answer.
        QList<Outgoing> forged;
        for (const int ahead : {1, 2}) {
            // Wraps from 255 to 1: after sequence 254 the two forged answers carry 255 and 1.
            const int forgedSequence = (sequence + ahead - 1) % 255 + 1;
            const QByteArray text =
                scrambleAnswer ? scramble(*forgedAhead, config.serialNumber, config.scrambleConstant) : *forgedAhead;
            forged.append(Outgoing{udpReplyDatagram(scrambleAnswer ? '1' : '0', forgedSequence, 0, 0, text, true), delay, {}});
        }
        replies = forged + replies;
    }
    if (withhold) {
        for (const Outgoing& d : replies)
            m_withheld.append(Withheld{d, peer, peerPort});
        return;
    }
    sendAll(replies, peer, peerPort);
    // A confirmation is a single block due after delay, so moving 1 ms later lets it leave from
    // the old address before bind() closes that socket.
    if (exchange.kind == Exchange::Accepted && upper.startsWith("IPEX!"))
        QTimer::singleShot(delay + 1, this, &UdpStation::rebindIfMoved);
}

UdpBroadcastListener::UdpBroadcastListener(FrameLog* log, QObject* parent) : QObject(parent), m_log(log)
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &UdpBroadcastListener::readPending);
}

bool UdpBroadcastListener::bind(const QString& address, quint16 port, QString* error)
{
    const QHostAddress a(address);
    // Only the loopback network's own broadcast address (or a loopback address) is served.
    const bool loopback = !a.isNull() && (a.isLoopback() || a == QHostAddress(QStringLiteral("127.255.255.255")));
    if (!loopback) {
        if (error)
            *error = QStringLiteral("%1 is not on loopback; the simulator serves loopback only").arg(address);
        return false;
    }
    // Sharing lets several sockets listen on the same broadcast address and port.
    if (!m_socket.bind(a, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        if (error)
            *error = QStringLiteral("cannot bind %1:%2: %3").arg(address).arg(port).arg(m_socket.errorString());
        return false;
    }
    return true;
}

// Logs each datagram once, without naming a station, and then offers it to the stations. Their
// replies leave from their own sockets, not from this one.
void UdpBroadcastListener::readPending()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        if (!datagram.isValid())
            break;
        if (m_log) {
            FrameRecord r;
            r.direction = FrameRecord::Received;
            r.channel = QStringLiteral("udp-broadcast");
            r.peer = endpoint(datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()));
            r.local = endpoint(m_socket.localAddress(), m_socket.localPort());
            r.bytes = datagram.data();
            m_log->append(std::move(r));
        }
        for (const auto& station : m_stations) {
            // The pointer is null once a station has been destroyed. A station bound to another
            // port would not have received this datagram, so it is passed over.
            if (station && station->port() == m_socket.localPort())
                station->handleDatagram(datagram.data(), datagram.senderAddress(),
                                        static_cast<quint16>(datagram.senderPort()), true);
        }
    }
}

}  // namespace tormelle::sim
