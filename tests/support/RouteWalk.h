#pragma once
// The demo account signed in on an in-process stand-in, and the answers of the routes that show
// its figures, each asked once: the Overview, the app pages and their tabs, research and the whole
// rankings, keyword lists, reverse lookup, the optimizer, the keyword history, the analytics home
// and every analytics page of every demo app (Paths, a prop trend, the alerts, Users, a few
// install pages, Live), the feedback inbox, its conversation list and a few conversations. Tests
// of relations between figures read the answers from here, as the wire sends them. The walk takes
// its day once, when it is made: every relation compares against that one today, even when the
// walk runs across midnight.
#include "support/TestSupport.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QStringList>

#include <memory>
#include <optional>

namespace testsupport {

// A value of an answer as a violation's message shows it: a text as itself, none as "none",
// anything else as its compact JSON.
QString answerText(const QJsonValue &v);

// The rows of a relation over the walk: asked at the fixed day and at the real today (the bool
// column "realToday").
void bothDaysRows();
// Shows the violations a relation found as warnings (40 at most) above the failure; the failure's
// message, empty when there were none.
QString violationsShown(const QStringList &violations);

// Makes the demo account on the stand-in (where its data folder holds none yet) and seeds it as the
// server's start does (its tracked apps, then its analytics), at the fixed `day` (none: the real
// today), with research answering at once; the session token of the account. With a flag: the
// fixed day 2024-03-10 unless `realToday`.
QByteArray seedDemoAccount(standin::Api &api, const std::optional<QDate> &day);
QByteArray seedDemoAccount(standin::Api &api, bool realToday);

class RouteWalk {
public:
    // Today is the analytics setting's fixed day 2024-03-10 (a Sunday) unless `realToday`.
    explicit RouteWalk(bool realToday);
    // A stand-in on `dataDir` (empty: a folder of its own) at the fixed `day` (its now is the
    // day's end) or, without one, at the real today: the stand-in's now is then fixed to the
    // instant the walk was made, for all of it. The demo account is made only where the folder has none yet: a second walk on the
    // folder of a first reads the first one's data (another day, after a restart).
    RouteWalk(const QString &dataDir, const std::optional<QDate> &day);

    // Asks every route once (Users before Live, so that what Users saw has reached Live). The
    // database's tables are read before and after it (tablesBeforeWalk(), tablesAfterWalk()).
    void walk();

    // The answer of a GET under /api/v1/, asked the first time and kept; an empty object when it
    // was not 200 (the path is then listed in failures()).
    QJsonObject get(const QString &path);
    // The route asked again now, its answer kept in place of the earlier one: at the real today
    // installs go on arriving, and figures asked at one moment are compared.
    QJsonObject askAgain(const QString &path);
    // When the route was first asked (the walk's clock: the stand-in's now).
    QDateTime askedAt(const QString &path) const { return m_askedAt.value(path); }
    // When the answer had arrived (the walk's clock again): no instant it holds is later.
    QDateTime answeredAt(const QString &path) const { return m_answeredAt.value(path); }
    // Every path asked so far with get(), in the order first asked.
    QStringList askedPaths() const { return m_order; }
    QStringList failures() const { return m_failures; }

    bool realToday() const { return m_realToday; }
    // The stand-in's state, for a test that adds to the demo account before it asks.
    standin::Api &api() { return m_server.server().api(); }
    // The walk's day: the analytics' day as the stand-in read it when the walk was made.
    QDate today() const { return m_today; }
    // The store's day (the day of its latest daily check, 06:00 UTC: the day before, before it),
    // as the store routes read it.
    QDate storeToday();
    // The walk's clock: the stand-in's now, which every route reads.
    QDateTime clock();

    // What a table of the stand-in's database holds: its rows and a digest of their values.
    struct TableState {
        qint64 rows = 0;
        QByteArray digest;
    };
    // Every table of the database now, by name.
    QHash<QString, TableState> tables();
    QHash<QString, TableState> tablesBeforeWalk() const { return m_tablesBefore; }
    QHash<QString, TableState> tablesAfterWalk() const { return m_tablesAfter; }

    // The tracked apps, the analytics apps of the home (enabled), and the app pages.
    QJsonArray trackedApps() { return get(QStringLiteral("apps"))[QLatin1String("apps")].toArray(); }
    QJsonArray analyticsApps() { return get(QStringLiteral("analytics/apps"))[QLatin1String("apps")].toArray(); }
    QJsonObject page(qint64 app) { return get(QStringLiteral("apps/%1").arg(app)); }
    QString rankingKeywordsPath(const QJsonObject &trackedApp) const;
    QString reverseLookupPath(const QJsonObject &trackedApp) const;
    // The report period of the home's summaries: the 30 days that end today.
    QString periodQuery();

    // Research's result for a term in a storefront and store (kept); `researchAll` asks for the
    // terms not asked yet in batches.
    QJsonObject research(const QString &term, const QString &country, const QString &platform);
    void researchAll(const QStringList &terms, const QString &country, const QString &platform);
    // The whole ranking of a term, first place first (every page of competitors, kept).
    QJsonArray ranking(const QString &term, const QString &country, const QString &platform);
    // The place (1 = first) of a store id in that ranking; none when it is not listed.
    std::optional<int> placeOf(const QString &storeId, const QString &term, const QString &country, const QString &platform);

    // A POST under /api/v1/ in the walk's session (a test that changes the demo first); the answer,
    // an empty object when it was not 200 or 201.
    QJsonObject post(const QString &path, const QJsonObject &body);
    // A write a user makes under /api/v1/ in the walk's session ("POST", "PUT", "PATCH",
    // "DELETE"; the body as JSON unless empty): its status and answer, whatever the status (not
    // listed in failures()).
    struct Written {
        int status = 0;
        QJsonObject body;
    };
    Written write(const QByteArray &method, const QString &path, const QJsonObject &body = {});
    // Forgets every answer kept, so that the routes are asked again (after writes): get() and
    // walk() ask anew.
    void forget();

private:
    QJsonObject answerOf(class QNetworkReply *reply, const QString &path);

    bool m_realToday = false;
    LocalServer m_server;
    QByteArray m_token;
    QNetworkAccessManager m_nam;
    QHash<QString, QJsonObject> m_answers;
    QHash<QString, QDateTime> m_askedAt;
    QHash<QString, QDateTime> m_answeredAt;
    QStringList m_order;
    QDate m_today;
    QHash<QString, TableState> m_tablesBefore, m_tablesAfter;
    QHash<QString, QJsonObject> m_research;  // by "platform|country|term"
    QHash<QString, QJsonArray> m_rankings;   // by the same key
    QStringList m_failures;
};

// The walks of one test, one per day setting, each made and walked by the first row that needs it.
class RouteWalks {
public:
    RouteWalk &of(bool realToday);
    void reset();

private:
    std::unique_ptr<RouteWalk> m_walks[2];
};

// The rows of a table of relations, each at a fixed day and at the real today ("name, a fixed
// day"), in the columns "relation" (its index in `names`) and "realToday".
void addRelationRows(const QStringList &names);
template <class Table>
void addRelationRowsOf(const Table &table)
{
    QStringList names;
    for (const auto &row : table)
        names << QLatin1String(row.name);
    addRelationRows(names);
}
// Writes the violations as warnings (60 at most, then how many more) and gives the failure text.
QByteArray reportViolations(const QStringList &violations);

} // namespace testsupport
