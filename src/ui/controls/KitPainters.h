#pragma once
// The drawings of the kit's small views as plain functions, so that a widget and a table cell that
// show the same thing draw it with the same code: the sort label of a column header, the selection
// checkbox, the metric badge, the capsule badge, the demand meter and the skeleton bar. Colours,
// fonts and shapes of these views live here and nowhere else; the widgets (SortLabel,
// SelectionCheckbox, MetricBadge, DemandMeter, SkeletonBar, VerdictBadge) and the table painters
// (ui/table/TablePainters.h) both call these functions.
#include "ui/controls/ControlStyle.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

namespace kit {

// ---- sort label ---------------------------------------------------------------------------------
// The header of a sortable column: the title upper-cased (appFont 10 medium, tracking 0.4), 3 points,
// then the direction glyph ("arrow.up"/"arrow.down" at 8 when active, the neutral
// "chevron.up.chevron.down" at 7 otherwise).
QFont sortLabelFont();
QString sortLabelText(const QString &title);
QString sortGlyphName(bool active, bool ascending);
qreal sortGlyphSize(bool active);
// Title: textPrimary when active or hovered, else textSecondary.
QColor sortTitleColor(bool active, bool hovering);
// Glyph: textPrimary when active; otherwise textSecondary at 90 % while hovered, 40 % at rest.
QColor sortGlyphColor(bool active, bool hovering);
// The natural size of the label (never truncated).
QSizeF sortLabelSize(const QString &title, bool active);
// Draws the label at the left edge of `box`, vertically centred. `showGlyph` false draws only the
// title (a column that does not sort), in the resting colours.
void paintSortLabel(QPainter &painter, const QRectF &box, const QString &title, bool active, bool ascending,
                    bool hovering, bool showGlyph = true);

// ---- selection checkbox ---------------------------------------------------------------------------
// The symbol of selectionCheckboxSymbol tinted accentBlue when on or mixed, else textSecondary at 55 %.
QColor selectionCheckboxTint(bool isOn, bool mixed);
constexpr qreal selectionCheckboxSize = 16;
// Draws the checkbox centred in `box`.
void paintSelectionCheckbox(QPainter &painter, const QRectF &box, bool isOn, bool mixed);

// ---- metric badge -----------------------------------------------------------------------------------
// A score as a number (tabular digits, right-aligned in `numberWidth`) and a 6-point bar after 8
// points: the band colour over a subtleFill track; "<10" and a 5-point grey stub below the floor
// ("below_floor"); a tertiary "-" without a value. Drawn from the left edge of `box`, centred.
bool isBelowFloor(std::optional<qint64> value, const std::optional<QString> &source);
QString metricBadgeText(std::optional<qint64> value, const std::optional<QString> &source);
QFont metricNumberFont();
void paintMetricBadge(QPainter &painter, const QRectF &box, std::optional<qint64> value, ScoreKind kind,
                      const std::optional<QString> &source, qreal numberWidth, qreal barWidth);

// ---- score chip ---------------------------------------------------------------------------------------
// A score as a number (13 semibold, tabular digits) on a rounded tint of its band colour (radius 6,
// 15 %), at least 34 wide; "<10" in textSecondary on a 12 % tint below the floor; a bare tertiary
// "-" (13 regular) without a value.
QString scoreChipText(std::optional<qint64> value, const std::optional<QString> &source);
QSizeF scoreChipSize(std::optional<qint64> value, const std::optional<QString> &source);
// The chip's text colour: the value's band colour, textSecondary below the floor, else textTertiary.
QColor scoreChipColor(std::optional<qint64> value, ScoreKind kind, const std::optional<QString> &source);
// Draws the chip filling `box`.
void paintScoreChip(QPainter &painter, const QRectF &box, std::optional<qint64> value, ScoreKind kind,
                    const std::optional<QString> &source);

// ---- capsule badge ------------------------------------------------------------------------------------
// A capsule filled with `color` at 15 %, holding an optional symbol (12) and the label (appFont 11.5
// semibold) in `color`, padded 9 × 3.
struct CapsuleBadge {
    QString label;
    QString symbol;  // symbol table name; empty: none
    QColor color;
};
QFont capsuleBadgeFont();
QSizeF capsuleBadgeSize(const CapsuleBadge &badge);
// Draws the badge with its left edge at `x`, vertically centred in `box`; returns its rectangle.
QRectF paintCapsuleBadge(QPainter &painter, const QRectF &box, qreal x, const CapsuleBadge &badge);

// ---- demand meter -------------------------------------------------------------------------------------
// Five bars (4 wide, 3 apart, rising to `height`), filled up to `step`, and unless compact the band's
// label 7 points after them (appFont 13, textPrimary); a tertiary "-" without a band.
constexpr qreal demandBarsWidth = 5 * 4 + 4 * 3;
void paintDemandBars(QPainter &painter, const QRectF &rect, qint64 step, qreal height);
void paintDemandMeter(QPainter &painter, const QRectF &box, std::optional<qint64> step, const QString &label,
                      bool compact);

// ---- skeleton bar -----------------------------------------------------------------------------------
// A loading placeholder: subtleFill, radius 4, at the pulse's opacity.
void paintSkeletonBar(QPainter &painter, const QRectF &rect, qreal opacity);

// ---- dash ---------------------------------------------------------------------------------------------
// The tertiary "-" of a cell without a value (appFont 13), at the left edge of `box` (or at the
// edge `alignment` names: where the figures it stands in for are set).
void paintMissingDash(QPainter &painter, const QRectF &box, Qt::Alignment alignment = Qt::AlignLeft);

} // namespace kit
