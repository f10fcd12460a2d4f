// The research model against the in-process server: typing, chunked resolving, result keys,
// polling and upgrades on a fake clock, stale answers, restore (online and offline), hand-over,
// selection changes, suggestions, removal and saving a list.
#include "keywords/research/ResearchTestKit.h"

#include <QSignalSpy>
#include <QTest>

// Drives the research model through its public calls and checks both its state and the resolve
// requests the server received. The tests that talk to the server build their own ResearchEnv,
// start a call such as submitInput() and run its task to the end. Work started by a timer or a
// selection change has no task to wait for, so those tests move the fake clock where needed and
// call settleTasks() before counting requests. Cache files are written in the background and need
// waitForCacheWritesForTesting() before they are read.
class TestViewModel : public QObject {
    Q_OBJECT

private:
    // Numbers from 1, so numbered(2) gives "term 1" and "term 2". The terms differ by more than
    // letter case, so merging never lowers the counts the tests expect.
    static QStringList numbered(int n, const QString &prefix = QStringLiteral("term"))
    {
        QStringList out;
        for (int i = 1; i <= n; ++i)
            out.append(prefix + QLatin1Char(' ') + QString::number(i));
        return out;
    }

private slots:
    // Runs before the first test. The names give the default QSettings objects, used here and for
    // the saved platform, a store of their own.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_research_view_model"));
    }

    // Input is split at commas and line breaks, trimmed, and blank pieces dropped. Spellings that
    // differ only in case are both sent, but merge into one working term that keeps the first
    // spelling.
    void typedTermsAreSplitMergedAndLogged()
    {
        ResearchEnv env;
        env.model->setInput(QStringLiteral("photo editor, Photo Editor\nbudget\r\n ,\t"));
        testsupport::run(env.model->submitInput());
        QCOMPARE(env.model->workingTerms(), QStringList({QStringLiteral("photo editor"), QStringLiteral("budget")}));
        QCOMPARE(env.model->input(), QString());
        const auto requests = env.resolveRequests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].terms, QStringList({QStringLiteral("photo editor"), QStringLiteral("Photo Editor"), QStringLiteral("budget")}));
        // Typed terms are sent with log true. Polls and re-resolutions after a selection change
        // send false.
        QVERIFY(requests[0].log);
        QCOMPARE(requests[0].country, QStringLiteral("us"));
        QCOMPARE(env.model->errorMessage().value_or(QString()), QString());
        QCOMPARE(env.model->results().size(), 2);
        // Lookup trims and ignores case just as merging does.
        QVERIFY(env.model->result(QStringLiteral("  PHOTO editor ")).has_value());
        QVERIFY(!env.model->isResolving());
    }

    // The input holds separators only, including the Unicode line separator. Unlike a real
    // submission, the field keeps its text and nothing is sent.
    void blankInputChangesNothing()
    {
        ResearchEnv env;
        const QString blank = QStringLiteral(" , ,\n\u2028\t ");
        env.model->setInput(blank);
        testsupport::run(env.model->submitInput());
        QCOMPARE(env.model->input(), blank);
        QVERIFY(env.model->workingTerms().isEmpty());
        QCOMPARE(env.requestCount(), 0);
    }

    // 250 terms go out in order as 100, 100 and 50, and the results of all three answers add up.
    void longInputIsResolvedInChunksOf100()
    {
        ResearchEnv env;
        env.model->setInput(numbered(250).join(QLatin1Char(',')));
        testsupport::run(env.model->submitInput());
        const auto requests = env.resolveRequests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[0].terms.size(), 100);
        QCOMPARE(requests[1].terms.size(), 100);
        QCOMPARE(requests[2].terms.size(), 50);
        QCOMPARE(requests[2].terms.last(), QStringLiteral("term 250"));
        QCOMPARE(env.model->results().size(), 250);
        waitForCacheWritesForTesting();
        const auto cached = readCachedResponse<KeywordResearchViewModel::CachedResearch>(QStringLiteral("keywords_results"));
        QVERIFY(cached.has_value());
        // The cache must hold the whole research, not just the last chunk of 50.
        QCOMPARE(cached->terms.size(), 250);
        QCOMPARE(cached->results.size(), 250);
    }

    void resultsFollowTheSelection()
    {
        ResearchEnv env;
        testsupport::run(env.model->loadContext());
        env.model->setInput(QStringLiteral("meditation, sleep sounds, budget"));
        testsupport::run(env.model->submitInput());
        QCOMPARE(env.model->results().size(), 3);
        // Results are stored under platform, country and term, so those of an earlier selection
        // stay while another is shown.
        QVERIFY(env.model->resultsByKey().contains(QStringLiteral("ios|us|meditation")));

        // Another platform: one re-resolution of the three terms with log false.
        const int before = env.requestCount();
        env.model->setPlatform(StorePlatform::android);
        // The setter only changes the value; this call reacts to it. Results for android do not
        // exist yet, so the visible list is empty until the new answer arrives.
        env.model->handleSelectionChange();
        QVERIFY(env.model->results().isEmpty());
        QVERIFY(env.settleTasks());
        auto requests = env.resolveRequests();
        QCOMPARE(requests.size(), before + 1);
        QCOMPARE(requests.last().terms.size(), 3);
        QVERIFY(!requests.last().log);
        QCOMPARE(requests.last().platform, QStringLiteral("android"));
        QCOMPARE(env.model->results().size(), 3);
        QVERIFY(env.model->resultsByKey().contains(QStringLiteral("android|us|meditation")));
        QVERIFY(env.model->results().first().demand.has_value());

        // Back again: the earlier results show at once, and the request goes out again.
        env.model->setPlatform(StorePlatform::ios);
        // The count below is checked before any task runs, so those three results can only be the
        // ones kept from the first selection.
        env.model->handleSelectionChange();
        QCOMPARE(env.model->results().size(), 3);
        QVERIFY(env.settleTasks());
        QCOMPARE(env.requestCount(), before + 2);
        QCOMPARE(QSettings().value(QStringLiteral("keywordResearch.platform")).toString(), QStringLiteral("ios"));

        // A change made by the model itself is not handled twice.
        env.model->applySelection(QStringLiteral("gb"), StorePlatform::ios);
        env.model->handleSelectionChange();
        QVERIFY(env.settleTasks());
        // The count has not moved at all: applySelection() records the new country without
        // resolving the terms for it.
        QCOMPARE(env.requestCount(), before + 2);
    }

    // Polling repeats every 5000 ms on the fake clock. The large first argument keeps terms
    // pending until the test sets keywords.pending_ms to 0.
    void pendingTermsArePolledUntilTheyResolve()
    {
        ResearchEnv env(1000 * 1000 * 1000);
        env.model->setInput(QStringLiteral("alpha, beta"));
        testsupport::run(env.model->submitInput());
        QCOMPARE(env.model->pendingTerms().size(), 2);
        QVERIFY(env.model->isPollLoopRunning());
        QCOMPARE(env.requestCount(), 1);

        // One millisecond short of the interval sends nothing; the next one makes the poll due.
        env.clock.advance(4999);
        QCOMPARE(env.requestCount(), 1);
        env.clock.advance(1);
        QVERIFY(env.settleTasks());
        QCOMPARE(env.requestCount(), 2);
        QVERIFY(!env.resolveRequests().last().log);

        // A term removed while pending is not asked for again.
        env.model->removeTerm(QStringLiteral("BETA"));
        // Set before the clock moves, so the coming poll already gets its answer and alpha stops
        // being pending.
        env.setSetting(QStringLiteral("keywords.pending_ms"), QStringLiteral("0"));
        env.clock.advance(5000);
        QVERIFY(env.settleTasks());
        QCOMPARE(env.resolveRequests().last().terms, QStringList({QStringLiteral("alpha")}));
        QVERIFY(env.model->pendingTerms().isEmpty());

        // Nothing left to poll: the loop ends without another request.
        const int count = env.requestCount();
        env.clock.advance(5000);
        QVERIFY(env.settleTasks());
        QVERIFY(!env.model->isPollLoopRunning());
        QCOMPARE(env.requestCount(), count);
    }

    // Each poll takes the next 50 pending terms: 1 to 50, 51 to 100, then 101 to 120, and the
    // fourth starts again at term 1. The third batch stays short instead of being filled up from
    // the start.
    void pollsTakeBatchesOf50AndWrapAround()
    {
        ResearchEnv env(1000 * 1000 * 1000);
        env.model->setInput(numbered(120).join(QLatin1Char(',')));
        testsupport::run(env.model->submitInput());
        QCOMPARE(env.requestCount(), 2);  // 100 + 20
        // The clock moves one interval at a time and the tasks finish in between, because a poll
        // that falls due during a running resolve is skipped.
        for (int i = 0; i < 4; ++i) {
            env.clock.advance(5000);
            QVERIFY(env.settleTasks());
        }
        const auto requests = env.resolveRequests();
        QCOMPARE(requests.size(), 6);
        // Requests 0 and 1 are the submission itself, so the polls start at index 2.
        QCOMPARE(requests[2].terms.first(), QStringLiteral("term 1"));
        QCOMPARE(requests[2].terms.size(), 50);
        QCOMPARE(requests[3].terms.first(), QStringLiteral("term 51"));
        QCOMPARE(requests[4].terms.size(), 20);
        QCOMPARE(requests[5].terms.first(), QStringLiteral("term 1"));
    }

    void aCycleIsSkippedWhileAnotherResolveRuns()
    {
        ResearchEnv env(1000 * 1000 * 1000);
        env.model->setInput(QStringLiteral("gamma"));
        testsupport::run(env.model->submitInput());
        const int count = env.requestCount();
        // A user resolve starts and the poll falls due while it runs.
        auto running = env.model->resolve({QStringLiteral("delta")}, false);
        QVERIFY(env.model->isResolving());
        env.clock.advance(5000);
        testsupport::run(std::move(running));
        QVERIFY(env.settleTasks());
        QCOMPARE(env.requestCount(), count + 1);  // only the user's request
    }

    // Estimated results are asked for again after 30000 ms, by a loop separate from the poll. The
    // second argument keeps them estimates until keywords.estimate_ms is set to 0.
    void estimatesAreUpgraded()
    {
        ResearchEnv env(0, 1000 * 1000 * 1000);
        env.model->setInput(numbered(30, QStringLiteral("estimate")).join(QLatin1Char(',')));
        testsupport::run(env.model->submitInput());
        const QStringList upgradable = env.model->upgradableTerms();
        // Without any estimate the loops further down would have nothing to check and the test
        // would pass for no reason.
        QVERIFY2(!upgradable.isEmpty(), "the server estimates about a third of the terms");
        QVERIFY(env.model->isUpgradeLoopRunning());
        int count = env.requestCount();
        env.clock.advance(29999);
        QCOMPARE(env.requestCount(), count);
        // The setting changes within the last millisecond before the request is due, so that
        // single request already brings the upgrades.
        env.setSetting(QStringLiteral("keywords.estimate_ms"), QStringLiteral("0"));
        env.clock.advance(1);
        QVERIFY(env.settleTasks());
        QCOMPARE(env.requestCount(), count + 1);
        QCOMPARE(env.resolveRequests().last().terms, upgradable);
        // A below_floor result still counts as upgradable after the upgrade; any other source must
        // have left the list.
        for (const QString &t : env.model->upgradableTerms())
            QCOMPARE(env.model->result(t)->popularitySource.value_or(QString()), QStringLiteral("below_floor"));
        for (const QString &t : upgradable)
            if (env.model->result(t)->popularitySource != QStringLiteral("below_floor"))
                QCOMPARE(*env.model->result(t)->popularitySource, QStringLiteral("asa"));
    }

    void thePollGivesUpAfterAnHourAndCanBeRetried()
    {
        ResearchEnv env(1000 * 1000 * 1000);
        env.model->setInput(QStringLiteral("slow one, slow two"));
        testsupport::run(env.model->submitInput());
        // One jump of an hour plus one 5000 ms interval, enough for the loop to reach its limit
        // and stop with both terms still pending.
        env.clock.advance(3600 * 1000 + 5000);
        QVERIFY(env.settleTasks());
        QVERIFY(env.model->pollExhausted());
        QVERIFY(!env.model->isPollLoopRunning());
        const int count = env.requestCount();
        env.clock.advance(60000);
        QCOMPARE(env.requestCount(), count);

        env.setSetting(QStringLiteral("keywords.pending_ms"), QStringLiteral("0"));
        // The retry sends its request at once, without the clock moving, for both terms, and
        // clears the exhausted flag.
        env.model->checkPendingAgain();
        QVERIFY(env.settleTasks());
        QCOMPARE(env.requestCount(), count + 1);
        QCOMPARE(env.resolveRequests().last().terms.size(), 2);
        QVERIFY(!env.model->pollExhausted());
        QVERIFY(env.model->pendingTerms().isEmpty());
    }

    // The loop is cancelled 2 seconds into its 5 second pause. The clock then passes the moment
    // the poll was due, and nothing may be sent.
    void cancellingDuringThePauseSendsNothing()
    {
        ResearchEnv env(1000 * 1000 * 1000);
        env.model->setInput(QStringLiteral("epsilon"));
        testsupport::run(env.model->submitInput());
        const int count = env.requestCount();
        env.clock.advance(2000);
        env.model->cancelLoops();
        env.clock.advance(10000);
        QVERIFY(env.settleTasks());
        QCOMPARE(env.requestCount(), count);
        QVERIFY(!env.model->isPollLoopRunning());
    }

    // The submission has started before reset() runs, so its answer meets a model that has already
    // been emptied. It must not bring back terms or results, nor leave the model marked as
    // resolving.
    void answersArrivingAfterSignOutAreDropped()
    {
        ResearchEnv env;
        env.model->setInput(QStringLiteral("zeta, eta"));
        auto task = env.model->submitInput();
        env.model->reset();  // what sign-out does while the request is on its way
        testsupport::run(std::move(task));
        QVERIFY(env.model->workingTerms().isEmpty());
        QVERIFY(env.model->resultsByKey().isEmpty());
        QVERIFY(!env.model->isResolving());
        // Pending writes are finished first, otherwise a late write of the dropped answer could go
        // unnoticed.
        waitForCacheWritesForTesting();
        QVERIFY(!readCachedResponse<KeywordResearchViewModel::CachedResearch>(QStringLiteral("keywords_results")).has_value());
    }

    // Both loads are under way before either is waited for, and the older one is waited for last,
    // so its answer gets every chance to overwrite the newer list.
    void newerSuggestionsWin()
    {
        ResearchEnv env;
        auto first = env.model->loadSuggestions(QStringLiteral("photo editor"));
        auto second = env.model->loadSuggestions(QStringLiteral("budget"));
        testsupport::run(std::move(second));
        testsupport::run(std::move(first));
        QVERIFY(!env.model->suggestions().isEmpty());
        for (const QString &s : env.model->suggestions())
            QVERIFY2(s.contains(QStringLiteral("budget")), qPrintable(s));
    }

    void anExpiredSessionSignsOutAndResets()
    {
        ResearchEnv env;
        env.model->setInput(QStringLiteral("theta"));
        testsupport::run(env.model->submitInput());
        QVERIFY(!env.model->workingTerms().isEmpty());
        // Only the stored token is swapped, so the model learns that its session has ended when
        // the next request, the context load, is refused.
        env.keychain.write(QStringLiteral("revoked-token"), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock);
        env.model->setCountry(QStringLiteral("de"));
        testsupport::run(env.model->loadContext());
        QVERIFY(env.model->workingTerms().isEmpty());
        QVERIFY(env.model->storefronts().isEmpty());
        QCOMPARE(env.model->country(), QStringLiteral("de"));  // the selection survives
    }

    void contextAndRestore()
    {
        ResearchEnv env;
        testsupport::run(env.model->loadContext());
        QVERIFY(env.model->storefronts().size() >= 10);
        // The same limit later cuts a hand-over to 50 terms. Typed input is not cut but split into
        // chunks.
        QCOMPARE(env.model->maxTermsPerAdd(), 50);
        env.model->setCountry(QStringLiteral("gb"));
        env.model->handleSelectionChange();
        env.model->setInput(QStringLiteral("tea timer, biscuit"));
        testsupport::run(env.model->submitInput());
        waitForCacheWritesForTesting();

        // A new model (the next start) restores the research with its selection and results.
        KeywordResearchViewModel second(env.client, env.auth, env.clock);
        testsupport::run(second.loadContext());
        QCOMPARE(second.country(), QStringLiteral("gb"));
        QCOMPARE(second.workingTerms(), QStringList({QStringLiteral("tea timer"), QStringLiteral("biscuit")}));
        QCOMPARE(second.results().size(), 2);
        QVERIFY(second.recentSearches().size() >= 2);
        QCOMPARE(second.recentSearches().first().country, QStringLiteral("gb"));
        // A model local to the test stops its loops before it goes out of scope.
        second.cancelLoops();
    }

    void offlineRestoreKeepsJustTypedTerms()
    {
        ResearchEnv env;
        testsupport::run(env.model->loadContext());
        env.model->setInput(QStringLiteral("saved one, saved two"));
        testsupport::run(env.model->submitInput());
        // The next model restores from the cache file, so the write has to finish before that
        // model is created.
        waitForCacheWritesForTesting();
        env.model->cancelLoops();
        env.server.stop();

        // The next start, offline: cached storefronts, and the typed term survives the restore.
        KeywordResearchViewModel offline(env.client, env.auth, env.clock);
        offline.setInput(QStringLiteral("typed offline"));
        // The context was never loaded on this model, so submitting must bring in the saved
        // research itself. The saved terms come first and the typed one is added after them.
        testsupport::run(offline.submitInput());
        QVERIFY(offline.isOffline());
        QCOMPARE(offline.workingTerms(),
                 QStringList({QStringLiteral("saved one"), QStringLiteral("saved two"), QStringLiteral("typed offline")}));
        QCOMPARE(offline.results().size(), 2);
        // A term without a result counts as pending even though its request failed, so it is not
        // lost.
        QCOMPARE(offline.pendingTerms(), QStringList({QStringLiteral("typed offline")}));

        testsupport::run(offline.loadContext());
        QVERIFY(offline.isOffline());
        QVERIFY(!offline.storefronts().isEmpty());
        offline.cancelLoops();  // the screen went away
        offline.resumeLoopsIfNeeded();
        QVERIFY(!offline.isPollLoopRunning());  // coming back while offline starts no loops
    }

    // The list holds 81 terms and is cut to the first 50, which drops the trailing "old two". That
    // term remains anyway as one of the two earlier ones, giving 50 + 2 = 52 working terms.
    void handOverCutsToTheLimitAndReresolvesEarlierTerms()
    {
        ResearchEnv env;
        testsupport::run(env.model->loadContext());
        env.model->setInput(QStringLiteral("old one, old two"));
        testsupport::run(env.model->submitInput());
        const int before = env.requestCount();

        env.model->research(numbered(80, QStringLiteral("hand")).join(QLatin1Char(',')) + QStringLiteral(",old two"), QStringLiteral("de"),
                            std::nullopt);
        QVERIFY(env.settleTasks());
        QCOMPARE(env.model->country(), QStringLiteral("de"));
        // Skips the requests sent before the hand-over, leaving the new terms first and then the
        // earlier ones, which need results for the new country.
        const auto requests = env.resolveRequests().mid(before);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].terms.size(), 50);
        QVERIFY(requests[0].log);
        QCOMPARE(requests[1].terms, QStringList({QStringLiteral("old one"), QStringLiteral("old two")}));
        QVERIFY(!requests[1].log);
        QCOMPARE(env.model->workingTerms().size(), 52);

        // A country that is not offered (letter case counts) keeps the current one.
        env.model->research(QStringLiteral("single"), QStringLiteral("DE"), StorePlatform::ios);
        QVERIFY(env.settleTasks());
        QCOMPARE(env.model->country(), QStringLiteral("de"));
        QVERIFY(env.model->suggestions().size() > 0);  // one handed-over term seeds suggestions
    }

    void aRecentSearchWithoutPlatformRunsOnTheAppStore()
    {
        ResearchEnv env;
        testsupport::run(env.model->loadContext());
        // Android is selected first so that falling back to the App Store can be told apart from
        // keeping the current platform.
        env.model->setPlatform(StorePlatform::android);
        env.model->handleSelectionChange();
        env.model->openRecentSearch(RecentSearch{QStringLiteral("yoga"), QStringLiteral("fr"), QStringLiteral("2026-01-01T00:00:00Z"), std::nullopt});
        QVERIFY(env.settleTasks());
        QCOMPARE(env.model->platform(), StorePlatform::ios);
        QCOMPARE(env.model->country(), QStringLiteral("fr"));
        QCOMPARE(env.resolveRequests().last().terms, QStringList({QStringLiteral("yoga")}));
    }

    // The term has results for us and fr when it is removed with fr selected, so the removal must
    // reach beyond the visible selection.
    void removingATermDropsItsResultsEverywhere()
    {
        ResearchEnv env;
        testsupport::run(env.model->loadContext());
        env.model->setInput(QStringLiteral("kappa, lambda"));
        testsupport::run(env.model->submitInput());
        env.model->setCountry(QStringLiteral("fr"));
        env.model->handleSelectionChange();
        QVERIFY(env.settleTasks());
        env.model->removeTerm(QStringLiteral("KAPPA"));
        env.model->setCountry(QStringLiteral("us"));
        env.model->handleSelectionChange();
        // Checked before the new request is answered, so this looks at the results kept for us.
        QVERIFY(!env.model->result(QStringLiteral("kappa")).has_value());
        QCOMPARE(env.model->workingTerms(), QStringList({QStringLiteral("lambda")}));
        for (const KeywordResult &r : env.model->resultsByKey())
            QVERIFY(r.keyword.term != QStringLiteral("kappa"));
        // Lets the re-resolution started by the switch back to us finish before the list is
        // cleared.
        QVERIFY(env.settleTasks());
        env.model->clearTerms();
        QVERIFY(env.model->workingTerms().isEmpty());
        QVERIFY(!env.model->isPollLoopRunning());
    }

    // The rows cover the singular, the plural and the thousands separator in the message.
    void savingAList_data()
    {
        QTest::addColumn<int>("terms");
        QTest::addColumn<QString>("message");
        QTest::newRow("one") << 1 << QStringLiteral("Saved “Travel” with 1 keyword.");
        QTest::newRow("many") << 12 << QStringLiteral("Saved “Travel” with 12 keywords.");
        QTest::newRow("grouped") << 1234 << QStringLiteral("Saved “Travel” with 1,234 keywords.");
    }
    void savingAList()
    {
        QFETCH(int, terms);
        QFETCH(QString, message);
        ResearchEnv env;
        env.model->setInput(numbered(terms).join(QLatin1Char(',')));
        // Up to 1,234 terms go to the stand-in server in chunks; allow for a slow, busy machine.
        testsupport::run(env.model->submitInput(), 180000);
        // Stops background polling so that only the save talks to the server.
        env.model->cancelLoops();
        testsupport::run(env.model->saveAsList(QStringLiteral("Travel")), 60000);
        QCOMPARE(env.model->saveMessage().value_or(QString()), message);
        // The test reads the server's own database directly, so it holds the server's lock. The
        // guard is declared after env and is therefore released before env is torn down.
        std::lock_guard guard(env.api().lock());
        const auto row = env.api().db().one(QStringLiteral("SELECT COUNT(*) AS n FROM keyword_list_terms"));
        // The row count proves that the list was saved in full, beyond the 100 terms of one
        // resolve request.
        QCOMPARE(row->value(QStringLiteral("n")).toInt(), terms);
    }

    // A failed save only sets the message. The model does not switch to offline, as it does after
    // a failed submission, and keeps its terms.
    void savingOfflineReportsTheOfflineMessage()
    {
        ResearchEnv env;
        env.model->setInput(QStringLiteral("mu"));
        testsupport::run(env.model->submitInput());
        env.model->cancelLoops();
        env.server.stop();
        testsupport::run(env.model->saveAsList(QStringLiteral("Offline")));
        QCOMPARE(env.model->saveMessage().value_or(QString()), APIError::offline().errorDescription());
        QVERIFY(!env.model->isOffline());
        QCOMPARE(env.model->workingTerms(), QStringList({QStringLiteral("mu")}));
    }

    // Only the exact stored text is recognised: "Android" with a capital falls back to ios just as
    // an unknown value does.
    void savedPlatformReadsLeniently_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("platform");
        QTest::newRow("android") << "android" << int(StorePlatform::android);
        QTest::newRow("mac") << "mac" << int(StorePlatform::mac);
        QTest::newRow("capitalised") << "Android" << int(StorePlatform::ios);
        QTest::newRow("other") << "web" << int(StorePlatform::ios);
    }
    void savedPlatformReadsLeniently()
    {
        QFETCH(QString, stored);
        QFETCH(int, platform);
        // Written straight to the settings, because savedPlatform() is static and needs no model
        // or server.
        QSettings().setValue(QStringLiteral("keywordResearch.platform"), stored);
        QCOMPARE(int(KeywordResearchViewModel::savedPlatform()), platform);
        // Removes the key so that a later model does not start with this row's platform.
        QSettings().remove(QStringLiteral("keywordResearch.platform"));
    }
};

QTEST_GUILESS_MAIN(TestViewModel)
#include "tst_view_model.moc"
