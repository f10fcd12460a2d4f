// The metadata optimizer at scale: one keystroke in a 4,000-scalar Google Play description and in
// an App Store keyword field, with 2,000 coverage rows on screen (counters, over-budget list,
// match badges; the coverage model must not reset), and sorting and filtering 2,000 coverage rows.
#include "appstoreconnect/AdminKeyStore.h"
#include "optimizer/CoverageCard.h"
#include "optimizer/MetadataOptimizerView.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/Keychain.h"
#include "support/FakePollClock.h"

#include <QApplication>
#include <QPlainTextEdit>

#include "BenchSupport.h"

#include <cstdio>

namespace {

using bench::measure;
using bench::report;
using bench::Stats;

// A live source that does no work: the two coroutines finish without waiting for anything and give
// default results, and an upload start is ignored. The view model gets its source without a store
// connection being involved.
class NoLive final : public OptimizerLiveSource {
public:
    QCoro::Task<ASCListingRead> readListing(AdminKeyCredentials, QString, StorePlatform) override { co_return ASCListingRead{}; }
    void startLiveListingUpload(qint64, QHash<QString, ASCLiveMetadata>) override {}
    QCoro::Task<qint64> uploadListingVersions(qint64, QString, AdminKeyCredentials) override { co_return 0; }
};

// Builds one complete answer for either store. Google Play gets a description, in the draft and in
// the analysis; the App Store gets an analysed keyword field and a history of past terms. The
// coverage rows are the same for both, so the two keystroke figures differ by the field and the
// history, not by the table.
MetadataOptimizeResponse answer(bool play, int rows)
{
    MetadataOptimizeResponse r;
    r.trackedApp = OptimizeAppInfo{1, QStringLiteral("Snapper"), std::nullopt, QStringLiteral("us"), 123, play ? StorePlatform::android : StorePlatform::ios, {}};
    r.country = QStringLiteral("us");
    r.markets = QList<OptimizeMarket>{{QStringLiteral("us"), QStringLiteral("United States"), rows, true}};
    QString description;
    // The phrase is 38 characters, so 105 repeats land exactly on 3,990; truncate keeps that
    // length if the phrase is ever changed. The text is plain ASCII, so size() equals the number
    // of scalars.
    while (description.size() < 3990)
        description += QStringLiteral("Edit photos with filters and effects. ");
    description.truncate(3990);
    r.metadata = MetadataDraft{QStringLiteral("Snapper Photo Editor"), QStringLiteral("Filters and effects"),
                               QStringLiteral("photo,collage,maker,camera,filter"), play ? std::optional<QString>(description) : std::nullopt};
    ServerLiveListing live;
    live.title = QStringLiteral("Snapper");
    live.subtitle = QStringLiteral("Filters");
    live.keywords = QStringLiteral("photo,camera");
    live.description = description;
    live.source = QStringLiteral("store");
    r.live = live;
    MetadataAnalysis &a = r.analysis;
    a.store = play ? QStringLiteral("android") : QStringLiteral("ios");
    // The lengths here and below are written by hand and must follow the texts: the title has 20
    // characters, the subtitle 19, the keyword field 33. The description starts 10 under its limit
    // of 4,000, so the eleventh typed letter takes it over, while 60 letters in the keyword field
    // reach only 93 of 100.
    a.fields.title = {r.metadata.title, 20, 30, false};
    a.fields.subtitle = {r.metadata.subtitle, 19, play ? 80 : 30, false};
    if (play)
        a.fields.description = MetadataField{description, 3990, 4000, false};
    else
        a.fields.keywords = MetadataField{r.metadata.keywords, 33, 100, false};
    for (int i = 0; i < rows; ++i) {
        CoverageRow row;
        row.term = QStringLiteral("keyword %1").arg(i);
        // Statuses take turns, so row 0 is covered, row 1 partial and row 2 missing; covered rows
        // get no missing words.
        row.status = i % 3 == 0 ? QStringLiteral("covered") : i % 3 == 1 ? QStringLiteral("partial") : QStringLiteral("missing");
        if (i % 3)
            row.missingWords = {QStringLiteral("word%1").arg(i)};
        if (i % 5)
            row.popularity = (i * 37) % 90;
        row.difficulty = (i * 13) % 100;
        if (i % 4)
            row.position = 1 + (i * 7) % 150;
        // The empty second entry puts a gap in the history.
        row.history = QList<std::optional<qint64>>{3, std::nullopt, 5, 4, 6, 2, 7};
        a.coverage.append(row);
    }
    // Both divisions round so that the counts agree with the loop: 2,000 rows give 667 covered and
    // 667 partial, which leaves 666 missing.
    a.coveredCount = (rows + 2) / 3;
    a.partialCount = (rows + 1) / 3;
    a.totalCount = rows;
    a.indexedWords = {QStringLiteral("snapper"), QStringLiteral("photo"), QStringLiteral("editor")};
    r.targetCount = rows;
    if (!play) {
        OptimizerHistory history;
        history.status = QStringLiteral("on");
        for (int i = 0; i < 500; ++i)
            history.pastTerms.append(PastKeywordTerm{QStringLiteral("old term %1").arg(i), QStringLiteral("en-US")});
        // Unlike the 500 terms before it, this one is also a word of the draft's keyword field, so
        // the past terms include one that is in use.
        history.pastTerms.append(PastKeywordTerm{QStringLiteral("camera"), QStringLiteral("en-US")});
        r.history = history;
    }
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, which is when the platform plugin is loaded.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorBench"));
    InMemoryKeychain keychain;
    APIClient client(QStringLiteral("http://127.0.0.1:9"), &keychain);
    AuthStore auth(client, keychain);
    AdminKeyStore keys(keychain);
    FakePollClock clock;

    for (const bool play : {true, false}) {
        auto *model = new MetadataOptimizerViewModel(1, {client, auth, keys, clock, std::make_shared<NoLive>()});
        MetadataOptimizerView view(model, nullptr);
        view.resize(1180, 1400);
        model->apply(answer(play, 2000));
        view.show();
        // Lets the events of the first show run before the reset count is read and typing is
        // timed.
        QCoreApplication::processEvents();
        // Read after apply(), so that resets caused by loading the answer are left out of the
        // difference printed below.
        const int resets = view.coverageCard()->model().resetCount();
        // Typed into the editor, as a person does: the editor changes, then the model and the screen.
        QPlainTextEdit *editor = nullptr;
        // Editors are told apart by accessible name, so these two strings must stay equal to the
        // names the view gives them.
        for (QPlainTextEdit *e : view.findChildren<QPlainTextEdit *>())
            if (e->accessibleName() == (play ? QStringLiteral("Full description") : QStringLiteral("Keyword field")))
                editor = e;
        // Letters are added at the end, so the text grows by one on each run.
        editor->moveCursor(QTextCursor::End);
        int n = 0;
        const Stats s = measure(60, [&] {
            // The editor signals its change before this call returns, so slots connected directly
            // to it are timed; the lambda does not run the event loop for work that is queued.
            editor->insertPlainText(QString(QChar(u'a' + (n++ % 26))));
        });
        // The limit is 4 ms, a quarter of the 16 ms allowed to a sort or filter below.
        report(play ? "keystroke, 4,000-scalar description, 2,000 coverage rows" : "keystroke, keyword field, 2,000 rows, 500 past terms", s, 4);
        std::printf("  coverage model resets during typing: %d\n", view.coverageCard()->model().resetCount() - resets);
    }

    // This model is attached to no view, so the figures below hold no layout or painting.
    CoverageTableModel table;
    table.setInputs({answer(false, 2000).analysis, 2000, false, StorePlatform::ios});
    const std::pair<const char *, CoverageSortField> fields[] = {{"sort 2,000 coverage rows by keyword", CoverageSortField::keyword},
                                                                 {"sort 2,000 coverage rows by popularity", CoverageSortField::popularity},
                                                                 {"sort 2,000 coverage rows by difficulty", CoverageSortField::difficulty},
                                                                 {"sort 2,000 coverage rows by position", CoverageSortField::position},
                                                                 {"sort 2,000 coverage rows by status", CoverageSortField::status}};
    // The init-capture copies the structured binding into a variable of the lambda's own.
    for (const auto &[name, field] : fields)
        report(name, measure(15, [&table, field = field] { table.toggleSort(field); }), 16);
    // The counter runs on through both filters. In the first it makes each query a different digit
    // from the last; in the second its parity switches between "missing" and no status. setQuery
    // is not called again, so the last digit is still the query while statuses are timed.
    int q = 0;
    report("filter 2,000 coverage rows by text", measure(15, [&] { table.setQuery(QString::number(q++ % 10)); }), 16);
    report("filter 2,000 coverage rows by status", measure(15, [&] {
               table.setStatusFilter(q++ % 2 ? std::optional<QString>(QStringLiteral("missing")) : std::nullopt);
           }), 16);
    return 0;
}
