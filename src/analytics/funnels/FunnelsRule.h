#pragma once
// A full-width rule of the funnel pages: one point of the hairline colour, or a taller band of
// the subtle fill (where the money stages begin in the funnel table).
#include <QWidget>

class FunnelsRule : public QWidget {
    Q_OBJECT
public:
    explicit FunnelsRule(QWidget *parent, int height = 1, bool band = false);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_band;
};
