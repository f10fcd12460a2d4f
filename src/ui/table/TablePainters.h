#pragma once
// Painting of the small views of keyword tables, for item delegates that paint them into cells.
// Everything the kit also shows as a widget (badges, meters, checkbox, skeleton bar) is drawn by the
// kit's own painters (ui/controls/KitPainters.h), so a colour or shape lives in one place; these
// functions only place them in a cell. Sizes are device-independent pixels.
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <optional>

#include "ui/controls/KitPainters.h"

class QPainter;
enum class StorePlatform;
struct DemandBand;

namespace tablepaint {

// A capsule badge: symbol and label in `color`, filled with `color` at 15 %, padded 9 × 3.
using CapsuleBadge = kit::CapsuleBadge;
QSize capsuleSize(const CapsuleBadge &badge);
// Draws at `x`, vertically centred in `cell`; returns the drawn rectangle.
QRect paintCapsule(QPainter &p, const QRect &cell, int x, const CapsuleBadge &badge);

// The score badge: number (or "<10" below the floor, "-" without a value) and a 6-point bar.
enum class MetricKind { popularity, difficulty };
QColor scoreBandColor(int value, MetricKind kind);
void paintMetricBadge(QPainter &p, const QRect &cell, int x, std::optional<int> value, MetricKind kind,
                      const std::optional<QString> &source, int numberWidth = 26, int barWidth = 68);
// Total width of a metric badge (number, 8 spacing, bar).
inline int metricBadgeWidth(int numberWidth = 26, int barWidth = 68) { return numberWidth + 8 + barWidth; }

// The popularity source tag ("APPLE" / "EST."); 38 wide; nothing for other sources.
void paintSourceTag(QPainter &p, const QRect &cell, int x, const std::optional<QString> &source);
QString sourceTagHelp(const std::optional<QString> &source);

// Five demand bars (4 wide, 3 apart, rising) and, unless compact, the band's label.
void paintDemandMeter(QPainter &p, const QRect &cell, int x, std::optional<int> band, const QString &label, bool compact);

// A keyword's popularity cell from its left edge: the demand meter (with its label) on the stores
// that use demand bands, else the metric badge and the source tag 6 points after it.
void paintPopularity(QPainter &p, const QRect &cell, StorePlatform platform, std::optional<int> popularity,
                     const std::optional<QString> &source, const std::optional<DemandBand> &demand);
// The help of that cell at `x` from its left edge: the band's label, the source tag's help over the
// tag, "Below measurable demand" over a badge below the floor; empty elsewhere.
QString popularityHelp(int x, StorePlatform platform, std::optional<int> popularity, const std::optional<QString> &source,
                       const std::optional<DemandBand> &demand);

// A weekly history on a fixed 0-100 scale; runs split at weeks without a value; a single-week
// run is a dot; red when the last value is below the first, else green; "-" with fewer than
// two values. Returns false when it drew the dash.
bool paintSparkline(QPainter &p, const QRectF &rect, const QList<std::optional<int>> &values, qreal opacity = 1);
// At least two weeks carry a value.
bool hasTrend(const QList<std::optional<int>> &values);
// The weeks that sparkline draws, one a value, as said where it is read: "last 8 weeks". The
// tables get histories of different lengths (research the year, a tracked app's keywords two
// months), so the same term can rise over one and fall over the other: each says which it drew.
QString popularityTrendWindow(const QList<std::optional<int>> &values);
// Its help text and accessible name: "View popularity history (last 8 weeks)".
QString popularityTrendHelp(const QList<std::optional<int>> &values);
// What a screen reader hears of it after the figure, by the sparkline's colour rule: "falling over
// the last 8 weeks" (red: the last value below the first), "rising ..." or "level ..." (green);
// empty without a trend.
QString popularityTrendSpoken(const QList<std::optional<int>> &values);
// The series' line fitted to its own range in `rect` (WebSparkline::linePath, values without a
// number left out), over at least `minimumSpan`, green when it ends at or above where it began,
// else red; "-" with fewer than two values. Returns false when it drew the dash.
bool paintFittedSparkline(QPainter &p, const QRectF &rect, const QList<std::optional<int>> &values, qreal opacity = 1, double minimumSpan = 0);

// A pulsing loading bar (radius 4, subtleFill) at the given opacity (0.45 to 0.9).
void paintSkeletonBar(QPainter &p, const QRectF &rect, qreal opacity);

// The selection checkbox of SelectionCheckbox, centred in `cell` (PartiallyChecked is the mixed
// state). `hover` is accepted for older callers; the checkbox has no hover look.
void paintCheckbox(QPainter &p, const QRect &cell, Qt::CheckState state, bool hover = false);

// Overlapping icons (each overlapping the previous by 7) and "+n" for the rest.
void paintIconStack(QPainter &p, const QRect &cell, int x, const QList<QPixmap> &icons, int total, int iconSize);

} // namespace tablepaint
