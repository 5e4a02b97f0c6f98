#pragma once
// The parameter print dialog: what the chosen parameter file says about itself (instrument lines,
// date, checksum state) and which of its pages to print (the basic settings and the programs 0 to 7
// the file holds). Shown modally by the parameter print-out after it has filled ParameterPrintout;
// Next prints through the parameter print job and leaves the dialog open for another print-out.

#include "toolbox/FormDialog.h"

#include <array>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tormelle {

class frmPrintParameter : public FormDialog {
    Q_OBJECT
public:
    explicit frmPrintParameter(QWidget* parent = nullptr);

    QGroupBox* fraInformation;
    QLabel* picTarventisActive;
    QLabel* labFileInfo;
    QLabel* labFullFilename;      ///< hidden: the full path of the file
    QLabel* labFileDate;
    QLabel* labFileDateValue;
    QLabel* labSignatureInfo;
    QLabel* labSignatureInfoValue;
    QLabel* labFilename;
    QGroupBox* fraChoice;
    std::array<QCheckBox*, 9> chkActive{};   ///< 0 to 7 the programs, 8 the basic settings
    QLabel* labProgramNo;
    QLabel* labProgramBez;
    QLabel* labCreationDate;
    QFrame* Line1;
    std::array<QLabel*, 8> labProgramName{};
    std::array<QLabel*, 8> labProgDate{};
    QLabel* labPages;
    QPushButton* cmdDesigner;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;
    QPushButton* cmdHelp;

    /// Fills the labels and boxes from ParameterPrintout (as the opener does).
    void fill();
    /// Recounts the choice from the boxes: the print-out's selection, the page count and Next.
    void recountChoice();

public slots:
    void cmdOk_Click();
    void cmdDesigner_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();

protected:
    void userClose() override;

private:
    /// Fits the window to the texts of the file: the information text as high as its lines (what
    /// stands below it moves down, the window grows), the column of values right of the longest
    /// caption, the buttons as wide as their captions.
    void fitToTexts();

    bool m_filling = false;
};

/// Registers the report area's windows that are opened by name (frmPrintParameter, frmExport,
/// frmCurveArrayPrintout).
void sub_ReportsRegisterModalForms();

}  // namespace tormelle
