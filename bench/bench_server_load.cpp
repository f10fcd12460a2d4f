// Load on the stand-in server, over loopback only: a sign-in storm (80 clients signing in again
// and again beside 80 researching keywords) for 20 seconds, then one keep-alive client alone,
// then 80 clients sending wrong passwords to PUT settings/password beside the 80 researchers (up
// to 10 seconds; keyword p99 <= 100 ms and health p50 <= 5 ms), one account's inbox list with one
// and with 200 accounts holding an inbox, then 40 clients reading analytics reports back to back
// (and using their inboxes between them) beside 20 researchers (up to 10 s), then 100 clients
// reading reports beside them, and another account reading one report at a time beside those
// (its p99 within twice its p99 alone).
// Reports latencies, statuses, lost writes, the single-client rate and, for the mixed load, the
// share of processor time the host kept back (steal); passes when keyword requests stay fast
// (p50 <= 5 ms, p99 <= 100 ms), nothing is lost, and beside the analytics clients the keyword
// p99 stays within twice that of the same researchers alone.
//
//   bench_server_load [seconds=20] [clients=160] [research period ms=100]
//
// Half the clients sign in, each its next sign-in as soon as the last one is answered. The other
// half send one keyword request per period (a person researching asks far less often), or at
// once when an answer came later than that; their requests fall evenly over the period.
//
// Not run by ctest (the server's tests run a shorter storm). Each client is a plain blocking
// HTTP/1.1 connection kept alive.
#include "core/Api.h"
#include "core/Db.h"
#include "core/StandInServer.h"
#include "support/AnalyticsLoad.h"
#include "support/LoadClient.h"
#include "support/SignInStorm.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
using testsupport::LoadClient;
using testsupport::percentile;

// The system's CPU time so far (/proc/stat's first line, in clock ticks): what this guest's
// processors ran and how long the host held them back while they had work ("steal").
struct ServerLoadCpuTicks {
    double busy = 0, steal = 0;
};

ServerLoadCpuTicks serverLoadCpuTicks()
{
    ServerLoadCpuTicks t;
    if (std::FILE *f = std::fopen("/proc/stat", "r")) {
        unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
        if (std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &user, &nice, &system, &idle, &iowait, &irq, &softirq, &steal) == 8) {
            t.busy = double(user + nice + system + irq + softirq);
            t.steal = double(steal);
        }
        std::fclose(f);
    }
    return t;
}

// Of the time this guest's processors had work during the stretches measured, the share the
// host gave to something else: on a shared host it rises with other guests' load, and beside
// the analytics clients, which keep more processors busy, it weighs on more requests.
struct ServerLoadSteal {
    ServerLoadCpuTicks during;  // summed over the stretches
    template <typename F>
    auto measure(F &&stretch)
    {
        const ServerLoadCpuTicks before = serverLoadCpuTicks();
        auto result = stretch();
        const ServerLoadCpuTicks after = serverLoadCpuTicks();
        during.busy += after.busy - before.busy;
        during.steal += after.steal - before.steal;
        return result;
    }
    double percent() const
    {
        const double wanted = during.busy + during.steal;
        return wanted > 0 ? 100.0 * during.steal / wanted : 0.0;
    }
};

// Adds the figures of one more stretch of a load to those of the earlier ones.
void addFigures(testsupport::AnalyticsLoadFigures &into, const testsupport::AnalyticsLoadFigures &more)
{
    into.keywordMs.insert(into.keywordMs.end(), more.keywordMs.begin(), more.keywordMs.end());
    into.reportMs.insert(into.reportMs.end(), more.reportMs.begin(), more.reportMs.end());
    into.inboxMs.insert(into.inboxMs.end(), more.inboxMs.begin(), more.inboxMs.end());
    into.ok += more.ok;
    into.clientErrors += more.clientErrors;
    into.serverErrors += more.serverErrors;
    into.failures += more.failures;
    into.reportBytes += more.reportBytes;
}

// Wrong passwords at the settings routes: each of `tokens` sends PUT settings/password with a
// wrong current password again and again, beside `researchers` asking for keywords once per
// period and a few health probes. What the researchers and the probes wait is what the checks'
// hashing costs everybody else.
struct ServerLoadPasswordFigures {
    std::vector<double> keywordMs, healthMs;
    long refused = 0, otherAnswers = 0;
};

ServerLoadPasswordFigures serverLoadWrongPasswords(int port, const std::vector<std::string> &tokens, const std::string &researcherToken,
                                                   int researchers, int periodMs, int milliseconds)
{
    ServerLoadPasswordFigures figures;
    std::mutex lock;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    const std::string wrong = R"({"current_password":"not-the-password","password":"new-pass-123","password_confirmation":"new-pass-123"})";
    for (const std::string &token : tokens)
        threads.emplace_back([&, token] {
            LoadClient client(port);
            while (!stop.load()) {
                const int status = client.send("PUT", "/api/v1/settings/password", wrong, token);
                std::lock_guard guard(lock);
                (status == 422 ? figures.refused : figures.otherAnswers) += 1;
            }
        });
    constexpr int kHealthProbes = 4;
    const auto start = Clock::now() + std::chrono::milliseconds(20);  // once the threads have started
    for (int c = 0; c < researchers + kHealthProbes; ++c)
        threads.emplace_back([&, c] {
            LoadClient client(port);
            const bool probe = c >= researchers;
            auto next = testsupport::firstRequestAt(start, c, researchers + kHealthProbes, periodMs);
            for (long n = 0; !stop.load(); ++n) {
                std::this_thread::sleep_until(next);
                next = std::max(next + std::chrono::milliseconds(periodMs), Clock::now());
                const auto t0 = Clock::now();
                const std::string body = R"({"terms":["term )" + std::to_string(c) + " " + std::to_string(n % 40) + R"("],"country":"us"})";
                const int status = probe ? client.send("GET", "/api/v1/health", {}, {})
                                         : client.send("POST", "/api/v1/keywords/resolve", body, researcherToken);
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                std::lock_guard guard(lock);
                (probe ? figures.healthMs : figures.keywordMs).push_back(ms);
                if (status != 200)
                    figures.otherAnswers += 1;
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    stop = true;
    for (auto &t : threads)
        t.join();
    return figures;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = std::clamp(argc > 1 ? std::atoi(argv[1]) : 20, 1, 120);
    const int clients = std::clamp(argc > 2 ? std::atoi(argv[2]) : 160, 2, 200);
    testsupport::StormOptions storm;
    storm.signers = clients / 2;
    storm.researchers = clients - storm.signers;
    storm.periodMs = std::clamp(argc > 3 ? std::atoi(argv[3]) : 100, 0, 10000);
    storm.milliseconds = seconds * 1000;

    QTemporaryDir dir;
    standin::ServerOptions options;
    options.dataDir = dir.path();
    standin::StandInServer server(options);
    const std::string researcherToken = testsupport::prepareSignInStorm(server, storm);
    testsupport::AnalyticsLoadAccounts accounts = testsupport::prepareAnalyticsLoad(server);
    const testsupport::OtherAnalyticsAccount otherAnalyst = testsupport::addOtherAnalyticsAccount(server);
    if (!server.start()) {
        std::fprintf(stderr, "cannot start the server\n");
        return 1;
    }
    const int port = server.port();
    std::printf("stand-in server on 127.0.0.1:%d; %d clients (%d signing in, %d researching every %d ms) for %d s\n",
                port, clients, storm.signers, storm.researchers, storm.periodMs, seconds);
    // The same researchers alone first: how fast the machine answers them without the storm
    // (the machine may be shared; this is the noise floor of the figures below).
    testsupport::StormOptions calm = storm;
    calm.signers = 0;
    calm.milliseconds = std::min(5000, storm.milliseconds);
    const testsupport::StormFigures quiet = testsupport::runSignInStorm(server, calm, researcherToken);
    std::printf("researchers alone: %zu keyword requests, p50 %.2f ms, p90 %.2f ms, p99 %.2f ms\n", quiet.keywordMs.size(),
                percentile(quiet.keywordMs, 0.5), percentile(quiet.keywordMs, 0.9), percentile(quiet.keywordMs, 0.99));

    const auto rows = [&](const char *table) {
        std::lock_guard guard(server.api().lock());
        return server.db().one(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(QLatin1String(table)))->value("n").toLongLong();
    };
    const long resolvesBefore = rows("keyword_resolve_requests");
    const long tokensBefore = rows("tokens");

    const testsupport::StormFigures tally = testsupport::runSignInStorm(server, storm, researcherToken);

    const long storedResolves = rows("keyword_resolve_requests") - resolvesBefore;
    const long storedTokens = rows("tokens") - tokensBefore;
    LoadClient probe(port);
    const bool up = probe.send("GET", "/api/v1/health", {}, {}) == 200;

    std::printf("keyword requests: %zu, p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms\n", tally.keywordMs.size(),
                percentile(tally.keywordMs, 0.5), percentile(tally.keywordMs, 0.9), percentile(tally.keywordMs, 0.99),
                percentile(tally.keywordMs, 1.0));
    std::printf("sign-ins: %zu, p50 %.1f ms, p99 %.1f ms\n", tally.signInMs.size(), percentile(tally.signInMs, 0.5),
                percentile(tally.signInMs, 0.99));
    std::printf("answers: %ld ok, %ld 4xx, %ld 5xx, %ld connection failures\n", tally.ok, tally.clientErrors,
                tally.serverErrors, tally.failures);
    std::printf("writes: %ld resolves answered, %ld stored; %ld sign-ins answered, %ld tokens stored\n", tally.resolvesAnswered,
                storedResolves, tally.signInsAnswered, storedTokens);
    std::printf("server up afterwards: %s\n", up ? "yes" : "NO");

    // One keep-alive client alone.
    LoadClient single(port);
    const std::string body = R"({"terms":["single"],"country":"us"})";
    long count = 0, bad = 0;
    const auto t0 = Clock::now();
    const auto until = t0 + std::chrono::seconds(std::min(seconds, 10));
    while (Clock::now() < until) {
        if (single.send("POST", "/api/v1/keywords/resolve", body, researcherToken) != 200)
            ++bad;
        ++count;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("one keep-alive client: %.0f requests/s (%ld requests, %ld not 200)\n", double(count) / elapsed, count, bad);

    // Wrong passwords at the settings routes, as many as the signers, beside the researchers.
    std::vector<std::string> passwordTokens;
    {
        std::lock_guard guard(server.api().lock());
        for (const auto &row : server.db().query(QStringLiteral("SELECT id FROM users WHERE email LIKE 'signer%' ORDER BY id")))
            passwordTokens.push_back(server.api().issueToken(row.value(QStringLiteral("id")).toLongLong()).toStdString());
    }
    const ServerLoadPasswordFigures wrong =
        serverLoadWrongPasswords(port, passwordTokens, researcherToken, storm.researchers, storm.periodMs, std::min(seconds, 10) * 1000);
    const double wrongKeywordP99 = percentile(wrong.keywordMs, 0.99);
    const double wrongHealthP50 = percentile(wrong.healthMs, 0.5);
    std::printf("wrong passwords (%zu clients, %ld refused, %ld other answers) beside %d researchers: keyword p50 %.2f ms, "
                "p99 %.2f ms; health p50 %.2f ms, p99 %.2f ms\n",
                passwordTokens.size(), wrong.refused, wrong.otherAnswers, storm.researchers, percentile(wrong.keywordMs, 0.5),
                wrongKeywordP99, wrongHealthP50, percentile(wrong.healthMs, 0.99));

    const bool wrongOk = (wrong.otherAnswers == 0) &
                         bench::line("keyword requests beside wrong passwords, p99", wrongKeywordP99, "ms", 100.0) &
                         bench::line("health beside wrong passwords, p50", wrongHealthP50, "ms", 5.0);

    bench::line("keyword requests under the storm, p50", percentile(tally.keywordMs, 0.5), "ms", 5.0);
    bench::line("keyword requests under the storm, p99", percentile(tally.keywordMs, 0.99), "ms", 100.0);
    bench::lineAtLeast("one keep-alive client", double(count) / elapsed, "r/s", 500.0);
    // One account's inbox list, as the only account with an inbox and then as one of 200: each
    // list reads that account's conversations alone, so it takes as long either way.
    const auto inboxList = [&] {
        LoadClient client(port);
        std::vector<double> ms;
        for (int i = 0; i < 200; ++i) {
            const auto start = Clock::now();
            if (client.send("GET", "/api/v1/inbox/threads?status=open", {}, accounts.inboxTokens.front()) != 200)
                return std::vector<double>{};
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        return ms;
    };
    const double listOne = percentile(inboxList(), 0.5);
    testsupport::addInboxAccounts(server, accounts, 200);
    const double listMany = percentile(inboxList(), 0.5);
    std::printf("GET inbox/threads, p50: %.2f ms with one account, %.2f ms with %zu\n", listOne, listMany, accounts.inboxTokens.size());
    const bool inboxOk = bench::line("GET inbox/threads with 200 accounts, times with one (p50)", listOne > 0 ? listMany / listOne : 99.0, "x", 2.0);

    // Analytics reports beside researchers: the same 20 researchers alone, and beside 40 clients
    // reading reports of the demo apps back to back (and listing, counting and answering their
    // own inboxes between them). The two take turns, ten stretches of a fifth of the run time
    // each: a stretch in which the machine is slower for reasons of its own (a shared host's other
    // guests) falls on both instead of on one of them, and each p99 rests on its 40 slowest of
    // some 4,000 requests rather than on one pause.
    constexpr int kTurns = 10;
    const int analyticsMs = std::min(seconds, 10) * 1000;
    testsupport::AnalyticsLoadOptions analytics;
    analytics.milliseconds = std::max(1000, analyticsMs / 5);
    analytics.periodMs = storm.periodMs;
    testsupport::AnalyticsLoadOptions researchersAlone = analytics;
    researchersAlone.analysts = 0;
    testsupport::AnalyticsLoadFigures alone;
    testsupport::AnalyticsLoadFigures beside;
    ServerLoadSteal aloneSteal, besideSteal;
    for (int turn = 0; turn < kTurns; ++turn) {
        addFigures(alone, aloneSteal.measure([&] { return testsupport::runAnalyticsLoad(server, researchersAlone, accounts, researcherToken); }));
        addFigures(beside, besideSteal.measure([&] { return testsupport::runAnalyticsLoad(server, analytics, accounts, researcherToken); }));
    }
    const double aloneP99 = percentile(alone.keywordMs, 0.99);
    const double besideP99 = percentile(beside.keywordMs, 0.99);
    std::printf("%d researchers alone: %zu keyword requests, p50 %.2f ms, p90 %.2f ms, p99 %.2f ms\n", analytics.researchers,
                alone.keywordMs.size(), percentile(alone.keywordMs, 0.5), percentile(alone.keywordMs, 0.9), aloneP99);
    std::printf("beside %d analytics clients: %zu keyword requests, p50 %.2f ms, p90 %.2f ms, p99 %.2f ms; %zu reports (%.0f kB each), p50 %.1f ms, p99 %.1f ms\n",
                analytics.analysts, beside.keywordMs.size(), percentile(beside.keywordMs, 0.5), percentile(beside.keywordMs, 0.9), besideP99, beside.reportMs.size(),
                beside.reportMs.empty() ? 0.0 : beside.reportBytes / double(beside.reportMs.size()) / 1000.0, percentile(beside.reportMs, 0.5),
                percentile(beside.reportMs, 0.99));
    std::printf("inbox requests beside them: %zu, p50 %.1f ms, p99 %.1f ms\n", beside.inboxMs.size(), percentile(beside.inboxMs, 0.5),
                percentile(beside.inboxMs, 0.99));
    std::printf("answers beside analytics: %ld ok, %ld 4xx, %ld 5xx, %ld connection failures\n", beside.ok, beside.clientErrors,
                beside.serverErrors, beside.failures);
    // Whether the host was busy while the two sides ran: with a tenth or more kept back, the
    // researchers alone answered at about twice their p99 on a quiet host. Read the ratio above
    // with it.
    std::printf("processor time the host kept back (steal): %.2f %% alone, %.2f %% beside the analytics clients\n", aloneSteal.percent(),
                besideSteal.percent());
    const bool analyticsOk = bench::line("keyword requests beside analytics clients, p99", besideP99, "ms", 2 * aloneP99);
    // A burst of reports: 100 clients reading reports back to back (no inbox), beside the same
    // researchers. The reports beyond the few the computation threads serve wait for their turn;
    // the researchers should not wait behind them.
    testsupport::AnalyticsLoadOptions burst = analytics;
    burst.analysts = 100;
    burst.milliseconds = analyticsMs;
    testsupport::AnalyticsLoadAccounts reportsOnly = accounts;
    reportsOnly.inboxTokens.clear();
    // Beside them, another account reading one report at a time: the accounts take turns for
    // the report and computation threads, so it waits for a turn, not for the other's burst.
    // Its reports alone first, as the floor.
    const auto otherReports = [&](const std::atomic<bool> &stop, int most) {
        LoadClient client(port);
        std::vector<double> ms;
        for (int i = 0; i < most && !stop.load(); ++i) {
            const auto start = Clock::now();
            if (client.send("GET", otherAnalyst.reportPath, {}, otherAnalyst.token) != 200)
                return std::vector<double>{};
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        return ms;
    };
    const std::atomic<bool> never{false};
    const std::vector<double> otherAlone = otherReports(never, 100);
    const double otherAloneP50 = percentile(otherAlone, 0.5);
    const double otherAloneP99 = percentile(otherAlone, 0.99);
    std::atomic<bool> burstOver{false};
    std::vector<double> otherBeside;
    std::thread otherClient([&] { otherBeside = otherReports(burstOver, 100000); });
    const testsupport::AnalyticsLoadFigures reports = testsupport::runAnalyticsLoad(server, burst, reportsOnly, researcherToken);
    burstOver = true;
    otherClient.join();
    const double otherBesideP50 = percentile(otherBeside, 0.5);
    const double otherBesideP99 = percentile(otherBeside, 0.99);
    std::printf("another account's report: p50 %.1f ms alone, %.1f ms beside the %d report clients; p99 %.1f ms alone, %.1f ms beside (%zu reports)\n",
                otherAloneP50, otherBesideP50, burst.analysts, otherAloneP99, otherBesideP99, otherBeside.size());
    std::printf("beside %d clients reading reports: keyword p50 %.2f ms, p99 %.2f ms; %zu reports, p50 %.1f ms; %ld 4xx, %ld 5xx, %ld failures\n",
                burst.analysts, percentile(reports.keywordMs, 0.5), percentile(reports.keywordMs, 0.99), reports.reportMs.size(),
                percentile(reports.reportMs, 0.5), reports.clientErrors, reports.serverErrors, reports.failures);
    // Held to the storm's median: the reports beyond the computation threads wait on a lane of
    // their own, so a keyword request beside them is answered as soon as alone.
    const bool burstOk = bench::line("keyword requests beside 100 report clients, p50", percentile(reports.keywordMs, 0.5), "ms", 5.0);
    // With one queue for every account it waited some 600 times as long as its report alone.
    const bool otherOk = !otherBeside.empty() && !otherAlone.empty() &&
                         bench::line("another account's report beside 100 report clients, p50", otherBesideP50, "ms", 100.0) &
                         // With one computation thread on a small machine, its report waited for the
                         // other account's running one: seven or eight times its p99 alone on 2 cores.
                         // One thread is always left to the other accounts now.
                         bench::line("another account's report beside 100 report clients, p99, times alone", otherBesideP99 / otherAloneP99, "x", 2.0);

    const bool pass = wrongOk && tally.serverErrors == 0 && tally.failures == 0 && up && storedResolves == tally.resolvesAnswered &&
                      storedTokens == tally.signInsAnswered && percentile(tally.keywordMs, 0.5) <= 5.0 &&
                      percentile(tally.keywordMs, 0.99) <= 100.0 && double(count) / elapsed >= 500.0 && analyticsOk &&
                      beside.serverErrors == 0 && beside.clientErrors == 0 && beside.failures == 0 && inboxOk && burstOk &&
                      reports.serverErrors == 0 && reports.clientErrors == 0 && reports.failures == 0 && otherOk;
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    server.stop();
    return pass ? 0 : 1;
}
