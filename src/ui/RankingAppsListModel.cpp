/*
 * Fetches the ranking page by page in a coroutine and reports progress through signals. appear()
 * and loadMore() both end in load(), which marks the model busy, awaits the request, folds the
 * page in with merged() and emits again. The rows, offset and flags have no lock, so calls belong
 * on one thread.
 */
#include "ui/RankingAppsListModel.h"

#include "service/APIError.h"

#include <QPointer>
#include <QSet>

RankingAppsListModel::RankingAppsListModel(QString term, QString country, StorePlatform platform,
                                           QList<CompetitorApp> apps, APIClient *client, QObject *parent)
    : QObject(parent), m_term(std::move(term)), m_country(std::move(country)), m_platform(platform),
      m_apps(std::move(apps)), m_client(client ? client : &APIClient::shared())
{
}

QList<CompetitorApp> RankingAppsListModel::merged(const QList<CompetitorApp> &current, const QList<CompetitorApp> &page,
                                                  bool firstLivePage)
{
    if (firstLivePage)
        return page;
    QSet<QString> keys;
    for (const CompetitorApp &app : current)
        if (const auto key = app.mergeKey())
            keys.insert(*key);
    QList<CompetitorApp> out = current;
    for (const CompetitorApp &app : page) {
        const auto key = app.mergeKey();
        if (!key || !keys.contains(*key))
            out.append(app);  // repeats within one page stay, as the service sent them
    }
    return out;
}

QCoro::Task<void> RankingAppsListModel::load()
{
    if (m_isLoading)
        co_return;
    m_isLoading = true;
    m_errorMessage.reset();
    emit changed();

    // The model may be destroyed while the request is awaited; this pointer then turns null, and
    // members may be touched only after it is checked.
    QPointer<RankingAppsListModel> self(this);
    QueryMap query;
    query.insert(QStringLiteral("term"), m_term);
    query.insert(QStringLiteral("country"), m_country);
    query.insert(QStringLiteral("platform"), rawValue(m_platform));
    query.insert(QStringLiteral("offset"), QString::number(m_offset));
    APIClient *client = m_client;

    std::optional<CompetitorsPage> page;
    std::optional<QString> failure;
    try {
        QCoro::Task<QByteArray> request = client->request(QStringLiteral("keywords/competitors"), HTTPMethod::get, query);
        const QByteArray bytes = co_await std::move(request);
        page = APIClient::decode<CompetitorsPage>(bytes);
    } catch (const APIError &e) {
        failure = e.errorDescription();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;

    if (page) {
        m_apps = merged(m_apps, page->competitors, !m_loadedLive);
        m_loadedLive = true;
        // Counts the rows received, not the rows kept: of 20 with 3 already listed, the list grows
        // by 17 but the offset by 20, which keeps it in step with the service's order.
        m_offset += int(page->competitors.size());
        m_hasMore = page->hasMore.value_or(false);
    } else {
        // Rows, offset and hasMore stay as they were, so a retry asks for the same page.
        m_errorMessage = failure;
    }
    m_isLoading = false;
    emit changed();
    if (page)
        emit appsChanged();
}

void RankingAppsListModel::appear()
{
    if (m_apps.isEmpty())
        load();
}

void RankingAppsListModel::loadMore()
{
    load();
}

#include "moc_RankingAppsListModel.cpp"
