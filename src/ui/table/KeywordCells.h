#pragma once
// The cells the keyword tables (research results, keyword lists, tracked keywords) draw alike: the term, the
// storefront code with its flag, the ranking apps as an icon stack (or the "View" link when the
// store listed none), the icons from the shared cache, and the remove mark column.
#include "ui/table/TableDelegates.h"

#include <QPixmap>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>

class DataTableView;

namespace keywordcells {

// Gives the icon at `url` for a square of `size` points (an empty pixmap while it is not loaded).
using IconProvider = std::function<QPixmap(const QString &url, int size)>;

// The shared icon cache's image of `url` at twice `size` (sharp on high-density screens), or an
// empty pixmap while it is not in memory. Tables repaint when icons arrive (repaintOnIcons).
QPixmap cachedIcon(const QString &url, int size);
void repaintOnIcons(DataTableView *table);

// The term in the tables' keyword face, elided at the cell's end.
void paintTerm(QPainter &p, const QRect &cell, const QString &term);
// The flag and the upper-case code (11, medium, secondary text); returns the drawn text's width.
int paintCountry(QPainter &p, const QRect &cell, const QString &code);
// The accent "View" link with its stack glyph.
void paintViewLink(QPainter &p, const QRect &cell);

constexpr int rankingIconSize = 22;
constexpr int rankingIconsShown = 4;

// The first ranking apps as overlapping icons with the count of the rest, or "View" when there are
// none. `Apps` is a list of records with an optional `iconUrl`.
template <class Apps>
void paintRankingApps(QPainter &p, const QRect &cell, const Apps &apps, const IconProvider &icons)
{
    if (apps.isEmpty()) {
        paintViewLink(p, cell);
        return;
    }
    QList<QPixmap> shown;
    const qsizetype n = std::min<qsizetype>(rankingIconsShown, apps.size());
    for (qsizetype i = 0; i < n; ++i) {
        const std::optional<QString> &url = apps.at(i).iconUrl;
        shown.append(url && icons ? icons(*url, rankingIconSize) : QPixmap());
    }
    tablepaint::paintIconStack(p, cell, cell.left(), shown, int(apps.size()), rankingIconSize);
}

// The remove column: a red mark, faded unless its row is hovered. A click on the mark of a row
// that `removable` accepts runs `remove`; so do Return on that cell and a screen reader's press
// on it, once the table opens its cells by keyboard (tablewiring::openCellsByKeyboard).
FunctionDelegate *removeMarkDelegate(DataTableView *table, const QString &help, std::function<bool(const QModelIndex &)> removable,
                                     std::function<void(const QModelIndex &)> remove);

} // namespace keywordcells
