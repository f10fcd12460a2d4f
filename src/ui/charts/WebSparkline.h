#pragma once
// The small trend line of table rows: one stroked line in a fixed box, green when the series moved the
// good way and red when it moved the bad way, or a short placeholder text with fewer than two values.
#include "ui/Theme.h"

#include <QList>
#include <QPainterPath>
#include <QWidget>

#include <optional>

class WebSparkline : public QWidget {
    Q_OBJECT
public:
    WebSparkline(QList<double> values, bool higherIsBetter, bool inverted, qreal width, qreal height,
                 std::optional<QString> placeholder = std::nullopt, QWidget *parent = nullptr);

    const QList<double> &values() const { return m_values; }
    void setValues(QList<double> values);

    // Rising when last - first >= 0 (a flat series counts as rising).
    static bool isRising(const QList<double> &values);
    // positiveGreen when the direction matches `higherIsBetter`, else negativeRed.
    static Theme::Role trendRole(const QList<double> &values, bool higherIsBetter);
    // The line through the values in a box of `size` (larger values higher unless `inverted`).
    static QPainterPath linePath(const QList<double> &values, bool inverted, QSizeF size);

    QSize sizeHint() const override;
    QString summary() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<double> m_values;
    bool m_higherIsBetter;
    bool m_inverted;
    QSizeF m_size;
    std::optional<QString> m_placeholder;
};
