// The stand-in's funnel routes below "analytics/{id}/": the onboarding funnel, the A/B
// comparison, custom funnels with their options, and changing or deleting a saved view. Every
// figure comes from the simulator's installs and events (AnalyticsSimulator.h).
#include "routes/AnalyticsFunnels.h"

#include "routes/AnalyticsOverview.h"
#include "routes/AnalyticsStore.h"
#include "routes/Routes.h"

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

QHash<QString, QString> funnelsQueryOf(const Call &call)
{
    QHash<QString, QString> out;
    for (const auto &[k, v] : call.queryItems())
        out.insert(k, v);
    return out;
}

quint64 funnelsMix(quint64 x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

struct FunnelsContext {
    analytics::AppShape shape;
    QDate today;
    int now = 0;
    double scale = 1.0;
};

FunnelsContext funnelsContext(Api &api, const Row &inbox)
{
    FunnelsContext c{analyticsShape(inbox), analyticsToday(api), analyticsNowSecond(api), 1.0};
    if (c.shape.sampleRate > 0 && c.shape.sampleRate < 1.0)
        c.scale = 1.0 / c.shape.sampleRate;
    return c;
}

QList<Install> funnelsInstalls(const FunnelsContext &c, const analytics::Filter &f)
{
    QList<Install> out;
    for (QDate day = f.from; day <= f.to; day = day.addDays(1))
        for (const Install &in : analytics::installsOn(c.shape, day, c.today, c.now))
            if (f.matches(in, c.today, c.now))
                out.append(in);
    return out;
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

// The stages of the onboarding funnel, in order.
struct OnboardingStage {
    const char *id;
    const char *key;
    const char *label;  // nullptr: none sent (the key stands for it)
    const char *kind;
    bool optional = false;
};
const OnboardingStage kOnboardingStages[] = {
    {"install", "app_open", "First open", "install"}, {"start", "onboarding_start", "Started onboarding", "start"},
    {"welcome", "welcome", nullptr, "step"},          {"pick_goal", "pick_goal", nullptr, "step"},
    {"choose_plan", "choose_plan", nullptr, "step", true}, {"sign_up", "sign_up", "Create account", "step"},
    {"rate_prompt", "rate_prompt", nullptr, "step"},  {"complete", "onboarding_complete", "Completed onboarding", "complete"},
    {"paywall", "paywall_view", "Saw the paywall", "paywall"}, {"trial", "trial_start", "Started a trial", "trial"},
    {"paid", "purchase", "Paid", "paid"},
};
constexpr int kOnboardingStageCount = int(std::size(kOnboardingStages));

// Seconds from the first open to each stage an install reached (none when not reached).
QList<std::optional<double>> onboardingPath(const Install &in, const QDate &today, int now)
{
    QList<std::optional<double>> at(kOnboardingStageCount);
    const quint64 h = funnelsMix(quint64(in.id));
    const int dropAt = in.onboardingReached;  // the stages it sent, as its events have them
    const auto ageSeconds = [&](int dayOffset) { return double(in.day.daysTo(today)) * 86400 + now - in.secondOfDay - dayOffset * 86400.0; };
    double t = 0;
    at[0] = 0;
    const int stepGaps[] = {5, 20 + int(h % 40), 15 + int((h >> 8) % 60), 25 + int((h >> 16) % 90), 40 + int((h >> 24) % 200)};
    // start, welcome, pick_goal, choose_plan (benefits arm only), sign_up
    const int onboardingIndex[] = {1, 2, 3, 5};
    for (int k = 0; k < 4; ++k) {
        if (k >= dropAt)
            break;
        t += stepGaps[k];
        at[onboardingIndex[k]] = t;
        if (k == 2 && in.variant == QLatin1String("benefits")) {
            at[4] = t + 10;
            t += 10;
        }
    }
    if (at[5] && (h >> 32) % 10 < 7)
        at[6] = t + 12;  // the rating prompt, shown after sign-up by the releases that have it
    if (in.completedOnboarding) {
        t += 30;
        at[7] = t;
        at[8] = t + 15;
    }
    if (in.trialDay && ageSeconds(*in.trialDay) >= 0)
        at[9] = *in.trialDay * 86400.0 + 40;
    if (in.paidDay && ageSeconds(*in.paidDay) >= 0)
        at[10] = *in.paidDay * 86400.0 + 60;
    // A stage counts once its event has arrived, so that the funnel counts what Events counts.
    int stepsSent = 0;
    bool started = false, completed = false, paywall = false, trial = false, paid = false;
    for (const Event &e : analytics::eventsOf(in, today, now)) {
        stepsSent += e.name == QLatin1String("onboarding_step");
        started |= e.name == QLatin1String("onboarding_start");
        completed |= e.name == QLatin1String("onboarding_complete");
        paywall |= e.name == QLatin1String("paywall_view");
        trial |= e.name == QLatin1String("trial_start");
        paid |= e.name == QLatin1String("purchase");
    }
    const bool arrived[kOnboardingStageCount] = {true, started, stepsSent >= 1, stepsSent >= 2, stepsSent >= 2, stepsSent >= 3,
                                                 stepsSent >= 3, completed, paywall, trial, paid};
    for (int s = 0; s < kOnboardingStageCount; ++s)
        if (!arrived[s])
            at[s].reset();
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

} // namespace

QJsonObject funnelReportJson(Api &api, const Row &inbox, const QHash<QString, QString> &query)
{
    const FunnelsContext c = funnelsContext(api, inbox);
    const analytics::Filter f = analytics::Filter::fromQuery(query, c.today, 30);
    const QList<Install> installs = funnelsInstalls(c, f);
    const qint64 inboxId = inbox.value(QStringLiteral("id")).toLongLong();
    const bool withOptional = funnelVariant(api, "optional", inboxId % 2 == 0);
    const bool withUnreached = funnelVariant(api, "unreached", inboxId % 3 == 0);

    QList<double> reached(kOnboardingStageCount, 0.0);
    QList<QList<double>> gaps(kOnboardingStageCount);
    struct Window {
        int days;
        double eligible = 0;
        double converted = 0;
    } trialWindow{analytics::kFunnelTrialDays}, paidWindow{analytics::kFunnelPaidDays};
    QMap<QDate, std::pair<double, double>> daily;  // installs, completed
    for (const Install &in : installs) {
        const auto path = onboardingPath(in, c.today, c.now);
        std::optional<double> last;
        for (int s = 0; s < kOnboardingStageCount; ++s) {
            if (!path[s])
                continue;
            reached[s] += 1;
            if (last && gaps[s].size() < 500)
                gaps[s].append(*path[s] - *last);
            last = path[s];
        }
        const qint64 age = in.day.daysTo(c.today);
        for (Window *w : {&trialWindow, &paidWindow}) {
            if (age < w->days)
                continue;
            w->eligible += 1;
            const auto &at = path[w == &trialWindow ? 9 : 10];
            w->converted += at && *at <= w->days * 86400.0;
        }
        auto &d = daily[in.day];
        d.first += 1;
        d.second += in.completedOnboarding;
    }
    const double cohort = reached[0];
    QJsonArray steps;
    QString previousId;
    double previousCount = 0;
    for (int s = 0; s < kOnboardingStageCount; ++s) {
        const OnboardingStage &st = kOnboardingStages[s];
        const bool isOptional = QLatin1String(st.id) == QLatin1String("choose_plan");
        const bool isUnreached = QLatin1String(st.id) == QLatin1String("rate_prompt");
        if ((isOptional && !withOptional) || (isUnreached && !withUnreached))
            continue;
        const double n = isUnreached ? 0 : reached[s];  // the period's versions do not have it
        QJsonObject o{{"id", st.id}, {"key", st.key}, {"kind", st.kind}, {"count", n * c.scale}, {"installs", qint64(n)}};
        if (st.label)
            o.insert(QStringLiteral("label"), st.label);
        if (QLatin1String(st.kind) == QLatin1String("step"))
            o.insert(QStringLiteral("step_id"), 100 + s);
        if (isUnreached || (n == 0 && s > 0))
            o.insert(QStringLiteral("present"), false);
        if (isOptional)
            o.insert(QStringLiteral("optional"), true);
        if (cohort > 0)
            o.insert(QStringLiteral("from_start"), n / cohort);
        if (!previousId.isEmpty() && !isUnreached) {
            o.insert(QStringLiteral("previous"), previousId);
            if (previousCount > 0) {
                o.insert(QStringLiteral("from_previous"), n / previousCount);
                o.insert(QStringLiteral("ratio_to_previous"), n / previousCount);
            }
            if (!isOptional)
                o.insert(QStringLiteral("drop_off"), std::max(0.0, previousCount - n) * c.scale);
        }
        if (!gaps[s].isEmpty() && !isUnreached)
            o.insert(QStringLiteral("median_seconds"), funnelsMedian(gaps[s]));
        if (QLatin1String(st.kind) == QLatin1String("trial") || QLatin1String(st.kind) == QLatin1String("paid")) {
            const Window &w = QLatin1String(st.kind) == QLatin1String("trial") ? trialWindow : paidWindow;
            QJsonObject fig{{"days", w.days}, {"eligible", countJson(w.eligible, c.scale)}, {"count", w.converted * c.scale},
                            {"installs", qint64(w.converted)}};
            if (w.eligible > 0)
                fig.insert(QStringLiteral("rate"), w.converted / w.eligible);
            o.insert(QStringLiteral("within_window"), fig);
        }
        steps.append(o);
        // An optional step loses nobody: the next stage is measured against the one above it.
        if (!isOptional && !isUnreached) {
            previousId = QString::fromLatin1(st.id);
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
    // Releases on the day they came out; the store listing changed on days of its own, the same
    // days whatever today is.
    for (const analytics::Release &r : analytics::releasesUpTo(inboxId, c.today))
        if (r.day >= f.from && r.day <= f.to)
            markers.append(QJsonObject{{"date", r.day.toString(Qt::ISODate)}, {"kind", "version"}, {"label", r.version}, {"fields", QJsonArray()}});
    const qint64 listingPhase = qint64(funnelsMix(quint64(inboxId)) % 90);
    for (QDate day = f.from; day <= f.to; day = day.addDays(1)) {
        const qint64 cycleDay = (day.toJulianDay() + listingPhase) % 90;
        if (cycleDay == 0) {
            markers.append(QJsonObject{{"date", day.toString(Qt::ISODate)}, {"kind", "listing"}, {"label", "Screenshots"}, {"fields", QJsonArray{"screenshots"}}});
            markers.append(QJsonObject{{"date", day.toString(Qt::ISODate)}, {"kind", "listing"}, {"label", "Subtitle"}, {"fields", QJsonArray{"subtitle"}}});
        } else if (cycleDay == 36) {
            markers.append(QJsonObject{{"date", day.toString(Qt::ISODate)}, {"kind", "listing"}, {"label", "Title"}, {"fields", QJsonArray{"title"}}});
        }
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
    static const QStringList kStoreShapes = {"below", "above", "absent", "zero"};
    const QString storeShape = api.setting(QStringLiteral("analytics.funnel.store_downloads"), kStoreShapes[int(inboxId % 4)]);
    const double counted = cohort * c.scale;
    if (storeShape == QLatin1String("zero"))
        out.insert(QStringLiteral("store_downloads"), 0);
    else if (storeShape == QLatin1String("below"))
        out.insert(QStringLiteral("store_downloads"), std::round(counted / 0.85));
    else if (storeShape == QLatin1String("above"))
        out.insert(QStringLiteral("store_downloads"), std::round(counted * 0.8));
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
    const QString windowKey = query.value(QStringLiteral("window"), QStringLiteral("7d"));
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
    for (const Install &in : funnelsInstalls(c, f)) {
        QList<Event> events = analytics::eventsOf(in, c.today, c.now);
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
    }
    const double cohort = reached[0];
    QJsonArray out;
    for (qsizetype k = 0; k < steps.size(); ++k) {
        const CustomStep &s = steps[k];
        QJsonObject o{{"id", QString::number(k)}, {"key", s.event}, {"kind", "step"}, {"count", reached[k] * c.scale}, {"installs", qint64(reached[k])}};
        if (s.prop)
            o.insert(QStringLiteral("label"), QString(s.event + QStringLiteral(" (") + *s.prop + QStringLiteral(": ") + *s.value + QLatin1Char(')')));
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
    const QHash<QString, QString> query = funnelsQueryOf(call);
    QStringList asked;
    for (int i = 0; query.contains(QStringLiteral("events[%1]").arg(i)); ++i)
        asked.append(query.value(QStringLiteral("events[%1]").arg(i)));
    const FunnelsContext c = funnelsContext(api, inbox);
    analytics::Filter f;
    f.to = c.today;
    f.from = c.today.addDays(-29);
    QHash<QString, QMap<QString, QMap<QString, double>>> seen;  // event -> prop -> value -> events
    int sampled = 0;
    for (const Install &in : funnelsInstalls(c, f)) {
        if (++sampled > 600)
            break;
        for (const Event &e : analytics::eventsOf(in, c.today, c.now)) {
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
    QList<Install> installs;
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
    int stage;  // index into kOnboardingStages
};
const CompareMetricDef kCompareMetrics[] = {{"complete", 1, 7}, {"trial", 7, 9}, {"paid", 30, 10}};
constexpr qint64 kCompareMinInstalls = 100;

int compareWindowOfKind(const char *kind)
{
    const QLatin1String k(kind);
    if (k == QLatin1String("install"))
        return 0;  // every install of the segment reached its first open: the row counts the cohort
    if (k == QLatin1String("paywall") || k == QLatin1String("trial"))
        return 7;
    return k == QLatin1String("paid") ? 30 : 1;
}

QJsonObject compareSegment(const CompareSide &side, const FunnelsContext &c, bool withChoosePlan, bool withRatePrompt,
                           QList<std::pair<double, double>> &metricCounts)
{
    QList<QList<std::optional<double>>> paths;
    for (const Install &in : side.installs)
        paths.append(onboardingPath(in, c.today, c.now));
    auto eligibleFor = [&](int days) {
        double n = 0;
        for (const Install &in : side.installs)
            n += in.day.daysTo(c.today) >= days;
        return n;
    };
    QJsonObject eligible;
    metricCounts.clear();
    for (const CompareMetricDef &m : kCompareMetrics) {
        const double n = eligibleFor(m.days);
        double hits = 0;
        for (qsizetype i = 0; i < side.installs.size(); ++i)
            hits += side.installs[i].day.daysTo(c.today) >= m.days && paths[i][m.stage] && *paths[i][m.stage] <= m.days * 86400.0;
        metricCounts.append({hits, n});
        eligible.insert(QString::fromLatin1(m.metric), QJsonObject{{"count", n * c.scale}, {"installs", qint64(n)}});
    }
    QJsonArray steps;
    for (int s = 0; s < kOnboardingStageCount; ++s) {
        const OnboardingStage &st = kOnboardingStages[s];
        const bool choosePlan = QLatin1String(st.id) == QLatin1String("choose_plan");
        const bool ratePrompt = QLatin1String(st.id) == QLatin1String("rate_prompt");
        const int days = compareWindowOfKind(st.kind);
        double n = 0;
        double hits = 0;
        for (qsizetype i = 0; i < side.installs.size(); ++i) {
            if (side.installs[i].day.daysTo(c.today) < days)
                continue;
            n += 1;
            hits += paths[i][s].has_value() && !(ratePrompt && !withRatePrompt);
        }
        QJsonObject o{{"id", st.id}, {"key", st.key}, {"kind", st.kind}, {"window_days", days}, {"count", hits * c.scale}, {"installs", qint64(hits)}};
        if (st.label)
            o.insert(QStringLiteral("label"), st.label);
        if (choosePlan)
            o.insert(QStringLiteral("optional"), true);
        if ((choosePlan && !withChoosePlan) || (ratePrompt && !withRatePrompt) || hits == 0)
            o.insert(QStringLiteral("present"), false);
        if (n > 0 && (!ratePrompt || withRatePrompt)) {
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
    const QHash<QString, QString> query = funnelsQueryOf(call);
    const QString dimension = query.value(QStringLiteral("dimension"), QStringLiteral("version"));
    static const QStringList kDimensions = {"version", "variant", "platform", "country"};
    if (!kDimensions.contains(dimension))
        return Reply::validation(QJsonObject{{"dimension", QJsonArray{QStringLiteral("Compare by version, variant, platform or country.")}}},
                                 QStringLiteral("Compare by version, variant, platform or country."));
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
    QMap<QString, QList<Install>> byValue;
    for (const Install &in : funnelsInstalls(c, f))
        byValue[compareValueOf(in, dimension)].append(in);
    QStringList values = byValue.keys();
    if (dimension == QLatin1String("version")) {
        const QStringList releases = analytics::releaseVersions(inbox.value(QStringLiteral("id")).toLongLong(), c.today);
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
    // The plan step belongs to the benefits arm; the rating prompt came with the newest release.
    const auto withChoosePlan = [&](const QString &v) { return dimension != QLatin1String("variant") || v == QLatin1String("benefits"); };
    const auto withRatePrompt = [&](const QString &v) { return dimension != QLatin1String("version") || v == values[0]; };
    QList<std::pair<double, double>> countsA, countsB;
    const QJsonObject segA = compareSegment(sideA, c, withChoosePlan(a), withRatePrompt(a), countsA);
    const QJsonObject segB = compareSegment(sideB, c, withChoosePlan(b), withRatePrompt(b), countsB);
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
                                                        {"windows", QJsonObject{{"complete", 1}, {"trial", 7}, {"paid", 30}}},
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
    const QJsonValue definition = body.value(QStringLiteral("definition"));
    const QJsonValue filters = body.value(QStringLiteral("filters"));
    const QJsonValue period = body.value(QStringLiteral("period_days"));
    const auto asText = [](const QJsonValue &v, const QVariant &old) {
        return v.isObject() ? QVariant(QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact))) : old;
    };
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
// The reports (GET) read no database: they run whole with the handler lock released.
void funnelsRoute(Api &api, const char *method, const QString &pattern, const QString &route, FunnelsHandler handler)
{
    const bool computes = QByteArray(method) == "GET";
    Handler h = [&api, route, handler, computes](const Call &call) {
        Row inbox;
        if (auto refused = analyticsGate(api, call, route, false, inbox))
            return *refused;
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
    funnelsRoute(api, "GET", QStringLiteral("analytics/:id/funnel"), QStringLiteral("funnel"), [](Api &a, const Call &call, const Row &inbox) {
        return Reply::json(funnelReportJson(a, inbox, funnelsQueryOf(call)));
    });
    funnelsRoute(api, "GET", QStringLiteral("analytics/:id/custom-funnel"), QStringLiteral("custom-funnel"), [](Api &a, const Call &call, const Row &inbox) {
        const auto result = customFunnelReportJson(a, inbox, funnelsQueryOf(call));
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
