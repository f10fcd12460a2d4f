// The in-memory keychain used by the other tests behaves like the real one.
#include "service/Keychain.h"

#include <QTest>

// Checks what callers of a keychain rely on: overwriting, empty and undecodable values, removal
// and failed writes. Both slots that store items build their own InMemoryKeychain, so no state
// passes between them.
class TestKeychain : public QObject {
    Q_OBJECT
private slots:
    void items()
    {
        InMemoryKeychain k;
        const QString account = QString::fromLatin1(Keychain::apiTokenAccount);
        QVERIFY(!k.read(account));
        QVERIFY(k.write(QStringLiteral("x"), account, Keychain::Accessibility::afterFirstUnlock));
        // A second write to the same account must replace the accessibility along with the text.
        QVERIFY(k.write(QStringLiteral("y"), account, Keychain::Accessibility::whenUnlockedThisDeviceOnly));
        QCOMPARE(k.read(account), std::optional<QString>(QStringLiteral("y")));
        QCOMPARE(k.accessibility(account), std::optional(Keychain::Accessibility::whenUnlockedThisDeviceOnly));

        // A null QString still creates an item, so has_value() tells empty text from a missing
        // account.
        QVERIFY(k.write(QString(), account, Keychain::Accessibility::afterFirstUnlock));
        QVERIFY(k.read(account).has_value());
        QVERIFY(k.read(account)->isEmpty());

        // The byte 0xff never occurs in UTF-8, so read() gives nothing even though the item
        // exists.
        k.setRawData(account, QByteArray("\xff\xfe", 2));
        QVERIFY(!k.read(account));

        k.remove(account);
        k.remove(account);  // a missing item is not an error
        QVERIFY(!k.contains(account));
    }

    void failedWriteKeepsOldValue()
    {
        InMemoryKeychain k;
        const QString account = QString::fromLatin1(Keychain::ascAdminKeyAccount);
        QVERIFY(k.write(QStringLiteral("{\"key\":1}"), account, Keychain::Accessibility::whenUnlockedThisDeviceOnly));
        // A store that deleted the old item before adding the new one would fail the last check.
        k.setFailWrites(true);
        QVERIFY(!k.write(QStringLiteral("{\"key\":2}"), account, Keychain::Accessibility::whenUnlockedThisDeviceOnly));
        QCOMPARE(k.read(account), std::optional<QString>(QStringLiteral("{\"key\":1}")));
    }

    // Items are found by service and account, so changing this name would put those already stored
    // out of reach.
    void service() { QCOMPARE(Keychain::keychainService(), QStringLiteral("com.quenmoor.desktop")); }
};

QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"
