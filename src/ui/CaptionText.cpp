#include "ui/CaptionText.h"

QString captionWithoutOrphan(const QString &text)
{
    const QString trimmed = text.trimmed();
    const qsizetype last = trimmed.lastIndexOf(QLatin1Char(' '));
    // A single word, or a last word that is the text's only break, stays as it is.
    if (last <= 0 || trimmed.lastIndexOf(QLatin1Char(' '), last - 1) < 0)
        return text;
    QString out = text;
    out[text.indexOf(trimmed) + last] = QChar(0x00A0);
    return out;
}
