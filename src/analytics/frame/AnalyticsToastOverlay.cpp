#include "analytics/frame/AnalyticsToastOverlay.h"

#include "analytics/data/AnalyticsToasts.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/ThemedLabel.h"

#include <QAccessible>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QWindow>

namespace {
constexpr int kToastShadow = 12;   // room for the shadow around the card
constexpr int kToastMaxWidth = 420;
constexpr int kToastPadX = 14;
constexpr int kToastPadY = 10;
constexpr int kToastIcon = 14;
} // namespace

// ---- the toast ------------------------------------------------------------------------------------------

AnalyticsToastView::AnalyticsToastView(QString message, std::function<void()> dismiss, QWidget *parent)
    : QWidget(parent), m_message(std::move(message)), m_dismiss(std::move(dismiss))
{
    m_text = new ThemedLabel(m_message, appFont(13), Theme::Role::textPrimary, 1.0, this);
    m_text->setWordWrap(true);
    setAccessibleName(m_message);
    kit::setAccessibleRole(this, QAccessible::StaticText);
    setCursor(Qt::PointingHandCursor);
    kit::followTheme(this);
}

QSize AnalyticsToastView::sizeFor(int available) const
{
    const QFontMetrics fm(m_text->font());
    const int chrome = 2 * kToastPadX + kToastIcon + 8;
    const int natural = chrome + fm.horizontalAdvance(m_message) + 2;
    const int cardWidth = std::min({natural, kToastMaxWidth, std::max(chrome + 40, available - 2 * kToastShadow)});
    const int textWidth = cardWidth - chrome;
    const QRect bounds = fm.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, m_message);
    const int lines = std::clamp((bounds.height() + fm.lineSpacing() - 1) / fm.lineSpacing(), 1, 3);
    const int textHeight = lines * fm.lineSpacing();
    return {cardWidth + 2 * kToastShadow, textHeight + 2 * kToastPadY + 2 * kToastShadow};
}

void AnalyticsToastView::dismiss()
{
    if (m_dismiss)
        m_dismiss();
}

void AnalyticsToastView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().adjusted(kToastShadow, kToastShadow, -kToastShadow, -kToastShadow).contains(event->pos()))
        dismiss();
}

void AnalyticsToastView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kToastShadow, kToastShadow, -kToastShadow, -kToastShadow);
    // Shadow: black at 12 %, about 12 points of blur, 4 points down.
    p.setPen(Qt::NoPen);
    for (int i = 10; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, int(0.12 * 255 * (11 - i) / 55.0)));
        p.drawPath(kit::roundedRect(card.translated(0, 4).adjusted(-i, -i, i, i), 10 + i));
    }
    kit::paintChrome(p, card, 10, Theme::cardBackground(), Theme::hairline());
    const QRectF icon(card.left() + kToastPadX, card.center().y() - kToastIcon / 2.0, kToastIcon, kToastIcon);
    paintSymbol(p, icon, QStringLiteral("checkmark.circle.fill"), Theme::textPrimary());
    const int textLeft = int(card.left()) + kToastPadX + kToastIcon + 8;
    m_text->setGeometry(textLeft, int(card.top()) + kToastPadY, int(card.right()) - kToastPadX - textLeft,
                        int(card.height()) - 2 * kToastPadY);
}

// ---- the overlay ---------------------------------------------------------------------------------------

AnalyticsToastOverlay::AnalyticsToastOverlay(AnalyticsToasts &toasts, QWidget *screenArea)
    : QWidget(screenArea), m_toasts(toasts), m_area(screenArea)
{
    setObjectName(QStringLiteral("analyticsToastOverlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    screenArea->installEventFilter(this);
    setGeometry(screenArea->rect());
    connect(&m_toasts, &AnalyticsToasts::changed, this, &AnalyticsToastOverlay::sync);
    hide();
    sync();
}

std::optional<quintptr> AnalyticsToastOverlay::windowNumber() const
{
    if (QWidget *w = window(); w && w != this)
        return quintptr(w);
    return std::nullopt;
}

void AnalyticsToastOverlay::sync()
{
    const std::optional<AnalyticsToasts::Toast> &t = m_toasts.current();
    const bool visible = t && (!t->window || (windowNumber() && *t->window == *windowNumber()));
    if (!visible) {
        delete m_view;
        m_shownId = 0;
        hide();
        return;
    }
    if (m_view && m_shownId == t->id)
        return;
    // A newer toast is a new view, even with the same message.
    delete m_view;
    m_shownId = t->id;
    QPointer<AnalyticsToasts> toasts(&m_toasts);
    m_view = new AnalyticsToastView(t->message, [toasts] {
        if (toasts)
            toasts->dismiss();
    }, this);
    show();
    raise();
    place();
    m_view->show();
    // Slide in from the bottom edge.
    const QPoint end = m_view->pos();
    auto *slide = new QPropertyAnimation(m_view, "pos", m_view);
    slide->setDuration(kit::motionDuration(200));
    slide->setEasingCurve(kit::easeOut());
    slide->setStartValue(end + QPoint(0, m_view->height() / 2));
    slide->setEndValue(end);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    QAccessibleEvent announce(m_view, QAccessible::Alert);
    QAccessible::updateAccessibility(&announce);
}

void AnalyticsToastOverlay::place()
{
    if (!m_area)
        return;
    setGeometry(m_area->rect());
    if (!m_view) {
        clearMask();
        return;
    }
    const QSize s = m_view->sizeFor(width() - 40);
    // 20 points from the bottom trailing corner (the card's shadow lies within the padding).
    m_view->setGeometry(width() - 20 + 12 - s.width(), height() - 20 + 12 - s.height(), s.width(), s.height());
    // Only the toast takes clicks; everything else reaches the screen below.
    setMask(QRegion(m_view->geometry()));
}

bool AnalyticsToastOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        place();
        if (isVisible())
            raise();
    }
    if (watched == m_area && event->type() == QEvent::ParentChange)
        sync();
    return QWidget::eventFilter(watched, event);
}

// ---- window visibility ------------------------------------------------------------------------------------

AnalyticsWindowVisibilityReader::AnalyticsWindowVisibilityReader(QWidget *widget, std::function<void(bool)> change)
    : QObject(widget), m_widget(widget), m_change(std::move(change))
{
    widget->installEventFilter(this);
    m_connections << connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { report(); });
    attach();
    report();
}

bool AnalyticsWindowVisibilityReader::isVisible(const QWidget *widget)
{
    if (!widget)
        return false;
    const QWidget *top = widget->window();
    if (!top || !top->isVisible() || top->isMinimized())
        return false;
    if (QGuiApplication::applicationState() == Qt::ApplicationHidden)
        return false;
    if (const QWindow *handle = top->windowHandle())
        return handle->visibility() != QWindow::Hidden && handle->visibility() != QWindow::Minimized;
    return true;
}

void AnalyticsWindowVisibilityReader::attach()
{
    QWindow *handle = m_widget && m_widget->window() ? m_widget->window()->windowHandle() : nullptr;
    if (handle == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = handle;
    if (m_window) {
        m_window->installEventFilter(this);
        connect(m_window, &QWindow::visibilityChanged, this, [this] { report(); });
    }
}

void AnalyticsWindowVisibilityReader::report()
{
    const bool visible = isVisible(m_widget);
    if (m_reported && *m_reported == visible)
        return;
    m_reported = visible;
    if (m_change)
        m_change(visible);
}

bool AnalyticsWindowVisibilityReader::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
        if (watched == m_widget)
            attach();
        report();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

#include "moc_AnalyticsToastOverlay.cpp"
