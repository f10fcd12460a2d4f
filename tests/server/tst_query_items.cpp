// Query items as handlers read them: escapes and "+" decode, and a "?" inside a value (clients
// leave it unencoded, as RFC 3986 allows) belongs to the value; only the first "?" of the target
// starts the query. And what the demo account's routes make of a question they can't answer: a
// platform, storefront, country, page or id outside what the service knows, a text it must not
// keep, a number out of its range, an address of this machine, each refused with its field and
// a message, route by route, while every value the desktop client sends keeps its answer and a
// country code reads the same in either case.
#include "support/RouteWalk.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

class TestQueryItems : public QObject {
    Q_OBJECT
private slots:
    void itemsArriveUnchanged_data();
    void itemsArriveUnchanged();
    void unanswerableQuestionsAreRefused_data();
    void unanswerableQuestionsAreRefused();
    void valuesTheClientSendsAreAnswered_data();
    void valuesTheClientSendsAreAnswered();
    void countryCodesReadTheSameInEitherCase();
    void everyRouteOffersTheSameStorefronts();
    void aListRowOutlivesTheAppOfItsStorefront();
};

namespace {
QJsonObject echo(const QString &site, const QByteArray &rawQuery)
{
    QNetworkAccessManager nam;
    const QUrl url = QUrl::fromEncoded(site.toUtf8() + "/api/v1/debug/echo?" + rawQuery, QUrl::StrictMode);
    QNetworkReply *reply = nam.get(QNetworkRequest(url));
    QSignalSpy spy(reply, &QNetworkReply::finished);
    spy.wait(10000);
    QJsonObject out = QJsonDocument::fromJson(reply->readAll()).object();
    out.insert(QStringLiteral("status"), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
    reply->deleteLater();
    return out;
}
} // namespace

void TestQueryItems::itemsArriveUnchanged_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("country");
    QTest::newRow("question marks only") << QByteArray("country=us&term=???") << "???" << "us";
    QTest::newRow("question mark inside") << QByteArray("term=a?b&country=us") << "a?b" << "us";
    QTest::newRow("question mark in the first item") << QByteArray("term=?&country=?us") << "?" << "?us";
    QTest::newRow("question mark and space") << QByteArray("term=what%20is%20?&country=us") << "what is ?" << "us";
    QTest::newRow("escapes and plus") << QByteArray("term=a%26b+c%3F&country=%C3%A9") << "a&b c?" << QString::fromUtf8("\xC3\xA9");
}

void TestQueryItems::itemsArriveUnchanged()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, term);
    QFETCH(QString, country);
    testsupport::LocalServer server;
    QVERIFY(server.ok());
    const QJsonObject answer = echo(server.siteAddress(), raw);
    const QJsonObject items = answer.value("query").toObject();
    QCOMPARE(items.value("term").toString(), term);
    QCOMPARE(answer.value("status").toInt(), 200);
    QCOMPARE(answer.value("raw_query").toString(), QString::fromLatin1(raw));
    QCOMPARE(items.value("country").toString(), country);
}

namespace {

struct DemoAnswer {
    int status = 0;
    QJsonObject body;
};

// The demo account signed in on a stand-in at a fixed day, with the ids its questions name.
class DemoAccount {
public:
    DemoAccount()
    {
        m_token = testsupport::seedDemoAccount(m_server.server().api(), false);
        const auto firstId = [](const QJsonArray &rows, const char *key) {
            return rows.isEmpty() ? QString() : QString::number(rows[0][QLatin1String(key)].toInteger());
        };
        m_ids.insert(QStringLiteral("{app}"), firstId(ask("GET", QStringLiteral("apps")).body[QLatin1String("apps")].toArray(), "id"));
        m_ids.insert(QStringLiteral("{analytics}"), firstId(ask("GET", QStringLiteral("analytics/apps")).body[QLatin1String("apps")].toArray(), "id"));
        m_ids.insert(QStringLiteral("{inbox}"),
                     firstId(ask("GET", QStringLiteral("inbox/threads?status=all")).body[QLatin1String("threads")].toArray(), "inbox_id"));
        const QJsonArray steps = ask("GET", QStringLiteral("analytics/{analytics}/setup")).body[QLatin1String("setup")][QLatin1String("steps")].toArray();
        m_ids.insert(QStringLiteral("{step}"), steps.isEmpty() ? QString() : steps[0][QLatin1String("key")].toString());
        ask("POST", QStringLiteral("keyword-lists"), R"({"name":"Checked","terms":"trail map","country":"us"})");
        m_ids.insert(QStringLiteral("{list}"), firstId(ask("GET", QStringLiteral("keyword-lists")).body[QLatin1String("lists")].toArray(), "id"));
        // An app of the developer's own account comes in the storefront of its primary language,
        // with keywords and live listings of its other languages: storefronts research does not
        // offer.
        ask("POST", QStringLiteral("apps/sync-owned"),
            R"({"country":"us","apps":[{"itunes_id":6459990001,"platform":"ios","name":"Mapa","country":"cz",)"
            R"("seed_keywords_by_country":{"at":["wanderkarte"]},"live_by_country":{"pt":{"title":"Mapa"}}}]})");
        QString &czech = m_ids[QStringLiteral("{czech app}")];
        for (const QJsonValue app : ask("GET", QStringLiteral("apps")).body[QLatin1String("apps")].toArray())
            if (app[QLatin1String("country")].toString() == QLatin1String("cz"))
                czech = QString::number(app[QLatin1String("id")].toInteger());
    }

    // The ids the tables name ({app}, {analytics}, {inbox}, {step}, {list}, {czech app}) not found.
    QString missingIds() const
    {
        QStringList missing;
        for (auto it = m_ids.constBegin(); it != m_ids.constEnd(); ++it)
            if (it.value().isEmpty())
                missing << it.key();
        return missing.join(QLatin1Char(' '));
    }
    QString withIds(QString text) const
    {
        for (auto it = m_ids.constBegin(); it != m_ids.constEnd(); ++it)
            text.replace(it.key(), it.value());
        return text;
    }

    DemoAnswer ask(const QByteArray &method, const QString &path, const QByteArray &body = {})
    {
        QNetworkRequest req(QUrl(m_server.siteAddress() + QStringLiteral("/api/v1/") + withIds(path)));
        req.setRawHeader("Authorization", "Bearer " + m_token);
        req.setRawHeader("Accept", "application/json");
        if (!body.isEmpty())
            req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = body.isEmpty() ? m_nam.sendCustomRequest(req, method)
                                              : m_nam.sendCustomRequest(req, method, withIds(QString::fromUtf8(body)).toUtf8());
        QSignalSpy spy(reply, &QNetworkReply::finished);
        if (!reply->isFinished())
            spy.wait(30000);
        DemoAnswer a;
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.body = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return a;
    }

private:
    testsupport::LocalServer m_server;
    QNetworkAccessManager m_nam;
    QByteArray m_token;
    QHash<QString, QString> m_ids;
};

DemoAccount &demoAccount()
{
    static DemoAccount account;
    return account;
}

QString shown(const DemoAnswer &a)
{
    return QStringLiteral("%1 %2").arg(a.status).arg(QString::fromUtf8(QJsonDocument(a.body).toJson(QJsonDocument::Compact)).left(300));
}

} // namespace

void TestQueryItems::unanswerableQuestionsAreRefused_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("field");  // empty: a 404 with a message
    const QByteArray none;
    const QByteArray get("GET"), post("POST");
    // A refusal of a value in the request: the app page's device, an app or a list missing from
    // what the desktop uploads, a note without its term.
    QTest::newRow("app page, device") << get << "apps/{app}?device=windows" << none << "device";
    QTest::newRow("reverse lookup, no app") << get << "reverse-lookup?country=us&platform=ios" << none << "store_id";
    QTest::newRow("owned apps, not a list") << post << "apps/sync-owned" << QByteArray(R"({"apps":5})") << "apps";
    QTest::newRow("listing versions, not a list") << QByteArray("PUT") << "apps/{app}/listing-versions" << QByteArray(R"({"versions":5})") << "versions";
    QTest::newRow("keyword history note, no term") << QByteArray("PUT") << "apps/{app}/keyword-history/note" << QByteArray(R"({"locale":"en-US"})") << "term";
    // A platform no store of the service is.
    QTest::newRow("research ranking, platform") << get << "keywords/competitors?term=habit%20tracker&country=us&platform=windows" << none << "platform";
    QTest::newRow("research resolve, platform") << post << "keywords/resolve" << QByteArray(R"({"terms":["habit tracker"],"country":"us","platform":"windows"})") << "platform";
    QTest::newRow("suggestions, platform") << get << "keywords/suggestions?term=habit&country=us&platform=windows" << none << "platform";
    QTest::newRow("reverse lookup, platform") << get << "reverse-lookup?itunes_id=6451000101&country=us&platform=windows" << none << "platform";
    QTest::newRow("store search, platform") << get << "apps?q=habit&country=us&platform=windows" << none << "platform";
    QTest::newRow("analytics funnel, platform") << get << "analytics/{analytics}/funnel?platform=windows" << none << "platform";
    QTest::newRow("analytics activity, platform") << get << "analytics/{analytics}/activity?platform=windows" << none << "platform";
    QTest::newRow("conversations, platform") << get << "inbox/threads?platform=windows" << none << "platform";
    QTest::newRow("track, platform") << post << "apps" << QByteArray(R"({"itunes_id":1500047514,"platform":"windows","country":"us"})") << "platform";
    QTest::newRow("competitor, platform") << post << "apps/{app}/competitors" << QByteArray(R"({"itunes_id":1500047514,"platform":"windows"})") << "platform";
    // A storefront the service does not offer.
    QTest::newRow("research ranking, storefront") << get << "keywords/competitors?term=habit%20tracker&country=zz" << none << "country";
    QTest::newRow("suggestions, storefront") << get << "keywords/suggestions?term=habit&country=zz" << none << "country";
    QTest::newRow("reverse lookup, storefront") << get << "reverse-lookup?itunes_id=6451000101&country=zz" << none << "country";
    QTest::newRow("deepen, storefront") << post << "reverse-lookup/deepen" << QByteArray(R"({"itunes_id":6451000101,"country":"zz"})") << "country";
    QTest::newRow("ranking keywords, storefront") << get << "apps/{app}/ranking-keywords?country=zz" << none << "country";
    QTest::newRow("optimizer, storefront") << get << "apps/{app}/optimize?country=zz" << none << "country";
    QTest::newRow("optimizer analysis, storefront") << get << "apps/{app}/optimize/analyze?country=zz&meta_title=Trail" << none << "country";
    QTest::newRow("optimizer draft, storefront") << QByteArray("PUT") << "apps/{app}/optimize" << QByteArray(R"({"meta_title":"A","meta_subtitle":"B","country":"zz"})") << "country";
    QTest::newRow("tracked apps, storefront") << get << "apps?country=zz" << none << "country";
    QTest::newRow("tracked keywords, storefront") << post << "apps/{app}/keywords" << QByteArray(R"({"keywords":"trail map","country":"zz"})") << "country";
    QTest::newRow("keyword list terms, storefront") << post << "keyword-lists/{list}/keywords" << QByteArray(R"({"term":"trail map","country":"zz"})") << "country";
    QTest::newRow("keyword list terms, platform") << post << "keyword-lists/{list}/keywords" << QByteArray(R"({"term":"trail map","country":"us","platform":"windows"})")
                                                  << "platform";
    QTest::newRow("import of sample apps, storefront") << post << "apps/import-owned" << QByteArray(R"({"country":"zz"})") << "country";
    QTest::newRow("move to a storefront, storefront") << QByteArray("PUT") << "apps/{app}/country" << QByteArray(R"({"country":"zz"})") << "country";
    // A country code no country has.
    const QByteArray owned(R"("apps":[{"itunes_id":6459990002,"platform":"ios","name":"Atlas")");
    QTest::newRow("owned apps import, country of the run") << post << "apps/sync-owned" << QByteArray(R"({"country":"zz",)") + owned + "}]}" << "country";
    QTest::newRow("owned apps import, an app's storefront") << post << "apps/sync-owned" << QByteArray(R"({"country":"us",)") + owned + R"(,"country":"usa"}]})"
                                                           << "apps.0.country";
    QTest::newRow("owned apps import, a seed's storefront") << post << "apps/sync-owned"
                                                           << QByteArray(R"({"country":"us",)") + owned + R"(,"seed_keywords_by_country":{"x1":["atlas"]}}]})"
                                                           << "apps.0.seed_keywords_by_country";
    QTest::newRow("owned apps import, a live listing's storefront") << post << "apps/sync-owned"
                                                                   << QByteArray(R"({"country":"us",)") + owned + R"(,"live_by_country":{"":{"title":"Atlas"}}}]})"
                                                                   << "apps.0.live_by_country";
    QTest::newRow("live listing, storefront") << QByteArray("PUT") << "apps/{czech app}/live-listing" << QByteArray(R"({"by_country":{"zz":{"title":"Mapa"}}})")
                                              << "by_country";
    QTest::newRow("analytics funnel, country") << get << "analytics/{analytics}/funnel?country=zz" << none << "country";
    QTest::newRow("analytics activity, country") << get << "analytics/{analytics}/activity?country=zz" << none << "country";
    QTest::newRow("analytics paths, country") << get << "analytics/{analytics}/paths?country=usa" << none << "country";
    // A period's default outside the history the service keeps.
    for (const char *days : {"0", "401", "-30", "1e18", "thirty", "30.5"})
        QTest::addRow("analytics options, default of %s days", days) << get << QStringLiteral("analytics/{analytics}/options?default_days=%1").arg(days) << none
                                                                    << "default_days";
    // A page outside the list.
    QTest::newRow("conversations, negative offset") << get << "inbox/threads?offset=-5" << none << "offset";
    QTest::newRow("conversations, offset not a number") << get << "inbox/threads?offset=five" << none << "offset";
    QTest::newRow("conversations, empty page") << get << "inbox/threads?limit=0" << none << "limit";
    QTest::newRow("conversations, page too long") << get << "inbox/threads?limit=1000" << none << "limit";
    QTest::newRow("research ranking, negative offset") << get << "keywords/competitors?term=habit&country=us&offset=-1" << none << "offset";
    QTest::newRow("analytics apps, negative offset") << get << "analytics/apps?offset=-1" << none << "offset";
    // An id of nothing.
    QTest::newRow("conversations, inbox of nothing") << get << "inbox/threads?inbox=999999" << none << "";
    QTest::newRow("conversations, inbox not a number") << get << "inbox/threads?inbox=all" << none << "";
    // An address of this machine or of a private network, however it is written.
    for (const char *url : {"https://localhost./x", "https://LOCALHOST/x", "https://hooks.localhost./x", "https://127.0.0.1./x",
                            "https://2130706433/x", "https://[::ffff:127.0.0.1]/x", "https://[::ffff:10.0.0.1]/x", "https://0.0.0.1/x"})
        QTest::addRow("webhook %s", url) << QByteArray("PATCH") << "inbox/inboxes/{inbox}" << QByteArray(R"({"webhook_url":")") + url + "\"}"
                                        << "webhook_url";
    // Text that must not be kept: NUL and other controls, marks that reorder text.
    QTest::newRow("view name, NUL") << post << "analytics/{analytics}/views" << QByteArray(R"({"name":"Sign\u0000ups","kind":"trend"})") << "name";
    QTest::newRow("view name, bidi override") << post << "analytics/{analytics}/views" << QByteArray(R"({"name":"Sign \u202Espu","kind":"trend"})") << "name";
    QTest::newRow("renamed view, NUL") << QByteArray("PATCH") << "analytics/{analytics}/views/{view}" << QByteArray(R"({"name":"Sign\u0000ups"})") << "name";
    QTest::newRow("setup step label, NUL") << QByteArray("PATCH") << "analytics/{analytics}/settings"
                                           << QByteArray(R"({"steps":[{"key":"{step}","label":"Wel\u0000come"}]})") << "steps.0.label";
    QTest::newRow("setup step label, isolate") << QByteArray("PATCH") << "analytics/{analytics}/settings"
                                               << QByteArray(R"({"steps":[{"key":"{step}","label":"\u2067Welcome"}]})") << "steps.0.label";
    QTest::newRow("keyword list terms, NUL") << post << "keyword-lists" << QByteArray(R"({"name":"Ideas","terms":"trail\u0000map","country":"us"})") << "terms";
    QTest::newRow("keyword list, platform") << post << "keyword-lists" << QByteArray(R"({"name":"Ideas","terms":"trail map","country":"us","platform":"windows"})") << "platform";
    QTest::newRow("keyword list name, NUL") << post << "keyword-lists" << QByteArray(R"({"name":"Ideas\u0000","terms":"trail map","country":"us"})") << "name";
    QTest::newRow("tracked keywords, bidi mark") << post << "apps/{app}/keywords" << QByteArray(R"({"keywords":"trail\u200Fmap","country":"us"})") << "keywords";
    QTest::newRow("keyword history note, NUL") << QByteArray("PUT") << "apps/{app}/keyword-history/note"
                                               << QByteArray(R"({"locale":"en-US","term":"trail map","note":"a\u0000b"})") << "note";
    QTest::newRow("support message, NUL") << post << "support" << QByteArray(R"({"message":"Help\u0000","page_url":"/"})") << "message";
    QTest::newRow("review request message, override") << QByteArray("PATCH") << "inbox/inboxes/{inbox}"
                                                      << QByteArray(R"({"review_request_message":"Rate \u202Eus"})") << "review_request_message";
    // A number out of its range.
    QTest::newRow("view period, 1e18 days") << post << "analytics/{analytics}/views" << QByteArray(R"({"name":"Long","kind":"trend","period_days":1e18})") << "period_days";
    QTest::newRow("view period, no days") << post << "analytics/{analytics}/views" << QByteArray(R"({"name":"Short","kind":"trend","period_days":0})") << "period_days";
    QTest::newRow("view period, half a day") << post << "analytics/{analytics}/views" << QByteArray(R"({"name":"Half","kind":"trend","period_days":2.5})") << "period_days";
    QTest::newRow("track, store number 1e18") << post << "apps" << QByteArray(R"({"itunes_id":1e18,"country":"us"})") << "itunes_id";
    QTest::newRow("competitor, negative store number") << post << "apps/{app}/competitors" << QByteArray(R"({"itunes_id":-4})") << "itunes_id";
    QTest::newRow("deepen, fractional store number") << post << "reverse-lookup/deepen" << QByteArray(R"({"itunes_id":1.5,"country":"us"})") << "itunes_id";
    QTest::newRow("renamed view, 1e18 days") << QByteArray("PATCH") << "analytics/{analytics}/views/{view}" << QByteArray(R"({"name":"Long","period_days":1e18})") << "period_days";
    // A Google Play app named as no Play app is: by a number.
    QTest::newRow("track, Google Play app by a number") << post << "apps" << QByteArray(R"({"platform":"android","store_id":"6452000003","country":"us"})") << "store_id";
    QTest::newRow("competitor, Google Play app by a number") << post << "apps/{app}/competitors"
                                                             << QByteArray(R"({"platform":"android","store_id":"6452000003"})") << "store_id";
    // An address that passes for the demo account's.
    const QByteArray account(R"({"name":"D","device_name":"Desk","password":"secret-pass-1","password_confirmation":"secret-pass-1","terms":true,"email":)");
    QTest::newRow("register, Cyrillic e") << post << "auth/register" << account + R"("d\u0435mo@quenmoor.test"})" << "email";
    QTest::newRow("register, Greek omicrons") << post << "auth/register" << account + R"("demo@quenm\u03bf\u03bfr.test"})" << "email";
    QTest::newRow("register, Cyrillic look-alikes only") << post << "auth/register" << account + R"("\u0441\u0430\u0440\u0435@quenmoor.test"})" << "email";
}

void TestQueryItems::unanswerableQuestionsAreRefused()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, field);
    DemoAccount &demo = demoAccount();
    QVERIFY2(demo.missingIds().isEmpty(), qPrintable(demo.missingIds()));
    if (path.contains(QLatin1String("{view}"))) {
        const DemoAnswer made = demo.ask("POST", QStringLiteral("analytics/{analytics}/views"), R"({"name":"Kept","kind":"funnel"})");
        QVERIFY2(made.status == 201, qPrintable(shown(made)));
        path.replace(QLatin1String("{view}"), QString::number(made.body[QLatin1String("view")][QLatin1String("id")].toInteger()));
    }
    const DemoAnswer a = demo.ask(method, path, body);
    const QString message = a.body.value(QLatin1String("message")).toString();
    if (field.isEmpty()) {
        QVERIFY2(a.status == 404 && !message.isEmpty(), qPrintable(shown(a)));
        return;
    }
    // The backend's validation answer: the field's messages and a summary.
    const QJsonArray messages = a.body.value(QLatin1String("errors"))[field].toArray();
    QVERIFY2(a.status == 422 && !message.isEmpty() && !messages.isEmpty() && !messages.first().toString().isEmpty(), qPrintable(shown(a)));
}

void TestQueryItems::valuesTheClientSendsAreAnswered_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    const QByteArray none;
    const QByteArray get("GET"), post("POST");
    // The platforms' raw values, and a platform as a store's answer may spell it.
    for (const QString platform : {"ios", "android", "mac", "IOS"}) {
        QTest::addRow("research ranking, %s", qPrintable(platform))
            << get << QStringLiteral("keywords/competitors?term=habit%20tracker&country=us&platform=%1&offset=0").arg(platform) << none;
        QTest::addRow("reverse lookup, %s", qPrintable(platform))
            << get << QStringLiteral("reverse-lookup?itunes_id=6451000101&store_id=com.example.trail&country=us&platform=%1").arg(platform) << none;
        QTest::addRow("suggestions, %s", qPrintable(platform)) << get << QStringLiteral("keywords/suggestions?term=habit&country=gb&platform=%1").arg(platform) << none;
        QTest::addRow("store search, %s", qPrintable(platform)) << get << QStringLiteral("apps?q=habit&country=de&platform=%1").arg(platform) << none;
        QTest::addRow("analytics funnel, %s", qPrintable(platform)) << get << QStringLiteral("analytics/{analytics}/funnel?platform=%1").arg(platform) << none;
    }
    for (const QString country : {"us", "US", "jp", "Br"}) {
        QTest::addRow("tracked apps, %s", qPrintable(country)) << get << QStringLiteral("apps?country=%1").arg(country) << none;
        QTest::addRow("ranking keywords, %s", qPrintable(country)) << get << QStringLiteral("apps/{app}/ranking-keywords?country=%1").arg(country) << none;
        QTest::addRow("optimizer, %s", qPrintable(country)) << get << QStringLiteral("apps/{app}/optimize?country=%1").arg(country) << none;
    }
    QTest::newRow("tracked apps, no country") << get << "apps" << none;
    // Every storefront research offers is one the app page tracks keywords in and moves an app to.
    for (const char *country : {"nl", "se", "tr", "GB"}) {
        QTest::addRow("tracked keywords, %s", country) << post << "apps/{app}/keywords" << QByteArray(R"({"keywords":"trail map","country":")") + country + "\"}";
        QTest::addRow("keyword list terms, %s", country) << post << "keyword-lists/{list}/keywords"
                                                       << QByteArray(R"({"term":"trail map","platform":"ios","country":")") + country + "\"}";
    }
    QTest::newRow("move to a storefront research offers") << QByteArray("PUT") << "apps/{app}/country" << QByteArray(R"({"country":"nl"})");
    QTest::newRow("move back") << QByteArray("PUT") << "apps/{app}/country" << QByteArray(R"({"country":"us"})");
    QTest::newRow("own app's storefront, research") << post << "keywords/resolve" << QByteArray(R"({"terms":["mapa"],"country":"cz","platform":"ios"})");
    // The import as the desktop sends it: store codes of the listing's languages, offered or not.
    QTest::newRow("owned apps import") << post << "apps/sync-owned"
                                       << QByteArray(R"({"country":"us","apps":[{"itunes_id":6459990001,"platform":"ios","name":"Mapa","country":"cz",)"
                                                     R"("seed_keywords_by_country":{"at":["wanderkarte"],"br":["mapa"]},"live_by_country":{"pt":{"title":"Mapa"},"gb":{"title":"Map"}},)"
                                                     R"("available_territories":["CZE","USA"],"report_requests":[]}]})");
    QTest::newRow("live listing") << QByteArray("PUT") << "apps/{czech app}/live-listing" << QByteArray(R"({"by_country":{"pt":{"title":"Mapa"},"cz":{"title":"Mapa"}}})");
    // The defaults the analytics pages send: 30 days, 90 for retention.
    QTest::newRow("analytics options, 30 days") << get << "analytics/{analytics}/options?default_days=30" << none;
    QTest::newRow("analytics options, 90 days") << get << "analytics/{analytics}/options?default_days=90&platform=ios" << none;
    // The storefront of an app the account tracks, though research does not offer it.
    QTest::newRow("own app's storefront, ranking keywords") << get << "apps/{czech app}/ranking-keywords?country=cz" << none;
    QTest::newRow("own app's storefront, optimizer") << get << "apps/{czech app}/optimize?country=cz" << none;
    QTest::newRow("own app's storefront, competitor search") << get << "apps?q=mapa&country=cz&platform=ios" << none;
    QTest::newRow("own app's storefront, reverse lookup") << get << "reverse-lookup?itunes_id=6459990001&country=cz&platform=ios" << none;
    QTest::newRow("own app's keyword market, optimizer") << get << "apps/{czech app}/optimize?country=at" << none;
    QTest::newRow("own app's listing market, optimizer analysis") << get << "apps/{czech app}/optimize/analyze?country=PT&meta_title=Mapa" << none;
    QTest::newRow("resolve") << post << "keywords/resolve" << QByteArray(R"({"terms":["habit tracker"],"country":"US","platform":"ios"})");
    // A filter value that matches nothing keeps its honest (empty) answer.
    QTest::newRow("analytics funnel, a country without installs") << get << "analytics/{analytics}/funnel?country=is" << none;
    QTest::newRow("analytics funnel, a version no longer listed") << get << "analytics/{analytics}/funnel?version=0.0.1" << none;
    QTest::newRow("conversations, the first page") << get << "inbox/threads?limit=50" << none;
    QTest::newRow("conversations, a later page") << get << "inbox/threads?limit=50&offset=50&status=all" << none;
    QTest::newRow("conversations, one inbox") << get << "inbox/threads?limit=50&inbox={inbox}&platform=macos" << none;
    QTest::newRow("conversations, a platform without any") << get << "inbox/threads?limit=50&platform=web" << none;
    QTest::newRow("webhook, a public name") << QByteArray("PATCH") << "inbox/inboxes/{inbox}" << QByteArray(R"({"webhook_url":"https://hooks.example.com/x"})");
    // Names keep the marks their scripts and emoji need (a right-to-left name, joiners).
    QTest::newRow("view of 30 days") << post << "analytics/{analytics}/views"
                                     << QByteArray(R"({"name":"Sign-ups \u2014 \u0645\u0631\u062d\u0628\u0627","kind":"trend","period_days":30})");
    QTest::newRow("view of the whole history") << post << "analytics/{analytics}/views" << QByteArray(R"({"name":"All","kind":"trend","period_days":400})");
    QTest::newRow("view without a period") << post << "analytics/{analytics}/views"
                                           << QByteArray(R"({"name":"Family \ud83d\udc68\u200d\ud83d\udc69\u200d\ud83d\udc67","kind":"trend"})");
    QTest::newRow("register, a Cyrillic address") << post << "auth/register"
                                                  << QByteArray(R"({"name":"D","device_name":"Desk","password":"secret-pass-1","password_confirmation":"secret-pass-1","terms":true,)"
                                                                R"("email":"\u0434\u0435\u043c\u043e@quenmoor.test"})");
}

void TestQueryItems::valuesTheClientSendsAreAnswered()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    DemoAccount &demo = demoAccount();
    QVERIFY2(demo.missingIds().isEmpty(), qPrintable(demo.missingIds()));
    const DemoAnswer a = demo.ask(method, path, body);
    QVERIFY2(a.status == 200 || a.status == 201, qPrintable(shown(a)));
}

void TestQueryItems::countryCodesReadTheSameInEitherCase()
{
    DemoAccount &demo = demoAccount();
    QVERIFY2(demo.missingIds().isEmpty(), qPrintable(demo.missingIds()));
    for (const QString route : {"funnel", "activity"}) {
        const DemoAnswer lower = demo.ask("GET", QStringLiteral("analytics/{analytics}/%1?country=us").arg(route));
        const DemoAnswer upper = demo.ask("GET", QStringLiteral("analytics/{analytics}/%1?country=US").arg(route));
        QVERIFY2(lower.status == 200, qPrintable(shown(lower)));
        QVERIFY2(lower.body == upper.body, qPrintable(route + QStringLiteral(": us ") + shown(lower) + QStringLiteral(" US ") + shown(upper)));
    }
    // Not an agreement on nothing: the storefront's funnel starts with installs.
    const DemoAnswer upper = demo.ask("GET", QStringLiteral("analytics/{analytics}/funnel?country=US"));
    const QJsonArray stages = upper.body.value(QLatin1String("steps")).toArray();
    QVERIFY2(!stages.isEmpty() && stages.first()[QLatin1String("installs")].toDouble() > 0, qPrintable(shown(upper)));
}

// One list of storefronts: every route that offers storefronts offers the same ones, the app page's
// keywords are tracked in each and the optimizer names a market by it.
void TestQueryItems::everyRouteOffersTheSameStorefronts()
{
    DemoAccount &demo = demoAccount();
    QVERIFY2(demo.missingIds().isEmpty(), qPrintable(demo.missingIds()));
    const QJsonArray offered = demo.ask("GET", QStringLiteral("keywords")).body.value(QLatin1String("storefronts")).toArray();
    QVERIFY2(offered.size() >= 20, qPrintable(QString::number(offered.size())));
    for (const QString route : {"apps", "keyword-lists", "dashboard", "apps/{app}"}) {
        const DemoAnswer a = demo.ask("GET", route);
        QVERIFY2(a.body.value(QLatin1String("storefronts")).toArray() == offered, qPrintable(route + QLatin1Char(' ') + shown(a)));
    }
    QStringList refused;
    for (const QJsonValue storefront : offered) {
        const QString code = storefront[QLatin1String("code")].toString();
        const DemoAnswer a = demo.ask("POST", QStringLiteral("apps/{app}/keywords"), QStringLiteral(R"({"keywords":"field guide","country":"%1"})").arg(code).toUtf8());
        if (a.status != 200)
            refused << code + QLatin1Char(' ') + shown(a);
    }
    QVERIFY2(refused.isEmpty(), qPrintable(refused.join(QLatin1Char('\n'))));
    // Keywords read from App Store Connect are tracked in every storefront offered, and only there
    // (or where the account already tracks).
    const DemoAnswer synced = demo.ask("POST", QStringLiteral("apps/{app}/sync-keywords"),
                                       R"({"seed_keywords_by_country":{"nl":["wandelkaart"],"se":["vandringskarta"],"xk":["harta"]}})");
    QVERIFY2(synced.status == 200 && synced.body.value(QLatin1String("message")).toString().contains(QLatin1String("2 keywords across 2 storefronts")),
             qPrintable(shown(synced)));
    // The optimizer's markets hold the storefronts of the tracked keywords, named as offered.
    QHash<QString, QString> names;
    for (const QJsonValue storefront : offered)
        names.insert(storefront[QLatin1String("code")].toString(), storefront[QLatin1String("name")].toString());
    const DemoAnswer optimizer = demo.ask("GET", QStringLiteral("apps/{app}/optimize"));
    QSet<QString> markets;
    for (const QJsonValue market : optimizer.body.value(QLatin1String("markets")).toArray()) {
        const QString code = market[QLatin1String("code")].toString();
        markets.insert(code);
        QVERIFY2(market[QLatin1String("name")].toString() == names.value(code, code.toUpper()), qPrintable(shown(optimizer)));
    }
    for (const QString &code : names.keys())
        QVERIFY2(markets.contains(code), qPrintable(code + QLatin1Char(' ') + shown(optimizer)));
}

// A list row kept in the storefront of an app no longer tracked (one the service does not offer)
// still reads as a storefront the account keeps: the row can be removed.
void TestQueryItems::aListRowOutlivesTheAppOfItsStorefront()
{
    DemoAccount &demo = demoAccount();
    QVERIFY2(demo.missingIds().isEmpty(), qPrintable(demo.missingIds()));
    const DemoAnswer imported = demo.ask("POST", QStringLiteral("apps/sync-owned"),
                                         R"({"country":"us","apps":[{"itunes_id":6459990003,"platform":"ios","name":"Polku","country":"fi"}]})");
    QVERIFY2(imported.status == 200, qPrintable(shown(imported)));
    QString app;
    for (const QJsonValue a : demo.ask("GET", QStringLiteral("apps")).body[QLatin1String("apps")].toArray())
        if (a[QLatin1String("country")].toString() == QLatin1String("fi"))
            app = QString::number(a[QLatin1String("id")].toInteger());
    QVERIFY(!app.isEmpty());
    const DemoAnswer made = demo.ask("POST", QStringLiteral("keyword-lists"), R"({"name":"Finnish","terms":"retkikartta","country":"fi"})");
    QVERIFY2(made.status == 201, qPrintable(shown(made)));
    const QString list = QString::number(made.body[QLatin1String("list")][QLatin1String("id")].toInteger());
    QVERIFY2(demo.ask("DELETE", QStringLiteral("apps/") + app).status == 200, "the app stays tracked");
    const QJsonArray rows = demo.ask("GET", QStringLiteral("keyword-lists/") + list).body[QLatin1String("keywords")].toArray();
    QCOMPARE(rows.size(), 1);
    const DemoAnswer removed = demo.ask("DELETE", QStringLiteral("keyword-lists/%1/keywords/%2?country=fi&platform=ios")
                                                      .arg(list, QString::number(rows[0][QLatin1String("keyword")][QLatin1String("id")].toInteger())));
    QVERIFY2(removed.status == 204, qPrintable(shown(removed)));
    QVERIFY(demo.ask("GET", QStringLiteral("keyword-lists/") + list).body[QLatin1String("keywords")].toArray().isEmpty());
}

QTEST_GUILESS_MAIN(TestQueryItems)
#include "tst_query_items.moc"
