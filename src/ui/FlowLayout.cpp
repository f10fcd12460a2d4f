/*
 * Arranges child items in wrapping rows from their size hints. The static functions do the
 * arithmetic on plain sizes: breakRows decides the rows, and sizeThatFits and placeSubviews both
 * build on it, so the height reported for a width matches the frames placed in it. The QLayout
 * overrides feed them through measure, which leaves out empty items. The layout owns its items
 * until takeAt hands them back.
 */
#include "ui/FlowLayout.h"

#include <QWidget>

#include <cmath>
#include <limits>

FlowLayout::FlowLayout(qreal spacing, qreal lineSpacing, QWidget *parent)
    : QLayout(parent), m_spacing(spacing), m_lineSpacing(lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt removes the item and passes its ownership here, so the loop ends when the list is
    // empty and nothing is deleted twice.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::setFlowSpacing(qreal spacing)
{
    m_spacing = spacing;
    invalidate();
}

void FlowLayout::setLineSpacing(qreal lineSpacing)
{
    m_lineSpacing = lineSpacing;
    invalidate();
}

// Greedy: a child joins the row while it still fits. Widths 50, 40 and 30 with spacing 8 in 100
// give 50, then 50 + 8 + 40 = 98, then 98 + 8 + 30 = 136, which wraps: rows {0, 1} and {2}. The
// first child of a row is taken without a width check, so one wider than maxWidth gets a row to
// itself and no row is ever empty.
QList<QList<int>> FlowLayout::breakRows(const QList<QSizeF> &sizes, qreal maxWidth, qreal spacing)
{
    QList<QList<int>> rows;
    QList<int> row;
    qreal x = 0;
    for (int i = 0; i < sizes.size(); ++i) {
        const qreal w = sizes[i].width();
        if (row.isEmpty()) {
            row.append(i);
            x = w;
        } else if (x + spacing + w > maxWidth) {
            rows.append(row);
            row = {i};
            x = w;
        } else {
            row.append(i);
            x += spacing + w;
        }
    }
    if (!row.isEmpty())
        rows.append(row);
    return rows;
}

qreal FlowLayout::rowHeight(const QList<int> &row, const QList<QSizeF> &sizes)
{
    qreal h = 0;
    for (int i : row)
        h = std::max(h, sizes[i].height());
    return h;
}

QSizeF FlowLayout::sizeThatFits(std::optional<qreal> proposedWidth, const QList<QSizeF> &sizes, qreal spacing,
                                qreal lineSpacing)
{
    const bool finite = proposedWidth && std::isfinite(*proposedWidth);
    // The largest double stands for no limit, so ordinary widths never wrap and the flow stays on
    // one row.
    const qreal maxWidth = finite ? *proposedWidth : std::numeric_limits<double>::max();
    const auto rows = breakRows(sizes, maxWidth, spacing);
    qreal height = 0;
    qreal widest = 0;
    for (const auto &row : rows) {
        height += rowHeight(row, sizes);
        qreal w = 0;
        for (int i : row)
            w += sizes[i].width();
        w += spacing * (row.size() - 1);
        widest = std::max(widest, w);
    }
    if (!rows.isEmpty())
        height += lineSpacing * (rows.size() - 1);
    // A finite proposal is returned as the width even when the rows are narrower; only the
    // unlimited case reports the widest row.
    return {finite ? *proposedWidth : widest, height};
}

QList<QRectF> FlowLayout::placeSubviews(const QRectF &bounds, const QList<QSizeF> &sizes, qreal spacing,
                                        qreal lineSpacing)
{
    QList<QRectF> frames(sizes.size());
    const auto rows = breakRows(sizes, bounds.width(), spacing);
    qreal y = bounds.top();
    for (const auto &row : rows) {
        const qreal h = rowHeight(row, sizes);
        qreal x = bounds.left();
        for (int i : row) {
            // A child wider than the bounds is narrowed to them: 140 in bounds of 100 becomes 100,
            // alone on its row.
            const qreal w = std::min(bounds.width(), sizes[i].width());
            frames[i] = QRectF(x, y + (h - sizes[i].height()) / 2, w, sizes[i].height());
            x += w + spacing;
        }
        y += h + lineSpacing;
    }
    return frames;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

// The sizes and the visible items are appended in step, so index i means the same child in both;
// setGeometry relies on this to match frames to items.
QList<QSizeF> FlowLayout::measure(QList<QLayoutItem *> *visible) const
{
    QList<QSizeF> sizes;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;  // hidden widgets take no place
        sizes.append(QSizeF(item->sizeHint()));
        if (visible)
            visible->append(item);
    }
    return sizes;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const QSizeF s = sizeThatFits(qreal(width - m.left() - m.right()), measure(nullptr), m_spacing, m_lineSpacing);
    // Rounded up, so a fractional height never loses its last part of a pixel.
    return qCeil(s.height()) + m.top() + m.bottom();
}

// The preferred size is that of a single row; the wrapped height comes from heightForWidth.
QSize FlowLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    const QSizeF s = sizeThatFits(std::nullopt, measure(nullptr), m_spacing, m_lineSpacing);
    return QSize(qCeil(s.width()), qCeil(s.height())).grownBy(m);
}

QSize FlowLayout::minimumSize() const
{
    // The widest child must fit; rows wrap below that.
    QSize size;
    for (const QSizeF &s : measure(nullptr))
        size = size.expandedTo(QSize(qCeil(s.width()), qCeil(s.height())));
    return size.grownBy(contentsMargins());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    // The base class records the rectangle, which geometry() then returns; the children are placed
    // below.
    QLayout::setGeometry(rect);
    QList<QLayoutItem *> items;
    const QList<QSizeF> sizes = measure(&items);
    const QRectF bounds = QRectF(rect).marginsRemoved(QMarginsF(contentsMargins()));
    const QList<QRectF> frames = placeSubviews(bounds, sizes, m_spacing, m_lineSpacing);
    for (int i = 0; i < items.size(); ++i)
        items[i]->setGeometry(QRect(qRound(frames[i].x()), qRound(frames[i].y()), qRound(frames[i].width()), qRound(frames[i].height())));
}

#include "moc_FlowLayout.cpp"
