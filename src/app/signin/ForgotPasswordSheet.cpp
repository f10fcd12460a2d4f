/*
 * Builds the forgot-password dialog and keeps it in step with its model. Typing goes to the
 * model's setEmail, the send button and the field's submitted signal go to send, and each
 * changed() from the model leads to render, which sets the messages and the button again from the
 * model's state. The request's state lives in the model alone, so the widgets are never read back
 * to decide what to show.
 */
#include "app/signin/ForgotPasswordSheet.h"

#include "app/signin/SignInWidgets.h"
#include "platform/Browser.h"
#include "service/APIClient.h"
#include "ui/lux/LuxButton.h"
#include "ui/lux/LuxField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace {
// A wrapping label with `above` points of space before it, in its own box so that it can be
// hidden together with that space.
QWidget *spacedLabel(QLabel *label, int above, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, above, 0, 0);
    // The layout makes box the label's parent, so a label created without one, as both message
    // labels below are, is owned from here on.
    layout->addWidget(label);
    return box;
}
} // namespace

// The model is a child of the dialog and is deleted with it. The client is kept by reference and
// has to outlive the dialog.
ForgotPasswordSheet::ForgotPasswordSheet(const QString &email, APIClient &client, QWidget *parent)
    : QDialog(parent), m_model(new ForgotPasswordModel(email, client, this)), m_client(client)
{
    setWindowTitle(QStringLiteral("Forgot password"));
    setModal(true);
    setFixedWidth(400);
    QPalette pal = palette();
    // The same colour is filled in by paintEvent; change both together.
    pal.setColor(QPalette::Window, QColor::fromRgbF(0.075f, 0.075f, 0.082f));
    setPalette(pal);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(28, 28, 28, 28);
    // Gaps are added one by one, and those above the two messages sit inside their boxes. With a
    // general spacing, the layout would no longer match these figures.
    col->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(signin::plainLabel(QStringLiteral("Forgot password"), 18, 600, signin::primaryText(), this, -0.4));
    header->addStretch(1);
    m_close = new LuxButton(QStringLiteral("Close"), LuxButtonVariant::ghost, LuxButtonSize::small, this);
    header->addWidget(m_close);
    col->addLayout(header);

    auto *intro = signin::wrappingLabel(QStringLiteral("Enter your email to receive a password reset link"), 13,
                                        signin::secondaryText(), Qt::AlignLeft, this);
    intro->setTextInteractionFlags(Qt::NoTextInteraction);
    col->addSpacing(6);
    col->addWidget(intro);
    col->addSpacing(22);

    m_email = new LuxField(QStringLiteral("Email address"), false, this);
    // Filled before textChanged is connected; the model already got the same address in its
    // constructor.
    m_email->setText(email);
    m_email->setContentType(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    // The dialog's width less the left and right margins of 28: 400 - 56 = 344. It has to follow
    // if either changes.
    m_email->setFixedWidth(400 - 56);
    col->addWidget(m_email);

    m_status = signin::wrappingLabel(QString(), 12.5, signin::successText(), Qt::AlignLeft);
    m_statusBox = spacedLabel(m_status, 10, this);
    col->addWidget(m_statusBox);
    m_error = signin::wrappingLabel(QString(), 12.5, signin::errorText(), Qt::AlignLeft);
    m_errorBox = spacedLabel(m_error, 10, this);
    col->addWidget(m_errorBox);

    m_send = new LuxButton(QStringLiteral("Email password reset link"), LuxButtonVariant::primary, LuxButtonSize::large, this);
    m_send->setFullWidth(true);
    col->addSpacing(16);
    col->addWidget(m_send);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(2);
    footer->addWidget(signin::plainLabel(QStringLiteral("Or, return to"), 12.5, 400, signin::tertiaryText(), this));
    m_logIn = new LuxButton(QStringLiteral("log in"), LuxButtonVariant::ghost, LuxButtonSize::small, this);
    footer->addWidget(m_logIn);
    footer->addStretch(1);
    m_web = new LuxButton(QStringLiteral("Reset on the web"), LuxButtonVariant::ghost, LuxButtonSize::small, this);
    m_web->setSystemImage(QStringLiteral("safari"));
    footer->addWidget(m_web);
    col->addSpacing(14);
    col->addLayout(footer);

    // This runs one way only: render never writes the address back into the field, so the cursor
    // is not disturbed while typing.
    connect(m_email, &LuxField::textChanged, m_model, &ForgotPasswordModel::setEmail);
    connect(m_email, &LuxField::submitted, this, &ForgotPasswordSheet::send);
    connect(m_send, &QAbstractButton::clicked, this, &ForgotPasswordSheet::send);
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_logIn, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_web, &QAbstractButton::clicked, this,
            [this] { platform::openInBrowser(m_client.websiteURL(QStringLiteral("forgot-password"))); });
    connect(m_model, &ForgotPasswordModel::changed, this, &ForgotPasswordSheet::render);
    // The model has not emitted changed() yet, so this first call is what hides the two empty
    // messages and sets the button for the initial address.
    render();
}

void ForgotPasswordSheet::send()
{
    // Disabling the button does not stop the field's submitted signal, so the condition is checked
    // here as well.
    if (!m_model->canSend())
        return;
    // The request runs on if the sheet closes; its answer is then not shown.
    QCoro::connect(m_model->send(), this, [] {});
}

void ForgotPasswordSheet::render()
{
    const auto &status = m_model->status();
    const auto &error = m_model->errorText();
    // The two messages are set independently. After a failed request only the error shows; editing
    // the address then clears it, while a confirmation would stay until the next request starts.
    m_status->setText(status.value_or(QString()));
    m_statusBox->setVisible(status.has_value());
    m_error->setText(error.value_or(QString()));
    m_errorBox->setVisible(error.has_value());
    m_email->setErrored(error.has_value());
    m_send->setLoading(m_model->isSending());
    // An address of spaces only, such as "   ", is empty once trimmed and leaves the button
    // disabled, as does a running request.
    m_send->setEnabled(m_model->canSend());
    // Comes last, once both boxes are shown or hidden, so that the dialog grows or shrinks with
    // them. The width is fixed, so only the height changes.
    adjustSize();
}

void ForgotPasswordSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgbF(0.075f, 0.075f, 0.082f));
}

#include "moc_ForgotPasswordSheet.cpp"
