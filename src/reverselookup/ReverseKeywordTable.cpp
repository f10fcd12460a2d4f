/*
 * Shows an app's ranking keywords as a table with the states around it: loading bars, error line,
 * empty box, selection toolbar, coverage footer and status line. The view class ties the model to
 * the header, the cell painters and mouse and keyboard input, while the outer widget creates both
 * and decides what is visible. User actions go to the model or the store, and their change signals
 * lead back to render(), which works out the whole display again from current state. Adding and
 * saving run as coroutines: they copy what they need before suspending and check that the widget
 * still exists before touching it afterwards.
 */
#include "reverselookup/ReverseKeywordTable.h"

#include "apps/AppPickerSheet.h"
#include "apps/ReverseLookupActions.h"
#include "keywords/research/PopularityTrendViews.h"
#include "keywords/research/VerdictBadge.h"
#include "platform/Desktop.h"
#include "service/APIClient.h"
#include "service/PollClock.h"
#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/BusyIndicator.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/table/TableDelegates.h"
#include "ui/table/TablePainters.h"
#include "ui/table/TableRoles.h"
#include "ui/table/TableWiring.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {
using Col = ReverseKeywordTableModel::Column;

// Fetches the whole row behind an index. The delegates test the result before using it, so an
// index without a row paints nothing and triggers nothing.
std::optional<ReverseKeywordRow> rowOf(const QModelIndex &index)
{
    return tableroles::rowValue<ReverseKeywordRow>(index);
}

// x of the trend sparkline inside the popularity cell: its trailing edge.
int sparkX(const QModelIndex &, const QRect &cell)
{
    // QRect::right() is left + width - 1, hence the + 1. A cell with left 100 and width 200 has
    // right() 299, so the sparkline starts at 252 and its 48 pixels end exactly at 299. Painting
    // and trendRect() both take their x from here, which keeps the drawn and the clickable area
    // together.
    return cell.right() - 48 + 1;
}

QString plural(qsizetype n)
{
    // Only exactly one is singular: 1 gives "keyword", while 0 and 2 give "keywords".
    return n == 1 ? QString() : QStringLiteral("s");
}

QString errorText(const std::exception &e)
{
    // The pointer form of dynamic_cast gives null for other exception types instead of throwing.
    // An APIError with an empty description falls through to what(), like any other exception.
    if (const auto *api = dynamic_cast<const APIError *>(&e)) {
        const QString text = api->errorDescription();
        if (!text.isEmpty())
            return text;
    }
    return QString::fromUtf8(e.what());
}

ThemedLabel *label(const QString &value, qreal size, int weight, Theme::Role role, QWidget *parent)
{
    auto *l = new ThemedLabel(value, appFont(size, weight), role, 1.0, parent);
    // With wrapping on, a label's height depends on the width it is given; the layout of the empty
    // state below is built around that.
    l->setWordWrap(true);
    return l;
}

// A rounded box on the subtle fill (banner, toolbar) or dashed (empty state).
class Box : public QWidget {
public:
    Box(bool dashed, QWidget *parent) : QWidget(parent), m_dashed(dashed) { kit::followTheme(this); }

protected:
    // The colours are read from Theme on each paint and none are stored, so a repaint is enough to
    // pick up a theme change.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(Theme::hairline(), 1);
        // Dash lengths count in pen widths. The pen is 1 wide, so this draws 5 pixels and leaves 4
        // free.
        if (m_dashed)
            pen.setDashPattern({5, 4});
        p.setPen(pen);
        p.setBrush(m_dashed ? QBrush(Qt::NoBrush) : QBrush(Theme::opacity(Theme::subtleFill(), 0.5)));
        // The pen is centred on the path, so the half pixel inset puts the 1 pixel line on whole
        // pixels: in a box 100 wide the path runs from 0.5 to 99.5 and the stroke covers 0 to 1
        // and 99 to 100. Without it half of the line would fall outside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_dashed ? 12 : 10, m_dashed ? 12 : 10);
    }

private:
    bool m_dashed;
};
} // namespace

// ---- rows ------------------------------------------------------------------------------------

ReverseKeywordTableView::ReverseKeywordTableView(ReverseKeywordTableModel &model, QWidget *parent) : DataTableView(parent), m_model(model)
{
    setModel(&m_model);
    setAccessibleName(QStringLiteral("Ranking keywords"));
    setRowHeight(40);
    dataHeader()->setCheckboxColumn(Col::selectColumn);
    dataHeader()->setSortableColumns({Col::keywordColumn, Col::positionColumn, Col::popularityColumn, Col::difficultyColumn});
    connect(dataHeader(), &DataTableHeader::checkboxClicked, &m_model, &ReverseKeywordTableModel::toggleAll);
    // The click only changes the model. The header's arrow follows through sortChanged and
    // syncHeader(), so it also stays right when the sort changes in another way. A column without
    // a sort field is ignored.
    connect(dataHeader(), &DataTableHeader::sortClicked, this, [this](int column) {
        if (const auto field = ReverseKeywordTableModel::sortFieldOf(column))
            m_model.headerClicked(*field);
    });
    connect(&m_model, &ReverseKeywordTableModel::sortChanged, this, &ReverseKeywordTableView::syncHeader);
    // Both parts need a repaint: the header for its checkbox, the rows for their ticks and because
    // the keyword's colour depends on whether it is selected.
    connect(&m_model, &ReverseKeywordTableModel::selectionChanged, this, [this] {
        dataHeader()->viewport()->update();
        viewport()->update();
    });
    // Column widths depend on the model's platform, which may differ after a reset.
    connect(&m_model, &QAbstractItemModel::modelReset, this, &ReverseKeywordTableView::applyColumns);
    connect(this, &DataTableView::commandClicked, this, [this](int row) { m_model.rowClicked(row, Qt::ControlModifier); });
    connect(this, &DataTableView::shiftClicked, this, [this](int row) { m_model.rowClicked(row, Qt::ShiftModifier); });
    connect(this, &DataTableView::escapePressed, &m_model, &ReverseKeywordTableModel::clearSelection);
    connect(this, &DataTableView::widthChanged, this, [this](int width) {
        m_width = width;
        applyColumns();
    });
    // This delegate is not installed on a column. The popularity delegate below calls its
    // paintAt() after drawing the badge, so the hovered index has to be handed over here; row -1
    // becomes an invalid index, which means no sparkline is hovered.
    m_spark = new SparklineDelegate(ReverseKeywordTableModel::TrendRole, QStringLiteral("View popularity history"), this);
    m_spark->setXOffset(sparkX);
    connect(this, &DataTableView::hoveredRowChanged, this,
            [this](int row) { m_spark->setHoveredIndex(row >= 0 ? m_model.index(row, Col::popularityColumn) : QModelIndex()); });
    // The whole tick cell is clickable, but in the popularity cell only the sparkline is. The
    // position is compared with trendRect() directly, as both are in viewport coordinates here.
    setClickableTest([this](const QModelIndex &index, const QPoint &pos) {
        if (index.column() == Col::selectColumn)
            return true;
        return index.column() == Col::popularityColumn && trendRect(index.row()).contains(pos);
    });

    auto *check = new CheckboxDelegate(this);
    connect(check, &CheckboxDelegate::toggled, this, [this](const QModelIndex &index) {
        // Toggles by keyword id and not by row number, so the tick belongs to the keyword wherever
        // sorting moves it.
        if (const auto r = rowOf(index))
            m_model.toggle(r->keywordId);
    });
    setItemDelegateForColumn(Col::selectColumn, check);
    tablewiring::tickRowsBySpace(this, check, Col::selectColumn);

    auto *keyword = new FunctionDelegate([](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const auto r = rowOf(index);
        if (!r)
            return;
        p.save();
        const QFont f = appFont(14, 500);
        p.setFont(f);
        const auto *model = qobject_cast<const ReverseKeywordTableModel *>(index.model());
        // In a tick table the keywords that are not selected are drawn in the secondary colour.
        // With 2 of 10 ticked, 8 are dimmed; in a table without ticks none are.
        const bool dim = model && model->isTickTable() && !model->selection().contains(r->keywordId);
        p.setPen(dim ? Theme::textSecondary() : Theme::textPrimary());
        p.drawText(o.rect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, QFontMetrics(f).elidedText(r->term, Qt::ElideRight, o.rect.width()));
        p.restore();
    });
    keyword->setHelpText([](const QModelIndex &index, const QPoint &, const QRect &) { return index.data(Qt::ToolTipRole).toString(); });
    setItemDelegateForColumn(Col::keywordColumn, keyword);

    auto *position = new FunctionDelegate([](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const auto r = rowOf(index);
        if (!r)
            return;
        p.save();
        p.setFont(tabularDigits(appFont(12, 600)));
        // A row without a position shows a dash in the weaker tertiary colour, so it can't be
        // mistaken for a rank.
        p.setPen(r->position ? Theme::textPrimary() : Theme::textTertiary());
        p.drawText(o.rect, Qt::AlignVCenter | Qt::AlignLeft, r->position ? QStringLiteral("#") + QString::number(*r->position) : QStringLiteral("-"));
        p.restore();
    });
    position->setHelpText([](const QModelIndex &index, const QPoint &, const QRect &) { return index.data(Qt::ToolTipRole).toString(); });
    setItemDelegateForColumn(Col::positionColumn, position);

    auto *popularity = new FunctionDelegate([this](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const auto r = rowOf(index);
        if (!r)
            return;
        const StorePlatform platform = m_model.tablePlatform();
        // On platforms with demand bands the meter replaces the badge, source tag and sparkline,
        // hence the early return. trendRect() and the open handler below test the same condition,
        // so such a cell offers no trend to open. A row without demand data passes no band and an
        // empty label.
        if (usesDemandBands(platform)) {
            tablepaint::paintDemandMeter(p, o.rect, o.rect.left(), r->demand ? std::optional<int>(int(r->demand->band)) : std::nullopt,
                                         r->demand ? r->demand->label : QString(), false);
            return;
        }
        tablepaint::paintMetricBadge(p, o.rect, o.rect.left(), r->popularity, tablepaint::MetricKind::popularity, r->popularitySource, 26, 68);
        // The tag starts 6 pixels after the badge. The sizes 26 and 68 must match those passed to
        // paintMetricBadge() above, or the tag would overlap the badge or drift away from it.
        const int tagX = o.rect.left() + tablepaint::metricBadgeWidth(26, 68) + 6;
        tablepaint::paintSourceTag(p, o.rect, tagX, r->popularitySource);
        // A compact table leaves the sparkline out, and trendRect() is empty in that case too.
        // Change both together, or clicks would land on something that isn't drawn.
        if (!isCompact())
            m_spark->paintAt(p, o.rect, sparkX(index, o.rect), index, hoveredRow() == index.row());
    });
    popularity->setClickHandler([this](const QModelIndex &index, const QPoint &pos, const QRect &cell) {
        // Here the position is relative to the cell, so the cell's corner is added before the
        // test: a click at (160, 20) in a cell at (300, 80) is tested as (460, 100). Leaving out
        // the sum would make the sparkline respond in the wrong place.
        if (!trendRect(index.row()).contains(pos + cell.topLeft()))
            return false;
        if (const auto r = rowOf(index))
            emit trendRequested(r->keywordId);
        return true;
    });
    // The first function says whether the cell can be opened, the second opens it. There is no
    // mouse position on this path, so the conditions of trendRect() are repeated without the
    // geometry: valid row, not compact, no demand bands, and a trend to show. Keep the two in
    // step.
    popularity->setOpenHandler(
        [this](const QModelIndex &index) {
            return rowOf(index) && !isCompact() && !usesDemandBands(m_model.tablePlatform())
                && tablepaint::hasTrend(SparklineDelegate::valuesOf(index.data(ReverseKeywordTableModel::TrendRole)));
        },
        [this](const QModelIndex &index) {
            if (const auto r = rowOf(index))
                emit trendRequested(r->keywordId);
        });
    // Help appears only over the sparkline; elsewhere in the cell the empty string is returned.
    popularity->setHelpText([this](const QModelIndex &index, const QPoint &pos, const QRect &cell) -> QString {
        if (trendRect(index.row()).contains(pos + cell.topLeft()))
            return tablepaint::popularityTrendHelp(SparklineDelegate::valuesOf(index.data(ReverseKeywordTableModel::TrendRole)));
        return {};
    });
    setItemDelegateForColumn(Col::popularityColumn, popularity);

    auto *difficulty = new FunctionDelegate([](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        if (const auto r = rowOf(index))
            tablepaint::paintMetricBadge(p, o.rect, o.rect.left(), r->difficulty, tablepaint::MetricKind::difficulty, std::nullopt, 26, 68);
    });
    setItemDelegateForColumn(Col::difficultyColumn, difficulty);

    // The verdict comes from the model, so this view holds no rule of its own for it. An index
    // without a row gets no badge.
    auto *verdict = new BadgeDelegate([this](const QModelIndex &index) -> std::optional<tablepaint::CapsuleBadge> {
        const auto r = rowOf(index);
        if (!r)
            return std::nullopt;
        return m_model.verdictBadge(*r);
    });
    setItemDelegateForColumn(Col::verdictColumn, verdict);

    auto *seen = new FunctionDelegate([](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const auto r = rowOf(index);
        if (!r)
            return;
        p.save();
        p.setFont(appFont(11, 400));
        p.setPen(Theme::textSecondary());
        p.drawText(o.rect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, ReverseKeywordTableModel::seenText(r->capturedAt));
        p.restore();
    });
    seen->setHelpText([](const QModelIndex &index, const QPoint &, const QRect &) { return index.data(Qt::ToolTipRole).toString(); });
    setItemDelegateForColumn(Col::seenColumn, seen);

    // The connections above react only to later changes, so the first widths and the first sort
    // arrow are set by hand.
    applyColumns();
    syncHeader();
    // The trend and the row's tick open by keyboard and screen reader too.
    tablewiring::openCellsByKeyboard(this);
}

// The sparkline's area in viewport coordinates, used for the clickable test, the click and the
// help text. Whenever no trend can be opened it is an empty rectangle, which contains no point, so
// callers need no further check.
QRect ReverseKeywordTableView::trendRect(int row) const
{
    const QModelIndex index = m_model.index(row, Col::popularityColumn);
    if (!index.isValid() || isCompact() || usesDemandBands(m_model.tablePlatform()))
        return {};
    if (!tablepaint::hasTrend(SparklineDelegate::valuesOf(index.data(ReverseKeywordTableModel::TrendRole))))
        return {};
    const QRect cell = contentRect(visualRect(index), Col::popularityColumn);
    return SparklineDelegate::sparkRect(cell, sparkX(index, cell));
}

// The keyword column stretches over whatever the other columns leave. Those have set widths, two
// of which depend on the platform: position asks for 96 on android and 68 otherwise, and
// popularity also depends on whether the table is compact. That is why this runs again after a
// model reset and after a width change.
void ReverseKeywordTableView::applyColumns()
{
    const StorePlatform platform = m_model.tablePlatform();
    horizontalHeader()->setSectionResizeMode(Col::keywordColumn, QHeaderView::Stretch);
    setColumnWidth(Col::selectColumn, columnWidthFor(Col::selectColumn, 26));
    setColumnWidth(Col::positionColumn, columnWidthFor(Col::positionColumn, platform == StorePlatform::android ? 96 : 68));
    setColumnWidth(Col::popularityColumn, columnWidthFor(Col::popularityColumn, popularityColumnWidth(platform, isCompact())));
    setColumnWidth(Col::difficultyColumn, columnWidthFor(Col::difficultyColumn, 100));
    // At least 186, and as wide as the widest verdict badge ("Below measurable demand").
    setColumnWidth(Col::verdictColumn, columnWidthFor(Col::verdictColumn, VerdictBadge::tableColumnWidth()));
    setColumnWidth(Col::seenColumn, columnWidthFor(Col::seenColumn, 56));
}

// Maps the model's sort field back to its column, the reverse of sortFieldOf(). A new sortable
// field needs a case here, or the arrow would stay on the popularity column, the starting value.
void ReverseKeywordTableView::syncHeader()
{
    int column = Col::popularityColumn;
    switch (m_model.sort().field) {
    case ReverseKeywordSortField::term: column = Col::keywordColumn; break;
    case ReverseKeywordSortField::position: column = Col::positionColumn; break;
    case ReverseKeywordSortField::popularity: column = Col::popularityColumn; break;
    case ReverseKeywordSortField::difficulty: column = Col::difficultyColumn; break;
    }
    dataHeader()->setActiveSort(column, m_model.sort().ascending);
}

// ---- the whole table -----------------------------------------------------------------------------

ReverseKeywordTable::ReverseKeywordTable(ReverseRankingStore *store, bool allowsManualDeepen, APIClient *api, QWidget *parent)
    : QWidget(parent), m_store(store), m_allowsManualDeepen(allowsManualDeepen), m_api(api ? api : &APIClient::shared()),
      m_model(new ReverseKeywordTableModel(store, this))
{
    // The parts are stacked from top to bottom in the order they are added. All of them exist from
    // the start, and render() only shows or hides them.
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    m_placeholder = new QWidget(this);
    auto *bars = new QVBoxLayout(m_placeholder);
    bars->setContentsMargins(0, 6, 0, 6);
    bars->setSpacing(8);
    for (int n = 0; n < 4; ++n) {
        auto *bar = new QWidget(m_placeholder);
        bar->setFixedHeight(34);
        bar->setAutoFillBackground(true);
        // A palette holds a copy of the colour, unlike Box, which asks Theme on each paint. The
        // same function therefore runs once now and is handed to followTheme() to set the colour
        // again.
        const auto paintBar = [bar, n] {
            QPalette pal = bar->palette();
            // Each bar is fainter than the one above: for n from 0 to 3 the factor is 1.0, 0.75,
            // 0.5 and 0.25. A fifth bar would get 0 and be invisible.
            pal.setColor(QPalette::Window, Theme::opacity(Theme::subtleFill(), 1.0 - 0.25 * n));
            bar->setPalette(pal);
        };
        paintBar();
        kit::followTheme(bar, paintBar);
        bars->addWidget(bar);
    }
    stack->addWidget(m_placeholder);

    m_banner = new Box(false, this);
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(14, 9, 14, 9);
    bannerRow->setSpacing(8);
    bannerRow->addWidget(new BusyIndicator(16, Theme::Role::textPrimary, m_banner));
    bannerRow->addWidget(label(QStringLiteral("Deepening coverage for this app - new keywords appear here as they are found."), 13, 400,
                               Theme::Role::textSecondary, m_banner),
                         1);
    stack->addWidget(m_banner);

    m_error = label(QString(), 12, 400, Theme::Role::negativeRed, this);
    m_error->setObjectName(QStringLiteral("error"));
    stack->addWidget(m_error);

    m_empty = new Box(true, this);
    auto *emptyStack = new QVBoxLayout(m_empty);
    emptyStack->setContentsMargins(20, 40, 20, 40);
    emptyStack->setSpacing(10);
    // Centred item by item, not as a block: a centred layout keeps its size hint's width, narrower
    // than the box, and its wrapped texts would need more lines than the box was given.
    auto *emptyTitle = label(QStringLiteral("No ranking keywords in our index yet"), 14, 500, Theme::Role::textPrimary, m_empty);
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyStack->addWidget(emptyTitle);
    auto *emptyText = label(QStringLiteral("Our index has not seen this app in the top results for the keywords we cover in this market yet. "
                                           "Coverage grows as the index deepens."),
                            13, 400, Theme::Role::textSecondary, m_empty);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setMaximumWidth(440);
    // Centred by the stretches on both sides: an item centred by alignment gets its size hint's
    // width while its height is asked at the full width, and the wrapped lines were cut.
    auto *emptyTextRow = new QHBoxLayout;
    emptyTextRow->addStretch(1);
    emptyTextRow->addWidget(emptyText, 10);
    emptyTextRow->addStretch(1);
    emptyStack->addLayout(emptyTextRow);
    m_emptyDeepen = new AppButton(QStringLiteral("Deepen coverage"), QStringLiteral("arrow.down.to.line"), AppButtonVariant::secondary,
                                  AppButtonSize::small, m_empty);
    emptyStack->addWidget(m_emptyDeepen, 0, Qt::AlignHCenter);
    stack->addWidget(m_empty);

    m_toolbar = new Box(false, this);
    m_toolbar->setObjectName(QStringLiteral("selectionToolbar"));
    auto *tools = new QHBoxLayout(m_toolbar);
    tools->setContentsMargins(12, 8, 12, 8);
    tools->setSpacing(10);
    m_selectedCount = label(QString(), 13, 600, Theme::Role::textPrimary, m_toolbar);
    tools->addWidget(m_selectedCount);
    tools->addWidget(label(QStringLiteral("Ctrl-click toggle \u00B7 Shift-click range"), 11, 400, Theme::Role::textTertiary, m_toolbar));
    tools->addStretch(1);
    m_add = new AppButton(QStringLiteral("Add to app\u2026"), QStringLiteral("plus"), AppButtonVariant::primary, AppButtonSize::small, m_toolbar);
    m_save = new AppButton(QStringLiteral("Save list\u2026"), QStringLiteral("tray.and.arrow.down"), AppButtonVariant::secondary, AppButtonSize::small, m_toolbar);
    m_copy = new AppButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), AppButtonVariant::secondary, AppButtonSize::small, m_toolbar);
    auto *clear = new AppButton(QStringLiteral("Clear"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small, m_toolbar);
    for (auto *b : {m_add, m_save, m_copy, clear})
        tools->addWidget(b);
    connect(m_add, &QAbstractButton::clicked, this, &ReverseKeywordTable::openAddToApp);
    connect(m_save, &QAbstractButton::clicked, this, &ReverseKeywordTable::openSaveList);
    connect(m_copy, &QAbstractButton::clicked, this, &ReverseKeywordTable::copySelection);
    // Goes straight to the model; its selectionChanged signal then makes render() hide the
    // toolbar.
    connect(clear, &QAbstractButton::clicked, m_model, &ReverseKeywordTableModel::clearSelection);
    stack->addWidget(m_toolbar);

    m_view = new ReverseKeywordTableView(*m_model, this);
    // The table grows with its rows inside the scrolling page, as the other keyword tables do:
    // no box of its own with a second scroll bar.
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height is fixed to the content, so it must be set again whenever rows come, go or are
    // laid out anew. With the scroll bar off, a height left over from fewer rows would cut off the
    // last ones.
    const auto fitRows = [this] { m_view->setFixedHeight(m_view->fullHeight()); };
    connect(m_model, &QAbstractItemModel::modelReset, this, fitRows);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, fitRows);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, fitRows);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, fitRows);
    fitRows();
    stack->addWidget(m_view);

    m_footer = new QWidget(this);
    auto *foot = new QHBoxLayout(m_footer);
    foot->setContentsMargins(0, 0, 0, 0);
    foot->setSpacing(10);
    m_coverage = label(QString(), 11, 400, Theme::Role::textSecondary, m_footer);
    m_coverage->setObjectName(QStringLiteral("coverage"));
    foot->addWidget(m_coverage, 1);
    m_deepen = new AppButton(QStringLiteral("Deepen coverage"), QStringLiteral("arrow.down.to.line"), AppButtonVariant::secondary,
                             AppButtonSize::small, m_footer);
    foot->addWidget(m_deepen);
    stack->addWidget(m_footer);

    m_status = label(QString(), 12, 400, Theme::Role::textSecondary, this);
    m_status->setObjectName(QStringLiteral("status"));
    stack->addWidget(m_status);

    // Both buttons do the same, and render() shows at most one: the footer's with rows, the other
    // in the empty state. The empty callback ignores the end of the coroutine, because the display
    // is driven by the store's changed signal. Without a store a click does nothing.
    for (AppButton *b : {m_deepen, m_emptyDeepen}) {
        connect(b, &QAbstractButton::clicked, this, [this] {
            if (m_store)
                QCoro::connect(m_store->deepen(), this, [] {});
        });
    }
    connect(m_view, &ReverseKeywordTableView::trendRequested, this, &ReverseKeywordTable::openTrend);
    if (m_store)
        connect(m_store, &ReverseRankingStore::changed, this, &ReverseKeywordTable::render);
    connect(m_model, &ReverseKeywordTableModel::selectionChanged, this, &ReverseKeywordTable::render);
    // This has to stay last, since render() uses the widgets created above without checking them
    // for null.
    render();
}

void ReverseKeywordTable::setOffline(bool offline)
{
    // Offline disables adding, saving and deepening. Copying, clearing the selection, sorting and
    // opening a trend stay available, as they work on rows already loaded.
    m_offline = offline;
    render();
}

bool ReverseKeywordTable::showsBanner() const
{
    // Shown only while a deepening is pending and the total is still below the threshold. With a
    // threshold of 50, a pending ranking shows the banner at 49 and drops it at 50.
    const auto &ranking = m_store ? m_store->ranking() : std::optional<ReverseRanking>();
    return ranking && ranking->deepenPending && ranking->total < ranking->deepenThreshold;
}

bool ReverseKeywordTable::offersDeepen() const
{
    // The store pointer is tested first because the later conditions go through it. Besides an
    // answer, the request must carry a store app, and the owner of the table must have allowed
    // manual deepening.
    if (!m_store || !m_store->ranking() || !m_allowsManualDeepen || !m_store->request() || !m_store->request()->storeApp())
        return false;
    const ReverseRanking &ranking = *m_store->ranking();
    if (ranking.deepenPending)
        return false;
    // The empty state offers it whatever the total; the footer only below the threshold.
    return ranking.rows.isEmpty() || ranking.total < ranking.deepenThreshold;
}

QString ReverseKeywordTable::storefront() const
{
    // Upper case for display only, so "us" reads "US". The add and save requests take the
    // ranking's country unchanged. Empty until there is a ranking.
    return m_store && m_store->ranking() ? m_store->ranking()->country.toUpper() : QString();
}

void ReverseKeywordTable::render()
{
    // Safe to call at any time and as often as needed: it reads the state of store, model and
    // members and sets each part from it, without relying on what was shown before.
    const std::optional<ReverseRanking> ranking = m_store ? m_store->ranking() : std::nullopt;
    const std::optional<QString> error = m_store ? m_store->errorMessage() : std::nullopt;
    // A ranking takes precedence over an error. When the store holds both, the rows stay and the
    // error line is shown above them, because its visibility below depends only on the message.
    // The error state proper applies only when there are no results to show.
    if (!ranking)
        m_display = error ? Display::error : Display::placeholder;
    else
        m_display = ranking->rows.isEmpty() ? Display::empty : Display::rows;
    m_placeholder->setVisible(m_display == Display::placeholder);
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_banner->setVisible(showsBanner());
    m_empty->setVisible(m_display == Display::empty);
    const bool rows = m_display == Display::rows;
    // The selection alone isn't enough: the toolbar would otherwise float above an empty or
    // loading table if something were still selected.
    m_toolbar->setVisible(rows && !m_model->selection().isEmpty());
    m_view->setVisible(rows);
    m_footer->setVisible(rows);
    const bool deepening = m_store && m_store->isDeepening();
    const bool offer = offersDeepen();
    m_deepen->setVisible(rows && offer);
    m_emptyDeepen->setVisible(m_display == Display::empty && offer);
    // The hidden button is updated as well, so it is already right when the display changes
    // between empty and rows. A running deepening disables both, which prevents a second start by
    // click.
    for (AppButton *b : {m_deepen, m_emptyDeepen}) {
        b->setLoading(deepening);
        b->setEnabled(!m_offline && !deepening);
    }
    // Without a ranking the old text is left in place, which doesn't show because the footer is
    // hidden then.
    if (ranking)
        m_coverage->setText(ranking->coverageSummary());
    m_selectedCount->setText(groupedInteger(m_model->selection().count()) + QStringLiteral(" selected"));
    m_add->setEnabled(!m_offline);
    m_save->setEnabled(!m_offline);
    m_copy->setTitle(m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    m_status->setText(m_statusMessage.value_or(QString()));
    // The message is kept while the rows are hidden and shows again once they return.
    m_status->setVisible(rows && m_statusMessage.has_value());
}

void ReverseKeywordTable::copySelection()
{
    // Puts the selected terms on the clipboard as one line, such as "photo editor, collage maker".
    // The flag is set before render() so that the button reads "Copied" at once; the coroutine
    // started last turns it back.
    copyToPasteboard(m_model->selectedTerms().join(QStringLiteral(", ")), false);
    m_copied = true;
    render();
    QCoro::connect(endCopiedLater(), this, [] {});
}

QCoro::Task<void> ReverseKeywordTable::endCopiedLater()
{
    // The table may be destroyed during the two seconds of waiting. The guarded pointer lives in
    // the coroutine's own frame, so it can be checked afterwards without touching this.
    QPointer<ReverseKeywordTable> self(this);
    PollClock &clock = m_store ? m_store->clock() : PollClock::system();
    QCoro::Task<void> sleeping = clock.sleep(std::chrono::milliseconds(2000));
    co_await std::move(sleeping);
    if (!self)
        co_return;
    m_copied = false;
    render();
}

PopularityTrendSheet *ReverseKeywordTable::trendSheet() const
{
    return m_trendSheet;
}

void ReverseKeywordTable::openTrend(qint64 keywordId)
{
    // Looks the row up by id, since its place changes with sorting. If the keyword is no longer in
    // the table, nothing opens.
    const QList<ReverseKeywordRow> &rows = m_model->sortedRows();
    const auto it = std::find_if(rows.cbegin(), rows.cend(), [keywordId](const ReverseKeywordRow &r) { return r.keywordId == keywordId; });
    if (it == rows.cend())
        return;
    // Closes an earlier sheet first so that two trends are never open side by side. A row without
    // a trend passes an empty list to the new one.
    if (m_trendSheet)
        m_trendSheet->close();
    m_trendSheet = new PopularityTrendSheet(it->term, it->popularityTrend.value_or(QList<PopularityPoint>{}), this);
    m_trendSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_trendSheet->open();
}

QString ReverseKeywordTable::addToAppDescription() const
{
    const qsizetype n = m_model->selectedTerms().size();
    return QStringLiteral("Track ") + QString::number(n) + QStringLiteral(" keyword") + plural(n) + QStringLiteral(" in the ") + storefront()
           + QStringLiteral(" storefront on the ") + displayName(m_model->tablePlatform()) + QStringLiteral(" app you pick.");
}

QString ReverseKeywordTable::saveListMessage() const
{
    const qsizetype n = m_model->selection().count();
    return QStringLiteral("Saves the ") + QString::number(n) + QStringLiteral(" selected keyword") + plural(n) + QStringLiteral(" as a new ")
           + storefront() + QLatin1Char(' ') + displayName(m_model->tablePlatform()) + QStringLiteral(" list.");
}

QString ReverseKeywordTable::listName(const QString &typed)
{
    // Trimming serves only the test for a blank name. Two spaces and a tab give the default name,
    // while " My list " is returned as typed, with its spaces.
    const QString stripped = QString(typed).remove(QRegularExpression(QStringLiteral("^[ \\t]+|[ \\t]+$")));
    return stripped.isEmpty() ? QStringLiteral("Reverse lookup list") : typed;
}

void ReverseKeywordTable::openAddToApp()
{
    // The terms are taken when the sheet opens, so a selection that changes while the user picks
    // an app doesn't alter what gets added.
    const QStringList terms = m_model->selectedTerms();
    QPointer<ReverseKeywordTable> self(this);
    // The result is the error text for the sheet, or no value when there is none. This lambda is
    // not a coroutine itself: it passes its captures by value into addSelectionToApp(), so the
    // running task doesn't depend on the lambda staying alive. If the table is gone, a task that
    // finishes at once with no value is returned.
    auto onPick = [self, terms](TrackedAppListItem app) -> QCoro::Task<std::optional<QString>> {
        if (!self)
            return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
        return self->addSelectionToApp(terms, app.id, app.name);
    };
    auto *sheet = new AppPickerSheet(QStringLiteral("Add keywords to\u2026"), addToAppDescription(), {}, m_model->tablePlatform(), onPick, m_api,
                                     this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

QCoro::Task<std::optional<QString>> ReverseKeywordTable::addSelectionToApp(QStringList terms, qint64 appId, QString appName)
{
    // Read before the first suspension, because the store may hold another storefront's ranking by
    // the time the request ends.
    const QString country = m_store && m_store->ranking() ? m_store->ranking()->country : QString();
    QPointer<ReverseKeywordTable> self(this);
    std::optional<QString> failure;
    try {
        QCoro::Task<void> adding = ReverseLookupActions::addKeywords(terms, appId, country, m_api);
        co_await std::move(adding);
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    // Leaves before the selection is touched, so the user can try again with the same keywords.
    if (failure)
        co_return failure;
    // The keywords are added even if the table has been closed meanwhile; only the message and the
    // clearing are skipped, and the result is still success.
    if (self) {
        m_statusMessage = QStringLiteral("Added ") + QString::number(terms.size()) + QStringLiteral(" keyword") + plural(terms.size())
                          + QStringLiteral(" to ") + appName + QLatin1Char('.');
        // Clearing makes the model signal render(), so the message is set before it. The explicit
        // call after it doesn't rely on that signal being sent.
        m_model->clearSelection();
        render();
    }
    co_return std::nullopt;
}

void ReverseKeywordTable::openSaveList()
{
    auto *alert = new QDialog(this);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowTitle(QStringLiteral("Save as keyword list"));
    alert->setMinimumWidth(360);
    auto *v = new QVBoxLayout(alert);
    v->setContentsMargins(20, 18, 20, 16);
    v->setSpacing(10);
    v->addWidget(label(QStringLiteral("Save as keyword list"), 15, 600, Theme::Role::textPrimary, alert));
    v->addWidget(label(saveListMessage(), 12, 400, Theme::Role::textSecondary, alert));
    auto *nameField = new AppTextField(QStringLiteral("List name"), alert);
    QLineEdit *name = nameField->lineEdit();
    v->addWidget(nameField);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, alert);
    v->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, alert, &QDialog::reject);
    QPointer<ReverseKeywordTable> self(this);
    connect(buttons, &QDialogButtonBox::accepted, alert, [self, alert, name] {
        // The name is copied before accept(), which closes the dialog and so leads to its
        // deletion. The table is guarded separately, as this connection belongs to the dialog.
        const QString typed = name->text();
        alert->accept();
        if (self)
            QCoro::connect(self->saveList(typed), self.data(), [] {});
    });
    // open() returns at once and doesn't block the event loop as exec() would, so the saving has
    // to start from the accepted handler.
    alert->open();
}

QCoro::Task<void> ReverseKeywordTable::saveList(QString typedName)
{
    // Unlike adding to an app, the terms are read when the user confirms and not when the dialog
    // opens. Terms, country and platform are all copied before the request, so the list and the
    // message match even if the table changes during it.
    const QStringList terms = m_model->selectedTerms();
    const QString name = listName(typedName);
    const QString country = m_store && m_store->ranking() ? m_store->ranking()->country : QString();
    const StorePlatform platform = m_model->tablePlatform();
    QPointer<ReverseKeywordTable> self(this);
    std::optional<QString> failure;
    try {
        QCoro::Task<void> creating = ReverseLookupActions::createList(name, terms, country, platform, m_api);
        co_await std::move(creating);
    } catch (const APIError &e) {
        // The handler for APIError must precede the general one to get at its description. Other
        // failures show the fixed sentence rather than what(), unlike errorText().
        const QString text = e.errorDescription();
        failure = text.isEmpty() ? QStringLiteral("Couldn\u2019t save the list.") : text;
    } catch (const std::exception &) {
        failure = QStringLiteral("Couldn\u2019t save the list.");
    }
    if (!self)
        co_return;
    // The dialog is already closed, so a failure is reported in the status line. The selection is
    // kept then for another attempt and cleared only on success.
    if (failure) {
        m_statusMessage = failure;
    } else {
        m_statusMessage = QStringLiteral("Saved the list \u201C") + name + QStringLiteral("\u201D with ") + QString::number(terms.size())
                          + QStringLiteral(" keyword") + plural(terms.size()) + QLatin1Char('.');
        m_model->clearSelection();
    }
    render();
}

#include "moc_ReverseKeywordTable.cpp"
