#pragma once
// The PLC line's two queues and its checks of PLC input. Received bytes are a stream: they are
// gathered and split into commands at the line end, so a command is read the same whether it came in
// one segment, in several, or together with others. Both queues are bounded, so a peer that sends
// without end, or a line that cannot be sent, never makes the program's memory grow.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>

namespace tormelle {

/// Splits the received byte stream into command lines. A command ends at the configured line end
/// (the whole character sequence of [INTERFACE] SpsEndChar) or at a CR or an LF, whichever comes
/// first; empty lines are dropped. Commands are Windows-1252 text.
class SpsInputBuffer {
public:
    /// Longest command kept [bytes]; a longer line is dropped whole when its end arrives.
    static constexpr qsizetype kMaxLineBytes = 4096;
    /// Most commands waiting; a complete command beyond this is dropped.
    static constexpr qsizetype kMaxCommands = 20000;

    /// The configured line end (may be empty: then only CR and LF end a command).
    void setLineEnd(const QByteArray& lineEnd);
    QByteArray lineEnd() const { return m_lineEnd; }

    /// Takes received bytes. Gives the number of whole commands dropped by this call because a
    /// bound was reached (0 normally).
    qsizetype append(const QByteArray& bytes);

    bool hasCommand() const { return !m_commands.empty(); }
    qsizetype commandCount() const { return static_cast<qsizetype>(m_commands.size()); }
    /// The oldest command without taking it; empty when none waits.
    QString peekCommand() const;
    /// Takes the oldest command; empty when none waits.
    QString takeCommand();
    /// Bytes of a command whose end has not arrived yet.
    qsizetype partialBytes() const { return m_partial.size(); }
    /// Forgets every command and the partial line (the peer went away).
    void clear();

private:
    /// Ends the partial line: keeps it as a command unless it is empty or too long.
    qsizetype finishLine();

    QByteArray m_lineEnd = "\r\n";
    QByteArray m_partial;
    bool m_partialTooLong = false;
    std::deque<QByteArray> m_commands;
};

/// The lines waiting to be sent, oldest first. When it is full the oldest line goes, so the newest
/// (the reply the PLC waits for now) is kept.
class SpsOutputQueue {
public:
    /// Most lines waiting.
    static constexpr qsizetype kMaxLines = 1000;

    /// Appends a line; gives the number of old lines dropped to make room (0 or 1).
    qsizetype push(const QString& line);
    /// Takes the oldest line; empty when none waits.
    QString take();
    bool isEmpty() const { return m_lines.empty(); }
    qsizetype size() const { return static_cast<qsizetype>(m_lines.size()); }
    /// The oldest line without taking it.
    QString front() const { return m_lines.empty() ? QString() : m_lines.front(); }
    void clear() { m_lines.clear(); }

private:
    std::deque<QString> m_lines;
};

/// True when every character is a blank, "-", "_", a figure 0-9 or a letter A-Z/a-z (an empty text
/// is valid): the texts the PLC may store in the numbering fields.
bool fkt_SpsIsValidName(const QString& text);

/// True when the text is a plain file name: not empty, no folder part ("/", "\", a drive ":"), not
/// "." or "..", and no character that a file name cannot hold (control characters, * ? " < > |).
bool fkt_SpsIsPlainFileName(const QString& name);

/// The full path of a file the PLC names: the folder joined with the name when the name is plain,
/// else an empty text. The folder ends with a separator or is joined with one.
QString fkt_SpsFileInFolder(const QString& folder, const QString& name);

}  // namespace tormelle
