#pragma once
// A widget shown under a resting pointer is entered before its layout has placed it (a row of
// results built while the pointer stands over where the row first lands), and the layout then
// moves it away without a leave. No control shows a hover without the pointer over it: from its
// enterEvent, a control asks for `leave` to be called once the layouts have run, unless the
// pointer of that enter is still over it.
#include <QCoreApplication>
#include <QEnterEvent>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace kit {

inline void confirmHoverOncePlaced(QWidget *widget, const QEnterEvent *event, std::function<void()> leave)
{
    const QPoint pointer = event->globalPosition().toPoint();
    QTimer::singleShot(0, widget, [widget, pointer, leave = std::move(leave)] {
        if (!widget->rect().contains(widget->mapFromGlobal(pointer)))
            leave();
    });
}

// The same for a control whose leaveEvent forgets its hover: it is sent a leave.
inline void confirmHoverOncePlaced(QWidget *widget, const QEnterEvent *event)
{
    confirmHoverOncePlaced(widget, event, [widget] {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    });
}

} // namespace kit
