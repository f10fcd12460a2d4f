#include "support/RingReading.h"

#include "ui/Theme.h"

#include <QAbstractScrollArea>
#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace testsupport {

RingReading readRing(const QImage &absent, const QImage &plain, const QImage &focused, const QRect &control, const QRect &part)
{
    RingReading out;
    // Round the control: what its focus changes further off (the rows under a table's captions)
    // is no part of its ring.
    const QRect near = control.adjusted(-8, -8, 8, 8).intersected(plain.rect());
    for (int y = near.top(); y <= near.bottom(); ++y) {
        for (int x = near.left(); x <= near.right(); ++x) {
            const QColor a = plain.pixelColor(x, y);
            const QColor b = focused.pixelColor(x, y);
            // What the control draws itself: its fill, its border, its letters.
            const bool own = control.contains(x, y) && Theme::contrastRatio(a, absent.pixelColor(x, y)) >= 1.1;
            if (own && part.contains(x, y))
                out.drawn |= QRect(x, y, 1, 1);
            if (a == b)
                continue;
            out.changed |= QRect(x, y, 1, 1);
            if (Theme::contrastRatio(a, b) >= 3.0)
                ++out.strong;
            if (own && Theme::contrastRatio(a, b) >= 1.5) {
                if (out.overdrawn == 0)
                    out.firstOverdrawn = QPoint(x, y);
                ++out.overdrawn;
            }
        }
    }
    // A control that draws nothing itself (a button laid over a line its card draws) is ringed
    // round its rectangle.
    if (out.drawn.isEmpty())
        out.drawn = part & control;
    out.perimeter = 2 * (out.drawn.width() + out.drawn.height());
    return out;
}

QImage withoutControl(QWidget *window, QWidget *control, const QRect &area)
{
    // A scroll area (a table's header) draws on its page, which an effect on the area does not reach.
    auto *scroll = qobject_cast<QAbstractScrollArea *>(control);
    QWidget *drawing = scroll ? scroll->viewport() : control;
    // A control that fades itself has its own effect, which is turned down and back (another
    // kind of effect leaves the control unjudged).
    if (QGraphicsEffect *own = drawing->graphicsEffect()) {
        auto *fade = qobject_cast<QGraphicsOpacityEffect *>(own);
        if (!fade)
            return {};
        const bool enabled = fade->isEnabled();
        const qreal opacity = fade->opacity();
        fade->setEnabled(true);
        fade->setOpacity(0);
        const QImage shot = window->grab(area).toImage();
        fade->setOpacity(opacity);
        fade->setEnabled(enabled);
        return shot;
    }
    auto *gone = new QGraphicsOpacityEffect(drawing);
    gone->setOpacity(0);
    drawing->setGraphicsEffect(gone);
    const QImage shot = window->grab(area).toImage();
    drawing->setGraphicsEffect(nullptr);
    return shot;
}

QString ringFault(const RingReading &ring, const QRect &shown, bool judgeRound, bool judgeCover)
{
    const auto box = [](const QRect &r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); };
    if (ring.drawn.isEmpty())
        return QStringLiteral("shows nothing");
    if (!ring.changed.isValid())
        return QStringLiteral("draws no focus round itself");
    if (judgeRound && !ring.changed.contains(ring.drawn.adjusted(-1, -1, 1, 1).intersected(shown)))
        return QStringLiteral("the ring (%1) does not stand all round what it draws (%2)").arg(box(ring.changed), box(ring.drawn));
    // A ring two points wide all round has about twice that perimeter in pixels that changed
    // strongly; a faded ring, or one in a colour close to the fill, has next to none.
    if (judgeRound && ring.strong < ring.perimeter)
        return QStringLiteral("its ring has %1 pixels at 3:1 round a perimeter of %2 (%3)").arg(ring.strong).arg(ring.perimeter).arg(box(ring.drawn));
    if (judgeCover && ring.overdrawn > 0)
        return QStringLiteral("its focus recolours %1 pixels it draws itself (the first at %2,%3 of %4): the ring lies over its fill or its letters")
            .arg(ring.overdrawn).arg(ring.firstOverdrawn.x()).arg(ring.firstOverdrawn.y()).arg(box(ring.drawn));
    return {};
}

} // namespace testsupport
