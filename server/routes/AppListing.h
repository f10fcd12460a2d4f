#pragma once
// The listing of a tracked app in one storefront, one per app and version: the texts the desktop
// read from App Store Connect and uploaded (apps/{id}/live-listing), else the keyword field of the
// app's newest released version it uploaded (apps/{id}/listing-versions, the versions the Metadata
// tab's keyword history shows), else a made-up copy. The optimizer's live copy and the "in your
// listing" mark of an app's keywords both read it.
#include "core/Api.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace standin {

struct AppListing {
    QString title;
    std::optional<QString> subtitle;
    std::optional<QString> keywords;     // the keyword field as shipped; Google Play has none
    std::optional<QString> description;  // Google Play only
    std::optional<QString> storeTitle;   // the title the public store page shows
    std::optional<QString> storeSyncedAt;  // when the store page behind it was read
    QString version;                     // the version whose keyword field this is, when read from one
    QString syncedAt;                    // when the stand-in read it (ISO date and time)
    bool stale = false;                  // an outdated copy
    bool fromStore = false;              // read from the store page (Google Play)
};

// The app's listing in the storefront on the day; nothing when the app has none there (no
// tracked keyword of that storefront and not its own storefront).
std::optional<AppListing> appListing(Api &api, const Row &app, const QString &country);
// When the app's own listing was last read: the store's daily read, or an outdated copy's earlier
// read (appListing). The one listing sync the apps index, the dashboard and the app's page give
// for the app; a market's listing gives its own read, never later than the daily read.
QString trackedAppSyncedAt(Api &api, const Row &app);
// The ids under which the desktop's App Store Connect uploads of the app are kept: its own, then
// that of the user's owned app with the same store id.
QList<qint64> listingUploadIds(Api &api, const Row &app);
// The terms of a keyword field, lower-cased and simplified, each once, in order.
QStringList keywordFieldTerms(const QString &field);
// Whether the term is one of the keyword field's terms of that listing.
bool inAppListing(const std::optional<AppListing> &listing, const QString &term);
// The storefront of a localization: its region when it has one, else a few well-known languages
// ("ja" is "jp"); empty when neither tells.
QString localeStorefront(const QString &locale);
// A listing version's state that the store shows (released or replaced).
bool isReleasedState(const QString &state);

} // namespace standin
