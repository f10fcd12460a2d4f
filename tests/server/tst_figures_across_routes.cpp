// One figure asked through two routes of the stand-in reads the same: the portfolio's 30 days
// against the app pages' 30 days, an app's rating in the apps index against its page (and the
// page's histogram against its rating count), an app's icon in every answer that carries it, the
// gap rows against the competitors they count, the ranking keywords against the ranks, and the
// optimizer's live copy against the page's sync. Read as the demo account starts.
#include "core/Api.h"
#include "routes/AppDetail.h"
#include "routes/Auth.h"
#include "routes/TrackedApps.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <mutex>

namespace {

struct FiguresAnswer {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
};

struct FiguresEnv {
    testsupport::LocalServer server;
    QByteArray token;
    QNetworkAccessManager nam;

    FiguresEnv()
    {
        auto &api = server.server().api();
        std::lock_guard guard(api.lock());
        const qint64 user =
            standin::createUser(api, {QStringLiteral("Demo"), QStringLiteral("demo@quenmoor.test"), QStringLiteral("secret-pass-1")});
        token = api.issueToken(user).toUtf8();
        standin::ensureDemoTrackedApps(api);
    }

    FiguresAnswer get(const QString &path, bool absolute = false)
    {
        QNetworkRequest req{QUrl(absolute ? path : server.siteAddress() + QStringLiteral("/api/v1/") + path)};
        req.setRawHeader("Authorization", "Bearer " + token);
        QNetworkReply *reply = nam.get(req);
        QSignalSpy spy(reply, &QNetworkReply::finished);
        spy.wait(15000);
        FiguresAnswer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                        reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()};
        reply->deleteLater();
        return a;
    }

    QJsonArray trackedApps() { return get(QStringLiteral("apps")).object().value(QStringLiteral("apps")).toArray(); }
    QJsonObject page(qint64 id) { return get(QStringLiteral("apps/%1").arg(id)).object(); }
};

qint64 figuresId(const QJsonValue &app)
{
    return app.toObject().value(QStringLiteral("id")).toInteger();
}

// The app page's total of a metric over its 30-day window: the 30 days ending on the last day
// that reports the metric (the page's own window rule).
double pageThirtyDays(const QJsonArray &series, const QString &metric)
{
    qsizetype last = -1;
    for (qsizetype i = 0; i < series.size(); ++i)
        if (series.at(i).toObject().contains(metric))
            last = i;
    double total = 0;
    for (qsizetype i = std::max<qsizetype>(0, last - 29); i <= last; ++i)
        total += series.at(i).toObject().value(metric).toDouble();
    return total;
}

// The dashboard's total over its 30-day window: the points of the 30 calendar days ending on the
// series' last day.
qint64 portfolioThirtyDays(const QJsonArray &series, const QString &metric)
{
    const QDate last = QDate::fromString(series.last().toObject().value(QStringLiteral("date")).toString(), Qt::ISODate);
    const QString start = last.addDays(-29).toString(Qt::ISODate);
    qint64 total = 0;
    for (const QJsonValue &p : series)
        if (p.toObject().value(QStringLiteral("date")).toString() >= start)
            total += p.toObject().value(metric).toInteger();
    return total;
}

// The five star counts of a histogram sent as a list or as a map of star to count.
QList<qint64> figuresStars(const QJsonValue &histogram)
{
    QList<qint64> out;
    for (int s = 1; s <= 5; ++s)
        out.append(histogram.isArray() ? histogram.toArray().at(s - 1).toInteger()
                                       : histogram.toObject().value(QString::number(s)).toInteger());
    return out;
}

// The letter a 128-pixel icon tile shows: its 5 x 7 dots of 12 pixels, white where inked, read
// row by row as "#" and ".".
QString iconDots(const QImage &image)
{
    QString dots;
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
            dots.append(image.pixelColor(34 + col * 12 + 6, 22 + row * 12 + 6) == QColor(Qt::white) ? QLatin1Char('#') : QLatin1Char('.'));
    return dots;
}

} // namespace

class FiguresAcrossRoutesTest : public QObject {
    Q_OBJECT
private slots:
    void portfolioIsTheSumOfItsAppPages()
    {
        FiguresEnv env;
        const QJsonObject dashboard = env.get(QStringLiteral("dashboard")).object();
        const QJsonArray series = dashboard.value(QStringLiteral("portfolio")).toObject().value(QStringLiteral("series")).toArray();
        QVERIFY(!series.isEmpty());
        double impressions = 0, downloads = 0;
        int owned = 0;
        QHash<qint64, QJsonObject> dashboardApps;
        for (const QJsonValue &a : dashboard.value(QStringLiteral("apps")).toArray())
            dashboardApps.insert(figuresId(a), a.toObject());
        for (const QJsonValue &a : env.trackedApps()) {
            if (!a.toObject().value(QStringLiteral("owned")).toBool())
                continue;
            ++owned;
            const QJsonArray days = env.page(figuresId(a)).value(QStringLiteral("app_store")).toObject().value(QStringLiteral("series")).toArray();
            QVERIFY(!days.isEmpty());
            const double appImpressions = pageThirtyDays(days, QStringLiteral("impressions"));
            impressions += appImpressions;
            downloads += pageThirtyDays(days, QStringLiteral("downloads"));
            // The "Your apps" row of the app reads its page's 30 days too (none without impressions).
            const QJsonObject row = dashboardApps.value(figuresId(a));
            if (appImpressions > 0)
                QCOMPARE(row.value(QStringLiteral("impressions")).toDouble(), appImpressions);
            else
                QVERIFY(!row.contains(QStringLiteral("impressions")));
        }
        QCOMPARE(owned, 2);  // Habit Forge and Penny Budget
        QVERIFY(impressions > 0);
        QCOMPARE(double(portfolioThirtyDays(series, QStringLiteral("impressions"))), impressions);
        QCOMPARE(double(portfolioThirtyDays(series, QStringLiteral("downloads"))), downloads);
    }

    void ratingReadsTheSameOnTheListAndThePage()
    {
        FiguresEnv env;
        const QJsonArray apps = env.trackedApps();
        QCOMPARE(apps.size(), 5);
        for (const QJsonValue &a : apps) {
            const QJsonObject page = env.page(figuresId(a));
            const QJsonObject tracked = page.value(QStringLiteral("tracked_app")).toObject();
            const QString name = tracked.value(QStringLiteral("name")).toString();
            const double rating = tracked.value(QStringLiteral("rating")).toDouble();
            const qint64 count = tracked.value(QStringLiteral("rating_count")).toInteger();
            QCOMPARE(a.toObject().value(QStringLiteral("rating")).toDouble(), rating);
            // The histogram beside "N ratings" adds up to N, and its mean is the rating.
            const QList<qint64> stars = figuresStars(page.value(QStringLiteral("rating_histogram")));
            qint64 sum = 0;
            double weighted = 0;
            for (int s = 0; s < 5; ++s) {
                sum += stars.at(s);
                weighted += double(stars.at(s)) * (s + 1);
            }
            QVERIFY2(sum == count, qPrintable(name));
            QVERIFY2(std::abs(weighted / double(sum) - rating) < 0.05 + 3.0 / double(sum), qPrintable(name));
            // The storefront's row and the last day of the history read the same figures.
            const QJsonObject storefront = page.value(QStringLiteral("country_ratings")).toArray().at(0).toObject();
            QCOMPARE(storefront.value(QStringLiteral("average_rating")).toDouble(), rating);
            QCOMPARE(storefront.value(QStringLiteral("ratings_count")).toInteger(), count);
            QCOMPARE(figuresStars(storefront.value(QStringLiteral("rating_counts"))), stars);
            const QJsonObject today = page.value(QStringLiteral("rating_history")).toArray().last().toObject();
            QCOMPARE(today.value(QStringLiteral("average_rating")).toDouble(), rating);
            QCOMPARE(today.value(QStringLiteral("ratings_count")).toInteger(), count);
        }
    }

    void everyAnswerShowsTheAppsOwnIcon()
    {
        FiguresEnv env;
        // The dots of the initials of the demo apps.
        const QHash<QString, QString> letters{
            {QStringLiteral("H"), QStringLiteral("#...##...##...#######...##...##...#")},
            {QStringLiteral("P"), QStringLiteral("####.#...##...#####.#....#....#....")},
            {QStringLiteral("T"), QStringLiteral("#####..#....#....#....#....#....#..")},
            {QStringLiteral("N"), QStringLiteral("#...##...###..##.#.##..###...##...#")},
            {QStringLiteral("F"), QStringLiteral("######....#....####.#....#....#....")},
        };
        QHash<qint64, QString> fromList;
        for (const QJsonValue &a : env.trackedApps())
            fromList.insert(figuresId(a), a.toObject().value(QStringLiteral("icon_url")).toString());
        QCOMPARE(fromList.size(), 5);
        const QJsonObject dashboard = env.get(QStringLiteral("dashboard")).object();
        for (const QJsonValue &a : dashboard.value(QStringLiteral("apps")).toArray())
            QCOMPARE(a.toObject().value(QStringLiteral("icon_url")).toString(), fromList.value(figuresId(a)));
        for (const QJsonValue &a : env.get(QStringLiteral("inbox/setup")).object().value(QStringLiteral("trackable")).toArray())
            QCOMPARE(a.toObject().value(QStringLiteral("icon_url")).toString(),
                     fromList.value(a.toObject().value(QStringLiteral("tracked_app_id")).toInteger()));
        int analyticsApps = 0;
        for (const QJsonValue &a : env.get(QStringLiteral("analytics/apps")).object().value(QStringLiteral("available")).toArray()) {
            QCOMPARE(a.toObject().value(QStringLiteral("icon_url")).toString(),
                     fromList.value(a.toObject().value(QStringLiteral("tracked_app_id")).toInteger()));
            ++analyticsApps;
        }
        QVERIFY(analyticsApps > 0);
        QSet<QByteArray> pictures;
        for (auto it = fromList.constBegin(); it != fromList.constEnd(); ++it) {
            const QJsonObject tracked = env.page(it.key()).value(QStringLiteral("tracked_app")).toObject();
            const QString name = tracked.value(QStringLiteral("name")).toString();
            QCOMPARE(tracked.value(QStringLiteral("icon_url")).toString(), it.value());
            const QJsonObject optimizer = env.get(QStringLiteral("apps/%1/optimize").arg(it.key())).object();
            QCOMPARE(optimizer.value(QStringLiteral("tracked_app")).toObject().value(QStringLiteral("icon_url")).toString(), it.value());
            // A PNG tile of the app's own, with the initial of its name.
            const FiguresAnswer icon = env.get(it.value(), true);
            QCOMPARE(icon.status, 200);
            QCOMPARE(icon.contentType, QByteArray("image/png"));
            const QImage image = QImage::fromData(icon.body, "PNG");
            QCOMPARE(image.size(), QSize(128, 128));
            QVERIFY2(letters.contains(name.left(1)), qPrintable(name));
            QCOMPARE(iconDots(image), letters.value(name.left(1)));
            pictures.insert(icon.body);
        }
        QCOMPARE(pictures.size(), 5);
        QCOMPARE(env.get(env.server.siteAddress() + QStringLiteral("/icons/1500007919-h.png"), true).status, 404);
    }

    void gapRowsCountTheCompetitors()
    {
        FiguresEnv env;
        int checked = 0;
        for (const QJsonValue &a : env.trackedApps()) {
            const QJsonObject page = env.page(figuresId(a));
            // Against the tracked competitors; without any, the store's five leading apps.
            const qsizetype tracked = page.value(QStringLiteral("competitors")).toArray().size();
            const qsizetype competitors = tracked > 0 ? tracked : 5;
            const QJsonArray gap = page.value(QStringLiteral("gap")).toArray();
            if (tracked > 0)
                QVERIFY(!gap.isEmpty());
            static const QStringList words{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four"),
                                           QStringLiteral("Five")};
            for (const QJsonValue &g : gap) {
                const QJsonObject row = g.toObject();
                const int count = row.value(QStringLiteral("competitor_count")).toInt();
                QVERIFY(count >= 1 && count <= competitors);
                const QString reason = row.value(QStringLiteral("reason")).toString();
                if (reason.contains(QStringLiteral("competitor")))
                    QVERIFY2(reason.startsWith(words.at(count - 1) + QLatin1Char(' ')), qPrintable(reason));
                if (reason.contains(QStringLiteral("only a few strong apps")))
                    QVERIFY2(row.value(QStringLiteral("difficulty")).toInt() <= 35, qPrintable(row.value(QStringLiteral("term")).toString()));
                ++checked;
            }
        }
        QVERIFY(checked >= 8);
    }

    void rankingKeywordsAreRankedOrChecked()
    {
        FiguresEnv env;
        int rows = 0;
        for (const QJsonValue &a : env.trackedApps()) {
            for (const QJsonValue &r : env.get(QStringLiteral("apps/%1/ranking-keywords").arg(figuresId(a))).object().value(QStringLiteral("rows")).toArray()) {
                // Only a rank check of a tracked keyword can find the app missing from the results.
                if (r.toObject().value(QStringLiteral("position_source")).toString() != QLatin1String("rank_check"))
                    QVERIFY2(r.toObject().contains(QStringLiteral("position")), qPrintable(r.toObject().value(QStringLiteral("term")).toString()));
                ++rows;
            }
        }
        QVERIFY(rows > 20);
    }

    void optimizerLiveCopyFollowsThePageSync()
    {
        FiguresEnv env;
        int copies = 0;
        for (const QJsonValue &a : env.trackedApps()) {
            const QString synced = env.page(figuresId(a)).value(QStringLiteral("tracked_app")).toObject().value(QStringLiteral("synced_at")).toString();
            const QJsonObject live = env.get(QStringLiteral("apps/%1/optimize").arg(figuresId(a))).object().value(QStringLiteral("live")).toObject();
            if (live.isEmpty())
                continue;
            ++copies;
            const QString day = live.value(QStringLiteral("synced_at")).toString().left(10);
            // A current copy was read with the page; an outdated one before the page's listing.
            if (live.value(QStringLiteral("stale")).toBool())
                QVERIFY2(day < synced.left(10), qPrintable(day));
            else
                QCOMPARE(day, synced.left(10));
        }
        QVERIFY(copies > 0);
    }

    void appsListTrendMovesWithTheRanks()
    {
        FiguresEnv env;
        bool moving = false;
        for (const QJsonValue &a : env.trackedApps()) {
            const QJsonArray series = a.toObject().value(QStringLiteral("visibility_series")).toArray();
            QVERIFY(series.size() >= 2);
            QCOMPARE(series.last().toInt(), a.toObject().value(QStringLiteral("in_top10")).toInt());
            for (const QJsonValue &v : series)
                moving = moving || v.toInt() != series.first().toInt();
        }
        QVERIFY(moving);
    }
};

QTEST_GUILESS_MAIN(FiguresAcrossRoutesTest)
#include "tst_figures_across_routes.moc"
