// The Live page's three lists: the rejected and trimmed events, the journeys of "Installs right
// now" and "Latest events", each a model with its delegate and its card.
#include "analytics/users/LiveCards.h"

#include "analytics/data/AnalyticsFormat.h"
#include "analytics/users/LiveCardParts.h"
#include "analytics/users/LivePainting.h"

#include "platform/MotionPreference.h"
#include "ui/Formatting.h"
#include "ui/PlainToolTip.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PlainButton.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/table/RowActivation.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSet>
#include <QTextDocument>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QFont liveMonoFont(qreal size, int weight = 400)
{
    return monospacedFont(size, weight);
}

// Taken by value because replace() edits the string in place, so the caller's text stays as it
// was. Each T and Z is replaced, not just the separators: "T10:20:30Z" becomes " 10:20:30 UTC".
// Text without either letter comes back unchanged.
QString liveTooltipTime(QString iso)
{
    return iso.replace(QLatin1Char('T'), QLatin1Char(' ')).replace(QLatin1Char('Z'), QStringLiteral(" UTC"));
}

// Ages shown in the lists repaint on the shared tick.
void repaintOnTick(QAbstractItemView *view)
{
    // The update goes to the viewport, since an item view draws its rows there and not on its own
    // surface.
    new LiveTickRepaint(view, [view] { view->viewport()->update(); });
}

// ---- rejections ----

enum LiveRoles { liveRowRole = Qt::UserRole + 1 };

} // namespace

namespace {

QWidget *liveEmptyLine(const QString &text, QWidget *parent)
{
    auto *label = new ThemedLabel(text, appFont(13), Theme::Role::textSecondary, 1.0, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(16, 32, 16, 32);
    return label;
}

// ---- rejections ----

class RejectionsDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace

// The delegate casts index.model() to this class and reads rows directly, so the model has to sit
// on the view itself. A proxy model in between would break both the cast and the row numbers.
class LiveRejectionsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // Everything a row shows apart from its age is worked out once, when the list arrives, so that
    // measuring and painting only read it. The age is left out because it changes while the row
    // stays the same.
    struct Row {
        LiveRejection rejection;
        QString id;
        LiveMath::ReasonText reason;
        QString position;
    };
    QList<Row> rows;
    void setRejections(const QList<LiveRejection> &list)
    {
        beginResetModel();
        rows.clear();
        // The ids are made for the whole list in one call and matched to the rejections by
        // position, so the result must hold one id for each entry, in the same order.
        const QStringList ids = LiveMath::rejectionIDs(list);
        for (qsizetype i = 0; i < list.size(); ++i)
            rows.append(Row{list[i], ids[i], LiveMath::reasonText(list[i]), LiveMath::batchPosition(list[i])});
        endResetModel();
    }
    // A list model has to report no children under a valid index; otherwise a view could take the
    // rows for a tree.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const Row &r = rows[index.row()];
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return QString(r.reason.title + QStringLiteral(": ") + r.reason.detail);
        if (role == liveRowRole)
            return r.id;
        return {};
    }
};

namespace {

// The wrapped detail decides the height, so it depends on the width given. The insets are the ones
// paint() uses: 16 at the left, 18 for the icon, 12 as a gap and 16 at the right. A width of 480
// leaves 418 for the text, and a very narrow one still counts as 80. Change these numbers here and
// in paint() together.
QSize RejectionsDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = static_cast<const LiveRejectionsModel *>(index.model());
    const auto &row = model->rows[index.row()];
    const int textWidth = std::max(80, option.rect.width() - 16 - 18 - 12 - 16);
    const QFontMetrics title(appFont(13, 500)), detail(appFont(12));
    // The 10000 is only a height that does not get in the way: the width alone decides where the
    // text wraps, and the returned rectangle gives the height it needs.
    const QRect wrapped = detail.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, row.reason.detail);
    return QSize(option.rect.width(), 10 + title.height() + 3 + wrapped.height() + 10 + 1);
}

void RejectionsDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = static_cast<const LiveRejectionsModel *>(index.model());
    const auto &row = model->rows[index.row()];
    const QRect r = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QPixmap icon = symbolPixmap(row.reason.eventDropped ? QStringLiteral("nosign") : QStringLiteral("scissors"), Theme::textSecondary(), 14,
                                      p->device()->devicePixelRatioF());
    // The pixmap is made at the device's pixel ratio, so its own rectangle is the source and the
    // 14 by 14 rectangle the target. This keeps the icon sharp on a scaled screen.
    p->drawPixmap(QRectF(r.left() + 16 + 2, r.top() + 11, 14, 14), icon, QRectF(icon.rect()));
    const int textLeft = r.left() + 16 + 18 + 12;
    const int textWidth = r.right() - 16 - textLeft;
    const QFont titleFont = appFont(13, 500), monoFont = liveMonoFont(12), small = appFont(12);
    const QFontMetrics tm(titleFont), mm(monoFont), sm(small);
    const int baseline = r.top() + 10 + tm.ascent();
    // From here x is the pen position along the first line. Each piece drawn moves it on by its
    // own width plus 8, so a missing event name leaves no hole before the batch position.
    int x = textLeft;
    p->setFont(titleFont);
    p->setPen(Theme::textPrimary());
    p->drawText(x, baseline, row.reason.title);
    x += tm.horizontalAdvance(row.reason.title) + 8;
    if (row.rejection.name) {
        p->setFont(monoFont);
        // The name may take a third of the text width but is given at least 40, so a long one
        // cannot push the position and the age far along the line. With 417 to share, it is cut at
        // 139.
        const QString name = mm.elidedText(*row.rejection.name, Qt::ElideRight, std::max(40, textWidth / 3));
        p->drawText(x, baseline, name);
        x += mm.horizontalAdvance(name) + 8;
    }
    p->setFont(small);
    p->setPen(Theme::textSecondary());
    const QString position = row.position + QStringLiteral(" \u00b7");
    p->drawText(x, baseline, position);
    x += sm.horizontalAdvance(position) + 8;
    // The age is worked out at each paint and not stored in the row. That is why the list needs
    // the repaint on the shared tick although its model has not changed.
    p->drawText(x, baseline, analyticsShortRelativeTime(row.rejection.at, livepaint::nowFor(qobject_cast<const QWidget *>(option.widget))));
    const int detailTop = r.top() + 10 + tm.height() + 3;
    p->drawText(QRect(textLeft, detailTop, textWidth, r.bottom() - detailTop), Qt::TextWordWrap, row.reason.detail);
    // The last row gets no hairline, so the list does not end in a line right above the card's own
    // edge.
    if (index.row() + 1 < model->rowCount())
        p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Theme::hairline());
    p->restore();
}

// The header of the rejections box: the whole line opens and closes the list ("Why", "Hide").
// The card paints the line; the button takes the click, the keys and a screen reader's press,
// and paints its focus.
class RejectionsToggle final : public PlainButton {
public:
    explicit RejectionsToggle(QWidget *parent) : PlainButton(parent)
    {
        kit::setAccessibleRole(this, QAccessible::Button);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The ring is inset by one pixel, so its radius is one less than the card's and its
        // corners run parallel to the card's. Nothing else is painted here, which lets the header
        // drawn by the card show through.
        paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), kLiveCardRadius - 1);
    }
};

} // namespace

LiveRejectionsCard::LiveRejectionsCard(QWidget *parent)
    : QWidget(parent), m_model(new LiveRejectionsModel(this)), m_list(new LiveListView(this)), m_toggle(new RejectionsToggle(this))
{
    m_list->setModel(m_model);
    m_list->setItemDelegate(new RejectionsDelegate(m_list));
    m_list->setHeightMode(LiveListHeight::capped(320));
    // The card starts closed. setOpen() and setOpenProgress() alone show the list again, so its
    // visibility follows the progress of the unfolding.
    m_list->hide();
    repaintOnTick(m_list);
    // Only the header strip is repainted on the tick, because the age after "latest" is the one
    // thing there that moves with time. The rows have their own tick above.
    new LiveTickRepaint(this, [this] { update(0, 0, width(), kHeaderHeight); });
    connect(m_toggle, &QAbstractButton::clicked, this, [this] { setOpen(!m_open); });
    // With a fixed vertical policy the layout takes the height from sizeHint() as it is. Each
    // change of the open progress must therefore call updateGeometry(), or the card would keep its
    // old height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Rejected events"));
    setAccessibleDescription(QStringLiteral("collapsed"));
    nameToggle();
}

// Reads m_open and both counts, so it has to run after any of them changes. With 3 rejected, 2
// trimmed and the list closed, the description reads "Rejected events: 3 rejected, 2 trimmed,
// collapsed"; a count of zero is left out.
void LiveRejectionsCard::nameToggle()
{
    // What the line says: "Why" or "Hide", and the counts it shows.
    m_toggle->setAccessibleName(m_open ? QStringLiteral("Hide") : QStringLiteral("Why"));
    QStringList counts;
    if (m_rejected > 0)
        counts << groupedInteger(m_rejected) + QStringLiteral(" rejected");
    if (m_trimmed > 0)
        counts << groupedInteger(m_trimmed) + QStringLiteral(" trimmed");
    m_toggle->setAccessibleDescription(QStringLiteral("Rejected events") + (counts.isEmpty() ? QString() : QStringLiteral(": ") + counts.join(QStringLiteral(", ")))
                                       + (m_open ? QStringLiteral(", expanded") : QStringLiteral(", collapsed")));
}

void LiveRejectionsCard::setRejections(const QList<LiveRejection> &rejections)
{
    // The header shows the age of the first entry as the latest one, so the list is expected
    // newest first.
    m_rejections = rejections;
    m_rejected = 0;
    m_trimmed = 0;
    for (const LiveRejection &r : rejections)
        (LiveMath::reasonText(r).eventDropped ? m_rejected : m_trimmed) += 1;
    m_model->setRejections(rejections);
    nameToggle();
    // An empty list hides the whole card. m_open is left alone, so the card comes back open or
    // closed as it was.
    setVisible(!rejections.isEmpty());
    updateGeometry();
    update();
}

void LiveRejectionsCard::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    setAccessibleDescription(open ? QStringLiteral("expanded") : QStringLiteral("collapsed"));
    nameToggle();
    // The list unfolds and folds over 0.15 s, easing out; at once with reduced motion.
    if (m_openAnimation)
        m_openAnimation->stop();
    // The new run starts from the progress reached so far, not from an end. Closing at 0.6 goes
    // from 0.6 to 0 without a jump, though it still takes the full duration.
    const qreal from = m_openProgress;
    const int duration = LiveMotion::reduced() ? 0 : kit::motionDuration(150);
    // Shown before the run starts, so the rows are there from the first frame. When folding, the
    // list goes away only once setOpenProgress() gets 0.
    m_list->setVisible(true);
    if (duration == 0 || !isVisible()) {
        setOpenProgress(open ? 1 : 0);
    } else {
        auto *animation = new QVariantAnimation(this);
        animation->setDuration(duration);
        animation->setEasingCurve(kit::easeOut());
        animation->setStartValue(from);
        animation->setEndValue(open ? 1.0 : 0.0);
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setOpenProgress(v.toReal()); });
        m_openAnimation = animation;
        // The animation deletes itself when it stops, whether it ran out or was stopped by the
        // next call. The test of m_openAnimation further up relies on the member turning null once
        // the object is gone.
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    update();
}

// One step of the unfolding, also used for the jump without animation. updateGeometry() makes the
// layout ask sizeHint() again, and the resize that follows places the list and the toggle.
void LiveRejectionsCard::setOpenProgress(qreal progress)
{
    m_openProgress = progress;
    m_list->setVisible(progress > 0);
    updateGeometry();
    update();
}

// Height of the card when fully open: the header, a line of 1 and the rows up to 320. The rows are
// measured through the delegate because their text wraps with the width; before the first layout
// 480 stands in for it. Adding stops once the sum passes 320, so a long list costs no more than
// the rows that fit.
int LiveRejectionsCard::openHeight() const
{
    const int w = width() > 0 ? width() : 480;
    int content = 0;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, w, 0);
        content += m_list->itemDelegate()->sizeHint(option, m_model->index(r, 0)).height();
        if (content > 320)
            break;
    }
    return kHeaderHeight + 1 + std::min(content, 320);
}

QSize LiveRejectionsCard::sizeHint() const
{
    if (m_openProgress <= 0)
        return QSize(480, kHeaderHeight);
    // The part below the header grows in step with the progress. If it is 240 high when open, a
    // progress of 0.5 gives the header plus 120.
    return QSize(480, kHeaderHeight + int(std::round(m_openProgress * (openHeight() - kHeaderHeight))));
}

void LiveRejectionsCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The list keeps its full height while it unfolds; the card's edge uncovers it.
    m_list->setGeometry(1, kHeaderHeight + 1, width() - 2, std::max(0, openHeight() - kHeaderHeight - 2));
    m_toggle->setGeometry(0, 0, width(), kHeaderHeight);
    // A new width wraps the details differently and so changes the open height. A change in height
    // alone must not ask for a new layout, since each step of the unfolding is such a change and
    // would set off another.
    if (event->oldSize().width() != width())
        updateGeometry();
}

void LiveRejectionsCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintLiveCardShape(p, QRectF(rect()), Theme::opacity(Theme::negativeRed(), 0.04), Theme::opacity(Theme::negativeRed(), 0.3));
    const QFont font = appFont(13), small = appFont(12);
    const QFontMetrics fm(font), sm(small);
    const int mid = kHeaderHeight / 2;
    int x = 16;
    // Draws one icon with its text and moves x past both: 14 for the icon, 6 between, the text's
    // width and 16 before the next piece. A count of zero is not drawn and leaves no gap, so the
    // "latest" text moves left.
    auto label = [&](const QString &symbol, const QString &text, const QColor &color) {
        const QPixmap icon = symbolPixmap(symbol, color, 14, devicePixelRatioF());
        p.drawPixmap(QRectF(x, mid - 7, 14, 14), icon, QRectF(icon.rect()));
        p.setFont(font);
        p.setPen(Theme::textFor(color));
        p.drawText(QPointF(x + 20, mid + fm.ascent() / 2.0 - 1), text);
        x += 20 + fm.horizontalAdvance(text) + 16;
    };
    if (m_rejected > 0)
        label(QStringLiteral("nosign"), groupedInteger(m_rejected) + QStringLiteral(" rejected"), Theme::negativeRed());
    if (m_trimmed > 0)
        label(QStringLiteral("scissors"), groupedInteger(m_trimmed) + QStringLiteral(" trimmed"), Theme::textSecondary());
    p.setFont(small);
    p.setPen(Theme::textSecondary());
    if (!m_rejections.isEmpty())
        p.drawText(QPointF(x, mid + sm.ascent() / 2.0 - 1),
                   QStringLiteral("latest ") + analyticsShortRelativeTime(m_rejections.first().at, livepaint::nowFor(this)));
    const QString why = m_open ? QStringLiteral("Hide") : QStringLiteral("Why");
    const int chevronX = width() - 16 - 12;
    p.drawText(QPointF(chevronX - 4 - sm.horizontalAdvance(why), mid + sm.ascent() / 2.0 - 1), why);
    QPixmap chevron = symbolPixmap(QStringLiteral("chevron.down"), Theme::textSecondary(), 12, devicePixelRatioF());
    if (m_open)
        chevron = chevron.transformed(QTransform().rotate(180));
    p.drawPixmap(QRectF(chevronX, mid - 6, 12, 12), chevron, QRectF(chevron.rect()));
    if (m_open)
        p.fillRect(QRectF(0, kHeaderHeight, width(), 1), Theme::opacity(Theme::negativeRed(), 0.2));
}

// ---- journeys ----

namespace {

// Positions are relative to the row's top left corner. The size hint, the painting and the hit
// test all take them from journeyGeometry(), so what is drawn and what can be clicked stay in the
// same place. installButton is null for a journey that has no row to open.
struct JourneyGeometry {
    QRect installButton;
    QList<QRectF> chips;
    int height = 0;
};

// Lays out one journey row in `width` (from y 0).
JourneyGeometry journeyGeometry(const LiveMath::Journey &j, int width)
{
    JourneyGeometry g;
    const QFontMetrics mono(liveMonoFont(12));
    const int headerHeight = std::max(18, mono.height());
    // The link reaches past the install text by a gap of 2 and 10 for the chevron, so a click on
    // the chevron counts as well. paintJourneyRow() steps by the same numbers.
    const int installWidth = mono.horizontalAdvance(j.install) + (j.row ? 2 + 10 : 0);
    g.installButton = j.row ? QRect(16 + 6 + 8, 12 + (headerHeight - mono.height()) / 2, installWidth, mono.height()) : QRect();
    qreal x = 16, y = 12 + headerHeight + 8;
    const qreal right = width - 16;
    for (const auto &chip : j.chips) {
        const QSizeF s = livepaint::chipSize(chip.text, chip.count);
        // A chip that would cross the right margin starts a new line, unless it is already the
        // first on its line, where moving it would only leave an empty line above. In a width of
        // 400 the limit is 384: chips of 150, 150 and 100 start at 16 and 170, and the third would
        // end at 424, so it goes back to 16 one line down.
        if (x > 16 && x + s.width() > right) {
            x = 16;
            y += s.height() + 4;
        }
        g.chips.append(QRectF(QPointF(x, y), QSizeF(std::min(s.width(), right - 16), s.height())));
        x += s.width() + 4;
    }
    // Without chips the gap of 8 below the header line is taken back, so the row closes right
    // after its header with the usual 12 of padding and 1 for the hairline.
    const qreal chipsBottom = g.chips.isEmpty() ? y - 8 : g.chips.last().bottom();
    g.height = int(std::ceil(chipsBottom)) + 12 + 1;
    return g;
}

// Fresh means that the newest event is less than 20 seconds old: 19,999 ms still counts, 20,000 ms
// does not. A time that could not be parsed is never fresh, and one slightly ahead of the local
// clock is, since its age is negative.
bool journeyIsFresh(const LiveMath::Journey &j, qint64 nowMs)
{
    const qint64 at = LiveMath::instantOf(j.last.at);
    return at != LiveMath::kUnparsedInstant && nowMs - at < 20000;
}

// Paints one journey row into `r` at `opacity`, with the hairline below it when `hairline`.
void paintJourneyRow(QPainter *p, const LiveMath::Journey &j, const QRect &r, const QDateTime &now, bool hairline, qreal opacity)
{
    const JourneyGeometry g = journeyGeometry(j, r.width());
    const bool fresh = journeyIsFresh(j, now.toMSecsSinceEpoch());
    p->save();
    // Multiplied into the painter's opacity rather than set, so a fade already on the painter is
    // kept. restore() at the end takes back both this and the translation.
    p->setOpacity(p->opacity() * opacity);
    p->translate(r.topLeft());
    p->setRenderHint(QPainter::Antialiasing);
    const QFont mono = liveMonoFont(12), small = tabularDigits(appFont(12));
    const QFontMetrics mm(mono), sm(small);
    const int headerHeight = std::max(18, mm.height());
    const int mid = 12 + headerHeight / 2;
    // The status dot breathes while fresh.
    QColor dot = fresh ? Theme::positiveGreen() : Theme::opacity(Theme::textSecondary(), 0.4);
    // The opacity follows a cosine over the wall clock, 1.0 at the start of each 2 s cycle, 0.5 in
    // the middle and 1.0 again at the end. Since the phase comes from the time and not from a
    // counter, a late or skipped frame does not shift it, and all fresh dots breathe together.
    if (fresh && !LiveMotion::reduced())
        dot = Theme::opacity(dot, 0.75 + 0.25 * std::cos(double(now.toMSecsSinceEpoch() % 2000) / 2000.0 * 2 * M_PI));
    p->setPen(Qt::NoPen);
    p->setBrush(dot);
    p->drawEllipse(QPointF(16 + 3, mid), 3, 3);
    int x = 16 + 6 + 8;
    p->setFont(mono);
    p->setPen(j.row ? Theme::textPrimary() : Theme::textSecondary());
    p->drawText(x, mid + mm.ascent() / 2 - 1, j.install);
    x += mm.horizontalAdvance(j.install);
    if (j.row) {
        const QPixmap chevron = symbolPixmap(QStringLiteral("chevron.right"), Theme::textSecondary(), 9, p->device()->devicePixelRatioF());
        p->drawPixmap(QRectF(x + 2, mid - 4.5, 9, 9), chevron, QRectF(chevron.rect()));
        x += 2 + 10;
    }
    x += 8;
    p->setFont(small);
    p->setPen(Theme::textSecondary());
    const QString platform = j.last.platform ? analyticsPlatformLabel(j.last.platform) : QString();
    for (const QString &part : {platform, j.last.version.value_or(QString())}) {
        if (part.isEmpty())
            continue;
        p->drawText(x, mid + sm.ascent() / 2 - 1, part);
        x += sm.horizontalAdvance(part) + 8;
    }
    if (j.debug)
        livepaint::paintBadge(*p, QPoint(x, mid - livepaint::badgeSize(QStringLiteral("debug")).height() / 2), QStringLiteral("debug"));
    const QString ago = analyticsShortRelativeTime(j.last.at, now);
    p->setFont(small);
    p->setPen(Theme::textSecondary());
    p->drawText(r.width() - 16 - sm.horizontalAdvance(ago), mid + sm.ascent() / 2 - 1, ago);
    for (qsizetype i = 0; i < j.chips.size(); ++i) {
        const auto &chip = j.chips[i];
        // Only the last chip of a fresh journey gets the final flag; the chips before it are drawn
        // the same whether the journey is fresh or not.
        livepaint::paintChip(*p, g.chips[i].topLeft().toPoint(), chip.text, chip.tone, chip.count, false, fresh && i == j.chips.size() - 1);
    }
    if (hairline)
        p->fillRect(QRect(0, r.height() - 1, r.width(), 1), Theme::hairline());
    p->restore();
}

class JourneysDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *model = static_cast<const LiveJourneysModel *>(index.model());
        // A view may ask for a size before it has a width. Laying out for 400 then keeps the chips
        // from each taking a line of their own.
        const int w = option.rect.width() > 0 ? option.rect.width() : 400;
        return QSize(w, journeyGeometry(model->journeys()[index.row()], w).height);
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *model = static_cast<const LiveJourneysModel *>(index.model());
        // A row that just joined the list fades in.
        paintJourneyRow(p, model->journeys()[index.row()], option.rect, livepaint::nowFor(qobject_cast<const QWidget *>(option.widget)),
                        index.row() + 1 < model->rowCount(), model->entranceOpacity(index.row()));
    }
};

// The journeys list: while the list changes it draws the rows that left, fading where they
// stood, and every row where it is on its way; its height follows the rows as drawn.
class JourneysListView final : public LiveListView {
public:
    explicit JourneysListView(LiveJourneysCard *card) : LiveListView(card), m_card(card) {}
    QSize sizeHint() const override
    {
        QSize size = LiveListView::sizeHint();
        const LiveListHeight mode = m_card->listHeight();
        // With a fill height the layout decides the size, so the running change must not alter the
        // hint. In the other modes the hint follows the height between old and new: from 200 to
        // 300, half done, it is 250, and a cap of 240 holds it at 240.
        if (!m_card->changing() || mode.kind == LiveListHeight::Kind::fill)
            return size;
        const int shown = m_card->shownContentHeight();
        size.setHeight(mode.kind == LiveListHeight::Kind::capped ? std::min(shown, mode.cap) : shown);
        return size;
    }
    QSize minimumSizeHint() const override
    {
        if (m_card->listHeight().kind == LiveListHeight::Kind::fill)
            return LiveListView::minimumSizeHint();
        // The minimum equals the hint, so a tight layout cannot squeeze the list below the rows it
        // draws.
        return QSize(0, sizeHint().height());
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (!m_card->changing()) {
            LiveListView::paintEvent(event);
            return;
        }
        QPainter p(viewport());
        const QRect area = viewport()->rect();
        const QDateTime now = livepaint::nowFor(this);
        // The leaving rows are painted first, so a row that stays and slides over their place
        // covers them. They are no longer in the model, which is why they come from the card with
        // their own copy of the journey.
        const auto &leaving = m_card->leavingRows();
        for (int i = 0; i < leaving.size(); ++i) {
            const QRect rect = m_card->leavingRect(i);
            if (rect.intersects(area))
                paintJourneyRow(&p, leaving[i].journey, rect, now, leaving[i].hairline, m_card->leavingOpacity(i));
        }
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        for (int row = 0; row < model()->rowCount(); ++row) {
            // The row goes where the change has it now and not where the view would put it. Rows
            // outside the viewport are skipped, but all are tested, because a moving row can be in
            // sight while its final place is not.
            option.rect = m_card->shownRowRect(row);
            if (option.rect.intersects(area))
                itemDelegate()->paint(&p, option, model()->index(row, 0));
        }
    }

private:
    LiveJourneysCard *m_card;
};

} // namespace

void LiveJourneysModel::setEvents(const QList<LiveEvent> &events)
{
    // The first list is there at once; later, a row whose install joins fades in, and one still
    // fading in from the change before goes on from where it is.
    const bool first = m_journeys.isEmpty();
    QList<LiveMath::Journey> journeys = LiveMath::journeys(events);
    QHash<QString, qreal> enterFrom;
    if (!first) {
        QHash<QString, int> shownRow;
        shownRow.reserve(m_journeys.size());
        for (int row = 0; row < m_journeys.size(); ++row)
            shownRow.insert(m_journeys[row].install, row);
        for (const LiveMath::Journey &j : journeys) {
            const auto it = shownRow.constFind(j.install);
            // entranceOpacity() reads the old journeys and the old progress, so this has to happen
            // before the reset below. An install not listed before starts at 0, and one that had
            // reached 0.4 starts at 0.4; those fully shown are left out of enterFrom.
            const qreal opacity = it == shownRow.constEnd() ? 0 : entranceOpacity(*it);
            if (opacity < 1)
                enterFrom.insert(j.install, opacity);
        }
    }
    beginResetModel();
    m_journeys = std::move(journeys);
    m_enterFrom = std::move(enterFrom);
    // Progress starts at 0 only if something enters, and then stays there until the card moves it.
    // A caller that runs no animation must set it to 1, as endChange() does, or the new rows would
    // stay unseen.
    m_progress = m_enterFrom.isEmpty() ? 1 : 0;
    endResetModel();
}

// Only stores the share done and signals nothing, so the caller has to repaint the list. At 1 the
// start values are dropped and each row counts as fully shown.
void LiveJourneysModel::setChangeProgress(qreal progress)
{
    m_progress = std::clamp(progress, 0.0, 1.0);
    if (m_progress >= 1)
        m_enterFrom.clear();
}

qreal LiveJourneysModel::entranceOpacity(int row) const
{
    if (row < 0 || row >= m_journeys.size())
        return 1;
    const auto it = m_enterFrom.constFind(m_journeys[row].install);
    if (it == m_enterFrom.constEnd())
        return 1;
    // Goes from the row's own start value up to 1: one that began at 0.4 stands at 0.7 when the
    // change is half done.
    return *it + (1 - *it) * m_progress;
}

bool LiveJourneysModel::entering() const
{
    return m_progress < 1 && !m_enterFrom.isEmpty();
}

QVariant LiveJourneysModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const LiveMath::Journey &j = m_journeys[index.row()];
    // The events that carry no install stand together under "-": they are no install of their own.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return j.install == QLatin1String("-") && !j.last.install ? QStringLiteral("Events without an install")
                                                                  : QString(QStringLiteral("Install ") + j.install);
    if (role == Qt::ToolTipRole)
        return liveTooltipTime(j.last.at);
    return {};
}

LiveJourneysCard::LiveJourneysCard(QWidget *parent)
    : LiveCard(QStringLiteral("Installs right now"), parent), m_model(new LiveJourneysModel(this)), m_list(new JourneysListView(this)),
      m_change(new QVariantAnimation(this)), m_changeCurve(kit::easeOut())
{
    m_list->setModel(m_model);
    m_list->setItemDelegate(new JourneysDelegate(m_list));
    // Mouse events of an item view arrive at its viewport, so the filter for the install link has
    // to sit there and not on the list.
    m_list->viewport()->installEventFilter(this);
    // Return on the focused install and a screen reader's press open it, as a click on its link does.
    m_list->setAccessibleName(QStringLiteral("Installs right now"));
    m_list->setFocusPolicy(Qt::StrongFocus);
    rowactivation::Options installs;
    // Only a journey with a row value can be opened. The handler below tests the same again before
    // it emits, so an index that no longer fits the list does nothing.
    installs.openable = [this](const QModelIndex &index) {
        return index.isValid() && index.row() < m_model->journeys().size() && m_model->journeys()[index.row()].row.has_value();
    };
    rowactivation::install(m_list, [this](const QModelIndex &index) {
        if (index.isValid() && index.row() < m_model->journeys().size())
            if (const std::optional<qint64> row = m_model->journeys()[index.row()].row)
                emit openInstall(*row);
    }, std::move(installs));
    // Frames while a fresh install's dot breathes (one cycle every 2 s).
    m_frames.setInterval(33);
    // The timer paints first and then asks whether more frames are needed, so the last state gets
    // drawn before it stops. It is started again by setEvents().
    connect(&m_frames, &QTimer::timeout, this, [this] {
        m_list->viewport()->update();
        if (!needsFrames())
            m_frames.stop();
    });
    // A change eases out over 0.3 s (0.15 s with reduced motion); the animation only keeps the
    // time, the list reads its share done when it draws.
    m_change->setStartValue(0.0);
    m_change->setEndValue(1.0);
    // A value that arrives while nothing runs is ignored, so it cannot alter the progress already
    // settled. The layout is asked again only when the old and new heights differ; a change that
    // just moves or fades rows needs no more than a repaint.
    connect(m_change, &QVariantAnimation::valueChanged, this, [this] {
        if (!changing())
            return;
        m_model->setChangeProgress(changeProgress());
        if (m_fromHeight != m_list->contentHeight())
            m_list->updateGeometry();
        m_list->viewport()->update();
    });
    // Qt sends finished only when the animation runs to its end, not on stop(). So setEvents() can
    // stop a running change without setting off endChange() in the middle of its work.
    connect(m_change, &QAbstractAnimation::finished, this, &LiveJourneysCard::endChange);
    repaintOnTick(m_list);
    setContent(m_list, liveEmptyLine(QStringLiteral("No installs among the newest events."), this));
}

void LiveJourneysCard::setEvents(const QList<LiveEvent> &events)
{
    const int duration = kit::motionDuration(LiveMotion::changeMs());
    // With nothing on screen there is no old picture to start from, so the new list is put in
    // place at once.
    const bool animate = duration > 0 && isVisible() && m_list->isVisible();
    // Where every row is drawn now, in the list's content, before the change.
    const int scroll = m_list->verticalScrollBar()->value();
    const QList<LiveMath::Journey> before = m_model->journeys();
    QList<LeavingRow> leaving;
    QHash<QString, int> fromTop;
    int fromHeight = 0;
    if (animate) {
        // The height and the positions below are read while an earlier change may still be
        // running. They must be taken before the model gets the new events and before m_change
        // stops, because both would alter what these methods return.
        fromHeight = shownContentHeight();
        for (int i = 0; i < m_leaving.size(); ++i) {
            LeavingRow row = m_leaving[i];
            // A row already on its way out keeps fading from where it is now. Without this, a
            // second update during the fade would bring it back to its earlier opacity.
            row.fromOpacity = leavingOpacity(i);
            leaving.append(row);
        }
        for (int row = 0; row < before.size(); ++row) {
            // Adding the scroll offset turns the viewport position into one within the content, so
            // rows keep their place if the user scrolls during the change.
            const QRect rect = shownRowRect(row).translated(0, scroll);
            fromTop.insert(before[row].install, rect.top());
            leaving.append(LeavingRow{before[row], rect, m_model->entranceOpacity(row), row + 1 < before.size()});
        }
    }
    m_model->setEvents(events);
    setCount(int(m_model->journeys().size()));
    setEmpty(m_model->journeys().isEmpty());
    m_change->stop();
    // Only the installs no longer listed leave; one that comes back fades in again.
    QSet<QString> listed;
    for (const LiveMath::Journey &j : m_model->journeys())
        listed.insert(j.install);
    leaving.removeIf([&listed](const LeavingRow &row) { return listed.contains(row.journey.install) || row.fromOpacity <= 0; });
    bool moves = false;
    for (int row = 0; animate && row < m_model->rowCount() && !moves; ++row) {
        const auto it = fromTop.constFind(m_model->journeys()[row].install);
        // Compares where a staying row was drawn with where the new layout puts it, both within
        // the content. One row that moves is enough to need the animation, so the loop ends there.
        // New installs have no old place and are counted through entering() instead.
        moves = it != fromTop.constEnd() && *it != m_list->visualRect(m_model->index(row, 0)).top() + scroll;
    }
    // If no row moves, leaves or fades in and the height stays the same, only text or chips have
    // changed, and these are shown at once. endChange() also clears what an interrupted change
    // left behind.
    if (!animate || m_model->journeys().isEmpty() || (!moves && leaving.isEmpty() && !m_model->entering() && fromHeight == m_list->contentHeight())) {
        endChange();
    } else {
        // The old positions, the leaving rows and the old height are in place before start(),
        // because starting can already call the handler that reads them.
        m_fromTop = std::move(fromTop);
        m_leaving = std::move(leaving);
        m_fromHeight = fromHeight;
        m_change->setDuration(duration);
        m_change->start();
        m_model->setChangeProgress(0);
        m_list->updateGeometry();
        m_list->viewport()->update();
    }
    if (needsFrames())
        m_frames.start();
}

// Brings the list to its final state and can be called whether or not a change is running. After
// the stop, changing() is false, so rows, heights and opacities all come from the new layout.
void LiveJourneysCard::endChange()
{
    m_change->stop();
    m_fromTop.clear();
    m_leaving.clear();
    m_model->setChangeProgress(1);
    m_list->updateGeometry();
    m_list->viewport()->update();
}

bool LiveJourneysCard::changing() const
{
    return m_change->state() != QAbstractAnimation::Stopped;
}

// The easing is applied here to the elapsed time, so the animation's own value is not used. At
// rest the answer is 1, which makes the formulas built on it give the final position.
qreal LiveJourneysCard::changeProgress() const
{
    if (!changing() || m_change->duration() <= 0)
        return 1;
    return m_changeCurve.valueForProgress(std::clamp(qreal(m_change->currentTime()) / m_change->duration(), 0.0, 1.0));
}

QRect LiveJourneysCard::shownRowRect(int row) const
{
    QRect rect = m_list->visualRect(m_model->index(row, 0));
    if (!changing() || row < 0 || row >= m_model->rowCount())
        return rect;
    const auto it = m_fromTop.constFind(m_model->journeys()[row].install);
    if (it == m_fromTop.constEnd())
        return rect;
    const int scroll = m_list->verticalScrollBar()->value();
    // Moves from the old top to the new one: from 100 to 40, half done, the row stands at 70. The
    // old top is stored within the content, so the scroll offset comes off first. A row without an
    // old top has already been returned at its final place, where it fades in.
    const qreal top = rect.top() + (*it - scroll - rect.top()) * (1 - changeProgress());
    rect.moveTop(int(std::lround(top)));
    return rect;
}

int LiveJourneysCard::shownContentHeight() const
{
    const int content = m_list->contentHeight();
    if (!changing())
        return content;
    // Same blend for the height: going from 300 to 200 with a quarter done gives 275. The list's
    // size hint reads this, so the card shrinks or grows along with its rows.
    return int(std::lround(content + (m_fromHeight - content) * (1 - changeProgress())));
}

qreal LiveJourneysCard::leavingOpacity(int index) const
{
    if (index < 0 || index >= m_leaving.size())
        return 0;
    // Fades from the opacity the row had when the change began, not from 1: a start of 0.8 gives
    // 0.4 half way.
    return m_leaving[index].fromOpacity * (1 - changeProgress());
}

QRect LiveJourneysCard::leavingRect(int index) const
{
    if (index < 0 || index >= m_leaving.size())
        return {};
    return m_leaving[index].rect.translated(0, -m_list->verticalScrollBar()->value());
}

bool LiveJourneysCard::needsFrames() const
{
    if (!isVisible())
        return false;
    // Asked before the test for reduced motion, because rows still fade in with that setting while
    // the breathing dot stands still. A hidden card needs no frames at all.
    if (m_model->entering())
        return true;
    if (LiveMotion::reduced())
        return false;
    const qint64 now = livepaint::nowFor(this).toMSecsSinceEpoch();
    const auto &journeys = m_model->journeys();
    return std::any_of(journeys.begin(), journeys.end(), [now](const LiveMath::Journey &j) { return journeyIsFresh(j, now); });
}

// Gives the link in viewport coordinates, the same as the mouse position. For a journey that
// cannot be opened it is a null rectangle, which contains no point. The row must be a valid one,
// since the journeys are indexed without a check.
QRect LiveJourneysCard::installButtonRect(int row) const
{
    const QRect item = m_list->visualRect(m_model->index(row, 0));
    const QRect button = journeyGeometry(m_model->journeys()[row], item.width()).installButton;
    return button.isNull() ? QRect() : button.translated(item.topLeft());
}

bool LiveJourneysCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove) {
            const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
            const QModelIndex index = m_list->indexAt(pos);
            const bool onButton = index.isValid() && installButtonRect(index.row()).contains(pos);
            m_list->viewport()->setCursor(onButton ? Qt::PointingHandCursor : Qt::ArrowCursor);
            // The link's rectangle exists only for a journey with a row value, so once onButton is
            // true there is a value to read. Only the left button opens; the event is still passed
            // on, so the list handles the click as usual.
            if (event->type() == QEvent::MouseButtonRelease && onButton && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                emit openInstall(*m_model->journeys()[index.row()].row);
        }
    }
    return LiveCard::eventFilter(watched, event);
}

// ---- events ----

namespace {

// Shared by the header, the rows and the tooltip's hit test, so the columns line up. The props
// column has no width of its own and takes what these and the margins leave.
constexpr int kEventsWhenWidth = 56;
constexpr int kEventsNameWidth = 208;
constexpr int kEventsInstallWidth = 72;

class EventsDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The props cell shows the whole props text; the install cell says what it holds.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index) override
    {
        if (!index.isValid() || event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const auto *model = static_cast<const LiveEventsModel *>(index.model());
        const int x = event->pos().x() - option.rect.left();
        // The props start at 16 + 56 + 12 + 208 + 12 = 304 from the row's left edge. In a row 800
        // wide the install column starts at 712, so a pointer at 500 is over the props. Over the
        // first two columns the text stays empty.
        const int propsLeft = 16 + kEventsWhenWidth + 12 + kEventsNameWidth + 12;
        const int installLeft = option.rect.width() - 16 - kEventsInstallWidth;
        QString text;
        if (x >= installLeft)
            text = QStringLiteral("The first characters of the install id");
        else if (x >= propsLeft)
            text = model->propsText(index.row());
        // Props are the app's own text: shown plain.
        showPlainToolTip(event->globalPos(), text, view);
        // Reporting the event as handled keeps the base delegate from showing the model's own
        // tooltip text across the whole row.
        return true;
    }
    // The height depends on the font alone and not on the event. The list is set to uniform item
    // sizes and relies on this; a height that varied by row would misplace the rows below.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        const QFontMetrics mono(liveMonoFont(13));
        return QSize(option.rect.width(), 8 + std::max(mono.height(), 18) + 8 + 1);
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *model = static_cast<const LiveEventsModel *>(index.model());
        const LiveEvent &e = model->events()[index.row()];
        const int duration = LiveMotion::changeMs();
        const qint64 age = model->entranceAge(index.row());
        const qreal t = std::clamp(qreal(age) / duration, 0.0, 1.0);
        // Eases out, fast at first and slow at the end: half way through the time, 0.75 of the
        // fade is done and the row sits 1 pixel above its place. With reduced motion it fades
        // without the shift.
        const qreal eased = 1 - (1 - t) * (1 - t);
        p->save();
        p->setOpacity(eased);
        QRect r = option.rect;
        if (!LiveMotion::reduced())
            r.translate(0, int(std::round(-4 * (1 - eased))));
        const QFont small = tabularDigits(appFont(12)), mono13 = liveMonoFont(13), mono12 = liveMonoFont(12);
        const QFontMetrics m13(mono13);
        const int baseline = r.top() + 8 + std::max(m13.height(), 18) / 2 + m13.ascent() / 2 - 1;
        int x = r.left() + 16;
        p->setFont(small);
        p->setPen(Theme::textSecondary());
        livepaint::drawText(*p, QPointF(x, baseline), analyticsShortRelativeTime(e.at, livepaint::nowFor(qobject_cast<const QWidget *>(option.widget))));
        x += kEventsWhenWidth + 12;
        const QString name = e.name.value_or(QStringLiteral("unknown"));
        const qreal badgeWidth = e.debug ? livepaint::badgeSize(QStringLiteral("debug")).width() + 8 : 0;
        // The badge shares the name's column, so the name is cut earlier in a debug event and the
        // props still start at the same x.
        const QString shown = livepaint::elidedText(mono13, name, int(kEventsNameWidth - badgeWidth));
        p->setFont(mono13);
        p->setPen(Theme::textPrimary());
        livepaint::drawText(*p, QPointF(x, baseline), shown);
        if (e.debug)
            livepaint::paintBadge(*p, QPoint(x + m13.horizontalAdvance(shown) + 8, baseline - m13.ascent() / 2 - 10 + 1), QStringLiteral("debug"));
        x += kEventsNameWidth + 12;
        const int propsWidth = r.right() - 16 - kEventsInstallWidth - 12 - x;
        p->setFont(mono12);
        p->setPen(Theme::textSecondary());
        livepaint::drawText(*p, QPointF(x, baseline), livepaint::elidedText(mono12, model->propsText(index.row()), std::max(0, propsWidth)));
        x = r.right() - 16 - kEventsInstallWidth;
        livepaint::drawText(*p, QPointF(x, baseline), livepaint::elidedText(mono12, e.install.value_or(QStringLiteral("-")), kEventsInstallWidth));
        // The hairline is drawn at full opacity and from option.rect, not from the shifted r, so
        // the lines between rows stay still while a row fades and drops in.
        p->setOpacity(1);
        if (index.row() + 1 < model->rowCount())
            p->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1), Theme::hairline());
        p->restore();
    }
};

class EventsColumnHeader final : public QWidget {
public:
    explicit EventsColumnHeader(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(8 + QFontMetrics(appFont(11, 500)).height() + 8 + 1);
        setAccessibleName(QStringLiteral("WHEN EVENT PROPS INSTALL"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QFont f = appFont(11, 500);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        p.setFont(f);
        p.setPen(Theme::textSecondary());
        const int baseline = 8 + QFontMetrics(f).ascent();
        livepaint::drawText(p, QPointF(16, baseline), QStringLiteral("WHEN"));
        livepaint::drawText(p, QPointF(16 + kEventsWhenWidth + 12, baseline), QStringLiteral("EVENT"));
        livepaint::drawText(p, QPointF(16 + kEventsWhenWidth + 12 + kEventsNameWidth + 12, baseline), QStringLiteral("PROPS"));
        livepaint::drawText(p, QPointF(width() - 16 - kEventsInstallWidth, baseline), QStringLiteral("INSTALL"));
        p.fillRect(QRect(0, height() - 1, width(), 1), Theme::hairline());
    }
};

} // namespace

void LiveEventsModel::setEvents(const QList<LiveEvent> &events)
{
    if (!m_clock.isValid())
        m_clock.start();
    // True for the first list and also after an empty one, since both members are then empty. Such
    // a list appears at once instead of fading in as a whole.
    const bool first = m_events.isEmpty() && m_enteredAt.isEmpty();
    const qint64 now = m_clock.elapsed();
    QHash<qint64, qint64> entered;
    entered.reserve(events.size());
    QStringList props;
    props.reserve(events.size());
    for (const LiveEvent &e : events) {
        const auto it = m_enteredAt.constFind(e.id);
        // A known id keeps its entry time, so a refresh does not restart its fade. A new one gets
        // the present time, or in a first list a time 1,000 seconds back, which puts it past the
        // fade. Ids no longer listed are dropped here and would fade in again on return.
        entered.insert(e.id, it != m_enteredAt.constEnd() ? *it : (first ? -1000000 : now));
        props.append(AnalyticsEventChips::livePropsText(e.props, 40));
    }
    beginResetModel();
    m_events = events;
    m_propsTexts = std::move(props);
    m_enteredAt = std::move(entered);
    endResetModel();
}

QVariant LiveEventsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const LiveEvent &e = m_events[index.row()];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return e.name.value_or(QStringLiteral("unknown"));
    if (role == Qt::ToolTipRole)
        return m_propsTexts[index.row()];
    return {};
}

// Milliseconds since the row's event joined the list: one that entered at 5,000 has an age of 120
// when the clock shows 5,120. Where no entry time is known the age is very large, so the row is
// drawn as settled.
qint64 LiveEventsModel::entranceAge(int row) const
{
    if (!m_clock.isValid())
        return 1000000;
    return m_clock.elapsed() - m_enteredAt.value(m_events[row].id, -1000000);
}

bool LiveEventsModel::animating() const
{
    for (qsizetype i = 0; i < m_events.size(); ++i)
        if (entranceAge(int(i)) < 300)
            return true;
    return false;
}

LiveEventsCard::LiveEventsCard(QWidget *parent)
    : LiveCard(QStringLiteral("Latest events"), parent), m_model(new LiveEventsModel(this)), m_list(new LiveListView(this))
{
    // The column header and the list go into one widget, which is handed to the card as its
    // content, so they belong together when the empty text is shown instead. The header has a
    // fixed height and the list takes the rest.
    auto *table = new QWidget(this);
    auto *column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new EventsColumnHeader(table));
    column->addWidget(m_list, 1);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new EventsDelegate(m_list));
    m_list->setUniformItemSizes(true);
    // Read by a screen reader under its card's title; its rows open nothing, so it is no stop of
    // the keyboard's path.
    m_list->setAccessibleName(QStringLiteral("Latest events"));
    repaintOnTick(m_list);
    setContent(table, liveEmptyLine(QStringLiteral("No events stored yet: everything received so far was rejected (see above), or the last stored "
                                                   "event is older than the 30 days single events are kept."),
                                    this));
    m_frames.setInterval(16);
    // Paints before it asks whether a row is still entering, so the settled state is drawn once
    // more before the timer stops.
    connect(&m_frames, &QTimer::timeout, this, [this] {
        m_list->viewport()->update();
        if (!m_model->animating())
            m_frames.stop();
    });
}

void LiveEventsCard::setEvents(const QList<LiveEvent> &events)
{
    // The model comes first, because animating() below looks at the entry times it has just set.
    // Starting the timer while it already runs only begins its current interval anew.
    m_model->setEvents(events);
    setCount(int(events.size()));
    setEmpty(events.isEmpty());
    if (m_model->animating())
        m_frames.start();
}
