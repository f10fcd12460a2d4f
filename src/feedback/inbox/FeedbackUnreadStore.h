#pragma once
// The unread feedback count of the top bar's badge, and the store behind the banner that
// introduces in-app feedback (dismissed per user on this computer and on the backend).
#include "app/AppSection.h"
#include "app/ShellHooks.h"
#include "service/AccountRecords.h"
#include "service/Json.h"

#include <QSet>
#include <QSettings>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>

class APIClient;

class FeedbackUnreadStore : public UnreadFeedbackSource {
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<qint64>()>;

    // Without a fetch: GET "inbox/unread-count" on the client.
    explicit FeedbackUnreadStore(APIClient &client, QObject *parent = nullptr);
    FeedbackUnreadStore(Fetch fetch, QObject *parent = nullptr);

    static FeedbackUnreadStore &shared();

    int count() const override { return int(m_count); }
    qint64 generation() const { return m_generation; }
    QCoro::Task<void> refresh() override;
    // A direct write (the inbox list's sum, the sign-out's 0): newer than every refresh in flight.
    void setCount(qint64 count);

signals:
    // The request of that number has been answered (or has failed).
    void fetchSettled(quint64 serial);

private:
    static QCoro::Task<qint64> fetchFrom(APIClient *client);
    QCoro::Task<qint64> sharedFetch(APIClient *client);
    Fetch m_fetch;
    qint64 m_count = 0;
    qint64 m_generation = 0;
    // The request on its way, which later refreshes of the same session join.
    quint64 m_fetchSerial = 0;
    bool m_fetching = false;
    quint64 m_fetchWrites = 0;
    quint64 m_writes = 0;   // direct writes so far (a sign-out's 0 among them)
    qint64 m_fetched = 0;
    std::exception_ptr m_fetchError;
};

class FeedbackPromptStore : public QObject {
    Q_OBJECT
public:
    struct Response {
        bool operator==(const Response &) const = default;
        bool dismissed = false;
        static auto jsonFields() { return std::make_tuple(json::field("dismissed", &Response::dismissed)); }
    };
    using PostDismissal = std::function<QCoro::Task<void>(QString path)>;
    static constexpr const char *storageKey = "feedback_prompt_dismissed_user_ids";
    static constexpr const char *dismissPath = "feedback-prompt/dismiss";

    FeedbackPromptStore(QSettings *defaults, PostDismissal postDismissal, QObject *parent = nullptr);
    static FeedbackPromptStore &shared();

    const QSet<qint64> &dismissedUserIDs() const { return m_dismissed; }
    bool shouldShow(const User &user, AppSection section) const;
    // Remembers the dismissal here at once and reports it to the backend in the background.
    void dismiss(qint64 userID);

    // POST to `path` with no body; the answer decoded as Response. Also serves the analytics
    // prompt with its own path. Throws APIError.
    static QCoro::Task<Response> postDismiss(APIClient &client, QString path);

signals:
    void changed();

private:
    static QCoro::Task<void> report(PostDismissal post, QString path);
    QSettings *m_defaults;
    PostDismissal m_post;
    QSet<qint64> m_dismissed;
};
