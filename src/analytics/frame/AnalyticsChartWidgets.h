#pragma once
// Small views the analytics pages share around their tables and charts: the "All numbers"
// disclosure, the tiny daily bars of a table row, the thin share bar, the charts' hover card and a
// legend entry. None of them loads data.
#include "analytics/data/AnalyticsModels.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class PlainButton;
class QLabel;
class QPainter;

// A button that reveals a block of detailed numbers below it: the caller's label while closed,
// "Hide all numbers" while open; the numbers start hidden.
class AnalyticsAllNumbers : public QWidget {
    Q_OBJECT
public:
    AnalyticsAllNumbers(QString label, QWidget *content, QWidget *parent = nullptr);
    bool isOpen() const { return m_open; }
    void toggle();
    QString buttonText() const;
    QWidget *button() const;
    QWidget *content() const { return m_content; }

signals:
    void toggled(bool open);

private:
    QString m_label;
    QWidget *m_content;
    PlainButton *m_button = nullptr;
    bool m_open = false;
};

// Tiny bars of daily counts (oldest first) in `width` × `height`; "-" when there is nothing to
// draw. Its tooltip names the busiest day.
class AnalyticsDailyBars : public QWidget {
    Q_OBJECT
public:
    AnalyticsDailyBars(QList<AnalyticsDailyEvents> daily, int width, int height, QWidget *parent = nullptr);
    void setDaily(QList<AnalyticsDailyEvents> daily);
    // The first day with the largest count; nothing when no day counts above 0.
    static std::optional<AnalyticsDailyEvents> busiestDay(const QList<AnalyticsDailyEvents> &daily);
    // "Busiest day Mar 5: 1,204", or empty when there is none.
    static QString tooltipText(const QList<AnalyticsDailyEvents> &daily);
    // The bar of each day (empty rectangles for days without events).
    static QList<QRectF> barRects(const QList<AnalyticsDailyEvents> &daily, double width, double height);
    bool showsDash() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<AnalyticsDailyEvents> m_daily;
};

// A thin bar filled to a share (clamped to 0...1; nothing, negative or not-a-number fills none).
class AnalyticsShareBar : public QWidget {
    Q_OBJECT
public:
    AnalyticsShareBar(std::optional<double> share, int height, QWidget *parent = nullptr);
    void setShare(std::optional<double> share);
    static double fillWidth(std::optional<double> share, double width);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<double> m_share;
    int m_height;
};

// The hover card of the analytics charts: a title, label/value rows and an optional change note
// under a rule; 150 to 220 points wide. Charts that paint their own canvas call `paint`.
class AnalyticsChartTooltip : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString label;
        QString value;
        friend bool operator==(const Row &, const Row &) = default;
    };
    AnalyticsChartTooltip(QString title, QList<Row> rows, std::optional<QString> change = std::nullopt, QWidget *parent = nullptr);
    void setContent(QString title, QList<Row> rows, std::optional<QString> change = std::nullopt);

    // The card's size (without its shadow) and its painting at `card`, shadow included.
    static QSizeF cardSize(const QString &title, const QList<Row> &rows, const std::optional<QString> &change);
    static void paintCard(QPainter &painter, const QRectF &card, const QString &title, const QList<Row> &rows,
                          const std::optional<QString> &change);
    // Room left around the card for its shadow inside the widget.
    static constexpr int shadowMargin = 8;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    const QString &title() const { return m_title; }
    const QList<Row> &rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QList<Row> m_rows;
    std::optional<QString> m_change;
};

// A legend entry: a swatch and a label, read as one element.
class AnalyticsLegendItem : public QWidget {
    Q_OBJECT
public:
    struct Swatch {
        enum class Kind { square, line };
        Kind kind = Kind::square;
        std::function<QColor()> color;  // resolved when painted, so it follows the theme
        QList<qreal> dash;              // empty for a solid line
        static Swatch square(std::function<QColor()> color) { return {Kind::square, std::move(color), {}}; }
        static Swatch line(std::function<QColor()> color, QList<qreal> dash = {}) { return {Kind::line, std::move(color), std::move(dash)}; }
    };
    AnalyticsLegendItem(Swatch swatch, QWidget *label, QWidget *parent = nullptr);
    // A text label in appFont 12, secondary colour.
    AnalyticsLegendItem(Swatch swatch, const QString &label, QWidget *parent = nullptr);
    const Swatch &swatch() const { return m_swatch; }
    // Round caps for a solid line, square (butt) ends for a dashed one.
    Qt::PenCapStyle lineCap() const { return m_swatch.dash.isEmpty() ? Qt::RoundCap : Qt::FlatCap; }

private:
    Swatch m_swatch;
};
