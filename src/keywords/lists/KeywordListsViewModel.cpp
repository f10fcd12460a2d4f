#include "keywords/lists/KeywordListsViewModel.h"

#include "keywords/lists/ListErrors.h"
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

void KeywordListsViewModel::setFailure(const QString &message, bool fromLoad)
{
    m_errorMessage = message;
    m_errorFromLoad = fromLoad;
}

void KeywordListsViewModel::clearFailure(bool fromLoad)
{
    // A successful load clears only what a load reported; a successful change clears anything.
    if (m_errorMessage && (!fromLoad || m_errorFromLoad))
        m_errorMessage.reset();
}

QCoro::Task<void> KeywordListsViewModel::load()
{
    QPointer<KeywordListsViewModel> self(this);
    if (m_lists.isEmpty()) {
        if (auto cached = readCachedResponse<KeywordListsResponse>(QLatin1String(cacheKey))) {
            apply(*cached);
            emit changed();
        }
    }
    std::optional<KeywordListsResponse> answer;
    std::optional<listerrors::Failure> failure;
    try {
        // Requests are made before they are awaited: this compiler can destroy the temporaries
        // of a co_await expression twice.
        QCoro::Task<QByteArray> request = m_api.request(QStringLiteral("keyword-lists"));
        const QByteArray bytes = co_await std::move(request);
        answer = APIClient::decode<KeywordListsResponse>(bytes);
    } catch (const std::exception &e) {
        failure = listerrors::Failure::from(e);
    }
    if (!self)
        co_return;
    if (answer) {
        apply(*answer);
        saveCachedResponse(*answer, QLatin1String(cacheKey));
        m_isOffline = false;
        clearFailure(true);
    } else if (failure->offline) {
        if (auto cached = readCachedResponse<KeywordListsResponse>(QLatin1String(cacheKey)))
            apply(*cached);
        m_isOffline = true;
    } else if (failure->unauthorized) {
        m_auth.signOut();
        co_return;
    } else {
        setFailure(failure->message, true);
    }
    emit changed();
}

QCoro::Task<bool> KeywordListsViewModel::create(QString name, QString terms, QString country, StorePlatform platform)
{
    QPointer<KeywordListsViewModel> self(this);
    const Body body{std::move(name), std::move(terms), std::move(country), platform};
    std::optional<listerrors::Failure> failure;
    try {
        QCoro::Task<QByteArray> request = m_api.post(QStringLiteral("keyword-lists"), body);
        const QByteArray bytes = co_await std::move(request);
        APIClient::decode<ListEnvelope>(bytes);
    } catch (const std::exception &e) {
        failure = listerrors::Failure::from(e);
    }
    if (!self)
        co_return !failure;
    if (failure) {
        setFailure(failure->message, false);
        emit changed();
        co_return false;
    }
    clearFailure(false);
    QCoro::Task<void> reloading = load();
    co_await std::move(reloading);
    co_return true;
}

QCoro::Task<bool> KeywordListsViewModel::deleteList(qint64 id)
{
    QPointer<KeywordListsViewModel> self(this);
    std::optional<listerrors::Failure> failure;
    try {
        QCoro::Task<QByteArray> request = m_api.request(QStringLiteral("keyword-lists/") + QString::number(id), HTTPMethod::delete_);
        const QByteArray bytes = co_await std::move(request);
        listerrors::validateEmptyAnswer(bytes);
    } catch (const std::exception &e) {
        failure = listerrors::Failure::from(e);
    }
    if (!self)
        co_return !failure;
    if (failure) {
        setFailure(failure->message, false);
        emit changed();
        co_return false;
    }
    m_lists.removeIf([id](const KeywordListSummary &s) { return s.id == id; });
    clearFailure(false);
    emit changed();
    co_return true;
}
