#pragma once
// The console report of a benchmark program, followed by each goal as the ratio of a benchmark's time
// to its baseline's and whether the goal holds.

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tormelle::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Goal {
        std::string name;
        std::string baseline;
        double limit;  ///< the ratio the goal allows at the most
    };
    explicit RatioReporter(std::vector<Goal> goals) : goals_(std::move(goals)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const Goal& g : goals_) {
            const auto t = times_.find(g.name);
            const auto b = times_.find(g.baseline);
            if (t == times_.end() || b == times_.end() || b->second <= 0)
                continue;
            const double ratio = t->second / b->second;
            std::printf("%-28s %.3f x baseline (goal <= %.1f): %s\n", g.name.c_str(), ratio, g.limit,
                        ratio <= g.limit ? "holds" : "fails");
        }
    }

private:
    std::vector<Goal> goals_;
    std::map<std::string, double> times_;
};

}  // namespace tormelle::bench
