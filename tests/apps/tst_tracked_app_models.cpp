// The apps index and the rank check state, from literal backend JSON and cached copies.
#include "apps/TrackedAppModels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

namespace {

// Holds the members without the outer braces, so that item() can add more before closing the
// object.
const QByteArray kItemRequired = R"("id":7,"name":"Tide Tables","country":"us","owned":true,"keywords_count":12,)"
                                 R"("in_top10":3,"in_top50":8,"visibility_series":[1,2,3])";

// The extra text is one or more JSON members without a leading comma; the comma is put in only
// when there is something to add, as a trailing one would make the JSON invalid.
QByteArray item(const QByteArray &extra = {})
{
    return "{" + kItemRequired + (extra.isEmpty() ? QByteArray() : "," + extra) + "}";
}

// Takes any JSON text for the apps value and leaves the other members out, so rows built with it
// also rely on absent lists being accepted.
QByteArray index(const QByteArray &appsJson)
{
    return R"({"apps":)" + appsJson + "}";
}

} // namespace

// Lets the state be used as a test data column. The macro has to stand outside any namespace and
// before the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(RankCheckState)

class TestTrackedAppModels : public QObject {
    Q_OBJECT
private slots:
    void decodesAFullIndex()
    {
        const QByteArray body = R"({"apps":[{"id":7,"name":"Tide Tables","seller_name":"Harbour Labs",)"
                                R"("icon_url":"https://img.example/7.png","country":"gb","rating":4.5,"owned":true,)"
                                R"("keywords_count":12,"last_checked_at":"2026-12-15T06:00:00Z","in_top10":3,"in_top50":8,)"
                                R"("visibility_series":[0,4,9],"synced_at":"2026-12-15T06:01:00Z","platform":"android",)"
                                R"("store_id":"com.harbour.tides"}],)"
                                R"("keyword_lists":[{"id":3,"name":"Seaside","country":"us","keywords_count":40}],)"
                                R"("storefronts":[{"code":"us","name":"United States"}],)"
                                R"("search_results":[{"itunes_id":99,"name":"Other"}],"importable_count":2})";
        // No key style is passed, so the default applies, which is the backend's underscore
        // spelling used in this body.
        const auto idx = json::decode<AppsIndexResponse>(body);
        QCOMPARE(idx.apps.size(), 1);
        const TrackedAppListItem &a = idx.apps.first();
        QCOMPARE(a.id, 7);
        QCOMPARE(a.sellerName, std::optional<QString>(QStringLiteral("Harbour Labs")));
        QCOMPARE(a.country, QStringLiteral("gb"));
        QCOMPARE(a.rating, std::optional<double>(4.5));
        QCOMPARE(a.keywordsCount, 12);
        // The time is kept as the text that was sent, so the comparison is with the same string
        // and not with a parsed date.
        QCOMPARE(a.lastCheckedAt, RankCheckState::checked(QStringLiteral("2026-12-15T06:00:00Z")));
        QCOMPARE(a.inTop10, 3);
        QCOMPARE(a.inTop50, 8);
        QCOMPARE(a.visibilitySeries, (QList<int>{0, 4, 9}));
        QCOMPARE(a.platform, std::optional<StorePlatform>(StorePlatform::android));
        QCOMPARE(a.storeId, std::optional<QString>(QStringLiteral("com.harbour.tides")));
        QCOMPARE(idx.keywordLists.size(), 1);
        QCOMPARE(idx.keywordLists.first().keywordsCount, std::optional<qint64>(40));
        QCOMPARE(idx.storefronts.first().code, QStringLiteral("us"));
        QCOMPARE(idx.searchResults.first().itunesId, std::optional<qint64>(99));
        QCOMPARE(idx.importableCount, 2);
    }

    // Rows that must fail still fill the two count columns, but the test reads those only after a
    // successful decode.
    void indexDecodingRules_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<int>("apps");
        QTest::addColumn<int>("importable");
        // Every member of the index may be absent, and the next row shows that null is read the
        // same way: empty lists and a count of 0.
        QTest::newRow("empty object") << QByteArray("{}") << true << 0 << 0;
        QTest::newRow("nulls") << QByteArray(R"({"apps":null,"keyword_lists":null,"storefronts":null,)"
                                             R"("search_results":null,"importable_count":null})") << true << 0 << 0;
        QTest::newRow("one app") << index("[" + item() + "]") << true << 1 << 0;
        // A value of the wrong kind fails the decode; it is not treated like an absent one.
        QTest::newRow("apps an object") << QByteArray(R"({"apps":{}})") << false << 0 << 0;
        // Text that looks like a number is not converted, so "3" is refused.
        QTest::newRow("count a string") << QByteArray(R"({"importable_count":"3"})") << false << 0 << 0;
        // One element that lacks its required members fails the whole index. It is not dropped
        // with the good app kept.
        QTest::newRow("one bad element") << index("[" + item() + ",{\"id\":8}]") << false << 0 << 0;
        // Each pass starts again from a complete item and removes a single key, so a row can fail
        // only because of the key in its name.
        for (const char *key : {"owned", "keywords_count", "in_top10", "in_top50", "visibility_series"}) {
            QJsonObject o = QJsonDocument::fromJson(item()).object();
            o.remove(QLatin1String(key));
            QTest::newRow(qPrintable(QStringLiteral("item without %1").arg(QLatin1String(key))))
                << index("[" + QJsonDocument(o).toJson(QJsonDocument::Compact) + "]") << false << 0 << 0;
        }
        {
            // The top-10 count spelled with an underscore before the digits is not its key.
            QByteArray spelled = item();
            // The value 3 is still in the item under the changed key, so this row shows that the
            // decoder neither accepts the other spelling nor falls back to 0.
            spelled.replace("\"in_top10\"", "\"in_top_10\"");
            QTest::newRow("in_top_10 spelling") << index("[" + spelled + "]") << false << 0 << 0;
        }
        // The check time may be absent, null or text, but not a number.
        QTest::newRow("checked at a number") << index("[" + item(R"("last_checked_at":5)") + "]") << false << 0 << 0;
        // Being optional lets the rating be left out; it does not let it have the wrong type.
        QTest::newRow("rating a string") << index("[" + item(R"("rating":"4")") + "]") << false << 0 << 0;
    }
    void indexDecodingRules()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, decodes);
        // Both outcomes are checked: a decode that should have failed is caught by the first
        // check, and an error that should not have come is caught in the handler, which prints the
        // decoder's message.
        try {
            const auto idx = json::decode<AppsIndexResponse>(body);
            QVERIFY2(decodes, "decoded a body that must fail");
            QFETCH(int, apps);
            QFETCH(int, importable);
            QCOMPARE(idx.apps.size(), apps);
            QCOMPARE(idx.importableCount, importable);
            // No row supplies elements for these lists, so anything in them would have been made
            // up by the decoder.
            QVERIFY(idx.keywordLists.isEmpty() && idx.storefronts.isEmpty() && idx.searchResults.isEmpty());
        } catch (const json::DecodeError &e) {
            QVERIFY2(!decodes, e.what());
        }
    }

    // Each row gives the JSON to read, the state it must become and the value written back.
    // Written values must read back as the same state, which is why an absent key is written as
    // "unknown".
    void rankCheckState_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<RankCheckState>("state");
        QTest::addColumn<QJsonValue>("written");
        QTest::newRow("key absent") << QByteArray() << RankCheckState::unknown() << QJsonValue(QStringLiteral("unknown"));
        // Null means the app was never checked, while an absent key means that this is not known.
        // The two must not be merged.
        QTest::newRow("null") << QByteArray(R"("last_checked_at":null)") << RankCheckState::never()
                              << QJsonValue(QJsonValue::Null);
        QTest::newRow("\"unknown\"") << QByteArray(R"("last_checked_at":"unknown")") << RankCheckState::unknown()
                                     << QJsonValue(QStringLiteral("unknown"));
        // The milliseconds and the +01:00 offset come back character for character, so the time is
        // not normalised to UTC.
        QTest::newRow("timestamp") << QByteArray(R"("last_checked_at":"2026-12-16T08:00:00.123+01:00")")
                                   << RankCheckState::checked(QStringLiteral("2026-12-16T08:00:00.123+01:00"))
                                   << QJsonValue(QStringLiteral("2026-12-16T08:00:00.123+01:00"));
        QTest::newRow("empty text") << QByteArray(R"("last_checked_at":"")") << RankCheckState::checked(QString())
                                    << QJsonValue(QString());
    }
    void rankCheckState()
    {
        QFETCH(QByteArray, extra);
        QFETCH(RankCheckState, state);
        QFETCH(QJsonValue, written);
        const auto a = json::decode<TrackedAppListItem>(item(extra));
        QCOMPARE(a.lastCheckedAt, state);
        // The key's spelling changes with the style but the written value does not, so one
        // expected value serves both passes.
        for (json::Keys keys : {json::Keys::wire, json::Keys::plain}) {
            const QJsonObject o = json::toJson(a, keys).toObject();
            const QString key = keys == json::Keys::wire ? QStringLiteral("last_checked_at") : QStringLiteral("lastCheckedAt");
            // Leaving the key out for a null state would change its meaning: never() would come
            // back as unknown().
            QVERIFY2(o.contains(key), "the key is always written");
            QCOMPARE(o.value(key), written);
            // Reading has to use the same key style as writing, or the required members would not
            // be found.
            QCOMPARE(json::fromJson<TrackedAppListItem>(o, keys), a);
        }
        // The shared routine reads the same way from a bare object.
        const QJsonObject bare = QJsonDocument::fromJson(item(extra)).object();
        // The key is passed by name, so the routine can be used on its own and has to agree with
        // the full decode.
        QCOMPARE(decodeRankCheckState(bare, QStringLiteral("last_checked_at")), state);
    }

    void rankCheckStatesAreDistinct()
    {
        QVERIFY(RankCheckState::unknown() != RankCheckState::never());
        QVERIFY(RankCheckState::checked(QStringLiteral("a")) != RankCheckState::checked(QStringLiteral("b")));
        // A checked state whose text happens to be "unknown" is still a checked state, so equality
        // must compare the kind as well as the text.
        QVERIFY(RankCheckState::checked(QStringLiteral("unknown")) != RankCheckState::unknown());
        // As set members and hash keys: five distinct states stay five, an equal state made
        // again is found, and the hash tells the kinds apart (not one bucket for all).
        const QList<RankCheckState> states{RankCheckState::unknown(), RankCheckState::never(), RankCheckState::checked(QStringLiteral("a")),
                                           RankCheckState::checked(QStringLiteral("b")), RankCheckState::checked(QStringLiteral("unknown"))};
        QSet<RankCheckState> set(states.cbegin(), states.cend());
        QCOMPARE(set.size(), 5);
        // The text "a" is cut from "ab" at run time and so has its own storage; the lookup
        // succeeds only if hash and equality go by content.
        QVERIFY(set.contains(RankCheckState::checked(QString(QStringLiteral("ab")).left(1))));
        QVERIFY(!set.contains(RankCheckState::checked(QStringLiteral("c"))));
        QSet<size_t> hashes;
        for (const RankCheckState &s : states)
            hashes.insert(qHash(s));
        // Different states may legally share a hash, so one collision among the five is allowed.
        QVERIFY(hashes.size() >= 4);
        QVERIFY(qHash(RankCheckState::unknown()) != qHash(RankCheckState::never()));
    }

    void platformReadsLeniently_data()
    {
        // The expected platform travels as an int and is cast back to the enum for the comparison.
        QTest::addColumn<QByteArray>("platform");
        QTest::addColumn<int>("expected");
        // Letter case is ignored when the platform is read.
        QTest::newRow("ANDROID") << QByteArray("\"ANDROID\"") << int(StorePlatform::android);
        QTest::newRow("mac") << QByteArray("\"mac\"") << int(StorePlatform::mac);
        // A store name the app does not know becomes ios and does not fail the decode, unlike a
        // wrong type in the stricter fields.
        QTest::newRow("unknown store") << QByteArray("\"windows\"") << int(StorePlatform::ios);
    }
    void platformReadsLeniently()
    {
        QFETCH(QByteArray, platform);
        QFETCH(int, expected);
        // The column already contains the quotation marks, so it can be pasted in as a complete
        // JSON value.
        const auto a = json::decode<TrackedAppListItem>(item("\"platform\":" + platform));
        QCOMPARE(a.platform, std::optional<StorePlatform>(StorePlatform(expected)));
    }

    // The cache keeps the tracked apps alone, as an array with the field names as keys.
    void cachedAppsIndexRoundTrips()
    {
        // The three items cover the three check states: never, checked and unknown. They also
        // carry different optional members, so both present and absent ones go through the cache.
        const auto idx = json::decode<AppsIndexResponse>(
            index("[" + item(R"("last_checked_at":null,"rating":3.25,"platform":"mac")") + ","
                  + item(R"("last_checked_at":"2026-12-01","seller_name":"S","synced_at":"x","store_id":"9")") + ","
                  + item() + "]"));
        const QByteArray cached = json::encode(idx.apps, json::Keys::plain);
        const QJsonArray arr = QJsonDocument::fromJson(cached).array();
        QCOMPARE(arr.size(), 3);
        // In the plain style the key is the field's own name, inTop10, where the backend sends
        // in_top10.
        QVERIFY(arr.at(0).toObject().contains(QStringLiteral("inTop10")));
        QVERIFY(!arr.at(2).toObject().contains(QStringLiteral("sellerName")));  // absent optionals left out
        // The key style must be given again here, because the default would look for the
        // underscore names.
        const auto back = json::decode<QList<TrackedAppListItem>>(cached, json::Keys::plain);
        QCOMPARE(back, idx.apps);
        // Equal items must hash alike, and this one has the most optional text fields filled.
        QCOMPARE(qHash(back.at(1)), qHash(idx.apps.at(1)));
    }

    void indexRoundTripsWithEveryMember()
    {
        // Each list gets one element, and some are sparse: the keyword list has no count, and the
        // search result has only a store id and a platform. All of it must still decode.
        const auto idx = json::decode<AppsIndexResponse>(QByteArray(R"({"apps":[)") + item() + R"(],)"
                                                         R"("keyword_lists":[{"id":1,"name":"L","country":"de"}],)"
                                                         R"("storefronts":[{"code":"de","name":"Germany"}],)"
                                                         R"("search_results":[{"store_id":"a.b","platform":"android"}],)"
                                                         R"("importable_count":4})");
        const QJsonObject written = json::toJson(idx).toObject();
        // The key is also the failure message, so a failing run names the member that was not
        // written.
        for (const char *k : {"apps", "keyword_lists", "storefronts", "search_results", "importable_count"})
            QVERIFY2(written.contains(QLatin1String(k)), k);
        const auto back = json::fromJson<AppsIndexResponse>(written);
        QCOMPARE(back.apps, idx.apps);
        QCOMPARE(back.keywordLists, idx.keywordLists);
        QCOMPARE(back.storefronts, idx.storefronts);
        QCOMPARE(back.searchResults, idx.searchResults);
        QCOMPARE(back.importableCount, 4);
        // An empty index still writes every list.
        const QJsonObject empty = json::toJson(AppsIndexResponse{}).toObject();
        // A missing key would give an undefined value, which is not equal to an empty array, so
        // this fails if the list is left out.
        QCOMPARE(empty.value(QStringLiteral("apps")), QJsonValue(QJsonArray()));
        QCOMPARE(empty.value(QStringLiteral("importable_count")), QJsonValue(0));
    }

    void equalityCoversEveryField()
    {
        const auto a = json::decode<TrackedAppListItem>(item(R"("store_id":"1")"));
        auto b = a;
        QCOMPARE(a, b);
        b.storeId = QStringLiteral("2");
        QVERIFY(a != b);
        // Starting again from a makes sure the next inequality comes from the check state alone
        // and not from the store id changed before.
        b = a;
        b.lastCheckedAt = RankCheckState::never();
        QVERIFY(a != b);
    }
};

// Only values and JSON are tested, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestTrackedAppModels)
#include "tst_tracked_app_models.moc"
