/*
 * Shows the password form, the two-factor state with its buttons, and the passkey list in one
 * settings card. The constructor builds the fixed widgets; three render methods then fill, show
 * and hide them from the model, the auth state and the view's own save flags. Security data is
 * loaded on first show, and the model's change signal redraws the two lower parts, while auth
 * changes and typing redraw the form. Saving runs as a coroutine that may outlive the view, and
 * two-factor changes are handed to sheets.
 */
#include "account/SecuritySectionView.h"

#include "account/AccountWidgets.h"
#include "account/SecuritySectionViewModel.h"
#include "app/WebHandoff.h"
#include "platform/Clock.h"
#include "service/APIError.h"
#include "service/AuthStore.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/Retire.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

using accountui::keepRoomWhenHidden;
using accountui::label;
using accountui::smallButton;


// One labelled password input with its message underneath.
QWidget *passwordInput(const QString &title, SecureInput *&input, ThemedLabel *&error, QWidget *parent)
{
    // input and error are references to the caller's pointers, so the view's members are filled
    // here while the block owns the widgets. The message starts hidden and is driven later by
    // renderPasswordForm().
    auto *block = new QWidget(parent);
    auto *v = new QVBoxLayout(block);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(label(title, 12, 500, Theme::Role::textSecondary, block));
    input = new SecureInput(title, block);
    input->setMaximumWidth(360);
    v->addWidget(input);
    error = label(QString(), 12, 400, Theme::Role::negativeRed, block, true);
    error->setVisible(false);
    v->addWidget(error);
    return block;
}

} // namespace

SecuritySectionView::SecuritySectionView(APIClient &api, AuthStore &auth, QWidget *parent)
    : Card(18, nullptr, parent), m_auth(auth), m_model(new SecuritySectionViewModel(api, this)),
      m_now([] { return platform::now(); })
{
    auto *column = contentLayout();
    column->setSpacing(12);
    column->addWidget(new SectionHeader(QStringLiteral("Security"), QStringLiteral("Password, two-factor authentication and passkeys"), nullptr, this));

    // The password form.
    auto *form = new QWidget(this);
    auto *fv = new QVBoxLayout(form);
    fv->setContentsMargins(0, 0, 0, 0);
    fv->setSpacing(10);
    auto *headingBlock = new QVBoxLayout;
    headingBlock->setSpacing(2);
    m_heading = label(QString(), 13.5, 600, Theme::Role::textPrimary, form);
    m_explanation = label(QString(), 12.5, 400, Theme::Role::textSecondary, form, true);
    headingBlock->addWidget(m_heading);
    headingBlock->addWidget(m_explanation);
    fv->addLayout(headingBlock);
    m_currentBlock = passwordInput(QStringLiteral("Current password"), m_current, m_currentError, form);
    fv->addWidget(m_currentBlock);
    fv->addWidget(passwordInput(QStringLiteral("New password"), m_new, m_newError, form));
    fv->addWidget(passwordInput(QStringLiteral("Confirm password"), m_confirm, m_confirmError, form));
    // Typing redraws the form so that Save follows the inputs. submitted goes to startSave()
    // without passing the button, so a disabled Save does not hold it back; savePassword() repeats
    // the check for missing text.
    for (SecureInput *input : {m_current, m_new, m_confirm}) {
        connect(input, &SecureInput::textChanged, this, [this] { renderPasswordForm(); });
        connect(input, &SecureInput::submitted, this, [this] { startSave(); });
    }
    auto *saveRow = new QHBoxLayout;
    saveRow->setSpacing(12);
    m_save = smallButton(QStringLiteral("Save"), AppButtonVariant::primary, form);
    connect(m_save, &QAbstractButton::clicked, this, [this] { startSave(); });
    saveRow->addWidget(m_save, 0, Qt::AlignVCenter);
    m_message = label(QString(), 12.5, 400, Theme::Role::negativeRed, form, true);
    keepRoomWhenHidden(m_message);
    saveRow->addWidget(m_message, 1, Qt::AlignVCenter);
    fv->addLayout(saveRow);
    column->addWidget(form);
    column->addWidget(new HairlineDivider(this));

    // Two-factor sign-in.
    m_unavailable = label(QStringLiteral("Two-factor status unavailable offline."), 12.5, 400, Theme::Role::textSecondary, this, true);
    column->addWidget(m_unavailable);
    m_twoFactorRow = new QWidget(this);
    {
        auto *row = new QHBoxLayout(m_twoFactorRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(label(QStringLiteral("Two-factor authentication"), 13.5, 600, Theme::Role::textPrimary, m_twoFactorRow));
        auto *statusRow = new QHBoxLayout;
        statusRow->setSpacing(5);
        m_statusSymbol = new SymbolView(QStringLiteral("checkmark.seal.fill"), 13, Theme::Role::positiveGreen, 1.0, m_twoFactorRow);
        statusRow->addWidget(m_statusSymbol);
        m_status = label(QString(), 12.5, 400, Theme::Role::textSecondary, m_twoFactorRow, true);
        statusRow->addWidget(m_status, 1);
        texts->addLayout(statusRow);
        row->addLayout(texts, 1);
        m_enable = smallButton(QStringLiteral("Enable"), AppButtonVariant::primary, m_twoFactorRow);
        m_continueSetup = smallButton(QStringLiteral("Continue setup"), AppButtonVariant::primary, m_twoFactorRow);
        m_cancelSetup = smallButton(QStringLiteral("Cancel setup"), AppButtonVariant::ghost, m_twoFactorRow);
        m_codes = smallButton(QStringLiteral("Recovery codes"), AppButtonVariant::outline, m_twoFactorRow);
        m_regenerate = smallButton(QStringLiteral("Regenerate"), AppButtonVariant::outline, m_twoFactorRow);
        m_disable = smallButton(QStringLiteral("Disable"), AppButtonVariant::ghost, m_twoFactorRow);
        // All six buttons share the row and renderTwoFactor() hides those that do not apply: three
        // are left when enabled, two when setup is pending, one or none otherwise. Hidden widgets
        // take no room in the layout.
        for (AppButton *b : {m_enable, m_continueSetup, m_cancelSetup, m_codes, m_regenerate, m_disable})
            row->addWidget(b, 0, Qt::AlignVCenter);
        connect(m_enable, &QAbstractButton::clicked, this, &SecuritySectionView::openEnrollment);
        connect(m_continueSetup, &QAbstractButton::clicked, this, &SecuritySectionView::openEnrollment);
        connect(m_cancelSetup, &QAbstractButton::clicked, this, [this] { openPrompt(PasswordAction::disable); });
        connect(m_codes, &QAbstractButton::clicked, this, [this] { openPrompt(PasswordAction::viewCodes); });
        connect(m_regenerate, &QAbstractButton::clicked, this, [this] { openPrompt(PasswordAction::regenerateCodes); });
        connect(m_disable, &QAbstractButton::clicked, this, [this] { openPrompt(PasswordAction::disable); });
    }
    column->addWidget(m_twoFactorRow);
    column->addWidget(new HairlineDivider(this));

    // Passkeys.
    auto *passkeyHeader = new QHBoxLayout;
    passkeyHeader->setSpacing(12);
    auto *passkeyTexts = new QVBoxLayout;
    passkeyTexts->setSpacing(3);
    passkeyTexts->addWidget(label(QStringLiteral("Passkeys"), 13.5, 600, Theme::Role::textPrimary, this));
    passkeyTexts->addWidget(label(QStringLiteral("Sign in to the web without a password. Added and managed in your browser."), 12.5, 400,
                                  Theme::Role::textSecondary, this, true));
    passkeyHeader->addLayout(passkeyTexts, 1);
    auto *manage = smallButton(QStringLiteral("Manage on the web"), AppButtonVariant::outline, this, QStringLiteral("arrow.up.forward.app"));
    connect(manage, &QAbstractButton::clicked, this, [this] {
        QCoro::connect(WebHandoff::open(QStringLiteral("settings/security"), &m_auth), qApp, [] {});
    });
    passkeyHeader->addWidget(manage, 0, Qt::AlignVCenter);
    column->addLayout(passkeyHeader);
    m_passkeyRows = new QWidget(this);
    auto *rows = new QVBoxLayout(m_passkeyRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    column->addWidget(m_passkeyRows);

    connect(m_model, &SecuritySectionViewModel::securityChanged, this, [this] {
        renderTwoFactor();
        renderPasskeys();
    });
    // hasPassword() reads the auth state, so a change there can swap the form between setting and
    // updating a password.
    connect(&m_auth, &AuthStore::stateChanged, this, [this] { renderPasswordForm(); });
    // Draws the state before any load: while the model holds no security data, the unavailable
    // line shows and the two-factor row and the passkey rows are hidden.
    renderPasswordForm();
    renderTwoFactor();
    renderPasskeys();
}

bool SecuritySectionView::hasPassword() const
{
    // An unknown answer counts as having a password: no active session, no user, or a user without
    // the flag all give true. Only an explicit false hides the current password input and lets a
    // save go out without it.
    const AuthStore::State &state = m_auth.state();
    if (!state.isActive() || !state.user())
        return true;
    return state.user()->hasPassword.value_or(true);
}

void SecuritySectionView::showEvent(QShowEvent *event)
{
    Card::showEvent(event);
    if (m_loaded)
        return;
    // Set before the load starts, so showing the card again, during the load or after it, does not
    // start another one. A failed load is not repeated from here either.
    m_loaded = true;
    QCoro::connect(m_model->load(), this, [] {});
}

void SecuritySectionView::renderPasswordForm()
{
    const bool withPassword = hasPassword();
    m_heading->setText(withPassword ? QStringLiteral("Update password") : QStringLiteral("Set a password"));
    m_explanation->setText(withPassword ? QStringLiteral("Ensure your account is using a long, random password to stay secure")
                                        : QStringLiteral("You sign in with Google or Apple. Set a password to also sign in with your email."));
    m_currentBlock->setVisible(withPassword);
    const auto show = [](ThemedLabel *label, SecureInput *input, const std::optional<QString> &message) {
        label->setText(message.value_or(QString()));
        label->setVisible(message.has_value());
        input->setErrored(message.has_value());
    };
    show(m_currentError, m_current, m_errors.currentPassword);
    show(m_newError, m_new, m_errors.password);
    show(m_confirmError, m_confirm, m_errors.passwordConfirmation);
    // Text is not trimmed, so blanks count as typed. The current password counts only when its
    // input is shown; otherwise a hidden empty input would keep Save disabled for good.
    const bool missing = (withPassword && m_current->text().isEmpty()) || m_new->text().isEmpty() || m_confirm->text().isEmpty();
    m_save->setEnabled(!missing);
    m_save->setLoading(m_saving);
    // One label serves success and failure: m_saved picks the colour, and the text alone decides
    // whether it shows, so savePassword() sets both before it calls this method.
    m_message->setColorRole(m_saved ? Theme::Role::positiveGreen : Theme::Role::negativeRed);
    m_message->setVisible(!m_message->text().isEmpty());
}

void SecuritySectionView::startSave()
{
    QCoro::connect(savePassword(), this, [] {});
}

QCoro::Task<void> SecuritySectionView::savePassword()
{
    // Further submits during a save are dropped, so m_saving has to stay true until the whole run
    // is over, the user refresh included.
    if (m_saving)
        co_return;
    // Read once and kept: the auth state may change during the request, while the success text has
    // to match what was sent.
    const bool withPassword = hasPassword();
    if ((withPassword && m_current->text().isEmpty()) || m_new->text().isEmpty() || m_confirm->text().isEmpty())
        co_return;
    // The view can be destroyed while the coroutine is suspended. After each co_await, self is
    // checked before a member is touched.
    QPointer<SecuritySectionView> self(this);
    m_saving = true;
    m_errors = {};
    m_saved = false;
    m_message->clear();
    renderPasswordForm();

    // Failures are carried out of the handlers so that success and failure both pass the self
    // check before anything is shown. APIError is kept whole because its kind and messages choose
    // the outcome; of another exception only the text is kept.
    std::optional<APIError> apiFailure;
    std::optional<QString> otherFailure;
    try {
        QCoro::Task<void> changing =
            m_model->changePassword(withPassword ? m_current->text() : QString(), m_new->text(), m_confirm->text());
        co_await std::move(changing);
    } catch (const APIError &e) {
        apiFailure = e;
    } catch (const std::exception &e) {
        otherFailure = QString::fromLocal8Bit(e.what());
    }
    if (!self)
        co_return;
    const auto emptyInputs = [this] {
        m_current->setText(QString());
        m_new->setText(QString());
        m_confirm->setText(QString());
    };
    if (!apiFailure && !otherFailure) {
        emptyInputs();
        m_saved = true;
        if (withPassword) {
            m_message->setText(QStringLiteral("Password updated."));
        } else {
            m_message->setText(QStringLiteral("Password set. You can now also sign in with your email."));
            // Drawn before the refresh, so the user sees the result without waiting for it.
            // m_saving is still true here, so Save keeps its loading look.
            renderPasswordForm();
            QCoro::Task<void> refreshing = m_auth.refreshUser();
            co_await std::move(refreshing);
            if (!self)
                co_return;
        }
    } else if (apiFailure && apiFailure->kind() == APIError::Kind::validation) {
        m_errors = passwordFieldErrors(apiFailure->messages());
        // The general line is a fallback for a failure none of whose messages belongs to an input;
        // with a field message it stays empty and hidden.
        if (m_errors.isEmpty())
            m_message->setText(apiFailure->message().value_or(QStringLiteral("Some fields need attention.")));
        // A validation failure empties the inputs as success does, so the passwords are typed
        // again; the branch below leaves them filled for another try with Save.
        emptyInputs();
    } else {
        m_message->setText(apiFailure ? apiFailure->errorDescription() : *otherFailure);
    }
    // Cleared before the redraw, otherwise Save would stay in its loading look. The signal comes
    // last, after success and handled failure alike, but not for a submit that was turned away at
    // the top.
    m_saving = false;
    renderPasswordForm();
    emit passwordSaveFinished();
}

void SecuritySectionView::renderTwoFactor()
{
    const auto &security = m_model->security();
    m_unavailable->setVisible(!security);
    m_twoFactorRow->setVisible(security.has_value());
    if (!security)
        return;
    const SecurityResponse::TwoFactor &tf = security->twoFactor;
    const bool enabled = tf.enabled;
    // The flags are ranked enabled, then pending, then available, so at most one holds: enabled
    // and pendingConfirmation both true shows just "Enabled" with its three buttons. With none
    // true the invitation text stays, but no button.
    const bool pending = !enabled && tf.pendingConfirmation;
    const bool available = !enabled && !pending && tf.available;
    m_statusSymbol->setVisible(enabled);
    if (enabled) {
        m_status->setText(QStringLiteral("Enabled"));
        m_status->setColorRole(Theme::Role::positiveGreen);
    } else if (pending) {
        m_status->setText(QStringLiteral("Setup incomplete - continue or disable to cancel"));
        m_status->setColorRole(Theme::Role::warningAmber);
    } else {
        m_status->setText(QStringLiteral("Add a second step when signing in"));
        m_status->setColorRole(Theme::Role::textSecondary);
    }
    m_codes->setVisible(enabled);
    m_regenerate->setVisible(enabled);
    m_disable->setVisible(enabled);
    m_continueSetup->setVisible(pending);
    m_cancelSetup->setVisible(pending);
    m_enable->setVisible(available);
}

void SecuritySectionView::renderPasskeys()
{
    // The rows hold nothing of the user's; they are made again when the list changes.
    auto *rows = static_cast<QVBoxLayout *>(m_passkeyRows->layout());
    // Old rows have to go before the loop appends, or each change would list the passkeys twice.
    kit::retireAll(rows);
    const auto &security = m_model->security();
    const QList<SecurityResponse::PasskeyInfo> passkeys = security ? security->passkeys : QList<SecurityResponse::PasskeyInfo>();
    m_passkeyRows->setVisible(!passkeys.isEmpty());
    // Taken once, so all rows are measured from the same instant.
    const QDateTime now = m_now();
    for (const SecurityResponse::PasskeyInfo &passkey : passkeys) {
        auto *row = new QWidget(m_passkeyRows);
        row->setObjectName(QStringLiteral("passkey"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        h->addWidget(new SymbolView(QStringLiteral("key.horizontal.fill"), 14, Theme::Role::textSecondary, 1.0, row));
        auto *name = label(passkey.name, 13, 500, Theme::Role::textPrimary, row);
        name->setObjectName(QStringLiteral("name"));
        h->addWidget(name);
        if (passkey.authenticator) {
            auto *authenticator = label(*passkey.authenticator, 12.5, 400, Theme::Role::textSecondary, row);
            authenticator->setObjectName(QStringLiteral("authenticator"));
            h->addWidget(authenticator);
        }
        h->addStretch(1);
        // Last use wins over creation, and a passkey with neither gets no date label. A timestamp
        // that does not parse is shown as received, after the prefix.
        QString date;
        if (passkey.lastUsedAt)
            date = QStringLiteral("Last used ") + passkeydates::display(*passkey.lastUsedAt, now);
        else if (passkey.createdAt)
            date = QStringLiteral("Added ") + passkeydates::display(*passkey.createdAt, now);
        if (!date.isEmpty()) {
            auto *when = label(date, 12, 400, Theme::Role::textTertiary, row);
            when->setObjectName(QStringLiteral("date"));
            h->addWidget(when);
        }
        rows->addWidget(row);
    }
}

QStringList SecuritySectionView::passkeyTexts() const
{
    // Reads the texts back through the object names set in renderPasskeys(), so the names must
    // match. A row gives one string, such as "Laptop | Added 2 days ago"; a label that was not
    // made leaves no empty part.
    QStringList out;
    for (QWidget *row : m_passkeyRows->findChildren<QWidget *>(QStringLiteral("passkey"), Qt::FindDirectChildrenOnly)) {
        QStringList parts;
        for (const char *name : {"name", "authenticator", "date"})
            if (auto *l = row->findChild<QLabel *>(QLatin1String(name)))
                parts << l->text();
        out << parts.join(QStringLiteral(" | "));
    }
    return out;
}

void SecuritySectionView::openEnrollment()
{
    if (m_enrollment)
        return;
    m_enrollment = new TwoFactorEnrollmentSheet(*m_model, hasPassword(), this);
    m_enrollment->open();
}

void SecuritySectionView::openPrompt(PasswordAction action)
{
    if (m_prompt)
        return;
    QPointer<SecuritySectionView> self(this);
    // The callback goes through the QPointer since it may be called after the view is gone. It
    // opens the codes sheet only when codes are handed over.
    m_prompt = new PasswordPromptSheet(action, *m_model, hasPassword(),
                                       [self](std::optional<QStringList> codes) {
                                           if (self && codes)
                                               self->showCodes(*codes);
                                       },
                                       this);
    m_prompt->open();
}

void SecuritySectionView::showCodes(const QStringList &codes)
{
    // New codes replace a sheet still held, so that old and new codes are not on screen together.
    if (m_codesSheet)
        m_codesSheet->close();
    m_codesSheet = new RecoveryCodesSheet(codes, QStringLiteral("Recovery codes"), this);
    m_codesSheet->open();
}

#include "moc_SecuritySectionView.cpp"
