// The store's one ranking as the demo account's routes show it, at a fixed day and at the real
// today, each relation reporting every violation it finds:
//   - a store id names one app of one store: the apps list and the ranking apps of every tracked
//     keyword give it one platform, and a keyword's ranking lists only apps of the page's store;
//   - an app a tracked keyword's ranking places is found by the reverse lookup of that app in the
//     keyword's storefront, for the term and at that place, and every app its whole ranking lists
//     is one the lookup finds.
#include "support/RouteWalk.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <algorithm>

namespace ranking_relations {

using testsupport::answerText;
using testsupport::RouteWalk;
using Violations = QStringList;

QString appName(const QJsonObject &page)
{
    return page[QLatin1String("tracked_app")][QLatin1String("name")].toString();
}

QString platformOfPage(const QJsonObject &page)
{
    return page[QLatin1String("tracked_app")][QLatin1String("platform")].toString();
}

// Calls `visit(page, keyword, app, place)` for every app (place 1 = first) of every tracked
// keyword's ranking apps on every tracked app's page.
template <class Visit>
void forEachRankedApp(RouteWalk &walk, Visit visit)
{
    for (const QJsonValue &a : walk.trackedApps()) {
        const QJsonObject page = walk.page(a[QLatin1String("id")].toInteger());
        for (const QJsonValue &k : page[QLatin1String("keywords")].toArray()) {
            const QJsonArray apps = k[QLatin1String("apps_in_ranking")].toArray();
            for (qsizetype i = 0; i < apps.size(); ++i)
                visit(page, k.toObject(), apps.at(i).toObject(), int(i) + 1);
        }
    }
}

Violations aStoreIdIsOneStoresApp(RouteWalk &walk)
{
    Violations out;
    QHash<QString, QString> platformOf;  // store id -> platform, and where it was first read
    QHash<QString, QString> firstSeen;
    const auto note = [&](const QString &storeId, const QString &platform, const QString &where) {
        const auto it = platformOf.constFind(storeId);
        if (it == platformOf.constEnd()) {
            platformOf.insert(storeId, platform);
            firstSeen.insert(storeId, where);
        } else if (*it != platform) {
            out << QStringLiteral("%1: %2 is %3, but %4 on %5").arg(where, storeId, platform, *it, firstSeen.value(storeId));
        }
    };
    for (const QJsonValue &a : walk.trackedApps())
        note(a[QLatin1String("store_id")].toString(), a[QLatin1String("platform")].toString(), QStringLiteral("apps"));
    forEachRankedApp(walk, [&](const QJsonObject &page, const QJsonObject &keyword, const QJsonObject &app, int place) {
        const QString where = QStringLiteral("%1 \"%2\" %3 #%4").arg(appName(page), keyword[QLatin1String("term")].toString(),
                                                                   keyword[QLatin1String("country")].toString())
                                  .arg(place);
        const QString platform = app[QLatin1String("platform")].toString();
        if (platform != platformOfPage(page))
            out << QStringLiteral("%1: %2 of %3 in a ranking of %4").arg(where, answerText(app[QLatin1String("store_id")]), platform,
                                                                        platformOfPage(page));
        note(app[QLatin1String("store_id")].toString(), platform, where);
    });
    return out;
}

Violations aRankedAppsLookupListsTheTerm(RouteWalk &walk)
{
    Violations out;
    forEachRankedApp(walk, [&](const QJsonObject &page, const QJsonObject &keyword, const QJsonObject &app, int place) {
        const QString term = keyword[QLatin1String("term")].toString().toLower().trimmed();
        const QString country = keyword[QLatin1String("country")].toString();
        QJsonObject ref = app;
        ref.insert(QStringLiteral("country"), country);
        const QString path = walk.reverseLookupPath(ref);
        const QJsonArray rows = walk.get(path)[QLatin1String("rows")].toArray();
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const QJsonValue &r) {
            return r[QLatin1String("term")].toString().toLower().trimmed() == term;
        });
        const QString where = QStringLiteral("%1 \"%2\" %3 lists %4 at #%5").arg(appName(page), term, country,
                                                                               app[QLatin1String("store_id")].toString())
                                  .arg(place);
        if (row == rows.end())
            out << QStringLiteral("%1; %2 has no row for the term (%3 rows)").arg(where, path).arg(rows.size());
        else if ((*row)[QLatin1String("position")].toInt() != place)
            out << QStringLiteral("%1; %2 places it %3").arg(where, path, answerText((*row)[QLatin1String("position")]));
    });
    return out;
}

// Every app the whole ranking of a tracked keyword lists is one its reverse lookup finds (the
// lookup says "not_found" only for an id no store lists).
Violations aRankedAppIsFoundByItsLookup(RouteWalk &walk)
{
    Violations out;
    QSet<QString> asked;
    for (const QJsonValue &a : walk.trackedApps()) {
        const QJsonObject page = walk.page(a[QLatin1String("id")].toInteger());
        for (const QJsonValue &k : page[QLatin1String("keywords")].toArray()) {
            const QString term = k[QLatin1String("term")].toString(), country = k[QLatin1String("country")].toString();
            const QString key = platformOfPage(page) + QLatin1Char('|') + country + QLatin1Char('|') + term.toLower();
            if (asked.contains(key))
                continue;
            asked.insert(key);
            for (const QJsonValue &app : walk.ranking(term, country, platformOfPage(page))) {
                QJsonObject ref = app.toObject();
                ref.insert(QStringLiteral("country"), country);
                const QString path = walk.reverseLookupPath(ref);
                const QString status = walk.get(path)[QLatin1String("selected_app_status")].toString();
                if (status == QLatin1String("not_found"))
                    out << QStringLiteral("\"%1\" %2 %3 lists %4, but %5 does not find it").arg(term, country, platformOfPage(page),
                                                                                          ref[QLatin1String("store_id")].toString(), path);
            }
        }
    }
    return out;
}

struct Relation {
    const char *name;
    Violations (*check)(RouteWalk &);
};
const Relation kRelations[] = {
    {"a store id is one store's app", aStoreIdIsOneStoresApp},
    {"a ranked app's lookup lists the term", aRankedAppsLookupListsTheTerm},
    {"a ranked app is found by its lookup", aRankedAppIsFoundByItsLookup},
};

} // namespace ranking_relations

class RankingRelationsTest : public QObject {
    Q_OBJECT
    testsupport::RouteWalks m_walks;

private slots:
    void cleanupTestCase() { m_walks.reset(); }

    void relationHolds_data() { testsupport::addRelationRowsOf(ranking_relations::kRelations); }
    void relationHolds()
    {
        QFETCH(int, relation);
        QFETCH(bool, realToday);
        testsupport::RouteWalk &walk = m_walks.of(realToday);
        QVERIFY2(walk.trackedApps().size() > 30, "the walk saw the demo");
        const QStringList violations = ranking_relations::kRelations[relation].check(walk);
        QVERIFY2(walk.failures().isEmpty(), qPrintable(walk.failures().join(QStringLiteral("; "))));
        QVERIFY2(violations.isEmpty(), testsupport::reportViolations(violations).constData());
    }
};

QTEST_GUILESS_MAIN(RankingRelationsTest)
#include "tst_ranking_relations.moc"
