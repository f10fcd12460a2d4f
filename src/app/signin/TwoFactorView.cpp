/*
 * Shows the second sign-in step and passes the entered code to the auth store. Each mode gets its
 * own code field, made by buildCodeField and put in a fixed slot of the column; typing and store
 * changes both lead to render, which sets the texts, the error and the button states afresh. The
 * Verify button and submitting the field both end in verify, and Back goes through the store,
 * which holds the state of the sign-in.
 */
#include "app/signin/TwoFactorView.h"

#include "app/signin/SignInLogic.h"
#include "app/signin/SignInWidgets.h"
#include "service/AuthStore.h"
#include "ui/controls/Retire.h"
#include "ui/lux/LuxButton.h"
#include "ui/lux/LuxField.h"
#include "ui/lux/LuxFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

TwoFactorView::TwoFactorView(AuthStore &auth, QWidget *parent) : QWidget(parent), m_auth(auth)
{
    auto *page = new signin::SignInPage(336, false, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);
    QVBoxLayout *col = page->column();
    QWidget *host = page->columnWidget();

    signin::addSpaced(col, new LuxBrandMark(36, false, host), 0, Qt::AlignHCenter);
    signin::addSpaced(col,
                      signin::plainLabel(QStringLiteral("Two-factor authentication"), 22, 600, signin::primaryText(), host, -0.6),
                      18, Qt::AlignHCenter);
    m_instruction = signin::wrappingLabel(QString(), 13, signin::secondaryText(), Qt::AlignHCenter, host);
    m_instruction->setTextInteractionFlags(Qt::NoTextInteraction);
    signin::addSpaced(col, m_instruction, 6);
    col->addSpacing(24);

    // A layout of its own keeps the field's place between instruction and error, so a replaced
    // field lands there and not at the end of the column.
    m_fieldSlot = new QVBoxLayout;
    m_fieldSlot->setContentsMargins(0, 0, 0, 0);
    col->addLayout(m_fieldSlot);

    m_errorBox = new QWidget(host);
    auto *errorLayout = new QVBoxLayout(m_errorBox);
    // The 10 above the message lie inside the box, so they disappear with it when there is no
    // error.
    errorLayout->setContentsMargins(0, 10, 0, 0);
    m_error = signin::wrappingLabel(QString(), 12.5, signin::errorText(), Qt::AlignHCenter, m_errorBox);
    errorLayout->addWidget(m_error);
    col->addWidget(m_errorBox);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    m_back = new LuxButton(QStringLiteral("Back"), LuxButtonVariant::secondary, LuxButtonSize::regular, host);
    m_verify = new LuxButton(QStringLiteral("Verify"), LuxButtonVariant::primary, LuxButtonSize::regular, host);
    row->addWidget(m_back);
    row->addStretch(1);
    row->addWidget(m_verify);
    col->addSpacing(20);
    col->addLayout(row);

    m_switch = new LuxButton(QString(), LuxButtonVariant::ghost, LuxButtonSize::small, host);
    signin::addSpaced(col, m_switch, 12, Qt::AlignHCenter);

    connect(m_back, &QAbstractButton::clicked, this, [this] { m_auth.cancelTwoFactor(); });
    connect(m_verify, &QAbstractButton::clicked, this, &TwoFactorView::verify);
    connect(m_switch, &QAbstractButton::clicked, this, &TwoFactorView::switchMode);
    connect(&m_auth, &AuthStore::changed, this, &TwoFactorView::render);
    // The field has to exist before render, which reads its text.
    buildCodeField();
    render();
}

void TwoFactorView::buildCodeField()
{
    // A new field for each mode, so that it takes the focus again.
    kit::retire(m_code);
    const signin::TwoFactorTexts texts = signin::twoFactorTexts(m_useRecovery);
    // The error box's parent is the column's host widget, so the error box must be made before the
    // first call.
    m_code = new LuxCodeField(texts.fieldLabel, texts.wide, true, m_errorBox->parentWidget());
    // Both forms take the column's width, as the sign-in fields do, their text centred inside.
    m_fieldSlot->addWidget(m_code);
    connect(m_code, &LuxCodeField::textChanged, this, &TwoFactorView::render);
    connect(m_code, &LuxCodeField::submitted, this, &TwoFactorView::verify);
    // A widget created under a parent already on screen starts hidden, so a mode switch shows it
    // at once. During construction the view is not visible yet, and the field appears along with
    // it.
    if (isVisible())
        m_code->show();
}

void TwoFactorView::switchMode()
{
    m_useRecovery = !m_useRecovery;
    buildCodeField();
    // Comes after the new field is in place, so that Verify is judged by the new field's text and
    // not by the old one's.
    render();
}

void TwoFactorView::render()
{
    const signin::TwoFactorTexts texts = signin::twoFactorTexts(m_useRecovery);
    m_instruction->setText(texts.instruction);
    m_switch->setTitle(texts.switchText);
    m_error->setText(m_auth.errorText());
    m_errorBox->setVisible(m_auth.errorMessage().has_value());
    m_verify->setLoading(m_auth.isSubmitting());
    m_verify->setEnabled(signin::canVerify(m_code->text()));
}

void TwoFactorView::verify()
{
    const QString code = m_code->text();
    // Submitting from the field comes here whether or not the button is enabled, so the conditions
    // are checked again.
    if (!signin::canVerify(code) || m_auth.isSubmitting())
        return;
    // The store's login takes the authenticator code first and the recovery code second; exactly
    // one of them is filled.
    if (m_useRecovery)
        QCoro::connect(m_auth.login(std::nullopt, code), this, [] {});
    else
        QCoro::connect(m_auth.login(code, std::nullopt), this, [] {});
}

#include "moc_TwoFactorView.cpp"
