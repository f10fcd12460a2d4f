/*
 * Builds and paints the dashboard's figures: change chips, metric tiles, the reach chart and the
 * movers list with its sheet. Data comes in through constructors, and user choices leave through
 * callbacks, a signal and QSettings, which holds the chosen reach metric and range. Without usable
 * reach data the tiles and the reach panel offer App Store Connect instead. Chips and mover rows
 * are painted by static functions that need no widget, so the panel's row widgets and the sheet's
 * delegate draw the same picture.
 */
#include "dashboard/DashboardWidgets.h"

#include "dashboard/DashboardKit.h"

#include "ui/Countries.h"
#include "ui/Formatting.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/charts/AreaTrendChart.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/Cards.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PlainButton.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/TextLinkButton.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/ThemedPanel.h"
#include "ui/table/RowActivation.h"
#include "ui/controls/Retire.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace dashboardrules;
using dashboardkit::divider;
using dashboardkit::textLabel;

namespace {
// Works from the sign alone, so the size of a change doesn't affect its colour; zero gets the
// neutral text colour.
QColor signColor(int sign)
{
    return sign > 0 ? Theme::positiveGreen() : sign < 0 ? Theme::negativeRed() : Theme::textSecondary();
}

// The reach panel's icon box: the chart symbol in a 44-point rounded square, tinted and outlined.
class ReachIconBox : public QWidget {
public:
    explicit ReachIconBox(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(44, 44);
        kit::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        kit::paintChrome(p, QRectF(rect()), 12, Theme::opacity(Theme::subtleFill(), 0.6), Theme::hairline());
        kit::paintSymbol(p, QStringLiteral("chart.bar"), Theme::textSecondary(), QRectF(rect()), 18);
    }
};

} // namespace

// ---- chips ------------------------------------------------------------------------------------

QSizeF MoveDeltaChip::chipSize(const SignedText &look, bool withArrow)
{
    // Must be the font that paintChip() draws with, or the measured width no longer fits the text.
    const QFontMetricsF fm(tabularDigits(appFont(11, 600)));
    // The 12 is 6 of padding on each side, and the 11 is the 9-wide arrow with a gap of 2. A text
    // 20 wide takes 43 with an arrow and 32 without; a zero change has no arrow even when one is
    // asked for.
    return {fm.horizontalAdvance(look.text) + 12 + (withArrow && look.sign != 0 ? 11 : 0), fm.height() + 4};
}

// Leaves its own pen, brush and font on the painter, so a caller that goes on drawing has to set
// them again, as paintMover() does.
void MoveDeltaChip::paintChip(QPainter &p, const QRectF &rect, const SignedText &look, bool withArrow)
{
    const QColor color = signColor(look.sign);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::opacity(color, 0.12));
    p.drawRoundedRect(rect, 4, 4);
    QRectF text = rect.adjusted(6, 0, -6, 0);
    if (withArrow && look.sign != 0) {
        kit::paintSymbol(p, look.sign > 0 ? QStringLiteral("arrow.up") : QStringLiteral("arrow.down"), color,
                         QRectF(text.left(), rect.top(), 9, rect.height()), 9);
        text.setLeft(text.left() + 11);
    }
    p.setPen(Theme::textFor(color));
    p.setFont(tabularDigits(appFont(11, 600)));
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, look.text);
}

MoveDeltaChip::MoveDeltaChip(qint64 delta, QWidget *parent) : QWidget(parent), m_look(moveDelta(delta))
{
    // toSize() rounds to the nearest whole number, so a width of 30.4 would become 30 and be too
    // narrow for the text; the extra pixel makes it 31.
    setFixedSize(chipSize(m_look, false).toSize() + QSize(1, 0));
    setAccessibleName(m_look.text);
    kit::followTheme(this);
}

QSize MoveDeltaChip::sizeHint() const
{
    return chipSize(m_look, false).toSize() + QSize(1, 0);
}

void MoveDeltaChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintChip(p, QRectF(rect()), m_look, false);
}

DeltaChip::DeltaChip(std::optional<double> value, QString suffix, int digits, QWidget *parent)
    : QWidget(parent), m_look(deltaChip(value, suffix, digits))
{
    // A widget hidden explicitly stays hidden when its parent is shown and takes no room in a
    // layout, so the tile's row closes up around it.
    if (!m_look)
        hide();  // no value: the chip shows nothing at all
    else {
        setFixedSize(MoveDeltaChip::chipSize(*m_look, true).toSize() + QSize(1, 0));
        setAccessibleName(m_look->text);
    }
    kit::followTheme(this);
}

QSize DeltaChip::sizeHint() const
{
    return m_look ? MoveDeltaChip::chipSize(*m_look, true).toSize() + QSize(1, 0) : QSize(0, 0);
}

void DeltaChip::paintEvent(QPaintEvent *)
{
    if (!m_look)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    MoveDeltaChip::paintChip(p, QRectF(rect()), *m_look, true);
}

// ---- tiles ------------------------------------------------------------------------------------

MetricTile::MetricTile(const QString &labelText, const QString &value, std::optional<QString> meta, QWidget *delta,
                       QWidget *parent)
    : QWidget(parent), m_label(labelText), m_value(value), m_meta(std::move(meta))
{
    QVBoxLayout *col = dashboardkit::fillWithCard(this, 16, 10);
    col->addWidget(textLabel(labelText.toUpper(), kit::trackedFont(10, 500, 0.8), Theme::Role::textSecondary));
    col->addWidget(textLabel(value, tabularDigits(kit::trackedFont(24, 600, -0.5)), Theme::Role::textPrimary));
    // The row is added even when it has neither chip nor meta, and its minimum height keeps such a
    // tile from being shorter than its neighbours.
    auto *rowHolder = new QWidget(col->parentWidget());
    rowHolder->setMinimumHeight(20);
    QHBoxLayout *row = dashboardkit::bareRow(rowHolder, 8);
    // Adding the chip to the layout makes it a child of the row holder, which is why callers can
    // create it without a parent.
    if (delta)
        row->addWidget(delta, 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (m_meta)
        row->addWidget(textLabel(*m_meta, appFont(12), Theme::Role::textSecondary));
    col->addWidget(rowHolder);
    // Uses the label as it was passed in, not the upper-case form that is drawn.
    setAccessibleName(labelText + QStringLiteral(": ") + value);
}

ConnectAscAction::ConnectAscAction(bool ascConnected, std::function<void()> onConnect, QWidget *parent) : QWidget(parent)
{
    // The note and its link read as one sentence: one word's space between them.
    QHBoxLayout *row = dashboardkit::bareRow(this, ascConnected ? inlineLinkSpacing(appFont(13), 0) : 4);
    if (ascConnected) {
        row->addWidget(textLabel(QStringLiteral("Connected - reach appears after the first daily sync."), appFont(13),
                             Theme::Role::textSecondary));
        auto *link = new TextLinkButton(QStringLiteral("View status"), appFont(13), 0, this);
        // Both branches end with m_button set, so the one connection below serves the link and the
        // button alike.
        m_button = link;
        row->addWidget(link);
        row->addStretch(1);
    } else {
        m_button = new AppButton(QStringLiteral("Connect App Store Connect"), std::nullopt, AppButtonVariant::outline,
                                 AppButtonSize::small, this);
        row->addWidget(m_button);
        row->addStretch(1);
    }
    // The callback is captured by value because the constructor's argument is gone by the time of
    // a click. An empty std::function throws when called, hence the test.
    connect(m_button, &QAbstractButton::clicked, this, [onConnect] {
        if (onConnect)
            onConnect();
    });
}

// Shows one of two rows: four tiles when reach windows can be computed for the range, otherwise
// two keyword tiles beside an invitation to connect App Store Connect. A parent that needs another
// range has to build new tiles, as nothing here changes after construction.
PortfolioTiles::PortfolioTiles(const PortfolioSummary &portfolio, bool ascConnected, ReachRange range,
                               std::function<void()> onConnect, QWidget *parent)
    : QWidget(parent)
{
    QHBoxLayout *row = dashboardkit::bareRow(this, 12);
    row->setAlignment(Qt::AlignTop);
    // Before the first check the counts say nothing yet, so the keyword tiles show a dash and a
    // note instead of a number.
    const bool never = portfolio.lastCheckedAt.isNever();
    const QList<ReachPoint> series = portfolio.series.value_or(QList<ReachPoint>());
    const std::optional<ReachWindows> w = ReachWindows::compute(series, portfolio.seriesFrom, reachRangeDays(range));
    // Converts to the type the chip takes while keeping a missing delta missing; turning it into 0
    // would claim that nothing moved.
    const std::optional<double> visibility =
        portfolio.visibilityDelta ? std::optional<double>(double(*portfolio.visibilityDelta)) : std::nullopt;
    const QString top10 = never ? QStringLiteral("-") : groupedInteger(portfolio.inTop10);
    if (w) {
        row->addWidget(new MetricTile(QStringLiteral("Impressions ") + spanLabel(range), groupedInteger(w->impressions.current),
                                      std::nullopt, new DeltaChip(percentChange(w->impressions), QStringLiteral("%"), 0), this));
        row->addWidget(new MetricTile(QStringLiteral("Downloads ") + spanLabel(range), groupedInteger(w->downloads.current),
                                      std::nullopt, new DeltaChip(percentChange(w->downloads), QStringLiteral("%"), 0), this));
        row->addWidget(new MetricTile(QStringLiteral("Keywords in top 10"), top10,
                                      never ? QStringLiteral("Not checked yet")
                                            : QString::number(portfolio.inTop50) + QStringLiteral(" in top 50"),
                                      new DeltaChip(visibility, QStringLiteral(" \u00B7 7d"), 0), this));
        // The rate may be missing, and then the tile shows a dash while its page view count is
        // still given.
        const std::optional<double> rate = conversionRate(*w);
        row->addWidget(new MetricTile(QStringLiteral("Page view \u2192 download"),
                                      rate ? fixedDecimal(1, *rate) + QLatin1Char('%') : QStringLiteral("-"),
                                      groupedInteger(w->pageViews.current) + QStringLiteral(" views"),
                                      new DeltaChip(conversionChange(*w), QStringLiteral(" pt"), 1), this));
        return;
    }
    // Reached only when no windows could be computed, since the four-tile case has returned above.
    m_invitation = true;
    auto *pair = new QHBoxLayout;
    pair->setSpacing(12);
    pair->addWidget(new MetricTile(QStringLiteral("Keywords in top 10"), top10,
                                   never ? std::optional<QString>(QStringLiteral("Not checked yet")) : std::nullopt,
                                   new DeltaChip(visibility, QStringLiteral(" \u00B7 7d"), 0), this));
    pair->addWidget(new MetricTile(QStringLiteral("Keywords in top 50"),
                                   never ? QStringLiteral("-") : groupedInteger(portfolio.inTop50),
                                   never ? std::optional<QString>(QStringLiteral("Not checked yet")) : std::nullopt, nullptr,
                                   this));
    // The pair and the invitation box both have a stretch of 1, so they share the row's width on
    // equal terms.
    row->addLayout(pair, 1);
    auto *box = new ThemedPanel(12, {}, [] { return Theme::hairline(); }, this);
    box->setObjectName(QStringLiteral("reachInvitation"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(8);
    col->addWidget(textLabel(QStringLiteral("See reach next to your rankings"), appFont(13, 500), Theme::Role::textPrimary));
    auto *body = textLabel(QStringLiteral("Impressions, downloads and page view conversion from App Store Connect, alongside your "
                                      "keyword data."),
                       appFont(13), Theme::Role::textSecondary);
    body->setWordWrap(true);
    col->addWidget(body);
    col->addWidget(new ConnectAscAction(ascConnected, onConnect, box));
    // Takes up the spare height, so the texts and the button stay together at the top of the box.
    col->addStretch(1);
    row->addWidget(box, 1);
}

// ---- reach panel ------------------------------------------------------------------------------

ReachPanel::Metric ReachPanel::storedMetric()
{
    // A missing or unknown setting counts as impressions; only the exact word "downloads" selects
    // the other metric.
    return QSettings().value(QLatin1String(reachMetricSettingKey)).toString() == QLatin1String("downloads") ? Metric::downloads
                                                                                                             : Metric::impressions;
}

QString ReachPanel::metricRaw(Metric metric)
{
    // These words are both the pills' values and what is stored in QSettings. They must stay in
    // step with the comparison in storedMetric(), or a stored choice of downloads would read back
    // as impressions.
    return metric == Metric::downloads ? QStringLiteral("downloads") : QStringLiteral("impressions");
}

QString ReachPanel::metricLabel(Metric metric)
{
    return metric == Metric::downloads ? QStringLiteral("Downloads") : QStringLiteral("Impressions");
}

ReachPanel::ReachPanel(const PortfolioSummary &portfolio, bool ascConnected, ReachRange range, std::function<void()> onConnect,
                       QWidget *parent)
    : QWidget(parent), m_portfolio(portfolio), m_range(range)
{
    QVBoxLayout *col = dashboardkit::fillWithCard(this, 0, 0);
    QWidget *card = col->parentWidget();
    const QList<ReachPoint> series = portfolio.series.value_or(QList<ReachPoint>());
    // This case returns before the header, pills and chart are made, which is why refreshChart()
    // and layoutHeader() first test for them: resizeEvent() still calls layoutHeader() on an empty
    // panel.
    if (series.isEmpty()) {
        dashboardkit::addPanelTitle(col, QStringLiteral("Reach"));
        auto *empty = new QWidget(card);
        // Equals the height of the filled panel's chart box: a chart of 220 with margins of 12
        // above and below gives 244.
        empty->setFixedHeight(244);
        auto *el = new QVBoxLayout(empty);
        el->setContentsMargins(24, 0, 24, 0);
        el->setSpacing(12);
        el->setAlignment(Qt::AlignCenter);
        auto *iconBox = new ReachIconBox(empty);
        iconBox->setObjectName(QStringLiteral("reachIconBox"));
        el->addWidget(iconBox, 0, Qt::AlignHCenter);
        auto *text = textLabel(QStringLiteral("Daily impressions and downloads from App Store Connect will chart here."), appFont(13),
                           Theme::Role::textSecondary, empty);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        text->setMaximumWidth(360);
        el->addWidget(text, 0, Qt::AlignHCenter);
        auto *action = new ConnectAscAction(ascConnected, onConnect, empty);
        el->addWidget(action, 0, Qt::AlignHCenter);
        col->addWidget(empty);
        return;
    }

    m_header = new QWidget(card);
    m_metricPills = new SegmentedPills({{QStringLiteral("Impressions"), metricRaw(Metric::impressions)},
                                        {QStringLiteral("Downloads"), metricRaw(Metric::downloads)}},
                                       metricRaw(storedMetric()), m_header);
    m_metricPills->setAccessibleName(QStringLiteral("Metric"));
    // The setting has to be written before refreshChart() runs, because the chart reads its metric
    // back from QSettings and not from the pills.
    connect(m_metricPills, &SegmentedPills::selectionChanged, this, [this](const QVariant &v) {
        QSettings().setValue(QLatin1String(reachMetricSettingKey), v.toString());
        m_metricPills->setSelection(v);
        refreshChart();
    });
    QList<SegmentedPills::Option> ranges;
    for (ReachRange r : allReachRanges())
        ranges.append({pillLabel(r), rawValue(r)});
    m_rangePills = new SegmentedPills(ranges, rawValue(range), m_header);
    m_rangePills->setAccessibleName(QStringLiteral("Range"));
    // Unlike the metric, the range is also held in m_range, which refreshChart() reads, so it is
    // set before the redraw. The signal goes out last, when the setting, the pills and the chart
    // already agree on the new range.
    connect(m_rangePills, &SegmentedPills::selectionChanged, this, [this](const QVariant &v) {
        const ReachRange r = storedReachRange(v.toString());
        QSettings().setValue(QLatin1String(reachRangeSettingKey), rawValue(r));
        m_range = r;
        m_rangePills->setSelection(v);
        refreshChart();
        emit rangeChanged(r);
    });
    if (portfolio.analyticsThrough) {
        m_through = throughLabel(*portfolio.analyticsThrough);
        m_throughLabel = textLabel(m_through, appFont(11), Theme::Role::textSecondary, m_header);
    }
    // Needs both pills and the through label, if there is one, to exist, because it measures them.
    layoutHeader();
    col->addWidget(m_header);
    col->addWidget(divider(card));
    auto *chartBox = new QWidget(card);
    auto *cl = new QVBoxLayout(chartBox);
    cl->setContentsMargins(12, 12, 12, 12);
    // An empty chart that holds the place in the layout: refreshChart() works by replacing the
    // current chart, so there must be one to replace.
    m_chart = new AreaTrendChart({}, chartBox);
    m_chart->setChartHeight(220);
    m_chart->setAccent(Theme::Role::accentBlue);
    m_chart->setFormat(ChartValueFormat::compact());
    cl->addWidget(m_chart);
    col->addWidget(chartBox);
    refreshChart();
}

// Builds a new chart from the stored metric and the current range and puts it where the old one
// was. Appearance settings aren't carried over from the old chart, so whatever the constructor
// sets on the first one has to be repeated here.
void ReachPanel::refreshChart()
{
    if (!m_chart)
        return;
    const Metric metric = storedMetric();
    const QList<ReachPoint> points = currentReachPoints(m_portfolio.series.value_or(QList<ReachPoint>()), reachRangeDays(m_range));
    QList<double> values;
    QList<QString> dates;
    for (const ReachPoint &p : points) {
        // A day without a figure is charted as 0 rather than skipped, so that each value keeps the
        // same index as its date.
        values.append(double((metric == Metric::downloads ? p.downloads : p.impressions).value_or(0)));
        dates.append(p.date);
    }
    // The old chart is kept in a local because m_chart must already point to the new one when the
    // two are swapped.
    auto *old = m_chart;
    m_chart = new AreaTrendChart(values, old->parentWidget());
    m_chart->setChartHeight(220);
    m_chart->setAccent(Theme::Role::accentBlue);
    m_chart->setFormat(ChartValueFormat::compact());
    m_chart->setLabel(metricLabel(metric));
    m_chart->setDates(dates);
    kit::replace(old, m_chart);
}

void ReachPanel::layoutHeader()
{
    if (!m_header)
        return;
    // One row when it fits, else the pills above the through label.
    const int needed = m_metricPills->sizeHint().width() + m_rangePills->sizeHint().width()
        + (m_throughLabel ? m_throughLabel->sizeHint().width() + 12 : 0) + 12 + 24;
    // Besides the widgets, the sum counts 12 before the through label, 12 between the pills and 24
    // for the side margins. With pills of 160 and 200 and a label of 120 it is 528, so a panel 500
    // wide stacks and one 600 wide doesn't. A width of 0 counts as unstacked.
    const bool stacked = width() > 0 && width() < needed;
    // Resizing calls this over and over; the layout is rebuilt only on the first call, when there
    // is no row yet, or when the arrangement flips.
    if (m_row && stacked == m_stacked)
        return;
    m_stacked = stacked;
    // A widget can have just one layout, so the old one must go before the next is made. Deleting
    // it leaves the pills and the label alive as children of the header, but takes the nested row
    // with it, so m_row is assigned anew below.
    delete m_header->layout();
    auto *col = new QVBoxLayout(m_header);
    col->setContentsMargins(12, 8, 12, 8);
    col->setSpacing(6);
    m_row = new QHBoxLayout;
    m_row->setSpacing(12);
    m_row->addWidget(m_metricPills);
    m_row->addStretch(1);
    if (m_throughLabel && !stacked)
        m_row->addWidget(m_throughLabel);
    m_row->addWidget(m_rangePills);
    col->addLayout(m_row);
    if (m_throughLabel && stacked)
        col->addWidget(m_throughLabel, 0, Qt::AlignRight);
}

void ReachPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutHeader();
}

// ---- movers -----------------------------------------------------------------------------------

MoverRow::MoverRow(DashboardMover mover, QWidget *parent) : PlainButton(parent), m_mover(std::move(mover))
{
    // Lets the row be reached with the Tab key as well as by click; paintEvent() draws the ring
    // that shows it.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_mover.term + QStringLiteral(", ") + m_mover.appName);
    kit::followTheme(this);
}

QSize MoverRow::sizeHint() const
{
    return {320, rowHeight};
}

QString MoverRow::spokenText(const DashboardMover &mover)
{
    const SignedText look = moveDelta(mover.delta);
    // Reads like "notes, My App, US, #12, the change, #5". The texts go into one arg() call, which
    // fills all places at once, so a term that itself contains "%2" is not filled in a second
    // time.
    return QStringLiteral("%1, %2, %3, #%4, %5, #%6")
        .arg(mover.term, mover.appName, mover.country.toUpper(), QString::number(mover.from), look.text, QString::number(mover.to));
}

void MoverRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintMover(p, rect(), m_mover, isHovering());
    // Drawn after the row so that the hover fill doesn't cover it.
    paintFocusRing(p, QRectF(rect()).adjusted(2, 2, -2, -2), 6);
}

// Draws a mover from its data alone. The figures are placed first, from the right edge inwards,
// and the term, store and app name get the width that is left.
void MoverRow::paintMover(QPainter &p, const QRect &rect, const DashboardMover &mover, bool hovering)
{
    // The delegate passes in the view's own painter, so its state has to be put back for whatever
    // is drawn next.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (hovering)
        p.fillRect(rect, Theme::opacity(Theme::subtleFill(), 0.5));
    const QRectF inner = QRectF(rect).adjusted(16, 9, -16, -9);
    // Trailing figures: "#from", chip, "#to".
    const QString fromText = QStringLiteral("#") + QString::number(mover.from);
    const QString toText = QStringLiteral("#") + QString::number(mover.to);
    const QFont fromFont = tabularDigits(appFont(11));
    const QFont toFont = tabularDigits(appFont(13, 600));
    const SignedText look = moveDelta(mover.delta);
    const QSizeF chip = MoveDeltaChip::chipSize(look, false);
    const qreal toW = QFontMetricsF(toFont).horizontalAdvance(toText);
    const qreal fromW = QFontMetricsF(fromFont).horizontalAdvance(fromText);
    // From here x moves left past each figure. With a right edge of 400, a "#to" 30 wide, a chip
    // of 40 and a "#from" of 25, x goes to 370, 320 and 285, and the left-hand texts end at 277.
    qreal x = inner.right() - toW;
    p.setFont(toFont);
    p.setPen(Theme::textPrimary());
    p.drawText(QRectF(x, inner.top(), toW, inner.height()), Qt::AlignVCenter | Qt::AlignLeft, toText);
    x -= 10 + chip.width();
    MoveDeltaChip::paintChip(p, QRectF(x, inner.center().y() - chip.height() / 2, chip.width(), chip.height()), look, false);
    x -= 10 + fromW;
    p.setFont(fromFont);
    p.setPen(Theme::textSecondary());
    p.drawText(QRectF(x, inner.top(), fromW, inner.height()), Qt::AlignVCenter | Qt::AlignLeft, fromText);
    const qreal textRight = x - 8;

    p.setFont(appFont(13, 500));
    p.setPen(Theme::textPrimary());
    const QFontMetricsF termMetrics(p.font());
    p.drawText(QRectF(inner.left(), inner.top(), textRight - inner.left(), 18), Qt::AlignLeft | Qt::AlignVCenter,
               termMetrics.elidedText(mover.term, Qt::ElideRight, textRight - inner.left()));
    p.setFont(appFont(11));
    const QString store = flagEmoji(mover.country) + QLatin1Char(' ') + mover.country.toUpper();
    p.setPen(Theme::textPrimary());
    const qreal storeW = flagTextAdvance(p.font(), store);
    // The second line starts 20 below the top, which leaves 2 under the 18-high term line.
    drawFlagText(p, QRectF(inner.left(), inner.top() + 20, storeW + 1, 15), store);
    p.setPen(Theme::textSecondary());
    const qreal nameLeft = inner.left() + storeW + 6;
    // In a narrow row the store text can reach past textRight; the width is then held at 0 instead
    // of turning negative.
    p.drawText(QRectF(nameLeft, inner.top() + 20, std::max<qreal>(0, textRight - nameLeft), 15), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(p.font()).elidedText(mover.appName, Qt::ElideRight, std::max<qreal>(0, textRight - nameLeft)));
    p.restore();
}

namespace {
// The panel's first five rows (a handful of widgets; the sheet's long list is a view).
QWidget *moverList(const QList<DashboardMover> &movers, qsizetype limit, const std::function<void(qint64)> &onOpen,
                   QWidget *parent)
{
    auto *list = new QWidget(parent);
    QVBoxLayout *col = dashboardkit::bareColumn(list, 0);
    col->setAlignment(Qt::AlignTop);
    // With a limit of 5, three movers give three rows and twelve give five.
    const qsizetype n = std::min(limit, movers.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0)
            col->addWidget(divider(list));
        auto *row = new MoverRow(movers.at(i), list);
        const qint64 appId = movers.at(i).appId;
        // The callback and the id are copied into the handler, because the list of movers passed
        // in may be gone when the row is clicked. The list widget is the context, so the
        // connection ends with it.
        QObject::connect(row, &QAbstractButton::clicked, list, [onOpen, appId] {
            if (onOpen)
                onOpen(appId);
        });
        col->addWidget(row);
    }
    return list;
}

// Paints the sheet's rows as the panel paints its own, a hairline above every row but the first.
class MoverRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Holds only while the view is given a MoverListModel directly; with a proxy model in
        // between, the cast would be wrong.
        const auto *model = static_cast<const MoverListModel *>(index.model());
        QRect rect = option.rect;
        if (index.row() > 0) {
            // The hairline uses the top pixel of the row, and the mover is painted in what
            // remains.
            painter->fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), Theme::hairline());
            rect.setTop(rect.top() + 1);
        }
        MoverRow::paintMover(*painter, rect, model->mover(index.row()), option.state & QStyle::State_MouseOver);
    }
    // The extra 1 is the room for the hairline. The first row has none but reports the same
    // height, as the sheet tells its view that all rows are equally tall.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {320, MoverRow::rowHeight + 1}; }
};
} // namespace

// Announced as a full reset, so an attached view forgets its old rows and asks again; no
// row-by-row changes are reported.
void MoverListModel::setMovers(QList<DashboardMover> movers)
{
    beginResetModel();
    m_movers = std::move(movers);
    endResetModel();
}

QVariant MoverListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_movers.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // The delegate paints from mover() and not from this text, which serves those who read the
        // model through its roles, such as screen readers.
        return MoverRow::spokenText(m_movers.at(index.row()));
    default:
        return {};
    }
}

AllMoversSheet::AllMoversSheet(QList<DashboardMover> movers, std::function<void(qint64)> onOpen, QWidget *parent)
    : QDialog(parent), m_model(new MoverListModel(this)), m_onOpen(std::move(onOpen))
{
    // Closing also deletes the sheet, so code that keeps a pointer to it must not use that pointer
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Movers since last check"));
    setFixedSize(560, 520);
    setModal(true);
    kit::paintOnCard(this);
    QVBoxLayout *col = dashboardkit::bareColumn(this, 0);
    auto *header = new QWidget(this);
    auto *hl = new QHBoxLayout(header);
    hl->setContentsMargins(20, 16, 20, 16);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(textLabel(QStringLiteral("Movers since last check"), appFont(15, 600), Theme::Role::textPrimary));
    // Nothing in the sheet sorts: the order this text promises has to come with the list, and rows
    // appear just as they are given.
    auto *sub = textLabel(QStringLiteral("Every tracked keyword whose position changed at the last rank check, biggest swing first."),
                      appFont(12), Theme::Role::textSecondary);
    sub->setWordWrap(true);
    titles->addWidget(sub);
    hl->addLayout(titles, 1);
    auto *done = new AppButton(QStringLiteral("Done"), std::nullopt, AppButtonVariant::secondary, AppButtonSize::small, header);
    connect(done, &QAbstractButton::clicked, this, &QDialog::close);
    hl->addWidget(done, 0, Qt::AlignTop);
    col->addWidget(header);
    col->addWidget(divider(this));
    m_model->setMovers(std::move(movers));
    m_view = new QListView(this);
    m_view->setObjectName(QStringLiteral("allMovers"));
    m_view->setAccessibleName(QStringLiteral("Movers since last check"));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setUniformItemSizes(true);  // rows are laid out as they scroll into view
    // Without tracking, the view hears of mouse moves only while a button is down, and the
    // delegate's hover fill wouldn't follow the pointer.
    m_view->setMouseTracking(true);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->viewport()->setCursor(Qt::PointingHandCursor);
    // Together with the transparent style below, this lets the sheet's own card background show
    // behind the rows.
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // A view doesn't take ownership of its delegate, so the view is also made its parent to have
    // it deleted in time.
    m_view->setItemDelegate(new MoverRowDelegate(m_view));
    m_view->setModel(m_model);
    auto openMover = [this](const QModelIndex &index) {
        if (!index.isValid())
            return;
        // The id is read before the sheet closes, and the callback below is copied for the same
        // reason: the final call then needs nothing from the sheet.
        const qint64 appId = m_model->mover(index.row()).appId;
        // The sheet closes before the app opens; what opens it may delete the screen and this sheet.
        const std::function<void(qint64)> onOpen = m_onOpen;
        close();
        if (onOpen)
            onOpen(appId);
    };
    connect(m_view, &QAbstractItemView::clicked, this, openMover);
    rowactivation::install(m_view, openMover);
    col->addWidget(m_view, 1);
}

// Swaps the rows of a sheet that is already open, so it can follow newer data without being
// closed.
void AllMoversSheet::setMovers(QList<DashboardMover> movers)
{
    m_model->setMovers(std::move(movers));
}

QRect AllMoversSheet::rowRect(int row) const
{
    // The rectangle is in the coordinates of the list's viewport, not of the sheet, and moves as
    // the list scrolls.
    return m_view->visualRect(m_model->index(row));
}

MoversPanel::MoversPanel(QList<DashboardMover> movers, std::function<void(qint64)> onOpen, QWidget *parent)
    : QWidget(parent), m_movers(std::move(movers)), m_onOpen(std::move(onOpen))
{
    QVBoxLayout *col = dashboardkit::fillWithCard(this, 0, 0);
    QWidget *card = col->parentWidget();
    QHBoxLayout *title = dashboardkit::addPanelTitle(col, QStringLiteral("Movers since last check"));
    // The members are used from here on, because the arguments were moved from in the initialiser
    // list. The button gives the full count: with twelve movers it says "See all 12" above five
    // rows.
    if (!m_movers.isEmpty()) {
        m_seeAll = new AppButton(QStringLiteral("See all ") + QString::number(m_movers.size()), std::nullopt,
                                 AppButtonVariant::ghost, AppButtonSize::small, title->parentWidget());
        connect(m_seeAll, &QAbstractButton::clicked, this, [this] { showAll(); });
        title->addWidget(m_seeAll);
    }
    auto *area = new QWidget(card);
    // The same 244 as the content area of the reach panel, kept as a minimum so that a short or
    // empty list doesn't make this panel lower.
    area->setMinimumHeight(244);
    QVBoxLayout *al = dashboardkit::bareColumn(area, 0);
    if (m_movers.isEmpty()) {
        auto *empty = new QWidget(area);
        auto *el = new QVBoxLayout(empty);
        el->setContentsMargins(24, 22, 24, 22);
        el->setSpacing(8);
        el->setAlignment(Qt::AlignCenter);
        el->addWidget(new SymbolView(QStringLiteral("arrow.up.arrow.down"), 18, Theme::Role::textTertiary, 1.0, empty), 0, Qt::AlignCenter);
        auto *text = textLabel(QStringLiteral("No position changes since the last check."), appFont(13), Theme::Role::textSecondary);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        el->addWidget(text);
        al->addWidget(empty, 1);
    } else {
        // Made only when there are movers; rows() tests for the list because the empty panel has
        // none.
        m_list = moverList(m_movers, 5, m_onOpen, area);
        al->addWidget(m_list);
        al->addStretch(1);
    }
    col->addWidget(area);
}

QList<MoverRow *> MoversPanel::rows() const
{
    // The search goes by type, so the dividers between the rows are left out.
    return m_list ? m_list->findChildren<MoverRow *>() : QList<MoverRow *>();
}

AllMoversSheet *MoversPanel::showAll()
{
    // One sheet at a time: asking again while it is open returns the same one.
    if (m_sheet)
        return m_sheet;
    // As a child of the panel, the sheet would be deleted with it. With an owner set, it can
    // outlive the panel and be handed to the next one through adoptSheet().
    m_sheet = new AllMoversSheet(m_movers, m_onOpen, m_sheetOwner ? m_sheetOwner.data() : this);
    // open() returns at once, unlike exec(), so the caller gets the sheet while it is showing.
    m_sheet->open();
    return m_sheet;
}

// Takes over a sheet that another panel opened, so that showAll() returns it instead of opening a
// second one; null is ignored.
void MoversPanel::adoptSheet(AllMoversSheet *sheet)
{
    if (!sheet)
        return;
    m_sheet = sheet;
    // Only the rows are replaced: the sheet keeps the open callback it was created with, so that
    // callback must stay valid beyond the panel that passed it.
    sheet->setMovers(m_movers);
}

#include "moc_DashboardWidgets.cpp"
