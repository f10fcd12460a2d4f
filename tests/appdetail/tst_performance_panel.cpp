// The Performance tab, offscreen: the Google Play notices (the settings button only for http and
// https addresses), the App Store connection cards, which metrics sections show for which panel,
// the series choice and range cut, the device picker, the change impact window, and gallery
// PNGs of every variant in light and dark under artifacts/appdetail.
#include "appdetail/performance/PanelCalculations.h"
#include "appdetail/performance/PerformancePanel.h"
#include "history/HistoryWriter.h"
#include "support/LayoutCheck.h"
#include "support/TestSupport.h"
#include "ui/Theme.h"
#include "ui/charts/AreaTrendChart.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SegmentedPills.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <time.h>

using namespace appdetail;

namespace {
// Wraps a Play Console panel in an Android app detail. The panel is taken by value and moved in,
// so a test can go on changing its own copy and call this again for the next state.
AppDetail playDetail(PlayConsolePanel panel)
{
    AppDetail d;
    d.trackedApp.platform = StorePlatform::android;
    d.playConsole = std::move(panel);
    return d;
}

// A connected, owned Play panel with its summary, daily series and breakdowns filled in. Tests
// that need a special case start from this and change one field, as the zero-visitors check does.
PlayConsolePanel readyPlay()
{
    PlayConsolePanel p;
    p.available = p.connected = p.owned = true;
    p.lastSyncedAt = QStringLiteral("2026-12-15T06:00:00Z");
    PlaySummary s;
    // The summary covers 30 days, 16 in November and 14 in December, and ends on the same day as
    // the daily series built below.
    s.from = QStringLiteral("2026-11-15");
    s.through = QStringLiteral("2026-12-14");
    s.installs = 1520;
    s.installsDelta = 12.5;
    s.visitors = 8400;
    s.visitorsDelta = -3.1;
    s.acquisitions = 1300;
    // 1300 acquisitions out of 8400 visitors is 15.476 percent, so the rate agrees with the counts
    // above it.
    s.conversionRate = 15.476;
    s.uninstalls = 210;
    s.rating = 4.5;
    p.summary = s;
    QList<PlayDay> days;
    // Forty days from 2026-11-05 end on 2026-12-14. The series must be longer than 30 days,
    // otherwise a chart showing 30 values would not prove that the range cuts anything.
    for (int i = 0; i < 40; ++i) {
        PlayDay d;
        d.date = QDate(2026, 11, 5).addDays(i).toString(Qt::ISODate);
        // The remainder makes an uneven but repeatable curve: installs stay within 40 to 64, and
        // day 4 gives 40 + 28 % 25 = 43.
        d.installs = 40 + (i * 7) % 25;
        d.visitors = 250 + (i * 13) % 60;
        days << d;
    }
    p.series = days;
    // The percentages follow from the counts, 300 of 2100 being 14.3 and 120 of 900 being 13.3.
    // The second row leaves its last value absent, so the panel gets rows both with and without
    // it.
    p.countries = QList<PlayBreakdownRow>{{QStringLiteral("de"), 300, 2100, 14.3, 320}, {QStringLiteral("other"), 120, 900, 13.3, std::nullopt}};
    p.searchTerms = QList<PlayBreakdownRow>{{QStringLiteral("habit tracker"), 210, 1400, 15.0, std::nullopt}};
    return p;
}

AppDetail ascDetail(AppStorePanel panel)
{
    AppDetail d;
    d.trackedApp.platform = StorePlatform::ios;
    d.appStore = std::move(panel);
    return d;
}

// Builds consecutive App Store days from 2025-11-01 with repeatable values, so two calls with the
// same arguments give equal series. Sixty days end on 2025-12-30 and ninety on 2026-01-29. The
// values are above zero for downloads, proceeds and subscriptions, so a test that wants such a
// section hidden has to clear them itself.
QList<AppStoreDay> days(int count, bool analytics)
{
    QList<AppStoreDay> out;
    for (int i = 0; i < count; ++i) {
        AppStoreDay d;
        d.date = QDate(2025, 11, 1).addDays(i).toString(Qt::ISODate);
        // Downloads stay within 100 to 149: day 2 gives 100 + 74 % 50 = 124. That range lets a
        // test recognise a planted value such as 9999.
        d.downloads = 100 + (i * 37) % 50;
        d.impressions = 2000 + (i * 53) % 400;
        d.productPageViews = 600 + (i * 17) % 90;
        d.proceeds = 30 + (i * 11) % 20;
        d.inAppPurchases = 5 + i % 4;
        d.activeSubscriptions = 200 + i;
        d.mrr = 900 + i * 2;
        d.subscriptionsStarted = 3;
        d.trialsStarted = 6;
        // Without analytics these three fields keep their defaults, while impressions and page
        // views are still set above. Crashes are 2 on the first day and on every ninth day after
        // it, and 0 on the others.
        if (analytics) {
            d.sessions = 1500 + (i * 29) % 300;
            d.conversionRate = 4.5 + (i % 7) * 0.1;
            d.crashes = i % 9 == 0 ? 2 : 0;
        }
        out << d;
    }
    return out;
}

// Makes one row per day of the given series, keyed by "date" and by each source name, so the
// breakdown has exactly the dates of the charts it belongs to. A source itself named "date" would
// overwrite the row's date.
SourceBreakdown performancePanelBreakdown(const QStringList &sources, const QList<AppStoreDay> &series)
{
    SourceBreakdown b;
    b.sources = sources;
    for (int i = 0; i < series.size(); ++i) {
        QHash<QString, JSONValue> day{{QStringLiteral("date"), JSONValue::fromString(series[i].date)}};
        // Each source gets its own band of values, starting at 100 times its position and less
        // than 60 wide, so the sources do not overlap. On day 1 the first source has 100 + 21 =
        // 121 and the second 200 + 28 = 228.
        for (int s = 0; s < sources.size(); ++s)
            day.insert(sources[s], JSONValue::fromNumber(100 * (s + 1) + (i * 7 * (s + 3)) % 60));
        b.series << day;
    }
    return b;
}

// A connected and owned App Store panel with data for all the metrics sections;
// metricsSectionsInOrder lists the cards it yields. The count must be at least 10, because the
// change event is placed on the tenth day from the end.
AppStorePanel ownedPanel(int count = 60)
{
    AppStorePanel p;
    p.connected = true;
    p.owned = true;
    p.lastSyncedAt = QStringLiteral("2026-12-16 05:10");
    // Set before everything below that dereferences the series: the change event, the impact date
    // and the three breakdowns take their dates from it.
    p.series = days(count, true);
    p.devices = QStringList{QStringLiteral("mac"), QStringLiteral("mobile")};
    p.territories = QList<TerritoryRow>{{QStringLiteral("us"), 900, 410, 12000}, {QStringLiteral("de"), 300, 120, 4000}};
    p.trafficSources = QList<TrafficSourceRow>{{QStringLiteral("example.com"), QStringLiteral("web"), std::nullopt, 300, 40}};
    MetadataChange title;
    title.field = QStringLiteral("title");
    // With the default 60 days this is index 50, which is 2025-12-21. The impact below uses the
    // same date and the same title change, so the event and its impact belong together.
    p.changeEvents = QList<ChangeEvent>{{p.series->at(count - 10).date, {title}}};
    ChangeImpact impact;
    impact.date = p.series->at(count - 10).date;
    impact.changes = {title};
    ImpactWindow w;
    w.complete = true;
    w.metrics.insert(QStringLiteral("downloads"), MetricDelta{100, 112, 12.34});
    impact.windows.insert(QStringLiteral("7"), w);
    // The 7 window is complete and has a downloads figure, while the 30 window is left empty. Both
    // keys exist, so there is a second window to switch to.
    impact.windows.insert(QStringLiteral("30"), ImpactWindow{});
    p.changeImpacts = QList<ChangeImpact>{impact};
    p.impressionsBySource = performancePanelBreakdown({QStringLiteral("App Store Search"), QStringLiteral("App Store Browse"),
                                       QStringLiteral("App Referrer"), QStringLiteral("Web Referrer")},
                                      *p.series);
    p.downloadsByDevice = performancePanelBreakdown({QStringLiteral("iPhone"), QStringLiteral("iPad"), QStringLiteral("Mac")}, *p.series);
    p.sessionsByAppVersion = performancePanelBreakdown({QStringLiteral("3.1"), QStringLiteral("3.2"), QStringLiteral("4.0")}, *p.series);
    return p;
}
} // namespace

// Qt Test calls each private slot as a test, in the order declared, and runs a test with a
// matching _data slot once per row. The class has no members: each test builds its own panel,
// gives it a detail through setDetail, shows it with a layout check, and then reads the card
// names, charts or state.
class PerformancePanelTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test. Both calls act on the whole process, so the
    // tests below all run with the fonts registered and with motion instant, and can check results
    // without waiting for an animation.
    void initTestCase()
    {
        registerAppFonts();
        kit::setInstantMotionForTesting(true);
    }

    void playSettingsButtonOnlyForWebAddresses_data()
    {
        // The rows differ only in the scheme of the address. The notice card must appear for each
        // of them; the second column says whether it also has a button.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("button");
        QTest::newRow("https") << "https://quenmoor.example/settings/integrations" << true;
        QTest::newRow("file") << "file:///home/user/.ssh/id_rsa" << false;
        QTest::newRow("custom") << "quenmoor-helper://run" << false;
    }
    void playSettingsButtonOnlyForWebAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, button);
        PlayConsolePanel p;
        p.available = true;
        // Available but not connected is what brings up the notice in place of the metrics cards.
        p.connected = false;
        p.settingsUrl = url;
        PerformancePanel panel;
        panel.setDetail(playDetail(p), {});
        QM_VERIFY_LAYOUT_SHOWN(panel, 960, 700);
        QCOMPARE(panel.cardNames(), QStringList{QStringLiteral("playNotice")});
        // The action button is null when the notice offers none, so the accessible name below is
        // read only for rows that expect a button.
        QCOMPARE(panel.actionButton() != nullptr, button);
        if (button)
            QCOMPARE(panel.actionButton()->accessibleName(), QStringLiteral("Link Play Console"));
    }

    void playReadyCardsAndRange()
    {
        PerformancePanel panel;
        panel.setDetail(playDetail(readyPlay()), {});
        QM_VERIFY_LAYOUT_SHOWN(panel, 960, 700);
        QCOMPARE(panel.cardNames(), (QStringList{"header", "playSummary", "playFunnel", "playTrend", "playSearchTerms", "playCountries", "playSources"}));
        const auto charts = panel.findChildren<AreaTrendChart *>();
        // Checks the default range: the fixture holds 40 days, and the chart shows 30 of them.
        QCOMPARE(charts.size(), 2);
        QCOMPARE(charts.first()->values().size(), 30);
        // The spy is created after the first detail is set, so the single signal counted below
        // comes from the click on the range pill alone.
        QSignalSpy spy(&panel, &PerformancePanel::stateChanged);
        panel.rangePills()->pills().at(0)->click();
        QM_VERIFY_LAYOUT_SHOWN(panel, 960, 700);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(panel.state().range, PerfRange::d7);
        // The charts are looked up again, since a range change can replace the chart widgets and
        // the list taken before the click may then hold dangling pointers.
        QCOMPARE(panel.findChildren<AreaTrendChart *>().first()->values().size(), 7);
        PlayConsolePanel noVisitors = readyPlay();
        // With no visitors the funnel has nothing to divide by or start from, and its card must be
        // absent from the list.
        noVisitors.summary->visitors = 0;
        panel.setDetail(playDetail(noVisitors), {});
        QM_VERIFY_LAYOUT_SHOWN(panel, 960, 700);
        QVERIFY(!panel.cardNames().contains(QStringLiteral("playFunnel")));
    }

    void appStoreConnectionCards_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("authProblem");
        // The owned column is a QVariant because it has three states: true, false and absent. An
        // invalid variant means absent, and the test then leaves the panel's field unset.
        QTest::addColumn<QVariant>("owned");
        QTest::addColumn<QString>("card");
        // These rows fix the precedence. A missing connection comes before the credentials problem
        // even when both hold and the app is owned, and an absent owned value is treated like
        // false.
        QTest::newRow("not connected wins") << false << true << QVariant(true) << "connectCard";
        QTest::newRow("attention on owned") << true << true << QVariant(true) << "attentionCard";
        QTest::newRow("not owned") << true << false << QVariant(false) << "notOwnedCard";
        QTest::newRow("owned absent") << true << false << QVariant() << "notOwnedCard";
    }
    void appStoreConnectionCards()
    {
        QFETCH(bool, connected);
        QFETCH(bool, authProblem);
        QFETCH(QVariant, owned);
        QFETCH(QString, card);
        AppStorePanel p;
        p.connected = connected;
        p.authProblem = authProblem;
        if (owned.isValid())
            p.owned = owned.toBool();
        PerformancePanel panel;
        panel.setDetail(ascDetail(p), {});
        QM_VERIFY_LAYOUT_SHOWN(panel, 960, 700);
        // Comparing the whole list, not just looking for the name, also proves that no metrics
        // card is shown beside the connection card.
        QCOMPARE(panel.cardNames(), QStringList{card});
        // The not-owned card is left out here, since only the other two are expected to lead to
        // the settings. Their button must ask for them exactly once per click.
        if (card != QLatin1String("notOwnedCard")) {
            QSignalSpy spy(&panel, &PerformancePanel::openSettingsRequested);
            panel.actionButton()->click();
            QM_VERIFY_LAYOUT_SHOWN(panel, 960, 700);
            QCOMPARE(spy.count(), 1);
        }
    }

    void metricsSectionsInOrder()
    {
        PerformancePanel panel;
        panel.setDetail(ascDetail(ownedPanel()), {});
        QM_VERIFY_LAYOUT_SHOWN(panel, 960, 700);
        // Compares all 16 names at once, so a missing card, an extra one and a wrong order each
        // fail. A new section has to be added here and in the list of
        // cardsBelowTheWindowFollowOnLaterTurns.
        QCOMPARE(panel.cardNames(), (QStringList{"header", "changeLegend", "summaryTiles", "conversionFunnel", "subscriptions",
                                                 "acquisition", "proceeds", "topCountries", "trafficSources", "conversionRate",
                                                 "impressionsBySource", "downloadsByDevice", "sessionsByAppVersion", "engagement",
                                                 "stability", "changeImpact"}));
        QVERIFY(panel.devicePills());
        // The fixture names two devices, and the picker has one pill more than that.
        QCOMPARE(panel.devicePills()->pills().size(), 3);
    }

    void deviceFilterWithoutSplits()
    {
        AppStorePanel p = ownedPanel();
        p.device = QStringLiteral("mobile");
        // False means that the server cannot split that metric by device. Depending on the
        // section, the card is then left out or replaced by one whose name ends in NoSplit.
        p.deviceSplit = QHash<QString, bool>{{QStringLiteral("product_page_views"), false},
                                             {QStringLiteral("trafficSources"), false},
                                             {QStringLiteral("active_subscriptions"), false},
                                             {QStringLiteral("crashes"), false}};
        PerformancePanel panel;
        // The two series differ in length on purpose, 60 days from the server against 400 local
        // ones, so the number of values in a chart tells which one it was drawn from.
        panel.setDetail(ascDetail(p), days(400, true));
        QM_VERIFY_LAYOUT_SHOWN(panel, 960, 700);
        const QStringList names = panel.cardNames();
        QVERIFY(names.contains(QStringLiteral("deviceSplitNote")));
        QVERIFY(names.contains(QStringLiteral("conversionFunnelNoSplit")));
        QVERIFY(!names.contains(QStringLiteral("conversionFunnel")));
        QVERIFY(!names.contains(QStringLiteral("trafficSources")));
        QVERIFY(!names.contains(QStringLiteral("subscriptions")));
        QVERIFY(names.contains(QStringLiteral("stabilityNoSplit")));
        QCOMPARE(panel.devicePills()->selection().toInt(), int(PerformanceDevice::mobile));
        // With a device filter the charts show the server's series, not the 400 local days.
        PerformanceState all = panel.state();
        // The range must be all: under a shorter one both series would be cut to the same length
        // and the check below could not tell them apart.
        all.range = PerfRange::all;
        panel.setState(all);
        QM_VERIFY_LAYOUT_SHOWN(panel, 960, 700);
        // Without this the loop below would pass on a panel that has no charts.
        QCOMPARE(panel.findChildren<AreaTrendChart *>().size() > 0, true);
        for (AreaTrendChart *chart : panel.findChildren<AreaTrendChart *>())
            QVERIFY(chart->values().size() <= 60);
        // No impressions at all: neither the funnel nor its placeholder.
        for (AppStoreDay &d : *p.series)
            d.impressions.reset();
        panel.setDetail(ascDetail(p), {});
        QM_VERIFY_LAYOUT_SHOWN(panel, 960, 700);
        QVERIFY(!panel.cardNames().contains(QStringLiteral("conversionFunnelNoSplit")));
    }

    void localHistoryDrivesChartsWithoutFilter()
    {
        PerformancePanel panel;
        PerformanceState st;
        st.range = PerfRange::all;
        panel.setState(st);
        QM_VERIFY_LAYOUT_SHOWN(panel, 960, 700);
        // The reverse of the device filter case: without a filter the 400 local days win over the
        // server's 90. The local days carry no analytics fields, so the test asks for at least one
        // chart with 400 values and not for all of them.
        panel.setDetail(ascDetail(ownedPanel(90)), days(400, false));
        QM_VERIFY_LAYOUT_SHOWN(panel, 960, 700);
        bool saw400 = false;
        for (AreaTrendChart *chart : panel.findChildren<AreaTrendChart *>())
            saw400 = saw400 || chart->values().size() == 400;
        QVERIFY(saw400);
    }

    // The history kept on this computer is drawn up to today: a store that also holds days after it
    // (written under a clock set ahead) shows the 30 days through today, not the last 30 it holds.
    void keptHistoryDrawsNoDayAfterToday()
    {
        // The zone is pinned to UTC so that the local calendar day agrees with the clock given to
        // the writer below. tzset makes the C library read the changed variable.
        const QByteArray zoneBefore = qgetenv("TZ");
        qputenv("TZ", "UTC");
        tzset();
        // The guard runs on every way out, including the early return of a failed QCOMPARE, so the
        // pinned zone does not leak into later tests.
        const auto restoreZone = qScopeGuard([zoneBefore] {
            qputenv("TZ", zoneBefore);
            tzset();
        });
        const QDate today(2026, 12, 27);
        QTemporaryDir dir;
        // The writer gets a clock fixed at noon on 2026-12-27, so what counts as a future day does
        // not depend on when the test runs. It is declared after the temporary directory and is
        // therefore destroyed before the directory is removed.
        HistoryWriter writer(HistoryStore::Options{dir.filePath(QStringLiteral("data")), QString(),
                                                   [today] { return QDateTime(today, QTime(12, 0), QTimeZone::utc()); }});
        AppDetail kept = ascDetail(ownedPanel(90));
        kept.trackedApp.id = 4;
        QList<AppStoreDay> stored = days(90, false);  // 2025-11-01 on
        // Sixty days that end exactly today, from 2026-10-29 to 2026-12-27. They are copies of the
        // first stored day with a new date, and are more than the 30 the panel will draw.
        for (int i = 0; i < 60; ++i) {
            AppStoreDay d = stored.first();
            d.date = today.addDays(-59 + i).toString(Qt::ISODate);
            stored << d;
        }
        // Thirty days from 2028-01-29 to 2028-02-27, all after the fixed today. Their 9999
        // downloads lie far outside the fixture's range, so a single one reaching a chart is
        // noticed.
        for (int i = 1; i <= 30; ++i) {
            AppStoreDay ahead = stored.first();
            ahead.date = QDate(2028, 1, 28).addDays(i).toString(Qt::ISODate);
            ahead.downloads = 9999;
            stored << ahead;
        }
        // The detail keeps the future days too, so the panel is handed them here even though the
        // local series it also gets ends today.
        kept.appStore.series = stored;
        testsupport::run(writer.save(kept));
        const QList<AppStoreDay> local = testsupport::run(writer.metricSeries(kept.trackedApp.id));
        // Checks the store by itself first: it was given days up to 2028 but must return a series
        // ending today. A failure here points at the writer and not at the panel.
        QCOMPARE(local.last().date, today.toString(Qt::ISODate));

        PerformancePanel panel;
        PerformanceState st;
        st.range = PerfRange::d30;
        panel.setState(st);
        panel.setDetail(kept, local);
        QM_VERIFY_LAYOUT_SHOWN(panel, 960, 700);
        int charts = 0;
        for (AreaTrendChart *chart : panel.findChildren<AreaTrendChart *>()) {
            // Charts without dates have no last day to compare, so they are skipped. The counter
            // then makes sure that at least one chart was really checked.
            if (chart->dates().isEmpty())
                continue;
            ++charts;
            QCOMPARE(chart->dates().last(), today.toString(Qt::ISODate));
            QVERIFY(!chart->values().contains(9999));
        }
        QVERIFY(charts > 0);
    }

    void analyticsStates()
    {
        AppStorePanel p = ownedPanel();
        // The series still has its impressions and sessions here, so the card must follow from the
        // flag alone.
        p.analyticsRequested = false;
        PerformancePanel panel;
        panel.setDetail(ascDetail(p), {});
        QM_VERIFY_LAYOUT_SHOWN(panel, 960, 700);
        QVERIFY(panel.cardNames().contains(QStringLiteral("analyticsNotRequested")));
        // With the flag absent instead of false, the missing impressions and sessions are what
        // make the panel report that it is waiting for data.
        p.analyticsRequested.reset();
        for (AppStoreDay &d : *p.series) {
            d.impressions.reset();
            d.sessions.reset();
        }
        panel.setDetail(ascDetail(p), {});
        QM_VERIFY_LAYOUT_SHOWN(panel, 960, 700);
        QVERIFY(panel.cardNames().contains(QStringLiteral("analyticsWaiting")));
    }

    void subscriptionsAndProceedsHideWhenZero()
    {
        AppStorePanel p = ownedPanel();
        for (AppStoreDay &d : *p.series) {
            // Zero and absent values are mixed on purpose: both must count as nothing to show.
            // In-app purchases stay at 5 to 8 a day and must not keep either card alive.
            d.activeSubscriptions = 0;
            d.mrr.reset();
            d.subscriptionsStarted.reset();
            d.trialsStarted = 0;
            d.proceeds = 0;
        }
        PerformancePanel panel;
        panel.setDetail(ascDetail(p), {});
        QM_VERIFY_LAYOUT_SHOWN(panel, 960, 700);
        QVERIFY(!panel.cardNames().contains(QStringLiteral("subscriptions")));
        QVERIFY(!panel.cardNames().contains(QStringLiteral("proceeds")));
    }

    void impactWindowFollowsTheFirstImpact()
    {
        AppStorePanel p = ownedPanel();
        ChangeImpact &impact = (*p.changeImpacts)[0];
        // The windows are now 14 and 30, so the usual default of 7 no longer exists and the panel
        // has to pick the first one there is.
        impact.windows.remove(QStringLiteral("7"));
        impact.windows.insert(QStringLiteral("14"), ImpactWindow{});
        PerformancePanel panel;
        panel.setDetail(ascDetail(p), {});
        panel.resize(900, 800);
        panel.show();
        QCOMPARE(panel.state().impactWindowKey, QStringLiteral("14"));
        QCOMPARE(panel.impactWindowPills()->pills().size(), 2);
        QM_VERIFY_LAYOUT(&panel);
        // The second pill is 30, since the pills run from the shorter window to the longer one.
        panel.impactWindowPills()->pills().at(1)->click();
        QCOMPARE(panel.state().impactWindowKey, QStringLiteral("30"));
        QM_VERIFY_LAYOUT(&panel);

        // Impacts that arrive while the panel is already shown pick their default too; a later
        // answer with the card on screen keeps the user's choice.
        AppStorePanel without = ownedPanel();
        without.changeImpacts = std::nullopt;
        PerformancePanel shownFirst;
        shownFirst.setDetail(ascDetail(without), {});
        shownFirst.resize(900, 800);
        shownFirst.show();
        // With no impacts to choose from, the state keeps its initial key of 7.
        QCOMPARE(shownFirst.state().impactWindowKey, QStringLiteral("7"));
        shownFirst.setDetail(ascDetail(p), {});
        QCOMPARE(shownFirst.state().impactWindowKey, QStringLiteral("14"));
        shownFirst.impactWindowPills()->pills().at(1)->click();
        AppStorePanel again = p;
        (*again.changeImpacts)[0].windows.remove(QStringLiteral("30"));
        (*again.changeImpacts)[0].windows.insert(QStringLiteral("60"), ImpactWindow{});
        // The new answer offers only 14 and 60, so the chosen 30 is no longer among its windows.
        // The state must still say 30: new data may not reset a choice once the card is on screen.
        shownFirst.setDetail(ascDetail(again), {});
        QCOMPARE(shownFirst.state().impactWindowKey, QStringLiteral("30"));
    }

    // A change makes again only the cards that read what changed; the rest keep their widgets.
    void changesRebuildOnlyTheirCards()
    {
        PerformancePanel panel;
        const AppDetail detail = ascDetail(ownedPanel(120));
        panel.setDetail(detail, {});
        QM_VERIFY_LAYOUT_SHOWN(panel, 960, 700);
        const int shown = int(panel.cardNames().size());
        // On the first showing every card is new, so the counter equals the number of cards. This
        // gives meaning to the 0 and 1 expected further down.
        QCOMPARE(panel.cardsBuiltInLastChange(), shown);
        // Maps each current card name to its widget. Comparing two such maps tells a kept card
        // from a remade one, which the names alone cannot show. It reads the panel at each call,
        // so a copy from before a change must be stored.
        const auto widgets = [&panel] {
            QHash<QString, QWidget *> out;
            for (const QString &name : panel.cardNames())
                out.insert(name, panel.cardNamed(name));
            return out;
        };

        // The same detail again (a sync that brought nothing new): nothing is made.
        QHash<QString, QWidget *> before = widgets();
        panel.setDetail(detail, {});
        QM_VERIFY_LAYOUT_SHOWN(panel, 960, 700);
        QCOMPARE(panel.cardsBuiltInLastChange(), 0);
        QCOMPARE(widgets(), before);

        // A new range re-cuts the series: the cards that do not read it stay.
        PerformanceState st = panel.state();
        st.range = PerfRange::d7;
        panel.setState(st);
        QM_VERIFY_LAYOUT_SHOWN(panel, 960, 700);
        QHash<QString, QWidget *> after = widgets();
        for (const char *kept : {"topCountries", "trafficSources", "impressionsBySource", "downloadsByDevice",
                                 "sessionsByAppVersion", "changeImpact", "changeLegend"})
            QVERIFY2(after.value(QLatin1String(kept)) == before.value(QLatin1String(kept)), kept);
        for (const char *remade : {"header", "summaryTiles", "acquisition", "engagement"})
            QVERIFY2(after.value(QLatin1String(remade)) != before.value(QLatin1String(remade)), remade);

        // The impact window changes the impact card only.
        before = after;
        st.impactWindowKey = QStringLiteral("30");
        panel.setState(st);
        QM_VERIFY_LAYOUT_SHOWN(panel, 960, 700);
        QCOMPARE(panel.cardsBuiltInLastChange(), 1);
        after = widgets();
        // One comparison covers both directions: the widget must be the same for every card but
        // changeImpact, and must differ for that one.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(after.value(it.key()) == it.value(), it.key() != QLatin1String("changeImpact"));

        // A card whose condition fails leaves, and the order stays the fixed one.
        AppDetail noTraffic = detail;
        noTraffic.appStore.device = QStringLiteral("mobile");
        noTraffic.appStore.deviceSplit = QHash<QString, bool>{{QStringLiteral("trafficSources"), false}};
        panel.setDetail(noTraffic, {});
        QM_VERIFY_LAYOUT_SHOWN(panel, 960, 700);
        QVERIFY(!panel.cardNames().contains(QStringLiteral("trafficSources")));
        // Looks for the widget itself by object name, so a card that was only dropped from the
        // list or hidden, but still exists as a child, fails here.
        QVERIFY(panel.findChildren<QWidget *>(QStringLiteral("trafficSources")).isEmpty());
        panel.setDetail(detail, {});
        QM_VERIFY_LAYOUT_SHOWN(panel, 960, 700);
        // The returning card must take its old place and not go to the end. If it were missing,
        // its index of -1 could not equal the right side, which is at least 0.
        QCOMPARE(panel.cardNames().indexOf(QStringLiteral("trafficSources")),
                 panel.cardNames().indexOf(QStringLiteral("topCountries")) + 1);
    }

    // In the page's scroll area the tab makes at once only the cards that reach into the window;
    // those below it follow, one per turn of the event loop, in their order; hidden there (another
    // tab shown), it makes nothing until it is shown.
    void cardsBelowTheWindowFollowOnLaterTurns()
    {
        const QStringList all{"header", "changeLegend", "summaryTiles", "conversionFunnel", "subscriptions", "acquisition", "proceeds",
                              "topCountries", "trafficSources", "conversionRate", "impressionsBySource", "downloadsByDevice",
                              "sessionsByAppVersion", "engagement", "stability", "changeImpact"};
        QScrollArea area;
        area.setWidgetResizable(true);
        area.resize(960, 600);
        auto *panel = new PerformancePanel;
        // The scroll area takes ownership of the panel, so the test does not delete it. The area
        // is not shown yet, which is why the next checks expect no cards and pending work.
        area.setWidget(panel);
        panel->setDetail(ascDetail(ownedPanel()), {});
        QVERIFY(panel->cardNames().isEmpty());
        QVERIFY(panel->hasDeferredCards());
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        const QStringList first = panel->cardNames();
        // The exact number depends on card heights, so only bounds are checked: at least three
        // cards, but not all 16. The next line requires them to be the first ones in the fixed
        // order.
        QVERIFY2(first.size() >= 3 && first.size() < all.size(), qPrintable(first.join(QLatin1Char(' '))));
        QCOMPARE(first, all.mid(0, first.size()));
        int turns = 0;
        // The limit of 100 turns ends the loop if the panel never finishes; the comparison with
        // the full list after it then fails instead of the test hanging.
        while (panel->hasDeferredCards() && turns < 100) {
            // The pass waits for a later turn: posted events alone (the window's layout and paint)
            // do not make it.
            const qsizetype before = panel->cardNames().size();
            QCoreApplication::sendPostedEvents();
            QCOMPARE(panel->cardNames().size(), before);
            QCoreApplication::processEvents();
            // Each later pass makes one card.
            QCOMPARE(panel->cardsBuiltInLastChange(), 1);
            ++turns;
        }
        QCOMPARE(panel->cardNames(), all);
        // One card per turn means that, for example, 5 cards at first need at least 11 more turns
        // to reach 16.
        QVERIFY(turns >= all.size() - first.size());
        QM_VERIFY_LAYOUT(&area);

        // A range change remakes the charts in the window now; the one at the end of the tab is made
        // again on a later turn (kept as it was meanwhile).
        QWidget *impact = panel->cardNamed(QStringLiteral("changeImpact"));
        QWidget *engagement = panel->cardNamed(QStringLiteral("engagement"));
        PerformanceState st = panel->state();
        st.range = PerfRange::d7;
        // No events are processed between this call and the checks below, so they see just what
        // setState did at once. The engagement card reads the range but lies below the window, so
        // its old widget is still there.
        panel->setState(st);
        QCOMPARE(panel->cardNames(), all);
        QCOMPARE(panel->cardNamed(QStringLiteral("changeImpact")), impact);
        QCOMPARE(panel->cardNamed(QStringLiteral("engagement")), engagement);
        QVERIFY(panel->hasDeferredCards());
        panel->finishDeferredCards();
        QVERIFY(!panel->hasDeferredCards());
        // The old pointer is only compared here and must not be dereferenced, because its widget
        // has been replaced.
        QVERIFY(panel->cardNamed(QStringLiteral("engagement")) != engagement);
        QCOMPARE(panel->cardNames(), all);
    }

    // Changing the range or a sync arriving keeps the page where the reader was.
    void scrollPositionIsKept()
    {
        QScrollArea area;
        area.setWidgetResizable(true);
        auto *panel = new PerformancePanel;
        PerformanceState st;
        st.range = PerfRange::all;
        panel->setState(st);
        panel->setDetail(ascDetail(ownedPanel(120)), {});
        area.setWidget(panel);
        area.resize(900, 600);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QCoreApplication::processEvents();
        QScrollBar *bar = area.verticalScrollBar();
        // Makes sure the target can be reached: a scroll bar clamps its value to the maximum, and
        // a shorter page would make the position checks below meaningless.
        QVERIFY(bar->maximum() > 1200);
        bar->setValue(1200);
        st.range = PerfRange::d7;
        panel->setState(st);
        // Layout and deferred cards run from the event loop, so the position is read only after
        // two rounds, when a jump would have shown.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), 1200);
        // One day more than before, so the detail really differs and cards are remade. An equal
        // detail would build nothing and prove nothing about scrolling.
        AppDetail synced = ascDetail(ownedPanel(121));
        panel->setDetail(synced, {});
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), 1200);
    }

    void gallery()
    {
        struct Variant {
            QString name;
            AppDetail detail;
            QList<AppStoreDay> local;
        };
        AppStorePanel filtered = ownedPanel();
        filtered.device = QStringLiteral("mac");
        filtered.deviceSplit = QHash<QString, bool>{{QStringLiteral("product_page_views"), false}, {QStringLiteral("trafficSources"), false}};
        PlayConsolePanel pending;
        pending.available = pending.connected = true;
        pending.status = QStringLiteral("pending");
        pending.settingsUrl = QStringLiteral("https://quenmoor.example/settings");
        AppStorePanel notConnected;
        AppStorePanel analyticsOff = ownedPanel();
        analyticsOff.analyticsRequested = false;
        AppStorePanel waiting = ownedPanel();
        for (AppStoreDay &d : *waiting.series) {
            d.impressions.reset();
            d.sessions.reset();
        }
        // The breakdown is removed along with the daily impressions, so the waiting state does not
        // show sources for figures that have not arrived.
        waiting.impressionsBySource.reset();
        const QList<Variant> variants = {
            {QStringLiteral("performance-asc-analytics-off"), ascDetail(analyticsOff), {}},
            {QStringLiteral("performance-asc-analytics-waiting"), ascDetail(waiting), {}},
            {QStringLiteral("performance-play-ready"), playDetail(readyPlay()), {}},
            {QStringLiteral("performance-play-pending"), playDetail(pending), {}},
            {QStringLiteral("performance-asc-connect"), ascDetail(notConnected), {}},
            {QStringLiteral("performance-asc-metrics"), ascDetail(ownedPanel()), {}},
            {QStringLiteral("performance-asc-device-filter"), ascDetail(filtered), {}},
        };
        const QString dir = testsupport::artifactsDir(QStringLiteral("appdetail"));
        // Seven variants in two appearances give 14 pictures, named like
        // performance-play-ready-dark.png. The appearance is set before each panel is built, so
        // the cards are made with the right colours from the start.
        for (const bool dark : {false, true}) {
            Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
            for (const Variant &v : variants) {
                QScrollArea area;
                area.setWidgetResizable(true);
                auto *panel = new PerformancePanel;
                panel->setDetail(v.detail, v.local);
                // The panel is grabbed by itself, without the page behind it, so it has to paint
                // the page background on its own.
                panel->setAutoFillBackground(true);
                QPalette pal = panel->palette();
                pal.setColor(QPalette::Window, Theme::pageBackground());
                panel->setPalette(pal);
                area.setWidget(panel);
                panel->resize(960, panel->sizeHint().height());
                panel->adjustSize();
                // adjustSize may have changed the width, so 960 is set again. heightForWidth
                // returns -1 when the layout has no such height, and taking the larger value then
                // falls back on the size hint.
                panel->resize(960, std::max(panel->heightForWidth(960), panel->sizeHint().height()));
                panel->show();
                QCoreApplication::processEvents();
                const QString path = dir + QLatin1Char('/') + v.name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
                // Saved first, so a state the check fails can be looked at.
                QVERIFY2(panel->grab().save(path), qPrintable(path));
                QM_VERIFY_LAYOUT(panel);
            }
        }
        // The theme is shared and the loop ends on dark, so it is set back to light for whatever
        // runs afterwards.
        Theme::shared().setAppearance(Theme::Appearance::light);
    }
};

// Supplies main, which creates the application object and runs the test class. The moc file has to
// be included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(PerformancePanelTest)
#include "tst_performance_panel.moc"
