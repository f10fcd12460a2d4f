#pragma once
// The competitor members of a tracked app's page.
//
// The keyword gap of a tracked app's page: terms its competitors rank for that the app does not
// track. Twelve made-up terms, stable for the app, with every shape a row can take: a reason that
// its figures bear out or none, popularity from the store or estimated or below the floor (App Store), a demand band
// (Google Play and Mac), missing scores, and one row still being computed while the app is newer
// than "appdetail.pending_ms".
#include "core/Api.h"
#include "routes/KeywordResearch.h"

#include <QJsonArray>
#include <QJsonObject>

namespace standin {
// `tracked`: the app's tracked keyword rows (their terms are left out); `competitors`: how many
// competitors the app tracks (a row's competitor count never exceeds it; without any, there is no
// gap); `fresh`: the app is newer than the pending time. A row's score rises with the term's
// popularity and falls with its difficulty.
// The opportunity score of a term, 0 to 100: its demand against its difficulty. It rises with the
// popularity (the demand band is read from it) and falls with the difficulty; none for a term too
// rarely searched to measure.
std::optional<int> opportunityScore(const KeywordFigures &figures);
QJsonArray keywordGapRows(const Row &app, const QList<Row> &tracked, int competitors, bool fresh);
// A competitor of the page with its made-up listing facts added: the seller, a rating (one in
// three has none), the installs floor of a Google Play app, the numeric id of an App Store app.
QJsonObject withCompetitorFacts(const Row &competitor, QJsonObject row);
} // namespace standin
