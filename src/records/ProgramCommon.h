#pragma once
// The instrument's basic settings under its mnemonics: menu passwords and protection, the access of
// the user level to the menu groups, display contrast, operating language, the good/not-good display,
// the measurement menu, the active program and the Profibus settings. One instance for the process;
// filled by the basic-settings read and by the device-settings file reader, shown and edited by the
// instrument settings dialog, sent by the basic-settings write and saved by the device-settings file
// writer.
//
// Beside it, what the device-settings file reader leaves for the instrument settings dialog about the
// file it opened (which programs the file holds, their names, the hardware numbers of the instrument
// the file came from).

#include <QString>
#include <array>
#include <cstdint>

namespace tormelle {

/// The menu groups of the access levels, in index order of bytZUGR.
inline constexpr int kAccessGroupCount = 8;
inline constexpr std::array<const char*, kAccessGroupCount> kAccessGroups = {"GRUND", "MESSP", "STARE", "KANAL",
                                                                             "MESSV", "BEWER", "SCHAL", "EINRI"};

struct ProgramCommon {
    QString strMPAS;                        ///< master password of the instrument's menu lock (4 characters)
    QString strUPAS;                        ///< user password of the menu lock (4 characters)
    uint8_t bytPASP = 0;                    ///< menu protection: 0 off, 1 on
    std::array<uint8_t, kAccessGroupCount> bytZUGR{};  ///< access of the user level per menu group: 0 none, 1 access
    uint8_t bytLCDK = 0;                    ///< LCD contrast 0 (brightest) to 9
    QString strMENU;                        ///< measurement menu on the display, "M1" to "M8"
    QString strSPRA;                        ///< operating language ("DEUTSCH", "ENGLISCH", …)
    QString strVESP;                        ///< languages the instrument offers, comma-separated (read only)
    QString strINGR;                        ///< good/not-good display: "TEXT" or "SMILEY"
    QString strNIOA;                        ///< not-good share: "PROZ" (percent) or "ABS" (count)
    uint8_t bytPRNR = 0;                    ///< active measurement program 0 to 7
    QString strSTAN;                        ///< station name (read only)
    uint8_t bytPBAD = 0;                    ///< Profibus address 0 to 127
    uint8_t bytPBUE = 0;                    ///< Profibus monitoring: 0 off, 1 on
    QString strPBIN;                        ///< source of the digital inputs: "SPS" (PLC) or "PRO" (Profibus)
    QString strPINF;                        ///< Profibus information; field 1 the interface version (read only)
};

ProgramCommon& programCommon();
void resetProgramCommon();

/// What the device-settings file reader found in the file it opened.
struct ParameterFileState {
    std::array<int16_t, 8> intFileProgramPresent{};  ///< -1 when the file holds the program's section with a name
    std::array<QString, 8> strFileProgramName;       ///< PNAM of each program of the file
    int16_t intFileHardwareBits = 0;    ///< second field of the file's TORM: the TormP2 bits of its instrument
    int16_t intFileHardwareP1 = 0;      ///< first field of TORM (hexadecimal in the file)
    int16_t intFileHardwareP3 = 0;      ///< third field of TORM
};

ParameterFileState& parameterFileState();
void resetParameterFileState();

}  // namespace tormelle
