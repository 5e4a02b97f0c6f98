#pragma once
// The header of the cycle protocol shown last: filled by the protocol reader from a file and by the
// measurement-data viewer from an instrument, printed by the protocol reports.

#include <QString>

namespace tormelle {

struct ProtocolHeader {
    QString strTime;          ///< measurement time as stored ([BASIC] Time)
    QString strDeviceText;    ///< text 4010 ("Station"), a blank and the station caption
    QString strGroupCaption;  ///< the station's name in its device group; empty outside a group
    QString strSerialNo;      ///< the instrument's serial number ([BASIC] Device)
    QString strComponent;     ///< component ([BASIC] Component)
    QString strBatch;         ///< batch ([BASIC] Batch)
};

/// The process-wide protocol header.
ProtocolHeader& protocolHeader();
void resetProtocolHeader();

/// Editor name, company, description and comment of a print-out: filled by the print-options windows
/// (the comment also by the protocol reader) and read by the report definers.
struct PrintoutOptions {
    QString strName;         ///< editor name
    QString strCompany;      ///< company
    QString strDescription;  ///< description line
    QString strNote;         ///< comment line
    QString strPageType;     ///< kind of a protocol print-out: "Page", "List" or "Array"
};

/// The description of PrintoutOptions after a cancelled print-options dialog.
inline const QString kPrintoutCancelled = QStringLiteral("N_O_N_E");

/// The process-wide print-out options.
PrintoutOptions& printoutOptions();
void resetPrintoutOptions();

}  // namespace tormelle
