/*
 * Keeps the keyword lists and the storefronts offered for new ones in step with the backend, and
 * announces changes with changed(). A load sends its request, shows the saved copy while waiting
 * if no lists are held, then lets the shared failure status sort the answer. Creating reloads
 * afterwards; deleting edits the held lists directly. The operations are coroutines that can
 * outlive the object, so they test a QPointer after waiting, before touching a member again.
 */
#include "keywords/lists/KeywordListsViewModel.h"

#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/ResponseCache.h"

#include <QPointer>

KeywordListsViewModel::KeywordListsViewModel(APIClient &api, AuthStore &auth, QObject *parent)
    : QObject(parent), m_api(api), m_auth(auth)
{
}

void KeywordListsViewModel::apply(const KeywordListsResponse &response)
{
    m_lists = response.lists;
    m_storefronts = response.storefronts;
}

QCoro::Task<void> KeywordListsViewModel::load()
{
    QPointer<KeywordListsViewModel> self(this);
    // The request goes out first; the saved copy is read and decoded off the main thread
    // meanwhile and shown unless lists are shown by then.
    QCoro::Task<QByteArray> request = m_api.request(QStringLiteral("keyword-lists"));
    QCoro::Task<Fetched<KeywordListsResponse>> fetching = fetchDecoded<KeywordListsResponse>(std::move(request), DecodeOn::workerThread);
    if (m_lists.isEmpty()) {
        QCoro::Task<std::optional<KeywordListsResponse>> reading = readCachedResponseAsync<KeywordListsResponse>(QLatin1String(cacheKey));
        const std::optional<KeywordListsResponse> cached = co_await std::move(reading);
        if (!self)
            co_return;
        // Tested again because another operation may have filled the lists during the read; the
        // older saved copy must not replace them.
        if (cached && m_lists.isEmpty()) {
            apply(*cached);
            emit changed();
        }
    }
    const Fetched<KeywordListsResponse> answer = co_await std::move(fetching);
    if (!self)
        co_return;
    using Load = listerrors::Status::Load;
    // Picks the branch below: only an answer is saved, only a missing network falls back to the
    // saved copy, and any other failure just leaves its message for changed() to announce.
    const Load outcome = m_status.settleLoad(answer, m_auth);
    if (outcome == Load::signedOut)
        co_return;  // the session is over; this store may be gone
    if (outcome == Load::answered) {
        apply(*answer.value);
        saveCachedResponse(*answer.value, QLatin1String(cacheKey));
    } else if (outcome == Load::offline) {
        QCoro::Task<std::optional<KeywordListsResponse>> reading = readCachedResponseAsync<KeywordListsResponse>(QLatin1String(cacheKey));
        const std::optional<KeywordListsResponse> cached = co_await std::move(reading);
        if (!self)
            co_return;
        if (cached)
            apply(*cached);
    }
    emit changed();
}

QCoro::Task<bool> KeywordListsViewModel::create(QString name, QString terms, QString country, StorePlatform platform)
{
    QPointer<KeywordListsViewModel> self(this);
    // The parameters are taken by value, so they live in the coroutine and stay valid after the
    // caller has moved on.
    const Body body{std::move(name), std::move(terms), std::move(country), platform};
    QCoro::Task<QByteArray> request = m_api.post(QStringLiteral("keyword-lists"), body);
    QCoro::Task<Fetched<ListEnvelope>> sending = fetchDecoded<ListEnvelope>(std::move(request));
    const Fetched<ListEnvelope> answer = co_await std::move(sending);
    if (!self)
        co_return answer.value.has_value();
    if (!m_status.settleChange(answer)) {
        emit changed();
        co_return false;
    }
    // A failed reload does not alter the result: the list was created, so the caller still gets
    // true.
    QCoro::Task<void> reloading = load();
    co_await std::move(reloading);
    co_return true;
}

QCoro::Task<bool> KeywordListsViewModel::deleteList(qint64 id)
{
    QPointer<KeywordListsViewModel> self(this);
    QCoro::Task<QByteArray> request = m_api.request(QStringLiteral("keyword-lists/") + QString::number(id), HTTPMethod::delete_);
    // sendChange also accepts an empty body as success, which suits a deletion that returns
    // nothing to decode.
    QCoro::Task<Fetched<EmptyResponse>> sending = listerrors::sendChange(std::move(request));
    const Fetched<EmptyResponse> answer = co_await std::move(sending);
    if (!self)
        co_return answer.value.has_value();
    if (!m_status.settleChange(answer)) {
        emit changed();
        co_return false;
    }
    m_lists.removeIf([id](const KeywordListSummary &s) { return s.id == id; });
    emit changed();
    co_return true;
}

#include "moc_KeywordListsViewModel.cpp"
