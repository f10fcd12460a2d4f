/*
 * Runs one password-reset request at a time and turns its outcome into text to show.
 * ForgotPasswordModel::send moves the model into the sending state and hands over to the static
 * coroutine run, which posts the address and stores a confirmation or an error. Listeners learn of
 * each step through changed() and read the new state from the getters.
 */
#include "app/signin/ForgotPassword.h"

#include "service/APIError.h"

namespace ForgotPassword {

QString confirmationText(const Response &response)
{
    const QString trimmed = response.message.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? QString::fromUtf8(defaultConfirmation) : trimmed;
}

QString errorText(const std::exception &error)
{
    if (const auto *api = dynamic_cast<const APIError *>(&error)) {
        // A validation failure is told by the most specific text at hand: the first message listed
        // for "email", then the general message, then a fixed sentence.
        if (api->kind() == APIError::Kind::validation) {
            const QStringList list = api->messages().value(QStringLiteral("email"));
            if (!list.isEmpty())
                return list.first();
            if (api->message())
                return *api->message();
            return QStringLiteral("Please enter a valid email address.");
        }
        return api->errorDescription();
    }
    return QString::fromUtf8(error.what());
}

} // namespace ForgotPassword

ForgotPasswordModel::ForgotPasswordModel(QString email, APIClient &client, QObject *parent)
    : QObject(parent), m_client(client), m_email(std::move(email))
{
}

void ForgotPasswordModel::setEmail(const QString &email)
{
    // Setting the same text again keeps the error on show and emits nothing.
    if (email == m_email)
        return;
    m_email = email;
    m_errorText.reset();
    emit changed();
}

bool ForgotPasswordModel::canSend() const
{
    return !m_sending && !m_email.trimmed().isEmpty();
}

QCoro::Task<void> ForgotPasswordModel::send()
{
    // A refused call still returns a task, one that has already finished, so a caller can await
    // the result either way.
    if (!canSend())
        return []() -> QCoro::Task<void> { co_return; }();
    // Set before run is called, because a QCoro task starts executing at once; from here canSend()
    // refuses a second request.
    m_sending = true;
    m_errorText.reset();
    m_status.reset();
    emit changed();
    // The model may be destroyed while the request is suspended, so run gets a guarded pointer and
    // its own copy of the trimmed address rather than using this.
    return run(QPointer<ForgotPasswordModel>(this), &m_client, m_email.trimmed());
}

QCoro::Task<void> ForgotPasswordModel::run(QPointer<ForgotPasswordModel> self, APIClient *client, QString email)
{
    std::optional<QString> status;
    std::optional<QString> error;
    try {
        // The request is made outside the co_await expression (g++ 12 mishandles temporaries there).
        const ForgotPassword::Body body{email};
        QCoro::Task<QByteArray> request = client->post(QStringLiteral("auth/forgot-password"), body);
        const QByteArray bytes = co_await std::move(request);
        status = ForgotPassword::confirmationText(APIClient::decode<ForgotPassword::Response>(bytes));
    } catch (const std::exception &e) {
        error = ForgotPassword::errorText(e);
    }
    // Null when the model went away during the wait; the outcome is then dropped.
    if (!self)
        co_return;
    // Exactly one of the two holds a value here. m_sending is cleared before the signal so that
    // listeners already see canSend() allowing another try.
    self->m_status = status;
    self->m_errorText = error;
    self->m_sending = false;
    emit self->changed();
}

#include "moc_ForgotPassword.cpp"
