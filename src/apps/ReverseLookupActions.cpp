/*
 * Sends the user's choices from a reverse lookup to the backend as POST requests. Each coroutine
 * encodes a body, awaits the request and checks the reply. trackApp returns the id that
 * addKeywords and addCompetitor need, so an app has to be tracked before either is called for it.
 */
#include "apps/ReverseLookupActions.h"

namespace ReverseLookupActions {

StoreAppBody storeAppBody(const StoreAppRef &app)
{
    StoreAppBody body;
    switch (app.platform) {
    // An iOS app is sent by its iTunes id alone, with platform left unset; a Mac app uses the same
    // kind of id and is told apart by its platform.
    case StorePlatform::ios:
        body.itunesId = itunesID(app.platform, app.storeId);
        break;
    case StorePlatform::android:
        body.platform = StorePlatform::android;
        body.storeId = app.storeId;
        break;
    case StorePlatform::mac:
        body.itunesId = itunesID(app.platform, app.storeId);
        body.platform = StorePlatform::mac;
        break;
    }
    return body;
}

TrackBody trackBody(const StoreAppRef &app, const QString &country)
{
    const StoreAppBody b = storeAppBody(app);
    return TrackBody{b.itunesId, b.platform, b.storeId, country};
}

void acceptEmptyOrJson(const QByteArray &bytes)
{
    // An empty reply counts as success because there is nothing to parse. Other bytes are decoded
    // only as a check, and the result is dropped.
    if (!bytes.isEmpty())
        APIClient::decode<EmptyResponse>(bytes);
}

// The arguments are taken by value so that they live in the coroutine frame across the co_await. A
// null api selects the shared client; any other must outlive the task.
QCoro::Task<qint64> trackApp(StoreAppRef app, QString country, APIClient *api)
{
    APIClient &client = api ? *api : APIClient::shared();
    const QByteArray body = json::encode(trackBody(app, country), json::Keys::wire);
    QCoro::Task<QByteArray> request = client.request(QStringLiteral("apps"), HTTPMethod::post, {}, body);
    const QByteArray bytes = co_await std::move(request);
    co_return APIClient::decode<Response>(bytes).trackedApp.id;
}

QCoro::Task<void> addKeywords(QStringList keywords, qint64 trackedAppId, QString country, APIClient *api)
{
    APIClient &client = api ? *api : APIClient::shared();
    // The keywords travel as one text: "chess" and "go" become "chess, go".
    const QByteArray body = json::encode(AddKeywordsBody{keywords.join(QStringLiteral(", ")), country}, json::Keys::wire);
    QCoro::Task<QByteArray> request = client.request(
        QStringLiteral("apps/%1/keywords").arg(trackedAppId), HTTPMethod::post, {}, body);
    const QByteArray bytes = co_await std::move(request);
    acceptEmptyOrJson(bytes);
}

QCoro::Task<void> createList(QString name, QStringList terms, QString country, StorePlatform platform, APIClient *api)
{
    APIClient &client = api ? *api : APIClient::shared();
    const QByteArray body =
        json::encode(CreateListBody{name, terms.join(QStringLiteral(", ")), country, platform}, json::Keys::wire);
    QCoro::Task<QByteArray> request = client.request(QStringLiteral("keyword-lists"), HTTPMethod::post, {}, body);
    const QByteArray bytes = co_await std::move(request);
    acceptEmptyOrJson(bytes);
}

QCoro::Task<void> addCompetitor(StoreAppRef app, qint64 trackedAppId, APIClient *api)
{
    APIClient &client = api ? *api : APIClient::shared();
    const QByteArray body = json::encode(storeAppBody(app), json::Keys::wire);
    QCoro::Task<QByteArray> request = client.request(
        QStringLiteral("apps/%1/competitors").arg(trackedAppId), HTTPMethod::post, {}, body);
    const QByteArray bytes = co_await std::move(request);
    acceptEmptyOrJson(bytes);
}

} // namespace ReverseLookupActions
