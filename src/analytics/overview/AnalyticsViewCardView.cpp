/*
 * Shows one pinned view as a card and keeps it in step with two sources. A change of the overview
 * model redraws the header, the pin toggle and the error line, while a change of the card's own
 * loader runs refreshBody, which picks skeleton, failed button or chart and has makeChart build
 * the widget. Loading starts when the card is first shown, not when it is made, and a key of the
 * view's definition, filters and period decides whether a later copy loads again. Funnel,
 * retention and paths charts come from a locked, process-wide table of factories that must be
 * filled before such cards are drawn.
 */
#include "analytics/overview/AnalyticsViewCardView.h"

#include "analytics/frame/AnalyticsTrendBars.h"
#include "analytics/overview/ActiveInstallsChart.h"
#include "ui/Formatting.h"
#include "ui/PlainToolTip.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/BusyIndicator.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/Retire.h"

#include <QCoro/QCoroCore>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <mutex>

namespace {

// Shared by the sentences, the failed button and the empty frame, so a card keeps its height when
// one of them replaces another.
constexpr int kViewCardMessageHeight = 128;

// A static inside a function is built on first use, so a registration that runs during program
// start still finds a ready mutex. The table below is made the same way.
std::mutex &viewCardChartsLock()
{
    static std::mutex m;
    return m;
}
// Hold viewCardChartsLock() for as long as the returned reference is used; the function itself
// does not lock.
QHash<int, AnalyticsViewCardChartFactory> &viewCardCharts()
{
    static QHash<int, AnalyticsViewCardChartFactory> table;
    return table;
}

QWidget *viewCardMessage(const QString &text, QWidget *parent)
{
    auto *label = new ThemedLabel(text, appFont(13), Theme::Role::textSecondary, 1.0, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFixedHeight(kViewCardMessageHeight);
    return label;
}

// Returns a widget in every case: the factory's chart, or a blank frame when no factory is
// registered or the factory gives null. makeChart passes the result on and refreshBody uses it
// without a null check.
QWidget *viewCardRegisteredChart(AnalyticsViewCard::ReportCase reportCase, const AnalyticsViewCard &card, const QString &name, QWidget *parent)
{
    // The factory is copied under the lock and called after it is released. The mutex is not
    // recursive, so a factory that itself registered a chart would otherwise block on it. An
    // unknown case yields an empty function, which the test below skips.
    AnalyticsViewCardChartFactory factory;
    {
        std::lock_guard guard(viewCardChartsLock());
        factory = viewCardCharts().value(int(reportCase));
    }
    if (factory)
        if (QWidget *w = factory(card, name, parent))
            return w;
    auto *frame = new QWidget(parent);
    frame->setFixedHeight(kViewCardMessageHeight);
    return frame;
}

// Puts the three current figures in a row above a compact chart of the daily numbers.
QWidget *viewCardActivity(const ActivityReport &report, const QString &today, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *figures = new QHBoxLayout;
    figures->setSpacing(16);
    const ActivityFigures &cur = report.headline.current;
    const std::pair<const char *, std::optional<double>> items[] = {{"DAU", cur.dau}, {"WAU", cur.wau}, {"MAU", cur.mau}};
    QFont big = tabularDigits(appFont(20, 600));
    big.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
    for (const auto &[label, value] : items) {
        auto *pair = new QHBoxLayout;
        pair->setSpacing(6);
        auto *l = new ThemedLabel(QString::fromLatin1(label), appFont(12), Theme::Role::textSecondary, 1.0, box);
        // A missing figure shows as a dash. A figure of zero is still a value and goes through the
        // number format like the others.
        auto *v = new ThemedLabel(value ? wholeNumber(double(analyticsRoundedCount(*value))) : QStringLiteral("-"), big, Theme::Role::textPrimary, 1.0, box);
        pair->addWidget(l, 0, Qt::AlignBaseline);
        pair->addWidget(v, 0, Qt::AlignBaseline);
        figures->addLayout(pair);
    }
    figures->addStretch(1);
    column->addLayout(figures);
    column->addWidget(new ActiveInstallsChart(completedActivityDays(report.daily, today), {}, true, {ActiveInstallsSeries::active}, box));
    return box;
}

} // namespace

// A second registration for the same case replaces the first. Cards already drawn keep their chart
// until refreshBody builds a new one.
void registerViewCardChart(AnalyticsViewCard::ReportCase reportCase, AnalyticsViewCardChartFactory factory)
{
    std::lock_guard guard(viewCardChartsLock());
    viewCardCharts().insert(int(reportCase), std::move(factory));
}

void clearViewCardChartsForTesting()
{
    std::lock_guard guard(viewCardChartsLock());
    viewCardCharts().clear();
}

// ---- small controls --------------------------------------------------------------------------------

AnalyticsGhostIconButton::AnalyticsGhostIconButton(QString icon, QString label, std::optional<QString> help, QWidget *parent)
    : PlainButton(parent)
{
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    setIcon(icon, label, help);
}

// Sets symbol, accessible name and tooltip together so they cannot drift apart; the constructor
// uses it too. Without a help text the label doubles as the tooltip.
void AnalyticsGhostIconButton::setIcon(const QString &icon, const QString &label, const std::optional<QString> &help)
{
    m_icon = icon;
    setAccessibleName(label);
    setToolTip(plainToolTip(help.value_or(label)));
    update();
}

void AnalyticsGhostIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isHovering()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(shape, Theme::subtleFill());
    }
    const QColor tint = isHovering() ? Theme::textPrimary() : Theme::textSecondary();
    // A 12-point symbol starting at 8 is centred in the 28-point button: (28 - 12) / 2 = 8.
    paintSymbol(p, QRectF(8, 8, 12, 12), m_icon, tint);
    paintFocusRing(p, QRectF(rect()), 6);
}

AnalyticsViewNameLink::AnalyticsViewNameLink(QString name, int size, int weight, QWidget *parent)
    : PlainButton(parent), m_font(appFont(size, weight))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setProperty("qmElides", true);
    setName(name);
}

void AnalyticsViewNameLink::setName(const QString &name)
{
    m_name = name;
    setAccessibleName(name);
    setToolTip(plainToolTip(QStringLiteral("Open ") + name));
    // The size hint is measured from the name, so the layout has to ask for it again; update()
    // alone would repaint at the old width.
    updateGeometry();
    update();
}

QSize AnalyticsViewNameLink::sizeHint() const
{
    const QFontMetricsF fm(m_font);
    // Rounded up and given one spare pixel, so that a name at its preferred width is not cut by
    // the whole-pixel metrics used in paintEvent. A name 83.2 wide asks for 84 + 1 = 85.
    return QSize(int(std::ceil(fm.horizontalAdvance(m_name))) + 1, int(std::ceil(fm.height())));
}

// A long name may shrink to 40 pixels and is then elided, while a name that needs 25 keeps 25 as
// its minimum.
QSize AnalyticsViewNameLink::minimumSizeHint() const { return QSize(std::min(40, sizeHint().width()), sizeHint().height()); }

void AnalyticsViewNameLink::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QFont f = m_font;
    // The underline goes on a copy of the font, so m_font, which sizeHint measures, stays the same
    // while hovered.
    f.setUnderline(isHovering());
    p.setFont(f);
    p.setPen(Theme::textPrimary());
    p.drawText(rect(), Qt::AlignLeading | Qt::AlignVCenter, QFontMetrics(f).elidedText(m_name, Qt::ElideRight, width()));
    p.setRenderHint(QPainter::Antialiasing);
    paintFocusRing(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4);
}

AnalyticsViewPinToggle::AnalyticsViewPinToggle(AnalyticsOverviewModel *model, AnalyticsSavedView view, QWidget *parent)
    : QWidget(parent), m_model(model), m_view(std::move(view)),
      m_button(new AnalyticsGhostIconButton(QStringLiteral("pin"), QString(), std::nullopt, this))
{
    setFixedSize(28, 28);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        // The model is held by a QPointer, which turns null when the model is destroyed, so a late
        // click does nothing.
        if (!m_model)
            return;
        // A view with a position is pinned. Its click sends a delete and files the write under the
        // card's own place, which is where refreshHeader looks for the error text. A view without
        // a position sends a post under the place of the chips.
        const bool pinned = m_view.position.has_value();
        QCoro::connect(m_model->setPin(m_view, pinned ? AnalyticsOverviewModel::Place::card(m_view.id) : AnalyticsOverviewModel::Place::chips(),
                                       pinned ? HTTPMethod::delete_ : HTTPMethod::post),
                       m_model.data(), [] {});
    });
    // The outcome of a write is not read in the click handler. It arrives through this signal,
    // after which refresh() asks the model whether the view is still busy.
    connect(model, &AnalyticsOverviewModel::changed, this, &AnalyticsViewPinToggle::refresh);
    refresh();
}

void AnalyticsViewPinToggle::setView(const AnalyticsSavedView &view)
{
    m_view = view;
    refresh();
}

bool AnalyticsViewPinToggle::showsSpinner() const { return m_model && m_model->busyViews().contains(m_view.id); }

// Swaps button and spinner to match the model, then sets symbol and texts from the view's
// position. The order matters: focus must leave the button before it is hidden, since Qt moves the
// focus of a hidden widget elsewhere, and it can return only once the button is visible again.
void AnalyticsViewPinToggle::refresh()
{
    const bool busy = showsSpinner();
    // Keyboard focus stays on the toggle while its button gives way to the spinner, and goes back
    // to the button when the write is over.
    if (busy && m_button->hasFocus())
        setFocus(Qt::OtherFocusReason);
    // The spinner is made the first time a write runs: most toggles never show one.
    if (busy && !m_spinner) {
        m_spinner = new BusyIndicator(14, Theme::Role::textSecondary, this);
        // Centres the 14-point spinner in the 28-point toggle: (28 - 14) / 2 = 7.
        m_spinner->move(7, 7);
    }
    m_button->setVisible(!busy);
    if (m_spinner)
        m_spinner->setVisible(busy);
    // The focus returns only if the toggle still holds it. If the user has moved on to another
    // control during the write, it is left there.
    if (!busy && hasFocus())
        m_button->setFocus(Qt::OtherFocusReason);
    if (m_view.position)
        m_button->setIcon(QStringLiteral("pin.slash"), QStringLiteral("Unpin ") + m_view.name, QStringLiteral("Unpin from the Overview"));
    else
        m_button->setIcon(QStringLiteral("pin"), QStringLiteral("Pin ") + m_view.name, QStringLiteral("Pin to the Overview"));
}

// When not clickable the button is disabled, so it emits no clicks. refreshBody reads that same
// enabled state to decide whether to connect a retry.
AnalyticsViewCardFailedButton::AnalyticsViewCardFailedButton(bool clickable, QWidget *parent) : PlainButton(parent)
{
    setFixedHeight(kViewCardMessageHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Could not load this view"));
    setAccessibleDescription(QStringLiteral("Try again"));
    if (clickable) {
        setToolTip(QStringLiteral("Try again"));
        setCursor(Qt::PointingHandCursor);
    } else {
        setEnabled(false);
    }
}

QString AnalyticsViewCardFailedButton::labelText() const
{
    return isHovering() && isEnabled() ? QStringLiteral("Could not load this view \u00b7 Try again") : QStringLiteral("Could not load this view");
}

QSize AnalyticsViewCardFailedButton::sizeHint() const { return QSize(240, kViewCardMessageHeight); }

void AnalyticsViewCardFailedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = isHovering() && isEnabled() ? Theme::textPrimary() : Theme::textSecondary();
    const QFont f = appFont(13);
    const QFontMetricsF fm(f);
    const QString text = labelText();
    // Symbol and text are centred as one group: 16 for the symbol's slot, 6 for the gap, then the
    // text. With a width of 400 and a text of 178, w is 200 and x is 100, so the symbol starts at
    // 100 and the text at 100 + 22 = 122. The hovered text is longer, so the group shifts left
    // then.
    const double w = 16 + 6 + fm.horizontalAdvance(text);
    const double x = (width() - w) / 2;
    paintSymbol(p, QRectF(x, (height() - 14) / 2.0, 14, 14), QStringLiteral("exclamationmark.circle"), color);
    p.setFont(f);
    p.setPen(color);
    p.drawText(QRectF(x + 22, 0, width() - x - 22, height()), Qt::AlignLeading | Qt::AlignVCenter, text);
    paintFocusRing(p, QRectF(rect()), 8);
}

namespace {
class ViewCardSkeletonBlock : public QWidget {
public:
    explicit ViewCardSkeletonBlock(QWidget *parent) : QWidget(parent) { setFixedHeight(112); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::opacity(Theme::subtleFill(), 0.7));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};
} // namespace

// Stands in the body until the first report or failure arrives, with a bar above a chart-sized
// block.
AnalyticsViewCardSkeleton::AnalyticsViewCardSkeleton(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Loading"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new SkeletonBar(96, 24, this));
    column->addWidget(new ViewCardSkeletonBlock(this));
}

// ---- the card --------------------------------------------------------------------------------------

AnalyticsReport<AnalyticsViewCard> *AnalyticsViewCardView::makeLoader(qint64 id, QObject *parent)
{
    return new AnalyticsReport<AnalyticsViewCard>(QStringLiteral("views/%1/card").arg(id), QStringLiteral("overview.card.%1").arg(id), true, parent);
}

// Builds the body widget for a loaded card and does not return null. Funnel, retention and paths
// reports with nothing in them get a sentence instead of a chart. The reportAs results are used
// without a null check, which relies on reportCase() naming the type that the report really holds.
QWidget *AnalyticsViewCardView::makeChart(const AnalyticsViewCard &card, const QString &name, const QString &today, bool retryable, QWidget *parent)
{
    using C = AnalyticsViewCard::ReportCase;
    // This test must come first, as the switch dereferences reportCase(). A card can load well and
    // still carry no report, so a failed button may also appear in the chart state.
    if (!card.report)
        return new AnalyticsViewCardFailedButton(retryable, parent);
    switch (*card.reportCase()) {
    case C::funnel: {
        const auto *r = card.reportAs<AnalyticsCustomFunnelReport>();
        if (r->cohort.installs == 0)
            return viewCardMessage(QStringLiteral("No install did the first step in this period"), parent);
        return viewCardRegisteredChart(C::funnel, card, name, parent);
    }
    case C::trend: return new AnalyticsTrendBars(AnalyticsTrendBarsData::fromTrend(*card.reportAs<AnalyticsEventTrendReport>()), 96, parent);
    case C::propTrend: return new AnalyticsTrendBars(AnalyticsTrendBarsData::fromPropTrend(*card.reportAs<AnalyticsPropTrendReport>()), 96, parent);
    case C::retention:
        if (card.reportAs<RetentionReport>()->cohorts.isEmpty())
            return viewCardMessage(QStringLiteral("No installs in this period"), parent);
        return viewCardRegisteredChart(C::retention, card, name, parent);
    case C::paths: {
        const auto *r = card.reportAs<AnalyticsPathsReport>();
        // An empty tree means there is no path to draw from the chosen event, so the sentence
        // names that event.
        if (r->tree.isEmpty())
            return viewCardMessage(QStringLiteral("Nobody did ") + r->event + QStringLiteral(" in this period"), parent);
        return viewCardRegisteredChart(C::paths, card, name, parent);
    }
    case C::activity: return viewCardActivity(*card.reportAs<ActivityReport>(), today, parent);
    }
    // Reached only by a value outside the listed cases. With no default label, compilers can warn
    // when a new case is added to the enum and not handled here.
    return new AnalyticsViewCardFailedButton(retryable, parent);
}

// m_view is declared before m_loader, so it is already filled when makeLoader reads its id; the
// parameter itself has been moved from by then. The loader stays bound to this id, since setView
// does not make a new one, so a card must keep getting copies of the same view.
AnalyticsViewCardView::AnalyticsViewCardView(AnalyticsOverviewModel *model, AnalyticsSavedView view, std::function<QString()> today,
                                             std::function<void(const AnalyticsSavedView &)> open, QWidget *parent)
    : QWidget(parent), m_model(model), m_view(std::move(view)), m_today(std::move(today)), m_open(std::move(open)),
      m_loader(makeLoader(m_view.id, this))
{
    setAccessibleName(m_view.name);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_icon = new SymbolView(analyticsViewKindIcon(m_view.kind), 13, Theme::Role::textSecondary, 1.0, this);
    m_icon->setFixedWidth(16);
    header->addWidget(m_icon);
    m_name = new AnalyticsViewNameLink(m_view.name, 14, 600, this);
    header->addWidget(m_name, 1);
    m_period = new ThemedLabel(QString(), appFont(12), Theme::Role::textSecondary, 1.0, this);
    header->addWidget(m_period);
    header->addSpacing(8);
    m_pin = new AnalyticsViewPinToggle(model, m_view, this);
    header->addWidget(m_pin);
    m_openButton = new AnalyticsGhostIconButton(QStringLiteral("arrow.up.right"), QString(), QStringLiteral("Open"), this);
    header->addWidget(m_openButton);
    column->addLayout(header);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_body);
    // Takes the spare height when the card is taller than its content, which keeps header and body
    // at the top.
    column->addStretch(1);

    // Reads m_view at the time of the click, so the callback gets the latest copy handed to
    // setView.
    const auto openIt = [this] {
        if (m_open)
            m_open(m_view);
    };
    connect(m_name, &QAbstractButton::clicked, this, openIt);
    connect(m_openButton, &QAbstractButton::clicked, this, openIt);
    connect(m_loader, &AnalyticsReportBase::changed, this, &AnalyticsViewCardView::refreshBody);
    connect(model, &AnalyticsOverviewModel::changed, this, &AnalyticsViewCardView::refreshHeader);
    // Both run once by hand, as no signal has fired yet. With nothing loaded, refreshBody puts up
    // the skeleton; the load itself waits for showEvent.
    refreshHeader();
    refreshBody();
}

void AnalyticsViewCardView::setView(const AnalyticsSavedView &view)
{
    m_view = view;
    m_pin->setView(view);
    refreshHeader();
    // A hidden card, or one that has not loaded yet, does not load here. showEvent makes the same
    // comparison later and catches up, so changing a hidden card several times costs one load.
    if (isVisible() && m_loadedKey && *m_loadedKey != LoadKey::of(m_view))
        reload();
}

void AnalyticsViewCardView::reload()
{
    if (!m_model)
        return;
    // Recorded before the load starts and kept even if it fails. Hiding and showing the card
    // therefore neither starts a second load nor repeats a failed one; that takes the retry button
    // or a changed view.
    m_loadedKey = LoadKey::of(m_view);
    // Nothing is done on completion, because the loader's changed signal already brings
    // refreshBody.
    QCoro::connect(m_loader->load(&m_model->store(), {}, false), this, [] {});
}

void AnalyticsViewCardView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // An empty optional differs from every key, so the first show loads. Later shows load only if
    // the view's key has changed in between.
    if (m_loadedKey != LoadKey::of(m_view))
        reload();
}

void AnalyticsViewCardView::refreshHeader()
{
    setAccessibleName(m_view.name);
    m_icon->setName(analyticsViewKindIcon(m_view.kind));
    m_name->setName(m_view.name);
    m_period->setText(analyticsViewPeriodLabel(m_view));
    m_openButton->setIcon(QStringLiteral("arrow.up.right"), QStringLiteral("Open ") + m_view.name, QStringLiteral("Open"));
    // Asks for the errors filed under this card's place, the same place the pin toggle names when
    // it unpins.
    const std::optional<QString> error = m_model ? m_model->errorText(AnalyticsOverviewModel::Place::card(m_view.id)) : std::nullopt;
    // The error line is made with the card's first error, under the header.
    if (error && !m_error) {
        m_error = new ThemedLabel(QString(), appFont(12), Theme::Role::negativeRed, 1.0, this);
        m_error->setWordWrap(true);
        // Index 0 is the header, so 1 places the line between the header and the body.
        static_cast<QVBoxLayout *>(layout())->insertWidget(1, m_error);
    }
    if (m_error) {
        // Once made, the line is kept and only emptied and hidden when the error is gone, so it
        // does not move in the layout.
        m_error->setText(error.value_or(QString()));
        m_error->setVisible(error.has_value());
    }
}

// Null while the body shows something else. It also finds the failed button that makeChart builds
// for a card without a report, where the body state is chart and not failed.
AnalyticsViewCardFailedButton *AnalyticsViewCardView::failedButton() const { return qobject_cast<AnalyticsViewCardFailedButton *>(m_chart); }

// Reports how the chart looks and changes nothing: a veil covering it at 40 % leaves 0.6 of it.
qreal AnalyticsViewCardView::chartOpacity() const
{
    return m_chart && m_chartDimmed ? 0.6 : 1.0;
}

namespace {
// The card's own colour over its chart at 40 %: the chart then reads as drawn at 60 % on the
// card. Not an opacity effect: the card lies in a report that dims itself with one while it
// refreshes, and Qt draws no effect inside another.
class AnalyticsViewCardVeil : public QWidget {
public:
    explicit AnalyticsViewCardVeil(QWidget *parent) : QWidget(parent)
    {
        // Lets clicks and hovering through to the chart, which stays usable while it refreshes.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Theme::opacity(Theme::cardBackground(), 0.4));
    }
};
} // namespace

// Shows the veil exactly over the chart, or hides it when there is no dimmed chart. It runs after
// each body refresh and whenever the chart moves or changes size.
void AnalyticsViewCardView::placeVeil()
{
    if (!m_chartDimmed || !m_chart) {
        if (m_veil)
            m_veil->hide();
        return;
    }
    if (!m_veil)
        m_veil = new AnalyticsViewCardVeil(this);
    // Veil and chart are both children of the card, so the chart's geometry can be used as it is.
    m_veil->setGeometry(m_chart->geometry());
    // A chart built after the veil lies above it among the card's children, so the veil has to be
    // raised each time.
    m_veil->raise();
    m_veil->show();
}

// The layout places the chart some time after refreshBody returns, and again on each resize, so
// the veil follows the chart's own events. Events of a replaced chart no longer match m_chart and
// are ignored. The event is passed on in every case.
bool AnalyticsViewCardView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_chart && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeVeil();
    return QWidget::eventFilter(watched, event);
}

void AnalyticsViewCardView::refreshBody()
{
    const std::optional<AnalyticsViewCard> &value = m_loader->value();
    // A loaded value wins over a failure, so a failed refresh leaves the last chart standing. The
    // skeleton covers the rest: nothing loaded yet, or a first load or a retry still running.
    BodyState state = BodyState::skeleton;
    if (value)
        state = BodyState::chart;
    else if (m_loader->failure() && !m_loader->isLoading())
        state = BodyState::failed;
    // While a load runs, a card without a report shows its failed label without a button.
    const bool retryable = !m_loader->isLoading();
    // Keeps the present widget if building it again would give the same one. A chart is redrawn
    // when its report differs, or when retryable does, since makeChart builds that into the failed
    // button. The failed state is rebuilt each time, and the skeleton is kept.
    const bool same = state == m_state && m_chart && (state != BodyState::chart || (m_drawn == value && m_drawnRetryable == retryable))
                      && (state != BodyState::failed);
    if (!same) {
        // m_chart is cleared before the old widget is retired, so events that widget still
        // receives are not taken by eventFilter for the current chart's.
        kit::retire(std::exchange(m_chart, nullptr));
        m_chart = nullptr;
        if (state == BodyState::chart)
            m_chart = makeChart(*value, m_view.name, m_today ? m_today() : QString(), retryable, this);
        else if (state == BodyState::failed)
            m_chart = new AnalyticsViewCardFailedButton(true, this);
        else
            m_chart = new AnalyticsViewCardSkeleton(this);
        // Covers both sources of a failed button, the one built above and the one from makeChart.
        // A disabled one gets no connection.
        if (auto *failed = qobject_cast<AnalyticsViewCardFailedButton *>(m_chart); failed && failed->isEnabled())
            connect(failed, &QAbstractButton::clicked, this, [this] {
                emit retryRequested();
                reload();
            });
        m_body->addWidget(m_chart);
        m_chart->installEventFilter(this);
        m_state = state;
        // Keeps a copy of the report drawn, for the comparison in the next call.
        m_drawn = value;
        m_drawnRetryable = retryable;
    }
    // Runs even when the widget was kept, because a refresh can start or end without changing the
    // report that is drawn.
    m_chartDimmed = state == BodyState::chart && m_loader->isRefreshing();
    placeVeil();
}

void AnalyticsViewCardView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::hairline(), 1));
    p.setBrush(Theme::cardBackground());
    // Moving the outline in by half a pixel puts the one-pixel pen on whole pixels, so it stays
    // sharp and inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

#include "moc_AnalyticsViewCardView.cpp"
