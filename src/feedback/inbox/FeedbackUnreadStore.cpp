#include "feedback/inbox/FeedbackUnreadStore.h"

#include "app/PromptDismissals.h"

#include "feedback/inbox/FeedbackRecords.h"
#include "service/APIClient.h"

#include <QPointer>
#include <QCoro/QCoroSignal>
#include <QVariantList>

FeedbackUnreadStore::FeedbackUnreadStore(APIClient &client, QObject *parent)
    : FeedbackUnreadStore(Fetch([c = &client]() { return fetchFrom(c); }), parent)
{
}

FeedbackUnreadStore::FeedbackUnreadStore(Fetch fetch, QObject *parent) : UnreadFeedbackSource(parent), m_fetch(std::move(fetch)) {}

FeedbackUnreadStore &FeedbackUnreadStore::shared()
{
    static FeedbackUnreadStore *store = new FeedbackUnreadStore(APIClient::shared());
    return *store;
}

QCoro::Task<qint64> FeedbackUnreadStore::fetchFrom(APIClient *client)
{
    const QByteArray bytes = co_await client->request(QStringLiteral("inbox/unread-count"));
    co_return APIClient::decode<FeedbackUnreadResponse>(bytes).unread;
}

QCoro::Task<void> FeedbackUnreadStore::refresh()
{
    QPointer<FeedbackUnreadStore> self(this);
    // A refresh asked for while one is on its way (the sync pass, the window's start and its
    // activation ask at the same moment) ends with that one, whose answer is as fresh; after a
    // direct write (a sign-out) it asks anew.
    if (m_inFlight && *m_inFlight == m_generation) {
        co_await qCoro(this, &FeedbackUnreadStore::refreshSettled);
        co_return;
    }
    const qint64 g = ++m_generation;
    m_inFlight = g;
    std::optional<qint64> n;
    try {
        QCoro::Task<qint64> fetching = m_fetch();
        n = co_await std::move(fetching);
    } catch (...) {
        n.reset();
    }
    if (!self)
        co_return;
    if (m_inFlight == g)
        m_inFlight.reset();
    if (n && m_generation == g) {
        const qint64 next = std::max<qint64>(*n, 0);
        if (next != m_count) {
            m_count = next;
            emit countChanged();
        }
    }
    emit refreshSettled();
}

void FeedbackUnreadStore::setCount(qint64 count)
{
    ++m_generation;
    const qint64 next = std::max<qint64>(count, 0);
    if (next != m_count) {
        m_count = next;
        emit countChanged();
    }
}

// ---- prompt -----------------------------------------------------------------------------------

FeedbackPromptStore::FeedbackPromptStore(QSettings *defaults, PostDismissal postDismissal, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_post(std::move(postDismissal))
{
    m_dismissed = readDismissedUserIDs(m_defaults, QString::fromLatin1(storageKey));
}

FeedbackPromptStore &FeedbackPromptStore::shared()
{
    static FeedbackPromptStore *store = new FeedbackPromptStore(new QSettings, [](QString path) -> QCoro::Task<void> {
        try {
            co_await postDismiss(APIClient::shared(), path);
        } catch (...) {
        }
    });
    return *store;
}

bool FeedbackPromptStore::shouldShow(const User &user, AppSection section) const
{
    return user.feedbackPrompt.value_or(false) && section != AppSection::feedback && !m_dismissed.contains(user.id);
}

void FeedbackPromptStore::dismiss(qint64 userID)
{
    m_dismissed.insert(userID);
    writeDismissedUserIDs(m_defaults, QString::fromLatin1(storageKey), m_dismissed);
    emit changed();
    if (m_post)
        report(m_post, QString::fromLatin1(dismissPath));
}

QCoro::Task<void> FeedbackPromptStore::report(PostDismissal post, QString path)
{
    try {
        co_await post(path);
    } catch (...) {
    }
}

QCoro::Task<FeedbackPromptStore::Response> FeedbackPromptStore::postDismiss(APIClient &client, QString path)
{
    const QByteArray bytes = co_await client.request(path, HTTPMethod::post);
    co_return APIClient::decode<Response>(bytes);
}

#include "moc_FeedbackUnreadStore.cpp"
