// The store figures of the demo account against the figures they are made of, at a fixed day and at
// the real today, over every tracked app, each relation reporting every violation it finds:
//   - the dashboard's top-10 counts and their change over the week are counted from the keyword
//     histories of the apps' pages (the count of the day and of the week before), and the
//     portfolio's change is its apps' sum; the dashboard's trend is the apps list's;
//   - a keyword gap's competitor count is the number of the competitors whose reverse lookup in
//     the app's storefront lists the term, and a term some competitor's lookup lists is a gap row;
//   - the subscriptions of a day follow from the day before: the paying subscribers change by the
//     new paid subscriptions less the cancelled ones, and no more trials convert than new paid
//     subscriptions start (new paid counts the converted trials);
//   - a word listed among the reviews' praise or complaints has at least one mention, and at least
//     as many as the recent reviews that use it;
//   - no series holds a day's figures before that day is over by its sync time, and the dashboard's
//     analytics run through the last day of its apps' series, never to an instant after now.
#include "support/RouteWalk.h"

#include "routes/CompetitorSections.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <iterator>
#include <memory>

namespace store_figure_relations {

using testsupport::answerText;
using testsupport::RouteWalk;
using Violations = QStringList;

QDate dayOf(const QJsonValue &v)
{
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

QString appName(const QJsonObject &page)
{
    return page[QLatin1String("tracked_app")][QLatin1String("name")].toString();
}

// A sync time as the panels write it: "yyyy-MM-dd HH:mm" or an ISO 8601 instant, in UTC.
QDateTime instantOf(const QString &text)
{
    QDateTime at = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!at.isValid())
        at = QDateTime::fromString(text, Qt::ISODate);
    if (at.isValid() && at.timeSpec() != Qt::UTC && at.timeSpec() != Qt::OffsetFromUTC)
        at.setTimeSpec(Qt::UTC);
    return at.toUTC();
}

// The keywords of a page in the top 10 on a day, by their histories.
int topTenOn(const QJsonObject &page, const QDate &day)
{
    int n = 0;
    for (const QJsonValue &k : page[QLatin1String("keywords")].toArray())
        for (const QJsonValue &h : k[QLatin1String("history")].toArray())
            if (dayOf(h[QLatin1String("at")]) == day && h[QLatin1String("position")].isDouble() && h[QLatin1String("position")].toInt() <= 10)
                ++n;
    return n;
}

Violations topTenChangeIsTheCountsWeeklyChange(RouteWalk &walk)
{
    Violations out;
    const QJsonObject dashboard = walk.get(QStringLiteral("dashboard"));
    const QJsonObject portfolio = dashboard[QLatin1String("portfolio")].toObject();
    // The day of the rank checks the dashboard reports.
    const QDate checked = dayOf(portfolio[QLatin1String("last_checked_at")]);
    if (!checked.isValid())
        return {QStringLiteral("the dashboard's portfolio has no check day: %1").arg(answerText(portfolio[QLatin1String("last_checked_at")]))};
    QHash<qint64, QJsonObject> listed;
    for (const QJsonValue &a : walk.trackedApps())
        listed.insert(a[QLatin1String("id")].toInteger(), a.toObject());
    int top10 = 0, weekAgo = 0;
    for (const QJsonValue &a : dashboard[QLatin1String("apps")].toArray()) {
        const qint64 id = a[QLatin1String("id")].toInteger();
        const QJsonObject page = walk.page(id);
        const QString where = QStringLiteral("dashboard app %1 (%2)").arg(id).arg(appName(page));
        const int now = topTenOn(page, checked), before = topTenOn(page, checked.addDays(-7));
        top10 += now;
        weekAgo += before;
        if (a[QLatin1String("in_top10")].toInt() != now)
            out << QStringLiteral("%1: in_top10 %2, its keyword histories hold %3 in the top 10 on %4")
                       .arg(where, answerText(a[QLatin1String("in_top10")])).arg(now).arg(checked.toString(Qt::ISODate));
        const bool keywords = !page[QLatin1String("keywords")].toArray().isEmpty();
        const QJsonValue delta = a[QLatin1String("visibility_delta")];
        if (keywords ? (!delta.isDouble() || delta.toInt() != now - before) : !delta.isUndefined())
            out << QStringLiteral("%1: visibility_delta %2, its keyword histories go from %3 in the top 10 a week before to %4")
                       .arg(where, answerText(delta)).arg(before).arg(now);
        const QJsonValue trend = listed.value(id)[QLatin1String("visibility_series")];
        if (a[QLatin1String("visibility_series")] != trend)
            out << QStringLiteral("%1: visibility_series %2, the apps list's trend %3")
                       .arg(where, answerText(a[QLatin1String("visibility_series")]), answerText(trend));
    }
    if (portfolio[QLatin1String("in_top10")].toInt() != top10 || portfolio[QLatin1String("visibility_delta")].toInt() != top10 - weekAgo)
        out << QStringLiteral("portfolio: in_top10 %1 with visibility_delta %2, the keyword histories go from %3 a week before to %4")
                   .arg(answerText(portfolio[QLatin1String("in_top10")]), answerText(portfolio[QLatin1String("visibility_delta")]))
                   .arg(weekAgo)
                   .arg(top10);
    return out;
}

Violations gapCountsAreTheCompetitorsLookups(RouteWalk &walk)
{
    Violations out;
    int rows = 0;
    for (const QJsonValue &a : walk.trackedApps()) {
        const QJsonObject page = walk.page(a[QLatin1String("id")].toInteger());
        const QJsonArray competitors = page[QLatin1String("competitors")].toArray();
        if (competitors.isEmpty())
            continue;
        const QString country = a[QLatin1String("country")].toString();
        QSet<QString> tracked;
        for (const QJsonValue &k : page[QLatin1String("keywords")].toArray())
            tracked.insert(k[QLatin1String("term")].toString().toLower());
        // Which competitors' lookups in the app's storefront list each term.
        QHash<QString, QStringList> listing;
        for (const QJsonValue &c : competitors) {
            const QJsonObject lookup = walk.get(walk.reverseLookupPath(QJsonObject{{QStringLiteral("platform"), c[QLatin1String("platform")]},
                                                                                   {QStringLiteral("store_id"), c[QLatin1String("store_id")]},
                                                                                   {QStringLiteral("country"), country}}));
            for (const QJsonValue &r : lookup[QLatin1String("rows")].toArray())
                listing[r[QLatin1String("term")].toString()].append(c[QLatin1String("name")].toString());
        }
        QHash<QString, int> counted;
        for (const QJsonValue &g : page[QLatin1String("gap")].toArray()) {
            ++rows;
            counted.insert(g[QLatin1String("term")].toString(), g[QLatin1String("competitor_count")].toInt());
        }
        for (const QString &term : standin::keywordGapTerms()) {
            if (tracked.contains(term))
                continue;
            const QStringList who = listing.value(term);
            if (counted.value(term) != who.size())
                out << QStringLiteral("%1's gap: \"%2\" counts %3 competitors, the lookups of [%4] list it")
                           .arg(appName(page), term, counted.contains(term) ? QString::number(counted.value(term)) : QStringLiteral("no row and 0"),
                                who.join(QStringLiteral(", ")));
        }
    }
    if (rows == 0)
        out << QStringLiteral("no app shows a keyword gap");
    return out;
}

// The full App Store series of each owned app's page, for all devices and for each device.
QList<std::pair<QString, QJsonArray>> appStoreSeries(RouteWalk &walk)
{
    QList<std::pair<QString, QJsonArray>> out;
    for (const QJsonValue &a : walk.trackedApps()) {
        const QString path = QStringLiteral("apps/%1").arg(a[QLatin1String("id")].toInteger());
        for (const QString &query : {QString(), QStringLiteral("?device=mac"), QStringLiteral("?device=mobile")}) {
            const QJsonObject page = walk.get(path + query);
            const QJsonArray series = page[QLatin1String("app_store")][QLatin1String("series")].toArray();
            if (!series.isEmpty())
                out.append({QStringLiteral("%1%2 (%3)").arg(path, query, appName(page)), series});
        }
    }
    return out;
}

Violations subscriptionsFollowTheirFlows(RouteWalk &walk)
{
    Violations out;
    int days = 0;
    for (const auto &[where, series] : appStoreSeries(walk)) {
        for (qsizetype i = 0; i < series.size(); ++i) {
            const QJsonObject d = series[i].toObject();
            if (!d.contains(QLatin1String("active_subscriptions")))
                continue;
            ++days;
            const QString day = d[QLatin1String("date")].toString();
            const double started = d[QLatin1String("subscriptions_started")].toDouble();
            if (d[QLatin1String("trial_conversions")].toDouble() > started)
                out << QStringLiteral("%1 %2: trial_conversions %3 above subscriptions_started %4")
                           .arg(where, day, answerText(d[QLatin1String("trial_conversions")]), answerText(d[QLatin1String("subscriptions_started")]));
            if (i == 0)
                continue;
            const double change = d[QLatin1String("active_subscriptions")].toDouble() - series[i - 1][QLatin1String("active_subscriptions")].toDouble();
            const double flow = started - d[QLatin1String("subscriptions_cancelled")].toDouble();
            if (change != flow)
                out << QStringLiteral("%1 %2: active_subscriptions changed by %3, started %4 less cancelled %5 make %6")
                           .arg(where, day)
                           .arg(change)
                           .arg(started)
                           .arg(d[QLatin1String("subscriptions_cancelled")].toDouble())
                           .arg(flow);
        }
    }
    if (days == 0)
        out << QStringLiteral("no App Store series reports subscriptions");
    return out;
}

Violations reviewTermsHaveMentions(RouteWalk &walk)
{
    Violations out;
    for (const QJsonValue &a : walk.trackedApps()) {
        const QJsonObject page = walk.page(a[QLatin1String("id")].toInteger());
        const QJsonObject insights = page[QLatin1String("review_insights")].toObject();
        for (const char *kind : {"positive_terms", "negative_terms"})
            for (const QJsonValue &t : insights[QLatin1String(kind)].toArray()) {
                const QString term = t[QLatin1String("term")].toString();
                int recent = 0;
                for (const QJsonValue &r : page[QLatin1String("reviews")].toArray())
                    recent += QString(r[QLatin1String("title")].toString() + QLatin1Char(' ') + r[QLatin1String("body")].toString())
                                  .contains(term, Qt::CaseInsensitive);
                const qint64 count = t[QLatin1String("count")].toInteger();
                if (count < std::max(1, recent) || count > insights[QLatin1String("total")].toInteger())
                    out << QStringLiteral("%1 %2 \"%3\": count %4, %5 recent reviews use it, %6 reviews analysed")
                               .arg(appName(page), QLatin1String(kind), term)
                               .arg(count)
                               .arg(recent)
                               .arg(insights[QLatin1String("total")].toInteger());
            }
    }
    return out;
}

// A series' last day is over by its sync time: the day ends before the instant the panel says it
// was synced.
void checkSeriesEnd(Violations &out, const QString &where, const QJsonObject &panel)
{
    const QJsonArray series = panel[QLatin1String("series")].toArray();
    if (series.isEmpty())
        return;
    const QDate last = dayOf(series.last()[QLatin1String("date")]);
    const QDateTime synced = instantOf(panel[QLatin1String("last_synced_at")].toString());
    if (!synced.isValid() || QDateTime(last.addDays(1), QTime(0, 0), Qt::UTC) > synced)
        out << QStringLiteral("%1: the series holds %2 in full, synced %3").arg(where, last.toString(Qt::ISODate), answerText(panel[QLatin1String("last_synced_at")]));
}

Violations noDayBeforeItIsOver(RouteWalk &walk)
{
    Violations out;
    QDate lastOwned;
    for (const QJsonValue &a : walk.trackedApps()) {
        const QString path = QStringLiteral("apps/%1").arg(a[QLatin1String("id")].toInteger());
        const QJsonObject page = walk.get(path);
        checkSeriesEnd(out, path + QStringLiteral(" app_store (") + appName(page) + QLatin1Char(')'), page[QLatin1String("app_store")].toObject());
        checkSeriesEnd(out, path + QStringLiteral(" play_console (") + appName(page) + QLatin1Char(')'), page[QLatin1String("play_console")].toObject());
        const QJsonArray series = page[QLatin1String("app_store")][QLatin1String("series")].toArray();
        if (!series.isEmpty())
            lastOwned = std::max(lastOwned, dayOf(series.last()[QLatin1String("date")]));
    }
    const QJsonObject portfolio = walk.get(QStringLiteral("dashboard"))[QLatin1String("portfolio")].toObject();
    const QString through = portfolio[QLatin1String("analytics_through")].toString();
    const QDateTime throughAt = instantOf(through);
    const QDateTime asked = walk.askedAt(QStringLiteral("dashboard"));
    if (!throughAt.isValid() || throughAt > asked)
        out << QStringLiteral("dashboard: analytics_through %1, asked at %2").arg(through, asked.toString(Qt::ISODate));
    if (dayOf(through) != lastOwned)
        out << QStringLiteral("dashboard: analytics_through %1, the owned apps' series run through %2").arg(through, lastOwned.toString(Qt::ISODate));
    const QJsonArray series = portfolio[QLatin1String("series")].toArray();
    if (series.isEmpty() || dayOf(series.last()[QLatin1String("date")]) != dayOf(through))
        out << QStringLiteral("dashboard: the reach series ends %1, analytics_through %2")
                   .arg(series.isEmpty() ? QStringLiteral("nowhere") : series.last()[QLatin1String("date")].toString(), through);
    return out;
}

// The relations, each run at a fixed day and at the real today.
struct Relation {
    const char *name;
    Violations (*check)(RouteWalk &);
};
const Relation kRelations[] = {
    {"the top-10 change is the count's weekly change", topTenChangeIsTheCountsWeeklyChange},
    {"a gap's count is its competitors' lookups", gapCountsAreTheCompetitorsLookups},
    {"subscriptions follow their flows", subscriptionsFollowTheirFlows},
    {"a review term has its mentions", reviewTermsHaveMentions},
    {"no day before it is over", noDayBeforeItIsOver},
};

} // namespace store_figure_relations

class StoreFigureRelationsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::RouteWalk> m_walks[2];

private slots:
    void cleanupTestCase() { m_walks[0].reset(), m_walks[1].reset(); }

    void relationHolds_data()
    {
        QTest::addColumn<int>("relation");
        QTest::addColumn<bool>("realToday");
        for (int i = 0; i < int(std::size(store_figure_relations::kRelations)); ++i)
            for (const bool realToday : {false, true})
                QTest::addRow("%s, %s", store_figure_relations::kRelations[i].name, realToday ? "the real today" : "a fixed day") << i << realToday;
    }
    // The violations a relation finds are written as warnings (40 at most) above the failure.
    void relationHolds()
    {
        QFETCH(int, relation);
        QFETCH(bool, realToday);
        auto &walk = m_walks[realToday ? 1 : 0];
        if (!walk)
            walk = std::make_unique<testsupport::RouteWalk>(realToday);
        const QStringList violations = store_figure_relations::kRelations[relation].check(*walk);
        QVERIFY2(walk->failures().isEmpty(), qPrintable(walk->failures().join(QStringLiteral("; "))));
        for (const QString &v : violations.mid(0, 40))
            qWarning().noquote() << v;
        QVERIFY2(violations.isEmpty(), qPrintable(QStringLiteral("%1 violations (the first 40 listed above)").arg(violations.size())));
    }
};

QTEST_GUILESS_MAIN(StoreFigureRelationsTest)
#include "tst_store_figure_relations.moc"
