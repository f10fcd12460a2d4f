#include "ui/controls/FocusRing.h"

#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include <optional>

namespace {

// The ring, laid over the frame and whatever stands in it (an editor may reach the frame's edge);
// clicks pass through it, and it shows only while the editor holds the keyboard's focus.
class FocusRing : public QWidget {
public:
    FocusRing(QWidget *frame, QWidget *editor, qreal radius) : QWidget(frame), m_frame(frame), m_editor(editor), m_radius(radius)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
        frame->installEventFilter(this);
        if (editor != frame)
            editor->installEventFilter(this);
        kit::followTheme(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A frame being destroyed still sends its events after its own part is gone: nothing of
        // it is asked then.
        if (!m_editor || !m_frame || !qobject_cast<QWidget *>(watched))
            return false;
        switch (event->type()) {
        case QEvent::FocusIn:
            if (watched == m_editor) {
                m_keyboard = kit::focusRingVisible(static_cast<QFocusEvent *>(event)->reason(), m_keyboard);
                place();
            }
            break;
        case QEvent::FocusOut:
            if (watched == m_editor)
                setVisible(false);
            break;
        case QEvent::Resize:
            if (watched == m_frame)
                place();
            break;
        default:
            break;
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        kit::strokeInside(painter, QRectF(rect()), m_radius, kit::focusRingColor(), 2);
    }

private:
    void place()
    {
        setGeometry(m_frame->rect());
        setVisible(m_keyboard && m_editor->hasFocus());
        raise();
    }

    QPointer<QWidget> m_frame;
    QPointer<QWidget> m_editor;
    qreal m_radius;
    bool m_keyboard = false;
};

} // namespace

namespace kit {

void ringFocusOf(QWidget *frame, QWidget *editor, qreal radius)
{
    new FocusRing(frame, editor, radius);
}

} // namespace kit

// ---- the ring from outside ----------------------------------------------------------------------

namespace {

constexpr qreal kRingWidth = 2;

class RingSpec;

// The one ring on the screen (one control holds the focus at a time). A focus frame, which a
// screen reader's tree leaves out, as it leaves out the toolkit's own; it is laid into the nearest
// widget round the control that holds the whole ring (never past the page of a scroll area, which
// clips what scrolls in it), above what stands there, and follows every widget between as it moves.
class OutsideRing : public QFocusFrame {
public:
    static OutsideRing *shared(bool make)
    {
        static QPointer<OutsideRing> ring;
        if (!ring && make)
            ring = new OutsideRing;
        return ring;
    }

    const RingSpec *owner() const { return m_owner; }
    void attach(RingSpec *spec);
    void detach(const RingSpec *spec);
    // Places the ring round its owner again (its shape, or where it stands, changed).
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ParentChange:
            // The widgets round the control are others now.
            watchChain(nullptr, nullptr);
            if (m_owner)
                place();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (m_owner && qobject_cast<QWidget *>(watched))
                place();
            break;
        default:
            break;
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override;

private:
    OutsideRing() : QFocusFrame(nullptr)
    {
        setObjectName(QStringLiteral("focusRingOutside"));
        setAttribute(Qt::WA_TranslucentBackground);
        kit::followTheme(this);
    }
    // Watches `control` and the widgets round it up to (not with) `host`; none when null.
    void watchChain(QWidget *control, QWidget *host);

    QPointer<RingSpec> m_owner;
    QList<QPointer<QWidget>> m_watched;
    QRectF m_drawn; // the ring's outer edge, in the ring's coordinates
};

// What a ringed control asked for: its radius, its shape, its colour, and whether the focus it
// holds came from the keyboard. It watches the control's focus.
class RingSpec : public QObject {
public:
    RingSpec(QWidget *control, qreal radius, std::function<QColor()> color, qreal gap)
        : QObject(control), m_control(control), m_radius(radius), m_color(std::move(color)), m_gap(gap)
    {
        setObjectName(QStringLiteral("qmRingFromOutside"));
        control->installEventFilter(this);
    }
    ~RingSpec() override
    {
        if (OutsideRing *ring = OutsideRing::shared(false))
            ring->detach(this);
    }

    QWidget *control() const { return m_control; }
    QColor color() const { return m_color ? m_color() : kit::focusRingColor(); }
    qreal radius() const { return m_radius; }
    // How far the ring's outer edge stands from the shape.
    qreal reach() const { return m_gap + kRingWidth; }
    // The control's part the ring goes round, in the control's coordinates (empty: none).
    QRectF shape() const
    {
        if (!m_control)
            return {};
        return m_shape ? *m_shape : QRectF(m_control->rect());
    }
    bool wanted() const
    {
        return m_control && m_keyboard && m_control->hasFocus() && m_control->isVisible() && !shape().isEmpty();
    }

    // A subclass of a ringed control sets its own radius and colour.
    void setLook(qreal radius, std::function<QColor()> color, qreal gap)
    {
        m_radius = radius;
        m_color = std::move(color);
        m_gap = gap;
        refresh();
    }

    void setShape(const QRectF &shape, qreal radius)
    {
        if (m_shape && *m_shape == shape && m_radius == radius)
            return;
        m_shape = shape;
        m_radius = radius;
        // Asked from the control's own paint: the ring moves once that paint is over.
        if (m_control->paintingActive()) {
            if (!m_queued) {
                m_queued = true;
                QMetaObject::invokeMethod(this, [this] {
                    m_queued = false;
                    refresh();
                }, Qt::QueuedConnection);
            }
            return;
        }
        refresh();
    }

    void refresh()
    {
        OutsideRing *ring = OutsideRing::shared(wanted());
        if (!ring)
            return;
        if (wanted())
            ring->attach(this);
        else
            ring->detach(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_control)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn:
            m_keyboard = kit::focusRingVisible(static_cast<QFocusEvent *>(event)->reason(), m_keyboard);
            refresh();
            break;
        case QEvent::FocusOut:
            if (OutsideRing *ring = OutsideRing::shared(false))
                ring->detach(this);
            break;
        case QEvent::Show:
            refresh();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QPointer<QWidget> m_control;
    qreal m_radius;
    std::function<QColor()> m_color;
    qreal m_gap;
    std::optional<QRectF> m_shape;
    bool m_keyboard = false;
    bool m_queued = false;
};

void OutsideRing::attach(RingSpec *spec)
{
    if (m_owner != spec) {
        m_owner = spec;
        watchChain(nullptr, nullptr);
    }
    place();
}

void OutsideRing::detach(const RingSpec *spec)
{
    if (m_owner != spec)
        return;
    m_owner = nullptr;
    watchChain(nullptr, nullptr);
    hide();
}

void OutsideRing::watchChain(QWidget *control, QWidget *host)
{
    for (const QPointer<QWidget> &w : std::as_const(m_watched))
        if (w)
            w->removeEventFilter(this);
    m_watched.clear();
    for (QWidget *w = control; w && w != host; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched << w;
    }
}

void OutsideRing::place()
{
    QWidget *control = m_owner ? m_owner->control() : nullptr;
    if (!control || control->isWindow() || !control->parentWidget()) {
        hide();
        return;
    }
    // Every widget round the control up to its window: a page that scrolls moves the control
    // (and the part of the page the ring shows in) without moving the widget the ring lies in,
    // and a control that comes into sight brings its ring.
    if (m_watched.isEmpty() || m_watched.first() != control)
        watchChain(control, control->window());
    if (!m_owner->wanted()) {
        hide();
        return;
    }
    const qreal reach = m_owner->reach();
    QRectF outer = m_owner->shape().adjusted(-reach, -reach, reach, reach);
    // Along a way a page scrolls, the ring shows only within the page, as the control does; a
    // page that does not scroll that way (a row of chips that scrolls sideways, no taller than
    // its chips) leaves the ring free to stand beyond it.
    QRectF seen(QPointF(-1e6, -1e6), QPointF(1e6, 1e6));
    for (QWidget *up = control->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        auto *scroll = qobject_cast<QAbstractScrollArea *>(up->parentWidget());
        if (!scroll || scroll->viewport() != up)
            continue;
        const QRectF page(QPointF(control->mapFrom(up, QPoint(0, 0))), QSizeF(up->size()));
        if (scroll->horizontalScrollBar()->maximum() > 0)
            seen.setLeft(std::max(seen.left(), page.left())), seen.setRight(std::min(seen.right(), page.right()));
        if (scroll->verticalScrollBar()->maximum() > 0)
            seen.setTop(std::max(seen.top(), page.top())), seen.setBottom(std::min(seen.bottom(), page.bottom()));
    }
    const QRect box = (outer & seen).toAlignedRect();
    if (box.isEmpty()) {
        hide();
        return;
    }
    // Laid into the nearest widget round the control that holds all of it.
    QWidget *host = control->parentWidget();
    while (!host->isWindow() && host->parentWidget()) {
        if (host->rect().contains(QRect(control->mapTo(host, box.topLeft()), box.size())))
            break;
        host = host->parentWidget();
    }
    // A control at the very edge of its window (a row as wide as a popup list) is ringed just
    // inside the edge there.
    const QRectF inHost = QRectF(host->rect()).translated(-QPointF(control->mapTo(host, QPoint(0, 0))));
    if (host->isWindow())
        outer &= inHost;
    const QRect shown = box & inHost.toAlignedRect();
    if (parentWidget() != host)
        setParent(host);
    m_drawn = outer.translated(-QPointF(shown.topLeft()));
    setGeometry(QRect(control->mapTo(host, shown.topLeft()), shown.size()));
    raise();
    show();
    update();
}

void OutsideRing::paintEvent(QPaintEvent *)
{
    if (!m_owner)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    kit::strokeInside(painter, m_drawn, m_owner->radius() + m_owner->reach(), m_owner->color(), kRingWidth);
}

RingSpec *specOf(const QWidget *control)
{
    return control ? control->findChild<RingSpec *>(QStringLiteral("qmRingFromOutside"), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

namespace kit {

void ringFromOutside(QWidget *control, qreal radius, std::function<QColor()> color, qreal gap)
{
    if (!control)
        return;
    if (RingSpec *spec = specOf(control))
        spec->setLook(radius, std::move(color), gap);
    else
        new RingSpec(control, radius, std::move(color), gap);
}

void setRingShape(QWidget *control, const QRectF &shape, qreal radius)
{
    if (RingSpec *spec = specOf(control))
        spec->setShape(shape, radius);
}

bool showsRingFromOutside(const QWidget *control)
{
    const RingSpec *spec = specOf(control);
    const OutsideRing *ring = OutsideRing::shared(false);
    return spec && ring && ring->owner() == spec && ring->isVisible();
}

} // namespace kit
