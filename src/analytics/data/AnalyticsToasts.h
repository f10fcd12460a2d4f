#pragma once
// The one toast of the analytics pages: a short message shown for three seconds in the window
// where the action happened. One shared holder for the process; signing out dismisses it.
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class AnalyticsToasts : public QObject {
    Q_OBJECT
public:
    struct Toast {
        qint64 id = 0;
        QString message;
        std::optional<quintptr> window;  // the window that was active when it was shown
        bool operator==(const Toast &) const = default;
    };

    explicit AnalyticsToasts(QObject *parent = nullptr);
    // Joins sign-out at ResetOrder::analyticsToasts.
    static AnalyticsToasts &shared();

    const std::optional<Toast> &current() const { return m_current; }
    // Trims the message; nothing happens for an empty one. A newer toast replaces the one shown
    // and stays its full time.
    void show(const QString &message);
    void dismiss();

    int durationMs = 3000;
    // The active window when a toast is shown (the shared holder asks the application).
    std::function<std::optional<quintptr>()> activeWindow;

signals:
    void changed();

private:
    std::optional<Toast> m_current;
    qint64 m_shown = 0;
};
