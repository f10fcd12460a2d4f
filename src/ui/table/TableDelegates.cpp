/*
 * Draws table cells and answers their clicks and tooltips, with each delegate deciding what its
 * cell shows. Painting and most hit tests first narrow the cell to its content rectangle, so what
 * is drawn and what reacts to the pointer stay aligned. Plain left-button releases become
 * callbacks or signals, while releases with a modifier are left for the view. The skeleton
 * delegate wraps another delegate: it draws bars while a row is pending and otherwise forwards
 * painting, events and size. The dynamic property `qmOwnToolTips` tells it whether the wrapped
 * delegate answers tooltips itself.
 */
#include "ui/table/TableDelegates.h"

#include "platform/Clock.h"
#include "ui/PlainToolTip.h"

#include "ui/table/DataTableView.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace {
// The drawable part of a cell: DataTableView keeps padding and gaps out of it.
QRect contentOf(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (const auto *view = qobject_cast<const DataTableView *>(option.widget))
        return view->contentRect(option.rect, index.column());
    return option.rect;
}

// Works on a copy with just the rectangle changed, so state, font and palette reach the painter as
// the view set them.
QStyleOptionViewItem withContent(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    QStyleOptionViewItem o = option;
    o.rect = contentOf(option, index);
    return o;
}
} // namespace

// ---- FunctionDelegate -------------------------------------------------------------------------

FunctionDelegate::FunctionDelegate(Painter painter, QObject *parent) : QStyledItemDelegate(parent), m_painter(std::move(painter)) {}

// The base class is not called, so without a painter function the cell stays empty.
void FunctionDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (m_painter)
        m_painter(*painter, withContent(option, index), index);
}

bool FunctionDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease && m_click) {
        auto *me = static_cast<QMouseEvent *>(event);
        const QRect cell = contentOf(option, index);
        // The handler gets the position relative to the content's corner: content starting at x =
        // 100 and a release at x = 112 give 12. Its result is returned directly, so a handler that
        // returns false does not fall through to the base class.
        if (me->button() == Qt::LeftButton && me->modifiers() == Qt::NoModifier && cell.contains(me->position().toPoint()))
            return m_click(index, me->position().toPoint() - cell.topLeft(), cell);
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool FunctionDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (m_help && event->type() == QEvent::ToolTip) {
        const QRect cell = contentOf(option, index);
        const QString text = m_help(index, event->pos() - cell.topLeft(), cell);
        showPlainToolTip(event->globalPos(), text, view->viewport(), option.rect);
        // Handled even when the text is empty; otherwise the base class would go on to show the
        // tooltip role.
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// ---- BadgeDelegate ----------------------------------------------------------------------------

BadgeDelegate::BadgeDelegate(BadgeFor badgeFor, QObject *parent)
    : FunctionDelegate(
          [badgeFor = std::move(badgeFor)](QPainter &p, const QStyleOptionViewItem &option, const QModelIndex &index) {
              // `option.rect` is already the content rectangle here, because
              // FunctionDelegate::paint narrowed it; narrowing again would apply the padding
              // twice. A cell without a badge draws nothing.
              if (const auto badge = badgeFor(index))
                  tablepaint::paintCapsule(p, option.rect, option.rect.left(), *badge);
          },
          parent)
{
}

// ---- CheckboxDelegate -------------------------------------------------------------------------

void CheckboxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto state = Qt::CheckState(index.data(Qt::CheckStateRole).toInt());
    tablepaint::paintCheckbox(*painter, contentOf(option, index), state, option.state & QStyle::State_MouseOver);
}

bool CheckboxDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        // Tests the full cell rectangle, not the content one used for painting, so a click in the
        // padding beside the box counts too.
        if (me->button() == Qt::LeftButton && me->modifiers() == Qt::NoModifier && option.rect.contains(me->position().toPoint())) {
            emit toggled(index);
            return true;
        }
    }
    // Swallow presses and double clicks so the view does not start its own selection.
    return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
}

// ---- SparklineDelegate ------------------------------------------------------------------------

SparklineDelegate::SparklineDelegate(int valuesRole, QString helpText, QObject *parent)
    : QStyledItemDelegate(parent), m_role(valuesRole), m_help(std::move(helpText))
{
    setProperty("qmOwnToolTips", true);
}

QList<std::optional<int>> SparklineDelegate::valuesOf(const QVariant &v)
{
    QList<std::optional<int>> out;
    const QVariantList list = v.toList();
    out.reserve(list.size());
    // An invalid entry becomes an empty optional instead of being dropped, so later values keep
    // their position in the series.
    for (const QVariant &e : list)
        out.append(e.isValid() ? std::optional<int>(e.toInt()) : std::nullopt);
    return out;
}

QRect SparklineDelegate::sparkRect(const QRect &cell, int x)
{
    // A cell with top 100 and height 40 puts the box at y = 100 + (40 - 18) / 2 = 111.
    return QRect(x, cell.top() + (cell.height() - 18) / 2, 48, 18);
}

QRect SparklineDelegate::boxOf(const QRect &cell, int x) const
{
    if (!m_fitted)
        return sparkRect(cell, x);
    // QRect::right() is the last column inside the rectangle, hence the + 1. A cell from 100 with
    // width 60 has right() 159, so at x = 130 at most 30 pixels remain.
    const int width = std::min(m_fitted->width(), cell.right() + 1 - x);
    const int height = std::min(m_fitted->height(), cell.height());
    return QRect(x, cell.top() + (cell.height() - height) / 2, width, height);
}

void SparklineDelegate::paintAt(QPainter &p, const QRect &cell, int x, const QModelIndex &index, bool hovered) const
{
    const auto values = valuesOf(index.data(m_role));
    const bool clickable = tablepaint::hasTrend(values);
    // Dims on hover only when the series has a trend, the same condition that `hitTest` sets for a
    // click.
    const qreal opacity = clickable && hovered ? 0.7 : 1.0;
    if (m_fitted)
        tablepaint::paintFittedSparkline(p, boxOf(cell, x), values, opacity, m_minimumSpan);
    else
        tablepaint::paintSparkline(p, sparkRect(cell, x), values, opacity);
}

bool SparklineDelegate::hitTest(const QRect &cell, const QPoint &pos, const QModelIndex &index) const
{
    // Must use the same offset as `paint`, or the clickable box would drift away from the drawn
    // line.
    const int x = m_offset ? m_offset(index, cell) : cell.left();
    return boxOf(cell, x).contains(pos) && tablepaint::hasTrend(valuesOf(index.data(m_role)));
}

void SparklineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect cell = contentOf(option, index);
    const int x = m_offset ? m_offset(index, cell) : cell.left();
    // setHoveredIndex only stores the index, so its caller has to repaint the cells affected.
    paintAt(*painter, cell, x, index, m_hovered == index);
}

bool SparklineDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton && me->modifiers() == Qt::NoModifier && hitTest(contentOf(option, index), me->position().toPoint(), index)) {
            emit activated(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool SparklineDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QRect cell = contentOf(option, index);
    if (event->type() == QEvent::ToolTip && hitTest(cell, event->pos(), index)) {
        showPlainToolTip(event->globalPos(), m_help, view->viewport(), boxOf(cell, m_offset ? m_offset(index, cell) : cell.left()));
        return true;
    }
    // Off the sparkline, or without a trend, an earlier tip is hidden, and returning true keeps
    // the base class from showing another.
    QToolTip::hideText();
    return true;
}

// ---- SkeletonDelegate -------------------------------------------------------------------------

SkeletonDelegate::SkeletonDelegate(QAbstractItemDelegate *inner, int barWidth, QAbstractItemView *view, QObject *parent)
    : QStyledItemDelegate(parent), m_inner(inner), m_barWidth(barWidth), m_view(view), m_pulse(new QVariantAnimation(this))
{
    // Takes ownership only of an inner delegate that has no parent. One owned elsewhere may be
    // deleted first; the QPointer then turns null, which the methods below check before each use.
    if (inner && !inner->parent())
        inner->setParent(this);
    // Its cells' tooltips are answered here (the table layer's filter would answer them from the
    // tooltip role, past the help of the delegate inside).
    setProperty("qmOwnToolTips", true);
    // Repaint while bars were drawn recently; the opacity itself comes from the wall clock so
    // every bar pulses in step.
    m_pulse->setStartValue(0.0);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(1000);
    m_pulse->setLoopCount(-1);
    // The animation serves as a repaint tick and its value is ignored. It stops once no bar has
    // been painted for over 500 ms, for instance when no pending row is in view, and `paint`
    // starts it again.
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this] {
        if (!m_view || !m_lastPainted.isValid() || m_lastPainted.elapsed() > 500) {
            m_pulse->stop();
            return;
        }
        m_view->viewport()->update();
    });
}

qreal SkeletonDelegate::pulseOpacity()
{
    // 0.9 s each way with an ease-in-out curve.
    const qint64 ms = platform::nowMs() % 1800;
    // Folds the 1800 ms cycle into a rise and a fall: 450 ms and 1350 ms both give t = 0.5 and
    // opacity 0.675, while 900 ms gives t = 1 and the minimum, 0.45.
    const qreal t = ms < 900 ? ms / 900.0 : (1800 - ms) / 900.0;
    const qreal eased = 0.5 - 0.5 * std::cos(t * M_PI);
    return 0.9 - 0.45 * eased;
}

bool SkeletonDelegate::isPending(const QModelIndex &index) const
{
    return index.data(tableroles::RowPendingRole).toBool();
}

void SkeletonDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!isPending(index)) {
        // The inner delegate gets the option unchanged, since it does any narrowing to the content
        // itself.
        if (m_inner)
            m_inner->paint(painter, option, index);
        return;
    }
    if (!index.data(tableroles::RowNoteRole).toString().isEmpty())
        return;  // the row shows its note instead (drawn by the keyword cell's owner)
    const QRect cell = contentOf(option, index);
    // center().y() names a pixel row whose middle lies half a pixel lower, hence the + 0.5. A cell
    // with top 100 and height 41 has centre 120, so the bar spans 115 to 126, evenly around 120.5.
    const QRectF bar(cell.left(), cell.center().y() - 5.5 + 0.5, std::min(m_barWidth, cell.width()), 11);
    tablepaint::paintSkeletonBar(*painter, bar, pulseOpacity());
    // Restarted before the animation starts, so the first tick finds a valid, recent time and does
    // not stop the pulse at once.
    m_lastPainted.start();
    if (m_pulse->state() != QAbstractAnimation::Running)
        const_cast<QVariantAnimation *>(m_pulse)->start();
}

bool SkeletonDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // While bars cover the row, the inner delegate gets no events, so hidden content cannot be
    // clicked.
    if (isPending(index) || !m_inner)
        return false;
    return m_inner->editorEvent(event, model, option, index);
}

bool SkeletonDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Comes before the pending check, so a pending cell still shows its tooltip role when the
    // inner delegate has no help of its own.
    if (event->type() == QEvent::ToolTip && (!m_inner || !m_inner->property("qmOwnToolTips").toBool())) {
        // A delegate without help of its own: the cell's tooltip role, plainly.
        showPlainToolTip(event->globalPos(), index.data(Qt::ToolTipRole).toString(), view->viewport(), view->visualRect(index));
        return true;
    }
    if (isPending(index) || !m_inner) {
        QToolTip::hideText();
        return true;
    }
    return m_inner->helpEvent(event, view, option, index);
}

QSize SkeletonDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Pending or not, the size comes from the inner delegate, so the hint does not depend on
    // whether bars are showing.
    return m_inner ? m_inner->sizeHint(option, index) : QStyledItemDelegate::sizeHint(option, index);
}

#include "moc_TableDelegates.cpp"
