// Query items as handlers read them: escapes and "+" decode, and a "?" inside a value (clients
// leave it unencoded, as RFC 3986 allows) belongs to the value; only the first "?" of the target
// starts the query. And what the demo account's routes make of a question they can't answer: a
// platform, storefront, country, page or id outside what the service knows (an empty one among
// them, or one given twice), a text it must not keep, a number out of its range or not written
// in digits alone, an address that is not a public host's, each refused with its field and a
// message, route by route, while every value the desktop client sends keeps its answer. A value
// is what its check accepted: spellings of one value (in either case, padded, left empty for the
// default) answer alike, and a write keeps the value as the check read it.
#include "support/RouteWalk.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

// Asks a local server questions over HTTP and judges the answers row by row. Qt Test pairs a test
// with the slot of the same name plus "_data", which fills its table, and runs the tests in the
// order the slots stand here. The first test starts a server of its own for each row. The others
// share one signed-in demo account, so what a row writes (an app, a list, a resolved conversation)
// is there for the rows after it. The tables name ids by placeholders such as {app}, because the
// real ids are known once the account exists.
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
    void spellingsOfOneValueAnswerAlike_data();
    void spellingsOfOneValueAnswerAlike();
    void aValueIsKeptAsItWasChecked_data();
    void aValueIsKeptAsItWasChecked();
    void analyticsFilterValuesReadTrimmed_data();
    void analyticsFilterValuesReadTrimmed();
    void everyRouteOffersTheSameStorefronts();
    void aListRowOutlivesTheAppOfItsStorefront();
};

namespace {
// Sends the query exactly as the caller wrote it: the address is joined as bytes and parsed
// strictly, so QUrl is not asked to mend anything on the way. The HTTP status goes into the
// returned object under "status", after the parsing, so it replaces a member of that name in the
// server's JSON. If no answer comes within ten seconds the status reads 0, and the caller's
// comparison with 200 fails.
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

// A bare string literal enters a Qt Test row as a QString, so the byte column needs its QByteArray
// spelled out or the row would not match the column's type.
void TestQueryItems::itemsArriveUnchanged_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("country");
    QTest::newRow("question marks only") << QByteArray("country=us&term=???") << "???" << "us";
    QTest::newRow("question mark inside") << QByteArray("term=a?b&country=us") << "a?b" << "us";
    // The target of this row holds three question marks: the one that ends "echo" starts the
    // query, the other two are data. A reader that splits at the last one would take "us" for the
    // whole query and lose the term.
    QTest::newRow("question mark in the first item") << QByteArray("term=?&country=?us") << "?" << "?us";
    QTest::newRow("question mark and space") << QByteArray("term=what%20is%20?&country=us") << "what is ?" << "us";
    // Items are to be split before they are decoded. The "%26" turns into an ampersand inside the
    // term and must not end it, the bare plus turns into a space, "%3F" into a question mark, and
    // the two escapes of the country form one UTF-8 letter. The result is "a&b c?" and a single
    // accented e.
    QTest::newRow("escapes and plus") << QByteArray("term=a%26b+c%3F&country=%C3%A9") << "a&b c?" << QString::fromUtf8("\xC3\xA9");
}

void TestQueryItems::itemsArriveUnchanged()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, term);
    QFETCH(QString, country);
    // A new server for each row; this test needs no account, so it stays clear of the shared one
    // and of whatever the other tests have written there.
    testsupport::LocalServer server;
    QVERIFY(server.ok());
    const QJsonObject answer = echo(server.siteAddress(), raw);
    const QJsonObject items = answer.value("query").toObject();
    QCOMPARE(items.value("term").toString(), term);
    QCOMPARE(answer.value("status").toInt(), 200);
    // The echoed raw query shows that the bytes went over the wire as the row has them. Without
    // this check a client that escaped the "?" before sending would let the decoded items pass,
    // and the row would no longer test an unencoded question mark. The rows are plain ASCII, so
    // reading them as Latin-1 loses nothing.
    QCOMPARE(answer.value("raw_query").toString(), QString::fromLatin1(raw));
    QCOMPARE(items.value("country").toString(), country);
}

namespace {

// An answer cut down to what the tests compare. A status of 0 means that no HTTP answer arrived in
// time. The body is an empty object when the answer has none, as with a 204, or when it is not a
// JSON object, so lookups in it give empty values and need no check first.
struct DemoAnswer {
    int status = 0;
    QJsonObject body;
};

// The demo account signed in on a stand-in at a fixed day, with the ids its questions name.
class DemoAccount {
public:
    // The steps build on each other. The token comes first because ask() sends it with each
    // request, and {analytics} must be in the table before the setup route is asked, since ask()
    // fills that placeholder from the same table. The list is created before its id is read, so
    // there is at least one to find. An answer without rows leaves an empty id instead of stopping
    // here; missingIds() reports it, and the tests check that before they ask anything.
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
        m_ids.insert(QStringLiteral("{thread}"), firstId(ask("GET", QStringLiteral("inbox/threads?status=all")).body[QLatin1String("threads")].toArray(), "id"));
        const QJsonArray steps = ask("GET", QStringLiteral("analytics/{analytics}/setup")).body[QLatin1String("setup")][QLatin1String("steps")].toArray();
        // Unlike the other entries this is no number: a setup step goes by its key, a text, which
        // the tables put inside JSON bodies as well as the others go into paths.
        m_ids.insert(QStringLiteral("{step}"), steps.isEmpty() ? QString() : steps[0][QLatin1String("key")].toString());
        ask("POST", QStringLiteral("keyword-lists"), R"({"name":"Checked","terms":"trail map","country":"us"})");
        m_ids.insert(QStringLiteral("{list}"), firstId(ask("GET", QStringLiteral("keyword-lists")).body[QLatin1String("lists")].toArray(), "id"));
        // An app of the developer's own account comes in the storefront of its primary language,
        // with keywords and live listings of its other languages: storefronts research does not
        // offer.
        ask("POST", QStringLiteral("apps/sync-owned"),
            R"({"country":"us","apps":[{"itunes_id":6459990001,"platform":"ios","name":"Mapa","country":"cz",)"
            R"("seed_keywords_by_country":{"at":["wanderkarte"]},"live_by_country":{"pt":{"title":"Mapa"}}}]})");
        // Indexing creates the entry with an empty text, so if no app in the "cz" storefront turns
        // up, missingIds() still names it. The reference points into the hash and is written to
        // inside the loop, so nothing may be inserted into m_ids while it is in use; ask() merely
        // reads the table.
        QString &czech = m_ids[QStringLiteral("{czech app}")];
        for (const QJsonValue app : ask("GET", QStringLiteral("apps")).body[QLatin1String("apps")].toArray())
            if (app[QLatin1String("country")].toString() == QLatin1String("cz"))
                czech = QString::number(app[QLatin1String("id")].toInteger());
    }

    // The ids the tables name ({app}, {analytics}, {inbox}, {thread}, {step}, {list}, {czech app}) not found.
    QString missingIds() const
    {
        QStringList missing;
        for (auto it = m_ids.constBegin(); it != m_ids.constEnd(); ++it)
            if (it.value().isEmpty())
                missing << it.key();
        return missing.join(QLatin1Char(' '));
    }
    // Replaces each known placeholder wherever it stands, in a path or a body. The braces belong
    // to the keys, so {app} does not match inside {czech app} and the order of the replacements
    // does not matter. Text around a placeholder stays: with an inbox id of 7, "0{inbox}" becomes
    // "07". A placeholder missing from the table, such as {view} or {made}, passes through
    // untouched, and the test that uses it must replace it before it calls ask().
    QString withIds(QString text) const
    {
        for (auto it = m_ids.constBegin(); it != m_ids.constEnd(); ++it)
            text.replace(it.key(), it.value());
        return text;
    }

    // Sends one request as the demo account and waits for the answer. Placeholders are filled in
    // here for path and body alike, so callers pass table rows as they are. An empty body means
    // that neither a body nor a content type is sent, which is how the GET and DELETE questions go
    // out. A refusal is an ordinary answer here: the caller reads the status, and a missing answer
    // shows as status 0.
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
        // A reply that has already finished will not signal again, and waiting for it would use up
        // the full thirty seconds.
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

// Built on the first call and shared by the tests from then on, so the account is seeded once per
// run. The first call has to come from inside a test: the account holds a network access manager,
// which needs the application object that the test main creates. A global variable would be built
// too early. Being shared, the account also carries the writes of earlier rows, which new rows
// have to allow for.
DemoAccount &demoAccount()
{
    static DemoAccount account;
    return account;
}

// The text a failed check prints: the status and the start of the JSON, cut at 300 characters to
// keep the log readable. The JSON is put in last, so a percent sign in it is not taken for a place
// marker of the format.
QString shown(const DemoAnswer &a)
{
    return QStringLiteral("%1 %2").arg(a.status).arg(QString::fromUtf8(QJsonDocument(a.body).toJson(QJsonDocument::Compact)).left(300));
}

} // namespace

// Each row is one request and the field its refusal must be filed under. The rows run in the order
// they are added, against the one shared account. Method and body need their QByteArray written
// out, as a bare literal would arrive as a QString; path and field are QString columns and take
// literals as they are.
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
    // With neither "itunes_id" nor "store_id" sent, there is no field of the request to blame, and
    // for an App Store lookup the refusal falls on "itunes_id".
    QTest::newRow("reverse lookup, no app") << get << "reverse-lookup?country=us&platform=ios" << none << "itunes_id";
    // A refusal names the field the request sent: an App Store app asked for by its number, a
    // Google Play app by its package name, an App Store app by "store_id" alone.
    QTest::newRow("reverse lookup, App Store number not a number") << get << "reverse-lookup?itunes_id=abc&country=us" << none << "itunes_id";
    // No platform is given here, and "abc" is still judged as an App Store number: a missing
    // platform reads as the App Store. The next rows lean on the same default when they leave the
    // platform out.
    QTest::newRow("reverse lookup, App Store app by its store id") << get << "reverse-lookup?store_id=abc&country=us" << none << "store_id";
    QTest::newRow("track, empty Play package") << post << "apps" << QByteArray(R"({"platform":"android","store_id":"","country":"us"})") << "store_id";
    QTest::newRow("track, App Store app by an empty store id") << post << "apps" << QByteArray(R"({"store_id":"","country":"us"})") << "store_id";
    // The digits would do, but they come as a JSON text. "itunes_id" has to be a JSON number,
    // while "store_id" is a text for either store.
    QTest::newRow("track, App Store number as a text") << post << "apps" << QByteArray(R"({"itunes_id":"1500047514","country":"us"})") << "itunes_id";
    QTest::newRow("competitor, empty Play package") << post << "apps/{app}/competitors" << QByteArray(R"({"platform":"android","store_id":""})") << "store_id";
    QTest::newRow("competitor, App Store number not a number") << post << "apps/{app}/competitors" << QByteArray(R"({"store_id":"abc"})") << "store_id";
    // A value of a closed list that is none of it, and a flag that is neither on nor off.
    QTest::newRow("conversations, status") << get << "inbox/threads?status=bogus" << none << "status";
    QTest::newRow("conversations, category") << get << "inbox/threads?category=bogus" << none << "category";
    QTest::newRow("conversations, needs reply neither on nor off") << get << "inbox/threads?needs_reply=yes" << none << "needs_reply";
    QTest::newRow("conversation status") << QByteArray("PATCH") << "inbox/threads/{thread}" << QByteArray(R"({"status":"closed"})") << "status";
    QTest::newRow("alert, kind") << post << "analytics/{analytics}/alerts" << QByteArray(R"({"event":"share_trail","kind":"rise","threshold_percent":25})") << "kind";
    QTest::newRow("compare, dimension") << get << "analytics/{analytics}/compare?dimension=device" << none << "dimension";
    QTest::newRow("inbox mode") << QByteArray("PATCH") << "inbox/inboxes/{inbox}" << QByteArray(R"({"mode":"silent"})") << "mode";
    // In a body an empty value is refused like an unknown one. That differs from the query items,
    // where an empty one stands for the route's default.
    QTest::newRow("inbox mode, empty") << QByteArray("PATCH") << "inbox/inboxes/{inbox}" << QByteArray(R"({"mode":""})") << "mode";
    QTest::newRow("owned apps, not a list") << post << "apps/sync-owned" << QByteArray(R"({"apps":5})") << "apps";
    QTest::newRow("listing versions, not a list") << QByteArray("PUT") << "apps/{app}/listing-versions" << QByteArray(R"({"versions":5})") << "versions";
    QTest::newRow("keyword history note, no term") << QByteArray("PUT") << "apps/{app}/keyword-history/note" << QByteArray(R"({"locale":"en-US"})") << "term";
    // A platform no store of the service is.
    QTest::newRow("research ranking, platform") << get << "keywords/competitors?term=habit%20tracker&country=us&platform=windows" << none << "platform";
    QTest::newRow("research resolve, platform") << post << "keywords/resolve" << QByteArray(R"({"terms":["habit tracker"],"country":"us","platform":"windows"})") << "platform";
    QTest::newRow("suggestions, platform") << get << "keywords/suggestions?term=habit&country=us&platform=windows" << none << "platform";
    QTest::newRow("reverse lookup, platform") << get << "reverse-lookup?itunes_id=6451000101&country=us&platform=windows" << none << "platform";
    // The route "apps" answers two questions: with a "q" item it searches the store, without one
    // it lists the tracked apps, as in the storefront row further down. Both readings need their
    // own rows, because each has its own values to check.
    QTest::newRow("store search, platform") << get << "apps?q=habit&country=us&platform=windows" << none << "platform";
    QTest::newRow("analytics funnel, platform") << get << "analytics/{analytics}/funnel?platform=windows" << none << "platform";
    QTest::newRow("analytics activity, platform") << get << "analytics/{analytics}/activity?platform=windows" << none << "platform";
    QTest::newRow("conversations, platform") << get << "inbox/threads?platform=windows" << none << "platform";
    // The store number is well formed in this row and the next, so the platform is the one thing
    // left to refuse. Rows that aim at one field keep the others good; otherwise the refusal could
    // come from elsewhere and still be a 422.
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
    // The fragment "owned" is left open after the app's name, so that a row can close it or add
    // members first. Here the body becomes an object with country "zz" and one app without a
    // storefront of its own. The plus binds tighter than the stream operator, so the three parts
    // are joined before they enter the row.
    QTest::newRow("owned apps import, country of the run") << post << "apps/sync-owned" << QByteArray(R"({"country":"zz",)") + owned + "}]}" << "country";
    // The key carries the place of the bad value in the list: the first app has index 0, hence
    // "apps.0.country". When the list itself is wrong, as in the row that sends 5 for it, the key
    // is plain "apps".
    QTest::newRow("owned apps import, an app's storefront") << post << "apps/sync-owned" << QByteArray(R"({"country":"us",)") + owned + R"(,"country":"usa"}]})"
                                                           << "apps.0.country";
    // The bad code is a key of the map, not a value, and the refusal names the map that holds it:
    // "apps.0.seed_keywords_by_country", without the code. The live listing row below expects the
    // same for an empty key.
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
    // Three letters instead of two: "usa" is wrong by its shape, while "zz" in the rows above has
    // the right shape and is no country. The two can fail in different parts of a check, so both
    // are asked.
    QTest::newRow("analytics paths, country") << get << "analytics/{analytics}/paths?country=usa" << none << "country";
    // A storefront left empty, or not a text, where a body names what is to be kept.
    QTest::newRow("track, empty storefront") << post << "apps" << QByteArray(R"({"itunes_id":5590001,"country":""})") << "country";
    // Blanks count as empty once the value is trimmed. A check that tested for an empty text
    // before trimming would let this one through as a storefront.
    QTest::newRow("track, blank storefront") << post << "apps" << QByteArray(R"({"itunes_id":5590001,"country":"  "})") << "country";
    QTest::newRow("track, storefront not a text") << post << "apps" << QByteArray(R"({"itunes_id":5590001,"country":5})") << "country";
    QTest::newRow("import of sample apps, empty storefront") << post << "apps/import-owned" << QByteArray(R"({"country":""})") << "country";
    QTest::newRow("research resolve, empty storefront") << post << "keywords/resolve"
                                                        << QByteArray(R"({"terms":["habit tracker"],"country":"","platform":"ios","log":true})") << "country";
    QTest::newRow("keyword list, empty storefront") << post << "keyword-lists" << QByteArray(R"({"name":"Empty","terms":"trail map","country":""})") << "country";
    QTest::newRow("keyword list terms, empty storefront") << post << "keyword-lists/{list}/keywords" << QByteArray(R"({"term":"trail map","country":""})")
                                                          << "country";
    QTest::newRow("keyword list terms, empty platform") << post << "keyword-lists/{list}/keywords"
                                                        << QByteArray(R"({"term":"trail map","country":"us","platform":""})") << "platform";
    QTest::newRow("tracked keywords, empty storefront") << post << "apps/{app}/keywords" << QByteArray(R"({"keywords":"trail map","country":""})") << "country";
    QTest::newRow("optimizer draft, empty storefront") << QByteArray("PUT") << "apps/{app}/optimize"
                                                       << QByteArray(R"({"meta_title":"A","meta_subtitle":"B","country":""})") << "country";
    // The country of the run is judged although the app in the list could be imported: a default
    // that applies to the whole import is not skipped because it was left empty.
    QTest::newRow("owned apps import, empty country of the run") << post << "apps/sync-owned" << QByteArray(R"({"country":"",)") + owned + "}]}" << "country";
    // A store's app named as that store does not name apps, however the platform is spelled: a
    // Google Play app by a number, an App Store app by a package name, a name with a line break.
    QTest::newRow("track, Play app by a number, padded platform") << post << "apps" << QByteArray(R"({"platform":" android","store_id":"12345","country":"us"})")
                                                                  << "store_id";
    // The mirror case of the row above it: a package name where the App Store wants a number. The
    // expected field is "store_id" and not "platform", which shows that the platform was read and
    // then chose the rule for the name.
    QTest::newRow("track, App Store app by a package name") << post << "apps" << QByteArray(R"({"platform":"ios","store_id":"com.example.padded","country":"us"})")
                                                            << "store_id";
    // The line break inside this raw literal is data: it is the last character of the package
    // name. Joining the two source lines would turn the row into a well-formed name and take away
    // what it tests.
    QTest::newRow("track, Play package with a final line feed") << post << "apps" << QByteArray(R"({"platform":"android","store_id":"com.example.nl
","country":"us"})")
                                                                << "store_id";
    // The request carries "itunes_id", yet the refusal is expected under "store_id": a Google Play
    // app is named by its package, so for that platform the number does not count as a name and
    // the package is what lacks. The blank after "android" must be trimmed before this choice is
    // made, or 98765 would be judged as an App Store number.
    QTest::newRow("competitor, Play app by a number, padded platform") << post << "apps/{app}/competitors"
                                                                       << QByteArray(R"({"platform":"android ","itunes_id":98765})") << "store_id";
    QTest::newRow("reverse lookup, Play app by a number") << get << "reverse-lookup?platform=android&store_id=12345&country=us" << none << "store_id";
    QTest::newRow("reverse lookup, Play app by a number, padded platform") << get << "reverse-lookup?platform=%20android&store_id=12345&country=us" << none
                                                                           << "store_id";
    QTest::newRow("deepen, Play app by a number") << post << "reverse-lookup/deepen" << QByteArray(R"({"platform":"android","store_id":"12345","country":"us"})")
                                                  << "store_id";
    // A number written otherwise than in digits alone: a final line feed, a sign, a space, a
    // leading zero, a NUL.
    QTest::newRow("conversations, offset with a final line feed") << get << "inbox/threads?offset=5%0A" << none << "offset";
    QTest::newRow("conversations, limit with a final line feed") << get << "inbox/threads?limit=5%0A" << none << "limit";
    // The plus is written as "%2B" because a bare one decodes to a space, which would make this
    // another case. Number parsers often accept a sign, so converting the text is not enough; its
    // characters have to be looked at too.
    QTest::newRow("conversations, offset with a plus") << get << "inbox/threads?offset=%2B5" << none << "offset";
    QTest::newRow("conversations, offset with a leading zero") << get << "inbox/threads?offset=05" << none << "offset";
    QTest::newRow("research ranking, offset with a final line feed") << get << "keywords/competitors?term=habit&country=us&offset=5%0A" << none << "offset";
    QTest::newRow("analytics apps, offset with a final line feed") << get << "analytics/apps?offset=5%0A" << none << "offset";
    QTest::newRow("analytics options, default days with a final line feed") << get << "analytics/{analytics}/options?default_days=30%0A" << none
                                                                           << "default_days";
    // An inbox id written otherwise than in digits alone is no id: refused with a message, not
    // answered as an inbox that no longer exists.
    for (const char *inbox : {"%20{inbox}", "%2B{inbox}", "0{inbox}", "{inbox}%00", "{inbox}%0A", "{inbox}.0", "abc"})
        QTest::addRow("conversations, inbox %s", inbox) << get << QStringLiteral("inbox/threads?limit=50&inbox=%1").arg(QLatin1String(inbox)) << none << "inbox";
    // A query item given twice: the check and the route could read different ones.
    QTest::newRow("analytics funnel, country given twice") << get << "analytics/{analytics}/funnel?country=us&country=zz" << none << "country";
    // Both items say "ios", so nothing hangs on which one is read, and the request is refused all
    // the same. The rule is about the repetition and not about the two values disagreeing.
    QTest::newRow("analytics funnel, platform given twice") << get << "analytics/{analytics}/funnel?platform=ios&platform=ios" << none << "platform";
    QTest::newRow("tracked apps, storefront given twice") << get << "apps?country=us&country=de" << none << "country";
    // The first value is good and the second is not. A check that looks at the first while the
    // route reads the last would let -5 through; the reverse order of reading would hide nothing,
    // which is why the good one comes first.
    QTest::newRow("conversations, offset given twice") << get << "inbox/threads?offset=0&offset=-5" << none << "offset";
    QTest::newRow("reverse lookup, store given twice") << get << "reverse-lookup?itunes_id=6451000101&itunes_id=1&country=us" << none << "itunes_id";
    // A period's default outside the history the service keeps.
    for (const char *days : {"0", "401", "-30", "1e18", "thirty", "30.5"})
        QTest::addRow("analytics options, default of %s days", days) << get << QStringLiteral("analytics/{analytics}/options?default_days=%1").arg(days) << none
                                                                    << "default_days";
    // A page outside the list.
    QTest::newRow("conversations, negative offset") << get << "inbox/threads?offset=-5" << none << "offset";
    QTest::newRow("conversations, offset not a number") << get << "inbox/threads?offset=five" << none << "offset";
    // The page length has a floor and a ceiling. Zero is refused here and 1000 in the next row,
    // while other tables ask for 50 and 100 and get their answer, so the ceiling lies from 100 up
    // to below 1000.
    QTest::newRow("conversations, empty page") << get << "inbox/threads?limit=0" << none << "limit";
    QTest::newRow("conversations, page too long") << get << "inbox/threads?limit=1000" << none << "limit";
    QTest::newRow("research ranking, negative offset") << get << "keywords/competitors?term=habit&country=us&offset=-1" << none << "offset";
    QTest::newRow("analytics apps, negative offset") << get << "analytics/apps?offset=-1" << none << "offset";
    // An id of nothing.
    QTest::newRow("conversations, inbox of nothing") << get << "inbox/threads?inbox=999999" << none << "";
    // "all" cannot be an id, so this is a refusal of the value with its field (422). The row
    // before it sends 999999, which is written as an id should be but belongs to no inbox; that
    // one is a 404 with a message and no field, marked by the empty last column.
    QTest::newRow("conversations, inbox not a number") << get << "inbox/threads?inbox=all" << none << "inbox";
    // An address of this machine or of a private network, however it is written.
    for (const char *url : {"https://localhost./x", "https://LOCALHOST/x", "https://hooks.localhost./x", "https://127.0.0.1./x",
                            "https://2130706433/x", "https://[::ffff:127.0.0.1]/x", "https://[::ffff:10.0.0.1]/x", "https://0.0.0.1/x"})
        QTest::addRow("webhook %s", url) << QByteArray("PATCH") << "inbox/inboxes/{inbox}" << QByteArray(R"({"webhook_url":")") + url + "\"}"
                                        << "webhook_url";
    // Every address the special-purpose registries keep from the public internet: IPv4 held in
    // an IPv6 address (compatible, NAT64, 6to4), multicast, benchmarking, protocol assignments,
    // documentation, reserved, broadcast, and IPv6's own.
    for (const char *url : {"https://[::127.0.0.1]/x", "https://[64:ff9b::7f00:1]/x", "https://[64:ff9b::10.1.2.3]/x", "https://[2002:7f00:1::1]/x",
                            "https://224.0.0.1/x", "https://239.255.255.250/x", "https://198.18.0.1/x", "https://198.19.255.1/x", "https://192.0.0.1/x",
                            "https://192.0.2.1/x", "https://198.51.100.7/x", "https://203.0.113.9/x", "https://192.88.99.1/x", "https://240.0.0.1/x",
                            "https://255.255.255.255/x", "https://100.64.0.1/x", "https://169.254.169.254/x", "https://0x7f000001/x",
                            "https://[::]/x", "https://[::1]/x", "https://[fe80::1]/x", "https://[fec0::1]/x", "https://[fd00::1]/x", "https://[ff02::1]/x",
                            "https://[100::1]/x", "https://[2001::1]/x", "https://[2001:db8::1]/x", "https://[3fff::1]/x", "https://[5f00::1]/x"})
        QTest::addRow("webhook %s", url) << QByteArray("PATCH") << "inbox/inboxes/{inbox}" << QByteArray(R"({"webhook_url":")") + url + "\"}"
                                        << "webhook_url";
    // Text that must not be kept: NUL and other controls, marks that reorder text.
    QTest::newRow("view name, NUL") << post << "analytics/{analytics}/views" << QByteArray(R"({"name":"Sign\u0000ups","kind":"trend"})") << "name";
    // In a raw literal the escape stays six plain characters, and the server's JSON reader turns
    // it into the mark. This keeps invisible characters out of the source. For the rows with an
    // escaped zero it is also needed to send them whole: a real NUL would end the C string, and
    // QByteArray would take the body up to that point.
    QTest::newRow("view name, bidi override") << post << "analytics/{analytics}/views" << QByteArray(R"({"name":"Sign \u202Espu","kind":"trend"})") << "name";
    // {view} is not among the account's ids. The test makes a saved view for this row just before
    // the request and puts its id into the path, so the name is refused on a view that does exist.
    QTest::newRow("renamed view, NUL") << QByteArray("PATCH") << "analytics/{analytics}/views/{view}" << QByteArray(R"({"name":"Sign\u0000ups"})") << "name";
    // The placeholder sits inside the JSON: ask() puts the key of a real setup step there, so the
    // step is known and the label alone can be refused. The index in "steps.0.label" is the step's
    // place in this request's list.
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
    // Invisible format characters, as e-mail addresses refuse them: the text would read as one
    // without them.
    QTest::newRow("view name, zero-width space") << post << "analytics/{analytics}/views" << QByteArray(R"({"name":"Sign\u200Bups","kind":"trend"})") << "name";
    // Here the mark stands at the very start of the name, where a reader might drop it as a byte
    // order mark of the text. It has to be refused there as well as in the middle of a word, which
    // the keyword list row below covers.
    QTest::newRow("renamed view, byte order mark") << QByteArray("PATCH") << "analytics/{analytics}/views/{view}" << QByteArray(R"({"name":"\uFEFFSign-ups"})")
                                                   << "name";
    QTest::newRow("keyword list terms, byte order mark") << post << "keyword-lists" << QByteArray(R"({"name":"Ideas","terms":"trail\uFEFFmap","country":"us"})")
                                                         << "terms";
    QTest::newRow("keyword list name, soft hyphen") << post << "keyword-lists" << QByteArray(R"({"name":"Ide\u00ADas","terms":"trail map","country":"us"})")
                                                    << "name";
    QTest::newRow("renamed keyword list, word joiner") << QByteArray("PATCH") << "keyword-lists/{list}" << QByteArray(R"({"name":"Trail\u2060s"})") << "name";
    QTest::newRow("keyword list row, zero-width space") << post << "keyword-lists/{list}/keywords" << QByteArray(R"({"term":"trail\u200Bmap","country":"us"})")
                                                        << "term";
    QTest::newRow("tracked keywords, soft hyphen") << post << "apps/{app}/keywords" << QByteArray(R"({"keywords":"trail\u00ADmap","country":"us"})") << "keywords";
    QTest::newRow("setup step label, zero-width space") << QByteArray("PATCH") << "analytics/{analytics}/settings"
                                                        << QByteArray(R"({"steps":[{"key":"{step}","label":"Wel\u200Bcome"}]})") << "steps.0.label";
    // The surrogate pair stands for U+E0041, one of the tag characters. They have a use in flag
    // emoji, after a black flag; a table further down has such a flag as an accepted name. In this
    // message the tag follows a plain space and is refused, so the check has to look at what comes
    // before it.
    QTest::newRow("support message, a tag outside a flag") << post << "support" << QByteArray(R"({"message":"Help \udb40\udc41","page_url":"/"})") << "message";
    QTest::newRow("review request message, override") << QByteArray("PATCH") << "inbox/inboxes/{inbox}"
                                                      << QByteArray(R"({"review_request_message":"Rate \u202Eus"})") << "review_request_message";
    // A number out of its range.
    QTest::newRow("view period, 1e18 days") << post << "analytics/{analytics}/views" << QByteArray(R"({"name":"Long","kind":"trend","period_days":1e18})") << "period_days";
    QTest::newRow("view period, no days") << post << "analytics/{analytics}/views" << QByteArray(R"({"name":"Short","kind":"trend","period_days":0})") << "period_days";
    QTest::newRow("view period, half a day") << post << "analytics/{analytics}/views" << QByteArray(R"({"name":"Half","kind":"trend","period_days":2.5})") << "period_days";
    QTest::newRow("track, store number 1e18") << post << "apps" << QByteArray(R"({"itunes_id":1e18,"country":"us"})") << "itunes_id";
    QTest::newRow("competitor, negative store number") << post << "apps/{app}/competitors" << QByteArray(R"({"itunes_id":-4})") << "itunes_id";
    QTest::newRow("deepen, fractional store number") << post << "reverse-lookup/deepen" << QByteArray(R"({"itunes_id":1.5,"country":"us"})") << "itunes_id";
    // The name is good, so the refusal must come from the period: a change is held to the same
    // range as the creation of a view.
    QTest::newRow("renamed view, 1e18 days") << QByteArray("PATCH") << "analytics/{analytics}/views/{view}" << QByteArray(R"({"name":"Long","period_days":1e18})") << "period_days";
    // A Google Play app named as no Play app is: by a number.
    QTest::newRow("track, Google Play app by a number") << post << "apps" << QByteArray(R"({"platform":"android","store_id":"6452000003","country":"us"})") << "store_id";
    // The same rule as for a tracked app, asked of the competitor route. Here the number comes as
    // a text under "store_id", whereas the padded row further up sends it as "itunes_id"; both end
    // up filed under "store_id".
    QTest::newRow("competitor, Google Play app by a number") << post << "apps/{app}/competitors"
                                                             << QByteArray(R"({"platform":"android","store_id":"6452000003"})") << "store_id";
    // An address that passes for the demo account's.
    const QByteArray account(R"({"name":"D","device_name":"Desk","password":"secret-pass-1","password_confirmation":"secret-pass-1","terms":true,"email":)");
    // The fragment "account" ends after the key of the address, and each row adds the value and
    // the closing brace. The rest of the registration is complete and valid, so nothing but the
    // address can be at fault. In this row one letter of an otherwise Latin name is Cyrillic.
    QTest::newRow("register, Cyrillic e") << post << "auth/register" << account + R"("d\u0435mo@quenmoor.test"})" << "email";
    QTest::newRow("register, Greek omicrons") << post << "auth/register" << account + R"("demo@quenm\u03bf\u03bfr.test"})" << "email";
    // Mixing alphabets is not the sign to go by here: the four letters before the "@" are all
    // Cyrillic, and together they look like the Latin word "cape". The accepted table holds a
    // Cyrillic name that does not read as Latin, so refusing the whole alphabet would be wrong
    // too.
    QTest::newRow("register, Cyrillic look-alikes only") << post << "auth/register" << account + R"("\u0441\u0430\u0440\u0435@quenmoor.test"})" << "email";
}

// Sends the row's request and demands one of two refusals. An empty field asks for a 404 with a
// message. Otherwise the answer must be a 422 that has a summary and at least one text under that
// very field; a 422 for some other field fails the row, which is what keeps the rows honest about
// the value they test.
void TestQueryItems::unanswerableQuestionsAreRefused()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, field);
    DemoAccount &demo = demoAccount();
    QVERIFY2(demo.missingIds().isEmpty(), qPrintable(demo.missingIds()));
    // The path is this row's own copy, so replacing the placeholder changes nothing in the table.
    // The counter goes up with each row that needs a view and names the event kept_1, kept_2 and
    // so on, which makes the definitions differ although the name stays "Kept". The answer has to
    // be 201: a report that existed before would not count as made.
    if (path.contains(QLatin1String("{view}"))) {
        // A report of its own for each row: the same report is saved once.
        static int kept = 0;
        const DemoAnswer made = demo.ask("POST", QStringLiteral("analytics/{analytics}/views"),
                                         QByteArray(R"({"name":"Kept","kind":"funnel","definition":{"window":"7d","steps":[{"event":"kept_)")
                                             + QByteArray::number(++kept) + R"("}]}})");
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
    // The field is looked up as one literal key, dots included: "steps.0.label" is a member name
    // of "errors", not a path to walk. A field that is not there gives an empty list, so the check
    // fails without a special case.
    QVERIFY2(a.status == 422 && !message.isEmpty() && !messages.isEmpty() && !messages.first().toString().isEmpty(), qPrintable(shown(a)));
}

// The other side of the refusals: spellings and edge values that must keep working. Some rows
// change the shared account, so their order counts, and a row that moves something has to be
// followed by one that moves it back.
void TestQueryItems::valuesTheClientSendsAreAnswered_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    const QByteArray none;
    const QByteArray get("GET"), post("POST");
    // The platforms' raw values, and a platform as a store's answer may spell it.
    for (const QString platform : {"ios", "android", "mac", "IOS"}) {
        // QString::arg() fills the lowest-numbered marker, and "%20" in the term looks like marker
        // 20. With one argument "%1" is taken and the escape survives. A second chained arg()
        // would put its text where "%20" stands.
        QTest::addRow("research ranking, %s", qPrintable(platform))
            << get << QStringLiteral("keywords/competitors?term=habit%20tracker&country=us&platform=%1&offset=0").arg(platform) << none;
        // An App Store id, or the Mac App Store's for the Mac (the Apple stores share one id space).
        const QString itunesId = platform == QLatin1String("mac") ? QStringLiteral("6451000104") : QStringLiteral("6451000101");
        // The address carries both names of an app, a number and a package, so one format serves
        // all the platforms: Google Play can read "store_id" and the Apple stores "itunes_id". The
        // two arguments go in by number, platform first, although the id stands first in the text.
        QTest::addRow("reverse lookup, %s", qPrintable(platform))
            << get << QStringLiteral("reverse-lookup?itunes_id=%2&store_id=com.example.trail&country=us&platform=%1").arg(platform, itunesId) << none;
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
    // Undoes the row before it. The app is shared, and without this it would stay in the "nl"
    // storefront for the tests that follow.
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
    // "at" is a storefront research does not offer; it is known here because the constructor's
    // import brought a seed keyword for it. In the next row "PT" is known through the live listing
    // of the same import and is sent in capitals. Dropping either from that import would turn its
    // row into a refusal.
    QTest::newRow("own app's keyword market, optimizer") << get << "apps/{czech app}/optimize?country=at" << none;
    QTest::newRow("own app's listing market, optimizer analysis") << get << "apps/{czech app}/optimize/analyze?country=PT&meta_title=Mapa" << none;
    QTest::newRow("resolve") << post << "keywords/resolve" << QByteArray(R"({"terms":["habit tracker"],"country":"US","platform":"ios"})");
    // A filter value that matches nothing keeps its honest (empty) answer.
    QTest::newRow("analytics funnel, a country without installs") << get << "analytics/{analytics}/funnel?country=is" << none;
    QTest::newRow("analytics funnel, a version no longer listed") << get << "analytics/{analytics}/funnel?version=0.0.1" << none;
    QTest::newRow("conversations, the first page") << get << "inbox/threads?limit=50" << none;
    QTest::newRow("conversations, a later page") << get << "inbox/threads?limit=50&offset=50&status=all" << none;
    // Conversations have platform names of their own: "macos" here and "web" in the next row,
    // where the store routes are asked for "mac". A single shared list of platforms would have to
    // hold both sets.
    QTest::newRow("conversations, one inbox") << get << "inbox/threads?limit=50&inbox={inbox}&platform=macos" << none;
    QTest::newRow("conversations, a platform without any") << get << "inbox/threads?limit=50&platform=web" << none;
    QTest::newRow("webhook, a public name") << QByteArray("PATCH") << "inbox/inboxes/{inbox}" << QByteArray(R"({"webhook_url":"https://hooks.example.com/x"})");
    for (const char *url : {"https://93.184.215.14/x", "https://[2606:4700:4700::1111]/x", "https://[64:ff9b::5db8:d70e]/x", "https://[2002:5db8:d70e::1]/x"})
        QTest::addRow("webhook, public %s", url) << QByteArray("PATCH") << "inbox/inboxes/{inbox}" << QByteArray(R"({"webhook_url":")") + url + "\"}";
    // Names keep the marks their scripts and emoji need (a right-to-left name, joiners).
    QTest::newRow("view of 30 days") << post << "analytics/{analytics}/views"
                                     << QByteArray(R"({"name":"Sign-ups \u2014 \u0645\u0631\u062d\u0628\u0627","kind":"trend","definition":{"event":"sign_up"},"period_days":30})");
    // 400 days is accepted here, and 401 is refused as a default period in the other table, so the
    // upper edge is included.
    QTest::newRow("view of the whole history") << post << "analytics/{analytics}/views" << QByteArray(R"({"name":"All","kind":"trend","definition":{"event":"app_open"},"period_days":400})");
    // The three people of this emoji are held together by zero-width joiners (U+200D). The Persian
    // name below needs the non-joiner (U+200C). Both are invisible, like the zero-width space that
    // names are refused for, so a filter by "invisible" alone would damage correct text.
    QTest::newRow("view without a period") << post << "analytics/{analytics}/views"
                                           << QByteArray(R"({"name":"Family \ud83d\udc68\u200d\ud83d\udc69\u200d\ud83d\udc67","kind":"trend","definition":{"event":"share_trail"}})");
    QTest::newRow("view, a Persian name with its joiner") << post << "analytics/{analytics}/views"
                                                         << QByteArray(R"({"name":"\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645","kind":"trend","definition":{"event":"purchase"}})");
    // A black flag followed by tag characters for g, b, e, n, g and the closing tag. These come
    // from the same block as the tag that the support message is refused for; what makes them
    // acceptable is the flag in front.
    QTest::newRow("keyword list, a flag of its tags") << post << "keyword-lists"
                                                      << QByteArray(R"({"name":"\ud83c\udff4\udb40\udc67\udb40\udc62\udb40\udc65\udb40\udc6e\udb40\udc67\udb40\udc7f trails",)"
                                                                    R"("terms":"trail map","country":"gb"})");
    // Spellings of a value the check reads as the value: padded, in capitals, left empty for the
    // route's default.
    QTest::newRow("track, padded Play platform and storefront") << post << "apps"
                                                                << QByteArray(R"({"platform":"android ","store_id":"com.example.spelled","country":" GB"})");
    // An empty storefront in a query is the same as none and gets the route's default. The same
    // empty value in a body is refused, because there it would be kept.
    QTest::newRow("ranking keywords, empty storefront") << get << "apps/{app}/ranking-keywords?country=" << none;
    QTest::newRow("conversations, empty platform") << get << "inbox/threads?platform=" << none;
    QTest::newRow("register, a Cyrillic address") << post << "auth/register"
                                                  << QByteArray(R"({"name":"D","device_name":"Desk","password":"secret-pass-1","password_confirmation":"secret-pass-1","terms":true,)"
                                                                R"("email":"\u0434\u0435\u043c\u043e@quenmoor.test"})");
}

// Checks the status alone: 200 for an answer, 201 where something was made. What a write really
// kept is the business of aValueIsKeptAsItWasChecked(), and whether two spellings get the same
// answer that of spellingsOfOneValueAnswerAlike().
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

// Compares whole bodies, so a country echoed back in the letters of the request would fail as
// surely as different figures. The lower-case answer must be 200 first, as two refusals could be
// equal as well.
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
    // Asks for a positive number of installs in the first step. If the filter matched nothing for
    // either spelling, both bodies would be equal and the loop above would have passed.
    QVERIFY2(!stages.isEmpty() && stages.first()[QLatin1String("installs")].toDouble() > 0, qPrintable(shown(upper)));
}

// Spellings of one value read as the value the check accepted: each pair of questions answers
// alike (a padded platform or storefront, either case, an empty item for the route's default).
void TestQueryItems::spellingsOfOneValueAnswerAlike_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("spelled");
    // Both arguments are given in one call, which fills the markers in a single pass and does not
    // look for markers inside the inserted text. The spelled values contain escapes such as "%20",
    // so with chained calls they would become part of the text that the next call searches.
    const QString lookup = QStringLiteral("reverse-lookup?itunes_id=6451000101&store_id=com.example.trail&country=%1&platform=%2");
    QTest::newRow("reverse lookup, padded platform") << lookup.arg("us", "android") << lookup.arg("us", "%20android");
    const QString macLookup = QStringLiteral("reverse-lookup?itunes_id=6451000104&country=%1&platform=%2");
    QTest::newRow("reverse lookup, platform in capitals and padded") << macLookup.arg("us", "mac") << macLookup.arg("us", "MAC%20");
    QTest::newRow("reverse lookup, padded storefront") << lookup.arg("de", "ios") << lookup.arg("%20de", "ios");
    // Fixes the default as well as the reading: an empty storefront has to answer as "us" does,
    // not merely as some storefront.
    QTest::newRow("reverse lookup, empty storefront") << lookup.arg("us", "ios") << lookup.arg("", "ios");
    const QString suggestions = QStringLiteral("keywords/suggestions?term=habit&country=%1&platform=%2");
    QTest::newRow("suggestions, padded storefront") << suggestions.arg("de", "ios") << suggestions.arg("%20de", "ios");
    QTest::newRow("suggestions, padded platform") << suggestions.arg("de", "android") << suggestions.arg("de", "android%20");
    const QString search = QStringLiteral("apps?q=habit&country=%1&platform=%2");
    QTest::newRow("store search, padded storefront") << search.arg("de", "ios") << search.arg("%20de", "ios");
    QTest::newRow("store search, padded platform") << search.arg("us", "android") << search.arg("us", "%20Android");
    // This format holds a "%20" of its own next to its two markers. The call with two arguments
    // fills the two lowest numbers, 1 and 2, and leaves the escape in the term alone.
    const QString ranking = QStringLiteral("keywords/competitors?term=habit%20tracker&country=%1&platform=%2");
    QTest::newRow("research ranking, padded platform") << ranking.arg("us", "android") << ranking.arg("us", "%20ANDROID");
    QTest::newRow("research ranking, padded storefront") << ranking.arg("gb", "ios") << ranking.arg("GB%20", "ios");
    QTest::newRow("ranking keywords, empty storefront") << "apps/{app}/ranking-keywords" << "apps/{app}/ranking-keywords?country=";
    QTest::newRow("ranking keywords, padded storefront") << "apps/{app}/ranking-keywords?country=us" << "apps/{app}/ranking-keywords?country=%20US";
    QTest::newRow("optimizer, empty storefront") << "apps/{app}/optimize" << "apps/{app}/optimize?country=";
    QTest::newRow("conversations, platform in capitals") << "inbox/threads?limit=50&status=all&platform=ios"
                                                         << "inbox/threads?limit=50&status=all&platform=IOS";
    QTest::newRow("conversations, padded platform") << "inbox/threads?limit=50&status=all&platform=ios" << "inbox/threads?limit=50&status=all&platform=%20ios";
    // Every value of a closed list reads in any case and padded, as the platforms do; a flag by
    // one rule; an empty item is the default.
    const QString threads = QStringLiteral("inbox/threads?limit=50&%1");
    QTest::newRow("conversations, status in capitals") << threads.arg("status=all") << threads.arg("status=ALL");
    QTest::newRow("conversations, padded status") << threads.arg("status=resolved") << threads.arg("status=%20Resolved");
    // An empty status means the open conversations, not all of them. This is why other rows, which
    // want to see the rest too, say "status=all" outright.
    QTest::newRow("conversations, empty status") << threads.arg("status=open") << threads.arg("status=");
    QTest::newRow("conversations, category in capitals") << threads.arg("status=all&category=bug") << threads.arg("status=all&category=BUG%20");
    QTest::newRow("conversations, needs reply as true") << threads.arg("status=all&needs_reply=1") << threads.arg("status=all&needs_reply=true");
    QTest::newRow("conversations, padded needs reply") << threads.arg("status=all&needs_reply=1") << threads.arg("status=all&needs_reply=%201");
    // Switched off, the flag is the same as not sent: it lifts the restriction and does not ask
    // for the conversations that need no reply.
    QTest::newRow("conversations, needs reply off") << threads.arg("status=all") << threads.arg("status=all&needs_reply=FALSE");
    QTest::newRow("conversations, empty inbox") << threads.arg("status=all") << threads.arg("status=all&inbox=");
    QTest::newRow("compare, dimension in capitals") << "analytics/{analytics}/compare?dimension=variant" << "analytics/{analytics}/compare?dimension=%20Variant";
    // The escapes are square brackets: the items read steps[0][event] and steps[1][event]. This
    // row is written out without arg(), which would take the digits after the percent signs for
    // markers. The window differs in case and nothing else.
    QTest::newRow("custom funnel, window in capitals") << "analytics/{analytics}/custom-funnel?window=1d&steps%5B0%5D%5Bevent%5D=app_open&steps%5B1%5D%5Bevent%5D=purchase"
                                                       << "analytics/{analytics}/custom-funnel?window=1D&steps%5B0%5D%5Bevent%5D=app_open&steps%5B1%5D%5Bevent%5D=purchase";
    QTest::newRow("app page, device in capitals") << "apps/{app}?device=mobile" << "apps/{app}?device=MOBILE";
    QTest::newRow("app page, empty device") << "apps/{app}" << "apps/{app}?device=";
    QTest::newRow("analytics funnel, padded country") << "analytics/{analytics}/funnel?country=us" << "analytics/{analytics}/funnel?country=%20US";
    QTest::newRow("analytics funnel, padded platform") << "analytics/{analytics}/funnel?platform=ios" << "analytics/{analytics}/funnel?platform=iOS%20";
}

// Asks the two spellings one after the other, with no write between them, so any difference comes
// from the spelling. The plain one must be 200 before they are compared; without that, a pair
// refused in the same words would pass.
void TestQueryItems::spellingsOfOneValueAnswerAlike()
{
    QFETCH(QString, plain);
    QFETCH(QString, spelled);
    DemoAccount &demo = demoAccount();
    QVERIFY2(demo.missingIds().isEmpty(), qPrintable(demo.missingIds()));
    const DemoAnswer a = demo.ask("GET", plain);
    const DemoAnswer b = demo.ask("GET", spelled);
    QVERIFY2(a.status == 200, qPrintable(shown(a)));
    QVERIFY2(b.status == a.status && b.body == a.body, qPrintable(plain + QLatin1Char(' ') + shown(a) + QLatin1Char('\n') + spelled + QLatin1Char(' ') + shown(b)));
}

// Every value an analytics report is narrowed by or asked about reads as the gate's check
// accepted it, trimmed: padded, it answers as it does plain (the filters' echo included). The
// values are those the app's filter options offer.
void TestQueryItems::analyticsFilterValuesReadTrimmed_data()
{
    QTest::addColumn<QString>("route");  // {version}, {experiment}, {variant}, {other variant}, {uprop}, {uval}, {event}: the options' values
    QTest::newRow("funnel, version") << "analytics/{analytics}/funnel?version={version}";
    QTest::newRow("funnel, experiment and arm") << "analytics/{analytics}/funnel?experiment={experiment}&variant={variant}";
    QTest::newRow("events, user property") << "analytics/{analytics}/events?uprop={uprop}&uval={uval}";
    QTest::newRow("events, breakdown of an event") << "analytics/{analytics}/events?event={event}";
    QTest::newRow("activity, did an event") << "analytics/{analytics}/activity?did={event}";
    QTest::newRow("retention, didn't do an event") << "analytics/{analytics}/retention?didnt={event}";
    QTest::newRow("paywall, version") << "analytics/{analytics}/paywall?version={version}";
    QTest::newRow("compare, the arms") << "analytics/{analytics}/compare?dimension=variant&experiment={experiment}&a={variant}&b={other variant}";
    QTest::newRow("custom funnel, a step's event") << "analytics/{analytics}/custom-funnel?steps%5B0%5D%5Bevent%5D=app_open&steps%5B1%5D%5Bevent%5D={event}";
    QTest::newRow("paths, from an event") << "analytics/{analytics}/paths?event={event}";
}

// Reads the filter values the app offers, builds the address twice and compares the answers.
// Values taken from the options make the filters match something; invented ones could give the
// same empty answer either way.
void TestQueryItems::analyticsFilterValuesReadTrimmed()
{
    QFETCH(QString, route);
    DemoAccount &demo = demoAccount();
    QVERIFY2(demo.missingIds().isEmpty(), qPrintable(demo.missingIds()));
    const DemoAnswer options = demo.ask("GET", QStringLiteral("analytics/{analytics}/options"));
    QVERIFY2(options.status == 200, qPrintable(shown(options)));
    const QJsonObject filters = options.body[QLatin1String("filters")].toObject();
    const QJsonObject experiment = filters[QLatin1String("experiments")][0].toObject();
    const QJsonObject property = options.body[QLatin1String("segment")][QLatin1String("user_props")][0].toObject();
    // Built for every row, whether or not its route needs all the values. A lookup that finds
    // nothing gives an empty text here and is no failure yet; the compare row is the one that
    // needs a second variant.
    const QHash<QString, QString> values{{QStringLiteral("{version}"), filters[QLatin1String("versions")][0][QLatin1String("value")].toString()},
                                         {QStringLiteral("{experiment}"), experiment[QLatin1String("experiment")].toString()},
                                         {QStringLiteral("{variant}"), experiment[QLatin1String("variants")][0][QLatin1String("value")].toString()},
                                         {QStringLiteral("{other variant}"), experiment[QLatin1String("variants")][1][QLatin1String("value")].toString()},
                                         {QStringLiteral("{uprop}"), property[QLatin1String("key")].toString()},
                                         {QStringLiteral("{uval}"), property[QLatin1String("values")][0][QLatin1String("value")].toString()},
                                         {QStringLiteral("{event}"), QStringLiteral("purchase")}};
    QString plain = route, padded = route;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (!route.contains(it.key()))
            continue;
        // Only values this route uses are demanded, since the others were skipped above. An empty
        // one would leave the plain address with an empty item, which stands for the default, and
        // the comparison would no longer be about the value.
        QVERIFY2(!it.value().isEmpty(), qPrintable(it.key()));
        plain.replace(it.key(), it.value());
        // The text is inserted with replace(), so percent signs are plain text here. A version
        // 1.4, say, goes into the padded address as "%201.4%20" and reaches the server with a
        // blank on either side.
        padded.replace(it.key(), QStringLiteral("%20") + it.value() + QStringLiteral("%20"));
    }
    const DemoAnswer a = demo.ask("GET", plain);
    const DemoAnswer b = demo.ask("GET", padded);
    QVERIFY2(a.status == 200, qPrintable(plain + u' ' + shown(a)));
    QVERIFY2(b.status == a.status && b.body == a.body, qPrintable(plain + u' ' + shown(a) + u'\n' + padded + u' ' + shown(b)));
}

namespace {
// The value at a dotted path of an object ("keyword.term").
QJsonValue queryItemsAt(const QJsonObject &o, const QString &path)
{
    QJsonValue v = o;
    for (const QString &key : path.split(QLatin1Char('.')))
        v = v.toObject().value(key);
    return v;
}
} // namespace

// A write keeps a value as its check accepted it: the row it made reads back with the platform and
// the storefront trimmed and in lower case, whatever spelling the request used.
void TestQueryItems::aValueIsKeptAsItWasChecked_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("read");   // the route showing what was kept; {made} is the id the write answered
    QTest::addColumn<QString>("rows");   // the list of the read's answer holding it
    QTest::addColumn<QString>("match");  // "path=value": the row the write made
    QTest::addColumn<QJsonObject>("kept");
    const QByteArray post("POST");
    // A null country leaves the member out of the expectation. The competitor rows use this: they
    // send no storefront and compare the platform alone.
    const auto kept = [](const char *platform, const char *country) {
        QJsonObject o{{QStringLiteral("platform"), QLatin1String(platform)}};
        if (country)
            o.insert(QStringLiteral("country"), QLatin1String(country));
        return o;
    };
    QTest::newRow("tracked app, padded Play platform") << post << "apps" << QByteArray(R"({"platform":"android ","store_id":"com.example.padded","country":" DE"})")
                                                      << "apps" << "apps" << "store_id=com.example.padded" << kept("android", "de");
    // The app is sent by number under "itunes_id" and found again under "store_id", where the
    // match compares it as text.
    QTest::newRow("tracked app, Mac platform in capitals") << post << "apps" << QByteArray(R"({"itunes_id":1599000001,"platform":"Mac ","country":"US"})")
                                                          << "apps" << "apps" << "store_id=1599000001" << kept("mac", "us");
    QTest::newRow("competitor, Play platform in capitals") << post << "apps/{app}/competitors" << QByteArray(R"({"platform":"ANDROID","store_id":"com.example.rival"})")
                                                          << "apps/{app}" << "competitors" << "store_id=com.example.rival" << kept("android", nullptr);
    QTest::newRow("competitor, padded App Store platform") << post << "apps/{app}/competitors" << QByteArray(R"({"platform":" ios","itunes_id":1599000002})")
                                                          << "apps/{app}" << "competitors" << "store_id=1599000002" << kept("ios", nullptr);
    // The new list's id is unknown until the write has answered, so the read uses {made}, which
    // the test fills in. The term is nested in each row of the list, hence the dotted match.
    QTest::newRow("keyword list, padded storefront and platform") << post << "keyword-lists"
                                                                 << QByteArray(R"({"name":"Padded","terms":"padded trail","country":" GB","platform":"ANDROID "})")
                                                                 << "keyword-lists/{made}" << "keywords" << "keyword.term=padded trail" << kept("android", "gb");
    QTest::newRow("keyword list row, padded storefront and platform") << post << "keyword-lists/{list}/keywords"
                                                                     << QByteArray(R"({"term":"padded map","country":" NL ","platform":" Mac"})")
                                                                     << "keyword-lists/{list}" << "keywords" << "keyword.term=padded map" << kept("mac", "nl");
    QTest::newRow("alert, kind in capitals") << post << "analytics/{analytics}/alerts" << QByteArray(R"({"event":"share_trail","kind":" DROP","threshold_percent":25})")
                                            << "analytics/{analytics}/alerts" << "alerts" << "event=share_trail" << QJsonObject{{QStringLiteral("kind"), QStringLiteral("drop")}};
    // The read has to ask for all statuses: the default shows the open conversations, and the one
    // just resolved would be missing from it. Its id comes from the account, so the placeholder in
    // the match is filled by the test.
    QTest::newRow("conversation status in capitals") << QByteArray("PATCH") << "inbox/threads/{thread}" << QByteArray(R"({"status":"Resolved "})")
                                                    << "inbox/threads?status=all&limit=100" << "threads" << "id={thread}"
                                                    << QJsonObject{{QStringLiteral("status"), QStringLiteral("resolved")}};
    // The request's "log" flag makes the search show up among the recent ones. That list is where
    // the stored platform and storefront can be read back.
    QTest::newRow("research log, padded storefront and platform") << post << "keywords/resolve"
                                                                 << QByteArray(R"({"terms":["padded search"],"country":" GB ","platform":" android","log":true})")
                                                                 << "keywords" << "recent_searches" << "term=padded search" << kept("android", "gb");
}

// Sends the write, reads the list that should show it, finds the row and compares the expected
// members with it exactly. An answer that echoes the right value is not enough; the value has to
// come back from a separate request.
void TestQueryItems::aValueIsKeptAsItWasChecked()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QString, read);
    QFETCH(QString, rows);
    QFETCH(QString, match);
    QFETCH(QJsonObject, kept);
    DemoAccount &demo = demoAccount();
    QVERIFY2(demo.missingIds().isEmpty(), qPrintable(demo.missingIds()));
    const DemoAnswer made = demo.ask(method, path, body);
    QVERIFY2(made.status == 200 || made.status == 201, qPrintable(shown(made)));
    const QJsonValue madeId = queryItemsAt(made.body, QStringLiteral("list.id"));
    // For the rows without a new list, "list.id" is undefined and gives 0. That does no harm,
    // because {made} does not occur in their read route.
    read.replace(QLatin1String("{made}"), QString::number(madeId.toInteger()));
    const DemoAnswer shownAfter = demo.ask("GET", read);
    const QString matchPath = match.section(QLatin1Char('='), 0, 0);
    // The text is split at the first "=": what stands before it is the path, and all the rest is
    // the value, even if it contains another "=". The value may hold a placeholder, as in
    // "id={thread}".
    const QString matchValue = demo.withIds(match.section(QLatin1Char('='), 1));
    QJsonObject row;
    for (const QJsonValue r : shownAfter.body.value(rows).toArray())
        if (queryItemsAt(r.toObject(), matchPath).toVariant().toString() == matchValue)
            row = r.toObject();
    // Without this check an absent row would show up as a wrong value in the loop below. Failing
    // here prints the read's answer instead, which shows what the list did hold.
    QVERIFY2(!row.isEmpty(), qPrintable(read + QLatin1Char(' ') + shown(shownAfter)));
    for (auto it = kept.constBegin(); it != kept.constEnd(); ++it)
        QVERIFY2(row.value(it.key()) == it.value(),
                 qPrintable(it.key() + QStringLiteral(": ") + QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact))));
}

// One list of storefronts: every route that offers storefronts offers the same ones, the app page's
// keywords are tracked in each and the optimizer names a market by it.
void TestQueryItems::everyRouteOffersTheSameStorefronts()
{
    DemoAccount &demo = demoAccount();
    QVERIFY2(demo.missingIds().isEmpty(), qPrintable(demo.missingIds()));
    const QJsonArray offered = demo.ask("GET", QStringLiteral("keywords")).body.value(QLatin1String("storefronts")).toArray();
    // Guards the comparisons below: if the member were missing, each route would give an empty
    // list, and empty lists are equal.
    QVERIFY2(offered.size() >= 20, qPrintable(QString::number(offered.size())));
    for (const QString route : {"apps", "keyword-lists", "dashboard", "apps/{app}"}) {
        const DemoAnswer a = demo.ask("GET", route);
        // Equal as JSON arrays, so the order, the names and any other member must agree and not
        // just the set of codes.
        QVERIFY2(a.body.value(QLatin1String("storefronts")).toArray() == offered, qPrintable(route + QLatin1Char(' ') + shown(a)));
    }
    QStringList refused;
    for (const QJsonValue storefront : offered) {
        const QString code = storefront[QLatin1String("code")].toString();
        // Apart from testing each storefront, this leaves the app with a tracked keyword in all of
        // them. The check of the optimizer's markets at the end of this test depends on that.
        const DemoAnswer a = demo.ask("POST", QStringLiteral("apps/{app}/keywords"), QStringLiteral(R"({"keywords":"field guide","country":"%1"})").arg(code).toUtf8());
        // Refusals are collected rather than failing at once, so one run names all the storefronts
        // that do not work.
        if (a.status != 200)
            refused << code + QLatin1Char(' ') + shown(a);
    }
    QVERIFY2(refused.isEmpty(), qPrintable(refused.join(QLatin1Char('\n'))));
    // Keywords read from App Store Connect are tracked in every storefront offered, and only there
    // (or where the account already tracks).
    const DemoAnswer synced = demo.ask("POST", QStringLiteral("apps/{app}/sync-keywords"),
                                       R"({"seed_keywords_by_country":{"nl":["wandelkaart"],"se":["vandringskarta"],"xk":["harta"]}})");
    // The request holds three keywords in three storefronts. "nl" and "se" are counted; "xk" is
    // neither offered nor tracked by the account and is left out without failing the request,
    // which gives "2 keywords across 2 storefronts".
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
        // A market may also be a storefront that is not offered. It then has no name in the list,
        // and its code in capitals is expected in place of one.
        QVERIFY2(market[QLatin1String("name")].toString() == names.value(code, code.toUpper()), qPrintable(shown(optimizer)));
    }
    // Checked in one direction: each storefront offered must be among the markets, as the keywords
    // tracked above put it there. Markets beyond those are allowed.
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
    // The list must be made while the app is still tracked: "fi" is accepted because of that app.
    // The term is a single one, so the list has exactly one row to look for later.
    const DemoAnswer made = demo.ask("POST", QStringLiteral("keyword-lists"), R"({"name":"Finnish","terms":"retkikartta","country":"fi"})");
    QVERIFY2(made.status == 201, qPrintable(shown(made)));
    const QString list = QString::number(made.body[QLatin1String("list")][QLatin1String("id")].toInteger());
    // From here on the app no longer vouches for the storefront. What is left to do so is the list
    // row itself.
    QVERIFY2(demo.ask("DELETE", QStringLiteral("apps/") + app).status == 200, "the app stays tracked");
    const QJsonArray rows = demo.ask("GET", QStringLiteral("keyword-lists/") + list).body[QLatin1String("keywords")].toArray();
    // The row must survive the removal of the app. The check also covers the next step, which
    // reads the first row and would otherwise send a keyword id of 0.
    QCOMPARE(rows.size(), 1);
    // Removing the row names its storefront and platform in the query, so the request passes the
    // same check as other questions. If that check asked the tracked apps alone, "fi" would be
    // refused and the row could not be removed any more.
    const DemoAnswer removed = demo.ask("DELETE", QStringLiteral("keyword-lists/%1/keywords/%2?country=fi&platform=ios")
                                                      .arg(list, QString::number(rows[0][QLatin1String("keyword")][QLatin1String("id")].toInteger())));
    QVERIFY2(removed.status == 204, qPrintable(shown(removed)));
    // The 204 carries no body to judge by, so the list is read again to see that the row has gone.
    QVERIFY(demo.ask("GET", QStringLiteral("keyword-lists/") + list).body[QLatin1String("keywords")].toArray().isEmpty());
}

// Creates a main with a core application, so the test runs without a display; the network classes
// need no more than its event loop. The class is declared in this source file and not in a header,
// which is why the generated moc file has to be included after it.
QTEST_GUILESS_MAIN(TestQueryItems)
#include "tst_query_items.moc"
