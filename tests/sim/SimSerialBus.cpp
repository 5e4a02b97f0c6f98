/*
 * Plays the stations' side of a polled serial line on the master end of a pseudo-terminal. Bytes
 * from the program collect in m_in, and process() cuts them into control bytes, selections, polls
 * and text frames, leaving an incomplete one in place until more arrives. A request runs through
 * handleRequest(), which acknowledges or refuses it and parks a query's blocks in m_pending. A
 * later poll copies them into m_sending, and from there each ACK or NAK from the program decides
 * which block goes out next. Frames in both directions are handed to the frame log, and fault
 * rules of a station can bend a reply on its way.
 */
#include "SimSerialBus.h"

#include <cerrno>
#include <optional>
#include <unistd.h>

namespace tormelle::sim {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Builds STX text ETX and, if wanted, the check byte, which is computed over everything from STX
// to ETX inclusive; handleRequest() checks requests over the same range. The three spare bytes in
// the reserve are STX, ETX and the check.
QByteArray frameOf(const QByteArray& text, bool withBlockCheck, bool corrupt)
{
    QByteArray frame;
    frame.reserve(text.size() + 3);
    frame += kStx;
    frame += text;
    frame += kEtx;
    if (withBlockCheck) {
        quint8 bcc = blockCheck(frame);
        // Flipping the lowest bit makes the check wrong for certain, while the frame keeps its
        // length and layout.
        if (corrupt)
            bcc ^= 0x01;
        frame += static_cast<char>(bcc);
    }
    return frame;
}

}  // namespace

SerialBus::SerialBus(FrameLog* log, QObject* parent) : QObject(parent), m_log(log)
{
    m_frameWait.setSingleShot(true);
    m_frameWait.setInterval(50);
    // When the wait runs out, process() looks at the same bytes in m_in once more; the flag makes
    // frameEnd() accept the frame without a check byte instead of starting the wait again.
    connect(&m_frameWait, &QTimer::timeout, this, [this] {
        m_frameWaitExpired = true;
        process();
    });
}

SerialBus::~SerialBus()
{
    close();
}

// Can be called on an open bus: the old pseudo-terminal and the exchange state go first, the
// registered stations stay.
bool SerialBus::open(QString* error)
{
    close();
    if (!m_pty.open(error))
        return false;
    m_notifier = std::make_unique<QSocketNotifier>(m_pty.masterFd(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SerialBus::readMaster);
    return true;
}

void SerialBus::close()
{
    // The notifier watches the master descriptor, so it has to go before the descriptor is closed.
    m_notifier.reset();
    m_pty.close();
    m_in.clear();
    m_pending.clear();
    m_sending.reset();
    m_separateSelected.clear();
}

void SerialBus::addStation(InstrumentStation* station)
{
    m_stations.append(station);
}

// m_pending and m_separateSelected hold plain pointers that do not notice when a station is
// deleted, unlike the QPointers in m_stations. A station must therefore be taken off the bus
// before it is destroyed, and every place that names it is cleared here.
void SerialBus::removeStation(InstrumentStation* station)
{
    m_stations.removeAll(station);
    m_pending.remove(station);
    m_separateSelected.removeAll(station);
    if (m_sending && m_sending->station == station)
        m_sending.reset();
}

// Entries whose station has been deleted in the meantime are null and are left out.
QList<InstrumentStation*> SerialBus::stations() const
{
    QList<InstrumentStation*> out;
    for (const auto& s : m_stations) {
        if (s)
            out.append(s);
    }
    return out;
}

// Without a log nothing is recorded. A null station is allowed and leaves the serial number empty,
// as for bytes that belong to no station.
void SerialBus::record(FrameRecord::Direction direction, const QByteArray& bytes, InstrumentStation* station)
{
    if (!m_log || bytes.isEmpty())
        return;
    FrameRecord r;
    r.direction = direction;
    r.channel = QStringLiteral("serial");
    r.station = station ? station->config().serialNumber : QString();
    r.local = m_pty.slaveName();
    r.bytes = bytes;
    m_log->append(std::move(r));
}

void SerialBus::write(const QByteArray& bytes, InstrumentStation* station)
{
    if (!m_pty.isOpen())
        return;
    // Recorded whole before the first byte is written, so the log shows what the station sent even
    // if part of it does not fit into the program's buffer.
    record(FrameRecord::Sent, bytes, station);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_pty.masterFd(), bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;  // the program's input buffer is full: the rest is lost, as on a real line
        done += n;
    }
}

// Without a delay the bytes go out at once, in the order of the calls. With one, the station may
// be deleted before the timer fires: the guard then yields null and the bytes still go out,
// recorded without a serial number. The bus is the timer's context object, so nothing fires after
// the bus is gone.
void SerialBus::writeAfter(int delayMs, const QByteArray& bytes, InstrumentStation* station)
{
    if (delayMs <= 0) {
        write(bytes, station);
        return;
    }
    QPointer<InstrumentStation> guard(station);
    QTimer::singleShot(delayMs, this, [this, bytes, guard] { write(bytes, guard.data()); });
}

void SerialBus::readMaster()
{
    m_pty.readMaster(m_in, m_notifier.get());
    process();
}

// A byte of 0x80 or above right behind ETX counts as the block check, as digits and control bytes
// that start the next message lie below that. With ETX at index 6 and 7 bytes in m_in, the check
// may still be coming and the result is -1; with an eighth byte 0x9A the frame ends at 8. If the
// eighth byte is a digit, the frame ends at 7 without a check.
qsizetype SerialBus::frameEnd(qsizetype etx, bool anyExpectsCheck)
{
    qsizetype end = etx + 1;
    if (end < m_in.size() && static_cast<quint8>(m_in.at(end)) >= 0x80) {
        ++end;
    } else if (end == m_in.size() && anyExpectsCheck && !m_frameWaitExpired) {
        if (!m_frameWait.isActive())
            m_frameWait.start();
        return -1;
    }
    m_frameWait.stop();
    m_frameWaitExpired = false;
    return end;
}

// A configured rate of 0 fits any line rate, and a negative data format fits any stop bits.
// Formats 3 and 6 need two stop bits, the others one: a station set to format 1 (8E1) hears a line
// running 8N1, but not one with two stop bits. The settings are read anew on each call, so a
// change by the program takes effect with its next message.
QList<InstrumentStation*> SerialBus::listeners(int address) const
{
    const LineSettings line = m_pty.lineSettings();
    QList<InstrumentStation*> out;
    for (const auto& s : m_stations) {
        if (!s || s->config().busAddress != address)
            continue;
        const StationConfig& c = s->config();
        if (c.baudRate != 0 && c.baudRate != line.baudRate)
            continue;
        // A pseudo-terminal keeps 8 data bits without parity whatever the program asks for, so of
        // the data format only the stop bits can tell a wrong setting.
        if (c.dataFormat >= 0 && (c.dataFormat == 3 || c.dataFormat == 6 ? 2 : 1) != line.stopBits)
            continue;
        out.append(s);
    }
    return out;
}

// Each turn of the loop must either take at least one byte from m_in or return; otherwise it would
// never end. Returning leaves the partial message untouched, and the next read or the frame wait
// comes back to its first byte.
void SerialBus::process()
{
    while (!m_in.isEmpty()) {
        const char c = m_in.at(0);
        if (c == kEot) {
            record(FrameRecord::Received, m_in.left(1), nullptr);
            m_in.remove(0, 1);
            // EOT ends whatever exchange runs: selection, and an answer still being sent.
            m_separateSelected.clear();
            // Only an answer already being sent is dropped. The EOT that closes a selection comes
            // before the poll, when m_sending is empty, so the answer waiting in m_pending
            // survives it.
            if (m_sending) {
                m_pending.remove(m_sending->station);
                m_sending.reset();
            }
            continue;
        }
        if (c == kAck || c == kNak) {
            record(FrameRecord::Received, m_in.left(1), m_sending ? m_sending->station.data() : nullptr);
            m_in.remove(0, 1);
            if (m_sending) {
                if (c == kAck)
                    ++m_sending->next;
                sendNextBlock();  // a NAK gets the same block again
            }
            continue;
        }
        if (c == kStx) {
            const qsizetype etx = m_in.indexOf(kEtx);
            if (etx < 0)
                return;  // the rest of the frame is still on its way
            bool anyExpectsCheck = false;
            // One station that expects a check is enough to make the whole frame wait for it.
            for (InstrumentStation* s : m_separateSelected)
                anyExpectsCheck = anyExpectsCheck || s->config().blockCheck;
            const qsizetype end = frameEnd(etx, anyExpectsCheck);
            if (end < 0)
                return;
            const QByteArray frame = m_in.left(end);
            m_in.remove(0, end);
            // The selection is not cleared here, so after a NAK the program can send the text
            // again without selecting anew; EOT ends it.
            const QList<InstrumentStation*> targets = m_separateSelected;
            record(FrameRecord::Received, frame, targets.isEmpty() ? nullptr : targets.first());
            if (!targets.isEmpty())
                handleRequest(targets, frame, false);
            continue;
        }
        if (isDigit(c)) {
            // Two address digits, two letters and a control byte, as in "07PO" ENQ, are needed
            // before the message can be told apart.
            if (m_in.size() < 5)
                return;
            const QByteArray kind = m_in.mid(2, 2);
            if (!isDigit(m_in.at(1)) || (kind != "SR" && kind != "PO")) {
                record(FrameRecord::Received, m_in.left(1), nullptr);
                // Only one byte is dropped, so the search finds its place again: "107SR" first
                // reads as address 10 with "7S", loses the "1" and then starts properly at "07SR".
                m_in.remove(0, 1);
                continue;
            }
            const int address = m_in.left(2).toInt();
            const char next = m_in.at(4);
            if (kind == "PO" && next == kEnq) {
                const QList<InstrumentStation*> targets = listeners(address);
                record(FrameRecord::Received, m_in.left(5), targets.isEmpty() ? nullptr : targets.first());
                m_in.remove(0, 5);
                handlePoll(address);
                continue;
            }
            if (kind == "SR" && next == kEnq) {
                QList<InstrumentStation*> targets = listeners(address);
                record(FrameRecord::Received, m_in.left(5), targets.isEmpty() ? nullptr : targets.first());
                m_in.remove(0, 5);
                // Replaces any earlier selection, also with an empty list when nobody listens at
                // this address, so that a following text frame finds no taker.
                m_separateSelected = targets;
                for (InstrumentStation* s : targets)
                    write(QByteArray(1, kAck), s);
                continue;
            }
            if (kind == "SR" && next == kStx) {
                const qsizetype etx = m_in.indexOf(kEtx, 5);
                if (etx < 0)
                    return;
                QList<InstrumentStation*> targets;
                bool anyExpectsCheck = false;
                // Stations that understand only the separate selection ignore the fast one.
                for (InstrumentStation* s : listeners(address)) {
                    if (s->config().torm[2] >= 10) {
                        targets.append(s);
                        anyExpectsCheck = anyExpectsCheck || s->config().blockCheck;
                    }
                }
                const qsizetype end = frameEnd(etx, anyExpectsCheck);
                if (end < 0)
                    return;
                const QByteArray whole = m_in.left(end);
                m_in.remove(0, end);
                record(FrameRecord::Received, whole, targets.isEmpty() ? nullptr : targets.first());
                // Cutting off the address and "SR" leaves a frame that begins with STX, the form
                // handleRequest() expects from both kinds of selection.
                if (!targets.isEmpty())
                    handleRequest(targets, whole.mid(4), true);
                continue;
            }
            record(FrameRecord::Received, m_in.left(1), nullptr);
            m_in.remove(0, 1);
            continue;
        }
        // Anything else (a stray block check, noise) is dropped.
        record(FrameRecord::Received, m_in.left(1), nullptr);
        m_in.remove(0, 1);
    }
}

// Long answers are cut by values, others by bytes: 25 values at 10 per block give blocks of 10, 10
// and 5, and 20 bytes at block size 8 give 8, 8 and 4. An empty ordinary answer still makes one
// frame with no text.
QList<QByteArray> SerialBus::answerBlocks(const InstrumentStation* station, const Exchange& exchange, bool corrupt) const
{
    const StationConfig& c = station->config();
    QList<QByteArray> texts;
    if (exchange.longAnswer) {
        // Long answers travel as blocks of values, each block ended by a line feed.
        const QList<QByteArray> items = splitFields(exchange.text);
        // At least 1, as a step of 0 would keep the loop below from ending.
        const int per = std::max(1, c.longBlockItems);
        for (qsizetype i = 0; i < items.size(); i += per) {
            QByteArray block;
            for (qsizetype j = i; j < std::min(items.size(), i + per); ++j) {
                if (j > i)
                    block += ',';
                block += items[j];
            }
            texts.append(block + kLf);
        }
    } else {
        const int size = std::max(1, c.serialBlockSize);
        for (qsizetype i = 0; i < exchange.text.size(); i += size)
            texts.append(exchange.text.mid(i, size));
        if (texts.isEmpty())
            texts.append(QByteArray());
    }
    QList<QByteArray> blocks;
    for (qsizetype i = 0; i < texts.size(); ++i)
        blocks.append(frameOf(texts[i], c.blockCheck, corrupt && i == 0 && c.blockCheck));
    return blocks;
}

// Takes each addressed station through the same steps: check the frame, collect its faults,
// execute the command, store the answer, acknowledge. The answer itself is not sent here; it waits
// in m_pending for handlePoll().
void SerialBus::handleRequest(const QList<InstrumentStation*>& targets, const QByteArray& frame, bool fastSelection)
{
    Q_UNUSED(fastSelection);
    // frame: STX text ETX [block check]
    const qsizetype etx = frame.indexOf(kEtx);
    const QByteArray command = frame.mid(1, etx - 1);
    const bool hasCheck = frame.size() > etx + 1;
    for (InstrumentStation* station : targets) {
        const StationConfig& c = station->config();
        if (c.blockCheck) {
            if (!hasCheck)
                continue;  // still waiting for the block check; the PC's EOT ends the exchange
            if (static_cast<quint8>(frame.at(etx + 1)) != blockCheck(frame.left(etx + 1))) {
                write(QByteArray(1, kNak), station);
                continue;
            }
        }
        int delay = 0;
        bool silent = false;
        bool refuse = false;
        bool corrupt = false;
        bool answerMissing = false;
        std::optional<int> lostByteBlock;
        std::optional<QByteArray> replacedAnswer;
        // Several rules can apply to one command, so their effects are gathered before anything is
        // executed. Delays add up: 200 ms and 300 ms make 500 ms.
        for (const FaultRule& rule : station->faults().take(command)) {
            switch (rule.kind) {
            case FaultKind::NoAnswer:
            case FaultKind::Busy:
                silent = true;
                break;
            case FaultKind::Late:
                delay += rule.delayMs;
                break;
            case FaultKind::Refuse:
            case FaultKind::ErrorStatus:
                refuse = true;
                break;
            case FaultKind::WrongBlockCheck:
                corrupt = true;
                break;
            case FaultKind::AnswerMissing:
                answerMissing = true;
                break;
            case FaultKind::ReplaceAnswer:
                replacedAnswer = rule.answerText;
                break;
            case FaultKind::LoseDatagram:
                // Noise on the line: one byte of the reply does not arrive.
                lostByteBlock = rule.block;
                break;
            case FaultKind::Restart:
                station->restart();
                break;
            default:
                break;
            }
        }
        // Left before execute(), so a command that goes unanswered this way has no effect on the
        // station either.
        if (silent)
            continue;
        Exchange exchange = refuse ? Exchange{} : station->execute(command);
        if (replacedAnswer && exchange.kind == Exchange::Answer)
            exchange.text = *replacedAnswer;
        // An answer the program never fetched is thrown away by the next request that gets this
        // far.
        m_pending.remove(station);
        QList<QByteArray> blocks;
        if (exchange.kind == Exchange::Answer || answerMissing)
            blocks = answerBlocks(station, exchange, corrupt);
        const bool ok = exchange.kind == Exchange::Answer || exchange.kind == Exchange::Accepted;
        bool acknowledgementLost = false;
        if (lostByteBlock) {
            // A byte lost from an answer block (the middle one of block `block`, the first for -1) or,
            // for a set command, the acknowledgement itself.
            const qsizetype b = *lostByteBlock < 0 ? 0 : *lostByteBlock;
            // The byte goes after the frames are built, so the check still belongs to the full
            // text. A 29-byte frame loses the byte at index 14 and arrives with 28. A block number
            // beyond the last block loses nothing.
            if (exchange.kind == Exchange::Answer && b < blocks.size())
                blocks[b].remove(blocks[b].size() / 2, 1);
            else if (exchange.kind != Exchange::Answer)
                acknowledgementLost = true;
        }
        // A silent entry makes the poll go unanswered, whereas no entry at all gets an EOT. The
        // delay is stored too, so it holds back the acknowledgement now and the first block again
        // at the poll.
        if (exchange.kind == Exchange::Answer || answerMissing)
            m_pending.insert(station, Pending{blocks, delay, answerMissing});
        if (!acknowledgementLost)
            writeAfter(delay, QByteArray(1, ok ? kAck : kNak), station);
    }
}

// The blocks are copied and the entry in m_pending stays, so polling again before the answer is
// finished starts over at the first block.
void SerialBus::handlePoll(int address)
{
    m_sending.reset();
    for (InstrumentStation* station : listeners(address)) {
        auto it = m_pending.find(station);
        if (it != m_pending.end() && it->silent)
            continue;
        if (it == m_pending.end() || it->blocks.isEmpty()) {
            write(QByteArray(1, kEot), station);
            continue;
        }
        // Only the first station with an answer is followed by ACK and NAK; any other one sends
        // its first block and no more.
        if (!m_sending) {
            m_sending = Sending{station, it->blocks, 0};
            writeAfter(it->delayMs, it->blocks.first(), station);
        } else {
            write(it->blocks.first(), station);  // a second station on the same address talks at the same time
        }
    }
}

// With two blocks, the first ACK moves next from 0 to 1 and sends the second block; the next ACK
// makes it 2, which ends the answer with EOT. Removing the pending entry there makes a further
// poll get EOT alone. After a NAK next is unchanged, so the same block is repeated.
void SerialBus::sendNextBlock()
{
    if (!m_sending)
        return;
    InstrumentStation* station = m_sending->station;
    if (!station) {
        m_sending.reset();
        return;
    }
    if (m_sending->next >= m_sending->blocks.size()) {
        m_pending.remove(station);
        m_sending.reset();
        write(QByteArray(1, kEot), station);
        return;
    }
    write(m_sending->blocks.at(m_sending->next), station);
}

}  // namespace tormelle::sim
