// The keychain items on the desktop's real Secret Service (qtkeychain). scripts/test runs the
// tests inside a private D-Bus session with an unlocked gnome-keyring; without a reachable
// Secret Service the test is skipped.
#include "platform/SecretStore.h"
#include "service/Keychain.h"

#include <QTest>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

class TestKeychainSecretService : public QObject {
    Q_OBJECT
    // Items of these tests live under accounts of their own and are deleted afterwards.
    QString m_account = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString m_testService = QStringLiteral("com.quenmoor.desktop.tests");

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("No D-Bus session bus: run through scripts/test, which starts one with gnome-keyring.");
        const platform::SecretResult probe = platform::secretWrite(m_testService, m_account, "probe");
        if (!probe.ok)
            QSKIP(qPrintable(QStringLiteral("No Secret Service reachable (%1): run through scripts/test.").arg(probe.error)));
        platform::secretDelete(m_testService, m_account);
    }

    void cleanupTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return;
        platform::secretDelete(m_testService, m_account);
        Keychain::system().remove(m_account);
    }

    void readWriteDelete()
    {
        Keychain &k = Keychain::system();
        QVERIFY(!k.read(m_account));
        QVERIFY(k.write(QStringLiteral("x"), m_account, Keychain::Accessibility::afterFirstUnlock));
        QCOMPARE(k.read(m_account), std::optional<QString>(QStringLiteral("x")));
        // A second write replaces the item in place.
        QVERIFY(k.write(QStringLiteral("y \u2713"), m_account, Keychain::Accessibility::whenUnlockedThisDeviceOnly));
        QCOMPARE(k.read(m_account), std::optional<QString>(QStringLiteral("y \u2713")));
        // An empty text is an item with empty data, not a missing item.
        QVERIFY(k.write(QString(), m_account, Keychain::Accessibility::afterFirstUnlock));
        QVERIFY(k.read(m_account).has_value());
        QVERIFY(k.read(m_account)->isEmpty());
        k.remove(m_account);
        QVERIFY(!k.read(m_account));
        k.remove(m_account);  // deleting a missing item does nothing
    }

    void invalidUtf8ReadsAsNothing()
    {
        QVERIFY(platform::secretWrite(Keychain::keychainService(), m_account, QByteArray("\xff\xfe\x80", 3)).ok);
        QVERIFY(!Keychain::system().read(m_account));
        Keychain::system().remove(m_account);
    }

    void servicesAreSeparate()
    {
        QVERIFY(platform::secretWrite(m_testService, m_account, "other").ok);
        QVERIFY(!Keychain::system().read(m_account));
        const platform::SecretResult r = platform::secretRead(m_testService, m_account);
        QVERIFY(r.ok);
        QCOMPARE(r.data, QByteArray("other"));
        platform::secretDelete(m_testService, m_account);
        QVERIFY(platform::secretRead(m_testService, m_account).notFound);
    }

    void usableFromAnyThread()
    {
        QVERIFY(Keychain::system().write(QStringLiteral("threaded"), m_account, Keychain::Accessibility::afterFirstUnlock));
        QFuture<std::optional<QString>> read = QtConcurrent::run([this] { return Keychain::system().read(m_account); });
        QCOMPARE(read.result(), std::optional<QString>(QStringLiteral("threaded")));
        Keychain::system().remove(m_account);
    }
};

QTEST_GUILESS_MAIN(TestKeychainSecretService)
#include "tst_keychain_secret_service.moc"
