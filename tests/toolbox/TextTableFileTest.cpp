// Integrity of the shipped text table (the compiled-in ":/System/Texts.tsv"): every line reads,
// every text exists in the languages it must, and every language of a text takes the same
// "%%" values in the same grouping, so that one caller's arguments fit all four languages.

#include "toolbox/modText.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

using namespace tormelle;

namespace {

// Texts that exist in one language only, by design of the table. Every text a window shows has all four
// languages ("Kein Fehler" and "Kein Netzwerkadapter verfügbar!" once came in German only, into English,
// French and Italian windows alike).
const QSet<int> kGermanOnly = {};       // no English, French or Italian entry
const QSet<int> kEnglishOnly = {3454};  // no German, French or Italian entry

struct RawTable {
    QByteArray bytes;
    QList<int> numbers;            // in file order, duplicates kept
    QMap<int, QString> texts;      // unescaped
    QStringList problems;          // lines that break the format
};

QString Unescaped(const QString& raw, QString* problem)
{
    QString out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw.at(i) != QLatin1Char('\\')) {
            out.append(raw.at(i));
            continue;
        }
        const QChar next = i + 1 < raw.size() ? raw.at(i + 1) : QChar();
        switch (next.unicode()) {
        case 'n': out.append(QLatin1Char('\n')); break;
        case 'r': out.append(QLatin1Char('\r')); break;
        case 't': out.append(QLatin1Char('\t')); break;
        case '\\': out.append(QLatin1Char('\\')); break;
        default: *problem = QStringLiteral("a backslash that starts no escape"); return out;
        }
        ++i;
    }
    return out;
}

const RawTable& ShippedTable()
{
    static const RawTable table = [] {
        RawTable t;
        QFile file(QStringLiteral(":/System/Texts.tsv"));
        if (!file.open(QIODevice::ReadOnly)) {
            t.problems << QStringLiteral("the table resource cannot be opened");
            return t;
        }
        t.bytes = file.readAll();
        const QStringList lines = QString::fromUtf8(t.bytes).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            QString line = lines.at(i);
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QString where = QStringLiteral("line %1: ").arg(i + 1);
            const qsizetype tab = line.indexOf(QLatin1Char('\t'));
            bool ok = false;
            const int number = tab > 0 ? line.left(tab).toInt(&ok) : 0;
            if (!ok) {
                t.problems << where + QStringLiteral("no number and tab");
                continue;
            }
            QString problem;
            const QString text = Unescaped(line.mid(tab + 1), &problem);
            if (!problem.isEmpty())
                t.problems << where + problem;
            if (text.isEmpty())
                t.problems << where + QStringLiteral("empty text");
            t.numbers << number;
            t.texts.insert(number, text);
        }
        return t;
    }();
    return table;
}

QSet<int> BaseNumbers()
{
    QSet<int> bases;
    for (int n : ShippedTable().texts.keys())
        bases.insert(n % 10000);
    return bases;
}

// The "%%" placeholders of a text as runs of adjacent placeholders, left to right:
// "a %% b %%%%" gives {1, 2}.
QList<int> PlaceholderRuns(const QString& text)
{
    static const QRegularExpression runs(QStringLiteral("(?:%%)+"));
    QList<int> out;
    for (auto it = runs.globalMatch(text); it.hasNext();)
        out << static_cast<int>(it.next().capturedLength() / 2);
    return out;
}

}  // namespace

TEST(ShippedTextTable, LoadsWithoutBadLines)
{
    const RawTable& t = ShippedTable();
    ASSERT_FALSE(t.bytes.isEmpty());
    EXPECT_TRUE(t.problems.isEmpty()) << t.problems.join(QLatin1Char('\n')).toStdString();

    TextTable parsed;
    int badLine = 0;
    EXPECT_TRUE(parsed.parse(t.bytes, &badLine)) << "bad line " << badLine;
    EXPECT_EQ(parsed.size(), t.texts.size());
}

TEST(ShippedTextTable, NumbersAreUniqueAndInTheLanguageRanges)
{
    const RawTable& t = ShippedTable();
    QSet<int> seen;
    for (int n : t.numbers) {
        EXPECT_FALSE(seen.contains(n)) << "number " << n << " appears twice";
        seen.insert(n);
        EXPECT_GE(n % 10000, 1000) << "number " << n;
        EXPECT_LT(n, 40000) << "number " << n;
    }
}

TEST(ShippedTextTable, EveryTextHasGermanAndEnglish)
{
    const auto& texts = ShippedTable().texts;
    for (int base : BaseNumbers()) {
        const bool german = texts.contains(base);
        const bool english = texts.contains(base + kTextOffsetEnglish);
        if (kGermanOnly.contains(base)) {
            EXPECT_TRUE(german) << base;
            EXPECT_FALSE(english) << base << " exists only in German";
        } else if (kEnglishOnly.contains(base)) {
            EXPECT_FALSE(german) << base << " exists only in English";
            EXPECT_TRUE(english) << base;
        } else {
            EXPECT_TRUE(german) << "no German text " << base;
            EXPECT_TRUE(english) << "no English text " << base + kTextOffsetEnglish;
        }
    }
}

TEST(ShippedTextTable, EveryTextHasFrenchAndItalian)
{
    const auto& texts = ShippedTable().texts;
    for (int base : BaseNumbers()) {
        const bool single = kGermanOnly.contains(base) || kEnglishOnly.contains(base);
        for (int offset : {kTextOffsetFrench, kTextOffsetItalian}) {
            if (single)
                EXPECT_FALSE(texts.contains(base + offset)) << base << " exists in one language only";
            else
                EXPECT_TRUE(texts.contains(base + offset)) << "no text " << base + offset;
        }
    }
}

TEST(ShippedTextTable, PlaceholdersAgreeAcrossLanguages)
{
    const auto& texts = ShippedTable().texts;
    for (int base : BaseNumbers()) {
        QList<int> reference;
        int referenceNumber = 0;
        for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
            const auto it = texts.constFind(base + offset);
            if (it == texts.constEnd())
                continue;
            const QList<int> runs = PlaceholderRuns(it.value());
            if (referenceNumber == 0) {
                reference = runs;
                referenceNumber = base + offset;
                continue;
            }
            EXPECT_EQ(runs, reference) << "placeholders of " << base + offset << " differ from "
                                       << referenceNumber;
        }
    }
}

TEST(ShippedTextTable, LoaderServesTheShippedTexts)
{
    // The process-wide table is the shipped file: every entry comes back as stored.
    const auto& texts = ShippedTable().texts;
    EXPECT_EQ(textTable().size(), texts.size());
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it)
        EXPECT_EQ(textTable().entry(it.key()), it.value()) << it.key();
}
