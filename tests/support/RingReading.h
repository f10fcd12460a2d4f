#pragma once
// How a control's focus ring reads in its pixels: three pictures of the same place (the control
// unfocused, focused, and drawing nothing where it stands) compared pixel by pixel. A ring that
// reads stands all round what the control draws (its fill, or its letters where it has none), its
// pixels at 3:1 from what the place shows unfocused, and it leaves every pixel the control draws
// itself as it was: outside the fill, never over a label's letters.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

class QWidget;

namespace testsupport {

struct RingReading {
    int strong = 0;       // pixels that differ from the unfocused picture by 3:1 or more
    int perimeter = 0;    // the perimeter of what the part draws
    QRect drawn;          // what the part draws (its fill, else its letters)
    QRect changed;        // the box every changed pixel near the control lies in
    int overdrawn = 0;    // pixels the control draws itself that focus plainly recoloured
    QPoint firstOverdrawn;
};

// `control` and `part` (the part of it the ring goes round) in the pictures' coordinates.
RingReading readRing(const QImage &absent, const QImage &plain, const QImage &focused, const QRect &control, const QRect &part);

// `window`'s `area` with `control` drawing nothing (what it stands on, and its neighbours); null
// where that cannot be had (a control drawn through an effect of another kind).
QImage withoutControl(QWidget *window, QWidget *control, const QRect &area);

// What is wrong with `ring`: the faults above in words, or nothing. `shown` is where a ring can be
// seen at all (a page clips what scrolls in it); `judgeCover` false leaves out whether the ring
// keeps off what the control draws, `judgeRound` false whether it stands all round it.
QString ringFault(const RingReading &ring, const QRect &shown, bool judgeRound = true, bool judgeCover = true);

} // namespace testsupport
