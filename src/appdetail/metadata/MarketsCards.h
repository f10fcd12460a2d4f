#pragma once
// The two cards that close the Metadata tab: "Markets" (the storefronts where the app is live,
// with the markets it entered or left in the last 60 days) and "Localizations" (the languages of
// its App Store listing, with storefronts that have a localization but are not among the user's
// markets). Both are rebuilt from the detail; neither holds state.
#include "apps/AppDetailModels.h"

#include <QStringList>

class QWidget;

namespace appdetail {
// The flag of a storefront code, a space, the code upper-cased ("🇩🇪 DE"; " XYZ" for a code that
// is not two letters).
QString marketLabel(const QString &code);
// The labels of the live markets, in record order.
QStringList liveMarketLabels(const QList<MarketAvailability> &availability);
// One tag per market entered or left recently, in record order: "🇫🇷 FR - left" (red) when it was
// left, also when it was entered too; else "🇬🇧 GB - new market" (green).
struct MarketChangeTag {
    QString text;
    bool left = false;
    friend bool operator==(const MarketChangeTag &, const MarketChangeTag &) = default;
};
QList<MarketChangeTag> recentMarketChanges(const QList<MarketAvailability> &availability);
// The English (en_US) name of a language code, " · ", then the code as received ("English · en");
// the code upper-cased stands in for a name the locale does not know ("XX · xx").
QString languageChipText(const QString &code);

// Null when the detail has no availability.
QWidget *marketsCard(const AppDetail &detail);
// Null when the app has no languages.
QWidget *localizationsCard(const AppDetail &detail);
} // namespace appdetail
