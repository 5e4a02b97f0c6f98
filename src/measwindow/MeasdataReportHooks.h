#pragma once
// What the measurement-data viewer asks of the report area above it: the print job of the
// measurement protocol and the template designer. Start-up wires both; without them the viewer
// says the function is not available.

#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

namespace tormelle {

struct MeasdataReportHooks {
    /// Copies the viewer's graph into the report picture and prints the measurement protocol of the
    /// shown cycle (kind "M"); returns the report control's last result (0 done, -99 cancelled).
    std::function<int32_t(QWidget* window, bool autozoom, const QString& loadedFile, const QString& signature)>
        printProtocol;
    /// Declares the protocol's variables and opens the template in the designer.
    std::function<void(QWidget* window, const QString& loadedFile, const QString& signature)> openDesigner;
};

MeasdataReportHooks& measdataReportHooks();

}  // namespace tormelle
