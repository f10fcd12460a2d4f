#pragma once
// Drawing and motion helpers shared by the kit's controls: the rounded chrome with a hairline
// drawn inside its edge, symbols centred in a box, the small busy indicator, the ease curves,
// the hook that repaints a control whenever the theme changes, and showing a control in its place.
#include "ui/Theme.h"

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QObject>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <functional>

class QAbstractButton;
class QEvent;
class QKeyEvent;
class QPainter;
class QWidget;

namespace kit {

// A rounded rectangle; the radius is clamped to half the shorter side (so a large radius gives a capsule).
QPainterPath roundedRect(const QRectF &rect, qreal radius);

// Fills the rounded rectangle (skipped when `fill` is transparent), then strokes `border` with a
// line of `borderWidth` lying wholly inside the edge (skipped when transparent).
void paintChrome(QPainter &painter, const QRectF &rect, qreal radius, const QColor &fill,
                 const QColor &border, qreal borderWidth = 1.0);

// Strokes a rounded rectangle with a line of `width` lying inside its edge.
void strokeInside(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color, qreal width = 1.0);

// The colour of the kit's focus ring: the accent at full strength, which reaches 3:1 against the
// page, a card and the subtle fill in both appearances (faded, it fell to 2:1 and below).
QColor focusRingColor();

// Draws the tinted symbol `name` at `size` points, centred in `box`. Unknown names draw nothing.
void paintSymbol(QPainter &painter, const QString &name, const QColor &tint, const QRectF &box, qreal size);

// Draws the small indeterminate busy indicator (twelve spokes) in `box`, rotated by `phase` (0...11).
void paintSpinner(QPainter &painter, const QRectF &box, const QColor &color, int phase);

// appFont with letter spacing (tracking) in points.
QFont trackedFont(qreal size, int weight, qreal tracking);

// Repaints `widget` (and runs `refresh` first, when given) whenever the theme changes.
void followTheme(QWidget *widget, std::function<void()> refresh = {});

// Fills `sheet` with the card colour of the appearance in effect, also after it changes.
void paintOnCard(QWidget *sheet);

// Gives `widget`'s text the colour of `role` in the appearance in effect, also after it changes.
void paintTextIn(QWidget *widget, Theme::Role role);

// Shows or hides `widget` where it stands. A widget not yet placed in a parent is only marked (a
// hidden one is shown with the parent it is put in), never opened as a window of its own, which
// would flash on screen and take the active window from the one the user is in.
void setShownInPlace(QWidget *widget, bool shown);

// Whether focus that arrived for `reason` shows the focus ring: focus moved by the keyboard (Tab,
// Shift+Tab, a shortcut) does; focus given by a click or by a window or sheet opening does not; a
// window's return to the front keeps what `before` was.
bool focusRingVisible(Qt::FocusReason reason, bool before);

// Return and Enter (the keypad's too) without a modifier: the keys that press a focused button.
bool isReturnKey(const QKeyEvent *event);
// The kit's buttons press on Return and Enter as on Space or a click. From a button's
// keyPressEvent: a Return or Enter clicks `button` (an auto-repeat or a disabled button does
// nothing) and is accepted; returns false for any other key. From its event(): a Return or Enter
// shortcut override is accepted, so a window's Return shortcut leaves the focused button its key.
bool pressOnReturn(QAbstractButton *button, QKeyEvent *event);
bool claimReturnShortcut(QEvent *event);

// The toolkit-style curves: ease-out (0, 0, 0.58, 1) and ease-in-out (0.42, 0, 0.58, 1).
QEasingCurve easeOut();
QEasingCurve easeInOut();

// Animation length in milliseconds; 0 while motion is instant (tests render final states).
int motionDuration(int milliseconds);
bool instantMotion();
void setInstantMotionForTesting(bool instant);

// One shared 12-step clock (about 12 steps a second) for every busy indicator on screen.
// It runs only while at least one indicator listens.
class SpinnerClock : public QObject {
    Q_OBJECT
public:
    static SpinnerClock &shared();
    int phase() const { return m_phase; }
    bool isRunning() const { return m_timer != 0; }
    void addListener();
    void removeListener();

signals:
    void tick();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    SpinnerClock() = default;
    int m_phase = 0;
    int m_listeners = 0;
    int m_timer = 0;
};

// A busy indicator's membership of the shared SpinnerClock: while active it keeps the clock
// running and repaints `widget` on every tick; it leaves the clock when deactivated or destroyed,
// so an indicator deleted while spinning never keeps the clock alive. Hold one as a member.
class SpinnerListener {
public:
    explicit SpinnerListener(QWidget *widget) : m_widget(widget) {}
    ~SpinnerListener() { setActive(false); }
    SpinnerListener(const SpinnerListener &) = delete;
    SpinnerListener &operator=(const SpinnerListener &) = delete;

    void setActive(bool active);
    bool isActive() const { return m_active; }

private:
    QWidget *m_widget;
    QMetaObject::Connection m_tick;
    bool m_active = false;
};

} // namespace kit

namespace kit {
// Linear blend of two colours (alpha included): t = 0 gives `a`, 1 gives `b`.
QColor mix(const QColor &a, const QColor &b, qreal t);
} // namespace kit
