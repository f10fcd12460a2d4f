/*
 * Checks the functions that turn numbers, counts, days and times into display text, by comparing
 * their results with exact strings. Most tests are a pair: a slot ending in _data fills a table,
 * and Qt Test runs the slot of the base name once per row. The time zone and the default locale
 * are process-wide state, pinned before the first test; a test that changes the locale puts it
 * back at its end, because later rows rely on it. Number and day texts must not follow that
 * locale, while clock times must.
 */
#include "support/UserTime.h"
#include "ui/CaptionText.h"
#include "ui/Formatting.h"

#include <QLocale>
#include <QTimeZone>
#include <QtTest>

#include <limits>


class FormattingTest : public QObject {
    Q_OBJECT
private slots:
    // Times are the user's: the texts below are those of en_US in Tokyo (UTC+9, no summer time),
    // whatever the machine runs in.
    void initTestCase()
    {
        // Qt Test runs initTestCase before the other slots, so the time rows below can count on
        // UTC+9. Without the pin, a row such as 22:30 UTC shown as 7:30 AM would depend on the
        // machine.
        testsupport::pinUserTimeZoneAndLocale("Asia/Tokyo", QStringLiteral("en_US"));
    }

    // The rows sit on the edges where rounding or the unit changes, since a change in either shows
    // there first.
    void compact_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("currency");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << false << "0";
        QTest::newRow("999") << 999.0 << false << "999";
        QTest::newRow("999.49") << 999.49 << false << "999";
        // The unit is chosen after rounding: 999.5 becomes 1000 and therefore reads 1k, while
        // 999.49 becomes 999 and stays plain.
        QTest::newRow("999.5 rounds up to 1k") << 999.5 << false << "1k";
        QTest::newRow("half to even below 1000") << 2.5 << false << "2";
        QTest::newRow("0.5 to even") << 0.5 << false << "0";
        QTest::newRow("1234") << 1234.0 << false << "1.2k";
        // Two rounding rules meet in one function. Below 1000 a tie goes to the even digit, so 2.5
        // gives 2; with a unit a tie goes away from zero, so 1.25 thousand gives 1.3k.
        QTest::newRow("1250 away from zero") << 1250.0 << false << "1.3k";
        QTest::newRow("15000") << 15000.0 << false << "15k";
        QTest::newRow("999949") << 999949.0 << false << "999.9k";
        // 999.95 thousand would round to 1,000.0k, so the value moves up to the next unit and
        // reads 1M. One less, 999,949, still rounds down to 999.9k.
        QTest::newRow("999950") << 999950.0 << false << "1M";
        QTest::newRow("1234567") << 1234567.0 << false << "1.2M";
        // M is the largest unit. Bigger values keep it and gain thousands separators instead.
        QTest::newRow("billion stays M") << 1e9 << false << "1,000M";
        QTest::newRow("2.5 billion") << 2.5e9 << false << "2,500M";
        QTest::newRow("negative currency") << -1234.0 << true << "-$1.2k";
        QTest::newRow("currency") << 42.0 << true << "$42";
        // A value that rounds to zero from below keeps its minus sign, but a negative zero passed
        // in counts as plain zero.
        QTest::newRow("small negative keeps sign") << -0.3 << false << "-0";
        QTest::newRow("negative zero has no sign") << -0.0 << false << "0";
        QTest::newRow("negative millions") << -3400000.0 << true << "-$3.4M";
    }
    void compact()
    {
        QFETCH(double, value);
        QFETCH(bool, currency);
        QFETCH(QString, text);
        QCOMPARE(compactNumber(value, currency), text);
    }

    // One table serves three functions: op picks the function, and lower and upper are the least
    // and greatest number of decimals. After op comes the value and then the digits, so "fixed 1
    // of 3" means 3.0 with one decimal.
    void decimals_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("lower");
        QTest::addColumn<int>("upper");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole 12.6") << "whole" << 12.6 << 0 << 0 << "13";
        QTest::newRow("whole 1000") << "whole" << 1000.0 << 0 << 0 << "1,000";
        QTest::newRow("whole 2.5 even") << "whole" << 2.5 << 0 << 0 << "2";
        QTest::newRow("whole 3.5 even") << "whole" << 3.5 << 0 << 0 << "4";
        QTest::newRow("whole -1234.4") << "whole" << -1234.4 << 0 << 0 << "-1,234";
        QTest::newRow("whole big") << "whole" << 1234567890123.0 << 0 << 0 << "1,234,567,890,123";
        QTest::newRow("fixed 1 of 3") << "fixed" << 3.0 << 1 << 1 << "3.0";
        QTest::newRow("fixed 2 of 234.5") << "fixed" << 234.5 << 2 << 2 << "234.50";
        QTest::newRow("fixed 1 of 0.25 even") << "fixed" << 0.25 << 1 << 1 << "0.2";
        QTest::newRow("fixed 1 of 0.35 even") << "fixed" << 0.35 << 1 << 1 << "0.4";
        // The double nearest to 0.15 lies slightly below it, so rounding the binary value would
        // give 0.1. Expecting 0.2 fixes the rule that ties are judged on the decimal digits as
        // written, here going to the even digit 2.
        QTest::newRow("fixed 1 of 0.15 decimal half") << "fixed" << 0.15 << 1 << 1 << "0.2";
        QTest::newRow("fixed 0 equals whole") << "fixed" << 2.5 << 0 << 0 << "2";
        // Rounding can carry into a new digit group: 999.96 becomes 1,000.0, so the separators
        // have to be placed after rounding.
        QTest::newRow("fixed carry") << "fixed" << 999.96 << 1 << 1 << "1,000.0";
        QTest::newRow("fixed 1 of 1234.5") << "fixed" << 1234.5 << 1 << 1 << "1,234.5";
        QTest::newRow("flex 2.0") << "flex" << 2.0 << 0 << 1 << "2";
        QTest::newRow("flex 1.25") << "flex" << 1.25 << 0 << 1 << "1.2";
        QTest::newRow("flex 12.3") << "flex" << 12.3 << 0 << 1 << "12.3";
        QTest::newRow("flex 3.10") << "flex" << 3.10 << 0 << 2 << "3.1";
        QTest::newRow("flex 3.0") << "flex" << 3.0 << 0 << 2 << "3";
        QTest::newRow("flex 0.004") << "flex" << 0.004 << 0 << 2 << "0";
        // A double this small is usually written with an exponent in its shortest form. The result
        // still has to be a plain 0.
        QTest::newRow("flex tiny exponent") << "flex" << 1.5e-7 << 0 << 2 << "0";
        // Trailing zeros are dropped only down to the lower bound: 5.00 loses one zero and keeps
        // the other.
        QTest::newRow("flex lower kept") << "flex" << 5.0 << 1 << 2 << "5.0";
    }
    void decimals()
    {
        QFETCH(QString, op);
        QFETCH(double, value);
        QFETCH(int, lower);
        QFETCH(int, upper);
        QFETCH(QString, text);
        // The whole rows ignore lower and upper, the fixed rows read lower alone, and any other op
        // value goes to flexibleDecimal.
        if (op == QLatin1String("whole"))
            QCOMPARE(wholeNumber(value), text);
        else if (op == QLatin1String("fixed"))
            QCOMPARE(fixedDecimal(lower, value), text);
        else
            QCOMPARE(flexibleDecimal(value, lower, upper), text);
    }

    void grouped_data()
    {
        // The rows cast their literals to qint64 because Qt Test requires the streamed type to
        // match the column type exactly.
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("1234567") << qint64(1234567) << "1,234,567";
        QTest::newRow("-1234") << qint64(-1234) << "-1,234";
        QTest::newRow("999") << qint64(999) << "999";
        QTest::newRow("0") << qint64(0) << "0";
        // The magnitude of the smallest qint64 is one more than the largest, so code that negates
        // the value before grouping would overflow on this row.
        QTest::newRow("min") << std::numeric_limits<qint64>::min() << "-9,223,372,036,854,775,808";
    }
    void grouped()
    {
        QFETCH(qint64, value);
        QFETCH(QString, text);
        QCOMPARE(groupedInteger(value), text);
    }

    // A count and its noun: the singular for exactly 1, the plural for every other count, 0 too.
    void countedNouns_data()
    {
        // A null plural asks for the noun with an s added; a noun such as reply has to bring its
        // own. A plural that is given is still ignored when the count is 1.
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("noun");
        QTest::addColumn<QString>("plural");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << qint64(1) << "keyword" << QString() << "1 keyword";
        QTest::newRow("two") << qint64(2) << "keyword" << QString() << "2 keywords";
        QTest::newRow("none") << qint64(0) << "app" << QString() << "0 apps";
        QTest::newRow("grouped") << qint64(1204) << "keyword" << QString() << "1,204 keywords";
        // Only exactly 1 is singular, so -1 takes the plural although its magnitude is one.
        QTest::newRow("minus one") << qint64(-1) << "day" << QString() << "-1 days";
        QTest::newRow("own plural, one") << qint64(1) << "analytics request" << "analytics requests" << "1 analytics request";
        QTest::newRow("own plural") << qint64(3) << "reply" << "replies" << "3 replies";
    }
    void countedNouns()
    {
        QFETCH(qint64, count);
        QFETCH(QString, noun);
        QFETCH(QString, plural);
        QFETCH(QString, text);
        QCOMPARE(countedNoun(count, noun, plural), text);
    }

    // The user's own locale never changes the texts.
    void localeIndependent()
    {
        // A default-constructed QLocale is a copy of the current default, which lets the test
        // restore it after the loop.
        const QLocale saved;
        // German and French write the decimal mark as a comma, and these languages have their own
        // month names, so a formatter that read the default locale would fail here.
        for (auto lang : {QLocale::German, QLocale::Japanese, QLocale::French}) {
            QLocale::setDefault(QLocale(lang));
            QCOMPARE(fixedDecimal(1, 1234.5), QStringLiteral("1,234.5"));
            QCOMPARE(compactNumber(1234567, false), QStringLiteral("1.2M"));
            QCOMPARE(shortDayLabel(QStringLiteral("2024-03-05")), QStringLiteral("Mar 5"));
        }
        QLocale::setDefault(saved);
    }

    // The label uses the day as written in the text, with no time zone conversion, and text
    // without a real leading day comes back whole.
    void dayLabels_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("label");
        QTest::newRow("day key") << "2024-03-05" << "Mar 5";
        // This instant is already Mar 6 in the pinned Tokyo zone, yet the label stays on the
        // written day, Mar 5.
        QTest::newRow("late UTC timestamp") << "2024-03-05T22:30:00Z" << "Mar 5";
        QTest::newRow("offset timestamp keeps its written day") << "2024-03-05T23:30:00-05:00" << "Mar 5";
        QTest::newRow("no leading zero") << "2023-11-20" << "Nov 20";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("week label") << "2024-W10" << "2024-W10";
        // The shape is right but February has no 30th, so the digits have to be checked as a real
        // date too.
        QTest::newRow("invalid day") << "2024-02-30" << "2024-02-30";
        QTest::newRow("short month digits") << "2024-3-5xxxx" << "2024-3-5xxxx";
        QTest::newRow("whole text unchanged") << "not a day at all" << "not a day at all";
    }
    void dayLabels()
    {
        QFETCH(QString, input);
        QFETCH(QString, label);
        QCOMPARE(shortDayLabel(input), label);
    }

    // The one style of a day with its year; a sync time of an earlier year reads the same way.
    void longDayLabels_data()
    {
        // Each input goes through two functions. label keeps the written day, while withTime moves
        // an instant into the user's time zone, so the two can name different days: 22:30 UTC on
        // Mar 5 is 7:30 on Mar 6 in Tokyo.
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("withTime");
        QTest::newRow("day key") << "2026-12-18" << "Dec 18, 2026" << "Dec 18, 2026";
        // A time without an offset is a wall time, not an instant, so it is shown as written. The
        // space before AM is the narrow no-break space U+202F; an ordinary space would not compare
        // equal.
        QTest::newRow("day and wall time") << "2026-12-18 06:00" << "Dec 18, 2026" << "Dec 18, 2026 at 6:00\u202fAM";
        QTest::newRow("afternoon wall time") << "2026-12-18T18:05" << "Dec 18, 2026" << "Dec 18, 2026 at 6:05\u202fPM";
        // An instant is shown in the current time zone, on its day there.
        QTest::newRow("UTC instant") << "2025-03-05T22:30:00Z" << "Mar 5, 2025" << "Mar 6, 2025 at 7:30\u202fAM";
        QTest::newRow("instant with an offset") << "2025-03-05T08:00:00+01:00" << "Mar 5, 2025" << "Mar 5, 2025 at 4:00\u202fPM";
        QTest::newRow("instant with a fraction") << "2025-03-05T00:15:00.250Z" << "Mar 5, 2025" << "Mar 5, 2025 at 9:15\u202fAM";
        QTest::newRow("not a day") << "yesterday" << "yesterday" << "yesterday";
        // longDayLabel accepts a day followed by other text, but syncTimeLabel returns the whole
        // input when the rest is not a time.
        QTest::newRow("day and other text") << "2026-12-18 soon" << "Dec 18, 2026" << "2026-12-18 soon";
    }
    void longDayLabels()
    {
        QFETCH(QString, input);
        QFETCH(QString, label);
        QFETCH(QString, withTime);
        QCOMPARE(longDayLabel(input), label);
        // A now in 2030 puts the days of these rows in an earlier year, so the year is shown and
        // neither today nor yesterday can appear.
        const QDateTime later(QDate(2030, 6, 1), QTime(3, 0), QTimeZone::utc());
        QCOMPARE(syncTimeLabel(input, later), withTime);
    }

    // The one style of a sync, check or update time: the day relative to now in the user's time
    // zone (Tokyo here), then the locale's short time.
    void syncTimes_data()
    {
        // Each row carries its own now and locale, so the relative words can be checked against a
        // fixed moment.
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        // 15:00 on Dec 28 in Tokyo.
        const QDateTime now(QDate(2026, 12, 28), QTime(6, 0), QTimeZone::utc());
        const QString us = QStringLiteral("en_US");
        QTest::newRow("instant today") << now << us << "2026-12-27T22:30:00Z" << "today at 7:30\u202fAM";
        QTest::newRow("instant yesterday") << now << us << "2026-12-27T06:00:00Z" << "yesterday at 3:00\u202fPM";
        // 20:00 UTC on Dec 26 is 5:00 on Dec 27 in Tokyo. Days are compared after conversion, so
        // this is yesterday and not two days back.
        QTest::newRow("yesterday in Tokyo, two days back in UTC") << now << us << "2026-12-26T20:00:00Z" << "yesterday at 5:00\u202fAM";
        QTest::newRow("two days back") << now << us << "2026-12-26T06:00:00Z" << "Dec 26 at 3:00\u202fPM";
        QTest::newRow("this year, with a fraction") << now << us << "2026-03-05T00:15:00.250Z" << "Mar 5 at 9:15\u202fAM";
        QTest::newRow("the same day a year before") << now << us << "2025-12-28T06:00:00Z" << "Dec 28, 2025 at 3:00\u202fPM";
        // 08:00 at +01:00 is 07:00 UTC, or 16:00 in Tokyo: one hour after now, but on the same day
        // and so still today.
        QTest::newRow("an offset") << now << us << "2026-12-28T08:00:00+01:00" << "today at 4:00\u202fPM";
        // Future days get no relative word; they are written like other days of the year.
        QTest::newRow("a later day") << now << us << "2026-12-30T00:00:00Z" << "Dec 30 at 9:00\u202fAM";
        QTest::newRow("wall time today") << now << us << "2026-12-28 06:00" << "today at 6:00\u202fAM";
        QTest::newRow("wall time with seconds") << now << us << "2026-12-28 06:00:00" << "today at 6:00\u202fAM";
        QTest::newRow("wall time yesterday") << now << us << "2026-12-27T18:05" << "yesterday at 6:05\u202fPM";
        QTest::newRow("day today") << now << us << "2026-12-28" << "today";
        QTest::newRow("day yesterday") << now << us << "2026-12-27" << "yesterday";
        QTest::newRow("day this year") << now << us << "2026-01-02" << "Jan 2";
        QTest::newRow("day of an earlier year") << now << us << "2025-12-31" << "Dec 31, 2025";
        QTest::newRow("not a time") << now << us << "today 06:00" << "today 06:00";
        QTest::newRow("empty") << now << us << "" << "";
        // Jan 1, 2027, 10:00 in Tokyo: yesterday lies in the year before.
        const QDateTime newYear(QDate(2027, 1, 1), QTime(1, 0), QTimeZone::utc());
        // The test for yesterday comes before the one for the year. Otherwise Dec 31, seen from
        // Jan 1, would be written out with its year.
        QTest::newRow("yesterday across the year") << newYear << us << "2026-12-31" << "yesterday";
        QTest::newRow("two days back across the year") << newYear << us << "2026-12-30T06:00:00Z" << "Dec 30, 2026 at 3:00\u202fPM";
        QTest::newRow("Dec 31 in UTC, today in Tokyo") << newYear << us << "2026-12-31T16:00:00Z" << "today at 1:00\u202fAM";
        // The locale's own short time.
        QTest::newRow("en_GB") << now << "en_GB" << "2026-12-27T22:30:00Z" << "today at 07:30";
        QTest::newRow("de_DE wall time") << now << "de_DE" << "2026-12-27 19:45" << "yesterday at 19:45";
        // The locale shapes the time alone; the month name stays English.
        QTest::newRow("fr_CA") << now << "fr_CA" << "2026-03-05T00:15:00Z" << "Mar 5 at 09 h 15";
    }
    void syncTimes()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, locale);
        QFETCH(QString, input);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(syncTimeLabel(input, now), text);
        // Text with Z or an offset parses to an instant, and syncTimeText must then agree with the
        // label. Plain days and wall times parse as local time and are left out, since they are
        // not instants.
        if (const QDateTime instant = QDateTime::fromString(input, Qt::ISODateWithMs); instant.isValid() && instant.timeSpec() != Qt::LocalTime)
            QCOMPARE(syncTimeText(instant, now), text);
        // The screens' clock, once pinned, is the one they read.
        setDisplayClockForTesting([now] { return now; });
        // The overload without a now has to give the same text from the pinned clock.
        QCOMPARE(syncTimeLabel(input), text);
        // An empty function takes the pin off, so that later tests do not inherit this row's now.
        setDisplayClockForTesting({});
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    }

    // The one time style: the locale's short time, its own hours (12 or 24) and separators.
    void shortTimes_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("morning");
        QTest::addColumn<QString>("evening");
        QTest::newRow("en_US") << "en_US" << "7:02\u202fAM" << "7:45\u202fPM";
        QTest::newRow("en_GB") << "en_GB" << "07:02" << "19:45";
        QTest::newRow("de_DE") << "de_DE" << "07:02" << "19:45";
        QTest::newRow("fr_CA") << "fr_CA" << "07 h 02" << "19 h 45";
        QTest::newRow("ja_JP") << "ja_JP" << "7:02" << "19:45";
    }
    void shortTimes()
    {
        QFETCH(QString, locale);
        QFETCH(QString, morning);
        QFETCH(QString, evening);
        const QDateTime at(QDate(2026, 12, 16), QTime(7, 2), QTimeZone::utc());
        QCOMPARE(shortTimeText(at, locale, "UTC"), morning);
        // 12 hours and 43 minutes after 7:02 is 19:45, which shows whether a locale uses 12 or 24
        // hours.
        QCOMPARE(shortTimeText(at.addSecs(12 * 3600 + 43 * 60), locale, "UTC"), evening);
        // The user's locale and time zone by default; a wall time is shown as written.
        QLocale::setDefault(QLocale(locale));
        // Nine hours earlier is 22:02 UTC on the day before, which is 7:02 in Tokyo, so the
        // defaults must give the same morning text.
        QCOMPARE(shortTimeText(at.addSecs(-9 * 3600)), morning);
        QCOMPARE(shortTimeText(QTime(19, 45)), evening);
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        QCOMPARE(dayAndTimeText(at), QStringLiteral("Dec 16, 2026 at 4:02\u202fPM"));
    }

    // A wrapped caption keeps its last two words together: no word alone on the last line.
    void captionsWithoutOrphans_data()
    {
        // The last two words are joined by the no-break space U+00A0, but only when there are at
        // least three words. A caption of two words would otherwise become one unbreakable line.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::newRow("note") << "Above 1,250 store downloads: reinstalls count" << "Above 1,250 store downloads: reinstalls\u00a0count";
        QTest::newRow("two words") << "reinstalls count" << "reinstalls count";
        QTest::newRow("one word") << "count" << "count";
        // A space at the end does not count as the start of another word, and it is kept.
        QTest::newRow("trailing space") << "85% of 1,000 downloads " << "85% of 1,000\u00a0downloads ";
        QTest::newRow("empty") << "" << "";
        // A compound's hyphen is joined to the word after it; a dash between spaces is not.
        QTest::newRow("compound") << "that's a read-only key." << QStringLiteral("that's a read-\u2060only\u00a0key.");
        QTest::newRow("digits") << "the 6-digit code" << QStringLiteral("the 6-\u2060digit\u00a0code");
        // The two rules work separately: two words get no no-break space, but the hyphen is still
        // followed by the word joiner U+2060.
        QTest::newRow("title") << "Read-only key" << QStringLiteral("Read-\u2060only key");
        QTest::newRow("dash") << "Sales - that's it" << "Sales - that's\u00a0it";
    }
    void captionsWithoutOrphans()
    {
        QFETCH(QString, text);
        // QTEST compares with the current row's column of that name, so the expected text needs no
        // QFETCH.
        QTEST(captionWithoutOrphan(text), "caption");
    }

    // An axis says the year when its days lie in two calendar years.
    void axisYears()
    {
        QVERIFY(!axisShowsYear(QDate(2026, 1, 1), QDate(2026, 12, 31)));
        QVERIFY(axisShowsYear(QDate(2025, 11, 14), QDate(2026, 12, 18)));
        // What counts is the calendar year and not the length: 19 days across New Year need the
        // year, a full January to December does not.
        QVERIFY(axisShowsYear(QDate(2025, 12, 20), QDate(2026, 1, 8)));
        QCOMPARE(axisDayText(QDate(2025, 11, 14), true), QStringLiteral("Nov 14, 2025"));
        QCOMPARE(axisDayText(QDate(2025, 11, 14), false), QStringLiteral("Nov 14"));
    }

    // Compact figures shown side by side share one precision.
    void compactAtOnePrecision_data()
    {
        // The third argument of compactNumber sets the least number of decimals for values with a
        // unit: 7020 gives 7.0k instead of 7k, while 543 has no unit and stays whole.
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("currency");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole thousands") << 7020.0 << false << "7.0k";
        QTest::newRow("already a fraction") << 107370.0 << false << "107.4k";
        QTest::newRow("currency") << 3010.0 << true << "$3.0k";
        QTest::newRow("below a thousand stays whole") << 543.0 << false << "543";
        QTest::newRow("millions") << 2000000.0 << false << "2.0M";
        QTest::newRow("negative") << -4000.0 << false << "-4.0k";
    }
    void compactAtOnePrecision()
    {
        QFETCH(double, value);
        QFETCH(bool, currency);
        QFETCH(QString, text);
        QCOMPARE(compactNumber(value, currency, 1), text);
        QCOMPARE(compactNumber(value, currency, 0), compactNumber(value, currency));
        // compactNumberShowsFraction has to predict whether the default text has a decimal point:
        // true for 107.4k, false for 7k. It takes no currency flag, because the dollar sign does
        // not affect that.
        QCOMPARE(compactNumberShowsFraction(value), compactNumber(value, currency).contains(QLatin1Char('.')));
    }

    void dayKeys()
    {
        // The expected value is wrapped in an optional because QCOMPARE needs the same type on
        // both sides.
        QCOMPARE(parseDayKey(QStringLiteral("2024-03-05T10:00:00Z")), std::optional<QDate>(QDate(2024, 3, 5)));
        QCOMPARE(dayKey(QDate(2024, 3, 5)), QStringLiteral("2024-03-05"));
        // 23:30 at five hours behind UTC is 04:30 on the next day, so the date has to move along
        // with the time.
        QCOMPARE(formatUTC(QDateTime(QDate(2024, 3, 5), QTime(23, 30), QTimeZone(-5 * 3600)), QStringLiteral("yyyy-MM-dd HH:mm")),
                 QStringLiteral("2024-03-06 04:30"));
    }
};

// The guiless main creates a QCoreApplication only, so code tested here must not need fonts,
// pixmaps or widgets.
QTEST_GUILESS_MAIN(FormattingTest)
#include "tst_formatting.moc"
