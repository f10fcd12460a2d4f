#pragma once
// Load on a running stand-in server over loopback: clients reading analytics reports of the demo
// apps back to back, and listing, counting and answering their own feedback inbox between them,
// beside clients researching keywords at their usual pace. Shared by the server's load
// benchmark; the figures show whether the reports and the inboxes hold up every other request.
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
    std::vector<double> inboxMs;     // latency of each inbox request (list, unread count, reply)
    long ok = 0, clientErrors = 0, serverErrors = 0, failures = 0;
    double reportBytes = 0;          // summed size of the report answers
};

struct AnalyticsLoadAccounts {
    std::string analyticsToken;            // the account with the demo's analytics apps
    std::vector<std::string> reportPaths;  // the reports the analysts read
    std::vector<std::string> inboxTokens;  // accounts with a feedback inbox of 90 conversations each
};

// Creates an account with the demo's analytics apps (today fixed, so every run computes the
// same reports) and one account with a feedback inbox. Call before the server starts or while
// no request runs.
AnalyticsLoadAccounts prepareAnalyticsLoad(standin::StandInServer &server);
// An account of its own with the demo's analytics apps: its token and the path of the events
// report of one of its apps (another account's report beside the first one's). Call while no
// request runs.
struct OtherAnalyticsAccount {
    std::string token;
    std::string reportPath;
};
OtherAnalyticsAccount addOtherAnalyticsAccount(standin::StandInServer &server);
// Adds accounts with an inbox of their own (a copy of the first one's) until there are `count`.
void addInboxAccounts(standin::StandInServer &server, AnalyticsLoadAccounts &accounts, int count);
// Loads the started server; `researcherToken` may be any signed-in account. Analyst c uses the
// inbox account c (modulo their number).
AnalyticsLoadFigures runAnalyticsLoad(standin::StandInServer &server, const AnalyticsLoadOptions &options,
                                      const AnalyticsLoadAccounts &accounts, const std::string &researcherToken);

} // namespace testsupport
