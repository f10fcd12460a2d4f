#include "routes/CompetitorSections.h"

#include "routes/Catalogue.h"
#include "routes/KeywordResearch.h"
#include "routes/TrackedApps.h"

#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace standin {

namespace {
const char *const kGapTerms[] = {"planner",   "daily goals", "habit streak",  "to do list",      "checklist",  "routine",
                                 "journal",   "reminders",   "time blocking", "routine planner", "mood tracker", "todo list"};
// The hardest a keyword can be for "only a few strong apps" to rank for it.
constexpr int kGapEasyDifficulty = 35;

// Why a term is worth a look, told from its own figures: how many of the competitors rank for it
// in the top 10, or, for an easy term, that few strong apps do; some terms carry no reason.
QString gapReason(int pick, int top10, int difficulty)
{
    static const char *const counts[] = {"One competitor ranks", "Two competitors rank", "Three competitors rank", "Four competitors rank",
                                         "Five competitors rank", "Six competitors rank", "Seven competitors rank", "Eight competitors rank",
                                         "Nine competitors rank", "Ten competitors rank"};
    if (pick == 2)
        return QString();
    if (pick == 1 && difficulty <= kGapEasyDifficulty)
        return QStringLiteral("Rising searches this month and only a few strong apps ranking for it, so a new listing can reach the first page quickly");
    if (top10 == 0)
        return QString();
    const QString who = top10 <= int(std::size(counts)) ? QString::fromLatin1(counts[top10 - 1])
                                                        : QStringLiteral("%1 competitors rank").arg(top10);
    return who + QStringLiteral(" in the top 10 for it");
}
} // namespace

QStringList keywordGapTerms()
{
    QStringList out;
    for (const char *term : kGapTerms)
        out.append(QString::fromLatin1(term));
    return out;
}

std::optional<int> opportunityScore(const KeywordFigures &f)
{
    if (f.belowFloor)
        return std::nullopt;
    constexpr int kTopPopularity = 82;
    return std::clamp(int(std::lround(100.0 * f.popularity / kTopPopularity * (100 - f.difficulty) / 100.0)), 0, 100);
}

QJsonArray keywordGapRows(const Row &app, const QList<Row> &tracked, const QList<Row> &competitors, bool fresh, const QDate &day)
{
    // The gap is measured against the tracked competitors: without any, there is no term a
    // competitor ranks for.
    if (competitors.isEmpty())
        return {};
    const QString name = app.value(QStringLiteral("name")).toString();
    const QString country = app.value(QStringLiteral("country")).toString();
    const QString platform = app.value(QStringLiteral("platform")).toString();
    QSet<QString> trackedTerms;
    for (const Row &k : tracked)
        trackedTerms.insert(k.value(QStringLiteral("term")).toString().toLower());

    QJsonArray rows;
    for (const QString &term : keywordGapTerms()) {
        if (trackedTerms.contains(term))
            continue;
        // How many of the competitors the ranking places for the term in the app's storefront on
        // the day, and how many of them in the top 10: a term none of them ranks for is no gap.
        int ranking = 0, top10 = 0;
        for (const Row &c : competitors)
            if (const auto place = storeRank(c.value(QStringLiteral("platform")).toString(), c.value(QStringLiteral("store_id")).toString(),
                                             term, country, day)) {
                ++ranking;
                top10 += *place <= 10;
            }
        if (ranking == 0)
            continue;
        QJsonObject o{{QStringLiteral("term"), term}, {QStringLiteral("competitor_count"), ranking}, {QStringLiteral("pending"), false}};
        const KeywordFigures figures = keywordFigures(term, country, platform, day);
        const QString reason = gapReason(stableInt({name, term, QStringLiteral("reason")}, 0, 2), top10, figures.difficulty);
        if (!reason.isEmpty())
            o.insert(QStringLiteral("reason"), reason);
        if (const auto score = opportunityScore(figures))
            o.insert(QStringLiteral("score"), *score);
        // The term's figures as research shows them.
        insertKeywordFigures(o, figures, platform);
        rows.append(o);
    }
    // The chips are drawn in the order sent: the terms most competitors rank for first.
    QList<QJsonObject> ranked;
    for (const QJsonValue &r : std::as_const(rows))
        ranked.append(r.toObject());
    std::stable_sort(ranked.begin(), ranked.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QLatin1String("competitor_count")).toInt() > b.value(QLatin1String("competitor_count")).toInt();
    });
    rows = QJsonArray();
    for (const QJsonObject &r : std::as_const(ranked))
        rows.append(r);
    // The last term is still being computed for a newly tracked app: its count is known, its
    // figures not yet.
    if (fresh && !rows.isEmpty()) {
        const QJsonObject last = rows.last().toObject();
        rows.replace(rows.size() - 1, QJsonObject{{QStringLiteral("term"), last.value(QStringLiteral("term"))},
                                  {QStringLiteral("competitor_count"), last.value(QStringLiteral("competitor_count"))},
                                  {QStringLiteral("pending"), true}});
    }
    return rows;
}

QJsonObject withCompetitorFacts(Api &api, const Row &competitor, const QString &country, QJsonObject row)
{
    // The competitor is the store app of its id, as research, its ranking and reverse lookup show
    // it: one name, icon, seller, rating and installs for the id on every route.
    const QJsonObject app = storeApp(api, competitor.value(QStringLiteral("platform")).toString(),
                                     competitor.value(QStringLiteral("store_id")).toString(), country);
    for (const char *key : {"name", "icon_url", "seller_name", "rating", "installs", "itunes_id"})
        if (app.contains(QLatin1String(key)))
            row.insert(QLatin1String(key), app.value(QLatin1String(key)));
    return row;
}

} // namespace standin
