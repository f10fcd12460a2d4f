/*
 * Builds the error values of the backend client and words each one for the user. A factory picks
 * the kind, fills the fields that kind reads and calls finish() last, which stores the finished
 * sentence for what(). The remaining fields keep their defaults, so callers look at kind() before
 * reading them.
 */
#include "service/APIError.h"

APIError::APIError(Kind kind) : m_kind(kind) {}

// what() hands out a pointer into m_what, so the text has to live in the object. Run before the
// fields are set, it would store the wrong sentence: server(503) would read "Server error (0).".
void APIError::finish()
{
    m_what = errorDescription().toStdString();
}

APIError APIError::validation(QMap<QString, QStringList> messages, std::optional<QString> message)
{
    APIError e(Kind::validation);
    e.m_messages = std::move(messages);
    e.m_message = std::move(message);
    e.finish();
    return e;
}

APIError APIError::notFound(std::optional<QString> message)
{
    APIError e(Kind::notFound);
    e.m_message = std::move(message);
    e.finish();
    return e;
}

APIError APIError::rateLimited(std::optional<qint64> retryAfter)
{
    APIError e(Kind::rateLimited);
    e.m_retryAfter = retryAfter;
    e.finish();
    return e;
}

APIError APIError::server(int status, std::optional<QString> message)
{
    APIError e(Kind::server);
    e.m_status = status;
    e.m_message = std::move(message);
    e.finish();
    return e;
}

APIError APIError::decoding(QString decoderError)
{
    APIError e(Kind::decoding);
    e.m_detail = std::move(decoderError);
    e.finish();
    return e;
}

APIError APIError::keychainUnavailable()
{
    // NoError keeps isCancellation() false here, so a keyring failure is not taken for a cancelled
    // request.
    return transport(QNetworkReply::NoError,
                     QStringLiteral("Couldn\u2019t read your session from the keyring. Unlock it and try again."));
}

APIError APIError::transport(QNetworkReply::NetworkError error, QString description)
{
    APIError e(Kind::transport);
    e.m_networkError = error;
    e.m_detail = std::move(description);
    e.finish();
    return e;
}

APIError APIError::offline()
{
    APIError e(Kind::offline);
    e.finish();
    return e;
}

APIError APIError::unauthorized()
{
    APIError e(Kind::unauthorized);
    e.finish();
    return e;
}

APIError APIError::twoFactorRequired()
{
    APIError e(Kind::twoFactorRequired);
    e.finish();
    return e;
}

bool APIError::isCancellation() const
{
    return m_kind == Kind::transport && m_networkError == QNetworkReply::OperationCanceledError;
}

QString APIError::errorDescription() const
{
    switch (m_kind) {
    case Kind::validation:
        if (m_message)
            return *m_message;
        // QMap sorts its keys, so the first field by name speaks for all: {"email": ["Taken"],
        // "name": ["Required"]} gives "Taken". If that first list is empty, later fields are not
        // tried and the general sentence is used.
        if (!m_messages.isEmpty() && !m_messages.cbegin().value().isEmpty())
            return m_messages.cbegin().value().first();
        return QStringLiteral("Some fields need attention.");
    case Kind::notFound:
        return m_message ? *m_message : QStringLiteral("This item no longer exists.");
    case Kind::rateLimited:
        if (m_retryAfter)
            return QStringLiteral("Too many requests. Try again in %1s.").arg(*m_retryAfter);
        return QStringLiteral("Too many requests. Try again shortly.");
    case Kind::server:
        return m_message ? *m_message : QStringLiteral("Server error (%1).").arg(m_status);
    case Kind::decoding:
        return QStringLiteral("Unexpected response from the server.");
    case Kind::transport:
        return m_detail;
    case Kind::offline:
        return QStringLiteral("You\u2019re offline. Showing your saved data.");
    case Kind::unauthorized:
        return QStringLiteral("Your session expired. Please sign in again.");
    case Kind::twoFactorRequired:
        return QStringLiteral("A two-factor code is required.");
    }
    return {};
}
