#pragma once
// The cases of the store's retention, run on each engine (a fixture of StoreTest for SQLite, of
// ServerStoreTest for the test server): a store that keeps its last months drops the rows of older
// days from every table and keeps the newer ones and every file; a store that keeps every month drops
// nothing; a line that writes while the old rows go loses nothing.

#include "CycleDataCases.h"
#include "StoreFixture.h"
#include "resultstore/ResultStoreRetention.h"
#include "resultstore/modResultStore.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QStringList>
#include <gtest/gtest.h>

#include <vector>

namespace tormelle::test {

template <class Base>
class RetentionCases : public CycleDataCases<Base> {
protected:
    /// The months kept in these cases: this month and the two before it.
    static constexpr int kKeep = 3;

    /// The first day kept, and days on both sides of it.
    QDate FirstKept() const { return QDate(this->today.year(), this->today.month(), 1).addMonths(-(kKeep - 1)); }
    std::vector<QDate> OldDays() const { return {FirstKept().addDays(-1), FirstKept().addMonths(-13).addDays(9)}; }
    std::vector<QDate> KeptDays() const { return {FirstKept(), this->today}; }
    int32_t Key(const QDate& d) const { return d.year() * 10000 + d.month() * 100 + d.day(); }

    /// Cycle and group protocols on every day, kept or old (read as hand-made data: a group's members
    /// with their verdicts).
    void WriteDays(int perDay)
    {
        this->UseHandMadeReader();
        std::vector<QDate> days = OldDays();
        for (const QDate& d : KeptDays())
            days.push_back(d);
        for (const QDate& d : days) {
            for (int i = 0; i < perDay; ++i) {
                this->Write(d, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("S%1").arg(i),
                            i % 2 ? QStringLiteral("NIO") : QStringLiteral("IO"));
                this->WriteGroup(d, QStringLiteral("G%1").arg(i), QStringLiteral("IO"), QStringLiteral("GS%1").arg(i));
            }
        }
    }

    /// The rows of every table of the store before the first day kept (old) or from it on.
    QMap<QString, qint64> Rows(bool old)
    {
        QMap<QString, qint64> out;
        for (const char* table : {"protocols", "cycles", "cycle_values", "cycle_members", "cycle_member_values",
                                  "folders", "days"}) {
            const QStringList rows = this->StoreRows(QStringLiteral("SELECT count(*) FROM %1 WHERE day %2 %3")
                                                         .arg(QLatin1String(table), old ? QStringLiteral("<") : QStringLiteral(">="))
                                                         .arg(Key(FirstKept())));
            out.insert(QLatin1String(table), rows.value(0).toLongLong());
        }
        return out;
    }

    /// Every file below the data folder but the store's own, with its size.
    QStringList Files() const
    {
        QStringList out;
        for (QDirIterator it(this->root, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QFileInfo f(it.next());
            if (!f.fileName().startsWith(QLatin1String("ResultStore.")))
                out << QDir(this->root).relativeFilePath(f.filePath()) + QLatin1Char(':') + QString::number(f.size());
        }
        out.sort();
        return out;
    }

    bool WaitForLook(qint64 looks = 1)
    {
        return this->WaitFor([&] {
            const ResultStoreRetention* r = ResultStore::instance().retention();
            return r && r->looks() >= looks;
        });
    }

    void OlderRowsGoFromEveryTableNewerOnesAndEveryFileStay()
    {
        WriteDays(2);
        this->StartStore();
        ASSERT_TRUE(this->WaitIdle());
        ASSERT_TRUE(this->Build());
        const QMap<QString, qint64> old = Rows(true);
        const QMap<QString, qint64> kept = Rows(false);
        for (auto it = old.cbegin(); it != old.cend(); ++it)
            ASSERT_GT(it.value(), 0) << "no old rows in " << it.key().toStdString();
        const QStringList files = Files();
        this->StopStore();

        this->config.keepMonths = kKeep;
        this->StartStore();
        ASSERT_TRUE(WaitForLook());
        ASSERT_TRUE(this->WaitIdle());
        for (auto it = old.cbegin(); it != old.cend(); ++it)
            EXPECT_EQ(Rows(true).value(it.key()), 0) << it.key().toStdString();
        EXPECT_EQ(Rows(false), kept);
        EXPECT_EQ(Files(), files);
        // The search walks the old days' files and answers the kept ones from the store.
        this->ExpectSameAsWalk();
        this->ExpectSameAsWalk({}, true);
        // A build reads no old day into the store again.
        ASSERT_TRUE(this->Build());
        for (auto it = old.cbegin(); it != old.cend(); ++it)
            EXPECT_EQ(Rows(true).value(it.key()), 0) << it.key().toStdString() << " after a build";
        EXPECT_EQ(Rows(false), kept);
    }

    void AStoreThatKeepsEveryMonthDropsNothing()
    {
        WriteDays(1);
        this->StartStore();
        ASSERT_TRUE(this->WaitIdle());
        ASSERT_TRUE(this->Build());
        const QMap<QString, qint64> old = Rows(true);
        const QMap<QString, qint64> kept = Rows(false);
        ASSERT_EQ(this->config.keepMonths, 0);
        ResultStoreRetention retention(this->config);
        retention.start();
        ASSERT_TRUE(this->WaitFor([&] { return retention.looks() >= 1; }));
        retention.stop();
        EXPECT_EQ(retention.dropped(), 0);
        EXPECT_EQ(Rows(true), old);
        EXPECT_EQ(Rows(false), kept);
    }

    void ALineWritingWhileTheOldRowsGoLosesNothing()
    {
        // Enough old rows for many batches.
        for (int i = 0; i < 3 * ResultStoreRetention::kBatchRows; ++i)
            this->Write(OldDays().front(), QStringLiteral("Old"), QStringLiteral("K"), QStringLiteral("O%1").arg(i));
        this->StartStore();
        ASSERT_TRUE(this->WaitIdle());
        this->StopStore();

        this->config.keepMonths = kKeep;
        this->StartStore();
        constexpr int kLive = 200;
        for (int i = 0; i < kLive; ++i)
            this->Write(this->today, QStringLiteral("Live"), QStringLiteral("K"), QStringLiteral("L%1").arg(i));
        ASSERT_TRUE(WaitForLook());
        ASSERT_TRUE(this->WaitIdle());
        EXPECT_EQ(Rows(true).value(QStringLiteral("protocols")), 0);
        EXPECT_EQ(this->StoreRows(QStringLiteral("SELECT count(*) FROM protocols WHERE day = %1").arg(Key(this->today))),
                  QStringList{QString::number(kLive)});
        EXPECT_EQ(this->StoreRows(QStringLiteral("SELECT count(*) FROM cycles WHERE day = %1").arg(Key(this->today))),
                  QStringList{QString::number(kLive)});
        this->ExpectSameAsWalk();
    }
};

}  // namespace tormelle::test
