// The Ratings & reviews tab, offscreen: the header by store and Mac flags, the histogram rule and
// shares, the trend (local history first, cut by points, non-positive averages left out), the
// country rows, the insights card and the reviews; gallery PNGs in light and dark.
#include "appdetail/performance/PanelCalculations.h"
#include "appdetail/ratings/RatingsTab.h"
#include "support/LayoutCheck.h"
#include "support/TestSupport.h"
#include "ui/Theme.h"
#include "ui/charts/AreaTrendChart.h"
#include "ui/controls/FlowChips.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SegmentedPills.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

using namespace appdetail;

namespace {
// Checks the ratings tab in two layers: first the free functions that choose the header, the
// histogram, the trend values and the text lines, then a RatingsTab filled from a whole AppDetail
// and searched by object name. The rating histories come from one helper that dates a list of
// averages, one per day. One rich detail serves both the card test and the gallery, while the
// sparse test builds its own to see what the tab leaves out. Widgets are shown before their layout
// is checked.
QList<RatingPoint> points(const QList<double> &averages)
{
    // A negative input means a day without an average, while 0 stays a real 0, so both kinds of
    // unusable value can be fed in. For example {4.0, 0, -1, 4.5} gives 1 to 4 November with 4.0,
    // 0, none and 4.5.
    QList<RatingPoint> out;
    for (int i = 0; i < averages.size(); ++i)
        out << RatingPoint{QDate(2026, 11, 1).addDays(i).toString(Qt::ISODate),
                           averages[i] < 0 ? std::nullopt : std::optional(averages[i]), std::nullopt};
    return out;
}

// Holds enough for all four cards to appear. The texts and counts expected in cardsAndRows come
// from these values, so change the two together.
AppDetail richDetail()
{
    AppDetail d;
    d.trackedApp.platform = StorePlatform::ios;
    d.trackedApp.rating = 4.5;
    d.trackedApp.ratingCount = 12840;
    d.trackedApp.reviewsScope = QStringLiteral("all_platforms");
    // The five counts add up to the ratingCount above: 120 + 80 + 300 + 2100 + 10240 = 12840.
    d.ratingHistogram = QList<int>{120, 80, 300, 2100, 10240};
    // Sixty days cycling from 4.20 to 4.50 in steps of 0.05. None is zero or missing, so the full
    // range keeps all 60 values.
    QList<double> avgs;
    for (int i = 0; i < 60; ++i)
        avgs << 4.2 + (i % 7) * 0.05;
    d.ratingHistory = points(avgs);
    // The last country has a count but no average, and its row must still be there under its full
    // name.
    d.countryRatings = {CountryRating{QStringLiteral("us"), 4.6, 9000, std::nullopt},
                        CountryRating{QStringLiteral("de"), 4.1, 1300, std::nullopt},
                        CountryRating{QStringLiteral("xk"), std::nullopt, 12, std::nullopt}};
    ReviewInsights in;
    in.total = 1284;
    in.average = 4.31;
    in.distribution = {{QStringLiteral("5"), 900}, {QStringLiteral("4"), 200}, {QStringLiteral("1"), 84}};
    in.positiveTerms = {{QStringLiteral("fast sync"), 12}, {QStringLiteral("clean design"), 9}};
    in.negativeTerms = {{QStringLiteral("subscription"), 7}};
    d.reviewInsights = in;
    // The second review has nothing but its id, which tests a row whose optional fields are all
    // empty.
    d.reviews = {AppReviewItem{1, QStringLiteral("Mara"), 5, QStringLiteral("Finally sticks"), QStringLiteral("Three months in and still using it daily."),
                               QStringLiteral("2.4"), QStringLiteral("2 days ago")},
                 AppReviewItem{2, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
    return d;
}
} // namespace

class RatingsTabTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerAppFonts();
        kit::setInstantMotionForTesting(true);
    }

    void header_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<bool>("macOnly");
        QTest::addColumn<bool>("notOnMac");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("summary");
        // Both flags are set, and the Mac-only text is expected, so macOnly has to win over
        // notOnMac.
        QTest::newRow("mac only wins") << int(StorePlatform::mac) << true << true << "Apple does not publish ratings for Mac-only apps." << false;
        // The platform is iOS here, yet the flag decides the text. The three rows after it have no
        // flag set, and the platform alone decides.
        QTest::newRow("not on mac") << int(StorePlatform::ios) << false << true << "Not on the Mac App Store in this storefront." << false;
        QTest::newRow("play") << int(StorePlatform::android) << false << false << "Star ratings on Google Play - one rating worldwide" << true;
        QTest::newRow("mac") << int(StorePlatform::mac) << false << false << "Average rating and movement on the Mac App Store in this storefront" << true;
        QTest::newRow("app store") << int(StorePlatform::ios) << false << false << "Average rating and movement in this storefront" << true;
    }
    void header()
    {
        QFETCH(int, platform);
        QFETCH(bool, macOnly);
        QFETCH(bool, notOnMac);
        QFETCH(QString, subtitle);
        QFETCH(bool, summary);
        TrackedAppInfo app;
        app.platform = StorePlatform(platform);
        app.macOnly = macOnly;
        app.notOnMac = notOnMac;
        QCOMPARE(ratingsHeader(app).subtitle, subtitle);
        QCOMPARE(ratingsHeader(app).showsSummary, summary);
    }

    void histogramRule_data()
    {
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<bool>("shown");
        // The histogram needs exactly five counts with at least one above zero. Four and six test
        // either side of the length, and five zeros are refused although the length is right.
        QTest::newRow("five") << QList<int>{1, 2, 3, 4, 5} << true;
        QTest::newRow("four") << QList<int>{1, 2, 3, 4} << false;
        QTest::newRow("six") << QList<int>{1, 2, 3, 4, 5, 6} << false;
        QTest::newRow("zeros") << QList<int>{0, 0, 0, 0, 0} << false;
    }
    void histogramRule()
    {
        QFETCH(QList<int>, counts);
        QFETCH(bool, shown);
        QCOMPARE(histogramShown(counts), shown);
        QVERIFY(!histogramShown(std::nullopt));
        // Shares are relative to the largest count, not to the total, and come out in reverse
        // order. For {10, 0, 0, 0, 5} the last count gives 5 / 10 = 0.5 in first place, and the
        // first gives 10 / 10 = 1 in last place.
        QCOMPARE(histogramShares({0, 0, 0, 0, 1}), (QList<double>{1, 0, 0, 0, 0}));
        QCOMPARE(histogramShares({10, 0, 0, 0, 5}), (QList<double>{0.5, 0, 0, 0, 1}));
    }

    void trendValues()
    {
        const QList<RatingPoint> server = points({4.0, 4.1, 4.2, 4.3});
        // Two local points replace the four from the server; the lists are not merged. With no
        // local points, the next check falls back to the server's four.
        QCOMPARE(ratingTrendValues(points({3.0, 3.5}), server, PerfRange::all), (QList<double>{3.0, 3.5}));
        QCOMPARE(ratingTrendValues({}, server, PerfRange::all).size(), 4);
        // The 0 and the missing average are both dropped, so four days leave two values.
        QCOMPARE(ratingTrendValues({}, points({4.0, 0, -1, 4.5}), PerfRange::all), (QList<double>{4.0, 4.5}));
        QList<double> many(20, 4.0);
        // The range is cut before unusable values are dropped. The last 7 of 20 points are taken,
        // two of them are 0, and 5 remain; dropping first would have left 7.
        many[19] = 0;
        many[18] = 0;
        QCOMPARE(ratingTrendValues({}, points(many), PerfRange::d7).size(), 5);
        QCOMPARE(reviewTermLabel({QStringLiteral("fast sync"), 12}), QStringLiteral("fast sync  12"));
        ReviewInsights in;
        in.total = 1284;
        in.average = 4.3;
        QCOMPARE(insightsAverageLine(in), QStringLiteral("Average 4.3 from 1,284 analyzed reviews"));
        // Without an average there is no line at all, even though the total is still 1284.
        in.average.reset();
        QVERIFY(!insightsAverageLine(in));
    }

    void cardsAndRows()
    {
        RatingsTab tab;
        tab.setDetail(richDetail(), {});
        tab.resize(960, 700);
        tab.show();
        QM_VERIFY_LAYOUT(&tab);
        QCOMPARE(tab.cardNames(), (QStringList{"ratings", "countryRatings", "reviewInsights", "recentReviews"}));
        QCOMPARE(tab.findChild<QLabel *>(QStringLiteral("average"))->text(), QStringLiteral("4.50"));
        QVERIFY(tab.findChild<QWidget *>(QStringLiteral("histogram")));
        QCOMPARE(tab.findChild<QWidget *>(QStringLiteral("country.xk"))->findChild<QLabel *>(QStringLiteral("name"))->text(),
                 QStringLiteral("Kosovo"));
        QCOMPARE(tab.findChild<QWidget *>(QStringLiteral("country.de"))->findChild<QLabel *>(QStringLiteral("name"))->text(),
                 QStringLiteral("Germany"));
        // The chips carry the same text as reviewTermLabel gives, with two spaces between term and
        // count.
        QCOMPARE(tab.findChild<QWidget *>(QStringLiteral("loved"))->findChild<FlowChips *>()->items(),
                 (QStringList{"fast sync  12", "clean design  9"}));
        QCOMPARE(tab.findChild<QWidget *>(QStringLiteral("review.1"))->findChild<QLabel *>(QStringLiteral("meta"))->text(),
                 QStringLiteral("Mara · v2.4 · 2 days ago"));
        // With no author, version or date the line is empty, with no separators left behind.
        QCOMPARE(tab.findChild<QWidget *>(QStringLiteral("review.2"))->findChild<QLabel *>(QStringLiteral("meta"))->text(), QString());
        // The trend's range starts at All and cuts by points.
        QCOMPARE(tab.range(), PerfRange::all);
        QCOMPARE(tab.findChild<AreaTrendChart *>(QStringLiteral("ratingTrend"))->values().size(), 60);
        // The first pill cuts the 60 values to 7. The chart is looked up again afterwards, so the
        // check holds whether the tab updates its chart or builds a new one.
        tab.rangePills()->pills().at(0)->click();
        QCOMPARE(tab.findChild<AreaTrendChart *>(QStringLiteral("ratingTrend"))->values().size(), 7);
        QM_VERIFY_LAYOUT(&tab);
    }

    // The detail has a country and a liked term, but it is an Android app and its insights count 0
    // reviews. Neither the country card nor the insights card may appear.
    void sparseDetail()
    {
        AppDetail d;
        d.trackedApp.platform = StorePlatform::android;
        d.countryRatings = {CountryRating{QStringLiteral("us"), 4.0, 10, std::nullopt}};
        ReviewInsights in;
        in.total = 0;
        in.positiveTerms = {{QStringLiteral("fast"), 3}};
        d.reviewInsights = in;
        RatingsTab tab;
        tab.setDetail(d, {});
        tab.resize(960, 700);
        tab.show();
        QM_VERIFY_LAYOUT(&tab);
        QCOMPARE(tab.cardNames(), (QStringList{"ratings", "recentReviews"}));
        // No rating is set, so a dash takes the place of a number such as 0.00.
        QCOMPARE(tab.findChild<QLabel *>(QStringLiteral("average"))->text(), QStringLiteral("-"));
        // No rating history is set either, so there is neither a chart nor range pills to cut it
        // with.
        QVERIFY(!tab.findChild<AreaTrendChart *>());
        QVERIFY(!tab.rangePills());
    }

    void gallery()
    {
        const QString dir = testsupport::artifactsDir(QStringLiteral("appdetail"));
        for (const bool dark : {false, true}) {
            Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
            // A new tab is built after each change of appearance, so the palette below takes the
            // page colour of the appearance being drawn.
            RatingsTab tab;
            tab.setDetail(richDetail(), {});
            // The tab paints its own Window colour, so the picture has the page's background
            // behind the cards.
            tab.setAutoFillBackground(true);
            QPalette pal = tab.palette();
            pal.setColor(QPalette::Window, Theme::pageBackground());
            tab.setPalette(pal);
            tab.resize(900, std::max(600, tab.sizeHint().height()));
            tab.show();
            QCoreApplication::processEvents();
            const QString path = dir + (dark ? QStringLiteral("/ratings-dark.png") : QStringLiteral("/ratings-light.png"));
            QM_VERIFY_LAYOUT(&tab);
            QVERIFY2(tab.grab().save(path), qPrintable(path));
        }
        Theme::shared().setAppearance(Theme::Appearance::light);
    }
};

QTEST_MAIN(RatingsTabTest)
#include "tst_ratings_tab.moc"
