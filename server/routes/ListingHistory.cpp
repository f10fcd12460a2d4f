// The history of a tracked app's own listing and of its competitor's, as chains of changes on
// calendars of their own (ListingHistory.h).
//
// The app's own listing: a UK price change opens each cycle of 22 to 26 days (a price test between
// two prices), a new description follows three days later (a confounded pair), and a new subtitle
// (or short description) lands in the middle of the cycle, eight days or more from either (a
// window of its own); its releases come out on the days of its release history. Where a release
// would leave no change of a cycle a week of its own, the subtitle moves (and, where that is not
// enough, the description comes sooner), so that every cycle has one (listingHistoryOwnLayoutOf).
// Every second cycle, at the app's own phase, a new title comes on the day of the new description
// (so no day changes that would not change anyway): the store's title goes back and forth between
// two wordings of the app's name and a tagline, less often than the app releases.
// The store's morning check reads every listing at 06:00 and captures a release then; the other
// changes it captures during the check, at the app's own minutes past six, and a new description
// late in the morning, hours after it.
#include "routes/ListingHistory.h"

#include "routes/MadeUpCalendar.h"
#include "routes/StoreDay.h"
#include "routes/TrackedApps.h"

#include <algorithm>
#include <functional>
#include <iterator>

namespace standin {

namespace {

QString listingHistoryText(const Row &row, const char *key)
{
    return row.value(QLatin1String(key)).toString();
}

// A kind of listing change recurring on a calendar of the app's own: one cycle of `days` days
// after another from `first`, the change `offset` days into each.
struct ListingHistoryCycle {
    QDate first;
    int days;
};

ListingHistoryCycle listingHistoryCycleOf(const QString &name, const char16_t *what, int shortest, int longest)
{
    const int days = stableInt({name, what, u"cycle"}, shortest, longest);
    return ListingHistoryCycle{kMadeUpHistoryFrom.addDays(stableInt({name, what, u"cycle-start"}, 0, days - 1)), days};
}

ListingHistoryCycle listingHistoryOwnCycle(const QString &name)
{
    return listingHistoryCycleOf(name, u"own-listing", 22, 26);
}

ListingHistoryCycle listingHistoryRivalCycle(const QString &rival)
{
    return listingHistoryCycleOf(rival, u"rival-listing", 16, 20);
}

// Where a cycle of the app's own listing puts its new description and second line: days into it.
struct ListingHistoryOwnLayout {
    int description = 0;
    int secondLine = 0;
};

// The layout of cycle `n`: the description three days after the price change and the second line
// at the app's own offset, in the middle of the cycle, unless a release coming out then leaves no
// change of the cycle a week of its own on both sides (no other change of the app's listing in the
// seven days before it or the seven from it on, within the cycle): then the second line moves and,
// where that is not enough, the description comes a day or more sooner (on the price change's day
// at the soonest), the least it takes for one of them (the second line or the release) to have it.
// So every cycle holds a change whose impact over a week is its own, whatever day the app's
// releases fall on, beside the price change and description that confound each other.
ListingHistoryOwnLayout listingHistoryOwnLayoutOf(const QString &name, const ListingHistoryCycle &c, qint64 n)
{
    const ListingHistoryOwnLayout own{3, stableInt({name, u"second-line-offset"}, 11, c.days - 9)};
    const QDate start = c.first.addDays(n * c.days);
    QList<int> released;  // days into the cycle, after its price change
    for (const AppRelease &r : appReleases(name, start.addDays(1), start.addDays(c.days - 1)))
        if (const qint64 k = start.daysTo(r.day); k >= 1 && k < c.days)
            released.append(int(k));
    // A week of its own on both sides, clear of the cycle's price change and of the next one.
    const auto aWeekOfItsOwn = [&c](int x, const QList<int> &changes) {
        return x - 7 >= 1 && x + 6 < c.days && std::none_of(changes.cbegin(), changes.cend(), [x](int o) { return o != x && o >= x - 7 && o < x + 7; });
    };
    // The second line's days, nearest its own offset first.
    QList<int> secondLines{own.secondLine};
    for (int step = 1; step < c.days; ++step)
        secondLines << own.secondLine + step << own.secondLine - step;
    for (int description = own.description; description >= 0; --description) {
        if (released.contains(description))
            continue;
        for (const int secondLine : std::as_const(secondLines)) {
            if (secondLine <= description || secondLine >= c.days || released.contains(secondLine))
                continue;
            const QList<int> changes = released + QList<int>{description, secondLine};
            if (aWeekOfItsOwn(secondLine, changes) || std::any_of(released.cbegin(), released.cend(), [&](int r) { return aWeekOfItsOwn(r, changes); }))
                return ListingHistoryOwnLayout{description, secondLine};
        }
    }
    return own;
}

// When the morning check captured a change: during the check, at the app's own minutes past six,
// or late (read again later that morning, hours after it).
QTime listingHistoryCaptureTime(const QString &name, const QString &what, bool late)
{
    const int hour = late ? stableInt({name, what, u"capture-hour"}, 8, 11) : kStoreCheckHour;
    return QTime(hour, stableInt({name, what, u"capture-minute"}, 1, 59));
}

// The day into cycle `n` a change of a cycle comes on (before the cycle's end).
using ListingHistoryOffset = std::function<int(qint64 n)>;

ListingHistoryOffset listingHistoryFixedOffset(int offset)
{
    return [offset](qint64) { return offset; };
}

// The captures of a cycle's change `offset(n)` days into each cycle `n`, from the day `from`
// through the instant `until`, oldest first; `what` names the change for its capture time.
QList<ListingCapture> listingHistoryCycleCaptures(const ListingHistoryCycle &c, const ListingHistoryOffset &offset, const QDate &from, const QDateTime &until,
                                                  const QString &name, const QString &what, bool late)
{
    QList<ListingCapture> out;
    // The cycle before the one `from` falls in, since each cycle's change comes within it.
    const qint64 firstNumber = std::max<qint64>(0, c.first.daysTo(from) / c.days - 1);
    for (qint64 n = firstNumber;; ++n) {
        const ListingCapture capture{n, c.first.addDays(n * c.days + offset(n)), listingHistoryCaptureTime(name, what + QString::number(n), late)};
        if (capture.day > until.date())
            break;
        if (capture.day >= from && capture.at() <= until)
            out.append(capture);
    }
    return out;
}

// The number of the latest capture of a cycle's change at or before `at`; none before the first.
std::optional<qint64> listingHistoryLatestCapture(const ListingHistoryCycle &c, const ListingHistoryOffset &offset, const QDateTime &at, const QString &name,
                                                  const QString &what, bool late)
{
    const qint64 since = c.first.daysTo(at.date());
    if (since < 0)
        return std::nullopt;
    // The cycle `at` falls in, or the one before when its change is still to come.
    qint64 n = since / c.days;
    const QDate day = c.first.addDays(n * c.days + offset(n));
    if (day > at.date() || (day == at.date() && listingHistoryCaptureTime(name, what + QString::number(n), late) > at.time()))
        --n;
    return n >= 0 ? std::optional<qint64>(n) : std::nullopt;
}

// What kind of own change it is, as its capture times name it.
const char *listingHistoryChangeName(OwnListingChange kind)
{
    switch (kind) {
    case OwnListingChange::secondLine:
        return "second line";
    case OwnListingChange::gbPrice:
        return "price";
    case OwnListingChange::description:
        return "description";
    case OwnListingChange::title:  // on a calendar of its own (listingHistoryTitleCapture)
    case OwnListingChange::release:
        break;
    }
    return "release";
}

ListingHistoryOffset listingHistoryChangeOffset(const QString &name, OwnListingChange kind)
{
    switch (kind) {
    case OwnListingChange::secondLine:
        return [name, cycle = listingHistoryOwnCycle(name)](qint64 n) { return listingHistoryOwnLayoutOf(name, cycle, n).secondLine; };
    case OwnListingChange::description:
        return [name, cycle = listingHistoryOwnCycle(name)](qint64 n) { return listingHistoryOwnLayoutOf(name, cycle, n).description; };
    case OwnListingChange::gbPrice:
    case OwnListingChange::title:
    case OwnListingChange::release:
        break;
    }
    return listingHistoryFixedOffset(0);
}

std::optional<qint64> listingHistoryLatestOwnChange(const QString &name, OwnListingChange kind, const QDateTime &at)
{
    return listingHistoryLatestCapture(listingHistoryOwnCycle(name), listingHistoryChangeOffset(name, kind), at, name, QString::fromLatin1(listingHistoryChangeName(kind)),
                         kind == OwnListingChange::description);
}

// The title changes every second cycle of the app's own listing, at the app's own phase.
constexpr int kListingHistoryTitleCycles = 2;

qint64 listingHistoryTitlePhase(const QString &name)
{
    return stableInt({name, u"title-cycle"}, 0, kListingHistoryTitleCycles - 1);
}

// Title change `k`: on the day of the new description of its cycle, captured during the check.
ListingCapture listingHistoryTitleCapture(const QString &name, const ListingHistoryCycle &c, qint64 k)
{
    const qint64 n = k * kListingHistoryTitleCycles + listingHistoryTitlePhase(name);
    return ListingCapture{k, c.first.addDays(n * c.days + listingHistoryOwnLayoutOf(name, c, n).description),
                          listingHistoryCaptureTime(name, QStringLiteral("title") + QString::number(k), false)};
}

// The number of the latest title change at or before `at`; none before the first.
std::optional<qint64> listingHistoryLatestTitle(const QString &name, const QDateTime &at)
{
    const ListingHistoryCycle c = listingHistoryOwnCycle(name);
    const qint64 since = c.first.daysTo(at.date());
    if (since < 0)
        return std::nullopt;
    // The change of the cycle `at` falls in, or the one before when it is still to come; the
    // change of an earlier cycle came before `at`.
    const qint64 cycle = since / c.days, phase = listingHistoryTitlePhase(name);
    qint64 k = cycle >= phase ? (cycle - phase) / kListingHistoryTitleCycles : -1;
    if (k >= 0 && listingHistoryTitleCapture(name, c, k).at() > at)
        --k;
    return k >= 0 ? std::optional<qint64>(k) : std::nullopt;
}

// A release is captured at the morning's read of the day it came out.
QTime listingHistoryReleaseTime()
{
    return QTime(kStoreCheckHour, 0);
}

StoreAppTexts listingHistoryTexts(const Row &app)
{
    return storeAppTexts(listingHistoryText(app, "platform"), listingHistoryText(app, "store_id"), listingHistoryText(app, "name"));
}

// Two texts a field goes back and forth between, the first after every even change.
QString listingHistoryAlternating(qint64 n, const QString &even, const QString &odd)
{
    return n % 2 == 0 ? even : odd;
}

} // namespace

QString ListingCapture::timeText() const
{
    return time.toString(QStringLiteral("HH:mm")) + QStringLiteral(" UTC");
}

QList<ListingCapture> ownListingCaptures(const QString &name, OwnListingChange kind, const QDate &from, const QDateTime &until)
{
    if (kind == OwnListingChange::title) {
        // From the title current when `from` began, on the day it came.
        QList<ListingCapture> out;
        const ListingHistoryCycle c = listingHistoryOwnCycle(name);
        for (qint64 k = listingHistoryLatestTitle(name, QDateTime(from, QTime(0, 0), Qt::UTC).addMSecs(-1)).value_or(0);; ++k) {
            const ListingCapture capture = listingHistoryTitleCapture(name, c, k);
            if (capture.day > until.date())
                break;
            if (capture.at() <= until)
                out.append(capture);
        }
        return out;
    }
    if (kind != OwnListingChange::release)
        return listingHistoryCycleCaptures(listingHistoryOwnCycle(name), listingHistoryChangeOffset(name, kind), from, until, name, QString::fromLatin1(listingHistoryChangeName(kind)),
                             kind == OwnListingChange::description);
    QList<ListingCapture> out;
    const QList<AppRelease> releases = appReleases(name, from, until.date());
    for (auto it = releases.crbegin(); it != releases.crend(); ++it) {
        const ListingCapture capture{it->number, it->day, listingHistoryReleaseTime()};
        if (capture.at() <= until)
            out.append(capture);
    }
    return out;
}

QString ownSecondLineAfter(const Row &app, qint64 n)
{
    const StoreAppTexts texts = listingHistoryTexts(app);
    return listingHistoryText(app, "platform") == QLatin1String("android") ? listingHistoryAlternating(n, texts.shortDescription, texts.earlierShortDescription)
                                                                     : listingHistoryAlternating(n, texts.subtitle, texts.earlierSubtitle);
}

QString ownDescriptionAfter(const Row &app, qint64 n)
{
    const StoreAppTexts texts = listingHistoryTexts(app);
    return listingHistoryAlternating(n, texts.description, texts.earlierDescription);
}

QString ownTitleAfter(const Row &app, qint64 n)
{
    const StoreAppTexts texts = listingHistoryTexts(app);
    return listingHistoryAlternating(n, texts.title, texts.earlierTitle);
}

double ownGbPriceAfter(qint64 n)
{
    return n % 2 == 0 ? kListingGbPriceHigh : kListingGbPriceLow;
}

int ownScreenshotsAfter(qint64 release)
{
    // Every other release adds a screenshot, the next takes it away again.
    return release % 2 == 0 ? 3 : 4;
}

QString ownReleaseNotesOf(const Row &app, const AppRelease &release)
{
    const QString name = listingHistoryText(app, "name");
    const StoreAppTexts texts = listingHistoryTexts(app);
    const QString subject = texts.reviewSubject;
    // What the release changed: the second of the app's words, else its search.
    const QString feature = texts.field.value(1, texts.field.isEmpty() ? QStringLiteral("search") : texts.field.first());
    const char *const notes[] = {"A faster start, and %2 is easier to find.", "New: %2 on the home screen. Fixes for a crash on start.",
                                 "The %1 syncs sooner, and reminders arrive on time.", "A cleaner %2 screen and smaller fixes.",
                                 "Dark mode for the %1, and %2 opens in one tap."};
    // One after the other, so two releases in a row never ship the same notes.
    const qint64 index = (release.number + stableInt({name, u"release-notes"}, 0, int(std::size(notes)) - 1)) % qint64(std::size(notes));
    return QString::fromLatin1(notes[index]).replace(QStringLiteral("%1"), subject).replace(QStringLiteral("%2"), feature);
}

OwnListingState ownListingAt(Api &api, const Row &app, const QDateTime &at)
{
    const QString name = listingHistoryText(app, "name");
    OwnListingState s;
    // The release captured at or before the instant: the one of its day from the morning's read on.
    s.release = appReleaseOn(name, at.time() >= listingHistoryReleaseTime() ? at.date() : at.date().addDays(-1));
    s.releaseNotes = ownReleaseNotesOf(app, s.release);
    if (listingVariantOf(api, app) == ListingVariant::quiet) {
        // A listing that never changed keeps what it had.
        s.screenshots = ownScreenshotsAfter(0);
        s.description = ownDescriptionAfter(app, 0);
        s.secondLine = ownSecondLineAfter(app, 0);
        s.title = ownTitleAfter(app, 0);
        s.gbPrice = ownGbPriceAfter(0);
        return s;
    }
    const auto after = [&](OwnListingChange kind) { return listingHistoryLatestOwnChange(name, kind, at).value_or(-1); };
    s.screenshots = ownScreenshotsAfter(s.release.number);
    s.description = ownDescriptionAfter(app, after(OwnListingChange::description));
    s.secondLine = ownSecondLineAfter(app, after(OwnListingChange::secondLine));
    s.title = ownTitleAfter(app, listingHistoryLatestTitle(name, at).value_or(-1));
    s.gbPrice = ownGbPriceAfter(after(OwnListingChange::gbPrice));
    return s;
}

QDateTime listingReadAt(Api &api, const QString &syncedAt)
{
    const QDateTime now = storeNow(api);
    const QDateTime read = QDateTime::fromString(syncedAt, Qt::ISODate).toUTC();
    return read.isValid() && read < now ? read : now;
}

RivalListingCaptures rivalListingCaptures(const QString &rival, const QDate &from, const QDateTime &until)
{
    const ListingHistoryCycle cycle = listingHistoryRivalCycle(rival);
    return RivalListingCaptures{listingHistoryCycleCaptures(cycle, listingHistoryFixedOffset(0), from, until, rival, QStringLiteral("icon"), false),
                                listingHistoryCycleCaptures(cycle, listingHistoryFixedOffset(stableInt({rival, u"rival-capture"}, 5, 9)), from, until, rival,
                                                            QStringLiteral("baseline"), false)};
}

int rivalIconVersionAfter(qint64 n)
{
    // Each new icon is the next version of it.
    return int(n + 2);
}

QString rivalDescriptionAfter(const QString &platform, const QString &storeId, const QString &rival, qint64 n)
{
    const StoreAppTexts texts = storeAppTexts(platform, storeId, rival);
    return listingHistoryAlternating(n, texts.description, texts.earlierDescription);
}

QString rivalGermanSubtitleAfter(qint64 n)
{
    return listingHistoryAlternating(n, QStringLiteral("Planer & Fokus"), QStringLiteral("Wochenplaner"));
}

QTime rivalGermanCaptureTime(const QString &rival, qint64 n)
{
    return listingHistoryCaptureTime(rival, QStringLiteral("de") + QString::number(n), false);
}

} // namespace standin
