#pragma once
// The texts a widget draws, read from its painting rather than from its state: for views whose
// rows a delegate paints (no child widget holds the text).
#include <QFont>
#include <QList>
#include <QRectF>
#include <QStringList>

class QWidget;

namespace testsupport {

// Every text run `widget` and its children draw, in the order drawn.
QStringList drawnTexts(QWidget *widget);

// What a widget paints, item by item, where it lands: a text run (its advance from the pen's
// start, ascent to descent), or a mark (an image, a pixmap, a shape: its bounding box; `text` is
// empty). In the widget's own coordinates.
struct DrawnItem {
    QString text;
    QFont font;
    QRectF rect;
    bool isText() const { return !text.isEmpty(); }
};
QList<DrawnItem> drawnItems(QWidget *widget);

} // namespace testsupport
