#include "link/modLinkText.h"

#include "toolbox/AppPaths.h"
#include "toolbox/modCodec.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modText.h"

namespace tormelle {

QString AnsiChar(int code) { return FromAnsi(QByteArray(1, static_cast<char>(code))); }

QString LinkNoAnswerText(const QString& caption, const QString& serialNo, const QString& command)
{
    return TextWith(7720, caption.trimmed().isEmpty() ? serialNo : caption, serialNo, command);
}

QString LinkDeviceKind() { return appPaths().strDeviceKind; }

namespace {

bool isAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

/// Whether the ASCII text in capitals holds `what` (capitals) at `at`.
bool upperAt(const QString& text, qsizetype at, QLatin1String what)
{
    const QChar* t = text.constData() + at;
    for (qsizetype i = 0; i < what.size(); ++i) {
        char16_t c = t[i].unicode();
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - (u'a' - u'A'));
        if (c != static_cast<unsigned char>(what.at(i).toLatin1()))
            return false;
    }
    return true;
}

}  // namespace

// A command is looked at several times on its way out and back; an ASCII one needs no copy.

bool UpperStartsWith(const QString& command, QLatin1String what)
{
    if (!isAscii(command))
        return command.toUpper().startsWith(what);
    return command.size() >= what.size() && upperAt(command, 0, what);
}

bool UpperContains(const QString& command, QLatin1String what)
{
    if (!isAscii(command))
        return command.toUpper().contains(what);
    for (qsizetype at = 0; at + what.size() <= command.size(); ++at)
        if (upperAt(command, at, what))
            return true;
    return false;
}

bool UpperEquals(const QString& command, QLatin1String what)
{
    if (!isAscii(command))
        return command.toUpper() == what;
    return command.size() == what.size() && upperAt(command, 0, what);
}

namespace {

CommandMarks FindMarks(const QString& command)
{
    CommandMarks m;
    if (!isAscii(command)) {
        m.info = UpperContains(command, QLatin1String("INFO?"));
        m.iden = UpperContains(command, QLatin1String("IDEN?"));
        m.buid = UpperContains(command, QLatin1String("BUID?"));
        m.onlyInfo = UpperEquals(command, QLatin1String("INFO?"));
        m.onlyIden = UpperEquals(command, QLatin1String("IDEN?"));
        m.ipex = UpperContains(command, QLatin1String("IPEX! "));
        return m;
    }
    // Each word sought ends in "?" or "! " behind four letters: only there is a closer look needed.
    const QChar* t = command.constData();
    const qsizetype size = command.size();
    for (qsizetype i = 4; i < size; ++i) {
        const char16_t c = t[i].unicode();
        if (c != u'?' && c != u'!')
            continue;
        char16_t head = t[i - 4].unicode();
        if (head >= u'a' && head <= u'z')
            head = static_cast<char16_t>(head - (u'a' - u'A'));
        if (c == u'?') {
            if (head == u'I') {
                if (upperAt(command, i - 4, QLatin1String("INFO")))
                    m.info = true;
                else if (upperAt(command, i - 4, QLatin1String("IDEN")))
                    m.iden = true;
            } else if (head == u'B' && upperAt(command, i - 4, QLatin1String("BUID"))) {
                m.buid = true;
            }
        } else if (head == u'I' && i + 1 < size && t[i + 1].unicode() == u' '
                   && upperAt(command, i - 4, QLatin1String("IPEX"))) {
            m.ipex = true;
        }
    }
    m.onlyInfo = size == 5 && m.info;
    m.onlyIden = size == 5 && m.iden;
    return m;
}

}  // namespace

CommandMarks MarksOf(const QString& command)
{
    // Every exchange asks for the marks of its command several times: the last command's are kept
    // (with a copy of its own of the text), one set per thread.
    struct Kept {
        QString command;
        CommandMarks marks;
        bool known = false;
    };
    thread_local Kept kept;
    if (kept.known && SameText(command, kept.command))
        return kept.marks;
    kept.marks = FindMarks(command);
    kept.command = QString(command.constData(), command.size());
    kept.known = true;
    return kept.marks;
}

}  // namespace tormelle
