// The tracked keyword table at scale (5,000 keywords: filtering, sorting by each column, a Shift
// range selection) and applying a loaded page of 200 keywords with 400 days of local history
// (the main-thread part: storing the payload, rebuilding the table, merging the rank history).
#include "BenchSupport.h"
#include "appdetail/AppDetailViewModel.h"
#include "appdetail/keywords/TrackedKeywordTableModel.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/Keychain.h"
#include "service/ResponseCache.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The history store's answer, ready at once: what the writer thread hands back.
class FixedHistory final : public AppDetailHistory {
public:
    // Filled by main before the second model is made, and empty for the first. Each read copies
    // it, whatever app id is asked for, and save drops its payload, so rounds don't build up
    // history.
    LocalAppHistory answer;
    QCoro::Task<LocalAppHistory> read(qint64) override { co_return answer; }
    QCoro::Task<void> save(AppDetail) override { co_return; }
};

// All values follow from the index, so each run filters and sorts the same data. Ids start at 1,
// which the history filled in main relies on.
AppDetail makeDetail(int count, int days)
{
    AppDetail d;
    d.trackedApp.id = 1;
    d.trackedApp.name = QStringLiteral("Bench");
    d.trackedApp.country = QStringLiteral("us");
    for (int i = 0; i < count; ++i) {
        TrackedKeywordRow k;
        k.id = i + 1;
        k.term = QStringLiteral("keyword %1 %2").arg(char('a' + i % 26)).arg(i);
        k.country = i % 3 ? QStringLiteral("us") : QStringLiteral("gb");
        // Every sixth keyword keeps no popularity, every seventh no difficulty and every fourth no
        // position, so filters and sorts also meet missing values. The multipliers scatter the
        // rest: popularity runs 37, 74, 10 for i = 1, 2, 3.
        if (i % 6)
            k.popularity = (i * 37) % 101;
        if (i % 7)
            k.difficulty = (i * 53) % 101;
        if (i % 4)
            k.current = 1 + (i * 17) % 200;
        k.inListing = i % 2 == 0;
        k.rankCheckedAt = RankCheckState::checked(QStringLiteral("2026-12-15T03:00:00Z"));
        // The payload holds at most 30 points a keyword, even when 400 days are asked for. The
        // longer history comes from FixedHistory.
        for (int day = 0; day < std::min(days, 30); ++day)
            k.history.append(RankPoint{1 + (i + day) % 150, QStringLiteral("2026-11-%1").arg(1 + day % 28, 2, 10, QLatin1Char('0'))});
        d.keywords.append(k);
    }
    return d;
}

using bench::measure;
using bench::report;

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorBench"));
    // Removes its folder when main returns, so the cache inside it lasts only for this run.
    QTemporaryDir dir;
    setCacheFolderForTesting(dir.filePath(QStringLiteral("cache")));
    // Declared before the client and the auth store that are given it, so it is destroyed after
    // them.
    InMemoryKeychain keychain;
    APIClient client(QStringLiteral("http://127.0.0.1:9"), &keychain);
    AuthStore auth(client, keychain);
    auto history = std::make_shared<FixedHistory>();

    {
        AppDetailViewModel model(1, client, auth, PollClock::system(), history);
        TrackedKeywordTableModel table(model);
        model.setDetail(makeDetail(5000, 30));
        // Runs what setDetail left in the event loop, to keep it out of the first timed round.
        QCoreApplication::processEvents();
        std::printf("tracked keyword table, 5,000 keywords\n");
        KeywordFilterState filter;
        filter.popMin = 30;
        filter.diffMax = 70;
        // A round is two changes, narrowing and then back to all 5,000 rows. The reset gives the
        // next round something to filter and leaves the full table for the measurements below.
        report("filter (popularity >= 30, difficulty <= 70)", measure(15, [&] {
                   table.setFilter(filter);
                   table.setFilter(KeywordFilterState{});
               }), bench::kFrameMs);
        using F = appdetail::KeywordSortField;
        const std::pair<const char *, F> fields[] = {{"sort by keyword", F::keyword}, {"sort by popularity", F::popularity},
                                                     {"sort by difficulty", F::difficulty}, {"sort by position", F::position}};
        // The copy field = field is there because C++17 lambdas can't capture a structured binding
        // by reference.
        for (const auto &[name, field] : fields)
            report(name, measure(15, [&, field = field] { table.setSort(appdetail::KeywordSort{field, true}); }), bench::kFrameMs);
        // Clearing first makes every round select from nothing. Rows 3 to 4990 are 4,988 with both
        // ends counted.
        report("shift range selection over 5,000 rows", measure(15, [&] {
                   table.clearSelection();
                   table.handleRowClick(3, Qt::ControlModifier);
                   table.handleRowClick(4990, Qt::ShiftModifier);
               }), bench::kFrameMs);
        // Copies the selection left by the last round above, so it has to run after it.
        report("copy of 5,000 selected terms", measure(15, [&] { (void)table.selectedTermsText(); }), bench::kFrameMs);
    }

    {
        std::printf("applying a page of 200 keywords with 400 days of local history\n");
        for (qint64 id = 1; id <= 200; ++id) {
            QList<int> positions;
            // Positions cycle through 1 to 120, shifted by the id: keyword 1 starts at 2, keyword
            // 119 at 120.
            for (int day = 0; day < 400; ++day)
                positions.append(1 + int((id + day) % 120));
            history->answer.rankPositions.insert(id, positions);
        }
        const AppDetail detail = makeDetail(200, 400);
        AppDetailViewModel model(1, client, auth, PollClock::system(), history);
        TrackedKeywordTableModel table(model);
        // Storing the payload and rebuilding the table, then the local history arriving.
        report("set the page payload (table rebuilt)", measure(20, [&] { model.setDetail(detail); }), bench::kFrameMs);
        // Each round sets the payload again before the event loop runs, so this figure includes
        // the work of the one above.
        report("local history applied (merge, table repaint)", measure(20, [&] {
                   model.setDetail(detail);
                   QCoreApplication::processEvents();
               }), bench::kFrameMs);
    }
    // Pending cache writes go to the folder in dir, so they must finish before main returns and
    // removes it.
    waitForCacheWritesForTesting();
    return 0;
}
