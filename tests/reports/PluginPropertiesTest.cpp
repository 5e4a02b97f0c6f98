// The properties dialog of one data action, offscreen: its texts, the sequence box, adding and
// removing the plug-in, and what OK writes into the general settings dialog's action list.

#include "../toolbox/WindowChecks.h"
#include "common/DamagedLibraries.h"
#include "common/LanguageAudit.h"
#include "common/NotAFile.h"
#include "common/TestSupport.h"
#include "common/WindowDump.h"
#include "measmode/modDataActions.h"
#include "reports/frmPluginProperties.h"
#include "records/AppSettings.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modFile.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tormelle;

namespace {

// Drives the properties dialog of one data action by setting its widgets and clicking its buttons
// in code. The fixture owns the action list and the two buttons that belong to the general
// settings dialog, and replaces the file chooser with a function that records its arguments and
// returns a prepared answer. The plug-in tests set that answer, click Add and look at the plug-in
// list and the recorded message boxes. The OK tests first put a row number into the dialog's
// hidden label, where 0 appends a row and a higher number means that row counted from one, and
// then read the action list. The language tests build a new dialog for each text offset.
class PluginProperties : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Paths, settings, language and services are in place before the dialog is built, so
        // whatever its constructor reads is already the test's own.
        sub_SystemInitPaths();
        resetAppSettings();
        intTextOffset() = kTextOffsetEnglish;
        installRecordingUiServices();
        // A new QTreeWidget has one column, while the dialog writes action rows that are
        // kActionColumns wide.
        general.setColumnCount(kActionColumns);
        // Both buttons start off, so a test that finds them on afterwards knows that OK switched
        // them.
        removeButton.setEnabled(false);
        propertiesButton.setEnabled(false);
        dialog = std::make_unique<frmPluginProperties>();
        dialog->setActionList(&general, &removeButton, &propertiesButton);
        // The function reads the answer when it is called, so a test can change it between two
        // clicks on Add.
        dialog->fileDialog = [this](const QString& title, const QString& folder, const QString& filter) {
            dialogs << QStringList{title, folder, filter};
            return answer;
        };
    }
    void TearDown() override
    {
        // The dialog goes first, while the services and the list it was given still exist.
        dialog.reset();
        setUiServices(nullptr);
    }

    /// A row of the general list as the settings dialog fills it.
    QTreeWidgetItem* generalRow(const QString& sequence)
    {
        // Constructing the item with the tree as parent appends it, and the tree then owns and
        // deletes it.
        auto* row = new QTreeWidgetItem(&general);
        row->setText(kActionColSequence, sequence);
        return row;
    }

    QTreeWidget general;
    QPushButton removeButton;
    QPushButton propertiesButton;
    // Held by pointer, so that SetUp can prepare the global state before the constructor runs.
    std::unique_ptr<frmPluginProperties> dialog;
    // One entry per call of the chooser: title, folder, filter.
    QList<QStringList> dialogs;
    // Left empty, it acts as a cancelled chooser.
    QString answer;
};

}  // namespace

TEST_F(PluginProperties, OpensWithItsTextsAndWithoutAPlugin)
{
    frmPluginProperties& d = *dialog;
    EXPECT_EQ(d.objectName(), QStringLiteral("frmPluginProperties"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Action Settings"));
    EXPECT_EQ(d.fraCommon->title(), QStringLiteral("General"));
    EXPECT_EQ(d.fraPlugin->title(), QStringLiteral("Plug-ins"));
    EXPECT_EQ(d.labResult->text(), QStringLiteral("Selection"));
    EXPECT_EQ(d.cmdOk->text(), QStringLiteral("Accept"));
    EXPECT_EQ(d.cmdAdd->text(), QStringLiteral("Add"));
    EXPECT_EQ(d.cmdSetup->text(), QStringLiteral("Setup..."));
    QStringList results;
    for (int i = 0; i < d.cboResult->count(); ++i)
        results << d.cboResult->itemText(i);
    // The order counts as well as the words, because OK stores the chosen index beside its text:
    // index 1 is "OK", index 2 is "NOK".
    EXPECT_EQ(results, (QStringList{"OK + NOK", "OK", "NOK"}));
    EXPECT_EQ(d.cboProtocol->itemText(0), QStringLiteral("Off"));
    EXPECT_EQ(d.cboProtocol->itemText(1), QStringLiteral("Save"));
    QTreeWidgetItem* header = d.lvwPlugins->headerItem();
    EXPECT_EQ(header->text(0), QStringLiteral("Name"));
    EXPECT_EQ(header->text(1), QStringLiteral("Directory"));
    EXPECT_EQ(header->text(2), QStringLiteral("Version"));
    EXPECT_EQ(header->text(3), QStringLiteral("Pfad"));
    EXPECT_TRUE(d.cmdAdd->isEnabled());
    EXPECT_FALSE(d.cmdRemove->isEnabled());
    EXPECT_FALSE(d.cmdSetup->isEnabled());
    // The label is no text for the user. It carries the row number into the dialog, and -1 stands
    // there until the caller sets one.
    EXPECT_TRUE(d.labfrmGeneralSettingsIndex->isHidden());
    EXPECT_EQ(d.labfrmGeneralSettingsIndex->text(), QStringLiteral("-1"));
}

TEST_F(PluginProperties, TheSequenceBoxTakesDigitsUpTo255AndNeverStaysEmpty)
{
    frmPluginProperties& d = *dialog;
    d.txtSequence->setText(QStringLiteral("7"));
    // Takes the "7" as the value to fall back on while the box is being edited.
    d.txtSequence_GotFocus();
    struct Case { const char* typed; const char* shown; };
    // 300 is cut down to 255, but 2147483646 goes back to 7 although it is a number too. "1x"
    // follows "12" and still gives 7, so the fallback is the value at focus and not the last one
    // accepted.
    const Case cases[] = {{"300", "255"}, {"12", "12"}, {"1x", "7"}, {"", "7"}, {"2147483646", "7"}, {"255", "255"}};
    for (const Case& c : cases) {
        // setText emits textChanged at once, so the corrected text can be read on the next line
        // without running the event loop.
        d.txtSequence->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(d.txtSequence->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
}

TEST_F(PluginProperties, AddingAPluginListsItsNameFolderAndVersionAndOffersItsSetup)
{
    frmPluginProperties& d = *dialog;
    appSettings().strPluginDir = test::tempRoot() + QStringLiteral("/plugins/New");
    answer = QStringLiteral(TEST_PLUGIN_PATH_SETUP);
    d.cmdAdd->click();
    // Must hold before the first entry is indexed below.
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0][0], QStringLiteral("Plug-in Selection"));
    EXPECT_EQ(dialogs[0][1], appSettings().strPluginDir);
    EXPECT_TRUE(QFileInfo(appSettings().strPluginDir).isDir()) << "the plug-in folder is made when it is missing";
    // The filter pairs a caption with its patterns, separated by bars. Its beginning and end are
    // compared, the part between them is left open.
    EXPECT_TRUE(dialogs[0][2].startsWith(QStringLiteral("Libraries (*.dll;*.tlp)|*.dll;*.tlp|Executables (*.exe)|*.exe|")));
    EXPECT_TRUE(dialogs[0][2].endsWith(QStringLiteral("All Files (*.*)|*.*")));
    ASSERT_EQ(d.lvwPlugins->topLevelItemCount(), 1);
    const QTreeWidgetItem* row = d.lvwPlugins->topLevelItem(0);
    // The test libraries lie in the program folder: the row names them relative to it.
    const QString path = fkt_FileGetRelPath(QStringLiteral(TEST_PLUGIN_PATH_SETUP));
    EXPECT_TRUE(path.startsWith(QLatin1Char('\\')));
    EXPECT_EQ(row->text(kPluginColName), fkt_FileStripPath(path));
    EXPECT_EQ(row->text(kPluginColPath), fkt_FileGetFolderPart(path));
    // The folder column holds a text compacted to 30 characters, the path column the whole folder.
    EXPECT_EQ(row->text(kPluginColFolder), fkt_FileCompactPath(fkt_FileGetFolderPart(path), 30));
    EXPECT_EQ(row->text(kPluginColVersion), QStringLiteral("unknown"));
    EXPECT_EQ(PluginRowTag(row), path);
    // The row stores the relative path; this call turns it back into the full path that was
    // chosen.
    EXPECT_EQ(d.ListedPluginPath(), QStringLiteral(TEST_PLUGIN_PATH_SETUP));
    EXPECT_TRUE(d.cmdSetup->isEnabled());
    // An action takes one plug-in: Add goes off while a row is listed and comes back once Remove
    // has emptied the list.
    EXPECT_FALSE(d.cmdAdd->isEnabled());
    EXPECT_TRUE(d.cmdRemove->isEnabled());

    d.cmdRemove->click();
    EXPECT_EQ(d.lvwPlugins->topLevelItemCount(), 0);
    EXPECT_FALSE(d.cmdRemove->isEnabled());
    EXPECT_TRUE(d.cmdAdd->isEnabled());
}

TEST_F(PluginProperties, ALibraryWithoutSetupLeavesSetupOffAndACancelledDialogAddsNothing)
{
    frmPluginProperties& d = *dialog;
    // The answer is still empty, so this click is the cancelled one. Add stays enabled after it,
    // which the second click needs.
    d.cmdAdd->click();
    EXPECT_EQ(d.lvwPlugins->topLevelItemCount(), 0);
    answer = QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX);
    d.cmdAdd->click();
    EXPECT_EQ(d.lvwPlugins->topLevelItemCount(), 1);
    EXPECT_FALSE(d.cmdSetup->isEnabled());
}

TEST_F(PluginProperties, ADamagedLibraryIsRefusedByNameAndNotListed)
{
    frmPluginProperties& d = *dialog;
    // The cast holds because SetUp installed the recording services.
    auto& ui = static_cast<RecordingUiServices&>(uiServices());
    for (const test::DamagedLibraryCase& c : test::DamagedLibraryCases()) {
        // Emptied for each case, so that the single box counted below belongs to this file.
        ui.boxes.clear();
        answer = c.path;
        // One dialog serves all cases. That works because a refusal lists nothing and leaves Add
        // enabled.
        d.cmdAdd->click();
        EXPECT_EQ(d.lvwPlugins->topLevelItemCount(), 0) << c.what;
        EXPECT_TRUE(d.cmdAdd->isEnabled()) << c.what;
        ASSERT_EQ(ui.boxes.size(), 1) << c.what;
        EXPECT_EQ(ui.boxes[0].text, TextWith(c.text, c.path)) << c.what;
        EXPECT_EQ(ui.boxes[0].caption, fkt_SystemGetText(kTextPluginTitle)) << c.what;
    }
}

TEST_F(PluginProperties, OkAddsACheckedRowForANewActionAndEnablesTheListButtons)
{
    frmPluginProperties& d = *dialog;
    // Zero stands for a new action, so OK appends a row instead of rewriting one.
    d.labfrmGeneralSettingsIndex->setText(QStringLiteral("0"));
    d.txtSequence->setText(QStringLiteral("3"));
    d.cboResult->setCurrentIndex(1);
    d.cboProtocol->setCurrentIndex(1);
    // Puts the row in directly, past the chooser and the checks behind Add, so the named library
    // need not exist.
    d.AddPluginRow(QStringLiteral("\\Plug-In\\"), QStringLiteral("Sheet.dll"), QStringLiteral("V1.0.0.0"));
    d.cmdOk->click();
    // Guards the next line, where topLevelItem(0) would be null for an empty list.
    ASSERT_EQ(general.topLevelItemCount(), 1);
    const QTreeWidgetItem* row = general.topLevelItem(0);
    EXPECT_EQ(row->checkState(0), Qt::Checked);
    EXPECT_EQ(row->text(kActionColSelectionText), QStringLiteral("OK"));
    EXPECT_EQ(row->text(kActionColSelection), QStringLiteral("1"));
    EXPECT_EQ(row->text(kActionColSequence), QStringLiteral("3"));
    EXPECT_EQ(row->text(kActionColProtocolText), QStringLiteral("Save"));
    EXPECT_EQ(row->text(kActionColProtocol), QStringLiteral("1"));
    // At 18 characters the path is short enough for the short column to show it whole.
    EXPECT_EQ(row->text(kActionColPluginShort), QStringLiteral("\\Plug-In\\Sheet.dll"));
    EXPECT_EQ(row->text(kActionColPlugin), QStringLiteral("\\Plug-In\\Sheet.dll"));
    EXPECT_EQ(PluginRowTag(row), QStringLiteral("\\Plug-In\\Sheet.dll"));
    EXPECT_TRUE(removeButton.isEnabled());
    EXPECT_TRUE(propertiesButton.isEnabled());
}

TEST_F(PluginProperties, OkRewritesTheEditedRowAndARemovedPluginClearsItsPath)
{
    generalRow(QStringLiteral("1"));
    // Both rows start with sequence 1, so a write to the wrong one shows up in the first row.
    QTreeWidgetItem* second = generalRow(QStringLiteral("1"));
    SetPluginRowTag(second, QStringLiteral("\\Plug-In\\Old.dll"));
    second->setText(kActionColPlugin, QStringLiteral("\\Plug-In\\Old.dll"));
    frmPluginProperties& d = *dialog;
    // The label counts from one: "2" means topLevelItem(1).
    d.labfrmGeneralSettingsIndex->setText(QStringLiteral("2"));
    d.txtSequence->setText(QStringLiteral("5"));
    d.cboResult->setCurrentIndex(2);
    d.cboProtocol->setCurrentIndex(0);
    // The dialog's own plug-in list is empty at this point, which is why OK clears the old path
    // and the tag along with it.
    d.cmdOk->click();
    EXPECT_EQ(general.topLevelItem(0)->text(kActionColSequence), QStringLiteral("1"));
    EXPECT_EQ(second->text(kActionColSequence), QStringLiteral("5"));
    EXPECT_EQ(second->text(kActionColSelectionText), QStringLiteral("NOK"));
    EXPECT_EQ(second->text(kActionColProtocolText), QStringLiteral("Off"));
    EXPECT_EQ(second->text(kActionColProtocol), QStringLiteral("0"));
    EXPECT_EQ(second->text(kActionColPlugin), QString());
    EXPECT_EQ(PluginRowTag(second), QString());
}

TEST_F(PluginProperties, ARowBeyondTheListIsNotWrittenAndCancelChangesNothing)
{
    QTreeWidgetItem* row = generalRow(QStringLiteral("4"));
    // The list has one row, so 3 points past its end. OK must neither write the existing row nor
    // append another.
    dialog->labfrmGeneralSettingsIndex->setText(QStringLiteral("3"));
    dialog->txtSequence->setText(QStringLiteral("9"));
    dialog->cmdOk->click();
    EXPECT_EQ(general.topLevelItemCount(), 1);
    EXPECT_EQ(row->text(kActionColSequence), QStringLiteral("4"));
    EXPECT_TRUE(removeButton.isEnabled()) << "the list has rows";

    frmPluginProperties other;
    other.setActionList(&general, &removeButton, &propertiesButton);
    // Row 1 exists and could be written, so the unchanged sequence 4 is owed to Cancel alone.
    other.labfrmGeneralSettingsIndex->setText(QStringLiteral("1"));
    other.txtSequence->setText(QStringLiteral("8"));
    other.cmdCancel->click();
    EXPECT_EQ(row->text(kActionColSequence), QStringLiteral("4"));
}

TEST_F(PluginProperties, EveryTextFitsInEveryLanguage)
{
    for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        frmPluginProperties d;
        d.AddPluginRow(QStringLiteral("\\Plug-In\\"), QStringLiteral("SheetWriter.dll"), PluginVersionText(QStringLiteral("0.0.0.0")));
        // The layout gets its real geometry when the window is shown and its events have run;
        // measured earlier, the texts would be compared with provisional sizes.
        d.show();
        QCoreApplication::processEvents();
        // Comparing with an empty list makes a failure print the texts that were cut.
        EXPECT_EQ(test::CutOffTexts(&d), QStringList()) << offset;
        test::DumpWindow(&d, QStringLiteral("frmPluginProperties_") + test::LanguageSuffix(offset));
    }
}

// Every caption is in the window's language, the column headers included, but for the path column:
// its caption is "Pfad" in every language.
TEST_F(PluginProperties, EveryTextIsInTheWindowsLanguage)
{
    for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        frmPluginProperties d;
        d.AddPluginRow(QStringLiteral("\\Plug-In\\"), QStringLiteral("SheetWriter.dll"), PluginVersionText(QStringLiteral("0.0.0.0")));
        d.show();
        QCoreApplication::processEvents();
        // Pins down the one permitted exception, which the loop below then leaves out of the
        // findings.
        EXPECT_EQ(d.lvwPlugins->headerItem()->text(3), QStringLiteral("Pfad")) << offset;
        QStringList findings;
        for (const test::LanguageFinding& f : test::AuditLanguageFindings(&d, QStringLiteral("frmPluginProperties")))
            if (f.text != QStringLiteral("Pfad"))
                findings.append(f.describe());
        EXPECT_EQ(findings, QStringList()) << offset;
    }
}

TEST_F(PluginProperties, ReadsWholeWithALongPluginFolderInEveryLanguage)
{
    for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        frmPluginProperties d;
        d.setActionList(&general, &removeButton, &propertiesButton);
        // Three digits are the longest entry the box takes, as 255 is its upper limit.
        d.txtSequence->setText(QStringLiteral("255"));
        d.cboResult->setCurrentIndex(2);
        d.cboProtocol->setCurrentIndex(1);
        // An absolute folder with a long file name and a version of up to four digits per part, to
        // press on the list's columns.
        d.AddPluginRow(QStringLiteral("/srv/pruefstaende/Linie-03/Einpressstation-Lagerschild-AS/Plugins/"),
                       QStringLiteral("SheetWriter-Auswertung-Schicht1.so"), PluginVersionText(QStringLiteral("10.12.345.6789")));
        d.show();
        QCoreApplication::processEvents();
        // A dialog of one size: its layout at that size.
        EXPECT_LAYOUT_CLEAN(test::AuditLayout(&d, QStringLiteral("frmPluginProperties_long"), {}, test::kCheckListCells));
        test::DumpWindow(&d, QStringLiteral("frmPluginProperties_long_") + test::CurrentLanguage());
    }
}

// A file that is neither a program nor a plug-in library (empty, random bytes, a picture), a pipe, a
// folder or a link loop chosen with Add: refused, named with what is wrong, not listed (it was taken
// without a word, and every cycle then failed).
TEST_F(PluginProperties, AFileThatIsNoPluginIsRefusedByNameAndNotListed)
{
    frmPluginProperties& d = *dialog;
    auto& ui = static_cast<RecordingUiServices&>(uiServices());
    // These cases are ordinary files with the wrong content. The reason each one brings fills the
    // second place in text 9889.
    for (const test::NoPluginCase& c : test::NoPluginFileCases()) {
        SCOPED_TRACE(c.what);
        ui.boxes.clear();
        answer = c.path;
        d.cmdAdd->click();
        EXPECT_EQ(d.lvwPlugins->topLevelItemCount(), 0);
        EXPECT_TRUE(d.cmdAdd->isEnabled());
        ASSERT_EQ(ui.boxes.size(), 1);
        EXPECT_EQ(ui.boxes[0].text, TextWith(9889, c.path, c.reason));
        EXPECT_EQ(ui.boxes[0].caption, fkt_SystemGetText(kTextPluginTitle));
    }
    for (const test::NotAFileCase& c : test::NotAFileCases()) {
        SCOPED_TRACE(c.what);
        const QString path = test::tempRoot() + QStringLiteral("/plugins/thing.so");
        // The object stays in scope over the click, so the odd entry is still at the path when Add
        // looks at it.
        const test::NotAFile thing(path, c.kind);
        ASSERT_TRUE(thing.made());
        ui.boxes.clear();
        answer = path;
        d.cmdAdd->click();
        // Opening a pipe for reading can block until a writer appears, so the check has to
        // recognise it without waiting.
        EXPECT_FALSE(thing.readerWaited());
        EXPECT_EQ(d.lvwPlugins->topLevelItemCount(), 0);
        ASSERT_EQ(ui.boxes.size(), 1);
        // The reason comes from the kind of problem the case expects, put into words by the
        // program's own function.
        EXPECT_EQ(ui.boxes[0].text, TextWith(9889, path, fkt_FileOpenProblemText(c.problem)));
    }
}
