/*
 * Asks an in-process server for its JSON answers over HTTP as one signed-in demo user, and keeps
 * each GET answer under its exact path, so figures from different routes can be compared. The
 * constructor fixes the clock or the day, then seeds the account, and only then reads today.
 * walk() brackets its requests with two digests of the database, which shows what mere reading
 * changed. Research results and whole rankings sit in caches of their own on top of post() and
 * get(), so after a write forget() has to empty all of them together. The free functions turn the
 * violations found into test rows, warnings and failure texts.
 */
#include "support/RouteWalk.h"

#include "core/Api.h"
#include "routes/AnalyticsStore.h"
#include "routes/AppDetail.h"
#include "routes/Auth.h"
#include "routes/StoreDay.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <mutex>

namespace testsupport {

namespace {

// The key of both the research and the ranking cache, such as "ios|us|trail map". The term is
// lower-cased, so "Trail Map" and "trail map" share an entry; country and platform count as
// written.
QString researchKey(const QString &term, const QString &country, const QString &platform)
{
    return platform + QLatin1Char('|') + country + QLatin1Char('|') + term.toLower();
}

// Escapes a value for a query string: "a&b" becomes "a%26b", where a bare ampersand would end the
// parameter. get() reads its path as already encoded, so values with free text must pass through
// here first.
QString encoded(const QString &text)
{
    return QString::fromUtf8(QUrl::toPercentEncoding(text));
}

} // namespace

void bothDaysRows()
{
    QTest::addColumn<bool>("realToday");
    QTest::newRow("a fixed day") << false;
    QTest::newRow("the real today") << true;
}

// With 45 violations this prints 40, then "... and 5 more", and returns "45 violations (listed
// above)". The empty text for an empty list lets a caller compare the result with an empty string.
QString violationsShown(const QStringList &violations)
{
    for (const QString &v : violations.mid(0, 40))
        qWarning().noquote() << v;
    if (violations.size() > 40)
        qWarning().noquote() << QStringLiteral("... and %1 more").arg(violations.size() - 40);
    return violations.isEmpty() ? QString() : QStringLiteral("%1 violations (listed above)").arg(violations.size());
}

QString answerText(const QJsonValue &v)
{
    if (v.isUndefined() || v.isNull())
        return QStringLiteral("none");
    if (v.isString())
        return v.toString();
    // QJsonDocument takes only an array or an object at its top, so the value is wrapped in an
    // array and the brackets are cut off again: 5 is written as "[5]", chopped to "[5" and
    // returned as "5".
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).chopped(1).mid(1);
}

QByteArray seedDemoAccount(standin::Api &api, const std::optional<QDate> &day)
{
    if (day)
        api.setSetting(QStringLiteral("analytics.today"), day->toString(Qt::ISODate));
    // Research answers at once with its settled figures.
    for (const char *key : {"keywords.pending_ms", "keywords.estimate_ms", "appdetail.pending_ms"})
        api.setSetting(QString::fromLatin1(key), QStringLiteral("0"));
    // Taken after the settings are written and held to the end, over finding or creating the
    // account, issuing the token and seeding.
    std::lock_guard guard(api.lock());
    // A data folder asked before already holds the account.
    qint64 user = 0;
    // Looking the account up by email makes a second call on the same data reuse its id instead of
    // creating the user twice; the token is issued anew either way.
    if (const auto known = api.db().one(QStringLiteral("SELECT id FROM users WHERE email = ?"), {QString::fromLatin1(standin::demoEmail)})) {
        user = known->value(QStringLiteral("id")).toLongLong();
    } else {
        standin::NewUser demo;
        demo.name = QStringLiteral("Demo");
        demo.email = QString::fromLatin1(standin::demoEmail);
        demo.password = QStringLiteral("secret-pass-1");
        demo.onboarded = true;
        demo.emailVerified = true;
        user = standin::createUser(api, demo);
    }
    const QByteArray token = api.issueToken(user).toUtf8();
    // As the server's start seeds the demo account: its tracked apps, then its analytics.
    standin::ensureDemoTrackedApps(api);
    standin::ensureDemoAnalytics(api);
    return token;
}

QByteArray seedDemoAccount(standin::Api &api, bool realToday)
{
    // The cast gives both branches of the conditional one type, since std::nullopt and a QDate
    // have none in common.
    return seedDemoAccount(api, realToday ? std::nullopt : std::optional<QDate>(QDate(2024, 3, 10)));
}

RouteWalk::RouteWalk(bool realToday) : RouteWalk(QString(), realToday ? std::nullopt : std::optional<QDate>(QDate(2024, 3, 10))) {}

RouteWalk::RouteWalk(const QString &dataDir, const std::optional<QDate> &day) : m_realToday(!day), m_server(dataDir)
{
    auto &api = m_server.server().api();
    // The real today is the instant the walk starts, for the whole walk: every route answers at
    // that one now (a walk that began before midnight or the store's check reads one day).
    if (!day)
        api.setSetting(QStringLiteral("clock.now"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    // Comes after the clock is set, so that the demo data is seeded at the same instant the routes
    // later answer at. The call takes and releases the api's lock itself, which is why the guard
    // below starts only afterwards.
    m_token = seedDemoAccount(api, day);
    std::lock_guard guard(api.lock());
    m_today = standin::analyticsToday(api);
}

QDateTime RouteWalk::clock()
{
    return api().now();
}

QDate RouteWalk::storeToday()
{
    auto &api = m_server.server().api();
    std::lock_guard guard(api.lock());
    return standin::storeToday(api);
}

// Takes the api's lock itself, so call it without holding it. Two states of a table are equal when
// the row count and the digest agree; the digest also catches an update that leaves the count as
// it was.
QHash<QString, RouteWalk::TableState> RouteWalk::tables()
{
    auto &api = m_server.server().api();
    std::lock_guard guard(api.lock());
    QHash<QString, TableState> out;
    for (const standin::Row &t : api.db().query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
        const QString name = t.value(QStringLiteral("name")).toString();
        // Each row as text, the rows in order of that text: the digest reads the values alone.
        QStringList rows;
        // The table name is quoted because a name cannot be bound as a parameter and might be an
        // SQL keyword.
        for (const standin::Row &r : api.db().query(QStringLiteral("SELECT * FROM \"%1\"").arg(name))) {
            QStringList cells;
            for (auto it = r.constBegin(); it != r.constEnd(); ++it)
                cells << it.key() + QLatin1Char('=') + (it.value().isNull() ? QStringLiteral("NULL") : it.value().toString());
            // Cells are joined by one control character and rows by another, so that text moving
            // from one cell or row to the next changes the digest.
            rows << cells.join(QChar(0x1f));
        }
        // SQLite promises no row order without ORDER BY; sorting keeps a mere change of order from
        // looking like a change of data.
        rows.sort();
        out.insert(name, {qint64(rows.size()), QCryptographicHash::hash(rows.join(QChar(0x1e)).toUtf8(), QCryptographicHash::Sha256).toHex()});
    }
    return out;
}

QJsonObject RouteWalk::answerOf(QNetworkReply *reply, const QString &path)
{
    // The spy exists before the check, and a reply already finished is not waited for: its signal
    // would not come again and the wait would last the full minute.
    QSignalSpy spy(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        spy.wait(60000);
    // A reply that got no HTTP response has no such attribute, which reads as 0, so a timeout is
    // listed as "answered 0".
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonObject json = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    if (status != 200 && status != 201) {
        m_failures.append(QStringLiteral("%1 answered %2").arg(path).arg(status));
        return {};
    }
    return json;
}

// The cache key is the path's exact text: the same parameters in another order are a second
// request. A failed request is kept too, as an empty object, so it is not repeated until
// askAgain() or forget().
QJsonObject RouteWalk::get(const QString &path)
{
    if (const auto it = m_answers.constFind(path); it != m_answers.constEnd())
        return *it;
    QNetworkRequest req(QUrl::fromEncoded((m_server.siteAddress() + QStringLiteral("/api/v1/") + path).toUtf8()));
    req.setRawHeader("Authorization", "Bearer " + m_token);
    req.setTransferTimeout(60000);
    // The clock is read just before sending and again after the answer is in, so the two times
    // enclose the moment the route computed its figures.
    m_askedAt.insert(path, clock());
    const QJsonObject json = answerOf(m_nam.get(req), path);
    m_answeredAt.insert(path, clock());
    m_answers.insert(path, json);
    // After askAgain() the path is still listed, so it keeps its first place and appears once.
    if (!m_order.contains(path))
        m_order.append(path);
    return json;
}

// Drops the answer and both its times but nothing derived from it: a ranking already assembled
// from this path stays as it was.
QJsonObject RouteWalk::askAgain(const QString &path)
{
    m_answers.remove(path);
    m_askedAt.remove(path);
    m_answeredAt.remove(path);
    return get(path);
}

// Not cached: each call sends the request again. A failure is listed under the bare path, without
// the body.
QJsonObject RouteWalk::post(const QString &path, const QJsonObject &body)
{
    QNetworkRequest req(QUrl::fromEncoded((m_server.siteAddress() + QStringLiteral("/api/v1/") + path).toUtf8()));
    req.setRawHeader("Authorization", "Bearer " + m_token);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    req.setTransferTimeout(60000);
    return answerOf(m_nam.post(req, QJsonDocument(body).toJson(QJsonDocument::Compact)), path);
}

// Unlike post() it reports the status as it came, 0 when no response arrived, so a test can expect
// a refusal. Answers kept by get() are not renewed by it; call forget() before reading what the
// write changed.
RouteWalk::Written RouteWalk::write(const QByteArray &method, const QString &path, const QJsonObject &body)
{
    QNetworkRequest req(QUrl::fromEncoded((m_server.siteAddress() + QStringLiteral("/api/v1/") + path).toUtf8()));
    req.setRawHeader("Authorization", "Bearer " + m_token);
    req.setRawHeader("Accept", "application/json");
    req.setTransferTimeout(60000);
    QByteArray payload;
    if (!body.isEmpty()) {
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    }
    QNetworkReply *reply = m_nam.sendCustomRequest(req, method, payload);
    QSignalSpy spy(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        spy.wait(60000);
    Written out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QJsonDocument::fromJson(reply->readAll()).object()};
    reply->deleteLater();
    return out;
}

// Research and rankings go along with the answers, or they would still show figures from before a
// write. The failures, the day, the session and the table states stay.
void RouteWalk::forget()
{
    m_answers.clear();
    m_askedAt.clear();
    m_answeredAt.clear();
    m_order.clear();
    m_research.clear();
    m_rankings.clear();
}

QString RouteWalk::rankingKeywordsPath(const QJsonObject &trackedApp) const
{
    return QStringLiteral("apps/%1/ranking-keywords?country=%2")
        .arg(trackedApp[QLatin1String("id")].toInteger())
        .arg(trackedApp[QLatin1String("country")].toString());
}

QString RouteWalk::reverseLookupPath(const QJsonObject &trackedApp) const
{
    // The platform decides the name of the id parameter: store_id for android, itunes_id for every
    // other value. All four values are filled in by one arg() call, so that an escape such as %20
    // in the encoded id is not taken for a place marker.
    const QString platform = trackedApp[QLatin1String("platform")].toString();
    return QStringLiteral("reverse-lookup?%1=%2&country=%3&platform=%4")
        .arg(platform == QLatin1String("android") ? QStringLiteral("store_id") : QStringLiteral("itunes_id"),
             encoded(trackedApp[QLatin1String("store_id")].toString()), trackedApp[QLatin1String("country")].toString(), platform);
}

QString RouteWalk::periodQuery()
{
    // Both ends count, hence 29 and not 30: for 2024-03-10 it gives from=2024-02-10&to=2024-03-10,
    // which is 30 days.
    return QStringLiteral("from=%1&to=%2").arg(today().addDays(-29).toString(Qt::ISODate), today().toString(Qt::ISODate));
}

void RouteWalk::walk()
{
    // Must stay ahead of the first request, as the second reading must follow the last; otherwise
    // a row written by a GET would escape the comparison.
    m_tablesBefore = tables();
    // The Overview, the apps and the feedback inbox.
    get(QStringLiteral("dashboard"));
    get(QStringLiteral("inbox/inboxes"));
    get(QStringLiteral("inbox/unread-count"));
    get(QStringLiteral("inbox/setup"));
    for (const QJsonValue &l : get(QStringLiteral("keyword-lists"))[QLatin1String("lists")].toArray())
        get(QStringLiteral("keyword-lists/%1").arg(l[QLatin1String("id")].toInteger()));
    // Every tracked app's page and tabs.
    for (const QJsonValue &a : trackedApps()) {
        const QJsonObject app = a.toObject();
        const qint64 id = app[QLatin1String("id")].toInteger();
        page(id);
        get(rankingKeywordsPath(app));
        get(reverseLookupPath(app));
        get(QStringLiteral("apps/%1/optimize").arg(id));
        if (app[QLatin1String("platform")].toString() != QLatin1String("android"))
            get(QStringLiteral("apps/%1/keyword-history").arg(id));
    }
    // The analytics home and every page of each analytics app.
    const QString period = periodQuery();
    for (const QJsonValue &a : analyticsApps()) {
        const qint64 id = a[QLatin1String("id")].toInteger();
        const QString base = QStringLiteral("analytics/%1/").arg(id);
        for (const QString &route : {QStringLiteral("header"), QStringLiteral("setup"), QStringLiteral("views"), QStringLiteral("retention")})
            get(base + route);
        // These routes take the report period. One that already has a query gets it after "&", the
        // others after "?": "funnel?from=..." but "compare?dimension=variant&from=...".
        for (const QString &route : {QStringLiteral("funnel"), QStringLiteral("activity"), QStringLiteral("events"), QStringLiteral("events/adoption"),
                                     QStringLiteral("paywall"), QStringLiteral("paths"), QStringLiteral("options"),
                                     QStringLiteral("events/prop-trend?event=share_trail&prop=target"), QStringLiteral("compare?dimension=variant"),
                                     QStringLiteral("compare?dimension=version"), QStringLiteral("compare?dimension=platform")})
            get(base + route + (route.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + period);
        get(base + QStringLiteral("alerts"));
        for (const QJsonValue &v : get(base + QStringLiteral("views"))[QLatin1String("views")].toArray())
            get(base + QStringLiteral("views/%1/card").arg(v[QLatin1String("id")].toInteger()));
        // Users and the pages of its first installs, then Live.
        const QJsonArray installs = get(base + QStringLiteral("installs"))[QLatin1String("installs")].toArray();
        for (qsizetype i = 0; i < std::min<qsizetype>(3, installs.size()); ++i)
            get(base + QStringLiteral("installs/%1").arg(installs[i][QLatin1String("id")].toInteger()));
        get(base + QStringLiteral("live"));
    }
    // The feedback inbox's conversations and a few of them (read ones: opening an unread one is
    // what marks it read).
    int opened = 0;
    // The counter goes up only for read threads, because the unread test comes first and cuts the
    // condition short; so at most four are opened, however many unread ones lie between.
    for (const QJsonValue &t : get(QStringLiteral("inbox/threads?status=all&limit=100"))[QLatin1String("threads")].toArray())
        if (!t[QLatin1String("unread")].toBool() && opened++ < 4)
            get(QStringLiteral("inbox/threads/%1").arg(t[QLatin1String("id")].toInteger()));
    m_tablesAfter = tables();
}

// Terms already kept are skipped and repeats differing only in case are asked once. Batches hold
// up to 100 terms, so 250 new ones make three requests of 100, 100 and 50.
void RouteWalk::researchAll(const QStringList &terms, const QString &country, const QString &platform)
{
    QStringList asked;
    for (const QString &t : terms)
        if (!m_research.contains(researchKey(t, country, platform)) && !asked.contains(t.toLower()))
            asked.append(t.toLower());
    for (qsizetype i = 0; i < asked.size(); i += 100) {
        const QJsonObject body{{QStringLiteral("terms"), QJsonArray::fromStringList(asked.mid(i, 100))},
                               {QStringLiteral("country"), country},
                               {QStringLiteral("platform"), platform}};
        // Results are filed under the term the answer names, not by their position in the batch. A
        // term the answer leaves out is not stored, so research() gives an empty object for it and
        // asks again next time.
        for (const QJsonValue &r : post(QStringLiteral("keywords/resolve"), body)[QLatin1String("results")].toArray())
            m_research.insert(researchKey(r[QLatin1String("keyword")][QLatin1String("term")].toString(), country, platform), r.toObject());
    }
}

QJsonObject RouteWalk::research(const QString &term, const QString &country, const QString &platform)
{
    const QString key = researchKey(term, country, platform);
    if (!m_research.contains(key))
        researchAll({term}, country, platform);
    return m_research.value(key);
}

// Joins the pages of 30 until one says there are no more, with 100 pages (offsets 0 to 2970) as
// the limit. A page that failed reads as an empty object and ends the loop as well; what was
// gathered by then is kept as the ranking.
QJsonArray RouteWalk::ranking(const QString &term, const QString &country, const QString &platform)
{
    const QString key = researchKey(term, country, platform);
    if (const auto it = m_rankings.constFind(key); it != m_rankings.constEnd())
        return *it;
    QJsonArray out;
    for (int offset = 0; offset < 3000; offset += 30) {
        const QJsonObject page = get(QStringLiteral("keywords/competitors?term=%1&country=%2&platform=%3&offset=%4")
                                         .arg(encoded(term), country, platform)
                                         .arg(offset));
        for (const QJsonValue &a : page[QLatin1String("competitors")].toArray())
            out.append(a);
        if (!page[QLatin1String("has_more")].toBool())
            break;
    }
    m_rankings.insert(key, out);
    return out;
}

// The place is the index plus one, so the first entry gives 1. Should an id be listed twice, the
// better place counts.
std::optional<int> RouteWalk::placeOf(const QString &storeId, const QString &term, const QString &country, const QString &platform)
{
    const QJsonArray list = ranking(term, country, platform);
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i][QLatin1String("store_id")].toString() == storeId)
            return int(i) + 1;
    return std::nullopt;
}

// The slot is 1 for the real today and 0 for the fixed day. Later rows get the same walk,
// including whatever an earlier row asked of it or changed in it.
RouteWalk &RouteWalks::of(bool realToday)
{
    auto &walk = m_walks[realToday ? 1 : 0];
    if (!walk) {
        walk = std::make_unique<RouteWalk>(realToday);
        walk->walk();
    }
    return *walk;
}

// Destroys both walks with their servers, so a reference obtained from of() must not be used
// afterwards; the next of() builds and walks a new one.
void RouteWalks::reset()
{
    m_walks[0].reset();
    m_walks[1].reset();
}

void addRelationRows(const QStringList &names)
{
    QTest::addColumn<int>("relation");
    QTest::addColumn<bool>("realToday");
    // The day is the outer loop, so every relation runs at the fixed day before the first at the
    // real one. Two names give the rows 0 false, 1 false, 0 true, 1 true.
    for (const bool real : {false, true})
        for (qsizetype i = 0; i < names.size(); ++i)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(names[i], real ? QStringLiteral("the real today") : QStringLiteral("a fixed day"))))
                << int(i) << real;
}

// Gives a text even for an empty list ("0 violations (listed above)"), so the caller decides on
// the list itself whether the test failed. In violationsShown() the empty text carries that
// answer.
QByteArray reportViolations(const QStringList &violations)
{
    // The violations as warnings above the failure, 60 of them at most.
    QStringList shown = violations.mid(0, 60);
    if (violations.size() > shown.size())
        shown << QStringLiteral("... and %1 more").arg(violations.size() - shown.size());
    for (const QString &v : std::as_const(shown))
        qWarning().noquote() << v;
    return QStringLiteral("%1 violations (listed above)").arg(violations.size()).toUtf8();
}

} // namespace testsupport
