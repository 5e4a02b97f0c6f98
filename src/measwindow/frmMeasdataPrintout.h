#pragma once
// The print options of the measurement protocol: the measurement's identity (time, serial number,
// station, program), the editor's name, a description and a note, and whether the envelope and
// trend curves appear in the printed graph. OK fills PrintoutOptions and keeps the choices in the
// registry store's "\Settings" values; Cancel puts "N_O_N_E" into the description.

#include "records/ProtocolHeader.h"
#include "toolbox/FormDialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tormelle {

class frmMeasdataPrintout : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 7695;
    static constexpr int kHeight = 5685;
    static constexpr int kNameLength = 55;
    static constexpr int kTextLength = 110;

    explicit frmMeasdataPrintout(QWidget* parent = nullptr);

    QGroupBox* fraDetail;
    QLineEdit *txtDate, *txtSerial, *txtStation, *txtProgramNo, *txtProgramName;
    QLineEdit *txtName, *txtCompany;
    QPlainTextEdit *txtDescription, *txtNote;
    QCheckBox *chkSaveDescription, *chkSaveNote, *chkPrintEnvelope, *chkPrintTrend;
    QPushButton *cmdOK, *cmdCancel, *cmdHelp;
    QLabel *labDate, *labSerial, *labStation, *labProgramNo, *labProgramName, *labCompany, *labName, *labDescription,
        *labNote;

    void subMeasdataPrintoutLoadAllFormResStrings();
    /// Unloads the dialog.
    void subMeasdataPrintoutQuit();

    void Form_Load();
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    /// Keeps a multi-line box on one line and within its length.
    void txtText_Change(QPlainTextEdit* box);

    /// The text without any line break (CR LF, CR or LF).
    static QString WithoutLineBreaks(const QString& text);

protected:
    void userClose() override {}
};

}  // namespace tormelle
