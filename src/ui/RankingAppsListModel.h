#pragma once
// The state of the list of apps ranking for a keyword in one storefront of one store: the rows,
// the paging offset and flag, loading and the last failure. Pages come from GET
// "keywords/competitors"; the first page from the service replaces the apps the caller handed in,
// later pages append the apps not yet listed.
#include "service/APIClient.h"
#include "service/Json.h"
#include "ui/CompetitorApp.h"
#include "ui/StorePlatform.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

class RankingAppsListModel : public QObject {
    Q_OBJECT
public:
    // The answer of "keywords/competitors".
    struct CompetitorsPage {
        QList<CompetitorApp> competitors;
        std::optional<bool> hasMore;  // absent reads as false
        static auto jsonFields()
        {
            return std::make_tuple(json::field("competitors", &CompetitorsPage::competitors),
                                   json::field("hasMore", &CompetitorsPage::hasMore));
        }
    };

    RankingAppsListModel(QString term, QString country, StorePlatform platform, QList<CompetitorApp> apps = {},
                         APIClient *client = nullptr, QObject *parent = nullptr);

    const QString &term() const { return m_term; }
    const QString &country() const { return m_country; }
    StorePlatform platform() const { return m_platform; }
    const QList<CompetitorApp> &apps() const { return m_apps; }
    int offset() const { return m_offset; }
    bool hasMore() const { return m_hasMore; }
    bool isLoading() const { return m_isLoading; }
    bool loadedLive() const { return m_loadedLive; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

    // Fetches the page at `offset`; returns at once while a load runs.
    QCoro::Task<void> load();
    // The list was shown: loads the first page when it has no apps yet.
    void appear();
    // "Load more" and "Retry": start a load.
    void loadMore();
    void retry() { loadMore(); }

    // Applies a page to a list: the first live page replaces, later pages append apps whose key
    // (store id, else App Store id) is not listed yet; apps without a key are always appended.
    static QList<CompetitorApp> merged(const QList<CompetitorApp> &current, const QList<CompetitorApp> &page,
                                       bool firstLivePage);

signals:
    void changed();
    // Rows were replaced or appended (after `changed`).
    void appsChanged();

private:
    QString m_term;
    QString m_country;
    StorePlatform m_platform;
    QList<CompetitorApp> m_apps;
    int m_offset = 0;
    bool m_hasMore = true;
    bool m_isLoading = false;
    bool m_loadedLive = false;
    std::optional<QString> m_errorMessage;
    APIClient *m_client;
};
