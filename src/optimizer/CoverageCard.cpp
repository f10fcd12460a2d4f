/*
 * Shows how a market's tracked keywords are covered, as a table with a header, a search field and
 * status chips. Inputs, search text, status filter and sort order all go into one table model, and
 * the widgets are then brought in line with it. New inputs rebuild the header and the chips; each
 * of these changes ends in refreshBody(), which picks the part to show and fits the table's height
 * to its rows. The column delegates paint from the row value and store nothing. The card's own
 * width decides whether the trend column appears.
 */
#include "optimizer/CoverageCard.h"

#include "optimizer/OptimizerRules.h"
#include "optimizer/OptimizerWidgets.h"
#include "ui/Theme.h"
#include "ui/charts/WebSparkline.h"
#include "ui/controls/BusyIndicator.h"
#include "ui/controls/ControlStyle.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/KitPainters.h"
#include "ui/controls/PlainButton.h"
#include "ui/controls/Cards.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/table/DataTableView.h"
#include "ui/table/RowActivation.h"
#include "ui/table/TableDelegates.h"
#include "ui/table/TablePainters.h"
#include "ui/controls/Retire.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

using M = CoverageTableModel;

namespace {

// Room for the three 15-point lines a keyword cell can hold, 45 in all, with 7 to spare.
constexpr int rowHeight = 52;

// Empty when the index carries no row; the delegates then leave their cell unpainted.
std::optional<CoverageRow> rowOf(const QModelIndex &index)
{
    return tableroles::rowValue<CoverageRow>(index);
}

ThemedLabel *label(const QString &text, const QFont &font, Theme::Role role)
{
    auto *l = new ThemedLabel(text, font, role);
    // Texts are shown literally; without this Qt could take one with tags in it for rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A status chip of the filter bar: capsule with label and count; accent fill when selected.
class StatusChip : public PlainButton {
public:
    // The selection is fixed at construction. There is no setter, so refreshChips() makes new
    // chips whenever the filter or the counts change.
    StatusChip(QString text, std::optional<qint64> count, bool selected, QWidget *parent)
        : PlainButton(parent), m_text(std::move(text)), m_count(count), m_selected(selected)
    {
        // The role first (see PageTabButton); the filter in use is the selected chip, as drawn.
        kit::setAccessibleRole(this, QAccessible::Button);
        kit::setAccessibleStates(this, false, false, false, selected);
        // Read out as the label and its number, such as "Covered 12", or the label alone for a
        // chip without a count.
        setAccessibleName(m_count ? m_text + QLatin1Char(' ') + QString::number(*m_count) : m_text);
        setCursor(Qt::PointingHandCursor);
        kit::followTheme(this);
    }
    QSize sizeHint() const override
    {
        // Has to add up to what paintEvent() draws, with the same fonts: 8 before the label, 3
        // between label and count, 8 after. A label of 40 and a count of 12 give 40 + 3 + 12 + 16
        // = 71.
        const int w = QFontMetrics(appFont(11, 500)).horizontalAdvance(m_text)
            + (m_count ? 3 + QFontMetrics(tabularDigits(appFont(11))).horizontalAdvance(QString::number(*m_count)) : 0);
        return {w + 16, 22};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Half the height as radius makes the capsule: at 22 points high the inset rect is 21 and
        // the radius 10.5.
        kit::paintChrome(p, r, r.height() / 2, m_selected ? Theme::accentBlue() : Theme::subtleFill(),
                         m_selected ? Qt::transparent : Theme::hairline());
        p.setFont(appFont(11, 500));
        // On the accent fill: white in the light theme, the page's near-black in the dark one.
        const QColor onFill = Theme::shared().isDark() ? Theme::pageBackground() : QColor(Qt::white);
        p.setPen(m_selected ? onFill : Theme::textSecondary());
        const int tw = QFontMetrics(p.font()).horizontalAdvance(m_text);
        p.drawText(QRectF(8, 0, tw + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
        if (m_count) {
            p.setFont(tabularDigits(appFont(11)));
            p.setPen(m_selected ? onFill : Theme::textSecondary());
            // The rect reaches past the chip's right edge, which does not matter because the
            // number is aligned left and sizeHint() has reserved its width.
            p.drawText(QRectF(8 + tw + 3, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, QString::number(*m_count));
        }
        paintFocusRing(p, r, r.height() / 2);
    }

private:
    QString m_text;
    std::optional<qint64> m_count;
    bool m_selected;
};

QColor statusColor(const QString &status)
{
    if (status == QLatin1String("covered"))
        return Theme::positiveGreen();
    if (status == QLatin1String("partial"))
        return Theme::warningAmber();
    // Whatever is neither covered nor partial gets the red, an unknown status included.
    return Theme::negativeRed();
}

// Three outcomes: a value is drawn in its band's colour, a missing value whose source is
// "below_floor" as a grey "<10", and any other missing value as a bare dash without a chip.
void paintScoreChip(QPainter &p, const QRect &cell, std::optional<qint64> value, const std::optional<QString> &source, tablepaint::MetricKind kind)
{
    p.save();
    p.setFont(tabularDigits(appFont(12, 600)));
    QString text;
    QColor color;
    if (value) {
        text = QString::number(*value);
        color = tablepaint::scoreBandColor(int(*value), kind);
    } else if (source == QLatin1String("below_floor")) {
        text = QStringLiteral("<10");
        color = Theme::textSecondary();
    } else {
        p.setPen(Theme::textTertiary());
        p.drawText(cell, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("-"));
        // This branch leaves early, so it has to undo the save() itself; otherwise its font and
        // pen would carry over to the cells painted next.
        p.restore();
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    const int w = QFontMetrics(p.font()).horizontalAdvance(text) + 10;
    // QRect::center() rounds down, and the half point makes up for part of that. In a cell from 0
    // with a height of 52 the centre is 25, so the 18-point chip runs from 16.5 to 34.5.
    const QRectF chip(cell.left(), cell.center().y() - 9 + 0.5, w, 18);
    kit::paintChrome(p, chip, 5, Theme::opacity(color, 0.14), Qt::transparent);
    p.setPen(Theme::textFor(color));
    p.drawText(chip, Qt::AlignCenter, text);
    p.restore();
}

} // namespace

// Creates each section once, in the order it appears in the card: header, empty text, filter bar,
// table, no-match line. Later updates only show, hide or refill them.
CoverageCard::CoverageCard(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new Card(0, nullptr, this);
    outer->addWidget(card);
    m_layout = card->contentLayout();
    m_layout->setSpacing(0);

    // A lasting host for the header, so that rebuildHeader() can replace what is inside without
    // losing its place at the top of the card.
    m_headerHost = new QWidget(card);
    auto *hl = new QVBoxLayout(m_headerHost);
    hl->setContentsMargins(18, 18, 18, 18);
    m_layout->addWidget(m_headerHost);

    auto *empty = label(QStringLiteral("Track keywords in this market on the app page to see coverage."), appFont(12), Theme::Role::textSecondary);
    empty->setWordWrap(true);
    m_emptyText = new QWidget(card);
    auto *el = new QVBoxLayout(m_emptyText);
    el->setContentsMargins(18, 0, 18, 18);
    el->addWidget(empty);
    m_layout->addWidget(m_emptyText);

    m_filterBar = new QWidget(card);
    auto *fl = new QHBoxLayout(m_filterBar);
    fl->setContentsMargins(14, 0, 14, 10);
    fl->setSpacing(6);
    m_search = new AppTextField(QStringLiteral("Filter keywords"), m_filterBar);
    m_search->setMaximumWidth(170);
    m_search->setAccessibleName(QStringLiteral("Filter keywords"));
    fl->addWidget(m_search);
    fl->addSpacing(4);
    fl->addStretch(1);
    // The chips have a layout of their own so that they can be replaced while the search field
    // beside them stays, with its text and focus.
    m_chipRow = new QHBoxLayout;
    m_chipRow->setSpacing(6);
    fl->addLayout(m_chipRow);
    m_layout->addWidget(m_filterBar);
    // The table has to be refreshed with the query, because the number of matching rows decides
    // its height and whether the no-match line shows.
    connect(m_search, &AppTextField::textChanged, this, [this](const QString &text) {
        m_model.setQuery(text);
        refreshBody();
    });

    m_table = new DataTableView(card);
    m_table->setModel(&m_model);
    m_table->setAccessibleName(QStringLiteral("Keyword coverage"));
    // Its rows open nothing; the keyboard reads them with the arrows, and the focused row shows the ring.
    rowactivation::install(m_table, {}, {.openable = [](const QModelIndex &) { return false; }});
    m_table->setRowHeight(rowHeight);
    // refreshBody() makes the table as tall as all its rows, so there is nothing left to scroll
    // inside it.
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The table stays inside the card's hairline: an unfilled header, and a point's inset at the
    // sides and the bottom (the rows' hover fill and dividers ran over the border).
    m_table->dataHeader()->setPaintsBackground(false);
    m_table->setContentsMargins(1, 0, 1, 1);
    m_table->dataHeader()->setSortableColumns({M::keywordColumn, M::popularityColumn, M::difficultyColumn, M::positionColumn, M::statusColumn});
    connect(m_table->dataHeader(), &DataTableHeader::sortClicked, this, [this](int column) {
        static const QHash<int, CoverageSortField> fields = {{M::keywordColumn, CoverageSortField::keyword},
                                                            {M::popularityColumn, CoverageSortField::popularity},
                                                            {M::difficultyColumn, CoverageSortField::difficulty},
                                                            {M::positionColumn, CoverageSortField::position},
                                                            {M::statusColumn, CoverageSortField::status}};
        // The trend column has no sort field, so a click that names it, or any other column
        // outside the map, is ignored.
        if (!fields.contains(column))
            return;
        // The model decides the new field and direction; the header arrow is then read back from
        // it, so the two cannot disagree.
        m_model.toggleSort(fields.value(column));
        syncSortHeader();
        refreshBody();
    });

    // Draws one to three lines: the term, then the missing words if there are any, then the
    // placement summary if there is one. The help text below counts the same lines to find which
    // one the pointer is on, so a change here has to be made there too.
    auto *keyword = new FunctionDelegate([](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const auto r = rowOf(index);
        if (!r)
            return;
        p.save();
        QList<std::pair<QString, QColor>> lines;
        lines.append({r->term, Theme::textPrimary()});
        if (!r->missingWords.isEmpty())
            lines.append({QStringLiteral("missing: ") + r->missingWords.join(QStringLiteral(", ")), Theme::textSecondary()});
        if (const auto s = r->placementSummary())
            lines.append({*s, r->densityFlag == QLatin1String("high") ? Theme::negativeRed() : Theme::textSecondary()});
        const int lineH = 15;
        // Centres the block of lines on the cell. In a cell from 0 with a height of 52 the centre
        // is 25, so one line starts at 25 - 7 = 18 and three start at 25 - 22 = 3.
        int y = o.rect.center().y() - int(lines.size()) * lineH / 2;
        for (int i = 0; i < lines.size(); ++i) {
            p.setFont(i == 0 ? appFont(13, 500) : appFont(11));
            p.setPen(Theme::textFor(lines[i].second));
            const QFontMetrics fm(p.font());
            int w = o.rect.width();
            if (i == 0 && r->inListing.value_or(false))
                w -= 18;
            const QString text = fm.elidedText(lines[i].first, Qt::ElideRight, w);
            p.drawText(QRect(o.rect.left(), y, w, lineH), Qt::AlignLeft | Qt::AlignVCenter, text);
            if (i == 0 && r->inListing.value_or(false))
                kit::paintSymbol(p, QStringLiteral("checkmark.circle.fill"), Theme::positiveGreen(),
                                 QRectF(o.rect.left() + fm.horizontalAdvance(text) + 4, y, 14, lineH), 11);
            y += lineH;
        }
        p.restore();
    });
    keyword->setHelpText([](const QModelIndex &index, const QPoint &pos, const QRect &cell) -> QString {
        const auto r = rowOf(index);
        if (!r)
            return {};
        // The term is always there; the other two lines count under the same conditions as in the
        // painter.
        const int lines = 1 + (r->missingWords.isEmpty() ? 0 : 1) + (r->placementSummary() ? 1 : 0);
        const int top = cell.center().y() - lines * 15 / 2;
        // `pos` is relative to the cell, so its top is added before comparing. With three lines in
        // a cell from 104 with a height of 52, the centre is 129 and the block starts at 107; a
        // pointer at 40 gives (40 + 104 - 107) / 15 = 2, the last line.
        const int line = (pos.y() + cell.top() - top) / 15;
        // The placement summary is the last line whenever it exists, so the last index is enough
        // to recognise it. The density note is preferred and the summary itself is the fallback.
        if (line == lines - 1 && r->placementSummary())
            return r->densityNote().value_or(*r->placementSummary());
        if (line == 0 && r->inListing.value_or(false) && pos.x() > QFontMetrics(appFont(13, 500)).horizontalAdvance(r->term))
            return QStringLiteral("In your App Store listing for this market.");
        // Elsewhere in the cell the help is the full term, which may be cut short in the painted
        // line.
        return r->term;
    });
    m_table->setItemDelegateForColumn(M::keywordColumn, keyword);

    m_table->setItemDelegateForColumn(M::popularityColumn, new FunctionDelegate([this](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const auto r = rowOf(index);
        if (!r)
            return;
        // The platform is read from the model on each paint, so the column follows new inputs
        // without a new delegate. On a platform with demand bands a row without demand leaves the
        // cell empty, and the popularity score is not used instead.
        if (usesDemandBands(m_model.inputs().platform)) {
            if (r->demand)
                tablepaint::paintDemandMeter(p, o.rect, o.rect.left(), int(r->demand->band), r->demand->label, true);
            return;
        }
        paintScoreChip(p, o.rect, r->popularity, r->popularitySource, tablepaint::MetricKind::popularity);
    }));
    m_table->setItemDelegateForColumn(M::difficultyColumn, new FunctionDelegate([](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        if (const auto r = rowOf(index))
            paintScoreChip(p, o.rect, r->difficulty, std::nullopt, tablepaint::MetricKind::difficulty);
    }));
    m_table->setItemDelegateForColumn(M::positionColumn, new FunctionDelegate([](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const auto r = rowOf(index);
        if (!r)
            return;
        p.save();
        if (r->position) {
            p.setRenderHint(QPainter::Antialiasing);
            const QString text = QStringLiteral("#") + QString::number(*r->position);
            const QFont f = appFont(12, 600);
            const int w = QFontMetrics(f).horizontalAdvance(text) + 10;
            // Same height and offset as the score chips, so the badges of one row line up.
            const QRectF badge(o.rect.left(), o.rect.center().y() - 9 + 0.5, w, 18);
            const QColor c = Theme::color(kit::rankBadgeRole(*r->position));
            kit::paintChrome(p, badge, 5, Theme::opacity(c, 0.14), Qt::transparent);
            p.setFont(f);
            p.setPen(Theme::textFor(c));
            p.drawText(badge, Qt::AlignCenter, text);
        } else {
            p.setFont(appFont(13));
            p.setPen(Theme::textTertiary());
            p.drawText(o.rect, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("-"));
        }
        p.restore();
    }));
    m_table->setItemDelegateForColumn(M::trendColumn, new FunctionDelegate([](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const auto r = rowOf(index);
        if (!r)
            return;
        const QList<double> values = coverage::trendValues(*r);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        // A line needs at least two points; with fewer the cell shows a dash.
        if (values.size() < 2) {
            p.setFont(appFont(11));
            p.setPen(Theme::textTertiary());
            p.drawText(o.rect, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("-"));
        } else {
            const QSizeF size(54, 18);
            WebSparkline::paintRankTrend(p, QRectF(QPointF(o.rect.left(), o.rect.center().y() - size.height() / 2), size), values);
        }
        p.restore();
    }));
    m_table->setItemDelegateForColumn(M::statusColumn, new FunctionDelegate([](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const auto r = rowOf(index);
        if (!r)
            return;
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        const QString text = coverage::statusLabel(r->status);
        const QFont f = appFont(11, 600);
        const int w = QFontMetrics(f).horizontalAdvance(text) + 14;
        const QColor c = statusColor(r->status);
        // Aligned to the trailing edge, so pills of different widths end at the same place. In a
        // cell from 0 with a width of 62, right() is 61; a text of 40 makes the pill 54 wide, from
        // 7 to 61.
        const QRectF pill(o.rect.right() - w, o.rect.center().y() - 9 + 0.5, w, 18);
        kit::paintChrome(p, pill, 6, Theme::opacity(c, 0.15), Qt::transparent);
        p.setFont(f);
        p.setPen(Theme::textFor(c));
        p.drawText(pill, Qt::AlignCenter, text);
        p.restore();
    }));
    // The order matters: this call sets every column, so it would undo the stretch of the keyword
    // column if it came second. Both need the model in place, since the sections come from it.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setSectionResizeMode(M::keywordColumn, QHeaderView::Stretch);
    m_layout->addWidget(m_table);

    m_noMatch = new QWidget(card);
    auto *nl = new QHBoxLayout(m_noMatch);
    nl->setContentsMargins(18, 0, 18, 18);
    nl->setSpacing(6);
    nl->addWidget(label(QStringLiteral("No keywords match the filter."), appFont(12), Theme::Role::textSecondary));
    auto *clear = new optimizerui::ContentButton(m_noMatch);
    clear->setText(QStringLiteral("Clear"));
    clear->setAccessibleName(QStringLiteral("Clear"));
    clear->setCursor(Qt::PointingHandCursor);
    auto *clearLabel = label(QStringLiteral("Clear"), appFont(12, 500), Theme::Role::accentBlue);
    auto *cl = new QHBoxLayout(clear);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(clearLabel);
    // Lets clicks on the word pass through to the button underneath.
    clearLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(clear, &QAbstractButton::clicked, this, &CoverageCard::clearFilters);
    nl->addWidget(clear);
    nl->addStretch(1);
    m_layout->addWidget(m_noMatch);

    // Puts the card into its empty state at once, because setInputs() does nothing when the model
    // reports no change.
    syncSortHeader();
    rebuildHeader();
    refreshBody();
}

void CoverageCard::setInputs(const CoverageInputs &inputs)
{
    // The model tells whether the inputs differ; if not, the header and its chips are spared a
    // rebuild.
    if (!m_model.setInputs(inputs))
        return;
    // The demand meter needs more room than a score chip, so the column's base width depends on
    // the platform. The keyword column is missing from the list below because it stretches over
    // what is left.
    const int popWidth = usesDemandBands(inputs.platform) ? 64 : 40;
    const QList<std::pair<int, int>> widths = {{M::popularityColumn, popWidth}, {M::difficultyColumn, 40}, {M::positionColumn, 44},
                                               {M::trendColumn, 62}, {M::statusColumn, 62}};
    for (const auto &[column, width] : widths)
        m_table->setColumnWidth(column, m_table->columnWidthFor(column, width));
    rebuildHeader();
    refreshBody();
}

bool CoverageCard::showsTrend() const
{
    return coverage::showsTrend(m_cardWidth);
}

QString CoverageCard::subtitleText() const
{
    const qint64 n = m_model.inputs().targetCount;
    // Only a count of exactly 1 drops the plural ending, so 0 reads "0 tracked keywords".
    return QStringLiteral("How many of your ") + QString::number(n) + QStringLiteral(" tracked keyword") + (n == 1 ? QString() : QStringLiteral("s"))
        + QStringLiteral(" in this market the metadata indexes for");
}

QString CoverageCard::totalsText() const
{
    const auto &a = m_model.inputs().analysis;
    if (!a)
        return {};
    // Gives for example "12/40 (30%)", or just the fraction when no percentage can be given.
    // rebuildHeader() shows the same figures as two labels, each with its own font and colour.
    QString text = QString::number(a->coveredCount) + QLatin1Char('/') + QString::number(a->totalCount);
    if (const auto pct = coverage::coveragePercent(*a))
        text += QStringLiteral(" (") + QString::number(*pct) + QStringLiteral("%)");
    return text;
}

void CoverageCard::rebuildHeader()
{
    QLayout *hl = m_headerHost->layout();
    // The old header goes first; otherwise each call would add another one below it.
    kit::retireAll(hl);
    auto *trailing = new QWidget;
    auto *tl = new QHBoxLayout(trailing);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(8);
    // Independent of the figures below: during a new analysis the spinner can stand beside the
    // result of the previous one.
    if (m_model.inputs().isAnalyzing) {
        auto *spin = new BusyIndicator(12, Theme::Role::textSecondary);
        spin->setObjectName(QStringLiteral("analysing"));
        spin->setAccessibleName(QStringLiteral("Analysing"));
        tl->addWidget(spin);
    }
    if (const auto &a = m_model.inputs().analysis) {
        tl->addWidget(label(QString::number(a->coveredCount) + QLatin1Char('/') + QString::number(a->totalCount), tabularDigits(appFont(13, 600)),
                            Theme::Role::positiveGreen));
        if (const auto pct = coverage::coveragePercent(*a))
            tl->addWidget(label(QStringLiteral("(") + QString::number(*pct) + QStringLiteral("%)"), tabularDigits(appFont(13)), Theme::Role::textSecondary));
    }
    hl->addWidget(new SectionHeader(QStringLiteral("Keyword coverage"), subtitleText(), trailing));
    // The chips show counts from the same analysis, so they are renewed here, and setInputs() need
    // not do it separately.
    refreshChips();
}

void CoverageCard::refreshChips()
{
    kit::retireAll(m_chipRow);
    const auto &a = m_model.inputs().analysis;
    const coverage::StatusCounts counts = a ? coverage::statusCounts(*a) : coverage::StatusCounts{};
    // "All" carries an empty status, the same value the model holds when no status filter is set,
    // and it shows no count.
    const QList<std::tuple<QString, std::optional<QString>, std::optional<qint64>>> chips = {
        {QStringLiteral("All"), std::nullopt, std::nullopt},
        {QStringLiteral("Covered"), QStringLiteral("covered"), counts.covered},
        {QStringLiteral("Partial"), QStringLiteral("partial"), counts.partial},
        {QStringLiteral("Missing"), QStringLiteral("missing"), counts.missing},
    };
    for (const auto &[text, status, count] : chips) {
        // Two empty optionals compare equal, so "All" is the selected chip when there is no
        // filter.
        auto *chip = new StatusChip(text, count, m_model.statusFilter() == status, m_filterBar);
        // The status is copied into the handler, because the loop's list is gone by the time the
        // chip is clicked.
        connect(chip, &QAbstractButton::clicked, this, [this, status = status] { setStatusFilter(status); });
        m_chipRow->addWidget(chip);
    }
}

void CoverageCard::setStatusFilter(const std::optional<QString> &status)
{
    if (status == m_model.statusFilter())
        return;
    // The model gets the value before refreshChips() retires the old chips. `status` can refer to
    // the copy held by the handler of the chip just clicked, so it must not be read after that.
    m_model.setStatusFilter(status);
    refreshChips();
    refreshBody();
}

void CoverageCard::clearFilters()
{
    // Cleared before the search field, whose change signal then sets a query that is already
    // empty.
    m_model.clearFilters();
    if (!m_search->text().isEmpty())
        m_search->setText(QString());
    refreshChips();
    // Needed although emptying the field refreshes as well: when only a status filter was set, the
    // field was empty already and sends no signal.
    refreshBody();
}

void CoverageCard::refreshBody()
{
    // Looks at the whole analysis and not at the filtered rows, which separates a market without
    // keywords from a filter without matches. Only the second keeps the filter bar in view, so the
    // filter can be changed.
    const bool hasRows = m_model.inputs().analysis && !m_model.inputs().analysis->coverage.isEmpty();
    m_emptyText->setVisible(!hasRows);
    m_filterBar->setVisible(hasRows);
    m_table->setVisible(hasRows && m_model.rowCount() > 0);
    m_noMatch->setVisible(hasRows && m_model.rowCount() == 0);
    m_table->setColumnHidden(M::trendColumn, !showsTrend());
    // Has to follow any change in the number of rows, as the table cannot scroll. The bottom
    // margin is added so that the last row is not cut by the inset.
    m_table->setFixedHeight(m_table->fullHeight() + m_table->contentsMargins().bottom());
}

void CoverageCard::syncSortHeader()
{
    // The reverse of the map in the constructor's sort handler; a new sortable column needs an
    // entry in both.
    static const QHash<CoverageSortField, int> columns = {{CoverageSortField::keyword, M::keywordColumn},
                                                          {CoverageSortField::popularity, M::popularityColumn},
                                                          {CoverageSortField::difficulty, M::difficultyColumn},
                                                          {CoverageSortField::position, M::positionColumn},
                                                          {CoverageSortField::status, M::statusColumn}};
    m_table->dataHeader()->setActiveSort(columns.value(m_model.sort().field), m_model.sort().ascending);
}

void CoverageCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Taken with the old width, before m_cardWidth changes, so the column is switched only when a
    // resize crosses the limit and not on each step of a drag.
    const bool before = showsTrend();
    m_cardWidth = event->size().width();
    if (before != showsTrend())
        m_table->setColumnHidden(M::trendColumn, !showsTrend());
}

#include "moc_CoverageCard.cpp"
