#pragma once
// The parameter print-out: one page per entry chosen in the parameter print dialog (the basic
// settings, then programs 0 to 7), each with the file's name, checksum state, date and instrument
// lines, then the keys of the entry's section as the file holds them (a list key as its number of
// values), printed with the template "Parameter.lst" to the printer, the preview or a PDF file.

#include <QStringList>
#include <cstdint>

class QWidget;

namespace tormelle {

/// Texts of the print job.
inline constexpr int kTextParameterPrintTitle = 3959;     ///< "Print-out / Preview / Export of Parameter and Backup Files..."
inline constexpr int kTextParameterDesignerTitle = 3960;  ///< "Designer template for the Parameter and Backup File print-out..."

/// The registry value that keeps the destination of the parameter print-out (2 the preview).
inline constexpr char kValueParameterDestination[] = "PrintoutParameterDestination";

/// One printed line: the entry (0 to 7 a program, 8 the basic settings), the key and its value.
struct ParameterPrintLine {
    int entry = 0;
    QString key;
    QString value;
};

/// The lines of the chosen entries of the file in ParameterPrintout, in print order.
QList<ParameterPrintLine> fkt_ReportParameterLines();

/// The report definer: line `page` of the print-out (page variables of its entry, its key and value).
/// -1 when it ran to its end (the finished flag set at the last line), 0 after a failure.
int16_t fkt_ReportPrintoutParameter(int32_t page, int32_t& percentage, int32_t& finished);

/// The print job of the print dialog's Next button; its result (0 success, -99 cancelled, -11 or -15
/// no printer after the box that says so).
int32_t fkt_ReportPrintoutParameterExt(QWidget* parent);

/// The designer button of the print dialog.
void sub_ReportParameterDesigner(QWidget* parent);

}  // namespace tormelle
