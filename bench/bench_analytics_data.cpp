// Analytics data access: decoding a ~1 MB analytics answer through the analytics key rule beside a
// plain parse of the same bytes, the stand-in simulator's summary and options of one app over
// 90 days and the 30-day summaries of a 50-app index, and the analytics home's route itself
// (GET analytics/apps of an account with 50 apps) on a stand-in in process, at a fixed day and
// at the real today, and for two such accounts read in turn.
//   build/bench/bench_analytics_data
#include "analytics/data/AnalyticsJSON.h"
#include "analytics/data/AnalyticsService.h"
#include "analytics/users/LiveRecords.h"
#include "core/Api.h"
#include "core/StandInServer.h"
#include "routes/AnalyticsModel.h"
#include "routes/AnalyticsStore.h"
#include "routes/Auth.h"
#include "routes/TrackedApps.h"
#include "support/LoadClient.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <mutex>

namespace {

struct DataBenchLiveEvent {
    qint64 id = 0;
    QString name;
    QString receivedAt;
    qint64 installId = 0;
    std::optional<QString> userId;
    QString platform;
    QString appVersion;
    QHash<QString, AnalyticsJSON> props;
    static auto jsonFields()
    {
        using E = DataBenchLiveEvent;
        return std::make_tuple(json::field("id", &E::id), json::field("name", &E::name), json::field("receivedAt", &E::receivedAt),
                               json::field("installId", &E::installId), json::field("userId", &E::userId), json::field("platform", &E::platform),
                               json::field("appVersion", &E::appVersion), json::field("props", &E::props, json::orDefault));
    }
};
struct DataBenchLiveAnswer {
    QList<DataBenchLiveEvent> events;
    QString serverTime;
    static auto jsonFields() { return std::make_tuple(json::field("events", &DataBenchLiveAnswer::events), json::field("serverTime", &DataBenchLiveAnswer::serverTime)); }
};

QByteArray makeLiveAnswer(qsizetype target)
{
    QByteArray out = "{\"server_time\":\"2024-03-10T12:00:00Z\",\"events\":[";
    int i = 0;
    while (out.size() < target) {
        if (i)
            out += ',';
        out += "{\"id\":" + QByteArray::number(100000 + i) + ",\"name\":\"onboarding_step\",\"received_at\":\"2024-03-10T11:59:" +
               QByteArray::number(10 + i % 50) + "Z\",\"install_id\":" + QByteArray::number(7000000 + i) +
               (i % 3 ? ",\"user_id\":\"user-" + QByteArray::number(i) + "\"" : QByteArray()) +
               ",\"platform\":\"ios\",\"app_version\":\"2.4.0\",\"props\":{\"step_name\":\"welcome\",\"step\":" + QByteArray::number(i % 5) +
               ",\"plan_tier\":\"pro\",\"nested_info\":{\"screen_id\":\"a1\",\"flags\":[true,false]}}}";
        ++i;
    }
    return out + "]}";
}

// The same events as the live report sends them, decoded into the app's own LiveReport.
QByteArray makeLiveReport(qsizetype target)
{
    QByteArray out = "{\"last_received_at\":\"2024-03-10T12:00:00Z\",\"rejections\":[],\"events\":[";
    int i = 0;
    while (out.size() < target) {
        if (i)
            out += ',';
        out += "{\"id\":" + QByteArray::number(100000 + i) + ",\"name\":\"onboarding_step\",\"at\":\"2024-03-10T11:59:" +
               QByteArray::number(10 + i % 50) + "Z\",\"install_row\":" + QByteArray::number(7000000 + i) +
               (i % 3 ? ",\"install\":\"user-" + QByteArray::number(i) + "\"" : QByteArray()) +
               ",\"platform\":\"ios\",\"version\":\"2.4.0\",\"debug\":false,\"props\":{\"step_name\":\"welcome\",\"step\":" +
               QByteArray::number(i % 5) + ",\"plan_tier\":\"pro\",\"nested_info\":{\"screen_id\":\"a1\",\"flags\":[true,false]}}}";
        ++i;
    }
    return out + "]}";
}

// An account of the stand-in with `apps` tracked apps, each with analytics on (every day of the
// history, nothing sampled); its token. `name` tells accounts apart.
std::string dataBenchIndexAccount(standin::Api &api, int apps, const QString &name = QStringLiteral("Index"))
{
    std::lock_guard guard(api.lock());
    standin::ensureAnalyticsSchema(api);
    standin::ensureTrackedAppsSchema(api);
    const qint64 user = standin::createUser(api, {.name = name, .email = name.toLower() + QStringLiteral("@example.test")});
    for (int i = 1; i <= apps; ++i) {
        api.db().exec(QStringLiteral("INSERT INTO tracked_apps(user_id, name, platform, store_id, country) VALUES(?, ?, ?, ?, 'us')"),
                      {user, QStringLiteral("Index App %1").arg(i, 2, 10, QLatin1Char('0')), i % 3 ? QStringLiteral("ios") : QStringLiteral("android"),
                       QStringLiteral("64530%1").arg(i, 5, 10, QLatin1Char('0'))});
        const qint64 inbox = standin::enableAnalytics(api, user, api.db().lastInsertId());
        // On since the history's first day: every day of it holds data.
        const QDate first = standin::analyticsToday(api).addDays(1 - standin::analytics::kHistoryDays);
        api.db().exec(QStringLiteral("UPDATE analytics_inboxes SET enabled_at = ? WHERE id = ?"),
                      {QDateTime(first, QTime(0, 0), Qt::UTC).toString(Qt::ISODate), inbox});
    }
    return api.issueToken(user).toStdString();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QByteArray answer = makeLiveAnswer(1 << 20);
    std::printf("answer: %lld bytes\n", qint64(answer.size()));
    const auto [plain, keyed] = bench::measureInTurns(
        15, [&] { QJsonDocument::fromJson(answer); }, [&] { AnalyticsService::decodeAnalytics<DataBenchLiveAnswer>(answer); });
    const bench::Stats wire = bench::measure(15, [&] { json::decode<DataBenchLiveAnswer>(answer, json::Keys::wire); });
    bench::detail("plain QJsonDocument parse of 1 MB", plain);
    bench::detail("1 MB into the same records, backend keys", wire);
    bench::detail("1 MB through the analytics key rule", keyed);
    // The live report as the app holds it (props a key/value list), from the same events.
    const QByteArray live = makeLiveReport(1 << 20);
    const auto [livePlain, liveKeyed] = bench::measureInTurns(
        15, [&] { QJsonDocument::fromJson(live); }, [&] { AnalyticsService::decodeAnalytics<LiveReport>(live); });
    bench::detail("plain QJsonDocument parse of the 1 MB live report", livePlain);
    bench::detail("1 MB live report into LiveReport, analytics key rule", liveKeyed);
    bench::figure("1 MB into records with a props hash, times a plain parse", keyed.median / plain.median, "x");
    bench::line("1 MB live report into records, times a plain parse (median)", liveKeyed.median / livePlain.median, "x", 2.0);

    using namespace standin::analytics;
    const QDate today(2024, 3, 10);
    const AppShape app{7, 1.0, {}, false, {}, {}, {}};
    const Filter ninety = Filter::fromQuery({}, today, 90);
    bench::report("summary + options, one app, 90 days (budget 50)", bench::measure(5, [&] {
                      summarize(app, ninety, today, 86399);
                      optionsFor(app, ninety, today, 86399);
                  }), 50);
    const Filter thirty = Filter::fromQuery({}, today, 30);
    bench::report("index of 50 apps, 30-day summaries (budget 200)", bench::measure(5, [&] {
                      for (int inbox = 1; inbox <= 50; ++inbox)
                          summarize(AppShape{inbox, 1.0, {}, false, {}, {}, {}}, thirty, today, 86399);
                  }), 200);
    // The same for apps none of whose days were counted before (each run other apps): what the
    // first read of a day costs, before the stand-in keeps its journeys for the next route.
    int firstApp = 1000;
    bench::report("index of 50 apps, 30-day summaries, first read (budget 200)", bench::measure(5, [&] {
                      for (int inbox = firstApp; inbox < firstApp + 50; ++inbox)
                          summarize(AppShape{inbox, 1.0, {}, false, {}, {}, {}}, thirty, today, 86399);
                      firstApp += 50;
                  }), 200);

    // The route itself, as the analytics home asks for it: the account's 50 apps with their
    // 30-day summaries and last events, at a fixed day and at the real today (what a person
    // using the demo meets; its figures move with the time of day).
    QTemporaryDir dir;
    standin::ServerOptions options;
    options.dataDir = dir.path();
    standin::StandInServer server(options);
    const std::string token = dataBenchIndexAccount(server.api(), 50);
    if (!server.start()) {
        std::fprintf(stderr, "cannot start the server\n");
        return 1;
    }
    testsupport::LoadClient client(server.port());
    const auto index = [&] {
        if (client.send("GET", "/api/v1/analytics/apps", {}, token) != 200)
            std::fprintf(stderr, "analytics/apps answered %s\n", client.lastBody().c_str());
    };
    server.api().setSetting(QStringLiteral("analytics.today"), QStringLiteral("2024-03-10"));
    index();  // the connection, the tables made once
    bench::report("GET analytics/apps, 50 apps, fixed day (budget 200)", bench::measure(5, index), 200);
    server.api().setSetting(QStringLiteral("analytics.today"), QString());
    bench::report("GET analytics/apps, 50 apps, real today (budget 200)", bench::measure(5, index), 200);

    // Two accounts of 50 apps each read in turn, each read the other account's after it, at a
    // recent fixed day (the demo's volume of installs, about 100,000 over the 30 days of each
    // account): what the stand-in keeps of one account's days must not cost the other its reads.
    const std::string other = dataBenchIndexAccount(server.api(), 50, QStringLiteral("Second"));
    const auto second = [&] {
        if (client.send("GET", "/api/v1/analytics/apps", {}, other) != 200)
            std::fprintf(stderr, "analytics/apps answered %s\n", client.lastBody().c_str());
    };
    server.api().setSetting(QStringLiteral("analytics.today"), QStringLiteral("2026-12-28"));
    index();
    second();
    bool first = true;
    bench::report("GET analytics/apps, two 50-app accounts in turn (budget 200)", bench::measure(10, [&] {
                      if (first)
                          index();
                      else
                          second();
                      first = !first;
                  }), 200);
    return 0;
}
