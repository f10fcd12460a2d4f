#pragma once
// The small floating card the trend charts show above the hovered day: an optional day title, the value
// in bold and an optional change note marked with a flag. `SeriesTooltip` is the same card with one
// coloured row per series (the two-series chart). Both are painted by the chart that shows them.
#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

class ChartTooltip {
public:
    std::optional<QString> title;
    QString value;
    std::optional<QString> change;

    QSizeF size() const;
    void paint(QPainter &painter, const QRectF &rect) const;
};

class SeriesTooltip {
public:
    struct Row {
        QColor color;
        QString label;
        QString value;
    };
    std::optional<QString> title;
    QList<Row> rows;
    std::optional<QString> change;

    QSizeF size() const;
    void paint(QPainter &painter, const QRectF &rect) const;
};

// The flagged note line of a tooltip ("flag.fill" and the note, wrapped to at most two lines within
// 200 points, in warningAmber), with its 2 points of padding above.
QSizeF changeNoteRowSize(const QString &note);
void paintChangeNoteRow(QPainter &painter, QPointF topLeft, const QString &note);

// The card chrome: cardBackground in a rounded rectangle of radius 6, a 1-point hairline border inside
// its edge, and a soft shadow (black at 0.15, radius 3, 1 point down).
void paintCardChrome(QPainter &painter, const QRectF &rect);
