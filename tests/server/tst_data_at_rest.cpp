// What the stand-in server leaves on disk: no password or session token in clear, files for their
// owner only, and settings that last for the run that was given them.
#include "core/Api.h"
#include "core/Db.h"
#include "routes/Auth.h"
#include "support/TestSupport.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

class TestDataAtRest : public QObject {
    Q_OBJECT
private slots:
    void secretsAreNotStoredInClear();
    void settingsLastOneRun();
    void theLogIsFoldedIntoTheFile();
};

namespace {

QJsonObject postJson(const QString &url, const QJsonObject &body, int *status = nullptr)
{
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = nam.post(req, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QSignalSpy spy(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        spy.wait(15000);
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonObject o = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return o;
}

int getStatus(const QString &url)
{
    QNetworkAccessManager nam;
    QNetworkReply *reply = nam.get(QNetworkRequest{QUrl(url)});
    QSignalSpy spy(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        spy.wait(15000);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

// Every file of the folder, with its bytes.
QList<std::pair<QString, QByteArray>> filesOf(const QString &dir)
{
    QList<std::pair<QString, QByteArray>> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            out.append({f.fileName(), f.readAll()});
    }
    return out;
}

} // namespace

void TestDataAtRest::secretsAreNotStoredInClear()
{
    QTemporaryDir dir;
    const QString data = dir.path() + "/server";
    // A folder of an earlier version, which kept the settings (and the demo password) in a table.
    const QString demoPassword = "demo-" + standin::randomHex(8);
    {
        QDir().mkpath(data);
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QString(data + "/standin.sqlite").toUtf8().constData(), &db), SQLITE_OK);
        const QByteArray sql = "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                               "INSERT INTO settings VALUES('demo_password', '" + demoPassword.toUtf8() + "');";
        QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    QStringList secrets{demoPassword};
    {
        standin::ServerOptions options;
        options.dataDir = data;
        options.keepAliveSeconds = 1;
        standin::StandInServer server(options);
        standin::Api &api = server.api();
        api.setSetting("demo_password", demoPassword);
        {
            std::lock_guard guard(api.lock());
            standin::ensureDemoAccount(api);
        }
        QVERIFY(server.start());
        const QString base = server.siteAddress() + "/api/v1/";
        int status = 0;
        const QJsonObject login = postJson(base + "auth/login",
                                           {{"email", standin::demoEmail}, {"password", demoPassword}, {"device_name", "d"}},
                                           &status);
        QCOMPARE(status, 200);
        secrets << login.value("token").toString();
        const QString otherPassword = "other-" + standin::randomHex(8);
        const QJsonObject registered = postJson(base + "auth/register",
                                                {{"name", "N"}, {"email", "n@example.com"}, {"password", otherPassword},
                                                 {"password_confirmation", otherPassword}, {"device_name", "d"}, {"terms", true}},
                                                &status);
        QCOMPARE(status, 200);
        secrets << otherPassword << registered.value("token").toString();
        // Looked at while the server runs (write-ahead log not yet folded in) and after it stopped.
        for (const auto &[name, bytes] : filesOf(data))
            for (const QString &secret : secrets)
                QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(name));
    }
    for (const auto &[name, bytes] : filesOf(data)) {
        for (const QString &secret : secrets)
            QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(name));
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
        QVERIFY2(!(QFile::permissions(name) & others), qPrintable(name));
    }
    QVERIFY(!(QFile::permissions(data) & (QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup)));
}

void TestDataAtRest::settingsLastOneRun()
{
    QTemporaryDir dir;
    standin::ServerOptions options;
    options.dataDir = dir.path();
    options.keepAliveSeconds = 1;
    {
        standin::StandInServer server(options);
        server.api().setSetting("debug_routes", "1");
        server.api().setSetting("min_version", "9.9.9");
        QVERIFY(server.start());
        QCOMPARE(getStatus(server.siteAddress() + "/api/v1/debug/echo"), 200);
    }
    // A plain run in the same folder is a plain run: no debug routes, no forced minimum version.
    standin::StandInServer server(options);
    QVERIFY(server.start());
    QCOMPARE(getStatus(server.siteAddress() + "/api/v1/debug/echo"), 404);
    QCOMPARE(server.api().setting("min_version", "default"), QStringLiteral("default"));
}

// Commits go to the write-ahead log; the database's own thread folds the log into the file
// beside them, and the last close leaves the file alone, holding everything.
void TestDataAtRest::theLogIsFoldedIntoTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("folded.sqlite"));
    constexpr int kRows = 2000;
    const QByteArray row(3000, 'r');  // a page each: a few thousand pages of log
    {
        standin::Db db(path);
        db.script(QStringLiteral("CREATE TABLE rows (b BLOB)"));
        for (int i = 0; i < kRows; ++i) {
            db.begin();
            db.exec(QStringLiteral("INSERT INTO rows(b) VALUES(?)"), {row});
            db.commit();
        }
        // Folded in while the database is open, with no commit waiting for it.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() >= qint64(kRows) * row.size(), 30000);
        QCOMPARE(db.one(QStringLiteral("SELECT COUNT(*) AS n FROM rows"))->value(QStringLiteral("n")).toInt(), kRows);
    }
    QVERIFY(!QFileInfo::exists(path + QStringLiteral("-wal")));
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt *count = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM rows", -1, &count, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_step(count), SQLITE_ROW);
    const int stored = sqlite3_column_int(count, 0);
    sqlite3_finalize(count);
    sqlite3_close(db);
    QCOMPARE(stored, kRows);
}

QTEST_GUILESS_MAIN(TestDataAtRest)
#include "tst_data_at_rest.moc"
