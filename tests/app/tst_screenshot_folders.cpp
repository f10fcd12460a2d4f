// A screenshot run (what scripts/demo takes its pictures with) leaves what the user keeps as it
// was: started with --screenshots, the application finds its data (the history store, the
// response cache), caches, settings and desktop entry folder in folders of its own, so a user's
// history store, its days and its bytes, is neither read nor written, and nothing new appears
// among the user's files.
#include "app/Application.h"
#include "history/HistoryStore.h"
#include "history/HistoryWriter.h"
#include "platform/DesktopEntry.h"
#include "platform/Paths.h"
#include "service/ResponseCache.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDirIterator>
#include <QMap>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every file under `folder` with its bytes.
QMap<QString, QByteArray> screenshotFoldersFiles(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        files.insert(path, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)"));
    }
    return files;
}

AppDetail screenshotFoldersDetail(const QString &day, int position)
{
    AppDetail d;
    d.trackedApp.id = 1;
    d.trackedApp.name = QStringLiteral("Habit Forge");
    TrackedKeywordRow k;
    k.id = 5;
    k.term = QStringLiteral("habit tracker");
    k.country = QStringLiteral("us");
    k.current = position;
    k.history = {RankPoint{position, day + QStringLiteral("T07:00:00Z")}};
    d.keywords = {k};
    AppStoreDay metrics;
    metrics.date = day;
    metrics.downloads = 100 + position;
    d.appStore.series = QList<AppStoreDay>{metrics};
    return d;
}

} // namespace

class TestScreenshotFolders : public QObject {
    Q_OBJECT
private slots:
    void aScreenshotRunLeavesTheUsersOwnAsTheyWere()
    {
        // The user's own folders, with the history a person's use of the application left.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        for (const auto &[variable, name] : {std::pair{"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"}, {"XDG_CONFIG_HOME", "config"},
                                             {"XDG_STATE_HOME", "state"}}) {
            QVERIFY(QDir(home.path()).mkpath(QString::fromLatin1(name)));
            qputenv(variable, QFile::encodeName(home.filePath(QString::fromLatin1(name))));
        }
        const QString userStore = home.filePath(QStringLiteral("data/Quenmoor/history.store"));
        {
            HistoryStore users(HistoryStore::defaultOptions());
            QCOMPARE(users.storePath(), userStore);
            users.save(screenshotFoldersDetail(QStringLiteral("2026-12-20"), 4));
        }
        QVERIFY(QFile::exists(userStore));
        const QMap<QString, QByteArray> before = screenshotFoldersFiles(home.path());

        static char name[] = "quenmoor";
        static char option[] = "--screenshots";
        static char dir[] = "shots";
        static char *argv[] = {name, option, dir, nullptr};
        int argc = 3;
        prepareQuenmoor(argc, argv);
        const QString own = platform::ownFolders();
        QVERIFY(!own.isEmpty());
        QVERIFY(!own.startsWith(home.path()));

        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Quenmoor"));
        QApplication::setOrganizationName(QStringLiteral("Quenmoor"));
        // Every folder the application finds through the platform's locations is the run's own.
        const QStringList used{platform::appDataFolder(),
                               platform::userCacheFolder(),
                               HistoryStore::defaultOptions().folder,
                               HistoryStore::defaultOptions().olderStoreFolder,
                               cacheFolderURL(),
                               platform::userApplicationsFolder(),
                               platform::mimeAppsListFile(),
                               QSettings().fileName(),
                               QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                               QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)};
        for (const QString &path : used)
            QVERIFY2(path.startsWith(own + QLatin1Char('/')), qPrintable(path));

        // What the run writes and reads: the demo account's days in a store of its own, not the
        // user's day; a setting and a saved answer.
        HistoryWriter &writer = HistoryWriter::shared();
        testsupport::run(writer.save(screenshotFoldersDetail(QStringLiteral("2026-12-21"), 9)));
        const QList<AppStoreDay> read = testsupport::run(writer.metricSeries(1));
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first().date, QStringLiteral("2026-12-21"));
        writer.waitForIdle();
        QVERIFY(QFile::exists(own + QStringLiteral("/data/Quenmoor/history.store")));
        QSettings().setValue(QStringLiteral("appdetail.tab"), QStringLiteral("Competitors"));
        QSettings().sync();
        saveCachedResponse(QStringList{QStringLiteral("demo")}, QStringLiteral("apps_index"));
        waitForCacheWritesForTesting();

        QCOMPARE(screenshotFoldersFiles(home.path()), before);
    }
};

QTEST_APPLESS_MAIN(TestScreenshotFolders)
#include "tst_screenshot_folders.moc"
