#pragma once
// The demo account signed in on an in-process stand-in, and the answers of the routes that show
// its figures, each asked once: the Overview, the app pages and their tabs, research and the whole
// rankings, keyword lists, reverse lookup, the optimizer, the keyword history, the analytics home
// and every analytics page of every demo app, Users, Live and the feedback inbox. Tests of
// relations between figures read the answers from here, as the wire sends them.
#include "support/TestSupport.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QStringList>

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

class RouteWalk {
public:
    // Today is the analytics setting's fixed day 2024-03-10 (a Sunday) unless `realToday`.
    explicit RouteWalk(bool realToday);

    // Asks every route once (Users before Live, so that what Users saw has reached Live).
    void walk();

    // The answer of a GET under /api/v1/, asked the first time and kept; an empty object when it
    // was not 200 (the path is then listed in failures()).
    QJsonObject get(const QString &path);
    // The route asked again now, its answer kept in place of the earlier one: at the real today
    // installs go on arriving, and figures asked at one moment are compared.
    QJsonObject askAgain(const QString &path);
    // When the route was first asked (the walk's clock: the real time, or the fixed day's end).
    QDateTime askedAt(const QString &path) const { return m_askedAt.value(path); }
    QStringList failures() const { return m_failures; }

    bool realToday() const { return m_realToday; }
    // The stand-in's state, for a test that adds to the demo account before it asks.
    standin::Api &api() { return m_server.server().api(); }
    // The analytics' day, as the stand-in reads it.
    QDate today();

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

    // A POST under /api/v1/ (not kept); an empty object when it was not 200.
    QJsonObject post(const QString &path, const QJsonObject &body);

private:
    QJsonObject answerOf(class QNetworkReply *reply, const QString &path);

    bool m_realToday = false;
    LocalServer m_server;
    QByteArray m_token;
    QNetworkAccessManager m_nam;
    QHash<QString, QJsonObject> m_answers;
    QHash<QString, QDateTime> m_askedAt;
    QHash<QString, QJsonObject> m_research;  // by "platform|country|term"
    QHash<QString, QJsonArray> m_rankings;   // by the same key
    QStringList m_failures;
};

} // namespace testsupport
