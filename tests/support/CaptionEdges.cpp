/*
 * Checks in shown windows whether the caption of a table column stands at the edge its cells
 * share. What the widgets draw is turned into horizontal spans in the window's x and grouped into
 * the cells of one column, either from an item view with a header or from labels laid out as a
 * table. Both ways end in the same two judgements, one for the caption and one for the dashes that
 * stand for missing figures, which append their findings as text to one CaptionEdges. A column
 * whose cells show no clear side is passed over without a finding.
 */
#include "support/CaptionEdges.h"

#include "support/DrawnText.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QTableView>
#include <QTreeView>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

using testsupport::CaptionEdges;
using testsupport::DrawnItem;

// The horizontal extent of what is drawn, in the window's x.
struct Span {
    qreal left = 0;
    qreal right = 0;
};

// Grows the span to cover the new extent, gaps between the pieces included. The first call sets
// it, so an empty optional means that nothing was drawn.
void widen(std::optional<Span> &span, qreal left, qreal right)
{
    if (!span)
        span = Span{left, right};
    else
        span = Span{std::min(span->left, left), std::max(span->right, right)};
}

// A caption as the kit sets it: small, tracked, in capitals.
bool isCaptionText(const QString &text, const QFont &font)
{
    // Digits and signs equal their own upper case, so without asking for a letter "12" or "%"
    // would pass as capitals.
    bool letters = false;
    for (const QChar c : text)
        letters = letters || c.isLetter();
    const bool capitals = text == text.toUpper() || font.capitalization() == QFont::AllUppercase;
    // pixelSize() is -1 for a font set in points, so text in such a font does not count as a
    // caption.
    return letters && capitals && font.pixelSize() > 0 && font.pixelSize() <= 11 && font.letterSpacing() > 0;
}

QString tableName(const QWidget *table)
{
    if (!table->accessibleName().isEmpty())
        return table->accessibleName();
    if (!table->objectName().isEmpty())
        return table->objectName();
    return QString::fromLatin1(table->metaObject()->className());
}

// The values must not be empty, as both iterators are dereferenced; the callers return early when
// they have fewer than two.
qreal spread(const QList<qreal> &values)
{
    const auto [lo, hi] = std::minmax_element(values.cbegin(), values.cend());
    return *hi - *lo;
}

// Sorts its own copy, so the caller's list keeps its order. For an even count it takes the upper
// of the two middle values: 10, 12, 13, 14 gives index 2, so 13. The result is therefore an edge
// that was really drawn, not an average.
qreal median(QList<qreal> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// What one cell draws: all of it, its texts alone, and the first thing drawn from the left (a
// figure, the badge a figure stands on, or the dash that stands for a missing figure).
struct Cell {
    std::optional<Span> all;
    std::optional<Span> text;
    // The leftmost item's own extent, not widened by what is drawn after it, so a bar to the right
    // of a figure does not move the figure's right edge.
    std::optional<Span> first;
    QString texts;       // its texts, in the order drawn
    bool marks = false;  // it draws something besides text
};

// A dash that stands for a missing figure: a cell that draws nothing else.
bool isPlaceholder(const Cell &cell)
{
    // Hyphen, en dash, em dash and minus sign count, also several in a row; "-5" does not, since
    // all its characters would have to be one of them. all_of is true for an empty text, hence the
    // check before it.
    const QString text = cell.texts.trimmed();
    return !cell.marks && !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QLatin1Char('-') || c == QChar(0x2013) || c == QChar(0x2014) || c == QChar(0x2212);
    });
}

void addToCell(Cell &cell, const DrawnItem &item)
{
    widen(cell.all, item.rect.left(), item.rect.right());
    // Items need not come from left to right, so each is compared. At an equal left edge the one
    // added first stays.
    if (!cell.first || item.rect.left() < cell.first->left)
        cell.first = Span{item.rect.left(), item.rect.right()};
    if (!item.isText()) {
        cell.marks = true;
        return;
    }
    widen(cell.text, item.rect.left(), item.rect.right());
    cell.texts += item.text;
}

// Judges a column's placeholders: where its figures (the first thing every other cell draws from
// the left) share one edge, trailing or leading, a dash that stands for a missing figure stands at
// that edge too.
void judgePlaceholders(const QString &table, const QString &caption, const QList<Cell> &drawn, int tolerance, CaptionEdges &out)
{
    QList<qreal> lefts, rights;
    QList<Span> dashes;
    for (const Cell &c : drawn) {
        // A placeholder has drawn a text, so its first span is set and can be dereferenced.
        if (isPlaceholder(c))
            dashes << *c.first;
        else if (c.first) {
            lefts << c.first->left;
            rights << c.first->right;
        }
    }
    if (dashes.isEmpty() || lefts.size() < 2)
        return;
    // Exactly one side has to line up. At a tolerance of 2, figures that end at 200, 200 and 201
    // and start at 170, 182 and 176 are trailing with the edge at 200, so a dash ending at 190 is
    // reported. Figures of equal width share both edges and say nothing about the side, so their
    // column is skipped.
    const bool trailing = spread(rights) <= tolerance && spread(lefts) > tolerance;
    const bool leading = spread(lefts) <= tolerance && spread(rights) > tolerance;
    if (!trailing && !leading)
        return;
    const qreal edge = trailing ? median(rights) : median(lefts);
    for (const Span &dash : std::as_const(dashes)) {
        const qreal at = trailing ? dash.right : dash.left;
        if (std::abs(at - edge) > tolerance)
            out.strayPlaceholders << QStringLiteral("%1: %2's dash %3 at x %4, its figures %5 at %6")
                                         .arg(table, caption.isEmpty() ? QStringLiteral("a column") : caption,
                                              trailing ? QStringLiteral("ends") : QStringLiteral("starts"))
                                         .arg(std::lround(at))
                                         .arg(trailing ? QStringLiteral("end") : QStringLiteral("start"))
                                         .arg(std::lround(edge));
    }
}

// Judges one column: its caption's drawn extent against its cells'. A column trails when its
// cells end at one x with a text (a figure, not a bar or a line drawn after it) and start at
// different ones; it leads when they start at one x and end at different ones.
void judge(const QString &table, const QString &caption, const std::optional<Span> &captionSpan, const QList<Cell> &drawn, int tolerance,
           CaptionEdges &out)
{
    QList<Span> cells;
    bool textEnds = true;
    for (const Cell &c : drawn)
        if (c.all) {
            cells << *c.all;
            // One cell whose text ends short of its last mark is enough to rule out trailing for
            // the whole column.
            textEnds = textEnds && c.text && std::abs(c.text->right - c.all->right) <= tolerance;
        }
    // A single cell lines up with itself, so it takes two to show a side.
    if (!captionSpan || cells.size() < 2)
        return;
    QList<qreal> lefts, rights;
    for (const Span &s : cells) {
        lefts << s.left;
        rights << s.right;
    }
    // Dashes count as cells here, unlike in judgePlaceholders: right edges of 200, 200 and 190
    // spread by 10, so at a tolerance of 2 the column is not trailing and its caption goes
    // unjudged on that side.
    const bool trailing = textEnds && spread(rights) <= tolerance && spread(lefts) > tolerance;
    const bool leading = spread(lefts) <= tolerance && spread(rights) > tolerance;
    if (!trailing && !leading)
        return;
    const qreal edge = trailing ? median(rights) : median(lefts);
    const qreal captionEdge = trailing ? captionSpan->right : captionSpan->left;
    const QString side = trailing ? QStringLiteral("trailing") : QStringLiteral("leading");
    // Noted whether or not the caption is off, so a caller can tell a column that was looked at
    // from one that was passed over.
    out.judged << table + QStringLiteral(": ") + caption + QLatin1Char(' ') + side;
    if (std::abs(edge - captionEdge) > tolerance)
        out.apart << QStringLiteral("%1: %2 %3 at x %4, its %5 cells at %6 (%7 cells drawn from x %8-%9 to %10-%11)")
                         .arg(table, caption, trailing ? QStringLiteral("ends") : QStringLiteral("starts"))
                         .arg(std::lround(captionEdge))
                         .arg(side)
                         .arg(std::lround(edge))
                         .arg(cells.size())
                         .arg(std::lround(*std::min_element(lefts.cbegin(), lefts.cend())))
                         .arg(std::lround(*std::max_element(lefts.cbegin(), lefts.cend())))
                         .arg(std::lround(*std::min_element(rights.cbegin(), rights.cend())))
                         .arg(std::lround(*std::max_element(rights.cbegin(), rights.cend())));
}

// What a widget draws, in the window's x; fills as wide as `fillWidth` or wider (a row's or a
// cell's background, a divider) left out.
QList<DrawnItem> itemsIn(QWidget *widget, QWidget *window)
{
    // Only x is moved to the window; y stays relative to the widget, which judgeItemView relies on
    // when it asks for the index under an item.
    QList<DrawnItem> items = testsupport::drawnItems(widget);
    const qreal dx = widget->mapTo(window, QPoint(0, 0)).x();
    for (DrawnItem &item : items)
        item.rect.translate(dx, 0);
    return items;
}

void judgeItemView(QAbstractItemView *view, QWidget *window, int tolerance, CaptionEdges &out)
{
    // Stays null for a view that is neither a table nor a tree, and such a view is skipped below.
    QHeaderView *header = nullptr;
    if (auto *table = qobject_cast<QTableView *>(view))
        header = table->horizontalHeader();
    else if (auto *tree = qobject_cast<QTreeView *>(view))
        header = tree->header();
    QAbstractItemModel *model = view->model();
    if (!header || !header->isVisible() || !model || model->rowCount() < 2)
        return;
    const QString name = tableName(view);
    const int headerX = header->viewport()->mapTo(window, QPoint(0, 0)).x();
    const QList<DrawnItem> captions = itemsIn(header->viewport(), window);
    const QList<DrawnItem> cells = itemsIn(view->viewport(), window);
    const int viewportX = view->viewport()->mapTo(window, QPoint(0, 0)).x();
    for (int column = 0; column < model->columnCount(); ++column) {
        if (header->isSectionHidden(column) || header->sectionSize(column) <= 0)
            continue;
        // The section's position in the header's viewport already takes horizontal scrolling into
        // account. The same bounds then sort both the captions and the cells.
        const qreal left = headerX + header->sectionViewportPosition(column);
        const qreal width = header->sectionSize(column);
        const auto inColumn = [&](const DrawnItem &item) {
            const qreal centre = item.rect.center().x();
            // An item belongs to the column its centre lies in, so one that sticks out a little is
            // still counted once. The width limit drops fills of a whole cell or row: in a column
            // from 100 to 180 a background 80 wide is out, while a text from 120 to 170, with its
            // centre at 145, is in.
            return centre >= left && centre < left + width && item.rect.width() < width - 1;
        };
        std::optional<Span> caption;
        for (const DrawnItem &item : captions)
            if (inColumn(item))
                widen(caption, item.rect.left(), item.rect.right());
        QMap<int, Cell> rows;
        for (const DrawnItem &item : cells) {
            if (!inColumn(item))
                continue;
            // indexAt takes viewport coordinates, so x is moved back by viewportX, while y was
            // never moved.
            const QModelIndex index = view->indexAt(QPoint(int(item.rect.center().x()) - viewportX, int(item.rect.center().y())));
            // What is drawn where there is no row has no valid index, and a cell that spans
            // columns answers with the column it starts in, so neither is put among this column's
            // cells.
            if (!index.isValid() || index.column() != column)
                continue;
            // The row's cell is made by its first item, so a row that draws nothing in this
            // column, or is scrolled out of sight, has no part in the judgement.
            addToCell(rows[index.row()], item);
        }
        const QString title = model->headerData(column, Qt::Horizontal).toString().toUpper();
        judge(name, title, caption, rows.values(), tolerance, out);
        judgePlaceholders(name, title, rows.values(), tolerance, out);
    }
}

// The drawn text of a label, in the window's x.
std::optional<Span> labelText(QLabel *label, QWidget *window)
{
    // Measures the drawn text and not the label's frame, because the alignment inside the frame is
    // what gets judged. It stays empty when no text is drawn, and such a label is then left out.
    std::optional<Span> span;
    for (const DrawnItem &item : itemsIn(label, window))
        if (item.isText())
            widen(span, item.rect.left(), item.rect.right());
    return span;
}

QRect frameIn(QWidget *w, QWidget *window) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); }

bool insideItemView(QWidget *w)
{
    // Labels placed inside an item view are kept out of the label tables, as their view is judged
    // by judgeItemView.
    for (QWidget *up = w->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<QAbstractItemView *>(up))
            return true;
    return false;
}

void judgeWidgetTables(QWidget *window, int tolerance, CaptionEdges &out)
{
    QList<QLabel *> labels;
    // Comparing window() leaves out labels of child windows such as dialogs, which are judged with
    // their own window.
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->isVisible() && label->window() == window && !label->text().isEmpty() && !insideItemView(label))
            labels << label;
    for (QLabel *caption : std::as_const(labels)) {
        if (!isCaptionText(caption->text(), caption->font()))
            continue;
        QWidget *row = caption->parentWidget();
        // Takes the caption to sit in a header row and the table to be that row's parent. A
        // caption placed directly in the window, or in a row without a parent, has its own parent
        // as the table.
        QWidget *table = row && row->parentWidget() && row != window ? row->parentWidget() : row;
        if (!table)
            continue;
        const QRect frame = frameIn(caption, window);
        QList<Cell> cells;
        for (QLabel *cell : std::as_const(labels)) {
            if (cell == caption || !table->isAncestorOf(cell) || isCaptionText(cell->text(), cell->font()))
                continue;
            const QRect at = frameIn(cell, window);
            // A cell of the column is a label below the caption whose frame has the same left and
            // right edges within the tolerance. The texts may still stand apart inside equal
            // frames: in frames from 300 to 379, a caption ending at 340 over figures ending at
            // 379 is what judge reports.
            if (at.top() < frame.bottom() || std::abs(at.left() - frame.left()) > tolerance || std::abs(at.right() - frame.right()) > tolerance)
                continue;
            // A label is measured by its text alone, so the three spans are the same and it has no
            // marks.
            if (const std::optional<Span> text = labelText(cell, window))
                cells << Cell{text, text, text, cell->text(), false};
        }
        judge(tableName(table), caption->text().toUpper(), labelText(caption, window), cells, tolerance, out);
        judgePlaceholders(tableName(table), caption->text().toUpper(), cells, tolerance, out);
    }
}

} // namespace

namespace testsupport {

// The argument has to be a top-level widget, since views and labels are taken only when their
// window() is exactly this one; for a child widget the result is empty.
CaptionEdges captionEdgesOf(QWidget *window, int tolerance)
{
    CaptionEdges out;
    for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>())
        if (view->isVisible() && view->window() == window)
            judgeItemView(view, window, tolerance, out);
    judgeWidgetTables(window, tolerance, out);
    return out;
}

CaptionEdges captionEdgesOfShownWindows(int tolerance)
{
    CaptionEdges out;
    // Dialogs and popups are top-level widgets too. A view or label has one window, so nothing is
    // judged twice, and the x in a finding is relative to the window it came from.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        const CaptionEdges one = captionEdgesOf(window, tolerance);
        out.apart << one.apart;
        out.judged << one.judged;
        out.strayPlaceholders << one.strayPlaceholders;
    }
    return out;
}

} // namespace testsupport
