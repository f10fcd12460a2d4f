#include "routes/AnalyticsModel.h"

#include "analytics/data/AnalyticsEventNameTable.h"

#include <algorithm>
#include <cmath>

namespace standin::analytics {

std::optional<QString> eventDisplayName(const QString &event)
{
    for (const auto &[key, name] : kAnalyticsEventNames)
        if (event == QLatin1String(key))
            return QString::fromLatin1(name);
    return std::nullopt;
}

QString stepDisplayLabel(const QString &event, const std::optional<QString> &prop, const std::optional<QString> &value)
{
    QString name = event;
    if (const auto standard = eventDisplayName(event)) {
        name = *standard;
    } else if (!event.isEmpty() && std::all_of(event.cbegin(), event.cend(), [](QChar c) {
                   return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
               })) {
        // Any other event key reads as the client reads a key: "share_trail" -> "Share trail".
        name.replace(QLatin1Char('_'), QLatin1Char(' '));
        name[0] = name[0].toUpper();
    }
    if (!prop)
        return name;
    return name + QStringLiteral(" (") + *prop + QStringLiteral(" = ") + value.value_or(QString()) + QLatin1Char(')');
}

const QList<OnboardingStep> &onboardingSteps()
{
    static const QList<OnboardingStep> steps = {
        {"welcome"}, {"pick_goal"}, {"choose_plan", true}, {"sign_up"}, {"rate_prompt", true},
    };
    return steps;
}

std::optional<double> Journey::at(Milestone m) const
{
    switch (m) {
    case Milestone::started:
        return startedAt;
    case Milestone::completed:
        return completedAt;
    case Milestone::paywall:
        return paywallAt;
    case Milestone::trial:
        return trialAt;
    case Milestone::paid:
        return paidAt;
    case Milestone::refunded:
        return refundedAt;
    }
    return std::nullopt;
}

double secondsAfterFirstOpen(const Install &in, const Event &e)
{
    return double(e.dayOffset) * 86400.0 + double(e.secondOfDay - in.secondOfDay);
}

Journey journeyOf(const Install &in, const QList<Event> &events)
{
    Journey j;
    const auto first = [](std::optional<double> &slot, double at) {
        if (!slot || at < *slot)
            slot = at;
    };
    std::optional<double> firstPaywallAt;
    for (const Event &e : events) {
        const double at = secondsAfterFirstOpen(in, e);
        if (e.cents)
            j.cents += *e.cents;
        if (e.name == QLatin1String("app_open")) {
            ++j.sessions;
        } else if (e.name == QLatin1String("onboarding_start")) {
            first(j.startedAt, at);
        } else if (e.name == QLatin1String("onboarding_step")) {
            const QString step = e.props.value(QStringLiteral("step"));
            if (!j.stepAt.contains(step) || at < j.stepAt.value(step))
                j.stepAt.insert(step, at);
        } else if (e.name == QLatin1String("onboarding_complete")) {
            first(j.completedAt, at);
        } else if (e.name == QLatin1String("paywall_view")) {
            if (!firstPaywallAt || at < *firstPaywallAt) {
                firstPaywallAt = at;
                j.firstPaywall = e.props.value(QStringLiteral("paywall"));
            }
            first(j.paywallAt, at);
        } else if (e.name == QLatin1String("trial_start")) {
            first(j.trialAt, at);
        } else if (e.name == QLatin1String("purchase")) {
            first(j.paidAt, at);
        } else if (e.name == QLatin1String("refund")) {
            first(j.refundedAt, at);
        }
    }
    return j;
}

double sampleScale(const AppShape &app)
{
    return app.sampleRate > 0 && app.sampleRate < 1.0 ? 1.0 / app.sampleRate : 1.0;
}

void forEachPeriodInstall(const AppShape &app, const Filter &filter, const QDate &today, int nowSecondOfDay, const PeriodVisitor &visit,
                          QHash<qint64, QList<Install>> *installsOfDay, EventSet set)
{
    for (QDate day = filter.from; day <= filter.to && day <= today; day = day.addDays(1)) {
        QList<Install> ofDay = installsOn(app, day, today, nowSecondOfDay);
        for (const Install &in : std::as_const(ofDay)) {
            if (!filter.matches(in, today, nowSecondOfDay))
                continue;
            const QList<Event> events = eventsOf(in, today, nowSecondOfDay, set);
            visit(in, events, journeyOf(in, events));
        }
        if (installsOfDay)
            installsOfDay->insert(day.toJulianDay(), std::move(ofDay));
    }
}

QList<CountedInstall> periodInstalls(const AppShape &app, const Filter &filter, const QDate &today, int nowSecondOfDay)
{
    QList<CountedInstall> out;
    forEachPeriodInstall(
        app, filter, today, nowSecondOfDay, [&](const Install &in, const QList<Event> &, const Journey &journey) { out.append({in, journey}); },
        nullptr, EventSet::milestones);
    return out;
}

bool eligibleForWindow(const Install &in, int days, const QDate &today)
{
    return in.day.daysTo(today) >= days;
}

bool convertedWithin(const Journey &journey, Milestone milestone, int days)
{
    const auto at = journey.at(milestone);
    return at && *at <= double(days) * 86400.0;
}

void countInWindow(WindowFigures &window, const Install &in, const Journey &journey, Milestone milestone, const QDate &today)
{
    if (!eligibleForWindow(in, window.days, today))
        return;
    ++window.eligible;
    window.converted += convertedWithin(journey, milestone, window.days);
}

Summary summarize(const AppShape &app, const Filter &filter, const QDate &today, int nowSecondOfDay)
{
    // The rates count what arrived, as every report does: the period's installs, and for each
    // window those old enough and those of them whose trial or purchase arrived within it.
    Summary s;
    qint64 installs = 0, completed = 0;
    WindowFigures trial{kSummaryTrialDays}, paid{kSummaryPaidDays};
    QHash<qint64, QList<Install>> period;  // the period's installs by day: the last event looks at some again
    forEachPeriodInstall(
        app, filter, today, nowSecondOfDay,
        [&](const Install &in, const QList<Event> &, const Journey &journey) {
            ++installs;
            completed += journey.reached(Milestone::completed);
            countInWindow(trial, in, journey, Milestone::trial, today);
            countInWindow(paid, in, journey, Milestone::paid, today);
        },
        &period, EventSet::milestones);
    const double scale = sampleScale(app);
    s.installs = installs;
    s.count = std::round(double(installs) * scale);
    if (installs > 0)
        s.completionRate = double(completed) / double(installs);
    if (trial.eligible > 0)
        s.trialRate = double(trial.converted) / double(trial.eligible);
    if (paid.eligible > 0)
        s.paidRate = double(paid.converted) / double(paid.eligible);
    s.trialEligible = double(trial.eligible) * scale;
    s.paidEligible = double(paid.eligible) * scale;
    const auto installsOfDay = [&](const QDate &day) {
        const auto seen = period.constFind(day.toJulianDay());
        return seen != period.constEnd() ? *seen : installsOn(app, day, today, nowSecondOfDay);
    };
    if (const auto last = lastEventAt(app, today, nowSecondOfDay, installsOfDay))
        s.lastReceivedAt = last->toString(Qt::ISODate);
    return s;
}

QJsonObject windowFiguresJson(const WindowFigures &window, double scale)
{
    QJsonObject o{{"days", window.days},
                  {"eligible", QJsonObject{{"count", double(window.eligible) * scale}, {"installs", window.eligible}}},
                  {"count", double(window.converted) * scale},
                  {"installs", window.converted}};
    if (window.eligible > 0)
        o.insert(QStringLiteral("rate"), double(window.converted) / double(window.eligible));
    return o;
}

std::optional<QDate> collectionEndOf(const AppShape &app)
{
    if (app.paused && app.lastDay)
        return app.lastDay;
    return std::nullopt;
}

} // namespace standin::analytics
