// The computer's name sent at sign-in: the pretty host name of machine-info as the user set it.
#include "platform/ComputerName.h"

#include <QTest>

// Feeds prettyHostName() the contents of a machine-info file as bytes and compares the name it
// extracts, so the tests do not depend on the computer they run on. The rows cover quoting,
// escapes, repeated keys and lines that must not match; where no usable name is found the result
// is an empty string.
class TestComputerName : public QObject {
    Q_OBJECT
private slots:
    void prettyHostName_data()
    {
        QTest::addColumn<QByteArray>("machineInfo");
        QTest::addColumn<QString>("name");
        QTest::newRow("double quotes") << QByteArray("PRETTY_HOSTNAME=\"Ana's Laptop\"\nCHASSIS=laptop\n") << QStringLiteral("Ana's Laptop");
        QTest::newRow("single quotes") << QByteArray("PRETTY_HOSTNAME='Studio \"B\"'\n") << QStringLiteral("Studio \"B\"");
        // In the file the value reads "Say \"hi\" \\o/". Each backslash is dropped and the
        // character after it kept, so \\o comes out as \o.
        QTest::newRow("escapes") << QByteArray("PRETTY_HOSTNAME=\"Say \\\"hi\\\" \\\\o/\"\n") << QStringLiteral("Say \"hi\" \\o/");
        QTest::newRow("unquoted") << QByteArray("PRETTY_HOSTNAME=Workstation\n") << QStringLiteral("Workstation");
        QTest::newRow("escaped space") << QByteArray("PRETTY_HOSTNAME=Big\\ Box\n") << QStringLiteral("Big Box");
        // The last line has no line break and must still be read.
        QTest::newRow("UTF-8") << QByteArray("PRETTY_HOSTNAME=\"Zoë’s Mac\"") << QStringLiteral("Zoë’s Mac");
        QTest::newRow("later wins") << QByteArray("PRETTY_HOSTNAME=old\nPRETTY_HOSTNAME=new\n") << QStringLiteral("new");
        QTest::newRow("other keys only") << QByteArray("CHASSIS=desktop\nDEPLOYMENT=production\n") << QString();
        QTest::newRow("commented out") << QByteArray("# PRETTY_HOSTNAME=\"Nope\"\n") << QString();
        QTest::newRow("empty value") << QByteArray("PRETTY_HOSTNAME=\n") << QString();
        // A quote that never closes makes the value invalid, so the result is empty and not the
        // fragment "half".
        QTest::newRow("unterminated quote") << QByteArray("PRETTY_HOSTNAME=\"half\n") << QString();
        // The key has to match up to the equals sign, not just at its start.
        QTest::newRow("prefix of another key") << QByteArray("PRETTY_HOSTNAME_X=no\n") << QString();
    }
    void prettyHostName()
    {
        QFETCH(QByteArray, machineInfo);
        QFETCH(QString, name);
        QCOMPARE(platform::prettyHostName(machineInfo), name);
    }
};

QTEST_GUILESS_MAIN(TestComputerName)
#include "tst_computer_name.moc"
