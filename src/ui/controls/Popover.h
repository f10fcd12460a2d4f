#pragma once
// A frameless popup panel attached below a trigger: a rounded card with a hairline edge and a soft
// shadow. A click outside closes it (a click on the trigger closes it without reopening it), as
// does Escape, wherever the focus is inside it (a child that has no use for Escape passes it on);
// `closed()` tells the owner, which clears its "showing" flag, and the focus goes back to the trigger.
// It is owned by its trigger (`anchor`) and deleted with it.
//
// A menu-like popover names its initial stop (the selected choice, else the first): it opens with the
// focus there, so Up, Down and Return act at once; in it, Up and Down that no child uses move between stops.
#include <QPointer>
#include <QWidget>

class Popover : public QWidget {
    Q_OBJECT
public:
    explicit Popover(QWidget *anchor);

    // The content; the popover sizes itself to it.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    QWidget *anchor() const { return m_anchor; }

    // Shows the popover under its trigger (above it when there is no room below).
    void present();
    // The stop that takes the focus when the popover opens (the content when none is set).
    void setInitialFocus(QWidget *stop) { m_initialFocus = stop; }

    static constexpr int shadowMargin = 14;

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Scrolls the focused stop into view inside any scroll area of the content.
    void revealFocus();

    QPointer<QWidget> m_anchor;
    QWidget *m_content = nullptr;
    QPointer<QWidget> m_initialFocus;
    bool m_reportedClose = true;
};
