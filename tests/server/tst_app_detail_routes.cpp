// The stand-in's app page routes: pending keywords and their first check, the device filter,
// the mutations' JSON answers and their refusals.
#include "core/Api.h"
#include "routes/AppDetail.h"
#include "routes/Auth.h"
#include "routes/TrackedApps.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <mutex>

namespace {
struct Answer {
    int status = 0;
    QByteArray body;
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
};

struct Env {
    testsupport::LocalServer server;
    QByteArray token;
    qint64 appId = 0;
    QNetworkAccessManager nam;

    explicit Env(qint64 pendingMs = 0)
    {
        auto &api = server.server().api();
        std::lock_guard guard(api.lock());
        const qint64 user = standin::createUser(api, {QStringLiteral("Ada"), QStringLiteral("ada@example.test"), QStringLiteral("secret-pass-1")});
        token = api.issueToken(user).toUtf8();
        api.setSetting(QStringLiteral("appdetail.pending_ms"), QString::number(pendingMs));
        api.setSetting(QStringLiteral("appdetail.import_ms"), QStringLiteral("100000000"));
        standin::TrackedAppSeed seed;
        seed.name = QStringLiteral("Habit Forge");
        seed.storeId = QStringLiteral("1500000001");
        seed.owned = true;
        appId = standin::createTrackedApp(api, user, seed);
    }

    Answer send(const QByteArray &method, const QString &path, const QJsonObject *body = nullptr)
    {
        QNetworkRequest req{QUrl(server.siteAddress() + QStringLiteral("/api/v1/") + path)};
        req.setRawHeader("Authorization", "Bearer " + token);
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply *reply = body ? nam.sendCustomRequest(req, method, QJsonDocument(*body).toJson(QJsonDocument::Compact))
                                    : method == "GET" || method == "DELETE" ? nam.sendCustomRequest(req, method)
                                                                              : nam.sendCustomRequest(req, method, QByteArray());
        QSignalSpy spy(reply, &QNetworkReply::finished);
        spy.wait(15000);
        Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
        reply->deleteLater();
        return a;
    }
    QString app() const { return QStringLiteral("apps/") + QString::number(appId); }
};
} // namespace

class AppDetailRoutesTest : public QObject {
    Q_OBJECT
private slots:
    void newKeywordsArePendingUntilTheirFirstCheck()
    {
        Env env(60000);
        const QJsonObject add{{QStringLiteral("keywords"), QStringLiteral("habit, planner\nfocus")}, {QStringLiteral("country"), QStringLiteral("us")}};
        const Answer added = env.send("POST", env.app() + QStringLiteral("/keywords"), &add);
        QCOMPARE(added.status, 200);
        QVERIFY(added.object().contains(QStringLiteral("message")));
        const QJsonArray keywords = env.send("GET", env.app()).object().value(QStringLiteral("keywords")).toArray();
        QCOMPARE(keywords.size(), 3);
        for (const QJsonValue &k : keywords) {
            QVERIFY(k[QStringLiteral("pending")].toBool());
            QVERIFY(k.toObject().contains(QStringLiteral("rank_checked_at")));
            QVERIFY(k[QStringLiteral("rank_checked_at")].isNull());
            QVERIFY(!k.toObject().contains(QStringLiteral("current")));
        }
    }

    void checkedKeywordsCarryTheirCheckTime()
    {
        Env env(0);
        const QJsonObject add{{QStringLiteral("keywords"), QStringLiteral("a,b,c,d,e,f,g,h")}, {QStringLiteral("country"), QStringLiteral("us")}};
        env.send("POST", env.app() + QStringLiteral("/keywords"), &add);
        const QJsonArray keywords = env.send("GET", env.app()).object().value(QStringLiteral("keywords")).toArray();
        for (const QJsonValue &k : keywords) {
            QVERIFY(!k[QStringLiteral("pending")].toBool());
            QVERIFY(k[QStringLiteral("rank_checked_at")].isString());
        }
    }

    void deviceIsEchoed()
    {
        Env env;
        QVERIFY(!env.send("GET", env.app()).object().value(QStringLiteral("app_store")).toObject().contains(QStringLiteral("device")));
        const QJsonObject mac = env.send("GET", env.app() + QStringLiteral("?device=mac")).object().value(QStringLiteral("app_store")).toObject();
        QCOMPARE(mac.value(QStringLiteral("device")).toString(), QStringLiteral("mac"));
        QVERIFY(!mac.value(QStringLiteral("series")).toArray().isEmpty());
        QCOMPARE(env.send("GET", env.app() + QStringLiteral("?device=tv")).status, 422);
    }

    // The keyword gap: tracked terms left out, one row computing while the app is new, popularity
    // per store (App Store numbers or below the floor, demand bands elsewhere).
    void keywordGapRows()
    {
        Env env(60000);
        const QJsonObject add{{QStringLiteral("keywords"), QStringLiteral("planner")}, {QStringLiteral("country"), QStringLiteral("us")}};
        env.send("POST", env.app() + QStringLiteral("/keywords"), &add);
        const auto gapOf = [&env] { return env.send("GET", env.app()).object().value(QStringLiteral("gap")).toArray(); };
        QJsonArray gap = gapOf();
        QVERIFY(gap.size() >= 8);
        int pending = 0;
        bool popular = false;
        bool belowFloor = false;
        for (const QJsonValue &g : gap) {
            QVERIFY(g[QStringLiteral("term")].toString() != QStringLiteral("planner"));
            QVERIFY(g[QStringLiteral("competitor_count")].toInt() >= 1);
            if (g[QStringLiteral("pending")].toBool()) {
                ++pending;
                QVERIFY(!g.toObject().contains(QStringLiteral("difficulty")));
                continue;
            }
            QVERIFY(!g.toObject().contains(QStringLiteral("demand")));
            popular = popular || g[QStringLiteral("popularity")].isDouble();
            belowFloor = belowFloor || (!g.toObject().contains(QStringLiteral("popularity")) && g[QStringLiteral("popularity_source")].toString() == QStringLiteral("below_floor"));
        }
        QCOMPARE(pending, 1);
        QVERIFY(popular);
        QVERIFY(belowFloor);
        QCOMPARE(gapOf(), gap);  // stable between reads

        auto &api = env.server.server().api();
        {
            std::lock_guard guard(api.lock());
            api.setSetting(QStringLiteral("appdetail.pending_ms"), QStringLiteral("0"));
            api.db().exec(QStringLiteral("UPDATE tracked_apps SET platform = 'android' WHERE id = ?"), {env.appId});
        }
        gap = gapOf();
        int banded = 0;
        for (const QJsonValue &g : gap) {
            QVERIFY(!g[QStringLiteral("pending")].toBool());
            QVERIFY(!g.toObject().contains(QStringLiteral("popularity")));
            if (g.toObject().contains(QStringLiteral("demand"))) {
                const int band = g[QStringLiteral("demand")][QStringLiteral("band")].toInt();
                QVERIFY(band >= 1 && band <= 5);
                QVERIFY(!g[QStringLiteral("demand")][QStringLiteral("label")].toString().isEmpty());
                ++banded;
            }
        }
        QVERIFY(banded > 0 && banded < gap.size());  // some rows have no band yet
    }

    void competitorsCarryListingFacts()
    {
        Env env;
        const QJsonObject apple{{QStringLiteral("platform"), QStringLiteral("ios")}, {QStringLiteral("store_id"), QStringLiteral("1500000077")}};
        const QJsonObject play{{QStringLiteral("platform"), QStringLiteral("android")}, {QStringLiteral("store_id"), QStringLiteral("com.example.rival")}};
        QCOMPARE(env.send("POST", env.app() + QStringLiteral("/competitors"), &apple).status, 200);
        QCOMPARE(env.send("POST", env.app() + QStringLiteral("/competitors"), &play).status, 200);
        const QJsonArray competitors = env.send("GET", env.app()).object().value(QStringLiteral("competitors")).toArray();
        QCOMPARE(competitors.size(), 2);
        for (const QJsonValue &c : competitors) {
            QVERIFY(!c[QStringLiteral("seller_name")].toString().isEmpty());
            if (c.toObject().contains(QStringLiteral("rating")))
                QVERIFY(c[QStringLiteral("rating")].toDouble() >= 3 && c[QStringLiteral("rating")].toDouble() <= 5);
        }
        QCOMPARE(competitors.at(0)[QStringLiteral("itunes_id")].toInteger(), 1500000077);
        QVERIFY(!competitors.at(0).toObject().contains(QStringLiteral("installs")));
        QVERIFY(competitors.at(1)[QStringLiteral("installs")].toInteger() >= 100000);
        QVERIFY(!competitors.at(1).toObject().contains(QStringLiteral("itunes_id")));
    }

    void mutationsAnswerJsonObjects()
    {
        Env env;
        const QJsonObject add{{QStringLiteral("keywords"), QStringLiteral("x,y,z")}, {QStringLiteral("country"), QStringLiteral("us")}};
        env.send("POST", env.app() + QStringLiteral("/keywords"), &add);
        const QJsonArray keywords = env.send("GET", env.app()).object().value(QStringLiteral("keywords")).toArray();
        const qint64 first = keywords.at(0)[QStringLiteral("id")].toInteger();
        const QJsonObject ids{{QStringLiteral("ids"), QJsonArray{keywords.at(1)[QStringLiteral("id")], keywords.at(2)[QStringLiteral("id")]}}};

        struct Case {
            QByteArray method;
            QString path;
            std::optional<QJsonObject> body;
            int status;
        };
        const QJsonObject de{{QStringLiteral("country"), QStringLiteral("de")}};
        const QJsonObject zz{{QStringLiteral("country"), QStringLiteral("zz")}};
        const QJsonObject competitor{{QStringLiteral("itunes_id"), 1500000099}};
        const QJsonObject seeds{{QStringLiteral("seed_keywords_by_country"),
                                 QJsonObject{{QStringLiteral("us"), QJsonArray{QStringLiteral("sync one")}}, {QStringLiteral("gb"), QJsonArray{QStringLiteral("sync two")}}}}};
        const QList<Case> cases{
            {"DELETE", QStringLiteral("tracked-keywords/") + QString::number(first), std::nullopt, 200},
            {"DELETE", QStringLiteral("tracked-keywords/") + QString::number(first), std::nullopt, 404},
            {"DELETE", QStringLiteral("tracked-keywords"), ids, 200},
            {"DELETE", QStringLiteral("tracked-keywords"), QJsonObject{}, 422},
            {"POST", env.app() + QStringLiteral("/refresh"), std::nullopt, 200},
            {"PUT", env.app() + QStringLiteral("/country"), zz, 422},
            {"PUT", env.app() + QStringLiteral("/country"), de, 200},
            {"POST", env.app() + QStringLiteral("/competitors"), competitor, 200},
            {"POST", env.app() + QStringLiteral("/sync-keywords"), seeds, 200},
            {"GET", QStringLiteral("apps/999999"), std::nullopt, 404},
        };
        for (const Case &c : cases) {
            const Answer a = c.body ? env.send(c.method, c.path, &*c.body) : env.send(c.method, c.path);
            QVERIFY2(a.status == c.status, qPrintable(QString::fromLatin1(c.method) + QLatin1Char(' ') + c.path + QStringLiteral(" -> ") + QString::number(a.status)));
            QVERIFY2(QJsonDocument::fromJson(a.body).isObject(), qPrintable(c.path));
        }
        const QJsonObject page = env.send("GET", env.app()).object();
        QCOMPARE(page.value(QStringLiteral("tracked_app")).toObject().value(QStringLiteral("country")).toString(), QStringLiteral("de"));
        QCOMPARE(page.value(QStringLiteral("keywords")).toArray().size(), 2);  // the two synced seeds
        const QJsonArray competitors = page.value(QStringLiteral("competitors")).toArray();
        QCOMPARE(competitors.size(), 1);
        const Answer removed = env.send("DELETE", QStringLiteral("competitors/") + QString::number(competitors.at(0)[QStringLiteral("id")].toInteger()));
        QCOMPARE(removed.status, 200);
        QVERIFY(QJsonDocument::fromJson(removed.body).isObject());
        const Answer gone = env.send("DELETE", env.app());
        QCOMPARE(gone.status, 200);
        QVERIFY(QJsonDocument::fromJson(gone.body).isObject());
        QCOMPARE(env.send("GET", env.app()).status, 404);
    }

    void ownedAppImportsItsKeywordsLater()
    {
        Env env;
        {
            auto &api = env.server.server().api();
            std::lock_guard guard(api.lock());
            api.setSetting(QStringLiteral("appdetail.import_ms"), QStringLiteral("100000000"));
        }
        QCOMPARE(env.send("GET", env.app()).object().value(QStringLiteral("keywords")).toArray().size(), 0);
        {
            auto &api = env.server.server().api();
            std::lock_guard guard(api.lock());
            api.setSetting(QStringLiteral("appdetail.import_ms"), QStringLiteral("0"));
        }
        const QJsonArray imported = env.send("GET", env.app()).object().value(QStringLiteral("keywords")).toArray();
        QVERIFY(!imported.isEmpty());
        QVERIFY(imported.at(0)[QStringLiteral("in_listing")].toBool());
    }

    void otherUsersAppsAreNotFound()
    {
        Env env;
        auto &api = env.server.server().api();
        QByteArray otherToken;
        {
            std::lock_guard guard(api.lock());
            const qint64 other = standin::createUser(api, {QStringLiteral("Bo"), QStringLiteral("bo@example.test"), QStringLiteral("secret-pass-2")});
            otherToken = api.issueToken(other).toUtf8();
        }
        env.token = otherToken;
        QCOMPARE(env.send("GET", env.app()).status, 404);
        QCOMPARE(env.send("DELETE", env.app()).status, 404);
    }

    // The Metadata and Ratings members by variant: what each one must carry for its cards, the
    // histogram as a map or as a list, and the same answer on every request.
    void listingVariants_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("selfChanges");
        QTest::addColumn<bool>("competitorChanges");
        QTest::addColumn<int>("markets");
        QTest::addColumn<int>("live");
        QTest::addColumn<bool>("histogramList");
        QTest::newRow("rich") << int(standin::ListingVariant::rich) << true << true << 3 << 3 << false;
        QTest::newRow("quiet") << int(standin::ListingVariant::quiet) << false << false << 1 << 0 << true;
        QTest::newRow("own-only") << int(standin::ListingVariant::ownOnly) << true << false << 2 << 0 << true;
    }
    void listingVariants()
    {
        QFETCH(int, variant);
        QFETCH(bool, selfChanges);
        QFETCH(bool, competitorChanges);
        QFETCH(int, markets);
        QFETCH(int, live);
        QFETCH(bool, histogramList);
        Env env;
        {
            auto &api = env.server.server().api();
            std::lock_guard guard(api.lock());
            standin::setListingVariant(api, env.appId, standin::ListingVariant(variant));
        }
        const QJsonObject page = env.send("GET", env.app()).object();
        const QJsonArray changes = page.value(QStringLiteral("metadata_changes")).toArray();
        bool self = false, rival = false;
        QSet<QString> days;
        for (const QJsonValue &c : changes) {
            (c[QStringLiteral("is_self")].toBool() ? self : rival) = true;
            QVERIFY(QDate::fromString(c[QStringLiteral("date")].toString(), Qt::ISODate).isValid());
            days.insert(c[QStringLiteral("date")].toString());
        }
        QCOMPARE(self, selfChanges);
        QCOMPARE(rival, competitorChanges);
        QCOMPARE(page.value(QStringLiteral("market_listings")).toArray().size(), markets);
        int liveCount = 0;
        for (const QJsonValue &a : page.value(QStringLiteral("availability")).toArray())
            liveCount += a[QStringLiteral("available")].toBool() ? 1 : 0;
        QCOMPARE(liveCount, live);
        const QJsonValue histogram = page.value(QStringLiteral("rating_histogram"));
        QCOMPARE(histogram.isArray(), histogramList);
        QCOMPARE(histogram.isObject(), !histogramList);
        QCOMPARE(env.send("GET", env.app()).object().value(QStringLiteral("metadata_changes")).toArray(), changes);
        if (variant == int(standin::ListingVariant::rich)) {
            QVERIFY(days.size() >= 3);
            const QJsonArray availability = page.value(QStringLiteral("availability")).toArray();
            bool entered = false, left = false;
            for (const QJsonValue &a : availability) {
                entered |= a[QStringLiteral("entered_recently")].toBool();
                left |= a[QStringLiteral("lost_recently")].toBool();
            }
            QVERIFY(entered && left);
            QVERIFY(!page.value(QStringLiteral("localization_hints")).toArray().isEmpty());
        }
    }

    // Without a choice the variant follows the app id, so the demo's apps differ.
    void listingVariantFollowsTheAppId()
    {
        Env env;
        auto &api = env.server.server().api();
        std::lock_guard guard(api.lock());
        const auto app = api.db().one(QStringLiteral("SELECT * FROM tracked_apps WHERE id = ?"), {env.appId});
        QVERIFY(app);
        QCOMPARE(int(standin::listingVariantOf(api, *app)), int(env.appId % 3));
        standin::setListingVariant(api, env.appId, standin::ListingVariant::quiet);
        QCOMPARE(int(standin::listingVariantOf(api, *app)), int(standin::ListingVariant::quiet));
    }
};

QTEST_GUILESS_MAIN(AppDetailRoutesTest)
#include "tst_app_detail_routes.moc"
