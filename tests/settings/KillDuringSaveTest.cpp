/*
 * Starts a helper process that saves the settings, kills it at a random moment, and then parses
 * the settings file it left. Keys from two sections must carry the same generation mark. The
 * rounds share one file, so each starts from what the previous kill left.
 */
#include "common/TestSupport.h"
#include "settings/modIniEngine.h"
#include "settings/modSettingsFile.h"
#include "toolbox/AppPaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

using namespace tormelle;

// Killing the program while it saves its settings leaves the old or the new file, never a mix or
// a broken one: every round the file holds one generation in every key.
TEST(SettingsSave, KillingTheProgramMidSaveLeavesAWholeFile)
{
    sub_SystemInitPaths();
    const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/settings_save_loop");
    ASSERT_TRUE(QFile::exists(helper));
    const QString file = SettingsFilePath();
    for (int round = 0; round < 12; ++round) {
        QProcess process;
        process.start(helper, {});
        ASSERT_TRUE(process.waitForStarted(10000));
        // Waiting for the helper's first output keeps the kill from landing before there is a file
        // to check.
        ASSERT_TRUE(process.waitForReadyRead(30000)) << "the first save";
        QThread::msleep(QRandomGenerator::global()->bounded(1, 40));
        process.kill();
        // The process must be gone before the file is read, or a save could still be running.
        process.waitForFinished(10000);

        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const IniDocument doc = IniDocument::fromBytes(f.readAll());
        QByteArray footnote;
        QByteArray diskWarn;
        QByteArray color;
        ASSERT_TRUE(doc.value("PRINTING", "FootnoteText", &footnote)) << round;
        ASSERT_TRUE(doc.value("MEASURE", "DiskWarn", &diskWarn)) << round;
        ASSERT_TRUE(doc.value("MEASURE", "PlotColor1", &color)) << round;
        // The mark is the second word of the footnote.
        const QByteArray generation = footnote.split(' ').value(1);
        EXPECT_EQ(diskWarn, generation) << round;
        EXPECT_EQ(color, generation) << round;
        // The full tail of 200 characters shows that the long value was not cut short.
        EXPECT_TRUE(footnote.endsWith(QByteArray(200, 'x'))) << round;
        EXPECT_TRUE(doc.hasSection("ACTION0"));
    }
}
