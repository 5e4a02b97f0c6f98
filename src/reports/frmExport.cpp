/*
 * Drives the dialog that hands protocol files to an export plug-in. The constructor builds and
 * wires the controls, then loads texts and the stored choices; picking a plug-in runs through
 * showPlugin, whose result goes into the hidden labLibraryTyp and decides whether export, setup
 * and the folder controls are enabled. cmdOk_Click stores the choices, settles the output folder
 * and the plug-in, and passes files on from the protocol viewer's list or, without that window,
 * from the measurement-data viewer. Because pending events are processed during an export,
 * m_exporting keeps a second start and the window's closing out until the run has ended.
 */
#include "reports/frmExport.h"

#include "link/CommContext.h"
#include "measmode/modDataActions.h"
#include "cycledata/modMeasureProtocol.h"
#include "platform/PlatformLibrary.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "reports/frmPluginProperties.h"
#include "reports/modPluginHost.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemForms.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/ModalDialog.h"
#include "toolbox/modEventPasses.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tormelle {

namespace {

using controls::Make;
using controls::MakeButton;
using controls::MakeLabel;

// Texts of the dialog.
constexpr int kTextCaption = 4700;
// These numbers are keys for fkt_SystemGetText. The export methods also return them as their
// result, so kTextExportDone and kTextExportFailed serve both as status and as message.
constexpr int kTextPluginSelection = 4701;
constexpr int kTextFileSelection = 4702;
constexpr int kTextSettings = 4703;
constexpr int kTextInstalledPlugins = 4704;
constexpr int kTextSpecialPlugins = 4705;
constexpr int kTextMarkedProtocols = 4706;
constexpr int kTextAllProtocols = 4707;
constexpr int kTextName = 4708;
constexpr int kTextVersion = 4709;
constexpr int kTextSetup = 4710;
constexpr int kTextSpecialFolder = 4711;
constexpr int kTextFolderNotCreated = 4712;
constexpr int kTextExport = 4713;
constexpr int kTextCancel = 4714;
constexpr int kTextVersionUnknown = 4715;
constexpr int kTextExportDone = 4716;
constexpr int kTextExportFailed = 4717;
constexpr int kTextFolderDialogTitle = 4718;
// The plug-in properties dialog uses the same numbers for its own file dialog and filter, so a
// changed text shows in both dialogs.
constexpr int kTextFileDialogTitle = 4515;
constexpr int kTextLibraries = 4516;
constexpr int kTextPrograms = 4517;
constexpr int kTextHelp = 1026;

// LoadedForm finds the two viewers by these names. Which of them is loaded decides what is
// exported.
const QString kFormProtocol = QStringLiteral("frmProtocol");
const QString kFormMeasdata = QStringLiteral("frmMeasdata");

/// The file dialog's filter: libraries (on systems other than Windows also with their own suffix)
/// and programs.
QString ExportPluginFilter()
{
    // The result alternates label and patterns, separated by bars: "label
    // (patterns)|patterns|label (patterns)|patterns". With a library suffix of ".so" the first
    // patterns become "*.dll;*.tlp;*.so"; with ".dll" nothing is added, since it is already
    // listed.
    QString libraries = QStringLiteral("*.dll;*.tlp");
    const QString suffix = QLatin1String(PlatformLibrarySuffix());
    if (suffix != QLatin1String(".dll"))
        libraries += QStringLiteral(";*") + suffix;
    const QString programs = QLatin1String(PlatformProgramPattern());
    return fkt_SystemGetText(kTextLibraries) + QStringLiteral(" (") + libraries + QStringLiteral(")|") + libraries
        + QLatin1Char('|') + fkt_SystemGetText(kTextPrograms) + QStringLiteral(" (") + programs + QStringLiteral(")|")
        + programs;
}

// A path without a folder part, the empty one included, counts as no plug-in throughout this
// dialog.
bool HasFolder(const QString& path) { return !fkt_FileGetFolderPart(path).isEmpty(); }

}  // namespace

// Every control must exist before loadTexts and loadChoices run at the end, because both write to
// the controls without checking them.
frmExport::frmExport(QWidget* parent)
    : FormDialog(parent, QStringLiteral("frmExport"), true)
{
    fraPluginSelection = Make<QGroupBox>(this, "fraPluginSelection");
    optInstalledPlugins = Make<QRadioButton>(fraPluginSelection, "optInstalledPlugins");
    cboInstalledPlugIns = Make<QComboBox>(fraPluginSelection, "cboInstalledPlugIns");
    // Stays disabled until loadChoices finds data actions or the user clicks the option beside it.
    cboInstalledPlugIns->setEnabled(false);
    optSpecialPlugins = Make<QRadioButton>(fraPluginSelection, "optSpecialPlugins");
    txtSpecialPlugin = Make<QLineEdit>(fraPluginSelection, "txtSpecialPlugin");
    cmdSelectPlugin = MakeButton(fraPluginSelection, "cmdSelectPlugin");
    cmdSelectPlugin->setText(QStringLiteral("..."));
    auto* plugins = new QGridLayout(fraPluginSelection);
    plugins->addWidget(optInstalledPlugins, 0, 0);
    plugins->addWidget(cboInstalledPlugIns, 0, 1, 1, 2);
    plugins->addWidget(optSpecialPlugins, 1, 0);
    plugins->addWidget(txtSpecialPlugin, 1, 1);
    plugins->addWidget(cmdSelectPlugin, 1, 2);
    plugins->setColumnStretch(1, 1);

    fraFileSelection = Make<QGroupBox>(this, "fraFileSelection");
    optMarkedProtocols = Make<QRadioButton>(fraFileSelection, "optMarkedProtocols");
    optAllProtocols = Make<QRadioButton>(fraFileSelection, "optAllProtocols");
    auto* files = new QVBoxLayout(fraFileSelection);
    files->addWidget(optMarkedProtocols);
    files->addWidget(optAllProtocols);

    fraSettings = Make<QGroupBox>(this, "fraSettings");
    labName = MakeLabel(fraSettings, "labName");
    txtName = Make<QLineEdit>(fraSettings, "txtName");
    labVersion = MakeLabel(fraSettings, "labVersion");
    txtVersion = Make<QLineEdit>(fraSettings, "txtVersion");
    cmdSetup = MakeButton(fraSettings, "cmdSetup");
    // Setup and export start disabled; showPlugin is what enables them, once it has examined a
    // plug-in.
    cmdSetup->setEnabled(false);
    chkSpecialFolder = Make<QCheckBox>(fraSettings, "chkSpecialFolder");
    txtSpecialFolder = Make<QLineEdit>(fraSettings, "txtSpecialFolder");
    cmdSpecialFolder = MakeButton(fraSettings, "cmdSpecialFolder");
    cmdSpecialFolder->setText(QStringLiteral("..."));
    labFileCouldNotCreated = MakeLabel(fraSettings, "labFileCouldNotCreated");
    labFileCouldNotCreated->setStyleSheet(QStringLiteral("color: #ff0000;"));
    labFileCouldNotCreated->hide();
    // Name and version are only shown: showPlugin and showNoPlugin fill them, the user never types
    // here.
    for (QLineEdit* box : {txtName, txtVersion})
        sub_FormatSetEntryBoxLocked(box, true);
    auto* settings = new QGridLayout(fraSettings);
    settings->addWidget(labName, 0, 0);
    settings->addWidget(txtName, 0, 1, 1, 2);
    settings->addWidget(labVersion, 1, 0);
    settings->addWidget(txtVersion, 1, 1);
    settings->addWidget(cmdSetup, 1, 2);
    settings->addWidget(chkSpecialFolder, 2, 0, 1, 3);
    settings->addWidget(txtSpecialFolder, 3, 0, 1, 2);
    settings->addWidget(cmdSpecialFolder, 3, 2);
    settings->addWidget(labFileCouldNotCreated, 4, 0, 1, 3);
    settings->setColumnStretch(1, 1);

    cmdOk = MakeButton(this, "cmdOk");
    cmdOk->setEnabled(false);
    cmdCancel = MakeButton(this, "cmdCancel");
    cmdHelp = MakeButton(this, "cmdHelp");
    prgProgress = Make<QProgressBar>(this, "prgProgress");
    prgProgress->setTextVisible(false);
    prgProgress->hide();
    labLibraryTyp = MakeLabel(this, "labLibraryTyp");
    // The label is the dialog's only store for the plug-in kind. It needs a number before
    // loadChoices runs, because updateFolderControls compares its text.
    labLibraryTyp->setText(QStringLiteral("0"));
    labLibraryTyp->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdHelp);
    buttons->addWidget(prgProgress, 1);
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraPluginSelection);
    layout->addWidget(fraFileSelection);
    layout->addWidget(fraSettings);
    layout->addLayout(buttons);

    // The signals clicked and activated come from the user's actions only, not from setChecked or
    // setCurrentIndex. Therefore loadChoices can set up the controls without starting these
    // handlers, and has to call optInstalledPlugins_Click itself.
    connect(optInstalledPlugins, &QRadioButton::clicked, this, &frmExport::optInstalledPlugins_Click);
    connect(optSpecialPlugins, &QRadioButton::clicked, this, &frmExport::optSpecialPlugins_Click);
    connect(cboInstalledPlugIns, qOverload<int>(&QComboBox::activated), this, &frmExport::cboInstalledPlugIns_Click);
    connect(chkSpecialFolder, &QCheckBox::clicked, this, &frmExport::chkSpecialFolder_Click);
    connect(cmdSelectPlugin, &QPushButton::clicked, this, &frmExport::cmdSelectPlugin_Click);
    connect(cmdSetup, &QPushButton::clicked, this, &frmExport::cmdSetup_Click);
    connect(cmdSpecialFolder, &QPushButton::clicked, this, &frmExport::cmdSpecialFolder_Click);
    connect(cmdOk, &QPushButton::clicked, this, &frmExport::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmExport::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmExport::cmdHelp_Click);

    // The member takes title and start folder, while fkt_FileGetFolder expects the start folder
    // first; the lambda swaps the two.
    folderDialog = [this](const QString& title, const QString& start) { return fkt_FileGetFolder(start, title, this); };

    loadTexts();
    loadChoices();
    setDesignSize(6600, 5700);
}

frmExport::~frmExport() = default;

void frmExport::loadTexts()
{
    fkt_FileSetCustomIcon(this);
    setWindowTitle(fkt_SystemGetText(kTextCaption));
    fraPluginSelection->setTitle(fkt_SystemGetText(kTextPluginSelection));
    fraFileSelection->setTitle(fkt_SystemGetText(kTextFileSelection));
    fraSettings->setTitle(fkt_SystemGetText(kTextSettings));
    optInstalledPlugins->setText(fkt_SystemGetText(kTextInstalledPlugins));
    optSpecialPlugins->setText(fkt_SystemGetText(kTextSpecialPlugins));
    optMarkedProtocols->setText(fkt_SystemGetText(kTextMarkedProtocols));
    optAllProtocols->setText(fkt_SystemGetText(kTextAllProtocols));
    labName->setText(fkt_SystemGetText(kTextName));
    labVersion->setText(fkt_SystemGetText(kTextVersion));
    cmdSetup->setText(fkt_SystemGetText(kTextSetup));
    chkSpecialFolder->setText(fkt_SystemGetText(kTextSpecialFolder));
    labFileCouldNotCreated->setText(fkt_SystemGetText(kTextFolderNotCreated));
    cmdOk->setText(fkt_SystemGetText(kTextExport));
    cmdCancel->setText(fkt_SystemGetText(kTextCancel));
    cmdHelp->setText(fkt_SystemGetText(kTextHelp));
}

// Restores the choices that cmdOk_Click stored and fills the list of plug-ins from the data
// actions. No plug-in is preselected, so export stays disabled until the user chooses one.
void frmExport::loadChoices()
{
    txtSpecialFolder->setText(fkt_RegistryGetSetting(QLatin1String(kRegExportProtocolPath), QString()));
    // The switches are stored as "1" or "0". A missing value defaults to "0", and a text that is
    // no number also converts to 0, so both mean off.
    chkSpecialFolder->setChecked(fkt_RegistryGetSetting(QLatin1String(kRegExportProtocolPathSelection),
                                                        QStringLiteral("0")).trimmed().toInt() != 0);
    const bool all =
        fkt_RegistryGetSetting(QLatin1String(kRegExportProtocolSelection), QStringLiteral("0")).trimmed().toInt() != 0;
    (all ? optAllProtocols : optMarkedProtocols)->setChecked(true);
    // With the measurement-data viewer open the choice is fixed to the marked protocols.
    // cmdOk_Click does not store it in that case, so the user's own choice from the protocol
    // viewer survives.
    if (LoadedForm(kFormMeasdata)) {
        optMarkedProtocols->setChecked(true);
        optAllProtocols->setEnabled(false);
    }
    // Nothing is chosen yet: neither the other plug-in nor the special folder can be edited.
    setSpecialPluginEditable(false);
    updateFolderControls();

    const AppSettings& s = appSettings();
    if (s.intActionCount() > 0) {
        optInstalledPlugins->setChecked(true);
        // The list is still empty here, so this call ends in showNoPlugin and clears name, version
        // and kind.
        optInstalledPlugins_Click();
        cboInstalledPlugIns->setEnabled(true);
        // Both limits are needed: the action count is a setting of its own and might exceed the
        // number of array elements.
        for (int i = 0; i < s.intActionCount() && i < static_cast<int>(s.arrActions.size()); ++i) {
            const QString& path = s.arrActions[static_cast<size_t>(i)].Execute;
            if (!path.isEmpty()) {
                // Each entry carries two forms of the path: the shown text with the system's
                // separators, and the stored path as item data. Only the item data is used to find
                // the plug-in, as listedPlugin reads it.
                const QString stored = fkt_FileGetRelPath(path);
                cboInstalledPlugIns->addItem(fkt_FileShownPath(stored), stored);
            }
        }
        // A combo box selects its first entry by itself when it is filled. Index -1 undoes this,
        // so that no plug-in looks chosen which showPlugin has not examined.
        cboInstalledPlugIns->setCurrentIndex(-1);
        sub_FormatSetComboWidth(cboInstalledPlugIns);
    }
}

// Every choice of a plug-in passes through here, and the export button is enabled by nothing else
// before an export. Name and version are written before the check, so a refused file can still be
// recognised in the dialog.
void frmExport::showPlugin(const QString& path)
{
    if (!HasFolder(path))
        return;
    const QString absolute = fkt_FileGetAbsPath(path);
    txtName->setText(fkt_FileStripPath(path));
    txtVersion->setText(PluginVersionText(fkt_FileGetFileTypeText(absolute).strVersion, kTextVersionUnknown));
    // A reported problem ends the examination: the kind falls back to kPluginNone, which also
    // locks the folder controls, and neither export nor setup can be started.
    if (fkt_FileShowPluginProblem(absolute)) {
        setLibraryType(kPluginNone);
        cmdOk->setEnabled(false);
        cmdSetup->setEnabled(false);
        return;
    }
    // The kind decides two things: any value above kPluginNone allows the export, and
    // kPluginExportEx alone opens the folder controls.
    const int kind = fkt_FileGetPluginType(absolute);
    setLibraryType(kind);
    cmdOk->setEnabled(kind > kPluginNone);
    // fkt_FileHasPluginSetup answers with -1 for yes, so the comparison must not be replaced by a
    // test for a positive value.
    cmdSetup->setEnabled(fkt_FileHasPluginSetup(absolute) == -1);
}

void frmExport::setSpecialPluginEditable(bool editable)
{
    sub_FormatSetEntryBoxEditable(txtSpecialPlugin, editable);
    txtSpecialPlugin->setReadOnly(!editable);
    cmdSelectPlugin->setEnabled(editable);
}

// Clears what showPlugin has set. Both option handlers need it, because otherwise the details of
// the other option's plug-in would stay visible with the export button enabled.
void frmExport::showNoPlugin()
{
    txtName->clear();
    txtVersion->clear();
    setLibraryType(kPluginNone);
    cmdOk->setEnabled(false);
    cmdSetup->setEnabled(false);
}

// The label must be written first, because updateFolderControls reads the kind back from its text.
void frmExport::setLibraryType(int kind)
{
    labLibraryTyp->setText(QString::number(kind));
    updateFolderControls();
}

// The check box and the folder button depend on the kind alone; the entry box also needs the tick.
// For a kind of kPluginExportEx without the tick, the box can be ticked but the path stays locked.
void frmExport::updateFolderControls()
{
    const bool extended = labLibraryTyp->text() == QString::number(kPluginExportEx);
    chkSpecialFolder->setEnabled(extended);
    cmdSpecialFolder->setEnabled(extended);
    sub_FormatSetEntryBoxLocked(txtSpecialFolder, !(extended && chkSpecialFolder->isChecked()));
}

QString frmExport::chosenPlugin() const
{
    return fkt_FileGetAbsPath(optInstalledPlugins->isChecked() ? listedPlugin() : specialPlugin());
}

// Without a chosen entry the item data is invalid and converts to an empty string, which HasFolder
// then rejects.
QString frmExport::listedPlugin() const { return cboInstalledPlugIns->currentData().toString(); }

QString frmExport::specialPlugin() const
{
    // The box shows the chosen path with the system's separators; a text typed in its place counts as
    // it stands.
    const QString text = txtSpecialPlugin->text();
    // If the text is still what cmdSelectPlugin_Click put there, the stored path is returned
    // rather than its shown form. A path kept as "Plug-In/a.dll" may be shown with backslashes,
    // yet comes back with its slash.
    return text == fkt_FileShownPath(m_specialPlugin) ? m_specialPlugin : text;
}

void frmExport::optInstalledPlugins_Click()
{
    setSpecialPluginEditable(false);
    cboInstalledPlugIns->setEnabled(true);
    const QString listed = listedPlugin();
    if (HasFolder(listed)) {
        showPlugin(listed);
    } else {
        // No entry chosen: the other option's plug-in must not stay ready for export.
        showNoPlugin();
    }
}

// Mirrors optInstalledPlugins_Click: the other option's control is disabled, and the details are
// brought into line with the path in the box, or cleared when the box is empty.
void frmExport::optSpecialPlugins_Click()
{
    setSpecialPluginEditable(true);
    cboInstalledPlugIns->setEnabled(false);
    if (txtSpecialPlugin->text().isEmpty()) {
        showNoPlugin();
    } else {
        showPlugin(specialPlugin());
    }
}

void frmExport::cboInstalledPlugIns_Click()
{
    if (appSettings().intActionCount() <= 0)
        return;
    showPlugin(listedPlugin());
}

void frmExport::chkSpecialFolder_Click()
{
    ProcessPendingEvents();
    updateFolderControls();
}

// Remembers the chosen file's folder for the next time, examines the plug-in and only then puts
// its path in the box. A cancelled dialog leaves everything as it was.
void frmExport::cmdSelectPlugin_Click()
{
    AppSettings& s = appSettings();
    QString folder = PluginDialogStartFolder(s.strLastPluginDir);
    // A folder without a file offers nothing to choose: the program's own plug-ins are the start then.
    const QString programPlugins = appPaths().strProgramDir + QStringLiteral("/Plug-In");
    // Only files count, so a folder holding nothing but subfolders is replaced too. The
    // replacement must exist, otherwise the first folder is kept even though it is empty.
    if (QDir(folder).entryList(QDir::Files).isEmpty() && fkt_FileFolderExists(programPlugins))
        folder = programPlugins;
    FileDialogRequest request;
    request.title = fkt_SystemGetText(kTextFileDialogTitle);
    request.folder = folder;
    request.filter = ExportPluginFilter();
    const QString chosen = uiServices().fileDialog(request);
    if (chosen.isEmpty())
        return;
    s.strLastPluginDir = fkt_FileGetFolderPart(chosen);
    // The path is kept in the form fkt_FileGetRelPath gives it, as for the list's entries, so that
    // both kinds of choice can go through showPlugin and chosenPlugin alike.
    const QString path = fkt_FileGetRelPath(chosen);
    if (!HasFolder(path))
        return;
    showPlugin(path);
    // The stored path and the box's text belong together: specialPlugin compares them to tell a
    // path chosen here from one typed by hand.
    m_specialPlugin = path;
    txtSpecialPlugin->setText(fkt_FileShownPath(path));
}

void frmExport::cmdSetup_Click() { fkt_FileCallPluginSetup(chosenPlugin()); }

void frmExport::cmdSpecialFolder_Click()
{
    txtSpecialFolder->setText(folderDialog(fkt_SystemGetText(kTextFolderDialogTitle), appSettings().strDataDir));
}

// Returns a single blank when no special folder is ticked, when its box is empty, or when the
// folder cannot be created. In the last case the warning label appears and the export goes on with
// the plug-in's default folder.
QString frmExport::exportFolder()
{
    QString folder = chkSpecialFolder->isChecked() ? txtSpecialFolder->text() : QString();
    if (folder.isEmpty())
        return QStringLiteral(" ");
    // fkt_FileCreatePath reports success with -1; any other value is a failure.
    if (fkt_FileCreatePath(folder, 0) != -1) {
        labFileCouldNotCreated->show();
        return QStringLiteral(" ");
    }
    labFileCouldNotCreated->hide();
    return folder;
}

// Goes through the list from top to bottom and calls the plug-in once for each row that is wanted.
// The first failed call ends the run, while files handed over before it stay exported. If no row
// is wanted, the result is still kTextExportDone.
int frmExport::exportProtocolRows(QWidget* protocolWindow, const QString& plugin, const QString& folder)
{
    // The guarded pointer turns null when the list is destroyed, which can happen inside
    // ProcessPendingEvents. A plain pointer would then dangle.
    QPointer<QAbstractItemView> list = FormControl<QAbstractItemView>(protocolWindow, QStringLiteral("lvwProtocols"));
    const int rows = list->model() ? list->model()->rowCount() : 0;
    // A progress bar with the range 0 to 0 shows a busy animation, so an empty list gets the range
    // 0 to 1.
    prgProgress->setRange(0, std::max(rows, 1));
    prgProgress->setValue(0);
    prgProgress->show();
    const bool all = optAllProtocols->isChecked();
    for (int row = 0; row < rows; ++row) {
        prgProgress->setValue(row + 1);
        // The viewer may close while pending messages are processed.
        if (!list || !list->model() || row >= list->model()->rowCount())
            RaiseRuntimeError(kErrSubscript);
        // A row counts as marked as soon as any of its cells is selected.
        const bool selected = list->selectionModel() && list->selectionModel()->rowIntersectsSelection(row, QModelIndex());
        if (all || selected) {
            const QString file = list->model()->index(row, kProtocolListPathColumn).data().toString();
            if (fkt_FileCallPlugin(plugin, file, folder) == 0)
                return kTextExportFailed;
        }
        // Keeps the windows responsive between files. It is also the reason for the checks at the
        // top of the loop and for m_exporting, since clicks and close requests are handled here.
        ProcessPendingEvents();
    }
    return kTextExportDone;
}

// A cycle loaded from a file is exported from that very file. Otherwise the cycle is written to a
// new file first, and the plug-in is called only after the write has succeeded.
int frmExport::exportShownCycle(QWidget* measdataWindow, const QString& plugin, const QString& folder)
{
    QString file = FormControl<QLabel>(measdataWindow, QStringLiteral("labLoadedFile"))->text();
    if (file.isEmpty()) {
        // The cycle shown came from the instrument: it is kept as a protocol file in the temporary
        // folder, named by the time and the instrument's serial number.
        const int16_t slot = commContext().intCurrentDevice;
        const QDateTime now = QDateTime::currentDateTime();
        const QString temp = appPaths().strTempDir;
        // Hyphens separate the parts of the time because Windows does not allow colons in file
        // names. The serial number goes through FileSafeNamePart before it becomes part of the
        // path.
        file = QDir(temp).filePath(now.toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss")) + QStringLiteral("__")
                                   + FileSafeNamePart(deviceList().slot(slot).strSerialNo) + QStringLiteral(".qpo"));
        // Checked before the folder is created or anything is written: the finished path, which
        // contains the serial number, must still lie below the temporary folder.
        if (!FilePathIsBelow(file, temp))
            return kTextExportFailed;
        fkt_FileCreatePath(temp, 0);
        // A cycle that could not be written is not handed on as if it had been.
        if (fkt_MeasureWriteMeasDataFile(slot, -1, file, GeneralDateTimeText(now), kProtocolStyleSaving, 0)
            != kProtocolWritten)
            return kTextExportFailed;
    }
    // Here -1 alone counts as success.
    return fkt_FileCallPlugin(plugin, file, folder) == -1 ? kTextExportDone : kTextExportFailed;
}

// The sequence matters: lock the dialog, store the choices, export inside the error trap, then
// report and unlock. Everything after the trap also runs when a run-time error has ended the
// export, so the dialog becomes usable again.
void frmExport::cmdOk_Click()
{
    // Disabling the button is not the only barrier: the flag also stops a further call that
    // arrives while pending events are processed, and userClose relies on it.
    if (m_exporting)
        return;
    m_exporting = true;
    cmdOk->setEnabled(false);
    cmdCancel->setEnabled(false);
    QWidget* measdata = LoadedForm(kFormMeasdata);
    if (!measdata) {
        prgProgress->show();
        // Stored only without the measurement-data viewer, because loadChoices forces the option
        // while that window is open.
        sub_RegistrySaveSetting(QLatin1String(kRegExportProtocolSelection),
                                optAllProtocols->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    sub_RegistrySaveSetting(QLatin1String(kRegExportProtocolPath), txtSpecialFolder->text());
    sub_RegistrySaveSetting(QLatin1String(kRegExportProtocolPathSelection),
                            chkSpecialFolder->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));

    // A run-time error anywhere ends the export without a message.
    const int text = TrapErrors<int>("cmdOk_Click", 0, [&]() -> int {
        uiServices().setBusyCursor(true);
        const QString folder = exportFolder();
        const QString plugin = chosenPlugin();
        // Must come before the first plug-in call, so that every export starts with fresh
        // counters.
        sub_FileResetPluginCounters();
        // The protocol viewer takes precedence: if both windows are loaded, its rows are exported
        // and not the shown cycle.
        if (QWidget* protocol = LoadedForm(kFormProtocol))
            return exportProtocolRows(protocol, plugin, folder);
        return exportShownCycle(measdata, plugin, folder);
    }, SilentTrap());
    uiServices().setBusyCursor(false);
    if (text != 0)
        uiServices().msgBox(fkt_SystemGetText(text), text == kTextExportDone ? vbInformation : vbCritical,
                            fkt_SystemGetText(kTextCaption));
    prgProgress->hide();
    uiServices().setBusyCursor(false);
    cmdOk->setEnabled(true);
    cmdCancel->setEnabled(true);
    m_exporting = false;
}

void frmExport::cmdCancel_Click() { unload(); }

// Closing the window is ignored during an export, because the running loop still uses this
// dialog's controls and members.
void frmExport::userClose()
{
    if (!m_exporting)
        unload();
}

void frmExport::cmdHelp_Click() { sub_FormatShowHelpContext(this, kExportHelpContext); }

void sub_ExportRegisterModalForm()
{
    // Each opening by name creates a new dialog, so choices carry over only through the stored
    // settings. The argument passed on opening is not used.
    sub_SystemRegisterModalForm(QStringLiteral("frmExport"), [](const QString&) {
        ModalDialog<frmExport> window(DialogOwner());
        window.exec();
        return true;
    });
}

}  // namespace tormelle
