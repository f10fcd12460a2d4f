#pragma once
// Reusable item delegates of the application's tables (keyword research, app keywords, lists,
// reverse lookup). They paint with ui/table/TablePainters and report clicks through signals;
// the view (DataTableView) owns row backgrounds, hover and modifier clicks.
#include "ui/table/TablePainters.h"
#include "ui/table/TableRoles.h"

#include <QElapsedTimer>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVariantAnimation>

#include <functional>
#include <optional>

class QAbstractItemView;

// Paints a cell with a function and optionally answers a click and a tooltip.
class FunctionDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter &, const QStyleOptionViewItem &, const QModelIndex &)>;
    using ClickHandler = std::function<bool(const QModelIndex &, const QPoint &posInCell, const QRect &cell)>;
    using HelpText = std::function<QString(const QModelIndex &, const QPoint &posInCell, const QRect &cell)>;

    explicit FunctionDelegate(Painter painter, QObject *parent = nullptr);
    void setClickHandler(ClickHandler handler) { m_click = std::move(handler); }
    // Tooltips of cells; shown as plain text.
    void setHelpText(HelpText help)
    {
        m_help = std::move(help);
        setProperty("qmOwnToolTips", bool(m_help));
    }
    // Cells under the pointer show a pointing hand when they are clickable.
    void setClickableTest(std::function<bool(const QModelIndex &)> test) { m_clickable = std::move(test); }
    bool isClickable(const QModelIndex &index) const { return m_click && (!m_clickable || m_clickable(index)); }
    // What a click on the cell opens, for Return on the current cell and a screen reader's press
    // (tablewiring::openCellsByKeyboard): `openable` tells the cells that have it, `open` opens it.
    void setOpenHandler(std::function<bool(const QModelIndex &)> openable, std::function<void(const QModelIndex &)> open)
    {
        m_openable = std::move(openable);
        m_open = std::move(open);
    }
    bool canOpen(const QModelIndex &index) const { return m_open && (!m_openable || m_openable(index)); }
    void open(const QModelIndex &index) const
    {
        if (canOpen(index))
            m_open(index);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index) override;

private:
    Painter m_painter;
    ClickHandler m_click;
    HelpText m_help;
    std::function<bool(const QModelIndex &)> m_clickable;
    std::function<bool(const QModelIndex &)> m_openable;
    std::function<void(const QModelIndex &)> m_open;
};

// A capsule badge (label, symbol, colour) computed per cell; leading-aligned.
class BadgeDelegate : public FunctionDelegate {
    Q_OBJECT
public:
    using BadgeFor = std::function<std::optional<tablepaint::CapsuleBadge>(const QModelIndex &)>;
    explicit BadgeDelegate(BadgeFor badgeFor, QObject *parent = nullptr);
};

// The selection checkbox of a row, from Qt::CheckStateRole; a click anywhere in the cell toggles
// (Space on its row, and Return and a screen reader's press in a table that opens its cells by keyboard:
// tablewiring::openCellsByKeyboard).
class CheckboxDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index) override;
signals:
    void toggled(const QModelIndex &index);
};

// A 48 × 18 sparkline of the values in `valuesRole` (QVariantList of int or invalid) on the weekly
// 0-100 scale of popularity; clickable, with a tooltip, when at least two weeks carry a value.
// `setFitted` draws counts without a fixed scale instead: the line fitted to the series' own range.
class SparklineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    SparklineDelegate(int valuesRole, QString helpText, QObject *parent = nullptr);
    static QList<std::optional<int>> valuesOf(const QVariant &v);
    // Where the sparkline sits in a cell (leading, vertically centred), given its x offset.
    static QRect sparkRect(const QRect &cell, int x);
    // Draws the series as WebSparkline does, in a box of `size` (narrowed to the cell): scaled
    // from its smallest to its largest value, green when it ends at or above where it began (a
    // higher value is better), red otherwise, over at least `minimumSpan`. The apps roster's
    // top-10 counts need this: on the 0-100 scale a count of a few keywords draws as a flat line.
    void setFitted(QSize size, double minimumSpan = 0)
    {
        m_fitted = size;
        m_minimumSpan = minimumSpan;
    }
    void setXOffset(std::function<int(const QModelIndex &, const QRect &cell)> offset) { m_offset = std::move(offset); }
    void setHoveredIndex(const QModelIndex &index) { m_hovered = index; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index) override;
    // Paints the sparkline into a cell at an x offset (used by composite cells).
    void paintAt(QPainter &p, const QRect &cell, int x, const QModelIndex &index, bool hovered) const;
    bool hitTest(const QRect &cell, const QPoint &pos, const QModelIndex &index) const;

signals:
    void activated(const QModelIndex &index);

private:
    int m_role;
    QString m_help;
    std::function<int(const QModelIndex &, const QRect &)> m_offset;
    QPersistentModelIndex m_hovered;
    std::optional<QSize> m_fitted;
    double m_minimumSpan = 0;
    QRect boxOf(const QRect &cell, int x) const;
};

// Shows pulsing skeleton bars in place of a column's content while the row is pending
// (tableroles::RowPendingRole), and the inner delegate otherwise.
class SkeletonDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `barWidth` inside a cell; the view is repainted while bars pulse.
    SkeletonDelegate(QAbstractItemDelegate *inner, int barWidth, QAbstractItemView *view, QObject *parent = nullptr);
    QAbstractItemDelegate *inner() const { return m_inner; }
    void setBarWidth(int width) { m_barWidth = width; }
    // Pending rows that carry tableroles::RowNoteRole show no bars.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index) override;
    // The help of the delegate inside (none while the row is pending), or the cell's tooltip role
    // when that delegate has no help of its own; shown plainly.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index) override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The current pulse opacity (0.9 -> 0.45 -> 0.9 over 1.8 s) shared by every skeleton.
    static qreal pulseOpacity();

private:
    bool isPending(const QModelIndex &index) const;
    QPointer<QAbstractItemDelegate> m_inner;
    int m_barWidth;
    QPointer<QAbstractItemView> m_view;
    QVariantAnimation *m_pulse;
    mutable QElapsedTimer m_lastPainted;
};
