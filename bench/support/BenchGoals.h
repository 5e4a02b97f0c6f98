#pragma once
// One line per goal that a benchmark measures, in the one form that scripts/bench gathers into its
// table: "goal: <what> | <figure> <unit> | <comparison> <limit> | holds" (or "fails").

#include <cstdio>
#include <cstring>
#include <string>

namespace tormelle::bench {

/// Prints the goal's line; true when it holds. `comparison` is "<=", "<", ">=" or ">".
inline bool ReportGoal(const std::string& what, double figure, const char* unit, const char* comparison, double limit)
{
    bool holds = false;
    if (std::strcmp(comparison, "<=") == 0)
        holds = figure <= limit;
    else if (std::strcmp(comparison, "<") == 0)
        holds = figure < limit;
    else if (std::strcmp(comparison, ">=") == 0)
        holds = figure >= limit;
    else if (std::strcmp(comparison, ">") == 0)
        holds = figure > limit;
    std::printf("goal: %s | %.3g %s | %s %.3g | %s\n", what.c_str(), figure, unit, comparison, limit,
                holds ? "holds" : "fails");
    std::fflush(stdout);
    return holds;
}

/// The line of a goal whose figure was not measured (its benchmark failed or was left out): it fails.
inline void ReportGoalNotMeasured(const std::string& what, const char* comparison, double limit)
{
    std::printf("goal: %s | not measured | %s %.3g | fails\n", what.c_str(), comparison, limit);
    std::fflush(stdout);
}

}  // namespace tormelle::bench
