#pragma once
// What the parameter print-out found in the parameter file it opened and what the user chose to
// print: the texts of the print dialog's information labels, and per entry (0 to 7 the programs,
// 8 the basic settings) whether the file holds it and whether it is chosen. The opener fills it, the
// print dialog shows it and keeps the choice equal to its check boxes, the parameter report reads it.

#include <QString>
#include <array>
#include <cstdint>

namespace tormelle {

/// Entries of the print-out: programs 0 to 7, then the basic settings.
inline constexpr int kPrintEntries = 9;
inline constexpr int kPrintEntryBasicSettings = 8;

struct ParameterPrintout {
    QString labFilename;             ///< "File: " and the shortened path
    QString labFullFilename;         ///< the full path of the parameter file
    QString labSignatureInfo;        ///< "File Check Sum (Signature): "
    QString labSignatureInfoValue;   ///< the checksum state text ("OK", "Not OK (manipulated)", "Not found", "-")
    QString labFileDate;             ///< "File Create/Modification Time: " or empty
    QString labFileDateValue;        ///< COMMON DATE, or empty
    QString labFileInfo;             ///< the instrument lines (CR LF between them)
    std::array<int16_t, kPrintEntries> intFileProgramPresent{};  ///< -1 when the file holds the entry
    std::array<int16_t, kPrintEntries> intPrintoutSelection{};   ///< -1 when the entry is to be printed (arrPrintChoice)
    std::array<QString, 8> strFileProgramName;                   ///< PNAM of each program
    std::array<QString, 8> strFileProgramDate;                   ///< DATE of each program
    int intPageCount = 0;            ///< the entries chosen
};

ParameterPrintout& parameterPrintout();
void resetParameterPrintout();

}  // namespace tormelle
