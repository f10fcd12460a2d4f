#include "app/Application.h"

#include "app/SyncManager.h"
#include "app/UpdateGateStore.h"
#include "app/Updater.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootView.h"
#include "app/shell/ScreenshotMode.h"
#include "app/shell/UpdaterWindow.h"
#include "app/signin/SocialSheet.h"
#include "platform/DesktopEntry.h"
#include "platform/IncomingUrls.h"
#include "platform/Paths.h"
#include "platform/SingleInstance.h"
#include "platform/StartupTrace.h"
#include "service/AuthStore.h"
#include "service/Keychain.h"
#include "service/SharedClientForTesting.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

namespace {

void nameApplication()
{
    QApplication::setApplicationName(QStringLiteral("Quenmoor"));
    QApplication::setOrganizationName(QStringLiteral("Quenmoor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quenmoor"));
    QApplication::setApplicationVersion(UpdateGateStore::currentVersion());
    QApplication::setDesktopFileName(QStringLiteral("com.quenmoor.desktop"));
}

} // namespace

void prepareQuenmoor(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if ((arg == "--screenshots" || arg.startsWith("--screenshots=")) && platform::ownFolders().isEmpty()) {
            Keychain::useInMemorySystemKeychain();
            // Nothing of the run reaches what the user keeps: its history store, caches, settings
            // and desktop entry are in a folder of its own, gone when it ends.
            static QTemporaryDir own(QDir::tempPath() + QStringLiteral("/quenmoor-screenshots-XXXXXX"));
            if (own.isValid())
                platform::useOwnFolders(own.path());
        }
        // The stand-in the screenshots are taken against, set before any part asks for the client.
        QString server;
        if (arg == "--screenshots-server" && i + 1 < argc)
            server = QString::fromLocal8Bit(argv[i + 1]);
        else if (arg.startsWith("--screenshots-server="))
            server = QString::fromLocal8Bit(arg.mid(int(qstrlen("--screenshots-server="))));
        if (!server.isEmpty() && isLocalScreenshotServer(server))
            setSharedClientSiteAddressForTesting(server);
    }
}

int runQuenmoor(int argc, char **argv, void (*registerSections)())
{
    // Two malloc arenas instead of one per worker thread: the decoding and saving workers of a
    // sync pass otherwise each keep an arena of their own, tens of megabytes that stay resident.
    mallopt(M_ARENA_MAX, 2);
    QApplication app(argc, argv);
    nameApplication();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Quenmoor"));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption screenshotsOpt(QStringLiteral("screenshots"),
                                      QStringLiteral("Render the main screens into <dir> as PNG files, then quit."),
                                      QStringLiteral("dir"));
    parser.addOption(screenshotsOpt);
    QCommandLineOption screenshotsServerOpt(QStringLiteral("screenshots-server"),
                                            QStringLiteral("With --screenshots: the local stand-in server to render against."),
                                            QStringLiteral("address"));
    parser.addOption(screenshotsServerOpt);
    parser.addPositionalArgument(QStringLiteral("url"), QStringLiteral("An address in the quenmoor: scheme."), QStringLiteral("[url...]"));
    parser.process(app);

    if (parser.isSet(screenshotsOpt)) {
        registerSections();
        return runScreenshots(parser.value(screenshotsOpt), parser.value(screenshotsServerOpt));
    }

    // Addresses in the application's own scheme (the browser sign-in's callbacks).
    QList<QUrl> urls;
    for (const QString &arg : parser.positionalArguments()) {
        const QUrl url(arg, QUrl::StrictMode);
        if (IncomingUrls::isOwnSchemeUrl(url))
            urls.append(url);
    }

    // One instance per user: a later launch hands its addresses over and ends.
    SingleInstance instance;
    if (!instance.listen() && SingleInstance::handOver(SingleInstance::defaultSocketPath(), urls))
        return 0;
    // Only the instance that stays reads the keychain and makes the shared stores.
    registerSections();

    // The browser's sign-in callback reaches the application through its desktop entry: write
    // it (pointing at this binary) and register it for the scheme, without holding up the start.
    // An ordinary start finds it in place and runs no helper program.
    platform::registerUrlSchemeHandler(QCoreApplication::applicationFilePath());

    registerAppFonts();
    Theme::shared();
    installSocialSignIn(AuthStore::shared());
    UpdaterController &updater = UpdaterController::shared();
    updater.startUpdater();

    // What a sync pass decoded and saved is freed when it ends; hand those pages back.
    QObject::connect(&SyncManager::shared(), &SyncManager::passFinished, [] { malloc_trim(0); });

    auto *root = new RootView(AuthStore::shared(), UpdateGateStore::shared(), SyncManager::shared(), updater);
    MainWindow window(root, updater);
    UpdaterWindow updaterWindow(updater, &window);
    window.placeCentred();
    window.show();
    startuptrace::markAtNextFrame("first-frame", window.windowHandle());

    QObject::connect(&instance, &SingleInstance::urlReceived, &IncomingUrls::shared(),
                     [](const QUrl &url) { IncomingUrls::shared().deliver(url); });
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, &MainWindow::bringToFront);
    for (const QUrl &url : urls)
        QTimer::singleShot(0, &IncomingUrls::shared(), [url] { IncomingUrls::shared().deliver(url); });

    return app.exec();
}
