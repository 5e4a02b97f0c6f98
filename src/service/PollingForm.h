#pragma once
// What the two polling windows (PLC input/output test, service menu) share: the 100 ms window timer
// that is off while a tick runs, and the link's two switches, which they set so that answer time-outs
// become their error label instead of message boxes, and give back when they close.

#include "toolbox/FormDialog.h"

#include <cstdint>
#include <functional>

class QTimer;

namespace tormelle {

class PollingForm : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kTickInterval = 100;  ///< [ms]

    QTimer* Timer1;  ///< the tick; off until loading ends

protected:
    PollingForm(QWidget* parent, const QString& name);
    ~PollingForm() override;

    /// Saves intReportTimeouts and intMultiAnswerOk and sets them to 0 and -1.
    void takeLinkSwitches();
    /// One tick: the timer is off while `tick` runs (true: the window is to close); `show` then
    /// brings the window up to date. Unless the window closes, pending events run and the timer starts
    /// again. A window closed meanwhile ends the tick at once.
    void runTick(const char* procName, const std::function<bool()>& tick, const std::function<void()>& show);
    /// Gives the link's switches back and stops the timer (once).
    void done(int result) override;
    bool unloaded() const { return m_unloaded; }

private:
    int16_t m_savedReportTimeouts = 0;
    int16_t m_savedMultiAnswerOk = 0;
    bool m_switchesTaken = false;
    bool m_unloaded = false;
};

}  // namespace tormelle
