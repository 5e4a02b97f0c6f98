#pragma once
// The cases of the store's cycles as data, run on each engine (a fixture of StoreTest for SQLite, of
// ServerStoreTest for the test server): the data rows go with their protocol's row wherever it is
// written, made again or removed, by the connection's own statements and through the writer, the
// folders read again and the build; a file that cannot be read as data keeps its row and has none; a
// store of rows made before the data is read again. The reader of files as data is the test's own:
// each file's data is made from its name and size, so that the test knows what must be stored.

#include "StoreFixture.h"
#include "resultstore/CycleAsData.h"
#include "resultstore/ResultStoreDb.h"
#include "resultstore/ResultStoreFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <QVariant>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace tormelle::test {

/// The example queries of the README's section on the results store for an engine ("sqlite",
/// "postgres"): each block of SQL after a line "<!-- store example: <engine> -->".
inline QStringList ReadmeStoreExamples(const QString& engine)
{
    QFile f(QStringLiteral(TORMELLE_README));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    static const QRegularExpression kExample(
        QStringLiteral("((?:<!-- store example: \\w+ -->\\n)+)```sql\\n(.*?)```"),
        QRegularExpression::DotMatchesEverythingOption);
    QStringList out;
    for (auto it = kExample.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).contains(QStringLiteral("store example: ") + engine + QStringLiteral(" -->")))
            out << m.captured(2).trimmed().chopped(1);  // without its closing semicolon
    }
    return out;
}

/// The instant every hand-made cycle was taken at, and the offset of its local time.
inline QDateTime CaseInstant() { return QDateTime(QDate(2026, 12, 3), QTime(9, 30, 15, 250), QTimeZone::utc()); }
inline constexpr int kCaseOffsetS = 3600;

/// A cycle as data made by hand: every fact set, two values (one with limits and warning limits, one a
/// verdict with its word).
inline CycleAsData HandMadeCycle(const QString& relativePath, double peak)
{
    CycleAsData d;
    d.kind = ProtocolKind::Cycle;
    d.relativePath = relativePath;
    d.takenUtc = CaseInstant();
    d.utcOffsetSeconds = kCaseOffsetS;
    d.stationSerial = QStringLiteral("12345678");
    d.stationCaption = QStringLiteral("Press 'one'; --");
    d.groupCaption = QStringLiteral("Left 'press'");
    d.programNumber = 2;
    d.programName = QStringLiteral("A program name longer than the list shows it");
    d.component = QStringLiteral("Shaft");
    d.batch = QStringLiteral("K1");
    d.partSerial = QFileInfo(relativePath).completeBaseName();
    d.good = true;
    d.resultText = QStringLiteral("IO");
    d.errorCode = 0;
    d.storeCode = 17;
    d.pieceCounter = 123456789012LL;
    d.values.push_back({QStringLiteral("curve.peak.y"), peak, QStringLiteral("kN"), 0.5, 99.5, 1.5, 98.25, QString()});
    d.values.push_back({QStringLiteral("window.1.verdict"), 1, QString(), std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt, QStringLiteral("IO")});
    return d;
}

/// A member of a group made by hand: every field set, two verdicts.
inline GroupMemberAsData HandMadeMember(int number, const QString& serial, std::optional<bool> good)
{
    GroupMemberAsData m;
    m.stationSerial = serial;
    m.stationCaption = QStringLiteral("Press ") + QString::number(number);
    m.good = good;
    m.resultText = good ? (*good ? QStringLiteral("IO") : QStringLiteral("NIO")) : QString();
    m.number = number;
    m.groupCaption = QStringLiteral("Station '%1'").arg(number);
    m.takenUtc = CaseInstant().addSecs(-number);
    m.utcOffsetSeconds = kCaseOffsetS;
    m.programNumber = number + 10;
    m.programName = QStringLiteral("Program of member ") + QString::number(number);
    m.relativePath = QStringLiteral("2026/1203/Shaft/K1~%1@%2.qpo").arg(number).arg(serial);
    m.values.push_back({QStringLiteral("envelope.verdict"), good.value_or(false) ? 1.0 : 0.0, QString(), std::nullopt,
                        std::nullopt, std::nullopt, std::nullopt, m.resultText});
    m.values.push_back({QStringLiteral("window.2.verdict"), 1, QString(), std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt, QStringLiteral("IOW")});
    return m;
}

/// How a stored column is read back in a form both engines give.
enum class ColumnForm { Plain, Instant, Good };

/// One stored column and what it must hold of the data it was made from.
template <typename Of>
struct StoredColumn {
    const char* column;
    ColumnForm form;
    std::function<QString(const Of&)> expected;
};

/// The expected texts of stored values (as a query's row gives them; a null empty).
inline QString AsStored(const QString& text) { return text; }
inline QString AsStored(double v) { return QVariant(v).toString(); }
inline QString AsStored(const std::optional<double>& v)
{
    return v && std::isfinite(*v) ? AsStored(*v) : QString();  // a figure that is not finite is none
}
inline QString AsStored(int v) { return QString::number(v); }
inline QString AsStored(qint64 v) { return QString::number(v); }
template <typename T>
QString AsStored(const std::optional<T>& v)
{
    return v ? AsStored(*v) : QString();
}
inline QString AsStored(const std::optional<bool>& good) { return good ? QString::number(*good ? 1 : 0) : QString(); }
inline QString AsStoredInstant(const QDateTime& t)
{
    return t.isValid() ? t.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) : QString();
}

/// Every column of cycles after its folder, name and day.
inline const std::vector<StoredColumn<CycleAsData>>& CycleColumns()
{
    using F = ColumnForm;
    using D = CycleAsData;
    static const std::vector<StoredColumn<D>> columns = {
        {"kind", F::Plain, [](const D& d) { return QString::fromLatin1(d.kind == ProtocolKind::Group ? "group" : "cycle"); }},
        {"taken_utc", F::Instant, [](const D& d) { return AsStoredInstant(d.takenUtc); }},
        {"utc_offset_s", F::Plain, [](const D& d) { return AsStored(d.utcOffsetSeconds); }},
        {"station_serial", F::Plain, [](const D& d) { return AsStored(d.stationSerial); }},
        {"station_caption", F::Plain, [](const D& d) { return AsStored(d.stationCaption); }},
        {"group_caption", F::Plain, [](const D& d) { return AsStored(d.groupCaption); }},
        {"program_number", F::Plain, [](const D& d) { return AsStored(d.programNumber); }},
        {"program_name", F::Plain, [](const D& d) { return AsStored(d.programName); }},
        {"component", F::Plain, [](const D& d) { return AsStored(d.component); }},
        {"batch", F::Plain, [](const D& d) { return AsStored(d.batch); }},
        {"part_serial", F::Plain, [](const D& d) { return AsStored(d.partSerial); }},
        {"good", F::Good, [](const D& d) { return AsStored(d.good); }},
        {"result_text", F::Plain, [](const D& d) { return AsStored(d.resultText); }},
        {"error_code", F::Plain, [](const D& d) { return AsStored(d.errorCode); }},
        {"store_code", F::Plain, [](const D& d) { return AsStored(d.storeCode); }},
        {"piece_counter", F::Plain, [](const D& d) { return AsStored(d.pieceCounter); }},
    };
    return columns;
}

/// Every column of cycle_values after its cycle, folder and day.
inline const std::vector<StoredColumn<CycleValue>>& ValueColumns()
{
    using F = ColumnForm;
    using V = CycleValue;
    static const std::vector<StoredColumn<V>> columns = {
        {"name", F::Plain, [](const V& v) { return v.name; }},
        {"value", F::Plain, [](const V& v) { return AsStored(v.value); }},
        {"unit", F::Plain, [](const V& v) { return v.unit; }},
        {"lower_limit", F::Plain, [](const V& v) { return AsStored(v.lower); }},
        {"upper_limit", F::Plain, [](const V& v) { return AsStored(v.upper); }},
        {"lower_warning", F::Plain, [](const V& v) { return AsStored(v.lowerWarning); }},
        {"upper_warning", F::Plain, [](const V& v) { return AsStored(v.upperWarning); }},
        {"text", F::Plain, [](const V& v) { return v.text; }},
    };
    return columns;
}

/// Every column of cycle_members after its group, folder, day and position.
inline const std::vector<StoredColumn<GroupMemberAsData>>& MemberColumns()
{
    using F = ColumnForm;
    using M = GroupMemberAsData;
    static const std::vector<StoredColumn<M>> columns = {
        {"number", F::Plain, [](const M& m) { return AsStored(m.number); }},
        {"station_serial", F::Plain, [](const M& m) { return m.stationSerial; }},
        {"station_caption", F::Plain, [](const M& m) { return m.stationCaption; }},
        {"group_caption", F::Plain, [](const M& m) { return m.groupCaption; }},
        {"taken_utc", F::Instant, [](const M& m) { return AsStoredInstant(m.takenUtc); }},
        {"utc_offset_s", F::Plain, [](const M& m) { return AsStored(m.utcOffsetSeconds); }},
        {"program_number", F::Plain, [](const M& m) { return AsStored(m.programNumber); }},
        {"program_name", F::Plain, [](const M& m) { return m.programName; }},
        {"relative_path", F::Plain, [](const M& m) { return m.relativePath; }},
        {"good", F::Good, [](const M& m) { return AsStored(m.good); }},
        {"result_text", F::Plain, [](const M& m) { return m.resultText; }},
    };
    return columns;
}

/// Every column of cycle_member_values after its group, folder, day and position.
inline const std::vector<StoredColumn<CycleValue>>& MemberValueColumns()
{
    using F = ColumnForm;
    using V = CycleValue;
    static const std::vector<StoredColumn<V>> columns = {
        {"name", F::Plain, [](const V& v) { return v.name; }},
        {"value", F::Plain, [](const V& v) { return AsStored(v.value); }},
        {"text", F::Plain, [](const V& v) { return v.text; }},
    };
    return columns;
}

/// The values a list stores: the first of each name, each a figure; by name.
inline std::vector<const CycleValue*> StoredValuesByName(const std::vector<CycleValue>& all)
{
    std::vector<const CycleValue*> out;
    for (const CycleValue& v : all) {
        if (v.name.isEmpty() || !std::isfinite(v.value))
            continue;
        bool seen = false;
        for (const CycleValue* o : out)
            seen = seen || o->name == v.name;
        if (!seen)
            out.push_back(&v);
    }
    std::sort(out.begin(), out.end(), [](const CycleValue* a, const CycleValue* b) { return a->name < b->name; });
    return out;
}

template <typename Fixture>
class CycleDataCases : public Fixture {
protected:
    void TearDown() override
    {
        Fixture::TearDown();
        SetCycleDataReader({});
    }

    bool Server() const { return this->config.engine == StoreEngineKind::Postgres; }
    qint64 Number(const QString& sql)
    {
        const QStringList r = this->StoreRows(sql);
        return r.size() == 1 ? r.first().toLongLong() : -1;
    }
    /// The cycles' facts of a name, as text in a form both engines give.
    QString CycleFacts(const QString& name)
    {
        const QString time = Server() ? QStringLiteral("to_char(taken_utc AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS.MS')")
                                      : QStringLiteral("taken_utc");
        const QString good = Server() ? QStringLiteral("CASE WHEN good THEN 1 WHEN NOT good THEN 0 END")
                                      : QStringLiteral("good");
        const QStringList r = this->StoreRows(
            QStringLiteral("SELECT kind, %1, utc_offset_s, station_serial, station_caption, program_number, program_name, "
                           "component, batch, part_serial, %2, result_text, error_code, store_code, piece_counter "
                           "FROM cycles WHERE name = '%3'")
                .arg(time, good, name));
        return r.size() == 1 ? r.first() : r.join(QStringLiteral(" / "));
    }
    /// A stored column as the query selects it (qualified by a table's alias).
    QString Selected(ColumnForm form, const QString& column) const
    {
        switch (form) {
        case ColumnForm::Instant:
            return Server() ? QStringLiteral("to_char(%1 AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS.MS')").arg(column) : column;
        case ColumnForm::Good:
            return Server() ? QStringLiteral("CASE WHEN %1 THEN 1 WHEN NOT %1 THEN 0 END").arg(column) : column;
        case ColumnForm::Plain: break;
        }
        return column;
    }
    template <typename Of>
    QString SelectedColumns(const std::vector<StoredColumn<Of>>& columns, const QString& alias) const
    {
        QStringList out;
        for (const StoredColumn<Of>& c : columns)
            out << Selected(c.form, alias + QLatin1Char('.') + QLatin1String(c.column));
        return out.join(QStringLiteral(", "));
    }
    template <typename Of>
    static QString ExpectedRow(const std::vector<StoredColumn<Of>>& columns, const Of& of, const QString& first = QString())
    {
        QStringList out;
        if (!first.isNull())
            out << first;
        for (const StoredColumn<Of>& c : columns)
            out << c.expected(of);
        return out.join(QLatin1Char('|'));
    }

    /// Expects every stored column of the protocol of a name (its cycle, values, members and the
    /// members' values) to hold what its data d holds.
    void ExpectStoredAsData(const QString& name, const CycleAsData& d)
    {
        SCOPED_TRACE(name.toStdString());
        const QString where = QStringLiteral(" JOIN cycles c ON c.id = x.%1 WHERE c.name = '%2'");
        EXPECT_EQ(this->StoreRows(QStringLiteral("SELECT %1 FROM cycles c WHERE c.name = '%2'")
                                      .arg(SelectedColumns(CycleColumns(), QStringLiteral("c")), name)),
                  QStringList{ExpectedRow(CycleColumns(), d)});
        QStringList values;
        for (const CycleValue* v : StoredValuesByName(d.values))
            values << ExpectedRow(ValueColumns(), *v);
        EXPECT_EQ(this->StoreRows(QStringLiteral("SELECT %1 FROM cycle_values x").arg(SelectedColumns(ValueColumns(), QStringLiteral("x")))
                                  + where.arg(QStringLiteral("cycle_id"), name) + QStringLiteral(" ORDER BY x.name")),
                  values);
        QStringList members;
        QStringList memberValues;
        for (size_t k = 0; k < d.members.size(); ++k) {
            const QString position = QString::number(k + 1);
            members << ExpectedRow(MemberColumns(), d.members[k], position);
            for (const CycleValue* v : StoredValuesByName(d.members[k].values))
                memberValues << ExpectedRow(MemberValueColumns(), *v, position);
        }
        EXPECT_EQ(this->StoreRows(QStringLiteral("SELECT x.position, %1 FROM cycle_members x")
                                      .arg(SelectedColumns(MemberColumns(), QStringLiteral("x")))
                                  + where.arg(QStringLiteral("group_id"), name) + QStringLiteral(" ORDER BY x.position")),
                  members);
        EXPECT_EQ(this->StoreRows(QStringLiteral("SELECT x.position, %1 FROM cycle_member_values x")
                                      .arg(SelectedColumns(MemberValueColumns(), QStringLiteral("x")))
                                  + where.arg(QStringLiteral("group_id"), name)
                                  + QStringLiteral(" ORDER BY x.position, x.name")),
                  memberValues);
    }

    /// The values of a cycle's name, "name=value unit [lower, upper]", by name.
    QStringList ValuesOf(const QString& name)
    {
        return this->StoreRows(
            QStringLiteral("SELECT v.name, v.value, v.unit, v.lower_limit, v.upper_limit FROM cycle_values v "
                           "JOIN cycles c ON c.id = v.cycle_id WHERE c.name = '%1' ORDER BY v.name")
                .arg(name));
    }
    /// Reads files as data as HandMadeCycle of their names, their peak their size (a group file with two
    /// HandMadeMember); files whose names hold "refused" cannot be read. Counts the files read from the bytes they were written with.
    void UseHandMadeReader()
    {
        readFromBytes = 0;
        SetCycleDataReader([this](const QString& dataFolder, const QString& relativePath, const QByteArray* fileBytes,
                                  CycleAsData* out, QString* error) {
            if (fileBytes)
                ++readFromBytes;
            if (relativePath.contains(QStringLiteral("refused"))) {
                *error = QStringLiteral("refused");
                return false;
            }
            const QFileInfo file(QDir(dataFolder).filePath(relativePath));
            if (!fileBytes && !file.isFile())
                return false;
            *out = HandMadeCycle(relativePath, static_cast<double>(fileBytes ? fileBytes->size() : file.size()));
            if (relativePath.endsWith(QStringLiteral(".qpg"))) {
                out->kind = ProtocolKind::Group;
                out->values.clear();
                out->members = {HandMadeMember(1, QStringLiteral("111"), true), HandMadeMember(2, QStringLiteral("222"), false)};
            }
            return true;
        });
    }
    std::atomic<int> readFromBytes{0};

    // Texts that quote, escape, break lines or lie outside the basic plane, and figures at the ends of
    // what a double holds, come back from every table exactly as the data gave them, however the
    // engine is handed a cycle's values.
    void HostileTextsAndFiguresAreStoredExactly()
    {
        const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(this->config.engine);
        ResultStoreDb db(*engine);
        ASSERT_TRUE(db.open(this->config, true)) << db.faultText().toStdString();
        const QStringList hostile = {
            QStringLiteral("\"'; DROP TABLE cycles; --"),
            QStringLiteral("back\\slash \\u0041 \\\"x"),
            QStringLiteral("line\nbreak\r\ttab \x01\x1f end"),
            QString::fromUtf8("\xc2\xb5m \xc3\xa4\xc3\xb6\xc3\xbc \xe2\x80\xa8 \xf0\x9f\x94\xa9 \xe2\x82\xac"),
            QStringLiteral("{\"a\": [1, 2]}"),
            QStringLiteral("   "),
        };
        const std::vector<double> figures = {0.1,
                                             1.0 / 3.0,
                                             123456789.123456789,
                                             1e-300,
                                             4.9406564584124654e-324,
                                             -1.7976931348623157e308,
                                             9007199254740993.0,
                                             2.5e-7};
        auto a = std::make_shared<CycleAsData>(HandMadeCycle(QStringLiteral("2026/1218/Shaft/h.qpo"), 1));
        a->values.clear();
        for (size_t k = 0; k < figures.size(); ++k) {
            const QString text = hostile[static_cast<qsizetype>(k) % hostile.size()];
            a->values.push_back({QStringLiteral("window.%1.x_min").arg(k + 1), figures[k], text,
                                 figures[(k + 1) % figures.size()], k % 2 ? std::optional<double>() : figures[k],
                                 -figures[k], std::nullopt, text});
        }
        a->stationCaption = hostile[0];
        a->programName = hostile[3];
        auto g = std::make_shared<CycleAsData>();
        g->kind = ProtocolKind::Group;
        g->stationCaption = hostile[2];
        g->resultText = QStringLiteral("NIO");
        for (int k = 0; k < static_cast<int>(hostile.size()); ++k) {
            GroupMemberAsData m = HandMadeMember(k + 1, hostile[k], k % 2 == 0);
            m.stationCaption = hostile[(k + 1) % hostile.size()];
            m.programName = hostile[(k + 2) % hostile.size()];
            m.relativePath = hostile[(k + 3) % hostile.size()];
            m.values.front().text = hostile[(k + 4) % hostile.size()];
            m.values.front().value = figures[static_cast<size_t>(k) % figures.size()];
            g->members.push_back(m);
        }
        const auto row = [](const QString& name, std::shared_ptr<const CycleAsData> data, ProtocolKind kind) {
            StoredProtocol p;
            p.name = name;
            p.kind = kind;
            p.day = 20261218;
            p.stamp = EntryStamp{1, 2, 3};
            p.values[kValueResult] = QStringLiteral("IO");
            p.data = std::move(data);
            return p;
        };
        ASSERT_TRUE(db.prepareDays({20261218}));
        ASSERT_TRUE(db.beginWrite());
        const qint64 folder = db.folderId(QStringLiteral("2026/1218/Shaft"), 20261218);
        ASSERT_NE(folder, 0);
        // Added together, as a batch of the writer's is.
        const StoredProtocol cycle = row(QStringLiteral("h.qpo"), a, ProtocolKind::Cycle);
        const StoredProtocol group = row(QStringLiteral("h.qpg"), g, ProtocolKind::Group);
        std::vector<bool> added;
        ASSERT_TRUE(db.insertRows({{folder, &cycle}, {folder, &group}}, &added));
        EXPECT_EQ(added, (std::vector<bool>{true, true}));
        ASSERT_TRUE(db.commit());
        ExpectStoredAsData(QStringLiteral("h.qpo"), *a);
        ExpectStoredAsData(QStringLiteral("h.qpg"), *g);
        // Each figure to the last bit (the texts above compare what reading them back rounds).
        for (size_t k = 0; k < figures.size(); ++k) {
            const QStringList stored = this->StoreRows(
                QStringLiteral("SELECT v.value FROM cycle_values v JOIN cycles c ON c.id = v.cycle_id "
                               "WHERE c.name = 'h.qpo' AND v.name = 'window.%1.x_min'")
                    .arg(k + 1));
            ASSERT_EQ(stored.size(), 1) << k;
            const double back = stored.first().toDouble();
            EXPECT_EQ(std::memcmp(&back, &figures[k], sizeof back), 0) << k << ": " << stored.first().toStdString();
        }
    }

    // The connection's own statements: the data goes with its row when it is added, replaced and
    // removed, alone or with its folder; a row without data has none; a value's name counts once.
    void DataGoesWithItsRow()
    {
        const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(this->config.engine);
        ResultStoreDb db(*engine);
        ASSERT_TRUE(db.open(this->config, true)) << db.faultText().toStdString();
        const auto row = [](const QString& name, std::shared_ptr<const CycleAsData> data) {
            StoredProtocol p;
            p.name = name;
            p.day = 20261218;
            p.stamp = EntryStamp{1, 2, 3};
            p.values[kValueResult] = QStringLiteral("IO");
            p.data = std::move(data);
            return p;
        };
        auto a = std::make_shared<CycleAsData>(HandMadeCycle(QStringLiteral("2026/1218/Shaft/a.qpo"), 12.25));
        // A value twice, one not a number, and limits that are not numbers: each name once, figures only.
        a->values.push_back({QStringLiteral("curve.peak.y"), 99, QStringLiteral("kN"), std::nullopt, std::nullopt,
                             std::nullopt, std::nullopt, QString()});
        a->values.push_back({QStringLiteral("curve.end.y"), std::numeric_limits<double>::quiet_NaN(), QStringLiteral("kN"),
                             std::nullopt, std::nullopt, std::nullopt, std::nullopt, QString()});
        a->values.push_back({QStringLiteral("curve.end.x"), 4.5, QStringLiteral("mm"), -std::numeric_limits<double>::infinity(),
                             std::nullopt, std::nullopt, std::nullopt, QString()});
        auto g = std::make_shared<CycleAsData>();
        g->kind = ProtocolKind::Group;
        g->stationCaption = QStringLiteral("Left");
        g->good = false;
        g->resultText = QStringLiteral("NIO");
        g->members = {HandMadeMember(1, QStringLiteral("111"), true), HandMadeMember(2, QStringLiteral("222"), std::nullopt)};
        g->members[1].takenUtc = QDateTime();
        g->members[1].programNumber.reset();
        g->members[1].relativePath.clear();
        g->members[1].values.push_back({QStringLiteral("window.2.verdict"), 0, QString(), std::nullopt, std::nullopt,
                                        std::nullopt, std::nullopt, QStringLiteral("NIO")});
        ASSERT_TRUE(db.prepareDays({20261218}));
        ASSERT_TRUE(db.beginWrite());
        const qint64 folder = db.folderId(QStringLiteral("2026/1218/Shaft"), 20261218);
        ASSERT_NE(folder, 0);
        ASSERT_TRUE(db.insertRow(folder, row(QStringLiteral("a.qpo"), a)));
        ASSERT_TRUE(db.insertRow(folder, row(QStringLiteral("b.qpo"), nullptr)));
        StoredProtocol group = row(QStringLiteral("g.qpg"), g);
        group.kind = ProtocolKind::Group;
        std::vector<bool> added;
        ASSERT_TRUE(db.insertRows({{folder, &group}}, &added));
        // A row there already keeps its data: none added twice.
        EXPECT_FALSE(db.insertRow(folder, row(QStringLiteral("a.qpo"), a)));
        ASSERT_TRUE(db.commit());

        ExpectStoredAsData(QStringLiteral("a.qpo"), *a);
        ExpectStoredAsData(QStringLiteral("g.qpg"), *g);
        EXPECT_EQ(CycleFacts(QStringLiteral("a.qpo")),
                  QStringLiteral("cycle|2026-12-03 09:30:15.250|3600|12345678|Press 'one'; --|2|"
                                 "A program name longer than the list shows it|Shaft|K1|a|1|IO|0|17|123456789012"));
        EXPECT_EQ(ValuesOf(QStringLiteral("a.qpo")),
                  (QStringList{QStringLiteral("curve.end.x|4.5|mm||"), QStringLiteral("curve.peak.y|12.25|kN|0.5|99.5"),
                               QStringLiteral("window.1.verdict|1|||")}));
        EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM cycles WHERE name = 'b.qpo'")), 0);
        EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM cycle_members WHERE good IS NULL")), 1);
        EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM cycle_member_values")), 4);
        EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM cycles WHERE name = 'g.qpg' AND kind = 'group' "
                                        "AND taken_utc IS NULL AND program_number IS NULL AND error_code IS NULL")),
                  1);

        // Made again: the new data in place of the old.
        ASSERT_TRUE(db.beginWrite());
        auto a2 = std::make_shared<CycleAsData>(HandMadeCycle(QStringLiteral("2026/1218/Shaft/a.qpo"), 7));
        a2->good = false;
        ASSERT_TRUE(db.updateRow(folder, row(QStringLiteral("a.qpo"), a2)));
        StoredProtocol b = row(QStringLiteral("b.qpo"), a2);
        ASSERT_TRUE(db.putRows({{folder, &b}}, &added));
        auto g2 = std::make_shared<CycleAsData>(*g);
        g2->members = {HandMadeMember(3, QStringLiteral("333"), false)};
        StoredProtocol group2 = row(QStringLiteral("g.qpg"), g2);
        group2.kind = ProtocolKind::Group;
        ASSERT_TRUE(db.updateRow(folder, group2));
        ASSERT_TRUE(db.commit());
        ExpectStoredAsData(QStringLiteral("g.qpg"), *g2);
        EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM cycle_member_values")), 2);
        EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM cycles WHERE name = 'a.qpo'")), 1);
        EXPECT_EQ(ValuesOf(QStringLiteral("a.qpo")),
                  (QStringList{QStringLiteral("curve.peak.y|7|kN|0.5|99.5"), QStringLiteral("window.1.verdict|1|||")}));
        EXPECT_EQ(ValuesOf(QStringLiteral("b.qpo")).size(), 2);
        EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM cycle_values")), 4);

        // A write rolled back leaves no data behind.
        ASSERT_TRUE(db.beginWrite());
        ASSERT_TRUE(db.insertRow(folder, row(QStringLiteral("c.qpo"), a)));
        db.rollback();
        EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM cycles WHERE name = 'c.qpo'")), 0);

        // Removed with its row, and with its folder.
        ASSERT_TRUE(db.beginWrite());
        ASSERT_TRUE(db.deleteRow(folder, QStringLiteral("a.qpo")));
        ASSERT_TRUE(db.commit());
        EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM cycles WHERE name = 'a.qpo'")), 0);
        EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM cycle_values")), 2);
        ASSERT_TRUE(db.beginWrite());
        ASSERT_TRUE(db.removeFolder(folder));
        ASSERT_TRUE(db.commit());
        for (const char* table : {"cycles", "cycle_values", "cycle_members", "cycle_member_values"})
            EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))), 0) << table;
    }

    // The views name the data readably (the local time is UTC and the offset), and every example
    // query of the README runs on the engine and finds the cycles it is about.
    void TheViewsNameTheDataAndTheReadmesExamplesRun()
    {
        const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(this->config.engine);
        ResultStoreDb db(*engine);
        ASSERT_TRUE(db.open(this->config, true)) << db.faultText().toStdString();
        ASSERT_TRUE(db.prepareDays({20261203}));
        ASSERT_TRUE(db.beginWrite());
        const qint64 folder = db.folderId(QStringLiteral("2026/1203/Shaft"), 20261203);
        ASSERT_NE(folder, 0);
        StoredProtocol cycle;
        cycle.name = QStringLiteral("P00012345.qpo");
        cycle.day = 20261203;
        cycle.stamp = EntryStamp{1, 2, 3};
        auto data = std::make_shared<CycleAsData>(HandMadeCycle(QStringLiteral("2026/1203/Shaft/P00012345.qpo"), 41.5));
        data->good = false;
        data->values.push_back({QStringLiteral("window.1.entry.y"), 3.25, QStringLiteral("kN"), 1.0, 5.0,
                                std::nullopt, std::nullopt, QString()});
        cycle.data = data;
        ASSERT_TRUE(db.insertRow(folder, cycle));
        StoredProtocol group = cycle;
        group.name = QStringLiteral("G~1.qpg");
        group.kind = ProtocolKind::Group;
        auto g = std::make_shared<CycleAsData>(*data);
        g->kind = ProtocolKind::Group;
        g->stationCaption = QStringLiteral("Left");
        g->values.clear();
        g->members = {HandMadeMember(1, QStringLiteral("111"), true), HandMadeMember(2, QStringLiteral("222"), false)};
        group.data = g;
        ASSERT_TRUE(db.insertRow(folder, group));
        ASSERT_TRUE(db.commit());

        const QString local = Server() ? QStringLiteral("to_char(taken_local, 'YYYY-MM-DD HH24:MI:SS.MS')")
                                       : QStringLiteral("taken_local");
        EXPECT_EQ(this->StoreRows(QStringLiteral("SELECT line, file, kind, %1, utc_offset_s, station_caption, group_caption, "
                                                 "program_number, program_name, part_serial, result, result_text "
                                                 "FROM cycle_results ORDER BY file").arg(local)),
                  (QStringList{QStringLiteral("L1|2026/1203/Shaft/G~1.qpg|group|2026-12-03 10:30:15.250|3600|Left|Left 'press'|2|"
                                              "A program name longer than the list shows it|P00012345|NOK|IO"),
                               QStringLiteral("L1|2026/1203/Shaft/P00012345.qpo|cycle|2026-12-03 10:30:15.250|3600|"
                                              "Press 'one'; --|Left 'press'|2|A program name longer than the list shows it|"
                                              "P00012345|NOK|IO")}));
        EXPECT_EQ(this->StoreRows(QStringLiteral("SELECT file, part_serial, result, value_name, value, unit, lower_limit, "
                                                 "upper_limit, lower_warning, upper_warning, value_text "
                                                 "FROM cycle_value_list ORDER BY value_name")),
                  (QStringList{QStringLiteral("2026/1203/Shaft/P00012345.qpo|P00012345|NOK|curve.peak.y|41.5|kN|0.5|99.5|"
                                              "1.5|98.25|"),
                               QStringLiteral("2026/1203/Shaft/P00012345.qpo|P00012345|NOK|window.1.entry.y|3.25|kN|1|5|||"),
                               QStringLiteral("2026/1203/Shaft/P00012345.qpo|P00012345|NOK|window.1.verdict|1||||||IO")}));
        const QString memberLocal = Server() ? QStringLiteral("to_char(member_taken_local, 'YYYY-MM-DD HH24:MI:SS.MS')")
                                             : QStringLiteral("member_taken_local");
        EXPECT_EQ(this->StoreRows(QStringLiteral("SELECT file, group_result, position, number, station_serial, station_caption, "
                                                 "group_caption, %1, member_utc_offset_s, program_number, program_name, "
                                                 "member_file, result, result_text FROM cycle_member_list "
                                                 "ORDER BY position").arg(memberLocal)),
                  (QStringList{QStringLiteral("2026/1203/Shaft/G~1.qpg|NOK|1|1|111|Press 1|Station '1'|2026-12-03 10:30:14.250|"
                                              "3600|11|Program of member 1|2026/1203/Shaft/K1~1@111.qpo|OK|IO"),
                               QStringLiteral("2026/1203/Shaft/G~1.qpg|NOK|2|2|222|Press 2|Station '2'|2026-12-03 10:30:13.250|"
                                              "3600|12|Program of member 2|2026/1203/Shaft/K1~2@222.qpo|NOK|NIO")}));
        EXPECT_EQ(this->StoreRows(QStringLiteral("SELECT file, position, station_caption, group_caption, member_file, result, "
                                                 "value_name, value, value_text FROM cycle_member_value_list "
                                                 "ORDER BY position, value_name")),
                  (QStringList{QStringLiteral("2026/1203/Shaft/G~1.qpg|1|Press 1|Station '1'|2026/1203/Shaft/K1~1@111.qpo|OK|"
                                              "envelope.verdict|1|IO"),
                               QStringLiteral("2026/1203/Shaft/G~1.qpg|1|Press 1|Station '1'|2026/1203/Shaft/K1~1@111.qpo|OK|"
                                              "window.2.verdict|1|IOW"),
                               QStringLiteral("2026/1203/Shaft/G~1.qpg|2|Press 2|Station '2'|2026/1203/Shaft/K1~2@222.qpo|NOK|"
                                              "envelope.verdict|0|NIO"),
                               QStringLiteral("2026/1203/Shaft/G~1.qpg|2|Press 2|Station '2'|2026/1203/Shaft/K1~2@222.qpo|NOK|"
                                              "window.2.verdict|1|IOW")}));

        const QStringList examples = ReadmeStoreExamples(Server() ? QStringLiteral("postgres") : QStringLiteral("sqlite"));
        EXPECT_EQ(examples.size(), 4);
        for (const QString& sql : examples) {
            const QStringList rows = this->StoreRows(sql);
            EXPECT_FALSE(rows.isEmpty()) << sql.toStdString();
            EXPECT_FALSE(rows.value(0).startsWith(QStringLiteral("failed:"))) << rows.value(0).toStdString();
        }
    }

    /// The count of a table.
    qint64 Rows(const char* table) { return Number(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))); }

    // Through the writer, the folders read again by the search, and the build: every protocol that
    // can be read as data has its data once, made again when its file is replaced and removed when it
    // is gone; one that cannot keeps its row alone.
    void TheWriterTheSearchAndTheBuildStoreTheDataOnce()
    {
        UseHandMadeReader();
        this->StartStore();
        for (const char* serial : {"1", "2", "3", "refused"})
            ASSERT_FALSE(this->Write(this->today, QStringLiteral("Shaft"), QStringLiteral("K1"), QLatin1String(serial)).isEmpty());
        ASSERT_TRUE(this->WaitIdle());
        // The writer took each file's data from the bytes it wrote, not from the disk.
        EXPECT_EQ(readFromBytes, 4);
        EXPECT_EQ(this->StoredRows(), 4);
        EXPECT_EQ(Rows("cycles"), 3);
        EXPECT_EQ(Rows("cycle_values"), 6);
        EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM cycles WHERE name LIKE '%refused%'")), 0);
        EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM protocols WHERE name LIKE '%refused%'")), 1);
        this->ExpectSameAsWalk();

        // Replaced by hand with other bytes: its data made again from the new file (its peak its size).
        const QString folder = this->root + QLatin1Char('/') + this->today.toString(QStringLiteral("yyyy/MMdd")) + QStringLiteral("/Shaft/");
        const QString name = QStringLiteral("K1~2@12345678.qpo");
        QByteArray bytes;
        {
            QFile f(folder + name);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            bytes = f.readAll() + "\n; a remark added\n";
        }
        {
            QFile part(folder + name + QStringLiteral(".part"));
            ASSERT_TRUE(part.open(QIODevice::WriteOnly));
            part.write(bytes);
        }
        ASSERT_TRUE(QFile::remove(folder + name));
        ASSERT_TRUE(QFile::rename(folder + name + QStringLiteral(".part"), folder + name));
        this->ExpectSameAsWalk();
        EXPECT_EQ(Rows("cycles"), 3);
        EXPECT_EQ(Rows("cycle_values"), 6);
        EXPECT_EQ(ValuesOf(name).value(0), QStringLiteral("curve.peak.y|%1|kN|0.5|99.5").arg(bytes.size()));

        // Deleted by hand: its data goes with its row.
        ASSERT_TRUE(QFile::remove(folder + QStringLiteral("K1~3@12345678.qpo")));
        this->ExpectSameAsWalk();
        EXPECT_EQ(Rows("cycles"), 2);
        EXPECT_EQ(Rows("cycle_values"), 4);

        // The build reads every folder again: nothing twice.
        ASSERT_TRUE(this->Build());
        EXPECT_EQ(this->StoredRows(), 3);
        EXPECT_EQ(Rows("cycles"), 2);
        EXPECT_EQ(Rows("cycle_values"), 4);
        EXPECT_EQ(Number(QStringLiteral("SELECT count(*) FROM (SELECT folder_id, name FROM cycles GROUP BY folder_id, name "
                                        "HAVING count(*) > 1) AS twice")),
                  0);
    }

    // Through the writer (from the bytes it wrote) and through the build (from the files): every stored
    // column of each protocol's data holds what the program's reader makes of its file.
    void EveryStoredFieldIsTheFilesData()
    {
        this->StartStore();
        QStringList written;
        written << this->Write(this->today, QStringLiteral("Shaft"), QStringLiteral("K1"), QStringLiteral("1"))
                << this->Write(this->today, QStringLiteral("Shaft"), QStringLiteral("K1"), QStringLiteral("2"),
                               QStringLiteral("NIO"))
                << this->WriteGroup(this->today, QStringLiteral("G~1"), QStringLiteral("NIO"), QStringLiteral("K1~1"));
        for (const QString& path : std::as_const(written))
            ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(this->WaitIdle());
        const auto expectEveryFile = [&] {
            for (const QString& path : std::as_const(written)) {
                CycleAsData d;
                QString error;
                ASSERT_TRUE(ReadCycleAsData(this->root, QDir(this->root).relativeFilePath(path), &d, &error))
                    << error.toStdString();
                EXPECT_FALSE(d.values.empty() && d.members.empty()) << path.toStdString();
                ExpectStoredAsData(QFileInfo(path).fileName(), d);
            }
        };
        expectEveryFile();
        this->ExpectSameAsWalk({}, true);
        ASSERT_TRUE(this->Build());
        expectEveryFile();
    }

    // A store whose rows were made before it kept cycles as data (a folder of data version 0) has its
    // folders read again, every file of them, by the next search, and gets every file's data.
    void RowsMadeBeforeTheDataGetItAtTheNextLook(const std::function<bool(const QStringList&)>& asAdministrator)
    {
        UseHandMadeReader();
        this->StartStore();
        for (const char* serial : {"1", "2"})
            ASSERT_FALSE(this->Write(this->today, QStringLiteral("Shaft"), QStringLiteral("K1"), QLatin1String(serial)).isEmpty());
        ASSERT_TRUE(this->WaitIdle());
        this->StopStore();
        // As a store of the schema before the data leaves them after its migration.
        ASSERT_TRUE(asAdministrator({QStringLiteral("DELETE FROM cycle_values"), QStringLiteral("DELETE FROM cycles"),
                                     QStringLiteral("UPDATE folders SET data_version = 0")}));
        ASSERT_EQ(Rows("cycles"), 0);
        this->StartStore();
        this->ExpectSameAsWalk();
        EXPECT_EQ(Rows("cycles"), 2);
        EXPECT_EQ(Rows("cycle_values"), 4);
        EXPECT_EQ(Number(QStringLiteral("SELECT min(data_version) FROM folders")), kCycleDataVersion);
    }
};

}  // namespace tormelle::test
