// The stand-in's analytics tell one story: the same figure asked through two routes reads the
// same (or keeps its relation: a window's converters within the period's, a later stage within
// the one before it, the same days in every daily series, Live's installs among those the list
// saw, the funnel's steps on the Setup page), install ids are unique and open their install (at a fixed day and at the real today),
// an erase removes exactly one install, sessions outnumber active installs and screen views
// outnumber sessions, an install's page agrees with itself, installs come from the app's store
// and a paused app receives nothing after its pause. The activity headline sums its series over
// the days it states; a sampled app sends the same installs on every report.
#include "core/Api.h"
#include "routes/AnalyticsModel.h"
#include "routes/AnalyticsStore.h"
#include "routes/Auth.h"
#include "support/AnalyticsServerEnv.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

using AnalyticsFiguresAnswer = testsupport::AnalyticsServerAnswer;

// The demo's analytics apps; today fixed at 2024-03-10 unless `realToday`.
struct AnalyticsFiguresEnv : testsupport::AnalyticsServerEnv {
    using AnalyticsServerEnv::AnalyticsServerEnv;
    // Every row of the installs list, page after page.
    QJsonArray allInstalls(qint64 inbox)
    {
        QJsonArray out;
        QString before;
        for (int page = 0; page < 1000; ++page) {
            const QJsonObject answer = get(QStringLiteral("analytics/%1/installs%2").arg(inbox).arg(before.isEmpty() ? QString() : QStringLiteral("?before=") + before));
            for (const QJsonValue &row : answer[QLatin1String("installs")].toArray())
                out.append(row);
            before = answer[QLatin1String("next_before")].toString();
            if (before.isEmpty())
                break;
        }
        return out;
    }
};

// A figure of an answer: members by name, an array item by "[key=value]", "[*]" summing over the
// items of an array.
double analyticsFiguresPick(const QJsonValue &value, QStringList path)
{
    if (path.isEmpty()) {
        // A day counts as its Julian day number, so that two days compare as figures.
        const QDate day = QDate::fromString(value.toString(), QStringLiteral("yyyy-MM-dd"));
        return day.isValid() ? double(day.toJulianDay()) : value.toDouble(qQNaN());
    }
    const QString head = path.takeFirst();
    if (head == QLatin1String("[*]")) {
        double sum = 0;
        for (const QJsonValue &item : value.toArray())
            sum += analyticsFiguresPick(item, path);
        return sum;
    }
    if (head == QLatin1String("[last]") || head == QLatin1String("[0]")) {
        const QJsonArray items = value.toArray();
        return items.isEmpty() ? qQNaN() : analyticsFiguresPick(head == QLatin1String("[0]") ? items.first() : items.last(), path);
    }
    if (head.startsWith(QLatin1Char('['))) {
        const QStringList kv = head.mid(1, head.size() - 2).split(QLatin1Char('='));
        for (const QJsonValue &item : value.toArray())
            if (item[kv[0]].toVariant().toString() == kv[1])
                return analyticsFiguresPick(item, path);
        return qQNaN();
    }
    return analyticsFiguresPick(value[head], path);
}

double analyticsFiguresPick(const QJsonObject &answer, const QString &path)
{
    // A product of figures: "a*b".
    if (path.contains(QLatin1Char('*')) && !path.contains(QLatin1String("[*]"))) {
        double product = 1;
        for (const QString &factor : path.split(QLatin1Char('*')))
            product *= analyticsFiguresPick(answer, factor);
        return product;
    }
    QStringList parts;
    for (const QString &part : path.split(QLatin1Char('.'))) {
        const qsizetype bracket = part.indexOf(QLatin1Char('['));
        if (bracket > 0) {
            parts << part.left(bracket) << part.mid(bracket);
        } else {
            parts << part;
        }
    }
    return analyticsFiguresPick(QJsonValue(answer), parts);
}

// The rows of a test run at a fixed day and at the demo's real today.
void analyticsFiguresDayRows()
{
    QTest::addColumn<bool>("realToday");
    QTest::newRow("a fixed day") << false;
    QTest::newRow("the real today") << true;
}

// The rows of a test run for each of `apps`, at a fixed day and at the real today.
void analyticsFiguresDayAndAppRows(const QStringList &apps)
{
    QTest::addColumn<bool>("realToday");
    QTest::addColumn<QString>("app");
    for (const bool realToday : {false, true})
        for (const QString &app : apps)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(realToday ? "real today" : "fixed day", app))) << realToday << app;
}

} // namespace

class TestAnalyticsFigures : public QObject {
    Q_OBJECT

private slots:
    // One figure through two routes, Trailhead over the 30 days that end today.
    void oneFigureThroughTwoRoutes_data()
    {
        QTest::addColumn<QString>("routeA");
        QTest::addColumn<QString>("figureA");
        QTest::addColumn<QString>("routeB");
        QTest::addColumn<QString>("figureB");
        const QString period = QStringLiteral("from={from}&to={to}");
        const QString events = QStringLiteral("events?") + period;
        const QString funnel = QStringLiteral("funnel?") + period;
        const QString adoption = QStringLiteral("events/adoption?") + period;
        const QString activity = QStringLiteral("activity?") + period;
        const QString custom = QStringLiteral("custom-funnel?window=30d&steps%5B0%5D%5Bevent%5D=onboarding_start&steps%5B1%5D%5Bevent%5D=trial_start"
                                              "&steps%5B2%5D%5Bevent%5D=purchase&") + period;
        const QString card = QStringLiteral("views/{view}/card");
        QTest::newRow("started onboarding: funnel, custom funnel") << funnel << "steps[id=start].installs" << custom << "steps[id=0].installs";
        QTest::newRow("started onboarding: funnel, events") << funnel << "steps[id=start].installs" << events << "events[name=onboarding_start].installs";
        QTest::newRow("started onboarding: funnel, pinned view") << funnel << "steps[id=start].installs" << card << "report.steps[id=0].installs";
        QTest::newRow("paid: funnel, pinned view") << funnel << "steps[id=paid].installs" << card << "report.steps[id=2].installs";
        QTest::newRow("trial: funnel, pinned view") << funnel << "steps[id=trial].installs" << card << "report.steps[id=1].installs";
        QTest::newRow("new installs: funnel, adoption") << funnel << "cohort.installs" << adoption << "cohort.installs";
        QTest::newRow("new installs: funnel, home summary") << funnel << "cohort.installs" << QStringLiteral("/analytics/apps") << "apps[id={id}].summary.installs";
        QTest::newRow("onboarding steps: adoption, events") << adoption << "events[name=onboarding_step].adoption.installs" << events
                                                            << "events[name=onboarding_step].installs";
        QTest::newRow("screen views: activity, events") << activity << "screen_events" << events << "events[name=screen_view].events";
        QTest::newRow("sessions: activity, events") << activity << "daily.[*].sessions" << events << "events[name=app_open].events";
        // The paywall report counts the installs first opened in the period, as the funnel does,
        // from the events that have arrived.
        const QString paywall = QStringLiteral("paywall?") + period;
        const QString paywallSplit = QStringLiteral("events?event=paywall_view&prop=paywall&") + period;
        QTest::newRow("new installs: revenue, funnel") << paywall << "totals.installs" << funnel << "cohort.installs";
        QTest::newRow("saw a paywall: revenue, funnel") << paywall << "totals.paywall_viewers" << funnel << "steps[id=paywall].installs";
        QTest::newRow("saw a paywall: revenue, adoption") << paywall << "totals.paywall_viewers" << adoption << "events[name=paywall_view].adoption.installs";
        QTest::newRow("saw a paywall: revenue, events") << paywall << "totals.paywall_viewers" << events << "events[name=paywall_view].installs";
        QTest::newRow("saw a paywall: revenue, its paywalls") << paywall << "totals.paywall_viewers" << paywall << "paywalls.[*].installs";
        QTest::newRow("paywall views: revenue, events") << paywall << "views.total" << events << "events[name=paywall_view].events";
        QTest::newRow("paywall views: revenue, its paywalls") << paywall << "views.total" << paywall << "paywalls.[*].views";
        QTest::newRow("one paywall: revenue, events") << paywall << "paywalls[paywall=onboarding_v2].installs" << paywallSplit
                                                      << "breakdown.report.values[value=onboarding_v2].installs";
        QTest::newRow("trials: revenue, funnel") << paywall << "totals.trials" << funnel << "steps[id=trial].installs";
        QTest::newRow("trials: revenue, pinned view") << paywall << "totals.trials" << card << "report.steps[id=1].installs";
        QTest::newRow("paid: revenue, funnel") << paywall << "totals.paid" << funnel << "steps[id=paid].installs";
        QTest::newRow("paid: revenue, its paywalls") << paywall << "totals.paid" << paywall << "paywalls.[*].paid";
        QTest::newRow("refunds: revenue, adoption") << paywall << "totals.refunds" << adoption << "events[name=refund].adoption.installs";
        QTest::newRow("trial in a window: revenue, funnel") << paywall << "within_window.trial.installs" << funnel << "steps[id=trial].within_window.installs";
        QTest::newRow("trial window's installs: revenue, funnel") << paywall << "within_window.trial.eligible.installs" << funnel
                                                                  << "steps[id=trial].within_window.eligible.installs";
        QTest::newRow("trial window: revenue, funnel") << paywall << "within_window.trial.days" << funnel << "steps[id=trial].within_window.days";
        QTest::newRow("paid window: revenue, funnel") << paywall << "within_window.paid.days" << funnel << "steps[id=paid].within_window.days";
    }
    void oneFigureThroughTwoRoutes()
    {
        QFETCH(QString, routeA);
        QFETCH(QString, figureA);
        QFETCH(QString, routeB);
        QFETCH(QString, figureB);
        AnalyticsFiguresEnv env;
        const qint64 trail = env.inboxNamed(QStringLiteral("Trailhead"));
        QString view;
        for (const QJsonValue &v : env.get(QStringLiteral("analytics/%1/views").arg(trail))[QLatin1String("views")].toArray())
            if (v[QLatin1String("name")].toString() == QLatin1String("Onboarding to paid"))
                view = QString::number(v[QLatin1String("id")].toInteger());
        QVERIFY(!view.isEmpty());
        const auto figure = [&](QString route, const QString &path) {
            route.replace(QLatin1String("{from}"), env.today().addDays(-29).toString(Qt::ISODate))
                .replace(QLatin1String("{to}"), env.today().toString(Qt::ISODate))
                .replace(QLatin1String("{view}"), view);
            const QString url = route.startsWith(QLatin1Char('/')) ? route.mid(1) : QStringLiteral("analytics/%1/%2").arg(trail).arg(route);
            return analyticsFiguresPick(env.get(url), QString(path).replace(QLatin1String("{id}"), QString::number(trail)));
        };
        const double a = figure(routeA, figureA);
        const double b = figure(routeB, figureB);
        QVERIFY2(a > 0, qPrintable(QStringLiteral("%1: %2").arg(figureA).arg(a)));
        QCOMPARE(b, a);
    }

    // An install's milestones, with their props and times, are the same among all its events as
    // among its milestone events alone (the reports that count no sessions ask for those), at
    // a fixed day and at the real today, for an app that collects and one whose collection ended.
    void milestoneEventsTellTheSameJourney_data()
    {
        analyticsFiguresDayRows();
    }
    void milestoneEventsTellTheSameJourney()
    {
        QFETCH(bool, realToday);
        AnalyticsFiguresEnv env(realToday);
        auto &api = env.server.server().api();
        const QDate today = env.today();
        int compared = 0;
        for (const char *name : {"Trailhead", "Nightjar"}) {
            const qint64 inbox = env.inboxNamed(QString::fromLatin1(name));
            std::lock_guard guard(api.lock());
            const auto row = api.db().one(QStringLiteral("SELECT * FROM analytics_inboxes WHERE id = ?"), {inbox});
            const standin::analytics::AppShape shape = standin::analyticsShape(standin::analyticsInboxForReports(api, *row));
            for (int back = 0; back < 40; back += 3)
                for (const auto &in : standin::analytics::installsOn(shape, today.addDays(-back), today, 86399)) {
                    using standin::analytics::EventSet;
                    const auto all = standin::analytics::eventsOf(in, today, 86399);
                    QList<standin::analytics::Event> milestones;
                    for (const auto &e : all)
                        if (QStringList{"onboarding_start", "onboarding_step", "onboarding_complete", "paywall_view", "trial_start", "purchase", "refund"}.contains(e.name))
                            milestones.append(e);
                    const auto only = standin::analytics::eventsOf(in, today, 86399, EventSet::milestones);
                    QCOMPARE(only.size(), milestones.size());
                    for (qsizetype i = 0; i < only.size(); ++i) {
                        QCOMPARE(only[i].name, milestones[i].name);
                        QCOMPARE(std::pair(only[i].dayOffset, only[i].secondOfDay), std::pair(milestones[i].dayOffset, milestones[i].secondOfDay));
                        QCOMPARE(only[i].props, milestones[i].props);
                        QCOMPARE(only[i].cents, milestones[i].cents);
                    }
                    ++compared;
                }
        }
        QVERIFY(compared > 500);
    }

    // Figures two routes name keep their relation (equal, or no more than), for an app that
    // collects and for two whose collection ended, at a fixed day and at the demo's real today:
    // the home's rates are counted from the events that arrived, as the funnel's stages are, so
    // its converters within a window (among the installs old enough) never outnumber the
    // funnel's converters of the whole period; every daily series spans the same days.
    void figuresKeepTheirRelations_data()
    {
        QTest::addColumn<bool>("realToday");
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("routeA");
        QTest::addColumn<QString>("figureA");
        QTest::addColumn<QString>("relation");
        QTest::addColumn<QString>("routeB");
        QTest::addColumn<QString>("figureB");
        const QString home = QStringLiteral("/analytics/apps");
        const QString summary = QStringLiteral("apps[id={id}].summary.");
        const QString funnel = QStringLiteral("funnel?from={from}&to={to}");
        const QString paywall = QStringLiteral("paywall?from={from}&to={to}");
        const QString activity = QStringLiteral("activity?from={from}&to={to}");
        struct Relation {
            const char *name;
            QString routeA, figureA, relation, routeB, figureB;
        };
        const QList<Relation> relations = {
            {"paid within 14 days: home, no more than paid in the funnel", home, summary + "paid_rate*" + summary + "windows.paid.eligible", "<=",
             funnel, "steps[id=paid].count"},
            {"trial within 3 days: home, no more than trials in the funnel", home, summary + "trial_rate*" + summary + "windows.trial.eligible",
             "<=", funnel, "steps[id=trial].count"},
            {"completed onboarding: home, funnel", home, summary + "completion_rate*" + summary + "installs", "=", funnel,
             "steps[id=complete].installs"},
            {"new installs: home, funnel", home, summary + "installs", "=", funnel, "cohort.installs"},
            {"paid within 30 days: funnel, no more than paid in revenue", funnel, "steps[id=paid].within_window.installs", "<=", paywall,
             "totals.paid"},
            {"paid: funnel, revenue", funnel, "steps[id=paid].installs", "=", paywall, "totals.paid"},
            {"trials: funnel, revenue", funnel, "steps[id=trial].installs", "=", paywall, "totals.trials"},
            {"daily series' first day: activity, funnel", activity, "daily[0].date", "=", funnel, "daily[0].date"},
            {"daily series' last day: activity, funnel", activity, "daily[last].date", "=", funnel, "daily[last].date"},
        };
        for (const bool realToday : {false, true})
            for (const char *app : {"Trailhead", "Ledger Lite", "Nightjar"})
                for (const Relation &r : relations)
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2: %3").arg(realToday ? "real today" : "fixed day", app, r.name)))
                        << realToday << app << r.routeA << r.figureA << r.relation << r.routeB << r.figureB;
    }
    void figuresKeepTheirRelations()
    {
        QFETCH(bool, realToday);
        QFETCH(QString, app);
        QFETCH(QString, routeA);
        QFETCH(QString, figureA);
        QFETCH(QString, relation);
        QFETCH(QString, routeB);
        QFETCH(QString, figureB);
        AnalyticsFiguresEnv env(realToday);
        const qint64 inbox = env.inboxNamed(app);
        const auto figure = [&](QString route, const QString &path) {
            route.replace(QLatin1String("{from}"), env.today().addDays(-29).toString(Qt::ISODate))
                .replace(QLatin1String("{to}"), env.today().toString(Qt::ISODate));
            const QString url = route.startsWith(QLatin1Char('/')) ? route.mid(1) : QStringLiteral("analytics/%1/%2").arg(inbox).arg(route);
            return analyticsFiguresPick(env.get(url), QString(path).replace(QLatin1String("{id}"), QString::number(inbox)));
        };
        const double a = figure(routeA, figureA);
        const double b = figure(routeB, figureB);
        QVERIFY2(!qIsNaN(a) && !qIsNaN(b), qPrintable(QStringLiteral("%1 %2").arg(a).arg(b)));
        const QString both = QStringLiteral("%1 = %2, %3 = %4").arg(figureA).arg(a, 0, 'f', 6).arg(figureB).arg(b, 0, 'f', 6);
        if (relation == QLatin1String("<="))
            QVERIFY2(a <= b + 1e-6, qPrintable(both));
        else
            QVERIFY2(std::abs(a - b) <= 1e-6 * std::max(1.0, std::abs(b)), qPrintable(both));
    }

    // The activity headline's day is the last full day on which events arrived, and its figure is
    // that day's entry of the daily series the sparklines draw: an app whose collection ended
    // shows its last day of data, not a day of nothing after it.
    void theHeadlinesDayIsTheSeriesLastDayOfData_data()
    {
        analyticsFiguresDayAndAppRows({"Trailhead", "Ledger Lite", "Nightjar"});
    }
    void theHeadlinesDayIsTheSeriesLastDayOfData()
    {
        QFETCH(bool, realToday);
        QFETCH(QString, app);
        AnalyticsFiguresEnv env(realToday);
        const QJsonObject activity = env.get(QStringLiteral("analytics/%1/activity").arg(env.inboxNamed(app)));
        const QJsonObject headline = activity[QLatin1String("headline")].toObject();
        const QJsonArray daily = activity[QLatin1String("daily")].toArray();
        QVERIFY(!daily.isEmpty());
        // The last full day: the series' last, or the one before it when that is today.
        const QString todayText = env.today().toString(Qt::ISODate);
        const qsizetype lastFull = daily.last()[QLatin1String("date")].toString() == todayText ? daily.size() - 2 : daily.size() - 1;
        QVERIFY(lastFull >= 0);
        const QJsonObject day = daily[lastFull].toObject();
        QCOMPARE(headline[QLatin1String("date")].toString(), day[QLatin1String("date")].toString());
        QCOMPARE(headline[QLatin1String("dau")].toDouble(), day[QLatin1String("active")].toDouble());
        QVERIFY2(day[QLatin1String("active")].toDouble() > 0, qPrintable(day[QLatin1String("date")].toString()));
    }

    // The headline's summary figures are its daily series' over the days it states (from..to):
    // sessions per active install, the mean session's length and the stickiness.
    void theHeadlinesSummaryIsItsSeriesOverItsDays_data()
    {
        analyticsFiguresDayAndAppRows({"Trailhead", "Tidepool", "Ledger Lite", "Nightjar", "Sprout"});
    }
    void theHeadlinesSummaryIsItsSeriesOverItsDays()
    {
        QFETCH(bool, realToday);
        QFETCH(QString, app);
        AnalyticsFiguresEnv env(realToday);
        const QJsonObject activity = env.get(QStringLiteral("analytics/%1/activity").arg(env.inboxNamed(app)));
        const QJsonObject headline = activity[QLatin1String("headline")].toObject();
        const QString from = headline[QLatin1String("from")].toString(), to = headline[QLatin1String("to")].toString();
        double active = 0, monthly = 0, sessions = 0, seconds = 0;
        for (const QJsonValue &d : activity[QLatin1String("daily")].toArray()) {
            const QString date = d[QLatin1String("date")].toString();
            if (date < from || date > to)
                continue;
            active += d[QLatin1String("active")].toDouble();
            monthly += d[QLatin1String("active_28d")].toDouble();
            sessions += d[QLatin1String("sessions")].toDouble();
            seconds += d[QLatin1String("seconds")].toDouble();
        }
        QVERIFY2(sessions > 0 && active > 0, qPrintable(QStringLiteral("%1..%2").arg(from, to)));
        // The series' seconds are whole seconds a day: the mean agrees to well within a second.
        const auto close = [](double a, double b) { return std::abs(a - b) <= 1e-6 * std::max(std::abs(a), std::abs(b)); };
        const double perActive = headline[QLatin1String("sessions_per_active")].toDouble();
        QVERIFY2(close(perActive, sessions / active), qPrintable(QStringLiteral("%1 vs %2").arg(perActive, 0, 'f', 6).arg(sessions / active, 0, 'f', 6)));
        const double mean = headline[QLatin1String("mean_session_seconds")].toDouble();
        QVERIFY2(std::abs(mean - seconds / sessions) < 1e-3, qPrintable(QStringLiteral("%1 vs %2").arg(mean, 0, 'f', 6).arg(seconds / sessions, 0, 'f', 6)));
        const double stickiness = headline[QLatin1String("stickiness")].toDouble();
        QVERIFY2(close(stickiness, active / monthly), qPrintable(QStringLiteral("%1 vs %2").arg(stickiness, 0, 'f', 6).arg(active / monthly, 0, 'f', 6)));
    }

    // A sampled app's installs: every report sends the count scaled up by the sample rate and the
    // distinct installs behind it, and says it is sampled; the adoption report too.
    void aSampledAppsInstallsReadTheSameOnEveryReport_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("figure");
        QTest::addColumn<QString>("adoptionFigure");
        QTest::newRow("new installs: funnel") << "funnel" << "cohort.installs" << "cohort.installs";
        QTest::newRow("new installs: paywall") << "paywall" << "totals.installs" << "cohort.installs";
        QTest::newRow("saw a paywall: funnel") << "funnel" << "steps[id=paywall].installs" << "events[name=paywall_view].adoption.installs";
        QTest::newRow("started onboarding: funnel") << "funnel" << "steps[id=start].installs" << "events[name=onboarding_start].adoption.installs";
    }
    void aSampledAppsInstallsReadTheSameOnEveryReport()
    {
        QFETCH(QString, route);
        QFETCH(QString, figure);
        QFETCH(QString, adoptionFigure);
        AnalyticsFiguresEnv env;
        const qint64 tide = env.inboxNamed(QStringLiteral("Tidepool"));
        const QString period = QStringLiteral("?from=%1&to=%2").arg(env.today().addDays(-29).toString(Qt::ISODate), env.today().toString(Qt::ISODate));
        const QJsonObject adoption = env.get(QStringLiteral("analytics/%1/events/adoption%2").arg(tide).arg(period));
        const QJsonObject other = env.get(QStringLiteral("analytics/%1/%2%3").arg(tide).arg(route, period));
        QVERIFY(other[QLatin1String("sampled")].toBool());
        QCOMPARE(adoption[QLatin1String("sampled")].toBool(), true);
        const double installs = analyticsFiguresPick(other, figure);
        QVERIFY2(installs > 0, qPrintable(QStringLiteral("%1: %2").arg(figure).arg(installs)));
        QCOMPARE(analyticsFiguresPick(adoption, adoptionFigure), installs);
        // The count is scaled up, its installs are not.
        QVERIFY(analyticsFiguresPick(adoption, QStringLiteral("cohort.count")) > analyticsFiguresPick(adoption, QStringLiteral("cohort.installs")));
    }

    // A stage after another counts a subset of it, unless it is optional (then the stage after
    // it is measured against the one above it): in the funnel and in each segment of a comparison
    // by every dimension. An app's installs all come from its one store: a comparison by platform
    // has no two sides to compare.
    void laterStagesCountSubsets_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<bool>("twoSides");
        QTest::newRow("funnel") << "funnel" << QStringList{QString()} << true;
        for (const char *dimension : {"version", "variant", "platform", "country"})
            QTest::newRow(qPrintable(QStringLiteral("compare by %1").arg(QLatin1String(dimension))))
                << QStringLiteral("compare?from=2023-12-01&to=2024-03-09&dimension=%1").arg(QLatin1String(dimension))
                << QStringList{QStringLiteral("report.a"), QStringLiteral("report.b")} << (QLatin1String(dimension) != QLatin1String("platform"));
    }
    void laterStagesCountSubsets()
    {
        QFETCH(QString, route);
        QFETCH(QStringList, segments);
        QFETCH(bool, twoSides);
        AnalyticsFiguresEnv env;
        int compared = 0;
        for (const char *app : {"Trailhead", "Nightjar"}) {
            const QJsonObject answer = env.get(QStringLiteral("analytics/%1/%2").arg(env.inboxNamed(QString::fromLatin1(app))).arg(route));
            if (!twoSides) {
                QVERIFY2(!answer.contains(QStringLiteral("report")), app);
                continue;
            }
            // A comparison needs two values.
            if (segments.first().startsWith(QLatin1String("report")) && !answer.contains(QStringLiteral("report")))
                continue;
            ++compared;
            for (const QString &segment : segments) {
                QJsonObject of = answer;
                for (const QString &key : segment.split(QLatin1Char('.'), Qt::SkipEmptyParts))
                    of = of[key].toObject();
                const QJsonArray steps = of[QLatin1String("steps")].toArray();
                QVERIFY2(steps.size() > 5, qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(app), segment)));
                double above = qInf();
                QString aboveId;
                for (const QJsonValue &step : steps) {
                    const double installs = step[QLatin1String("installs")].toDouble();
                    QVERIFY2(installs <= above, qPrintable(QStringLiteral("%1 %2: %3 (%4) after %5 (%6)")
                                                               .arg(QLatin1String(app), segment, step[QLatin1String("id")].toString())
                                                               .arg(installs)
                                                               .arg(aboveId)
                                                               .arg(above)));
                    if (!step[QLatin1String("optional")].toBool()) {
                        above = installs;
                        aboveId = step[QLatin1String("id")].toString();
                    }
                }
            }
        }
        QVERIFY(compared > 0 || !twoSides);
    }

    // The Setup page lists the onboarding steps the funnel shows, under the keys the app's events
    // carry, in the app's order, and with the funnel's label where it has one.
    void setupListsTheFunnelsSteps()
    {
        AnalyticsFiguresEnv env;
        const qint64 trail = env.inboxNamed(QStringLiteral("Trailhead"));
        env.setting(QStringLiteral("analytics.funnel.optional"), QStringLiteral("1"));
        env.setting(QStringLiteral("analytics.funnel.unreached"), QStringLiteral("1"));
        QHash<QString, QJsonObject> listed;
        QStringList setupOrder, funnelOrder;
        for (const QJsonValue &step : env.get(QStringLiteral("analytics/%1/setup").arg(trail))[QLatin1String("setup")][QLatin1String("steps")].toArray()) {
            listed.insert(step[QLatin1String("key")].toString(), step.toObject());
            setupOrder << step[QLatin1String("key")].toString();
        }
        int steps = 0;
        for (const QJsonValue &stage : env.get(QStringLiteral("analytics/%1/funnel").arg(trail))[QLatin1String("steps")].toArray()) {
            if (stage[QLatin1String("kind")].toString() != QLatin1String("step") || stage[QLatin1String("installs")].toDouble() == 0)
                continue;
            ++steps;
            const QString key = stage[QLatin1String("key")].toString();
            funnelOrder << key;
            QVERIFY2(listed.contains(key), qPrintable(QStringLiteral("%1 not in %2").arg(key, QStringList(listed.keys()).join(QLatin1Char(',')))));
            if (stage.toObject().contains(QStringLiteral("label")))
                QCOMPARE(listed.value(key)[QLatin1String("label")].toString(), stage[QLatin1String("label")].toString());
        }
        QCOMPARE(steps, 5);
        QCOMPARE(int(listed.size()), steps);
        // In the app's order on both pages.
        QCOMPARE(setupOrder, funnelOrder);
    }

    // Every install the installs list saw within Live's reach (back to its oldest event) is in
    // Live's events: both count the installs' own events and the live stream's.
    void liveShowsTheInstallsUsersSaw_data()
    {
        analyticsFiguresDayAndAppRows({"Trailhead", "Ledger Lite"});
    }
    void liveShowsTheInstallsUsersSaw()
    {
        QFETCH(bool, realToday);
        QFETCH(QString, app);
        AnalyticsFiguresEnv env(realToday);
        const qint64 inbox = env.inboxNamed(app);
        const QJsonArray live = env.get(QStringLiteral("analytics/%1/live").arg(inbox))[QLatin1String("events")].toArray();
        QVERIFY(!live.isEmpty());
        QSet<qint64> inLive;
        QDateTime oldest, newest;
        for (const QJsonValue &e : live) {
            const QDateTime at = QDateTime::fromString(e[QLatin1String("at")].toString(), Qt::ISODate);
            oldest = oldest.isValid() ? std::min(oldest, at) : at;
            newest = newest.isValid() ? std::max(newest, at) : at;
            if (e.toObject().contains(QStringLiteral("install_row")))
                inLive.insert(e[QLatin1String("install_row")].toInteger());
        }
        int seen = 0;
        for (const QJsonValue &r : env.get(QStringLiteral("analytics/%1/installs").arg(inbox))[QLatin1String("installs")].toArray()) {
            const QDateTime lastSeen = QDateTime::fromString(r[QLatin1String("last_seen_at")].toString(), Qt::ISODate);
            // At the real today the clock runs on: an install seen after Live answered is left out.
            if (lastSeen < oldest || lastSeen > newest)
                continue;
            ++seen;
            QVERIFY2(inLive.contains(r[QLatin1String("id")].toInteger()),
                     qPrintable(QStringLiteral("%1, seen %2").arg(r[QLatin1String("install_id_short")].toString(), lastSeen.toString(Qt::ISODate))));
        }
        QVERIFY(seen > 0);
    }

    // Ids stay unique on days of many installs, at a fixed day and at the demo's real today: every
    // listed install once, every live event opens its install, an erase removes exactly one.
    void installIdsAreUnique_data()
    {
        analyticsFiguresDayRows();
    }
    void installIdsAreUnique()
    {
        QFETCH(bool, realToday);
        AnalyticsFiguresEnv env(realToday);
        // The demo app (of those not sampled) with the most installs a day: it has days of over a hundred.
        const QDate today = env.today();
        const QString quarter = QStringLiteral("from=%1&to=%2").arg(today.addDays(-89).toString(Qt::ISODate), today.toString(Qt::ISODate));
        qint64 busy = 0;
        double most = 0;
        for (const char *name : {"Trailhead", "Ledger Lite", "Nightjar"}) {
            const qint64 inbox = env.inboxNamed(QString::fromLatin1(name));
            for (const QJsonValue &d : env.get(QStringLiteral("analytics/%1/funnel?%2").arg(inbox).arg(quarter))[QLatin1String("daily")].toArray())
                if (d[QLatin1String("installs")].toDouble() > most) {
                    most = d[QLatin1String("installs")].toDouble();
                    busy = inbox;
                }
        }
        QVERIFY2(most > 100, qPrintable(QString::number(most)));

        // At the real today the clock runs while the pages are read: an install seen again moves up
        // the list (most recently seen first), above the page cursor, so no row is listed on two
        // pages; two installs under one id would differ in what never changes.
        const QJsonArray rows = env.allInstalls(busy);
        QVERIFY(rows.size() > 1000);
        QHash<qint64, QString> installOfId;
        QHash<QString, int> shortIds;
        for (const QJsonValue &r : rows) {
            const qint64 id = r[QLatin1String("id")].toInteger();
            const QString install = QStringList{r[QLatin1String("install_id_short")].toString(), r[QLatin1String("first_seen_at")].toString(),
                                                r[QLatin1String("platform")].toString(), r[QLatin1String("country")].toString(),
                                                r[QLatin1String("app_version")].toString()}
                                        .join(QLatin1Char('|'));
            if (const auto it = installOfId.constFind(id); it != installOfId.constEnd())
                QFAIL(qPrintable(QStringLiteral("listed twice: %1 (%2, then %3)").arg(id).arg(*it, install)));
            installOfId.insert(id, install);
            ++shortIds[r[QLatin1String("install_id_short")].toString()];
        }
        QVERIFY(installOfId.size() > 1000);

        // Every live event of the app opens its install, the one it names.
        env.server.server().api().setSetting(QStringLiteral("analytics.live.%1").arg(busy), QStringLiteral("busy"));
        const QJsonArray live = env.get(QStringLiteral("analytics/%1/live").arg(busy))[QLatin1String("events")].toArray();
        QVERIFY(live.size() > 50);
        QSet<qint64> opened;
        for (const QJsonValue &e : live) {
            if (!e.toObject().contains(QStringLiteral("install_row")))
                continue;
            const qint64 row = e[QLatin1String("install_row")].toInteger();
            // An install that arrived after the list was read (the clock runs at the real today)
            // is not listed; it still has to open below.
            QVERIFY2(installOfId.contains(row) || realToday, qPrintable(QString::number(row)));
            if (opened.contains(row))
                continue;
            opened.insert(row);
            const AnalyticsFiguresAnswer page = env.call("GET", QStringLiteral("analytics/%1/installs/%2").arg(busy).arg(row));
            QVERIFY2(page.status == 200, qPrintable(QString::number(row)));
            QVERIFY(page.json[QLatin1String("header")][QLatin1String("install_id")].toString().startsWith(e[QLatin1String("install")].toString()));
        }
        QVERIFY(!opened.isEmpty());

        // Erasing one install (one whose short id another row shares, when there is one) removes it alone.
        // Today's installs go on arriving while the clock runs: the install erased is of an earlier
        // day, and today's count is left out of the comparison.
        const QString todayText = today.toString(Qt::ISODate);
        QJsonObject chosen;
        for (const QJsonValue &r : rows)
            if (!r[QLatin1String("debug")].toBool() && r[QLatin1String("first_seen_at")].toString().left(10) != todayText
                && (chosen.isEmpty() || shortIds.value(r[QLatin1String("install_id_short")].toString()) > 1))
                chosen = r.toObject();
        const QString rowId = QString::number(chosen[QLatin1String("id")].toInteger());
        const QString installId =
            env.get(QStringLiteral("analytics/%1/installs/%2").arg(busy).arg(rowId))[QLatin1String("header")][QLatin1String("install_id")].toString();
        QVERIFY(!installId.isEmpty());
        const QString day = chosen[QLatin1String("first_seen_at")].toString().left(10);
        const auto installsByDay = [&] {
            QHash<QString, double> out;
            for (const QJsonValue &d : env.get(QStringLiteral("analytics/%1/funnel?%2").arg(busy).arg(quarter))[QLatin1String("daily")].toArray())
                out.insert(d[QLatin1String("date")].toString(), d[QLatin1String("installs")].toDouble());
            out.remove(todayText);
            return out;
        };
        const QHash<QString, double> before = installsByDay();
        QCOMPARE(env.call("DELETE", QStringLiteral("analytics/%1/users").arg(busy), QJsonObject{{"kind", "install"}, {"value", installId}}).status, 200);
        QHash<QString, double> expected = before;
        expected[day] -= 1;
        QCOMPARE(installsByDay(), expected);
        QCOMPARE(env.call("GET", QStringLiteral("analytics/%1/installs/%2").arg(busy).arg(rowId)).status, 404);
        for (const QJsonValue &r : env.get(QStringLiteral("analytics/%1/installs?q=%2").arg(busy).arg(installId.left(8)))[QLatin1String("installs")].toArray())
            QVERIFY(env.get(QStringLiteral("analytics/%1/installs/%2").arg(busy).arg(r[QLatin1String("id")].toInteger()))[QLatin1String("header")]
                        [QLatin1String("install_id")].toString() != installId);
    }

    // More sessions than active installs, screen views beyond the first session's, and adoption
    // short of everyone but for the first open.
    void activityAndAdoptionArePlausible()
    {
        AnalyticsFiguresEnv env;
        const qint64 trail = env.inboxNamed(QStringLiteral("Trailhead"));
        double sessions = 0, active = 0;
        for (const QJsonValue &d : env.get(QStringLiteral("analytics/%1/activity").arg(trail))[QLatin1String("daily")].toArray()) {
            QVERIFY(d[QLatin1String("sessions")].toDouble() >= d[QLatin1String("active")].toDouble());
            sessions += d[QLatin1String("sessions")].toDouble();
            active += d[QLatin1String("active")].toDouble();
        }
        QVERIFY2(sessions > active * 1.1, qPrintable(QStringLiteral("%1 sessions, %2 active").arg(sessions).arg(active)));
        // A session shows a screen or more.
        const double screens = env.get(QStringLiteral("analytics/%1/activity").arg(trail))[QLatin1String("screen_events")].toDouble();
        QVERIFY2(screens > sessions * 1.3, qPrintable(QStringLiteral("%1 screen views, %2 sessions").arg(screens).arg(sessions)));
        const QJsonObject adoption = env.get(QStringLiteral("analytics/%1/events/adoption").arg(trail));
        QCOMPARE(analyticsFiguresPick(adoption, QStringLiteral("events[name=app_open].adoption.rate")), 1.0);
        for (const char *event : {"onboarding_start", "onboarding_step", "onboarding_complete", "app_background", "share_trail"}) {
            const double rate = analyticsFiguresPick(adoption, QStringLiteral("events[name=%1].adoption.rate").arg(QLatin1String(event)));
            QVERIFY2(rate > 0.3 && rate < 0.99, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(event)).arg(rate)));
        }
    }

    // An install's page agrees with itself: a purchase means revenue and a paid stage, the time in
    // the app is the length of the sessions it lists, and its sessions are the ones it lists, each
    // opened by the app (the live stream's events too). Live and the installs list mark it a debug
    // build exactly when its page does.
    void anInstallsPageTellsOneStory()
    {
        AnalyticsFiguresEnv env;
        const qint64 trail = env.inboxNamed(QStringLiteral("Trailhead"));
        env.server.server().api().setSetting(QStringLiteral("analytics.live.%1").arg(trail), QStringLiteral("busy"));
        QSet<qint64> rows;
        QHash<qint64, bool> liveDebug;
        for (const QJsonValue &e : env.get(QStringLiteral("analytics/%1/live").arg(trail))[QLatin1String("events")].toArray())
            if (e.toObject().contains(QStringLiteral("install_row"))) {
                const qint64 row = e[QLatin1String("install_row")].toInteger();
                rows.insert(row);
                QVERIFY2(!liveDebug.contains(row) || liveDebug.value(row) == e[QLatin1String("debug")].toBool(), qPrintable(QString::number(row)));
                liveDebug.insert(row, e[QLatin1String("debug")].toBool());
            }
        // And rows of the list, with the sessions each counts: the first page and those that paid.
        QHash<qint64, int> rowSessions;
        QHash<qint64, bool> rowDebug;
        const QJsonArray listed = env.allInstalls(trail);
        for (qsizetype i = 0; i < listed.size(); ++i) {
            const QJsonObject r = listed[i].toObject();
            const qint64 id = r[QLatin1String("id")].toInteger();
            rowSessions.insert(id, r[QLatin1String("sessions")].toInt());
            rowDebug.insert(id, r[QLatin1String("debug")].toBool());
            if (i < 40 || (r[QLatin1String("furthest")][QLatin1String("kind")].toString() == QLatin1String("paid")
                           && QDateTime::fromString(r[QLatin1String("first_seen_at")].toString(), Qt::ISODate).date() > env.today().addDays(-20)))
                rows.insert(id);
        }
        int purchases = 0;
        for (const qint64 row : rows) {
            const QString path = QStringLiteral("analytics/%1/installs/%2").arg(trail).arg(row);
            QJsonObject page = env.get(path);
            const QJsonObject header = page[QLatin1String("header")].toObject();
            // The sessions of every page, newest first; a session a page boundary cut is joined
            // again (its newer part does not open the app, its older part does not end in the
            // background, and no more than the gap lies between them).
            struct Listed {
                QDateTime started, ended;
                QString oldest, newest;  // its first and last event
            };
            QList<Listed> listedSessions;
            bool purchase = false;
            const bool wholeHistory = !page[QLatin1String("retention_note")].toObject().contains(QStringLiteral("history_starts_at"));
            const qint64 gap = page[QLatin1String("session_gap_minutes")].toInteger() * 60;
            // Every page, however many (a cursor that never ends stops the walk and fails it).
            bool allPages = false;
            for (int n = 0; n < 5000 && !allPages; ++n) {
                const QJsonArray sessions = page[QLatin1String("sessions")].toArray();
                for (qsizetype i = 0; i < sessions.size(); ++i) {
                    const QJsonArray events = sessions[i][QLatin1String("events")].toArray();
                    Listed l{QDateTime::fromString(sessions[i][QLatin1String("started_at")].toString(), Qt::ISODate),
                             QDateTime::fromString(sessions[i][QLatin1String("ended_at")].toString(), Qt::ISODate),
                             events.last()[QLatin1String("name")].toString(), events.first()[QLatin1String("name")].toString()};
                    for (const QJsonValue &e : events)
                        purchase |= e[QLatin1String("name")].toString() == QLatin1String("purchase");
                    if (i == 0 && !listedSessions.isEmpty()) {
                        Listed &newer = listedSessions.last();
                        const qint64 between = l.ended.secsTo(newer.started);
                        if (between >= 0 && between <= gap && newer.oldest != QLatin1String("app_open") && l.newest != QLatin1String("app_background")) {
                            newer.started = l.started;
                            newer.oldest = l.oldest;
                            continue;
                        }
                    }
                    listedSessions.append(l);
                }
                allPages = !page.contains(QStringLiteral("next_before"));
                if (!allPages)
                    page = env.get(path + QStringLiteral("?before=") + page[QLatin1String("next_before")].toString());
            }
            QVERIFY2(allPages, qPrintable(path));
            double listed = 0;
            for (const Listed &l : listedSessions)
                listed += double(l.started.secsTo(l.ended));
            QCOMPARE(header[QLatin1String("active_seconds")].toDouble(), listed);
            for (const Listed &l : listedSessions)
                QVERIFY2(l.oldest == QLatin1String("app_open"),
                         qPrintable(QStringLiteral("%1: a session from %2 starts with %3").arg(row).arg(l.started.toString(Qt::ISODate), l.oldest)));
            if (wholeHistory)
                QCOMPARE(header[QLatin1String("sessions")].toInt(), int(listedSessions.size()));
            if (rowSessions.contains(row))
                QCOMPARE(header[QLatin1String("sessions")].toInt(), rowSessions.value(row));
            if (liveDebug.contains(row))
                QCOMPARE(liveDebug.value(row), header[QLatin1String("debug")].toBool());
            if (rowDebug.contains(row))
                QCOMPARE(rowDebug.value(row), header[QLatin1String("debug")].toBool());
            QStringList stages;
            for (const QJsonValue &s : header[QLatin1String("stages")].toArray())
                stages << s[QLatin1String("kind")].toString();
            if (purchase) {
                ++purchases;
                QVERIFY2(header[QLatin1String("revenue")][QLatin1String("usd_cents")].toDouble() > 0, qPrintable(QString::number(row)));
                QVERIFY2(stages.contains(QStringLiteral("paid")), qPrintable(stages.join(QLatin1Char(','))));
            }
        }
        QVERIFY(purchases > 0);
    }

    // Installs come from the store of the tracked app alone: an App Store app from iPhones and
    // iPads, a Mac App Store app from Macs, a Google Play app from Android.
    void installsComeFromTheAppsStore_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QStringList>("platforms");
        QTest::newRow("App Store") << "Trailhead" << QStringList{"ios"};
        QTest::newRow("Google Play") << "Tidepool" << QStringList{"android"};
        QTest::newRow("Mac App Store") << "Nightjar" << QStringList{"mac"};
    }
    void installsComeFromTheAppsStore()
    {
        QFETCH(QString, app);
        QFETCH(QStringList, platforms);
        AnalyticsFiguresEnv env;
        const qint64 inbox = env.inboxNamed(app);
        const QString period = QStringLiteral("from=2024-01-01&to=2024-03-10");
        const QJsonArray options = env.get(QStringLiteral("analytics/%1/options?%2").arg(inbox).arg(period))[QLatin1String("filters")][QLatin1String("platforms")].toArray();
        QVERIFY(!options.isEmpty());
        QCOMPARE(options.first()[QLatin1String("value")].toString(), platforms.first());
        for (const QJsonValue &o : options)
            QVERIFY2(platforms.contains(o[QLatin1String("value")].toString()), qPrintable(o[QLatin1String("value")].toString()));
        for (const QJsonValue &r : env.get(QStringLiteral("analytics/%1/installs").arg(inbox))[QLatin1String("installs")].toArray())
            QVERIFY(platforms.contains(r[QLatin1String("platform")].toString()));
    }

    // An app whose collection ended receives nothing after it: paused, analytics stopped for it, or
    // turned off (with its data kept). Not in its header, on the home, in its live feed or its
    // events; it did receive events on the day it ended.
    void anAppReceivesNothingAfterItsCollectionEnded_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QDate>("lastDay");
        QTest::addColumn<bool>("answers");  // its reports answer (an app turned off answers 409)
        QTest::newRow("paused") << "Ledger Lite" << QDate(2024, 3, 4) << true;
        QTest::newRow("stopped") << "Nightjar" << QDate(2024, 2, 19) << true;
        QTest::newRow("off") << "Lantern" << QDate(2024, 2, 9) << false;
    }
    void anAppReceivesNothingAfterItsCollectionEnded()
    {
        QFETCH(QString, app);
        QFETCH(QDate, lastDay);
        QFETCH(bool, answers);
        AnalyticsFiguresEnv env;
        const qint64 inbox = env.inboxNamed(app);
        const QJsonObject header = env.get(QStringLiteral("analytics/%1/header").arg(inbox))[QLatin1String("app")].toObject();
        const QDateTime endedAt(lastDay, QTime(23, 59, 59), Qt::UTC);
        const QDateTime last = QDateTime::fromString(header[QLatin1String("last_received_at")].toString(), Qt::ISODate);
        QVERIFY2(last.isValid() && last <= endedAt && last > endedAt.addDays(-1), qPrintable(last.toString(Qt::ISODate)));
        for (const QJsonValue &a : env.get(QStringLiteral("analytics/apps"))[QLatin1String("apps")].toArray())
            if (a[QLatin1String("id")].toInteger() == inbox)
                QCOMPARE(a[QLatin1String("last_received_at")].toString(), header[QLatin1String("last_received_at")].toString());
        if (!answers) {
            QCOMPARE(env.call("GET", QStringLiteral("analytics/%1/live").arg(inbox)).status, 409);
            return;
        }
        const QJsonObject live = env.get(QStringLiteral("analytics/%1/live").arg(inbox));
        QVERIFY(QDateTime::fromString(live[QLatin1String("last_received_at")].toString(), Qt::ISODate) <= endedAt);
        for (const QJsonValue &e : live[QLatin1String("events")].toArray())
            QVERIFY(QDateTime::fromString(e[QLatin1String("at")].toString(), Qt::ISODate) <= endedAt);
        const QString after = QStringLiteral("from=%1&to=2024-03-10").arg(lastDay.addDays(1).toString(Qt::ISODate));
        QVERIFY(env.get(QStringLiteral("analytics/%1/events?%2").arg(inbox).arg(after))[QLatin1String("events")].toArray().isEmpty());
        const QString before = QStringLiteral("from=%1&to=%2").arg(lastDay.addDays(-8).toString(Qt::ISODate), lastDay.toString(Qt::ISODate));
        QVERIFY(!env.get(QStringLiteral("analytics/%1/events?%2").arg(inbox).arg(before))[QLatin1String("events")].toArray().isEmpty());
    }

    // An app that sells shows what its payers paid: every demo app with payers in the period has
    // their revenue, and its revenue sources add up to its payers and their revenue (its own
    // in-app events when no provider is connected).
    void anAppThatSellsShowsItsRevenue()
    {
        AnalyticsFiguresEnv env;
        int selling = 0;
        for (const char *name : {"Trailhead", "Tidepool", "Ledger Lite", "Nightjar", "Sprout", "Quiet Hours"}) {
            const qint64 inbox = env.inboxNamed(QString::fromLatin1(name));
            const QJsonObject paywall = env.get(QStringLiteral("analytics/%1/paywall?from=2024-01-01&to=2024-03-10").arg(inbox));
            if (paywall[QLatin1String("totals")][QLatin1String("paid")].toDouble() == 0)
                continue;
            ++selling;
            const QJsonObject totals = paywall[QLatin1String("totals")].toObject();
            QVERIFY2(totals[QLatin1String("revenue_usd_cents")].toDouble() > 0, name);
            QCOMPARE(analyticsFiguresPick(paywall, QStringLiteral("revenue_sources.[*].count")), totals[QLatin1String("paid")].toDouble());
            QCOMPARE(analyticsFiguresPick(paywall, QStringLiteral("revenue_sources.[*].revenue_usd_cents")), totals[QLatin1String("revenue_usd_cents")].toDouble());
        }
        QVERIFY(selling >= 4);
    }
};

QTEST_MAIN(TestAnalyticsFigures)
#include "tst_analytics_figures.moc"
