#pragma once
// The event loop watched while a benchmark runs the program: how long each handler that the loop runs
// takes (an event delivered by the loop, with everything it does, the passes of events it lets run
// included), and how many events ran inside another handler while the link waited for an answer
// (an event pass inside an answer wait). The benchmarks' application (BenchMain) is this one; it
// watches only while asked to.

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdint>
#include <functional>

namespace tormelle::bench {

struct EventLoopFigures {
    int64_t handlers = 0;            ///< handlers the loop ran
    double longestMs = 0;            ///< the longest of them [ms]
    int64_t longerThan20Ms = 0;      ///< how many took longer than 20 ms
    int64_t insideAnswerWaits = 0;   ///< events run inside another handler while an answer was awaited
};

class WatchedApplication : public QApplication {
public:
    using QApplication::QApplication;

    /// Starts watching (the figures begin anew); `answerAwaited` tells whether the link waits for an
    /// answer now.
    static void watch(std::function<bool()> answerAwaited)
    {
        state().figures = {};
        state().answerAwaited = std::move(answerAwaited);
        state().on = true;
    }
    /// Stops watching; the figures since `watch`.
    static EventLoopFigures stop()
    {
        state().on = false;
        return state().figures;
    }

    bool notify(QObject* receiver, QEvent* event) override
    {
        State& s = state();
        if (!s.on)
            return QApplication::notify(receiver, event);
        ++s.depth;
        if (s.depth > 1 && s.answerAwaited && s.answerAwaited())
            ++s.figures.insideAnswerWaits;
        QElapsedTimer clock;
        if (s.depth == 1)
            clock.start();
        struct Leave {
            State& s;
            ~Leave() { --s.depth; }
        } leave{s};
        const bool taken = QApplication::notify(receiver, event);
        if (s.depth == 1 && s.on) {
            const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            ++s.figures.handlers;
            s.figures.longestMs = std::max(s.figures.longestMs, ms);
            if (ms > 20.0)
                ++s.figures.longerThan20Ms;
        }
        return taken;
    }

private:
    struct State {
        bool on = false;
        int depth = 0;
        std::function<bool()> answerAwaited;
        EventLoopFigures figures;
    };
    static State& state()
    {
        static State s;
        return s;
    }
};

}  // namespace tormelle::bench
