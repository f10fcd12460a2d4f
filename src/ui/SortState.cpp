/*
 * Turns a table's sort into a short text and back, accepting only known columns.
 */
#include "ui/SortState.h"

std::optional<StoredSort> parseStoredSort(const QString &text, const QStringList &columnNames)
{
    // "name::a" still gives two pieces, while "name:" gives one and is rejected.
    const QStringList pieces = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.size() != 2 || !columnNames.contains(pieces[0]))
        return std::nullopt;
    return StoredSort{pieces[0], pieces[1] == QLatin1String("a")};
}

QString storedSortText(const QString &column, bool ascending)
{
    return column + QLatin1Char(':') + (ascending ? QLatin1Char('a') : QLatin1Char('d'));
}
