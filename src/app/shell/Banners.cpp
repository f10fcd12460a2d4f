/*
 * Builds the strips shown above the main screen: a shared frame paints a tinted row, and three
 * subclasses fill it with an icon, text, buttons and a close button. Clicks leave as signals, so
 * the owner decides on hiding, navigation and copying, except for the resend button, which calls
 * the settings source directly. The e-mail strip redraws itself whenever that source reports a
 * change, while the sales strip shows what setProblem() last gave it and the referral strip only
 * switches its copy title. No strip changes its own visibility here.
 */
#include "app/shell/Banners.h"

#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>

BannerCloseButton::BannerCloseButton(QWidget *parent) : PlainButton(parent)
{
    kit::setAccessibleRole(this, QAccessible::Button);
    // The same 18 points that sizeHint() reports. The 10-point glyph is painted at offset 4, which
    // leaves 4 on each side (4 + 10 + 4 = 18), so these numbers change together.
    setFixedSize(18, 18);
    setCursor(Qt::PointingHandCursor);
    kit::followTheme(this);
}

void BannerCloseButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = isHovering() ? Theme::textPrimary() : Theme::textSecondary();
    kit::paintSymbol(p, QStringLiteral("xmark"), tint, QRectF(4, 4, 10, 10), 10);
    // Qt clips painting at the widget's edge, so a ring drawn exactly on it would lose the outer
    // half of its stroke; the inset moves the path inwards.
    paintFocusRing(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4);
}

// The background is kept as a function, not a colour, so each paint asks for the current one and a
// theme change needs no new call to setBackground().
BannerFrame::BannerFrame(std::function<QColor()> background, QWidget *parent)
    : QWidget(parent), m_background(std::move(background)), m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(16, 7, 16, 7);
    m_row->setSpacing(10);
    kit::followTheme(this);
}

// The repaint is only scheduled, so the new function first runs at a later paint; whatever it
// captures must still exist then.
void BannerFrame::setBackground(std::function<QColor()> background)
{
    m_background = std::move(background);
    update();
}

void BannerFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The page colour goes down first because the tint may be translucent, such as amber at 0.12,
    // and needs a known colour to blend with.
    p.fillRect(rect(), Theme::pageBackground());
    // An empty function is allowed and leaves the plain page colour. Without the check, calling it
    // would throw std::bad_function_call.
    if (m_background)
        p.fillRect(rect(), m_background());
}

namespace {
// The ignored horizontal policy keeps a long text from forcing the row, and with it the window,
// wider. The label then lives on the width the layout shares out, which is why the callers add it
// with a stretch factor.
ThemedLabel *oneLine(const QString &text, const QFont &font, Theme::Role role, QWidget *parent)
{
    auto *label = new ThemedLabel(text, font, role, 1.0, parent);
    label->setWordWrap(false);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}
} // namespace

// ---- e-mail verification ------------------------------------------------------------------

VerifyEmailBanner::VerifyEmailBanner(AccountSettingsSource &settings, const QString &email, QWidget *parent)
    : BannerFrame([] { return Theme::opacity(Theme::warningAmber(), 0.12); }, parent), m_settings(settings), m_email(email)
{
    setObjectName(QStringLiteral("verifyEmailBanner"));
    row()->addWidget(new SymbolView(QStringLiteral("envelope.badge"), 13, Theme::Role::warningAmber, 1.0, this));
    m_text = oneLine(QString(), appFont(12, 500), Theme::Role::warningAmber, this);
    // Text, failure and the empty stretch share the free width 3 : 2 : 1. A hidden failure label
    // takes no part in the layout, so the text then gets about three quarters.
    row()->addWidget(m_text, 3);
    m_failure = oneLine(QString(), appFont(11, 400), Theme::Role::negativeRed, this);
    row()->addWidget(m_failure, 2);
    row()->addSpacing(8);
    row()->addStretch(1);
    m_resend = new AppButton(QStringLiteral("Resend link"), std::nullopt, AppButtonVariant::secondary, AppButtonSize::small, this);
    row()->addWidget(m_resend);
    m_close = new BannerCloseButton(this);
    m_close->setToolTip(QStringLiteral("Hide for now - it comes back until the email is verified."));
    m_close->setAccessibleName(QStringLiteral("Hide this notice"));
    row()->addWidget(m_close);

    AccountSettingsSource *source = &m_settings;
    connect(m_resend, &QAbstractButton::clicked, this, [source] { source->resendVerification(); });
    connect(m_close, &QAbstractButton::clicked, this, &VerifyEmailBanner::closeRequested);
    connect(&m_settings, &AccountSettingsSource::changed, this, &VerifyEmailBanner::render);
    // Comes last, since it writes to the labels and the button made above.
    render();
}

// The address appears only in the text for a link not yet confirmed as sent; in the sent state the
// new one is stored but not seen.
void VerifyEmailBanner::setEmail(const QString &email)
{
    m_email = email;
    render();
}

// Derives the whole look from the source's state and keeps nothing from the last run, so it can be
// called at any time. A failure shows its reason beside the usual text and leaves the button
// enabled for another try.
void VerifyEmailBanner::render()
{
    using V = AccountSettingsSource::Verification;
    const V state = m_settings.verification();
    m_text->setText(state == V::sent
                        ? QStringLiteral("Verify your email address. Verification link sent - check your inbox.")
                        : QStringLiteral("Verify your email address. We sent a confirmation link to ") + m_email + QLatin1Char('.'));
    m_failure->setVisible(state == V::failed);
    m_failure->setText(state == V::failed ? m_settings.verificationFailure() : QString());
    m_resend->setTitle(state == V::sent ? QStringLiteral("Sent") : QStringLiteral("Resend link"));
    m_resend->setLoading(state == V::sending);
    m_resend->setEnabled(state != V::sent);
}

// ---- sales sync --------------------------------------------------------------------------

SalesSyncBanner::SalesSyncBanner(QWidget *parent) : BannerFrame({}, parent)
{
    setObjectName(QStringLiteral("salesSyncBanner"));
    m_icon = new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 13, Theme::Role::warningAmber, 1.0, this);
    row()->addWidget(m_icon);
    m_text = new ThemedLabel(QString(), appFont(12, 400), Theme::Role::textSecondary, 1.0, this);
    m_text->setTextFormat(Qt::RichText);  // our own markup around escaped outside text
    m_text->setWordWrap(true);
    // Room for two lines and 2 points of slack: a line spacing of 15 gives 32. A longer message is
    // cut off there, but the accessible name keeps it in full.
    m_text->setMaximumHeight(QFontMetrics(appFont(12, 400)).lineSpacing() * 2 + 2);
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row()->addWidget(m_text, 1);
    row()->addSpacing(8);
    m_action = new AppButton(QStringLiteral("Fix it"), std::nullopt, AppButtonVariant::secondary, AppButtonSize::small, this);
    row()->addWidget(m_action);
    m_close = new BannerCloseButton(this);
    row()->addWidget(m_close);
    connect(m_action, &QAbstractButton::clicked, this, &SalesSyncBanner::actionRequested);
    connect(m_close, &QAbstractButton::clicked, this, &SalesSyncBanner::closeRequested);
    // The lead's colour is written into the HTML, where a theme change can't reach it, so the text
    // is built again from the stored code and message.
    connect(&Theme::shared(), &Theme::changed, this, [this] { setProblem(m_code, m_message); });
    // An empty code is not "vendor_pending", so the banner starts in the problem look, with its
    // background, titles and tooltip set.
    setProblem(QString(), QString());
}

void SalesSyncBanner::setProblem(const QString &code, const QString &message)
{
    m_pending = code == QLatin1String("vendor_pending");
    if (m_pending) {
        setBackground([] { return Theme::subtleFill(); });
        m_icon->setName(QStringLiteral("info.circle"));
        m_icon->setTint([] { return Theme::textSecondary(); });
    } else {
        setBackground([] { return Theme::opacity(Theme::warningAmber(), 0.12); });
        m_icon->setName(QStringLiteral("exclamationmark.triangle.fill"));
        m_icon->setTint([] { return Theme::warningAmber(); });
    }
    const QString lead = m_pending ? QStringLiteral("Sales sync will start soon:") : QStringLiteral("Sales data sync is paused:");
    // The theme handler passes these very members in, so this can be a self-assignment, which
    // QString allows.
    m_code = code;
    m_message = message;
    // The lead in semibold primary text, then the server's message (escaped: it is shown as
    // plain text) in the secondary colour.
    const QString html = QStringLiteral("<span style=\"font-weight:600; color:%1\">%2</span> %3")
                             .arg(Theme::textPrimary().name(), lead.toHtmlEscaped(), message.toHtmlEscaped());
    // One arg() call with all three values fills the markers in a single pass, so a message that
    // itself holds "%1" stays as written; chained calls would replace it.
    m_text->setText(html);
    // Takes the unescaped text without markup, so that a screen reader gets "&" and not "&amp;".
    m_text->setAccessibleName(lead + QLatin1Char(' ') + message);
    m_action->setTitle(m_pending ? QStringLiteral("View status") : QStringLiteral("Fix it"));
    m_close->setToolTip(m_pending ? QStringLiteral("Hide for now - it comes back until Apple activates the vendor number.")
                                  : QStringLiteral("Hide for now - it comes back until the problem is fixed."));
}

// ---- referral ----------------------------------------------------------------------------

ReferralBanner::ReferralBanner(QWidget *parent) : BannerFrame([] { return Theme::opacity(Theme::accentBlue(), 0.10); }, parent)
{
    setObjectName(QStringLiteral("referralBanner"));
    row()->addWidget(new SymbolView(QStringLiteral("gift"), 13, Theme::Role::textPrimary, 1.0, this));
    row()->addWidget(oneLine(QStringLiteral("Refer a friend: they get 20% off their first payment, you get a month free."),
                             appFont(12, 500), Theme::Role::textPrimary, this),
                     1);
    row()->addSpacing(8);
    m_copy = new AppButton(QStringLiteral("Copy link"), QStringLiteral("doc.on.doc"), AppButtonVariant::secondary, AppButtonSize::small, this);
    m_details = new AppButton(QStringLiteral("Details"), std::nullopt, AppButtonVariant::outline, AppButtonSize::small, this);
    m_close = new BannerCloseButton(this);
    m_close->setToolTip(QStringLiteral("Dismiss - it won't show again on any device."));
    m_close->setAccessibleName(QStringLiteral("Dismiss"));
    row()->addWidget(m_copy);
    row()->addWidget(m_details);
    row()->addWidget(m_close);
    connect(m_copy, &QAbstractButton::clicked, this, &ReferralBanner::copyRequested);
    connect(m_details, &QAbstractButton::clicked, this, &ReferralBanner::detailsRequested);
    connect(m_close, &QAbstractButton::clicked, this, &ReferralBanner::dismissRequested);
}

// There is no timer here: the title stays "Copied" until a call with false.
void ReferralBanner::setCopied(bool copied)
{
    m_copy->setTitle(copied ? QStringLiteral("Copied") : QStringLiteral("Copy link"));
}

#include "moc_Banners.cpp"
