// The stand-in's analytics reports as the wire sees them: a period beyond the simulated history
// refused on every report route, a past day that reads the same as today moves, erased installs
// gone from every report, the header's last event, suggestions that pin into working cards, the
// states of alert rules, the props of a past period, and figures that agree with the ones beside
// them.
#include "core/Api.h"
#include "routes/AnalyticsEvents.h"
#include "routes/AnalyticsStore.h"
#include "routes/Auth.h"
#include "support/AnalyticsServerEnv.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <mutex>

namespace {

using AnalyticsRoutesAnswer = testsupport::AnalyticsServerAnswer;
using AnalyticsRoutesEnv = testsupport::AnalyticsServerEnv;

// The report routes and what each needs besides a period.
const char *const kAnalyticsRoutesReports[] = {
    "events",       "events/adoption", "events/prop-trend?event=share_trail&prop=target",
    "activity",     "funnel",          "compare?dimension=variant",
    "custom-funnel?steps%5B0%5D%5Bevent%5D=app_open&steps%5B1%5D%5Bevent%5D=purchase",
    "funnel-options?events%5B0%5D=purchase",
    "retention",    "paywall",         "paths?event=onboarding_start",
    "options"};

// Scans the steps in order and returns the first whose id matches. With no match it returns an
// empty object, whose members read as 0, so a caller comparing counts gets a mismatch against any
// cohort that isn't empty instead of a crash.
QJsonObject analyticsRoutesStep(const QJsonArray &steps, const QString &id)
{
    for (const QJsonValue &s : steps)
        if (s[QLatin1String("id")].toString() == id)
            return s.toObject();
    return {};
}

} // namespace

// Qt Test runs each private slot as a test and pairs it with the slot of the same name ending in
// _data, which supplies its rows. Most tests build their own server because they change settings
// or data; the period test changes nothing, so its rows share one through m_rangeEnv.
class TestAnalyticsRoutes : public QObject {
    Q_OBJECT
    std::unique_ptr<AnalyticsRoutesEnv> m_rangeEnv;

private slots:
    // Qt Test calls this once after the last test. Resetting here ends the shared server within
    // the run, and it does nothing when the period test was never selected and the pointer is
    // still null.
    void cleanupTestCase() { m_rangeEnv.reset(); }

    // Crosses the twelve report routes with six periods, which gives 72 rows. A new route added to
    // the array above gets the same six checks without any change here.
    void periodsStayWithinTheHistory_data()
    {
        // The column types must match the QFETCH types in the test below. A const char * streamed
        // into a row is stored as a QString, which is why plain literals fit these text columns.
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("field");
        // The history holds the 400 days from 2023-02-05 to today.
        for (const char *report : kAnalyticsRoutesReports) {
            // Returns the row by reference so that the caller can go on streaming values into it.
            // Both texts go through one two-argument arg() call, which replaces in a single pass;
            // chained calls would take the percent escapes of a report such as
            // custom-funnel?steps%5B0%5D for placeholders.
            const auto row = [&](const char *what) -> QTestData & { return QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(report), QLatin1String(what)))); };
            // Both ends lie outside the history here, but the row asks only for an error on the
            // start.
            row("the whole calendar") << report << "0001-01-01" << "9999-12-31" << 422 << "from";
            // One day before the first day held, while the end is valid, so the start alone can
            // cause the refusal.
            row("a day before the history") << report << "2023-02-04" << "2024-03-10" << 422 << "from";
            // Today is 2024-03-10, so 2024-03-12 is the first day past tomorrow. The start is
            // valid, and the error has to name the end.
            row("beyond tomorrow") << report << "2024-03-01" << "2024-03-12" << 422 << "to";
            // Each day by itself lies inside the history, so the refusal can come only from their
            // order, and it is reported on the end.
            row("ending before it starts") << report << "2024-03-05" << "2024-03-01" << 422 << "to";
            // 2024 is a leap year with a 29th of February but no 30th. The text has the right
            // shape for a date, so a check of the pattern alone would let it through.
            row("not a day") << report << "2024-02-30" << "2024-03-10" << 422 << "from";
            // Both ends count: 2023-02-05 to 2024-02-05 is 365 days, 34 more reach 2024-03-10, and
            // the first day itself makes 400. The field stays empty because the test reads it only
            // for a 422.
            row("the whole history") << report << "2023-02-05" << "2024-03-10" << 200 << "";
        }
    }
    // Runs once per row: asks one report for one period, checks the status and, for a refusal,
    // that the named field carries a list of errors beside a general message. The header request
    // at the end shows that the row left the server working.
    void periodsStayWithinTheHistory()
    {
        QFETCH(QString, report);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, status);
        QFETCH(QString, field);
        // The slot runs again for each row on the same test object, so the server made by the
        // first row is still there for the rest. Making it here rather than in initTestCase spares
        // runs that skip this test.
        if (!m_rangeEnv)
            m_rangeEnv = std::make_unique<AnalyticsRoutesEnv>();  // one server for every row
        AnalyticsRoutesEnv *env = m_rangeEnv.get();
        // An app two days old: the whole history costs little where it is answered.
        const qint64 sprout = env->inboxNamed(QStringLiteral("Sprout"));
        // Some reports already carry a query, so the period is joined with & after an existing ?
        // and with ? otherwise: compare?dimension=variant&from=… but events?from=…. The four texts
        // are filled in by one call, so the escapes inside a report aren't replaced as
        // placeholders.
        const QString path = QStringLiteral("analytics/%1/%2%3from=%4&to=%5")
                                 .arg(sprout)
                                 .arg(report, report.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?"), from, to);
        const AnalyticsRoutesAnswer a = env->call("GET", path);
        QCOMPARE(a.status, status);
        if (status == 422) {
            // Indexing a member that is missing gives an undefined value, so this fails cleanly
            // both when there are no errors and when they are filed under another field.
            QVERIFY(a.json[QLatin1String("errors")][field].isArray());
            QVERIFY(!a.json[QLatin1String("message")].toString().isEmpty());
        }
        // The server still answers.
        QCOMPARE(env->call("GET", QStringLiteral("analytics/%1/header").arg(sprout)).status, 200);
    }

    // Reads three reports for one fixed past period, moves the simulated today forward twice and
    // reads them again. Figures derived from the distance to today, rather than from the day
    // itself, would change between the readings.
    void aPastDayReadsTheSameAsTodayMoves()
    {
        AnalyticsRoutesEnv env;
        const qint64 trail = env.inboxNamed(QStringLiteral("Trailhead"));
        // Longer than the longest time between two releases: two versions to compare.
        const QString period = QStringLiteral("from=2023-12-20&to=2024-02-05");
        // Collects the parts to compare in one tuple: the events, the cohort of side a in the
        // version comparison, and the filter options. Each call asks the server afresh, so the
        // same lambda serves before and after today moves.
        const auto read = [&] {
            return std::make_tuple(env.get(QStringLiteral("analytics/%1/events?%2").arg(trail).arg(period))[QLatin1String("events")],
                                   env.get(QStringLiteral("analytics/%1/compare?dimension=version&%2").arg(trail).arg(period))[QLatin1String("report")]
                                                                                                                                 [QLatin1String("a")][QLatin1String("cohort")],
                                   env.get(QStringLiteral("analytics/%1/options?%2").arg(trail).arg(period))[QLatin1String("filters")]);
        };
        // This reading is the reference. The two checks after it make sure that it holds
        // something, because two empty answers would also be equal.
        const auto before = read();
        QVERIFY(!std::get<0>(before).toArray().isEmpty());
        QVERIFY(std::get<1>(before)[QLatin1String("installs")].toInt() > 0);
        // The two dates lie 15 and 112 days after the starting today of 2024-03-10, a short and a
        // long move. Both are compared with the first reading, so a slow drift can't hide between
        // steps.
        for (const char *later : {"2024-03-25", "2024-06-30"}) {
            env.setting(QStringLiteral("analytics.today"), QString::fromLatin1(later));
            const auto after = read();
            QCOMPARE(std::get<0>(after), std::get<0>(before));  // every event's daily counts
            QCOMPARE(std::get<1>(after), std::get<1>(before));  // the installs of a version
            QCOMPARE(std::get<2>(after), std::get<2>(before));  // versions, platforms, countries
        }
    }

    // The installs list and an install's timeline page by a cursor of the last row's key: while
    // live events arrive between two pages and move rows up the list, the pages list no row
    // twice and skip none of the rows that stayed where they were; a cursor that is not one of
    // the list's is refused with a message.
    void pagesHoldEveryRowOnceWhileRowsMove_data()
    {
        // The apps differ in how their ids look. A double can't hold every whole number above 2^53
        // (9007199254740992), so two neighbouring ids there could merge into one; that is why the
        // test reads ids with toInteger() and never as doubles.
        QTest::addColumn<QString>("app");
        QTest::newRow("Sprout") << "Sprout";
        QTest::newRow("Trailhead") << "Trailhead";
        QTest::newRow("Tidepool, ids past 2^53") << "Tidepool";
    }
    // Takes a snapshot and the first page at 12:05, moves the clock to 12:25, then follows the
    // cursors from the old first page. Counting how often each id was listed shows repeats, and
    // comparing two snapshots tells which rows stayed in place and so must not be missing.
    void pagesHoldEveryRowOnceWhileRowsMove()
    {
        QFETCH(QString, app);
        AnalyticsRoutesEnv env;
        const qint64 inbox = env.inboxNamed(app);
        const QString list = QStringLiteral("analytics/%1/installs").arg(inbox);
        const QString day = env.today().toString(Qt::ISODate);
        // The rows of the list as it stands (its first 400 or so), by id, with when each was last
        // seen.
        const auto rowsNow = [&] {
            // Follows next_before from the first page until an answer has no cursor or more than
            // 400 ids are held. The limit is tested after a page is added, so the result can
            // exceed 400 by part of a page.
            QHash<qint64, QString> seen;
            for (QJsonObject page = env.get(list);;) {
                for (const QJsonValue &r : page[QLatin1String("installs")].toArray())
                    seen.insert(r[QLatin1String("id")].toInteger(), r[QLatin1String("last_seen_at")].toString());
                if (!page[QLatin1String("next_before")].isString() || seen.size() > 400)
                    return seen;
                page = env.get(list + QStringLiteral("?before=") + page[QLatin1String("next_before")].toString());
            }
        };
        // The list, and its first page, as shown before the rows move.
        env.setting(QStringLiteral("clock.now"), day + QStringLiteral("T12:05:00Z"));
        // Taken at the same clock setting as the first page below, so the two describe the same
        // state of the list.
        const QHash<qint64, QString> lastSeenAt = rowsNow();
        const QJsonObject first = env.get(list);
        // Without a second page the rest of the test would have nothing to follow.
        QVERIFY(first[QLatin1String("next_before")].isString());
        // Twenty minutes of live events later, the next pages.
        env.setting(QStringLiteral("clock.now"), day + QStringLiteral("T12:25:00Z"));
        // Counts how often each id appears over the pages, starting with the page read before the
        // clock moved. A value above 1 means that the row was listed twice.
        QHash<qint64, int> listed;
        for (const QJsonValue &r : first[QLatin1String("installs")].toArray())
            ++listed[r[QLatin1String("id")].toInteger()];
        // The times are compared as text further down, which follows time order as long as they
        // share one ISO format.
        const QString lastOfFirst = first[QLatin1String("installs")].toArray().last()[QLatin1String("last_seen_at")].toString();
        // The first cursor comes from the page read at 12:05 while the answers come from 12:25,
        // which is the situation under test. The loop stops at the same limit of about 400 rows as
        // the snapshots.
        for (QJsonObject page = first; page[QLatin1String("next_before")].isString() && listed.size() <= 400;) {
            page = env.get(list + QStringLiteral("?before=") + page[QLatin1String("next_before")].toString());
            for (const QJsonValue &r : page[QLatin1String("installs")].toArray())
                ++listed[r[QLatin1String("id")].toInteger()];
        }
        QStringList repeated, skipped;
        for (auto it = listed.constBegin(); it != listed.constEnd(); ++it)
            if (*it > 1)
                repeated << QString::number(it.key());
        // A row below the first page's last one that was seen no later since is on a later page.
        const QHash<qint64, QString> seenNow = rowsNow();
        // Counts the rows whose last sighting differs between the snapshots. The check at the end
        // needs at least one, since a list in which nothing moved would pass without testing the
        // cursor.
        int moved = 0;
        for (auto it = lastSeenAt.constBegin(); it != lastSeenAt.constEnd(); ++it) {
            // A row that is absent from the second snapshot yields an empty text here and so
            // counts as moved. A row seen at 11:50 in both snapshots stayed; one seen at 11:50 and
            // then at 12:10 moved.
            const bool stayed = seenNow.value(it.key()) == *it;
            moved += !stayed;
            // The comparison is strict, so a row with the same time as the first page's last one
            // isn't judged, as a tie doesn't tell on which side of the cursor it fell. The last
            // condition keeps out a row whose time is empty merely because it is missing.
            if (stayed && *it < lastOfFirst && !listed.contains(it.key()) && seenNow.contains(it.key()))
                skipped << QString::number(it.key());
        }
        // The messages name at most ten ids, enough to look into a failure without flooding the
        // log.
        QVERIFY2(repeated.isEmpty(), qPrintable(QStringLiteral("%1 rows listed twice: %2").arg(repeated.size()).arg(repeated.mid(0, 10).join(u' '))));
        QVERIFY2(skipped.isEmpty(), qPrintable(QStringLiteral("%1 rows skipped: %2").arg(skipped.size()).arg(skipped.mid(0, 10).join(u' '))));
        QVERIFY2(moved > 0, "no row moved up between the pages");

        // An install's timeline, page by page: every event once.
        const qint64 busiest = first[QLatin1String("installs")].toArray().first()[QLatin1String("id")].toInteger();
        // Uses the first install of the first page, the one seen most recently.
        const QString timeline = QStringLiteral("analytics/%1/installs/%2").arg(inbox).arg(busiest);
        QSet<qint64> events;
        // pages grows only after a further page was fetched, because the break below leaves the
        // loop before the increment. The final check of pages > 0 therefore demands at least two
        // pages. The bound of 200 ends the loop if the cursors never run out.
        int pages = 0, twice = 0;
        for (QJsonObject page = env.get(timeline); pages < 200; ++pages) {
            // Events are nested in sessions, so both levels are walked. An id already in the set
            // adds 1 to twice; a new one is inserted by the comma expression, which then adds 0.
            for (const QJsonValue &session : page[QLatin1String("sessions")].toArray())
                for (const QJsonValue &e : session[QLatin1String("events")].toArray())
                    twice += events.contains(e[QLatin1String("id")].toInteger()) ? 1 : (events.insert(e[QLatin1String("id")].toInteger()), 0);
            if (!page[QLatin1String("next_before")].isString())
                break;
            page = env.get(timeline + QStringLiteral("?before=") + page[QLatin1String("next_before")].toString());
        }
        QCOMPARE(twice, 0);
        QVERIFY(pages > 0);

        // A cursor that is not one of the list's.
        for (const QString &cursor : {QStringLiteral("NDA6MQ"), QStringLiteral("%25%25"), QStringLiteral("MTIzLzQ1Ng%3D%3D%0A")}) {
            // Tries each cursor on the list and on the timeline, since both page by cursor: three
            // cursors on two routes make six requests.
            for (const QString &path : {list, timeline}) {
                const AnalyticsRoutesAnswer refused = env.call("GET", path + QStringLiteral("?before=") + cursor);
                QVERIFY2(refused.status == 422, qPrintable(path + u' ' + cursor + u' ' + QString::number(refused.status)));
                QVERIFY(!refused.json[QLatin1String("message")].toString().isEmpty());
                QVERIFY(refused.json[QLatin1String("errors")][QLatin1String("before")].isArray());
            }
        }
    }

    // Picks one install, notes five figures for the day it was first seen, erases it and expects
    // each figure to be exactly one lower. A single day keeps the figures small and makes sure
    // that the install is part of them.
    void erasedInstallsLeaveEveryReport()
    {
        AnalyticsRoutesEnv env;
        const qint64 trail = env.inboxNamed(QStringLiteral("Trailhead"));
        // Takes the sixth row of the first page. The row id found here addresses the install's
        // page, while the install_id in that page's header is what the deletion asks for.
        const QJsonObject row = env.get(QStringLiteral("analytics/%1/installs").arg(trail))[QLatin1String("installs")][5].toObject();
        const QString rowId = QString::number(row[QLatin1String("id")].toInteger());
        const QJsonObject header = env.get(QStringLiteral("analytics/%1/installs/%2").arg(trail).arg(rowId))[QLatin1String("header")].toObject();
        const QString installId = header[QLatin1String("install_id")].toString();
        // The first ten characters of an ISO time are its date: 2024-03-02T08:15:00Z becomes
        // 2024-03-02.
        const QString day = header[QLatin1String("first_seen_at")].toString().left(10);
        const QString version = header[QLatin1String("app_version")].toString();
        const QString variant = header[QLatin1String("variants")][0][QLatin1String("variant")].toString();
        QVERIFY(!installId.isEmpty() && !day.isEmpty());
        // The single argument replaces both places, so the period starts and ends on the same day.
        const QString period = QStringLiteral("from=%1&to=%1").arg(day);

        // What the reports of the install's day count.
        const auto figures = [&] {
            // The order of the list is fixed: funnel cohort, compared variant, version option,
            // retention cohorts, paywall total. The failure message below names a figure by its
            // index, so index 2 is the version option.
            QList<double> out;
            out << env.get(QStringLiteral("analytics/%1/funnel?%2").arg(trail).arg(period))[QLatin1String("cohort")][QLatin1String("installs")].toDouble();
            const QJsonObject compare = env.get(QStringLiteral("analytics/%1/compare?dimension=variant&%2").arg(trail).arg(period))[QLatin1String("report")].toObject();
            // The install's variant may stand on either side of the comparison, so both are looked
            // at and only the matching one is added.
            double ofVariant = 0;
            for (const char *side : {"a", "b"})
                if (compare[QLatin1String(side)][QLatin1String("value")].toString() == variant)
                    ofVariant += compare[QLatin1String(side)][QLatin1String("cohort")][QLatin1String("installs")].toDouble();
            out << ofVariant;
            double ofVersion = 0;
            for (const QJsonValue &v : env.get(QStringLiteral("analytics/%1/options?%2").arg(trail).arg(period))[QLatin1String("filters")][QLatin1String("versions")].toArray())
                if (v[QLatin1String("value")].toString() == version)
                    ofVersion = v[QLatin1String("installs")].toDouble();
            out << ofVersion;
            // Adds up the cohorts, so the result doesn't depend on how the day is divided among
            // them.
            double retained = 0;
            for (const QJsonValue &c : env.get(QStringLiteral("analytics/%1/retention?%2").arg(trail).arg(period))[QLatin1String("cohorts")].toArray())
                retained += c[QLatin1String("installs")].toDouble();
            out << retained;
            out << env.get(QStringLiteral("analytics/%1/paywall?%2").arg(trail).arg(period))[QLatin1String("totals")][QLatin1String("installs")].toDouble();
            return out;
        };
        const QList<double> before = figures();
        // Sends the id in upper case, so the request succeeds and the figures fall only if the
        // letter case of the id doesn't matter.
        QCOMPARE(env.call("DELETE", QStringLiteral("analytics/%1/users").arg(trail), QJsonObject{{"kind", "install"}, {"value", installId.toUpper()}}).status, 200);
        const QList<double> after = figures();
        QCOMPARE(after.size(), before.size());
        // A figure that never counted the install would stay the same and fail here too: 12 must
        // become 11, and neither 12 nor 10 will do.
        for (qsizetype i = 0; i < before.size(); ++i)
            QVERIFY2(after[i] == before[i] - 1, qPrintable(QStringLiteral("figure %1: %2 then %3").arg(i).arg(before[i]).arg(after[i])));

        // Its own page is gone, and so is its row.
        QCOMPARE(env.call("GET", QStringLiteral("analytics/%1/installs/%2").arg(trail).arg(rowId)).status, 404);
        // Other installs may share the first eight characters, so the search may still return
        // rows; the erased row just must not be among them.
        for (const QJsonValue &r : env.get(QStringLiteral("analytics/%1/installs?q=%2").arg(trail).arg(installId.left(8)))[QLatin1String("installs")].toArray())
            QVERIFY(QString::number(r[QLatin1String("id")].toInteger()) != rowId);
    }

    // Checks the time of the last event in three places: the app's header, its entry on the home,
    // and that entry's summary. They are compared as text, so they must agree in format as well as
    // in instant.
    void theLastEventIsTheHistorysLast()
    {
        AnalyticsRoutesEnv env;
        // Nightjar's analytics was stopped 20 days ago: its last event came that day.
        const qint64 nightjar = env.inboxNamed(QStringLiteral("Nightjar"));
        const QJsonObject header = env.get(QStringLiteral("analytics/%1/header").arg(nightjar))[QLatin1String("app")].toObject();
        const QDateTime last = QDateTime::fromString(header[QLatin1String("last_received_at")].toString(), Qt::ISODate);
        QVERIFY(last.isValid());
        // Twenty days before 2024-03-10: ten days back is 2024-02-29, and ten more is the 19th.
        QCOMPARE(last.date(), QDate(2024, 2, 19));
        // The home shows the same instant.
        for (const QJsonValue &app : env.get(QStringLiteral("analytics/apps"))[QLatin1String("apps")].toArray())
            if (app[QLatin1String("id")].toInteger() == nightjar) {
                QCOMPARE(app[QLatin1String("last_received_at")].toString(), header[QLatin1String("last_received_at")].toString());
                QCOMPARE(app[QLatin1String("summary")][QLatin1String("last_received_at")].toString(), header[QLatin1String("last_received_at")].toString());
            }
        // An app without events has none.
        const qint64 quiet = env.inboxNamed(QStringLiteral("Quiet Hours"));
        // The member has to be left out altogether, so a null or an empty text would fail.
        QVERIFY(!env.get(QStringLiteral("analytics/%1/header").arg(quiet))[QLatin1String("app")].toObject().contains(QStringLiteral("last_received_at")));
    }

    // Saves each suggestion just as it was offered, pinned, and opens its card. This shows that a
    // suggestion's kind, name and definition are enough to make a view that can be drawn.
    void suggestionsWhileNothingIsPinned()
    {
        AnalyticsRoutesEnv env;
        const qint64 tide = env.inboxNamed(QStringLiteral("Tidepool"));
        const QString views = QStringLiteral("analytics/%1/views").arg(tide);
        // Read once before anything is pinned. The loop works on this copy because the server
        // stops offering suggestions after the first pass.
        const QJsonArray suggestions = env.get(views)[QLatin1String("suggestions")].toArray();
        QCOMPARE(suggestions.size(), 3);
        bool first = true;
        for (const QJsonValue &suggestion : suggestions) {
            const QJsonObject s = suggestion.toObject();
            QJsonObject body{{"kind", s[QLatin1String("kind")]}, {"name", s[QLatin1String("name")]}, {"definition", s[QLatin1String("definition")]}, {"pinned", true}};
            const AnalyticsRoutesAnswer saved = env.call("POST", views, body);
            QCOMPARE(saved.status, 201);
            const qint64 id = saved.json[QLatin1String("view")][QLatin1String("id")].toInteger();
            const QJsonObject card = env.get(QStringLiteral("analytics/%1/views/%2/card").arg(tide).arg(id));
            QVERIFY2(card[QLatin1String("status")].toString() == QLatin1String("ok"), qPrintable(s[QLatin1String("name")].toString()));
            if (s[QLatin1String("kind")].toString() == QLatin1String("funnel")) {
                // Steps as a custom funnel keeps them: objects with their event, and a window.
                const QJsonObject definition = s[QLatin1String("definition")].toObject();
                QVERIFY(definition[QLatin1String("window")].isString());
                // Lists the events asked for and the step keys answered. Comparing the lists
                // checks the order as well as the content, since the same steps in another order
                // would be a different funnel.
                QStringList asked, answered;
                for (const QJsonValue &step : definition[QLatin1String("steps")].toArray())
                    asked << step[QLatin1String("event")].toString();
                for (const QJsonValue &step : card[QLatin1String("report")][QLatin1String("steps")].toArray())
                    answered << step[QLatin1String("key")].toString();
                QCOMPARE(answered, asked);
                QVERIFY(card[QLatin1String("report")][QLatin1String("cohort")][QLatin1String("installs")].toInt() > 0);
            }
            if (first) {
                // Once something is pinned, nothing more is suggested.
                QVERIFY(env.get(views)[QLatin1String("suggestions")].toArray().isEmpty());
                first = false;
            }
        }
    }

    // Suggestions follow what is pinned, not what is saved: an app whose saved views are all
    // unpinned still gets them; pinning one ends them, unpinning it again brings them back. A
    // suggestion of a report already saved is not offered (saving it again is refused).
    void suggestionsWhileSavedViewsAreUnpinned()
    {
        AnalyticsRoutesEnv env;
        const qint64 tide = env.inboxNamed(QStringLiteral("Tidepool"));
        const QString views = QStringLiteral("analytics/%1/views").arg(tide);
        // The app may have saved views already, so the test checks the growth by two rather than a
        // fixed total.
        const qsizetype before = env.get(views)[QLatin1String("views")].toArray().size();
        QList<qint64> saved;
        // The two views share their kind and empty definition and differ in name and period.
        // Neither stands in the way of the suggested return report, as the count of three
        // suggestions below confirms.
        for (const auto &[name, days] : {std::pair{"Day 7 return", 7}, std::pair{"Quarterly return", 90}}) {
            const QJsonObject body{{"kind", "retention"}, {"name", name}, {"definition", QJsonObject()}, {"period_days", days}, {"pinned", false}};
            const AnalyticsRoutesAnswer created = env.call("POST", views, body);
            QCOMPARE(created.status, 201);
            saved << created.json[QLatin1String("view")][QLatin1String("id")].toInteger();
        }
        const auto listed = [&] { return env.get(views); };
        QJsonObject answer = listed();
        QCOMPARE(answer[QLatin1String("views")].toArray().size(), before + 2);
        // Goes over the older views too, so this also confirms that nothing was pinned before the
        // test began.
        for (const QJsonValue &view : answer[QLatin1String("views")].toArray())
            QVERIFY(!view.toObject().contains(QStringLiteral("position")));
        QCOMPARE(answer[QLatin1String("suggestions")].toArray().size(), 3);

        // Pinning and unpinning use the same path: POST pins and DELETE unpins. The view itself
        // stays saved throughout.
        const QString pin = QStringLiteral("analytics/%1/views/%2/pin").arg(tide).arg(saved.last());
        QCOMPARE(env.call("POST", pin, QJsonObject()).status, 200);
        QVERIFY(listed()[QLatin1String("suggestions")].toArray().isEmpty());
        QCOMPARE(env.call("DELETE", pin, QJsonObject()).status, 200);
        QCOMPARE(listed()[QLatin1String("suggestions")].toArray().size(), 3);
        // The weekly return saved as it is suggested: no longer offered.
        const QJsonObject weekly{{"kind", "retention"}, {"name", "Weekly return"}, {"definition", QJsonObject()}, {"pinned", false}};
        // Saved unpinned, so the suggestions go on but one of the three drops out.
        QCOMPARE(env.call("POST", views, weekly).status, 201);
        const QJsonArray left = listed()[QLatin1String("suggestions")].toArray();
        QCOMPARE(left.size(), 2);
        for (const QJsonValue &s : left)
            QVERIFY(s[QLatin1String("kind")].toString() != QLatin1String("retention"));
    }

    // Each list runs from the oldest day to the newest, and the last entry is the day being
    // judged. The usual level comes from the days before it, which is why most rows hold seven
    // equal days and one final value.
    void alertStates_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<QList<double>>("days");
        QTest::addColumn<QString>("state");
        using L = QList<double>;
        // Drop by 50 % and spike by 100 % against a usual 20 a day; at least 10 a day to count.
        QTest::newRow("drop: exactly half") << "drop" << 50.0 << L{20, 20, 20, 20, 20, 20, 20, 10} << "firing";
        // 10.5 is a fall of 47.5 % from 20, just short of the 50 % asked for; the row above shows
        // that reaching the threshold exactly is enough.
        QTest::newRow("drop: just above half") << "drop" << 50.0 << L{20, 20, 20, 20, 20, 20, 20, 10.5} << "ok";
        // A usual 9 is below the minimum of 10, so even a fall to nothing raises no alert.
        QTest::newRow("drop: usual below the minimum") << "drop" << 50.0 << L{9, 9, 9, 9, 9, 9, 9, 0} << "ok";
        // With the 500 counted, the average would be 640 / 8 = 80 and 12 would be a deep drop.
        // Over the seven days before the last one it is 20, and 12 is a fall of only 40 %.
        QTest::newRow("drop: older days do not count") << "drop" << 50.0 << L{500, 20, 20, 20, 20, 20, 20, 20, 12} << "ok";
        QTest::newRow("spike: exactly double") << "spike" << 100.0 << L{20, 20, 20, 20, 20, 20, 20, 40} << "firing";
        // 39.5 is a rise of 97.5 %.
        QTest::newRow("spike: just below double") << "spike" << 100.0 << L{20, 20, 20, 20, 20, 20, 20, 39.5} << "ok";
        // A usual level of zero is under the minimum, and no percentage can be taken of it either.
        QTest::newRow("spike: from nothing") << "spike" << 100.0 << L{0, 0, 0, 0, 0, 0, 0, 40} << "ok";
        QTest::newRow("stopped: silent yesterday") << "stopped" << 0.0 << L{20, 20, 20, 20, 20, 20, 20, 0} << "firing";
        // The seven days before the last one are 20, 20 and five zeros, about 5.7 on average and
        // below the minimum. The alert must keep firing all the same, so a long silence can't wear
        // down the level it is measured against.
        QTest::newRow("stopped: silent for six days") << "stopped" << 0.0 << L{20, 20, 20, 20, 20, 20, 20, 0, 0, 0, 0, 0, 0} << "firing";
        // Counting the zeros would give 24 / 7, about 3.4; the two days with events give 12, which
        // is above the minimum.
        QTest::newRow("stopped: silent days are not the usual level") << "stopped" << 0.0 << L{12, 12, 0, 0, 0, 0, 0, 0} << "firing";
        // One event is enough to not count as stopped, however far it lies below the usual level.
        QTest::newRow("stopped: a trickle yesterday") << "stopped" << 0.0 << L{20, 20, 20, 20, 20, 20, 20, 1} << "ok";
        QTest::newRow("stopped: usual below the minimum") << "stopped" << 0.0 << L{9, 9, 9, 9, 9, 9, 9, 0} << "ok";
        QTest::newRow("stopped: silent as far back as known") << "stopped" << 0.0 << L{0, 0, 0, 0, 0, 0, 0, 0} << "ok";
        // Only three days come before the silent one, too few for a usual level, so the rule stays
        // quiet.
        QTest::newRow("too few days") << "stopped" << 0.0 << L{20, 20, 20, 0} << "ok";
    }
    void alertStates()
    {
        QFETCH(QString, kind);
        QFETCH(double, threshold);
        QFETCH(QList<double>, days);
        QFETCH(QString, state);
        // Calls the rule directly without a server. The 10 is the daily minimum that the rows are
        // built around.
        QCOMPARE(standin::analyticsAlertState(kind, threshold, 10, days), state);
    }

    // Asks for the breakdown of one event over a period that ended ten days before today. The
    // request names no prop, so the answer has to choose one itself and report the values for the
    // window that was asked for.
    void pastPeriodsKeepTheirProps()
    {
        AnalyticsRoutesEnv env;
        const qint64 trail = env.inboxNamed(QStringLiteral("Trailhead"));
        const QJsonObject breakdown =
            env.get(QStringLiteral("analytics/%1/events?from=2024-02-20&to=2024-02-29&event=share_trail").arg(trail))[QLatin1String("breakdown")].toObject();
        QVERIFY(breakdown[QLatin1String("props")].toArray().contains(QStringLiteral("target")));
        QVERIFY(!breakdown[QLatin1String("prop")].toString().isEmpty());
        QCOMPARE(breakdown[QLatin1String("report")][QLatin1String("window")][QLatin1String("to")].toString(), QStringLiteral("2024-02-29"));
        QVERIFY(!breakdown[QLatin1String("report")][QLatin1String("values")].toArray().isEmpty());
    }

    // Compares numbers that a reader sees side by side and that should therefore match: install
    // steps with cohorts, revenue sources with totals, and paywall rows with their sum. Checks
    // that values are above zero keep empty reports from passing.
    void figuresAgreeWithTheOnesBesideThem()
    {
        AnalyticsRoutesEnv env;
        const qint64 trail = env.inboxNamed(QStringLiteral("Trailhead"));
        // The compare page's install row is its cohort.
        for (const char *dimension : {"variant", "version", "platform"}) {
            const QJsonObject report = env.get(QStringLiteral("analytics/%1/compare?dimension=%2").arg(trail).arg(QLatin1String(dimension)))[QLatin1String("report")].toObject();
            for (const char *side : {"a", "b"}) {
                const QJsonObject segment = report[QLatin1String(side)].toObject();
                // A missing install step would give an empty object and so zeros, which fails
                // against a cohort that has installs.
                const QJsonObject install = analyticsRoutesStep(segment[QLatin1String("steps")].toArray(), QStringLiteral("install"));
                QCOMPARE(install[QLatin1String("count")].toDouble(), segment[QLatin1String("cohort")][QLatin1String("count")].toDouble());
                QCOMPARE(install[QLatin1String("installs")].toInt(), segment[QLatin1String("cohort")][QLatin1String("installs")].toInt());
            }
        }
        // Some installs come back a month later; the week that ends today is not over yet.
        const QJsonObject retention = env.get(QStringLiteral("analytics/%1/retention").arg(trail));
        QVERIFY(retention[QLatin1String("average")][QLatin1String("d30")][QLatin1String("rate")].toDouble() > 0.02);
        // The average alone could come from a separate calculation, so at least one cohort has to
        // show returns after 30 days as well.
        bool d30 = false;
        for (const QJsonValue &c : retention[QLatin1String("cohorts")].toArray())
            d30 |= c[QLatin1String("d30")].toDouble() > 0;
        QVERIFY(d30);
        // The cohorts run from oldest to newest. The last one ends on today and is marked partial,
        // while the one before it must already be complete, so the flag can't simply be set on
        // every row.
        const QJsonArray cohorts = retention[QLatin1String("cohorts")].toArray();
        QCOMPARE(cohorts.last()[QLatin1String("end")].toString(), QStringLiteral("2024-03-10"));
        QVERIFY(cohorts.last()[QLatin1String("partial")].toBool());
        QVERIFY(!cohorts.at(cohorts.size() - 2)[QLatin1String("partial")].toBool());
        // With no provider connected the revenue is what the app reported itself: its payers, all
        // of them, under the in-app events, and no provider.
        env.setting(QStringLiteral("analytics.paywall_variant"), QStringLiteral("none"));
        // Read after the setting above, which changes what the paywall report finds connected.
        const QJsonObject paywall = env.get(QStringLiteral("analytics/%1/paywall").arg(trail));
        const QJsonObject totals = paywall[QLatin1String("totals")].toObject();
        QVERIFY(paywall[QLatin1String("integrations")].toArray().isEmpty());
        QVERIFY(totals[QLatin1String("paid")].toDouble() > 0);
        QVERIFY(totals[QLatin1String("revenue_usd_cents")].toDouble() > 0);
        const QJsonArray sources = paywall[QLatin1String("revenue_sources")].toArray();
        QCOMPARE(sources.size(), 1);
        QCOMPARE(sources[0][QLatin1String("source")].toString(), QStringLiteral("client"));
        QCOMPARE(sources[0][QLatin1String("count")].toDouble(), totals[QLatin1String("paid")].toDouble());
        QCOMPARE(sources[0][QLatin1String("revenue_usd_cents")].toDouble(), totals[QLatin1String("revenue_usd_cents")].toDouble());
        // Adds up the rows of the single paywalls; their sum has to give the total, so no revenue
        // is lost or counted twice in the split.
        double rowsRevenue = 0;
        for (const QJsonValue &row : paywall[QLatin1String("paywalls")].toArray())
            rowsRevenue += row[QLatin1String("revenue_usd_cents")].toDouble();
        QCOMPARE(rowsRevenue, totals[QLatin1String("revenue_usd_cents")].toDouble());
        // The home's paid column has a rate for an app with installs old enough.
        for (const QJsonValue &app : env.get(QStringLiteral("analytics/apps"))[QLatin1String("apps")].toArray()) {
            if (app[QLatin1String("id")].toInteger() != trail)
                continue;
            const QJsonObject summary = app[QLatin1String("summary")].toObject();
            // The rate needs installs that are old enough to be judged, so their number is checked
            // before the rates.
            QVERIFY(summary[QLatin1String("windows")][QLatin1String("paid")][QLatin1String("eligible")].toDouble() > 0);
            QVERIFY(summary[QLatin1String("paid_rate")].toDouble() > 0);
            QVERIFY(summary[QLatin1String("trial_rate")].toDouble() > 0);
        }
    }
};

// Creates the application object, whose event loop the network replies depend on, and runs the
// class. The moc include after it is needed because the Q_OBJECT class is defined in a source
// file.
QTEST_MAIN(TestAnalyticsRoutes)
#include "tst_analytics_routes.moc"
