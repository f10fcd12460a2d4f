#pragma once
// A 1-point horizontal line in the theme's border colour, as wide as its layout gives it (between
// the sections of a popover, between the rows of a short list).
#include <QWidget>

class HairlineDivider : public QWidget {
    Q_OBJECT
public:
    explicit HairlineDivider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
