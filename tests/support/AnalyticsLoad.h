#pragma once
// Load on a running stand-in server over loopback: clients reading analytics reports of the demo
// apps back to back, beside clients researching keywords at their usual pace. Shared by the
// server's load benchmark; the figures show whether the reports hold up every other request.
#include <string>
#include <vector>

namespace standin {
class StandInServer;
}

namespace testsupport {

struct AnalyticsLoadOptions {
    int analysts = 40;      // clients reading reports, each its next as soon as one is answered
    int researchers = 20;   // clients asking for keywords, each once per period
    int periodMs = 100;
    int milliseconds = 5000;
};

struct AnalyticsLoadFigures {
    std::vector<double> keywordMs;   // latency of each keyword request
    std::vector<double> reportMs;    // latency of each report
    long ok = 0, clientErrors = 0, serverErrors = 0, failures = 0;
    double reportBytes = 0;          // summed size of the report answers
};

// Creates an account with the demo's analytics apps (today fixed, so every run computes the
// same reports) and returns its token; the report paths to read are filled in. Call before the
// server starts or while no request runs.
std::string prepareAnalyticsLoad(standin::StandInServer &server, std::vector<std::string> &reportPaths);
// Loads the started server; `researcherToken` may be any signed-in account.
AnalyticsLoadFigures runAnalyticsLoad(standin::StandInServer &server, const AnalyticsLoadOptions &options,
                                      const std::string &analyticsToken, const std::vector<std::string> &reportPaths,
                                      const std::string &researcherToken);

} // namespace testsupport
