#pragma once
// Sign-in through an outside identity provider: the providers, the records of the provider list
// and the code exchange, the outcome of the web sign-in sheet, and the interface through which
// the application shell runs that sheet (the session store only asks for it).
#include "service/AccountRecords.h"
#include "service/Json.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

enum class SocialProvider { google, apple };

// "google", "apple".
QString socialProviderRawValue(SocialProvider provider);
// The provider of a raw value; nothing for a name that matches no provider.
std::optional<SocialProvider> socialProviderFromRawValue(const QString &raw);
// Every provider in declaration order.
QList<SocialProvider> allSocialProviders();

struct SocialSignIn {
    // How the web sign-in sheet ended.
    class Outcome {
    public:
        enum class Kind { code, failed, cancelled };

        static Outcome code(QString oneTimeCode) { return Outcome(Kind::code, std::move(oneTimeCode)); }
        static Outcome failed(QString message) { return Outcome(Kind::failed, std::move(message)); }
        static Outcome cancelled() { return Outcome(Kind::cancelled, {}); }

        Kind kind() const { return m_kind; }
        // The one-time code of `code`, the message of `failed`, empty for `cancelled`.
        const QString &text() const { return m_text; }
        bool operator==(const Outcome &) const = default;

    private:
        Outcome(Kind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}
        Kind m_kind;
        QString m_text;
    };

    // Answer of GET "auth/providers".
    struct ProvidersResponse {
        bool operator==(const ProvidersResponse &) const = default;
        QList<QString> providers;
        static auto jsonFields() { return std::make_tuple(json::field("providers", &ProvidersResponse::providers)); }
    };

    // Body of POST "auth/social/exchange" (keys code, device_name).
    struct ExchangeBody {
        QString code;
        QString deviceName;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("code", &ExchangeBody::code), json::field("deviceName", &ExchangeBody::deviceName));
        }
    };

    // Its answer.
    struct ExchangeResult {
        bool operator==(const ExchangeResult &) const = default;
        QString token;
        User user;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("token", &ExchangeResult::token), json::field("user", &ExchangeResult::user));
        }
    };

    // The URL scheme the sign-in page calls back: "quenmoor".
    static QString callbackScheme();
};

// Runs the web sign-in sheet on an address and waits until it ends with a callback in `scheme`
// (carrying "code" or "error"), a cancel, or a failure. Never throws. The application shell
// provides the real one; tests provide fakes.
class SocialSheetRunner {
public:
    virtual ~SocialSheetRunner() = default;
    virtual QCoro::Task<SocialSignIn::Outcome> runSheet(QUrl address, QString scheme) = 0;
};
