/*
 * Paints the cells of the keyword terms table. For each cell, paint fetches the row's term and
 * picks a layout by column. The drawing helpers work from left to right and most return the width
 * they used, so the caller can place the next piece after it. Tag looks and the pencil's place are
 * worked out in separate functions that need no painter. The helpers change the painter's font and
 * pen freely, relying on paint to save and restore its state.
 */
#include "keywords/history/KeywordTermsDelegate.h"

#include "keywords/history/KeywordHistoryValues.h"
#include "keywords/history/KeywordTermsModel.h"
#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/controls/Cards.h"
#include "ui/controls/KitPaint.h"
#include "ui/table/TableRoles.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace {
using Col = KeywordTermsModel::Column;

// Draws one line of text from `x`, vertically centred in `cell`, elided to `maxWidth`; returns its width.
int drawLine(QPainter &p, const QRect &cell, int x, const QString &text, const QFont &font, const QColor &color, int maxWidth)
{
    const QFontMetrics fm(font);
    // Callers pass what is left of a cell after other pieces, which can be negative in a narrow
    // column, hence the clamp to zero here and in the box below.
    const QString shown = fm.elidedText(text, Qt::ElideRight, std::max(0, maxWidth));
    p.setFont(font);
    p.setPen(Theme::textFor(color));
    const QRect box(x, cell.top(), std::max(0, maxWidth), cell.height());
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    // Measures the elided text, not the full one, so whatever the caller places next follows what
    // is really on screen.
    return fm.horizontalAdvance(shown);
}

// Draws a tag from `x`, vertically centred; returns its width.
int drawTag(QPainter &p, const QRect &cell, int x, const KeywordTermsDelegate::TagLook &tag)
{
    const QSize size = Tag::sizeFor(tag.text);
    // Dividing by 2.0 keeps the half point: a tag 18 high in a cell 29 high starts 5.5 below the
    // top.
    Tag::paint(p, QRectF(x, cell.top() + (cell.height() - size.height()) / 2.0, size.width(), size.height()), tag.text, tag.color);
    return size.width();
}

// A version (or "-") in 12 regular tabular digits, then the day in 11 regular secondary text.
void drawVersionAndDate(QPainter &p, const QRect &cell, const std::optional<QString> &version, const std::optional<QString> &day)
{
    const int w = drawLine(p, cell, cell.left(), version.value_or(QStringLiteral("-")), tabularDigits(appFont(12, 400)), Theme::textPrimary(),
                           cell.width());
    const QString date = historyDateText(day);
    // The 6-point gap also comes off the room left: in a cell 100 wide with a version 30 wide, the
    // date starts at 36 and may take 64.
    if (!date.isEmpty())
        drawLine(p, cell, cell.left() + w + 6, date, appFont(11, 400), Theme::textSecondary(), cell.width() - w - 6);
}

// The note in at most two lines, the second elided; vertically centred in `box`.
void drawNote(QPainter &p, const QRect &box, const QString &note)
{
    const QFont font = appFont(11, 400);
    const QFontMetrics fm(font);
    QTextLayout layout(note, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (int n = 0; n < 2; ++n) {
        // The line is invalid once the text has run out, so a short note yields one line and an
        // empty one none.
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides how much text the line takes, so it must be set before the start and
        // length are read below.
        line.setLineWidth(box.width());
        const bool last = n == 1;
        // The second line gets the whole rest of the note, not just the part that fits. Cut to its
        // own length it would fit the box, and no ellipsis would show that text is left out.
        const QString piece = last ? note.mid(line.textStart()) : note.mid(line.textStart(), line.textLength());
        lines.append(fm.elidedText(piece.simplified(), Qt::ElideRight, box.width()));
    }
    layout.endLayout();
    p.setFont(font);
    p.setPen(Theme::textSecondary());
    const int height = int(lines.size()) * fm.lineSpacing();
    // Two lines of 14 in a box 40 high leave 12 over, so the first starts 6 below the top.
    int y = box.top() + (box.height() - height) / 2;
    for (const QString &line : std::as_const(lines)) {
        p.drawText(QRect(box.left(), y, box.width(), fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += fm.lineSpacing();
    }
}
} // namespace

KeywordTermsDelegate::TagLook KeywordTermsDelegate::statusTag(const KeywordHistoryTerm &term)
{
    return term.live ? TagLook{QStringLiteral("Live"), Theme::positiveGreen()} : TagLook{QStringLiteral("Removed"), Theme::textSecondary()};
}

std::optional<KeywordTermsDelegate::TagLook> KeywordTermsDelegate::verdictTag(const KeywordHistoryTerm &term)
{
    // A raw value that maps to no verdict gives no tag, and the note cell then starts with the
    // note itself.
    const auto verdict = keywordVerdictFromRaw(term.retest);
    if (!verdict)
        return std::nullopt;
    return TagLook{verdictLabel(*verdict), *verdict == KeywordVerdict::retest ? Theme::accentBlue() : Theme::warningAmber()};
}

QRectF KeywordTermsDelegate::pencilRect(const QRect &cell)
{
    const QRect inner = cell.adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    // QRect::right() is one less than the true edge, so 1 is added back; the box then ends exactly
    // at the padding.
    return QRectF(inner.right() + 1 - pencilSize - 2, inner.top() + (inner.height() - pencilSize - 2) / 2.0, pencilSize + 2, pencilSize + 2);
}

void KeywordTermsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Without a term the cell stays blank; returning before save() keeps the save and restore
    // calls paired.
    const auto term = tableroles::rowValue<KeywordHistoryTerm>(index);
    if (!term)
        return;
    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRect cell = option.rect.adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    switch (index.column()) {
    case Col::termColumn: {
        const QString runs = KeywordTermsModel::runsText(*term);
        const QFont runsFont = appFont(11, 400);
        // The runs text is never shrunk: the term gives way first.
        const int runsWidth = runs.isEmpty() ? 0 : QFontMetrics(runsFont).horizontalAdvance(runs) + 6;
        // The reserved width includes the 6-point gap: with runs 40 wide in a cell of 200, the
        // term may take 154. A term only 60 wide puts the runs at 66, right behind it.
        const int w = drawLine(p, cell, cell.left(), term->term, appFont(13, 500), Theme::textPrimary(), cell.width() - runsWidth);
        if (!runs.isEmpty())
            drawLine(p, cell, cell.left() + w + 6, runs, runsFont, Theme::textSecondary(), runsWidth);
        break;
    }
    case Col::statusColumn:
        drawTag(p, cell, cell.left(), statusTag(*term));
        break;
    case Col::firstUsedColumn:
        drawVersionAndDate(p, cell, term->firstVersion, term->firstDate);
        break;
    case Col::lastInColumn:
        drawLine(p, cell, cell.left(), term->lastVersion.value_or(QStringLiteral("-")), tabularDigits(appFont(12, 400)), Theme::textPrimary(),
                 cell.width());
        break;
    case Col::removedColumn:
        // A term with no removal version gets a dimmer dash and no date.
        if (term->removedIn)
            drawVersionAndDate(p, cell, term->removedIn, term->removedDate);
        else
            drawLine(p, cell, cell.left(), QStringLiteral("-"), appFont(12, 400), Theme::textSecondary(), cell.width());
        break;
    case Col::versionsColumn:
        p.setFont(tabularDigits(appFont(12, 400)));
        p.setPen(Theme::textPrimary());
        // Drawn directly because drawLine only aligns left; right alignment with tabular digits
        // lines the counts up by place.
        p.drawText(cell, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, groupedInteger(term->versions));
        break;
    case Col::noteColumn: {
        // Takes the full cell rectangle, since pencilRect applies the horizontal padding itself;
        // passing the trimmed cell would indent the pencil twice.
        const QRectF pencil = pencilRect(option.rect);
        // Label, then a spacer of at least 4 points before the pencil.
        const int labelRight = int(pencil.left()) - 4;
        int x = cell.left();
        if (const auto tag = verdictTag(*term))
            x += drawTag(p, cell, x, *tag) + 6;
        // The prompt to add a note appears only when there is no note to show and the term does
        // not count as annotated; otherwise the space beside the pencil holds the note or stays
        // empty.
        const QString note = KeywordTermsModel::shownNote(*term);
        if (!note.isEmpty())
            drawNote(p, QRect(x, cell.top() + 2, std::max(0, labelRight - x), cell.height() - 4), note);
        else if (!KeywordTermsModel::isAnnotated(*term))
            drawLine(p, cell, x, QStringLiteral("Add note"), appFont(11, 400), Theme::textTertiary(), labelRight - x);
        kit::paintSymbol(p, QStringLiteral("square.and.pencil"), Theme::textSecondary(), pencil, pencilSize);
        break;
    }
    default:
        break;
    }
    p.restore();
}

// The height depends on the font alone, not on the row's note, so rows with and without notes ask
// for the same height. With a line spacing of 14 it is 40, and the 36 left after the note's
// 2-point insets hold both lines.
QSize KeywordTermsDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Two lines of an 11-point note with 6 points above and below.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 2 * QFontMetrics(appFont(11, 400)).lineSpacing() + 12);
}

#include "moc_KeywordTermsDelegate.cpp"
