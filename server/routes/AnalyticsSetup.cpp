// The configuration of one analytics app: its key (the feedback inbox's publishable key), the
// integration prompt and code with the key written in, collection and sampling, the onboarding
// steps the app reported, revenue sources with their webhook secrets, erasing a user's or an
// install's data, and turning analytics off.
//
// Settings that steer it (besides those of AnalyticsStore.h):
//   "analytics.setup.min_rate"        the smallest fixed sampling share (default 0.05)
//   "analytics.setup.step_label_max"  the longest step label (default 60)
//   "analytics.setup.extra_provider"  the code of a fourth revenue source the client does not know
//                                     (default "paddle")
//   "analytics.setup.privacy_url"     the address the privacy answers link to
#include "routes/AnalyticsEvents.h"
#include "routes/AnalyticsModel.h"
#include "routes/AnalyticsRevenue.h"
#include "routes/AnalyticsStore.h"
#include "routes/FeedbackSetup.h"
#include "routes/RequestChecks.h"
#include "routes/Routes.h"

#include <QDateTime>
#include <QJsonArray>
#include <QMap>
#include <QSet>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

namespace standin {

namespace {

// Runs on each request setupRoute() lets through, so the handlers can query these tables without
// checking for them. In analytics_setup_steps a null label means the developer gave none, and a
// null position that no order of theirs applies.
void ensureSetupSchema(Api &api)
{
    api.db().script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS analytics_setup (inbox_id INTEGER PRIMARY KEY, sample_mode TEXT NOT NULL DEFAULT 'auto',"
        " sample_rate REAL, custom_order INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS analytics_setup_steps (inbox_id INTEGER NOT NULL, key TEXT NOT NULL, label TEXT, position INTEGER,"
        " hidden INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(inbox_id, key));"));
    ensureAnalyticsRevenueSchema(api);
}

qint64 setupInboxId(const Row &inbox) { return inbox.value(QStringLiteral("id")).toLongLong(); }

QStringList setupProviders(Api &api)
{
    return analyticsRevenueProviderCodes(api);
}

QString setupApiBase() { return QStringLiteral("https://in.quenmoor.test/v1"); }

// The address without any secret in it. connectRevenue() appends the secret for apple in its one
// reply; the provider list of the setup section shows this plain form.
QString hookUrl(const QString &provider, qint64 inboxId)
{
    return QStringLiteral("https://in.quenmoor.test/hooks/%1/%2").arg(QString::fromLatin1(QUrl::toPercentEncoding(provider))).arg(inboxId);
}

// A share, not a percentage: 0.05 stands for 5%. The same value goes to the client as "min_rate"
// and bounds the fixed rate in patchSettings(), so the form and the check agree.
double minRate(Api &api) { return api.setting(QStringLiteral("analytics.setup.min_rate"), QStringLiteral("0.05")).toDouble(); }
int stepLabelMax(Api &api) { return api.setting(QStringLiteral("analytics.setup.step_label_max"), QStringLiteral("60")).toInt(); }

// The collection settings of an inbox: the stored row, or the defaults while none was changed.
Row setupSettingsRow(Api &api, qint64 inboxId)
{
    // Reading never creates the row. The defaults below repeat the column defaults in
    // ensureSetupSchema(); change both together, or an inbox would read differently once its first
    // change is stored.
    if (auto row = api.db().one(QStringLiteral("SELECT * FROM analytics_setup WHERE inbox_id = ?"), {inboxId}))
        return *row;
    return Row{{QStringLiteral("inbox_id"), inboxId}, {QStringLiteral("sample_mode"), QStringLiteral("auto")},
               {QStringLiteral("sample_rate"), QVariant()}, {QStringLiteral("custom_order"), 0}};
}

// Stores the settings row before a change writes it.
void storeSetupSettingsRow(Api &api, qint64 inboxId)
{
    // The UPDATE statements that follow a call would match nothing without a row. An existing row
    // keeps its values, because the insert is ignored on a duplicate inbox id.
    api.db().exec(QStringLiteral("INSERT OR IGNORE INTO analytics_setup(inbox_id) VALUES(?)"), {inboxId});
}

// A step the app reported in its onboarding_step events (the "step" prop): the mean position at
// which installs sent it and when it last arrived.
struct ReportedStep {
    // Counted from 0, so the first onboarding step has a mean of 0.
    double meanIndex = 0;
    QDateTime lastSeen;
};

// The steps the app reported over the installs of the last week it collected (up to today, or to
// the day its collection ended), with their mean positions and when each last arrived. A step's position is its place in the onboarding: a step one arm or release leaves out
// keeps the others' places, so the positions read the same whichever installs are kept.
QMap<QString, ReportedStep> reportedSteps(Api &api, const Row &inbox)
{
    // The app as the reports read it (its store's platform, its erased installs), whichever row
    // the caller holds.
    const analytics::AppShape shape = analyticsShape(inbox.contains(QStringLiteral("app_platform")) ? inbox : analyticsInboxForReports(api, inbox));
    const QDate today = analyticsToday(api);
    const int now = analyticsNowSecond(api);
    // The week ends at the earlier of today and the day collection ended. With today 30 June and
    // collection ended on 10 June, the installs of 4 to 10 June are read, so a stopped app still
    // lists its steps.
    QDate last = today;
    if (const auto end = analytics::collectionEndOf(shape); end && *end < last)
        last = *end;
    struct Sum {
        double indexes = 0;
        int n = 0;
        QDateTime lastSeen;
    };
    QMap<QString, Sum> sums;
    const QList<analytics::OnboardingStep> &steps = analytics::onboardingSteps();
    // The seven days are days of install. An event can fall on a later day than its install, which
    // is why the arrival time below adds the event's day offset.
    for (int back = 0; back < 7; ++back)
        for (const analytics::Install &in : analytics::installsOn(shape, last.addDays(-back), today, now)) {
            // The running place within one install; it restarts at 0 for the next.
            int index = 0;
            for (const analytics::Event &e : analytics::eventsOf(in, today, now)) {
                if (e.name != QLatin1String("onboarding_step") || !e.props.contains(QStringLiteral("step")))
                    continue;
                const QString key = e.props.value(QStringLiteral("step"));
                const auto place = std::find_if(steps.cbegin(), steps.cend(), [&](const analytics::OnboardingStep &s) { return key == QLatin1String(s.key); });
                // A step found in onboardingSteps() takes its place there, whatever the install
                // sent before it. An unlisted one takes the place after the install's previous
                // step: places 0 and 2 followed by an unlisted key give 0, 2 and 3.
                index = place != steps.cend() ? int(place - steps.cbegin()) : index;
                Sum &sum = sums[key];
                sum.indexes += index++;
                sum.n += 1;
                // Installs are walked from the newest day back, so the latest arrival has to be
                // picked by comparison instead of taking the last one read.
                sum.lastSeen = std::max(sum.lastSeen, QDateTime(in.day.addDays(e.dayOffset), QTime(0, 0).addSecs(e.secondOfDay), Qt::UTC));
            }
        }
    QMap<QString, ReportedStep> out;
    // A listed step adds the same place every time, so its mean equals that place. The mean
    // matters for unlisted steps: sent once at 3 and once at 4, such a step gets 3.5.
    for (auto it = sums.constBegin(); it != sums.constEnd(); ++it)
        out.insert(it.key(), ReportedStep{it.value().indexes / std::max(1, it.value().n), it.value().lastSeen});
    return out;
}

// Merges two sources: the rows the developer changed, and the steps seen in the app's events. A
// step in both is listed once, with its label and hidden flag from the row and its mean place and
// last arrival from the events.
QJsonArray stepsJson(Api &api, const Row &inbox)
{
    const qint64 id = setupInboxId(inbox);
    const QMap<QString, ReportedStep> reported = reportedSteps(api, inbox);
    const bool custom = setupSettingsRow(api, id).value(QStringLiteral("custom_order")).toBool();
    QJsonArray out;
    QList<Row> rows = api.db().query(QStringLiteral("SELECT * FROM analytics_setup_steps WHERE inbox_id = ? ORDER BY position, key"), {id});
    // A reported step is listed under the key its events carry, the one the funnel's stage has;
    // one the developer never changed is listed as it came (a change stores it).
    QSet<QString> stored;
    for (const Row &r : std::as_const(rows))
        stored.insert(r.value(QStringLiteral("key")).toString());
    // These rows exist in this answer alone and are not written. Their null position puts them
    // before the positioned steps in the first sort, so under the developer's own order a newly
    // reported step shows up at the top.
    for (auto it = reported.constBegin(); it != reported.constEnd(); ++it)
        if (!stored.contains(it.key()))
            rows.append(Row{{QStringLiteral("key"), it.key()}, {QStringLiteral("label"), QVariant()}, {QStringLiteral("position"), QVariant()},
                            {QStringLiteral("hidden"), 0}});
    // In the stored order: by position (none first), then by key.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        const QVariant pa = a.value(QStringLiteral("position")), pb = b.value(QStringLiteral("position"));
        // When just one of the two has a position, the one without goes first. Equal positions,
        // and two missing ones, fall through to the key, so the order does not depend on how the
        // rows were gathered.
        if (pa.isNull() != pb.isNull())
            return pa.isNull();
        if (!pa.isNull() && pa.toLongLong() != pb.toLongLong())
            return pa.toLongLong() < pb.toLongLong();
        return a.value(QStringLiteral("key")).toString() < b.value(QStringLiteral("key")).toString();
    });
    // Without an order of the developer's, the steps come in the app's order: by the mean position
    // its installs sent each at (a step no longer reported last).
    if (!custom)
        std::stable_sort(rows.begin(), rows.end(), [&](const Row &a, const Row &b) {
            // A stored step that no install of the week sent has no mean; infinity moves it behind
            // the reported ones. The sort is stable, so several such steps, and steps with equal
            // means, keep the order of the sort above.
            const double none = std::numeric_limits<double>::infinity();
            const auto place = [&](const Row &r) {
                const auto it = reported.constFind(r.value(QStringLiteral("key")).toString());
                return it != reported.constEnd() ? it->meanIndex : none;
            };
            return place(a) < place(b);
        });
    for (const Row &s : std::as_const(rows)) {
        const QString key = s.value(QStringLiteral("key")).toString();
        QJsonObject o{{"key", key}, {"hidden", s.value(QStringLiteral("hidden")).toBool()}};
        // A step without a label of its own has no "label" at all in the answer, which tells it
        // apart from one that was renamed.
        if (!s.value(QStringLiteral("label")).isNull())
            o.insert(QStringLiteral("label"), s.value(QStringLiteral("label")).toString());
        if (custom && !s.value(QStringLiteral("position")).isNull())
            o.insert(QStringLiteral("position"), s.value(QStringLiteral("position")).toLongLong());
        // A stored step that is no longer reported still appears, but without these two fields.
        if (reported.contains(key)) {
            o.insert(QStringLiteral("mean_index"), reported.value(key).meanIndex);
            o.insert(QStringLiteral("last_seen_at"), reported.value(key).lastSeen.toString(Qt::ISODate));
        }
        out.append(o);
    }
    return out;
}

// The revenue section: every provider the page lists, as the Revenue page's health card has it.
QJsonArray revenueJson(Api &api, const Row &inbox, int &moneyProviders)
{
    const qint64 inboxId = setupInboxId(inbox);
    QJsonArray out;
    moneyProviders = 0;
    for (const RevenueProvider &p : analyticsRevenueProviders(api, analyticsWithRevenueRows(api, inbox), setupProviders(api))) {
        QJsonObject o{{"provider", p.provider}, {"connected", p.connected()}, {"url", hookUrl(p.provider, inboxId)}, {"status", p.status},
                      {"events_received", p.eventsReceived}};
        analyticsRevenueInsertTimes(p, o);
        // An untouched "mixed" app with the default fourth provider counts 2: revenuecat and
        // adapty, the latter although it is still waiting. Its failing apple connection is
        // connected as well but adds nothing.
        if (p.connected() && p.provider != QLatin1String("apple"))
            ++moneyProviders;
        out.append(o);
    }
    return out;
}

// The events an app is asked to send. The names and the "step" prop have to stay in line with what
// is read back: reportedSteps() skips an onboarding_step event without "step", which is why that
// prop is marked required while "index" is not.
QJsonArray standardEventsJson()
{
    const auto prop = [](const char *key, bool required, const char *example) {
        return QJsonObject{{"key", QString::fromLatin1(key)}, {"required", required}, {"example", QString::fromLatin1(example)}};
    };
    return QJsonArray{
        QJsonObject{{"name", "app_open"}, {"when", "Every time the app comes to the foreground."}, {"props", QJsonArray{}}},
        QJsonObject{{"name", "onboarding_step"},
                    {"when", "When a screen of the onboarding appears."},
                    {"props", QJsonArray{prop("step", true, "plan_picker"), prop("index", false, "2")}}},
        QJsonObject{{"name", "onboarding_complete"}, {"when", "When the user finishes the onboarding."}, {"props", QJsonArray{}}},
        QJsonObject{{"name", "paywall_view"}, {"when", "When a paywall appears."}, {"props", QJsonArray{prop("paywall", true, "onboarding")}}},
        QJsonObject{{"name", "trial_start"}, {"when", "When a free trial starts."}, {"props", QJsonArray{prop("plan", false, "annual")}}},
    };
}

// Builds the "setup" object that the reading route and the changing routes both return, so a
// client can replace its whole state after a change. The accepting flag and the applied rate come
// from the inbox row passed in, which therefore has to be current; the rest is looked up here.
QJsonObject setupJson(Api &api, const Row &inbox, const FeedbackInboxKeys &keys)
{
    const qint64 id = setupInboxId(inbox);
    const Row settings = setupSettingsRow(api, id);
    // Two rates are sent: "applied_rate" is the one on the inbox row, while "sample_rate" is the
    // developer's fixed choice and is present only when one is stored. Under "auto" and "off" the
    // stored choice is null, so just the applied rate appears.
    QJsonObject collection{{"accepting", inbox.value(QStringLiteral("accepting")).toBool()},
                           {"sample_mode", settings.value(QStringLiteral("sample_mode")).toString()},
                           {"applied_rate", inbox.value(QStringLiteral("sample_rate")).toDouble()},
                           {"min_rate", minRate(api)}};
    if (!settings.value(QStringLiteral("sample_rate")).isNull())
        collection.insert(QStringLiteral("sample_rate"), settings.value(QStringLiteral("sample_rate")).toDouble());
    int money = 0;
    const QJsonArray revenue = revenueJson(api, inbox, money);
    const auto threads = api.db().one(QStringLiteral("SELECT COUNT(*) AS n FROM fb_threads WHERE inbox_id = ?"), {id});
    QJsonObject o{{"app_key", keys.publicKey},
                  {"key_grace_days", api.setting(QStringLiteral("feedback.key_grace_days"), QStringLiteral("7")).toInt()},
                  {"api_base", setupApiBase()},
                  {"feedback_threads", threads ? threads->value(QStringLiteral("n")).toLongLong() : 0},
                  {"settings", collection},
                  {"steps", stepsJson(api, inbox)},
                  {"max_steps", 50},
                  {"step_label_max", stepLabelMax(api)},
                  {"revenue", revenue},
                  {"money_providers", money},
                  {"standard_events", standardEventsJson()},
                  {"flush_interval", 30},
                  {"recheck_hours", 24},
                  {"privacy_url", api.setting(QStringLiteral("analytics.setup.privacy_url"), QStringLiteral("https://quenmoor.test/privacy"))}};
    // The expiry is sent only along with the previous key it belongs to; without a previous key
    // neither field is present.
    if (keys.previousKey) {
        o.insert(QStringLiteral("previous_app_key"), *keys.previousKey);
        if (keys.previousKeyExpiresAt)
            o.insert(QStringLiteral("previous_key_expires_at"), *keys.previousKeyExpiresAt);
    }
    return o;
}

// Needs a call with a user, since call.userId is dereferenced unchecked. An empty result means the
// inbox has no key to show this user, and the handlers that ask for keys then answer with
// keyUnavailable().
std::optional<FeedbackInboxKeys> keysOf(Api &api, const Call &call, const Row &inbox)
{
    return feedbackInboxKeys(api, *call.userId, setupInboxId(inbox));
}

// An analytics app whose id names another account's feedback inbox (data from before the two
// shared one id space) has no key it may show.
Reply keyUnavailable()
{
    return Reply::error(409, QStringLiteral("This app's key is not available."));
}

// The key fills the single %1. QString::arg() would also replace any other percent sign followed
// by a digit, so added text must not contain one by accident. The event names repeat those of
// standardEventsJson().
QString promptText(const QString &key)
{
    return QStringLiteral(
               "Add Quenmoor analytics to this app.\n\n"
               "1. Add the Quenmoor package.\n"
               "2. At launch, start it with the app key %1.\n"
               "3. Send onboarding_step with a \"step\" prop from every onboarding screen, and onboarding_complete at its end.\n"
               "4. Send paywall_view when a paywall appears and trial_start when a trial starts.\n"
               "Do not send names, emails or other personal data in props.")
        .arg(key);
}

// Each snippet has one %1 for the key, and lines starting with "EDIT:" mark what the developer
// still has to adapt. As in promptText(), a literal percent sign followed by a digit would be
// taken for a placeholder.
QJsonArray snippetsJson(const QString &key)
{
    return QJsonArray{
        QJsonObject{{"id", "swift"},
                    {"label", "Swift"},
                    {"file", "App.swift"},
                    {"code", QStringLiteral("import Quenmoor\n\n@main\nstruct MyApp: App {\n    init() {\n"
                                            "        Quenmoor.start(key: \"%1\")\n"
                                            "        // EDIT: send your own user id once the user signs in\n"
                                            "        Quenmoor.identify(userId: currentUser.id)\n    }\n}\n")
                                 .arg(key)}},
        QJsonObject{{"id", "kotlin"},
                    {"label", "Kotlin"},
                    {"file", "App.kt"},
                    {"code", QStringLiteral("class App : Application() {\n    override fun onCreate() {\n        super.onCreate()\n"
                                            "        Quenmoor.start(this, \"%1\")\n"
                                            "        // EDIT: name each onboarding screen\n"
                                            "        Quenmoor.track(\"onboarding_step\", mapOf(\"step\" to \"welcome\"))\n    }\n}\n")
                                 .arg(key)}},
        QJsonObject{{"id", "react-native"},
                    {"label", "React Native"},
                    {"file", "App.tsx"},
                    {"code", QStringLiteral("import Quenmoor from '@quenmoor/react-native';\n\nQuenmoor.start('%1');\n"
                                            "// EDIT: call this when a paywall appears\nQuenmoor.track('paywall_view', { paywall: 'onboarding' });\n")
                                 .arg(key)}},
    };
}

// The note is split into the text before the link, its address and the text after it. The address
// uses the same setting and default as "privacy_url" in setupJson(); keep the two defaults alike.
QJsonObject privacyJson(Api &api)
{
    const auto label = [](const char *id, const char *title, const char *text) {
        return QJsonObject{{"id", QString::fromLatin1(id)}, {"title", QString::fromLatin1(title)}, {"text", QString::fromLatin1(text)}};
    };
    return QJsonObject{
        {"title", "Privacy labels"},
        {"description", "What to answer in App Store Connect for the data analytics collects."},
        {"labels", QJsonArray{label("usage", "Product interaction", "Collected, not linked to the user, not used for tracking."),
                              label("identifiers", "Device ID", "Collected as a random install id, not linked to the user."),
                              label("app_store_if", "Purchases (if revenue is connected)", "Collected, linked to the install, not used for tracking.")}},
        {"note", QJsonObject{{"before", "The full answers are in "},
                             {"link", api.setting(QStringLiteral("analytics.setup.privacy_url"), QStringLiteral("https://quenmoor.test/privacy"))},
                             {"after", "."}}}};
}

// Answers for an app that is turned off too, as its route is registered with answersWhileOff. The
// key is looked up first because the prompt and the snippets are useless without it.
Reply getSetup(Api &api, const Call &call, const Row &inbox)
{
    const std::optional<FeedbackInboxKeys> found = keysOf(api, call, inbox);
    if (!found)
        return keyUnavailable();
    const FeedbackInboxKeys &keys = *found;
    QJsonObject answer{{"app", analyticsHeaderJson(api, inbox)},
                       {"setup", setupJson(api, inbox, keys)},
                       {"prompt", promptText(keys.publicKey)},
                       {"snippets", snippetsJson(keys.publicKey)},
                       {"privacy", privacyJson(api)}};
    // One call supplies both the alerts and their thresholds; they are lifted out of its object to
    // the top level of the answer.
    const QJsonObject alerts = analyticsAlertsJson(api, inbox);
    answer.insert(QStringLiteral("alerts"), alerts.value(QStringLiteral("alerts")));
    answer.insert(QStringLiteral("thresholds"), alerts.value(QStringLiteral("thresholds")));
    // Present only while analytics is off, so the client can tell that state by the field alone.
    if (!inbox.value(QStringLiteral("enabled")).toBool())
        answer.insert(QStringLiteral("disabled"), QJsonObject{{"tracked_app_id", inbox.value(QStringLiteral("tracked_app_id")).toLongLong()}});
    return Reply::json(answer);
}

// Needed after a change to analytics_inboxes, because the caller's row still holds the old
// accepting flag and rate. The row must exist, as the result is dereferenced unchecked. It has
// that table's columns only; reportedSteps() looks up the fuller row when "app_platform" is not
// among them.
Row reread(Api &api, const Row &inbox)
{
    return *api.db().one(QStringLiteral("SELECT * FROM analytics_inboxes WHERE id = ?"), {inbox.value(QStringLiteral("id"))});
}

// Checks the whole body before the first write, so a request with one bad field changes nothing.
// After that each part is applied only if the body has it: the accepting flag, the sampling mode,
// the steps.
Reply patchSettings(Api &api, const Call &call, const Row &inbox)
{
    const std::optional<FeedbackInboxKeys> keys = keysOf(api, call, inbox);
    if (!keys)
        return keyUnavailable();
    const qint64 id = setupInboxId(inbox);
    const QJsonObject body = call.body();
    QJsonObject errors;
    static const Choices modes{{QStringLiteral("auto"), QStringLiteral("fixed"), QStringLiteral("off")}, QStringLiteral("Choose auto, fixed or off.")};
    const Checked<QString> sampleMode = askedFieldChoice(body, "events_sample_mode", modes);
    const QString mode = sampleMode ? *sampleMode : QString();  // empty: unchanged
    const QJsonValue rate = body.value(QStringLiteral("events_sample_rate"));
    if (!sampleMode)
        errors.insert(QStringLiteral("events_sample_mode"), QJsonArray{sampleMode.problem()});
    // The rate is looked at only when the mode in the same request is "fixed"; a rate sent alone
    // or with another mode is ignored. The small tolerance keeps a share equal to the minimum from
    // failing through floating-point rounding. With the default minimum, 0.05 passes and 0.04 is
    // refused as below 5%.
    if (mode == QLatin1String("fixed")
        && (!rate.isDouble() || rate.toDouble() < minRate(api) - 1e-9 || rate.toDouble() > 1.0))
        errors.insert(QStringLiteral("events_sample_rate"),
                      QJsonArray{QStringLiteral("Choose a share from %1% to 100%.").arg(qRound(minRate(api) * 100))});
    // A step may be changed if it is stored or was reported in the last week. Without the stored
    // ones, a step the app stopped sending could no longer be hidden or renamed.
    QSet<QString> known;
    for (const Row &s : api.db().query(QStringLiteral("SELECT key FROM analytics_setup_steps WHERE inbox_id = ?"), {id}))
        known.insert(s.value(QStringLiteral("key")).toString());
    const QMap<QString, ReportedStep> reported = reportedSteps(api, inbox);
    for (auto it = reported.constBegin(); it != reported.constEnd(); ++it)
        known.insert(it.key());
    const QJsonArray steps = body.value(QStringLiteral("steps")).toArray();
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QJsonObject s = steps[i].toObject();
        // All unknown steps share one error key, so with several of them the message names the
        // last.
        if (!known.contains(s.value(QStringLiteral("key")).toString()))
            errors.insert(QStringLiteral("steps"), QJsonArray{QStringLiteral("The app has not reported the step %1.").arg(s.value(QStringLiteral("key")).toString())});
        // The error key carries the step's index in the request: a long label on the third entry
        // is reported under "steps.2.label". Length is counted in UTF-16 units, so an emoji
        // outside the basic plane takes two. The text check runs only on labels that fit.
        if (s.value(QStringLiteral("label")).toString().size() > stepLabelMax(api))
            errors.insert(QStringLiteral("steps.%1.label").arg(i), QJsonArray{QStringLiteral("Use at most %1 characters.").arg(stepLabelMax(api))});
        else if (const auto problem = keptTextProblem(s.value(QStringLiteral("label")).toString(), QStringLiteral("The label")))
            errors.insert(QStringLiteral("steps.%1.label").arg(i), QJsonArray{*problem});
    }
    // The headline is the first error in key order, as QJsonObject keeps its keys sorted: a bad
    // mode comes before a bad rate, and both before any step.
    if (!errors.isEmpty())
        return Reply::validation(errors, errors.begin().value().toArray().first().toString());

    if (body.contains(QStringLiteral("events_accepting"))) {
        // The flag is stored before the switch call below, which is given only the inbox id and so
        // cannot be told the new value. disable() keeps the same order.
        api.db().exec(QStringLiteral("UPDATE analytics_inboxes SET accepting = ? WHERE id = ?"),
                      {body.value(QStringLiteral("events_accepting")).toBool() ? 1 : 0, id});
        analyticsSwitchCollection(api, id);
    }
    if (!mode.isEmpty()) {
        storeSetupSettingsRow(api, id);
        const bool fixed = mode == QLatin1String("fixed");
        // Any mode but "fixed" clears the stored rate, so an old share does not reappear in the
        // setup answer.
        api.db().exec(QStringLiteral("UPDATE analytics_setup SET sample_mode = ?, sample_rate = ? WHERE inbox_id = ?"),
                      {mode, fixed ? QVariant(rate.toDouble()) : QVariant(), id});
        // The inbox row holds the rate reported as "applied_rate". "fixed" copies the chosen share
        // there and "off" sets it to 1.0, which keeps everything. "auto" leaves the row's rate as
        // it is: going from a fixed 0.2 to "auto" still shows 0.2 right after the change.
        if (fixed)
            api.db().exec(QStringLiteral("UPDATE analytics_inboxes SET sample_rate = ? WHERE id = ?"), {rate.toDouble(), id});
        else if (mode == QLatin1String("off"))
            api.db().exec(QStringLiteral("UPDATE analytics_inboxes SET sample_rate = 1.0 WHERE id = ?"), {id});
    }
    if (body.contains(QStringLiteral("steps"))) {
        // Read only together with "steps", and a missing value counts as false: sending steps
        // without it drops the developer's order.
        const bool custom = body.value(QStringLiteral("custom_order")).toBool();
        storeSetupSettingsRow(api, id);
        api.db().exec(QStringLiteral("UPDATE analytics_setup SET custom_order = ? WHERE inbox_id = ?"), {custom ? 1 : 0, id});
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QJsonObject s = steps[i].toObject();
            const QJsonValue label = s.value(QStringLiteral("label"));
            // Creates the row for a step known so far from events alone; for a stored step the
            // insert is ignored and the update below does the work.
            api.db().exec(QStringLiteral("INSERT OR IGNORE INTO analytics_setup_steps(inbox_id, key) VALUES(?, ?)"),
                          {id, s.value(QStringLiteral("key")).toString()});
            // Writes all three fields each time, so whatever an entry leaves out is reset: no
            // label or an empty one becomes null, no "hidden" becomes 0. Under a custom order the
            // position is the entry's index, so the third entry gets 2; otherwise it is null.
            // Stored steps the request does not name keep their rows.
            api.db().exec(QStringLiteral("UPDATE analytics_setup_steps SET label = ?, hidden = ?, position = ? WHERE inbox_id = ? AND key = ?"),
                          {label.isString() && !label.toString().isEmpty() ? QVariant(label.toString()) : QVariant(),
                           s.value(QStringLiteral("hidden")).toBool() ? 1 : 0, custom ? QVariant(qint64(i)) : QVariant(), id,
                           s.value(QStringLiteral("key")).toString()});
        }
    }
    return Reply::json(QJsonObject{{"setup", setupJson(api, reread(api, inbox), *keys)}});
}

// The provider is the second parameter of the path, after the app's id. Codes outside the page's
// list are turned away, so no row is made for a provider that would never be shown.
std::optional<QString> knownProvider(Api &api, const Call &call)
{
    const QString provider = call.param(1);
    return setupProviders(api).contains(provider) ? std::optional<QString>(provider) : std::nullopt;
}

// Connects a provider, or gives an already connected one a new secret. The provider and the key
// are both checked before the write, so a refused call leaves the old secret in place.
Reply connectRevenue(Api &api, const Call &call, const Row &inbox)
{
    const auto provider = knownProvider(api, call);
    if (!provider)
        return Reply::error(404, QStringLiteral("This revenue source is not supported."));
    const std::optional<FeedbackInboxKeys> keys = keysOf(api, call, inbox);
    if (!keys)
        return keyUnavailable();
    const qint64 id = setupInboxId(inbox);
    // The secret is shown once; only its hash is kept.
    const QString secret = QStringLiteral("whsec_") + randomHex(20);
    // The first connection inserts a row at "waiting", which from then on replaces the seeded
    // state and its counts. On a later one the new hash replaces the old and the event count
    // stays: a row with 3 events returns as "ok", one with 0 as "waiting".
    api.db().exec(QStringLiteral("INSERT INTO analytics_revenue(inbox_id, provider, secret_hash, status) VALUES(?, ?, ?, 'waiting')"
                                 " ON CONFLICT(inbox_id, provider) DO UPDATE SET secret_hash = excluded.secret_hash,"
                                 " status = CASE WHEN analytics_revenue.events_received > 0 THEN 'ok' ELSE 'waiting' END"),
                  {id, *provider, sha256Hex(secret.toUtf8())});
    return Reply::json(QJsonObject{{"provider", *provider},
                                   {"secret", secret},
                                   // Apple cannot send headers: its address carries the secret.
                                   {"url", *provider == QLatin1String("apple") ? hookUrl(*provider, id) + QLatin1Char('/') + secret : hookUrl(*provider, id)},
                                   {"setup", setupJson(api, inbox, *keys)}});
}

// Keeps the row with status "off" instead of deleting it, because a missing row would bring back
// the connection the variant seeds. The secret's hash is dropped, while the event count stays for
// a later reconnect.
Reply disconnectRevenue(Api &api, const Call &call, const Row &inbox)
{
    const auto provider = knownProvider(api, call);
    if (!provider)
        return Reply::error(404, QStringLiteral("This revenue source is not supported."));
    const std::optional<FeedbackInboxKeys> keys = keysOf(api, call, inbox);
    if (!keys)
        return keyUnavailable();
    const qint64 id = setupInboxId(inbox);
    // The state has to be read before the write below, after which the provider is always off. It
    // covers seeded connections too, so "removed" is true the first time such a provider is
    // disconnected and false when the call is repeated.
    bool had = false;
    for (const RevenueProvider &p : analyticsRevenueProviders(api, analyticsWithRevenueRows(api, inbox), {*provider}))
        had = p.connected();
    // A connection the demo seeded is replaced by the user's row too.
    api.db().exec(QStringLiteral("INSERT INTO analytics_revenue(inbox_id, provider, status) VALUES(?, ?, 'off')"
                                 " ON CONFLICT(inbox_id, provider) DO UPDATE SET status = 'off', secret_hash = NULL"),
                  {id, *provider});
    return Reply::json(QJsonObject{{"setup", setupJson(api, inbox, *keys)}, {"removed", had}});
}

// A webhook from the provider: the first one moves the source from "waiting" to "ok".
Reply revenueWebhook(Api &api, const Call &call, const Row &inbox)
{
    const auto provider = knownProvider(api, call);
    if (!provider)
        return Reply::error(404, QStringLiteral("This revenue source is not supported."));
    // A delivery that arrives after the provider was disconnected does not match, so it cannot
    // switch the source back on or raise its count.
    api.db().exec(QStringLiteral("UPDATE analytics_revenue SET status = 'ok', events_received = events_received + 1, last_received_at = ?"
                                 " WHERE inbox_id = ? AND provider = ? AND status != 'off'"),
                  {isoNow(api), setupInboxId(inbox), *provider});
    return Reply::json(QJsonObject{{"received", true}});
}

Reply eraseUsers(Api &api, const Call &call, const Row &inbox)
{
    const QJsonObject body = call.body();
    static const Choices kinds{{QStringLiteral("user"), QStringLiteral("install")}, QStringLiteral("Choose a user id or an install id.")};
    const Checked<QString> asked = askedFieldChoice(body, "kind", kinds);
    // A kind that failed the check is left empty, so it gets the same message as a missing one in
    // the test below.
    const QString kind = asked ? *asked : QString();
    // Surrounding blanks are removed first, so an id made of spaces counts as missing.
    const QString value = body.value(QStringLiteral("value")).toString().trimmed();
    QJsonObject errors;
    if (kind.isEmpty())
        errors.insert(QStringLiteral("kind"), QJsonArray{kinds.message});
    if (value.isEmpty())
        errors.insert(QStringLiteral("value"), QJsonArray{QStringLiteral("Enter the id whose data should go.")});
    if (!errors.isEmpty())
        return Reply::validation(errors, errors.begin().value().toArray().first().toString());
    // "analytics.erase_refused" = "1": the server deletes nothing and queues nothing, and says so.
    if (api.setting(QStringLiteral("analytics.erase_refused")) == QLatin1String("1"))
        return Reply::json(QJsonObject{{"erased", false}});
    if (kind == QLatin1String("user"))
        return Reply::json(QJsonObject{{"erased", false},
                                       {"queued", true},
                                       {"message", QStringLiteral("Deleting the data of user %1. It is gone within an hour.").arg(value)}});
    // An id the app never sent is answered alike, so the answer tells nothing about other installs.
    eraseAnalyticsInstall(api, setupInboxId(inbox), value);
    return Reply::json(QJsonObject{{"erased", true}});
}

// Turns analytics off without deleting anything here: the inbox row stays, and getSetup() goes on
// answering with a "disabled" field. The reply passes on whether the inbox held data, as read
// before the change.
Reply disable(Api &api, const Call &, const Row &inbox)
{
    api.db().exec(QStringLiteral("UPDATE analytics_inboxes SET enabled = 0 WHERE id = ?"), {inbox.value(QStringLiteral("id"))});
    analyticsSwitchCollection(api, inbox.value(QStringLiteral("id")).toLongLong());
    return Reply::json(QJsonObject{{"holds_data", inbox.value(QStringLiteral("holds_data")).toBool()}});
}

using SetupHandler = Reply (*)(Api &, const Call &, const Row &);
// Wraps a handler so that it runs only after the gate let the call through, with the inbox row the
// gate filled in. answersWhileOff tells the gate whether the route also works for an app that is
// turned off. The returned handler keeps a reference to api, which has to outlive it.
Handler setupRoute(Api &api, bool answersWhileOff, SetupHandler handler, const QString &route = QStringLiteral("setup"))
{
    return [&api, answersWhileOff, handler, route](const Call &call) {
        Row inbox;
        // A refusal ends the call before the schema is touched, so turned away requests create no
        // tables.
        if (auto refused = analyticsGate(api, call, route, answersWhileOff, inbox))
            return *refused;
        ensureSetupSchema(api);
        return handler(api, call, inbox);
    };
}

} // namespace

// Reading the setup, receiving webhooks and erasing data are registered to work while analytics is
// off; changing settings, revenue connections and turning analytics off are not. The erase route
// passes "users" to the gate as its route name, where the others use the default "setup".
void registerAnalyticsSetupRoutes(Api &api)
{
    api.get(QStringLiteral("analytics/:id/setup"), setupRoute(api, true, &getSetup));
    api.patch(QStringLiteral("analytics/:id/settings"), setupRoute(api, false, &patchSettings));
    api.post(QStringLiteral("analytics/:id/revenue/:provider"), setupRoute(api, false, &connectRevenue));
    api.del(QStringLiteral("analytics/:id/revenue/:provider"), setupRoute(api, false, &disconnectRevenue));
    api.post(QStringLiteral("analytics/:id/revenue/:provider/webhook"), setupRoute(api, true, &revenueWebhook));
    api.del(QStringLiteral("analytics/:id/users"), setupRoute(api, true, &eraseUsers, QStringLiteral("users")));
    api.post(QStringLiteral("analytics/:id/disable"), setupRoute(api, false, &disable));
}

} // namespace standin
