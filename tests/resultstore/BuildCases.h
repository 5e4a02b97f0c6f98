#pragma once
// The cases of the store's build, run on each engine (a fixture of StoreTest for SQLite, of
// ServerStoreTest for the test server): the whole build gives the files' rows (the search from the
// store equals the walk, a file removed behind the store's back loses its row) and changes no protocol
// file; rows the writer adds while it runs are in the store after it; a build cancelled leaves the
// store working; the build in the background reads the days the store does not cover, the latest
// first. The reader of files as data is the test's own: it reads as the program does and can hold the
// build at the first file of a day folder it names.

#include "StoreFixture.h"
#include "resultstore/CycleAsData.h"
#include "resultstore/ResultStoreBuild.h"
#include "resultstore/ResultStoreFolders.h"
#include "resultstore/modResultStore.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace tormelle::test {

/// Every protocol file below a folder with its bytes' digest and its time of change.
inline QMap<QString, QByteArray> ProtocolFilesAsTheyStand(const QString& root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, {QStringLiteral("*.qpo"), QStringLiteral("*.qpg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            out.insert(path, "unreadable");
            continue;
        }
        out.insert(path, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex() + ' '
                             + QByteArray::number(QFileInfo(path).lastModified().toMSecsSinceEpoch()));
    }
    return out;
}

template <typename Fixture>
class BuildCases : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Reads as the program does, noting the day folder of each file; a read of a file of a held day
        // folder waits until it is let go.
        SetCycleDataReader([this](const QString& folder, const QString& relativePath, const QByteArray* bytes,
                                  CycleAsData* out, QString* error) {
            QString held;
            {
                QMutexLocker lock(&readMutex);
                readOrder.append(relativePath.left(9));
                held = heldDay;
            }
            while (!held.isEmpty() && relativePath.startsWith(held) && !letGo.load())
                QThread::msleep(2);
            return bytes ? ReadCycleAsDataFromBytes(*bytes, relativePath, out, error)
                         : ReadCycleAsData(folder, relativePath, out, error);
        });
    }
    void TearDown() override
    {
        letGo.store(true);
        Fixture::TearDown();
        SetCycleDataReader({});
    }

    /// Cycle protocols of days before today: `days` days ending a week ago, three components, `files`
    /// each.
    void WriteArchive(int days, int files)
    {
        for (int d = 0; d < days; ++d)
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < files; ++i)
                    this->Write(this->today.addDays(-7 - d), QStringLiteral("C%1").arg(c), QStringLiteral("K"),
                                QStringLiteral("%1-%2-%3").arg(d).arg(c).arg(i), i % 4 == 1 ? QStringLiteral("NIO")
                                                                                            : QStringLiteral("IO"));
    }
    /// The day folder of a day ("yyyy/MMdd/").
    static QString DayFolderOf(const QDate& day) { return day.toString(QStringLiteral("yyyy/MMdd/")); }
    /// Holds the build at the first file it reads of that day's folder.
    void HoldAt(const QDate& day)
    {
        letGo.store(false);
        QMutexLocker lock(&readMutex);
        heldDay = DayFolderOf(day);
    }
    bool Held()
    {
        QMutexLocker lock(&readMutex);
        return readOrder.contains(heldDay.left(9));
    }
    QStringList ReadOrder()
    {
        QMutexLocker lock(&readMutex);
        return readOrder;
    }
    void ClearReadOrder()
    {
        QMutexLocker lock(&readMutex);
        readOrder.clear();
    }
    bool SideFileLeft() const
    {
        return QFileInfo::exists(ResultStoreBuild::sideFilePath(this->config))
               || QFileInfo::exists(ResultStoreBuild::sideFilePath(this->config) + QStringLiteral("-journal"));
    }

    void TheWholeBuildGivesTheFilesRowsAndTakesInWhatIsWrittenMeanwhile()
    {
        WriteArchive(4, 5);
        for (int i = 0; i < 5; ++i)
            this->Write(this->today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("t%1").arg(i));
        this->StartStore();
        ASSERT_TRUE(this->WaitIdle());
        ASSERT_TRUE(this->Build());
        // A file removed behind the store's back, and one changed in place: the store keeps their rows as
        // they were until a build reads the files.
        const QDate old = this->today.addDays(-8);
        const QString gone = this->Write(old, QStringLiteral("C1"), QStringLiteral("K"), QStringLiteral("gone"));
        const QString changed = this->Write(old, QStringLiteral("C2"), QStringLiteral("K"), QStringLiteral("changed"));
        ASSERT_TRUE(this->WaitIdle());
        ASSERT_TRUE(QFile::remove(gone));
        {
            QFile f(changed);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            QByteArray text = f.readAll();
            text.replace("Batch=K", "Batch=Q");
            ASSERT_TRUE(f.seek(0));
            f.write(text);
        }
        const qint64 files = 4 * 3 * 5 + 5 + 1;
        EXPECT_EQ(this->StoredRows(), files + 1);
        const QMap<QString, QByteArray> before = ProtocolFilesAsTheyStand(this->root);

        // The build is held at the oldest day while measurement mode writes into today's folder, which it
        // has read already.
        HoldAt(this->today.addDays(-10));
        ASSERT_TRUE(ResultStore::instance().startBuild());
        ResultStoreBuild* b = ResultStore::instance().build();
        ASSERT_TRUE(this->WaitFor([&] { return Held(); }));
        EXPECT_TRUE(b->running());
        const int measured = 7;
        for (int i = 0; i < measured; ++i)
            this->Write(this->today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("m%1").arg(i));
        ASSERT_TRUE(this->WaitIdle());
        letGo.store(true);
        b->wait();
        const ResultStoreBuild::Progress p = b->progress();
        ASSERT_TRUE(p.done) << StoreFaultText(p.fault).toStdString() << " " << p.faultText.toStdString();
        EXPECT_EQ(p.walkedDays, 0);
        ASSERT_TRUE(this->WaitIdle());
        for (const StoreNote& n : this->notes)
            ADD_FAILURE() << "told: " << n.text.toStdString();
        EXPECT_EQ(this->StoredRows(), files + measured);
        this->ExpectSameAsWalk();
        SearchCriteria q;
        q.charge = QStringLiteral("Q");
        EXPECT_EQ(this->Search(true, q).hits, 1);
        this->ExpectSameAsWalk(q);
        EXPECT_FALSE(SideFileLeft());
        // No protocol file was changed by the build (the measured ones are new).
        QMap<QString, QByteArray> after = ProtocolFilesAsTheyStand(this->root);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
        EXPECT_EQ(after.size(), before.size() + measured);
    }

    void ABuildCancelledLeavesTheStoreWorking()
    {
        WriteArchive(3, 4);
        this->StartStore();
        ASSERT_TRUE(this->WaitIdle());
        ASSERT_TRUE(this->Build());
        const qint64 rows = this->StoredRows();
        EXPECT_EQ(rows, 3 * 3 * 4);
        HoldAt(this->today.addDays(-8));
        ASSERT_TRUE(ResultStore::instance().startBuild());
        ResultStoreBuild* b = ResultStore::instance().build();
        ASSERT_TRUE(this->WaitFor([&] { return Held(); }));
        b->cancel();
        letGo.store(true);
        b->wait();
        const ResultStoreBuild::Progress p = b->progress();
        EXPECT_TRUE(p.cancelled);
        EXPECT_FALSE(p.done);
        EXPECT_FALSE(SideFileLeft());
        // The store answers as before and takes the next cycle.
        EXPECT_EQ(this->StoredRows(), rows);
        this->ExpectSameAsWalk();
        this->Write(this->today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("after"));
        ASSERT_TRUE(this->WaitIdle());
        EXPECT_EQ(this->StoredRows(), rows + 1);
        this->ExpectSameAsWalk();
        // And a build after it reads every day.
        ASSERT_TRUE(this->Build());
        this->ExpectSameAsWalk();
    }

    void TheBuildInTheBackgroundReadsTheDaysNotCoveredLatestFirst()
    {
        WriteArchive(5, 3);
        this->StartStore(true, true);
        ResultStoreBuild* b = ResultStore::instance().build();
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(this->WaitFor([&] { return !b->running(); }));
        ASSERT_TRUE(this->WaitIdle());
        const ResultStoreBuild::Progress p = b->progress();
        ASSERT_TRUE(p.done) << StoreFaultText(p.fault).toStdString() << " " << p.faultText.toStdString();
        EXPECT_TRUE(p.background);
        EXPECT_EQ(p.days, 5);
        EXPECT_EQ(p.walkedDays, 0);
        // The days in the order their first files were read: the latest first.
        QStringList days;
        for (const QString& d : ReadOrder())
            if (days.isEmpty() || days.last() != d)
                days.append(d);
        QStringList expected;
        for (int d = 0; d < 5; ++d)
            expected.append(DayFolderOf(this->today.addDays(-7 - d)).left(9));
        EXPECT_EQ(days, expected);
        SearchOutcome s = this->Search(true);
        EXPECT_EQ(s.storeFolders, 5 * 3);
        this->ExpectSameAsWalk();

        // Started again on an archive the store covers: nothing to read.
        this->StopStore();
        ClearReadOrder();
        this->StartStore(true, true);
        b = ResultStore::instance().build();
        ASSERT_TRUE(this->WaitFor([&] { return !b->running(); }));
        EXPECT_TRUE(b->progress().done) << StoreFaultText(b->progress().fault).toStdString() << " "
                                        << b->progress().faultText.toStdString();
        EXPECT_EQ(b->progress().days, 0);
        EXPECT_TRUE(ReadOrder().isEmpty());
    }

    void TheBuildInTheBackgroundSaysWhichDaysAreStillWalked()
    {
        WriteArchive(4, 2);
        HoldAt(this->today.addDays(-8));
        this->StartStore(true, true);
        ResultStoreBuild* b = ResultStore::instance().build();
        ASSERT_TRUE(this->WaitFor([&] { return Held(); }));
        const ResultStoreBuild::Progress p = b->progress();
        EXPECT_TRUE(p.running);
        // The latest day is read; the one held and those before it are still walked.
        EXPECT_EQ(p.walkedDays, 3);
        const auto number = [](const QDate& d) { return d.year() * 10000 + d.month() * 100 + d.day(); };
        EXPECT_EQ(p.walkedFrom, number(this->today.addDays(-10)));
        EXPECT_EQ(p.walkedTo, number(this->today.addDays(-8)));
        // Meanwhile the search answers from the store for the day it read and walks the others.
        EXPECT_EQ(this->Search(true).storeFolders, 3);
        this->ExpectSameAsWalk();
        letGo.store(true);
        ASSERT_TRUE(this->WaitFor([&] { return !b->running(); }));
        EXPECT_EQ(b->progress().walkedDays, 0);
        EXPECT_EQ(this->Search(true).storeFolders, 4 * 3);
    }

    QString heldDay;
    std::atomic<bool> letGo{true};
    QMutex readMutex;
    QStringList readOrder;
};

}  // namespace tormelle::test
