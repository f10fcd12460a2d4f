// The conversation list's rows: the model that follows the inbox model in place, and the row delegate.
#include "feedback/inbox/FeedbackListViews.h"

#include "app/AppRouter.h"
#include "feedback/inbox/FeedbackText.h"
#include "ui/AppIconView.h"
#include "ui/Formatting.h"
#include "ui/IconImageCache.h"
#include "ui/StoreMarks.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/FilterPill.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/Popover.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/SelectionControls.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/ThemedLabel.h"

#include <QAbstractItemView>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextLayout>
#include <QToolTip>

namespace {

// sizeHint(), paint() and helpEvent() all build on these paddings, so a change here moves the
// reserved height, the drawing and the tooltip area together. kIndent is the room of the unread
// dot. paint() writes the same 13 out for the icon, so change both or the icon and the text below
// it no longer line up.
constexpr int kRowPadH = 12;
constexpr int kRowPadV = 10;
constexpr int kIndent = 13;

QFont font(qreal size, int weight = 400)
{
    return appFont(size, weight);
}

// Leaves its own pen, brush and font on the painter. paint() sets font and pen again before it
// draws the meta text.
void paintTag(QPainter &p, const QRectF &r, const QString &text, bool strong)
{
    QPen pen(strong ? [] { QColor c = Theme::textPrimary(); c.setAlphaF(0.35); return c; }() : Theme::hairline());
    pen.setWidthF(1);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Half a pixel inwards, so that the 1 px pen lies inside the rectangle instead of straddling
    // its edge.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.setFont(appFont(10.5, 500));
    p.setPen(strong ? Theme::textPrimary() : Theme::textSecondary());
    p.drawText(r, Qt::AlignCenter, text);
}

// Measures with the font paintTag() draws with; the two must change together. The 12 leaves 6 px
// on either side of the centred text.
QSizeF tagSize(const QString &text)
{
    const QFontMetricsF fm(appFont(10.5, 500));
    return {fm.horizontalAdvance(text) + 12, fm.height() + 3};
}

// Height of the preview, two lines at most. It measures at weight 500, the weight of an unread
// row, whatever the row's state, so that reading a conversation does not change its row's height.
// With a line spacing of 16, a text that wraps to 48 px is cut to 32.
int previewHeight(const QString &preview, int width)
{
    const QFontMetrics fm(appFont(13, 500));
    const QString shown = preview.isEmpty() ? QStringLiteral("No text") : preview;
    const int full = fm.boundingRect(QRect(0, 0, std::max(width, 10), 10000), Qt::TextWordWrap, shown).height();
    return std::min(full, fm.lineSpacing() * 2);
}

} // namespace

// ---- model --------------------------------------------------------------------------------------

FeedbackThreadListModel::FeedbackThreadListModel(FeedbackInboxViewModel &model, QObject *parent)
    : QAbstractListModel(parent), m_model(model)
{
    // A copy of the inbox's rows, not a view into them: sync() needs the old state to find out
    // what changed, and the views must not see new rows before the matching signals.
    m_rows = model.threads();
    m_active = model.selectedID();
    connect(&model, &FeedbackInboxViewModel::threadsChanged, this, &FeedbackThreadListModel::sync);
    connect(&model, &FeedbackInboxViewModel::selectionChanged, this, &FeedbackThreadListModel::syncActive);
}

// A flat list: a valid parent is a row, and rows have no children.
int FeedbackThreadListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant FeedbackThreadListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const FeedbackThreadRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QString(row.endUser.label + QStringLiteral(", ") + (row.preview.isEmpty() ? QStringLiteral("No text") : row.preview));
    case Qt::AccessibleTextRole: {
        // Everything the row draws, in reading order: sender, preview, app, age, the device and
        // category line, and its tag.
        FeedbackThreadRow device = row;
        // metaText() starts with the sender, who is already the first part here. Clearing the
        // label in a copy keeps the name from being read twice.
        device.endUser.label.clear();
        QStringList parts{row.endUser.label, row.preview.isEmpty() ? QStringLiteral("No text") : QString(row.preview).replace(u'\n', u' '),
                          row.app.name, feedbackShortTimeText(row.lastMessageAt, m_now), FeedbackThreadRowDelegate::metaText(device)};
        if (const auto tag = FeedbackThreadRowDelegate::tag(row))
            parts << tag->first;
        // An age that did not parse or an app without a name leaves an empty part; without this
        // the text would hold two commas in a row.
        parts.removeAll(QString());
        return parts.join(QStringLiteral(", "));
    }
    case Qt::AccessibleDescriptionRole:
        return row.unread ? QStringLiteral("Unread") : QString();
    case ActiveRole:
        return m_active && *m_active == row.id;
    default:
        return {};
    }
}

// Caches (width, height) by row number, so that a size hint asked again at the same width costs no
// text layout. A fresh entry has width 0 and so counts as unmeasured. Another width measures the
// row again when it is next asked for, and m_previewLayouts counts those measurements.
int FeedbackThreadListModel::previewHeight(int row, int width) const
{
    if (m_previewHeights.size() != m_rows.size())
        m_previewHeights.resize(m_rows.size());
    std::pair<int, int> &known = m_previewHeights[row];
    if (known.first != width) {
        // The leading :: reaches the free function; the bare name would find this method.
        known = {width, ::previewHeight(m_rows.at(row).preview, width)};
        ++m_previewLayouts;
    }
    return known.second;
}

// Ages depend on the time, so all rows are reported as changed. The height cache stays, as no
// height depends on the time. An empty list has no last index to report.
void FeedbackThreadListModel::setNow(const QDateTime &now)
{
    m_now = now;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

// Follows the inbox with the smallest signals that fit. While the old ids still lead the new list
// in the same order, changed rows are updated in place and new ones appended, so the view keeps
// its state. Otherwise the model resets. From ids 5, 3 to 5, 3, 2 is one insert at row 2; to 7, 5,
// 3 is a reset. An empty old list counts as a prefix, too.
void FeedbackThreadListModel::sync()
{
    const QList<FeedbackThreadRow> &next = m_model.threads();
    const qsizetype old = m_rows.size();
    bool prefix = next.size() >= old;
    for (qsizetype i = 0; prefix && i < old; ++i)
        prefix = next.at(i).id == m_rows.at(i).id;
    if (prefix) {
        int first = -1;
        int last = -1;
        for (qsizetype i = 0; i < old; ++i)
            if (!(next.at(i) == m_rows.at(i))) {
                m_rows[i] = next.at(i);
                // The preview may have changed, so its height is measured anew. The cache can be
                // shorter than the rows, since it grows when a height is asked for.
                if (i < m_previewHeights.size())
                    m_previewHeights[i] = {};
                first = first < 0 ? int(i) : first;
                last = int(i);
            }
        // One signal spans the first to the last changed row; unchanged rows in between are merely
        // redrawn.
        if (first >= 0)
            emit dataChanged(index(first), index(last));
        if (next.size() > old) {
            // Going from 20 to 30 rows announces 20 to 29. The rows before them already equal the
            // new list, so the assignment between begin and end adds nothing but the announced
            // ones.
            beginInsertRows({}, int(old), int(next.size()) - 1);
            m_rows = next;
            endInsertRows();
        }
        return;
    }
    beginResetModel();
    m_rows = next;
    // The cache goes by row number, not by id, so after a reset its heights would belong to other
    // conversations.
    m_previewHeights.clear();
    endResetModel();
}

void FeedbackThreadListModel::syncActive()
{
    const std::optional<qint64> next = m_model.selectedID();
    if (next == m_active)
        return;
    const auto was = m_active;
    // Set before the signals, because a view answers them by asking data() for ActiveRole, which
    // reads m_active.
    m_active = next;
    // Redraws the row that lost the selection and the one that gained it. The selection is held as
    // an id, so rows that move need no correction, and a selected conversation outside the list
    // emits nothing.
    for (int i = 0; i < m_rows.size(); ++i)
        if ((was && m_rows.at(i).id == *was) || (next && m_rows.at(i).id == *next))
            emit dataChanged(index(i), index(i), {ActiveRole});
}

// ---- row delegate -------------------------------------------------------------------------------

QString FeedbackThreadRowDelegate::metaText(const FeedbackThreadRow &row)
{
    QStringList device;
    if (const auto platform = feedbackPlatformLabel(row.platform); platform && !platform->isEmpty())
        device << *platform;
    if (row.appVersion && !row.appVersion->isEmpty())
        device << *row.appVersion;
    QStringList parts;
    // Empty parts are left out so that no separator stands alone: sender "Ann", version 2.1, no
    // platform and no category give "Ann · 2.1 · Feedback".
    for (const QString &part : {row.endUser.label, device.join(u' '), feedbackCategoryLabel(row.category)})
        if (!part.isEmpty())
            parts << part;
    return parts.join(QStringLiteral(" \u00b7 "));
}

// Resolved wins over a pending reply. The flag is paintTag()'s `strong`.
std::optional<std::pair<QString, bool>> FeedbackThreadRowDelegate::tag(const FeedbackThreadRow &row)
{
    if (row.status == QLatin1String("resolved"))
        return std::make_pair(QStringLiteral("Resolved"), false);
    if (row.needsReply)
        return std::make_pair(QStringLiteral("Needs reply"), true);
    return std::nullopt;
}

QSize FeedbackThreadRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const FeedbackThreadListModel *>(index.model());
    // Before the view has given the item a width, 360 stands in.
    const int width = option.rect.width() > 0 ? option.rect.width() : 360;
    const int preview = model ? model->previewHeight(index.row(), width - 2 * kRowPadH - kIndent) : 34;
    // Repeats paint()'s steps down the row: padding, 16 for the first line, gap, preview, gap, 18
    // for the meta line, padding and 1 for the divider. That is 63 plus the preview, so 95 for a
    // preview of 32. A change to a line height in paint() has to be made here as well.
    return {width, kRowPadV + 16 + 4 + preview + 4 + 18 + kRowPadV + 1};
}

void FeedbackThreadRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const FeedbackThreadListModel *>(index.model());
    if (!model)
        return;
    const FeedbackThreadRow &row = model->rowAt(index.row());
    const bool active = index.data(FeedbackThreadListModel::ActiveRole).toBool();
    const bool hovering = option.state & QStyle::State_MouseOver;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The lowest pixel row is kept out of the fill, for the divider drawn just below r.
    const QRect r = option.rect.adjusted(0, 0, 0, -1);
    if (active) {
        p->fillRect(r, Theme::subtleFill());
    } else if (hovering) {
        QColor c = Theme::subtleFill();
        c.setAlphaF(0.5);
        p->fillRect(r, c);
    }
    p->fillRect(QRect(r.left(), r.bottom() + 1, r.width(), 1), Theme::hairline());

    const int left = r.left() + kRowPadH;
    const int right = r.right() - kRowPadH;
    int y = r.top() + kRowPadV;
    // Line 1: dot, icon, app name, age.
    if (row.unread) {
        p->setPen(Qt::NoPen);
        p->setBrush(Theme::textPrimary());
        p->drawEllipse(QRectF(left, y + 5, 6, 6));
    }
    const QRectF icon(left + 13, y, 16, 16);
    const auto url = AppIconView::iconURL(row.app.iconUrl);
    std::optional<QImage> image;
    if (url) {
        // Painting does not wait for an image: it takes what is in memory, asks for a missing one
        // and draws with the empty image for now.
        image = IconImageCache::shared().memoryImage(*url);
        if (!image)
            IconImageCache::shared().prefetch({url->toString()});
    }
    AppIconView::paintIcon(*p, icon, image, 4);
    const QString age = feedbackShortTimeText(row.lastMessageAt, model->now());
    const QFont small = tabularDigits(font(11));
    p->setFont(small);
    const QFontMetrics sfm(small);
    const int ageWidth = sfm.horizontalAdvance(age);
    p->setPen(Theme::textSecondary());
    p->drawText(QRect(right - ageWidth, y, ageWidth, 16), Qt::AlignRight | Qt::AlignVCenter, age);
    const int nameLeft = int(icon.right()) + 7;
    // The age is measured first and keeps its full width; the app name is elided into what is
    // left, never less than 0.
    const int nameWidth = std::max(0, right - ageWidth - 6 - nameLeft);
    p->setFont(font(11));
    p->drawText(QRect(nameLeft, y, nameWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(font(11)).elidedText(row.app.name, Qt::ElideRight, nameWidth));
    y += 16 + 4;

    // Line 2: preview.
    const int textLeft = left + kIndent;
    const int textWidth = right - textLeft;
    const int ph = previewHeight(row.preview, textWidth);
    const QRect previewRect(textLeft, y, textWidth, ph);
    if (row.preview.isEmpty()) {
        QFont italic = font(13, row.unread ? 500 : 400);
        italic.setItalic(true);
        p->setFont(italic);
        p->setPen(Theme::textSecondary());
        p->drawText(previewRect, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("No text"));
    } else {
        const QFont pf = font(13, row.unread ? 500 : 400);
        p->setFont(pf);
        QColor c = Theme::textPrimary();
        if (!row.unread)
            c.setAlphaF(0.85);
        p->setPen(c);
        // Two lines at most, the second cut with an ellipsis.
        const QFontMetrics fm(pf);
        QString text = row.preview;
        text.replace(u'\n', u' ');
        // The layout finds where the first line breaks at this width. What follows goes to the
        // second line in one piece, elided: if 38 of 60 characters fit, the other 22 are the rest.
        // Without a valid line the whole text counts as the first.
        const QString firstLine = [&] {
            QTextLayout layout(text, pf);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            line.setLineWidth(textWidth);
            layout.endLayout();
            return text.left(line.isValid() ? line.textLength() : text.size());
        }();
        const QString rest = text.mid(firstLine.size());
        p->drawText(QRect(textLeft, y, textWidth, fm.lineSpacing()), Qt::AlignLeft | Qt::AlignTop, firstLine);
        if (!rest.isEmpty())
            p->drawText(QRect(textLeft, y + fm.lineSpacing(), textWidth, fm.lineSpacing()), Qt::AlignLeft | Qt::AlignTop,
                        fm.elidedText(rest, Qt::ElideRight, textWidth));
    }
    y += ph + 4;

    // Line 3: meta and tag.
    const auto t = tag(row);
    // The tag is placed before the meta text, because its width decides where that text has to
    // end.
    int metaRight = right;
    if (t) {
        const QSizeF ts = tagSize(t->first);
        const QRectF tr(right - ts.width(), y + (18 - ts.height()) / 2, ts.width(), ts.height());
        paintTag(*p, tr, t->first, t->second);
        metaRight = int(tr.left()) - 4;
    }
    p->setFont(font(11));
    p->setPen(Theme::textSecondary());
    const int metaWidth = std::max(0, metaRight - textLeft);
    p->drawText(QRect(textLeft, y, metaWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(font(11)).elidedText(metaText(row), Qt::ElideRight, metaWidth));
    p->restore();
}

bool FeedbackThreadRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                          const QModelIndex &index)
{
    const auto *model = qobject_cast<const FeedbackThreadListModel *>(index.model());
    if (event->type() != QEvent::ToolTip || !model)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const FeedbackThreadRow &row = model->rowAt(index.row());
    // A fixed 60 px at the right end of the first line, where paint() puts the age, so even a
    // short age such as "7m" is easy to hit.
    const QRect timeArea(option.rect.right() - kRowPadH - 60, option.rect.top() + kRowPadV, 60, 16);
    const QString tip = timeArea.contains(event->pos()) ? feedbackDateTimeText(row.lastMessageAt) : QString();
    // Away from the age, or for a timestamp that does not parse, the tip is empty and one still
    // showing is taken down.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), tip.toHtmlEscaped(), view);
    return true;
}
