#include "routes/AnalyticsStore.h"

#include "routes/AnalyticsFrame.h"
#include "routes/CatalogueApps.h"
#include "routes/Auth.h"
#include "routes/FeedbackInbox.h"
#include "routes/FeedbackSetup.h"
#include "routes/RequestChecks.h"
#include "routes/StoreDay.h"
#include "routes/StoreIcons.h"
#include "routes/TrackedApps.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <future>
#include <limits>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace standin {

void ensureAnalyticsSchema(Api &api)
{
    // Tables made outside a request's transaction stay: once so made, no later call checks again
    // (every report passes here, holding the handler lock).
    static const QString made = QStringLiteral("analytics.schema");
    if (api.remembers(made))
        return;
    api.db().script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS analytics_inboxes (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, tracked_app_id INTEGER NOT NULL,"
        " enabled INTEGER NOT NULL DEFAULT 1, holds_data INTEGER NOT NULL DEFAULT 1, accepting INTEGER NOT NULL DEFAULT 1,"
        " suspended INTEGER NOT NULL DEFAULT 0, sample_rate REAL NOT NULL DEFAULT 1.0, first_day TEXT, last_day TEXT,"
        " no_events INTEGER NOT NULL DEFAULT 0, enabled_at TEXT NOT NULL DEFAULT '', collection TEXT NOT NULL DEFAULT '');"
        "CREATE TABLE IF NOT EXISTS analytics_views (id INTEGER PRIMARY KEY AUTOINCREMENT, inbox_id INTEGER NOT NULL, kind TEXT NOT NULL,"
        " name TEXT NOT NULL, definition TEXT NOT NULL DEFAULT '{}', filters TEXT NOT NULL DEFAULT '{}', period_days INTEGER,"
        " default_days INTEGER NOT NULL DEFAULT 30, position INTEGER);"
        "CREATE TABLE IF NOT EXISTS analytics_alerts (id INTEGER PRIMARY KEY AUTOINCREMENT, inbox_id INTEGER NOT NULL, event TEXT NOT NULL,"
        " direction TEXT NOT NULL DEFAULT 'drop', threshold REAL NOT NULL DEFAULT 50, enabled INTEGER NOT NULL DEFAULT 1);"
        "CREATE TABLE IF NOT EXISTS analytics_erased_installs (inbox_id INTEGER NOT NULL, install_id TEXT NOT NULL,"
        " PRIMARY KEY (inbox_id, install_id));"));
    // A data folder of an earlier version: its apps' stretches of collection are read from their
    // first and last days until a switch is set again.
    bool hasCollection = false;
    for (const Row &c : api.db().query(QStringLiteral("PRAGMA table_info(analytics_inboxes)")))
        hasCollection |= c.value(QStringLiteral("name")).toString() == QLatin1String("collection");
    if (!hasCollection)
        api.db().exec(QStringLiteral("ALTER TABLE analytics_inboxes ADD COLUMN collection TEXT NOT NULL DEFAULT ''"));
    if (!api.db().inTransaction())
        api.remember(made);
}

void eraseAnalyticsInstall(Api &api, qint64 inboxId, const QString &installId)
{
    ensureAnalyticsSchema(api);
    api.db().exec(QStringLiteral("INSERT OR IGNORE INTO analytics_erased_installs(inbox_id, install_id) VALUES(?, ?)"),
                  {inboxId, installId.trimmed().toLower()});
}

QSet<QString> analyticsErasedInstalls(Api &api, qint64 inboxId)
{
    ensureAnalyticsSchema(api);
    QSet<QString> out;
    for (const Row &row : api.db().query(QStringLiteral("SELECT install_id FROM analytics_erased_installs WHERE inbox_id = ?"), {inboxId}))
        out.insert(row.value(QStringLiteral("install_id")).toString());
    return out;
}

namespace {
const QString kErasedInstallsKey = QStringLiteral("erased_installs");
} // namespace

Row analyticsInboxForReports(Api &api, Row inbox)
{
    const QSet<QString> erased = analyticsErasedInstalls(api, inbox.value(QStringLiteral("id")).toLongLong());
    inbox.insert(kErasedInstallsKey, QStringList(erased.begin(), erased.end()));
    const auto app = appRecord(api.db(), inbox.value(QStringLiteral("tracked_app_id")).toLongLong());
    inbox.insert(QStringLiteral("app_platform"), app ? app->value(QStringLiteral("platform")).toString() : QString());
    inbox.insert(QStringLiteral("app_name"), app ? app->value(QStringLiteral("name")).toString() : QString());
    return inbox;
}

QDate analyticsToday(Api &api)
{
    return api.now().date();
}

int analyticsNowSecond(Api &api)
{
    return api.now().time().msecsSinceStartOfDay() / 1000;
}

namespace {

// Whether the inbox's switches say it collects now: analytics on, collection not paused, not
// stopped for the app.
bool collectingNow(const Row &inbox)
{
    const auto off = [&](const char *key, bool offWhen) {
        const QString name = QString::fromLatin1(key);
        return inbox.contains(name) && inbox.value(name).toBool() == offWhen;
    };
    return !(off("accepting", false) || off("suspended", true) || off("enabled", false));
}

QString instantText(qint64 second)
{
    return QDateTime::fromSecsSinceEpoch(second, Qt::UTC).toString(Qt::ISODate);
}

// The stretches as the row keeps them: [{"from": instant, "until": instant}, ...], "from" left out
// for one that holds the whole history before it, "until" for one that goes on.
QString collectionText(const analytics::Collection &collection)
{
    QJsonArray list;
    for (const analytics::CollectionSpan &span : collection) {
        QJsonObject o;
        if (span.from != std::numeric_limits<qint64>::min())
            o.insert(QStringLiteral("from"), instantText(span.from));
        if (span.until)
            o.insert(QStringLiteral("until"), instantText(*span.until));
        list.append(o);
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

std::optional<qint64> instantSecond(const QJsonValue &v)
{
    const QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODate);
    return t.isValid() ? std::optional<qint64>(t.toSecsSinceEpoch()) : std::nullopt;
}

// A row of an earlier version keeps no stretches: one from the day (or the moment) it was turned
// on to the end of its last day where its collection ended then.
analytics::Collection earlierCollectionOf(const Row &inbox)
{
    std::optional<qint64> from, until;
    const QDate first = QDate::fromString(inbox.value(QStringLiteral("first_day")).toString(), QStringLiteral("yyyy-MM-dd"));
    if (first.isValid())
        from = analytics::firstSecondOf(first);
    if (const auto on = instantSecond(inbox.value(QStringLiteral("enabled_at")).toString()); on && (!from || *on > *from))
        from = on;
    const QDate last = QDate::fromString(inbox.value(QStringLiteral("last_day")).toString(), QStringLiteral("yyyy-MM-dd"));
    if (last.isValid() && !collectingNow(inbox))
        until = analytics::firstSecondOf(last) + 86399;
    if (!from && !until)
        return {};
    return {analytics::CollectionSpan{from.value_or(std::numeric_limits<qint64>::min()), until}};
}

} // namespace

analytics::Collection analyticsCollectionOf(const Row &inbox)
{
    const QString text = inbox.value(QStringLiteral("collection")).toString();
    if (text.isEmpty())
        return earlierCollectionOf(inbox);
    analytics::Collection out;
    for (const QJsonValue &v : QJsonDocument::fromJson(text.toUtf8()).array())
        out.append({instantSecond(v[QLatin1String("from")]).value_or(std::numeric_limits<qint64>::min()), instantSecond(v[QLatin1String("until")])});
    return out;
}

void analyticsSwitchCollection(Api &api, qint64 inboxId)
{
    const auto row = api.db().one(QStringLiteral("SELECT * FROM analytics_inboxes WHERE id = ?"), {inboxId});
    if (!row)
        return;
    analytics::Collection collection = analyticsCollectionOf(*row);
    const bool open = collection.isEmpty() || !collection.last().until;
    const bool collecting = collectingNow(*row);
    if (collecting == open)
        return;
    const qint64 now = api.now().toSecsSinceEpoch();
    if (!collecting) {
        // Nothing that comes after this second arrives.
        if (collection.isEmpty())
            collection.append({std::numeric_limits<qint64>::min(), now});
        else
            collection.last().until = std::max(collection.last().from, now);
    } else if (now <= *collection.last().until) {
        collection.last().until.reset();  // on again within the second it ended: the same stretch
    } else {
        collection.append({now, std::nullopt});  // what comes from now on arrives
    }
    api.db().exec(QStringLiteral("UPDATE analytics_inboxes SET collection = ? WHERE id = ?"), {collectionText(collection), inboxId});
}

analytics::AppShape analyticsShape(const Row &inbox)
{
    analytics::AppShape s;
    s.inboxId = inbox.value(QStringLiteral("id")).toLongLong();
    s.sampleRate = inbox.value(QStringLiteral("sample_rate")).toDouble();
    // Nothing arrives before analytics was turned on for the app, while it was off or paused, or
    // after it ended.
    s.collection = analyticsCollectionOf(inbox);
    s.noEvents = inbox.value(QStringLiteral("no_events")).toBool() || !inbox.value(QStringLiteral("holds_data")).toBool();
    for (const QString &id : inbox.value(kErasedInstallsKey).toStringList())
        s.erased.insert(id);
    s.platform = inbox.value(QStringLiteral("app_platform")).toString();
    s.name = inbox.value(QStringLiteral("app_name")).toString();
    return s;
}

QJsonObject analyticsHeaderJson(Api &api, const Row &inbox)
{
    QJsonObject h = analyticsHeaderFieldsJson(api, inbox);
    analyticsAddLastEvent(api, inbox.contains(kErasedInstallsKey) ? inbox : analyticsInboxForReports(api, inbox), h);
    return h;
}

QJsonObject analyticsHeaderFieldsJson(Api &api, const Row &inbox)
{
    const qint64 trackedAppId = inbox.value(QStringLiteral("tracked_app_id")).toLongLong();
    const auto app = appRecord(api.db(), trackedAppId);
    QJsonObject h{{"id", inbox.value(QStringLiteral("id")).toLongLong()},
                  {"name", app ? app->value(QStringLiteral("name")).toString() : QStringLiteral("App")},
                  {"platform", app ? app->value(QStringLiteral("platform")).toString() : QStringLiteral("ios")},
                  {"store_id", app ? app->value(QStringLiteral("store_id")).toString() : QString()},
                  {"accepting", inbox.value(QStringLiteral("accepting")).toBool()},
                  {"suspended", inbox.value(QStringLiteral("suspended")).toBool()},
                  {"sample_rate", inbox.value(QStringLiteral("sample_rate")).toDouble()}};
    if (app)
        h.insert(QStringLiteral("icon_url"), trackedAppIconUrl(api, *app));
    if (!inbox.value(QStringLiteral("enabled_at")).toString().isEmpty())
        h.insert(QStringLiteral("enabled_at"), inbox.value(QStringLiteral("enabled_at")).toString());
    return h;
}

void analyticsAddLastEvent(Api &api, const Row &inbox, QJsonObject &header)
{
    // The last event received over the whole history, the live stream's included.
    const analytics::AppShape shape = analyticsShape(inbox);
    const auto last = analyticsLastArrivedAt(api, shape, analytics::lastEventAt(shape, analyticsToday(api), analyticsNowSecond(api)));
    analyticsAddLastEvent(inbox, header, last ? std::optional<QString>(last->toString(Qt::ISODate)) : std::nullopt);
}

void analyticsAddLastEvent(const Row &, QJsonObject &header, const std::optional<QString> &lastReceivedAt)
{
    if (lastReceivedAt)
        header.insert(QStringLiteral("last_received_at"), *lastReceivedAt);
    // Received: the service has had an event of the app (none before its first one).
    header.insert(QStringLiteral("received"), lastReceivedAt.has_value());
}

FairPool &analyticsComputePool()
{
    static FairPool *pool = new FairPool(std::max(2, QThread::idealThreadCount() / 4));  // never deleted
    return *pool;
}

namespace {
// The computation threads run at a lower priority (nice 10): beside them, a short request (a
// keyword lookup, a handler that holds the lock) is given a core first, and the reports take
// the time left over. Set once a thread, on its first computation.
void lowerComputationPriority()
{
#ifdef Q_OS_LINUX
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    setpriority(PRIO_PROCESS, id_t(::gettid()), 10);
#endif
}
} // namespace

void analyticsRunComputation(Api &api, const std::function<void()> &job)
{
    std::promise<void> done;
    // The accounts take turns: one account's burst of reports holds up another's by a turn.
    const std::optional<qint64> account = requestAccount();
    const QString owner = account ? QStringLiteral("account:%1").arg(*account) : QString();
    analyticsComputePool().start(owner, [&api, &job, &done] {
        lowerComputationPriority();
        {
            const Api::WithoutDatabase noDatabase(api);
            job();
        }
        done.set_value();
    });
    done.get_future().wait();
}

void analyticsDelay(Api &api, const QString &route)
{
    if (const int delay = api.setting(QStringLiteral("analytics.delay_ms.") + route).toInt(); delay > 0)
        api.pause(delay);
}

std::optional<Reply> analyticsGate(Api &api, const Call &call, const QString &route, bool answersWhileOff, Row &inbox)
{
    ensureAnalyticsSchema(api);
    ensureTrackedAppsSchema(api);
    analyticsDelay(api, route);
    if (api.setting(QStringLiteral("analytics.missing_routes")).split(QLatin1Char(','), Qt::SkipEmptyParts).contains(route))
        return Reply::error(404, QStringLiteral("That endpoint does not exist."));
    bool ok = false;
    const qint64 id = call.param(0).toLongLong(&ok);
    const auto row = ok ? api.db().one(QStringLiteral("SELECT * FROM analytics_inboxes WHERE id = ? AND user_id = ?"), {id, *call.userId})
                        : std::nullopt;
    if (!row)
        return Reply::error(404, QStringLiteral("This app is not in your analytics."));
    if (!row->value(QStringLiteral("enabled")).toBool() && !answersWhileOff)
        return Reply::error(409, QStringLiteral("Analytics is off for this app."));
    // Every report covers a period within the simulated history.
    QHash<QString, QString> query;
    for (const auto &[key, value] : call.queryItems())
        if (key == QLatin1String("from") || key == QLatin1String("to"))
            query.insert(key, value);
    const QHash<QString, QString> periodErrors = analytics::Filter::periodErrors(query, analyticsToday(api));
    if (!periodErrors.isEmpty()) {
        QJsonObject errors;
        for (auto it = periodErrors.constBegin(); it != periodErrors.constEnd(); ++it)
            errors.insert(it.key(), QJsonArray{it.value()});
        return Reply::validation(errors, periodErrors.value(QStringLiteral("from"), periodErrors.value(QStringLiteral("to"))));
    }
    if (auto refused = refusedQuery(api.db(), call, {{"platform", Asked::storePlatform}, {"country", Asked::country}}))
        return refused;
    inbox = analyticsInboxForReports(api, *row);
    return std::nullopt;
}

QHash<QString, QString> analyticsQueryOf(const Call &call)
{
    QHash<QString, QString> out;
    for (const auto &[key, value] : call.queryItems()) {
        if (key == QLatin1String("from") || key == QLatin1String("to") || key == QLatin1String("before")) {
            out.insert(key, value);
            continue;
        }
        const Asked kind = key == QLatin1String("platform") ? Asked::storePlatform : key == QLatin1String("country") ? Asked::country : Asked::filterValue;
        out.insert(key, askedSpelling(kind, value));
    }
    return out;
}

void analyticsInboxRoute(Api &api, const char *method, const QString &pattern, const QString &route, bool answersWhileOff, AnalyticsInboxHandler handler)
{
    Handler h = [&api, route, answersWhileOff, handler](const Call &call) {
        Row inbox;
        if (auto refused = analyticsGate(api, call, route, answersWhileOff, inbox))
            return *refused;
        return handler(api, call, inbox);
    };
    const QByteArray m(method);
    if (m == "GET")
        api.get(pattern, std::move(h), Auth::required, Lane::reports);
    else if (m == "DELETE")
        api.del(pattern, std::move(h));
    else
        api.post(pattern, std::move(h));
}

std::optional<Row> analyticsInboxOfTrackedApp(Api &api, qint64 userId, qint64 trackedAppId)
{
    ensureAnalyticsSchema(api);
    return api.db().one(QStringLiteral("SELECT * FROM analytics_inboxes WHERE user_id = ? AND tracked_app_id = ?"), {userId, trackedAppId});
}

std::optional<qint64> analyticsFeedbackInboxOf(Api &api, qint64 userId, qint64 trackedAppId)
{
    if (!api.db().one(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'fb_inbox_setup'")))
        return std::nullopt;
    ensureAnalyticsSchema(api);
    // An id another analytics app holds already (a data folder of an earlier version) is not its.
    const auto row = api.db().one(QStringLiteral("SELECT s.inbox_id AS id FROM fb_inbox_setup s JOIN fb_inboxes i ON i.id = s.inbox_id"
                                                 " WHERE s.tracked_app_id = ? AND i.user_id = ?"
                                                 " AND s.inbox_id NOT IN (SELECT id FROM analytics_inboxes WHERE tracked_app_id <> ?)"),
                                  {trackedAppId, userId, trackedAppId});
    return row ? std::optional<qint64>(row->value(QStringLiteral("id")).toLongLong()) : std::nullopt;
}

qint64 enableAnalytics(Api &api, qint64 userId, qint64 trackedAppId)
{
    markOwnApp(api, trackedAppId);
    if (const auto existing = analyticsInboxOfTrackedApp(api, userId, trackedAppId)) {
        api.db().exec(QStringLiteral("UPDATE analytics_inboxes SET enabled = 1, holds_data = 1 WHERE id = ?"), {existing->value(QStringLiteral("id"))});
        analyticsSwitchCollection(api, existing->value(QStringLiteral("id")).toLongLong());
        return existing->value(QStringLiteral("id")).toLongLong();
    }
    // Turned on now: its history starts here.
    const QString now = isoNow(api);
    // The analytics app takes the id of the app's feedback inbox when it has one (its app key is
    // that inbox's); else a fresh id of the space both share, clear of the low ids the first
    // feedback inboxes get.
    const std::optional<qint64> id = analyticsFeedbackInboxOf(api, userId, trackedAppId);
    const qint64 next = id ? *id : nextAppInboxId(api, 5001);
    api.db().exec(QStringLiteral("INSERT INTO analytics_inboxes(id, user_id, tracked_app_id, enabled_at, collection) VALUES(?, ?, ?, ?, ?)"),
                  {next, userId, trackedAppId, now, collectionText({{api.now().toSecsSinceEpoch(), std::nullopt}})});
    // Its app key is its feedback inbox's: made with it.
    ensureAnalyticsFeedbackInbox(api, userId, next, trackedAppId);
    return next;
}

void seedAnalyticsDemo(Api &api, qint64 userId)
{
    ensureAnalyticsSchema(api);
    ensureTrackedAppsSchema(api);
    if (api.db().one(QStringLiteral("SELECT id FROM analytics_inboxes WHERE user_id = ?"), {userId}))
        return;
    // The account's own apps (those it sends analytics from or keeps a feedback inbox for) are
    // tracked as its own, their keywords already imported; the others are apps it watches.
    auto addApp = [&](const QString &name, const QString &platform, const QString &storeId, bool own) {
        const auto existing = api.db().one(QStringLiteral("SELECT id FROM tracked_apps WHERE user_id = ? AND name = ?"), {userId, name});
        if (existing)
            return existing->value(QStringLiteral("id")).toLongLong();
        api.db().exec(QStringLiteral("INSERT INTO tracked_apps(user_id, name, platform, store_id, country, owned, imported)"
                                     " VALUES(?, ?, ?, ?, 'us', ?, ?)"),
                      {userId, name, platform, storeId, own ? 1 : 0, own ? 1 : 0});
        return api.db().lastInsertId();
    };
    const QDate today = analyticsToday(api);
    struct Seed {
        const char *name;
        const char *platform;
        const char *storeId;
        double sampleRate;
        bool accepting;
        bool suspended;
        int firstDayAgo;  // -1: the whole history
        int lastDayAgo;   // -1: up to today
        bool noEvents;
        bool enabled;
    };
    const Seed seeds[] = {
        {"Trailhead", "ios", "6451000101", 1.0, true, false, -1, -1, false, true},
        {"Tidepool", "android", "com.quenmoor.tidepool", 0.25, true, false, -1, -1, false, true},
        {"Ledger Lite", "ios", "6451000103", 1.0, false, false, -1, 6, false, true},
        {"Nightjar", "mac", "6451000104", 1.0, true, true, -1, 20, false, true},
        {"Sprout", "ios", "6451000105", 1.0, true, false, 1, -1, false, true},
        {"Quiet Hours", "android", "com.quenmoor.quiethours", 1.0, true, false, -1, -1, true, true},
        {"Lantern", "ios", "6451000107", 1.0, true, false, -1, 30, false, false},
    };
    for (const Seed &s : seeds) {
        const qint64 appId = addApp(QString::fromLatin1(s.name), QString::fromLatin1(s.platform), QString::fromLatin1(s.storeId), true);
        const qint64 inbox = enableAnalytics(api, userId, appId);
        // Enabled when its history starts: the first day it sent, or the first of the kept days;
        // collecting from then to the end of the day it was paused, stopped or turned off.
        const QDate enabledOn = today.addDays(s.firstDayAgo >= 0 ? -s.firstDayAgo : 1 - analytics::kHistoryDays);
        const analytics::Collection collected =
            analytics::collectionOfDays(enabledOn, s.lastDayAgo >= 0 ? std::optional<QDate>(today.addDays(-s.lastDayAgo)) : std::nullopt);
        api.db().exec(QStringLiteral("UPDATE analytics_inboxes SET sample_rate = ?, accepting = ?, suspended = ?, no_events = ?, enabled = ?,"
                                     " enabled_at = ?, collection = ? WHERE id = ?"),
                      {s.sampleRate, s.accepting ? 1 : 0, s.suspended ? 1 : 0, s.noEvents ? 1 : 0, s.enabled ? 1 : 0,
                       QDateTime(enabledOn, QTime(0, 0), Qt::UTC).toString(Qt::ISODate), collectionText(collected), inbox});
    }
    const qint64 first = api.db().one(QStringLiteral("SELECT id FROM analytics_inboxes WHERE user_id = ? ORDER BY id"), {userId})->value(QStringLiteral("id")).toLongLong();
    api.db().exec(QStringLiteral("INSERT INTO analytics_views(inbox_id, kind, name, definition, period_days, position) VALUES"
                                 " (?, 'funnel', 'Onboarding to paid', '{\"window\":\"30d\",\"steps\":[{\"event\":\"onboarding_start\"},{\"event\":\"trial_start\"},{\"event\":\"purchase\"}]}', NULL, 0),"
                                 " (?, 'trend', 'Shares by target', '{\"event\":\"share_trail\",\"prop\":\"target\"}', 14, 1),"
                                 " (?, 'retention', 'Weekly return', '{}', 90, NULL)"),
                  {first, first, first});
    api.db().exec(QStringLiteral("INSERT INTO analytics_alerts(inbox_id, event, direction, threshold) VALUES(?, 'purchase', 'drop', 40)"), {first});
    // The apps of the account's feedback inboxes (Focus Timer, Pocket Notes), tracked as its own,
    // each its inbox's app; then the apps it tracks beside its own: over a page of apps that could
    // get analytics, as their store catalogue names them.
    for (const KnownCatalogueApp &k : knownCatalogueApps()) {
        const auto inbox = api.db().one(QStringLiteral("SELECT i.id FROM fb_inboxes i JOIN fb_inbox_setup s ON s.inbox_id = i.id"
                                                       " WHERE i.user_id = ? AND i.app_name = ? AND s.tracked_app_id IS NULL"),
                                        {userId, k.entry.name});
        if (!inbox)
            continue;
        const qint64 appId = addApp(k.entry.name, k.platform, k.storeId, true);
        api.db().exec(QStringLiteral("UPDATE fb_inbox_setup SET tracked_app_id = ?, store_id = ? WHERE inbox_id = ?"),
                      {appId, k.storeId, inbox->value(QStringLiteral("id"))});
    }
    for (const KnownCatalogueApp &k : knownCatalogueApps())
        if (k.trackedBeside)
            addApp(k.entry.name, k.platform, k.storeId, false);
}

void ensureDemoAnalytics(Api &api)
{
    ensureTrackedAppsSchema(api);
    const auto user = api.db().one(QStringLiteral("SELECT id FROM users WHERE email = ?"), {QString::fromLatin1(demoEmail)});
    if (user) {
        seedDemoFeedbackInboxes(api);
        seedAnalyticsDemo(api, user->value(QStringLiteral("id")).toLongLong());
        // The allowance banner on request: --set analytics.demo_usage_notice=on
        if (api.setting(QStringLiteral("analytics.demo_usage_notice")) == QLatin1String("on"))
            seedAnalyticsUsageNotice(api, user->value(QStringLiteral("id")).toLongLong());
    }
    // Older data: every analytics app has its feedback inbox (its app key) before a read asks.
    ensureAnalyticsSchema(api);
    for (const Row &i : api.db().query(QStringLiteral("SELECT id, user_id, tracked_app_id FROM analytics_inboxes")))
        ensureAnalyticsFeedbackInbox(api, i.value(QStringLiteral("user_id")).toLongLong(), i.value(QStringLiteral("id")).toLongLong(),
                                     i.value(QStringLiteral("tracked_app_id")).toLongLong());
    // Older data: the apps tracked beside the demo's own under numbered names carry their store
    // app's name, as every route names their ids.
    // A Google Play app among them is known by its package name, never by a number.
    for (const KnownCatalogueApp &k : knownCatalogueApps()) {
        if (!k.trackedBeside)
            continue;
        api.db().exec(QStringLiteral("UPDATE tracked_apps SET name = ? WHERE platform = ? AND store_id IN (?, ?) AND name LIKE 'Field Notes %'"),
                      {k.entry.name, k.platform, k.storeId, k.formerStoreId.isEmpty() ? k.storeId : k.formerStoreId});
        if (k.formerStoreId.isEmpty())
            continue;
        api.db().exec(QStringLiteral("UPDATE tracked_apps SET store_id = ?, store_url = '' WHERE platform = ? AND store_id = ?"),
                      {k.storeId, k.platform, k.formerStoreId});
        api.db().exec(QStringLiteral("UPDATE tracked_competitors SET store_id = ? WHERE platform = ? AND store_id = ?"),
                      {k.storeId, k.platform, k.formerStoreId});
    }
    // Older data: an app an account sends analytics from or keeps a verified feedback inbox for is
    // its own.
    const bool feedback = api.db().one(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'fb_inbox_setup'")).has_value();
    api.db().exec(QStringLiteral("UPDATE tracked_apps SET owned = 1, imported = 1 WHERE owned = 0 AND (id IN (SELECT tracked_app_id FROM analytics_inboxes)")
                  + (feedback ? QStringLiteral(" OR id IN (SELECT s.tracked_app_id FROM fb_inbox_setup s JOIN fb_inboxes i ON i.id = s.inbox_id WHERE i.verified = 1))") : QStringLiteral(")")));
}

void markOwnApp(Api &api, qint64 trackedAppId)
{
    // An app set up from here was never imported from App Store Connect: no import follows.
    api.db().exec(QStringLiteral("UPDATE tracked_apps SET owned = 1, imported = 1 WHERE id = ? AND owned = 0"), {trackedAppId});
}

} // namespace standin
