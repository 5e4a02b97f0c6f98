#pragma once
// What the PLC line and the ready-mode reset need of measurement mode, of the main window around it
// and of the parameter transfer, which are built elsewhere. Start-up wires the real ones in; until
// then (and in tests that want nothing else) the headless ones answer; tests put a recorder in.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace tormelle {

/// Result of uploadDevice when it refused the file before anything went to the station: the PLC
/// line then sends nothing to the station either.
inline constexpr int16_t kUploadRefused = -20;
/// Result of uploadDevice when the restore ran to its end but not whole: something of the file was
/// refused or left out, as its list (in the message file) says.
inline constexpr int16_t kUploadNotWhole = -21;

class MeasModeControl {
public:
    virtual ~MeasModeControl() = default;
    /// Whether the measurement window is open.
    virtual bool isMeasWindowLoaded() = 0;
    /// Starts measurement mode: 1 when it runs (with answerPlc -1 it has then queued ":1" for the
    /// PLC itself); any other value when it did not start.
    virtual int16_t startMeasMode(int16_t showErrors, int16_t answerPlc) = 0;
    /// Ends measurement mode as the measurement window's quit button does.
    virtual void quitMeasMode() = 0;
    /// Writes a parameter file into a station (between "UPDA! 0" and "UPDA! 1"): 1 on success, -9
    /// or another value on failure, kUploadRefused when nothing was sent. progressItem 1 shows a
    /// progress window.
    virtual int16_t uploadDevice(int16_t slot, const QString& file, int16_t showErrors, int16_t progressItem,
                                 int16_t progressCount) = 0;
};

/// Without measurement mode: the window counts as open while it has told the link so, a start
/// and an upload fail (-1), a quit does nothing.
class HeadlessMeasModeControl : public MeasModeControl {
public:
    bool isMeasWindowLoaded() override;
    int16_t startMeasMode(int16_t showErrors, int16_t answerPlc) override;
    void quitMeasMode() override;
    int16_t uploadDevice(int16_t slot, const QString& file, int16_t showErrors, int16_t progressItem,
                         int16_t progressCount) override;
};

/// Records every call; answers come from its fields, or from the hooks when they are set.
class RecordingMeasModeControl : public MeasModeControl {
public:
    struct Upload { int16_t slot = 0; QString file; int16_t showErrors = 0; int16_t progressItem = 0; int16_t progressCount = 0; };

    bool isMeasWindowLoaded() override { return measWindowLoaded; }
    int16_t startMeasMode(int16_t showErrors, int16_t answerPlc) override;
    void quitMeasMode() override;
    int16_t uploadDevice(int16_t slot, const QString& file, int16_t showErrors, int16_t progressItem,
                         int16_t progressCount) override;

    bool measWindowLoaded = false;        ///< answer of isMeasWindowLoaded
    int16_t startResult = -1;             ///< answer of startMeasMode when no hook is set
    int16_t uploadResult = 1;             ///< answer of uploadDevice when no hook is set
    std::function<int16_t(int16_t, int16_t)> onStart;  ///< replaces startResult when set
    std::function<void()> onQuit;         ///< runs at quitMeasMode when set
    QStringList calls;                    ///< "start <showErrors> <answerPlc>", "quit", "upload <slot> <file>"
    QList<Upload> uploads;                ///< every upload asked for
};

/// The process-wide control; headless until start-up or a test sets another.
MeasModeControl& measModeControl();
/// Replaces the control (takes ownership); nullptr restores the headless one.
void setMeasModeControl(std::unique_ptr<MeasModeControl> control);
/// Installs a recorder and returns it (owned by the accessor).
RecordingMeasModeControl& installRecordingMeasModeControl();

}  // namespace tormelle
