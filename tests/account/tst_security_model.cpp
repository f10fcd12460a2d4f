// The security section's model against the stand-in server: the status with its saved copy
// (also with the server stopped), turning two-factor on with real authenticator codes, the
// recovery codes, turning it off, and setting or changing the password.
#include "account/SecuritySectionViewModel.h"
#include "routes/Auth.h"
#include "service/APIError.h"
#include "support/SignedInEnv.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QSet>
#include <QUrlQuery>

using testsupport::run;

namespace {
const QString kPassword = QStringLiteral("secret-pass-1");

APIError expectFailure(QCoro::Task<void> task)
{
    try {
        run(std::move(task));
    } catch (const APIError &e) {
        return e;
    }
    throw std::runtime_error("the operation did not fail");
}

template <class T>
APIError expectFailure(QCoro::Task<T> task)
{
    try {
        run(std::move(task));
    } catch (const APIError &e) {
        return e;
    }
    throw std::runtime_error("the operation did not fail");
}

// POST auth/login as the sign-in screen sends it; the answer's JSON.
QJsonObject login(SignedInEnv &env, const QString &email, const QString &password, const QJsonObject &extra = {})
{
    QJsonObject body{{"email", email}, {"password", password}, {"device_name", "test"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        body.insert(it.key(), it.value());
    const QByteArray answer = run(env.client.request(QStringLiteral("auth/login"), HTTPMethod::post, {}, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    return QJsonDocument::fromJson(answer).object();
}

// Signs the client in as a new account without a password (social sign-in only).
qint64 useSocialAccount(SignedInEnv &env)
{
    std::lock_guard guard(env.api().lock());
    const qint64 id = standin::createUser(env.api(), {QStringLiteral("Grace"), QStringLiteral("grace@example.test"), QString()});
    env.keychain.write(env.api().issueToken(id), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock);
    return id;
}

QString secretOf(const QString &otpauthUrl)
{
    return QUrlQuery(QUrl(otpauthUrl)).queryItemValue(QStringLiteral("secret"));
}
} // namespace

class TestSecurityModel : public QObject {
    Q_OBJECT
private slots:
    void loadSavesACopyThatServesOffline()
    {
        SignedInEnv env;
        SecuritySectionViewModel model(env.client);
        QCOMPARE(model.security(), std::nullopt);
        run(model.load());
        QVERIFY(model.security());
        QVERIFY(model.security()->twoFactor.available);
        QVERIFY(!model.security()->twoFactor.enabled);
        QVERIFY(model.security()->webSecurityUrl.endsWith(QLatin1String("/settings/security")));
        waitForCacheWritesForTesting();

        // An answer without a required key changes nothing.
        const SecurityResponse before = *model.security();
        env.force(QStringLiteral("GET"), QStringLiteral("settings/security"),
                  standin::Reply::json(QJsonObject{{"two_factor", QJsonObject{{"available", false}, {"enabled", true}, {"pending_confirmation", false}}},
                                                   {"passkeys", QJsonArray()}}));
        run(model.load());
        QCOMPARE(*model.security(), before);

        // With the server gone, a new section shows the saved copy and no error reaches anyone.
        env.server.stop();
        SecuritySectionViewModel offline(env.client);
        run(offline.load());
        QCOMPARE(offline.security(), std::optional<SecurityResponse>(before));
        // Writes fail offline with the client's error.
        QCOMPARE(expectFailure(offline.changePassword(kPassword, QStringLiteral("another-pass-2"), QStringLiteral("another-pass-2"))).kind(),
                 APIError::Kind::offline);
    }

    void withoutASavedCopyOfflineStaysUnknown()
    {
        SignedInEnv env;
        env.server.stop();
        SecuritySectionViewModel model(env.client);
        run(model.load());
        QCOMPARE(model.security(), std::nullopt);
    }

    void twoFactorWithRealCodes()
    {
        SignedInEnv env;
        SecuritySectionViewModel model(env.client);
        run(model.load());

        // The account's password guards the start: missing and wrong are refused under current_password.
        for (const QString &password : {QString(), QStringLiteral("wrong-pass")}) {
            const APIError refused = expectFailure(model.startTwoFactor(password));
            QCOMPARE(refused.kind(), APIError::Kind::validation);
            QVERIFY(refused.messages().contains(QStringLiteral("current_password")));
        }

        const auto start = run(model.startTwoFactor(kPassword));
        QVERIFY(start.otpauthUrl.startsWith(QLatin1String("otpauth://totp/")));
        QCOMPARE(secretOf(start.otpauthUrl), start.secret);
        QVERIFY(start.otpauthUrl.contains(QLatin1String("issuer=Quenmoor")));
        QVERIFY(start.otpauthUrl.contains(QLatin1String("digits=6")) && start.otpauthUrl.contains(QLatin1String("period=30")));
        run(model.load());
        QVERIFY(model.security()->twoFactor.pendingConfirmation);
        QVERIFY(!model.security()->twoFactor.enabled);
        // Not yet needed at sign-in.
        QVERIFY(login(env, QStringLiteral("ada@example.test"), kPassword).contains(QStringLiteral("token")));

        const APIError badCode = expectFailure(model.confirmTwoFactor(QStringLiteral("000000")));
        QCOMPARE(badCode.kind(), APIError::Kind::validation);
        QVERIFY(badCode.messages().contains(QStringLiteral("code")));

        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QStringList codes = run(model.confirmTwoFactor(standin::totpCode(start.secret, now)));
        QCOMPARE(codes.size(), 10);
        QCOMPARE(QSet<QString>(codes.begin(), codes.end()).size(), 10);
        // The status was reloaded before the codes came back.
        QVERIFY(model.security()->twoFactor.enabled);
        QVERIFY(!model.security()->twoFactor.pendingConfirmation);

        // Sign-in now asks for a code; the next step's code and a recovery code (once) are accepted.
        QVERIFY(login(env, QStringLiteral("ada@example.test"), kPassword).value(QStringLiteral("two_factor_required")).toBool());
        QVERIFY(login(env, QStringLiteral("ada@example.test"), kPassword, {{"code", standin::totpCode(start.secret, now + 30)}})
                    .contains(QStringLiteral("token")));
        QVERIFY(login(env, QStringLiteral("ada@example.test"), kPassword, {{"recovery_code", codes.first()}}).contains(QStringLiteral("token")));
        try {
            login(env, QStringLiteral("ada@example.test"), kPassword, {{"recovery_code", codes.first()}});
            QFAIL("a recovery code was accepted twice");
        } catch (const APIError &e) {
            QCOMPARE(e.kind(), APIError::Kind::validation);
        }

        // Shown again: the unused ones; regenerated: ten new ones, and the old ones stop working.
        QCOMPARE(run(model.recoveryCodes(kPassword, false)), codes.mid(1));
        QCOMPARE(expectFailure(model.recoveryCodes(QString(), false)).kind(), APIError::Kind::validation);
        const QStringList fresh = run(model.recoveryCodes(kPassword, true));
        QCOMPARE(fresh.size(), 10);
        QVERIFY(!fresh.contains(codes.at(1)));
        QCOMPARE(run(model.recoveryCodes(kPassword, false)), fresh);

        // Off again: refused without the password, then done, reloaded, and sign-in is plain.
        QCOMPARE(expectFailure(model.disableTwoFactor(QStringLiteral("wrong-pass"))).kind(), APIError::Kind::validation);
        QVERIFY(model.security()->twoFactor.enabled);
        run(model.disableTwoFactor(kPassword));
        QVERIFY(!model.security()->twoFactor.enabled);
        QVERIFY(login(env, QStringLiteral("ada@example.test"), kPassword).contains(QStringLiteral("token")));
    }

    void anAccountWithoutPasswordSendsNone()
    {
        SignedInEnv env;
        useSocialAccount(env);
        SecuritySectionViewModel model(env.client);
        // Started and withdrawn without a password (the sheet's cancel).
        const auto start = run(model.startTwoFactor(QString()));
        QVERIFY(!start.secret.isEmpty());
        run(model.load());
        QVERIFY(model.security()->twoFactor.pendingConfirmation);
        run(model.disableTwoFactor(QString()));
        QVERIFY(!model.security()->twoFactor.pendingConfirmation);

        // Setting a first password needs no current one; the account then has one.
        run(model.changePassword(QString(), QStringLiteral("first-pass-1"), QStringLiteral("first-pass-1")));
        QVERIFY(login(env, QStringLiteral("grace@example.test"), QStringLiteral("first-pass-1")).value(QStringLiteral("user")).toObject()
                    .value(QStringLiteral("has_password")).toBool());
        // From now on the current password is asked for.
        const APIError refused = expectFailure(model.changePassword(QString(), QStringLiteral("second-pass-2"), QStringLiteral("second-pass-2")));
        QVERIFY(refused.messages().contains(QStringLiteral("current_password")));
    }

    void passwordChangeIsValidatedByField_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("field");
        QTest::newRow("wrong current") << "wrong-pass" << "new-pass-123" << "new-pass-123" << "current_password";
        QTest::newRow("missing current") << "" << "new-pass-123" << "new-pass-123" << "current_password";
        QTest::newRow("too short") << kPassword << "short" << "short" << "password";
        QTest::newRow("mismatch") << kPassword << "new-pass-123" << "new-pass-124" << "password_confirmation";
        QTest::newRow("no confirmation") << kPassword << "new-pass-123" << "" << "password_confirmation";
    }
    void passwordChangeIsValidatedByField()
    {
        QFETCH(QString, current);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, field);
        SignedInEnv env;
        SecuritySectionViewModel model(env.client);
        const APIError refused = expectFailure(model.changePassword(current, password, confirmation));
        QCOMPARE(refused.kind(), APIError::Kind::validation);
        QVERIFY2(firstFieldError({field}, refused.messages()).has_value(), qPrintable(refused.messages().keys().join(',')));
        // Nothing changed.
        QVERIFY(login(env, QStringLiteral("ada@example.test"), kPassword).contains(QStringLiteral("token")));
    }

    void passwordChangeSucceeds()
    {
        SignedInEnv env;
        SecuritySectionViewModel model(env.client);
        run(model.changePassword(kPassword, QStringLiteral("new-pass-123"), QStringLiteral("new-pass-123")));
        QVERIFY(login(env, QStringLiteral("ada@example.test"), QStringLiteral("new-pass-123")).contains(QStringLiteral("token")));
    }

    void answersWithoutContent()
    {
        SignedInEnv env;
        SecuritySectionViewModel model(env.client);
        // An empty 2xx answer and an empty JSON object both succeed.
        env.force(QStringLiteral("DELETE"), QStringLiteral("settings/two-factor"), standin::Reply::noContent());
        run(model.disableTwoFactor(kPassword));
        env.force(QStringLiteral("PUT"), QStringLiteral("settings/password"), standin::Reply::json(QJsonObject()));
        run(model.changePassword(kPassword, QStringLiteral("x"), QStringLiteral("x")));
        // A page instead of JSON is a decoding failure.
        env.force(QStringLiteral("PUT"), QStringLiteral("settings/password"), standin::Reply::html(QByteArrayLiteral("<html>oops</html>")));
        QCOMPARE(expectFailure(model.changePassword(kPassword, QStringLiteral("x"), QStringLiteral("x"))).kind(), APIError::Kind::decoding);
        env.force(QStringLiteral("POST"), QStringLiteral("settings/two-factor"), standin::Reply::json(QJsonObject{{"secret", "ABC"}}));
        QCOMPARE(expectFailure(model.startTwoFactor(kPassword)).kind(), APIError::Kind::decoding);
    }

    void confirmReturnsTheCodesWhenTheReloadFails()
    {
        SignedInEnv env;
        SecuritySectionViewModel model(env.client);
        run(model.load());
        const auto start = run(model.startTwoFactor(kPassword));
        env.force(QStringLiteral("GET"), QStringLiteral("settings/security"), standin::Reply::error(500, QStringLiteral("Server Error")));
        const QStringList codes = run(model.confirmTwoFactor(standin::totpCode(start.secret, QDateTime::currentSecsSinceEpoch())));
        QCOMPARE(codes.size(), 10);
        QVERIFY(!model.security()->twoFactor.enabled);  // the failed reload kept the old status
    }
};

QTEST_GUILESS_MAIN(TestSecurityModel)
#include "tst_security_model.moc"
