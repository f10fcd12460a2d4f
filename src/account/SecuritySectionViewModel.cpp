/*
 * Reads and changes the account's security settings over the API. Each operation encodes a small
 * body, sends it through write() and decodes the answer; a failed request or an unreadable answer
 * leaves the coroutine as an exception, except in load(), which keeps the last state. Confirming
 * and disabling two-factor also run load() again, so the published state follows the server before
 * the caller resumes. The model may be destroyed while a request runs, so code that uses members
 * after a co_await first checks a QPointer.
 */
#include "account/SecuritySectionViewModel.h"

#include "service/APIClient.h"
#include "service/APIError.h"
#include "service/ResponseCache.h"

#include <QPointer>

namespace {
// Maps an empty field to an absent one, so an account without a password sends no
// "currentPassword" key at all, not an empty string. Only "" counts as empty: a single space is
// sent as typed.
std::optional<QString> absentWhenEmpty(const QString &password)
{
    return password.isEmpty() ? std::nullopt : std::optional<QString>(password);
}

// An answer that carries no content: empty is fine, anything else must be well-formed JSON.
void acceptEmptyAnswer(const QByteArray &answer)
{
    // The decoded value is discarded; the call is made for the exception it throws on a malformed
    // body.
    if (!answer.trimmed().isEmpty())
        APIClient::decode<EmptyResponse>(answer);
}
} // namespace

// Keeps a reference to api, which must outlive the model. Nothing is fetched until load() is
// called.
SecuritySectionViewModel::SecuritySectionViewModel(APIClient &api, QObject *parent) : QObject(parent), m_api(api) {}

QCoro::Task<void> SecuritySectionViewModel::load()
{
    QPointer<SecuritySectionViewModel> self(this);
    // A first load can therefore emit securityChanged() twice, once for the saved copy and once
    // for the server's answer.
    if (!m_security) {
        if (auto saved = readCachedResponse<SecurityResponse>(QLatin1String(cacheKey))) {
            m_security = std::move(saved);
            emit securityChanged();
        }
    }
    // Declared outside the try block so that saving and emitting happen after it; an exception
    // from a slot is then not mistaken for a failed request.
    std::optional<SecurityResponse> answer;
    try {
        QCoro::Task<QByteArray> request = m_api.request(QStringLiteral("settings/security"));
        const QByteArray body = co_await std::move(request);
        answer = APIClient::decode<SecurityResponse>(body);
    } catch (const std::exception &) {
        // Offline, signed out, refused or unreadable: what is shown stays.
    }
    // The model may have been deleted during the wait, so self is tested before any member is
    // touched.
    if (!self || !answer)
        co_return;
    m_security = std::move(answer);
    saveCachedResponse(*m_security, QLatin1String(cacheKey));
    emit securityChanged();
}

QCoro::Task<void> SecuritySectionViewModel::reloadQuietly()
{
    QCoro::Task<void> loading = load();
    co_await std::move(loading);
}

// Takes path and body by value because they must live in the coroutine's frame, not in a caller's
// temporary.
QCoro::Task<QByteArray> SecuritySectionViewModel::write(QString path, HTTPMethod method, QByteArray body)
{
    QCoro::Task<QByteArray> request = m_api.request(std::move(path), method, {}, std::move(body));
    co_return co_await std::move(request);
}

// Leaves m_security as it was, and touches no member after the wait, so it needs no QPointer.
QCoro::Task<SecuritySectionViewModel::EnrollmentStart> SecuritySectionViewModel::startTwoFactor(QString currentPassword)
{
    const QByteArray body = json::encode(PasswordBody{absentWhenEmpty(currentPassword)}, json::Keys::wire);
    QCoro::Task<QByteArray> sending = write(QStringLiteral("settings/two-factor"), HTTPMethod::post, body);
    const QByteArray answer = co_await std::move(sending);
    const auto enrolment = APIClient::decode<EnrollmentResponse>(answer);
    co_return EnrollmentStart{enrolment.secret, enrolment.otpauthUrl};
}

QCoro::Task<QStringList> SecuritySectionViewModel::confirmTwoFactor(QString code)
{
    QPointer<SecuritySectionViewModel> self(this);
    const QByteArray body = json::encode(CodeBody{code}, json::Keys::wire);
    QCoro::Task<QByteArray> sending = write(QStringLiteral("settings/two-factor/confirm"), HTTPMethod::post, body);
    const QByteArray answer = co_await std::move(sending);
    // Decoded before the reload: the codes are already held in the frame, so a failed reload or a
    // deleted model does not lose them.
    const QStringList codes = APIClient::decode<CodesResponse>(answer).recoveryCodes;
    if (self) {
        QCoro::Task<void> reloading = reloadQuietly();
        co_await std::move(reloading);
    }
    co_return codes;
}

QCoro::Task<void> SecuritySectionViewModel::disableTwoFactor(QString currentPassword)
{
    QPointer<SecuritySectionViewModel> self(this);
    const QByteArray body = json::encode(PasswordBody{absentWhenEmpty(currentPassword)}, json::Keys::wire);
    QCoro::Task<QByteArray> sending = write(QStringLiteral("settings/two-factor"), HTTPMethod::delete_, body);
    const QByteArray answer = co_await std::move(sending);
    // Throws on a malformed answer, in which case the reload below is skipped.
    acceptEmptyAnswer(answer);
    if (self) {
        QCoro::Task<void> reloading = reloadQuietly();
        co_await std::move(reloading);
    }
}

QCoro::Task<QStringList> SecuritySectionViewModel::recoveryCodes(QString currentPassword, bool regenerate)
{
    const QByteArray body = json::encode(PasswordBody{absentWhenEmpty(currentPassword)}, json::Keys::wire);
    const QString path = regenerate ? QStringLiteral("settings/two-factor/recovery-codes/regenerate")
                                    : QStringLiteral("settings/two-factor/recovery-codes");
    QCoro::Task<QByteArray> sending = write(path, HTTPMethod::post, body);
    const QByteArray answer = co_await std::move(sending);
    co_return APIClient::decode<CodesResponse>(answer).recoveryCodes;
}

// An empty current password is left out of the body, while the new password and its confirmation
// are sent as given.
QCoro::Task<void> SecuritySectionViewModel::changePassword(QString currentPassword, QString password, QString confirmation)
{
    const QByteArray body = json::encode(PasswordChangeBody{absentWhenEmpty(currentPassword), password, confirmation}, json::Keys::wire);
    QCoro::Task<QByteArray> sending = write(QStringLiteral("settings/password"), HTTPMethod::put, body);
    const QByteArray answer = co_await std::move(sending);
    acceptEmptyAnswer(answer);
}

#include "moc_SecuritySectionViewModel.cpp"
