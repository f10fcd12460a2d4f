/*
 * Draws the cells shared by the keyword tables and builds the delegate for their remove column.
 * The painting functions set the painter up inside a save and restore pair, so one cell's font and
 * pen don't reach the next. Icons are read from the shared cache's memory, and a table passed to
 * repaintOnIcons draws again when a load finishes.
 */
#include "ui/table/KeywordCells.h"

#include "ui/Countries.h"
#include "ui/IconImageCache.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/table/DataTableView.h"

#include <QFontMetrics>
#include <QPainter>
#include <QUrl>

namespace keywordcells {

QPixmap cachedIcon(const QString &url, int size)
{
    const auto image = IconImageCache::shared().memoryImage(QUrl(url));
    if (!image)
        return QPixmap();
    // Aspect ratio is kept inside the doubled square: at size 22, a 100 by 50 image becomes 44 by
    // 22.
    return QPixmap::fromImage(image->scaled(size * 2, size * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void repaintOnIcons(DataTableView *table)
{
    // The viewport is the receiver, so the connection ends with it. Each finished load repaints
    // the whole viewport, whichever icon arrived.
    QObject::connect(&IconImageCache::shared(), &IconImageCache::loadFinished, table->viewport(), qOverload<>(&QWidget::update));
}

void paintTerm(QPainter &p, const QRect &cell, const QString &term)
{
    p.save();
    const QFont f = appFont(14, 500);
    p.setFont(f);
    p.setPen(Theme::textPrimary());
    p.drawText(cell, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, QFontMetrics(f).elidedText(term, Qt::ElideRight, cell.width()));
    p.restore();
}

int paintCountry(QPainter &p, const QRect &cell, const QString &code)
{
    p.save();
    // Medium: the thin strokes of 400 fall short of 4.5:1 at one pixel a point (the curves of
    // "US" read 4.35:1 on white, where the straight strokes of "DE" reach their full colour).
    const QFont f = appFont(11, 500);
    p.setFont(f);
    p.setPen(Theme::textSecondary());
    const QString text = flagEmoji(code) + QLatin1Char(' ') + code.toUpper();
    p.drawText(cell, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    p.restore();
    return QFontMetrics(f).horizontalAdvance(text);
}

void paintViewLink(QPainter &p, const QRect &cell)
{
    p.save();
    const QColor accent = Theme::accentBlue();
    // QRect::center() rounds down, hence the added half: in a 41 high cell at top 0 the glyph
    // starts at 20 - 5.5 + 0.5 = 15 and is centred on 20.5.
    paintSymbol(p, QRectF(cell.left(), cell.center().y() - 5.5 + 0.5, 11, 11), QStringLiteral("square.stack.3d.up.fill"), accent);
    p.setFont(appFont(11, 500));
    p.setPen(Theme::textFor(accent));
    // The text starts 15 in: 11 for the glyph and a gap of 4.
    p.drawText(QRect(cell.left() + 15, cell.top(), cell.width() - 15, cell.height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("View"));
    p.restore();
}

FunctionDelegate *removeMarkDelegate(DataTableView *table, const QString &help, std::function<bool(const QModelIndex &)> removable,
                                     std::function<void(const QModelIndex &)> remove)
{
    auto *mark = new FunctionDelegate([table](QPainter &p, const QStyleOptionViewItem &o, const QModelIndex &index) {
        QColor c = Theme::negativeRed();
        if (table->hoveredRow() != index.row())
            c.setAlphaF(0.75);
        paintSymbol(p, QRectF(o.rect.left() + (o.rect.width() - 13) / 2.0, o.rect.center().y() - 6.5 + 0.5, 13, 13), QStringLiteral("xmark"), c);
    }, table);
    // Both functions are captured by copy because the originals are moved into the open handler
    // below.
    mark->setClickHandler([removable, remove](const QModelIndex &index, const QPoint &, const QRect &) {
        if (!removable(index))
            return false;
        remove(index);
        return true;
    });
    mark->setOpenHandler(std::move(removable), std::move(remove));
    mark->setHelpText([help](const QModelIndex &, const QPoint &, const QRect &) { return help; });
    return mark;
}

} // namespace keywordcells
