#pragma once
// The minimum-version gate: asks the backend for the lowest version allowed to run and
// publishes whether this version is older. While blocked, the root view lays the forced-update
// screen over the whole window; nothing else is disabled.
#include "service/Json.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class APIClient;

class UpdateGateStore : public QObject {
    Q_OBJECT
public:
    // The answer of GET "mac/min-version"; every field optional.
    struct MinVersionResponse {
        std::optional<QString> minVersion;
        std::optional<QString> message;
        std::optional<QString> downloadUrl;  // not used: the download button opens a fixed page
        bool operator==(const MinVersionResponse &) const = default;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("minVersion", &MinVersionResponse::minVersion),
                                   json::field("message", &MinVersionResponse::message),
                                   json::field("downloadUrl", &MinVersionResponse::downloadUrl));
        }
    };

    // `runningVersion`: the version this build reports (currentVersion() unless a test says
    // otherwise).
    explicit UpdateGateStore(APIClient &api, QString runningVersion = currentVersion(), QObject *parent = nullptr);

    static UpdateGateStore &shared();

    bool blocked() const { return m_blocked; }
    const std::optional<QString> &minVersion() const { return m_minVersion; }
    const std::optional<QString> &serverMessage() const { return m_serverMessage; }
    QString runningVersion() const { return m_runningVersion; }

    // Asks for the minimum version and applies the answer; any failure (of the request or of
    // decoding, also "unauthorized") changes nothing. Never throws.
    QCoro::Task<void> check();

    // The running application's version text (the build's version), "0" when there is none.
    static QString currentVersion();
    // The numeric parts of a version: pieces between dots (empty pieces dropped), each trimmed
    // of spaces and tabs and read as a signed decimal integer; anything else counts as 0.
    static QList<qint64> versionParts(const QString &version);
    // True when `running` is older than `minimum`; false without a (non-blank) minimum.
    static bool isOlder(const QString &running, const std::optional<QString> &minimum);

    // The assignments of an answer, in order (public for tests that feed answers directly).
    void apply(const MinVersionResponse &answer);

signals:
    void blockedChanged();
    void minVersionChanged();
    void serverMessageChanged();
    void changed();

private:
    APIClient &m_api;
    QString m_runningVersion;
    bool m_blocked = false;
    std::optional<QString> m_minVersion;
    std::optional<QString> m_serverMessage;
};
