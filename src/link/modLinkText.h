#pragma once
// Small text pieces that the link's reports and frames share.

#include <QByteArray>
#include <QString>
#include <cstring>

namespace tormelle {

/// The one-character text of an ANSI (Windows-1252) code.
QString AnsiChar(int code);
/// The lead of a report on a station that did not answer in time, in words: "Station 'Press 1'
/// (serial number 1234567) did not answer "MSTA?"." (text 7720; a station without a name goes by its
/// serial number). The link's reports say what happened and name the command, never a procedure.
QString LinkNoAnswerText(const QString& caption, const QString& serialNo, const QString& command);
/// The instrument kind text that fills the reports' placeholders ("TARVENTIS 4720").
QString LinkDeviceKind();

/// Whether the command in capitals starts with, contains or equals `what`, which is written in
/// capitals and ASCII only. A command of ASCII characters is compared as it stands without regard
/// to case (the same answer without an upper-cased copy); any other goes through its capitals.
bool UpperStartsWith(const QString& command, QLatin1String what);
bool UpperContains(const QString& command, QLatin1String what);
bool UpperEquals(const QString& command, QLatin1String what);

/// Whether the two texts hold the same characters (as ==, without the general comparison); at once
/// where they share them.
inline bool SameText(const QString& a, const QString& b)
{
    const qsizetype size = a.size();
    return size == b.size()
        && (a.constData() == b.constData()
            || std::memcmp(a.constData(), b.constData(), static_cast<size_t>(size) * sizeof(QChar)) == 0);
}

/// Puts `from` into `to` unless `to` holds that very text already (the same shared data, or the same
/// characters that neither owns): a field set again and again to the same text costs nothing.
inline void KeepText(QString& to, const QString& from)
{
    const bool same = (to.isSharedWith(from) || (!to.data_ptr().isMutable() && !from.data_ptr().isMutable()))
        && to.constData() == from.constData() && to.size() == from.size();
    if (!same)
        to = from;
}

/// What the Ethernet link asks of every command it sends and of the answers it collects, found in
/// one look at the command; each mark answers as the comparison named beside it.
struct CommandMarks {
    bool info = false;       ///< UpperContains "INFO?"
    bool iden = false;       ///< UpperContains "IDEN?"
    bool buid = false;       ///< UpperContains "BUID?"
    bool onlyInfo = false;   ///< UpperEquals "INFO?"
    bool onlyIden = false;   ///< UpperEquals "IDEN?"
    bool ipex = false;       ///< UpperContains "IPEX! "
};
CommandMarks MarksOf(const QString& command);

}  // namespace tormelle
