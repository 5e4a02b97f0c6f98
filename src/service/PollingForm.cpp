/*
 * Repeats a job in a window without letting two passes overlap: the timer stops, the job runs, the
 * display is refreshed, and only then does the timer start again. Closing sets m_unloaded, which
 * is tested after the job and again after the event pump, so a closed window is not rearmed. The
 * two link switches are saved before they are changed, and done() writes the saved values back.
 */
#include "service/PollingForm.h"

#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modLinkWait.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modServices.h"

#include <QPointer>
#include <QTimer>

namespace tormelle {

PollingForm::PollingForm(QWidget* parent, const QString& name) : FormDialog(parent, name, true)
{
    setAttribute(Qt::WA_DeleteOnClose);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTickInterval);
}

PollingForm::~PollingForm() { Timer1->stop(); }

void PollingForm::takeLinkSwitches()
{
    CommContext& ctx = commContext();
    m_savedReportTimeouts = ctx.intReportTimeouts;
    m_savedMultiAnswerOk = ctx.intMultiAnswerOk;
    ctx.intReportTimeouts = 0;
    ctx.intMultiAnswerOk = kTrue;
    m_switchesTaken = true;
}

void PollingForm::runTick(const char* procName, const std::function<bool()>& tick, const std::function<void()>& show)
{
    Timer1->stop();
    // One exchange with the instruments at a time: a tick that falls due while another exchange
    // waits for its answer (a reservation renewal, say) runs when that exchange has ended.
    if (LinkDeferPass(this, "Timer1", [this] {
            // Only the timer is restarted here, so the postponed tick comes after another full
            // interval of 100 ms.
            if (!m_unloaded)
                Timer1->start();
        }))
        return;
    const QPointer<PollingForm> self(this);
    const bool close = TrapErrors(procName, false, [&] { return tick(); });
    // self comes first because m_unloaded may not be read once the window has been deleted.
    if (!self || m_unloaded)
        return;
    show();
    if (close) {
        uiServices().setBusyCursor(false);
        unload();
        return;
    }
    LinkPumpEvents();
    if (self && !m_unloaded)
        Timer1->start();
}

void PollingForm::done(int result)
{
    if (!m_unloaded) {
        m_unloaded = true;
        Timer1->stop();
        if (m_switchesTaken) {
            CommContext& ctx = commContext();
            ctx.intReportTimeouts = m_savedReportTimeouts;
            ctx.intMultiAnswerOk = m_savedMultiAnswerOk;
        }
    }
    FormDialog::done(result);
}

}  // namespace tormelle
