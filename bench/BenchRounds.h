#pragma once
// Alternated rounds of a measure and its reference with the best and the median of each: the
// median is what a user meets on a busy machine, the best what the code can do.
//
// The number of rounds is ZEL_BENCH_ROUNDS when set (at least 3), else `runs`.

#include "BenchCommon.h"

#include <algorithm>
#include <vector>

namespace zel::bench {

inline int benchRounds(int runs)
{
    const int set = qEnvironmentVariableIntValue("ZEL_BENCH_ROUNDS");
    return set >= 3 ? set : runs;
}

inline double medianOf(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The times of one side of a comparison, round by round.
struct Rounds {
    std::vector<double> wall, cpu;
    void add(const Timing& t)
    {
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
    }
    bool empty() const { return wall.empty(); }
    double best() const { return wall.empty() ? 0 : *std::min_element(wall.begin(), wall.end()); }
    double median() const { return medianOf(wall); }
    double bestCpu() const { return cpu.empty() ? 0 : *std::min_element(cpu.begin(), cpu.end()); }
    double medianCpu() const { return medianOf(cpu); }
};

struct RoundsComparison {
    Rounds reference, measured;
    double bestRatio() const { return measured.best() / reference.best(); }
    double medianRatio() const { return measured.median() / reference.median(); }
    double bestCpuRatio() const { return measured.bestCpu() / reference.bestCpu(); }
    double medianCpuRatio() const { return measured.medianCpu() / reference.medianCpu(); }
};

inline RoundsComparison alternatingRounds(int runs, const std::function<Timing(int run)>& reference,
                                          const std::function<Timing(int run)>& measured)
{
    RoundsComparison c;
    for (int r = 0; r < benchRounds(runs); ++r) {
        c.reference.add(reference(r));
        c.measured.add(measured(r));
    }
    return c;
}

// "best 1.234 s, median 1.300 s"
inline void printRounds(const char* what, const Rounds& r)
{
    std::printf("%s: best %.3f s, median %.3f s (CPU best %.3f s, median %.3f s; %zu rounds)\n", what, r.best(),
                r.median(), r.bestCpu(), r.medianCpu(), r.wall.size());
}

// An empty `goal` leaves the goal out.
inline void printRatio(const char* what, const Rounds& measured, const Rounds& reference, const char* goal)
{
    std::printf("ratio %s: best %.2f, median %.2f%s%s%s; of CPU time: best %.2f, median %.2f\n", what,
                measured.best() / reference.best(), measured.median() / reference.median(), *goal ? " (goal " : "",
                goal, *goal ? ")" : "", measured.bestCpu() / reference.bestCpu(),
                measured.medianCpu() / reference.medianCpu());
}

} // namespace zel::bench
