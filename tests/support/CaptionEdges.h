#pragma once
// Whether each column's caption stands at the edge its cells are drawn to, read from what the
// tables paint. A column whose cells all end at one x with a text (figures set trailing, no bar
// drawn after them) while their starts differ reads as trailing, and its caption must end there
// too (a sort glyph after it counts as part of it); one whose cells all start at one x while their
// ends differ reads as leading, and its caption must start there. Columns whose cells share both
// edges, or neither (a figure before a bar of fixed width), or that have fewer than two drawn
// cells, say nothing and are left out. A dash that stands for a missing figure stands where the
// column's figures do: at their trailing edge when they end at one x, at their leading edge when
// they start at one.
//
// The tables looked at: every shown item view with a shown column header (the kit's data tables
// and any other), and every table built of widgets: a row of caption labels (small, tracked,
// upper-case, as the kit sets captions) above rows of labels that stand in the same column frames.
#include <QStringList>

class QWidget;

namespace testsupport {

struct CaptionEdges {
    // Each column whose caption stands apart from its cells' edge: the table, the caption, the
    // cells' side and the two x's.
    QStringList apart;
    // Each column that was judged (a caption over cells with one edge), as "table: CAPTION side".
    QStringList judged;
    // Each dash of a missing figure that stands apart from its column's figures: the table, the
    // column, and the two x's.
    QStringList strayPlaceholders;
};

CaptionEdges captionEdgesOf(QWidget *window, int tolerance = 2);
// The same over every shown top-level window (the main window and the sheets over it).
CaptionEdges captionEdgesOfShownWindows(int tolerance = 2);

} // namespace testsupport
