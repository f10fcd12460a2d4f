// The stand-in's app page routes: pending keywords and their first check, the device filter,
// the mutations' JSON answers and their refusals, the panel variants by app id, the length of the
// rank history, and the demo account as it starts.
#include "core/Api.h"
#include "routes/AppDetail.h"
#include "routes/AscTeam.h"
#include "routes/Auth.h"
#include "routes/StoreDay.h"
#include "routes/TrackedApps.h"
#include "support/TestSupport.h"

#include <QDateTime>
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
// The status stays 0 when no HTTP answer arrived, which no test expects. object() turns a body
// that isn't a JSON object into an empty one, so a test that cares about the difference has to
// parse the body itself.
struct Answer {
    int status = 0;
    QByteArray body;
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
};

// One server with one user, a token for that user and one owned app. Members are destroyed in
// reverse order, so the network manager goes before the server that it talks to.
struct Env {
    testsupport::LocalServer server;
    QByteArray token;
    qint64 appId = 0;
    QNetworkAccessManager nam;

    // pendingMs is how long a new keyword waits for its first check: with 0 it is checked by the
    // next read, with 60000 it stays pending for the length of a test.
    explicit Env(qint64 pendingMs = 0)
    {
        auto &api = server.server().api();
        // Held to the end of the constructor, as the calls below work on the server's data
        // directly rather than through a request. It is released before a test sends its first
        // request.
        std::lock_guard guard(api.lock());
        const qint64 user = standin::createUser(api, {QStringLiteral("Ada"), QStringLiteral("ada@example.test"), QStringLiteral("secret-pass-1")});
        token = api.issueToken(user).toUtf8();
        api.setSetting(QStringLiteral("appdetail.pending_ms"), QString::number(pendingMs));
        // 100000000 ms is almost 28 hours, so the owned app's own keywords don't arrive during a
        // test and the counts hold only what the test added.
        api.setSetting(QStringLiteral("appdetail.import_ms"), QStringLiteral("100000000"));
        standin::TrackedAppSeed seed;
        seed.name = QStringLiteral("Habit Forge");
        seed.storeId = QStringLiteral("1500000001");
        seed.owned = true;
        appId = standin::createTrackedApp(api, user, seed);
        // The short App Store series these tests read (without it the app id picks a variant).
        standin::setPanelVariant(api, appId, standin::PanelVariant::basic);
    }

    // Sends one request as the current token's user and waits for its answer, so tests read as a
    // plain sequence. The path is relative to /api/v1/, and a null body means that none was given.
    Answer send(const QByteArray &method, const QString &path, const QJsonObject *body = nullptr)
    {
        QNetworkRequest req{QUrl(server.siteAddress() + QStringLiteral("/api/v1/") + path)};
        req.setRawHeader("Authorization", "Bearer " + token);
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // A given body is sent as compact JSON whatever the method, including DELETE. Without one,
        // GET and DELETE go out bare, and the other methods carry an empty payload.
        QNetworkReply *reply = body ? nam.sendCustomRequest(req, method, QJsonDocument(*body).toJson(QJsonDocument::Compact))
                                    : method == "GET" || method == "DELETE" ? nam.sendCustomRequest(req, method)
                                                                              : nam.sendCustomRequest(req, method, QByteArray());
        // wait() runs the event loop, so the reply can't finish before the spy is listening. After
        // 15 seconds without an answer the test goes on, and the missing status attribute reads as
        // 0.
        QSignalSpy spy(reply, &QNetworkReply::finished);
        spy.wait(15000);
        // The body is read before deleteLater(), because the reply owns the data that is still to
        // be read.
        Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
        reply->deleteLater();
        return a;
    }
    QString app() const { return QStringLiteral("apps/") + QString::number(appId); }
};
} // namespace

// Each test that needs a server makes its own Env, so keywords, settings and deleted apps never
// carry over and the tests can run alone or in any order.
class AppDetailRoutesTest : public QObject {
    Q_OBJECT
private slots:
    // With a first check a minute away, a keyword has to say that it is waiting: pending is true,
    // the check time is present but null, and the current rank is left out rather than sent as
    // zero.
    void newKeywordsArePendingUntilTheirFirstCheck()
    {
        Env env(60000);
        // Mixes a comma, a space and a line break on purpose. The text has to split into three
        // terms: habit, planner and focus.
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
        // With no delay the first check is already due when the page is read, so the GET right
        // after the POST has to show finished keywords.
        Env env(0);
        const QJsonObject add{{QStringLiteral("keywords"), QStringLiteral("a,b,c,d,e,f,g,h")}, {QStringLiteral("country"), QStringLiteral("us")}};
        env.send("POST", env.app() + QStringLiteral("/keywords"), &add);
        const QJsonArray keywords = env.send("GET", env.app()).object().value(QStringLiteral("keywords")).toArray();
        for (const QJsonValue &k : keywords) {
            QVERIFY(!k[QStringLiteral("pending")].toBool());
            QVERIFY(k[QStringLiteral("rank_checked_at")].isString());
        }
    }

    // Covers the three cases of the device filter: without one the member is absent, a known
    // device is named in the answer beside a series that isn't empty, and an unknown one is
    // refused with 422.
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
        // Fetches the whole page on each call, so every use sees the state at that moment.
        const auto gapOf = [&env] { return env.send("GET", env.app()).object().value(QStringLiteral("gap")).toArray(); };
        // Without a competitor no term is one a competitor ranks for.
        QVERIFY(gapOf().isEmpty());
        // Adding one competitor is what fills the gap, which was empty a line earlier.
        const QJsonObject rival{{QStringLiteral("store_id"), QStringLiteral("900000001")}};
        env.send("POST", env.app() + QStringLiteral("/competitors"), &rival);
        QJsonArray gap = gapOf();
        QVERIFY(gap.size() >= 8);
        int pending = 0;
        bool popular = false;
        bool belowFloor = false;
        // A term that is already tracked must not appear, and each row needs at least one
        // competitor that ranks for it. A row still computing must not carry a difficulty and is
        // skipped for the remaining checks, as its other figures don't exist yet.
        for (const QJsonValue &g : gap) {
            QVERIFY(g[QStringLiteral("term")].toString() != QStringLiteral("planner"));
            QVERIFY(g[QStringLiteral("competitor_count")].toInt() >= 1);
            if (g[QStringLiteral("pending")].toBool()) {
                ++pending;
                QVERIFY(!g.toObject().contains(QStringLiteral("difficulty")));
                continue;
            }
            // An App Store row never carries a demand band. It has either a popularity number or,
            // with the number left out, a source that says it is below the floor; the two flags
            // make sure that both kinds occur.
            QVERIFY(!g.toObject().contains(QStringLiteral("demand")));
            popular = popular || g[QStringLiteral("popularity")].isDouble();
            belowFloor = belowFloor || (!g.toObject().contains(QStringLiteral("popularity")) && g[QStringLiteral("popularity_source")].toString() == QStringLiteral("below_floor"));
        }
        QCOMPARE(pending, 1);
        QVERIFY(popular);
        QVERIFY(belowFloor);
        QCOMPARE(gapOf(), gap);  // stable between reads

        // Switches the app to Android straight in the database and drops the delay to zero, so the
        // row that was computing is finished in the next read. The inner block frees the lock
        // before that request goes out.
        auto &api = env.server.server().api();
        {
            std::lock_guard guard(api.lock());
            api.setSetting(QStringLiteral("appdetail.pending_ms"), QStringLiteral("0"));
            api.db().exec(QStringLiteral("UPDATE tracked_apps SET platform = 'android' WHERE id = ?"), {env.appId});
        }
        gap = gapOf();
        // Counts the rows with a band. Each band has to lie between 1 and 5 and carry a label, and
        // popularity, which belongs to the App Store half, must be gone.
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

    // Adds one competitor from each store to the same app. The two share a seller name and a
    // rating, but the numeric store id belongs to the Apple entry and the install count to the
    // Google Play one.
    void competitorsCarryListingFacts()
    {
        Env env;
        const QJsonObject apple{{QStringLiteral("platform"), QStringLiteral("ios")}, {QStringLiteral("store_id"), QStringLiteral("1500000077")}};
        const QJsonObject play{{QStringLiteral("platform"), QStringLiteral("android")}, {QStringLiteral("store_id"), QStringLiteral("com.example.rival")}};
        QCOMPARE(env.send("POST", env.app() + QStringLiteral("/competitors"), &apple).status, 200);
        QCOMPARE(env.send("POST", env.app() + QStringLiteral("/competitors"), &play).status, 200);
        const QJsonArray competitors = env.send("GET", env.app()).object().value(QStringLiteral("competitors")).toArray();
        QCOMPARE(competitors.size(), 2);
        // A rating may be missing, as a listing need not have one; where it is given it has to lie
        // between 3 and 5.
        for (const QJsonValue &c : competitors) {
            QVERIFY(!c[QStringLiteral("seller_name")].toString().isEmpty());
            if (c.toObject().contains(QStringLiteral("rating")))
                QVERIFY(c[QStringLiteral("rating")].toDouble() >= 3 && c[QStringLiteral("rating")].toDouble() <= 5);
        }
        // The entries keep the order in which they were added. The id was sent as text and comes
        // back as a number.
        QCOMPARE(competitors.at(0)[QStringLiteral("itunes_id")].toInteger(), 1500000077);
        QVERIFY(!competitors.at(0).toObject().contains(QStringLiteral("installs")));
        QVERIFY(competitors.at(1)[QStringLiteral("installs")].toInteger() >= 100000);
        QVERIFY(!competitors.at(1).toObject().contains(QStringLiteral("itunes_id")));
    }

    // Walks one app through its mutations and checks two things for each: the status and that the
    // body is a JSON object, for refusals too. The state at the end then shows which of the
    // requests took effect.
    void mutationsAnswerJsonObjects()
    {
        Env env;
        const QJsonObject add{{QStringLiteral("keywords"), QStringLiteral("x,y,z")}, {QStringLiteral("country"), QStringLiteral("us")}};
        env.send("POST", env.app() + QStringLiteral("/keywords"), &add);
        const QJsonArray keywords = env.send("GET", env.app()).object().value(QStringLiteral("keywords")).toArray();
        // The first keyword is deleted by its own path and the other two together by a list of
        // ids, so both ways of deleting are used.
        const qint64 first = keywords.at(0)[QStringLiteral("id")].toInteger();
        const QJsonObject ids{{QStringLiteral("ids"), QJsonArray{keywords.at(1)[QStringLiteral("id")], keywords.at(2)[QStringLiteral("id")]}}};

        // A missing body and an empty object are different cases: nullopt sends nothing, while
        // QJsonObject{} sends {} and has to be refused for lacking its ids.
        struct Case {
            QByteArray method;
            QString path;
            std::optional<QJsonObject> body;
            int status;
        };
        const QJsonObject de{{QStringLiteral("country"), QStringLiteral("de")}};
        const QJsonObject zz{{QStringLiteral("country"), QStringLiteral("zz")}};
        const QJsonObject competitor{{QStringLiteral("itunes_id"), 1500000099}};
        // The same number as the store id that Env gives to the app, so this asks for the app to
        // compete with itself.
        const QJsonObject itself{{QStringLiteral("itunes_id"), 1500000001}};
        // One term for each of two countries, which leaves two keywords on the page in the end.
        const QJsonObject seeds{{QStringLiteral("seed_keywords_by_country"),
                                 QJsonObject{{QStringLiteral("us"), QJsonArray{QStringLiteral("sync one")}}, {QStringLiteral("gb"), QJsonArray{QStringLiteral("sync two")}}}}};
        // The order matters, because each case builds on what the ones before it left behind. A
        // deletion answers 200 once and then 404, and the competitor has to be added before the
        // same request can be refused as a duplicate.
        const QList<Case> cases{
            {"DELETE", QStringLiteral("tracked-keywords/") + QString::number(first), std::nullopt, 200},
            {"DELETE", QStringLiteral("tracked-keywords/") + QString::number(first), std::nullopt, 404},
            {"DELETE", QStringLiteral("tracked-keywords"), ids, 200},
            // Removed already: nothing is removed, and the answer says so.
            {"DELETE", QStringLiteral("tracked-keywords"), ids, 404},
            {"DELETE", QStringLiteral("tracked-keywords"), QJsonObject{}, 422},
            {"POST", env.app() + QStringLiteral("/refresh"), std::nullopt, 200},
            {"PUT", env.app() + QStringLiteral("/country"), zz, 422},
            {"PUT", env.app() + QStringLiteral("/country"), de, 200},
            {"POST", env.app() + QStringLiteral("/competitors"), competitor, 200},
            // A competitor is added once, and an app is never its own.
            {"POST", env.app() + QStringLiteral("/competitors"), competitor, 422},
            {"POST", env.app() + QStringLiteral("/competitors"), itself, 422},
            {"POST", env.app() + QStringLiteral("/sync-keywords"), seeds, 200},
            {"GET", QStringLiteral("apps/999999"), std::nullopt, 404},
        };
        for (const Case &c : cases) {
            // The raw body is parsed below rather than read through object(), which would turn an
            // empty or broken answer into an empty object and hide the failure.
            const Answer a = c.body ? env.send(c.method, c.path, &*c.body) : env.send(c.method, c.path);
            QVERIFY2(a.status == c.status, qPrintable(QString::fromLatin1(c.method) + QLatin1Char(' ') + c.path + QStringLiteral(" -> ") + QString::number(a.status)));
            QVERIFY2(QJsonDocument::fromJson(a.body).isObject(), qPrintable(c.path));
        }
        // The refused country zz must have left no trace and de must be stored. Three keywords
        // were deleted and two synced, so two remain; of the three competitor requests one was
        // accepted.
        const QJsonObject page = env.send("GET", env.app()).object();
        QCOMPARE(page.value(QStringLiteral("tracked_app")).toObject().value(QStringLiteral("country")).toString(), QStringLiteral("de"));
        QCOMPARE(page.value(QStringLiteral("keywords")).toArray().size(), 2);  // the two synced seeds
        const QJsonArray competitors = page.value(QStringLiteral("competitors")).toArray();
        QCOMPARE(competitors.size(), 1);
        const Answer removed = env.send("DELETE", QStringLiteral("competitors/") + QString::number(competitors.at(0)[QStringLiteral("id")].toInteger()));
        QCOMPARE(removed.status, 200);
        QVERIFY(QJsonDocument::fromJson(removed.body).isObject());
        // Deleting the app comes last, since the page it removes is needed by the checks above.
        // The read after it has to answer 404.
        const Answer gone = env.send("DELETE", env.app());
        QCOMPARE(gone.status, 200);
        QVERIFY(QJsonDocument::fromJson(gone.body).isObject());
        QCOMPARE(env.send("GET", env.app()).status, 404);
    }

    // Reads the page with the import far off and then due at once. Nothing is requested in between
    // apart from the setting, so the read itself has to bring in the keywords.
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
            // The lock is taken in a block of its own, so that it is free again before the next
            // request is sent.
            auto &api = env.server.server().api();
            std::lock_guard guard(api.lock());
            api.setSetting(QStringLiteral("appdetail.import_ms"), QStringLiteral("0"));
        }
        const QJsonArray imported = env.send("GET", env.app()).object().value(QStringLiteral("keywords")).toArray();
        QVERIFY(!imported.isEmpty());
        // An imported keyword is marked as part of the app's listing.
        QVERIFY(imported.at(0)[QStringLiteral("in_listing")].toBool());
    }

    // Another user asks for an app that does exist. Reading and deleting both have to answer 404,
    // just as for an app that was never there.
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
        // Later requests go out as the second user, while app() still names the first user's app.
        env.token = otherToken;
        QCOMPARE(env.send("GET", env.app()).status, 404);
        QCOMPARE(env.send("DELETE", env.app()).status, 404);
    }

    // The Metadata and Ratings members by variant: what each one must carry for its cards, the
    // histogram as a map or as a list, and the same answer on every request.
    void listingVariants_data()
    {
        // The expected counts are part of each row, so the test body needs no case per variant
        // except for the extra members of the rich one.
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("selfChanges");
        QTest::addColumn<bool>("competitorChanges");
        QTest::addColumn<int>("markets");
        QTest::addColumn<int>("live");
        QTest::addColumn<bool>("histogramList");
        QTest::addColumn<bool>("withCompetitor");
        // The competitor's changes are those of a competitor the app tracks; a quiet app is live
        // in its own storefront, where it has its listing.
        QTest::newRow("rich") << int(standin::ListingVariant::rich) << true << true << 3 << 3 << false << true;
        // Same variant as the row above, but no competitor is tracked, so changes made by a
        // competitor must disappear while the app's own stay.
        QTest::newRow("rich without a competitor") << int(standin::ListingVariant::rich) << true << false << 3 << 3 << false << false;
        QTest::newRow("quiet") << int(standin::ListingVariant::quiet) << false << false << 1 << 1 << true << true;
        // A competitor is tracked here too, yet only the app's own changes may show. It has
        // listings in two markets and is live in none, so the two numbers can't come from the same
        // source.
        QTest::newRow("own-only") << int(standin::ListingVariant::ownOnly) << true << false << 2 << 0 << true << true;
    }
    // Sets the variant before the first request, adds a competitor where the row asks for one, and
    // compares the page with the row. A second read at the end has to return the same changes, so
    // they must not be made up anew for each request.
    void listingVariants()
    {
        QFETCH(int, variant);
        QFETCH(bool, selfChanges);
        QFETCH(bool, competitorChanges);
        QFETCH(int, markets);
        QFETCH(int, live);
        QFETCH(bool, histogramList);
        QFETCH(bool, withCompetitor);
        Env env;
        {
            // The variant is written directly to the server's data under its lock, which is
            // released before the competitor is posted.
            auto &api = env.server.server().api();
            std::lock_guard guard(api.lock());
            standin::setListingVariant(api, env.appId, standin::ListingVariant(variant));
        }
        if (withCompetitor) {
            const QJsonObject add{{QStringLiteral("store_id"), QStringLiteral("900000001")}};
            QCOMPARE(env.send("POST", env.app() + QStringLiteral("/competitors"), &add).status, 200);
        }
        const QJsonObject page = env.send("GET", env.app()).object();
        const QJsonArray changes = page.value(QStringLiteral("metadata_changes")).toArray();
        bool self = false, rival = false;
        QSet<QString> days;
        const QJsonArray competitors = page.value(QStringLiteral("competitors")).toArray();
        // The conditional expression picks which of the two flags to set, so one pass finds out
        // whether own and competitor changes occur. A change that isn't the app's own has to bear
        // the name of the tracked competitor.
        for (const QJsonValue &c : changes) {
            (c[QStringLiteral("is_self")].toBool() ? self : rival) = true;
            if (!c[QStringLiteral("is_self")].toBool())
                QCOMPARE(c[QStringLiteral("app_name")], competitors.first()[QStringLiteral("name")]);
            QVERIFY(QDate::fromString(c[QStringLiteral("date")].toString(), Qt::ISODate).isValid());
            days.insert(c[QStringLiteral("date")].toString());
        }
        QCOMPARE(self, selfChanges);
        QCOMPARE(rival, competitorChanges);
        QCOMPARE(page.value(QStringLiteral("market_listings")).toArray().size(), markets);
        int liveCount = 0;
        // The availability list also names storefronts where the app is missing, so its length
        // says nothing; only entries marked available are counted.
        for (const QJsonValue &a : page.value(QStringLiteral("availability")).toArray())
            liveCount += a[QStringLiteral("available")].toBool() ? 1 : 0;
        QCOMPARE(liveCount, live);
        const QJsonValue histogram = page.value(QStringLiteral("rating_histogram"));
        // The two checks together allow exactly one shape. A histogram that is missing or null
        // would fail both when a map is expected and when a list is.
        QCOMPARE(histogram.isArray(), histogramList);
        QCOMPARE(histogram.isObject(), !histogramList);
        QCOMPARE(env.send("GET", env.app()).object().value(QStringLiteral("metadata_changes")).toArray(), changes);
        // The rich variant has to fill every part of its cards: changes on at least three
        // different days, one storefront that was entered and one that was left recently, and
        // hints for localization.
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

    // On any today the page's listing changes of the last weeks hold a change of every field the
    // app's own listing changes (its store title too, which changes less often than it releases),
    // and its impacts every state the card draws: a window still filling, a complete one and a
    // complete one another change landed in.
    void everyTodayShowsEveryChangeState()
    {
        Env env;
        {
            // The full panel is needed for the change impacts and the own-only listing for changes
            // of the app itself. Both are set once and hold for all the days.
            auto &api = env.server.server().api();
            std::lock_guard guard(api.lock());
            standin::setPanelVariant(api, env.appId, standin::PanelVariant::full);
            standin::setListingVariant(api, env.appId, standin::ListingVariant::ownOnly);
        }
        const QSet<QString> fields = {QStringLiteral("title"),       QStringLiteral("price"),       QStringLiteral("subtitle"),
                                      QStringLiteral("version"),     QStringLiteral("release_notes"), QStringLiteral("screenshots"),
                                      QStringLiteral("description")};
        // Collects the days that fall short instead of stopping at the first one, so a single run
        // shows the whole pattern of gaps.
        QStringList missing;
        for (QDate today(2026, 6, 12); today <= QDate(2026, 12, 28); today = today.addDays(1)) {
            env.server.server().api().setSetting(QStringLiteral("analytics.today"), today.toString(Qt::ISODate));
            const QJsonObject page = env.send("GET", env.app()).object();
            QSet<QString> changed;
            for (const QJsonValue &item : page.value(QStringLiteral("metadata_changes")).toArray()) {
                // ISO dates compare correctly as text. A change dated after the simulated today
                // would be one that hasn't happened yet.
                QVERIFY(item[QStringLiteral("date")].toString() <= today.toString(Qt::ISODate));
                for (const QJsonValue &c : item[QStringLiteral("changes")].toArray())
                    changed.insert(c[QStringLiteral("field")].toString());
            }
            // Sorts the windows into the three states that the card draws. A window that isn't
            // complete counts as filling only, even if it is confounded as well, so each window
            // sets exactly one flag.
            bool filling = false, clean = false, confounded = false;
            for (const QJsonValue &impact : page.value(QStringLiteral("app_store"))[QStringLiteral("change_impacts")].toArray())
                for (const QJsonValue &w : impact[QStringLiteral("windows")].toObject()) {
                    filling |= !w[QStringLiteral("complete")].toBool();
                    clean |= w[QStringLiteral("complete")].toBool() && !w[QStringLiteral("confounded")].toBool();
                    confounded |= w[QStringLiteral("complete")].toBool() && w[QStringLiteral("confounded")].toBool();
                }
            // contains() with a set asks for a subset, so further changed fields are allowed but
            // none of the seven may be missing.
            if (!changed.contains(fields) || !filling || !clean || !confounded)
                missing << QStringLiteral("%1: fields %2, filling %3, complete %4, confounded %5")
                               .arg(today.toString(Qt::ISODate), QStringList(changed.begin(), changed.end()).join(QLatin1Char(',')))
                               .arg(filling).arg(clean).arg(confounded);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("; "))));
    }

    // Without a choice the variant follows the app id, so the demo's apps differ.
    void listingVariantFollowsTheAppId()
    {
        Env env;
        auto &api = env.server.server().api();
        std::lock_guard guard(api.lock());
        const auto app = api.db().one(QStringLiteral("SELECT * FROM tracked_apps WHERE id = ?"), {env.appId});
        QVERIFY(app);
        // The remainder picks one of three variants: an app with id 4 gets variant 1 and the next
        // one variant 2, so neighbours always differ.
        QCOMPARE(int(standin::listingVariantOf(api, *app)), int(env.appId % 3));
        // The row in app was read before the choice was stored, so the choice has to be found
        // through the api and not in that row.
        standin::setListingVariant(api, env.appId, standin::ListingVariant::quiet);
        QCOMPARE(int(standin::listingVariantOf(api, *app)), int(standin::ListingVariant::quiet));
    }

    // Without a choice the panel variant follows the app id too: neighbouring apps differ, and
    // across a few apps of an account every Google Play state and every App Store panel shows.
    void panelVariantFollowsTheAppId()
    {
        using standin::PanelVariant;
        QVERIFY(standin::defaultPanelVariant(1, QStringLiteral("android"), false) != standin::defaultPanelVariant(2, QStringLiteral("android"), false));
        QVERIFY(standin::defaultPanelVariant(1, QStringLiteral("ios"), true) != standin::defaultPanelVariant(2, QStringLiteral("ios"), true));
        // The states are gathered as numbers in sets, so repeats don't matter and only which ones
        // occurred counts.
        QSet<int> play, appStore, mac, notOwned;
        for (qint64 id = 1; id <= 14; ++id) {
            // Figures and their sync only for the user's own Google Play apps; "not in your Play
            // Console" only for another's.
            const PanelVariant own = standin::defaultPanelVariant(id, QStringLiteral("android"), true);
            const PanelVariant other = standin::defaultPanelVariant(id, QStringLiteral("android"), false);
            QVERIFY(own != PanelVariant::playNotOwned);
            QVERIFY(other != PanelVariant::playReady && other != PanelVariant::playSyncing);
            // Both kinds of ownership go into one set, as neither can supply all seven states:
            // playReady and playSyncing need an owned app, playNotOwned one that isn't.
            play.insert(int(own));
            play.insert(int(other));
            appStore.insert(int(standin::defaultPanelVariant(id, QStringLiteral("ios"), true)));
            mac.insert(int(standin::defaultPanelVariant(id, QStringLiteral("mac"), true)));
            // An App Store app that isn't the user's gets the basic panel for every id, as the
            // check below confirms.
            notOwned.insert(int(standin::defaultPanelVariant(id, QStringLiteral("ios"), false)));
        }
        // Lists the states by hand, so a new Google Play state has to be added here as well once
        // the rule can yield it.
        const QSet<int> allPlay{int(PanelVariant::playReady),   int(PanelVariant::playNotConnected), int(PanelVariant::playPending),
                                int(PanelVariant::playInvalid), int(PanelVariant::playNotOwned),     int(PanelVariant::playSyncing),
                                int(PanelVariant::playUnavailable)};
        const QSet<int> allAppStore{int(PanelVariant::basic), int(PanelVariant::full), int(PanelVariant::analyticsOff),
                                    int(PanelVariant::analyticsWaiting)};
        QCOMPARE(play, allPlay);
        QCOMPARE(appStore, allAppStore);
        QCOMPARE(mac, allAppStore);
        QCOMPARE(notOwned, QSet<int>{int(PanelVariant::basic)});

        // Through the page: eleven Google Play apps of one account answer eleven different panels,
        // four owned App Store apps four different ones; a chosen variant wins over the id.
        Env env;
        auto &api = env.server.server().api();
        QList<qint64> playApps, ownedApps;
        {
            std::lock_guard guard(api.lock());
            // Looks up the owner of the app that Env made, so that the new apps belong to the user
            // whose token the requests carry.
            const qint64 user = api.db().one(QStringLiteral("SELECT user_id FROM tracked_apps WHERE id = ?"), {env.appId})->value(QStringLiteral("user_id")).toLongLong();
            // The user's own and others' apps: six of the user's and five of others' by their ids.
            for (int i = 0; i < 11; ++i) {
                standin::TrackedAppSeed seed;
                seed.name = QStringLiteral("Play %1").arg(i);
                seed.platform = QStringLiteral("android");
                seed.storeId = QStringLiteral("com.example.play%1").arg(i);
                // The first six are owned and the last five are not. The ids come from the
                // database, so they follow each other and run through the variants.
                seed.owned = i < 6;
                playApps.append(standin::createTrackedApp(api, user, seed));
            }
            for (int i = 0; i < 4; ++i) {
                standin::TrackedAppSeed seed;
                seed.name = QStringLiteral("Owned %1").arg(i);
                seed.storeId = QString::number(1500000100 + i);
                seed.owned = true;
                ownedApps.append(standin::createTrackedApp(api, user, seed));
            }
        }
        // Reduces a panel to one line of text: five members, the length of the series, and whether
        // impressions by source are present. A missing member becomes an empty text, so the
        // position of each part stays the same in every shape.
        const auto panelShape = [&env](qint64 id, const char *member) {
            QJsonObject panel = env.send("GET", QStringLiteral("apps/%1").arg(id)).object().value(QLatin1String(member)).toObject();
            // What tells the states apart, not the made-up figures.
            QStringList shape;
            for (const char *key : {"available", "connected", "owned", "status", "analytics_requested"})
                shape.append(panel.value(QLatin1String(key)).toVariant().toString());
            shape.append(QString::number(panel.value(QStringLiteral("series")).toArray().size()));
            shape.append(QString::number(panel.contains(QStringLiteral("impressions_by_source"))));
            return shape.join(u'|');
        };
        QSet<QString> playShapes, ownedShapes;
        // Equal shapes collapse in the set, so its size is the number of panels that can be told
        // apart.
        for (qint64 id : playApps)
            playShapes.insert(panelShape(id, "play_console"));
        for (qint64 id : ownedApps)
            ownedShapes.insert(panelShape(id, "app_store"));
        // Each of the eleven a panel of its own, and a panel says whether the app is the user's.
        QCOMPARE(playShapes.size(), 11);
        QCOMPARE(ownedShapes.size(), 4);
        // Gives the first app the variant that the second one has by its id. Both are owned, so
        // afterwards their shapes must be equal, and the first one's must differ from what it was
        // before.
        const QString before = panelShape(playApps.first(), "play_console");
        {
            std::lock_guard guard(api.lock());
            standin::setPanelVariant(api, playApps.first(), standin::defaultPanelVariant(playApps.at(1), QStringLiteral("android"), true));
        }
        QVERIFY(panelShape(playApps.first(), "play_console") != before);
        QCOMPARE(panelShape(playApps.first(), "play_console"), panelShape(playApps.at(1), "play_console"));
    }

    // A keyword's ranks reach back to when it was tracked (its first check read the store's day
    // then), 400 days at most; a row whose tracking time was not kept shows a month.
    void rankHistoryCoversTheDaysSinceTracking_data()
    {
        // The length counts both ends, the day of tracking and today, so it is one more than the
        // days in between.
        QTest::addColumn<int>("trackedDaysAgo");  // -1: not known (an older row)
        QTest::addColumn<int>("days");
        // A keyword tracked today already has one entry, that of its first check.
        QTest::newRow("today") << 0 << 1;
        QTest::newRow("unknown") << -1 << 30;
        QTest::newRow("45 days") << 44 << 45;
        // 730 days back would make 731 entries, which the limit cuts to 400.
        QTest::newRow("two years") << 730 << 400;
    }
    // Adds one keyword, backdates it in the database and compares the length of its history and
    // both of its end dates with the row. Backdating stands in for waiting, as the route itself
    // can only track a keyword now.
    void rankHistoryCoversTheDaysSinceTracking()
    {
        QFETCH(int, trackedDaysAgo);
        QFETCH(int, days);
        Env env;
        const QJsonObject add{{QStringLiteral("keywords"), QStringLiteral("habit")}, {QStringLiteral("country"), QStringLiteral("us")}};
        env.send("POST", env.app() + QStringLiteral("/keywords"), &add);
        // Tracked the given days before the store's today (the day of its latest daily check),
        // the day the history ends.
        QDate storeToday;
        {
            auto &api = env.server.server().api();
            std::lock_guard guard(api.lock());
            // Counts back from the store's latest check rather than from the clock, because the
            // two can fall on different days and the history ends on the store's.
            const QDateTime checked = standin::storeCheckedAt(api);
            storeToday = checked.date();
            // Zero stands for a tracking time that isn't known, the case of the row with -1.
            const qint64 tracked = trackedDaysAgo < 0 ? 0 : checked.addDays(-trackedDaysAgo).toMSecsSinceEpoch();
            // The statement has no condition, which is fine here as the database holds just this
            // one keyword. Setting the due time to now makes the first check due, so the next read
            // returns ranks instead of a pending row.
            api.db().exec(QStringLiteral("UPDATE tracked_keywords SET created_ms = ?, due_ms = ?"), {tracked, api.nowMs()});
        }
        const QJsonArray keywords = env.send("GET", env.app()).object().value(QStringLiteral("keywords")).toArray();
        QCOMPARE(keywords.size(), 1);
        const QJsonArray history = keywords.first()[QStringLiteral("history")].toArray();
        QCOMPARE(history.size(), days);
        // Together with the length, the two ends fix the range. For 45 entries the first day is
        // today minus 44; for a single entry both ends are today.
        QCOMPARE(history.last()[QStringLiteral("at")].toString(), storeToday.toString(Qt::ISODate));
        QCOMPARE(history.first()[QStringLiteral("at")].toString(), storeToday.addDays(1 - days).toString(Qt::ISODate));
    }

    // The demo account starts filled: five apps tracked for over a year (400 days of ranks, a
    // year of reach on the dashboard), each in another state of its panel, App Store Connect
    // connected with the stand-in's team, and the owned app's releases in its keyword history.
    // Seeding twice adds nothing.
    void demoAccountStartsFilled()
    {
        Env env;
        auto &api = env.server.server().api();
        {
            std::lock_guard guard(api.lock());
            // The password is set before the account is made, and the account has to exist before
            // apps can be tracked for it. The apps are seeded twice so that the counts below would
            // show any duplicates.
            api.setSetting(QStringLiteral("demo_password"), QStringLiteral("demo-pass-123"));
            standin::ensureDemoAccount(api);
            standin::ensureDemoTrackedApps(api);
            standin::ensureDemoTrackedApps(api);
            const auto demo = api.db().one(QStringLiteral("SELECT id FROM users WHERE email = ?"), {QString::fromLatin1(standin::demoEmail)});
            QVERIFY(demo);
            // From here on requests go out as the demo user. The app that Env made belongs to
            // another user and so isn't part of the five.
            env.token = api.issueToken(demo->value(QStringLiteral("id")).toLongLong()).toUtf8();
        }
        const QJsonArray apps = env.send("GET", QStringLiteral("apps")).object().value(QStringLiteral("apps")).toArray();
        QCOMPARE(apps.size(), 5);
        QSet<QString> platforms;
        QSet<QString> panels;
        for (const QJsonValue &app : apps) {
            const qint64 id = app[QStringLiteral("id")].toInteger();
            const QJsonObject page = env.send("GET", QStringLiteral("apps/%1").arg(id)).object();
            const QString platform = page.value(QStringLiteral("tracked_app"))[QStringLiteral("platform")].toString();
            platforms.insert(platform);
            const QJsonArray keywords = page.value(QStringLiteral("keywords")).toArray();
            QVERIFY2(!keywords.isEmpty(), qPrintable(app[QStringLiteral("name")].toString()));
            for (const QJsonValue &k : keywords) {
                // No keyword may still be waiting, and each needs the full 400 entries, the most
                // that a history can reach.
                QVERIFY(!k[QStringLiteral("pending")].toBool());
                QCOMPARE(k[QStringLiteral("history")].toArray().size(), 400);
            }
            // The panel sits under a different member for each store, so the platform decides
            // which one to read; ios and mac share app_store.
            const QJsonObject panel = page.value(platform == QLatin1String("android") ? QStringLiteral("play_console") : QStringLiteral("app_store")).toObject();
            // Writes five facts about the panel as compact JSON to get a text that can be
            // compared. QJsonObject keeps its keys sorted, so equal facts give equal text, and the
            // set ends up with five entries only if no two panels are alike.
            panels.insert(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("status"), panel.value(QStringLiteral("status"))},
                                                                      {QStringLiteral("owned"), panel.value(QStringLiteral("owned"))},
                                                                      {QStringLiteral("analytics"), panel.contains(QStringLiteral("impressions_by_source"))},
                                                                      {QStringLiteral("summary"), panel.contains(QStringLiteral("summary"))},
                                                                      {QStringLiteral("series"), !panel.value(QStringLiteral("series")).toArray().isEmpty()}})
                                                .toJson(QJsonDocument::Compact)));
            // This app is the one with the fullest data, so its page is checked further: a series
            // of 400 days, two competitors, and four versions in a keyword history that is no
            // longer pending.
            if (app[QStringLiteral("name")].toString() == QLatin1String("Habit Forge")) {
                QCOMPARE(panel.value(QStringLiteral("series")).toArray().size(), 400);
                QCOMPARE(page.value(QStringLiteral("competitors")).toArray().size(), 2);
                const QJsonObject history = env.send("GET", QStringLiteral("apps/%1/keyword-history").arg(id)).object().value(QStringLiteral("history")).toObject();
                QCOMPARE(history.value(QStringLiteral("versions")).toArray().size(), 4);
                QVERIFY(history.value(QStringLiteral("status")).toString() != QLatin1String("pending"));
            }
        }
        QCOMPARE(platforms, (QSet<QString>{QStringLiteral("ios"), QStringLiteral("android"), QStringLiteral("mac")}));
        QCOMPARE(panels.size(), 5);
        const QJsonObject integrations = env.send("GET", QStringLiteral("settings/integrations")).object();
        QVERIFY(integrations.value(QStringLiteral("connection")).isObject());
        QCOMPARE(integrations.value(QStringLiteral("health"))[QStringLiteral("state")].toString(), QStringLiteral("ok"));
        {
            // The role is asked of the server's data directly with the key id that the route
            // reported, hence the lock. Comparing with an optional also fails when the key isn't
            // known at all.
            std::lock_guard guard(api.lock());
            const QString keyId = integrations.value(QStringLiteral("connection"))[QStringLiteral("key_id")].toString();
            QCOMPARE(standin::ascKeyRole(api, keyId), std::optional<QString>(QStringLiteral("finance")));
        }
        // The dashboard and the keyword lists are built from the same seeded data, so they have to
        // be filled without any further step.
        const QJsonObject dashboard = env.send("GET", QStringLiteral("dashboard")).object();
        QVERIFY(dashboard.value(QStringLiteral("asc_connected")).toBool());
        QCOMPARE(dashboard.value(QStringLiteral("portfolio"))[QStringLiteral("series")].toArray().size(), 400);
        QCOMPARE(env.send("GET", QStringLiteral("keyword-lists")).object().value(QStringLiteral("lists")).toArray().size(), 2);
    }
};

// Runs the class with a plain core application, as nothing here needs a display; its event loop is
// what send() waits in.
QTEST_GUILESS_MAIN(AppDetailRoutesTest)
#include "tst_app_detail_routes.moc"
