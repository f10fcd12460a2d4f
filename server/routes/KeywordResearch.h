#pragma once
// What other route modules share with keyword research: the keyword ids and the made-up research
// result of a term (the same figures the research screen shows).
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace standin {
class Api;

// The store a kept platform names: "android" and "mac" (as the platform check spells them:
// trimmed, any case) map to themselves, anything else to "ios". A request's platform is read by
// the check (askedQuery(), askedField()), which refuses what no store is.
QString platformOf(const QString &raw);
// Lower-cased and trimmed.
QString normalizedTerm(const QString &term);
// The keyword id of a term (stored on first use by a write). A term first stored has the id its
// text gives it (above the ids handed out in sequence before), so a read tells the same id before
// it is stored: keywordIdOf() reads only.
qint64 keywordId(Api &api, const QString &term);
qint64 keywordIdOf(Api &api, const QString &term);
// The research result of a term in a storefront and store, as POST "keywords/resolve" answers it
// ("keyword", "popularity", ..., "results_count", "competitors"); nothing while the term is still
// being computed. The first question about a term starts its computation.
std::optional<QJsonObject> researchResult(Api &api, const QString &term, const QString &country, const QString &platform);
// The figures of a keyword in one storefront of one store in the week of a day, the same on every
// route that shows them: research and the keyword lists, an app's keywords and ranking keywords,
// reverse lookup, the opportunities and the optimizer. The popularity is the week's (a week's
// figure is a function of the keyword, the storefront, the store and the week alone, so a past
// week reads the same whenever it is asked); the difficulty is the keyword's.
struct KeywordFigures {
    bool trended = false;     // the keyword has a weekly history: a few terms are never measured
    bool belowFloor = false;  // App Store: too few searches to measure that week; Google Play and Mac: no band
    int popularity = 0;       // the week's, on the App Store's scale
    int difficulty = 0;
    int demandBand = 0;       // 1 to 5, read from the popularity
    bool seasonal = false;
};
// How many results the store returns for the term is the length of its ranking (rankedAppCount,
// routes/Catalogue.h): the competitors pages list exactly that many.
KeywordFigures keywordFigures(const QString &term, const QString &country, const QString &platform, const QDate &day);
// The popularity week by week: the Mondays of the 52 weeks that end with the week of `day`, oldest
// first, as {"week", "value"}; a week below the store's threshold has no value. The week of `day`
// reads the keyword's popularity. Empty for a keyword never measured. Research, the app pages'
// keywords and reverse lookup send this one history: a term's sparkline draws the same weeks
// wherever it shows.
QJsonArray popularityTrend(const QString &term, const QString &country, const QString &platform, const QDate &day);
// Puts the figures into a row: "popularity" and "popularity_source" (the App Store) or "demand"
// (Google Play and Mac), and "difficulty".
void insertKeywordFigures(QJsonObject &row, const KeywordFigures &figures, const QString &platform);
// The demand band of a keyword as a wire object {"band", "label"}.
QJsonObject demandBandJson(int band);
// The apps a row of a keyword shows beside it: the leading apps of the keyword's ranking (fewer
// only where the ranking lists fewer), the same on research, the lists and an app's keywords.
QJsonArray leadingRankedApps(Api &api, const QString &term, const QString &country, const QString &platform);

// Starts the computation of a term in a storefront and store (nothing when it already started).
void startComputing(Api &api, const QString &term, const QString &country, const QString &platform);
// Records that the server has known the term in the storefront and store since `sinceMs` (an
// earlier start stays): its research result is settled once the computing times have passed.
void computedSince(Api &api, const QString &term, const QString &country, const QString &platform, qint64 sinceMs);
} // namespace standin
