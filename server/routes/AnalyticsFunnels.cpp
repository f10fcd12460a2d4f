// The stand-in's funnel routes below "analytics/{id}/": the onboarding funnel, the A/B
// comparison, custom funnels with their options, and changing or deleting a saved view. Every
// figure is counted from the events that arrived, through the model of AnalyticsModel.h.
#include "routes/AnalyticsFunnels.h"

#include "routes/AnalyticsModel.h"
#include "routes/AnalyticsOverview.h"
#include "routes/AnalyticsStore.h"
#include "routes/AppDetail.h"
#include "routes/RequestChecks.h"
#include "routes/Routes.h"
#include "routes/StoreDay.h"
#include "routes/TrackedApps.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace standin {

namespace {

using analytics::Event;
using analytics::Install;
using analytics::Journey;
using analytics::Milestone;

// The row key under which the funnel finds the app's own listing changes.
const QString kFunnelListingChangesKey = QStringLiteral("app_listing_changes");

// The row keys under which the funnel finds what its app page's store panel is made of: the
// tracked app's row, its page's variant, the store's today and the days of the changes of its
// listing that the impacts of its listed changes read (appImpactChangeDays()).
const QString kFunnelStoreAppKey = QStringLiteral("store_app");
const QString kFunnelStoreVariantKey = QStringLiteral("store_panel_variant");
const QString kFunnelStoreTodayKey = QStringLiteral("store_today");
const QString kFunnelStoreChangeDaysKey = QStringLiteral("store_change_days");

// Puts the tracked app's own listing changes (appOwnListingChanges(), as its page's timeline
// lists them on the store's today) in the inbox row, for the funnel's markers, and what the store
// panel of its page is made of (appPageStorePanel()), for its store downloads.
void funnelAddListingChanges(Api &api, Row &inbox)
{
    const auto app = appRecord(api.db(), inbox.value(QStringLiteral("tracked_app_id")).toLongLong());
    inbox.insert(kFunnelListingChangesKey, app ? appOwnListingChanges(api, *app, storeToday(api)) : QJsonArray());
    if (app) {
        inbox.insert(kFunnelStoreAppKey, *app);
        inbox.insert(kFunnelStoreVariantKey, int(appPanelVariant(api, *app)));
        inbox.insert(kFunnelStoreTodayKey, storeToday(api));
        const QJsonArray listed = inbox.value(kFunnelListingChangesKey).toJsonArray();
        inbox.insert(kFunnelStoreChangeDaysKey, QVariant::fromValue(appImpactChangeDays(api, *app, listed, storeToday(api))));
    }
}

struct FunnelsContext {
    analytics::AppShape shape;
    QDate today;
    int now = 0;
    double scale = 1.0;
};

FunnelsContext funnelsContext(Api &api, const Row &inbox)
{
    const analytics::AppShape shape = analyticsShape(inbox);
    return FunnelsContext{shape, analyticsToday(api), analyticsNowSecond(api), analytics::sampleScale(shape)};
}

QList<analytics::CountedInstall> funnelsInstalls(const FunnelsContext &c, const analytics::Filter &f)
{
    return analytics::periodInstalls(c.shape, f, c.today, c.now);
}

double funnelsMedian(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// ---- the onboarding funnel ----

// The stages of the onboarding funnel, in order: the first open, the start, the onboarding's
// steps (analytics::onboardingSteps(), in their order), then its end and the conversions.
struct OnboardingStage {
    QString id;
    QString key;
    std::optional<QString> label;  // none: none sent (the key stands for it)
    const char *kind;
    bool optional = false;
    std::optional<Milestone> milestone;  // none: the first open or a step (its key)
};
const QList<OnboardingStage> &onboardingStages()
{
    // The first open is the install itself; the start, the end and the conversions go by their
    // events' names.
    static const QList<OnboardingStage> stages = [] {
        const auto named = [](const char *id, const char *key, const char *kind, Milestone milestone) {
            return OnboardingStage{QString::fromLatin1(id), QString::fromLatin1(key), analytics::eventDisplayName(QString::fromLatin1(key)), kind,
                                   false, milestone};
        };
        QList<OnboardingStage> out = {{"install", "app_open", QStringLiteral("First open"), "install", false, std::nullopt},
                                      named("start", "onboarding_start", "start", Milestone::started)};
        for (const analytics::OnboardingStep &step : analytics::onboardingSteps())
            out.append({QString::fromLatin1(step.key), QString::fromLatin1(step.key), std::nullopt, "step", step.optional, std::nullopt});
        out += QList<OnboardingStage>{named("complete", "onboarding_complete", "complete", Milestone::completed),
                                      named("paywall", "paywall_view", "paywall", Milestone::paywall),
                                      named("trial", "trial_start", "trial", Milestone::trial), named("paid", "purchase", "paid", Milestone::paid)};
        return out;
    }();
    return stages;
}
// Seconds from the first open to each stage an install reached (none when not reached), as its
// arrived events have them.
QList<std::optional<double>> onboardingPath(const Journey &journey)
{
    const QList<OnboardingStage> &stages = onboardingStages();
    QList<std::optional<double>> at(stages.size());
    for (qsizetype s = 0; s < stages.size(); ++s) {
        if (stages[s].milestone)
            at[s] = journey.at(*stages[s].milestone);
        else if (QLatin1String(stages[s].kind) == QLatin1String("install"))
            at[s] = 0.0;
        else if (const auto step = journey.stepAt.constFind(stages[s].key); step != journey.stepAt.constEnd())
            at[s] = *step;
    }
    return at;
}

QJsonObject countJson(double installs, double scale)
{
    return QJsonObject{{"count", installs * scale}, {"installs", qint64(installs)}};
}

QJsonObject funnelFiltersEcho(const analytics::Filter &f)
{
    QJsonObject o{{"from", f.from.toString(Qt::ISODate)}, {"to", f.to.toString(Qt::ISODate)}};
    const std::pair<const char *, const std::optional<QString> *> items[] = {
        {"version", &f.version}, {"platform", &f.platform}, {"country", &f.country}, {"experiment", &f.experiment}, {"variant", &f.variant},
        {"uprop", &f.uprop},     {"uval", &f.uval},         {"did", &f.did},         {"didnt", &f.didnt}};
    for (const auto &[key, value] : items)
        if (*value)
            o.insert(QString::fromLatin1(key), **value);
    return o;
}

// The tracked app's platform, as analyticsInboxForReports() put it in the row.
QString trackedAppPlatform(const Row &inbox)
{
    return inbox.value(QStringLiteral("app_platform")).toString();
}

bool funnelVariant(Api &api, const char *name, bool demoDefault)
{
    const QString v = api.setting(QStringLiteral("analytics.funnel.") + QLatin1String(name));
    return v.isEmpty() ? demoDefault : v == QLatin1String("1");
}

// Every download the app's store reported for the days of the period on which the analytics
// collected too (`collected`, the days of the funnel's daily series, less those its `collection`
// took in nothing of: analytics off or paused all day), read from the store's one
// record of them: the series of the app's page (App Store first-time downloads over all devices,
// Google Play user installs). The store reports a day once it is over, a few days later on
// Google Play, and collection may begin after the period's start or end before its end: the
// downloads are of the days both hold, and the installs they are set beside are those of the same
// days. A country keeps its share of them as the page's markets table splits the store's last 30
// days (a country the store does not list reads 0); no other filter applies. None when the app's
// page shows no store figures (not the user's app, a store not connected or still syncing).
// funnelAddListingChanges() put what the page's panel is made of in the row.
struct StoreDownloads {
    double total = 0;
    // The first and the last day both the store and the analytics hold; invalid when they share
    // none (the total is then 0).
    QDate from;
    QDate through;
};
std::optional<StoreDownloads> storeDownloadsOf(const Row &inbox, const analytics::Filter &f, const std::pair<QDate, QDate> &collected,
                                               const analytics::Collection &collection)
{
    if (!inbox.contains(kFunnelStoreAppKey))
        return std::nullopt;
    // Only the panel's series is read: its links need no address.
    const QJsonObject panel = appPageStorePanel(inbox.value(kFunnelStoreAppKey).toMap(), PanelVariant(inbox.value(kFunnelStoreVariantKey).toInt()),
                                                inbox.value(kFunnelStoreTodayKey).toDate(), inbox.value(kFunnelListingChangesKey).toJsonArray(),
                                                inbox.value(kFunnelStoreChangeDaysKey).value<QList<QDate>>(), QString());
    const QJsonArray series = panel.value(QLatin1String("series")).toArray();
    if (series.isEmpty())
        return std::nullopt;
    const bool play = trackedAppPlatform(inbox) == QLatin1String("android");
    const QLatin1String figure = play ? QLatin1String("installs") : QLatin1String("downloads");
    const QDate first = std::max(f.from, collected.first);
    const QDate last = std::min(f.to, collected.second);
    StoreDownloads out;
    for (const QJsonValue &day : series) {
        const QDate date = QDate::fromString(day[QLatin1String("date")].toString(), Qt::ISODate);
        if (!date.isValid() || !first.isValid() || !last.isValid() || date < first || date > last || !analytics::collectsOn(collection, date))
            continue;
        out.total += day[figure].toDouble();
        out.from = out.from.isValid() ? std::min(out.from, date) : date;
        out.through = out.through.isValid() ? std::max(out.through, date) : date;
    }
    if (!f.country)
        return out;
    double all = 0, inCountry = 0;
    for (const QJsonValue &row : panel.value(play ? QLatin1String("countries") : QLatin1String("territories")).toArray()) {
        const double n = row[figure].toDouble();
        all += n;
        const QString code = row[play ? QLatin1String("value") : QLatin1String("country")].toString();
        if (code.compare(*f.country, Qt::CaseInsensitive) == 0)
            inCountry += n;
    }
    out.total = all > 0 ? std::round(out.total * inCountry / all) : 0.0;
    return out;
}

} // namespace

QJsonObject funnelReportJson(Api &api, const Row &inbox, const QHash<QString, QString> &query)
{
    const FunnelsContext c = funnelsContext(api, inbox);
    const analytics::Filter f = analytics::Filter::fromQuery(query, c.today, 30);
    const QList<analytics::CountedInstall> installs = funnelsInstalls(c, f);
    // The plan step shows on every app, as Setup and Compare list it.
    const bool withOptional = funnelVariant(api, "optional", true);
    // The rating prompt's stage shows on every app: reached on the Apple ones, unreached on the
    // Google Play ones (whose releases never show it).
    const bool withRatePrompt = funnelVariant(api, "unreached", true);

    const QList<OnboardingStage> &stages = onboardingStages();
    const int stageCount = int(stages.size());
    Q_ASSERT(stageCount <= 32);  // a bit per stage in reachedSets
    QList<double> reached(stageCount, 0.0);
    QList<QList<double>> gaps(stageCount);
    analytics::WindowFigures trialWindow{analytics::kFunnelTrialDays}, paidWindow{analytics::kFunnelPaidDays};
    // The days of the period the report spans (reportDaysOf(), as the activity's and the events'
    // series span them), those without installs too.
    QMap<QDate, std::pair<double, double>> daily;  // installs, completed
    // How many installs reached each set of stages (a bit per stage): a stage's share of the one it
    // is measured against counts the installs that reached both.
    QHash<quint32, double> reachedSets;
    const auto reachedBoth = [&](int a, int b) {
        const quint32 both = (quint32(1) << a) | (quint32(1) << b);
        double n = 0;
        for (auto it = reachedSets.constBegin(); it != reachedSets.constEnd(); ++it)
            if ((it.key() & both) == both)
                n += it.value();
        return n;
    };
    const std::optional<analytics::ReportDays> shown = analytics::reportDaysOf(c.shape, f, c.today);
    for (QDate day = shown ? shown->first : QDate(); shown && day <= shown->last; day = day.addDays(1))
        daily.insert(day, {0.0, 0.0});
    for (const analytics::CountedInstall &counted : installs) {
        const Install &in = counted.install;
        const auto path = onboardingPath(counted.journey);
        std::optional<double> last;
        quint32 mask = 0;
        for (int s = 0; s < stageCount; ++s) {
            if (!path[s])
                continue;
            reached[s] += 1;
            mask |= quint32(1) << s;
            if (last && gaps[s].size() < 500)
                gaps[s].append(*path[s] - *last);
            last = path[s];
        }
        ++reachedSets[mask];
        analytics::countInWindow(trialWindow, in, counted.journey, Milestone::trial, c.today);
        analytics::countInWindow(paidWindow, in, counted.journey, Milestone::paid, c.today);
        auto &d = daily[in.day];
        d.first += 1;
        d.second += counted.journey.reached(Milestone::completed);
    }
    const double cohort = reached[0];
    QJsonArray steps;
    QString previousId;
    int previousStage = 0;
    double previousCount = 0;
    for (int s = 0; s < stageCount; ++s) {
        const OnboardingStage &st = stages[s];
        const bool isRatePrompt = st.id == QLatin1String("rate_prompt");
        if ((st.id == QLatin1String("choose_plan") && !withOptional) || (isRatePrompt && !withRatePrompt))
            continue;
        const double n = reached[s];
        QJsonObject o{{"id", st.id}, {"key", st.key}, {"kind", st.kind}, {"count", n * c.scale}, {"installs", qint64(n)}};
        if (st.label)
            o.insert(QStringLiteral("label"), *st.label);
        if (QLatin1String(st.kind) == QLatin1String("step"))
            o.insert(QStringLiteral("step_id"), 100 + s);
        if (n == 0 && s > 0)
            o.insert(QStringLiteral("present"), false);
        if (st.optional)
            o.insert(QStringLiteral("optional"), true);
        if (cohort > 0)
            o.insert(QStringLiteral("from_start"), n / cohort);
        if (!previousId.isEmpty() && !(st.optional && n == 0)) {
            o.insert(QStringLiteral("previous"), previousId);
            // The share of the installs at the stage measured against that also reached this one
            // (those who reached it some other way are not of them); the ratio is of the sizes.
            const double both = reachedBoth(s, previousStage);
            if (previousCount > 0) {
                o.insert(QStringLiteral("from_previous"), both / previousCount);
                o.insert(QStringLiteral("ratio_to_previous"), n / previousCount);
            }
            if (!st.optional)
                o.insert(QStringLiteral("drop_off"), (previousCount - both) * c.scale);
        }
        if (!gaps[s].isEmpty())
            o.insert(QStringLiteral("median_seconds"), funnelsMedian(gaps[s]));
        if (QLatin1String(st.kind) == QLatin1String("trial") || QLatin1String(st.kind) == QLatin1String("paid")) {
            const analytics::WindowFigures &w = QLatin1String(st.kind) == QLatin1String("trial") ? trialWindow : paidWindow;
            o.insert(QStringLiteral("within_window"), analytics::windowFiguresJson(w, c.scale));
        }
        steps.append(o);
        // An optional step loses nobody: the next stage is measured against the one above it.
        if (!st.optional) {
            previousId = st.id;
            previousStage = s;
            previousCount = n;
        }
    }
    QJsonArray days;
    for (auto it = daily.constBegin(); it != daily.constEnd(); ++it) {
        QJsonObject d{{"date", it.key().toString(Qt::ISODate)}, {"installs", it->first * c.scale}, {"completed", it->second * c.scale}};
        if (it->first > 0)
            d.insert(QStringLiteral("completion_rate"), it->second / it->first);
        days.append(d);
    }
    QJsonArray markers;
    // The app's releases on the days they came out, and its own listing changes as its page's
    // timeline lists them (funnelAddListingChanges() put them in the row), each capture with the
    // fields it changed besides the version.
    for (const analytics::Release &r : analytics::releasesUpTo(c.shape, c.today))
        if (shown && shown->holds(r.day))
            markers.append(QJsonObject{{"date", r.day.toString(Qt::ISODate)}, {"kind", "version"}, {"label", r.version}, {"fields", QJsonArray()}});
    for (const QJsonValue &item : inbox.value(kFunnelListingChangesKey).toJsonArray()) {
        const QDate day = QDate::fromString(item[QLatin1String("date")].toString(), Qt::ISODate);
        if (!day.isValid() || !shown || !shown->holds(day))
            continue;
        QJsonArray fields;
        QStringList labels;
        for (const QJsonValue &change : item[QLatin1String("changes")].toArray()) {
            const QString field = change[QLatin1String("field")].toString();
            if (field == QLatin1String("version") || fields.contains(field))
                continue;
            fields.append(field);
            QString label = QString(field).replace(QLatin1Char('_'), QLatin1Char(' '));
            labels << label.left(1).toUpper() + label.mid(1);
        }
        if (!fields.isEmpty())
            markers.append(QJsonObject{{"date", day.toString(Qt::ISODate)}, {"kind", "listing"}, {"label", labels.join(QStringLiteral(", "))}, {"fields", fields}});
    }
    QJsonObject out{{"filters", funnelFiltersEcho(f)},
                    {"cohort", countJson(cohort, c.scale)},
                    {"sampled", c.scale > 1.0},
                    {"min_rate", c.scale > 1.0 ? c.shape.sampleRate : 1.0},
                    {"steps", steps},
                    {"median_sample", std::min(cohort, 500.0)},
                    {"store", trackedAppPlatform(inbox) == QLatin1String("android") ? "google_play" : "app_store"},
                    {"daily", days},
                    {"markers", markers}};
    // Tests pin a shape of the figure against the installs ("absent", "zero", "below", "above");
    // otherwise it is the store's own record.
    const QString storeShape = api.setting(QStringLiteral("analytics.funnel.store_downloads"));
    const double counted = cohort * c.scale;
    if (storeShape == QLatin1String("zero"))
        out.insert(QStringLiteral("store_downloads"), 0);
    else if (storeShape == QLatin1String("below"))
        out.insert(QStringLiteral("store_downloads"), std::round(counted / 0.85));
    else if (storeShape == QLatin1String("above"))
        out.insert(QStringLiteral("store_downloads"), std::round(counted * 0.8));
    else if (storeShape.isEmpty()) {
        // The days the analytics collected: from the app's first day of data (the period's first
        // when it has data from before) to its last (today, or the day collection ended).
        const std::pair<QDate, QDate> collected = shown ? std::pair{shown->first, shown->last} : std::pair{QDate(), QDate()};
        if (const auto downloads = storeDownloadsOf(inbox, f, collected, c.shape.collection)) {
            out.insert(QStringLiteral("store_downloads"), downloads->total);
            // The days the downloads are of: the installs set beside them are the daily installs
            // of the same days. Without a day in common the store reported none of the installs'
            // days, and says nothing of which.
            if (downloads->from.isValid()) {
                out.insert(QStringLiteral("store_downloads_from"), downloads->from.toString(Qt::ISODate));
                out.insert(QStringLiteral("store_downloads_through"), downloads->through.toString(Qt::ISODate));
            }
        }
    }
    return out;
}

namespace {

// ---- custom funnels ----

struct CustomWindow {
    const char *key;
    qint64 seconds;
    bool props;
};
const CustomWindow kCustomWindows[] = {{"1h", 3600, true}, {"1d", 86400, true}, {"7d", 604800, true}, {"14d", 1209600, true}, {"30d", 2592000, false}};

struct CustomStep {
    QString event;
    std::optional<QString> prop;
    std::optional<QString> value;
    bool matches(const Event &e) const { return e.name == event && (!prop || e.props.value(*prop) == *value); }
};

} // namespace

std::variant<QJsonObject, QString> customFunnelReportJson(Api &api, const Row &inbox, const QHash<QString, QString> &query)
{
    // A choice of a closed list, in any case ("7D" is "7d").
    const QString windowKey = query.value(QStringLiteral("window"), QStringLiteral("7d")).toLower();
    const CustomWindow *window = nullptr;
    for (const CustomWindow &w : kCustomWindows)
        if (windowKey == QLatin1String(w.key))
            window = &w;
    if (!window)
        return QStringLiteral("Choose a window of 1 hour, 1 day, 7, 14 or 30 days.");
    QList<CustomStep> steps;
    for (int i = 0; query.contains(QStringLiteral("steps[%1][event]").arg(i)); ++i) {
        CustomStep s{query.value(QStringLiteral("steps[%1][event]").arg(i)).trimmed(), std::nullopt, std::nullopt};
        const QString prop = QStringLiteral("steps[%1][prop]").arg(i);
        const QString value = QStringLiteral("steps[%1][value]").arg(i);
        if (query.contains(prop) != query.contains(value))
            return QStringLiteral("Step %1 needs both a prop and a value.").arg(i + 1);
        if (query.contains(prop)) {
            s.prop = query.value(prop);
            s.value = query.value(value);
        }
        if (s.event.isEmpty())
            return QStringLiteral("Choose an event for step %1.").arg(i + 1);
        steps.append(s);
    }
    if (steps.size() < 2)
        return QStringLiteral("A funnel needs at least two steps.");
    if (steps.size() > 8)
        return QStringLiteral("A funnel holds at most eight steps.");
    const bool exact = std::any_of(steps.cbegin(), steps.cend(), [](const CustomStep &s) { return s.prop.has_value(); });
    if (exact && !window->props)
        return QStringLiteral("Prop conditions work with windows of up to 14 days.");

    const FunnelsContext c = funnelsContext(api, inbox);
    analytics::Filter f = analytics::Filter::fromQuery(query, c.today, 30);
    QJsonArray ignored;
    bool clamped = false;
    if (exact) {
        // Prop conditions are matched install by install, over at most the last 14 days.
        for (auto *m : {&f.did, &f.didnt}) {
            if (*m) {
                ignored.append(m == &f.did ? "did" : "didnt");
                m->reset();
            }
        }
        if (f.from.daysTo(f.to) > 13) {
            f.from = f.to.addDays(-13);
            clamped = true;
        }
    }
    QList<double> reached(steps.size(), 0.0);
    QList<QList<double>> gaps(steps.size());
    analytics::forEachPeriodInstall(c.shape, f, c.today, c.now, [&](const Install &, const QList<Event> &arrived, const Journey &) {
        QList<Event> events = arrived;
        std::stable_sort(events.begin(), events.end(), [](const Event &a, const Event &b) {
            return std::pair(a.dayOffset, a.secondOfDay) < std::pair(b.dayOffset, b.secondOfDay);
        });
        qsizetype k = 0;
        double start = 0;
        double last = 0;
        for (const Event &e : events) {
            if (k >= steps.size())
                break;
            const double t = e.dayOffset * 86400.0 + e.secondOfDay;
            if (k > 0 && t - start > double(window->seconds))
                break;
            if (!steps[k].matches(e))
                continue;
            if (k == 0)
                start = t;
            else if (gaps[k].size() < 500)
                gaps[k].append(t - last);
            last = t;
            reached[k] += 1;
            ++k;
        }
    });
    const double cohort = reached[0];
    QJsonArray out;
    for (qsizetype k = 0; k < steps.size(); ++k) {
        const CustomStep &s = steps[k];
        QJsonObject o{{"id", QString::number(k)}, {"key", s.event}, {"kind", "step"}, {"count", reached[k] * c.scale}, {"installs", qint64(reached[k])}};
        if (s.prop)
            o.insert(QStringLiteral("label"), analytics::stepDisplayLabel(s.event, s.prop, s.value));
        if (reached[k] == 0)
            o.insert(QStringLiteral("present"), false);
        if (cohort > 0)
            o.insert(QStringLiteral("from_start"), reached[k] / cohort);
        if (k > 0) {
            o.insert(QStringLiteral("previous"), QString::number(k - 1));
            if (reached[k - 1] > 0)
                o.insert(QStringLiteral("from_previous"), reached[k] / reached[k - 1]);
            o.insert(QStringLiteral("drop_off"), (reached[k - 1] - reached[k]) * c.scale);
            if (!gaps[k].isEmpty())
                o.insert(QStringLiteral("median_seconds"), funnelsMedian(gaps[k]));
        }
        out.append(o);
    }
    QJsonObject report{{"filters", funnelFiltersEcho(f)},
                       {"ignored_filters", ignored},
                       {"mode", exact ? "exact" : "summary"},
                       {"clamped", clamped},
                       {"sampled", c.scale > 1.0},
                       {"stride", 1},
                       {"min_rate", c.scale > 1.0 ? c.shape.sampleRate : 1.0},
                       {"window", QJsonObject{{"key", window->key}, {"seconds", window->seconds}}},
                       {"cohort", countJson(cohort, c.scale)},
                       {"median_sample", std::min(cohort, 500.0)},
                       {"steps", out}};
    if (exact)
        report.insert(QStringLiteral("period"), QJsonObject{{"from", f.from.toString(Qt::ISODate)}, {"to", f.to.toString(Qt::ISODate)}});
    return report;
}

namespace {

Reply funnelOptions(Api &api, const Call &call, const Row &inbox)
{
    const QHash<QString, QString> query = analyticsQueryOf(call);
    QStringList asked;
    for (int i = 0; query.contains(QStringLiteral("events[%1]").arg(i)); ++i)
        asked.append(query.value(QStringLiteral("events[%1]").arg(i)));
    const FunnelsContext c = funnelsContext(api, inbox);
    analytics::Filter f;
    f.to = c.today;
    f.from = c.today.addDays(-29);
    QHash<QString, QMap<QString, QMap<QString, double>>> seen;  // event -> prop -> value -> events
    int sampled = 0;
    for (const analytics::CountedInstall &counted : funnelsInstalls(c, f)) {
        if (++sampled > 600)
            break;
        for (const Event &e : analytics::eventsOf(counted.install, c.today, c.now)) {
            if (!asked.contains(e.name))
                continue;
            for (auto it = e.props.constBegin(); it != e.props.constEnd(); ++it)
                seen[e.name][it.key()][it.value()] += c.scale;
        }
    }
    QJsonObject props;
    for (const QString &event : asked) {
        QJsonArray list;
        const auto &byProp = seen.value(event);
        for (auto p = byProp.constBegin(); p != byProp.constEnd(); ++p) {
            QJsonArray values;
            for (auto v = p->constBegin(); v != p->constEnd(); ++v)
                values.append(QJsonObject{{"value", v.key()}, {"events", v.value()}});
            list.append(QJsonObject{{"prop", p.key()}, {"values", values}});
        }
        props.insert(event, list);
    }
    QJsonArray windows;
    for (const CustomWindow &w : kCustomWindows)
        windows.append(QJsonObject{{"key", w.key}, {"seconds", w.seconds}, {"props", w.props}});
    return Reply::json(QJsonObject{{"windows", windows}, {"props", props}});
}

// ---- comparisons ----

struct CompareSide {
    QString value;
    QList<analytics::CountedInstall> installs;
};

QString compareValueOf(const Install &in, const QString &dimension)
{
    if (dimension == QLatin1String("version"))
        return in.version;
    if (dimension == QLatin1String("variant"))
        return in.variant;
    if (dimension == QLatin1String("platform"))
        return in.platform;
    return in.country;
}

// Two-sided p-value of a normal z.
double compareTwoSidedP(double z) { return std::erfc(std::fabs(z) / std::sqrt(2.0)); }

QJsonObject compareRange(double low, double high) { return QJsonObject{{"low", low}, {"high", high}}; }

// The 95 % Wilson range of a rate.
QJsonObject compareWilson(double hits, double n)
{
    const double z = 1.96;
    const double p = hits / n;
    const double denom = 1 + z * z / n;
    const double centre = (p + z * z / (2 * n)) / denom;
    const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / denom;
    return compareRange(std::max(0.0, centre - half), std::min(1.0, centre + half));
}

struct CompareMetricDef {
    const char *metric;
    int days;
    Milestone milestone;
};
// The trial and paid windows are the funnel's fair figures' (the paywall report's too).
const CompareMetricDef kCompareMetrics[] = {
    {"complete", 1, Milestone::completed}, {"trial", analytics::kFunnelTrialDays, Milestone::trial}, {"paid", analytics::kFunnelPaidDays, Milestone::paid}};
constexpr qint64 kCompareMinInstalls = 100;

// Each metric's window in days, as the report's "windows" names them.
QJsonObject compareWindowsJson()
{
    QJsonObject out;
    for (const CompareMetricDef &m : kCompareMetrics)
        out.insert(QLatin1String(m.metric), m.days);
    return out;
}

int compareWindowOfKind(const char *kind)
{
    const QLatin1String k(kind);
    if (k == QLatin1String("install"))
        return 0;  // every install of the segment reached its first open: the row counts the cohort
    if (k == QLatin1String("paywall") || k == QLatin1String("trial"))
        return 7;
    return k == QLatin1String("paid") ? 30 : 1;
}

QJsonObject compareSegment(const CompareSide &side, const FunnelsContext &c, QList<std::pair<double, double>> &metricCounts)
{
    // A stage counts the segment's installs old enough for its window that reached it, as their
    // arrived events have it; a stage no install of the segment reached is not present (the plan
    // step outside its arm, the rating prompt of a release without it).
    QList<QList<std::optional<double>>> paths;
    for (const analytics::CountedInstall &counted : side.installs)
        paths.append(onboardingPath(counted.journey));
    QJsonObject eligible;
    metricCounts.clear();
    for (const CompareMetricDef &m : kCompareMetrics) {
        analytics::WindowFigures w{m.days};
        for (const analytics::CountedInstall &counted : side.installs)
            analytics::countInWindow(w, counted.install, counted.journey, m.milestone, c.today);
        metricCounts.append({double(w.converted), double(w.eligible)});
        eligible.insert(QString::fromLatin1(m.metric), QJsonObject{{"count", double(w.eligible) * c.scale}, {"installs", w.eligible}});
    }
    QJsonArray steps;
    const QList<OnboardingStage> &stages = onboardingStages();
    for (int s = 0; s < int(stages.size()); ++s) {
        const OnboardingStage &st = stages[s];
        const int days = compareWindowOfKind(st.kind);
        double n = 0;
        double hits = 0;
        for (qsizetype i = 0; i < side.installs.size(); ++i) {
            if (!analytics::eligibleForWindow(side.installs[i].install, days, c.today))
                continue;
            n += 1;
            hits += paths[i][s].has_value();
        }
        QJsonObject o{{"id", st.id}, {"key", st.key}, {"kind", st.kind}, {"window_days", days}, {"count", hits * c.scale}, {"installs", qint64(hits)}};
        if (st.label)
            o.insert(QStringLiteral("label"), *st.label);
        if (st.optional)
            o.insert(QStringLiteral("optional"), true);
        if (hits == 0)
            o.insert(QStringLiteral("present"), false);
        if (n > 0 && !(st.optional && hits == 0)) {
            o.insert(QStringLiteral("rate"), hits / n);
            o.insert(QStringLiteral("interval"), compareWilson(hits, n));
        }
        steps.append(o);
    }
    double cohort = side.installs.size();
    return QJsonObject{{"value", side.value},
                       {"cohort", countJson(cohort, c.scale)},
                       {"eligible", eligible},
                       {"sampled", c.scale > 1.0},
                       {"min_rate", c.scale > 1.0 ? c.shape.sampleRate : 1.0},
                       {"steps", steps}};
}

Reply compare(Api &api, const Call &call, const Row &inbox)
{
    const QHash<QString, QString> query = analyticsQueryOf(call);
    static const Choices kDimensions{{QStringLiteral("version"), QStringLiteral("variant"), QStringLiteral("platform"), QStringLiteral("country")},
                                     QStringLiteral("Compare by version, variant, platform or country.")};
    const Checked<QString> asked = askedQueryChoice(call, "dimension", kDimensions, QStringLiteral("version"));
    if (!asked)
        return asked.refusal();
    const QString dimension = *asked;
    const FunnelsContext c = funnelsContext(api, inbox);
    analytics::Filter f = analytics::Filter::fromQuery(query, c.today, 30);
    QJsonObject answer{{"dimension", dimension}};
    std::optional<QString> experiment;
    if (dimension == QLatin1String("variant")) {
        experiment = query.value(QStringLiteral("experiment"), QStringLiteral("paywall_copy"));
        answer.insert(QStringLiteral("experiment"), *experiment);
        f.experiment = experiment;
        f.variant.reset();
    }
    QMap<QString, QList<analytics::CountedInstall>> byValue;
    for (const analytics::CountedInstall &counted : funnelsInstalls(c, f))
        byValue[compareValueOf(counted.install, dimension)].append(counted);
    QStringList values = byValue.keys();
    if (dimension == QLatin1String("version")) {
        const QStringList releases = analytics::releaseVersions(c.shape, c.today);
        std::sort(values.begin(), values.end(), [&](const QString &a, const QString &b) { return releases.indexOf(a) < releases.indexOf(b); });
    } else {
        std::stable_sort(values.begin(), values.end(), [&](const QString &a, const QString &b) { return byValue[a].size() > byValue[b].size(); });
    }
    if (values.size() < 2)
        return Reply::json(answer);
    // Versions: the newer one is B; other dimensions: the two largest, A first.
    const QString a = query.value(QStringLiteral("a"), dimension == QLatin1String("version") ? values[1] : values[0]);
    const QString b = query.value(QStringLiteral("b"), dimension == QLatin1String("version") ? values[0] : values[1]);
    answer.insert(QStringLiteral("a"), a);
    answer.insert(QStringLiteral("b"), b);
    const CompareSide sideA{a, byValue.value(a)};
    const CompareSide sideB{b, byValue.value(b)};
    QList<std::pair<double, double>> countsA, countsB;
    const QJsonObject segA = compareSegment(sideA, c, countsA);
    const QJsonObject segB = compareSegment(sideB, c, countsB);
    const double alpha = 0.05;
    QJsonArray tests;
    const QStringList forced = api.setting(QStringLiteral("analytics.compare.verdicts")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int m = 0; m < 3; ++m) {
        const auto [hitsA, nA] = countsA[m];
        const auto [hitsB, nB] = countsB[m];
        QJsonObject t{{"metric", kCompareMetrics[m].metric},
                      {"primary", m == 0},
                      {"window_days", kCompareMetrics[m].days},
                      {"eligible_a", countJson(nA, c.scale)},
                      {"eligible_b", countJson(nB, c.scale)}};
        QString verdict = QStringLiteral("not_enough_data");
        if (nA > 0 && nB > 0) {
            const double ra = hitsA / nA;
            const double rb = hitsB / nB;
            t.insert(QStringLiteral("rate_a"), ra);
            t.insert(QStringLiteral("rate_b"), rb);
            const double diff = (rb - ra) * 100;
            const double se = std::sqrt(ra * (1 - ra) / nA + rb * (1 - rb) / nB) * 100;
            t.insert(QStringLiteral("diff_points"), diff);
            t.insert(QStringLiteral("diff_ci"), compareRange(diff - 1.96 * se, diff + 1.96 * se));
            const double pooled = (hitsA + hitsB) / (nA + nB);
            const double sePooled = std::sqrt(pooled * (1 - pooled) * (1 / nA + 1 / nB));
            if (sePooled > 0) {
                const double p = compareTwoSidedP((rb - ra) / sePooled);
                const double adjusted = std::min(1.0, p * 3);
                t.insert(QStringLiteral("p_value"), p);
                t.insert(QStringLiteral("p_adjusted"), adjusted);
                const bool enough = nA >= kCompareMinInstalls && nB >= kCompareMinInstalls && hitsA + hitsB >= 10;
                verdict = !enough ? QStringLiteral("not_enough_data")
                          : adjusted < alpha ? (rb > ra ? QStringLiteral("better") : QStringLiteral("worse"))
                                             : QStringLiteral("inconclusive");
            }
        }
        if (m < forced.size())
            verdict = forced[m];
        t.insert(QStringLiteral("verdict"), verdict);
        tests.append(t);
    }
    answer.insert(QStringLiteral("report"), QJsonObject{{"filters", funnelFiltersEcho(f)},
                                                        {"dimension", dimension},
                                                        {"windows", compareWindowsJson()},
                                                        {"min_installs", kCompareMinInstalls},
                                                        {"alpha", alpha},
                                                        {"a", segA},
                                                        {"b", segB},
                                                        {"tests", tests}});
    return Reply::json(answer);
}

// ---- saved views ----

std::optional<Row> funnelsView(Api &api, const Call &call, const Row &inbox)
{
    bool ok = false;
    const qint64 id = call.param(1).toLongLong(&ok);
    return ok ? api.db().one(QStringLiteral("SELECT * FROM analytics_views WHERE id = ? AND inbox_id = ?"), {id, inbox.value(QStringLiteral("id"))})
              : std::nullopt;
}

Reply updateView(Api &api, const Call &call, const Row &inbox)
{
    const auto view = funnelsView(api, call, inbox);
    if (!view)
        return Reply::error(404, QStringLiteral("This view no longer exists."));
    const QJsonObject body = call.body();
    const QString name = body.value(QStringLiteral("name")).toString().trimmed();
    if (name.isEmpty())
        return Reply::validation(QJsonObject{{"name", QJsonArray{QStringLiteral("Give the view a name.")}}}, QStringLiteral("Give the view a name."));
    if (name.size() > 120)
        return Reply::validation(QJsonObject{{"name", QJsonArray{QStringLiteral("Keep the name under 120 characters.")}}});
    if (auto refused = refusedTexts(body, {"name"}))
        return *refused;
    if (auto refused = refusedNumbers(body, {{"period_days", 1, analytics::kHistoryDays}}))
        return *refused;
    const QJsonValue definition = body.value(QStringLiteral("definition"));
    const QJsonValue filters = body.value(QStringLiteral("filters"));
    const QJsonValue period = body.value(QStringLiteral("period_days"));
    const auto asText = [](const QJsonValue &v, const QVariant &old) {
        return v.isObject() ? QVariant(QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact))) : old;
    };
    // A change that makes it another view's report is refused: an app keeps one view of a report.
    const QJsonObject saved = analyticsSavedViewJson(*view);
    const QJsonValue savedPeriod = saved.value(QStringLiteral("period_days"));
    const std::optional<qint64> days = period.isDouble() ? std::optional<qint64>(period.toInteger())
                                       : period.isUndefined() && savedPeriod.isDouble() ? std::optional<qint64>(savedPeriod.toInteger())
                                                                                       : std::nullopt;
    if (auto taken = analyticsViewTaken(api, inbox, saved.value(QStringLiteral("kind")).toString(),
                                        definition.isObject() ? definition : saved.value(QStringLiteral("definition")),
                                        filters.isObject() ? filters : saved.value(QStringLiteral("filters")), days,
                                        view->value(QStringLiteral("id")).toLongLong(), false))
        return *taken;
    api.db().exec(QStringLiteral("UPDATE analytics_views SET name = ?, definition = ?, filters = ?, period_days = ? WHERE id = ?"),
                  {name, asText(definition, view->value(QStringLiteral("definition"))), asText(filters, view->value(QStringLiteral("filters"))),
                   period.isDouble() ? QVariant(period.toInteger()) : period.isUndefined() ? view->value(QStringLiteral("period_days")) : QVariant(),
                   view->value(QStringLiteral("id"))});
    const Row updated = *api.db().one(QStringLiteral("SELECT * FROM analytics_views WHERE id = ?"), {view->value(QStringLiteral("id"))});
    return Reply::json(QJsonObject{{"view", analyticsSavedViewJson(updated)}});
}

Reply deleteView(Api &api, const Call &call, const Row &inbox)
{
    const auto view = funnelsView(api, call, inbox);
    if (!view)
        return Reply::error(404, QStringLiteral("This view no longer exists."));
    // "analytics.views.delete_refused": the backend answers that nothing was deleted.
    if (api.setting(QStringLiteral("analytics.views.delete_refused")) == QLatin1String("1"))
        return Reply::json(QJsonObject{{"deleted", false}});
    api.db().exec(QStringLiteral("DELETE FROM analytics_views WHERE id = ?"), {view->value(QStringLiteral("id"))});
    return Reply::json(QJsonObject{{"deleted", true}});
}

using FunnelsHandler = Reply (*)(Api &, const Call &, const Row &);
using FunnelsPrepare = void (*)(Api &, Row &inbox);
// The reports (GET) read no database: they run whole with the handler lock released, after
// `prepare` (when given) put what they read of the database in the inbox row.
void funnelsRoute(Api &api, const char *method, const QString &pattern, const QString &route, FunnelsHandler handler,
                  FunnelsPrepare prepare = nullptr)
{
    const bool computes = QByteArray(method) == "GET";
    Handler h = [&api, route, handler, computes, prepare](const Call &call) {
        Row inbox;
        if (auto refused = analyticsGate(api, call, route, false, inbox))
            return *refused;
        if (prepare)
            prepare(api, inbox);
        analyticsDelay(api, route);
        if (computes)
            return analyticsCompute(api, [&] { return handler(api, call, inbox); });
        return handler(api, call, inbox);
    };
    const QByteArray m(method);
    if (m == "GET")
        api.get(pattern, std::move(h), Auth::required, Lane::reports);
    else if (m == "PATCH")
        api.patch(pattern, std::move(h));
    else
        api.del(pattern, std::move(h));
}

} // namespace

void registerAnalyticsFunnelRoutes(Api &api)
{
    // A saved custom funnel's card: its definition ("window", "steps" of {event, prop, value}) as
    // the draft query of the custom-funnel route; a draft that cannot run gives a failed card.
    registerViewCardComputation(QStringLiteral("funnel"), [](Api &a, const Row &inbox, const QJsonObject &definition,
                                                             const QHash<QString, QString> &query) -> std::optional<QJsonObject> {
        QHash<QString, QString> q = query;
        if (definition.value(QStringLiteral("window")).isString())
            q.insert(QStringLiteral("window"), definition.value(QStringLiteral("window")).toString());
        const QJsonArray steps = definition.value(QStringLiteral("steps")).toArray();
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QJsonObject step = steps.at(i).toObject();
            const auto text = [](const QJsonValue &v) -> std::optional<QString> {
                if (v.isString())
                    return v.toString();
                if (v.isBool())
                    return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
                if (v.isDouble())
                    return QString::number(v.toDouble(), 'g', 17);
                return std::nullopt;
            };
            q.insert(QStringLiteral("steps[%1][event]").arg(i), text(step.value(QStringLiteral("event"))).value_or(QString()));
            if (const auto prop = text(step.value(QStringLiteral("prop"))))
                q.insert(QStringLiteral("steps[%1][prop]").arg(i), *prop);
            if (const auto value = text(step.value(QStringLiteral("value"))))
                q.insert(QStringLiteral("steps[%1][value]").arg(i), *value);
        }
        const auto report = customFunnelReportJson(a, inbox, q);
        if (const auto *json = std::get_if<QJsonObject>(&report))
            return *json;
        return std::nullopt;
    });
    funnelsRoute(
        api, "GET", QStringLiteral("analytics/:id/funnel"), QStringLiteral("funnel"),
        [](Api &a, const Call &call, const Row &inbox) { return Reply::json(funnelReportJson(a, inbox, analyticsQueryOf(call))); },
        &funnelAddListingChanges);
    funnelsRoute(api, "GET", QStringLiteral("analytics/:id/custom-funnel"), QStringLiteral("custom-funnel"), [](Api &a, const Call &call, const Row &inbox) {
        const auto result = customFunnelReportJson(a, inbox, analyticsQueryOf(call));
        if (const QString *message = std::get_if<QString>(&result))
            return Reply::validation(QJsonObject{{"definition", QJsonArray{*message}}}, *message);
        return Reply::json(std::get<QJsonObject>(result));
    });
    funnelsRoute(api, "GET", QStringLiteral("analytics/:id/funnel-options"), QStringLiteral("funnel-options"), &funnelOptions);
    funnelsRoute(api, "GET", QStringLiteral("analytics/:id/compare"), QStringLiteral("compare"), &compare);
    funnelsRoute(api, "PATCH", QStringLiteral("analytics/:id/views/:view"), QStringLiteral("views"), &updateView);
    funnelsRoute(api, "DELETE", QStringLiteral("analytics/:id/views/:view"), QStringLiteral("views"), &deleteView);
}

} // namespace standin
