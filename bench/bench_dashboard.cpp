// The dashboard at scale: decoding and applying an answer of 500 apps, filtering the apps table
// per keystroke and ordering it by every column, the movers of 500 apps with 50 moves each, and
// the reach windows over 1,000 days. Prints the median of several runs of each.
#include "dashboard/DashboardRules.h"
#include "dashboard/DashboardViewModel.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/Keychain.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Times the dashboard's data work without a window: a generated answer is encoded once, then
// decoded and applied to the model, and the apps read back from the model feed the filter and sort
// timings. The movers and the reach windows run on their own generated data. Each timing goes
// through the same median helper, with the input built outside the clock, and nearly all are
// printed against the frame budget. The apply has to run before the apps are read.
double medianMs(const std::function<void()> &work, int runs = 15)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.append(double(t.nsecsElapsed()) / 1e6);
    }
    // With the default 15 runs the index is 7, the eighth shortest time, so a few slow runs do not
    // move the result. An even count gives the upper of the two middle times, and runs must be at
    // least 1 because at() needs an element.
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

// Each value follows from the loop index, so repeated runs measure the same data. The size of the
// answer grows with apps times moves.
DashboardResponse bigAnswer(int apps, int moves)
{
    DashboardResponse r;
    r.defaultCountry = QStringLiteral("us");
    r.storefronts = {Storefront{QStringLiteral("us"), QStringLiteral("United States")}};
    for (int i = 0; i < apps; ++i) {
        DashboardApp a;
        a.id = i + 1;
        // Of 500 apps, 72 are named Photo and the rest Budget. The word App puts a p in every
        // name, while ph occurs only in the Photo ones.
        a.name = QStringLiteral("App %1 %2").arg(i % 7 == 0 ? QStringLiteral("Photo") : QStringLiteral("Budget")).arg(i);
        a.iconUrl = QStringLiteral("https://img.example/%1.png").arg(i);
        a.country = i % 3 ? QStringLiteral("us") : QStringLiteral("gb");
        a.keywordsCount = 100 + i;
        a.lastCheckedAt = i % 9 == 0 ? RankCheckState::never() : RankCheckState::checked(QStringLiteral("2026-12-15T06:00:00Z"));
        // Runs through 0 to 22 out of order and repeats every 23 apps, so sorting by this column
        // meets many equal values. The line below stays 10 higher, at most 32, which is under the
        // keyword count of at least 100.
        a.inTop10 = (i * 7) % 23;
        a.inTop50 = a.inTop10 + 10;
        // Every fourth app, starting with the first, keeps the default, so the sort by impressions
        // also meets apps without a set value. The others are scattered: app 12 gets 95028, app 13
        // gets 2947.
        if (i % 4)
            a.impressions = (i * 7919) % 100000;
        a.impressionsSeries = QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
        a.visibilityDelta = (i % 11) - 5;
        a.visibilitySeries = {1, 2, 3, 4, 5, 6, 7};
        QList<AppMove> list;
        for (int m = 0; m < moves; ++m)
            list.append(AppMove{QStringLiteral("term %1").arg(m), 10 + m, 5 + (m * 3) % 40, (m * 13) % 21 - 10});
        a.moves = list;
        r.apps.append(a);
    }
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Each object is handed to the ones built after it, so this order lets the keychain, client
    // and auth store outlive the model.
    InMemoryKeychain keychain;
    APIClient client(QStringLiteral("http://127.0.0.1:9"), &keychain);
    AuthStore auth(client, keychain);
    DashboardViewModel model(client, auth);

    const DashboardResponse answer = bigAnswer(500, 4);
    const QByteArray wire = json::encode(answer, json::Keys::wire);
    // Only the first run applies to a new model. The later ones apply the same answer again, and
    // the median mostly reflects those.
    const double decodeApply = medianMs([&] { model.apply(APIClient::decode<DashboardResponse>(wire)); });
    std::printf("answer: %lld KB\n", (long long)(wire.size() / 1024));
    bench::line("decode + apply, 500 apps", decodeApply, "ms", bench::kFrameMs);
    // The distance to the figure above is roughly the cost of apply, only roughly because the two
    // medians come from separate runs.
    const double decodeOnly = medianMs([&] { APIClient::decode<DashboardResponse>(wire); });
    bench::figure("  of which decode", decodeOnly, "ms");

    const QList<DashboardApp> apps = model.apps();
    const QStringList keystrokes = {QStringLiteral("p"), QStringLiteral("ph"), QStringLiteral("pho"), QStringLiteral("phot"),
                                    QStringLiteral("photo")};
    // Holds the highest of the five medians, not the slowest single run.
    double worstFilter = 0;
    for (const QString &k : keystrokes)
        worstFilter = std::max(worstFilter, medianMs([&] {
            dashboardrules::filteredApps(apps, k, dashboardrules::AppSort{dashboardrules::AppSortField::impressions, false});
        }));
    bench::line("filter per keystroke by impressions, 500 apps (worst key)", worstFilter, "ms", bench::kFrameMs);

    for (auto field : {dashboardrules::AppSortField::name, dashboardrules::AppSortField::impressions,
                       dashboardrules::AppSortField::top10, dashboardrules::AppSortField::top50,
                       dashboardrules::AppSortField::vis}) {
        for (bool ascending : {true, false}) {
            // The query is empty for all ten combinations, so they differ only in field and
            // direction.
            const double ms = medianMs([&] { dashboardrules::filteredApps(apps, QString(), dashboardrules::AppSort{field, ascending}); });
            const QByteArray name = "sort by " + dashboardrules::rawValue(field).toUtf8() + (ascending ? " ascending" : " descending") + ", 500 apps";
            bench::line(name.constData(), ms, "ms", bench::kFrameMs);
        }
    }

    const QList<DashboardApp> moving = bigAnswer(500, 50).apps;
    const double movers = medianMs([&] { DashboardMover::collect(moving); });
    bench::line("movers, 500 apps x 50 moves", movers, "ms", bench::kFrameMs);

    QList<ReachPoint> series;
    QString day = QStringLiteral("2024-01-01");
    // The loop header moves the day on together with the index, one point per day. Every ninth
    // point, from the first on, has no last value.
    for (int d = 0; d < 1000; ++d, day = shiftDay(day, 1))
        series.append(ReachPoint{day, 1000 + d, 40 + d % 9, d % 9 ? std::optional<qint64>(300 + d % 50) : std::nullopt});
    for (ReachRange range : allReachRanges()) {
        const double ms = medianMs([&] {
            ReachWindows::compute(series, QStringLiteral("2024-01-01"), reachRangeDays(range));
            currentReachPoints(series, reachRangeDays(range));
        });
        const QByteArray name = "reach windows + current points, 1,000 days, " + rawValue(range).toUtf8();
        bench::line(name.constData(), ms, "ms", bench::kFrameMs);
    }
    return 0;
}
