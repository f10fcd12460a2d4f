// The keychain items on the desktop's real Secret Service (qtkeychain). scripts/test runs the
// tests inside a private D-Bus session with an unlocked gnome-keyring, and there a missing
// Secret Service is a failure; run on its own without one, the test is skipped.
#include "platform/SecretStore.h"
#include "service/Keychain.h"

#include <QTest>
#include <QCoro/QCoroTask>

#include <atomic>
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
        // scripts/test starts the service: not reaching it there is a fault, never a skip.
        const bool serviceExpected = !qEnvironmentVariableIsEmpty("QM_IN_TEST_SESSION");
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            if (serviceExpected)
                QFAIL("No D-Bus session bus inside scripts/test.");
            QSKIP("No D-Bus session bus: run through scripts/test, which starts one with gnome-keyring.");
        }
        const platform::SecretResult probe = platform::secretWrite(m_testService, m_account, "probe");
        if (!probe.ok) {
            const QString why = QStringLiteral("No Secret Service reachable (%1)").arg(probe.error);
            if (serviceExpected)
                QFAIL(qPrintable(why));
            QSKIP(qPrintable(why + QStringLiteral(": run through scripts/test.")));
        }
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

    // The asynchronous read the window uses: found, missing, and data that isn't UTF-8.
    void readsWithoutBlocking()
    {
        Keychain &k = Keychain::system();
        QVERIFY(k.write(QStringLiteral("async \u2713"), m_account, Keychain::Accessibility::afterFirstUnlock));
        KeychainRead r = QCoro::waitFor(k.readWithin(m_account, 10000));
        QCOMPARE(int(r.status), int(KeychainRead::Status::found));
        QCOMPARE(r.value, QStringLiteral("async \u2713"));
        k.remove(m_account);
        r = QCoro::waitFor(k.readWithin(m_account, 10000));
        QCOMPARE(int(r.status), int(KeychainRead::Status::missing));
        QVERIFY(platform::secretWrite(Keychain::keychainService(), m_account, QByteArray("\xff\xfe", 2)).ok);
        r = QCoro::waitFor(k.readWithin(m_account, 10000));
        QCOMPARE(int(r.status), int(KeychainRead::Status::missing));
        k.remove(m_account);
    }

    // Writes replace the item in place: a read made between two writes from other threads always
    // finds a value (one of the two), never a gap where a delete-then-add would leave none, so a
    // write that fails leaves the previous value readable.
    void writesReplaceInPlace()
    {
        Keychain &k = Keychain::system();
        QVERIFY(k.write(QStringLiteral("v0"), m_account, Keychain::Accessibility::afterFirstUnlock));
        std::atomic<bool> stop = false;
        QFuture<void> writer = QtConcurrent::run([&] {
            for (int i = 1; i <= 25 && !stop; ++i)
                k.write(QStringLiteral("v%1").arg(i), m_account, Keychain::Accessibility::whenUnlockedThisDeviceOnly);
        });
        int reads = 0;
        while (!writer.isFinished()) {
            const std::optional<QString> value = k.read(m_account);
            ++reads;
            if (!value || !value->startsWith(QLatin1Char('v'))) {
                stop = true;
                writer.waitForFinished();
                QFAIL("a read between writes found no item");
            }
        }
        QVERIFY(reads > 0);
        QCOMPARE(k.read(m_account), std::optional<QString>(QStringLiteral("v25")));
        k.remove(m_account);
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
