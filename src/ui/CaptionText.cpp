#include "ui/CaptionText.h"

namespace {

// Every hyphen between two letters or digits is followed by a word joiner.
QString compoundsKeptWhole(const QString &text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text.at(i);
        if (text.at(i) == QLatin1Char('-') && i > 0 && i + 1 < text.size() && text.at(i - 1).isLetterOrNumber() && text.at(i + 1).isLetterOrNumber())
            out += QChar(0x2060);
    }
    return out;
}

} // namespace

QString captionWithoutOrphan(const QString &source)
{
    const QString text = compoundsKeptWhole(source);
    const QString trimmed = text.trimmed();
    const qsizetype last = trimmed.lastIndexOf(QLatin1Char(' '));
    // A single word, or a last word that is the text's only break, stays as it is.
    if (last <= 0 || trimmed.lastIndexOf(QLatin1Char(' '), last - 1) < 0)
        return text;
    QString out = text;
    out[text.indexOf(trimmed) + last] = QChar(0x00A0);
    return out;
}
