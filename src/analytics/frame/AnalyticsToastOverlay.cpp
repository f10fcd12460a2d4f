/*
 * Shows the current toast of an `AnalyticsToasts` over a screen area, and reports whether a
 * widget's window can be seen. The overlay covers the whole area but is masked to its toasts.
 * `sync` compares the model with the view on show, sends the old view off through `leave`, and
 * creates, places and animates the new one; a click on a toast goes back to the model, whose
 * `changed` signal leads to `sync` again. At most two views exist in the overlay's fields: the
 * current one and one on its way out. The visibility reader works on its own, through event
 * filters on the widget and its native window.
 */
#include "analytics/frame/AnalyticsToastOverlay.h"

#include "analytics/data/AnalyticsToasts.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/Retire.h"

#include <QAccessible>
#include <QEvent>
#include <QGuiApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QParallelAnimationGroup>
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
    kit::setAccessibleRole(this, QAccessible::StaticText);
    kit::setAccessibleActions(this, {QStringLiteral("Dismiss")});
    setAccessibleName(m_message);
    setCursor(Qt::PointingHandCursor);
    kit::followTheme(this);
}

// Returns the size with the shadow margin. `chrome` is 28 + 14 + 8 = 50, so a text 200 wide gives
// a card of 252, and with one line of 16 the view is 276 by 60. A text 900 wide is held at a card
// of 420, leaving 370 for wrapping. In a very narrow area the card still gets 90.
QSize AnalyticsToastView::sizeFor(int available) const
{
    const QFontMetrics fm(m_text->font());
    const int chrome = 2 * kToastPadX + kToastIcon + 8;
    const int natural = chrome + fm.horizontalAdvance(m_message) + 2;
    const int cardWidth = std::min({natural, kToastMaxWidth, std::max(chrome + 40, available - 2 * kToastShadow)});
    const int textWidth = cardWidth - chrome;
    const QRect bounds = fm.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, m_message);
    // The division rounds up: a height of 33 at a line spacing of 16 makes 3 lines. Longer text
    // gets no more than three lines of height.
    const int lines = std::clamp((bounds.height() + fm.lineSpacing() - 1) / fm.lineSpacing(), 1, 3);
    const int textHeight = lines * fm.lineSpacing();
    return {cardWidth + 2 * kToastShadow, textHeight + 2 * kToastPadY + 2 * kToastShadow};
}

void AnalyticsToastView::dismiss()
{
    if (m_dismiss)
        m_dismiss();
}

void AnalyticsToastView::accessibleAction(const QString &name)
{
    if (name == QLatin1String("Dismiss"))
        dismiss();
}

void AnalyticsToastView::mouseReleaseEvent(QMouseEvent *event)
{
    // The view is larger than the card it draws, so a click on the shadow margin is not a
    // dismissal.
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
    // Ten outlines are stacked, the widest and faintest first. The weights 1 to 10 add up to 55,
    // so together they come to about 12 % under the card: before the cut to whole numbers, i = 1
    // has alpha 5.56 and i = 10 has 0.56.
    for (int i = 10; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, int(0.12 * 255 * (11 - i) / 55.0)));
        p.drawPath(kit::roundedRect(card.translated(0, 4).adjusted(-i, -i, i, i), 10 + i));
    }
    kit::paintChrome(p, card, 10, Theme::cardBackground(), Theme::hairline());
    const QRectF icon(card.left() + kToastPadX, card.center().y() - kToastIcon / 2.0, kToastIcon, kToastIcon);
    paintSymbol(p, icon, QStringLiteral("checkmark.circle.fill"), Theme::textPrimary());
    // These offsets must match `chrome` in `sizeFor`, or the text wraps differently from how it
    // was measured. In a view 276 wide the text starts at 48 and is 264 - 14 - 48 = 202 wide, the
    // same as 252 - 50.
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
    // Picks up a toast that was already current before this overlay was connected.
    sync();
}

std::optional<quintptr> AnalyticsToastOverlay::windowNumber() const
{
    // The top-level widget's address serves as the window's number. An overlay that is itself
    // top-level has none, so toasts meant for one window don't show in it.
    if (QWidget *w = window(); w && w != this)
        return quintptr(w);
    return std::nullopt;
}

void AnalyticsToastOverlay::sync()
{
    const std::optional<AnalyticsToasts::Toast> &t = m_toasts.current();
    // A toast without a window shows in every overlay of these toasts; one with a window shows
    // where the numbers match.
    const bool visible = t && (!t->window || (windowNumber() && *t->window == *windowNumber()));
    if (!visible) {
        leave();
        // Forgetting the ID lets the same toast appear again if it becomes visible here later, for
        // example after the area moves to another window. While a view is still leaving, the
        // overlay stays up and the animation's end hides it.
        m_shownId = 0;
        if (!m_leaving)
            hide();
        place();
        return;
    }
    // `changed` for the toast already on show must not restart its animation.
    if (m_view && m_shownId == t->id)
        return;
    // A newer toast is a new view, even with the same message.
    leave();
    m_shownId = t->id;
    QPointer<AnalyticsToasts> toasts(&m_toasts);
    m_view = new AnalyticsToastView(t->message, [toasts] {
        if (toasts)
            toasts->dismiss();
    }, this);
    show();
    raise();
    // Placing comes before animating, because `animate` takes the view's current position as its
    // resting place and its height for the distance.
    place();
    m_view->show();
    // Moves in from the bottom edge while fading in.
    animate(m_view, true);
    QAccessibleEvent announce(m_view, QAccessible::Alert);
    QAccessible::updateAccessibility(&announce);
}

void AnalyticsToastOverlay::animate(AnalyticsToastView *view, bool entering)
{
    const int duration = kit::motionDuration(200);
    const QPoint rest = view->pos();
    // The slide covers half the view's height: a view 60 high resting at y = 632 starts or ends at
    // 662.
    const QPoint below = rest + QPoint(0, view->height() / 2);
    auto *opacity = new QGraphicsOpacityEffect(view);
    opacity->setOpacity(entering ? 0.0 : 1.0);
    view->setGraphicsEffect(opacity);
    auto *group = new QParallelAnimationGroup(view);
    auto *slide = new QPropertyAnimation(view, "pos", group);
    slide->setDuration(duration);
    slide->setEasingCurve(kit::easeOut());
    slide->setStartValue(entering ? below : rest);
    slide->setEndValue(entering ? rest : below);
    auto *fade = new QPropertyAnimation(opacity, "opacity", group);
    fade->setDuration(duration);
    fade->setEasingCurve(kit::easeOut());
    fade->setStartValue(entering ? 0.0 : 1.0);
    fade->setEndValue(entering ? 1.0 : 0.0);
    group->addAnimation(slide);
    group->addAnimation(fade);
    QPointer<AnalyticsToastView> guard(view);
    connect(group, &QAbstractAnimation::finished, view, [this, guard, entering] {
        if (!guard)
            return;
        if (entering) {
            // Drawn without the effect once in: the text stays crisp.
            if (QGraphicsEffect *effect = guard->graphicsEffect())
                effect->setEnabled(false);
            return;
        }
        // Deletion is deferred, since the animation that is signalling belongs to the view.
        // `m_leaving` may already point to a newer view, so it is cleared only on a match, and the
        // overlay hides only when both fields are empty.
        guard->deleteLater();
        if (m_leaving == guard)
            m_leaving = nullptr;
        if (!m_view && !m_leaving)
            hide();
        place();
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void AnalyticsToastOverlay::leave()
{
    if (!m_view)
        return;
    AnalyticsToastView *view = m_view;
    // `m_view` is emptied first, so `sync` can fill it and `place` treats this view as leaving.
    m_view = nullptr;
    // The toast leaves as it came: down to the bottom edge while fading out. Only one toast is
    // ever leaving; an older one still on its way goes at once.
    kit::retire(std::exchange(m_leaving, nullptr));
    // With motion off or the overlay hidden there is nothing to animate, and the view goes at
    // once.
    if (kit::motionDuration(200) == 0 || !isVisible()) {
        kit::retire(view);
        return;
    }
    m_leaving = view;
    // A click on the old toast would call the same dismissal and end the toast that replaced it.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    animate(view, false);
}

void AnalyticsToastOverlay::place()
{
    if (!m_area)
        return;
    setGeometry(m_area->rect());
    if (!m_view) {
        // The mask reaches one more view height down, which covers the half height of the slide;
        // otherwise the moving toast would be cut off.
        if (m_leaving)
            setMask(QRegion(m_leaving->geometry().adjusted(0, 0, 0, m_leaving->height())));
        else
            clearMask();
        return;
    }
    const QSize s = m_view->sizeFor(width() - 40);
    // 20 points from the bottom trailing corner (the card's shadow lies within the padding).
    m_view->setGeometry(width() - 20 + 12 - s.width(), height() - 20 + 12 - s.height(), s.width(), s.height());
    // Only the toast takes clicks; everything else reaches the screen below. A toast on its way
    // out is drawn too.
    QRegion shown(m_view->geometry());
    if (m_leaving)
        shown += m_leaving->geometry().adjusted(0, 0, 0, m_leaving->height());
    setMask(shown);
}

bool AnalyticsToastOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        place();
        if (isVisible())
            raise();
    }
    // A new parent can mean a new top-level window, so whether the toast belongs here has to be
    // decided again.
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
    // The native window is hooked up before the first report, so later changes to it are noticed
    // from the start.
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
    // Before the native window exists, the widget's own state decides.
    if (const QWindow *handle = top->windowHandle())
        return handle->visibility() != QWindow::Hidden && handle->visibility() != QWindow::Minimized;
    return true;
}

// The native window can appear after the widget or change when it is reparented, so this is called
// again on the widget's events. It does nothing while the handle is the same.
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
    // The first call gets through because `m_reported` is empty; after that, only changes do. The
    // value is stored before the callback, so a report made from inside it compares with the new
    // state.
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
        // Events of the widget can bring a different native window; those of the window itself
        // need just a fresh report.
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
