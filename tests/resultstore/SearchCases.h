#pragma once
// The cases of the protocol search that answers from the store, run on each engine (a fixture of
// StoreTest for SQLite, of ServerStoreTest for the test server): the store's rows, their order and
// their columns are the walk's for every criterion alone and together, with values and patterns that
// a statement's text would break on.

#include "ProtocolFixtures.h"
#include "StoreFixture.h"
#include "platform/PlatformFiles.h"
#include "protocols/modProtocolSearch.h"
#include "resultstore/ResultStoreDb.h"

#include <QByteArray>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

namespace tormelle::test {

/// A cycle protocol's text with these values and the fixed ones of the search's other columns.
inline QByteArray SearchCaseBasic(const QByteArray& result, const QByteArray& component, const QByteArray& batch,
                                  const QByteArray& index)
{
    return CycleProtocolText({{"Time", "15.03.2024 10:00:00"},
                              {"Component", component},
                              {"Batch", batch},
                              {"Index", index},
                              {"Device", "12345678"},
                              {"Caption", "Press 1"},
                              {"ProgramNo", "2"},
                              {"ProgramName", "Rivet"},
                              {"GroupCaption", "Left"},
                              {"Result", result},
                              {"Remark", "note"}});
}

template <typename Base>
class SearchCases : public Base {
protected:
    void RowsEqualTheWalkForEveryCriterionAndValue()
    {
        // Values that a statement's text would break on: they go in and out as bound values.
        const QStringList batches = {QStringLiteral("K07"), QStringLiteral("100%_x"), QStringLiteral("O'Brien \"x\""),
                                     QStringLiteral("'; DROP TABLE protocols; --"), QStringLiteral("k07"),
                                     QStringLiteral("Müller")};
        const QStringList components = {QStringLiteral("Bearing"), QStringLiteral("bearing2"), QStringLiteral("Shaft")};
        const QDate days[] = {QDate(2024, 3, 14), QDate(2024, 3, 15), QDate(2023, 12, 31)};
        int n = 0;
        for (const QDate& day : days)
            for (const QString& component : components)
                for (const QString& batch : batches) {
                    ++n;
                    const QString serial = n % 5 == 0 ? QStringLiteral("SELECT * FROM protocols") : QString::number(1000 + n);
                    this->Write(day, component, QString(batch).replace(QLatin1Char('/'), QLatin1Char('_')), serial,
                          n % 4 == 0 ? QStringLiteral("NIO") : n % 7 == 0 ? QStringLiteral("IOW") : QStringLiteral("IO"),
                          n % 3 == 0 ? QStringLiteral("87654321") : QStringLiteral("12345678"));
                }
        // A file that holds no protocol head, one of another kind in the same folder, one not in a leaf.
        WriteTreeFile(this->root, QStringLiteral("2024/0315/Shaft/garbage.qpo"), "no head at all");
        WriteTreeFile(this->root, QStringLiteral("2024/0315/Shaft/x.QPO"), SearchCaseBasic("NIO", "Shaft", "K07", "upper"));
        WriteTreeFile(this->root, QStringLiteral("2024/0315/loose.qpo"), SearchCaseBasic("IO", "x", "K07", "loose"));
        MakeTreeFolder(this->root, QStringLiteral("2024/0315/Shaft/folder.qpo"));
        ASSERT_FALSE(this->WriteGroup(QDate(2024, 3, 15), QStringLiteral("G~1"), QStringLiteral("NIO"), QStringLiteral("1")).isEmpty());
        ASSERT_FALSE(this->WriteGroup(QDate(2024, 3, 14), QStringLiteral("G~2"), QStringLiteral("IO"), QStringLiteral("2")).isEmpty());

        this->StartStore();
        ASSERT_TRUE(this->Build());
        ASSERT_TRUE(this->WaitIdle());

        const auto with = [](auto&& set) {
            SearchCriteria c;
            set(c);
            return c;
        };
        const std::vector<SearchCriteria> table = {
            {},
            with([](SearchCriteria& c) { c.result = 0; }),
            with([](SearchCriteria& c) { c.result = 1; }),
            with([](SearchCriteria& c) { c.charge = QStringLiteral("K07"); }),
            with([](SearchCriteria& c) { c.charge = QStringLiteral("k0*"); }),
            with([](SearchCriteria& c) { c.charge = QStringLiteral("100%_x"); }),
            with([](SearchCriteria& c) { c.charge = QStringLiteral("100%*"); }),
            with([](SearchCriteria& c) { c.charge = QStringLiteral("O'Brien \"x\""); }),
            with([](SearchCriteria& c) { c.charge = QStringLiteral("'; DROP TABLE protocols; --"); }),
            with([](SearchCriteria& c) { c.charge = QStringLiteral("MÜLLER"); }),
            with([](SearchCriteria& c) { c.charge = QStringLiteral("m*r"); }),
            with([](SearchCriteria& c) { c.serial = QStringLiteral("1005"); }),
            with([](SearchCriteria& c) { c.serial = QStringLiteral("10#5"); }),
            with([](SearchCriteria& c) { c.serial = QStringLiteral("select * from protocols"); }),
            with([](SearchCriteria& c) { c.serial = QStringLiteral("10[0-1]*"); }),
            with([](SearchCriteria& c) { c.component = QStringLiteral("BEARING"); }),
            with([](SearchCriteria& c) { c.component = QStringLiteral("bear*"); }),
            with([](SearchCriteria& c) { c.station = QStringLiteral("87654321"); c.stationKind = 1; }),
            with([](SearchCriteria& c) { c.station = QStringLiteral("Press*"); }),
            with([](SearchCriteria& c) { c.station = QStringLiteral("Left"); c.stationKind = 2; }),
            with([](SearchCriteria& c) { c.programName = QStringLiteral("RIVET"); }),
            with([](SearchCriteria& c) { c.programNo = QStringLiteral("2"); }),
            with([](SearchCriteria& c) { c.programNo = QStringLiteral("3"); }),
            with([](SearchCriteria& c) { c.charge = QStringLiteral("[K"); }),  // malformed: fails where the walk fails
            with([](SearchCriteria& c) { c.from = QStringLiteral("2024-03-15"); c.to = QStringLiteral("2024-03-15"); }),
            with([](SearchCriteria& c) { c.from = QStringLiteral("2024-01-01"); c.result = 1; c.charge = QStringLiteral("K*"); }),
            // Criteria together, and patterns with the engines' own wildcards and escapes.
            with([](SearchCriteria& c) { c.charge = QStringLiteral("*%*"); c.result = 0; }),
            with([](SearchCriteria& c) { c.charge = QStringLiteral("100[%]_x"); }),
            with([](SearchCriteria& c) { c.charge = QStringLiteral("100%[_]x"); }),
            with([](SearchCriteria& c) { c.charge = QStringLiteral("*'*"); c.component = QStringLiteral("*g*"); }),
            with([](SearchCriteria& c) { c.charge = QStringLiteral("*\"*"); }),
            with([](SearchCriteria& c) { c.charge = QStringLiteral("m[ü]ller"); c.station = QStringLiteral("press ?"); }),
            with([](SearchCriteria& c) { c.charge = QStringLiteral("[!K]*"); c.result = 1; }),
            with([](SearchCriteria& c) { c.component = QStringLiteral("b*"); c.serial = QStringLiteral("10[0-2]#"); c.result = 1; }),
            with([](SearchCriteria& c) { c.station = QStringLiteral("Press ?"); c.programName = QStringLiteral("r?vet");
                                         c.programNo = QStringLiteral("#"); }),
            with([](SearchCriteria& c) { c.station = QStringLiteral("8765*"); c.stationKind = 1; c.charge = QStringLiteral("K*"); }),
            with([](SearchCriteria& c) { c.station = QStringLiteral("l*"); c.stationKind = 2; c.programNo = QStringLiteral("[2-3]");
                                         c.result = 0; }),
            with([](SearchCriteria& c) { c.serial = QStringLiteral("*[*]*"); }),
            with([](SearchCriteria& c) { c.charge = QString(); }),  // empty: the missing value alone
            with([](SearchCriteria& c) { c.charge = QString(); c.component = QStringLiteral("x"); }),
            with([](SearchCriteria& c) { c.station = QString(); c.stationKind = 2; c.programNo = QString(); }),
            with([](SearchCriteria& c) { c.serial = QStringLiteral("select [*] from*"); c.component = QStringLiteral("SHAFT"); }),
            with([](SearchCriteria& c) { c.charge = QStringLiteral("*;*"); c.serial = QStringLiteral("*0*"); c.result = 1;
                                         c.from = QStringLiteral("2024-03-14"); c.to = QStringLiteral("2024-03-14"); }),
        };
        for (const SearchCriteria& c : table)
            this->ExpectSameAsWalk(c, false, c.charge != QStringLiteral("[K"));
        for (const SearchCriteria& c : {SearchCriteria{}, with([](SearchCriteria& c) { c.result = 1; }),
                                        with([](SearchCriteria& c) { c.serial = QStringLiteral("2"); }),
                                        with([](SearchCriteria& c) { c.serial = QStringLiteral("[1-2]"); c.result = 0; }),
                                        with([](SearchCriteria& c) { c.charge = QStringLiteral("G*"); c.component = QStringLiteral("*"); })})
            this->ExpectSameAsWalk(c, true);
        // The statement words were values: the store still holds every row.
        EXPECT_GT(this->StoredRows(), 50);
    }

    /// A file rewritten in place (its folder's stamp stays as it was) shows its new values at the next
    /// search whose rows its folder holds (each such folder is looked at once, with its files' stamps),
    /// from the store; a file deleted is not listed.
    void AFileChangedInPlaceShowsItsNewValuesAndADeletedOneIsGone()
    {
        const QDate day = this->today;
        this->StartStore();
        ASSERT_TRUE(this->WaitIdle());
        QStringList paths;
        for (int i = 0; i < 4; ++i)
            paths << this->Write(day, QStringLiteral("Shaft"), QStringLiteral("K1"), QString::number(500 + i));
        ASSERT_TRUE(this->WaitIdle());
        // The folder goes quiet, and a search settles its stamp: the next ones trust it.
        QElapsedTimer quiet;
        quiet.start();
        ASSERT_TRUE(this->WaitFor([&] { return quiet.elapsed() > kStampSettleNs / 1'000'000 + 200; }));
        const SearchOutcome first = this->Search(true);
        ASSERT_EQ(first.hits, 4);
        EXPECT_GT(first.storeFolders, 0);
        this->ExpectSameAsWalk();

        const QString folder = QFileInfo(paths[1]).absolutePath();
        EntryStamp before;
        ASSERT_TRUE(PlatformEntryStamp(folder, &before));
        {
            // Opened, cut and written again where it is: the folder's entries stay as they were.
            QFile f(paths[1]);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
            f.write(SearchCaseBasic("NIO", "Shaft", "K1", "rewritten-9"));
        }
        EntryStamp after;
        ASSERT_TRUE(PlatformEntryStamp(folder, &after));
        ASSERT_TRUE(before == after) << "the rewrite left the folder's stamp alone";

        // The search whose rows the file's folder holds looks at that folder's files, and lists the
        // file's new values.
        const SearchOutcome all = this->Search(true);
        ASSERT_EQ(all.hits, 4);
        EXPECT_GT(all.storeFolders, 0);
        EXPECT_EQ(all.opened, 0) << "listed from the store";
        QStringList serials;
        for (const QStringList& row : all.rows)
            serials << row.value(4);
        EXPECT_TRUE(serials.contains(QStringLiteral("rewritten-9"))) << serials.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(serials.contains(QStringLiteral("501")));
        this->ExpectSameAsWalk();
        SearchCriteria serial;
        serial.serial = QStringLiteral("rewritten-9");
        EXPECT_EQ(this->Search(true, serial).hits, 1);
        this->ExpectSameAsWalk(serial);
        SearchCriteria old;
        old.serial = QStringLiteral("501");
        EXPECT_EQ(this->Search(true, old).hits, 0) << "the old values are gone";
        SearchCriteria notGood;
        notGood.result = 1;
        EXPECT_EQ(this->Search(true, notGood).hits, 1);
        this->ExpectSameAsWalk();

        // Changed in place again, found by a criterion that narrows through its index (one statement over
        // the days) and keeps its old values too.
        {
            QFile f(paths[1]);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
            f.write(SearchCaseBasic("IO", "Shaft", "K1", "rewritten-10"));
        }
        SearchCriteria prefix;
        prefix.serial = QStringLiteral("rewritten*");
        const SearchOutcome again = this->Search(true, prefix);
        ASSERT_EQ(again.hits, 1);
        EXPECT_EQ(again.rows.value(0).value(4), QStringLiteral("rewritten-10"));
        this->ExpectSameAsWalk(prefix);

        // Deleted: not listed.
        ASSERT_TRUE(QFile::remove(paths[2]));
        const SearchOutcome gone = this->Search(true);
        EXPECT_EQ(gone.hits, 3);
        for (const QStringList& row : gone.rows)
            EXPECT_FALSE(row.contains(QFileInfo(paths[2]).fileName()));
        this->ExpectSameAsWalk();
    }
};

}  // namespace tormelle::test
