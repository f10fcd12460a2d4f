#pragma once
// The competitor members of a tracked app's page.
//
// The keyword gap of a tracked app's page: terms its competitors rank for that the app does not
// track: those of twelve terms its competitors rank for, with every shape a row can take: a reason
// that the ranking and its figures bear out or none, popularity from the store or estimated or below the floor (App Store), a demand band
// (Google Play and Mac), no score for a term below the floor, and one row still being computed while the app is newer
// than "appdetail.pending_ms".
#include "core/Api.h"
#include "routes/KeywordResearch.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace standin {
// The opportunity score of a term, 0 to 100: its demand against its difficulty. It rises with the
// popularity (the demand band is read from it) and falls with the difficulty; none for a term too
// rarely searched to measure.
std::optional<int> opportunityScore(const KeywordFigures &figures);
// The terms a keyword gap looks at: a row is one of them that some competitor ranks for. Reverse
// lookup lists each of them an app ranks for, so a gap's count of competitors ranking for a term
// is the count of their lookups that list it.
QStringList keywordGapTerms();
// `tracked`: the app's tracked keyword rows (their terms are left out); `competitors`: its tracked
// competitor rows (without any, there is no gap); `fresh`: the app is newer than the pending time.
// A row is a term some competitor ranks for in the app's storefront on `day`: its competitor count
// and a reason naming how many are in the top 10 are counted from the one ranking (storeRank,
// routes/Catalogue.h). A row's score rises with the term's popularity and falls with its difficulty.
QJsonArray keywordGapRows(const Row &app, const QList<Row> &tracked, const QList<Row> &competitors, bool fresh, const QDate &day);
// A competitor of the page with the facts of its store app (storeApp, routes/Catalogue.h) added:
// its name, icon, seller, rating, installs and numeric id as research and reverse lookup show them
// in the storefront, for a catalogue app and for any other id alike.
QJsonObject withCompetitorFacts(Api &api, const Row &competitor, const QString &country, QJsonObject row);
} // namespace standin
