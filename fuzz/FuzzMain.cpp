// The libFuzzer entry points of the one fuzz executable. Each fuzz_<name>.cpp registers its
// target; the executable runs the target named by the name it is called by ("fuzz_<name>", a
// link the build makes beside it) or, called as itself, by QM_FUZZ_TARGET.
#include "FuzzKit.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

std::map<std::string, fuzzkit::Entry> &targets()
{
    static std::map<std::string, fuzzkit::Entry> all;
    return all;
}

fuzzkit::Entry selected = nullptr;

} // namespace

// ".../fuzz_<name>.cpp" registers "<name>".
fuzzkit::Registration::Registration(const char *sourceFile, Entry entry)
{
    std::string name = sourceFile;
    if (const auto slash = name.rfind('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (name.rfind("fuzz_", 0) == 0)
        name.erase(0, 5);
    if (const auto dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    targets()[name] = entry;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    std::string name = (*argv)[0];
    if (const auto slash = name.rfind('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (name.rfind("fuzz_", 0) == 0)
        name.erase(0, 5);
    else if (const char *chosen = std::getenv("QM_FUZZ_TARGET"))
        name = chosen;
    const auto it = targets().find(name);
    if (it == targets().end()) {
        std::fprintf(stderr, "fuzz: no target \"%s\"; run it as fuzz_<target> or with QM_FUZZ_TARGET=<target>. Targets:", name.c_str());
        for (const auto &[known, entry] : targets())
            std::fprintf(stderr, " %s", known.c_str());
        std::fprintf(stderr, "\n");
        std::exit(2);
    }
    selected = it->second;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    return selected(data, size);
}
