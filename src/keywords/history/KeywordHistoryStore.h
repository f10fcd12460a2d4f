#pragma once
// The keyword history of one tracked app for its detail page: the cached copy at once, then the
// backend's answer; reads the app's past versions from App Store Connect with the Admin key when the
// backend has none or an old one (once per app by itself, or whenever the user asks); reloads when
// listing versions of the app reach the backend; saves the user's verdict and note on a term.
//
// Answers for an app the store no longer holds are dropped (loads and saved notes alike).
#include "appstoreconnect/ASCClient.h"
#include "keywords/history/KeywordHistoryModels.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class APIClient;
class AuthStore;
class PollClock;
class AdminKeyStore;
class AdminOwnedApps;
class ListingVersionsHub;

class KeywordHistoryStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasLoaded READ hasLoaded NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isReading READ isReading NOTIFY changed)
public:
    // What the store talks to; each defaults to the process's shared instance.
    struct Deps {
        APIClient *api = nullptr;
        AuthStore *auth = nullptr;
        PollClock *clock = nullptr;  // its now() decides staleness
        ListingVersionsHub *hub = nullptr;
        // The Admin key's credentials, or nothing when none is stored.
        std::function<std::optional<AdminKeyCredentials>()> credentials;
        // The App Store ids owned by the key's account; nothing when they cannot be told.
        std::function<QCoro::Task<std::optional<QSet<QString>>>(AdminKeyCredentials)> ownedAdamIds;
        // Reads the app's versions from App Store Connect and hands them to the backend; the number
        // of versions stored. Throws ASCError or APIError.
        std::function<QCoro::Task<qint64>(qint64 appId, QString adamId, AdminKeyCredentials)> uploadVersions;
    };

    static constexpr qint64 staleAfterSeconds = 43200;

    // With the shared instances.
    explicit KeywordHistoryStore(std::optional<KeywordHistory> history = std::nullopt, QObject *parent = nullptr);
    KeywordHistoryStore(std::optional<KeywordHistory> history, Deps deps, QObject *parent = nullptr);
    ~KeywordHistoryStore() override;

    const std::optional<KeywordHistory> &history() const { return m_history; }
    bool hasLoaded() const { return m_hasLoaded; }
    bool isLoading() const { return m_isLoading; }
    bool isReading() const { return m_isReading; }
    const std::optional<QString> &readError() const { return m_readError; }
    std::optional<qint64> appId() const { return m_appId; }
    std::optional<qint64> itunesId() const { return m_itunesId; }
    bool didAutoRead() const { return m_didAutoRead; }
    bool serverHasNone() const { return m_serverHasNone; }

    bool isVisible(bool showWhileLoading) const;
    // Binds the store to an app (a new app starts from its cache) and starts its load and automatic read.
    void configure(qint64 appId, std::optional<qint64> itunesId);

    QCoro::Task<void> load();
    QCoro::Task<void> loadAndAutoRead();
    QCoro::Task<void> autoReadIfNeeded();
    QCoro::Task<void> readFromAppStoreConnect(bool quiet);
    // Throws APIError (or json errors as APIError::decoding) to the caller.
    QCoro::Task<void> saveNote(QString locale, QString term, std::optional<KeywordVerdict> verdict, QString note);

    static QString cacheKey(qint64 appId);
    // Whether the synchronisation time is missing, not a whole-second ISO 8601 instant, or older than 12 hours.
    static bool isStale(const std::optional<QString> &syncedAt, const QDateTime &now);

signals:
    void changed();

private:
    void onListingVersionsUploaded(qint64 appId);
    void startLoad();

    Deps m_deps;
    std::optional<KeywordHistory> m_history;
    bool m_hasLoaded = false;
    bool m_isLoading = false;
    bool m_isReading = false;
    std::optional<QString> m_readError;
    std::optional<qint64> m_appId;
    std::optional<qint64> m_itunesId;
    bool m_didAutoRead = false;
    bool m_serverHasNone = false;
    int m_runningLoads = 0;  // loads of the bound app still running
};
