// Keyword research at scale: the results table model over 10,000 terms (merging an answer of 100
// results, recomputing verdicts, sorting by every column, filtering), and resolving 1,000 pasted
// terms end to end against the in-process server.
#include "BenchSupport.h"
#include "keywords/research/KeywordResearchViewModel.h"
#include "keywords/research/KeywordResultsModel.h"
#include "keywords/research/VerdictBadge.h"
#include "routes/Auth.h"
#include "core/Api.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/ResponseCache.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <coroutine>
#include <cstdio>
#include <functional>
#include <mutex>

namespace {

// The loops never wake: the benchmark measures the table, not the polls.
class StillClock final : public PollClock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    // suspend_always suspends the coroutine and nothing here keeps a handle to resume it, so
    // whatever awaits this sleep stays there. The time from now() still moves on as usual.
    QCoro::Task<void> sleep(std::chrono::milliseconds) override { co_await std::suspend_always{}; }
};

// Popularity is set on every result and stays within 0 to 100; difficulty is left out on every
// seventh, so sorts and verdicts also meet missing values.
KeywordResult makeResult(int i, const QString &term)
{
    KeywordResult r;
    r.keyword = {i + 1, term};
    r.country = QStringLiteral("us");
    r.platform = StorePlatform::ios;
    r.popularity = (i * 37) % 101;
    r.popularitySource = (i % 5 == 0) ? QStringLiteral("estimate") : QStringLiteral("asa");
    if (i % 7 != 0)
        r.difficulty = (i * 53) % 101;
    r.resultsCount = (i * 91) % 240;
    // The trend is optional, so the first turn starts from an empty list and later turns append to
    // a copy of what is there. The 52 points share one date and differ in value: result 98 runs
    // 98, 99, 0, 1 and on.
    for (int w = 0; w < 52; ++w)
        r.popularityTrend = r.popularityTrend.value_or(QList<PopularityPoint>{}) << PopularityPoint{QStringLiteral("2026-01-05"), (i + w) % 100};
    return r;
}

using bench::measure;
using bench::report;

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorBench"));
    QTemporaryDir dir;
    // Set before anything is cached, so reads and writes go to the temporary folder. That folder
    // is declared first and so is removed after the server, client and stores are gone.
    setCacheFolderForTesting(dir.filePath(QStringLiteral("cache")));

    // Declared ahead of the client, so it is still running when the client is destroyed.
    testsupport::LocalServer server;
    InMemoryKeychain keychain;
    {
        auto &api = server.server().api();
        // The lock is held only to the end of this block, while the account and setting are put in
        // directly; it is released before the first request is sent.
        std::lock_guard guard(api.lock());
        const qint64 user = standin::createUser(api, {QStringLiteral("Bench"), QStringLiteral("bench@example.test"), QStringLiteral("bench-pass-1")});
        // The token is in the keychain before the client and AuthStore are constructed on it, so
        // no sign-in step is needed.
        keychain.write(api.issueToken(user), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock);
        api.setSetting(QStringLiteral("keywords.pending_ms"), QStringLiteral("0"));
    }
    APIClient client(server.siteAddress(), &keychain);
    AuthStore auth(client, keychain);
    StillClock clock;

    // ---- the results model with 10,000 terms ----
    {
        // Built before the research is saved, so the terms have to arrive through loadContext()
        // and not through the constructor. The table model is declared later in the block and is
        // therefore destroyed before the model it reads.
        KeywordResearchViewModel model(client, auth, clock);
        QStringList terms;
        for (int i = 0; i < 10000; ++i)
            terms.append(QStringLiteral("keyword %1 %2").arg(i).arg(QChar(u'a' + i % 26)));
        QList<KeywordResult> results;
        for (int i = 0; i < 10000; ++i)
            results.append(makeResult(i, terms[i]));
        // The research comes back from the cache as at start-up.
        saveCachedResponse(KeywordResearchViewModel::CachedResearch{terms, results, QStringLiteral("us"), StorePlatform::ios},
                           QStringLiteral("keywords_results"));
        // The save has to be finished before the load below, which could otherwise find no
        // research to bring back.
        waitForCacheWritesForTesting();
        testsupport::run(model.loadContext(), 120000);
        KeywordResultsModel rows(model);
        std::printf("rows: %lld\n", qlonglong(rows.rowCount()));

        // Merging a resolve answer of 100 results (stored, and the table rebuilt once).
        int round = 0;
        report("merge a resolve answer of 100 results", measure(20, [&] {
                   QList<KeywordResult> answer;
                   for (int i = 0; i < 100; ++i) {
                       // Each round takes the next hundred: round 0 changes results 0 to 99, round
                       // 1 results 100 to 199. The modulo would start over after 100 rounds.
                       KeywordResult r = results[(round * 100 + i) % 10000];
                       // Adding one modulo 101 gives a value different from the original and still
                       // within 0 to 100, so 100 becomes 0 and each merge has real changes to
                       // store.
                       r.popularity = (r.popularity.value_or(0) + 1) % 101;
                       answer.append(r);
                   }
                   ++round;
                   // Country and platform must be those the research was saved with, so that the
                   // answers meet the rows already loaded.
                   model.storeResults(answer, QStringLiteral("us"), StorePlatform::ios);
               }), bench::kFrameMs);

        report("recompute 10,000 verdicts", measure(20, [&] {
                   int good = 0;
                   for (const QString &t : model.workingTerms()) {
                       // Terms and results were made in pairs from the same index, so each working
                       // term has its result here.
                       const KeywordResult *r = model.resultPtr(t);
                       const auto v = VerdictBadge::verdict(popularityValue(StorePlatform::ios, r->popularity, r->demand), r->difficulty,
                                                            r->popularitySource);
                       // Counting the good verdicts gives the loop a use for each one it computes.
                       good += v.tone == VerdictBadge::Tone::good;
                   }
                   Q_UNUSED(good);
               }), bench::kFrameMs);

        using F = KeywordResultsModel::ResearchSortField;
        const std::pair<F, const char *> fields[] = {{F::keyword, "keyword"}, {F::popularity, "popularity"},
                                                    {F::difficulty, "difficulty"}, {F::competitors, "competitors"}};
        for (const auto &[field, name] : fields) {
            bool asc = true;
            const std::string label = std::string("sort by ") + name;
            report(label.c_str(), measure(10, [&] {
                       // Flipped before the sort, so the first run is descending and each later
                       // run reverses the order left by the one before.
                       asc = !asc;
                       rows.setSort({field, asc});
                   }), bench::kFrameMs);
        }
        // Gives the filter runs a fixed order to start from, whichever column was timed last.
        rows.setSort({F::keyword, true});
        int bound = 0;
        report("filter (popularity and difficulty bounds)", measure(10, [&] {
                   KeywordFilterState f;
                   // The lower bound moves through 20 to 24, so no run repeats the filter of the
                   // run before it.
                   f.popMin = 20 + (bound++ % 5);
                   f.diffMax = 60;
                   rows.setFilter(f);
               }), bench::kFrameMs);
        // The last filter is still set, so the first number is what passes it and the second is
        // the full 10,000.
        std::printf("shown after filter: %lld of %lld\n", qlonglong(rows.rowCount()), qlonglong(model.workingTerms().size()));
        // Loops waiting on the still clock would not end by themselves, so they are cancelled
        // while the model is still alive.
        model.cancelLoops();
    }

    // ---- the same ten requests alone: what the stand-in and the transport take ----
    {
        QElapsedTimer t;
        t.start();
        // The requests go out one at a time, each finished before the next, and no view model
        // takes part. Set against the end-to-end figure below, this shows how much the client's
        // own work adds.
        for (int chunk = 0; chunk < 10; ++chunk) {
            KeywordResearchViewModel::ResolveBody body{{}, QStringLiteral("us"), StorePlatform::ios, true};
            for (int i = 0; i < 100; ++i)
                body.terms.append(QStringLiteral("plain term %1").arg(chunk * 100 + i));
            testsupport::run(client.post(QStringLiteral("keywords/resolve"), body), 120000);
        }
        bench::figure("10 resolve requests of 100 new terms alone", t.nsecsElapsed() / 1e6, "ms");
        t.restart();
        // "plain term 1" was in the first request above, so the server has already resolved it;
        // this loop must stay after that one.
        for (int i = 0; i < 10; ++i) {
            KeywordResearchViewModel::ResolveBody body{{QStringLiteral("plain term 1")}, QStringLiteral("us"), StorePlatform::ios, false};
            testsupport::run(client.post(QStringLiteral("keywords/resolve"), body), 120000);
        }
        bench::figure("10 resolve requests of 1 known term", t.nsecsElapsed() / 1e6, "ms");
        // The same number of plain reads, without a body, shows what a round trip costs by itself.
        t.restart();
        for (int i = 0; i < 10; ++i)
            testsupport::run(client.request(QStringLiteral("keywords")), 120000);
        bench::figure("10 GET keywords", t.nsecsElapsed() / 1e6, "ms");
    }

    // ---- 1,000 pasted terms end to end ----
    {
        KeywordResearchViewModel model(client, auth, clock);
        QStringList pasted;
        // The prefix differs from the "plain term" of the block above, so none of these terms has
        // been resolved before.
        for (int i = 0; i < 1000; ++i)
            pasted.append(QStringLiteral("pasted term %1").arg(i));
        model.setInput(pasted.join(QLatin1Char('\n')));
        QElapsedTimer t;
        t.start();
        // The clock covers the whole submit, from splitting the pasted text to the last stored
        // answer; joining the text and setting it as input come before it.
        testsupport::run(model.submitInput(), 120000);
        const double ms = t.nsecsElapsed() / 1e6;
        bench::figure("resolve 1,000 pasted terms end to end", ms, "ms");
        // Only the number of results is measured; the request count is fixed text and has to be
        // changed along with the number of terms.
        std::printf("  (%lld results, 10 requests of 100)\n", qlonglong(model.results().size()));
        model.cancelLoops();
    }
    // Ends the pending writes while the temporary folder still exists, as it is deleted when main
    // returns.
    waitForCacheWritesForTesting();
    return 0;
}
