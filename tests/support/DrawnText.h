#pragma once
// The texts a widget draws, read from its painting rather than from its state: for views whose
// rows a delegate paints (no child widget holds the text).
#include <QStringList>

class QWidget;

namespace testsupport {

// Every text run `widget` and its children draw, in the order drawn.
QStringList drawnTexts(QWidget *widget);

} // namespace testsupport
