// The apps view model against the stand-in server: the saved copy first, loading, the offline
// copy, store search and its query, tracking a result, importing, removing, lists and sign-out.
#include "apps/AppsTestKit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "support/SlowFile.h"

#include <QTest>

// Checks AppsViewModel without any widgets, against the server that AppsEnv brings along, together
// with the helpers that build the search query, the track body and the banner texts. A typical
// test prepares the server or the saved copy, runs a call of the model to its end with
// testsupport::run and then compares the model's state. Cache files are written in the background,
// so a test that depends on one waits for the writes first. Being offline is played by stopping
// the server. StorePlatform is declared as a metatype so that it can be a column in the data
// tables.
Q_DECLARE_METATYPE(StorePlatform)

class TestAppsViewModel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_apps_view_model"));
    }

    void loadShowsTheSavedCopyThenTheServiceAndSavesIt()
    {
        AppsEnv env;
        const qint64 id = env.trackOnServer(QStringLiteral("1500007919"), QStringLiteral("us"), {QStringLiteral("notes"), QStringLiteral("planner")});
        TrackedAppListItem saved;
        // An id that marks the saved copy, so the tests can tell by the first app's id alone
        // whether the list came from the cache or from the service.
        saved.id = 999;
        saved.name = QStringLiteral("Saved copy");
        saved.country = QStringLiteral("us");
        saveCachedResponse(QList<TrackedAppListItem>{saved}, QLatin1String(appsIndexCacheKey));
        // The copy is written in the background. Without this wait load() could look for the file
        // before it is there and show nothing while loading.
        waitForCacheWritesForTesting();

        QList<qint64> seen;
        // Notes the first app's id at each change that comes while loading. Changes with a list
        // still empty are left out, so the first entry tells which list was shown first.
        QObject::connect(env.model.get(), &AppsViewModel::changed, [&] {
            if (env.model->isLoading() && !env.model->apps().isEmpty())
                seen.append(env.model->apps().first().id);
        });
        testsupport::run(env.model->load());
        // value(0) gives 0 when nothing was noted, so a copy that was never shown fails as a plain
        // mismatch and not as an index out of range.
        QCOMPARE(seen.value(0), 999);  // the saved copy was shown while loading
        QCOMPARE(env.model->apps().size(), 1);
        QCOMPARE(env.model->apps().first().id, id);
        QCOMPARE(env.model->apps().first().keywordsCount, 2);
        QVERIFY(!env.model->storefronts().isEmpty());
        QVERIFY(!env.model->isLoading());
        QVERIFY(!env.model->isOffline());
        waitForCacheWritesForTesting();
        // The file now has to hold the service's answer in place of item 999. It is read only
        // after the wait above, since load() can end before the write does.
        QCOMPARE(AppsViewModel::readCachedApps(), env.model->apps());
    }

    // A saved copy that is slow to read holds neither load() nor the event loop; it shows
    // while the request runs.
    void savedCopyIsReadOffTheMainThread()
    {
        AppsEnv env;
        env.trackOnServer(QStringLiteral("1500007919"));
        TrackedAppListItem saved;
        saved.id = 999;
        saved.name = QStringLiteral("Saved copy");
        saved.country = QStringLiteral("us");
        // Takes the place of the cache file and holds its content back until release(), so a read
        // of it hangs for as long as the test wants.
        testsupport::SlowFile slow(cacheFileURL(QLatin1String(appsIndexCacheKey)),
                                   json::encode(QList<TrackedAppListItem>{saved}, json::Keys::plain));
        QVERIFY(slow.ok());
        QList<qint64> seen;
        QObject::connect(env.model.get(), &AppsViewModel::changed, [&] {
            if (env.model->isLoading() && !env.model->apps().isEmpty())
                seen.append(env.model->apps().first().id);
        });
        // Started but not yet run to its end. That the call comes back while the content is still
        // held shows that load() doesn't wait for the file itself.
        auto loading = env.model->load();
        QVERIFY2(!slow.written(), "load() returned only once the saved copy was read");
        QVERIFY(testsupport::loopTurnsWhileReadIsHeld(slow));  // the event loop runs while the copy is read
        // Only released after both checks. From here the load can go on: first the saved copy,
        // then the service's answer.
        slow.release();
        testsupport::run(std::move(loading));
        QCOMPARE(seen.value(0), 999);
        QVERIFY(env.model->apps().first().id != 999);  // then the service's answer
    }

    void offlineLoadFallsBackToTheSavedCopy()
    {
        AppsEnv env;
        env.trackOnServer(QStringLiteral("1500007919"));
        testsupport::run(env.model->load());
        // The first load is what makes the saved copy, so its write has to be done before the
        // server stops and the second load depends on it.
        waitForCacheWritesForTesting();
        // A copy of the list and not a reference, so the comparison below isn't the model's list
        // against itself.
        const auto loaded = env.model->apps();
        env.server.stop();
        testsupport::run(env.model->load());
        QVERIFY(env.model->isOffline());
        // With the server out of reach the model sets its offline flag and leaves the error
        // message empty.
        QVERIFY(!env.model->errorMessage());
        QCOMPARE(env.model->apps(), loaded);
        QVERIFY(!env.model->isLoading());
    }

    void firstOfflineLoadWithoutACopy()
    {
        AppsEnv env;
        env.server.stop();
        testsupport::run(env.model->load());
        // With neither a saved copy nor a server the list stays empty, and this too counts as
        // offline and not as an error.
        QVERIFY(env.model->apps().isEmpty());
        QVERIFY(env.model->isOffline());
        QVERIFY(!env.model->errorMessage());
    }

    void searchQuery_data()
    {
        QTest::addColumn<StorePlatform>("platform");
        QTest::addColumn<bool>("hasPlatform");
        // The App Store is what a query without a platform means, so the item is left out for it.
        // A search for "notes" in "de" sends just q and country there, while the other two stores
        // add their platform as a third item.
        QTest::newRow("App Store") << StorePlatform::ios << false;
        QTest::newRow("Google Play") << StorePlatform::android << true;
        QTest::newRow("Mac App Store") << StorePlatform::mac << true;
    }
    void searchQuery()
    {
        QFETCH(StorePlatform, platform);
        QFETCH(bool, hasPlatform);
        const QueryMap q = AppsViewModel::searchQueryItems(QStringLiteral("notes"), QStringLiteral("de"), platform);
        QCOMPARE(q.value(QStringLiteral("q")), std::optional<QString>(QStringLiteral("notes")));
        QCOMPARE(q.value(QStringLiteral("country")), std::optional<QString>(QStringLiteral("de")));
        // Checks for the item's absence too, so a platform sent for the App Store fails even if
        // its value is right.
        QCOMPARE(q.contains(QStringLiteral("platform")), hasPlatform);
        if (hasPlatform)
            QCOMPARE(q.value(QStringLiteral("platform")), std::optional<QString>(rawValue(platform)));
    }

    // The track body by the store of the reference.
    void trackBodies_data()
    {
        QTest::addColumn<StorePlatform>("platform");
        QTest::addColumn<QString>("storeId");
        QTest::addColumn<QByteArray>("body");
        // An App Store id is sent as a number, so the text "1234" becomes itunes_id 1234. The next
        // row's "abc" can't be turned into a number and leaves the field out, with only the
        // country remaining.
        QTest::newRow("App Store") << StorePlatform::ios << "1234" << QByteArray(R"({"country":"us","itunes_id":1234})");
        QTest::newRow("App Store, not a number") << StorePlatform::ios << "abc" << QByteArray(R"({"country":"us"})");
        // Google Play ids are package names, so they go as text in store_id along with the
        // platform.
        QTest::newRow("Google Play") << StorePlatform::android << "com.a.b"
                                     << QByteArray(R"({"country":"us","platform":"android","store_id":"com.a.b"})");
        // The Mac App Store shares the numeric itunes_id with the App Store and is told apart by
        // the platform field.
        QTest::newRow("Mac App Store") << StorePlatform::mac << "77" << QByteArray(R"({"country":"us","itunes_id":77,"platform":"mac"})");
    }
    void trackBodies()
    {
        QFETCH(StorePlatform, platform);
        QFETCH(QString, storeId);
        QFETCH(QByteArray, body);
        const auto encoded = json::toJson(ReverseLookupActions::trackBody(StoreAppRef{platform, storeId}, QStringLiteral("us")));
        // QJsonObject keeps its keys sorted, so the text doesn't depend on the order in which the
        // body was filled. The expected rows therefore have to list their keys alphabetically:
        // country, itunes_id, platform, store_id.
        QCOMPARE(QJsonDocument(encoded.toObject()).toJson(QJsonDocument::Compact), body);
    }

    void searchAndTrack()
    {
        AppsEnv env;
        // An empty query has to end with no results.
        env.model->setSearchQuery(QString());
        testsupport::run(env.model->search());
        QVERIFY(env.model->searchResults().isEmpty());

        env.model->setSearchPlatform(StorePlatform::android);
        env.model->setSearchQuery(QStringLiteral("notes"));
        testsupport::run(env.model->search());
        QVERIFY(!env.model->searchResults().isEmpty());
        QCOMPARE(env.model->resultsPlatform(), StorePlatform::android);
        // Switching the store alone keeps the results and their store.
        env.model->setSearchPlatform(StorePlatform::ios);
        QCOMPARE(env.model->resultsPlatform(), StorePlatform::android);

        // Copied, because tracking takes this result out of the list and a reference into it would
        // no longer be valid for the checks below.
        const CompetitorApp first = env.model->searchResults().first();
        const auto ref = env.model->storeRef(first);
        QVERIFY(ref);
        QCOMPARE(ref->platform, StorePlatform::android);
        // A successful track gives back the new app's id, and by then the query is empty, no
        // result is marked as being tracked and the tracked one has left the results.
        const std::optional<qint64> id = testsupport::run(env.model->track(first));
        QVERIFY(id);
        QVERIFY(env.model->searchQuery().isEmpty());
        QVERIFY(!env.model->trackingKey());
        for (const CompetitorApp &r : env.model->searchResults())
            QVERIFY(AppsViewModel::resultKey(r) != AppsViewModel::resultKey(first));
        // The reload started by tracking brings the app in.
        QTRY_VERIFY(std::any_of(env.model->apps().cbegin(), env.model->apps().cend(),
                                [&](const TrackedAppListItem &a) { return a.id == *id; }));
    }

    void untrackableResultSendsNothing()
    {
        AppsEnv env;
        env.model->setSearchPlatform(StorePlatform::android);
        // A Google Play result with a number but no package name. There is no id to send to that
        // store, so track() gives back nothing, and does so without an error message.
        CompetitorApp noId;
        noId.itunesId = 5;
        noId.platform = StorePlatform::android;
        QCOMPARE(testsupport::run(env.model->track(noId)), std::nullopt);
        QVERIFY(!env.model->errorMessage());
    }

    void failedSearchKeepsEarlierResults()
    {
        AppsEnv env;
        env.model->setSearchQuery(QStringLiteral("notes"));
        testsupport::run(env.model->search());
        const auto before = env.model->searchResults();
        QVERIFY(!before.isEmpty());
        // The second search fails while another store is chosen. Results and their platform change
        // together and only on success, so the old list must still be marked as the App Store's
        // and not as the Mac's.
        env.server.stop();
        env.model->setSearchPlatform(StorePlatform::mac);
        testsupport::run(env.model->search());
        QCOMPARE(env.model->searchResults(), before);
        QCOMPARE(env.model->resultsPlatform(), StorePlatform::ios);
        QVERIFY(env.model->errorMessage());
        QVERIFY(!env.model->isSearching());
    }

    void importRemoveAndLists()
    {
        AppsEnv env;
        testsupport::run(env.model->load());
        QCOMPARE(env.model->importableCount(), 2);
        // Without App Store Connect connected the service imports nothing, and says why.
        testsupport::run(env.model->importOwned());
        QVERIFY(!env.model->isImporting());
        QCOMPARE(env.model->errorMessage(), std::optional<QString>(QStringLiteral("Connect App Store Connect with a read-only key first, then import your apps.")));
        // Loaded again to see the server's own state: the refused import has left both apps
        // importable and none tracked.
        testsupport::run(env.model->load());
        QCOMPARE(env.model->importableCount(), 2);
        QVERIFY(env.model->apps().isEmpty());
        env.connectAppStoreConnect();
        // No load() follows, so the import itself has to bring the model up to date: the
        // importable count goes from 2 to 0 and the roster from 0 to 2.
        testsupport::run(env.model->importOwned());
        QVERIFY(!env.model->isImporting());
        QCOMPARE(env.model->importableCount(), 0);
        QCOMPARE(env.model->apps().size(), 2);
        QVERIFY(env.model->apps().first().owned);

        // A copy, since remove() takes the item out of the model's list and the same app is needed
        // again for the second removal.
        const TrackedAppListItem removed = env.model->apps().first();
        testsupport::run(env.model->remove(removed));
        QCOMPARE(env.model->apps().size(), 1);
        // Removing it again: the server no longer has it; the message shows and nothing changes.
        env.model->reset();
        testsupport::run(env.model->load());
        testsupport::run(env.model->remove(removed));
        QCOMPARE(env.model->errorMessage(), std::optional<QString>(QStringLiteral("App not found.")));

        // The keywords are given as one text, here with both a comma and a line break between
        // them. The new list shows in the model without another load.
        testsupport::run(env.model->createList(QStringLiteral("Launch"), QStringLiteral("a, b\nc"), QStringLiteral("de"),
                                               StorePlatform::android));
        QCOMPARE(env.model->keywordLists().size(), 1);
        QCOMPARE(env.model->keywordLists().first().name, QStringLiteral("Launch"));
        QCOMPARE(env.model->keywordLists().first().country, QStringLiteral("de"));
    }

    void listDeletion()
    {
        AppsEnv env;
        // Three lists, so that deleting the middle one shows both that the right one went and that
        // the others kept their order.
        for (const char *name : {"Launch", "Spring", "Summer"})
            testsupport::run(env.model->createList(QString::fromLatin1(name), QStringLiteral("a, b"), QStringLiteral("us"), StorePlatform::ios));
        QCOMPARE(env.model->keywordLists().size(), 3);
        // Kept for later, as the same id is used again once the server no longer has the list.
        const qint64 spring = env.model->keywordLists().at(1).id;
        testsupport::run(env.model->deleteList(spring));
        QCOMPARE(env.model->keywordLists().size(), 2);
        QCOMPARE(env.model->keywordLists().at(0).name, QStringLiteral("Launch"));
        QCOMPARE(env.model->keywordLists().at(1).name, QStringLiteral("Summer"));
        QCOMPARE(env.model->errorMessage(), std::nullopt);
        // Gone on the server too.
        env.model->reset();
        // The model was emptied just before, so the two lists counted here come from a new load
        // and not from what the deletion left in memory.
        testsupport::run(env.model->load());
        QCOMPARE(env.model->keywordLists().size(), 2);
        // A list the server no longer has: its message shows and the lists stay as they were.
        testsupport::run(env.model->deleteList(spring));
        QCOMPARE(env.model->keywordLists().size(), 2);
        QVERIFY(env.model->errorMessage().has_value());
        QVERIFY(!env.model->errorMessage()->isEmpty());
    }

    void totals()
    {
        AppsEnv env;
        // With no apps the total is a known 0 and not an empty optional.
        QCOMPARE(env.model->totalTop10(), std::optional<qint64>(0));
        // The keyword's first check lands at once: the app has been checked when it is listed.
        env.api().setSetting(QStringLiteral("appdetail.pending_ms"), QStringLiteral("0"));
        // Tracked after the setting above, so the delay of zero already applies to the first check
        // of its keyword.
        env.trackOnServer(QStringLiteral("1500007919"), QStringLiteral("us"), {QStringLiteral("notes")});
        env.trackOnServer(QStringLiteral("1500015838"));  // no keywords: never checked
        testsupport::run(env.model->load());
        QCOMPARE(env.model->totalKeywords(), 1);
        const auto &apps = env.model->apps();
        // Makes sure that the second app really was never checked, as the total below is about
        // that case: such an app adds nothing and doesn't make the total unknown. The sum is then
        // just the first app's figure.
        QVERIFY(apps.at(1).lastCheckedAt.isNever());
        QCOMPARE(env.model->totalTop10(), std::optional<qint64>(apps.at(0).inTop10));
    }

    void bannerTexts_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<bool>("adminKey");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        // One is the only count with singular wording, and it changes both texts: "app ... isn't"
        // in the title and "Import it with its keywords" below it.
        QTest::newRow("one, admin key") << qint64(1) << true << QStringLiteral("1 app in your App Store Connect account isn’t tracked yet")
                                        << QStringLiteral("Import it with its keywords and set up analytics - one click.");
        // Without an Admin key the second text no longer promises analytics but says where to
        // connect the key.
        QTest::newRow("three, no key") << qint64(3) << false << QStringLiteral("3 apps in your App Store Connect account aren’t tracked yet")
                                       << QStringLiteral("Import them to track keywords. Connect your Admin key in Settings to also set up analytics.");
        // From a thousand on the count is written with a separator, so 1204 reads as "1,204".
        QTest::newRow("grouped") << qint64(1204) << true << QStringLiteral("1,204 apps in your App Store Connect account aren’t tracked yet")
                                 << QStringLiteral("Import them with their keywords and set up analytics - one click.");
        // Zero takes the plural, like any count other than one.
        QTest::newRow("zero") << qint64(0) << false << QStringLiteral("0 apps in your App Store Connect account aren’t tracked yet")
                              << QStringLiteral("Import them to track keywords. Connect your Admin key in Settings to also set up analytics.");
    }
    void bannerTexts()
    {
        QFETCH(qint64, count);
        QFETCH(bool, adminKey);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        const auto t = ownedAppsBannerText(count, adminKey);
        QCOMPARE(t.title, title);
        QCOMPARE(t.subtitle, subtitle);
    }

    void signOutResetsButKeepsTheCountry()
    {
        AppsEnv env;
        env.trackOnServer(QStringLiteral("1500007919"));
        // Set before loading, so that there is a chosen country to keep when the loaded data goes.
        env.model->setCountry(QStringLiteral("gb"));
        testsupport::run(env.model->load());
        // No events are run between signing out and the checks, so the model has to empty itself
        // within this call.
        env.auth.signOut();
        QVERIFY(env.model->apps().isEmpty());
        QVERIFY(env.model->storefronts().isEmpty());
        QCOMPARE(env.model->country(), QStringLiteral("gb"));
    }
};

// A QCoreApplication is enough as long as no test here makes a widget or a pixmap; one that does
// would need QTEST_MAIN.
QTEST_GUILESS_MAIN(TestAppsViewModel)
#include "tst_apps_view_model.moc"
