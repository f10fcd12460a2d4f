// Start-up from saved copies. Seeds a signed-in user (6 tracked apps x 200 keywords, 3 keyword
// lists) on the stand-in, lets one start of the application fill its saved copies and history,
// then starts the application and an empty Qt window of the same size alternately, several times
// each, and prints from the trace they write (QUENMOOR_STARTUP_TRACE):
//   exec -> first frame, exec -> Overview filled, filled -> settled (no work for a second),
//   the CPU used between filled and settled, and the resident memory at filled and at settled.
// Run it through bench/startup.sh, which provides Xvfb, a private D-Bus session and keyring,
// private XDG folders and a network namespace where the stand-in can take the build's port.
//   bench_startup <quenmoor binary> <empty window binary> [starts [other quenmoor binary...]]
// Other binaries (an earlier build) are measured after the first, in the same run.
// QM_STARTUP_WRAPPER="perf record -g -o <file> --" profiles the application's starts.
#include "core/Api.h"
#include "core/StandInServer.h"
#include "routes/Auth.h"
#include "service/AuthStore.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include <time.h>

namespace {

qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void seed(standin::Api &api)
{
    std::lock_guard guard(api.lock());
    standin::NewUser user;
    user.name = QStringLiteral("Bench");
    user.email = QStringLiteral("bench@quenmoor.test");
    user.password = QStringLiteral("bench-pass-1234");
    user.onboarded = true;
    user.emailVerified = true;
    const qint64 userId = standin::createUser(api, user);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime created = now.addDays(-40);
    auto &db = api.db();
    db.exec(QStringLiteral("BEGIN"));
    QList<qint64> someKeywords;
    for (int a = 1; a <= 6; ++a) {
        db.exec(QStringLiteral("INSERT INTO tracked_apps(user_id, name, platform, store_id, country, owned, created_at, created_ms) "
                               "VALUES(?, ?, 'ios', ?, 'us', 0, ?, ?)"),
                {userId, QStringLiteral("Bench App %1").arg(a), QStringLiteral("6%1123457").arg(a), created.toString(Qt::ISODate),
                 created.toMSecsSinceEpoch()});
        const qint64 appId = db.lastInsertId();
        for (int k = 1; k <= 200; ++k) {
            db.exec(QStringLiteral("INSERT INTO tracked_keywords(app_id, term, country, created_at, created_ms, due_ms, last_checked_ms) "
                                   "VALUES(?, ?, 'us', ?, ?, ?, ?)"),
                    {appId, QStringLiteral("bench term %1 %2").arg(a).arg(k), created.toString(Qt::ISODate), created.toMSecsSinceEpoch(),
                     now.addDays(1).toMSecsSinceEpoch(), now.toMSecsSinceEpoch()});
            if (k <= 10)
                someKeywords.append(db.lastInsertId());
        }
    }
    for (int l = 1; l <= 3; ++l) {
        db.exec(QStringLiteral("INSERT INTO keyword_lists(user_id, name, country, created_at) VALUES(?, ?, 'us', ?)"),
                {userId, QStringLiteral("Bench list %1").arg(l), created.toString(Qt::ISODate)});
        const qint64 listId = db.lastInsertId();
        for (int t = 0; t < 20; ++t)
            db.exec(QStringLiteral("INSERT INTO keyword_list_terms(list_id, keyword_id, term, country, platform) VALUES(?, ?, ?, 'us', 'ios')"),
                    {listId, someKeywords.at((l * 20 + t) % someKeywords.size()), QStringLiteral("bench list term %1 %2").arg(l).arg(t)});
    }
    db.exec(QStringLiteral("COMMIT"));
}

struct Start {
    bool complete = false;
    double firstFrameMs = 0, filledMs = 0, settledMs = 0;
    double rssFilledMb = 0, rssSettledMb = 0;
    double cpuFilledToSettledMs = 0;
};

// One start: the program with the trace asked for, until it writes "settled" (or a minute).
Start startOnce(const QString &program, const QString &traceFile)
{
    QFile::remove(traceFile);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUENMOOR_STARTUP_TRACE"), traceFile);
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // QM_STARTUP_WRAPPER runs the application's starts through a profiler ("perf record -g --").
    QStringList command{program};
    const QString wrapper = qEnvironmentVariable("QM_STARTUP_WRAPPER");
    if (!wrapper.isEmpty() && !program.endsWith(QLatin1String("startup_empty_window")))
        command = wrapper.split(QLatin1Char(' '), Qt::SkipEmptyParts) + command;
    const qint64 t0 = monotonicNs();
    process.start(command.first(), command.mid(1));
    QElapsedTimer waited;
    waited.start();
    QByteArray text;
    while (waited.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QFile f(traceFile);
        if (f.open(QIODevice::ReadOnly))
            text = f.readAll();
        if (text.contains("settled "))
            break;
        struct timespec pause{0, 20000000};
        nanosleep(&pause, nullptr);
    }
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    Start s;
    // QM_SHOW_TRACE=1 prints every start's events (and any marks added while looking into one).
    const bool showTrace = qEnvironmentVariableIsSet("QM_SHOW_TRACE");
    QHash<QByteArray, QList<QByteArray>> events;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (showTrace && !line.isEmpty())
            std::printf("  %s %.1f ms\n", f.at(0).constData(), (f.value(1).toLongLong() - t0) / 1e6);
        if (f.size() == 4)
            events.insert(f.at(0), f);
    }
    if (!events.contains("first-frame") || !events.contains("filled") || !events.contains("settled"))
        return s;
    const auto ms = [&](const char *e) { return (events.value(e).at(1).toLongLong() - t0) / 1e6; };
    const auto mb = [&](const char *e) { return events.value(e).at(2).toLongLong() / 1024.0; };
    const auto cpu = [&](const char *e) { return events.value(e).at(3).toLongLong() / 1e6; };
    s.complete = true;
    s.firstFrameMs = ms("first-frame");
    s.filledMs = ms("filled");
    s.settledMs = ms("settled");
    s.rssFilledMb = mb("filled");
    s.rssSettledMb = mb("settled");
    s.cpuFilledToSettledMs = std::max(0.0, cpu("settled") - cpu("filled"));
    return s;
}

struct Figure {
    double median = 0, low = 0, high = 0;
};

Figure figure(const QList<Start> &starts, double Start::*member)
{
    QList<double> v;
    for (const Start &s : starts)
        v.append(s.*member);
    std::sort(v.begin(), v.end());
    if (v.isEmpty())
        return {};
    return {v.at(v.size() / 2), v.first(), v.last()};
}

void row(const char *name, const Figure &app, const Figure *empty, const char *unit, const Figure *ratioTo = nullptr)
{
    std::printf("%-30s", name);
    if (empty)
        std::printf("  %8.1f %-3s [%7.1f-%7.1f]", empty->median, unit, empty->low, empty->high);
    else
        std::printf("  %30s", "");
    std::printf("  %8.1f %-3s [%7.1f-%7.1f]", app.median, unit, app.low, app.high);
    if (ratioTo && ratioTo->median > 0)
        std::printf("  %5.2fx", app.median / ratioTo->median);
    std::printf("\n");
}

} // namespace

void printTable(const QList<Start> &appStarts, const QList<Start> &emptyStarts, int starts, int incomplete)
{
    std::printf("%d starts each, alternating; medians [min-max]; %d incomplete start(s) left out\n", starts, incomplete);
    std::printf("%-30s  %30s  %30s  %s\n", "", "empty Qt window", "application", "ratio");
    const Figure emptyFrame = figure(emptyStarts, &Start::firstFrameMs);
    const Figure emptyFilled = figure(emptyStarts, &Start::filledMs);
    const Figure emptySettled = figure(emptyStarts, &Start::settledMs);
    const Figure emptyRssSettled = figure(emptyStarts, &Start::rssSettledMb);
    const Figure emptyRssFilled = figure(emptyStarts, &Start::rssFilledMb);
    const Figure emptyCpu = figure(emptyStarts, &Start::cpuFilledToSettledMs);
    row("exec -> first frame", figure(appStarts, &Start::firstFrameMs), &emptyFrame, "ms", &emptyFrame);
    row("exec -> Overview filled", figure(appStarts, &Start::filledMs), &emptyFilled, "ms", &emptyFrame);
    QList<Start> sinceFilled = appStarts, emptySinceFilled = emptyStarts;
    for (Start &s : sinceFilled)
        s.settledMs -= s.filledMs;
    for (Start &s : emptySinceFilled)
        s.settledMs -= s.filledMs;
    const Figure emptyQuiet = figure(emptySinceFilled, &Start::settledMs);
    row("filled -> settled", figure(sinceFilled, &Start::settledMs), &emptyQuiet, "ms");
    row("exec -> settled", figure(appStarts, &Start::settledMs), &emptySettled, "ms");
    row("CPU filled -> settled", figure(appStarts, &Start::cpuFilledToSettledMs), &emptyCpu, "ms");
    row("RSS at filled", figure(appStarts, &Start::rssFilledMb), &emptyRssFilled, "MB", &emptyRssFilled);
    row("RSS at settled", figure(appStarts, &Start::rssSettledMb), &emptyRssSettled, "MB", &emptyRssSettled);
    std::printf("(ratios: to the empty window's first frame for the times, to its own figure for memory)\n");
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The application's own names, so the session written here is the one it reads.
    QCoreApplication::setOrganizationName(QStringLiteral("Quenmoor"));
    QCoreApplication::setApplicationName(QStringLiteral("Quenmoor"));
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_startup <quenmoor binary> <empty window binary> [starts [other quenmoor binary...]]\n");
        return 2;
    }
    const QString quenmoor = QString::fromLocal8Bit(argv[1]);
    const QString empty = QString::fromLocal8Bit(argv[2]);
    const int starts = argc > 3 ? std::max(1, atoi(argv[3])) : 11;

    QTemporaryDir work;
    standin::ServerOptions options;
    options.dataDir = work.filePath(QStringLiteral("server"));
    options.port = QUrl(AuthStore::shared().client().siteAddress()).port(8787);
    standin::StandInServer server(options);
    if (!server.start()) {
        std::fprintf(stderr, "the stand-in could not take port %d\n", options.port);
        return 1;
    }
    seed(server.api());

    // A signed-in user: the token in the keyring, the user in the settings.
    AuthStore &auth = AuthStore::shared();
    auth.setPendingEmail(QStringLiteral("bench@quenmoor.test"));
    auth.setPendingPassword(QStringLiteral("bench-pass-1234"));
    testsupport::run(auth.login(), 30000);
    if (!auth.state().isActive()) {
        std::fprintf(stderr, "sign-in failed: %s\n", qPrintable(auth.errorText()));
        return 1;
    }

    // Each application binary in turn (the build under test, then any other given, such as an
    // earlier build): a first start that registers it and fills the saved copies and history,
    // then its ordinary starts alternating with the empty window's.
    QStringList programs{quenmoor};
    for (int i = 4; i < argc; ++i)
        programs.append(QString::fromLocal8Bit(argv[i]));
    const QString trace = work.filePath(QStringLiteral("trace"));
    for (const QString &program : programs) {
        const Start first = startOnce(program, trace);
        std::printf("\n%s\nfirst start (registers, fills the saved copies): %s, filled at %.0f ms, settled at %.0f ms\n",
                    qPrintable(program), first.complete ? "complete" : "INCOMPLETE", first.filledMs, first.settledMs);
        QList<Start> appStarts, emptyStarts;
        int incomplete = 0;
        for (int i = 0; i < starts; ++i) {
            const Start e = startOnce(empty, trace);
            const Start a = startOnce(program, trace);
            (e.complete ? emptyStarts.append(e) : void(++incomplete));
            (a.complete ? appStarts.append(a) : void(++incomplete));
        }
        printTable(appStarts, emptyStarts, starts, incomplete);
    }
    return 0;
}
