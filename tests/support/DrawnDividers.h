#pragma once
// The lines a screen draws between its parts, read from its pixels: every shown widget one pixel
// thick and at least 16 long (a divider, horizontal or vertical) is drawn in the divider colour
// (the theme's hairline), or in it at 60 % over what it stands on, where a list asks for the
// lighter line. A line in the text colour, or one that draws nothing, is reported.
#include <QStringList>

class QWidget;

namespace testsupport {

// The dividers under `root` drawn in another colour, one line each ("class at x,y: #rrggbb on
// #rrggbb"); empty when there are none.
QStringList dividersOffTheHairline(QWidget *root);

} // namespace testsupport
