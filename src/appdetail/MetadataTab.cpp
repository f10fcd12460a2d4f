/*
 * Shows an app's store listing for one market as a card, with a slot below it for a keyword
 * history card made elsewhere. setDetail(), setMarket() and setKeywordHistoryCard() store their
 * input and call rebuild(), which throws the listing card away and makes it again from
 * effectiveListing() and listingSummary(). The history card has its own slot so that these
 * rebuilds leave it alone. Whether the listing is expanded is not held in the card but read
 * through listingOpen() on each rebuild.
 */
#include "appdetail/MetadataTab.h"

#include "appdetail/PanelKit.h"
#include "appdetail/PanelPieces.h"
#include "ui/Countries.h"
#include "ui/ImageLoader.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Cards.h"
#include "ui/controls/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QScrollArea>

#include <cmath>

namespace appdetail {

// Merges field by field: a value from the chosen market's listing wins, and a missing one falls
// back to the tracked app's. With market "de", a listing holding version 2.1 and no price gives
// 2.1 with the app's own price. A market without a listing gets the app's values throughout, under
// the market that was asked for.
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
    // A listing's screenshots replace the app's once the list is present, even if it is empty.
    out.screenshots = listing && listing->screenshots ? *listing->screenshots : app.screenshots;
    // With a listing present its flag is taken as it is, so an unset one stays unset instead of
    // taking the app's.
    out.notOnMac = listing ? listing->notOnMac : app.notOnMac;
    return out;
}

// A missing, zero, negative or NaN price reads as "Free"; 4.99 without a currency reads as
// "$4.99".
QString listingPriceText(std::optional<double> price, const std::optional<QString> &currency)
{
    if (!price || !(*price > 0))
        return QStringLiteral("Free");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QString code = currency.value_or(QStringLiteral("USD")).toUpper();
    // en_US shows its own dollar sign; other currencies by their usual symbol where Qt knows it.
    QString symbol = code == QLatin1String("USD") ? QStringLiteral("$") : code;
    // The first locale using the currency decides the symbol; if none does, the ISO code stays in
    // its place. For USD the condition never holds, so "$" is kept.
    for (const QLocale &l : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        if (code != QLatin1String("USD") && l.currencySymbol(QLocale::CurrencyIsoCode) == code) {
            symbol = l.currencySymbol(QLocale::CurrencySymbol);
            break;
        }
    }
    const QString text = us.toCurrencyString(*price, symbol, 2);
    return text.isEmpty() ? QString::asprintf("%.2f", *price) : text;
}

// After the flag this reads, for example, "US · v2.1 · Games · Puzzle · $4.99 · 5 screenshots".
// The storefront notice takes the version's place, and the sync part is left out when there is no
// date.
QString listingSummary(const EffectiveListing &l)
{
    QStringList parts;
    parts << QString(flagEmoji(l.market) + QLatin1Char(' ') + l.market.toUpper());
    if (l.notOnMac.value_or(false))
        parts << QStringLiteral("Not on the Mac App Store in this storefront");
    else if (l.version)
        parts << QString(QStringLiteral("v") + *l.version);
    parts << l.genres.mid(0, 2);
    parts << listingPriceText(l.price, l.currency);
    parts << QString(QString::number(l.screenshots.size()) + QStringLiteral(" screenshots"));
    if (l.syncedAt)
        parts << QString(QStringLiteral("synced ") + *l.syncedAt);
    return parts.join(QStringLiteral(" · "));
}

} // namespace appdetail

using namespace appdetail;

namespace {
using panelkit::label;

// A screenshot 260 points high, its image fitted; the subtle fill until it arrives.
QWidget *thumbnail(const QString &address)
{
    auto *image = new RemoteImageContent(RemoteImageContent::Mode::fit);
    image->setFixedSize(146, 260);
    if (const auto url = ImageLoader::fetchableURL(address)) {
        ImageLoader &loader = ImageLoader::shared();
        const QUrl target = *url;
        if (const auto cached = loader.memoryImage(target)) {
            image->setImage(*cached);
        } else {
            // Connected before the request, so that an answer given at once is not missed. The
            // loader is shared between thumbnails, hence the URL check; with `image` as context
            // the connection ends when the thumbnail is deleted.
            QObject::connect(&loader, &ImageLoader::imageLoaded, image, [image, target](const QUrl &loaded) {
                if (loaded != target)
                    return;
                if (const auto img = ImageLoader::shared().memoryImage(target))
                    image->setImage(*img);
            });
            loader.request(target);
        }
    }
    return image;
}
} // namespace

MetadataTab::MetadataTab(QWidget *parent) : QWidget(parent), m_column(new QVBoxLayout(this)), m_historySlot(new QWidget)
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    m_historySlot->setObjectName(QStringLiteral("keywordHistorySlot"));
    auto *slotLayout = new QVBoxLayout(m_historySlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_historySlot->hide();
    m_column->addWidget(m_historySlot);
}

// Takes over `card`, or null to empty the slot. The card held before is deleted first, so the new
// one must be a different widget.
void MetadataTab::setKeywordHistoryCard(QWidget *card)
{
    delete m_historyCard;
    m_historyCard = card;
    if (card)
        m_historySlot->layout()->addWidget(card);
    rebuild();
}

void MetadataTab::setDetail(const std::optional<AppDetail> &detail)
{
    m_detail = detail;
    rebuild();
}

void MetadataTab::setMarket(const QString &market)
{
    m_market = market;
    rebuild();
}

void MetadataTab::rebuild()
{
    if (m_listing) {
        m_column->removeWidget(m_listing);
        m_listing->hide();
        // Deleted later, not here: the toggle that starts a rebuild sits inside this card and is
        // still delivering its click.
        m_listing->deleteLater();
        m_listing = nullptr;
    }
    const bool apple = m_detail && isApple(m_detail->trackedApp.effectivePlatform());
    // Set before the early return, so losing the detail also hides the history card.
    m_historySlot->setVisible(apple && m_historyCard);
    if (!m_detail)
        return;
    const EffectiveListing l = effectiveListing(*m_detail, m_market);
    const bool open = listingOpen();

    auto *card = new Card(18);
    card->setObjectName(QStringLiteral("listing"));
    QVBoxLayout *stack = card->contentLayout();
    stack->setSpacing(12);
    auto *toggle = new AppButton(listingToggleTitle(open), listingToggleSymbol(open), AppButtonVariant::outline, AppButtonSize::small);
    toggle->setObjectName(QStringLiteral("listingToggle"));
    connect(toggle, &QAbstractButton::clicked, this, [this] {
        toggleListingOpen();
        rebuild();
    });
    stack->addWidget(new SectionHeader(displayName(m_detail->trackedApp.effectivePlatform()) + QStringLiteral(" listing"), std::nullopt, toggle));
    auto *summary = label(listingSummary(l), 12, 400, Theme::Role::textSecondary, true);
    summary->setObjectName(QStringLiteral("summary"));
    stack->addWidget(summary);
    if (open) {
        if (l.shortDescription && !l.shortDescription->isEmpty())
            stack->addWidget(label(*l.shortDescription, 13, 500, Theme::Role::textPrimary, true));
        if (!l.screenshots.isEmpty()) {
            auto *strip = new QScrollArea;
            strip->setObjectName(QStringLiteral("screenshots"));
            strip->setFrameShape(QFrame::NoFrame);
            strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            auto *row = new QWidget;
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(12);
            for (const QString &s : l.screenshots)
                h->addWidget(thumbnail(s));
            // Set after the row is filled: the scroll area does not resize its widget, so the row
            // takes the size its layout hints at this moment.
            strip->setWidget(row);
            strip->setFixedHeight(262);
            stack->addWidget(strip);
        }
        if (!l.genres.isEmpty()) {
            auto *tags = new QHBoxLayout;
            for (const QString &g : l.genres)
                tags->addWidget(new Tag(g, Theme::Role::textSecondary));
            tags->addStretch();
            stack->addLayout(tags);
        }
        const bool hasDescription = l.description && !l.description->isEmpty();
        stack->addWidget(label(hasDescription ? *l.description : QStringLiteral("No description synced yet. Use Refresh to pull the latest."),
                               13, 400, Theme::Role::textSecondary, true));
    }
    m_listing = card;
    // Index 0 keeps the listing above the history slot, which stays in the column.
    m_column->insertWidget(0, card);
}
