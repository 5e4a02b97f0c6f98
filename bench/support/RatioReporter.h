#pragma once
// The console report of a benchmark program, followed by each goal as the ratio of a benchmark's time
// to its baseline's and whether the goal holds; and the console report that only keeps the times and
// counters, for programs that print goals of other kinds themselves.

#include "support/BenchGoals.h"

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
        double limit;      ///< the ratio the goal allows at the most
        std::string what;  ///< what the table calls it (the benchmark's name when empty)
    };
    explicit RatioReporter(std::vector<Goal> goals) : goals_(std::move(goals)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const Goal& g : goals_) {
            const auto t = times_.find(g.name);
            const auto b = times_.find(g.baseline);
            const std::string& what = g.what.empty() ? g.name : g.what;
            if (t == times_.end() || b == times_.end() || b->second <= 0)
                ReportGoalNotMeasured(what, "<=", g.limit);
            else
                ReportGoal(what, t->second / b->second, "x baseline", "<=", g.limit);
        }
    }

private:
    std::vector<Goal> goals_;
    std::map<std::string, double> times_;
};

/// Keeps each iteration run's time (of a run that ended without an error) by its function name with its arguments ("BM_Decode/1"; the full
/// name carries "/iterations:N" and such) and each of its counters as "function/counter"
/// ("BM_Decode/1/x_from_chars"); a program's Finalize prints its goals from them.
class RunTimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // A run that stopped with an error measured nothing: its goal is not measured, and fails.
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const std::string name =
                run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            times_[name] = run.GetAdjustedRealTime();
            for (const auto& c : run.counters)
                counters_[name + "/" + c.first] = c.second.value;
        }
    }

protected:
    /// The time of a function's run in its unit; 0 when it did not run.
    double Time(const std::string& function) const
    {
        const auto t = times_.find(function);
        return t == times_.end() ? 0 : t->second;
    }
    /// A counter named "function/counter"; -1 when it was not measured.
    double Counter(const std::string& key) const
    {
        const auto c = counters_.find(key);
        return c == counters_.end() ? -1 : c->second;
    }
    bool HasCounter(const std::string& key) const { return counters_.count(key) != 0; }
    /// The goal line of a counter: "not measured" (failing) when the counter is missing.
    void CounterGoal(const std::string& what, const std::string& key, const char* unit, const char* comparison,
                     double limit) const
    {
        if (HasCounter(key))
            ReportGoal(what, Counter(key), unit, comparison, limit);
        else
            ReportGoalNotMeasured(what, comparison, limit);
    }

private:
    std::map<std::string, double> times_;
    std::map<std::string, double> counters_;
};

}  // namespace tormelle::bench
