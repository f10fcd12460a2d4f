#include "support/LayoutCheck.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QWidget>

namespace testsupport {
namespace {

QString pathOf(const QWidget *w, const QWidget *root)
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
        parts.prepend(name);
        if (p == root)
            break;
    }
    return parts.join(QLatin1String(" > "));
}

bool hasContent(const QWidget *w)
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

bool insideScrollArea(const QWidget *w, const QWidget *root)
{
    for (const QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(p))
            return true;
    }
    return false;
}

bool skipped(const QWidget *w, const QWidget *root)
{
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        if (p->property("qmLayoutCheckSkip").toBool())
            return true;
        if (p == root)
            break;
    }
    return false;
}

void check(QWidget *w, QWidget *root, const LayoutCheckOptions &options, QStringList &out)
{
    if (w != root && (!w->isVisibleTo(root) || skipped(w, root) || w->isWindow()))
        return;
    const int tol = options.tolerance;
    // A widget managed by a layout is one the screen meant to size; free-floating overlays are
    // sized by hand and only checked for being empty.
    const bool managed = w->parentWidget() && w->parentWidget()->layout()
                         && w->parentWidget()->layout()->indexOf(w) >= 0;
    if (w != root && hasContent(w) && (w->width() <= 0 || w->height() <= 0)) {
        out << QStringLiteral("collapsed %1x%2: %3").arg(w->width()).arg(w->height()).arg(pathOf(w, root));
    } else if (w != root && managed) {
        const QSize min = w->minimumSizeHint();
        if (w->hasHeightForWidth()) {
            const int need = w->heightForWidth(w->width());
            if (need > 0 && w->height() + tol < need)
                out << QStringLiteral("cut: height %1 < %2 needed at width %3: %4")
                           .arg(w->height()).arg(need).arg(w->width()).arg(pathOf(w, root));
        } else if (min.isValid() && w->height() + tol < min.height()
                   && w->sizePolicy().verticalPolicy() != QSizePolicy::Ignored) {
            out << QStringLiteral("cut: height %1 < minimum %2: %3").arg(w->height()).arg(min.height()).arg(pathOf(w, root));
        }
        if (min.isValid() && w->width() + tol < min.width() && !w->hasHeightForWidth()
            && w->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored) {
            out << QStringLiteral("cut: width %1 < minimum %2: %3").arg(w->width()).arg(min.width()).arg(pathOf(w, root));
        }
    }
    if (w != root && !insideScrollArea(w, root)) {
        const QRect inRoot(w->mapTo(root, QPoint(0, 0)), w->size());
        if (inRoot.right() > root->width() - 1 + tol)
            out << QStringLiteral("overflows the window's width (%1 > %2): %3")
                       .arg(inRoot.right() + 1).arg(root->width()).arg(pathOf(w, root));
    }
    if (const auto *label = qobject_cast<const QLabel *>(w);
        label && !label->wordWrap() && !label->text().isEmpty() && label->textFormat() != Qt::RichText
        && !Qt::mightBeRichText(label->text()) && !label->property("qmElides").toBool()) {
        const QString longest = [&] {
            QString best;
            for (const QString &line : label->text().split(QLatin1Char('\n')))
                if (label->fontMetrics().horizontalAdvance(line) > label->fontMetrics().horizontalAdvance(best))
                    best = line;
            return best;
        }();
        const int need = label->fontMetrics().horizontalAdvance(longest) + 2 * label->margin();
        if (label->contentsRect().width() + tol < need - 1)
            out << QStringLiteral("text cut (%1 px for %2 px of text): %3")
                       .arg(label->contentsRect().width()).arg(need).arg(pathOf(w, root));
    }
    for (QObject *child : w->children()) {
        if (auto *cw = qobject_cast<QWidget *>(child))
            check(cw, root, options, out);
    }
}

} // namespace

QStringList layoutProblems(QWidget *root, const LayoutCheckOptions &options)
{
    QStringList out;
    if (!root)
        return out;
    check(root, root, options, out);
    return out;
}

bool verifyLayout(QWidget *root, const char *file, int line, const LayoutCheckOptions &options)
{
    if (root && root->layout())
        root->layout()->activate();
    QApplication::processEvents();
    const QStringList problems = layoutProblems(root, options);
    if (problems.isEmpty())
        return true;
    QTest::qFail(qPrintable(QStringLiteral("layout check found %1 problem(s):\n  ").arg(problems.size())
                            + problems.join(QLatin1String("\n  "))),
                 file, line);
    return false;
}

} // namespace testsupport
