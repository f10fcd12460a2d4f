#pragma once
// How the simulator makes an install's events, for the units that count them as they are made
// (the simulator's own event lists and last event, the model's journeys of a day): every kind of
// event it sends, made once, and the walk through an install's events in the order they happen.
#include "routes/AnalyticsSimulator.h"

#include <QVarLengthArray>

#include <algorithm>
#include <limits>
#include <optional>

namespace standin::analytics::eventwalk {

// A small stable mixer (splitmix64) so every value depends only on its inputs.
inline quint64 mix(quint64 x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

struct Rng {
    quint64 state;
    quint64 next() { return state = mix(state); }
    double unit() { return double(next() >> 11) / double(1ULL << 53); }
    int below(int n) { return int(next() % quint64(n)); }
    template <class T>
    const T &pick(const QList<T> &list) { return list[below(int(list.size()))]; }
};

// The days after the install of the returns past the first two weeks.
inline constexpr int kLaterReturnDays[] = {21, 30, 44};

using Props = QHash<QString, QString>;

// The milestone an event is, as a counter of milestones tells them apart (rather than by name).
enum class MilestoneEvent : quint8 { none, onboardingStart, onboardingStep, onboardingComplete, paywallView, trialStart, purchase, refund };

// One kind of event the installs send: its name and props (shared by every event of the kind:
// implicitly shared, instead of each event building a table of its own, which was most of the
// cost of simulating them), and the milestone it is with the prop a counter of milestones reads.
struct EventKind {
    QString name;
    Props props;
    MilestoneEvent milestone = MilestoneEvent::none;
    QString prop;  // the step of an onboarding step, the paywall of a paywall view
};

// Every kind of event the simulator sends, made once (eventKinds()).
struct EventKinds {
    EventKind appOpen, appBackground, onboardingStart, onboardingComplete, onboardingSkip, home, paywall, paywallV2, granted, denied, trialStart,
        purchase, refund, shareToMessages, shareToMail;
    QList<EventKind> steps, screens;  // by step (onboardingSteps()) and by screen (sessionScreenNames())
};

const EventKinds &eventKinds();

// An install's events up to `today` at `nowSecondOfDay`, in order, each handed to
// `visit(kind, dayOffset, secondOfDay, cents)`: what visitEventsOf() gives, what the last event
// is looked for in and what a day's journeys are counted from. Compiled in one piece with its
// helpers and the visitor (at the stand-in's -O1 each would otherwise stay a call of its own).
template <class Visit>
[[gnu::flatten]] inline void walkEventsOf(const Install &in, const QDate &today, int nowSecondOfDay, EventSet set, Visit &&visit)
{
    const EventKinds &k = eventKinds();
    Rng rng{mix(quint64(in.id) ^ 0xabcdefULL)};
    // An event at `second` of the day `dayOffset` days after the install, when it has happened and
    // arrived (arrivedBy(): nothing that came outside the app's collection), told by the days from
    // the install to today and to the collection's end, and by the collection's stretches.
    const qint64 toToday = in.day.daysTo(today);
    const Collection &within = in.receivedWhile;
    const qint64 installDay = firstSecondOf(in.day);
    const qint64 toLast = !within.isEmpty() && within.last().until ? (*within.last().until - installDay) / 86400 : std::numeric_limits<qint64>::max();
    auto at = [&](const EventKind &kind, int dayOffset, int second, std::optional<qint64> cents = std::nullopt) {
        if (dayOffset <= toLast && (dayOffset < toToday || (dayOffset == toToday && second <= nowSecondOfDay))
            && (within.isEmpty() || collectsAt(within, installDay + qint64(dayOffset) * 86400 + second)))
            visit(kind, dayOffset, second, cents);
    };
    // An event of no milestone (the app opening and going to the background, screens, shares, a
    // permission, a skip): left out of EventSet::milestones. Its arguments are worked out either
    // way, so that every other event comes at the same time.
    const bool everything = set == EventSet::all;
    auto other = [&](const EventKind &kind, int dayOffset, int second) {
        if (everything)
            at(kind, dayOffset, second);
    };
    // The first session: one event after the other from the first open.
    int second = in.secondOfDay;
    auto next = [&](const EventKind &kind, int gap) {
        second = std::min(86399, second + gap);
        at(kind, 0, second);
    };
    auto nextOther = [&](const EventKind &kind, int gap) {
        second = std::min(86399, second + gap);
        other(kind, 0, second);
    };
    nextOther(k.appOpen, 0);
    if (in.onboardingReached >= 1)
        next(k.onboardingStart, 5);
    // The steps come in three stages: the welcome; the goal, then the plan in the benefits arm;
    // signing up, then the rating prompt where the release shows it.
    const bool shown[] = {true, true, in.variant == QLatin1String("benefits"), true, in.ratePrompt};
    const int stageOf[] = {1, 2, 2, 3, 3};
    for (qsizetype step = 0; step < k.steps.size(); ++step)
        if (shown[step] && in.onboardingReached > stageOf[step])
            next(k.steps[step], 20);
    if (in.completedOnboarding)
        next(k.onboardingComplete, 30);
    else if (in.onboardingReached >= 1)
        nextOther(k.onboardingSkip, 30);
    nextOther(k.home, 10);
    if (in.completedOnboarding)
        next(in.id % 7 == 0 ? k.paywallV2 : k.paywall, 15);  // every seventh sees the new design
    nextOther(rng.unit() < 0.6 ? k.granted : k.denied, 8);
    if (in.trialDay == 0)
        next(k.trialStart, 40);
    // Most first sessions end with the app going to the background; the others are cut short.
    if (rng.unit() < 0.9)
        nextOther(k.appBackground, 60 + rng.below(240));
    // A later trial, the purchase and a refund come while the app is open: in that day's return
    // session, just after the app opened (before its first screen), or in a short session of
    // their own on a day without one. Every session starts with the app opening. In day order, so
    // that the events stay in the order they happen (what a later today adds comes last).
    struct WhileOpen {
        const EventKind *kind;
        int dayOffset;
        int second;
        std::optional<qint64> cents;
    };
    QVarLengthArray<WhileOpen, 3> whileOpen;
    if (in.trialDay && *in.trialDay > 0)
        whileOpen.append({&k.trialStart, *in.trialDay, (in.secondOfDay + 40) % 86400, std::nullopt});
    if (in.paidDay)
        whileOpen.append({&k.purchase, *in.paidDay, (in.secondOfDay + 60) % 86400, 3999});
    if (in.refunded)
        whileOpen.append({&k.refund, *in.paidDay + 3, (in.secondOfDay + 90) % 86400, -3999});
    qsizetype pending = 0;
    // The ones of the days before `dayOffset`, each in a session of its own.
    const auto openFor = [&](int dayOffset) {
        for (; pending < whileOpen.size() && whileOpen[pending].dayOffset < dayOffset; ++pending) {
            const WhileOpen &w = whileOpen[pending];
            other(k.appOpen, w.dayOffset, std::max(0, w.second - 30));
            at(*w.kind, w.dayOffset, w.second, w.cents);
            other(k.appBackground, w.dayOffset, std::min(86399, w.second + 45));
        }
    };
    // The returns: a session (open, a few screens, sometimes a share, background) on each return day,
    // a second one hours later on the first `secondSessions` of them. Each fits in its day.
    // Nothing of a day after the last one that arrives (today, or the day the app's collection
    // ended) is given, so the returns stop there; and with EventSet::milestones they stop once the
    // last trial, purchase or refund is given, as they give nothing else then. What they would
    // give is dropped either way, and nothing after them draws from `rng`.
    const qint64 lastArrival = std::min(toToday, toLast);
    const int firstWeeks = in.sessions - in.laterReturns - in.secondSessions;
    for (int s = 1; s < firstWeeks + in.laterReturns; ++s) {
        const int offset = s < firstWeeks ? s * 2 : kLaterReturnDays[s - firstWeeks];
        if ((!everything && pending == whileOpen.size()) || offset > lastArrival)
            break;
        openFor(offset);
        const bool twice = s <= in.secondSessions;
        int start = std::min((in.secondOfDay + rng.below(3600)) % 86400, twice ? 86400 - 6 * 3600 : 86400 - 1800);
        for (int visit = 0; visit < (twice ? 2 : 1); ++visit) {
            int t = start;
            other(k.appOpen, offset, t);
            if (visit == 0 && pending < whileOpen.size() && whileOpen[pending].dayOffset == offset) {
                const WhileOpen &w = whileOpen[pending++];
                at(*w.kind, offset, t + 10, w.cents);
            }
            for (int views = 1 + rng.below(3); views > 0; --views) {
                t += 20 + rng.below(90);
                other(k.screens[rng.below(int(k.screens.size()))], offset, t);
            }
            if (rng.unit() < 0.4) {
                t += 60 + rng.below(120);
                other(rng.unit() < 0.5 ? k.shareToMessages : k.shareToMail, offset, t);
            }
            t += 120 + rng.below(480);
            other(k.appBackground, offset, t);
            start = t + 3600 + rng.below(2 * 3600);
        }
    }
    openFor(std::numeric_limits<int>::max());
}

} // namespace standin::analytics::eventwalk
