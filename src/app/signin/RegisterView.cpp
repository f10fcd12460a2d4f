/*
 * Builds the registration card once and keeps it in step with the typed text, the terms box and
 * AuthStore. The four fields and their error labels are made from one table and stored in two
 * hashes under the server's field names, which is how render() puts each server error under the
 * right field. An edit drops that field's error from the store and renders again, and a change in
 * the store renders too. submit() tests the same rule that enables the button, then starts the
 * store's registration task, whose outcome comes back through the changed signal.
 */
#include "app/signin/RegisterView.h"

#include "app/signin/SignInLogic.h"
#include "app/signin/SignInWidgets.h"
#include "app/signin/SocialSignInButtons.h"
#include "platform/Browser.h"
#include "service/AuthStore.h"
#include "ui/Theme.h"
#include "ui/lux/LuxButton.h"
#include "ui/lux/LuxField.h"
#include "ui/lux/LuxFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace {
// The card is wide enough for the fields two by two, so that the whole form down to "Create
// Account" shows in a window of the default size (one field a row, 352 wide, it ended some 150
// points below the window's bottom). Its content is 496 points wide (32 of padding each side);
// the check box and its gap take 26.
constexpr int kCardWidth = 560;
constexpr int kContentWidth = kCardWidth - 2 * 32;
// 496 - 18 - 8 = 470: the 18 is the fixed side of LuxCheckBox and the 8 is the spacing of the two
// check box rows below, so a change to either belongs here too.
constexpr int kRowTextWidth = kContentWidth - 18 - 8;
// The card down to its "Sign In" row fits the default window too: the provider buttons stand side
// by side, and the card's padding above and below and two gaps are a little tighter than the
// single-column form's (24 for 32, 22 for 28 under the subtitle, 22 for 26 above the rule).
constexpr int kCardPaddingY = 24;
constexpr int kSubtitleGap = 22;
constexpr int kRuleGap = 22;

// A field's error under it, in half the card's width: a long message takes two lines there. The
// page around the card sizes it by the plain minimum heights of its parts (its column has a fixed
// width), so this label's minimum is the height of its lines at the width it has.
class FieldErrorLabel final : public QLabel {
public:
    explicit FieldErrorLabel(QWidget *parent) : QLabel(parent)
    {
        // QLabel would otherwise guess the format from the text; this way a message holding tags
        // shows them as typed characters.
        setTextFormat(Qt::PlainText);
        setFont(appFont(12, 400));
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, signin::errorText());
        pal.setColor(QPalette::Text, signin::errorText());
        setPalette(pal);
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Minimum makes the size hint the least height, so a layout may stretch the label but not
        // cut off its lines.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    }
    // Sized by its minimum, which follows its width: a height-for-width here would make the
    // page's plain minimum and the card's height-for-width disagree.
    bool hasHeightForWidth() const override { return false; }
    // Only the height is replaced, by the height of the wrapped text at the present width. A
    // message that wraps to two lines in a 243-wide box so reports two lines, however wide QLabel
    // would like to be. Without text or a width there is nothing to wrap and QLabel's own answer
    // stands.
    QSize minimumSizeHint() const override
    {
        QSize size = QLabel::minimumSizeHint();
        if (width() > 0 && !text().isEmpty())
            size.setHeight(QLabel::heightForWidth(width()));
        return size;
    }
    // Keeps the preferred height from falling below the wrapped height worked out above.
    QSize sizeHint() const override { return QLabel::sizeHint().expandedTo(minimumSizeHint()); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // The minimum height depends on the width, and layouts cache hints, so a new width has to
        // make them ask again. A change of height alone alters nothing and is passed over, which
        // keeps a layout pass from setting off another.
        if (event->oldSize().width() != width())
            updateGeometry();
    }
};

// Writes the colour for a style attribute with its alpha kept, which QColor::name() drops by
// default. White at 0.55, as in secondaryText(), gives 255,255,255 and an alpha of about 0.55.
QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}
} // namespace

RegisterView::RegisterView(AuthStore &auth, QWidget *parent) : QWidget(parent), m_auth(auth)
{
    auto *page = new signin::SignInPage(kCardWidth, true, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);
    QVBoxLayout *col = page->column();
    QWidget *host = page->columnWidget();
    // The page makes a card only when its second argument is true, as it is here. Its side padding
    // is read back and kept; only the top and bottom are replaced.
    const QMargins padding = page->card()->contentLayout()->contentsMargins();
    page->card()->contentLayout()->setContentsMargins(padding.left(), kCardPaddingY, padding.right(), kCardPaddingY);

    signin::addSpaced(col, new LuxBrandMark(44, true, host), 0, Qt::AlignHCenter);
    signin::addSpaced(col, signin::plainLabel(QStringLiteral("Create your account"), 28, 600, signin::primaryText(), host, -1),
                      20, Qt::AlignHCenter);
    signin::addSpaced(col,
                      signin::plainLabel(QStringLiteral("Start optimizing with Quenmoor"), 13, 400, signin::secondaryText(), host),
                      6, Qt::AlignHCenter);
    col->addSpacing(kSubtitleGap);

    m_social = new SocialSignInButtons(auth, SocialSignInButtons::Context::signUp, host);
    m_social->setButtonsInOneRow(true);
    // The consent text gets the full content width of 496, so that it wraps at the card's inner
    // edge.
    m_social->consentText()->setTextWidth(kContentWidth);
    col->addWidget(m_social);

    // The four fields in reading order, two a row, 10 apart both ways.
    QHBoxLayout *fieldRow = nullptr;

    struct FieldDef {
        const char *key;
        const char *label;
        bool secure;
        Qt::InputMethodHints hints;
    };
    // The keys must cover signin::registrationFieldKeys: render() looks up each of those in the
    // hashes and uses the result without a null check. They also have to match the names used in
    // submit() and in the connections below.
    const FieldDef fieldDefs[] = {
        {"name", "Name", false, Qt::ImhNone},
        {"email", "Email", false, Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase},
        {"password", "Password", true, Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase},
        {"referral_code", "Referral or promo code (optional)", false, Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText},
    };
    int index = 0;
    for (const FieldDef &def : fieldDefs) {
        const QString key = QString::fromLatin1(def.key);
        auto *box = new QWidget(host);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->setSpacing(6);
        auto *field = new LuxField(QString::fromLatin1(def.label), def.secure, box);
        field->setContentType(def.hints);
        auto *error = new FieldErrorLabel(box);
        error->hide();
        boxLayout->addWidget(field);
        boxLayout->addWidget(error);
        boxLayout->addStretch(1);  // beside a field with its error below, this one stays at the top
        // An even index opens a new row: 0 starts name and e-mail, 2 starts password and referral
        // code. The gap goes in only before the second row.
        if (index % 2 == 0) {
            if (index > 0)
                col->addSpacing(10);
            fieldRow = new QHBoxLayout;
            fieldRow->setContentsMargins(0, 0, 0, 0);
            fieldRow->setSpacing(10);
            col->addLayout(fieldRow);
        }
        // Equal stretch shares the row evenly: (496 - 10) / 2 = 243 for each box, as long as
        // neither needs more.
        fieldRow->addWidget(box, 1);
        ++index;
        m_fields.insert(key, field);
        m_fieldErrors.insert(key, error);
        // The key is captured by value because the loop's own variable is gone when the signal
        // fires. Only this field's error is removed, so the messages under the other fields stay
        // until they are edited. render() follows in any case, since the button depends on the
        // text.
        connect(field, &LuxField::textChanged, this, [this, key] {
            m_auth.removeFieldError(key);
            render();
        });
        connect(field, &LuxField::submitted, this, &RegisterView::submit);
    }

    m_ruleBox = new QWidget(host);
    auto *ruleLayout = new QVBoxLayout(m_ruleBox);
    // The gap above the rule belongs to the box, so it disappears along with the rule.
    ruleLayout->setContentsMargins(0, 8, 0, 0);
    m_rule = signin::wrappingLabel(QStringLiteral("8+ characters with upper & lowercase letters and a number"), 11.5,
                                   signin::tertiaryText(), Qt::AlignLeft, m_ruleBox);
    // wrappingLabel() makes its text selectable, which is switched off again for this fixed line.
    m_rule->setTextInteractionFlags(Qt::NoTextInteraction);
    ruleLayout->addWidget(m_rule);
    col->addWidget(m_ruleBox);

    // The terms row: the box ticks; the sentence opens the terms page.
    const QString termsHtml = QStringLiteral(
        "<div style=\"font-family:'Instrument Sans'; font-size:11.5px; color:%1\">I agree to the "
        "<span style=\"color:%2; text-decoration:underline\">Terms of Service</span> and I have read the "
        "<span style=\"color:%2; text-decoration:underline\">Privacy Policy</span>.</div>")
        .arg(rgba(signin::secondaryText()), rgba(signin::primaryText()));
    // The check box paints only the square, and the sentence beside it is a separate widget, so
    // the box carries its own accessible name.
    m_terms = new signin::LuxCheckBox(QStringLiteral("I agree to the Terms of Service and the Privacy Policy"), host);
    m_termsText = new signin::LinkText(termsHtml, QStringLiteral("Terms of Service and Privacy Policy"), Qt::AlignLeft,
                                      kRowTextWidth, host);
    auto *termsRow = new QHBoxLayout;
    termsRow->setContentsMargins(0, 0, 0, 0);
    termsRow->setSpacing(8);
    termsRow->addWidget(m_terms, 0, Qt::AlignTop);
    termsRow->addWidget(m_termsText, 1, Qt::AlignTop);
    col->addSpacing(14);
    col->addLayout(termsRow);

    const QString marketingHtml =
        QStringLiteral("<div style=\"font-family:'Instrument Sans'; font-size:11.5px; color:%1\">Send me occasional product "
                       "updates and ASO tips by email (optional).</div>")
            .arg(rgba(signin::secondaryText()));
    m_marketing = new signin::LuxCheckBox(QStringLiteral("Send me occasional product updates and ASO tips by email"), host);
    m_marketingText = new signin::LinkText(
        marketingHtml, QStringLiteral("Send me occasional product updates and ASO tips by email (optional)."), Qt::AlignLeft,
        kRowTextWidth, host);
    // LinkText sets a pointing hand; this sentence opens no page and only flips its box, so it
    // gets the arrow back.
    m_marketingText->setCursor(Qt::ArrowCursor);
    auto *marketingRow = new QHBoxLayout;
    marketingRow->setContentsMargins(0, 0, 0, 0);
    marketingRow->setSpacing(8);
    marketingRow->addWidget(m_marketing, 0, Qt::AlignTop);
    marketingRow->addWidget(m_marketingText, 1, Qt::AlignTop);
    col->addSpacing(8);
    col->addLayout(marketingRow);

    m_errorBox = new QWidget(host);
    auto *errorLayout = new QVBoxLayout(m_errorBox);
    errorLayout->setContentsMargins(0, 10, 0, 0);
    m_error = signin::wrappingLabel(QString(), 12.5, signin::errorText(), Qt::AlignLeft, m_errorBox);
    errorLayout->addWidget(m_error);
    col->addWidget(m_errorBox);

    m_create = new LuxButton(QStringLiteral("Create Account"), LuxButtonVariant::primary, LuxButtonSize::large, host);
    m_create->setFullWidth(true);
    signin::addSpaced(col, m_create, 18);
    signin::addSpaced(col, signin::hairline(host), kRuleGap);

    auto *signInRow = new QHBoxLayout;
    signInRow->setContentsMargins(0, 0, 0, 0);
    signInRow->setSpacing(2);
    signInRow->addWidget(signin::plainLabel(QStringLiteral("Already have an account?"), 12.5, 400, signin::tertiaryText(), host));
    m_signIn = new LuxButton(QStringLiteral("Sign In"), LuxButtonVariant::ghost, LuxButtonSize::small, host);
    signInRow->addWidget(m_signIn);
    signInRow->addStretch(1);
    col->addSpacing(10);
    col->addLayout(signInRow);

    // LinkText is a single button that paints its text, so a click anywhere in the sentence opens
    // this page. The terms box is left as it is and has to be ticked itself.
    connect(m_termsText, &QAbstractButton::clicked, this,
            [this] { platform::openInBrowser(m_auth.client().websiteURL(QStringLiteral("terms"))); });
    // The sentence acts as the label of its box. No render() is tied to this box, because its
    // state has no effect on what the screen shows or enables.
    connect(m_marketingText, &QAbstractButton::clicked, m_marketing, &QAbstractButton::toggle);
    connect(m_terms, &QAbstractButton::toggled, this, &RegisterView::render);
    connect(m_create, &QAbstractButton::clicked, this, &RegisterView::submit);
    connect(m_signIn, &QAbstractButton::clicked, this, [this] { m_auth.showLogin(); });
    // A second listener on this field, besides the one from the loop: it hands the code to the
    // provider buttons on each edit, so they hold the same code as the form.
    connect(m_fields.value(QStringLiteral("referral_code")), &LuxField::textChanged, this,
            [this](const QString &text) { m_social->setReferralCode(text); });
    connect(&m_auth, &AuthStore::changed, this, &RegisterView::render);
    // The field starts empty and has sent no textChanged yet, so the starting value is passed by
    // hand.
    m_social->setReferralCode(QString());
    render();
}

void RegisterView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The flag is set before the request starts, so hiding and showing the screen again doesn't
    // ask for the providers a second time.
    if (!m_providersRequested) {
        m_providersRequested = true;
        QCoro::connect(m_auth.loadProviders(), this, [] {});
    }
}

void RegisterView::render()
{
    const QHash<QString, QString> &errors = m_auth.fieldErrors();
    // Goes through the known fields rather than the errors, so a field whose error has gone is
    // cleared as well: value() gives an empty string for a missing key. An error under some other
    // name is not shown by this loop.
    for (const QString &key : signin::registrationFieldKeys) {
        const bool has = errors.contains(key);
        m_fields.value(key)->setErrored(has);
        QLabel *label = m_fieldErrors.value(key);
        label->setText(errors.value(key));
        label->setVisible(has);
    }
    // A server error on the password takes the place of the rule; the rule returns once that error
    // is removed, for example by typing in the field.
    m_ruleBox->setVisible(!errors.contains(QStringLiteral("password")));
    m_error->setText(m_auth.errorText());
    // The general failure is separate from the field errors, so either can show without the other.
    m_errorBox->setVisible(m_auth.errorMessage().has_value());
    m_create->setLoading(m_auth.isSubmitting());
    // The referral code is optional and is left out of the condition. Ticking or clearing the
    // terms box gets here through its toggled signal.
    m_create->setEnabled(signin::canRegister(m_fields.value(QStringLiteral("name"))->text(),
                                             m_fields.value(QStringLiteral("email"))->text(),
                                             m_fields.value(QStringLiteral("password"))->text(), m_terms->isChecked()));
}

void RegisterView::submit()
{
    const QString name = m_fields.value(QStringLiteral("name"))->text();
    const QString email = m_fields.value(QStringLiteral("email"))->text();
    const QString password = m_fields.value(QStringLiteral("password"))->text();
    // Return in a field also calls this, whatever the state of the button, so both the form's rule
    // and a running request are checked.
    if (!signin::canRegister(name, email, password, m_terms->isChecked()) || m_auth.isSubmitting())
        return;
    const QString referral = m_fields.value(QStringLiteral("referral_code"))->text();
    // The values travel as arguments here, while the login screen first puts them in the store.
    // The empty callback is enough because the store's changed signal brings the result to
    // render().
    QCoro::connect(m_auth.registerAccount(name, email, password, referral, m_marketing->isChecked()), this, [] {});
}

#include "moc_RegisterView.cpp"
