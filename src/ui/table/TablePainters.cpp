#include "ui/table/TablePainters.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace tablepaint {

namespace {
QColor withAlpha(QColor c, qreal a)
{
    c.setAlphaF(c.alphaF() * a);
    return c;
}

constexpr int kCapsulePadX = 9;
constexpr int kCapsulePadY = 3;
constexpr int kCapsuleSymbol = 12;
constexpr int kCapsuleGap = 4;

QFont capsuleFont()
{
    return appFont(11.5, 600);
}
} // namespace

QSize capsuleSize(const CapsuleBadge &badge)
{
    const QFontMetrics fm(capsuleFont());
    int w = kCapsulePadX * 2 + fm.horizontalAdvance(badge.label);
    if (!badge.symbol.isEmpty())
        w += kCapsuleSymbol + kCapsuleGap;
    return {w, kCapsulePadY * 2 + std::max(fm.height(), kCapsuleSymbol)};
}

QRect paintCapsule(QPainter &p, const QRect &cell, int x, const CapsuleBadge &badge)
{
    const QSize size = capsuleSize(badge);
    const QRect r(x, cell.top() + (cell.height() - size.height()) / 2, size.width(), size.height());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(badge.color, 0.15));
    p.drawRoundedRect(QRectF(r), r.height() / 2.0, r.height() / 2.0);
    int textX = r.left() + kCapsulePadX;
    if (!badge.symbol.isEmpty()) {
        paintSymbol(p, QRectF(textX, r.center().y() - kCapsuleSymbol / 2.0 + 0.5, kCapsuleSymbol, kCapsuleSymbol), badge.symbol, badge.color);
        textX += kCapsuleSymbol + kCapsuleGap;
    }
    p.setFont(capsuleFont());
    p.setPen(badge.color);
    p.drawText(QRect(textX, r.top(), r.right() - textX, r.height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, badge.label);
    p.restore();
    return r;
}

QColor scoreBandColor(int value, MetricKind kind)
{
    if (value >= 40 && value < 60)
        return Theme::warningAmber();
    const bool high = value >= 60;
    if (kind == MetricKind::popularity)
        return high ? Theme::positiveGreen() : Theme::negativeRed();
    return high ? Theme::negativeRed() : Theme::positiveGreen();
}

void paintMetricBadge(QPainter &p, const QRect &cell, int x, std::optional<int> value, MetricKind kind,
                      const std::optional<QString> &source, int numberWidth, int barWidth)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const bool belowFloor = !value && source && *source == QLatin1String("below_floor");
    if (!value && !belowFloor) {
        p.setFont(appFont(13, 400));
        p.setPen(Theme::textTertiary());
        p.drawText(QRect(x, cell.top(), 20, cell.height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("-"));
        p.restore();
        return;
    }
    p.setFont(tabularDigits(appFont(13, 500)));
    p.setPen(belowFloor ? Theme::textSecondary() : Theme::textPrimary());
    p.drawText(QRect(x, cell.top(), numberWidth, cell.height()), Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine,
               belowFloor ? QStringLiteral("<10") : QString::number(*value));
    const QRectF track(x + numberWidth + 8, cell.center().y() - 3 + 0.5, barWidth, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::subtleFill());
    p.drawRoundedRect(track, 3, 3);
    if (belowFloor) {
        p.setBrush(withAlpha(Theme::textSecondary(), 0.4));
        p.drawRoundedRect(QRectF(track.left(), track.top(), 5, 6), 3, 3);
    } else {
        const qreal w = std::max<qreal>(*value * barWidth / 100.0, 3);
        p.setBrush(scoreBandColor(*value, kind));
        p.drawRoundedRect(QRectF(track.left(), track.top(), w, 6), 3, 3);
    }
    p.restore();
}

void paintSourceTag(QPainter &p, const QRect &cell, int x, const std::optional<QString> &source)
{
    if (!source)
        return;
    QString text;
    QColor fg;
    QColor bg;
    if (*source == QLatin1String("asa") || *source == QLatin1String("dictionary")) {
        text = QStringLiteral("APPLE");
        fg = Theme::positiveGreen();
        bg = withAlpha(fg, 0.15);
    } else if (*source == QLatin1String("estimate")) {
        text = QStringLiteral("EST.");
        fg = Theme::textSecondary();
        bg = Theme::subtleFill();
    } else {
        return;
    }
    QFont f = appFont(8, 700);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    const int h = QFontMetrics(f).height() + 2;
    const QRectF r(x, cell.center().y() - h / 2.0 + 0.5, 38, h);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(r, 4, 4);
    p.setFont(f);
    p.setPen(fg);
    p.drawText(r, Qt::AlignCenter, text);
    p.restore();
}

QString sourceTagHelp(const std::optional<QString> &source)
{
    if (source && (*source == QLatin1String("asa") || *source == QLatin1String("dictionary")))
        return QStringLiteral("Verified Apple search data");
    if (source && *source == QLatin1String("estimate"))
        return QStringLiteral("Our calibrated estimate - upgrades automatically when verified data lands");
    return {};
}

void paintDemandMeter(QPainter &p, const QRect &cell, int x, std::optional<int> band, const QString &label, bool compact)
{
    p.save();
    if (!band) {
        p.setFont(appFont(13, 400));
        p.setPen(Theme::textTertiary());
        p.drawText(QRect(x, cell.top(), 20, cell.height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("-"));
        p.restore();
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    const int step = std::clamp(*band, 0, 5);
    const qreal height = 16;
    const qreal bottom = cell.center().y() + height / 2;
    p.setPen(Qt::NoPen);
    for (int n = 1; n <= 5; ++n) {
        const qreal h = n * height / 5;
        p.setBrush(n <= step ? Theme::textPrimary() : withAlpha(Theme::textSecondary(), 0.25));
        p.drawRoundedRect(QRectF(x + (n - 1) * 7, bottom - h, 4, h), 1.5, 1.5);
    }
    if (!compact) {
        p.setFont(appFont(13, 400));
        p.setPen(Theme::textPrimary());
        const int lx = x + 5 * 4 + 4 * 3 + 7;
        p.drawText(QRect(lx, cell.top(), cell.right() - lx, cell.height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   label);
    }
    p.restore();
}

bool hasTrend(const QList<std::optional<int>> &values)
{
    int n = 0;
    for (const auto &v : values)
        if (v && ++n >= 2)
            return true;
    return false;
}

bool paintSparkline(QPainter &p, const QRectF &rect, const QList<std::optional<int>> &values, qreal opacity)
{
    std::optional<int> first;
    std::optional<int> last;
    for (const auto &v : values) {
        if (!v)
            continue;
        if (!first)
            first = v;
        last = v;
    }
    if (!hasTrend(values)) {
        p.save();
        p.setFont(appFont(11, 400));
        p.setPen(Theme::textTertiary());
        p.drawText(rect, Qt::AlignCenter, QStringLiteral("-"));
        p.restore();
        return false;
    }
    QColor color = *last < *first ? Theme::negativeRed() : Theme::positiveGreen();
    color.setAlphaF(opacity);
    const qreal w = rect.width();
    const qreal h = rect.height();
    const qreal step = (w - 3) / std::max<qsizetype>(values.size() - 1, 1);
    auto px = [&](qsizetype i) { return rect.left() + i * step + 1.5; };
    auto py = [&](int v) { return rect.top() + (1 - std::clamp(v / 100.0, 0.0, 1.0)) * (h - 3) + 1.5; };

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    QList<QPointF> run;
    auto closeRun = [&] {
        if (run.size() == 1) {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QRectF(run.first().x() - 1.5, run.first().y() - 1.5, 3, 3));
        } else if (run.size() > 1) {
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(run.constData(), int(run.size()));
        }
        run.clear();
    };
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values.at(i))
            run.append(QPointF(px(i), py(*values.at(i))));
        else
            closeRun();
    }
    closeRun();
    p.restore();
    return true;
}

void paintSkeletonBar(QPainter &p, const QRectF &rect, qreal opacity)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor c = Theme::subtleFill();
    // The fill is very light; darken it a touch against the card so the bar reads in both themes.
    c = Theme::shared().isDark() ? c.lighter(135) : c.darker(108);
    c.setAlphaF(opacity);
    p.setBrush(c);
    p.drawRoundedRect(rect, 4, 4);
    p.restore();
}

void paintCheckbox(QPainter &p, const QRect &cell, Qt::CheckState state, bool hover)
{
    const qreal s = 14;
    const QRectF r(cell.left() + (cell.width() - s) / 2.0, cell.top() + (cell.height() - s) / 2.0, s, s);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (state == Qt::Unchecked) {
        p.setBrush(Theme::cardBackground());
        p.setPen(QPen(hover ? Theme::textTertiary() : Theme::hairline().darker(115), 1));
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::accentBlue());
        p.drawRoundedRect(r, 4, 4);
        QPen mark(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(mark);
        if (state == Qt::PartiallyChecked) {
            p.drawLine(QPointF(r.left() + 3.5, r.center().y()), QPointF(r.right() - 3.5, r.center().y()));
        } else {
            const QPointF pts[3] = {QPointF(r.left() + 3.4, r.center().y() + 0.2), QPointF(r.left() + 6, r.bottom() - 3.6),
                                    QPointF(r.right() - 3.2, r.top() + 3.8)};
            p.drawPolyline(pts, 3);
        }
    }
    p.restore();
}

void paintIconStack(QPainter &p, const QRect &cell, int x, const QList<QPixmap> &icons, int total, int iconSize)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int top = cell.top() + (cell.height() - iconSize) / 2;
    int cx = x;
    for (const QPixmap &icon : icons) {
        const QRectF r(cx, top, iconSize, iconSize);
        QPainterPath path;
        path.addRoundedRect(r, 5, 5);
        if (icon.isNull()) {
            p.fillPath(path, Theme::subtleFill().darker(110));
        } else {
            p.save();
            p.setClipPath(path);
            p.drawPixmap(r.toRect(), icon);
            p.restore();
        }
        p.setPen(QPen(Theme::cardBackground(), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), 4.5, 4.5);
        cx += iconSize - 7;
    }
    if (total > icons.size()) {
        p.setFont(appFont(10, 600));
        p.setPen(Theme::textSecondary());
        const int tx = cx + 7 + 4;
        p.drawText(QRect(tx, cell.top(), 40, cell.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("+") + QString::number(total - icons.size()));
    }
    p.restore();
}

} // namespace tablepaint
