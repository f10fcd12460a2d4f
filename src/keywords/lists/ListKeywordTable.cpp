/*
 * Shows a keyword list as a table whose cells are painted by one delegate per column. The model
 * supplies each row as a pointer through RowRole, and the delegates read everything they draw from
 * it. Sorting, selection and column visibility are kept by the model and its store; the table
 * passes input on to them and redraws on their signals. Opening the ranking apps or removing a
 * keyword only emits a signal, leaving the work to the receiver. The verdict column's width is
 * measured from the whole list, the other widths are fixed or stretched.
 */
#include "keywords/lists/ListKeywordTable.h"

#include "keywords/research/VerdictBadge.h"
#include "ui/Formatting.h"
#include "ui/StoreMarks.h"
#include "ui/Theme.h"
#include "ui/table/KeywordCells.h"
#include "ui/table/TableDelegates.h"
#include "ui/table/TableWiring.h"

#include <QPainter>

namespace {
using Col = ListKeywordTableModel::Column;

// The role carries the row's address as an integer. An invalid index yields no value, which
// converts to 0 and so to a null pointer; callers test for that before reading.
const KeywordListRow *rowOf(const QModelIndex &index)
{
    return reinterpret_cast<const KeywordListRow *>(index.data(ListKeywordTableModel::RowRole).value<quintptr>());
}

// Narrows to the int the painters take. A missing value stays missing instead of turning into 0,
// which would read as a real score.
std::optional<int> optInt(const std::optional<qint64> &v)
{
    return v ? std::optional<int>(int(*v)) : std::nullopt;
}

// Used both to paint the verdict and to measure its column, so the width fits the text that is
// drawn.
tablepaint::CapsuleBadge verdictBadge(const KeywordListRow &r)
{
    return VerdictBadge::tableBadge(r.effectivePlatform(), optInt(r.popularity), r.demand, optInt(r.difficulty), r.popularitySource);
}

QString termHelp(const KeywordListRow &row)
{
    return QStringLiteral("Show apps ranking for “") + row.keyword.term + QStringLiteral("”");
}
} // namespace

ListKeywordTable::ListKeywordTable(ListKeywordTableModel &model, QWidget *parent) : DataTableView(parent), m_model(model)
{
    // Set before setupColumns, which hides and sizes columns that exist only once there is a
    // model.
    setModel(&m_model);
    setAccessibleName(QStringLiteral("Keywords"));
    dataHeader()->setPaintsBackground(false);  // the table sits at the top of its card
    setupColumns();
    using F = KeywordListDetailViewModel::SortField;
    // The header holds no order of its own: a click goes to the model, and the order shown is read
    // back from the store when sortChanged arrives. Columns not listed here, such as the verdict,
    // have no sort field.
    tablewiring::connectSortHeader<F>(
        this, {{Col::keywordColumn, F::keyword}, {Col::popularityColumn, F::popularity}, {Col::difficultyColumn, F::difficulty}, {Col::resultsColumn, F::results}},
        [this](F field) { m_model.sortBy(field); }, &m_model.store(), &KeywordListDetailViewModel::sortChanged,
        [this] { return m_model.store().sort(); });
    tablewiring::repaintOnSelection(this, &m_model, &ListKeywordTableModel::selectionChanged);
    connect(&m_model, &ListKeywordTableModel::columnsChanged, this, &ListKeywordTable::applyColumns);
    connect(&m_model.store(), &KeywordListDetailViewModel::detailChanged, this, &ListKeywordTable::measureVerdicts);
    // The table only reports its width; which columns fit is the model's decision, read back in
    // applyColumns.
    connect(this, &DataTableView::widthChanged, &m_model, &ListKeywordTableModel::setTableWidth);
    // These are the columns given selection, click or removal handlers in setupColumns; a new
    // column that reacts to clicks belongs in this test too.
    setClickableTest([](const QModelIndex &index, const QPoint &) {
        return index.column() == Col::selectColumn || index.column() == Col::appsColumn || index.column() == Col::removeColumn;
    });

    // Assigned after setupColumns without harm, because the ranking apps delegate captures the
    // table and reads m_icons only when it paints.
    m_icons = &keywordcells::cachedIcon;
    keywordcells::repaintOnIcons(this);
    // The ranking apps and the removal open by keyboard and screen reader too.
    tablewiring::openCellsByKeyboard(this);
}

void ListKeywordTable::setupColumns()
{
    // Turns a model action that takes a keyword id into a callback that takes a row number. The
    // row is looked up when the callback runs, so it follows the current sort and filter, and a
    // row that no longer exists is ignored.
    auto byId = [this](void (ListKeywordTableModel::*action)(const QString &)) {
        return [this, action](int row) {
            // The model is named by a local reference before the member-pointer call: g++ 12 with
            // -fsanitize=vptr (part of scripts/sanitize's -fsanitize=undefined) loads the captured
            // `this` for `(m_model.*action)(...)` only on the virtual-function branch of the call and
            // then reads an unset register on the plain-function branch, which AddressSanitizer
            // reports as a stack-buffer-underflow. Without the sanitizer both forms are the same code.
            ListKeywordTableModel &model = m_model;
            if (const KeywordListRow *r = model.rowAt(row))
                (model.*action)(r->id());
        };
    };
    tablewiring::connectSelection(this, Col::selectColumn,
                                  {.toggle = byId(&ListKeywordTableModel::toggleSelection),
                                   .extend = byId(&ListKeywordTableModel::extendSelection),
                                   .toggleAll = [this] { m_model.toggleSelectAll(); },
                                   .clear = [this] { m_model.clearSelection(); }});

    auto *keyword = new FunctionDelegate([](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        if (const KeywordListRow *r = rowOf(index))
            keywordcells::paintTerm(p, o.rect, r->keyword.term);
    }, this);
    keyword->setHelpText([](const QModelIndex &index, const QPoint &, const QRect &) {
        const KeywordListRow *r = rowOf(index);
        return r ? r->keyword.term : QString();
    });
    setItemDelegateForColumn(Col::keywordColumn, keyword);

    auto *country = new FunctionDelegate([](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const KeywordListRow *r = rowOf(index);
        if (!r)
            return;
        // The painted text's width places the store mark 4 pixels after it: with the cell at x 100
        // and text 30 wide, the mark starts at 134.
        const int textWidth = keywordcells::paintCountry(p, o.rect, r->country);
        const StorePlatform platform = r->effectivePlatform();
        if (usesDemandBands(platform)) {
            p.save();
            const int x = o.rect.left() + textWidth + 4;
            // The extra half pixel centres the mark in rows of odd height: for 29 pixels from y 0,
            // center().y() is 14, so the mark spans 9.5 to 19.5 around the true middle of 14.5.
            StoreIcon::paintMark(p, QRectF(x, o.rect.center().y() - 5 + 0.5, 10, 10), platform, Theme::textSecondary());
            p.restore();
        }
    }, this);
    country->setHelpText([](const QModelIndex &index, const QPoint &, const QRect &) {
        const KeywordListRow *r = rowOf(index);
        return r && usesDemandBands(r->effectivePlatform()) ? displayName(r->effectivePlatform()) : QString();
    });
    setItemDelegateForColumn(Col::countryColumn, country);

    auto *popularity = new FunctionDelegate([](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const KeywordListRow *r = rowOf(index);
        if (!r)
            return;
        // Checked before the platform, so a row still being analyzed shows neither an empty meter
        // nor an empty badge.
        if (r->pending) {
            p.save();
            p.setFont(appFont(11, 400));
            p.setPen(Theme::textTertiary());
            p.drawText(o.rect, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("analyzing…"));
            p.restore();
            return;
        }
        // These stores have a demand band in place of a popularity number. Without demand data the
        // meter gets no band and an empty label.
        if (usesDemandBands(r->effectivePlatform())) {
            tablepaint::paintDemandMeter(p, o.rect, o.rect.left(), r->demand ? std::optional<int>(int(r->demand->band)) : std::nullopt,
                                         r->demand ? r->demand->label : QString(), true);
            return;
        }
        tablepaint::paintMetricBadge(p, o.rect, o.rect.left(), optInt(r->popularity), tablepaint::MetricKind::popularity,
                                     r->popularitySource, 26, 68);
        // Starts 6 pixels after the badge. The sizes 26 and 68 must match the badge call above and
        // the help text below, or the tag and its hover area drift apart.
        tablepaint::paintSourceTag(p, o.rect, o.rect.left() + tablepaint::metricBadgeWidth(26, 68) + 6, r->popularitySource);
    });
    popularity->setHelpText([](const QModelIndex &index, const QPoint &pos, const QRect &) -> QString {
        const KeywordListRow *r = rowOf(index);
        if (!r || r->pending)
            return {};
        if (usesDemandBands(r->effectivePlatform()))
            return r->demand ? r->demand->label + QStringLiteral(" demand (estimate)") : QString();
        // Measured from the cell's left edge, unlike the painter's x, which adds o.rect.left().
        // The hover area is 38 pixels wide with its end excluded: if the badge were 100 wide,
        // positions 106 to 143 would show the source's help.
        const int tagX = tablepaint::metricBadgeWidth(26, 68) + 6;
        if (pos.x() >= tagX && pos.x() < tagX + 38)
            return tablepaint::sourceTagHelp(r->popularitySource);
        return {};
    });
    setItemDelegateForColumn(Col::popularityColumn, popularity);

    // Has no pending check, so a difficulty already known is drawn while popularity still says it
    // is analyzing.
    auto *difficulty = new FunctionDelegate([](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        if (const KeywordListRow *r = rowOf(index))
            tablepaint::paintMetricBadge(p, o.rect, o.rect.left(), optInt(r->difficulty), tablepaint::MetricKind::difficulty, std::nullopt, 26, 68);
    });
    setItemDelegateForColumn(Col::difficultyColumn, difficulty);

    auto *verdict = new BadgeDelegate([](const QModelIndex &index) -> std::optional<tablepaint::CapsuleBadge> {
        const KeywordListRow *r = rowOf(index);
        if (!r)
            return std::nullopt;
        return verdictBadge(*r);
    }, this);
    setItemDelegateForColumn(Col::verdictColumn, verdict);

    auto *results = new FunctionDelegate([](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const KeywordListRow *r = rowOf(index);
        if (!r)
            return;
        // The painter goes on to other cells, so the font and pen are put back afterwards.
        p.save();
        p.setFont(tabularDigits(appFont(12, 400)));
        p.setPen(Theme::textSecondary());
        p.drawText(o.rect, Qt::AlignVCenter | Qt::AlignLeft, groupedInteger(r->resultsCount));
        p.restore();
    });
    setItemDelegateForColumn(Col::resultsColumn, results);

    auto *apps = new FunctionDelegate([this](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        // A row without ranking data is painted like one with an empty ranking.
        if (const KeywordListRow *r = rowOf(index))
            keywordcells::paintRankingApps(p, o.rect, r->appsInRanking.value_or(QList<CompetitorApp>()), m_icons);
    }, this);
    // Returns true only when a row was found and the request was emitted.
    apps->setClickHandler([this](const QModelIndex &index, const QPoint &, const QRect &) {
        const KeywordListRow *r = rowOf(index);
        if (!r)
            return false;
        emit rankingAppsRequested(*r);
        return true;
    });
    // The keyboard route to the same signal as the click: the first function tells whether the
    // cell can be opened, the second opens it.
    apps->setOpenHandler([this](const QModelIndex &index) { return rowOf(index) != nullptr; },
                         [this](const QModelIndex &index) {
                             if (const KeywordListRow *r = rowOf(index))
                                 emit rankingAppsRequested(*r);
                         });
    apps->setHelpText([](const QModelIndex &index, const QPoint &, const QRect &) {
        const KeywordListRow *r = rowOf(index);
        return r ? termHelp(*r) : QString();
    });
    setItemDelegateForColumn(Col::appsColumn, apps);

    auto *remove = keywordcells::removeMarkDelegate(
        this, QStringLiteral("Remove from list"), [this](const QModelIndex &index) { return rowOf(index) != nullptr; },
        [this](const QModelIndex &index) {
            if (const KeywordListRow *r = rowOf(index))
                emit removeRequested(*r);
        });
    setItemDelegateForColumn(Col::removeColumn, remove);

    tablewiring::stretchOneColumn(this, Col::keywordColumn);
    // The verdict column is left out because its width depends on the data; applyColumns sets it
    // from m_verdictWidth.
    tablewiring::setContentWidths(this, {{Col::selectColumn, 26}, {Col::countryColumn, 60}, {Col::popularityColumn, 150},
                                         {Col::difficultyColumn, 100}, {Col::resultsColumn, 64}, {Col::appsColumn, 96}, {Col::removeColumn, 26}});
    measureVerdicts();
    applyColumns();
}

void ListKeywordTable::measureVerdicts()
{
    // The verdict column is as wide as the list's widest verdict (every row, so filtering does
    // not move the columns), at least 186; the keyword column keeps the rest. Only the list's rows
    // decide it, so it is measured when they change, not on every filter or sort.
    QHash<QString, tablepaint::CapsuleBadge> verdicts;
    if (const auto &detail = m_model.store().detail())
        for (const KeywordListRow &r : detail->keywords) {
            tablepaint::CapsuleBadge badge = verdictBadge(r);
            // Keyed by label, so repeated verdicts are measured once: 200 rows sharing five labels
            // leave five badges to measure.
            verdicts.insert(badge.label, std::move(badge));
        }
    m_verdictWidth = VerdictBadge::tableColumnWidth(verdicts.values());
    applyColumns();
}

void ListKeywordTable::applyColumns()
{
    // Safe to call repeatedly, since both visibility and width are set from current state rather
    // than toggled.
    setColumnHidden(Col::countryColumn, !m_model.showsCountryColumn());
    setColumnHidden(Col::resultsColumn, !m_model.showsResultsColumn());
    tablewiring::setContentWidths(this, {{Col::verdictColumn, m_verdictWidth}});
    viewport()->update();
}

#include "moc_ListKeywordTable.cpp"
