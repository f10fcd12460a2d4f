/*
 * Window-modal question with a Cancel button and one button for each action. An action button runs
 * choose(), which records the index, emits actionChosen() and then accepts, while Cancel and
 * Escape reject. Both ways end in done(), which marks the sheet finished and emits dismissed()
 * once. The sheet deletes itself on closing, so a caller must not keep using a plain pointer to
 * it.
 */
#include "ui/controls/ConfirmSheet.h"

#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/ThemedLabel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kConfirmSheetWidth = 360;
constexpr int kConfirmSheetMarginH = 20;
constexpr int kConfirmSheetButtonGap = 8;
} // namespace

ConfirmSheet::ConfirmSheet(const QString &title, const QString &message, QList<Action> actions, QWidget *parent)
    : QDialog(parent), m_titleText(title), m_messageText(message)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    setAccessibleName(title);
    setAccessibleDescription(message);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kConfirmSheetMarginH, 18, kConfirmSheetMarginH, 16);
    layout->setSpacing(10);
    auto *heading = new ThemedLabel(title, appFont(14, 600), Theme::Role::textPrimary, 1.0, this);
    // Plain text shows characters such as "<" literally if a name in the title contains them.
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    heading->setObjectName(QStringLiteral("title"));
    layout->addWidget(heading);
    // An empty message gets no label, which would otherwise leave a second gap in the layout.
    if (!message.isEmpty()) {
        auto *text = new ThemedLabel(message, appFont(12, 400), Theme::Role::textSecondary, 1.0, this);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setObjectName(QStringLiteral("message"));
        layout->addWidget(text);
    }
    // Empty at this point; it holds the place for further content between the message and the
    // buttons.
    m_extra = new QVBoxLayout;
    m_extra->setContentsMargins(0, 0, 0, 0);
    m_extra->setSpacing(8);
    layout->addLayout(m_extra);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(kConfirmSheetButtonGap);
    buttons->addStretch(1);
    m_cancel = new AppButton(QStringLiteral("Cancel"), std::nullopt, AppButtonVariant::secondary, AppButtonSize::small, this);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    // Running width of the button row, starting with Cancel; each action adds one gap and its own
    // hint.
    int buttonsWidth = m_cancel->sizeHint().width();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const Action &action = actions[i];
        auto *button = new AppButton(action.title, std::nullopt,
                                     action.role == Role::destructive ? AppButtonVariant::destructive : AppButtonVariant::primary,
                                     AppButtonSize::small, this);
        // The lambda keeps its own copy of the index, since it runs long after the loop has ended.
        const int index = int(i);
        connect(button, &QAbstractButton::clicked, this, [this, index] { choose(index); });
        buttons->addWidget(button);
        m_actions.append(button);
        buttonsWidth += kConfirmSheetButtonGap + button->sizeHint().width();
    }
    layout->addLayout(buttons);
    // Widens the sheet when the buttons need more than the standard width. Buttons of 70, 120 and
    // 150 make 70 + 128 + 158 = 356, and with both margins 396, which exceeds 360.
    setFixedWidth(qMax(kConfirmSheetWidth, buttonsWidth + 2 * kConfirmSheetMarginH));
    kit::followTheme(this, [this] { update(); });
}

// Cancel is tested first, and among actions with equal titles the first wins. The result is null
// when no title matches.
AppButton *ConfirmSheet::button(const QString &title) const
{
    if (m_cancel->title() == title)
        return m_cancel;
    for (AppButton *b : m_actions)
        if (b->title() == title)
            return b;
    return nullptr;
}

void ConfirmSheet::choose(int index)
{
    if (m_finished)
        return;
    m_chosen = index;
    // Turns null if a slot deletes the sheet during the signal, so accept() is not called on a
    // dead object.
    QPointer<ConfirmSheet> self(this);
    emit actionChosen(index);
    // What the action did may have taken the screen, and the sheet with it.
    if (self)
        accept();
}

void ConfirmSheet::keyPressEvent(QKeyEvent *event)
{
    // The keypad's Enter carries its own modifier, which is removed so that it counts as a plain
    // key press.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        event->accept();
        if (m_finished)
            return;
        QWidget *focus = focusWidget();
        if (auto *focused = qobject_cast<AppButton *>(focus); focused && (focused == m_cancel || m_actions.contains(focused))) {
            // A disabled focused button swallows the key; it does not fall through to Cancel.
            if (focused->isEnabled())
                focused->click();
            return;
        }
        // A field of the sheet answers Return itself.
        if (qobject_cast<QLineEdit *>(focus))
            return;
        // With the focus anywhere else, Return cancels, so an action runs from the keyboard only
        // when its own button has the focus.
        m_cancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ConfirmSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::cardBackground());
}

void ConfirmSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example on restoring a minimised window,
    // and must not move the user's focus.
    if (event->spontaneous())
        return;
    // The default shows as the focused button, ringed as from the keyboard.
    QWidget *first = m_initialFocus ? m_initialFocus.data() : m_cancel;
    first->setFocus(first == m_cancel ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

void ConfirmSheet::done(int result)
{
    // A slot of actionChosen() may close the sheet before choose() calls accept(). The second pass
    // then finds the flag set and does not emit dismissed() again.
    const bool first = !m_finished;
    // Set before the base call, so slots that run while the dialog closes already find it
    // finished.
    m_finished = true;
    QDialog::done(result);
    if (first)
        emit dismissed();
}

#include "moc_ConfirmSheet.cpp"
