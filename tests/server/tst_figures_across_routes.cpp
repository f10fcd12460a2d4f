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
#include <QUrl>

#include <cmath>
#include <mutex>
#include <optional>

namespace {

// One finished reply, copied out. The body stays raw bytes because some answers are PNG files and
// not JSON.
struct FiguresAnswer {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    // Parses the body anew on each call and gives an empty object for anything that is not a JSON
    // object, so a failed request shows up as missing values further on.
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
};

// A server with one signed-in account and the demo's tracked apps, plus the requests the tests
// share. Each test function builds its own, so a changed setting or an added account does not
// reach other tests.
struct FiguresEnv {
    testsupport::LocalServer server;
    // Read on each request. Replacing it for a moment makes get() speak for another account.
    QByteArray token;
    QNetworkAccessManager nam;

    // Works on the Api object directly, so it holds the lock for the whole setup. The account is
    // created before the demo apps are.
    FiguresEnv()
    {
        auto &api = server.server().api();
        std::lock_guard guard(api.lock());
        const qint64 user =
            standin::createUser(api, {QStringLiteral("Demo"), QStringLiteral("demo@quenmoor.test"), QStringLiteral("secret-pass-1")});
        token = api.issueToken(user).toUtf8();
        standin::ensureDemoTrackedApps(api);
    }

    // Set absolute for an address taken whole from an answer, such as an icon's. Otherwise the
    // path is put below /api/v1/. The token goes along in both cases.
    FiguresAnswer get(const QString &path, bool absolute = false)
    {
        QNetworkRequest req{QUrl(absolute ? path : server.siteAddress() + QStringLiteral("/api/v1/") + path)};
        req.setRawHeader("Authorization", "Bearer " + token);
        return answerOf(nam.get(req));
    }

    // With an empty third argument the request is made as the environment's own account. Passing
    // another token acts as that account for this one request.
    FiguresAnswer post(const QString &path, const QJsonObject &body, const QByteArray &as = QByteArray())
    {
        QNetworkRequest req{QUrl(server.siteAddress() + QStringLiteral("/api/v1/") + path)};
        req.setRawHeader("Authorization", "Bearer " + (as.isEmpty() ? token : as));
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        return answerOf(nam.post(req, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    }

    // The status, body and content type of the reply once it has finished.
    static FiguresAnswer answerOf(QNetworkReply *reply)
    {
        QSignalSpy spy(reply, &QNetworkReply::finished);
        // Runs the event loop until the reply has finished, for 15 seconds at most. A request that
        // gets no response comes back with status 0.
        spy.wait(15000);
        // Everything needed is copied here, before the reply is handed over for deletion.
        FiguresAnswer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                        reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()};
        reply->deleteLater();
        return a;
    }

    // Research answers at once with its settled figures.
    void researchAtOnce()
    {
        auto &api = server.server().api();
        std::lock_guard guard(api.lock());
        // Call this before the first research request of a test. With the three waits at zero,
        // tests can compare figures straight away without polling.
        api.setSetting(QStringLiteral("keywords.pending_ms"), QStringLiteral("0"));
        api.setSetting(QStringLiteral("keywords.estimate_ms"), QStringLiteral("0"));
        api.setSetting(QStringLiteral("appdetail.pending_ms"), QStringLiteral("0"));
    }

    // Another account of its own, signed in: its token.
    QByteArray otherAccount()
    {
        // Leaves the environment's own token alone. The caller passes the returned one to post()
        // or swaps it in for a get().
        auto &api = server.server().api();
        std::lock_guard guard(api.lock());
        const qint64 user =
            standin::createUser(api, {QStringLiteral("Other"), QStringLiteral("other@quenmoor.test"), QStringLiteral("secret-pass-2")});
        return api.issueToken(user).toUtf8();
    }

    QJsonArray trackedApps() { return get(QStringLiteral("apps")).object().value(QStringLiteral("apps")).toArray(); }
    // Asks for the list again on each call and matches the name exactly. The result is 0 when no
    // tracked app has that name.
    qint64 appNamed(const QString &name)
    {
        for (const QJsonValue &a : trackedApps())
            if (a.toObject().value(QStringLiteral("name")).toString() == name)
                return a.toObject().value(QStringLiteral("id")).toInteger();
        return 0;
    }
    // The research results of the terms in the storefront and store, by term.
    QHash<QString, QJsonObject> research(const QStringList &terms, const QString &country, const QString &platform)
    {
        // Keyed by the term as the answer spells it. A term the server leaves out is simply
        // missing, and looking it up gives an empty object.
        QHash<QString, QJsonObject> out;
        const QJsonObject body{{QStringLiteral("terms"), QJsonArray::fromStringList(terms)},
                               {QStringLiteral("country"), country},
                               {QStringLiteral("platform"), platform}};
        for (const QJsonValue &r : post(QStringLiteral("keywords/resolve"), body).object().value(QStringLiteral("results")).toArray())
            out.insert(r.toObject().value(QStringLiteral("keyword")).toObject().value(QStringLiteral("term")).toString(), r.toObject());
        return out;
    }
    // The whole ranking of a term, first rank first.
    QJsonArray ranking(const QString &term, const QString &country, const QString &platform)
    {
        QJsonArray out;
        // Walks the ranking in steps of 30, which has to agree with the number of apps the server
        // puts on a page. Otherwise ranks would be repeated or skipped and the places read from
        // the result would be wrong.
        for (int offset = 0;; offset += 30) {
            const QJsonObject page = get(QStringLiteral("keywords/competitors?term=%1&country=%2&platform=%3&offset=%4")
                                             .arg(QString::fromUtf8(QUrl::toPercentEncoding(term)), country, platform)
                                             .arg(offset))
                                         .object();
            for (const QJsonValue &a : page.value(QStringLiteral("competitors")).toArray())
                out.append(a);
            // Also ends the loop when a request fails, because a missing flag reads as false. The
            // ranking is then shorter or empty.
            if (!page.value(QStringLiteral("has_more")).toBool())
                return out;
        }
    }
    QJsonObject page(qint64 id) { return get(QStringLiteral("apps/%1").arg(id)).object(); }
};

// Works for any entry with an "id", apps and keyword lists alike, and gives 0 when there is none.
qint64 figuresId(const QJsonValue &app)
{
    return app.toObject().value(QStringLiteral("id")).toInteger();
}

// The app page's total of a metric over its 30-day window: the 30 days ending on the last day
// that reports the metric (the page's own window rule).
double pageThirtyDays(const QJsonArray &series, const QString &metric)
{
    // Finds the last point that carries the metric at all. Points after it, for days not reported
    // yet, do not shift the window into emptiness.
    qsizetype last = -1;
    for (qsizetype i = 0; i < series.size(); ++i)
        if (series.at(i).toObject().contains(metric))
            last = i;
    double total = 0;
    // Counts points, not calendar days. If the metric last appears at index 87, the sum runs from
    // 58 to 87, which is 30 points. A shorter series is summed from its start, and a series
    // without the metric leaves last at -1, so the loop does not run and the total is 0.
    for (qsizetype i = std::max<qsizetype>(0, last - 29); i <= last; ++i)
        total += series.at(i).toObject().value(metric).toDouble();
    return total;
}

// The dashboard's total over its 30-day window: the points of the 30 calendar days ending on the
// series' last day.
qint64 portfolioThirtyDays(const QJsonArray &series, const QString &metric)
{
    // Needs a series with at least one point, which the caller checks before.
    const QDate last = QDate::fromString(series.last().toObject().value(QStringLiteral("date")).toString(), Qt::ISODate);
    // 29 days back, because the last day itself is the thirtieth.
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
    // The result runs from one star to five. In a list, star s sits at index s - 1; in a map, its
    // key is the digit. Counts that are missing read as 0.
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
    // Samples the middle of each dot. The grid is 60 by 84 pixels and centred in the tile,
    // starting at 34 across and 22 down, so the first sample is at (40, 28) and the last at (88,
    // 100). The result is 35 characters long.
    QString dots;
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
            dots.append(std::min({image.pixelColor(34 + col * 12 + 6, 22 + row * 12 + 6).red(), image.pixelColor(34 + col * 12 + 6, 22 + row * 12 + 6).green(),
                                  image.pixelColor(34 + col * 12 + 6, 22 + row * 12 + 6).blue()}) >= 200
                            ? QLatin1Char('#')
                            : QLatin1Char('.'));
    return dots;
}

// The store ids of a list of apps, in order.
QStringList storeIdsOf(const QJsonArray &apps)
{
    // An entry without a store id adds an empty string, so positions in the result still match the
    // list.
    QStringList out;
    for (const QJsonValue &a : apps)
        out.append(a.toObject().value(QStringLiteral("store_id")).toString());
    return out;
}

// The position of the store app in a ranking (1 = first); nothing when it is not listed.
std::optional<int> placeIn(const QJsonArray &ranking, const QString &storeId)
{
    // The first match wins. That an app appears only once in a ranking is checked separately, in
    // aPositionIsOneNumberOnEveryRoute().
    for (qsizetype i = 0; i < ranking.size(); ++i)
        if (ranking.at(i).toObject().value(QStringLiteral("store_id")).toString() == storeId)
            return int(i) + 1;
    return std::nullopt;
}

// A keyword row of some route against the research result of its term: every figure the row
// carries reads as research reads it, and a popularity research measures is not missing.
void compareWithResearch(const QString &route, const QJsonObject &row, const QJsonObject &research)
{
    // Route and term go into each failure message. The macros below return from this helper only,
    // not from the test, so a caller has to look at QTest::currentTestFailed() afterwards.
    const QString where = route + QStringLiteral(": ") + row.value(QStringLiteral("term")).toString();
    // A JSON document holds an array or an object, so a single value is wrapped in an array to be
    // printed: 42 reads as [42], and a string keeps its quotes.
    const auto text = [](const QJsonValue &v) { return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)); };
    // A term that research did not answer fails here, before its missing figures are compared.
    QVERIFY2(!research.isEmpty(), qPrintable(where));
    // Routes show different subsets of the figures, so a key is compared only where the row has
    // it.
    for (const char *key : {"popularity", "popularity_source", "difficulty", "results_count", "demand"}) {
        const QString k = QString::fromLatin1(key);
        if (row.contains(k))
            QVERIFY2(row.value(k) == research.value(k),
                     qPrintable(where + QLatin1Char(' ') + k + QLatin1Char(' ') + text(row.value(k)) + QStringLiteral(" against ") + text(research.value(k))));
    }
    // Rows that speak about popularity in some form have to agree with research on whether there
    // is a measured one: both carry the figure or neither does.
    if (row.contains(QStringLiteral("popularity_source")) || row.contains(QStringLiteral("demand")))
        QVERIFY2(row.contains(QStringLiteral("popularity")) == research.contains(QStringLiteral("popularity")), qPrintable(where));
    // A trend is research's trend: the same weeks, each with research's value, so the term's
    // sparkline draws one window wherever it shows.
    QHash<QString, QJsonValue> weeks;
    // Indexed by week, so the values are matched by date and not by their place in the list.
    for (const QJsonValue &w : research.value(QStringLiteral("popularity_trend")).toArray())
        weeks.insert(w.toObject().value(QStringLiteral("week")).toString(), w.toObject().value(QStringLiteral("value")));
    // The equal count and the lookup of each week belong together. The lookup alone would accept a
    // row that shows only part of research's weeks.
    if (row.contains(QStringLiteral("popularity_trend")))
        QVERIFY2(row.value(QStringLiteral("popularity_trend")).toArray().size() == weeks.size(),
                 qPrintable(where + QStringLiteral(": %1 weeks against research's %2").arg(row.value(QStringLiteral("popularity_trend")).toArray().size()).arg(weeks.size())));
    for (const QJsonValue &w : row.value(QStringLiteral("popularity_trend")).toArray()) {
        const QString week = w.toObject().value(QStringLiteral("week")).toString();
        QVERIFY2(weeks.contains(week), qPrintable(where + QStringLiteral(" week ") + week));
        QVERIFY2(w.toObject().value(QStringLiteral("value")) == weeks.value(week),
                 qPrintable(where + QStringLiteral(" week ") + week + QLatin1Char(' ') + text(w.toObject().value(QStringLiteral("value")))
                            + QStringLiteral(" against ") + text(weeks.value(week))));
    }
}

// The position a row carries (1 = first); nothing when it carries none.
std::optional<int> positionIn(const QJsonObject &row, const char *key)
{
    // JSON null and a missing key both give nothing, which keeps "not ranked" apart from a number.
    // Two results can then be compared directly, and two unranked ones are equal.
    const QJsonValue v = row.value(QLatin1String(key));
    return v.isDouble() ? std::optional<int>(v.toInt()) : std::nullopt;
}

// The rows of a list by their (lower-cased) term.
QHash<QString, QJsonObject> byTerm(const QJsonArray &rows)
{
    // Lower-casing lets routes that spell a term differently meet under one key. If a term occurs
    // twice, the later row is kept.
    QHash<QString, QJsonObject> out;
    for (const QJsonValue &r : rows)
        out.insert(r.toObject().value(QStringLiteral("term")).toString().toLower(), r.toObject());
    return out;
}

} // namespace

// Each test starts from a fresh environment, reads the same figure from two or more routes and
// compares the answers. Many also count what they compared and require a minimum, so that an empty
// answer cannot make a loop pass without checking anything.
class FiguresAcrossRoutesTest : public QObject {
    Q_OBJECT
private slots:
    // Compares two ways of cutting the window: the dashboard series by calendar days, and each app
    // page by the last 30 points that report the metric. The sums agree only if the portfolio is
    // built from the same days as the pages.
    void portfolioIsTheSumOfItsAppPages()
    {
        FiguresEnv env;
        const QJsonObject dashboard = env.get(QStringLiteral("dashboard")).object();
        const QJsonArray series = dashboard.value(QStringLiteral("portfolio")).toObject().value(QStringLiteral("series")).toArray();
        QVERIFY(!series.isEmpty());
        double impressions = 0, downloads = 0;
        int owned = 0;
        // The dashboard's rows by app id, to be matched with the tracked apps in the loop.
        QHash<qint64, QJsonObject> dashboardApps;
        for (const QJsonValue &a : dashboard.value(QStringLiteral("apps")).toArray())
            dashboardApps.insert(figuresId(a), a.toObject());
        for (const QJsonValue &a : env.trackedApps()) {
            // The reach of the user's own App Store apps (its Google Play apps have none).
            if (!a.toObject().value(QStringLiteral("owned")).toBool() || a.toObject().value(QStringLiteral("platform")).toString() == QLatin1String("android"))
                continue;
            ++owned;
            // The page's App Store series, one point per day, from which both metrics are summed.
            const QJsonArray days = env.page(figuresId(a)).value(QStringLiteral("app_store")).toObject().value(QStringLiteral("series")).toArray();
            QVERIFY(!days.isEmpty());
            const double appImpressions = pageThirtyDays(days, QStringLiteral("impressions"));
            impressions += appImpressions;
            downloads += pageThirtyDays(days, QStringLiteral("downloads"));
            // The "Your apps" row of the app reads its page's 30 days too (none without impressions).
            const QJsonObject row = dashboardApps.value(figuresId(a));
            // An app without impressions must leave the key out of its dashboard row. A zero in
            // its place would fail.
            if (appImpressions > 0)
                QCOMPARE(row.value(QStringLiteral("impressions")).toDouble(), appImpressions);
            else
                QVERIFY(!row.contains(QStringLiteral("impressions")));
        }
        QCOMPARE(owned, 2);  // Habit Forge and Penny Budget
        // Keeps the comparison below from holding as zero against zero.
        QVERIFY(impressions > 0);
        QCOMPARE(double(portfolioThirtyDays(series, QStringLiteral("impressions"))), impressions);
        QCOMPARE(double(portfolioThirtyDays(series, QStringLiteral("downloads"))), downloads);
    }

    // Takes the rating and count from the app's page as the reference, and holds the list, the
    // histogram, the storefront row and the end of the rating history against them.
    void ratingReadsTheSameOnTheListAndThePage()
    {
        FiguresEnv env;
        const QJsonArray apps = env.trackedApps();
        // The number of apps the demo setup tracks. The icon test relies on the same five.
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
            // Index s stands for s + 1 stars. Counts of 0, 0, 0, 1 and 3, for instance, weigh 4 +
            // 15 = 19 over 4 ratings, a mean of 4.75.
            for (int s = 0; s < 5; ++s) {
                sum += stars.at(s);
                weighted += double(stars.at(s)) * (s + 1);
            }
            // Exact, because these are counts. The message names the app, since the loop covers
            // them all.
            QVERIFY2(sum == count, qPrintable(name));
            // The first part of the tolerance is half a step of a rating with one decimal. The
            // second gives room to apps with few ratings: 0.3 at 10 ratings, 0.003 at 1,000. With
            // no ratings at all the mean is not a number and the check fails.
            QVERIFY2(std::abs(weighted / double(sum) - rating) < 0.05 + 3.0 / double(sum), qPrintable(name));
            // The storefront's row and the last day of the history read the same figures.
            const QJsonObject storefront = page.value(QStringLiteral("country_ratings")).toArray().at(0).toObject();
            QCOMPARE(storefront.value(QStringLiteral("average_rating")).toDouble(), rating);
            QCOMPARE(storefront.value(QStringLiteral("ratings_count")).toInteger(), count);
            // This histogram may come in the other form, list or map. figuresStars() brings both
            // to one shape before they are compared.
            QCOMPARE(figuresStars(storefront.value(QStringLiteral("rating_counts"))), stars);
            // The history ends with the current day, so its last point has to read like the page's
            // header.
            const QJsonObject today = page.value(QStringLiteral("rating_history")).toArray().last().toObject();
            QCOMPARE(today.value(QStringLiteral("average_rating")).toDouble(), rating);
            QCOMPARE(today.value(QStringLiteral("ratings_count")).toInteger(), count);
        }
    }

    // Takes the icon address from the apps list as the reference and looks for it in the other
    // answers. It then fetches each picture and reads the letter off its pixels.
    void everyAnswerShowsTheAppsOwnIcon()
    {
        FiguresEnv env;
        // The dots of the initials of the demo apps.
        const QHash<QString, QString> letters{
            {QStringLiteral("H"), QStringLiteral("#...##...##...#######...##...##...#")},
            {QStringLiteral("P"), QStringLiteral("###..#...##...#####.#....#....#....")},
            {QStringLiteral("T"), QStringLiteral("#####..#....#....#....#....#....#..")},
            {QStringLiteral("N"), QStringLiteral("#...###..###..##.#.##..###..###...#")},
            {QStringLiteral("F"), QStringLiteral("######....#....####.#....#....#....")},
        };
        // Icon address by tracked app id. Five entries also mean that the ids are all different.
        QHash<qint64, QString> fromList;
        for (const QJsonValue &a : env.trackedApps())
            fromList.insert(figuresId(a), a.toObject().value(QStringLiteral("icon_url")).toString());
        QCOMPARE(fromList.size(), 5);
        const QJsonObject dashboard = env.get(QStringLiteral("dashboard")).object();
        for (const QJsonValue &a : dashboard.value(QStringLiteral("apps")).toArray())
            QCOMPARE(a.toObject().value(QStringLiteral("icon_url")).toString(), fromList.value(figuresId(a)));
        // Entries here refer to the tracked app under their own key, tracked_app_id, and not as
        // id.
        for (const QJsonValue &a : env.get(QStringLiteral("inbox/setup")).object().value(QStringLiteral("trackable")).toArray())
            QCOMPARE(a.toObject().value(QStringLiteral("icon_url")).toString(),
                     fromList.value(a.toObject().value(QStringLiteral("tracked_app_id")).toInteger()));
        // Counted because an empty list would skip the comparison. The minimum is asked for after
        // the loop.
        int analyticsApps = 0;
        for (const QJsonValue &a : env.get(QStringLiteral("analytics/apps")).object().value(QStringLiteral("available")).toArray()) {
            QCOMPARE(a.toObject().value(QStringLiteral("icon_url")).toString(),
                     fromList.value(a.toObject().value(QStringLiteral("tracked_app_id")).toInteger()));
            ++analyticsApps;
        }
        QVERIFY(analyticsApps > 0);
        // Compared by content: five different byte strings mean that no two apps share a picture,
        // even if their initials were the same.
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
            // Checked before the letter is read, because iconDots() samples fixed pixel positions.
            QCOMPARE(image.size(), QSize(128, 128));
            // An initial missing from the table would otherwise be compared with an empty string,
            // and the failure would not say why.
            QVERIFY2(letters.contains(name.left(1)), qPrintable(name));
            // For an H, the first row of five reads "#...#" and the middle one "#####".
            QCOMPARE(iconDots(image), letters.value(name.left(1)));
            pictures.insert(icon.body);
        }
        QCOMPARE(pictures.size(), 5);
        // The same kind of address with a lower-case initial is not served, while the upper-case
        // letters and digits in the loop below are.
        QCOMPARE(env.get(env.server.siteAddress() + QStringLiteral("/icons/1500007919-h.png"), true).status, 404);
        // Every initial is drawn smooth: its edges blend into the tile (pixels between the tile's
        // shade and white), where a letter of square dots has none.
        for (const QChar initial : QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
            // Only the initial changes between these requests; the number in the address stays the
            // same.
            const FiguresAnswer icon = env.get(env.server.siteAddress() + QStringLiteral("/icons/1500007919-%1.png").arg(initial), true);
            QCOMPARE(icon.status, 200);
            const QImage image = QImage::fromData(icon.body, "PNG");
            int blended = 0, white = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // The darkest channel again. White has 255 in all three, and a tile pixel
                    // stays low in at least one.
                    const int least = std::min({c.red(), c.green(), c.blue()});
                    // A comparison adds 1 when it holds. Values between 90 and 225 count as an
                    // edge, so the tile's own shade has to stay at 90 or below in one channel.
                    blended += least > 90 && least < 225;
                    white += least == 255;
                }
            // Solid white shows that a letter was drawn at all, and the blended pixels show its
            // smooth edge. Both counts are printed on failure.
            QVERIFY2(white > 300 && blended > 60, qPrintable(QStringLiteral("%1: %2 white, %3 blended pixels").arg(initial).arg(white).arg(blended)));
        }
    }

    // Each row states how many competitors rank for its term. That number is held against the
    // tracked competitors, and the number word in the reason is held against the row's own count.
    void gapRowsCountTheCompetitors()
    {
        FiguresEnv env;
        int checked = 0;
        for (const QJsonValue &a : env.trackedApps()) {
            const QJsonObject page = env.page(figuresId(a));
            // Against the tracked competitors; without any, no term is one a competitor ranks for.
            const qsizetype competitors = page.value(QStringLiteral("competitors")).toArray().size();
            const QJsonArray gap = page.value(QStringLiteral("gap")).toArray();
            // Works both ways: an app with competitors must have gap rows, and one without must
            // have none.
            QCOMPARE(gap.isEmpty(), competitors == 0);
            // The reasons spell numbers as words. The position in this list plus one is the
            // number.
            static const QStringList words{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four"),
                                           QStringLiteral("Five")};
            for (const QJsonValue &g : gap) {
                const QJsonObject row = g.toObject();
                const int count = row.value(QStringLiteral("competitor_count")).toInt();
                QVERIFY(count >= 1 && count <= competitors);
                const QString reason = row.value(QStringLiteral("reason")).toString();
                // A reason counts the competitors in the top 10: some of those that rank for the term.
                if (reason.contains(QStringLiteral("competitor"))) {
                    // The reason's first word is looked up. "Three" is at index 2 and gives 3,
                    // while a word not in the list gives -1 + 1 = 0 and fails the check below.
                    const qsizetype top10 = words.indexOf(reason.section(QLatin1Char(' '), 0, 0)) + 1;
                    QVERIFY2(top10 >= 1 && top10 <= count && reason.endsWith(QStringLiteral(" in the top 10 for it")), qPrintable(reason));
                }
                // The wording about a few strong apps is tied to the figure beside it: the
                // difficulty may be 35 at most.
                if (reason.contains(QStringLiteral("only a few strong apps")))
                    QVERIFY2(row.value(QStringLiteral("difficulty")).toInt() <= 35, qPrintable(row.value(QStringLiteral("term")).toString()));
                ++checked;
            }
        }
        QVERIFY(checked >= 8);
    }

    // The source of each row decides what it may leave out. A row from a rank check may lack a
    // position; a row from another source must have one.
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

    // The optimizer shows a copy of the store listing with the time it was read. That time has to
    // be the sync time on the app's page, and the stale flag has to follow from its date.
    void optimizerLiveCopyFollowsThePageSync()
    {
        FiguresEnv env;
        int copies = 0;
        for (const QJsonValue &a : env.trackedApps()) {
            const QJsonObject page = env.page(figuresId(a));
            const QString synced = page.value(QStringLiteral("tracked_app")).toObject().value(QStringLiteral("synced_at")).toString();
            // The store's today: the last day of the page's rating history.
            const QString today = page.value(QStringLiteral("rating_history")).toArray().last().toObject().value(QStringLiteral("date")).toString();
            const QJsonObject live = env.get(QStringLiteral("apps/%1/optimize").arg(figuresId(a))).object().value(QStringLiteral("live")).toObject();
            // An app without a live copy has nothing to compare. The count after the loop makes
            // sure that not all of them were skipped.
            if (live.isEmpty())
                continue;
            ++copies;
            // The first ten characters of an ISO time are its date, which can be compared as text
            // with the day taken from the rating history.
            const QString day = live.value(QStringLiteral("synced_at")).toString().left(10);
            // The live copy is the listing the page last read: a current one at today's read, an
            // outdated one at an earlier read.
            QCOMPARE(live.value(QStringLiteral("synced_at")).toString(), synced);
            if (live.value(QStringLiteral("stale")).toBool())
                QVERIFY2(day < today, qPrintable(day));
            else
                QCOMPARE(day, today);
        }
        QVERIFY(copies > 0);
    }

    // The small chart in the apps list is tied to the number beside it: its last point is the
    // current count of top-10 places.
    void appsListTrendMovesWithTheRanks()
    {
        FiguresEnv env;
        bool moving = false;
        for (const QJsonValue &a : env.trackedApps()) {
            const QJsonArray series = a.toObject().value(QStringLiteral("visibility_series")).toArray();
            QVERIFY(series.size() >= 2);
            QCOMPARE(series.last().toInt(), a.toObject().value(QStringLiteral("in_top10")).toInt());
            // One change in one app is enough. The check after the loop fails only if the chart of
            // each app is flat.
            for (const QJsonValue &v : series)
                moving = moving || v.toInt() != series.first().toInt();
        }
        QVERIFY(moving);
    }

    // The portfolio's page view to download conversion lies within its apps' own: its page views
    // are those of the apps that report them (never fewer than one app's), and the downloads set
    // against them (page_view_downloads) are those same apps' on the same days. As seeded, Penny
    // Budget's analytics reports are still being prepared (downloads, no page views yet).
    void conversionSidesComeFromTheSameApps_data()
    {
        QTest::addColumn<bool>("everyAppReports");
        QTest::newRow("one app without page views") << false;
        QTest::newRow("every app with page views") << true;
    }

    void conversionSidesComeFromTheSameApps()
    {
        // For the row in which each app reports, Penny Budget is switched to the variant with full
        // reports before the dashboard is read.
        QFETCH(bool, everyAppReports);
        FiguresEnv env;
        if (everyAppReports) {
            const qint64 penny = env.appNamed(QStringLiteral("Penny Budget"));
            QVERIFY(penny > 0);
            auto &api = env.server.server().api();
            // The guard ends with this block, so the lock is free again before the requests below
            // go out.
            std::lock_guard guard(api.lock());
            standin::setPanelVariant(api, penny, standin::PanelVariant::full);
        }
        const QJsonArray series =
            env.get(QStringLiteral("dashboard")).object().value(QStringLiteral("portfolio")).toObject().value(QStringLiteral("series")).toArray();
        QVERIFY(!series.isEmpty());
        // The window ends on the last day of the portfolio's series and is used for the app pages
        // too, so both sides cover the same calendar days.
        const QDate last = QDate::fromString(series.last().toObject().value(QStringLiteral("date")).toString(), Qt::ISODate);
        const QString from = last.addDays(-29).toString(Qt::ISODate);
        const QString through = last.toString(Qt::ISODate);
        // Shared by both sums. Cutting to ten characters accepts a plain date as well as a full
        // time.
        const auto inWindow = [&](const QJsonObject &day) {
            const QString date = day.value(QStringLiteral("date")).toString().left(10);
            return date >= from && date <= through;
        };
        double downloads = 0, views = 0, viewedDownloads = 0;
        for (const QJsonValue &p : series)
            if (inWindow(p.toObject())) {
                downloads += p.toObject().value(QStringLiteral("downloads")).toDouble();
                views += p.toObject().value(QStringLiteral("page_views")).toDouble();
                viewedDownloads += p.toObject().value(QStringLiteral("page_view_downloads")).toDouble();
            }
        // Starting values outside the range of real rates, so the first app that reports page
        // views replaces both.
        double lowest = 1e300, highest = -1, appViewsSum = 0, appViewedDownloads = 0, allDownloads = 0;
        bool someAppWithout = false;
        for (const QJsonValue &a : env.trackedApps()) {
            if (!a.toObject().value(QStringLiteral("owned")).toBool())
                continue;
            double appDownloads = 0, appViews = 0;
            // An app without an App Store series adds nothing to the sums and is in neither of the
            // two groups below.
            for (const QJsonValue &d : env.page(figuresId(a)).value(QStringLiteral("app_store")).toObject().value(QStringLiteral("series")).toArray())
                if (inWindow(d.toObject())) {
                    appDownloads += d.toObject().value(QStringLiteral("downloads")).toDouble();
                    appViews += d.toObject().value(QStringLiteral("product_page_views")).toDouble();
                }
            allDownloads += appDownloads;
            // A total that left out an app's page views could fall below that app's own.
            QVERIFY2(views >= appViews, qPrintable(QStringLiteral("%1 views against an app's %2").arg(views).arg(appViews)));
            // Splits the apps by whether they report page views. Only those that do enter the
            // expected sums and the range of rates; one with downloads alone is just noted.
            if (appViews > 0) {
                appViewsSum += appViews;
                appViewedDownloads += appDownloads;
                lowest = std::min(lowest, appDownloads / appViews);
                highest = std::max(highest, appDownloads / appViews);
            } else if (appDownloads > 0) {
                someAppWithout = true;
            }
        }
        // Confirms that the row really set up its case: one app without page views in the first,
        // none in the second.
        QCOMPARE(someAppWithout, !everyAppReports);
        QVERIFY(downloads > 0);
        // All downloads count towards the plain total, while page_view_downloads covers only the
        // apps that report page views.
        QCOMPARE(downloads, allDownloads);
        QCOMPARE(views, appViewsSum);
        QCOMPARE(viewedDownloads, appViewedDownloads);
        QVERIFY(views > 0);
        // With both sides from the same apps, the rate lies between theirs: 10 of 100 and 30 of
        // 100 make 40 of 200, or 0.2. Adding 40 downloads of an app without page views would give
        // 0.4, above the highest of 0.3.
        const double rate = viewedDownloads / views;
        // The small margin absorbs floating-point rounding, which matters when one app alone sets
        // both ends of the range.
        QVERIFY2(rate >= lowest - 1e-9 && rate <= highest + 1e-9,
                 qPrintable(QStringLiteral("%1 outside %2 to %3").arg(rate).arg(lowest).arg(highest)));
    }

    // A keyword in one storefront of one store has one popularity, one difficulty and one trend,
    // and the same apps beside it, on every route that shows it: an app's keywords and its
    // opportunities, its ranking keywords, reverse lookup of its store id, the optimizer and the
    // keyword lists, each against research.
    void aKeywordHasOneSetOfFigures_data()
    {
        // One app per store, since the routes name the app differently and keyword lists are read
        // for the App Store only.
        QTest::addColumn<QString>("appName");
        QTest::newRow("App Store") << QStringLiteral("Habit Forge");
        QTest::newRow("Google Play") << QStringLiteral("Trail Notes");
    }

    // Collects the keyword rows of all routes with the route's name, asks research for their terms
    // once, and then compares row by row. The names end up in the failure messages and in the
    // count of routes covered.
    void aKeywordHasOneSetOfFigures()
    {
        QFETCH(QString, appName);
        FiguresEnv env;
        // Called first, so that the research below answers with settled figures.
        env.researchAtOnce();
        const qint64 id = env.appNamed(appName);
        QVERIFY(id > 0);
        const QJsonObject page = env.page(id);
        const QJsonObject tracked = page.value(QStringLiteral("tracked_app")).toObject();
        const QString platform = tracked.value(QStringLiteral("platform")).toString();
        const QString country = tracked.value(QStringLiteral("country")).toString();
        const QString storeId = tracked.value(QStringLiteral("store_id")).toString();

        QList<std::pair<QString, QJsonObject>> rows;
        // Tags each row with its route and leaves the row itself unchanged.
        const auto addRows = [&rows](const QString &route, const QJsonArray &list) {
            for (const QJsonValue &r : list)
                rows.append({route, r.toObject()});
        };
        addRows(QStringLiteral("keywords"), page.value(QStringLiteral("keywords")).toArray());
        addRows(QStringLiteral("opportunities"), page.value(QStringLiteral("gap")).toArray());
        addRows(QStringLiteral("ranking keywords"),
                env.get(QStringLiteral("apps/%1/ranking-keywords").arg(id)).object().value(QStringLiteral("rows")).toArray());
        // Reverse lookup takes an App Store app as itunes_id and a Google Play app as store_id.
        const QString idKey = platform == QLatin1String("android") ? QStringLiteral("store_id") : QStringLiteral("itunes_id");
        addRows(QStringLiteral("reverse lookup"), env.get(QStringLiteral("reverse-lookup?%1=%2&country=%3&platform=%4").arg(idKey, storeId, country, platform))
                                                      .object()
                                                      .value(QStringLiteral("rows"))
                                                      .toArray());
        addRows(QStringLiteral("optimizer"),
                env.get(QStringLiteral("apps/%1/optimize").arg(id)).object().value(QStringLiteral("analysis")).toObject().value(QStringLiteral("coverage")).toArray());
        if (platform == QLatin1String("ios")) {
            // Lists belong to a storefront. Those of another country hold other figures and are
            // passed over.
            for (const QJsonValue &l : env.get(QStringLiteral("keyword-lists")).object().value(QStringLiteral("lists")).toArray()) {
                if (l.toObject().value(QStringLiteral("country")).toString() != country)
                    continue;
                for (const QJsonValue &k : env.get(QStringLiteral("keyword-lists/%1").arg(figuresId(l))).object().value(QStringLiteral("keywords")).toArray()) {
                    QJsonObject row = k.toObject();
                    // In a list, the term sits inside the "keyword" object. Copying it up gives
                    // the row the shape that compareWithResearch() reads.
                    row.insert(QStringLiteral("term"), row.value(QStringLiteral("keyword")).toObject().value(QStringLiteral("term")));
                    rows.append({QStringLiteral("list"), row});
                }
            }
        }
        QSet<QString> terms;
        // Lower-cased and in a set, so that a term shown by several routes is researched once.
        for (const auto &[route, row] : std::as_const(rows))
            terms.insert(row.value(QStringLiteral("term")).toString().toLower());
        QVERIFY(terms.size() > 20);
        QHash<QString, QJsonObject> research;
        QStringList all(terms.begin(), terms.end());
        // Sent in parts of 100 terms, so 250 terms would take three requests of 100, 100 and 50.
        for (qsizetype i = 0; i < all.size(); i += 100) {
            const auto part = env.research(all.mid(i, 100), country, platform);
            for (auto it = part.begin(); it != part.end(); ++it)
                research.insert(it.key(), it.value());
        }
        QSet<QString> routes;
        for (const auto &[route, row] : std::as_const(rows)) {
            // A pending row has no final figures yet. It is not compared and does not count
            // towards its route either.
            if (row.value(QStringLiteral("pending")).toBool())
                continue;
            const QJsonObject result = research.value(row.value(QStringLiteral("term")).toString().toLower());
            compareWithResearch(route, row, result);
            // A failure inside the helper only leaves the helper, so the test has to stop here by
            // itself.
            if (QTest::currentTestFailed())
                return;
            // The same apps beside the keyword.
            if (row.contains(QStringLiteral("apps_in_ranking")))
                QCOMPARE(storeIdsOf(row.value(QStringLiteral("apps_in_ranking")).toArray()), storeIdsOf(result.value(QStringLiteral("competitors")).toArray()));
            // Reached only after a settled row has passed, so the set names the routes that were
            // really compared.
            routes.insert(route);
        }
        // An app without competitors has no opportunities.
        const int opportunities = page.value(QStringLiteral("gap")).toArray().isEmpty() ? 0 : 1;
        // The App Store app has five routes: keywords, ranking keywords, reverse lookup, optimizer
        // and lists. Google Play has no lists and makes four. Opportunities add one if the app has
        // any.
        QCOMPARE(routes.size(), (platform == QLatin1String("ios") ? 5 : 4) + opportunities);
        // The trend's current week reads the popularity.
        for (const QJsonObject &result : std::as_const(research)) {
            // The trend runs from old to new, so its last entry is the current week.
            const QJsonArray trend = result.value(QStringLiteral("popularity_trend")).toArray();
            if (!trend.isEmpty())
                QCOMPARE(trend.last().toObject().value(QStringLiteral("value")), result.value(QStringLiteral("popularity")));
        }
    }

    // The demo's keywords have been computed since they were tracked: research answers them at
    // once with the figures their app's page shows, not with a first estimate.
    void researchOfTrackedKeywordsIsSettled()
    {
        // Does not call researchAtOnce(), because the point is that tracked keywords need no
        // waiting even under the normal settings.
        FiguresEnv env;
        const QJsonArray keywords = env.page(env.appNamed(QStringLiteral("Habit Forge"))).value(QStringLiteral("keywords")).toArray();
        QStringList terms;
        for (const QJsonValue &k : keywords)
            terms.append(k.toObject().value(QStringLiteral("term")).toString());
        QVERIFY(terms.size() >= 5);
        const QHash<QString, QJsonObject> research = env.research(terms, QStringLiteral("us"), QStringLiteral("ios"));
        // An answer for each term and no two terms alike. A duplicate or missing one would make
        // the sizes differ.
        QCOMPARE(research.size(), terms.size());
        for (const QJsonValue &k : keywords) {
            // Looked up exactly as the page spells the term, without lower-casing.
            compareWithResearch(QStringLiteral("keywords"), k.toObject(), research.value(k.toObject().value(QStringLiteral("term")).toString()));
            if (QTest::currentTestFailed())
                return;
        }
    }

    // A store id is one app: the name, rating and icon its page shows are what reverse lookup of
    // the id answers, and its positions are its places in the rankings of research. Tracked from
    // another account it is the same app with the same ranking keywords; another app's keywords
    // are its own.
    void aStoreIdIsOneApp()
    {
        // Goes through three steps: reverse lookup against the app pages, positions against the
        // research rankings, and the same store ids seen from a second account.
        FiguresEnv env;
        env.researchAtOnce();
        int looked = 0;
        for (const QJsonValue &a : env.trackedApps()) {
            const QJsonObject tracked = env.page(figuresId(a)).value(QStringLiteral("tracked_app")).toObject();
            const QString platform = tracked.value(QStringLiteral("platform")).toString();
            const QString storeId = tracked.value(QStringLiteral("store_id")).toString();
            const QString idKey = platform == QLatin1String("android") ? QStringLiteral("store_id") : QStringLiteral("itunes_id");
            const QJsonObject found = env.get(QStringLiteral("reverse-lookup?%1=%2&country=%3&platform=%4")
                                                  .arg(idKey, storeId, tracked.value(QStringLiteral("country")).toString(), platform))
                                          .object()
                                          .value(QStringLiteral("selected_app"))
                                          .toObject();
            // Kept in a variable because the failure messages below take a pointer into it.
            const QByteArray name = tracked.value(QStringLiteral("name")).toString().toUtf8();
            QVERIFY2(found.value(QStringLiteral("name")) == tracked.value(QStringLiteral("name")),
                     QByteArray(name + " looked up as " + found.value(QStringLiteral("name")).toString().toUtf8()).constData());
            QVERIFY2(found.value(QStringLiteral("rating")) == tracked.value(QStringLiteral("rating")), name.constData());
            QVERIFY2(found.value(QStringLiteral("icon_url")) == tracked.value(QStringLiteral("icon_url")), name.constData());
            ++looked;
        }
        QVERIFY(looked >= 5);

        // Habit Forge's positions are its places in the rankings.
        const qint64 habit = env.appNamed(QStringLiteral("Habit Forge"));
        const QJsonObject page = env.page(habit);
        const QString habitId = page.value(QStringLiteral("tracked_app")).toObject().value(QStringLiteral("store_id")).toString();
        int listed = 0;
        for (const QJsonValue &k : page.value(QStringLiteral("keywords")).toArray()) {
            const QString term = k.toObject().value(QStringLiteral("term")).toString();
            const QJsonArray ranking = env.ranking(term, QStringLiteral("us"), QStringLiteral("ios"));
            const std::optional<int> place = placeIn(ranking, habitId);
            const QJsonValue current = k.toObject().value(QStringLiteral("current"));
            // The two cases differ in form: a ranked keyword carries its place as a number, while
            // an unranked one has to leave the key out, so null would fail.
            QVERIFY2(place ? current == QJsonValue(*place) : current.isUndefined(), qPrintable(term));
            if (place) {
                // Places count from 1 and the array from 0.
                QCOMPARE(ranking.at(*place - 1).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Habit Forge"));
                ++listed;
            }
        }
        QVERIFY(listed >= 3);
        // Reverse lookup's positions too.
        int checkedRows = 0;
        const QJsonArray lookup = env.get(QStringLiteral("reverse-lookup?itunes_id=%1&country=us").arg(habitId)).object().value(QStringLiteral("rows")).toArray();
        // Six rows are enough here, as each one reads a whole ranking page by page. The count
        // below makes sure that there were six.
        for (qsizetype i = 0; i < std::min<qsizetype>(lookup.size(), 6); ++i) {
            const QJsonObject row = lookup.at(i).toObject();
            const QString term = row.value(QStringLiteral("term")).toString();
            // If the app is not in the ranking, the expected value becomes -1. No real position
            // equals that, so the row fails.
            QCOMPARE(row.value(QStringLiteral("position")), QJsonValue(placeIn(env.ranking(term, QStringLiteral("us"), QStringLiteral("ios")), habitId).value_or(-1)));
            ++checkedRows;
        }
        QCOMPARE(checkedRows, 6);

        // Another account tracks Habit Forge's store id and an app of the catalogue.
        const QByteArray other = env.otherAccount();
        // Tracks an App Store app as the second account and returns the id it has there, or 0 if
        // the request fails. The store id goes out as a number.
        const auto track = [&](const QString &storeId) {
            return env.post(QStringLiteral("apps"), {{QStringLiteral("itunes_id"), storeId.toLongLong()}, {QStringLiteral("country"), QStringLiteral("us")}}, other)
                .object().value(QStringLiteral("tracked_app")).toObject().value(QStringLiteral("id")).toInteger();
        };
        const qint64 again = track(habitId);
        // get() takes no token of its own, so the environment's is swapped for one request and put
        // back right after. Requests that follow are again made as the first account.
        const auto otherGet = [&](const QString &path) {
            FiguresEnv *e = &env;
            const QByteArray mine = e->token;
            e->token = other;
            const QJsonObject o = e->get(path).object();
            e->token = mine;
            return o;
        };
        const QJsonObject againPage = otherGet(QStringLiteral("apps/%1").arg(again));
        QCOMPARE(againPage.value(QStringLiteral("tracked_app")).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Habit Forge"));
        QCOMPARE(againPage.value(QStringLiteral("tracked_app")).toObject().value(QStringLiteral("icon_url")),
                 page.value(QStringLiteral("tracked_app")).toObject().value(QStringLiteral("icon_url")));
        // Turns the rows into strings such as "habit tracker@3", so that a whole answer can be
        // compared at once, order included.
        const auto positions = [](const QJsonObject &answer) {
            QStringList out;
            for (const QJsonValue &r : answer.value(QStringLiteral("rows")).toArray())
                out.append(r.toObject().value(QStringLiteral("term")).toString() + QLatin1Char('@')
                           + QString::number(r.toObject().value(QStringLiteral("position")).toInt()));
            return out;
        };
        // The same lookup from both accounts must list the same terms at the same positions.
        const QStringList habitRows = positions(env.get(QStringLiteral("reverse-lookup?itunes_id=%1&country=us").arg(habitId)).object());
        QCOMPARE(positions(otherGet(QStringLiteral("reverse-lookup?itunes_id=%1&country=us").arg(habitId))), habitRows);
        const qint64 penny = env.appNamed(QStringLiteral("Penny Budget"));
        const QJsonObject pennyRows = env.get(QStringLiteral("apps/%1/ranking-keywords").arg(penny)).object();
        QVERIFY(!pennyRows.value(QStringLiteral("rows")).toArray().isEmpty());
        // Two different apps must not be answered with one shared set of keywords.
        QVERIFY(positions(pennyRows) != habitRows);

        // A catalogue app tracked with a keyword ranks where research lists it.
        const QJsonArray ranking = env.ranking(QStringLiteral("habit tracker"), QStringLiteral("us"), QStringLiteral("ios"));
        QVERIFY(ranking.size() > 3);
        // Index 2 is the app in third place, which is why the tracked keyword is expected at 3
        // below.
        const QJsonObject third = ranking.at(2).toObject();
        const qint64 catalogueApp = track(third.value(QStringLiteral("store_id")).toString());
        env.post(QStringLiteral("apps/%1/keywords").arg(catalogueApp), {{QStringLiteral("keywords"), QStringLiteral("habit tracker")}}, other);
        // The rank is checked some time after the keyword was posted, so the page is asked again
        // until the time of the check is filled in, for ten seconds at most.
        QTRY_VERIFY_WITH_TIMEOUT(!otherGet(QStringLiteral("apps/%1").arg(catalogueApp)).value(QStringLiteral("keywords")).toArray().first().toObject()
                                      .value(QStringLiteral("rank_checked_at")).isNull(), 10000);
        const QJsonObject catalogueRow = otherGet(QStringLiteral("apps/%1").arg(catalogueApp)).value(QStringLiteral("keywords")).toArray().first().toObject();
        QCOMPARE(catalogueRow.value(QStringLiteral("current")).toInt(), 3);
        QCOMPARE(otherGet(QStringLiteral("apps/%1").arg(catalogueApp)).value(QStringLiteral("tracked_app")).toObject().value(QStringLiteral("name")),
                 third.value(QStringLiteral("name")));
    }

    // An app's position for a term in a storefront on a day is one number on every route: its
    // place in research's ranking (where each store app stands once), its page's position and the
    // last point of its history, its ranking keywords (which hold every tracked term it ranks
    // for), reverse lookup, the dashboard's moves and the optimizer.
    void aPositionIsOneNumberOnEveryRoute()
    {
        // Research's ranking is the reference. For each tracked keyword the app's place in it is
        // worked out once and then compared with each route that shows the term.
        FiguresEnv env;
        env.researchAtOnce();
        QHash<qint64, QJsonObject> dashboardApps;
        for (const QJsonValue &a : env.get(QStringLiteral("dashboard")).object().value(QStringLiteral("apps")).toArray())
            dashboardApps.insert(figuresId(a), a.toObject());
        // Counted apart, because a run in which no app ranked for anything would still compare,
        // nothing against nothing.
        int compared = 0, ranked = 0;
        for (const QJsonValue &a : env.trackedApps()) {
            const qint64 id = figuresId(a);
            const QJsonObject page = env.page(id);
            const QJsonObject tracked = page.value(QStringLiteral("tracked_app")).toObject();
            const QString platform = tracked.value(QStringLiteral("platform")).toString();
            const QString storeId = tracked.value(QStringLiteral("store_id")).toString();
            const QString country = tracked.value(QStringLiteral("country")).toString();
            const QString idKey = platform == QLatin1String("android") ? QStringLiteral("store_id") : QStringLiteral("itunes_id");
            // The answers of the other routes are read once per app and indexed by term, which
            // leaves only the rankings to be fetched per keyword.
            const auto rankingKeywords = byTerm(env.get(QStringLiteral("apps/%1/ranking-keywords").arg(id)).object().value(QStringLiteral("rows")).toArray());
            const auto lookup = byTerm(env.get(QStringLiteral("reverse-lookup?%1=%2&country=%3&platform=%4").arg(idKey, storeId, country, platform))
                                           .object().value(QStringLiteral("rows")).toArray());
            const auto optimizer = byTerm(env.get(QStringLiteral("apps/%1/optimize").arg(id)).object().value(QStringLiteral("analysis")).toObject()
                                              .value(QStringLiteral("coverage")).toArray());
            // An app missing from the dashboard gives an empty table, and its moves are then not
            // compared.
            const auto moves = byTerm(dashboardApps.value(id).value(QStringLiteral("moves")).toArray());
            for (const QJsonValue &k : page.value(QStringLiteral("keywords")).toArray()) {
                const QJsonObject row = k.toObject();
                const QString term = row.value(QStringLiteral("term")).toString().toLower();
                const QByteArray where = (tracked.value(QStringLiteral("name")).toString() + QStringLiteral(": ") + term).toUtf8();
                // Uses the keyword's own storefront, which need not be the one the app is tracked
                // in.
                const QJsonArray ranking = env.ranking(term, row.value(QStringLiteral("country")).toString(), platform);
                const QStringList ids = storeIdsOf(ranking);
                // Duplicates vanish in a set, so equal sizes mean that no store app stands twice
                // in the ranking. Without that, "its place" would not be one number.
                QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), ranking.size());
                const std::optional<int> place = placeIn(ranking, storeId);
                // Optionals are compared whole, so an app outside the ranking must have no
                // position here either.
                QVERIFY2(positionIn(row, "current") == place, where.constData());
                QVERIFY2(positionIn(row.value(QStringLiteral("history")).toArray().last().toObject(), "position") == place, where.constData());
                // Only a ranked term has to be among the ranking keywords. One that is there
                // without a rank passes the next check only if it carries no position.
                if (place) {
                    QVERIFY2(rankingKeywords.contains(term), where.constData());
                    ++ranked;
                }
                if (rankingKeywords.contains(term))
                    QVERIFY2(positionIn(rankingKeywords.value(term), "position") == place, where.constData());
                // Reverse lookup, the optimizer and the moves may leave a term out. Where they
                // show it, the number must agree.
                if (lookup.contains(term))
                    QVERIFY2(positionIn(lookup.value(term), "position") == place, where.constData());
                if (optimizer.contains(term))
                    QVERIFY2(positionIn(optimizer.value(term), "position") == place, where.constData());
                // A move has two ends, and the one it leads to is today's position.
                if (moves.contains(term))
                    QVERIFY2(positionIn(moves.value(term), "to") == place, where.constData());
                ++compared;
            }
        }
        QVERIFY(compared >= 15);
        QVERIFY(ranked >= 5);
    }

    // In every storefront, each keyword a demo app is known for places the app where research's
    // ranking does, and reverse lookup of its store id lists every one of them it ranks for there.
    void aStoreAppHoldsOnePlacePerStorefront_data()
    {
        QTest::addColumn<QString>("country");
        for (const char *c : {"us", "gb", "de", "jp"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }

    // Asks for each app in the given country whatever storefront it is tracked in. The keywords
    // come from its page, the places from the ranking and the lookup of that country.
    void aStoreAppHoldsOnePlacePerStorefront()
    {
        QFETCH(QString, country);
        FiguresEnv env;
        int placed = 0;
        for (const QJsonValue &a : env.trackedApps()) {
            const QJsonObject page = env.page(figuresId(a));
            const QJsonObject tracked = page.value(QStringLiteral("tracked_app")).toObject();
            const QString platform = tracked.value(QStringLiteral("platform")).toString();
            const QString storeId = tracked.value(QStringLiteral("store_id")).toString();
            const QString idKey = platform == QLatin1String("android") ? QStringLiteral("store_id") : QStringLiteral("itunes_id");
            const auto lookup = byTerm(env.get(QStringLiteral("reverse-lookup?%1=%2&country=%3&platform=%4").arg(idKey, storeId, country, platform))
                                           .object().value(QStringLiteral("rows")).toArray());
            for (const QJsonValue &k : page.value(QStringLiteral("keywords")).toArray()) {
                const QString term = k.toObject().value(QStringLiteral("term")).toString().toLower();
                const std::optional<int> place = placeIn(env.ranking(term, country, platform), storeId);
                const QByteArray where = (tracked.value(QStringLiteral("name")).toString() + QStringLiteral(": ") + term).toUtf8();
                // Holds in both directions: a term is listed exactly when the app ranks for it, so
                // a missing row and a surplus one both fail.
                QVERIFY2(place.has_value() == lookup.contains(term), where.constData());
                if (place) {
                    QVERIFY2(positionIn(lookup.value(term), "position") == place, where.constData());
                    ++placed;
                }
            }
        }
        // At least five places per storefront, so that a country with empty rankings does not pass
        // unnoticed.
        QVERIFY(placed >= 5);
    }

    // One listing per app and storefront: the "in your listing" mark of the page's keywords and
    // the optimizer's rows are the live copy's keyword field, and for an app with App Store
    // Connect versions that copy is the live version's field the Metadata tab's history shows.
    void theListingMarkReadsTheOneListing()
    {
        // Compares the mark on the page, the mark in the optimizer and, where there is a version
        // history, the terms of the live version with one set built from the live copy.
        FiguresEnv env;
        int marked = 0, histories = 0;
        for (const QJsonValue &a : env.trackedApps()) {
            const qint64 id = figuresId(a);
            const QJsonObject page = env.page(id);
            const QString country = page.value(QStringLiteral("tracked_app")).toObject().value(QStringLiteral("country")).toString();
            const QJsonObject optimize = env.get(QStringLiteral("apps/%1/optimize").arg(id)).object();
            QSet<QString> live;
            // The keyword field is one comma-separated string. Parts are trimmed and lower-cased,
            // so "habit, Streak" gives habit and streak. An empty field still splits into one
            // empty part, which is skipped.
            for (const QString &t : optimize.value(QStringLiteral("live")).toObject().value(QStringLiteral("keywords")).toString().split(QLatin1Char(',')))
                if (!t.trimmed().isEmpty())
                    live.insert(t.trimmed().toLower());
            const auto coverage = byTerm(optimize.value(QStringLiteral("analysis")).toObject().value(QStringLiteral("coverage")).toArray());
            for (const QJsonValue &k : page.value(QStringLiteral("keywords")).toArray()) {
                const QString term = k.toObject().value(QStringLiteral("term")).toString().toLower();
                // The live copy belongs to the app's own storefront, so keywords tracked in other
                // countries are left out.
                if (k.toObject().value(QStringLiteral("country")).toString() != country)
                    continue;
                QVERIFY2(k.toObject().value(QStringLiteral("in_listing")).toBool() == live.contains(term), qPrintable(term));
                // A term missing from the coverage reads as not marked, so each listed keyword has
                // to appear there with its mark.
                QVERIFY2(coverage.value(term).value(QStringLiteral("in_listing")).toBool() == live.contains(term), qPrintable(term));
                marked += live.contains(term);
            }
            const QJsonObject history = env.get(QStringLiteral("apps/%1/keyword-history").arg(id)).object().value(QStringLiteral("history")).toObject();
            const QJsonObject terms = history.value(QStringLiteral("terms")).toObject();
            for (auto it = terms.begin(); it != terms.end(); ++it) {
                // Keys end in a dash and the country in capitals, so "us" matches those ending in
                // "-US". Other storefronts are passed over.
                if (!it.key().endsWith(QLatin1Char('-') + country.toUpper()))
                    continue;
                QSet<QString> shipped;
                for (const QJsonValue &t : it.value().toArray())
                    if (t.toObject().value(QStringLiteral("live")).toBool())
                        shipped.insert(t.toObject().value(QStringLiteral("term")).toString());
                // The history's terms are taken as they are and the live set is lower-cased, so
                // they must be in lower case to match. The comparison covers the whole field, not
                // only the tracked keywords.
                QCOMPARE(live, shipped);
                ++histories;
            }
        }
        QVERIFY(marked >= 3);
        QVERIFY(histories >= 1);
    }

    // An opportunity's score rises with the term's demand and falls with its difficulty: of two
    // rows of an app, the one at least as popular and no harder scores no lower.
    void opportunityScoresFollowDemandAndDifficulty()
    {
        // Only the order of the scores is checked, not their formula, so the weights may change as
        // long as the direction stays.
        FiguresEnv env;
        int pairs = 0;
        for (const QJsonValue &a : env.trackedApps()) {
            QList<QJsonObject> rows;
            // Rows without a score have nothing to compare and are left out.
            for (const QJsonValue &g : env.page(figuresId(a)).value(QStringLiteral("gap")).toArray())
                if (g.toObject().contains(QStringLiteral("score")))
                    rows.append(g.toObject());
            const auto demand = [](const QJsonObject &r) {
                // Uses the popularity where there is one, and otherwise the demand band times 17
                // to bring it to a similar scale: band 3 counts as 51.
                return r.contains(QStringLiteral("popularity")) ? r.value(QStringLiteral("popularity")).toInt()
                                                                : r.value(QStringLiteral("demand")).toObject().value(QStringLiteral("band")).toInt() * 17;
            };
            for (const QJsonObject &x : rows)
                for (const QJsonObject &y : rows) {
                    // Skips pairs that say nothing about the order, such as a more popular but
                    // harder term. Both orders of a pair are tried, so two rows equal in demand
                    // and difficulty must have the same score.
                    if (demand(x) < demand(y) || x.value(QStringLiteral("difficulty")).toInt() > y.value(QStringLiteral("difficulty")).toInt())
                        continue;
                    QVERIFY2(x.value(QStringLiteral("score")).toInt() >= y.value(QStringLiteral("score")).toInt(),
                             qPrintable(x.value(QStringLiteral("term")).toString() + QStringLiteral(" against ") + y.value(QStringLiteral("term")).toString()));
                    ++pairs;
                }
        }
        QVERIFY(pairs > 10);
    }

    // One fixed day holds for every store route: the api setting "analytics.today" dates the rank
    // history, reverse lookup, the rank checks and the live copy, and the portfolio and the app
    // page's series end on the day before (the last day the morning's sync holds); positions on
    // that day are the ranking's of that day.
    void theStoreRoutesShareOneFixedDay()
    {
        // The day is fixed before the first request, and each date in the answers is then either
        // that day or the one before.
        FiguresEnv env;
        const QDate day(2026, 3, 4);
        {
            auto &api = env.server.server().api();
            std::lock_guard guard(api.lock());
            api.setSetting(QStringLiteral("analytics.today"), day.toString(Qt::ISODate));
        }
        const QString text = day.toString(Qt::ISODate);
        // The last day of the sales series: with a day fixed, the series stops one day short of
        // it, while ranks and listing times carry the day itself.
        const QString synced = day.addDays(-1).toString(Qt::ISODate);
        const QJsonObject dashboard = env.get(QStringLiteral("dashboard")).object();
        QCOMPARE(dashboard.value(QStringLiteral("portfolio")).toObject().value(QStringLiteral("series")).toArray().last().toObject()
                     .value(QStringLiteral("date")).toString(), synced);
        for (const QJsonValue &a : dashboard.value(QStringLiteral("apps")).toArray())
            QCOMPARE(a.toObject().value(QStringLiteral("last_checked_at")).toString().left(10), text);
        const qint64 habit = env.appNamed(QStringLiteral("Habit Forge"));
        const QJsonObject page = env.page(habit);
        // Two dates on one page: the listing was read on the fixed day, but the App Store series
        // ends on the day before.
        QCOMPARE(page.value(QStringLiteral("tracked_app")).toObject().value(QStringLiteral("synced_at")).toString().left(10), text);
        QCOMPARE(page.value(QStringLiteral("app_store")).toObject().value(QStringLiteral("series")).toArray().last().toObject()
                     .value(QStringLiteral("date")).toString(), synced);
        const QString storeId = page.value(QStringLiteral("tracked_app")).toObject().value(QStringLiteral("store_id")).toString();
        for (const QJsonValue &k : page.value(QStringLiteral("keywords")).toArray()) {
            const QJsonObject row = k.toObject();
            // The history ends on the fixed day, and its last point holds a plain date, so nothing
            // has to be cut off.
            QCOMPARE(row.value(QStringLiteral("history")).toArray().last().toObject().value(QStringLiteral("at")).toString(), text);
            // The ranking is asked without a date, so it has to follow the same setting for the
            // places to agree.
            QVERIFY(positionIn(row, "current") == placeIn(env.ranking(row.value(QStringLiteral("term")).toString(), QStringLiteral("us"), QStringLiteral("ios")), storeId));
        }
        for (const QJsonValue &r : env.get(QStringLiteral("apps/%1/ranking-keywords").arg(habit)).object().value(QStringLiteral("rows")).toArray())
            QCOMPARE(r.toObject().value(QStringLiteral("captured_at")).toString().left(10), text);
        const QJsonObject live = env.get(QStringLiteral("apps/%1/optimize").arg(habit)).object().value(QStringLiteral("live")).toObject();
        QCOMPARE(live.value(QStringLiteral("synced_at")).toString().left(10), text);
    }

    // The owned apps sell subscriptions of their own: their MRR and active subscriptions differ.
    void ownedAppsHaveSubscriptionsOfTheirOwn()
    {
        // Compares the two owned App Store apps day by day and counts the days on which a figure
        // is the same for both.
        FiguresEnv env;
        QList<QJsonArray> series;
        // Google Play apps are left out because these figures come from the App Store series.
        for (const QJsonValue &a : env.trackedApps())
            if (a.toObject().value(QStringLiteral("owned")).toBool() && a.toObject().value(QStringLiteral("platform")).toString() != QLatin1String("android"))
                series.append(env.page(figuresId(a)).value(QStringLiteral("app_store")).toObject().value(QStringLiteral("series")).toArray());
        QCOMPARE(series.size(), 2);
        // Equal lengths allow one index to be used for both series. The dates are still compared
        // in the loop, to be sure that each pair is the same day.
        QCOMPARE(series.at(0).size(), series.at(1).size());
        int sameMrr = 0, sameSubscriptions = 0;
        for (qsizetype d = 0; d < series.at(0).size(); ++d) {
            const QJsonObject a = series.at(0).at(d).toObject(), b = series.at(1).at(d).toObject();
            QCOMPARE(a.value(QStringLiteral("date")), b.value(QStringLiteral("date")));
            // Two missing values are equal as well, so days on which neither app reports the
            // figure count as the same.
            sameMrr += a.value(QStringLiteral("mrr")) == b.value(QStringLiteral("mrr"));
            sameSubscriptions += a.value(QStringLiteral("active_subscriptions")) == b.value(QStringLiteral("active_subscriptions"));
        }
        // A few chance matches are allowed, fewer than ten over the whole series. Two copies of
        // one series would match on each day.
        QVERIFY2(sameMrr < 10, qPrintable(QString::number(sameMrr)));
        QVERIFY2(sameSubscriptions < 10, qPrintable(QString::number(sameSubscriptions)));
    }
};

// QImage works without a GUI application, so the icon test can run under this main as well.
QTEST_GUILESS_MAIN(FiguresAcrossRoutesTest)
#include "tst_figures_across_routes.moc"
