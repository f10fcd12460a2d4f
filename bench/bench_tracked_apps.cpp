// The tracked apps' heavy paths: one sync pass's history writes (50 app pages of 200 keywords,
// each keyword bringing a new day onto 400 stored days), the reads of that store, the 400-day
// prune, and sorting and filtering a roster of 2,000 apps.
//   build/bench/bench_tracked_apps
#include "apps/AppsRoster.h"
#include "history/HistoryStore.h"

#include <QDate>
#include <QTemporaryDir>

#include "BenchSupport.h"

namespace {

constexpr int kApps = 50;
constexpr int kKeywords = 200;
constexpr int kStoredDays = 400;
const QDate kToday(2026, 12, 15);

QDateTime now() { return QDateTime(kToday, QTime(12, 0), Qt::LocalTime); }

// The page of one app whose keywords each carry only the day `day`.
AppDetail pageOf(int app, const QDate &day)
{
    AppDetail d;
    d.trackedApp.id = app + 1;
    d.trackedApp.name = QStringLiteral("App %1").arg(app);
    d.trackedApp.country = QStringLiteral("us");
    for (int k = 0; k < kKeywords; ++k) {
        TrackedKeywordRow row;
        row.id = qint64(app) * 1000 + k;
        row.term = QStringLiteral("term %1").arg(k);
        row.country = QStringLiteral("us");
        row.current = (k * 7 + app) % 120 + 1;
        row.history = {RankPoint{row.current, day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T06:00:00Z")}};
        d.keywords.append(row);
    }
    return d;
}

// A store holding 400 days of every keyword of every app.
std::unique_ptr<HistoryStore> filledStore(const QTemporaryDir &dir, int apps = kApps)
{
    auto store = std::make_unique<HistoryStore>(HistoryStore::Options{dir.path(), QString(), now});
    for (int app = 0; app < apps; ++app) {
        AppDetail d = pageOf(app, kToday);
        for (TrackedKeywordRow &k : d.keywords) {
            k.history.clear();
            for (int back = kStoredDays; back >= 1; --back)
                k.history.append(RankPoint{k.current, kToday.addDays(-back).toString(QStringLiteral("yyyy-MM-dd"))});
        }
        store->save(d);
    }
    return store;
}

void BM_SyncPassHistoryWrites(benchmark::State &state)
{
    QTemporaryDir dir;
    auto store = filledStore(dir);
    int round = 0;
    for (auto _ : state) {
        // Each round brings another new day (one later than the last), like a daily pass. The
        // pages arrive decoded; only their saving is timed.
        state.PauseTiming();
        const QDate day = kToday.addDays(round++);
        QList<AppDetail> pages;
        for (int app = 0; app < kApps; ++app)
            pages.append(pageOf(app, day));
        state.ResumeTiming();
        for (const AppDetail &page : pages)
            store->save(page);
    }
    state.counters["app_saves"] = kApps;
    state.counters["rank_points"] = kApps * kKeywords;
}

void BM_Prune(benchmark::State &state)
{
    // A day later, one day of each of the app's 200 keywords falls out of the 400-day window.
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir fresh;
        filledStore(fresh, 1);
        const QDate later = kToday.addDays(1);
        HistoryStore next(HistoryStore::Options{fresh.path(), QString(), [later] { return QDateTime(later, QTime(12, 0), Qt::LocalTime); }});
        AppDetail empty;
        empty.trackedApp.id = 1;
        state.ResumeTiming();
        next.save(empty);  // one app's prune of 200 keywords × 1 day, plus its snapshot
    }
}

// The reads of a full store: one app's rank series (200 keywords × 400 days) and one keyword's
// dated ranks (the rank history sheet).
void BM_HistoryReads(benchmark::State &state)
{
    QTemporaryDir dir;
    auto store = filledStore(dir);
    int round = 0;
    for (auto _ : state) {
        const int app = round++ % kApps;
        if (state.range(0) == 0)
            benchmark::DoNotOptimize(store->rankHistory(app + 1));
        else
            benchmark::DoNotOptimize(store->keywordRankHistory(qint64(app) * 1000 + 17));
    }
}

QList<TrackedAppListItem> roster()
{
    QList<TrackedAppListItem> apps;
    for (int i = 0; i < 2000; ++i) {
        TrackedAppListItem a;
        a.id = i;
        a.name = QStringLiteral("App %1 %2").arg(QChar(u'A' + (i * 7) % 26)).arg(i);
        a.country = i % 3 ? QStringLiteral("us") : QStringLiteral("de");
        a.inTop10 = (i * 13) % 40;
        a.inTop50 = (i * 17) % 90;
        a.keywordsCount = (i * 31) % 300;
        a.lastCheckedAt = i % 11 ? RankCheckState::checked(QStringLiteral("t")) : RankCheckState::never();
        apps.append(a);
    }
    return apps;
}

void BM_RosterSortAndFilter(benchmark::State &state)
{
    const QList<TrackedAppListItem> apps = roster();
    const AppSortState sorts[] = {{AppSortField::name, true}, {AppSortField::top10, false}, {AppSortField::keywords, false}};
    const AppSortState sort = sorts[state.range(0)];
    for (auto _ : state) {
        auto shown = sortedApps(apps, QStringLiteral("us"), sort);
        benchmark::DoNotOptimize(shown);
    }
}

} // namespace

BENCHMARK(BM_SyncPassHistoryWrites)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_HistoryReads)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Prune)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RosterSortAndFilter)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
int main(int argc, char **argv)
{
    // The sync pass's writes and the prune run on the history's writer thread; the reads and the
    // roster's order are what a screen waits for.
    bench::googleLines(bench::runGoogle(argc, argv),
                       {{"BM_SyncPassHistoryWrites/iterations:5", 1000},
                        {"BM_HistoryReads/0/iterations:10", bench::kFrameMs},
                        {"BM_HistoryReads/1/iterations:10", bench::kFrameMs},
                        {"BM_Prune/iterations:3", 1000},
                        {"BM_RosterSortAndFilter/0", bench::kFrameMs},
                        {"BM_RosterSortAndFilter/1", bench::kFrameMs},
                        {"BM_RosterSortAndFilter/2", bench::kFrameMs}});
    return 0;
}
