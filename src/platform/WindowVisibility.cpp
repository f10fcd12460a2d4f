/*
 * Combines window events, the window's visibility signal and the application state into one
 * visible-or-not value. Each source leads to evaluate(), which recomputes the answer from scratch
 * and emits only when it differs from the stored one.
 */
#include "platform/WindowVisibility.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>

WindowVisibility::WindowVisibility(QObject *parent) : QObject(parent)
{
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this] { evaluate(); });
}

void WindowVisibility::setWindow(QWindow *window)
{
    // The guarded pointer becomes null when the window is destroyed, so a later setWindow(nullptr)
    // lands here and must still evaluate to report the loss.
    if (window == m_window) {
        evaluate();
        return;
    }
    if (m_window) {
        m_window->removeEventFilter(this);
        disconnect(m_visibilityConnection);
    }
    m_window = window;
    if (m_window) {
        m_window->installEventFilter(this);
        m_visibilityConnection = connect(m_window, &QWindow::visibilityChanged, this, [this] { evaluate(); });
    }
    evaluate();
}

bool WindowVisibility::windowIsVisible(const QWindow *window)
{
    if (!window || !window->isVisible() || !window->isExposed())
        return false;
    if (window->visibility() == QWindow::Minimized || window->visibility() == QWindow::Hidden)
        return false;
    const Qt::ApplicationState state = QGuiApplication::applicationState();
    // An inactive application, one without focus, still counts as visible.
    return state != Qt::ApplicationHidden && state != Qt::ApplicationSuspended;
}

bool WindowVisibility::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Expose:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            // The window's own state settles after the event is delivered.
            QTimer::singleShot(0, this, [this] { evaluate(); });
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowVisibility::evaluate()
{
    const bool visible = windowIsVisible(m_window);
    // The stored value starts empty, which equals neither true nor false, so the first evaluation
    // emits even when the answer is false.
    if (m_visible == visible)
        return;
    m_visible = visible;
    emit changed(visible);
}
