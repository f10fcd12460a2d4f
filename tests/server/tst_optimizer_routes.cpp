// The stand-in's optimizer routes: the market answer, the analysis of a draft sent as query
// items (a 48 KB query included), drafts saved per market, Google Play's fields and stuffing
// rule, and the refusals for apps of other accounts.
#include "core/Api.h"
#include "routes/AppDetail.h"
#include "routes/Auth.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <mutex>

namespace {
// A reply with no HTTP status leaves status at 0, and a body that is not a JSON object makes
// object() return an empty one, so a failed request shows up as a failed comparison in the test
// rather than a crash.
struct OptimizerAnswer {
    int status = 0;
    QByteArray body;
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
};

// Each test builds its own instance, so accounts, apps and saved drafts never carry over from one
// test to the next. The server is declared before the network manager, so it is destroyed after
// it.
struct OptimizerEnv {
    testsupport::LocalServer server;
    QByteArray token;
    qint64 iosApp = 0;
    qint64 playApp = 0;
    qint64 otherApp = 0;
    QNetworkAccessManager nam;

    OptimizerEnv()
    {
        auto &api = server.server().api();
        // Held for all of the seeding and released when the constructor returns, which is before a
        // test can call send().
        std::lock_guard guard(api.lock());
        const qint64 user = standin::createUser(api, {QStringLiteral("Ada"), QStringLiteral("ada@example.test"), QStringLiteral("secret-pass-1")});
        const qint64 other = standin::createUser(api, {QStringLiteral("Bo"), QStringLiteral("bo@example.test"), QStringLiteral("secret-pass-2")});
        token = api.issueToken(user).toUtf8();
        // One seed is reused for all three apps, so a field keeps its last value until it is
        // reassigned. The first app leaves platform at its default.
        standin::TrackedAppSeed seed;
        seed.name = QStringLiteral("Snapper");
        seed.storeId = QStringLiteral("1500000001");
        seed.country = QStringLiteral("de");
        iosApp = standin::createTrackedApp(api, user, seed);
        // These three are the whole target list for the German market: one two-word term that can
        // be covered, one that will be half covered, and one that starts with a stop word.
        standin::addTrackedKeywords(api, iosApp, {QStringLiteral("photo editor"), QStringLiteral("collage maker"), QStringLiteral("the camera")},
                                    QStringLiteral("de"));
        // A keyword in a second country gives the app another market and must not count towards
        // the German totals.
        standin::addTrackedKeywords(api, iosApp, {QStringLiteral("foto")}, QStringLiteral("fr"));
        seed.platform = QStringLiteral("android");
        seed.storeId = QStringLiteral("com.example.snapper");
        seed.country = QStringLiteral("us");
        playApp = standin::createTrackedApp(api, user, seed);
        standin::addTrackedKeywords(api, playApp, {QStringLiteral("photo editor"), QStringLiteral("filters")}, QStringLiteral("us"));
        // The seed is unchanged from the previous app, so this one differs from playApp only in
        // its owner. A 404 for it therefore comes from ownership, not from its store data.
        otherApp = standin::createTrackedApp(api, other, seed);
    }

    // Sends one authenticated request as the first user and blocks until it finishes or 15 seconds
    // pass. The query must already be percent-encoded, since strict mode does not repair it. A
    // null body sends no payload.
    OptimizerAnswer send(const QByteArray &method, const QString &path, const QByteArray &query = {}, const QJsonObject *body = nullptr)
    {
        QUrl url(server.siteAddress() + QStringLiteral("/api/v1/") + path);
        if (!query.isEmpty())
            url.setQuery(QString::fromUtf8(query), QUrl::StrictMode);
        QNetworkRequest req{url};
        req.setRawHeader("Authorization", "Bearer " + token);
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply *reply = body ? nam.sendCustomRequest(req, method, QJsonDocument(*body).toJson(QJsonDocument::Compact))
                                    : nam.sendCustomRequest(req, method);
        // The spy can be attached after sending because finished arrives through the event loop,
        // which does not run again until wait() spins it.
        QSignalSpy spy(reply, &QNetworkReply::finished);
        spy.wait(15000);
        OptimizerAnswer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
        reply->deleteLater();
        return a;
    }
    static QString path(qint64 id, const char *rest = "") { return QStringLiteral("apps/") + QString::number(id) + QLatin1String(rest); }
};

// Also escapes separators: the ampersand in "Collage & photo" becomes %26 and does not split the
// query into another item.
QByteArray enc(const QString &s) { return QUrl::toPercentEncoding(s); }

// Finds the coverage row whose term matches exactly. A missing term yields an empty object, so its
// fields read as empty strings or 0 and the caller's comparison fails.
QJsonObject rowFor(const QJsonObject &analysis, const QString &term)
{
    for (const QJsonValue &v : analysis[QStringLiteral("coverage")].toArray())
        if (v[QStringLiteral("term")].toString() == term)
            return v.toObject();
    return {};
}
} // namespace

class OptimizerRoutesTest : public QObject {
    Q_OBJECT
private slots:
    void defaultMarketIsTheAppsStorefront()
    {
        OptimizerEnv env;
        const QJsonObject o = env.send("GET", OptimizerEnv::path(env.iosApp, "/optimize")).object();
        QCOMPARE(o[QStringLiteral("country")].toString(), QStringLiteral("de"));
        // Only the three German keywords count; the French one is left out.
        QCOMPARE(o[QStringLiteral("target_count")].toInt(), 3);
        // The store id was seeded as a string, but toInteger() gives 0 for a JSON string, so this
        // also pins the field as a number.
        QCOMPARE(o[QStringLiteral("tracked_app")][QStringLiteral("itunes_id")].toInteger(), 1500000001);
        QStringList codes;
        for (const QJsonValue &m : o[QStringLiteral("markets")].toArray())
            codes << m[QStringLiteral("code")].toString();
        // The order matters as well as the content: the check below and the draft test pick
        // markets by index, with fr at 1 and jp at 3.
        QCOMPARE(codes, (QStringList{"de", "fr", "us", "jp"}));
        QCOMPARE(o[QStringLiteral("markets")][3][QStringLiteral("keyword_count")].toInt(), 0);
        QCOMPARE(o[QStringLiteral("history")][QStringLiteral("status")].toString(), QStringLiteral("off"));
        QVERIFY(o[QStringLiteral("history")][QStringLiteral("settings_url")].toString().endsWith(QStringLiteral("/settings/integrations")));
        const QJsonObject fields = o[QStringLiteral("analysis")][QStringLiteral("fields")].toObject();
        QCOMPARE(fields[QStringLiteral("keywords")][QStringLiteral("limit")].toInt(), 100);
        QVERIFY(!fields.contains(QStringLiteral("description")));
        QVERIFY(o.contains(QStringLiteral("live")));
        // A market without keywords has no live copy.
        QVERIFY(!env.send("GET", OptimizerEnv::path(env.iosApp, "/optimize"), "country=jp").object().contains(QStringLiteral("live")));
    }

    void analysisCoversTrackedKeywords()
    {
        OptimizerEnv env;
        const QByteArray q = "country=de&meta_title=" + enc(QStringLiteral("Photo Editor \U0001F1E9\U0001F1EA")) + "&meta_subtitle="
            + enc(QStringLiteral("Collage & photo")) + "&meta_keywords=" + enc(QStringLiteral("camera,a"));
        const OptimizerAnswer a = env.send("GET", OptimizerEnv::path(env.iosApp, "/optimize/analyze"), q);
        QCOMPARE(a.status, 200);
        const QJsonObject an = a.object()[QStringLiteral("analysis")].toObject();
        // "Photo Editor " is 13 characters and the flag is two code points, giving 15. Counting
        // UTF-16 units would give 17.
        QCOMPARE(an[QStringLiteral("fields")][QStringLiteral("title")][QStringLiteral("length")].toInt(), 15);  // flag counts 2
        QCOMPARE(rowFor(an, QStringLiteral("photo editor"))[QStringLiteral("status")].toString(), QStringLiteral("covered"));
        const QJsonObject collage = rowFor(an, QStringLiteral("collage maker"));
        QCOMPARE(collage[QStringLiteral("status")].toString(), QStringLiteral("partial"));
        // "collage" is found in the subtitle while "maker" is in no field, hence partial.
        QCOMPARE(collage[QStringLiteral("missing_words")].toArray(), QJsonArray{QStringLiteral("maker")});
        QCOMPARE(rowFor(an, QStringLiteral("the camera"))[QStringLiteral("status")].toString(), QStringLiteral("covered"));  // stop word ignored
        // "photo" stands in both the title and the subtitle.
        QCOMPARE(an[QStringLiteral("duplicates")].toArray(), QJsonArray{QStringLiteral("photo")});
        QVERIFY(an[QStringLiteral("ignored")].toArray().contains(QStringLiteral("a")));
        // Two covered and one partial add up to the three German keywords.
        QCOMPARE(an[QStringLiteral("covered_count")].toInt(), 2);
        QCOMPARE(an[QStringLiteral("partial_count")].toInt(), 1);
        QCOMPARE(an[QStringLiteral("suggestion_details")][0][QStringLiteral("word")].toString(), QStringLiteral("maker"));
        QCOMPARE(collage[QStringLiteral("history")].toArray().size(), 7);
    }

    void longDescriptionTravelsInTheQuery()
    {
        OptimizerEnv env;
        // 4,000 scalars of astral characters, percent-encoded: about 48 KB of query.
        const QString description = QString::fromUcs4(std::u32string(4000, U'\U0001D11E').data(), 4000);
        // Each character is 4 bytes in UTF-8 and each byte becomes 3 characters when encoded, so
        // 4000 × 4 × 3 = 48,000.
        const QByteArray q = "meta_title=x&meta_subtitle=y&meta_description=" + enc(description);
        QVERIFY(q.size() >= 48000);
        const OptimizerAnswer a = env.send("GET", OptimizerEnv::path(env.playApp, "/optimize/analyze"), q);
        QCOMPARE(a.status, 200);
        // Length is counted in code points: UTF-16 units would give 8000. The text sits exactly at
        // the 4000 limit for this field.
        QCOMPARE(a.object()[QStringLiteral("analysis")][QStringLiteral("fields")][QStringLiteral("description")][QStringLiteral("length")].toInt(), 4000);
    }

    void googlePlayFieldsAndStuffing()
    {
        OptimizerEnv env;
        const QJsonObject o = env.send("GET", OptimizerEnv::path(env.playApp, "/optimize")).object();
        const QJsonObject fields = o[QStringLiteral("analysis")][QStringLiteral("fields")].toObject();
        QCOMPARE(fields[QStringLiteral("subtitle")][QStringLiteral("limit")].toInt(), 80);
        QCOMPARE(fields[QStringLiteral("description")][QStringLiteral("limit")].toInt(), 4000);
        QCOMPARE(o[QStringLiteral("live")][QStringLiteral("source")].toString(), QStringLiteral("store"));
        QVERIFY(o[QStringLiteral("metadata")].toObject().contains(QStringLiteral("description")));
        // "Filters" occurs 5 times among 20 words, and neither the title nor the subtitle below
        // contains it, so all five mentions come from here.
        const QString desc = QStringLiteral("Filters for you. Filters galore. Filters again. Filters. Filters everywhere and more words here to pad it out a lot.");
        const QByteArray q = "meta_title=Snapper&meta_subtitle=" + enc(QStringLiteral("The photo editor")) + "&meta_description=" + enc(desc);
        const QJsonObject an = env.send("GET", OptimizerEnv::path(env.playApp, "/optimize/analyze"), q).object()[QStringLiteral("analysis")].toObject();
        const QJsonObject filters = rowFor(an, QStringLiteral("filters"));
        QCOMPARE(filters[QStringLiteral("mentions")].toInt(), 5);
        QCOMPARE(filters[QStringLiteral("density_flag")].toString(), QStringLiteral("high"));
        // The other tracked term, "photo editor", appears once, in the subtitle, and raises no
        // warning.
        QCOMPARE(an[QStringLiteral("density_warnings")].toArray().size(), 1);
        // What the query calls meta_subtitle is reported as the short description for an Android
        // app.
        QCOMPARE(rowFor(an, QStringLiteral("photo editor"))[QStringLiteral("placement")].toString(), QStringLiteral("short_description"));
        QVERIFY(an[QStringLiteral("duplicates")].toArray().isEmpty());  // description repeats are not duplicates
    }

    void draftsAreSavedPerMarket()
    {
        OptimizerEnv env;
        // For a save, the market travels in the body, not in the query. The empty subtitle is
        // deliberate input: the save must still answer 200.
        const QJsonObject body{{QStringLiteral("country"), QStringLiteral("fr")}, {QStringLiteral("meta_title"), QStringLiteral("Foto Snap")},
                               {QStringLiteral("meta_subtitle"), QString()}, {QStringLiteral("meta_keywords"), QStringLiteral("foto,snap")}};
        const OptimizerAnswer saved = env.send("PUT", OptimizerEnv::path(env.iosApp, "/optimize"), {}, &body);
        QCOMPARE(saved.status, 200);
        QCOMPARE(saved.object()[QStringLiteral("metadata")][QStringLiteral("keywords")].toString(), QStringLiteral("foto,snap"));
        const QJsonObject fr = env.send("GET", OptimizerEnv::path(env.iosApp, "/optimize"), "country=fr").object();
        QCOMPARE(fr[QStringLiteral("metadata")][QStringLiteral("title")].toString(), QStringLiteral("Foto Snap"));
        // Index 1 is fr in the market order checked by the first test.
        QVERIFY(fr[QStringLiteral("markets")][1][QStringLiteral("has_draft")].toBool());
        const QJsonObject de = env.send("GET", OptimizerEnv::path(env.iosApp, "/optimize")).object();
        // The German market still shows the app's name as its title, so the French draft did not
        // spill over.
        QCOMPARE(de[QStringLiteral("metadata")][QStringLiteral("title")].toString(), QStringLiteral("Snapper"));
        // A number where text is expected must be refused with 422.
        const QJsonObject bad{{QStringLiteral("meta_title"), 5}};
        QCOMPARE(env.send("PUT", OptimizerEnv::path(env.iosApp, "/optimize"), {}, &bad).status, 422);
    }

    void otherAccountsAppsAreNotFound()
    {
        OptimizerEnv env;
        // Both routes must answer 404 for another user's app and for an id that was never created,
        // so the status does not reveal which ids exist.
        for (const char *rest : {"/optimize", "/optimize/analyze"}) {
            const OptimizerAnswer a = env.send("GET", OptimizerEnv::path(env.otherApp, rest));
            QCOMPARE(a.status, 404);
            QCOMPARE(a.object()[QStringLiteral("message")].toString(), QStringLiteral("App not found."));
            QCOMPARE(env.send("GET", OptimizerEnv::path(999999, rest)).status, 404);
        }
    }
};

QTEST_GUILESS_MAIN(OptimizerRoutesTest)
#include "tst_optimizer_routes.moc"
