#pragma once
// What a tooltip shows, as Qt shows it: a tooltip whose text looks like markup
// (Qt::mightBeRichText) is rendered as rich text, anything else as it is. A test puts markup
// into the outside text of its fixtures and checks, over every widget of a screen, that each
// tooltip holding that text shows it as typed.
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

namespace testsupport {

inline QString shownToolTip(const QString &tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

struct ToolTipCheck {
    int asTyped = 0;      // tooltips that show one of the typed texts literally
    QStringList wrong;    // "Class: shown text" of every tooltip that shows one rendered as markup
};

// Every tooltip under `root` (itself included) against the outside texts `typed`, each holding
// markup: a tooltip that shows a typed text's rendered form without its markup is wrong.
inline ToolTipCheck checkToolTipsShowAsTyped(QWidget *root, const QStringList &typed)
{
    ToolTipCheck check;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        const QString tip = w->toolTip();
        if (tip.isEmpty())
            continue;
        const QString shown = shownToolTip(tip);
        bool literal = false;
        for (const QString &text : typed) {
            QTextDocument rendering;
            rendering.setHtml(text);
            const QString rendered = rendering.toPlainText();
            if (shown.contains(text))
                literal = true;
            else if (!rendered.isEmpty() && shown.contains(rendered))
                check.wrong << QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(": ") + shown;
        }
        check.asTyped += literal ? 1 : 0;
    }
    return check;
}

} // namespace testsupport
