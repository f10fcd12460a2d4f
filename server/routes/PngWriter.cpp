/*
 * Builds a PNG in memory from packed RGB rows. The encoder puts a filter byte before each row,
 * wraps the rows in a zlib stream of uncompressed blocks, and passes that to the chunk helper,
 * which frames it. Chunk fields and both checksums are big-endian; block lengths are
 * little-endian.
 */
#include "routes/PngWriter.h"

#include <algorithm>
#include <array>

namespace standin {

namespace {

quint32 pngWriterCrc32(const QByteArray &data)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xffffffffu;
    for (const char ch : data)
        c = table[(c ^ quint8(ch)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

void pngWriterPutU32(QByteArray &out, quint32 v)
{
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

void pngWriterChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    // The length counts the data alone, while the CRC also covers the four type bytes.
    pngWriterPutU32(png, quint32(data.size()));
    QByteArray body(type, 4);
    body.append(data);
    png.append(body);
    pngWriterPutU32(png, pngWriterCrc32(body));
}

} // namespace

QByteArray encodeRgbPng(int width, int height, const QByteArray &rgb)
{
    QByteArray raw;
    raw.reserve((width * 3 + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw.append('\0');  // no filter
        raw.append(rgb.mid(qsizetype(y) * width * 3, qsizetype(width) * 3));
    }
    QByteArray z("\x78\x01", 2);
    quint32 a = 1, b = 0;
    for (const char ch : raw) {
        // Adler-32 runs over the uncompressed bytes, filter bytes included.
        a = (a + quint8(ch)) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block's length has 16 bits, hence 65535. A 256 x 256 image has 196864 raw bytes:
    // three full blocks, then 259, written 03 01 with complement FC FE.
    for (qsizetype pos = 0; pos < raw.size(); pos += 65535) {
        const qsizetype len = std::min<qsizetype>(65535, raw.size() - pos);
        z.append(char(pos + len >= raw.size() ? 1 : 0));
        z.append(char(len & 0xff)).append(char(len >> 8));
        z.append(char(~len & 0xff)).append(char((~len >> 8) & 0xff));
        z.append(raw.mid(pos, len));
    }
    pngWriterPutU32(z, (b << 16) | a);

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    pngWriterPutU32(header, quint32(width));
    pngWriterPutU32(header, quint32(height));
    // Eight bits per channel, truecolour, deflate, standard filtering, no interlacing.
    header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    pngWriterChunk(png, "IHDR", header);
    pngWriterChunk(png, "IDAT", z);
    pngWriterChunk(png, "IEND", QByteArray());
    return png;
}

} // namespace standin
