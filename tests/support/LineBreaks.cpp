/*
 * Lays out each word-wrapped label's text off screen with QTextLayout, one pixel wider at a time
 * from 60, and stops at the first width that splits a compound. A label so gives at most one
 * entry, for its narrowest such width, and a `widest` below 60 finds nothing.
 */
#include "support/LineBreaks.h"

#include <QLabel>
#include <QTextLayout>
#include <QWidget>

namespace testsupport {

namespace {

// The first width at which `text` in `font` ends a line at a compound's hyphen, with the split;
// none when it never does.
std::optional<std::pair<int, QString>> splitCompound(const QString &text, const QFont &font, int widest)
{
    for (int width = 60; width <= widest; ++width) {
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        std::optional<std::pair<int, QString>> found;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            const int end = line.textStart() + line.textLength();
            // `end` is the index just past the line: "read-only" broken at 5 has '-' at 4, 'd' at
            // 3 and 'o' at 5, giving "read- / only". A dash beside a space does not count.
            if (!found && end >= 2 && end < text.size() && text.at(end - 1) == QLatin1Char('-') && text.at(end - 2).isLetterOrNumber()
                && text.at(end).isLetterOrNumber())
                found = std::pair{width, text.mid(std::max(0, end - 12), std::min(12, end)) + QStringLiteral(" / ") + text.mid(end, 12)};
        }
        layout.endLayout();
        if (found)
            return found;
    }
    return std::nullopt;
}

} // namespace

QStringList compoundsSplitAtLineEnds(QWidget *root, int widest)
{
    QStringList out;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        // Rich text holds markup, which this plain layout would measure as words.
        if (!label->wordWrap() || label->text().isEmpty() || label->textFormat() == Qt::RichText)
            continue;
        if (const auto split = splitCompound(label->text(), label->font(), widest))
            out << QStringLiteral("\"%1\" at %2 px: %3").arg(label->text()).arg(split->first).arg(split->second);
    }
    return out;
}

} // namespace testsupport
