#pragma once
// The kit's focus ring round a text field. A field's frame is often drawn by one widget while a
// borderless editor inside it (a line, or a box of text) holds the focus and shows only its
// blinking caret: the frame then draws the ring every other stop draws, while the keyboard
// brought the focus to the editor (Tab, Shift+Tab, a shortcut), and loses it with the focus.
#include <QtGlobal>

class QWidget;

namespace kit {

// Rings `frame` (its corners rounded by `radius`) while `editor`, the frame itself or a widget
// inside it, holds the focus the keyboard brought.
void ringFocusOf(QWidget *frame, QWidget *editor, qreal radius);

} // namespace kit
