#pragma once
// Captions that wrap inside a card never leave one word alone on their last line: the last two
// words are joined by a no-break space, so the line breaks before them.
#include <QString>

QString captionWithoutOrphan(const QString &text);
