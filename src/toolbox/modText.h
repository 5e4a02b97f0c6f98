#pragma once
// Texts by number: every user text of the program comes from one numbered table that holds
// German at the base number, English at +10000, French at +20000 and Italian at +30000.

#include "toolbox/modCtrlChars.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

namespace tormelle {

inline constexpr int kTextOffsetGerman = 0;
inline constexpr int kTextOffsetEnglish = 10000;
inline constexpr int kTextOffsetFrench = 20000;
inline constexpr int kTextOffsetItalian = 30000;

/// "IP-Address" in each language ("Adresse IP", "Indirizzo IP"): the caption of every IP address
/// column and label, so that no language gets "IP-" before its own word for address.
inline constexpr int kTextIpAddress = 4067;

/// The numbered string table, loaded once from the program's compiled-in resources. Parsing keeps
/// the table's bytes and an index of its lines; a text is made when it is asked for.
class TextTable {
public:
    /// The text of one entry (full number, offset included), or an empty text.
    QString entry(int64_t number) const;
    bool contains(int64_t number) const;
    int size() const;
    /// Parses the table format: one "number<TAB>text" per line, '#' starts a comment line,
    /// "\n", "\r", "\t" and "\\" are escapes. Returns false and the line number on a bad line.
    /// A later line of a number replaces an earlier one and what set() gave it.
    bool parse(const QByteArray& utf8, int* badLine = nullptr);
    /// Replaces or adds one entry (used by tests and by the loader).
    void set(int number, const QString& text);
    /// Every entry with its text (made on the first call after a change).
    const QHash<int, QString>& all() const;

private:
    struct Line {
        int number;
        int source;        ///< index into m_sources
        qsizetype offset;  ///< of the text after the tab
        qsizetype length;
    };
    const Line* findLine(int number) const;
    std::vector<QByteArray> m_sources;
    std::vector<Line> m_lines;   ///< sorted by number, one per number
    QHash<int, QString> m_set;   ///< texts given by set(), before the lines
    mutable QHash<int, QString> m_all;
    mutable bool m_allValid = false;
};

/// The process-wide table (loaded from ":/System/Texts.tsv" at first use).
TextTable& textTable();

/// Offset of the current language: 0, 10000, 20000 or 30000 (German until start-up sets it).
int16_t& intTextOffset();
/// The offset for a language index: 0 → 0, 1 → 10000, 2 → 20000, 3 → 30000, any other → 10000.
int16_t TextOffsetForLanguage(int languageIndex);

/// The text with that number in the current language, else English, else German, else empty.
QString fkt_SystemGetText(int32_t number);
/// Short form of fkt_SystemGetText for the windows and reports that read many texts.
inline QString T(int32_t number) { return fkt_SystemGetText(number); }

/// Counts the changes of the text table (a table read, a text set): a text kept from it is read
/// again when this has moved on.
int TextTableGeneration();

/// One text as fkt_SystemGetText gives it, read again only when the language or the table changed:
/// for a path that needs the same text at every pass (the main thread's, as every caller of it).
class KeptText {
public:
    explicit KeptText(int32_t number) : m_number(number) {}
    const QString& text();

private:
    int32_t m_number;
    int16_t m_offset = 0;
    int m_generation = -1;
    QString m_text;
};
QString fkt_GetTextLang(int32_t number);
QString fkt_GetTextGerman(int32_t number);
QString fkt_GetTextEnglish(int32_t number);
/// Whether a text is entry `number` of the table in any of its languages (blanks around it aside).
bool IsTextInAnyLanguage(const QString& text, int32_t number);
/// A kept text as the present language shows it: entry `number` of the present language where the
/// text is that entry in any language (a default kept by a user of another language), else the text.
QString InPresentLanguage(const QString& text, int32_t number);
/// Entry 6501 ("Please enter ..."): the default of a print-out's description boxes.
inline constexpr int32_t kTextEnterDescription = 6501;
/// A description as a print-out takes it: empty while it is still the default.
QString PrintedDescription(const QString& text);

/// Fills the "%%" placeholders left to right. Argument 1 is always inserted; each further one only
/// while it is not empty and a "%%" is left. The caller's text is filled in place too.
QString fkt_FormatInsertParam(QString& text, const QString& a1 = {}, const QString& a2 = {},
                              const QString& a3 = {}, const QString& a4 = {}, const QString& a5 = {},
                              const QString& a6 = {}, const QString& a7 = {}, const QString& a8 = {},
                              const QString& a9 = {}, const QString& a10 = {}, const QString& a11 = {});
/// The same for a text that the caller does not keep (a text by number, say).
QString FormatInsertParam(const QString& text, const QString& a1 = {}, const QString& a2 = {},
                          const QString& a3 = {}, const QString& a4 = {}, const QString& a5 = {},
                          const QString& a6 = {}, const QString& a7 = {}, const QString& a8 = {},
                          const QString& a9 = {}, const QString& a10 = {}, const QString& a11 = {});
/// Shorthand: the text by number with its placeholders filled.
QString TextWith(int32_t number, const QString& a1 = {}, const QString& a2 = {}, const QString& a3 = {},
                 const QString& a4 = {}, const QString& a5 = {}, const QString& a6 = {});

}  // namespace tormelle
