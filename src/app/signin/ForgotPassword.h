#pragma once
// The password-reset request of the forgot-password sheet: POST "auth/forgot-password" with the
// typed address, then the server's confirmation or the reason it failed.
#include "service/APIClient.h"
#include "service/Json.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include <QCoro/QCoroTask>

namespace ForgotPassword {

struct Body {
    QString email;
    static auto jsonFields() { return std::make_tuple(json::field("email", &Body::email)); }
};

struct Response {
    bool operator==(const Response &) const = default;
    std::optional<QString> message;
    static auto jsonFields() { return std::make_tuple(json::field("message", &Response::message)); }
};

inline constexpr const char *defaultConfirmation =
    "If an account exists for that email, a password reset link is on its way.";

// The confirmation shown for an answer: its message trimmed, or the default text when that
// leaves nothing.
QString confirmationText(const Response &response);
// The text shown for a failed request.
QString errorText(const std::exception &error);

} // namespace ForgotPassword

// State of the forgot-password sheet. Lives as long as the sheet; a request still running when
// the sheet closes finishes unseen.
class ForgotPasswordModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(bool isSending READ isSending NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
public:
    explicit ForgotPasswordModel(QString email, APIClient &client = APIClient::shared(), QObject *parent = nullptr);

    QString email() const { return m_email; }
    // A changed address removes the last error; the confirmation stays.
    void setEmail(const QString &email);
    bool isSending() const { return m_sending; }
    const std::optional<QString> &status() const { return m_status; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    // Not sending, and the address trimmed is not empty.
    bool canSend() const;

    // The send action of the button and of Return; nothing unless canSend(). The returned task
    // may be ignored (the request runs on) or awaited (tests).
    QCoro::Task<void> send();

signals:
    void changed();

private:
    static QCoro::Task<void> run(QPointer<ForgotPasswordModel> self, APIClient *client, QString email);

    APIClient &m_client;
    QString m_email;
    bool m_sending = false;
    std::optional<QString> m_status;
    std::optional<QString> m_errorText;
};
