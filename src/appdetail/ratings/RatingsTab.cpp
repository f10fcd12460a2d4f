/*
 * Builds the ratings tab as a column of cards. A new detail and local series go through
 * setDetail() into rebuild(), which empties the column and creates every card again from the
 * stored copies. Picking another trend range stores it and takes the same route, so no card is
 * ever updated in place. Small helpers supply the parts the cards share: a titled card with its
 * layout, a star row, and a row with a level, a share bar and a count. The first and the last card
 * appear whenever there is a detail, while the two between them depend on their data.
 */
#include "appdetail/ratings/RatingsTab.h"

#include "appdetail/performance/PanelCalculations.h"
#include "appdetail/PanelKit.h"
#include "ui/Countries.h"
#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/charts/AreaTrendChart.h"
#include "ui/controls/Cards.h"
#include "ui/controls/FlowChips.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

using namespace appdetail;

// MARK: StarRow

StarRow::StarRow(double rating, qreal size, QWidget *parent)
    : QWidget(parent), m_filled(filledStars(rating)), m_size(size)
{
    // The stars are painted, not text, so the accessible name is what a screen reader gets. It
    // gives the filled count, which for a rating of 4.6 is "5 of 5 stars".
    kit::setAccessibleRole(this, QAccessible::StaticText);
    setAccessibleName(QString::number(m_filled) + QStringLiteral(" of 5 stars"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    kit::followTheme(this);
}

// Room for five stars and the four one-pixel gaps paintEvent() leaves between them: size 13 gives
// 69 by 13, and the last star runs from 56 to 69. A fractional size is rounded up so that the last
// star is not cut off.
QSize StarRow::sizeHint() const
{
    const int s = int(std::ceil(m_size));
    return QSize(5 * s + 4, s);
}

// All five stars use the same filled symbol and differ in colour alone. With m_filled at 3,
// indexes 0 to 2 are amber and 3 and 4 take the border colour. Colours are read on each paint, so
// a repaint is enough to pick up another theme.
void StarRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 5; ++i)
        kit::paintSymbol(p, QStringLiteral("star.fill"), i < m_filled ? Theme::warningAmber() : Theme::hairline(),
                         QRectF(i * (m_size + 1), 0, m_size, m_size), m_size);
}

// MARK: RatingsTab

namespace {

ThemedLabel *ratingsLabel(const QString &s, qreal size, int weight, Theme::Role role, bool digits = false)
{
    return panelkit::label(s, size, weight, role, false, digits);
}

// Returns a card that already holds its header, and hands back its content layout through stack so
// the caller can append below. The layout belongs to the card, and the card has no parent until
// add() puts it in the column.
Card *card(const QString &title, std::optional<QString> subtitle, QBoxLayout **stack)
{
    auto *c = new Card(18);
    c->contentLayout()->setSpacing(12);
    c->contentLayout()->addWidget(new SectionHeader(title, std::move(subtitle)));
    *stack = c->contentLayout();
    return c;
}

// A horizontal bar whose amber part covers the given share of its width. The share is a fraction,
// not a percentage. Negative input is raised to 0 here, and anything above 1 is cut to the full
// width when painting.
class ShareBar : public QWidget {
public:
    explicit ShareBar(double share) : m_share(std::max(0.0, share))
    {
        setFixedHeight(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        kit::followTheme(this);
    }
    double share() const { return m_share; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::subtleFill());
        p.drawPath(kit::roundedRect(r, r.height() / 2));
        // The width follows the widget's current size, so resizing needs no extra state. On a bar
        // 200 wide, a share of 0.25 fills 50 and a share of 1.3 fills 200.
        const QRectF fill(r.left(), r.top(), std::min(r.width(), r.width() * m_share), r.height());
        // With a share of 0 the track stays bare, and no rounded path is built from an empty
        // rectangle.
        if (fill.width() > 0) {
            p.setBrush(Theme::warningAmber());
            p.drawPath(kit::roundedRect(fill, r.height() / 2));
        }
    }

private:
    double m_share;
};

// One line of a rating mix: star number, bar, count. The number and the count have fixed widths
// and the bar takes the rest, so bars in stacked rows start and end at the same x as long as
// countWidth is the same for all of them.
QWidget *levelRow(int star, double share, const QString &count, int countWidth)
{
    auto *w = new QWidget;
    // The ratings histogram and the review insights both produce names from "level5" to "level1",
    // so a lookup by name has to start inside the right card.
    w->setObjectName(QStringLiteral("level%1").arg(star));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto *lead = new QWidget;
    lead->setFixedWidth(30);
    auto *lh = new QHBoxLayout(lead);
    lh->setContentsMargins(0, 0, 0, 0);
    lh->setSpacing(2);
    lh->addWidget(ratingsLabel(QString::number(star), 11, 400, Theme::Role::textSecondary, true));
    lh->addWidget(new SymbolView(QStringLiteral("star.fill"), 9, Theme::Role::warningAmber));
    lh->addStretch();
    h->addWidget(lead);
    h->addWidget(new ShareBar(share), 1);
    auto *c = ratingsLabel(count, 11, 400, Theme::Role::textSecondary, true);
    c->setObjectName(QStringLiteral("count"));
    c->setFixedWidth(countWidth);
    c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(c);
    return w;
}

} // namespace

// Passing this to the layout installs it on the tab, which makes the tab the parent of every card
// added later.
RatingsTab::RatingsTab(QWidget *parent) : QWidget(parent), m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
}

// Both arguments are copied because a change of range rebuilds later, without the caller. The
// chosen range is left alone, so it survives a refresh of the detail.
void RatingsTab::setDetail(const std::optional<AppDetail> &detail, const QList<RatingPoint> &localSeries)
{
    m_detail = detail;
    m_local = localSeries;
    rebuild();
}

QStringList RatingsTab::cardNames() const
{
    return panelkit::columnNames(m_column);
}

// The name set here is what cardNames() reports. Adding the card to the column also gives it its
// parent.
void RatingsTab::add(QWidget *card, const QString &name)
{
    card->setObjectName(name);
    m_column->addWidget(card);
}

// Starts from an empty column each time, so the order of the blocks below is the order on screen.
// Without a detail the column stays empty.
void RatingsTab::rebuild()
{
    // Reset before the column is cleared, because the pills live in a card that is about to go. If
    // the new trend is too short, no pills are made and rangePills() has to return null.
    m_rangePills = nullptr;
    panelkit::clearColumn(m_column);
    if (!m_detail)
        return;
    const AppDetail &d = *m_detail;
    const TrackedAppInfo &app = d.trackedApp;

    // Ratings.
    {
        const RatingsHeader header = ratingsHeader(app);
        QBoxLayout *stack;
        Card *c = card(QStringLiteral("Ratings"), header.subtitle, &stack);
        if (header.showsSummary) {
            auto *summary = new QHBoxLayout;
            summary->setSpacing(10);
            // A missing rating reads "-" and gets a row without filled stars, since value_or(0)
            // feeds the stars. A rating of 4.567 reads "4.57" and fills all five.
            auto *avg = ratingsLabel(app.rating ? QString::asprintf("%.2f", *app.rating) : QStringLiteral("-"), 38, 600, Theme::Role::textPrimary, true);
            avg->setObjectName(QStringLiteral("average"));
            summary->addWidget(avg, 0, Qt::AlignBaseline);
            summary->addWidget(new StarRow(app.rating.value_or(0), 13));
            if (app.ratingCount)
                summary->addWidget(ratingsLabel(groupedInteger(*app.ratingCount) + QStringLiteral(" ratings"), 13, 400, Theme::Role::textSecondary));
            summary->addStretch();
            stack->addLayout(summary);
            if (histogramShown(d.ratingHistogram)) {
                // The two lists run in opposite directions: shares start at five stars, the
                // histogram at one star. For star 5 the row takes shares[0] and at(4), for star 1
                // it takes shares[4] and at(0).
                const QList<double> shares = histogramShares(*d.ratingHistogram);
                auto *rows = new QVBoxLayout;
                rows->setSpacing(6);
                for (int star = 5; star >= 1; --star)
                    rows->addWidget(levelRow(star, shares[5 - star], compactNumber(d.ratingHistogram->at(star - 1), false), 40));
                auto *holder = new QWidget;
                holder->setObjectName(QStringLiteral("histogram"));
                holder->setLayout(rows);
                rows->setContentsMargins(0, 0, 0, 0);
                stack->addWidget(holder);
            }
        }
        // The values depend on m_range, which is why a new range needs a rebuild. Fewer than two
        // values make no line, and then both the picker and the chart are left out.
        const QList<double> trend = ratingTrendValues(m_local, d.ratingHistory, m_range);
        if (trend.size() >= 2) {
            QList<SegmentedPills::Option> options;
            for (PerfRange r : allPerfRanges())
                options.append({label(r), int(r)});
            // Each option carries its range as an int, and the handler casts the same int back to
            // PerfRange. The current range is passed in so that the new control shows the choice
            // that caused the rebuild.
            m_rangePills = new SegmentedPills(options, int(m_range));
            connect(m_rangePills, &SegmentedPills::selectionChanged, this, [this](const QVariant &v) {
                // The range has to be stored first, because rebuild() reads it for the values and
                // for the selected pill.
                m_range = PerfRange(v.toInt());
                rebuild();
            });
            auto *row = new QHBoxLayout;
            row->addStretch();
            row->addWidget(m_rangePills);
            stack->addLayout(row);
            auto *chart = new AreaTrendChart(trend);
            chart->setObjectName(QStringLiteral("ratingTrend"));
            chart->setAccent(Theme::Role::warningAmber);
            chart->setChartHeight(140);
            chart->setFormat(ChartValueFormat::decimal(2));
            // The axis is fixed to the star scale and does not follow the data, so a move from 4.5
            // to 4.6 covers 2.5 percent of its height and is not stretched to fill the chart.
            chart->setYDomain(chart::Range{1, 5});
            chart->setLabel(QStringLiteral("Average rating"));
            stack->addWidget(chart);
        }
        add(c, QStringLiteral("ratings"));
    }

    // Ratings by country.
    if (d.countryRatings.size() >= 2) {
        QBoxLayout *stack;
        Card *c = card(QStringLiteral("Ratings by country"),
                       QStringLiteral("The average star rating and volume in each of your top markets"), &stack);
        auto *rows = new QVBoxLayout;
        rows->setSpacing(0);
        // Rows are separated by a line except after the last one, which is recognised by its
        // country code. This relies on each country appearing once in the list.
        const QString lastCountry = d.countryRatings.last().country;
        for (const CountryRating &r : d.countryRatings) {
            auto *row = new QWidget;
            row->setObjectName(QStringLiteral("country.") + r.country);
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 6, 0, 6);
            h->setSpacing(8);
            // The region name is looked up by the upper-case code, and that code is shown when
            // there is no name for it. The object name keeps the code as it came.
            const QString upper = r.country.toUpper();
            h->addWidget(ratingsLabel(flagEmoji(r.country), 13, 400, Theme::Role::textPrimary));
            auto *name = ratingsLabel(regionName(upper).value_or(upper), 13, 400, Theme::Role::textPrimary);
            name->setObjectName(QStringLiteral("name"));
            h->addWidget(name);
            h->addStretch();
            h->addWidget(new StarRow(r.averageRating.value_or(0), 11));
            auto *avg = ratingsLabel(r.averageRating ? QString::asprintf("%.1f", *r.averageRating) : QStringLiteral("-"), 13, 500,
                              Theme::Role::textPrimary, true);
            // The fixed widths of the average and the count, both right-aligned, keep the figures
            // in columns, since every country row has a layout of its own.
            avg->setFixedWidth(30);
            avg->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            h->addWidget(avg);
            auto *count = ratingsLabel(compactNumber(double(r.ratingsCount), false), 11, 400, Theme::Role::textSecondary, true);
            count->setFixedWidth(44);
            count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            h->addWidget(count);
            rows->addWidget(row);
            if (r.country != lastCountry)
                rows->addWidget(panelkit::hairline());
        }
        stack->addLayout(rows);
        add(c, QStringLiteral("countryRatings"));
    }

    // Review insights.
    if (d.reviewInsights && d.reviewInsights->total > 0) {
        // The total is above zero here, which the division for the shares below depends on. Both
        // operands are converted to double first: 30 of 120 gives 0.25, where integer division
        // would give 0.
        const ReviewInsights &in = *d.reviewInsights;
        QBoxLayout *stack;
        Card *c = card(QStringLiteral("Review insights"), QStringLiteral("Rating mix and the words customers use most"), &stack);
        auto *rows = new QVBoxLayout;
        rows->setSpacing(6);
        for (int star = 5; star >= 1; --star)
            rows->addWidget(levelRow(star, double(in.count(star)) / double(in.total), groupedInteger(in.count(star)), 34));
        stack->addLayout(rows);
        if (const auto line = insightsAverageLine(in))
            stack->addWidget(ratingsLabel(*line, 11, 400, Theme::Role::textSecondary));
        auto *terms = new QHBoxLayout;
        terms->setSpacing(20);
        // Adds one list of words with its heading, or nothing when the list is empty. Columns have
        // equal stretch, so two share the width and a single one takes all of it.
        const auto column = [&terms](const QString &title, const QString &symbol, Theme::Role role, const QList<ReviewTerm> &list,
                                     const QString &name) {
            if (list.isEmpty())
                return;
            auto *col = new QWidget;
            col->setObjectName(name);
            auto *v = new QVBoxLayout(col);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(6);
            auto *head = new QHBoxLayout;
            head->setSpacing(4);
            head->addWidget(new SymbolView(symbol, 11, role));
            head->addWidget(ratingsLabel(title, 11, 500, role));
            head->addStretch();
            v->addLayout(head);
            QStringList items;
            for (const ReviewTerm &t : list)
                items << reviewTermLabel(t);
            v->addWidget(new FlowChips(items));
            terms->addWidget(col, 1, Qt::AlignTop);
        };
        column(QStringLiteral("Loved"), QStringLiteral("hand.thumbsup.fill"), Theme::Role::positiveGreen, in.positiveTerms,
               QStringLiteral("loved"));
        column(QStringLiteral("Complaints"), QStringLiteral("hand.thumbsdown.fill"), Theme::Role::negativeRed, in.negativeTerms,
               QStringLiteral("complaints"));
        stack->addLayout(terms);
        add(c, QStringLiteral("reviewInsights"));
    }

    // Recent reviews.
    {
        QBoxLayout *stack;
        // The subtitle is wrapped in std::optional because both branches of the conditional need a
        // common type with std::nullopt. Any other scope gives a card without a subtitle.
        Card *c = card(QStringLiteral("Recent reviews"),
                       app.reviewsScope == QLatin1String("all_platforms")
                           ? std::optional(QStringLiteral("Includes iPhone and iPad reviews: this app's versions match on every platform."))
                           : std::nullopt,
                       &stack);
        // The card is added even without reviews, with a sentence in place of the list.
        if (d.reviews.isEmpty()) {
            stack->addWidget(ratingsLabel(QStringLiteral("No written reviews in this storefront yet."), 13, 400, Theme::Role::textSecondary));
        } else {
            auto *list = new QVBoxLayout;
            list->setSpacing(0);
            for (const AppReviewItem &r : d.reviews) {
                auto *item = new QWidget;
                item->setObjectName(QStringLiteral("review.") + QString::number(r.id));
                auto *v = new QVBoxLayout(item);
                v->setContentsMargins(0, 4, 0, 4);
                v->setSpacing(3);
                auto *titleLine = new QHBoxLayout;
                // A review without a rating gets no stars at all, unlike a country without an
                // average, which shows five unfilled ones.
                if (r.rating)
                    titleLine->addWidget(new StarRow(double(*r.rating), 11));
                titleLine->addWidget(ratingsLabel(r.title.value_or(QString()), 13, 500, Theme::Role::textPrimary));
                titleLine->addStretch();
                v->addLayout(titleLine);
                auto *body = ratingsLabel(r.body.value_or(QString()), 11, 400, Theme::Role::textSecondary);
                // Wrapping is needed for the height limit to mean lines. The limit is computed
                // from the font the label uses: a line spacing of 14 gives 4 * 14 + 2 = 58 pixels.
                body->setWordWrap(true);
                // At most four lines.
                body->setMaximumHeight(QFontMetrics(appFont(11, 400)).lineSpacing() * 4 + 2);
                v->addWidget(body);
                // Absent parts are skipped, and the separator dot belongs to the version and the
                // date, not to the join. An author "A" with version "2.1" and no date gives "A ·
                // v2.1".
                QStringList meta;
                if (r.author)
                    meta << *r.author;
                if (r.version)
                    meta << QStringLiteral("· v") + *r.version;
                if (r.at)
                    meta << QStringLiteral("· ") + *r.at;
                auto *metaLabel = ratingsLabel(meta.join(QLatin1Char(' ')), 10, 400, Theme::Role::textTertiary);
                metaLabel->setObjectName(QStringLiteral("meta"));
                v->addWidget(metaLabel);
                list->addWidget(item);
                list->addWidget(panelkit::hairline());
            }
            stack->addLayout(list);
        }
        add(c, QStringLiteral("recentReviews"));
    }
}

#include "moc_RatingsTab.cpp"
