#include "routes/StoreIcons.h"

#include "routes/PngWriter.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace standin {

namespace {

constexpr int kStoreIconSize = 128;

// Capital letters and digits as strokes of a pen: polylines and elliptic arcs on a box 14 units
// high (y grows downwards, 0 the cap line, 14 the baseline), drawn with a round pen and covered
// by the pen's exact distance from each pixel's centre, so curves and slants come out smooth at
// any size the tile is shown at.
struct StoreIconPoint {
    double x = 0;
    double y = 0;
};
using StoreIconStroke = std::vector<StoreIconPoint>;

class StoreIconPen {
public:
    StoreIconPen &line(std::initializer_list<StoreIconPoint> points)
    {
        m_strokes.emplace_back(points);
        return *this;
    }
    // An arc of the ellipse around (cx, cy) from angle `from` to `to` (degrees, counter-clockwise
    // as on a page with y up), joined to the last stroke when `joined`.
    StoreIconPen &arc(double cx, double cy, double rx, double ry, double from, double to, bool joined = false)
    {
        if (!joined || m_strokes.empty())
            m_strokes.emplace_back();
        const int steps = std::max(8, int(std::ceil(std::abs(to - from) / 6.0)));
        for (int i = 0; i <= steps; ++i) {
            const double t = (from + (to - from) * i / steps) * M_PI / 180.0;
            m_strokes.back().push_back({cx + rx * std::cos(t), cy - ry * std::sin(t)});
        }
        return *this;
    }
    // Continues the last stroke with straight lines.
    StoreIconPen &to(std::initializer_list<StoreIconPoint> points)
    {
        for (const StoreIconPoint &p : points)
            m_strokes.back().push_back(p);
        return *this;
    }
    std::vector<StoreIconStroke> strokes() const { return m_strokes; }

private:
    std::vector<StoreIconStroke> m_strokes;
};

std::vector<StoreIconStroke> storeIconStrokes(QChar c)
{
    StoreIconPen p;
    switch (c.toLatin1()) {
    case 'A': p.line({{0, 14}, {5.5, 0}, {11, 14}}).line({{2.2, 9.4}, {8.8, 9.4}}); break;
    case 'B': p.line({{0, 14}, {0, 0}, {5.5, 0}}).arc(5.5, 3.5, 3.6, 3.5, 90, -90, true).to({{0, 7}, {6, 7}}).arc(6, 10.5, 4, 3.5, 90, -90, true).to({{0, 14}}); break;
    case 'C': p.arc(6, 7, 6, 7, 42, 318); break;
    case 'D': p.line({{0, 14}, {0, 0}, {4, 0}}).arc(4, 7, 6.5, 7, 90, -90, true).to({{0, 14}}); break;
    case 'E': p.line({{9.5, 0}, {0, 0}, {0, 14}, {9.5, 14}}).line({{0, 7}, {8, 7}}); break;
    case 'F': p.line({{9.5, 0}, {0, 0}, {0, 14}}).line({{0, 7}, {8, 7}}); break;
    case 'G': p.arc(6, 7, 6, 7, 45, 360).to({{6.5, 7}}).line({{12, 7}, {12, 12.2}}); break;
    case 'H': p.line({{0, 0}, {0, 14}}).line({{10, 0}, {10, 14}}).line({{0, 7}, {10, 7}}); break;
    case 'I': p.line({{3, 0}, {3, 14}}).line({{0, 0}, {6, 0}}).line({{0, 14}, {6, 14}}); break;
    case 'J': p.line({{8, 0}, {8, 10.2}}).arc(4.3, 10.2, 3.7, 3.8, 0, -170, true); break;
    case 'K': p.line({{0, 0}, {0, 14}}).line({{10, 0}, {0, 9}}).line({{3.6, 5.8}, {10.5, 14}}); break;
    case 'L': p.line({{0, 0}, {0, 14}, {9, 14}}); break;
    case 'M': p.line({{0, 14}, {0, 0}, {6.5, 11}, {13, 0}, {13, 14}}); break;
    case 'N': p.line({{0, 14}, {0, 0}, {10.5, 14}, {10.5, 0}}); break;
    case 'O': p.arc(6.5, 7, 6.5, 7, 0, 360); break;
    case 'P': p.line({{0, 14}, {0, 0}, {5.5, 0}}).arc(5.5, 4, 4.5, 4, 90, -90, true).to({{0, 8}}); break;
    case 'Q': p.arc(6.5, 7, 6.5, 7, 0, 360).line({{7.5, 9.8}, {12.8, 15.2}}); break;
    case 'R': p.line({{0, 14}, {0, 0}, {5.5, 0}}).arc(5.5, 4, 4.5, 4, 90, -90, true).to({{0, 8}}).line({{5, 8}, {10.5, 14}}); break;
    case 'S': p.arc(5, 3.6, 4.5, 3.6, 25, 270).arc(5, 10.6, 4.9, 3.4, 90, -205, true); break;
    case 'T': p.line({{0, 0}, {11, 0}}).line({{5.5, 0}, {5.5, 14}}); break;
    case 'U': p.line({{0, 0}, {0, 9}}).arc(5.25, 9, 5.25, 5, 180, 360, true).to({{10.5, 0}}); break;
    case 'V': p.line({{0, 0}, {5.5, 14}, {11, 0}}); break;
    case 'W': p.line({{0, 0}, {3.6, 14}, {7.25, 3}, {10.9, 14}, {14.5, 0}}); break;
    case 'X': p.line({{0, 0}, {10.5, 14}}).line({{10.5, 0}, {0, 14}}); break;
    case 'Y': p.line({{0, 0}, {5.5, 7.2}, {11, 0}}).line({{5.5, 7.2}, {5.5, 14}}); break;
    case 'Z': p.line({{0.5, 0}, {10.5, 0}, {0, 14}, {10.5, 14}}); break;
    case '0': p.arc(5.5, 7, 5.5, 7, 0, 360); break;
    case '1': p.line({{1.5, 3.2}, {5.5, 0}, {5.5, 14}}).line({{1.5, 14}, {9.5, 14}}); break;
    case '2': p.arc(5, 4.2, 4.6, 4.2, 160, -35).to({{0, 14}, {10, 14}}); break;
    case '3': p.arc(5, 3.6, 4.3, 3.6, 155, -90).arc(5, 10.6, 4.8, 3.4, 90, -160, true); break;
    case '4': p.line({{7.5, 14}, {7.5, 0}, {0, 10}, {10.5, 10}}); break;
    case '5': p.line({{9.5, 0}, {1.2, 0}, {0.7, 6.6}}).arc(5, 9.4, 4.8, 4.6, 140, -160, true); break;
    case '6': p.arc(5.2, 9.5, 4.8, 4.5, 0, 360).arc(9.6, 9.5, 9.2, 9, 180, 97); break;
    case '7': p.line({{0, 0}, {10, 0}, {3.5, 14}}); break;
    case '8': p.arc(5, 3.5, 4, 3.5, 0, 360).arc(5, 10.3, 4.8, 3.7, 0, 360); break;
    case '9': p.arc(4.8, 4.5, 4.8, 4.5, 0, 360).arc(0.4, 4.5, 9.2, 9, 0, -83); break;
    default: break;
    }
    return p.strokes();
}

// The distance from (x, y) to the segment from a to b.
double storeIconDistance(double x, double y, const StoreIconPoint &a, const StoreIconPoint &b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    const double ex = a.x + t * dx - x, ey = a.y + t * dy - y;
    return std::sqrt(ex * ex + ey * ey);
}

// The initial drawn on the tile: the name's first letter or digit, upper-cased; "_" (a plain
// tile) when it is not one the tiles can draw.
QChar storeIconInitial(const QString &name)
{
    for (const QChar c : name)
        if (c.isLetterOrNumber()) {
            const QChar upper = c.toUpper();
            return upper.unicode() < 128 && !storeIconStrokes(upper).empty() ? upper : QLatin1Char('_');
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

QString storeIconLetterSvg(QChar letter, double centreX, double top, double capHeight, const QString &colour)
{
    const std::vector<StoreIconStroke> strokes = storeIconStrokes(letter.toUpper());
    if (strokes.empty())
        return QString();
    const double scale = capHeight / 14.0;
    double minX = 1e9, maxX = -1e9;
    for (const StoreIconStroke &s : strokes)
        for (const StoreIconPoint &q : s) {
            minX = std::min(minX, q.x);
            maxX = std::max(maxX, q.x);
        }
    const double left = centreX - (maxX - minX) * scale / 2 - minX * scale;
    QString d;
    for (const StoreIconStroke &s : strokes)
        for (std::size_t i = 0; i < s.size(); ++i)
            d += QStringLiteral("%1%2 %3 ").arg(i == 0 ? QLatin1Char('M') : QLatin1Char('L')).arg(left + s[i].x * scale, 0, 'f', 2).arg(top + s[i].y * scale, 0, 'f', 2);
    return QStringLiteral("<path d=\"%1\" fill=\"none\" stroke=\"%2\" stroke-width=\"%3\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>")
        .arg(d.trimmed(), colour)
        .arg(2.3 * scale, 0, 'f', 2);
}

std::optional<QByteArray> storeIconPng(const QString &file)
{
    static const QRegularExpression valid(QStringLiteral("\\A([A-Za-z0-9._]{1,100})-([A-Z0-9_])\\.png\\z"));
    const auto m = valid.match(file);
    if (!m.hasMatch())
        return std::nullopt;
    const QString id = m.captured(1);
    const std::vector<StoreIconStroke> strokes = storeIconStrokes(m.captured(2).at(0));
    // A diagonal gradient between two shades of the app's hue, dark enough for a white letter.
    const double hue = stableInt({id, u"hue"}, 0, 359);
    const auto from = storeIconHsl(hue, 0.62, 0.50);
    const auto to = storeIconHsl(hue + 30, 0.66, 0.36);
    const int size = kStoreIconSize;
    // The letter is 64 pixels high, centred on the tile, its pen 2.3 units wide.
    constexpr double kCapHeight = 64;
    const double scale = kCapHeight / 14.0;
    const double halfPen = 2.3 * scale / 2;
    std::vector<StoreIconStroke> placed = strokes;
    double minX = 1e9, maxX = -1e9;
    for (const StoreIconStroke &s : strokes)
        for (const StoreIconPoint &q : s) {
            minX = std::min(minX, q.x);
            maxX = std::max(maxX, q.x);
        }
    const double left = (size - (maxX - minX) * scale) / 2 - minX * scale;
    const double top = (size - kCapHeight) / 2;
    for (StoreIconStroke &s : placed)
        for (StoreIconPoint &q : s)
            q = {left + q.x * scale, top + q.y * scale};
    QByteArray rgb;
    rgb.reserve(size * size * 3);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // How much of the pixel the pen covers: its distance from the pen's path, eased over
            // one pixel at the edge.
            double nearest = 1e9;
            for (const StoreIconStroke &s : placed) {
                if (s.size() == 1)
                    nearest = std::min(nearest, storeIconDistance(x + 0.5, y + 0.5, s[0], s[0]));
                for (std::size_t i = 1; i < s.size(); ++i)
                    nearest = std::min(nearest, storeIconDistance(x + 0.5, y + 0.5, s[i - 1], s[i]));
            }
            const double ink = std::clamp(halfPen + 0.5 - nearest, 0.0, 1.0);
            const double t = double(x + y) / double(2 * (size - 1));
            for (int k = 0; k < 3; ++k) {
                const double ground = from[k] + (to[k] - from[k]) * t;
                rgb.append(char(int(std::lround(ground + (255 - ground) * ink))));
            }
        }
    }
    return encodeRgbPng(size, size, rgb);
}

} // namespace standin
