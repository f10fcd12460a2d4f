#pragma once
// Encoded images held in memory (downloaded icons and pictures) and the image reader that
// decodes them.
#include <QByteArray>

class QImageReader;

// The format that encoded image bytes show in their first bytes, named as Qt's readers are
// ("png", "jpeg", "gif", "webp", "bmp", "svg"); empty for anything else.
QByteArray imageFormatOf(const QByteArray &bytes);

// Sets the reader to the format the bytes show, so that only that format's reader is asked.
// A reader left to find the format of data without a file name loads and asks every image
// plugin installed before the built-in formats; bytes of another kind are left to that search.
void presetImageFormat(QImageReader &reader, const QByteArray &bytes);
