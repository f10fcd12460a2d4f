#include "analytics/data/AnalyticsToasts.h"

#include "service/AuthStore.h"

#include <QApplication>
#include <QWidget>

AnalyticsToasts::AnalyticsToasts(QObject *parent) : QObject(parent)
{
    m_dismissal.setSingleShot(true);
    connect(&m_dismissal, &QTimer::timeout, this, [this] {
        if (m_current) {
            m_current.reset();
            emit changed();
        }
    });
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
    m_dismissal.start(durationMs);
    emit changed();
}

void AnalyticsToasts::dismiss()
{
    m_dismissal.stop();
    if (m_current) {
        m_current.reset();
        emit changed();
    }
}

#include "moc_AnalyticsToasts.cpp"
