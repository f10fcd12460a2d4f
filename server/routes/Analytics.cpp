// The analytics home (apps, enable) and the app-level analytics routes: header, options, saved
// views, erasing users (the alert rules live with the events routes). Reports build on the
// simulator and the gate of AnalyticsStore.h.
#include "core/Api.h"
#include "routes/AnalyticsOverview.h"
#include "routes/AnalyticsModel.h"
#include "routes/AnalyticsStore.h"
#include "routes/RequestChecks.h"
#include "routes/Routes.h"
#include "routes/StoreIcons.h"
#include "routes/TrackedApps.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QUrlQuery>

namespace standin {

namespace {

// Keeps the order of the list it is given. Each entry carries both the count and the installs
// behind it, so a page can show either. An empty list gives an empty array, not a missing key.
QJsonArray optionList(const QList<analytics::OptionCount> &list)
{
    QJsonArray out;
    for (const auto &o : list)
        out.append(QJsonObject{{"value", o.value}, {"count", o.count}, {"installs", o.installs}});
    return out;
}

// Sums up one app over the last 30 days for its card on the home. It takes the inbox row as
// analyticsInboxForReports() prepared it, and appsIndex() reads "last_received_at" back out of the
// result to fill the header, so that key must keep its name and its string form.
QJsonObject summaryJson(Api &api, const Row &inbox)
{
    const QDate today = analyticsToday(api);
    analytics::Filter f;
    f.to = today;
    // Both ends count, so 29 days back makes 30 days: with today 30 June the period is 1 June to
    // 30 June.
    f.from = today.addDays(-29);
    const analytics::AppShape shape = analyticsShape(inbox);
    const analytics::Summary s = analytics::summarize(shape, f, today, analyticsNowSecond(api));
    QJsonObject out{{"inbox_id", inbox.value(QStringLiteral("id")).toLongLong()},
                    {"from", f.from.toString(Qt::ISODate)},
                    {"to", f.to.toString(Qt::ISODate)},
                    {"count", s.count},
                    {"installs", s.installs},
                    {"windows", QJsonObject{{"trial", QJsonObject{{"days", analytics::kSummaryTrialDays}, {"eligible", s.trialEligible}}},
                                            {"paid", QJsonObject{{"days", analytics::kSummaryPaidDays}, {"eligible", s.paidEligible}}}}},
                    {"sampled", shape.sampleRate < 1.0}};
    // A rate that could not be worked out leaves its key out; it is not sent as 0, which would
    // read as a real rate of nobody. The same holds for the two rates below.
    if (s.completionRate)
        out.insert(QStringLiteral("completion_rate"), *s.completionRate);
    if (s.trialRate)
        out.insert(QStringLiteral("trial_rate"), *s.trialRate);
    if (s.paidRate)
        out.insert(QStringLiteral("paid_rate"), *s.paidRate);
    // The last event of any kind, the live stream's too: the header's.
    const auto own = s.lastReceivedAt ? std::optional<QDateTime>(QDateTime::fromString(*s.lastReceivedAt, Qt::ISODate)) : std::nullopt;
    if (const auto last = analyticsLastArrivedAt(api, shape, own))
        out.insert(QStringLiteral("last_received_at"), last->toString(Qt::ISODate));
    return out;
}

// A tracked app that could get analytics, with the inbox it has: its analytics app's (turned off),
// else its feedback inbox, whose id and key its analytics takes.
QJsonObject availableJson(Api &api, const Row &app, const std::optional<Row> &inbox)
{
    const qint64 id = app.value(QStringLiteral("id")).toLongLong();
    QJsonObject out{{"tracked_app_id", id},
                    {"name", app.value(QStringLiteral("name")).toString()},
                    {"platform", app.value(QStringLiteral("platform")).toString()}};
    out.insert(QStringLiteral("icon_url"), trackedAppIconUrl(api, app));
    // An analytics inbox reaching this point is a turned-off one, as appsIndex() skips apps whose
    // inbox is enabled. Only this branch sends "kept_data"; with neither kind of inbox there is no
    // "inbox_id" at all.
    if (inbox) {
        out.insert(QStringLiteral("inbox_id"), inbox->value(QStringLiteral("id")).toLongLong());
        out.insert(QStringLiteral("kept_data"), inbox->value(QStringLiteral("holds_data")).toBool());
    } else if (const auto feedback = analyticsFeedbackInboxOf(api, app.value(QStringLiteral("user_id")).toLongLong(), id)) {
        out.insert(QStringLiteral("inbox_id"), *feedback);
    }
    return out;
}

// Splits the user's tracked apps into those with analytics on and the candidates for it, then
// answers with the first group's summaries, one page of candidates and up to three recent ones.
// The queries here run first, and the costly summaries come last, inside analyticsCompute().
Reply appsIndex(Api &api, const Call &call)
{
    analyticsDelay(api, QStringLiteral("apps"));
    // The page of apps that could get analytics starts at "offset": bounded, so that the page's
    // end never overflows.
    const Checked<qint64> from = askedQueryNumber(call, "offset", Asked::offset, 0);
    if (!from)
        return from.refusal();
    const int offset = int(*from);
    ensureAnalyticsSchema(api);
    ensureTrackedAppsSchema(api);
    const qint64 user = *call.userId;
    // Holds enabled and turned-off inboxes alike: the loop over the tracked apps needs the first
    // to skip an app and the second to offer its kept data. If two rows named the same app, the
    // one with the higher id would replace the other.
    QHash<qint64, Row> inboxByApp;
    QList<std::pair<Row, QJsonObject>> enabled;  // the inbox as the reports read it, its header's fields
    for (const Row &inbox : api.db().query(QStringLiteral("SELECT * FROM analytics_inboxes WHERE user_id = ? ORDER BY id"), {user})) {
        inboxByApp.insert(inbox.value(QStringLiteral("tracked_app_id")).toLongLong(), inbox);
        if (inbox.value(QStringLiteral("enabled")).toBool())
            enabled.append({analyticsInboxForReports(api, inbox), analyticsHeaderFieldsJson(api, inbox)});
    }
    // Trimmed, so a search of blanks only filters nothing. It narrows the candidates alone; the
    // enabled apps are listed whatever is searched.
    const QString q = call.query("q").value_or(QString()).trimmed();
    QList<Row> candidates;
    for (const Row &app : api.db().query(QStringLiteral("SELECT * FROM tracked_apps WHERE user_id = ? ORDER BY name COLLATE NOCASE, id"), {user})) {
        const qint64 id = app.value(QStringLiteral("id")).toLongLong();
        const auto inbox = inboxByApp.constFind(id);
        // An app with a turned-off inbox stays a candidate, as it can be turned on again.
        if (inbox != inboxByApp.constEnd() && inbox->value(QStringLiteral("enabled")).toBool())
            continue;
        if (!q.isEmpty() && !app.value(QStringLiteral("name")).toString().contains(q, Qt::CaseInsensitive))
            continue;
        candidates.append(app);
    }
    constexpr int kPage = 20;
    QJsonArray available;
    // An offset past the end gives an empty page, not an error: with 35 candidates, offset 20
    // lists positions 20 to 34, and offset 40 never enters the loop because the end is capped at
    // 35.
    for (int i = offset; i < std::min<int>(candidates.size(), offset + kPage); ++i) {
        const qint64 id = candidates[i].value(QStringLiteral("id")).toLongLong();
        available.append(availableJson(api, candidates[i], inboxByApp.contains(id) ? std::optional<Row>(inboxByApp.value(id)) : std::nullopt));
    }
    // The newest apps not already offered on this page, so that no app is offered twice.
    QList<Row> newest;
    // With 45 candidates and offset 20, positions 0 to 19 and 40 to 44 go on to the recent list. A
    // search narrows this list too, since it is taken from the same candidates.
    for (int i = 0; i < candidates.size(); ++i)
        if (i < offset || i >= offset + kPage)
            newest.append(candidates[i]);
    // The candidates are in name order, so they are sorted again: the highest id counts as the
    // newest.
    std::sort(newest.begin(), newest.end(), [](const Row &a, const Row &b) {
        return a.value(QStringLiteral("id")).toLongLong() > b.value(QStringLiteral("id")).toLongLong();
    });
    QJsonArray recent;
    for (int i = 0; i < std::min<int>(3, newest.size()); ++i) {
        const qint64 id = newest[i].value(QStringLiteral("id")).toLongLong();
        recent.append(availableJson(api, newest[i], inboxByApp.contains(id) ? std::optional<Row>(inboxByApp.value(id)) : std::nullopt));
    }
    // Each app's summary and last event are worked out with the handler lock released; the
    // header's last event is the summary's, worked out once.
    const QJsonArray apps = analyticsCompute(api, [&api, &enabled] {
        QJsonArray list;
        // The entries are changed in place. The list belongs to this request alone, so filling it
        // while the handler lock is released touches nothing that another request shares.
        for (auto &[inbox, entry] : enabled) {
            const QJsonObject summary = summaryJson(api, inbox);
            const QJsonValue last = summary.value(QStringLiteral("last_received_at"));
            // A summary without a last event has no such key, which reads as a value that is no
            // string; std::nullopt then passes that on instead of an empty date.
            analyticsAddLastEvent(inbox, entry, last.isString() ? std::optional<QString>(last.toString()) : std::nullopt);
            entry.insert(QStringLiteral("summary"), summary);
            list.append(entry);
        }
        return list;
    });
    QJsonObject out{{"apps", apps}, {"available", available}, {"available_total", qint64(candidates.size())}, {"recent", recent}};
    // Sent only while more candidates follow: of 45, offset 20 answers 40 as the next one, and
    // offset 40 answers none because 60 is past the end. A client can stop paging when the key is
    // missing.
    if (offset + kPage < candidates.size())
        out.insert(QStringLiteral("available_next_offset"), offset + kPage);
    return Reply::json(out);
}

// Checks that the app belongs to the caller, turns its analytics on, and reads the inbox row back
// so that the header shows what is stored after the change.
Reply enable(Api &api, const Call &call)
{
    analyticsDelay(api, QStringLiteral("enable"));
    ensureAnalyticsSchema(api);
    ensureTrackedAppsSchema(api);
    const QJsonValue idValue = call.body().value(QStringLiteral("tracked_app_id"));
    const qint64 trackedAppId = idValue.toInteger(-1);
    // isDouble() refuses a missing, null or string id before the lookup; a fraction such as 1.5
    // reaches the lookup as -1. The lookup takes the caller's user id, so another user's app gets
    // the same answer as an unknown one.
    if (!idValue.isDouble() || !trackedApp(api, *call.userId, trackedAppId))
        return Reply::validation(QJsonObject{{"tracked_app_id", QJsonArray{QStringLiteral("Choose one of your tracked apps.")}}},
                                 QStringLiteral("Choose one of your tracked apps."));
    const qint64 inboxId = enableAnalytics(api, *call.userId, trackedAppId);
    // Dereferenced without a check, so this relies on enableAnalytics() returning the id of a
    // stored row.
    const Row inbox = *api.db().one(QStringLiteral("SELECT * FROM analytics_inboxes WHERE id = ?"), {inboxId});
    const QJsonObject header = analyticsHeaderJson(api, inbox);
    // The setting picks the form of the reply. Its default, like every value not tested below,
    // falls through to the last and fullest form with both the id and the header.
    const QString shape = api.setting(QStringLiteral("analytics.enable_shape"), QStringLiteral("inbox_id"));
    if (shape == QLatin1String("inbox"))
        return Reply::json(QJsonObject{{"inbox", QJsonObject{{"id", inboxId}}}});
    if (shape == QLatin1String("app"))
        return Reply::json(QJsonObject{{"app", header}});
    if (shape == QLatin1String("id"))
        return Reply::json(QJsonObject{{"id", inboxId}});
    return Reply::json(QJsonObject{{"inbox_id", inboxId}, {"app", header}});
}

// Worked out from the simulator alone (no database): with the handler lock released.
Reply optionsAnswer(Api &api, const Call &call, const Row &inbox, int defaultDays)
{
    const QDate today = analyticsToday(api);
    // The dates in the query win over the default, and the dates finally used go back under
    // "period", so a page that chose none learns which days it shows.
    const analytics::Filter f = analytics::Filter::fromQuery(analyticsQueryOf(call), today, defaultDays);
    const analytics::Options o = analytics::optionsFor(analyticsShape(inbox), f, today, analyticsNowSecond(api));
    QJsonArray experiments;
    for (const auto &[name, arms] : o.experiments)
        experiments.append(QJsonObject{{"experiment", name}, {"variants", optionList(arms)}});
    QJsonArray userProps;
    for (const auto &[key, values] : o.userProps) {
        QJsonArray vs;
        // Values of a user prop carry installs only, unlike the filter options above, which have a
        // count too; optionList() therefore does not fit here.
        for (const auto &v : values)
            vs.append(QJsonObject{{"value", v.value}, {"installs", v.installs}});
        userProps.append(QJsonObject{{"key", key}, {"values", vs}});
    }
    return Reply::json(QJsonObject{
        {"filters", QJsonObject{{"versions", optionList(o.versions)}, {"platforms", optionList(o.platforms)},
                                {"countries", optionList(o.countries)}, {"experiments", experiments}}},
        {"segment", QJsonObject{{"user_props", userProps}, {"events", QJsonArray::fromStringList(o.events)}}},
        {"period", QJsonObject{{"from", f.from.toString(Qt::ISODate)}, {"to", f.to.toString(Qt::ISODate)}}},
        {"today", today.toString(Qt::ISODate)}});
}

// Checks "default_days" before any computing starts, so a refused number costs no simulation, and
// hands the rest to optionsAnswer().
Reply options(Api &api, const Call &call, const Row &inbox)
{
    // The days of the period a page shows when none is chosen: within the history the service keeps.
    const Checked<qint64> defaultDays = askedQueryNumber(call, {"default_days", 1, analytics::kHistoryDays}, 30);
    if (!defaultDays)
        return defaultDays.refusal();
    return analyticsCompute(api, [&] { return optionsAnswer(api, call, inbox, int(*defaultDays)); });
}

// Lists every saved view of the app in the order they were saved and, while none is pinned, adds
// the ready-made reports that are not saved yet. Both arrays are sent even when empty.
Reply views(Api &api, const Row &inbox)
{
    QJsonArray list;
    bool anyPinned = false;
    for (const Row &v : api.db().query(QStringLiteral("SELECT * FROM analytics_views WHERE inbox_id = ? ORDER BY id"), {inbox.value(QStringLiteral("id"))})) {
        // A view is pinned when it has a position at all: position 0 counts as pinned, null does
        // not.
        anyPinned |= !v.value(QStringLiteral("position")).isNull();
        list.append(analyticsSavedViewJson(v));
    }
    QJsonArray suggestions;
    // Suggestions while nothing is pinned.
    if (!anyPinned) {
        // A funnel's definition as a saved custom funnel holds it: a window and step objects.
        QJsonArray steps;
        // The order here is the order of the funnel's steps.
        for (const char *event : {"onboarding_start", "onboarding_complete", "trial_start"})
            steps.append(QJsonObject{{"event", event}});
        // Each a report the app has not saved yet (saving it again is refused).
        const QJsonObject offers[] = {
            {{"kind", "funnel"}, {"name", "Onboarding to trial"}, {"definition", QJsonObject{{"steps", steps}, {"window", "7d"}}}},
            {{"kind", "retention"}, {"name", "Weekly return"}, {"definition", QJsonObject()}},
            {{"kind", "activity"}, {"name", "Active installs"}, {"definition", QJsonObject()}},
        };
        // Each offer is compared by kind and definition, not by its name alone, so a saved report
        // keeps its suggestion away under another name too.
        for (const QJsonObject &offer : offers)
            if (!analyticsSameView(api, inbox, offer.value(QStringLiteral("kind")).toString(), offer.value(QStringLiteral("definition")), QJsonObject(),
                                   std::nullopt, 0))
                suggestions.append(offer);
    }
    return Reply::json(QJsonObject{{"views", list}, {"suggestions", suggestions}});
}

} // namespace

// The schema is made sure of before a route can read it. The handlers keep a reference to the Api,
// which must outlive its routes.
void registerAnalyticsRoutes(Api &api)
{
    ensureAnalyticsSchema(api);
    api.get(QStringLiteral("analytics/apps"), [&api](const Call &call) { return appsIndex(api, call); }, Auth::required, Lane::reports);
    api.post(QStringLiteral("analytics/enable"), [&api](const Call &call) { return enable(api, call); });
    analyticsInboxRoute(api, "GET", QStringLiteral("analytics/:id/header"), QStringLiteral("header"), true, [](Api &a, const Call &, const Row &inbox) {
        // The fields are built first and the last event is then added to the same object by
        // reference, inside analyticsCompute(). That call must return before the reply is made, or
        // the header would go out without its last event.
        QJsonObject header = analyticsHeaderFieldsJson(a, inbox);
        analyticsCompute(a, [&] { analyticsAddLastEvent(a, inbox, header); });
        return Reply::json(QJsonObject{{"app", header},
                                       {"enabled", inbox.value(QStringLiteral("enabled")).toBool()},
                                       {"holds_data", inbox.value(QStringLiteral("holds_data")).toBool()}});
    });
    analyticsInboxRoute(api, "GET", QStringLiteral("analytics/:id/options"), QStringLiteral("options"), false, &options);
    analyticsInboxRoute(api, "GET", QStringLiteral("analytics/:id/views"), QStringLiteral("views"), false,
               [](Api &a, const Call &, const Row &inbox) { return views(a, inbox); });
}

} // namespace standin
