/*
 * Draws store marks from SVG path text, alone as an icon or beside the store's name in a bordered
 * badge. The text is read by a small tokenizer, turned into a QPainterPath by parseSVGPath() and
 * kept by markPath() in 24-unit coordinates; path() then fits it to the wanted rectangle. Both
 * widgets paint through StoreIcon::paintMark(), which uses a symbol in place of a path for the mac
 * platform. Colours are read during painting, so a theme change needs only a repaint.
 */
#include "ui/StoreMarks.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QPainter>

#include <charconv>
#include <cmath>
#include <string>

namespace {

// Apple mark: the body (two lobes with a bite on the right) and the leaf, in a 24-unit box.
const char *const kAppleMarkData =
    "M12 7.3C13.1 7.3 14.5 6.4 16 6.4C17.3 6.4 18.7 7 19.6 8.3C17.4 9.6 17.1 13.4 19.9 14.9"
    "C19.3 16.6 18.5 18.2 17.4 19.6C16.5 20.8 15.6 21.6 14.5 21.6C13.4 21.6 13 20.9 11.9 20.9"
    "C10.8 20.9 10.3 21.6 9.3 21.6C8.2 21.6 7.3 20.7 6.4 19.5C4.6 17.1 3.5 13.6 4.6 10.7"
    "C5.3 8 7.3 6.4 9.3 6.4C10.4 6.4 11.2 7.3 12 7.3z"
    "M15.5 2.2C15.6 3.5 15.1 4.6 14.4 5.4C13.7 6.2 12.6 6.8 11.6 6.7C11.5 5.5 12 4.4 12.7 3.6"
    "C13.4 2.8 14.6 2.3 15.5 2.2z";

// Google Play mark: a play triangle with rounded corners, cut into its four facets.
const char *const kPlayMarkData =
    "M3.9 2.3L13.6 12L3.9 21.7a1.3 1.3 0 0 1-.5-1V3.3a1.3 1.3 0 0 1 .5-1z"
    "m1.3-.6l11.2 6.3l-2.6 2.6L5.2 1.7z"
    "m11.9 6.7l3.4 1.9c1.2.7 1.2 2.7 0 3.4l-3.4 1.9l-2.8-2.8L17.1 8.4z"
    "M5.2 22.3l9-8.9l2.6 2.6L5.2 22.3z";

bool isSeparator(char c)
{
    return c == 9 || c == 10 || c == 13 || c == 32 || c == 44;
}

bool isCommand(char c)
{
    static const std::string letters = "MmLlHhVvCcSsQqTtAaZz";
    return c != 0 && letters.find(c) != std::string::npos;
}

// A cursor over the path bytes. It keeps a reference, not a copy, so the array must outlive the
// reader. After a failed number() the position may already have moved, so the caller stops and
// does not try another reading.
class PathReader {
public:
    explicit PathReader(const QByteArray &bytes) : s(bytes) {}

    void skipSeparators()
    {
        while (pos < s.size() && isSeparator(s[pos]))
            ++pos;
    }

    // Takes the longest run that can be one number, then converts it. A sign counts only at the
    // start or after the exponent letter and a second dot ends the run, so packed text splits
    // properly: "1.2.7" gives 1.2 and 0.7, and "-.5-1" gives -0.5 and -1.
    std::optional<double> number()
    {
        skipSeparators();
        const qsizetype start = pos;
        if (pos < s.size() && (s[pos] == '+' || s[pos] == '-'))
            ++pos;
        bool digit = false, dot = false;
        while (pos < s.size()) {
            const char c = s[pos];
            if (c >= '0' && c <= '9') {
                digit = true;
                ++pos;
            } else if (c == '.' && !dot) {
                dot = true;
                ++pos;
            } else {
                break;
            }
        }
        if (digit && pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
            ++pos;
            if (pos < s.size() && (s[pos] == '+' || s[pos] == '-'))
                ++pos;
            while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9')
                ++pos;
        }
        if (!digit)
            return std::nullopt;
        std::string text(s.constData() + start, size_t(pos - start));
        // std::from_chars accepts a leading minus but not a plus.
        if (!text.empty() && text[0] == '+')
            text.erase(0, 1);
        double value = 0;
        const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole run must convert: "1e" stops before the "e" and gives nothing, as does a value
        // out of range for a double.
        if (res.ec != std::errc() || res.ptr != text.data() + text.size())
            return std::nullopt;
        return value;
    }

    // Reads exactly one character, because arc flags may be written without separators: in "015"
    // the flags are 0 and 1 and the next number is 5, where number() would take all three digits.
    std::optional<bool> flag()
    {
        skipSeparators();
        if (pos < s.size() && (s[pos] == '0' || s[pos] == '1'))
            return s[pos++] == '1';
        return std::nullopt;
    }

    const QByteArray &s;
    qsizetype pos = 0;
};

QPointF rotate(QPointF p, double phi)
{
    const double c = std::cos(phi), sn = std::sin(phi);
    return {c * p.x() - sn * p.y(), sn * p.x() + c * p.y()};
}

// Appends an SVG arc from p1, which must be the path's current position, to p2. The end points are
// converted to a centre, a start angle and a signed sweep, working in axes turned by -phi with the
// chord's midpoint as origin; cubic curves then approximate the arc.
void arcTo(QPainterPath &path, QPointF p1, double rx, double ry, double angle, bool largeArc, bool sweep, QPointF p2)
{
    if (rx == 0 || ry == 0 || p1 == p2) {
        path.lineTo(p2);
        return;
    }
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    const double phi = angle * M_PI / 180.0;
    const QPointF d = rotate((p1 - p2) / 2.0, -phi);
    const double x1 = d.x(), y1 = d.y();
    // Above 1 the ellipse is too small to reach both points, and both radii grow by the root. With
    // radii of 3 and points 10 apart, lambda is 25/9, the factor 5/3 and the new radii 5, just
    // enough to span the chord.
    const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    double coef = 0;
    // After such scaling num is about zero and rounding can push it below; the clamp keeps the
    // square root from giving NaN.
    if (den != 0)
        coef = std::sqrt(std::max(0.0, num / den));
    // Two centres fit the same points and radii, one on each side of the chord; the two flags
    // choose between them.
    if (largeArc == sweep)
        coef = -coef;
    const double cxp = coef * (rx * y1 / ry), cyp = coef * (-ry * x1 / rx);
    const QPointF centre = rotate(QPointF(cxp, cyp), phi) + (p1 + p2) / 2.0;
    const QPointF u((x1 - cxp) / rx, (y1 - cyp) / ry);
    const QPointF v((-x1 - cxp) / rx, (-y1 - cyp) / ry);
    const double theta1 = std::atan2(u.y(), u.x());
    double delta = std::atan2(u.x() * v.y() - u.y() * v.x(), u.x() * v.x() + u.y() * v.y());
    // atan2 gives the shorter turn, so a full turn is added or removed when its sign disagrees
    // with the sweep flag: -90 degrees becomes 270 when sweep is set.
    if (!sweep && delta > 0)
        delta -= 2 * M_PI;
    if (sweep && delta < 0)
        delta += 2 * M_PI;
    // One cubic covers at most a quarter turn, to keep the approximation close; 270 degrees takes
    // three.
    const int n = std::max(1, int(std::ceil(std::fabs(delta) / (M_PI / 2))));
    const double step = delta / n;
    // The handle length relative to the tangent, about 0.5523 for a quarter turn. It is negative
    // when step is, which points the handles the right way for arcs drawn in the other direction.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto point = [&](double t) { return centre + rotate(QPointF(rx * std::cos(t), ry * std::sin(t)), phi); };
    auto direction = [&](double t) { return rotate(QPointF(-rx * std::sin(t), ry * std::cos(t)), phi); };
    double t = theta1;
    for (int i = 0; i < n; ++i) {
        const double t2 = t + step;
        const bool last = i == n - 1;
        // The last piece ends on p2 itself, so rounding leaves no gap before the next segment.
        const QPointF end = last ? p2 : point(t2);
        const QPointF c1 = point(t) + k * direction(t);
        const QPointF c2 = end - k * direction(last ? theta1 + delta : t2);
        path.cubicTo(c1, c2, end);
        t = t2;
    }
}

} // namespace

// Parses until the text ends or something does not fit, and returns what was drawn up to there.
// Each case reads and checks its arguments before touching the path, so a broken command adds no
// partial segment. current, start and the last control point carry the state from one command to
// the next.
QPainterPath StoreMarkShape::parseSVGPath(const QString &data)
{
    const QByteArray bytes = data.toUtf8();
    PathReader r(bytes);
    QPainterPath path;
    QPointF current(0, 0), start(0, 0);
    enum class ControlKind { none, cubic, quadratic };
    QPointF lastControl;
    ControlKind lastKind = ControlKind::none;
    char previous = 0;
    bool started = false;  // a subpath is open (QPainterPath needs a moveTo before drawing)

    auto ensureStarted = [&]() {
        if (!started) {
            path.moveTo(current);
            started = true;
        }
    };

    while (true) {
        r.skipSeparators();
        if (r.pos >= bytes.size())
            break;
        char command;
        if (isCommand(bytes[r.pos])) {
            command = bytes[r.pos];
            ++r.pos;
        } else {
            if (previous == 0 || previous == 'Z' || previous == 'z')
                break;
            // Numbers without a letter repeat the last command, so "L1 1 2 2" draws two lines.
            // This is refused at the very start and after Z, which takes no numbers and would loop
            // without advancing.
            command = previous;
        }
        const bool relative = command >= 'a' && command <= 'z';
        const QPointF origin = relative ? current : QPointF(0, 0);
        const char upper = char(command & ~0x20);
        bool ok = true;
        // After the first failure later reads return 0 without moving the cursor, so a case can
        // read all its numbers and test ok once.
        auto num = [&]() -> double {
            if (!ok)
                return 0;
            const auto v = r.number();
            if (!v) {
                ok = false;
                return 0;
            }
            return *v;
        };
        // Separate statements fix the order of x before y; as arguments of one constructor call
        // the two reads could run in either order.
        auto pt = [&]() -> QPointF {
            const double x = num();
            const double y = num();
            return QPointF(x, y) + origin;
        };

        switch (upper) {
        case 'M': {
            const QPointF p = pt();
            if (!ok)
                return path;
            path.moveTo(p);
            started = true;
            current = start = p;
            lastKind = ControlKind::none;
            // Further pairs after a move are lines, so the remembered command becomes L or l;
            // continue skips the assignment after the switch that would overwrite it.
            previous = relative ? 'l' : 'L';
            continue;
        }
        case 'L': {
            const QPointF p = pt();
            if (!ok)
                return path;
            ensureStarted();
            path.lineTo(p);
            current = p;
            lastKind = ControlKind::none;
            break;
        }
        case 'H': {
            const double x = num();
            if (!ok)
                return path;
            ensureStarted();
            const QPointF p(relative ? current.x() + x : x, current.y());
            path.lineTo(p);
            current = p;
            lastKind = ControlKind::none;
            break;
        }
        case 'V': {
            const double y = num();
            if (!ok)
                return path;
            ensureStarted();
            const QPointF p(current.x(), relative ? current.y() + y : y);
            path.lineTo(p);
            current = p;
            lastKind = ControlKind::none;
            break;
        }
        case 'C': {
            const QPointF c1 = pt(), c2 = pt(), p = pt();
            if (!ok)
                return path;
            ensureStarted();
            path.cubicTo(c1, c2, p);
            lastControl = c2;
            lastKind = ControlKind::cubic;
            current = p;
            break;
        }
        case 'S': {
            const QPointF c2 = pt(), p = pt();
            if (!ok)
                return path;
            ensureStarted();
            // The first control point mirrors the previous cubic's second one about the current
            // point: with (4,0) before and (6,2) current it is (8,4). After any other kind of
            // command it is the current point itself.
            const QPointF c1 = lastKind == ControlKind::cubic ? 2 * current - lastControl : current;
            path.cubicTo(c1, c2, p);
            lastControl = c2;
            lastKind = ControlKind::cubic;
            current = p;
            break;
        }
        case 'Q': {
            const QPointF c = pt(), p = pt();
            if (!ok)
                return path;
            ensureStarted();
            path.quadTo(c, p);
            lastControl = c;
            lastKind = ControlKind::quadratic;
            current = p;
            break;
        }
        case 'T': {
            const QPointF p = pt();
            if (!ok)
                return path;
            ensureStarted();
            // The mirrored point is stored again below, so a chain of T commands keeps reflecting
            // from its own computed controls.
            const QPointF c = lastKind == ControlKind::quadratic ? 2 * current - lastControl : current;
            path.quadTo(c, p);
            lastControl = c;
            lastKind = ControlKind::quadratic;
            current = p;
            break;
        }
        case 'A': {
            const double rx = num(), ry = num(), angle = num();
            if (!ok)
                return path;
            const auto large = r.flag();
            if (!large)
                return path;
            const auto sweep = r.flag();
            if (!sweep)
                return path;
            const QPointF p = pt();
            if (!ok)
                return path;
            ensureStarted();
            arcTo(path, current, rx, ry, angle, *large, *sweep, p);
            current = p;
            lastKind = ControlKind::none;
            break;
        }
        case 'Z': {
            if (started)
                path.closeSubpath();
            // A relative command after Z counts from the subpath's start. In the play mark,
            // "m1.3-.6" after a subpath begun at (3.9,2.3) moves to (5.2,1.7).
            current = start;
            started = false;
            lastKind = ControlKind::none;
            break;
        }
        default:
            return path;
        }
        previous = command;
    }
    return path;
}

// Each text is parsed once, on the first call, and the returned reference stays valid until the
// program exits. Every platform but android gets the Apple mark.
const QPainterPath &StoreMarkShape::markPath(StorePlatform platform)
{
    static const QPainterPath apple = parseSVGPath(QString::fromLatin1(kAppleMarkData));
    static const QPainterPath play = parseSVGPath(QString::fromLatin1(kPlayMarkData));
    return platform == StorePlatform::android ? play : apple;
}

QPainterPath StoreMarkShape::path(const QRectF &rect) const
{
    // Scales by the shorter side and centres along the longer one: a 48 by 24 rectangle gives a
    // scale of 1 and a shift of 12 to the right.
    const qreal s = std::min(rect.width(), rect.height()) / 24.0;
    QTransform t;
    // QTransform applies the later call to the points first, so they are scaled and then shifted;
    // in the other order the shift would be scaled too.
    t.translate(rect.x() + (rect.width() - 24 * s) / 2, rect.y() + (rect.height() - 24 * s) / 2);
    t.scale(s, s);
    return t.map(markPath(m_platform));
}

// ---- StoreIcon ---------------------------------------------------------------------------

StoreIcon::StoreIcon(StorePlatform platform, qreal size, QWidget *parent)
    : QWidget(parent), m_platform(platform), m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(displayName(platform));
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void StoreIcon::setPlatform(StorePlatform platform)
{
    m_platform = platform;
    setAccessibleName(displayName(platform));
    update();
}

void StoreIcon::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QSize StoreIcon::sizeHint() const
{
    const int s = qCeil(m_size);
    return {s, s};
}

void StoreIcon::paintMark(QPainter &painter, const QRectF &rect, StorePlatform platform, const QColor &color)
{
    if (platform == StorePlatform::mac) {
        paintSymbol(painter, rect, QStringLiteral("laptopcomputer"), color);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(StoreMarkShape(platform).path(rect));
    painter.restore();
}

void StoreIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The mark shrinks with a small widget but does not grow past m_size: 12 in a 20 by 16 widget
    // is painted at (4,2).
    const qreal side = std::min<qreal>(m_size, std::min(width(), height()));
    const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
    paintMark(p, square, m_platform, m_color.isValid() ? m_color : Theme::textPrimary());
}

// ---- StoreBadge --------------------------------------------------------------------------

namespace {
constexpr qreal kBadgeIcon = 10, kBadgeGap = 4, kBadgePadX = 6, kBadgePadY = 2;
}

StoreBadge::StoreBadge(StorePlatform platform, QWidget *parent) : QWidget(parent), m_platform(platform)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(displayName(platform));
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void StoreBadge::setPlatform(StorePlatform platform)
{
    m_platform = platform;
    setAccessibleName(displayName(platform));
    // The name's width is part of the size hint, so the layout must ask again; StoreIcon's hint
    // depends on its fixed size alone.
    updateGeometry();
    update();
}

QSize StoreBadge::sizeHint() const
{
    // Must be the font used in paintEvent(), or the name would not fit the measured width. A name
    // 30 wide gives 12 + 10 + 4 + 30 = 56.
    const QFontMetricsF fm(appFont(11, 500));
    const qreal w = kBadgePadX * 2 + kBadgeIcon + kBadgeGap + fm.horizontalAdvance(displayName(m_platform));
    const qreal h = kBadgePadY * 2 + std::max(kBadgeIcon, fm.height());
    return {qCeil(w), qCeil(h)};
}

void StoreBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fg = Theme::textSecondary();
    // Half a pixel inwards puts the one-pixel outline on whole pixels and inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Theme::hairline(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, 4, 4);
    const QRectF icon(kBadgePadX, (height() - kBadgeIcon) / 2, kBadgeIcon, kBadgeIcon);
    StoreIcon::paintMark(p, icon, m_platform, fg);
    p.setFont(appFont(11, 500));
    p.setPen(Theme::textFor(fg));
    // The icon ends at 16, so the text starts at 20 and stops 6 before the right edge, matching
    // the sum in sizeHint().
    const QRectF text(icon.right() + kBadgeGap, 0, width() - icon.right() - kBadgeGap - kBadgePadX, height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, displayName(m_platform));
}

#include "moc_StoreMarks.cpp"
