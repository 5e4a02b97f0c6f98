// The export dialog, offscreen, against plug-in libraries built for the tests (which log every call):
// its texts and remembered choices, choosing a plug-in and what that enables, and exports from a
// stand-in protocol viewer (marked, all, none, a failing plug-in) and from laboratory operation
// (a loaded file, a cycle that was never saved), and from the protocol viewer itself.

#include "../toolbox/WindowChecks.h"
#include "common/DamagedLibraries.h"
#include "common/TestSupport.h"
#include "common/WindowDump.h"
#include "link/CommContext.h"
#include "measmode/modDataActions.h"
#include "protocols/ProtocolRowModel.h"
#include "protocols/frmProtocol.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "reports/frmExport.h"
#include "reports/frmPrintParameter.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modFile.h"
#include "toolbox/modServices.h"
#include "platform/PlatformLibrary.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLibrary>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tormelle;

namespace {

// Drives the export dialog from plug-in choice to export and reads back what reached the plug-in.
// SetUp resets the global settings, device list, cycle data and remembered choices, so a test
// starts from the same state; it then sets up data actions and viewer windows and calls Open, with
// further choices made through the widgets. File dialogs and message boxes are answered and
// recorded by the UI services behind ui, the folder dialog by the fixture itself. The test
// plug-ins log their calls, and LoggedFiles turns that log into the list of exported files.
class ExportDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        sub_SystemInitPaths();
        resetAppSettings();
        resetDeviceList();
        resetMeasCycleData();
        // The tests compare English texts, so the language is fixed here; the tests that go
        // through the languages set it again before each Open.
        intTextOffset() = kTextOffsetEnglish;
        ui = &installRecordingUiServices();
        // Starts an empty plug-in log and sets the plug-ins' answer: 0 lets an export succeed,
        // while the -10 and -1 used further down make it fail.
        test::useTestPluginLog(0);
        appSettings().strDataDir = test::tempRoot() + QStringLiteral("/data");
        appSettings().strLastPluginDir = test::tempRoot() + QStringLiteral("/plugins");
        // An export writes these three entries, so without the reset one test's choices would show
        // up in the next. "0" stands for marked rows and for no special folder.
        sub_RegistrySaveSetting(QLatin1String(kRegExportProtocolPath), QString());
        sub_RegistrySaveSetting(QLatin1String(kRegExportProtocolPathSelection), QStringLiteral("0"));
        sub_RegistrySaveSetting(QLatin1String(kRegExportProtocolSelection), QStringLiteral("0"));
    }
    void TearDown() override { setUiServices(nullptr); }

    /// The dialog with the file dialog answering path and the folder dialog answering folder.
    std::unique_ptr<frmExport> Open()
    {
        auto d = std::make_unique<frmExport>();
        // The answer is looked up when the dialog asks, not when it is opened, so a test may set
        // folderAnswer after Open. The lambda holds the fixture's this pointer, so the dialog must
        // not outlive the fixture.
        d->folderDialog = [this](const QString& title, const QString& start) {
            folderDialogs << QStringList{title, start};
            return folderAnswer.isEmpty() ? start : folderAnswer;
        };
        // isVisible() is true only for widgets whose window is shown, so the visibility checks
        // need a shown dialog.
        d->show();
        return d;
    }
    /// Chooses another plug-in file through the file dialog.
    void ChooseSpecial(frmExport& d, const QString& path)
    {
        // Choosing the option comes first because it enables the select button; click() on a
        // disabled button does nothing, and the queued answer would be left over for a later file
        // dialog.
        d.optSpecialPlugins->click();
        // The answer must be waiting before the click, since the file dialog is asked for while
        // the click is being handled.
        ui->fileDialogAnswers << path;
        d.cmdSelectPlugin->click();
    }
    /// One data action per path.
    static void Actions(const QStringList& paths)
    {
        // The array gets its size first, because the loop writes by index. An empty path still
        // takes up an entry, which makes an action without a plug-in.
        sub_DataRedimActions(static_cast<int>(paths.size()));
        for (int i = 0; i < paths.size(); ++i) {
            ActionEntry& a = appSettings().arrActions[static_cast<size_t>(i)];
            a.Active = 1;
            a.Execute = paths[i];
            a.PluginKind = fkt_FileGetPluginType(paths[i]);
        }
    }
    // The third field of a log line is the file handed to the plug-in, the fourth the output
    // folder. value(2) yields an empty name for a shorter line instead of reading past its end.
    QStringList LoggedFiles() const
    {
        QStringList out;
        for (const QByteArrayList& line : test::testPluginLog())
            out << QFile::decodeName(line.value(2));
        return out;
    }
    // The check is needed because last() must not be called on an empty list; without a box the
    // text is empty and a comparison simply fails.
    QString LastBox() const { return ui->boxes.isEmpty() ? QString() : ui->boxes.last().text; }

    // Set in SetUp and usable until TearDown takes the services away.
    RecordingUiServices* ui = nullptr;
    // One entry per question, holding the dialog's title and then its start folder.
    QList<QStringList> folderDialogs;
    // Empty means that the start folder is accepted unchanged.
    QString folderAnswer;
};

/// A stand-in of the protocol viewer: its list with twelve columns, the last one the file's path.
struct ProtocolViewer {
    explicit ProtocolViewer(const QStringList& files)
    {
        window.setObjectName(QStringLiteral("frmProtocol"));
        // The window is the list's parent and deletes it, so the pointer needs no clean-up.
        list = new QTreeWidget(&window);
        list->setObjectName(QStringLiteral("lvwProtocols"));
        list->setColumnCount(12);
        // A QTreeWidget allows a single selected row by default; this mode lets several be marked.
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (const QString& f : files) {
            // Constructing an item with the list as parent appends it, so the rows keep the order
            // of files and row 1 is files[1].
            auto* row = new QTreeWidgetItem(list);
            row->setText(0, QStringLiteral("IO"));
            row->setText(kProtocolListPathColumn, f);
        }
        window.show();
    }
    QWidget window;
    QTreeWidget* list;
};

/// A stand-in of the measurement-data viewer with its loaded-file label.
struct MeasdataViewer {
    // An empty text in the label stands for a cycle that has no file yet; the laboratory test
    // clears it for that case.
    explicit MeasdataViewer(const QString& loadedFile)
    {
        window.setObjectName(QStringLiteral("frmMeasdata"));
        label = new QLabel(loadedFile, &window);
        label->setObjectName(QStringLiteral("labLoadedFile"));
        window.show();
    }
    QWidget window;
    QLabel* label;
};

}  // namespace

TEST_F(ExportDialog, OpensWithItsTextsTheRememberedChoicesAndNoPlugin)
{
    // The three choices are stored before Open, because the dialog is expected to show them as
    // soon as it appears.
    sub_RegistrySaveSetting(QLatin1String(kRegExportProtocolSelection), QStringLiteral("1"));
    sub_RegistrySaveSetting(QLatin1String(kRegExportProtocolPath), QStringLiteral("/exports"));
    sub_RegistrySaveSetting(QLatin1String(kRegExportProtocolPathSelection), QStringLiteral("1"));
    auto d = Open();
    EXPECT_EQ(d->objectName(), QStringLiteral("frmExport"));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Export Measurement Data"));
    // Pairs of shown and expected text. The last one is the plug-in kind, where 0 means that no
    // usable plug-in is chosen.
    const std::pair<QString, QString> texts[] = {
        {d->fraPluginSelection->title(), QStringLiteral("Plug-In Selection")},
        {d->fraFileSelection->title(), QStringLiteral("File Selection")},
        {d->fraSettings->title(), QStringLiteral("Details")},
        {d->optInstalledPlugins->text(), QStringLiteral("Active Plug-Ins")},
        {d->optSpecialPlugins->text(), QStringLiteral("Other Plug-Ins")},
        {d->optMarkedProtocols->text(), QStringLiteral("Marked protocols")},
        {d->optAllProtocols->text(), QStringLiteral("All protocols")},
        {d->cmdSetup->text(), QStringLiteral("Setup...")},
        {d->chkSpecialFolder->text(), QStringLiteral("Use special output directory")},
        {d->labFileCouldNotCreated->text(), QStringLiteral("The special output directory couldn't be created!")},
        {d->cmdOk->text(), QStringLiteral("Export")},
        {d->cmdCancel->text(), QStringLiteral("Cancel")},
        {d->labLibraryTyp->text(), QStringLiteral("0")},
    };
    for (const auto& [shown, expected] : texts)
        EXPECT_EQ(shown, expected);
    EXPECT_TRUE(d->optAllProtocols->isChecked());
    EXPECT_EQ(d->txtSpecialFolder->text(), QStringLiteral("/exports"));
    // The remembered tick is shown although the box itself is still disabled, as no plug-in has
    // been chosen that takes a folder.
    EXPECT_TRUE(d->chkSpecialFolder->isChecked());
    // Without data actions neither plug-in option is chosen and nothing can be exported yet.
    EXPECT_FALSE(d->optInstalledPlugins->isChecked());
    EXPECT_FALSE(d->optSpecialPlugins->isChecked());
    EXPECT_FALSE(d->cmdOk->isEnabled());
    EXPECT_FALSE(d->cmdSetup->isEnabled());
    EXPECT_FALSE(d->chkSpecialFolder->isEnabled());
    EXPECT_FALSE(d->cmdSpecialFolder->isEnabled());
    EXPECT_TRUE(d->txtSpecialFolder->isReadOnly());
    // The dialog is on screen here, so these three are invisible because they are hidden
    // themselves, not because their window is.
    EXPECT_FALSE(d->prgProgress->isVisible());
    EXPECT_FALSE(d->labFileCouldNotCreated->isVisible());
    EXPECT_FALSE(d->labLibraryTyp->isVisible());

    // Choosing the other option alone still offers nothing to export.
    d->optSpecialPlugins->click();
    EXPECT_FALSE(d->cmdOk->isEnabled());
    EXPECT_TRUE(d->cmdSelectPlugin->isEnabled());
    EXPECT_FALSE(d->txtSpecialPlugin->isReadOnly());
    EXPECT_FALSE(d->cboInstalledPlugIns->isEnabled());
}

// Kind 1 is a program, 2 a library with the plain entry and 3 one with the extended entry. Only
// kind 3 opens the special folder, while the setup button follows the library's setup entry.
TEST_F(ExportDialog, ThePluginKindDecidesWhatCanBeChosen)
{
    const QString script = test::writeTempFile(QStringLiteral("plugins/export.sh"), "#!/bin/sh\n");
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);  // a program the system runs
    struct Case {
        const char* what;
        QString path;
        int kind;
        bool setup;
        bool folder;  ///< the special folder can be chosen
    };
    // The last case has both entries and yields 3, so the extended entry takes precedence over the
    // plain one.
    const Case cases[] = {
        {"extended entry", QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX), 3, false, true},
        {"plain entry and setup", QStringLiteral(TEST_PLUGIN_PATH_SETUP), 2, true, false},
        {"a script", script, 1, false, false},
        {"both entries", QStringLiteral(TEST_PLUGIN_PATH_BOTH), 3, false, true},
    };
    auto d = Open();
    // setChecked() also works on a disabled box, where click() would not. The tick has to survive
    // the kinds that lock the folder, which the last check in the loop looks at.
    d->chkSpecialFolder->setChecked(true);
    // One dialog serves all cases, so each choice must also undo the one before: setup is enabled
    // by the second case and has to be disabled again by the third.
    for (const Case& c : cases) {
        ChooseSpecial(*d, c.path);
        // Below the program folder (where the tests' plug-ins are built) the path is kept relative to it.
        EXPECT_EQ(d->txtSpecialPlugin->text(), fkt_FileShownPath(fkt_FileGetRelPath(c.path))) << c.what;
        EXPECT_EQ(d->txtName->text(), QFileInfo(c.path).fileName()) << c.what;
        EXPECT_EQ(d->txtVersion->text(), QStringLiteral("unknown")) << c.what;
        EXPECT_EQ(d->labLibraryTyp->text(), QString::number(c.kind)) << c.what;
        EXPECT_TRUE(d->cmdOk->isEnabled()) << c.what;
        EXPECT_EQ(d->cmdSetup->isEnabled(), c.setup) << c.what;
        EXPECT_EQ(d->chkSpecialFolder->isEnabled(), c.folder) << c.what;
        EXPECT_EQ(d->cmdSpecialFolder->isEnabled(), c.folder) << c.what;
        EXPECT_EQ(d->txtSpecialFolder->isReadOnly(), !c.folder) << c.what;
        EXPECT_TRUE(d->chkSpecialFolder->isChecked()) << c.what;
    }
    // The file dialog: title, the last plug-in folder (created), libraries and programs.
    ASSERT_EQ(ui->fileDialogs.size(), 4);
    // This refers into the recorder's list and is used only before the next file dialog adds an
    // entry.
    const FileDialogRequest& request = ui->fileDialogs[0];
    EXPECT_FALSE(request.save);
    EXPECT_EQ(request.title, QStringLiteral("Plug-in Selection"));
    EXPECT_EQ(request.folder, test::tempRoot() + QStringLiteral("/plugins"));
    EXPECT_TRUE(request.fileName.isEmpty());
    EXPECT_TRUE(request.filter.startsWith(QStringLiteral("Libraries (*.dll;*.tlp")));
    EXPECT_TRUE(request.filter.contains(QStringLiteral("|Executables (")));
    // As the dialog offers it: the libraries' patterns apart, so that it lists this system's plug-ins.
    const QStringList offered = FileDialogNameFilters(request.filter);
    ASSERT_EQ(offered.size(), 2);
    // With .so as the system's suffix the first filter ends in " (*.dll *.tlp *.so)"; where the
    // suffix is .dll already, nothing is added and it ends in " (*.dll *.tlp)".
    EXPECT_TRUE(offered[0].endsWith(QStringLiteral(" (*.dll *.tlp") + (QLatin1String(PlatformLibrarySuffix()) == QLatin1String(".dll")
                                                                          ? QString()
                                                                          : QStringLiteral(" *") + QLatin1String(PlatformLibrarySuffix()))
                                    + QLatin1Char(')')))
        << offered[0].toStdString();
    // Each choice moves the remembered folder along, so it is now that of the last case, kept with
    // a trailing slash.
    EXPECT_EQ(appSettings().strLastPluginDir, QFileInfo(QStringLiteral(TEST_PLUGIN_PATH_BOTH)).path() + QLatin1Char('/'));

    // Unchecking the box locks the folder; a cancelled file dialog changes nothing.
    d->chkSpecialFolder->click();
    EXPECT_TRUE(d->txtSpecialFolder->isReadOnly());
    // An empty answer is how the recorder plays a cancelled dialog.
    ui->fileDialogAnswers << QString();
    d->cmdSelectPlugin->click();
    EXPECT_EQ(d->txtSpecialPlugin->text(), fkt_FileShownPath(fkt_FileGetRelPath(QStringLiteral(TEST_PLUGIN_PATH_BOTH))));
    // The field shows a shortened path, while chosenPlugin() gives the full one.
    EXPECT_EQ(d->chosenPlugin(), QStringLiteral(TEST_PLUGIN_PATH_BOTH));

    // The folder button offers the data folder and takes the folder chosen.
    folderAnswer = test::tempRoot() + QStringLiteral("/out");
    // The box is unchecked at this point, and the button still asks for a folder and takes the
    // answer.
    d->cmdSpecialFolder->click();
    ASSERT_EQ(folderDialogs.size(), 1);
    EXPECT_EQ(folderDialogs[0], (QStringList{QStringLiteral("Please select target directory."),
                                             appSettings().strDataDir}));
    EXPECT_EQ(d->txtSpecialFolder->text(), folderAnswer);
}

TEST_F(ExportDialog, ADamagedLibraryIsRefusedByNameAndCannotBeChosen)
{
    auto d = Open();
    for (const test::DamagedLibraryCase& c : test::DamagedLibraryCases()) {
        // Emptied for each case, so that the box found afterwards comes from this library and not
        // from the one before.
        ui->boxes.clear();
        ChooseSpecial(*d, c.path);
        ASSERT_FALSE(ui->boxes.isEmpty()) << c.what;
        EXPECT_EQ(ui->boxes.last().text, TextWith(c.text, c.path)) << c.what;
        // A refused library leaves the dialog as if nothing were chosen: kind 0, with export and
        // setup both disabled.
        EXPECT_EQ(d->labLibraryTyp->text(), QStringLiteral("0")) << c.what;
        EXPECT_FALSE(d->cmdOk->isEnabled()) << c.what;
        EXPECT_FALSE(d->cmdSetup->isEnabled()) << c.what;
    }
    // A whole library is taken again.
    ChooseSpecial(*d, QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX));
    EXPECT_TRUE(d->cmdOk->isEnabled());
}

TEST_F(ExportDialog, TheChooserStartsAmongTheProgramsOwnPluginsAndShowsTheirPathAndVersion)
{
    // The last plug-in folder holds nothing to choose (a user folder made for plug-ins, still empty).
    appSettings().strLastPluginDir = test::tempRoot() + QStringLiteral("/empty plug-ins/");
    // Removes what an earlier run may have left there, since one file in the folder would change
    // where the chooser starts.
    QDir(appSettings().strLastPluginDir).removeRecursively();
    const QString own = QStringLiteral(TEST_SHEETWRITER_LIBRARY_PATH);
    // The checks on the relative path only make sense if the library lies below the program's
    // plug-in folder, so this is settled first.
    ASSERT_TRUE(FilePathIsBelow(own, appPaths().strProgramDir + QStringLiteral("/Plug-In")));
    auto d = Open();
    ChooseSpecial(*d, own);
    ASSERT_EQ(ui->fileDialogs.size(), 1);
    // Both sides are cleaned because a trailing slash would otherwise make equal folders differ.
    EXPECT_EQ(QDir::cleanPath(ui->fileDialogs[0].folder), QDir::cleanPath(appPaths().strProgramDir + QStringLiteral("/Plug-In")));
    // Relative to the program folder, with the system's separators.
    const QString shown = QDir::toNativeSeparators(QStringLiteral("/Plug-In/") + QFileInfo(own).fileName());
    EXPECT_EQ(d->txtSpecialPlugin->text(), shown);
    EXPECT_EQ(d->txtName->text(), QFileInfo(own).fileName());
    // The library carries the program's version with a fourth part of 0, so 1.2.3 is shown as
    // V1.2.3.0. The test plug-ins above give "unknown" instead.
    EXPECT_EQ(d->txtVersion->text(), QStringLiteral("V%1.%2.%3.0").arg(TORMELLE_VERSION_MAJOR).arg(TORMELLE_VERSION_MINOR).arg(TORMELLE_VERSION_PATCH));
    EXPECT_EQ(d->labLibraryTyp->text(), QStringLiteral("3"));
    EXPECT_EQ(d->chosenPlugin(), own);
    // Going to the other option and back keeps the file, as shown.
    d->optInstalledPlugins->click();
    d->optSpecialPlugins->click();
    EXPECT_EQ(d->txtSpecialPlugin->text(), shown);
    EXPECT_EQ(d->chosenPlugin(), own);
    EXPECT_TRUE(d->cmdOk->isEnabled());

    // A last plug-in folder that holds a file is where the chooser starts.
    const QString mine = test::writeTempFile(QStringLiteral("my plug-ins/export.sh"), "#!/bin/sh\n");
    appSettings().strLastPluginDir = QFileInfo(mine).path() + QLatin1Char('/');
    // Only the start folder matters here, so the dialog is cancelled and the chosen library stays.
    ui->fileDialogAnswers << QString();
    d->cmdSelectPlugin->click();
    ASSERT_EQ(ui->fileDialogs.size(), 2);
    EXPECT_EQ(QDir::cleanPath(ui->fileDialogs[1].folder), QDir::cleanPath(QFileInfo(mine).path()));
}

TEST_F(ExportDialog, TheDataActionsPluginsAreListedInOrderAndShownWhenChosen)
{
    const QString inProgram = appPaths().strProgramDir + QStringLiteral("/Plug-In/Sheet.so");
    // Four actions give three list entries: the empty path is left out, but the plug-in named
    // twice is listed twice.
    Actions({QStringLiteral(TEST_PLUGIN_PATH_EXPORT), QString(), inProgram, QStringLiteral(TEST_PLUGIN_PATH_EXPORT)});
    auto d = Open();
    EXPECT_TRUE(d->optInstalledPlugins->isChecked());
    EXPECT_TRUE(d->cboInstalledPlugIns->isEnabled());
    EXPECT_FALSE(d->cmdSelectPlugin->isEnabled());
    EXPECT_TRUE(d->txtSpecialPlugin->isReadOnly());
    ASSERT_EQ(d->cboInstalledPlugIns->count(), 3);
    EXPECT_EQ(d->cboInstalledPlugIns->itemText(0), fkt_FileShownPath(fkt_FileGetRelPath(QStringLiteral(TEST_PLUGIN_PATH_EXPORT))));
    EXPECT_EQ(d->cboInstalledPlugIns->itemText(1), QDir::toNativeSeparators(QStringLiteral("/Plug-In/Sheet.so")));
    // Nothing is selected in advance, which is why the export button stays disabled although the
    // list has entries.
    EXPECT_EQ(d->cboInstalledPlugIns->currentIndex(), -1);
    EXPECT_FALSE(d->cmdOk->isEnabled());

    d->cboInstalledPlugIns->setCurrentIndex(0);
    // setCurrentIndex() does not emit the signal of a user's choice, so the handler is called
    // directly.
    d->cboInstalledPlugIns_Click();
    EXPECT_EQ(d->labLibraryTyp->text(), QStringLiteral("2"));
    EXPECT_TRUE(d->cmdOk->isEnabled());
    EXPECT_EQ(d->chosenPlugin(), QStringLiteral(TEST_PLUGIN_PATH_EXPORT));

    // The other option without a file of its own leaves nothing to export; back again shows the entry.
    d->optSpecialPlugins->click();
    EXPECT_FALSE(d->cmdOk->isEnabled());
    EXPECT_TRUE(d->txtName->text().isEmpty());
    EXPECT_EQ(d->labLibraryTyp->text(), QStringLiteral("0"));
    // The list kept its selection while the other option was active, so kind 2 and the export
    // button come back without a new choice.
    d->optInstalledPlugins->click();
    EXPECT_TRUE(d->cmdOk->isEnabled());
    EXPECT_EQ(d->labLibraryTyp->text(), QStringLiteral("2"));
}

TEST_F(ExportDialog, MarkedOrAllRowsOfTheProtocolViewerGoToThePlugin)
{
    const QStringList files{QStringLiteral("/data/a.qpo"), QStringLiteral("/data/b.qpo"), QStringLiteral("/data/c.qpo")};
    ProtocolViewer viewer(files);
    // Marks the middle row, so that exporting the first row or all of them by mistake would be
    // noticed.
    viewer.list->topLevelItem(1)->setSelected(true);
    Actions({QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX)});
    // One counter for the one data action. It starts away from 0 to show that the export sets it
    // back.
    actionCounters() = {7};
    auto d = Open();
    d->optMarkedProtocols->setChecked(true);
    d->cboInstalledPlugIns->setCurrentIndex(0);
    d->cboInstalledPlugIns_Click();

    d->cmdOk->click();
    EXPECT_EQ(LoggedFiles(), (QStringList{files[1]}));
    EXPECT_EQ(test::testPluginLog().value(0).value(3), QByteArray(" "));  // the plug-in's own default folder
    EXPECT_EQ(LastBox(), QStringLiteral("Export of the measurement protocols completed."));
    EXPECT_EQ(ui->boxes.last().style, vbInformation);
    EXPECT_EQ(ui->boxes.last().caption, QStringLiteral("Export Measurement Data"));
    // The choice of rows is stored by the export: "0" for marked rows here, "1" for all rows
    // further down.
    EXPECT_EQ(fkt_RegistryGetSetting(QLatin1String(kRegExportProtocolSelection), QString()), QStringLiteral("0"));
    EXPECT_EQ(actionCounters(), (std::vector<int32_t>{0}));
    EXPECT_TRUE(d->cmdOk->isEnabled());
    EXPECT_TRUE(d->cmdCancel->isEnabled());
    EXPECT_FALSE(d->prgProgress->isVisible());
    // The bar's range covers all three rows of the list, although just one was marked and
    // exported.
    EXPECT_EQ(d->prgProgress->maximum(), 3);
    EXPECT_TRUE(d->isVisible());

    // All rows, into a special folder that is created on the way.
    test::useTestPluginLog(0);
    d->optAllProtocols->setChecked(true);
    d->chkSpecialFolder->setChecked(true);
    d->txtSpecialFolder->setText(test::tempRoot() + QStringLiteral("/out/sub"));
    d->cmdOk->click();
    EXPECT_EQ(LoggedFiles(), files);
    // The folder is logged as bytes in the system's file name encoding, so the expected path is
    // encoded the same way. The third call is checked to show that the folder holds up to the last
    // row.
    EXPECT_EQ(test::testPluginLog().value(2).value(3), QFile::encodeName(test::tempRoot() + QStringLiteral("/out/sub")));
    EXPECT_TRUE(QFileInfo(test::tempRoot() + QStringLiteral("/out/sub")).isDir());
    EXPECT_FALSE(d->labFileCouldNotCreated->isVisible());
    EXPECT_EQ(fkt_RegistryGetSetting(QLatin1String(kRegExportProtocolSelection), QString()), QStringLiteral("1"));
    EXPECT_EQ(fkt_RegistryGetSetting(QLatin1String(kRegExportProtocolPathSelection), QString()), QStringLiteral("1"));
    EXPECT_EQ(fkt_RegistryGetSetting(QLatin1String(kRegExportProtocolPath), QString()),
              test::tempRoot() + QStringLiteral("/out/sub"));

    // A folder that cannot be created: the plug-in's default folder, and the red label says so.
    test::useTestPluginLog(0);
    // A plain file stands where a parent folder would be needed, so creating the folder fails
    // whatever rights the user has.
    const QString blocker = test::writeTempFile(QStringLiteral("blocker"), "x");
    d->txtSpecialFolder->setText(blocker + QStringLiteral("/out"));
    d->cmdOk->click();
    // All three rows are exported despite the missing folder; a single blank takes its place in
    // the call.
    EXPECT_EQ(test::testPluginLog().size(), 3);
    EXPECT_EQ(test::testPluginLog().value(0).value(3), QByteArray(" "));
    EXPECT_TRUE(d->labFileCouldNotCreated->isVisible());

    // A plug-in that fails ends the loop at its first row.
    test::useTestPluginLog(-10);
    // All rows are still chosen, so the one logged file shows that b and c were not tried after a
    // failed.
    d->cmdOk->click();
    EXPECT_EQ(LoggedFiles(), (QStringList{files[0]}));
    EXPECT_EQ(LastBox(), QStringLiteral("Error occured during measurement protocol export!"));
    EXPECT_EQ(ui->boxes.last().style, vbCritical);

    // No rows at all is a completed export.
    test::useTestPluginLog(0);
    viewer.list->clear();
    d->cmdOk->click();
    // The empty log shows that the plug-in was not called, yet the user gets the message of a
    // completed export.
    EXPECT_TRUE(test::testPluginLog().isEmpty());
    EXPECT_EQ(LastBox(), QStringLiteral("Export of the measurement protocols completed."));
}

TEST_F(ExportDialog, LaboratoryOperationExportsTheLoadedFileOrKeepsTheShownCycleInTheTemporaryFolder)
{
    MeasdataViewer viewer(QStringLiteral("/data/loaded.qpo"));
    // "All" is remembered on purpose: the dialog must open on the marked option regardless, and
    // the entry must still read "1" after the export.
    sub_RegistrySaveSetting(QLatin1String(kRegExportProtocolSelection), QStringLiteral("1"));
    auto d = Open();
    EXPECT_TRUE(d->optMarkedProtocols->isChecked());
    EXPECT_FALSE(d->optAllProtocols->isEnabled());
    ChooseSpecial(*d, QStringLiteral(TEST_PLUGIN_PATH_EXPORT));
    d->cmdOk->click();
    EXPECT_EQ(LoggedFiles(), (QStringList{QStringLiteral("/data/loaded.qpo")}));
    EXPECT_EQ(LastBox(), QStringLiteral("Export of the measurement protocols completed."));
    // The choice of rows is not the measurement-data viewer's to keep.
    EXPECT_EQ(fkt_RegistryGetSetting(QLatin1String(kRegExportProtocolSelection), QString()), QStringLiteral("1"));
    EXPECT_FALSE(d->prgProgress->isVisible());

    // A cycle fetched from the instrument and never saved.
    test::useTestPluginLog(0);
    // With the label empty there is no file to hand over, so the dialog has to write the shown
    // cycle to one first.
    viewer.label->clear();
    // The serial number goes into the slot that intCurrentDevice points to; it forms the end of
    // the written file's name.
    deviceList().slot(2).strSerialNo = QStringLiteral("10000001");
    commContext().intCurrentDevice = 2;
    measCycleData().strResult = QStringLiteral("IO");
    d->cmdOk->click();
    // Asserted because the next line takes the first entry, which would not exist if the plug-in
    // had not been called.
    ASSERT_EQ(LoggedFiles().size(), 1);
    const QString written = LoggedFiles()[0];
    EXPECT_TRUE(QFileInfo(written).isFile()) << written.toStdString();
    EXPECT_EQ(QFileInfo(written).absolutePath(), QDir::cleanPath(appPaths().strTempDir));
    // The name is built from date, time, two underscores and the serial number, so here it ends in
    // __10000001.qpo.
    EXPECT_TRUE(QFileInfo(written).fileName().contains(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d__10000001\\.qpo$"))))
        << written.toStdString();
    EXPECT_EQ(LastBox(), QStringLiteral("Export of the measurement protocols completed."));

    // A serial number that is no safe file name stays inside the temporary folder.
    test::useTestPluginLog(-1);
    // The slashes become underscores and the dots stay: "../../x" turns into ".._.._x", which no
    // longer leads out of the folder.
    deviceList().slot(2).strSerialNo = QStringLiteral("../../x");
    d->cmdOk->click();
    ASSERT_EQ(LoggedFiles().size(), 1);
    EXPECT_EQ(QFileInfo(LoggedFiles()[0]).absolutePath(), QDir::cleanPath(appPaths().strTempDir));
    EXPECT_TRUE(LoggedFiles()[0].endsWith(QStringLiteral("__.._.._x.qpo"))) << LoggedFiles()[0].toStdString();
    EXPECT_EQ(LastBox(), QStringLiteral("Error occured during measurement protocol export!"));
}

TEST_F(ExportDialog, WithBothViewersOpenTheProtocolRowsAreExported)
{
    ProtocolViewer protocols({QStringLiteral("/data/a.qpo")});
    MeasdataViewer measdata(QStringLiteral("/data/loaded.qpo"));
    auto d = Open();
    ChooseSpecial(*d, QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX));
    d->optAllProtocols->setChecked(true);
    d->cmdOk->click();
    EXPECT_EQ(LoggedFiles(), (QStringList{QStringLiteral("/data/a.qpo")}));
}

TEST_F(ExportDialog, IsOpenedByNameAndItsSetupButtonCallsTheSetupEntry)
{
    // The form has to be registered before it can be looked up by its name.
    sub_ReportsRegisterModalForms();
    EXPECT_TRUE(fkt_SystemIsModalFormRegistered(QStringLiteral("frmExport")));
    auto d = Open();
    ChooseSpecial(*d, QStringLiteral(TEST_PLUGIN_PATH_SETUP));
    ASSERT_TRUE(d->cmdSetup->isEnabled());
    d->cmdSetup->click();
    // Opens the plug-in file a second time in this process to read the library's own count of
    // setup calls; the 1 below comes from the click on the dialog's button.
    QLibrary library(QStringLiteral(TEST_PLUGIN_PATH_SETUP));
    // resolve() returns an untyped address, so the signature written here has to match the
    // library's function; a null result means that the name was not found.
    auto calls = reinterpret_cast<int (*)()>(library.resolve("TestPluginSetupCalls"));
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(calls(), 1);
    d->cmdCancel->click();
    EXPECT_FALSE(d->isVisible());
}

TEST_F(ExportDialog, EveryTextFitsInEveryLanguage)
{
    for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        // The language is set before Open and each round builds a new dialog, so that its texts
        // are made in that language.
        intTextOffset() = static_cast<int16_t>(offset);
        auto d = Open();
        // A plug-in with the extended entry enables the folder controls, so they are measured in
        // their usable state.
        ChooseSpecial(*d, QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX));
        // This label stays hidden until a folder cannot be created; it is shown by hand so that
        // its text is measured too.
        d->labFileCouldNotCreated->show();
        // Lets Qt carry out the pending layout, without which the sizes would not be final.
        QCoreApplication::processEvents();
        EXPECT_EQ(test::CutOffTexts(d.get()), QStringList()) << offset;
        test::DumpWindow(d.get(), QStringLiteral("frmExport_") + test::LanguageSuffix(offset));
    }
}

TEST_F(ExportDialog, ReadsWholeWithLongPathsInEveryLanguage)
{
    // Plug-ins of the data actions and a folder deep in a line's share; the plug-in chosen from the
    // list, then one chosen as a file.
    const QString share = QStringLiteral("/srv/pruefstaende/Linie-03/Einpressstation-Lagerschild-AS/");
    // Only the first entry is chosen below; the second is there to put a long path into the list.
    Actions({QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX), share + QStringLiteral("Plugins/SheetWriter-Auswertung-Schicht1.so")});
    sub_RegistrySaveSetting(QLatin1String(kRegExportProtocolPath), share + QStringLiteral("Export/Protokolle"));
    for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        auto d = Open();
        d->cboInstalledPlugIns->setCurrentIndex(0);
        // Emits the signal of a user's choice, since setting the index alone does not. This must
        // come before the next click, as the folder box is enabled only once a plug-in with the
        // extended entry is shown.
        d->cboInstalledPlugIns->activated(0);
        // The stored choice is "0" in each round, because nothing is exported here, so one click
        // always ticks the box.
        d->chkSpecialFolder->click();
        d->labFileCouldNotCreated->show();
        d->prgProgress->show();
        QCoreApplication::processEvents();
        EXPECT_LAYOUT_CLEAN(test::AuditLayoutAtBothSizes(d.get(), QStringLiteral("frmExport_long_listed")));
        // Repeats the check with the plug-in's path in the text field instead of the list; the
        // label and the bar stay shown from above.
        ChooseSpecial(*d, QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX));
        QCoreApplication::processEvents();
        EXPECT_LAYOUT_CLEAN(test::AuditLayoutAtBothSizes(d.get(), QStringLiteral("frmExport_long_special")));
    }
}

TEST_F(ExportDialog, TheProtocolViewersSelectedRowsGoToThePlugin)
{
    const QStringList files{QStringLiteral("/data/a.qpo"), QStringLiteral("/data/b.qpo"), QStringLiteral("/data/c.qpo")};
    frmProtocol* viewer = frmProtocol::Load(nullptr);
    ASSERT_NE(viewer, nullptr);
    for (const QString& file : files) {
        QStringList cells;
        // A row needs a text for each column, and the two filled in afterwards are written by
        // index, so the list must have its full length first.
        for (int c = 0; c < frmProtocol::kColumns; ++c)
            cells << QString();
        cells[0] = QStringLiteral("IO");
        cells[kProtocolListPathColumn] = file;
        viewer->rows()->addRow(cells);
    }
    // The Rows flag widens the one index to its whole row. Select without Clear keeps what is
    // already marked, so the second call adds row 2 to row 0.
    viewer->lvwProtocols->selectionModel()->select(viewer->rows()->index(0, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    viewer->lvwProtocols->selectionModel()->select(viewer->rows()->index(2, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    auto d = Open();
    ChooseSpecial(*d, QStringLiteral(TEST_PLUGIN_PATH_EXPORT));
    d->optMarkedProtocols->setChecked(true);
    d->cmdOk->click();
    // The unmarked row between the two is left out, and the files arrive in list order.
    EXPECT_EQ(LoggedFiles(), (QStringList{files[0], files[2]}));
    EXPECT_EQ(LastBox(), QStringLiteral("Export of the measurement protocols completed."));
    // The dialog goes before the viewer it has been reading from. The viewer was loaded without a
    // parent, so the test deletes it itself.
    d.reset();
    delete viewer;
}
