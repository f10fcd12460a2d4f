#include "routes/AnalyticsSimulator.h"

#include "routes/AnalyticsEventWalk.h"
#include "routes/AnalyticsModel.h"  // the onboarding steps the events carry
#include "routes/AppReleases.h"
#include "routes/RequestChecks.h"

#include <QMap>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace standin::analytics {

using eventwalk::EventKind;
using eventwalk::kLaterReturnDays;
using eventwalk::mix;
using eventwalk::Rng;
using eventwalk::walkEventsOf;

namespace {

const QStringList kCountries = {"us", "us", "us", "gb", "de", "de", "fr", "jp", "br", "ca", "in", "au"};
const QStringList kLocales = {"en_US", "en_GB", "de_DE", "fr_FR", "ja_JP", "pt_BR", "en_CA", "hi_IN", "en_AU"};
const QStringList kAppleDevices = {"iPhone15,2", "iPhone14,5", "iPhone13,1", "iPad13,4"};
const QStringList kAndroidDevices = {"Pixel 8", "Pixel 6a", "SM-S911B", "SM-A546B"};
const QStringList kMacDevices = {"Mac14,2", "MacBookPro18,3"};
const QStringList kPlans = {"free", "free", "free", "plus", "pro"};
const QStringList kSources = {"organic", "organic", "search_ads", "referral"};

QString simulatorPlatformOf(const AppShape &app, Rng &rng)
{
    // An app installs from its own store alone: an App Store app on iPhones and iPads, a Mac App
    // Store app on Macs, a Google Play app on Android. One whose store is not known reads as an
    // App Store app, as its header does. The draw stays, so the rest of each install is as it was.
    (void)rng.unit();
    if (app.platform == QLatin1String("android") || app.platform == QLatin1String("mac"))
        return app.platform;
    return QStringLiteral("ios");
}

// Growth is counted from one fixed day rather than from today, so that a day of the history reads
// the same whatever today is (a view saved today shows the same past later).
const QDate kSimulatorEpoch(2024, 3, 10);

// Days from `day` back to the fixed day (negative after it).
qint64 daysBeforeEpoch(const QDate &day)
{
    return day.daysTo(kSimulatorEpoch);
}

int installsPerDay(qint64 inboxId, const QDate &day)
{
    const quint64 seed = mix(quint64(inboxId) * 7919);
    const int base = 12 + int(seed % 40);
    // Newer days see more: a steady climb up to the fixed day, levelling off after it.
    const double t = double(kHistoryDays - daysBeforeEpoch(day)) / kHistoryDays;
    const double growth = t <= 1.0 ? std::max(0.4, 1.0 + 0.6 * t) : 1.6 + 0.4 * (1.0 - std::exp(1.0 - t));
    const double weekday = day.dayOfWeek() >= 6 ? 1.25 : 1.0;
    const double wobble = 0.85 + 0.3 * double(mix(seed ^ quint64(day.toJulianDay())) % 1000) / 1000.0;
    return std::clamp(int(std::lround(base * growth * weekday * wobble)), 0, kInstallsPerDayLimit);
}

// Install ids: a block of kInstallIdBlock ids per app, one slot of kInstallsPerDayLimit per day of
// a cycle of kInstallIdDays days (longer than the history, so no two days of it share a slot).
constexpr qint64 kInstallIdDays = 1000;
constexpr qint64 kInstallIdBlock = kInstallIdDays * kInstallsPerDayLimit;
static_assert(kInstallIdDays > kHistoryDays);

qint64 installIdDaySlot(const QDate &day)
{
    return ((day.toJulianDay() % kInstallIdDays) + kInstallIdDays) % kInstallIdDays;
}

} // namespace

bool collectsAt(const Collection &collection, qint64 second)
{
    if (collection.isEmpty())
        return true;
    for (const CollectionSpan &span : collection)
        if (second >= span.from && (!span.until || second <= *span.until))
            return true;
    return false;
}

bool collectsOn(const Collection &collection, const QDate &day)
{
    if (collection.isEmpty())
        return true;
    const qint64 first = firstSecondOf(day), last = first + 86399;
    for (const CollectionSpan &span : collection)
        if (span.from <= last && (!span.until || *span.until >= first))
            return true;
    return false;
}

Collection collectionOfDays(const std::optional<QDate> &first, const std::optional<QDate> &last)
{
    if (!first && !last)
        return {};
    return {CollectionSpan{first ? firstSecondOf(*first) : std::numeric_limits<qint64>::min(),
                           last ? std::optional<qint64>(firstSecondOf(*last) + 86399) : std::nullopt}};
}

qint64 installIdOf(qint64 inboxId, const QDate &day, int number)
{
    return inboxId * kInstallIdBlock + installIdDaySlot(day) * kInstallsPerDayLimit + number;
}

std::optional<QDate> installDayOf(qint64 inboxId, qint64 installId, const QDate &today)
{
    if (installId < 0 || installId / kInstallIdBlock != inboxId)
        return std::nullopt;
    const qint64 slot = (installId % kInstallIdBlock) / kInstallsPerDayLimit;
    const QDate day = today.addDays(-((installIdDaySlot(today) - slot + kInstallIdDays) % kInstallIdDays));
    if (day.daysTo(today) >= kHistoryDays)
        return std::nullopt;
    return day;
}

const QStringList &sessionScreenNames()
{
    static const QStringList names = {QStringLiteral("trail_list"), QStringLiteral("trail_detail"), QStringLiteral("map"),
                                      QStringLiteral("record_trail"), QStringLiteral("settings"), QStringLiteral("profile"),
                                      QStringLiteral("search"), QStringLiteral("offline_maps"), QStringLiteral("share_sheet")};
    return names;
}

QString installIdText(const Install &in)
{
    const quint64 a = mix(quint64(in.id) * 31 + 7);
    const quint64 b = mix(a ^ 0x5bd1e995ULL);
    const QString hex = QStringLiteral("%1%2").arg(a, 16, 16, QLatin1Char('0')).arg(b, 16, 16, QLatin1Char('0'));
    return hex.left(8) + '-' + hex.mid(8, 4) + "-4" + hex.mid(13, 3) + '-' + hex.mid(16, 4) + '-' + hex.mid(20, 12);
}

QList<Release> releasesUpTo(const AppShape &app, const QDate &today)
{
    // Every release whose installs the history can hold: from the one current on its first day.
    QList<Release> out;
    for (const AppRelease &r : appReleases(app.name, today.addDays(1 - kHistoryDays), today))
        out.append({sdkVersionText(r.version), r.day});
    return out;
}

QStringList releaseVersions(const AppShape &app, const QDate &today)
{
    QStringList out;
    for (const Release &r : releasesUpTo(app, today))
        out << r.version;
    return out;
}

bool openedBy(const Install &in, const QDate &today, int nowSecondOfDay)
{
    return in.day != today || in.secondOfDay <= nowSecondOfDay;
}

bool arrivedBy(const Install &in, int dayOffset, int secondOfDay, const QDate &today, int nowSecondOfDay)
{
    const QDate day = in.day.addDays(dayOffset);
    if (day > today || (day == today && secondOfDay > nowSecondOfDay))
        return false;
    return in.receivedWhile.isEmpty() || collectsAt(in.receivedWhile, firstSecondOf(day) + secondOfDay);
}

QList<Install> installsOn(const AppShape &app, const QDate &day, const QDate &today, int nowSecondOfDay)
{
    QList<Install> out;
    if (app.noEvents || day > today || day.daysTo(today) >= kHistoryDays)
        return out;
    if (!collectsOn(app.collection, day))
        return out;
    // What the app's collection bounds: the first opens it took in, and, for an install it took
    // in before it ended or paused, the events that came within it.
    const qint64 dayStart = firstSecondOf(day);
    const bool bounded = !app.collection.isEmpty();
    const CollectionSpan *lastSpan = bounded ? &app.collection.last() : nullptr;
    const int n = installsPerDay(app.inboxId, day);
    // The texts installs share are made once, not once an install: the day's version (a new
    // install opens the app's release current that day), and (for every day) the systems and the
    // pairs of user properties.
    const AppRelease currentRelease = appReleaseOn(app.name, day);
    const QString current = sdkVersionText(currentRelease.version);
    const bool currentPrompts = currentRelease.day >= kRatePromptFrom;
    static const auto systems = [](const QString &pattern, int first, int count) {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out.append(pattern.arg(first + i));
        return out;
    };
    static const QStringList androidSystems = systems(QStringLiteral("Android %1"), 12, 3);
    static const QStringList macSystems = systems(QStringLiteral("macOS 14.%1"), 0, 4);
    static const QStringList appleSystems = systems(QStringLiteral("iOS 17.%1"), 0, 5);
    static const QList<QHash<QString, QString>> userProps = [] {
        QList<QHash<QString, QString>> out;
        for (const QString &plan : kPlans)
            for (const QString &source : kSources)
                out.append({{QStringLiteral("plan"), plan}, {QStringLiteral("source"), source}});
        return out;
    }();
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        Rng rng{mix(quint64(app.inboxId) * 1000003ULL + quint64(day.toJulianDay()) * 977ULL + quint64(i))};
        Install in;
        in.id = installIdOf(app.inboxId, day, i);
        in.day = day;
        in.secondOfDay = rng.below(86400);
        if (!openedBy(in, today, nowSecondOfDay) || (bounded && !collectsAt(app.collection, dayStart + in.secondOfDay)))
            continue;
        // The sample rate keeps a stable share of installs.
        if (app.sampleRate < 1.0 && double(mix(quint64(in.id)) % 10000) / 10000.0 >= app.sampleRate)
            continue;
        in.platform = simulatorPlatformOf(app, rng);
        // What the store ships that day: the release current then.
        in.version = current;
        in.country = rng.pick(kCountries);
        in.locale = rng.pick(kLocales);
        const bool android = in.platform == QLatin1String("android");
        const bool mac = in.platform == QLatin1String("mac");
        const QStringList &devices = android ? kAndroidDevices : mac ? kMacDevices : kAppleDevices;
        in.device = rng.pick(devices);
        in.os = rng.pick(android ? androidSystems : mac ? macSystems : appleSystems);
        in.experiment = QStringLiteral("paywall_copy");
        in.variant = rng.unit() < 0.5 ? QStringLiteral("control") : QStringLiteral("benefits");
        const int plan = rng.below(int(kPlans.size()));
        in.userProps = userProps[plan * kSources.size() + rng.below(int(kSources.size()))];
        if (rng.unit() < 0.3)
            in.userId = QString(QStringLiteral("user-") + QString::number(in.id % 100000));
        in.debug = rng.unit() < 0.02;
        in.sessions = 1 + rng.below(8);
        in.completedOnboarding = rng.unit() < 0.62;
        // Those who never finish it leave at some stage of it, some before it starts.
        in.onboardingReached = in.completedOnboarding ? 4 : int(mix(quint64(in.id) ^ 0x6f6e626fULL) % 5);
        in.ratePrompt = currentPrompts && !android;
        const double trialChance = in.variant == QLatin1String("benefits") ? 0.24 : 0.18;
        if (in.completedOnboarding && rng.unit() < trialChance)
            in.trialDay = rng.below(3);
        if (in.trialDay && rng.unit() < 0.45)
            in.paidDay = *in.trialDay + 7;
        in.refunded = in.paidDay && rng.unit() < 0.05;
        in.rejected = rng.unit() < 0.03 ? 1 : 0;
        // Some keep coming back after the first two weeks.
        if (rng.unit() < 0.18)
            in.laterReturns = 1 + rng.below(int(std::size(kLaterReturnDays)));
        in.sessions += in.laterReturns;
        // Some come back twice on the first days they return.
        if (in.sessions > 1 && rng.unit() < 0.5)
            in.secondSessions = 1 + rng.below(std::min(in.sessions - 1, 3));
        in.sessions += in.secondSessions;
        if (bounded && (lastSpan->until || dayStart + in.secondOfDay < lastSpan->from))
            in.receivedWhile = app.collection;
        if (!app.erased.isEmpty() && app.erased.contains(installIdText(in)))
            continue;
        out.append(std::move(in));
    }
    return out;
}

namespace eventwalk {

const EventKinds &eventKinds()
{
    static const EventKinds kinds = [] {
        const auto prop = [](const char *key, const QString &value) { return Props{{QString::fromLatin1(key), value}}; };
        const Props annual = prop("plan", QStringLiteral("annual"));
        const QString onboarding = QStringLiteral("onboarding"), onboardingV2 = QStringLiteral("onboarding_v2");
        const Props notifications{{QStringLiteral("permission"), QStringLiteral("notifications")}};
        Props granted = notifications, denied = notifications;
        granted.insert(QStringLiteral("result"), QStringLiteral("granted"));
        denied.insert(QStringLiteral("result"), QStringLiteral("denied"));
        const auto kind = [](const char *name, const Props &props = {}, MilestoneEvent milestone = MilestoneEvent::none, const QString &read = {}) {
            return EventKind{QString::fromLatin1(name), props, milestone, read};
        };
        EventKinds k;
        k.appOpen = kind("app_open");
        k.appBackground = kind("app_background");
        k.onboardingStart = kind("onboarding_start", {}, MilestoneEvent::onboardingStart);
        k.onboardingComplete = kind("onboarding_complete", {}, MilestoneEvent::onboardingComplete);
        k.onboardingSkip = kind("onboarding_skip");
        k.home = kind("screen_view", prop("screen", QStringLiteral("home")));
        k.paywall = kind("paywall_view", prop("paywall", onboarding), MilestoneEvent::paywallView, onboarding);
        k.paywallV2 = kind("paywall_view", prop("paywall", onboardingV2), MilestoneEvent::paywallView, onboardingV2);
        k.granted = kind("permission_result", granted);
        k.denied = kind("permission_result", denied);
        k.trialStart = kind("trial_start", annual, MilestoneEvent::trialStart);
        k.purchase = kind("purchase", annual, MilestoneEvent::purchase);
        k.refund = kind("refund", {}, MilestoneEvent::refund);
        k.shareToMessages = kind("share_trail", prop("target", QStringLiteral("messages")));
        k.shareToMail = kind("share_trail", prop("target", QStringLiteral("mail")));
        // The step keys read from characters kept for good, so that the journeys (which hold one
        // per step) copy and drop them without counting references.
        static const std::vector<std::u16string> stepKeys = [] {
            std::vector<std::u16string> out;
            for (const OnboardingStep &step : onboardingSteps())
                out.push_back(QString::fromLatin1(step.key).toStdU16String());
            return out;
        }();
        for (const std::u16string &chars : stepKeys) {
            const QString key = QString::fromRawData(reinterpret_cast<const QChar *>(chars.data()), qsizetype(chars.size()));
            k.steps.append(kind("onboarding_step", prop("step", key), MilestoneEvent::onboardingStep, key));
        }
        for (const QString &name : sessionScreenNames())
            k.screens.append(kind("screen_view", prop("screen", name)));
        return k;
    }();
    return kinds;
}

} // namespace eventwalk

void visitEventsOf(const Install &in, const QDate &today, int nowSecondOfDay, EventSet set, const EventVisitor &visit)
{
    walkEventsOf(in, today, nowSecondOfDay, set,
                 [&visit](const EventKind &kind, int dayOffset, int second, std::optional<qint64> cents) { visit(kind.name, dayOffset, second, kind.props, cents); });
}

QList<Event> eventsOf(const Install &in, const QDate &today, int nowSecondOfDay, EventSet set)
{
    QList<Event> out;
    out.reserve(set == EventSet::all ? 14 + 4 * in.sessions : 12);
    visitEventsOf(in, today, nowSecondOfDay, set,
                  [&out](const QString &name, int dayOffset, int second, const QHash<QString, QString> &props, std::optional<qint64> cents) {
                      out.append(Event{name, dayOffset, second, props, cents});
                  });
    return out;
}

Filter Filter::fromQuery(const QHash<QString, QString> &query, const QDate &today, int defaultDays)
{
    Filter f;
    const QDate from = QDate::fromString(query.value(QStringLiteral("from")), QStringLiteral("yyyy-MM-dd"));
    const QDate to = QDate::fromString(query.value(QStringLiteral("to")), QStringLiteral("yyyy-MM-dd"));
    f.to = to.isValid() ? to : today;
    f.from = from.isValid() ? from : f.to.addDays(1 - defaultDays);
    // Each item reads as the reports' gate checked it: a platform or a country code in lower case
    // ("US" is "us"), every other value trimmed (" 6.9.0" is "6.9.0"); one that is empty then is
    // no filter.
    auto item = [&](const char *name, standin::Asked kind = standin::Asked::filterValue) -> std::optional<QString> {
        const QString v = standin::askedSpelling(kind, query.value(QString::fromLatin1(name)));
        return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
    };
    f.version = item("version");
    f.platform = item("platform", standin::Asked::storePlatform);
    f.country = item("country", standin::Asked::country);
    f.experiment = item("experiment");
    f.variant = item("variant");
    f.uprop = item("uprop");
    f.uval = item("uval");
    f.did = item("did");
    f.didnt = item("didnt");
    return f;
}

QHash<QString, QString> Filter::periodErrors(const QHash<QString, QString> &query, const QDate &today)
{
    QHash<QString, QString> errors;
    const QDate first = today.addDays(1 - kHistoryDays);
    const QDate last = today.addDays(1);
    const QString within = QStringLiteral("Choose days from %1 to %2.").arg(first.toString(Qt::ISODate), today.toString(Qt::ISODate));
    QDate from, to;
    for (const char *key : {"from", "to"}) {
        const QString name = QString::fromLatin1(key);
        if (!query.contains(name))
            continue;
        const QDate day = QDate::fromString(query.value(name), QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid())
            errors.insert(name, QStringLiteral("Enter a day as yyyy-mm-dd."));
        else if (day < first || day > last)
            errors.insert(name, within);
        (name == QLatin1String("from") ? from : to) = day;
    }
    if (errors.isEmpty() && from.isValid() && to.isValid() && from > to)
        errors.insert(QStringLiteral("to"), QStringLiteral("The period ends before it starts."));
    return errors;
}

bool Filter::matches(const Install &in, const QDate &today, int nowSecondOfDay) const
{
    // Debug builds never count in the reports (only Live and the installs show them).
    if (in.debug)
        return false;
    if (in.day < from || in.day > to)
        return false;
    if ((version && in.version != *version) || (platform && in.platform != *platform) || (country && in.country != *country))
        return false;
    if (experiment && (in.experiment != *experiment || (variant && in.variant != *variant)))
        return false;
    if (uprop && (!in.userProps.contains(*uprop) || (uval && in.userProps.value(*uprop) != *uval)))
        return false;
    if (did || didnt) {
        const QString wanted = did ? *did : *didnt;
        bool happened = false;
        for (const Event &e : eventsOf(in, today, nowSecondOfDay))
            if (e.name == wanted) {
                happened = true;
                break;
            }
        if (happened != bool(did))
            return false;
    }
    return true;
}

namespace {

// Whether an install sends anything `k` days after its install day: one of the days eventsOf()
// gives its events on.
bool sendsOnDay(const Install &in, int k)
{
    if (k == 0)
        return true;
    const int firstWeeks = in.sessions - in.laterReturns - in.secondSessions;
    if (k % 2 == 0 && k / 2 < firstWeeks)
        return true;
    for (int r = 0; r < in.laterReturns; ++r)
        if (kLaterReturnDays[r] == k)
            return true;
    if (in.trialDay && *in.trialDay == k)
        return true;
    return in.paidDay && (*in.paidDay == k || (in.refunded && *in.paidDay + 3 == k));
}

// The days after its install day on which any install may send (sendsOnDay() of some install):
// the first day, a trial on one of the first three, a session every other day of the first two
// weeks, a purchase a week after the trial and a refund three days after that, the later returns.
constexpr int kEventDayOffsets[] = {0, 1, 2, 4, 6, 7, 8, 9, 10, 11, 12, 14, 21, 30, 44};

} // namespace

std::optional<QDateTime> lastEventAt(const AppShape &app, const QDate &today, int nowSecondOfDay)
{
    return lastEventAt(app, today, nowSecondOfDay, [&](const QDate &day) { return installsOn(app, day, today, nowSecondOfDay); });
}

std::optional<QDateTime> lastEventAt(const AppShape &app, const QDate &today, int nowSecondOfDay,
                                     const std::function<QList<Install>(const QDate &)> &installsOfDay)
{
    if (app.noEvents)
        return std::nullopt;
    // From the newest day back: the first day on which anything arrived holds the last event.
    // What arrives on a day comes from the installs of the few days an event's distance before
    // it, so each day looks at those alone; each day's installs are worked out once.
    const QDate oldest = today.addDays(1 - kHistoryDays);
    QHash<qint64, QList<Install>> installsByDay;
    for (QDate day = today; day >= oldest; day = day.addDays(-1)) {
        std::optional<int> last;
        for (const int k : kEventDayOffsets) {
            const QDate installDay = day.addDays(-k);
            if (installDay < oldest)
                break;
            auto installs = installsByDay.find(installDay.toJulianDay());
            if (installs == installsByDay.end())
                installs = installsByDay.insert(installDay.toJulianDay(), installsOfDay(installDay));
            const auto latest = [&last, k](const EventKind &, int dayOffset, int second, std::optional<qint64>) {
                if (dayOffset == k && (!last || second > *last))
                    last = second;
            };
            for (const Install &in : std::as_const(*installs))
                if (sendsOnDay(in, k))
                    walkEventsOf(in, today, nowSecondOfDay, EventSet::all, latest);
        }
        if (last)
            return QDateTime(day, QTime(0, 0).addSecs(*last), Qt::UTC);
    }
    return std::nullopt;
}

Options optionsFor(const AppShape &app, const Filter &filter, const QDate &today, int nowSecondOfDay)
{
    // Collected installs per value.
    QMap<QString, qint64> versions, platforms, countries;
    QMap<QString, QMap<QString, qint64>> arms, props;
    QSet<QString> events;
    const double scale = sampleScale(app);
    // Options list every value of the period, whatever the other filters say.
    Filter period;
    period.from = filter.from;
    period.to = filter.to;
    int seenForEvents = 0;
    for (QDate day = filter.from; day <= filter.to; day = day.addDays(1)) {
        for (const Install &in : installsOn(app, day, today, nowSecondOfDay)) {
            if (in.debug)
                continue;  // never counted in the reports
            versions[in.version] += 1;
            platforms[in.platform] += 1;
            countries[in.country] += 1;
            arms[in.experiment][in.variant] += 1;
            for (auto it = in.userProps.constBegin(); it != in.userProps.constEnd(); ++it)
                props[it.key()][it.value()] += 1;
            // Event names: a sample of installs shows every name in use.
            if (seenForEvents < 60) {
                ++seenForEvents;
                for (const Event &e : eventsOf(in, today, nowSecondOfDay))
                    events.insert(e.name);
            }
        }
    }
    auto sorted = [scale](const QMap<QString, qint64> &m) {
        QList<OptionCount> out;
        for (auto it = m.constBegin(); it != m.constEnd(); ++it)
            out.append({it.key(), double(it.value()) * scale, it.value()});
        std::stable_sort(out.begin(), out.end(), [](const OptionCount &a, const OptionCount &b) { return a.count > b.count; });
        return out;
    };
    Options o;
    o.versions = sorted(versions);
    o.platforms = sorted(platforms);
    o.countries = sorted(countries);
    for (auto it = arms.constBegin(); it != arms.constEnd(); ++it)
        o.experiments.append({it.key(), sorted(it.value())});
    for (auto it = props.constBegin(); it != props.constEnd(); ++it)
        o.userProps.append({it.key(), sorted(it.value())});
    o.events = QStringList(events.begin(), events.end());
    o.events.sort();
    return o;
}

} // namespace standin::analytics
