/*
 * Turns an app's detail, its local day series and the view state into a column of performance
 * cards, for either the App Store or Google Play. The setters store their input and call rebuild,
 * which walks the cards in display order: `keep` is asked first with a key over the card's inputs,
 * and a card is made and handed to `add` only when that answers false. Inside a scroll area, cards
 * below the visible part are made in later passes driven by a zero-interval timer, and a hidden
 * panel waits for its show event. The flags m_turnScheduled, m_rebuildOnShow and m_makeAll carry
 * this between passes. Choices made in the panel change m_state and are announced with
 * stateChanged, while a device choice is just requested.
 */
#include "appdetail/performance/PerformancePanel.h"

#include "appdetail/performance/AnalyticsCards.h"
#include "appdetail/performance/PanelCalculations.h"
#include "appdetail/performance/PerformanceWidgets.h"
#include "appdetail/PanelKit.h"
#include "appdetail/performance/PanelPieces.h"
#include "apps/PerformanceCalculations.h"
#include "platform/Desktop.h"
#include "ui/controls/SymbolView.h"
#include "ui/Countries.h"
#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/charts/AreaTrendChart.h"
#include "ui/charts/BarListView.h"
#include "ui/charts/DualTrendChart.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Cards.h"
#include "ui/controls/FlowChips.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/StatTiles.h"
#include "ui/controls/ThemedLabel.h"

#include <QGridLayout>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QAbstractScrollArea>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>

using namespace appdetail;

namespace {

ThemedLabel *text(const QString &s, qreal size, int weight, Theme::Role role, bool wrap = false)
{
    return panelkit::label(s, size, weight, role, wrap);
}

// "Performance" and "· synced <when>" on the left of a row whose layout `row`, when given, receives.
QWidget *headerRow(const std::optional<QString> &lastSyncedAt, QHBoxLayout **row = nullptr)
{
    // The layout is handed out after the stretch has been added, so widgets the caller appends
    // land at the right edge while the title stays left.
    auto *header = new QWidget;
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(0, 0, 0, 0);
    // The title and its "· synced" piece read as one line, one blank on each side of the dot.
    auto *title = new QHBoxLayout;
    title->setSpacing(0);
    title->addWidget(text(QStringLiteral("Performance"), 15, 600, Theme::Role::textPrimary));
    if (lastSyncedAt) {
        QLabel *synced = text(QStringLiteral("· synced ") + syncTimeLabel(*lastSyncedAt), 11, 400, Theme::Role::textTertiary);
        // The gap is measured in the font of the synced text, not of the larger title, so it
        // equals the blank that follows the dot in that same text.
        title->addSpacing(QFontMetrics(synced->font()).horizontalAdvance(QLatin1Char(' ')));
        title->addWidget(synced);
    }
    h->addLayout(title);
    h->addStretch();
    if (row)
        *row = h;
    return header;
}

using perfcards::areaChart;
using perfcards::card;

StatTile *tile(const QString &label, const QString &value, std::optional<double> delta = std::nullopt)
{
    return new StatTile(StatTile::Config{label, value, delta, true, false, std::nullopt});
}

StatStrip *strip(const QList<StatTile *> &tiles)
{
    auto *s = new StatStrip;
    for (StatTile *t : tiles)
        s->addWidget(t);
    return s;
}

// Gives the newest known value of a level such as active subscribers. It walks back from the last
// day and skips days without the metric: for 100, 102, none it returns 102. A stored 0 counts as
// known and ends the search; 0 also comes back when no day has the metric. Relies on the days
// being in ascending order.
double latestMetricValue(const QList<AppStoreDay> &days, DayMetric metric)
{
    for (auto it = days.crbegin(); it != days.crend(); ++it)
        if ((*it).*metric)
            return *((*it).*metric);
    return 0;
}

QWidget *legendDot(const QString &label, Theme::Role role)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(5);
    class Dot : public QWidget {
    public:
        // Local classes cannot carry Q_OBJECT, so the dot has no signals of its own. It keeps the
        // role rather than a colour and looks the colour up while painting, which lets a repaint
        // pick up a changed theme.
        explicit Dot(Theme::Role r) : m_role(r) { setFixedSize(8, 8); kit::followTheme(this); }
    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::color(m_role));
            p.drawEllipse(QRectF(rect()));
        }
    private:
        Theme::Role m_role;
    };
    h->addWidget(new Dot(role));
    h->addWidget(text(label, 11, 400, Theme::Role::textSecondary));
    return w;
}

QList<SegmentedPills::Option> rangeOptions()
{
    QList<SegmentedPills::Option> options;
    // The option value is the range as a plain int in a QVariant; makeRangePills preselects with
    // the same int and casts it back to PerfRange on a change.
    for (PerfRange r : allPerfRanges())
        options.append({label(r), QVariant::fromValue(int(r))});
    return options;
}

// A funnel step: title (upper case), value, optional share text.
QWidget *funnelStep(const QString &title, double value, std::optional<QString> share)
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(3);
    auto *t = new ThemedLabel(title.toUpper(), kit::trackedFont(10, 500, 0.4), Theme::Role::textTertiary);
    v->addWidget(t);
    v->addWidget(text(wholeNumber(value), 20, 600, Theme::Role::textPrimary));
    if (share)
        v->addWidget(text(*share, 10, 400, Theme::Role::textSecondary));
    // A fixed horizontal policy keeps the step at its natural width, so the spare width of the
    // funnel row goes to the connectors between the steps.
    w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return w;
}

// The piece between two funnel steps: a line with the rate in its middle, the rate's name below
// and, when there was a movement, the change in percentage points. The rate may be missing and
// then reads "-"; the change line is left out altogether in that case, as funnelRateChange needs
// both rates.
QWidget *funnelConnector(std::optional<double> rate, const QString &label, std::optional<double> change,
                         const std::optional<QString> &tooltip = std::nullopt)
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    // The top margin lowers the line so that it does not start level with the small step titles,
    // as the row aligns its items at the top.
    v->setContentsMargins(0, 12, 0, 0);
    v->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(panelkit::hairline(), 1);
    auto *pill = text(funnelRateText(rate), 12, 600, Theme::Role::textPrimary);
    pill->setObjectName(QStringLiteral("funnelRate"));
    pill->setContentsMargins(10, 4, 10, 4);
    pill->setStyleSheet(QStringLiteral("QLabel{border-radius:10px;}"));
    row->addWidget(pill);
    row->addWidget(panelkit::hairline(), 1);
    row->addWidget(new SymbolView(QStringLiteral("chevron.right"), 9, Theme::Role::textSecondary), 0, Qt::AlignVCenter);
    v->addLayout(row);
    // Medium weight: at 10 px the regular face's thin strokes fell just under 4.5:1 as drawn.
    auto *l = text(label, 10, 500, Theme::Role::textSecondary);
    l->setAlignment(Qt::AlignCenter);
    v->addWidget(l);
    if (const auto changeText = funnelChangeText(change)) {
        // Reading *change is allowed here because funnelChangeText gives a text only for a change
        // that is present and not 0. That also leaves just two cases for the colour: above 0 is
        // green, the rest is below 0 and red.
        auto *c = text(*changeText, 10, 500, *change > 0 ? Theme::Role::positiveGreen : Theme::Role::negativeRed);
        c->setObjectName(QStringLiteral("funnelChange"));
        // The arrows are replaced by words for screen readers: "↑ 0.1 pp" is announced as "up 0.1
        // pp".
        c->setAccessibleName(QString(*changeText).replace(QStringLiteral("↑"), QStringLiteral("up")).replace(QStringLiteral("↓"), QStringLiteral("down")));
        c->setAlignment(Qt::AlignCenter);
        v->addWidget(c);
    }
    if (tooltip)
        w->setToolTip(*tooltip);
    return w;
}

} // namespace

// m_cards is built from m_column, and members are initialised in the order the class declares
// them, not in the order of this list. m_column therefore has to stay declared before m_cards.
PerformancePanel::PerformancePanel(QWidget *parent) : QWidget(parent), m_column(new QVBoxLayout(this)), m_cards(m_column)
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    m_nextTurn.setSingleShot(true);
    // An interval of 0 fires on a later turn of the event loop. Being single-shot, the timer makes
    // one pass per start, and rebuild starts it again as long as cards are left.
    m_nextTurn.setInterval(0);
    connect(&m_nextTurn, &QTimer::timeout, this, &PerformancePanel::nextTurn);
}

// Both inputs are stored before the one rebuild, so no pass sees a new detail with the old local
// series. Cards whose keys did not change are kept, which makes a repeated call with equal data
// cheap.
void PerformancePanel::setDetail(const std::optional<AppDetail> &detail, const QList<AppStoreDay> &localSeries)
{
    m_detail = detail;
    m_local = localSeries;
    rebuild();
}

// Takes over the whole state from outside and emits nothing; stateChanged is for changes that
// start in the panel itself.
void PerformancePanel::setState(const PerformanceState &state)
{
    m_state = state;
    rebuild();
}

void PerformancePanel::setRange(PerfRange range)
{
    // Choosing the range already shown neither emits nor rebuilds. Otherwise the state is updated
    // before the signal, so a listener that reads the argument gets the new range, and the rebuild
    // follows last.
    if (range == m_state.range)
        return;
    m_state.range = range;
    emit stateChanged(m_state);
    rebuild();
}

QStringList PerformancePanel::cardNames() const
{
    return m_cards.names();
}

void PerformancePanel::add(QWidget *card, const QString &name)
{
    m_cards.add(card, name);
}

void PerformancePanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window choice stands on the left because || stops at the first true: the other way
    // round, a pending rebuild would skip it and the change impact card could be built with a key
    // its impacts lack. One rebuild then covers both reasons.
    if (selectDefaultImpactWindow() || m_rebuildOnShow)
        rebuild();
}

// Gives the distance from the panel's top to the bottom of the visible area, in the panel's own
// coordinates. It climbs to the nearest enclosing scroll area and answers none without one. With a
// viewport 800 high and the panel's top 300 below the viewport's top the result is 500; scrolled
// until the top is at -200 it is 1000. It can be negative when the panel starts below the visible
// area.
std::optional<int> PerformancePanel::windowBottom() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
            // mapTo requires its target to be an ancestor of this widget. A panel inside the
            // scroll area but outside its viewport, such as in a corner widget, has no such
            // position and counts as not scrolled.
            if (!area->viewport()->isAncestorOf(this))
                return std::nullopt;
            return area->viewport()->height() - mapTo(area->viewport(), QPoint(0, 0)).y();
        }
    return std::nullopt;
}

void PerformancePanel::finishDeferredCards()
{
    if (!hasDeferredCards())
        return;
    // While the flag is set, rebuild treats the panel as if it had no scroll area: it neither
    // waits for the panel to be shown nor stops at the visible bottom, so the pass makes the cards
    // left over. It is cleared right after, and later passes defer again.
    m_makeAll = true;
    rebuild();
    m_makeAll = false;
}

// When the change impact card comes on screen (the panel is shown, or impacts arrive while it
// is), a window key the first impact lacks gives way to the first key. True when it changed.
bool PerformancePanel::selectDefaultImpactWindow()
{
    if (!m_detail)
        return false;
    const auto &impacts = m_detail->appStore.changeImpacts;
    if (!impacts || impacts->isEmpty())
        return false;
    // The first impact alone decides which windows can be chosen, the same rule buildChangeImpact
    // uses for its pills. If both did not agree, the selected key could be missing among the
    // pills.
    const QStringList keys = orderedWindowKeys(impacts->first().windows);
    if (keys.isEmpty() || keys.contains(m_state.impactWindowKey))
        return false;
    // The keys are in ascending number order, so the default is the shortest window: with "7" and
    // "30" on offer and "14" remembered, the choice becomes "7".
    m_state.impactWindowKey = keys.first();
    // Announces the change but does not rebuild. showEvent rebuilds on a true result, and
    // buildAppStoreMetrics calls this before it reads the key in the running pass.
    emit stateChanged(m_state);
    return true;
}

// Runs one pass over the cards. It first decides whether to build now: a hidden panel in a scroll
// area just notes that a rebuild is due, while a panel without a scroll area is built even when
// hidden. Then it builds for the app's store and, if cards were left, arranges the next pass.
// m_turnScheduled tells a follow-up pass from a first one.
void PerformancePanel::rebuild()
{
    const std::optional<int> bottom = m_makeAll ? std::nullopt : windowBottom();
    // Hidden in the page (another tab is shown): made when the tab is opened.
    m_rebuildOnShow = bottom && !isVisible();
    // Returning before `begin` leaves the present cards untouched. The stored inputs are already
    // the new ones, so the pass run by showEvent uses the latest data, however many changes came
    // in between.
    if (m_rebuildOnShow)
        return;
    // `begin` and `end` enclose the pass. Every keep and add belongs between them, and the cutoff
    // for deferred cards is set after `begin`, before the first card is considered.
    m_cards.begin();
    // Shown in the page: the cards in the window now, those below it one a turn (a pass that
    // follows one that left cards makes one of them).
    if (bottom && isVisible())
        m_cards.setMakeOnlyAbove(*bottom, m_turnScheduled ? 1 : 0);
    if (m_detail) {
        // An app without a platform is treated as an iOS app and gets the App Store cards.
        const std::optional<StorePlatform> platform = m_detail->trackedApp.platform;
        if (isApple(platform.value_or(StorePlatform::ios)))
            buildAppStore(m_detail->appStore);
        else
            buildPlay(m_detail->playConsole);
    }
    m_cards.end();
    // Cleared only now because setMakeOnlyAbove read it above to allow this pass one card below
    // the visible part. It is set again below if cards are still left, which makes the next pass a
    // follow-up too.
    m_turnScheduled = false;
    if (m_cards.leftCardsInLastPass()) {
        m_turnScheduled = true;
        // A timer of its own, not a posted call: posted events are all delivered in one go (the
        // window's paint among them), so a posted pass would keep the first frame waiting; the
        // timer fires on a later turn of the event loop, after the window has been painted.
        m_nextTurn.start();
    } else {
        // A rebuild from a setter can finish the cards while a turn is still pending; stopping the
        // timer cancels that needless pass.
        m_nextTurn.stop();
    }
}

void PerformancePanel::nextTurn()
{
    // Guards against a turn that no longer has work: rebuild clears the flag when a pass leaves no
    // cards.
    if (!m_turnScheduled)
        return;
    // Taken off the screen meanwhile: the rest waits until it is shown again.
    if (!isVisible()) {
        // The two flags hand the remaining work over to showEvent. Clearing the first makes the
        // pass on showing count as a first pass, which fills the visible part before it defers
        // again; setting the second makes sure that pass happens.
        m_turnScheduled = false;
        m_rebuildOnShow = true;
        return;
    }
    rebuild();
}

// The pills show the range held in m_state at the time they are made and are not updated
// afterwards. A card that contains them must therefore have the range in its key, as the App Store
// header and the Play trend do, or it would be kept with the old selection.
SegmentedPills *PerformancePanel::makeRangePills()
{
    auto *pills = new SegmentedPills(rangeOptions(), int(m_state.range));
    pills->setObjectName(QStringLiteral("rangePills"));
    connect(pills, &SegmentedPills::selectionChanged, this, [this](const QVariant &v) { setRange(PerfRange(v.toInt())); });
    return pills;
}

// This and the finders below look a control up by its object name instead of holding a pointer,
// since cards come and go between passes. They give null while the card with that control is not
// built, so callers have to check, and the names must match those set by the builders.
AppButton *PerformancePanel::actionButton() const { return findChild<AppButton *>(QStringLiteral("actionButton")); }
SegmentedPills *PerformancePanel::rangePills() const { return findChild<SegmentedPills *>(QStringLiteral("rangePills")); }
SegmentedPills *PerformancePanel::devicePills() const { return findChild<SegmentedPills *>(QStringLiteral("devicePills")); }
SegmentedPills *PerformancePanel::impactWindowPills() const
{
    return findChild<SegmentedPills *>(QStringLiteral("impactWindowPills"));
}

// ---- Google Play ----------------------------------------------------------------------------------

void PerformancePanel::buildPlay(const std::optional<PlayConsolePanel> &panel)
{
    // No panel at all is shown as the unavailable state, so the notice code below has a state to
    // work with in that case too.
    const PlayConsoleDisplayState state = panel ? panel->displayState() : PlayConsoleDisplayState::unavailable;
    if (state == PlayConsoleDisplayState::ready) {
        buildPlayReady(*panel);
        return;
    }
    // The state is part of the key beside the panel, so a missing panel and a present one, or two
    // states, lead to a fresh notice.
    if (m_cards.keep(QStringLiteral("playNotice"), inputsKey(int(state), panel)))
        return;
    const PlayNotice notice = playNotice(state, panel);
    QBoxLayout *stack;
    Card *c = card(&stack, 10);
    stack->addWidget(new SectionHeader(notice.title, notice.message));
    const auto url = playSettingsButtonUrl(panel ? panel->settingsUrl : std::nullopt);
    // The button needs both a title from the notice and an address that passed
    // playSettingsButtonUrl. When either is missing the card consists of its texts alone, and
    // actionButton() finds nothing.
    if (notice.buttonTitle && url) {
        auto *button = new AppButton(*notice.buttonTitle, QStringLiteral("arrow.up.forward.app"), AppButtonVariant::primary);
        button->setObjectName(QStringLiteral("actionButton"));
        button->setToolTip(QStringLiteral("Opens Settings > Integrations on the web"));
        // The address is copied into the handler, because the click comes long after the local
        // `url` is gone.
        const QUrl target = *url;
        connect(button, &QAbstractButton::clicked, this, [target] { openInDefaultBrowser(target); });
        auto *row = new QHBoxLayout;
        row->addWidget(button);
        row->addStretch();
        stack->addLayout(row);
    }
    add(c, QStringLiteral("playNotice"));
}

void PerformancePanel::buildPlayReady(const PlayConsolePanel &panel)
{
    // Precondition: the panel has a summary, as it is read without a check. buildPlay calls this
    // for the ready state alone, so displayState must not answer ready for a panel without one.
    const PlaySummary &s = *panel.summary;
    // Header.
    if (!m_cards.keep(QStringLiteral("header"), inputsKey(panel.lastSyncedAt)))
        add(headerRow(panel.lastSyncedAt), QStringLiteral("header"));

    // Summary.
    if (!m_cards.keep(QStringLiteral("playSummary"), inputsKey(s))) {
        QBoxLayout *stack;
        Card *c = card(&stack, 14);
        const auto dash = QStringLiteral("-");
        // The figures of a row read at one precision ("7.0k" beside "12.4k"); a rating as everywhere ("4.2").
        const auto digits = [](std::initializer_list<double> row) {
            // One figure that needs a fraction gives the whole row one digit; otherwise the row
            // has none. Each of the two rows decides for itself.
            return std::any_of(row.begin(), row.end(), [](double v) { return compactNumberShowsFraction(v); }) ? 1 : 0;
        };
        const int first = digits({double(s.installs), double(s.visitors), double(s.uninstalls)});
        // Missing active devices stand in as 0 for this decision alone; their tile shows "-" and
        // not 0.
        const int second = digits({double(s.activeDevices.value_or(0)), double(s.crashes), double(s.anrs)});
        stack->addWidget(strip({tile(QStringLiteral("Installs"), compactNumber(s.installs, false, first), s.installsDelta),
                                tile(QStringLiteral("Listing visitors"), compactNumber(s.visitors, false, first), s.visitorsDelta),
                                tile(QStringLiteral("Listing conversion"),
                                     s.conversionRate ? QString(fixedDecimal(1, *s.conversionRate) + QLatin1Char('%')) : dash),
                                tile(QStringLiteral("Uninstalls"), compactNumber(s.uninstalls, false, first))}));
        stack->addWidget(panelkit::hairline());
        // Active devices and the rating can be missing and then show a dash. Crashes and ANRs are
        // plain counts here, so their 0 is shown as a number.
        stack->addWidget(strip({tile(QStringLiteral("Active devices"), s.activeDevices ? compactNumber(*s.activeDevices, false, second) : dash),
                                tile(QStringLiteral("Rating"), s.rating ? fixedDecimal(1, *s.rating) : dash),
                                tile(QStringLiteral("Crashes"), compactNumber(s.crashes, false, second)),
                                tile(QStringLiteral("ANRs"), compactNumber(s.anrs, false, second))}));
        stack->addWidget(text(QStringLiteral("Last 30 days of data (") + shortDay(s.from) + QStringLiteral(" to ") + shortDay(s.through) +
                                  QStringLiteral("), vs the 30 days before. Installs are new users; listing conversion is acquisitions "
                                                 "per store listing visitor, as Google reports them. Google posts each day a few days later."),
                              11, 400, Theme::Role::textSecondary, true));
        add(c, QStringLiteral("playSummary"));
    }

    // Funnel.
    if (s.visitors > 0 && !m_cards.keep(QStringLiteral("playFunnel"), inputsKey(s))) {
        // The funnel is made only with visitors above 0, since they are its 100% and the base of
        // the conversion rate.
        QBoxLayout *stack;
        Card *c = card(&stack, 14);
        stack->addWidget(new SectionHeader(QStringLiteral("Store listing funnel"),
                                           QStringLiteral("Last 30 days. Google does not report how often your app was shown in search, "
                                                          "so the funnel starts at the store listing.")));
        // The explicit QString gives both branches of ?: the same type even where + produces a
        // string-builder expression instead of a QString.
        const QString rate = s.conversionRate ? QString(fixedDecimal(1, *s.conversionRate) + QLatin1Char('%')) : QStringLiteral("-");
        auto step = [](const QString &title, double value, std::optional<QString> note) {
            auto *w = new QWidget;
            auto *v = new QVBoxLayout(w);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(2);
            v->addWidget(new ThemedLabel(title.toUpper(), kit::trackedFont(10, 500, 0.6), Theme::Role::textSecondary));
            v->addWidget(text(wholeNumber(value), 22, 600, Theme::Role::textPrimary));
            if (note)
                v->addWidget(text(*note, 11, 400, Theme::Role::textSecondary));
            return w;
        };
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(step(QStringLiteral("Listing visitors"), s.visitors, QStringLiteral("100%")));
        row->addStretch();
        auto *arrow = new QVBoxLayout;
        arrow->setSpacing(2);
        auto *arrowSymbol = new SymbolView(QStringLiteral("arrow.right"), 12, Theme::Role::textSecondary);
        // The arrow gets an empty accessible name because it is decoration: the rate and its
        // caption below say what it stands for.
        arrowSymbol->setAccessibleName(QString());
        arrow->addWidget(arrowSymbol, 0, Qt::AlignHCenter);
        arrow->addWidget(text(rate, 13, 500, Theme::Role::textPrimary), 0, Qt::AlignHCenter);
        arrow->addWidget(text(QStringLiteral("listing conversion"), 11, 400, Theme::Role::textSecondary), 0, Qt::AlignHCenter);
        row->addLayout(arrow);
        row->addStretch();
        // The note is left out without a rate; otherwise it would read "- of visitors".
        QWidget *acq = step(QStringLiteral("Acquisitions"), s.acquisitions,
                            s.conversionRate ? std::optional<QString>(rate + QStringLiteral(" of visitors")) : std::nullopt);
        acq->setToolTip(QStringLiteral("Store listing acquisitions as Google reports them"));
        row->addWidget(acq);
        stack->addLayout(row);
        add(c, QStringLiteral("playFunnel"));
    }

    // Trend.
    if (!m_cards.keep(QStringLiteral("playTrend"), inputsKey(panel.series, int(m_state.range)))) {
        // The range counts for this card but not for the summary, the funnel or the tables, which
        // cover a fixed 30 days. A range change therefore remakes the trend alone, with fresh
        // pills inside it.
        QBoxLayout *stack;
        Card *c = card(&stack, 14);
        stack->addWidget(new SectionHeader(QStringLiteral("Installs and listing visitors"),
                                           QStringLiteral("Daily new users and store listing visitors"), makeRangePills()));
        // Cuts by number of entries, not by date: of 120 entries a range of 30 keeps those from
        // index 90 on. A series with gaps thus reaches further back than 30 calendar days.
        const QList<PlayDay> days = cutByRange(panel.series.value_or(QList<PlayDay>{}), m_state.range);
        QList<double> installs, visitors;
        QList<QString> ds;
        for (const PlayDay &d : days) {
            // A day without a figure is entered as 0 rather than skipped. The three lists must
            // stay equally long, as the charts pair values and dates by index.
            installs << d.installs.value_or(0);
            visitors << d.visitors.value_or(0);
            ds << d.date;
        }
        auto *row = new QHBoxLayout;
        row->setSpacing(16);
        // The values come in as a copy that is moved on into the chart, while the dates are shared
        // by both columns. The stretch of 1 gives the two charts equal shares of the width.
        const auto column = [&](const QString &caption, QList<double> v, Theme::Role accent) {
            auto *col = new QVBoxLayout;
            col->setSpacing(6);
            col->addWidget(text(caption, 12, 500, Theme::Role::textSecondary));
            col->addWidget(areaChart(std::move(v), ds, accent, 160, ChartValueFormat::compact(), caption, {}));
            row->addLayout(col, 1);
        };
        column(QStringLiteral("Installs"), installs, Theme::Role::accentBlue);
        column(QStringLiteral("Listing visitors"), visitors, Theme::Role::textSecondary);
        stack->addLayout(row);
        add(c, QStringLiteral("playTrend"));
    }

    // Breakdown tables.
    const auto table = [this](const QString &name, const QString &title, const QString &subtitle,
                              const std::optional<QList<PlayBreakdownRow>> &rows, const QString &label, const QString &empty,
                              const std::function<QString(const QString &)> &rowName) {
        // The rows are the whole key, because the other arguments are fixed for a given card name.
        // Should a title, a text or the naming function ever depend on data, that data has to join
        // the key, or the card would be kept with stale texts.
        if (m_cards.keep(name, inputsKey(rows)))
            return;
        QBoxLayout *stack;
        Card *c = card(&stack, 12);
        stack->addWidget(new SectionHeader(title, subtitle));
        // A missing list and an empty one are treated alike: both show the `empty` sentence
        // instead of a table head without rows.
        const QList<PlayBreakdownRow> list = rows.value_or(QList<PlayBreakdownRow>{});
        if (list.isEmpty()) {
            stack->addWidget(text(empty, 13, 400, Theme::Role::textSecondary, true));
        } else {
            // One row with installs is enough to turn the column on for the whole table. Rows
            // without them then show 0: with 12 in the first row and none in the second, the cells
            // read 12 and 0. The head and the rows get the same flag, so their columns match.
            const bool showInstalls = std::any_of(list.cbegin(), list.cend(), [](const PlayBreakdownRow &r) { return r.installs.has_value(); });
            auto *head = new QHBoxLayout;
            head->setSpacing(10);
            head->setContentsMargins(0, 6, 0, 6);
            // Adds one column title; a width of 0 marks the name column, which takes the space
            // left over. The titles align with the painted rows only because both use the same
            // width constants, right alignment and a gap of 10. A change to the spacing here has
            // to be repeated in BreakdownRowView::paintEvent.
            const auto headCell = [&head](const QString &t, int width) {
                auto *l = new ThemedLabel(t.toUpper(), kit::trackedFont(10, 500, 0.4), Theme::Role::textSecondary);
                if (width > 0) {
                    l->setFixedWidth(width);
                    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                    head->addWidget(l);
                } else {
                    head->addWidget(l, 1);
                }
                return l;
            };
            headCell(label, 0);
            if (showInstalls)
                headCell(QStringLiteral("Installs"), breakdownInstallsWidth);
            headCell(QStringLiteral("Visitors"), breakdownVisitorsWidth);
            headCell(QStringLiteral("Acquisitions"), breakdownAcquisitionsWidth)
                ->setToolTip(QStringLiteral("Store listing acquisitions as Google reports them"));
            headCell(QStringLiteral("Conversion"), breakdownConversionWidth);
            stack->addLayout(head);
            auto *rowsBox = new QVBoxLayout;
            // No spacing between rows, as each row already includes its divider and its padding in
            // its height.
            rowsBox->setSpacing(0);
            for (const PlayBreakdownRow &r : list)
                rowsBox->addWidget(new BreakdownRowView(r, rowName, showInstalls));
            stack->addLayout(rowsBox);
        }
        add(c, name);
    };
    // Search terms and traffic sources are shown as they arrive; just the countries need their
    // codes turned into names.
    const auto same = [](const QString &v) { return v; };
    table(QStringLiteral("playSearchTerms"), QStringLiteral("Google Play search terms"),
          QStringLiteral("What people searched on Google Play before visiting your listing, last 30 days. Google files most generic "
                         "searches under Explore, so searches for your app's name lead here."),
          panel.searchTerms, QStringLiteral("Search term"), QStringLiteral("No search terms reported for this period."), same);
    table(QStringLiteral("playCountries"), QStringLiteral("Countries"), QStringLiteral("Last 30 days"), panel.countries,
          QStringLiteral("Country"), QStringLiteral("No country data for this period."), playCountryName);
    table(QStringLiteral("playSources"), QStringLiteral("Traffic sources"), QStringLiteral("Last 30 days"), panel.sources,
          QStringLiteral("Source"), QStringLiteral("No traffic source data for this period."), same);
}

// ---- App Store Connect ----------------------------------------------------------------------------

void PerformancePanel::buildAppStore(const AppStorePanel &panel)
{
    // The checks run from the most basic obstacle to the least and stop at the first that applies:
    // not connected, a problem with the connection, an app that is not owned. A connection problem
    // thus replaces the metrics even when the panel still carries some. Only when none applies are
    // the metric cards built.
    if (!panel.connected) {
        // The card reads no data, so a constant key is enough and it stays the same card for as
        // long as this case lasts.
        if (m_cards.keep(QStringLiteral("connectCard"), 0))
            return;
        QBoxLayout *stack;
        Card *c = card(&stack, 8);
        stack->addWidget(new SectionHeader(QStringLiteral("Connect App Store Connect"),
                                           QStringLiteral("Link your account to see real downloads, proceeds, subscriptions and impressions.")));
        auto *button = new AppButton(QStringLiteral("Connect App Store Connect"), QStringLiteral("link"), AppButtonVariant::primary);
        button->setObjectName(QStringLiteral("actionButton"));
        // The panel does not open the settings itself; the click is passed on as
        // openSettingsRequested, also from the attention card below.
        connect(button, &QAbstractButton::clicked, this, &PerformancePanel::openSettingsRequested);
        stack->addWidget(button, 0, Qt::AlignLeft);
        add(c, QStringLiteral("connectCard"));
        return;
    }
    // The flags may be absent, and absence is read in opposite ways: no word on a connection
    // problem means there is none, while no word on ownership, checked further down, means the app
    // is not owned.
    if (panel.authProblem.value_or(false)) {
        if (m_cards.keep(QStringLiteral("attentionCard"), inputsKey(panel.lastError)))
            return;
        QBoxLayout *stack;
        Card *c = card(&stack, 8);
        stack->addWidget(perfcards::symbolLabel(QStringLiteral("exclamationmark.triangle.fill"),
                                                QStringLiteral("App Store Connect needs attention"), 15, 600, Theme::Role::warningAmber));
        // The service's own message goes first and the general sentence is used just when there is
        // none. It is the card's one variable text, hence the key over lastError.
        stack->addWidget(text(panel.lastError.value_or(QStringLiteral(
                                  "Your App Store Connect connection is no longer valid. Reconnect to resume syncing metrics.")),
                              13, 400, Theme::Role::textSecondary, true));
        auto *button = new AppButton(QStringLiteral("Fix in Settings"), QStringLiteral("wrench.adjustable"), AppButtonVariant::primary);
        button->setObjectName(QStringLiteral("actionButton"));
        connect(button, &QAbstractButton::clicked, this, &PerformancePanel::openSettingsRequested);
        stack->addWidget(button, 0, Qt::AlignLeft);
        add(c, QStringLiteral("attentionCard"));
        return;
    }
    if (!panel.owned.value_or(false)) {
        if (m_cards.keep(QStringLiteral("notOwnedCard"), 0))
            return;
        QBoxLayout *stack;
        Card *c = card(&stack, 12);
        stack->addWidget(new SectionHeader(QStringLiteral("Performance"),
                                           QStringLiteral("App Store metrics are only available for apps in your own App Store Connect "
                                                          "account. This app is tracked for keyword and competitor research.")));
        add(c, QStringLiteral("notOwnedCard"));
        return;
    }
    buildAppStoreMetrics(panel);
}

void PerformancePanel::buildAppStoreMetrics(const AppStorePanel &panel)
{
    // Two series feed the cards. `full` goes to the totals, because a comparison needs the days
    // before the selected range; `chart` is the cut part that the charts draw. Giving `chart` to
    // metricWindows would leave no earlier days to compare with.
    const QList<AppStoreDay> full = fullSeries(panel, m_local);
    const QList<AppStoreDay> chart = cutByRange(full, m_state.range);
    const ChangeMap changes = changeLabelsByDay(panel.changeEvents.value_or(QList<ChangeEvent>{}));
    // For the unlimited range there is no entry count and n is 0. `whole` says so explicitly, so n
    // has no meaning on its own and the two are passed together.
    const int n = entryCount(m_state.range).value_or(0);
    const bool whole = m_state.range == PerfRange::all;
    const int range = int(m_state.range);
    // What the cards read, summed up once: a card is made again only when its inputs change.
    const size_t fullKey = inputsKey(full);
    // These partial keys are combined again by inputsKey in the cards below, so the long series
    // are hashed once per pass instead of once per card. A card must list every part it reads; a
    // missing one would leave it outdated after a change.
    const size_t chartKey = inputsKey(chart);
    const size_t changesKey = inputsKey(panel.changeEvents);
    const size_t splitKey = inputsKey(panel.device, panel.deviceSplit);

    // 1 Header.
    const std::optional<int> switchingTo =
        m_state.switchingTo ? std::optional<int>(int(*m_state.switchingTo)) : std::nullopt;
    // The key covers what the header displays, including the range for its pills and the device
    // being switched to for the spinner. Without the latter the spinner would neither appear nor
    // go away.
    if (!m_cards.keep(QStringLiteral("header"), inputsKey(panel.lastSyncedAt, panel.devices, panel.device, range, switchingTo))) {
        QHBoxLayout *h;
        QWidget *header = headerRow(panel.lastSyncedAt, &h);
        const QList<PerformanceDevice> options = performanceDeviceOptions(panel.devices);
        if (!options.isEmpty()) {
            auto *group = new QWidget;
            group->setAccessibleName(QStringLiteral("Devices"));
            auto *g = new QHBoxLayout(group);
            g->setContentsMargins(0, 0, 0, 0);
            g->setSpacing(6);
            // While a switch is running, the pills already show the requested device although the
            // loaded figures are still those of the old one. The spinner marks this, and the
            // disabled pills prevent a second request before the first is answered.
            const bool switching = m_state.switchingTo.has_value();
            if (switching) {
                auto *busy = new QProgressBar;
                busy->setObjectName(QStringLiteral("deviceSpinner"));
                // A range from 0 to 0 makes a QProgressBar show a busy animation instead of a
                // portion.
                busy->setRange(0, 0);
                busy->setTextVisible(false);
                busy->setFixedSize(16, 6);
                g->addWidget(busy);
            }
            QList<SegmentedPills::Option> pills;
            for (PerformanceDevice d : options)
                pills.append({deviceLabel(d), int(d)});
            const PerformanceDevice selected = switching ? *m_state.switchingTo : shownDevice(panel);
            auto *devicePills = new SegmentedPills(pills, int(selected));
            devicePills->setObjectName(QStringLiteral("devicePills"));
            devicePills->setEnabled(!switching);
            // A click just asks for the device; m_state is not touched here. The new selection
            // arrives from outside, through setState or a panel loaded for that device.
            connect(devicePills, &SegmentedPills::selectionChanged, this,
                    [this](const QVariant &v) { emit deviceRequested(PerformanceDevice(v.toInt())); });
            g->addWidget(devicePills);
            h->addWidget(group);
        }
        // The range pills are added whether or not devices can be chosen, so they end up rightmost
        // in both cases.
        h->addWidget(makeRangePills());
        add(header, QStringLiteral("header"));
    }
    // 2 Device split note.
    if (const auto note = deviceSplitNote(panel.device, panel.deviceSplit); note && !m_cards.keep(QStringLiteral("deviceSplitNote"), inputsKey(*note)))
        add(text(*note, 11, 400, Theme::Role::textSecondary, true), QStringLiteral("deviceSplitNote"));
    // 3 Change marker legend.
    if (!changes.isEmpty() && !m_cards.keep(QStringLiteral("changeLegend"), 0))
        add(perfcards::symbolLabel(QStringLiteral("flag.fill"),
                                   QStringLiteral("Dashed markers show when you changed this app's metadata - hover a line for details."),
                                   11, 400, Theme::Role::textSecondary, true),
            QStringLiteral("changeLegend"));
    // 4 Summary tiles.
    if (!m_cards.keep(QStringLiteral("summaryTiles"), inputsKey(fullKey, range))) {
        // The tiles depend on the whole series and the range, not on the change labels, so an
        // edited listing does not remake them.
        QBoxLayout *stack;
        Card *c = card(&stack, 12);
        // The four figures side by side read at one precision ("7.0k" beside "107.4k").
        const std::array<DayMetric, 4> metrics{&AppStoreDay::downloads, &AppStoreDay::impressions, &AppStoreDay::proceeds,
                                               &AppStoreDay::inAppPurchases};
        // The totals are computed once here to settle the precision before a tile is made. If a
        // single one calls for a fraction, the four are written with one digit, the money figure
        // included.
        const bool fraction = std::any_of(metrics.cbegin(), metrics.cend(), [&](DayMetric metric) {
            return compactNumberShowsFraction(metricTotal(metric, metricWindows(full, metric, n, whole).current));
        });
        // Makes one tile: the total of the metric's current window, and its change against the
        // window before. Proceeds alone are formatted as currency.
        const auto metricTile = [&](const QString &label, DayMetric metric, bool currency) {
            const MetricWindows w = metricWindows(full, metric, n, whole);
            return tile(label, compactNumber(metricTotal(metric, w.current), currency, fraction ? 1 : 0),
                        metricChangePercent(metric, w.current, w.previous));
        };
        stack->addWidget(strip({metricTile(QStringLiteral("Downloads"), &AppStoreDay::downloads, false),
                                metricTile(QStringLiteral("Impressions"), &AppStoreDay::impressions, false),
                                metricTile(QStringLiteral("Proceeds"), &AppStoreDay::proceeds, true),
                                metricTile(QStringLiteral("Purchases"), &AppStoreDay::inAppPurchases, false)}));
        add(c, QStringLiteral("summaryTiles"));
    }
    // 5 Funnel or its placeholder.
    const bool funnelUnsplit = hasNoDeviceSplit(panel, QStringLiteral("product_page_views"));
    // The funnel needs a device split, so a kept funnel never falls through to the placeholder.
    const bool funnelShown = !funnelUnsplit && anyAbove(full, {&AppStoreDay::productPageViews});
    // The funnel needs page views above 0 somewhere in the whole series, not necessarily in the
    // selected range. In a range without them the card stays and shows its steps with what there
    // is.
    if (funnelShown && !m_cards.keep(QStringLiteral("conversionFunnel"), inputsKey(fullKey, range))) {
        QBoxLayout *stack;
        Card *c = card(&stack, 14);
        stack->addWidget(new SectionHeader(QStringLiteral("Conversion funnel")));
        // The impressions fix the windows, and the same days then serve page views and downloads
        // too. Separate windows for each metric could cover different days, and the rates would
        // divide figures that do not belong together.
        const MetricWindows w = metricWindows(full, &AppStoreDay::impressions, n, whole);
        const ConversionFunnelTotals cur = conversionFunnelTotals(w.current);
        // Without an earlier window there are no earlier totals; the connectors then get no
        // previous rate and leave out the change.
        const std::optional<ConversionFunnelTotals> prev =
            w.previous ? std::optional(conversionFunnelTotals(*w.previous)) : std::nullopt;
        const QString rangeText = funnelRangeLabel(m_state.range);
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        // Impressions are the base of the shares, hence the fixed 100%. The steps have stretch 0
        // and the connectors 1, so the lines between them grow with the window while the figures
        // keep their width.
        row->addWidget(funnelStep(QStringLiteral("Impressions · ") + rangeText, cur.impressions, QStringLiteral("100%")), 0, Qt::AlignTop);
        // The change is a difference in points, not a relative one: from 4.9% to 5.2% it reads "↑
        // 0.3 pp".
        row->addWidget(funnelConnector(cur.tapThroughRate, QStringLiteral("tap-through"),
                                       funnelRateChange(cur.tapThroughRate, prev ? prev->tapThroughRate : std::nullopt)),
                       1, Qt::AlignTop);
        row->addWidget(funnelStep(QStringLiteral("Page views · ") + rangeText, cur.pageViews, funnelShareText(cur.pageViews, cur.impressions)),
                       0, Qt::AlignTop);
        row->addWidget(funnelConnector(cur.conversionRate, QStringLiteral("page conversion"),
                                       funnelRateChange(cur.conversionRate, prev ? prev->conversionRate : std::nullopt),
                                       QStringLiteral("Installs made straight from search results skip the product page, so this can exceed 100%.")),
                       1, Qt::AlignTop);
        row->addWidget(funnelStep(QStringLiteral("Downloads · ") + rangeText, cur.downloads, funnelShareText(cur.downloads, cur.impressions)),
                       0, Qt::AlignTop);
        stack->addLayout(row);
        add(c, QStringLiteral("conversionFunnel"));
    } else if (funnelUnsplit && anyAbove(full, {&AppStoreDay::impressions})) {
        // The placeholder appears only for a panel whose page views are not split by device and
        // that has impressions. A series without either gets no card here, neither a funnel nor an
        // explanation.
        if (!m_cards.keep(QStringLiteral("conversionFunnelNoSplit"), 0))
            add(perfcards::noDeviceSplitCard(QStringLiteral("Conversion funnel"), std::nullopt), QStringLiteral("conversionFunnelNoSplit"));
    }
    // 6 Subscriptions.
    if (anyAbove(full, {&AppStoreDay::activeSubscriptions, &AppStoreDay::activeTrials, &AppStoreDay::mrr,
                        &AppStoreDay::subscriptionsStarted, &AppStoreDay::trialsStarted}) &&
        !hasNoDeviceSplit(panel, QStringLiteral("active_subscriptions"))
        && !m_cards.keep(QStringLiteral("subscriptions"), inputsKey(fullKey, chartKey, changesKey, range))) {
        // The card reads `full` for the tiles, `chart` for the curve and the change labels for its
        // markers, so its key holds all three and the range.
        QBoxLayout *stack;
        Card *c = card(&stack, 14);
        stack->addWidget(new SectionHeader(QStringLiteral("Subscriptions"),
                                           QStringLiteral("Paying subscribers, free trials and recurring revenue. New paid counts direct "
                                                          "purchases and trials that converted.")));
        // For figures that count events, such as new or cancelled subscriptions, the days of the
        // window are summed. No previous window is used, so these tiles have no change.
        const auto flow = [&](const QString &label, DayMetric metric) {
            return tile(label, compactNumber(metricTotal(metric, metricWindows(full, metric, n, whole).current), false));
        };
        // The first group holds levels and takes the latest known value, as adding them up would
        // count the same subscriber once a day: 100 and 102 on two days mean 102 paying, not 202.
        // The second group holds events and is summed over the selected range.
        auto *tiles = new SubscriptionTiles(
            {tile(QStringLiteral("Paying"), compactNumber(latestMetricValue(full, &AppStoreDay::activeSubscriptions), false)),
             tile(QStringLiteral("In trial"), compactNumber(latestMetricValue(full, &AppStoreDay::activeTrials), false)),
             tile(QStringLiteral("MRR"), compactNumber(latestMetricValue(full, &AppStoreDay::mrr), true))},
            {flow(QStringLiteral("New paid"), &AppStoreDay::subscriptionsStarted),
             flow(QStringLiteral("Trials"), &AppStoreDay::trialsStarted),
             flow(QStringLiteral("Trial to paid"), &AppStoreDay::trialConversions),
             flow(QStringLiteral("Cancelled"), &AppStoreDay::subscriptionsCancelled)});
        tiles->setObjectName(QStringLiteral("subscriptionTiles"));
        stack->addWidget(tiles);
        // The tiles look at the whole series but the curve at the selected range. When the range
        // has no recurring revenue above 0, the curve is dropped and the tiles remain.
        if (anyAbove(chart, {&AppStoreDay::mrr}))
            stack->addWidget(areaChart(dayValues(chart, &AppStoreDay::mrr), dayDates(chart), Theme::Role::positiveGreen, 140,
                                       ChartValueFormat::currency(), QStringLiteral("MRR"), changes));
        add(c, QStringLiteral("subscriptions"));
    }
    // 7 Acquisition.
    if (!m_cards.keep(QStringLiteral("acquisition"), inputsKey(chartKey, changesKey))) {
        QBoxLayout *stack;
        Card *c = card(&stack, 14);
        // Decided on the selected days, so changing the range can switch the card between two
        // curves with a legend and a single downloads curve.
        const bool withImpressions = anyAbove(chart, {&AppStoreDay::impressions});
        stack->addWidget(new SectionHeader(withImpressions ? QStringLiteral("Acquisition") : QStringLiteral("Downloads"),
                                           QStringLiteral("Downloads and impressions over the selected range")));
        if (!withImpressions) {
            stack->addWidget(areaChart(dayValues(chart, &AppStoreDay::downloads), dayDates(chart), Theme::Role::accentBlue, 200,
                                       ChartValueFormat::compact(), QStringLiteral("Downloads"), changes));
        } else {
            // Downloads are the primary series and impressions the secondary one. The colours and
            // labels set below, and the legend dots after them, follow that assignment; swapping
            // one means swapping the rest.
            auto *dual = new DualTrendChart(dayValues(chart, &AppStoreDay::downloads), dayValues(chart, &AppStoreDay::impressions));
            dual->setPrimaryColor(Theme::Role::accentBlue);
            dual->setSecondaryColor(Theme::Role::textSecondary);
            dual->setPrimaryLabel(QStringLiteral("Downloads"));
            dual->setSecondaryLabel(QStringLiteral("Impressions"));
            dual->setChartHeight(220);
            dual->setDates(dayDates(chart));
            dual->setChanges(changes);
            stack->addWidget(dual);
            auto *legend = new QHBoxLayout;
            legend->setSpacing(14);
            legend->addWidget(legendDot(QStringLiteral("Impressions"), Theme::Role::textSecondary));
            legend->addWidget(legendDot(QStringLiteral("Downloads"), Theme::Role::accentBlue));
            legend->addStretch();
            stack->addLayout(legend);
        }
        add(c, QStringLiteral("acquisition"));
    }
    // 8 Proceeds.
    if (metricTotal(&AppStoreDay::proceeds, chart) > 0 && !m_cards.keep(QStringLiteral("proceeds"), inputsKey(chartKey, changesKey))) {
        // Reached only when the selected days add up to proceeds above 0; a range without income
        // has no card rather than a flat line.
        QBoxLayout *stack;
        Card *c = card(&stack, 12);
        stack->addWidget(new SectionHeader(QStringLiteral("Proceeds"),
                                           QStringLiteral("What you earned (USD, net of Apple's commission) from paid downloads, in-app "
                                                          "purchases and every subscription payment.")));
        stack->addWidget(areaChart(dayValues(chart, &AppStoreDay::proceeds), dayDates(chart), Theme::Role::positiveGreen, 200,
                                   ChartValueFormat::currency(), QStringLiteral("Proceeds"), changes));
        add(c, QStringLiteral("proceeds"));
    }
    // 9 Top countries.
    if (panel.territories && !panel.territories->isEmpty() && !m_cards.keep(QStringLiteral("topCountries"), inputsKey(panel.territories))) {
        const QList<TerritoryRow> &rows = *panel.territories;
        // What counts is whether a figure was reported at all, not its size: a single row with 0
        // downloads is enough to make downloads the measure of the whole card. The subtitle below
        // names exactly the figures found this way.
        const bool downloads = std::any_of(rows.cbegin(), rows.cend(), [](const TerritoryRow &r) { return r.downloads.has_value(); });
        const bool impressions = std::any_of(rows.cbegin(), rows.cend(), [](const TerritoryRow &r) { return r.impressions.has_value(); });
        const QString subtitle = downloads ? (impressions ? QStringLiteral("Downloads, proceeds and impressions, last 30 days")
                                                          : QStringLiteral("Downloads and proceeds, last 30 days"))
                                           : (impressions ? QStringLiteral("Proceeds and impressions, last 30 days")
                                                          : QStringLiteral("Proceeds, last 30 days"));
        QList<BarListView::Row> bars;
        // Takes the first eight rows in the order they arrive, without sorting. The rows must
        // therefore come with the most important country first.
        for (const TerritoryRow &r : rows.mid(0, 8)) {
            BarListView::Row bar;
            const QString upper = r.country.toUpper();
            bar.label = upper;
            // With downloads in the data the bar measures them and proceeds move to the second
            // figure. Without them the bar measures proceeds, and the second figure is left empty
            // so the same amount is not shown twice.
            bar.value = downloads ? r.downloads.value_or(0) : r.proceeds.value_or(0);
            bar.secondary = downloads ? r.proceeds : std::nullopt;
            if (impressions)
                bar.tertiary = compactNumber(r.impressions.value_or(0), false);
            bar.leadingEmoji = flagEmoji(r.country);
            // The pop-out spells out the country's name beside the flag, where the bar itself has
            // just the code. A code that names no region is shown in upper case instead.
            bar.popoutTitle = QString(flagEmoji(r.country) + QLatin1Char(' ') + regionName(upper).value_or(upper));
            QList<QPair<QString, QString>> popout;
            for (const auto &[k, v] : performanceDayRows(r.downloads, r.proceeds, r.impressions))
                popout.append({k, v});
            bar.popout = popout;
            bars.append(bar);
        }
        QBoxLayout *stack;
        Card *c = card(&stack, 12);
        stack->addWidget(new SectionHeader(QStringLiteral("Top countries"), subtitle));
        // The bars measure proceeds exactly when no row has downloads, so the view is told
        // !downloads to match the value chosen above.
        stack->addWidget(new BarListView(bars, !downloads, true));
        add(c, QStringLiteral("topCountries"));
    }
    // 10 Traffic sources.
    if (!hasNoDeviceSplit(panel, QStringLiteral("trafficSources"))
        && !m_cards.keep(QStringLiteral("trafficSources"), inputsKey(panel.trafficSources))) {
        // Unlike the countries, this card also appears without data, so that the reader learns why
        // nothing is listed yet.
        QBoxLayout *stack;
        Card *c = card(&stack, 12);
        stack->addWidget(new SectionHeader(QStringLiteral("Traffic sources"),
                                           QStringLiteral("Referrer apps and websites that sent people to your App Store page over the last 30 days.")));
        const QList<TrafficSourceRow> rows = panel.trafficSources.value_or(QList<TrafficSourceRow>{});
        if (rows.isEmpty()) {
            stack->addWidget(text(QStringLiteral("No referrer traffic recorded yet. Sources appear once Apple reports which apps and "
                                                 "websites sent people to your page."),
                                  13, 400, Theme::Role::textSecondary, true));
        } else {
            stack->addWidget(new TrafficSourceBars(rows));
        }
        add(c, QStringLiteral("trafficSources"));
    }
    // 11 Advanced analytics.
    switch (analyticsState(panel, chart)) {
    // The three states exclude each other: the first two have a single card with fixed content and
    // a constant key, and only the ready state goes through the individual analytics cards.
    case AnalyticsState::notRequested:
        if (!m_cards.keep(QStringLiteral("analyticsNotRequested"), 0))
            add(perfcards::analyticsNotRequestedCard(), QStringLiteral("analyticsNotRequested"));
        break;
    case AnalyticsState::waiting:
        if (!m_cards.keep(QStringLiteral("analyticsWaiting"), 0))
            add(perfcards::analyticsWaitingCard(), QStringLiteral("analyticsWaiting"));
        break;
    case AnalyticsState::ready:
        // analyticsSlots settles which cards are shown and in which order; this loop adds just the
        // key each of them needs.
        for (const AnalyticsSlot slot : analyticsSlots(panel, chart)) {
            size_t key = 0;
            // Each case names what its card reads. A slot without a case keeps the key 0 and would
            // be kept even after its data changed, so a new slot that reads data needs a case
            // here. Engagement also depends on the device split and therefore includes splitKey.
            switch (slot) {
            case AnalyticsSlot::conversionRate: key = inputsKey(chartKey, changesKey); break;
            case AnalyticsSlot::impressionsBySource: key = inputsKey(panel.impressionsBySource, changesKey); break;
            case AnalyticsSlot::downloadsByDevice: key = inputsKey(panel.downloadsByDevice, changesKey); break;
            case AnalyticsSlot::sessionsByAppVersion: key = inputsKey(panel.sessionsByAppVersion, changesKey); break;
            case AnalyticsSlot::engagement: key = inputsKey(fullKey, chartKey, changesKey, splitKey, range); break;
            case AnalyticsSlot::stability: key = inputsKey(fullKey, chartKey, changesKey, range); break;
            default: break;  // the placeholders read nothing
            }
            // The same name must go to keep and to add, as it is how the next pass finds the card
            // again.
            const QString name = slotName(slot);
            if (!m_cards.keep(name, key))
                add(perfcards::analyticsSlotCard(slot, panel, chart, full, changes, m_state.range), name);
        }
        break;
    }
    // 12 Change impact. Coming on screen while the panel shows, it picks its default window first.
    if (panel.changeImpacts && !panel.changeImpacts->isEmpty() && isVisible() && !m_cards.card(QStringLiteral("changeImpact")))
        selectDefaultImpactWindow();
    // The key reads m_state.impactWindowKey after the default may have been chosen just above. In
    // the reverse order the card would be looked up and built for the old window.
    if (panel.changeImpacts && !panel.changeImpacts->isEmpty()
        && !m_cards.keep(QStringLiteral("changeImpact"), inputsKey(panel.changeImpacts, m_state.impactWindowKey)))
        add(buildChangeImpact(*panel.changeImpacts), QStringLiteral("changeImpact"));
}

// Builds the card with one entry per listing change: its date, chips for what changed, the metrics
// before and after, and a status if there is one. Requires a list that is not empty, because the
// first impact supplies the windows to choose from; the caller checks this.
QWidget *PerformancePanel::buildChangeImpact(const QList<ChangeImpact> &impacts)
{
    QBoxLayout *stack;
    Card *c = card(&stack, 12);
    const QStringList keys = orderedWindowKeys(impacts.first().windows);
    SegmentedPills *impactPills = nullptr;
    // With fewer than two windows there is nothing to choose, and the section header gets a null
    // control.
    if (keys.size() >= 2) {
        QList<SegmentedPills::Option> options;
        for (const QString &k : keys)
            options.append({k + QStringLiteral("-day"), k});
        impactPills = new SegmentedPills(options, m_state.impactWindowKey);
        impactPills->setObjectName(QStringLiteral("impactWindowPills"));
        connect(impactPills, &SegmentedPills::selectionChanged, this, [this](const QVariant &v) {
            // The new key is stored before the rebuild because it is part of the card's key: that
            // difference is what gets this card made again for the chosen window, while cards with
            // unchanged keys are kept.
            m_state.impactWindowKey = v.toString();
            emit stateChanged(m_state);
            rebuild();
        });
    }
    stack->addWidget(new SectionHeader(QStringLiteral("Metadata change impact"),
                                       QStringLiteral("How each listing change moved your metrics (before vs after). Correlation, not proof - "
                                                      "seasonality, featuring and ads move these too."),
                                       impactPills));
    for (const ChangeImpact &impact : impacts) {
        auto *entry = new QVBoxLayout;
        entry->setSpacing(6);
        entry->setContentsMargins(0, 4, 0, 4);
        auto *head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(text(impact.date, 11, 600, Theme::Role::textPrimary));
        QStringList chips;
        for (const MetadataChange &ch : impact.changes)
            chips << impactChangeChip(ch);
        head->addWidget(new FlowChipsInline(chips));
        head->addStretch();
        // Impacts need not have the same windows, so each one resolves the choice for itself. With
        // "30" selected, an impact that has only "7" shows its 7-day figures; the label next to it
        // names the window really used. An impact without windows ends after its heading.
        const std::optional<QString> key = resolvedImpactWindow(impact, m_state.impactWindowKey);
        if (key)
            head->addWidget(text(*key + QStringLiteral("-day window"), 10, 400, Theme::Role::textTertiary));
        entry->addLayout(head);
        if (key) {
            // The impact is const, so this QHash lookup inserts nothing and gives a value whose
            // life the reference extends. The key is certain to exist, as resolvedImpactWindow
            // picks it from this impact.
            const ImpactWindow &window = impact.windows[*key];
            const QList<ImpactCell> cells = impactCells(window);
            if (cells.isEmpty()) {
                entry->addWidget(text(QStringLiteral("No metric data around this date yet."), 11, 400, Theme::Role::textSecondary));
            } else {
                QList<QWidget *> cellWidgets;
                for (const ImpactCell &cell : cells) {
                    auto *w = new QWidget;
                    // The name allows a cell to be found by its metric. The entries repeat these
                    // names, so a lookup has to start from the right entry.
                    w->setObjectName(QStringLiteral("impact.") + cell.key);
                    auto *row = new QHBoxLayout(w);
                    row->setContentsMargins(0, 0, 0, 0);
                    row->setSpacing(4);
                    row->addWidget(text(cell.label, 11, 400, Theme::Role::textSecondary));
                    auto *value = text(cell.value, 11, cell.emphasized ? 600 : 400, cell.role);
                    value->setObjectName(QStringLiteral("value"));
                    // Set just when the spoken form differs from the drawn one, such as "now 42"
                    // for "→ 42"; otherwise the label keeps its own text.
                    if (!cell.spoken.isEmpty())
                        value->setAccessibleName(cell.spoken);
                    row->addWidget(value);
                    row->addStretch();
                    cellWidgets << w;
                }
                entry->addWidget(new AdaptiveGrid(cellWidgets, 140, 8, 6));
            }
            // A status on a complete window is a lasting caveat about its figures and is drawn in
            // amber. On a window that is not complete yet it is a quiet remark.
            if (const auto status = impactStatus(window))
                entry->addWidget(text(*status, 10, 400, window.complete ? Theme::Role::warningAmber : Theme::Role::textTertiary));
        }
        stack->addLayout(entry);
        stack->addWidget(panelkit::hairline());
    }
    return c;
}

#include "moc_PerformancePanel.cpp"
