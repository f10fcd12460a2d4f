/*
 * Keeps a user's prompt choices and usage notice, and works out whether the analytics prompt
 * applies by default. Both writers here read the stored values first, change one, and hand all
 * three to setUserPrompts, so the other two carry over.
 */
#include "routes/AnalyticsFrame.h"

#include "core/Api.h"
#include "routes/AnalyticsStore.h"
#include "routes/Auth.h"
#include "routes/Routes.h"
#include "routes/TrackedApps.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace standin {

namespace {
// An empty optional means nothing is stored, which differs from a stored false.
struct StoredPrompts {
    std::optional<bool> feedback;
    std::optional<bool> analytics;
    std::optional<QJsonObject> notice;
};

StoredPrompts storedPrompts(Api &api, qint64 userId)
{
    StoredPrompts p;
    const auto row = api.db().one(QStringLiteral("SELECT * FROM user_prompts WHERE user_id = ?"), {userId});
    if (!row)
        return p;
    if (!row->value(QStringLiteral("feedback_prompt")).isNull())
        p.feedback = row->value(QStringLiteral("feedback_prompt")).toLongLong() != 0;
    if (!row->value(QStringLiteral("analytics_prompt")).isNull())
        p.analytics = row->value(QStringLiteral("analytics_prompt")).toLongLong() != 0;
    const QString notice = row->value(QStringLiteral("analytics_usage_notice")).toString();
    // Text that does not parse still sets the notice, as an empty object, so seeding treats it as
    // present.
    if (!notice.isEmpty())
        p.notice = QJsonDocument::fromJson(notice.toUtf8()).object();
    return p;
}
} // namespace

bool analyticsPromptDefault(Api &api, qint64 userId)
{
    ensureTrackedAppsSchema(api);
    ensureAnalyticsSchema(api);
    const bool tracks = api.db().one(QStringLiteral("SELECT id FROM tracked_apps WHERE user_id = ? LIMIT 1"), {userId}).has_value();
    // Only enabled inboxes count: a user with one tracked app and one disabled inbox still gets
    // true.
    const bool hasAnalytics =
        api.db().one(QStringLiteral("SELECT id FROM analytics_inboxes WHERE user_id = ? AND enabled = 1 LIMIT 1"), {userId}).has_value();
    return tracks && !hasAnalytics;
}

void seedAnalyticsUsageNotice(Api &api, qint64 userId)
{
    const StoredPrompts p = storedPrompts(api, userId);
    // An existing notice is never replaced, so repeated calls are harmless.
    if (p.notice)
        return;
    // The figures must agree with the message text: 920000 of 1000000 is 92%.
    const QJsonObject notice{{QStringLiteral("kind"), QStringLiteral("limit")},
                             {QStringLiteral("title"), QStringLiteral("Analytics is near this month's allowance.")},
                             {QStringLiteral("message"), QStringLiteral("Your apps sent 92% of the 1,000,000 events included this month; "
                                                                        "past the allowance new events are sampled.")},
                             {QStringLiteral("used"), 920000},
                             {QStringLiteral("limit"), 1000000}};
    setUserPrompts(api, userId, p.feedback, p.analytics, notice);
}

void registerAnalyticsFrameRoutes(Api &api)
{
    api.post(QStringLiteral("analytics-prompt/dismiss"), [&api](const Call &call) {
        const StoredPrompts p = storedPrompts(api, *call.userId);
        // Stores an explicit false rather than an empty optional, so the dismissal reads back as a
        // choice made.
        setUserPrompts(api, *call.userId, p.feedback, false, p.notice);
        return Reply::json(QJsonObject{{QStringLiteral("dismissed"), true}});
    });
}

} // namespace standin
