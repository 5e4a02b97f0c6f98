#pragma once
// The measurement program being edited or evaluated, held under the instrument's parameter mnemonics
// so that one name serves the instrument's commands, the program files and the editors' controls.
// One instance for the whole process; it starts empty (texts empty, numbers 0). The program reader
// fills it, measurement mode writes a station's evaluation settings into it before evaluating that
// station, the editors read and write it, the download leaves the windows, scaling and channel
// settings of the last program it read in it.
//
// The envelope tables and their count (RANZ), the envelope delta Y (HDEY) and range (HXGR) live in
// EnvelopeEditState, the scaling in MeasCycleData.
//
// "File default" in a comment is the value a program takes when its file section lacks the key.

#include <QString>
#include <array>
#include <cstdint>

namespace tormelle {

/// Where the program in the model came from and where a transmission goes (intSource): a device
/// slot (0 or more), a new program or a program from a file. Any other negative value is treated
/// like a device slot by the program reader.
enum ProgramSource : int16_t {
    kSourceNewProgram = -5,  ///< the program editor fills its defaults; nothing is read
    kSourceFile = -4,        ///< the parameter or device-settings file of the instrument settings dialog
};

/// Evaluation windows of a measurement program.
inline constexpr int kMeasWindowCount = 3;

/// One evaluation window of a program (window w is held at index w - 1).
struct ProgramWindowSettings {
    QString FTYP;                   ///< window type: "AUS" (off), "ONLINE", "BLOCK", "DURCH" …; file default "AUS"
    QString FEIN;                   ///< side where the curve must enter ("LINKS", "RECHTS", "OBEN", "UNTEN", "EGAL"); file default "LINKS"
    QString FAUS;                   ///< side where the curve must leave; file default "RECHTS"
    float FGRZ1 = 0.0F;             ///< limit X low
    float FGRZ2 = 0.0F;             ///< limit X high
    float FGRZ3 = 0.0F;             ///< limit Y low
    float FGRZ4 = 0.0F;             ///< limit Y high
    float FTRE1 = 0.0F;             ///< trend-tracked Y low; FGRZ3 when the program has none
    float FTRE2 = 0.0F;             ///< trend-tracked Y high; FGRZ4 when the program has none
    int16_t intWindowActive = 0;    ///< -1 exactly when FTYP is not "AUS"
    int16_t intWindowLimitsEdited = 0;  ///< -1 once the user changed a limit in the program editor; the reader clears it
};

struct ProgramModel {
    // Origin and identity.
    int16_t intSource = 0;           ///< ProgramSource: a device slot, kSourceNewProgram or kSourceFile
    uint8_t bytProgramNo = 0;        ///< program number 0 to 7
    QString PNAM;                    ///< program name; file default "Program " and the number (text 7306)
    QString MpDescription;           ///< program description, one line
    uint8_t bytFileSensorKind = 0;   ///< sensor kind of a program from a file (the editor reads it for
                                     ///< source -4): 1 piezo (the section has YPIE), 0 strain gauge
    QString MENU;                    ///< the measurement menu of the program ("M1" … "M8"); saved in program files

    // Units, menus and graph.
    QString BDEX;                    ///< user-defined unit text of X; file default "xxxx"
    QString BDEY;                    ///< user-defined unit text of Y; file default "yyyy"
    uint8_t EINX = 0;                ///< unit index of X: 0 the user text, 1 to 5 a fixed unit; file default 1
    uint8_t EINY = 0;                ///< unit index of Y; file default 1
    std::array<uint8_t, 9> MFRE_MESS{};  ///< [1..8]: measurement menu n released (1) or hidden (0); file default 1
    uint8_t MRED = 0;                ///< the instrument's MRED value; file default 1
    uint8_t AUSC = 0;                ///< 1: the editor's graph zooms automatically, 0: it uses SCAL; file default 1
    float SCAL1 = 0.0F;              ///< graph zoom X minimum; file default 0
    float SCAL2 = 0.0F;              ///< graph zoom X maximum; file default 100
    float SCAL3 = 0.0F;              ///< graph zoom Y minimum; file default 0
    float SCAL4 = 0.0F;              ///< graph zoom Y maximum; file default 100

    // Measuring mode.
    QString MFKT;                    ///< measuring function "Y=F(X)", "Y=F(XT)" or "Y=F(T)"; file default "Y=F(X)"
    QString RAST;                    ///< sampling grid, a number text with the locale's separator; file default "0.015"
    QString BZUG;                    ///< curve reference "ABS", "TRI", "BLF" or "END"; file default "ABS"
    float TRGP = 0.0F;               ///< trigger point; file default 10
    QString UKPT;                    ///< reversal point "XMAX" or "YMAX"; file default "XMAX"
    QString STMD;                    ///< start mode "EXTERN", "INTERNX" or "INTERNY"; file default "EXTERN"
    float STSP1 = 0.0F;              ///< internal start threshold (from STSY when STMD is "INTERNY"); file default 1
    float STSP2 = 0.0F;              ///< internal stop threshold; file default 10

    // Channels and sensors.
    uint8_t XNOR_STATE = 0;          ///< sensor type of channel X (list position); file default 0
    uint8_t XNOR_VOLT = 0;           ///< voltage range of the X sensor, 5 or 10; file default 5
    float SKAX1 = 0.0F;              ///< scaling of X, low; file default 0
    float SKAX2 = 0.0F;              ///< scaling of X, high; file default 10
    float SKAY1 = 0.0F;              ///< scaling of Y, low; file default 0
    float SKAY2 = 0.0F;              ///< scaling of Y, high; file default 100
    float KALX1 = 0.0F;              ///< calibration of X, low; file default 0.035
    float KALX2 = 0.0F;              ///< calibration of X, high; file default 2.547
    float KALY1 = 0.0F;              ///< calibration of Y, low; file default 0.048
    float KALY2 = 0.0F;              ///< calibration of Y, high; file default 0.919
    float STWX = 0.0F;               ///< sensor test reference value of X; file default 0
    float STWY = 0.0F;               ///< sensor test reference value of Y; file default 0
    float STTX = 0.0F;               ///< sensor test tolerance of X; file default 1
    float STTY = 0.0F;               ///< sensor test tolerance of Y; file default 1
    QString STAR;                    ///< tare selection (the editor's list text), "X" for a piezo sensor; file default "X"
    int16_t YPIE = 0;                ///< piezo range of Y (numeric part of the answer), 0 for a strain gauge
    uint8_t YDMS_STATE = 0;          ///< strain-gauge sensor type of Y; file default 1
    QString YDMS_EXCITATION;         ///< excitation voltage "2.5" or "5"; file default "5"
    float YDMS_RATING = 0.0F;        ///< rated output; file default 1.5
    float YDMS_END = 0.0F;           ///< end value; file default 100
    float YDMS_USE = 0.0F;           ///< range used; file default 100
    uint8_t INVX = 0;                ///< inversion of X (list position)
    uint8_t INVY = 0;                ///< inversion of Y (list position)
    uint8_t TRAX = 0;                ///< transmitter supply of X on (1)
    uint8_t TRAY = 0;                ///< transmitter supply of Y on (1)
    QString FILX;                    ///< filter of X: "AUS", "5Hz" … "400Hz"; file default "50Hz"
    QString FILY;                    ///< filter of Y; file default "50Hz"
    QString SCHA1;                   ///< switch point A channel "X" or "Y"; file default "Y"
    float SCHA2 = 0.0F;              ///< switch point A threshold; file default 1
    QString SCHA3;                   ///< switch point A reference "ABS" or "TRIG"; file default "ABS"
    QString SCHB1;                   ///< switch point B channel; file default "Y"
    float SCHB2 = 0.0F;              ///< switch point B threshold; file default 1
    QString SCHB3;                   ///< switch point B reference; file default "ABS"

    // Counters as the instrument answered them.
    QString MERG;                    ///< first and second field of "MERG?", numeric, joined by ","
    QString HCNT;                    ///< envelope counters
    QString TCNT;                    ///< trend counters
    QString FCNT;                    ///< window counters

    /// The three evaluation windows.
    std::array<ProgramWindowSettings, kMeasWindowCount> Windows;

    // Envelope and trend switches.
    uint8_t HKRV = 0;    ///< envelope curve evaluation on (1) or off (0)
    uint8_t HSTA = 0;    ///< envelope state: 1 when a valid envelope band exists for the program
    uint8_t TREN = 0;    ///< trend mode: 0 off, 1 envelope + online + block window, 2 envelope + online
                         ///< window, 3 envelope + block window, 4 envelope only
    float TDEY = 0.0F;   ///< trend delta, scaled Y units
    int16_t TGEW = 0;    ///< trend weight index, 1..20 in normal use
    uint8_t CLIN = 0;    ///< clinch mode of the program (1 on)

    // Clinch thickness: residual bottom thickness (RBD) and sheet-stack thickness (BPD).
    uint8_t FRBD = 0;    ///< the program has the clinch thickness evaluations (1)
    uint8_t RBFU = 0;    ///< RBD function on (1)
    uint8_t BPFU = 0;    ///< BPD function on (1)
    uint8_t RBBE = 0;    ///< RBD evaluation on (1)
    uint8_t BPBE = 0;    ///< BPD evaluation on (1)
    float RBWE = 0.0F;   ///< RBD measured value
    float BPWE = 0.0F;   ///< BPD measured value
    float BPYS = 0.0F;   ///< BPD measuring threshold
    float VAAE = 0.0F;   ///< RBD Y threshold (plain number; the transfer form is converted on transfer)
    float VAAD = 0.0F;   ///< RBD X value
    float VAAB = 0.0F;   ///< BPD X value
    float VAAC = 0.0F;   ///< RBD X reference value
    float VAAA = 0.0F;   ///< BPD X reference value
    uint8_t RBDK = 0;    ///< RBD characteristic number, 2..9
    float RBGR1 = 0.0F;  ///< RBD lower limit
    float RBGR2 = 0.0F;  ///< RBD lower warning limit
    float RBGR3 = 0.0F;  ///< RBD upper warning limit
    float RBGR4 = 0.0F;  ///< RBD upper limit
    float BPGR1 = 0.0F;  ///< BPD lower limit
    float BPGR2 = 0.0F;  ///< BPD lower warning limit
    float BPGR3 = 0.0F;  ///< BPD upper warning limit
    float BPGR4 = 0.0F;  ///< BPD upper limit
    QString DCNT;        ///< clinch counters as the instrument answered them
    int16_t intRbdBpdTaken = 0;  ///< -1 when the program editor took the clinch values from its clinch tab
};

/// The process-wide program model.
ProgramModel& programModel();
void resetProgramModel();

}  // namespace tormelle
