/*
 * Three fixed-size widgets that show one table number each. They store the raw value and work out
 * text, colour and size from it whenever asked, so no derived result has to be kept in step.
 * Constructors and setValue() both end in refresh(), which sets the tooltip and accessible strings
 * again, then requests a new layout and a repaint; the size hints and paint handlers read the same
 * stored values. RankBadge draws itself here, while the two score widgets pass their values to kit
 * painters.
 */
#include "ui/controls/Badges.h"

#include "ui/Theme.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/KitPainters.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {
const QString kBelowFloorHelp = QStringLiteral("Below measurable demand");
// Size of the plain dash that stands in for a missing number.
constexpr qreal kSurroundingFont = 13;

// Digits of equal width keep numbers aligned from row to row.
QFont numberFont(int weight)
{
    return tabularDigits(appFont(13, weight));
}
} // namespace

// MARK: RankBadge

RankBadge::RankBadge(std::optional<qint64> position, StorePlatform platform, bool notCheckedYet, QWidget *parent)
    : QWidget(parent), m_position(position), m_platform(platform), m_notCheckedYet(notCheckedYet)
{
    kit::setAccessibleRole(this, QAccessible::StaticText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    kit::followTheme(this);
    refresh();
}

void RankBadge::setValue(std::optional<qint64> position, StorePlatform platform, bool notCheckedYet)
{
    m_position = position;
    m_platform = platform;
    m_notCheckedYet = notCheckedYet;
    refresh();
}

// The order of the tests decides. A known position wins even when notCheckedYet is also set, so
// (12, android, true) still shows the rank. A pending check comes before the platform test, so an
// unchecked Android keyword shows the clock and not a dash.
RankBadge::Look RankBadge::look() const
{
    if (m_position)
        return Look::position;
    if (m_notCheckedYet)
        return Look::notChecked;
    if (m_platform == StorePlatform::android)
        return Look::notInResults;
    return Look::missing;
}

QString RankBadge::text() const
{
    switch (look()) {
    case Look::position:
        // The dereference relies on look() returning this case only when a position is present.
        return QStringLiteral("#%1").arg(*m_position);
    case Look::notChecked:
        return QString();
    case Look::notInResults:
    case Look::missing:
        return QStringLiteral("-");
    }
    return {};
}

void RankBadge::refresh()
{
    switch (look()) {
    case Look::notChecked:
        setToolTip(QStringLiteral("Not checked yet. The first rank check for this keyword is queued."));
        // The clock has no text, so the state needs its own spoken name.
        setAccessibleName(QStringLiteral("Not checked yet"));
        break;
    case Look::notInResults:
        setToolTip(kit::notInResultsHelp());
        setAccessibleName(text());
        break;
    default:
        // Clears the help that an earlier state may have left on a reused badge.
        setToolTip(QString());
        setAccessibleName(text());
        break;
    }
    // Must follow the switch, because it copies the tooltip chosen there.
    setAccessibleDescription(toolTip());
    // The size policy is fixed, so a change from "#9" to "#120" gets its extra width only if the
    // layout asks for the hint again.
    updateGeometry();
    update();
}

// Each look has its own size. A rank adds 7 pixels on both sides and 2 above and below for the
// capsule: text 20.3 wide gives 21 + 14 = 35. Fonts here must match those in paintEvent(), or the
// text no longer fits.
QSize RankBadge::sizeHint() const
{
    switch (look()) {
    case Look::position: {
        const QFontMetricsF fm(numberFont(600));
        return QSize(int(std::ceil(fm.horizontalAdvance(text()))) + 14, int(std::ceil(fm.height())) + 4);
    }
    case Look::notChecked:
        return QSize(12, 14);
    default: {
        const QFontMetricsF fm(appFont(kSurroundingFont, 400));
        return QSize(int(std::ceil(fm.horizontalAdvance(text()))) + 1, int(std::ceil(fm.height())));
    }
    }
}

void RankBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    switch (look()) {
    case Look::position: {
        // One rank colour serves twice: faded to 14% for the capsule, and through textFor() for
        // the digits.
        const QColor c = Theme::color(kit::rankBadgeRole(*m_position));
        kit::paintChrome(p, r, 6, Theme::opacity(c, 0.14), Qt::transparent);
        p.setFont(numberFont(600));
        p.setPen(Theme::textFor(c));
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text());
        break;
    }
    case Look::notChecked:
        kit::paintSymbol(p, QStringLiteral("clock"), Theme::textTertiary(), r, 11);
        break;
    default:
        p.setFont(appFont(kSurroundingFont, 400));
        p.setPen(Theme::textTertiary());
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text());
        break;
    }
}

// MARK: MetricBadge

MetricBadge::MetricBadge(std::optional<qint64> value, Kind kind, std::optional<QString> source, qreal numberWidth,
                         qreal barWidth, QWidget *parent)
    : QWidget(parent), m_value(value), m_kind(kind), m_source(std::move(source)), m_numberWidth(numberWidth),
      m_barWidth(barWidth)
{
    kit::setAccessibleRole(this, QAccessible::StaticText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    kit::followTheme(this);
    refresh();
}

// Leaving out the source clears the earlier one. The below-floor test reads it, so pass it again
// with each update.
void MetricBadge::setValue(std::optional<qint64> value, std::optional<QString> source)
{
    m_value = value;
    m_source = std::move(source);
    refresh();
}

bool MetricBadge::isBelowFloor() const
{
    return kit::isBelowFloor(m_value, m_source);
}

// A real number is shown as it is; the source matters only when there is none.
QString MetricBadge::text() const
{
    if (m_value)
        return QString::number(*m_value);
    return isBelowFloor() ? QStringLiteral("<10") : QStringLiteral("-");
}

// A missing value leaves the bar empty, while demand below the floor still gets a short stub, so
// the two can be told apart.
qreal MetricBadge::fillWidth() const
{
    if (m_value)
        return kit::metricBarFillWidth(*m_value, m_barWidth);
    return isBelowFloor() ? 5 : 0;
}

// The kind selects the scale, so the same number may be coloured differently as popularity and as
// difficulty. Without a number the fill is a faded grey.
QColor MetricBadge::fillColor() const
{
    if (m_value)
        return Theme::color(kit::scoreBandRole(*m_value, m_kind == Kind::popularity ? ScoreKind::popularity
                                                                                    : ScoreKind::difficulty));
    return Theme::opacity(Theme::textSecondary(), 0.4);
}

void MetricBadge::refresh()
{
    setToolTip(isBelowFloor() ? kBelowFloorHelp : QString());
    setAccessibleName(text());
    setAccessibleDescription(toolTip());
    updateGeometry();
    update();
}

// A missing value takes just the dash's width and drops the bar. Otherwise the width is number,
// gap and bar, by default 24 + 8 + 44 = 76, whatever the number of digits. Both cases use the
// number font's height.
QSize MetricBadge::sizeHint() const
{
    const QFontMetricsF fm(numberFont(500));
    if (!m_value && !isBelowFloor())
        return QSize(int(std::ceil(QFontMetricsF(appFont(kSurroundingFont, 400)).horizontalAdvance(text()))) + 1,
                     int(std::ceil(fm.height())));
    return QSize(int(std::ceil(m_numberWidth + 8 + m_barWidth)), int(std::ceil(fm.height())));
}

void MetricBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The kit painter gets the raw values, not the results of fillWidth() or fillColor(), so a
    // change to those methods alone does not alter the drawing.
    kit::paintMetricBadge(p, QRectF(rect()), m_value, m_kind == Kind::popularity ? ScoreKind::popularity : ScoreKind::difficulty,
                          m_source, m_numberWidth, m_barWidth);
}

// MARK: ScoreChip

ScoreChip::ScoreChip(std::optional<qint64> value, ScoreKind kind, std::optional<QString> source, QWidget *parent)
    : QWidget(parent), m_value(value), m_kind(kind), m_source(std::move(source))
{
    kit::setAccessibleRole(this, QAccessible::StaticText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    kit::followTheme(this);
    refresh();
}

void ScoreChip::setValue(std::optional<qint64> value, std::optional<QString> source)
{
    m_value = value;
    m_source = std::move(source);
    refresh();
}

bool ScoreChip::isBelowFloor() const
{
    return kit::isBelowFloor(m_value, m_source);
}

QString ScoreChip::text() const
{
    return kit::scoreChipText(m_value, m_source);
}

QColor ScoreChip::textColor() const
{
    return kit::scoreChipColor(m_value, m_kind, m_source);
}

void ScoreChip::refresh()
{
    setToolTip(isBelowFloor() ? kBelowFloorHelp : QString());
    setAccessibleName(text());
    setAccessibleDescription(toolTip());
    updateGeometry();
    update();
}

// Text, colour, size and painting all come from the kit with the same stored value and source; a
// change to the chip's look belongs there.
QSize ScoreChip::sizeHint() const
{
    return kit::scoreChipSize(m_value, m_source).toSize();
}

void ScoreChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    kit::paintScoreChip(p, QRectF(rect()), m_value, m_kind, m_source);
}

#include "moc_Badges.cpp"
