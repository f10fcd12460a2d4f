/*
 * Checks the rules that differ from store to store, from decoding a platform's text to ids, page
 * addresses, query keys, install labels and popularity values, and then the decoding and identity
 * of CompetitorApp. The functions are called directly with literal input, with no server and no
 * window. Where a test has a twin ending in _data, the twin fills a table and the test runs once
 * for each of its rows. The tests share no state, so they can run alone or in any order.
 */
#include "service/APIClient.h"
#include "service/Json.h"
#include "ui/CompetitorApp.h"
#include "ui/StorePlatform.h"

#include <QtTest>

class StorePlatformTest : public QObject {
    Q_OBJECT
private slots:
    void decodeLeniently_data()
    {
        QTest::addColumn<QString>("text");
        // The enum passes through the table as an int: decodeLeniently() casts its result the same
        // way before comparing, and itunesIds() casts the int back.
        QTest::addColumn<int>("platform");
        QTest::newRow("ios") << "ios" << int(StorePlatform::ios);
        QTest::newRow("Android") << "Android" << int(StorePlatform::android);
        QTest::newRow("MAC") << "MAC" << int(StorePlatform::mac);
        QTest::newRow("ipad") << "ipad" << int(StorePlatform::ios);
        // An unknown word falls back to iOS instead of failing, so one new platform name does not
        // make a whole response undecodable. Letter case is ignored as well.
        QTest::newRow("web") << "web" << int(StorePlatform::ios);
        QTest::newRow("empty") << "" << int(StorePlatform::ios);
    }
    void decodeLeniently()
    {
        QFETCH(QString, text);
        QFETCH(int, platform);
        QCOMPARE(int(json::fromJson<StorePlatform>(QJsonValue(text))), platform);
    }

    void namesAndFlags()
    {
        // The list comparison includes the order, so moving a platform within the list fails here
        // too.
        QCOMPARE(allStorePlatforms(), (QList<StorePlatform>{StorePlatform::ios, StorePlatform::android, StorePlatform::mac}));
        QCOMPARE(displayName(StorePlatform::android), QStringLiteral("Google Play"));
        QCOMPARE(shortName(StorePlatform::android), QStringLiteral("Play"));
        QCOMPARE(shortName(StorePlatform::mac), QStringLiteral("Mac"));
        QVERIFY(isApple(StorePlatform::mac) && !isApple(StorePlatform::android));
        // Mac is an Apple platform and still uses demand bands, while iOS does not, so neither
        // flag can stand in for the other.
        QVERIFY(usesDemandBands(StorePlatform::mac) && !usesDemandBands(StorePlatform::ios));
        // Unlike the JSON decoding above, this lookup is exact: a capital letter is enough to get
        // no platform.
        QCOMPARE(storePlatformFromRaw(QStringLiteral("Android")), std::nullopt);
        QCOMPARE(json::toJson(StorePlatform::mac), QJsonValue(QStringLiteral("mac")));
        // The leniency covers text only. A JSON number is the wrong type and throws, with no
        // fallback to iOS.
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, json::fromJson<StorePlatform>(QJsonValue(3)));
    }

    void itunesIds_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<QString>("storeId");
        QTest::addColumn<qint64>("expected");  // -1: none
        QTest::newRow("ios") << int(StorePlatform::ios) << "12345" << qint64(12345);
        // A leading plus is accepted and does not become part of the id.
        QTest::newRow("mac plus") << int(StorePlatform::mac) << "+42" << qint64(42);
        QTest::newRow("letters") << int(StorePlatform::ios) << "12a" << qint64(-1);
        QTest::newRow("empty") << int(StorePlatform::ios) << "" << qint64(-1);
        // The text is not trimmed, so a single leading space makes the id invalid.
        QTest::newRow("space") << int(StorePlatform::ios) << " 12" << qint64(-1);
        // The digits alone would be a valid number; the platform is what rules the id out.
        QTest::newRow("android") << int(StorePlatform::android) << "123" << qint64(-1);
        // One more than the largest qint64. It has to give no id instead of wrapping to a negative
        // one; the next row is the largest value that still fits.
        QTest::newRow("overflow") << int(StorePlatform::ios) << "9223372036854775808" << qint64(-1);
        QTest::newRow("max") << int(StorePlatform::ios) << "9223372036854775807" << std::numeric_limits<qint64>::max();
        QTest::newRow("sign only") << int(StorePlatform::ios) << "-" << qint64(-1);
    }
    void itunesIds()
    {
        QFETCH(int, platform);
        QFETCH(QString, storeId);
        QFETCH(qint64, expected);
        const auto id = itunesID(StorePlatform(platform), storeId);
        // -1 marks "no id" in the table, so no row can expect -1 as a real id. Otherwise two
        // optionals are compared, so a missing id fails the check without being dereferenced.
        if (expected == -1)
            QVERIFY(!id);
        else
            QCOMPARE(id, std::optional<qint64>(expected));
    }

    void storePages()
    {
        // Apple pages take the country in lower case: "US" becomes "/us/". Mac uses the same path
        // and differs only by its platform parameter.
        QVERIFY(storePageURL(QStringLiteral("US"), StorePlatform::ios, QStringLiteral("123"))->toString().endsWith(QLatin1String("/us/app/id123")));
        QVERIFY(storePageURL(QStringLiteral("US"), StorePlatform::mac, QStringLiteral("123"))->toString().endsWith(QLatin1String("/us/app/id123?platform=mac")));
        const QUrl play = *storePageURL(QStringLiteral("us"), StorePlatform::android, QStringLiteral("com.example.app"));
        // Google Play wants the reverse, an upper-case country: "us" becomes gl=US.
        QCOMPARE(play.query(QUrl::FullyEncoded), QStringLiteral("id=com.example.app&gl=US"));
        QCOMPARE(play.scheme(), QStringLiteral("https"));
        QVERIFY(play.path().endsWith(QLatin1String("/store/apps/details")));
        // Values that would break the query are encoded.
        const QUrl odd = *storePageURL(QStringLiteral("us"), StorePlatform::android, QStringLiteral("a&b=c"));
        // Read fully encoded so the escapes stay visible: & is %26 and = is %3D. Unescaped, the id
        // would end at "a" and a stray parameter b=c would follow.
        QCOMPARE(odd.query(QUrl::FullyEncoded), QStringLiteral("id=a%26b%3Dc&gl=US"));
        // An Apple id that is not a plain number gives no page at all, rather than an address with
        // an escaped space in it.
        QVERIFY(!storePageURL(QStringLiteral("us"), StorePlatform::ios, QStringLiteral("12 3")).has_value());
    }

    void queries()
    {
        QCOMPARE(storeAppQuery(StorePlatform::mac, QStringLiteral("42")),
                 (QueryMap{{QStringLiteral("platform"), QStringLiteral("mac")}, {QStringLiteral("itunes_id"), QStringLiteral("42")}}));
        // iOS sends no platform key. Both Apple platforms name the id itunes_id, while Android
        // names it store_id.
        QCOMPARE(storeAppQuery(StorePlatform::ios, QStringLiteral("7")), (QueryMap{{QStringLiteral("itunes_id"), QStringLiteral("7")}}));
        QCOMPARE(storeAppQuery(StorePlatform::android, QStringLiteral("com.x")),
                 (QueryMap{{QStringLiteral("platform"), QStringLiteral("android")}, {QStringLiteral("store_id"), QStringLiteral("com.x")}}));
        StoreAppBody body;
        body.storeId = QStringLiteral("com.x");
        // The member storeId is written under the key store_id. The comparison is byte for byte,
        // so an unset field written as null would fail it.
        QCOMPARE(json::encode(body), QByteArray("{\"store_id\":\"com.x\"}"));
    }

    void installs_data()
    {
        QTest::addColumn<qint64>("installs");
        QTest::addColumn<QString>("label");
        QTest::newRow("999") << qint64(999) << "999+";
        QTest::newRow("0") << qint64(0) << "0+";
        QTest::newRow("1000") << qint64(1000) << "1K+";
        QTest::newRow("10000") << qint64(10000) << "10K+";
        QTest::newRow("1.5M") << qint64(1500000) << "1.5M+";
        // 1,250,000 / 1,000,000 is exactly 1.25, halfway between 1.2 and 1.3; the tie goes to the
        // even digit.
        QTest::newRow("1.25M even") << qint64(1250000) << "1.2M+";
        // The unit is chosen before rounding: 999,999 is below a million, so it is divided by
        // 1,000, and 999.999 then rounds to 1,000 with the K kept.
        QTest::newRow("999999") << qint64(999999) << "1,000K+";
        QTest::newRow("1B") << qint64(1000000000) << "1B+";
        QTest::newRow("5B") << qint64(5000000000) << "5B+";
        // B is the largest unit, so greater counts grow in front of it, with a thousands
        // separator.
        QTest::newRow("2500B") << qint64(2500000000000) << "2,500B+";
        QTest::newRow("negative") << qint64(-5) << "-5+";
    }
    void installs()
    {
        QFETCH(qint64, installs);
        QFETCH(QString, label);
        QCOMPARE(installsLabel(installs), label);
        // An unknown count is a dash, distinct from a known zero, which is "0+".
        QCOMPARE(installsLabel(std::nullopt), QStringLiteral("-"));
    }

    void popularity()
    {
        const auto band = [](qint64 b) { return std::optional<DemandBand>(DemandBand{b, QStringLiteral("x")}); };
        // Android ignores the numeric popularity of 80; without a band there is no value.
        QCOMPARE(popularityValue(StorePlatform::android, 80, std::nullopt), std::nullopt);
        QCOMPARE(popularityValue(StorePlatform::android, 80, band(0)), std::optional<int>(12));
        QCOMPARE(popularityValue(StorePlatform::mac, std::nullopt, band(3)), std::optional<int>(42));
        QCOMPARE(popularityValue(StorePlatform::android, std::nullopt, band(9)), std::optional<int>(75));
        // iOS works the other way round: its own number counts and the band is ignored.
        QCOMPARE(popularityValue(StorePlatform::ios, 37, band(2)), std::optional<int>(37));
        const std::optional<QString> floor = QStringLiteral("below_floor");
        // The floor status only fills a gap. With no number iOS sorts as 5, below the 37 of the
        // next check, which keeps its number despite the same status.
        QCOMPARE(popularitySortValue(StorePlatform::ios, std::nullopt, floor, std::nullopt), std::optional<int>(5));
        QCOMPARE(popularitySortValue(StorePlatform::ios, 37, floor, std::nullopt), std::optional<int>(37));
        // The status is matched exactly, so other capitals count as no status.
        QCOMPARE(popularitySortValue(StorePlatform::ios, std::nullopt, QStringLiteral("Below_Floor"), std::nullopt), std::nullopt);
        // With a band the status plays no part: band 4 sorts as 57.
        QCOMPARE(popularitySortValue(StorePlatform::android, std::nullopt, floor, band(4)), std::optional<int>(57));
        QCOMPARE(popularityColumnWidth(StorePlatform::ios, true), 150.0);
        QCOMPARE(popularityColumnWidth(StorePlatform::ios, false), 200.0);
        QCOMPARE(popularityColumnWidth(StorePlatform::mac, false), 130.0);
        QCOMPARE(json::decode<DemandBand>("{\"band\":3,\"label\":\"Medium\"}"), (DemandBand{3, QStringLiteral("Medium")}));
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, json::decode<DemandBand>("{\"band\":3}"));
    }

    void competitorApps()
    {
        // Keys arrive in snake case. The unknown key "extra" is ignored and a null installs
        // decodes like an absent one.
        const auto app = json::decode<CompetitorApp>(
            "{\"itunes_id\":284882215,\"name\":\"Notes\",\"seller_name\":\"Acme\",\"icon_url\":\"https://x/y.png\",\"rating\":4.5,\"rating_count\":10,\"store_id\":\"284882215\",\"platform\":\"ios\",\"installs\":null,\"extra\":1}");
        QCOMPARE(app.itunesId, std::optional<qint64>(284882215));
        QCOMPARE(app.sellerName, std::optional<QString>(QStringLiteral("Acme")));
        QVERIFY(!app.installs);
        QCOMPARE(app.id(), QStringLiteral("284882215"));
        // Plain keys in the response cache, absent fields left out.
        const QByteArray plain = json::encode(app, json::Keys::plain);
        QVERIFY(plain.contains("\"sellerName\""));
        QVERIFY(!plain.contains("installs"));
        // Keys::plain has to be given on both sides; the default decoding looks for seller_name
        // and not sellerName.
        QCOMPARE(json::decode<CompetitorApp>(plain, json::Keys::plain), app);
        // Identity rules.
        CompetitorApp none;
        // With neither id set, each call of id() gives a new value, so two unidentified apps never
        // pass for the same one. Keep the result if it is needed twice.
        QVERIFY(none.id() != none.id());
        QVERIFY(!none.mergeKey());
        CompetitorApp emptyStore;
        emptyStore.storeId = QString();
        emptyStore.itunesId = 9;
        // A store id that is set wins even when it is empty; the iTunes id 9 is used only when
        // storeId is absent, as in the next case.
        QCOMPARE(emptyStore.id(), QString());
        CompetitorApp onlyItunes;
        onlyItunes.itunesId = 7;
        QCOMPARE(onlyItunes.id(), QStringLiteral("7"));
        QCOMPARE(json::decode<CompetitorApp>("{}"), CompetitorApp{});
        // Types are not coerced: digits in a string are no number, and a numeric platform throws
        // as it does for StorePlatform alone.
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, json::decode<CompetitorApp>("{\"rating_count\":\"12\"}"));
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, json::decode<CompetitorApp>("{\"platform\":1}"));
    }
};

// Starts a core application only. A test added here that needs a widget or a pixmap needs
// QTEST_MAIN instead.
QTEST_GUILESS_MAIN(StorePlatformTest)
#include "tst_storeplatform.moc"
