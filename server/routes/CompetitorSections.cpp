#include "routes/CompetitorSections.h"

#include "routes/TrackedApps.h"

#include <QJsonObject>
#include <QSet>

namespace standin {

namespace {
const char *const kGapTerms[] = {"planner",      "daily goals",  "focus timer", "habit streak", "pomodoro",    "to do list",
                                 "study timer",  "routine",      "journal",     "mood tracker", "time blocking", "deep work"};
const char *const kReasons[] = {"Three competitors rank in the top 10 for it",
                                "Rising searches this month and only a few strong apps ranking for it, so a new listing can reach the first page quickly",
                                ""};
} // namespace

QJsonArray keywordGapRows(const Row &app, const QList<Row> &tracked, bool fresh)
{
    const QString name = app.value(QStringLiteral("name")).toString();
    const QString country = app.value(QStringLiteral("country")).toString();
    const QString platform = app.value(QStringLiteral("platform")).toString();
    QSet<QString> trackedTerms;
    for (const Row &k : tracked)
        trackedTerms.insert(k.value(QStringLiteral("term")).toString().toLower());

    QJsonArray rows;
    int index = 0;
    for (const char *termText : kGapTerms) {
        const QString term = QString::fromLatin1(termText);
        const int i = index++;
        if (trackedTerms.contains(term))
            continue;
        QJsonObject o{{QStringLiteral("term"), term}, {QStringLiteral("competitor_count"), stableInt({name, term}, 1, 5)}};
        // The last term is still being computed for a newly tracked app.
        if (fresh && i == int(std::size(kGapTerms)) - 1) {
            o.insert(QStringLiteral("pending"), true);
            rows.append(o);
            continue;
        }
        o.insert(QStringLiteral("pending"), false);
        const QString reason = QString::fromLatin1(kReasons[stableInt({name, term, QStringLiteral("reason")}, 0, 2)]);
        if (!reason.isEmpty())
            o.insert(QStringLiteral("reason"), reason);
        if (i % 5 != 4)
            o.insert(QStringLiteral("score"), stableInt({name, term, QStringLiteral("s")}, 20, 95));
        o.insert(QStringLiteral("difficulty"), stableInt({term, country, QStringLiteral("d")}, 10, 90));
        if (platform == QLatin1String("ios")) {
            // The fourth term is always below the measurable floor.
            insertStorePopularity(o, i == 3 ? 0 : stableInt({term, country}, 10, 75));
        } else if (i % 6 != 5) {
            // Google Play and Mac rows carry a demand band (one in six has none yet).
            o.insert(QStringLiteral("demand"), demandJson(term, country, platform));
        }
        rows.append(o);
    }
    return rows;
}

QJsonObject withCompetitorFacts(const Row &competitor, QJsonObject row)
{
    static const char *const sellers[] = {"Maple GmbH", "Drift Studio", "Routine Labs", "Cedar Software"};
    const QString storeId = competitor.value(QStringLiteral("store_id")).toString();
    const QString platform = competitor.value(QStringLiteral("platform")).toString();
    row.insert(QStringLiteral("seller_name"), QString::fromLatin1(sellers[stableInt({storeId, QStringLiteral("seller")}, 0, 3)]));
    if (stableInt({storeId, QStringLiteral("rated")}, 0, 2) > 0)
        row.insert(QStringLiteral("rating"), stableInt({storeId, QStringLiteral("rating")}, 30, 49) / 10.0);
    if (platform == QLatin1String("android")) {
        row.insert(QStringLiteral("installs"), qint64(stableInt({storeId, QStringLiteral("installs")}, 1, 50)) * 100000);
    } else {
        bool numeric = false;
        const qint64 itunesId = storeId.toLongLong(&numeric);
        if (numeric)
            row.insert(QStringLiteral("itunes_id"), itunesId);
    }
    return row;
}

} // namespace standin
