#include "analytics/users/LiveCards.h"

#include "analytics/users/LivePainting.h"

#include "platform/MotionPreference.h"
#include "ui/Formatting.h"
#include "ui/PlainToolTip.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/ThemedLabel.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextDocument>
#include <QVariantAnimation>
#include "analytics/data/AnalyticsFormat.h"
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kLiveCardRadius = 12;

QFont liveMonoFont(qreal size, int weight = 400)
{
    return livepaint::monoFont(size, weight);
}

void paintLiveCardShape(QPainter &p, const QRectF &rect, const QColor &fill, const QColor &stroke)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect, kLiveCardRadius, kLiveCardRadius);
    p.setPen(QPen(stroke, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), kLiveCardRadius - 0.5, kLiveCardRadius - 0.5);
}

QString liveTooltipTime(QString iso)
{
    return iso.replace(QLatin1Char('T'), QLatin1Char(' ')).replace(QLatin1Char('Z'), QStringLiteral(" UTC"));
}

// Ages shown in the lists repaint on the shared tick.
void repaintOnTick(QAbstractItemView *view)
{
    new LiveTickRepaint(view, [view] { view->viewport()->update(); });
}

// ---- rejections ----

enum LiveRoles { liveRowRole = Qt::UserRole + 1 };

} // namespace

bool LiveMotion::reduced()
{
    return reduceMotion();
}

// ---- pulse card ----

LivePulseCard::LivePulseCard(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Activity in the last few minutes"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_frames.setInterval(50);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    new LiveTickRepaint(this, [this] {
        update();
        updateAnimation();
    });
    connect(&MotionPreference::instance(), &MotionPreference::changed, this, [this] { updateAnimation(); });
    m_phase.start();
}

void LivePulseCard::setEvents(const QList<LiveEvent> &events)
{
    m_events = events;
    m_instants.clear();
    m_instants.reserve(events.size());
    for (const LiveEvent &e : events)
        m_instants.append(LiveMath::instantOf(e.at));
    update();
    updateAnimation();
}

void LivePulseCard::setStatus(bool polling, bool refreshFailed)
{
    if (polling == m_polling && refreshFailed == m_refreshFailed)
        return;
    m_polling = polling;
    m_refreshFailed = refreshFailed;
    update();
    updateAnimation();
}

QString LivePulseCard::statusText() const
{
    if (m_refreshFailed)
        return QStringLiteral("Could not refresh");
    return m_polling ? QStringLiteral("Live") : QStringLiteral("Paused");
}

LiveMath::Pulse LivePulseCard::currentPulse() const
{
    return LiveMath::pulse(m_events, m_instants, livepaint::nowFor(this).toMSecsSinceEpoch());
}

QSize LivePulseCard::sizeHint() const
{
    const QFontMetrics small(appFont(12)), big(appFont(24, 600)), unit(appFont(13));
    const int statusWidth = std::max(8 + 8 + small.horizontalAdvance(QStringLiteral("Could not refresh")),
                                     big.horizontalAdvance(QStringLiteral("1,234")) + 4 + unit.horizontalAdvance(QStringLiteral("events / min")));
    const int statWidth = small.horizontalAdvance(QStringLiteral("From debug builds"));
    const int width = 20 + statusWidth + 40 + small.horizontalAdvance(QStringLiteral("Installs active")) + 40 + statWidth + 40 + 192 + 20;
    const int height = 16 + small.height() + 6 + big.height() + 16;
    return QSize(width, height);
}

void LivePulseCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateAnimation();
}

void LivePulseCard::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_frames.stop();
}

bool LivePulseCard::barsEasing() const
{
    return m_barsEasing && m_barClock.isValid() && m_barClock.elapsed() < kBarEaseMs;
}

qreal LivePulseCard::shownBarFraction(int slot) const
{
    const std::size_t i = std::size_t(std::clamp(slot, 0, LiveMath::kPulseSlots - 1));
    if (!barsEasing())
        return m_barTo[i];
    const qreal t = kit::easeOut().valueForProgress(qreal(m_barClock.elapsed()) / kBarEaseMs);
    return m_barFrom[i] + (m_barTo[i] - m_barFrom[i]) * t;
}

void LivePulseCard::easeBarsTo(const BarHeights &target)
{
    if (m_barsShown && target == m_barTo)
        return;
    // New counts ease there over 0.5 s from where the bars stand; the first counts, a hidden card
    // and reduced motion show them at once.
    const bool ease = m_barsShown && isVisible() && !LiveMotion::reduced() && kit::motionDuration(kBarEaseMs) > 0;
    BarHeights from{};
    for (int i = 0; i < LiveMath::kPulseSlots; ++i)
        from[std::size_t(i)] = shownBarFraction(i);
    m_barFrom = ease ? from : target;
    m_barTo = target;
    m_barsShown = true;
    m_barsEasing = ease;
    if (ease) {
        m_barClock.start();
        m_frames.start();
    }
}

void LivePulseCard::updateAnimation()
{
    const bool ring = m_polling && !m_refreshFailed;
    const bool breathing = !LiveMotion::reduced() && currentPulse().buckets[LiveMath::kPulseSlots - 1] > 0;
    if (isVisible() && (ring || breathing || barsEasing()))
        m_frames.start();
    else
        m_frames.stop();
}

void LivePulseCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintLiveCardShape(p, QRectF(rect()), Theme::cardBackground(), Theme::hairline());
    const LiveMath::Pulse pulse = currentPulse();
    const QFont small = appFont(12), big = tabularDigits(appFont(24, 600)), unit = appFont(13);
    const QFontMetricsF sm(small), bm(big), um(unit);
    const qreal top = 16;
    const qreal valueTop = top + sm.height() + 6;
    const qreal baseline = valueTop + bm.ascent();
    qreal x = 20;

    // Status: the dot (with its ring while polling), the text, the rate.
    const bool dotPolling = m_polling && !m_refreshFailed;
    const QPointF dotCentre(x + 4, top + sm.height() / 2);
    p.setRenderHint(QPainter::Antialiasing);
    if (dotPolling) {
        const qreal phase = qreal(m_phase.elapsed() % 1000) / 1000.0;
        const qreal radius = 4 * (1 + 1.2 * phase);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::opacity(Theme::positiveGreen(), 0.6 * (1 - phase)));
        p.drawEllipse(dotCentre, radius, radius);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(dotPolling ? Theme::positiveGreen() : Theme::textSecondary());
    p.drawEllipse(dotCentre, 4, 4);
    p.setFont(small);
    p.setPen(Theme::textSecondary());
    const QString status = statusText();
    p.drawText(QPointF(x + 16, top + sm.ascent()), status);
    const QString rate = LiveMath::rateText(pulse.perMinute);
    QFont rateFont = big;
    rateFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    p.setFont(rateFont);
    p.setPen(Theme::textPrimary());
    p.drawText(QPointF(x, baseline), rate);
    const qreal rateWidth = QFontMetricsF(rateFont).horizontalAdvance(rate);
    p.setFont(unit);
    p.setPen(Theme::textSecondary());
    p.drawText(QPointF(x + rateWidth + 4, baseline), QStringLiteral("events / min"));
    const qreal statusWidth = std::max({16 + sm.horizontalAdvance(status), rateWidth + 4 + um.horizontalAdvance(QStringLiteral("events / min")),
                                        16 + sm.horizontalAdvance(QStringLiteral("Could not refresh"))});
    x += statusWidth + 40;

    auto stat = [&](const QString &label, qint64 value) {
        p.setFont(small);
        p.setPen(Theme::textSecondary());
        p.drawText(QPointF(x, top + sm.ascent()), label);
        p.setFont(rateFont);
        p.setPen(Theme::textPrimary());
        const QString text = groupedInteger(value);
        p.drawText(QPointF(x, baseline), text);
        x += std::max(sm.horizontalAdvance(label), QFontMetricsF(rateFont).horizontalAdvance(text)) + 40;
    };
    stat(QStringLiteral("Installs active"), pulse.installs);
    stat(QStringLiteral("From debug builds"), pulse.debugEvents);

    // The bars stand on the bottom edge of a 48-point row.
    const qreal barsRight = width() - 20;
    const qreal barsWidth = std::max<qreal>(192, barsRight - x);
    const qreal barsBottom = height() - 16;
    int scale = 1;
    for (int c : pulse.buckets)
        scale = std::max(scale, c);
    const qreal gap = 3;
    const qreal barWidth = (barsWidth - gap * (LiveMath::kPulseSlots - 1)) / LiveMath::kPulseSlots;
    const bool breathe = !LiveMotion::reduced();
    BarHeights target{};
    for (int i = 0; i < LiveMath::kPulseSlots; ++i)
        target[std::size_t(i)] = std::max(double(pulse.buckets[std::size_t(i)]) / scale, 0.06);
    easeBarsTo(target);
    for (int i = 0; i < LiveMath::kPulseSlots; ++i) {
        const int count = pulse.buckets[std::size_t(i)];
        const qreal h = shownBarFraction(i) * 48;
        QColor color = Theme::opacity(Theme::textPrimary(), count > 0 ? 0.6 : 0.15);
        if (i == LiveMath::kPulseSlots - 1 && count > 0) {
            color = Theme::positiveGreen();
            if (breathe) {
                const qreal t = qreal(m_phase.elapsed() % 2000) / 2000.0;
                color = Theme::opacity(color, 0.75 + 0.25 * std::cos(t * 2 * M_PI));
            }
        }
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(x + i * (barWidth + gap), barsBottom - h, barWidth, h), 2, 2);
    }
}

// ---- list card frame ----

LiveListView::LiveListView(QWidget *parent) : QListView(parent)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setResizeMode(QListView::Adjust);
}

int LiveListView::contentHeight() const
{
    if (!model())
        return 0;
    int h = 0;
    const int rows = model()->rowCount();
    const int w = viewport()->width() > 0 ? viewport()->width() : width();
    for (int r = 0; r < rows; ++r) {
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, w, 0);
        h += itemDelegate()->sizeHint(option, model()->index(r, 0)).height();
    }
    return h;
}

void LiveListView::setHeightMode(LiveListHeight height)
{
    m_height = height;
    setVerticalScrollBarPolicy(height.kind == LiveListHeight::Kind::natural ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, height.kind == LiveListHeight::Kind::fill ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    updateGeometry();
}

QSize LiveListView::sizeHint() const
{
    const int content = contentHeight();
    switch (m_height.kind) {
    case LiveListHeight::Kind::natural: return QSize(320, content);
    case LiveListHeight::Kind::capped: return QSize(320, std::min(content, m_height.cap));
    case LiveListHeight::Kind::fill: return QSize(320, std::min(content, 200));
    }
    return QSize(320, content);
}

QSize LiveListView::minimumSizeHint() const
{
    if (m_height.kind == LiveListHeight::Kind::fill)
        return QSize(0, 0);
    return QSize(0, sizeHint().height());
}

void LiveListView::resizeEvent(QResizeEvent *event)
{
    const int before = event->oldSize().width();
    QListView::resizeEvent(event);
    if (before != width()) {
        scheduleDelayedItemsLayout();
        if (m_height.kind != LiveListHeight::Kind::fill)
            updateGeometry();
    }
}

LiveCard::LiveCard(const QString &title, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);
    auto *titleLabel = new ThemedLabel(title, appFont(14, 600), Theme::Role::textPrimary, 1.0, header);
    m_count = new ThemedLabel(QStringLiteral("newest 0"), appFont(12), Theme::Role::textSecondary, 1.0, header);
    row->addWidget(titleLabel, 0, Qt::AlignBaseline);
    row->addStretch(1);
    row->addWidget(m_count, 0, Qt::AlignBaseline);
    layout->addWidget(header);
    auto *line = new QWidget(this);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground, false);
    line->setObjectName(QStringLiteral("liveCardHairline"));
    layout->addWidget(line);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 1);
    m_body->setSpacing(0);
    layout->addLayout(m_body, 1);
    setAccessibleName(title);
}

void LiveCard::setCount(int count)
{
    m_count->setText(QStringLiteral("newest ") + groupedInteger(count));
}

QString LiveCard::countText() const
{
    return m_count->text();
}

void LiveCard::setContent(QWidget *list, QWidget *emptyLine)
{
    m_list = list;
    m_empty = emptyLine;
    m_body->addWidget(list, 1);
    m_body->addWidget(emptyLine);
    setEmpty(true);
}

void LiveCard::setListHeight(LiveListHeight height)
{
    m_height = height;
    auto *view = qobject_cast<LiveListView *>(m_list);
    if (!view && m_list)
        view = m_list->findChild<LiveListView *>();
    if (view)
        view->setHeightMode(height);
    setSizePolicy(QSizePolicy::Expanding, height.kind == LiveListHeight::Kind::fill ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    updateListHeight();
}

void LiveCard::setEmpty(bool empty)
{
    m_isEmpty = empty;
    m_list->setVisible(!empty);
    m_empty->setVisible(empty);
    updateListHeight();
}

void LiveCard::updateListHeight()
{
    if (m_list)
        m_list->updateGeometry();
    updateGeometry();
}

void LiveCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintLiveCardShape(p, QRectF(rect()), Theme::cardBackground(), Theme::hairline());
    // The hairline under the header.
    const QWidget *line = findChild<QWidget *>(QStringLiteral("liveCardHairline"));
    if (line)
        p.fillRect(QRectF(0, line->y(), width(), 1), Theme::hairline());
}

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

class LiveRejectionsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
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
        const QStringList ids = LiveMath::rejectionIDs(list);
        for (qsizetype i = 0; i < list.size(); ++i)
            rows.append(Row{list[i], ids[i], LiveMath::reasonText(list[i]), LiveMath::batchPosition(list[i])});
        endResetModel();
    }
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

QSize RejectionsDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = static_cast<const LiveRejectionsModel *>(index.model());
    const auto &row = model->rows[index.row()];
    const int textWidth = std::max(80, option.rect.width() - 16 - 18 - 12 - 16);
    const QFontMetrics title(appFont(13, 500)), detail(appFont(12));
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
    p->drawPixmap(QRectF(r.left() + 16 + 2, r.top() + 11, 14, 14), icon, QRectF(icon.rect()));
    const int textLeft = r.left() + 16 + 18 + 12;
    const int textWidth = r.right() - 16 - textLeft;
    const QFont titleFont = appFont(13, 500), monoFont = liveMonoFont(12), small = appFont(12);
    const QFontMetrics tm(titleFont), mm(monoFont), sm(small);
    const int baseline = r.top() + 10 + tm.ascent();
    int x = textLeft;
    p->setFont(titleFont);
    p->setPen(Theme::textPrimary());
    p->drawText(x, baseline, row.reason.title);
    x += tm.horizontalAdvance(row.reason.title) + 8;
    if (row.rejection.name) {
        p->setFont(monoFont);
        const QString name = mm.elidedText(*row.rejection.name, Qt::ElideRight, std::max(40, textWidth / 3));
        p->drawText(x, baseline, name);
        x += mm.horizontalAdvance(name) + 8;
    }
    p->setFont(small);
    p->setPen(Theme::textSecondary());
    const QString position = row.position + QStringLiteral(" \u00b7");
    p->drawText(x, baseline, position);
    x += sm.horizontalAdvance(position) + 8;
    p->drawText(x, baseline, analyticsShortRelativeTime(row.rejection.at, livepaint::nowFor(qobject_cast<const QWidget *>(option.widget))));
    const int detailTop = r.top() + 10 + tm.height() + 3;
    p->drawText(QRect(textLeft, detailTop, textWidth, r.bottom() - detailTop), Qt::TextWordWrap, row.reason.detail);
    if (index.row() + 1 < model->rowCount())
        p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Theme::hairline());
    p->restore();
}

} // namespace

LiveRejectionsCard::LiveRejectionsCard(QWidget *parent) : QWidget(parent), m_model(new LiveRejectionsModel(this)), m_list(new LiveListView(this))
{
    m_list->setModel(m_model);
    m_list->setItemDelegate(new RejectionsDelegate(m_list));
    m_list->setHeightMode(LiveListHeight::capped(320));
    m_list->hide();
    repaintOnTick(m_list);
    new LiveTickRepaint(this, [this] { update(0, 0, width(), kHeaderHeight); });
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Rejected events"));
    setAccessibleDescription(QStringLiteral("collapsed"));
}

void LiveRejectionsCard::setRejections(const QList<LiveRejection> &rejections)
{
    m_rejections = rejections;
    m_rejected = 0;
    m_trimmed = 0;
    for (const LiveRejection &r : rejections)
        (LiveMath::reasonText(r).eventDropped ? m_rejected : m_trimmed) += 1;
    m_model->setRejections(rejections);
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
    // The list unfolds and folds over 0.15 s, easing out; at once with reduced motion.
    if (m_openAnimation)
        m_openAnimation->stop();
    const qreal from = m_openProgress;
    const int duration = LiveMotion::reduced() ? 0 : kit::motionDuration(150);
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
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    update();
}

void LiveRejectionsCard::setOpenProgress(qreal progress)
{
    m_openProgress = progress;
    m_list->setVisible(progress > 0);
    updateGeometry();
    update();
}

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
    return QSize(480, kHeaderHeight + int(std::round(m_openProgress * (openHeight() - kHeaderHeight))));
}

void LiveRejectionsCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The list keeps its full height while it unfolds; the card's edge uncovers it.
    m_list->setGeometry(1, kHeaderHeight + 1, width() - 2, std::max(0, openHeight() - kHeaderHeight - 2));
    if (event->oldSize().width() != width())
        updateGeometry();
}

void LiveRejectionsCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && event->position().y() < kHeaderHeight)
        setOpen(!m_open);
    QWidget::mouseReleaseEvent(event);
}

void LiveRejectionsCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintLiveCardShape(p, QRectF(rect()), Theme::opacity(Theme::negativeRed(), 0.04), Theme::opacity(Theme::negativeRed(), 0.3));
    const QFont font = appFont(13), small = appFont(12);
    const QFontMetrics fm(font), sm(small);
    const int mid = kHeaderHeight / 2;
    int x = 16;
    auto label = [&](const QString &symbol, const QString &text, const QColor &color) {
        const QPixmap icon = symbolPixmap(symbol, color, 14, devicePixelRatioF());
        p.drawPixmap(QRectF(x, mid - 7, 14, 14), icon, QRectF(icon.rect()));
        p.setFont(font);
        p.setPen(color);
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
    const int installWidth = mono.horizontalAdvance(j.install) + (j.row ? 2 + 10 : 0);
    g.installButton = j.row ? QRect(16 + 6 + 8, 12 + (headerHeight - mono.height()) / 2, installWidth, mono.height()) : QRect();
    qreal x = 16, y = 12 + headerHeight + 8;
    const qreal right = width - 16;
    for (const auto &chip : j.chips) {
        const QSizeF s = livepaint::chipSize(chip.text, chip.count);
        if (x > 16 && x + s.width() > right) {
            x = 16;
            y += s.height() + 4;
        }
        g.chips.append(QRectF(QPointF(x, y), QSizeF(std::min(s.width(), right - 16), s.height())));
        x += s.width() + 4;
    }
    const qreal chipsBottom = g.chips.isEmpty() ? y - 8 : g.chips.last().bottom();
    g.height = int(std::ceil(chipsBottom)) + 12 + 1;
    return g;
}

bool journeyIsFresh(const LiveMath::Journey &j, qint64 nowMs)
{
    const qint64 at = LiveMath::instantOf(j.last.at);
    return at != LiveMath::kUnparsedInstant && nowMs - at < 20000;
}

class JourneysDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *model = static_cast<const LiveJourneysModel *>(index.model());
        const int w = option.rect.width() > 0 ? option.rect.width() : 400;
        return QSize(w, journeyGeometry(model->journeys()[index.row()], w).height);
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *model = static_cast<const LiveJourneysModel *>(index.model());
        const LiveMath::Journey &j = model->journeys()[index.row()];
        const QRect r = option.rect;
        const JourneyGeometry g = journeyGeometry(j, r.width());
        const QDateTime now = livepaint::nowFor(qobject_cast<const QWidget *>(option.widget));
        const bool fresh = journeyIsFresh(j, now.toMSecsSinceEpoch());
        p->save();
        // A row that just joined the list fades in.
        p->setOpacity(p->opacity() * model->entranceOpacity(index.row()));
        p->translate(r.topLeft());
        p->setRenderHint(QPainter::Antialiasing);
        const QFont mono = liveMonoFont(12), small = tabularDigits(appFont(12));
        const QFontMetrics mm(mono), sm(small);
        const int headerHeight = std::max(18, mm.height());
        const int mid = 12 + headerHeight / 2;
        // The status dot breathes while fresh.
        QColor dot = fresh ? Theme::positiveGreen() : Theme::opacity(Theme::textSecondary(), 0.4);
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
            livepaint::paintChip(*p, g.chips[i].topLeft().toPoint(), chip.text, chip.tone, chip.count, false, fresh && i == j.chips.size() - 1);
        }
        if (index.row() + 1 < model->rowCount())
            p->fillRect(QRect(0, r.height() - 1, r.width(), 1), Theme::hairline());
        p->restore();
    }
};

} // namespace

void LiveJourneysModel::setEvents(const QList<LiveEvent> &events)
{
    if (!m_clock.isValid())
        m_clock.start();
    const bool first = m_journeys.isEmpty() && m_enteredAt.isEmpty();
    const qint64 now = m_clock.elapsed();
    QList<LiveMath::Journey> journeys = LiveMath::journeys(events);
    QHash<QString, qint64> entered;
    entered.reserve(journeys.size());
    for (const LiveMath::Journey &j : journeys) {
        const auto it = m_enteredAt.constFind(j.install);
        entered.insert(j.install, it != m_enteredAt.constEnd() ? *it : (first ? -1000000 : now));
    }
    beginResetModel();
    m_journeys = std::move(journeys);
    m_enteredAt = std::move(entered);
    endResetModel();
}

qreal LiveJourneysModel::entranceOpacity(int row) const
{
    if (!m_clock.isValid() || row < 0 || row >= m_journeys.size())
        return 1;
    const qint64 age = m_clock.elapsed() - m_enteredAt.value(m_journeys[row].install, -1000000);
    return std::clamp(qreal(age) / LiveMotion::changeMs(), 0.0, 1.0);
}

bool LiveJourneysModel::entering() const
{
    for (int row = 0; row < m_journeys.size(); ++row)
        if (entranceOpacity(row) < 1)
            return true;
    return false;
}

QVariant LiveJourneysModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const LiveMath::Journey &j = m_journeys[index.row()];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString(QStringLiteral("Install ") + j.install);
    if (role == Qt::ToolTipRole)
        return liveTooltipTime(j.last.at);
    return {};
}

LiveJourneysCard::LiveJourneysCard(QWidget *parent)
    : LiveCard(QStringLiteral("Installs right now"), parent), m_model(new LiveJourneysModel(this)), m_list(new LiveListView(this))
{
    m_list->setModel(m_model);
    m_list->setItemDelegate(new JourneysDelegate(m_list));
    m_list->viewport()->installEventFilter(this);
    // Frames while a row fades in or a fresh install's dot breathes (one cycle every 2 s).
    m_frames.setInterval(33);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        m_list->viewport()->update();
        if (!needsFrames())
            m_frames.stop();
    });
    repaintOnTick(m_list);
    setContent(m_list, liveEmptyLine(QStringLiteral("No installs among the newest events."), this));
}

void LiveJourneysCard::setEvents(const QList<LiveEvent> &events)
{
    m_model->setEvents(events);
    setCount(int(m_model->journeys().size()));
    setEmpty(m_model->journeys().isEmpty());
    if (needsFrames())
        m_frames.start();
}

bool LiveJourneysCard::needsFrames() const
{
    if (!isVisible())
        return false;
    if (m_model->entering())
        return true;
    if (LiveMotion::reduced())
        return false;
    const qint64 now = livepaint::nowFor(this).toMSecsSinceEpoch();
    const auto &journeys = m_model->journeys();
    return std::any_of(journeys.begin(), journeys.end(), [now](const LiveMath::Journey &j) { return journeyIsFresh(j, now); });
}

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
            if (event->type() == QEvent::MouseButtonRelease && onButton && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                emit openInstall(*m_model->journeys()[index.row()].row);
        }
    }
    return LiveCard::eventFilter(watched, event);
}

// ---- events ----

namespace {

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
        const int propsLeft = 16 + kEventsWhenWidth + 12 + kEventsNameWidth + 12;
        const int installLeft = option.rect.width() - 16 - kEventsInstallWidth;
        QString text;
        if (x >= installLeft)
            text = QStringLiteral("The first characters of the install id");
        else if (x >= propsLeft)
            text = model->propsText(index.row());
        // Props are the app's own text: shown plain.
        showPlainToolTip(event->globalPos(), text, view);
        return true;
    }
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
        const qreal eased = 1 - (1 - t) * (1 - t);
        p->save();
        p->setOpacity(eased);
        QRect r = option.rect;
        if (!LiveMotion::reduced())
            r.translate(0, int(std::round(-4 * (1 - eased))));
        const QFont small = tabularDigits(appFont(12)), mono13 = liveMonoFont(13), mono12 = liveMonoFont(12);
        const QFontMetrics sm(small), m13(mono13), m12(mono12);
        const int baseline = r.top() + 8 + std::max(m13.height(), 18) / 2 + m13.ascent() / 2 - 1;
        int x = r.left() + 16;
        p->setFont(small);
        p->setPen(Theme::textSecondary());
        p->drawText(x, baseline, analyticsShortRelativeTime(e.at, livepaint::nowFor(qobject_cast<const QWidget *>(option.widget))));
        x += kEventsWhenWidth + 12;
        const QString name = e.name.value_or(QStringLiteral("unknown"));
        const qreal badgeWidth = e.debug ? livepaint::badgeSize(QStringLiteral("debug")).width() + 8 : 0;
        const QString shown = m13.elidedText(name, Qt::ElideRight, int(kEventsNameWidth - badgeWidth));
        p->setFont(mono13);
        p->setPen(Theme::textPrimary());
        p->drawText(x, baseline, shown);
        if (e.debug)
            livepaint::paintBadge(*p, QPoint(x + m13.horizontalAdvance(shown) + 8, baseline - m13.ascent() / 2 - 10 + 1), QStringLiteral("debug"));
        x += kEventsNameWidth + 12;
        const int propsWidth = r.right() - 16 - kEventsInstallWidth - 12 - x;
        p->setFont(mono12);
        p->setPen(Theme::textSecondary());
        p->drawText(x, baseline, m12.elidedText(model->propsText(index.row()), Qt::ElideRight, std::max(0, propsWidth)));
        x = r.right() - 16 - kEventsInstallWidth;
        p->drawText(x, baseline, m12.elidedText(e.install.value_or(QStringLiteral("-")), Qt::ElideRight, kEventsInstallWidth));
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
        p.drawText(16, baseline, QStringLiteral("WHEN"));
        p.drawText(16 + kEventsWhenWidth + 12, baseline, QStringLiteral("EVENT"));
        p.drawText(16 + kEventsWhenWidth + 12 + kEventsNameWidth + 12, baseline, QStringLiteral("PROPS"));
        p.drawText(width() - 16 - kEventsInstallWidth, baseline, QStringLiteral("INSTALL"));
        p.fillRect(QRect(0, height() - 1, width(), 1), Theme::hairline());
    }
};

} // namespace

void LiveEventsModel::setEvents(const QList<LiveEvent> &events)
{
    if (!m_clock.isValid())
        m_clock.start();
    const bool first = m_events.isEmpty() && m_enteredAt.isEmpty();
    const qint64 now = m_clock.elapsed();
    QHash<qint64, qint64> entered;
    entered.reserve(events.size());
    QStringList props;
    props.reserve(events.size());
    for (const LiveEvent &e : events) {
        const auto it = m_enteredAt.constFind(e.id);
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
    auto *table = new QWidget(this);
    auto *column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new EventsColumnHeader(table));
    column->addWidget(m_list, 1);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new EventsDelegate(m_list));
    m_list->setUniformItemSizes(true);
    repaintOnTick(m_list);
    setContent(table, liveEmptyLine(QStringLiteral("No events stored yet: everything received so far was rejected (see above), or the last stored "
                                                   "event is older than the 30 days single events are kept."),
                                    this));
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        m_list->viewport()->update();
        if (!m_model->animating())
            m_frames.stop();
    });
}

void LiveEventsCard::setEvents(const QList<LiveEvent> &events)
{
    m_model->setEvents(events);
    setCount(int(events.size()));
    setEmpty(events.isEmpty());
    if (m_model->animating())
        m_frames.start();
}

// ---- first event ----

LiveFirstEvent::LiveFirstEvent(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 56, 24, 56);
    layout->setSpacing(12);
    layout->addStretch(1);
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_icon);
    // The texts stand in a column at most 520 points wide, centred.
    auto *column = new QWidget(this);
    column->setMaximumWidth(520);
    auto *texts = new QVBoxLayout(column);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(8);
    auto *title = new ThemedLabel(QStringLiteral("Waiting for the first event"), appFont(16, 600), Theme::Role::textPrimary, 1.0, column);
    title->setAlignment(Qt::AlignCenter);
    m_paragraph = new QLabel(column);
    m_paragraph->setWordWrap(true);
    m_paragraph->setAlignment(Qt::AlignCenter);
    m_paragraph->setTextFormat(Qt::RichText);
    m_paragraph->setFont(appFont(13));
    auto *note = new ThemedLabel(QStringLiteral("Debug events are free and never count in the other tabs, so test as much as you like. Anything the "
                                                "server turns away appears here too, with the reason."),
                                 appFont(13), Theme::Role::textSecondary, 1.0, column);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    texts->addWidget(title);
    texts->addWidget(m_paragraph);
    texts->addWidget(note);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(column, 100);
    row->addStretch(1);
    layout->addLayout(row);
    m_link = new QLabel(this);
    m_link->setFont(appFont(13, 500));
    m_link->setTextFormat(Qt::RichText);
    m_link->setAlignment(Qt::AlignCenter);
    m_link->setAccessibleName(QStringLiteral("Set up the app"));
    m_link->setCursor(Qt::PointingHandCursor);
    connect(m_link, &QLabel::linkActivated, this, [this] { emit setUp(); });
    layout->addWidget(m_link);
    layout->addStretch(1);
    connect(&Theme::shared(), &Theme::changed, this, [this] { setAppName(m_appName); });
    setAppName(QStringLiteral("your app"));
    setAccessibleName(QStringLiteral("Waiting for the first event"));
}

void LiveFirstEvent::setAppName(const QString &name)
{
    m_appName = name;
    m_icon->setPixmap(symbolPixmap(QStringLiteral("dot.radiowaves.left.and.right"), Theme::textSecondary(), 22, devicePixelRatioF()));
    m_link->setText(QStringLiteral("<a href=\"setup\" style=\"color: %1;\">Set up the app</a>").arg(Theme::textPrimary().name()));
    // The name comes from outside: escaped into our own fixed text.
    const QString code = QStringLiteral("<span style=\"font-family: monospace; font-size: 12px; color: %1;\">%2</span>").arg(Theme::textPrimary().name());
    m_paragraph->setText(QStringLiteral("<span style=\"color: %1;\">Run a development build of ").arg(Theme::textSecondary().name()) + name.toHtmlEscaped()
                         + QStringLiteral(" with the analytics calls in place and ") + code.arg(QStringLiteral("debug:&nbsp;true"))
                         + QStringLiteral(" in the batch. Open the app once: its ") + code.arg(QStringLiteral("app_open"))
                         + QStringLiteral(" shows up here within seconds, marked debug.</span>"));
    m_paragraph->setAccessibleName(paragraphText());
}

QString LiveFirstEvent::paragraphText() const
{
    QTextDocument doc;
    doc.setHtml(m_paragraph->text());
    return doc.toRawText();
}

void LiveFirstEvent::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Theme::hairline(), 1);
    pen.setDashPattern({4, 3});
    p.setPen(pen);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kLiveCardRadius, kLiveCardRadius);
}

// ---- the cards together ----

LiveView::LiveView(QWidget *parent)
    : QWidget(parent), m_pulse(new LivePulseCard(this)), m_rejections(new LiveRejectionsCard(this)), m_journeys(new LiveJourneysCard(this)),
      m_events(new LiveEventsCard(this)), m_row(new QWidget(this))
{
    m_main = new QVBoxLayout(this);
    m_main->setContentsMargins(0, 0, 0, 0);
    m_main->setSpacing(16);
    m_main->addWidget(m_pulse);
    m_main->addWidget(m_rejections);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    m_main->addWidget(m_row);
    m_main->addStretch(1);
    m_rejections->hide();
    connect(m_journeys, &LiveJourneysCard::openInstall, this, &LiveView::openInstall);
    applyLayout();
}

void LiveView::setReport(const LiveReport &report)
{
    m_pulse->setEvents(report.events);
    m_rejections->setRejections(report.rejections);
    m_journeys->setEvents(report.events);
    m_events->setEvents(report.events);
}

void LiveView::setStatus(bool polling, bool refreshFailed)
{
    m_pulse->setStatus(polling, refreshFailed);
}

void LiveView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_width = width();
    applyLayout();
}

void LiveView::applyLayout()
{
    const bool wide = m_width >= kWideFrom;
    if (m_laidOut && wide == m_wide) {
        if (wide)
            m_journeys->setFixedWidth(int(std::round((m_width - 16) * 5.0 / 11.0)));
        return;
    }
    m_laidOut = true;
    m_wide = wide;
    auto *row = static_cast<QHBoxLayout *>(m_row->layout());
    row->removeWidget(m_journeys);
    row->removeWidget(m_events);
    m_main->removeWidget(m_journeys);
    m_main->removeWidget(m_events);
    if (wide) {
        m_journeys->setParent(m_row);
        m_events->setParent(m_row);
        row->addWidget(m_journeys, 0, Qt::AlignTop);
        row->addWidget(m_events, 1);
        m_journeys->setListHeight(LiveListHeight::fill());
        m_events->setListHeight(LiveListHeight::fill());
        m_journeys->setMinimumWidth(0);
        m_journeys->setFixedWidth(int(std::round((m_width - 16) * 5.0 / 11.0)));
        m_journeys->setFixedHeight(608);
        m_events->setFixedHeight(608);
        m_row->setFixedHeight(608);
        m_row->show();
    } else {
        m_journeys->setParent(this);
        m_events->setParent(this);
        m_journeys->setMinimumWidth(0);
        m_journeys->setMaximumWidth(QWIDGETSIZE_MAX);
        m_journeys->setMinimumHeight(0);
        m_journeys->setMaximumHeight(QWIDGETSIZE_MAX);
        m_events->setMinimumHeight(0);
        m_events->setMaximumHeight(QWIDGETSIZE_MAX);
        m_journeys->setListHeight(LiveListHeight::natural());
        m_events->setListHeight(LiveListHeight::capped(544));
        m_main->insertWidget(2, m_journeys);
        m_main->insertWidget(3, m_events);
        m_row->hide();
    }
    m_journeys->show();
    m_events->show();
}

LiveSkeleton::LiveSkeleton(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Loading"));
    setMinimumHeight(88 + 16 + 360);
}

void LiveSkeleton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::opacity(Theme::subtleFill(), 0.6));
    p.drawRoundedRect(QRectF(0, 0, width(), 88), kLiveCardRadius, kLiveCardRadius);
    const qreal half = (width() - 16) / 2.0;
    p.drawRoundedRect(QRectF(0, 104, half, 360), kLiveCardRadius, kLiveCardRadius);
    p.drawRoundedRect(QRectF(half + 16, 104, half, 360), kLiveCardRadius, kLiveCardRadius);
}

#include "moc_LiveCards.cpp"
