// A keyword list of 5,000 rows on the main thread: sortedRows by each column, filtering the
// table, a Shift-click range over the whole table, and applying a poll reload to the list's
// screen (the store, the table model and the screen's own update), each against a 16 ms frame.
// A reload's answer is decoded on a worker thread; its time is shown apart.
#include "BenchSupport.h"
#include "app/AppRouter.h"
#include "keywords/lists/KeywordListDetailView.h"
#include "keywords/lists/KeywordListDetailViewModel.h"
#include "keywords/lists/ListKeywordTableModel.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/Keychain.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

KeywordListRow makeRow(int i)
{
    KeywordListRow r;
    r.keyword = {i + 1, QStringLiteral("keyword %1 %2").arg(QChar(u'a' + (i * 7) % 26)).arg(i)};
    r.country = (i % 3 == 0) ? QStringLiteral("gb") : QStringLiteral("us");
    const int store = i % 10;
    r.platform = store == 0 ? StorePlatform::android : store == 1 ? StorePlatform::mac : StorePlatform::ios;
    if (store > 1) {
        if (i % 11 != 0)
            r.popularity = (i * 37) % 101;
        r.popularitySource = (i % 5 == 0) ? QStringLiteral("estimate") : QStringLiteral("asa");
    } else {
        r.demand = DemandBand{1 + i % 5, QStringLiteral("Band")};
    }
    if (i % 7 != 0)
        r.difficulty = (i * 53) % 101;
    r.resultsCount = (i * 91) % 240;
    QList<CompetitorApp> apps;
    for (int a = 0; a < 6; ++a) {
        CompetitorApp app;
        app.itunesId = 1000 + a;
        app.name = QStringLiteral("App %1").arg(a);
        app.iconUrl = QStringLiteral("http://127.0.0.1:9/icons/%1.svg").arg(1000 + a);
        apps.append(app);
    }
    r.appsInRanking = apps;
    return r;
}

// The answer of the reload before `filled`: every tenth row was still being computed.
KeywordListDetail withPendingRows(KeywordListDetail filled)
{
    for (qsizetype i = 0; i < filled.keywords.size(); i += 10) {
        KeywordListRow &r = filled.keywords[i];
        r.pending = true;
        r.popularity.reset();
        r.difficulty.reset();
        r.appsInRanking.reset();
    }
    return filled;
}

using bench::measure;
using bench::report;

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InMemoryKeychain keychain;
    APIClient client(QStringLiteral("http://127.0.0.1:9"), &keychain);
    AuthStore auth(client, keychain);
    AppRouter router;
    // The screen is built but not shown (showing it would start a load against the dead address).
    KeywordListDetailView screen(std::make_unique<KeywordListDetailViewModel>(1, client, auth), &router);
    screen.resize(1180, 760);
    KeywordListDetailViewModel &store = screen.model();
    ListKeywordTableModel &table = screen.tableModel();

    KeywordListDetail detail;
    detail.list = {1, QStringLiteral("Big list"), QStringLiteral("us")};
    for (int i = 0; i < 5000; ++i)
        detail.keywords.append(makeRow(i));
    detail.storefronts = {{QStringLiteral("us"), QStringLiteral("United States")}, {QStringLiteral("gb"), QStringLiteral("United Kingdom")}};
    store.apply(detail);
    std::printf("rows: %d\n", table.rowCount());

    using F = KeywordListDetailViewModel::SortField;
    const std::pair<F, const char *> fields[] = {{F::keyword, "keyword"}, {F::popularity, "popularity"},
                                                {F::difficulty, "difficulty"}, {F::results, "results"}};
    for (const auto &[field, name] : fields) {
        bool asc = true;
        const std::string label = std::string("sortedRows by ") + name;
        report(label.c_str(), measure(20, [&] {
                   store.setSort({field, asc});
                   asc = !asc;
                   const auto rows = store.sortedRows();
                   Q_UNUSED(rows);
               }), bench::kFrameMs);
    }
    store.setSort({F::popularity, false});

    int round = 0;
    report("filter (popularity and difficulty bounds)", measure(20, [&] {
               KeywordFilterState filter;
               filter.popMin = 20 + round % 10;
               filter.diffMax = 80 - round % 10;
               ++round;
               table.setFilter(filter);
           }), bench::kFrameMs);
    table.setFilter({});

    report("Shift-click range over 5,000 rows", measure(20, [&] {
               table.clearSelection();
               table.toggleSelection(table.rowAt(0)->id());
               table.extendSelection(table.rowAt(table.rowCount() - 1)->id());
           }), bench::kFrameMs);
    table.clearSelection();

    const QByteArray answer = json::encode(detail, json::Keys::wire);
    std::printf("poll answer: %lld bytes\n", qlonglong(answer.size()));
    // Decoded on a worker thread (DecodeOn::workerThread): it holds no frame of the main thread, so
    // the frame is not its budget. The same decode serves the list's first load, which a reader
    // waits for behind the loading rows (a poll is a background refresh nobody waits on): held to the
    // 100 ms within which the rows still seem to come with the answer.
    report("decode a list answer (worker thread, until the rows show)",
           measure(10, [&] { APIClient::decode<KeywordListDetail>(answer); }), 100);

    // Each reload alternates between the answer with pending rows and the filled-in one, so every
    // apply changes 500 rows; under a popularity sort those rows also move.
    const KeywordListDetail pending = withPendingRows(detail);
    for (const auto &[field, name] : {std::pair{F::keyword, "rows updated in place"}, std::pair{F::popularity, "rows reordered"}}) {
        store.setSort({field, field == F::keyword});
        bool filled = false;
        const std::string label = std::string("apply a poll reload, ") + name;
        report(label.c_str(), measure(20, [&] {
                   filled = !filled;
                   store.apply(filled ? detail : pending);
               }), bench::kFrameMs);
    }
    report("apply a poll reload, nothing changed", measure(20, [&] { store.apply(detail); }), bench::kFrameMs);
    return 0;
}
