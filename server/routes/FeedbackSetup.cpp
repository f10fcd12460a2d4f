// The feedback setup of the stand-in: GET inbox/setup, enabling feedback for a tracked app, key
// rotation (the previous key accepted for "key_grace_days"), verification (owned apps verify),
// settings changes with their checks, integration prompts, the identity secret, a webhook test
// that never contacts the address, and deletion confirmed by the app's name.
//
// Each inbox's setup lives in fb_inbox_setup beside the inbox itself; secrets are kept only as
// their SHA-256. Slack and Discord webhook addresses are answered masked.
//
// Inboxes made elsewhere (the demo's) get a setup when they are made (older data at start); every
// second one has a webhook the service turned off after five failures in a row.
//
// An inbox's life starts when it is made: one made for an app here has heard from no one yet (no
// conversation, no review request), and it is verified, at that moment, only when a store the
// account has connected confirms the app as its own.
//
// Settings tests may set:
//   "feedback.key_grace_days"  days a replaced key keeps working (default 7)
#include "core/Api.h"
#include "core/Db.h"
#include "routes/AnalyticsStore.h"
#include "routes/FeedbackInbox.h"
#include "routes/Integrations.h"
#include "routes/RequestChecks.h"
#include "routes/Routes.h"
#include "routes/StoreDay.h"
#include "routes/StoreIcons.h"
#include "routes/TrackedApps.h"

#include <QDateTime>
#include <QJsonArray>
#include <QUrl>

#include "routes/FeedbackSetup.h"

namespace standin {

namespace {

// Holds one row per inbox, keyed by inbox_id. A NULL marks a thing not there: no tracked app, no
// webhook, no secret, not disabled. Nothing in the table stops two inboxes from naming the same
// tracked_app_id; that rule is kept by feedbackSetupEnable() and ensureAnalyticsFeedbackInbox(),
// which look for an existing row first. IF NOT EXISTS leaves a table that is already there as it
// is, so a column added to this text does not reach an existing database.
void ensureFeedbackSetupSchema(Db &db)
{
    db.script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS fb_inbox_setup (inbox_id INTEGER PRIMARY KEY, tracked_app_id INTEGER,"
        "  store_id TEXT NOT NULL DEFAULT '', public_key TEXT NOT NULL, previous_public_key TEXT, previous_key_expires_at TEXT,"
        "  verified_at TEXT, verification_source TEXT, suspended INTEGER NOT NULL DEFAULT 0,"
        "  auto_review_request INTEGER NOT NULL DEFAULT 0, review_request_message TEXT, identity_secret_hash TEXT,"
        "  webhook_url TEXT, webhook_format TEXT NOT NULL DEFAULT 'json', webhook_secret_hash TEXT,"
        "  webhook_failures INTEGER NOT NULL DEFAULT 0, webhook_disabled_at TEXT, webhook_last_delivery_at TEXT,"
        "  webhook_last_status INTEGER, review_sent INTEGER NOT NULL DEFAULT 0, review_clicked INTEGER NOT NULL DEFAULT 0);"));
}

// Takes the API's clock, so all key expiry and webhook times follow the same notion of now. A
// negative offset gives a time in the past: setupRow() passes -86400 * 2 for two days ago.
QString nowText(Api &api, qint64 plusSeconds = 0)
{
    return api.now().addSecs(plusSeconds).toString(Qt::ISODate);
}

// The table has no unique constraint on keys, so two inboxes differ by the random part alone.
// setupRow() also hashes one of these as a filler value for the webhook secret of its sample
// webhook.
QString newKey()
{
    return QStringLiteral("pk_live_") + randomHex(12);
}

// Picks the icon from the most specific source there is: the tracked app's record, then the store
// id kept in the setup row, then a key made from the inbox id, such as "inbox7", so that an inbox
// known by name alone still gets an icon that stays the same between calls.
QString inboxIconUrl(Api &api, const std::optional<Row> &tracked, const QString &storeId, qint64 inboxId, const QString &appName)
{
    if (tracked)
        return trackedAppIconUrl(api, *tracked);
    return storeId.isEmpty() ? storeIconUrl(api, QStringLiteral("inbox%1").arg(inboxId), appName) : storeIconUrl(api, storeId, appName);
}

// Used for verified_at, which follows the store clock and its text form, while the key and webhook
// times come from nowText().
QString instantNow(Api &api)
{
    return storeInstantText(storeNow(api));
}

// Compares the whole word without regard to case: "iOS" and "mac" match, "android" or an empty
// platform does not. Both the ownership check and the wording of verifyMessage() hang on this
// answer.
bool appleStore(const QString &platform)
{
    const QString p = platform.toLower();
    return p == QLatin1String("ios") || p == QLatin1String("mac");
}

// Who confirms that the tracked app is the account's own, when one does: App Store Connect, once
// the account has connected it, for an App Store or Mac App Store app of its own. A Google Play
// app is confirmed through Play Console, which no account of the stand-in connects.
std::optional<QString> confirmedOwnership(Api &api, qint64 userId, const Row &trackedApp)
{
    // Ownership and platform are settled from the row itself, so the store connection is looked up
    // only for an app it could confirm. A missing "owned" value reads as 0 and counts as not
    // owned.
    if (trackedApp.value(QStringLiteral("owned")).toInt() == 0 || !appleStore(trackedApp.value(QStringLiteral("platform")).toString()))
        return std::nullopt;
    return ascConnected(api, userId) ? std::optional<QString>(QStringLiteral("asc")) : std::nullopt;
}

// Who confirmed an inbox made verified elsewhere (the demo's, older data): App Store Connect where
// its account has connected it and the app is of an Apple store, else Quenmoor support.
QVariant verificationSourceOfInbox(Api &api, qint64 inboxId)
{
    const auto inbox = api.db().one(QStringLiteral("SELECT platform, user_id FROM fb_inboxes WHERE id = ?"), {inboxId});
    // The empty QVariant is stored as NULL, so a setup row for an id without an inbox carries no
    // source.
    if (!inbox)
        return {};
    if (appleStore(inbox->value(QStringLiteral("platform")).toString()) && ascConnected(api, inbox->value(QStringLiteral("user_id")).toLongLong()))
        return QStringLiteral("asc");
    return QStringLiteral("admin");
}

// The setup row of an inbox, made with it (makeFeedbackInboxSetup()); one made before it had none
// gets it at start. An inbox made verified was confirmed when its setup was made.
Row setupRow(Api &api, qint64 inboxId)
{
    if (auto row = api.db().one(QStringLiteral("SELECT * FROM fb_inbox_setup WHERE inbox_id = ?"), {inboxId}))
        return *row;
    // The time and source are filled in without looking at the inbox's verified flag. inboxJson()
    // checks that flag and answers null for both while the inbox is not verified.
    api.db().exec(QStringLiteral("INSERT INTO fb_inbox_setup(inbox_id, public_key, verified_at, verification_source) VALUES(?, ?, ?, ?)"),
                  {inboxId, newKey(), instantNow(api), verificationSourceOfInbox(api, inboxId)});
    // Every second such inbox (the demo's second one) has a webhook that kept failing, so the
    // setup page's disabled state can be seen.
    if (inboxId % 2 == 0) {
        // Five failures is the count at which testWebhook() turns a webhook off, so this row looks
        // the same as one disabled by tests. For example, inbox 4 gets it and inbox 3 does not.
        // Because a secret hash is set too, giving this inbox a new address later issues no new
        // secret.
        api.db().exec(QStringLiteral("UPDATE fb_inbox_setup SET webhook_url = ?, webhook_secret_hash = ?, webhook_failures = 5,"
                                     " webhook_disabled_at = ?, webhook_last_delivery_at = ?, webhook_last_status = 503 WHERE inbox_id = ?"),
                      {QString(QStringLiteral("https://hooks.example.com/feedback/") + QString::number(inboxId)), sha256Hex(newKey().toUtf8()),
                       nowText(api, -86400 * 2), nowText(api, -86400 * 2), inboxId});
    }
    // Reads the row back instead of building it here, so that the caller also sees the column
    // defaults, such as 'json' for webhook_format.
    return *api.db().one(QStringLiteral("SELECT * FROM fb_inbox_setup WHERE inbox_id = ?"), {inboxId});
}

// Puts the id and the user into one query, so another account's inbox gives the same empty result
// as an id that does not exist, and the caller cannot tell the two apart.
std::optional<Row> ownInbox(Api &api, qint64 userId, qint64 inboxId)
{
    return api.db().one(QStringLiteral("SELECT * FROM fb_inboxes WHERE id = ? AND user_id = ?"), {inboxId, userId});
}

// Keeps the key in the answer even when the column is NULL: the client sees an explicit null
// instead of a missing field.
void put(QJsonObject &o, const QString &key, const QVariant &v)
{
    o.insert(key, v.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue::fromVariant(v));
}

// Keeps the scheme, the host and the first 12 characters of the path; a port, a query and the rest
// of the path are dropped. The path "/services/ABCD/xyz" comes out as "/services/AB" followed by
// four bullets. The result is for display only, the full address stays in the table.
QString maskedUrl(const QString &url)
{
    const QUrl u(url);
    const QString path = u.path();
    const QString kept = path.left(qMin<qsizetype>(path.size(), 12));
    return u.scheme() + QStringLiteral("://") + u.host() + kept + QStringLiteral("\u2022\u2022\u2022\u2022");
}

// What the inbox's review requests achieved, counted from the requests its conversations hold
// (sent, and followed where the end user opened the link), with its app's store rating when the
// first one went out and now (now also before any went out): the rating of the app's store record (its tracked app's name in
// its storefront), as the app's page gives it.
QJsonObject reviewStatsJson(Api &api, qint64 inboxId, const Row &setup, const QString &appName)
{
    // COUNT over review_clicked_at skips NULLs, so it counts just the requests that were followed,
    // while COUNT(*) takes every request. Conversations marked removed are included here, unlike
    // in thread_count, which leaves them out.
    const auto counted = api.db().one(QStringLiteral("SELECT COUNT(*) AS sent, COUNT(m.review_clicked_at) AS clicked, MIN(m.created_at) AS first"
                                                     " FROM fb_messages m JOIN fb_threads t ON t.id = m.thread_id"
                                                     " WHERE t.inbox_id = ? AND m.kind = 'review_request'"),
                                      {inboxId});
    const qint64 sent = counted ? counted->value(QStringLiteral("sent")).toLongLong() : 0;
    const qint64 clicked = counted ? counted->value(QStringLiteral("clicked")).toLongLong() : 0;
    QJsonObject stats{{QStringLiteral("sent"), sent}, {QStringLiteral("clicked"), clicked}};
    // The inbox's own name and the "us" storefront are the fallback for an inbox without a tracked
    // app, or whose tracked app has no record any more.
    QString name = appName;
    QString country = QStringLiteral("us");
    if (const QVariant tracked = setup.value(QStringLiteral("tracked_app_id")); !tracked.isNull())
        if (const auto app = appRecord(api.db(), tracked.toLongLong())) {
            name = app->value(QStringLiteral("name")).toString();
            country = app->value(QStringLiteral("country")).toString();
        }
    const QDate today = storeToday(api);
    const auto ratingJson = [](const StoreRatingPoint &r) {
        return QJsonObject{{QStringLiteral("average"), r.average}, {QStringLiteral("count"), r.count}};
    };
    // An app without ratings in its storefront has no rating to give.
    if (const auto now = storeRatingOn(name, country, today))
        stats.insert(QStringLiteral("rating_now"), ratingJson(*now));
    // Leaves before the division below, so there is no ctr with nothing sent. An inbox with no
    // requests answers sent 0, clicked 0 and, where the app has one, rating_now. Past this point
    // `counted` is known to hold a row, because sent comes from it.
    if (sent == 0)
        return stats;
    const QString first = counted->value(QStringLiteral("first")).toString();
    // A fraction, not a percentage: 2 clicks on 8 requests give 0.25. Both numbers are made double
    // first, as whole-number division would give 0.
    stats.insert(QStringLiteral("ctr"), double(clicked) / double(sent));
    // A stored time that does not parse leaves out both first_sent_at and rating_then, and the
    // counts are still answered. The rating is looked up by the UTC day of the first request.
    if (const QDateTime firstAt = QDateTime::fromString(first, Qt::ISODate); firstAt.isValid()) {
        stats.insert(QStringLiteral("first_sent_at"), first);
        if (const auto then = storeRatingOn(name, country, firstAt.toUTC().date()))
            stats.insert(QStringLiteral("rating_then"), ratingJson(*then));
    }
    return stats;
}

// Builds the one picture of an inbox that the setup page and nearly every change route answer
// with, from the fb_inboxes row passed in and the setup row read fresh. The passed row is not read
// again, so after changing fb_inboxes use the overload that takes an id.
QJsonObject inboxJson(Api &api, const Row &inbox)
{
    const qint64 id = inbox.value(QStringLiteral("id")).toLongLong();
    const Row s = setupRow(api, id);
    const QString platform = inbox.value(QStringLiteral("platform")).toString();
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    // The app's icon: its store app's (the tracked app's, so it matches every other screen), or,
    // for an inbox made by name alone, a tile of the inbox's own with the app's initial.
    const QString appName = inbox.value(QStringLiteral("app_name")).toString();
    const QString icon = feedbackInboxIconUrl(api, api.db(), id, appName);
    o.insert(QStringLiteral("app"), QJsonObject{{QStringLiteral("name"), appName},
                                                {QStringLiteral("icon_url"), icon},
                                                {QStringLiteral("platform"), platform}});
    o.insert(QStringLiteral("platform"), platform);
    o.insert(QStringLiteral("store_id"), s.value(QStringLiteral("store_id")).toString());
    o.insert(QStringLiteral("public_key"), s.value(QStringLiteral("public_key")).toString());
    put(o, QStringLiteral("previous_public_key"), s.value(QStringLiteral("previous_public_key")));
    put(o, QStringLiteral("previous_key_expires_at"), s.value(QStringLiteral("previous_key_expires_at")));
    o.insert(QStringLiteral("hosted_url"), QString(api.siteAddress() + QStringLiteral("/f/") + QString::number(id)));
    const std::optional<QString> storeUrl = feedbackInboxStoreUrl(api.db(), id);
    o.insert(QStringLiteral("store_url"), storeUrl ? QJsonValue(*storeUrl) : QJsonValue(QJsonValue::Null));
    // The flag in fb_inboxes decides; the time and source in the setup row are only details of it.
    // setupRow() fills them in for any inbox it meets, so without this check an unverified inbox
    // could show a verification date.
    const bool verified = inbox.value(QStringLiteral("verified")).toInt() != 0;
    o.insert(QStringLiteral("verified"), verified);
    put(o, QStringLiteral("verified_at"), verified ? s.value(QStringLiteral("verified_at")) : QVariant());
    put(o, QStringLiteral("verification_source"), verified ? s.value(QStringLiteral("verification_source")) : QVariant());
    o.insert(QStringLiteral("accepting"), inbox.value(QStringLiteral("accepting")).toInt() != 0);
    o.insert(QStringLiteral("mode"), inbox.value(QStringLiteral("mode")).toString());
    o.insert(QStringLiteral("suspended"), s.value(QStringLiteral("suspended")).toInt() != 0);
    // Counted at each call rather than stored, so it needs no upkeep when conversations come, are
    // removed or are deleted.
    const auto threads = api.db().one(QStringLiteral("SELECT COUNT(*) AS n FROM fb_threads WHERE inbox_id = ? AND removed = 0"), {id});
    o.insert(QStringLiteral("thread_count"), threads ? threads->value(QStringLiteral("n")).toLongLong() : 0);
    o.insert(QStringLiteral("auto_review_request"), s.value(QStringLiteral("auto_review_request")).toInt() != 0);
    // Null here means that the inbox has no wording of its own; the default goes out beside it so
    // the client can show what will be used.
    put(o, QStringLiteral("review_request_message"), s.value(QStringLiteral("review_request_message")));
    o.insert(QStringLiteral("default_review_request_message"), feedbackDefaultReviewRequestMessage());
    // Only tells whether a secret exists. The secret cannot be shown again, since just its hash is
    // kept.
    o.insert(QStringLiteral("has_identity_secret"), !s.value(QStringLiteral("identity_secret_hash")).isNull());
    QJsonObject hook;
    const QVariant url = s.value(QStringLiteral("webhook_url"));
    const QString format = s.value(QStringLiteral("webhook_format")).toString();
    // A Slack or Discord webhook address is itself the credential for posting, so it is cut short,
    // while a plain json address is shown in full. Masking follows the current format: changing
    // the format changes how the same stored address is answered.
    const bool masked = !url.isNull() && format != QLatin1String("json");
    put(hook, QStringLiteral("url"), url.isNull() ? QVariant() : QVariant(masked ? maskedUrl(url.toString()) : url.toString()));
    hook.insert(QStringLiteral("url_masked"), masked);
    hook.insert(QStringLiteral("format"), format);
    hook.insert(QStringLiteral("has_secret"), !s.value(QStringLiteral("webhook_secret_hash")).isNull());
    hook.insert(QStringLiteral("failures"), s.value(QStringLiteral("webhook_failures")).toLongLong());
    put(hook, QStringLiteral("disabled_at"), s.value(QStringLiteral("webhook_disabled_at")));
    put(hook, QStringLiteral("last_delivery_at"), s.value(QStringLiteral("webhook_last_delivery_at")));
    put(hook, QStringLiteral("last_status"), s.value(QStringLiteral("webhook_last_status")));
    o.insert(QStringLiteral("webhook"), hook);
    o.insert(QStringLiteral("review_stats"), reviewStatsJson(api, id, s, appName));
    o.insert(QStringLiteral("web_setup_url"), QString(api.siteAddress() + QStringLiteral("/feedback/setup/") + QString::number(id)));
    return o;
}

// Reads the inbox again, so the answer shows what an UPDATE just before it wrote. The id must
// belong to an existing inbox, because the row is used without a check; the callers pass one they
// have just found or made.
QJsonObject inboxJson(Api &api, qint64 inboxId)
{
    return inboxJson(api, *api.db().one(QStringLiteral("SELECT * FROM fb_inboxes WHERE id = ?"), {inboxId}));
}

// What a verification says: who confirmed the app (`source`) once it is verified, or what the
// account can connect so that its store confirms it.
QString verifyMessage(Api &api, qint64 userId, const Row &inbox, bool verified, const QVariant &source)
{
    // A NULL source reads as an empty string and so matches neither store, which leads a verified
    // inbox to the support wording. The checks run from the specific to the general, so the order
    // of the returns matters.
    const QString by = source.toString();
    if (verified && by == QLatin1String("asc"))
        return QStringLiteral("Verified: this app belongs to your App Store Connect account.");
    if (verified && by == QLatin1String("play"))
        return QStringLiteral("Verified: this app belongs to your Play Console account.");
    if (verified)
        return QStringLiteral("Verified by Quenmoor support.");
    if (!appleStore(inbox.value(QStringLiteral("platform")).toString()))
        return QStringLiteral("We couldn't find this app in your connected store accounts yet. Connect Play Console, then try again.");
    // Reached only for an unverified app of an Apple store. The account is connected and still did
    // not confirm the app, so advice to connect it would lead nowhere.
    if (ascConnected(api, userId))
        return QStringLiteral("Your connected App Store Connect account does not list this app yet. If it moved to another account, connect that one.");
    return QStringLiteral("We couldn't find this app in your connected store accounts yet. Connect App Store Connect, then try again.");
}

// One answer for an id that is not a number, an inbox that does not exist and an inbox of another
// account.
Reply feedbackSetupNotFound()
{
    return Reply::error(404, QStringLiteral("That inbox does not exist."));
}

Reply setup(Api &api, qint64 userId)
{
    QJsonArray inboxes;
    for (const Row &inbox : api.db().query(QStringLiteral("SELECT * FROM fb_inboxes WHERE user_id = ? ORDER BY id"), {userId}))
        inboxes.append(inboxJson(api, inbox));
    QJsonArray trackable;
    // The inner IS NOT NULL is needed: in SQL, NOT IN over a list holding a NULL is never true, so
    // a single inbox without a tracked app would empty the whole list. With apps 1, 2 and 3 and an
    // inbox on app 2, the answer lists 1 and 3.
    for (const Row &app : api.db().query(QStringLiteral("SELECT id, name, platform, store_id FROM tracked_apps WHERE user_id = ?"
                                                        " AND id NOT IN (SELECT tracked_app_id FROM fb_inbox_setup WHERE tracked_app_id IS NOT NULL)"
                                                        " ORDER BY id"),
                                         {userId})) {
        QJsonObject t{{QStringLiteral("tracked_app_id"), app.value(QStringLiteral("id")).toLongLong()},
                      {QStringLiteral("name"), app.value(QStringLiteral("name")).toString()},
                      {QStringLiteral("platform"), app.value(QStringLiteral("platform")).toString()}};
        t.insert(QStringLiteral("icon_url"), trackedAppIconUrl(api, app));
        trackable.append(t);
    }
    QJsonObject out;
    out.insert(QStringLiteral("inboxes"), inboxes);
    out.insert(QStringLiteral("trackable"), trackable);
    // The store accounts the account has connected, which can confirm its apps.
    out.insert(QStringLiteral("ownership_help"), QJsonObject{{QStringLiteral("has_asc"), ascConnected(api, userId)}, {QStringLiteral("has_play"), false}});
    out.insert(QStringLiteral("api_base"), QString(api.siteAddress() + QStringLiteral("/api/feedback/v1")));
    // The same setting and the same default as in the rotate-key route, so the page promises the
    // period that rotation then uses. Change the two together.
    out.insert(QStringLiteral("key_grace_days"), api.setting(QStringLiteral("feedback.key_grace_days"), QStringLiteral("7")).toInt());
    out.insert(QStringLiteral("attachment_limits"), QJsonValue::Null);
    out.insert(QStringLiteral("web_setup_url"), QString(api.siteAddress() + QStringLiteral("/feedback/setup")));
    return Reply::json(out);
}

Reply feedbackSetupEnable(Api &api, const Call &call)
{
    // Only a JSON number is taken; the text "12" is refused like a missing field. The user is part
    // of the query, so an app of another account gives the same message as an unknown one.
    const QJsonValue v = call.body().value(QStringLiteral("tracked_app_id"));
    const auto app = v.isDouble() ? api.db().one(QStringLiteral("SELECT * FROM tracked_apps WHERE id = ? AND user_id = ?"), {v.toInteger(), *call.userId})
                                  : std::nullopt;
    if (!app) {
        const QString msg = QStringLiteral("Choose one of your tracked apps.");
        return Reply::validation(QJsonObject{{QStringLiteral("tracked_app_id"), QJsonArray{msg}}}, msg);
    }
    const qint64 appId = app->value(QStringLiteral("id")).toLongLong();
    // The app's inbox, when it has one (made with its analytics, or asked for before), is the one
    // inbox it keeps: asking again makes none.
    if (const auto existing = api.db().one(QStringLiteral("SELECT inbox_id FROM fb_inbox_setup WHERE tracked_app_id = ?"), {appId}))
        return Reply::json(QJsonObject{{QStringLiteral("created"), false},
                                       {QStringLiteral("inbox"), inboxJson(api, existing->value(QStringLiteral("inbox_id")).toLongLong())}});
    NewFeedbackInbox newInbox;
    newInbox.appName = app->value(QStringLiteral("name")).toString();
    newInbox.platform = app->value(QStringLiteral("platform")).toString();
    newInbox.conversations = 0;  // nobody has written to it yet
    // Decided once, before the inbox is made, and used twice: for the verified flag of the inbox
    // and for the time and source in its setup row, which therefore agree.
    const std::optional<QString> confirmed = confirmedOwnership(api, *call.userId, *app);
    newInbox.verified = confirmed.has_value();
    // An app with analytics already has its id: its feedback inbox takes it, so that the app key
    // and the publishable key stay one key.
    ensureAnalyticsSchema(api);
    // Stays empty when the app has no analytics, or when an inbox already sits on the analytics
    // id. createFeedbackInbox() then takes the next free id instead of colliding with the existing
    // one.
    std::optional<qint64> analyticsId;
    if (const auto analytics = analyticsInboxOfTrackedApp(api, *call.userId, appId)) {
        const qint64 id = analytics->value(QStringLiteral("id")).toLongLong();
        if (!api.db().one(QStringLiteral("SELECT id FROM fb_inboxes WHERE id = ?"), {id}))
            analyticsId = id;
    }
    const qint64 inboxId = createFeedbackInbox(api, *call.userId, newInbox, analyticsId);
    // Must come after createFeedbackInbox(), which supplies the id. OR REPLACE swaps out a whole
    // row already made for this inbox, so columns not named here return to their defaults. That
    // also drops the sample webhook setupRow() gives to an even id, which would make no sense on a
    // new inbox.
    api.db().exec(QStringLiteral("INSERT OR REPLACE INTO fb_inbox_setup(inbox_id, tracked_app_id, store_id, public_key, verified_at, verification_source)"
                                 " VALUES(?, ?, ?, ?, ?, ?)"),
                  {inboxId, appId, app->value(QStringLiteral("store_id")).toString(), newKey(), confirmed ? QVariant(instantNow(api)) : QVariant(),
                   confirmed ? QVariant(*confirmed) : QVariant()});
    return Reply::json(QJsonObject{{QStringLiteral("created"), true}, {QStringLiteral("inbox"), inboxJson(api, inboxId)}}, 201);
}

// An address the stand-in accepts for a webhook: https, a host that is a name other than
// localhost or a public address.
std::optional<QString> webhookAddressProblem(const QString &text)
{
    // Strict mode refuses malformed text instead of repairing it, so what is stored is what was
    // checked. The host is tested for being empty before it is passed on to the internal-host
    // check.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return QStringLiteral("The webhook address must be an https:// address.");
    if (isInternalHost(url.host()))
        return QStringLiteral("The webhook address must be a public address on the internet, not this machine, a private network or an address kept for special use.");
    return std::nullopt;
}

// Works in two passes: it checks every field and collects the problems, and writes only when there
// are none, so a request with one bad field changes nothing. A field left out keeps its value. The
// caller must already have checked that the inbox belongs to the user, as withInbox() does.
Reply update(Api &api, const Call &call, qint64 inboxId)
{
    const QJsonObject body = call.body();
    QJsonObject errors;
    // Keeps one message per field, since inserting under the same name replaces the earlier one.
    auto fail = [&errors](const char *field, const QString &msg) { errors.insert(QString::fromLatin1(field), QJsonArray{msg}); };
    static const Choices modes{{QStringLiteral("conversation"), QStringLiteral("collect")}, QStringLiteral("The mode must be conversation or collect.")};
    static const Choices formats{{QStringLiteral("json"), QStringLiteral("slack"), QStringLiteral("discord")},
                                 QStringLiteral("The format must be json, slack or discord.")};
    // Absent or null: as it was.
    const Checked<QString> mode = askedFieldChoice(body, "mode", modes);
    if (!mode)
        fail("mode", mode.problem());
    const Checked<QString> format = askedFieldChoice(body, "webhook_format", formats);
    if (!format)
        fail("webhook_format", format.problem());
    // A missing field reads as an empty string further down and passes the checks. An explicit
    // null is refused, unlike for mode and webhook_format; to clear the message, send an empty
    // string.
    const QJsonValue message = body.value(QStringLiteral("review_request_message"));
    // Both limits count characters as the user sees them, as the client's counters do.
    if (body.contains(QStringLiteral("review_request_message")) && (!message.isString() || graphemeCount(message.toString()) > 600))
        fail("review_request_message", QStringLiteral("The message may not be longer than 600 characters."));
    else if (const auto problem = keptTextProblem(message.toString(), QStringLiteral("The message"), true))
        fail("review_request_message", *problem);
    // An empty string is a valid value meaning "remove the webhook", so it skips the address
    // check. Null and other types that are not text get the same message as an address over 2048
    // characters.
    const QJsonValue url = body.value(QStringLiteral("webhook_url"));
    if (body.contains(QStringLiteral("webhook_url"))) {
        if (!url.isString() || graphemeCount(url.toString()) > 2048)
            fail("webhook_url", QStringLiteral("The webhook address is too long."));
        else if (!url.toString().isEmpty())
            if (const auto problem = webhookAddressProblem(url.toString()))
                fail("webhook_url", *problem);
    }
    // Takes true and false only; 1, 0 or "true" are refused rather than converted.
    for (const char *flag : {"accepting", "auto_review_request"}) {
        if (body.contains(QString::fromLatin1(flag)) && !body.value(QString::fromLatin1(flag)).isBool())
            fail(flag, QStringLiteral("This must be true or false."));
    }
    // QJsonObject keeps its keys sorted, so the headline message belongs to the first field by
    // name, not to the first one checked: with problems in mode and accepting, it is the one for
    // accepting.
    if (!errors.isEmpty())
        return Reply::validation(errors, errors.begin().value().toArray().first().toString());

    // Read before the writes below on purpose: it tells whether the inbox had a webhook secret
    // before this request. It also makes sure that the row the updates change exists.
    const Row s = setupRow(api, inboxId);
    if (body.contains(QStringLiteral("accepting")))
        api.db().exec(QStringLiteral("UPDATE fb_inboxes SET accepting = ? WHERE id = ?"), {body.value(QStringLiteral("accepting")).toBool() ? 1 : 0, inboxId});
    // An empty choice stands for "not asked for", because the check above accepted an absent or
    // null field without a value.
    if (!mode->isEmpty())
        api.db().exec(QStringLiteral("UPDATE fb_inboxes SET mode = ? WHERE id = ?"), {*mode, inboxId});
    if (body.contains(QStringLiteral("auto_review_request")))
        api.db().exec(QStringLiteral("UPDATE fb_inbox_setup SET auto_review_request = ? WHERE inbox_id = ?"),
                      {body.value(QStringLiteral("auto_review_request")).toBool() ? 1 : 0, inboxId});
    // Empty text is stored as NULL, which brings back the default wording instead of sending an
    // empty request.
    if (message.isString())
        api.db().exec(QStringLiteral("UPDATE fb_inbox_setup SET review_request_message = ? WHERE inbox_id = ?"),
                      {message.toString().isEmpty() ? QVariant() : QVariant(message.toString()), inboxId});
    if (!format->isEmpty())
        api.db().exec(QStringLiteral("UPDATE fb_inbox_setup SET webhook_format = ? WHERE inbox_id = ?"), {*format, inboxId});
    std::optional<QString> issuedSecret;
    if (url.isString()) {
        // Removing the address clears the secret and the delivery history with it. The next
        // address therefore starts with no failures and is given a new secret.
        if (url.toString().isEmpty()) {
            api.db().exec(QStringLiteral("UPDATE fb_inbox_setup SET webhook_url = NULL, webhook_secret_hash = NULL, webhook_failures = 0,"
                                         " webhook_disabled_at = NULL, webhook_last_delivery_at = NULL, webhook_last_status = NULL WHERE inbox_id = ?"),
                          {inboxId});
        } else {
            // A new (or the same) address turns a disabled webhook back on; the first one issues the signing secret.
            api.db().exec(QStringLiteral("UPDATE fb_inbox_setup SET webhook_url = ?, webhook_failures = 0, webhook_disabled_at = NULL WHERE inbox_id = ?"),
                          {url.toString(), inboxId});
            // The secret is answered in this one response and only its SHA-256 is stored, so it
            // cannot be read later. Changing from one address to another keeps the existing secret
            // and answers none; removing the address in one request and adding one in the next is
            // how to get a new one.
            if (s.value(QStringLiteral("webhook_secret_hash")).isNull()) {
                issuedSecret = QStringLiteral("whsec_") + randomHex(20);
                api.db().exec(QStringLiteral("UPDATE fb_inbox_setup SET webhook_secret_hash = ? WHERE inbox_id = ?"),
                              {sha256Hex(issuedSecret->toUtf8()), inboxId});
            }
        }
    }
    // Built after all the writes, through the overload that reads the inbox again, so the client
    // sees the saved state.
    QJsonObject out{{QStringLiteral("inbox"), inboxJson(api, inboxId)}};
    if (issuedSecret)
        out.insert(QStringLiteral("webhook_secret"), *issuedSecret);
    return Reply::json(out);
}

// Takes its facts from inboxJson(), so the key, mode and form address in the texts match those on
// the setup page.
QJsonObject prompts(Api &api, const Row &inbox)
{
    const QJsonObject i = inboxJson(api, inbox);
    const QString key = i.value(QStringLiteral("public_key")).toString();
    const QString app = inbox.value(QStringLiteral("app_name")).toString();
    const bool collect = i.value(QStringLiteral("mode")).toString() == QLatin1String("collect");
    const QString replies = collect ? QStringLiteral("Feedback only: users don't see replies.") : QStringLiteral("Show the developer's replies in the app.");
    // The three-argument arg() fills all the places in one pass, so an app name that itself
    // contains "%2" is left as it is. Chained single calls would replace it with the key.
    QJsonObject p{{QStringLiteral("native"), QStringLiteral("Add in-app feedback to %1 with the Quenmoor feedback API. Publishable key: %2. %3").arg(app, key, replies)},
                  {QStringLiteral("hosted"), QStringLiteral("Open the hosted feedback form of %1 from a \"Send feedback\" button: %2. %3")
                                                 .arg(app, i.value(QStringLiteral("hosted_url")).toString(), replies)}};
    // The signed variants are the plain prompt with one more sentence, and are offered only while
    // a secret exists. They cannot quote the secret, as only its hash is stored.
    if (i.value(QStringLiteral("has_identity_secret")).toBool()) {
        p.insert(QStringLiteral("native_identity"), QString(p.value(QStringLiteral("native")).toString()
                                                                + QStringLiteral(" Sign each user's id with HMAC-SHA256 using the identity secret on your server.")));
        p.insert(QStringLiteral("hosted_identity"), QString(p.value(QStringLiteral("hosted")).toString()
                                                                + QStringLiteral(" Pass the user's id and its HMAC-SHA256 signature in the form address.")));
    }
    return p;
}

Reply testWebhook(Api &api, qint64 inboxId)
{
    // The address is read from the table, not from inboxJson(), whose version may be masked and
    // would not be the real one.
    const Row s = setupRow(api, inboxId);
    const QString url = s.value(QStringLiteral("webhook_url")).toString();
    if (url.isEmpty()) {
        const QString msg = QStringLiteral("Add a webhook address first.");
        return Reply::validation(QJsonObject{{QStringLiteral("webhook_url"), QJsonArray{msg}}}, msg);
    }
    // Nothing is sent anywhere: hosts starting with "fail" fail, every other one answers 200.
    const bool fails = QUrl(url).host().startsWith(QLatin1String("fail"));
    const int status = fails ? 502 : 200;
    // Counts failures in a row, so one success sets it back to 0. With 4 stored, a failing test
    // makes it 5 and reaches the limit in the statement below.
    const qint64 failures = fails ? s.value(QStringLiteral("webhook_failures")).toLongLong() + 1 : 0;
    // COALESCE keeps the time at which the webhook was first turned off when further tests fail. A
    // successful test resets the count but leaves webhook_disabled_at alone; update() clears it
    // when an address is set. The values are bound by position, which is why failures and the time
    // appear twice.
    api.db().exec(QStringLiteral("UPDATE fb_inbox_setup SET webhook_failures = ?, webhook_last_delivery_at = ?, webhook_last_status = ?,"
                                 " webhook_disabled_at = CASE WHEN ? >= 5 THEN COALESCE(webhook_disabled_at, ?) ELSE webhook_disabled_at END"
                                 " WHERE inbox_id = ?"),
                  {failures, nowText(api), status, failures, nowText(api), inboxId});
    return Reply::json(QJsonObject{{QStringLiteral("status"), status},
                                   {QStringLiteral("delivered"), !fails},
                                   {QStringLiteral("message"), fails ? QStringLiteral("The endpoint answered 502.") : QStringLiteral("Delivered: the endpoint answered 200.")},
                                   {QStringLiteral("inbox"), inboxJson(api, inboxId)}});
}

// Deletes from the inside out: attachments, messages, conversations, setup, inbox. Each of the
// first two statements finds its rows through the tables further up, so deleting the conversations
// first would leave messages and attachments that no longer lead to any inbox.
Reply deleteInbox(Api &api, const Call &call, const Row &inbox)
{
    const qint64 id = inbox.value(QStringLiteral("id")).toLongLong();
    const QJsonValue confirm = call.body().value(QStringLiteral("confirm"));
    const QString name = inbox.value(QStringLiteral("app_name")).toString();
    // Ignores case and surrounding spaces, so " focus timer " confirms "Focus Timer". A missing or
    // non-text field is refused before the comparison.
    if (!confirm.isString() || confirm.toString().trimmed().toLower() != name.trimmed().toLower()) {
        const QString msg = QStringLiteral("Type the app's name to confirm.");
        return Reply::validation(QJsonObject{{QStringLiteral("confirm"), QJsonArray{msg}}}, msg);
    }
    api.db().exec(QStringLiteral("DELETE FROM fb_attachments WHERE message_id IN (SELECT m.id FROM fb_messages m JOIN fb_threads t ON t.id = m.thread_id WHERE t.inbox_id = ?)"),
                  {id});
    api.db().exec(QStringLiteral("DELETE FROM fb_messages WHERE thread_id IN (SELECT id FROM fb_threads WHERE inbox_id = ?)"), {id});
    api.db().exec(QStringLiteral("DELETE FROM fb_threads WHERE inbox_id = ?"), {id});
    // The tracked app's id is stored only in the setup row, so it has to be read before the next
    // statement removes that row. The clean-up of the app waits until both rows are gone, when the
    // inbox no longer counts as keeping it.
    const auto setup = api.db().one(QStringLiteral("SELECT tracked_app_id FROM fb_inbox_setup WHERE inbox_id = ?"), {id});
    api.db().exec(QStringLiteral("DELETE FROM fb_inbox_setup WHERE inbox_id = ?"), {id});
    api.db().exec(QStringLiteral("DELETE FROM fb_inboxes WHERE id = ?"), {id});
    // An app no longer tracked that only this inbox kept goes with it.
    if (setup && !setup->value(QStringLiteral("tracked_app_id")).isNull())
        forgetStoppedAppUnlessInboxed(api, setup->value(QStringLiteral("tracked_app_id")).toLongLong());
    return Reply::json(QJsonObject{{QStringLiteral("deleted"), true},
                                   {QStringLiteral("message"), QStringLiteral("Feedback for %1 was deleted.").arg(name)}});
}

} // namespace

// Lets other code show the same icon as the setup page. It reads the setup row directly instead of
// through setupRow(), so asking for an icon never creates a row; without one, the icon falls back
// to the inbox id.
QString feedbackInboxIconUrl(Api &api, Db &db, qint64 inboxId, const QString &appName)
{
    const auto setup = db.one(QStringLiteral("SELECT tracked_app_id, store_id FROM fb_inbox_setup WHERE inbox_id = ?"), {inboxId});
    const auto tracked = setup ? appRecord(db, setup->value(QStringLiteral("tracked_app_id")).toLongLong()) : std::nullopt;
    return inboxIconUrl(api, tracked, setup ? setup->value(QStringLiteral("store_id")).toString() : QString(), inboxId, appName);
}

// Empty when the inbox has no setup row, no tracked app, or a tracked app whose record is gone.
// inboxJson() turns that into a null store_url.
std::optional<QString> feedbackInboxStoreUrl(Db &db, qint64 inboxId)
{
    const auto setup = db.one(QStringLiteral("SELECT tracked_app_id FROM fb_inbox_setup WHERE inbox_id = ?"), {inboxId});
    if (!setup || setup->value(QStringLiteral("tracked_app_id")).isNull())
        return std::nullopt;
    const auto tracked = appRecord(db, setup->value(QStringLiteral("tracked_app_id")).toLongLong());
    return tracked ? std::optional<QString>(trackedAppStoreUrl(*tracked)) : std::nullopt;
}

// Creates the table first, so it also works before the routes are registered. Calling it again for
// the same inbox changes nothing, since setupRow() returns the row it finds.
void makeFeedbackInboxSetup(Api &api, qint64 inboxId)
{
    ensureFeedbackSetupSchema(api.db());
    setupRow(api, inboxId);
}

// Gives an analytics app an inbox under the very same id. It returns early when an inbox with that
// id exists, so it can be called repeatedly without replacing a key or settings. Otherwise it
// makes an empty inbox and then its setup row, as feedbackSetupEnable() does.
void ensureAnalyticsFeedbackInbox(Api &api, qint64 userId, qint64 inboxId, qint64 trackedAppId)
{
    ensureFeedbackSetupSchema(api.db());
    if (api.db().one(QStringLiteral("SELECT id FROM fb_inboxes WHERE id = ?"), {inboxId}))
        return;
    auto app = appRecord(api.db(), trackedAppId);
    // An app of another user is treated as if there were none, so its name, platform and store id
    // do not reach this inbox, which falls back to "App" and "ios".
    if (app && app->value(QStringLiteral("user_id")).toLongLong() != userId)
        app.reset();
    NewFeedbackInbox inbox;
    inbox.appName = app ? app->value(QStringLiteral("name")).toString() : QStringLiteral("App");
    inbox.platform = app ? app->value(QStringLiteral("platform")).toString() : QStringLiteral("ios");
    inbox.conversations = 0;
    const std::optional<QString> confirmed = app ? confirmedOwnership(api, userId, *app) : std::nullopt;
    inbox.verified = confirmed.has_value();
    createFeedbackInbox(api, userId, inbox, inboxId);
    // A new inbox's setup: its key, nothing sent yet, verified now where a connected store confirms
    // the app. It is the tracked app's, unless the app already has one.
    const bool appHasOne = bool(api.db().one(QStringLiteral("SELECT inbox_id FROM fb_inbox_setup WHERE tracked_app_id = ?"), {trackedAppId}));
    // With an inbox already on the app, this one is stored with a NULL tracked_app_id, which keeps
    // the rule of one inbox per app. The check above runs after createFeedbackInbox(), and a row
    // made there by setupRow() names no app, so the new inbox does not count as its own rival.
    api.db().exec(QStringLiteral("INSERT OR REPLACE INTO fb_inbox_setup(inbox_id, tracked_app_id, store_id, public_key, verified_at, verification_source)"
                                 " VALUES(?, ?, ?, ?, ?, ?)"),
                  {inboxId, appHasOne ? QVariant() : QVariant(trackedAppId), app ? app->value(QStringLiteral("store_id")).toString() : QString(),
                   newKey(), confirmed ? QVariant(instantNow(api)) : QVariant(), confirmed ? QVariant(*confirmed) : QVariant()});
}

std::optional<FeedbackInboxKeys> feedbackInboxKeys(Api &api, qint64 userId, qint64 inboxId)
{
    // Ownership first: an id that is another account's inbox yields nothing of it.
    if (!ownInbox(api, userId, inboxId))
        return std::nullopt;
    // Reads without setupRow(), so looking up keys never makes one: an inbox without a setup row
    // gives an empty result.
    const auto found = api.db().one(QStringLiteral("SELECT * FROM fb_inbox_setup WHERE inbox_id = ?"), {inboxId});
    if (!found)
        return std::nullopt;
    const Row &s = *found;
    // Keeps NULL apart from empty text, so a caller can tell that there is no previous key. The
    // expiry is passed on as stored and is not compared with the clock here.
    const auto text = [&](const char *column) -> std::optional<QString> {
        const QVariant v = s.value(QString::fromLatin1(column));
        return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
    };
    return FeedbackInboxKeys{s.value(QStringLiteral("public_key")).toString(), text("previous_public_key"), text("previous_key_expires_at")};
}

QString feedbackDefaultReviewRequestMessage()
{
    return QStringLiteral("Glad we could help! If you enjoy the app, a quick review means a lot.");
}

// Run once at start. The table has to exist before the loop over older inboxes, which asks which
// of them have no row in it. That loop first looks in sqlite_master, because querying fb_inboxes
// in a database that does not have it yet would fail.
void registerFeedbackSetupRoutes(Api &api)
{
    // The handlers keep this pointer and run long after this function has returned, so the Api
    // object must outlive its routes.
    Api *a = &api;
    ensureFeedbackSetupSchema(api.db());
    // Older data: every inbox has its setup before a read asks for it.
    if (api.db().one(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'fb_inboxes'")))
        for (const Row &i : api.db().query(QStringLiteral("SELECT id FROM fb_inboxes WHERE id NOT IN (SELECT inbox_id FROM fb_inbox_setup)")))
            setupRow(api, i.value(QStringLiteral("id")).toLongLong());
    api.get(QStringLiteral("inbox/setup"), [a](const Call &call) { return setup(*a, *call.userId); });
    api.post(QStringLiteral("inbox/inboxes"), [a](const Call &call) { return feedbackSetupEnable(*a, call); });

    // Every route below works on one inbox of the caller's; another account's is "not found".
    auto withInbox = [a](std::function<Reply(const Call &, const Row &)> handler) {
        return [a, handler](const Call &call) {
            // toLongLong() gives 0 for text that is not a number, so the flag is what tells "abc"
            // from a real id; such a path ends in the 404.
            bool ok = false;
            const qint64 id = call.param(0).toLongLong(&ok);
            const auto inbox = ok ? ownInbox(*a, *call.userId, id) : std::nullopt;
            return inbox ? handler(call, *inbox) : feedbackSetupNotFound();
        };
    };
    api.patch(QStringLiteral("inbox/inboxes/:id"), withInbox([a](const Call &call, const Row &inbox) {
        return update(*a, call, inbox.value(QStringLiteral("id")).toLongLong());
    }));
    api.del(QStringLiteral("inbox/inboxes/:id"), withInbox([a](const Call &call, const Row &inbox) { return deleteInbox(*a, call, inbox); }));
    api.post(QStringLiteral("inbox/inboxes/:id/rotate-key"), withInbox([a](const Call &, const Row &inbox) {
        const qint64 id = inbox.value(QStringLiteral("id")).toLongLong();
        // Holds the key as it was before the change; it becomes the previous key in the statement
        // below.
        const Row s = setupRow(*a, id);
        const int grace = a->setting(QStringLiteral("feedback.key_grace_days"), QStringLiteral("7")).toInt();
        // One statement moves the old key aside and sets the new one, so no reader finds the inbox
        // without a key. With 7 days the expiry lies 604800 seconds ahead; the product is worked
        // out in 64 bits, as a 32-bit one would overflow from 24856 days on. Only one earlier key
        // is kept, so a second rotation drops the one before it, even within its grace period.
        a->db().exec(QStringLiteral("UPDATE fb_inbox_setup SET previous_public_key = ?, previous_key_expires_at = ?, public_key = ? WHERE inbox_id = ?"),
                     {s.value(QStringLiteral("public_key")), nowText(*a, qint64(grace) * 86400), newKey(), id});
        return Reply::json(QJsonObject{{QStringLiteral("inbox"), inboxJson(*a, id)}, {QStringLiteral("key_grace_days"), grace}});
    }));
    api.post(QStringLiteral("inbox/inboxes/:id/verify"), withInbox([a](const Call &call, const Row &inbox) {
        const qint64 id = inbox.value(QStringLiteral("id")).toLongLong();
        const Row s = setupRow(*a, id);
        const auto app = appRecord(a->db(), s.value(QStringLiteral("tracked_app_id")).toLongLong());
        const bool wasVerified = inbox.value(QStringLiteral("verified")).toInt() != 0;
        // Asks for a confirmation only while the inbox is unverified, so a repeated call keeps the
        // first time and source. This route can add a verification but does not take one away.
        const std::optional<QString> confirmed = !wasVerified && app ? confirmedOwnership(*a, *call.userId, *app) : std::nullopt;
        if (confirmed) {
            a->db().exec(QStringLiteral("UPDATE fb_inboxes SET verified = 1 WHERE id = ?"), {id});
            a->db().exec(QStringLiteral("UPDATE fb_inbox_setup SET verified_at = ?, verification_source = ? WHERE inbox_id = ?"),
                         {instantNow(*a), *confirmed, id});
        }
        const bool verified = wasVerified || confirmed.has_value();
        // Reads the setup row again, because `s` was taken before the update and still holds the
        // old source. The inbox row is just as old, but only its platform is used here.
        const QString message = verifyMessage(*a, *call.userId, inbox, verified, setupRow(*a, id).value(QStringLiteral("verification_source")));
        return Reply::json(QJsonObject{{QStringLiteral("verified"), verified}, {QStringLiteral("message"), message}, {QStringLiteral("inbox"), inboxJson(*a, id)}});
    }));
    api.get(QStringLiteral("inbox/inboxes/:id/integration-prompts"), withInbox([a](const Call &, const Row &inbox) {
        return Reply::json(QJsonObject{{QStringLiteral("inbox_id"), inbox.value(QStringLiteral("id")).toLongLong()}, {QStringLiteral("prompts"), prompts(*a, inbox)}});
    }));
    api.post(QStringLiteral("inbox/inboxes/:id/identity-secret"), withInbox([a](const Call &, const Row &inbox) {
        const qint64 id = inbox.value(QStringLiteral("id")).toLongLong();
        // Called for its effect alone: it makes sure that there is a row for the UPDATE below,
        // which would otherwise change nothing while the client was still handed a secret.
        setupRow(*a, id);
        const QString secret = QStringLiteral("idsec_") + randomHex(24);
        // Overwrites the hash of an earlier secret, so asking again replaces the secret rather
        // than adding a second one. The plain value leaves only in this answer.
        a->db().exec(QStringLiteral("UPDATE fb_inbox_setup SET identity_secret_hash = ? WHERE inbox_id = ?"), {sha256Hex(secret.toUtf8()), id});
        return Reply::json(QJsonObject{{QStringLiteral("identity_secret"), secret}, {QStringLiteral("inbox"), inboxJson(*a, id)}});
    }));
    api.del(QStringLiteral("inbox/inboxes/:id/identity-secret"), withInbox([a](const Call &, const Row &inbox) {
        const qint64 id = inbox.value(QStringLiteral("id")).toLongLong();
        setupRow(*a, id);
        // Removing a secret that is not set gives the same answer, so the call can be repeated.
        // The signed prompts disappear with it, since prompts() looks at has_identity_secret.
        a->db().exec(QStringLiteral("UPDATE fb_inbox_setup SET identity_secret_hash = NULL WHERE inbox_id = ?"), {id});
        return Reply::json(QJsonObject{{QStringLiteral("identity_secret"), QJsonValue::Null}, {QStringLiteral("inbox"), inboxJson(*a, id)}});
    }));
    api.post(QStringLiteral("inbox/inboxes/:id/webhook-test"), withInbox([a](const Call &, const Row &inbox) {
        return testWebhook(*a, inbox.value(QStringLiteral("id")).toLongLong());
    }));
}

} // namespace standin
