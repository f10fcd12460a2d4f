#pragma once
// What the benchmarks share: run a piece of work a number of times and print one line per budget,
// with the figure, the budget it is held to and "ok" or "OVER":
//
//   <name>  <median> ms  worst <worst> ms  budget <budget> ms  ok
//
// scripts/bench reads these lines (a name, two or more spaces, the figure; the line ends in "ok" or
// "OVER"). A figure without a budget (a part of a budgeted whole, a count) is printed by detail()
// or plain printf and is not counted.
#include <QElapsedTimer>
#include <QList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct Stats {
    double median = 0;
    double worst = 0;
};

inline Stats measure(int runs, const std::function<void()> &work)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.append(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.last()};
}

// Two pieces of work measured in turns (a, b, a, b, ...), for a figure that compares them: both
// meet the same state of the machine (its other load, the allocator's free lists), which one
// after the other they would not.
inline std::pair<Stats, Stats> measureInTurns(int runs, const std::function<void()> &a, const std::function<void()> &b)
{
    QList<double> times[2];
    for (int i = 0; i < runs; ++i) {
        for (int k = 0; k < 2; ++k) {
            QElapsedTimer t;
            t.start();
            (k == 0 ? a : b)();
            times[k].append(t.nsecsElapsed() / 1e6);
        }
    }
    Stats out[2];
    for (int k = 0; k < 2; ++k) {
        std::sort(times[k].begin(), times[k].end());
        out[k] = {times[k][times[k].size() / 2], times[k].last()};
    }
    return {out[0], out[1]};
}

// The frame: what a change on screen may take.
inline constexpr double kFrameMs = 16;

// A figure held to a budget in its own unit ("ms", "x" for a ratio); true when within it.
inline bool line(const char *name, double figure, const char *unit, double budget)
{
    const bool ok = figure <= budget;
    std::printf("%-64s  %9.2f %-2s %22s  budget %8.2f %-2s  %s\n", name, figure, unit, "", budget, unit, ok ? "ok" : "OVER");
    std::fflush(stdout);
    return ok;
}

// The median held to the budget; the worst run is shown beside it.
inline bool report(const char *name, const Stats &s, double budgetMs)
{
    const bool ok = s.median <= budgetMs;
    std::printf("%-64s  %9.2f ms   worst %9.2f ms  budget %8.2f ms  %s\n", name, s.median, s.worst, budgetMs, ok ? "ok" : "OVER");
    std::fflush(stdout);
    return ok;
}

// A figure that must reach a floor (a rate); true when it does.
inline bool lineAtLeast(const char *name, double figure, const char *unit, double floor)
{
    const bool ok = figure >= floor;
    std::printf("%-64s  %9.2f %-3s %21s  budget >= %6.0f %-3s  %s\n", name, figure, unit, "", floor, unit, ok ? "ok" : "OVER");
    std::fflush(stdout);
    return ok;
}

// The median held to a frame.
inline bool report(const char *name, const Stats &s)
{
    return report(name, s, kFrameMs);
}

// The worst run held to the budget (a wait the user meets every time, such as a keystroke).
inline bool reportWorst(const char *name, const Stats &s, double budgetMs)
{
    const bool ok = s.worst <= budgetMs;
    std::printf("%-64s  %9.2f ms   (worst; median %8.2f ms)  budget %8.2f ms  %s\n", name, s.worst, s.median, budgetMs, ok ? "ok" : "OVER");
    std::fflush(stdout);
    return ok;
}

// A part of a budgeted figure, shown for reading, held to nothing.
inline void detail(const char *name, const Stats &s)
{
    std::printf("%-64s  %9.2f ms   worst %9.2f ms\n", name, s.median, s.worst);
    std::fflush(stdout);
}

// A single figure shown for reading, held to nothing.
inline void figure(const char *name, double value, const char *unit)
{
    std::printf("%-64s  %9.2f %s\n", name, value, unit);
    std::fflush(stdout);
}

// Google Benchmark runs with their own table; runGoogle() answers each run's real time per
// iteration in milliseconds by its name ("BM_Name" or "BM_Name/arg"), for the budget lines.
class BudgetReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const double ms = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
            times[run.benchmark_name()] = ms;
        }
    }
    std::map<std::string, double> times;
};

inline std::map<std::string, double> runGoogle(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.times;
}

// The budget lines of a Google Benchmark run: each named run's time against its budget in ms
// (a run filtered out by --benchmark_filter has no line).
inline void googleLines(const std::map<std::string, double> &times, const std::vector<std::pair<const char *, double>> &budgetsMs)
{
    for (const auto &[name, budget] : budgetsMs) {
        if (const auto it = times.find(name); it != times.end())
            line(name, it->second, "ms", budget);
    }
}

} // namespace bench
