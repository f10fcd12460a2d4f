// Keyword research records from literal backend JSON and back through the cache encoding.
#include "keywords/research/KeywordModels.h"
#include "keywords/research/KeywordResearchViewModel.h"
#include "keywords/research/WireFixtures.h"

#include <QTest>

// Feeds literal JSON through json::decode into the keyword research records and checks the fields,
// ids and equality that come out, then sends one record out through json::encode and back. Backend
// JSON is read with the decoder's default keys, while the cache encoding names Keys::plain on both
// the way out and the way in. The slots share no state, so they can run in any order. Slots ending
// in _data fill the rows for the slot of the same name. The last slot leaves JSON aside and pins
// the static term helpers of the view model.
class TestWireModels : public QObject {
    Q_OBJECT

private slots:
    // Optional fields that the JSON leaves out decode to empty optionals instead of failing. The
    // id still has all three parts: an absent country leaves nothing between the bars and an
    // absent platform reads as ios, which gives "7||ios".
    void minimalResultDecodes()
    {
        const QByteArray json = fixture0;
        const auto r = json::decode<KeywordResult>(json);
        QCOMPARE(r.keyword.id, 7);
        QCOMPARE(r.keyword.term, QStringLiteral("habit"));
        QCOMPARE(r.resultsCount, 12);
        QVERIFY(!r.country && !r.platform && !r.popularity && !r.popularitySource && !r.difficulty && !r.computedAt
                && !r.popularityTrend && !r.demand);
        QCOMPARE(r.id(), QStringLiteral("7||ios"));
    }

    // An empty popularity may sit beside a filled popularitySource; neither implies the other. A
    // trend point without a value is kept, so the list still counts 2.
    void fullResultDecodes()
    {
        const QByteArray json = fixture1;
        const auto r = json::decode<KeywordResult>(json);
        QCOMPARE(r.platform, StorePlatform::android);
        QVERIFY(!r.popularity);
        QCOMPARE(*r.popularitySource, QStringLiteral("estimate"));
        QCOMPARE(*r.difficulty, 61);
        QCOMPARE(r.competitors.size(), 1);
        QCOMPARE(*r.competitors[0].sellerName, QStringLiteral("Lumen Labs"));
        QCOMPARE(*r.competitors[0].installs, 100000);
        QCOMPARE(r.popularityTrend->size(), 2);
        QVERIFY(!r.popularityTrend->at(1).value);
        QCOMPARE(r.demand->band, 3);
        QCOMPARE(r.demand->label, QStringLiteral("Moderate"));
        QCOMPARE(r.id(), QStringLiteral("42|us|android"));
    }

    void malformedDocumentsFail_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no competitors") << QByteArray(fixture2);
        QTest::newRow("null results_count") << QByteArray(fixture3);
        QTest::newRow("popularity as text") << QByteArray(fixture4);
        QTest::newRow("platform as number") << QByteArray(fixture5);
        QTest::newRow("one bad competitor") << QByteArray(fixture6);
        QTest::newRow("fractional count") << QByteArray(fixture7);
        QTest::newRow("no results") << QByteArray(fixture8);
    }
    // A row passes only if a DecodeError is thrown. A response decoded in part, or an exception of
    // another type, fails it.
    void malformedDocumentsFail()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, json::decode<ResolveResponse>(json));
    }

    // The enum travels as an int, a type QTest can hold in a column without registration. Letter
    // case is ignored, and the unknown name "web" falls back to ios instead of failing.
    void platformsReadLeniently_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("platform");
        QTest::newRow("Android") << QByteArray("\"Android\"") << int(StorePlatform::android);
        QTest::newRow("MAC") << QByteArray("\"MAC\"") << int(StorePlatform::mac);
        QTest::newRow("web") << QByteArray("\"web\"") << int(StorePlatform::ios);
    }
    void platformsReadLeniently()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, platform);
        // The fixture is the open start of an object; the row's value, which brings its own
        // quotes, and the closing brace complete it.
        const auto r = json::decode<KeywordResult>(fixture9 + value + "}");
        QCOMPARE(int(*r.platform), platform);
    }

    // A trend left out gives an empty optional, while an empty array gives a set optional holding
    // an empty list. Callers can tell the two apart.
    void emptyAndMissingTrendsDiffer()
    {
        const auto missing = json::decode<KeywordResult>(fixture10);
        const auto empty = json::decode<KeywordResult>(fixture11);
        QVERIFY(!missing.popularityTrend);
        QVERIFY(empty.popularityTrend && empty.popularityTrend->isEmpty());
    }

    void competitorIdentity()
    {
        const auto both = json::decode<CompetitorApp>(fixture12);
        QCOMPARE(both.id(), QStringLiteral("com.a"));
        const auto itunes = json::decode<CompetitorApp>(fixture13);
        QCOMPARE(itunes.id(), QStringLiteral("901"));
        const auto none = json::decode<CompetitorApp>(fixture14);
        // Without an identifier, two calls on the same object return different ids, so such an id
        // can't serve as a lasting key.
        QVERIFY(none.id() != none.id());
    }

    void pointsCompareValues()
    {
        const auto noValue = json::decode<PopularityPoint>(fixture15);
        const auto zero = json::decode<PopularityPoint>(fixture16);
        QVERIFY(!noValue.value);
        QVERIFY(!(noValue == zero));
    }

    void cacheRoundTrip()
    {
        const QByteArray json = fixture17;
        const auto r = json::decode<KeywordResult>(json);
        const QByteArray plain = json::encode(r, json::Keys::plain);
        // The closing quote in the search text matters: without it, "popularitySource" would match
        // too. An empty optional is left out of the encoding.
        QVERIFY(!plain.contains("\"popularity\""));
        QVERIFY(plain.contains("\"popularitySource\""));
        QVERIFY(plain.contains("\"resultsCount\""));
        QVERIFY(plain.contains("\"iconUrl\""));
        QCOMPARE(json::decode<KeywordResult>(plain, json::Keys::plain), r);

        KeywordResearchViewModel::CachedResearch cached{{QStringLiteral("budget")}, {r}, QStringLiteral("us"), std::nullopt};
        const QByteArray cachedJson = json::encode(cached, json::Keys::plain);
        // This also covers the platform of the result nested in the cached record, since the
        // search runs over the whole text.
        QVERIFY(!cachedJson.contains("\"platform\":null"));
        const auto back = json::decode<KeywordResearchViewModel::CachedResearch>(cachedJson, json::Keys::plain);
        QCOMPARE(back.terms, cached.terms);
        QCOMPARE(back.results, cached.results);
        QVERIFY(!back.platform);
    }

    // The id keeps the term as it came, with its capital and trailing space. Equality looks at
    // more than the id: these two share one and still differ.
    void recentSearchIdentity()
    {
        const auto a = json::decode<RecentSearch>(fixture18);
        const auto b = json::decode<RecentSearch>(fixture19);
        QCOMPARE(a.id(), QStringLiteral("Yoga |US|ios"));
        QCOMPARE(a.id(), b.id());
        QVERIFY(!(a == b));
    }

    void contextDecodes()
    {
        const QByteArray json = fixture20;
        const auto c = json::decode<KeywordResearchContext>(json);
        QCOMPARE(c.storefronts.size(), 1);
        QCOMPARE(c.filters.country, QStringLiteral("us"));
        QCOMPARE(*c.maxTermsPerAdd, 20);
        QCOMPARE(*c.recentSearches[0].platform, StorePlatform::android);
        // One malformed recent search fails the whole context.
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, json::decode<KeywordResearchContext>(
            fixture21));
        const auto suggestions = json::decode<SuggestionsResponse>(fixture22);
        QCOMPARE(suggestions.suggestions, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    }

    void termRules()
    {
        QCOMPARE(KeywordResearchViewModel::normalizedTerm(QStringLiteral(" Photo Editor\u2029\t")), QStringLiteral("photo editor"));
        QCOMPARE(KeywordResearchViewModel::resultKey(StorePlatform::ios, QStringLiteral("US"), QStringLiteral(" Photo Editor")),
                 QStringLiteral("ios|us|photo editor"));
        // Commas, line breaks and U+2028 all separate terms; each piece is trimmed and empty ones
        // are dropped, so the run ",, " adds nothing.
        QCOMPARE(KeywordResearchViewModel::splitInput(QStringLiteral("a,\r\nb\u2028 c \t,, ")),
                 QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        // Terms match by their normalized form and the first spelling stays: "a" is dropped
        // against "A", "b" is added, then "B " is dropped against that new "b".
        QCOMPARE(KeywordResearchViewModel::mergeTerms({QStringLiteral("A")}, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("B ")}),
                 QStringList({QStringLiteral("A"), QStringLiteral("b")}));
    }
};

QTEST_GUILESS_MAIN(TestWireModels)
#include "tst_wire_models.moc"
