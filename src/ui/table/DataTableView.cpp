/*
 * Draws a flat table and its caption row, and turns clicks and keys on them into signals. The view
 * paints row tints and dividers first and lets QTableView draw the cells on top; plain presses go
 * on to the base class, while modified ones are emitted with their row. The header keeps one
 * current section for the keyboard, and clicks, keys and accessible actions meet in
 * activateSection. That method sorts nothing itself: a listener has to reorder the rows and hand
 * the result back through setActiveSort. Caption positions come from the view's contentRect, so
 * padding and gaps are worked out in one place.
 */
#include "ui/table/DataTableView.h"

#include "ui/PlainToolTip.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/KitPainters.h"
#include "ui/table/HeaderAccessible.h"
#include "ui/table/TablePainters.h"
#include "ui/table/TableRoles.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

// ---- header -----------------------------------------------------------------------------------

DataTableHeader::DataTableHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setSectionsMovable(false);
    setMouseTracking(true);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setMinimumSectionSize(0);
    // Tab leaves the header; the arrows move within it.
    setTabKeyNavigation(false);
    // Nothing is sortable yet and the checkbox column is -1, so the header starts with Qt::NoFocus
    // and joins the Tab path once a setter gives it something to act on.
    updateFocusPolicy();
    // Done before anything asks for this header's accessible interface: Qt caches the interface it
    // makes for an object, so a factory added later would be too late for it.
    headeraccess::ensureInstalled();
}

// The set is stored before updateFocusPolicy reads it, so a current section that stopped being
// sortable is dropped at once: with 2 current, a new set {0, 1} and no checkbox at 2, m_current
// becomes -1.
void DataTableHeader::setSortableColumns(QSet<int> columns)
{
    m_sortable = std::move(columns);
    updateFocusPolicy();
    viewport()->update();
}

void DataTableHeader::setCheckboxColumn(int column)
{
    m_checkboxColumn = column;
    updateFocusPolicy();
    viewport()->update();
}

void DataTableHeader::updateFocusPolicy()
{
    // A header with nothing to act on is no stop of the keyboard path.
    setFocusPolicy(m_sortable.isEmpty() && m_checkboxColumn < 0 ? Qt::NoFocus : Qt::TabFocus);
    // interactiveSections is empty without a model, so a setter called before the model is
    // attached clears the current section too.
    if (m_current >= 0 && !interactiveSections().contains(m_current))
        m_current = -1;
}

// Walks visual positions so that Left and Right follow what is seen, but returns logical indexes.
// With sortable {0, 2}, the checkbox at 3 and section 2 hidden, the result is 0, 3.
QList<int> DataTableHeader::interactiveSections() const
{
    QList<int> out;
    if (!model())
        return out;
    for (int visual = 0; visual < count(); ++visual) {
        const int section = logicalIndex(visual);
        if (section < 0 || isSectionHidden(section))
            continue;
        if (section == m_checkboxColumn || m_sortable.contains(section))
            out << section;
    }
    return out;
}

// A negative section clears the current one; a section that is not interactive is ignored. The
// announcement waits for focus, since a focus event for an unfocused header would mislead a screen
// reader; focusInEvent makes up for it later.
void DataTableHeader::setCurrentSection(int section)
{
    if (section >= 0 && !interactiveSections().contains(section))
        return;
    // Left on the first section asks for that same section again; returning here keeps it from
    // being announced twice.
    if (section == m_current)
        return;
    m_current = section;
    viewport()->update();
    if (hasFocus() && section >= 0)
        headeraccess::announceCurrent(this);
}

void DataTableHeader::activateSection(int section)
{
    if (!isEnabled() || section < 0)
        return;
    if (section == m_checkboxColumn)
        emit checkboxClicked();
    else if (m_sortable.contains(section))
        emit sortClicked(section);
    else
        return;
    // Comes after the emit, so that directly connected slots have already changed the sort or the
    // check state when a screen reader asks for it.
    headeraccess::announceState(this, section);
}

void DataTableHeader::keyPressEvent(QKeyEvent *event)
{
    // Keypad keys carry this modifier, and on macOS the ordinary arrow keys do too; unless it is
    // masked out they would count as modified and be ignored.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const QList<int> sections = interactiveSections();
    if (mods != Qt::NoModifier || sections.isEmpty()) {
        event->ignore();
        return;
    }
    const int at = sections.indexOf(m_current);
    // Each case that breaks out of the switch sets next and the others return, so this starting
    // value does not reach setCurrentSection.
    int next = -2;
    switch (event->key()) {
    case Qt::Key_Left:
        // With no current section `at` is -1, and both arrows go to the first one. With sections
        // 0, 2, 3 and 2 current, `at` is 1: Left gives 0, Right gives 3, and another Right stays
        // on 3.
        next = sections.at(at <= 0 ? 0 : at - 1);
        break;
    case Qt::Key_Right:
        next = sections.at(at < 0 ? 0 : std::min<int>(at + 1, sections.size() - 1));
        break;
    case Qt::Key_Home:
        next = sections.first();
        break;
    case Qt::Key_End:
        next = sections.last();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // With nothing current, the same key press both picks the first section and acts on it.
        if (at < 0)
            setCurrentSection(sections.first());
        m_focusRing = true;
        activateSection(m_current);
        event->accept();
        return;
    case Qt::Key_Down:
        // Down goes on to the rows below the captions.
        if (QWidget *rows = parentWidget(); rows && rows->isEnabled() && (rows->focusPolicy() & Qt::TabFocus))
            rows->setFocus(Qt::TabFocusReason);
        // Accepted even when the rows cannot take focus; ignored, the key would travel on to the
        // table.
        event->accept();
        return;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Nothing above the captions; the rows do not move under a focus that is not theirs.
        event->accept();
        return;
    default:
        // Escape and the rest go to the table.
        event->ignore();
        return;
    }
    m_focusRing = true;
    setCurrentSection(next);
    // setCurrentSection returns early when the section stays the same, so this update is what
    // brings back a ring that a click had hidden.
    viewport()->update();
    event->accept();
}

void DataTableHeader::focusInEvent(QFocusEvent *event)
{
    m_focusRing = kit::focusRingVisible(event->reason(), m_focusRing);
    const QList<int> sections = interactiveSections();
    // Assigned directly, because the header already has focus here and setCurrentSection would
    // announce at once, ahead of the toolkit's own announcement.
    if (!sections.contains(m_current) && !sections.isEmpty())
        m_current = sections.first();
    viewport()->update();
    QHeaderView::focusInEvent(event);
    // A screen reader hears the section the keyboard is on (the select-all box with its state, a
    // caption with its sort), not the row of them: once the toolkit has announced the header
    // itself, which it does when this returns.
    QMetaObject::invokeMethod(this, [this] {
        // Checked again because focus or the current section may be gone by the time the queued
        // call runs. With `this` as its context, the call is dropped if the header is destroyed
        // first.
        if (hasFocus() && m_current >= 0)
            headeraccess::announceCurrent(this);
    }, Qt::QueuedConnection);
}

// The ring shows only with focus, so it must be repainted away. m_current is kept, and the
// keyboard resumes at the same section when focus returns.
void DataTableHeader::focusOutEvent(QFocusEvent *event)
{
    viewport()->update();
    QHeaderView::focusOutEvent(event);
}

// Only records what to draw and emits nothing, so the owner can call it from its sortClicked
// handler without a loop. A column of -1 shows no column as sorted.
void DataTableHeader::setActiveSort(int column, bool ascending)
{
    m_activeSort = column;
    m_ascending = ascending;
    viewport()->update();
}

QSize DataTableHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // 34 in total, whatever the font or style; DataTableView::fullHeight adds this same hint to
    // its rows.
    s.setHeight(8 + 18 + 8);
    return s;
}

void DataTableHeader::paintEvent(QPaintEvent *event)
{
    // The painter lives only in this block because the base class opens its own on the viewport,
    // and a widget takes one active painter at a time.
    if (m_paintsBackground) {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), Theme::cardBackground());
    }
    QHeaderView::paintEvent(event);
    if (showsFocusRing() && !isSectionHidden(m_current)) {
        // The ring stands round what the section draws (its caption, or the select-all box), a
        // gap away from it, so it never lies over the caption's letters.
        const QRectF mark = markRect(m_current);
        // An interactive column with an empty caption draws nothing to put a ring round.
        if (mark.isEmpty())
            return;
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        const bool box = m_current == m_checkboxColumn;
        // A caption has room beside it in the gap between the columns: a wider berth from its letters.
        const qreal side = box ? 3 : 5;
        // A caption of 60 by 18 gives a ring box of 70 by 24; the checkbox grows by 3 on each
        // side.
        kit::strokeInside(p, mark.adjusted(-side, -3, side, 3), box ? 7 : 6, kit::focusRingColor(), 2);
    }
}

// Used by both paintEvent and paintSection, so the ring stays with the caption wherever alignment
// puts it.
QRectF DataTableHeader::markRect(int section) const
{
    if (section < 0 || !model() || isSectionHidden(section))
        return {};
    // Under another parent there is no padding or gap to take off, and the whole cell is used.
    auto *table = qobject_cast<DataTableView *>(parentWidget());
    const QRect cell(sectionViewportPosition(section), 0, sectionSize(section), viewport()->height());
    const QRect content = table ? table->contentRect(cell, section) : cell;
    if (section == m_checkboxColumn) {
        const qreal s = kit::selectionCheckboxSize;
        return QRectF(QRectF(content).center().x() - s / 2, QRectF(content).center().y() - s / 2, s, s);
    }
    const QString title = model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
    if (title.isEmpty())
        return {};
    const bool sortable = m_sortable.contains(section);
    const bool active = sortable && section == m_activeSort;
    const QSizeF label = sortable ? kit::sortLabelSize(title, active)
                                  : QSizeF(QFontMetricsF(kit::sortLabelFont()).horizontalAdvance(kit::sortLabelText(title)),
                                           QFontMetricsF(kit::sortLabelFont()).height());
    // With content from 0 to 100 and a label 40 wide, a trailing caption starts at 60. A label 130
    // wide would start at -30; the max holds it at the content's left edge.
    QRectF box(content);
    // A column whose cells trail (its header's alignment says so) has its caption, glyph
    // included, ending at their edge.
    if (Qt::Alignment(model()->headerData(section, Qt::Horizontal, Qt::TextAlignmentRole).toInt()) & Qt::AlignRight)
        box.setLeft(std::max(box.left(), box.right() - label.width()));
    // The caption's line, as tall as its letters and glyph, where the label draws it.
    const qreal height = std::min(label.height(), box.height());
    // Centred on the line: a label 20 high in a box 34 high has its top at 17 - 10 = 7.
    return QRectF(box.left(), box.center().y() - height / 2, std::max(label.width(), 1.0), height);
}

// Switching it off also clears the auto-fill flags of header and viewport, as either would still
// cover what lies beneath. Switching it on needs no flags, since paintEvent fills the viewport
// itself.
void DataTableHeader::setPaintsBackground(bool paints)
{
    m_paintsBackground = paints;
    if (!paints) {
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
    }
    viewport()->update();
}

// The base version is not called, so the style's own frame, separators and sort arrow are not
// drawn. Both exits must restore the painter, which QHeaderView goes on using for the next
// section.
void DataTableHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    auto *table = qobject_cast<DataTableView *>(parentWidget());
    const QRect content = table ? table->contentRect(rect, logicalIndex) : rect;
    painter->save();
    if (logicalIndex == m_checkboxColumn) {
        // A model with no answer for this role gives 0, which is Qt::Unchecked.
        const auto state = Qt::CheckState(model()->headerData(logicalIndex, Qt::Horizontal, Qt::CheckStateRole).toInt());
        tablepaint::paintCheckbox(*painter, content, state, m_hover == logicalIndex);
        painter->restore();
        return;
    }
    const QString title = model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString();
    if (!title.isEmpty()) {
        // Every caption has the sort label's look; sortable columns add its direction glyph.
        const bool sortable = m_sortable.contains(logicalIndex);
        const bool active = sortable && logicalIndex == m_activeSort;
        // From where the caption starts (a column whose cells trail ends it at their edge).
        QRectF box(content);
        box.setLeft(markRect(logicalIndex).left());
        kit::paintSortLabel(*painter, box, title, active, m_ascending, sortable && m_hover == logicalIndex, sortable);
    }
    painter->restore();
}

// Kept from the base class, which would begin a press or a resize here; the action waits for the
// release.
void DataTableHeader::mousePressEvent(QMouseEvent *event)
{
    // Sections are not pressed, moved or resized by the user.
    event->accept();
}

// Where the button comes up decides: pressing on one caption and letting go over another acts on
// the second.
void DataTableHeader::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int section = logicalIndexAt(event->position().toPoint());
    if (section < 0)
        return;
    if (section == m_checkboxColumn || m_sortable.contains(section)) {
        // The keyboard goes on from the section last clicked.
        m_current = section;
        // A pointer action hides the ring; the next handled navigation key in keyPressEvent turns
        // it on again.
        m_focusRing = false;
        activateSection(section);
    }
}

void DataTableHeader::mouseMoveEvent(QMouseEvent *event)
{
    const int section = logicalIndexAt(event->position().toPoint());
    const bool interactive = section == m_checkboxColumn || m_sortable.contains(section);
    const int hover = interactive ? section : -1;
    setCursor(interactive ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Moves within one section change nothing on screen, so the repaint is asked for only when the
    // hovered section differs.
    if (hover != m_hover) {
        m_hover = hover;
        viewport()->update();
    }
}

bool DataTableHeader::viewportEvent(QEvent *event)
{
    // No more moves arrive once the pointer is outside, so without this the last hovered caption
    // would stay lit.
    if (event->type() == QEvent::Leave && m_hover != -1) {
        m_hover = -1;
        viewport()->update();
    }
    if (event->type() == QEvent::ToolTip) {
        auto *he = static_cast<QHelpEvent *>(event);
        const int section = logicalIndexAt(he->pos());
        // A header without a model has no sections, so a section of 0 or more also means that
        // model() can be used.
        const QString tip = section >= 0 ? model()->headerData(section, Qt::Horizontal, Qt::ToolTipRole).toString() : QString();
        showPlainToolTip(he->globalPos(), tip, this);
        return true;
    }
    return QHeaderView::viewportEvent(event);
}

// ---- view -------------------------------------------------------------------------------------

DataTableView::DataTableView(QWidget *parent) : QTableView(parent), m_header(new DataTableHeader(this))
{
    // QTableView drops the header it made for itself and wires this one to its columns; the view
    // owns it as a child, so m_header needs no delete.
    setHorizontalHeader(m_header);
    verticalHeader()->hide();
    // With no minimum, setRowHeight can go below the style's smallest row.
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setDefaultSectionSize(m_rowHeight);
    // Fixed sections keep the default size, so rows cannot be resized by their content or the
    // user, and fullHeight may simply multiply.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setShowGrid(false);
    // Selection belongs to the model and is painted from RowSelectedRole; Qt's own selection would
    // add a second tint.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::StrongFocus);
    // The arrows move between rows and cells; Tab leaves the table for the page's next control.
    setTabKeyNavigation(false);
    // Without tracking, moves arrive only while a button is held, and the hover would not follow
    // the pointer.
    setMouseTracking(true);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    keepItemToolTipsPlain(this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    m_header->setStretchLastSection(false);
}

void DataTableView::setRowHeight(int h)
{
    m_rowHeight = h;
    verticalHeader()->setDefaultSectionSize(h);
}

// Decides which column gets the leading padding: hide column 0 and the padding moves to column 1.
// It answers 0 without a model and also when every column is hidden.
int DataTableView::firstVisibleColumn() const
{
    if (!model())
        return 0;
    for (int c = 0; c < model()->columnCount(); ++c)
        if (!isColumnHidden(c))
            return c;
    return 0;
}

int DataTableView::lastVisibleColumn() const
{
    if (!model())
        return 0;
    for (int c = model()->columnCount() - 1; c >= 0; --c)
        if (!isColumnHidden(c))
            return c;
    return 0;
}

// For a cell 100 wide among several, the first column keeps 100 - 14 - 12 = 74, a middle one 88
// and the last 86. A column that is both first and last keeps 72.
QRect DataTableView::contentRect(const QRect &cell, int column) const
{
    const int left = column == firstVisibleColumn() ? padding : 0;
    const int right = column == lastVisibleColumn() ? padding : gap;
    return cell.adjusted(left, 0, -right, 0);
}

// The inverse of contentRect: 74 of content in the first of several columns needs 74 + 14 + 12 =
// 100. Hiding or showing a column can change the answer for its neighbours.
int DataTableView::columnWidthFor(int column, int contentWidth) const
{
    return contentWidth + (column == firstVisibleColumn() ? padding : 0) + (column == lastVisibleColumn() ? padding : gap);
}

// At the default row height, three rows need 34 + 3 * 42 = 160; with no model only the captions
// count.
int DataTableView::fullHeight() const
{
    const int rows = model() ? model()->rowCount() : 0;
    return m_header->sizeHint().height() + rows * m_rowHeight;
}

void DataTableView::paintEvent(QPaintEvent *event)
{
    {
        QPainter p(viewport());
        const QRect area = viewport()->rect();
        if (model() && model()->rowCount() > 0) {
            // rowAt answers -1 where there is no row, and the max turns that into row 0.
            const int first = std::max(0, rowAt(event->rect().top()));
            int last = rowAt(event->rect().bottom());
            // The exposed area reaches below the rows, so painting runs through to the last one.
            if (last < 0)
                last = model()->rowCount() - 1;
            QColor selected = Theme::accentBlue();
            selected.setAlphaF(0.08);
            QColor hover = Theme::subtleFill();
            hover.setAlphaF(0.6);
            for (int r = first; r <= last; ++r) {
                const QRect row(0, rowViewportPosition(r), area.width(), rowHeight(r));
                // Asked of column 0 only, so the model has to answer the role there. Selection
                // wins over hover, and a selected row does not change under the pointer.
                if (model()->index(r, 0).data(tableroles::RowSelectedRole).toBool())
                    p.fillRect(row, selected);
                else if (r == m_hoverRow)
                    p.fillRect(row, hover);
                // A divider above every row (the header's line sits above the first).
                p.fillRect(QRect(row.left(), row.top(), row.width(), 1), Theme::hairline());
            }
        }
    }
    QTableView::paintEvent(event);
}

// Ctrl or Meta is tested before Shift, so Ctrl+Shift counts as a command click. Both branches
// return before setFocus and the base class, so a delegate does not get a modified press.
void DataTableView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        const auto mods = event->modifiers();
        if (mods & (Qt::ControlModifier | Qt::MetaModifier)) {
            emit commandClicked(index.row());
            event->accept();
            return;
        }
        if (mods & Qt::ShiftModifier) {
            emit shiftClicked(index.row());
            event->accept();
            return;
        }
    }
    setFocus(Qt::MouseFocusReason);
    QTableView::mousePressEvent(event);
}

void DataTableView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    setHover(index.isValid() ? index.row() : -1, index.isValid() ? index.column() : -1);
    // The test may be unset, which leaves the arrow. It runs after setHover, so it can already
    // rely on hoveredRow and hoveredColumn.
    viewport()->setCursor(index.isValid() && m_clickable && m_clickable(index, pos) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QTableView::mouseMoveEvent(event);
}

void DataTableView::leaveEvent(QEvent *event)
{
    setHover(-1, -1);
    QTableView::leaveEvent(event);
}

// Both fields are stored before the signal, so a slot reads the new position. Going from cell (3,
// 1) to (3, 2) only repaints; going on to (4, 2) also emits 4, and leaving the cells emits -1.
void DataTableView::setHover(int row, int column)
{
    if (row == m_hoverRow && column == m_hoverColumn)
        return;
    const bool rowChanged = row != m_hoverRow;
    m_hoverRow = row;
    m_hoverColumn = column;
    viewport()->update();
    if (rowChanged)
        emit hoveredRowChanged(row);
}

// An Escape pressed on a caption arrives here as well, because the header ignores it and it passes
// to its parent. Connections are looked up at each press, so a screen may connect or disconnect at
// any time.
void DataTableView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape is the table's only where its screen uses it (to empty a selection); otherwise it
        // goes on to the window, so a sheet or popover holding the table closes from any row or caption.
        if (isSignalConnected(QMetaMethod::fromSignal(&DataTableView::escapePressed))) {
            emit escapePressed();
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    QTableView::keyPressEvent(event);
}

// The base class goes first, so its own resize handling is done before a slot of widthChanged sets
// column widths. The width is the viewport's, which leaves out a visible vertical scroll bar.
void DataTableView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    emit widthChanged(viewport()->width());
}

#include "moc_DataTableView.cpp"
