#pragma once
// The analytics toast on screen: `AnalyticsToastOverlay` lies over a window's screen area and
// shows the shared toast (when it belongs to that window, or to none) in the bottom trailing
// corner; `AnalyticsToastView` is the toast itself (check mark and up to three lines, a tap
// dismisses it); `AnalyticsWindowVisibilityReader` tells whether a widget's window can be seen
// at all (not minimised, exposed, application not hidden).
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AnalyticsToasts;
class QLabel;
class QWindow;

class AnalyticsToastView : public QWidget {
    Q_OBJECT
public:
    AnalyticsToastView(QString message, std::function<void()> dismiss, QWidget *parent = nullptr);
    QString message() const { return m_message; }
    // The toast's size in an area `available` wide: its natural one-line size when that fits
    // (at most 420), else 420 wide with the text wrapped to at most three lines.
    QSize sizeFor(int available) const;
    // Runs the dismissal (a tap, or the accessibility action "Dismiss").
    void dismiss();
    Q_INVOKABLE void accessibleAction(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_message;
    std::function<void()> m_dismiss;
    QLabel *m_text;
};

class AnalyticsToastOverlay : public QWidget {
    Q_OBJECT
public:
    // Sizes itself to `screenArea` and follows it; lets every click through outside the toast.
    AnalyticsToastOverlay(AnalyticsToasts &toasts, QWidget *screenArea);
    // The toast this overlay shows now, if any (its window's, or one bound to no window).
    AnalyticsToastView *toastView() const { return m_view; }
    // The toast on its way out, while it fades away.
    AnalyticsToastView *leavingView() const { return m_leaving; }
    // The window this overlay sits in, as the toast store names windows.
    std::optional<quintptr> windowNumber() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();
    void place();
    // The shown toast, if any, leaves with its animation.
    void leave();
    void animate(AnalyticsToastView *view, bool entering);
    AnalyticsToasts &m_toasts;
    QPointer<QWidget> m_area;
    QPointer<AnalyticsToastView> m_view;
    QPointer<AnalyticsToastView> m_leaving;
    qint64 m_shownId = 0;
};

// Calls `change` once when placed and then whenever its widget's window turns visible or not.
class AnalyticsWindowVisibilityReader : public QObject {
    Q_OBJECT
public:
    AnalyticsWindowVisibilityReader(QWidget *widget, std::function<void(bool)> change);
    std::optional<bool> reported() const { return m_reported; }
    // Reads the state again and reports a change (the platform's notifications call this).
    void report();
    // The rule: a window that exists, is exposed or shown, is not minimised, and the application
    // is not hidden.
    static bool isVisible(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attach();
    QPointer<QWidget> m_widget;
    QPointer<QWindow> m_window;
    std::function<void(bool)> m_change;
    std::optional<bool> m_reported;
    QList<QMetaObject::Connection> m_connections;
};
