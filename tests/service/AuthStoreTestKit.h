#pragma once
// The session store's tests (tst_authstore.cpp, tst_authstore_social.cpp): one in-process server,
// a keychain that can be slowed or made to fail, a client and the store, and the test's settings
// and caches in a folder of its own.
#include "core/Api.h"
#include "core/Db.h"
#include "routes/Auth.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/ResponseCache.h"
#include "support/SlowKeychain.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <mutex>

namespace authstoretest {

inline const QString kToken = QStringLiteral("api_token");

// One server, keychain, client and store.
struct Env {
    testsupport::LocalServer server;
    testsupport::SlowKeychain keychain;
    APIClient client{server.siteAddress(), &keychain};
    AuthStore store{client, keychain};

    standin::Api &api() { return server.server().api(); }

    qint64 addUser(standin::NewUser user)
    {
        std::lock_guard guard(api().lock());
        return standin::createUser(api(), user);
    }
    QString issueToken(qint64 userId)
    {
        std::lock_guard guard(api().lock());
        return api().issueToken(userId);
    }
    int sessionCount(qint64 userId)
    {
        std::lock_guard guard(api().lock());
        return api().db().one("SELECT COUNT(*) AS n FROM tokens WHERE user_id = ?", {userId})->value("n").toInt();
    }
    bool tokenValid(const QString &token)
    {
        std::lock_guard guard(api().lock());
        return api().userForToken(token).has_value();
    }
    void setSetting(const QString &key, const QString &value)
    {
        std::lock_guard guard(api().lock());
        api().setSetting(key, value);
    }
    void renameUser(qint64 id, const QString &name)
    {
        std::lock_guard guard(api().lock());
        api().db().exec("UPDATE users SET name = ? WHERE id = ?", {name, id});
    }
    QString mintSocialCode(qint64 id)
    {
        std::lock_guard guard(api().lock());
        return standin::mintSocialCode(api(), id);
    }
    void signIn(const QString &email, const QString &password)
    {
        store.setPendingEmail(email);
        store.setPendingPassword(password);
        testsupport::run(store.login());
    }
};

// The settings and the response caches of a test in `dir`.
inline void keepFilesIn(const QTemporaryDir &dir, const char *applicationName)
{
    QCoreApplication::setOrganizationName("QuenmoorTests");
    QCoreApplication::setApplicationName(applicationName);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("settings"));
    setCacheFolderForTesting(dir.filePath("data/Quenmoor/cache"));
}

} // namespace authstoretest
