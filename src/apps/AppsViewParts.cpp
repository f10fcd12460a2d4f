/*
 * Builds the apps screen's text labels and paints its roster cells directly with QPainter instead
 * of using a widget per cell. An app cell is an icon beside two lines of text, laid out from the
 * cell rectangle and font metrics on every paint. appCellMarkRect() works out the store mark's
 * place separately so that code outside the painting can find it too. Sizes and gaps are therefore
 * written out in both functions and must be changed together.
 */
#include "apps/AppsViewParts.h"

#include "ui/Countries.h"
#include "ui/Formatting.h"
#include "ui/IconImageCache.h"
#include "ui/StoreMarks.h"
#include "ui/Symbols.h"

#include <QFontMetricsF>
#include <QUrl>

#include <cmath>

namespace appsview {

ThemedLabel *label(const QString &text, qreal size, int weight, Theme::Role role, QWidget *parent)
{
    auto *l = new ThemedLabel(text, appFont(size, weight), role, 1.0, parent);
    // Qt labels otherwise guess whether a text is rich text, so an app or seller name containing
    // tags could be rendered as markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QRectF appCellMarkRect(const QRect &cell, const TrackedAppListItem &app)
{
    const int x = cell.left() + 36 + 12;
    const QFontMetrics nfm(appFont(14, 500));
    const int top = cell.center().y() - (nfm.height() + 18) / 2;
    const int detailTop = top + nfm.height() + 2;
    const QString storefront = flagEmoji(app.country) + QLatin1Char(' ') + app.country.toUpper();
    // With the cell's left edge at 0 and a storefront text 40 wide, the mark starts at 36 + 12 +
    // 40 + 6 = 94.
    return QRectF(x + QFontMetrics(appFont(12, 400)).horizontalAdvance(storefront) + 6, detailTop + 2, 11, 11);
}

void paintAppCell(QPainter &p, const QRect &cell, const TrackedAppListItem &app)
{
    const int icon = 36;
    const QRect iconRect(cell.left(), cell.center().y() - icon / 2, icon, icon);
    QPainterPath clip;
    clip.addRoundedRect(iconRect, 8, 8);
    std::optional<QImage> image;
    // Without an address, or when the cache returns no image, the rounded square is filled with a
    // plain colour instead.
    if (app.iconUrl)
        image = IconImageCache::shared().memoryImage(QUrl(*app.iconUrl));
    // Limits the clip path to the icon; without the matching restore the name and detail line
    // would be clipped to it as well.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (image) {
        p.setClipPath(clip);
        p.drawImage(iconRect, *image);
    } else {
        p.fillPath(clip, Theme::subtleFill());
    }
    p.restore();

    const int x = iconRect.right() + 12;
    const QFont nameFont = appFont(14, 500);
    const QFontMetrics nfm(nameFont);
    const int top = cell.center().y() - (nfm.height() + 18) / 2;
    p.setFont(nameFont);
    p.setPen(Theme::textPrimary());
    // The whole name's width rounded up: eliding to the rounded-down advance cuts names that fit.
    const int fullNameWidth = int(std::ceil(QFontMetricsF(nameFont).horizontalAdvance(app.name)));
    // Keeps 60 pixels free for the "Yours" tag, whether or not the app has one. With the cell's
    // right edge at 300 and x at 47, a name gets at most 193 before it is elided.
    const int nameWidth = std::min(fullNameWidth, cell.right() - x - 60);
    p.drawText(QRect(x, top, nameWidth, nfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               nfm.elidedText(app.name, Qt::ElideRight, nameWidth));
    if (app.owned) {
        const QFont tagFont = appFont(10, 600);
        // The 10 extra pixels leave 5 on each side of the centred text; the corner radius of half
        // the height below makes the tag a pill.
        const int tw = QFontMetrics(tagFont).horizontalAdvance(QStringLiteral("Yours")) + 10;
        const QRectF tag(x + nameWidth + 6, top + 2, tw, nfm.height() - 4);
        QPainterPath path;
        path.addRoundedRect(tag, tag.height() / 2, tag.height() / 2);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(path, Theme::opacity(Theme::accentBlue(), 0.12));
        p.setFont(tagFont);
        p.setPen(Theme::accentBlueText());
        p.drawText(tag, Qt::AlignCenter, QStringLiteral("Yours"));
        p.restore();
    }
    // Detail line: storefront, store mark, "· seller", rating with its star.
    const QFont detailFont = appFont(12, 400);
    const QFontMetrics dfm(detailFont);
    p.setFont(detailFont);
    p.setPen(Theme::textSecondary());
    const int detailTop = top + nfm.height() + 2;
    const QString storefront = flagEmoji(app.country) + QLatin1Char(' ') + app.country.toUpper();
    int dx = x;
    p.drawText(QRect(dx, detailTop, dfm.horizontalAdvance(storefront) + 1, 16), Qt::AlignLeft | Qt::AlignVCenter, storefront);
    StoreIcon::paintMark(p, appCellMarkRect(cell, app), app.platform.value_or(StorePlatform::ios), Theme::textSecondary());
    // For a QRectF, right() is left plus width, with no pixel subtracted as QRect does. A mark at
    // 94 ends at 105, so the seller starts at 111.
    dx = int(appCellMarkRect(cell, app).right()) + 6;
    QString rating;
    int ratingWidth = 0;
    if (app.rating) {
        rating = QString::asprintf("%.1f", *app.rating);
        // The number, a gap of 3 and the 11 pixel star. Measured before the seller is drawn so
        // that the seller can leave room for it.
        ratingWidth = dfm.horizontalAdvance(rating) + 3 + 11;
    }
    if (app.sellerName && !app.sellerName->isEmpty()) {
        // With the right edge at 300, dx at 111 and a rating 32 wide, the seller gets 300 - 111 -
        // 38 = 151. A narrow cell gives 0, never a negative width.
        const int room = std::max(0, cell.right() - dx - (ratingWidth ? ratingWidth + 6 : 0));
        const QString seller = dfm.elidedText(QStringLiteral("\u00B7 ") + *app.sellerName, Qt::ElideRight, room);
        p.drawText(QRect(dx, detailTop, room, 16), Qt::AlignLeft | Qt::AlignVCenter, seller);
        dx += dfm.horizontalAdvance(seller) + 6;
    }
    // Drawn only if number and star fit completely, so a rating is never cut off.
    if (app.rating && dx + ratingWidth <= cell.right()) {
        p.drawText(QRect(dx, detailTop, ratingWidth, 16), Qt::AlignLeft | Qt::AlignVCenter, rating);
        const int starX = dx + dfm.horizontalAdvance(rating) + 3;
        p.drawPixmap(QRect(starX, detailTop + 2, 11, 11), symbolPixmap(QStringLiteral("star.fill"), Theme::textSecondary(), 11, p.device()->devicePixelRatioF()));
    }
}

// Replaces the painter's font and pen without restoring them, so whoever paints next must set its
// own.
void paintNumberCell(QPainter &p, const QRect &cell, const QString &text, const QColor &color)
{
    p.setFont(appFont(13, 500));
    p.setPen(Theme::textFor(color));
    p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, text);
}

} // namespace appsview
