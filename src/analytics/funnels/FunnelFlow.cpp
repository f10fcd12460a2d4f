/*
 * Draws a funnel as a row of stage columns: a header with name, share and count, a shaded band
 * with one dot per non-optional step, and a pill for the users lost at the step.
 * FunnelFlow::rebuild turns the raw steps into visible steps, shares, tones and the leak through
 * FunnelFlowModel, and hands them to the private grid, which creates the cells and places them.
 * One active column is shared by mouse and keyboard. Hovering reaches FunnelFlow::setActive
 * through hoverAt, the keyboard through the strip's focusedStageChanged signal, and the grid then
 * updates headers, tiles, plot and floating card together.
 */
#include "analytics/funnels/FunnelFlow.h"

#include "analytics/funnels/FunnelsRule.h"

#include "analytics/data/AnalyticsFormat.h"
#include "analytics/frame/AnalyticsChartWidgets.h"
#include "analytics/frame/AnalyticsFlowGeometry.h"
#include "ui/FlowLayout.h"
#include "ui/Formatting.h"
#include "ui/PlainToolTip.h"
#include "ui/Theme.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PageScroll.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/Retire.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The card is centred on the plot with the literals 96 and 48 in FunnelFlowGrid::setActive, which
// are half of these two heights. Change them together.
constexpr int kFlowPlotHeight = 192;
constexpr int kFlowCompactPlotHeight = 96;
// Holds the loss pill exactly at its largest: 12 px above it plus a pill of at most 22 px.
constexpr int kFlowLossHeight = 34;

// Halves round away from zero, so 2.5 reads as 3.
QString flowWholeNumber(double v) { return wholeNumber(std::round(v)); }

// Linear per channel, alpha included: t = 0 gives `from`, t = 1 gives `to`. The range of t is not
// checked here, so the caller clamps it.
QColor flowBlend(const QColor &from, const QColor &to, double t)
{
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(float(mix(from.redF(), to.redF())), float(mix(from.greenF(), to.greenF())), float(mix(from.blueF(), to.blueF())),
                            float(mix(from.alphaF(), to.alphaF())));
}

} // namespace

// `line` colours the band's edge and the dot rings, `fill` the band itself. Theme colours are read
// on each call and nothing is cached, so a repaint after a theme change picks up the new ones.
FunnelToneColors funnelToneColors(const FunnelStageTone &tone)
{
    switch (tone.kind()) {
    case FunnelStageTone::Kind::money: return {Theme::positiveGreen(), Theme::positiveGreen()};
    // The edge stays at full strength while the fill drops to a quarter, so that coloured stages
    // stand out in the band.
    case FunnelStageTone::Kind::neutral: return {Theme::textPrimary(), Theme::opacity(Theme::textPrimary(), 0.25)};
    case FunnelStageTone::Kind::loss: {
        const double r = tone.ratio();
        // Red starts at 30 % and grows with the square of the ratio, which keeps small losses
        // close to the text colour. A ratio of 0.5 gives round(17.5) = 18, so t = 0.48; a ratio of
        // 1 gives 1.0. The clamp covers ratios above 1.
        const double t = std::clamp((std::round(r * r * 70) + 30) / 100, 0.0, 1.0);
        const QColor c = flowBlend(Theme::textPrimary(), Theme::negativeRed(), t);
        return {c, c};
    }
    }
    return {Theme::textPrimary(), Theme::textPrimary()};
}

// ---- header cell ----------------------------------------------------------------------------

FunnelStageHeader::FunnelStageHeader(const AnalyticsFunnelStep &step, bool compact, QWidget *parent)
    : QWidget(parent), m_step(step), m_compact(compact)
{
    // The strip owns the keyboard focus for the whole row; headers only show where it is, through
    // setKeyboardCurrent.
    setFocusPolicy(Qt::NoFocus);
    setToolTip(plainToolTip(step.label));
    // A stage of the row's list, its figures read out when the keyboard steps onto it.
    kit::setAccessibleRole(this, QAccessible::ListItem);
    // Name and figures are fixed here because a header keeps its step for life: new steps get new
    // headers in FunnelFlowGrid::rebuild.
    setAccessibleName(FunnelFlowModel::stageName(step));
    QStringList rows;
    for (const FunnelFlowModel::StageRow &r : FunnelFlowModel::stageRows(step))
        rows.append(r.title + QStringLiteral(": ") + r.value);
    setAccessibleDescription(rows.join(QStringLiteral(", ")));
    kit::followTheme(this);
}

void FunnelStageHeader::setState(bool isActive, bool isLeak)
{
    // The grid calls this on all its headers whenever the active column changes, so unchanged ones
    // leave early without a repaint or an accessibility update.
    if (isActive == m_active && isLeak == m_leak)
        return;
    m_active = isActive;
    m_leak = isLeak;
    kit::setAccessibleStates(this, false, false, false, isActive);
    update();
}

void FunnelStageHeader::setKeyboardCurrent(bool current)
{
    if (current == m_keyboardCurrent)
        return;
    m_keyboardCurrent = current;
    update();
}

QString FunnelStageHeader::nameText() const { return FunnelFlowModel::stageName(m_step); }
QString FunnelStageHeader::shareText() const { return analyticsPercentText(m_step.fromStart); }
// An optional step shows the share of the previous step that saw it, any other step its rounded
// count.
QString FunnelStageHeader::detailText() const
{
    if (m_step.optional)
        return analyticsPercentText(m_step.fromPrevious) + QStringLiteral(" saw it");
    return flowWholeNumber(m_step.count);
}

QColor FunnelStageHeader::nameColor() const
{
    // The leak's red wins over the active state, so hovering the leaking stage does not change its
    // name colour.
    return m_leak ? Theme::negativeRed() : m_active ? Theme::textPrimary() : Theme::textSecondary();
}

// The width counts only share and detail, since the name may wrap. The height adds up what
// paintEvent draws: a 32 px name box, 6, the share, 6, the detail, then 16 px of space (8 when
// compact). Fonts and offsets have to match paintEvent, or the detail line is cut off.
QSize FunnelStageHeader::sizeHint() const
{
    const QFontMetrics share(tabularDigits(kit::trackedFont(m_compact ? 16 : 24, 600, -0.4)));
    const QFontMetrics detail(tabularDigits(appFont(12)));
    const int width = std::max(share.horizontalAdvance(shareText()), detail.horizontalAdvance(detailText())) + 4;
    return {width, 32 + 6 + share.height() + 6 + detail.height() + (m_compact ? 8 : 16)};
}

// A width of 0 lets a column become narrower than its texts; paintEvent then elides share and
// detail.
QSize FunnelStageHeader::minimumSizeHint() const { return {0, sizeHint().height()}; }

void FunnelStageHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF inner = QRectF(rect()).adjusted(2, 0, -2, 0);
    p.setFont(appFont(12, 500));
    p.setPen(Theme::textFor(nameColor()));
    // Aligned to the bottom of its 32 px box, so one-line and two-line names end at the same
    // height above the shares.
    p.drawText(QRectF(inner.left(), 0, inner.width(), 32), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap, nameText());
    const QFont shareFont = tabularDigits(kit::trackedFont(m_compact ? 16 : 24, 600, -0.4));
    const QFontMetrics sm(shareFont);
    const bool muted = m_step.optional || !m_step.present;
    p.setFont(shareFont);
    p.setPen(muted ? Theme::textSecondary() : Theme::textPrimary());
    const QRectF shareBox(inner.left(), 38, inner.width(), sm.height());
    p.drawText(shareBox, Qt::AlignHCenter | Qt::AlignVCenter, sm.elidedText(shareText(), Qt::ElideRight, int(inner.width())));
    const QFont detailFont = tabularDigits(appFont(12));
    const QFontMetrics dm(detailFont);
    p.setFont(detailFont);
    p.setPen(Theme::textSecondary());
    // For a QRectF, bottom() is top plus height, without the off-by-one of QRect, so the gap is
    // the 6 px that sizeHint counts.
    p.drawText(QRectF(inner.left(), shareBox.bottom() + 6, inner.width(), dm.height()), Qt::AlignHCenter | Qt::AlignVCenter,
               dm.elidedText(detailText(), Qt::ElideRight, int(inner.width())));
    if (m_keyboardCurrent) {
        p.setRenderHint(QPainter::Antialiasing);
        kit::strokeInside(p, QRectF(rect()).adjusted(1, 1, -1, -1), 6, Theme::accentBlue(), 1.5);
    }
}

// ---- row of stages --------------------------------------------------------------------------

FunnelStageStrip::FunnelStageStrip(bool compact, QWidget *parent) : QWidget(parent)
{
    // The compact row is no tab stop, so focusedStage() normally stays empty there and the mouse
    // alone picks the active column.
    setFocusPolicy(compact ? Qt::NoFocus : Qt::StrongFocus);
    kit::setAccessibleRole(this, QAccessible::List);
    setAccessibleName(QStringLiteral("Stages"));
}

// The strip keeps plain pointers to the headers. FunnelFlowGrid::rebuild retires the old ones and
// calls this in the same pass, so that no key press or focus change meets a retired header.
void FunnelStageStrip::setHeaders(QList<FunnelStageHeader *> headers)
{
    m_headers = std::move(headers);
    m_current = 0;
    // With the focus already here, the first stage lights up at once. The signal runs straight
    // through the grid into FunnelFlow::setActive, so the flow's visible steps must already be the
    // new ones at this point.
    if (hasFocus())
        light(m_headers.isEmpty() ? std::nullopt : std::optional<int>(0));
}

// Empty without focus, and also for an empty row, where m_current is 0 and so is the size. A
// returned index is therefore always valid in m_headers, which light() relies on.
std::optional<int> FunnelStageStrip::focusedStage() const
{
    if (!hasFocus() || m_current >= m_headers.size())
        return std::nullopt;
    return m_current;
}

void FunnelStageStrip::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    light(focusedStage());
}

void FunnelStageStrip::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // m_current is kept, so when the focus comes back the same stage lights up again.
    light(std::nullopt);
}

void FunnelStageStrip::keyPressEvent(QKeyEvent *event)
{
    const int last = int(m_headers.size()) - 1;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        // moveTo clamps, so Left on the first stage and Right on the last stay where they are.
        moveTo(m_current - 1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        moveTo(m_current + 1);
        break;
    case Qt::Key_Home:
        moveTo(0);
        break;
    case Qt::Key_End:
        moveTo(last);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Accepted even when the stage did not change; otherwise an arrow key at either end would
    // travel on to the parent widgets, among them the scroll area.
    event->accept();
}

void FunnelStageStrip::mousePressEvent(QMouseEvent *event)
{
    // A click on a stage puts the keyboard there (the row takes the focus by the click).
    for (int i = 0; i < m_headers.size(); ++i)
        if (m_headers[i]->geometry().contains(event->position().toPoint()))
            moveTo(i);
    QWidget::mousePressEvent(event);
}

// Clamps the target into the row, remembers it and lights it. Without focus, focusedStage() is
// empty, so nothing lights up, but the stage is remembered for the next time the row gets the
// focus.
void FunnelStageStrip::moveTo(int stage)
{
    if (m_headers.isEmpty())
        return;
    const int to = std::clamp(stage, 0, int(m_headers.size()) - 1);
    // The same stage is skipped only while it is lit, which avoids a second signal and a second
    // screen reader announcement.
    if (to == m_current && focusedStage())
        return;
    m_current = to;
    light(focusedStage());
}

// The one place that marks a header and emits focusedStageChanged, so the ring and the active
// column cannot disagree about the keyboard's stage. An empty stage equals no index and clears all
// the rings.
void FunnelStageStrip::light(std::optional<int> stage)
{
    for (int i = 0; i < m_headers.size(); ++i)
        m_headers[i]->setKeyboardCurrent(stage == i);
    emit focusedStageChanged(stage);
    // The screen reader hears the stage the keyboard is on.
    if (stage && QAccessible::isActive()) {
        QAccessibleEvent focus(m_headers[*stage], QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

// ---- loss cell ------------------------------------------------------------------------------

FunnelLossCell::FunnelLossCell(std::optional<double> dropOff, bool isLeak, QWidget *parent) : QWidget(parent), m_dropOff(dropOff), m_leak(isLeak)
{
    kit::followTheme(this);
    // mid(1) drops the leading minus sign, so a pill showing a loss of 12 is announced as "Lost
    // 12". Without a loss the cell gets no name.
    if (const auto t = text())
        setAccessibleName(QStringLiteral("Lost ") + t->mid(1));
}

std::optional<QString> FunnelLossCell::text() const
{
    // Written as !(x > 0) so that NaN counts as no loss too, along with zero and negative values.
    if (!m_dropOff || !(*m_dropOff > 0))
        return std::nullopt;
    return QStringLiteral("\u2212") + flowWholeNumber(*m_dropOff);
}

QSize FunnelLossCell::sizeHint() const
{
    const auto t = text();
    const QFontMetrics fm(tabularDigits(appFont(12, 500)));
    // The height is the same with or without a text, so a stage without a loss keeps its place in
    // the row. The 16 px are 8 on each side of the number.
    return {t ? fm.horizontalAdvance(*t) + 16 : 0, kFlowLossHeight};
}

QSize FunnelLossCell::minimumSizeHint() const { return {0, kFlowLossHeight}; }

void FunnelLossCell::paintEvent(QPaintEvent *)
{
    const auto t = text();
    if (!t)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = tabularDigits(appFont(12, 500));
    const QFontMetrics fm(font);
    // Capped at the cell's width so that the pill does not run into the next column.
    const qreal w = std::min<qreal>(fm.horizontalAdvance(*t) + 16, width());
    const QRectF pill((width() - w) / 2, 12, w, std::min<qreal>(fm.height() + 4, 22));
    QColor textColor = Theme::textSecondary();
    if (m_leak) {
        p.setPen(Qt::NoPen);
        // White reads on the light theme's red only in its deeper text shade.
        const bool dark = Theme::shared().isDark();
        p.setBrush(dark ? Theme::negativeRed() : Theme::negativeRedText());
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        textColor = dark ? QColor::fromRgbF(0.04f, 0.04f, 0.04f) : QColor(Qt::white);
    }
    p.setFont(font);
    p.setPen(textColor);
    p.drawText(pill, Qt::AlignCenter, *t);
}

// ---- stage card -----------------------------------------------------------------------------

FunnelStageCard::FunnelStageCard(QWidget *parent) : QWidget(parent)
{
    // The card lies over the columns. If it took mouse events, moving onto it would count as
    // leaving the grid, which would hide the card and start the hover again.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    kit::followTheme(this);
}

void FunnelStageCard::setStep(const AnalyticsFunnelStep &step)
{
    m_step = step;
    m_rows = FunnelFlowModel::stageRows(step);
    // No layout manages the card, so it sizes itself. The grid reads height() right after this
    // call to centre it.
    resize(sizeHint());
    update();
}

QString FunnelStageCard::title() const
{
    return FunnelFlowModel::stageName(m_step) + (m_step.optional ? QStringLiteral(" \u00b7 optional") : QString());
}

QSize FunnelStageCard::sizeHint() const
{
    const QFontMetrics fm(appFont(12));
    // Padding, title, a gap of 8 and the rows; the -4 removes the gap after the last row, and the
    // final 4 leave room for the shadow. With a font height of 15 and three rows: 12 + 15 + 8 + 57
    // - 4 + 12 + 4 = 104.
    return {kWidth, 12 + fm.height() + 8 + int(m_rows.size()) * (fm.height() + 4) - 4 + 12 + 4};
}

void FunnelStageCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The bottom 4 px stay outside the card so that the shadow, shifted down by 3, still lands
    // inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0, 0, 0, -4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 22));
    p.drawRoundedRect(card.translated(0, 3), 8, 8);
    kit::paintChrome(p, card, 8, Theme::opacity(Theme::cardBackground(), 0.97), Theme::hairline());
    const QFont titleFont = appFont(12, 500);
    const QFontMetrics fm(titleFont);
    QRectF line(12, 12, card.width() - 24, fm.height());
    p.setFont(titleFont);
    p.setPen(Theme::textPrimary());
    const QString name = FunnelFlowModel::stageName(m_step);
    // Keeps 70 px free for the "optional" suffix, which is drawn separately in the secondary
    // colour right after the possibly shortened name.
    const QString shownName = fm.elidedText(name, Qt::ElideRight, int(line.width() - (m_step.optional ? 70 : 0)));
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, shownName);
    if (m_step.optional) {
        p.setFont(appFont(12));
        p.setPen(Theme::textSecondary());
        p.drawText(line.adjusted(fm.horizontalAdvance(shownName), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral(" \u00b7 optional"));
    }
    line.translate(0, fm.height() + 8);
    for (const FunnelFlowModel::StageRow &row : m_rows) {
        p.setFont(appFont(12));
        p.setPen(Theme::textSecondary());
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, row.title);
        p.setFont(tabularDigits(appFont(12, 500)));
        p.setPen(Theme::textPrimary());
        p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, row.value);
        line.translate(0, fm.height() + 4);
    }
}

// ---- hints ----------------------------------------------------------------------------------

namespace {
// One symbol, label and value on a single line. The tint is a function called at each paint, so
// the symbol follows a theme change; a stored colour would stay at the old theme's value.
class FunnelHint : public QWidget {
public:
    FunnelHint(QString symbol, std::function<QColor()> tint, QString label, QString value, QWidget *parent)
        : QWidget(parent), m_symbol(std::move(symbol)), m_tint(std::move(tint)), m_label(std::move(label)), m_value(std::move(value))
    {
        setAccessibleName(m_label + QStringLiteral(": ") + m_value);
        kit::followTheme(this);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics lf(appFont(12));
        const QFontMetrics vf(tabularDigits(appFont(12, 500)));
        // Same offsets as paintEvent: a 12 px symbol and 8 px gap put the label at x = 20, and
        // another 8 px separate the value.
        return {12 + 8 + lf.horizontalAdvance(m_label) + 8 + vf.horizontalAdvance(m_value) + 2, std::max(lf.height(), 16)};
    }
    // A hint does not elide its text, so it asks for its full width even as a minimum.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        kit::paintSymbol(p, m_symbol, m_tint(), QRectF(0, (height() - 12) / 2.0, 12, 12), 11);
        const QFontMetrics lf(appFont(12));
        p.setFont(appFont(12));
        p.setPen(Theme::textSecondary());
        QRectF r(20, 0, width() - 20, height());
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, m_label);
        r.setLeft(r.left() + lf.horizontalAdvance(m_label) + 8);
        p.setFont(tabularDigits(appFont(12, 500)));
        p.setPen(Theme::textPrimary());
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, m_value);
    }

private:
    QString m_symbol;
    std::function<QColor()> m_tint;
    QString m_label;
    QString m_value;
};

} // namespace

FunnelHintsRow::FunnelHintsRow(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new FunnelsRule(this));
    m_flowHost = new QWidget(this);
    auto *flow = new FlowLayout(24, 8, m_flowHost);
    flow->setContentsMargins(20, 12, 20, 12);
    column->addWidget(m_flowHost);
    // Hidden until setHints brings at least one hint, so an empty row shows no stray rule.
    hide();
}

// Replaces the whole set: the old hints are retired, then biggest drop, slowest and the
// transitions are added in that order. m_entries records the same labels and values in step with
// the widgets.
void FunnelHintsRow::setHints(const FunnelFlowModel::Hints &hints)
{
    QLayout *flow = m_flowHost->layout();
    kit::retireAll(flow);
    m_entries.clear();
    if (hints.biggestDrop) {
        m_entries.append({QStringLiteral("Biggest drop"), *hints.biggestDrop});
        flow->addWidget(new FunnelHint(QStringLiteral("chart.line.downtrend.xyaxis"), [] { return Theme::negativeRed(); }, QStringLiteral("Biggest drop"),
                                       *hints.biggestDrop, m_flowHost));
    }
    if (hints.slowest) {
        m_entries.append({QStringLiteral("Slowest"), *hints.slowest});
        flow->addWidget(new FunnelHint(QStringLiteral("hourglass"), [] { return Theme::textSecondary(); }, QStringLiteral("Slowest"), *hints.slowest,
                                       m_flowHost));
    }
    // transitionOrder fixes the sequence and transitions supplies the values; a label missing from
    // the latter gets an empty value.
    for (const QString &text : hints.transitionOrder) {
        const QString value = hints.transitions.value(text);
        m_entries.append({text, value});
        flow->addWidget(new FunnelHint(QStringLiteral("creditcard"), [] { return Theme::positiveGreen(); }, text, value, m_flowHost));
    }
    setVisible(!hints.isEmpty());
}

// ---- plot -----------------------------------------------------------------------------------

FunnelPlot::FunnelPlot(int height, QWidget *parent) : QWidget(parent), m_height(height)
{
    // Mouse events pass through to the grid, which works out the hovered column from the position.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    kit::followTheme(this);
}

void FunnelPlot::setData(QList<AnalyticsFunnelStep> steps, QList<double> shares, QList<FunnelStageTone> tones)
{
    m_steps = std::move(steps);
    m_shares = std::move(shares);
    m_tones = std::move(tones);
    update();
}

void FunnelPlot::setActive(std::optional<int> active)
{
    if (active != m_active) {
        m_active = active;
        update();
    }
}

QSize FunnelPlot::sizeHint() const { return {100, m_height}; }
QSize FunnelPlot::minimumSizeHint() const { return {0, m_height}; }

// Paints from back to front: dividers, faded band, edge line, dots. It takes the painter, size and
// pixel ratio as arguments and does not read the widget's geometry, so it can also draw onto
// another surface.
void FunnelPlot::paintPlot(QPainter &painter, const QSizeF &size, qreal dpr) const
{
    const int n = int(m_steps.size());
    if (n == 0 || size.isEmpty())
        return;
    const double w = size.width();
    const double h = size.height();
    painter.setRenderHint(QPainter::Antialiasing);
    QList<std::optional<double>> rates;
    for (double s : m_shares)
        rates.append(s);
    const QList<AnalyticsFlowGeometry::Node> nodes = AnalyticsFlowGeometry::makeNodes(rates, n);
    QList<QColor> lines;
    QList<QColor> fills;
    for (const FunnelStageTone &t : m_tones) {
        const FunnelToneColors c = funnelToneColors(t);
        lines.append(c.line);
        fills.append(c.fill);
    }

    QPen divider(Theme::opacity(Theme::textPrimary(), 0.10), 1);
    divider.setDashPattern({2, 4});
    painter.strokePath(AnalyticsFlowGeometry::dividerPath(n, w, h), divider);

    // The band in a layer of its own, faded towards the bottom by a destination-in gradient.
    QImage layer(QSize(int(std::ceil(w * dpr)), int(std::ceil(h * dpr))), QImage::Format_ARGB32_Premultiplied);
    // Lets the layer be painted in logical units while it holds device pixels: at a ratio of 2, a
    // plot 300 wide uses 600 pixels. The size is rounded up so that a fractional ratio does not
    // cut off the last pixel.
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        // This painter lives in its own block so that it has finished with the layer before the
        // image is drawn below.
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.fillPath(AnalyticsFlowGeometry::areaPath(nodes, n, w, h), AnalyticsFlowGeometry::columnShading(fills, w));
        lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient fade(0, 0, 0, h);
        // The gradient's colour does not matter here, only its alpha: the band keeps about 30 % at
        // the top and nothing at the bottom.
        fade.setColorAt(0, QColor(255, 255, 255, int(0.30 * 255)));
        fade.setColorAt(1, QColor(255, 255, 255, 0));
        lp.fillRect(QRectF(0, 0, w, h), fade);
    }
    painter.drawImage(QRectF(0, 0, w, h), layer);

    QPainterPath edge;
    AnalyticsFlowGeometry::traceForward(nodes, edge, true, n, w, h);
    painter.strokePath(edge, QPen(QBrush(AnalyticsFlowGeometry::columnShading(lines, w)), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    for (int i = 0; i < n; ++i) {
        // Optional steps get no dot, though they still take up a column.
        if (m_steps[i].optional)
            continue;
        const double r0 = m_active == i ? 6.25 : 5;
        const double share = i < m_shares.size() ? m_shares[i] : 0;
        // Height of the dot as a fraction of the plot: share 0 gives 0.99, share 0.5 gives (198 -
        // 96) / 200 = 0.51, and share 1 and above stay at 0.03, so a dot does not leave the top.
        const double f = share < 1 ? (198 - 192 * std::max(share, 0.0)) / 200 : 0.03;
        const QPointF centre((i + 0.5) * w / n, f * h);
        painter.setPen(QPen(lines.value(i, Theme::textPrimary()), 2));
        painter.setBrush(Theme::cardBackground());
        // The 2 px pen reaches 1 px beyond the radius, so r0 is the outer radius: 5, or 6.25 when
        // active. The background fill hides the edge line inside the ring.
        painter.drawEllipse(centre, r0 - 1, r0 - 1);
    }
}

void FunnelPlot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintPlot(p, size(), devicePixelRatioF());
}

// ---- the grid -------------------------------------------------------------------------------

class FunnelFlowGrid : public QWidget {
public:
    FunnelFlowGrid(FunnelFlow *flow, bool compact) : QWidget(flow), m_flow(flow), m_compact(compact)
    {
        // Hover needs move events while no button is pressed.
        setMouseTracking(true);
        m_tiles = new AnalyticsColumnTiles(0, std::nullopt, this);
        m_plot = new FunnelPlot(compact ? kFlowCompactPlotHeight : kFlowPlotHeight, this);
        m_strip = new FunnelStageStrip(compact, this);
        // The keyboard's stage is the active column; none when the focus leaves the row.
        connect(m_strip, &FunnelStageStrip::focusedStageChanged, this, [this](std::optional<int> stage) { m_flow->setActive(stage); });
        m_card = new FunnelStageCard(this);
        m_card->hide();
    }

    QMargins padding() const { return m_compact ? QMargins(4, 12, 4, 4) : QMargins(12, 20, 12, 16); }
    int plotHeight() const { return m_compact ? kFlowCompactPlotHeight : kFlowPlotHeight; }
    int headerHeight() const
    {
        int h = 0;
        for (FunnelStageHeader *header : m_headers)
            h = std::max(h, header->sizeHint().height());
        return h;
    }
    QRect inner() const { return rect().marginsRemoved(padding()); }

    // Replaces all headers and loss cells, one of each per visible step, so m_headers and m_losses
    // run in parallel and arrange() can index both with one counter.
    void rebuild(const QList<AnalyticsFunnelStep> &visible, const FunnelFlowModel::Hints &, const QList<double> &shares,
                 const QList<FunnelStageTone> &tones, std::optional<qsizetype> leak)
    {
        for (QWidget *w : std::as_const(m_headers))
            kit::retire(w);
        for (QWidget *w : std::as_const(m_losses))
            kit::retire(w);
        m_headers.clear();
        m_losses.clear();
        for (int i = 0; i < visible.size(); ++i) {
            auto *header = new FunnelStageHeader(visible[i], m_compact, m_strip);
            header->setState(false, leak == i);
            // A child added to a parent that is already on screen stays hidden until it is shown
            // explicitly.
            header->show();
            m_headers.append(header);
            auto *loss = new FunnelLossCell(visible[i].dropOff, leak == i, this);
            loss->show();
            m_losses.append(loss);
        }
        // Set before setHeaders, because with the keyboard on the row that call comes back into
        // setActive, which reads m_leak and m_headers.
        m_leak = leak;
        m_strip->setHeaders(m_headers);
        m_tiles->setCount(int(visible.size()));
        m_tiles->setActive(std::nullopt);
        m_plot->setData(visible, shares, tones);
        // The new loss cells are stacked above older siblings, so the card has to be raised again.
        m_card->raise();
        updateGeometry();
        arrange();
    }

    void setActive(std::optional<int> active, const QList<AnalyticsFunnelStep> &visible)
    {
        for (int i = 0; i < m_headers.size(); ++i)
            m_headers[i]->setState(active == i, m_leak == i);
        m_tiles->setActive(active);
        m_plot->setActive(active);
        const QRect in = inner();
        // The card needs a real column: no active stage, no width, or an index past the steps
        // hides it.
        if (!active || in.width() <= 0 || *active >= visible.size()) {
            m_card->hide();
            return;
        }
        m_card->setStep(visible[*active]);
        const int n = int(visible.size());
        const double c = double(in.width()) / n;
        const int i = *active;
        // Stages in the left half open the card to their right, the others to their left, so it
        // stays towards the middle and clear of the dot. With four columns of 150, stage 1 (centre
        // 225) puts the left edge at 243, and stage 2 (centre 375) the right edge at 357.
        const double x = i < n * 0.5 ? i * c + 0.62 * c : i * c + 0.38 * c - FunnelStageCard::kWidth;
        const double middle = headerHeight() + (m_compact ? 48 : 96);
        m_card->move(int(std::round(in.left() + x)), int(std::round(in.top() + middle - m_card->height() / 2.0)));
        m_card->raise();
        m_card->show();
    }

    QSize sizeHint() const override
    {
        const QMargins pad = padding();
        return {m_flow->gridWidthNeeded() + pad.left() + pad.right(), pad.top() + headerHeight() + plotHeight() + kFlowLossHeight + pad.bottom()};
    }
    // The scroll area resizes the grid but not below this minimum, which is what makes it scroll
    // sideways instead of squeezing the columns.
    QSize minimumSizeHint() const override { return sizeHint(); }

    FunnelPlot *plot() const { return m_plot; }
    FunnelStageStrip *strip() const { return m_strip; }
    FunnelStageCard *card() const { return m_card; }
    const QList<FunnelStageHeader *> &headers() const { return m_headers; }

protected:
    void resizeEvent(QResizeEvent *) override { arrange(); }
    // Converted to a distance from the first column's left edge; over the left padding it is
    // negative.
    void mouseMoveEvent(QMouseEvent *event) override { m_flow->hoverAt(event->position().x() - inner().left()); }
    void leaveEvent(QEvent *) override { m_flow->hoverAt(std::nullopt); }

private:
    void arrange()
    {
        const QRect in = inner();
        const int n = int(m_headers.size());
        const int hh = headerHeight();
        m_tiles->setGeometry(in);
        m_plot->setGeometry(in.left(), in.top() + hh, in.width(), plotHeight());
        m_strip->setGeometry(in.left(), in.top(), in.width(), hh);
        for (int i = 0; i < n; ++i) {
            // Both edges are rounded from the full width, so neighbours share an edge without gaps
            // or overlap: a width of 100 in three columns gives 0, 33, 67, 100. Rounding one
            // column width would let the error add up.
            const int x0 = in.left() + int(std::round(double(in.width()) * i / n));
            const int x1 = in.left() + int(std::round(double(in.width()) * (i + 1) / n));
            // Headers are children of the strip, so their x is relative to it, while the loss
            // cells below use grid coordinates.
            m_headers[i]->setGeometry(x0 - in.left(), 0, x1 - x0, hh);
            m_losses[i]->setGeometry(x0, in.top() + hh + plotHeight(), x1 - x0, kFlowLossHeight);
        }
        // Moves the card along with its column after a resize, and after a rebuild restores an
        // active stage that the tiles were just told to drop.
        if (m_flow->m_active)
            setActive(m_flow->m_active, m_flow->m_visible);
    }

    FunnelFlow *m_flow;
    bool m_compact;
    AnalyticsColumnTiles *m_tiles;
    FunnelPlot *m_plot;
    FunnelStageStrip *m_strip;
    FunnelStageCard *m_card;
    QList<FunnelStageHeader *> m_headers;
    QList<FunnelLossCell *> m_losses;
    std::optional<qsizetype> m_leak;
};

// ---- the diagram ----------------------------------------------------------------------------

FunnelFlow::FunnelFlow(QList<AnalyticsFunnelStep> steps, QString title, bool compact, bool unreached, QWidget *parent)
    : QWidget(parent), m_steps(std::move(steps)), m_title(std::move(title)), m_compact(compact), m_unreached(unreached)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The compact form has no title, legend or hints; the code below tests those pointers before
    // using them.
    if (!m_compact) {
        m_header = new QWidget(this);
        auto *flow = new FlowLayout(24, 8, m_header);
        flow->setContentsMargins(20, 16, 20, 0);
        m_titleLabel = new ThemedLabel(m_title, appFont(14, 600), Theme::Role::textPrimary, 1.0, m_header);
        flow->addWidget(m_titleLabel);
        m_legend = new QWidget(m_header);
        auto *legend = new QHBoxLayout(m_legend);
        legend->setContentsMargins(0, 0, 0, 0);
        legend->setSpacing(16);
        flow->addWidget(m_legend);
        m_layout->addWidget(m_header);
    }
    m_scroll = new QScrollArea(this);
    kit::makePageScroll(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // fitScrollArea gives the area the grid's full height, so there is nothing to scroll
    // vertically.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_grid = new FunnelFlowGrid(this, m_compact);
    m_scroll->setWidget(m_grid);
    // The card shows through: neither the scroll area nor the grid paints a background.
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget, which switches the widget's background filling on.
    m_grid->setAutoFillBackground(false);
    m_layout->addWidget(m_scroll);
    if (!m_compact) {
        m_hints = new FunnelHintsRow(this);
        m_layout->addWidget(m_hints);
    }
    setAccessibleName(QStringLiteral("Funnel: ") + m_title);
    kit::followTheme(this);
    // Last, because it uses the grid, the scroll area and the hints row.
    rebuild();
}

void FunnelFlow::setSteps(QList<AnalyticsFunnelStep> steps)
{
    // Equal steps keep the current hover and card; a rebuild would discard them.
    if (steps == m_steps)
        return;
    m_steps = std::move(steps);
    rebuild();
}

void FunnelFlow::setTitle(const QString &title)
{
    m_title = title;
    if (m_titleLabel)
        m_titleLabel->setText(title);
    setAccessibleName(QStringLiteral("Funnel: ") + m_title);
}

int FunnelFlow::gridWidthNeeded() const
{
    const int n = int(m_visible.size());
    // Up to six stages share the minimum of 576; from seven on, each adds 84 (7 * 84 = 588). The
    // grid adds its padding to this.
    return m_compact ? n * 56 : std::max(n * 84, 576);
}

// Derives everything from m_steps again. m_visible is replaced first, since the model calls, the
// grid's width and the column lookup in hoverAt all work on it and its indices.
void FunnelFlow::rebuild()
{
    m_visible = FunnelFlowModel::visibleSteps(m_steps, m_unreached);
    const auto drop = FunnelFlowModel::biggestDropStep(m_visible);
    const auto hints = FunnelFlowModel::hints(m_visible, drop);
    const auto shares = FunnelFlowModel::shares(m_visible);
    const auto tones = FunnelFlowModel::tones(m_visible, drop);
    const auto leak = FunnelFlowModel::leakIndex(m_visible, drop);
    // Indices of the old steps mean nothing for the new ones. If the keyboard is on the row, the
    // grid's rebuild makes stage 0 active again.
    m_active.reset();
    if (m_legend) {
        QLayout *legend = m_legend->layout();
        kit::retireAll(legend);
        using Swatch = AnalyticsLegendItem::Swatch;
        legend->addWidget(new AnalyticsLegendItem(Swatch::square([] { return Theme::textPrimary(); }), QStringLiteral("Installs"), m_legend));
        // The legend names only colours that have a meaning here: red needs a biggest drop, green
        // a monetization step.
        if (drop)
            legend->addWidget(new AnalyticsLegendItem(Swatch::square([] { return Theme::negativeRed(); }), QStringLiteral("Lost here"), m_legend));
        if (std::any_of(m_visible.cbegin(), m_visible.cend(), [](const AnalyticsFunnelStep &s) { return isMonetization(s.kind); }))
            legend->addWidget(new AnalyticsLegendItem(Swatch::square([] { return Theme::positiveGreen(); }), QStringLiteral("Monetization"), m_legend));
    }
    m_grid->rebuild(m_visible, hints, shares, tones, leak);
    m_scroll->setVisible(!m_visible.isEmpty());
    if (m_hints)
        m_hints->setHints(hints);
    // The number of stages may have changed the needed width, and with it the need for a scroll
    // bar.
    fitScrollArea();
}

void FunnelFlow::hoverAt(std::optional<qreal> x)
{
    std::optional<int> column;
    if (x) {
        const int n = int(m_visible.size());
        const int gridWidth = m_grid->inner().width();
        if (gridWidth <= 0 || n == 0)
            return;
        // With 600 px and four columns, x = 310 gives column 2, and x = 600 gives 4, which is
        // outside. The cast cuts towards zero, so a small negative x would also give 0; hence the
        // separate test of x.
        const int c = int(*x / (double(gridWidth) / n));
        if (*x >= 0 && c >= 0 && c < n)
            column = c;
    }
    // Off the columns, the stage the keyboard is on (if any) is the active one.
    setActive(column ? column : m_grid->strip()->focusedStage());
}

void FunnelFlow::setActive(std::optional<int> active)
{
    // An unchanged stage is skipped only if its card is showing, so hovering it again can bring
    // back a hidden card.
    if (active == m_active && (!active || m_grid->card()->isVisible()))
        return;
    m_active = active;
    m_grid->setActive(active, m_visible);
}

FunnelStageCard *FunnelFlow::stageCard() const { return m_grid->card(); }
FunnelPlot *FunnelFlow::plot() const { return m_grid->plot(); }
QList<FunnelStageHeader *> FunnelFlow::headers() const { return m_grid->headers(); }
FunnelStageStrip *FunnelFlow::stageStrip() const { return m_grid->strip(); }
QWidget *FunnelFlow::grid() const { return m_grid; }
bool FunnelFlow::scrolls() const { return m_scroll->horizontalScrollBar()->isVisible(); }

void FunnelFlow::fitScrollArea()
{
    // Decided by the widget's own width and not by the bar's visibility. The height set below
    // therefore does not feed back into the decision, and the resize it causes settles. A viewport
    // without width counts as not scrolling.
    const bool needsScroll = m_scroll->viewport()->width() > 0 ? width() < m_grid->sizeHint().width() : false;
    // The bar's height is added to the area; otherwise it would cover the bottom of the grid.
    const int bar = needsScroll ? m_scroll->horizontalScrollBar()->sizeHint().height() : 0;
    m_scroll->setFixedHeight(m_grid->sizeHint().height() + bar);
}

void FunnelFlow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitScrollArea();
}

void FunnelFlow::paintEvent(QPaintEvent *)
{
    // The compact form draws no card of its own and shows whatever lies behind it.
    if (m_compact)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    kit::paintChrome(p, QRectF(rect()), 12, Theme::cardBackground(), Theme::hairline());
}

// The same diagram with an empty title and with the compact and unreached flags set; the latter is
// passed on to FunnelFlowModel::visibleSteps.
FunnelCompactFlow::FunnelCompactFlow(const AnalyticsCustomFunnelReport &report, QWidget *parent) : FunnelFlow(report.steps, QString(), true, true, parent)
{
}

#include "moc_FunnelFlow.cpp"
