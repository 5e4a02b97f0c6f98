#pragma once
// The print-out of a parameter file: the user chooses a parameter file (a backup or a file of the
// same form), its checksum is checked, and what it says about itself, its programs 0 to 7 and its
// basic settings goes into ParameterPrintout; then the parameter print dialog (frmPrintParameter)
// opens on it modally, where the user chooses the pages and prints. The file is only read; a file
// whose checksum does not match is shown and printed all the same, with its state.

#include <QString>
#include <cstdint>

namespace tormelle {

/// Texts of the print-out.
inline constexpr int kTextPrintOpenTitle = 6800;        ///< "Open"
inline constexpr int kTextPrintFilter = 6801;           ///< "%% device parameter (*.txt)|*.txt|All Files (*.*)|*.*"
inline constexpr int kTextPrintFile = 6905;             ///< "File"
inline constexpr int kTextPrintSignature = 6810;        ///< "File Check Sum (Signature)"
inline constexpr int kTextChecksumOk = 3525;            ///< "OK"
inline constexpr int kTextChecksumNotOk = 3524;         ///< "Not OK"
inline constexpr int kTextChecksumManipulated = 3531;   ///< "manipulated"
inline constexpr int kTextChecksumNotFound = 3523;      ///< "Not found"
inline constexpr int kTextPrintFileDate = 7428;         ///< "File Create/Modification Time"
inline constexpr int kTextPrintName = 6812;             ///< "Name"
inline constexpr int kTextPrintStation = 6811;          ///< "Station"
inline constexpr int kTextPrintSerialNo = 2806;         ///< "%%-SN"
inline constexpr int kTextPrintFirmware = 6814;         ///< "Firmware"
inline constexpr int kTextPrintNoInformation = 6815;    ///< "No device informations available."
inline constexpr int kTextPrintPages = 6804;            ///< "Pages"

/// The name of the print dialog among the windows shown by name.
inline constexpr char kFormPrintParameter[] = "frmPrintParameter";

/// The main window's "Parameter Print-out": the open dialog, then the preparation and the print
/// dialog. Nothing happens after a cancel; a file that cannot be read shows no dialog.
void sub_DataPrintParameterFile();

/// Prepares the print-out of `path` (ParameterPrintout and strLastParamFile); true when done.
bool fkt_DataPrepareParameterPrintout(const QString& path);

/// The text of a checksum verdict as the print dialog shows it.
QString fkt_DataChecksumStateText(int verdict);

/// "Pages: n".
QString fkt_DataPrintPagesText(int count);

}  // namespace tormelle
