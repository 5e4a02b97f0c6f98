#pragma once
// The PLC input/output test without its window: what the window shows and what the user set
// (SpsTestPanel), the marks of the user's changes, loading, and the 100 ms tick that reads the PLC
// inputs and measured values and writes the PLC outputs, program and tare switches of the current
// device. The window copies the user's changes into the panel and shows the panel after each tick.

#include <QString>
#include <array>
#include <cstdint>

namespace tormelle {

/// Texts of the PLC input/output test.
inline constexpr int kTextSpsTitle = 4200;           ///< "Numeric Test Operation"
inline constexpr int kTextSpsQuit = 4201;            ///< "Quit"
inline constexpr int kTextSpsOutputs = 4202;         ///< "PLC Outputs"
inline constexpr int kTextSpsInputs = 4203;          ///< "PLC Inputs"
inline constexpr int kTextSpsProgram = 4204;         ///< "Program %%"
inline constexpr int kTextSpsActiveProgram = 4205;   ///< "Active Program:"
inline constexpr int kTextSpsOverload = 4206;        ///< "Value overload!"
inline constexpr int kTextSpsTara = 4207;            ///< "Tara %% On"
inline constexpr int kTextSpsEnableOutputs = 4208;   ///< "Enable SPS-Outputs..."
inline constexpr int kTextSpsValues = 4209;          ///< "Measurement Values"
inline constexpr int kTextSpsEnableQuestion = 4210;  ///< "Do you really want to enable the digital output control?"
inline constexpr int kTextSpsEnableTitle = 4211;     ///< "Enable Digital Outputs"
inline constexpr int kTextSpsResetProgram = 4212;    ///< "Reset to program %% with '%%'"
inline constexpr int kTextSpsDisableOutputs = 4213;  ///< "Disable SP outputs..."
inline constexpr int kTextSpsCommError = 4214;       ///< "Communication error!"
inline constexpr int kTextSpsXValue = 6475;          ///< "X-Value"
inline constexpr int kTextSpsYValue = 6476;          ///< "Y-Value"
inline constexpr int kHelpSpsTest = 6800;

/// The "\Settings" value that keeps the state of chkResetProgram ("1" or "0", default "1").
inline constexpr char kRegSpsResetProgram[] = "NumericTestOperationResetProgram";

inline constexpr int kSpsInputLamps = 9;
inline constexpr int kSpsOutputs = 12;
inline constexpr int kSpsPrograms = 8;
/// A raw value beyond ±this is an overload.
inline constexpr int kSpsRawLimit = 2044;
/// "TEST! 0" is tried this often before the window closes anyway.
inline constexpr int kSpsExitAttempts = 4;

/// What the window shows and what the user has set.
struct SpsTestPanel {
    bool piezo = false;                              ///< Y channel with a charge amplifier: no Y tare
    int program = -1;                                ///< entry of cboProgram (-1: none)
    bool taraX = false;                              ///< chkTaraX
    bool taraY = false;                              ///< chkTaraY
    std::array<bool, kSpsInputLamps> lamps{};        ///< cmdIn0..8 lit (green) or grey
    std::array<bool, kSpsOutputs> outputs{};         ///< chk0..11 checked
    QString xValue;                                  ///< txtXWert
    QString yValue;                                  ///< txtYWert
    bool xOver = false;                              ///< labXOver shown
    bool yOver = false;                              ///< labYOver shown
    bool deviceError = false;                        ///< labDeviceError shown
    bool resetProgram = true;                        ///< chkResetProgram checked
    bool resetProgramShown = false;                  ///< chkResetProgram visible (after a program change)
    int captionProgram = -1;                         ///< program named in the caption (-1: title alone)
};

/// The input word of an "SPSI?" answer: hexadecimal into a signed 16-bit number. False when the
/// answer is no hexadecimal number.
bool fkt_SpsTestInputWord(const QString& answer, int16_t* word);
/// The output word of the twelve boxes (bit k for box k).
uint16_t fkt_SpsTestOutputWord(const std::array<bool, kSpsOutputs>& outputs);
/// "SPSO! " and the word in upper-case hexadecimal without leading zeros.
QString fkt_SpsTestOutputCommand(uint16_t word);
/// A raw value of a "ROHW?" field (numeric characters only): a field without a number counts as 0.
double fkt_SpsTestRawValue(const QString& answer, int field);

class SpsTestSession {
public:
    enum class TickEnd { Again, Close };

    explicit SpsTestSession(int16_t slot, bool piezo);

    SpsTestPanel panel;

    /// Loading steps 4 to 7: tare states, program at start, test active. Failures are ignored.
    void load();
    /// One tick; Close when the window is to close (the timer is not started again).
    TickEnd tick();

    // The user's actions: marks that the next tick carries out.
    void chooseProgram(int index);
    void clickTaraX(bool checked);
    void clickTaraY(bool checked);
    void requestQuit() { m_quitRequest = true; }

    bool testActive() const { return m_testActive; }
    bool quitRequested() const { return m_quitRequest; }
    bool programPending() const { return m_programPending; }
    bool taraXPending() const { return m_taraXPending; }
    bool taraYPending() const { return m_taraYPending; }
    uint8_t programAtStart() const { return m_programAtStart; }
    int exitAttempts() const { return m_exitAttempts; }

private:
    bool query(const QString& text, QString& answer);
    bool command(const QString& text);
    void readTara(const QString& channel, bool& box);
    TickEnd fail();

    int16_t m_slot;
    bool m_quitRequest = false;
    bool m_testActive = false;
    bool m_programPending = false;
    bool m_taraXPending = false;
    bool m_taraYPending = false;
    uint8_t m_programAtStart = 0;
    int m_exitAttempts = 0;
};

}  // namespace tormelle
