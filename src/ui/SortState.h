#pragma once
// The order of a sortable table: the column and the direction, the header-click rule, and the
// stored text form ("<column name>:a" or ":d") some screens keep in the user defaults.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

struct StoredSort {
    QString column;
    bool ascending = false;
    friend bool operator==(const StoredSort &, const StoredSort &) = default;
};

// Reads a stored sort: the text split at ":" with empty pieces dropped must give exactly two
// pieces, the first one of `columnNames` (case-sensitive); "a" is ascending, anything else
// descending. Nothing for any other text.
std::optional<StoredSort> parseStoredSort(const QString &text, const QStringList &columnNames);
// "<column>:a" or "<column>:d".
QString storedSortText(const QString &column, bool ascending);

template <class Field>
struct SortState {
    Field field{};
    bool ascending = true;
    friend bool operator==(const SortState &, const SortState &) = default;

    // The column names of a table, each column mapped to the fixed text stored for it.
    using Names = QList<std::pair<Field, QString>>;

    // A header click: the current column flips its direction; another column (or no current
    // sort) starts at that column's first-click direction.
    static SortState select(const std::optional<SortState> &current, Field clicked, bool firstClickAscending)
    {
        if (current && current->field == clicked)
            return SortState{clicked, !current->ascending};
        return SortState{clicked, firstClickAscending};
    }

    static std::optional<SortState> fromStored(const QString &text, const Names &names)
    {
        QStringList columns;
        for (const auto &n : names)
            columns.append(n.second);
        const auto stored = parseStoredSort(text, columns);
        if (!stored)
            return std::nullopt;
        for (const auto &n : names)
            if (n.second == stored->column)
                return SortState{n.first, stored->ascending};
        return std::nullopt;
    }

    QString stored(const Names &names) const
    {
        for (const auto &n : names)
            if (n.first == field)
                return storedSortText(n.second, ascending);
        return {};
    }
};
