/*
 * Keeps a set of selected ids and an anchor id, and turns clicks on rows into changes of both.
 * `click` reads the modifiers and hands over to `extend` or `toggle`; `extend` falls back to
 * `toggle` when it has no usable range, and `toggle` alone moves the anchor. The template bodies
 * live here, so other sources can link just the id types instantiated at the end.
 */
#include "ui/table/RowSelection.h"

template <typename Id>
void BasicRowSelection<Id>::toggle(const Id &id)
{
    if (!m_selected.remove(id))
        m_selected.insert(id);
    m_anchor = id;
}

template <typename Id>
void BasicRowSelection<Id>::extend(const Id &id, const QList<Id> &visibleIds)
{
    std::optional<Id> anchor = m_anchor;
    if (!anchor) {
        if (m_selected.isEmpty()) {
            toggle(id);
            return;
        }
        anchor = *m_selected.cbegin();
    }
    const qsizetype i = visibleIds.indexOf(*anchor);
    const qsizetype j = visibleIds.indexOf(id);
    if (i < 0 || j < 0) {
        toggle(id);
        return;
    }
    const qsizetype last = std::max(i, j);
    // Anchor at 5, click at 2: rows 2 to 5 are added.
    for (qsizetype k = std::min(i, j); k <= last; ++k)
        m_selected.insert(visibleIds.at(k));
}

template <typename Id>
bool BasicRowSelection<Id>::click(const Id &id, Qt::KeyboardModifiers modifiers, const QList<Id> &visibleIds)
{
    if (modifiers & Qt::ShiftModifier) {
        extend(id, visibleIds);
        return true;
    }
    if (modifiers & Qt::ControlModifier) {
        toggle(id);
        return true;
    }
    return false;
}

template <typename Id>
void BasicRowSelection<Id>::toggleAll(const QList<Id> &ids)
{
    if (m_selected.size() == ids.size()) {
        m_selected.clear();
        return;
    }
    m_selected = QSet<Id>(ids.cbegin(), ids.cend());
}

template <typename Id>
HeaderCheck BasicRowSelection<Id>::headerCheck(qsizetype rowCount) const
{
    const qsizetype n = m_selected.size();
    // With 5 ids selected and 3 rows, both flags are false.
    return HeaderCheck{rowCount > 0 && n == rowCount, n > 0 && n < rowCount};
}

template <typename Id>
QList<Id> BasicRowSelection<Id>::inOrder(const QList<Id> &ordered) const
{
    QList<Id> out;
    if (m_selected.isEmpty())
        return out;
    for (const Id &id : ordered)
        if (m_selected.contains(id))
            out.append(id);
    return out;
}

template class BasicRowSelection<qint64>;
template class BasicRowSelection<QString>;
