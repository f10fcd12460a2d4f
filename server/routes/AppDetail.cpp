// The page of one tracked app (GET apps/{id}) and the changes made from it: keywords added,
// removed and synced from App Store Connect, a refresh, a move to another storefront, competitors
// removed and added, the app no longer tracked.
//
// New keywords stay pending for "appdetail.pending_ms" (4 s by default), then their first rank
// check has been (keywordCheckedAt(), worked out, never written by a read); a keyword keeps
// rank_checked_at null until that first check, and the daily check follows it. A refresh or a move
// schedules every keyword's check again (a refresh keeps the check that stands until then). An owned app without keywords gets its keywords
// imported from its listing "appdetail.import_ms" (20 s by default) after it was tracked.
// Values are made up but stable (stableInt over term, country and store).
#include "routes/AppDetail.h"
#include "routes/ListingHistory.h"
#include "routes/AppListing.h"
#include "routes/KeywordLists.h"

#include "core/Api.h"
#include "routes/Catalogue.h"
#include "routes/CompetitorSections.h"
#include "routes/Integrations.h"
#include "routes/KeywordResearch.h"
#include "routes/RequestChecks.h"
#include "routes/Routes.h"
#include "routes/StoreDay.h"
#include "routes/StoreDays.h"
#include "routes/StoreIcons.h"
#include "routes/Storefronts.h"
#include "routes/StorePanels.h"
#include "routes/TrackedApps.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <iterator>

#include <algorithm>
#include <cmath>

namespace standin {

namespace {

// The most days of ranks a keyword's page row carries: the 400 days the desktop keeps.
constexpr qint64 kLongHistoryDays = 400;

const char *const kImportedTerms[] = {"habit tracker", "daily planner", "focus timer", "routine", "goal tracker", "streaks"};

qint64 pendingMs(Api &api)
{
    return api.setting(QStringLiteral("appdetail.pending_ms"), QStringLiteral("4000")).toLongLong();
}

qint64 importMs(Api &api)
{
    return api.setting(QStringLiteral("appdetail.import_ms"), QStringLiteral("20000")).toLongLong();
}

// Which made-up panel variant an app's page shows (tests pick one through setPanelVariant).
void ensurePanelVariantSchema(Api &api)
{
    api.db().script(QStringLiteral("CREATE TABLE IF NOT EXISTS app_panel_variants (app_id INTEGER PRIMARY KEY, variant INTEGER NOT NULL);"));
}

// The app when it belongs to the user.
std::optional<Row> ownedApp(Api &api, const Call &call, const QString &idText)
{
    bool ok = false;
    const qint64 id = idText.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return api.db().one(QStringLiteral("SELECT * FROM tracked_apps WHERE id = ? AND user_id = ?"), {id, *call.userId});
}

QString str(const Row &row, const char *key)
{
    return row.value(QString::fromLatin1(key)).toString();
}

qint64 num(const Row &row, const char *key)
{
    return row.value(QString::fromLatin1(key)).toLongLong();
}

// An owned app's keyword import, once its time has come. (A keyword's check needs no landing: its
// time is worked out from when it was due, keywordCheckedAt().)
void settle(Api &api, const Row &app)
{
    const qint64 now = api.nowMs();
    if (num(app, "owned") && !num(app, "imported") && now >= num(app, "created_ms") + importMs(api)) {
        api.db().exec(QStringLiteral("UPDATE tracked_apps SET imported = 1 WHERE id = ?"), {num(app, "id")});
        // Its listing's keywords: those the store catalogue knows it for, else a common field.
        QStringList terms = knownKeywords(str(app, "platform"), str(app, "store_id"));
        if (terms.isEmpty())
            for (const char *t : kImportedTerms)
                terms.append(QString::fromLatin1(t));
        addTrackedKeywords(api, num(app, "id"), terms, str(app, "country"));
        api.db().exec(QStringLiteral("UPDATE tracked_keywords SET in_listing = 1 WHERE app_id = ?"), {num(app, "id")});
    }
}

QJsonObject keywordJson(Api &api, const Row &app, const Row &k, const QDate &today, const std::optional<AppListing> &listing)
{
    const QString platform = str(app, "platform");
    const QString term = str(k, "term");
    const QString country = str(k, "country");
    const std::optional<QDateTime> checked = trackedKeywordCheckedAt(api, k);
    const bool everChecked = checked.has_value();
    const bool pending = !everChecked && api.nowMs() < num(k, "due_ms");
    const KeywordFigures figures = keywordFigures(term, country, platform, today);
    QJsonObject o{{QStringLiteral("id"), num(k, "id")},
                  {QStringLiteral("term"), term},
                  {QStringLiteral("country"), country},
                  {QStringLiteral("in_listing"), inAppListing(listing, term)},
                  {QStringLiteral("pending"), pending},
                  {QStringLiteral("results_count"), qint64(rankedAppCount(api, term.toLower().trimmed(), country, platform))}};
    o.insert(QStringLiteral("rank_checked_at"), everChecked ? QJsonValue(storeInstantText(*checked)) : QJsonValue(QJsonValue::Null));
    QJsonArray history;
    if (everChecked) {
        // The same ranks as the apps index and the dashboard, from its first check up to
        // today's: the days since the keyword was tracked, at most 400.
        const QDate first = trackedKeywordFirstDay(api, k).value_or(today);
        const int days = int(std::clamp<qint64>(first.daysTo(today) + 1, 1, kLongHistoryDays));
        std::optional<int> best;
        for (int d = days - 1; d >= 0; --d) {
            const QDate day = today.addDays(-d);
            QJsonObject point{{QStringLiteral("at"), day.toString(Qt::ISODate)}};
            if (const auto pos = rankOn(app, term, country, day)) {
                point.insert(QStringLiteral("position"), *pos);
                best = best ? std::min(*best, *pos) : *pos;
            }
            history.append(point);
        }
        // Its best is the best of its history, today's check included.
        if (const auto current = rankOn(app, term, country, today)) {
            o.insert(QStringLiteral("current"), *current);
            best = std::min(*current, best.value_or(*current));
        }
        if (best)
            o.insert(QStringLiteral("best"), *best);
        // The keyword's figures and popularity trend as research shows them.
        insertKeywordFigures(o, figures, platform);
        if (platform == QLatin1String("ios") && figures.trended)
            o.insert(QStringLiteral("popularity_trend"), popularityTrend(term, country, platform, today));
        o.insert(QStringLiteral("apps_in_ranking"), leadingRankedApps(api, term, country, platform));
    }
    o.insert(QStringLiteral("history"), history);
    return o;
}

PanelVariant variantOf(Api &api, const Row &app)
{
    const auto row = api.db().one(QStringLiteral("SELECT variant FROM app_panel_variants WHERE app_id = ?"), {num(app, "id")});
    if (row)
        return PanelVariant(row->value(QStringLiteral("variant")).toInt());
    return defaultPanelVariant(num(app, "id"), str(app, "platform"), num(app, "owned") != 0);
}

// The Google Play panel in the state of its variant. Whether the app is the user's is the app's
// own ownership, as the apps index tags it: a Play Console has no reports of an app that is not
// the user's, so such an app never shows figures or a sync of them.
QJsonObject playPanel(const Row &app, PanelVariant variant, const QDate &today, const QString &siteAddress)
{
    const bool owned = num(app, "owned") != 0;
    if (!owned && (variant == PanelVariant::playReady || variant == PanelVariant::playSyncing))
        variant = PanelVariant::playNotOwned;
    if (variant == PanelVariant::playUnavailable)
        return QJsonObject{{QStringLiteral("available"), false}, {QStringLiteral("connected"), false}, {QStringLiteral("owned"), owned}};
    QJsonObject p{{QStringLiteral("available"), true}, {QStringLiteral("connected"), variant != PanelVariant::playNotConnected},
                  {QStringLiteral("owned"), owned},
                  {QStringLiteral("settings_url"), QString(siteAddress + QStringLiteral("/settings/integrations"))}};
    if (variant == PanelVariant::playPending)
        p.insert(QStringLiteral("status"), QStringLiteral("pending"));
    if (variant == PanelVariant::playInvalid) {
        p.insert(QStringLiteral("status"), QStringLiteral("invalid"));
        p.insert(QStringLiteral("last_error"), QStringLiteral("The reports bucket answered 403 Forbidden."));
    }
    if (variant != PanelVariant::playReady)
        return p;
    p.insert(QStringLiteral("last_synced_at"), storeSyncedAtText(today));
    // Google posts each day's figures a few days later: 60 days up to three days ago.
    insertPlayFigures(p, app, today, 60);
    return p;
}

QJsonObject variantAppStorePanel(Api &api, const Row &app, const std::optional<QString> &device, PanelVariant variant, const QDate &today)
{
    // Every metric over the days since the app was tracked: at least 120, up to 400; only the
    // user's own apps have App Store Connect figures.
    const bool full = variant == PanelVariant::full || variant == PanelVariant::analyticsOff || variant == PanelVariant::analyticsWaiting;
    if (full && num(app, "owned") != 0 && str(app, "platform") != QLatin1String("android")) {
        const QJsonArray own = appOwnListingChanges(api, app, today);
        return fullAppStorePanel(app, device, variant, appStoreSeriesDays(app, appStoreThrough(today)), today, own, appImpactChangeDays(api, app, own, today));
    }
    return appStorePanel(app, device, today);
}

QJsonObject detailJson(Api &api, const Row &app, const std::optional<QString> &device)
{
    const QString platform = str(app, "platform");
    const QString storeId = str(app, "store_id");
    const QString name = str(app, "name");
    const QDate today = storeToday(api);
    // The page's listing is its own storefront's as it was at its last read.
    const QString synced = trackedAppSyncedAt(api, app);
    const OwnListingState listed = ownListingAt(api, app, listingReadAt(api, synced));
    QJsonObject tracked{{QStringLiteral("id"), num(app, "id")},
                        {QStringLiteral("name"), name},
                        {QStringLiteral("country"), str(app, "country")},
                        {QStringLiteral("version"), listed.release.version},
                        {QStringLiteral("synced_at"), synced},
                        {QStringLiteral("platform"), platform},
                        {QStringLiteral("store_id"), storeId},
                        {QStringLiteral("screenshots"), listingScreenshots(api.siteAddress(), app, str(app, "country"), listed.screenshots)}};
    insertStoreRating(tracked, name, str(app, "country"), today);
    const QString seller = str(app, "seller_name");
    tracked.insert(QStringLiteral("seller_name"), seller.isEmpty() ? QString(name.section(QLatin1Char(' '), 0, 0) + QStringLiteral(" Labs")) : seller);
    tracked.insert(QStringLiteral("icon_url"), trackedAppIconUrl(api, app));
    const QJsonObject extras = appListingExtras(app);
    for (auto it = extras.begin(); it != extras.end(); ++it)
        tracked.insert(it.key(), it.value());
    tracked.insert(QStringLiteral("description"), listed.description);
    if (platform == QLatin1String("android"))
        tracked.insert(QStringLiteral("short_description"), listed.secondLine);
    tracked.insert(QStringLiteral("store_url"), trackedAppStoreUrl(app));
    if (platform != QLatin1String("android")) {
        bool ok = false;
        const qint64 itunes = storeId.toLongLong(&ok);
        if (ok)
            tracked.insert(QStringLiteral("itunes_id"), itunes);
    } else {
        // The installs of its store app, as research and the competitor lists show them.
        tracked.insert(QStringLiteral("installs"), storeApp(api, platform, storeId, str(app, "country")).value(QStringLiteral("installs")));
    }

    QJsonArray keywords;
    const QList<Row> trackedRows =
        api.db().query(QStringLiteral("SELECT * FROM tracked_keywords WHERE app_id = ? ORDER BY id"), {num(app, "id")});
    // Each storefront's keywords are marked against the app's listing there.
    QHash<QString, std::optional<AppListing>> listings;
    for (const Row &k : trackedRows) {
        const QString country = str(k, "country");
        if (!listings.contains(country))
            listings.insert(country, appListing(api, app, country));
        keywords.append(keywordJson(api, app, k, today, listings.value(country)));
    }
    QJsonArray competitors;
    const QList<Row> competitorRows =
        api.db().query(QStringLiteral("SELECT * FROM tracked_competitors WHERE app_id = ? ORDER BY id"), {num(app, "id")});
    for (const Row &c : competitorRows)
        competitors.append(withCompetitorFacts(api, c, str(app, "country"), QJsonObject{{QStringLiteral("id"), num(c, "id")},
                                       {QStringLiteral("store_id"), str(c, "store_id")},
                                       {QStringLiteral("platform"), str(c, "platform")}}));
    const PanelVariant variant = variantOf(api, app);
    QJsonObject out = appPageSections(app, today);
    const QJsonObject variants = appListingVariants(api, app, today);
    for (auto it = variants.begin(); it != variants.end(); ++it)
        out.insert(it.key(), it.value());
    const bool fresh = api.nowMs() < num(app, "created_ms") + pendingMs(api);
    out.insert(QStringLiteral("gap"), keywordGapRows(app, trackedRows, competitorRows, fresh, today));
    out.insert(QStringLiteral("tracked_app"), tracked);
    out.insert(QStringLiteral("keywords"), keywords);
    out.insert(QStringLiteral("competitors"), competitors);
    out.insert(QStringLiteral("app_store"), variantAppStorePanel(api, app, device, variant, today));
    out.insert(QStringLiteral("storefronts"), storefrontsJson());
    if (variant >= PanelVariant::playReady)
        out.insert(QStringLiteral("play_console"), playPanel(app, variant, today, api.siteAddress()));
    else if (platform == QLatin1String("android"))
        out.insert(QStringLiteral("play_console"), playConsolePanel(app, today));
    return out;
}

// Every keyword of the app is checked again after the pending time.
void scheduleChecks(Api &api, qint64 appId)
{
    // The check that stands until then is kept: the first one, once its time had come.
    const qint64 now = api.nowMs();
    api.db().exec(QStringLiteral("UPDATE tracked_keywords SET last_checked_ms = CASE WHEN due_ms <= ? THEN due_ms ELSE last_checked_ms END,"
                                 " due_ms = ? WHERE app_id = ?"),
                  {now, now + pendingMs(api), appId});
}

Reply message(const QString &text)
{
    return Reply::json(QJsonObject{{QStringLiteral("message"), text}});
}

Reply emptyObject()
{
    return Reply::json(QJsonObject());
}

QString keywordCountText(int n)
{
    return QStringLiteral("%1 keyword%2").arg(n).arg(n == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

qint64 createTrackedApp(Api &api, qint64 userId, const TrackedAppSeed &seed)
{
    ensureTrackedAppsSchema(api);
    api.db().exec(QStringLiteral("INSERT INTO tracked_apps (user_id, name, platform, store_id, country, owned, store_url, created_ms)"
                                 " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                  {userId, seed.name, seed.platform, seed.storeId, seed.country, seed.owned ? 1 : 0, seed.storeUrl, api.nowMs()});
    return api.db().lastInsertId();
}

int addTrackedKeywords(Api &api, qint64 appId, const QStringList &terms, const QString &country)
{
    QSet<QString> existing;
    for (const Row &r : api.db().query(QStringLiteral("SELECT term FROM tracked_keywords WHERE app_id = ? AND country = ?"), {appId, country}))
        existing.insert(str(r, "term").toLower());
    const qint64 now = api.nowMs();
    int added = 0;
    for (const QString &raw : terms) {
        const QString term = raw.trimmed();
        if (term.isEmpty() || existing.contains(term.toLower()))
            continue;
        existing.insert(term.toLower());
        api.db().exec(QStringLiteral("INSERT INTO tracked_keywords (app_id, term, country, created_ms, due_ms) VALUES (?, ?, ?, ?, ?)"),
                      {appId, term, country, now, now + pendingMs(api)});
        ++added;
    }
    return added;
}

PanelVariant defaultPanelVariant(qint64 appId, const QString &platform, bool owned)
{
    // The user's own Google Play app shows its figures or a state of its link; another app a state
    // of the link or that it is not in the user's Play Console.
    static constexpr PanelVariant ownPlay[] = {PanelVariant::playReady,   PanelVariant::playNotConnected, PanelVariant::playPending,
                                               PanelVariant::playInvalid, PanelVariant::playSyncing,      PanelVariant::playUnavailable};
    static constexpr PanelVariant otherPlay[] = {PanelVariant::playNotConnected, PanelVariant::playPending, PanelVariant::playInvalid,
                                                 PanelVariant::playNotOwned, PanelVariant::playUnavailable};
    static constexpr PanelVariant appStore[] = {PanelVariant::basic, PanelVariant::full, PanelVariant::analyticsOff,
                                                PanelVariant::analyticsWaiting};
    const auto pick = [appId](const auto &choices) { return choices[std::size_t(appId < 0 ? -appId : appId) % std::size(choices)]; };
    if (platform == QLatin1String("android"))
        return owned ? pick(ownPlay) : pick(otherPlay);
    return owned ? pick(appStore) : PanelVariant::basic;
}

QJsonArray appStorePageSeries(Api &api, const Row &app, const QDate &today)
{
    ensurePanelVariantSchema(api);
    return variantAppStorePanel(api, app, std::nullopt, variantOf(api, app), today).value(QStringLiteral("series")).toArray();
}

PanelVariant appPanelVariant(Api &api, const Row &app)
{
    ensurePanelVariantSchema(api);
    return variantOf(api, app);
}

QList<QDate> appImpactChangeDays(Api &api, const Row &app, const QJsonArray &ownChanges, const QDate &today)
{
    return appOwnListingChangeDays(api, app, impactWindowsFrom(ownChanges, today));
}

QJsonObject appPageStorePanel(const Row &app, PanelVariant variant, const QDate &today, const QJsonArray &ownChanges, const QList<QDate> &changeDays,
                              const QString &siteAddress)
{
    if (str(app, "platform") == QLatin1String("android"))
        return variant >= PanelVariant::playReady ? playPanel(app, variant, today, siteAddress) : playConsolePanel(app, today);
    const bool full = variant == PanelVariant::full || variant == PanelVariant::analyticsOff || variant == PanelVariant::analyticsWaiting;
    if (full && num(app, "owned") != 0)
        return fullAppStorePanel(app, std::nullopt, variant, appStoreSeriesDays(app, appStoreThrough(today)), today, ownChanges, changeDays);
    return appStorePanel(app, std::nullopt, today);
}

void setPanelVariant(Api &api, qint64 appId, PanelVariant variant)
{
    ensurePanelVariantSchema(api);
    api.db().exec(QStringLiteral("INSERT OR REPLACE INTO app_panel_variants (app_id, variant) VALUES (?, ?)"), {appId, int(variant)});
}

namespace {

void seedDemoTrackedApps(Api &api, qint64 userId)
{
    const QString us = QStringLiteral("us");
    // Each app shows another state of the page: Habit Forge the whole App Store Connect panel,
    // Penny Budget an owned app whose analytics reports are still being prepared, Trail Notes the
    // user's connected Google Play app, Night Sky another of the user's Google Play apps whose
    // reports are still syncing (other people's Google Play apps show the link's states and "not
    // in your Play Console"), Focus Desk a Mac app.
    TrackedAppSeed habit;
    habit.name = QStringLiteral("Habit Forge");
    habit.storeId = QStringLiteral("1500007919");
    habit.owned = true;
    const qint64 id = createTrackedApp(api, userId, habit);
    setPanelVariant(api, id, PanelVariant::full);
    // Its timeline holds its own changes and its competitors'.
    setListingVariant(api, id, ListingVariant::rich);
    // Each app tracks the keywords the store catalogue knows it for, where it ranks of its own.
    addTrackedKeywords(api, id, knownKeywords(habit.platform, habit.storeId), us);
    for (const auto &[storeId, name] : {std::pair{"900000001", "Rival Planner"}, std::pair{"900000002", "Daily Streaks"}})
        api.db().exec(QStringLiteral("INSERT INTO tracked_competitors (app_id, platform, store_id, name) VALUES (?, 'ios', ?, ?)"),
                      {id, QString::fromLatin1(storeId), QString::fromLatin1(name)});
    TrackedAppSeed owned;
    owned.name = QStringLiteral("Penny Budget");
    owned.storeId = QStringLiteral("1500015838");
    owned.owned = true;
    const qint64 ownedId = createTrackedApp(api, userId, owned);
    setPanelVariant(api, ownedId, PanelVariant::analyticsWaiting);
    addTrackedKeywords(api, ownedId, knownKeywords(owned.platform, owned.storeId), us);
    TrackedAppSeed play;
    play.name = QStringLiteral("Trail Notes");
    play.platform = QStringLiteral("android");
    play.storeId = QStringLiteral("com.quenmoor.trailnotes");
    play.owned = true;
    const qint64 playId = createTrackedApp(api, userId, play);
    addTrackedKeywords(api, playId, knownKeywords(play.platform, play.storeId), us);
    setPanelVariant(api, playId, PanelVariant::playReady);
    TrackedAppSeed pending;
    pending.name = QStringLiteral("Night Sky");
    pending.platform = QStringLiteral("android");
    pending.storeId = QStringLiteral("com.quenmoor.nightsky");
    pending.owned = true;
    const qint64 pendingId = createTrackedApp(api, userId, pending);
    addTrackedKeywords(api, pendingId, knownKeywords(pending.platform, pending.storeId), us);
    setPanelVariant(api, pendingId, PanelVariant::playSyncing);
    TrackedAppSeed mac;
    mac.name = QStringLiteral("Focus Desk");
    mac.platform = QStringLiteral("mac");
    mac.storeId = QStringLiteral("1500023757");
    const qint64 macId = createTrackedApp(api, userId, mac);
    setPanelVariant(api, macId, PanelVariant::basic);
    addTrackedKeywords(api, macId, knownKeywords(mac.platform, mac.storeId), us);

    // Tracked for over a year: the pages carry 400 days of ranks (the desktop's history keeps
    // them) and of App Store figures (which end the day before the store's today), the owned
    // apps' imports are done and every keyword has had its rank check. Counted from the store's
    // latest daily check, so that the days are whole at any hour.
    const qint64 yearAgo = storeCheckedAt(api).addDays(-(kLongHistoryDays + 1)).toMSecsSinceEpoch();
    api.db().exec(QStringLiteral("UPDATE tracked_apps SET created_ms = ?, imported = 1 WHERE user_id = ?"), {yearAgo, userId});
    api.db().exec(QStringLiteral("UPDATE tracked_keywords SET created_ms = ?, due_ms = ?, last_checked_ms = ?"
                                 " WHERE app_id IN (SELECT id FROM tracked_apps WHERE user_id = ?)"),
                  {yearAgo, yearAgo, yearAgo, userId});

    // Connected to the stand-in's App Store Connect team, and Habit Forge's releases of the last
    // year read from it: the keyword history card shows what each release changed.
    connectAscTeamKey(api, userId, QStringLiteral("Demo team"));
    const QDate today = storeToday(api);
    // The last of them is the live version the page shows, each stored on the day its release
    // came out (appReleaseOn).
    const struct {
        int back;
        const char *state;
        const char *english;
        const char *german;
    } releases[] = {
        {3, "REPLACED_WITH_NEW_VERSION", "habit tracker,routine,daily planner,todo", "gewohnheiten,tagesplaner"},
        {2, "REPLACED_WITH_NEW_VERSION", "habit tracker,routine,daily planner,streaks,goals", "gewohnheiten,tagesplaner,serien"},
        {1, "REPLACED_WITH_NEW_VERSION", "habit tracker,streaks,goals,focus timer,pomodoro", "gewohnheiten,serien,fokus"},
        {0, "READY_FOR_SALE", "habit tracker,streaks,focus timer,routine,self care", "gewohnheiten,serien,fokus,routine"},
    };
    for (const auto &r : releases) {
        const AppRelease release = appReleaseOn(habit.name, today, r.back);
        const QString &version = release.version;
        storeListingVersion(api, id,
                            QJsonObject{{QStringLiteral("id"), QString(QStringLiteral("habit-forge-") + version)},
                                        {QStringLiteral("version"), version},
                                        {QStringLiteral("state"), QString::fromLatin1(r.state)},
                                        {QStringLiteral("created_at"), QString(release.day.toString(Qt::ISODate) + QStringLiteral("T09:00:00Z"))},
                                        {QStringLiteral("localizations"),
                                         QJsonArray{QJsonObject{{QStringLiteral("locale"), QStringLiteral("en-US")},
                                                                {QStringLiteral("keywords"), QString::fromLatin1(r.english)}},
                                                    QJsonObject{{QStringLiteral("locale"), QStringLiteral("de-DE")},
                                                                {QStringLiteral("keywords"), QString::fromLatin1(r.german)}}}}});
    }

    createKeywordList(api, userId, QStringLiteral("Launch ideas"), us,
                      {QStringLiteral("habit tracker"), QStringLiteral("streak app"), QStringLiteral("daily goals"), QStringLiteral("routine planner")});
    createKeywordList(api, userId, QStringLiteral("German market"), QStringLiteral("de"),
                      {QStringLiteral("gewohnheiten"), QStringLiteral("tagesplaner"), QStringLiteral("budget app")});

    // The service has computed the account's keywords since they were tracked: research shows
    // their settled figures, as the app pages do.
    for (const Row &k : api.db().query(QStringLiteral("SELECT k.term, k.country, a.platform FROM tracked_keywords k"
                                                      " JOIN tracked_apps a ON a.id = k.app_id WHERE a.user_id = ?"),
                                       {userId}))
        computedSince(api, str(k, "term"), str(k, "country"), str(k, "platform"), yearAgo);
    for (const Row &t : api.db().query(QStringLiteral("SELECT t.term, t.country, t.platform FROM keyword_list_terms t"
                                                      " JOIN keyword_lists l ON l.id = t.list_id WHERE l.user_id = ?"),
                                       {userId}))
        computedSince(api, str(t, "term"), str(t, "country"), str(t, "platform"), yearAgo);
}

} // namespace

void ensureDemoTrackedApps(Api &api)
{
    ensureTrackedAppsSchema(api);
    const auto user = api.db().one(QStringLiteral("SELECT id FROM users WHERE email = ?"), {QStringLiteral("demo@quenmoor.test")});
    if (!user)
        return;
    const qint64 userId = num(*user, "id");
    if (api.db().one(QStringLiteral("SELECT id FROM tracked_apps WHERE user_id = ? LIMIT 1"), {userId}))
        return;
    // One transaction: a start that seeds the account writes it once, not statement by statement.
    api.db().begin();
    try {
        seedDemoTrackedApps(api, userId);
        api.db().commit();
    } catch (...) {
        api.db().rollback();
        throw;
    }
}

void registerAppDetailRoutes(Api &api)
{
    ensureTrackedAppsSchema(api);
    ensurePanelVariantSchema(api);
    ensureListingVariantSchema(api);

    // The page; "device" limits the App Store figures and is echoed as app_store.device.
    api.get(QStringLiteral("apps/:id"), [&api](const Call &call) {
        const auto app = ownedApp(api, call, call.param(0));
        if (!app)
            return Reply::error(404, QStringLiteral("App not found."));
        static const Choices devices{{QStringLiteral("all"), QStringLiteral("mac"), QStringLiteral("mobile")}, QStringLiteral("Unknown device.")};
        const Checked<QString> device = askedQueryChoice(call, "device", devices);
        if (!device)
            return device.refusal();
        settle(api, *app);
        return Reply::json(detailJson(api, *app, device->isEmpty() ? std::nullopt : std::optional<QString>(*device)));
    });

    // Keywords typed by the user: split at commas and line breaks.
    api.post(QStringLiteral("apps/:id/keywords"), [&api](const Call &call) {
        const auto app = ownedApp(api, call, call.param(0));
        if (!app)
            return Reply::error(404, QStringLiteral("App not found."));
        const QJsonObject body = call.body();
        if (auto refused = refusedTexts(body, {"keywords"}, true))
            return *refused;
        const QString text = body.value(QStringLiteral("keywords")).toString();
        const Checked<QString> country = askedField(api.db(), call, body, "country", Asked::storefront, str(*app, "country"));
        if (!country)
            return country.refusal();
        QStringList terms;
        for (const QString &line : text.split(QLatin1Char('\n')))
            terms.append(line.split(QLatin1Char(',')));
        const int added = addTrackedKeywords(api, num(*app, "id"), terms, *country);
        if (added == 0)
            return message(QStringLiteral("Those keywords are already tracked."));
        return message(QStringLiteral("Tracking ") + keywordCountText(added) + QStringLiteral(". Ranks arrive in a moment."));
    });

    api.del(QStringLiteral("tracked-keywords/:id"), [&api](const Call &call) {
        const int n = api.db().exec(QStringLiteral("DELETE FROM tracked_keywords WHERE id = ? AND app_id IN (SELECT id FROM tracked_apps WHERE user_id = ?)"),
                                    {call.param(0).toLongLong(), *call.userId});
        if (n == 0)
            return Reply::error(404, QStringLiteral("Keyword not found."));
        return emptyObject();
    });

    api.del(QStringLiteral("tracked-keywords"), [&api](const Call &call) {
        const QJsonValue ids = call.body().value(QStringLiteral("ids"));
        if (!ids.isArray())
            return Reply::validation(QJsonObject{{QStringLiteral("ids"), QJsonArray{QStringLiteral("The ids field is required.")}}});
        // A removal that names nothing removes nothing: it is not answered as done.
        if (ids.toArray().isEmpty())
            return Reply::validation(QJsonObject{{QStringLiteral("ids"), QJsonArray{QStringLiteral("Name the keywords to remove.")}}});
        // Either every keyword named is one of the user's and all go, or none goes: a removal
        // that removed nothing is not reported as done.
        const QString owned = QStringLiteral(" FROM tracked_keywords WHERE id = ? AND app_id IN (SELECT id FROM tracked_apps WHERE user_id = ?)");
        for (const QJsonValue &v : ids.toArray())
            if (!v.isDouble() || !api.db().one(QStringLiteral("SELECT id") + owned, {v.toInteger(), *call.userId}))
                return Reply::error(404, QStringLiteral("Keyword not found."));
        int removed = 0;
        for (const QJsonValue &v : ids.toArray())
            removed += api.db().exec(QStringLiteral("DELETE") + owned, {v.toInteger(), *call.userId});
        return Reply::json(QJsonObject{{QStringLiteral("removed"), removed}});
    });

    api.post(QStringLiteral("apps/:id/refresh"), [&api](const Call &call) {
        const auto app = ownedApp(api, call, call.param(0));
        if (!app)
            return Reply::error(404, QStringLiteral("App not found."));
        scheduleChecks(api, num(*app, "id"));
        return message(QStringLiteral("Refreshing ranks and metadata."));
    });

    api.put(QStringLiteral("apps/:id/country"), [&api](const Call &call) {
        const auto app = ownedApp(api, call, call.param(0));
        if (!app)
            return Reply::error(404, QStringLiteral("App not found."));
        const Checked<QString> asked = askedField(api.db(), call, call.body(), "country", Asked::storefront);
        if (!asked)
            return asked.refusal();
        const QString &country = *asked;
        if (country.isEmpty())
            return fieldRefusal(QStringLiteral("country"), QStringLiteral("Choose a storefront."));
        api.db().exec(QStringLiteral("UPDATE tracked_apps SET country = ? WHERE id = ?"), {country, num(*app, "id")});
        // Tracked anew in the storefront moved to: their ranks there start at its check.
        api.db().exec(QStringLiteral("UPDATE tracked_keywords SET country = ?, last_checked_ms = NULL, created_ms = ? WHERE app_id = ?"),
                      {country, storeNow(api).toMSecsSinceEpoch(), num(*app, "id")});
        scheduleChecks(api, num(*app, "id"));
        return message(QStringLiteral("Moved to ") + country.toUpper() + QStringLiteral(". Re-checking every keyword there."));
    });

    api.del(QStringLiteral("apps/:id"), [&api](const Call &call) {
        const auto app = ownedApp(api, call, call.param(0));
        if (!app)
            return Reply::error(404, QStringLiteral("App not found."));
        stopTrackingApp(api, num(*app, "id"));
        return emptyObject();
    });

    api.post(QStringLiteral("apps/:id/competitors"), [&api](const Call &call) {
        const auto app = ownedApp(api, call, call.param(0));
        if (!app)
            return Reply::error(404, QStringLiteral("App not found."));
        const QJsonObject body = call.body();
        if (auto refused = refusedNumbers(body, {{"itunes_id", 1, kMostStoreNumber}}))
            return *refused;
        const Checked<QString> store = askedField(api.db(), call, body, "platform", Asked::storePlatform, QStringLiteral("ios"));
        if (!store)
            return store.refusal();
        const QString &platform = *store;
        const AskedStoreId asked = askedStoreId(platform, bodyStoreNumber(body), bodyStoreText(body));
        const QString &storeId = asked.value;
        if (storeId.isEmpty())
            return fieldRefusal(asked.field, QStringLiteral("Name the app to add."));
        if (const auto problem = storeIdProblem(platform, storeId))
            return fieldRefusal(asked.field, *problem);
        // A competitor is another store app, listed once.
        if (platformOf(platform) == platformOf(str(*app, "platform")) && storeId == str(*app, "store_id"))
            return fieldRefusal(asked.field, QStringLiteral("An app can't be its own competitor."));
        for (const Row &c : api.db().query(QStringLiteral("SELECT platform, store_id FROM tracked_competitors WHERE app_id = ?"), {num(*app, "id")}))
            if (platformOf(str(c, "platform")) == platformOf(platform) && str(c, "store_id") == storeId)
                return fieldRefusal(asked.field, QStringLiteral("This app is already one of your competitors."));
        // The store app as research, its ranking and reverse lookup name it.
        const QString name = storeApp(api, platform, storeId, str(*app, "country")).value(QStringLiteral("name")).toString();
        api.db().exec(QStringLiteral("INSERT INTO tracked_competitors (app_id, platform, store_id, name) VALUES (?, ?, ?, ?)"),
                      {num(*app, "id"), platform, storeId, name});
        return message(name + QStringLiteral(" added."));
    });

    api.del(QStringLiteral("competitors/:id"), [&api](const Call &call) {
        const int n = api.db().exec(QStringLiteral("DELETE FROM tracked_competitors WHERE id = ? AND app_id IN (SELECT id FROM tracked_apps WHERE user_id = ?)"),
                                    {call.param(0).toLongLong(), *call.userId});
        if (n == 0)
            return Reply::error(404, QStringLiteral("Competitor not found."));
        return emptyObject();
    });

    // Keywords read from App Store Connect: tracked per storefront.
    api.post(QStringLiteral("apps/:id/sync-keywords"), [&api](const Call &call) {
        const auto app = ownedApp(api, call, call.param(0));
        if (!app)
            return Reply::error(404, QStringLiteral("App not found."));
        const QJsonValue seeds = call.body().value(QStringLiteral("seed_keywords_by_country"));
        if (!seeds.isObject())
            return Reply::validation(QJsonObject{{QStringLiteral("seed_keywords_by_country"), QJsonArray{QStringLiteral("The seed keywords are required.")}}});
        int added = 0;
        int storefronts = 0;
        const QJsonObject byCountry = seeds.toObject();
        for (auto it = byCountry.begin(); it != byCountry.end(); ++it) {
            // The storefronts of the listing's languages the service neither offers nor tracks in are
            // left out: the listing's other languages still count.
            const QString country = countryCode(it.key());
            if (country.isEmpty() || askedProblem(api.db(), call, Asked::storefront, country))
                continue;
            QStringList terms;
            for (const QJsonValue &v : it.value().toArray())
                terms.append(v.toString());
            const int n = addTrackedKeywords(api, num(*app, "id"), terms.mid(0, 100), country);
            added += n;
            storefronts += n > 0 ? 1 : 0;
        }
        return message(QStringLiteral("Tracking ") + keywordCountText(added) + QStringLiteral(" across %1 storefront%2.")
                                                                                  .arg(storefronts)
                                                                                  .arg(storefronts == 1 ? QString() : QStringLiteral("s")));
    });
}

QString trackedAppStoreUrl(const Row &app)
{
    const QString storeUrl = str(app, "store_url");
    if (!storeUrl.isEmpty())
        return storeUrl;
    if (str(app, "platform") == QLatin1String("android"))
        return QStringLiteral("https://play.google.com/store/apps/details?id=") + str(app, "store_id");
    return QStringLiteral("https://apps.apple.com/") + str(app, "country") + QStringLiteral("/app/id") + str(app, "store_id");
}

} // namespace standin
