// The configuration page's store walked through on the stand-in's demo account, started as the
// demo script starts it (the demo password as a setting, the demo account and its analytics made
// at start-up) and signed in with that password: issue a new key, connect a revenue source and
// see its first webhook, save sampling and the onboarding steps, edit an alert, erase an
// install, turn analytics off and on again. Each step is checked on the server too.
#include "analytics/setup/AnalyticsSetupFormat.h"
#include "analytics/setup/page/AnalyticsSetupStore.h"
#include "feedback/setup/FeedbackSetupService.h"
#include "routes/AnalyticsStore.h"
#include "routes/AppDetail.h"
#include "routes/Auth.h"
#include "service/AuthStore.h"
#include "service/ResponseCache.h"

#include "support/FakePollClock.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <mutex>
#include "platform/OptionalCopies.h"

QM_OPTIONAL_COPIES_BEGIN

namespace {
const QString kWalkDemoPassword = QStringLiteral("walk-demo-password-1");
} // namespace

class TestSetupDemoWalk : public QObject {
    Q_OBJECT
private slots:
    void demoAccountWalksThroughEverySetupWrite()
    {
        QTemporaryDir dir;
        setCacheFolderForTesting(dir.filePath(QStringLiteral("cache")));
        testsupport::LocalServer server;
        QVERIFY(server.ok());
        standin::Api &api = server.server().api();
        qint64 inbox = 0;
        {
            std::lock_guard guard(api.lock());
            api.setSetting(QStringLiteral("demo_password"), kWalkDemoPassword);
            QVERIFY(!standin::ensureDemoAccount(api).isEmpty());
            standin::ensureDemoTrackedApps(api);
            standin::ensureDemoAnalytics(api);
            inbox = api.db()
                        .one(QStringLiteral("SELECT i.id FROM analytics_inboxes i JOIN tracked_apps t ON t.id = i.tracked_app_id"
                                            " JOIN users u ON u.id = i.user_id WHERE u.email = ? AND t.name = 'Trailhead'"),
                             {QString::fromLatin1(standin::demoEmail)})
                        ->value(QStringLiteral("id"))
                        .toLongLong();
        }
        const auto serverValue = [&](const QString &sql, const QVariantList &args) {
            std::lock_guard guard(api.lock());
            const auto row = api.db().one(sql, args);
            return row ? row->value(QStringLiteral("v")) : QVariant();
        };

        // Signed in as the demo account, with its password.
        InMemoryKeychain keychain;
        APIClient client(server.siteAddress(), &keychain);
        AuthStore auth(client, keychain);
        auth.setPendingEmail(QString::fromLatin1(standin::demoEmail));
        auth.setPendingPassword(kWalkDemoPassword);
        testsupport::run(auth.login());
        QVERIFY(auth.state().isActive());

        auto service = std::make_shared<LiveAnalyticsService>(client);
        FakePollClock clock;
        AnalyticsSession session{[] {}, nullptr};
        AnalyticsIndexStore index{service, QStringLiteral("analytics.index"), session};
        AnalyticsToasts toasts;
        QStringList toastsShown;
        QObject::connect(&toasts, &AnalyticsToasts::changed, [&] {
            if (toasts.current())
                toastsShown << toasts.current()->message;
        });
        AnalyticsAppStore app(inbox, AnalyticsPage::plain(AnalyticsPage::Kind::setup), service, index, toasts, clock, session,
                              AnalyticsAppStore::Options{});
        AnalyticsSetupStore store(app);
        store.service = service;
        store.rotate = [&client](qint64 id) -> QCoro::Task<AnalyticsKeyRotation> {
            LiveFeedbackSetupService feedback(client);
            QCoro::Task<FeedbackRotateKeyResponse> t = feedback.rotateKey(id);
            const FeedbackRotateKeyResponse r = co_await std::move(t);
            co_return AnalyticsKeyRotation{r.keyGraceDays, r.inbox.publicKey, r.inbox.previousPublicKey, r.inbox.previousKeyExpiresAt};
        };
        store.refreshUser = []() -> QCoro::Task<void> { co_return; };
        store.copy = [](const QString &) {};
        store.copySecret = [](const QString &) {};

        testsupport::run(store.load());
        QVERIFY(!store.loadFailure());
        QVERIFY(store.payload() && !store.payload()->disabled);

        // 1. A new app key: in the answer, the prompt and the code, and the old one still listed.
        const QString oldKey = store.payload()->setup.appKey;
        QVERIFY(testsupport::run(store.rotateKey()));
        QVERIFY(store.payload()->setup.appKey != oldKey);
        QCOMPARE(store.payload()->setup.previousAppKey, oldKey);
        QVERIFY(store.payload()->prompt.contains(store.payload()->setup.appKey));
        testsupport::run(store.load());
        QVERIFY(!store.payload()->prompt.contains(oldKey));

        // 2. RevenueCat connected: the secret once, then its first webhook makes it work.
        QVERIFY(testsupport::run(store.connectRevenue(QStringLiteral("revenuecat"))));
        QVERIFY(store.revenueSecret() && !store.revenueSecret()->secret.isEmpty());
        const auto revenueRow = [&] {
            for (const AnalyticsRevenueRow &row : store.payload()->setup.revenue)
                if (row.provider == QLatin1String("revenuecat"))
                    return row;
            return AnalyticsRevenueRow{};
        };
        QVERIFY(revenueRow().connected);
        QCOMPARE(revenueRow().status, AnalyticsRevenueStatus::waiting);
        store.dismissRevenueSecret();
        testsupport::run(service->sendRaw(inbox, QStringLiteral("revenue/revenuecat/webhook"), HTTPMethod::post, QByteArray("{}")));
        testsupport::run(store.load());
        QCOMPARE(revenueRow().status, AnalyticsRevenueStatus::ok);
        QCOMPARE(revenueRow().eventsReceived, 1);

        // 3. Sampling at a fixed 40 %.
        QVERIFY(testsupport::run(store.saveSampling(AnalyticsSampleMode::fixed, QStringLiteral("40"))));
        QCOMPARE(store.payload()->setup.settings.sampleMode, AnalyticsSampleMode::fixed);
        QCOMPARE(store.payload()->setup.settings.sampleRate, 0.4);

        // 4. The steps: the first one renamed and the last one hidden.
        AnalyticsStepsDraft steps = AnalyticsStepsDraft::fromSaved(store.payload()->setup.steps);
        QVERIFY(steps.steps.size() >= 2);
        steps.steps.first().label = QStringLiteral("Hello there");
        steps.steps.last().hidden = true;
        QVERIFY(testsupport::run(store.saveSteps(steps)));
        testsupport::run(store.load());
        QCOMPARE(store.payload()->setup.steps.first().label, QStringLiteral("Hello there"));
        QVERIFY(store.payload()->setup.steps.last().hidden);
        QVERIFY(!AnalyticsStepsDraft::fromSaved(store.payload()->setup.steps).differsFrom(store.payload()->setup.steps));

        // 5. The demo's alert made a spike of 150 %, then switched off.
        QVERIFY(!store.payload()->alerts.isEmpty());
        const AnalyticsAlertRule rule = store.payload()->alerts.first();
        QVERIFY(testsupport::run(store.saveAlert(rule, AnalyticsAlertKind::spike, 150)));
        QCOMPARE(store.payload()->alerts.first().kind, AnalyticsAlertKind::spike);
        QCOMPARE(store.payload()->alerts.first().thresholdPercent, 150);
        QVERIFY(testsupport::run(store.setAlertEnabled(store.payload()->alerts.first(), false)));
        testsupport::run(store.load());
        QCOMPARE(store.payload()->alerts.first().enabled, false);
        QCOMPARE(AnalyticsSetupFormat::alertCondition(store.payload()->alerts.first()), QStringLiteral("Spike by 150%"));

        // 6. One install of the app erased by its full id (from its page): it leaves the installs list.
        const auto installRows = [&] {
            const QByteArray raw = testsupport::run(service->getRaw(inbox, QStringLiteral("installs"), AnalyticsQuery{}));
            QList<qint64> ids;
            for (const QJsonValue &row : QJsonDocument::fromJson(raw).object().value(QStringLiteral("installs")).toArray())
                ids << row.toObject().value(QStringLiteral("id")).toInteger();
            return ids;
        };
        const QList<qint64> before = installRows();
        QVERIFY(!before.isEmpty());
        const QByteArray page = testsupport::run(service->getRaw(inbox, QStringLiteral("installs/%1").arg(before.first()), AnalyticsQuery{}));
        const QString install = QJsonDocument::fromJson(page).object().value(QStringLiteral("header")).toObject()
                                    .value(QStringLiteral("install_id")).toString();
        QVERIFY2(!install.isEmpty(), page.left(300).constData());
        QVERIFY(testsupport::run(store.erase(AnalyticsEraseKind::install, QStringLiteral(" ") + install + QStringLiteral("\n"))));
        const auto eraseNotice = store.notice(AnalyticsSetupStore::Section::of(AnalyticsSetupStore::Section::Kind::erase));
        QVERIFY(!eraseNotice || !eraseNotice->isError);
        const QList<qint64> after = installRows();
        QVERIFY(!after.contains(before.first()));

        // 7. Off: the setup answer carries the mark and the app is off; on again: collecting.
        const auto off = testsupport::run(store.turnOff());
        QVERIFY(off.has_value());
        QCOMPARE(serverValue(QStringLiteral("SELECT enabled AS v FROM analytics_inboxes WHERE id = ?"), {inbox}).toInt(), 0);
        testsupport::run(store.load());
        QVERIFY(store.payload()->disabled);
        QVERIFY(app.availability() != AnalyticsAvailability::unknown());
        QVERIFY(testsupport::run(store.turnOn()));
        QCOMPARE(serverValue(QStringLiteral("SELECT enabled AS v FROM analytics_inboxes WHERE id = ?"), {inbox}).toInt(), 1);
        testsupport::run(store.load());
        QVERIFY(!store.payload()->disabled);
        // What was configured before the pause is still there.
        QCOMPARE(store.payload()->setup.settings.sampleRate, 0.4);
        QCOMPARE(revenueRow().status, AnalyticsRevenueStatus::ok);
        QVERIFY(store.busy().isEmpty());
        QVERIFY2(toastsShown.contains(QStringLiteral("Analytics settings saved.")), qPrintable(toastsShown.join(QLatin1Char('|'))));
        waitForCacheWritesForTesting();
    }
};

QM_OPTIONAL_COPIES_END

QTEST_MAIN(TestSetupDemoWalk)
#include "tst_setup_demo_walk.moc"
