// The protocol lists and the values of their cycles as CSV: what a spreadsheet or a CSV reader reads
// back from the files is exactly what the list held, whatever its texts carry.

#include "protocols/modProtocolExport.h"

#include "protocols/ProtocolRowModel.h"
#include "ProtocolFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tormelle {
namespace {

// A reader of RFC 4180 written for the test alone: fields separated by `sep`, quoted fields with
// doubled quotation marks, CR LF or LF between records.
QList<QStringList> ReadCsv(const QString& text, QChar sep)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    // One pass, one character at a time: `quoted` decides whether separators and line ends are
    // structure or plain text of the field.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled mark stands for one, so the second is skipped. In `"say
            // ""no"""` the last three marks are a pair that adds `"` and a single one that closes
            // the field.
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') && field.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == sep) {
            record << field;
            field.clear();
            // The CR of a CR LF pair is dropped here and the LF ends the record on the next pass.
            // A CR without LF falls through and stays in the field, and line breaks inside quotes
            // never get this far.
            wasQuoted = false;
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            continue;
        } else if (c == QLatin1Char('\n')) {
            record << field;
            records << record;
            record.clear();
            field.clear();
            wasQuoted = false;
        } else {
            field += c;
        }
    }
    EXPECT_FALSE(quoted) << "a quoted field never ends";
    // Takes in a last record that has no line end. After a closing LF both `field` and `record`
    // are empty, so no extra record appears and the callers' size checks count only real ones.
    if (!field.isEmpty() || !record.isEmpty()) {
        record << field;
        records << record;
    }
    return records;
}

QString ReadUtf8(const QString& path)
{
    QFile f(path);
    // ASSERT_TRUE would not compile in a function that returns a value, so a failed open is only
    // recorded; the empty text then gives no records and the callers' size checks stop the test.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = f.readAll();
    // Checked on the raw bytes, since decoding can swallow a leading mark.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << "no byte-order mark";
    return QString::fromUtf8(bytes);
}

TEST(ProtocolExportFormat, TheLanguageChoosesSeparatorAndDecimalMarkUnlessTheSettingNamesASeparator)
{
    // Language 0 with "," as setting must switch to a decimal point, or 0,5 would split into two
    // cells; with "|" it keeps its comma. Settings such as a letter, a digit, a quotation mark or
    // a point fall back to the language's own separator.
    struct Case {
        int language;
        const char* setting;
        char separator;
        char decimal;
    } const cases[] = {
        {0, "", ';', ','},  {1, "", ',', '.'},  {2, "", ';', ','},   {3, "", ';', ','},
        {1, ";", ';', '.'}, {0, ",", ',', '.'}, {0, "|", '|', ','},  {1, "\t", '\t', '.'},
        {0, "x", ';', ','}, {1, "\"", ',', '.'}, {1, "7", ',', '.'}, {2, " ; ", ';', ','},
        {1, ".", ',', '.'},
    };
    for (const Case& c : cases) {
        const CsvFormat f = CsvFormatFor(c.language, QString::fromLatin1(c.setting));
        EXPECT_EQ(f.separator, QLatin1Char(c.separator)) << c.language << " '" << c.setting << "'";
        EXPECT_EQ(f.decimalMark, QLatin1Char(c.decimal)) << c.language << " '" << c.setting << "'";
    }
}

TEST(ProtocolExportFormat, NumbersReadBackAsTheSameValue)
{
    const CsvFormat dot = CsvFormatFor(1, u"");
    const CsvFormat comma = CsvFormatFor(0, u"");
    // The comparison is exact, so the text needs enough digits: 0.1 + 0.2 is 0.30000000000000004,
    // and a text rounded to 0.3 would read back as another double.
    for (double v : {0.0, -0.5, 1.0 / 3.0, 12345.678, 1e-9, -3.4028234663852886e38, 0.1 + 0.2}) {
        bool ok = false;
        EXPECT_EQ(CsvNumber(v, dot).toDouble(&ok), v);
        EXPECT_TRUE(ok);
        EXPECT_EQ(CsvNumber(v, comma).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok), v);
        EXPECT_FALSE(CsvNumber(v, comma).contains(QLatin1Char('.')));
    }
    // NaN and infinity have no number to write and give an empty cell.
    EXPECT_EQ(CsvNumber(std::nan(""), dot), QString());
    EXPECT_EQ(CsvNumber(HUGE_VAL, dot), QString());
}

TEST(ProtocolExportList, EveryCellReadsBackWhateverItHolds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ProtocolRowModel list;
    list.setHeaders({QStringLiteral("Result"), QStringLiteral("Time; local"), QStringLiteral("Part \"serial\"")});
    // Between them the cells hold both separators, quotation marks, LF and CR LF, outer blanks, an
    // empty text and characters beyond Latin-1. Those starting with =, - or @ must come back
    // without anything put in front.
    const QList<QStringList> rows = {
        {QStringLiteral("IO"), QStringLiteral("15.03.2024 10:00:00"), QStringLiteral("A-1")},
        {QStringLiteral("NIO"), QStringLiteral("a,b;c"), QStringLiteral("say \"no\"")},
        {QStringLiteral("line\nbreak"), QStringLiteral("cr\r\nlf"), QStringLiteral("  blanks  ")},
        {QString(), QStringLiteral("\"\""), QStringLiteral("Größe €½ 测试")},
        {QStringLiteral("=1+2"), QStringLiteral("-3"), QStringLiteral("@x")},
    };
    for (const QStringList& r : rows)
        list.addRow(r);
    for (int language : {0, 1}) {
        const CsvFormat format = CsvFormatFor(language, u"");
        const QString path = dir.filePath(QStringLiteral("list%1.csv").arg(language));
        QString error;
        // An empty row selection means the whole list, not an empty file.
        ASSERT_TRUE(WriteProtocolListCsv(list, {}, path, format, &error)) << error.toStdString();
        const QList<QStringList> read = ReadCsv(ReadUtf8(path), format.separator);
        // One record more than the rows, for the headers; the assertion also keeps `read[r + 1]`
        // below within range.
        ASSERT_EQ(read.size(), rows.size() + 1);
        EXPECT_EQ(read[0], list.headers());
        for (int r = 0; r < rows.size(); ++r)
            EXPECT_EQ(read[r + 1], list.rowTexts(r)) << r;
    }
    // Some rows only, in the order asked; rows outside the list are passed over.
    const QString some = dir.filePath(QStringLiteral("some.csv"));
    // Leaves the header record and rows 3 and 0. The caller may pass a null error pointer when it
    // doesn't want the reason.
    ASSERT_TRUE(WriteProtocolListCsv(list, {3, 0, 99, -1}, some, CsvFormatFor(1, u""), nullptr));
    const QList<QStringList> read = ReadCsv(ReadUtf8(some), QLatin1Char(','));
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[1], list.rowTexts(3));
    EXPECT_EQ(read[2], list.rowTexts(0));
}

TEST(ProtocolExportList, AFileThatCannotBeWrittenIsToldAndWhatStandsThereIsKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ProtocolRowModel list;
    list.setHeaders({QStringLiteral("A")});
    list.addRow({QStringLiteral("x")});
    // A folder in the file's place, and a folder that does not exist.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.csv")));
    for (const QString& path : {dir.filePath(QStringLiteral("taken.csv")), dir.filePath(QStringLiteral("none/x.csv"))}) {
        QString error;
        EXPECT_FALSE(WriteProtocolListCsv(list, {}, path, CsvFormatFor(1, u""), &error)) << path.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    // The failed write must not have removed or replaced the folder.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("taken.csv"))).isDir());
}

TEST(ProtocolExportValues, AFileThatHoldsNoProtocolGetsOneRowWithItsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bad = test::WriteTreeFile(dir.path(), QStringLiteral("2024/0315/Line/bad.qpo"), "no protocol at all");
    const QString out = dir.filePath(QStringLiteral("values.csv"));
    QString error;
    // An unreadable protocol does not fail the export: the call returns true and the reason goes
    // into that file's own row.
    ASSERT_TRUE(WriteProtocolValuesCsv(dir.path(), {bad}, out, CsvFormatFor(1, u""), &error)) << error.toStdString();
    const QList<QStringList> read = ReadCsv(ReadUtf8(out), QLatin1Char(','));
    ASSERT_EQ(read.size(), 2);
    // With equal lengths, the last cell of the row is sure to stand under the last header,
    // "problem".
    ASSERT_EQ(read[1].size(), read[0].size());
    // The path is written relative to the root folder given as first argument, with forward
    // slashes.
    EXPECT_EQ(read[1][0], QStringLiteral("2024/0315/Line/bad.qpo"));
    EXPECT_EQ(read[0].back(), QStringLiteral("problem"));
    EXPECT_FALSE(read[1].back().isEmpty());
}

}  // namespace
}  // namespace tormelle
