#pragma once
// Finds what a screen draws wrongly, as a user would see it: among the visible widgets under a
// root, one collapsed (0 px in a dimension while it has something to show), one cut (smaller
// than its height-for-width or its minimum size, or reaching past the parent that clips it), one
// reaching past the root's right edge outside a scroll area, and a label whose one-line text is
// wider (or taller) than the label unless the widget is marked as eliding on purpose. Each
// problem names the widget's path from the root.
//
// Header-only so that the tests and the app's screenshot capture share it without a library.
//
// Properties a screen may set on a widget to tell the check what it means to do:
// "qmElides" (bool): the widget cuts its text on purpose (an elided title, a path);
// "qmLayoutCheckSkip" (bool): the widget and everything under it are left out (e.g. an
// animation caught half-way, a strip that scrolls sideways by design).
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace layoutaudit {

struct Options {
    int tolerance = 1;  // pixels of rounding allowed
};

namespace detail {

inline QString pathOf(const QWidget *w, const QWidget *root)
{
    QStringList parts;
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        QString name = QString::fromLatin1(p->metaObject()->className());
        if (!p->objectName().isEmpty())
            name += QLatin1Char('#') + p->objectName();
        if (const auto *label = qobject_cast<const QLabel *>(p); label && !label->text().isEmpty())
            name += QStringLiteral("(\"%1\")").arg(label->text().left(30));
        else if (const auto *button = qobject_cast<const QAbstractButton *>(p); button && !button->text().isEmpty())
            name += QStringLiteral("(\"%1\")").arg(button->text().left(30));
        else if (!p->accessibleName().isEmpty())
            name += QStringLiteral("[%1]").arg(p->accessibleName().left(30));
        parts.prepend(name);
        if (p == root)
            break;
    }
    return parts.join(QLatin1String(" > "));
}

inline bool hasContent(const QWidget *w)
{
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return !label->text().isEmpty() || !label->pixmap().isNull();
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        return !button->text().isEmpty() || !button->icon().isNull();
    if (qobject_cast<const QLineEdit *>(w))
        return true;
    const QSize hint = w->sizeHint();
    return hint.isValid() && hint.width() > 0 && hint.height() > 0;
}

// The scroll area's viewport (or the viewport's own child) clips by design.
inline bool insideScrollArea(const QWidget *w, const QWidget *root)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(p))
            return true;  // the root itself too: a screen that is a scroll area scrolls its page
        if (p == root)
            break;
    }
    return false;
}

inline bool isViewport(const QWidget *w)
{
    const QWidget *parent = w->parentWidget();
    const auto *area = parent ? qobject_cast<const QAbstractScrollArea *>(parent) : nullptr;
    return area && area->viewport() == w;
}

inline bool managedByLayout(const QWidget *w)
{
    const QWidget *parent = w->parentWidget();
    return parent && parent->layout() && parent->layout()->indexOf(const_cast<QWidget *>(w)) >= 0;
}

// The smallest size the widget's layout promises it, as QLayout computes it: an explicit minimum
// wins over the hint, an ignored direction promises nothing, and an explicit maximum caps it.
inline QSize promisedMinimum(const QWidget *w)
{
    const QSize hint = w->minimumSizeHint();
    const QSizePolicy policy = w->sizePolicy();
    int width = w->minimumWidth() > 0 ? w->minimumWidth() : hint.width();
    int height = w->minimumHeight() > 0 ? w->minimumHeight() : hint.height();
    if (policy.horizontalPolicy() == QSizePolicy::Ignored && w->minimumWidth() <= 0)
        width = 0;
    if (policy.verticalPolicy() == QSizePolicy::Ignored && w->minimumHeight() <= 0)
        height = 0;
    return QSize(std::min(std::max(width, 0), w->maximumWidth()), std::min(std::max(height, 0), w->maximumHeight()));
}

inline QString longestLine(const QLabel *label)
{
    QString best;
    for (const QString &line : label->text().split(QLatin1Char('\n')))
        if (label->fontMetrics().horizontalAdvance(line) > label->fontMetrics().horizontalAdvance(best))
            best = line;
    return best;
}

inline bool plainTextLabel(const QLabel *label)
{
    return label && !label->text().isEmpty() && label->textFormat() != Qt::RichText
           && !(label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// A shadow, glow or ring drawn past a control's edge: a mouse-transparent widget outside any
// layout. It takes no room and may reach out of its parent and the window by design.
inline bool isDecoration(const QWidget *w)
{
    return w->testAttribute(Qt::WA_TransparentForMouseEvents) && !managedByLayout(w);
}

struct Walk {
    QWidget *root;
    Options options;
    QStringList out;

    void problem(const QString &what, const QWidget *w) { out << what + QStringLiteral(": ") + pathOf(w, root); }

    void visit(QWidget *w, bool parentOverflows)
    {
        if (w != root && (!w->isVisibleTo(root) || w->isWindow() || w->property("qmLayoutCheckSkip").toBool()))
            return;
        const int tol = options.tolerance;
        const bool elides = w->property("qmElides").toBool();
        if (w != root && hasContent(w) && (w->width() <= 0 || w->height() <= 0)) {
            problem(QStringLiteral("collapsed %1x%2").arg(w->width()).arg(w->height()), w);
            return;  // what is under it is collapsed with it: one report
        }
        bool cut = false;
        if (w != root && managedByLayout(w)) {
            const QSize min = promisedMinimum(w);
            if (w->hasHeightForWidth()) {
                const int need = std::min(w->heightForWidth(w->width()), w->maximumHeight());
                if (need > 0 && w->height() + tol < need) {
                    problem(QStringLiteral("cut: height %1 < %2 needed at width %3").arg(w->height()).arg(need).arg(w->width()), w);
                    cut = true;
                }
            } else if (w->height() + tol < min.height()) {
                problem(QStringLiteral("cut: height %1 < minimum %2").arg(w->height()).arg(min.height()), w);
                cut = true;
            }
            if (!elides && !w->hasHeightForWidth() && w->width() + tol < min.width()) {
                problem(QStringLiteral("cut: width %1 < minimum %2").arg(w->width()).arg(min.width()), w);
                cut = true;
            }
        }
        // A child that reaches out of the parent it is drawn in is clipped there (scroll areas
        // clip on purpose and are left to their scroll bars).
        const bool decoration = isDecoration(w);
        if (!cut && !decoration && w != root && hasContent(w) && !isViewport(w) && !insideScrollArea(w, root) && w->parentWidget()
            && !qobject_cast<const QAbstractScrollArea *>(w->parentWidget())) {
            const QRect inParent = w->geometry();
            const QRect parentRect = w->parentWidget()->rect();
            if (inParent.bottom() > parentRect.bottom() + tol && inParent.top() < parentRect.bottom())
                problem(QStringLiteral("cut by its parent: bottom %1 > %2").arg(inParent.bottom() + 1).arg(parentRect.height()), w);
            else if (inParent.top() >= parentRect.bottom() + tol && w->parentWidget() != root)
                problem(QStringLiteral("cut by its parent: starts at %1 below its %2 px").arg(inParent.top()).arg(parentRect.height()), w);
        }
        bool overflows = false;
        if (w != root && !decoration && !insideScrollArea(w, root)) {
            const QRect inRoot(w->mapTo(root, QPoint(0, 0)), w->size());
            if (inRoot.right() > root->width() - 1 + tol) {
                overflows = true;
                if (!parentOverflows)
                    problem(QStringLiteral("overflows the window's width (%1 > %2)").arg(inRoot.right() + 1).arg(root->width()), w);
            }
        }
        if (const auto *label = qobject_cast<const QLabel *>(w); plainTextLabel(label) && !elides) {
            const int margins = 2 * label->margin() + std::max(label->indent(), 0);
            if (!label->wordWrap()) {
                const int need = label->fontMetrics().horizontalAdvance(longestLine(label)) + margins;
                if (label->contentsRect().width() + tol < need - 1)
                    problem(QStringLiteral("text cut (%1 px for %2 px of text)").arg(label->contentsRect().width()).arg(need), w);
            }
            const int lines = label->wordWrap() ? 1 : int(label->text().count(QLatin1Char('\n'))) + 1;
            const int needHeight = lines * label->fontMetrics().height() - 2 + 2 * label->margin();
            if (label->contentsRect().height() + tol < needHeight)
                problem(QStringLiteral("text cut (%1 px high for %2 px of text)").arg(label->contentsRect().height()).arg(needHeight), w);
        }
        for (QObject *child : w->children()) {
            if (auto *cw = qobject_cast<QWidget *>(child))
                visit(cw, parentOverflows || overflows);
        }
    }
};

} // namespace detail

// Lays every layout under the root out, parents first, as showing it would: a widget that was
// never shown (one grabbed for a screenshot, one inside a hidden scroll area) keeps the geometry
// it was created with until then, and the check would measure that.
inline void settle(QWidget *root)
{
    if (!root)
        return;
    const std::function<void(QWidget *)> visit = [&visit, root](QWidget *w) {
        if (w != root && (w->isWindow() || !w->isVisibleTo(root)))
            return;
        if (QLayout *layout = w->layout()) {
            layout->invalidate();
            layout->activate();
        }
        // Laying a child out may add or remove children here (a file dialog builds its parts
        // lazily): walk a guarded copy of the list, not the live one.
        QList<QPointer<QWidget>> children;
        for (QObject *child : w->children()) {
            if (auto *cw = qobject_cast<QWidget *>(child))
                children.append(cw);
        }
        for (const QPointer<QWidget> &cw : children) {
            if (cw)
                visit(cw);
        }
    };
    visit(root);
}

inline QStringList problems(QWidget *root, const Options &options = {})
{
    if (!root)
        return {};
    detail::Walk walk{root, options, {}};
    walk.visit(root, false);
    return walk.out;
}

} // namespace layoutaudit
