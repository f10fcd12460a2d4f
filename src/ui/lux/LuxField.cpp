/*
 * Implements the dark text fields: a box that draws fill, border and focus ring, and two fields
 * that put a label and a line edit into it. The box watches the line edit through an event filter;
 * a focus change moves m_focusT, an error state moves m_errorT, and border and ring are computed
 * from the two values on each paint, while the label follows focus alone. Both fields make the
 * line edit their focus proxy and forward its text and return signals. Each has to create its
 * label and input and call watchInput() in its constructor.
 */
#include "ui/lux/LuxField.h"

#include "ui/Theme.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/Underlay.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr qreal kLuxFieldRadius = 12;
constexpr int kAnimationMs = 150;

void styleInput(QLineEdit *input, const QFont &font)
{
    input->setFrame(false);
    input->setFont(font);
    input->setPlaceholderText(QString());
    // The box draws its own ring, so the native macOS one is switched off.
    input->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette pal = input->palette();
    pal.setColor(QPalette::Text, Theme::luxText());
    // A transparent background lets the fill painted by the box show through.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Window, Qt::transparent);
    pal.setColor(QPalette::Highlight, Theme::opacity(Qt::white, 0.25));
    pal.setColor(QPalette::HighlightedText, Theme::luxText());
    pal.setColor(QPalette::PlaceholderText, Theme::luxTextTertiary());
    input->setPalette(pal);
}
} // namespace

// MARK: LuxRevealButton

LuxRevealButton::LuxRevealButton(QWidget *parent) : PlainButton(parent)
{
    setFixedSize(kit::kMinimumTarget, kit::kMinimumTarget);
    setCursor(Qt::ArrowCursor);
    // Called for its side effect: it gives the button its first accessible name.
    setRevealed(false);
    // The sign-in screen's own text colour, which reads on its dark field.
    kit::ringFromOutside(this, 6, [] { return Theme::luxText(); });
}

void LuxRevealButton::setRevealed(bool revealed)
{
    // Changes only the look and the name, which states what a click will do; the echo mode is
    // switched by LuxField::setRevealed(), which calls this.
    m_revealed = revealed;
    setAccessibleName(revealed ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
    update();
}

void LuxRevealButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintFocusRing(p, QRectF(rect()), 6);
    const QColor tint = isHovering() ? Theme::luxTextSecondary() : Theme::luxTextTertiary();
    kit::paintSymbol(p, m_revealed ? QStringLiteral("eye.slash") : QStringLiteral("eye"), tint, QRectF(rect()), 14);
}

// MARK: LuxFieldBox

LuxFieldBox::LuxFieldBox(QWidget *parent) : QWidget(parent)
{
    for (auto *animation : {&m_focusAnimation, &m_errorAnimation}) {
        animation->setEasingCurve(kit::easeOut());
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
    }
    // Focus also tints the label, so this handler recolours it; the error handler below does not
    // need to.
    connect(&m_focusAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_focusT = v.toReal();
        applyLabelColor();
        update();
        if (m_underlay)
            m_underlay->update();
    });
    connect(&m_errorAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_errorT = v.toReal();
        update();
        if (m_underlay)
            m_underlay->update();
    });
    // The focus ring lies outside the box (grown by 3, 4 wide): drawn under the widget, past its edge.
    m_underlay = Underlay::attach(this, QMarginsF(6, 6, 6, 6), [this](QPainter &p, const QRectF &r) {
        const QColor ring = ringColor();
        if (ring.alpha() == 0)
            return;
        // The line runs 3 outside the box and is 4 wide, so it covers from 1 to 5 past the edge
        // and fits in the overflow of 6.
        QPen pen(ring, 4);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(kit::roundedRect(r.adjusted(-3, -3, 3, 3), 14));
    });
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QColor LuxFieldBox::ringColor() const
{
    const QColor target = kit::mix(Theme::luxFocusRing(), Theme::opacity(Theme::luxError(), 0.15), m_errorT);
    // Fades from the same colour at zero alpha, so only the strength of the ring changes. At
    // m_focusT 0 the ring is clear and is skipped, so an unfocused field in error shows it by its
    // border alone.
    QColor clear = target;
    clear.setAlpha(0);
    return kit::mix(clear, target, m_focusT);
}

QColor LuxFieldBox::borderColor() const
{
    const QColor resting = kit::mix(Theme::luxBorder(), Theme::luxBorderFocused(), m_focusT);
    // The error colour is mixed in last, so at full error it covers both the resting and the
    // focused border.
    return kit::mix(resting, Theme::opacity(Theme::luxError(), 0.7), m_errorT);
}

QColor LuxFieldBox::labelColor() const
{
    return kit::mix(Theme::luxTextSecondary(), Theme::luxText(), m_focusT);
}

void LuxFieldBox::applyLabelColor()
{
    // The label is created by the derived classes, so it may not exist yet when the box asks for a
    // new colour.
    if (!m_label)
        return;
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, labelColor());
    m_label->setPalette(pal);
}

// `value` must be the member that this animation's handler writes, m_focusT or m_errorT, because
// it is also where the next run starts. A reversal at 0.6 therefore continues from 0.6.
void LuxFieldBox::animateTo(QVariantAnimation &animation, qreal &value, qreal target)
{
    animation.stop();
    const int duration = kit::motionDuration(kAnimationMs);
    // A field that is not visible has nothing to animate, so it takes the end value directly. The
    // handler does not run then, so its recolouring and repaints are done here.
    if (duration == 0 || !isVisible()) {
        value = target;
        applyLabelColor();
        update();
        if (m_underlay)
            m_underlay->update();
        return;
    }
    animation.setStartValue(value);
    animation.setEndValue(target);
    animation.setDuration(duration);
    animation.start();
}

void LuxFieldBox::setErroredState(bool errored)
{
    if (errored == m_errored)
        return;
    m_errored = errored;
    animateTo(m_errorAnimation, m_errorT, errored ? 1.0 : 0.0);
}

void LuxFieldBox::watchInput(QLineEdit *input)
{
    // Without the filter, eventFilter() would not see this input's focus events and the box would
    // not light up.
    input->installEventFilter(this);
}

bool LuxFieldBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        bool focused = false;
        // For the input that got the event, the event type decides; the others are asked directly.
        // If one of two inputs loses focus while the other already has it, `focused` stays true
        // and the box does not flicker.
        for (auto *input : findChildren<QLineEdit *>())
            focused = focused || (input == watched ? event->type() == QEvent::FocusIn : input->hasFocus());
        if (focused != m_focused) {
            m_focused = focused;
            animateTo(m_focusAnimation, m_focusT, focused ? 1.0 : 0.0);
            focusStateChanged();
        }
    }
    // The event is passed on, so the line edit still handles its own focus change.
    return QWidget::eventFilter(watched, event);
}

void LuxFieldBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    kit::paintChrome(p, QRectF(rect()), kLuxFieldRadius, Theme::luxFieldFill(), borderColor());
}

// MARK: LuxField

LuxField::LuxField(const QString &label, bool isSecure, QWidget *parent)
    : LuxFieldBox(parent), m_labelText(label), m_secure(isSecure)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    m_label = new QLabel(label, this);
    // Plain text shows a label containing markup characters literally.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(kit::trackedFont(11, 500, 0.4));
    m_label->setAccessibleName(label);
    m_input = new QLineEdit(this);
    styleInput(m_input, appFont(14, 400));
    m_input->setAccessibleName(label);
    if (isSecure)
        m_input->setEchoMode(QLineEdit::Password);
    column->addWidget(m_label);
    column->addWidget(m_input);
    // The stretch gives the text column the spare width, leaving the reveal button at its fixed
    // size.
    row->addLayout(column, 1);
    if (isSecure) {
        // Exists only in a secure field, so other code must check m_secure before it uses
        // m_reveal.
        m_reveal = new LuxRevealButton(this);
        row->addWidget(m_reveal, 0, Qt::AlignVCenter);
        connect(m_reveal, &QAbstractButton::clicked, this, [this] { setRevealed(!m_revealed); });
    }
    // Giving focus to the field gives it to the line edit, so callers need not reach inside.
    setFocusProxy(m_input);
    watchInput(m_input);
    connect(m_input, &QLineEdit::textChanged, this, &LuxField::textChanged);
    connect(m_input, &QLineEdit::returnPressed, this, &LuxField::submitted);
    // No animation has run yet, so the label's resting colour has to be set by hand.
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, labelColor());
    m_label->setPalette(pal);
}

QString LuxField::text() const
{
    return m_input->text();
}

void LuxField::setText(const QString &text)
{
    // QLineEdit::setText() moves the cursor to the end and clears the undo history, even for equal
    // text. Skipping it keeps the cursor in place when a listener writes back what was just typed.
    if (text != m_input->text())
        m_input->setText(text);
}

void LuxField::setContentType(Qt::InputMethodHints hints)
{
    // A secure field adds its own hints to the caller's, so a caller cannot turn them off by
    // leaving them out.
    Qt::InputMethodHints h = hints;
    if (m_secure)
        h |= Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
    m_input->setInputMethodHints(h);
}

void LuxField::setRevealed(bool revealed)
{
    // The check on m_secure also protects the use of m_reveal below, which is null in a plain
    // field.
    if (!m_secure || revealed == m_revealed)
        return;
    // One input edits the value in both modes, so the typed value and the focus survive a switch.
    m_revealed = revealed;
    m_input->setEchoMode(revealed ? QLineEdit::Normal : QLineEdit::Password);
    m_reveal->setRevealed(revealed);
}

void LuxField::mousePressEvent(QMouseEvent *event)
{
    // Presses on the padding around the input land here, so the whole box acts as the click
    // target.
    m_input->setFocus(Qt::MouseFocusReason);
    event->accept();
}

// MARK: LuxCodeField

LuxCodeField::LuxCodeField(const QString &label, bool wide, bool autofocus, QWidget *parent)
    : LuxFieldBox(parent), m_wide(wide), m_autofocus(autofocus)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(5);
    m_label = new QLabel(label, this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(kit::trackedFont(11, 500, 0.4));
    m_label->setAlignment(Qt::AlignHCenter);
    m_label->setAccessibleName(label);
    m_input = new QLineEdit(this);
    // The narrow form uses digits of equal width, so changing one digit for another does not shift
    // the centred code.
    styleInput(m_input, wide ? appFont(15, 400) : tabularDigits(appFont(20, 500)));
    m_input->setAlignment(Qt::AlignHCenter);
    m_input->setAccessibleName(label);
    // A code is not a word, so prediction is off, and the hint marks it as sensitive for input
    // methods.
    m_input->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    column->addWidget(m_label, 0, Qt::AlignHCenter);
    column->addWidget(m_input);
    setFocusProxy(m_input);
    watchInput(m_input);
    connect(m_input, &QLineEdit::textChanged, this, &LuxCodeField::textChanged);
    connect(m_input, &QLineEdit::returnPressed, this, &LuxCodeField::submitted);
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, labelColor());
    m_label->setPalette(pal);
}

QString LuxCodeField::text() const
{
    return m_input->text();
}

void LuxCodeField::setText(const QString &text)
{
    if (text != m_input->text())
        m_input->setText(text);
}

void LuxCodeField::mousePressEvent(QMouseEvent *event)
{
    m_input->setFocus(Qt::MouseFocusReason);
    event->accept();
}

void LuxCodeField::showEvent(QShowEvent *event)
{
    LuxFieldBox::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored, and must not move the focus.
    if (!m_autofocus || event->spontaneous())
        return;
    QPointer<QLineEdit> input(m_input);
    // The field may change during the 300 ms. Passing `this` as context drops the call if the
    // field is destroyed, the QPointer covers the input being deleted, and isVisible() skips a
    // field that has been hidden again.
    QTimer::singleShot(300, this, [input] {
        if (input && input->isVisible())
            input->setFocus(Qt::OtherFocusReason);
    });
}

#include "moc_LuxField.cpp"
