#pragma once
// Wrapping our own texts well.
#include <QString>

// The text with its last two words joined by a no-break space, so that where it wraps its last
// line never holds one word alone ("API." under a full line). A text of one word is unchanged.
QString withoutLoneLastWord(const QString &text);
