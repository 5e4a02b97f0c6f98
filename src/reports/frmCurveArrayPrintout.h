#pragma once
// The print options of the program editor's curve array, asked for modally before it prints: whether
// the evaluation windows are printed, whether the graph is autoscaled first or printed as zoomed, and
// the company, editor and description the print-out carries. "Next" fills PrintoutOptions, prepares
// the picture of the program editor's graph (CopyGraphIntoImage) and keeps the options as "\Settings"
// values; "Cancel" puts "N_O_N_E" into the description, so that the editor prints nothing. The window
// has no close box; either button gives the owner of message boxes back to the program editor.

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

class frmCurveArrayPrintout : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 6435;
    static constexpr int kHeight = 5355;
    static constexpr int kDescriptionLength = 255;
    static constexpr int32_t kHelpContext = 3020;
    /// FormId of this window while it is the active dialog.
    static constexpr uint8_t kFormId = 10;

    explicit frmCurveArrayPrintout(QWidget* parent = nullptr);

    QGroupBox *fraOptions, *fraScale, *fraDetail;
    QCheckBox *chkPrintWindows, *chkColoring, *chkSaveDescription;
    QRadioButton *optManualScale, *optAutoscale;
    QLabel *labCompany, *labName, *labDescription;
    QLineEdit *txtCompany, *txtName;
    QPlainTextEdit* txtComment;
    QPushButton *cmdOk, *cmdCancel, *cmdHelp;

    void subCurveArrayPrintoutLoadAllFormResStrings();
    void Form_Load();
    void cmdOk_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    /// Keeps the description on one line and within its length.
    void txtComment_Change();

    /// The text with each line break (CR LF, CR or LF) turned into one blank.
    static QString OneLine(const QString& text);

private:
    /// Unloads the window and gives the owner of message boxes back to the program editor.
    void quit();
};

/// Shows the window modally over the current owner of message boxes; true once it has closed.
bool fkt_CurveArrayPrintoutShow();

}  // namespace tormelle
