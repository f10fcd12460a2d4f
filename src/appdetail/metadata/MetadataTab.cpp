/*
 * Turns one app detail and a set of filters into a column of cards, remaking a card when the
 * inputs behind it change. The setters store their input and call rebuild(), which asks the keyed
 * column whether a card can stay. Clicks in the changes card come back as signals to these
 * setters, so m_filters is the one copy of the filter state. The market filter steers two cards at
 * once: the timeline and the listing, whose values effectiveListing() merges from the market's
 * record and the app's own.
 */
#include "appdetail/metadata/MetadataTab.h"
#include "ui/Formatting.h"

#include "appdetail/metadata/ChangePreview.h"
#include "appdetail/metadata/MarketsCards.h"
#include "appdetail/metadata/MetadataTimeline.h"
#include "appdetail/PanelKit.h"
#include "appdetail/performance/PanelPieces.h"
#include "ui/Countries.h"
#include "ui/CurrencyText.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Cards.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/Retire.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QScrollArea>
#include <QShowEvent>

#include <cmath>

namespace appdetail {

// Falls back field by field, not record by record: a market record with a price but no description
// yields its own price beside the app's description. The first record whose code matches exactly
// wins; with no match nearly everything comes from the app, yet out.market still names the chosen
// market.
EffectiveListing effectiveListing(const AppDetail &detail, const QString &metaMarket)
{
    const TrackedAppInfo &app = detail.trackedApp;
    EffectiveListing out;
    out.market = metaMarket == QLatin1String("all") ? app.country : metaMarket;
    const MarketListing *listing = nullptr;
    for (const MarketListing &m : detail.marketListings) {
        if (m.country == out.market) {
            listing = &m;
            break;
        }
    }
    // Tests only whether the optional is set, so an empty string in the market's record still
    // beats the app's text.
    const auto pick = [listing]<class T>(std::optional<T> MarketListing::*field, const std::optional<T> &fallback) -> std::optional<T> {
        return listing && (listing->*field) ? (listing->*field) : fallback;
    };
    out.version = pick(&MarketListing::version, app.version);
    out.description = pick(&MarketListing::description, app.description);
    out.currency = pick(&MarketListing::currency, app.currency);
    out.syncedAt = pick(&MarketListing::syncedAt, app.syncedAt);
    out.shortDescription = pick(&MarketListing::shortDescription, app.shortDescription);
    out.price = pick(&MarketListing::price, app.price);
    out.genres = pick(&MarketListing::genres, app.genres).value_or(QList<QString>{});
    // The app's screenshots are a plain list, so pick() does not fit. A market list that is
    // present but empty wins and shows no screenshots.
    out.screenshots = listing && listing->screenshots ? *listing->screenshots : app.screenshots;
    // No fallback here once a record exists: an unset flag stays unset, so what holds for the
    // app's own storefront is not claimed for another one.
    out.notOnMac = listing ? listing->notOnMac : app.notOnMac;
    return out;
}

QString listingPriceText(std::optional<double> price, const std::optional<QString> &currency)
{
    // Written as a negated "greater than" so that zero, negative and NaN prices all read as free.
    if (!price || !(*price > 0))
        return QStringLiteral("Free");
    // A missing currency counts as USD. When no currency text can be made, the bare amount is
    // shown with two decimals, 2.5 as "2.50".
    const QString text = currencyText(*price, currency.value_or(QStringLiteral("USD")).toUpper());
    return text.isEmpty() ? QString::asprintf("%.2f", *price) : text;
}

QString listingSummary(const EffectiveListing &l)
{
    // Parts without a value are left out before joining, so no doubled separators appear. The
    // storefront notice takes the version's place, even when a version is known.
    QStringList parts;
    parts << marketLabel(l.market);
    if (l.notOnMac.value_or(false))
        parts << QStringLiteral("Not on the Mac App Store in this storefront");
    else if (l.version)
        parts << QString(QStringLiteral("v") + *l.version);
    // mid() clamps to the list, so one genre or none is fine; a third and later genre is dropped.
    parts << l.genres.mid(0, 2);
    parts << listingPriceText(l.price, l.currency);
    parts << QString(QString::number(l.screenshots.size()) + QStringLiteral(" screenshots"));
    if (l.syncedAt)
        parts << QString(QStringLiteral("synced ") + syncTimeLabel(*l.syncedAt));
    return parts.join(QStringLiteral(" · "));
}

} // namespace appdetail

using namespace appdetail;

using panelkit::label;

// The slot is made once and lives as long as the tab; the closing rebuild() puts it in the column
// even before a detail arrives.
MetadataTab::MetadataTab(QWidget *parent)
    : QWidget(parent), m_column(new QVBoxLayout(this)), m_cards(m_column), m_historySlot(new QWidget)
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    m_historySlot->setObjectName(QStringLiteral("keywordHistorySlot"));
    auto *slotLayout = new QVBoxLayout(m_historySlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_historySlot->hide();
    rebuild();
}

// Spontaneous show events come from the window system, such as a restored window. Skipping them
// keeps shown() for the times the application itself brings the tab up.
void MetadataTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        emit shown();
}

// The held card is retired before the new one goes in, so the caller must hand over a different
// widget, not the current one again. The final rebuild() settles whether the slot is visible.
void MetadataTab::setKeywordHistoryCard(QWidget *card)
{
    kit::retire(std::exchange(m_historyCard, nullptr));
    m_historyCard = card;
    if (card)
        m_historySlot->layout()->addWidget(card);
    rebuild();
}

void MetadataTab::setDetail(const std::optional<AppDetail> &detail)
{
    m_detail = detail;
    // Computed once per detail, so a filter click can compare card keys without going through the
    // whole detail again.
    m_detailKey = detail ? inputsKey(*detail) : 0;
    rebuild();
}

void MetadataTab::setMarket(const QString &market)
{
    m_filters.market = market;
    rebuild();
}

void MetadataTab::setScope(MetadataTimelineFilter::Scope scope)
{
    m_filters.setScope(scope);
    rebuild();
}

void MetadataTab::toggleField(const QString &field)
{
    m_filters.toggleField(field);
    rebuild();
}

void MetadataTab::clearFilters()
{
    m_filters.clear();
    rebuild();
}

QStringList MetadataTab::cardNames() const
{
    QStringList names;
    // Walks the layout, so the names come in display order. isHidden() looks at the widget's own
    // hide flag, which gives the same answer while the tab itself is off screen.
    for (int i = 0; i < m_column->count(); ++i)
        if (QWidget *w = m_column->itemAt(i)->widget(); w && !w->isHidden())
            names << w->objectName();
    return names;
}

void MetadataTab::rebuild()
{
    // Only the cards whose inputs changed are made again (a filter click remakes the changes card
    // alone); the keyword history slot keeps its card and place. Old cards are deleted once
    // control returns: a filter pill of one may be what is calling.
    m_cards.begin();
    // The open state is kept outside this class, so it has to be part of the key; without it the
    // toggle would leave the old card in place. Scope and fields are absent because the listing
    // does not use them.
    if (m_detail && !m_cards.keep(QStringLiteral("listing"), inputsKey(m_detailKey, m_filters.market, listingOpen())))
        m_cards.add(buildListingCard(*m_detail), QStringLiteral("listing"));
    // Placed with a constant key and outside the detail check, so the same slot widget stays in
    // the column through detail changes and with no detail at all.
    m_cards.place(QStringLiteral("keywordHistorySlot"), 0, [this] { return m_historySlot; });
    if (m_detail) {
        if (!m_cards.keep(QStringLiteral("metadataChangesCard"),
                          inputsKey(m_detailKey, int(m_filters.scope), m_filters.market, m_filters.fields)))
            m_cards.add(buildChangesCard(*m_detail), QStringLiteral("metadataChangesCard"));
        m_cards.place(QStringLiteral("markets"), m_detailKey, [this] { return marketsCard(*m_detail); });
        m_cards.place(QStringLiteral("localizations"), m_detailKey, [this] { return localizationsCard(*m_detail); });
    }
    m_cards.end();
    // Read again after end() because the card may have been replaced. m_changes is set when its
    // card is built and stays valid while that card is kept, so it needs clearing only when there
    // is no detail.
    m_listing = m_cards.card(QStringLiteral("listing"));
    if (!m_detail)
        m_changes = nullptr;
    const bool apple = m_detail && isApple(m_detail->trackedApp.effectivePlatform());
    m_historySlot->setVisible(apple && m_historyCard);
}

// The body reads m_filters once, when it is constructed. A click therefore travels through a
// signal and a setter to rebuild(), which makes a new body with the new filters.
QWidget *MetadataTab::buildChangesCard(const AppDetail &detail)
{
    auto *card = new Card(18);
    card->setObjectName(QStringLiteral("metadataChangesCard"));
    m_changes = new MetadataChangesBody(detail, m_filters);
    card->contentLayout()->addWidget(m_changes);
    connect(m_changes, &MetadataChangesBody::scopeChosen, this, &MetadataTab::setScope);
    connect(m_changes, &MetadataChangesBody::fieldToggled, this, &MetadataTab::toggleField);
    connect(m_changes, &MetadataChangesBody::marketChosen, this, &MetadataTab::setMarket);
    connect(m_changes, &MetadataChangesBody::clearRequested, this, &MetadataTab::clearFilters);
    return card;
}

QWidget *MetadataTab::buildListingCard(const AppDetail &detail)
{
    const EffectiveListing l = effectiveListing(detail, m_filters.market);
    const bool open = listingOpen();

    auto *card = new Card(18);
    card->setObjectName(QStringLiteral("listing"));
    QVBoxLayout *stack = card->contentLayout();
    stack->setSpacing(12);
    auto *toggle = new AppButton(listingToggleTitle(open), listingToggleSymbol(open), AppButtonVariant::outline, AppButtonSize::small);
    toggle->setObjectName(QStringLiteral("listingToggle"));
    // The new open state reaches the card through its key: rebuild() finds the old key outdated
    // and builds the listing again.
    connect(toggle, &QAbstractButton::clicked, this, [this] {
        toggleListingOpen();
        rebuild();
    });
    stack->addWidget(new SectionHeader(displayName(detail.trackedApp.effectivePlatform()) + QStringLiteral(" listing"), std::nullopt, toggle));
    auto *summary = label(listingSummary(l), 12, 400, Theme::Role::textSecondary, true);
    summary->setObjectName(QStringLiteral("summary"));
    stack->addWidget(summary);
    if (open) {
        if (l.shortDescription && !l.shortDescription->isEmpty())
            stack->addWidget(label(*l.shortDescription, 13, 500, Theme::Role::textPrimary, true));
        if (!l.screenshots.isEmpty()) {
            // Screenshots 260 points high, each image fitted.
            auto *strip = remoteImageStrip(l.screenshots, QSize(146, 260), 12, RoundedRemoteImage::Mode::fit, 12);
            strip->setObjectName(QStringLiteral("screenshots"));
            stack->addWidget(strip);
        }
        if (!l.genres.isEmpty()) {
            auto *tags = new QHBoxLayout;
            for (const QString &g : l.genres)
                tags->addWidget(new Tag(g, Theme::Role::textSecondary));
            tags->addStretch();
            stack->addLayout(tags);
        }
        // A missing description and an empty one are treated alike, so the opened card has a text
        // in this place either way.
        const bool hasDescription = l.description && !l.description->isEmpty();
        stack->addWidget(label(hasDescription ? *l.description : QStringLiteral("No description synced yet. Use Refresh to pull the latest."),
                               13, 400, Theme::Role::textSecondary, true));
    }
    return card;
}

#include "moc_MetadataTab.cpp"
