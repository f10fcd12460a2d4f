// The panels' rules, as tables: Play notices and the settings button (http and https only),
// change labels and their merge per day, the device-split rule, the series choice, funnel shares,
// rates and point changes, impact windows and cells, star rounding and the rank trend's day points.
#include "appdetail/performance/PanelCalculations.h"
#include "apps/AppDetailModels.h"

#include <QTest>

using namespace appdetail;

namespace {
// Checks plain calculation functions for the performance panels by value, without building a
// widget. Qt Test calls a slot whose name ends in _data first and then runs the slot of the same
// name once per table row; QFETCH reads that row's columns, so column names and types in the two
// slots must match. The helpers build changes and days with just the fields a test needs. The
// slots share no state, and today's date is passed in as an argument, so neither run order nor the
// clock matters.
MetadataChange panelCalculationsChange(const QString &field, std::optional<MetadataValue> to = std::nullopt)
{
    MetadataChange c;
    c.field = field;
    c.to = std::move(to);
    return c;
}

AppStoreDay day(const QString &date, std::optional<double> downloads = std::nullopt)
{
    AppStoreDay d;
    d.date = date;
    d.downloads = downloads;
    return d;
}
} // namespace

class PanelCalculationsTest : public QObject {
    Q_OBJECT

private slots:
    void settingsButtonOnlyForWebAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("button");
        QTest::newRow("https") << "https://quenmoor.example/settings/integrations" << true;
        QTest::newRow("http") << "http://localhost:8080/settings" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("custom scheme") << "quenmoor://settings" << false;
        // It begins with http, so looking at the prefix alone would offer a button; the space in
        // the host and the broken percent escape make it no valid URL.
        QTest::newRow("does not parse") << "http://exa mple.com/%zz" << false;
        QTest::newRow("empty") << "" << false;
    }
    void settingsButtonOnlyForWebAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, button);
        QCOMPARE(playSettingsButtonUrl(url).has_value(), button);
        QVERIFY(!playSettingsButtonUrl(std::nullopt));
    }

    void playNotices()
    {
        PlayConsolePanel panel;
        panel.lastError = QStringLiteral("Bucket gone");
        QCOMPARE(playNotice(PlayConsoleDisplayState::invalid, panel).message, QStringLiteral("Bucket gone"));
        QVERIFY(playNotice(PlayConsoleDisplayState::invalid, std::nullopt).message.startsWith(QStringLiteral("We could not read")));
        QCOMPARE(playNotice(PlayConsoleDisplayState::notConnected, panel).buttonTitle, QStringLiteral("Link Play Console"));
        QCOMPARE(playNotice(PlayConsoleDisplayState::pending, panel).buttonTitle, QStringLiteral("Check the setup"));
        QVERIFY(!playNotice(PlayConsoleDisplayState::notOwned, panel).buttonTitle);
        QCOMPARE(playNotice(PlayConsoleDisplayState::unavailable, std::nullopt).title, QStringLiteral("Google Play performance"));
    }

    // The lookup ignores case, as de and US show. A code that names no country, such as EU-27,
    // falls into the same group as the literal other.
    void countryNamesAndDays_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("de") << "de" << QString(QStringLiteral("🇩🇪 Germany"));
        QTest::newRow("us") << "US" << QString(QStringLiteral("🇺🇸 United States"));
        QTest::newRow("other") << "other" << "Other countries";
        QTest::newRow("eu-27") << "EU-27" << "Other countries";
    }
    void countryNamesAndDays()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QCOMPARE(playCountryName(code), name);
        // shortDay reads the day out of a full timestamp. Text that is no date comes back
        // unchanged instead of turning empty.
        QCOMPARE(shortDay(QStringLiteral("2024-03-01T00:00:00Z")), QStringLiteral("Mar 1"));
        QCOMPARE(shortDay(QStringLiteral("soon")), QStringLiteral("soon"));
    }

    // The label is the long text for a change and the chip the short one. Fields without a wording
    // of their own get their name capitalised word by word in both, so promo TEXT becomes Promo
    // Text.
    void changeLabels_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("to");  // empty: no value
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("chip");
        QTest::newRow("name") << "name" << "" << "Title changed" << "Title";
        QTest::newRow("title") << "title" << "" << "Title changed" << "Title";
        QTest::newRow("subtitle") << "subtitle" << "" << "Subtitle changed" << "Subtitle";
        // The chip capitalises the raw field name and keeps its underscore, because an underscore
        // does not start a new word.
        QTest::newRow("short description") << "short_description" << "" << "Short description updated" << "Short_description";
        QTest::newRow("version to") << "version" << "2.1" << "Updated to v2.1" << "v2.1";
        QTest::newRow("version bare") << "version" << "" << "New version" << "v";
        QTest::newRow("price") << "price" << "" << "Price changed" << "Price";
        QTest::newRow("screenshots") << "screenshots" << "" << "Screenshots updated" << "Screenshots";
        QTest::newRow("icon") << "icon" << "" << "Icon updated" << "Icon";
        QTest::newRow("description") << "description" << "" << "Description updated" << "Description";
        QTest::newRow("other") << "keywords" << "" << "Keywords" << "Keywords";
        QTest::newRow("words") << "promo TEXT" << "" << "Promo Text" << "Promo Text";
    }
    void changeLabels()
    {
        QFETCH(QString, field);
        QFETCH(QString, to);
        QFETCH(QString, label);
        QFETCH(QString, chip);
        const MetadataChange c = panelCalculationsChange(field, to.isEmpty() ? std::nullopt : std::optional(MetadataValue::fromText(to)));
        QCOMPARE(changeLabel(c), label);
        QCOMPARE(impactChangeChip(c), chip);
    }

    void changeLabelsMergePerDayInEventOrder()
    {
        // The first two events share a day, one given as a full timestamp and one as a bare date.
        // Both must land under 2026-03-04, so the key is the day part and not the event's whole
        // text.
        ChangeEvent first{QStringLiteral("2026-03-04T09:30:00Z"), {panelCalculationsChange(QStringLiteral("title")), panelCalculationsChange(QStringLiteral("screenshots"))}};
        ChangeEvent second{QStringLiteral("2026-03-04"), {panelCalculationsChange(QStringLiteral("version"), MetadataValue::fromNumber(3))}};
        ChangeEvent other{QStringLiteral("2026-03-09"), {panelCalculationsChange(QStringLiteral("icon"))}};
        const ChangeMap map = changeLabelsByDay({first, second, other});
        QCOMPARE(map.size(), 2);
        // Labels are joined first by the order of the events and then by the order of changes
        // inside an event, so a reordering in the merge breaks this line.
        QCOMPARE(map.value(QStringLiteral("2026-03-04")), QStringLiteral("Title changed, Screenshots updated, Updated to v3"));
        QCOMPARE(map.value(QStringLiteral("2026-03-09")), QStringLiteral("Icon updated"));
        QVERIFY(changeLabelsByDay({}).isEmpty());
    }

    // A part counts as not split when three things hold together: the panel is filtered to a
    // device, it carries a split map, and the map says false for the key. A missing key does not
    // trigger the rule.
    void noDeviceSplitRule_data()
    {
        QTest::addColumn<bool>("hasDevice");
        QTest::addColumn<bool>("hasMap");
        QTest::addColumn<int>("value");  // -1: key missing
        QTest::addColumn<bool>("unsplit");
        QTest::newRow("filtered, false") << true << true << 0 << true;
        QTest::newRow("filtered, true") << true << true << 1 << false;
        QTest::newRow("filtered, key missing") << true << true << -1 << false;
        QTest::newRow("no device") << false << true << 0 << false;
        QTest::newRow("no map") << true << false << 0 << false;
    }
    void noDeviceSplitRule()
    {
        QFETCH(bool, hasDevice);
        QFETCH(bool, hasMap);
        QFETCH(int, value);
        QFETCH(bool, unsplit);
        AppStorePanel panel;
        if (hasDevice)
            panel.device = QStringLiteral("mobile");
        if (hasMap) {
            QHash<QString, bool> split;
            if (value >= 0)
                split.insert(QStringLiteral("trafficSources"), value == 1);
            panel.deviceSplit = split;
        }
        QCOMPARE(hasNoDeviceSplit(panel, QStringLiteral("trafficSources")), unsplit);
    }

    void seriesChoice()
    {
        AppStorePanel panel;
        // The two lists differ in length, 90 and 400 days, so the size of a result is enough to
        // tell which list was chosen.
        QList<AppStoreDay> server, local;
        for (int i = 0; i < 90; ++i)
            server << day(QDate(2026, 1, 1).addDays(i).toString(Qt::ISODate), 1);
        for (int i = 0; i < 400; ++i)
            local << day(QDate(2025, 1, 1).addDays(i).toString(Qt::ISODate), 2);
        panel.series = server;
        // Without a device filter the 400 local days win over the 90 from the server; with no
        // local days the server series is used. Once a device is set below, the server series is
        // used even though local days exist.
        QCOMPARE(fullSeries(panel, local).size(), 400);
        QCOMPARE(fullSeries(panel, {}).size(), 90);
        panel.device = QStringLiteral("mac");
        QCOMPARE(fullSeries(panel, local).size(), 90);
        // The cut counts days back from the end: 30 of 400 remain, and the last one is still the
        // last local day. A list shorter than the range comes back whole, here 5 days for a range
        // of 90.
        QCOMPARE(cutByRange(local, PerfRange::d30).size(), 30);
        QCOMPARE(cutByRange(local, PerfRange::d30).last().date, local.last().date);
        QCOMPARE(cutByRange(local.mid(0, 5), PerfRange::d90).size(), 5);
        QCOMPARE(cutByRange(local, PerfRange::all).size(), 400);
        QCOMPARE(shownDevice(panel), PerformanceDevice::mac);
        panel.device = QStringLiteral("watch");
        QCOMPARE(shownDevice(panel), PerformanceDevice::all);
    }

    // Shares are part / impressions x 100, with a precision that depends on size: 9.876 is below
    // 10 and gets two decimals, while 12.34 gets one. Values above 100 are not capped. With 0
    // impressions there is nothing to divide by, so there is no text.
    void funnelTexts_data()
    {
        QTest::addColumn<double>("part");
        QTest::addColumn<double>("impressions");
        QTest::addColumn<QString>("share");  // empty: none
        QTest::newRow("two digits below 10") << 9.876 << 100.0 << "9.88% of impressions";
        QTest::newRow("one digit from 10") << 12.34 << 100.0 << "12.3% of impressions";
        QTest::newRow("above 100") << 120.0 << 100.0 << "120.0% of impressions";
        QTest::newRow("no impressions") << 5.0 << 0.0 << "";
    }
    void funnelTexts()
    {
        QFETCH(double, part);
        QFETCH(double, impressions);
        QFETCH(QString, share);
        QCOMPARE(funnelShareText(part, impressions).value_or(QString()), share);
        QCOMPARE(funnelRateText(std::nullopt), QStringLiteral("-"));
        QCOMPARE(funnelRateText(120), QStringLiteral("120.0%"));
        QCOMPARE(funnelRateText(9.876), QStringLiteral("9.88%"));
        QCOMPARE(funnelRangeLabel(PerfRange::all), QStringLiteral("all"));
        QCOMPARE(funnelRangeLabel(PerfRange::d30), QStringLiteral("30d"));
    }

    // The change is rounded to one decimal, and a rounded 0 gives no text: 5.04 - 5.0 = 0.04 is
    // dropped, while 0.06 shows as 0.1.
    void funnelPointChanges_data()
    {
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("previous");
        QTest::addColumn<QString>("text");  // empty: no change line
        QTest::newRow("rounds to zero") << 5.04 << 5.0 << "";
        QTest::newRow("small rise") << 5.06 << 5.0 << "↑ 0.1 pp";
        // 3.0 - 5.25 is -2.25, a value that binary doubles hold exactly, so this row pins the half
        // case: it rounds away from zero to 2.3. The arrow carries the sign.
        QTest::newRow("fall") << 3.0 << 5.25 << "↓ 2.3 pp";
        QTest::newRow("whole points") << 12.0 << 10.0 << "↑ 2 pp";
        QTest::newRow("equal") << 7.5 << 7.5 << "";
    }
    void funnelPointChanges()
    {
        QFETCH(double, current);
        QFETCH(double, previous);
        QFETCH(QString, text);
        QCOMPARE(funnelChangeText(funnelRateChange(current, previous)).value_or(QString()), text);
        QVERIFY(!funnelRateChange(current, std::nullopt));
        QVERIFY(!funnelRateChange(std::nullopt, previous));
    }

    void impactWindowsResolve()
    {
        ChangeImpact impact;
        // The keys are strings inserted as 28, 7, 14. Sorted as text they would come out as 14,
        // 28, 7, so the expected order needs a comparison by number.
        impact.windows.insert(QStringLiteral("28"), {});
        impact.windows.insert(QStringLiteral("7"), {});
        impact.windows.insert(QStringLiteral("14"), {});
        QCOMPARE(orderedWindowKeys(impact.windows), (QStringList{"7", "14", "28"}));
        QCOMPARE(resolvedImpactWindow(impact, QStringLiteral("14")), QStringLiteral("14"));
        // A window that the impact does not have falls back to 7, the first of the ordered keys;
        // 14 exists and is kept.
        QCOMPARE(resolvedImpactWindow(impact, QStringLiteral("30")), QStringLiteral("7"));
        impact.windows.insert(QStringLiteral("x"), {});
        QCOMPARE(orderedWindowKeys(impact.windows).first(), QStringLiteral("x"));  // not an integer: 0
        QVERIFY(!resolvedImpactWindow(ChangeImpact{}, QStringLiteral("7")));
    }

    // Colour follows meaning, not sign: a rise is green for downloads and red for crashes. A
    // change of 0 and a lone after value stay in the secondary text colour. With neither before
    // nor after there is no cell, even if a percentage is given.
    void impactCells_data()
    {
        QTest::addColumn<QString>("metric");
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<QVariant>("after");
        QTest::addColumn<QVariant>("pct");
        QTest::addColumn<QString>("value");  // empty: no row
        QTest::addColumn<int>("role");
        const QVariant none;
        // The percentage shown is the one passed in, rounded to one decimal; it is not recomputed,
        // as 10 to 12 would be +20%.
        QTest::newRow("downloads up") << "downloads" << QVariant(10.0) << QVariant(12.0) << QVariant(12.34) << "+12.3%" << int(Theme::Role::positiveGreen);
        QTest::newRow("crashes up") << "crashes" << QVariant(1.0) << QVariant(2.0) << QVariant(5.0) << "+5%" << int(Theme::Role::negativeRed);
        QTest::newRow("impressions down") << "impressions" << QVariant(9.0) << QVariant(8.0) << QVariant(-3.26) << "-3.3%" << int(Theme::Role::negativeRed);
        QTest::newRow("zero") << "sessions" << QVariant(9.0) << QVariant(9.0) << QVariant(0.0) << "0%" << int(Theme::Role::textSecondary);
        QTest::newRow("after only") << "proceeds" << none << QVariant(42.0) << none << "→ 42" << int(Theme::Role::textSecondary);
        QTest::newRow("before only") << "deletions" << QVariant(3.0) << none << none << "-" << int(Theme::Role::textTertiary);
        QTest::newRow("pct only") << "downloads" << none << none << QVariant(4.0) << "" << 0;
        QTest::newRow("unknown metric") << "installs" << QVariant(1.0) << QVariant(2.0) << QVariant(100.0) << "" << 0;
    }
    void impactCells()
    {
        QFETCH(QString, metric);
        QFETCH(QVariant, before);
        QFETCH(QVariant, after);
        QFETCH(QVariant, pct);
        QFETCH(QString, value);
        QFETCH(int, role);
        const auto opt = [](const QVariant &v) { return v.isValid() ? std::optional(v.toDouble()) : std::nullopt; };
        ImpactWindow window;
        window.complete = true;
        window.metrics.insert(metric, MetricDelta{opt(before), opt(after), opt(pct)});
        // The namespace is spelled out because inside the class the plain name finds the test slot
        // impactCells, which hides the function.
        const QList<ImpactCell> cells = appdetail::impactCells(window);
        if (value.isEmpty()) {
            QVERIFY(cells.isEmpty());
            return;
        }
        QCOMPARE(cells.size(), 1);
        QCOMPARE(cells.first().value, value);
        QCOMPARE(int(cells.first().role), role);
        // The arrow of an after-only value is read as a word.
        QCOMPARE(cells.first().spoken, value.startsWith(QStringLiteral("→")) ? QStringLiteral("now 42") : QString());
    }

    void impactStatusLine()
    {
        ImpactWindow w;
        // Both conditions hold at first, and the unfinished window wins. The second message
        // appears once the window is complete.
        w.complete = false;
        w.confounded = true;
        QCOMPARE(impactStatus(w), QStringLiteral("Window still filling"));
        w.complete = true;
        QCOMPARE(impactStatus(w), QStringLiteral("Another change landed inside this window"));
        w.confounded = false;
        QVERIFY(!impactStatus(w));
    }

    // Halves round up, so 2.5 gives 3 stars while 2.4999 gives 2, and the result is held between 0
    // and 5 for ratings outside the scale.
    void starRounding_data()
    {
        QTest::addColumn<double>("rating");
        QTest::addColumn<int>("amber");
        QTest::newRow("2.5") << 2.5 << 3;
        QTest::newRow("2.4999") << 2.4999 << 2;
        QTest::newRow("4.5") << 4.5 << 5;
        QTest::newRow("4.49") << 4.49 << 4;
        QTest::newRow("zero") << 0.0 << 0;
        QTest::newRow("negative") << -1.0 << 0;
        QTest::newRow("above five") << 7.0 << 5;
    }
    void starRounding()
    {
        QFETCH(double, rating);
        QFETCH(int, amber);
        QCOMPARE(filledStars(rating), amber);
    }

    void rankTrendSource()
    {
        QList<RankPoint> server;
        for (int i = 0; i < 10; ++i)
            server << RankPoint{i + 1, QDate(2026, 12, 1).addDays(i).toString(Qt::ISODate) + QStringLiteral("T08:00:00Z")};
        // One own day is too few, and the server points replace it with their time of day cut off.
        // With two, as below, the own days are returned unchanged.
        const QList<KeywordRankDay> one = {{QStringLiteral("2026-12-15"), 3}};
        const QList<KeywordRankDay> fromServer = rankTrendSourcePoints(one, server);
        QCOMPARE(fromServer.size(), 10);
        QCOMPARE(fromServer.first().day, QStringLiteral("2026-12-01"));
        const QList<KeywordRankDay> two = {{QStringLiteral("2026-12-14"), 4}, {QStringLiteral("2026-12-15"), 3}};
        QCOMPARE(rankTrendSourcePoints(two, server), two);
    }

    // The chart gets one point per calendar day up to today, 2026-12-16, ranked or not. The source
    // decides which of those days carry a position, so a single old point still gives 7 empty days
    // for d7.
    void rankTrendDayPoints_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<QStringList>("days");  // "yyyy-MM-dd=position" or "yyyy-MM-dd=" for unranked
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("firstDay");
        QTest::addColumn<QStringList>("ranked");  // "yyyy-MM-dd=position" expected
        const QDate today(2026, 12, 16);
        Q_UNUSED(today)
        QTest::newRow("7d of old points") << int(TrendRange::d7) << QStringList{"2026-01-01=4"} << 7 << "2026-12-10" << QStringList{};
        // Today is included in the count, so the window starts 29 days back: 2026-12-16 less 29
        // days is 2026-11-17.
        QTest::newRow("30d") << int(TrendRange::d30) << QStringList{"2026-12-15=3"} << 30 << "2026-11-17" << QStringList{"2026-12-15=3"};
        QTest::newRow("90d") << int(TrendRange::d90) << QStringList{"2026-12-15=3"} << 90 << "2026-09-18" << QStringList{"2026-12-15=3"};
        QTest::newRow("all from first day") << int(TrendRange::all) << QStringList{"2026-12-10=9", "2026-12-12=8"} << 7 << "2026-12-10" << QStringList{"2026-12-10=9", "2026-12-12=8"};
        // A first day that cannot be read makes today the start, which leaves one day; the
        // position 2 is lost because its day matches none.
        QTest::newRow("all, first day unparsable") << int(TrendRange::all) << QStringList{"soon=2"} << 1 << "2026-12-16" << QStringList{};
        QTest::newRow("later point wins") << int(TrendRange::d7) << QStringList{"2026-12-14=5", "2026-12-14=7"} << 7 << "2026-12-10" << QStringList{"2026-12-14=7"};
        // An entry without a position does not erase an earlier rank of the same day, whereas a
        // later position replaces it, as in the row above.
        QTest::newRow("unranked keeps ranked") << int(TrendRange::d7) << QStringList{"2026-12-14=5", "2026-12-14="} << 7 << "2026-12-10" << QStringList{"2026-12-14=5"};
        // The entry with an empty day must not decide the start; the range runs from 2026-12-15 to
        // 2026-12-16, which is 2 points.
        QTest::newRow("empty days ignored") << int(TrendRange::all) << QStringList{"=1", "2026-12-15=2"} << 2 << "2026-12-15" << QStringList{"2026-12-15=2"};
        QTest::newRow("no points") << int(TrendRange::d7) << QStringList{} << 0 << "" << QStringList{};
        QTest::newRow("start after today") << int(TrendRange::all) << QStringList{"2027-01-05=1"} << 0 << "" << QStringList{};
    }
    void rankTrendDayPoints()
    {
        QFETCH(int, range);
        QFETCH(QStringList, days);
        QFETCH(int, count);
        QFETCH(QString, firstDay);
        QFETCH(QStringList, ranked);
        QList<KeywordRankDay> source;
        for (const QString &d : days) {
            // split keeps empty parts, so "=1" gives an empty day and "2026-12-14=" an empty
            // position; both indexes exist as long as the text contains an equals sign.
            const QStringList parts = d.split(QLatin1Char('='));
            source << KeywordRankDay{parts[0], parts[1].isEmpty() ? std::nullopt : std::optional(parts[1].toInt())};
        }
        const QList<RankTrendPoint> points = rankTrendChartPoints(source, TrendRange(range), QDate(2026, 12, 16));
        QCOMPARE(points.size(), count);
        // first() and last() below need a list that is not empty.
        if (count == 0)
            return;
        QCOMPARE(points.first().date.date().toString(Qt::ISODate), firstDay);
        QCOMPARE(points.first().date.time(), QTime(0, 0));
        QCOMPARE(points.last().date.date(), QDate(2026, 12, 16));
        QStringList got;
        for (const RankTrendPoint &p : points)
            if (p.position)
                got << p.date.date().toString(Qt::ISODate) + QLatin1Char('=') + QString::number(*p.position);
        QCOMPARE(got, ranked);
    }
};

QTEST_MAIN(PanelCalculationsTest)
#include "tst_panel_calculations.moc"
