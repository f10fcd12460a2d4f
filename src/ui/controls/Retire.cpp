#include "ui/controls/Retire.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLayout>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <utility>

namespace {

// QLayout::removeWidget looks at its own items only; a page's content often sits in a nested row.
bool retireRemoveFrom(QLayout *layout, QWidget *widget)
{
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget) {
            delete layout->takeAt(i);
            layout->invalidate();
            return true;
        }
        if (retireRemoveFrom(item->layout(), widget))
            return true;
    }
    return false;
}

// Deletes, with the widget it belongs to, the retired widgets it held that are still waiting
// for their turn (the owner may go first, from inside the same event).
class RetiredWidgets : public QObject {
public:
    explicit RetiredWidgets(QObject *owner) : QObject(owner) {}
    ~RetiredWidgets() override
    {
        for (const QPointer<QWidget> &widget : std::as_const(m_widgets))
            delete widget.data();
    }
    void keep(QWidget *widget)
    {
        m_widgets.removeIf([](const QPointer<QWidget> &w) { return w.isNull(); });
        m_widgets.append(widget);
    }

private:
    QList<QPointer<QWidget>> m_widgets;
};

bool handingOver = false;

// What a control's successor in new content is known by.
QString retireStopName(const QWidget *widget)
{
    return widget->objectName().isEmpty() ? widget->accessibleName() : widget->objectName();
}

constexpr const char *retireSuccessorProperty = "qmFocusSuccessor";
constexpr const char *retireLaterSuccessorProperty = "qmFocusSuccessorAfter";

// What a control that took the focus as a successor was to hand on, were it to go in its turn: the
// names after its own in the list it was found by (a question's button found in place of the
// answer's successor keeps the answer's next one).
constexpr const char *retireInheritedProperty = "qmFocusInherited";

// The names the focus of `control` is held for when it goes: those it was given, its own, then
// those it took over.
QStringList retireHeldNames(const QWidget *control)
{
    QStringList names = control->property(retireSuccessorProperty).toStringList();
    names << retireStopName(control) << control->property(retireLaterSuccessorProperty).toStringList()
          << control->property(retireInheritedProperty).toStringList();
    names.removeDuplicates();
    names.removeAll(QString());
    return names;
}

// Gives `to` the focus as a program does: no ring, and no page scrolls to it. A successor disabled
// while the work its predecessor started runs takes it too, as a control disabled under the focus
// keeps it (the toolkit gives none to a disabled widget: it is let take it as an enabled one).
void retireGiveFocus(QWidget *to)
{
    const bool before = std::exchange(handingOver, true);
    const bool disabled = to->testAttribute(Qt::WA_Disabled);
    if (disabled)
        to->setAttribute(Qt::WA_Disabled, false);
    to->setFocus(Qt::OtherFocusReason);
    if (disabled)
        to->setAttribute(Qt::WA_Disabled, true);
    handingOver = before;
}

// Shows at once what was just placed in `layout` (as the toolkit does on the event loop's next
// turn), unless it was hidden on purpose: a successor can then take the focus now.
void retireShowPlaced(QLayout *layout)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *w = item->widget()) {
            if (!(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)))
                w->setVisible(true);
        } else if (QLayout *nested = item->layout()) {
            retireShowPlaced(nested);
        }
    }
}

constexpr const char *retirePageProperty = "qmNamedPage";

// The first control of the keyboard's path inside `area`, or `area` where none shows.
QWidget *retireFirstStopIn(QWidget *area)
{
    for (QWidget *w = area->nextInFocusChain(); w && w != area; w = w->nextInFocusChain())
        if (area->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    return area;
}

// The focus a frame holds for a control that left it: handed to the control's successor (or to
// the one its owner names) once that shows in the frame, enabled. It ends when the focus moves on
// from the frame (not when the window only loses the focus for a while).
class HeldFocus : public QObject {
public:
    HeldFocus(QWidget *frame, QStringList names, QWidget *scope) : QObject(frame), m_frame(frame), m_scope(scope ? scope : frame), m_names(std::move(names))
    {
        frame->installEventFilter(this);
        later();
    }

    static HeldFocus *of(const QWidget *frame)
    {
        for (QObject *child : frame->children())
            if (auto *held = dynamic_cast<HeldFocus *>(child); held && !held->m_over)
                return held;
        return nullptr;
    }

    // Holds the focus `frame` has now for the control named by one of `names` (the first found
    // first), looked for in `scope` (the frame where null).
    static void hold(QWidget *frame, const QStringList &names, QWidget *scope = nullptr)
    {
        if (HeldFocus *held = of(frame)) {
            held->m_names = names;
            held->m_scope = scope ? scope : frame;
            held->m_successor = nullptr;
            held->later();
            return;
        }
        new HeldFocus(frame, names, scope);
    }

    QStringList names() const { return m_names; }

    QWidget *frame() const { return m_frame; }

    // The owner of what left names the successor.
    void handTo(QWidget *successor)
    {
        if (m_successor && m_successor != successor)
            m_successor->removeEventFilter(this);
        m_successor = successor;
        // Not shown yet (placed in a layout that shows it on the next turn, or hidden while the
        // work its predecessor started runs): it takes it once it shows.
        if (!attempt() && !successor->isVisible()) {
            successor->installEventFilter(this);
            later();
        }
    }

    // Where no control of the names held for shows once the new content is in place, `to` takes it.
    void fallBackTo(QWidget *to)
    {
        m_fallback = to;
        later();
    }

    // Hands the focus on where a successor can take it now; true once the hold is over. The
    // fallback is taken only on a later turn, once what was placed shows.
    bool attempt(bool fallback = false)
    {
        if (m_over)
            return true;
        if (!holding()) {
            end();
            return true;
        }
        QWidget *successor = m_successor ? m_successor.data() : find();
        if (!successor && fallback && m_fallback)
            successor = m_fallback->property(retirePageProperty).toBool() || (m_fallback->focusPolicy() & Qt::TabFocus) ? m_fallback.data()
                                                                                                                  : retireFirstStopIn(m_fallback);
        if (!successor || !successor->isVisible())
            return false;
        end();
        retireGiveFocus(successor);
        return true;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_over)
            return false;
        if (watched == m_successor && watched != m_frame) {
            if (event->type() == QEvent::Show || event->type() == QEvent::EnabledChange)
                later();
            return false;
        }
        if (watched == m_frame) {
            if (event->type() == QEvent::FocusOut) {
                const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
                if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                    end();
            } else if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::ChildAdded) {
                later();
            }
        }
        return false;
    }

private:
    bool holding() const
    {
        QWidget *focus = QApplication::activeWindow() == m_frame->window() ? QApplication::focusWidget() : m_frame->window()->focusWidget();
        return focus == m_frame;
    }

    // The first control of the name held for that shows where it is looked for and takes the keyboard.
    QWidget *find() const
    {
        // Where it was looked for has gone in its turn (the new content replaced again): the frame.
        QWidget *scope = m_scope && (m_scope == m_frame || m_frame->isAncestorOf(m_scope)) ? m_scope.data() : m_frame;
        QList<QWidget *> candidates = scope->findChildren<QWidget *>();
        if (scope != m_frame)
            candidates.prepend(scope);
        for (qsizetype i = 0; i < m_names.size(); ++i) {
            const QString &name = m_names.at(i);
            if (name.isEmpty())
                continue;
            for (QWidget *w : std::as_const(candidates))
                if (retireStopName(w) == name && w->isVisibleTo(m_frame) && (w->focusPolicy() & Qt::TabFocus) && !w->isWindow()) {
                    w->setProperty(retireInheritedProperty, m_names.mid(i + 1));
                    return w;
                }
        }
        return nullptr;
    }

    // Once the event being handled has returned (the new content is in place then).
    void later()
    {
        if (m_pending)
            return;
        m_pending = true;
        QMetaObject::invokeMethod(this, [this] {
            m_pending = false;
            attempt(true);
        }, Qt::QueuedConnection);
    }

    void end()
    {
        m_over = true;
        m_frame->removeEventFilter(this);
        if (m_successor)
            m_successor->removeEventFilter(this);
        deleteLater();
    }

    QWidget *m_frame;
    QPointer<QWidget> m_scope;
    QStringList m_names;
    QPointer<QWidget> m_successor;
    QPointer<QWidget> m_fallback;
    bool m_pending = false;
    bool m_over = false;
};

// The names a hold for the focus of `focus` looks for: those of the control, or those a frame that
// holds the focus already holds it for (content holding the focus goes in its turn).
QStringList retireNamesFor(QWidget *focus)
{
    if (HeldFocus *held = HeldFocus::of(focus))
        return held->names();
    return retireHeldNames(focus);
}

// The control in `content` that holds the focus now, or null.
QWidget *retireFocusIn(QWidget *content)
{
    QWidget *focus = QApplication::focusWidget();
    return focus && (focus == content || content->isAncestorOf(focus)) ? focus : nullptr;
}

} // namespace

namespace kit {

bool handFocusOver(QWidget *leaving, QWidget *to)
{
    QWidget *focus = QApplication::focusWidget();
    if (!leaving || !to || !focus || (focus != leaving && !leaving->isAncestorOf(focus)))
        return false;
    if (to == leaving || leaving->isAncestorOf(to) || !to->isEnabled())
        return false;
    retireGiveFocus(to);
    return QApplication::focusWidget() != focus;
}

bool handingFocusOver()
{
    return handingOver;
}

void retire(QWidget *widget, const QObject *stopHearing)
{
    if (!widget)
        return;
    // A widget placed in its parent (not a sheet or other window of its own).
    QWidget *const owner = widget->isWindow() ? nullptr : widget->parentWidget();
    if (owner) {
        // The frame it stood in keeps the focus until its successor takes it: first, as taking the
        // widget out of its layout may hide it (a stacked layout hides the page it takes), which
        // would pass the focus on as Tab does.
        if (QWidget *focus = retireFocusIn(widget)) {
            const QStringList names = retireNamesFor(focus);
            if (handFocusOver(widget, owner))
                HeldFocus::hold(owner, names);
        }
        retireRemoveFrom(owner->layout(), widget);
    }
    widget->hide();
    if (stopHearing) {
        QObject::disconnect(stopHearing, nullptr, widget, nullptr);
        for (QObject *part : widget->findChildren<QObject *>())
            QObject::disconnect(stopHearing, nullptr, part, nullptr);
    }
    if (owner) {
        // Out of the tree at once, so that lookups and the accessibility tree see only what
        // replaced it; its owner still ends its life at the latest.
        RetiredWidgets *keeper = nullptr;
        for (QObject *child : owner->children())
            if ((keeper = dynamic_cast<RetiredWidgets *>(child)))
                break;
        if (!keeper)
            keeper = new RetiredWidgets(owner);
        widget->setParent(nullptr);
        keeper->keep(widget);
    }
    widget->deleteLater();
}

void retireAll(QLayout *layout, const QObject *stopHearing)
{
    if (!layout)
        return;
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            retire(widget, stopHearing);
        } else if (QLayout *nested = item->layout()) {
            retireAll(nested, stopHearing);
            // A nested layout is the item itself: deleting it deletes the item.
            delete nested;
            continue;
        }
        delete item;
    }
    layout->invalidate();
}

void replaceContent(QWidget *frame, const std::function<void()> &build, const QObject *stopHearing)
{
    if (!frame || !frame->layout()) {
        build();
        return;
    }
    // The control that holds the focus in what goes is held for in the frame (retire does it for a
    // widget of the frame's own; one in a nested widget's content is held for here).
    QWidget *focus = retireFocusIn(frame);
    const QStringList names = focus && focus != frame ? retireNamesFor(focus) : QStringList();
    retireAll(frame->layout(), stopHearing);
    if (!names.isEmpty() && QApplication::focusWidget() != focus && QApplication::focusWidget() == frame)
        HeldFocus::hold(frame, names);
    build();
    HeldFocus *held = HeldFocus::of(frame);
    if (!held || !frame->isVisible())
        return;
    // At once: the successor shows now.
    retireShowPlaced(frame->layout());
    held->attempt();
}

bool replace(QWidget *old, QWidget *fresh, const QObject *stopHearing)
{
    bool placed = false;
    if (old && fresh && old->parentWidget() && old->parentWidget()->layout()) {
        if (QLayoutItem *item = old->parentWidget()->layout()->replaceWidget(old, fresh)) {
            delete item;
            placed = true;
        }
    }
    QWidget *focus = old ? retireFocusIn(old) : nullptr;
    const QStringList names = focus ? retireNamesFor(focus) : QStringList();
    if (placed && fresh->isVisibleTo(fresh->parentWidget())) {
        if (handFocusOver(old, fresh) && focus != old)
            HeldFocus::hold(fresh, names);
    } else if (placed && focus && handFocusOver(old, fresh->parentWidget())) {
        // Not shown yet: the widget round it holds the focus for the control's successor in it.
        HeldFocus::hold(fresh->parentWidget(), names, fresh);
    }
    retire(old, stopHearing);
    if (HeldFocus *held = fresh ? HeldFocus::of(fresh) : nullptr; held && fresh->isVisible())
        held->attempt();
    return placed;
}

bool takeHeldFocus(QWidget *successor, const QWidget *holder)
{
    QWidget *focus = successor ? QApplication::focusWidget() : nullptr;
    HeldFocus *held = focus ? HeldFocus::of(focus) : nullptr;
    if (!held || held->frame()->window() != successor->window() || (holder && focus != holder && !holder->isAncestorOf(focus)))
        return false;
    held->handTo(successor);
    return true;
}

bool takeHeldFocusUnlessNamed(QWidget *to, const QWidget *holder)
{
    QWidget *focus = to ? QApplication::focusWidget() : nullptr;
    HeldFocus *held = focus ? HeldFocus::of(focus) : nullptr;
    if (!held || held->frame()->window() != to->window() || (holder && focus != holder && !holder->isAncestorOf(focus)))
        return false;
    held->fallBackTo(to);
    return true;
}

bool holdFocusOf(QWidget *leaving, QWidget *holder)
{
    QWidget *focus = leaving && holder ? retireFocusIn(leaving) : nullptr;
    if (!focus)
        return false;
    const QStringList names = retireNamesFor(focus);
    if (!handFocusOver(leaving, holder))
        return false;
    HeldFocus::hold(holder, names);
    return true;
}

bool focusIsHeld()
{
    QWidget *focus = QApplication::focusWidget();
    return focus && HeldFocus::of(focus);
}

bool keepFocusOfLeavingControl(QWidget *control)
{
    if (control->isWindow() || control->window()->focusWidget() != control)
        return false;
    if (control->isHidden()) {
        // Hidden: the widget round it holds the focus for it.
        QWidget *holder = control->parentWidget();
        while (holder && !holder->isWindow() && !holder->isVisible())
            holder = holder->parentWidget();
        if (!holder)
            return false;
        const QStringList names = retireHeldNames(control);
        retireGiveFocus(holder);
        if (QApplication::focusWidget() != holder && control->window()->focusWidget() != holder)
            return false;
        HeldFocus::hold(holder, names);
        return true;
    }
    // Disabled where it stands: it keeps the focus.
    return !control->isEnabled() && control->isVisible();
}

void setFocusSuccessor(QWidget *control, const QStringList &names, SuccessorOrder order)
{
    control->setProperty(order == SuccessorOrder::beforeItself ? retireSuccessorProperty : retireLaterSuccessorProperty, names);
}

void namePage(QWidget *page, const QString &title)
{
    page->setAccessibleName(title);
    page->setProperty(retirePageProperty, true);
}

bool isNamedPage(const QWidget *widget)
{
    return widget && widget->property(retirePageProperty).toBool() && !widget->accessibleName().isEmpty();
}


} // namespace kit
