// The install page's texts: dates with or without the year by locale, the locale's short time, text that
// does not parse, revenue figures, stage and chip tooltips, stage tones.
#include "analytics/users/InstallTexts.h"

#include <QTest>

// Dates and times are called with an explicit locale and the UTC zone, so the expected texts don't
// depend on the settings of the machine that runs them.
class TestInstallTexts : public QObject {
    Q_OBJECT
private slots:
    void dates_data()
    {
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("this year en_US") << "2024-03-05T14:07:09Z" << "en_US" << "Mar 5";
        // The year appears because 2023 differs from the year of the fixed now in dates(), not
        // because of the event's age.
        QTest::newRow("other year en_US") << "2023-12-31T14:07:09Z" << "en_US" << "Dec 31, 2023";
        QTest::newRow("this year de_DE") << "2024-03-05T14:07:09Z" << "de_DE" << "5. März";
        QTest::newRow("other year en_GB") << "2022-03-05T14:07:09Z" << "en_GB" << "5 Mar 2022";
        QTest::newRow("fraction") << "2024-03-05T14:07:09.250Z" << "en_US" << "Mar 5";
        // With a space instead of the T the text is not accepted as a time, so its date part is
        // shown as sent and the locale plays no role.
        QTest::newRow("does not parse") << "2024-03-05 14:07:09" << "en_US" << "2024-03-05";
        QTest::newRow("short text") << "soon" << "en_US" << "soon";
    }
    void dates()
    {
        QFETCH(QString, iso);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        // A fixed now makes 2024 "this year" for all rows; with the real clock the expected texts
        // would change every January.
        const QDateTime now(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
        QCOMPARE(timelineDateText(iso, now, locale, "UTC"), text);
    }

    void times_data()
    {
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        // The app's one time style, the locale's short time.
        QTest::newRow("12-hour") << "2024-03-05T07:05:00Z" << "en_US" << "7:05\u202fAM";
        QTest::newRow("24-hour") << "2024-03-05T07:05:00Z" << "de_DE" << "07:05";
        // The letter h between the numbers comes from the locale's own pattern, so a fixed hour
        // and minute pattern would fail here.
        QTest::newRow("literal h") << "2024-03-05T07:05:00Z" << "fr_CA" << "07 h 05";
        // Text that does not parse still yields its hour and minute, the counterpart of the raw
        // date in dates_data().
        QTest::newRow("does not parse") << "2024-03-05 14:07:09" << "en_US" << "14:07";
    }
    void times()
    {
        QFETCH(QString, iso);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QCOMPARE(timelineTimeText(iso, locale, "UTC"), text);
    }

    void revenue_data()
    {
        QTest::addColumn<double>("cents");
        QTest::addColumn<QString>("text");
        QTest::newRow("fraction") << 1250.0 << "$12.50";
        // 1201 cents are 12.01 dollars: a single cent is enough to keep both decimals, while 1200
        // drops them.
        QTest::newRow("one cent") << 1201.0 << "$12.01";
        QTest::newRow("whole") << 1200.0 << "$12";
        // 123.45 dollars reach the limit of 100, from which the cents are rounded away.
        QTest::newRow("from 100 no digits") << 12345.0 << "$123";
        QTest::newRow("half away from zero") << 12350.0 << "$124";
        QTest::newRow("zero") << 0.0 << "$0";
        QTest::newRow("negative") << -499.0 << "-$4.99";
        // 123456.78 is rounded to 123457 first, then grouped.
        QTest::newRow("grouped") << 12345678.0 << "$123,457";
    }
    void revenue()
    {
        QFETCH(double, cents);
        QFETCH(QString, text);
        QCOMPARE(installRevenueText(cents), text);
    }

    void helps()
    {
        QCOMPARE(installStageHelp({AnalyticsStageKind::paid, QStringLiteral("Paid"), QStringLiteral("2024-03-05T14:07:09Z")}),
                 QStringLiteral("Paid: 2024-03-05 14:07:09 UTC"));
        QCOMPARE(installStageHelp({AnalyticsStageKind::install, QStringLiteral("First open"), std::nullopt}), QStringLiteral("First open: "));
        AnalyticsTimelineEvent e;
        e.id = 1;
        e.at = QStringLiteral("2024-03-05T14:07:09Z");
        e.name = QStringLiteral("share_trail");
        // Target is put in before count, yet the tooltip lists count first, since the map is
        // ordered by key.
        e.props = QMap<QString, AnalyticsJSON>{{QStringLiteral("target"), AnalyticsJSON::string(QStringLiteral("mail"))},
                                               {QStringLiteral("count"), AnalyticsJSON::number(2)}};
        QCOMPARE(timelineChipHelp(&e), QStringLiteral("share_trail \u00b7 count=2 \u00b7 target=mail \u00b7 2024-03-05 14:07:09 UTC"));
        // Without a name and props only the time is left, and their separators have to go with
        // them.
        e.name.reset();
        e.props.reset();
        QCOMPARE(timelineChipHelp(&e), QStringLiteral("2024-03-05 14:07:09 UTC"));
        QCOMPARE(timelineChipHelp(nullptr), QString());
    }

    void tones()
    {
        using T = AnalyticsEventChips::Tone;
        // Start and step share one tone, as do trial and paid. A kind the decoder doesn't know
        // reads as a step, so it takes the step tone too.
        QCOMPARE(stageTone(AnalyticsStageKind::install), T::open);
        QCOMPARE(stageTone(AnalyticsStageKind::start), T::step);
        QCOMPARE(stageTone(AnalyticsStageKind::step), T::step);
        QCOMPARE(stageTone(AnalyticsStageKind::complete), T::done);
        QCOMPARE(stageTone(AnalyticsStageKind::paywall), T::money);
        QCOMPARE(stageTone(AnalyticsStageKind::trial), T::paid);
        QCOMPARE(stageTone(AnalyticsStageKind::paid), T::paid);
    }
};

QTEST_APPLESS_MAIN(TestInstallTexts)
#include "tst_install_texts.moc"
