// The response cache on disk: file names, plain-key files, round trips, atomic replacement and
// the removal of every file at sign-out (with saves still in flight); a test's quiet network
// includes the saved copies being read.
#include "service/ResponseCache.h"

#include "platform/Clock.h"
#include "service/APIClient.h"
#include "service/Keychain.h"
#include "support/QuietNetwork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Snapshot {
    QString countryCode;
    std::optional<int> rank;
    QList<QString> names;
    bool operator==(const Snapshot &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("countryCode", &Snapshot::countryCode), json::field("rank", &Snapshot::rank),
                               json::field("names", &Snapshot::names));
    }
};

struct Other {
    qint64 id = 0;
    static auto jsonFields() { return std::make_tuple(json::field("id", &Other::id)); }
};

// A value whose encoding fails.
struct Broken {};

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

template <>
struct json::Codec<Broken> {
    static QJsonValue write(const Broken &, json::Keys) { throw std::runtime_error("can't encode"); }
};

class TestResponseCache : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_folder;

private slots:
    void init()
    {
        m_folder = m_dir.path() + QStringLiteral("/Quenmoor/cache");
        setCacheFolderForTesting(m_folder);
        removeAllCacheFiles();
    }

    void defaultFolder()
    {
        // The folder under the application's data folder; the tests use their own.
        QVERIFY(cacheFolderURL() == m_folder);
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("file");
        QTest::newRow("analytics") << "analytics.12.funnel/steps?x=1&y=2" << "analytics.12.funnel_steps_x_1_y_2.json";
        QTest::newRow("slash") << "a/b" << "a_b.json";
        QTest::newRow("underscore") << "a_b" << "a_b.json";
        QTest::newRow("colon") << "overview.card.v:1" << "overview.card.v_1.json";
        QTest::newRow("others unchanged") << "key with spaces-\u00e9.x" << "key with spaces-\u00e9.x.json";
        QTest::newRow("apps index") << "apps_index" << "apps_index.json";
    }
    void fileNames()
    {
        QFETCH(QString, key);
        QFETCH(QString, file);
        QCOMPARE(cacheFileURL(key), m_folder + QLatin1Char('/') + file);
    }

    void roundTripWithPlainKeys()
    {
        const Snapshot value{QStringLiteral("US"), std::nullopt, {QStringLiteral("a"), QStringLiteral("b")}};
        QVERIFY(!readCachedResponse<Snapshot>(QStringLiteral("dashboard")));
        QVERIFY(!cacheModificationDate(QStringLiteral("dashboard")));
        // Saved at an instant of the app's clock, far from the machine's: the copy is dated by it.
        const QDateTime savedAt(QDate(2031, 7, 4), QTime(9, 30, 15), QTimeZone::utc());
        platform::setNowForTesting([savedAt] { return savedAt; });
        saveCachedResponse(value, QStringLiteral("dashboard"));
        waitForCacheWritesForTesting();
        platform::setNowForTesting({});
        QCOMPARE(readCachedResponse<Snapshot>(QStringLiteral("dashboard")), std::optional<Snapshot>(value));
        // Plain keys, absent optionals left out.
        const QByteArray bytes = fileBytes(cacheFileURL(QStringLiteral("dashboard")));
        QVERIFY(bytes.contains("\"countryCode\""));
        QVERIFY(!bytes.contains("rank"));
        const auto modified = cacheModificationDate(QStringLiteral("dashboard"));
        QVERIFY(modified);
        QCOMPARE(*modified, savedAt);
        // A reader of another layout gets nothing, and the file stays.
        QVERIFY(!readCachedResponse<Other>(QStringLiteral("dashboard")));
        QVERIFY(QFile::exists(cacheFileURL(QStringLiteral("dashboard"))));
        // Optional payloads write null for a missing value.
        saveCachedResponse(std::optional<Snapshot>(), QStringLiteral("maybe"));
        waitForCacheWritesForTesting();
        QCOMPARE(fileBytes(cacheFileURL(QStringLiteral("maybe"))), QByteArray("null"));
        const auto maybe = readCachedResponse<std::optional<Snapshot>>(QStringLiteral("maybe"));
        QVERIFY(maybe && !*maybe);
    }

    void damagedFileIsNoCopy()
    {
        QDir().mkpath(m_folder);
        QFile f(cacheFileURL(QStringLiteral("damaged")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{\"countryCode\": \"US\", \"names\": [");
        f.close();
        QVERIFY(!readCachedResponse<Snapshot>(QStringLiteral("damaged")));
        QVERIFY(QFile::exists(cacheFileURL(QStringLiteral("damaged"))));
    }

    void failedEncodingKeepsOldFile()
    {
        saveCachedResponse(Snapshot{QStringLiteral("FR"), 1, {}}, QStringLiteral("k"));
        waitForCacheWritesForTesting();
        const QByteArray before = fileBytes(cacheFileURL(QStringLiteral("k")));
        saveCachedResponse(Broken{}, QStringLiteral("k"));
        waitForCacheWritesForTesting();
        QCOMPARE(fileBytes(cacheFileURL(QStringLiteral("k"))), before);
    }

    void removeOneAndAll()
    {
        saveCachedResponse(Snapshot{QStringLiteral("A"), 1, {}}, QStringLiteral("one"));
        saveCachedResponse(Snapshot{QStringLiteral("B"), 2, {}}, QStringLiteral("two"));
        waitForCacheWritesForTesting();
        removeCacheFile(QStringLiteral("one"));
        removeCacheFile(QStringLiteral("never-saved"));  // ignored
        QVERIFY(!readCachedResponse<Snapshot>(QStringLiteral("one")));
        QVERIFY(readCachedResponse<Snapshot>(QStringLiteral("two")));

        removeAllCacheFiles();
        QVERIFY(!QDir(m_folder).exists());
        QVERIFY(!readCachedResponse<Snapshot>(QStringLiteral("two")));
        // The next save recreates the folder.
        saveCachedResponse(Snapshot{QStringLiteral("C"), 3, {}}, QStringLiteral("two"));
        waitForCacheWritesForTesting();
        QCOMPARE(readCachedResponse<Snapshot>(QStringLiteral("two"))->countryCode, QStringLiteral("C"));
    }

    // A save that began before removeAllCacheFiles (the signed-out account's data) never lands.
    void saveInFlightAtRemoveAllIsDropped()
    {
        QSemaphore started, release;
        const QString file = cacheFileURL(QStringLiteral("late"));
        cachedetail::scheduleWrite(file, [&]() {
            started.release();
            release.acquire();
            return QByteArray("{\"countryCode\":\"OLD\",\"names\":[]}");
        });
        started.acquire();
        removeAllCacheFiles();
        release.release();
        waitForCacheWritesForTesting();
        QVERIFY(!QFile::exists(file));

        // A save scheduled after the removal lands as usual.
        saveCachedResponse(Snapshot{QStringLiteral("NEW"), std::nullopt, {}}, QStringLiteral("late"));
        waitForCacheWritesForTesting();
        QCOMPARE(readCachedResponse<Snapshot>(QStringLiteral("late"))->countryCode, QStringLiteral("NEW"));
    }

    // The later of two saves of one key is the one that stays, however long the earlier one
    // takes to encode and write (a cleared list must not come back after a restart).
    void laterSaveOfAKeyWins()
    {
        QStringList many;
        for (int i = 0; i < 5000; ++i)
            many << QStringLiteral("result-%1").arg(i);
        const QString key = QStringLiteral("ordered");
        for (int round = 0; round < 20; ++round) {
            saveCachedResponse(Snapshot{QStringLiteral("full"), round, many}, key);
            saveCachedResponse(Snapshot{QStringLiteral("cleared"), round, {}}, key);
            waitForCacheWritesForTesting();
            const auto saved = readCachedResponse<Snapshot>(key);
            QVERIFY(saved);
            QCOMPARE(saved->countryCode, QStringLiteral("cleared"));
            QCOMPARE(saved->rank, std::optional<int>(round));
        }
    }

    // The saved copy read on a worker thread, for files large enough to stall the window.
    void readsOffTheCallingThread()
    {
        saveCachedResponse(Snapshot{QStringLiteral("US"), 3, {QStringLiteral("a")}}, QStringLiteral("async"));
        waitForCacheWritesForTesting();
        QCoro::Task<std::optional<Snapshot>> reading = readCachedResponseAsync<Snapshot>(QStringLiteral("async"));
        const auto read = QCoro::waitFor(std::move(reading));
        QVERIFY(read);
        QCOMPARE(read->countryCode, QStringLiteral("US"));
        QCoro::Task<std::optional<Snapshot>> missing = readCachedResponseAsync<Snapshot>(QStringLiteral("none"));
        QVERIFY(!QCoro::waitFor(std::move(missing)));
    }

    // A test's wait for a quiet network also waits for saved copies being read on the cache's
    // own threads: a load reads its saved copy before it asks, so a read still on its way is a
    // load still in flight. The file here is a pipe whose writer answers only after a while.
    void quietNetworkWaitsForSavedCopiesBeingRead()
    {
        const QString key = QStringLiteral("slow");
        QDir().mkpath(m_folder);
        const QByteArray path = QFile::encodeName(cacheFileURL(key));
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        std::thread writer([path] {
            const int fd = ::open(path.constData(), O_WRONLY);  // waits for the reader
            if (fd < 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const QByteArray bytes = R"({"countryCode":"NZ","names":[]})";
            [[maybe_unused]] const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
            ::close(fd);
        });
        std::optional<Snapshot> read;
        bool done = false;
        QCoro::connect(readCachedResponseAsync<Snapshot>(key), this, [&](std::optional<Snapshot> value) {
            read = std::move(value);
            done = true;
        });
        InMemoryKeychain keychain;
        const APIClient client(QStringLiteral("http://127.0.0.1:9"), &keychain);
        const bool quiet = testsupport::waitForQuietNetwork(client);
        const bool doneWhenQuiet = done;
        writer.join();
        QVERIFY(quiet);
        QVERIFY(doneWhenQuiet);
        QVERIFY(read);
        QCOMPARE(read->countryCode, QStringLiteral("NZ"));
        QFile::remove(cacheFileURL(key));
    }

    // Readers see a whole old or a whole new file while saves replace it.
    void replacementIsAtomic()
    {
        QStringList many;
        for (int i = 0; i < 20000; ++i)
            many << QStringLiteral("name-%1").arg(i);
        const QString key = QStringLiteral("big");
        saveCachedResponse(Snapshot{QStringLiteral("first"), 0, many}, key);
        waitForCacheWritesForTesting();
        for (int round = 1; round <= 40; ++round)
            saveCachedResponse(Snapshot{QStringLiteral("R%1").arg(round), round, many}, key);
        int reads = 0;
        for (int k = 0; k < 150; ++k) {
            const QByteArray bytes = fileBytes(cacheFileURL(key));
            QVERIFY(!bytes.isEmpty());
            ++reads;
            const auto snapshot = json::decode<Snapshot>(bytes, json::Keys::plain);
            QCOMPARE(snapshot.names.size(), many.size());
            QTest::qSleep(2);
        }
        waitForCacheWritesForTesting();
        QVERIFY(reads > 0);
        // No temporary files are left behind.
        QCOMPARE(QDir(m_folder).entryList(QDir::Files), QStringList{QStringLiteral("big.json")});
    }
};

QTEST_GUILESS_MAIN(TestResponseCache)
#include "tst_response_cache.moc"
