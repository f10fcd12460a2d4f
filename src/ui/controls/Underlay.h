#pragma once
// Soft shadows, glows and rings that reach past a control's edge without taking layout space.
// An Underlay is a mouse-transparent sibling drawn just below its target, in the nearest ancestor
// that draws something of its own (plain container widgets are looked through), and it follows
// the target's geometry and visibility. The target calls update() on it when what it draws changes.
#include <QMarginsF>
#include <QPointer>
#include <QWidget>

#include <functional>

class Underlay : public QWidget {
    Q_OBJECT
public:
    // Draws the underlay; `target` is the target's rectangle in the painter's coordinates.
    using Painter = std::function<void(QPainter &painter, const QRectF &target)>;

    // Attaches an underlay to `target` (deleted with it). It reaches `overflow` past the target's edges.
    static Underlay *attach(QWidget *target, QMarginsF overflow, Painter paint);

    QWidget *target() const { return m_target; }
    // Fades and moves the underlay with its target (entrances, overlays that slide in).
    void setOpacity(qreal opacity);
    qreal opacity() const { return m_opacity; }
    void setOffset(QPointF offset);
    // Draws only the underlay for a target rectangle.
    void paintUnder(QPainter &painter, const QRectF &target) const;

    // The underlays of `ancestor` and of the widgets inside it.
    static QList<Underlay *> underlaysWithin(const QWidget *ancestor);

    // A soft shadow of a rounded rectangle: `color` blurred by `blurRadius`, moved by `offset`.
    static void paintRoundedShadow(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color,
                                   qreal blurRadius, QPointF offset);
    // A blurred filled circle (a halo) centred at `centre`.
    static void paintHalo(QPainter &painter, QPointF centre, qreal diameter, const QColor &color, qreal blurRadius);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    ~Underlay() override;

private:
    Underlay(QWidget *target, QMarginsF overflow, Painter paint);
    void rehost();
    void reposition();
    void unwatch();

    QPointer<QWidget> m_target;
    QMarginsF m_overflow;
    Painter m_paint;
    qreal m_opacity = 1.0;
    QPointF m_offset;
    QList<QPointer<QWidget>> m_watched;
    QWidget *m_stackAbove = nullptr;
};
