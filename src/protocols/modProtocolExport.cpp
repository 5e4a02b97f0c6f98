/*
 * Turns protocol lists and measured values into CSV text and writes it as UTF-8. The format is
 * chosen once from language and separator setting and handed down to the row, field and number
 * helpers, so separator and decimal mark stay matched. Each writer builds its whole text in memory
 * and passes it on in one call at the end, so a run stopped on the way writes nothing.
 */
#include "protocols/modProtocolExport.h"

#include "platform/PlatformFiles.h"
#include "protocols/ProtocolRowModel.h"
#include "records/AppSettings.h"
#include "resultstore/CycleAsData.h"

#include <QDir>
#include <QFileInfo>
#include <charconv>
#include <cmath>

namespace tormelle {

namespace {

// Letters and digits would split names and numbers, quotes and line ends already have a meaning in
// CSV, the full stop can be the decimal mark, and a surrogate is only half a character.
bool CarriesSeparator(QChar c)
{
    return !c.isLetterOrNumber() && c != QLatin1Char('"') && c != QLatin1Char('\r') && c != QLatin1Char('\n') &&
           c != QLatin1Char('.') && !c.isNull() && !c.isSurrogate();
}

void AppendRow(QString& out, const QStringList& fields, QChar separator)
{
    // The separator goes before each field but the first, so empty fields at the end of a row keep
    // their columns.
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += separator;
        out += CsvField(fields[i], separator);
    }
    out += QLatin1String("\r\n");
}

// A missing limit becomes an empty field, which keeps it apart from a limit of 0.
QString OptionalNumber(const std::optional<double>& v, const CsvFormat& format)
{
    return v ? CsvNumber(*v, format) : QString();
}

// Three states: "1" for good, "0" for not good, empty when no verdict is known.
QString GoodText(const std::optional<bool>& good)
{
    if (!good)
        return QString();
    return *good ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

// Language index 0 without a setting gives ";" and a decimal comma, index 1 gives "," and a full
// stop. Only the first character of a typed setting counts, and one that cannot separate leaves
// the language's choice in place.
CsvFormat CsvFormatFor(int languageIndex, QStringView separatorSetting)
{
    CsvFormat f;
    const bool decimalComma = languageIndex == 0 || languageIndex == 2 || languageIndex == 3;
    f.separator = decimalComma ? QLatin1Char(';') : QLatin1Char(',');
    const QStringView typed = separatorSetting.trimmed();
    // Tested on the untrimmed setting, because trimming removes a tab as white space.
    if (separatorSetting.startsWith(QLatin1Char('\t')))
        f.separator = QLatin1Char('\t');
    else if (!typed.isEmpty() && CarriesSeparator(typed.front()))
        f.separator = typed.front();
    // Must follow the choice of separator: index 0 with "," typed gets a full stop, otherwise each
    // fraction would contain the separator and need quotes.
    f.decimalMark = decimalComma && f.separator != QLatin1Char(',') ? QLatin1Char(',') : QLatin1Char('.');
    return f;
}

CsvFormat CsvFormatForUser()
{
    return CsvFormatFor(appSettings().bytLanguage, appSettings().strCsvSeparator);
}

// Quotes a field only where needed and doubles the quotes inside it: with ";" as separator, a;"b"
// becomes "a;""b""".
QString CsvField(QStringView text, QChar separator)
{
    bool quote = false;
    for (QChar c : text) {
        if (c == separator || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            quote = true;
            break;
        }
    }
    // A field that begins or ends with blanks is quoted too, so that no reader trims them away.
    if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
        quote = true;
    if (!quote)
        return text.toString();
    QString out;
    // Room for the two outer quotes; doubled inner quotes can make the string grow further.
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : text) {
        if (c == QLatin1Char('"'))
            out += QLatin1Char('"');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QString CsvNumber(double value, const CsvFormat& format)
{
    if (!std::isfinite(value))
        return QString();
    // The shortest form of a double takes at most 24 characters, so the conversion cannot run out
    // of room.
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, static_cast<qsizetype>(r.ptr - buffer));
    if (format.decimalMark != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), format.decimalMark);
    return text;
}

bool WriteCsvRows(const QList<QStringList>& rows, const QString& path, const CsvFormat& format, QString* error)
{
    QString out;
    for (const QStringList& row : rows)
        AppendRow(out, row, format.separator);
    return PlatformWriteWholeFile(path, out.toUtf8(), error);
}

bool WriteProtocolListCsv(const ProtocolRowModel& list, const QList<int>& rows, const QString& path,
                          const CsvFormat& format, QString* error)
{
    QString out;
    AppendRow(out, list.headers(), format.separator);
    // An empty selection means the whole list, not an empty export.
    if (rows.isEmpty()) {
        for (int r = 0; r < list.count(); ++r)
            AppendRow(out, list.rowTexts(r), format.separator);
    } else {
        for (int r : rows) {
            // Row numbers outside the list are skipped; the others keep the order of the
            // selection, repeats included.
            if (r >= 0 && r < list.count())
                AppendRow(out, list.rowTexts(r), format.separator);
        }
    }
    return PlatformWriteWholeFile(path, out.toUtf8(), error);
}

// Writes 22 columns: 16 facts about the file, five for one value and the problem text. Each file
// reached gives at least one row, even if it cannot be read or holds no values. False with an
// emptied error text means that goOn stopped the run.
bool WriteProtocolValuesCsv(const QString& dataFolder, const QStringList& files, const QString& path,
                            const CsvFormat& format, QString* error, const std::function<bool(int done)>& goOn)
{
    // The order is tied to the fixed indices of facts below; a column inserted here shifts them.
    static const QStringList header = {
        QStringLiteral("file"),         QStringLiteral("kind"),          QStringLiteral("taken_utc"),
        QStringLiteral("utc_offset_minutes"), QStringLiteral("station_serial"), QStringLiteral("station_caption"),
        QStringLiteral("program_no"),   QStringLiteral("program_name"),  QStringLiteral("component"),
        QStringLiteral("batch"),        QStringLiteral("part_serial"),   QStringLiteral("good"),
        QStringLiteral("result"),       QStringLiteral("error_code"),    QStringLiteral("store_code"),
        QStringLiteral("piece_counter"), QStringLiteral("value_name"),   QStringLiteral("value"),
        QStringLiteral("unit"),         QStringLiteral("lower_limit"),   QStringLiteral("upper_limit"),
        QStringLiteral("problem")};
    QString out;
    AppendRow(out, header, format.separator);
    const QDir data(dataFolder);
    // The closing slash keeps a neighbour such as "/data2/x" from counting as below "/data".
    const QString dataRoot = dataFolder.isEmpty() ? QString() : QDir::cleanPath(data.absolutePath()) + QLatin1Char('/');
    int done = 0;
    for (const QString& file : files) {
        // Asked before each file with the number already handled, so the first call gets 0.
        if (goOn && !goOn(done)) {
            if (error)
                error->clear();
            return false;
        }
        ++done;
        const QString absolute = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
        QString folder;
        QString relative;
        if (!dataRoot.isEmpty() && absolute.startsWith(dataRoot)) {
            folder = dataRoot;
            relative = absolute.mid(dataRoot.size());
        } else {
            folder = QFileInfo(absolute).absolutePath();
            relative = QFileInfo(absolute).fileName();
        }
        // Files outside the data folder show their full path, since a bare name could stand for
        // several of them.
        const QString shown = folder == dataRoot ? relative : absolute;
        CycleAsData cycle;
        QString problem;
        QStringList facts(16);
        facts[0] = shown;
        if (!ReadCycleAsData(folder, relative, &cycle, &problem)) {
            QStringList row = facts;
            // Pads the 16 facts to 21 fields, so that the problem lands in the last column.
            while (row.size() < header.size() - 1)
                row << QString();
            row << problem;
            AppendRow(out, row, format.separator);
            continue;
        }
        facts[1] = cycle.kind == ProtocolKind::Group ? QStringLiteral("group") : QStringLiteral("cycle");
        if (cycle.takenUtc.isValid()) {
            facts[2] = cycle.takenUtc.toUTC().toString(Qt::ISODate);
            // Whole minutes: 7200 seconds become 120. Without a valid time the offset stays empty
            // too.
            facts[3] = QString::number(cycle.utcOffsetSeconds / 60);
        }
        facts[4] = cycle.stationSerial;
        facts[5] = cycle.stationCaption;
        // An absent number stays empty instead of reading as 0; the codes and the counter below
        // follow the same rule.
        facts[6] = cycle.programNumber ? QString::number(*cycle.programNumber) : QString();
        facts[7] = cycle.programName;
        facts[8] = cycle.component;
        facts[9] = cycle.batch;
        facts[10] = cycle.partSerial;
        facts[11] = GoodText(cycle.good);
        facts[12] = cycle.resultText;
        facts[13] = cycle.errorCode ? QString::number(*cycle.errorCode) : QString();
        facts[14] = cycle.storeCode ? QString::number(*cycle.storeCode) : QString();
        facts[15] = cycle.pieceCounter ? QString::number(*cycle.pieceCounter) : QString();
        if (cycle.kind == ProtocolKind::Group) {
            // A group protocol: one row per member, the member's station and result in the group's place.
            if (cycle.members.empty())
                AppendRow(out, facts + QStringList(6), format.separator);
            for (const GroupMemberAsData& m : cycle.members) {
                // Starts from a copy of the group's facts, so file, time and program repeat in
                // each member row.
                QStringList row = facts;
                row[4] = m.stationSerial;
                row[5] = m.stationCaption;
                row[11] = GoodText(m.good);
                row[12] = m.resultText;
                AppendRow(out, row + QStringList(6), format.separator);
            }
            continue;
        }
        // Keeps a cycle without values in the export, with its six last columns empty.
        if (cycle.values.empty())
            AppendRow(out, facts + QStringList(6), format.separator);
        for (const CycleValue& v : cycle.values) {
            QStringList row = facts;
            // Five value columns, then an empty problem field to complete the 22.
            row << v.name << CsvNumber(v.value, format) << v.unit << OptionalNumber(v.lower, format)
                << OptionalNumber(v.upper, format) << QString();
            AppendRow(out, row, format.separator);
        }
    }
    return PlatformWriteWholeFile(path, out.toUtf8(), error);
}

}  // namespace tormelle
