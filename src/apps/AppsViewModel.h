#pragma once
// Everything the Apps & lists screen shows and does: the tracked apps (from the saved copy
// "apps_index" first, then the service), the keyword lists, the storefronts, the store search
// and its results, and the count of own apps that can still be imported; loading, searching,
// tracking, importing, removing an app, creating and deleting a list. One long-lived shared
// instance; sign-out resets it. Failures never throw: they become `errorMessage`, `isOffline`
// or a sign-out.
#include "apps/ReverseLookupActions.h"
#include "apps/TrackedAppModels.h"

#include <QObject>
#include <QPointer>
#include <QCoro/QCoroTask>

#include <optional>

class APIClient;
class AuthStore;

class AppsViewModel : public QObject {
    Q_OBJECT
public:
    // The body of POST "apps/import-owned".
    struct ImportBody {
        QString country;
        static auto jsonFields() { return std::make_tuple(json::field("country", &ImportBody::country)); }
    };
    struct ImportResponse {
        std::optional<qint64> imported;
        std::optional<QString> message;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("imported", &ImportResponse::imported),
                                   json::field("message", &ImportResponse::message));
        }
    };
    using TrackResponse = ReverseLookupActions::Response;
    using CreateListBody = ReverseLookupActions::CreateListBody;
    // The answer of POST "keyword-lists" (the keyword lists screen reads it too).
    struct ListEnvelope {
        KeywordListSummary list;
        static auto jsonFields() { return std::make_tuple(json::field("list", &ListEnvelope::list)); }
    };

    AppsViewModel(APIClient &api, AuthStore &auth, QObject *parent = nullptr);
    ~AppsViewModel() override;
    static AppsViewModel &shared();

    const QList<TrackedAppListItem> &apps() const { return m_apps; }
    const QList<KeywordListSummary> &keywordLists() const { return m_keywordLists; }
    const QList<Storefront> &storefronts() const { return m_storefronts; }
    const QString &country() const { return m_country; }
    void setCountry(const QString &country);
    const QString &searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString &query);
    StorePlatform searchPlatform() const { return m_searchPlatform; }
    void setSearchPlatform(StorePlatform platform);
    const QList<CompetitorApp> &searchResults() const { return m_searchResults; }
    StorePlatform resultsPlatform() const { return m_resultsPlatform; }
    qint64 importableCount() const { return m_importableCount; }
    bool isImporting() const { return m_isImporting; }
    bool isLoading() const { return m_isLoading; }
    bool isSearching() const { return m_isSearching; }
    bool isOffline() const { return m_isOffline; }
    const std::optional<QString> &trackingKey() const { return m_trackingKey; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

    // The sum of the apps' keyword counts.
    qint64 totalKeywords() const;
    // The top-10 sum over the apps whose ranks were checked; absent when no app was, 0 without apps.
    std::optional<qint64> totalTop10() const;
    // A search result's key: its store id when present (empty too), else its iTunes id.
    static std::optional<QString> resultKey(const CompetitorApp &result);
    // The result's app in its store (the results' store when it names none); nothing when it
    // has no usable id.
    std::optional<StoreAppRef> storeRef(const CompetitorApp &result) const;
    // The query items of a store search.
    static QueryMap searchQueryItems(const QString &query, const QString &country, StorePlatform platform);

    QCoro::Task<void> load();
    QCoro::Task<void> search();
    // The new tracked app's id; nothing when the result can't be tracked or tracking failed.
    QCoro::Task<std::optional<qint64>> track(CompetitorApp result);
    QCoro::Task<void> importOwned();
    QCoro::Task<void> remove(TrackedAppListItem app);
    QCoro::Task<void> createList(QString name, QString terms, QString country, StorePlatform platform);
    QCoro::Task<void> deleteList(qint64 listId);
    // Empties the user's data (sign-out); the storefront and store choices stay.
    void reset();

    // Replaces the apps with the saved copy (an unreadable copy gives none).
    static QList<TrackedAppListItem> readCachedApps();
    // The same, read and decoded off the main thread.
    static QCoro::Task<QList<TrackedAppListItem>> readCachedAppsAsync();

signals:
    void changed();

private:
    void fail(const std::exception_ptr &error);

    APIClient &m_api;
    AuthStore &m_auth;
    QList<TrackedAppListItem> m_apps;
    QList<KeywordListSummary> m_keywordLists;
    QList<Storefront> m_storefronts;
    QString m_country = QStringLiteral("us");
    QString m_searchQuery;
    StorePlatform m_searchPlatform = StorePlatform::ios;
    QList<CompetitorApp> m_searchResults;
    StorePlatform m_resultsPlatform = StorePlatform::ios;
    qint64 m_importableCount = 0;
    bool m_isImporting = false;
    bool m_isLoading = false;
    // Moved on by reset: a saved copy read before it is not shown.
    quint64 m_resets = 0;
    // Moved on by each load: the answer of an older load that ends later is dropped.
    quint64 m_loads = 0;
    bool m_isSearching = false;
    bool m_isOffline = false;
    std::optional<QString> m_trackingKey;
    std::optional<QString> m_errorMessage;
};

// The banner that offers to import the own apps that aren't tracked yet.
struct OwnedAppsBannerText {
    QString title;
    QString subtitle;
};
OwnedAppsBannerText ownedAppsBannerText(qint64 count, bool hasAdminKey);
