// The walk of every route of the demo account (support/RouteWalk.h), at a fixed day and at the
// real today, and what must hold of its times and of the database it reads:
//   - no instant in an answer is after the answer's time (a time to come, an expiry, aside);
//   - the walk leaves every table of the database as it was: its rows and their values (a read
//     changes nothing);
//   - when ranks were checked is one value on every route that says it (the apps list, the
//     Overview, the app pages' keywords, ranking keywords, reverse lookup), the latest check at or
//     before the answer's time;
//   - an analytics app's last event is one instant on the home, its header and Live, the newest
//     event Live lists, and no install Users lists was seen after it;
//   - the feedback inbox that holds an analytics app's key is of its app (name and platform), and
//     an inbox without a conversation has sent no review request.
#include "support/RouteWalk.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QTest>

#include <functional>

namespace route_time_relations {

using testsupport::RouteWalk;
using Violations = QStringList;

QDateTime instantOf(const QJsonValue &v)
{
    return QDateTime::fromString(v.toString(), Qt::ISODate).toUTC();
}

// A member that names a time to come (an expiry, the next check), which may lie after now.
bool namesATimeToCome(const QString &key)
{
    return key.contains(QLatin1String("expires")) || key.startsWith(QLatin1String("next_")) || key.endsWith(QLatin1String("_until"))
           || key.contains(QLatin1String("due"));
}

// Every instant (ISO 8601 text with a time of day) in `value`, with where it stands.
void collectInstants(const QString &where, const QJsonValue &value, QList<std::pair<QString, QDateTime>> &out)
{
    static const QRegularExpression instant(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?(Z|[+-]\\d{2}:\\d{2})$"));
    if (value.isString() && instant.match(value.toString()).hasMatch()) {
        out.append({where, instantOf(value)});
    } else if (value.isObject()) {
        const QJsonObject o = value.toObject();
        for (auto it = o.constBegin(); it != o.constEnd(); ++it)
            if (!namesATimeToCome(it.key()))
                collectInstants(where + QLatin1Char('.') + it.key(), it.value(), out);
    } else if (value.isArray()) {
        const QJsonArray a = value.toArray();
        for (qsizetype i = 0; i < a.size(); ++i)
            collectInstants(where + QStringLiteral("[%1]").arg(i), a[i], out);
    }
}

Violations noInstantAfterTheAnswer(RouteWalk &walk)
{
    Violations out;
    for (const QString &path : walk.askedPaths()) {
        QList<std::pair<QString, QDateTime>> instants;
        collectInstants(path, walk.get(path), instants);
        const QDateTime answered = walk.answeredAt(path);
        for (const auto &[where, at] : std::as_const(instants))
            if (at > answered)
                out << QStringLiteral("%1 is %2, after the answer's time %3").arg(where, at.toString(Qt::ISODate), answered.toString(Qt::ISODate));
    }
    return out;
}

Violations theWalkChangesNoRow(RouteWalk &walk)
{
    Violations out;
    const auto before = walk.tablesBeforeWalk(), after = walk.tablesAfterWalk();
    QStringList names = before.keys() + after.keys();
    names.sort();
    names.removeDuplicates();
    for (const QString &table : std::as_const(names)) {
        const RouteWalk::TableState was = before.value(table), is = after.value(table);
        if (was.rows != is.rows)
            out << QStringLiteral("table %1: %2 rows before the walk, %3 after it").arg(table).arg(was.rows).arg(is.rows);
        else if (was.digest != is.digest && was.rows > 0)
            out << QStringLiteral("table %1: the walk changed values of its %2 rows").arg(table).arg(is.rows);
    }
    if (before.isEmpty())
        out << QStringLiteral("the walk read no table");
    return out;
}

// Every check time a route shows, by route.
QMap<QString, QStringList> checkTimes(RouteWalk &walk)
{
    QMap<QString, QStringList> out;
    const auto add = [&out](const QString &route, const QJsonValue &v) {
        if (v.isString() && !out[route].contains(v.toString()))
            out[route].append(v.toString());
    };
    for (const QJsonValue &a : walk.trackedApps())
        add(QStringLiteral("apps last_checked_at"), a[QLatin1String("last_checked_at")]);
    const QJsonObject dashboard = walk.get(QStringLiteral("dashboard"));
    for (const QJsonValue &a : dashboard[QLatin1String("apps")].toArray())
        add(QStringLiteral("dashboard apps last_checked_at"), a[QLatin1String("last_checked_at")]);
    add(QStringLiteral("dashboard portfolio last_checked_at"), dashboard[QLatin1String("portfolio")][QLatin1String("last_checked_at")]);
    for (const QJsonValue &a : walk.trackedApps()) {
        const QJsonObject app = a.toObject();
        for (const QJsonValue &k : walk.page(app[QLatin1String("id")].toInteger())[QLatin1String("keywords")].toArray())
            add(QStringLiteral("apps/{id} keywords rank_checked_at"), k[QLatin1String("rank_checked_at")]);
        for (const QJsonValue &r : walk.get(walk.rankingKeywordsPath(app))[QLatin1String("rows")].toArray())
            add(QStringLiteral("ranking-keywords captured_at"), r[QLatin1String("captured_at")]);
        for (const QJsonValue &r : walk.get(walk.reverseLookupPath(app))[QLatin1String("rows")].toArray())
            add(QStringLiteral("reverse-lookup captured_at"), r[QLatin1String("captured_at")]);
    }
    return out;
}

Violations theCheckTimeIsOneValue(RouteWalk &walk)
{
    Violations out;
    const QMap<QString, QStringList> byRoute = checkTimes(walk);
    QStringList all;
    for (auto it = byRoute.cbegin(); it != byRoute.cend(); ++it)
        for (const QString &t : it.value())
            if (!all.contains(t))
                all << t;
    if (all.size() != 1)
        for (auto it = byRoute.cbegin(); it != byRoute.cend(); ++it)
            out << QStringLiteral("%1: %2").arg(it.key(), it.value().join(QStringLiteral(", ")));
    // The latest check at or before the answer: within the day before it.
    const QDateTime answered = walk.answeredAt(QStringLiteral("apps"));
    for (const QString &t : std::as_const(all)) {
        const QDateTime at = instantOf(t);
        if (at > answered || at.secsTo(answered) >= 24 * 3600)
            out << QStringLiteral("the check time %1 is not the latest check before the apps list's answer at %2").arg(t, answered.toString(Qt::ISODate));
    }
    if (all.isEmpty())
        out << QStringLiteral("no route says when ranks were checked");
    return out;
}

QString textOf(const QJsonValue &v)
{
    return v.isString() ? v.toString() : QStringLiteral("none");
}

void lastEventOfApp(RouteWalk &walk, const QJsonObject &homeRow, bool again, Violations &out)
{
    const qint64 inbox = homeRow[QLatin1String("id")].toInteger();
    const QString name = homeRow[QLatin1String("name")].toString();
    const auto ask = [&walk, again](const QString &path) { return again ? walk.askAgain(path) : walk.get(path); };
    const QJsonObject live = ask(QStringLiteral("analytics/%1/live").arg(inbox));
    const QJsonValue header = ask(QStringLiteral("analytics/%1/header").arg(inbox))[QLatin1String("app")][QLatin1String("last_received_at")];
    const QJsonValue home = homeRow[QLatin1String("last_received_at")];
    const QJsonValue summary = homeRow[QLatin1String("summary")][QLatin1String("last_received_at")];
    const QJsonValue fromLive = live[QLatin1String("last_received_at")];
    if (header != home || header != summary || header != fromLive)
        out << QStringLiteral("%1: the last event is %2 on the header, %3 on the home's row (%4 in its summary), %5 on Live")
                   .arg(name, textOf(header), textOf(home), textOf(summary), textOf(fromLive));
    const QJsonArray events = live[QLatin1String("events")].toArray();
    if (!events.isEmpty() && events.first()[QLatin1String("at")] != header)
        out << QStringLiteral("%1: Live's newest event is of %2, the header's last event %3").arg(name, textOf(events.first()[QLatin1String("at")]), textOf(header));
    for (const QJsonValue &r : walk.get(QStringLiteral("analytics/%1/installs").arg(inbox))[QLatin1String("installs")].toArray())
        if (header.isString() && instantOf(r[QLatin1String("last_seen_at")]) > instantOf(header)) {
            out << QStringLiteral("%1: Users saw %2 at %3, after the header's last event %4")
                       .arg(name, r[QLatin1String("install_id_short")].toString(), r[QLatin1String("last_seen_at")].toString(), textOf(header));
            break;
        }
}

Violations theLastEventIsOneInstant(RouteWalk &walk)
{
    Violations out;
    // At the real today events go on arriving: the home, the header and Live are asked again, one
    // right after the other, until they are of one moment (three times at most).
    for (int attempt = 0; attempt < (walk.realToday() ? 3 : 1); ++attempt) {
        out.clear();
        const QJsonArray apps = (attempt > 0 ? walk.askAgain(QStringLiteral("analytics/apps")) : walk.get(QStringLiteral("analytics/apps")))[QLatin1String("apps")].toArray();
        for (const QJsonValue &a : apps)
            lastEventOfApp(walk, a.toObject(), attempt > 0, out);
        if (out.isEmpty())
            break;
    }
    return out;
}

// The feedback inbox that holds an analytics app's key is of that app: its name and platform; and
// an inbox without a conversation has asked no one for a review. Asked again after the walk, so
// that an inbox a read of the walk made shows too.
Violations theAnalyticsAppsInboxesAreTheirApps(RouteWalk &walk)
{
    Violations out;
    QHash<qint64, QJsonObject> inboxes;
    for (const QJsonValue &i : walk.askAgain(QStringLiteral("inbox/inboxes"))[QLatin1String("inboxes")].toArray())
        inboxes.insert(i[QLatin1String("id")].toInteger(), i[QLatin1String("app")].toObject());
    for (const QJsonValue &a : walk.analyticsApps()) {
        const qint64 id = a[QLatin1String("id")].toInteger();
        const auto inbox = inboxes.constFind(id);
        if (inbox == inboxes.constEnd())
            out << QStringLiteral("%1 (%2): no feedback inbox holds its key").arg(a[QLatin1String("name")].toString()).arg(id);
        else if ((*inbox)[QLatin1String("name")] != a[QLatin1String("name")] || (*inbox)[QLatin1String("platform")] != a[QLatin1String("platform")])
            out << QStringLiteral("%1 (%2, %3): its feedback inbox is of %4 (%5)")
                       .arg(a[QLatin1String("name")].toString()).arg(id).arg(a[QLatin1String("platform")].toString(),
                                                                             (*inbox)[QLatin1String("name")].toString(), (*inbox)[QLatin1String("platform")].toString());
    }
    for (const QJsonValue &i : walk.askAgain(QStringLiteral("inbox/setup"))[QLatin1String("inboxes")].toArray())
        if (i[QLatin1String("thread_count")].toInteger() == 0 && i[QLatin1String("review_stats")][QLatin1String("sent")].toInteger() > 0)
            out << QStringLiteral("inbox %1 (%2): no conversation, %3 review requests sent")
                       .arg(i[QLatin1String("id")].toInteger()).arg(i[QLatin1String("app")][QLatin1String("name")].toString())
                       .arg(i[QLatin1String("review_stats")][QLatin1String("sent")].toInteger());
    return out;
}

struct RelationRow {
    const char *name;
    std::function<Violations(RouteWalk &)> check;
};

const QList<RelationRow> &relations()
{
    static const QList<RelationRow> table{
        {"no instant is after the answer", noInstantAfterTheAnswer},
        {"the walk changes no row", theWalkChangesNoRow},
        {"the check time is one value", theCheckTimeIsOneValue},
        {"the last event is one instant", theLastEventIsOneInstant},
        {"an analytics app's feedback inbox is its app's", theAnalyticsAppsInboxesAreTheirApps},
    };
    return table;
}

} // namespace route_time_relations

class RouteTimeRelationsTest : public QObject {
    Q_OBJECT
    testsupport::RouteWalks m_walks;

private slots:
    void cleanupTestCase() { m_walks.reset(); }

    // A keyword tracked now has its first check at once (the walk's stand-in checks without
    // waiting): that check is when the app's ranks were last checked on every route that says
    // it, the same instant, never after the answer (at a fixed day, that day's check).
    void aNewKeywordsCheckIsOneInstant_data()
    {
        QTest::addColumn<bool>("realToday");
        QTest::newRow("a fixed day") << false;
        QTest::newRow("the real today") << true;
    }
    void aNewKeywordsCheckIsOneInstant()
    {
        QFETCH(bool, realToday);
        testsupport::RouteWalk walk(realToday);
        // An owned app and a term the index ranks it for that it does not track yet.
        QJsonObject app;
        for (const QJsonValue &a : walk.trackedApps())
            if (a[QLatin1String("owned")].toBool() && app.isEmpty())
                app = a.toObject();
        QVERIFY(!app.isEmpty());
        const qint64 id = app[QLatin1String("id")].toInteger();
        QString term;
        for (const QJsonValue &r : walk.get(walk.reverseLookupPath(app))[QLatin1String("rows")].toArray())
            if (r[QLatin1String("position_source")] == QJsonValue(QStringLiteral("index")) && term.isEmpty())
                term = r[QLatin1String("term")].toString();
        QVERIFY(!term.isEmpty());
        QVERIFY(!walk.post(QStringLiteral("apps/%1/keywords").arg(id), {{QStringLiteral("keywords"), term}}).isEmpty());

        QMap<QString, QJsonValue> said;
        for (const QJsonValue &a : walk.askAgain(QStringLiteral("apps"))[QLatin1String("apps")].toArray())
            if (a[QLatin1String("id")].toInteger() == id)
                said.insert(QStringLiteral("apps last_checked_at"), a[QLatin1String("last_checked_at")]);
        for (const QJsonValue &a : walk.askAgain(QStringLiteral("dashboard"))[QLatin1String("apps")].toArray())
            if (a[QLatin1String("id")].toInteger() == id)
                said.insert(QStringLiteral("dashboard last_checked_at"), a[QLatin1String("last_checked_at")]);
        for (const QJsonValue &k : walk.askAgain(QStringLiteral("apps/%1").arg(id))[QLatin1String("keywords")].toArray())
            if (k[QLatin1String("term")].toString() == term)
                said.insert(QStringLiteral("apps/{id} rank_checked_at"), k[QLatin1String("rank_checked_at")]);
        for (const QString &path : {walk.reverseLookupPath(app), walk.rankingKeywordsPath(app)})
            for (const QJsonValue &r : walk.askAgain(path)[QLatin1String("rows")].toArray())
                if (r[QLatin1String("term")].toString() == term)
                    said.insert(path.section(QLatin1Char('?'), 0, 0) + QStringLiteral(" captured_at"), r[QLatin1String("captured_at")]);
        QStringList lines;
        for (auto it = said.cbegin(); it != said.cend(); ++it)
            lines << it.key() + QStringLiteral(": ") + route_time_relations::textOf(it.value());
        const QString shown = lines.join(QStringLiteral("; "));
        QVERIFY2(said.size() == 5, qPrintable(shown));
        const QJsonValue first = said.first();
        for (const QJsonValue &v : std::as_const(said))
            QVERIFY2(v.isString() && v == first, qPrintable(shown));
        QVERIFY2(route_time_relations::instantOf(first) <= walk.answeredAt(QStringLiteral("apps")), qPrintable(shown));
        if (!realToday)
            QCOMPARE(first.toString(), QStringLiteral("2024-03-10T06:00:00Z"));
    }

    void relationHolds_data() { testsupport::addRelationRowsOf(route_time_relations::relations()); }
    void relationHolds()
    {
        QFETCH(int, relation);
        QFETCH(bool, realToday);
        testsupport::RouteWalk &walk = m_walks.of(realToday);
        QVERIFY2(walk.analyticsApps().size() >= 5 && walk.trackedApps().size() > 30, "the walk saw the demo");
        const QStringList violations = route_time_relations::relations()[relation].check(walk);
        QVERIFY2(violations.isEmpty(), testsupport::reportViolations(violations).constData());
    }
};

QTEST_GUILESS_MAIN(RouteTimeRelationsTest)
#include "tst_route_time_relations.moc"
