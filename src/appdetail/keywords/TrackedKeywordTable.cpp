/*
 * Draws the tracked keywords as rows of hand-painted cells and turns clicks, keyboard opening and
 * header presses into model calls or signals that carry a keyword id. Painting, hit tests and help
 * texts fetch the row from the model at the moment they run, so no row data is kept here. Each
 * interactive column has separate paint, click, open and help parts that have to agree on when the
 * cell is active. Width changes switch between a full and a compact layout; the compact one drops
 * the trend column and the popularity sparkline.
 */
#include "appdetail/keywords/TrackedKeywordTable.h"

#include "appdetail/AppDetailViewModel.h"
#include "ui/IconImageCache.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/charts/WebSparkline.h"
#include "ui/controls/ControlStyle.h"
#include "ui/controls/KitPaint.h"
#include "ui/table/KeywordCells.h"
#include "ui/table/TableDelegates.h"
#include "ui/table/TableWiring.h"

#include <QFontMetrics>
#include <QPainter>
#include <QUrl>

namespace {
using M = TrackedKeywordTableModel;

// Shared by painting and hit testing, so the clickable area is exactly the drawn one.
// QRect::center() gives a whole pixel and the added half moves to its middle: a cell with top 0
// and height 45 has center y 22, so the box runs from 11.5 to 33.5.
QRectF trendBox(const QRect &cell)
{
    return QRectF(cell.left(), cell.center().y() - 11 + 0.5, 66, 22);
}
} // namespace

TrackedKeywordTable::TrackedKeywordTable(TrackedKeywordTableModel &model, QWidget *parent) : DataTableView(parent), m_model(model)
{
    // The model has to be set before setupColumns, because the header has no sections to stretch,
    // size or hide until the view has a model with columns.
    setModel(&m_model);
    setAccessibleName(QStringLiteral("Tracked keywords"));
    setRowHeight(rowHeight);
    setupColumns();
    using F = appdetail::KeywordSortField;
    // Only these four columns map to a sort field. The model owns the sort: a header press calls
    // sortBy, and the header reads the current state back through the last callback.
    tablewiring::connectSortHeader<F>(this,
                                      {{M::keywordColumn, F::keyword}, {M::popularityColumn, F::popularity},
                                       {M::difficultyColumn, F::difficulty}, {M::positionColumn, F::position}},
                                      [this](F field) { m_model.sortBy(field); }, &m_model, &M::sortChanged, [this] { return m_model.sort(); });
    tablewiring::repaintOnSelection(this, &m_model, &M::selectionChanged);
    // The popularity width depends on the model's platform, so the widths are worked out again
    // after a rebuild.
    connect(&m_model, &M::rowsRebuilt, this, &TrackedKeywordTable::updateColumnWidths);
    connect(this, &DataTableView::widthChanged, this, [this](int w) { applyWidth(w); });
    // The popularity sparkline is painted from inside another delegate, so it has to be told which
    // cell is hovered. A row of -1 means the pointer left the rows and clears it with an invalid
    // index.
    connect(this, &DataTableView::hoveredRowChanged, this, [this](int row) {
        if (m_popularitySpark)
            m_popularitySpark->setHoveredIndex(row >= 0 ? m_model.index(row, M::popularityColumn) : QModelIndex());
    });
    // Here the position is in viewport coordinates, the same as visualRect, so it is compared with
    // the cell directly. The delegates' click handlers get a position relative to the cell and add
    // its top left corner first.
    setClickableTest([this](const QModelIndex &index, const QPoint &pos) {
        const TrackedKeywordRow *r = rowOf(index);
        if (!r)
            return false;
        switch (index.column()) {
        case M::selectColumn:
        case M::actionsColumn:
        case M::appsColumn:
            return true;
        case M::trendColumn:
            // The trend reacts only inside its drawn box, and only with two or more positions,
            // since a single one draws a dash instead of a line.
            return !m_compact && m_model.trendPositions(*r).size() >= 2
                && trendBox(contentRect(visualRect(index), index.column())).contains(pos);
        case M::popularityColumn:
            // The sparkline exists only in the full layout and on platforms without demand bands;
            // elsewhere the cell has nothing to click.
            return !m_compact && !r->pending && !usesDemandBands(m_model.platform()) && m_popularitySpark
                && m_popularitySpark->hitTest(contentRect(visualRect(index), index.column()), pos, index);
        default:
            return false;
        }
    });
    // Icons can arrive after a row was painted without them, so a finished load repaints the
    // visible rows. The viewport is the receiver, which ends the connection when it is destroyed.
    connect(&IconImageCache::shared(), &IconImageCache::loadFinished, viewport(), qOverload<>(&QWidget::update));
}

// Returns null when the model has no row for the index, and callers check for that. Use the
// pointer only within the current call, since it points at the model's data.
const TrackedKeywordRow *TrackedKeywordTable::rowOf(const QModelIndex &index) const
{
    return m_model.rowAt(index.row());
}

void TrackedKeywordTable::setupColumns()
{
    // Toggling and extending reuse the model's row click logic by passing the matching modifier,
    // so Ctrl and Shift behave the same from either path. The check box goes by keyword id instead
    // of row number.
    tablewiring::connectSelection(this, M::selectColumn,
                                  {.toggle = [this](int row) { m_model.handleRowClick(row, Qt::ControlModifier); },
                                   .extend = [this](int row) { m_model.handleRowClick(row, Qt::ShiftModifier); },
                                   .toggleAll = [this] { m_model.toggleAll(); },
                                   .clear = [this] { m_model.clearSelection(); },
                                   .check = [this](int row) { m_model.toggleSelection(m_model.idAt(row)); }});

    // Keyword: the in-listing seal (or a 12-point blank), then the term.
    auto *keyword = new FunctionDelegate([this](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const TrackedKeywordRow *r = rowOf(index);
        if (!r)
            return;
        p.save();
        // An unknown listing state counts as not listed, so no seal is drawn.
        if (r->inListing.value_or(false))
            paintSymbol(p, QRectF(o.rect.left(), o.rect.center().y() - 5.5 + 0.5, 12, 11), QStringLiteral("checkmark.seal.fill"),
                        Theme::positiveGreen());
        const QFont f = appFont(14, 500);
        p.setFont(f);
        p.setPen(Theme::textPrimary());
        // The indent applies with or without the seal, so the terms line up. It is 18 pixels: 12
        // for the seal and 6 of gap.
        const QRect text = o.rect.adjusted(18, 0, 0, 0);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, QFontMetrics(f).elidedText(r->term, Qt::ElideRight, text.width()));
        p.restore();
    });
    keyword->setHelpText([this](const QModelIndex &index, const QPoint &pos, const QRect &) {
        const TrackedKeywordRow *r = rowOf(index);
        if (!r)
            return QString();
        // The position counts from the cell's left edge, so an x below 12 is over the seal.
        // Anywhere else the help gives the full term, which the cell may have shortened.
        if (pos.x() < 12 && r->inListing.value_or(false))
            return QStringLiteral("In your App Store Connect listing");
        return r->term;
    });
    setItemDelegateForColumn(M::keywordColumn, keyword);

    auto *storefront = new FunctionDelegate([this](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        if (const TrackedKeywordRow *r = rowOf(index))
            keywordcells::paintCountry(p, o.rect, r->country);
    });
    setItemDelegateForColumn(M::storefrontColumn, storefront);

    // Popularity: the demand meter on Google Play and Mac; score, source tag and weekly trend on
    // the App Store.
    m_popularitySpark = new SparklineDelegate(M::TrendRole, QStringLiteral("View popularity history"), this);
    // QRect::right() is the last pixel inside the cell, hence the added 1: a cell with left 0 and
    // width 150 has right 149, so the sparkline starts at 102 and has 48 pixels. The paint code
    // below uses the same expression, and both must change together or the hit area drifts from
    // the drawing.
    m_popularitySpark->setXOffset([](const QModelIndex &, const QRect &cell) { return cell.right() - 48 + 1; });
    auto *popularity = new FunctionDelegate([this](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const TrackedKeywordRow *r = rowOf(index);
        if (!r)
            return;
        tablepaint::paintPopularity(p, o.rect, m_model.platform(), r->popularity, r->popularitySource, r->demand);
        if (!m_compact && !usesDemandBands(m_model.platform()))
            m_popularitySpark->paintAt(p, o.rect, o.rect.right() - 48 + 1, index, hoveredRow() == index.row());
    });
    // Only a hit on the sparkline opens the history; a click on the score or source tag returns
    // false and emits nothing.
    popularity->setClickHandler([this](const QModelIndex &index, const QPoint &pos, const QRect &cell) {
        const TrackedKeywordRow *r = rowOf(index);
        if (!r || m_compact || usesDemandBands(m_model.platform()))
            return false;
        // The hit test expects view coordinates. With the cell at (200, 90), a click at (110, 10)
        // inside it becomes (310, 100).
        if (!m_popularitySpark->hitTest(cell, pos + cell.topLeft(), index))
            return false;
        emit popularityTrendRequested(r->id);
        return true;
    });
    // The first function says whether the cell can be opened, the second opens it. Opening this
    // way has no pointer position, so having a drawable trend takes the place of the sparkline hit
    // test.
    popularity->setOpenHandler(
        [this](const QModelIndex &index) {
            const TrackedKeywordRow *r = rowOf(index);
            return r && !m_compact && !r->pending && !usesDemandBands(m_model.platform())
                && tablepaint::hasTrend(SparklineDelegate::valuesOf(index.data(M::TrendRole)));
        },
        [this](const QModelIndex &index) {
            if (const TrackedKeywordRow *r = rowOf(index))
                emit popularityTrendRequested(r->id);
        });
    // The sparkline's help wins when the pointer is on it; otherwise the text depends on the
    // horizontal position, as the score and its tag share the cell.
    popularity->setHelpText([this](const QModelIndex &index, const QPoint &pos, const QRect &cell) -> QString {
        const TrackedKeywordRow *r = rowOf(index);
        if (!r)
            return {};
        if (!m_compact && !usesDemandBands(m_model.platform()) && m_popularitySpark->hitTest(cell, pos + cell.topLeft(), index))
            return tablepaint::popularityTrendHelp(SparklineDelegate::valuesOf(index.data(M::TrendRole)));
        return tablepaint::popularityHelp(pos.x(), m_model.platform(), r->popularity, r->popularitySource, r->demand);
    });
    setItemDelegateForColumn(M::popularityColumn, new SkeletonDelegate(popularity, 100, this, this));

    auto *difficulty = new FunctionDelegate([this](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        if (const TrackedKeywordRow *r = rowOf(index))
            tablepaint::paintMetricBadge(p, o.rect, o.rect.left(), r->difficulty, tablepaint::MetricKind::difficulty, std::nullopt);
    });
    setItemDelegateForColumn(M::difficultyColumn, new SkeletonDelegate(difficulty, 70, this, this));

    // Position: "#n" on a tinted badge; the clock before the first check; the not-in-results dash
    // on Google Play.
    auto *position = new FunctionDelegate([this](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const TrackedKeywordRow *r = rowOf(index);
        if (!r)
            return;
        // Antialiasing, font and pen are changed below and must not leak into the next cell drawn
        // with the same painter.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        // A known rank is shown first, whatever the check time says. Without one, the check time
        // separates a keyword still waiting for its first check from one that was checked and not
        // found.
        if (r->current) {
            const QString text = QStringLiteral("#") + QString::number(*r->current);
            const QFont f = appFont(13, 600);
            // The badge grows with its text and leaves 6 pixels on either side: a text 20 pixels
            // wide gives a badge of 32.
            const int w = QFontMetrics(f).horizontalAdvance(text) + 12;
            const QRectF badge(o.rect.left(), o.rect.center().y() - 10 + 0.5, w, 20);
            const QColor c = Theme::color(kit::rankBadgeRole(*r->current));
            // The fill is the rank's color at 14 percent opacity, and the text color is derived
            // from that same color.
            kit::paintChrome(p, badge, 6, Theme::opacity(c, 0.14), Qt::transparent);
            p.setFont(f);
            p.setPen(Theme::textFor(c));
            p.drawText(badge, Qt::AlignCenter | Qt::TextSingleLine, text);
        } else if (r->rankCheckedAt.isNever()) {
            kit::paintSymbol(p, QStringLiteral("clock"), Theme::textTertiary(), QRectF(o.rect.left(), o.rect.top(), 14, o.rect.height()), 11);
        } else {
            // The dash is drawn on any platform once a check has happened without a rank; only its
            // help text depends on the platform.
            p.setFont(appFont(13, 400));
            p.setPen(Theme::textTertiary());
            p.drawText(o.rect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, QStringLiteral("-"));
        }
        p.restore();
    });
    // A visible rank needs no explanation and gets no help. A pending row gets no not-in-results
    // text, as its result may still change.
    position->setHelpText([this](const QModelIndex &index, const QPoint &, const QRect &) -> QString {
        const TrackedKeywordRow *r = rowOf(index);
        if (!r || r->current)
            return {};
        if (r->rankCheckedAt.isNever())
            return QStringLiteral("Not checked yet");
        if (!r->pending && m_model.platform() == StorePlatform::android)
            return kit::notInResultsHelp();
        return {};
    });
    setItemDelegateForColumn(M::positionColumn, position);

    // Trend: the rank positions (local history when it has two or more), lower is better.
    auto *trend = new FunctionDelegate([this](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const TrackedKeywordRow *r = rowOf(index);
        if (!r)
            return;
        // The positions come from the model rather than straight from the row. The click, open and
        // help parts ask the same method, so they agree with what is drawn here.
        const QList<int> positions = m_model.trendPositions(*r);
        const QRectF box = trendBox(o.rect);
        p.save();
        if (positions.size() < 2) {
            p.setFont(appFont(11, 400));
            p.setPen(Theme::textTertiary());
            p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("-"));
            p.restore();
            return;
        }
        QList<double> values;
        values.reserve(positions.size());
        for (int v : positions)
            values.append(v);
        WebSparkline::paintRankTrend(p, box, values);
        p.restore();
    });
    // Clicks beside the 66 pixel box return false. Compact mode needs no check here because the
    // whole column is hidden then.
    trend->setClickHandler([this](const QModelIndex &index, const QPoint &pos, const QRect &cell) {
        const TrackedKeywordRow *r = rowOf(index);
        if (!r || m_model.trendPositions(*r).size() < 2 || !trendBox(cell).contains(pos + cell.topLeft()))
            return false;
        emit rankTrendRequested(r->id);
        return true;
    });
    trend->setOpenHandler(
        [this](const QModelIndex &index) {
            // The layout is checked here because a request that does not come from the pointer
            // does not depend on the column being visible.
            const TrackedKeywordRow *r = rowOf(index);
            return r && !m_compact && m_model.trendPositions(*r).size() >= 2;
        },
        [this](const QModelIndex &index) {
            if (const TrackedKeywordRow *r = rowOf(index))
                emit rankTrendRequested(r->id);
        });
    trend->setHelpText([this](const QModelIndex &index, const QPoint &, const QRect &) {
        const TrackedKeywordRow *r = rowOf(index);
        return r && m_model.trendPositions(*r).size() >= 2 ? QStringLiteral("View rank history") : QString();
    });
    setItemDelegateForColumn(M::trendColumn, trend);

    // Apps in ranking: overlapping icons, "-" without any.
    auto *apps = new FunctionDelegate([this](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        const TrackedKeywordRow *r = rowOf(index);
        if (!r)
            return;
        // A missing list and an empty one look the same, and the click, open and help parts treat
        // them the same too.
        if (!r->appsInRanking || r->appsInRanking->isEmpty()) {
            p.save();
            p.setFont(appFont(13, 400));
            p.setPen(Theme::textTertiary());
            p.drawText(o.rect, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("-"));
            p.restore();
            return;
        }
        QList<QPixmap> icons;
        // At most four icons are prepared, but the full count is passed on as well: with 9 apps
        // the painter gets 4 icons and the number 9.
        const int shown = int(std::min<qsizetype>(4, r->appsInRanking->size()));
        for (int i = 0; i < shown; ++i) {
            const auto &url = r->appsInRanking->at(i).iconUrl;
            QPixmap pm;
            // The image is scaled to 44 pixels, twice the drawn size of 22, to stay sharp on
            // high-density screens. Without an image the pixmap stays null but is still appended,
            // so each shown app keeps its place; the repaint after a load fills it in.
            if (url)
                if (const auto image = IconImageCache::shared().memoryImage(QUrl(*url)))
                    pm = QPixmap::fromImage(image->scaled(44, 44, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            icons.append(pm);
        }
        tablepaint::paintIconStack(p, o.rect, o.rect.left(), icons, int(r->appsInRanking->size()), 22);
    });
    // The whole cell is the target, not just the icons, so the position is not looked at.
    apps->setClickHandler([this](const QModelIndex &index, const QPoint &, const QRect &) {
        const TrackedKeywordRow *r = rowOf(index);
        if (!r || !r->appsInRanking || r->appsInRanking->isEmpty())
            return false;
        emit rankingAppsRequested(r->id);
        return true;
    });
    apps->setOpenHandler(
        [this](const QModelIndex &index) {
            const TrackedKeywordRow *r = rowOf(index);
            return r && r->appsInRanking && !r->appsInRanking->isEmpty();
        },
        [this](const QModelIndex &index) {
            if (const TrackedKeywordRow *r = rowOf(index))
                emit rankingAppsRequested(r->id);
        });
    apps->setHelpText([this](const QModelIndex &index, const QPoint &, const QRect &) {
        const TrackedKeywordRow *r = rowOf(index);
        return r && r->appsInRanking && !r->appsInRanking->isEmpty() ? QStringLiteral("Apps ranking for this keyword") : QString();
    });
    setItemDelegateForColumn(M::appsColumn, apps);

    auto *remove = new FunctionDelegate([this](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        // Red under the pointer only, as the kit's delete buttons are.
        QColor c = isHovered(index) ? Theme::negativeRed() : Theme::textSecondary();
        // Centers the 12 pixel icon across the cell: with a left of 0 and a width of 30 it spans 9
        // to 21.
        paintSymbol(p, QRectF(o.rect.left() + (o.rect.width() - 12) / 2.0, o.rect.center().y() - 6 + 0.5, 12, 12), QStringLiteral("trash"), c);
    });
    // Only asks for the removal; the row stays until the model changes. The click counts as
    // handled even if the row is gone.
    remove->setClickHandler([this](const QModelIndex &index, const QPoint &, const QRect &) {
        if (const TrackedKeywordRow *r = rowOf(index))
            emit removeRequested(r->id);
        return true;
    });
    // Return asks the same question a click does (the confirmation, Cancel its default).
    remove->setOpenHandler([this](const QModelIndex &index) { return rowOf(index) != nullptr; },
                           [this](const QModelIndex &index) {
                               if (const TrackedKeywordRow *r = rowOf(index))
                                   emit removeRequested(r->id);
                           });
    remove->setHelpText([](const QModelIndex &, const QPoint &, const QRect &) { return QStringLiteral("Stop tracking keyword"); });
    setItemDelegateForColumn(M::actionsColumn, remove);

    // The term column takes the width the fixed columns leave, which is why updateColumnWidths
    // lists no width for it.
    tablewiring::stretchOneColumn(this, M::keywordColumn);
    updateColumnWidths();
    // The trends, the ranking apps and the removal open by keyboard and screen reader too.
    tablewiring::openCellsByKeyboard(this);
}

// Runs on every width change but does the layout work only when the mode switches. The second test
// catches a trend column whose visibility does not yet match the mode, even though the mode itself
// is unchanged.
void TrackedKeywordTable::applyWidth(int width)
{
    const bool compact = compactFor(width);
    if (compact == m_compact && isColumnHidden(M::trendColumn) == compact)
        return;
    m_compact = compact;
    updateColumnWidths();
}

// Depends on the layout mode and the platform, so it has to run after either changes; setupColumns
// calls it once for the first layout.
void TrackedKeywordTable::updateColumnWidths()
{
    setColumnHidden(M::trendColumn, m_compact);
    const int popularity = int(popularityColumnWidth(m_model.platform(), m_compact));
    tablewiring::setContentWidths(this, {{M::selectColumn, 26}, {M::storefrontColumn, 44}, {M::popularityColumn, popularity},
                                         {M::difficultyColumn, 108}, {M::positionColumn, 68}, {M::trendColumn, 74},
                                         {M::appsColumn, 96}, {M::actionsColumn, 30}});
    // The popularity cell also paints differently in compact mode, so the rows are redrawn even
    // where no width changed.
    viewport()->update();
}

#include "moc_TrackedKeywordTable.cpp"
