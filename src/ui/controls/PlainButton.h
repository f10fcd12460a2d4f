#pragma once
// Base of the kit's chrome-less buttons (pills, chips, triggers, links): the whole rectangle is the
// click target, the pointer's hover is tracked only while the button is enabled, the control
// repaints with the theme, and it is focusable from the keyboard. Subclasses paint everything.
#include <QAbstractButton>
#include <QAccessible>
#include <QToolButton>

class PlainButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PlainButton(QWidget *parent = nullptr);

    bool isHovering() const { return m_hovering; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    // Return and Enter (the keypad's too) click the focused button, as Space does: what a click
    // opens, the keyboard opens.
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    // The owner holds any on/off state: a click never flips the button by itself.
    void nextCheckState() override {}
    // Disabled or hidden while it holds the focus, it keeps it or leaves it held for itself.
    bool focusNextPrevChild(bool next) override;
    // Paints the focus ring inside `rect` when the button has focus from the keyboard.
    void paintFocusRing(QPainter &painter, const QRectF &rect, qreal radius) const;
    // Hover changed (enter, leave, hide).
    virtual void hoverChanged() {}

private:
    bool m_hovering = false;
    bool m_focusRing = false;
};

// A tool button that shows only its icon (its frame and fill styled away) and draws the kit's
// focus ring over it while it has the focus from the keyboard. Return and Enter click it, as Space
// does.
class RingedToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit RingedToolButton(QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Disabled or hidden while it holds the focus, it keeps it or leaves it held for itself.
    bool focusNextPrevChild(bool next) override;

private:
    bool m_focusRing = false;
};
