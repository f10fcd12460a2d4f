// The Overview model: how the saved views split into cards, chips and suggestions, and the pin,
// unpin and add-suggestion writes against the in-process stand-in, with their busy marks, toasts,
// error places and reloads.
#include "analytics/overview/AnalyticsOverviewModel.h"
#include "routes/AnalyticsStore.h"

#include "support/AnalyticsClientEnv.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QTest>

namespace {
struct OverviewEnv : AnalyticsClientEnv {
    // The first enabled app holds the demo's saved views; the second has none.
    qint64 inbox(int nth)
    {
        // Held while reading the in-process server's database, and released on return, before a
        // test starts any request.
        std::lock_guard guard(api().lock());
        const auto rows = api().db().query(QStringLiteral("SELECT id FROM analytics_inboxes WHERE user_id = ? AND enabled = 1 ORDER BY id"), {userId});
        return rows.at(nth).value(QStringLiteral("id")).toLongLong();
    }
    std::unique_ptr<AnalyticsAppStore> store(qint64 inboxId)
    {
        // No page is passed, unlike in the Activity page's tests; here the tests call the model's
        // loading themselves.
        return std::make_unique<AnalyticsAppStore>(inboxId, std::nullopt, service, index, toasts, clock, session, AnalyticsAppStore::Options{});
    }
};

AnalyticsViewsResponse viewsFixture(const char *text) { return AnalyticsService::decodeAnalytics<AnalyticsViewsResponse>(QByteArray(text)); }

// Keeps the order of the views, so comparing the names checks sorting as well as membership.
QStringList names(const QList<AnalyticsSavedView> &views)
{
    QStringList out;
    for (const auto &v : views)
        out.append(v.name);
    return out;
}
} // namespace

// Each test builds an environment, then a store, then the model, and they are destroyed in
// reverse. Calls wrapped in testsupport::run are finished when it returns. Where a test needs to
// see a write in progress, it keeps the task in a variable, checks the busy mark, and runs the
// task to its end afterwards.
class TestOverviewModel : public QObject {
    Q_OBJECT
private slots:
    void splitsViewsIntoCardsChipsAndSuggestions()
    {
        OverviewEnv env;
        auto store = env.store(env.inbox(0));
        AnalyticsOverviewModel model(*store);
        // Before anything is loaded the lists are empty, so callers need no separate check for a
        // missing answer.
        QVERIFY(model.pinnedViews().isEmpty() && model.shownSuggestions().isEmpty());
        // The answer is put in place directly, with no request. It covers position 0, two views
        // sharing position 2, a missing position, a null position and a kind the client does not
        // know.
        model.views()->setValue(viewsFixture(R"({"views": [
            {"id": 1, "kind": "funnel", "name": "A", "position": 2},
            {"id": 2, "kind": "trend", "name": "B", "position": 0},
            {"id": 3, "kind": "paths", "name": "C", "position": 2},
            {"id": 4, "kind": "retention", "name": "D", "position": 1},
            {"id": 5, "kind": "activity", "name": "E"},
            {"id": 6, "kind": "mystery", "name": "F", "position": null}],
            "suggestions": [{"kind": "funnel", "name": "S", "definition": {}}]})"),
                                 QStringLiteral("k"), true);
        // Sorted by position: B at 0, D at 1, then A and C at 2 in the order they were sent.
        // Position 0 counts as pinned.
        QCOMPARE(names(model.pinnedViews()), (QStringList{"B", "D", "A", "C"}));
        // A missing and a null position both mean unpinned, and the view of unknown kind is kept,
        // not dropped.
        QCOMPARE(names(model.unpinnedViews()), (QStringList{"E", "F"}));
        QVERIFY(model.shownSuggestions().isEmpty());  // something is pinned

        // The same kind of answer with no positions: suggestions now show in the order sent, and
        // one whose definition is null is still accepted.
        model.views()->setValue(viewsFixture(R"({"views": [{"id": 5, "kind": "activity", "name": "E"}],
            "suggestions": [{"kind": "funnel", "name": "S", "definition": {}}, {"kind": "trend", "name": "T", "definition": null}]})"),
                                 QStringLiteral("k"), true);
        QCOMPARE(model.shownSuggestions().size(), 2);
        QCOMPARE(model.shownSuggestions()[1].name, QStringLiteral("T"));
    }

    void pinAndUnpinAgainstTheServer()
    {
        OverviewEnv env;
        auto store = env.store(env.inbox(0));
        AnalyticsOverviewModel model(*store);
        testsupport::run(model.loadViews());
        QCOMPARE(names(model.pinnedViews()), (QStringList{"Onboarding to paid", "Shares by target"}));
        QCOMPARE(names(model.unpinnedViews()), QStringList{"Weekly return"});
        QVERIFY(model.shownSuggestions().isEmpty());

        // Two quick clicks on the chip send one write.
        const AnalyticsSavedView chip = model.unpinnedViews().first();
        // Slows the pin answer by 200 ms, so the first write is still open when the second click
        // comes.
        env.setSetting(QStringLiteral("analytics.delay_ms.pin"), QStringLiteral("200"));
        // A QCoro task starts running at the call and returns at its first suspension, so the view
        // is already marked busy on the next line, before anything waits for the task.
        QCoro::Task<void> first = model.setPin(chip, AnalyticsOverviewModel::Place::chips(), HTTPMethod::post);
        QVERIFY(model.busyViews().contains(chip.id));
        // Finds the view busy and ends without a request, while the first write is still waiting
        // for its delayed answer.
        testsupport::run(model.setPin(chip, AnalyticsOverviewModel::Place::chips(), HTTPMethod::post));
        testsupport::run(std::move(first));
        // The store counts the requests started under each kind. A second write would have made
        // this 2.
        QCOMPARE(store->generations().value(AnalyticsRequestKind(QStringLiteral("overview.pin.%1").arg(chip.id))), 1);
        QVERIFY(model.busyViews().isEmpty());
        QCOMPARE(env.toasts.current()->message, QStringLiteral("Pinned to the Overview."));
        // The newly pinned view comes last, after the two that already had positions.
        QCOMPARE(names(model.pinnedViews()), (QStringList{"Onboarding to paid", "Shares by target", "Weekly return"}));
        QVERIFY(model.unpinnedViews().isEmpty());

        // Unpin it again.
        const AnalyticsSavedView card = model.pinnedViews().last();
        // Unpinning goes through the same method, with only the HTTP method and the place changed.
        // The place decides where an error text would appear, here on the card and not at the
        // chips.
        testsupport::run(model.setPin(card, AnalyticsOverviewModel::Place::card(card.id), HTTPMethod::delete_));
        QCOMPARE(env.toasts.current()->message, QStringLiteral("Unpinned from the Overview."));
        QCOMPARE(names(model.unpinnedViews()), QStringList{"Weekly return"});
        QCOMPARE(model.errorText(AnalyticsOverviewModel::Place::card(card.id)), std::nullopt);
    }

    void failedWritesShowTheirTextAtTheirPlace_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // A message for the pinned field wins over the one for name and over the general message.
        QTest::newRow("pinned field") << 422 << QByteArray(R"({"message":"No.","errors":{"name":["Zed."],"pinned":["Pinned views are full."]}})")
                                      << "Pinned views are full.";
        // Without a pinned message, the one for kind is chosen even though name stands first in
        // the body.
        QTest::newRow("first of name and kind") << 422 << QByteArray(R"({"message":"No.","errors":{"name":["Name is bad."],"kind":["Kind is bad."]}})")
                                                << "Kind is bad.";
        // For a 409 the client shows its own sentence, and the server's "off" does not appear.
        QTest::newRow("analytics off") << 409 << QByteArray(R"({"message":"off"})") << "Analytics is off for this app.";
    }
    void failedWritesShowTheirTextAtTheirPlace()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        OverviewEnv env;
        auto store = env.store(env.inbox(0));
        AnalyticsOverviewModel model(*store);
        testsupport::run(model.loadViews());
        const AnalyticsSavedView card = model.pinnedViews().first();
        standin::Reply reply;
        reply.status = status;
        reply.body = body;
        // The forced answer matches on method and path, so it needs the same inbox as the store
        // and the id of the very view that is unpinned below.
        env.force(QStringLiteral("DELETE"), QStringLiteral("analytics/%1/views/%2/pin").arg(env.inbox(0)).arg(card.id), reply);
        const qint64 loadsBefore = model.views()->loads();
        testsupport::run(model.setPin(card, AnalyticsOverviewModel::Place::card(card.id), HTTPMethod::delete_));
        QCOMPARE(model.errorText(AnalyticsOverviewModel::Place::card(card.id)), std::optional<QString>(expected));
        // Errors are kept by place, so a failure on a card must not show up beside the chips.
        QCOMPARE(model.errorText(AnalyticsOverviewModel::Place::chips()), std::nullopt);
        // A failed write reports only at its place; toasts are for success.
        QVERIFY(!env.toasts.current());
        QVERIFY(model.views()->loads() > loadsBefore);  // reloaded whatever the outcome
        QVERIFY(model.busyViews().isEmpty());
    }

    void addSuggestionPinsANewView()
    {
        OverviewEnv env;
        // The second app has no saved views. That is a precondition here, as suggestions are
        // hidden once anything is pinned.
        auto store = env.store(env.inbox(1));
        AnalyticsOverviewModel model(*store);
        testsupport::run(model.loadViews());
        QVERIFY(model.pinnedViews().isEmpty());
        const int shown = int(model.shownSuggestions().size());
        // The test adds index 1 later while also trying index 0, so it needs at least two
        // suggestions.
        QVERIFY(shown >= 2);
        // An index outside the shown suggestions does nothing.
        testsupport::run(model.addSuggestion(shown));
        QCOMPARE(model.busySuggestion(), std::nullopt);
        QVERIFY(!store->generations().contains(AnalyticsRequestKind(QStringLiteral("overview.suggestion"))));

        // Copied beforehand, because the suggestions are gone after the add and the name is needed
        // to recognise the new view.
        const QString name = model.shownSuggestions()[1].name;
        QCoro::Task<void> adding = model.addSuggestion(1);
        QCOMPARE(model.busySuggestion(), std::optional<int>(1));
        // The busy state covers all suggestions and not just the one clicked, so a different index
        // is refused as well. The single pinned name below confirms that only index 1 was added.
        testsupport::run(model.addSuggestion(0));  // ignored while one is being added
        testsupport::run(std::move(adding));
        QCOMPARE(model.busySuggestion(), std::nullopt);
        QCOMPARE(env.toasts.current()->message, QStringLiteral("Pinned to the Overview."));
        QCOMPARE(names(model.pinnedViews()), QStringList{name});
        QVERIFY(model.shownSuggestions().isEmpty());  // no suggestions once something is pinned
    }

    void suggestionBodyWritesEveryKey()
    {
        AnalyticsOverviewModel::SuggestionBody body{AnalyticsViewKind::known(AnalyticsViewKind::Known::retention), QStringLiteral("Weekly return"),
                                                    AnalyticsJSON::object(), true};
        QByteArray text;
        AnyEncodable(body).emitTo(json::Keys::wire, text);
        // Compares the exact text, so key order counts too. The empty definition must be written
        // as {} and not left out.
        QCOMPARE(text, QByteArray(R"({"kind":"retention","name":"Weekly return","definition":{},"pinned":true})"));
    }
};

QTEST_MAIN(TestOverviewModel)
#include "tst_overview_model.moc"
