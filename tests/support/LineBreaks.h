#pragma once
// Where wrapped texts break: a hyphenated compound ("read-only", "two-factor", "6-digit") is not
// split at its hyphen at a line's end, at any width its label may be given.
#include <QStringList>

class QWidget;

namespace testsupport {

// The word-wrapped labels under `root` (shown or not: a step's hidden parts too) whose text, laid
// out in the label's font at some width from 60 pixels to `widest`, ends a line at the hyphen of a
// compound; one line each, naming the text, the width and the split.
QStringList compoundsSplitAtLineEnds(QWidget *root, int widest = 640);

} // namespace testsupport
