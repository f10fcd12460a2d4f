#pragma once
// The user's keyword lists for the Lists screen and its new-list sheet: the saved copy first, then
// the backend's index of lists with the storefronts offered for new lists; creating and deleting
// a list. One instance per Lists screen.
//
// Loads show the saved copy and an offline flag when the network is gone, and sign out on an
// expired session; every other failure (and every failure of create and delete) becomes
// `errorMessage`, which stays until the next operation of the same kind succeeds.
#include "apps/AppsViewModel.h"
#include "keywords/lists/KeywordListModels.h"
#include "keywords/lists/ListErrors.h"

#include <QObject>
#include <QCoro/QCoroTask>

#include <optional>

class APIClient;
class AuthStore;

class KeywordListsViewModel : public QObject {
    Q_OBJECT
public:
    // The request body of POST "keyword-lists" and its answer, as the Apps screen sends and reads
    // them.
    using Body = AppsViewModel::CreateListBody;
    using ListEnvelope = AppsViewModel::ListEnvelope;

    static constexpr const char *cacheKey = "keyword_lists";

    KeywordListsViewModel(APIClient &api, AuthStore &auth, QObject *parent = nullptr);

    const QList<KeywordListSummary> &lists() const { return m_lists; }
    const QList<Storefront> &storefronts() const { return m_storefronts; }
    bool isOffline() const { return m_status.isOffline(); }
    const std::optional<QString> &errorMessage() const { return m_status.errorMessage(); }

    QCoro::Task<void> load();
    // Creates a list from the values exactly as passed, then reloads. True when the backend
    // created it.
    QCoro::Task<bool> create(QString name, QString terms, QString country, StorePlatform platform);
    // Deletes a list and drops it from `lists`. True when the backend deleted it.
    QCoro::Task<bool> deleteList(qint64 id);

signals:
    // Any observable field changed.
    void changed();

private:
    void apply(const KeywordListsResponse &response);

    APIClient &m_api;
    AuthStore &m_auth;
    QList<KeywordListSummary> m_lists;
    QList<Storefront> m_storefronts;
    listerrors::Status m_status;
};
