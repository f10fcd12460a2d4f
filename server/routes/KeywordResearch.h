#pragma once
// What other route modules share with keyword research: the storefronts, the keyword ids, and the
// made-up research result of a term (the same figures the research screen shows).
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace standin {
class Api;

// The storefronts offered to clients, as wire objects {code, name}.
QJsonArray storefrontsJson();
bool isStorefront(const QString &code);
// "android" and "mac" (any case) map to themselves, anything else to "ios".
QString platformOf(const QString &raw);
// Lower-cased and trimmed.
QString normalizedTerm(const QString &term);
// The keyword id of a term (created on first use).
qint64 keywordId(Api &api, const QString &term);
// The research result of a term in a storefront and store, as POST "keywords/resolve" answers it
// ("keyword", "popularity", ..., "results_count", "competitors"); nothing while the term is still
// being computed. The first question about a term starts its computation.
std::optional<QJsonObject> researchResult(Api &api, const QString &term, const QString &country, const QString &platform);
// Starts the computation of a term in a storefront and store (nothing when it already started).
void startComputing(Api &api, const QString &term, const QString &country, const QString &platform);
} // namespace standin
