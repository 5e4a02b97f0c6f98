#include "link/modEthernetAnswer.h"

#include "link/modLinkText.h"
#include "toolbox/modByteArray.h"
#include "toolbox/modCodec.h"
#include "toolbox/modConvert.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modFormatAddress.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatReply.h"
#include "toolbox/modText.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <utility>

namespace tormelle {

namespace {

/// The last error's text after an exchange without one: every poll ends so.
const QString& NoErrorText()
{
    static KeptText text(9152);
    return text.text();
}

/// An exchange that ended well: result 1, no error.
void MarkDone(EthernetOutcome& o)
{
    o.result = 1;
    o.lastErrorNo = 0;
    o.lastErrorText = NoErrorText();
}

const QString kComma = QStringLiteral(",");
const QByteArray kBusy = QByteArrayLiteral("BUSY");
const QString kCrLf2 = kLineBreak + kLineBreak;

QByteArray Field(const QByteArray& reply, int n, bool numericOnly)
{
    return fkt_FormatExtractSpecParameterByte(reply, static_cast<uint8_t>(n), numericOnly, kComma);
}

bool IsFigures(const QByteArray& bytes)
{
    return !bytes.isEmpty() && std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Every reply is taken apart into a few fields. These look at a field where it stands: a field of
// figures only is the same whether or not the other characters are filtered out, and anything
// else goes the long way through Field.

/// Field n (from 1) of a reply where it stands, cut as Field cuts it: commas separate the fields,
/// and the reply's last byte ends the last field without belonging to it.
QByteArrayView FieldView(QByteArrayView reply, int n)
{
    const qsizetype last = reply.size() - 1;
    const char* data = reply.constData();
    int counter = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= last; ++i) {
        if (i != last && data[i] != ',')
            continue;
        if (++counter == n)
            return QByteArrayView(data + start, i - start);
        start = i + 1;
    }
    return {};
}

bool AllFigures(QByteArrayView field)
{
    return std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// Whether field 1 of a reply, its numeric characters taken (as Field takes them), starts with "1":
/// the payload is scrambled.
bool ScrambledFlag(QByteArrayView reply)
{
    for (const char c : FieldView(reply, 1))
        if ((c >= '0' && c <= '9') || c == '.' || c == '-')
            return c == '1';
    return false;
}

/// The block check of the bytes, as BlockCheckOfBytes gives it: everything after the first STX.
uint8_t BlockCheckOfView(QByteArrayView bytes)
{
    // An answer block starts with its STX.
    const qsizetype from = !bytes.isEmpty() && bytes.front() == STX ? 1 : bytes.indexOf(STX) + 1;
    return static_cast<uint8_t>(XorOfBytes(bytes.data() + from, bytes.size() - from) | 0x80);
}

/// The position behind the n-th comma, as fkt_FormatFindNthComma gives it (0 when there is none).
qsizetype AfterNthComma(QByteArrayView bytes, qsizetype n)
{
    qsizetype counter = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes.at(i) == ',' && ++counter == n)
            return i + 1;
    return 0;
}

/// The value of a field of one to nine figures; -1 when it is anything else.
int SmallNumberOf(QByteArrayView field)
{
    // Looked at and read in one go: every reply's sequence and block number come through here.
    const qsizetype size = field.size();
    if (size == 0 || size > 9)
        return -1;
    const char* data = field.data();
    int value = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

/// The value of field n when it is one to nine figures; -1 when it is anything else.
int SmallNumberField(const QByteArray& reply, int n) { return SmallNumberOf(FieldView(reply, n)); }

/// The first four fields of an answer block and where its text begins, cut in one look at it, as
/// FieldView, ScrambledFlag and AfterNthComma cut them: known only where the fourth comma stands
/// before the last byte of the block without its block check (as in every answer block); else the
/// caller asks those one by one.
using BlockFields = EthernetBlockFields;

BlockFields FieldsOf(QByteArrayView block)
{
    BlockFields f;
    const qsizetype bodyLast = block.size() - 2;  // the body's last byte (its end mark)
    const char* data = block.data();
    qsizetype comma[4];
    int found = 0;
    for (qsizetype i = 0; i < bodyLast && found < 4; ++i)
        if (data[i] == ',')
            comma[found++] = i;
    if (found < 4)
        return f;
    f.known = true;
    f.flag = QByteArrayView(data, comma[0]);
    f.sequence = QByteArrayView(data + comma[0] + 1, comma[1] - comma[0] - 1);
    f.status = QByteArrayView(data + comma[1] + 1, comma[2] - comma[1] - 1);
    f.number = QByteArrayView(data + comma[2] + 1, comma[3] - comma[2] - 1);
    f.text = comma[3] + 1;
    return f;
}

/// Whether field 1, its numeric characters taken, starts with "1" (ScrambledFlag of the field).
bool ScrambledField(QByteArrayView field)
{
    for (const char c : field)
        if ((c >= '0' && c <= '9') || c == '.' || c == '-')
            return c == '1';
    return false;
}

/// The block number (field 4) of a reply, -1 when it is no number.
qint64 BlockNumberOf(const QByteArray& reply)
{
    if (const int small = SmallNumberField(reply, 4); small >= 0)
        return small;
    const QByteArray number = Field(reply, 4, true);
    return IsFigures(number) ? number.toLongLong() : -1;
}

bool HasBlockNumbered(const QVarLengthArray<qint64, 1>& numbers, qint64 number)
{
    if (number < 0)
        return false;
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

/// Whether the bytes hold the byte.
bool HoldsByte(QByteArrayView bytes, char byte)
{
    return !bytes.isEmpty() && std::memchr(bytes.data(), byte, static_cast<size_t>(bytes.size())) != nullptr;
}

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;

/// Whether Windows-1252 reads the bytes as Latin-1 does: none of them is one of 0x80 to 0x9F. Eight
/// bytes are looked at together.
bool ReadsAsLatin1(const char* data, qsizetype size)
{
    // Nearly every answer is plain ASCII: the high bits of all its bytes at once first.
    uint64_t high = 0;
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, data + i, sizeof word);
        high |= word;
    }
    for (; i < size; ++i)
        high |= static_cast<uint8_t>(data[i]);
    if ((high & kHighs) == 0)
        return true;
    i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, data + i, sizeof word);
        // A byte of 0x80 to 0x9F becomes a zero byte here, which leaves its high bit set below.
        const uint64_t v = (word & 0xE0E0E0E0E0E0E0E0ULL) ^ kHighs;
        if (((v - kOnes) & ~v & kHighs) != 0)
            return false;
    }
    for (; i < size; ++i)
        if ((static_cast<uint8_t>(data[i]) & 0xE0) == 0x80)
            return false;
    return true;
}

/// Appends the Windows-1252 bytes to the text as FromAnsi reads them; bytes that Latin-1 reads alike
/// (as nearly every answer's) go in by Qt's own conversion. An empty text stays an empty one (never a
/// null one).
void AppendWindows1252(QString& text, QByteArrayView bytes)
{
    if (bytes.isEmpty()) {
        text.resize(text.size());
        return;
    }
    if (ReadsAsLatin1(bytes.data(), bytes.size()))
        text.append(QLatin1StringView(bytes.data(), bytes.size()));
    else
        AppendAnsi(bytes.data(), bytes.size(), &text);
}

/// Appends the scrambled bytes unscrambled as UnscrambleBytes does (every byte comes out below 0x80,
/// which Windows-1252 reads as that character). The key's six-byte pattern is added eight bytes at a
/// time: the sums are taken modulo 128 in each byte, so none carries into the next.
void AppendUnscrambled(QString& text, QByteArrayView bytes, const ScramblerKey& key)
{
    if (bytes.isEmpty()) {
        text.resize(text.size());
        return;
    }
    // What each position adds: minus the key's byte at even positions, plus it at odd ones; the
    // pattern repeats every 24 bytes (three words).
    uint64_t pattern[3] = {0, 0, 0};
    for (int p = 0; p < 24; ++p) {
        const uint8_t kb = key[static_cast<size_t>(p % 3)];
        const uint8_t add = p % 2 == 0 ? static_cast<uint8_t>(-kb) : kb;
        pattern[p / 8] |= static_cast<uint64_t>(add & 0x7F) << (8 * (p % 8));
    }
    static_assert(std::endian::native == std::endian::little, "the pattern's first byte is a word's lowest");
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    char plain[1024];
    const char* data = bytes.data();
    const qsizetype size = bytes.size();
    for (qsizetype done = 0; done < size;) {
        // Pieces of a multiple of 24 bytes, so that every piece starts at the pattern's start.
        const qsizetype n = std::min<qsizetype>(size - done, 1008);
        const char* in = data + done;
        qsizetype i = 0;
        for (; i + 24 <= n; i += 24) {
            for (int w = 0; w < 3; ++w) {
                uint64_t word = 0;
                std::memcpy(&word, in + i + 8 * w, sizeof word);
                word = ((word & kLow7) + pattern[w]) & kLow7;
                std::memcpy(plain + i + 8 * w, &word, sizeof word);
            }
        }
        for (; i < n; ++i) {
            const auto b = static_cast<uint8_t>(in[i]);
            const uint8_t add = static_cast<uint8_t>(pattern[(i / 8) % 3] >> (8 * (i % 8)));
            plain[i] = static_cast<char>((b + add) & 0x7F);
        }
        text.append(QLatin1StringView(plain, n));
        done += n;
    }
}

/// "Command: 'cmd'" behind a line break.
QString LayoutP(const QString& command)
{
    return kLineBreak + fkt_SystemGetText(9058) + QStringLiteral(": '") + command + QLatin1Char('\'');
}

QString TimeoutSendReport(const QString& kind, const QString& command)
{
    return TextWith(9060, kind) + kCrLf2 + TextWith(9061, kLineBreak) + kLineBreak + TextWith(9063, kLineBreak) + kCrLf2
        + fkt_SystemGetText(9058) + QStringLiteral(": \"") + command + QLatin1Char('"');
}

QString MasterAddress(const QString& masterHex)
{
    return fkt_FormatHexToIpAddress(masterHex, true);
}

bool MasterKnown(const QString& masterHex)
{
    return !masterHex.isEmpty() && masterHex != QLatin1String("0");
}

/// The text of a short answer in a lone block (or its last one, the text before it empty), as
/// AppendWindows1252 or AppendUnscrambled make it: the text made last is kept with its bytes and
/// handed out again (shared) while the same bytes come with the same key. A station that is polled
/// answers the same few characters again and again.
void AnswerTextOf(QString& text, QByteArrayView bytes, bool scrambled, const ScramblerKey& key)
{
    constexpr qsizetype kKeptAnswerMax = 32;
    struct Kept {
        char bytes[kKeptAnswerMax] = {};
        qsizetype size = -1;
        bool scrambled = false;
        ScramblerKey key{};
        QString text;
    };
    thread_local Kept kept;
    const qsizetype size = bytes.size();
    if (size == 0 || size > kKeptAnswerMax) {
        if (!scrambled)
            AppendWindows1252(text, bytes);
        else
            AppendUnscrambled(text, bytes, key);
        return;
    }
    if (kept.size == size && kept.scrambled == scrambled && (!scrambled || kept.key == key)
        && std::memcmp(kept.bytes, bytes.data(), static_cast<size_t>(size)) == 0) {
        text = kept.text;
        return;
    }
    if (!scrambled)
        AppendWindows1252(text, bytes);
    else
        AppendUnscrambled(text, bytes, key);
    std::memcpy(kept.bytes, bytes.data(), static_cast<size_t>(size));
    kept.size = size;
    kept.scrambled = scrambled;
    kept.key = key;
    kept.text = text;
}

/// One row of the status tables of both sides.
struct StatusRow {
    int code;
    int16_t result;
    bool rejectedQuery;    ///< the query side marks the command rejected
    bool rejectedSet;      ///< the set-command side marks it rejected
    bool timeoutSwitch;    ///< reported under intReportTimeouts, else under intMultiAnswerOk
    int32_t number;        ///< reporter number
    int16_t queryError;
    int queryText;
    const char* queryTag;
    int16_t setError;
    int setText;
    const char* setTag;
};

constexpr StatusRow kStatusRows[] = {
    {kStatusUnknownCommand, -7, true, true, false, 1, 501, 9133, "R1-NAK1", 401, 9154, "S1-ERR1"},
    {kStatusTimeout, -11, false, false, true, 3, 503, 9134, "R1-ERR3", 403, 9155, "S1-ERR3"},
    {kStatusNoStx, -7, true, true, false, 4, 504, 9135, "R1-ERR4", 404, 9156, "S1-ERR4"},
    {kStatusNoIdentifier, -7, true, true, false, 5, 505, 9136, "R1-ERR5", 405, 9157, "S1-ERR5"},
    {kStatusNoEtx, -7, true, true, false, 6, 506, 9137, "R1-ERR6", 406, 9158, "S1-ERR6"},
    {kStatusChecksum, -6, false, false, false, 7, 507, 9138, "R1-ERR7", 407, 9159, "S1-ERR7"},
    {kStatusNoResponse, -7, true, false, false, 8, 508, 9139, "R1-ERR8", 408, 9160, "S1-ERR8"},
    {kStatusUnknownError, -7, true, false, false, 9, 509, 9140, "R1-ERR9", 409, 9161, "S1-ERR9"},
    {kStatusMeasuring, -11, false, false, true, 10, 510, 9141, "R1-ERRA", 410, 9162, "S1-ERRA"},
    {kStatusHostNotAllowed, -7, true, false, false, 11, 511, 9142, "R1-ERRB", 411, 9163, "S1-ERRB"},
    {kStatusUnscrambled, -7, true, false, false, 12, 512, 9143, "R1-ERRC", 412, 9164, "S1-ERRC"},
    {kStatusMasterToken, -7, true, false, false, 14, 513, 9144, "R1-ERRE", 413, 9165, "S1-ERRE"},
};

const StatusRow* FailureRow(int status)
{
    for (const StatusRow& r : kStatusRows)
        if (r.code == status)
            return &r;
    return nullptr;
}

/// The report text of a failure status; both sides word them alike, except the master line.
QString StatusReportText(int status, const EthernetExchange& x, bool querySide)
{
    const QString& kind = x.deviceKind;
    const QString& command = querySide ? x.command : x.sentCommand;
    switch (status) {
    case kStatusUnknownCommand:
        return TextWith(9067, kind) + kCrLf2 + TextWith(9068, kLineBreak) + kCrLf2 + fkt_SystemGetText(9058)
            + QStringLiteral(": '") + command + QLatin1Char('\'');
    case kStatusTimeout:
        return TimeoutSendReport(kind, x.command);
    case kStatusNoStx: return TextWith(9120, QStringLiteral("STX"), kCrLf2) + LayoutP(command);
    case kStatusNoIdentifier: return TextWith(9121, kCrLf2) + LayoutP(command);
    case kStatusNoEtx: return TextWith(9120, QStringLiteral("ETX"), kCrLf2) + LayoutP(command);
    case kStatusChecksum: return TextWith(9122, kCrLf2) + LayoutP(command);
    case kStatusNoResponse: return TextWith(9123, kCrLf2) + LayoutP(command);
    case kStatusUnknownError: return TextWith(9124, kCrLf2) + LayoutP(command);
    case kStatusMeasuring: return TextWith(9125, kCrLf2, kind) + LayoutP(command);
    case kStatusHostNotAllowed: return TextWith(9126, kind, kCrLf2, kind) + LayoutP(command);
    case kStatusUnscrambled: return TextWith(9127, kind, kCrLf2, kind) + LayoutP(command);
    case kStatusMasterToken:
        if (querySide) {
            QString text = TextWith(9128, kind, kCrLf2, kind) + LayoutP(x.command) + kLineBreak;
            if (MasterKnown(x.masterHostIp))
                text += TextWith(9130, MasterAddress(x.masterHostIp));
            return text;
        } else {
            QString text = TextWith(9128, kind, kCrLf2, kind) + LayoutP(x.command) + kLineBreak;
            if (MasterKnown(x.masterHostIp))
                text += fkt_SystemGetText(9172) + QLatin1Char(' ') + MasterAddress(x.masterHostIp);
            return text;
        }
    default:
        return {};
    }
}

EthernetOutcome StatusOutcome(int status, const EthernetExchange& x, bool querySide, const QString& traceText)
{
    const StatusRow& row = *FailureRow(status);
    EthernetOutcome o;
    o.result = row.result;
    o.setRejected = querySide ? row.rejectedQuery : row.rejectedSet;
    o.lastErrorNo = querySide ? row.queryError : row.setError;
    o.lastErrorText = TextWith(querySide ? row.queryText : row.setText, x.deviceKind);
    if (x.traced)
        o.traces.append({QLatin1String(querySide ? row.queryTag : row.setTag), traceText});
    o.report = row.timeoutSwitch ? x.reportTimeouts == -1 : x.multiAnswerOk == 0;
    if (o.report) {
        o.reportText = StatusReportText(status, x, querySide);
        o.reportNumber = row.number;
    }
    return o;
}

/// The text of the BUSY outcome of a set command, which the text table may lack.
QString SetBusyText(const QString& kind)
{
    QString text = fkt_SystemGetText(9166);
    if (text.isEmpty())
        text = QStringLiteral("%% sends BUSY during only-send command (Ethernet)");
    return FormatInsertParam(text, kind);
}

}  // namespace

int ReadStatusField(const QByteArray& field)
{
    // Nearly every reply carries a status of one figure, which reads the same in hexadecimal.
    if (field.size() == 1 && field.at(0) >= '0' && field.at(0) <= '9')
        return field.at(0) - '0';
    return static_cast<int>(Val(QStringLiteral("&H") + fkt_FormatByteArrayToStr(field)));
}

int ReplySequence(const QByteArray& reply)
{
    // Field 2 where it stands, as FieldView cuts it: behind the first comma, up to the next one or
    // the last byte; one to nine figures decide here.
    const char* data = reply.constData();
    const qsizetype last = reply.size() - 1;
    qsizetype i = 0;
    while (i < last && data[i] != ',')
        ++i;
    if (i < last) {
        qsizetype j = i + 1;
        int value = 0;
        while (j < last && j - i <= 9 && data[j] >= '0' && data[j] <= '9')
            value = value * 10 + (data[j++] - '0');
        const qsizetype figures = j - i - 1;
        if (figures >= 1 && figures <= 9 && (j == last || data[j] == ','))
            return value % 256;
    }
    if (const int number = SmallNumberField(reply, 2); number >= 0)
        return number % 256;
    const QByteArray field = Field(reply, 2, true);
    if (!IsFigures(field))
        return -1;
    return static_cast<int>(field.toLongLong() % 256);
}

bool ReplyMatchesSequence(const QByteArray& reply, uint8_t sequence) { return ReplySequence(reply) == sequence; }

QString AnswerTimeoutReportText(const QString& deviceKind, const QString& serialNo, const QString& command)
{
    return TextWith(9070, deviceKind, serialNo) + kCrLf2 + TextWith(9071, kLineBreak, kLineBreak) + kLineBreak
        + TextWith(9063, kLineBreak) + kCrLf2 + fkt_SystemGetText(9058) + QStringLiteral(": \"") + command
        + QLatin1Char('"');
}

QString NoAnswerReportText(const EthernetExchange& x)
{
    return LinkNoAnswerText(x.caption, x.serialNo, x.command) + kCrLf2 + TextWith(9061, kLineBreak) + kLineBreak
        + TextWith(9063, kLineBreak);
}

// ---- query answers -------------------------------------------------------------------------------

EthernetAnswerCollector::EthernetAnswerCollector(EthernetExchange exchange) : m_x(std::move(exchange))
{
    const CommandMarks marks = MarksOf(m_x.command);
    m_iden = marks.iden;
    m_exactIden = marks.onlyIden;
}

void EthernetAnswerCollector::Restart(const EthernetExchange& exchange)
{
    // The marks follow the command: a collector used again for the same command keeps them.
    const bool sameCommand = SameText(m_x.command, exchange.command);
    KeepText(m_x.command, exchange.command);
    KeepText(m_x.sentCommand, exchange.sentCommand);
    m_x.sequence = exchange.sequence;
    KeepText(m_x.serialNo, exchange.serialNo);
    KeepText(m_x.caption, exchange.caption);
    m_x.key = exchange.key;
    KeepText(m_x.deviceKind, exchange.deviceKind);
    KeepText(m_x.masterHostIp, exchange.masterHostIp);
    m_x.reportTimeouts = exchange.reportTimeouts;
    m_x.multiAnswerOk = exchange.multiAnswerOk;
    m_x.traced = exchange.traced;
    if (!sameCommand) {
        const CommandMarks marks = MarksOf(m_x.command);
        m_iden = marks.iden;
        m_exactIden = marks.onlyIden;
    }
    while (!m_blocks.isEmpty())
        m_blocks.removeLast();  // as clear() leaves it, without its general resizing
    while (!m_numbers.isEmpty())
        m_numbers.removeLast();
    m_answers = 0;
    m_expected = 0;
    m_complete = false;
    m_several = false;
    m_lastReply.clear();
    m_endFieldsOf = nullptr;
    m_endFieldsSize = 0;
}

void EthernetAnswerCollector::Forget()
{
    const EthernetExchange x = m_x;
    Restart(x);
}

bool EthernetAnswerIsNumber(const QString& command)
{
    return UpperEquals(command, QLatin1String("PRNR?"));
}

bool IsNumberAnswer(const QString& answer)
{
    const QString t = answer.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
        ++i;
    if (i == t.size())
        return false;
    for (; i < t.size(); ++i)
        if (t.at(i) < QLatin1Char('0') || t.at(i) > QLatin1Char('9'))
            return false;
    return true;
}

bool EthernetAnswerFits(const QString& command, const QString& answer)
{
    return !EthernetAnswerIsNumber(command) || IsNumberAnswer(answer);
}

void EthernetAnswerCollector::TakeReplies(QByteArray& rxBuffer)
{
    const bool iden = m_iden;
    const bool exactIden = m_exactIden;
    while (!m_complete && !m_several) {
        const QByteArray reply = fkt_FormatTakeReplyBytes(rxBuffer);
        if (reply.isEmpty())
            return;
        m_lastReply = reply;
        // The block's fields, cut once: its sequence number (field 2) tells whose reply it is, its
        // number (field 4) whether it came twice, where it stands in the join and, for the end
        // block, how many blocks there are.
        const BlockFields fields = FieldsOf(reply);
        const int sequence = fields.known ? SmallNumberOf(fields.sequence) : -1;
        if (sequence >= 0 ? sequence % 256 != m_x.sequence : !ReplyMatchesSequence(reply, m_x.sequence))
            continue;  // a late reply of an earlier request, or none at all
        bool taken = true;
        if (iden) {
            QByteArray serial = Field(reply, 7, false);
            serial.replace(' ', QByteArray());
            serial.replace(ETX, QByteArray());  // the last field of a datagram carries its end mark
            serial.replace(ENQ, QByteArray());
            taken = QString::fromLatin1(serial) == m_x.serialNo;
        }
        ++m_answers;
        if (m_answers > 1 && !exactIden && (m_blocks.isEmpty() || !m_blocks.first().contains(ENQ))) {
            m_several = true;
            return;
        }
        if (!taken)
            continue;
        const int small = fields.known ? SmallNumberOf(fields.number) : SmallNumberField(reply, 4);
        const qint64 number = small >= 0 ? small : BlockNumberOf(reply);
        // A block that came twice (a doubled datagram) is taken once.
        if (!m_blocks.isEmpty() && HasBlockNumbered(m_numbers, number))
            continue;
        const bool hasEnq = HoldsByte(reply, ENQ);
        const bool hasEtx = !hasEnq && HoldsByte(reply, ETX);
        if (hasEnq) {
            m_blocks.append(reply);
            m_numbers.append(number);
            m_lastReply.clear();
        } else if (hasEtx) {
            if (small >= 0) {
                m_expected = small + 1;
            } else {
                const QByteArray figures = Field(reply, 4, true);
                if (IsFigures(figures))
                    m_expected = figures.toInt() + 1;
            }
            m_blocks.append(reply);
            m_numbers.append(number);
            m_lastReply.clear();
            m_endFields = fields;
            m_endFieldsOf = reply.constData();
            m_endFieldsSize = reply.size();
        }
        if (m_expected > 0 && m_expected == m_blocks.size())
            m_complete = true;
    }
}

bool EthernetLoneAnswer(QByteArrayView datagram, uint8_t sequence, const ScramblerKey& key, QString& answer)
{
    // One frame, the whole datagram: its STX first, its one end mark (ETX) before its block check, no
    // other control mark of a frame within; four commas before its text. One pass over its bytes.
    const qsizetype size = datagram.size();
    const char* d = datagram.data();
    if (size < 4 || d[0] != STX || d[size - 2] != ETX)
        return false;
    qsizetype comma[4] = {};
    int commas = 0;
    uint8_t check = 0;
    for (qsizetype i = 1; i < size - 2; ++i) {
        const char c = d[i];
        check ^= static_cast<uint8_t>(c);
        if (c == STX || c == ETX || c == ENQ)
            return false;
        if (c == ',' && commas < 4)
            comma[commas++] = i;
    }
    check ^= static_cast<uint8_t>(ETX);
    if (commas < 4 || static_cast<uint8_t>(check | 0x80) != static_cast<uint8_t>(d[size - 1]))
        return false;
    // Its request's number as sent (figures only), status 0, block 0 of one.
    char figures[3];
    const int n = UdpSequenceFigures(sequence, figures);
    if (comma[1] - comma[0] - 1 != n || std::memcmp(d + comma[0] + 1, figures, static_cast<size_t>(n)) != 0
        || comma[2] != comma[1] + 2 || d[comma[1] + 1] != '0' || comma[3] != comma[2] + 2 || d[comma[2] + 1] != '0')
        return false;
    answer.clear();
    AnswerTextOf(answer, QByteArrayView(d + comma[3] + 1, size - 3 - comma[3]), ScrambledField(QByteArrayView(d, comma[0])),
                 key);
    return true;
}

EthernetOutcome EthernetAnswerCollector::Join() const
{
    // Nearly every answer: one block, its fields cut as it came, its block check right, status 0 and
    // no end mark within its text. It gives what the general way below gives; anything else goes
    // that way.
    if (m_expected == 1 && m_blocks.size() == 1 && m_numbers.at(0) == 0 && m_endFields.known) {
        const QByteArray& block = m_blocks.at(0);
        if (block.constData() == m_endFieldsOf && block.size() == m_endFieldsSize && block.size() >= 2) {
            const QByteArrayView body = QByteArrayView(block).first(block.size() - 1);
            const QByteArrayView statusField = m_endFields.status;
            const QByteArrayView textView = m_endFields.text > 0 ? body.sliced(m_endFields.text) : QByteArrayView();
            const QByteArrayView inner = textView.first(std::max<qsizetype>(0, textView.size() - 1));
            if (BlockCheckOfView(body) == static_cast<uint8_t>(block.back()) && statusField.size() == 1
                && statusField.at(0) == '0' && !HoldsByte(inner, ETX) && !HoldsByte(inner, ENQ)) {
                const bool marked = !textView.isEmpty() && (textView.back() == ETX || textView.back() == ENQ);
                EthernetOutcome o;
                QString answer;
                AnswerTextOf(answer, marked ? inner : textView, ScrambledField(m_endFields.flag), m_x.key);
                if (m_x.traced)
                    o.traces.append({QStringLiteral("R1-TCP"), answer});
                MarkDone(o);
                o.answer = std::move(answer);
                return o;
            }
        }
    }
    // Blocks that came out of their order are put back in it (a block whose number is no number
    // behind the others, in the order of arrival); gaps and doubles still fail below. The numbers
    // were read as the blocks came.
    const qsizetype count = m_blocks.size();
    const auto keyOf = [&](qsizetype i) {
        const qint64 number = m_numbers.at(i);
        return number >= 0 ? number : std::numeric_limits<qint64>::max();
    };
    QVarLengthArray<qsizetype, 64> order(count);
    std::iota(order.begin(), order.end(), qsizetype(0));
    bool inOrder = true;
    for (qsizetype i = 1; i < count && inOrder; ++i)
        inOrder = keyOf(i - 1) <= keyOf(i);
    if (!inOrder)
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return keyOf(a) < keyOf(b); });
    EthernetOutcome o;
    QString answer;
    if (!m_x.traced && count > 1) {
        // The answer's room at once (the text of a lone block goes in as it is). A traced one grows
        // as it always has: each trace line keeps the text joined so far, and with it its room.
        qsizetype room = 0;
        for (const QByteArray& block : m_blocks)
            room += block.size();
        answer.reserve(room);
    }
    for (int k = 1; k <= m_expected; ++k) {
        const qsizetype at = order.at(k - 1);
        const QByteArray& block = m_blocks.at(at);
        const BlockFields fields = block.constData() == m_endFieldsOf && block.size() == m_endFieldsSize
                                       ? m_endFields
                                       : FieldsOf(block);
        if (m_numbers.at(at) != k - 1) {
            o.result = -1;
            o.lastErrorNo = 528;
            o.lastErrorText = TextWith(9145, m_x.deviceKind);
            if (m_x.traced)
                o.traces.append({QStringLiteral("R1-BLCK"), fkt_FormatByteArrayToStr(block)});
            return o;
        }
        // The block without its block check, looked at where it stands.
        const QByteArrayView body = QByteArrayView(block).first(std::max<qsizetype>(0, block.size() - 1));
        if (block.size() < 2 || BlockCheckOfView(body) != static_cast<uint8_t>(block.back())) {
            o.result = -6;
            o.lastErrorNo = 527;
            o.lastErrorText = TextWith(9132, m_x.deviceKind);
            if (m_x.traced)
                o.traces.append({QStringLiteral("R1-BCC"), fkt_FormatByteArrayToStr(block)});
            return o;
        }
        const QByteArrayView statusField = fields.known ? fields.status : FieldView(body, 3);
        const int status = statusField.size() == 1 && AllFigures(statusField) ? statusField.at(0) - '0'
                                                                              : ReadStatusField(statusField.toByteArray());
        if (status != kStatusOk && FailureRow(status))
            return StatusOutcome(status, m_x, true, FromAnsi(body.data(), body.size()));
        const qsizetype fourth = fields.known ? fields.text : AfterNthComma(body, 4);
        const QByteArrayView textView = fourth > 0 ? body.sliced(fourth) : QByteArrayView();
        const bool scrambled = fields.known ? ScrambledField(fields.flag) : ScrambledFlag(body);
        // Nearly every answer: its text, at most an end mark (ETX or ENQ) at its end, read where it
        // stands.
        const QByteArrayView inner = textView.first(std::max<qsizetype>(0, textView.size() - 1));
        if (!HoldsByte(inner, ETX) && !HoldsByte(inner, ENQ)) {
            const bool marked = !textView.isEmpty() && (textView.back() == ETX || textView.back() == ENQ);
            const QByteArrayView payload = marked ? inner : textView;
            if (answer.isEmpty() && k == m_expected)
                AnswerTextOf(answer, payload, scrambled, m_x.key);
            else if (!scrambled)
                AppendWindows1252(answer, payload);
            else
                AppendUnscrambled(answer, payload, m_x.key);
            if (m_x.traced)
                o.traces.append({QStringLiteral("R1-TCP"), answer});
            continue;
        }
        // End marks within the text: every one of them is dropped.
        qsizetype endMark = -1;
        for (qsizetype i = 0; i < textView.size() && endMark < 0; ++i)
            if (textView.at(i) == ETX)
                endMark = i;
        QByteArray text = textView.toByteArray();
        if (endMark >= 0 && endMark == text.size() - 1)
            text.chop(1);  // the end mark of the datagram, its only one
        else if (endMark >= 0)
            text.replace(ETX, QByteArray());
        if (text.contains(ENQ))
            text.replace(ENQ, QByteArray());
        if (scrambled)
            UnscrambleBytes(text, m_x.key);
        answer += fkt_FormatByteArrayToStr(text);
        if (m_x.traced)
            o.traces.append({QStringLiteral("R1-TCP"), answer});
    }
    MarkDone(o);
    o.answer = std::move(answer);
    return o;
}

EthernetOutcome EthernetAnswerCollector::TimedOut() const
{
    EthernetOutcome o;
    o.result = -11;
    if (m_x.reportTimeouts == -1) {
        o.report = true;
        o.reportNumber = 231;
        // Nothing at all from the station is no answer; a reply that did not make the answer whole is one.
        o.reportText = m_lastReply.isEmpty() ? NoAnswerReportText(m_x)
                                             : AnswerTimeoutReportText(m_x.deviceKind, m_x.serialNo, m_x.command);
    }
    if (m_lastReply == kBusy) {
        o.lastErrorNo = 515;
        o.lastErrorText = TextWith(9171, m_x.deviceKind);
        if (m_x.traced)
            o.traces.append({QStringLiteral("R1-BUSY"), QString::fromLatin1(kBusy)});
    } else if (m_lastReply.isEmpty()) {
        o.lastErrorNo = 533;
        o.lastErrorText = TextWith(9174, m_x.deviceKind, m_x.serialNo);
        if (m_x.traced)
            o.traces.append({QStringLiteral("R1-TIMO"), QString()});
    } else {
        o.lastErrorKept = true;  // a reply came that answered nothing asked: nothing new to say
    }
    return o;
}

EthernetOutcome EthernetAnswerCollector::Several() const
{
    EthernetOutcome o;
    o.result = -7;
    o.setRejected = true;
    if (m_x.multiAnswerOk == 0) {
        o.report = true;
        o.reportNumber = 0;
        o.reportText = TextWith(9129, m_x.deviceKind, kLineBreak, kLineBreak) + kCrLf2 + fkt_SystemGetText(9058)
            + QStringLiteral(": '") + m_x.command + QLatin1Char('\'');
    }
    o.lastErrorNo = 540;
    o.lastErrorText = TextWith(9131, m_x.deviceKind);
    if (m_x.traced)
        o.traces.append({QStringLiteral("R1-MORE"), m_x.command});
    return o;
}

// ---- acknowledgements ----------------------------------------------------------------------------

bool EthernetAckJudge::TakeReplies(QByteArray& rxBuffer)
{
    while (!m_decided) {
        const QByteArray reply = fkt_FormatTakeReplyBytes(rxBuffer);
        if (reply.isEmpty())
            return false;
        if (reply == kBusy) {
            m_outcome = {};
            m_outcome.result = -11;
            m_outcome.lastErrorNo = 415;
            m_outcome.lastErrorText = SetBusyText(m_x.deviceKind);
            if (m_x.traced)
                m_outcome.traces.append({QStringLiteral("S1-BUSY"), m_x.sentCommand});
            m_decided = true;
            return true;
        }
        if (reply.size() < 4 || !ReplyMatchesSequence(reply, m_x.sequence))
            continue;  // another request's reply: dropped, the wait goes on
        const int status = ReadStatusField(Field(reply, 3, false));
        if (const StatusRow* row = FailureRow(status)) {
            Q_UNUSED(row);
            m_outcome = StatusOutcome(status, m_x, false, m_x.sentCommand);
            m_outcome.clearRxBuffer = true;
        } else {
            m_outcome = {};
            MarkDone(m_outcome);
            m_outcome.clearRejected = true;
            m_outcome.clearRxBuffer = status == kStatusOk;
        }
        m_decided = true;
        m_acknowledged = true;
    }
    return m_decided;
}

EthernetOutcome EthernetAckJudge::TimedOut() const
{
    EthernetOutcome o;
    o.result = -11;
    o.lastErrorNo = 431;
    o.lastErrorText = TextWith(9153, m_x.deviceKind);
    if (m_x.traced)
        o.traces.append({QStringLiteral("S1-TIMO"), m_x.sentCommand});
    if (m_x.reportTimeouts == -1 && !m_x.command.toUpper().contains(QLatin1String("MAST! "))) {
        o.report = true;
        o.reportNumber = 231;
        o.reportText = NoAnswerReportText(m_x);
    }
    return o;
}

}  // namespace tormelle
