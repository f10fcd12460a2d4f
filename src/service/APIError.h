#pragma once
// The one error type of the backend client. Every failed request throws an APIError; screens
// show errorDescription() and branch on kind() (unauthorized signs out, offline shows the saved
// copy, validation fills per-field texts).
#include <QMap>
#include <QNetworkReply>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <string>

class APIError : public std::exception {
public:
    enum class Kind {
        validation,         // 422: messages per field (keys exactly as the backend sent them) and a message
        notFound,           // 404: optional message
        rateLimited,        // 429: optional retry-after seconds
        server,             // any other failure status; 0 for a bad URL or an answer that is not HTTP
        decoding,           // an answer that didn't decode into the expected model
        transport,          // a transport failure that isn't offline-type, including a cancelled request
        offline,            // no usable network connection
        unauthorized,       // 401
        twoFactorRequired,  // a sign-in needs a two-factor code (never raised by the client)
    };

    static APIError validation(QMap<QString, QStringList> messages, std::optional<QString> message = std::nullopt);
    static APIError notFound(std::optional<QString> message = std::nullopt);
    static APIError rateLimited(std::optional<qint64> retryAfter = std::nullopt);
    static APIError server(int status, std::optional<QString> message = std::nullopt);
    static APIError decoding(QString decoderError);
    static APIError transport(QNetworkReply::NetworkError error, QString description);
    static APIError offline();
    // The session token couldn't be read from the keyring (locked, prompt dismissed, no answer):
    // a transport failure with a message of its own. The session itself stays.
    static APIError keychainUnavailable();
    static APIError unauthorized();
    static APIError twoFactorRequired();

    Kind kind() const { return m_kind; }
    // The text shown to the user; never empty-handed (a present message is used even when empty).
    QString errorDescription() const;
    const char *what() const noexcept override { return m_what.c_str(); }

    const QMap<QString, QStringList> &messages() const { return m_messages; }  // validation
    const std::optional<QString> &message() const { return m_message; }         // validation, notFound, server
    std::optional<qint64> retryAfter() const { return m_retryAfter; }             // rateLimited
    int status() const { return m_status; }                                       // server
    QString decodingError() const { return m_detail; }                            // decoding
    QNetworkReply::NetworkError networkError() const { return m_networkError; }   // transport
    QString transportDescription() const { return m_detail; }                     // transport

    // A cancelled request: transport carrying the cancelled-operation error.
    bool isCancellation() const;

private:
    explicit APIError(Kind kind);
    void finish();

    Kind m_kind;
    QMap<QString, QStringList> m_messages;
    std::optional<QString> m_message;
    std::optional<qint64> m_retryAfter;
    int m_status = 0;
    QString m_detail;
    QNetworkReply::NetworkError m_networkError = QNetworkReply::NoError;
    std::string m_what;
};
