// The application started and quit as a person does, offscreen, against the in-process stand-in:
// a process of its own runs the application's own start (what main() runs), signs in from what an
// earlier session saved (the token in the keychain), shows the main window, has it closed and
// ends. From before the application object exists to the end of the process (the shared stores'
// teardown included) it prints no Qt warning, except those of Qt itself named below.
#include "app/Application.h"
#include "app/shell/MainView.h"
#include "app/shell/RootView.h"
#include "core/Api.h"
#include "routes/Auth.h"
#include "service/Keychain.h"
#include "service/SharedClientForTesting.h"
#include "support/ReturningUser.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

// Set in the child's environment: the stand-in's address and the saved session token; the third
// when the child has a keyring of its own (a private session bus), so that it keeps the token
// where the application keeps it, in the Secret Service.
constexpr const char *kQuietStartSite = "QM_QUIET_START_SITE";
constexpr const char *kQuietStartToken = "QM_QUIET_START_TOKEN";
constexpr const char *kQuietStartKeyring = "QM_QUIET_START_KEYRING";
// Every message the child prints through Qt's logging, one recognisable line each.
constexpr const char *kQuietStartPattern = "qt-message %{type} [%{category}] %{message}";
// What the child prints when the main view shows, just before the window is closed.
constexpr const char *kQuietStartShown = "main view shown\n";

// Qt's own warnings that a start or a quit may print, each with the reason it is not ours:
// (none: every warning a start and quit printed was the application's own doing)
const QList<QRegularExpression> &quietStartQtOwnWarnings()
{
    static const QList<QRegularExpression> known;
    return known;
}

// The child's registration: the token an earlier session saved in the keyring, the application's
// sections, then a watch that closes the window as a person would once the main view shows.
void quietStartRegisterSections()
{
    if (qEnvironmentVariableIsSet(kQuietStartKeyring))
        Keychain::system().write(qEnvironmentVariable(kQuietStartToken), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock);
    registerAllSections();
    auto *watch = new QTimer(qApp);
    watch->setInterval(20);
    QObject::connect(watch, &QTimer::timeout, qApp, [watch] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            const RootView *root = window->findChild<RootView *>();
            if (root && root->mainView() && root->mainView()->isVisible()) {
                watch->stop();
                std::fputs(kQuietStartShown, stdout);
                std::fflush(stdout);
                window->close();
                return;
            }
        }
    });
    watch->start();
}

// The child: the saved token in the keychain (in memory without a keyring of its own), the
// stand-in as the backend, then the application's own start.
[[noreturn]] void quietStartRunChild()
{
    if (!qEnvironmentVariableIsSet(kQuietStartKeyring)) {
        Keychain::useInMemorySystemKeychain();
        Keychain::system().write(qEnvironmentVariable(kQuietStartToken), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock);
    }
    setSharedClientSiteAddressForTesting(qEnvironmentVariable(kQuietStartSite));
    static char name[] = "quenmoor";
    static char *argv[] = {name, nullptr};
    int argc = 1;
    prepareQuenmoor(argc, argv);
    const int code = runQuenmoor(argc, argv, quietStartRegisterSections);
    std::exit(code);  // as main() returning does: the process's own teardown runs
}

} // namespace

class TestQuietStart : public QObject {
    Q_OBJECT
public:
    TestQuietStart()
    {
        // Started again as the child: it runs the application instead of the tests.
        if (qEnvironmentVariableIsSet(kQuietStartSite))
            quietStartRunChild();
    }

private slots:
    void startAndQuitPrintNoWarning()
    {
        static char name[] = "tst_quiet_start";
        static char *argv[] = {name, nullptr};
        int argc = 1;
        QCoreApplication app(argc, argv);
        testsupport::LocalServer server;
        QVERIFY(server.ok());
        QString token;
        {
            standin::Api &api = server.server().api();
            std::lock_guard guard(api.lock());
            token = api.issueToken(testsupport::createReturningUser(api));
        }

        // The child's home, settings, caches and instance socket are its own.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *folder : {"config", "data", "cache", "run"})
            QVERIFY(QDir(home.path()).mkpath(QString::fromLatin1(folder)));
        QFile::setPermissions(home.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QString::fromLatin1(kQuietStartPattern));
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        env.remove(QStringLiteral("QT_FATAL_WARNINGS"));
        env.insert(QString::fromLatin1(kQuietStartSite), server.siteAddress());
        env.insert(QString::fromLatin1(kQuietStartToken), token);

        QProcess child;
        const QString self = QCoreApplication::applicationFilePath();
        const QString bus = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (!bus.isEmpty() && !keyring.isEmpty()) {
            // A session bus and an unlocked keyring of its own, as a desktop session has.
            env.insert(QString::fromLatin1(kQuietStartKeyring), QStringLiteral("1"));
            child.setProgram(bus);
            child.setArguments({QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                                QStringLiteral("eval \"$(printf '\\n' | \"$1\" --unlock --components=secrets 2>/dev/null)\"; "
                                               "export GNOME_KEYRING_CONTROL; exec \"$0\" quiet_start"),
                                self, keyring});
        } else {
            qInfo("no dbus-run-session or gnome-keyring-daemon: the child keeps its keychain in memory");
            child.setProgram(self);
            child.setArguments({QStringLiteral("quiet_start")});
        }
        child.setProcessEnvironment(env);
        child.start();
        QVERIFY(child.waitForStarted());
        // The stand-in answers on this thread's event loop while the child runs.
        QVERIFY2(testsupport::processEventsUntil([&child] { return child.state() == QProcess::NotRunning; }, 120000),
                 "the application did not end after its window was closed");
        const QByteArray out = child.readAllStandardError() + child.readAllStandardOutput();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, out.constData());
        // It signed in from the saved token and showed the main view before it was closed.
        QVERIFY2(out.contains(kQuietStartShown), out.constData());

        QStringList warnings;
        for (const QByteArray &line : out.split('\n')) {
            const QString text = QString::fromLocal8Bit(line);
            static const QRegularExpression message(QStringLiteral("^qt-message (warning|critical|fatal) "));
            if (!message.match(text).hasMatch())
                continue;
            bool known = false;
            for (const QRegularExpression &own : quietStartQtOwnWarnings())
                known = known || own.match(text).hasMatch();
            if (!known)
                warnings.append(text);
        }
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }
};

QTEST_APPLESS_MAIN(TestQuietStart)
#include "tst_quiet_start.moc"
