#pragma once
// Tooltips that show outside text literally. Qt reads a tooltip that looks like markup as rich
// text ("<b>x</b>" shows a bold x), so every tooltip that may hold a term, a note or a name
// goes through here: the text is escaped and marked as rich text explicitly.
#include <QPoint>
#include <QRect>
#include <QString>

class QAbstractItemView;
class QWidget;

// The tooltip text that shows `text` as it is (empty stays empty).
QString plainToolTip(const QString &text);
// Shows `text` literally at a global position (hides the tooltip when the text is empty).
void showPlainToolTip(const QPoint &globalPos, const QString &text, QWidget *widget, const QRect &rect = {});
// Every tooltip of the view's cells shows literally, whatever its model or delegates return.
// Delegates of the table layer that answer tooltips themselves show them plainly too.
void keepItemToolTipsPlain(QAbstractItemView *view);
