/*
 * Measures and paints the read-out cards of the charts. For each card, size() adds up the lines it
 * will show and paint() walks down the same lines in the same order, so fonts, gaps and paddings
 * must change in both together. The rectangle given to paint() should have the size that size()
 * returned, since nothing is wrapped or scaled to fit there. Both cards share the chrome and the
 * change note, whose line breaking is done again for measuring and for painting.
 */
#include "ui/charts/ChartTooltip.h"

#include "ui/Theme.h"
#include "ui/charts/ChartLayer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace {

// Covers the whole row with the flag and its gap, which leaves 200 - 7 - 4 = 189 points for the
// text.
constexpr double kNoteMaxWidth = 200;
constexpr double kFlagSize = 7;
constexpr double kFlagGap = 4;
constexpr double kNoteTopPadding = 2;

// The read-out's small texts are set at 500: at 400 their thin strokes fall short of 4.5:1.
QFont titleFont() { return appFont(9, 500); }
QFont valueFont() { return tabularDigits(appFont(11, 600)); }
QFont noteFont() { return appFont(9, 500); }
QFont seriesLabelFont() { return appFont(9, 500); }

// The note broken into at most two lines within the note's text width; the second line is cut with an
// ellipsis when text remains.
QStringList noteLines(const QString &note)
{
    const QFont font = noteFont();
    const QFontMetricsF fm(font);
    const double width = kNoteMaxWidth - kFlagSize - kFlagGap;
    QStringList lines;
    QTextLayout layout(note, font);
    QTextOption option;
    // Breaks between words where possible, but splits a single word wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        // One empty line rather than none, so that the row keeps the height of a line of text.
        return {QString()};
    }
    // The line is broken when its width is set; its start and length can only be read after that.
    first.setLineWidth(width);
    lines.append(note.mid(first.textStart(), first.textLength()).trimmed());
    const int rest = first.textStart() + first.textLength();
    layout.endLayout();
    // Only the first line comes from the layout. Whatever follows goes into one elided line, and a
    // rest of nothing but spaces adds no line.
    if (rest < note.size()) {
        const QString remaining = note.mid(rest).trimmed();
        if (!remaining.isEmpty())
            lines.append(fm.elidedText(remaining, Qt::ElideRight, width));
    }
    return lines;
}

// Rounded up, as are the text widths, so the boxes derived from them are never smaller than the
// measured text.
double lineHeight(const QFont &font) { return std::ceil(QFontMetricsF(font).height()); }

double textWidth(const QFont &font, const QString &text) { return std::ceil(QFontMetricsF(font).horizontalAdvance(text)); }

} // namespace

QSizeF changeNoteRowSize(const QString &note)
{
    const QStringList lines = noteLines(note);
    double w = 0;
    for (const QString &l : lines)
        w = std::max(w, textWidth(noteFont(), l));
    const double textH = lines.size() * lineHeight(noteFont());
    // The row is at least as high as the flag. With a line height of 12, two lines give 2 + 24 =
    // 26; the minimum on the width absorbs the rounding up of a full line.
    return {std::min(kNoteMaxWidth, kFlagSize + kFlagGap + w), kNoteTopPadding + std::max(kFlagSize, textH)};
}

void paintChangeNoteRow(QPainter &painter, QPointF topLeft, const QString &note)
{
    const QStringList lines = noteLines(note);
    const QFont font = noteFont();
    const double lh = lineHeight(font);
    const double textH = lines.size() * lh;
    const double rowH = std::max(kFlagSize, textH);
    const double top = topLeft.y() + kNoteTopPadding;
    const QColor amber = Theme::warningAmber();
    // Flag and text are each centred in the row's height, so the flag sits beside the middle of a
    // two-line note.
    chart::paintFlagGlyph(painter, QPointF(topLeft.x(), top + (rowH - kFlagSize) / 2), kFlagSize, amber);
    // Font and pen stay changed on return; both cards call this between save and restore.
    painter.setFont(font);
    painter.setPen(Theme::textFor(amber));
    double y = top + (rowH - textH) / 2;
    const double x = topLeft.x() + kFlagSize + kFlagGap;
    for (const QString &l : lines) {
        painter.drawText(QRectF(x, y, kNoteMaxWidth - kFlagSize - kFlagGap, lh), Qt::AlignLeft | Qt::AlignVCenter, l);
        y += lh;
    }
}

void paintCardChrome(QPainter &painter, const QRectF &rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    // A soft shadow, 1 point down, fading out over about 3 points.
    for (int i = 3; i >= 1; --i) {
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.15 / 3)));
        const QRectF s = rect.translated(0, 1).adjusted(-i * 0.5, -i * 0.5, i * 0.5, i * 0.5);
        painter.drawRoundedRect(s, 6 + i * 0.5, 6 + i * 0.5);
    }
    painter.setBrush(Theme::cardBackground());
    painter.drawRoundedRect(rect, 6, 6);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::hairline(), 1));
    // A 1-point pen straddles its path, so the path is moved in by half a point, and the radius
    // shrinks with it to stay parallel to the card's edge.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
    painter.restore();
}

// ChartTooltip: padding 7 at the sides and 4 above and below, 1 point between lines.

QSizeF ChartTooltip::size() const
{
    double w = 0, h = 0;
    int lines = 0;
    if (title) {
        w = std::max(w, textWidth(titleFont(), *title));
        h += lineHeight(titleFont());
        ++lines;
    }
    w = std::max(w, textWidth(valueFont(), value));
    h += lineHeight(valueFont());
    ++lines;
    if (change) {
        const QSizeF note = changeNoteRowSize(*change);
        w = std::max(w, note.width());
        h += note.height();
        ++lines;
    }
    // The value line is always counted, so lines is at least 1 here. A title of 12 and a value of
    // 15 give 12 + 15 + 1, plus 8 of padding, which is 36.
    h += (lines - 1) * 1;
    return {w + 14, h + 8};
}

void ChartTooltip::paint(QPainter &painter, const QRectF &rect) const
{
    paintCardChrome(painter, rect);
    painter.save();
    double y = rect.top() + 4;
    const double x = rect.left() + 7, w = rect.width() - 14;
    if (title) {
        painter.setFont(titleFont());
        painter.setPen(Theme::textSecondary());
        painter.drawText(QRectF(x, y, w, lineHeight(titleFont())), Qt::AlignLeft | Qt::AlignVCenter, *title);
        y += lineHeight(titleFont()) + 1;
    }
    painter.setFont(valueFont());
    painter.setPen(Theme::textPrimary());
    painter.drawText(QRectF(x, y, w, lineHeight(valueFont())), Qt::AlignLeft | Qt::AlignVCenter, value);
    // Moves past the line and its gap, as counted in size(), so the note starts where it was
    // measured.
    y += lineHeight(valueFont()) + 1;
    if (change)
        paintChangeNoteRow(painter, QPointF(x, y), *change);
    painter.restore();
}

// SeriesTooltip: padding 7 at the sides and 5 above and below, 2 points between lines; a series row is
// a 6-point dot, the label and the value, 5 points apart.

namespace {

// The 6 is the dot's diameter; the tallest of dot, label and value sets the height of each row.
double seriesRowHeight() { return std::max({6.0, lineHeight(seriesLabelFont()), lineHeight(valueFont())}); }

double seriesRowWidth(const SeriesTooltip::Row &row)
{
    // Dot, gap, label, gap and value; paint() moves cx by the same amounts.
    return 6 + 5 + textWidth(seriesLabelFont(), row.label) + 5 + textWidth(valueFont(), row.value);
}

} // namespace

QSizeF SeriesTooltip::size() const
{
    double w = 0, h = 0;
    int lines = 0;
    if (title) {
        w = std::max(w, textWidth(titleFont(), *title));
        h += lineHeight(titleFont());
        ++lines;
    }
    for (const Row &row : rows) {
        w = std::max(w, seriesRowWidth(row));
        h += seriesRowHeight();
        ++lines;
    }
    if (change) {
        const QSizeF note = changeNoteRowSize(*change);
        w = std::max(w, note.width());
        h += note.height();
        ++lines;
    }
    // Title, rows and note can all be absent, and the maximum keeps the gap count from becoming
    // -1.
    h += std::max(0, lines - 1) * 2;
    return {w + 14, h + 10};
}

void SeriesTooltip::paint(QPainter &painter, const QRectF &rect) const
{
    paintCardChrome(painter, rect);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    double y = rect.top() + 5;
    const double x = rect.left() + 7, w = rect.width() - 14;
    if (title) {
        painter.setFont(titleFont());
        painter.setPen(Theme::textSecondary());
        painter.drawText(QRectF(x, y, w, lineHeight(titleFont())), Qt::AlignLeft | Qt::AlignVCenter, *title);
        y += lineHeight(titleFont()) + 2;
    }
    const double rh = seriesRowHeight();
    for (const Row &row : rows) {
        // Has to be set again for each row, because the text of the row before leaves its pen on
        // and the dot would get an outline.
        painter.setPen(Qt::NoPen);
        painter.setBrush(row.color);
        painter.drawEllipse(QRectF(x, y + (rh - 6) / 2, 6, 6));
        double cx = x + 6 + 5;
        const double lw = textWidth(seriesLabelFont(), row.label);
        painter.setFont(seriesLabelFont());
        painter.setPen(Theme::textSecondary());
        // The extra point of width, here and for the value, is slack against clipping at the edge
        // of the box.
        painter.drawText(QRectF(cx, y, lw + 1, rh), Qt::AlignLeft | Qt::AlignVCenter, row.label);
        cx += lw + 5;
        painter.setFont(valueFont());
        painter.setPen(Theme::textPrimary());
        painter.drawText(QRectF(cx, y, rect.right() - 7 - cx + 1, rh), Qt::AlignLeft | Qt::AlignVCenter, row.value);
        // Uses the row height for all rows, so y ends where the note begins, its gap included.
        y += rh + 2;
    }
    if (change)
        paintChangeNoteRow(painter, QPointF(x, y), *change);
    painter.restore();
}
