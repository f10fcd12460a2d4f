// The app pages of the demo against the apps index, the dashboard and themselves, at a fixed day
// and at the real today, over every tracked app, each relation reporting every violation it finds:
//   - an app has one ownership: the index's "owned" is what its Google Play and App Store panels
//     say, and only the user's own apps show store figures;
//   - an app has one list of listing changes: its own timeline entries are the changes its App
//     Store panel marks and measures, on the same days;
//   - the markets an app is live in are those it has a listing in;
//   - one listing reads the same everywhere: the page's screenshots and texts are its own
//     storefront's listing's, and the app has one sync instant on every route;
//   - a keyword's best is the best of its history;
//   - a store's listing changes name only fields of that store, a competitor's changes come from
//     a competitor the app tracks, and the title and description changed to are the listing's;
//   - an app's texts are its own: its description names what it is for, its reviews are not
//     another app's word for word, and a review's stars and title tell one story.
#include "support/RouteWalk.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace app_page_relations {

using testsupport::RouteWalk;
using Violations = QStringList;

QString compact(const QJsonValue &v)
{
    return testsupport::answerText(v);
}

QString appName(const QJsonObject &page)
{
    return page[QLatin1String("tracked_app")][QLatin1String("name")].toString();
}

// Every tracked app with its page.
struct AppPage {
    QJsonObject listed;  // the apps index's item
    QJsonObject page;
    QString where;       // "apps/3 (Trail Notes)"
};

QList<AppPage> appPages(RouteWalk &walk)
{
    QList<AppPage> out;
    for (const QJsonValue &a : walk.trackedApps()) {
        const qint64 id = a[QLatin1String("id")].toInteger();
        const QJsonObject page = walk.page(id);
        out.append({a.toObject(), page, QStringLiteral("apps/%1 (%2)").arg(id).arg(appName(page))});
    }
    return out;
}

Violations ownershipIsOnePerApp(RouteWalk &walk)
{
    Violations out;
    for (const AppPage &p : appPages(walk)) {
        const bool owned = p.listed[QLatin1String("owned")].toBool();
        const QJsonObject play = p.page[QLatin1String("play_console")].toObject();
        if (play.contains(QLatin1String("owned")) && play[QLatin1String("owned")].toBool() != owned)
            out << QStringLiteral("%1: play_console.owned %2, the apps index says owned %3").arg(p.where, compact(play[QLatin1String("owned")]), compact(owned));
        if (!play[QLatin1String("series")].toArray().isEmpty() && !owned)
            out << QStringLiteral("%1: Play Console figures of an app the index does not tag as the user's").arg(p.where);
        const QJsonObject appStore = p.page[QLatin1String("app_store")].toObject();
        if (appStore[QLatin1String("connected")].toBool() && appStore.contains(QLatin1String("owned")) && appStore[QLatin1String("owned")].toBool() != owned)
            out << QStringLiteral("%1: app_store.owned %2, the apps index says owned %3").arg(p.where, compact(appStore[QLatin1String("owned")]), compact(owned));
        if (!appStore[QLatin1String("series")].toArray().isEmpty() && !owned)
            out << QStringLiteral("%1: App Store Connect figures of an app the index does not tag as the user's").arg(p.where);
    }
    return out;
}

// "2026-12-20 version" for each changed field of a list of dated changes.
QStringList datedFields(const QJsonArray &items, const char *dateKey)
{
    QStringList out;
    for (const QJsonValue &e : items)
        for (const QJsonValue &c : e[QLatin1String("changes")].toArray())
            out << e[QLatin1String(dateKey)].toString().left(10) + QLatin1Char(' ') + c[QLatin1String("field")].toString();
    std::sort(out.begin(), out.end());
    return out;
}

Violations listingChangesAreOneList(RouteWalk &walk)
{
    Violations out;
    for (const AppPage &p : appPages(walk)) {
        const QJsonObject appStore = p.page[QLatin1String("app_store")].toObject();
        if (!appStore.contains(QLatin1String("change_events")))
            continue;
        QJsonArray own;
        for (const QJsonValue &item : p.page[QLatin1String("metadata_changes")].toArray())
            if (item[QLatin1String("is_self")].toBool())
                own.append(item);
        const QStringList timeline = datedFields(own, "date");
        const QStringList events = datedFields(appStore[QLatin1String("change_events")].toArray(), "date");
        const QStringList impacts = datedFields(appStore[QLatin1String("change_impacts")].toArray(), "date");
        if (timeline != events)
            out << QStringLiteral("%1: the timeline's own changes %2, the App Store panel's change events %3").arg(p.where, timeline.join(u','), events.join(u','));
        if (impacts != events)
            out << QStringLiteral("%1: the change impacts measure %2, the change events are %3").arg(p.where, impacts.join(u','), events.join(u','));
    }
    return out;
}

Violations liveWhereItHasAListing(RouteWalk &walk)
{
    Violations out;
    for (const AppPage &p : appPages(walk)) {
        QStringList listed;
        for (const QJsonValue &l : p.page[QLatin1String("market_listings")].toArray())
            listed << l[QLatin1String("country")].toString();
        for (const QJsonValue &a : p.page[QLatin1String("availability")].toArray()) {
            const QString country = a[QLatin1String("country")].toString();
            const bool live = a[QLatin1String("available")].toBool();
            if (live != listed.contains(country))
                out << QStringLiteral("%1: %2 available %3 while its market listings are %4").arg(p.where, country, compact(live), listed.join(u','));
            if (a[QLatin1String("lost_recently")].toBool() && live)
                out << QStringLiteral("%1: %2 lost recently and live").arg(p.where, country);
        }
    }
    return out;
}

Violations oneListingOneSync(RouteWalk &walk)
{
    Violations out;
    QHash<qint64, QString> dashboard;
    for (const QJsonValue &a : walk.get(QStringLiteral("dashboard"))[QLatin1String("apps")].toArray())
        dashboard.insert(a[QLatin1String("id")].toInteger(), a[QLatin1String("synced_at")].toString());
    for (const AppPage &p : appPages(walk)) {
        const QJsonObject app = p.page[QLatin1String("tracked_app")].toObject();
        const QString country = app[QLatin1String("country")].toString();
        QJsonObject own;
        for (const QJsonValue &l : p.page[QLatin1String("market_listings")].toArray())
            if (l[QLatin1String("country")].toString() == country)
                own = l.toObject();
        const QString synced = app[QLatin1String("synced_at")].toString();
        if (synced.isEmpty())
            out << QStringLiteral("%1: tracked_app.synced_at is empty").arg(p.where);
        const QStringList others{p.listed[QLatin1String("synced_at")].toString(), dashboard.value(p.listed[QLatin1String("id")].toInteger()),
                                 own.isEmpty() ? synced : own[QLatin1String("synced_at")].toString()};
        for (const QString &other : others)
            if (other != synced) {
                out << QStringLiteral("%1: synced at %2 on its page, %3 in the apps index, %4 on the dashboard, %5 in its listing")
                           .arg(p.where, synced, others[0], others[1], others[2]);
                break;
            }
        if (own.isEmpty())
            continue;
        for (const char *key : {"screenshots", "genres", "description", "version", "short_description"})
            if (own.contains(QLatin1String(key)) && own[QLatin1String(key)] != app[QLatin1String(key)])
                out << QStringLiteral("%1: tracked_app.%2 %3, its %4 listing's %5").arg(p.where, QLatin1String(key), compact(app[QLatin1String(key)]), country,
                                                                                  compact(own[QLatin1String(key)]));
    }
    return out;
}

Violations bestIsTheHistorysBest(RouteWalk &walk)
{
    Violations out;
    for (const AppPage &p : appPages(walk))
        for (const QJsonValue &k : p.page[QLatin1String("keywords")].toArray()) {
            std::optional<qint64> best;
            for (const QJsonValue &h : k[QLatin1String("history")].toArray())
                if (h[QLatin1String("position")].isDouble())
                    best = std::min(best.value_or(h[QLatin1String("position")].toInteger()), h[QLatin1String("position")].toInteger());
            if (k[QLatin1String("current")].isDouble())
                best = std::min(best.value_or(k[QLatin1String("current")].toInteger()), k[QLatin1String("current")].toInteger());
            const QJsonValue shown = k[QLatin1String("best")];
            if (shown.isDouble() != best.has_value() || (best && shown.toInteger() != *best))
                out << QStringLiteral("%1 \"%2\": best %3, its history's best %4")
                           .arg(p.where, k[QLatin1String("term")].toString(), compact(shown), best ? QString::number(*best) : QStringLiteral("none"));
        }
    return out;
}

Violations changesNameTheirStoresFields(RouteWalk &walk)
{
    Violations out;
    for (const AppPage &p : appPages(walk)) {
        const QJsonObject app = p.page[QLatin1String("tracked_app")].toObject();
        QHash<QString, QString> competitors;  // name -> platform
        for (const QJsonValue &c : p.page[QLatin1String("competitors")].toArray())
            competitors.insert(c[QLatin1String("name")].toString(), c[QLatin1String("platform")].toString(QStringLiteral("ios")));
        const QJsonArray items = p.page[QLatin1String("metadata_changes")].toArray();
        // The newest change of a field in the app's own storefront is what its listing reads now
        // (of one day, the later capture).
        QHash<QString, std::pair<QString, QJsonValue>> newest;  // field -> (day, to)
        for (const QJsonValue &item : items) {
            const bool self = item[QLatin1String("is_self")].toBool();
            const QString name = item[QLatin1String("app_name")].toString();
            if (!self && !competitors.contains(name))
                out << QStringLiteral("%1: a change of %2, which it does not track as a competitor").arg(p.where, name);
            const QString platform = self ? app[QLatin1String("platform")].toString(QStringLiteral("ios")) : competitors.value(name, QStringLiteral("ios"));
            const QString foreign = platform == QLatin1String("android") ? QStringLiteral("subtitle") : QStringLiteral("short_description");
            const QString day = item[QLatin1String("date")].toString();
            for (const QJsonValue &c : item[QLatin1String("changes")].toArray()) {
                const QString field = c[QLatin1String("field")].toString();
                if (field == foreign)
                    out << QStringLiteral("%1: %2's %3 listing changed its %4").arg(p.where, name, platform, field);
                if (self && item[QLatin1String("country")].toString() == app[QLatin1String("country")].toString() && c.toObject().contains(QLatin1String("to")) &&
                    (!newest.contains(field) || day >= newest.value(field).first))
                    newest.insert(field, {day, c[QLatin1String("to")]});
            }
        }
        for (const auto &[field, member] : {std::pair{"title", "name"}, std::pair{"description", "description"}})
            if (newest.contains(QLatin1String(field)) && newest.value(QLatin1String(field)).second != app[QLatin1String(member)])
                out << QStringLiteral("%1: its %2 changed to %3, the listing reads %4").arg(p.where, QLatin1String(field), compact(newest.value(QLatin1String(field)).second),
                                                                                     compact(app[QLatin1String(member)]));
    }
    return out;
}

QString reviewsText(const QJsonObject &page)
{
    QStringList out;
    for (const QJsonValue &r : page[QLatin1String("reviews")].toArray())
        out << r[QLatin1String("title")].toString() + QStringLiteral(": ") + r[QLatin1String("body")].toString();
    return out.join(QStringLiteral(" / "));
}

Violations textsAreTheAppsOwn(RouteWalk &walk)
{
    Violations out;
    const QList<AppPage> pages = appPages(walk);
    static const QRegularExpression fault(QStringLiteral("crash|slow|broken|bug|freez"), QRegularExpression::CaseInsensitiveOption);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const AppPage &p = pages[i];
        const QJsonObject app = p.page[QLatin1String("tracked_app")].toObject();
        const QJsonArray keywords = p.page[QLatin1String("keywords")].toArray();
        // An app tracked for what it is known for: its description names one of those terms.
        bool named = keywords.isEmpty();
        for (const QJsonValue &k : keywords)
            named |= app[QLatin1String("description")].toString().contains(k[QLatin1String("term")].toString(), Qt::CaseInsensitive);
        if (!named)
            out << QStringLiteral("%1: the description %2 names none of its keywords").arg(p.where, compact(app[QLatin1String("description")]));
        for (const QJsonValue &r : p.page[QLatin1String("reviews")].toArray()) {
            const bool complaint = fault.match(r[QLatin1String("title")].toString()).hasMatch();
            const bool bodyComplains = fault.match(r[QLatin1String("body")].toString()).hasMatch();
            if (complaint && (r[QLatin1String("rating")].toInt() > 3 || !bodyComplains))
                out << QStringLiteral("%1: review %2 \"%3\" with %4 stars reads \"%5\"")
                           .arg(p.where, compact(r[QLatin1String("id")]), r[QLatin1String("title")].toString(), compact(r[QLatin1String("rating")]),
                                r[QLatin1String("body")].toString());
        }
        for (qsizetype j = i + 1; j < pages.size(); ++j)
            if (!keywords.isEmpty() && pages[j].page[QLatin1String("keywords")].toArray() != keywords && reviewsText(p.page) == reviewsText(pages[j].page))
                out << QStringLiteral("%1 and %2 have the same reviews word for word: %3").arg(p.where, pages[j].where, reviewsText(p.page).left(120));
    }
    return out;
}

} // namespace app_page_relations

class AppPageRelationsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::RouteWalk> m_walks[2];

    testsupport::RouteWalk &walkOf(bool realToday)
    {
        auto &walk = m_walks[realToday ? 1 : 0];
        if (!walk)
            walk = std::make_unique<testsupport::RouteWalk>(realToday);
        return *walk;
    }

    // The violations the relation finds, shown as warnings above the failure.
    void holds(const std::function<QStringList(testsupport::RouteWalk &)> &relation)
    {
        QFETCH(bool, realToday);
        testsupport::RouteWalk &walk = walkOf(realToday);
        QVERIFY2(walk.trackedApps().size() >= 30, "the demo's tracked apps");
        const QString failure = testsupport::violationsShown(relation(walk));
        QVERIFY2(walk.failures().isEmpty(), qPrintable(walk.failures().join(u',')));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

private slots:
    void cleanupTestCase() { m_walks[0].reset(), m_walks[1].reset(); }

    void anAppHasOneOwnership_data() { testsupport::bothDaysRows(); }
    void anAppHasOneOwnership() { holds(app_page_relations::ownershipIsOnePerApp); }
    void anAppHasOneListOfListingChanges_data() { testsupport::bothDaysRows(); }
    void anAppHasOneListOfListingChanges() { holds(app_page_relations::listingChangesAreOneList); }
    void anAppIsLiveWhereItHasAListing_data() { testsupport::bothDaysRows(); }
    void anAppIsLiveWhereItHasAListing() { holds(app_page_relations::liveWhereItHasAListing); }
    void aListingReadsTheSameEverywhere_data() { testsupport::bothDaysRows(); }
    void aListingReadsTheSameEverywhere() { holds(app_page_relations::oneListingOneSync); }
    void aKeywordsBestIsItsHistorysBest_data() { testsupport::bothDaysRows(); }
    void aKeywordsBestIsItsHistorysBest() { holds(app_page_relations::bestIsTheHistorysBest); }
    void listingChangesNameTheirStoresFields_data() { testsupport::bothDaysRows(); }
    void listingChangesNameTheirStoresFields() { holds(app_page_relations::changesNameTheirStoresFields); }
    void anAppsTextsAreItsOwn_data() { testsupport::bothDaysRows(); }
    void anAppsTextsAreItsOwn() { holds(app_page_relations::textsAreTheAppsOwn); }
};

QTEST_GUILESS_MAIN(AppPageRelationsTest)
#include "tst_app_page_relations.moc"
