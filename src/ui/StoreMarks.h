#pragma once
// The marks of the stores: the App Store and Google Play marks drawn from SVG path data in a
// 24 × 24 box (they take the foreground colour and scale to any size), the laptop glyph for the
// Mac App Store, the icon view that picks one for a store and the small outlined store badge.
#include "ui/StorePlatform.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>

class StoreMarkShape {
public:
    explicit StoreMarkShape(StorePlatform platform) : m_platform(platform) {}

    // Reads SVG path data ("d" attribute grammar) into a path. Never fails: malformed input ends
    // the reading and the path built so far is returned.
    static QPainterPath parseSVGPath(const QString &data);

    // The mark's path in the 24-unit box (built once per process).
    static const QPainterPath &markPath(StorePlatform platform);

    // The mark scaled uniformly by min(width, height) / 24 and centred (the box, not the drawing).
    QPainterPath path(const QRectF &rect) const;

    StorePlatform platform() const { return m_platform; }

private:
    StorePlatform m_platform;
};

// A store's mark in a `size` × `size` square, in the foreground colour (textSecondary by default).
class StoreIcon : public QWidget {
    Q_OBJECT
public:
    StoreIcon(StorePlatform platform, qreal size, QWidget *parent = nullptr);

    void setPlatform(StorePlatform platform);
    StorePlatform platform() const { return m_platform; }
    // The colour the mark is drawn in; an invalid colour means the theme's textPrimary.
    void setColor(const QColor &color);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Draws a store mark into a rect (also used by other views that paint marks themselves).
    static void paintMark(QPainter &painter, const QRectF &rect, StorePlatform platform, const QColor &color);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    StorePlatform m_platform;
    qreal m_size;
    QColor m_color;
};

// A small outlined badge: the store's mark at 10 points and its name, in textSecondary.
class StoreBadge : public QWidget {
    Q_OBJECT
public:
    explicit StoreBadge(StorePlatform platform, QWidget *parent = nullptr);
    void setPlatform(StorePlatform platform);
    StorePlatform platform() const { return m_platform; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    StorePlatform m_platform;
};
