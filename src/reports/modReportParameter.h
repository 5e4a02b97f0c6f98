#pragma once
// The parameter report: the settings stored in an instrument parameter file, one page with the
// instrument's basic settings and one page per chosen program 0 to 7, printed with the template
// "Parameter.lst". The print job calls the definer once per step (1 to 610) and prints one table line
// after every call; each step reads a few keys of the file, turns them into display texts and defines
// the 21 line fields. The choice of pages is arrPrintChoice (intPrintoutSelection of ParameterPrintout),
// which the parameter print dialog keeps equal to its boxes.

#include <QString>
#include <cstdint>

class QWidget;

namespace tormelle {

/// Texts of the print job.
inline constexpr int kTextParameterPrintTitle = 3959;     ///< "Print-out / Preview / Export of Parameter and Backup Files..."
inline constexpr int kTextParameterDesignerTitle = 3960;  ///< "Designer template for the Parameter and Backup File print-out..."

/// The registry value that keeps the destination of the parameter print-out (2 the preview).
inline constexpr char kValueParameterDestination[] = "PrintoutParameterDestination";

/// Steps of the report.
inline constexpr int16_t kParameterStepFirstBlock = 45;  ///< first step of program 0's block
inline constexpr int16_t kParameterStepsPerBlock = 70;
inline constexpr int16_t kParameterStepLast = 610;

/// What later steps need of earlier ones. It starts empty at step 1 of every job; within a job every
/// field keeps its value until a step writes it again (so a program without EINY prints the units of
/// the program printed before it).
struct ParameterReportState {
    QString strInfo;          ///< [COMMON] INFO, at most 50 characters
    int16_t intProgramNo = 0; ///< the program being printed
    QString strSection;       ///< "PROGRAM" and that number
    QString strUserUnitX;     ///< BDEX
    QString strUserUnitY;     ///< BDEY
    QString strUnitX;         ///< unit text of channel X
    QString strUnitY;         ///< unit text of channel Y
    QString strRangeX;        ///< input range of channel X; from the function line on its display word
    QString strRangeY;        ///< input range of a piezo sensor on channel Y
    QString strSensorX;       ///< "NORM", "POTI" or ""
    QString strSensorY;       ///< "NORM", "DMS", "PIEZO" or ""
    QString strStartMode;     ///< STMD
    QString strWindowType1;   ///< FTYP1, "AUS" when missing
    QString strWindowType2;
    QString strWindowType3;
    QString strEnvelope;      ///< HKRV
    QString strTrend;         ///< TREN
    QString strClinch;        ///< CLIN
    QString strRbdFunction;   ///< FRBD of the program, else of [COMMON]
    QString strRbdState;      ///< text 5703 ": " and the word of RBFU
    QString strBpdState;      ///< text 5704 ": " and the word of BPFU
};

ParameterReportState& parameterReportState();
void resetParameterReportState();

/// The 21 line fields in the order they are defined at every step.
extern const char* const kParameterLineFields[21];

/// One step of the report over the file `strFile`: -1 done, 0 failed (reported; lngFinished is then
/// 1). intStep may move on (step 2 to 44 without basic settings; a block's first step to the next
/// chosen program or to 610). lngPercent is step × 100 / 610 rounded; lngFinished becomes 1 from step
/// 610 on and is left alone before.
int16_t fkt_ReportPrintoutParameter(const QString& strFile, int16_t& intStep, int32_t& lngPercent,
                                    int32_t& lngFinished);

/// The first step of a program block (45 + 70 × m): moves the step to the block of the lowest chosen
/// program from m on (or to 610 when none is chosen) and sets the program number and section; true
/// when the page before the block was chosen, so a new page is due. Any other step: false, nothing
/// changed.
bool fkt_ReportGetNextProgram(int16_t& intStep, int16_t& intProgramNo, QString& strSection);

/// The print job of the print dialog's Next button over the file in its hidden label; the job's result
/// (0 success, -99 cancelled, -11 or -15 no printer after the box that says so).
int32_t fkt_ReportPrintoutParameterExt(QWidget* parent);

/// The designer button of the print dialog.
void sub_ReportParameterDesigner(QWidget* parent);

}  // namespace tormelle
