#pragma once
// The properties of one data action: its result filter, its every-n-th sequence, whether it writes
// the cycle protocol file, and the one plug-in file it runs. The dialog works on list rows only: the
// general settings dialog fills it before showing it, and its OK writes the action's row of the
// general settings dialog's action list (setActionList), which that dialog turns into the actions at
// its own OK.

#include "toolbox/FormDialog.h"

#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tormelle {

class clsToolTip;

/// Columns of a data action's row in the general settings dialog's action list (from 0).
enum ActionListColumn : int {
    kActionColSelectionText = 0,  ///< the result filter in words (texts 4509 to 4511)
    kActionColSelection = 1,      ///< hidden: "0" every result, "1" good, "2" not good
    kActionColSequence = 2,       ///< every how many matching cycles the action runs
    kActionColProtocolText = 3,   ///< text 4512 "Off" or 4513 "Save"
    kActionColProtocol = 4,       ///< hidden: "0" or "1"
    kActionColPluginShort = 5,    ///< the plug-in path shortened to 30 characters
    kActionColPlugin = 6,         ///< hidden: the plug-in path as stored
    kActionColumns = 7,
};
/// Columns of the dialog's own plug-in list (from 0).
enum PluginListColumn : int {
    kPluginColName = 0,     ///< the file name
    kPluginColFolder = 1,   ///< the folder shortened to 30 characters
    kPluginColVersion = 2,  ///< "V" and the file version, or text 4514
    kPluginColPath = 3,     ///< the folder
    kPluginColumns = 4,
};
/// Length to which plug-in folders and paths are shortened for display.
inline constexpr int16_t kPluginPathDisplayLength = 30;
/// Help context of the dialog.
inline constexpr int kPluginPropertiesHelpContext = 4710;

/// A new row at the end of the general settings dialog's action list, its check box set or not.
QTreeWidgetItem* AddActionRow(QTreeWidget* list, bool active);
/// Writes the columns of an action row: the result filter in words and as its number, the sequence,
/// the protocol switch in words and as "0" or "1", the plug-in path shortened for display and as
/// stored; the stored path is also the row's tag.
void SetActionRowTexts(QTreeWidgetItem* row, const QString& selectionText, int selection, const QString& sequence,
                       const QString& protocolText, int protocol, const QString& pluginShort, const QString& pluginPath);

/// The path a list row stands for (its tag).
QString PluginRowTag(const QTreeWidgetItem* item);
void SetPluginRowTag(QTreeWidgetItem* item, const QString& tag);
/// Shows the path of the row under the mouse as the list's tip: the tooltip is made for the form
/// once (240 pixels wide at most, shown for up to 20 s) and the list registered with it.
void sub_PluginListShowRowTip(std::unique_ptr<clsToolTip>& toolTip, QWidget* form, QTreeWidget* list,
                              QTreeWidgetItem* row);

class frmPluginProperties : public FormDialog {
    Q_OBJECT
public:
    explicit frmPluginProperties(QWidget* parent = nullptr);
    ~frmPluginProperties() override;

    QGroupBox* fraCommon;
    QLabel* labResult;          ///< text 3066 over cboResult
    QComboBox* cboResult;       ///< 0 every result, 1 good, 2 not good
    QLabel* labSequence;        ///< text 3067 over txtSequence
    QLineEdit* txtSequence;     ///< digits only, 0 to 255
    QLabel* labProtocol;        ///< text 3068 over cboProtocol
    QComboBox* cboProtocol;     ///< 0 off, 1 write the protocol file
    QGroupBox* fraPlugin;
    QTreeWidget* lvwPlugins;    ///< at most one row: the action's plug-in
    QPushButton* cmdAdd;
    QPushButton* cmdRemove;
    QPushButton* cmdSetup;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;
    QPushButton* cmdHelp;
    QLabel* labfrmGeneralSettingsIndex;  ///< hidden: the edited row of the action list (from 1), "0" new

    /// The general settings dialog's action list and the two buttons that OK enables.
    void setActionList(QTreeWidget* list, QPushButton* removeButton, QPushButton* propertiesButton);
    /// Adds the plug-in row: file name, shortened folder, the version text as given, folder; tag
    /// folder + file name.
    void AddPluginRow(const QString& folder, const QString& fileName, const QString& versionText);
    /// The absolute path of the listed plug-in (folder + name), empty without one.
    QString ListedPluginPath() const;

    /// The file dialog of cmdAdd: title, start folder and filter ("Text (*.a)|*.a|…"); the chosen
    /// file or empty. Tests replace it.
    std::function<QString(const QString& title, const QString& folder, const QString& filter)> fileDialog;

public slots:
    void cmdAdd_Click();
    void cmdRemove_Click();
    void cmdSetup_Click();
    void cmdOk_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    void lvwPlugins_Click();
    void txtSequence_GotFocus();
    void txtSequence_Change();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void userClose() override;

private:
    void loadTexts();
    /// Name, shortened folder and version as wide as their texts; the list and the dialog made as wide
    /// as they need.
    void fitColumns();
    /// The whole folder takes the rest of the list's width.
    void fitPathColumn();
    QString m_keptSequence;  ///< the sequence text when the box got the focus
    bool m_inSequenceChange = false;
    QTreeWidget* m_actionList = nullptr;
    QPushButton* m_actionRemove = nullptr;
    QPushButton* m_actionProperties = nullptr;
    std::unique_ptr<clsToolTip> m_toolTip;
};

/// Version text of a plug-in: "V" and the version, or the text numbered unknownText (4514 in the
/// plug-in list) for "V0.0.0.0".
QString PluginVersionText(const QString& version, int unknownText = 4514);
/// Start folder of a dialog that picks a plug-in file: the folder given, created when missing; when
/// that fails the program folder's "Plug-In" (created when missing).
QString PluginDialogStartFolder(const QString& folder);
/// The file dialog's filter of plug-in files (libraries, programs, scripts, all plug-ins, all files).
QString PluginFileFilter();

}  // namespace tormelle
