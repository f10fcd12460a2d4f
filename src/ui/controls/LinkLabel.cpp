/*
 * Finds the links of a label's rich text by laying that text out again in a document of its own,
 * since QLabel does not hand out its links or their places. A link is named everywhere by its
 * index in links(), which is computed afresh on each call. On the keyboard's path, the base class
 * selects a link, litLink() reads it back from the selection, and the ring and the screen reader's
 * focus event follow from that. For accessibility, a factory gives each label an interface whose
 * children look up their link by index and press it through openLink().
 */
#include "ui/controls/LinkLabel.h"

#include "ui/controls/FocusRing.h"

#include <QAccessible>
#include <QAbstractTextDocumentLayout>
#include <QAccessibleWidget>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

#include <memory>

namespace {

bool isRich(const QLabel *label)
{
    return label->textFormat() == Qt::RichText
           || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// The label's text laid out as the label lays it out: its font, and its width when it wraps.
std::unique_ptr<QTextDocument> layoutOf(const QLabel *label)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(label->font());
    // linkRect() adds the label's own margins itself; the document's default margin on top would
    // shift every rectangle.
    doc->setDocumentMargin(0);
    doc->setHtml(label->text());
    const QRect cr = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    // Without word wrap no width is set, so each line runs to its natural length.
    if (label->wordWrap())
        doc->setTextWidth(cr.width());
    return doc;
}

// One link as a screen reader meets it. It has no QObject behind it, so it lives by the id it is
// registered under. Only the index is stored, and text, place and state are read from the label
// each time. It turns invalid when the label is destroyed (the QPointer is then null) or when the
// text has too few links; the other methods test that before they index into links().
class LinkAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    LinkAccessible(LinkLabel *label, int index) : m_label(label), m_index(index) {}

    bool isValid() const override { return m_label && m_index < m_label->links().size(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return parent() ? parent()->window() : nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return m_label ? QAccessible::queryAccessibleInterface(m_label.data()) : nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::Link; }
    void setText(QAccessible::Text, const QString &) override {}

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const LinkLabel::Link link = m_label->links().at(m_index);
        if (t == QAccessible::Name)
            return link.text;
        if (t == QAccessible::Value)
            return link.href;
        return {};
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_label->linkRect(m_index);
        // An empty rectangle is returned as a null one, as mapping it would give a screen position
        // for a link that is not drawn.
        return r.isEmpty() ? QRect() : QRect(m_label->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = m_label->textInteractionFlags().testFlag(Qt::LinksAccessibleByKeyboard);
        // A link cannot hold the focus itself, so its focus is derived from the label's focus and
        // the selected words.
        s.focused = m_label->hasFocus() && m_label->selectedText() == m_label->links().at(m_index).text;
        s.invisible = !m_label->isVisible();
        s.linked = true;
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The static cast matters: the action interface is the second base, at another address
        // than the object, and a void pointer cannot be adjusted afterwards.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        return isValid() && m_label->isEnabled() ? QStringList{pressAction()} : QStringList();
    }
    void doAction(const QString &name) override
    {
        // A disabled label lists no action, and the same test here ignores a press that arrives
        // all the same.
        if (name == pressAction() && isValid() && m_label->isEnabled())
            m_label->openLink(m_label->links().at(m_index).href);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<LinkLabel> m_label;
    int m_index;
};

// The label with one child per link. The children are kept while the links stay the same, and
// made again when the text brings others.
class LinkLabelAccessible : public QAccessibleWidget {
public:
    explicit LinkLabelAccessible(LinkLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}
    ~LinkLabelAccessible() override { dropChildren(); }

    LinkLabel *label() const { return static_cast<LinkLabel *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            if (!label()->accessibleName().isEmpty())
                return label()->accessibleName();
            // Rich text is named by its plain words, so that no tags are read out.
            return isRich(label()) ? layoutOf(label())->toPlainText() : label()->text();
        }
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return int(children().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QAccessible::Id> &ids = children();
        return index >= 0 && index < ids.size() ? QAccessible::accessibleInterface(ids.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const QList<QAccessible::Id> &ids = children();
        for (qsizetype i = 0; i < ids.size(); ++i)
            if (QAccessible::accessibleInterface(ids.at(i)) == child)
                return int(i);
        return -1;
    }
    QAccessibleInterface *focusChild() const override
    {
        const int n = childCount();
        for (int i = 0; i < n; ++i)
            if (QAccessibleInterface *c = child(i); c && c->state().focused)
                return c;
        return nullptr;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const int n = childCount();
        for (int i = 0; i < n; ++i)
            if (QAccessibleInterface *c = child(i); c && c->rect().contains(x, y))
                return c;
        return nullptr;
    }

private:
    // The children in step with the text; child(), childCount() and indexOfChild() all come
    // through here, so a change is noticed at the next question. Links are compared with their
    // positions: when "See docs" becomes "Please see docs", the link moves from 4 to 11 and the
    // children are made again, which ends the old ids.
    const QList<QAccessible::Id> &children() const
    {
        const QList<LinkLabel::Link> now = label()->links();
        if (now != m_links) {
            // Must come before the assignment, because it clears m_links too.
            dropChildren();
            m_links = now;
            // Registering hands the interface over to the accessibility cache, so it is released
            // by its id in dropChildren() and not by delete.
            for (qsizetype i = 0; i < now.size(); ++i)
                m_ids.append(QAccessible::registerAccessibleInterface(new LinkAccessible(label(), int(i))));
        }
        return m_ids;
    }
    void dropChildren() const
    {
        for (QAccessible::Id id : std::as_const(m_ids))
            QAccessible::deleteAccessibleInterface(id);
        m_ids.clear();
        m_links.clear();
    }

    mutable QList<LinkLabel::Link> m_links;
    mutable QList<QAccessible::Id> m_ids;
};

QAccessibleInterface *linkLabelFactory(const QString &, QObject *object)
{
    if (auto *label = qobject_cast<LinkLabel *>(object))
        return new LinkLabelAccessible(label);
    // Null lets the other factories answer for objects that are not link labels.
    return nullptr;
}

void installFactory()
{
    // The initialiser of a local static runs once, so later labels skip the installation.
    static const bool installed = [] {
        QAccessible::installFactory(linkLabelFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

LinkLabel::LinkLabel(QWidget *parent, Qt::WindowFlags flags) : QLabel(parent, flags)
{
    setUp();
}

LinkLabel::LinkLabel(const QString &text, QWidget *parent, Qt::WindowFlags flags) : QLabel(text, parent, flags)
{
    setUp();
}

void LinkLabel::setUp()
{
    installFactory();
    // The lit link is ringed from outside its words (the style's dotted outline left out: the
    // application style asks the label); nothing is ringed until one is lit.
    setProperty(kit::kRingsItsLinks, true);
    kit::ringFromOutside(this, 1, {}, 0);
    kit::setRingShape(this, QRectF(), 1);
}

// The label keeps no current link, so this compares the selection with each link by start or by
// words. In "See docs or help" with links at 4 and 12, a selection of "help" starts at 12 and
// gives 1. No focus or no selection gives -1.
int LinkLabel::litLink() const
{
    if (!hasFocus() || !hasSelectedText())
        return -1;
    const QList<Link> all = links();
    const int at = selectionStart();
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all.at(i).start == at || all.at(i).text == selectedText())
            return int(i);
    return -1;
}

void LinkLabel::ringLitLink()
{
    const int lit = litLink();
    kit::setRingShape(this, lit >= 0 ? QRectF(linkRect(lit)) : QRectF(), 1);
}

void LinkLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // A new width can wrap the words differently, so the ring's rectangle is worked out again.
    ringLitLink();
}

QList<LinkLabel::Link> LinkLabel::links() const
{
    QList<Link> out;
    if (!isRich(this))
        return out;
    const std::unique_ptr<QTextDocument> doc = layoutOf(this);
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // An anchor without an address, such as a named target, is no link.
            if (!fragment.isValid() || !format.isAnchor() || format.anchorHref().isEmpty())
                continue;
            // One link drawn over several fragments (a bold word inside it) is one link.
            if (!out.isEmpty() && out.last().href == format.anchorHref()
                && out.last().start + out.last().length == fragment.position()) {
                // With one address over "read ", a bold "more" and " now", the fragments at 0, 5
                // and 9 become one link of length 13. A link running over two paragraphs stays
                // two, as the paragraph break takes a position between them.
                out.last().text += fragment.text();
                out.last().length += fragment.length();
                continue;
            }
            out.append({format.anchorHref(), fragment.text(), fragment.position(), fragment.length()});
        }
    }
    return out;
}

void LinkLabel::openLink(const QString &href)
{
    if (openExternalLinks())
        QDesktopServices::openUrl(QUrl(href));
    else
        emit linkActivated(href);
}

// Walks the link line by line and unites the pieces, so a wrapped link gives one rectangle round
// all its lines.
QRect LinkLabel::linkRect(int index) const
{
    const QList<Link> all = links();
    if (index < 0 || index >= all.size())
        return {};
    const Link &link = all.at(index);
    const std::unique_ptr<QTextDocument> doc = layoutOf(this);
    const QRect cr = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // The document knows nothing of the label's height, so vertical alignment is applied here.
    // Centred, a text 16 high in contents 40 high from 0 starts at 12.
    const qreal top = alignment() & Qt::AlignBottom ? cr.bottom() - doc->size().height()
                      : alignment() & Qt::AlignTop  ? cr.top()
                                                    : cr.top() + (cr.height() - doc->size().height()) / 2;
    QRectF out;
    for (int pos = link.start; pos < link.start + link.length;) {
        const QTextBlock block = doc->findBlock(pos);
        const QTextLayout *layout = block.layout();
        if (!layout)
            break;
        const QPointF origin = doc->documentLayout()->blockBoundingRect(block).topLeft();
        const int inBlock = pos - block.position();
        const QTextLine line = layout->lineForTextPosition(inBlock);
        if (!line.isValid())
            break;
        // Positions are counted within the block from here on. A link from 10 to 30 on a first
        // line ending at 18 is measured from 10 to 18, then from 18 to 30 on the next line.
        const int end = std::min(link.start + link.length - block.position(), line.textStart() + line.textLength());
        const qreal x1 = line.cursorToX(inBlock);
        const qreal x2 = line.cursorToX(end);
        // In right-to-left text the end can lie left of the start, hence the minimum and the
        // absolute width.
        out |= QRectF(cr.left() + origin.x() + std::min(x1, x2), top + origin.y() + line.y(), std::abs(x2 - x1), line.height());
        // Moves on by at least one character, or an end equal to the start would loop for ever.
        pos = block.position() + std::max(end, inBlock + 1);
    }
    return out.toAlignedRect().intersected(rect());
}

void LinkLabel::focusInEvent(QFocusEvent *event)
{
    QLabel::focusInEvent(event);
    if (!(textInteractionFlags() & Qt::LinksAccessibleByKeyboard) || hasSelectedText())
        return;
    // The base class is called directly, because the override would announce the link before the
    // label's own focus is announced. Focus by other reasons, such as a click, lights nothing
    // here.
    if (event->reason() == Qt::TabFocusReason)
        QLabel::focusNextPrevChild(true);
    else if (event->reason() == Qt::BacktabFocusReason)
        QLabel::focusNextPrevChild(false);
    ringLitLink();
    // After the toolkit has announced the label itself as the focus, which it does once this returns.
    QMetaObject::invokeMethod(this, &LinkLabel::announceLitLink, Qt::QueuedConnection);
}

bool LinkLabel::focusNextPrevChild(bool next)
{
    // -1 also stands for no selection, so the first link lit counts as a change.
    const int before = hasFocus() ? selectionStart() : -1;
    if (!QLabel::focusNextPrevChild(next))
        return false;
    // Tab moved the light to another link of the label.
    if (hasFocus() && selectionStart() != before) {
        ringLitLink();
        announceLitLink();
    }
    return true;
}

void LinkLabel::announceLitLink()
{
    // A queued call may run after the focus has left, so the lit link is read again. No interface
    // is built unless a screen reader is active.
    const int lit = litLink();
    if (lit < 0 || !QAccessible::isActive())
        return;
    QAccessibleInterface *label = QAccessible::queryAccessibleInterface(this);
    if (QAccessibleInterface *link = label ? label->child(lit) : nullptr) {
        // The event carries the child's interface, as the link has no object to send it for.
        QAccessibleEvent focus(link, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

#include "moc_LinkLabel.cpp"
