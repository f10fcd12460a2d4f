#include "routes/StoreIcons.h"

#include "routes/PngWriter.h"

#include <QRegularExpression>

#include <array>
#include <cmath>

namespace standin {

namespace {

constexpr int kStoreIconSize = 128;
constexpr int kStoreIconCell = 12;  // one dot of the 5 x 7 letter

// Capital letters and digits on a 5 x 7 grid: one byte per row, top first, bit 4 the left column.
struct StoreIconGlyph {
    char c;
    quint8 rows[7];
};
const StoreIconGlyph kStoreIconGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
};

const StoreIconGlyph *storeIconGlyph(QChar c)
{
    for (const StoreIconGlyph &g : kStoreIconGlyphs)
        if (c == QLatin1Char(g.c))
            return &g;
    return nullptr;
}

// The initial drawn on the tile: the name's first letter or digit, upper-cased; "_" (a plain
// tile) when it is not one the tiles can draw.
QChar storeIconInitial(const QString &name)
{
    for (const QChar c : name)
        if (c.isLetterOrNumber()) {
            const QChar upper = c.toUpper();
            return storeIconGlyph(upper) ? upper : QLatin1Char('_');
        }
    return QLatin1Char('_');
}

// A colour of the hue (degrees) at the saturation and lightness (0..1), as red, green, blue.
std::array<int, 3> storeIconHsl(double hue, double s, double l)
{
    const double c = (1 - std::abs(2 * l - 1)) * s;
    const double h = std::fmod(hue, 360.0) / 60.0;
    const double x = c * (1 - std::abs(std::fmod(h, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (h < 1) { r = c; g = x; }
    else if (h < 2) { r = x; g = c; }
    else if (h < 3) { g = c; b = x; }
    else if (h < 4) { g = x; b = c; }
    else if (h < 5) { r = x; b = c; }
    else { r = c; b = x; }
    const double m = l - c / 2;
    return {int(std::lround((r + m) * 255)), int(std::lround((g + m) * 255)), int(std::lround((b + m) * 255))};
}

} // namespace

QString storeIconUrl(Api &api, const QString &storeId, const QString &name)
{
    QString id = storeId.left(100);
    for (QChar &c : id)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    if (id.isEmpty())
        id = QStringLiteral("app");
    return api.siteAddress() + QStringLiteral("/icons/") + id + QLatin1Char('-') + storeIconInitial(name) + QStringLiteral(".png");
}

QString trackedAppIconUrl(Api &api, const Row &trackedApp)
{
    return storeIconUrl(api, trackedApp.value(QStringLiteral("store_id")).toString(), trackedApp.value(QStringLiteral("name")).toString());
}

std::optional<QByteArray> storeIconPng(const QString &file)
{
    static const QRegularExpression valid(QStringLiteral("^([A-Za-z0-9._]{1,100})-([A-Z0-9_])\\.png$"));
    const auto m = valid.match(file);
    if (!m.hasMatch())
        return std::nullopt;
    const QString id = m.captured(1);
    const StoreIconGlyph *glyph = storeIconGlyph(m.captured(2).at(0));
    // A diagonal gradient between two shades of the app's hue, dark enough for a white letter.
    const double hue = stableInt({id, u"hue"}, 0, 359);
    const auto from = storeIconHsl(hue, 0.62, 0.50);
    const auto to = storeIconHsl(hue + 30, 0.66, 0.36);
    const int size = kStoreIconSize;
    const int left = (size - 5 * kStoreIconCell) / 2;
    const int top = (size - 7 * kStoreIconCell) / 2;
    QByteArray rgb;
    rgb.reserve(size * size * 3);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            bool ink = false;
            if (glyph && x >= left && x < left + 5 * kStoreIconCell && y >= top && y < top + 7 * kStoreIconCell) {
                const int col = (x - left) / kStoreIconCell;
                const int row = (y - top) / kStoreIconCell;
                ink = (glyph->rows[row] >> (4 - col)) & 1;
            }
            const double t = double(x + y) / double(2 * (size - 1));
            for (int k = 0; k < 3; ++k)
                rgb.append(char(ink ? 255 : int(std::lround(from[k] + (to[k] - from[k]) * t))));
        }
    }
    return encodeRgbPng(size, size, rgb);
}

} // namespace standin
