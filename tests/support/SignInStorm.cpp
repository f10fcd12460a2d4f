#include "support/SignInStorm.h"

#include "core/Api.h"
#include "core/StandInServer.h"
#include "routes/Auth.h"
#include "support/LoadClient.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *kStormPassword = "storm-password-1";

// Cuts the token out of the raw JSON text; empty when the key is absent. The marker is 9
// characters long: in {"token":"ab"} it is found at 1, so the value starts at 10 and ends before
// the quote at 12.
std::string tokenFrom(const std::string &body)
{
    const auto p = body.find("\"token\":\"");
    if (p == std::string::npos)
        return {};
    const auto start = p + 9;
    return body.substr(start, body.find('"', start) - start);
}

} // namespace

std::string prepareSignInStorm(standin::StandInServer &server, const StormOptions &options)
{
    standin::Api &api = server.api();
    api.setSetting(QStringLiteral("keywords.pending_ms"), QStringLiteral("0"));
    std::lock_guard guard(api.lock());
    // The signers share one password, hashed once: each of their sign-ins still checks it at the
    // server's full cost, which is what the storm is about, without a slow hash per account here.
    const QString hash = standin::hashPassword(QString::fromLatin1(kStormPassword), api.passwordHashIterations());
    for (int i = 0; i < options.signers; ++i)
        standin::createUser(api, {.name = QStringLiteral("Signer %1").arg(i),
                                  .email = QStringLiteral("signer%1@example.com").arg(i),
                                  .passwordHash = hash});
    // Researchers only present a token, so one account without a password serves all of them.
    const qint64 researcher = standin::createUser(api, {.name = QStringLiteral("R"), .email = QStringLiteral("r@example.com")});
    return api.issueToken(researcher).toStdString();
}

StormFigures runSignInStorm(standin::StandInServer &server, const StormOptions &options, const std::string &token)
{
    const int port = server.port();
    StormFigures figures;
    std::mutex lock;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    const int clients = options.signers + options.researchers;
    const auto start = Clock::now() + std::chrono::milliseconds(20);  // once the threads have started
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            LoadClient client(port);
            const bool signer = c < options.signers;
            long n = 0;
            auto next = signer ? start : firstRequestAt(start, c - options.signers, options.researchers, options.periodMs);
            while (!stop.load()) {
                if (!signer) {
                    std::this_thread::sleep_until(next);
                    if (stop.load())
                        break;
                    // Set before sending, so the answer time doesn't stretch the period. With 100
                    // ms, a request sent at 0 and answered at 250 is followed at once by another,
                    // and the due time becomes max(200, 250) = 250: missed turns don't pile up
                    // into a burst.
                    next = std::max(next + std::chrono::milliseconds(options.periodMs), Clock::now());
                }
                const auto t0 = Clock::now();
                int status = 0;
                if (signer) {
                    const std::string body = "{\"email\":\"signer" + std::to_string(c) + "@example.com\",\"password\":\"" +
                                             std::string(kStormPassword) + "\",\"device_name\":\"load\"}";
                    status = client.send("POST", "/api/v1/auth/login", body, {});
                } else {
                    // Each client cycles through 40 terms of its own, from "term 80 0" to "term 80
                    // 39" for client 80.
                    const std::string term = "term " + std::to_string(c) + " " + std::to_string(n % 40);
                    const std::string body = "{\"terms\":[\"" + term + "\",\"what is ?\"],\"country\":\"us\",\"log\":true}";
                    status = client.send("POST", "/api/v1/keywords/resolve", body, token);
                }
                // Taken before the lock, so waiting for other threads' bookkeeping doesn't count
                // as latency.
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                ++n;
                std::lock_guard guard(lock);
                (signer ? figures.signInMs : figures.keywordMs).push_back(ms);
                if (status == 0) {
                    ++figures.failures;
                } else if (status >= 500) {
                    ++figures.serverErrors;
                } else if (status >= 400) {
                    ++figures.clientErrors;
                } else {
                    ++figures.ok;
                    // A sign-in answered without a token still counts as ok, but not as answered.
                    if (signer && !tokenFrom(client.lastBody()).empty())
                        ++figures.signInsAnswered;
                    else if (!signer)
                        ++figures.resolvesAnswered;
                }
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(options.milliseconds));
    stop = true;
    // The threads use this function's locals by reference, so they must end before it returns;
    // requests under way are finished and counted.
    for (auto &t : threads)
        t.join();
    return figures;
}

} // namespace testsupport
