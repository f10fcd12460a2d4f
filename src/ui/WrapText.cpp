/*
 * Swaps the last space before the final word for U+00A0, unless that gap is doubled, leading or
 * followed by nothing.
 */
#include "ui/WrapText.h"

QString withoutLoneLastWord(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    const qsizetype gap = end > 0 ? text.lastIndexOf(QLatin1Char(' '), end - 1) : -1;
    if (gap <= 0 || gap >= end - 1 || text.at(gap - 1).isSpace())
        return text;
    QString joined = text;
    joined[gap] = QChar(0x00A0);
    return joined;
}
