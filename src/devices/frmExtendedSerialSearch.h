#pragma once
// The dialog of the extended serial search: which interface settings the search varies (block check,
// the two baud-rate groups, data formats), with the number of combinations they give. OK stores the
// choice in the search options (intSearchOk -1); Cancel and the close box leave intSearchOk at 0.

#include "toolbox/FormDialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tormelle {

class frmExtendedSerialSearch : public FormDialog {
    Q_OBJECT
public:
    explicit frmExtendedSerialSearch(QWidget* parent = nullptr);

    QGroupBox* fraParameters;   ///< text 3403
    QCheckBox* chkBlockcheck;   ///< every block-check setting (preset on)
    QCheckBox* chkBaudrate2;    ///< 300 to 4800 baud (preset off)
    QCheckBox* chkBaudrate1;    ///< 9600 to 115200 baud (preset on)
    QCheckBox* chkDataformat;   ///< every data format (preset off)
    QLabel* labCombinations;    ///< text 6150 and the number of combinations
    QLabel* labTime;            ///< text 6151 and text 6152 (no time is estimated)
    QLabel* labNote;            ///< text 3410
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QPushButton* cmdHelp;

    /// Counts the combinations of the ticked options into lngSearchCombinations and shows them.
    void subExtendedSerialSearchShowCombinations();

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();

protected:
    void userClose() override;
};

/// Shows the dialog modally; true once it has been shown (the choice is in serialSearch()).
bool fkt_ExtendedSerialSearchShow(QWidget* parent = nullptr);

/// Makes the windows that the device area shows reachable through uiServices().showModalForm (this
/// dialog, the Ethernet search and its configuration window, and the password guard's prompt
/// frmValidation); start-up calls it once the window services are in place.
void sub_DevicesRegisterModalForms();

}  // namespace tormelle
