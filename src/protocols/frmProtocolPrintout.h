#pragma once
// The print options of the protocol viewers, shown modally before a print job: frmProtocolPrintout
// for frmProtocol (page, list or curve array, the envelope and trend in the graph, autozoom) and
// frmGroupProtocolPrintout for frmGroupProtocol (page or list). Both ask for the selected or all
// listed protocols, the editor's name and a description. OK fills PrintoutOptions (the kind in
// strPageType) and keeps the choices as "\Settings" values of the registry store; Cancel puts
// "N_O_N_E" into the description and changes nothing else. Neither has a close box, and Escape does
// nothing. The designer button opens the template of the chosen kind.

#include "toolbox/FormDialog.h"

#include <QString>
#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace tormelle {

/// A stored "\Settings" value read as a whole number; a value that is no number counts as the default.
int32_t fkt_PrintoutStoredNumber(const QString& valueName, int32_t defaultValue);

/// What the two dialogs share; `group` leaves out the envelope, trend, curve-array and autozoom controls.
class PrintoutOptionsDialog : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kDescriptionLength = 110;

    // ---- Controls (the four of the protocol dialog only are null in the group dialog) ----
    QGroupBox *fraPrint, *fraSelection, *fraPrintOptions;
    QRadioButton *optMarkedProtocols, *optAllProtocols;
    QCheckBox* chkPrintEnvelope = nullptr;
    QCheckBox* chkPrintTrend = nullptr;
    QRadioButton *optPrintPage, *optPrintList;
    QRadioButton* optPrintArray = nullptr;
    QCheckBox* chkAutozoom = nullptr;
    QLabel *labName, *labDescription;
    QLineEdit* txtName;
    QPlainTextEdit* txtDescription;
    QCheckBox* chkSaveDescription;
    QPushButton *cmdOk, *cmdCancel, *cmdDesigner, *cmdHelp;

    /// Shows the dialog modally; true after OK (PrintoutOptions holds the choices), false after Cancel.
    bool ask();
    /// The enable rule of the chosen kind.
    void subApplyEnableRule();

    void cmdOk_Click();
    void cmdCancel_Click();
    virtual void cmdDesigner_Click() = 0;
    void cmdHelp_Click();
    /// Keeps the description within its length.
    void txtDescription_Change();

protected:
    PrintoutOptionsDialog(QWidget* parent, const QString& name, bool group, int32_t helpContext);

    /// The registry values of the dialog.
    struct Values {
        QString pageType, selection, saveDescription, description;
    };
    /// Removes the close item, sets the icon, the title and the texts both dialogs share.
    void loadCommonTexts(const QString& title);
    /// Loads the choices from the registry store.
    void loadChoices(const Values& values);
    /// Saves the choices (OK).
    void saveChoices(const Values& values);

private:
    bool m_group;
    int32_t m_helpContext;
};

class frmProtocolPrintout : public PrintoutOptionsDialog {
    Q_OBJECT
public:
    static constexpr int32_t kHelpContext = 4810;
    explicit frmProtocolPrintout(QWidget* parent = nullptr);
    void Form_Load();
    void cmdDesigner_Click() override;
};

class frmGroupProtocolPrintout : public PrintoutOptionsDialog {
    Q_OBJECT
public:
    static constexpr int32_t kHelpContext = 4600;
    explicit frmGroupProtocolPrintout(QWidget* parent = nullptr);
    void Form_Load();
    void cmdDesigner_Click() override;
};

}  // namespace tormelle
