#pragma once
// The language pass of the window tests: whether a window in one of the four languages shows a text of
// another. It reads what a user reads (the window's title, captions of labels, buttons, check and
// option boxes, frame titles, tab captions, column headers, the entries of lists that are not edited,
// menu entries, the texts that charts draw, the first rows of lists) and compares each with the text
// table: a text that is an entry of another language's table and of none of this language's is a
// finding, and so is a caption holding a word that only other languages' entries use ("Statistik" in an
// English window). User values in edit boxes are left alone, and so are controls that name a fixed
// signal (kSameInEveryLanguageProperty); in lists only whole texts are compared.
//
// The language is "de", "en", "fr" or "it" (the window dumps' language part), or empty for the text
// table's present language. The layout audit runs this pass too (AuditLayoutAtBothSizes).

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace tormelle::test {

/// One text of another language.
struct LanguageFinding {
    QString window;    ///< the window's name as the test gave it
    QString language;  ///< the window's language: "de", "en", "fr" or "it"
    QString control;   ///< object name of the control (or its class and parent)
    QString text;      ///< the text as the control shows it
    QString word;      ///< the word of another language (empty: the whole text is an entry of it)
    QString other;     ///< the languages whose entries hold it, as "de/en"
    QString describe() const;
};

/// The findings of one window.
QList<LanguageFinding> AuditLanguageFindings(QWidget* window, const QString& windowName, const QString& language = {});
/// The same as lines of text (empty when the window speaks one language).
QStringList AuditLanguage(QWidget* window, const QString& windowName, const QString& language = {});
/// The texts of a list (the cells of a print-out, say) that belong to another language than `language`,
/// each as "text: de/en"; captions true also compares the words of each text.
QStringList ForeignTexts(const QStringList& texts, const QString& language, bool captions = true);

}  // namespace tormelle::test
