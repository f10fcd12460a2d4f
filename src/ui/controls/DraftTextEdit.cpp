#include "ui/controls/DraftTextEdit.h"

#include <algorithm>
#include <vector>

DraftTextEdit::DraftTextEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    // A store text holds no tab: Tab and Shift+Tab move on to the next and the previous control.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_setting)
            return;
        const QString shown = toPlainText();
        if (shown == m_shown)
            return;
        m_text = spliceEdit(m_text, m_shown, shown);
        m_shown = shown;
        emit draftEdited(m_text);
    });
}

void DraftTextEdit::setDraftText(const QString &text)
{
    if (text == m_text && !m_text.isNull())
        return;
    m_setting = true;
    m_text = text;
    setPlainText(text);
    m_shown = toPlainText();
    m_setting = false;
}

QString DraftTextEdit::spliceEdit(const QString &original, const QString &shownBefore, const QString &shownAfter)
{
    // Where each shown character starts in the original: the editor shows CR LF as one break and
    // every other character one for one.
    std::vector<qsizetype> start;
    start.reserve(size_t(original.size()) + 1);
    for (qsizetype i = 0; i < original.size();) {
        start.push_back(i);
        i += original[i] == u'\r' && i + 1 < original.size() && original[i + 1] == u'\n' ? 2 : 1;
    }
    start.push_back(original.size());
    if (qsizetype(start.size()) != shownBefore.size() + 1)
        return shownAfter;  // not what the editor showed for it: take the editor's text

    const qsizetype limit = std::min(shownBefore.size(), shownAfter.size());
    qsizetype prefix = 0;
    while (prefix < limit && shownBefore[prefix] == shownAfter[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < limit - prefix && shownBefore[shownBefore.size() - 1 - suffix] == shownAfter[shownAfter.size() - 1 - suffix])
        ++suffix;
    const QString inserted = shownAfter.mid(prefix, shownAfter.size() - prefix - suffix);
    return original.left(start[size_t(prefix)]) + inserted + original.mid(start[size_t(shownBefore.size() - suffix)]);
}

#include "moc_DraftTextEdit.cpp"
