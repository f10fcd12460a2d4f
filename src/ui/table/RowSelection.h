#pragma once
// Multi-selection of table rows by id with Ctrl-click (toggle one row) and Shift-click (add a
// range of the visible rows), anchored at the row last toggled. Pure logic: the table hands in
// the ids of its rows in display order and the modifier keys of the click; it draws from
// `contains`, `count` and `headerCheck`.
//
// Each table decides what its header checkbox covers (its visible rows, or every row of its
// list): it passes those ids to `toggleAll` and their number to `headerCheck`. The header
// compares counts, not members, so ids selected in rows that a filter hides count too.
#include <QList>
#include <QSet>
#include <QString>
#include <Qt>

#include <optional>

// What a header's select-all checkbox shows.
struct HeaderCheck {
    bool on = false;     // at least one row, and as many ids selected as there are rows
    bool mixed = false;  // some ids selected, fewer than there are rows
    friend bool operator==(const HeaderCheck &, const HeaderCheck &) = default;
};

template <typename Id>
class BasicRowSelection {
public:
    const QSet<Id> &selected() const { return m_selected; }
    const std::optional<Id> &anchor() const { return m_anchor; }
    bool contains(const Id &id) const { return m_selected.contains(id); }
    qsizetype count() const { return m_selected.size(); }
    bool isEmpty() const { return m_selected.isEmpty(); }

    // Adds the id when absent, removes it when present; the id becomes the anchor either way.
    void toggle(const Id &id);

    // Shift-click: adds every visible row from the anchor to the clicked row, both included;
    // nothing is removed and the anchor stays. Without an anchor, some selected id stands in for
    // it; with nothing selected, or when the anchor or the clicked row is not among `visibleIds`
    // (display order), the clicked row is toggled instead.
    void extend(const Id &id, const QList<Id> &visibleIds);

    // A click on a row: Shift (with or without Ctrl) extends, Ctrl toggles, a plain click does
    // nothing. Returns whether the click was a selection click.
    bool click(const Id &id, Qt::KeyboardModifiers modifiers, const QList<Id> &visibleIds);

    // The header checkbox: when as many ids are selected as `ids` holds, empties the selection;
    // otherwise selects exactly `ids`. The anchor stays.
    void toggleAll(const QList<Id> &ids);

    HeaderCheck headerCheck(qsizetype rowCount) const;

    // Empties the selection; the anchor stays.
    void clear() { m_selected.clear(); }
    void replace(QSet<Id> ids) { m_selected = std::move(ids); }

    // The selected ids among `ordered`, in that order.
    QList<Id> inOrder(const QList<Id> &ordered) const;

private:
    QSet<Id> m_selected;
    std::optional<Id> m_anchor;
};

extern template class BasicRowSelection<qint64>;
extern template class BasicRowSelection<QString>;

// Tables keyed by numeric record ids (tracked keywords, ranking keywords).
using RowSelection = BasicRowSelection<qint64>;
// Tables keyed by text ids (keyword list rows).
using TextRowSelection = BasicRowSelection<QString>;
