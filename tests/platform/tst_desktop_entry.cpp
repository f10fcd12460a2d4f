// The desktop entry written at start and its registration as the quenmoor: scheme's handler,
// in a private XDG home (the real one is never touched).
#include "platform/DesktopEntry.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestDesktopEntry : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        qunsetenv("XDG_CURRENT_DESKTOP");  // the desktop-neutral way of xdg-mime
    }

    void execLineQuotesThePath_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << QStringLiteral("/opt/quenmoor/bin/quenmoor") << QStringLiteral(R"("/opt/quenmoor/bin/quenmoor" %u)");
        QTest::newRow("space") << QStringLiteral("/home/a b/quenmoor") << QStringLiteral(R"("/home/a b/quenmoor" %u)");
        QTest::newRow("quote and dollar") << QStringLiteral("/x/\"q\"$HOME/quenmoor") << QStringLiteral(R"("/x/\\"q\\"\\$HOME/quenmoor" %u)");
        QTest::newRow("backslash") << QStringLiteral("/x\\y/quenmoor") << QStringLiteral(R"("/x\\\\y/quenmoor" %u)");
        QTest::newRow("percent") << QStringLiteral("/x/100%/quenmoor") << QStringLiteral(R"("/x/100%%/quenmoor" %u)");
    }
    void execLineQuotesThePath()
    {
        QFETCH(QString, executable);
        QFETCH(QString, exec);
        QCOMPARE(platform::desktopExecLine(executable), exec);
    }

    // After the start-up registration the entry is in the applications folder, starts this
    // binary, and xdg-mime names it as the scheme's handler.
    void registersTheSchemeHandler()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
            QFAIL("xdg-mime is missing: scripts/setup installs xdg-utils");
        const QString binary = QCoreApplication::applicationFilePath();
        QVERIFY(testsupport::run(platform::registerUrlSchemeHandler(binary), 30000));

        const QString file = platform::userApplicationsFolder() + QStringLiteral("/com.quenmoor.desktop.desktop");
        QVERIFY(file.startsWith(m_home.path()));
        QFile entry(file);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QVERIFY(text.contains(QByteArray("\nExec=\"" + binary.toUtf8() + "\" %u\n")));
        QVERIFY(text.contains("\nMimeType=x-scheme-handler/quenmoor;\n"));

        QProcess query;
        query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/quenmoor")});
        QVERIFY(query.waitForFinished(30000));
        QCOMPARE(query.readAllStandardOutput().trimmed(), QByteArray("com.quenmoor.desktop.desktop"));

        // A second start with another binary points the entry at it.
        QVERIFY(testsupport::run(platform::registerUrlSchemeHandler(QStringLiteral("/opt/other/quenmoor")), 30000));
        entry.close();
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QVERIFY(entry.readAll().contains("\nExec=\"/opt/other/quenmoor\" %u\n"));
    }
};

QTEST_GUILESS_MAIN(TestDesktopEntry)
#include "tst_desktop_entry.moc"
