// quenmoor-server: the local stand-in for the backend service.
#include "core/Api.h"
#include "core/StandInServer.h"
#include "routes/Auth.h"
#include "routes/AnalyticsStore.h"
#include "routes/AppDetail.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTextStream>

#include <chrono>
#include <csignal>
#include <thread>

namespace {
// The handler may interrupt the main thread at any point, so it only writes this flag, of the type
// the language allows for that; the loop at the end of main() does the actual stopping.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int)
{
    g_stop = 1;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quenmoor-server"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in for the Quenmoor backend service."));
    parser.addHelpOption();
    QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free port)."),
                               QStringLiteral("port"), QStringLiteral("8787"));
    QCommandLineOption dataOpt(QStringLiteral("data"), QStringLiteral("Folder of the server's state."),
                               QStringLiteral("dir"),
                               QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                   QStringLiteral("/quenmoor-server"));
    QCommandLineOption setOpt(QStringLiteral("set"), QStringLiteral("Server setting key=value for this run only (repeatable)."),
                              QStringLiteral("key=value"));
    parser.addOptions({portOpt, dataOpt, setOpt});
    // Prints the help or an error and exits the process by itself on --help or an unknown option,
    // so nothing below runs then.
    parser.process(app);

    standin::ServerOptions options;
    options.port = parser.value(portOpt).toInt();
    options.dataDir = parser.value(dataOpt);
    standin::StandInServer server(options);
    // Checked before the settings and demo data below are written, so a refused start ends with
    // status 1 and neither of them is applied.
    if (!server.refusal().isEmpty()) {
        QTextStream(stderr) << "quenmoor-server: " << server.refusal() << "\n";
        return 1;
    }
    if (!server.notice().isEmpty())
        QTextStream(stderr) << "quenmoor-server: " << server.notice() << "\n";
    for (const QString &kv : parser.values(setOpt)) {
        const int eq = kv.indexOf(QLatin1Char('='));
        // Splits at the first equals sign: "a=b=c" sets "a" to "b=c", and "a=" sets an empty
        // value. An entry with no sign, or with nothing before it, is skipped silently.
        if (eq > 0)
            server.api().setSetting(kv.left(eq), kv.mid(eq + 1));
    }
    {
        // The demo data is made under the API lock, after the --set values are in place and before
        // start(). The block ends the guard, so the lock is not held while the server starts or
        // runs.
        std::lock_guard guard(server.api().lock());
        const QString demo = standin::ensureDemoAccount(server.api());
        standin::ensureDemoTrackedApps(server.api());
        standin::ensureDemoAnalytics(server.api());
        if (!demo.isEmpty())
            QTextStream(stdout) << demo << Qt::endl;
    }
    if (!server.start()) {
        QTextStream(stderr) << "quenmoor-server: cannot listen on port " << options.port << "\n";
        return 1;
    }
    QTextStream(stdout) << "quenmoor-server listening on " << server.siteAddress() << Qt::endl;

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // No Qt event loop is run here; the main thread just polls the flag, so a signal is noticed
    // after about 200 ms at most and stop() runs in normal code, outside the handler.
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server.stop();
    return 0;
}
