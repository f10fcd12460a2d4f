/*
 * Works out which revenue providers an analytics app has connected and what each has received. A
 * provider with its own row in the inbox's "revenue_rows" is reported from that row; one without
 * gets its status from the app's variant and its counts from replaying the simulated installs.
 * analyticsWithRevenueRows() has to fill "revenue_rows" first, since an inbox without them reads
 * as if the user had changed nothing. The variant also decides which source reports an install, so
 * the replayed counts follow the same choice as the seeded states.
 */
#include "routes/AnalyticsRevenue.h"

#include "routes/AnalyticsModel.h"
#include "routes/AnalyticsStore.h"

#include <QDateTime>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace standin {

namespace {

// A failing provider's last error: the signature of its deliveries does not verify.
QString revenueErrorText()
{
    return QStringLiteral("The signature did not match the secret.");
}

// The providers the variant connected, with their seeded status.
QString seededStatus(const QString &variant, const QString &provider)
{
    if (variant == QLatin1String("mixed")) {
        if (provider == QLatin1String("revenuecat"))
            return QStringLiteral("ok");
        if (provider == QLatin1String("apple"))
            return QStringLiteral("error");
        if (provider == QLatin1String("adapty"))
            return QStringLiteral("waiting");
    } else if (variant == QLatin1String("single") && provider == QLatin1String("revenuecat")) {
        return QStringLiteral("ok");
    }
    // Every pair not matched above is off. That includes adapty under "disconnected", although
    // analyticsRevenueSourceOf() still names it as a source there: its revenue remains while the
    // connection is gone.
    return QStringLiteral("off");
}

// Whether the provider hears of an install's revenue events under the variant: the source that
// reports them, and the App Store's own notifications of those reported through RevenueCat for
// the Apple platforms' installs.
bool providerHears(const QString &variant, const QString &provider, const analytics::Install &in)
{
    const QString source = analyticsRevenueSourceOf(variant, in);
    if (source == provider)
        return true;
    // Under "mixed", install 7 is reported by revenuecat (7 is no multiple of 3 or 5), so on iOS
    // both revenuecat and apple hear of it; on a platform other than ios and mac only revenuecat
    // does.
    return provider == QLatin1String("apple") && source == QLatin1String("revenuecat")
           && (in.platform == QLatin1String("ios") || in.platform == QLatin1String("mac"));
}

struct Heard {
    double events = 0;
    std::optional<QDateTime> last;
};

// The revenue events of the app's installs that reached each of `providers` since they were
// connected, as they arrived: those of installs first opened up to the longest delay of a refund
// before that day.
QHash<QString, Heard> heardSinceConnected(const analytics::AppShape &shape, const QString &variant, const QStringList &providers,
                                          const QDate &today, int now)
{
    QHash<QString, Heard> out;
    if (providers.isEmpty())
        return out;
    // Today counts as one of the connected days: with 30 days and today 30 June, the first is 1
    // June, and the walk over installs below starts 12 days earlier, on 20 May.
    const QDate connected = today.addDays(1 - kRevenueConnectedDays);
    constexpr int kLongestRevenueDelay = 12;  // a trial by day 2, paid a week later, refunded 3 days after
    for (QDate day = connected.addDays(-kLongestRevenueDelay); day <= today; day = day.addDays(1))
        for (const analytics::Install &in : analytics::installsOn(shape, day, today, now)) {
            // An install that is not going to start a trial or pay sends no revenue event.
            if (!in.trialDay && !in.paidDay)
                continue;
            QStringList hearing;
            for (const QString &p : providers)
                if (providerHears(variant, p, in))
                    hearing.append(p);
            if (hearing.isEmpty())
                continue;
            for (const analytics::Event &e : analytics::eventsOf(in, today, now, analytics::EventSet::milestones)) {
                if (e.name != QLatin1String("trial_start") && e.name != QLatin1String("purchase") && e.name != QLatin1String("refund"))
                    continue;
                // The installs from before the connection day are walked for their late events
                // alone; what they sent earlier is dropped here.
                const QDate arrived = in.day.addDays(e.dayOffset);
                if (arrived < connected)
                    continue;
                const QDateTime at(arrived, QTime(0, 0).addSecs(e.secondOfDay), Qt::UTC);
                for (const QString &p : std::as_const(hearing)) {
                    Heard &h = out[p];
                    h.events += 1;
                    // Installs come by the day they were first opened, not in order of arrival, so
                    // the latest time has to be found by comparison.
                    h.last = h.last ? std::max(*h.last, at) : at;
                }
            }
        }
    return out;
}

std::optional<QString> textOf(const QVariant &v)
{
    return v.isNull() || v.toString().isEmpty() ? std::nullopt : std::optional<QString>(v.toString());
}

} // namespace

// Changes nothing once the table exists. The primary key of inbox and provider is what the ON
// CONFLICT clauses of the connect and disconnect handlers rely on.
void ensureAnalyticsRevenueSchema(Api &api)
{
    api.db().script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS analytics_revenue (inbox_id INTEGER NOT NULL, provider TEXT NOT NULL, secret_hash TEXT,"
        " status TEXT NOT NULL DEFAULT 'off', events_received INTEGER NOT NULL DEFAULT 0, last_received_at TEXT,"
        " PRIMARY KEY(inbox_id, provider));"));
}

QStringList analyticsRevenueProviderCodes(Api &api)
{
    return {QStringLiteral("apple"), QStringLiteral("revenuecat"), QStringLiteral("adapty"),
            api.setting(QStringLiteral("analytics.setup.extra_provider"), QStringLiteral("paddle"))};
}

QString analyticsRevenueVariant(Api &api, qint64 inboxId)
{
    // A forced value is returned unchecked. One the other functions do not know acts like "none":
    // no seeded connection, and "client" as the single source.
    const QString forced = api.setting(QStringLiteral("analytics.paywall_variant"));
    if (!forced.isEmpty())
        return forced;
    static const QStringList variants{QStringLiteral("disconnected"), QStringLiteral("mixed"), QStringLiteral("none"), QStringLiteral("single")};
    // Inbox 6 gives 6 % 4 = 2, which is "none"; reordering the list would change the variant of
    // existing inboxes.
    return variants[int(inboxId % variants.size())];
}

QString analyticsRevenueSourceOf(const QString &variant, const analytics::Install &install)
{
    if (variant == QLatin1String("single"))
        return QStringLiteral("revenuecat");
    // The test for 3 comes first, so install 15 is "client" although 5 divides it too; 10 is
    // "stripe" and 7 is "revenuecat".
    if (variant == QLatin1String("mixed"))
        return install.id % 3 == 0 ? QStringLiteral("client") : install.id % 5 == 0 ? QStringLiteral("stripe") : QStringLiteral("revenuecat");
    if (variant == QLatin1String("disconnected"))
        return install.id % 3 == 0 ? QStringLiteral("client") : QStringLiteral("adapty");
    return QStringLiteral("client");
}

// Has to name each source analyticsRevenueSourceOf() can return for the same variant; change the
// two together.
QStringList analyticsRevenueSources(const QString &variant)
{
    if (variant == QLatin1String("single"))
        return {QStringLiteral("revenuecat")};
    if (variant == QLatin1String("mixed"))
        return {QStringLiteral("client"), QStringLiteral("revenuecat"), QStringLiteral("stripe")};
    if (variant == QLatin1String("disconnected"))
        return {QStringLiteral("client"), QStringLiteral("adapty")};
    return {QStringLiteral("client")};
}

Row analyticsWithRevenueRows(Api &api, Row inbox)
{
    ensureAnalyticsRevenueSchema(api);
    QVariantList rows;
    for (const Row &r : api.db().query(QStringLiteral("SELECT * FROM analytics_revenue WHERE inbox_id = ?"), {inbox.value(QStringLiteral("id"))}))
        rows.append(r);
    inbox.insert(QStringLiteral("revenue_rows"), rows);
    return inbox;
}

QList<RevenueProvider> analyticsRevenueProviders(Api &api, const Row &inbox, const QStringList &codes)
{
    const qint64 inboxId = inbox.value(QStringLiteral("id")).toLongLong();
    const QString variant = analyticsRevenueVariant(api, inboxId);
    QHash<QString, Row> rows;
    for (const QVariant &v : inbox.value(QStringLiteral("revenue_rows")).toList()) {
        const Row r = v.toMap();
        rows.insert(r.value(QStringLiteral("provider")).toString(), r);
    }
    // The seeded connections the user has not replaced.
    QStringList seeded;
    // A stored row, even one that is "off", keeps the provider out of the replay; with no provider
    // left, heardSinceConnected() returns without walking an install.
    for (const QString &code : codes)
        if (!rows.contains(code) && seededStatus(variant, code) != QLatin1String("off"))
            seeded.append(code);
    const analytics::AppShape shape = analyticsShape(inbox);
    const QHash<QString, Heard> heard = heardSinceConnected(shape, variant, seeded, analyticsToday(api), analyticsNowSecond(api));
    const double scale = analytics::sampleScale(shape);

    QList<RevenueProvider> out;
    for (const QString &code : codes) {
        RevenueProvider p;
        p.provider = code;
        if (const auto row = rows.constFind(code); row != rows.constEnd()) {
            p.status = row->value(QStringLiteral("status")).toString();
            p.eventsReceived = row->value(QStringLiteral("events_received")).toLongLong();
            p.lastReceivedAt = textOf(row->value(QStringLiteral("last_received_at")));
        } else {
            const QString status = seededStatus(variant, code);
            const Heard h = heard.value(code);
            // Replayed events are multiplied by the app's sample scale and rounded: 5 events at a
            // scale of 2.5 are 12.5, reported as 13.
            p.eventsReceived = std::llround(h.events * scale);
            if (h.last)
                p.lastReceivedAt = h.last->toString(Qt::ISODate);
            if (status == QLatin1String("waiting")) {
                // Events it received that name no install the app knows.
                p.unmatchedEvents = stableInt({QString::number(inboxId), code, u"unmatched"}, 1, 9);
                // Unmatched events count as received too, so the total is never below them.
                p.eventsReceived += p.unmatchedEvents;
            }
            // A seeded "ok" with nothing received yet reads as "waiting", the rule
            // connectRevenue() also applies to a reconnected row.
            p.status = status == QLatin1String("ok") && p.eventsReceived == 0 ? QStringLiteral("waiting") : status;
        }
        // The error is dated by the last event received; if none arrived, it has its text but no
        // time.
        if (p.status == QLatin1String("error")) {
            p.lastError = revenueErrorText();
            p.lastErrorAt = p.lastReceivedAt;
        }
        out.append(p);
    }
    return out;
}

void analyticsRevenueInsertTimes(const RevenueProvider &p, QJsonObject &o)
{
    // Missing values leave their key out of the object rather than writing null.
    if (p.lastReceivedAt)
        o.insert(QStringLiteral("last_received_at"), *p.lastReceivedAt);
    if (p.lastError)
        o.insert(QStringLiteral("last_error"), *p.lastError);
    if (p.lastErrorAt)
        o.insert(QStringLiteral("last_error_at"), *p.lastErrorAt);
}

QJsonArray analyticsRevenueIntegrationsJson(const QList<RevenueProvider> &providers)
{
    QJsonArray out;
    for (const RevenueProvider &p : providers) {
        if (!p.connected())
            continue;
        QJsonObject o{{"provider", p.provider}, {"status", p.status}, {"events_received", p.eventsReceived}, {"unmatched_events", p.unmatchedEvents}};
        analyticsRevenueInsertTimes(p, o);
        out.append(o);
    }
    return out;
}

} // namespace standin
