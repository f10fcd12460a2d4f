// The optimizer's view model against the in-process server on a fake clock: loading, the
// debounced analysis and its stale-answer guards, market switches and the unsaved-changes rule,
// save bodies, the numbered loads, and the live listing read with a faked App Store Connect.
#include "OptimizerFixtures.h"
#include "OptimizerTestKit.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

// Walks the view model through the steps a user takes and checks its state along with the requests
// that reached the server. The usual order is an OptimizerEnv, any settings or fake live data,
// makeModel(), load(), and then edits. The debounce runs on the fake clock, so a test has to
// advance it, while network answers arrive in real time and are waited for with testsupport::run()
// or the QTRY macros. Calls that return a task are run to their end, or held open where two
// operations have to overlap.
class TestOptimizerViewModel : public QObject {
    Q_OBJECT
private slots:
    void loadTakesTheDefaultMarketAndAnalysesNothing();
    void beforeTheFirstLoad();
    void typingSendsOneAnalysisWithTheFinalText();
    void analysisAfterMarketSwitchIsDropped();
    void unsavedChangesAskBeforeSwitching();
    void discardAndSaveResolveThePendingMarket();
    void lateLoadAnswerDoesNotReplaceNewerMarket();
    void saveBodies_data();
    void saveBodies();
    void saveShowsMessageAndReloads();
    void failedSaveKeepsEdits();
    void googlePlayComparesTheDescription();
    void cleanUpAndAppendEditTheKeywordField();
    void noAdminKeyReadsNothing();
    void liveReadFillsAndUploads();
    void unreadKeywordFieldUploadsNoTexts();
    void noAppStoreIdEndsWithMessage();
    void prefillNeverEmptiesAField();
    void closedScreenStillFinishesUploads();
    void usedBeforeMatchesFollowTheKeywordField();
};

void TestOptimizerViewModel::loadTakesTheDefaultMarketAndAnalysesNothing()
{
    OptimizerEnv env;
    env.makeModel();
    env.load();
    auto &m = *env.model;
    QCOMPARE(m.country(), QStringLiteral("us"));
    QCOMPARE(m.title(), QStringLiteral("Snapper"));
    QCOMPARE(m.targetCount(), 2);
    QCOMPARE(m.markets().size(), 3);
    QVERIFY(m.analysis());
    QVERIFY(!m.hasUnsavedChanges());
    QVERIFY(!m.isLoading());
    QCOMPARE(env.clock.sleeperCount(), 0);  // loading the draft schedules no analysis
    // Going well past the load and then waiting for a quiet network gives a stray analysis time to
    // show up. Without both steps the zero below could simply be read too early.
    env.clock.advance(1000);
    QVERIFY(testsupport::waitForQuietNetwork(env.client));
    QCOMPARE(env.analysisRequests, 0);
}

void TestOptimizerViewModel::beforeTheFirstLoad()
{
    OptimizerEnv env;
    env.makeModel();
    env.model->setTitle(QStringLiteral("x"));
    // With no snapshot loaded an edit schedules no analysis, so nothing sleeps on the clock.
    QCOMPARE(env.clock.sleeperCount(), 0);
    env.model->selectMarket(QStringLiteral("fr"));  // no snapshot: loads at once
    // The title set above does not count as an unsaved change yet, so the switch goes ahead
    // without asking. selectMarket() returns before the answer is in, hence the wait.
    QTRY_COMPARE(env.model->country(), QStringLiteral("fr"));
}

void TestOptimizerViewModel::typingSendsOneAnalysisWithTheFinalText()
{
    OptimizerEnv env;
    env.makeModel();
    env.load();
    auto &m = *env.model;
    QString title = m.title();
    // Five edits 100 ms apart turn "Snapper" into "Snapper Photo". The count of 0 after the loop
    // needs a delay that outlasts the last 100 ms gap, and the count of 1 after settling shows
    // that the edits share a single request.
    for (const char *c : {" P", "h", "o", "t", "o"}) {
        title += QLatin1String(c);
        m.setTitle(title);
        env.clock.advance(100);
    }
    QCOMPARE(env.analysisRequests, 0);
    env.settleAnalysis();
    QCOMPARE(env.analysisRequests, 1);
    QCOMPARE(m.analysis()->fields.title.value, QStringLiteral("Snapper Photo"));
    QCOMPARE(m.analysis()->coveredCount, 0);
    // "Snapper Photo" covers none of the targets and "Photo Editor" covers one, so the change from
    // 0 to 1 shows that the second analysis replaced the first.
    m.setTitle(QStringLiteral("Photo Editor"));
    env.settleAnalysis();
    QCOMPARE(m.analysis()->coveredCount, 1);
}

void TestOptimizerViewModel::analysisAfterMarketSwitchIsDropped()
{
    OptimizerEnv env;
    env.makeModel();
    env.load();
    auto &m = *env.model;
    // The analysis answers, counted as the client receives them.
    int analysisAnswers = 0;
    auto *network = env.client.findChild<QNetworkAccessManager *>();
    QVERIFY(network);
    // The load's answers pass through the same network manager, so only the analysis path is
    // counted.
    QObject::connect(network, &QNetworkAccessManager::finished, &m, [&analysisAnswers](QNetworkReply *reply) {
        if (reply->url().path().endsWith(QLatin1String("/optimize/analyze")))
            ++analysisAnswers;
    });
    m.setTitle(QStringLiteral("Photo Editor"));
    {
        // The server holds its answers (its handlers run under this lock) until the load has
        // started, however quickly it would answer the analysis.
        std::unique_lock answersWait(env.api().lock());
        env.clock.advance(MetadataOptimizerViewModel::analysisDelayMs);  // request sent
        QVERIFY(m.isAnalyzing());
        // A QCoro task runs from the moment it is called up to its first suspension, so the load
        // has begun while the analysis answer is still held back. The task is kept so that it can
        // be finished after the lock is released.
        auto loading = m.load(QStringLiteral("fr"));  // a load comes in between
        // The lock has to go before the task is run: the server needs it to answer the load, and
        // this thread would otherwise wait for an answer that it is blocking itself.
        answersWait.unlock();
        testsupport::run(std::move(loading));
    }
    QCOMPARE(env.clock.sleeperCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(analysisAnswers, 1, 20000);  // the analysis answer arrives, and is dropped
    QCOMPARE(m.country(), QStringLiteral("fr"));
    // The dropped answer was for "Photo Editor". Seeing the loaded title here shows that the
    // analysis belongs to the new market's load.
    QCOMPARE(m.analysis()->fields.title.value, QStringLiteral("Snapper"));
    QVERIFY(!m.isAnalyzing());
}

// With unsaved edits selectMarket() only records the wanted market as pending and leaves the shown
// one in place. Nothing is loaded until the pending market is resolved, and clearing it keeps both
// the market and the edits.
void TestOptimizerViewModel::unsavedChangesAskBeforeSwitching()
{
    OptimizerEnv env;
    env.makeModel();
    env.load();
    auto &m = *env.model;
    m.setKeywords(QStringLiteral("photo"));
    QVERIFY(m.hasUnsavedChanges());
    m.selectMarket(QStringLiteral("us"));  // the market shown: nothing
    QVERIFY(!m.pendingMarket());
    m.selectMarket(QStringLiteral("fr"));
    QCOMPARE(m.pendingMarket(), QStringLiteral("fr"));
    QCOMPARE(m.country(), QStringLiteral("us"));
    m.clearPendingMarket();  // the dialog's Cancel
    QVERIFY(!m.pendingMarket());
    QCOMPARE(m.keywords(), QStringLiteral("photo"));
    // A changed description is no unsaved change for an App Store app.
    m.setKeywords(QString());
    // With the keywords emptied again, as they were loaded, the description is the only field that
    // differs.
    m.setDescription(QStringLiteral("Long text"));
    QVERIFY(!m.hasUnsavedChanges());
}

void TestOptimizerViewModel::discardAndSaveResolveThePendingMarket()
{
    OptimizerEnv env;
    env.makeModel();
    env.load();
    auto &m = *env.model;
    m.setKeywords(QStringLiteral("dropped"));
    m.selectMarket(QStringLiteral("fr"));
    // Passing false gives up the edits and loads the pending market. The empty keywords checked
    // below show that "dropped" was not carried over to fr.
    m.resolvePendingMarket(false);
    QVERIFY(!m.pendingMarket());
    QTRY_COMPARE(m.country(), QStringLiteral("fr"));
    QCOMPARE(m.keywords(), QString());

    m.setKeywords(QStringLiteral("foto,kamera"));
    m.selectMarket(QStringLiteral("us"));
    m.resolvePendingMarket(true);  // saved to fr, then us loaded
    // resolvePendingMarket() returns before its work is done, so the wait covers both parts: the
    // load of us and the end of the save.
    QTRY_VERIFY(m.country() == QStringLiteral("us") && !m.isSaving());
    QCOMPARE(m.message(), QStringLiteral("Draft saved and re-analyzed."));
    // Reading fr from the server again shows that the edits were stored under the market they were
    // typed for and not under us, the market being switched to.
    env.load(QStringLiteral("fr"));
    QCOMPARE(m.keywords(), QStringLiteral("foto,kamera"));
}

// Two loads overlap and the older one is answered last. The fr load starts first but is held by
// the server, jp loads completely, and only then is fr released; its answer must change neither
// the market, nor the text typed since, nor the loading flag.
void TestOptimizerViewModel::lateLoadAnswerDoesNotReplaceNewerMarket()
{
    OptimizerEnv env;
    env.makeModel();
    env.load();
    auto &m = *env.model;
    env.setSetting(QStringLiteral("optimizer.hold_country"), QStringLiteral("fr"));
    // Held as a task and not run here, because it cannot finish until the setting below is
    // cleared.
    QCoro::Task<void> late = m.load(QStringLiteral("fr"));  // answered last
    env.load(QStringLiteral("jp"));
    QCOMPARE(m.country(), QStringLiteral("jp"));
    QVERIFY(!m.isLoading());
    m.setTitle(QStringLiteral("Typed since"));
    env.setSetting(QStringLiteral("optimizer.hold_country"), QString());
    // The outdated load still has to run to its end. It drops its answer, but whoever awaits it
    // must not be left hanging.
    testsupport::run(std::move(late));
    QCOMPARE(m.country(), QStringLiteral("jp"));
    QCOMPARE(m.title(), QStringLiteral("Typed since"));
    QVERIFY(m.hasUnsavedChanges());
    QVERIFY(!m.isLoading());
    QVERIFY(!m.pendingMarket());
}

// The platform decides the third text field: keywords for the App Store, description for Google
// Play. The country key is left out, not sent empty, while no market is loaded, and an empty
// subtitle is still sent as "" so that a field can be cleared.
void TestOptimizerViewModel::saveBodies_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("app store") << QStringLiteral("ios") << true
                               << QByteArray("{\"country\":\"us\",\"meta_title\":\"T\",\"meta_subtitle\":\"\",\"meta_keywords\":\"k\"}");
    QTest::newRow("google play") << QStringLiteral("android") << true
                                 << QByteArray("{\"country\":\"us\",\"meta_title\":\"T\",\"meta_subtitle\":\"\",\"meta_description\":\"d\"}");
    QTest::newRow("no market yet") << QStringLiteral("ios") << false
                                   << QByteArray("{\"meta_title\":\"T\",\"meta_subtitle\":\"\",\"meta_keywords\":\"k\"}");
}

void TestOptimizerViewModel::saveBodies()
{
    QFETCH(QString, platform);
    QFETCH(bool, loaded);
    QFETCH(QByteArray, body);
    OptimizerEnv env(platform);
    env.makeModel();
    if (loaded)
        env.load();
    auto &m = *env.model;
    // All four fields are set in each row, so a key absent from the body was left out by the
    // platform rule and not for lack of text.
    m.setTitle(QStringLiteral("T"));
    m.setSubtitle(QString());
    m.setKeywords(QStringLiteral("k"));
    m.setDescription(QStringLiteral("d"));
    // The comparison is byte for byte, so the names and the order of the keys matter as well as
    // the values.
    QCOMPARE(json::encode(m.saveBody(), json::Keys::wire), body);
}

void TestOptimizerViewModel::saveShowsMessageAndReloads()
{
    OptimizerEnv env;
    env.makeModel();
    env.load();
    auto &m = *env.model;
    m.setTitle(QStringLiteral("Photo Editor"));
    QVERIFY(m.hasUnsavedChanges());
    testsupport::run(m.save(m.country()));
    QCOMPARE(m.message(), QStringLiteral("Draft saved and re-analyzed."));
    QVERIFY(m.savedAt());
    QVERIFY(!m.hasUnsavedChanges());
    // The clock has not moved since the edit, so this analysis came with the reload that follows
    // the save and not from the debounce.
    QCOMPARE(m.analysis()->coveredCount, 1);
    QVERIFY(m.markets().at(0).hasDraft);
    // The reload failing still reports the save.
    {
        // The server's handlers run under this lock, so the forced reply is never set while one of
        // them is running.
        std::lock_guard guard(env.api().lock());
        env.api().forceReply(QStringLiteral("GET"), QStringLiteral("/api/v1/apps/%1/optimize").arg(env.appId),
                             standin::Reply::error(500, QStringLiteral("Reload broke")));
    }
    // Only the GET is forced to fail, so the PUT goes through. The success message and the
    // reload's error then stand side by side, which tells the user that the draft is stored
    // although the screen could not be refreshed.
    m.setTitle(QStringLiteral("Again"));
    testsupport::run(m.save(m.country()));
    QCOMPARE(m.message(), QStringLiteral("Draft saved and re-analyzed."));
    QVERIFY(m.errorMessage());
}

void TestOptimizerViewModel::failedSaveKeepsEdits()
{
    OptimizerEnv env;
    env.makeModel();
    env.load();
    auto &m = *env.model;
    m.setTitle(QStringLiteral("Edited"));
    {
        std::lock_guard guard(env.api().lock());
        // The PUT itself is refused, so no reload may follow that would replace the edits with the
        // server's draft.
        env.api().forceReply(QStringLiteral("PUT"), QStringLiteral("/api/v1/apps/%1/optimize").arg(env.appId), standin::Reply::error(401));
    }
    testsupport::run(m.save(m.country()));
    QVERIFY(m.errorMessage());
    QVERIFY(!m.message());
    QVERIFY(!m.savedAt());
    // The edits remain marked as unsaved, so the user can try again, and a market switch would
    // still ask first.
    QVERIFY(m.hasUnsavedChanges());
    QCOMPARE(m.title(), QStringLiteral("Edited"));
    QVERIFY(!m.isSaving());
}

void TestOptimizerViewModel::googlePlayComparesTheDescription()
{
    OptimizerEnv env(QStringLiteral("android"));
    env.makeModel();
    env.load();
    auto &m = *env.model;
    QVERIFY(m.isGooglePlay());
    // Google Play has no keyword field in its listing, so text typed there is kept but does not
    // count as a change.
    m.setKeywords(QStringLiteral("ignored"));
    QVERIFY(!m.hasUnsavedChanges());
    // Adding to the loaded text guarantees a difference whatever the description was.
    m.setDescription(m.description() + QStringLiteral(" More."));
    QVERIFY(m.hasUnsavedChanges());
    QVERIFY(m.playLiveListing());
    m.prefillFromLive();
    QCOMPARE(m.description(), m.playLiveListing()->description.value());
    QCOMPARE(m.keywords(), QStringLiteral("ignored"));  // keyword field untouched
}

void TestOptimizerViewModel::cleanUpAndAppendEditTheKeywordField()
{
    OptimizerEnv env;
    env.makeModel();
    auto &m = *env.model;
    m.setKeywords(QStringLiteral("a,a"));
    m.cleanUpKeywords();  // no analysis: nothing
    QCOMPARE(m.keywords(), QStringLiteral("a,a"));
    env.load();
    m.setKeywords(QStringLiteral(" Photo ,editor,photo,, PHOTO ,maker"));
    env.settleAnalysis();
    // Six entries go in and three stay. Spaces around an entry are trimmed, the empty one goes,
    // and "photo" and "PHOTO" count as repeats of "Photo", whose spelling and place are kept.
    m.cleanUpKeywords();
    QCOMPARE(m.keywords(), QStringLiteral("Photo,editor,maker"));
    m.appendKeyword(QStringLiteral("collage"));
    QCOMPARE(m.keywords(), QStringLiteral("Photo,editor,maker,collage"));
    QVERIFY(env.clock.sleeperCount() > 0);  // an ordinary edit: analysis scheduled
}

void TestOptimizerViewModel::noAdminKeyReadsNothing()
{
    OptimizerEnv env;
    env.makeModel();
    env.load();
    auto &m = *env.model;
    // Without an Admin key the fetch ends with an empty result before it reaches App Store
    // Connect, and the resync below ends without a message, since a missing key is not treated as
    // a failed read.
    QVERIFY(testsupport::run(m.fetchLiveListing()).isEmpty());
    testsupport::run(m.resyncLiveListing());
    QVERIFY(!m.isSyncingLive());
    QVERIFY(!m.liveSyncMessage());
    QCOMPARE(env.live->reads, 0);
}

void TestOptimizerViewModel::liveReadFillsAndUploads()
{
    OptimizerEnv env;
    env.saveAdminKey();
    // The key and the fake listing are set before the model is made, so they are there for its
    // first read.
    env.live->read = FakeLiveSource::listing(QStringLiteral("en-US"), QStringLiteral("Live Title"), QStringLiteral("Live Sub"), QStringLiteral("a,b"));
    env.makeModel();
    env.load();
    auto &m = *env.model;
    // Until the model has made its own reading the panel shows the live listing that the server
    // knows. The resync below replaces it and clears this flag.
    QVERIFY(m.showsServerLive());
    testsupport::run(m.resyncLiveListing());
    QVERIFY(!m.liveSyncMessage());
    QVERIFY(m.didFetchLive());
    QCOMPARE(m.liveForMarket()->title, QStringLiteral("Live Title"));
    QVERIFY(!m.showsServerLive());
    QVERIFY(!m.serverLiveIsStale());
    QCOMPARE(env.live->liveUploads.size(), 1);
    // The listing texts have been uploaded by the time the resync ends, but the versions may
    // follow later, so this count is waited for.
    QTRY_COMPARE(env.live->versionUploads, 1);
    m.prefillFromLive();
    QCOMPARE(m.keywords(), QStringLiteral("a,b"));
    // A market switch keeps the reading; the panel picks the market's entry.
    env.load(QStringLiteral("fr"));
    QVERIFY(m.liveByStore());
    // The reading holds only an en-US entry. It survives the switch to fr, but there is nothing in
    // it for that market to show.
    QVERIFY(!m.liveForMarket());
    // A failed read only shows through the resync message.
    env.live->readError = QStringLiteral("The Admin key was rejected.");
    testsupport::run(m.resyncLiveListing());
    QCOMPARE(m.liveSyncMessage(), QStringLiteral("The Admin key was rejected."));
    // A failed read leaves the earlier reading in place, so the panel does not go blank because of
    // one error.
    QVERIFY(m.liveByStore());
}

void TestOptimizerViewModel::unreadKeywordFieldUploadsNoTexts()
{
    OptimizerEnv env;
    env.saveAdminKey();
    env.live->read = FakeLiveSource::listing(QStringLiteral("en-US"), QStringLiteral("T"), QStringLiteral("S"), QStringLiteral("k"));
    // Marks the reading as incomplete: the keywords in it cannot be taken as what the store holds.
    env.live->read.keywordFieldUnread = true;
    env.live->versionsStored = 0;
    env.makeModel();
    env.load();
    testsupport::run(env.model->fetchLiveListing());
    QVERIFY(env.model->liveForMarket());
    // The incomplete reading is shown on screen but its texts are not sent to the server. The
    // version upload does not depend on them and still takes place.
    QVERIFY(env.live->liveUploads.isEmpty());
    QTRY_COMPARE(env.live->versionUploads, 1);
}

void TestOptimizerViewModel::noAppStoreIdEndsWithMessage()
{
    OptimizerEnv env(QStringLiteral("android"));
    env.saveAdminKey();
    env.makeModel();
    env.load();
    // Unlike a missing key, an app that has no App Store listing to look up does end with a
    // message. The read count of 0 shows that the answer is given without asking App Store
    // Connect.
    testsupport::run(env.model->resyncLiveListing());
    QCOMPARE(env.model->liveSyncMessage(), QStringLiteral("App Store Connect returned no listing for this app."));
    QCOMPARE(env.live->reads, 0);
}

void TestOptimizerViewModel::prefillNeverEmptiesAField()
{
    OptimizerEnv env;
    env.saveAdminKey();
    ASCListingRead read;
    ASCLocalization info;
    info.locale = QStringLiteral("en-US");
    info.name = QStringLiteral("Only Title");
    // The reading has a title for en-US and neither subtitle nor keywords, so only the title may
    // be replaced. What the user typed in the other two fields has to stay.
    read.info = {info};
    env.live->read = read;
    env.makeModel();
    env.load();
    auto &m = *env.model;
    m.setSubtitle(QStringLiteral("Mine"));
    m.setKeywords(QStringLiteral("mine"));
    testsupport::run(m.fetchLiveListing());
    m.prefillFromLive();
    QCOMPARE(m.title(), QStringLiteral("Only Title"));
    QCOMPARE(m.subtitle(), QStringLiteral("Mine"));
    QCOMPARE(m.keywords(), QStringLiteral("mine"));
}

void TestOptimizerViewModel::closedScreenStillFinishesUploads()
{
    OptimizerEnv env;
    env.saveAdminKey();
    env.live->read = FakeLiveSource::listing(QStringLiteral("en-US"), QStringLiteral("T"), QStringLiteral("S"), QStringLiteral("k"));
    // The delay keeps the read open long enough for the model to be destroyed in the middle of it.
    env.live->readDelayMs = 300;
    env.makeModel();
    env.load();
    QCoro::Task<QHash<QString, ASCLiveMetadata>> reading = env.model->fetchLiveListing();
    QVERIFY(!env.live->readAnswered);  // App Store Connect hasn't answered yet...
    env.model.reset();                 // ...when the screen closes
    // From here on the coroutine may use only what it holds itself, as the model is gone. It must
    // still finish the read and pass the result on for upload.
    testsupport::run(std::move(reading));
    QVERIFY(env.live->readAnswered);
    QCOMPARE(env.live->liveUploads.size(), 1);
    QTRY_COMPARE(env.live->versionUploads, 1);
}

void TestOptimizerViewModel::usedBeforeMatchesFollowTheKeywordField()
{
    for (const QString &platform : {QStringLiteral("ios"), QStringLiteral("android")}) {
        OptimizerEnv env(platform);
        env.makeModel();
        // The fixture is decoded and applied directly, so the keyword history comes from it and
        // not from the server.
        MetadataOptimizeResponse r = APIClient::decode<MetadataOptimizeResponse>(fixtures::optimizeJson());
        if (platform == QLatin1String("android"))
            r.trackedApp.platform = StorePlatform::android;
        env.model->apply(r);
        env.model->setKeywords(QStringLiteral("camera, Photo  Maker"));
        // The response and the keywords are the same in both rounds, so the platform alone makes
        // the difference: one match for iOS and none for Android, where the keyword field is not
        // used.
        QCOMPARE(env.model->usedBeforeMatches().size(), platform == QLatin1String("ios") ? 1 : 0);
    }
    // The stand-in's history is off until listing versions arrive.
    OptimizerEnv env;
    env.makeModel();
    env.load();
    QCOMPARE(env.model->history()->status, QStringLiteral("off"));
    QVERIFY(env.model->history()->settingsUrl);
}

// The tests need an event loop for the network and the coroutines but no windows, so a core
// application is enough.
QTEST_GUILESS_MAIN(TestOptimizerViewModel)
#include "tst_view_model.moc"
