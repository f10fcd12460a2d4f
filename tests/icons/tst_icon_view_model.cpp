// The icon generator's view model against the in-process stand-in server on a fake poll clock:
// the context load (online, offline, expired session), generation with its guard and validation,
// every end of the poll, selecting a generation, saving an image, and the reset of sign-out.
#include "IconsTestKit.h"
#include "ui/ImageLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <unistd.h>

Q_DECLARE_METATYPE(std::optional<QString>)

class TestIconViewModel : public QObject {
    Q_OBJECT
private slots:
    void loadShowsContextAndSavesCopy();
    void loadSwitchesToAKnownStyle();
    void offlineLoadShowsSavedCopy();
    void offlineLoadWithoutCopy();
    void unauthorizedLoadSignsOut();
    void guardSendsNothing_data();
    void guardSendsNothing();
    void serverValidationFillsFields();
    void mapValidation_data();
    void mapValidation();
    void completedGenerationEndsPollAndReloads();
    void failedGenerationRefundsCredits();
    void endlessGenerationStallsAfterFortyPolls();
    void nullAndRefusedPollsOnlyCount();
    void newerRunEndsTheOldOne();
    void resetEndsWaitingRunAndDropsAnswers();
    void selectShowsAndRefreshes();
    void fileNameBase_data();
    void fileNameBase();
    void proposedFileNameFollowsShownGeneration();
    void saveWritesDownloadedBytes();
    void saveFailuresAreReported_data();
    void saveFailuresAreReported();
    void saveReplacesTheFileWhole();
    void onlyHttpAddressesAreFetched_data();
    void onlyHttpAddressesAreFetched();
};

void TestIconViewModel::loadShowsContextAndSavesCopy()
{
    IconsEnv env;
    testsupport::run(env.model->load());
    QVERIFY(env.model->context().has_value());
    QCOMPARE(env.model->context()->credits, 40);
    QCOMPARE(env.model->context()->styles, (QStringList{"flat", "3d", "gradient"}));
    QVERIFY(!env.model->isOffline());
    QVERIFY(!env.model->activeGeneration());
    waitForCacheWritesForTesting();
    QCOMPARE(readCachedResponse<IconGeneratorContext>(QStringLiteral("icons_context")), env.model->context());
}

void TestIconViewModel::loadSwitchesToAKnownStyle()
{
    IconsEnv env;
    env.model->setStyle(QStringLiteral("watercolor"));
    QVERIFY(env.model->fieldErrors().isEmpty());
    testsupport::run(env.model->load());
    QCOMPARE(env.model->style(), QStringLiteral("flat"));
    env.model->setStyle(QStringLiteral("3d"));
    testsupport::run(env.model->load());
    QCOMPARE(env.model->style(), QStringLiteral("3d"));
}

void TestIconViewModel::offlineLoadShowsSavedCopy()
{
    IconsEnv env;
    testsupport::run(env.model->load());
    waitForCacheWritesForTesting();
    const auto saved = env.model->context();
    env.model->reset();
    env.server.stop();
    testsupport::run(env.model->load());
    QVERIFY(env.model->isOffline());
    QCOMPARE(env.model->context(), saved);
}

void TestIconViewModel::offlineLoadWithoutCopy()
{
    IconsEnv env;
    env.server.stop();
    testsupport::run(env.model->load());
    QVERIFY(env.model->isOffline());
    QVERIFY(!env.model->context());
    QVERIFY(!env.model->errorMessage());
}

void TestIconViewModel::unauthorizedLoadSignsOut()
{
    IconsEnv env;
    env.loadWithInput();
    env.revokeToken();
    testsupport::run(env.model->load());
    QCOMPARE(env.auth.state().kind(), AuthStore::State::Kind::loggedOut);
    // Sign-out reset the model.
    QVERIFY(!env.model->context());
    QVERIFY(env.model->appName().isEmpty());
}

void TestIconViewModel::guardSendsNothing_data()
{
    QTest::addColumn<QString>("appName");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<int>("credits");
    QTest::addColumn<bool>("sends");
    QTest::newRow("credits 3") << "Focus" << "Timer" << 3 << false;
    QTest::newRow("credits 4") << "Focus" << "Timer" << 4 << true;
    QTest::newRow("empty name") << "" << "Timer" << 40 << false;
    QTest::newRow("empty description") << "Focus" << "" << 40 << false;
    QTest::newRow("name of spaces passes the guard") << "   " << "Timer" << 40 << true;
}

void TestIconViewModel::guardSendsNothing()
{
    QFETCH(QString, appName);
    QFETCH(QString, prompt);
    QFETCH(int, credits);
    QFETCH(bool, sends);
    IconsEnv env;
    env.setCredits(credits);
    testsupport::run(env.model->load());
    env.model->setAppName(appName);
    env.model->setPrompt(prompt);
    testsupport::run(env.model->generate());
    // A sent request either made a generation or came back refused (a blank name is the server's
    // to refuse).
    const bool created = env.generationCount() == 1;
    const bool refused = env.model->fieldErrors().contains("app_name");
    QCOMPARE(created || refused, sends);
    if (!sends) {
        QVERIFY(!env.model->isGenerating());
        QVERIFY(!env.model->activeGeneration());
    }
}

void TestIconViewModel::serverValidationFillsFields()
{
    IconsEnv env;
    env.loadWithInput();
    env.model->setStyle(QStringLiteral("watercolor"));
    testsupport::run(env.model->generate());
    QCOMPARE(env.model->fieldErrors().value("style"), QStringLiteral("The selected style is invalid."));
    QVERIFY(!env.model->errorMessage());
    QVERIFY(!env.model->isGenerating());
    // Typing in the field removes its error.
    env.model->setStyle(QStringLiteral("flat"));
    QVERIFY(env.model->fieldErrors().isEmpty());
}

void TestIconViewModel::mapValidation_data()
{
    using Map = QMap<QString, QStringList>;
    QTest::addColumn<Map>("fields");
    QTest::addColumn<std::optional<QString>>("message");
    QTest::addColumn<QHash<QString, QString>>("expectedFields");
    QTest::addColumn<std::optional<QString>>("expectedMessage");
    const std::optional<QString> none;
    const QString fallback = QStringLiteral("Couldn\u2019t start generation.");
    QTest::newRow("app_name and credits")
        << Map{{"app_name", {"Name it."}}, {"credits", {"No credits."}}} << std::optional<QString>("Name it.")
        << QHash<QString, QString>{{"app_name", "Name it."}} << std::optional<QString>("No credits.");
    QTest::newRow("only app_name, first message")
        << Map{{"app_name", {"First.", "Second."}}} << std::optional<QString>("First.")
        << QHash<QString, QString>{{"app_name", "First."}} << none;
    QTest::newRow("message only") << Map{} << std::optional<QString>("Try later.") << QHash<QString, QString>{}
                                  << std::optional<QString>("Try later.");
    QTest::newRow("nothing") << Map{} << none << QHash<QString, QString>{} << std::optional<QString>(fallback);
    QTest::newRow("other key without message") << Map{{"prompt_text", {"Too long."}}} << none << QHash<QString, QString>{}
                                                << std::optional<QString>("Too long.");
    QTest::newRow("empty first message is skipped")
        << Map{{"description", {""}}} << std::optional<QString>("Check the form.") << QHash<QString, QString>{}
        << std::optional<QString>("Check the form.");
    QTest::newRow("three fields") << Map{{"app_name", {"a"}}, {"description", {"d"}}, {"style", {"s"}}} << none
                                  << QHash<QString, QString>{{"app_name", "a"}, {"description", "d"}, {"style", "s"}} << none;
}

void TestIconViewModel::mapValidation()
{
    using Map = QMap<QString, QStringList>;
    using Errors = QHash<QString, QString>;
    QFETCH(Map, fields);
    QFETCH(std::optional<QString>, message);
    QFETCH(Errors, expectedFields);
    QFETCH(std::optional<QString>, expectedMessage);
    const auto result =
        IconGeneratorViewModel::mapValidation(fields, message, QString::fromUtf8(IconGeneratorViewModel::generateFallback));
    QCOMPARE(result.fieldErrors, expectedFields);
    QCOMPARE(result.message, expectedMessage);
}

void TestIconViewModel::completedGenerationEndsPollAndReloads()
{
    IconsEnv env;  // the server completes at once
    env.loadWithInput();
    testsupport::run(env.model->generate());
    QVERIFY(env.model->isGenerating());
    QVERIFY(env.model->activeGeneration().has_value());
    // The POST already answers; still the generation is polled once, 3 s later.
    QCOMPARE(env.model->pollsSent(), 0);
    env.nextPoll();
    QCOMPARE(env.model->pollsSent(), 1);
    QVERIFY(env.waitUntil([&] { return !env.model->isGenerating() && env.model->context()->credits == 36; }));
    QCOMPARE(env.model->activeGeneration()->status, QStringLiteral("completed"));
    QCOMPARE(env.model->activeGeneration()->images.size(), 4);
    QCOMPARE(env.model->context()->history.size(), 1);
    QCOMPARE(env.clock.sleeperCount(), 0);
}

void TestIconViewModel::failedGenerationRefundsCredits()
{
    IconsEnv env(QStringLiteral("failed"));
    env.loadWithInput();
    testsupport::run(env.model->generate());
    env.nextPoll();
    QVERIFY(env.waitUntil([&] { return !env.model->isGenerating() && env.model->activeGeneration()->status == "failed"; }));
    QVERIFY(env.waitUntil([&] { return env.model->context()->history.size() == 1; }));
    QCOMPARE(env.model->context()->credits, 40);
    QVERIFY(env.model->activeGeneration()->images.isEmpty());
    QVERIFY(env.model->activeGeneration()->error.has_value());
}

void TestIconViewModel::endlessGenerationStallsAfterFortyPolls()
{
    IconsEnv env(QStringLiteral("endless"));
    env.loadWithInput();
    testsupport::run(env.model->generate());
    for (int i = 0; i < IconGeneratorViewModel::maxPolls; ++i)
        env.nextPoll();
    QCOMPARE(env.model->pollsSent(), 40);
    QVERIFY(env.model->pollStalled());
    QVERIFY(!env.model->isGenerating());
    QCOMPARE(env.clock.sleeperCount(), 0);
    // "Check status" allows another 40 polls.
    env.model->checkStatus();
    QVERIFY(env.model->isGenerating());
    QVERIFY(!env.model->pollStalled());
    for (int i = 0; i < IconGeneratorViewModel::maxPolls; ++i)
        env.nextPoll();
    QCOMPARE(env.model->pollsSent(), 40);
    QVERIFY(env.model->pollStalled());
}

void TestIconViewModel::nullAndRefusedPollsOnlyCount()
{
    IconsEnv env(QStringLiteral("null"));
    env.loadWithInput();
    testsupport::run(env.model->generate());
    const auto shown = env.model->activeGeneration();
    env.nextPoll();
    env.nextPoll();
    QCOMPARE(env.model->pollsSent(), 2);
    QCOMPARE(env.model->activeGeneration(), shown);  // a null answer changes nothing
    // A refused poll (401) counts as an attempt and does not sign out.
    env.revokeToken();
    env.nextPoll();
    QCOMPARE(env.model->pollsSent(), 3);
    QVERIFY(env.model->isGenerating());
    QVERIFY(env.auth.state().kind() != AuthStore::State::Kind::loggedOut);
    QVERIFY(!env.model->errorMessage());
}

void TestIconViewModel::newerRunEndsTheOldOne()
{
    IconsEnv env(QStringLiteral("endless"));
    env.loadWithInput();
    testsupport::run(env.model->generate());
    env.nextPoll();
    env.model->checkStatus();  // a new run while the first one sleeps
    env.nextPoll();
    // Only the newest run polls: one request per interval, not two.
    QCOMPARE(env.model->pollsSent(), 1);
    QCOMPARE(env.clock.sleeperCount(), 1);
}

void TestIconViewModel::resetEndsWaitingRunAndDropsAnswers()
{
    IconsEnv env(QStringLiteral("endless"));
    env.loadWithInput();
    testsupport::run(env.model->generate());
    env.model->reset();
    env.clock.advance(IconGeneratorViewModel::pollIntervalMs);
    QVERIFY(testsupport::waitForQuietNetwork(env.client));
    QCOMPARE(env.model->pollsSent(), 0);
    QVERIFY(!env.model->activeGeneration());
    // A load that lands after a reset is dropped.
    auto pending = env.model->load();
    env.model->reset();
    testsupport::run(std::move(pending));
    QVERIFY(!env.model->context());
}

void TestIconViewModel::selectShowsAndRefreshes()
{
    IconsEnv env;
    env.loadWithInput();
    testsupport::run(env.model->generate());
    env.nextPoll();
    QVERIFY(env.waitUntil([&] { return !env.model->isGenerating(); }));
    const IconGeneration stored = env.model->activeGeneration().value();
    IconGeneration stale = stored;
    stale.status = QStringLiteral("pending");
    stale.images.clear();
    auto selecting = env.model->select(stale);
    QCOMPARE(env.model->activeGeneration(), std::optional<IconGeneration>(stale));  // at once
    testsupport::run(std::move(selecting));
    QCOMPARE(env.model->activeGeneration(), std::optional<IconGeneration>(stored));  // refreshed
    IconGeneration unknown;
    unknown.id = 999;
    unknown.status = QStringLiteral("completed");
    testsupport::run(env.model->select(unknown));
    QCOMPARE(env.model->activeGeneration(), std::optional<IconGeneration>(unknown));  // null answer: stays
}

void TestIconViewModel::fileNameBase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("base");
    QTest::newRow("words") << "Focus Timer" << "focus-timer";
    QTest::newRow("empty") << "" << "app";
    QTest::newRow("separators") << "../../etc/passwd" << "etcpasswd";
    QTest::newRow("backslashes") << "..\\..\\Startup" << "startup";
    QTest::newRow("leading dots") << "...hidden" << "hidden";
    QTest::newRow("only dots") << ".." << "app";
    QTest::newRow("control characters") << QString("a\nb\tc\x01") << "abc";
    QTest::newRow("long") << QString(300, 'x') << QString(IconGeneratorViewModel::maxFileBaseLength, 'x');
    QTest::newRow("unicode kept") << "Café Ü" << "café-ü";
}

void TestIconViewModel::fileNameBase()
{
    QFETCH(QString, name);
    QFETCH(QString, base);
    QCOMPARE(IconGeneratorViewModel::fileNameBase(name), base);
}

void TestIconViewModel::proposedFileNameFollowsShownGeneration()
{
    IconsEnv env;
    QCOMPARE(env.model->proposedFileName(), QStringLiteral("app-icon.png"));
    env.model->setAppName(QStringLiteral("Typed Name"));
    QCOMPARE(env.model->proposedFileName(), QStringLiteral("typed-name-icon.png"));
    IconGeneration g;
    g.id = 1;
    g.status = QStringLiteral("completed");
    g.appName = QStringLiteral("Focus Timer");
    env.model->select(g);
    QCOMPARE(env.model->proposedFileName(), QStringLiteral("focus-timer-icon.png"));
}

void TestIconViewModel::saveWritesDownloadedBytes()
{
    IconsEnv env;
    env.loadWithInput();
    testsupport::run(env.model->generate());
    env.nextPoll();
    QVERIFY(env.waitUntil([&] { return !env.model->isGenerating(); }));
    const QString url = env.model->activeGeneration()->images.first();
    const QString target = env.dir.filePath(QStringLiteral("saved.png"));
    env.chooser.answer = target;
    testsupport::run(env.model->saveImage(url));
    QCOMPARE(env.chooser.proposed, QStringList{QStringLiteral("focus-timer-icon.png")});
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("\x89PNG"));
    QVERIFY(!env.model->errorMessage());
    // A cancelled dialog stays silent.
    env.chooser.answer = std::nullopt;
    testsupport::run(env.model->saveImage(url));
    QVERIFY(!env.model->errorMessage());
}

void TestIconViewModel::saveFailuresAreReported_data()
{
    QTest::addColumn<bool>("badDownload");
    QTest::addColumn<bool>("badTarget");
    QTest::newRow("download fails") << true << false;
    QTest::newRow("write fails") << false << true;
}

void TestIconViewModel::saveFailuresAreReported()
{
    QFETCH(bool, badDownload);
    QFETCH(bool, badTarget);
    IconsEnv env;
    env.loadWithInput();
    testsupport::run(env.model->generate());
    env.nextPoll();
    QVERIFY(env.waitUntil([&] { return !env.model->isGenerating(); }));
    QString url = env.model->activeGeneration()->images.first();
    if (badDownload)
        url = env.server.siteAddress() + QStringLiteral("/generated-icons/9999-1.png");
    // A folder that doesn't exist: the write fails and no partial file is left.
    const QString target = badTarget ? env.dir.filePath(QStringLiteral("missing/dir/out.png")) : env.dir.filePath("out.png");
    env.chooser.answer = target;
    testsupport::run(env.model->saveImage(url));
    QCOMPARE(env.model->errorMessage(), std::optional<QString>(QStringLiteral("Couldn\u2019t save the image.")));
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(env.chooser.proposed.size(), badDownload ? 0 : 1);
}

// A save over an existing file is written aside and renamed over it: another name of the old
// file keeps the old bytes (a plain write would change them in place), and the file holds the
// whole new image.
void TestIconViewModel::saveReplacesTheFileWhole()
{
    IconsEnv env;
    env.loadWithInput();
    testsupport::run(env.model->generate());
    env.nextPoll();
    QVERIFY(env.waitUntil([&] { return !env.model->isGenerating(); }));
    const QString target = env.dir.filePath(QStringLiteral("icon.png"));
    const QString otherName = env.dir.filePath(QStringLiteral("icon-link.png"));
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the old icon");
    }
    QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(otherName).constData()), 0);
    env.chooser.answer = target;
    testsupport::run(env.model->saveImage(env.model->activeGeneration()->images.first()));
    QVERIFY(!env.model->errorMessage());
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll().startsWith("\x89PNG"));
    QFile kept(otherName);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("the old icon"));
}

void TestIconViewModel::onlyHttpAddressesAreFetched_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("file") << "file:///etc/passwd";
    QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=";
    QTest::newRow("qrc") << "qrc:/fonts/x.ttf";
    QTest::newRow("relative") << "/generated-icons/1-1.png";
    QTest::newRow("not a url") << "::::";
}

void TestIconViewModel::onlyHttpAddressesAreFetched()
{
    QFETCH(QString, url);
    IconsEnv env;
    env.chooser.answer = env.dir.filePath(QStringLiteral("x.png"));
    testsupport::run(env.model->saveImage(url));
    QVERIFY(env.chooser.proposed.isEmpty());
    QVERIFY(!QFileInfo::exists(env.dir.filePath(QStringLiteral("x.png"))));
    QVERIFY(!ImageLoader::fetchableURL(url));
}

QTEST_GUILESS_MAIN(TestIconViewModel)
#include "tst_icon_view_model.moc"
