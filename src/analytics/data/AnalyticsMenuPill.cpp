#include "analytics/data/AnalyticsMenuPill.h"

#include "analytics/data/AnalyticsModels.h"
#include "ui/Formatting.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/Popover.h"
#include "ui/controls/ThemedLabel.h"

#include <QAccessible>
#include <cmath>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int kHeight = 30;
constexpr int kPad = 12;
constexpr int kChevron = 10;

// One choice row of the menu.
class MenuRowButton final : public PlainButton {
public:
    MenuRowButton(AnalyticsMenuRow row, QWidget *parent) : PlainButton(parent), m_row(std::move(row))
    {
        setEnabled(m_row.enabled);
        setAccessibleName(m_row.label);
        setCheckable(false);
        setFixedHeight(28);
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }
    QString countText() const { return m_row.count ? wholeNumber(double(analyticsRoundedCount(*m_row.count))) : QString(); }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        const QFontMetrics cm(tabularDigits(appFont(12)));
        return {24 + fm.horizontalAdvance(m_row.label) + (m_row.count ? 16 + cm.horizontalAdvance(countText()) : 0) + 12, 28};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isHovering() && isEnabled()) {
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::subtleFill());
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 6, 6);
        }
        const QColor ink = isEnabled() ? Theme::textPrimary() : Theme::textTertiary();
        if (m_row.selected)
            p.drawPixmap(QRect(6, (height() - 12) / 2, 12, 12), symbolPixmap(QStringLiteral("checkmark"), ink, 12, devicePixelRatioF()));
        QFont f = appFont(13);
        if (m_row.monospaced)
            f = tabularDigits(f);
        p.setFont(f);
        p.setPen(ink);
        int right = width() - 10;
        if (m_row.count) {
            const QFont cf = tabularDigits(appFont(12));
            p.setFont(cf);
            p.setPen(Theme::textSecondary());
            const QString text = countText();
            const int w = QFontMetrics(cf).horizontalAdvance(text);
            p.drawText(QRect(right - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, text);
            right -= w + 16;
            p.setFont(f);
            p.setPen(ink);
        }
        p.drawText(QRect(24, 0, right - 24, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(m_row.label, Qt::ElideRight, right - 24));
    }

private:
    AnalyticsMenuRow m_row;
};
} // namespace

AnalyticsMenuRow AnalyticsMenuRow::choice(QString label, bool selected, std::function<void()> action, std::optional<double> count)
{
    AnalyticsMenuRow r;
    r.label = std::move(label);
    r.selected = selected;
    r.action = std::move(action);
    r.count = count;
    return r;
}

AnalyticsMenuRow AnalyticsMenuRow::heading(QString title)
{
    AnalyticsMenuRow r;
    r.kind = Kind::heading;
    r.label = std::move(title);
    return r;
}

AnalyticsMenuRow AnalyticsMenuRow::divider()
{
    AnalyticsMenuRow r;
    r.kind = Kind::divider;
    return r;
}

AnalyticsMenuPill::AnalyticsMenuPill(QString accessibilityName, QWidget *parent) : PlainButton(parent)
{
    setAccessibleName(accessibilityName);
    setFont(appFont(13));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A long value is cut at the pill's largest width on purpose.
    setProperty("qmElides", true);
    connect(this, &QAbstractButton::clicked, this, [this] { openMenu(); });
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void AnalyticsMenuPill::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    setAccessibleDescription(title);
    updateGeometry();
    update();
}

void AnalyticsMenuPill::setActive(bool active)
{
    if (active != m_active) {
        m_active = active;
        update();
    }
}

void AnalyticsMenuPill::setMaxWidth(int width)
{
    m_maxWidth = width;
    updateGeometry();
}

QSize AnalyticsMenuPill::sizeHint() const
{
    const int text = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_title))) + 1;
    const int w = kPad + text + 6 + kChevron + kPad;
    return {std::min(w, m_maxWidth), kHeight};
}

QSize AnalyticsMenuPill::minimumSizeHint() const
{
    return sizeHint();
}

void AnalyticsMenuPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor accent = Theme::accentBlue();
    QColor fill = m_active ? accent : Theme::cardBackground();
    if (m_active)
        fill.setAlphaF(0.12);
    p.setBrush(isHovering() && !m_active ? Theme::subtleFill() : fill);
    p.setPen(QPen(m_active ? accent : Theme::hairline(), 1));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const QColor ink = m_active ? accent : Theme::textPrimary();
    const int textWidth = width() - 2 * kPad - 6 - kChevron;
    p.setPen(ink);
    p.setFont(font());
    p.drawText(QRect(kPad, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(font()).elidedText(m_title, Qt::ElideRight, textWidth));
    p.drawPixmap(QRect(width() - kPad - kChevron, (height() - kChevron) / 2, kChevron, kChevron),
                 symbolPixmap(QStringLiteral("chevron.down"), Theme::textSecondary(), kChevron, devicePixelRatioF()));
    paintFocusRing(p, r, r.height() / 2);
}

Popover *AnalyticsMenuPill::openMenu()
{
    if (m_menu) {
        m_menu->close();
        return nullptr;
    }
    auto *popover = new Popover(this);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto *list = new QWidget;
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(0);
    int widest = 180;
    const QList<AnalyticsMenuRow> built = rows ? rows() : QList<AnalyticsMenuRow>{};
    for (const AnalyticsMenuRow &row : built) {
        switch (row.kind) {
        case AnalyticsMenuRow::Kind::divider: {
            auto *d = new HairlineDivider;
            layout->addSpacing(4);
            layout->addWidget(d);
            layout->addSpacing(4);
            break;
        }
        case AnalyticsMenuRow::Kind::heading: {
            auto *h = new ThemedLabel(row.label, appFont(11, 600), Theme::Role::textSecondary);
            h->setContentsMargins(10, 6, 10, 2);
            layout->addWidget(h);
            widest = std::max(widest, h->sizeHint().width() + 12);
            break;
        }
        case AnalyticsMenuRow::Kind::choice: {
            auto *b = new MenuRowButton(row, list);
            b->setFont(appFont(13));
            widest = std::max(widest, b->sizeHint().width() + 12);
            QPointer<Popover> guard(popover);
            const std::function<void()> action = row.action;
            connect(b, &QAbstractButton::clicked, popover, [guard, action] {
                if (guard)
                    guard->close();
                if (action)
                    action();
            });
            layout->addWidget(b);
            break;
        }
        }
    }
    scroll->setWidget(list);
    const int height = std::min(list->sizeHint().height(), 360);
    scroll->setFixedSize(std::min(widest, 360), height);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    popover->setContent(scroll);
    m_menu = popover;
    connect(popover, &Popover::closed, this, [this] { m_menu.clear(); });
    popover->present();
    return popover;
}
