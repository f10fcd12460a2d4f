// main() of qm_bench: runs the benchmark named by the name it was called by ("bench_<name>", a
// link the build makes beside it) or, called as qm_bench, by its first argument.
#include "BenchRunner.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct BenchEntry {
    qmbench::Main main;
    std::vector<benchmark::internal::Benchmark *> deferred;
};

std::map<std::string, BenchEntry> &benches()
{
    static std::map<std::string, BenchEntry> all;
    return all;
}

std::string benchName(std::string name)
{
    if (const auto slash = name.rfind('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (name.rfind("bench_", 0) == 0)
        name.erase(0, 6);
    return name;
}

} // namespace

bool qmbench::registerBench(const char *name, Main main)
{
    benches()[name].main = std::move(main);
    return true;
}

benchmark::internal::Benchmark *qmbench::defer(const char *name, benchmark::internal::Benchmark *benchmark)
{
    benches()[name].deferred.push_back(benchmark);
    return benchmark;
}

int main(int argc, char **argv)
{
    std::string name = benchName(argv[0]);
    const bool byLink = name != "qm_bench";
    if (!byLink) {
        const bool list = argc >= 2 && std::string(argv[1]) == "--list";
        if (argc < 2 || list) {
            if (!list)
                std::fprintf(stderr, "usage: qm_bench <benchmark> [arguments] (or bench_<benchmark> [arguments])\n");
            for (const auto &[known, entry] : benches())
                std::fprintf(list ? stdout : stderr, "%s\n", known.c_str());
            return list ? 0 : 2;
        }
        name = benchName(argv[1]);
    }
    const auto it = benches().find(name);
    if (it == benches().end() || !it->second.main) {
        std::fprintf(stderr, "qm_bench: no benchmark \"%s\" (qm_bench --list names them)\n", name.c_str());
        return 2;
    }
    for (auto *b : it->second.deferred)
        benchmark::internal::RegisterBenchmarkInternal(b);
    if (!byLink) {
        // The benchmark sees its own arguments after the program name.
        argv[1] = argv[0];
        return it->second.main(argc - 1, argv + 1);
    }
    return it->second.main(argc, argv);
}
