#include "routes/AnalyticsModel.h"

#include "analytics/data/AnalyticsEventNameTable.h"
#include "routes/AnalyticsEventWalk.h"

#include <algorithm>
#include <QCache>
#include <QMutex>

#include <cmath>
#include <limits>
#include <tuple>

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

namespace {

using eventwalk::MilestoneEvent;

double secondsAfterFirstOpen(const Install &in, int dayOffset, int secondOfDay)
{
    return double(dayOffset) * 86400.0 + double(secondOfDay - in.secondOfDay);
}

// A journey told one event at a time, in the order eventsOf() gives them.
struct JourneyBuilder {
    const Install *in;
    Journey *journey;  // told in place
    std::optional<double> firstPaywallAt;

    // A milestone event `at` seconds after the first open, with the prop it reads (the step, the
    // paywall); one of no milestone counts only what it paid.
    void reach(MilestoneEvent event, const QString &prop, double at, std::optional<qint64> cents)
    {
        const auto first = [at](std::optional<double> &slot) {
            if (!slot || at < *slot)
                slot = at;
        };
        Journey &j = *journey;
        if (cents)
            j.cents += *cents;
        switch (event) {
        case MilestoneEvent::none:
            break;
        case MilestoneEvent::onboardingStart:
            first(j.startedAt);
            break;
        case MilestoneEvent::onboardingStep:
            j.stepAt.insertEarliest(prop, at);
            break;
        case MilestoneEvent::onboardingComplete:
            first(j.completedAt);
            break;
        case MilestoneEvent::paywallView:
            if (!firstPaywallAt || at < *firstPaywallAt) {
                firstPaywallAt = at;
                j.firstPaywall = prop;
            }
            first(j.paywallAt);
            break;
        case MilestoneEvent::trialStart:
            first(j.trialAt);
            break;
        case MilestoneEvent::purchase:
            first(j.paidAt);
            break;
        case MilestoneEvent::refund:
            first(j.refundedAt);
            break;
        }
    }

    // An event by its name and props: the app opening counts a session.
    void add(const QString &name, int dayOffset, int secondOfDay, const QHash<QString, QString> &props, std::optional<qint64> cents)
    {
        MilestoneEvent event = MilestoneEvent::none;
        QString prop;
        if (name == QLatin1String("app_open")) {
            ++journey->sessions;
        } else if (name == QLatin1String("onboarding_start")) {
            event = MilestoneEvent::onboardingStart;
        } else if (name == QLatin1String("onboarding_step")) {
            event = MilestoneEvent::onboardingStep;
            prop = props.value(QStringLiteral("step"));
        } else if (name == QLatin1String("onboarding_complete")) {
            event = MilestoneEvent::onboardingComplete;
        } else if (name == QLatin1String("paywall_view")) {
            event = MilestoneEvent::paywallView;
            prop = props.value(QStringLiteral("paywall"));
        } else if (name == QLatin1String("trial_start")) {
            event = MilestoneEvent::trialStart;
        } else if (name == QLatin1String("purchase")) {
            event = MilestoneEvent::purchase;
        } else if (name == QLatin1String("refund")) {
            event = MilestoneEvent::refund;
        }
        reach(event, prop, secondsAfterFirstOpen(*in, dayOffset, secondOfDay), cents);
    }
};

} // namespace

double secondsAfterFirstOpen(const Install &in, const Event &e)
{
    return secondsAfterFirstOpen(in, e.dayOffset, e.secondOfDay);
}

Journey journeyOf(const Install &in, const QList<Event> &events)
{
    Journey j;
    JourneyBuilder b{&in, &j, std::nullopt};
    for (const Event &e : events)
        b.add(e.name, e.dayOffset, e.secondOfDay, e.props, e.cents);
    return j;
}

Journey journeyOf(const Install &in, const QDate &today, int nowSecondOfDay, EventSet set)
{
    Journey j;
    JourneyBuilder b{&in, &j, std::nullopt};
    visitEventsOf(in, today, nowSecondOfDay, set,
                  [&b](const QString &name, int dayOffset, int second, const QHash<QString, QString> &props, std::optional<qint64> cents) {
                      b.add(name, dayOffset, second, props, cents);
                  });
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

namespace {

// Every knob of the simulator an app's shape holds, as one tuple: the structured binding names
// each member of AppShape, so a knob added to it does not compile until it is named here (else a
// day kept for one shape would be read for another).
auto shapeKnobs(const AppShape &shape)
{
    const auto &[inboxId, sampleRate, collection, noEvents, erased, platform, name] = shape;
    return std::tie(inboxId, sampleRate, collection, noEvents, erased, platform, name);
}

// Whether two shapes give the same installs and events: every knob of the simulator.
bool sameShape(const AppShape &a, const AppShape &b)
{
    return shapeKnobs(a) == shapeKnobs(b);
}

// A day's journeys as kept: the shape and today they were worked out for, and the seconds of
// today over which they read the same.
struct KeptDay {
    AppShape app;
    QDate today;
    int from = 0;
    int through = 0;
    std::shared_ptr<const DayJourneys> journeys;
};

// The days kept: by app and day, at most kKeptInstalls installs over all of them (about 700
// bytes each with their journeys).
constexpr int kKeptInstalls = 150000;
QMutex keptLock;
QCache<std::pair<qint64, qint64>, KeptDay> &keptDays()
{
    static QCache<std::pair<qint64, qint64>, KeptDay> days(kKeptInstalls);
    return days;
}

// The day's journeys at `today` and `nowSecondOfDay`, and up to which second of today they read
// the same: made from the day's installs and events of the whole of today, those that came
// later than `nowSecondOfDay` left out (what would change the answer first tells how long it holds).
// The day's list of installs is kept as installsOn() made it, less those not opened yet, and
// each journey is counted as its milestones are made.
KeptDay journeysOfDay(const AppShape &app, const QDate &day, const QDate &today, int nowSecondOfDay)
{
    constexpr int kLastSecond = 86399;
    int through = kLastSecond;
    QList<Install> ofDay = installsOn(app, day, today, kLastSecond);
    ofDay.removeIf([&](const Install &in) {
        if (openedBy(in, today, nowSecondOfDay))
            return false;
        through = std::min(through, in.secondOfDay - 1);
        return true;
    });
    // Each install's milestones up to the end of today: those that arrived by now make its
    // journey, the others tell how long it holds.
    auto out = std::make_shared<DayJourneys>();
    out->journeys.resize(ofDay.size());
    Journey *journey = out->journeys.data();
    for (const Install &in : std::as_const(ofDay)) {
        JourneyBuilder b{&in, journey++, std::nullopt};
        const qint64 toToday = in.day.daysTo(today);
        eventwalk::walkEventsOf(in, today, kLastSecond, EventSet::milestones,
                                [&](const eventwalk::EventKind &kind, int dayOffset, int second, std::optional<qint64> cents) {
                                    if (dayOffset == toToday && second > nowSecondOfDay)
                                        through = std::min(through, second - 1);
                                    else
                                        b.reach(kind.milestone, kind.prop, secondsAfterFirstOpen(in, dayOffset, second), cents);
                                });
    }
    out->installs = std::move(ofDay);
    return KeptDay{app, today, nowSecondOfDay, through, std::move(out)};
}

} // namespace

std::shared_ptr<const DayJourneys> dayJourneys(const AppShape &app, const QDate &day, const QDate &today, int nowSecondOfDay)
{
    const std::pair<qint64, qint64> key(app.inboxId, day.toJulianDay());
    {
        const QMutexLocker locker(&keptLock);
        if (const KeptDay *kept = keptDays().object(key))
            if (kept->today == today && kept->from <= nowSecondOfDay && nowSecondOfDay <= kept->through && sameShape(kept->app, app))
                return kept->journeys;
    }
    KeptDay made = journeysOfDay(app, day, today, nowSecondOfDay);
    std::shared_ptr<const DayJourneys> journeys = made.journeys;
    const qsizetype cost = journeys->installs.size() + 1;
    const QMutexLocker locker(&keptLock);
    keptDays().insert(key, new KeptDay(std::move(made)), cost);
    return journeys;
}

void forEachPeriodJourney(const AppShape &app, const Filter &filter, const QDate &today, int nowSecondOfDay, const PeriodJourneyVisitor &visit,
                          QHash<qint64, QList<Install>> *installsOfDay)
{
    for (QDate day = filter.from; day <= filter.to && day <= today; day = day.addDays(1)) {
        const std::shared_ptr<const DayJourneys> ofDay = dayJourneys(app, day, today, nowSecondOfDay);
        for (qsizetype i = 0; i < ofDay->installs.size(); ++i)
            if (filter.matches(ofDay->installs[i], today, nowSecondOfDay))
                visit(ofDay->installs[i], ofDay->journeys[i]);
        if (installsOfDay)
            installsOfDay->insert(day.toJulianDay(), ofDay->installs);
    }
}

QList<CountedInstall> periodInstalls(const AppShape &app, const Filter &filter, const QDate &today, int nowSecondOfDay)
{
    QList<CountedInstall> out;
    forEachPeriodJourney(app, filter, today, nowSecondOfDay, [&](const Install &in, const Journey &journey) { out.append({in, journey}); });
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
    forEachPeriodJourney(
        app, filter, today, nowSecondOfDay,
        [&](const Install &in, const Journey &journey) {
            ++installs;
            completed += journey.reached(Milestone::completed);
            countInWindow(trial, in, journey, Milestone::trial, today);
            countInWindow(paid, in, journey, Milestone::paid, today);
        },
        &period);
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

std::optional<ReportDays> reportDaysOf(const AppShape &app, const Filter &filter, const QDate &today)
{
    ReportDays days{filter.from, std::min(filter.to, today)};
    if (const auto end = collectionEndOf(app))
        days.last = std::min(days.last, *end);
    if (const auto start = collectionFirstDayOf(app))
        days.first = std::max(days.first, *start);
    if (days.first > days.last)
        return std::nullopt;
    return days;
}

std::optional<ReportDays> previousReportDaysOf(const AppShape &app, const Filter &filter, const QDate &today)
{
    const QDate last = std::min(filter.to, today);
    const qint64 days = std::max<qint64>(1, filter.from.daysTo(last) + 1);
    Filter previous = filter;
    previous.from = filter.from.addDays(-days);
    previous.to = filter.from.addDays(-1);
    return reportDaysOf(app, previous, today);
}

std::optional<QDate> collectionEndOf(const AppShape &app)
{
    if (app.collection.isEmpty() || !app.collection.last().until)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(*app.collection.last().until, Qt::UTC).date();
}

std::optional<QDateTime> collectionStartOf(const AppShape &app)
{
    if (app.collection.isEmpty() || app.collection.first().from == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(app.collection.first().from, Qt::UTC);
}

std::optional<QDate> collectionFirstDayOf(const AppShape &app)
{
    const auto start = collectionStartOf(app);
    return start ? std::optional<QDate>(start->date()) : std::nullopt;
}

} // namespace standin::analytics
