#pragma once
// The stand-in's analytics data: a pure function of (inbox id, day) over the last 400 days. A
// past day reads the same whatever today is: today only bounds the history (its last 400 days)
// and cuts what has not happened yet.
// Every install has a platform, a version from the app's release history, a country, a locale,
// a device and OS, an experiment arm, user properties, sometimes a user id, a debug flag, its
// sessions and timed events (the standard onboarding, paywall, trial, purchase and refund
// events and a few custom ones), and the events the service rejected. A sample rate keeps a
// stable share of the installs. Every report filters installs with the one Filter below.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <optional>

namespace standin::analytics {

inline constexpr int kHistoryDays = 400;

// A stretch over which an app collected: from its first second to its last (none: it collects
// still), in seconds since the epoch (UTC).
struct CollectionSpan {
    qint64 from = std::numeric_limits<qint64>::min();
    std::optional<qint64> until;
    bool operator==(const CollectionSpan &) const = default;
};
// When an app collected: its stretches, oldest first and apart. Turning analytics off, pausing
// collection or stopping it ends one; turning it on again or resuming starts the next. What falls
// between two stretches or after the last one's end never arrives (no install opens then, no
// event comes), and the days between hold nothing. No stretch at all: the whole history.
using Collection = QList<CollectionSpan>;
// Whether the collection took in what came at `second` (seconds since the epoch).
bool collectsAt(const Collection &collection, qint64 second);
// Whether it took in anything of `day`: a stretch holds a moment of it.
bool collectsOn(const Collection &collection, const QDate &day);
// The first second of a day (UTC), in seconds since the epoch.
inline qint64 firstSecondOf(const QDate &day)
{
    return (day.toJulianDay() - 2440588) * 86400;
}
// One stretch of whole days: from the start of `first` (none: the whole history before it) to the
// end of `last` (none: it collects still); no stretch at all when neither is given.
Collection collectionOfDays(const std::optional<QDate> &first, const std::optional<QDate> &last);

struct Event {
    QString name;
    int dayOffset = 0;       // days after the install day
    int secondOfDay = 0;     // UTC
    QHash<QString, QString> props;
    std::optional<qint64> cents;  // purchases and refunds
};

struct Install {
    qint64 id = 0;           // installIdOf(inbox, day, its number that day)
    QDate day;               // first open
    int secondOfDay = 0;
    QString platform;        // ios, android, mac
    QString version;
    QString country;
    QString locale;
    QString device;
    QString os;
    QString experiment;      // one running experiment
    QString variant;         // its arm
    QHash<QString, QString> userProps;  // "plan", "source"
    std::optional<QString> userId;
    bool debug = false;
    int sessions = 1;        // every session, the later returns included
    int laterReturns = 0;    // sessions past the first two weeks (days 21, 30 and 44)
    int secondSessions = 0;  // return days with a second session later that day (counted in `sessions`)
    // Milestones (days after install; none when never reached): what the install is going to do,
    // which only eventsOf() reads. Every figure counts the events that arrived (AnalyticsModel.h).
    bool completedOnboarding = false;
    int onboardingReached = 0;  // of onboarding_start and its three stages of steps, how many it sent (4 when completed)
    bool ratePrompt = false;    // its release shows the rating prompt after sign-up
    std::optional<int> trialDay;
    std::optional<int> paidDay;
    bool refunded = false;
    int rejected = 0;        // events the service refused (malformed names)
    // The app's collection where it bounds what the install sends (it ends, or pauses, after the
    // install's first open): only what comes within it arrives. Empty: all of it arrives.
    Collection receivedWhile;
};

// The knobs of one analytics app.
struct AppShape {
    qint64 inboxId = 0;
    double sampleRate = 1.0;
    // When it collected: from the moment analytics was turned on (an app two days old), ended
    // where collection was paused, stopped or analytics turned off, again from where it was
    // turned on or resumed. No install opens and no event arrives outside it.
    Collection collection;
    bool noEvents = false;          // an app that never sent anything
    QSet<QString> erased;           // install ids (lower case) whose data the developer erased
    QString platform;               // the store of the tracked app ("ios", "android", "mac"; empty: unknown, read as "ios")
    QString name;                   // the tracked app's name: the one release history its installs run (routes/AppReleases.h)
};

// An install's id: the app's block of ids, the day's slot in a cycle longer than the history and
// the install's number that day. Unique within the app for up to kInstallsPerDayLimit installs a
// day, which the simulator never exceeds.
inline constexpr int kInstallsPerDayLimit = 10000;
qint64 installIdOf(qint64 inboxId, const QDate &day, int number);
// The day of the history an install id of the app names (none when it names no day of it).
std::optional<QDate> installDayOf(qint64 inboxId, qint64 installId, const QDate &today);
// The screens later sessions show (the first one shows "home").
const QStringList &sessionScreenNames();

// The full install id, uuid-shaped, from the install's number.
QString installIdText(const Install &install);

// The installs whose first open falls on `day` (today's only until `now`'s time of day).
QList<Install> installsOn(const AppShape &app, const QDate &day, const QDate &today, int nowSecondOfDay);
// Whether the install's first open has happened by `today` at `nowSecondOfDay`: installsOn()
// gives those alone (of a later `now`, the others of its day are what it adds).
bool openedBy(const Install &install, const QDate &today, int nowSecondOfDay);
// Whether an event of the install `dayOffset` days after its install day at `secondOfDay` has
// arrived by `today` at `nowSecondOfDay` (nothing that came outside the app's collection):
// eventsOf() gives those alone.
bool arrivedBy(const Install &install, int dayOffset, int secondOfDay, const QDate &today, int nowSecondOfDay);
// Which of an install's events eventsOf() gives: all of them, or only those of its milestones
// (onboarding_start, onboarding_step, onboarding_complete, paywall_view, trial_start, purchase
// and refund), for a caller that counts no sessions or screens (as every event's time is the same
// either way).
enum class EventSet { all, milestones };
// An install's events up to `today` at `nowSecondOfDay`.
QList<Event> eventsOf(const Install &install, const QDate &today, int nowSecondOfDay, EventSet set = EventSet::all);
// The same events, in the same order, handed one by one to `visit` instead of kept in a list
// (eventsOf() is this with a visitor that keeps them): for a caller that counts them once.
using EventVisitor = std::function<void(const QString &name, int dayOffset, int secondOfDay, const QHash<QString, QString> &props,
                                        std::optional<qint64> cents)>;
void visitEventsOf(const Install &install, const QDate &today, int nowSecondOfDay, EventSet set, const EventVisitor &visit);
// The app's releases out by `today` over the history, newest first, with the day each came out.
struct Release {
    QString version;
    QDate day;
};
// The app's one release history (appReleases(), routes/AppReleases.h), each version as the
// installs report it (sdkVersionText()).
QList<Release> releasesUpTo(const AppShape &app, const QDate &today);
QStringList releaseVersions(const AppShape &app, const QDate &today);  // newest first
// The instant of the last event the app received up to `today` at `nowSecondOfDay`, over its
// whole history (none when it never sent one).
std::optional<QDateTime> lastEventAt(const AppShape &app, const QDate &today, int nowSecondOfDay);
// The same, with the installs of a day (installsOn() of it) from `installsOfDay`, for a caller
// that has some at hand already.
std::optional<QDateTime> lastEventAt(const AppShape &app, const QDate &today, int nowSecondOfDay,
                                     const std::function<QList<Install>(const QDate &)> &installsOfDay);

// The period and filters of every report, as the client sends them.
struct Filter {
    QDate from;
    QDate to;
    std::optional<QString> version, platform, country, experiment, variant, uprop, uval, did, didnt;
    // Reads "from", "to" (else the `defaultDays` ending today) and the filter items.
    static Filter fromQuery(const QHash<QString, QString> &query, const QDate &today, int defaultDays);
    // Why a period the client asked for cannot be answered, by query key: an unreadable day, a
    // period that ends before it starts, or one that reaches beyond the simulated history (its
    // first day, up to a day past today for a client whose clock runs ahead). Empty when it can.
    static QHash<QString, QString> periodErrors(const QHash<QString, QString> &query, const QDate &today);
    bool matches(const Install &install, const QDate &today, int nowSecondOfDay) const;
};

// A value of the period with its count scaled up by the sample rate, as the reports count, and the
// collected installs behind it.
struct OptionCount {
    QString value;
    double count = 0;
    qint64 installs = 0;
};
struct Options {
    QList<OptionCount> versions, platforms, countries;
    QList<std::pair<QString, QList<OptionCount>>> experiments;
    QList<std::pair<QString, QList<OptionCount>>> userProps;
    QStringList events;
};
Options optionsFor(const AppShape &app, const Filter &filter, const QDate &today, int nowSecondOfDay);

} // namespace standin::analytics
