#pragma once
// Waits on what a screen does after a change instead of on the clock: the events the change
// posted (palette and style changes, layout requests, zero-time timers) and the animations it
// started (entrances, fades, scrolls). Neither depends on how busy the machine is.
#include "ui/lux/LuxFrame.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>

namespace testsupport {

// Delivers the events that are waiting, and those that delivering them posts in turn.
inline void deliverPostedEvents()
{
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// True once no finite animation under `root` runs and every entrance shown under it has played.
inline bool animationsDone(const QWidget *root)
{
    for (const QAbstractAnimation *a : root->findChildren<QAbstractAnimation *>())
        if (a->state() == QAbstractAnimation::Running && a->loopCount() >= 0)
            return false;
    QList<const LuxEntrance *> entrances;
    for (const LuxEntrance *e : root->findChildren<LuxEntrance *>())
        entrances.append(e);
    if (const auto *self = qobject_cast<const LuxEntrance *>(root))
        entrances.append(self);
    for (const LuxEntrance *e : entrances)
        if (e->isVisible() && e->progress() < 1)
            return false;
    return true;
}

// Delivers the waiting events, then waits until the animations under `root` are done.
inline bool waitForAnimations(const QWidget *root, int timeoutMs = 10000)
{
    deliverPostedEvents();
    const bool done = QTest::qWaitFor([root] { return animationsDone(root); }, timeoutMs);
    deliverPostedEvents();
    return done;
}

// Waits until `widget`'s window is exposed; a window that never is fails the running test (for
// fixtures and helpers that can't return early).
inline bool expectExposed(QWidget *widget)
{
    return QTest::qVerify(QTest::qWaitForWindowExposed(widget), "QTest::qWaitForWindowExposed(widget)", "the window was not shown", __FILE__, __LINE__);
}

} // namespace testsupport
