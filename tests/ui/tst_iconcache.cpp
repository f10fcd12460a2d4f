// The app icon cache against the stand-in server's generated icons.
#include "platform/Desktop.h"
#include "support/Settle.h"
#include "support/TestSupport.h"
#include "ui/AppIconView.h"
#include "ui/IconImageCache.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

class IconCacheTest : public QObject {
    Q_OBJECT
private:
    QUrl icon(const testsupport::LocalServer &server, const QString &name) const
    {
        return QUrl(server.siteAddress() + QStringLiteral("/icons/") + name + QStringLiteral(".svg"));
    }

private slots:
    void loadsStoresAndNamesFiles()
    {
        testsupport::LocalServer server;
        QTemporaryDir dir;
        IconImageCache cache(dir.filePath(QStringLiteral("AppIcons")));
        const QUrl url = icon(server, QStringLiteral("1500000001"));
        QVERIFY(cache.isUncached(url));
        const auto image = testsupport::run(cache.image(url));
        QVERIFY(image.has_value());
        QVERIFY(!image->isNull());
        QVERIFY(!cache.isUncached(url));
        const QString file = cache.fileURL(url);
        const QString name = QFileInfo(file).fileName();
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(name).hasMatch());
        QCOMPARE(QFileInfo(file).absolutePath(), QDir(dir.filePath(QStringLiteral("AppIcons"))).absolutePath());
        QCOMPARE(name, sha256HexOf(url.toString(QUrl::FullyEncoded).toUtf8()));
        QVERIFY(QFile::exists(file));
        QCOMPARE(cache.loadsUnderWay(), 0);

        // A second cache on the same folder finds the file without the network.
        server.stop();
        IconImageCache again(dir.filePath(QStringLiteral("AppIcons")));
        QVERIFY(testsupport::run(again.image(url)).has_value());
    }

    // Two requests for one new address make one load; both get the image.
    void concurrentRequestsShareOneLoad()
    {
        testsupport::LocalServer server;
        QTemporaryDir dir;
        IconImageCache cache(dir.path());
        QSignalSpy started(&cache, &IconImageCache::loadStarted);
        const QUrl url = icon(server, QStringLiteral("shared"));
        auto first = cache.image(url);
        auto second = cache.image(url);
        QCOMPARE(cache.loadsUnderWay(), 1);
        const auto a = testsupport::run(std::move(first));
        const auto b = testsupport::run(std::move(second));
        QCOMPARE(started.count(), 1);
        QVERIFY(a && b);
        QCOMPARE(a->size(), b->size());
    }

    // An answer that is not an image: nothing stored, and the next request tries again.
    void errorPagesAreNotCached()
    {
        testsupport::LocalServer server;
        QTemporaryDir dir;
        IconImageCache cache(dir.path());
        QSignalSpy started(&cache, &IconImageCache::loadStarted);
        const QUrl url(server.siteAddress() + QStringLiteral("/icons/not-an-icon.png"));
        QVERIFY(!testsupport::run(cache.image(url)).has_value());
        QVERIFY(!QFile::exists(cache.fileURL(url)));
        QVERIFY(cache.isUncached(url));
        QVERIFY(!testsupport::run(cache.image(url)).has_value());
        QCOMPARE(started.count(), 2);
    }

    // A file on disk that is no image is downloaded again and replaced.
    void badFileIsReplaced()
    {
        testsupport::LocalServer server;
        QTemporaryDir dir;
        IconImageCache cache(dir.path());
        const QUrl url = icon(server, QStringLiteral("replaced"));
        {
            QFile f(cache.fileURL(url));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<html>not an image</html>");
        }
        QVERIFY(testsupport::run(cache.image(url)).has_value());
        QFile f(cache.fileURL(url));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith("<svg"));
    }

    // Only http and https addresses are downloaded.
    void onlyWebAddresses()
    {
        QTemporaryDir dir;
        IconImageCache cache(dir.path());
        QTemporaryDir other;
        QFile local(other.filePath(QStringLiteral("icon.svg")));
        QVERIFY(local.open(QIODevice::WriteOnly));
        local.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><rect width=\"8\" height=\"8\"/></svg>");
        local.close();
        QVERIFY(!testsupport::run(cache.image(QUrl::fromLocalFile(local.fileName()))).has_value());
        QVERIFY(!testsupport::run(cache.image(QUrl(QStringLiteral("ftp://example.test/a.png")))).has_value());
    }

    // A prefetch of 20 new addresses never runs more than 6 loads at once; addresses already in
    // memory start nothing.
    void prefetchIsBounded()
    {
        testsupport::LocalServer server;
        QTemporaryDir dir;
        IconImageCache cache(dir.path());
        int running = 0, peak = 0, done = 0;
        connect(&cache, &IconImageCache::loadStarted, this, [&] { peak = std::max(peak, ++running); });
        connect(&cache, &IconImageCache::loadFinished, this, [&] { --running; ++done; });
        QStringList urls;
        for (int i = 0; i < 20; ++i)
            urls << icon(server, QStringLiteral("p%1").arg(i)).toString();
        urls << urls.first() << QString() << QStringLiteral("::not a url");
        cache.prefetch(urls);
        QCOMPARE(running, std::min(peak, 6));
        QVERIFY(peak <= 6 && peak >= 1);
        QTRY_COMPARE(done, 20);
        QVERIFY(peak <= 6);
        for (int i = 0; i < 20; ++i)
            QVERIFY(!cache.isUncached(QUrl(urls[i])));
        QSignalSpy started(&cache, &IconImageCache::loadStarted);
        cache.prefetch(urls);
        testsupport::deliverPostedEvents();
        QCOMPARE(started.count(), 0);
    }

    // A server that accepts and never answers: the load gives up after the download timeout, frees
    // its slot, and the next request for the address tries the network again.
    void silentServerTimesOut()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> connections;
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *socket = silent.nextPendingConnection())
                connections.append(socket);  // kept open, never answered
        });
        QTemporaryDir dir;
        IconImageCache cache(dir.path());
        cache.setDownloadTimeout(300);
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/icon.png").arg(silent.serverPort()));
        QVERIFY(!testsupport::run(cache.image(url), 10000).has_value());  // the load ends at its timeout
        QCOMPARE(cache.loadsUnderWay(), 0);
        QVERIFY(cache.isUncached(url));
        const qsizetype first = connections.size();
        QVERIFY(first >= 1);
        QVERIFY(!testsupport::run(cache.image(url), 10000).has_value());
        QVERIFY2(connections.size() > first, "a later request tries the address again");
    }

    // The memory cache is bounded by the bytes of its images as well as by their number; the
    // least recently used image goes first.
    void memoryBoundedByCountAndBytes()
    {
        QTemporaryDir dir;
        IconImageCache cache(dir.path());
        QImage picture(64, 64, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::red);
        const qint64 each = picture.sizeInBytes();
        QList<QUrl> urls;
        for (int i = 0; i < 5; ++i) {
            // Served from the disk folder: no network involved.
            urls << QUrl(QStringLiteral("https://icons.example.test/%1.png").arg(i));
            QVERIFY(picture.save(cache.fileURL(urls.last()), "PNG"));
        }
        cache.setMemoryLimits(IconImageCache::memoryLimit, 3 * each);
        for (int i = 0; i < 3; ++i)
            QVERIFY(testsupport::run(cache.image(urls[i])).has_value());
        QVERIFY(!cache.isUncached(urls[0]));  // a use: urls[1] is now the oldest
        QVERIFY(testsupport::run(cache.image(urls[3])).has_value());
        QCOMPARE(cache.memoryCount(), 3);
        QCOMPARE(cache.memoryBytes(), 3 * each);
        QVERIFY(cache.isUncached(urls[1]));
        QVERIFY(!cache.isUncached(urls[0]));

        cache.setMemoryLimits(2, 100 * each);
        QCOMPARE(cache.memoryCount(), 2);
        QVERIFY(testsupport::run(cache.image(urls[4])).has_value());
        QCOMPARE(cache.memoryCount(), 2);
        QVERIFY(!cache.isUncached(urls[4]));
    }

    void appIconView()
    {
        testsupport::LocalServer server;
        QTemporaryDir dir;
        IconImageCache cache(dir.path());
        AppIconView none(std::nullopt, 36, 8);
        none.setCache(&cache);
        QVERIFY(!none.hasImage());
        QCOMPARE(none.sizeHint(), QSize(36, 36));
        QCOMPARE(cache.loadsUnderWay(), 0);
        AppIconView bad(QStringLiteral("not a url"), 36, 8);
        bad.setCache(&cache);
        QCOMPARE(cache.loadsUnderWay(), 0);

        const QString address = icon(server, QStringLiteral("view")).toString();
        auto *view = new AppIconView(address, 36, 8);
        view->setCache(&cache);
        QTRY_VERIFY(view->hasImage());
        // Another view of the same address draws it at once from memory.
        AppIconView second(address, 24, 5);
        second.setCache(&cache);
        QVERIFY(second.hasImage());
        // A view that goes away while its load runs: the load still fills the cache.
        const QUrl late = icon(server, QStringLiteral("late"));
        view->setUrlString(late.toString());
        delete view;
        QTRY_VERIFY(!cache.isUncached(late));
        QVERIFY(QFile::exists(cache.fileURL(late)));
        // Changing to an absent address shows the placeholder.
        second.setUrlString(std::nullopt);
        QVERIFY(!second.hasImage());
    }
};

QTEST_MAIN(IconCacheTest)
#include "tst_iconcache.moc"
