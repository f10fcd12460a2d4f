/*
 * Paints the Live page's pulse card and lays out its list cards, its waiting panel, its loading
 * placeholder and the view that holds the cards. A report enters through LiveView::setReport,
 * which hands its events and rejections on; the polling state goes to the pulse card alone. That
 * card keeps the events and works out its figures anew at each paint, so they move with the clock
 * even when no data arrives. LiveView puts the two lists side by side or stacks them by width, and
 * when wide it fits their row to the visible part of the scrolling page.
 */
#include "analytics/users/LiveCards.h"

#include "analytics/users/LiveCardParts.h"
#include "analytics/users/LivePainting.h"

#include "platform/MotionPreference.h"
#include "ui/Formatting.h"
#include "ui/PlainToolTip.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/TextLinkButton.h"
#include "ui/controls/ThemedLabel.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTextDocument>
#include <QVariantAnimation>
#include "analytics/data/AnalyticsFormat.h"
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

bool LiveMotion::reduced()
{
    return reduceMotion();
}

// ---- pulse card ----

LivePulseCard::LivePulseCard(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Activity in the last few minutes"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // 50 ms gives 20 frames a second. The timer just asks for repaints; each moving part reads its
    // own position from a clock, so a late frame does not slow it down.
    m_frames.setInterval(50);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // The buckets move with the clock, so the newest one can become empty with no new report. The
    // callback therefore checks again whether the frame timer is still needed.
    new LiveTickRepaint(this, [this] {
        update();
        updateAnimation();
    });
    connect(&MotionPreference::instance(), &MotionPreference::changed, this, [this] { updateAnimation(); });
    // One running clock serves both the ring (modulo 1000 ms) and the newest bar's breath (modulo
    // 2000 ms).
    m_phase.start();
}

// Parses each event's time once here, not at every frame. m_instants runs parallel to m_events,
// entry for entry, so the two must be refilled together.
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

// A failed refresh outranks polling: the card says so even while polling goes on.
QString LivePulseCard::statusText() const
{
    if (m_refreshFailed)
        return QStringLiteral("Could not refresh");
    return m_polling ? QStringLiteral("Live") : QStringLiteral("Paused");
}

// The result depends on the present moment as well as on the events, so it is worked out per call
// and not kept.
LiveMath::Pulse LivePulseCard::currentPulse() const
{
    return LiveMath::pulse(m_events, m_instants, livepaint::nowFor(this).toMSecsSinceEpoch());
}

// Follows the arithmetic of paintEvent: padding of 20 at the sides and 16 above and below, 40
// between groups, 6 between the two text lines. A change to the spacing there has to be made here
// too.
QSize LivePulseCard::sizeHint() const
{
    const QFontMetrics small(appFont(12)), big(appFont(24, 600)), unit(appFont(13));
    // Measured with the longest status text and a sample rate, so the hint does not change with
    // the state of the card.
    const int statusWidth = std::max(8 + 8 + small.horizontalAdvance(QStringLiteral("Could not refresh")),
                                     big.horizontalAdvance(QStringLiteral("1,234")) + 4 + unit.horizontalAdvance(QStringLiteral("events / min")));
    const int statWidth = small.horizontalAdvance(QStringLiteral("From debug builds"));
    // 192 is the least width paintEvent gives the bars.
    const int width = 20 + statusWidth + 40 + small.horizontalAdvance(QStringLiteral("Installs active")) + 40 + statWidth + 40 + 192 + 20;
    const int height = 16 + small.height() + 6 + big.height() + 16;
    return QSize(width, height);
}

void LivePulseCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // updateAnimation starts the timer for a visible card alone, so it has to run again once the
    // card is shown.
    updateAnimation();
}

void LivePulseCard::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_frames.stop();
}

// m_barsEasing stays set after an ease has run out; it is the clock that ends it. The frame timer
// then stops at the next updateAnimation, if nothing else moves.
bool LivePulseCard::barsEasing() const
{
    return m_barsEasing && m_barClock.isValid() && m_barClock.elapsed() < kBarEaseMs;
}

// The height of a bar at this moment, as a fraction of the full height. Halfway along the curve (t
// = 0.5), a bar going from 0.2 to 0.8 stands at 0.5.
qreal LivePulseCard::shownBarFraction(int slot) const
{
    const std::size_t i = std::size_t(std::clamp(slot, 0, LiveMath::kPulseSlots - 1));
    if (!barsEasing())
        return m_barTo[i];
    const qreal t = kit::easeOut().valueForProgress(qreal(m_barClock.elapsed()) / kBarEaseMs);
    return m_barFrom[i] + (m_barTo[i] - m_barFrom[i]) * t;
}

// Called from every paint with the heights the counts ask for. An unchanged target returns at
// once; without that, each frame of an ease would restart its clock and the bars would not arrive.
void LivePulseCard::easeBarsTo(const BarHeights &target)
{
    if (m_barsShown && target == m_barTo)
        return;
    // New counts ease there over 0.5 s from where the bars stand; the first counts, a hidden card
    // and reduced motion show them at once.
    const bool ease = m_barsShown && isVisible() && !LiveMotion::reduced() && kit::motionDuration(kBarEaseMs) > 0;
    // The heights on show are read before m_barFrom and m_barTo are overwritten, since
    // shownBarFraction works from them. An ease broken off at 0.5 thus goes on from 0.5 and does
    // not jump.
    BarHeights from{};
    for (int i = 0; i < LiveMath::kPulseSlots; ++i)
        from[std::size_t(i)] = shownBarFraction(i);
    m_barFrom = ease ? from : target;
    m_barTo = target;
    m_barsShown = true;
    m_barsEasing = ease;
    // The timer is started here directly: the new target was found during a paint, and
    // updateAnimation may not run until the next tick.
    if (ease) {
        m_barClock.start();
        m_frames.start();
    }
}

// Decides whether frames are needed: for the ring, for the breath of a newest bar that holds
// events, or for an ease still under way. Call it after any change to one of these, or the card
// stands still or repaints for nothing.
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
    // Taken once, so that the rate, the counts and the bars of one paint agree with each other.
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
        // The ring grows and fades once a second: 250 ms into a cycle the phase is 0.25, the
        // radius 4 * 1.3 = 5.2 and the opacity 0.6 * 0.75 = 0.45.
        const qreal phase = qreal(m_phase.elapsed() % 1000) / 1000.0;
        const qreal radius = 4 * (1 + 1.2 * phase);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::opacity(Theme::positiveGreen(), 0.6 * (1 - phase)));
        p.drawEllipse(dotCentre, radius, radius);
    }
    // The solid dot goes over the ring. The pen is cleared again because the ring's branch may
    // have been skipped, and the card's shape leaves a hairline pen behind.
    p.setPen(Qt::NoPen);
    p.setBrush(dotPolling ? Theme::positiveGreen() : Theme::textSecondary());
    p.drawEllipse(dotCentre, 4, 4);
    p.setFont(small);
    p.setPen(Theme::textSecondary());
    const QString status = statusText();
    livepaint::drawText(p, QPointF(x + 16, top + sm.ascent()), status);
    const QString rate = LiveMath::rateText(pulse.perMinute);
    QFont rateFont = big;
    // The tighter spacing changes the text's width, so the rate and the counts are measured with
    // this font and not with the plain one.
    rateFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    p.setFont(rateFont);
    p.setPen(Theme::textPrimary());
    livepaint::drawText(p, QPointF(x, baseline), rate);
    const qreal rateWidth = QFontMetricsF(rateFont).horizontalAdvance(rate);
    p.setFont(unit);
    p.setPen(Theme::textSecondary());
    livepaint::drawText(p, QPointF(x + rateWidth + 4, baseline), QStringLiteral("events / min"));
    // Room for the longest status is kept whatever the status is, so the figures to the right do
    // not shift when "Live" turns into "Could not refresh".
    const qreal statusWidth = std::max({16 + sm.horizontalAdvance(status), rateWidth + 4 + um.horizontalAdvance(QStringLiteral("events / min")),
                                        16 + sm.horizontalAdvance(QStringLiteral("Could not refresh"))});
    x += statusWidth + 40;

    // Draws a label over its value and moves x on by the wider of the two plus 40. The order of
    // the calls is thus the order on screen, and after the last one x is the left edge of the
    // bars.
    auto stat = [&](const QString &label, qint64 value) {
        p.setFont(small);
        p.setPen(Theme::textSecondary());
        livepaint::drawText(p, QPointF(x, top + sm.ascent()), label);
        p.setFont(rateFont);
        p.setPen(Theme::textPrimary());
        const QString text = groupedInteger(value);
        livepaint::drawText(p, QPointF(x, baseline), text);
        x += std::max(sm.horizontalAdvance(label), QFontMetricsF(rateFont).horizontalAdvance(text)) + 40;
    };
    stat(QStringLiteral("Installs active"), pulse.installs);
    stat(QStringLiteral("From debug builds"), pulse.debugEvents);

    // The bars stand on the bottom edge of a 48-point row.
    const qreal barsRight = width() - 20;
    const qreal barsWidth = std::max<qreal>(192, barsRight - x);
    const qreal barsBottom = height() - 16;
    // The tallest bucket fills the height. Starting from 1 keeps the division below valid when
    // every bucket is empty.
    int scale = 1;
    for (int c : pulse.buckets)
        scale = std::max(scale, c);
    const qreal gap = 3;
    const qreal barWidth = (barsWidth - gap * (LiveMath::kPulseSlots - 1)) / LiveMath::kPulseSlots;
    const bool breathe = !LiveMotion::reduced();
    BarHeights target{};
    // With a highest count of 10, a count of 3 gives 0.3. An empty bucket gets 0.06, about 2.9 of
    // the 48 points, so its place in the row stays visible.
    for (int i = 0; i < LiveMath::kPulseSlots; ++i)
        target[std::size_t(i)] = std::max(double(pulse.buckets[std::size_t(i)]) / scale, 0.06);
    // Has to come before the heights are read below, as it sets the start and end that
    // shownBarFraction works between.
    easeBarsTo(target);
    livepaint::BarStrip::Look bars{.baseline = QPointF(x, barsBottom), .barWidth = barWidth, .gap = gap, .radius = 2, .bars = {}};
    bars.bars.reserve(LiveMath::kPulseSlots);
    for (int i = 0; i < LiveMath::kPulseSlots; ++i) {
        const int count = pulse.buckets[std::size_t(i)];
        bars.bars.append({.height = shownBarFraction(i) * 48, .colour = Theme::opacity(Theme::textPrimary(), count > 0 ? 0.6 : 0.15)});
    }
    // The newest bar is green while it holds events, and breathes (one cycle every 2 s): it is
    // drawn from a picture of its own at the breath's opacity, so the others' picture stays.
    const int last = LiveMath::kPulseSlots - 1;
    if (pulse.buckets[std::size_t(last)] > 0) {
        // The newest bar's height is copied before its place in the strip is made transparent. The
        // strip keeps its full number of bars, and the newest is not drawn twice.
        const livepaint::BarStrip::Bar newest{.height = bars.bars[last].height, .colour = Theme::positiveGreen()};
        bars.bars[last].colour = Qt::transparent;
        m_bars.paint(p, bars);
        // The opacity swings between 1.0 and 0.5: 1.0 at the start of a cycle, 0.75 after 500 ms,
        // 0.5 after 1000 ms. Under reduced motion it stays at 1.0.
        const qreal breath = breathe ? 0.75 + 0.25 * std::cos(qreal(m_phase.elapsed() % 2000) / 2000.0 * 2 * M_PI) : 1.0;
        // This strip has a single bar, so its baseline is moved right by the width of all the bars
        // and gaps before it.
        m_newestBar.paint(p, {.baseline = QPointF(x + last * (barWidth + gap), barsBottom), .barWidth = barWidth, .gap = gap, .radius = 2, .bars = {newest}},
                          breath);
    } else {
        m_bars.paint(p, bars);
    }
}

// ---- list card frame ----

namespace {

// The lists' scroll bar, drawn once per state and copied after: the page repaints its cards on
// every tick, and the style filled the bar's tall groove and handle anew each time, more than
// the rows themselves cost. While the pointer is over it or its handle is held it draws as usual.
class LiveKeptScrollBar final : public QScrollBar {
public:
    explicit LiveKeptScrollBar(QWidget *parent) : QScrollBar(Qt::Vertical, parent) {}

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // What the kept picture is compared by. Anything else that comes to affect the drawing needs a
    // field here, or an outdated picture is shown; the defaulted comparison takes in new fields by
    // itself.
    struct Look {
        QSize size{};
        qreal dpr = 0;
        int minimum = 0;
        int maximum = 0;
        int position = 0;
        int value = 0;
        int singleStep = 0;
        int pageStep = 0;
        uint state = 0;
        int direction = 0;
        bool upsideDown = false;
        // The palette's cache key stands for its colours, so a bar whose palette changes is drawn
        // again.
        qint64 palette = 0;
        // Just compared, not followed or owned.
        const QStyle *style = nullptr;
        friend bool operator==(const Look &, const Look &) = default;
    };
    Look m_look;
    QPixmap m_picture;
};

void LiveKeptScrollBar::paintEvent(QPaintEvent *event)
{
    // The kept picture is left as it is here and serves again once the pointer has gone, provided
    // the look still matches.
    if (underMouse() || isSliderDown()) {
        QScrollBar::paintEvent(event);
        return;
    }
    // As the scroll bar draws itself at rest: every part, none under the pointer or pressed.
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    const qreal dpr = devicePixelRatioF();
    const Look look{.size = size(),
                    .dpr = dpr,
                    .minimum = option.minimum,
                    .maximum = option.maximum,
                    .position = option.sliderPosition,
                    .value = option.sliderValue,
                    .singleStep = option.singleStep,
                    .pageStep = option.pageStep,
                    .state = option.state.toInt(),
                    .direction = int(option.direction),
                    .upsideDown = option.upsideDown,
                    .palette = option.palette.cacheKey(),
                    .style = style()};
    if (m_picture.isNull() || !(look == m_look)) {
        // The picture is made in device pixels: a bar of 8 by 300 at a ratio of 2 needs 16 by 600.
        // Setting the ratio on it lets the style go on drawing in the widget's own units.
        QPixmap picture(size() * dpr);
        picture.setDevicePixelRatio(dpr);
        // A new pixmap starts with undefined contents, and the style need not cover all of it.
        picture.fill(Qt::transparent);
        QPainter into(&picture);
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &into, this);
        // The painter is ended before the pixmap is copied, so that no painter is active on it any
        // more.
        into.end();
        m_picture = picture;
        m_look = look;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}

} // namespace

LiveListView::LiveListView(QWidget *parent) : QListView(parent)
{
    // The view takes ownership of the bar given to it and deletes the one it had.
    setVerticalScrollBar(new LiveKeptScrollBar(this));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    // Move events arrive without a button held, as hover effects in the rows require.
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setResizeMode(QListView::Adjust);
}

// Without focus the list leaves a press unhandled, so it can go on to the widgets around it.
// Giving the list a focus policy brings back the usual handling.
void LiveListView::mousePressEvent(QMouseEvent *event)
{
    if (focusPolicy() == Qt::NoFocus) {
        event->ignore();
        return;
    }
    QListView::mousePressEvent(event);
}

// Adds up the delegate's height for every row, so its cost grows with the row count at each size
// hint. No model means 0.
int LiveListView::contentHeight() const
{
    if (!model())
        return 0;
    int h = 0;
    const int rows = model()->rowCount();
    // Before the first layout the viewport may have no width yet; the view's own width then stands
    // in.
    const int w = viewport()->width() > 0 ? viewport()->width() : width();
    for (int r = 0; r < rows; ++r) {
        // The delegate gets a width and no height, so that it can work out how tall a row of that
        // width has to be.
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, w, 0);
        h += itemDelegate()->sizeHint(option, model()->index(r, 0)).height();
    }
    return h;
}

// The mode is stored first because sizeHint reads it when the layout asks again. A natural list is
// as tall as its rows and needs no scroll bar; a fill list takes the height it is given.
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
    // Rows of 500 in total under a cap of 300 give 300, and the rest scrolls; rows of 120 give
    // 120.
    case LiveListHeight::Kind::capped: return QSize(320, std::min(content, m_height.cap));
    // Just a modest wish: the expanding policy lets the list grow beyond 200.
    case LiveListHeight::Kind::fill: return QSize(320, std::min(content, 200));
    }
    return QSize(320, content);
}

QSize LiveListView::minimumSizeHint() const
{
    // A fill list may shrink to nothing, so it does not hold its row open. The other kinds insist
    // on their hinted height.
    if (m_height.kind == LiveListHeight::Kind::fill)
        return QSize(0, 0);
    return QSize(0, sizeHint().height());
}

void LiveListView::resizeEvent(QResizeEvent *event)
{
    const int before = event->oldSize().width();
    QListView::resizeEvent(event);
    // Row heights can depend on the width, so the rows are laid out again. A fill list gets its
    // height from outside and has no new one to report.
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
    // This widget just keeps one point of height free in the layout. The card finds it by its
    // object name in paintEvent and paints the line at its position, so the name must be the same
    // in both places.
    auto *line = new QWidget(this);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground, false);
    line->setObjectName(QStringLiteral("liveCardHairline"));
    layout->addWidget(line);
    m_body = new QVBoxLayout;
    // The one point at the bottom keeps the content off the card's outline.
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

// Has to come before setEmpty, which uses both widgets without a check. Adding them to the layout
// makes them children of the card, and the card starts out with its empty line showing.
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
    // The content may be the list itself or a widget that holds it, so the children are searched
    // when the cast fails.
    auto *view = qobject_cast<LiveListView *>(m_list);
    if (!view && m_list)
        view = m_list->findChild<LiveListView *>();
    if (view)
        view->setHeightMode(height);
    // The card follows the list's policy; a fixed card around a fill list would not pass on any
    // extra height.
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

// Both hints have to be refreshed: the list's for the layout inside the card, the card's for the
// layout around it.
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
    // The spacer is a direct child, so its y is already in the card's coordinates.
    if (line)
        p.fillRect(QRectF(0, line->y(), width(), 1), Theme::hairline());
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
    // The stretch of 100 against 1 on each side gives the column nearly all the width until it
    // reaches its 520 limit; the sides then share the rest equally and centre it.
    row->addWidget(column, 100);
    row->addStretch(1);
    layout->addLayout(row);
    m_link = new TextLinkButton(QStringLiteral("Set up the app"), appFont(13, 500), 4, this);
    connect(m_link, &QAbstractButton::clicked, this, &LiveFirstEvent::setUp);
    layout->addWidget(m_link, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // The colours are written into the icon and the paragraph's markup, so a theme change has to
    // build both again, with the name kept.
    connect(&Theme::shared(), &Theme::changed, this, [this] { setAppName(m_appName); });
    setAppName(QStringLiteral("your app"));
    setAccessibleName(QStringLiteral("Waiting for the first event"));
}

void LiveFirstEvent::setAppName(const QString &name)
{
    m_appName = name;
    m_icon->setPixmap(symbolPixmap(QStringLiteral("dot.radiowaves.left.and.right"), Theme::textSecondary(), 22, devicePixelRatioF()));
    // The name comes from outside: escaped into our own fixed text.
    const QString code = QStringLiteral("<span style=\"font-family: %1; font-size: 12px; color: %2;\">%3</span>")
                             .arg(monospacedFamilyCss(), Theme::textPrimary().name());
    // The colour is filled in before the name is joined on, so a "%1" inside a name stays as it
    // is. The template in code still has its %3 open, and each use fills in its own word.
    m_paragraph->setText(QStringLiteral("<span style=\"color: %1;\">Run a development build of ").arg(Theme::textSecondary().name()) + name.toHtmlEscaped()
                         + QStringLiteral(" with the analytics calls in place and ") + code.arg(QStringLiteral("debug:&nbsp;true"))
                         + QStringLiteral(" in the batch. Open the app once: its ") + code.arg(QStringLiteral("app_open"))
                         + QStringLiteral(" shows up here within seconds, marked debug.</span>"));
    // Screen readers get the words without the markup.
    m_paragraph->setAccessibleName(paragraphText());
}

// Passes the markup through a text document to get the plain words. The raw form keeps the
// non-breaking space in "debug: true" as that character.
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
    // Dash lengths count in pen widths: 4 points drawn, 3 left out.
    pen.setDashPattern({4, 3});
    p.setPen(pen);
    // Moved in by half the pen's width, so that the outline lies wholly inside the widget.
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
    // Takes up spare height below the cards, so they stay at the top.
    m_main->addStretch(1);
    m_rejections->hide();
    connect(m_journeys, &LiveJourneysCard::openInstall, this, &LiveView::openInstall);
    // Places the lists once before any resize; until then they are in no layout.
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
    // applyLayout reads the stored width, and fitRow needs the mode that applyLayout picks, so
    // this order matters.
    m_width = width();
    applyLayout();
    fitRow();
}

void LiveView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The scrolling page the view stands in: its visible height sets the row's.
    QAbstractScrollArea *area = nullptr;
    // Searched for at every show, since the view may have been moved under another parent. The
    // nearest scroll area wins.
    for (QWidget *p = parentWidget(); p && !area; p = p->parentWidget())
        area = qobject_cast<QAbstractScrollArea *>(p);
    QWidget *viewport = area ? area->viewport() : nullptr;
    if (viewport != m_watchedViewport) {
        // The filter is taken off the former viewport, or its resizes would go on reaching this
        // view.
        if (m_watchedViewport)
            m_watchedViewport->removeEventFilter(this);
        m_watchedViewport = viewport;
        if (viewport)
            viewport->installEventFilter(this);
    }
    fitRow();
}

bool LiveView::eventFilter(QObject *watched, QEvent *event)
{
    // The event is just observed and goes on to its usual handling.
    if (watched == m_watchedViewport && event->type() == QEvent::Resize)
        fitRow();
    return QWidget::eventFilter(watched, event);
}

void LiveView::fitRow()
{
    // The lists scroll inside the row: the row ends where the page's visible part does, so that
    // the page itself does not scroll beside them (two scroll bars side by side).
    if (!m_wide || !m_watchedViewport)
        return;
    // The viewport's parent is the scroll area, and it takes a QScrollArea to have a page widget.
    // The page must also contain this view, as mapTo below works towards an ancestor alone.
    auto *area = qobject_cast<QScrollArea *>(m_watchedViewport->parentWidget());
    QWidget *page = area ? area->widget() : nullptr;
    if (!page || !page->isAncestorOf(this))
        return;
    // Measured within the page and not the viewport, so the row's height does not change as the
    // page scrolls.
    const int top = m_row->mapTo(page, QPoint(0, 0)).y();
    // The padding below the row: the page's, and its column's (kit::makePageColumn) where it has one.
    int bottomMargin = page->layout() ? page->layout()->contentsMargins().bottom() : 0;
    for (QWidget *up = m_row->parentWidget(); up && up != page; up = up->parentWidget())
        if (up->objectName() == QLatin1String("pageColumn") && up->layout()) {
            bottomMargin += up->layout()->contentsMargins().bottom();
            break;
        }
    // A viewport of 900 with the row starting at 200 and 24 of padding leaves 676. The limits then
    // apply: in a very low window the row keeps its least height and the page scrolls after all.
    const int left = m_watchedViewport->height() - top - bottomMargin;
    setRowHeight(std::clamp(left, kRowLeast, kRowMost));
}

void LiveView::setRowHeight(int height)
{
    // The row's real height is compared too, as the stored number alone does not show that it was
    // applied.
    if (height == m_rowHeight && m_row->height() == height)
        return;
    // Stored even while the lists are stacked; applyLayout uses it when the view becomes wide.
    m_rowHeight = height;
    if (!m_wide)
        return;
    m_journeys->setFixedHeight(height);
    m_events->setFixedHeight(height);
    m_row->setFixedHeight(height);
}

// Moves the two lists between the shared row and the main column. While the mode stays the same, a
// resize just renews the journeys card's width, so the cards are not moved about at each step of a
// drag.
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
    // Which layout holds the cards depends on the mode before, so they are taken out of both.
    row->removeWidget(m_journeys);
    row->removeWidget(m_events);
    m_main->removeWidget(m_journeys);
    m_main->removeWidget(m_events);
    if (wide) {
        // A change of parent hides a widget, which is why both cards are shown again at the end.
        m_journeys->setParent(m_row);
        m_events->setParent(m_row);
        row->addWidget(m_journeys, 0, Qt::AlignTop);
        row->addWidget(m_events, 1);
        m_journeys->setListHeight(LiveListHeight::fill());
        m_events->setListHeight(LiveListHeight::fill());
        m_journeys->setMinimumWidth(0);
        // The first card gets five elevenths of the width without the gap: of 1116, that is 1100 *
        // 5 / 11 = 500, which leaves 600 for the events.
        m_journeys->setFixedWidth(int(std::round((m_width - 16) * 5.0 / 11.0)));
        m_journeys->setFixedHeight(m_rowHeight);
        m_events->setFixedHeight(m_rowHeight);
        m_row->setFixedHeight(m_rowHeight);
        m_row->show();
    } else {
        m_journeys->setParent(this);
        m_events->setParent(this);
        // A fixed size sets both the least and the greatest size, so both are released here.
        // Otherwise the stacked cards would keep the row's height and the narrow share of the
        // width.
        m_journeys->setMinimumWidth(0);
        m_journeys->setMaximumWidth(QWIDGETSIZE_MAX);
        m_journeys->setMinimumHeight(0);
        m_journeys->setMaximumHeight(QWIDGETSIZE_MAX);
        m_events->setMinimumHeight(0);
        m_events->setMaximumHeight(QWIDGETSIZE_MAX);
        m_journeys->setListHeight(LiveListHeight::natural());
        m_events->setListHeight(LiveListHeight::natural());
        // Places 2 and 3 come right after the pulse and rejections cards, which the constructor
        // added first.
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
    // One block of 88, a gap of 16 and one of 360: the 464 points that paintEvent fills.
    setMinimumHeight(88 + 16 + 360);
}

void LiveSkeleton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::opacity(Theme::subtleFill(), 0.6));
    p.drawRoundedRect(QRectF(0, 0, width(), 88), kLiveCardRadius, kLiveCardRadius);
    // A width of 1016 gives two blocks of 500, the second starting at 516. Their top at 104 is the
    // first block's 88 plus the gap of 16.
    const qreal half = (width() - 16) / 2.0;
    p.drawRoundedRect(QRectF(0, 104, half, 360), kLiveCardRadius, kLiveCardRadius);
    p.drawRoundedRect(QRectF(half + 16, 104, half, 360), kLiveCardRadius, kLiveCardRadius);
}

#include "moc_LiveCards.cpp"
