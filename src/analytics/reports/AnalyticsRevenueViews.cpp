/*
 * Builds and paints the revenue page's widgets from a PaywallReport that is read in the
 * constructors only. RevenueHealth turns the report's integrations and sources into a wrapping
 * line of chips, then stacks message rows below it; PaywallTable makes a PaywallRowView per
 * paywall and hands each the same bar scale. Chips and rows keep their own copies of what they
 * show and have no setters, so a new report needs new widgets. Size hints and paint code compute
 * the same positions separately from the constants here, and have to change together.
 * PaywallSkeleton reads no report and places placeholder bars in the same card frame.
 */
#include "analytics/reports/AnalyticsRevenueViews.h"

#include "analytics/data/AnalyticsFormat.h"
#include "analytics/frame/AnalyticsChartWidgets.h"
#include "analytics/frame/AnalyticsNotices.h"
#include "analytics/reports/AnalyticsReportRules.h"
#include "platform/Clock.h"
#include "ui/FlowLayout.h"
#include "ui/Formatting.h"
#include "ui/PlainToolTip.h"
#include "ui/Theme.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/TextLinkButton.h"
#include "ui/controls/ThemedLabel.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Shared by the chip's sizeHint and paintEvent: a value used in one but not the other would cut
// off the text or leave a gap. The height also sizes the card's title and notice, so that they
// line up with the chips in the flow.
constexpr double kRevenueChipHeight = 26;
constexpr double kRevenueChipPadding = 12;
constexpr double kRevenueChipSpacing = 8;
constexpr double kRevenueChipDot = 8;

// Opens its own painter on the widget, so it may only be called from that widget's paintEvent, and
// before any other painter is active on it.
void paintRevenueCard(QWidget *w)
{
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    kit::paintChrome(p, QRectF(w->rect()), 12, Theme::cardBackground(), Theme::hairline());
}

// "Name:" then the message, wrapping; one colour for the symbol and the texts.
QWidget *revenueHealthRow(const QString &symbol, Theme::Role role, const QString &name, const QString &message, QWidget *parent)
{
    // The row owns its labels and icon through the parent chain, and belongs to the card in turn.
    // Nothing has to be deleted by hand.
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto *icon = new SymbolView(symbol, 11, role, 1.0, row);
    auto *title = new ThemedLabel(name + QLatin1Char(':'), appFont(12, 500), role, 1.0, row);
    auto *text = new ThemedLabel(message, appFont(12), role, 1.0, row);
    text->setWordWrap(true);
    // The message can be a provider's own error text. Plain text shows angle brackets as they are,
    // where the label's automatic detection could take them for markup.
    text->setTextFormat(Qt::PlainText);
    h->addWidget(icon, 0, Qt::AlignTop);
    h->addWidget(title, 0, Qt::AlignTop);
    // The stretch gives the message all the width left by the icon and name, which is what makes
    // it wrap. Top alignment keeps those two beside its first line when it does.
    h->addWidget(text, 1, Qt::AlignTop);
    row->setAccessibleName(name + QStringLiteral(": ") + message);
    return row;
}
} // namespace

// ---- chips ----

RevenueHealthChip::RevenueHealthChip(Dot dot, QString name, std::optional<QString> value, bool dashed, std::optional<QColor> tint, QString tooltip,
                                     QWidget *parent)
    : QWidget(parent), m_dot(dot), m_name(std::move(name)), m_value(std::move(value)), m_dashed(dashed), m_tint(std::move(tint)),
      m_tooltip(std::move(tooltip))
{
    // Fixed in both directions: the chip is exactly as large as sizeHint says, and a layout
    // neither stretches nor squeezes it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Reads the members, not the parameters, which were moved from in the initializer list.
    setAccessibleName(m_value ? m_name + QLatin1Char(' ') + *m_value : m_name);
    kit::followTheme(this);
}

QSize RevenueHealthChip::sizeHint() const
{
    // Adds up the same steps that paintEvent walks. With a name 60 wide and a value 40 wide, a
    // dotted chip is 24 + 60 + 16 + 48 = 148 wide; without the dot it is 132.
    double w = 2 * kRevenueChipPadding + QFontMetricsF(appFont(12, 500)).horizontalAdvance(m_name);
    if (m_dot != Dot::none)
        w += kRevenueChipDot + kRevenueChipSpacing;
    // Measured with the fonts paintEvent uses, tabular digits included. A different font here
    // would make the painted value overrun the padding.
    if (m_value)
        w += kRevenueChipSpacing + QFontMetricsF(tabularDigits(appFont(12))).horizontalAdvance(*m_value);
    // Rounded up, since a width cut down to whole pixels could be narrower than the text.
    return QSize(int(std::ceil(w)), int(kRevenueChipHeight));
}

void RevenueHealthChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so that the one-pixel border falls on whole pixels and stays inside
    // the widget. A 26-pixel chip gets a shape 25 high with a radius of 12.5.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath capsule = kit::roundedRect(r, r.height() / 2);
    if (m_tint)
        p.fillPath(capsule, Theme::opacity(*m_tint, 0.06));
    QPen border(m_tint ? Theme::opacity(*m_tint, 0.4) : Theme::hairline(), 1);
    // Dash lengths count in pen widths; with a pen of 1 this is three pixels drawn and two left
    // out.
    if (m_dashed)
        border.setDashPattern({3, 2});
    p.strokePath(capsule, border);

    double x = kRevenueChipPadding;
    const double mid = height() / 2.0;
    if (m_dot != Dot::none) {
        const QRectF dotRect(x, mid - kRevenueChipDot / 2, kRevenueChipDot, kRevenueChipDot);
        // The ring is stroked, so it is inset by half its pen to have the same outer size as a
        // filled dot.
        if (m_dot == Dot::hollow) {
            p.setPen(QPen(Theme::textSecondary(), 1));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(dotRect.adjusted(0.5, 0.5, -0.5, -0.5));
        } else {
            p.setPen(Qt::NoPen);
            // Only green and red get here: none is excluded by the outer test and hollow by the
            // branch above.
            p.setBrush(m_dot == Dot::green ? Theme::positiveGreen() : Theme::negativeRed());
            p.drawEllipse(dotRect);
        }
        x += kRevenueChipDot + kRevenueChipSpacing;
    }
    const QFont nameFont = appFont(12, 500);
    const QFontMetricsF nm(nameFont);
    p.setFont(nameFont);
    p.setPen(Theme::textPrimary());
    // drawText takes a baseline, so the text is centred by hand. With mid 13, ascent 12 and
    // descent 4 the baseline is 17, and the text spans 5 to 21, evenly around 13.
    p.drawText(QPointF(x, mid + (nm.ascent() - nm.descent()) / 2), m_name);
    // The spacing added after the name matters only when a value follows; sizeHint counts it only
    // in that case too.
    x += nm.horizontalAdvance(m_name) + kRevenueChipSpacing;
    if (m_value) {
        const QFont vf = tabularDigits(appFont(12));
        const QFontMetricsF vm(vf);
        p.setFont(vf);
        p.setPen(Theme::textSecondary());
        p.drawText(QPointF(x, mid + (vm.ascent() - vm.descent()) / 2), *m_value);
    }
}

bool RevenueHealthChip::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // The tip applies to the whole chip. Returning true ends the event here, so QWidget's own
        // tooltip handling does not run as well.
        showPlainToolTip(static_cast<QHelpEvent *>(event)->globalPos(), m_tooltip, this, rect());
        return true;
    }
    return QWidget::event(event);
}

// ---- the card ----

RevenueHealth::RevenueHealth(const PaywallReport &report, std::function<void()> connectAction, std::optional<QDateTime> fixedNow, QWidget *parent)
    : QWidget(parent)
{
    using S = RevenueIntegrationHealth::Status;
    // Taken once, so the tooltips of all provider chips are worded against the same moment. They
    // do not age while the card stays open. Passing fixedNow makes the texts repeatable.
    const QDateTime now = fixedNow.value_or(platform::now());
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(20, 12, 20, 12);
    v->setSpacing(10);

    auto *line = new QWidget(this);
    auto *flow = new FlowLayout(10, 8, line);
    flow->setContentsMargins(0, 0, 0, 0);
    auto *title = new ThemedLabel(QStringLiteral("Revenue sources"), appFont(14, 600), Theme::Role::textPrimary, 1.0, line);
    title->setFixedHeight(int(kRevenueChipHeight));
    title->setContentsMargins(0, 0, 4, 0);
    flow->addWidget(title);
    for (const RevenueIntegrationHealth &h : report.integrations) {
        // Any status other than ok and error gets the hollow dot, so a status added later would
        // land there too.
        const RevenueHealthChip::Dot dot = h.status == S::ok ? RevenueHealthChip::Dot::green
                                           : h.status == S::error ? RevenueHealthChip::Dot::red
                                                                  : RevenueHealthChip::Dot::hollow;
        // A provider with a source entry in the report shows its payers and revenue; one without
        // shows its status word instead. The status is still told by the dot and by the accessible
        // description set below, so the figures do not hide it.
        const std::optional<RevenueSource> source = RevenueRules::sourceNamed(report, h.provider);
        const QString value = source ? RevenueRules::revenuePayersText(source->count, source->revenueUsdCents) : RevenueRules::statusWord(h.status);
        auto *chip = new RevenueHealthChip(dot, RevenueRules::providerName(h.provider), value, false,
                                           h.status == S::error ? std::optional<QColor>(Theme::negativeRed()) : std::nullopt,
                                           RevenueRules::healthSummary(h, now), line);
        chip->setAccessibleDescription(RevenueRules::statusWord(h.status));
        flow->addWidget(chip);
    }
    // Sources the report lists as disconnected still have revenue to show. Their dashed border
    // sets them apart from a connected provider, which can have a hollow dot as well.
    for (const RevenueSource &s : report.disconnectedSources()) {
        auto *chip = new RevenueHealthChip(
            RevenueHealthChip::Dot::hollow, RevenueRules::providerName(s.source), RevenueRules::revenuePayersText(s.count, s.revenueUsdCents), true,
            std::nullopt,
            QStringLiteral("Disconnected. The revenue it reported before stays on the installs; new renewals and refunds from it no longer arrive."),
            line);
        chip->setAccessibleDescription(QStringLiteral("disconnected"));
        flow->addWidget(chip);
    }
    // In-app purchases have no connection to report on, hence no dot. The chip appears only if the
    // report has a source of that name.
    if (const std::optional<RevenueSource> client = RevenueRules::sourceNamed(report, QStringLiteral("client"))) {
        flow->addWidget(new RevenueHealthChip(RevenueHealthChip::Dot::none, QStringLiteral("In-app events"),
                                              RevenueRules::revenuePayersText(client->count, client->revenueUsdCents), false, std::nullopt,
                                              QStringLiteral("Purchases your app reported itself, converted to US dollars at the purchase day's rate. "
                                                             "A provider replaces them when it reports the same install."),
                                              line));
    }
    // Depends on the integrations alone: the notice also appears next to chips of disconnected
    // sources or in-app events. When there are integrations, m_notice and m_connect stay null, and
    // callers of notice() and connectButton() have to allow for that.
    if (report.integrations.isEmpty()) {
        m_notice = new QWidget(line);
        auto *h = new QHBoxLayout(m_notice);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        h->addWidget(new SymbolView(QStringLiteral("bolt.slash"), 12, Theme::Role::textSecondary, 1.0, m_notice));
        // The sentence and its link, one word's space apart.
        auto *sentence = new QHBoxLayout;
        sentence->setSpacing(inlineLinkSpacing(appFont(12), 1));
        h->addLayout(sentence);
        sentence->addWidget(new ThemedLabel(QStringLiteral("No provider connected: new renewals and refunds are missing."), appFont(12),
                                            Theme::Role::textSecondary, 1.0, m_notice));
        // "Connect one": an underlined text button, as tall as the chips beside it.
        auto *button = new TextLinkButton(QStringLiteral("Connect one"), appFont(12, 500), 1, m_notice);
        button->setBoxHeight(int(kRevenueChipHeight));
        // Captures a copy of the callback, because the constructor's parameter is gone by the time
        // of a click. The test is needed as calling an empty std::function throws.
        QObject::connect(button, &QAbstractButton::clicked, this, [connectAction] {
            if (connectAction)
                connectAction();
        });
        m_connect = button;
        sentence->addWidget(button);
        m_notice->setFixedHeight(int(kRevenueChipHeight));
        flow->addWidget(m_notice);
    }
    v->addWidget(line);

    // Failures come before unmatched events, and rows() returns them in this order. A provider in
    // both lists gets a row from each. A failure without an error text still gets its row, with
    // the name alone.
    for (const RevenueIntegrationHealth &h : report.failingIntegrations())
        m_rows.append(revenueHealthRow(QStringLiteral("exclamationmark.triangle"), Theme::Role::negativeRed, RevenueRules::providerName(h.provider),
                                       h.lastError.value_or(QString()), this));
    for (const RevenueIntegrationHealth &h : report.unmatchedIntegrations())
        m_rows.append(revenueHealthRow(QStringLiteral("bolt.slash"), Theme::Role::textSecondary, RevenueRules::providerName(h.provider),
                                       RevenueRules::unmatchedMessage(h.unmatchedEvents), this));
    for (QWidget *row : std::as_const(m_rows))
        v->addWidget(row);
    setAccessibleName(QStringLiteral("Revenue sources"));
    kit::followTheme(this);
}

// The chips are children of the line widget, not of the card itself; findChildren finds them
// because it searches the whole subtree by default.
QList<RevenueHealthChip *> RevenueHealth::chips() const { return findChildren<RevenueHealthChip *>(); }

void RevenueHealth::paintEvent(QPaintEvent *) { paintRevenueCard(this); }

// ---- paywall rows ----

namespace {
constexpr double kPaywallNameWidth = 184;
constexpr double kPaywallRevenueWidth = 112;
constexpr double kPaywallRowGap = 24;
} // namespace

// The scale is kept at 1 or more, so the division in paintEvent holds even for a report whose
// largest count is zero.
PaywallRowView::PaywallRowView(const PaywallRow &row, double max, QWidget *parent) : QWidget(parent), m_row(row), m_max(std::max(max, 1.0))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_row.paywall + QStringLiteral(", ") + RevenueRules::reachText(m_row) + QStringLiteral(", ") +
                      RevenueRules::dollarText(m_row.revenueUsdCents));
    kit::followTheme(this);
}

QList<PaywallRowView::Layer> PaywallRowView::layers() const
{
    // Trial is listed first and the sort is stable, so on a tie it stays first. The painter draws
    // in this order, putting the smaller layer on top: 30 trials and 12 paid draw trial, then paid
    // over its left part; with 20 of each, paid covers trial fully.
    QList<Layer> out{{false, m_row.trials}, {true, m_row.paid}};
    std::stable_sort(out.begin(), out.end(), [](const Layer &a, const Layer &b) { return a.count > b.count; });
    return out;
}

QSize PaywallRowView::sizeHint() const { return QSize(640, 12 + 40 + 12); }
// The width at which the bar still has 160 pixels: 20 + 184 + 48 + 160 + 112 + 20 = 544. The 48 is
// the gap on either side of the bar.
QSize PaywallRowView::minimumSizeHint() const { return QSize(int(20 + kPaywallNameWidth + 2 * kPaywallRowGap + 160 + kPaywallRevenueWidth + 20), 64); }

// Holds both the name and the reach line, and is also the area that answers with a tooltip.
QRectF PaywallRowView::nameRect() const { return QRectF(20, 12, kPaywallNameWidth, 40); }

QRectF PaywallRowView::barTrack() const
{
    // The bar takes what the fixed name and revenue columns leave. In a row 640 wide it runs from
    // 228 to 484, so it is 256 long. A row too narrow for it gets a width of 0, not a negative
    // one.
    const double x = 20 + kPaywallNameWidth + kPaywallRowGap;
    const double right = width() - 20 - kPaywallRevenueWidth - kPaywallRowGap;
    return QRectF(x, 14, std::max(0.0, right - x), 12);
}

void PaywallRowView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Name and reach.
    QFont mono = QFont(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(13);
    const QFontMetricsF mm(mono);
    p.setFont(mono);
    p.setPen(Theme::textPrimary());
    const QRectF name = nameRect();
    // Elided in the middle so that both ends of a long name stay readable; the tooltip has it in
    // full.
    p.drawText(QPointF(name.left(), name.top() + mm.ascent()), mm.elidedText(m_row.paywall, Qt::ElideMiddle, name.width()));
    const QFont small = tabularDigits(appFont(12));
    const QFontMetricsF sm(small);
    p.setFont(small);
    p.setPen(Theme::textSecondary());
    p.drawText(QPointF(name.left(), name.top() + mm.height() + 2 + sm.ascent()),
               sm.elidedText(RevenueRules::reachText(m_row), Qt::ElideRight, name.width()));

    // The bar: everyone who saw it first, then trial and paid over it.
    const QRectF track = barTrack();
    // Scales a count to the track: 50 on a scale of 200 fills 64 of 256 pixels. The clamp keeps a
    // count above the scale from running into the revenue column, and a zero or negative count
    // draws nothing.
    const auto capsule = [&](double count, const QColor &color) {
        const double w = std::clamp(count, 0.0, m_max) * track.width() / m_max;
        if (w <= 0)
            return;
        p.fillPath(kit::roundedRect(QRectF(track.left(), track.top(), w, track.height()), track.height() / 2), color);
    };
    // Has to be painted before the layers, which start at the same left edge and would otherwise
    // be covered by it.
    capsule(m_row.count, Theme::opacity(Theme::textPrimary(), 0.15));
    for (const Layer &l : layers())
        capsule(l.count, l.paid ? Theme::positiveGreen() : Theme::opacity(Theme::positiveGreen(), 0.45));

    // The rates line.
    double x = track.left();
    const double y = track.bottom() + 6 + sm.ascent();
    const QFont strong = tabularDigits(appFont(12, 500));
    const QFontMetricsF strongM(strong);
    // Draws a figure and its word, then moves x past them plus a gap of 16. The calls depend on
    // each other through x, so their order is the order on screen.
    const auto part = [&](const QString &figure, const QString &word) {
        p.setFont(strong);
        p.setPen(Theme::textPrimary());
        p.drawText(QPointF(x, y), figure);
        x += strongM.horizontalAdvance(figure);
        p.setFont(small);
        p.setPen(Theme::textSecondary());
        p.drawText(QPointF(x, y), word);
        x += sm.horizontalAdvance(word) + 16;
    };
    part(analyticsPercentText(m_row.trialRate), QStringLiteral(" trial"));
    part(analyticsPercentText(m_row.paidRate), QStringLiteral(" paid"));
    // Comes last because it may be absent: nothing after it has to close up.
    if (const std::optional<QString> refunds = RevenueRules::refundsText(m_row)) {
        p.setFont(small);
        p.setPen(Theme::textSecondary());
        p.drawText(QPointF(x, y), *refunds);
    }

    // Revenue.
    QFont money = tabularDigits(appFont(18, 600));
    money.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    p.setFont(money);
    // A zero amount is dimmed; a negative one, as refunds could give, keeps the primary colour.
    p.setPen(m_row.revenueUsdCents != 0 ? Theme::textPrimary() : Theme::textSecondary());
    const QRectF revenue(width() - 20 - kPaywallRevenueWidth, 0, kPaywallRevenueWidth, height());
    p.drawText(revenue, Qt::AlignRight | Qt::AlignVCenter, RevenueRules::dollarText(m_row.revenueUsdCents));
}

bool PaywallRowView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The hit area is the name block even when the name was not shortened.
        if (nameRect().contains(help->pos())) {
            showPlainToolTip(help->globalPos(), m_row.paywall, this, nameRect().toRect());
            return true;
        }
        // Moving from the name to the rest of the row would otherwise leave the name's tip
        // standing.
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// ---- the table ----

PaywallTable::PaywallTable(const PaywallReport &report, QWidget *parent) : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *header = new QWidget(this);
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(20, 12, 20, 12);
    h->setSpacing(16);
    auto *titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(new ThemedLabel(QStringLiteral("Paywalls"), appFont(14, 600), Theme::Role::textPrimary, 1.0, header));
    if (report.sampled)
        titles->addWidget(new ThemedLabel(QStringLiteral("Sampled data, scaled up to all installs."), appFont(12), Theme::Role::textSecondary, 1.0, header));
    h->addLayout(titles);
    h->addStretch(1);
    m_headerRow = h;
    auto *legend = new QHBoxLayout();
    legend->setSpacing(16);
    using Swatch = AnalyticsLegendItem::Swatch;
    // The opacities 0.15 and 0.45 repeat those in PaywallRowView's paintEvent; change both
    // together or the legend no longer matches the bars. Each colour is given as a function, so it
    // is read from the theme when called and not fixed here.
    legend->addWidget(new AnalyticsLegendItem(Swatch::square([] { return Theme::opacity(Theme::textPrimary(), 0.15); }), QStringLiteral("Saw it first"), header));
    legend->addWidget(new AnalyticsLegendItem(Swatch::square([] { return Theme::opacity(Theme::positiveGreen(), 0.45); }), QStringLiteral("Trial"), header));
    legend->addWidget(new AnalyticsLegendItem(Swatch::square([] { return Theme::positiveGreen(); }), QStringLiteral("Paid"), header));
    h->addLayout(legend);
    h->addWidget(new AnalyticsMethodNote(QStringLiteral("How this is calculated"), RevenueRules::methodParagraphs(report), header));
    v->addWidget(header);
    v->addWidget(new HairlineDivider(this));
    if (report.paywalls.isEmpty()) {
        auto *empty = new ThemedLabel(QStringLiteral("No install saw a paywall in this period. Send paywall_view with a paywall prop when one is shown."),
                                      appFont(13), Theme::Role::textSecondary, 1.0, this);
        empty->setWordWrap(true);
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(16, 32, 16, 32);
        v->addWidget(empty);
    } else {
        // One scale for the whole table makes the bars comparable from row to row.
        const double max = RevenueRules::barScale(report);
        for (qsizetype i = 0; i < report.paywalls.size(); ++i) {
            v->addWidget(new PaywallRowView(report.paywalls[i], max, this));
            // The last row is recognised by its paywall name, so this relies on each name
            // occurring once in the report. Three different paywalls give three rows and two
            // rules.
            if (report.paywalls[i].paywall != report.paywalls.last().paywall) {
                v->addWidget(new HairlineDivider(this));
                ++m_rules;
            }
        }
    }
    setAccessibleName(QStringLiteral("Paywalls"));
    kit::followTheme(this);
}

QList<PaywallRowView *> PaywallTable::rowViews() const { return findChildren<PaywallRowView *>(); }

void PaywallTable::paintEvent(QPaintEvent *) { paintRevenueCard(this); }

// ---- placeholder ----

namespace {
// Just the card frame; the caller gives it a layout and bars. It needs no Q_OBJECT, having no
// signals, slots or properties of its own.
class PaywallSkeletonCard : public QWidget {
public:
    explicit PaywallSkeletonCard(QWidget *parent) : QWidget(parent) { kit::followTheme(this); }

protected:
    void paintEvent(QPaintEvent *) override { paintRevenueCard(this); }
};
} // namespace

PaywallSkeleton::PaywallSkeleton(QWidget *parent) : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(20);
    // Each card is a child of the skeleton from the start, so it is freed with it.
    const auto card = [this] { return new PaywallSkeletonCard(this); };
    QWidget *headline = card();
    auto *hl = new QHBoxLayout(headline);
    hl->setContentsMargins(18, 18, 18, 18);
    hl->setSpacing(12);
    for (int i = 0; i < 5; ++i) {
        auto *col = new QVBoxLayout();
        col->setSpacing(10);
        col->addWidget(new SkeletonBar(90, 10, headline));
        col->addWidget(new SkeletonBar(72, 24, headline));
        col->addWidget(new SkeletonBar(100, 10, headline));
        hl->addLayout(col, 1);
    }
    v->addWidget(headline);
    QWidget *table = card();
    auto *tl = new QVBoxLayout(table);
    tl->setContentsMargins(20, 16, 20, 16);
    tl->setSpacing(16);
    tl->addWidget(new SkeletonBar(96, 14, table));
    for (int i = 0; i < 4; ++i) {
        auto *line = new QHBoxLayout();
        line->setSpacing(24);
        line->addWidget(new SkeletonBar(144, 30, table));
        // Bars shrink down the table like ranked paywalls: 180, 135, 90 and 45 wide for the four
        // rows. The floor of 10 would matter from a fifth row on, where 60 - 60 would give a bar
        // of no width.
        auto *bar = new SkeletonBar(std::max(10, 60 - 15 * i) * 3.0, 12, table);
        line->addWidget(bar);
        line->addStretch(1);
        line->addWidget(new SkeletonBar(64, 20, table));
        tl->addLayout(line);
    }
    v->addWidget(table);
    QWidget *sources = card();
    auto *sl = new QHBoxLayout(sources);
    sl->setContentsMargins(20, 12, 20, 12);
    sl->setSpacing(12);
    sl->addWidget(new SkeletonBar(112, 14, sources));
    sl->addWidget(new SkeletonBar(192, 24, sources));
    sl->addWidget(new SkeletonBar(160, 24, sources));
    sl->addStretch(1);
    v->addWidget(sources);
    // Takes up the spare height, so that the cards stay together at the top and are not stretched
    // over a tall page.
    v->addStretch(1);
    setAccessibleName(QStringLiteral("Loading"));
}

#include "moc_AnalyticsRevenueViews.cpp"
