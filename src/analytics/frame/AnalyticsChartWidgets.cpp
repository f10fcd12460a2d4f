/*
 * Static geometry and text helpers (busiest day, bar rectangles, fill width, card size) are kept
 * apart from the paint handlers, which call them again on each paint with the current data and
 * size. Setters store new values and then request a repaint, so there is no cached drawing to keep
 * in step. Child pieces such as the disclosure's button and the legend's swatch hold a plain
 * pointer to their owner and read its state while painting, so the owner must set its fields
 * before it creates or repaints them. The hover card can be drawn by its own widget or straight
 * onto another painter.
 */
#include "analytics/frame/AnalyticsChartWidgets.h"

#include "analytics/data/AnalyticsFormat.h"
#include "ui/Formatting.h"
#include "ui/PlainToolTip.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PlainButton.h"
#include "ui/controls/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

// ---- the disclosure --------------------------------------------------------------------------------------

namespace {
// Holds no text or open state of its own: both are read from the owner, which therefore has to
// request a new layout and a repaint whenever they change.
class AllNumbersButton final : public PlainButton {
public:
    AllNumbersButton(AnalyticsAllNumbers *owner, QWidget *parent) : PlainButton(parent), m_owner(owner)
    {
        setFont(appFont(13));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        // An 11 wide chevron, a gap of 6, the text and 6 of room at the end; the text offset of 17
        // in the paint handler is the same 11 + 6, so change them together.
        return {11 + 6 + QFontMetrics(font()).horizontalAdvance(m_owner->buttonText()) + 6, 22};
    }
    // Equal to the size hint, so a tight layout does not squeeze the button and cut its text.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = isHovering() ? Theme::textPrimary() : Theme::textSecondary();
        const QRectF chevron(0, (height() - 11) / 2.0, 11, 11);
        p.save();
        // Turns the chevron half a circle about its own centre, so it points up in the same spot
        // while open. The surrounding save and restore keep the rotation away from the text and
        // the focus ring.
        if (m_owner->isOpen()) {
            p.translate(chevron.center());
            p.rotate(180);
            p.translate(-chevron.center());
        }
        paintSymbol(p, chevron, QStringLiteral("chevron.down"), ink);
        p.restore();
        p.setFont(font());
        p.setPen(ink);
        p.drawText(QRectF(17, 0, width() - 17, height()), Qt::AlignVCenter | Qt::AlignLeft, m_owner->buttonText());
        paintFocusRing(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4);
    }

private:
    AnalyticsAllNumbers *m_owner;
};
} // namespace

// Takes the content over as a child, or works as a bare button when the content is null. The open
// flag is still false here, so the button measures and paints the caller's label.
AnalyticsAllNumbers::AnalyticsAllNumbers(QString label, QWidget *content, QWidget *parent)
    : QWidget(parent), m_label(std::move(label)), m_content(content)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_button = new AllNumbersButton(this, this);
    m_button->setAccessibleName(m_label);
    kit::setAccessibleValue(m_button, QStringLiteral("collapsed"));
    column->addWidget(m_button, 0, Qt::AlignLeft);
    if (m_content) {
        m_content->setParent(this);
        column->addWidget(m_content);
        // An explicit hide, so showing this widget later does not bring the closed content up
        // along with it.
        m_content->hide();
    }
    connect(m_button, &QAbstractButton::clicked, this, &AnalyticsAllNumbers::toggle);
}

// Defined here because turning the pointer into a QWidget needs the full button class, which the
// header only forward declares.
QWidget *AnalyticsAllNumbers::button() const
{
    return m_button;
}

QString AnalyticsAllNumbers::buttonText() const
{
    return m_open ? QStringLiteral("Hide all numbers") : m_label;
}

// Runs for a click and for a direct call alike. The flag flips first because the name, the
// visibility and the button's size are all derived from it; the signal goes last, so a listener
// already sees the finished new state.
void AnalyticsAllNumbers::toggle()
{
    m_open = !m_open;
    if (m_content)
        m_content->setVisible(m_open);
    m_button->setAccessibleName(buttonText());
    kit::setAccessibleValue(m_button, m_open ? QStringLiteral("expanded") : QStringLiteral("collapsed"));
    // The two labels usually differ in width, so the layout has to ask for the size hint again;
    // the repaint alone would draw the new text in the old width.
    m_button->updateGeometry();
    m_button->update();
    emit toggled(m_open);
}

// ---- daily bars --------------------------------------------------------------------------------------------

AnalyticsDailyBars::AnalyticsDailyBars(QList<AnalyticsDailyEvents> daily, int width, int height, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(width, height);
    kit::followTheme(this);
    setDaily(std::move(daily));
}

// The tooltip is built here once per data change, whereas the bars are worked out at paint time.
void AnalyticsDailyBars::setDaily(QList<AnalyticsDailyEvents> daily)
{
    m_daily = std::move(daily);
    setToolTip(plainToolTip(tooltipText(m_daily)));
    update();
}

std::optional<AnalyticsDailyEvents> AnalyticsDailyBars::busiestDay(const QList<AnalyticsDailyEvents> &daily)
{
    // The strict comparison keeps the earlier day on a tie: counts of 3, 7, 7 give the second day.
    std::optional<AnalyticsDailyEvents> best;
    for (const AnalyticsDailyEvents &d : daily)
        if (!best || d.events > best->events)
            best = d;
    if (!best || !(best->events > 0))
        return std::nullopt;
    return best;
}

QString AnalyticsDailyBars::tooltipText(const QList<AnalyticsDailyEvents> &daily)
{
    const std::optional<AnalyticsDailyEvents> day = busiestDay(daily);
    if (!day)
        return {};
    return QStringLiteral("Busiest day ") + analyticsDayLabel(day->date) + QStringLiteral(": ")
        + wholeNumber(double(analyticsRoundedCount(day->events)));
}

bool AnalyticsDailyBars::showsDash() const
{
    return !busiestDay(m_daily).has_value();
}

// Each day gets an equal slot and its bar stands on the bottom edge, scaled against the largest
// count. The result is either empty, when no count is above 0, or has one entry per day in the
// same order.
QList<QRectF> AnalyticsDailyBars::barRects(const QList<AnalyticsDailyEvents> &daily, double width, double height)
{
    QList<QRectF> rects;
    double max = 0;
    for (const AnalyticsDailyEvents &d : daily)
        max = std::max(max, d.events);
    if (daily.isEmpty() || !(max > 0))
        return rects;
    const double step = width / double(daily.size());
    // A gap of 1 is cut from slots of at least 3: 120 wide for 30 days gives slots of 4 and bars
    // of 3, while 60 wide gives slots of 2 that touch, since a gap would eat half the bar.
    const double barW = step >= 3 ? step - 1 : step;
    for (int i = 0; i < daily.size(); ++i) {
        if (!(daily[i].events > 0)) {
            // An empty rectangle holds the day's place, so an index in the result still matches
            // the index of the day; the painter skips it.
            rects.append(QRectF());
            continue;
        }
        // A floor of 1.5 keeps a small day visible: 1 event against a maximum of 1,000 in a height
        // of 20 would otherwise be 0.02 tall.
        const double h = std::max(daily[i].events / max * height, 1.5);
        rects.append(QRectF(i * step, height - h, barW, h));
    }
    return rects;
}

void AnalyticsDailyBars::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (showsDash()) {
        p.setFont(appFont(12));
        p.setPen(Theme::textSecondary());
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("-"));
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::opacity(Theme::textPrimary(), 0.6));
    for (const QRectF &r : barRects(m_daily, width(), height()))
        if (!r.isEmpty())
            p.drawRoundedRect(r, 0.5, 0.5);
}

// ---- share bar ----------------------------------------------------------------------------------------------

AnalyticsShareBar::AnalyticsShareBar(std::optional<double> share, int height, QWidget *parent)
    : QWidget(parent), m_share(share), m_height(height)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(height);
    kit::followTheme(this);
}

void AnalyticsShareBar::setShare(std::optional<double> share)
{
    m_share = share;
    update();
}

// Turns a share into a length: 0.25 of 80 is 20, and 1.4 is capped to the full 80. The
// not-a-number test has to stand on its own, because such a value would pass the comparison with
// 0.
double AnalyticsShareBar::fillWidth(std::optional<double> share, double width)
{
    if (!share || std::isnan(*share) || *share <= 0)
        return 0;
    return std::min(*share, 1.0) * width;
}

QSize AnalyticsShareBar::sizeHint() const
{
    return {80, m_height};
}

// A minimum width of 0 lets a narrow layout shrink the bar away before it forces its neighbours
// wider.
QSize AnalyticsShareBar::minimumSizeHint() const
{
    return {0, m_height};
}

void AnalyticsShareBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::subtleFill());
    p.drawPath(kit::roundedRect(QRectF(rect()), 2));
    const double w = fillWidth(m_share, width());
    if (w > 0) {
        p.setBrush(Theme::opacity(Theme::textPrimary(), 0.6));
        p.drawPath(kit::roundedRect(QRectF(0, 0, w, height()), 2));
    }
}

// ---- tooltip card -------------------------------------------------------------------------------------------

namespace {
constexpr double kTooltipPad = 10;
constexpr double kTooltipMinW = 150;
constexpr double kTooltipMaxW = 220;

// The change note laid out within `width`: its height.
double tooltipChangeHeight(const QString &change, double width)
{
    // The 10,000 tall box leaves the wrapped text practically unbounded in height, so the result
    // depends on the width alone.
    const QFontMetricsF fm(appFont(11));
    const QRectF r = fm.boundingRect(QRectF(0, 0, width, 10000), Qt::TextWordWrap | Qt::AlignLeft, change);
    return std::ceil(r.height());
}
} // namespace

AnalyticsChartTooltip::AnalyticsChartTooltip(QString title, QList<Row> rows, std::optional<QString> change, QWidget *parent)
    : QWidget(parent)
{
    // The card can appear under the pointer; letting mouse events through keeps the chart beneath
    // receiving its moves.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    kit::followTheme(this);
    setContent(std::move(title), std::move(rows), std::move(change));
}

// Replaces the whole content and rebuilds the spoken name as one sentence, such as "Mar 5, Events:
// 12". The widget resizes itself at once, since outside a layout nothing else would fit it to the
// new text.
void AnalyticsChartTooltip::setContent(QString title, QList<Row> rows, std::optional<QString> change)
{
    m_title = std::move(title);
    m_rows = std::move(rows);
    m_change = std::move(change);
    QStringList parts{m_title};
    for (const Row &r : m_rows)
        parts << r.label + QStringLiteral(": ") + r.value;
    if (m_change)
        parts << *m_change;
    setAccessibleName(parts.join(QStringLiteral(", ")));
    resize(sizeHint());
    updateGeometry();
    update();
}

// Measures with the same fonts, gaps and order that the painting uses. A step changed in one must
// be changed in the other, or text will run over the card's edge or leave a hole.
QSizeF AnalyticsChartTooltip::cardSize(const QString &title, const QList<Row> &rows, const std::optional<QString> &change)
{
    const QFontMetricsF titleFm(appFont(11, 600));
    const QFontMetricsF labelFm(appFont(12));
    const QFontMetricsF valueFm(tabularDigits(appFont(12, 500)));
    double inner = titleFm.horizontalAdvance(title);
    for (const Row &r : rows)
        inner = std::max(inner, labelFm.horizontalAdvance(r.label) + 20 + valueFm.horizontalAdvance(r.value));
    if (change)
        inner = std::max(inner, QFontMetricsF(appFont(11)).horizontalAdvance(*change));
    // Adds the padding on both sides and 1 spare, then clamps: an inner width of 100 gives 121 and
    // is raised to 150, 180 gives 201, and 260 is cut to 220, where labels are elided and the note
    // wraps.
    const double width = std::clamp(std::ceil(inner) + 2 * kTooltipPad + 1, kTooltipMinW, kTooltipMaxW);
    double height = kTooltipPad + std::ceil(titleFm.height());
    for (int i = 0; i < rows.size(); ++i)
        height += 6 + std::ceil(labelFm.height());
    // The note's height depends on the final width, so it is measured after the clamp; 6 + 1 + 6
    // is the rule with a gap on either side.
    if (change)
        height += 6 + 1 + 6 + tooltipChangeHeight(*change, width - 2 * kTooltipPad);
    height += kTooltipPad;
    return {width, height};
}

void AnalyticsChartTooltip::paintCard(QPainter &p, const QRectF &card, const QString &title, const QList<Row> &rows,
                                      const std::optional<QString> &change)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A soft shadow: black at 12 %, about 6 points of blur, 2 points down.
    p.setPen(Qt::NoPen);
    // Stacks six translucent shapes from the widest to the narrowest, so the tint builds up
    // towards the card. Alpha runs from 1 for the outermost to 8 for the innermost. The outermost
    // reaches 3 past the card, and 5 below it after the shift down, which fits the widget's margin
    // of 8.
    for (int i = 6; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, int(0.12 * 255 / 6.0 * (7 - i) / 3.5)));
        p.drawPath(kit::roundedRect(card.translated(0, 2).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0), 8 + i / 2.0));
    }
    kit::paintChrome(p, card, 8, Theme::cardBackground(), Theme::hairline());
    const double left = card.left() + kTooltipPad;
    const double right = card.right() - kTooltipPad;
    double y = card.top() + kTooltipPad;
    const QFont titleFont = appFont(11, 600);
    p.setFont(titleFont);
    p.setPen(Theme::textPrimary());
    const QFontMetricsF titleFm(titleFont);
    p.drawText(QRectF(left, y, right - left, titleFm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               titleFm.elidedText(title, Qt::ElideRight, right - left));
    y += std::ceil(titleFm.height());
    const QFont labelFont = appFont(12);
    const QFont valueFont = tabularDigits(appFont(12, 500));
    const double rowH = std::ceil(QFontMetricsF(labelFont).height());
    for (const Row &r : rows) {
        y += 6;
        p.setFont(valueFont);
        p.setPen(Theme::textPrimary());
        // The value is drawn in full at the right; the label gets what is left minus a gap of 20
        // and is elided. With 200 inside and a value 60 wide, the label has 120. The floor at 0
        // covers a value wider than the row.
        p.drawText(QRectF(left, y, right - left, rowH), Qt::AlignRight | Qt::AlignVCenter, r.value);
        const double valueW = QFontMetricsF(valueFont).horizontalAdvance(r.value);
        p.setFont(labelFont);
        p.setPen(Theme::textSecondary());
        p.drawText(QRectF(left, y, std::max(0.0, right - left - valueW - 20), rowH), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(labelFont).elidedText(r.label, Qt::ElideRight, std::max(0.0, right - left - valueW - 20)));
        y += rowH;
    }
    if (change) {
        y += 6;
        p.fillRect(QRectF(left, y, right - left, 1), Theme::hairline());
        y += 1 + 6;
        p.setFont(appFont(11));
        p.setPen(Theme::textSecondary());
        p.drawText(QRectF(left, y, right - left, card.bottom() - y), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, *change);
    }
    p.restore();
}

// The card plus the shadow margin on both sides, so the visible card sits 8 in from the widget's
// top left corner; code that places the widget has to allow for that.
QSize AnalyticsChartTooltip::sizeHint() const
{
    const QSizeF card = cardSize(m_title, m_rows, m_change);
    return {int(std::ceil(card.width())) + 2 * shadowMargin, int(std::ceil(card.height())) + 2 * shadowMargin};
}

void AnalyticsChartTooltip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QSizeF card = cardSize(m_title, m_rows, m_change);
    paintCard(p, QRectF(QPointF(shadowMargin, shadowMargin), card), m_title, m_rows, m_change);
}

// ---- legend entry -------------------------------------------------------------------------------------------

namespace {
class LegendSwatchView final : public QWidget {
public:
    LegendSwatchView(AnalyticsLegendItem *owner) : QWidget(owner), m_owner(owner)
    {
        // The size is fixed from the owner's swatch at construction, so the owner must have its
        // swatch set before it creates this view.
        const bool square = owner->swatch().kind == AnalyticsLegendItem::Swatch::Kind::square;
        setFixedSize(square ? QSize(10, 10) : QSize(16, 2));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AnalyticsLegendItem::Swatch &s = m_owner->swatch();
        // A swatch without a colour function falls back to the primary text colour instead of
        // calling an empty function, which would throw.
        const QColor c = s.color ? s.color() : Theme::textPrimary();
        if (s.kind == AnalyticsLegendItem::Swatch::Kind::square) {
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawPath(kit::roundedRect(QRectF(rect()), 3));
            return;
        }
        QPen pen(c, 2, Qt::SolidLine, m_owner->lineCap(), Qt::MiterJoin);
        if (!s.dash.isEmpty()) {
            QList<qreal> pattern;
            // Halving turns lengths in points into Qt's units for this pen of width 2: a dash of 4
            // and a gap of 2 become 2 and 1.
            for (qreal d : s.dash)
                pattern << d / 2.0;  // Qt's dashes are in units of the pen width
            pen.setDashPattern(pattern);
        }
        p.setPen(pen);
        // Runs along the middle of the 2 tall view, so the pen covers its full height.
        p.drawLine(QPointF(0, 1), QPointF(16, 1));
    }

private:
    AnalyticsLegendItem *m_owner;
};
} // namespace

// Reparents the label, which may be null, and reads its text once for the accessible name. Later
// changes to the label do not reach that name, and a label that is not a QLabel leaves it unset
// here.
AnalyticsLegendItem::AnalyticsLegendItem(Swatch swatch, QWidget *label, QWidget *parent) : QWidget(parent), m_swatch(std::move(swatch))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *sw = new LegendSwatchView(this);
    kit::followTheme(sw);
    row->addWidget(sw, 0, Qt::AlignVCenter);
    if (label) {
        label->setParent(this);
        row->addWidget(label, 0, Qt::AlignVCenter);
        if (auto *l = qobject_cast<QLabel *>(label))
            setAccessibleName(l->text());
    }
    kit::setAccessibleRole(this, QAccessible::StaticText);
}

AnalyticsLegendItem::AnalyticsLegendItem(Swatch swatch, const QString &label, QWidget *parent)
    : AnalyticsLegendItem(std::move(swatch), new ThemedLabel(label, appFont(12), Theme::Role::textSecondary), parent)
{
}

#include "moc_AnalyticsChartWidgets.cpp"
