#pragma once
// Whether a window can be seen: it exists, is shown and not minimised, is exposed, and the
// application is not hidden or suspended. Reports the first value once known and every change.
// X11 and Wayland keep a covered window exposed, so a window hidden behind others still counts
// as visible there.
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <optional>

class WindowVisibility : public QObject {
    Q_OBJECT
public:
    explicit WindowVisibility(QObject *parent = nullptr);
    // Follows `window` from now on (nothing: no window, not visible).
    void setWindow(QWindow *window);
    QWindow *window() const { return m_window; }
    bool isVisible() const { return m_visible.value_or(false); }

    static bool windowIsVisible(const QWindow *window);

signals:
    void changed(bool visible);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void evaluate();
    QPointer<QWindow> m_window;
    std::optional<bool> m_visible;
    QMetaObject::Connection m_visibilityConnection;
};
