/*
 * Lays out or paints three widgets by hand from the width they are given. SubscriptionTiles
 * replaces its whole layout when the width crosses the sum its tiles need. AdaptiveGrid derives a
 * column count from the width and uses the same rule to report its height and to place its cells,
 * so the two must stay in step. TrafficSourceBars has no children: its rows are fixed at
 * construction, set its height once, and are turned into texts and bar shares while painting.
 */
#include "appdetail/performance/PerformanceWidgets.h"

#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// ---- SubscriptionTiles ----------------------------------------------------------------------------

SubscriptionTiles::SubscriptionTiles(QList<QWidget *> levelTiles, QList<QWidget *> flowTiles, QWidget *parent)
    : QWidget(parent), m_levels(std::move(levelTiles)), m_flows(std::move(flowTiles))
{
    for (QWidget *t : m_levels + m_flows)
        t->setParent(this);
    // Two rows is the starting form and matches the initial m_oneRow, so a first resize without
    // room for one row rebuilds nothing.
    arrange(false);
}

int SubscriptionTiles::oneRowWidth() const
{
    // The rows have no spacing or margins, so the plain sum is the full width. A tile counts with
    // the larger of its two hints.
    int sum = 0;
    for (QWidget *t : m_levels + m_flows)
        sum += std::max(t->minimumSizeHint().width(), t->sizeHint().width());
    return sum;
}

void SubscriptionTiles::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool oneRow = event->size().width() >= oneRowWidth();
    // The layout is rebuilt when the answer flips, not on each pixel of a drag.
    if (oneRow != m_oneRow)
        arrange(oneRow);
}

void SubscriptionTiles::arrange(bool oneRow)
{
    m_oneRow = oneRow;
    // Qt refuses a second layout on a widget that still has one, so the old one must go before the
    // new one is made. Deleting it takes its nested rows along; on the first call it is null and
    // nothing happens.
    delete layout();  // the tiles stay children of this widget
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(14);
    const auto row = [v] {
        auto *h = new QHBoxLayout;
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        v->addLayout(h);
        return h;
    };
    QHBoxLayout *first = row();
    // Every tile has stretch 1. With three level and four flow tiles the empty stretch below is 4
    // - 3 = 1, so both rows divide into four equal shares and their columns line up.
    for (QWidget *t : m_levels)
        first->addWidget(t, 1, Qt::AlignTop);
    // In two rows the level tiles keep the width of a flow tile; the rest of their row stays empty.
    if (!oneRow)
        first->addStretch(std::max(0, int(m_flows.size() - m_levels.size())));
    QHBoxLayout *second = oneRow ? first : row();
    for (QWidget *t : m_flows)
        second->addWidget(t, 1, Qt::AlignTop);
}

// ---- AdaptiveGrid ---------------------------------------------------------------------------------

AdaptiveGrid::AdaptiveGrid(QList<QWidget *> cells, int minColumnWidth, int columnSpacing, int lineSpacing, QWidget *parent)
    : QWidget(parent), m_cells(std::move(cells)), m_minColumnWidth(minColumnWidth), m_columnSpacing(columnSpacing),
      m_lineSpacing(lineSpacing)
{
    for (QWidget *c : m_cells)
        c->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // One column until a resize tells the real width.
    arrange(1);
}

int AdaptiveGrid::columnsFor(int width, int minColumnWidth, int columnSpacing)
{
    // Without a minimum width there is nothing to divide by: with zero spacing as well, the
    // division below would be by zero.
    if (minColumnWidth <= 0)
        return 1;
    // n columns need n widths but n - 1 gaps; adding one gap to both sides turns that into a plain
    // division. For width 500, minimum 150 and spacing 20: 520 / 170 = 3, and 3 * 150 + 2 * 20 =
    // 490 does fit.
    return std::max(1, (width + columnSpacing) / (minColumnWidth + columnSpacing));
}

int AdaptiveGrid::heightForWidth(int width) const
{
    const int columns = columnsFor(width, m_minColumnWidth, m_columnSpacing);
    // Rounds up: 7 cells in 3 columns give (7 + 2) / 3 = 3 lines. No cells give 0 lines and a
    // height of 0.
    const int lines = int((m_cells.size() + columns - 1) / columns);
    int lineHeight = 0;
    // All lines are as high as the tallest cell. arrange() measures the same way; if one changed
    // alone, the last line would be cut off or leave a gap.
    for (QWidget *c : m_cells)
        lineHeight = std::max(lineHeight, c->sizeHint().height());
    return lines > 0 ? lines * lineHeight + (lines - 1) * m_lineSpacing : 0;
}

QSize AdaptiveGrid::sizeHint() const
{
    // Uses the current width, so the hinted height belongs to the columns now shown, but never
    // less than one column's width.
    const int w = std::max(m_minColumnWidth, width());
    return QSize(w, heightForWidth(w));
}

// At the minimum width exactly one column fits, so this is the height of all cells stacked.
QSize AdaptiveGrid::minimumSizeHint() const { return QSize(m_minColumnWidth, heightForWidth(m_minColumnWidth)); }

void AdaptiveGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int columns = columnsFor(event->size().width(), m_minColumnWidth, m_columnSpacing);
    const bool changed = columns != m_columns;
    // Runs on every resize, because the column width changes even when the count does not. The
    // height depends on the count alone, so the parent layout is told just when that changes.
    arrange(columns);
    if (changed)
        updateGeometry();
}

// The cells are placed by hand, not by a layout: a widget with a layout is asked its layout's
// height for a width, and a grid layout of plain cells has none, so the grid was laid out 0 high.
void AdaptiveGrid::arrange(int columns)
{
    m_columns = std::max(1, columns);
    // The gaps come off first: width 500 with 3 columns and spacing 20 gives 460 / 3 = 153, and
    // the odd pixel stays free at the right.
    const int columnWidth = std::max(0, (width() - (m_columns - 1) * m_columnSpacing) / m_columns);
    int lineHeight = 0;
    for (QWidget *c : std::as_const(m_cells))
        lineHeight = std::max(lineHeight, c->sizeHint().height());
    for (int i = 0; i < m_cells.size(); ++i) {
        QWidget *c = m_cells[i];
        const int line = i / m_columns;
        const int column = i % m_columns;
        const int h = std::min(c->sizeHint().height(), lineHeight);
        // A cell shorter than the line is centred in it: 24 high in a line of 40 starts 8 down.
        c->setGeometry(column * (columnWidth + m_columnSpacing), line * (lineHeight + m_lineSpacing) + (lineHeight - h) / 2, columnWidth, h);
    }
}

// ---- TrafficSourceBars ----------------------------------------------------------------------------

namespace {

constexpr int kRowHeight = 32;
constexpr int kRowSpacing = 4;
constexpr double kPad = 8;
// A fixed column for the downloads, so the page views end at the same x in all rows.
constexpr double kDownloadsWidth = 48;

QFont legendFont() { return appFont(11, 400); }
int legendHeight() { return int(std::ceil(QFontMetricsF(legendFont()).height())) + 2; }

} // namespace

TrafficSourceBars::TrafficSourceBars(QList<TrafficSourceRow> rows, QWidget *parent) : QWidget(parent), m_rows(std::move(rows))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
    QStringList names;
    for (const TrafficSourceRow &r : m_rows)
        names << r.name;
    // The rows are painted, so assistive tools find no child widgets to read; the source names go
    // into the accessible name instead.
    setAccessibleName(QStringLiteral("Traffic sources: ") + names.join(QStringLiteral(", ")));
    kit::followTheme(this);
}

TrafficSourceBars::RowTexts TrafficSourceBars::rowTexts(const TrafficSourceRow &row)
{
    // Any type other than "app", an empty one included, is tagged "Web".
    return {row.name, row.type == QLatin1String("app") ? QStringLiteral("App") : QStringLiteral("Web"),
            compactNumber(row.pageViews.value_or(0), false),
            row.downloads ? compactNumber(*row.downloads, false) : QStringLiteral("-")};
}

QList<TrafficSourceBars::BarShares> TrafficSourceBars::barShares(const QList<TrafficSourceRow> &rows)
{
    double maxViews = 0, maxDownloads = 0;
    for (const TrafficSourceRow &r : rows) {
        maxViews = std::max(maxViews, r.pageViews.value_or(0));
        maxDownloads = std::max(maxDownloads, r.downloads.value_or(0));
    }
    // The floor of 1 keeps the division below defined when all values are zero or absent. Each
    // measure has its own maximum: page views of 200 and 50 give shares of 1 and 0.25, whatever
    // the downloads are.
    maxViews = std::max(maxViews, 1.0);
    maxDownloads = std::max(maxDownloads, 1.0);
    QList<BarShares> out;
    out.reserve(rows.size());
    for (const TrafficSourceRow &r : rows)
        out.append({std::max(0.0, r.pageViews.value_or(0) / maxViews), std::max(0.0, r.downloads.value_or(0) / maxDownloads)});
    return out;
}

QSize TrafficSourceBars::sizeHint() const
{
    const int rows = int(m_rows.size());
    // Must match the positions in paintEvent: legend, one gap, then rows with gaps between them.
    // Three rows take 3 * 32 + 2 * 4 = 104 below the legend.
    return QSize(320, legendHeight() + kRowSpacing + rows * kRowHeight + std::max(0, rows - 1) * kRowSpacing);
}

QSize TrafficSourceBars::minimumSizeHint() const { return QSize(200, sizeHint().height()); }

void TrafficSourceBars::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double w = width();

    // Legend at the trailing edge.
    {
        p.setFont(legendFont());
        const QFontMetricsF fm(legendFont());
        const double h = fm.height();
        const struct {
            QString text;
            QColor swatch;
        } items[] = {{QStringLiteral("Page views"), Theme::opacity(Theme::textPrimary(), 0.25)},
                     {QStringLiteral("Downloads"), Theme::accentBlue()}};
        double x = w - kPad;
        // Laid out from the right edge leftwards, so the last item comes first and the text widths
        // decide where the swatches go.
        for (int i = 1; i >= 0; --i) {
            const double tw = fm.horizontalAdvance(items[i].text);
            x -= tw;
            p.setPen(Theme::textSecondary());
            p.drawText(QRectF(x, 0, tw + 1, h), Qt::AlignLeft | Qt::AlignVCenter, items[i].text);
            x -= 5 + 8;
            p.setPen(Qt::NoPen);
            p.setBrush(items[i].swatch);
            p.drawPath(kit::roundedRect(QRectF(x, (h - 8) / 2, 8, 8), 2));
            x -= 14;
        }
    }

    // Measured over all rows, even when a few are repainted, so a partial repaint draws the same
    // bar lengths.
    const QList<BarShares> shares = barShares(m_rows);
    const QFont nameFont = appFont(13, 400);
    const QFont viewsFont = tabularDigits(appFont(13, 500));
    const QFont downloadsFont = tabularDigits(appFont(11, 400));
    const QFont tagFont = appFont(11, 500);
    double y = legendHeight() + kRowSpacing;
    for (qsizetype i = 0; i < m_rows.size(); ++i, y += kRowHeight + kRowSpacing) {
        const QRectF row(0, y, w, kRowHeight);
        // Skipping still advances y, because the step is in the loop header.
        if (!event->rect().intersects(row.toAlignedRect()))
            continue;
        const RowTexts t = rowTexts(m_rows[i]);
        p.save();
        // Clips both bars to the row's rounded corners; the thin download line along the bottom
        // would otherwise stick out of them.
        p.setClipPath(kit::roundedRect(row, 6));
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::opacity(Theme::textPrimary(), 0.08));
        if (shares[i].pageViews > 0)
            p.drawPath(kit::roundedRect(QRectF(0, y, w * shares[i].pageViews, kRowHeight), 6));
        p.setBrush(Theme::opacity(Theme::accentBlue(), 0.7));
        if (shares[i].downloads > 0)
            p.drawRoundedRect(QRectF(0, y + kRowHeight - 3, w * shares[i].downloads, 3), 1.5, 1.5);

        // Trailing numbers first, so the name knows its room.
        double right = w - kPad;
        p.setFont(downloadsFont);
        p.setPen(Theme::textSecondary());
        p.drawText(QRectF(right - kDownloadsWidth, y, kDownloadsWidth, kRowHeight), Qt::AlignRight | Qt::AlignVCenter, t.downloads);
        // From here `right` is the edge still free for what lies further left. At width 400 it
        // goes from 392 to 336, where the page views end.
        right -= kDownloadsWidth + 8;
        p.setFont(viewsFont);
        p.setPen(Theme::textPrimary());
        const double vw = QFontMetricsF(viewsFont).horizontalAdvance(t.pageViews);
        p.drawText(QRectF(right - vw - 1, y, vw + 1, kRowHeight), Qt::AlignRight | Qt::AlignVCenter, t.pageViews);
        right -= vw + 8;

        const QFontMetricsF tagMetrics(tagFont);
        const double tagWidth = tagMetrics.horizontalAdvance(t.tag) + 14;
        const double tagHeight = tagMetrics.height() + 4;
        const QFontMetricsF nameMetrics(nameFont);
        // What is left after the left padding, the tag and the gaps on both its sides. With
        // `right` at 288 and a tag 36 wide: 288 - 8 - 8 - 36 - 8 = 228. A row too narrow gives 0,
        // not a negative room.
        const double nameRoom = std::max(0.0, right - kPad - 8 - tagWidth - 8);
        const QString name = nameMetrics.elidedText(t.name, Qt::ElideRight, nameRoom);
        const double nameWidth = nameMetrics.horizontalAdvance(name);
        p.setFont(nameFont);
        p.setPen(Theme::textPrimary());
        p.drawText(QRectF(kPad, y, nameWidth + 1, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter, name);
        // Placed after the name as elided, so the tag follows a short name directly instead of
        // standing in a column.
        const QRectF tag(kPad + nameWidth + 8, y + (kRowHeight - tagHeight) / 2, tagWidth, tagHeight);
        kit::paintChrome(p, tag, tag.height() / 2, Theme::opacity(Theme::textSecondary(), 0.12), Qt::transparent);
        p.setFont(tagFont);
        p.setPen(Theme::textSecondary());
        p.drawText(tag, Qt::AlignCenter | Qt::TextSingleLine, t.tag);
        p.restore();
    }
}

#include "moc_PerformanceWidgets.cpp"
