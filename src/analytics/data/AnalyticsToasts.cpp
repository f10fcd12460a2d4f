/*
 * Keeps at most one toast and signals each change of it. show() puts in a new one and starts its
 * timer; the timer, dismiss() or the sign-out reset empties the holder again, and readers learn of
 * it through changed() and current().
 */
#include "analytics/data/AnalyticsToasts.h"

#include "service/AuthStore.h"
#include "service/TimerClock.h"

#include <QApplication>
#include <QWidget>

AnalyticsToasts::AnalyticsToasts(QObject *parent) : QObject(parent)
{
    activeWindow = []() -> std::optional<quintptr> {
        if (QWidget *w = QApplication::activeWindow())
            return quintptr(w);
        return std::nullopt;
    };
}

AnalyticsToasts &AnalyticsToasts::shared()
{
    static AnalyticsToasts *toasts = [] {
        auto *t = new AnalyticsToasts;
        AuthStore::shared().registerReset(AuthStore::ResetOrder::analyticsToasts, [t] { t->dismiss(); }, t);
        return t;
    }();
    return *toasts;
}

void AnalyticsToasts::show(const QString &message)
{
    const QString text = message.trimmed();
    if (text.isEmpty())
        return;
    ++m_shown;
    m_current = Toast{m_shown, text, activeWindow ? activeWindow() : std::nullopt};
    // Each toast ends its own time; one that a newer toast replaced ends nothing.
    const qint64 id = m_shown;
    // With two toasts one second apart, the timer of id 1 fires at three seconds, finds id 2 and
    // leaves it; the second goes at four.
    timerclock::singleShot(std::chrono::milliseconds(durationMs), this, [this, id] {
        if (m_current && m_current->id == id) {
            m_current.reset();
            emit changed();
        }
    });
    emit changed();
}

void AnalyticsToasts::dismiss()
{
    if (m_current) {
        m_current.reset();
        emit changed();
    }
}

#include "moc_AnalyticsToasts.cpp"
