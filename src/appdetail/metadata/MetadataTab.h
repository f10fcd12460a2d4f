#pragma once
// The Metadata tab: the current listing card of the chosen market (summary line; with "Show
// listing" the short description, screenshots, genres and description), the keyword history
// card's place (App Store and Mac App Store apps only; the page drops the card in with
// setKeywordHistoryCard), the "Metadata changes" timeline with its filters, then the markets and
// localizations cards. The listing follows the timeline's market filter ("all": the app's own
// storefront). The filters live as long as the tab (one app page) and survive reloads.
#include "appdetail/KeyedCardColumn.h"
#include "appdetail/performance/PanelPieces.h"
#include "apps/AppDetailModels.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

namespace appdetail {
// The listing shown for a market: the market's own record where it has a value, else the app's.
struct EffectiveListing {
    QString market;
    std::optional<QString> version, description, currency, syncedAt, shortDescription;
    QList<QString> genres;
    QList<QString> screenshots;
    std::optional<double> price;
    std::optional<bool> notOnMac;
};
EffectiveListing effectiveListing(const AppDetail &detail, const QString &metaMarket);
// "Free" without a price above 0, else the en_US currency text ("$0.50", "€2.99").
QString listingPriceText(std::optional<double> price, const std::optional<QString> &currency);
// "🇺🇸 US · v2.4 · Productivity · Health · Free · 6 screenshots · synced …".
QString listingSummary(const EffectiveListing &listing);
} // namespace appdetail

class MetadataChangesBody;

class MetadataTab : public QWidget {
    Q_OBJECT
public:
    explicit MetadataTab(QWidget *parent = nullptr);

    void setDetail(const std::optional<AppDetail> &detail);
    const appdetail::MetadataFilters &filters() const { return m_filters; }
    void setMarket(const QString &market);  // "all" or a storefront code
    void setScope(MetadataTimelineFilter::Scope scope);
    void toggleField(const QString &field);
    void clearFilters();
    // The keyword history card of App Store and Mac App Store apps; the tab takes ownership and
    // shows it under the listing card (hidden for Google Play apps). Null removes it.
    void setKeywordHistoryCard(QWidget *card);
    QWidget *keywordHistorySlot() const { return m_historySlot; }
    QWidget *listingCard() const { return m_listing; }
    MetadataChangesBody *changesBody() const { return m_changes; }
    // The object names of the shown cards, top to bottom.
    QStringList cardNames() const;

signals:
    // The tab came on screen.
    void shown();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QWidget *buildListingCard(const AppDetail &detail);
    QWidget *buildChangesCard(const AppDetail &detail);

    std::optional<AppDetail> m_detail;
    appdetail::MetadataFilters m_filters;
    size_t m_detailKey = 0;
    QVBoxLayout *m_column;
    KeyedCardColumn m_cards;
    QWidget *m_listing = nullptr;
    MetadataChangesBody *m_changes = nullptr;  // inside the changes card, shown while there is a detail
    QWidget *m_historySlot;
    QPointer<QWidget> m_historyCard;
};
