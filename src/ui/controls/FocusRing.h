#pragma once
// The kit's focus rings.
//
// A text field's frame is often drawn by one widget while a borderless editor inside it (a line,
// or a box of text) holds the focus and shows only its blinking caret: the frame then draws the
// ring every other stop draws, while the keyboard brought the focus to the editor (Tab,
// Shift+Tab, a shortcut), and loses it with the focus.
//
// Every other control is ringed from outside what it draws: a ring two points wide in the focus
// colour, a point's gap away from the control's edge, so it reads against whatever stands around
// the control (the page, a card) at 3:1 whatever the control's own fill is (a selected chip in the
// accent, an "on" switch), and never lies over its label. A control's own rectangle is often no
// larger than what it draws, so the ring is a widget of its own laid over the control's
// surroundings; it follows the control as it moves, scrolls or hides, and shows only while the
// control holds the focus the keyboard brought.
#include <QColor>
#include <QRectF>
#include <QtGlobal>

#include <functional>

class QWidget;

namespace kit {

// Rings `frame` (its corners rounded by `radius`) while `editor`, the frame itself or a widget
// inside it, holds the focus the keyboard brought.
void ringFocusOf(QWidget *frame, QWidget *editor, qreal radius);

// Rings `control` from outside while it holds the focus the keyboard brought: round its whole
// rectangle with corners of `radius`, or round the shape it last gave setRingShape. `color`, when
// given, is read at paint time in place of the kit's focus colour (the sign-in screen's own
// palette); `gap` is the room between the shape and the ring (none round words set in a line of
// text, where the spaces beside them are all the room there is). Call from the control's
// constructor; a subclass's call sets its own radius, colour and gap.
void ringFromOutside(QWidget *control, qreal radius, std::function<QColor()> color = {}, qreal gap = 1);
// The part of `control` (in its coordinates) the ring goes round, with its corners' radius: what
// the control draws as its chrome (a pill inside a larger target, one section or link of several).
// A shown ring moves to it once the current event has returned. An empty shape takes the ring
// off until a shape is given again (a control whose current part has nothing to ring).
void setRingShape(QWidget *control, const QRectF &shape, qreal radius);
// Whether the ring round `control` is on the screen now.
bool showsRingFromOutside(const QWidget *control);

} // namespace kit
