#pragma once
// The small trend line of table rows: one stroked line in a fixed box, green when the series moved the
// good way and red when it moved the bad way, or a short placeholder text with fewer than two values.
#include "ui/Theme.h"

#include <QList>
#include <QPainterPath>
#include <QWidget>

#include <optional>

class QPainter;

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
    // The line through the values in a box of `size` (larger values higher unless `inverted`),
    // scaled from the smallest value to the largest; over at least `minimumSpan` when given, the
    // values then centred in the box (a small move draws small).
    static QPainterPath linePath(const QList<double> &values, bool inverted, QSizeF size, double minimumSpan = 0);

    // The span of places a rank trend is drawn over at the least: a wobble of one or two places
    // draws a small step, not the box's full height (a move of ten places or more fills it).
    static constexpr double rankMinimumSpan = 10;
    // The same for a count of keywords (an app's keywords in the top 10, day by day): one keyword
    // more or less is a small step, ten or more fill the box.
    static constexpr double keywordCountMinimumSpan = 10;
    // A trend of rank positions (lower is better, the best drawn highest) in `box`: the line in
    // the trend colour, 1.5 wide, round caps and joins, over at least `rankMinimumSpan` places.
    // Nothing with fewer than two positions.
    static void paintRankTrend(QPainter &painter, const QRectF &box, const QList<double> &positions);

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
