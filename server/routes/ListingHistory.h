#pragma once
// The history of a tracked app's own store listing and of its first tracked competitor's: each
// kind of change on a calendar of the app's own (ListingHistory.cpp), every change a step of its
// field's chain: it starts from the value the change before it left, and it never sets the value
// the field already has. A listing read at an instant shows the values its chain had then, so the
// timeline (metadata_changes), the market listings, the page's own listing and the optimizer's
// live copy tell one story. The store's title of the app is such a chain (its name and a tagline,
// shown by the market listings and the live copy), while the app's name stays its name on every
// route. Every value is a function of the app, its listing variant and the instant alone, so a
// past change keeps its day and its values whatever today is.
#include "core/Api.h"
#include "routes/AppReleases.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace standin {

// The prices of the United Kingdom's listing, which a price test moves from one to the other.
inline constexpr double kListingGbPriceLow = 0.99;
inline constexpr double kListingGbPriceHigh = 1.99;

// When the store's morning check captured something: the day and the time of day (UTC).
struct ListingCapture {
    qint64 number = 0;  // the change's number on its calendar (a release's number)
    QDate day;
    QTime time;
    QDateTime at() const { return QDateTime(day, time, Qt::UTC); }
    // The time as the timeline writes it ("06:14 UTC").
    QString timeText() const;
};

// The kinds of change the app's own listing goes through.
enum class OwnListingChange {
    secondLine = 1,  // the subtitle (App Store) or short description (Google Play)
    gbPrice = 2,     // the price in the United Kingdom
    release = 6,     // a new version with its notes and screenshots
    description = 7, // a new description, captured late in the morning
    title = 8,       // a new title (the app's name and a tagline), on the day of a new description
};

// The captures of a kind of the app's own changes from `from` (a day) through `until` (an
// instant), oldest first; releases and titles: each one current on some day from `from` on, on
// the day it came out.
QList<ListingCapture> ownListingCaptures(const QString &name, OwnListingChange kind, const QDate &from, const QDateTime &until);

// The app's own listing as it stood at an instant: what its chains had then. An app whose listing
// variant captures no change keeps its texts, prices and screenshots; its version is its release
// history's.
struct OwnListingState {
    AppRelease release;   // the release current then
    QString releaseNotes;
    int screenshots = 0;
    QString description;
    QString secondLine;   // subtitle (App Store) or short description (Google Play)
    QString title;        // the store's title of the app: its name and a tagline
    double gbPrice = 0;
};
OwnListingState ownListingAt(Api &api, const Row &app, const QDateTime &at);
// The values a change of the app's own listing sets: the one of number `n` on its calendar (a
// release's number for the release's fields); the value before it is that of number n - 1.
QString ownSecondLineAfter(const Row &app, qint64 n);
QString ownDescriptionAfter(const Row &app, qint64 n);
QString ownTitleAfter(const Row &app, qint64 n);
double ownGbPriceAfter(qint64 n);
int ownScreenshotsAfter(qint64 release);
QString ownReleaseNotesOf(const Row &app, const AppRelease &release);

// The instant a listing says it was read ("synced_at"), no later than the store's now.
QDateTime listingReadAt(Api &api, const QString &syncedAt);

// The calendar of a competitor's listing, the same for every app that tracks it: a new icon,
// description and German subtitle opening each of its cycles, and a capture that found no
// change a few days later.
struct RivalListingCaptures {
    QList<ListingCapture> changes;    // the icon, the description and the German subtitle
    QList<ListingCapture> unchanged;  // the captures that found no change
};
RivalListingCaptures rivalListingCaptures(const QString &rival, const QDate &from, const QDateTime &until);
// The values the rival's change `n` sets: its icon's version, its description, its German subtitle.
int rivalIconVersionAfter(qint64 n);
QString rivalDescriptionAfter(const QString &platform, const QString &storeId, const QString &rival, qint64 n);
QString rivalGermanSubtitleAfter(qint64 n);
// The time of day of a capture of the competitor's German listing in cycle `n`.
QTime rivalGermanCaptureTime(const QString &rival, qint64 n);

} // namespace standin
