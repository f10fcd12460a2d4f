/*
 * Presents a DataTableHeader to screen readers as a row whose children are its shown sections.
 * ensureInstalled registers a factory, Qt calls it to get the row's interface, and the row makes
 * and remembers one interface per section when asked for it. Section interfaces copy no state:
 * captions, sort and check state are read from the header and its model at each call, and actions
 * go back through the header's own methods. The announce functions send events on the header with
 * a child index, which has to be counted in the same list that child() uses.
 */
#include "ui/table/HeaderAccessible.h"

#include "ui/table/DataTableView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace headeraccess {
namespace {

// Spoken as the name of the checkbox section in place of its caption, which may well be empty.
const QString kSelectAll = QStringLiteral("Select all");

class HeaderAccessible;

// One section of the header.
class SectionAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Keeps the logical section, not the child position, so hiding another column leaves it on the
    // same one.
    SectionAccessible(DataTableHeader *header, int section) : m_header(header), m_section(section) {}

    bool isCheckbox() const { return m_header && m_section == m_header->checkboxColumn(); }
    bool isSortable() const { return m_header && m_header->sortableColumns().contains(m_section); }

    // Can turn false and true again as columns are hidden, shown or removed while a screen reader
    // still holds the interface. Methods that read the model check it first.
    bool isValid() const override
    {
        return m_header && m_header->model() && m_section < m_header->count() && !m_header->isSectionHidden(m_section);
    }
    // A section has no QObject of its own, so Qt can find this interface again only by the id it
    // is registered under.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        QAccessibleInterface *p = parent();
        return p ? p->window() : nullptr;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    // Qt keeps one interface per object, so this gives back the header's existing row and does not
    // build a new one each time.
    QAccessibleInterface *parent() const override
    {
        return m_header ? QAccessible::queryAccessibleInterface(m_header.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString caption() const
    {
        if (!isValid())
            return {};
        return m_header->model()->headerData(m_section, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    // With column 2 as the active sort, section 2 gives its direction and the others give an empty
    // text.
    QString sortText() const
    {
        if (!isValid() || !isSortable() || m_header->activeSort() != m_section)
            return {};
        return m_header->isAscending() ? QStringLiteral("Sorted ascending") : QStringLiteral("Sorted descending");
    }
    Qt::CheckState checkState() const
    {
        if (!isValid())
            return Qt::Unchecked;
        return Qt::CheckState(m_header->model()->headerData(m_section, Qt::Horizontal, Qt::CheckStateRole).toInt());
    }

    // The sort is offered as both value and description; announceState reports it as a changed
    // description.
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return isCheckbox() ? kSelectAll : caption();
        case QAccessible::Value:
        case QAccessible::Description:
            return sortText();
        case QAccessible::Help: {
            const QString tip = isValid() ? m_header->model()->headerData(m_section, Qt::Horizontal, Qt::ToolTipRole).toString() : QString();
            return tip;
        }
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    // In screen coordinates, as accessibility clients expect and childAt relies on. A section at x
    // 120 in a viewport whose corner is at (300, 200) on the screen starts at (420, 200).
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QWidget *viewport = m_header->viewport();
        const QRect r(m_header->sectionViewportPosition(m_section), 0, m_header->sectionSize(m_section), viewport->height());
        return QRect(viewport->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return isCheckbox() ? QAccessible::CheckBox : QAccessible::ColumnHeader; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        // Has to return here: the lines below use m_header, which may be null by now.
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const bool acts = isCheckbox() || isSortable();
        if (!m_header->isEnabled())
            s.disabled = true;
        // Matches what the header's keyboard path can reach; a plain caption is read out but never
        // reported as focusable.
        if (acts) {
            s.focusable = true;
            s.focused = m_header->hasFocus() && m_header->currentSection() == m_section;
        }
        if (isCheckbox()) {
            s.checkable = true;
            const Qt::CheckState c = checkState();
            // A partly checked box reports checked as false and checkStateMixed as true.
            s.checked = c == Qt::Checked;
            s.checkStateMixed = c == Qt::PartiallyChecked;
        }
        if (!m_header->isVisible())
            s.invisible = true;
        return s;
    }
    // The caller receives a bare pointer and treats it as the action interface. With two base
    // classes the cast must name that base, or the address would be that of the other one.
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    // actions: a sortable caption's "Press", the select-all box's "Toggle" then "Press".
    QStringList actionNames() const override
    {
        if (!isValid() || !m_header->isEnabled())
            return {};
        if (isCheckbox())
            return {toggleAction(), pressAction()};
        if (isSortable())
            return {pressAction()};
        return {};
    }
    // Checking actionNames first makes this do nothing for a plain caption or a disabled header.
    // The section becomes current before it acts, so the keyboard goes on from there, as after a
    // click. Toggle and Press have the same effect.
    void doAction(const QString &name) override
    {
        if (!actionNames().contains(name))
            return;
        m_header->setCurrentSection(m_section);
        m_header->activateSection(m_section);
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        if (actionNames().contains(name))
            return {QStringLiteral("Space")};
        return {};
    }

private:
    // Becomes null when the header is destroyed, so an interface that is still held reports itself
    // invalid and does not reach into a deleted widget.
    QPointer<DataTableHeader> m_header;
    int m_section;
};

// The header widget: a row of column headers whose children are its visible captioned sections.
class HeaderAccessible : public QAccessibleWidget {
public:
    explicit HeaderAccessible(DataTableHeader *header) : QAccessibleWidget(header, QAccessible::Row) {}

    // The sections were registered without an object, so Qt does not remove them along with the
    // header; the row has to delete each by its id.
    ~HeaderAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_sections))
            QAccessible::deleteAccessibleInterface(id);
    }

    DataTableHeader *header() const { return static_cast<DataTableHeader *>(widget()); }

    // The single source of child order for childCount, child, indexOfChild and the announced
    // index. It holds plain captions too, unlike interactiveSections. With the checkbox at 0,
    // captions at 1 and 2, and section 1 hidden, it gives 0, 2, so section 2 is child 1.
    QList<int> shownSections() const
    {
        QList<int> out;
        const DataTableHeader *h = header();
        if (!h->model())
            return out;
        for (int visual = 0; visual < h->count(); ++visual) {
            const int section = h->logicalIndex(visual);
            if (section < 0 || h->isSectionHidden(section))
                continue;
            const bool captioned = !h->model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString().isEmpty();
            if (captioned || section == h->checkboxColumn())
                out << section;
        }
        return out;
    }

    // An id of 0 means the section was not asked for before. A stored id may also no longer
    // resolve, and then a new interface is made and its id replaces the old one. Registering hands
    // the interface to Qt, so it must not be deleted directly.
    QAccessibleInterface *section(int logical) const
    {
        if (const QAccessible::Id id = m_sections.value(logical))
            if (QAccessibleInterface *known = QAccessible::accessibleInterface(id))
                return known;
        auto *made = new SectionAccessible(header(), logical);
        m_sections.insert(logical, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    // The header's own name comes first, then the table's: a table named "Keywords" gives
    // "Keywords, column headers".
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        const QString own = widget()->accessibleName();
        if (!own.isEmpty())
            return own;
        const QWidget *table = widget()->parentWidget();
        const QString tableName = table ? table->accessibleName() : QString();
        return tableName.isEmpty() ? QStringLiteral("Column headers") : tableName + QStringLiteral(", column headers");
    }
    int childCount() const override { return int(shownSections().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<int> sections = shownSections();
        return index >= 0 && index < sections.size() ? section(sections.at(index)) : nullptr;
    }
    // Compares through stored ids and creates nothing: a section without an id has not been handed
    // out, so it cannot be the child in question.
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const QList<int> sections = shownSections();
        for (int i = 0; i < sections.size(); ++i)
            if (m_sections.value(sections.at(i)) && QAccessible::accessibleInterface(m_sections.value(sections.at(i))) == child)
                return i;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QList<int> sections = shownSections();
        for (int s : sections) {
            QAccessibleInterface *c = section(s);
            if (c->rect().contains(x, y))
                return c;
        }
        return nullptr;
    }
    // Keyboard focus sits on the header widget as a whole; this tells which section inside it is
    // meant.
    QAccessibleInterface *focusChild() const override
    {
        const DataTableHeader *h = header();
        if (!h->hasFocus() || h->currentSection() < 0 || !shownSections().contains(h->currentSection()))
            return nullptr;
        return section(h->currentSection());
    }

private:
    // Keyed by logical section. Mutable because the const lookups fill it on first use.
    mutable QHash<int, QAccessible::Id> m_sections;
};

// Null tells Qt that the object is not for this factory, and it goes on to the others.
QAccessibleInterface *headerFactory(const QString &, QObject *object)
{
    if (auto *header = qobject_cast<DataTableHeader *>(object))
        return new HeaderAccessible(header);
    return nullptr;
}

// Gives -1 for a section that is not shown, and also when the header's interface is not a
// HeaderAccessible; callers then send nothing.
int childIndexOf(DataTableHeader *header, int section)
{
    auto *iface = dynamic_cast<HeaderAccessible *>(QAccessible::queryAccessibleInterface(header));
    return iface ? int(iface->shownSections().indexOf(section)) : -1;
}

} // namespace

// The static is initialised once per process, so each header's constructor can call this without
// adding the factory again.
void ensureInstalled()
{
    static const bool installed = [] {
        QAccessible::installFactory(headerFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void announceCurrent(DataTableHeader *header)
{
    // With no assistive technology listening, no interfaces are built just to be ignored.
    if (!QAccessible::isActive())
        return;
    const int child = childIndexOf(header, header->currentSection());
    if (child < 0)
        return;
    // Sent on the header with a child index, which the receiver resolves through
    // HeaderAccessible::child.
    QAccessibleEvent event(header, QAccessible::Focus);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

void announceState(DataTableHeader *header, int section)
{
    if (!QAccessible::isActive())
        return;
    const int child = childIndexOf(header, section);
    if (child < 0)
        return;
    // These bits mark which states changed, not their new values. Both are set because the box
    // moves between unchecked, partly checked and checked; the receiver reads the result from
    // state().
    if (section == header->checkboxColumn()) {
        QAccessible::State changed;
        changed.checked = true;
        changed.checkStateMixed = true;
        QAccessibleStateChangeEvent event(header, changed);
        event.setChild(child);
        QAccessible::updateAccessibility(&event);
        return;
    }
    // For a caption it is the sort text that changes, and text() gives that as the description.
    QAccessibleEvent event(header, QAccessible::DescriptionChanged);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

} // namespace headeraccess
