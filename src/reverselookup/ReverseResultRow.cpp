/*
 * Builds a search result as a button with child widgets laid out on it, leaving out the parts the
 * app has no data for. The children ignore the mouse, so hovering and clicking anywhere reach the
 * button itself, and paintEvent() draws only the hover fill and focus ring behind them.
 */
#include "reverselookup/ReverseResultRow.h"

#include "ui/AppIconView.h"
#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// Plain text format keeps Qt from reading markup in a store name as rich text.
ThemedLabel *line(const QString &text, qreal size, Theme::Role role, QWidget *parent)
{
    auto *l = new ThemedLabel(text, appFont(size, 400), role, 1.0, parent);
    l->setTextFormat(Qt::PlainText);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}
} // namespace

// Rounds to one decimal and keeps a trailing zero: 4.56 gives "4.6" and 4 gives "4.0".
QString ReverseResultRow::ratingText(double rating)
{
    return QString::asprintf("%.1f", rating);
}

ReverseResultRow::ReverseResultRow(const CompetitorApp &app, QWidget *parent) : PlainButton(parent)
{
    const QString name = app.name.value_or(QStringLiteral("-"));
    setAccessibleName(name);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(10);
    m_icon = new AppIconView(app.iconUrl, 32, 7, this);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_icon);
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    auto *title = line(name, 14, Theme::Role::textPrimary, this);
    title->setObjectName(QStringLiteral("name"));
    names->addWidget(title);
    if (app.sellerName)
        names->addWidget(line(*app.sellerName, 11, Theme::Role::textSecondary, this));
    row->addLayout(names);
    // The stretch takes the spare width, so what follows sits at the right edge.
    row->addStretch(1);
    if (app.installs)
        row->addWidget(line(installsLabel(app.installs) + QStringLiteral(" installs"), 11, Theme::Role::textSecondary, this));
    // Tests whether a rating is present, not its value, so a rating of 0 still shows as "0.0". The
    // star and number get their own layout to sit closer together than the row's spacing of 10.
    if (app.rating) {
        auto *rating = new QHBoxLayout;
        rating->setSpacing(3);
        auto *star = new SymbolView(QStringLiteral("star.fill"), 11, Theme::Role::textSecondary, 1.0, this);
        star->setAttribute(Qt::WA_TransparentForMouseEvents);
        rating->addWidget(star);
        rating->addWidget(line(ratingText(*app.rating), 11, Theme::Role::textSecondary, this));
        row->addLayout(rating);
    }
    auto *chevron = new SymbolView(QStringLiteral("chevron.right"), 11, Theme::Role::textTertiary, 1.0, this);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron);
}

void ReverseResultRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A disabled row shows no hover fill. The focus ring is drawn afterwards so that the fill
    // can't cover it.
    if (isHovering() && isEnabled())
        kit::paintChrome(p, QRectF(rect()), 8, Theme::opacity(Theme::subtleFill(), 0.6), Qt::transparent);
    paintFocusRing(p, QRectF(rect()), 8);
}

#include "moc_ReverseResultRow.cpp"
