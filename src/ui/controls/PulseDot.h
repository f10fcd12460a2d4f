#pragma once
// A dot that pulses while it is on screen, marking work in progress: 8 × 8, the primary text
// colour at 40 %, fading between full and 35 % opacity, ease-in-out over 0.9 s each way. It
// repaints on the shared busy-indicator clock only while shown.
#include "ui/controls/KitPaint.h"

#include <QElapsedTimer>
#include <QWidget>

class PulseDot : public QWidget {
    Q_OBJECT
public:
    explicit PulseDot(QWidget *parent = nullptr);
    bool isPulsing() const { return m_listener.isActive(); }
    // The dot's opacity `ms` into a pulse (1.0 at 0, 0.35 at 900, 1.0 again at 1800).
    static qreal opacityAt(qint64 ms);
    QSize sizeHint() const override { return {8, 8}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    kit::SpinnerListener m_listener;
    QElapsedTimer m_since;
};
