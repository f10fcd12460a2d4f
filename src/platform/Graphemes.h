#pragma once
// Characters as the user sees them (grapheme clusters): an accented letter, a flag or a family
// emoji is one character, whatever number of UTF-16 units it takes. Limits on typed text count
// these.
#include <QString>

namespace platform {

// The number of user-perceived characters of a text.
int graphemeCount(const QString &text);

// The first `limit` user-perceived characters of a text: a cut never splits an emoji or an accent
// from its letter. The whole text when it has at most `limit` of them; empty when `limit` <= 0.
QString firstGraphemes(const QString &text, qsizetype limit);

} // namespace platform
