// A stand-in in process with one signed-in account holding the demo's analytics apps, and plain
// JSON calls to its routes, for the server's analytics tests.
#pragma once

#include "core/Api.h"
#include "routes/AnalyticsStore.h"
#include "routes/Auth.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>

#include <mutex>

namespace testsupport {

struct AnalyticsServerAnswer {
    int status = 0;
    QJsonObject json;
};

// Today is fixed at 2024-03-10 (a Sunday) unless `realToday`.
struct AnalyticsServerEnv {
    LocalServer server;
    QByteArray token;
    QNetworkAccessManager nam;
    qint64 userId = 0;

    explicit AnalyticsServerEnv(bool realToday = false)
    {
        auto &api = server.server().api();
        if (!realToday)
            api.setSetting(QStringLiteral("analytics.today"), QStringLiteral("2024-03-10"));
        std::lock_guard guard(api.lock());
        standin::NewUser user;
        user.name = QStringLiteral("Ada");
        user.email = QStringLiteral("ada@example.test");
        userId = standin::createUser(api, user);
        token = api.issueToken(userId).toUtf8();
        standin::seedAnalyticsDemo(api, userId);
    }
    QDate today() { return standin::analyticsToday(server.server().api()); }
    void setting(const QString &key, const QString &value) { server.server().api().setSetting(key, value); }
    qint64 inboxNamed(const QString &name)
    {
        auto &api = server.server().api();
        std::lock_guard guard(api.lock());
        return api.db()
            .one(QStringLiteral("SELECT i.id FROM analytics_inboxes i JOIN tracked_apps t ON t.id = i.tracked_app_id WHERE t.name = ?"), {name})
            ->value(QStringLiteral("id"))
            .toLongLong();
    }
    AnalyticsServerAnswer call(const QByteArray &method, const QString &path, const QJsonObject &body = {})
    {
        QNetworkRequest req(QUrl::fromEncoded((server.siteAddress() + QStringLiteral("/api/v1/") + path).toUtf8()));
        req.setRawHeader("Authorization", "Bearer " + token);
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        req.setTransferTimeout(60000);
        QNetworkReply *reply = method == "GET" ? nam.get(req) : nam.sendCustomRequest(req, method, QJsonDocument(body).toJson());
        QSignalSpy spy(reply, &QNetworkReply::finished);
        if (!reply->isFinished())
            spy.wait(60000);
        AnalyticsServerAnswer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QJsonDocument::fromJson(reply->readAll()).object()};
        reply->deleteLater();
        return a;
    }
    // A GET's answer, or an empty object (with a warning) when it is not 200. Const: an item of it
    // is a value, not a reference into a temporary.
    const QJsonObject get(const QString &path)
    {
        const AnalyticsServerAnswer a = call("GET", path);
        if (a.status != 200)
            qWarning("GET %s answered %d", qPrintable(path), a.status);
        return a.json;
    }
};

} // namespace testsupport
