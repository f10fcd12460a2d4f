// The event reports as the server sends them and as the saved copies hold them: defaults,
// required names, the tolerant day values, the adoption's install default, the lookup by name,
// and member-wise equality and hashing.
#include "analytics/data/AnalyticsService.h"
#include "analytics/events/AnalyticsEventModels.h"

#include <QTest>

namespace {
// Sample answers for the events, adoption and trend reports are decoded through
// AnalyticsService::decodeAnalytics and checked field by field, for their defaults and for what
// makes them fail. The decoded records then go through the plain-key JSON form of the saved copies
// and must come back equal, so the round trip checks lean on the records' own equality, which the
// last test examines. Each test builds its own records; the only thing shared is the constant full
// answer.
template <class T>
T fromWire(const char *text)
{
    return AnalyticsService::decodeAnalytics<T>(QByteArray(text));
}
// Only APIError counts as a failure. Another exception type would escape and end the test, so
// malformed input must surface as that error.
template <class T>
bool failsOnWire(const char *text)
{
    try {
        AnalyticsService::decodeAnalytics<T>(QByteArray(text));
    } catch (const APIError &) {
        return true;
    }
    return false;
}
// Encodes and decodes with the same plain keys. A field that both directions forget shows up only
// if the value passed in holds something other than its default there.
template <class T>
T cacheRoundTrip(const T &value)
{
    return json::decode<T>(json::encode(value, json::Keys::plain), json::Keys::plain);
}

// An events answer with every field, as the server sends it.
constexpr const char *kFullEventsWire = R"({
  "filters": {"from": "2024-03-01", "to": "2024-03-30", "platform": "ios"},
  "ignored_filters": ["country", "experiment"],
  "sampled": true,
  "installs_window": {"from": "2024-03-05", "to": "2024-03-30"},
  "events": [
    {"name": "purchase", "standard": true, "events": 1234.5, "installs": 321,
     "first_seen_at": "2023-01-02T10:00:00Z", "last_seen_at": "2024-03-30T09:59:00Z",
     "daily": [{"date": "2024-03-29", "events": 40}, {"date": "2024-03-30", "events": 2.5}]},
    {"name": "Tapped Share"}
  ],
  "breakdown": {
    "event": "purchase", "prop": "plan", "props": ["plan", "source"],
    "report": {"name": "purchase", "prop": "plan", "window": {"from": "2024-03-05", "to": "2024-03-30"},
               "total_events": 987, "sampled": false,
               "values": [{"value": "annual", "events": 600, "installs": 200, "share": 0.61},
                          {"value": null, "events": 2.5},
                          {"value": "Annual Plan", "events": 10, "installs": 0.4}]}
  }
})";
} // namespace

// Functions ending in _data supply rows for the function of the same name, which Qt Test runs once
// per row. A new column needs a matching QFETCH with the same name and type.
class TestEventRecords : public QObject {
    Q_OBJECT
private slots:
    void eventsAnswerReadsEveryField()
    {
        const auto r = fromWire<AnalyticsEventsReport>(kFullEventsWire);
        QVERIFY(r.filters);
        QCOMPARE(r.filters->from, QStringLiteral("2024-03-01"));
        QCOMPARE(r.filters->platform, QStringLiteral("ios"));
        QCOMPARE(r.ignoredFilters, QStringList({"country", "experiment"}));
        QVERIFY(r.sampled);
        // The installs window starts on 2024-03-05 while the filters start on 2024-03-01, so
        // mixing up the two ranges would be caught.
        QCOMPARE(r.installsWindow, (AnalyticsDateRange{"2024-03-05", "2024-03-30"}));
        QCOMPARE(r.events.size(), 2);
        const AnalyticsEventStat &p = r.events[0];
        QCOMPARE(p.id(), QStringLiteral("purchase"));
        QVERIFY(p.standard);
        // Counts are floating point and keep their fraction: 1234.5 is neither rounded nor
        // rejected.
        QCOMPARE(p.events, 1234.5);
        QCOMPARE(p.installs, 321.0);
        QCOMPARE(p.firstSeenAt, QStringLiteral("2023-01-02T10:00:00Z"));
        QCOMPARE(p.daily.size(), 2);
        QCOMPARE(p.daily[1].events, 2.5);
        // An event holding only its name is a custom event with nothing counted.
        const AnalyticsEventStat &bare = r.events[1];
        QCOMPARE(bare, (AnalyticsEventStat{QStringLiteral("Tapped Share"), false, 0, std::nullopt, std::nullopt, std::nullopt, {}}));

        QVERIFY(r.breakdown);
        QCOMPARE(r.breakdown->prop, QStringLiteral("plan"));
        QCOMPARE(r.breakdown->props, QStringList({"plan", "source"}));
        const AnalyticsEventBreakdownReport &b = *r.breakdown->report;
        QCOMPARE(b.totalEvents, 987.0);
        QCOMPARE(b.values.size(), 3);
        // The share is compared as sent, 0.61, although 600 of 987 events would give about 0.608;
        // decoding does not recompute it.
        QCOMPARE(b.values[0].share, 0.61);
        // A null value is kept as the events without the prop; missing counts are 0.
        QCOMPARE(b.values[1], (AnalyticsEventPropValue{std::nullopt, 2.5, 0, std::nullopt}));
        // Values are free text, so capitals and spaces must survive unchanged.
        QCOMPARE(b.values[2].value, QStringLiteral("Annual Plan"));
    }

    void emptyAnswersTakeTheirDefaults()
    {
        const auto events = fromWire<AnalyticsEventsReport>("{}");
        // An empty object has to equal a default-constructed report, so the decoder's defaults and
        // the member initialisers must be changed together.
        QCOMPARE(events, AnalyticsEventsReport{});
        QVERIFY(!events.filters && !events.installsWindow && !events.breakdown && !events.sampled && events.events.isEmpty());
        const auto adoption = fromWire<AnalyticsEventAdoptionReport>("{}");
        QCOMPARE(adoption.cohort, (AnalyticsCount{0, 0}));
        QVERIFY(adoption.events.isEmpty());
        // An explicit null counts as missing for lists, flags and nested records alike, and does
        // not fail the answer.
        const auto nulls = fromWire<AnalyticsEventsReport>(R"({"ignored_filters": null, "sampled": null, "events": null, "breakdown": null})");
        QCOMPARE(nulls, AnalyticsEventsReport{});
    }

    void malformedAnswersFail_data()
    {
        // Selects the report type the text is decoded as; the names are matched by the chain of
        // comparisons in the test function.
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("event without its name") << QByteArray("events") << QByteArray(R"({"events": [{}]})");
        // Digits inside quotes are not converted to a number.
        QTest::newRow("count as text") << QByteArray("events") << QByteArray(R"({"events": [{"name": "a", "events": "12"}]})");
        // A date range needs both ends, here and in the installs window below; half a range fails
        // the whole report.
        QTest::newRow("filters without to") << QByteArray("events") << QByteArray(R"({"filters": {"from": "2024-03-01"}})");
        QTest::newRow("installs window without to") << QByteArray("events") << QByteArray(R"({"installs_window": {"from": "2024-03-01"}})");
        QTest::newRow("breakdown without its event") << QByteArray("events") << QByteArray(R"({"breakdown": {"prop": "plan"}})");
        QTest::newRow("events as an object") << QByteArray("events") << QByteArray(R"({"events": {"name": "a"}})");
        QTest::newRow("adoption row without a name") << QByteArray("adoption") << QByteArray(R"({"events": [{"adoption": {"count": 1}}]})");
        // With no installs sent, the count must be rounded into a 64-bit integer. 1e19 is above
        // the largest one, about 9.22e18, so decoding fails instead of overflowing.
        QTest::newRow("count beyond 64 bits, no installs") << QByteArray("adoption") << QByteArray(R"({"events": [{"name": "a", "adoption": {"count": 1e19}}]})");
        QTest::newRow("negative count beyond 64 bits") << QByteArray("adoption") << QByteArray(R"({"events": [{"name": "a", "adoption": {"count": -1e19}}]})");
        // Events are required on a trend value, whereas an event in the events report may leave
        // its count out and get 0.
        QTest::newRow("trend value without events") << QByteArray("trend") << QByteArray(R"({"name": "a", "prop": "p", "values": [{"value": "x"}]})");
        QTest::newRow("trend day without date") << QByteArray("trend") << QByteArray(R"({"name": "a", "prop": "p", "daily": [{"values": {"x": 1}}]})");
        QTest::newRow("trend without prop") << QByteArray("trend") << QByteArray(R"({"name": "a"})");
        QTest::newRow("event trend without name") << QByteArray("eventTrend") << QByteArray(R"({"events": 3})");
    }
    void malformedAnswersFail()
    {
        QFETCH(QByteArray, kind);
        QFETCH(QByteArray, text);
        bool failed = false;
        // The last branch takes every remaining kind as an event trend, so a row for a further
        // report type needs its own branch here.
        if (kind == "events")
            failed = failsOnWire<AnalyticsEventsReport>(text.constData());
        else if (kind == "adoption")
            failed = failsOnWire<AnalyticsEventAdoptionReport>(text.constData());
        else if (kind == "trend")
            failed = failsOnWire<AnalyticsPropTrendReport>(text.constData());
        else
            failed = failsOnWire<AnalyticsEventTrendReport>(text.constData());
        QVERIFY(failed);
    }

    void adoptionInstallsDefaultToTheRoundedCount_data()
    {
        QTest::addColumn<QByteArray>("adoption");
        QTest::addColumn<qint64>("installs");
        QTest::newRow("half up") << QByteArray(R"({"count": 2.5})") << qint64(3);
        // Halves round away from zero: -2.5 gives -3, where adding a half and rounding down would
        // give -2.
        QTest::newRow("half away from zero below 0") << QByteArray(R"({"count": -2.5})") << qint64(-3);
        // Installs that were sent win over the count: 7.2 would round to 7, but 5 is kept.
        QTest::newRow("sent installs kept") << QByteArray(R"({"count": 7.2, "installs": 5})") << qint64(5);
        // Null installs fall back to the count like missing ones, and 4.4 rounds to 4.
        QTest::newRow("null installs") << QByteArray(R"({"count": 4.4, "installs": null})") << qint64(4);
        QTest::newRow("nothing") << QByteArray("{}") << qint64(0);
        // The count 1e30 fits no 64-bit integer, yet the row decodes because the rounding happens
        // only when installs are absent. Rounding first and choosing afterwards would break this
        // case.
        QTest::newRow("huge count with installs") << QByteArray(R"({"count": 1e30, "installs": 9})") << qint64(9);
    }
    void adoptionInstallsDefaultToTheRoundedCount()
    {
        QFETCH(QByteArray, adoption);
        QFETCH(qint64, installs);
        const auto r = fromWire<AnalyticsEventAdoptionReport>(QByteArray(R"({"events": [{"name": "a", "adoption": )" + adoption + "}]}").constData());
        QCOMPARE(r.events[0].adoption->installs, installs);
    }

    void adoptionOfOneCountHasNoRateOrMedian()
    {
        const auto r = fromWire<AnalyticsEventAdoptionReport>(
            R"({"cohort": {"count": 10.5}, "events": [{"name": "a", "adoption": {"count": 2.5, "median_seconds": null}}, {"name": "b"}]})");
        // The cohort follows the same rounding rule as a row: 10.5 gives 11 installs.
        QCOMPARE(r.cohort, (AnalyticsCount{10.5, 11}));
        // Missing rate and null median both stay absent, so they can be told from a real 0, while
        // the last member is a plain number and falls back to 0.
        QCOMPARE(*r.events[0].adoption, (AnalyticsEventAdoption{2.5, 3, std::nullopt, std::nullopt, 0}));
        // A row without an adoption object keeps it absent; it does not become an adoption of zero
        // installs.
        QVERIFY(!r.events[1].adoption);
    }

    void adoptionByNameKeepsTheFirstRowOfAName()
    {
        const auto r = fromWire<AnalyticsEventAdoptionReport>(
            R"({"events": [{"name": "a", "adoption": {"count": 1, "rate": 0.1}}, {"name": "b"}, {"name": "a", "adoption": {"count": 9}}]})");
        const auto byName = r.adoptionByName();
        // Three rows share two names, so the second "a" must not add an entry.
        QCOMPARE(byName.size(), 2);
        // The later "a" has a count of 9 and no rate. Letting it overwrite the first would lose
        // the 0.1.
        QCOMPARE(byName.value(QStringLiteral("a"))->rate, 0.1);
        // Looking up an unknown name also yields an empty adoption, so contains is what tells a
        // listed event without adoption from one that is not listed.
        QVERIFY(byName.contains(QStringLiteral("b")));
        QVERIFY(!byName.value(QStringLiteral("b")));
        QVERIFY(AnalyticsEventAdoptionReport{}.adoptionByName().isEmpty());
    }

    void propTrendDayValuesNeverFail_data()
    {
        QTest::addColumn<QByteArray>("day");
        QTest::addColumn<QVariantMap>("values");
        // The keys are data, not field names, so plan_name must not be turned into another
        // spelling by the wire key conversion.
        QTest::newRow("map kept verbatim") << QByteArray(R"({"date": "2024-03-05", "values": {"Annual Plan": 4, "plan_name": 2, "__other__": 1}})")
                                           << QVariantMap{{"Annual Plan", 4.0}, {"plan_name", 2.0}, {"__other__", 1.0}};
        // Keys are the positions in the sent list: the null at 1 is skipped and 6 stays under "2",
        // not renumbered to "1".
        QTest::newRow("list by position, nulls skipped") << QByteArray(R"({"date": "2024-03-05", "values": [4, null, 6]})")
                                                         << QVariantMap{{"0", 4.0}, {"2", 6.0}};
        QTest::newRow("text") << QByteArray(R"({"date": "2024-03-05", "values": "4"})") << QVariantMap{};
        QTest::newRow("missing") << QByteArray(R"({"date": "2024-03-05"})") << QVariantMap{};
        QTest::newRow("null") << QByteArray(R"({"date": "2024-03-05", "values": null})") << QVariantMap{};
        // One unreadable count empties the whole day, so the valid "a" is dropped too; partial
        // days are not kept. The day itself and its date remain.
        QTest::newRow("map with a text count") << QByteArray(R"({"date": "2024-03-05", "values": {"a": 1, "b": "2"}})") << QVariantMap{};
        QTest::newRow("list with a text") << QByteArray(R"({"date": "2024-03-05", "values": [1, "2"]})") << QVariantMap{};
    }
    void propTrendDayValuesNeverFail()
    {
        QFETCH(QByteArray, day);
        QFETCH(QVariantMap, values);
        const auto r = fromWire<AnalyticsPropTrendReport>(QByteArray(R"({"name": "purchase", "prop": "plan", "daily": [)" + day + "]}").constData());
        QCOMPARE(r.daily.size(), 1);
        QCOMPARE(r.daily[0].date, QStringLiteral("2024-03-05"));
        // Copied into a QVariantMap because that is the column's type. It is sorted by key, so the
        // order in which the day's values are iterated does not matter.
        QVariantMap got;
        for (auto it = r.daily[0].values.constBegin(); it != r.daily[0].values.constEnd(); ++it)
            got.insert(it.key(), it.value());
        QCOMPARE(got, values);
    }

    void propTrendReadsValuesAndFlags()
    {
        const auto r = fromWire<AnalyticsPropTrendReport>(R"({"name": "purchase", "prop": "plan", "ignored_filters": ["country"], "other": true,
            "values": [{"value": "annual", "events": 10, "share": 0.5}, {"value": "__other__", "events": 10}]})");
        QCOMPARE(r.ignoredFilters, QStringList{"country"});
        QVERIFY(r.other);
        // The value "__other__" is read like any other, and its missing share stays absent.
        QCOMPARE(r.values[1], (AnalyticsPropTrendReport::Value{QStringLiteral("__other__"), 10, std::nullopt}));
    }

    void cacheFormRoundTripsEveryRecord()
    {
        const auto events = fromWire<AnalyticsEventsReport>(kFullEventsWire);
        // The full answer brings fractions, a null breakdown value and an event with only a name
        // into the saved form.
        QCOMPARE(cacheRoundTrip(events), events);
        QCOMPARE(cacheRoundTrip(AnalyticsEventsReport{}), AnalyticsEventsReport{});
        const auto adoption = fromWire<AnalyticsEventAdoptionReport>(
            R"({"cohort": {"count": 3, "installs": 3}, "events": [{"name": "a", "adoption": {"count": 2, "rate": 0.66, "median_seconds": 75, "median_sample": 2}}, {"name": "b"}]})");
        QCOMPARE(cacheRoundTrip(adoption), adoption);
        // The day's keys hold a space and an underscore, which the saved form has to leave alone
        // as well.
        const auto trend = fromWire<AnalyticsPropTrendReport>(
            R"({"name": "purchase", "prop": "plan", "values": [{"value": "Annual Plan", "events": 3}], "daily": [{"date": "2024-03-05", "values": {"Annual Plan": 3, "plan_name": 1}}]})");
        QCOMPARE(cacheRoundTrip(trend), trend);
        const auto eventTrend = fromWire<AnalyticsEventTrendReport>(R"({"name": "purchase", "sampled": true, "events": 3, "daily": [{"date": "2024-03-05", "events": 3}]})");
        QCOMPARE(cacheRoundTrip(eventTrend), eventTrend);
    }

    void cacheFormUsesFieldNamesAndLeavesAbsentOptionalsOut()
    {
        AnalyticsEventStat s;
        s.name = QStringLiteral("a");
        s.events = 2;
        // Only the absent optionals are left out: the false flag and the empty list are written.
        // The count 2 is written without a decimal part although it is a floating-point value.
        QCOMPARE(json::encode(s, json::Keys::plain), QByteArray(R"({"name":"a","standard":false,"events":2,"daily":[]})"));
        // A saved copy written by hand in the plain form reads back.
        const auto saved = json::decode<AnalyticsPropTrendReport>(
            R"({"name":"e","prop":"p","ignoredFilters":[],"values":[],"daily":[{"date":"2024-03-01","values":{"x_y":2}}],"other":false})", json::Keys::plain);
        // The field names around it are in camel case, but the map key x_y must be read as it
        // stands.
        QCOMPARE(saved.daily[0].values.value(QStringLiteral("x_y")), 2.0);
    }

    void equalityAndHashingGoMemberByMember()
    {
        auto a = fromWire<AnalyticsEventsReport>(kFullEventsWire);
        auto b = a;
        QCOMPARE(qHash(a), qHash(b));
        // Changes a count from 40 to 41 two lists deep, which shows that equality descends into
        // the events and their days.
        b.events[0].daily[0].events = 41;
        QVERIFY(a != b);
        // 0 equals -0 and hashes alike; maps compare and hash whatever their order.
        AnalyticsEventStat zero{QStringLiteral("z"), false, 0.0, 0.0, {}, {}, {}};
        // The two zeros have different bit patterns, so hashing the raw bytes would give equal
        // records different hashes and break lookups in hashed containers.
        AnalyticsEventStat negZero{QStringLiteral("z"), false, -0.0, -0.0, {}, {}, {}};
        QCOMPARE(zero, negZero);
        QCOMPARE(qHash(zero), qHash(negZero));
        const auto t1 = fromWire<AnalyticsPropTrendReport>(R"({"name": "e", "prop": "p", "daily": [{"date": "2024-03-01", "values": {"a": 1, "b": 2}}]})");
        const auto t2 = fromWire<AnalyticsPropTrendReport>(R"({"name": "e", "prop": "p", "daily": [{"date": "2024-03-01", "values": {"b": 2, "a": 1}}]})");
        // Same keys and same numbers as the first, but paired the other way round. A hash that
        // mixed keys and counts separately would not tell them apart.
        const auto t3 = fromWire<AnalyticsPropTrendReport>(R"({"name": "e", "prop": "p", "daily": [{"date": "2024-03-01", "values": {"a": 2, "b": 1}}]})");
        QCOMPARE(t1, t2);
        QCOMPARE(qHash(t1), qHash(t2));
        QVERIFY(t1 != t3);
        QVERIFY(qHash(t1) != qHash(t3));
        // An absent optional equals only an absent one.
        AnalyticsEventStat noInstalls = zero;
        // Goes from a present 0 to absent, and the hash has to reflect presence as well as the
        // value.
        noInstalls.installs.reset();
        QVERIFY(noInstalls != zero);
        QVERIFY(qHash(noInstalls) != qHash(zero));
    }
};

// No application object is created. The moc output is included below because the class is declared
// in this .cpp file.
QTEST_APPLESS_MAIN(TestEventRecords)
#include "tst_event_records.moc"
