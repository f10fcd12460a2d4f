#pragma once
// The state behind the Users page of one app: the search text, the committed term, the installs
// shown (recently seen, or found by install id or user id) and their paging cursor. Typing
// searches once per pause; stale answers are dropped by the store's generation per request kind
// and by the model's own count of first-page loads. The app's store makes one for its life.
#include "analytics/users/InstallRecords.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class AnalyticsAppStore;
class AnalyticsPage;

class AnalyticsUsersModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kTermLimit = 200;  // characters as the user sees them

    AnalyticsUsersModel(AnalyticsAppStore &store, std::chrono::milliseconds debounce, QObject *parent = nullptr);

    // ---- observable state (changed() after every change) ----
    const QString &typed() const { return m_typed; }
    const QString &searched() const { return m_searched; }
    const std::optional<QList<AnalyticsInstallRow>> &rows() const { return m_rows; }
    const std::optional<QString> &nextBefore() const { return m_nextBefore; }
    bool isLoading() const { return m_isLoading; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<QString> &moreError() const { return m_moreError; }
    bool isWaitingToSearch() const { return m_pending.isActive(); }

    // Every change of the search field's text.
    void updateTyped(const QString &text);
    // The Users page was shown, after `previousPage`.
    void appear(const std::optional<AnalyticsPage> &previousPage);
    // The first page for the searched term ("Try again" too).
    QCoro::Task<void> load();
    // The next page, when there is one.
    QCoro::Task<void> loadMore();

    QString listTitle() const;
    QString emptyText() const;

    // The present rows, then the new ones whose id is not among them, in their order.
    static QList<AnalyticsInstallRow> appendingUniqueRows(const QList<AnalyticsInstallRow> &present, const QList<AnalyticsInstallRow> &added);
    // The text trimmed of white space and line breaks, then cut to its first 200 characters.
    static QString termOf(const QString &text);

signals:
    void changed();
    // Rows were replaced (a first page) or appended (`from` is the first new index).
    void rowsReset();
    void rowsAppended(int from);

private:
    void startLoad();
    QPointer<AnalyticsAppStore> m_store;
    QString m_typed;
    QString m_searched;
    std::optional<QList<AnalyticsInstallRow>> m_rows;
    std::optional<QString> m_nextBefore;
    bool m_isLoading = false;
    bool m_isLoadingMore = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_moreError;
    QTimer m_pending;
    QString m_rowsTerm;
    qint64 m_listGeneration = 0;
};
