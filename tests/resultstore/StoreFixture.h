#pragma once
// The results store over a data folder of its own: started with its writer on the real SQLite file,
// protocol files written by the program's writer (which hands each to the store), the build, and the
// protocol search run once answered from the store and once over the files, for comparing their rows.

#include "resultstore/ResultStoreEngine.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>

namespace tormelle::test {

/// The criteria of one search.
struct SearchCriteria {
    QString component = QStringLiteral("*");
    QString charge = QStringLiteral("*");
    QString serial = QStringLiteral("*");
    int16_t result = 2;
    QString programName = QStringLiteral("*");
    QString programNo = QStringLiteral("*");
    QString station = QStringLiteral("*");
    uint8_t stationKind = 0;
    QString from = QStringLiteral("1990-01-01");
    QString to = QStringLiteral("2099-01-01");
};

/// What a search gave: every cell of every row, the hits and the folders the store answered for.
struct SearchOutcome {
    QList<QStringList> rows;
    int32_t hits = 0;
    int32_t storeFolders = 0;
    int32_t opened = 0;
    QStringList reports;  ///< errors the search reported
};

/// What the store told the user.
struct StoreNote {
    int32_t code = 0;
    QString text;
};

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Starts the store over root (its writer too); the writer tries again every 100 ms. background:
    /// the program builds the days the store does not cover in the background.
    void StartStore(bool writer = true, bool background = false);
    void StopStore();
    /// Waits (running events) until the writer has stored everything and is healthy; false after the
    /// deadline.
    bool WaitIdle(int deadlineMs = 60000);
    /// Waits until the condition holds (running events); false after the deadline.
    bool WaitFor(const std::function<bool()>& condition, int deadlineMs = 60000);
    /// Runs the build and waits for its end; whether it read every day.
    bool Build();

    /// A cycle protocol written by the program's writer into root/<day>/<component>/<batch>~<serial>@<device>.qpo.
    QString Write(const QDate& day, const QString& component, const QString& batch, const QString& serial,
                  const QString& result = QStringLiteral("IO"), const QString& device = QStringLiteral("12345678"));
    /// A group protocol into root/<day>/_Group_/<name>.qpg.
    QString WriteGroup(const QDate& day, const QString& name, const QString& result, const QString& groupSerial);

    /// The single (or group) search over root, answered from the store (store) or over the files.
    SearchOutcome Search(bool store, const SearchCriteria& c = {}, bool group = false);
    /// Both searches; expects the same rows in the same order and that the store answered for folders.
    void ExpectSameAsWalk(const SearchCriteria& c = {}, bool group = false, bool storeAnswers = true);

    /// Rows the store holds (any state).
    virtual qint64 StoredRows();
    /// The rows of a query on the store (each its values joined by "|", a null empty; one row
    /// "failed: …" when it fails).
    virtual QStringList StoreRows(const QString& sql);

    QTemporaryDir dir;
    QString root;
    ResultStoreConfig config;
    QList<StoreNote> notes;
    QDate today = QDate::currentDate();
};

}  // namespace tormelle::test
