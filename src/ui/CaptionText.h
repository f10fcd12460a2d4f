#pragma once
// Captions that wrap inside a card never leave one word alone on their last line: the last two
// words are joined by a no-break space, so the line breaks before them. Nor do they split a
// hyphenated compound ("read-only", "6-digit") at its hyphen: a word joiner (U+2060, drawn as
// nothing) follows every hyphen between two letters or digits, so a line breaks before the
// compound instead. (The app's faces have no non-breaking hyphen, U+2011.)
#include <QString>

QString captionWithoutOrphan(const QString &text);
