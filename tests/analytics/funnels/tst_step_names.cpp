// One name per analytics event on every screen: the client's table and the stand-in's agree, every
// route that names a stage (the onboarding funnel, a comparison, a custom funnel with and without a
// prop condition, the installs list and an install's stages) names a standard event by it, and
// the drawn funnel diagrams, the funnel's and the comparison's tables and an install's stage chain
// read the same names.
#include "analytics/data/AnalyticsNames.h"
#include "analytics/data/AnalyticsService.h"
#include "analytics/frame/AnalyticsEventChips.h"
#include "analytics/funnels/AnalyticsComparison.h"
#include "analytics/funnels/AnalyticsCustomFunnel.h"
#include "analytics/funnels/AnalyticsFunnelReport.h"
#include "analytics/funnels/ComparePage.h"
#include "analytics/funnels/FunnelFlow.h"
#include "analytics/funnels/FunnelPage.h"
#include "analytics/funnels/FunnelStageNames.h"
#include "analytics/users/AnalyticsUserTab.h"
#include "analytics/users/InstallRecords.h"
#include "routes/AnalyticsModel.h"
#include "routes/AnalyticsStore.h"

#include "support/LayoutCheck.h"
#include "support/SignedInEnv.h"

#include <QLabel>
#include <QTest>

namespace {
struct StepNamesEnv : SignedInEnv {
    LiveAnalyticsService service{client};
    qint64 inbox = 0;
    StepNamesEnv()
    {
        setSetting(QStringLiteral("analytics.today"), QStringLiteral("2024-03-10"));
        std::lock_guard guard(api().lock());
        standin::seedAnalyticsDemo(api(), userId);
        inbox = api().db()
                    .one(QStringLiteral("SELECT i.id FROM analytics_inboxes i JOIN tracked_apps t ON t.id = i.tracked_app_id WHERE t.name = ?"),
                         {QStringLiteral("Trailhead")})
                    ->value(QStringLiteral("id"))
                    .toLongLong();
    }
    template <class T>
    T get(const QString &path, AnalyticsQuery query = {})
    {
        return testsupport::run(service.get<T>(inbox, path, std::move(query)));
    }
};

// The standard event a stage of a kind counts (the first open is the install itself).
QString stepNamesEventOfKind(AnalyticsStageKind kind)
{
    switch (kind) {
    case AnalyticsStageKind::start: return QStringLiteral("onboarding_start");
    case AnalyticsStageKind::complete: return QStringLiteral("onboarding_complete");
    case AnalyticsStageKind::paywall: return QStringLiteral("paywall_view");
    case AnalyticsStageKind::trial: return QStringLiteral("trial_start");
    case AnalyticsStageKind::paid: return QStringLiteral("purchase");
    case AnalyticsStageKind::install:
    case AnalyticsStageKind::step: break;
    }
    return {};
}

// The name a stage of a kind goes by: "First open" for the install, its event's name otherwise.
QString stepNamesOfKind(AnalyticsStageKind kind)
{
    if (kind == AnalyticsStageKind::install)
        return QStringLiteral("First open");
    return analyticsEventName(stepNamesEventOfKind(kind)).value_or(QString());
}

// Every accessible name under `root`, itself included.
QStringList stepNamesAccessible(QWidget *root)
{
    QStringList out{root->accessibleName()};
    for (QWidget *w : root->findChildren<QWidget *>())
        if (!w->accessibleName().isEmpty())
            out.append(w->accessibleName());
    return out;
}

const QStringList kStepNamesStandardEvents = {"app_open",           "app_background",    "screen_view", "onboarding_start",
                                     "onboarding_step",    "onboarding_complete", "onboarding_skip", "permission_result",
                                     "paywall_view",       "paywall_close",     "trial_start", "purchase"};
} // namespace

class TestStepNames : public QObject {
    Q_OBJECT
private slots:
    // The stand-in labels stages with the client's own names.
    void oneTableOnBothSides_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("name");
        const QStringList names = {"Opened the app",         "Left the app",         "Saw a screen",       "Started onboarding",
                                   "Saw an onboarding step", "Completed onboarding", "Skipped onboarding", "Answered a permission",
                                   "Saw a paywall",          "Closed the paywall",   "Started a trial",    "Paid"};
        for (qsizetype i = 0; i < kStepNamesStandardEvents.size(); ++i)
            QTest::newRow(qPrintable(kStepNamesStandardEvents[i])) << kStepNamesStandardEvents[i] << names[i];
        QTest::newRow("a custom event") << "share_trail" << "";
        QTest::newRow("a standard name in capitals") << "Trial_start" << "";
    }
    void oneTableOnBothSides()
    {
        QFETCH(QString, event);
        QFETCH(QString, name);
        QCOMPARE(analyticsEventName(event).value_or(QString()), name);
        QCOMPARE(standin::analytics::eventDisplayName(event).value_or(QString()), name);
        // A stage without a label of its own reads the table; a label of its own wins.
        QCOMPARE(stageDisplayName(event, event), name.isEmpty() ? snakeKeyTitle(event) : name);
        QCOMPARE(stageDisplayName(QStringLiteral("Trial (annual plan)"), event), QStringLiteral("Trial (annual plan)"));
    }

    // Every route that names a stage of a standard event names it by the table, and the drawn
    // diagrams and the install's stage chain read those names.
    void everyRouteAndScreenNamesAStageOneWay()
    {
        StepNamesEnv env;
        const AnalyticsQuery period{{"from", "2024-01-01"}, {"to", "2024-03-09"}};

        // The onboarding funnel and a comparison: every stage but the onboarding's own steps.
        const auto funnel = env.get<AnalyticsFunnelReport>(QStringLiteral("funnel"), period);
        QVERIFY(funnel.steps.size() >= 7);
        QStringList funnelNames;
        for (const AnalyticsFunnelStep &s : funnel.steps) {
            if (s.kind == AnalyticsStageKind::step)
                continue;
            QCOMPARE(stageDisplayName(s.label, s.key), stepNamesOfKind(s.kind));
            funnelNames.append(stepNamesOfKind(s.kind));
        }
        AnalyticsQuery compareQuery = period;
        compareQuery.insert(QStringLiteral("dimension"), QStringLiteral("version"));
        const auto comparison = env.get<AnalyticsComparison>(QStringLiteral("compare"), compareQuery);
        QVERIFY(comparison.report);
        for (const AnalyticsCompareSegment *side : {&comparison.report->a, &comparison.report->b})
            for (const AnalyticsCompareStep &s : side->steps)
                if (s.kind != AnalyticsStageKind::step)
                    QCOMPARE(stageDisplayName(s.label, s.key), stepNamesOfKind(s.kind));

        // A custom funnel (a saved view's card draws the same report): its steps go by their
        // events' names, a prop condition written "plan = annual" as the editor writes it.
        AnalyticsQuery custom{{"window", "7d"}, {"steps[0][event]", "app_open"}, {"steps[1][event]", "paywall_view"}, {"steps[2][event]", "trial_start"}};
        const auto plain = env.get<AnalyticsCustomFunnelReport>(QStringLiteral("custom-funnel"), custom);
        QCOMPARE(plain.steps.size(), 3);
        for (const AnalyticsFunnelStep &s : plain.steps)
            QCOMPARE(stageDisplayName(s.label, s.key), *analyticsEventName(s.key));
        custom.insert(QStringLiteral("steps[2][prop]"), QStringLiteral("plan"));
        custom.insert(QStringLiteral("steps[2][value]"), QStringLiteral("annual"));
        const auto conditioned = env.get<AnalyticsCustomFunnelReport>(QStringLiteral("custom-funnel"), custom);
        QCOMPARE(stageDisplayName(conditioned.steps[2].label, conditioned.steps[2].key), QStringLiteral("Started a trial (plan = annual)"));
        AnalyticsQuery customEvent{{"window", "7d"}, {"steps[0][event]", "app_open"}, {"steps[1][event]", "share_trail"},
                                   {"steps[1][prop]", "target"}, {"steps[1][value]", "messages"}};
        const auto shared = env.get<AnalyticsCustomFunnelReport>(QStringLiteral("custom-funnel"), customEvent);
        QCOMPARE(stageDisplayName(shared.steps[1].label, shared.steps[1].key), QStringLiteral("Share trail (target = messages)"));

        // The installs list's furthest stage and one install's stages.
        const auto installs = env.get<AnalyticsInstallSearchResult>(QStringLiteral("installs"));
        QVERIFY(!installs.installs.isEmpty());
        QSet<int> kinds;
        for (const AnalyticsInstallRow &row : installs.installs) {
            QCOMPARE(row.furthest.label, stepNamesOfKind(row.furthest.kind));
            kinds.insert(int(row.furthest.kind));
        }
        QVERIFY2(kinds.size() >= 3, "the first page reaches several stages");
        std::optional<AnalyticsInstallTimeline> paying;
        for (const AnalyticsInstallRow &row : installs.installs.mid(0, 20)) {
            auto t = env.get<AnalyticsInstallTimeline>(QStringLiteral("installs/%1").arg(row.id));
            for (const AnalyticsInstallStage &stage : t.header.stages)
                QCOMPARE(stage.label, stepNamesOfKind(stage.kind));
            if (!paying && t.header.stages.size() >= 4)
                paying = std::move(t);
        }
        QVERIFY2(paying, "an install of the first page went past the paywall");

        // Drawn: the onboarding funnel, the custom funnel and an install's stage chain.
        QWidget window;
        window.resize(1180, 1400);
        auto *layout = new QVBoxLayout(&window);
        auto *onboarding = new FunnelFlow(funnel.steps, QStringLiteral("Onboarding"), false, false, &window);
        auto *customFlow = new FunnelFlow(plain.steps, QStringLiteral("Open to trial"), true, true, &window);
        auto *conditionedFlow = new FunnelFlow(conditioned.steps, QStringLiteral("Annual trials"), true, true, &window);
        auto *header = new AnalyticsInstallHeaderView(*paying, &window);
        for (QWidget *w : std::initializer_list<QWidget *>{onboarding, customFlow, conditionedFlow, header})
            layout->addWidget(w);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QM_VERIFY_LAYOUT(&window);
        const QStringList drawnOnboarding = stepNamesAccessible(onboarding);
        for (const QString &name : funnelNames)
            QVERIFY2(drawnOnboarding.contains(name), qPrintable(name + QStringLiteral(" in ") + drawnOnboarding.join(QStringLiteral(" | "))));
        const QStringList drawnCustom = stepNamesAccessible(customFlow);
        for (const QString &name : {QStringLiteral("Opened the app"), QStringLiteral("Saw a paywall"), QStringLiteral("Started a trial")})
            QVERIFY2(drawnCustom.contains(name), qPrintable(name + QStringLiteral(" in ") + drawnCustom.join(QStringLiteral(" | "))));
        QVERIFY(stepNamesAccessible(conditionedFlow).contains(QStringLiteral("Started a trial (plan = annual)")));
        // The tables under the diagrams name every stage as the diagram does, the onboarding's own
        // steps included: "sign_up" reads "Sign up" there too, never its raw key.
        auto *funnelTable = new FunnelTable(funnel, &window);
        auto *compareTable = new CompareStepTable(*comparison.report, comparison.a.value_or(QString()), comparison.b.value_or(QString()), &window);
        layout->addWidget(funnelTable);
        layout->addWidget(compareTable);
        window.resize(1180, window.sizeHint().height());
        QM_VERIFY_LAYOUT(&window);
        const auto drawnTexts = [](QWidget *root) {
            QStringList out;
            for (QLabel *l : root->findChildren<QLabel *>())
                if (l->isVisibleTo(root))
                    out.append(l->text());
            return out;
        };
        const QStringList funnelTexts = drawnTexts(funnelTable);
        const QStringList compareTexts = drawnTexts(compareTable);
        int ownSteps = 0;
        for (const AnalyticsFunnelStep &s : funnel.steps) {
            const QString name = stageDisplayName(s.label, s.key);
            QVERIFY2(funnelTexts.contains(name), qPrintable(name + QStringLiteral(" in ") + funnelTexts.join(QStringLiteral(" | "))));
            QCOMPARE(funnelTable->cellTexts()[funnel.steps.indexOf(s)].first(), name);
            if (s.kind == AnalyticsStageKind::step && s.label == s.key && name != s.key) {
                ++ownSteps;
                QVERIFY2(!funnelTexts.contains(s.key), qPrintable(s.key));
            }
        }
        QVERIFY2(ownSteps >= 3, "the onboarding has steps named by their keys");
        int comparedSteps = 0;
        for (const AnalyticsCompareStep &s : comparison.report->a.steps) {
            const QString name = stageDisplayName(s.label, s.key);
            QVERIFY2(compareTexts.contains(name), qPrintable(name + QStringLiteral(" in ") + compareTexts.join(QStringLiteral(" | "))));
            if (s.kind == AnalyticsStageKind::step && name != s.key) {
                ++comparedSteps;
                QVERIFY2(!compareTexts.contains(s.key), qPrintable(s.key));
            }
        }
        QVERIFY2(comparedSteps >= 1, "the comparison shows an onboarding step");
        QStringList chips;
        for (const AnalyticsEventChip *chip : header->findChildren<AnalyticsEventChip *>())
            chips.append(chip->accessibleName());
        QCOMPARE(chips.size(), paying->header.stages.size());
        for (const AnalyticsInstallStage &stage : paying->header.stages)
            QVERIFY2(chips.contains(stepNamesOfKind(stage.kind)), qPrintable(chips.join(QStringLiteral(" | "))));
    }
};

QTEST_MAIN(TestStepNames)
#include "tst_step_names.moc"
