// One tracked app's page (GET apps/{id}): the app, its keywords with their rank history, keyword
// gaps, competitors, markets, listing changes, ratings and reviews, the App Store panel (with a
// 400-day series for the user's own App Store and Mac apps) and the Google Play panel of Google
// Play apps. Everything is made up but stable for an app and a day; ranks move from day to day.
#include "core/Api.h"
#include "routes/Catalogue.h"
#include "routes/Routes.h"
#include "routes/TrackedApps.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>

namespace standin {

namespace {

QString at(const QDate &day)
{
    return QString(dayText(day) + QStringLiteral("T06:00:00Z"));
}

QJsonObject appInfo(const Row &row)
{
    const qint64 id = row.value(QStringLiteral("id")).toLongLong();
    const QString name = row.value(QStringLiteral("name")).toString();
    const QString country = row.value(QStringLiteral("country")).toString();
    const QString platform = row.value(QStringLiteral("platform")).toString();
    const QString storeId = row.value(QStringLiteral("store_id")).toString();
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("name"), name},
                  {QStringLiteral("country"), country},
                  {QStringLiteral("rating"), 3.5 + stableInt({name, country, QStringLiteral("rating")}, 0, 140) / 100.0},
                  {QStringLiteral("rating_count"), stableInt({name, country, QStringLiteral("ratings")}, 10, 90000)},
                  {QStringLiteral("version"), QStringLiteral("%1.%2").arg(stableInt({name, QStringLiteral("major")}, 1, 6)).arg(stableInt({name, QStringLiteral("minor")}, 0, 12))},
                  {QStringLiteral("genres"), QJsonArray{QStringLiteral("Productivity")}},
                  {QStringLiteral("description"), QString(name + QStringLiteral(" helps you get more done every day."))},
                  {QStringLiteral("screenshots"), QJsonArray()},
                  {QStringLiteral("price"), 0.0},
                  {QStringLiteral("currency"), QStringLiteral("USD")},
                  {QStringLiteral("synced_at"), row.value(QStringLiteral("created_at")).toString()},
                  {QStringLiteral("platform"), platform},
                  {QStringLiteral("store_id"), storeId}};
    if (const QString seller = row.value(QStringLiteral("seller_name")).toString(); !seller.isEmpty())
        o.insert(QStringLiteral("seller_name"), seller);
    if (const QString icon = row.value(QStringLiteral("icon_url")).toString(); !icon.isEmpty())
        o.insert(QStringLiteral("icon_url"), icon);
    if (platform == QLatin1String("android")) {
        o.insert(QStringLiteral("short_description"), QString(name + QStringLiteral(", simply.")));
        o.insert(QStringLiteral("installs"), qint64(stableInt({name, QStringLiteral("installs")}, 1, 500)) * 1000);
        o.insert(QStringLiteral("store_url"), QString(QStringLiteral("https://play.google.com/store/apps/details?id=") + storeId));
    } else {
        o.insert(QStringLiteral("itunes_id"), storeId.toLongLong());
        o.insert(QStringLiteral("languages"), QJsonArray{QStringLiteral("en"), QStringLiteral("de")});
        o.insert(QStringLiteral("store_url"), QStringLiteral("https://apps.apple.com/%1/app/id%2").arg(country, storeId));
    }
    return o;
}

QJsonObject keywordRow(qint64 appId, const Row &k, const QDate &today)
{
    const QString term = k.value(QStringLiteral("term")).toString();
    const QString country = k.value(QStringLiteral("country")).toString();
    QJsonArray history;
    std::optional<int> best;
    for (int back = 29; back >= 0; --back) {
        const QDate day = today.addDays(-back);
        const auto rank = rankOn(appId, term, country, day);
        if (rank && (!best || *rank < *best))
            best = rank;
        history.append(QJsonObject{{QStringLiteral("position"), rank ? QJsonValue(*rank) : QJsonValue(QJsonValue::Null)},
                                   {QStringLiteral("at"), at(day)}});
    }
    const auto current = rankOn(appId, term, country, today);
    QJsonObject o{{QStringLiteral("id"), k.value(QStringLiteral("id")).toLongLong()},
                  {QStringLiteral("term"), term},
                  {QStringLiteral("country"), country},
                  {QStringLiteral("in_listing"), stableInt({term, QStringLiteral("listing")}, 0, 1) == 1},
                  {QStringLiteral("pending"), false},
                  {QStringLiteral("popularity"), stableInt({term, country, QStringLiteral("popularity")}, 5, 80)},
                  {QStringLiteral("difficulty"), stableInt({term, country, QStringLiteral("difficulty")}, 5, 95)},
                  {QStringLiteral("results_count"), stableInt({term, country, QStringLiteral("results")}, 20, 240)},
                  {QStringLiteral("history"), history},
                  {QStringLiteral("rank_checked_at"), at(today)}};
    if (current)
        o.insert(QStringLiteral("current"), *current);
    if (best)
        o.insert(QStringLiteral("best"), *best);
    return o;
}

QJsonObject appStoreDay(const QString &seed, const QDate &day)
{
    const QString d = dayText(day);
    const double downloads = stableInt({seed, d, QStringLiteral("downloads")}, 20, 160);
    const double impressions = downloads * stableInt({seed, d, QStringLiteral("impressions")}, 15, 30);
    const double views = impressions / stableInt({seed, d, QStringLiteral("views")}, 3, 6);
    return QJsonObject{{QStringLiteral("date"), d},
                       {QStringLiteral("downloads"), downloads},
                       {QStringLiteral("redownloads"), double(stableInt({seed, d, QStringLiteral("re")}, 0, 20))},
                       {QStringLiteral("impressions"), impressions},
                       {QStringLiteral("product_page_views"), views},
                       {QStringLiteral("proceeds"), stableInt({seed, d, QStringLiteral("proceeds")}, 0, 9000) / 100.0},
                       {QStringLiteral("sessions"), downloads * 4},
                       {QStringLiteral("deletions"), double(stableInt({seed, d, QStringLiteral("deletions")}, 0, 12))},
                       {QStringLiteral("crashes"), double(stableInt({seed, d, QStringLiteral("crashes")}, 0, 5))},
                       {QStringLiteral("conversion_rate"), views > 0 ? downloads / views * 100 : 0.0}};
}

QJsonObject appStorePanel(const Row &row, const std::optional<QString> &device, const QDate &today)
{
    const bool owned = row.value(QStringLiteral("owned")).toInt() != 0;
    const QString platform = row.value(QStringLiteral("platform")).toString();
    if (platform == QLatin1String("android"))
        return QJsonObject{{QStringLiteral("connected"), false}};
    if (!owned)
        return QJsonObject{{QStringLiteral("connected"), true}, {QStringLiteral("owned"), false}};
    const QString seed = row.value(QStringLiteral("store_id")).toString() + (device ? *device : QString());
    QJsonArray series;
    double downloads = 0, impressions = 0, proceeds = 0;
    for (int back = 399; back >= 0; --back) {
        const QJsonObject day = appStoreDay(seed, today.addDays(-back));
        if (back < 30) {
            downloads += day.value(QStringLiteral("downloads")).toDouble();
            impressions += day.value(QStringLiteral("impressions")).toDouble();
            proceeds += day.value(QStringLiteral("proceeds")).toDouble();
        }
        series.append(day);
    }
    QJsonObject panel{{QStringLiteral("connected"), true},
                      {QStringLiteral("owned"), true},
                      {QStringLiteral("analytics_requested"), true},
                      {QStringLiteral("analytics_enabled"), true},
                      {QStringLiteral("status"), QStringLiteral("ok")},
                      {QStringLiteral("last_synced_at"), at(today)},
                      {QStringLiteral("summary"), QJsonObject{{QStringLiteral("downloads"), downloads},
                                                              {QStringLiteral("impressions"), impressions},
                                                              {QStringLiteral("proceeds"), proceeds}}},
                      {QStringLiteral("deltas"), QJsonObject{{QStringLiteral("downloads"), 4.2}, {QStringLiteral("impressions"), -1.5}}},
                      {QStringLiteral("series"), series},
                      {QStringLiteral("territories"), QJsonArray{QJsonObject{{QStringLiteral("country"), row.value(QStringLiteral("country")).toString()},
                                                                             {QStringLiteral("downloads"), downloads}}}},
                      {QStringLiteral("traffic_sources"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("news.example")},
                                                                                 {QStringLiteral("type"), QStringLiteral("Web Referrer")},
                                                                                 {QStringLiteral("page_views"), 40.0}}}},
                      {QStringLiteral("devices"), QJsonArray{QStringLiteral("mac"), QStringLiteral("mobile")}},
                      {QStringLiteral("device_split"), QJsonObject{{QStringLiteral("territories"), true},
                                                                   {QStringLiteral("trafficSources"), false}}}};
    if (device)
        panel.insert(QStringLiteral("device"), *device);
    return panel;
}

QJsonObject playPanel(const Row &row, const QDate &today)
{
    const QString seed = row.value(QStringLiteral("store_id")).toString();
    QJsonArray series;
    double installs = 0, visitors = 0, acquisitions = 0;
    for (int back = 29; back >= 0; --back) {
        const QString d = dayText(today.addDays(-back));
        const double i = stableInt({seed, d, QStringLiteral("installs")}, 10, 90);
        const double v = i * 4;
        installs += i;
        visitors += v;
        acquisitions += i * 0.8;
        series.append(QJsonObject{{QStringLiteral("date"), d}, {QStringLiteral("installs"), i}, {QStringLiteral("visitors"), v},
                                  {QStringLiteral("acquisitions"), i * 0.8}, {QStringLiteral("uninstalls"), double(stableInt({seed, d}, 0, 8))}});
    }
    return QJsonObject{{QStringLiteral("available"), true},
                       {QStringLiteral("connected"), true},
                       {QStringLiteral("owned"), true},
                       {QStringLiteral("last_synced_at"), at(today)},
                       {QStringLiteral("series"), series},
                       {QStringLiteral("summary"), QJsonObject{{QStringLiteral("from"), dayText(today.addDays(-29))},
                                                               {QStringLiteral("through"), dayText(today)},
                                                               {QStringLiteral("installs"), installs},
                                                               {QStringLiteral("uninstalls"), 40.0},
                                                               {QStringLiteral("visitors"), visitors},
                                                               {QStringLiteral("acquisitions"), acquisitions},
                                                               {QStringLiteral("conversion_rate"), acquisitions / visitors * 100},
                                                               {QStringLiteral("crashes"), 3.0},
                                                               {QStringLiteral("anrs"), 1.0}}},
                       {QStringLiteral("countries"), QJsonArray{QJsonObject{{QStringLiteral("value"), row.value(QStringLiteral("country")).toString()},
                                                                            {QStringLiteral("acquisitions"), acquisitions},
                                                                            {QStringLiteral("visitors"), visitors}}}}};
}

} // namespace

void registerAppDetailRoutes(Api &api)
{
    ensureTrackedAppsSchema(api);
    Api *a = &api;
    api.get(QStringLiteral("apps/:id"), [a](const Call &call) {
        const qint64 id = call.param(0).toLongLong();
        const auto row = trackedApp(*a, *call.userId, id);
        if (!row)
            return Reply::error(404, QStringLiteral("App not found."));
        const QDate today = QDate::currentDate();
        const QString name = row->value(QStringLiteral("name")).toString();
        const QString country = row->value(QStringLiteral("country")).toString();
        const QString platform = row->value(QStringLiteral("platform")).toString();
        std::optional<QString> device = call.query("device");
        if (device && (device->isEmpty() || *device == QLatin1String("all")))
            device.reset();

        QJsonArray keywords;
        for (const Row &k : trackedKeywords(*a, id))
            keywords.append(keywordRow(id, k, today));

        QJsonArray competitors;
        for (const Row &c : a->db().query(QStringLiteral("SELECT * FROM tracked_competitors WHERE app_id = ? ORDER BY id"), {id})) {
            QJsonObject o{{QStringLiteral("id"), c.value(QStringLiteral("id")).toLongLong()},
                          {QStringLiteral("platform"), c.value(QStringLiteral("platform")).toString()},
                          {QStringLiteral("store_id"), c.value(QStringLiteral("store_id")).toString()}};
            for (const char *key : {"name", "seller_name", "icon_url"})
                if (const QString v = c.value(QLatin1String(key)).toString(); !v.isEmpty())
                    o.insert(QLatin1String(key), v);
            if (c.value(QStringLiteral("platform")).toString() != QLatin1String("android"))
                o.insert(QStringLiteral("itunes_id"), c.value(QStringLiteral("store_id")).toString().toLongLong());
            competitors.append(o);
        }

        QJsonArray gap;
        for (const char *termText : {"planner", "daily goals", "focus timer"}) {
            const QString term = QString::fromLatin1(termText);
            gap.append(QJsonObject{{QStringLiteral("term"), term},
                                   {QStringLiteral("competitor_count"), stableInt({name, term}, 1, 5)},
                                   {QStringLiteral("popularity"), stableInt({term, country}, 10, 70)},
                                   {QStringLiteral("difficulty"), stableInt({term, country, QStringLiteral("d")}, 10, 90)},
                                   {QStringLiteral("score"), stableInt({name, term, QStringLiteral("s")}, 20, 95)},
                                   {QStringLiteral("pending"), false}});
        }

        QJsonArray ratingHistory;
        for (int back = 29; back >= 0; --back) {
            const QDate day = today.addDays(-back);
            ratingHistory.append(QJsonObject{{QStringLiteral("date"), dayText(day)},
                                             {QStringLiteral("average_rating"), 4.0 + stableInt({name, dayText(day)}, 0, 80) / 100.0},
                                             {QStringLiteral("ratings_count"), 1000 + (29 - back) * stableInt({name, QStringLiteral("pace")}, 1, 9)}});
        }
        const QJsonObject histogram{{QStringLiteral("1"), 12}, {QStringLiteral("2"), 8}, {QStringLiteral("3"), 30},
                                    {QStringLiteral("4"), 120}, {QStringLiteral("5"), 410}};
        QJsonArray reviews;
        for (int i = 0; i < 3; ++i)
            reviews.append(QJsonObject{{QStringLiteral("id"), id * 100 + i},
                                       {QStringLiteral("author"), QStringLiteral("Reviewer %1").arg(i + 1)},
                                       {QStringLiteral("rating"), 5 - i},
                                       {QStringLiteral("title"), i == 2 ? QStringLiteral("Crashes on start") : QStringLiteral("Love it")},
                                       {QStringLiteral("body"), QStringLiteral("Used it every day this month.")},
                                       {QStringLiteral("version"), QStringLiteral("2.1")},
                                       {QStringLiteral("at"), QStringLiteral("%1 days ago").arg(i + 1)}});
        QJsonArray changes{QJsonObject{
            {QStringLiteral("id"), id * 10 + 1},
            {QStringLiteral("app_name"), name},
            {QStringLiteral("is_self"), true},
            {QStringLiteral("country"), country},
            {QStringLiteral("at"), at(today.addDays(-12))},
            {QStringLiteral("date"), dayText(today.addDays(-12))},
            {QStringLiteral("changes"), QJsonArray{QJsonObject{{QStringLiteral("field"), QStringLiteral("title")},
                                                               {QStringLiteral("from"), name},
                                                               {QStringLiteral("to"), QString(name + QStringLiteral(": Plan & Focus"))}}}}}};

        QJsonObject body{{QStringLiteral("tracked_app"), appInfo(*row)},
                         {QStringLiteral("keywords"), keywords},
                         {QStringLiteral("metadata_changes"), changes},
                         {QStringLiteral("market_listings"), QJsonArray{QJsonObject{{QStringLiteral("country"), country},
                                                                                    {QStringLiteral("name"), name}}}},
                         {QStringLiteral("availability"), QJsonArray{QJsonObject{{QStringLiteral("country"), country},
                                                                                 {QStringLiteral("available"), true},
                                                                                 {QStringLiteral("entered_recently"), false},
                                                                                 {QStringLiteral("lost_recently"), false}}}},
                         {QStringLiteral("localization_hints"), QJsonArray{QStringLiteral("fr")}},
                         {QStringLiteral("review_insights"), QJsonObject{{QStringLiteral("total"), 580},
                                                                         {QStringLiteral("average"), 4.5},
                                                                         {QStringLiteral("distribution"), histogram},
                                                                         {QStringLiteral("positive_terms"), QJsonArray{QJsonObject{{QStringLiteral("term"), QStringLiteral("simple")}, {QStringLiteral("count"), 40}}}},
                                                                         {QStringLiteral("negative_terms"), QJsonArray{QJsonObject{{QStringLiteral("term"), QStringLiteral("crash")}, {QStringLiteral("count"), 6}}}}}},
                         {QStringLiteral("rating_history"), ratingHistory},
                         {QStringLiteral("rating_histogram"), histogram},
                         {QStringLiteral("country_ratings"), QJsonArray{QJsonObject{{QStringLiteral("country"), country},
                                                                                    {QStringLiteral("average_rating"), 4.5},
                                                                                    {QStringLiteral("ratings_count"), 580},
                                                                                    {QStringLiteral("rating_counts"), QJsonArray{12, 8, 30, 120, 410}}}}},
                         {QStringLiteral("reviews"), reviews},
                         {QStringLiteral("competitors"), competitors},
                         {QStringLiteral("gap"), gap},
                         {QStringLiteral("app_store"), appStorePanel(*row, device, today)},
                         {QStringLiteral("storefronts"), serviceStorefronts()}};
        if (platform == QLatin1String("android"))
            body.insert(QStringLiteral("play_console"), playPanel(*row, today));
        return Reply::json(body);
    });
}

} // namespace standin
