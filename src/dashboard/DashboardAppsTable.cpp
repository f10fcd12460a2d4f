/*
 * Shows the dashboard's apps as a frameless list with hand-painted rows. The model holds the apps
 * and starts loading their icons, the delegate paints from the app object instead of from roles,
 * and the view turns clicks and keyboard activation into appClicked with the app's id. The
 * delegate casts the index's model to DashboardAppsModel without a check, so no proxy model may
 * sit between them. paint and storeMarkRect work out the same geometry separately and have to be
 * changed together.
 */
#include "dashboard/DashboardAppsTable.h"

#include "ui/AppIconView.h"
#include "ui/Countries.h"
#include "ui/Formatting.h"
#include "ui/IconImageCache.h"
#include "ui/StoreMarks.h"
#include "ui/StorePlatform.h"
#include "ui/Theme.h"
#include "ui/charts/WebSparkline.h"
#include "ui/controls/KitPaint.h"
#include "ui/table/RowActivation.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

using namespace dashboardrules;

void DashboardAppsModel::setApps(QList<DashboardApp> apps)
{
    beginResetModel();
    m_apps = std::move(apps);
    endResetModel();
    QStringList icons;
    for (const DashboardApp &app : std::as_const(m_apps))
        if (app.iconUrl)
            icons.append(*app.iconUrl);
    // paint only looks in the memory cache, so the icons have to be requested here; the view
    // repaints when they arrive.
    IconImageCache::shared().prefetch(icons);
}

int DashboardAppsModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a row has no children.
    return parent.isValid() ? 0 : int(m_apps.size());
}

QVariant DashboardAppsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_apps.size())
        return {};
    const DashboardApp &app = m_apps.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return app.name;
    case AppIdRole:
        return app.id;
    default:
        return {};
    }
}

QString DashboardRowDelegate::keywordsText(const DashboardApp &app)
{
    return QStringLiteral("\u00B7 ") + groupedInteger(app.keywordsCount) + QStringLiteral(" kw");
}

// Gives impressions, top 10, top 50 and visibility change, in reading order. storeMarkRect uses
// the length of this list to find the text column's edge, so adding a figure moves the store mark
// as well.
QList<DashboardRowDelegate::Figure> DashboardRowDelegate::figures(const DashboardApp &app)
{
    // An app that was never checked shows a dash for both rank counts, since a 0 would read as a
    // measured result.
    const bool never = app.lastCheckedAt.isNever();
    QList<Figure> out;
    out.append({compactOrDash(app.impressions), Theme::textPrimary()});
    out.append({never ? QStringLiteral("-") : compactNumber(double(app.inTop10), false),
                !never && app.inTop10 > 0 ? Theme::positiveGreen() : Theme::textPrimary()});
    out.append({never ? QStringLiteral("-") : compactNumber(double(app.inTop50), false), Theme::textPrimary()});
    const SignedText vis = visibilityDeltaText(app.visibilityDelta);
    out.append({vis.text, vis.sign > 0 ? Theme::positiveGreen() : vis.sign < 0 ? Theme::negativeRed() : Theme::textPrimary()});
    return out;
}

QSize DashboardRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The fixed height has to stay the same for every row: fitHeight multiplies it by the row
    // count, and the view assumes uniform sizes.
    return {option.rect.width(), rowHeight};
}

void DashboardRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = static_cast<const DashboardAppsModel *>(index.model());
    const DashboardApp &app = model->apps().at(index.row());
    const QRectF r(option.rect);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    if (option.state & QStyle::State_MouseOver)
        p->fillRect(r, Theme::opacity(Theme::subtleFill(), 0.5));
    // Drawn at the top of every row but the first, so the lines fall only between rows.
    if (index.row() > 0)
        p->fillRect(QRectF(r.left(), r.top(), r.width(), 1), Theme::hairline());

    const QRectF inner = r.adjusted(16, 12, -16, -12);
    // Icon.
    std::optional<QImage> image;
    if (auto url = AppIconView::iconURL(app.iconUrl)) {
        image = IconImageCache::shared().memoryImage(*url);  // loaded when the rows are set
    }
    AppIconView::paintIcon(*p, QRectF(inner.left(), inner.center().y() - 22, 44, 44), image, 10);

    // Trailing cells, right to left: chevron, the four figures, the sparkline.
    qreal x = inner.right() - 12;
    // x is the left edge of the last thing placed. From here it moves leftwards, and where it
    // stops decides how much room the title block gets.
    kit::paintSymbol(*p, QStringLiteral("chevron.right"), Theme::opacity(Theme::textSecondary(), 0.5),
                     QRectF(x, inner.top(), 12, inner.height()), 12);
    x -= 2 + 14;
    const QList<Figure> figs = figures(app);
    p->setFont(tabularDigits(appFont(13, 600)));
    // Runs from last to first because the cells are laid out from the right; on screen they still
    // read in the order figures returns.
    for (qsizetype i = figs.size() - 1; i >= 0; --i) {
        x -= figureWidth;
        p->setPen(Theme::textFor(figs.at(i).color));
        p->drawText(QRectF(x, inner.top(), figureWidth, inner.height()), Qt::AlignCenter, figs.at(i).text);
        // This gap also follows the leftmost figure, so the sparkline ends 14 + 8 = 22 pixels
        // before it.
        x -= 14;
    }
    x -= 8 + sparkWidth;
    const QList<double> values = sparklineValues(app);
    const QRectF spark(x, inner.center().y() - 13, sparkWidth, 26);
    // A line needs two points; with fewer a dash takes its place and the column keeps its width.
    if (values.size() >= 2) {
        // The path is built for a box at the origin and then shifted to its place in the row.
        const QPainterPath path = WebSparkline::linePath(values, false, spark.size(), sparklineMinimumSpan(app)).translated(spark.topLeft());
        p->setPen(QPen(Theme::color(WebSparkline::trendRole(values, true)), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->setBrush(Qt::NoBrush);
        p->drawPath(path);
    } else {
        p->setFont(appFont(11));
        p->setPen(Theme::textTertiary());
        p->drawText(spark, Qt::AlignCenter, QStringLiteral("-"));
    }
    const qreal textLeft = inner.left() + 44 + 14;
    const qreal textRight = x - 14;
    // In a narrow row the trailing cells can pass the icon; the width then stays at 0 instead of
    // going negative.
    const qreal textWidth = std::max<qreal>(0, textRight - textLeft);

    // Title block.
    p->setFont(kit::trackedFont(14, 500, -0.1));
    p->setPen(Theme::textPrimary());
    // Centres a block of a 19 pixel title, a 2 pixel gap and a 16 pixel second line: 37 in all, so
    // it starts 18.5 above the middle. The second line begins 19 + 2 = 21 below the top.
    const qreal top = inner.center().y() - (19 + 2 + 16) / 2.0;
    p->drawText(QRectF(textLeft, top, textWidth, 19), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(p->font()).elidedText(app.name, Qt::ElideRight, textWidth));
    const qreal subTop = top + 21;
    p->setFont(appFont(12));
    qreal sx = textLeft;
    // Draws one piece of the second line and moves sx past it plus a gap of 6. A piece that would
    // start beyond the column is left out, and one that starts inside it is limited to the room
    // left.
    const auto drawPiece = [&](const QString &text, const QColor &color, bool flag) {
        const qreal w = flag ? flagTextAdvance(p->font(), text) : QFontMetricsF(p->font()).horizontalAdvance(text);
        if (sx >= textRight)
            return;
        p->setPen(Theme::textFor(color));
        const QRectF box(sx, subTop, std::min(w + 1, textRight - sx), 16);
        if (flag)
            drawFlagText(*p, box, text);
        else
            p->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
        sx += w + 6;
    };
    drawPiece(flagEmoji(app.country) + QLatin1Char(' ') + app.country.toUpper(), Theme::textPrimary(), true);
    const StorePlatform platform = app.platform.value_or(StorePlatform::ios);
    // Without room for the mark sx stays where the storefront left it, and the next piece follows
    // directly.
    if (const auto mark = storeMarkRect(r, app)) {
        StoreIcon::paintMark(*p, *mark, platform, Theme::textSecondary());
        sx = mark->right() + 6;
    }
    drawPiece(keywordsText(app), Theme::textSecondary(), false);
    if (app.syncedAt && !app.syncedAt->trimmed().isEmpty())
        drawPiece(QStringLiteral("\u00B7 ") + syncTimeLabel(*app.syncedAt), Theme::textTertiary(), false);
    p->restore();
}

std::optional<QRectF> DashboardRowDelegate::storeMarkRect(const QRectF &row, const DashboardApp &app)
{
    // The same walk as paint: the text column runs from the icon to the sparkline, and the mark
    // follows the storefront on the second line.
    const QRectF inner = row.adjusted(16, 12, -16, -12);
    // Must equal the distance paint walks from the right edge to the sparkline. With four figures
    // it is 92 + 4 * figureWidth + sparkWidth.
    const qreal trailing = 12 + 2 + 14 + qreal(figures(app).size()) * (figureWidth + 14) + 8 + sparkWidth;
    const qreal textLeft = inner.left() + 44 + 14;
    const qreal textRight = inner.right() - trailing - 14;
    const qreal subTop = inner.center().y() - (19 + 2 + 16) / 2.0 + 21;
    const QString storefront = flagEmoji(app.country) + QLatin1Char(' ') + app.country.toUpper();
    // Has to use the same font as paint's second line, or the mark would drift from the end of the
    // storefront text.
    const qreal storefrontWidth = flagTextAdvance(appFont(12), storefront);
    if (textLeft >= textRight)
        return std::nullopt;
    const qreal x = textLeft + storefrontWidth + 6;
    // The mark is shown whole or not at all: its 11 pixels must end before the text column does.
    if (x + 11 >= textRight)
        return std::nullopt;
    // The offset of 2.5 centres an 11 pixel mark in the 16 pixel line.
    return QRectF(x, subTop + 2.5, 11, 11);
}

bool DashboardRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        const auto *model = static_cast<const DashboardAppsModel *>(index.model());
        const DashboardApp &app = model->apps().at(index.row());
        const auto mark = storeMarkRect(QRectF(option.rect), app);
        // The margin of 3 pixels on each side makes the hover target 17 by 17 instead of 11 by 11.
        if (mark && mark->adjusted(-3, -3, 3, 3).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), displayName(app.platform.value_or(StorePlatform::ios)), view);
            return true;
        }
        // Elsewhere in the row a tooltip still showing from the mark is taken down, and returning
        // true keeps the base class from handling the event.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

DashboardAppsView::DashboardAppsView(QWidget *parent) : QListView(parent)
{
    setFrameShape(QFrame::NoFrame);
    // No scroll bars are needed because fitHeight makes the list as tall as its rows.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setMouseTracking(true);
    // Lets the view measure one row and reuse the size, which holds because sizeHint does not look
    // at the index.
    setUniformItemSizes(true);
    setAttribute(Qt::WA_Hover);
    // The rows are painted on the viewport, so it needs hover events of its own.
    viewport()->setAttribute(Qt::WA_Hover);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Your apps"));
    // Icons arrive after the first paint.
    connect(&IconImageCache::shared(), &IconImageCache::loadFinished, viewport(), [this] { viewport()->update(); });
    // Return and a screen reader's press open the app as a click does.
    rowactivation::install(this, [this](const QModelIndex &index) { emit appClicked(index.data(DashboardAppsModel::AppIdRole).toLongLong()); });
}

void DashboardAppsView::fitHeight()
{
    const int rows = model() ? model()->rowCount() : 0;
    // Uses the row count at the time of the call, so it has to be called again after setApps
    // changes the number of apps. An empty list or a missing model gives a height of 1.
    setFixedHeight(std::max(1, rows * DashboardRowDelegate::rowHeight));
}

void DashboardAppsView::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // The row under the pointer at release is the one opened; a release below the last row gives
    // an invalid index and does nothing.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        emit appClicked(index.data(DashboardAppsModel::AppIdRole).toLongLong());
}

void DashboardAppsView::leaveEvent(QEvent *event)
{
    QListView::leaveEvent(event);
    // Repaints so that the row last under the pointer loses its hover fill.
    viewport()->update();
}

#include "moc_DashboardAppsTable.cpp"
