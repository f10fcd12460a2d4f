#include "ui/ImageBytes.h"

#include <QImageReader>

QByteArray imageFormatOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QByteArrayLiteral("webp");
    if (bytes.startsWith("BM") && bytes.size() >= 26)
        return QByteArrayLiteral("bmp");
    // Vector images: markup (after a byte-order mark and white space) with an svg element near
    // the start. Compressed ones (svgz) are left to the search.
    qsizetype at = bytes.startsWith("\xef\xbb\xbf") ? 3 : 0;
    while (at < bytes.size() && (bytes.at(at) == ' ' || bytes.at(at) == '\t' || bytes.at(at) == '\r' || bytes.at(at) == '\n'))
        ++at;
    if (at < bytes.size() && bytes.at(at) == '<' && bytes.left(4096).contains("<svg"))
        return QByteArrayLiteral("svg");
    return {};
}

void presetImageFormat(QImageReader &reader, const QByteArray &bytes)
{
    const QByteArray format = imageFormatOf(bytes);
    if (format.isEmpty())
        return;
    reader.setFormat(format);
    reader.setAutoDetectImageFormat(false);
}
