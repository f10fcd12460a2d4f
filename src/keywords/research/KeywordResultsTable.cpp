/*
 * Sets up the results table view over KeywordResultsModel: one delegate per column for painting,
 * clicks, keyboard opening and help, plus the wiring for sorting, selection and widths. Delegates
 * hold no row data; they read the result or the term back through the index each time. Sort and
 * selection actions go to the table model, removal goes to the research model, and requests for a
 * trend or for competitors leave as signals. The compact flag, derived from the width, is shared
 * by painting, hit tests and help, so these have to agree on it.
 */
#include "keywords/research/KeywordResultsTable.h"

#include "ui/Theme.h"
#include "ui/table/KeywordCells.h"
#include "ui/table/TableDelegates.h"
#include "ui/table/TableWiring.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
// The row's result, copied out of the model by index (none while the row is pending).
std::optional<KeywordResult> resultOf(const QModelIndex &index)
{
    // A copy rather than a pointer, so a delegate can go on using it whatever the model does
    // meanwhile. An empty optional is how the code below recognises a pending row.
    return tableroles::rowValue<KeywordResult>(index);
}

// x of the trend sparkline inside the popularity cell: its trailing edge.
int sparkX(const QRect &cell)
{
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. For a cell with left 0
    // and width 118, right() is 117 and the result is 70, leaving pixels 70 to 117, which is 48 of
    // them.
    return cell.right() - 48 + 1;
}
} // namespace

KeywordResultsTable::KeywordResultsTable(KeywordResultsModel &model, QWidget *parent) : DataTableView(parent), m_model(model)
{
    // Has to come before setupColumns(): hiding and sizing columns acts on header sections, and
    // those exist only once a model is set.
    setModel(&m_model);
    setAccessibleName(QStringLiteral("Keyword results"));
    setupColumns();
    using F = KeywordResultsModel::ResearchSortField;
    tablewiring::connectSortHeader<F>(this,
                                      {{KeywordResultsModel::keywordColumn, F::keyword}, {KeywordResultsModel::popularityColumn, F::popularity},
                                       {KeywordResultsModel::difficultyColumn, F::difficulty}, {KeywordResultsModel::competitorsColumn, F::competitors}},
                                      [this](F field) { m_model.sortBy(field); }, &m_model, &KeywordResultsModel::sortChanged,
                                      [this] { return m_model.sort(); });
    tablewiring::repaintOnSelection(this, &m_model, &KeywordResultsModel::selectionChanged);
    connect(this, &DataTableView::hoveredRowChanged, this, [this](int row) {
        // A negative row means that no row is hovered; the invalid index then clears the
        // sparkline's hover state.
        if (m_spark)
            m_spark->setHoveredIndex(row >= 0 ? m_model.index(row, KeywordResultsModel::popularityColumn) : QModelIndex());
    });
    // The width of the popularity column depends on the platform, so a platform switch needs new
    // widths even when the table's size stays the same.
    connect(&m_model.researchModel(), &KeywordResearchViewModel::platformChanged, this, &KeywordResultsTable::updateColumnWidths);
    // Says where a click does something, so it must stay in step with the click handlers in
    // setupColumns(). Selecting and removing work on any row, while competitors and the trend need
    // a loaded result.
    setClickableTest([this](const QModelIndex &index, const QPoint &pos) {
        switch (index.column()) {
        case KeywordResultsModel::selectColumn:
        case KeywordResultsModel::removeColumn:
            return true;
        case KeywordResultsModel::competitorsColumn:
            return resultOf(index).has_value();
        case KeywordResultsModel::popularityColumn:
            // The same conditions as in the popularity click handler. The position is already in
            // view coordinates here, so it goes to hitTest() unchanged.
            return !m_compact && m_spark && resultOf(index).has_value()
                && m_spark->hitTest(contentRect(visualRect(index), index.column()), pos, index);
        default:
            return false;
        }
    });
    connect(this, &DataTableView::widthChanged, this, [this](int w) { applyWidth(w); });

    // Competitor icons come from the shared cache's memory; rows repaint as icons arrive.
    m_icons = &keywordcells::cachedIcon;
    keywordcells::repaintOnIcons(this);
}

QString KeywordResultsTable::termOf(const QModelIndex &index) const
{
    // An invalid index gives an empty string.
    return index.data(KeywordResultsModel::TermRole).toString();
}

void KeywordResultsTable::setupColumns()
{
    // Rows are turned into terms right away because the model selects by term; termAt() gives an
    // empty string for a row out of range.
    tablewiring::connectSelection(this, KeywordResultsModel::selectColumn,
                                  {.toggle = [this](int row) { m_model.toggleSelection(m_model.termAt(row)); },
                                   .extend = [this](int row) { m_model.extendSelection(m_model.termAt(row)); },
                                   .toggleAll = [this] { m_model.toggleSelectAll(); },
                                   .clear = [this] { m_model.clearSelection(); }});

    // The term; a pending row whose polling gave up carries its note across the value columns.
    auto *keyword = new FunctionDelegate([this](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        keywordcells::paintTerm(p, o.rect, termOf(index));
        const QString note = index.data(tableroles::RowNoteRole).toString();
        if (!note.isEmpty()) {
            p.save();
            // From the first value column to the remove column.
            const int firstValue = m_compact ? KeywordResultsModel::popularityColumn : KeywordResultsModel::countryColumn;
            // The country column is hidden in compact mode, so the note starts at popularity
            // there. Positions come from the header, so the note follows the current column
            // widths.
            const int left = columnViewportPosition(firstValue);
            const int right = columnViewportPosition(KeywordResultsModel::removeColumn) - gap;
            const QRect noteRect(left, o.rect.top(), right - left, o.rect.height());
            p.setFont(appFont(11, 400));
            p.setPen(Theme::textSecondary());
            // The note runs past the keyword cell, and a clip set to that cell would cut it off.
            // The save and restore around this block bring the clip, font and pen back for the
            // next cell.
            p.setClipping(false);
            p.drawText(noteRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                       QFontMetrics(p.font()).elidedText(note, Qt::ElideRight, noteRect.width()));
            p.restore();
        }
    });
    keyword->setHelpText([this](const QModelIndex &index, const QPoint &, const QRect &) {
        // No help while the row is pending, matching the model's own tooltip for this column.
        return resultOf(index) ? termOf(index) : QString();
    });
    setItemDelegateForColumn(KeywordResultsModel::keywordColumn, keyword);

    // Country.
    auto *country = new FunctionDelegate([this](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &) {
        // The country belongs to the research as a whole, not to a result, so the row's index is
        // not used.
        keywordcells::paintCountry(p, o.rect, m_model.researchModel().country());
    }, this);
    setItemDelegateForColumn(KeywordResultsModel::countryColumn, new SkeletonDelegate(country, 30, this, this));

    // Popularity: demand meter on the band stores; score, source tag and trend on the App Store.
    m_spark = new SparklineDelegate(KeywordResultsModel::TrendRole, QStringLiteral("View popularity history"), this);
    // The delegate needs the offset for hitTest(), which is given only the cell. Painting below
    // passes the same sparkX(), so the clickable area lies exactly where the line is drawn.
    m_spark->setXOffset([](const QModelIndex &, const QRect &cell) { return sparkX(cell); });
    auto *popularity = new FunctionDelegate([this](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const auto r = resultOf(index);
        if (!r)
            return;
        const StorePlatform platform = r->platform.value_or(StorePlatform::ios);
        tablepaint::paintPopularity(p, o.rect, platform, r->popularity, r->popularitySource, r->demand);
        // The trend is drawn only for stores with numeric scores, and only outside compact mode.
        if (!usesDemandBands(platform) && !m_compact)
            m_spark->paintAt(p, o.rect, sparkX(o.rect), index, hoveredRow() == index.row());
    });
    popularity->setClickHandler([this](const QModelIndex &index, const QPoint &pos, const QRect &cell) {
        // The handler receives a position relative to the cell, while hitTest() compares in view
        // coordinates. With the cell at (200, 40), a click at (75, 10) becomes (275, 50).
        const QPoint viewPos = pos + cell.topLeft();
        // A click elsewhere in the cell, in compact mode or on a pending row returns false,
        // meaning it was not handled here.
        if (!m_compact && resultOf(index) && m_spark->hitTest(cell, viewPos, index)) {
            emit trendRequested(termOf(index));
            return true;
        }
        return false;
    });
    popularity->setOpenHandler(
        [this](const QModelIndex &index) {
            // Opening by keyboard has no position to hit-test, so this checks instead that a trend
            // is there to open: a loaded result, not compact, a store with scores, and values that
            // make up a trend.
            const auto r = resultOf(index);
            return !m_compact && r && !usesDemandBands(r->platform.value_or(StorePlatform::ios))
                && tablepaint::hasTrend(SparklineDelegate::valuesOf(index.data(KeywordResultsModel::TrendRole)));
        },
        [this](const QModelIndex &index) { emit trendRequested(termOf(index)); });
    popularity->setHelpText([this](const QModelIndex &index, const QPoint &pos, const QRect &cell) -> QString {
        const auto r = resultOf(index);
        if (!r)
            return {};
        const StorePlatform platform = r->platform.value_or(StorePlatform::ios);
        // Band stores get the note on how the figure is estimated, since there is no score or
        // trend to explain. A demand label of "High" puts "High demand (estimate). " in front;
        // without a demand the note stands alone.
        if (usesDemandBands(platform)) {
            const QString note = platform == StorePlatform::android
                ? QStringLiteral("Estimated from Google Play search signals. Google does not publish search volume.")
                : QStringLiteral("Estimated from Mac App Store search signals. Apple does not publish Mac App Store search popularity.");
            return r->demand ? QString(r->demand->label + QStringLiteral(" demand (estimate). ") + note) : note;
        }
        const QPoint viewPos = pos + cell.topLeft();
        if (!m_compact && m_spark->hitTest(cell, viewPos, index))
            return tablepaint::popularityTrendHelp(SparklineDelegate::valuesOf(index.data(KeywordResultsModel::TrendRole)));
        // Takes the x relative to the cell, not the view position computed above for the hit test.
        return tablepaint::popularityHelp(pos.x(), platform, r->popularity, r->popularitySource, r->demand);
    });
    auto *popularitySkeleton = new SkeletonDelegate(popularity, 118, this, this);
    setItemDelegateForColumn(KeywordResultsModel::popularityColumn, popularitySkeleton);

    // Difficulty.
    auto *difficulty = new FunctionDelegate([](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        if (const auto r = resultOf(index))
            tablepaint::paintMetricBadge(p, o.rect, o.rect.left(), r->difficulty, tablepaint::MetricKind::difficulty, std::nullopt);
    });
    setItemDelegateForColumn(KeywordResultsModel::difficultyColumn, new SkeletonDelegate(difficulty, 78, this, this));

    // Verdict.
    auto *verdict = new BadgeDelegate([](const QModelIndex &index) -> std::optional<tablepaint::CapsuleBadge> {
        // No badge while pending. A loaded row passes the same arguments as the model's verdict
        // text, so what is painted and what a screen reader reads agree; change both together.
        const auto r = resultOf(index);
        if (!r)
            return std::nullopt;
        return VerdictBadge::tableBadge(r->platform.value_or(StorePlatform::ios), r->popularity, r->demand, r->difficulty, r->popularitySource);
    });
    setItemDelegateForColumn(KeywordResultsModel::verdictColumn, new SkeletonDelegate(verdict, 120, this, this));

    // Competitors: the first icons, or "View" when the store listed none.
    auto *competitors = new FunctionDelegate([this](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const auto r = resultOf(index);
        if (!r)
            return;
        // The icon source is read when painting, not when this delegate is created, so the
        // constructor can set it after setupColumns() has run.
        keywordcells::paintRankingApps(p, o.rect, r->competitors, m_icons);
    }, this);
    competitors->setClickHandler([this](const QModelIndex &index, const QPoint &, const QRect &) {
        if (!resultOf(index))
            return false;
        emit competitorsRequested(termOf(index));
        return true;
    });
    // The same test as in the click handler: keyboard and mouse open competitors for the same
    // rows.
    competitors->setOpenHandler([](const QModelIndex &index) { return resultOf(index).has_value(); },
                                [this](const QModelIndex &index) { emit competitorsRequested(termOf(index)); });
    competitors->setHelpText([this](const QModelIndex &index, const QPoint &, const QRect &) {
        return resultOf(index) ? QString(QStringLiteral("Show apps ranking for “") + termOf(index) + QStringLiteral("”")) : QString();
    });
    setItemDelegateForColumn(KeywordResultsModel::competitorsColumn, new SkeletonDelegate(competitors, 62, this, this));

    // Remove.
    auto *remove = keywordcells::removeMarkDelegate(
        this, QStringLiteral("Remove keyword"), [](const QModelIndex &index) { return index.isValid(); },
        [this](const QModelIndex &index) { m_model.researchModel().removeTerm(termOf(index)); });
    // Removal asks only for a valid index, not a result, so a pending keyword can be removed as
    // well. It goes straight to the research model, which holds the working terms.
    setItemDelegateForColumn(KeywordResultsModel::removeColumn, remove);

    // The keyword column takes the space the others leave, which is why updateColumnWidths() lists
    // no width for it.
    tablewiring::stretchOneColumn(this, KeywordResultsModel::keywordColumn);
    updateColumnWidths();
    // The trend, the competitors and the removal open by keyboard and screen reader too.
    tablewiring::openCellsByKeyboard(this);
}

void KeywordResultsTable::applyWidth(int width)
{
    m_width = width;
    const bool compact = compactFor(width);
    // Most resizes stay on one side of the compact limit and stop here. The second test compares
    // the real column state, so the layout is still applied when the flag matches but the country
    // column does not.
    if (compact == m_compact && isColumnHidden(KeywordResultsModel::countryColumn) == compact)
        return;
    // Stored first because updateColumnWidths() reads it for both the hidden column and the
    // popularity width.
    m_compact = compact;
    updateColumnWidths();
}

void KeywordResultsTable::updateColumnWidths()
{
    setColumnHidden(KeywordResultsModel::countryColumn, m_compact);
    const int popularity = int(popularityColumnWidth(m_model.researchModel().platform(), m_compact));
    tablewiring::setContentWidths(this, {{KeywordResultsModel::selectColumn, 26},
                                         {KeywordResultsModel::countryColumn, 60},
                                         {KeywordResultsModel::popularityColumn, popularity},
                                         {KeywordResultsModel::difficultyColumn, 100},
                                         {KeywordResultsModel::verdictColumn, VerdictBadge::tableColumnWidth()},
                                         {KeywordResultsModel::competitorsColumn, 104},
                                         {KeywordResultsModel::removeColumn, 26}});
    // Switching compact mode also changes what the cells draw, such as the sparkline and the start
    // of the note, so the visible area is repainted even where no width changed.
    viewport()->update();
}

#include "moc_KeywordResultsTable.cpp"
