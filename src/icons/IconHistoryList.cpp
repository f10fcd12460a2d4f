/*
 * Shows the generation history as painted cards, with no child widget per row. The delegate draws
 * a card and also finds what was clicked on it, so paint(), editorEvent() and sizeHint() must
 * agree on one geometry, built from columns(), thumbRects() and saveButtonRect(). Clicks leave as
 * the signals selectRequested and saveRequested. The view makes itself as tall as its rows and
 * does not scroll. The delegate casts the model straight to HistoryListModel, so a proxy model
 * cannot be put in between.
 */
#include "icons/IconHistoryList.h"

#include "icons/IconGeneratorView.h"
#include "ui/ImageLoader.h"
#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

void HistoryListModel::setHistory(QList<IconGeneration> history)
{
    // An unchanged history skips the reset, which would make the view drop its layout and build it
    // again.
    if (history == m_history)
        return;
    beginResetModel();
    m_history = std::move(history);
    endResetModel();
}

int HistoryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_history.size());
}

QVariant HistoryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_history.size())
        return {};
    const IconGeneration &g = m_history.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return g.appName.value_or(QStringLiteral("-"));
    if (role == Qt::UserRole)
        return QVariant::fromValue(index.row());
    return {};
}

HistoryCardDelegate::HistoryCardDelegate(QListView *view) : QStyledItemDelegate(view), m_view(view)
{
    // paint() requests images that are not in memory and draws a placeholder; this repaint lets it
    // pick them up once loaded. With the viewport as context, the connection ends when the
    // viewport is destroyed.
    connect(&ImageLoader::shared(), &ImageLoader::imageLoaded, view->viewport(), [view] { view->viewport()->update(); });
}

// n columns need n × 128 + (n − 1) × spacing inside the padding; adding one spacing to both sides
// gives the division used here. The cast rounds down, and the minimum of 1 keeps callers from
// dividing by zero.
int HistoryCardDelegate::columns(qreal width) const
{
    // Adaptive columns of at least 128 points.
    return std::max(1, int((width - 2 * padding + spacing) / (128 + spacing)));
}

QList<QRectF> HistoryCardDelegate::thumbRects(const QRectF &rect, int imageCount) const
{
    QList<QRectF> out;
    const int cols = columns(rect.width());
    // The columns share the inner width, up to 180 each, and the thumbnail is centred in its cell,
    // shrinking if the cell is narrower. With 2 columns, image 4 lands in row 2, column 0.
    const qreal cell = std::min<qreal>(180, (rect.width() - 2 * padding - (cols - 1) * spacing) / cols);
    for (int i = 0; i < imageCount; ++i) {
        const int row = i / cols;
        const int col = i % cols;
        const qreal x = rect.left() + padding + col * (cell + spacing) + (cell - std::min(thumb, cell)) / 2;
        const qreal y = rect.top() + headerHeight + row * (thumb + spacing);
        out.append(QRectF(x, y, std::min(thumb, cell), std::min(thumb, cell)));
    }
    return out;
}

QRectF HistoryCardDelegate::saveButtonRect(const QRectF &t)
{
    // A 24-point square, 8 points in from the corner: a thumbnail whose right edge is at 140 has
    // its button from 108 to 132.
    return QRectF(t.right() - 8 - 24, t.bottom() - 8 - 24, 24, 24);
}

QSize HistoryCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const auto *model = static_cast<const HistoryListModel *>(index.model());
    const IconGeneration &g = model->history().at(index.row());
    const qreal width = m_view->viewport()->width();
    qreal height = headerHeight;
    if (!g.images.isEmpty()) {
        // Rounds up to whole rows: 5 images in 2 columns give (5 + 2 − 1) / 2 = 3.
        const int rows = (int(g.images.size()) + columns(width) - 1) / columns(width);
        height += rows * thumb + (rows - 1) * spacing + padding;
    }
    return QSize(int(width), int(height + gap));
}

void HistoryCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = static_cast<const HistoryListModel *>(index.model());
    const IconGeneration &g = model->history().at(index.row());
    const QRectF card = QRectF(option.rect).adjusted(0, 0, 0, -gap);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    p->setPen(Qt::NoPen);
    p->setBrush(Theme::subtleFill());
    p->drawRoundedRect(card, 12, 12);

    const QRectF header(card.left() + padding, card.top(), card.width() - 2 * padding, headerHeight);
    p->setFont(appFont(13, 500));
    p->setPen(Theme::textPrimary());
    const QString name = g.appName && !g.appName->isEmpty() ? *g.appName : QStringLiteral("-");
    const QFontMetricsF nameMetrics(p->font());
    const QString elided = nameMetrics.elidedText(name, Qt::ElideRight, header.width() * 0.5);
    p->drawText(header, Qt::AlignLeft | Qt::AlignVCenter, elided);
    if (g.style && !g.style->isEmpty()) {
        p->setFont(appFont(12));
        p->setPen(Theme::textSecondary());
        // The offset uses nameMetrics, taken before the switch to the smaller font, because the
        // name was drawn in the larger one.
        p->drawText(header.adjusted(nameMetrics.horizontalAdvance(elided) + 8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    iconStyleLabel(*g.style));
    }
    kit::paintSymbol(*p, QStringLiteral("chevron.right"), Theme::textSecondary(),
                     QRectF(header.right() - 14, header.top(), 14, header.height()), 12);
    const QSizeF chip = iconStatusChipSize(g.status);
    // The 22 points leave room for the 14-point chevron and a gap of 8.
    paintIconStatusChip(*p, QRectF(header.right() - 22 - chip.width(), header.center().y() - chip.height() / 2, chip.width(),
                               chip.height()), g.status);

    const QList<QRectF> thumbs = thumbRects(card, int(g.images.size()));
    for (int i = 0; i < thumbs.size(); ++i) {
        const QRectF t = thumbs.at(i);
        QPainterPath clip;
        clip.addRoundedRect(t, 18, 18);
        std::optional<QImage> image;
        if (auto url = ImageLoader::fetchableURL(g.images.at(i))) {
            image = ImageLoader::shared().memoryImage(*url);
            if (!image)
                ImageLoader::shared().request(*url);
        }
        if (image) {
            // The clip is undone before the outline and the save button are drawn.
            p->save();
            p->setClipPath(clip);
            p->drawImage(t, *image);
            p->restore();
        } else {
            p->fillPath(clip, Theme::opacity(Theme::textTertiary(), 0.12));
        }
        kit::strokeInside(*p, t, 18, Theme::hairline(), 1);
        const QRectF s = saveButtonRect(t);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(0, 0, 0, 128));
        p->drawEllipse(s);
        kit::paintSymbol(*p, QStringLiteral("arrow.down"), Qt::white, s, 13);
    }
    p->restore();
}

bool HistoryCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    const auto *history = static_cast<const HistoryListModel *>(model);
    if (index.row() >= history->history().size())
        return false;
    const IconGeneration &g = history->history().at(index.row());
    const QRectF card = QRectF(option.rect).adjusted(0, 0, 0, -gap);
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const QPointF pos = mouse->position();
        // Positions are recomputed from the same card rectangle paint() uses. A click on a
        // thumbnail outside its save button does nothing here.
        const QList<QRectF> thumbs = thumbRects(card, int(g.images.size()));
        for (int i = 0; i < thumbs.size(); ++i)
            if (saveButtonRect(thumbs.at(i)).contains(pos)) {
                emit saveRequested(g.images.at(i));
                return true;
            }
        if (QRectF(card.left(), card.top(), card.width(), headerHeight).contains(pos)) {
            emit selectRequested(g);
            return true;
        }
    } else if (event->type() == QEvent::ContextMenu) {
        auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        const QList<QRectF> thumbs = thumbRects(card, int(g.images.size()));
        for (int i = 0; i < thumbs.size(); ++i)
            if (thumbs.at(i).contains(menuEvent->pos())) {
                // The address is copied because popup() returns at once and the history may be
                // replaced while the menu is open.
                const QString url = g.images.at(i);
                auto *menu = new QMenu(m_view);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->addAction(QStringLiteral("Save Image\u2026"), this, [this, url] { emit saveRequested(url); });
                menu->popup(menuEvent->globalPos());
                return true;
            }
    }
    return false;
}

HistoryListView::HistoryListView(QWidget *parent) : QListView(parent)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setMouseTracking(true);
    // Row heights depend on the number of images; uniform sizes would give every row the height of
    // the first.
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setAccessibleName(QStringLiteral("History"));
}

void HistoryListView::fitHeight()
{
    // Needs a model to be set. An empty history still gets a height of 1.
    int h = 0;
    for (int r = 0; r < model()->rowCount(); ++r)
        h += sizeHintForIndex(model()->index(r, 0)).height();
    setFixedHeight(std::max(h, 1));
}

void HistoryListView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The delegate derives the card from this rectangle, which is in viewport coordinates like the
    // event's position.
    option.rect = visualRect(index);
    itemDelegateForIndex(index)->editorEvent(event, model(), option, index);
}

void HistoryListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // A new width can change the column count and so the row heights. fitHeight() may cause one
    // more resize, but at the same width it arrives at the same height and the chain ends.
    doItemsLayout();
    fitHeight();
}

#include "moc_IconHistoryList.cpp"
