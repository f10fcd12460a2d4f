// The desktop entry written at start and its registration as the quenmoor: scheme's handler,
// in a private XDG home (the real one is never touched).
#include "platform/DesktopEntry.h"
#include "platform/SingleInstance.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// The application binary of this build: QM_APP_BINARY, else bin/quenmoor beside the tests.
QString appBinary()
{
    const QString given = qEnvironmentVariable("QM_APP_BINARY");
    if (!given.isEmpty())
        return given;
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../bin/quenmoor"));
}

} // namespace

using platform::SchemeRegistration;

class TestDesktopEntry : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_home.filePath(QStringLiteral("run")).toUtf8());
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("run"))));
        QFile::setPermissions(m_home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qunsetenv("XDG_CURRENT_DESKTOP");  // the desktop-neutral way of xdg-mime
    }

    void execLineQuotesThePath_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("exec");
        // A plain path stays unquoted: xdg-open without a desktop environment takes the first word
        // of the line as the program, quotes and all.
        QTest::newRow("plain") << QStringLiteral("/opt/quenmoor/bin/quenmoor") << QStringLiteral("/opt/quenmoor/bin/quenmoor %u");
        QTest::newRow("dots, dashes, digits, letters") << QStringLiteral("/home/ann/.local/q-1.0_x/Quenmoor+é") << QStringLiteral("/home/ann/.local/q-1.0_x/Quenmoor+é %u");
        QTest::newRow("tilde") << QStringLiteral("/x/~q/quenmoor") << QStringLiteral(R"("/x/~q/quenmoor" %u)");
        QTest::newRow("parenthesis") << QStringLiteral("/x/(1)/quenmoor") << QStringLiteral(R"("/x/(1)/quenmoor" %u)");
        QTest::newRow("space") << QStringLiteral("/home/a b/quenmoor") << QStringLiteral(R"("/home/a b/quenmoor" %u)");
        QTest::newRow("quote and dollar") << QStringLiteral("/x/\"q\"$HOME/quenmoor") << QStringLiteral(R"("/x/\\"q\\"\\$HOME/quenmoor" %u)");
        QTest::newRow("backslash") << QStringLiteral("/x\\y/quenmoor") << QStringLiteral(R"("/x\\\\y/quenmoor" %u)");
        QTest::newRow("percent") << QStringLiteral("/x/100%/quenmoor") << QStringLiteral("/x/100%%/quenmoor %u");
        QTest::newRow("percent and space") << QStringLiteral("/x/100% q/quenmoor") << QStringLiteral(R"("/x/100%% q/quenmoor" %u)");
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
        SchemeRegistration result = testsupport::run(platform::registerUrlSchemeHandler(binary), 30000);
        QCOMPARE(result, SchemeRegistration::registered);

        const QString file = platform::userApplicationsFolder() + QStringLiteral("/com.quenmoor.desktop.desktop");
        QVERIFY(file.startsWith(m_home.path()));
        QFile entry(file);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QVERIFY(text.contains(QByteArray("\nExec=" + platform::desktopExecLine(binary).toUtf8() + "\n")));
        QVERIFY(text.contains("\nMimeType=x-scheme-handler/quenmoor;\n"));

        QProcess query;
        query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/quenmoor")});
        QVERIFY(query.waitForFinished(30000));
        QCOMPARE(query.readAllStandardOutput().trimmed(), QByteArray("com.quenmoor.desktop.desktop"));

        // A second start with another binary points the entry at it.
        result = testsupport::run(platform::registerUrlSchemeHandler(QStringLiteral("/opt/other/quenmoor")), 30000);
        QCOMPARE(result, SchemeRegistration::registered);
        entry.close();
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QVERIFY(entry.readAll().contains("\nExec=/opt/other/quenmoor %u\n"));
    }

    // A start that finds the entry, the default and the desktop database as the last start left
    // them runs no helper program; any of them changed brings the registration back.
    void registersOnlyWhatChanged()
    {
        // Stand-ins for the two helpers that note each start, then run the real program.
        const QString bin = m_home.filePath(QStringLiteral("bin"));
        const QString log = m_home.filePath(QStringLiteral("helpers.log"));
        QVERIFY(QDir().mkpath(bin));
        for (const QString &name : {QStringLiteral("xdg-mime"), QStringLiteral("update-desktop-database")}) {
            const QString real = QStandardPaths::findExecutable(name);
            if (real.isEmpty())
                QFAIL(qPrintable(name + QStringLiteral(" is missing: scripts/setup installs it")));
            const QString wrapper = bin + QLatin1Char('/') + name;
            writeAll(wrapper, "#!/bin/sh\necho " + name.toUtf8() + " >> '" + log.toUtf8() + "'\nexec '" + real.toUtf8() + "' \"$@\"\n");
            QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.toUtf8() + ':' + path);
        const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });

        const QString binary = QStringLiteral("/opt/quenmoor/bin/quenmoor");
        const auto registerNow = [&] { return testsupport::run(platform::registerUrlSchemeHandler(binary), 30000); };
        const auto helpersRun = [&] {
            const QByteArray text = readAll(log);
            QFile::remove(log);
            return text;
        };

        QCOMPARE(registerNow(), SchemeRegistration::registered);  // another binary than before
        QCOMPARE(helpersRun(), QByteArray("update-desktop-database\nxdg-mime\n"));
        QVERIFY(platform::schemeRegistrationIsCurrent(binary));

        // An ordinary start.
        QCOMPARE(registerNow(), SchemeRegistration::unchanged);
        QCOMPARE(registerNow(), SchemeRegistration::unchanged);
        QCOMPARE(helpersRun(), QByteArray());

        // Another application took the scheme.
        const QString list = platform::mimeAppsListFile();
        const QByteArray ours = readAll(list);
        writeAll(list, QByteArray(ours).replace("x-scheme-handler/quenmoor=com.quenmoor.desktop.desktop", "x-scheme-handler/quenmoor=other.desktop"));
        QVERIFY(!platform::schemeRegistrationIsCurrent(binary));
        QCOMPARE(registerNow(), SchemeRegistration::registered);
        QCOMPARE(helpersRun(), QByteArray("update-desktop-database\nxdg-mime\n"));
        QVERIFY(platform::isDefaultSchemeHandler(readAll(list)));

        // The entry was edited or removed.
        const QString entry = platform::userApplicationsFolder() + QLatin1Char('/') + platform::desktopEntryFileName();
        QVERIFY(QFile::remove(entry));
        QCOMPARE(registerNow(), SchemeRegistration::registered);
        QCOMPARE(helpersRun(), QByteArray("update-desktop-database\nxdg-mime\n"));
        QCOMPARE(readAll(entry), platform::desktopEntryText(binary));

        // The desktop database lost the entry.
        QVERIFY(QFile::remove(platform::userApplicationsFolder() + QStringLiteral("/mimeinfo.cache")));
        QCOMPARE(registerNow(), SchemeRegistration::registered);
        QCOMPARE(helpersRun(), QByteArray("update-desktop-database\nxdg-mime\n"));
        QCOMPARE(registerNow(), SchemeRegistration::unchanged);
        QCOMPARE(helpersRun(), QByteArray());
    }

    void defaultHandlerIsReadFromTheDefaultsGroup_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<bool>("ours");
        QTest::newRow("ours") << QByteArray("[Default Applications]\nx-scheme-handler/quenmoor=com.quenmoor.desktop.desktop\n") << true;
        QTest::newRow("ours first of two") << QByteArray("[Default Applications]\ntext/plain=a.desktop\nx-scheme-handler/quenmoor=com.quenmoor.desktop.desktop;b.desktop;\n") << true;
        QTest::newRow("another first") << QByteArray("[Default Applications]\nx-scheme-handler/quenmoor=b.desktop;com.quenmoor.desktop.desktop;\n") << false;
        QTest::newRow("only added") << QByteArray("[Added Associations]\nx-scheme-handler/quenmoor=com.quenmoor.desktop.desktop;\n") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void defaultHandlerIsReadFromTheDefaultsGroup()
    {
        QFETCH(QByteArray, list);
        QFETCH(bool, ours);
        QCOMPARE(platform::isDefaultSchemeHandler(list), ours);
    }

    // The browser's callback goes through plain xdg-open (no desktop environment named): it starts
    // the registered binary, which hands the address to the running instance.
    void xdgOpenReachesTheRunningInstance()
    {
        const QString binary = appBinary();
        if (!QFileInfo(binary).isExecutable())
            QFAIL(qPrintable(QStringLiteral("the application is not built at %1 (set QM_APP_BINARY)").arg(binary)));
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
            QFAIL("xdg-open is missing: scripts/setup installs xdg-utils");
        const SchemeRegistration result = testsupport::run(platform::registerUrlSchemeHandler(binary), 30000);
        QVERIFY(result != SchemeRegistration::failed);

        // This test plays the running instance, on the socket of the private runtime folder.
        SingleInstance running;
        QVERIFY(running.listen());
        QVERIFY(SingleInstance::defaultSocketPath().startsWith(m_home.path()));
        QSignalSpy urls(&running, &SingleInstance::urlReceived);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                                 "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));  // xdg-open asks for a display; nothing draws
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
        env.insert(QStringLiteral("BROWSER"), QStringLiteral("false"));  // never a real browser
        const QUrl callback(QStringLiteral("quenmoor://auth/callback?code=c0de&state=st4te"));
        QProcess open;
        open.setProcessEnvironment(env);
        open.setProcessChannelMode(QProcess::ForwardedChannels);
        open.start(QStringLiteral("xdg-open"), {callback.toString(QUrl::FullyEncoded)});
        // xdg-open waits for the second instance, which waits for this one's answer: the event
        // loop runs meanwhile.
        const auto stop = qScopeGuard([&open] {
            if (open.state() != QProcess::NotRunning) {
                open.kill();
                open.waitForFinished(5000);
            }
        });
        QTRY_COMPARE_WITH_TIMEOUT(urls.count(), 1, 30000);
        QCOMPARE(urls.at(0).at(0).toUrl(), callback);
        QTRY_COMPARE_WITH_TIMEOUT(open.state(), QProcess::NotRunning, 30000);
        QCOMPARE(open.exitStatus(), QProcess::NormalExit);
        QCOMPARE(open.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDesktopEntry)
#include "tst_desktop_entry.moc"
