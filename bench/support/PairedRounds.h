#pragma once
// A piece of work against its baseline, measured so that the ratio stays steady on a busy machine:
// both run in turn in several rounds, the order swapped from round to round (neither side always finds
// what the other left in the caches), each timed by its wall time, by the process's CPU time (every
// thread, user and system: what the work itself cost, whatever else the machine runs) and, where the
// system lets a program count them, by the instructions the process ran in user space. The figures are
// the medians over the rounds; each ratio is the median of the rounds' own ratios, so that a slow
// spell of the machine that falls on one round moves neither side's figure.

#include <linux/perf_event.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <vector>

namespace tormelle::bench {

/// What one run of a piece of work cost.
struct Cost {
    double wallMs = 0;
    double cpuMs = 0;               ///< CPU time of the whole process, user and system
    double instructions = -1;       ///< user-space instructions of the process; -1 when not counted
    double pageFaults = 0;          ///< pages the process touched for the first time (minor faults)
};

/// The median of the values (0 when there are none).
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/// CPU milliseconds of the process so far, every thread, user and system time.
inline double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

/// Minor page faults of the process so far: each is a page of memory the process touched for the
/// first time since the system gave it (on a virtual machine one can cost tens of microseconds).
inline double ProcessPageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt);
}

/// CPU microseconds the machine takes for one page of memory that the process touches for the first
/// time, measured on a fresh mapping of `bytes`; -1 when it could not be measured. On a virtual
/// machine a page can cost a hundred times what it costs on a real one, and vary from minute to
/// minute: work that takes fresh memory swings with it.
inline double FreshPageMicroseconds(size_t bytes = size_t{8} << 20)
{
    void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED)
        return -1;
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const double f0 = ProcessPageFaults();
    const double c0 = ProcessCpuMs();
    for (size_t at = 0; at < bytes; at += page)
        static_cast<volatile char*>(map)[at] = 1;
    const double c1 = ProcessCpuMs();
    const double f1 = ProcessPageFaults();
    munmap(map, bytes);
    return f1 > f0 ? (c1 - c0) * 1000.0 / (f1 - f0) : -1;
}

/// Counts the user-space instructions of the calling thread and the threads it starts afterwards,
/// when the system allows it (a virtual machine often has no such counter, and a system may refuse
/// them to programs): Available() says so.
class InstructionCounter {
public:
    InstructionCounter()
    {
        perf_event_attr attr{};
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof attr;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        attr.inherit = 1;
        fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~InstructionCounter()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    InstructionCounter(const InstructionCounter&) = delete;
    InstructionCounter& operator=(const InstructionCounter&) = delete;

    bool Available() const { return fd_ >= 0; }
    /// The count so far; -1 when not counted.
    double Read() const
    {
        uint64_t count = 0;
        if (fd_ < 0 || read(fd_, &count, sizeof count) != static_cast<ssize_t>(sizeof count))
            return -1;
        return static_cast<double>(count);
    }

private:
    int fd_ = -1;
};

/// Runs `work` once and tells what it cost.
inline Cost Measure(const std::function<void()>& work, const InstructionCounter& counter)
{
    const double i0 = counter.Read();
    const double f0 = ProcessPageFaults();
    const double c0 = ProcessCpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    work();
    const auto t1 = std::chrono::steady_clock::now();
    const double c1 = ProcessCpuMs();
    const double f1 = ProcessPageFaults();
    const double i1 = counter.Read();
    Cost cost;
    cost.wallMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    cost.cpuMs = c1 - c0;
    cost.instructions = i0 < 0 || i1 < 0 ? -1 : i1 - i0;
    cost.pageFaults = f1 - f0;
    return cost;
}

/// The rounds of a piece of work against its baseline.
struct PairedRounds {
    std::vector<Cost> baseline;
    std::vector<Cost> work;

    int Rounds() const { return static_cast<int>(work.size()); }
    bool Counted() const { return !work.empty() && work.front().instructions >= 0; }

    /// The median of one figure of one side.
    static double MedianOf(const std::vector<Cost>& side, double Cost::*figure)
    {
        std::vector<double> values;
        for (const Cost& c : side)
            values.push_back(c.*figure);
        return Median(values);
    }
    /// Each round's ratio of one figure, work to baseline.
    std::vector<double> Ratios(double Cost::*figure) const
    {
        std::vector<double> ratios;
        for (size_t r = 0; r < work.size() && r < baseline.size(); ++r)
            if (baseline[r].*figure > 0)
                ratios.push_back(work[r].*figure / (baseline[r].*figure));
        return ratios;
    }
    /// The median of the rounds' ratios of one figure (0 when none could be formed).
    double Ratio(double Cost::*figure) const { return Median(Ratios(figure)); }
    double LowestRatio(double Cost::*figure) const
    {
        const auto r = Ratios(figure);
        return r.empty() ? 0 : *std::min_element(r.begin(), r.end());
    }
    double HighestRatio(double Cost::*figure) const
    {
        const auto r = Ratios(figure);
        return r.empty() ? 0 : *std::max_element(r.begin(), r.end());
    }
};

/// Measures `rounds` rounds: the baseline first in even rounds, the work first in odd ones. `prepare`
/// runs before each run of the work, untimed (what the user's state before it must be).
inline PairedRounds RunPairedRounds(int rounds, const std::function<void()>& baseline,
                                    const std::function<void()>& prepare, const std::function<void()>& work)
{
    const InstructionCounter counter;
    PairedRounds result;
    const auto runWork = [&] {
        if (prepare)
            prepare();
        result.work.push_back(Measure(work, counter));
    };
    for (int r = 0; r < rounds; ++r) {
        if (r % 2 == 0) {
            result.baseline.push_back(Measure(baseline, counter));
            runWork();
        } else {
            runWork();
            result.baseline.push_back(Measure(baseline, counter));
        }
    }
    return result;
}

}  // namespace tormelle::bench
