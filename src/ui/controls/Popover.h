#pragma once
// A frameless popup panel attached below a trigger: a rounded card with a hairline edge and a soft
// shadow. A click outside closes it (a click on the trigger closes it without reopening it), as
// does Escape; `closed()` tells the owner, which clears its "showing" flag. It is owned by its
// trigger (`anchor`) and deleted with it.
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

    static constexpr int shadowMargin = 14;

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QPointer<QWidget> m_anchor;
    QWidget *m_content = nullptr;
    bool m_reportedClose = true;
};
