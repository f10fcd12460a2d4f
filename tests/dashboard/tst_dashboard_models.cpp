// The dashboard record in both key forms (backend snake_case and the plain saved copy), the
// rank-check rule, and the figures derived on this machine: movers, reach ranges, days and the
// current and previous reach windows.
#include "dashboard/DashboardModels.h"
#include "service/APIClient.h"

#include <QTest>
#include "platform/OptionalCopies.h"

QM_OPTIONAL_COPIES_BEGIN

Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<ReachWindows>)

class TestDashboardModels : public QObject {
    Q_OBJECT
private slots:
    void decodesTheBackendAnswer();
    // Qt Test runs a slot ending in _data before the slot of the same name and then calls that
    // slot once for each row.
    void requiredFields_data();
    void requiredFields();
    void rankCheckRule_data();
    void rankCheckRule();
    void savedCopyRoundTrips();
    void moversBiggestSwingFirst();
    void reachRanges_data();
    void reachRanges();
    void shiftDay_data();
    void shiftDay();
    void windowStartAndCurrentPoints();
    void reachWindows_data();
    void reachWindows();
    void sumsAre64Bit();
};

namespace {
// The first app carries the optional fields and the second leaves most of them out. The last check
// comes in three forms: a time, null, and no key at all in the portfolio. The second series point
// has only a date and impressions.
const QByteArray kAnswer = R"({
  "apps": [
    {"id": 42, "name": "Photo Studio", "icon_url": "https://img.example/42.png", "country": "us",
     "keywords_count": 400, "synced_at": "2h ago", "last_checked_at": "2024-05-01T06:00:00Z",
     "in_top10": 2, "in_top50": 9, "impressions": 1234, "impressions_series": [1, 2, 3],
     "visibility_delta": -4, "visibility_series": [10, 12],
     "moves": [{"term": "photo editor", "from": 12, "to": 5, "delta": 7}, {"term": "collage", "to": 40}],
     "platform": "android"},
    {"id": 7, "name": "Habit Loop", "country": "gb", "keywords_count": 0, "last_checked_at": null,
     "in_top10": 0, "in_top50": 0, "visibility_series": []}
  ],
  "storefronts": [{"code": "us", "name": "United States"}],
  "default_country": "us",
  "keyword_lists_count": 3,
  "portfolio": {"apps": 2, "keywords": 400, "storefronts": 2, "in_top10": 2, "in_top50": 9,
                "visibility_delta": 5,
                "series": [{"date": "2024-03-09", "impressions": 10, "downloads": 1, "page_views": 4},
                           {"date": "2024-03-10", "impressions": 12}],
                "series_from": "2024-01-01", "analytics_through": "2024-03-10T23:59:59Z"},
  "asc_connected": true
})";

// Both ends are included. Every day gets 2 downloads and 3 page views, so a window's sums show how
// many days it holds: 7 days give 7, 14 and 21.
QList<ReachPoint> dailySeries(const QString &from, const QString &to, qint64 impressions = 1)
{
    QList<ReachPoint> out;
    // Dates in yyyy-MM-dd form sort as text, so a plain string comparison ends the loop. The start
    // must be a real day, because shiftDay returns other text unchanged and the loop would not
    // move on.
    for (QString d = from; d <= to; d = shiftDay(d, 1))
        out.append(ReachPoint{d, impressions, 2, 3});
    return out;
}
} // namespace

void TestDashboardModels::decodesTheBackendAnswer()
{
    const auto r = APIClient::decode<DashboardResponse>(kAnswer);
    QCOMPARE(r.apps.size(), 2);
    const DashboardApp &a = r.apps.first();
    QCOMPARE(a.id, 42);
    QCOMPARE(a.iconUrl, std::optional<QString>("https://img.example/42.png"));
    QCOMPARE(a.keywordsCount, 400);
    QCOMPARE(a.lastCheckedAt, RankCheckState::checked("2024-05-01T06:00:00Z"));
    QCOMPARE(a.impressionsSeries, std::optional<QList<qint64>>(QList<qint64>{1, 2, 3}));
    QCOMPARE(a.platform, std::optional<StorePlatform>(StorePlatform::android));
    QCOMPARE(a.moves->size(), 2);
    // The second move has no "from" and no "delta". They must stay empty, as a 0 would read as a
    // real position or a real change.
    QVERIFY(!a.moves->at(1).from && !a.moves->at(1).delta);
    const DashboardApp &b = r.apps.at(1);
    // An explicit null means never checked. The portfolio below has no such key at all and must
    // read as unknown instead.
    QCOMPARE(b.lastCheckedAt, RankCheckState::never());
    QVERIFY(!b.moves && !b.platform && !b.iconUrl && !b.impressions);
    QCOMPARE(r.keywordListsCount, std::optional<qint64>(3));
    QCOMPARE(r.ascConnected, std::optional<bool>(true));
    QVERIFY(r.portfolio.has_value());
    QCOMPARE(r.portfolio->lastCheckedAt, RankCheckState::unknown());
    // A day without page views stays empty in the record. It counts as 0 only later, when a window
    // is summed.
    QCOMPARE(r.portfolio->series->at(1).pageViews, std::nullopt);
    QCOMPARE(r.portfolio->seriesFrom, std::optional<QString>("2024-01-01"));
}

void TestDashboardModels::requiredFields_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("decodes");
    // The smallest body that decodes. The rows after it leave out one required field or give one
    // the wrong type.
    QTest::newRow("minimal") << QByteArray(R"({"apps":[],"storefronts":[],"default_country":"us"})") << true;
    QTest::newRow("no default_country") << QByteArray(R"({"apps":[],"storefronts":[]})") << false;
    QTest::newRow("app without visibility_series")
        << QByteArray(R"({"apps":[{"id":1,"name":"A","country":"us","keywords_count":0,"in_top10":0,"in_top50":0}],)"
                      R"("storefronts":[],"default_country":"us"})")
        << false;
    QTest::newRow("portfolio without in_top50")
        << QByteArray(R"({"apps":[],"storefronts":[],"default_country":"us",)"
                      R"("portfolio":{"apps":1,"keywords":1,"storefronts":1,"in_top10":0}})")
        << false;
    // A wrong type is an error and is not taken as unknown, although a missing key would be.
    QTest::newRow("last_checked_at a number")
        << QByteArray(R"({"apps":[{"id":1,"name":"A","country":"us","keywords_count":0,"in_top10":0,"in_top50":0,)"
                      R"("visibility_series":[],"last_checked_at":5}],"storefronts":[],"default_country":"us"})")
        << false;
}

void TestDashboardModels::requiredFields()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, decodes);
    bool ok = true;
    try {
        APIClient::decode<DashboardResponse>(body);
    } catch (const APIError &) {
        // Only APIError counts as a refusal. An exception of another type escapes and fails the
        // test.
        ok = false;
    }
    QCOMPARE(ok, decodes);
}

void TestDashboardModels::rankCheckRule_data()
{
    // The kind is stored as an int and the member as raw JSON text, which lets the table tell a
    // missing key from a null.
    QTest::addColumn<QString>("member");  // the JSON text after the key, or empty for no key
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("at");
    QTest::newRow("absent") << "" << int(RankCheckState::Kind::unknown) << "";
    QTest::newRow("null") << "null" << int(RankCheckState::Kind::never) << "";
    // The text "unknown" gives the same state as no key.
    QTest::newRow("unknown text") << "\"unknown\"" << int(RankCheckState::Kind::unknown) << "";
    QTest::newRow("timestamp") << "\"2024-05-01T06:00:00Z\"" << int(RankCheckState::Kind::checked) << "2024-05-01T06:00:00Z";
    // Text that is no date still counts as checked and is kept as it came; the rule doesn't parse
    // it.
    QTest::newRow("other text") << "\"yesterday\"" << int(RankCheckState::Kind::checked) << "yesterday";
}

void TestDashboardModels::rankCheckRule()
{
    QFETCH(QString, member);
    QFETCH(int, kind);
    QFETCH(QString, at);
    // The leading comma belongs to the inserted part, so a row without the key still gives valid
    // JSON. For the "null" row the body ends in "in_top50":0,"last_checked_at":null}.
    const QString key = member.isEmpty() ? QString() : QStringLiteral(",\"last_checked_at\":") + member;
    const QByteArray body = QStringLiteral(R"({"apps":1,"keywords":1,"storefronts":1,"in_top10":0,"in_top50":0%1})")
                                .arg(key)
                                .toUtf8();
    const auto p = APIClient::decode<PortfolioSummary>(body);
    QCOMPARE(int(p.lastCheckedAt.kind()), kind);
    QCOMPARE(p.lastCheckedAt.checkedAt(), at);
    // The saved copy always writes the state and reads back the same one.
    const QJsonObject saved = json::toJson(p, json::Keys::plain).toObject();
    // Holds for the unknown state too, which the backend form expresses by leaving the key out.
    QVERIFY(saved.contains("lastCheckedAt"));
    QCOMPARE(json::fromJson<PortfolioSummary>(saved, json::Keys::plain).lastCheckedAt, p.lastCheckedAt);
}

void TestDashboardModels::savedCopyRoundTrips()
{
    const auto r = APIClient::decode<DashboardResponse>(kAnswer);
    // The plain form uses the record's own camelCase names, so a saved copy must be read back with
    // the same key setting.
    const QByteArray saved = json::encode(r, json::Keys::plain);
    const QJsonObject obj = json::parse(saved).toObject();
    QVERIFY(obj.contains("defaultCountry") && obj.contains("keywordListsCount"));
    const QJsonObject app = obj.value("apps").toArray().at(1).toObject();
    // The second app was never checked, so its null has to be written out. Without the key it
    // would come back as unknown.
    QVERIFY(app.contains("lastCheckedAt") && app.value("lastCheckedAt").isNull());
    // Other empty optionals are left out instead of written as null.
    QVERIFY(!app.contains("moves") && !app.contains("iconUrl"));
    // Compares the whole record, so a field lost on the way out or back fails here even if no line
    // names it.
    QCOMPARE(json::decode<DashboardResponse>(saved, json::Keys::plain), r);
}

void TestDashboardModels::moversBiggestSwingFirst()
{
    DashboardApp a;
    a.id = 7;
    a.name = "Habit";
    a.country = "us";
    // The fields are term, from, to and delta. A drop from 1 to 8 has delta -7 and a climb from 20
    // to 13 has 7: a smaller position is better.
    a.moves = QList<AppMove>{{"one", 10, 7, 3}, {"two", 1, 8, -7}, {"three", 20, 13, 7}, {"missing", std::nullopt, 3, std::nullopt}};
    DashboardApp b;
    b.id = 8;
    b.name = "Other";
    b.country = "gb";
    b.moves = QList<AppMove>{{"four", 4, 6, -2}, {"no delta", 4, 6, std::nullopt}};
    DashboardApp c;  // no moves at all
    c.id = 9;
    // Of the six moves, the two without a delta are dropped, and the app without moves adds
    // nothing.
    const QList<DashboardMover> movers = DashboardMover::collect({a, b, c});
    QList<qint64> deltas;
    for (const DashboardMover &m : movers)
        deltas.append(m.delta);
    // Sorted by size of change without its sign: 7, 7, 3, 2. The two sevens keep the order of the
    // app's own list, so "two" comes before "three".
    QCOMPARE(deltas, (QList<qint64>{-7, 7, 3, -2}));
    // The id joins the app id and the term, so the same keyword in two apps gives two different
    // ids.
    QCOMPARE(movers.first().id(), QStringLiteral("7|two"));
    QCOMPARE(movers.last().country, QStringLiteral("gb"));
    DashboardMover habit{7, "Habit", "us", "habit tracker", 1, 2, -1};
    QCOMPARE(habit.id(), QStringLiteral("7|habit tracker"));
}

void TestDashboardModels::reachRanges_data()
{
    QTest::addColumn<QString>("raw");
    // The two negative numbers keep "no limit" apart from "not a range", which a single empty
    // value could not do.
    QTest::addColumn<int>("days");  // -1: the whole series; -2: no range
    QTest::newRow("7") << "7" << 7;
    QTest::newRow("30") << "30" << 30;
    QTest::newRow("90") << "90" << 90;
    QTest::newRow("all") << "all" << -1;
    // A sensible number of days is not enough; only the offered ranges are accepted.
    QTest::newRow("14") << "14" << -2;
    QTest::newRow("empty") << "" << -2;
}

void TestDashboardModels::reachRanges()
{
    QFETCH(QString, raw);
    QFETCH(int, days);
    const auto range = reachRangeFromRaw(raw);
    QCOMPARE(range.has_value(), days != -2);
    if (range) {
        QCOMPARE(rawValue(*range), raw);
        // The whole series has no number of days, so value_or turns that into the table's -1.
        QCOMPARE(reachRangeDays(*range).value_or(-1), days);
    }
}

void TestDashboardModels::shiftDay_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("shifted");
    // Six days back, not seven: a week that ends on 10 March and includes it starts on 4 March.
    QTest::newRow("back a week") << "2024-03-10" << -6 << "2024-03-04";
    QTest::newRow("over a leap day") << "2024-02-28" << 1 << "2024-02-29";
    QTest::newRow("over a year end") << "2023-12-31" << 1 << "2024-01-01";
    // Text that is not a day comes back unchanged, whatever the shift.
    QTest::newRow("not a day") << "yesterday" << 3 << "yesterday";
    // Only a bare date is shifted. A timestamp counts as other text, even at midnight.
    QTest::newRow("timestamp is not a day") << "2024-03-10T00:00:00Z" << 1 << "2024-03-10T00:00:00Z";
}

void TestDashboardModels::shiftDay()
{
    QFETCH(QString, day);
    QFETCH(int, n);
    QFETCH(QString, shifted);
    // The leading :: is needed because this slot has the same name and hides the free function
    // inside the class.
    QCOMPARE(::shiftDay(day, n), shifted);
}

void TestDashboardModels::windowStartAndCurrentPoints()
{
    // 39 points: 29 days of February in a leap year and 10 of March.
    const QList<ReachPoint> series = dailySeries("2024-02-01", "2024-03-10");
    // The start is counted back from the last point and not from today: 10 March minus 6 days.
    QCOMPARE(reachWindowStart(series, 7), std::optional<QString>("2024-03-04"));
    // Without a number of days there is no start, which means the whole series. An empty series
    // has no last day to count from, so it gives none either.
    QCOMPARE(reachWindowStart(series, std::nullopt), std::nullopt);
    QCOMPARE(reachWindowStart({}, 7), std::nullopt);
    QCOMPARE(currentReachPoints(series, 7).size(), 7);
    QCOMPARE(currentReachPoints(series, 7).first().date, QStringLiteral("2024-03-04"));
    QCOMPARE(currentReachPoints(series, std::nullopt).size(), series.size());
    QVERIFY(currentReachPoints({}, 7).isEmpty());
    // A last day that does not parse leaves the start equal to it.
    QList<ReachPoint> odd = {ReachPoint{"2024-03-01"}, ReachPoint{"later"}};
    QCOMPARE(reachWindowStart(odd, 7), std::optional<QString>("later"));
}

void TestDashboardModels::reachWindows_data()
{
    QTest::addColumn<QList<ReachPoint>>("series");
    QTest::addColumn<std::optional<QString>>("seriesFrom");
    QTest::addColumn<std::optional<int>>("days");
    // Each pair in the expected values is the current and the previous window, in the order
    // impressions, downloads, page views. An empty second value means there is no fair comparison.
    QTest::addColumn<std::optional<ReachWindows>>("expected");
    const QList<ReachPoint> longSeries = dailySeries("2024-02-01", "2024-03-10");
    QTest::newRow("empty series") << QList<ReachPoint>{} << std::optional<QString>() << std::optional<int>(7)
                                  << std::optional<ReachWindows>();
    // The current window is 4 to 10 March and the previous one the seven days before it. Both lie
    // inside the series, so both sums are full.
    QTest::newRow("7 days: previous window 02-26..03-03")
        << longSeries << std::optional<QString>() << std::optional<int>(7)
        << std::optional<ReachWindows>(ReachWindows{{7, 7}, {14, 14}, {21, 21}, std::nullopt});
    // The current window starts on 10 February, so the previous one would start on 11 January,
    // before the first point on 1 February. A partly covered window would make a false comparison,
    // so it is left empty.
    QTest::newRow("30 days: previous starts before the floor")
        << longSeries << std::optional<QString>() << std::optional<int>(30)
        << std::optional<ReachWindows>(ReachWindows{{30, std::nullopt}, {60, std::nullopt}, {90, std::nullopt}, std::nullopt});
    // The current window is 8 to 10 March and the previous one 5 to 7 March, three points each.
    // The given start of 1 January lies well before both.
    QTest::newRow("series_from earlier than the first point allows an empty previous window")
        << dailySeries("2024-03-05", "2024-03-10") << std::optional<QString>("2024-01-01") << std::optional<int>(3)
        << std::optional<ReachWindows>(ReachWindows{{3, 3}, {6, 6}, {9, 9}, std::nullopt});
    // Sums all 39 days: 39 impressions, 2 x 39 = 78 downloads and 3 x 39 = 117 page views. Nothing
    // lies before the whole series to compare it with.
    QTest::newRow("all: whole series, no previous")
        << longSeries << std::optional<QString>() << std::optional<int>()
        << std::optional<ReachWindows>(ReachWindows{{39, std::nullopt}, {78, std::nullopt}, {117, std::nullopt}, std::nullopt});
    // Three points for a range of 30 days: the sums take what there is, and no previous window is
    // given.
    QTest::newRow("shorter than the range")
        << dailySeries("2024-03-08", "2024-03-10") << std::optional<QString>() << std::optional<int>(30)
        << std::optional<ReachWindows>(ReachWindows{{3, std::nullopt}, {6, std::nullopt}, {9, std::nullopt}, std::nullopt});
    QList<ReachPoint> gaps = dailySeries("2024-03-01", "2024-03-02");
    gaps[1].pageViews = std::nullopt;
    // With one day per window, 2 March is current and has no page views, giving 0, while 1 March
    // is previous with 3. The previous window starts exactly on the first point, which is still
    // allowed.
    QTest::newRow("missing page views add 0") << gaps << std::optional<QString>() << std::optional<int>(1)
                                              << std::optional<ReachWindows>(ReachWindows{{1, 1}, {2, 2}, {0, 3}, std::nullopt});
    // A series that tells the downloads of the apps reporting page views apart: that side of the
    // conversion sums them, and a day without page views adds none of its downloads to it.
    QList<ReachPoint> apart = dailySeries("2024-03-01", "2024-03-03");
    apart[0].pageViewDownloads = 1;
    apart[1].pageViews = std::nullopt;
    // With one day per window, 3 March is current and 2 March previous, so page views are 3 and 0.
    // 1 March lies outside both, though it is the day that marks the series as telling the
    // downloads apart.
    ReachWindows told{{1, 1}, {2, 2}, {3, 0}, std::nullopt};
    told.pageViewDownloads = MetricWindow{2, 0};
    QTest::newRow("downloads against the page views") << apart << std::optional<QString>("2024-03-01") << std::optional<int>(1)
                                                      << std::optional<ReachWindows>(told);
}

void TestDashboardModels::reachWindows()
{
    QFETCH(QList<ReachPoint>, series);
    QFETCH(std::optional<QString>, seriesFrom);
    QFETCH(std::optional<int>, days);
    QFETCH(std::optional<ReachWindows>, expected);
    const auto got = ReachWindows::compute(series, seriesFrom, days);
    // Checked first, so that both values are known to exist before they are read below.
    QCOMPARE(got.has_value(), expected.has_value());
    if (got) {
        QCOMPARE(got->impressions, expected->impressions);
        QCOMPARE(got->downloads, expected->downloads);
        QCOMPARE(got->pageViews, expected->pageViews);
    }
}

void TestDashboardModels::sumsAre64Bit()
{
    // 3,000,000,000 is already over the 32-bit signed limit of 2,147,483,647, and the sum of two
    // days, 6,000,000,000, is over the unsigned one as well.
    const qint64 big = qint64(3'000'000'000);
    // Four days with a window of two: 3 and 4 March are current, 1 and 2 March previous. Both sums
    // are filled, so both are tested for overflow.
    const auto w = ReachWindows::compute(dailySeries("2024-03-01", "2024-03-04", big), std::nullopt, 2);
    QCOMPARE(w->impressions.current, 2 * big);
    QCOMPARE(w->impressions.previous, std::optional<qint64>(2 * big));
}

QM_OPTIONAL_COPIES_END

QTEST_GUILESS_MAIN(TestDashboardModels)
#include "tst_dashboard_models.moc"
