#pragma once
// The PLC line's two queues and its checks of PLC input. Received bytes are a stream: they are
// gathered and split into commands at the line end, so a command is read the same whether it came in
// one segment, in several, or together with others. Both queues are bounded in count and in bytes,
// so a peer that sends without end, or lines that cannot be sent, never make the program's memory grow;
// a command that finds the input full still waits its turn, as refused, to be answered as an error.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>

namespace tormelle {

/// Splits the received byte stream into command lines. A command ends at the configured line end
/// (the whole character sequence of [INTERFACE] SpsEndChar) or at a CR or an LF, whichever comes
/// first. A line end with nothing before it is an empty command (the PLC gets ":0" for it); the CR
/// LF (or LF CR) pair counts as one line end, and so do CR and LF right after a configured line end
/// of other characters. Commands are Windows-1252 text. A line that grows beyond kMaxLineBytes is
/// cut off the moment it does: it waits as a cut command (its beginning, commandCut()) to be
/// answered as an error, and the rest of it up to its end is dropped as it arrives.
class SpsInputBuffer {
public:
    /// Longest command kept [bytes]; a longer line is cut off as it arrives.
    static constexpr qsizetype kMaxLineBytes = 4096;
    /// How much of the beginning of a cut line is kept (for the reply that repeats it) [bytes].
    static constexpr qsizetype kCutLineHeadBytes = 64;
    /// Most commands waiting to be carried out; a complete command beyond this is refused.
    static constexpr qsizetype kMaxCommands = 1000;
    /// Most bytes of waiting commands together; a complete command beyond this is refused.
    static constexpr qsizetype kMaxBytes = 64 * 1024;
    /// Most bytes of the kept beginnings of refused commands together (each with one separator).
    static constexpr qsizetype kMaxRefusedBytes = 256 * 1024;

    /// The configured line end (may be empty: then only CR and LF end a command).
    void setLineEnd(const QByteArray& lineEnd);
    QByteArray lineEnd() const { return m_lineEnd; }

    /// Takes received bytes. Gives the number of commands refused by this call because a bound was
    /// reached (0 normally).
    qsizetype append(const QByteArray& bytes);

    bool hasCommand() const { return !m_commands.empty(); }
    /// Commands waiting, the refused among them.
    qsizetype commandCount() const { return m_keptCount + m_refusedCount; }
    /// Bytes of the waiting commands to be carried out together.
    qsizetype commandBytes() const { return m_commandBytes; }
    /// Refused commands waiting, and the bytes of their kept beginnings (with their separators).
    qsizetype refusedCount() const { return m_refusedCount; }
    qsizetype refusedBytes() const { return m_refusedBytes; }
    /// The oldest command without taking it; empty when none waits.
    QString peekCommand() const;
    /// Whether the oldest command is a line that was cut off (its text is the line's beginning).
    bool commandCut() const { return !m_commands.empty() && m_commands.front().kind == Kind::Cut; }
    /// Whether the oldest command came while the input was full (its text is its beginning, or
    /// empty when the beginnings of the refused commands had filled their room).
    bool commandRefused() const { return !m_commands.empty() && m_commands.front().kind >= Kind::Refused; }
    /// Whether the rest of a cut line is being dropped until its end arrives.
    bool droppingCutLine() const { return m_dropping; }
    /// Takes the oldest command; empty when none waits.
    QString takeCommand();
    /// Bytes of a command whose end has not arrived yet.
    qsizetype partialBytes() const { return m_partial.size(); }
    /// Forgets every command and the partial line (the peer went away).
    void clear();

private:
    /// What ended the last line, so that the second character of a CR LF pair ends nothing.
    enum class LastEnd { None, Cr, Lf, Sequence };

    /// What a waiting entry holds.
    enum class Kind {
        Whole,    ///< a command
        Cut,      ///< a line cut off at the bound: its beginning
        Refused,  ///< refused commands in a row: their beginnings, each ended by an LF
        Unkept,   ///< refused commands in a row whose beginnings found no room
    };

    /// One waiting command, or a run of refused ones.
    struct Command {
        QByteArray bytes;
        Kind kind = Kind::Whole;
        qsizetype count = 1;  ///< refused: commands of the run not yet taken
        qsizetype at = 0;     ///< Refused: where the beginning of the next one starts in bytes
    };

    /// Ends the partial line: keeps it as a command (refused when a bound is reached).
    qsizetype finishLine();
    /// Queues a command, or, when a bound is reached, its beginning as refused; 1 when refused.
    qsizetype keep(const QByteArray& bytes, bool cut);
    /// Queues the beginning of a refused command.
    void refuse(const QByteArray& bytes);
    /// Takes the oldest refused command of the run at the head: its beginning.
    QByteArray takeRefused();
    /// The partial line has grown beyond the bound: it is queued cut, and its rest is dropped.
    qsizetype cutLine();
    /// Drops the bytes of a cut line up to its end (not included); gives how many were dropped.
    qsizetype dropCutLine(const char* p, const char* end);
    /// A CR or LF: ends a line, or completes the line end before it.
    qsizetype lineBreak(LastEnd kind);
    /// Any other character: joins the line, or completes the configured line end.
    qsizetype character(char c);

    QByteArray m_lineEnd = "\r\n";
    bool m_lineEndOfBreaksOnly = true;  ///< the line end holds CR and LF only (or nothing)
    QByteArray m_partial;
    bool m_dropping = false;  ///< the rest of a cut line is dropped until its end
    LastEnd m_lastEnd = LastEnd::None;
    std::deque<Command> m_commands;
    qsizetype m_commandBytes = 0;
    qsizetype m_keptCount = 0;     ///< Whole and Cut entries
    qsizetype m_refusedCount = 0;  ///< refused commands in all runs
    qsizetype m_refusedBytes = 0;  ///< beginnings of refused commands not yet taken, with their LFs
};

/// One line waiting to be sent.
struct SpsOutLine {
    QString text;             ///< the line without its line end
    quint64 connection = 0;   ///< PLC connection the reply belongs to (0: the serial port, or none)
    bool spontaneous = false; ///< a line the program sends on its own: it waits for a PLC to connect
};

/// The lines waiting to be sent, oldest first. When it is full the oldest line goes, so the newest
/// (the reply the PLC waits for now) is kept.
class SpsOutputQueue {
public:
    /// Most lines waiting.
    static constexpr qsizetype kMaxLines = 1000;
    /// Most characters of the waiting lines together.
    static constexpr qsizetype kMaxChars = 256 * 1024;

    /// Appends a line; gives the number of old lines dropped to make room.
    qsizetype push(const QString& text, quint64 connection = 0, bool spontaneous = false);
    /// Takes the oldest line; empty when none waits.
    QString take() { return takeLine().text; }
    SpsOutLine takeLine();
    bool isEmpty() const { return m_lines.empty(); }
    qsizetype size() const { return static_cast<qsizetype>(m_lines.size()); }
    /// Characters of the waiting lines together.
    qsizetype chars() const { return m_chars; }
    /// The oldest line without taking it.
    QString front() const { return m_lines.empty() ? QString() : m_lines.front().text; }
    const SpsOutLine* frontLine() const { return m_lines.empty() ? nullptr : &m_lines.front(); }
    void clear();

private:
    std::deque<SpsOutLine> m_lines;
    qsizetype m_chars = 0;
};

/// True when every character is a blank, "-", "_", a figure 0-9 or a letter A-Z/a-z (an empty text
/// is valid): the texts the PLC may store in the numbering fields.
bool fkt_SpsIsValidName(const QString& text);

/// True when the text is a plain file name: not empty, no folder part ("/", "\", a drive ":"), not
/// "." or "..", and no character that a file name cannot hold (control characters, * ? " < > |).
bool fkt_SpsIsPlainFileName(const QString& name);

/// True when the text holds no control character (codes below 32 and 127): the texts the PLC may
/// store in fields that reach a file (remarks, comments, the user name).
bool fkt_SpsIsStorableText(const QString& text);

/// The full path of a file the PLC names: the folder joined with the name when the name is plain,
/// else an empty text. The folder ends with a separator or is joined with one.
QString fkt_SpsFileInFolder(const QString& folder, const QString& name);

}  // namespace tormelle
