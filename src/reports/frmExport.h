#pragma once
// The export dialog: hands protocol files to an export plug-in by hand. The user picks one of the
// data actions' plug-ins or any other plug-in file, optionally an output folder (for plug-ins with
// the extended entry), and exports the marked or all protocols of the protocol viewer's list, or
// the cycle shown in the measurement-data viewer. The dialog finds both windows by their names and
// reads their controls (lvwProtocols with the file path in its twelfth column; labLoadedFile).

#include "toolbox/FormDialog.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace tormelle {

/// Values of the "\Settings" subkey the dialog keeps.
inline constexpr char kRegExportProtocolPath[] = "ExportProtocolPath";
inline constexpr char kRegExportProtocolPathSelection[] = "ExportProtocolPathSelection";
inline constexpr char kRegExportProtocolSelection[] = "ExportProtocolSelection";
/// Column of the protocol viewer's list that holds each protocol file's full path (from 0).
inline constexpr int kProtocolListPathColumn = 11;
/// Help context of the dialog.
inline constexpr int kExportHelpContext = 4200;

class frmExport : public FormDialog {
    Q_OBJECT
public:
    explicit frmExport(QWidget* parent = nullptr);
    ~frmExport() override;

    QGroupBox* fraPluginSelection;
    QRadioButton* optInstalledPlugins;  ///< one of the data actions' plug-ins
    QComboBox* cboInstalledPlugIns;     ///< the data actions' plug-in paths, relative to the program folder
    QRadioButton* optSpecialPlugins;    ///< any other plug-in file
    QLineEdit* txtSpecialPlugin;
    QPushButton* cmdSelectPlugin;
    QGroupBox* fraFileSelection;
    QRadioButton* optMarkedProtocols;
    QRadioButton* optAllProtocols;
    QGroupBox* fraSettings;
    QLabel* labName;                    ///< text 4708 beside txtName
    QLineEdit* txtName;                 ///< the plug-in's file name
    QLabel* labVersion;                 ///< text 4709 beside txtVersion
    QLineEdit* txtVersion;              ///< "V" and the file version, or text 4715
    QPushButton* cmdSetup;
    QCheckBox* chkSpecialFolder;
    QLineEdit* txtSpecialFolder;
    QPushButton* cmdSpecialFolder;
    QLabel* labFileCouldNotCreated;     ///< shown when the output folder could not be created
    QPushButton* cmdOk;
    QPushButton* cmdCancel;
    QPushButton* cmdHelp;
    QProgressBar* prgProgress;          ///< progress over the protocol viewer's rows
    QLabel* labLibraryTyp;              ///< hidden: the PluginKind of the chosen plug-in

    /// The folder dialog of cmdSpecialFolder: title and start folder; the folder chosen, the start
    /// folder when cancelled. Tests replace it.
    std::function<QString(const QString& title, const QString& startFolder)> folderDialog;

    /// Shows name, version and kind of the plug-in at that path (as listed: relative to the program
    /// folder or absolute) and enables export and setup by them. A path without a folder changes
    /// nothing.
    void showPlugin(const QString& path);
    /// No plug-in chosen: name, version and kind emptied, export and setup disabled.
    void showNoPlugin();
    /// The box of another plug-in file and its "..." button: editable and enabled, or locked.
    void setSpecialPluginEditable(bool editable);
    /// Sets labLibraryTyp and with it the folder controls.
    void setLibraryType(int kind);
    /// The chosen plug-in as the options say, made absolute.
    QString chosenPlugin() const;
    /// The path of the list's chosen entry and of the other plug-in, as stored (relative to the
    /// program folder or absolute); the controls show them with the system's separators.
    QString listedPlugin() const;
    QString specialPlugin() const;

public slots:
    void optInstalledPlugins_Click();
    void optSpecialPlugins_Click();
    void cboInstalledPlugIns_Click();
    void chkSpecialFolder_Click();
    void cmdSelectPlugin_Click();
    void cmdSetup_Click();
    void cmdSpecialFolder_Click();
    void cmdOk_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();

protected:
    void userClose() override;

private:
    void loadTexts();
    void loadChoices();
    /// Enables and colours the output-folder controls by the plug-in kind and the check box.
    void updateFolderControls();
    /// The output folder for the plug-in: the special folder (created level by level) or a single
    /// blank for the plug-in's own default; shows or hides labFileCouldNotCreated.
    QString exportFolder();
    /// Exports the rows of the protocol viewer's list; the text number of the result.
    int exportProtocolRows(QWidget* protocolWindow, const QString& plugin, const QString& folder);
    /// Exports the measurement-data viewer's cycle; the text number of the result.
    int exportShownCycle(QWidget* measdataWindow, const QString& plugin, const QString& folder);

    bool m_exporting = false;
    QString m_specialPlugin;  ///< the other plug-in file as stored, shown in txtSpecialPlugin
};

/// Registers the export dialog to be opened by name ("frmExport").
void sub_ExportRegisterModalForm();

}  // namespace tormelle
