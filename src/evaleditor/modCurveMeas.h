#pragma once
// Curve teach-in with an instrument: switching teach-in measuring on and off, one polling step that
// fetches a finished cycle with its curve and returning part, and where a taught curve goes in the
// curve list. The teach-in window owns buttons, timers and lists; these procedures reach them
// through CurveMeasWindow, so that they run headless in tests.

#include <QString>
#include <cstdint>

namespace tormelle {

/// Text numbers of the teach button's two captions.
inline constexpr int kTextCurveMeasMeasure = 8052;  ///< "Measure": teach-in is paused
inline constexpr int kTextCurveMeasPause = 8051;    ///< "Pause": teach-in measuring runs

/// What the teach-in procedures use of the teach-in window.
class CurveMeasWindow {
public:
    virtual ~CurveMeasWindow() = default;
    /// The teach button shows "Pause" (teach-in measuring runs).
    virtual bool measuring() const = 0;
    /// The teach button shows "Measure".
    virtual bool paused() const = 0;
    /// The teach button's caption: "Pause" (true) or "Measure".
    virtual void setMeasCaption(bool pause) = 0;
    virtual bool pollingTimerOn() const = 0;
    virtual void setPollingTimer(bool on) = 0;
    /// The running light: shown while measuring starts, back to its rest captions when it stops.
    virtual void showRunningLight() = 0;
    virtual void resetRunningLight() = 0;
    /// "read also existend Curve" is ticked.
    virtual bool readOldCurve() const = 0;
    virtual void setWaitCursor(bool wait) = 0;
    virtual void setStatusBar() = 0;
    virtual void enableButtons(bool enabled) = 0;
    /// Stores the cycle of the cycle data as a curve-list entry and shows it (list row, plot).
    virtual void storeCurve() = 0;
    /// Draws the evaluation windows and scales the graph by the window's zoom option.
    virtual void showMeasData() = 0;
    virtual void processEvents() = 0;
};

/// "OFF" stops teach-in measuring; any other text starts it while the teach button shows "Measure"
/// and stops it while it shows "Pause". The stop commands ("STAT! 1", "HKRV! " with the saved
/// answer, "RDYM! 0") go out only while teach-in measuring that this program started is on, and the
/// saved "HKRV?" answer only once. A port that cannot be set up at a stop leaves the window measuring.
void fkt_CurvemeasSwitchMeasMode(CurveMeasWindow& window, const QString& mode);

/// One polling step on the slot: 0 when nothing new waited; else 1 after an accepted "REDY!" (the
/// cycle acknowledged, stored or not), or the status of the instrument call that failed.
int16_t fkt_CurveMeasPollDevice(CurveMeasWindow& window, int16_t slot);

/// The returning part of the cycle's curve ("XORG?", "DERG?", "RUEX?", "RUEY?"), joined to the
/// curve. 1, or the status of a failed "XORG?" or "DERG?". A returning part that cannot be had (older
/// firmware, no number, more than 4000 or fewer than 4 points, a failed or short "RUEX?"/"RUEY?")
/// leaves the cycle without one (intRewardCount 0) and gives 1.
int16_t fkt_CurveMeasReadReturnCurve(int16_t slot);

/// Whether a polling step reads the cycle, by the "MSTA?" answer, the check box "read also
/// existend Curve" and whether a cycle was read since the window opened.
bool CurveMeasReadsCycle(const QString& mstaAnswer, bool readOldCurve, bool cycleReadBefore);

/// The entry the next taught curve goes to with `count` entries in use, `last` the entry of the
/// previous taught curve and at most `quantity` entries: a new entry while there is room (`append`
/// true), else the entries in turn from the oldest.
int16_t CurveMeasNextEntry(int16_t count, int16_t last, int16_t quantity, bool& append);

/// The next position of the running light (0 to 6) and its direction.
void CurveMeasLightStep(uint8_t& position, bool& rising);
/// The two captions of the running light at a position: blue dots with a gap, and the red dot.
QString CurveMeasLightDots(uint8_t position);
QString CurveMeasLightDot(uint8_t position);

/// The three status bar panels: paused, measuring, or fetching a cycle (measuring with the
/// polling timer off), and the count of selected entries.
struct CurveMeasStatusTexts {
    QString panel1;
    QString panel2;
    QString panel3;
};
CurveMeasStatusTexts CurveMeasStatus(bool measuring, bool pollingTimerOn);

}  // namespace tormelle
