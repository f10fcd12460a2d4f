#pragma once
// A signed-in setup against the in-process stand-in server for the keyword history: a tracked app,
// listing versions stored for it, forced answers, fakes for the Admin key, the owned app ids and the
// App Store Connect read.
#include "appstoreconnect/Uploaders.h"
#include "keywords/history/KeywordHistoryStore.h"
#include "support/SignedInEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

struct HistoryEnv : SignedInEnv {
    // Fakes behind the store's App Store Connect dependencies.
    std::optional<AdminKeyCredentials> credentials;
    std::optional<QSet<QString>> ownedIds = QSet<QString>{};
    int ownedLookups = 0;
    int uploads = 0;
    qint64 uploadAnswer = 3;
    std::optional<QString> uploadFailure;  // thrown as an App Store Connect transport error

    qint64 addApp(const QString &storeId, bool owned, const QString &platform = QStringLiteral("ios"))
    {
        return addTrackedApp(storeId, platform, owned);
    }
    void addKeyword(qint64 appId, const QString &term, const QString &country = QStringLiteral("us"))
    {
        std::lock_guard guard(api().lock());
        api().db().exec(QStringLiteral("INSERT INTO tracked_keywords(app_id, term, country) VALUES(?, ?, ?)"), {appId, term, country});
    }
    // Stores versions as the desktop uploads them: {id, version, state, created_at, {locale: keywords}}.
    void upload(qint64 appId, const QJsonArray &versions)
    {
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("versions"), versions}}).toJson(QJsonDocument::Compact);
        testsupport::run(client.request(QStringLiteral("apps/%1/listing-versions").arg(appId), HTTPMethod::put, {}, body));
    }
    static QJsonObject version(const QString &id, const QString &version, const QString &state, const QString &day,
                               const QList<std::pair<QString, QString>> &locales)
    {
        QJsonArray l;
        for (const auto &[locale, keywords] : locales)
            l.append(QJsonObject{{QStringLiteral("locale"), locale}, {QStringLiteral("keywords"), keywords}});
        return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("version"), version}, {QStringLiteral("state"), state},
                           {QStringLiteral("created_at"), QString(day + QStringLiteral("T10:00:00Z"))}, {QStringLiteral("localizations"), l}};
    }
    KeywordHistoryStore::Deps deps()
    {
        KeywordHistoryStore::Deps d;
        d.api = &client;
        d.auth = &auth;
        d.clock = &clock;
        d.credentials = [this] { return credentials; };
        d.ownedAdamIds = [this](AdminKeyCredentials) { return ownedLookup(); };
        d.uploadVersions = [this](qint64 appId, QString adamId, AdminKeyCredentials) { return fakeUpload(appId, adamId); };
        return d;
    }

    QCoro::Task<std::optional<QSet<QString>>> ownedLookup()
    {
        ++ownedLookups;
        co_return ownedIds;
    }
    QCoro::Task<qint64> fakeUpload(qint64 appId, QString adamId)
    {
        ++uploads;
        if (uploadFailure)
            throw ASCError::transport(*uploadFailure);
        if (uploadAnswer > 0) {
            const QJsonArray versions{version(QStringLiteral("v-") + adamId, QStringLiteral("1.0"), QStringLiteral("READY_FOR_SALE"),
                                              QStringLiteral("2025-06-01"), {{QStringLiteral("en-US"), QStringLiteral("photo,editor")}})};
            const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("versions"), versions}}).toJson(QJsonDocument::Compact);
            QCoro::Task<QByteArray> request = client.request(QStringLiteral("apps/%1/listing-versions").arg(appId), HTTPMethod::put, {}, body);
            co_await std::move(request);
            ListingVersionsHub::shared().announce(appId);
        }
        co_return uploadAnswer;
    }

    bool settle(KeywordHistoryStore &store, int ms = 8000)
    {
        return waitUntil([&] { return !store.isLoading() && !store.isReading(); }, ms);
    }
};
