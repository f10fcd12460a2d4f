/*
 * Builds the competitors card and, when there are gap terms, a card of chips, both from the stored
 * detail. Each setDetail() ends in rebuild(), which empties the column and makes the cards again.
 * Clicks leave the tab in two ways: adding and removing are emitted as signals for the owner to
 * act on, while a magnifying glass or a gap chip goes through the router with the tracked app's
 * country. Without a detail the column is empty and those router actions do nothing.
 */
#include "appdetail/competitors/CompetitorsTab.h"

#include "app/AppRouter.h"
#include "appdetail/AppDetailTypes.h"
#include "appdetail/PanelKit.h"
#include "ui/AppIconView.h"
#include "ui/RankingAppsList.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Cards.h"
#include "ui/controls/ControlStyle.h"
#include "ui/controls/FlowChips.h"
#include "ui/controls/PlainButton.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>

namespace appdetail {

// Also the key by which researchGapChip() finds its row again, so both must use this one function.
// The term "puzzle" with 3 competitors gives "puzzle  ×3".
QString gapChipLabel(const GapRow &row)
{
    return row.term + QStringLiteral("  ×") + QString::number(row.competitorCount);
}

std::optional<PendingReverseLookup> competitorLookup(const CompetitorRow &row, const QString &country)
{
    const std::optional<StoreAppRef> ref = row.storeRef();
    if (!ref)
        return std::nullopt;
    // The seed carries what the row already knows, and its store id and platform come from the
    // same reference as the request, so the two agree.
    ReverseLookupApp seed;
    seed.itunesId = row.itunesId;
    seed.name = row.name;
    seed.sellerName = row.sellerName;
    seed.iconUrl = row.iconUrl;
    seed.rating = row.rating;
    seed.installs = row.installs;
    seed.storeId = ref->storeId;
    seed.platform = ref->platform;
    return PendingReverseLookup{*ref, country, seed};
}

} // namespace appdetail

using namespace appdetail;

namespace {
using panelkit::label;

// The magnifying glass that opens a competitor's ranking keywords.
class LookupButton : public PlainButton {
public:
    LookupButton()
    {
        setToolTip(QStringLiteral("See the keywords this app ranks for"));
        setAccessibleName(QStringLiteral("See ranking keywords"));
        // The 12-point symbol centred in the kit's minimum target.
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new SymbolView(QStringLiteral("text.magnifyingglass"), 12, Theme::Role::textSecondary), 0, Qt::AlignCenter);
        setFixedSize(kit::kMinimumTarget, kit::kMinimumTarget);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Only the focus ring is drawn here; the symbol is a child widget and paints itself.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintFocusRing(p, QRectF(rect()), 5);
    }
};
} // namespace

CompetitorsTab::CompetitorsTab(AppRouter *router, QWidget *parent) : QWidget(parent), m_router(router), m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
}

void CompetitorsTab::setDetail(const std::optional<AppDetail> &detail)
{
    m_detail = detail;
    rebuild();
}

// Gives "competitors", then "keywordGap" if that card exists; the closing stretch has no widget
// and is left out.
QStringList CompetitorsTab::cardNames() const
{
    return panelkit::columnNames(m_column);
}

// Does nothing without a detail, a router or a store reference in the row.
void CompetitorsTab::seeRankingKeywords(const CompetitorRow &row)
{
    if (!m_detail || !m_router)
        return;
    const auto request = competitorLookup(row, m_detail->trackedApp.country);
    if (!request)
        return;
    // The request first, so the lookup screen finds it when the section changes.
    m_router->setPendingReverseLookup(*request);
    m_router->show(AppSection::reverseLookup);
}

// The chips report only their text, so the row is found by building each label again. Of rows with
// equal labels the first is used; a chip that matches none does nothing.
void CompetitorsTab::researchGapChip(const QString &chip)
{
    if (!m_detail || !m_router)
        return;
    for (const GapRow &row : m_detail->gap) {
        if (gapChipLabel(row) == chip) {
            m_router->research(row.term, m_detail->trackedApp.country, m_detail->trackedApp.effectivePlatform());
            return;
        }
    }
}

void CompetitorsTab::rebuild()
{
    // Cleared first: both point into the cards about to be discarded, and the early return below
    // makes no new ones.
    m_addButton = nullptr;
    m_gapChips = nullptr;
    panelkit::clearColumn(m_column);
    if (!m_detail)
        return;
    const AppDetail &d = *m_detail;

    auto *competitors = new Card(18);
    competitors->setObjectName(QStringLiteral("competitors"));
    QVBoxLayout *stack = competitors->contentLayout();
    stack->setSpacing(12);
    m_addButton = new AppButton(QStringLiteral("Add"), QStringLiteral("plus"), AppButtonVariant::secondary, AppButtonSize::small);
    m_addButton->setToolTip(addCompetitorHelp(d.trackedApp.platform));
    connect(m_addButton, &QAbstractButton::clicked, this, &CompetitorsTab::addRequested);
    stack->addWidget(new SectionHeader(QStringLiteral("Competitors"), QStringLiteral("Track rivals and uncover keyword gaps"), m_addButton));
    if (d.competitors.isEmpty())
        stack->addWidget(label(QStringLiteral("No competitors added yet."), 13, 400, Theme::Role::textSecondary));
    for (const CompetitorRow &c : d.competitors) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("competitor.") + QString::number(c.id));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 2, 0, 2);
        h->setSpacing(10);
        h->addWidget(new AppIconView(c.iconUrl, 34, 8));
        auto *names = new QVBoxLayout;
        names->setSpacing(1);
        names->addWidget(label(c.name.value_or(QStringLiteral("-")), 13, 500, Theme::Role::textPrimary));
        names->addWidget(label(c.sellerName.value_or(QString()), 10, 400, Theme::Role::textSecondary));
        h->addLayout(names);
        h->addStretch();
        if (c.installs)
            h->addWidget(label(installsLabel(c.installs) + QStringLiteral(" installs"), 11, 400, Theme::Role::textSecondary));
        if (c.rating) {
            // One decimal: 4.66 shows as 4.7.
            auto *rating = new SymbolLabel(QStringLiteral("star.fill"), 10, QString::asprintf("%.1f", *c.rating), appFont(11, 400),
                                           Theme::Role::textSecondary);
            rating->setObjectName(QStringLiteral("rating"));
            h->addWidget(rating);
        }
        // The same test competitorLookup() makes, so a row that cannot be looked up gets no
        // button.
        if (c.storeRef()) {
            auto *lookup = new LookupButton;
            lookup->setObjectName(QStringLiteral("lookup"));
            // Every row has one: a screen reader hears whose it is.
            lookup->setAccessibleDescription(c.name.value_or(QString()));
            // Captures a copy of the row, since the detail it comes from can be replaced while the
            // button still exists.
            connect(lookup, &QAbstractButton::clicked, this, [this, c] { seeRankingKeywords(c); });
            h->addWidget(lookup);
        }
        auto *remove = new DeleteButton(QStringLiteral("Remove competitor"), 12);
        remove->setObjectName(QStringLiteral("remove"));
        remove->setAccessibleDescription(c.name.value_or(QString()));
        const qint64 id = c.id;
        // Only asks for removal: the row stays until a new detail comes in through setDetail().
        connect(remove, &QAbstractButton::clicked, this, [this, id] { emit removeRequested(id); });
        h->addWidget(remove);
        stack->addWidget(row);
    }
    m_column->addWidget(competitors);

    // No gap terms, no card; m_gapChips then stays null, so callers of gapChips() must check it.
    if (!d.gap.isEmpty()) {
        auto *gap = new Card(18);
        gap->setObjectName(QStringLiteral("keywordGap"));
        gap->contentLayout()->setSpacing(12);
        gap->contentLayout()->addWidget(new SectionHeader(
            QStringLiteral("Keyword gap"), QStringLiteral("Terms competitors target that you don’t track yet - click one to research it")));
        QStringList items;
        for (const GapRow &row : d.gap)
            items << gapChipLabel(row);
        m_gapChips = new FlowChips(items, [this](const QString &chip) { researchGapChip(chip); });
        // The card packs its content to the top at the content's hint height, which is one line of
        // chips; growing vertically, the chips get the card's height, every line of them.
        QSizePolicy grow(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The chips wrap, so their height depends on the width; a newly made QSizePolicy does not
        // have this flag set.
        grow.setHeightForWidth(true);
        m_gapChips->setSizePolicy(grow);
        gap->contentLayout()->addWidget(m_gapChips);
        m_column->addWidget(gap);
    }
    // The cards keep their own height when the page is taller (the tabs share one height).
    m_column->addStretch(1);
}

#include "moc_CompetitorsTab.cpp"
