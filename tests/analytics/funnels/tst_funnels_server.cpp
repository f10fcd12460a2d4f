// The funnel routes of the stand-in through the real client and the client's own records: the
// onboarding funnel's variants, comparisons with their verdicts and refusals, custom funnels with
// prop conditions, the funnel options, and changing and deleting a saved view.
#include "analytics/data/AnalyticsService.h"
#include "analytics/funnels/AnalyticsComparison.h"
#include "analytics/funnels/AnalyticsCustomFunnel.h"
#include "analytics/funnels/AnalyticsFunnelReport.h"
#include "routes/AnalyticsStore.h"
#include "routes/TrackedApps.h"

#include "support/SignedInEnv.h"

#include <QTest>

namespace {
// Turns a refusal into one HTTP number, so a test can compare it with 422 or 404 whichever way the
// client reports it. The validation and notFound kinds are mapped by hand; an error of another
// kind gives its own status.
int statusOf(const APIError &e)
{
    switch (e.kind()) {
    case APIError::Kind::validation: return 422;
    case APIError::Kind::notFound: return 404;
    default: return e.status();
    }
}

// The service talks through the client of the base class, which is built before this struct's
// members. The constructor leaves a seeded database behind, so a test can look up its inbox
// straight away.
struct Env : SignedInEnv {
    LiveAnalyticsService service{client};
    Env()
    {
        // The day is fixed before the seeding, and the tests count on it: the clamped period of a
        // custom funnel, for instance, must end on 2024-03-10.
        setSetting(QStringLiteral("analytics.today"), QStringLiteral("2024-03-10"));
        std::lock_guard guard(api().lock());
        standin::seedAnalyticsDemo(api(), userId);
    }
    // Joins the inbox to its tracked app to find the id by the app's name. The name must be one
    // the demo seeding creates, since the row is used without asking whether it was found.
    qint64 inboxNamed(const QString &name)
    {
        std::lock_guard guard(api().lock());
        return api().db().one(QStringLiteral("SELECT i.id FROM analytics_inboxes i JOIN tracked_apps t ON t.id = i.tracked_app_id WHERE t.name = ?"),
                              {name})->value(QStringLiteral("id")).toLongLong();
    }
    // Runs the call to its end and returns the decoded answer. An APIError is not caught here, so
    // use this only for requests that should succeed; refusal() is the counterpart for the others.
    template <class T>
    T get(qint64 inbox, const QString &path, AnalyticsQuery query = {})
    {
        return testsupport::run(service.get<T>(inbox, path, std::move(query)));
    }
    // The status and message of a refused GET.
    std::pair<int, QString> refusal(qint64 inbox, const QString &path, AnalyticsQuery query)
    {
        // The raw variant is used because only the status and the message matter here, not a
        // decoded type.
        try {
            (void)testsupport::run(service.getRaw(inbox, path, std::move(query)));
        } catch (const APIError &e) {
            // An error without a message gives an empty text, which then fails the caller's check
            // for the expected words.
            return {statusOf(e), e.message().value_or(QString())};
        }
        // Reached when nothing was thrown. A query accepted by mistake thus shows up in the caller
        // as 200 against 422.
        return {200, {}};
    }
};

// Returns a pointer into the caller's list, valid only as long as that list lives unchanged, or
// null when no step has the id.
const AnalyticsFunnelStep *stepWithId(const QList<AnalyticsFunnelStep> &steps, const QString &id)
{
    for (const AnalyticsFunnelStep &s : steps)
        if (s.id == id)
            return &s;
    return nullptr;
}
} // namespace

// Each test builds its own Env, so settings changed, listings altered and views deleted in one do
// not reach the next.
class TestFunnelsServer : public QObject {
    Q_OBJECT
private slots:
    void onboardingFunnelFromInstallToPaid()
    {
        Env env;
        // Both settings are off because the loop below requires every stage to be present and
        // reads the drop-off of a stage that has a previous one.
        env.setSetting(QStringLiteral("analytics.funnel.optional"), QStringLiteral("0"));
        env.setSetting(QStringLiteral("analytics.funnel.unreached"), QStringLiteral("0"));
        const qint64 inbox = env.inboxNamed(QStringLiteral("Trailhead"));
        {
            // Trailhead's page lists listing changes of its own, which its funnel marks beside
            // its releases.
            std::lock_guard guard(env.api().lock());
            // The listing variant belongs to the tracked app, not to the inbox, so the app's id is
            // read first. The surrounding braces release the lock before the request is sent.
            const qint64 app = env.api().db().one(QStringLiteral("SELECT tracked_app_id FROM analytics_inboxes WHERE id = ?"), {inbox})
                                   ->value(QStringLiteral("tracked_app_id")).toLongLong();
            standin::setListingVariant(env.api(), app, standin::ListingVariant::rich);
        }
        const auto r = env.get<AnalyticsFunnelReport>(inbox, QStringLiteral("funnel"), {{"from", "2024-01-01"}, {"to", "2024-03-09"}});
        QCOMPARE(r.filters.from, QStringLiteral("2024-01-01"));
        QVERIFY(!r.sampled);
        QCOMPARE(r.store, QStringLiteral("app_store"));
        QCOMPARE(r.steps.first().kind, AnalyticsStageKind::install);
        QCOMPARE(r.steps.last().kind, AnalyticsStageKind::paid);
        QVERIFY(r.cohort.installs > 500);
        QCOMPARE(r.steps.first().installs, r.cohort.installs);
        // Every stage holds no more installs than the stage it is measured against.
        for (const AnalyticsFunnelStep &s : r.steps) {
            QVERIFY(s.present);
            if (!s.previous)
                continue;
            // The previous stage is named by its id and need not be the row directly above, so it
            // is looked up instead of taken by index.
            const AnalyticsFunnelStep *prev = stepWithId(r.steps, *s.previous);
            // The null test comes first, so an unknown id fails with the stage's name instead of
            // being dereferenced. With 400 at the previous stage and 300 here, the drop-off has to
            // be 100.
            QVERIFY2(prev && prev->count >= s.count, qPrintable(s.id));
            QCOMPARE(*s.dropOff, prev->count - s.count);
        }
        QVERIFY(r.stepOfKind(AnalyticsStageKind::trial)->withinWindow->eligible.installs > 0);
        QCOMPARE(r.stepOfKind(AnalyticsStageKind::paid)->withinWindow->days, 30);
        // 2024 is a leap year, so 1 January to 9 March is 31 + 29 + 9 = 69 days.
        QVERIFY(r.daily.size() >= 69);
        QVERIFY(r.daily.first().completionRate);
        bool release = false, listing = false;
        // The conditional chooses which flag to set: a marker that is not a release counts as a
        // listing change. One pass shows whether both sorts occur.
        for (const AnalyticsFunnelMarker &m : r.markers)
            (m.isRelease() ? release : listing) = true;
        QVERIFY(release && listing);
    }

    void funnelVariants()
    {
        Env env;
        env.setSetting(QStringLiteral("analytics.funnel.optional"), QStringLiteral("1"));
        env.setSetting(QStringLiteral("analytics.funnel.unreached"), QStringLiteral("1"));
        const qint64 tidepool = env.inboxNamed(QStringLiteral("Tidepool"));  // Google Play, sampled at 25 %
        const auto r = env.get<AnalyticsFunnelReport>(tidepool, QStringLiteral("funnel"));
        QVERIFY(r.sampled);
        QCOMPARE(r.minRate, 0.25);
        QVERIFY(r.isGooglePlay());
        // In a sampled funnel the count is larger than the number of installs behind it; the two
        // would be equal if nothing were left out.
        QVERIFY(r.cohort.count > double(r.cohort.installs));
        const AnalyticsFunnelStep *optional = stepWithId(r.steps, QStringLiteral("choose_plan"));
        QVERIFY(optional && optional->optional && !optional->dropOff);
        const AnalyticsFunnelStep *after = stepWithId(r.steps, QStringLiteral("sign_up"));
        QCOMPARE(after->previous, QStringLiteral("pick_goal"));  // measured against the stage above the optional one
        // A stage that no install reached stays in the list, marked as not present.
        QVERIFY(!stepWithId(r.steps, QStringLiteral("rate_prompt"))->present);

        // The shape names say where the installs stand relative to the downloads: "below" means
        // fewer installs than downloads, so storeDownloads must exceed the cohort's count, and
        // "above" the reverse. The number beside each name only picks the check, with -1 for a
        // missing value, which is not the same as zero.
        const QList<std::pair<QString, int>> shapes = {{"absent", -1}, {"zero", 0}, {"below", 1}, {"above", 2}};
        for (const auto &[shape, expected] : shapes) {
            env.setSetting(QStringLiteral("analytics.funnel.store_downloads"), shape);
            const auto s = env.get<AnalyticsFunnelReport>(tidepool, QStringLiteral("funnel"));
            if (expected < 0)
                QVERIFY(!s.storeDownloads);
            else if (expected == 0)
                QCOMPARE(*s.storeDownloads, 0.0);
            else
                QVERIFY2((expected == 1) == (*s.storeDownloads > s.cohort.count), qPrintable(shape));
        }
    }

    void comparisonsAndTheirRefusals()
    {
        Env env;
        const qint64 inbox = env.inboxNamed(QStringLiteral("Trailhead"));
        const AnalyticsQuery period{{"from", "2023-12-01"}, {"to", "2024-03-09"}};
        AnalyticsQuery q = period;
        q.insert(QStringLiteral("dimension"), QStringLiteral("version"));
        const auto c = env.get<AnalyticsComparison>(inbox, QStringLiteral("compare"), q);
        QVERIFY(c.report);
        QCOMPARE(c.report->tests.size(), 3);
        // Both segments list the same number of stages, even where one of them did not send a
        // stage, so rows can be paired by index.
        QCOMPARE(c.report->a.steps.size(), c.report->b.steps.size());
        QVERIFY(c.report->a.cohort.installs != c.report->b.cohort.installs);
        // The rating prompt came with the newest release: B has it, A never sent it.
        const auto ratePromptOf = [](const AnalyticsCompareSegment &s) {
            // Returns a copy of the step; a segment without the stage gives a default-constructed
            // one.
            for (const auto &st : s.steps)
                if (st.id == QLatin1String("rate_prompt"))
                    return st;
            return AnalyticsCompareStep{};
        };
        QVERIFY(!ratePromptOf(c.report->a).present);
        QVERIFY(ratePromptOf(c.report->b).present);

        // Only the dimension changes. Neither a nor b is sent, so the server picks the two arms
        // and names them in its answer.
        q.insert(QStringLiteral("dimension"), QStringLiteral("variant"));
        const auto arms = env.get<AnalyticsComparison>(inbox, QStringLiteral("compare"), q);
        QCOMPARE(arms.experiment, QStringLiteral("paywall_copy"));
        QVERIFY(arms.a && arms.b && *arms.a != *arms.b);
        QVERIFY(arms.report->a.steps[4].optional);

        // The verdicts are given in the order of the tests, so index 1 gets "worse".
        env.setSetting(QStringLiteral("analytics.compare.verdicts"), QStringLiteral("better,worse,not_enough_data"));
        q.insert(QStringLiteral("dimension"), QStringLiteral("country"));
        q.insert(QStringLiteral("a"), QStringLiteral("us"));
        q.insert(QStringLiteral("b"), QStringLiteral("de"));
        const auto countries = env.get<AnalyticsComparison>(inbox, QStringLiteral("compare"), q);
        QCOMPARE(countries.b, QStringLiteral("de"));
        // The chosen value comes back twice, at the top of the answer and in the segment itself,
        // and both must agree with the query.
        QCOMPARE(countries.report->b.value, QStringLiteral("de"));
        QCOMPARE(countries.report->tests[1].verdict, AnalyticsCompareVerdict::worse);

        // One platform only: no report, the selection still comes back.
        AnalyticsQuery narrow{{"from", "2024-03-01"}, {"to", "2024-03-02"}, {"dimension", "platform"}, {"platform", "ios"}};
        const auto single = env.get<AnalyticsComparison>(inbox, QStringLiteral("compare"), narrow);
        QVERIFY(!single.report);
        QCOMPARE(single.dimension, AnalyticsCompareDimension::platform);

        // A dimension the server does not know is refused; it does not fall back to a default one.
        QCOMPARE(env.refusal(inbox, QStringLiteral("compare"), {{"dimension", "device"}}).first, 422);
    }

    void customFunnelsWithConditions()
    {
        Env env;
        const qint64 inbox = env.inboxNamed(QStringLiteral("Trailhead"));
        // No step has a prop condition here, so the answer is a summary and the "did" filter is
        // applied. The conditioned query further down starts from this one.
        const AnalyticsQuery plain{{"window", "7d"}, {"steps[0][event]", "app_open"}, {"steps[1][event]", "paywall_view"},
                                   {"steps[2][event]", "trial_start"}, {"did", "purchase"}};
        const auto r = env.get<AnalyticsCustomFunnelReport>(inbox, QStringLiteral("custom-funnel"), plain);
        QCOMPARE(r.mode, QStringLiteral("summary"));
        QCOMPARE(r.steps.size(), 3);
        // Seven days of 86,400 seconds.
        QCOMPARE(r.window->seconds, 604800);
        QVERIFY(r.cohort.installs > 0);
        QVERIFY(r.steps[1].installs <= r.steps[0].installs && r.steps[2].installs <= r.steps[1].installs);
        QVERIFY(r.ignoredFilters.isEmpty());

        AnalyticsQuery conditioned = plain;
        // One condition on a single step is enough to switch the whole answer to the exact mode.
        conditioned.insert(QStringLiteral("steps[2][prop]"), QStringLiteral("plan"));
        conditioned.insert(QStringLiteral("steps[2][value]"), QStringLiteral("annual"));
        const auto exact = env.get<AnalyticsCustomFunnelReport>(inbox, QStringLiteral("custom-funnel"), conditioned);
        QVERIFY(exact.isExact());
        QVERIFY(exact.clamped);
        QCOMPARE(exact.period->to, QStringLiteral("2024-03-10"));
        // The exact mode reads 14 days counting both ends: 26 to 29 February are four, 1 to 10
        // March are ten.
        QCOMPARE(exact.period->from, QStringLiteral("2024-02-26"));
        // The exact mode cannot apply this filter, and says so by naming it instead of dropping it
        // silently.
        QCOMPARE(exact.ignoredFilters, QStringList{"did"});
        QVERIFY(exact.steps[2].label.contains(QStringLiteral("plan")));

        // Each query breaks one rule: a single step, a step without an event, a condition together
        // with a 30-day window, and a window that is not offered. The text is a fragment the
        // message has to contain, so the rest of the wording is free to change.
        const QList<std::pair<AnalyticsQuery, QString>> refused = {
            {{{"window", "7d"}, {"steps[0][event]", "app_open"}}, "at least two steps"},
            {{{"window", "7d"}, {"steps[0][event]", "app_open"}, {"steps[1][event]", ""}}, "Choose an event for step 2"},
            {{{"window", "30d"}, {"steps[0][event]", "app_open"}, {"steps[1][event]", "purchase"}, {"steps[1][prop]", "plan"}, {"steps[1][value]", "annual"}},
             "up to 14 days"},
            {{{"window", "2h"}, {"steps[0][event]", "app_open"}, {"steps[1][event]", "purchase"}}, "Choose a window"},
        };
        for (const auto &[query, message] : refused) {
            const auto [status, text] = env.refusal(inbox, QStringLiteral("custom-funnel"), query);
            QCOMPARE(status, 422);
            QVERIFY2(text.contains(message), qPrintable(text));
        }
    }

    void funnelOptionsKeepEventNames()
    {
        Env env;
        const qint64 inbox = env.inboxNamed(QStringLiteral("Trailhead"));
        const auto o = env.get<AnalyticsFunnelOptions>(inbox, QStringLiteral("funnel-options"), {{"events[0]", "trial_start"}, {"events[1]", "app_open"}});
        QCOMPARE(o.windows.size(), 5);
        // The last window is marked as not usable with prop conditions, in line with the refusal
        // of long windows above.
        QVERIFY(!o.windows.last().props);
        QVERIFY(o.props.contains(QStringLiteral("trial_start")));
        QVERIFY(o.props.contains(QStringLiteral("app_open")));
        // An event without props keeps its key with an empty list. The contains() check before is
        // what tells this apart from a missing key, for which value() would also give an empty
        // list.
        QVERIFY(o.props.value(QStringLiteral("app_open")).isEmpty());
        QCOMPARE(o.props.value(QStringLiteral("trial_start")).first().prop, QStringLiteral("plan"));
        QCOMPARE(o.props.value(QStringLiteral("trial_start")).first().values.first().value, QStringLiteral("annual"));
    }

    void changingAndDeletingAView()
    {
        Env env;
        const qint64 inbox = env.inboxNamed(QStringLiteral("Trailhead"));
        const auto views = env.get<AnalyticsViewsResponse>(inbox, QStringLiteral("views"));
        const qint64 id = views.views.first().id;
        const QString path = QStringLiteral("views/%1").arg(id);

        AnalyticsViewWrite blank;
        blank.name = QStringLiteral("   ");
        // The definition is a valid one, so the name of three spaces is the only thing left to
        // refuse.
        blank.definition = {{{QStringLiteral("app_open"), {}, {}}, {QStringLiteral("purchase"), {}, {}}}, QStringLiteral("7d")};
        try {
            (void)testsupport::run(env.service.send<AnalyticsViewEnvelope>(inbox, path, HTTPMethod::patch, blank));
            QFAIL("a blank name was accepted");
        } catch (const APIError &e) {
            QCOMPARE(statusOf(e), 422);
        }
        // Copying the refused write keeps its definition; only the name and the country differ.
        AnalyticsViewWrite update = blank;
        update.name = QStringLiteral("Open to purchase");
        update.filters.country = QStringLiteral("de");
        const auto saved = testsupport::run(env.service.send<AnalyticsViewEnvelope>(inbox, path, HTTPMethod::patch, update));
        QCOMPARE(saved.view.name, QStringLiteral("Open to purchase"));
        QCOMPARE(saved.view.kind.known(), AnalyticsViewKind::Known::funnel);  // no kind sent: unchanged
        QCOMPARE(saved.view.filters.country, QStringLiteral("de"));
        QVERIFY(!saved.view.periodDays);
        QCOMPARE(saved.view.definition.stringAt(QStringLiteral("window")), QStringLiteral("7d"));

        env.setSetting(QStringLiteral("analytics.views.delete_refused"), QStringLiteral("1"));
        // A refused delete is an ordinary answer with deleted set to false, not an error. The view
        // survives it, which the successful delete after it needs.
        QVERIFY(!testsupport::run(env.service.send<AnalyticsDeletedResponse>(inbox, path, HTTPMethod::delete_)).deleted);
        env.setSetting(QStringLiteral("analytics.views.delete_refused"), QStringLiteral("0"));
        QVERIFY(testsupport::run(env.service.send<AnalyticsDeletedResponse>(inbox, path, HTTPMethod::delete_)).deleted);
        // The view is gone by now, so the third delete has to throw instead of answering false.
        try {
            (void)testsupport::run(env.service.send<AnalyticsDeletedResponse>(inbox, path, HTTPMethod::delete_));
            QFAIL("a deleted view was deleted again");
        } catch (const APIError &e) {
            QCOMPARE(statusOf(e), 404);
        }
    }
};

// The test class is declared in this source file, so its generated moc code has to be included
// after it.
QTEST_MAIN(TestFunnelsServer)
#include "tst_funnels_server.moc"
