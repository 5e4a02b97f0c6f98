#include "link/modSpsLine.h"

#include "toolbox/modCodec.h"
#include "toolbox/modCtrlChars.h"

#include <algorithm>

namespace tormelle {

void SpsInputBuffer::setLineEnd(const QByteArray& lineEnd)
{
    m_lineEnd = lineEnd;
    m_lineEndOfBreaksOnly = std::all_of(lineEnd.begin(), lineEnd.end(), [](char c) { return c == CR || c == LF; });
}

qsizetype SpsInputBuffer::append(const QByteArray& bytes)
{
    qsizetype dropped = 0;
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    while (p < end) {
        const char c = *p;
        if (c == CR || c == LF) {
            dropped += lineBreak(c == CR ? LastEnd::Cr : LastEnd::Lf);
            ++p;
            continue;
        }
        if (m_lineEndOfBreaksOnly) {
            // No character of a run up to the next CR or LF can complete the line end: while the
            // line stays within its longest length, the run is taken whole.
            const char* runEnd = p;
            while (runEnd < end && *runEnd != CR && *runEnd != LF)
                ++runEnd;
            if (m_partial.size() + (runEnd - p) <= kMaxLineBytes + m_lineEnd.size()) {
                m_lastEnd = LastEnd::None;
                m_partial.append(p, runEnd - p);
                p = runEnd;
                continue;
            }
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
    if (m_partial.size() > kMaxLineBytes + m_lineEnd.size()) {
        // Keep only what may still begin the line end, so the line's end is still found.
        m_partialTooLong = true;
        m_partial = m_partial.right(m_lineEnd.size());
    }
    return 0;
}

qsizetype SpsInputBuffer::lineBreak(LastEnd kind)
{
    if (m_partial.isEmpty() && !m_partialTooLong) {
        // The second character of a CR LF pair, or a CR / LF behind a line end of other characters,
        // belongs to the line end before it.
        const bool pairs = (kind == LastEnd::Lf && m_lastEnd == LastEnd::Cr) ||
                           (kind == LastEnd::Cr && m_lastEnd == LastEnd::Lf);
        if (pairs) {
            m_lastEnd = LastEnd::None;
            return 0;
        }
        if (m_lastEnd == LastEnd::Sequence) {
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
    const bool tooLong = m_partialTooLong || m_partial.size() > kMaxLineBytes;
    m_partialTooLong = false;
    qsizetype dropped = 1;
    if (!tooLong && static_cast<qsizetype>(m_commands.size()) < kMaxCommands &&
        m_commandBytes + m_partial.size() <= kMaxBytes) {
        m_commandBytes += m_partial.size();
        m_commands.emplace_back(m_partial.constData(), m_partial.size());
        dropped = 0;
    }
    m_partial.resize(0);  // keeps its room for the next line (at most the longest line)
    return dropped;
}

QString SpsInputBuffer::peekCommand() const
{
    return m_commands.empty() ? QString() : FromAnsi(m_commands.front());
}

QString SpsInputBuffer::takeCommand()
{
    if (m_commands.empty())
        return QString();
    const QString command = FromAnsi(m_commands.front());
    m_commandBytes -= m_commands.front().size();
    m_commands.pop_front();
    return command;
}

void SpsInputBuffer::clear()
{
    m_commands.clear();
    m_commandBytes = 0;
    m_partial.clear();
    m_partialTooLong = false;
    m_lastEnd = LastEnd::None;
}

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

QString fkt_SpsFileInFolder(const QString& folder, const QString& name)
{
    if (!fkt_SpsIsPlainFileName(name) || folder.isEmpty())
        return QString();
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

}  // namespace tormelle
