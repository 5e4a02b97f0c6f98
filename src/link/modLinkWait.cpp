#include "link/modLinkWait.h"

#include "toolbox/clsTimevalue.h"

#include <QCoreApplication>

namespace tormelle {

int32_t LinkMsUntil(int32_t deadline)
{
    int32_t left = deadline - Timevalue().GetCurrentTimevalueInMs();
    if (left > clsTimevalue::kMsPerDay / 2)
        left -= clsTimevalue::kMsPerDay;
    else if (left < -clsTimevalue::kMsPerDay / 2)
        left += clsTimevalue::kMsPerDay;
    return left;
}

void LinkPumpEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void LinkSleep(int32_t ms, QEventLoop::ProcessEventsFlags flags)
{
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(flags);
}

}  // namespace tormelle
