#pragma once
// The one model the stand-in's analytics figures are counted by. Every route counts from the
// events that have arrived (eventsOf()): an install's journey is what those events say it did,
// the period's installs are the ones first opened on its days that pass its filters, a window's
// eligible installs are those at least its length old and its converters those of them whose
// milestone arrived within its length of their first open. What an install was going to do is
// the simulator's business alone: a trial or a purchase still to come, or one that never arrived
// because the app's collection ended, counts nowhere.
#include "routes/AnalyticsSimulator.h"

#include <QJsonObject>
#include <QVarLengthArray>

#include <algorithm>
#include <functional>
#include <optional>
#include <memory>
#include <utility>

namespace standin::analytics {

// The steps of the apps' onboarding, in the order they are sent: the "step" prop of their
// onboarding_step events. An optional step is shown to some installs only (the plan step to one
// arm of the paywall experiment, the rating prompt by the Apple releases that have it), so the
// stage after it is measured against the one before it. A step is named by its key on every page
// (the funnel's stage, the Setup page's row) until the developer names it on the Setup page.
struct OnboardingStep {
    const char *key;
    bool optional = false;
};
const QList<OnboardingStep> &onboardingSteps();
// The name a standard event goes by in every label the stand-in sends (a funnel's stage, a custom
// funnel's step, an install's stage): the client's own table of names, so no page calls one
// event two things; none for any other event. A step's label: its event's name (any other snake-case key
// as "Share trail") with its prop condition written as the editor and an install's property
// chips write a prop: "Started a trial (plan = annual)".
std::optional<QString> eventDisplayName(const QString &event);
QString stepDisplayLabel(const QString &event, const std::optional<QString> &prop, const std::optional<QString> &value);

// The Apple platforms' releases out from this day on show the rating prompt.
inline const QDate kRatePromptFrom(2024, 1, 31);

// The seconds after its first open at which each onboarding step of an install first arrived, by
// step key. A journey holds a few (an install sends each of the steps once at most), kept in
// place rather than in a table of their own; read like a QHash of them (constFind, value,
// contains; an iterator's key() and value(), `*it` its seconds), in no order.
class StepTimes {
public:
    using Entry = std::pair<QString, double>;
    class const_iterator {
    public:
        explicit const_iterator(const Entry *at = nullptr) : m_at(at) {}
        const QString &key() const { return m_at->first; }
        double value() const { return m_at->second; }
        double operator*() const { return m_at->second; }
        const_iterator &operator++()
        {
            ++m_at;
            return *this;
        }
        bool operator==(const const_iterator &o) const { return m_at == o.m_at; }
        bool operator!=(const const_iterator &o) const { return m_at != o.m_at; }

    private:
        const Entry *m_at;
    };
    const_iterator constBegin() const { return const_iterator(m_entries.constData()); }
    const_iterator constEnd() const { return const_iterator(m_entries.constData() + m_entries.size()); }
    const_iterator begin() const { return constBegin(); }
    const_iterator end() const { return constEnd(); }
    const_iterator constFind(const QString &key) const
    {
        for (const Entry &e : m_entries)
            if (e.first == key)
                return const_iterator(&e);
        return constEnd();
    }
    const_iterator find(const QString &key) const { return constFind(key); }
    bool contains(const QString &key) const { return constFind(key) != constEnd(); }
    double value(const QString &key, double otherwise = 0) const
    {
        const auto it = constFind(key);
        return it != constEnd() ? *it : otherwise;
    }
    // Sets the step's seconds (adds the step when it has none).
    void insert(const QString &key, double at)
    {
        for (Entry &e : m_entries)
            if (e.first == key) {
                e.second = at;
                return;
            }
        m_entries.append({key, at});
    }
    // Sets the step's seconds when it has none or later ones (one look through the steps).
    void insertEarliest(const QString &key, double at)
    {
        for (Entry &e : m_entries)
            if (e.first == key) {
                e.second = std::min(e.second, at);
                return;
            }
        m_entries.append({key, at});
    }
    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }

private:
    QVarLengthArray<Entry, 5> m_entries;
};

// The milestones of an install's journey.
enum class Milestone { started, completed, paywall, trial, paid, refunded };

// An install as its arrived events tell it: the seconds after its first open at which each
// milestone and each onboarding step first arrived, its sessions and what it paid.
struct Journey {
    std::optional<double> startedAt, completedAt, paywallAt, trialAt, paidAt, refundedAt;
    StepTimes stepAt;               // by step key
    QString firstPaywall;           // the "paywall" prop of its first paywall view
    int sessions = 0;               // the app opening
    qint64 cents = 0;               // purchases and refunds
    std::optional<double> at(Milestone m) const;
    bool reached(Milestone m) const { return at(m).has_value(); }
};
// The seconds from an install's first open to one of its events.
double secondsAfterFirstOpen(const Install &install, const Event &event);
Journey journeyOf(const Install &install, const QList<Event> &events);
// The journey of the install's events up to `today` at `nowSecondOfDay` (journeyOf() of its
// eventsOf(), counted as they are made rather than from a list).
Journey journeyOf(const Install &install, const QDate &today, int nowSecondOfDay, EventSet events = EventSet::all);

// The multiplier of a sampled app's counts (1 for an app that keeps every install).
double sampleScale(const AppShape &app);

// Every install of the filter's period (first opened on one of its days up to today) that passes
// its filters, in day order, with its arrived events and their journey. `installsOfDay`, when
// given, receives every day's installs as installsOn() made them (for a caller that looks at some
// again).
// With EventSet::milestones the events are those of the milestones alone (the journey then
// counts no sessions), for a caller that counts nothing else.
using PeriodVisitor = std::function<void(const Install &, const QList<Event> &, const Journey &)>;
void forEachPeriodInstall(const AppShape &app, const Filter &filter, const QDate &today, int nowSecondOfDay, const PeriodVisitor &visit,
                          QHash<qint64, QList<Install>> *installsOfDay = nullptr, EventSet events = EventSet::all);

// The same for a caller that reads the journeys alone: each install of the period that passes the
// filters, with the journey of its milestones (no sessions counted), in day order.
using PeriodJourneyVisitor = std::function<void(const Install &, const Journey &)>;
void forEachPeriodJourney(const AppShape &app, const Filter &filter, const QDate &today, int nowSecondOfDay, const PeriodJourneyVisitor &visit,
                          QHash<qint64, QList<Install>> *installsOfDay = nullptr);

// The installs of a day (installsOn() of it) with the journeys of their milestones, in the same
// order: what forEachPeriodJourney() counts of that day. Worked out once per app and day and
// kept for the routes that count the day again, as long as it reads the same: later the same
// day until the next install of it opens or the next milestone of one arrives (at a fixed today,
// all day). The apps' journeys kept are bounded (the least recently read day goes first).
struct DayJourneys {
    QList<Install> installs;
    QList<Journey> journeys;
};
std::shared_ptr<const DayJourneys> dayJourneys(const AppShape &app, const QDate &day, const QDate &today, int nowSecondOfDay);

// An install and its journey (of its milestones: no sessions counted).
struct CountedInstall {
    Install install;
    Journey journey;
};
QList<CountedInstall> periodInstalls(const AppShape &app, const Filter &filter, const QDate &today, int nowSecondOfDay);

// A conversion window: the installs at least `days` days old and those of them whose milestone
// arrived within `days` days of their first open.
struct WindowFigures {
    int days = 0;
    qint64 eligible = 0;
    qint64 converted = 0;
};
bool eligibleForWindow(const Install &install, int days, const QDate &today);
bool convertedWithin(const Journey &journey, Milestone milestone, int days);
// Adds one install to a window's figures.
void countInWindow(WindowFigures &window, const Install &install, const Journey &journey, Milestone milestone, const QDate &today);
// A window as the reports answer it: "days", "eligible" (its "count" scaled by `scale` and its
// "installs"), the converters' "count" and "installs" and their "rate" when any are eligible.
QJsonObject windowFiguresJson(const WindowFigures &window, double scale);

// The windows of the home summary's rates: a trial within 3 days of the first open, paid within 14.
inline constexpr int kSummaryTrialDays = 3;
inline constexpr int kSummaryPaidDays = 14;
// The windows of the funnel's and the paywall report's fair figures (they count the same installs):
// a trial within 7 days of the first open, paid within 30.
inline constexpr int kFunnelTrialDays = 7;
inline constexpr int kFunnelPaidDays = 30;

// The analytics home's figures of an app over a period, with the instant of its last event.
struct Summary {
    double count = 0;      // scaled up by the sample rate
    qint64 installs = 0;
    std::optional<double> completionRate;
    std::optional<double> trialRate;
    std::optional<double> paidRate;
    double trialEligible = 0;
    double paidEligible = 0;
    std::optional<QString> lastReceivedAt;
};
Summary summarize(const AppShape &app, const Filter &filter, const QDate &today, int nowSecondOfDay);

// The days a report of the filter's period spans, every route alike (a daily series, a headline,
// markers): the period's days up to today, from the app's first day of data (an app turned on
// within the period has no days before it) to the last on which its events arrive (the day its
// collection ended, paused or stopped). A stretch it was off between the two holds nothing and
// stays among the days. None when the period lies wholly outside its collection.
struct ReportDays {
    QDate first;
    QDate last;
    int count() const { return int(first.daysTo(last)) + 1; }
    bool holds(const QDate &day) const { return day >= first && day <= last; }
};
std::optional<ReportDays> reportDaysOf(const AppShape &app, const Filter &filter, const QDate &today);
// The days of the period before it (as many days, ending the day before it starts), by the same
// rule: what a headline compares the period with is that period's own report.
std::optional<ReportDays> previousReportDaysOf(const AppShape &app, const Filter &filter, const QDate &today);

// The last day an app's events arrive when its collection ended (paused, stopped or turned
// off); none while it collects.
std::optional<QDate> collectionEndOf(const AppShape &app);
// When its collection began (the moment analytics was first turned on), and that day; none when
// it holds the whole history.
std::optional<QDateTime> collectionStartOf(const AppShape &app);
std::optional<QDate> collectionFirstDayOf(const AppShape &app);

} // namespace standin::analytics
