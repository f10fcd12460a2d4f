/*
 * Shows the breakdown of one event in a window-modal sheet, with tools for following the event,
 * alerting on it and pinning its trend. Each change of the model runs
 * AnalyticsBreakdownSheet::render(), which shows the body, a problem or a skeleton and hands a
 * loaded breakdown to AnalyticsBreakdownBody::render(). The body in turn updates the prop menu,
 * the trend and the value table. Most parts are made when first needed and later hidden or
 * refilled, so each render must set their visibility again. done() reports a close by the user,
 * while finish() closes without that signal.
 */
#include "analytics/events/AnalyticsBreakdownSheet.h"

#include "analytics/data/AnalyticsFormat.h"
#include "analytics/data/AnalyticsMenuPill.h"
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/events/AnalyticsAlertPanel.h"
#include "analytics/events/AnalyticsValueTable.h"
#include "analytics/frame/AnalyticsEventChips.h"
#include "analytics/frame/AnalyticsNotices.h"
#include "analytics/frame/AnalyticsPinning.h"
#include "analytics/frame/AnalyticsTrendBars.h"
#include "ui/Formatting.h"
#include "ui/PlainToolTip.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/FocusOrder.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/KitPainters.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/Retire.h"
#include "ui/controls/ThemedLabel.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
QFont sheetMonoFont(int size, int weight = 400)
{
    QFont f = monospacedFont(size, weight);
    return f;
}

QString sheetCount(double n)
{
    return wholeNumber(double(analyticsRoundedCount(n)));
}

// The trend's placeholder: a short bar over a 96-point block.
class SheetTrendPlaceholder : public QWidget {
public:
    explicit SheetTrendPlaceholder(QWidget *parent) : QWidget(parent)
    {
        // The bar, the gap and the block, 132 in all. The 96 is the height given to
        // AnalyticsTrendBars, so the chart can replace the block without a jump; the 36 in
        // paintEvent is the 24 and the 12.
        setFixedHeight(24 + 12 + 96);
        setAccessibleName(QStringLiteral("Loading"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        kit::paintSkeletonBar(p, QRectF(0, 0, 96, 24), 0.9);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::opacity(Theme::subtleFill(), 0.7));
        p.drawRoundedRect(QRectF(0, 36, width(), 96), 6, 6);
    }
};
} // namespace

// ---- the alert toggle ----

AnalyticsAlertToggle::AnalyticsAlertToggle(QWidget *parent) : PlainButton(parent)
{
    setCheckable(true);
    setText(QStringLiteral("Alert me"));
    setAccessibleName(QStringLiteral("Alert me"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void AnalyticsAlertToggle::setOn(bool on)
{
    // Sets the check state that PlainButton already flips on a click, so that the owner's own flag
    // decides in the end.
    setChecked(on);
    update();
}

void AnalyticsAlertToggle::setFiring(bool firing)
{
    if (firing != m_firing) {
        m_firing = firing;
        update();
    }
}

QSize AnalyticsAlertToggle::sizeHint() const
{
    // Rounded up, as a fraction lost here would clip the last letter. It measures the same words
    // and font that paintEvent draws, so a change to either must be made in both places.
    const int text = int(std::ceil(QFontMetricsF(appFont(13, 500)).horizontalAdvance(QStringLiteral("Alert me"))));
    // Left margin, bell, gap, text and right margin, the same numbers that paintEvent uses: the
    // text starts at 12 + 14 + 8 = 34.
    return {12 + 14 + 8 + text + 12, 32};
}

void AnalyticsAlertToggle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Theme::hairline(), 1));
    p.setBrush(isOn() ? Theme::subtleFill() : isHovering() ? Theme::opacity(Theme::subtleFill(), 0.6) : QColor(Qt::transparent));
    p.drawRoundedRect(r, 6, 6);
    const QRectF bell(12, (height() - 14) / 2.0, 14, 14);
    paintSymbol(p, bell, QStringLiteral("bell"), Theme::textPrimary());
    if (m_firing) {
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::negativeRed());
        // The dot sits over the bell's upper right corner: with the bell ending at 26 it covers 24
        // to 30, which leaves 4 free before the text at 34.
        p.drawEllipse(QRectF(bell.right() - 4 + 2, bell.top() - 2 - 2, 6, 6));
    }
    p.setFont(appFont(13, 500));
    p.setPen(Theme::textPrimary());
    p.drawText(QRectF(bell.right() + 8, 0, width() - bell.right() - 8 - 12, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    paintFocusRing(p, r, 6);
}

// ---- the skeleton ----

AnalyticsBreakdownSkeleton::AnalyticsBreakdownSkeleton(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Loading"));
}

QSize AnalyticsBreakdownSkeleton::sizeHint() const
{
    // Matches what paintEvent draws: 10 + 12 + 30 + 6 × 36 = 268. There the rows start at 64 and
    // repeat every 36, so the thin bar of the sixth ends at 64 + 180 + 18 + 6 = 268.
    return {480, 10 + 12 + 30 + 6 * (12 + 12 + 6 + 6)};
}

void AnalyticsBreakdownSkeleton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    qreal y = 0;
    kit::paintSkeletonBar(p, QRectF(0, y, 64, 10), 0.9);
    y += 10 + 12;
    kit::paintSkeletonBar(p, QRectF(0, y, 240, 30), 0.9);
    y += 30 + 12;
    for (int i = 0; i < 6; ++i) {
        kit::paintSkeletonBar(p, QRectF(0, y, 480, 12), 0.9);
        // The thin bars shrink from 90 percent of 480 to 20 percent, that is from 432 to 96, like
        // a list of values sorted by size.
        kit::paintSkeletonBar(p, QRectF(0, y + 18, (90 - 14 * i) * 480 / 100.0, 6), 0.9);
        y += 12 + 6 + 6 + 12;
    }
}

// ---- the body ----

AnalyticsBreakdownBody::AnalyticsBreakdownBody(AnalyticsEventsModel &model, QWidget *parent) : QWidget(parent), m_model(&model)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(18);
}

// The prop in use is put first when the list lacks it, so the menu can still mark it as chosen.
// With props plan and source and the prop tier, the choices are tier, plan, source.
QStringList AnalyticsBreakdownBody::propChoices(const AnalyticsEventBreakdown &breakdown)
{
    QStringList choices = breakdown.props;
    if (breakdown.prop && !choices.contains(*breakdown.prop))
        choices.prepend(*breakdown.prop);
    return choices;
}

QString AnalyticsBreakdownBody::olderPeriodText()
{
    return QStringLiteral("Values are only known for the last 30 days, and this period is older.");
}

// During a fade this is the value in between; before the data block is made it is 1.
qreal AnalyticsBreakdownBody::dataOpacity() const
{
    return m_dim ? m_dim->opacity() : 1.0;
}

// Without any choice there is nothing to split, so the empty note stands alone and the method ends
// early. Otherwise the split, notice and data blocks are made together on the first call, which is
// why m_split alone is tested before using all of them.
void AnalyticsBreakdownBody::render(const AnalyticsEventBreakdown &breakdown)
{
    if (!m_model)
        return;
    const QStringList choices = propChoices(breakdown);
    if (choices.isEmpty()) {
        if (!m_empty) {
            // Created without text, because the words are set as rich text on the label inside.
            m_empty = new AnalyticsEmptyNote(QString(), std::nullopt, true, this);
            // Our own words around a fixed example, set monospaced.
            if (auto *label = m_empty->findChild<QLabel *>()) {
                label->setTextFormat(Qt::RichText);
                label->setText(QStringLiteral("This event carried no props in the last two days, so there is nothing to split it by. Add props "
                                              "(for example <span style=\"font-family:%1; font-size:12px\">{ \"plan\": \"annual\" }</span>) to "
                                              "see their values here.")
                                   .arg(monospacedFamilyCss()));
            }
            // The same words without markup, for screen readers. The two texts are kept alike by
            // hand.
            m_empty->setAccessibleName(QStringLiteral("This event carried no props in the last two days, so there is nothing to split it by. Add "
                                                      "props (for example { \"plan\": \"annual\" }) to see their values here."));
            m_column->addWidget(m_empty);
        }
        m_empty->show();
        if (m_split)
            m_split->hide();
        if (m_data)
            m_data->hide();
        if (m_stale)
            m_stale->hide();
        return;
    }
    if (m_empty)
        m_empty->hide();
    if (!m_split) {
        m_split = new QWidget(this);
        auto *block = new QVBoxLayout(m_split);
        block->setContentsMargins(0, 0, 0, 0);
        block->setSpacing(6);
        block->addWidget(new ThemedLabel(QStringLiteral("Split by"), appFont(12, 500), Theme::Role::textSecondary, 1.0, m_split));
        m_pill = new AnalyticsMenuPill(QStringLiteral("Split by prop"), m_split);
        m_pill->setMaxWidth(260);
        // Reads m_choices and m_chosen when it is called, so later renders only have to update
        // those two members.
        m_pill->rows = [this] {
            QList<AnalyticsMenuRow> rows;
            for (const QString &choice : std::as_const(m_choices)) {
                AnalyticsMenuRow row = AnalyticsMenuRow::choice(choice, choice == m_chosen, [this, choice] {
                    // The selection is asked for at the moment of the click, and may be gone by
                    // then; in that case the click does nothing.
                    if (m_model && m_model->selected())
                        m_model->loadBreakdown(*m_model->selected(), choice);
                });
                row.monospaced = true;
                rows.append(row);
            }
            return rows;
        };
        block->addWidget(m_pill, 0, Qt::AlignLeft);
        m_column->addWidget(m_split);

        m_stale = new AnalyticsStaleLine(QString(), false, this);
        connect(m_stale, &AnalyticsStaleLine::retry, this, [this] {
            if (m_model)
                m_model->retryDrawer();
        });
        m_column->addWidget(m_stale);

        m_data = new QWidget(this);
        m_dataColumn = new QVBoxLayout(m_data);
        m_dataColumn->setContentsMargins(0, 0, 0, 0);
        m_dataColumn->setSpacing(20);
        m_dim = new QGraphicsOpacityEffect(m_data);
        m_dim->setOpacity(1.0);
        // An enabled effect makes Qt draw the whole data block through an offscreen picture, so it
        // is on only while the block is dimmed or fading.
        m_dim->setEnabled(false);
        m_data->setGraphicsEffect(m_dim);
        m_fade = new QPropertyAnimation(m_dim, "opacity", this);
        m_fade->setDuration(150);
        m_fade->setEasingCurve(QEasingCurve::OutCubic);
        // Runs when a fade reaches its end: the effect stays on at 0.6 and goes off at full
        // opacity. A fade stopped halfway by a newer one does not send finished, so it cannot
        // switch the effect off too early.
        connect(m_fade, &QPropertyAnimation::finished, this, [this] { m_dim->setEnabled(m_dimmed); });
        m_column->addWidget(m_data);
    }
    m_split->show();
    m_data->show();
    m_choices = choices;
    m_chosen = breakdown.prop;
    m_pill->setTitle(breakdown.prop.value_or(QStringLiteral("Choose a prop")));
    m_pill->setActive(breakdown.prop.has_value());

    const std::optional<QString> notice = m_model->drawerNotice();
    m_stale->setVisible(notice.has_value());
    if (notice)
        m_stale->setMessage(*notice, m_model->drawerFailure() && m_model->drawerFailure()->kind() == AnalyticsFailure::Kind::offline);

    // Data that is being reloaded, or that stands under a notice, stays readable but is dimmed to
    // show that it may not be current.
    const bool dimmed = m_model->isLoadingDrawer() || notice.has_value();
    // render() runs on many model changes; without this check each of them would start the fade
    // over.
    if (dimmed != m_dimmed) {
        m_dimmed = dimmed;
        m_dim->setEnabled(true);
        m_fade->stop();
        // Starts from the opacity reached so far, so a load that ends during the fade turns it
        // round without a jump: at 0.8 it goes back up from 0.8.
        m_fade->setStartValue(m_dim->opacity());
        m_fade->setEndValue(dimmed ? 0.6 : 1.0);
        m_fade->start();
    }
    renderTrend();
    renderValues(breakdown);
}

// The chart, the message and the placeholder each show for one kind of trend, so at most one is
// visible. All are inserted at index 0, which keeps them above the values whichever part is made
// first.
void AnalyticsBreakdownBody::renderTrend()
{
    const AnalyticsEventsModel::Trend &trend = m_model->trend();
    const auto kind = trend.kind();
    if (kind == AnalyticsEventsModel::Trend::Kind::value) {
        const AnalyticsTrendBarsData data = AnalyticsTrendBarsData::fromPropTrend(*trend.report());
        if (!m_trendBars) {
            m_trendBars = new AnalyticsTrendBars(data, 96, m_data);
            m_dataColumn->insertWidget(0, m_trendBars);
        } else if (m_trendBars->data() != data) {
            // The comparison keeps a change elsewhere in the model from giving the chart the same
            // data again.
            m_trendBars->setData(data);
        }
    }
    if (m_trendBars)
        m_trendBars->setVisible(kind == AnalyticsEventsModel::Trend::Kind::value);
    if (kind == AnalyticsEventsModel::Trend::Kind::failed && !m_trendMessage) {
        m_trendMessage = new ThemedLabel(QString(), appFont(12), Theme::Role::textSecondary, 1.0, m_data);
        m_trendMessage->setWordWrap(true);
        m_dataColumn->insertWidget(0, m_trendMessage);
    }
    if (m_trendMessage) {
        m_trendMessage->setVisible(kind == AnalyticsEventsModel::Trend::Kind::failed);
        m_trendMessage->setText(trend.message());
    }
    if (kind == AnalyticsEventsModel::Trend::Kind::loading && !m_trendPlaceholder) {
        m_trendPlaceholder = new SheetTrendPlaceholder(m_data);
        m_dataColumn->insertWidget(0, m_trendPlaceholder);
    }
    if (m_trendPlaceholder)
        m_trendPlaceholder->setVisible(kind == AnalyticsEventsModel::Trend::Kind::loading);
}

// Ends with either a message or the table on show. A missing report or window is explained by the
// age of the period; a report with a window but no values names the event and the range instead.
// Past the message branch both the report and the window are known to be set.
void AnalyticsBreakdownBody::renderValues(const AnalyticsEventBreakdown &breakdown)
{
    const auto &report = breakdown.report;
    std::optional<QString> message;
    if (!report || !report->window)
        message = olderPeriodText();
    else if (report->values.isEmpty())
        message = QStringLiteral("No ") + breakdown.event + QStringLiteral(" events in ") + analyticsRangeLabel(report->window->from, report->window->to) +
                  QStringLiteral(".");
    if (message) {
        if (!m_valuesMessage) {
            m_valuesMessage = new ThemedLabel(QString(), appFont(13), Theme::Role::textSecondary, 1.0, m_data);
            m_valuesMessage->setWordWrap(true);
            m_dataColumn->addWidget(m_valuesMessage);
        }
        m_valuesMessage->setText(*message);
        m_valuesMessage->show();
        if (m_values)
            m_values->hide();
        return;
    }
    if (m_valuesMessage)
        m_valuesMessage->hide();
    if (!m_values) {
        m_values = new AnalyticsValueTable(*report, *report->window, m_data);
        m_dataColumn->addWidget(m_values);
    } else {
        // The table is kept and refilled, so another prop or period does not build it anew.
        m_values->setReport(*report, *report->window);
    }
    m_values->show();
}

// ---- the sheet ----

AnalyticsBreakdownSheet::AnalyticsBreakdownSheet(AnalyticsEventsModel &model, QString event, QWidget *parent)
    : QDialog(parent), m_model(&model), m_event(std::move(event))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(m_event);
    setFixedWidth(sheetWidth);
    setMinimumHeight(minHeight);
    setMaximumHeight(maxHeight);
    resize(sheetWidth, idealHeight);
    setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 16, 20, 16);
    headerRow->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(6);
    m_titleRow = new QHBoxLayout;
    m_titleRow->setSpacing(8);
    m_title = new ThemedLabel(m_event, sheetMonoFont(16, 600), Theme::Role::textPrimary, 1.0, header);
    m_title->setElided(Qt::ElideMiddle);
    m_title->setProperty("qmElides", true);
    // A long name is shortened in the middle, so the tooltip is where it can be read whole.
    m_title->setToolTip(plainToolTip(m_event));
    m_titleRow->addWidget(m_title);
    m_titleRow->addStretch(1);
    titles->addLayout(m_titleRow);
    m_subtitle = new ThemedLabel(QString(), appFont(13), Theme::Role::textSecondary, 1.0, header);
    m_subtitle->setWordWrap(true);
    titles->addWidget(m_subtitle);
    headerRow->addLayout(titles, 1);
    headerRow->addSpacing(8);
    m_done = new AppButton(QStringLiteral("Done"), std::nullopt, AppButtonVariant::secondary, AppButtonSize::small, header);
    // Goes through the override of done(), as Escape and the window's close button do in QDialog,
    // so each of these sends closeRequested.
    connect(m_done, &AppButton::clicked, this, [this] { done(QDialog::Accepted); });
    headerRow->addWidget(m_done, 0, Qt::AlignTop);
    column->addWidget(header);
    column->addWidget(new HairlineDivider(this));

    m_scroll = new QScrollArea(this);
    kit::makePageScroll(m_scroll);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *contentWidget = new QWidget(m_scroll);
    m_content = new QVBoxLayout(contentWidget);
    m_content->setContentsMargins(20, 20, 20, 20);
    m_content->setSpacing(16);
    m_tools = new QHBoxLayout;
    m_tools->setSpacing(8);
    // Decided once, as the event of a sheet does not change. m_next stays unset for the two events
    // left out.
    if (offersWhatHappensNext(m_event)) {
        m_next = new AppButton(QStringLiteral("What happens next"), QStringLiteral("arrow.triangle.branch"), AppButtonVariant::outline,
                               AppButtonSize::small, contentWidget);
        connect(m_next, &AppButton::clicked, this, &AnalyticsBreakdownSheet::whatHappensNext);
        m_tools->addWidget(m_next);
    }
    m_toggle = new AnalyticsAlertToggle(contentWidget);
    connect(m_toggle, &AnalyticsAlertToggle::clicked, this, &AnalyticsBreakdownSheet::toggleAlerting);
    m_tools->addWidget(m_toggle);
    m_tools->addStretch(1);
    m_content->addLayout(m_tools);
    m_content->addStretch(1);
    m_scroll->setWidget(contentWidget);
    column->addWidget(m_scroll, 1);

    // The content and the viewport are left unfilled so that the dialog's card colour shows
    // through. QScrollArea::setWidget() turns the filling on for its widget, so this has to run
    // after it.
    auto applyPalette = [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Theme::cardBackground());
        setPalette(pal);
        m_scroll->viewport()->setAutoFillBackground(false);
        m_scroll->widget()->setAutoFillBackground(false);
    };
    applyPalette();
    connect(&Theme::shared(), &Theme::changed, this, applyPalette);
    connect(&model, &AnalyticsEventsModel::changed, this, &AnalyticsBreakdownSheet::render);
    // Last, because it uses the title row, the tools and the scroll content made above.
    render();
}

bool AnalyticsBreakdownSheet::offersWhatHappensNext(const QString &event)
{
    return event != QLatin1String("app_open") && event != QLatin1String("app_background");
}

QString AnalyticsBreakdownSheet::subtitleText(const std::optional<AnalyticsEventStat> &stat)
{
    // Without a stat no numbers are claimed. A stat without an install count shows a dash, as 0
    // would state something that is not known.
    if (!stat)
        return QStringLiteral("Values of one prop of this event.");
    return sheetCount(stat->events) + QStringLiteral(" events from ") + (stat->installs ? sheetCount(*stat->installs) : QStringLiteral("-")) +
           QStringLiteral(" installs in this period.");
}

// The panel exists only while the toggle is on, so closing it drops a typed threshold and an
// error. A save under way copes with that: its coroutine checks whether the panel still exists.
void AnalyticsBreakdownSheet::toggleAlerting()
{
    m_alerting = !m_alerting;
    m_toggle->setOn(m_alerting);
    if (m_alerting && !m_alertPanel && m_model) {
        m_alertPanel = new AnalyticsAlertPanel(*m_model, m_event, m_scroll->widget());
        // Index 0 is the row of tools, so the panel opens right under it and pushes the body down.
        m_content->insertWidget(1, m_alertPanel);
        m_alertPanel->show();
        // Made after the rest of the sheet, it stands under the toggle: Tab reaches it there.
        kit::orderFocusByLayout(this);
    } else if (!m_alerting && m_alertPanel) {
        kit::retire(std::exchange(m_alertPanel, nullptr));
    }
}

void AnalyticsBreakdownSheet::renderPin(const std::optional<QString> &prop)
{
    const QString key = m_event + QLatin1Char('|') + prop.value_or(QString());
    // render() comes here on each model change. While the prop is the same, the button must stay,
    // or a pin in progress would lose its busy state and its result.
    if (m_pin && key == m_pinKey)
        return;
    m_pinKey = key;
    // A new button for another prop: its busy and failure state start afresh.
    kit::retire(std::exchange(m_pin, nullptr));
    QPointer<AnalyticsEventsModel> model = m_model;
    const QString event = m_event;
    // The button keeps this function, so it holds the event and prop by value and the model by a
    // guarded pointer. It is not a coroutine itself but hands on the model's task; with the model
    // gone it gives a task that ends at once without an error.
    m_pin = new AnalyticsPinButton([model, event, prop]() -> QCoro::Task<std::optional<QString>> {
        if (!model)
            return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
        return model->pinTrend(event, prop);
    }, m_scroll->widget());
    // The last item is the stretch. With next, toggle and stretch the count is 3, so the pin goes
    // in at 2, just after the toggle.
    m_tools->insertWidget(m_tools->count() - 1, m_pin);
}

// A loaded breakdown goes before an error, and an error before the skeleton. The first part of the
// method makes what is lacking; the lines at the end set the visibility of all three, so a part
// made earlier cannot stay on show beside another.
void AnalyticsBreakdownSheet::render()
{
    if (!m_model)
        return;
    const std::optional<AnalyticsEventStat> stat = m_model->selectedStat();
    const std::optional<bool> standard = stat ? std::optional<bool>(stat->standard) : std::nullopt;
    // Three cases are compared: standard, custom and no stat. The badge is replaced only when the
    // case changes, and without a stat there is none.
    if (standard != m_badgeStandard) {
        m_badgeStandard = standard;
        kit::retire(std::exchange(m_badge, nullptr));
        m_badge = nullptr;
        if (standard) {
            m_badge = new AnalyticsBadge(*standard ? QStringLiteral("standard") : QStringLiteral("custom"),
                                         *standard ? AnalyticsBadge::Style::muted : AnalyticsBadge::Style::outline, std::nullopt, m_title->parentWidget());
            m_titleRow->insertWidget(1, m_badge, 0, Qt::AlignVCenter);
        }
    }
    m_subtitle->setText(subtitleText(stat));
    m_toggle->setFiring(m_model->alertState(m_event) == AnalyticsEventsModel::AlertState::firing);

    const std::optional<AnalyticsEventBreakdown> breakdown = m_model->selectedBreakdown();
    renderPin(breakdown ? breakdown->prop : std::nullopt);

    QWidget *host = m_scroll->widget();
    // Counted each time because the alert panel may be open: tools and stretch alone give 1, and
    // with the panel it is 2.
    const int slot = m_content->count() - 1;  // before the closing stretch
    if (breakdown) {
        if (!m_body) {
            m_body = new AnalyticsBreakdownBody(*m_model, host);
            m_content->insertWidget(slot, m_body);
        }
        m_body->render(*breakdown);
    } else if (m_model->breakdownError() && !m_problem) {
        m_problem = new AnalyticsProblem(*m_model->breakdownError(), host);
        connect(m_problem, &AnalyticsProblem::retry, this, [this] {
            if (m_model)
                m_model->select(m_event, std::nullopt);
        });
        m_content->insertWidget(slot, m_problem);
    } else if (!m_skeleton && !m_model->breakdownError()) {
        m_skeleton = new AnalyticsBreakdownSkeleton(host);
        m_content->insertWidget(slot, m_skeleton);
    }
    if (m_body)
        m_body->setVisible(breakdown.has_value());
    if (m_problem) {
        m_problem->setVisible(!breakdown && m_model->breakdownError());
        // The problem widget is kept between failures, so a later error has to be written into it.
        if (m_model->breakdownError())
            m_problem->setMessage(*m_model->breakdownError());
    }
    if (m_skeleton)
        m_skeleton->setVisible(!breakdown && !m_model->breakdownError());
}

// Closes the sheet from the owner's side. The qualified call passes by the override of done(), so
// no closeRequested goes back to the caller. The flag makes a second call do nothing.
void AnalyticsBreakdownSheet::finish()
{
    if (m_finishing)
        return;
    m_finishing = true;
    QDialog::done(QDialog::Rejected);
    deleteLater();
}

void AnalyticsBreakdownSheet::done(int result)
{
    const bool asked = !m_finishing;
    // Set before the signal goes out, so a listener that answers closeRequested with finish()
    // returns at once and does not close the dialog a second time.
    m_finishing = true;
    QDialog::done(result);
    if (asked)
        emit closeRequested();
    // QDialog::done() may already have asked for deletion because of WA_DeleteOnClose; Qt still
    // deletes the object just once.
    deleteLater();
}

#include "moc_AnalyticsBreakdownSheet.cpp"
