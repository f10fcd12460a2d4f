// The updater: reading the update feed and telling whether a newer version exists. It never
// downloads anything; a failure is reported, not thrown.
#include "app/Updater.h"
#include "platform/Appcast.h"

#include <QCoro/QCoroSignal>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "support/TestSupport.h"

namespace {
// Runs the update check on feeds held in memory and compares its result, its signals and its busy
// state. The feed below goes through the parser alone first, then through a controller whose fetch
// function returns it as a coroutine. One test holds that fetch open on a signal to observe the
// controller while it is busy. The item order matters: 1.10.0 follows 1.2.0 and is the newest by
// number, though not as text.
const QByteArray kFeed = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0"><channel><title>Quenmoor</title>
<item><title>Quenmoor 1.2.0</title><version>1.2.0</version><link>https://quenmoor.example/download/mac</link>
<pubDate>Tue, 15 Dec 2026 10:00:00 +0000</pubDate><description>Faster &lt;research&gt;.</description></item>
<item><title>Quenmoor 1.10.0</title><version>1.10.0</version><link>javascript:alert(1)</link></item>
<item><title>No version</title><link>https://quenmoor.example/x</link></item>
</channel></rss>)";

class Gate : public QObject {
    Q_OBJECT
public:
    // Resumes a coroutine that is already waiting on opened(). The signal isn't remembered, so an
    // earlier call would release nothing.
    void open() { emit opened(); }
signals:
    void opened();
};

// QCoro tasks start at once, so the wait on the gate is in place when this returns. The body is
// taken by value and lives in the coroutine; the gate is a bare pointer and must outlive the wait.
QCoro::Task<QByteArray> heldFeed(Gate *gate, QByteArray body)
{
    co_await qCoro(gate, &Gate::opened);
    co_return body;
}
} // namespace

class TestUpdater : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void parsesTheFeed();
    void rejectsWhatIsNoFeed_data();
    void rejectsWhatIsNoFeed();
    void reportsNewerUpToDateAndFailed_data();
    void reportsNewerUpToDateAndFailed();
    void cannotCheckWhileChecking();
    void automaticChecksSetting();

private:
    QTemporaryDir m_dir;
};

void TestUpdater::initTestCase()
{
    // Qt Test runs this slot before the others. setPath doesn't affect QSettings objects that
    // already exist, so it must come before any controller is made.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath("settings"));
}

void TestUpdater::parsesTheFeed()
{
    const auto items = platform::parseAppcast(kFeed);
    QVERIFY(items);
    // Three items go in and two come out: the one without a version is dropped, while the one with
    // a javascript link stays and just loses its link.
    QCOMPARE(items->size(), 2);
    QCOMPARE(items->at(0).version, QStringLiteral("1.2.0"));
    QCOMPARE(items->at(0).downloadPage, QUrl(QStringLiteral("https://quenmoor.example/download/mac")));
    QCOMPARE(items->at(0).notes, QStringLiteral("Faster <research>."));
    // Only web pages are offered.
    QVERIFY(items->at(1).downloadPage.isEmpty());
}

void TestUpdater::rejectsWhatIsNoFeed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Well-formed markup with the wrong root element is refused, not read as a feed with no items.
    QTest::newRow("html") << QByteArray("<html><body>hi</body></html>");
    QTest::newRow("broken") << QByteArray("<rss><channel><item>");
    QTest::newRow("empty") << QByteArray();
}

void TestUpdater::rejectsWhatIsNoFeed()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!platform::parseAppcast(bytes));
}

void TestUpdater::reportsNewerUpToDateAndFailed_data()
{
    QTest::addColumn<QString>("running");
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("newest");
    using K = UpdaterController::Result::Kind;
    QTest::newRow("older running") << "1.9" << kFeed << int(K::updateAvailable) << "1.10.0";
    // Being up to date still returns the newest item, so its version is expected here too.
    QTest::newRow("newest running") << "1.10.0" << kFeed << int(K::upToDate) << "1.10.0";
    QTest::newRow("unreadable") << "1.0" << QByteArray("nope") << int(K::failed) << "";
}

void TestUpdater::reportsNewerUpToDateAndFailed()
{
    QFETCH(QString, running);
    QFETCH(QByteArray, feed);
    QFETCH(int, kind);
    QFETCH(QString, newest);
    // The inner lambda takes the bytes as a parameter, which is copied into the coroutine. A
    // capture would belong to the lambda object, which may be gone when the coroutine resumes.
    UpdaterController updater(QUrl(QStringLiteral("https://quenmoor.example/appcast.xml")), running,
                              [feed](QUrl) -> QCoro::Task<QByteArray> { return [](QByteArray b) -> QCoro::Task<QByteArray> { co_return b; }(feed); });
    QSignalSpy finished(&updater, &UpdaterController::checkFinished);
    const UpdaterController::Result result = testsupport::run(updater.runCheck(true));
    QCOMPARE(int(result.kind), kind);
    QCOMPARE(result.item ? result.item->version : QString(), newest);
    if (result.kind == UpdaterController::Result::Kind::failed)
        QVERIFY(!result.message.isEmpty());
    QCOMPARE(finished.count(), 1);

    // An automatic check reports only a newer version.
    const UpdaterController::Result quiet = testsupport::run(updater.runCheck(false));
    // The spy already holds one signal from the first check, so a newer version makes 2 and the
    // other outcomes stay at 1.
    QCOMPARE(finished.count(), quiet.kind == UpdaterController::Result::Kind::updateAvailable ? 2 : 1);
}

void TestUpdater::cannotCheckWhileChecking()
{
    // Declared before the updater so that it is destroyed after it; the held fetch points to it.
    Gate gate;
    int fetches = 0;
    UpdaterController updater(QUrl(QStringLiteral("https://quenmoor.example/appcast.xml")), QStringLiteral("1.0"),
                              [&gate, &fetches](QUrl) { ++fetches; return heldFeed(&gate, kFeed); });
    UpdaterViewModel model(updater);
    QVERIFY(!model.canCheckForUpdates());  // until the first value arrives through the event loop
    QTRY_VERIFY(model.canCheckForUpdates());
    updater.checkForUpdates();
    // The controller is busy as soon as the call returns, while the model follows through the
    // event loop and has to be waited for.
    QVERIFY(!updater.canCheckForUpdates());
    QTRY_VERIFY(!model.canCheckForUpdates());
    updater.checkForUpdates();  // ignored while busy
    QCOMPARE(fetches, 1);
    gate.open();
    QTRY_VERIFY(model.canCheckForUpdates());
}

void TestUpdater::automaticChecksSetting()
{
    UpdaterController updater(QUrl(QStringLiteral("https://quenmoor.example/appcast.xml")), QStringLiteral("1.0"),
                              [](QUrl) -> QCoro::Task<QByteArray> { return [](QByteArray b) -> QCoro::Task<QByteArray> { co_return b; }(kFeed); });
    UpdaterViewModel model(updater);
    model.setAutomaticallyChecksForUpdates(false);
    QVERIFY(!updater.automaticallyChecksForUpdates());
    // A second model on the same controller must take over the stored choice, not reset it to a
    // default.
    UpdaterViewModel later(updater);
    QVERIFY(!later.automaticallyChecksForUpdates());
    model.setAutomaticallyChecksForUpdates(true);
    QVERIFY(updater.automaticallyChecksForUpdates());
}

QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
