// main() of an area's test executable.
//
//   <exe> <name> [QtTest options]   runs one class (by file short name or class name)
//   <exe> --list                    lists "name ClassName" per line
//   <exe> [QtTest options]          runs every class, each in a process of its own
//
// However it is started, a test never reaches the user's own folders. scripts/test gives the run
// a throw-away home (data, settings, cache and runtime folders) and a private session bus with a
// keyring of its own; started any other way (ctest in the build folder, the executable by hand),
// the runner gives the test a home of its own in a temporary folder, removed when it ends, and no
// session bus, so that no keyring of the user's is reached (the keyring test is then skipped).
#include "runner/TestRunner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace qmtest {
namespace {

struct Entry {
    std::string name;
    std::string className;
    ClassMain run;
};

std::vector<Entry> &registry()
{
    static std::vector<Entry> entries;
    return entries;
}

const Entry *find(const char *wanted)
{
    for (const Entry &e : registry())
        if (e.name == wanted || e.className == wanted)
            return &e;
    return nullptr;
}

void sortRegistry()
{
    std::sort(registry().begin(), registry().end(),
              [](const Entry &a, const Entry &b) { return a.name < b.name; });
}

int runInChild(const char *self, const Entry &e, int argc, char **argv)
{
    std::vector<char *> args;
    args.push_back(const_cast<char *>(self));
    args.push_back(const_cast<char *>(e.name.c_str()));
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, args.data(), environ) != 0) {
        std::fprintf(stderr, "could not start %s for %s\n", self, e.name.c_str());
        return 1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    std::remove(path);
    return 0;
}

// The test's own home, made when neither scripts/test nor a runner above this one gave it one.
class OwnHome {
public:
    OwnHome()
    {
        if (std::getenv("QM_IN_TEST_SESSION") || std::getenv("QM_TEST_HOME"))
            return;
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quenmoor-test-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::fprintf(stderr, "could not make a home for the test in %s\n", pattern.c_str());
            std::exit(1);
        }
        m_home = pattern;
        const std::pair<const char *, const char *> folders[] = {{"XDG_DATA_HOME", "/data"},  {"XDG_CONFIG_HOME", "/config"},
                                                                 {"XDG_CACHE_HOME", "/cache"}, {"XDG_STATE_HOME", "/state"},
                                                                 {"XDG_RUNTIME_DIR", "/run"},  {"HOME", "/home"}};
        for (const auto &[name, folder] : folders) {
            const std::string path = m_home + folder;
            mkdir(path.c_str(), 0700);
            setenv(name, path.c_str(), 1);
        }
        // A bus address where nothing listens: the user's session bus (and keyring) stays out of reach.
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + m_home + "/run/no-session-bus").c_str(), 1);
        setenv("QM_TEST_HOME", m_home.c_str(), 1);
    }
    ~OwnHome()
    {
        if (!m_home.empty())
            nftw(m_home.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    OwnHome(const OwnHome &) = delete;
    OwnHome &operator=(const OwnHome &) = delete;

private:
    std::string m_home;
};

} // namespace

bool registerClass(const char *name, const char *className, ClassMain run)
{
    registry().push_back({name, className, run});
    return true;
}

} // namespace qmtest

int main(int argc, char **argv)
{
    using namespace qmtest;
    sortRegistry();
    const OwnHome home;
    if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const Entry &e : registry())
            std::printf("%s %s\n", e.name.c_str(), e.className.c_str());
        return 0;
    }
    if (argc >= 2 && argv[1][0] != '-') {
        const Entry *e = find(argv[1]);
        if (!e) {
            std::fprintf(stderr, "no test class named \"%s\"; this executable has:\n", argv[1]);
            for (const Entry &x : registry())
                std::fprintf(stderr, "  %s (%s)\n", x.name.c_str(), x.className.c_str());
            return 2;
        }
        // The class sees the command line it would have had as an executable of its own.
        argv[1] = argv[0];
        return e->run(argc - 1, argv + 1);
    }
    int failed = 0;
    for (const Entry &e : registry()) {
        if (runInChild(argv[0], e, argc, argv) != 0) {
            std::fprintf(stderr, "FAILED: %s (%s)\n", e.name.c_str(), e.className.c_str());
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
