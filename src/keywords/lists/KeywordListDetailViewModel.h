#pragma once
// One keyword list for its detail screen: the saved copy first, then the backend's answer; while
// the backend is still computing rows it reloads every 4 s, at most 45 times per start (the loop
// sleeps on an injected PollClock). Adds keywords for a storefront and store, removes one row or
// many, renames and deletes the list, sorts the rows for the table and warms the icon cache with
// the first ranking apps of each row. One instance per detail screen.
//
// Loads show the saved copy (or nothing) and an offline flag when the network is gone, and sign
// out on an expired session; every other failure becomes `errorMessage`, which stays until the
// next operation of the same kind succeeds.
#include "keywords/lists/KeywordListModels.h"
#include "keywords/lists/ListErrors.h"
#include "service/APIClient.h"
#include "service/PollClock.h"
#include "ui/SortState.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class APIClient;
class AuthStore;
class IconImageCache;

class KeywordListDetailViewModel : public QObject {
    Q_OBJECT
public:
    enum class SortField { keyword, popularity, difficulty, results };
    using Sort = SortState<SortField>;

    // The request body of POST "keyword-lists/<id>/keywords".
    struct AddBody {
        QString term;
        QString country;
        StorePlatform platform = StorePlatform::ios;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("term", &AddBody::term), json::field("country", &AddBody::country),
                                   json::field("platform", &AddBody::platform));
        }
    };
    // The request body of PATCH "keyword-lists/<id>".
    struct RenameBody {
        QString name;
        static auto jsonFields() { return std::make_tuple(json::field("name", &RenameBody::name)); }
    };
    // One row of a bulk removal.
    struct RemovalEntry {
        qint64 id = 0;
        QString country;
        StorePlatform platform = StorePlatform::ios;
        bool operator==(const RemovalEntry &) const = default;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("id", &RemovalEntry::id), json::field("country", &RemovalEntry::country),
                                   json::field("platform", &RemovalEntry::platform));
        }
    };
    // The request body of DELETE "keyword-lists/<id>/keywords".
    struct RemovalBody {
        QList<RemovalEntry> rows;
        static auto jsonFields() { return std::make_tuple(json::field("rows", &RemovalBody::rows)); }
    };

    static constexpr int pollPauseMs = 4000;
    static constexpr int maxPollReloads = 45;
    static constexpr int iconsPerRow = 4;

    KeywordListDetailViewModel(qint64 listId, APIClient &api, AuthStore &auth, PollClock &clock = PollClock::system(),
                               QObject *parent = nullptr);
    ~KeywordListDetailViewModel() override;

    // "keyword_list_<id>".
    static QString cacheKey(qint64 listId);

    qint64 listId() const { return m_listId; }
    const std::optional<KeywordListDetail> &detail() const { return m_detail; }
    const QString &newTerm() const { return m_newTerm; }
    void setNewTerm(const QString &text);
    StorePlatform addPlatform() const { return m_addPlatform; }
    void setAddPlatform(StorePlatform platform);
    bool isAdding() const { return m_isAdding; }
    bool isOffline() const { return m_status.isOffline(); }
    const std::optional<QString> &errorMessage() const { return m_status.errorMessage(); }
    const Sort &sort() const { return m_sort; }
    void setSort(const Sort &sort);
    bool isPolling() const { return m_polling; }
    bool hasPendingRows() const;

    QCoro::Task<void> load();
    void startPolling();
    QCoro::Task<void> add(QString country);
    QCoro::Task<void> remove(KeywordListRow row);
    QCoro::Task<void> removeRows(QList<KeywordListRow> rows);
    QCoro::Task<void> rename(QString name);
    QCoro::Task<bool> deleteList();

    // The rows of `detail` in the order of `sort` (a stable sort; rows without a popularity value
    // or a difficulty stay last in both directions).
    QList<KeywordListRow> sortedRows() const;
    static QList<KeywordListRow> sortRows(const QList<KeywordListRow> &rows, const Sort &sort);
    // The icon addresses the warm-up asks for: the first four ranking apps of each row, in order.
    static QStringList iconWarmUpUrls(const KeywordListDetail &detail);
    // Spaces and tabs trimmed from both ends; line breaks stay.
    static QString trimSpacesAndTabs(const QString &text);

    // What `add` runs first so that an edit still waiting in a debounced field reaches newTerm
    // (the screen hands in DebouncedTextField::flushPendingCommit).
    void setFlushPendingEdits(std::function<void()> flush) { m_flushPendingEdits = std::move(flush); }

    // Shows a list as a load does with the backend's answer (the saved copy is not written).
    void apply(KeywordListDetail detail) { setDetail(std::move(detail)); emit changed(); }

    // Tests: another icon cache than the shared one.
    void setIconCache(IconImageCache *cache) { m_icons = cache; }

signals:
    // Any observable field changed.
    void changed();
    // `detail` was set (cache, answer, or cleared).
    void detailChanged();
    void newTermChanged();
    void sortChanged();

private:
    static QCoro::Task<void> runPoll(QPointer<KeywordListDetailViewModel> model, quint64 generation);
    void setDetail(std::optional<KeywordListDetail> detail);
    QCoro::Task<bool> mutate(QString path, HTTPMethod method, QueryMap query,
                             std::optional<QByteArray> body);

    const qint64 m_listId;
    APIClient &m_api;
    AuthStore &m_auth;
    PollClock &m_clock;
    IconImageCache *m_icons = nullptr;
    QSet<QString> m_warmedIcons;
    std::function<void()> m_flushPendingEdits;
    std::optional<KeywordListDetail> m_detail;
    QString m_newTerm;
    StorePlatform m_addPlatform = StorePlatform::ios;
    bool m_isAdding = false;
    listerrors::Status m_status;
    // Moves on with every load; an answer of an older load is dropped.
    quint64 m_loadGeneration = 0;
    Sort m_sort{SortField::popularity, false};
    // A start moves the generation on; a loop of an older generation ends at its next wake-up.
    quint64 m_pollGeneration = 0;
    bool m_polling = false;
};
