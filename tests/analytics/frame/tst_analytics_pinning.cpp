// Pinning a report page to the Overview against the in-process stand-in: the body's period and
// filters, the toast, the failure texts, and the Pin button's busy state and failure popover.
#include "analytics/frame/AnalyticsPinning.h"
#include "routes/AnalyticsStore.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Popover.h"

#include "support/LayoutCheck.h"
#include "support/AnalyticsClientEnv.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTest>
#include "platform/OptionalCopies.h"

// Drives AnalyticsPinning and its button through a store wired to an in-process server, then reads
// that server's database to see what was saved. Each test builds its own PinEnv, which finds an
// inbox and makes stores whose today is fixed at 10 March 2024. Filters go into the store first,
// because the request body is derived from the store's state at the moment of pinning. Results
// come back as an optional text: empty for success, otherwise the sentence to show. The button
// test runs its clicks in order, since the last one depends on the view saved by the first.
QM_OPTIONAL_COPIES_BEGIN

namespace {
// Holds the client environment plus the inbox the tests pin into. Every database read here takes
// the API lock first and extracts its value before the lock is released.
struct PinEnv : AnalyticsClientEnv {
    qint64 inbox = 0;

    PinEnv()
    {
        std::lock_guard guard(api().lock());
        // The lowest id is taken so that the choice is the same on every run. The result is
        // dereferenced unchecked, so the seeded user must have at least one enabled inbox.
        inbox = api().db().one(QStringLiteral("SELECT id FROM analytics_inboxes WHERE user_id = ? AND enabled = 1 ORDER BY id"), {userId})
                    ->value(QStringLiteral("id")).toLongLong();
    }
    // Builds a store for one page of the inbox. It is given this environment's service, toasts and
    // clock, so the environment must be declared before the store and outlive it.
    std::unique_ptr<AnalyticsAppStore> store(AnalyticsPage page)
    {
        auto s = std::make_unique<AnalyticsAppStore>(inbox, page, service, index, toasts, clock, session, AnalyticsAppStore::Options{});
        // Fixes today at 10 March 2024, noon UTC. The custom ranges in the period test count as
        // ending today or yesterday against this date, not against the machine's clock.
        s->updateToday(QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC));
        return s;
    }
    // Counts the saved views of this inbox. Tests compare it before and after a pin, so views that
    // exist from the start do not matter.
    int viewCount()
    {
        std::lock_guard guard(api().lock());
        return api().db().one(QStringLiteral("SELECT COUNT(*) AS n FROM analytics_views WHERE inbox_id = ?"), {inbox})->value(QStringLiteral("n")).toInt();
    }
    // Returns the view with the highest id, copied out while the lock is held. There must be at
    // least one view, because the optional row is dereferenced without a check.
    standin::Row lastView()
    {
        std::lock_guard guard(api().lock());
        return *api().db().one(QStringLiteral("SELECT * FROM analytics_views WHERE inbox_id = ? ORDER BY id DESC"), {inbox});
    }
};

// Encodes a body with the wire key names, giving the exact bytes to compare, including the order
// of the keys.
QByteArray wireText(const AnalyticsPinning::Body &body)
{
    QByteArray out;
    AnyEncodable(body).emitTo(json::Keys::wire, out);
    return out;
}

AnalyticsJSON::Object trendDefinition() { return {{QStringLiteral("event"), AnalyticsJSON::string(QStringLiteral("share_trail"))}}; }
} // namespace

class TestAnalyticsPinning : public QObject {
    Q_OBJECT
private slots:
    // The expected column is the JSON text of period_days. The page's own default gives null: 30
    // days for events and 90 for retention, so 30 days is null on one page and 30 on the other.
    void bodyCarriesThePeriodOnlyWhenItIsNotThePageDefault_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("period");  // "default", "days:N" or "custom:from,to"
        QTest::addColumn<QString>("expected");
        const int events = int(AnalyticsPage::Kind::events);
        const int retention = int(AnalyticsPage::Kind::retention);
        // "default" matches neither prefix in the test body, so the filter state keeps the period
        // it was constructed with.
        QTest::newRow("events default") << events << "default" << "null";
        QTest::newRow("events 30 days") << events << "days:30" << "null";
        QTest::newRow("events 7 days") << events << "days:7" << "7";
        QTest::newRow("retention 90 days") << retention << "days:90" << "null";
        QTest::newRow("retention 30 days") << retention << "days:30" << "30";
        // 1 to 10 March, both ends counted, is 10 days, and it ends on the store's today, so it
        // can be sent as a number of days.
        QTest::newRow("custom range ending today") << events << "custom:2024-03-01,2024-03-10" << "10";
        // This range stops on 9 March. A count of days back from today cannot describe it, so the
        // period is left null.
        QTest::newRow("custom range ended yesterday") << events << "custom:2024-02-01,2024-03-09" << "null";
    }
    void bodyCarriesThePeriodOnlyWhenItIsNotThePageDefault()
    {
        QFETCH(int, page);
        QFETCH(QString, period);
        QFETCH(QString, expected);
        PinEnv env;
        auto store = env.store(AnalyticsPage::plain(AnalyticsPage::Kind(page)));
        AnalyticsFilterState f;
        // mid(5) drops "days:", so "days:30" becomes 30; further down, mid(7) drops "custom:" and
        // leaves the two dates to split at the comma.
        if (period.startsWith(QLatin1String("days:")))
            f.period = AnalyticsPeriodChoice::days(period.mid(5).toLongLong());
        else if (period.startsWith(QLatin1String("custom:"))) {
            const QStringList ends = period.mid(7).split(QLatin1Char(','));
            f.period = AnalyticsPeriodChoice::custom(ends[0], ends[1]);
        }
        store->setFilters(f);
        const QByteArray text = wireText(AnalyticsPinning::body(*store, AnalyticsViewKind::known(AnalyticsViewKind::Known::trend), QStringLiteral("Shares"), trendDefinition()));
        // The whole text is compared, so this also fixes that empty filters are sent as {} and
        // that an absent period is written as null instead of being left out.
        QCOMPARE(text, QByteArray(R"({"kind":"trend","name":"Shares","definition":{"event":"share_trail"},"filters":{},"period_days":)") + expected.toUtf8()
                           + QByteArray(R"(,"pinned":true})"));
    }

    // The version filter is set and then hidden, so the body must carry country and platform
    // without it. The period stays at the page default and is therefore empty.
    void bodyKeepsTheShownFiltersOnly()
    {
        PinEnv env;
        auto store = env.store(AnalyticsPage::events(std::nullopt));
        AnalyticsFilterState f;
        f.country = QStringLiteral("de");
        f.platform = QStringLiteral("ios");
        f.version = QStringLiteral("2.1");
        store->setFilters(f);
        store->setHiddenFilters({AnalyticsFilterKey::version});
        const AnalyticsPinning::Body body = AnalyticsPinning::body(*store, AnalyticsViewKind::known(AnalyticsViewKind::Known::paths), QStringLiteral("From paywall"), {});
        AnalyticsViewFilters want;
        want.country = QStringLiteral("de");
        want.platform = QStringLiteral("ios");
        QCOMPARE(body.filters, want);
        QCOMPARE(body.periodDays, std::nullopt);
        QVERIFY(body.pinned);
    }

    // Follows one successful pin from the store's filters to the saved row, the toast and the
    // store's record of the request.
    void pinCreatesAPinnedViewAndToasts()
    {
        PinEnv env;
        auto store = env.store(AnalyticsPage::events(std::nullopt));
        AnalyticsFilterState f;
        // 14 days differs from the events default of 30, so the number must reach the saved row;
        // the default would be sent as null.
        f.period = AnalyticsPeriodChoice::days(14);
        f.country = QStringLiteral("us");
        store->setFilters(f);
        const int before = env.viewCount();
        const std::optional<QString> error = testsupport::run(
            AnalyticsPinning::pin(store.get(), AnalyticsViewKind::known(AnalyticsViewKind::Known::trend), QStringLiteral("Shares"), trendDefinition()));
        QCOMPARE(error, std::nullopt);
        QCOMPARE(env.viewCount(), before + 1);
        const standin::Row row = env.lastView();
        QCOMPARE(row.value(QStringLiteral("kind")).toString(), QStringLiteral("trend"));
        QCOMPARE(row.value(QStringLiteral("period_days")).toLongLong(), 14);
        // A pinned view is recognised in the table by having a position.
        QVERIFY(!row.value(QStringLiteral("position")).isNull());
        // The column holds JSON as text. Parsing it before comparing keeps the check independent
        // of spacing.
        QCOMPARE(QJsonDocument::fromJson(row.value(QStringLiteral("filters")).toString().toUtf8()).object(), (QJsonObject{{"country", "us"}}));
        QVERIFY(env.toasts.current());
        QCOMPARE(env.toasts.current()->message, QStringLiteral("Pinned to the Overview."));
        // The request is tracked under "pin." followed by the view's kind, here "pin.trend".
        QVERIFY(store->generations().contains(AnalyticsRequestKind(QStringLiteral("pin.trend"))));
    }

    void failureTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // The text for "pinned" is chosen although "name" comes first in the body and a general
        // message is present.
        QTest::newRow("pinned field wins") << 422 << QByteArray(R"({"message":"Invalid.","errors":{"name":["Zed name."],"pinned":["Too many pinned views."]}})")
                                           << "Too many pinned views.";
        // The body lists "name" before "kind", yet the "kind" text is expected: the first field is
        // the first by sorted key, not by position in the reply.
        QTest::newRow("first field text") << 422 << QByteArray(R"({"message":"Invalid.","errors":{"name":["Name is taken."],"kind":["Kind is unknown."]}})")
                                          << "Kind is unknown.";
        QTest::newRow("message alone") << 422 << QByteArray(R"({"message":"Nothing to pin."})") << "Nothing to pin.";
        // A 409 has a fixed text of its own; the server's message "off" is not shown.
        QTest::newRow("analytics off") << 409 << QByteArray(R"({"message":"off"})") << "Analytics is off for this app.";
    }
    void failureTexts()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        PinEnv env;
        auto store = env.store(AnalyticsPage::events(std::nullopt));
        standin::Reply reply;
        reply.status = status;
        reply.body = body;
        // Replaces the server's answer to the pin request for this inbox, so each row's status and
        // body reach the client through the normal request path.
        env.force(QStringLiteral("POST"), QStringLiteral("analytics/%1/views").arg(env.inbox), reply);
        const std::optional<QString> error = testsupport::run(
            AnalyticsPinning::pin(store.get(), AnalyticsViewKind::known(AnalyticsViewKind::Known::trend), QStringLiteral("Shares"), trendDefinition()));
        QCOMPARE(error, std::optional<QString>(expected));
        // A failure is handed back to the caller alone; a toast would report it a second time.
        QVERIFY(!env.toasts.current());
    }

    // Three spaces count as no name. The unchanged count shows that the refusal also left nothing
    // saved.
    void blankNameIsRefusedByTheServer()
    {
        PinEnv env;
        auto store = env.store(AnalyticsPage::events(std::nullopt));
        const int before = env.viewCount();
        const std::optional<QString> error = testsupport::run(
            AnalyticsPinning::pin(store.get(), AnalyticsViewKind::known(AnalyticsViewKind::Known::trend), QStringLiteral("   "), trendDefinition()));
        QCOMPARE(error, std::optional<QString>(QStringLiteral("Give the view a name.")));
        QCOMPARE(env.viewCount(), before);
    }

    // Checks the mapping from failure to text directly, without a request. Offline has a fixed
    // sentence, while a not-found failure passes its own text through.
    void offlineFailureIsTheOfflineText()
    {
        QCOMPARE(overviewFailureText(AnalyticsFailure::offline()), QStringLiteral("You\u2019re offline. Showing your saved data."));
        QCOMPARE(overviewFailureText(AnalyticsFailure::notFound(QStringLiteral("This item no longer exists."))), QStringLiteral("This item no longer exists."));
    }

    void buttonIgnoresClicksWhileBusyAndShowsItsFailure()
    {
        PinEnv env;
        // Holds the server's answer back for 300 ms, so the busy state can still be observed right
        // after the click.
        env.setSetting(QStringLiteral("analytics.delay_ms.views"), QStringLiteral("300"));
        auto store = env.store(AnalyticsPage::events(std::nullopt));
        // The button's action captures a plain pointer, as the store stays owned here. The host is
        // declared after the store, so the button is destroyed before the store it uses.
        AnalyticsAppStore *raw = store.get();
        QWidget host;
        host.resize(320, 120);
        auto *button = new AnalyticsPinButton(
            [raw] { return AnalyticsPinning::pin(raw, AnalyticsViewKind::known(AnalyticsViewKind::Known::trend), QStringLiteral("Shares"), trendDefinition()); },
            &host);
        button->move(20, 20);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(button->button()->toolTip(), QStringLiteral("Pin to the Overview"));
        QCOMPARE(button->button()->title(), std::optional<QString>(QStringLiteral("Pin")));
        QM_VERIFY_LAYOUT(&host);

        const int before = env.viewCount();
        QTest::mouseClick(button->button(), Qt::LeftButton);
        QVERIFY(button->isBusy());
        QVERIFY(button->button()->isLoading());
        QVERIFY(!button->button()->isEnabled());
        // Calls the button's action directly, because the inner button is disabled by now and a
        // mouse click would not get through. The count rising by just one below proves that no
        // second request was sent.
        button->trigger();  // a second click while it runs does nothing
        QVERIFY(env.waitUntil([&] { return !button->isBusy(); }));
        QCOMPARE(env.viewCount(), before + 1);
        QCOMPARE(button->error(), std::nullopt);
        QVERIFY(button->button()->isEnabled());

        // A failure naming "pinned" opens the popover with that text; dismissing it clears it.
        standin::Reply reply = standin::Reply::validation(QJsonObject{{"pinned", QJsonArray{"Pin at most 12 views."}}}, QStringLiteral("Invalid."));
        // This forced answer must serve one request only, since the last click in this test
        // expects the server's own reply.
        env.force(QStringLiteral("POST"), QStringLiteral("analytics/%1/views").arg(env.inbox), reply);
        QTest::mouseClick(button->button(), Qt::LeftButton);
        QVERIFY(env.waitUntil([&] { return !button->isBusy(); }));
        QCOMPARE(button->error(), std::optional<QString>(QStringLiteral("Pin at most 12 views.")));
        QVERIFY(button->errorPopover());
        QVERIFY(env.waitUntil([&] { return button->errorPopover()->isVisible(); }));
        // Exactly one label means the message is shown once. Plain text format keeps any markup in
        // a server message from being interpreted.
        const auto labels = button->errorPopover()->findChildren<QLabel *>();
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first()->text(), QStringLiteral("Pin at most 12 views."));
        QCOMPARE(labels.first()->textFormat(), Qt::PlainText);
        QM_VERIFY_LAYOUT(button->errorPopover());
        button->errorPopover()->grab().save(testsupport::artifactsDir(QStringLiteral("analytics")) + QStringLiteral("/pin-button-failure.png"));
        // The error is waited for below because it may still be set when this call returns.
        button->dismissError();
        QVERIFY(env.waitUntil([&] { return !button->error().has_value(); }));

        // The next click starts afresh: the server, which keeps one view of a report, says the
        // report is pinned already, and nothing more is saved.
        const int pinned = env.viewCount();
        QTest::mouseClick(button->button(), Qt::LeftButton);
        QVERIFY(button->isBusy());
        QVERIFY(env.waitUntil([&] { return !button->isBusy(); }));
        // The quoted name is that of the view saved by the first click, so this step fails if that
        // click is removed or its view is renamed.
        QCOMPARE(button->error(), std::optional<QString>(QStringLiteral("This report is already pinned to the Overview, as \u201cShares\u201d.")));
        QCOMPARE(env.viewCount(), pinned);
    }
};

QM_OPTIONAL_COPIES_END

QTEST_MAIN(TestAnalyticsPinning)
#include "tst_analytics_pinning.moc"
