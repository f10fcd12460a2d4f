#pragma once
// Chips in a row that scrolls sideways without indicators; the last 24 points fade out.
#include <QList>
#include <QScrollArea>

class FadingChipStrip : public QScrollArea {
    Q_OBJECT
public:
    FadingChipStrip(QList<QWidget *> chips, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QWidget *m_content;
};
