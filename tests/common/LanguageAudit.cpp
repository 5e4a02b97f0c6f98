/*
 * Collects the texts a window shows and looks each one up in a vocabulary built from the text
 * table, to find texts that belong to another language. The vocabulary keeps a bit mask of
 * languages for each whole text and each word, so one lookup tells whether the window's own
 * language knows it. The entry points build a Pass with the window's language bit, feed it texts
 * through its check method, and return its findings, as records or as lines. Whole texts are
 * looked up first; single words are tried only for captions whose whole text is not in the table.
 * The choice of controls and the language codes come from the layout audit.
 */
#include "LanguageAudit.h"

#include "LayoutAudit.h"

#include "graph/CStatChart.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modText.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QTreeView>

namespace tormelle::test {

namespace {

// Bounds the bits used in the language masks: bit i stands for the language whose texts start at i
// * kTextOffsetEnglish. The masks are uint8_t, so there is room for eight languages at most.
constexpr int kLanguages = 4;
/// Words shorter than this are left out of the comparison of words ("de", "les", "per" are words of
/// several languages and say nothing).
constexpr int kShortestWord = 4;
/// Rows of a list that are compared.
constexpr int kListRows = 20;

// A key of the text table is a language's offset plus the number of the text, and the offsets are
// multiples of the English one, so the whole-number division drops the text number and leaves the
// language's index.
int LanguageIndex(int textOffset) { return textOffset / kTextOffsetEnglish; }

// Turns a mask back into suffixes in the order of the bits: a mask of 5 (bits 0 and 2) gives the
// suffixes of the offsets 0 and 2 * kTextOffsetEnglish, joined by a slash.
QString LanguagesOf(uint8_t mask)
{
    QStringList names;
    for (int i = 0; i < kLanguages; ++i)
        if (mask & (1u << i))
            names.append(LanguageSuffix(i * kTextOffsetEnglish));
    return names.join(QLatin1Char('/'));
}

/// A text as it is compared: without access-key marks, blanks at both ends and a closing colon or
/// ellipsis.
QString Normalised(const QString& text)
{
    QString t = ShownCaption(text).trimmed();
    // Goes round until no ending comes off, because endings can be stacked: "Name:..." loses the
    // dots in the first round and the colon in the second. A text of nothing but such endings
    // becomes empty, which ends the loop.
    for (bool changed = true; changed && !t.isEmpty();) {
        changed = false;
        for (const QString& end : {QStringLiteral(":"), QStringLiteral("..."), QStringLiteral("\u2026")}) {
            if (t.endsWith(end)) {
                t.chop(end.size());
                t = t.trimmed();
                changed = true;
            }
        }
    }
    return t;
}

QStringList WordsOf(const QString& text)
{
    // A word is a run of letters of any alphabet; digits, blanks, hyphens and apostrophes end it.
    // "l'appareil" gives "l" and "appareil", and the length limit then drops the "l".
    static const QRegularExpression word(QStringLiteral("\\p{L}+"));
    QStringList words;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        // The table's words and the window's words both pass through here, so lower case on both
        // sides lets a word at the start of a caption match the same word inside a sentence.
        const QString w = it.next().captured().toLower();
        if (w.size() >= kShortestWord)
            words.append(w);
    }
    return words;
}

/// The text without what stands in quotes or brackets (the names and numbers a caption is filled with).
QString WithoutFilledValues(const QString& text)
{
    // Covers single quotes, double quotes, round brackets and French quotation marks. Each match
    // is replaced by a blank and not by nothing, so that the words on its two sides do not grow
    // together into one unknown word.
    static const QRegularExpression filled(QStringLiteral("'[^']*'|\"[^\"]*\"|\\([^)]*\\)|\u00ab[^\u00bb]*\u00bb"));
    return QString(text).replace(filled, QStringLiteral(" "));
}

/// Which languages' entries hold each whole text and each word.
struct Vocabulary {
    QHash<QString, uint8_t> texts;
    QHash<QString, uint8_t> words;
};

// Builds the vocabulary on the first call and again when the number of entries in the table has
// changed; otherwise the kept one is returned. The reference points to that one static object, so
// a later rebuild changes what it shows.
const Vocabulary& TableVocabulary()
{
    static Vocabulary v;
    static int builtFrom = -1;
    const TextTable& table = textTable();
    if (builtFrom == table.size())
        return v;
    v = Vocabulary{};
    for (auto it = table.all().cbegin(); it != table.all().cend(); ++it) {
        const int index = LanguageIndex(it.key());
        // Keys outside the four language blocks belong to no known language; leaving them out also
        // keeps the shift below within the mask.
        if (index < 0 || index >= kLanguages)
            continue;
        const auto bit = static_cast<uint8_t>(1u << index);
        const QString text = it.value();
        // An entry with placeholders is never shown as it stands; its words are.
        if (!text.contains(QLatin1String("%%")))
            v.texts[Normalised(text)] |= bit;
        // Bits add up: a word used in German and English entries carries both bits and is then
        // foreign in neither language.
        for (const QString& w : WordsOf(text))
            v.words[w] |= bit;
    }
    builtFrom = table.size();
    return v;
}

/// The names of the languages, each in its own language, as a choice of languages lists them.
bool IsLanguageName(const QString& text)
{
    // These are left out of the comparison because a choice of languages shows all four names in
    // whatever language the window is.
    static const QStringList names{QStringLiteral("Deutsch"), QStringLiteral("English"), QStringLiteral("Fran\u00e7ais"),
                                   QStringLiteral("Italiano")};
    return names.contains(text);
}

// The state of one run: the names that go into each finding, the bit of the expected language, and
// the findings gathered so far. The fields are filled by position where a Pass is made, so their
// order matters.
struct Pass {
    QString windowName;
    QString language;
    uint8_t own = 0;  ///< the bit of the window's language
    QList<LanguageFinding> findings;

    /// Compares one text; words only for captions (not for values a user or a file gave).
    void check(const QString& control, const QString& shown, bool captionWords)
    {
        const QString text = Normalised(shown);
        if (text.isEmpty() || IsLanguageName(text))
            return;
        const Vocabulary& v = TableVocabulary();
        const auto whole = v.texts.constFind(text);
        // A whole text found in the table settles the matter either way. If the own language has
        // it too, its words are not looked at; if not, one finding without a word is made.
        if (whole != v.texts.cend()) {
            if (!(*whole & own))
                findings.append({windowName, language, control, shown, QString(), LanguagesOf(*whole)});
            return;
        }
        if (!captionWords)
            return;
        // Only words the table knows can be foreign, so names, units and other unknown words pass.
        // The first foreign word ends the check, which gives at most one finding for each text.
        for (const QString& w : WordsOf(WithoutFilledValues(text))) {
            const auto it = v.words.constFind(w);
            if (it != v.words.cend() && !(*it & own)) {
                findings.append({windowName, language, control, shown, w, LanguagesOf(*it)});
                return;
            }
        }
    }
};

// A control without a name is described by its class, without namespace, and its nearest named
// ancestor, such as "QLabel in" followed by that name; a question mark stands in when no ancestor
// has one.
QString NameOf(const QWidget* w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    const QWidget* p = w->parentWidget();
    while (p && p->objectName().isEmpty())
        p = p->parentWidget();
    return QString::fromLatin1(w->metaObject()->className()).section(QLatin1String("::"), -1) + QStringLiteral(" in ")
        + (p ? p->objectName() : QStringLiteral("?"));
}

// Markup is taken out first, since tag names and attributes would otherwise make the text differ
// from its table entry. The test follows the label's own rule for deciding whether an automatic
// text is rich.
QString PlainText(const QLabel* l)
{
    if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()))) {
        QTextDocument doc;
        doc.setHtml(l->text());
        return doc.toPlainText();
    }
    return l->text();
}

// Goes down into submenus by calling itself. The owner's name is passed on unchanged, so an entry
// at any depth is reported under the menu bar.
void CheckMenu(Pass& pass, const QString& owner, const QList<QAction*>& actions)
{
    for (QAction* a : actions) {
        if (!a->isVisible() || a->isSeparator())
            continue;
        pass.check(owner + QStringLiteral(" menu"), a->text(), true);
        if (a->menu())
            CheckMenu(pass, owner, a->menu()->actions());
    }
}

void CheckView(Pass& pass, QAbstractItemView* view)
{
    QAbstractItemModel* model = view->model();
    if (!model)
        return;
    const QString name = NameOf(view);
    // Stays null when the header is hidden or the view is neither a tree nor a table. The header
    // texts are then skipped, and all columns count as shown.
    QHeaderView* header = nullptr;
    if (auto* tree = qobject_cast<QTreeView*>(view))
        header = tree->isHeaderHidden() ? nullptr : tree->header();
    else if (auto* table = qobject_cast<QTableView*>(view))
        header = table->horizontalHeader()->isHidden() ? nullptr : table->horizontalHeader();
    // A column of no width shows nothing.
    const auto shown = [header](int c) { return !header || (!header->isSectionHidden(c) && header->sectionSize(c) > 0); };
    const int columns = model->columnCount();
    for (int c = 0; c < columns; ++c)
        if (header && shown(c))
            pass.check(name + QStringLiteral(" header"), model->headerData(c, Qt::Horizontal).toString(), true);
    // Folder, file and drive lists show the names the file system gives.
    const QString n = view->objectName();
    // This return stands after the header loop on purpose: the column captions of such lists are
    // still compared, only their rows are not.
    if (n.startsWith(QLatin1String("dir")) || n.startsWith(QLatin1String("fil")) || n.startsWith(QLatin1String("drv")))
        return;
    // Rows come from the top level of the model only, so the children of a tree's entries are not
    // read.
    const int rows = std::min(model->rowCount(), kListRows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (shown(c))
                pass.check(name, model->index(r, c).data().toString(), false);
}

void CheckTabs(Pass& pass, const QString& name, const QTabBar* bar)
{
    for (int i = 0; i < bar->count(); ++i)
        if (bar->isTabVisible(i))
            pass.check(name + QStringLiteral(" tab"), bar->tabText(i), true);
}

}  // namespace

QString LanguageFinding::describe() const
{
    // Line breaks are written as a visible \n so that each finding stays on one line of the test's
    // output.
    const QString head = window + QStringLiteral(" [") + language + QStringLiteral("] ") + control + QStringLiteral(": \"")
        + QString(text).replace(QLatin1Char('\n'), QStringLiteral("\\n")) + QLatin1Char('"');
    if (word.isEmpty())
        return head + QStringLiteral(" is a text of ") + other;
    return head + QStringLiteral(" holds \"") + word + QStringLiteral("\", a word of ") + other;
}

QList<LanguageFinding> AuditLanguageFindings(QWidget* window, const QString& windowName, const QString& language)
{
    const QString lang = language.isEmpty() ? CurrentLanguage() : language;
    // An empty language has been replaced by the present one by now, so the name in the findings
    // and the bit compared against agree.
    Pass pass{windowName, lang, static_cast<uint8_t>(1u << LanguageIndex(TextOffsetOf(lang))), {}};
    pass.check(QStringLiteral("caption"), window->windowTitle(), true);
    for (QWidget* w : AuditedControls(window)) {
        if (w->property(kSameInEveryLanguageProperty).toBool())
            continue;
        const QString name = NameOf(w);
        if (auto* l = qobject_cast<QLabel*>(w))
            pass.check(name, PlainText(l), false);  // a label may show a value as well as a caption
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            pass.check(name, b->text(), true);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            pass.check(name, g->title(), true);
        else if (auto* t = qobject_cast<QTabWidget*>(w))
            CheckTabs(pass, name, t->tabBar());
        else if (auto* bar = qobject_cast<QTabBar*>(w))
            CheckTabs(pass, name, bar);
        else if (auto* c = qobject_cast<QComboBox*>(w)) {
            // All entries of the list are compared, not just the chosen one. An editable box is
            // left out because its texts may be what a user typed.
            if (!c->isEditable())
                for (int i = 0; i < c->count(); ++i)
                    pass.check(name, c->itemText(i), false);
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w))
            CheckView(pass, view);
        else if (auto* chart = qobject_cast<CStatChart*>(w)) {
            // The chart draws these texts itself instead of using child labels, so they are asked
            // from it; the kind of place is added to the control's name to tell its texts apart.
            for (const CStatChart::TextPlace& p : chart->TextPlaces())
                pass.check(name + QLatin1Char(' ') + p.what, p.text, true);
        } else if (auto* menus = qobject_cast<QMenuBar*>(w))
            CheckMenu(pass, name, menus->actions());
        else if (auto* status = qobject_cast<QStatusBar*>(w))
            pass.check(name, status->currentMessage(), true);
    }
    return pass.findings;
}

QStringList AuditLanguage(QWidget* window, const QString& windowName, const QString& language)
{
    QStringList lines;
    for (const LanguageFinding& f : AuditLanguageFindings(window, windowName, language))
        lines.append(f.describe());
    return lines;
}

// Uses the same comparison without a window, so the window and control names stay empty. A
// language code that is not known, or an empty one, falls back to the text table's present
// language in TextOffsetOf.
QStringList ForeignTexts(const QStringList& texts, const QString& language, bool captions)
{
    Pass pass{QString(), language, static_cast<uint8_t>(1u << LanguageIndex(TextOffsetOf(language))), {}};
    for (const QString& t : texts)
        pass.check(QString(), t, captions);
    QStringList lines;
    // With a foreign word the line reads "text: word de/en", for a whole foreign text only "text:
    // de/en".
    for (const LanguageFinding& f : pass.findings)
        lines.append(f.text + QStringLiteral(": ") + (f.word.isEmpty() ? QString() : f.word + QLatin1Char(' ')) + f.other);
    return lines;
}

}  // namespace tormelle::test
