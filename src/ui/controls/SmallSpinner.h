#pragma once
// The small progress spinner of toolbars and rows: a 12-point ring with a turning arc, stepped by
// the kit's shared busy-indicator clock while it is shown.
#include "ui/controls/KitPaint.h"

#include <QWidget>

class SmallSpinner : public QWidget {
    Q_OBJECT
public:
    explicit SmallSpinner(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {12, 12}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    kit::SpinnerListener m_clock;
};
