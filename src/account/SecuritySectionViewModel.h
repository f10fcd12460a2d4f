#pragma once
// The security section's model: the account's two-factor state and passkeys (GET
// "settings/security", with the saved copy "security" for offline starts) and the password and
// two-factor operations. One per section; nothing is shared or reset. Loads never fail; every
// write returns its result or throws APIError, and the caller shows the outcome.
#include "account/SecurityRecords.h"

#include <QObject>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

class APIClient;
enum class HTTPMethod;

class SecuritySectionViewModel : public QObject {
    Q_OBJECT
public:
    // Body of the operations guarded by the current password; absent leaves the key out.
    struct PasswordBody {
        std::optional<QString> currentPassword;
        static auto jsonFields() { return std::make_tuple(json::field("currentPassword", &PasswordBody::currentPassword)); }
    };
    struct CodeBody {
        QString code;
        static auto jsonFields() { return std::make_tuple(json::field("code", &CodeBody::code)); }
    };
    struct PasswordChangeBody {
        std::optional<QString> currentPassword;
        QString password;
        QString passwordConfirmation;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("currentPassword", &PasswordChangeBody::currentPassword),
                                   json::field("password", &PasswordChangeBody::password),
                                   json::field("passwordConfirmation", &PasswordChangeBody::passwordConfirmation));
        }
    };
    struct EnrollmentResponse {
        bool operator==(const EnrollmentResponse &) const = default;
        QString secret;
        QString otpauthUrl;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("secret", &EnrollmentResponse::secret), json::field("otpauthUrl", &EnrollmentResponse::otpauthUrl));
        }
    };
    struct CodesResponse {
        bool operator==(const CodesResponse &) const = default;
        QStringList recoveryCodes;
        static auto jsonFields() { return std::make_tuple(json::field("recoveryCodes", &CodesResponse::recoveryCodes)); }
    };
    // What a started enrolment hands the sheet: the setup key and the address the QR code carries.
    struct EnrollmentStart {
        QString secret;
        QString otpauthUrl;
        bool operator==(const EnrollmentStart &) const = default;
    };

    explicit SecuritySectionViewModel(APIClient &api, QObject *parent = nullptr);

    const std::optional<SecurityResponse> &security() const { return m_security; }

    // The saved copy first (only while nothing is held), then the server's answer, which is
    // published and saved. Failures are dropped.
    QCoro::Task<void> load();
    QCoro::Task<EnrollmentStart> startTwoFactor(QString currentPassword);
    // Reloads the status before it returns the codes.
    QCoro::Task<QStringList> confirmTwoFactor(QString code);
    // Withdraws a pending enrolment or turns two-factor off; reloads the status before it returns.
    QCoro::Task<void> disableTwoFactor(QString currentPassword);
    QCoro::Task<QStringList> recoveryCodes(QString currentPassword, bool regenerate);
    QCoro::Task<void> changePassword(QString currentPassword, QString password, QString confirmation);

    static constexpr const char *cacheKey = "security";

signals:
    void securityChanged();

private:
    // Sends a write and returns the answer's bytes (throws APIError).
    QCoro::Task<QByteArray> write(QString path, HTTPMethod method, QByteArray body);
    QCoro::Task<void> reloadQuietly();

    APIClient &m_api;
    std::optional<SecurityResponse> m_security;
};
