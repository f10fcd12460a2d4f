// The owned-apps import against the stand-in (App Store Connect and backend), and the background
// upload of listing versions it starts.
#include "AscTestKit.h"
#include "appstoreconnect/Uploaders.h"
#include "support/QuietNetwork.h"

#include <QSignalSpy>
#include <QTest>

using testsupport::run;
using Phase = OwnedAppsImporter::Phase;

namespace {

QString appId(int index)
{
    // Index 0 gives 1480007919 and index 1 gives 1480015838. The LL suffixes make the sum 64-bit,
    // so a larger index can't overflow an int.
    return QString::number(1480000000LL + 7919LL * (index + 1));
}

// Runs a task while moving the fake clock on, so its sleeps pass: the clock moves only while
// the task sleeps on it with nothing on its way to the server.
void runWithClock(QCoro::Task<void> task, FakePollClock &clock, const APIClient &client)
{
    // Set by the wrapper below through a pointer, so the loop can poll for the end of the task
    // without blocking on it.
    bool done = false;
    // The task and the pointer go in as parameters, not captures: a coroutine copies its
    // parameters into its own frame, while captures would live in the lambda object.
    auto wrapper = [](QCoro::Task<void> t, bool *fin) -> QCoro::Task<void> {
        co_await std::move(t);
        *fin = true;
    };
    auto w = wrapper(std::move(task), &done);
    // Runs on real time, apart from the fake clock, so a task that never ends fails after 60
    // seconds instead of hanging the test program.
    const QDeadlineTimer watchdog(60000);
    // Both halves are needed. With a request still on its way, moving the clock would charge fake
    // time to the network and spoil the tests that measure pauses.
    const auto sleeping = [&] { return clock.sleeperCount() > 0 && !testsupport::isAsking(client); };
    while (!done && !watchdog.hasExpired()) {
        // Small steps keep the measured times close to the sleeps asked for: a wait of 1 second
        // takes ten steps. After each step the events run, so a woken task can go on before the
        // clock moves again.
        if (sleeping())
            clock.advance(100);
        // Returns as soon as the task has ended or sleeps again, and waits no longer than the
        // watchdog has left. The max keeps the timeout from going below zero.
        testsupport::processEventsUntil([&] { return done || sleeping(); }, int(std::max<qint64>(watchdog.remainingTime(), 0)));
    }
    // A failure here leaves only this helper, not the calling test. The caller's later lines still
    // run, among them the ones that disconnect from the shared hub.
    QVERIFY(done);
}

// Tracks the catalogue's first `count` apps on iOS through the backend, as an import would (with
// the read-only key connected that an import needs).
QList<qint64> seedOwnedApps(AscEnv &env, int count)
{
    // Comes before the sync request, since the apps are posted the way an import posts them and an
    // import needs this key.
    env.connectReadOnlyKey();
    QJsonArray apps;
    for (int i = 0; i < count; ++i)
        apps.append(QJsonObject{{QStringLiteral("itunes_id"), appId(i).toLongLong()}, {QStringLiteral("platform"), QStringLiteral("ios")}});
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("country"), QStringLiteral("us")}, {QStringLiteral("apps"), apps}}).toJson();
    // Goes through the real client and the backend's own route, so the rows are those the backend
    // itself writes. The answer is ignored and the ids are read from the table instead.
    run(env.client.request(QStringLiteral("apps/sync-owned"), HTTPMethod::post, {}, body));
    QList<qint64> ids;
    // Sorted by row id, so the list follows the order of the posted apps and the tests can pair
    // ids[i] with appId(i).
    for (const auto &r : env.query(QStringLiteral("SELECT id FROM tracked_apps WHERE owned = 1 ORDER BY id")))
        ids << r.value(QStringLiteral("id")).toLongLong();
    return ids;
}

// Serves the apps index the test gives (a route of its own in case the server has none yet).
void serveAppsIndex(AscEnv &env, const QJsonArray &apps)
{
    {
        // The lock covers only the adding of the route. The inner block ends before force is
        // called, so the two steps don't overlap.
        std::lock_guard guard(env.api().lock());
        // This empty answer is only a fallback, there so that the path exists. The forced reply
        // below is the one that carries the test's apps.
        env.api().get(QStringLiteral("apps"), [](const standin::Call &) { return standin::Reply::json(QJsonObject{{QStringLiteral("apps"), QJsonArray{}}}); });
    }
    env.force(QStringLiteral("GET"), QStringLiteral("/api/v1/apps"), standin::Reply::json(QJsonObject{{QStringLiteral("apps"), apps}}));
}

// Builds an error in App Store Connect's own shape, an "errors" array with a "code" in each entry,
// so the client reads it as Apple's answer and not as one of the backend's.
standin::Reply ascError(int status, const char *code)
{
    return standin::Reply::json(QJsonObject{{QStringLiteral("errors"), QJsonArray{QJsonObject{{QStringLiteral("code"), QString::fromLatin1(code)}}}}}, status);
}

} // namespace

// Each test builds its own AscEnv, so servers, keys and tables start fresh.
// ListingVersionsHub::shared() is the exception: it outlives a test, and so does this object. A
// slot connected to the hub with this object as context must be disconnected before the test
// returns.
class TestImporter : public QObject {
    Q_OBJECT
private slots:
    void withoutAdminKey()
    {
        AscEnv env;
        // Neither key is connected at this point, yet the message asks for the Admin key, so that
        // check comes before the one for the read-only key.
        QVERIFY(!run(env.importer->run(QStringLiteral("us"))));
        QCOMPARE(env.importer->phase(), Phase::failed(QStringLiteral("Connect your Admin key first.")));
        // The refusal has to come before any call to Apple, not as the result of a failed one.
        QVERIFY(env.ascRequests().isEmpty());
    }

    void withoutReadOnlyKey()
    {
        AscEnv env;
        // Only the Admin key is saved. The import gets past its first check and stops at the
        // second, still without a request to Apple.
        testsupport::run(env.keys.save(env.makeKey()));
        QVERIFY(!run(env.importer->run(QStringLiteral("us"))));
        QCOMPARE(env.importer->phase(), Phase::failed(QStringLiteral("Connect a read-only key first, then sync owned apps.")));
        QVERIFY(env.ascRequests().isEmpty());
        // A refused run leaves no summary, so an empty value here means that no import has
        // finished yet.
        QCOMPARE(env.importer->lastSummary(), std::nullopt);
    }

    void importsEveryOwnedApp()
    {
        // Three apps make four listings, because the second one ships on iOS and Mac. The counts
        // below mix the two: progress and report requests go by app, imported rows by listing.
        AscEnv env(3);
        env.connectReadOnlyKey();
        const AdminKeyCredentials key = env.makeKey();
        testsupport::run(env.keys.save(key));
        QList<Phase> phases;
        // Connected before the run starts, since the listing phase is the first change and would
        // otherwise be missed.
        connect(env.importer.get(), &OwnedAppsImporter::phaseChanged, this, [&] { phases << env.importer->phase(); });
        QVERIFY(run(env.importer->run(QStringLiteral("us"))));
        // The first number counts apps already done, so three apps give four processing steps,
        // from 0 of 3 to 3 of 3, between listing and finished. The list is compared whole, so an
        // extra or repeated signal fails too.
        QCOMPARE(phases, (QList<Phase>{Phase::listing(), Phase::processing(0, 3), Phase::processing(1, 3), Phase::processing(2, 3),
                                       Phase::processing(3, 3), Phase::finished()}));
        // App 1: iOS; app 2: iOS and Mac; app 3: iOS. Two report requests per app.
        const auto listings = env.query(QStringLiteral("SELECT a.store_id AS itunes_id, a.platform, t.territories, a.country FROM tracked_apps a "
                                                      "LEFT JOIN owned_app_territories t ON t.app_id = a.id WHERE a.owned = 1 ORDER BY a.id"));
        // Rows come in the order of their ids: app 1, app 2 on iOS, app 2 on Mac, app 3. The LEFT
        // JOIN keeps a listing that has no territories row, so the count depends on the listings
        // alone.
        QCOMPARE(listings.size(), 4);
        QCOMPARE(listings[1].value(QStringLiteral("platform")).toString(), QStringLiteral("ios"));
        QCOMPARE(listings[2].value(QStringLiteral("platform")).toString(), QStringLiteral("mac"));
        // The same store id on both platforms shows that they are two rows of one app, told apart
        // only by the platform.
        QCOMPARE(listings[1].value(QStringLiteral("itunes_id")).toString(), listings[2].value(QStringLiteral("itunes_id")).toString());
        QVERIFY(listings[0].value(QStringLiteral("territories")).toString().contains(QLatin1String("USA")));
        QCOMPARE(listings[0].value(QStringLiteral("country")).toString(), QStringLiteral("us"));
        const SyncSummary summary = *env.importer->lastSummary();
        QCOMPARE(summary.imported, 4);
        // Three apps times two requests each. The Mac listing adds none, because the requests
        // belong to the app.
        QCOMPARE(summary.analyticsRequests, 6);
        QVERIFY(summary.keywordsSeeded > 0);
        QCOMPARE(summary.message, std::nullopt);
        // Counts the requests on Apple's side as well, so the summary can't claim requests that
        // were never stored.
        QCOMPARE(env.query(QStringLiteral("SELECT id FROM asc_report_requests")).size(), 6);
        // Live texts per storefront: titles, subtitles and keyword fields.
        const auto live = env.query(QStringLiteral("SELECT title, subtitle, keywords FROM live_listings WHERE country = 'fr'"));
        QVERIFY(!live.isEmpty());
        QVERIFY(!live.first().value(QStringLiteral("keywords")).toString().isEmpty());
        // The owned ids are known without another request.
        const int before = int(env.ascRequests().size());
        // Gives 3 and not 4, as it holds app ids and not listings. The unchanged request count
        // proves that the answer came from what the import left behind.
        QCOMPARE(run(env.owned->adamIds(key))->size(), 3);
        QCOMPARE(env.ascRequests().size(), before);

        // A second run reuses Apple's report requests and imports nothing new.
        const int posts = int(env.ascRequests().count(QStringLiteral("POST asc/v1/analyticsReportRequests")));
        QVERIFY(run(env.importer->run(QStringLiteral("us"))));
        QCOMPARE(env.ascRequests().count(QStringLiteral("POST asc/v1/analyticsReportRequests")), posts);
        QCOMPARE(env.importer->lastSummary()->imported, 0);
    }

    // With the agreements missing, the import says so instead of blaming the key, and keeps it.
    void missingAgreementStopsTheImportWithApplesReason()
    {
        AscEnv env(2);
        env.connectReadOnlyKey();
        const AdminKeyCredentials key = env.makeKey();
        testsupport::run(env.keys.save(key));
        // Set once both keys are in place, so the import is the first step to meet the missing
        // agreement.
        env.setSetting(QString::fromLatin1(standin::ascAgreementsMissingSetting), QStringLiteral("1"));
        QVERIFY(!run(env.importer->run(QStringLiteral("us"))));
        QCOMPARE(env.importer->phase().kind, Phase::Kind::failed);
        const QString message = env.importer->phase().message;
        // Only the start is compared, so the rest of the wording may change. VERIFY2 prints the
        // whole message when the check fails.
        QVERIFY2(message.startsWith(QLatin1String("An App Store Connect agreement is missing or has expired")), qPrintable(message));
        QVERIFY2(!message.contains(QLatin1String("Admin-role key")), qPrintable(message));
        // An agreement problem says nothing about the key. Dropping it here would make the user
        // enter it again for no reason.
        QVERIFY(env.keys.credentials() == key);
    }

    void createsOnlyTheMissingReportRequest()
    {
        AscEnv env(1);
        env.connectReadOnlyKey();
        testsupport::run(env.keys.save(env.makeKey()));
        env.query(QStringLiteral("INSERT INTO asc_report_requests(id, app_id, access_type) VALUES('existing-1', ?, 'ONGOING')"), {appId(0)});
        QVERIFY(run(env.importer->run(QStringLiteral("us"))));
        // One POST instead of the usual two for one app: the existing ongoing request is used as
        // it is.
        QCOMPARE(env.ascRequests().count(QStringLiteral("POST asc/v1/analyticsReportRequests")), 1);
        const auto recorded = env.query(QStringLiteral("SELECT access_type, apple_request_id FROM owned_app_report_requests ORDER BY rowid"));
        // The backend must hear of both requests, the one found and the one just made. Sorting by
        // rowid puts the found one first, with Apple's own id.
        QCOMPARE(recorded.size(), 2);
        QCOMPARE(recorded[0].value(QStringLiteral("access_type")).toString(), QStringLiteral("ONGOING"));
        QCOMPARE(recorded[0].value(QStringLiteral("apple_request_id")).toString(), QStringLiteral("existing-1"));
        QCOMPARE(recorded[1].value(QStringLiteral("access_type")).toString(), QStringLiteral("ONE_TIME_SNAPSHOT"));
    }

    void accountWithoutApps()
    {
        AscEnv env(0);
        env.connectReadOnlyKey();
        const AdminKeyCredentials key = env.makeKey();
        testsupport::run(env.keys.save(key));
        // An account without apps is a success, not an error: the run returns true and ends in the
        // finished phase, with the explanation in the summary's message.
        QVERIFY(run(env.importer->run(QStringLiteral("us"))));
        QCOMPARE(env.importer->lastSummary(), (SyncSummary{0, 0, 0, QStringLiteral("No owned apps found in your account.")}));
        QCOMPARE(env.importer->phase(), Phase::finished());
        // The entry must exist and hold an empty set. That is a known answer of "no apps", unlike
        // an entry that was never filled.
        QCOMPARE(env.owned->entry()->adamIds, QSet<QString>());
    }

    void failedTerritoriesAndAppWithoutVersions()
    {
        AscEnv env(5);  // the fifth app ships no version
        env.connectReadOnlyKey();
        testsupport::run(env.keys.save(env.makeKey()));
        // Only the first app's availability fails. The import has to go on without its territories
        // and still return true.
        env.force(QStringLiteral("GET"), QStringLiteral("/asc/v1/apps/%1/appAvailabilityV2").arg(appId(0)), ascError(500, "UNEXPECTED_ERROR"));
        QVERIFY(run(env.importer->run(QStringLiteral("us"))));
        // The LEFT JOIN returns the app's row even when no territories are stored for it, so
        // first() has a row to read. A null column reads as an empty string, which compares equal
        // to QString().
        const auto first = env.query(QStringLiteral("SELECT t.territories FROM tracked_apps a LEFT JOIN owned_app_territories t ON t.app_id = a.id WHERE a.store_id = ?"), {appId(0)});
        QCOMPARE(first.first().value(QStringLiteral("territories")).toString(), QString());  // key left out, not null
        // The inner join drops an app without live texts, so a row here shows that the app has a
        // listing text although it ships no version.
        const auto noVersion = env.query(QStringLiteral("SELECT a.platform, l.title, l.keywords FROM tracked_apps a JOIN live_listings l ON l.app_id = a.id "
                                                        "WHERE a.store_id = ?"), {appId(4)});
        // Needed before the loop, which would pass without checking anything on an empty result.
        QVERIFY(!noVersion.isEmpty());
        for (const auto &row : noVersion) {
            QCOMPARE(row.value(QStringLiteral("platform")).toString(), QStringLiteral("ios"));
            QVERIFY(!row.value(QStringLiteral("title")).toString().isEmpty());
            // Must be null and not an empty text: the keyword field is unknown without a version,
            // which differs from a field left blank.
            QVERIFY(row.value(QStringLiteral("keywords")).isNull());
        }
    }

    void failureOfTheSecondPostKeepsTheFirstApp()
    {
        AscEnv env(3);
        env.connectReadOnlyKey();
        testsupport::run(env.keys.save(env.makeKey()));
        // The phase signal serves as a hook into the running import. At 1 of 3 the first app is
        // already stored, so the error put in place now hits the post for the second one.
        connect(env.importer.get(), &OwnedAppsImporter::phaseChanged, this, [&] {
            if (env.importer->phase() == Phase::processing(1, 3))
                env.force(QStringLiteral("POST"), QStringLiteral("/api/v1/apps/sync-owned"), standin::Reply::error(500, QStringLiteral("Database busy")));
        });
        QSignalSpy summaries(env.importer.get(), &OwnedAppsImporter::lastSummaryChanged);
        QVERIFY(!run(env.importer->run(QStringLiteral("us"))));
        QCOMPARE(env.importer->phase().kind, Phase::Kind::failed);
        // The expected text is built from the same error type the client uses, so the test checks
        // that the backend's reason reaches the phase and doesn't depend on the exact wording.
        QCOMPARE(env.importer->phase().message, APIError::server(500, QStringLiteral("Database busy")).errorDescription());
        // One row is the first app's single iOS listing. Apps are posted one at a time, so a later
        // failure doesn't take back what is already stored.
        QCOMPARE(env.query(QStringLiteral("SELECT id FROM tracked_apps WHERE owned = 1")).size(), 1);
        // The summary is published only by a run that gets to its end. A partial import must
        // neither signal one nor leave one behind.
        QCOMPARE(summaries.count(), 0);
        QCOMPARE(env.importer->lastSummary(), std::nullopt);
    }

    // Two imports started together send one set of requests and share the result.
    void oneImportAtATime()
    {
        AscEnv env(2);
        env.connectReadOnlyKey();
        testsupport::run(env.keys.save(env.makeKey()));
        // Optional, so "not finished yet" stays apart from "finished with false".
        std::optional<bool> a, b;
        // Without captures, for the same reason as the wrapper in runWithClock. Each coroutine
        // writes its result into the caller's variable, which the wait below keeps in scope.
        auto collect = [](OwnedAppsImporter *importer, std::optional<bool> *out) -> QCoro::Task<void> {
            QCoro::Task<bool> running = importer->run(QStringLiteral("us"));
            *out = co_await std::move(running);
        };
        // A QCoro task starts at once and runs to its first suspension, so both calls are made
        // before the event loop turns and the second one meets an import under way.
        auto t1 = collect(env.importer.get(), &a);
        auto t2 = collect(env.importer.get(), &b);
        // Waits until both optionals hold a value, whatever it is. The next line then checks the
        // values themselves.
        QTRY_VERIFY_WITH_TIMEOUT(a && b, 20000);
        QVERIFY(*a && *b);
        QCOMPARE(env.ascRequests().count(QStringLiteral("GET asc/v1/apps")), 1);
        // Two apps times two report requests. Two separate imports could have sent up to eight.
        QCOMPARE(env.ascRequests().count(QStringLiteral("POST asc/v1/analyticsReportRequests")), 4);
        QCOMPARE(env.importer->lastSummary()->imported, 3);  // app 2 has an iOS and a Mac listing
    }

    void uploadAllFollowsTheAppsIndex()
    {
        AscEnv env(2);
        const AdminKeyCredentials key = env.makeKey();
        const QList<qint64> ids = seedOwnedApps(env, 2);
        const qint64 first = ids[0];
        const qint64 second = ids[1];
        // The index lists app 1 twice (same store id) and a Google Play app with app 2's id.
        serveAppsIndex(env, QJsonArray{QJsonObject{{QStringLiteral("id"), first}, {QStringLiteral("platform"), QStringLiteral("ios")}, {QStringLiteral("store_id"), appId(0)}},
                                       QJsonObject{{QStringLiteral("id"), second}, {QStringLiteral("store_id"), appId(0)}},
                                       QJsonObject{{QStringLiteral("id"), 999}, {QStringLiteral("platform"), QStringLiteral("android")}, {QStringLiteral("store_id"), appId(1)}}});
        // One backend rate limit (Retry-After 0, so a 1 s wait) earns one retry.
        env.force(QStringLiteral("PUT"), QStringLiteral("/api/v1/apps/%1/listing-versions").arg(first),
                  standin::Reply::error(429).withHeader("Retry-After", "0"));
        // Counts finished uploads by tracked app id, the signal's first argument.
        QSignalSpy uploaded(&ListingVersionsHub::shared(), &ListingVersionsHub::listingVersionsUploaded);
        // Read from the test's clock, because the waits of the run pass there and not in real
        // time.
        const QDateTime start = env.clock.now();
        runWithClock(ListingVersionsUploader::uploadAll(env.client, env.clock, {appId(0), appId(1)}, key, makeCancelFlag()), env.clock, env.client);
        // Both rows with app 1's store id are announced, in index order. The second one names no
        // platform and still counts. The Android row is left out although its store id is among
        // the ids passed in.
        QCOMPARE(uploaded.count(), 2);
        QCOMPARE(uploaded[0][0].toLongLong(), first);
        QCOMPARE(uploaded[1][0].toLongLong(), second);
        const auto stored = env.query(QStringLiteral("SELECT app_id, body FROM listing_versions"));
        QCOMPARE(stored.size(), 2);  // app 1's two iOS versions, stored once under the first id
        QCOMPARE(stored[0].value(QStringLiteral("app_id")).toLongLong(), first);
        QVERIFY(stored[0].value(QStringLiteral("body")).toString().contains(QLatin1String("\"created_at\"")));
        QVERIFY(start.msecsTo(env.clock.now()) >= 1000);
    }

    // The pause between two apps is measured on the monotonic clock: the wall clock set back or
    // forward an hour during an upload neither stalls the run nor skips the pause.
    void uploadPacingIgnoresWallClockChanges_data()
    {
        // In milliseconds: 3600000 is 60 x 60 x 1000.
        QTest::addColumn<qint64>("shift");
        QTest::newRow("set back an hour") << qint64(-3600000);
        QTest::newRow("set forward an hour") << qint64(3600000);
    }
    void uploadPacingIgnoresWallClockChanges()
    {
        QFETCH(qint64, shift);
        AscEnv env(2);
        const AdminKeyCredentials key = env.makeKey();
        const QList<qint64> ids = seedOwnedApps(env, 2);
        serveAppsIndex(env, QJsonArray{QJsonObject{{QStringLiteral("id"), ids[0]}, {QStringLiteral("store_id"), appId(0)}},
                                       QJsonObject{{QStringLiteral("id"), ids[1]}, {QStringLiteral("store_id"), appId(1)}}});
        QList<qint64> uploadedAt;
        // The slot captures this pointer by value and needs only the clock, not the whole
        // environment.
        FakePollClock *clock = &env.clock;
        // The clock is shifted inside the first "uploaded" signal, so the jump falls between the
        // two uploads, where the pause is worked out. The times are taken from elapsedMs, which
        // the shift must not touch.
        connect(&ListingVersionsHub::shared(), &ListingVersionsHub::listingVersionsUploaded, this, [&uploadedAt, clock, shift] {
            uploadedAt.append(clock->elapsedMs());
            if (uploadedAt.size() == 1)
                clock->shiftWallClock(shift);
        });
        runWithClock(ListingVersionsUploader::uploadAll(env.client, env.clock, {appId(0), appId(1)}, key, makeCancelFlag()), env.clock, env.client);
        // The slot holds a reference to the local uploadedAt while its context object lives on, so
        // it must go before this function returns. The next data row connects a fresh one.
        disconnect(&ListingVersionsHub::shared(), nullptr, this, nullptr);
        QCOMPARE(uploadedAt.size(), 2);
        // The pause sleeps on the test's clock what is left of the pacing after the upload's own
        // (real, short) time. Between the two "uploaded" moments the test's clock also moves on
        // while the second upload runs (100 ms a step), more on a busy machine: some pause, far
        // from the hour the wall clock moved.
        const qint64 pause = uploadedAt[1] - uploadedAt[0];
        // A pause taken from the wall clock would last about 3600000 ms after the step back, far
        // over the limit. The extra 2000 ms leave room for the steps made while the second upload
        // runs.
        QVERIFY2(pause > 0 && pause <= ListingVersionsUploader::pacingMs + 2000, qPrintable(QString::number(pause)));
    }

    void uploadAllStopsOnARejectedKey()
    {
        AscEnv env(2);
        const AdminKeyCredentials key = env.makeKey();
        const QList<qint64> ids = seedOwnedApps(env, 2);
        serveAppsIndex(env, QJsonArray{QJsonObject{{QStringLiteral("id"), ids[0]}, {QStringLiteral("store_id"), appId(0)}},
                                       QJsonObject{{QStringLiteral("id"), ids[1]}, {QStringLiteral("store_id"), appId(1)}}});
        // Apple refuses the first app's versions with a 401. The same key would be refused for the
        // next app too, so the run has to end here and not move on.
        env.force(QStringLiteral("GET"), QStringLiteral("/asc/v1/apps/%1/appStoreVersions").arg(appId(0)), ascError(401, "NOT_AUTHORIZED"));
        QSignalSpy uploaded(&ListingVersionsHub::shared(), &ListingVersionsHub::listingVersionsUploaded);
        runWithClock(ListingVersionsUploader::uploadAll(env.client, env.clock, {appId(0), appId(1)}, key, makeCancelFlag()), env.clock, env.client);
        QCOMPARE(uploaded.count(), 0);
        QVERIFY(env.ascRequests().isEmpty());  // nothing asked for the second app
    }

    void uploadAllStopsWhenCancelled()
    {
        AscEnv env(2);
        const AdminKeyCredentials key = env.makeKey();
        const QList<qint64> ids = seedOwnedApps(env, 2);
        serveAppsIndex(env, QJsonArray{QJsonObject{{QStringLiteral("id"), ids[0]}, {QStringLiteral("store_id"), appId(0)}},
                                       QJsonObject{{QStringLiteral("id"), ids[1]}, {QStringLiteral("store_id"), appId(1)}}});
        // The flag is shared: the slot and the uploader hold copies of one handle, and setting it
        // through either is seen by both.
        const CancelFlag cancel = makeCancelFlag();
        QSignalSpy uploaded(&ListingVersionsHub::shared(), &ListingVersionsHub::listingVersionsUploaded);
        // Cancels from within the first upload's signal, so the first app is complete and the run
        // finds the flag set before it gets to the second.
        connect(&ListingVersionsHub::shared(), &ListingVersionsHub::listingVersionsUploaded, this, [cancel] { *cancel = true; });
        runWithClock(ListingVersionsUploader::uploadAll(env.client, env.clock, {appId(0), appId(1)}, key, cancel), env.clock, env.client);
        QCOMPARE(uploaded.count(), 1);
        // Left connected, this slot would go on setting the flag at each later upload signal from
        // the shared hub.
        disconnect(&ListingVersionsHub::shared(), nullptr, this, nullptr);
    }
};

// Provides main with the application object that event processing and network calls need. The moc
// include must follow, since the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestImporter)
#include "tst_importer.moc"
