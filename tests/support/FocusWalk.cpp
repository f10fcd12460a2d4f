#include "support/FocusWalk.h"

#include "support/AccessibleNames.h"
#include "support/AppearanceShots.h"
#include "support/RingReading.h"
#include "support/Settle.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace testsupport {
namespace {

// Whether any of `widget` shows. A scroll area is covered whole by its own viewport and page, so
// for one the test is its rectangle, clipped by every widget it stands in, up to its window.
bool inSight(QWidget *widget)
{
    if (!qobject_cast<QAbstractScrollArea *>(widget))
        return !widget->visibleRegion().isEmpty();
    QRect shown = widget->rect();
    for (QWidget *at = widget; !at->isWindow() && at->parentWidget() && !shown.isEmpty(); at = at->parentWidget())
        shown = at->parentWidget()->rect().intersected(shown.translated(at->pos()));
    return widget->isVisible() && !shown.isEmpty();
}

// Whether a click on one of `header`'s sections acts, as its captions tell a screen reader.
bool actsOnAnySection(QHeaderView *header)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(header);
    for (int i = 0; iface && i < iface->childCount(); ++i)
        if (QAccessibleInterface *section = iface->child(i))
            if (QAccessibleActionInterface *actions = section->actionInterface(); actions && !actions->actionNames().isEmpty())
                return true;
    return false;
}

// The controls below `area` that a click works, as the user sees them: a shown button that takes
// the pointer, and a text with a link in it.
QList<QWidget *> clickableControls(QWidget *area)
{
    QList<QWidget *> out;
    for (QWidget *w : area->findChildren<QWidget *>()) {
        if (!w->isVisible() || !w->isEnabled() || w->visibleRegion().isEmpty())
            continue;
        bool clickable = false;
        if (auto *label = qobject_cast<QLabel *>(w))
            clickable = label->textFormat() != Qt::PlainText && label->text().contains(QLatin1String("<a "), Qt::CaseInsensitive);
        else if (qobject_cast<QAbstractButton *>(w))
            clickable = !w->testAttribute(Qt::WA_TransparentForMouseEvents);
        else if (auto *header = qobject_cast<QHeaderView *>(w))
            // A row of captions with one a click acts on (it sorts, or ticks every row): the
            // screen reader's captions say which.
            clickable = header->sectionsClickable() && !w->testAttribute(Qt::WA_TransparentForMouseEvents) && actsOnAnySection(header);
        if (clickable)
            out << w;
    }
    return out;
}

// Where a text stop shows its text: its caret blinks there, and Tab selects its text, only while
// it has the focus, and neither is the drawn focus a keyboard user looks for (the ring, or a frame
// that changes). A borderless line is all text; a framed one, and a box of text, all but the 3
// at their edge where a frame or ring is drawn, and wherever the caret stands. Empty for any
// other stop.
QRect editedTextArea(QWidget *window, QWidget *stop)
{
    QWidget *text = nullptr;
    QRect caret;
    int edge = 3;
    if (auto *line = qobject_cast<QLineEdit *>(stop)) {
        text = line;
        caret = line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        edge = line->hasFrame() ? 3 : 0;
        // A line that draws its own frame keeps its text inside margins.
        const QMargins margins = line->textMargins();
        QRect area = QRect(line->mapTo(window, QPoint(0, 0)), line->size()).marginsRemoved(margins).adjusted(edge, edge, -edge, -edge);
        if (caret.isValid())
            area |= QRect(line->mapTo(window, caret.topLeft()), caret.size()).adjusted(-2, -1, 2, 1);
        return area;
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(stop)) {
        text = plain->viewport();
        caret = plain->cursorRect();
    } else if (auto *rich = qobject_cast<QTextEdit *>(stop)) {
        text = rich->viewport();
        caret = rich->cursorRect();
    }
    if (!text)
        return {};
    QRect area = QRect(text->mapTo(window, QPoint(0, 0)), text->size()).adjusted(edge, edge, -edge, -edge);
    if (caret.isValid())
        area |= QRect(text->mapTo(window, caret.topLeft()), caret.size()).adjusted(-2, -1, 2, 1);
    return area;
}

// Where `stop`'s drawn focus is looked for: round it, and for a text stop round the frame that
// holds its text too (a field's frame stands a padding of up to 16 away from the text).
QRect focusJudgedArea(QWidget *window, QWidget *stop)
{
    const int margin = editedTextArea(window, stop).isEmpty() ? 4 : 16;
    return QRect(stop->mapTo(window, QPoint(0, 0)), stop->size()).adjusted(-margin, -margin, margin, margin).intersected(window->rect());
}

// Where `stop`'s surroundings show in `window`: the window, clipped by every page between them
// that scrolls (a ring round a stop at a page's edge is cut there).
QRect shownPart(QWidget *window, QWidget *stop)
{
    QRect shown = window->rect();
    for (QWidget *up = stop->parentWidget(); up && up != window; up = up->parentWidget())
        if (auto *scroll = qobject_cast<QAbstractScrollArea *>(up); scroll && scroll->viewport()->isAncestorOf(stop))
            shown &= QRect(scroll->viewport()->mapTo(window, QPoint(0, 0)), scroll->viewport()->size());
    return shown;
}

// How much of `stop`, just focused, is hidden past the edge of a page it scrolls in or of its
// window: nothing when it shows whole, or when it is larger than the page that shows it.
QString hiddenPart(QWidget *window, QWidget *stop)
{
    const QRect whole(stop->mapTo(window, QPoint(0, 0)), stop->size());
    QRect shown = whole.intersected(window->rect());
    for (QWidget *up = stop->parentWidget(); up && up != window; up = up->parentWidget()) {
        auto *scroll = qobject_cast<QAbstractScrollArea *>(up);
        if (!scroll || !scroll->viewport()->isAncestorOf(stop))
            continue;
        const QRect page(scroll->viewport()->mapTo(window, QPoint(0, 0)), scroll->viewport()->size());
        if (page.width() < whole.width() || page.height() < whole.height())
            return {};
        shown = shown.intersected(page);
    }
    if (shown == whole)
        return {};
    return QStringLiteral("shows %1x%2 of its %3x%4 at %5,%6").arg(shown.width()).arg(shown.height()).arg(whole.width()).arg(whole.height()).arg(whole.x()).arg(whole.y());
}

// Where `stop` stands on its page `area` as the reader meets it: in `area`'s coordinates with
// every scrolling page between them scrolled back to its start, so stops compare by their place
// in the content, not by how far the keyboard has scrolled it.
QRect readingPlace(QWidget *area, QWidget *stop)
{
    QPoint at = stop->mapTo(area, QPoint(0, 0));
    for (QWidget *up = stop->parentWidget(); up && up != area; up = up->parentWidget())
        if (auto *scroll = qobject_cast<QAbstractScrollArea *>(up); scroll && scroll->viewport()->isAncestorOf(stop))
            at += QPoint(scroll->horizontalScrollBar()->value(), scroll->verticalScrollBar()->value());
    return {at, stop->size()};
}

// Whether `b` may follow `a` on a page that reads from the top down and along each row: it stands
// at or below `a`'s top, or beside it in the same row (their heights overlap), further along.
bool readsAfter(const QRect &a, const QRect &b, bool rtl)
{
    const bool sameRow = std::min(a.bottom(), b.bottom()) > std::max(a.top(), b.top());
    const bool along = rtl ? b.right() <= a.right() : b.left() >= a.left();
    return sameRow ? along : b.top() >= a.top();
}

// The stops of `stops` inside `area` that Tab reaches against the page's reading order (top to
// bottom, leading to trailing within a row). Side by side columns read one after the other: two
// stops compare as the parts of the page that hold them, where those part ways, do too (a list
// beside a conversation, each a column of its own).
QStringList readingOrderFaults(QWidget *area, const QList<QWidget *> &stops)
{
    QStringList faults;
    const bool rtl = area->layoutDirection() == Qt::RightToLeft;
    const auto branchOf = [](QWidget *w, QWidget *common) {
        while (w->parentWidget() && w->parentWidget() != common)
            w = w->parentWidget();
        return w;
    };
    for (qsizetype i = 1; i < stops.size(); ++i) {
        QWidget *before = stops.at(i - 1);
        QWidget *stop = stops.at(i);
        if (!area->isAncestorOf(before) || !area->isAncestorOf(stop))
            continue;
        const QRect a = readingPlace(area, before);
        const QRect b = readingPlace(area, stop);
        if (readsAfter(a, b, rtl))
            continue;
        QWidget *common = before->parentWidget();
        while (common && !common->isAncestorOf(stop))
            common = common->parentWidget();
        if (common && common != before && common != stop && (common == area || area->isAncestorOf(common))) {
            QWidget *from = branchOf(before, common);
            QWidget *to = branchOf(stop, common);
            const QRect fromPlace = readingPlace(area, from);
            const QRect toPlace = readingPlace(area, to);
            const bool columns = std::min(fromPlace.bottom(), toPlace.bottom()) > std::max(fromPlace.top(), toPlace.top())
                && (rtl ? toPlace.right() <= fromPlace.left() : toPlace.left() >= fromPlace.right());
            if (columns)
                continue;
        }
        faults << focusChainDescription(stop) + QStringLiteral(" at %1,%2: reached after ").arg(b.x()).arg(b.y()) + focusChainDescription(before)
                + QStringLiteral(" at %1,%2, out of reading order").arg(a.x()).arg(a.y());
    }
    return faults;
}

// Whether `iface` offers a screen reader something to do besides taking the focus.
bool offersAction(QAccessibleInterface *iface)
{
    QAccessibleActionInterface *actions = iface ? iface->actionInterface() : nullptr;
    if (!actions)
        return false;
    for (const QString &action : actions->actionNames())
        if (action != QAccessibleActionInterface::setFocusAction())
            return true;
    return false;
}

// The roles of a control that a press works: a button of any kind, a box, a link, a tab, an item.
bool isPressedRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropGrid:
    case QAccessible::Link:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
        return true;
    default:
        return false;
    }
}

// Why `widget` is no stop, by what a screen reader is told of it: a stop is a control that acts,
// announced by its role with its action (a button, a check box, a tab, a link, a drop-down, a
// caption that sorts), a field to type in, or a view whose rows are selected or opened (a list, a
// table, a row of captions); a text is a stop only for the links in it, and a document for the
// scrolling it takes by the keys (a conversation longer than its column). Empty where it is one.
QString notAControl(QWidget *widget, QAccessibleInterface *iface)
{
    if (isPressedRole(iface->role()) || iface->role() == QAccessible::ColumnHeader || iface->role() == QAccessible::RowHeader)
        return offersAction(iface) ? QString() : QStringLiteral("announced as a control (role 0x%1) that offers no action").arg(int(iface->role()), 0, 16);
    switch (iface->role()) {
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::Row:
        return {};
    case QAccessible::StaticText:
        for (int i = 0; i < iface->childCount(); ++i)
            if (QAccessibleInterface *part = iface->child(i); part && part->role() == QAccessible::Link && offersAction(part))
                return {};
        break;
    case QAccessible::Document:
        if (qobject_cast<QAbstractScrollArea *>(widget))
            return {};
        break;
    default:
        break;
    }
    return QStringLiteral("announced as role 0x%1, not a control that acts: a stop is a control, or not a stop").arg(int(iface->role()), 0, 16);
}

// Whether `widget` shows its focus by the kit's ring: a control that acts (a button, a check box,
// a tab, a link, a drop-down, a text's links, a row of captions), not a field, whose frame is
// ringed, nor a list or a table, whose current row is painted.
bool isRingedControl(QWidget *widget, QAccessibleInterface *iface)
{
    if (qobject_cast<QHeaderView *>(widget))
        return true;
    if (qobject_cast<QAbstractItemView *>(widget))
        return false;
    return isPressedRole(iface->role()) || iface->role() == QAccessible::StaticText;
}

// What is wrong with the row of a table's captions as a stop, by what a screen reader is told:
// its focus is the caption the keyboard is on (a check box that says whether it is checked, or a
// column header that acts), and no cell of the rows under it says it holds the focus.
QString captionsStopFault(QHeaderView *header, QAccessibleInterface *iface)
{
    QAccessibleInterface *on = iface->focusChild();
    if (!on || on == iface)
        return QStringLiteral("its focus is the row of captions, not the caption the keyboard is on");
    if (on->role() != QAccessible::CheckBox && on->role() != QAccessible::ColumnHeader)
        return QStringLiteral("the caption the keyboard is on is announced as role 0x%1").arg(int(on->role()), 0, 16);
    if (on->role() == QAccessible::CheckBox && !on->state().checkable)
        return QStringLiteral("its check box \"%1\" does not say whether it is checked").arg(on->text(QAccessible::Name));
    if (!offersAction(on))
        return QStringLiteral("its caption \"%1\" offers no action").arg(on->text(QAccessible::Name));
    QAccessibleInterface *rows = header->parentWidget() ? QAccessible::queryAccessibleInterface(header->parentWidget()) : nullptr;
    QAccessibleTableInterface *cells = rows ? rows->tableInterface() : nullptr;
    if (!cells)
        return {};
    if (QAccessibleInterface *focus = rows->focusChild(); focus && focus != rows)
        return QStringLiteral("the rows under it say their cell \"%1\" holds the focus").arg(focus->text(QAccessible::Name));
    for (int row = 0; row < std::min(cells->rowCount(), 200); ++row)
        for (int column = 0; column < cells->columnCount(); ++column)
            if (QAccessibleInterface *cell = cells->cellAt(row, column); cell && cell->state().focused)
                return QStringLiteral("the cell \"%1\" (%2,%3) under it says it holds the focus").arg(cell->text(QAccessible::Name)).arg(row).arg(column);
    return {};
}

// `shot`, of `window`'s `area`, with `stop`'s text blanked out.
QImage withoutEditedText(QImage shot, QWidget *window, QWidget *stop, const QRect &area)
{
    const QRect text = editedTextArea(window, stop).intersected(area);
    if (text.isEmpty())
        return shot;
    QPainter painter(&shot);
    painter.fillRect(text.translated(-area.topLeft()), Qt::magenta);
    painter.end();
    return shot;
}

// The most stops a path goes through before it must have come back to its start.
constexpr int kMostStops = 150;

// The fault of a path caught in a loop: from `at`, `key` goes back to `again`, met before, and the
// loop's stops from it on.
QString trapFault(const QList<QWidget *> &stops, QWidget *again, QWidget *at, Qt::Key key)
{
    QStringList loop;
    for (qsizetype i = stops.indexOf(again); i >= 0 && i < stops.size(); ++i) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(stops.at(i));
        loop << QLatin1Char('"') + (iface ? iface->text(QAccessible::Name) : QString()) + QLatin1Char('"');
    }
    return (key == Qt::Key_Tab ? QStringLiteral("Tab") : QStringLiteral("Shift+Tab")) + QStringLiteral(" is caught: from ")
        + focusChainDescription(at) + QStringLiteral(" it goes back to ") + focusChainDescription(again)
        + QStringLiteral(" and never reaches the start again (a loop of %1 stops: %2)").arg(loop.size()).arg(loop.join(QStringLiteral(" > ")));
}

// The keyboard's path from `start` by `key` (Tab or Shift+Tab) round the window: the stops it
// meets before it comes back, each handed to `met` as it is focused, and what holds it on the way
// (a loop, a stop it stays on, the focus on nothing, no way back within the most stops). A path
// that does not close holds the keyboard user (a trap), however many stops it passed.
struct TabRound {
    QList<QWidget *> stops;
    QStringList faults;
    bool closed = false;
};

TabRound goRound(QWidget *start, Qt::Key key, const std::function<void(QWidget *)> &met = {})
{
    const QString keyText = key == Qt::Key_Tab ? QStringLiteral("Tab") : QStringLiteral("Shift+Tab");
    TabRound round;
    QWidget *at = start;
    for (int step = 0; step < kMostStops; ++step) {
        QTest::keyClick(at, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        testsupport::deliverPostedEvents();
        QWidget *next = QApplication::focusWidget();
        if (next == start) {
            round.closed = true;
            break;
        }
        if (!next) {
            round.faults << keyText + QStringLiteral(" from ") + focusChainDescription(at) + QStringLiteral(" leaves the focus on nothing");
            break;
        }
        if (next == at) {
            round.faults << keyText + QStringLiteral(" stays on ") + focusChainDescription(next);
            break;
        }
        if (round.stops.contains(next)) {
            round.faults << trapFault(round.stops, next, at, key);
            break;
        }
        round.stops << next;
        if (met)
            met(next);
        at = next;
    }
    if (!round.closed && round.faults.isEmpty())
        round.faults << keyText + QStringLiteral(" does not come back to the start in %1 stops").arg(kMostStops);
    return round;
}

} // namespace

QString focusChainDescription(QWidget *widget)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += QLatin1Char('#') + widget->objectName();
    text += QStringLiteral(" %1x%2").arg(widget->width()).arg(widget->height());
    if (widget->visibleRegion().isEmpty())
        text += QStringLiteral(" (out of sight at %1,%2)").arg(widget->mapTo(widget->window(), QPoint(0, 0)).x()).arg(widget->mapTo(widget->window(), QPoint(0, 0)).y());
    if (iface)
        text += QStringLiteral(" role 0x") + QString::number(int(iface->role()), 16) + QStringLiteral(" \"") + iface->text(QAccessible::Name)
            + QLatin1Char('"');
    for (QWidget *up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        if (!up->accessibleName().isEmpty()) {
            text += QStringLiteral(" in \"") + up->accessibleName() + QLatin1Char('"');
            break;
        }
    return text;
}

QString focusShotName(const QString &screen)
{
    QString name;
    for (const QChar c : screen.toLower())
        if (c.isLetterOrNumber())
            name += c;
        else if (!name.endsWith(QLatin1Char('-')))
            name += QLatin1Char('-');
    return name;
}

QString focusStopFault(QWidget *window, QWidget *widget)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    if (!iface)
        return QStringLiteral("no accessible interface");
    switch (iface->role()) {
    case QAccessible::NoRole:
    case QAccessible::Client:
    case QAccessible::Pane:
    case QAccessible::Window:
    case QAccessible::Grouping:
    case QAccessible::Dialog:
    case QAccessible::Whitespace:
    case QAccessible::Separator:
        return QStringLiteral("a container, not a control");
    default:
        break;
    }
    if (iface->text(QAccessible::Name).trimmed().isEmpty())
        return QStringLiteral("no accessible name");
    if (const QString fault = notAControl(widget, iface); !fault.isEmpty())
        return fault;
    if (auto *header = qobject_cast<QHeaderView *>(widget))
        if (const QString fault = captionsStopFault(header, iface); !fault.isEmpty())
            return fault;
    if (!inSight(widget))
        return QStringLiteral("out of sight");
    // The keyboard brought it into sight whole.
    if (const QString hidden = hiddenPart(window, widget); !hidden.isEmpty())
        return QStringLiteral("not brought into sight: ") + hidden;
    // Its focus is drawn: the window where it stands reads otherwise without the focus.
    const QRect area = focusJudgedArea(window, widget);
    const QImage focused = withoutEditedText(window->grab(area).toImage(), window, widget, area);
    // Where the ring goes round: the part the keyboard is on (a lit link, a caption), else all of it.
    QRect part(widget->mapTo(window, QPoint(0, 0)), widget->size());
    if (QAccessibleInterface *inside = iface->focusChild(); inside && inside->rect().isValid())
        part = QRect(window->mapFromGlobal(inside->rect().topLeft()), inside->rect().size());
    widget->clearFocus();
    testsupport::deliverPostedEvents();
    const QImage unfocused = withoutEditedText(window->grab(area).toImage(), window, widget, area);
    const bool ringed = isRingedControl(widget, iface) && editedTextArea(window, widget).isEmpty();
    const QImage absent = ringed ? withoutControl(window, widget, area) : QImage();
    widget->setFocus(Qt::TabFocusReason);
    testsupport::deliverPostedEvents();
    if (!widget->hasFocus())
        return QStringLiteral("does not take the focus back");
    if (focused == unfocused)
        return QStringLiteral("draws no focus");
    // A control (not a field, whose frame is ringed, nor a list or table, whose current row is
    // painted) is ringed all round what it draws, at 3:1, and the ring keeps off its fill and its
    // letters. A table's captions are judged by the ring round the caption the keyboard is on,
    // which lies within the row of captions, so only by its keeping off their letters.
    if (ringed && !absent.isNull()) {
        const QRect box = QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()).translated(-area.topLeft());
        const RingReading ring = readRing(absent, unfocused, focused, box, part.translated(-area.topLeft()));
        const bool captions = qobject_cast<QHeaderView *>(widget);
        if (const QString fault = ringFault(ring, shownPart(window, widget).translated(-area.topLeft()), !captions); !fault.isEmpty())
            return fault;
    }
    return {};
}

QWidget *firstFocusStopOf(QWidget *area)
{
    if (!area)
        return nullptr;
    for (QWidget *w = area->nextInFocusChain(); w && w != area; w = w->nextInFocusChain())
        if (area->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    return nullptr;
}

void walkFocusChain(const QString &screen, QWidget *start, QWidget *shotArea, int fewestStops, const FocusPressHooks &hooks)
{
    QWidget *window = start->window();
    // Focus a window gave the start when it opened is not the keyboard's: it is taken back first.
    if (start->hasFocus()) {
        start->clearFocus();
        testsupport::deliverPostedEvents();
    }
    start->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(start->hasFocus());
    QStringList faults;
    if (const QString fault = focusStopFault(window, start); !fault.isEmpty())
        faults << focusChainDescription(start) + QStringLiteral(": ") + fault;
    // Round the window by Tab, each stop checked as it is met; then by Shift+Tab, back to the start.
    const TabRound forward = goRound(start, Qt::Key_Tab, [&](QWidget *stop) {
        if (const QString fault = focusStopFault(window, stop); !fault.isEmpty())
            faults << focusChainDescription(stop) + QStringLiteral(": ") + fault;
    });
    const QList<QWidget *> &stops = forward.stops;
    const bool closed = forward.closed;
    faults << forward.faults;
    if (closed) {
        faults << goRound(start, Qt::Key_Backtab).faults;
        start->setFocus(Qt::TabFocusReason);
        testsupport::deliverPostedEvents();
    }
    QVERIFY2(stops.size() >= fewestStops, qPrintable(screen));
    QVERIFY(shotArea);
    // Tab follows the page as it reads.
    faults << readingOrderFaults(shotArea, stops);
    // A screen reader tells the stops apart and is told what they show.
    faults << announcementFaults(stops);
    // Whatever a click works on the screen, a key reaches.
    for (QWidget *control : clickableControls(shotArea))
        if (control != start && !stops.contains(control))
            faults << focusChainDescription(control) + QStringLiteral(": no key reaches it");
    const auto onPage = std::find_if(stops.cbegin(), stops.cend(), [shotArea](QWidget *w) { return shotArea->isAncestorOf(w); });
    if (onPage != stops.cend()) {
        (*onPage)->setFocus(Qt::TabFocusReason);
        QVERIFY(testsupport::saveInBothAppearances(*window, QStringLiteral("focus-chain-") + focusShotName(screen)));
        start->setFocus(Qt::TabFocusReason);
    }
    // Round the whole window, Tab came back to where it started: only then is each stop pressed
    // (the presses go round the same path).
    if (closed)
        faults << pressEveryStop(start, hooks);
    // One line each (a failure message is cut short).
    for (const QString &fault : std::as_const(faults))
        qWarning("%s: %s", qPrintable(screen), qPrintable(fault));
    QVERIFY2(faults.isEmpty(), qPrintable(screen + QStringLiteral(": %1 faults (above)").arg(faults.size())));
}

} // namespace testsupport
