// The stand-in server's keyword resolve route, answered in process: every term once in the order
// first given with stable ids, a 52-week trend ending this week, terms staying pending while new,
// and the recent searches a logged resolve leaves (the newest twenty, each term once).
#include "core/Api.h"
#include "routes/Auth.h"
#include "routes/StoreDay.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>

namespace {

// Keeps a server and one signed-in account together and feeds requests straight to Api::dispatch,
// so no network traffic or waiting is involved. The constructor makes the account and token;
// call() builds each request by hand, and resolve() and recentSearches() are thin layers over it
// that pick one array out of the answer. Tests steer whether terms count as computed through
// setPendingMs, which takes the Api lock for the write and drops it before the next dispatch.
// Every test, and every data row, starts a Session of its own, so ids and recent searches do not
// carry over.
struct Session {
    testsupport::LocalServer server;
    QByteArray token;

    Session()
    {
        standin::Api &api = server.server().api();
        std::lock_guard guard(api.lock());
        const qint64 user = standin::createUser(api, {QStringLiteral("User"), QStringLiteral("r@example.test"), QStringLiteral("secret-pass-1")});
        token = api.issueToken(user).toUtf8();
    }

    void setPendingMs(int ms)
    {
        standin::Api &api = server.server().api();
        std::lock_guard guard(api.lock());
        api.setSetting(QStringLiteral("keywords.pending_ms"), QString::number(ms));
    }

    // Any status but 200 is just logged, and the parsed body is returned all the same. The array
    // lookups in the callers then come out empty, so a failed request surfaces as a failed
    // comparison with the warning beside it.
    QJsonObject call(const QByteArray &method, const QByteArray &path, const QJsonObject &body = {})
    {
        standin::Request request;
        request.method = method;
        request.target = "/api/v1/" + path;
        request.headers = {{"authorization", "Bearer " + token}, {"accept", "application/json"}};
        if (!body.isEmpty()) {
            request.headers.append(std::pair<QByteArray, QByteArray>("content-type", "application/json"));
            request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        const standin::Reply reply = server.server().api().dispatch(request);
        if (reply.status != 200)
            qWarning("%s %s: %d %s", method.constData(), path.constData(), reply.status, reply.body.constData());
        return QJsonDocument::fromJson(reply.body).object();
    }

    // Pending terms are absent from the returned array, so it can be shorter than the terms sent.
    QJsonArray resolve(const QStringList &terms, bool log = false, const QString &platform = QStringLiteral("ios"))
    {
        return call("POST", "keywords/resolve",
                    {{"terms", QJsonArray::fromStringList(terms)}, {"country", "us"}, {"platform", platform}, {"log", log}})
            .value(QStringLiteral("results"))
            .toArray();
    }

    QStringList recentSearches()
    {
        QStringList out;
        for (const QJsonValue &v : call("GET", "keywords").value(QStringLiteral("recent_searches")).toArray())
            out.append(v.toObject().value(QStringLiteral("term")).toString());
        return out;
    }
};

QStringList resolveRouteTermsOf(const QJsonArray &results)
{
    QStringList out;
    for (const QJsonValue &v : results)
        out.append(v.toObject().value(QStringLiteral("keyword")).toObject().value(QStringLiteral("term")).toString());
    return out;
}

// Both ends are included: 6 to 25 gives twenty entries.
QStringList numbered(const QString &stem, int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out.append(stem + QString::number(i));
    return out;
}

// Takes its list by value, so the copy is turned round and the caller's list stays as it was.
QStringList reversed(QStringList list)
{
    std::reverse(list.begin(), list.end());
    return list;
}

} // namespace

class TestKeywordResolveRoute : public QObject {
    Q_OBJECT
private slots:
    void eachTermOnceInOrderWithStableIds()
    {
        Session s;
        s.setPendingMs(0);
        const QJsonArray first = s.resolve({QStringLiteral("Beta"), QStringLiteral("alpha"), QStringLiteral(" beta "), QString(),
                                            QStringLiteral("Gamma")});
        // Five inputs give three results: " beta " is trimmed and matches "Beta" in lower case,
        // and the empty term is dropped. The first mention sets the place, so beta stays ahead of
        // alpha.
        QCOMPARE(resolveRouteTermsOf(first), (QStringList{QStringLiteral("beta"), QStringLiteral("alpha"), QStringLiteral("gamma")}));

        // Known and new terms mixed: the known keep their ids, the new get ids of their own.
        const QJsonArray second = s.resolve({QStringLiteral("delta"), QStringLiteral("ALPHA"), QStringLiteral("beta")});
        QCOMPARE(resolveRouteTermsOf(second), (QStringList{QStringLiteral("delta"), QStringLiteral("alpha"), QStringLiteral("beta")}));
        const auto idOf = [](const QJsonArray &results, int i) {
            return results.at(i).toObject().value(QStringLiteral("keyword")).toObject().value(QStringLiteral("id")).toInteger();
        };
        // alpha is at 1 in both answers, while beta moved from 0 to 2; ids must follow the term
        // and not its position.
        QCOMPARE(idOf(second, 1), idOf(first, 1));
        QCOMPARE(idOf(second, 2), idOf(first, 0));
        QSet<qint64> ids;
        for (const QJsonArray &a : {first, second})
            for (int i = 0; i < a.size(); ++i)
                ids.insert(idOf(a, i));
        // Three results in each answer make six ids, of which alpha and beta are shared, leaving
        // four. A delta that reused gamma's id would give three.
        QCOMPARE(ids.size(), 4);

        // The trend covers 52 weeks, Mondays, the last one the week of the store's day.
        const QDate today = standin::storeToday(s.server.server().api());
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so a Wednesday goes back 2 days, a
        // Sunday 6 and a Monday none.
        const QString thisMonday = today.addDays(1 - today.dayOfWeek()).toString(Qt::ISODate);
        for (const QJsonValue &v : first) {
            const QJsonArray trend = v.toObject().value(QStringLiteral("popularity_trend")).toArray();
            // Results marked below_floor are left out of the trend checks.
            if (v.toObject().value(QStringLiteral("popularity_source")).toString() == QLatin1String("below_floor"))
                continue;
            // 52 weekly points have 51 gaps between them, so the first lies 357 days before the
            // last.
            QCOMPARE(trend.size(), 52);
            QCOMPARE(trend.last().toObject().value(QStringLiteral("week")).toString(), thisMonday);
            QCOMPARE(QDate::fromString(trend.first().toObject().value(QStringLiteral("week")).toString(), Qt::ISODate).daysTo(
                         QDate::fromString(thisMonday, Qt::ISODate)),
                     51 * 7);
        }
    }

    void newTermsStayPendingWhileComputing()
    {
        Session s;
        s.setPendingMs(600000);
        // Pending terms are left out of the results altogether, not returned with a flag, so two
        // new terms give an empty array.
        QVERIFY(s.resolve({QStringLiteral("fresh"), QStringLiteral("newer")}).isEmpty());
        s.setPendingMs(0);
        // The second request names the same terms once the wait is zero, and both now come back.
        QCOMPARE(resolveRouteTermsOf(s.resolve({QStringLiteral("fresh"), QStringLiteral("newer")})).size(), 2);
    }

    void loggedTermsBecomeTheNewestRecentSearches_data()
    {
        QTest::addColumn<QStringList>("before");  // logged first, one request each
        QTest::addColumn<QStringList>("logged");  // then in one request
        QTest::addColumn<QStringList>("recent");  // newest first
        // "Keep Me" matches the earlier "keep me" regardless of case: the old entry goes, and the
        // new one takes its place in the order with the spelling just typed.
        QTest::newRow("a few, one already searched")
            << QStringList{QStringLiteral("old one"), QStringLiteral("keep me")}
            << QStringList{QStringLiteral("first"), QStringLiteral("Keep Me"), QStringLiteral("last")}
            << QStringList{QStringLiteral("last"), QStringLiteral("Keep Me"), QStringLiteral("first"), QStringLiteral("old one")};
        // Of the 25 different terms the newest twenty are 25 down to 6, which pushes out terms 1
        // to 5 and "old one". The second "term 24" does not move ahead of "term 25", so within one
        // request the first mention counts.
        QTest::newRow("more than twenty, with a repeat")
            << QStringList{QStringLiteral("old one"), QStringLiteral("term 3")}
            << (numbered(QStringLiteral("term "), 1, 25) << QStringLiteral("term 24"))
            << reversed(numbered(QStringLiteral("term "), 6, 25));
        // A logged request with no terms must leave the earlier searches as they were.
        QTest::newRow("not logged") << QStringList{QStringLiteral("old one")} << QStringList() << QStringList{QStringLiteral("old one")};
    }
    void loggedTermsBecomeTheNewestRecentSearches()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, logged);
        QFETCH(QStringList, recent);
        Session s;
        // With a ten-minute wait every term here is still pending, so the test also shows that
        // logging does not depend on results being ready.
        s.setPendingMs(600000);
        // One request per term fixes their order, the last of them being the newest.
        for (const QString &term : before)
            s.resolve({term}, true);
        s.resolve(logged, true);
        // Sent last in every data row, so it would head the list if a resolve without logging left
        // a trace.
        s.resolve({QStringLiteral("unlogged")}, false);
        QCOMPARE(s.recentSearches(), recent);
    }
};

QTEST_MAIN(TestKeywordResolveRoute)
#include "tst_keyword_resolve_route.moc"
