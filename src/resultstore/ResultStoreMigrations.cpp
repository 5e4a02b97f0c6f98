/*
 * Turns a folder of numbered SQL files into an ordered list of schema steps. StoreMigrationsIn
 * picks the files by name and checks their numbering, SqlFileStatements reads each one as UTF-8,
 * and SplitSqlStatements cuts its text into statements in one pass from left to right. Nothing is
 * run here, and a failure shows only as an empty list.
 */
#include "resultstore/ResultStoreMigrations.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace tormelle {

QStringList SplitSqlStatements(const QString& text)
{
    QStringList out;
    QString current;
    const qsizetype n = text.size();
    // Trimming comes before the test, so blank pieces vanish: "a;;b" gives two statements.
    const auto flush = [&] {
        const QString s = current.trimmed();
        if (!s.isEmpty())
            out << s;
        current.clear();
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            // A comment to the end of its line (its line's end kept, so that words stay apart).
            while (i < n && text[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quoted text or name: a doubled quote stands for itself.
            const qsizetype start = i++;
            // 'it''s; ok' is copied whole, its ";" included. Without a closing quote the rest of
            // the text is taken.
            while (i < n) {
                if (text[i] == c) {
                    if (i + 1 < n && text[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            current += text.mid(start, i - start);
            continue;
        }
        if (c == QLatin1Char('$')) {
            // A dollar-quoted body: "$tag$ … $tag$" (the tag letters, digits and underscores, or none).
            qsizetype j = i + 1;
            while (j < n && (text[j].isLetterOrNumber() || text[j] == QLatin1Char('_')))
                ++j;
            // Without a second "$" this opens no body: in "$1" j stops after the digit, and the
            // "$" is added below as a plain character.
            if (j < n && text[j] == QLatin1Char('$')) {
                const QString tag = text.mid(i, j - i + 1);
                const qsizetype end = text.indexOf(tag, j + 1);
                const qsizetype stop = end < 0 ? n : end + tag.size();
                current += text.mid(i, stop - i);
                i = stop;
                continue;
            }
        }
        if (c == QLatin1Char(';')) {
            // A trigger's body (BEGIN … END) holds statements of its own: the trigger ends at its END.
            static const QRegularExpression kTrigger(QStringLiteral("^CREATE\\s+(TEMP\\s+|TEMPORARY\\s+)?TRIGGER\\b"),
                                                     QRegularExpression::CaseInsensitiveOption);
            static const QRegularExpression kEnd(QStringLiteral("\\bEND\\s*$"), QRegularExpression::CaseInsensitiveOption);
            const QString sofar = current.trimmed();
            // In "CREATE TRIGGER … BEGIN DELETE FROM a; END;" the text before the first ";" does
            // not end in END, so that ";" is kept; at the second it does, and the statement is
            // closed. Comments are already gone from the text, so one ahead of CREATE does not
            // hide it.
            if (kTrigger.match(sofar).hasMatch() && !kEnd.match(sofar).hasMatch()) {
                current += c;
                ++i;
                continue;
            }
            flush();
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    // The last statement needs no ";" after it.
    flush();
    return out;
}

QStringList SqlFileStatements(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return SplitSqlStatements(QString::fromUtf8(file.readAll()));
}

std::vector<StoreMigration> StoreMigrationsIn(const QString& folder)
{
    static const QRegularExpression kName(QStringLiteral("^(\\d{4})_[A-Za-z0-9_]+\\.sql$"));
    std::vector<StoreMigration> migrations;
    // With four digits in front, the order by name is also the order by number.
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QRegularExpressionMatch m = kName.match(name);
        if (!m.hasMatch())
            continue;
        StoreMigration step;
        step.version = m.captured(1).toInt();
        step.name = name;
        step.statements = SqlFileStatements(QDir(folder).filePath(name));
        // The next version must be one more than the steps taken so far: after 0001, both a 0003
        // and a second 0001 fail against the expected 2, and the steps already read are given up
        // too.
        if (step.statements.isEmpty() || step.version != static_cast<int>(migrations.size()) + 1)
            return {};
        migrations.push_back(std::move(step));
    }
    return migrations;
}

}  // namespace tormelle
