#include "feedback/inbox/FeedbackUnreadStore.h"

#include "app/PromptDismissals.h"

#include "feedback/inbox/FeedbackRecords.h"
#include "service/APIClient.h"
#include "service/APIError.h"

#include <QPointer>
#include <QCoro/QCoroSignal>
#include <QVariantList>

FeedbackUnreadStore::FeedbackUnreadStore(APIClient &client, QObject *parent) : UnreadFeedbackSource(parent)
{
    m_fetch = [this, c = &client]() { return sharedFetch(c); };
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

QCoro::Task<qint64> FeedbackUnreadStore::sharedFetch(APIClient *client)
{
    QPointer<FeedbackUnreadStore> self(this);
    // A refresh asked for while the request is on its way (the sync pass, the window's start and
    // its activation ask at the same moment) takes that request's answer, which is as fresh;
    // after a direct write (a sign-out's 0) it asks anew.
    if (m_fetching && m_fetchWrites == m_writes) {
        const quint64 joined = m_fetchSerial;
        quint64 settled = 0;
        while (settled != joined) {
            settled = co_await qCoro(this, &FeedbackUnreadStore::fetchSettled);
            if (!self)
                throw APIError::transport(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
        }
        if (m_fetchError)
            std::rethrow_exception(m_fetchError);
        const qint64 value = m_fetched;
        co_return value;
    }
    const quint64 serial = ++m_fetchSerial;
    m_fetching = true;
    m_fetchWrites = m_writes;
    std::optional<qint64> value;
    std::exception_ptr error;
    try {
        QCoro::Task<qint64> fetching = fetchFrom(client);
        value = co_await std::move(fetching);
    } catch (...) {
        error = std::current_exception();
    }
    if (self) {
        if (m_fetchSerial == serial)
            m_fetching = false;
        m_fetched = value.value_or(0);
        m_fetchError = error;
        emit fetchSettled(serial);
    }
    if (error)
        std::rethrow_exception(error);
    co_return *value;
}

QCoro::Task<void> FeedbackUnreadStore::refresh()
{
    const qint64 g = ++m_generation;
    QPointer<FeedbackUnreadStore> self(this);
    qint64 n = 0;
    try {
        QCoro::Task<qint64> fetching = m_fetch();
        n = co_await std::move(fetching);
    } catch (...) {
        co_return;
    }
    if (!self || m_generation != g)
        co_return;
    const qint64 next = std::max<qint64>(n, 0);
    if (next != m_count) {
        m_count = next;
        emit countChanged();
    }
}

void FeedbackUnreadStore::setCount(qint64 count)
{
    ++m_generation;
    ++m_writes;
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
