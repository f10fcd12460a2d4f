#pragma once
// A signed-in optimizer against the in-process stand-in server, on a fake clock, with a fake
// App Store Connect source that records the uploads.
#include "support/FakePollClock.h"
#include "support/QuietNetwork.h"
#include "appstoreconnect/AdminKeyStore.h"
#include "core/Api.h"
#include "optimizer/MetadataOptimizerViewModel.h"
#include "routes/AppDetail.h"
#include "routes/Auth.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/Keychain.h"
#include "support/TestSupport.h"

#include <QCoro/QCoroTimer>

#include <chrono>
#include <memory>
#include <mutex>

class FakeLiveSource final : public OptimizerLiveSource {
public:
    ASCListingRead read;
    std::optional<QString> readError;  // thrown as an ASCError-free runtime error text
    qint64 versionsStored = 2;
    bool versionsFail = false;
    int reads = 0;
    int readDelayMs = 0;        // the read answers after this long (real time)
    bool readAnswered = false;  // the last read has answered
    int versionUploads = 0;
    QList<QHash<QString, ASCLiveMetadata>> liveUploads;

    QCoro::Task<ASCListingRead> readListing(AdminKeyCredentials, QString, StorePlatform) override
    {
        ++reads;
        readAnswered = false;
        if (readDelayMs > 0) {
            QCoro::Task<void> waiting = QCoro::sleepFor(std::chrono::milliseconds(readDelayMs));
            co_await std::move(waiting);
        }
        readAnswered = true;
        if (readError)
            throw std::runtime_error(readError->toStdString());
        co_return read;
    }
    void startLiveListingUpload(qint64, QHash<QString, ASCLiveMetadata> byStore) override { liveUploads.append(byStore); }
    QCoro::Task<qint64> uploadListingVersions(qint64, QString, AdminKeyCredentials) override
    {
        ++versionUploads;
        if (versionsFail)
            throw std::runtime_error("versions failed");
        co_return versionsStored;
    }

    static ASCListingRead listing(const QString &locale, const QString &title, const QString &subtitle, const QString &keywords)
    {
        ASCListingRead r;
        ASCLocalization info;
        info.locale = locale;
        info.name = title;
        info.subtitle = subtitle;
        ASCLocalization version;
        version.locale = locale;
        version.keywords = keywords;
        r.info = {info};
        r.version = {version};
        return r;
    }
};

struct OptimizerEnv {
    testsupport::LocalServer server;
    InMemoryKeychain keychain;
    APIClient client{server.siteAddress(), &keychain};
    AuthStore auth{client, keychain};
    AdminKeyStore adminKey{keychain};
    FakePollClock clock;
    std::shared_ptr<FakeLiveSource> live = std::make_shared<FakeLiveSource>();
    std::unique_ptr<MetadataOptimizerViewModel> model;
    qint64 userId = 0;
    qint64 appId = 0;
    QString token;
    int analysisRequests = 0;

    explicit OptimizerEnv(const QString &platform = QStringLiteral("ios"))
    {
        std::lock_guard guard(api().lock());
        userId = standin::createUser(api(), {QStringLiteral("Ada"), QStringLiteral("ada@example.test"), QStringLiteral("secret-pass-1")});
        token = api().issueToken(userId);
        keychain.write(token, QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock);
        standin::TrackedAppSeed seed;
        seed.name = QStringLiteral("Snapper");
        seed.platform = platform;
        seed.storeId = platform == QLatin1String("android") ? QStringLiteral("com.example.snapper") : QStringLiteral("1500000001");
        seed.country = QStringLiteral("us");
        appId = standin::createTrackedApp(api(), userId, seed);
        standin::addTrackedKeywords(api(), appId, {QStringLiteral("photo editor"), QStringLiteral("collage maker")}, QStringLiteral("us"));
        standin::addTrackedKeywords(api(), appId, {QStringLiteral("foto")}, QStringLiteral("fr"));
    }
    void makeModel()
    {
        model = std::make_unique<MetadataOptimizerViewModel>(appId, MetadataOptimizerViewModel::Deps{client, auth, adminKey, clock, live});
        // Every start of a request shows as isAnalyzing turning true.
        QObject::connect(model.get(), &MetadataOptimizerViewModel::changed, model.get(), [this, was = false]() mutable {
            if (model->isAnalyzing() && !was)
                ++analysisRequests;
            was = model->isAnalyzing();
        });
        QObject::connect(model.get(), &MetadataOptimizerViewModel::draftChanged, model.get(), [this] { model->scheduleAnalysis(); });
    }
    standin::Api &api() { return server.server().api(); }
    void setSetting(const QString &key, const QString &value) { api().setSetting(key, value); }
    void saveAdminKey()
    {
        testsupport::run(adminKey.save(AdminKeyCredentials{QStringLiteral("issuer"), QStringLiteral("KEY123"),
                                                           QStringLiteral("-----BEGIN PRIVATE KEY-----\nabc\n-----END PRIVATE KEY-----")}));
    }
    void load(std::optional<QString> country = std::nullopt) { testsupport::run(model->load(std::move(country))); }
    // Lets the debounce run out and the analysis answer arrive.
    void settleAnalysis()
    {
        clock.advance(MetadataOptimizerViewModel::analysisDelayMs);
        QTRY_VERIFY_WITH_TIMEOUT(!model->isAnalyzing(), 10000);
    }
};
