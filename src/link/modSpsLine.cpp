/*
 * Cuts an incoming byte stream into command lines, queues outgoing text lines, and checks names
 * and file names. Bytes collect in m_partial until a CR, an LF or the configured line end
 * completes them; keep() then queues the line, or refuse() records it when the queue is full. A
 * line that grows too long is queued as a shortened head, and m_dropping makes the following bytes
 * vanish until that line ends, even across several append() calls. Refused lines stay in the same
 * queue as the kept ones, so takeCommand() meets everything in order of arrival.
 */
#include "link/modSpsLine.h"

#include "toolbox/modCodec.h"
#include "toolbox/modCtrlChars.h"

#include <algorithm>

namespace tormelle {

// An empty line end also counts as breaks only, because all_of is true for an empty range;
// append() then never reaches character(), which needs a last character to compare with.
void SpsInputBuffer::setLineEnd(const QByteArray& lineEnd)
{
    m_lineEnd = lineEnd;
    m_lineEndOfBreaksOnly = std::all_of(lineEnd.begin(), lineEnd.end(), [](char c) { return c == CR || c == LF; });
}

// Answers how many lines were refused for lack of room. A line that was cut but still queued is
// not counted, nor are the bytes thrown away behind it.
qsizetype SpsInputBuffer::append(const QByteArray& bytes)
{
    qsizetype dropped = 0;
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    while (p < end) {
        if (m_dropping) {
            p += dropCutLine(p, end);
            continue;
        }
        const char c = *p;
        if (c == CR || c == LF) {
            dropped += lineBreak(c == CR ? LastEnd::Cr : LastEnd::Lf);
            ++p;
            continue;
        }
        if (m_lineEndOfBreaksOnly) {
            // No character of a run up to the next CR or LF can complete the line end: the run is
            // taken whole as far as the line may grow.
            const char* runEnd = p;
            while (runEnd < end && *runEnd != CR && *runEnd != LF)
                ++runEnd;
            const qsizetype room = kMaxLineBytes - m_partial.size();
            const qsizetype run = runEnd - p;
            m_lastEnd = LastEnd::None;
            // One byte beyond the room is taken on purpose: it tells a line that is too long from
            // one that fits exactly. With 3 bytes of room and a run of 10, 4 are appended, the
            // line is cut, and the other 6 go to dropCutLine().
            m_partial.append(p, std::min(run, room + 1));
            p += std::min(run, room + 1);
            if (m_partial.size() > kMaxLineBytes)
                dropped += cutLine();
            continue;
        }
        dropped += character(c);
        ++p;
    }
    return dropped;
}

qsizetype SpsInputBuffer::character(char c)
{
    m_lastEnd = LastEnd::None;
    m_partial.append(c);
    if (!m_lineEnd.isEmpty() && c == m_lineEnd.back() && m_partial.endsWith(m_lineEnd)) {
        m_partial.chop(m_lineEnd.size());
        const qsizetype dropped = finishLine();
        m_lastEnd = LastEnd::Sequence;
        return dropped;
    }
    // What may still begin the line end does not count towards the line's length.
    if (m_partial.size() > kMaxLineBytes + m_lineEnd.size() - 1)
        return cutLine();
    return 0;
}

qsizetype SpsInputBuffer::cutLine()
{
    const qsizetype dropped = keep(m_partial.left(kCutLineHeadBytes), true);
    // Only what may still begin the line end is kept, so that the line's end is found.
    m_partial = m_lineEndOfBreaksOnly ? QByteArray() : m_partial.right(m_lineEnd.size() - 1);
    m_dropping = true;
    return dropped;
}

// Answers how many bytes of the input it used up, including the character that ends the cut line.
// When no end is found it uses all of them and m_dropping stays set for the next append().
qsizetype SpsInputBuffer::dropCutLine(const char* p, const char* const end)
{
    const char* q = p;
    if (m_lineEndOfBreaksOnly) {
        while (q < end && *q != CR && *q != LF)
            ++q;
        if (q == end)
            return q - p;
        // The CR or LF ends the cut line; the second character of a pair belongs to it.
        m_dropping = false;
        m_lastEnd = *q == CR ? LastEnd::Cr : LastEnd::Lf;
        return q + 1 - p;
    }
    // A line end of other characters: each byte may complete it.
    for (; q < end; ++q) {
        const char c = *q;
        if (c == CR || c == LF) {
            m_partial.resize(0);
            m_dropping = false;
            m_lastEnd = c == CR ? LastEnd::Cr : LastEnd::Lf;
            return q + 1 - p;
        }
        m_partial.append(c);
        if (m_partial.endsWith(m_lineEnd)) {
            m_partial.resize(0);
            m_dropping = false;
            m_lastEnd = LastEnd::Sequence;
            return q + 1 - p;
        }
        // For a line end of 3 characters only the last 2 bytes stay, enough to recognise an end
        // split over two append() calls while m_partial stays small.
        if (m_partial.size() >= m_lineEnd.size())
            m_partial.remove(0, m_partial.size() - (m_lineEnd.size() - 1));
    }
    return q - p;
}

qsizetype SpsInputBuffer::lineBreak(LastEnd kind)
{
    if (m_partial.isEmpty()) {
        // The second character of a CR LF pair, or a CR / LF behind a line end of other characters,
        // belongs to the line end before it.
        const bool pairs = (kind == LastEnd::Lf && m_lastEnd == LastEnd::Cr) ||
                           (kind == LastEnd::Cr && m_lastEnd == LastEnd::Lf);
        // Forgetting the first character lets the next pair count anew: CR LF CR LF gives two line
        // ends, the second of them an empty line.
        if (pairs) {
            m_lastEnd = LastEnd::None;
            return 0;
        }
        if (m_lastEnd == LastEnd::Sequence) {
            // Remembering this character lets the other half of a pair be swallowed too, so CR LF
            // behind the line end adds no empty line.
            m_lastEnd = kind;
            return 0;
        }
    }
    const qsizetype dropped = finishLine();
    m_lastEnd = kind;
    return dropped;
}

qsizetype SpsInputBuffer::finishLine()
{
    const qsizetype dropped = keep(m_partial, false);
    m_partial.resize(0);  // keeps its room for the next line (at most the longest line)
    return dropped;
}

qsizetype SpsInputBuffer::keep(const QByteArray& bytes, bool cut)
{
    if (m_keptCount >= kMaxCommands || m_commandBytes + bytes.size() > kMaxBytes) {
        refuse(bytes);
        return 1;
    }
    m_commandBytes += bytes.size();
    ++m_keptCount;
    // The bytes are copied rather than shared, so that m_partial keeps its own buffer for the next
    // line and the queue holds only what the line needs.
    m_commands.push_back({QByteArray(bytes.constData(), bytes.size()), cut ? Kind::Cut : Kind::Whole});
    return 0;
}

// Neighbouring refused lines of one kind share a single queue entry. Their heads are stored one
// after another, each closed by an LF, which no line can contain; once the room for heads is used
// up, only their number is counted.
void SpsInputBuffer::refuse(const QByteArray& bytes)
{
    const qsizetype head = std::min(bytes.size(), kCutLineHeadBytes);
    const Kind kind = m_refusedBytes + head + 1 <= kMaxRefusedBytes ? Kind::Refused : Kind::Unkept;
    if (m_commands.empty() || m_commands.back().kind != kind)
        m_commands.push_back({QByteArray(), kind, 0, 0});
    Command& run = m_commands.back();
    if (kind == Kind::Refused) {
        run.bytes.append(bytes.constData(), head);
        run.bytes.append(LF);
        m_refusedBytes += head + 1;
    }
    ++run.count;
    ++m_refusedCount;
}

// The front entry must be a refused run, which takeCommand() checks first. An Unkept line yields
// an empty result but still lowers both counts.
QByteArray SpsInputBuffer::takeRefused()
{
    Command& run = m_commands.front();
    QByteArray head;
    if (run.kind == Kind::Refused) {
        const qsizetype end = run.bytes.indexOf(LF, run.at);
        head = run.bytes.mid(run.at, end - run.at);
        run.at = end + 1;
        m_refusedBytes -= head.size() + 1;
        // What was taken goes once it is the larger part, so a run taken while it grows stays small.
        if (run.at > 4096 && run.at * 2 > run.bytes.size()) {
            run.bytes.remove(0, run.at);
            run.at = 0;
        }
    }
    --m_refusedCount;
    if (--run.count == 0)
        m_commands.pop_front();
    return head;
}

// An empty text can mean an empty queue, an empty line or a refused line whose text was not kept,
// so the text alone does not tell whether a command waits.
QString SpsInputBuffer::peekCommand() const
{
    if (m_commands.empty())
        return QString();
    const Command& c = m_commands.front();
    if (c.kind == Kind::Unkept)
        return QString();
    if (c.kind == Kind::Refused)
        return FromAnsi(c.bytes.mid(c.at, c.bytes.indexOf(LF, c.at) - c.at));
    return FromAnsi(c.bytes);
}

QString SpsInputBuffer::takeCommand()
{
    if (m_commands.empty())
        return QString();
    if (commandRefused())
        return FromAnsi(takeRefused());
    const QString command = FromAnsi(m_commands.front().bytes);
    m_commandBytes -= m_commands.front().bytes.size();
    --m_keptCount;
    m_commands.pop_front();
    return command;
}

// The configured line end survives; only the received data and the parsing state are reset.
void SpsInputBuffer::clear()
{
    m_commands.clear();
    m_commandBytes = 0;
    m_keptCount = 0;
    m_refusedCount = 0;
    m_refusedBytes = 0;
    m_partial.clear();
    m_dropping = false;
    m_lastEnd = LastEnd::None;
}

// Makes room by discarding the oldest lines and answers how many went. A text longer than
// kMaxChars is still queued, alone, because the loop stops once the queue is empty.
qsizetype SpsOutputQueue::push(const QString& text, quint64 connection, bool spontaneous)
{
    qsizetype dropped = 0;
    while (!m_lines.empty() &&
           (static_cast<qsizetype>(m_lines.size()) >= kMaxLines || m_chars + text.size() > kMaxChars)) {
        m_chars -= m_lines.front().text.size();
        m_lines.pop_front();
        ++dropped;
    }
    m_chars += text.size();
    m_lines.push_back({text, connection, spontaneous});
    return dropped;
}

SpsOutLine SpsOutputQueue::takeLine()
{
    if (m_lines.empty())
        return {};
    SpsOutLine line = std::move(m_lines.front());
    m_lines.pop_front();
    m_chars -= line.text.size();
    return line;
}

void SpsOutputQueue::clear()
{
    m_lines.clear();
    m_chars = 0;
}

// Only ASCII letters and digits, space, hyphen and underscore pass, so accented letters fail. An
// empty text passes.
bool fkt_SpsIsValidName(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = u == u' ' || u == u'-' || u == u'_' || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') ||
                        (u >= u'a' && u <= u'z');
        if (!ok)
            return false;
    }
    return true;
}

// Tabs and line breaks are refused as control characters; an empty text and characters above 127
// pass.
bool fkt_SpsIsStorableText(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 32 || c.unicode() == 127)
            return false;
    return true;
}

bool fkt_SpsIsPlainFileName(const QString& name)
{
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 32 || u == 127)
            return false;
        switch (u) {
        case u'/':
        case u'\\':
        case u':':
        case u'*':
        case u'?':
        case u'"':
        case u'<':
        case u'>':
        case u'|':
            return false;
        default:
            break;
        }
    }
    return true;
}

// An empty result means the name was refused or no folder was given. Folder "data" and name
// "a.txt" give "data/a.txt", as does "data/".
QString fkt_SpsFileInFolder(const QString& folder, const QString& name)
{
    if (!fkt_SpsIsPlainFileName(name) || folder.isEmpty())
        return QString();
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

}  // namespace tormelle
