// The stand-in's account settings routes: password checks wait on the hashing threads, never on
// the request workers; the two-factor secret and the recovery codes are unreadable from the data
// folder's database, and a folder of an earlier version keeps working, as does one whose first
// sealed values came from a key lost before; two-factor turned off and on takes the new
// secret's first code; a password change ends the account's other sessions, and whatever ends a
// session ends the hand-off links it made; the profile refuses
// look-alike addresses as registration does; another account's icon generation is not found.
#include "core/Api.h"
#include "routes/Auth.h"
#include "support/HeldHashingThreads.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sqlite3.h>

namespace {

// Password of the accounts settingsAccount makes. The two-factor helpers and settingsSignIn send
// this same constant, so a test that changes an account's password has to sign in through
// settingsCall with the new one.
constexpr const char *kSettingsPassword = "secret-pass-1";

// What a route answered. The status stays 0 when no HTTP answer came in time, and the body is an
// empty object when the answer holds no JSON object, as with a 204, so lookups in it give empty
// values rather than fail.
struct SettingsAnswer {
    int status = 0;
    QJsonObject body;
};

// Sends one request and waits for its answer, so a test reads as a plain sequence of steps. The
// path is relative to /api/v1/ and has no leading slash; an empty token sends the request signed
// out. The body goes out with each method, a GET included, as {} when none is given.
SettingsAnswer settingsCall(const QString &site, const QByteArray &token, const QByteArray &method, const QString &path,
                            const QJsonObject &body = {})
{
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(site + QStringLiteral("/api/v1/") + path)};
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token);
    req.setRawHeader("Accept", "application/json");
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    QNetworkReply *reply = nam.sendCustomRequest(req, method, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QSignalSpy spy(reply, &QNetworkReply::finished);
    // Waiting on the spy runs the event loop that the network access manager needs to make
    // progress. A reply that has finished already would not signal again, and the wait would then
    // last its full 20 seconds, hence the check before it.
    if (!reply->isFinished())
        spy.wait(20000);
    // The reply's error state is not looked at: a 4xx answer still carries its status and JSON
    // body, and the tests compare those themselves.
    SettingsAnswer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QJsonDocument::fromJson(reply->readAll()).object()};
    reply->deleteLater();
    return a;
}

// Makes the account directly through the Api instead of the registration route and gives back its
// id. The guard covers the direct use of the Api, which the running server shares, and is released
// on return, before the caller sends a request.
qint64 settingsAccount(standin::Api &api, const QString &email)
{
    std::lock_guard guard(api.lock());
    standin::NewUser account;
    account.name = QStringLiteral("Settings");
    account.email = email;
    account.password = QString::fromLatin1(kSettingsPassword);
    return standin::createUser(api, account);
}

// Each call issues a further token, which acts as a session of its own: two calls for one user
// give two sessions that a test can end separately. The bytes are ready for the Authorization
// header settingsCall writes.
QByteArray settingsToken(standin::Api &api, qint64 user)
{
    std::lock_guard guard(api.lock());
    return api.issueToken(user).toUtf8();
}

// Every byte the data folder holds (the database, its write-ahead log, the key file).
QByteArray settingsFolderBytes(const QString &dir)
{
    QByteArray all;
    // Hidden files and subfolders are included, so a value left in a side file of the database
    // counts as well. The contents are simply joined; callers search the result for a text and do
    // not parse it.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

// Turns two-factor on through the routes; the secret and the codes handed out.
std::pair<QString, QStringList> settingsEnableTwoFactor(const QString &site, const QByteArray &token)
{
    // Turning two-factor on takes two requests: the first gives out the secret against the
    // password, the second proves with a code that the secret was taken over, and answers with the
    // recovery codes. If either is refused the values come back empty, which is why callers check
    // them.
    const SettingsAnswer started = settingsCall(site, token, "POST", QStringLiteral("settings/two-factor"),
                                                {{"current_password", QString::fromLatin1(kSettingsPassword)}});
    const QString secret = started.body.value("secret").toString();
    // This uses up the code of the current 30-second step. A sign-in soon after must take another
    // step's code, so tests that call this helper use the time plus 30 for it.
    const SettingsAnswer confirmed = settingsCall(site, token, "POST", QStringLiteral("settings/two-factor/confirm"),
                                                  {{"code", standin::totpCode(secret, QDateTime::currentSecsSinceEpoch())}});
    QStringList codes;
    for (const QJsonValue &c : confirmed.body.value("recovery_codes").toArray())
        codes << c.toString();
    return {secret, codes};
}

// Asks for the recovery codes that are still unused, in the order they were handed out, since the
// tests compare whole lists. The password is needed again here, so the request is a POST with a
// body although it changes nothing the tests look for.
QStringList settingsShownCodes(const QString &site, const QByteArray &token)
{
    QStringList codes;
    const SettingsAnswer shown = settingsCall(site, token, "POST", QStringLiteral("settings/two-factor/recovery-codes"),
                                              {{"current_password", QString::fromLatin1(kSettingsPassword)}});
    for (const QJsonValue &c : shown.body.value("recovery_codes").toArray())
        codes << c.toString();
    return codes;
}

// Signs in with the password and whatever second step is given, and folds the answer into one
// number: 200 for a token, 0 for a 200 without a token (the server asks for the second step),
// otherwise the HTTP status. An empty second object tests the first step alone.
int settingsSignIn(const QString &site, const QString &email, const QJsonObject &second)
{
    QJsonObject body{{"email", email}, {"password", QString::fromLatin1(kSettingsPassword)}, {"device_name", "test"}};
    // The entries of the second step join the login fields at the top level, so {"recovery_code":
    // x} ends up beside email and password.
    for (auto it = second.begin(); it != second.end(); ++it)
        body.insert(it.key(), it.value());
    const SettingsAnswer a = settingsCall(site, {}, "POST", QStringLiteral("auth/login"), body);
    // A 200 by itself does not mean signed in: the password alone on a two-factor account also
    // answers 200 and merely lacks the token. That case becomes 0 so that a test cannot take it
    // for a finished sign-in.
    return a.body.contains("token") ? 200 : a.status == 200 ? 0 : a.status;
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data supplies the rows for the slot
// of the same name, which then runs once per row. Each test sets up its own server and accounts,
// so none depends on what another left behind.
class TestAccountSettingsRoutes : public QObject {
    Q_OBJECT
private slots:
    void passwordChecksLeaveTheWorkersFree();
    void twoFactorSecretsAreSealed();
    void aFolderWithoutTheKeyOfItsSecretsIsRefused_data();
    void aFolderWithoutTheKeyOfItsSecretsIsRefused();
    void aFolderWithValuesOfALostKeyIsServedWithItsOwnKey();
    void aRecoveryCodeSignsInWhenTheSecretDoesNotOpen();
    void twoFactorTurnedOffAndOnTakesTheNewSecretsFirstCode();
    void aPasswordChangeEndsTheOtherSessions();
    void aSessionsHandoffLinksEndWithIt_data();
    void aSessionsHandoffLinksEndWithIt();
    void anEarlierDataFolderKeepsItsTwoFactor();
    void profileRefusesLookAlikeAddresses_data();
    void profileRefusesLookAlikeAddresses();
    void anotherAccountsIconGenerationIsNotFound();
};

void TestAccountSettingsRoutes::passwordChecksLeaveTheWorkersFree()
{
    testsupport::LocalServer server;
    standin::Api &api = server.server().api();
    // The account and its token are made before the hashing threads are held, so nothing in the
    // setup can end up waiting for a held thread.
    const QByteArray token = settingsToken(api, settingsAccount(api, QStringLiteral("p@example.test")));

    // Every hashing thread held: each password check waits.
    testsupport::HeldHashingThreads held;
    // Without this check the test could pass for the wrong reason or fail at random: one thread
    // left free would answer some of the password changes early.
    QVERIFY(held.allHeld());

    // More wrong password changes at once than there are request workers.
    const QByteArray body = R"({"current_password":"wrong-password","password":"new-pass-123","password_confirmation":"new-pass-123"})";
    // Written by hand because QNetworkAccessManager opens just a few connections to one host at a
    // time, and this test needs all requests under way together. Content-Length comes from the
    // body's real size and the blank line ends the headers. The current password is wrong, so no
    // request changes the account and all must get the same answer.
    const QByteArray request = "PUT /api/v1/settings/password HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
                               "\r\nAccept: application/json\r\nContent-Type: application/json\r\nContent-Length: " +
                               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    std::vector<std::unique_ptr<QTcpSocket>> changes;
    // Each socket stays in the vector until its answer is read after the release. They are held by
    // pointer because a QTcpSocket can be neither copied nor moved.
    for (int i = 0; i < 80; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, quint16(server.server().port()));
        QVERIFY(socket->waitForConnected(10000));
        socket->write(request);
        // Waits until the request has left this side, so that all 80 are sent before the health
        // request goes out.
        QVERIFY(socket->waitForBytesWritten(10000));
        changes.push_back(std::move(socket));
    }
    // The checks wait for the hashing threads; everybody else is still answered meanwhile.
    QTcpSocket health;
    health.connectToHost(QHostAddress::LocalHost, quint16(server.server().port()));
    QVERIFY(health.waitForConnected(10000));
    health.write("GET /api/v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray healthAnswer;
    // Each poll takes what has arrived and adds it, since an answer may come in pieces. The blank
    // line marks the end of the headers, so the status line is complete when it is compared.
    // Between polls the macro runs the event loop, which lets the waiting sockets receive too.
    QTRY_VERIFY_WITH_TIMEOUT((healthAnswer += health.readAll()).contains("\r\n\r\n"), 15000);
    QVERIFY2(healthAnswer.startsWith("HTTP/1.1 200"), healthAnswer.constData());
    // The event loop ran while the health answer was awaited, so an early answer to a password
    // change would show up here as bytes to read.
    for (const auto &socket : changes)
        QCOMPARE(socket->bytesAvailable(), qint64(0));  // no check got past the held hashing threads

    // The order matters: the silence of the 80 sockets is checked first, and the release then lets
    // the waiting checks finish. Each must still be answered with 422 for the wrong password, so
    // none was dropped while it waited.
    held.release();
    for (const auto &socket : changes) {
        QByteArray answer;
        QTRY_VERIFY_WITH_TIMEOUT((answer += socket->readAll()).contains("\r\n\r\n"), 30000);
        QVERIFY2(answer.startsWith("HTTP/1.1 422"), answer.constData());
    }
}

void TestAccountSettingsRoutes::twoFactorSecretsAreSealed()
{
    QTemporaryDir dir;
    standin::ServerOptions options;
    // A subfolder of the temporary one that the server has to create itself. The folder is removed
    // with the QTemporaryDir at the end of the test, so both servers below can use it in turn.
    options.dataDir = dir.path() + QStringLiteral("/server");
    options.passwordHashIterations = testsupport::kTestPasswordHashIterations;
    const QString email = QStringLiteral("t@example.test");
    QString secret;
    QStringList codes;
    {
        // This server lives only in the inner block. It is gone before the folder's bytes are read
        // and before the second server opens the same folder.
        standin::StandInServer server(options);
        QVERIFY(server.start());
        const QByteArray token = settingsToken(server.api(), settingsAccount(server.api(), email));
        // std::tie assigns to the variables declared outside the block, because the secret and the
        // codes are still needed once this server is gone.
        std::tie(secret, codes) = settingsEnableTwoFactor(server.siteAddress(), token);
        QVERIFY(!secret.isEmpty());
        QCOMPARE(codes.size(), 10);
        // The codes can be shown again while the database holds no clear copy of them, so they
        // must be stored in a form the key opens, not just as hashes.
        QCOMPARE(settingsShownCodes(server.siteAddress(), token), codes);
    }
    // Neither the secret nor a code is anywhere in the folder in clear.
    const QByteArray bytes = settingsFolderBytes(options.dataDir);
    QVERIFY(!bytes.contains(secret.toLatin1()));
    for (const QString &code : codes)
        QVERIFY2(!bytes.contains(code.toLatin1()), qPrintable(code));
    // ... nor a key the database alone would give: the database holds no value it can open.
    QVERIFY(QFile::exists(options.dataDir + QStringLiteral("/seal.key")));
    // The mask keeps the group's and others' bits, and any of them left set fails the check. Owner
    // read and write (0600) gives 0 and passes; 0640 leaves ReadGroup and fails.
    QVERIFY(!(QFile::permissions(options.dataDir + QStringLiteral("/seal.key"))
              & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther)));

    // A later run of the same folder still signs in with a code and shows the codes.
    standin::StandInServer again(options);
    QVERIFY(again.start());
    QCOMPARE(settingsSignIn(again.siteAddress(), email, {}), 0);  // asks for the second step
    // This uses up the first code, which is why the list compared at the end starts at the second.
    QCOMPARE(settingsSignIn(again.siteAddress(), email, {{"recovery_code", codes.first()}}), 200);
    // The code of the step in which two-factor was confirmed is used up, so this takes the next
    // one, which the server accepts as one step ahead. With the clock at 1000 the confirming code
    // belongs to step 33 (990 to 1019), and 1030 gives the code of step 34.
    QCOMPARE(settingsSignIn(again.siteAddress(), email, {{"code", standin::totpCode(secret, QDateTime::currentSecsSinceEpoch() + 30)}}), 200);
    const QByteArray token = settingsToken(again.api(), *standin::userForEmail(again.api(), email));
    // codes.mid(1) is the nine codes left in their old order: a restart must neither bring the
    // used code back nor reorder the others.
    QCOMPARE(settingsShownCodes(again.siteAddress(), token), codes.mid(1));
}

void TestAccountSettingsRoutes::aFolderWithoutTheKeyOfItsSecretsIsRefused_data()
{
    QTest::addColumn<QString>("key");  // what becomes of seal.key: "missing", or its new bytes in hex
    QTest::newRow("missing") << QStringLiteral("missing");
    // Twenty hex digits make ten bytes, a key file that is there but too short. This row and the
    // next both expect the refusal to say "damaged"; only the absent file is called "missing".
    QTest::newRow("cut short") << QStringLiteral("00112233445566778899");
    QTest::newRow("another folder's") << standin::randomHex(32);
}

// Makes a folder with one two-factor account, takes its key away or swaps it, and expects the
// start to be refused without a change to the key file. Then the original key goes back, and the
// same account must sign in with the secret it had.
void TestAccountSettingsRoutes::aFolderWithoutTheKeyOfItsSecretsIsRefused()
{
    QFETCH(QString, key);
    QTemporaryDir dir;
    standin::ServerOptions options;
    options.dataDir = dir.path() + QStringLiteral("/server");
    options.passwordHashIterations = testsupport::kTestPasswordHashIterations;
    const QString keyPath = options.dataDir + QStringLiteral("/seal.key");
    const QString email = QStringLiteral("k@example.test");
    QString secret;
    {
        standin::StandInServer server(options);
        QVERIFY(server.start());
        secret = settingsEnableTwoFactor(server.siteAddress(), settingsToken(server.api(), settingsAccount(server.api(), email))).first;
        QVERIFY(!secret.isEmpty());
    }
    QFile keyFile(keyPath);
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    // Kept in memory as the sole copy: the file is removed next, and the last part of the test
    // needs exactly these bytes.
    const QByteArray original = keyFile.readAll();
    keyFile.close();
    QVERIFY(QFile::remove(keyPath));
    // An empty array stands for the missing file from here on, so the later checks need not look
    // at the row's text. The word "missing" is caught before the hex conversion, which would
    // otherwise skip its invalid characters and decode what is left.
    const QByteArray replaced = key == QLatin1String("missing") ? QByteArray() : QByteArray::fromHex(key.toLatin1());
    if (!replaced.isEmpty()) {
        QVERIFY(keyFile.open(QIODevice::WriteOnly));
        keyFile.write(replaced);
        keyFile.close();
    }

    // The server refuses the folder, says why, and leaves the key file as it found it.
    {
        standin::StandInServer refused(options);
        // start() reports the refusal by returning false, and refusal() then holds the text. The
        // text must name the file, so that whoever runs the server knows what to put back.
        QVERIFY(!refused.start());
        QVERIFY2(refused.refusal().contains(QStringLiteral("seal.key")), qPrintable(refused.refusal()));
        QVERIFY2(refused.refusal().contains(key == QLatin1String("missing") ? QStringLiteral("missing") : QStringLiteral("damaged")),
                 qPrintable(refused.refusal()));
    }
    // For the missing row this says that the refused start made no new key. A new key would not
    // open the values already sealed and would hide that the old one is needed.
    QCOMPARE(QFile::exists(keyPath), !replaced.isEmpty());
    if (!replaced.isEmpty()) {
        QVERIFY(keyFile.open(QIODevice::ReadOnly));
        QCOMPARE(keyFile.readAll(), replaced);
        keyFile.close();
        QVERIFY(QFile::remove(keyPath));
    }

    // With its own key back, the folder serves its two-factor accounts as before.
    QVERIFY(keyFile.open(QIODevice::WriteOnly));
    keyFile.write(original);
    // Closed before the server is made, so the whole key is in the file when the server reads it.
    keyFile.close();
    standin::StandInServer server(options);
    QVERIFY2(server.start(), qPrintable(server.refusal()));
    // The setup used the code of its own step when it confirmed two-factor, so the sign-in takes
    // the code of the step after.
    QCOMPARE(settingsSignIn(server.siteAddress(), email, {{"code", standin::totpCode(secret, QDateTime::currentSecsSinceEpoch() + 30)}}), 200);
}

// A key that opens none of the folder's values gets the folder refused; a key that opens at least
// one gets it served, with a notice about the rest. The test brings one folder through both states
// by adding an account under the new key.
void TestAccountSettingsRoutes::aFolderWithValuesOfALostKeyIsServedWithItsOwnKey()
{
    QTemporaryDir dir;
    standin::ServerOptions options;
    options.dataDir = dir.path() + QStringLiteral("/server");
    options.passwordHashIterations = testsupport::kTestPasswordHashIterations;
    const QString keyPath = options.dataDir + QStringLiteral("/seal.key");
    // The first accounts turned two-factor on under a key that was lost later...
    constexpr int kLost = 4;
    QList<QStringList> lostCodes;
    {
        standin::StandInServer server(options);
        QVERIFY(server.start());
        for (int i = 0; i < kLost; ++i) {
            const QByteArray token = settingsToken(server.api(), settingsAccount(server.api(), QStringLiteral("lost%1@example.test").arg(i)));
            // Only the recovery codes are kept. The secrets of these accounts will not open again,
            // so no code made from them is tried later.
            lostCodes << settingsEnableTwoFactor(server.siteAddress(), token).second;
            QCOMPARE(lostCodes.last().size(), 10);
        }
    }
    QVERIFY(QFile::remove(keyPath));
    QFile keyFile(keyPath);
    QVERIFY(keyFile.open(QIODevice::WriteOnly));
    // The folder now has a key, but not the one that sealed the four accounts' values.
    keyFile.write(QByteArray::fromHex(standin::randomHex(32).toLatin1()));
    keyFile.close();
    // ... so that the folder's key opens none of its values: it is refused, and says whose.
    {
        standin::StandInServer refused(options);
        QVERIFY(!refused.start());
        // The number is kLost: all four accounts hold values this key does not open. Changing
        // kLost means changing this text and the one in the notice below.
        QVERIFY2(refused.refusal().contains(QStringLiteral("4 accounts")), qPrintable(refused.refusal()));
    }
    // A later account turns two-factor on under the key the folder holds now (an earlier version
    // made a new key over the lost one's values).
    const QString email = QStringLiteral("kept@example.test");
    const QString secret = standin::newTotpSecret();
    {
        // Built but not started: start() would refuse the folder at this point, while the Api and
        // its database can already be used. For the same reason the account cannot turn two-factor
        // on through the routes.
        standin::StandInServer refused(options);
        std::lock_guard guard(refused.api().lock());
        standin::NewUser account;
        account.name = QStringLiteral("Kept");
        account.email = email;
        account.password = QString::fromLatin1(kSettingsPassword);
        // Handing the secret over with the new account stores it under the key the folder holds
        // now. It is the one value that key opens, and it turns the refusal into a start.
        account.totpSecret = secret;
        standin::createUser(refused.api(), account);
    }

    // The folder is served: its key opens that account's secret, and the start says how many
    // accounts hold values it does not open.
    standin::StandInServer server(options);
    QVERIFY2(server.start(), qPrintable(server.refusal()));
    // The count is of the lost accounts alone: there are five accounts with two-factor, and the
    // new one's secret opens.
    QVERIFY2(server.notice().contains(QStringLiteral("4 accounts")), qPrintable(server.notice()));
    // The code of the current step works here without the 30 seconds added, because this secret
    // was never confirmed through the routes and none of its codes has been used.
    QCOMPARE(settingsSignIn(server.siteAddress(), email, {{"code", standin::totpCode(secret, QDateTime::currentSecsSinceEpoch())}}), 200);
    // The accounts of the lost key still sign in with a recovery code.
    QCOMPARE(settingsSignIn(server.siteAddress(), QStringLiteral("lost0@example.test"), {{"recovery_code", lostCodes.first().first()}}), 200);
}

// Damages one account's sealed secret in the database of a running server. The password step and
// the recovery codes must go on working without the secret, and a code from the app must get an
// answer the user can act on.
void TestAccountSettingsRoutes::aRecoveryCodeSignsInWhenTheSecretDoesNotOpen()
{
    testsupport::LocalServer server;
    standin::Api &api = server.server().api();
    const QString email = QStringLiteral("r@example.test");
    const qint64 user = settingsAccount(api, email);
    const QByteArray token = settingsToken(api, user);
    const auto [secret, codes] = settingsEnableTwoFactor(server.siteAddress(), token);
    QCOMPARE(codes.size(), 10);
    // The sealed secret no longer opens (one byte of it changed).
    {
        std::lock_guard guard(api.lock());
        const QString sealed = api.db().one(QStringLiteral("SELECT totp_secret FROM users WHERE id = ?"), {user})->value(QStringLiteral("totp_secret")).toString();
        QVERIFY(standin::isSealedSecret(sealed));
        // The stored text is a prefix up to a colon followed by base64. The index after the colon
        // splits it: for "x:AAAA" the colon is at 1, so prefix is 2, left(2) is "x:" and mid(2) is
        // "AAAA".
        const qsizetype prefix = sealed.indexOf(QLatin1Char(':')) + 1;
        QByteArray raw = QByteArray::fromBase64(sealed.mid(prefix).toLatin1());
        // XOR with a value other than zero is certain to change the byte, whatever it was, and the
        // length stays the same. So the value still looks sealed and fails only when it is opened.
        raw[raw.size() / 2] = char(raw[raw.size() / 2] ^ 0x5a);
        // The prefix goes back unchanged and the bytes are encoded as before, so that the damage
        // lies in the sealed content and not in the form of the text.
        api.db().exec(QStringLiteral("UPDATE users SET totp_secret = ? WHERE id = ?"), {QString(sealed.left(prefix) + QString::fromLatin1(raw.toBase64())), user});
    }
    // The account still asks for its second step, and a recovery code signs in.
    QCOMPARE(settingsSignIn(server.siteAddress(), email, {}), 0);
    QCOMPARE(settingsSignIn(server.siteAddress(), email, {{"recovery_code", codes.first()}}), 200);
    // A code from the app is refused with a message that says what to do, not a server error.
    const SettingsAnswer coded = settingsCall(server.siteAddress(), {}, "POST", QStringLiteral("auth/login"),
                                              {{"email", email}, {"password", QString::fromLatin1(kSettingsPassword)}, {"device_name", "test"},
                                               {"code", standin::totpCode(secret, QDateTime::currentSecsSinceEpoch())}});
    // This request goes through settingsCall because settingsSignIn gives back just a number, and
    // the message is part of what is checked.
    QCOMPARE(coded.status, 422);
    QVERIFY2(coded.body.value("message").toString().contains(QStringLiteral("recovery code")), qPrintable(coded.body.value("message").toString()));
    // The settings still show two-factor sign-in as on.
    const SettingsAnswer security = settingsCall(server.siteAddress(), token, "GET", QStringLiteral("settings/security"));
    QCOMPARE(security.status, 200);
    // A missing field would read as false, so the check also fails if the answer leaves out
    // two_factor or enabled.
    QCOMPARE(security.body.value("two_factor").toObject().value("enabled").toBool(), true);
}

// Goes through the two requests itself instead of calling settingsEnableTwoFactor: that helper
// reads the clock anew each time, and here both secrets must be confirmed with codes of one and
// the same step.
void TestAccountSettingsRoutes::twoFactorTurnedOffAndOnTakesTheNewSecretsFirstCode()
{
    testsupport::LocalServer server;
    standin::Api &api = server.server().api();
    const QString email = QStringLiteral("again@example.test");
    const QByteArray token = settingsToken(api, settingsAccount(api, email));
    const QJsonObject password{{"current_password", QString::fromLatin1(kSettingsPassword)}};
    // Every code below is of the moment two-factor was first confirmed: the same 30-second step
    // (the server takes a step either side).
    const qint64 at = QDateTime::currentSecsSinceEpoch();
    const QString first = settingsCall(server.siteAddress(), token, "POST", QStringLiteral("settings/two-factor"), password).body.value("secret").toString();
    QVERIFY(!first.isEmpty());
    QCOMPARE(settingsCall(server.siteAddress(), token, "POST", QStringLiteral("settings/two-factor/confirm"), {{"code", standin::totpCode(first, at)}}).status, 200);
    // Turning two-factor off takes the password too, as turning it on does, hence the shared
    // password object.
    QCOMPARE(settingsCall(server.siteAddress(), token, "DELETE", QStringLiteral("settings/two-factor"), password).status, 204);

    // Turned on again: the new secret's code of that same step confirms it.
    const QString second = settingsCall(server.siteAddress(), token, "POST", QStringLiteral("settings/two-factor"), password).body.value("secret").toString();
    QVERIFY(!second.isEmpty());
    // With equal secrets the two codes would be equal as well, and the confirmation below would
    // repeat a used code instead of trying a new secret's first one.
    QVERIFY(second != first);
    const SettingsAnswer confirmed =
        settingsCall(server.siteAddress(), token, "POST", QStringLiteral("settings/two-factor/confirm"), {{"code", standin::totpCode(second, at)}});
    // A used code is remembered by its step, so the memory must end with the secret it belongs to.
    // If at is 1000, both codes are of step 33; a server still holding step 33 as used from the
    // first secret would refuse this one. The answer's body is printed to show why it failed.
    QVERIFY2(confirmed.status == 200, qPrintable(QString::fromUtf8(QJsonDocument(confirmed.body).toJson(QJsonDocument::Compact))));
    QCOMPARE(confirmed.body.value("recovery_codes").toArray().size(), 10);
    // That code, once used, is not taken again.
    QCOMPARE(settingsSignIn(server.siteAddress(), email, {{"code", standin::totpCode(second, at)}}), 422);
}

void TestAccountSettingsRoutes::aPasswordChangeEndsTheOtherSessions()
{
    testsupport::LocalServer server;
    standin::Api &api = server.server().api();
    const QString email = QStringLiteral("change@example.test");
    const qint64 user = settingsAccount(api, email);
    // Two tokens for the same user are two sessions: one makes the change, the other must end with
    // it. The third belongs to a different account and shows that the change reaches no further.
    const QByteArray changer = settingsToken(api, user);
    const QByteArray elsewhere = settingsToken(api, user);
    const QByteArray otherAccount = settingsToken(api, settingsAccount(api, QStringLiteral("bystander@example.test")));
    // Fetching the signed-in user tells whether a token still counts: 200 while its session lasts,
    // 401 once it has ended. The request leaves the session as it is, so it can be repeated.
    const auto signedIn = [&](const QByteArray &token) { return settingsCall(server.siteAddress(), token, "GET", QStringLiteral("user")).status; };
    const QJsonObject change{{"current_password", QString::fromLatin1(kSettingsPassword)},
                             {"password", "another-pass-2"},
                             {"password_confirmation", "another-pass-2"}};

    // A refused change ends nothing.
    QJsonObject wrong = change;
    // insert replaces the value under an existing key. The new password and its confirmation stay
    // valid, so the 422 comes from the current password alone.
    wrong.insert("current_password", "not-the-password");
    QCOMPARE(settingsCall(server.siteAddress(), changer, "PUT", QStringLiteral("settings/password"), wrong).status, 422);
    QCOMPARE(signedIn(elsewhere), 200);

    // A change ends the account's other sessions; the one that made it, and other accounts', stay.
    QCOMPARE(settingsCall(server.siteAddress(), changer, "PUT", QStringLiteral("settings/password"), change).status, 204);
    QCOMPARE(signedIn(changer), 200);
    QCOMPARE(signedIn(elsewhere), 401);
    QCOMPARE(signedIn(otherAccount), 200);
    // Signs in without settingsSignIn, which would send the old password. The token in the answer
    // shows that the new password was really stored, not just that sessions were ended.
    const SettingsAnswer again = settingsCall(server.siteAddress(), {}, "POST", QStringLiteral("auth/login"),
                                              {{"email", email}, {"password", "another-pass-2"}, {"device_name", "test"}});
    QVERIFY(again.body.contains("token"));
}

void TestAccountSettingsRoutes::aSessionsHandoffLinksEndWithIt_data()
{
    // The text picks the branch in the test below, so a new row needs a branch of its own; a text
    // without one ends in QFAIL.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("sessionEnds");
    QTest::newRow("signed out") << "sign out" << true;
    QTest::newRow("password changed in another session") << "password elsewhere" << true;
    QTest::newRow("token revoked") << "revoke" << true;
    QTest::newRow("account deleted") << "delete account" << true;
    // The last two rows are the counterpart: the session that made the link stays signed in, so
    // the link must still open. They keep the test from passing on a server that drops links on
    // any change to the account.
    QTest::newRow("password changed in the session itself") << "password here" << false;
    QTest::newRow("two-factor turned on in another session") << "two-factor elsewhere" << false;
}

// A hand-off link (valid a minute) opens the site signed in only while the session that made it
// lasts: whatever ends the session ends its links, and what leaves it signed in leaves them.
void TestAccountSettingsRoutes::aSessionsHandoffLinksEndWithIt()
{
    QFETCH(QString, change);
    QFETCH(bool, sessionEnds);
    testsupport::LocalServer server;
    standin::Api &api = server.server().api();
    const qint64 user = settingsAccount(api, QStringLiteral("handoff@example.test"));
    const QByteArray session = settingsToken(api, user);
    const QByteArray elsewhere = settingsToken(api, user);
    // The link is made by the first session, the one whose end is under test. The other session
    // exists to make changes from outside it.
    const SettingsAnswer made = settingsCall(server.siteAddress(), session, "POST", QStringLiteral("auth/handoff"), {{"path", "/settings/profile"}});
    QCOMPARE(made.status, 200);
    const QString link = made.body.value("url").toString();
    const QJsonObject password{{"current_password", QString::fromLatin1(kSettingsPassword)},
                               {"password", "another-pass-2"},
                               {"password_confirmation", "another-pass-2"}};

    if (change == QLatin1String("sign out")) {
        QCOMPARE(settingsCall(server.siteAddress(), session, "POST", QStringLiteral("auth/logout")).status, 204);
    } else if (change == QLatin1String("password elsewhere")) {
        QCOMPARE(settingsCall(server.siteAddress(), elsewhere, "PUT", QStringLiteral("settings/password"), password).status, 204);
    } else if (change == QLatin1String("password here")) {
        QCOMPARE(settingsCall(server.siteAddress(), session, "PUT", QStringLiteral("settings/password"), password).status, 204);
    } else if (change == QLatin1String("revoke")) {
        std::lock_guard guard(api.lock());
        // Ends the session through the Api without a logout request, so links have to end with the
        // token itself and not just in the logout route. The guard is released at the end of the
        // branch, before the next request.
        api.revokeToken(QString::fromLatin1(session));
    } else if (change == QLatin1String("delete account")) {
        std::lock_guard guard(api.lock());
        // Removes just the user row, directly in the database. The token and the link must stop
        // working from that alone, as no account deletion route runs here.
        api.db().exec(QStringLiteral("DELETE FROM users WHERE id = ?"), {user});
    } else if (change == QLatin1String("two-factor elsewhere")) {
        // The recovery codes come with the confirmation, so a list that is not empty shows that
        // two-factor was really turned on before the session is checked.
        QVERIFY(!settingsEnableTwoFactor(server.siteAddress(), elsewhere).second.isEmpty());
    } else {
        QFAIL(qPrintable(change));
    }

    // Checks first that the change did to the session what the row says, so that a wrong answer
    // from the link can be told apart from a session that did not end.
    QCOMPARE(settingsCall(server.siteAddress(), session, "GET", QStringLiteral("user")).status, sessionEnds ? 401 : 200);
    QNetworkAccessManager nam;
    // Sent without an Authorization header and from a fresh manager without cookies: the link
    // alone has to sign the visitor in.
    QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(link)));
    QSignalSpy spy(reply, &QNetworkReply::finished);
    QVERIFY(reply->isFinished() || spy.wait(20000));
    const QByteArray page = reply->readAll();
    // A link whose session has ended answers 410 (Gone). The page text is compared as well, so a
    // dead link must not show a signed-in page either.
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), sessionEnds ? 410 : 200);
    QCOMPARE(page.contains("Signed in as"), !sessionEnds);
    reply->deleteLater();
}

void TestAccountSettingsRoutes::anEarlierDataFolderKeepsItsTwoFactor()
{
    QTemporaryDir dir;
    standin::ServerOptions options;
    options.dataDir = dir.path() + QStringLiteral("/server");
    options.passwordHashIterations = testsupport::kTestPasswordHashIterations;
    const QString email = QStringLiteral("old@example.test");
    {
        // The server is built and not started, which is enough to create the database with its
        // tables and take the account. It is gone by the end of the block, so the file can be
        // edited directly afterwards.
        standin::StandInServer server(options);
        settingsAccount(server.api(), email);
    }
    // The form an earlier version kept: the secret in clear, a pending one too, and the codes
    // sealed with a key drawn from the secret.
    const QString secret = standin::newTotpSecret();
    QStringList codes;
    for (int i = 0; i < 10; ++i)
        codes << standin::newRecoveryCode();
    {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QString(options.dataDir + QStringLiteral("/standin.sqlite")).toUtf8().constData(), &db), SQLITE_OK);
        // Puts the tables into the earlier form. The UPDATE needs no WHERE because one account
        // exists at that moment; the pending account is inserted after it and so gets no secret of
        // its own, just the row in two_factor_pending.
        QByteArray sql = "DROP TABLE IF EXISTS recovery_code_copies;"
                         "CREATE TABLE recovery_code_seals (user_id INTEGER NOT NULL, position INTEGER NOT NULL, nonce TEXT NOT NULL,"
                         " sealed TEXT NOT NULL, PRIMARY KEY(user_id, position));"
                         "UPDATE users SET totp_secret = '" + secret.toLatin1() + "';"
                         "INSERT INTO users(name, email, email_key, created_at) VALUES('P', 'pending@example.test', 'pending@example.test', '');"
                         "INSERT INTO two_factor_pending(user_id, secret, created_at) SELECT id, 'PENDINGSECRETBASE32', '' FROM users"
                         " WHERE email = 'pending@example.test';";
        for (int i = 0; i < codes.size(); ++i) {
            // Each code gets its own nonce, so the key bytes differ from code to code although
            // they are all drawn from the same secret.
            const QByteArray nonce = standin::randomHex(16).toLatin1();
            const QByteArray plain = codes[i].toUtf8();
            QByteArray key;
            // The key is a run of HMAC-SHA256 blocks of 32 bytes, made with the secret over the
            // nonce and the block's number, until it covers the text. A text of 40 bytes would
            // take blocks 0 and 1 and leave the last 24 bytes unused.
            for (int block = 0; key.size() < plain.size(); ++block)
                key += QMessageAuthenticationCode::hash(nonce + QByteArray::number(block), secret.toUtf8(), QCryptographicHash::Sha256);
            QByteArray sealed = plain;
            // XOR with the key bytes seals the text, and the same step opens it again. The server
            // has to do this with the clear secret before it can seal the codes in the new form.
            for (qsizetype k = 0; k < sealed.size(); ++k)
                sealed[k] = char(sealed[k] ^ key[k]);
            // The position keeps the order in which the codes were handed out; the comparison of
            // the shown codes at the end depends on it.
            sql += "INSERT INTO recovery_code_seals VALUES((SELECT id FROM users WHERE email = 'old@example.test'), " + QByteArray::number(i) +
                   ", '" + nonce + "', '" + sealed.toHex() + "');";
            // The hash is what a sign-in is checked against, separate from the sealed copy that
            // can be shown. It is taken over the lower-case form of the code, so the server has to
            // bring an entered code to that form too.
            sql += "INSERT INTO recovery_codes(user_id, code_hash) VALUES((SELECT id FROM users WHERE email = 'old@example.test'), '" +
                   standin::sha256Hex(codes[i].toLower().toUtf8()).toLatin1() + "');";
        }
        char *error = nullptr;
        // sqlite3_exec runs the statements of the string one after another and stops at the first
        // that fails; its message is then printed by the check.
        const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error);
        QVERIFY2(rc == SQLITE_OK, error);
        // Closed before the server opens the same file, so no second connection is left on it
        // while the tables are converted.
        sqlite3_close(db);
    }

    standin::StandInServer server(options);
    QVERIFY(server.start());
    QVERIFY(!settingsFolderBytes(options.dataDir).contains(secret.toLatin1()));  // not even in a page let go of
    {
        std::lock_guard guard(server.api().lock());
        const QString stored = server.db().one(QStringLiteral("SELECT totp_secret FROM users WHERE email = ?"), {email})->value(QStringLiteral("totp_secret")).toString();
        QVERIFY(!stored.contains(secret));
        QVERIFY(standin::isSealedSecret(stored));
        // A secret still waiting for its confirmation is as readable as a confirmed one, so it
        // must be sealed too. The test inserted a single pending row, so the query needs no WHERE.
        QVERIFY(standin::isSealedSecret(server.db().one(QStringLiteral("SELECT secret FROM two_factor_pending"))->value(QStringLiteral("secret")).toString()));
        // The old table must be gone, not merely emptied: its rows could be opened with the secret
        // alone.
        QVERIFY(!server.db().one(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'recovery_code_seals'")).has_value());
    }
    // The current step's code works here, as no code of this secret has been used: the secret was
    // written straight into the database.
    QCOMPARE(settingsSignIn(server.siteAddress(), email, {{"code", standin::totpCode(secret, QDateTime::currentSecsSinceEpoch())}}), 200);
    QCOMPARE(settingsSignIn(server.siteAddress(), email, {{"recovery_code", codes[3]}}), 200);
    const QByteArray token = settingsToken(server.api(), *standin::userForEmail(server.api(), email));
    QStringList left = codes;
    // The code at index 3 was used just above, so nine remain: those from 0 to 2 and from 4 to 9,
    // in the order of their old positions.
    left.removeAt(3);
    QCOMPARE(settingsShownCodes(server.siteAddress(), token), left);
}

void TestAccountSettingsRoutes::profileRefusesLookAlikeAddresses_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<int>("status");
    QTest::newRow("plain") << "renamed@example.test" << 200;
    QTest::newRow("zero-width space") << QStringLiteral("rena\u200Bmed@example.test") << 422;
    QTest::newRow("zero-width joiner") << QStringLiteral("rena\u200Dmed@example.test") << 422;
    QTest::newRow("soft hyphen") << QStringLiteral("rena\u00ADmed@example.test") << 422;
    QTest::newRow("word joiner") << QStringLiteral("renamed\u2060@example.test") << 422;
    QTest::newRow("right-to-left mark") << QStringLiteral("renamed@exa\u200Fmple.test") << 422;
}

void TestAccountSettingsRoutes::profileRefusesLookAlikeAddresses()
{
    QFETCH(QString, email);
    QFETCH(int, status);
    testsupport::LocalServer server;
    standin::Api &api = server.server().api();
    const QByteArray token = settingsToken(api, settingsAccount(api, QStringLiteral("profile@example.test")));
    // The name is valid in each row, so the answer depends on the address alone.
    const SettingsAnswer saved = settingsCall(server.siteAddress(), token, "PATCH", QStringLiteral("settings/profile"), {{"name", "Renamed"}, {"email", email}});
    QCOMPARE(saved.status, status);
    // Reads the profile back with a second request. The status by itself would not show whether a
    // refused address had been stored all the same.
    const QString now = settingsCall(server.siteAddress(), token, "GET", QStringLiteral("settings/profile")).body.value("user").toObject().value("email").toString();
    QCOMPARE(now, status == 200 ? email : QStringLiteral("profile@example.test"));
}

void TestAccountSettingsRoutes::anotherAccountsIconGenerationIsNotFound()
{
    testsupport::LocalServer server;
    standin::Api &api = server.server().api();
    const QByteArray mine = settingsToken(api, settingsAccount(api, QStringLiteral("icons@example.test")));
    const QByteArray other = settingsToken(api, settingsAccount(api, QStringLiteral("other@example.test")));
    const SettingsAnswer made = settingsCall(server.siteAddress(), mine, "POST", QStringLiteral("icon-generator"),
                                             {{"app_name", "Lighthouse"}, {"description", "A calm reading app"}, {"style", "flat"}});
    QCOMPARE(made.status, 201);
    // The id comes from the answer and is not assumed, as the requests below are built from it.
    const qint64 id = made.body.value("generation").toObject().value("id").toInteger();
    // The owner's request comes first and proves that the generation exists, so the 404 for the
    // other account is about whose it is.
    QCOMPARE(settingsCall(server.siteAddress(), mine, "GET", QStringLiteral("icon-generator/%1").arg(id)).status, 200);
    QCOMPARE(settingsCall(server.siteAddress(), other, "GET", QStringLiteral("icon-generator/%1").arg(id)).status, 404);
    // An id well past the one just given out, which belongs to nobody. It gets the same 404 as
    // another account's generation, so the status does not tell whether an id is in use.
    QCOMPARE(settingsCall(server.siteAddress(), mine, "GET", QStringLiteral("icon-generator/%1").arg(id + 1000)).status, 404);
}

// Runs the tests with a QCoreApplication: the sockets and network requests need its event loop,
// but no display is needed. The .moc file is included below because the class with Q_OBJECT is
// declared in a .cpp file, and its generated code must be compiled together with it.
QTEST_GUILESS_MAIN(TestAccountSettingsRoutes)
#include "tst_account_settings_routes.moc"
