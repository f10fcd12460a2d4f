/*
 * Turns event names, timestamps, durations and properties into short texts, and measures and
 * paints the chips and badges that carry them. For a chip, an event is classified into a text and
 * a tone, neighbouring repeats are merged into one entry with a count, and measuring and painting
 * then build the same label from that text and count. Relative times take the current instant as
 * an argument, which the shared ticker can supply along with its tick. The problem panel stands
 * apart: it shows a message and passes its button's click on as a signal.
 */
#include "analytics/users/FrameStandIn.h"

std::optional<QDateTime> parseAnalyticsTimestamp(const QString &iso)
{
    // The form with milliseconds is tried first, then plain ISO; text that neither accepts, an
    // empty string included, gives nullopt. Qt reads text without an offset as local time, so
    // 12:00 on a machine at UTC+2 comes back as 10:00 UTC.
    QDateTime t = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(iso, Qt::ISODate);
    if (!t.isValid())
        return std::nullopt;
    return t.toUTC();
}

namespace AnalyticsEventChips {
std::pair<QString, Tone> classifyLiveEvent(const QString &name, const LiveEvent &event)
{
    if (name == QLatin1String("app_open"))
        return {QStringLiteral("Open"), Tone::open};
    if (name == QLatin1String("screen_view")) {
        // The first property keyed "screen" decides. If its value is not a string, the chip shows
        // the event name and later properties are not looked at.
        for (const auto &p : event.props)
            if (p.key == QLatin1String("screen"))
                return {p.value.stringValue().value_or(name), Tone::screen};
        return {name, Tone::screen};
    }
    if (name.startsWith(QLatin1String("onboarding")))
        return {name, Tone::step};
    if (name.startsWith(QLatin1String("paywall")))
        return {name, Tone::money};
    if (name == QLatin1String("trial_start") || name == QLatin1String("purchase"))
        return {name, Tone::paid};
    return {name, Tone::other};
}

QList<Chip> collapseRepeats(const QList<Source> &sources)
{
    QList<Chip> out;
    // Only direct neighbours with equal text and tone merge: Open, Open, Home, Open becomes Open
    // with count 2, Home, Open. A merged chip keeps the id of the first source in its run.
    for (const Source &s : sources) {
        if (!out.isEmpty() && out.last().text == s.text && out.last().tone == s.tone)
            ++out.last().count;
        else
            out.append(Chip{s.id, s.text, s.tone, 1});
    }
    return out;
}
} // namespace AnalyticsEventChips

#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QTimer>
#include <cmath>

QString analyticsShortRelativeTime(const QString &iso, const QDateTime &now)
{
    const auto t = parseAnalyticsTimestamp(iso);
    if (!t)
        return QStringLiteral("-");
    // Rounds to the nearest second before a unit is chosen, so 59.5 s already reads "1m ago". An
    // instant after now is clamped to "0s ago". The larger units are cut, not rounded: 7199 s is
    // "1h ago".
    const qint64 s = std::max<qint64>(0, std::llround(double(t->msecsTo(now)) / 1000.0));
    if (s <= 59)
        return QStringLiteral("%1s ago").arg(s);
    if (s <= 3599)
        return QStringLiteral("%1m ago").arg(s / 60);
    if (s <= 86399)
        return QStringLiteral("%1h ago").arg(s / 3600);
    return QStringLiteral("%1d ago").arg(s / 86400);
}

QString analyticsDurationText(std::optional<double> seconds)
{
    if (!seconds)
        return QStringLiteral("-");
    const qint64 s = std::max<qint64>(0, std::llround(*seconds));
    if (s < 60)
        return QStringLiteral("%1s").arg(s);
    if (s < 3600)
        return s % 60 ? QStringLiteral("%1m %2s").arg(s / 60).arg(s % 60) : QStringLiteral("%1m").arg(s / 60);
    // The smaller unit appears only when at least one whole one is left over: 3659 s leaves 59 s
    // and reads "1h", 3660 s reads "1h 1m". Days follow the same rule with hours, so 89999 s is
    // "1d" and 90000 s is "1d 1h".
    if (s < 86400)
        return s % 3600 > 59 ? QStringLiteral("%1h %2m").arg(s / 3600).arg(s % 3600 / 60) : QStringLiteral("%1h").arg(s / 3600);
    return s % 86400 > 3599 ? QStringLiteral("%1d %2h").arg(s / 86400).arg(s % 86400 / 3600) : QStringLiteral("%1d").arg(s / 86400);
}

namespace AnalyticsEventChips {
namespace {
QColor toneColor(Tone tone)
{
    switch (tone) {
    case Tone::open: return Theme::accentBlue();
    case Tone::step: return Theme::textSecondary();
    case Tone::done: return Theme::positiveGreen();
    case Tone::money: return Theme::warningAmber();
    case Tone::paid: return Theme::positiveGreen();
    case Tone::lost: return Theme::negativeRed();
    case Tone::screen: return Theme::textPrimary();
    case Tone::other: return Theme::textSecondary();
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return Theme::textSecondary();
}
QString chipLabel(const QString &text, int count)
{
    return count > 1 ? text + QStringLiteral(" \u00d7") + QString::number(count) : text;
}
} // namespace

QSizeF chipSize(const QString &text, int count)
{
    // Must be the same font and label as in paintChip, or the text no longer fits the measured
    // width. The 16 added leaves 8 on either side of the centred text.
    const QFontMetricsF fm(appFont(11.5, 500));
    return QSizeF(std::ceil(fm.horizontalAdvance(chipLabel(text, count))) + 16, 20);
}

void paintChip(QPainter &p, const QRectF &rect, const QString &text, Tone tone, int count, bool debug, bool highlighted)
{
    const QColor c = toneColor(tone);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(highlighted ? QPen(Theme::positiveGreen(), 1.5) : QPen(Theme::opacity(c, 0.35), 1));
    p.setBrush(Theme::opacity(c, highlighted ? 0.18 : 0.10));
    // Moving the edges in by half a unit keeps a 1 wide outline inside rect instead of straddling
    // its border.
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.setPen(debug ? Theme::textSecondary() : Theme::textPrimary());
    p.setFont(appFont(11.5, 500));
    p.drawText(rect, Qt::AlignCenter, chipLabel(text, count));
    p.restore();
}

QString livePropsText(const QList<LiveEvent::Prop> &props, int limit)
{
    QStringList items;
    for (const auto &prop : props) {
        QString value;
        switch (prop.value.kind()) {
        case AnalyticsJSON::Kind::string: value = *prop.value.stringValue(); break;
        case AnalyticsJSON::Kind::number: {
            const double d = *prop.value.numberValue();
            // Whole numbers print without a fraction or exponent, so 5.0 gives "5". The bound is
            // checked before the cast, which keeps the value within the range of qint64.
            value = d == std::floor(d) && std::abs(d) < 1e15 ? QString::number(qint64(d)) : QString::number(d, 'g', 17);
            break;
        }
        case AnalyticsJSON::Kind::boolean: value = *prop.value.boolValue() ? QStringLiteral("true") : QStringLiteral("false"); break;
        case AnalyticsJSON::Kind::null: value = QStringLiteral("null"); break;
        default: break;
        }
        // The ellipsis counts towards the limit: with limit 5, "abcdefgh" becomes "abcd…". Only
        // the value is shortened, not the key, and limit has to be at least 1 for left() to get a
        // length that isn't negative.
        if (value.size() > limit)
            value = value.left(limit - 1) + QChar(0x2026);
        items << prop.key + QLatin1Char('=') + value;
    }
    return items.join(QStringLiteral(" \u00b7 "));
}
} // namespace AnalyticsEventChips

QSizeF analyticsBadgeSize(const QString &text)
{
    const QFontMetricsF fm(appFont(10, 600));
    return QSizeF(std::ceil(fm.horizontalAdvance(text)) + 10, 16);
}

void paintAnalyticsBadge(QPainter &p, const QPointF &topLeft, const QString &text)
{
    const QRectF r(topLeft, analyticsBadgeSize(text));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::textPrimary());
    p.drawRoundedRect(r, 4, 4);
    p.setPen(Theme::cardBackground());
    p.setFont(appFont(10, 600));
    p.drawText(r, Qt::AlignCenter, text);
    p.restore();
}

AnalyticsTicker &AnalyticsTicker::shared()
{
    // Created on the first call and not deleted, so no destructor runs at exit while widgets may
    // still be connected. The timer lives in the thread of that first call and needs its event
    // loop.
    static AnalyticsTicker *ticker = new AnalyticsTicker;
    return *ticker;
}

AnalyticsTicker::AnalyticsTicker()
{
    auto *timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, [this] {
        // While a fixed time is set the timer keeps running but stays silent; the tick then comes
        // only from setFixedNow.
        if (!m_fixed)
            emit tick();
    });
    timer->start();
}

#include "ui/controls/AppButton.h"

#include <QLabel>
#include <QVBoxLayout>

AnalyticsProblem::AnalyticsProblem(QWidget *parent) : QWidget(parent), m_message(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 40, 16, 40);
    layout->setSpacing(12);
    // Plain text keeps markup in a message from being interpreted; it is shown as written.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setFont(appFont(13));
    auto *button = new AppButton(QStringLiteral("Try again"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small, this);
    connect(button, &QAbstractButton::clicked, this, &AnalyticsProblem::retry);
    layout->addStretch(1);
    layout->addWidget(m_message);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void AnalyticsProblem::setMessage(const QString &message)
{
    m_message->setText(message);
    QPalette pal = m_message->palette();
    // The colour is read from the theme at each call, so setting the message again also picks up a
    // changed theme.
    pal.setColor(QPalette::WindowText, Theme::textSecondary());
    m_message->setPalette(pal);
}

QString AnalyticsProblem::message() const
{
    return m_message->text();
}
