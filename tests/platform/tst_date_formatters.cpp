// Locale patterns from templates: the locale's best pattern, two-digit hours only where the hour
// letter stands alone outside quoted text (fr_CA writes a literal "h"), the shared cache.
#include "platform/DateFormatters.h"

#include <QTest>

// Checks the way from a template to a formatted date: bestDatePattern() asks for the locale's
// pattern, doubleLoneHourLetters() widens a single hour letter, and cachedDateFormatter() joins
// the two and keeps the result. Dates are fixed and the zone is always passed in, so the outcome
// does not depend on the machine's settings. The expected texts do follow the locale data,
// including the narrow no-break space before AM.
class TestDateFormatters : public QObject {
    Q_OBJECT
private slots:
    void twoDigitHours_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("time");
        // 2024-03-05 07:05 UTC.
        QTest::newRow("en_US") << "en_US" << "07:05\u202fAM";
        QTest::newRow("en_GB") << "en_GB" << "07:05";
        QTest::newRow("de_DE") << "de_DE" << "07:05";
        QTest::newRow("fr_CA") << "fr_CA" << "07 h 05";
    }
    void twoDigitHours()
    {
        QFETCH(QString, locale);
        QFETCH(QString, time);
        const DateFormatter &f = cachedDateFormatter(QStringLiteral("jjmm"), locale, "UTC", true);
        QCOMPARE(f.format(QDateTime(QDate(2024, 3, 5), QTime(7, 5), Qt::UTC)).replace(QChar(0x20), QChar(0x20)), time);
        // The quoted h of fr_CA is text and not an hour field. If it were doubled the time would
        // read "07 hh 05".
        QVERIFY2(!f.pattern().contains(QStringLiteral("'hh'")), qPrintable(f.pattern()));
    }

    void patternsOfTheLocales()
    {
        // The jj in the template stands for the hour style the locale prefers, which gives h with
        // a day period here and HH for fr_CA. This is the pattern before doubling, so the h is
        // still single.
        QCOMPARE(bestDatePattern(QStringLiteral("jjmm"), QStringLiteral("en_US")), QStringLiteral("h:mm\u202fa"));
        QCOMPARE(bestDatePattern(QStringLiteral("jjmm"), QStringLiteral("fr_CA")), QStringLiteral("HH 'h' mm"));
        // Berlin is one hour ahead of UTC in early March, so 07:05 here becomes 08:05 in the last
        // check.
        const QDateTime day(QDate(2024, 3, 5), QTime(7, 5), Qt::UTC);
        QCOMPARE(cachedDateFormatter(QStringLiteral("MMMd"), QStringLiteral("en_US"), "UTC", false).format(day), QStringLiteral("Mar 5"));
        QCOMPARE(cachedDateFormatter(QStringLiteral("yMMMd"), QStringLiteral("en_US"), "UTC", false).format(day), QStringLiteral("Mar 5, 2024"));
        QCOMPARE(cachedDateFormatter(QStringLiteral("MMMd"), QStringLiteral("de_DE"), "UTC", false).format(day), QStringLiteral("5. März"));
        QCOMPARE(cachedDateFormatter(QStringLiteral("yMMMd"), QStringLiteral("en_GB"), "UTC", false).format(day), QStringLiteral("5 Mar 2024"));
        // The time zone applies.
        QCOMPARE(cachedDateFormatter(QStringLiteral("jjmm"), QStringLiteral("de_DE"), "Europe/Berlin", true).format(day), QStringLiteral("08:05"));
    }

    void doublingLeavesQuotedTextAlone_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("doubled");
        QTest::newRow("12-hour") << "h:mm a" << "hh:mm a";
        QTest::newRow("24-hour already two") << "HH:mm" << "HH:mm";
        QTest::newRow("quoted h") << "HH 'h' mm" << "HH 'h' mm";
        QTest::newRow("lone H before quoted h") << "H 'h' mm" << "HH 'h' mm";
        // Two quotes in a row inside quoted text are a literal apostrophe and do not end it, so
        // the h in "clock h" is still text. Only the first h is doubled.
        QTest::newRow("escaped quote") << "h 'o''clock h'" << "hh 'o''clock h'";
        QTest::newRow("k and K") << "k:mm K" << "kk:mm KK";
        // Each letter has another hour letter beside it, so neither stands alone.
        QTest::newRow("mixed neighbours stay") << "hH" << "hH";
    }
    void doublingLeavesQuotedTextAlone()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, doubled);
        QCOMPARE(doubleLoneHourLetters(pattern), doubled);
    }

    void sameKeySameFormatter()
    {
        // Addresses are compared, not patterns, to show that the same object comes back. Callers
        // hold references, so a cached formatter has to stay in place.
        const DateFormatter *a = &cachedDateFormatter(QStringLiteral("MMMd"), QStringLiteral("fr_CA"), "UTC", false);
        QCOMPARE(&cachedDateFormatter(QStringLiteral("MMMd"), QStringLiteral("fr_CA"), "UTC", false), a);
        QVERIFY(&cachedDateFormatter(QStringLiteral("MMMd"), QStringLiteral("fr_CA"), "America/Toronto", false) != a);
        // The two-digit flag is part of the key. Without it whichever variant was asked for first
        // would be returned for both.
        QVERIFY(&cachedDateFormatter(QStringLiteral("jjmm"), QStringLiteral("en_US"), "UTC", true)
                != &cachedDateFormatter(QStringLiteral("jjmm"), QStringLiteral("en_US"), "UTC", false));
    }
};

// Nothing here needs an event loop, so the tests run without an application object.
QTEST_APPLESS_MAIN(TestDateFormatters)
#include "tst_date_formatters.moc"
