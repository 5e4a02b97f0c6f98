// The protocol search window over a results store on a server that two lines write: the line
// criterion and the line column (there only with a server store), the rows of every line against the
// walks over each line's files, a row of another line opened through the folder by which this computer
// reaches that line's data, and the line and path named where that folder is not set or not reached.

#include "ProtocolFixtures.h"
#include "SearchWindowCases.h"
#include "ServerFixture.h"
#include "common/LayoutAudit.h"
#include "protocols/ProtocolRowModel.h"
#include "protocols/frmProtocolSearch.h"
#include "protocols/modProtocolSearch.h"
#include "records/AppSettings.h"
#include "resultstore/ResultStoreWriter.h"
#include "resultstore/modResultStore.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {

constexpr int kNameColumn = 11;
constexpr int kLineColumn = 14;

class LinesWindow : public ServerStoreTest {
protected:
    void SetUp() override
    {
        ServerStoreTest::SetUp();
        ASSERT_TRUE(otherDir.isValid());
        other = otherDir.path() + QStringLiteral("/data");
        QDir().mkpath(other);
        ui = &PrepareSearchWindow();
        setProtocolSearchClock({});
        appSettings().strDataDir = root;
        appSettings().arrResultStoreLineFolders = {{QStringLiteral("L2"), other}};
    }
    void TearDown() override
    {
        delete window.data();
        if (second)
            second->stop();
        second.reset();
        appSettings().arrResultStoreLineFolders.clear();
        setUiServices(nullptr);
        ServerStoreTest::TearDown();
    }

    /// Protocols of the second line: written into this line's folder while no store runs, moved to
    /// the second line's folder, and stored by that line's own writer from its files.
    void SecondLine(int files)
    {
        QStringList written;
        for (int i = 0; i < files; ++i)
            written << Write(today, QStringLiteral("Shaft"), QStringLiteral("K2"), QStringLiteral("L2-%1").arg(i));
        for (const QString& path : written) {
            const QString target = other + QLatin1Char('/') + QDir(root).relativeFilePath(path);
            QDir().mkpath(QFileInfo(target).path());
            ASSERT_TRUE(QFile::rename(path, target));
        }
        ResultStoreConfig c = config;
        c.dataFolder = other;
        c.line = QStringLiteral("L2");
        second = std::make_unique<ResultStoreWriter>(c, ResultStoreEvents{});
        second->setRetryMs(100);
        second->setBatchMs(100);
        second->start();
        ASSERT_TRUE(WaitFor([&] { return second->idle() && StoredRows() >= files; }));
    }

    frmProtocolSearch* Open()
    {
        window = frmProtocolSearch::Show(nullptr);
        QApplication::processEvents();
        return window.data();
    }

    /// Clicks the search and runs the events until it has ended (the store answers in the background).
    void SearchAndWait(frmProtocolSearch* w, bool group = false)
    {
        (group ? w->cmdGroupProtocolSearch : w->cmdProtocolSearch)->click();
        ASSERT_TRUE(WaitFor([w] { return !w->isSearching(); }, 30000));
    }

    /// "line|name" of every row of the cycle list.
    static QSet<QString> Rows(frmProtocolSearch* w)
    {
        QSet<QString> rows;
        for (int r = 0; r < w->protocolRows()->count(); ++r)
            rows << w->protocolRows()->text(r, kLineColumn) + QLatin1Char('|') + w->protocolRows()->text(r, kNameColumn);
        return rows;
    }

    /// "line|name" of every cycle protocol file of a line's folder.
    static QSet<QString> Walk(const QString& line, const QString& folder)
    {
        QSet<QString> files;
        QDirIterator it(folder, {QStringLiteral("*.qpo")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << line + QLatin1Char('|') + QFileInfo(it.next()).fileName();
        return files;
    }

    QTemporaryDir otherDir;
    QString other;
    std::unique_ptr<ResultStoreWriter> second;
    RecordingUiServices* ui = nullptr;
    QPointer<frmProtocolSearch> window;
};

}  // namespace

TEST_F(LinesWindow, EveryLinesRowsComeWithTheirLineAsTheWalksOverTheLinesFilesFindThem)
{
    SecondLine(3);
    StartStore();
    for (int i = 0; i < 2; ++i)
        Write(today, QStringLiteral("Shaft"), QStringLiteral("K1"), QStringLiteral("L1-%1").arg(i));
    ASSERT_TRUE(WaitIdle());
    frmProtocolSearch* w = Open();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->cboLine->isHidden());
    EXPECT_FALSE(w->cboGroupLine->isHidden());
    QStringList items;
    for (int i = 0; i < w->cboLine->count(); ++i)
        items << w->cboLine->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("All lines"), QStringLiteral("L1"), QStringLiteral("L2")}));
    EXPECT_EQ(w->protocolRows()->columnCount(), kLineColumn + 1);

    SearchAndWait(w);
    EXPECT_EQ(Rows(w), Walk(QStringLiteral("L1"), root) + Walk(QStringLiteral("L2"), other));
    EXPECT_EQ(w->protocolRows()->count(), 5);
    // One line: its rows alone; typed, a line's name counts as chosen.
    w->cboLine->setCurrentIndex(2);
    SearchAndWait(w);
    EXPECT_EQ(Rows(w), Walk(QStringLiteral("L2"), other));
    w->cboLine->setEditText(QStringLiteral("L1"));
    SearchAndWait(w);
    EXPECT_EQ(Rows(w), Walk(QStringLiteral("L1"), root));
    EXPECT_TRUE(ui->boxes.isEmpty());

    // The second line's rows open through its folder.
    w->cboLine->setCurrentIndex(0);
    SearchAndWait(w);
    w->chkOpenAllProtocols->setCheckState(Qt::Checked);
    ui->boxes.clear();
    w->cmdOpen->click();
    QApplication::processEvents();
    for (const auto& box : ui->boxes)
        EXPECT_FALSE(box.text.contains(QStringLiteral("cannot be reached"))) << box.text.toStdString();
}

TEST_F(LinesWindow, ARowOfALineThatCannotBeReachedIsNamedWithItsPathAndTheOthersOpen)
{
    SecondLine(1);
    StartStore();
    Write(today, QStringLiteral("Shaft"), QStringLiteral("K1"), QStringLiteral("L1-0"));
    ASSERT_TRUE(WaitIdle());
    const struct {
        const char* name;
        QString folder;
        const char* why;
    } cases[] = {
        {"no folder set", QString(), "the general settings name no data folder for this line"},
        {"folder not reached", QDir::tempPath() + QStringLiteral("/no-such-share-of-line-2"), "does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        appSettings().arrResultStoreLineFolders = {{QStringLiteral("L2"), c.folder}};
        frmProtocolSearch* w = Open();
        ASSERT_TRUE(w);
        SearchAndWait(w);
        ASSERT_EQ(w->protocolRows()->count(), 2);
        ui->boxes.clear();
        w->chkOpenAllProtocols->setCheckState(Qt::Checked);
        w->cmdOpen->click();
        QApplication::processEvents();
        // One box names what cannot be reached (the viewer may say more of the rows it opened).
        QStringList unreached;
        for (const auto& box : ui->boxes)
            if (box.text.contains(QStringLiteral("cannot be reached")))
                unreached << box.text;
        ASSERT_EQ(unreached.size(), 1);
        const QString text = unreached.first();
        EXPECT_TRUE(text.contains(QStringLiteral("of line 'L2' cannot be reached"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.why), Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_TRUE(text.contains(w->protocolRows()->text(0, kNameColumn)) || text.contains(w->protocolRows()->text(1, kNameColumn)))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("L1-0"))) << "this line's row opens";
        delete w;
    }
}

TEST_F(LinesWindow, TheLineCriterionIsThereOnlyWithAServerStoreAndReadsWholeInEveryLanguage)
{
    // Without a store on a server: neither criterion nor column.
    {
        frmProtocolSearch* w = Open();
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->cboLine->isHidden());
        EXPECT_TRUE(w->labGroupLine->isHidden());
        EXPECT_EQ(w->protocolRows()->columnCount(), kLineColumn);
        delete w;
    }
    config.line = QStringLiteral("Einpresslinie-Lagerschild-AS-03");
    appSettings().arrResultStoreLineFolders = {
        {QStringLiteral("Einpresslinie-Lagerschild-AS-07"), QStringLiteral("//pruefstand-07.werk3/Protokolle")}};
    StartStore();
    ASSERT_TRUE(WaitIdle());
    for (int k = 0; k < 3; ++k)
        Write(today, QStringLiteral("Lagerschild Antriebsseite AS-2024"), QStringLiteral("Charge 2024-11-28 Linie 3"),
              QStringLiteral("AS2024-000012345%1").arg(k), QStringLiteral("NIO"));
    ASSERT_TRUE(WaitIdle());
    for (int language : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(language);
        frmProtocolSearch* w = Open();
        ASSERT_TRUE(w);
        w->cboLine->setCurrentIndex(2);
        w->cboGroupLine->setCurrentIndex(2);
        SearchAndWait(w);
        w->cboLine->setCurrentIndex(1);
        SearchAndWait(w);
        EXPECT_EQ(w->protocolRows()->count(), 3);
        EXPECT_EQ(w->labLine->text(), fkt_SystemGetText(9970) + QLatin1Char(':'));
        for (int tab = 0; tab < 2; ++tab) {
            w->SSTab1->setCurrentIndex(tab);
            QApplication::processEvents();
            EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(w, QStringLiteral("frmProtocolSearch_lines_tab%1").arg(tab)));
        }
        delete w;
    }
    intTextOffset() = kTextOffsetEnglish;
}

TEST_F(LinesWindow, AComputerWithoutAProtocolFolderOfItsOwnFindsTheOtherLinesRowsOnTheServer)
{
    SecondLine(3);
    // An office computer: the data folder its settings name is not there.
    const QString none = root + QStringLiteral("/not-on-this-computer");
    appSettings().strDataDir = none;
    config.dataFolder = none;
    config.databasePath = ResultStoreFilePath(none);
    config.line = QStringLiteral("Office");
    StartStore();
    frmProtocolSearch* w = Open();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->cboLine->isHidden());
    SearchAndWait(w);
    EXPECT_EQ(Rows(w), Walk(QStringLiteral("L2"), other));
    EXPECT_EQ(w->protocolRows()->count(), 3);
    // The second line chosen by name: the same.
    w->cboLine->setEditText(QStringLiteral("L2"));
    SearchAndWait(w);
    EXPECT_EQ(w->protocolRows()->count(), 3);
    EXPECT_FALSE(QFileInfo::exists(none)) << "a search makes no data folder";
}

// The search the store on the server answers, in runs while the window's events go on.
class ServerSearchWindow : public SearchWindowCases<ServerStoreTest> {};

TEST_F(ServerSearchWindow, TheStoresRowsComeInRunsWhileTheWindowsEventsGoOnAndEqualTheWalk)
{
    RowsComeInRunsWhileTheEventsGoOnAndEqualTheWalk();
}

TEST_F(ServerSearchWindow, ACancelEndsTheSearchAtOnceAndANewSearchShowsOnlyItsRows)
{
    ACancelEndsTheSearchAtOnceAndANewSearchShowsOnlyItsRows();
}

TEST_F(ServerSearchWindow, ANewSearchEndsTheRunningOneAndListsOnlyItsOwnRows)
{
    ANewSearchEndsTheRunningOneAndListsOnlyItsOwnRows();
}

TEST_F(ServerSearchWindow, ClosingTheWindowDuringASearchClosesAtOnce) { ClosingTheWindowDuringASearchClosesAtOnce(); }
