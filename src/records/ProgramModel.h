#pragma once
// The measurement program being edited or evaluated, held under the instrument's parameter mnemonics
// so that one name serves the instrument's commands, the program files and the editors' controls.
// One instance for the whole process; it starts empty (texts empty, numbers 0). The program reader
// fills it, measurement mode writes a station's evaluation settings into it before evaluating that
// station, the editors read and write it.
//
// The envelope tables and their count (RANZ), the envelope delta Y (HDEY) and range (HXGR) live in
// EnvelopeEditState, the scaling in MeasCycleData.

#include <QString>
#include <cstdint>

namespace tormelle {

struct ProgramModel {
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
