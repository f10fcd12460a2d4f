#pragma once
// A tooltip that shows outside text literally: Qt reads a tooltip that looks like markup as rich
// text, so the text is escaped and marked as rich text explicitly.
#include <QString>

inline QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return {};
    return QStringLiteral("<qt style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}
