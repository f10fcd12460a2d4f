// The parts of a tracked app's page that do not change with the user's actions: the app's own
// listing extras, ratings and reviews (the store panels are built in StorePanels.cpp). Everything
// is made up but stable for an app and a day.
#include "core/Api.h"
#include "routes/MadeUpCalendar.h"
#include "routes/TrackedApps.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace standin {

namespace {

// The first day the store reports ratings of any listing.
const QDate kRatingsSince(2020, 1, 1);

QString pageSectionsText(const Row &row, const char *key)
{
    return row.value(QLatin1String(key)).toString();
}

// Splits `total` into five star levels whose mean is `average`: shares that grow by a constant
// factor from one star to the next, the factor found by bisection, rounded so that the five add
// up to `total`.
std::array<qint64, 5> pageSectionsStars(double average, qint64 total)
{
    const auto shares = [](double k) {
        std::array<double, 5> w{};
        double sum = 0;
        for (int s = 0; s < 5; ++s)
            sum += w[s] = std::exp(k * (s - 2));
        for (double &v : w)
            v /= sum;
        return w;
    };
    const auto meanOf = [](const std::array<double, 5> &w) {
        double m = 0;
        for (int s = 0; s < 5; ++s)
            m += w[s] * (s + 1);
        return m;
    };
    double lo = -10, hi = 10;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (meanOf(shares(mid)) < average ? lo : hi) = mid;
    }
    const std::array<double, 5> w = shares((lo + hi) / 2);
    std::array<qint64, 5> stars{};
    std::array<double, 5> left{};
    qint64 given = 0;
    for (int s = 0; s < 5; ++s) {
        stars[s] = qint64(std::floor(w[s] * double(total)));
        left[s] = w[s] * double(total) - double(stars[s]);
        given += stars[s];
    }
    // What rounding down left over goes, one each, to the levels that lost the most.
    for (; given < total; ++given) {
        const auto most = std::max_element(left.begin(), left.end());
        ++stars[std::size_t(most - left.begin())];
        *most = -1;
    }
    return stars;
}

QJsonArray pageSectionsStarList(const std::array<qint64, 5> &stars)
{
    QJsonArray out;
    for (const qint64 n : stars)
        out.append(n);
    return out;
}

} // namespace

std::optional<QDate> storeRatingsFrom(const QString &name, const QString &country)
{
    // Most listings had ratings before the store's reports start (kRatingsSince); one in twenty
    // got its first ones later, on a day of its own; and in one storefront in ten a listing has
    // none at all.
    const int kind = stableInt({name, country, u"rating-from"}, 0, 19);
    if (kind < 2)
        return std::nullopt;
    if (kind == 2)
        return kRatingsSince.addDays(stableInt({name, country, u"first-rated"}, 400, 4000));
    return kRatingsSince;
}

std::optional<StoreRating> storeRating(const QString &name, const QString &country, const QDate &day)
{
    // The storefront's ratings on the first day it reports them (kRatingsSince, or the later day
    // a listing got its first ones), then a pace of its own a day; its average a level of its own
    // moved by a drift that goes from one weekly value to the next in steps of a day.
    const std::optional<QDate> from = storeRatingsFrom(name, country);
    const bool late = from && *from > kRatingsSince;
    if (!from || (late && day < *from))
        return std::nullopt;
    const qint64 since = std::max<qint64>(0, kRatingsSince.daysTo(day));
    const qint64 first = late ? stableInt({name, country, u"first-ratings"}, 3, 40) : stableInt({name, country, u"ratings"}, 12, 90000);
    const qint64 pace = std::max<qint64>(1, first / 2000);
    const auto weekly = [&](qint64 week) { return stableInt({name, country, u"rating-week", QString::number(week)}, -5, 5) / 100.0; };
    const double into = double(since % 7) / 7.0;
    const double drift = weekly(since / 7) * (1 - into) + weekly(since / 7 + 1) * into;
    StoreRating r;
    r.average = std::round((3.5 + stableInt({name, country, u"rating"}, 0, 14) / 10.0 + drift) * 100) / 100;
    r.count = first + std::max<qint64>(0, from->daysTo(day)) * pace;
    r.stars = pageSectionsStars(r.average, r.count);
    return r;
}

std::optional<StoreRatingPoint> storeRatingOn(const QString &name, const QString &country, const QDate &day)
{
    if (const std::optional<StoreRating> rating = storeRating(name, country, day))
        return StoreRatingPoint{rating->average, rating->count};
    return std::nullopt;
}

void insertStoreRating(QJsonObject &app, const QString &name, const QString &country, const QDate &day)
{
    if (const std::optional<StoreRating> rating = storeRating(name, country, day)) {
        app.insert(QStringLiteral("rating"), rating->average);
        app.insert(QStringLiteral("rating_count"), rating->count);
    }
}

QJsonObject appListingExtras(const Row &app)
{
    const QString platform = pageSectionsText(app, "platform");
    const StoreAppTexts texts = storeAppTexts(platform, pageSectionsText(app, "store_id"), pageSectionsText(app, "name"));
    QJsonObject o{{QStringLiteral("genres"), QJsonArray::fromStringList(texts.genres)},
                  {QStringLiteral("description"), texts.description},
                  {QStringLiteral("price"), 0.0},
                  {QStringLiteral("currency"), QStringLiteral("USD")}};
    if (platform == QLatin1String("android"))
        o.insert(QStringLiteral("short_description"), texts.shortDescription);
    else
        o.insert(QStringLiteral("languages"), QJsonArray{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("pt-BR")});
    return o;
}

QJsonObject appPageSections(const Row &app, const QDate &today)
{
    const qint64 id = app.value(QStringLiteral("id")).toLongLong();
    const QString name = pageSectionsText(app, "name");
    const QString country = pageSectionsText(app, "country");

    // The rating as the header shows it, and the month of it that ends on today's figures: the
    // days the storefront had ratings. A storefront without any has no histogram, no row among
    // the ratings by country, no written reviews and nothing to analyse.
    const std::optional<StoreRating> rating = storeRating(name, country, today);
    QJsonArray ratingHistory;
    for (int back = 29; back >= 0; --back) {
        const QDate day = today.addDays(-back);
        if (const std::optional<StoreRatingPoint> point = storeRatingOn(name, country, day))
            ratingHistory.append(QJsonObject{{QStringLiteral("date"), dayText(day)},
                                             {QStringLiteral("average_rating"), point->average},
                                             {QStringLiteral("ratings_count"), point->count}});
    }
    QJsonObject out{{QStringLiteral("rating_history"), ratingHistory}, {QStringLiteral("country_ratings"), QJsonArray()},
                    {QStringLiteral("reviews"), QJsonArray()}};
    if (!rating)
        return out;
    QJsonObject histogram;
    for (int s = 0; s < 5; ++s)
        histogram.insert(QString::number(s + 1), rating->stars[s]);
    // The written reviews analysed: a share of the ratings with the same mix of stars.
    const qint64 analysed = std::min<qint64>(rating->count, stableInt({name, country, u"reviews"}, 120, 1400));
    const std::array<qint64, 5> reviewStars = pageSectionsStars(rating->average, analysed);
    QJsonObject distribution;
    double starSum = 0;
    for (int s = 0; s < 5; ++s) {
        distribution.insert(QString::number(s + 1), reviewStars[s]);
        starSum += double(reviewStars[s]) * (s + 1);
    }
    // The recent reviews, each of the version the app had on the day it was written, about what
    // the app is for; the stars, the title and the body tell one story.
    const StoreAppTexts texts = storeAppTexts(pageSectionsText(app, "platform"), pageSectionsText(app, "store_id"), name);
    const QString subject = texts.reviewSubject;
    const struct {
        const char *title;
        const char *body;
    } kinds[3][3] = {
        {{"Love it", "My go-to %1. I open it every day."}, {"Exactly what I needed", "The simplest %1 I have tried, and it never gets in the way."},
         {"Five stars", "The %2 alone makes this %1 worth it."}},
        {{"Does the job", "A solid %1; I only wish it synced faster."}, {"Nearly perfect", "A good %1, though a widget would help."},
         {"Good, not great", "I like the %2, but the %1 could open quicker."}},
        {{"Crashes since the update", "It was a fine %1 until the last update; now it often crashes on start."},
         {"Slower than it was", "Still a useful %1, but it is slow to open since the update."},
         {"Missing a few things", "The %2 is fine, but this %1 needs an export."}},
    };
    // What a review praises or misses: the second of the app's words, else its search.
    const QString feature = texts.field.value(1, texts.field.isEmpty() ? QStringLiteral("search") : texts.field.first());
    const char *const authors[] = {"Maya R.", "jonas_k", "Priya", "Tom B.", "Lena", "hikerdan", "Sam W.", "Ana P."};
    // Written on days of the app's own in the storefront: one review every week or so from a fixed
    // day, so a review keeps its day, words and stars whatever today is; the three newest before
    // today, newest first, a five-, a four- and a three-star one in turn; none written before the
    // storefront had ratings.
    const int every = stableInt({name, country, u"review-cadence"}, 6, 12);
    const QDate firstReview = kMadeUpHistoryFrom.addDays(stableInt({name, country, u"review-start"}, 0, every - 1));
    const qint64 newest = std::max<qint64>(2, latestOccurrence(firstReview, every, today.addDays(-1)));
    QJsonArray reviews;
    for (qint64 n = newest; n > newest - 3; --n) {
        const QString number = QString::number(n);
        const QDate written = firstReview.addDays(n * every);
        if (!storeRating(name, country, written))
            break;
        const int mood = int(n % 3);
        const auto &kind = kinds[mood][stableInt({name, country, QStringLiteral("review-kind"), number}, 0, 2)];
        reviews.append(QJsonObject{{QStringLiteral("id"), id * 100 + n % 100},
                                   {QStringLiteral("author"), QString::fromLatin1(authors[stableInt({name, country, QStringLiteral("review-author"), number}, 0, 7)])},
                                   {QStringLiteral("rating"), 5 - mood},
                                   {QStringLiteral("title"), QString::fromLatin1(kind.title)},
                                   {QStringLiteral("body"), QString::fromLatin1(kind.body).replace(QStringLiteral("%1"), subject).replace(QStringLiteral("%2"), feature)},
                                   {QStringLiteral("version"), appReleaseOn(name, written).version},
                                   {QStringLiteral("at"), QStringLiteral("%1 days ago").arg(written.daysTo(today))}});
    }
    // The words of the analysed reviews: praise in a share of the good ones, complaints in the
    // recent reviews that name them and in a share of the other poor ones. A word no review uses
    // is not listed.
    const qint64 praised = (reviewStars[3] + reviewStars[4]) * stableInt({name, country, u"praise"}, 5, 20) / 100;
    const QString complaint = QStringLiteral("crash");
    qint64 mentions = 0, recentPoor = 0;
    for (const QJsonValue &r : reviews) {
        const QString text = r[QLatin1String("title")].toString() + QLatin1Char(' ') + r[QLatin1String("body")].toString();
        mentions += text.contains(complaint, Qt::CaseInsensitive);
        recentPoor += r[QLatin1String("rating")].toInt() <= 2;
    }
    const qint64 complained = mentions + std::max<qint64>(0, reviewStars[0] + reviewStars[1] - recentPoor) *
                                                   stableInt({name, country, u"complaints"}, 10, 35) / 100;
    const auto termsOf = [](const QString &term, qint64 count) {
        return count > 0 ? QJsonArray{QJsonObject{{QStringLiteral("term"), term}, {QStringLiteral("count"), count}}} : QJsonArray();
    };
    out.insert(QStringLiteral("review_insights"),
               QJsonObject{{QStringLiteral("total"), analysed},
                           {QStringLiteral("average"), std::round(starSum / double(analysed) * 10) / 10},
                           {QStringLiteral("distribution"), distribution},
                           {QStringLiteral("positive_terms"), termsOf(QStringLiteral("simple"), praised)},
                           {QStringLiteral("negative_terms"), termsOf(complaint, complained)}});
    out.insert(QStringLiteral("rating_histogram"), histogram);
    out.insert(QStringLiteral("country_ratings"), QJsonArray{QJsonObject{{QStringLiteral("country"), country},
                                                                         {QStringLiteral("average_rating"), rating->average},
                                                                         {QStringLiteral("ratings_count"), rating->count},
                                                                         {QStringLiteral("rating_counts"), pageSectionsStarList(rating->stars)}}});
    out.insert(QStringLiteral("reviews"), reviews);
    return out;
}

} // namespace standin
