#pragma once
// The protocol search window over a results store that answers its searches, run on each engine (a
// fixture of StoreTest for SQLite, of ServerStoreTest for the test server): the store's rows come from
// the store's thread in runs while the window's events go on (a click returns before any row is
// listed), and equal the walk's rows, order and columns; the progress window's Cancel, a new search and
// closing the window end the running search at once, and nothing of it is listed afterwards.

#include "ProtocolFixtures.h"
#include "StoreFixture.h"
#include "protocols/ProtocolRowModel.h"
#include "protocols/frmProtocolSearch.h"
#include "protocols/modProtocolSearch.h"
#include "records/AppSettings.h"
#include "resultstore/modResultStore.h"
#include "toolbox/frmProgress1.h"
#include "toolbox/modServices.h"

#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace tormelle::test {

/// Holds the search's thread after each run it hands over, until opened (never longer than a
/// deadline: a test that fails does not hang).
class RunGate {
public:
    void hold()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

template <typename Base>
class SearchWindowCases : public Base {
protected:
    static constexpr int kPerFolder = 6;
    static constexpr int kFiles = 3 * 2 * kPerFolder;

    void TearDown() override
    {
        gate.open();
        delete window.data();
        // Every search's thread has ended before the store goes.
        EXPECT_TRUE(this->WaitFor([] { return ProtocolStoreSearch::alive() == 0; }, 30000));
        ProtocolStoreSearch::setRunHandedOver({});
        ProtocolStoreSearch::setRunRows(0);
        setUiServices(nullptr);
        Base::TearDown();
    }

    /// Cycle protocols of three days in two leaf folders each, their part serials "D<day>C<folder>N<n>",
    /// and the store built over them.
    void Fill()
    {
        this->StartStore();
        ASSERT_TRUE(this->WaitIdle());
        for (int d = 14; d <= 16; ++d)
            for (int c = 1; c <= 2; ++c)
                for (int i = 0; i < kPerFolder; ++i)
                    ASSERT_FALSE(this->Write(QDate(2024, 3, d), c == 1 ? QStringLiteral("Bearing") : QStringLiteral("Shaft"),
                                             QStringLiteral("K%1").arg(i % 3), QStringLiteral("D%1C%2N%3").arg(d).arg(c).arg(i),
                                             i % 4 == 0 ? QStringLiteral("NIO") : QStringLiteral("IO"))
                                     .isEmpty());
        ASSERT_TRUE(this->WaitIdle());
        ASSERT_TRUE(this->Build());
    }

    frmProtocolSearch* Open()
    {
        PrepareSearchWindow();
        appSettings().strDataDir = this->root;
        window = frmProtocolSearch::Show(nullptr);
        QApplication::processEvents();
        return window.data();
    }

    /// Every cell of every row; where the list shows the lines (a store of many), the line's cell apart
    /// (the walk with the store off knows no line): it names this line.
    static QList<QStringList> Rows(frmProtocolSearch* w)
    {
        QList<QStringList> rows;
        const bool lines = frmProtocolSearch::SearchesLines() && ResultStore::instance().answersSearches();
        for (int r = 0; r < w->protocolRows()->count(); ++r) {
            QStringList row = w->protocolRows()->rowTexts(r);
            if (frmProtocolSearch::SearchesLines() && !row.isEmpty()) {
                const QString line = row.takeLast();
                if (lines) {
                    EXPECT_FALSE(line.isEmpty()) << row.join(QLatin1Char('|')).toStdString();
                }
            }
            rows << row;
        }
        return rows;
    }

    /// Runs the events until the window's search has ended.
    bool WaitSearched(frmProtocolSearch* w) { return this->WaitFor([w] { return !w->isSearching(); }, 30000); }

    /// The rows the walk over the files lists in the window for its criteria (the store off meanwhile).
    QList<QStringList> Walked(frmProtocolSearch* w)
    {
        ResultStore::instance().setAnswersSearches(false);
        w->cmdProtocolSearch->click();
        EXPECT_FALSE(w->isSearching()) << "the walk lists its rows before the click returns";
        const QList<QStringList> rows = Rows(w);
        ResultStore::instance().setAnswersSearches(true);
        return rows;
    }

    /// The search's thread is held after each run it hands over.
    void HoldRuns(int rows)
    {
        ProtocolStoreSearch::setRunRows(rows);
        ProtocolStoreSearch::setRunHandedOver([this] { gate.hold(); });
    }

    void RowsComeInRunsWhileTheEventsGoOnAndEqualTheWalk()
    {
        Fill();
        ProtocolStoreSearch::setRunRows(5);
        frmProtocolSearch* w = Open();
        ASSERT_TRUE(w);
        int runs = 0;
        QObject::connect(w->protocolRows(), &QAbstractItemModel::rowsInserted, w, [&runs] { ++runs; });
        w->cmdProtocolSearch->click();
        EXPECT_TRUE(w->isSearching());
        EXPECT_EQ(w->protocolRows()->count(), 0) << "the click returned before a row came: nothing waited for the store";
        ASSERT_TRUE(WaitSearched(w));
        const QList<QStringList> stored = Rows(w);
        EXPECT_EQ(stored.size(), kFiles);
        EXPECT_GE(runs, kFiles / 5) << "the rows came in runs";
        EXPECT_TRUE(w->cmdOpen->isEnabled());
        EXPECT_EQ(stored, Walked(w));

        // Criteria together: the store's statement, the walk's rows.
        w->txtCharge->setText(QStringLiteral("K1"));
        w->txtSerialNo->setText(QStringLiteral("D1[45]*"));
        w->cmdProtocolSearch->click();
        ASSERT_TRUE(WaitSearched(w));
        const QList<QStringList> narrowed = Rows(w);
        EXPECT_EQ(narrowed.size(), 8);
        EXPECT_EQ(narrowed, Walked(w));
    }

    void ACancelEndsTheSearchAtOnceAndANewSearchShowsOnlyItsRows()
    {
        Fill();
        HoldRuns(4);
        frmProtocolSearch* w = Open();
        ASSERT_TRUE(w);
        w->cmdProtocolSearch->click();
        ASSERT_TRUE(this->WaitFor([w] { return w->protocolRows()->count() > 0; }));
        ASSERT_TRUE(w->isSearching());
        ASSERT_TRUE(ProgressWindow());
        ProgressWindow()->cmdCancel->click();
        EXPECT_FALSE(w->isSearching()) << "ended at once";
        EXPECT_TRUE(w->cmdProtocolSearch->isEnabled());
        const int listed = w->protocolRows()->count();
        EXPECT_LT(listed, kFiles);
        gate.open();
        ASSERT_TRUE(this->WaitFor([] { return ProtocolStoreSearch::alive() == 0; }));
        EXPECT_EQ(w->protocolRows()->count(), listed) << "nothing of the cancelled search came afterwards";

        // A new search: its rows alone.
        ProtocolStoreSearch::setRunHandedOver({});
        w->txtSerialNo->setText(QStringLiteral("D15*"));
        w->cmdProtocolSearch->click();
        ASSERT_TRUE(WaitSearched(w));
        const QList<QStringList> rows = Rows(w);
        ASSERT_EQ(rows.size(), 2 * kPerFolder);
        for (const QStringList& row : rows)
            EXPECT_TRUE(row.value(4).startsWith(QStringLiteral("D15"))) << row.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(rows, Walked(w));
    }

    void ANewSearchEndsTheRunningOneAndListsOnlyItsOwnRows()
    {
        Fill();
        HoldRuns(3);
        frmProtocolSearch* w = Open();
        ASSERT_TRUE(w);
        w->cmdProtocolSearch->click();
        ASSERT_TRUE(this->WaitFor([w] { return w->protocolRows()->count() > 0; }));
        ASSERT_TRUE(w->isSearching());
        // Started while the first one runs (and its thread is held): the first one ends at once.
        w->txtSerialNo->setText(QStringLiteral("D16C2*"));
        w->cmdProtocolSearch->click();
        EXPECT_TRUE(w->isSearching());
        EXPECT_EQ(w->protocolRows()->count(), 0) << "the list holds nothing of the first search";
        gate.open();
        ASSERT_TRUE(WaitSearched(w));
        ASSERT_TRUE(this->WaitFor([] { return ProtocolStoreSearch::alive() == 0; }));
        const QList<QStringList> rows = Rows(w);
        ASSERT_EQ(rows.size(), kPerFolder);
        for (const QStringList& row : rows)
            EXPECT_TRUE(row.value(4).startsWith(QStringLiteral("D16C2"))) << row.join(QLatin1Char('|')).toStdString();
        ProtocolStoreSearch::setRunHandedOver({});
        EXPECT_EQ(rows, Walked(w));
    }

    void ClosingTheWindowDuringASearchClosesAtOnce()
    {
        Fill();
        HoldRuns(2);
        frmProtocolSearch* w = Open();
        ASSERT_TRUE(w);
        w->cmdProtocolSearch->click();
        ASSERT_TRUE(this->WaitFor([w] { return w->protocolRows()->count() > 0; }));
        ASSERT_TRUE(w->isSearching());
        EXPECT_TRUE(w->close()) << "closed without waiting for the search";
        EXPECT_FALSE(w->isVisible());
        EXPECT_FALSE(w->isSearching());
        QApplication::processEvents();
        gate.open();
        // The search's thread ends by itself; nothing reaches the window that went.
        EXPECT_TRUE(this->WaitFor([this] { return ProtocolStoreSearch::alive() == 0 && !window; }));
    }

    RunGate gate;
    QPointer<frmProtocolSearch> window;
};

}  // namespace tormelle::test
