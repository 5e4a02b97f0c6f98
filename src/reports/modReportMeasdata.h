#pragma once
// The measurement protocol of the measurement-data viewer: its graph into the report picture, then
// one protocol of kind "M" through the print job (template "Protocol.lst", destination kept in
// "PrintoutProtocolDestination"), and the designer of that template.

#include <QString>
#include <cstdint>

class QWidget;

namespace tormelle {

/// Prints the shown cycle; returns the print job's result (0 done, -99 cancelled by the user; the
/// job reports the others itself).
int32_t fkt_ReportPrintoutProtocolExt(QWidget* window, bool autozoom, const QString& loadedFile,
                                      const QString& signature);
/// Declares the protocol's variables and opens "Protocol.lst" of the program folder in the designer.
void sub_ReportMeasdataDesigner(QWidget* window, const QString& loadedFile, const QString& signature);

}  // namespace tormelle
