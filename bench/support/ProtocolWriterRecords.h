#pragma once
// What the protocol benchmarks set up so that the writer's level-3 protocols carry every block: the
// three evaluation windows online, envelope, trend and clinch on, and envelope tables of n points.

#include "records/EnvelopeEditState.h"
#include "records/ProgramModel.h"

#include <QString>
#include <functional>

namespace tormelle::bench {

/// value(i) gives the i-th point (from 1) of every envelope table.
inline void SetLevel3Evaluation(int points, const std::function<float(int)>& value)
{
    ProgramModel& p = programModel();
    for (ProgramWindowSettings& w : p.Windows)
        w.FTYP = QStringLiteral("ONLINE");
    p.HKRV = p.HSTA = p.TREN = p.CLIN = p.FRBD = p.RBFU = p.BPFU = 1;
    EnvelopeEditState& e = envelopeEditState();
    e.intHkPointCount = static_cast<int16_t>(points);
    for (PointArray<float>* t : {&e.sngHkRefX, &e.sngHkRefY, &e.sngHkTrendY, &e.sngHkTolLow, &e.sngHkTolHigh}) {
        t->redim(1, points);
        for (int i = 1; i <= points; ++i)
            (*t)(i) = value(i);
    }
}

}  // namespace tormelle::bench
