/*
 * Lets the current row of an item view be opened by Return, Enter or a screen reader's "Press",
 * and shows a focus ring on it while the keyboard is in use. install() hangs one activator on the
 * view, which filters the events of the view and its viewport, places the ring and runs the open
 * function. The accessible wrappers find that same activator by its object name, so keys and
 * "Press" share one test and one queued call. A property set on the view tells the accessible
 * factory which views to wrap, and must be set before the view's interface is looked up.
 */
#include "ui/table/RowActivation.h"

#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QHash>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPointer>

namespace rowactivation {
namespace {

// Set by install() and read by the accessible factory: a view without it keeps the toolkit's plain
// interface.
const char *const kRowActivationProperty = "qmOpensRows";
// Object name under which activatorOf() finds the activator among the view's children.
const char *const kRowActivatorName = "qmRowActivator";

// Enter on the number pad arrives with KeypadModifier, so that bit is masked out first.
// Shift+Return or Ctrl+Return still has a modifier left and is not taken.
bool rowActivationKey(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return mods == Qt::NoModifier && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
}

// The focus ring of the current row, drawn over the view's viewport. A sibling of the viewport
// rather than a child: the viewport moves its children when it scrolls. In a table whose cells
// open things of their own, the current cell, when it opens something, is marked inside the ring.
class RowFocusRing : public QWidget {
public:
    bool cells = false;
    // Left empty, it lets every valid current cell count as opening something.
    std::function<bool(const QModelIndex &)> opens;

    explicit RowFocusRing(QAbstractItemView *view) : QWidget(view), m_view(view)
    {
        // The ring covers the whole viewport, so mouse events must pass through it to the cells
        // below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Without a background of its own the widget leaves the rows visible under the strokes.
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setProperty("qmLayoutCheckSkip", true);
        hide();
    }

    // The current row across the viewport's width, in viewport coordinates.
    QRect ringRect() const
    {
        const QModelIndex current = m_view->currentIndex();
        if (!current.isValid())
            return {};
        // An empty rectangle is handed back unwidened, so that callers can tell there is nothing
        // to ring; stretching it first would hide that.
        QRect r = m_view->visualRect(current);
        if (r.isEmpty())
            return r;
        r.setLeft(0);
        // QRect's right edge is inclusive: a viewport 300 wide gives 0 to 299.
        r.setRight(m_view->viewport()->width() - 1);
        return r;
    }

    // The current cell, when the cells open things of their own and this one opens something.
    QRect cellRect() const
    {
        const QModelIndex current = m_view->currentIndex();
        if (!cells || !current.isValid() || (opens && !opens(current)))
            return {};
        return m_view->visualRect(current);
    }

protected:
    // The ring widget has the viewport's geometry (see placeRing), so viewport coordinates can be
    // painted without translation.
    void paintEvent(QPaintEvent *) override
    {
        const QRect r = ringRect();
        if (r.isEmpty())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        kit::strokeInside(p, QRectF(r).adjusted(1, 1, -1, -1), 6, Theme::opacity(Theme::accentBlue(), 0.6), 2);
        const QRect cell = cellRect();
        // A cell as wide as the row, as in a view with one column, gets no second mark, since the
        // row's ring already says the same.
        if (!cell.isEmpty() && cell.width() < r.width())
            kit::strokeInside(p, QRectF(cell).adjusted(4, 4, -4, -4), 4, Theme::opacity(Theme::accentBlue(), 0.45), 1.5);
    }

private:
    // The view is also the ring's parent, so it outlives this pointer's use in painting.
    QAbstractItemView *m_view;
};

// Event filter and shared state behind one view's row opening. It is a child of the view and goes
// with it; the ring is a sibling child, not owned by this object.
class RowActivator : public QObject {
public:
    RowActivator(QAbstractItemView *view, Open open, Options options)
        : QObject(view), m_view(view), m_viewport(view->viewport()), m_open(std::move(open)), m_options(std::move(options)),
          m_ring(new RowFocusRing(view))
    {
        setObjectName(QString::fromLatin1(kRowActivatorName));
        m_ring->cells = m_options.cells;
        // The ring and the activator are both children of the view, and either may be deleted
        // first, so the closure holds a guarded pointer. It asks opens() at call time and
        // therefore sees options replaced later.
        m_ring->opens = [self = QPointer<RowActivator>(this)](const QModelIndex &index) { return self && self->opens(index); };
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }

    // Replaces what opening does without adding a second filter or ring. The cells flag has to be
    // copied to the ring again, while its opens function already reads the new options through
    // this object.
    void setOpen(Open open, Options options)
    {
        m_open = std::move(open);
        m_options = std::move(options);
        m_ring->cells = m_options.cells;
    }
    // With no openable function, every valid index opens.
    bool opens(const QModelIndex &index) const { return index.isValid() && (!m_options.openable || m_options.openable(index)); }
    // A visible ring widget is not enough: with no current row, or one whose rectangle is empty,
    // it paints nothing, and this returns false.
    bool ringShown() const { return m_ring->isVisible() && !m_ring->ringRect().isEmpty(); }

    // Opens `index` once the event or action that asked for it has been handled.
    void activate(const QModelIndex &index)
    {
        if (!opens(index) || !m_view->isEnabled())
            return;
        // Rows may change before the queued call runs. The persistent index follows its row, so if
        // a row is inserted above row 3 the call opens row 4; if the row is removed the index
        // turns invalid and nothing opens.
        const QPersistentModelIndex target(index);
        QPointer<RowActivator> guard(this);
        // Queued, so the key handler or the accessibility call has returned before the open
        // function runs, which may close a window or delete the view.
        QMetaObject::invokeMethod(
            this,
            [guard, target] {
                if (!guard || !target.isValid() || !guard->m_open)
                    return;
                // A copy: what it opens may delete the view, and this with it.
                const Open open = guard->m_open;
                // Nothing of this object may be touched after this call, as it may no longer
                // exist.
                open(QModelIndex(target));
            },
            Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A view being destroyed still sends events (its focus leaving, its children going) after
        // its item view part is gone: nothing of it is asked then.
        if (!qobject_cast<const QAbstractItemView *>(static_cast<const QObject *>(m_view)))
            return false;
        if (watched == m_viewport) {
            switch (event->type()) {
            // A click ends keyboard use, so the ring goes. The press itself is not consumed and
            // still reaches the view.
            case QEvent::MouseButtonPress:
                m_keyboardFocus = false;
                placeRing();
                break;
            // The ring is a sibling of the viewport and isn't laid out with it, so it has to be
            // moved and resized by hand, for instance when a header appears.
            case QEvent::Resize:
            case QEvent::Move:
                placeRing();
                break;
            default:
                break;
            }
            return false;
        }
        if (watched != m_view)
            return false;
        switch (event->type()) {
        // Qt offers a key here before trying shortcuts. Accepting it makes the key come back as an
        // ordinary KeyPress, which is where the row is opened; nothing opens at this point.
        case QEvent::ShortcutOverride:
            // Return on the current row opens it, before any shortcut of the window.
            if (rowActivationKey(static_cast<QKeyEvent *>(event)) && !editorHasFocus() && opens(m_view->currentIndex())) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (rowActivationKey(key) && !editorHasFocus()) {
                const QModelIndex current = m_view->currentIndex();
                if (opens(current)) {
                    // The key is consumed, so the view's own handling of Return doesn't run as
                    // well. The keyboard flag stays as it was: Return after a mouse click opens
                    // the row without bringing up the ring.
                    activate(current);
                    return true;
                }
            }
            // A key moves the current row: the ring follows it.
            m_keyboardFocus = true;
            // This runs before the view has handled the key, so the current row is still the old
            // one. The currentChanged connection made in placeRing() repaints the ring once the
            // row moves.
            placeRing();
            break;
        }
        case QEvent::FocusIn:
            // The flag from before is passed in along with the reason for the focus change, which
            // is why losing the focus does not clear it.
            m_keyboardFocus = kit::focusRingVisible(static_cast<QFocusEvent *>(event)->reason(), m_keyboardFocus);
            placeRing();
            break;
        // placeRing() reads the view's focus and visibility itself, so it only needs calling here.
        // The keyboard flag is left alone for the next FocusIn.
        case QEvent::FocusOut:
        case QEvent::Hide:
            placeRing();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // An editor (or a widget on a cell) inside the view has the focus: its keys are its own, even
    // those it passes on to the view.
    bool editorHasFocus() const
    {
        // The view having the focus itself does not count; a line edit opened on a cell does, and
        // Return then commits the edit rather than opening the row.
        const QWidget *focus = QApplication::focusWidget();
        return focus && focus != m_view && m_view->isAncestorOf(focus);
    }

    // Brings the ring in line with the present state: reconnects to the selection model if it was
    // replaced, then shows, moves or hides the ring. It can be called at any time and changes
    // nothing that is already right, apart from a repaint.
    void placeRing()
    {
        // The ring follows the current row however it moves (the selection model goes with the
        // view's model).
        if (m_view->selectionModel() != m_followed) {
            // Without this, an old selection model that is still alive would go on repainting the
            // ring. A deleted one has already cleared the guarded pointer.
            if (m_followed)
                disconnect(m_followed, nullptr, this, nullptr);
            m_followed = m_view->selectionModel();
            if (m_followed)
                connect(m_followed, &QItemSelectionModel::currentChanged, this, [this] {
                    if (m_ring->isVisible())
                        m_ring->update();
                });
        }
        // All three are needed: the last input came from the keyboard, the view itself has the
        // focus (an editor inside it does not count), and the view is on screen.
        const bool shown = m_keyboardFocus && m_view->hasFocus() && m_view->isVisible();
        if (shown) {
            const QRect geometry = m_view->viewport()->geometry();
            if (m_ring->geometry() != geometry)
                m_ring->setGeometry(geometry);
            if (!m_ring->isVisible()) {
                m_ring->show();
                // Widgets added to the view after the ring was made would otherwise lie above it.
                m_ring->raise();
            }
            // Needed even when the geometry is unchanged, since the current row may have moved
            // within it.
            m_ring->update();
        } else if (m_ring->isVisible()) {
            m_ring->hide();
        }
    }

    QAbstractItemView *m_view;
    // Kept to compare against the watched object, so that the filter needn't ask the view for its
    // viewport on every event.
    QPointer<QWidget> m_viewport;
    Open m_open;
    Options m_options;
    RowFocusRing *m_ring;
    // The selection model that currentChanged is connected to; null before the first placeRing()
    // call and after that model is deleted.
    QPointer<QItemSelectionModel> m_followed;
    // True while the keyboard is what last moved the focus or the row. It is only one of the
    // conditions for showing the ring.
    bool m_keyboardFocus = false;
};

// Searches direct children only, where the constructor puts the activator. The name narrows the
// search and the cast confirms the type, so another child with the same name is passed over.
// Returns null for a null view or one that was never installed.
RowActivator *activatorOf(const QAbstractItemView *view)
{
    if (!view)
        return nullptr;
    for (QObject *child : view->children())
        if (child->objectName() == QLatin1String(kRowActivatorName))
            if (auto *activator = dynamic_cast<RowActivator *>(child))
                return activator;
    return nullptr;
}

// ---- accessibility ----------------------------------------------------------------------------
//
// The toolkit's interface of an item view stays in charge of everything (names, roles, headers,
// states, selection, model changes); a thin interface in front of it hands out its cells wrapped,
// each wrapper adding "Press" to the cell's actions. The toolkit's interface is created through
// the normal lookup and kept in the accessibility cache beside ours (which the lookup returns,
// being the newest entry for the view); both go when the view goes.

class RowOpeningViewAccessible;

// Stands in front of one toolkit cell. It keeps no pointer to that cell, only the id of the
// toolkit's view interface and a persistent index, and looks the cell up afresh on each call. The
// toolkit may therefore drop or remake its cell, and the wrapper still follows its row when rows
// are inserted or removed above it.
class RowOpeningCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface, public QAccessibleActionInterface {
public:
    RowOpeningCellAccessible(QAbstractItemView *view, QAccessible::Id viewInner, const QModelIndex &index)
        : m_view(view), m_viewInner(viewInner), m_index(index)
    {
    }

    const QPersistentModelIndex &modelIndex() const { return m_index; }

    // The toolkit's own interface of the same cell (made again by the toolkit when it dropped it).
    QAccessibleInterface *inner() const
    {
        // An index from a model the view no longer shows is refused: its row and column would
        // point at an unrelated cell of the new model.
        if (!m_view || !m_index.isValid() || !m_view->model() || m_index.model() != m_view->model())
            return nullptr;
        QAccessibleInterface *table = QAccessible::accessibleInterface(m_viewInner);
        QAccessibleTableInterface *cells = table ? table->tableInterface() : nullptr;
        // Row and column are read now, not at construction: a wrapper made for row 5 asks for row
        // 4 after a row above it is removed.
        return cells ? cells->cellAt(m_index.row(), m_index.column()) : nullptr;
    }

    bool isValid() const override
    {
        const QAccessibleInterface *cell = inner();
        return cell && cell->isValid();
    }
    // A cell has no QObject behind it, so the accessibility cache knows it by id alone.
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    // The normal lookup returns the wrapper of the view, not the toolkit's interface, so walking
    // up from a cell and down again stays among wrapped objects.
    QAccessibleInterface *parent() const override { return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        const QAccessibleInterface *cell = inner();
        return cell ? cell->text(t) : QString();
    }
    void setText(QAccessible::Text t, const QString &text) override
    {
        if (QAccessibleInterface *cell = inner())
            cell->setText(t, text);
    }
    QRect rect() const override
    {
        const QAccessibleInterface *cell = inner();
        return cell ? cell->rect() : QRect();
    }
    QAccessible::Role role() const override
    {
        const QAccessibleInterface *cell = inner();
        return cell ? cell->role() : QAccessible::Cell;
    }
    QAccessible::State state() const override
    {
        const QAccessibleInterface *cell = inner();
        // A cell that can't be found any more reports itself invalid, and the other methods fall
        // back to empty values in the same case.
        if (!cell) {
            QAccessible::State gone;
            gone.invalid = true;
            return gone;
        }
        // The current cell holds the focus only while its view does (not while the row of
        // captions above it, or any other control, has it).
        QAccessible::State s = cell->state();
        if (!m_view->hasFocus())
            s.focused = false;
        return s;
    }
    // These two are answered by the wrapper itself, which is how "Press" becomes visible. Other
    // interface types get null, even if the toolkit's cell offers them.
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface *>(this);
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    // cell
    bool isSelected() const override { return cellInner() && cellInner()->isSelected(); }
    // Headers are handed on as the toolkit made them, since they have nothing to open.
    QList<QAccessibleInterface *> columnHeaderCells() const override { return cellInner() ? cellInner()->columnHeaderCells() : QList<QAccessibleInterface *>(); }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return cellInner() ? cellInner()->rowHeaderCells() : QList<QAccessibleInterface *>(); }
    // Becomes -1 once the row or column is removed from the model.
    int columnIndex() const override { return m_index.isValid() ? m_index.column() : -1; }
    int rowIndex() const override { return m_index.isValid() ? m_index.row() : -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

    // actions: "Press" first (the default a screen reader runs), then the toolkit's own.
    QStringList actionNames() const override
    {
        QStringList names;
        const RowActivator *activator = activatorOf(m_view);
        // "Press" is offered under the same conditions that activate() checks, so a row that can't
        // be opened, or a disabled view, doesn't advertise it.
        if (activator && m_view->isEnabled() && activator->opens(QModelIndex(m_index)))
            names << pressAction();
        if (QAccessibleActionInterface *own = actionInner())
            for (const QString &name : own->actionNames())
                if (!names.contains(name))
                    names << name;
        return names;
    }
    void doAction(const QString &name) override
    {
        if (name == pressAction()) {
            // activate() tests the index again and queues the opening, so this call returns to the
            // screen reader before the view can go away.
            if (RowActivator *activator = activatorOf(m_view))
                activator->activate(QModelIndex(m_index));
            return;
        }
        if (QAccessibleActionInterface *own = actionInner())
            own->doAction(name);
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        if (name == pressAction())
            return {QStringLiteral("Return")};
        QAccessibleActionInterface *own = actionInner();
        return own ? own->keyBindingsForAction(name) : QStringList();
    }

private:
    // The result is valid just for the call at hand, as the toolkit's cell may be dropped later;
    // don't store it.
    QAccessibleTableCellInterface *cellInner() const
    {
        QAccessibleInterface *cell = inner();
        return cell ? cell->tableCellInterface() : nullptr;
    }
    QAccessibleActionInterface *actionInner() const
    {
        QAccessibleInterface *cell = inner();
        return cell ? cell->actionInterface() : nullptr;
    }

    QPointer<QAbstractItemView> m_view;
    QAccessible::Id m_viewInner;
    QPersistentModelIndex m_index;
};

// Stands in front of the toolkit's interface of one view and passes calls on to it. Cells on their
// way out go through wrapped(), and cells coming in as arguments through unwrapped(). Both
// interfaces live in the accessibility cache; this one knows the other by id.
class RowOpeningViewAccessible : public QAccessibleInterface, public QAccessibleTableInterface {
public:
    RowOpeningViewAccessible(QAbstractItemView *view, QAccessible::Id inner) : m_view(view), m_inner(inner) {}

    ~RowOpeningViewAccessible() override
    {
        // The wrappers belong to the accessibility cache and m_cells has only their ids, so they
        // must be removed there explicitly.
        for (QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
    }

    // Checks the view first, so a view that is gone yields null and the callers give their empty
    // answers.
    QAccessibleInterface *inner() const { return m_view ? QAccessible::accessibleInterface(m_inner) : nullptr; }

    // The toolkit's cell `cell` as we hand it out; anything else (headers) as it is.
    QAccessibleInterface *wrapped(QAccessibleInterface *cell) const
    {
        if (!cell || !m_view || !m_view->model())
            return cell;
        const QAccessible::Role role = cell->role();
        QAccessibleTableCellInterface *position = cell->tableCellInterface();
        // A list or tree reports its cells as ListItem or TreeItem, so those roles are wrapped
        // too. Column and row headers have other roles and pass through.
        if (!position || (role != QAccessible::Cell && role != QAccessible::ListItem && role != QAccessible::TreeItem))
            return cell;
        // Positions count from the view's root index, which need not be the top of the model.
        const QModelIndex index = m_view->model()->index(position->rowIndex(), position->columnIndex(), m_view->rootIndex());
        if (!index.isValid())
            return cell;
        const QPersistentModelIndex key(index);
        // The same cell must give the same wrapper each time, or a screen reader would take it for
        // a new object. A missing key yields id 0; an id the cache no longer knows leads to a new
        // wrapper, which replaces the entry below.
        if (const QAccessible::Id id = m_cells.value(key)) {
            if (QAccessibleInterface *known = QAccessible::accessibleInterface(id))
                return known;
        }
        auto *ours = new RowOpeningCellAccessible(m_view, m_inner, index);
        // Registering hands ownership to the cache and gives the id by which modelChange() and the
        // destructor delete the wrapper.
        m_cells.insert(key, QAccessible::registerAccessibleInterface(ours));
        return ours;
    }

    // The toolkit's cell behind one we handed out.
    const QAccessibleInterface *unwrapped(const QAccessibleInterface *child) const
    {
        if (auto *ours = dynamic_cast<const RowOpeningCellAccessible *>(child))
            return ours->inner();
        return child;
    }

    bool isValid() const override
    {
        const QAccessibleInterface *i = inner();
        return i && i->isValid();
    }
    QObject *object() const override { return m_view.data(); }
    QWindow *window() const override
    {
        const QAccessibleInterface *i = inner();
        return i ? i->window() : nullptr;
    }
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        const QAccessibleInterface *i = inner();
        return i ? i->relations(match) : QList<QPair<QAccessibleInterface *, QAccessible::Relation>>();
    }
    QAccessibleInterface *focusChild() const override
    {
        // The focus is checked on the view itself, as the cell wrapper does in state(), so the two
        // agree.
        const QAccessibleInterface *i = inner();
        // No cell holds the focus while the view does not.
        return i && m_view->hasFocus() ? wrapped(i->focusChild()) : nullptr;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QAccessibleInterface *i = inner();
        return i ? wrapped(i->childAt(x, y)) : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        const QAccessibleInterface *i = inner();
        return i ? i->parent() : nullptr;
    }
    QAccessibleInterface *child(int index) const override
    {
        const QAccessibleInterface *i = inner();
        return i ? wrapped(i->child(index)) : nullptr;
    }
    int childCount() const override
    {
        const QAccessibleInterface *i = inner();
        return i ? i->childCount() : 0;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const QAccessibleInterface *i = inner();
        // The toolkit's interface has never seen our wrappers and can only find its own cell. If
        // that cell is gone the result is -1.
        const QAccessibleInterface *own = unwrapped(child);
        return i && own ? i->indexOfChild(own) : -1;
    }
    QString text(QAccessible::Text t) const override
    {
        const QAccessibleInterface *i = inner();
        return i ? i->text(t) : QString();
    }
    void setText(QAccessible::Text t, const QString &text) override
    {
        if (QAccessibleInterface *i = inner())
            i->setText(t, text);
    }
    QRect rect() const override
    {
        const QAccessibleInterface *i = inner();
        return i ? i->rect() : QRect();
    }
    QAccessible::Role role() const override
    {
        const QAccessibleInterface *i = inner();
        return i ? i->role() : QAccessible::Table;
    }
    QAccessible::State state() const override
    {
        const QAccessibleInterface *i = inner();
        if (!i) {
            QAccessible::State gone;
            gone.invalid = true;
            return gone;
        }
        return i->state();
    }
    QColor foregroundColor() const override
    {
        const QAccessibleInterface *i = inner();
        return i ? i->foregroundColor() : QColor();
    }
    QColor backgroundColor() const override
    {
        const QAccessibleInterface *i = inner();
        return i ? i->backgroundColor() : QColor();
    }
    // Tables are the one extra interface answered here; it has to be ours, so that cellAt() and
    // selectedCells() hand out wrapped cells.
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return nullptr;
    }

    // table
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        QAccessibleTableInterface *t = tableInner();
        // The position is checked against the model first, so that the toolkit is not asked for a
        // cell outside it: row 10 of a table with 10 rows gives null.
        if (!t || !m_view || !m_view->model() || !m_view->model()->index(row, column, m_view->rootIndex()).isValid())
            return nullptr;
        return wrapped(t->cellAt(row, column));
    }
    QAccessibleInterface *caption() const override { return tableInner() ? tableInner()->caption() : nullptr; }
    QAccessibleInterface *summary() const override { return tableInner() ? tableInner()->summary() : nullptr; }
    QString columnDescription(int column) const override { return tableInner() ? tableInner()->columnDescription(column) : QString(); }
    QString rowDescription(int row) const override { return tableInner() ? tableInner()->rowDescription(row) : QString(); }
    int columnCount() const override { return tableInner() ? tableInner()->columnCount() : 0; }
    int rowCount() const override { return tableInner() ? tableInner()->rowCount() : 0; }
    int selectedCellCount() const override { return tableInner() ? tableInner()->selectedCellCount() : 0; }
    int selectedColumnCount() const override { return tableInner() ? tableInner()->selectedColumnCount() : 0; }
    int selectedRowCount() const override { return tableInner() ? tableInner()->selectedRowCount() : 0; }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> out;
        // Each selected cell is wrapped, so these are the same objects that cellAt() returns for
        // those positions.
        if (QAccessibleTableInterface *t = tableInner())
            for (QAccessibleInterface *cell : t->selectedCells())
                out << wrapped(cell);
        return out;
    }
    QList<int> selectedColumns() const override { return tableInner() ? tableInner()->selectedColumns() : QList<int>(); }
    QList<int> selectedRows() const override { return tableInner() ? tableInner()->selectedRows() : QList<int>(); }
    bool isColumnSelected(int column) const override { return tableInner() && tableInner()->isColumnSelected(column); }
    bool isRowSelected(int row) const override { return tableInner() && tableInner()->isRowSelected(row); }
    bool selectRow(int row) override { return tableInner() && tableInner()->selectRow(row); }
    bool selectColumn(int column) override { return tableInner() && tableInner()->selectColumn(column); }
    bool unselectRow(int row) override { return tableInner() && tableInner()->unselectRow(row); }
    bool unselectColumn(int column) override { return tableInner() && tableInner()->unselectColumn(column); }
    void modelChange(QAccessibleTableModelChangeEvent *event) override
    {
        // The toolkit's interface must hear of the change as well, or its own cells would keep
        // their old positions.
        if (QAccessibleTableInterface *t = tableInner())
            t->modelChange(event);
        // Cells whose rows went are dropped, all of them on a reset (as the toolkit does).
        const bool reset = event->modelChangeType() == QAccessibleTableModelChangeEvent::ModelReset;
        for (auto it = m_cells.begin(); it != m_cells.end();) {
            // Wrappers of surviving rows are kept: when row 2 goes, the key for row 3 stays valid
            // and now says row 2. After a reset nothing can be matched to the old rows, so all go.
            if (reset || !it.key().isValid()) {
                QAccessible::deleteAccessibleInterface(it.value());
                // erase() returns the next entry, so the iterator is advanced only in the other
                // branch.
                it = m_cells.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    QAccessibleTableInterface *tableInner() const
    {
        QAccessibleInterface *i = inner();
        return i ? i->tableInterface() : nullptr;
    }

    QPointer<QAbstractItemView> m_view;
    QAccessible::Id m_inner;
    // Wrappers handed out so far, by cell. Mutable because const lookups such as cellAt() and
    // child() fill it.
    mutable QHash<QPersistentModelIndex, QAccessible::Id> m_cells;
};

// True during the nested lookup in the factory below, which makes the factory decline and leaves
// the view to the toolkit.
bool g_rowActivationMakingInner = false;

// Makes the toolkit's interface of `view` through the normal lookup (this factory stepping aside),
// and returns ours in front of it.
QAccessibleInterface *rowActivationFactory(const QString &, QObject *object)
{
    // Null tells the lookup to go on to other factories, so objects that were never installed are
    // unaffected.
    if (g_rowActivationMakingInner || !object || !object->property(kRowActivationProperty).toBool())
        return nullptr;
    auto *view = qobject_cast<QAbstractItemView *>(object);
    if (!view)
        return nullptr;
    // Without the flag this lookup would call the factory again for the same view, without end.
    g_rowActivationMakingInner = true;
    QAccessibleInterface *inner = QAccessible::queryAccessibleInterface(view);
    g_rowActivationMakingInner = false;
    if (!inner || !inner->tableInterface())
        return nullptr;
    // Only the id is passed on; the toolkit's interface stays in the cache under it.
    return new RowOpeningViewAccessible(view, QAccessible::uniqueId(inner));
}

void ensureRowActivationFactory()
{
    // The static's initializer runs on the first call only, so the factory is installed once
    // however many views are set up.
    static const bool installed = [] {
        QAccessible::installFactory(rowActivationFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

// Calling it again for the same view swaps in the new function and options and leaves the filter,
// ring and accessible wrapper in place. A null view is ignored.
void install(QAbstractItemView *view, Open open, Options options)
{
    if (!view)
        return;
    if (RowActivator *existing = activatorOf(view)) {
        existing->setOpen(std::move(open), std::move(options));
        return;
    }
    // Not leaked: the view is its parent and deletes it.
    new RowActivator(view, std::move(open), std::move(options));
    ensureRowActivationFactory();
    // Must come before the lookup that follows, since the factory declines a view without this
    // property.
    view->setProperty(kRowActivationProperty, true);
    // An interface the toolkit made before (a screen reader already asked for the view) gets ours
    // in front of it now; otherwise the lookup makes both.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
    // If the lookup has just gone through the factory, the result is already ours and is not
    // wrapped a second time. An interface without a table part is left as it is, having no cells
    // to wrap.
    if (iface && !dynamic_cast<RowOpeningViewAccessible *>(iface) && iface->tableInterface())
        QAccessible::registerAccessibleInterface(new RowOpeningViewAccessible(view, QAccessible::uniqueId(iface)));
}

// False as well for a view that install() was never called on.
bool showsFocusRing(const QAbstractItemView *view)
{
    const RowActivator *activator = activatorOf(view);
    return activator && activator->ringShown();
}

} // namespace rowactivation
