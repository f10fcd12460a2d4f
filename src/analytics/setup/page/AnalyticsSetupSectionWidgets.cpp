/*
 * Paints the small shared widgets by hand from theme colours looked up at paint time. Borders are
 * inset by half a point so that a 1-point pen fills whole pixels instead of blurring over two. The
 * two line edits draw their own fill and edge first and then let QLineEdit draw text and caret on
 * top, which works because their style sheet leaves the background transparent.
 */
#include "analytics/setup/page/AnalyticsSetupSectionWidgets.h"

#include "service/TimerClock.h"
#include "ui/controls/FocusRing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

SetupListFrame::SetupListFrame(bool dashed, QWidget *parent) : QWidget(parent), m_dashed(dashed) {}

void SetupListFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Theme::color(Theme::Role::hairline), 1);
    if (m_dashed)
        pen.setDashPattern({4, 3});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    if (m_dashed)
        return;
    // Dividers are drawn in the frame, behind the rows, in the one-point strip above each row: a
    // row at y 41 gets its line at y 40. A row at y 0 or 1 counts as the first and gets none. Only
    // direct children are looked at, because a nested widget's y is relative to its own parent.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (QWidget *row : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (row->isVisible() && row->y() > 1)
            p.fillRect(QRect(1, row->y() - 1, width() - 2, 1), Theme::color(Theme::Role::hairline));
}

SetupStatusDot::SetupStatusDot(int diameter, std::function<QColor()> colour, QWidget *parent) : QWidget(parent), m_colour(std::move(colour))
{
    setFixedSize(diameter, diameter);
}

void SetupStatusDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The colour function is called on each paint, so a theme change needs only a repaint. It must
    // not be empty: calling an empty std::function throws.
    p.setBrush(m_colour());
    p.drawEllipse(QRectF(rect()));
}

AnalyticsSetupStatusBadge::AnalyticsSetupStatusBadge(const QString &text, bool bad, QWidget *parent) : QWidget(parent), m_text(text), m_bad(bad)
{
    setFont(appFont(11.5, 500));
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize AnalyticsSetupStatusBadge::sizeHint() const
{
    // 14 is 7 on the left and right, 5 is 2.5 above and below. Rounding up keeps the text from
    // being cut: a width of 41.3 gives 55.3, so 56. The constructor sets the font first, since the
    // measure depends on it.
    const QFontMetricsF fm(font());
    return QSize(int(std::ceil(fm.horizontalAdvance(m_text) + 14)), int(std::ceil(fm.height() + 5)));
}

void AnalyticsSetupStatusBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor red = Theme::color(Theme::Role::negativeRed);
    QColor fill = red;
    fill.setAlphaF(0.08);
    QColor edge = red;
    edge.setAlphaF(0.45);
    p.setPen(QPen(m_bad ? edge : Theme::color(Theme::Role::hairline), 1));
    p.setBrush(m_bad ? QBrush(fill) : QBrush(Qt::NoBrush));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.setPen(Theme::textFor(m_bad ? red : Theme::color(Theme::Role::textPrimary)));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

SetupTextField::SetupTextField(const QString &text, bool invalid, int margin, QWidget *parent)
    : QLineEdit(text, parent), m_invalid(invalid)
{
    setFrame(false);
    setTextMargins(margin, 0, margin, 0);
    setStyleSheet(QStringLiteral("background: transparent;"));
    kit::ringFocusOf(this, this, 6);
}

void SetupTextField::paintEvent(QPaintEvent *event)
{
    setupFieldFollowsTheme(this);
    {
        // This painter lives in its own block so that it is finished before QLineEdit opens its
        // own: a widget can have only one active painter.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Theme::opacity(Theme::subtleFill(), 0.35));
        p.setPen(QPen(Theme::color(m_invalid ? Theme::Role::negativeRed : Theme::Role::hairline), 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    QLineEdit::paintEvent(event);
}

SetupPercentField::SetupPercentField(const QString &text, int height, QWidget *parent) : QLineEdit(text, parent)
{
    setFont(tabularDigits(appFont(13)));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFixedSize(64, height);
    setFrame(false);
    setTextMargins(8, 0, 8, 0);
    setStyleSheet(QStringLiteral("background: transparent;"));
    kit::ringFocusOf(this, this, 6);
}

void SetupPercentField::setInvalid(bool invalid)
{
    m_invalid = invalid;
    update();
}

void setupFieldFollowsTheme(QLineEdit *field)
{
    QPalette colours = field->palette();
    // Leaves early once both colours match. Setting a changed palette asks for another paint, and
    // that paint ends here instead of setting it again.
    if (colours.color(QPalette::Text) == Theme::textPrimary() && colours.color(QPalette::PlaceholderText) == Theme::textTertiary())
        return;
    colours.setColor(QPalette::Text, Theme::textPrimary());
    colours.setColor(QPalette::PlaceholderText, Theme::textTertiary());
    field->setPalette(colours);
}

void SetupPercentField::paintEvent(QPaintEvent *event)
{
    setupFieldFollowsTheme(this);
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = Theme::color(Theme::Role::subtleFill);
        // Scales the alpha the theme colour already has: 0.2 becomes 0.07.
        fill.setAlphaF(fill.alphaF() * 0.35);
        p.setBrush(fill);
        p.setPen(QPen(Theme::color(m_invalid ? Theme::Role::negativeRed : Theme::Role::hairline), 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    QLineEdit::paintEvent(event);
}

AnalyticsSetupCopyButton::AnalyticsSetupCopyButton(const QString &label, QWidget *parent)
    : AppButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), AppButtonVariant::ghost, AppButtonSize::small, parent)
{
    setAccessibilityLabel(QStringLiteral("Copy ") + label);
    connect(this, &AppButton::clicked, this, [this] {
        ++m_pressesShowing;
        setTitle(QStringLiteral("Copied"));
        setSystemImage(QStringLiteral("checkmark"));
        // The first press to end brings "Copy" back: an earlier reset is not pushed out.
        timerclock::singleShot(std::chrono::milliseconds(2000), this, [this] {
            m_pressesShowing = 0;
            setTitle(QStringLiteral("Copy"));
            setSystemImage(QStringLiteral("doc.on.doc"));
        });
    });
}

void SetupFocusRingButton::paintEvent(QPaintEvent *)
{
    // The base class is not asked to paint; the child widgets draw themselves after this, over the
    // ring.
    QPainter p(this);
    paintFocusRing(p, QRectF(rect()), 4);
}

#include "moc_AnalyticsSetupSectionWidgets.cpp"
