// The main window's "Export Results..." with the program's own wiring, offscreen: it opens the protocol
// search window asking for a search, the list that search finds goes to the CSV file the list's own
// menu writes, and an open window that lists rows exports at once. In every language, with the layout
// audit of the window as it asks for the search.

#include "ShellTestSupport.h"

#include "ProtocolFixtures.h"

#include "common/LayoutAudit.h"
#include "common/TestSupport.h"
#include "protocols/ProtocolRowModel.h"
#include "protocols/frmProtocolSearch.h"
#include "records/AppSettings.h"
#include "shell/ShellWiring.h"
#include "shell/modMain.h"
#include "toolbox/modText.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tormelle;
using namespace tormelle::test;

namespace {

QList<QPair<QByteArray, QByteArray>> Cycle(const QByteArray& time, const QByteArray& result, const QByteArray& batch)
{
    return {{"Time", time},         {"Component", "Lagerschild Antriebsseite AS-2024"},
            {"Batch", batch},       {"Index", "AS2024-0000123456"},
            {"Device", "10000032"}, {"Caption", "Einpress32"},
            {"ProgramNo", "7"},     {"ProgramName", "WELLENDICHTM"},
            {"Result", result}};
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ExportResults : public ShellWindowTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        data = dir.filePath(QStringLiteral("Data"));
        QDir().mkpath(data);
        ui = &PrepareSearchWindow();
        appSettings().strDataDir = data;
        intTextOffset() = static_cast<int16_t>(GetParam());
        WriteTreeFile(data, QStringLiteral("2024/0514/Door/a.qpo"), CycleProtocolText(Cycle("14.05.2024 10:00:00", "IO", "K07")));
        WriteTreeFile(data, QStringLiteral("2024/0515/Door/b.qpo"), CycleProtocolText(Cycle("15.05.2024 10:00:00", "NIO", "K08")));
        WriteTreeFile(data, QStringLiteral("2024/0515/Door/c.qpo"), CycleProtocolText(Cycle("15.05.2024 11:00:00", "IO", "K07")));
        sub_MainInstallHooks();
    }
    void TearDown() override
    {
        delete frmProtocolSearch::instance();
        QApplication::processEvents();
        ShellWindowTest::TearDown();
    }
    QString File(const char* name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
    QString data;
};

}  // namespace

TEST_P(ExportResults, TheMenuEntryOpensTheSearchWhoseListGoesToTheSameCsvAsItsMenuWrites)
{
    frmMain& f = window();
    f.show();
    QAction* entry = f.findChild<QAction*>(QStringLiteral("mnuExportResults"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(QString(entry->text()).remove(QLatin1Char('&')), fkt_SystemGetText(9290));
    EXPECT_NE(entry->text(), f.mnuProtocolSearch->text());
    EXPECT_TRUE(f.mnuMeasure->actions().contains(entry));

    // Opened, the search window asks for the search whose list is exported.
    entry->trigger();
    QApplication::processEvents();
    QPointer<frmProtocolSearch> w = frmProtocolSearch::instance();
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->listExportPending());
    EXPECT_EQ(w->sbPanel1->text(), fkt_SystemGetText(9291));
    EXPECT_TRUE(ui->fileDialogs.isEmpty()) << "nothing to export before the search";
    EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(w, QStringLiteral("frmProtocolSearch_export")));

    // The search finds the cycles; their list goes to the file chosen, as the list's menu writes it.
    const QString viaMainMenu = File("main-menu.csv");
    ui->fileDialogAnswers = {viaMainMenu};
    w->cmdProtocolSearch->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(viaMainMenu); }, 60000));
    ASSERT_EQ(w->protocolRows()->count(), 3);
    EXPECT_FALSE(w->listExportPending());
    ASSERT_EQ(ui->fileDialogs.size(), 1);
    EXPECT_TRUE(ui->fileDialogs.back().save);
    EXPECT_EQ(ui->fileDialogs.back().fileName, QStringLiteral("protocols.csv"));

    const QString viaListMenu = File("list-menu.csv");
    ui->fileDialogAnswers = {viaListMenu};
    w->exportMenu(false)->findChild<QAction*>(QStringLiteral("mnuExportList"))->trigger();
    const QByteArray listed = FileBytes(viaListMenu);
    EXPECT_EQ(listed.count("\r\n"), 4) << "a header and three rows";
    EXPECT_EQ(FileBytes(viaMainMenu), listed);

    // A second search lists the same and exports nothing more.
    w->cmdProtocolSearch->click();
    QApplication::processEvents();
    EXPECT_EQ(ui->fileDialogs.size(), 2);

    // With the window open and its list full, the entry exports that list at once.
    const QString again = File("again.csv");
    ui->fileDialogAnswers = {again};
    ui->loadedForms << QStringLiteral("frmProtocolSearch");
    entry->trigger();
    EXPECT_TRUE(startedPrograms.isEmpty()) << "no second instance of the program";
    EXPECT_EQ(frmProtocolSearch::instance(), w.data()) << "the open window, no second one";
    EXPECT_EQ(FileBytes(again), listed);
    EXPECT_FALSE(w->listExportPending());
}

INSTANTIATE_TEST_SUITE_P(Languages, ExportResults,
                         ::testing::Values(kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian),
                         [](const auto& info) { return LanguageSuffix(info.param).toStdString(); });
