// The app detail page and its records, from literal backend JSON, and their cached copies.
#include "apps/AppDetailModels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include "platform/OptionalCopies.h"

QM_OPTIONAL_COPIES_BEGIN

namespace {

// A bare member without outer braces, so that bodies can be joined from pieces with commas. It
// holds just the members a tracked app is given in the smallest body used here.
const QByteArray kTrackedApp = R"("tracked_app":{"id":5,"name":"Tide Tables","country":"us","screenshots":[]})";
// Several rows below swap the panel by replacing the exact text {"connected":false} inside a body.
// If it is written differently here, those replacements find nothing and the rows test the
// unchanged body.
const QByteArray kAppStore = R"("app_store":{"connected":false})";

// A detail body with the two required members and what `extra` adds.
QByteArray detail(const QByteArray &extra = {})
{
    // `extra` is one or more members without a leading comma; the comma is added here, and left
    // out when there is nothing to add, since JSON allows no trailing comma.
    return "{" + kTrackedApp + "," + kAppStore + (extra.isEmpty() ? QByteArray() : "," + extra) + "}";
}

// Holds the three members that the rules below take away one at a time, so each failing row
// differs from this text by a single key.
const QByteArray kKeyword = R"({"id":11,"term":"tides","country":"us","pending":false,"results_count":120,"history":[]})";

// Parses the object, drops one key and writes it again in compact form. Keys may come out in
// another order, which makes no difference to decoding, and a key that is not there leaves the
// content as it was.
QByteArray withoutKey(const QByteArray &objectJson, const char *key)
{
    QJsonObject o = QJsonDocument::fromJson(objectJson).object();
    o.remove(QLatin1String(key));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A body exercising every record of the page, in the backend's key form (slashes escaped as JSON
// allows, "\/", so that no "//" sits inside the multi-line literal).
const QByteArray kFull = R"({
  "tracked_app": {"id": 5, "itunes_id": 123, "name": "Tide Tables", "seller_name": "Harbour", "icon_url": "https:\/\/i/5.png",
    "country": "us", "rating": 4.6, "rating_count": 812, "version": "3.1", "genres": ["Weather"], "description": "d",
    "screenshots": ["https:\/\/s/1.png"], "price": 0.99, "currency": "USD", "languages": ["en", "de"], "synced_at": "t",
    "store_url": "https:\/\/apps.apple.com/app/id123", "platform": "ios", "store_id": "123", "also_on_mac": true,
    "mac_tracked_app_id": 6, "reviews_scope": "all_platforms"},
  "keywords": [{"id": 11, "term": "tides", "country": "us", "in_listing": true, "pending": false, "current": 4, "best": 2,
    "popularity": 41, "popularity_source": "search_ads", "difficulty": 30, "results_count": 120,
    "apps_in_ranking": [{"itunes_id": 9, "name": "Rival"}], "history": [{"position": 5, "at": "2026-12-14"}, {"position": null, "at": "2026-12-15"}],
    "popularity_trend": [{"week": "2026-W50", "value": 40}], "demand": {"band": 3, "label": "Medium"},
    "rank_checked_at": "2026-12-15T06:00:00Z"}],
  "metadata_changes": [{"id": 1, "app_name": "Rival", "is_self": false, "country": "us", "date": "2026-12-10",
    "changes": [{"field": "title", "from": "A", "to": "B"}, {"field": "price", "from": 1, "to": 2.5},
                {"field": "screenshots", "added": ["https:\/\/s/2.png"]}]}],
  "market_listings": [{"country": "de", "name": "Gezeiten", "not_on_mac": true}],
  "availability": [{"country": "de", "available": true, "entered_recently": true, "lost_recently": false}],
  "localization_hints": ["fr"],
  "review_insights": {"total": 30, "average": 4.1, "distribution": {"4": 12, "5_star": 1},
    "positive_terms": [{"term": "accurate", "count": 9}], "negative_terms": []},
  "rating_history": [{"date": "2026-12-14", "average_rating": 4.5, "ratings_count": 800}],
  "rating_histogram": {"5": 10, "4": 4, "3": 0, "2": 1, "1": 3},
  "country_ratings": [{"country": "us", "ratings_count": 18, "rating_counts": [3, 1, 0, 4, 10]}],
  "reviews": [{"id": 77, "author": "Sam", "title": "Great", "at": "2 days ago"}],
  "competitors": [{"id": 21, "itunes_id": 9, "name": "Rival", "platform": "ios"}],
  "gap": [{"term": "moon", "competitor_count": 2, "pending": true, "score": 8}],
  "change_events": [{"date": "2026-12-10T09:00:00Z", "changes": [{"field": "title"}]}],
  "app_store": {"connected": true, "owned": true, "summary": {"downloads": 120, "proceeds": 14.5},
    "deltas": {"downloads": 3.5}, "series": [{"date": "2026-12-14", "downloads": 4, "conversion_rate": 2.5}],
    "territories": [{"country": "us", "downloads": 3}], "traffic_sources": [{"name": "site.example", "type": "web", "page_views": 4}],
    "impressions_by_source": {"sources": ["App Store Search", "Web Referrer"],
      "series": [{"date": "2026-12-14", "App Store Search": 120, "Web Referrer": true}]},
    "change_impacts": [{"date": "2026-12-01", "changes": [{"field": "icon"}],
      "windows": {"7": {"complete": true, "confounded": false,
        "metrics": {"product_page_views": {"before": 10, "after": 12, "delta_pct": 20}}}}}],
    "devices": ["mac", "mobile"], "device": "mac",
    "device_split": {"trafficSources": false, "active_subscriptions": true}},
  "storefronts": [{"code": "us", "name": "United States"}],
  "play_console": {"available": true, "connected": true, "owned": true, "series": [{"date": "2026-12-14", "installs": 3}],
    "summary": {"from": "2026-11-15", "through": "2026-12-14", "installs": 90, "uninstalls": 4, "visitors": 300,
      "acquisitions": 80, "crashes": 1, "anrs": 0}, "search_terms": [{"value": "tides", "acquisitions": 5, "visitors": 20}]}
})";

} // namespace

// Works on literal JSON alone, without a server or windows. Decoding without a key form reads the
// backend's names such as "tracked_app"; Keys::plain reads and writes the field names used in the
// cached copy.
class TestAppDetailModels : public QObject {
    Q_OBJECT
private slots:
    // Shows the two kinds of missing members: lists come out empty, while optional records stay
    // absent, so a screen can tell "nothing sent" from "sent but empty".
    void minimalBodyDecodes()
    {
        const auto d = json::decode<AppDetail>(detail());
        QCOMPARE(d.trackedApp.id, 5);
        QVERIFY(d.keywords.isEmpty() && d.competitors.isEmpty() && d.gap.isEmpty() && d.storefronts.isEmpty());
        QVERIFY(!d.reviewInsights && !d.ratingHistogram && !d.changeEvents && !d.playConsole);
        QVERIFY(!d.appStore.connected);
    }

    // Rows marked false must end in a DecodeError for the whole body; one broken record is not
    // skipped to save the rest.
    void detailDecodingRules_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("no app_store") << QByteArray("{" + kTrackedApp + R"(,"keywords":[],"competitors":[]})") << false;
        QTest::newRow("no tracked_app") << QByteArray("{" + kAppStore + "}") << false;
        // A null list reads like a missing one, and the rest of the body still decodes.
        QTest::newRow("lists null") << detail(R"("keywords":null,"gap":null,"change_events":null,"storefronts":null)") << true;
        // Each turn removes one required member from an otherwise complete keyword, so the row's
        // name tells which member the decoder stopped insisting on.
        for (const char *key : {"pending", "results_count", "history"}) {
            const QByteArray name = QByteArray("keyword without ") + key;
            const QByteArray keywords = QByteArray("\"keywords\":[") + withoutKey(kKeyword, key) + "]";
            QTest::newRow(name.constData()) << detail(keywords) << false;
        }
        // The member may be missing, but a value of the wrong type is an error and does not read
        // as "not checked yet".
        QTest::newRow("rank_checked_at a number")
            << detail(R"("keywords":[{"id":1,"term":"t","country":"us","pending":true,"results_count":0,"history":[],"rank_checked_at":3}])")
            << false;
        QTest::newRow("rating point without date") << detail(R"("rating_history":[{"average_rating":4}])") << false;
        QTest::newRow("country rating without count") << detail(R"("country_ratings":[{"country":"us"}])") << false;
        QTest::newRow("panel without connected") << QByteArray("{" + kTrackedApp + R"(,"app_store":{"owned":true}})") << false;
        QTest::newRow("day without date") << detail().replace(R"({"connected":false})", R"({"connected":true,"series":[{"downloads":1}]})")
                                          << false;
        // Numbers sent as text are refused and not converted, so "1" does not become 1.
        QTest::newRow("metric a string") << detail().replace(R"({"connected":false})", R"({"connected":true,"summary":{"downloads":"1"}})")
                                         << false;
        // Every window has to state whether it is confounded; leaving it out fails the body and
        // does not read as false.
        QTest::newRow("window without confounded")
            << detail().replace(R"({"connected":false})",
                                R"({"connected":true,"change_impacts":[{"date":"d","changes":[],"windows":{"7":{"complete":true,"metrics":{}}}}]})")
            << false;
        // The cells of a breakdown are open data, since the sources name the keys. A list or an
        // object in a cell is therefore accepted where a typed metric would fail.
        QTest::newRow("breakdown cells of any type")
            << detail().replace(R"({"connected":false})",
                                R"({"connected":true,"downloads_by_device":{"sources":["a"],"series":[{"date":"d","a":[1],"b":{}}]}})")
            << true;
        // Unlike the lists of the page itself, the tracked app's screenshots have to be present,
        // even if empty.
        QTest::newRow("screenshots missing") << QByteArray(R"({"tracked_app":{"id":5,"name":"N","country":"us"},)" + kAppStore + "}")
                                             << false;
    }
    void detailDecodingRules()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, decodes);
        // A failed check inside the block returns from the test and does not throw, so the handler
        // sees decoding errors alone. When a body should have decoded, the error's own text
        // becomes the failure message.
        try {
            json::decode<AppDetail>(body);
            QVERIFY2(decodes, "decoded a body that must fail");
        } catch (const json::DecodeError &e) {
            QVERIFY2(!decodes, e.what());
        }
    }

    // Star counts come as a list (any length) or as a map of exactly the keys "1" to "5".
    void starCounts_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<bool>("present");
        QTest::newRow("list") << QByteArray("[3,1,0,4,10]") << QList<int>{3, 1, 0, 4, 10} << true;
        // A list is taken as it stands: two entries stay two and are not filled up to five.
        QTest::newRow("short list") << QByteArray("[2,7]") << QList<int>{2, 7} << true;
        QTest::newRow("map") << QByteArray(R"({"1":3,"2":1,"3":0,"4":4,"5":10})") << QList<int>{3, 1, 0, 4, 10} << true;
        // The keys and not their order decide the places: "1" goes first and "5" last, so the
        // counts run from one star to five.
        QTest::newRow("map out of order") << QByteArray(R"({"5":10,"4":4,"3":0,"2":1,"1":3})") << QList<int>{3, 1, 0, 4, 10}
                                          << true;
        QTest::newRow("four entries") << QByteArray(R"({"1":3,"2":1,"3":0,"4":4})") << QList<int>{} << false;
        // Five entries are not enough; the keys themselves must be "1" to "5". Without that check
        // a shifted map would credit every count to the wrong star.
        QTest::newRow("keys 0 to 4") << QByteArray(R"({"0":3,"1":1,"2":0,"3":4,"4":1})") << QList<int>{} << false;
        QTest::newRow("six entries") << QByteArray(R"({"1":1,"2":1,"3":1,"4":1,"5":1,"6":1})") << QList<int>{} << false;
        QTest::newRow("string") << QByteArray(R"("many")") << QList<int>{} << false;
        QTest::newRow("list of text") << QByteArray(R"(["1","2"])") << QList<int>{} << false;
        // None of the malformed values fails the body. The counts are merely absent, so one odd
        // histogram does not cost the user the whole page.
        QTest::newRow("null") << QByteArray("null") << QList<int>{} << false;
    }
    void starCounts()
    {
        QFETCH(QByteArray, value);
        QFETCH(QList<int>, counts);
        QFETCH(bool, present);
        // The same value goes into the overall histogram and into a country's rating, so both
        // places are held to the same rules.
        const auto d = json::decode<AppDetail>(detail("\"rating_histogram\":" + value + R"(,"country_ratings":[{"country":"us",)"
                                                      R"("ratings_count":1,"rating_counts":)" + value + "}]"));
        QCOMPARE(d.ratingHistogram.has_value(), present);
        QCOMPARE(d.countryRatings.first().ratingCounts.has_value(), present);
        if (present) {
            QCOMPARE(*d.ratingHistogram, counts);
            QCOMPARE(*d.countryRatings.first().ratingCounts, counts);
            // Written back as a plain list.
            const QJsonObject cached = json::toJson(d, json::Keys::plain).toObject();
            // The cached copy has one form whatever the backend sent, a list that starts at one
            // star; even the row sent as a map is written as an array.
            QVERIFY(cached.value(QStringLiteral("ratingHistogram")).isArray());
        }
    }

    // A broken App Store panel fails the whole page, but a broken Google Play panel reads as no
    // panel at all. Each row breaks a different level: the panel, its summary, a day, a table row
    // and the type itself.
    void brokenPlayPanelReadsAsAbsent_data()
    {
        QTest::addColumn<QByteArray>("panel");
        QTest::newRow("owned missing") << QByteArray(R"({"available":true,"connected":true})");
        QTest::newRow("summary without crashes")
            << QByteArray(R"({"available":true,"connected":true,"owned":true,"summary":{"from":"a","through":"b",)"
                          R"("installs":1,"uninstalls":1,"visitors":1,"acquisitions":1,"anrs":0}})");
        QTest::newRow("day without date") << QByteArray(R"({"available":true,"connected":true,"owned":true,"series":[{"installs":1}]})");
        QTest::newRow("row without visitors")
            << QByteArray(R"({"available":true,"connected":true,"owned":true,"countries":[{"value":"us","acquisitions":1}]})");
        QTest::newRow("not an object") << QByteArray("[]");
    }
    void brokenPlayPanelReadsAsAbsent()
    {
        QFETCH(QByteArray, panel);
        // A competitor follows the broken panel in the same body; finding it afterwards proves
        // that decoding went on past the panel.
        const auto d = json::decode<AppDetail>(detail("\"play_console\":" + panel + "," + R"("competitors":[{"id":3}])"));
        QVERIFY(!d.playConsole);
        QCOMPARE(d.competitors.size(), 1);
    }

    void fullBodyDecodes()
    {
        const auto d = json::decode<AppDetail>(kFull);
        QCOMPARE(d.trackedApp.languages, std::optional<QList<QString>>(QList<QString>{QStringLiteral("en"), QStringLiteral("de")}));
        QCOMPARE(d.trackedApp.macTrackedAppId, std::optional<qint64>(6));
        const TrackedKeywordRow &k = d.keywords.first();
        // A time that was sent is kept as text inside a "checked" state and is not turned into a
        // date here.
        QCOMPARE(k.rankCheckedAt, RankCheckState::checked(QStringLiteral("2026-12-15T06:00:00Z")));
        QCOMPARE(k.history.size(), 2);
        // A null position keeps its point, so the day stays in the history as one without a rank
        // instead of vanishing.
        QVERIFY(!k.history.at(1).position);
        QCOMPARE(k.demand->label, QStringLiteral("Medium"));
        // The body sends this map from "5" down to "1", yet the counts come out from one star to
        // five.
        QCOMPARE(d.ratingHistogram, std::optional<QList<int>>(QList<int>{3, 1, 0, 4, 10}));
        // Map keys are data: never converted.
        QVERIFY(d.reviewInsights->distribution.contains(QStringLiteral("5_star")));
        // The count is looked up under the star's number written as text: "4" gives 12. Stars
        // without a key give 0, and "5_star" counts for none of them.
        QCOMPARE(d.reviewInsights->count(4), 12);
        QCOMPARE(d.reviewInsights->count(6), 0);
        QCOMPARE(d.reviewInsights->count(1), 0);
        const AppStorePanel &p = d.appStore;
        QCOMPARE(p.deviceSplit->size(), 2);
        // The fallback is the opposite of the expected answer in both lines. A key whose spelling
        // had been converted would be missing, return the fallback and fail the test.
        QCOMPARE(p.deviceSplit->value(QStringLiteral("trafficSources"), true), false);
        QCOMPARE(p.deviceSplit->value(QStringLiteral("active_subscriptions"), false), true);
        // Both "7" and "product_page_views" are map keys, so they keep the backend's spelling
        // although the fields around them have converted names.
        QVERIFY(p.changeImpacts->first().windows.value(QStringLiteral("7")).metrics.contains(QStringLiteral("product_page_views")));
        QCOMPARE(p.changeImpacts->first().windows.value(QStringLiteral("7")).metrics.value(QStringLiteral("product_page_views")).deltaPct,
                 std::optional<double>(20));
        const auto &day = p.impressionsBySource->series.first();
        QCOMPARE(day.value(QStringLiteral("date")), JSONValue::fromString(QStringLiteral("2026-12-14")));
        QCOMPARE(day.value(QStringLiteral("App Store Search")), JSONValue::fromNumber(120));
        // A cell holds a text, a number or null. The body sends true here, which is none of these
        // and reads as null without failing the panel.
        QCOMPARE(day.value(QStringLiteral("Web Referrer")), JSONValue::null());
        QCOMPARE(p.series->first().conversionRate, std::optional<double>(2.5));
        QVERIFY(!p.series->first().impressions);  // missing metric is absent, not zero
        QCOMPARE(d.playConsole->displayState(), PlayConsoleDisplayState::ready);
        const MetadataChange &priceChange = d.metadataChanges.first().changes->at(1);
        QCOMPARE(priceChange.from, std::optional<MetadataValue>(MetadataValue::fromNumber(1)));
        // The id joins the field, the old value and the new one: "price", 1 and 2.5 give
        // "price12.5". Whole numbers are written without decimals.
        QCOMPARE(priceChange.id(), QStringLiteral("price12.5"));
    }

    // The cached copy uses the field names and reads back into equal records.
    void cachedDetailRoundTrips()
    {
        const auto d = json::decode<AppDetail>(kFull);
        // The cache is written with the field names, so it must be read back with Keys::plain as
        // well; the default form would look for the backend's names.
        const QByteArray cached = json::encode(d, json::Keys::plain);
        // A member without a value is left out of the copy, which is why "inTop10" must not
        // appear.
        QVERIFY(cached.contains("\"trackedApp\"") && cached.contains("\"inTop10\"") == false);
        // Converted field names and unconverted map keys stand side by side in the copy:
        // "product_page_views" keeps its underscores there.
        QVERIFY(cached.contains("\"trafficSources\"") && cached.contains("\"product_page_views\""));
        const auto back = json::decode<AppDetail>(cached, json::Keys::plain);
        // The records are compared one by one, so a failure names the part of the page that was
        // lost on the way.
        QCOMPARE(back.trackedApp, d.trackedApp);
        QCOMPARE(back.keywords, d.keywords);
        QCOMPARE(back.competitors, d.competitors);
        QCOMPARE(back.gap, d.gap);
        QCOMPARE(back.metadataChanges, d.metadataChanges);
        QCOMPARE(back.marketListings, d.marketListings);
        QCOMPARE(back.availability, d.availability);
        QCOMPARE(back.reviewInsights, d.reviewInsights);
        QCOMPARE(back.ratingHistory, d.ratingHistory);
        QCOMPARE(back.ratingHistogram, d.ratingHistogram);
        QCOMPARE(back.countryRatings, d.countryRatings);
        QCOMPARE(back.reviews, d.reviews);
        QCOMPARE(back.changeEvents, d.changeEvents);
        QCOMPARE(back.appStore, d.appStore);
        QCOMPARE(back.playConsole, d.playConsole);
        // Equal records must have equal hashes, or a hashed lookup would miss a panel that was
        // read back from the cache.
        QCOMPARE(qHash(back.appStore), qHash(d.appStore));
        // Writing the copy again gives the same bytes, so nothing is added, dropped or reordered
        // by a trip through the cache.
        QCOMPARE(json::encode(back, json::Keys::plain), cached);
        // The backend form round-trips as well.
        QCOMPARE(json::encode(json::decode<AppDetail>(json::encode(d)), json::Keys::plain), cached);
        // A review without a rating is cached without the key.
        QVERIFY(!QJsonDocument::fromJson(cached).object().value(QStringLiteral("reviews")).toArray().first().toObject().contains(
            QStringLiteral("rating")));
    }

    void metadataValues_data()
    {
        QTest::addColumn<QByteArray>("change");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("fromPresent");
        QTest::addColumn<int>("fromKind");
        QTest::newRow("text to text") << QByteArray(R"({"field":"title","from":"A","to":"B"})") << "titleAB" << true
                                      << int(MetadataValue::Kind::text);
        // With neither value the id is the field alone. The kind in this row is a filler, since
        // the test reads it only when a first value is present.
        QTest::newRow("no values") << QByteArray(R"({"field":"icon"})") << "icon" << false << 0;
        // A null value counts as missing, so the id goes straight from the field to the new value:
        // "price" and 2 give "price2".
        QTest::newRow("null from, number to") << QByteArray(R"({"field":"price","from":null,"to":2})") << "price2" << false << 0;
        // A boolean is present but has no usable kind and adds nothing to the id. The new value is
        // cut to two decimals there, so 3.14159 reads 3.14.
        QTest::newRow("boolean from") << QByteArray(R"({"field":"price","from":true,"to":3.14159})") << "price3.14" << true
                                      << int(MetadataValue::Kind::none);
        // An empty text is a real value and stays present, unlike null, although it adds nothing
        // to the id.
        QTest::newRow("empty text") << QByteArray(R"({"field":"title","from":"","to":"X"})") << "titleX" << true
                                    << int(MetadataValue::Kind::text);
    }
    void metadataValues()
    {
        QFETCH(QByteArray, change);
        QFETCH(QString, id);
        QFETCH(bool, fromPresent);
        const auto c = json::decode<MetadataChange>(change);
        QCOMPARE(c.id(), id);
        QCOMPARE(c.from.has_value(), fromPresent);
        if (fromPresent) {
            QFETCH(int, fromKind);
            QCOMPARE(int(c.from->kind()), fromKind);
        }
    }

    void timelineFilter()
    {
        using namespace MetadataTimelineFilter;
        // Entry 3 has no country and one field without a label. Entry 4 has an empty list of
        // changes and entry 5 has none, so neither of them can come through the filter.
        const auto items = json::decode<QList<MetadataChangeItem>>(R"([
          {"id":1,"is_self":true,"country":"us","date":"d1","changes":[{"field":"title"}]},
          {"id":2,"is_self":false,"country":"us","date":"d1","changes":[{"field":"price"}]},
          {"id":3,"is_self":false,"date":"d2","changes":[{"field":"odd"},{"field":"title"}]},
          {"id":4,"is_self":false,"country":"de","date":"d1","changes":[]},
          {"id":5,"is_self":false,"country":"us","date":"d1"}])");
        auto ids = [](const QList<MetadataChangeItem> &list) {
            QList<qint64> out;
            for (const auto &i : list)
                out.append(i.id);
            return out;
        };
        // Entry 1 is the user's own app and falls out by scope. "all" accepts any country, so
        // entry 3 stays although it names none.
        QCOMPARE(ids(apply(items, Scope::competitors, QStringLiteral("all"), {})), (QList<qint64>{2, 3}));
        // Asking for one country drops entry 3, because a missing country does not match "us".
        QCOMPARE(ids(apply(items, Scope::all, QStringLiteral("us"), {})), (QList<qint64>{1, 2}));
        // Entry 1 is in the right country but changed its title alone, so nothing of it is left
        // once the fields are limited to the price.
        QCOMPARE(ids(apply(items, Scope::all, QStringLiteral("us"), {QStringLiteral("price")})), (QList<qint64>{2}));
        QCOMPARE(ids(apply(items, Scope::selfOnly, QStringLiteral("all"), {QStringLiteral("price")})), QList<qint64>{});
        const auto cut = apply(items, Scope::all, QStringLiteral("all"), {QStringLiteral("title")});
        QCOMPARE(ids(cut), (QList<qint64>{1, 3}));
        // The filter cuts inside an entry too: entry 3 came with two changes and keeps the title
        // alone, as "odd" was not asked for.
        QCOMPARE(cut.at(1).changes->size(), 1);
        // Each field is listed once although the title was changed twice. "odd" is missing from
        // the choices; it has no label, as checked at the end of this test.
        QCOMPARE(fields(items), (QList<QString>{QStringLiteral("title"), QStringLiteral("price")}));
        const auto grouped = days(items);
        // Only neighbours with the same date share a group. The dates run d1, d1, d2, d1, so the
        // later d1 opens a third group and does not join the first; callers have to pass the
        // entries in date order.
        QCOMPARE(grouped.size(), 3);
        QCOMPARE(grouped.at(0).entries.size(), 2);
        QCOMPARE(grouped.at(2).date, std::optional<QString>(QStringLiteral("d1")));
        const auto undated = days(json::decode<QList<MetadataChangeItem>>(R"([{"id":8,"is_self":true},{"id":9,"is_self":true}])"));
        QCOMPARE(undated.size(), 1);
        // Neighbours without a date form one group. It has no date to be named by, so its id is
        // built from its first entry, here 8.
        QCOMPARE(undated.first().id(), QStringLiteral("undated-8"));
        QCOMPARE(MetadataChange::fieldLabels().value(QStringLiteral("short_description")), QStringLiteral("Short description"));
        QVERIFY(!MetadataChange::fieldLabels().contains(QStringLiteral("odd")));
    }

    void storeRefAndMacCounterpart()
    {
        auto info = json::decode<TrackedAppInfo>(R"({"id":1,"name":"N","country":"us","screenshots":[],"itunes_id":55,"store_id":""})");
        // An empty store id counts as missing, so the number in itunes_id is used as text. Without
        // a platform the app is taken to be an iOS one.
        QCOMPARE(info.storeRef(), std::optional<StoreAppRef>(StoreAppRef{StorePlatform::ios, QStringLiteral("55")}));
        info.platform = StorePlatform::android;
        // The number is an App Store id, so it is no substitute on Android; with an empty store id
        // the app then has no reference.
        QVERIFY(!info.storeRef());

        using MC = TrackedAppInfo::MacCounterpart;
        struct Case {
            const char *json;
            std::optional<MC> expected;
        };
        // A Mac app that is already tracked wins even when also_on_mac is false. Otherwise the
        // store id must be a number and is normalised, so "00123" becomes "123" and "abc" gives
        // nothing. Mac and Android apps have no counterpart, whatever else they carry.
        const Case cases[] = {
            {R"({"mac_tracked_app_id":7,"also_on_mac":false})", MC::tracked(7)},
            {R"({"also_on_mac":true,"store_id":"00123"})", MC::store(StoreAppRef{StorePlatform::mac, QStringLiteral("123")})},
            {R"({"also_on_mac":true,"store_id":"abc"})", std::nullopt},
            {R"({"also_on_mac":false,"store_id":"123"})", std::nullopt},
            {R"({"platform":"mac","mac_tracked_app_id":7})", std::nullopt},
            {R"({"platform":"android","also_on_mac":true,"store_id":"123"})", std::nullopt},
        };
        for (const Case &c : cases) {
            // The cases hold just the members that matter to them. Those a tracked app cannot be
            // decoded without are added here, so that a case cannot fail for another reason.
            QJsonObject o = QJsonDocument::fromJson(c.json).object();
            o.insert(QStringLiteral("id"), 1);
            o.insert(QStringLiteral("name"), QStringLiteral("N"));
            o.insert(QStringLiteral("country"), QStringLiteral("us"));
            o.insert(QStringLiteral("screenshots"), QJsonArray());
            const auto app = json::fromJson<TrackedAppInfo>(o);
            QVERIFY2(app.macCounterpart() == c.expected, c.json);
        }
    }

    void playDisplayState_data()
    {
        QTest::addColumn<QByteArray>("panel");
        QTest::addColumn<int>("state");
        // A complete summary, since one missing number would stop the panel from decoding before
        // its state could be asked for.
        const QByteArray summary = R"("summary":{"from":"a","through":"b","installs":1,"uninstalls":1,"visitors":1,"acquisitions":1,"crashes":0,"anrs":0})";
        QTest::newRow("unavailable") << QByteArray(R"({"available":false,"connected":false,"owned":false})")
                                     << int(PlayConsoleDisplayState::unavailable);
        QTest::newRow("not connected") << QByteArray(R"({"available":true,"connected":false,"owned":false})")
                                       << int(PlayConsoleDisplayState::notConnected);
        // The status is looked at before ownership: this panel is not owned either, yet it reads
        // as pending.
        QTest::newRow("pending") << QByteArray(R"({"available":true,"connected":true,"status":"pending","owned":false})")
                                 << int(PlayConsoleDisplayState::pending);
        // The status is compared with its case. "Pending" is not recognised, so the check moves on
        // and finds that the app is not owned.
        QTest::newRow("Pending") << QByteArray(R"({"available":true,"connected":true,"status":"Pending","owned":false})")
                                 << int(PlayConsoleDisplayState::notOwned);
        // This panel has everything a ready one needs, so the row shows that an invalid status
        // outranks the data.
        QTest::newRow("invalid") << QByteArray("{\"available\":true,\"connected\":true,\"status\":\"invalid\",\"owned\":true,"
                                               "\"series\":[{\"date\":\"d\"}]," + summary + "}")
                                 << int(PlayConsoleDisplayState::invalid);
        // Being ready takes both a summary and at least one day. This row lacks the days and the
        // next one lacks the summary; both read as still syncing.
        QTest::newRow("no days") << QByteArray("{\"available\":true,\"connected\":true,\"owned\":true,\"series\":[]," + summary + "}")
                                 << int(PlayConsoleDisplayState::syncing);
        QTest::newRow("no summary") << QByteArray(R"({"available":true,"connected":true,"owned":true,"series":[{"date":"d"}]})")
                                    << int(PlayConsoleDisplayState::syncing);
        QTest::newRow("ready") << QByteArray("{\"available\":true,\"connected\":true,\"owned\":true,\"series\":[{\"date\":\"d\"}]," + summary + "}")
                               << int(PlayConsoleDisplayState::ready);
    }
    void playDisplayState()
    {
        QFETCH(QByteArray, panel);
        QFETCH(int, state);
        QCOMPARE(int(json::decode<PlayConsolePanel>(panel).displayState()), state);
    }

    void appStorePanelRecords()
    {
        const auto p = json::decode<AppStorePanel>(R"({"connected":false})");
        // A panel that says merely that it is not connected equals a newly made one, so every
        // other member must have stayed absent.
        QCOMPARE(p, AppStorePanel{});
        // Absent members are left out and not written as null, which keeps the copy of an
        // unconnected panel down to one member.
        QCOMPARE(json::encode(p, json::Keys::plain), QByteArray(R"({"connected":false})"));
        const auto rows = json::decode<QList<TrafficSourceRow>>(R"([{"name":"x","type":"app"},{"name":"x","type":"web"}])");
        // The type is part of the id because an app and a website may share a name; with the name
        // alone the two rows would be taken for one.
        QCOMPARE(rows.at(0).id(), QStringLiteral("app:x"));
        QVERIFY(rows.at(0).id() != rows.at(1).id());
        // Raw device names are matched with their case, so "Mac" is unknown while "mobile" is
        // found.
        QCOMPARE(performanceDeviceFromRaw(QStringLiteral("Mac")), std::nullopt);
        QCOMPARE(performanceDeviceFromRaw(QStringLiteral("mobile")), std::optional<PerformanceDevice>(PerformanceDevice::mobile));
        QCOMPARE(JSONValue(json::decode<JSONValue>("\"s\"")), JSONValue::fromString(QStringLiteral("s")));
        // A boolean on its own reads as null, the same rule that applies to the cells of a
        // breakdown.
        QCOMPARE(json::decode<JSONValue>("false"), JSONValue::null());
    }
};

QM_OPTIONAL_COPIES_END

QTEST_GUILESS_MAIN(TestAppDetailModels)
#include "tst_app_detail_models.moc"
