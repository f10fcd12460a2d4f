// The pure rules of the analytics pages: periods and filter queries, the pages and tabs, saved
// view links, report cache keys and the day labels.
#include "analytics/data/AnalyticsFilters.h"
#include "analytics/data/AnalyticsFormat.h"
#include "analytics/data/AnalyticsLinks.h"
#include "analytics/data/AnalyticsReport.h"

#include <QSet>
#include <QTest>
#include "platform/OptionalCopies.h"

QM_OPTIONAL_COPIES_BEGIN

using Query = QMap<QString, QString>;

namespace {
// Starts from a default state and applies one change, so a row names just the fields it is about.
// Taking a std::function lets the rows pass short generic lambdas.
AnalyticsFilterState with(std::function<void(AnalyticsFilterState &)> change)
{
    AnalyticsFilterState s;
    change(s);
    return s;
}
// The id is fixed at 7, which the funnel link in savedViewLinks expects to find in its page.
// Without periodDays the view has no period of its own.
AnalyticsSavedView view(const char *kind, AnalyticsJSON definition, std::optional<qint64> periodDays = std::nullopt)
{
    AnalyticsSavedView v;
    v.id = 7;
    v.kind = AnalyticsViewKind::fromRaw(QString::fromLatin1(kind));
    v.name = QStringLiteral("V");
    v.definition = std::move(definition);
    v.periodDays = periodDays;
    return v;
}
// Builds a JSON object from braces, so a definition fits inside the call that tests it. Values may
// be of any JSON type, which the tests use to put numbers where text is expected.
AnalyticsJSON obj(std::initializer_list<std::pair<const char *, AnalyticsJSON>> members)
{
    AnalyticsJSON::Object o;
    for (const auto &[k, v] : members)
        o.insert(QString::fromLatin1(k), v);
    return AnalyticsJSON::object(o);
}
AnalyticsJSON str(const char *s) { return AnalyticsJSON::string(QString::fromLatin1(s)); }
} // namespace

// Needed for the "state" column. The Query map needs no such line, as Qt knows QMap of known types
// by itself.
Q_DECLARE_METATYPE(AnalyticsFilterState)

class TestAnalyticsRules : public QObject {
    Q_OBJECT
private slots:
    // defaultDays is the period the page uses when asked for none. A choice equal to it adds no
    // from and to; any other is sent as two days, counted back from the fixed today.
    void queryItems_data()
    {
        QTest::addColumn<AnalyticsFilterState>("state");
        QTest::addColumn<int>("defaultDays");
        QTest::addColumn<Query>("expected");
        const QString today = QStringLiteral("2024-03-10");
        QTest::newRow("30 days on a 30-day page") << with([](auto &s) { s.period = AnalyticsPeriodChoice::days(30); }) << 30 << Query{};
        // The same 30 days that were left out above must be sent here, since this page defaults to
        // 90. Today counts as one of them, so from is 29 days back: February 10 in a leap year.
        QTest::newRow("30 days on the retention page")
            << with([](auto &s) { s.period = AnalyticsPeriodChoice::days(30); }) << 90
            << Query{{"from", "2024-02-10"}, {"to", today}};
        QTest::newRow("90 days on the retention page") << with([](auto &s) { s.period = AnalyticsPeriodChoice::days(90); }) << 90 << Query{};
        QTest::newRow("page default") << AnalyticsFilterState{} << 90 << Query{};
        // March 4 to March 10 is seven days with both ends included.
        QTest::newRow("7 days") << with([](auto &s) { s.period = AnalyticsPeriodChoice::days(7); }) << 30
                                << Query{{"from", "2024-03-04"}, {"to", today}};
        QTest::newRow("1 day") << with([](auto &s) { s.period = AnalyticsPeriodChoice::days(1); }) << 30 << Query{{"from", today}, {"to", today}};
        // The ends are passed on in the order they were chosen, without swapping.
        QTest::newRow("custom, reversed, as stored")
            << with([](auto &s) { s.period = AnalyticsPeriodChoice::custom(QStringLiteral("2024-05-01"), QStringLiteral("2024-01-01")); }) << 30
            << Query{{"from", "2024-05-01"}, {"to", "2024-01-01"}};
        // These fields are set but empty, which differs from unset inside the state and yet must
        // look the same in the query.
        QTest::newRow("empty values never sent") << with([](auto &s) {
            s.version = s.platform = s.country = s.experiment = s.uprop = s.didnt = QString();
        }) << 30 << Query{};
        // An arm means nothing without its experiment, nor a value without its property, so both
        // are dropped while the independent country stays.
        QTest::newRow("variant and uval need their parents") << with([](auto &s) {
            s.variant = QStringLiteral("b");
            s.uval = QStringLiteral("pro");
            s.country = QStringLiteral("de");
        }) << 30 << Query{{"country", "de"}};
        // What counts for the arm is that an experiment is set, not that it has text. The empty
        // experiment itself is left out, but its variant is still sent.
        QTest::newRow("an empty experiment still carries its arm") << with([](auto &s) {
            s.experiment = QString();
            s.variant = QStringLiteral("b");
        }) << 30 << Query{{"variant", "b"}};
        // The same rule on another pair: did is set, though empty, so didnt is suppressed, and the
        // empty did isn't sent either. The query ends up with neither.
        QTest::newRow("empty did hides didnt") << with([](auto &s) {
            s.did = QString();
            s.didnt = QStringLiteral("open");
        }) << 30 << Query{};
        QTest::newRow("didnt alone") << with([](auto &s) { s.didnt = QStringLiteral("open"); }) << 30 << Query{{"didnt", "open"}};
        // did and didnt exclude each other; with both set, just did is sent. uval goes along
        // because uprop is set.
        QTest::newRow("did wins") << with([](auto &s) {
            s.did = QStringLiteral("buy");
            s.didnt = QStringLiteral("open");
            s.uprop = QStringLiteral("plan");
            s.uval = QStringLiteral("pro");
        }) << 30 << Query{{"did", "buy"}, {"uprop", "plan"}, {"uval", "pro"}};
    }
    // Whole maps are compared, so an extra parameter fails a row just as a missing one does.
    void queryItems()
    {
        QFETCH(AnalyticsFilterState, state);
        QFETCH(int, defaultDays);
        QFETCH(Query, expected);
        QCOMPARE(state.queryItems(defaultDays, QStringLiteral("2024-03-10")), expected);
    }

    // presetDays tells which preset a choice matches, if any. 45 days is a valid period but no
    // preset, while the tab default resolves to the page's own number of days.
    void presetsAndRemoving()
    {
        const QString today = QStringLiteral("2024-03-10");
        QCOMPARE(AnalyticsPeriodChoice::days(45).presetDays(30, today), std::nullopt);
        QCOMPARE(AnalyticsPeriodChoice::days(365).presetDays(30, today), 365);
        QCOMPARE(AnalyticsPeriodChoice::tabDefault().presetDays(90, today), 90);
        // February 26 to 29 is four days and March 1 to 10 is ten, so this custom range equals the
        // 14-day preset. The next range is also 14 days long but ends yesterday, so it matches
        // none.
        QCOMPARE(AnalyticsPeriodChoice::custom(QStringLiteral("2024-02-26"), today).presetDays(30, today), 14);
        QCOMPARE(AnalyticsPeriodChoice::custom(QStringLiteral("2024-02-25"), QStringLiteral("2024-03-09")).presetDays(30, today), std::nullopt);
        // Equality looks at the choice itself, not at the days it leads to: on a 30-day page both
        // show the same period and still differ.
        QVERIFY(AnalyticsPeriodChoice::days(30) != AnalyticsPeriodChoice::tabDefault());
        const AnalyticsFilterState s = with([](auto &f) {
            f.experiment = QStringLiteral("e");
            f.variant = QStringLiteral("a");
            f.uprop = QStringLiteral("plan");
            f.uval = QStringLiteral("pro");
        });
        // Removing the experiment must take its variant along, or the arm would be left without a
        // parent. The property filter isn't touched.
        const AnalyticsFilterState r = s.removing({AnalyticsFilterKey::experiment});
        QVERIFY(!r.experiment && !r.variant);
        QCOMPARE(r.uprop, QStringLiteral("plan"));
        QCOMPARE(r.uval, QStringLiteral("pro"));
        // Two states built separately from the same values must hash alike; otherwise a hash
        // lookup by filter state would miss.
        QCOMPARE(qHash(s), qHash(with([](auto &f) {
                     f.experiment = QStringLiteral("e");
                     f.variant = QStringLiteral("a");
                     f.uprop = QStringLiteral("plan");
                     f.uval = QStringLiteral("pro");
                 })));
        QCOMPARE(analyticsFilterKeyFromRaw(QStringLiteral("experiment")), AnalyticsFilterKey::experiment);
        // variant is not a key that can be removed alone; it goes with experiment.
        QCOMPARE(analyticsFilterKeyFromRaw(QStringLiteral("variant")), std::nullopt);
    }

    // A filter's selected value may be absent from the options for the current period. It is then
    // added so the selection stays visible; a value already listed leaves the list and its order
    // alone.
    void selectedValuesStayListed()
    {
        const QList<AnalyticsFilterOption> listed = {{QStringLiteral("2.0"), 5, 5}, {QStringLiteral("1.0"), 2, 2}};
        QCOMPARE(AnalyticsFilterOption::ensuringSelected(listed, QStringLiteral("1.0")), listed);
        // The added value goes first, with counts of zero because nothing is known about it in
        // this period.
        QCOMPARE(AnalyticsFilterOption::ensuringSelected(listed, QStringLiteral("0.9")).first(), (AnalyticsFilterOption{QStringLiteral("0.9"), 0, 0}));
        const QList<AnalyticsExperimentOption> exps = {{QStringLiteral("e"), {{QStringLiteral("a"), 3, 3}}}};
        // The experiment is known and just the arm is missing, so the arm goes into the existing
        // entry. A size of 1 shows that no second "e" was made.
        const auto withArm = AnalyticsExperimentOption::ensuringSelected(exps, QStringLiteral("e"), QStringLiteral("b"));
        QCOMPARE(withArm.size(), 1);
        QCOMPARE(withArm[0].variants.first().value, QStringLiteral("b"));
        const auto newExp = AnalyticsExperimentOption::ensuringSelected(exps, QStringLiteral("f"), std::nullopt);
        QCOMPARE(newExp.first(), (AnalyticsExperimentOption{QStringLiteral("f"), {}}));
        using P = AnalyticsSegmentOptions::UserProp;
        const QList<P> props = {{QStringLiteral("plan"), {{QStringLiteral("pro"), 4}}}};
        // A selected property without a selected value needs nothing added. Below, a missing value
        // joins its property, and an unknown property gets a new entry holding that value.
        QCOMPARE(P::ensuringSelected(props, QStringLiteral("plan"), std::nullopt), props);
        QCOMPARE(P::ensuringSelected(props, QStringLiteral("plan"), QStringLiteral("free"))[0].values.first().value, QStringLiteral("free"));
        QCOMPARE(P::ensuringSelected(props, QStringLiteral("tier"), QStringLiteral("x")).first(), (P{QStringLiteral("tier"), {{QStringLiteral("x"), 0}}}));
    }

    // The code is matched in lower case here. One that names no country comes back exactly as
    // given, not as a placeholder name.
    void countryNames()
    {
        QCOMPARE(analyticsCountryName(QStringLiteral("us")), QStringLiteral("United States"));
        QCOMPARE(analyticsCountryName(QStringLiteral("de")), QStringLiteral("Germany"));
        QCOMPARE(analyticsCountryName(QStringLiteral("zz")), QStringLiteral("zz"));
        QCOMPARE(analyticsCountryName(QStringLiteral("q1")), QStringLiteral("q1"));
    }

    void pagesTitlesTabsAndDefaults()
    {
        using K = AnalyticsPage::Kind;
        // Without an id the page makes a new funnel; with one it opens a saved funnel.
        QCOMPARE(AnalyticsPage::customFunnel(std::nullopt).title(), QStringLiteral("New funnel"));
        QCOMPARE(AnalyticsPage::customFunnel(7).title(), QStringLiteral("Funnel"));
        QCOMPARE(AnalyticsPage::customFunnel(7).tab(), AnalyticsTab::funnels);
        QCOMPARE(AnalyticsPage::events(QStringLiteral("signup")).title(), QStringLiteral("Events"));
        // Some pages have no tab of their own: paths belongs to events and compare to funnels.
        QCOMPARE(AnalyticsPage::paths(std::nullopt).title(), QStringLiteral("Paths"));
        QCOMPARE(AnalyticsPage::paths(std::nullopt).tab(), AnalyticsTab::events);
        QCOMPARE(AnalyticsPage::plain(K::compare).tab(), AnalyticsTab::funnels);
        QCOMPARE(AnalyticsPage::user(12).tab(), AnalyticsTab::users);
        QCOMPARE(AnalyticsPage::plain(K::retention).defaultDays(), 90);
        QCOMPARE(AnalyticsPage::plain(K::live).defaultDays(), 30);
        // The selected event is part of a page's identity, and no event differs from any named
        // one. Were equality or hashing to ignore it, the set would shrink to one page.
        QSet<AnalyticsPage> pages{AnalyticsPage::events(QStringLiteral("a")), AnalyticsPage::events(QStringLiteral("b")), AnalyticsPage::events(std::nullopt)};
        QCOMPARE(pages.size(), 3);
        // These numbers pin the order of the enumerators: adding a kind before one of them shifts
        // its value and fails here.
        QCOMPARE(int(K::overview), 0);
        QCOMPARE(int(K::customFunnel), 3);
        QCOMPARE(int(K::setup), 12);
        QCOMPARE(analyticsTabFromRaw(QStringLiteral("live")), AnalyticsTab::live);
        // Tab names are matched by exact case, and unknown or empty text gives no tab rather than
        // a default one.
        QCOMPARE(analyticsTabFromRaw(QStringLiteral("Live")), std::nullopt);
        QCOMPARE(analyticsTabFromRaw(QString()), std::nullopt);
        QCOMPARE(analyticsTabFirstPage(AnalyticsTab::events), AnalyticsPage::events(std::nullopt));
        // Checks both directions at once: the page a tab opens with must lead back to that same
        // tab, for every tab in the list.
        for (AnalyticsTab tab : allAnalyticsTabs())
            QCOMPARE(analyticsTabFirstPage(tab).tab(), tab);
        QCOMPARE(analyticsTabIconName(AnalyticsTab::live), QStringLiteral("dot.radiowaves.left.and.right"));
        QCOMPARE(analyticsTabIconName(AnalyticsTab::overview), std::nullopt);
    }

    // A saved view's kind picks the page and its definition fills in the details. Definitions are
    // free-form JSON, so the cases below also pass values of the wrong type, which must count as
    // absent.
    void savedViewLinks()
    {
        auto trend = AnalyticsViewLink::fromView(view("trend", obj({{"event", str("signup")}, {"prop", str("plan")}})));
        QCOMPARE(trend.page, AnalyticsPage::events(QStringLiteral("signup")));
        QCOMPARE(trend.trend, (AnalyticsLinkedTrend{QStringLiteral("signup"), QStringLiteral("plan")}));
        // A prop that isn't text is ignored without losing the event next to it.
        trend = AnalyticsViewLink::fromView(view("trend", obj({{"event", str("signup")}, {"prop", AnalyticsJSON::number(3)}})));
        QCOMPARE(trend.trend, (AnalyticsLinkedTrend{QStringLiteral("signup"), std::nullopt}));
        // Without a usable event there is no trend to open, so the link leads to the plain events
        // page.
        trend = AnalyticsViewLink::fromView(view("trend", obj({{"event", AnalyticsJSON::number(1)}})));
        QCOMPARE(trend.page, AnalyticsPage::events(std::nullopt));
        QVERIFY(!trend.trend);
        const auto retention = AnalyticsViewLink::fromView(view("retention", AnalyticsJSON::object()));
        // An empty definition still yields a retention choice with default events, unlike the
        // trend case above, which yields nothing.
        QCOMPARE(retention.retention, RetentionEvents{});
        QCOMPARE(AnalyticsViewLink::fromView(view("retention", obj({{"start", str("open")}}))).retention->start, QStringLiteral("open"));
        // Here the definition isn't even an object; the page then follows from the kind alone.
        QCOMPARE(AnalyticsViewLink::fromView(view("paths", AnalyticsJSON::string(QStringLiteral("x")))).page, AnalyticsPage::paths(std::nullopt));
        QCOMPARE(AnalyticsViewLink::fromView(view("heatmap", AnalyticsJSON::array())).page, AnalyticsPage::plain(AnalyticsPage::Kind::activity));
        QCOMPARE(AnalyticsViewLink::fromView(view("funnel", AnalyticsJSON::object())).page, AnalyticsPage::customFunnel(7));
        // A view without periodDays follows the page's default, while 90 becomes an explicit
        // choice, even where 90 is the default.
        QCOMPARE(AnalyticsViewLink::fromView(view("trend", AnalyticsJSON::object())).filters.period, AnalyticsPeriodChoice::tabDefault());
        QCOMPARE(AnalyticsViewLink::fromView(view("trend", AnalyticsJSON::object(), 90)).filters.period, AnalyticsPeriodChoice::days(90));
        // Spaces around a name are trimmed before it is checked. "Open" fails the check because of
        // its capital and becomes no event, where "open" was accepted above.
        QCOMPARE(RetentionEvents(QStringLiteral(" open_app "), QStringLiteral("Open")), RetentionEvents(QStringLiteral("open_app"), std::nullopt));
        QVERIFY(!RetentionEvents::checkedName(QStringLiteral("a").repeated(65)));
    }

    // A key joins the app's id, the report's path and a hash of the query. The hashes are written
    // out because a changed one would no longer find reports cached before; a hash seeded per
    // process, as qHash may be, could not pass.
    void cacheKeys()
    {
        QCOMPARE(AnalyticsReportBase::cacheKey(42, QStringLiteral("activity"), {}), QStringLiteral("analytics.42.activity.1505"));
        QCOMPARE(AnalyticsReportBase::cacheKey(42, QStringLiteral("activity"), {{QStringLiteral("a"), QStringLiteral("1")}}),
                 QStringLiteral("analytics.42.activity.b885794"));
        // These are the days a 7-day choice sends on March 10, as in queryItems_data.
        QCOMPARE(AnalyticsReportBase::cacheKey(42, QStringLiteral("activity"),
                                               {{QStringLiteral("to"), QStringLiteral("2024-03-10")}, {QStringLiteral("from"), QStringLiteral("2024-03-04")}}),
                 QStringLiteral("analytics.42.activity.11bf9a20b9e7d7cb"));
        // The path goes into the key as it is, slashes included.
        QCOMPARE(AnalyticsReportBase::cacheKey(42, QStringLiteral("views/7/card"), {}), QStringLiteral("analytics.42.views/7/card.1505"));
        // The second argument names the request kind. When it is left out, as for the activity
        // report below, the path serves as the kind.
        const AnalyticsReport<AnalyticsViewsResponse> card(QStringLiteral("views/7/card"), QStringLiteral("overview.card.7"), false);
        QCOMPARE(card.kind(), AnalyticsRequestKind(QStringLiteral("overview.card.7")));
        const AnalyticsReport<AnalyticsViewsResponse> plain(QStringLiteral("activity"), std::nullopt, true);
        QCOMPARE(plain.kind(), AnalyticsRequestKind(QStringLiteral("activity")));
    }

    void daysAndLabels()
    {
        QCOMPARE(shiftAnalyticsDay(QStringLiteral("2024-02-28"), 1), QStringLiteral("2024-02-29"));
        QCOMPARE(shiftAnalyticsDay(QStringLiteral("2024-03-01"), -1), QStringLiteral("2024-02-29"));
        // An unreadable day is handed back unshifted, so callers get their own text and no
        // invented date.
        QCOMPARE(shiftAnalyticsDay(QStringLiteral("soon"), 1), QStringLiteral("soon"));
        // Both ends count, so a single day spans 1, which leaves 0 free to mean an unreadable day.
        QCOMPARE(analyticsDaySpan(QStringLiteral("2024-03-05"), QStringLiteral("2024-03-05")), 1);
        QCOMPARE(analyticsDaySpan(QStringLiteral("x"), QStringLiteral("2024-03-05")), 0);
        QCOMPARE(analyticsDayLabel(QStringLiteral("2024-03-05T10:00:00Z")), QStringLiteral("Mar 5"));
        QCOMPARE(analyticsDayLabel(QStringLiteral("2024-13-05")), QStringLiteral("2024-13-05"));
        QCOMPARE(analyticsDayLabel(QStringLiteral("2024-03")), QStringLiteral("2024-03"));
        QCOMPARE(analyticsRangeLabel(QStringLiteral("2024-03-05"), QStringLiteral("2024-04-02")), QStringLiteral("Mar 5 - Apr 2, 2024"));
        QCOMPARE(analyticsRangeLabel(QStringLiteral("2023-12-20"), QStringLiteral("2024-01-05")), QStringLiteral("Dec 20, 2023 - Jan 5, 2024"));
        QCOMPARE(analyticsPlatformLabel(QStringLiteral("iOS")), QStringLiteral("iOS"));
        QCOMPARE(analyticsPlatformLabel(QStringLiteral("macos")), QStringLiteral("macOS"));
        QCOMPARE(analyticsPlatformLabel(std::nullopt), QString());
        // The stored instant is one minute before midnight UTC, so a clock two minutes later is
        // already on the next day. A clock several days behind keeps the server's day instead of
        // going back to March 1.
        const AnalyticsServerDay day{QStringLiteral("2024-03-05"), QDateTime(QDate(2024, 3, 5), QTime(23, 59), Qt::UTC)};
        QCOMPARE(day.currentDay(QDateTime(QDate(2024, 3, 6), QTime(0, 1), Qt::UTC)), QStringLiteral("2024-03-06"));
        QCOMPARE(day.currentDay(QDateTime(QDate(2024, 3, 1), QTime(0, 1), Qt::UTC)), QStringLiteral("2024-03-05"));
    }
};

QM_OPTIONAL_COPIES_END

QTEST_MAIN(TestAnalyticsRules)
#include "tst_analytics_rules.moc"
