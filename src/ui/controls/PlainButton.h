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
    // Return and Enter (the keypad's too) click the focused button, as Space does: what a click
    // opens, the keyboard opens.
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    // The owner holds any on/off state: a click never flips the button by itself.
    void nextCheckState() override {}
    // Disabled or hidden while it holds the focus, it keeps it or leaves it held for itself.
    bool focusNextPrevChild(bool next) override;
    // Says what the focus ring goes round (kit::setRingShape): `rect`, the chrome the button just
    // drew, with its corners' `radius`. The ring itself stands outside it, drawn over the button's
    // surroundings while the button holds the focus the keyboard brought (ui/controls/FocusRing.h).
    void paintFocusRing(QPainter &painter, const QRectF &rect, qreal radius) const;
    // Hover changed (enter, leave, hide).
    virtual void hoverChanged() {}

private:
    bool m_hovering = false;
};

// A tool button that shows only its icon (its frame and fill styled away), ringed by the kit's
// focus ring while it has the focus from the keyboard. Return and Enter click it, as Space does.
class RingedToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit RingedToolButton(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    // Disabled or hidden while it holds the focus, it keeps it or leaves it held for itself.
    bool focusNextPrevChild(bool next) override;
};
