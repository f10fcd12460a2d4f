#include "support/AnalyticsLoad.h"

#include "core/Api.h"
#include "core/StandInServer.h"
#include "routes/AnalyticsStore.h"
#include "routes/Auth.h"
#include "support/LoadClient.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace testsupport {

std::string prepareAnalyticsLoad(standin::StandInServer &server, std::vector<std::string> &reportPaths)
{
    standin::Api &api = server.api();
    api.setSetting(QStringLiteral("analytics.today"), QStringLiteral("2024-03-10"));
    std::lock_guard guard(api.lock());
    standin::NewUser analyst;
    analyst.name = QStringLiteral("Analyst");
    analyst.email = QStringLiteral("analyst@example.com");
    const qint64 user = standin::createUser(api, analyst);
    standin::seedAnalyticsDemo(api, user);
    // What the analytics screens ask for, over the apps with data: a month, a quarter, a filter.
    static const char *const kReports[] = {
        "events", "events?from=2023-12-12&to=2024-03-10", "activity", "funnel", "funnel?platform=ios", "compare?dimension=variant",
        "retention", "paywall", "paths?event=onboarding_start", "events/adoption", "installs", "options", "header", "alerts"};
    for (const standin::Row &inbox : api.db().query(QStringLiteral("SELECT id FROM analytics_inboxes WHERE user_id = ? AND enabled = 1"
                                                                   " AND no_events = 0 ORDER BY id"),
                                                    {user}))
        for (const char *report : kReports)
            reportPaths.push_back("/api/v1/analytics/" + std::to_string(inbox.value(QStringLiteral("id")).toLongLong()) + "/" + report);
    return api.issueToken(user).toStdString();
}

AnalyticsLoadFigures runAnalyticsLoad(standin::StandInServer &server, const AnalyticsLoadOptions &options,
                                      const std::string &analyticsToken, const std::vector<std::string> &reportPaths,
                                      const std::string &researcherToken)
{
    using Clock = std::chrono::steady_clock;
    const int port = server.port();
    AnalyticsLoadFigures figures;
    std::mutex lock;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    const int clients = options.analysts + options.researchers;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            LoadClient client(port);
            const bool analyst = c < options.analysts;
            size_t n = size_t(c) * 7;  // the analysts start at different reports
            auto next = Clock::now();
            while (!stop.load()) {
                if (!analyst) {
                    std::this_thread::sleep_until(next);
                    if (stop.load())
                        break;
                    next = std::max(next + std::chrono::milliseconds(options.periodMs), Clock::now());
                }
                const auto t0 = Clock::now();
                int status = 0;
                if (analyst) {
                    status = reportPaths.empty() ? 0 : client.send("GET", reportPaths[n % reportPaths.size()], {}, analyticsToken);
                } else {
                    const std::string body = "{\"terms\":[\"term " + std::to_string(c) + " " + std::to_string(n % 40) + "\"],\"country\":\"us\"}";
                    status = client.send("POST", "/api/v1/keywords/resolve", body, researcherToken);
                }
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                ++n;
                std::lock_guard guard(lock);
                (analyst ? figures.reportMs : figures.keywordMs).push_back(ms);
                if (analyst)
                    figures.reportBytes += double(client.lastBody().size());
                if (status == 0)
                    ++figures.failures;
                else if (status >= 500)
                    ++figures.serverErrors;
                else if (status >= 400)
                    ++figures.clientErrors;
                else
                    ++figures.ok;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(options.milliseconds));
    stop = true;
    for (auto &t : threads)
        t.join();
    return figures;
}

} // namespace testsupport
