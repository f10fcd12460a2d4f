/*
 * Builds the two cards that tell where an app is sold and in which languages its listing exists.
 * Small helpers first turn the payload into plain texts and tags, and marketsCard() and
 * localizationsCard() then lay these out as chips with an optional row of tags below. Both return
 * null when their main list is empty, so the caller has to check before adding the card to a
 * layout. A returned card has no parent, and the caller takes it over.
 */
#include "appdetail/metadata/MarketsCards.h"

#include "appdetail/PanelKit.h"
#include "ui/Countries.h"
#include "ui/Theme.h"
#include "ui/controls/Cards.h"
#include "ui/controls/FlowChips.h"
#include "ui/controls/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace appdetail {

// "us" becomes the flag, a space and "US".
QString marketLabel(const QString &code)
{
    return flagEmoji(code) + QLatin1Char(' ') + code.toUpper();
}

// Keeps the payload's order and does not merge repeated countries.
QStringList liveMarketLabels(const QList<MarketAvailability> &availability)
{
    QStringList out;
    for (const MarketAvailability &m : availability)
        if (m.available)
            out << marketLabel(m.country);
    return out;
}

// Looks at the two recent flags and not at current availability. A market with both flags set is
// listed once, as left: "de" gives the German label followed by " - left", and the true in the
// second member later colours the tag red.
QList<MarketChangeTag> recentMarketChanges(const QList<MarketAvailability> &availability)
{
    QList<MarketChangeTag> out;
    for (const MarketAvailability &m : availability) {
        if (!m.enteredRecently && !m.lostRecently)
            continue;
        out.append({QString(marketLabel(m.country) + (m.lostRecently ? QStringLiteral(" - left") : QStringLiteral(" - new market"))), m.lostRecently});
    }
    return out;
}

QString languageChipText(const QString &code)
{
    // The language part of the code names it ("pt-BR" and "pt_BR" read as Portuguese); a code the
    // locale data does not know reads as the C locale.
    const QLocale locale(code);
    const QLocale::Language language = locale.language();
    // Keeping the code behind the name tells variants apart: "pt-BR" gives "Portuguese · pt-BR". A
    // code without a known language is shown in capitals in place of the name.
    const QString name = language == QLocale::C || language == QLocale::AnyLanguage ? code.toUpper() : QLocale::languageToString(language);
    return name + QStringLiteral(" · ") + code;
}

namespace {
using panelkit::label;

Card *cardWithStack(const QString &name)
{
    auto *card = new Card(18);
    card->setObjectName(name);
    card->contentLayout()->setSpacing(12);
    return card;
}

// "caption" then one tag per text, centred in a row 6 points apart.
QHBoxLayout *tagRow(const QString &caption, const QList<QWidget *> &tags)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(label(caption, 12, 400, Theme::Role::textSecondary), 0, Qt::AlignVCenter);
    for (QWidget *tag : tags)
        row->addWidget(tag, 0, Qt::AlignVCenter);
    // Takes the spare width, so the caption and its tags stay together at the left.
    row->addStretch();
    return row;
}
} // namespace

QWidget *marketsCard(const AppDetail &detail)
{
    // An empty list means there is nothing to report, so there is no card. A list in which every
    // market is unavailable does get one, with the "Not currently live" note.
    if (detail.availability.isEmpty())
        return nullptr;
    Card *card = cardWithStack(QStringLiteral("markets"));
    QVBoxLayout *stack = card->contentLayout();
    stack->addWidget(new SectionHeader(QStringLiteral("Markets"), QStringLiteral("Storefronts where this app is currently live on the App Store, checked weekly")));
    const QStringList live = liveMarketLabels(detail.availability);
    if (!live.isEmpty()) {
        auto *chips = new FlowChips(live);
        chips->setObjectName(QStringLiteral("liveMarkets"));
        stack->addWidget(chips);
    } else {
        auto *none = label(QStringLiteral("Not currently live in any checked storefront."), 13, 400, Theme::Role::textSecondary);
        none->setObjectName(QStringLiteral("notLive"));
        stack->addWidget(none);
    }
    // Independent of the chips above: an app that has just left its last market shows the note and
    // a red tag below it.
    const QList<MarketChangeTag> changes = recentMarketChanges(detail.availability);
    if (!changes.isEmpty()) {
        QList<QWidget *> tags;
        for (const MarketChangeTag &c : changes)
            tags << new Tag(c.text, c.left ? Theme::Role::negativeRed : Theme::Role::positiveGreen);
        // The 60 days are caption text only; which markets appear is decided by the flags in the
        // payload.
        stack->addLayout(tagRow(QStringLiteral("Last 60 days:"), tags));
    }
    return card;
}

QWidget *localizationsCard(const AppDetail &detail)
{
    // A missing language list is treated like an empty one. The hints further down are then not
    // shown either, because they appear only inside this card.
    const QList<QString> languages = detail.trackedApp.languages.value_or(QList<QString>{});
    if (languages.isEmpty())
        return nullptr;
    Card *card = cardWithStack(QStringLiteral("localizations"));
    QVBoxLayout *stack = card->contentLayout();
    stack->addWidget(new SectionHeader(QStringLiteral("Localizations"), QStringLiteral("Languages this App Store listing is localized in")));
    QStringList chips;
    for (const QString &code : languages)
        chips << languageChipText(code);
    auto *flow = new FlowChips(chips);
    flow->setObjectName(QStringLiteral("languages"));
    stack->addWidget(flow);
    if (!detail.localizationHints.isEmpty()) {
        QList<QWidget *> tags;
        // The hints are market codes, so they get a flag label and not a language name.
        for (const QString &code : detail.localizationHints)
            tags << new Tag(marketLabel(code), Theme::Role::textSecondary);
        stack->addLayout(tagRow(QStringLiteral("Localized but not in your markets:"), tags));
    }
    return card;
}

} // namespace appdetail
