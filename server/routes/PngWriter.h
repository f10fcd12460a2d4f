#pragma once
// A small PNG writer for the stand-in's made-up images (stored deflate blocks, so no compression
// library is needed).
#include <QByteArray>

namespace standin {
// A truecolour PNG of `width` x `height` pixels from `rgb`: the rows top to bottom, three bytes
// (red, green, blue) per pixel, no filter bytes.
QByteArray encodeRgbPng(int width, int height, const QByteArray &rgb);
} // namespace standin
