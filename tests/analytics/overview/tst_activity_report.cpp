// The activity report as the service sends it and as the saved copy keeps it, and the values the
// Activity page, the Overview headline and activity cards derive from it.
#include "analytics/data/AnalyticsService.h"
#include "analytics/overview/ActivityReport.h"

#include <QJsonDocument>
#include <QTest>

namespace {
// Uses the same decoding as a service answer, so a text that breaks the report's rules throws here
// instead of returning a partial report. defaultsAndFailures depends on that.
ActivityReport decoded(const char *text) { return AnalyticsService::decodeAnalytics<ActivityReport>(QByteArray(text)); }

// The arguments follow the field order of ActivityDay: date, active, 7-day figure, 28-day figure,
// sessions, seconds. Seconds default to 0 because only a few tests look at session time.
ActivityDay day(const char *date, double active, double a7, double a28, double sessions, double seconds = 0)
{
    return ActivityDay{QString::fromLatin1(date), active, a7, a28, sessions, seconds};
}
} // namespace

// Qt Test runs each private slot, and a slot ending in _data supplies the rows for the slot it is
// named after. The first tests turn JSON into a report and back; the later ones pass hand-made
// days or values to the functions that derive figures and texts. No state is shared between slots,
// so their order does not matter.
class TestActivityReport : public QObject {
    Q_OBJECT
private slots:
    void decodesTheServiceAnswer()
    {
        // The second screen carries nothing but its value, which makes it the probe for the
        // defaults checked at the end of this test.
        const ActivityReport r = decoded(R"({
            "filters": {"from": "2024-03-01", "to": "2024-03-10", "country": "de"},
            "ignored_filters": ["did"],
            "screens_ignore_platform": true,
            "sampled": true,
            "daily": [{"date": "2024-03-09", "active": 12, "active_7d": 40, "active_28d": 90, "sessions": 20, "seconds": 3600}],
            "headline": {"date": "2024-03-09", "dau": 12, "wau": 40, "mau": 90, "stickiness": 0.13, "sessions_per_active": 1.6,
                         "mean_session_seconds": 180, "from": "2024-03-01", "to": "2024-03-10",
                         "previous": {"dau": 10, "mau": 80}},
            "screen_events": 55,
            "screens": [{"value": "home_screen", "events": 50, "share": 0.9, "daily": [{"date": "2024-03-09", "events": 50}]},
                        {"value": "__other__"}]
        })");
        QCOMPARE(r.filters.country, std::optional<QString>(QStringLiteral("de")));
        QCOMPARE(r.ignoredFilters, QStringList{QStringLiteral("did")});
        QVERIFY(r.screensIgnorePlatform && r.sampled);
        QCOMPARE(r.daily, (QList<ActivityDay>{day("2024-03-09", 12, 40, 90, 20, 3600)}));
        // Figures that stand directly in "headline" land in current, while those nested under
        // "previous" land in previous, although both use the same key names.
        QCOMPARE(r.headline.current.sessionsPerActive, std::optional<double>(1.6));
        QCOMPARE(r.headline.current.meanSessionSeconds, std::optional<double>(180));
        QCOMPARE(r.headline.current.to, std::optional<QString>(QStringLiteral("2024-03-10")));
        QCOMPARE(r.headline.previous.dau, std::optional<double>(10));
        // The previous object names only dau and mau. The missing wau has to stay absent, since a
        // 0 would read as a measured value.
        QCOMPARE(r.headline.previous.wau, std::nullopt);
        QCOMPARE(r.screenEvents, 55.0);
        QCOMPARE(r.screens.size(), 2);
        QCOMPARE(r.screens[1].events, 0.0);         // a missing count is 0
        QCOMPARE(r.screens[1].share, std::nullopt);  // a missing share stays absent
        QVERIFY(r.screens[1].daily.isEmpty());
    }

    // The expected numbers hold for both key sets the test loops over, so each row is one rule
    // about spelling and not about who wrote the text.
    void windowFiguresAcceptEveryKeyForm_data()
    {
        QTest::addColumn<QByteArray>("dayJson");
        QTest::addColumn<double>("weekly");
        QTest::addColumn<double>("monthly");
        QTest::newRow("snake") << QByteArray(R"({"date":"2024-03-01","active_7d":7,"active_28d":28})") << 7.0 << 28.0;
        QTest::newRow("capitalised") << QByteArray(R"({"date":"2024-03-01","active7D":7,"active28D":28})") << 7.0 << 28.0;
        QTest::newRow("plain") << QByteArray(R"({"date":"2024-03-01","active7d":7,"active28d":28})") << 7.0 << 28.0;
        // With both spellings present, active7d gives 3 and the 9 under active_7d is ignored. No
        // 28-day key is there in any spelling, so that figure is 0.
        QTest::newRow("plain wins over snake") << QByteArray(R"({"date":"2024-03-01","active7d":3,"active_7d":9})") << 3.0 << 0.0;
        // A null counts as a missing key: the lookup goes past active7d and takes 5 from active7D.
        QTest::newRow("null falls through") << QByteArray(R"({"date":"2024-03-01","active7d":null,"active7D":5})") << 5.0 << 0.0;
        QTest::newRow("none") << QByteArray(R"({"date":"2024-03-01"})") << 0.0 << 0.0;
    }
    void windowFiguresAcceptEveryKeyForm()
    {
        QFETCH(QByteArray, dayJson);
        QFETCH(double, weekly);
        QFETCH(double, monthly);
        // A day must read the same under either key set, so the alternative spellings may not be
        // tied to just one of them.
        for (json::Keys keys : {json::Keys::analytics, json::Keys::plain}) {
            // Reads one day directly through its codec, so a wrong figure points at the day's own
            // reading and not at the report around it.
            const ActivityDay d = json::Codec<ActivityDay>::read(QJsonDocument::fromJson(dayJson).object(), keys);
            QCOMPARE(d.active7d, weekly);
            QCOMPARE(d.active28d, monthly);
        }
    }

    void defaultsAndFailures()
    {
        // Only the filters: empty lists, false flags, no figures.
        const ActivityReport bare = decoded(R"({"filters": {"from": "2024-03-01", "to": "2024-03-10"}})");
        QVERIFY(bare.daily.isEmpty() && bare.screens.isEmpty() && bare.ignoredFilters.isEmpty());
        QCOMPARE(bare.headline, ActivityHeadline{});
        QCOMPARE(bare.screenEvents, 0.0);
        // A headline without "previous" has empty previous figures.
        const ActivityReport noPrevious = decoded(R"({"filters": {"from": "a", "to": "b"}, "headline": {"dau": 4}})");
        QCOMPARE(noPrevious.headline.current.dau, std::optional<double>(4));
        QCOMPARE(noPrevious.headline.previous, ActivityFigures{});

        // Each text breaks one rule, so a text that decodes names the rule that was lost. The
        // range "a" to "b" already decoded in the headline case above, which means the filters are
        // not what makes the later texts fail. The quoted "7" and "4" show that digits inside a
        // text are not converted, either in a day or in the headline.
        const char *broken[] = {
            R"({"daily": []})",                                                              // no filters
            R"({"filters": {"from": "a", "to": "b"}, "daily": [{"active": 1}]})",            // a day without a date
            R"({"filters": {"from": "a", "to": "b"}, "screens": [{"events": 1}]})",          // a screen without a value
            R"({"filters": {"from": "a", "to": "b"}, "screen_events": "many"})",             // a text for a number
            R"({"filters": {"from": "a", "to": "b"}, "daily": [{"date": "x", "active_7d": "7"}]})",
            R"({"filters": {"from": "a", "to": "b"}, "headline": {"dau": "4"}})",
        };
        for (const char *text : broken) {
            // Set afresh for each text, so one that threw cannot hide a later one that did not.
            bool failed = false;
            try {
                decoded(text);
            } catch (const std::exception &) {
                failed = true;
            }
            // The text doubles as the failure message and tells which entry decoded when it should
            // have thrown.
            QVERIFY2(failed, text);
        }
    }

    void savedCopyReadsBackEqual()
    {
        const ActivityReport r = decoded(R"({
            "filters": {"from": "2024-03-01", "to": "2024-03-10", "platform": "ios"},
            "daily": [{"date": "2024-03-09", "active": 12, "active_7d": 40, "active_28d": 90, "sessions": 20, "seconds": 3600}],
            "headline": {"date": "2024-03-09", "dau": 12, "previous": {"dau": 10}},
            "screen_events": 5,
            "screens": [{"value": "home", "events": 5, "daily": [{"date": "2024-03-09", "events": 5}]}]
        })");
        QByteArray saved;
        // Written with the plain keys, unlike the snake-case text the report came from. The checks
        // below therefore look for active7d, and the final read must use the same key set.
        json::emitJson(r, json::Keys::plain, saved);
        const QJsonObject object = QJsonDocument::fromJson(saved).object();
        QCOMPARE(object.value(QStringLiteral("headline")).toObject().value(QStringLiteral("dau")).toDouble(), 12.0);
        // contains() would also be true for a key holding null, so this demands that an absent
        // figure is left out altogether. The share of a screen follows the same rule below.
        QVERIFY(!object.value(QStringLiteral("headline")).toObject().contains(QStringLiteral("wau")));
        QVERIFY(object.value(QStringLiteral("daily")).toArray().first().toObject().contains(QStringLiteral("active7d")));
        QVERIFY(!object.value(QStringLiteral("screens")).toArray().first().toObject().contains(QStringLiteral("share")));
        const ActivityReport back = json::Codec<ActivityReport>::read(object, json::Keys::plain);
        QCOMPARE(back, r);
        // Equal reports must have equal hashes, or a hashed container would treat the copy read
        // back as a different key.
        QCOMPARE(qHash(back), qHash(r));
    }

    void completedDaysDropTodayAndLeadingEmptyDays()
    {
        // The first two days are all zero, the third has only a 7-day figure, the fourth has 2
        // sessions and no active count, and the fifth serves as today.
        const QList<ActivityDay> five = {day("2024-03-01", 0, 0, 0, 0), day("2024-03-02", 0, 0, 0, 0), day("2024-03-03", 0, 4, 0, 0),
                                         day("2024-03-04", 0, 0, 0, 2), day("2024-03-05", 3, 3, 3, 3)};
        // Today's entry goes first, then the leading days without active installs or sessions. The
        // 7-day figure of 4 does not save the third day, while 2 sessions are enough to keep the
        // fourth, so only five[3] is left.
        QCOMPARE(completedActivityDays(five, QStringLiteral("2024-03-05")), QList<ActivityDay>{five[3]});
        // Changing this copy leaves five as it was, and the last two checks still need the
        // original.
        QList<ActivityDay> six = five;
        // An all-zero day that follows a day with sessions. It must survive, because only empty
        // days at the start are dropped; a gap in the middle is real data.
        six[4] = day("2024-03-05", 0, 0, 0, 0);
        six.append(day("2024-03-06", 9, 9, 9, 9));
        // The outer parentheses are needed: the preprocessor does not treat braces as grouping, so
        // the comma in the list would otherwise split the macro's arguments.
        QCOMPARE(completedActivityDays(six, QStringLiteral("2024-03-06")), (QList<ActivityDay>{six[3], six[4]}));
        // With the first date as today nothing may remain, so days after today are dropped as
        // well, even those with sessions or active installs.
        QVERIFY(completedActivityDays(five, QStringLiteral("2024-03-01")).isEmpty());
        // All three days lie before today, yet none has active installs or sessions, so trimming
        // the start uses up the whole list.
        QVERIFY(completedActivityDays(five.mid(0, 3), QStringLiteral("2024-03-10")).isEmpty());
    }

    void ratiosNeverDivideByZero()
    {
        // Day a has usable figures throughout: 10 / 40 = 0.25, 15 / 10 = 1.5 and 1500 / 15 = 100
        // seconds. Days b and c put zeros in different places to reach the cases without a value.
        const QList<ActivityDay> days = {day("a", 10, 0, 40, 15, 1500), day("b", 0, 0, 40, 0, 0), day("c", 5, 0, 0, 0, 0)};
        // Day c has no 28-day figure to divide by. Day b does have one, 40, but with no active
        // installs it too gives no value instead of 0.
        QCOMPARE(dailyStickiness(days), (QList<std::optional<double>>{0.25, std::nullopt, std::nullopt}));
        // Day c shows the difference between none and zero: 0 sessions over 5 active installs is a
        // real 0, whereas day b has nothing to divide by.
        QCOMPARE(dailySessionsPerActive(days), (QList<std::optional<double>>{1.5, std::nullopt, 0.0}));
        QCOMPARE(dailySessionLength(days), (QList<std::optional<double>>{100.0, std::nullopt, std::nullopt}));
    }

    // The input is a fraction, so 0.004 means 0.4%. Small changes keep one decimal and larger ones
    // are whole numbers; the rows place the switch somewhere between 0.49% and 12.6%.
    void changeText_data()
    {
        QTest::addColumn<double>("change");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.4%") << 0.004 << "+0.4%";
        // 0.04% rounds to nothing at one decimal, and the result then carries neither a sign nor a
        // decimal.
        QTest::newRow("rounds to zero") << 0.0004 << "0%";
        QTest::newRow("0.07%") << 0.0007 << "+0.1%";
        QTest::newRow("-0.49%") << -0.0049 << "-0.5%";
        QTest::newRow("12.6%") << 0.126 << "+13%";
        QTest::newRow("-25%") << -0.25 << "-25%";
        // 12.345 is 1234.5%, which rounds up to 1,235 and gets a thousands separator.
        QTest::newRow("grouped") << 12.345 << "+1,235%";
    }
    void changeText()
    {
        QFETCH(double, change);
        QFETCH(QString, text);
        QCOMPARE(activityChangeText(change), text);
        // Does not depend on the row: a change that could not be worked out shows a dash, which
        // keeps it apart from "0%".
        QCOMPARE(activityChangeText(std::nullopt), QStringLiteral("-"));
    }

    void screenLabels_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("label");
        // The reserved value gets a fixed label. The other rows go through the general rule, where
        // underscores become spaces and a leading lowercase letter is raised.
        QTest::newRow("other") << "__other__" << "Other screens";
        QTest::newRow("word") << "settings" << "Settings";
        QTest::newRow("digits") << "2fa_setup" << "2fa setup";
        QTest::newRow("camel") << "HomeScreen" << "HomeScreen";
        QTest::newRow("spaced") << "Home screen" << "Home screen";
        // Markup comes back untouched. Showing it literally is up to the widget, which the
        // Activity page test checks through the label's text format.
        QTest::newRow("markup") << "<b>x</b>" << "<b>x</b>";
        QTest::newRow("empty") << "" << "";
    }
    void screenLabels()
    {
        QFETCH(QString, value);
        QFETCH(QString, label);
        QCOMPARE(activityScreenLabel(value), label);
    }
};

QTEST_MAIN(TestActivityReport)
#include "tst_activity_report.moc"
