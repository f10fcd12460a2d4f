#pragma once
// The one benchmark executable: each bench_<name>.cpp is compiled as a benchmark of qm_bench
// (cmake/BenchUnit.cpp.in renames its main() and registers it under <name>), and the build puts
// a link "bench_<name>" to qm_bench beside it that runs that benchmark alone. Google Benchmark
// registrations (BENCHMARK(...)) are held per benchmark and registered only for the one that runs.
#include <benchmark/benchmark.h>

#include <functional>

namespace qmbench {

using Main = std::function<int(int, char **)>;

inline Main entry(int (*main)(int, char **))
{
    return main;
}

inline Main entry(int (*main)())
{
    return [main](int, char **) { return main(); };
}

bool registerBench(const char *name, Main main);
benchmark::internal::Benchmark *defer(const char *name, benchmark::internal::Benchmark *benchmark);

} // namespace qmbench
