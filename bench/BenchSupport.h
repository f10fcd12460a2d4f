#pragma once
// What the hand-timed benchmarks share: run a piece of work a number of times and print its median
// and worst time against the 16 ms frame budget.
#include <QElapsedTimer>
#include <QList>

#include <algorithm>
#include <cstdio>
#include <functional>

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

// One line: the name, the median and the worst run, and whether the median fits in a frame.
inline void report(const char *name, const Stats &s)
{
    std::printf("%-48s median %8.2f ms   worst %8.2f ms   %s\n", name, s.median, s.worst, s.median < 16 ? "ok (<16 ms)" : "OVER 16 ms");
}

} // namespace bench
