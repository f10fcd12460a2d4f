/*
 * Counts and cuts text at the grapheme boundaries Qt finds, so that positions in UTF-16 units
 * never split a character.
 */
#include "platform/Graphemes.h"

#include <QTextBoundaryFinder>

namespace platform {

int graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString firstGraphemes(const QString &text, qsizetype limit)
{
    if (limit <= 0)
        return {};
    if (text.size() <= limit)  // never more characters than UTF-16 units
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder returns -1 past the end, which ends the loop; empty text counts 0.
    while (finder.toNextBoundary() > 0) {
        if (++count == limit)
            return text.left(finder.position());
    }
    return text;
}

} // namespace platform
