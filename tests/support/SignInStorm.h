#pragma once
// Load on a running stand-in server over loopback: clients that sign in again and again beside
// clients researching keywords, for a bounded time. Shared by the server's tests and its load
// benchmark.
#include <string>
#include <vector>

namespace standin {
class StandInServer;
}

namespace testsupport {

struct StormOptions {
    int signers = 80;       // clients signing in, each its next sign-in as soon as one is answered
    int researchers = 80;   // clients asking for keywords, each once per period
    int periodMs = 100;     // or at once when an answer came later than that
    int milliseconds = 3000;
};

struct StormFigures {
    std::vector<double> keywordMs;  // latency of each keyword request
    std::vector<double> signInMs;   // latency of each sign-in
    long ok = 0, clientErrors = 0, serverErrors = 0, failures = 0;
    long resolvesAnswered = 0, signInsAnswered = 0;  // 2xx keyword writes, sign-ins that got a token
};

// Creates the accounts (before the server starts, or while no request runs) and returns the
// researchers' token. Then runSignInStorm() loads the started server and returns what the
// clients saw.
std::string prepareSignInStorm(standin::StandInServer &server, const StormOptions &options);
StormFigures runSignInStorm(standin::StandInServer &server, const StormOptions &options, const std::string &researcherToken);

} // namespace testsupport
