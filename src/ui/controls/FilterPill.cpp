/*
 * Draws a capsule button with an optional count, and a tinted notice made of a symbol beside
 * wrapping text. The pill only stores and shows its state: its setters ignore an unchanged value,
 * otherwise they store it, refresh what accessibility reports and ask for a repaint. sizeHint and
 * paintEvent each measure the text for themselves, so fonts and spacing must stay the same in
 * both.
 */
#include "ui/controls/FilterPill.h"

#include "ui/Formatting.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {
constexpr qreal kFilterPillSpacing = 5;
}

FilterPill::FilterPill(const QString &label, std::optional<qint64> count, bool isActive, QWidget *parent)
    : PlainButton(parent), m_label(label), m_count(count), m_active(isActive)
{
    kit::setAccessibleRole(this, QAccessible::Button);
    setAccessibleName(label);
    kit::setAccessibleValue(this, countText());
    kit::setAccessibleStates(this, true, isActive);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString FilterPill::countText() const
{
    return m_count ? groupedInteger(*m_count) : QString();
}

void FilterPill::setCount(std::optional<qint64> count)
{
    // No count and a count of zero are different values here, so going from one to the other still
    // updates the pill.
    if (count == m_count)
        return;
    m_count = count;
    kit::setAccessibleValue(this, countText());
    // The count adds to the width and the size policy is fixed, so the layout has to ask for
    // sizeHint again. setActive skips this because the active state changes colours only.
    updateGeometry();
    update();
}

void FilterPill::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    kit::setAccessibleStates(this, true, active);
    update();
}

QSize FilterPill::sizeHint() const
{
    const QFontMetricsF label(appFont(12, 600));
    qreal w = label.horizontalAdvance(m_label);
    if (m_count)
        w += kFilterPillSpacing + QFontMetricsF(appFont(11, 500)).horizontalAdvance(countText());
    // Leaves 11 points at each side and 5 above and below. A label 40.3 wide with a count 12.5
    // wide gives 57.8, rounded up to 58, so the pill is 80 wide.
    return QSize(int(std::ceil(w)) + 22, int(std::ceil(label.height())) + 10);
}

void FilterPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.5);
    const QRectF r(rect());
    kit::paintChrome(p, r, r.height() / 2, m_active ? Theme::accentBlue() : Theme::subtleFill(),
                     m_active ? QColor(Qt::transparent) : Theme::hairline());
    paintFocusRing(p, r, r.height() / 2);
    // Multiplied so that the dimming of a disabled pill is kept, and placed after the chrome and
    // ring so that only the text fades.
    if (isDown())
        p.setOpacity(p.opacity() * 0.7);
    // On the accent fill: white on the light theme's deep blue, the page's near-black on the dark
    // theme's light blue.
    const QColor text = m_active ? (Theme::shared().isDark() ? Theme::pageBackground() : QColor(Qt::white)) : Theme::textPrimary();
    const QFont labelFont = appFont(12, 600);
    const QFont countFont = appFont(11, 500);
    const qreal labelW = QFontMetricsF(labelFont).horizontalAdvance(m_label);
    const qreal countW = m_count ? QFontMetricsF(countFont).horizontalAdvance(countText()) : 0;
    // Centres label and count as one run: in the 80 wide example, 40 - 57.8 / 2 starts the label
    // at 11.1.
    qreal x = r.center().x() - (labelW + (m_count ? kFilterPillSpacing + countW : 0)) / 2;
    p.setFont(labelFont);
    p.setPen(Theme::textFor(text));
    p.drawText(QRectF(x, r.top(), labelW + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_label);
    if (m_count) {
        x += labelW + kFilterPillSpacing;
        p.setFont(countFont);
        p.setPen(m_active ? text : Theme::opacity(text, 0.75));
        p.drawText(QRectF(x, r.top(), countW + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   countText());
    }
}

// MARK: OfflineBanner


QString OfflineBanner::message()
{
    return QStringLiteral("Offline - showing your saved data. Live updates resume when you\u2019re back online.");
}

OfflineBanner::OfflineBanner(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(6);
    auto *symbol = new SymbolView(QStringLiteral("wifi.slash"), 14, Theme::Role::warningAmber, 1.0, this);
    auto *text = new ThemedLabel(message(), appFont(13, 400), Theme::Role::warningAmber, 1.0, this);
    text->setWordWrap(true);
    // Held at the top so the symbol stays by the first line when the text wraps.
    row->addWidget(symbol, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    kit::followTheme(this);
}

void OfflineBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::opacity(Theme::warningAmber(), 0.12));
}

#include "moc_FilterPill.cpp"
