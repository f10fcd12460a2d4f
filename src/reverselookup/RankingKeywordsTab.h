#pragma once
// The "Ranking keywords" tab of a tracked app's page: the keywords the app ranks for in one
// storefront, from the page's own ranking store, with a storefront picker (the tracked app's
// storefront until the user picks another) and the ranking keyword table without manual deepening.
// It loads when shown and whenever its storefront changes; a repeat of the loaded request is free.
#include "reverselookup/ReverseRankingStore.h"
#include "service/AccountRecords.h"

#include <QPointer>
#include <QWidget>

class APIClient;
class CountryPicker;
class OfflineBanner;
class ReverseKeywordTable;

class RankingKeywordsTab : public QWidget {
    Q_OBJECT
public:
    // `store` belongs to the page (null: the tab makes its own).
    // `api`: the client of the table's add and save actions (null: the shared one).
    explicit RankingKeywordsTab(ReverseRankingStore *store = nullptr, APIClient *api = nullptr, QWidget *parent = nullptr);

    // The tracked app as the page loaded it.
    void setApp(qint64 appId, std::optional<StoreAppRef> storeRef, QString trackedCountry, QList<Storefront> storefronts);
    // The storefront the tab shows: the picked one, else the tracked app's.
    QString tabCountry() const;
    void pickCountry(const QString &code);
    // The page answered from its saved copy: the table goes into its offline mode too (the page
    // shows its own banner, so the tab's banner stays for the store's own offline state).
    void setPageOffline(bool offline);
    // Loads the tab's request (skipped by the store when it is current).
    QCoro::Task<void> loadRankingKeywords();

    ReverseRankingStore &store() { return *m_store; }
    ReverseKeywordTable *table() const { return m_table; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    ReverseRankingStore *m_store;
    std::optional<qint64> m_appId;
    std::optional<StoreAppRef> m_storeRef;
    QString m_trackedCountry;
    QString m_rankingCountry;
    bool m_pageOffline = false;
    CountryPicker *m_picker;
    OfflineBanner *m_offline;
    ReverseKeywordTable *m_table;
};
