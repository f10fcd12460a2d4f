/*
 * Holds JSON answers as byte arrays, so that tests can feed a parser exact input without a server.
 * The bodies starting with lookup centre on a selected app and its status, and most nest the
 * deepening state in a "deepen" object; those starting with ranking carry no app, and most put
 * that state in top-level fields. Many differ from a neighbour in a single field, so a changed
 * result can be traced to that field; editing one body can therefore spoil a comparison with
 * another. The constants are inline, so several sources can include the header and share one
 * object of each.
 */
#pragma once
// Literal backend JSON of reverse lookup answers (kept out of the moc-read test files).
#include <QByteArray>

namespace reversefixtures {
// Keyword 1 appears twice under different terms, "a" and "c". The second row has a position source
// but no position, the third has neither and its captured_at is no date. The total of 9 exceeds
// the three rows given.
inline const QByteArray lookupDuplicates = R"({"selected_app":{"itunes_id":123,"name":"Lumen","platform":"ios"},
  "selected_app_status":"found","rows":[
   {"keyword_id":1,"term":"a","captured_at":"2024-05-03T08:00:00Z","position":4},
   {"keyword_id":2,"term":"b","captured_at":"2024-05-03T08:00:00Z","position_source":"rank_check"},
   {"keyword_id":1,"term":"c","captured_at":"x"}],
  "total":9,"country":"us","deepen":{"threshold":50,"pending":true}})";
// Blocked, yet an app object is present, holding nothing but a name.
inline const QByteArray lookupBlockedWithApp = R"({"selected_app":{"name":"X"},"selected_app_status":"blocked","rows":[],"total":0,"country":"us","deepen":{"threshold":50,"pending":false}})";
// Here the selected_app key is absent altogether, and the total is 3 although no rows come with
// it.
inline const QByteArray lookupBlockedNoApp = R"({"selected_app_status":"blocked","rows":[],"total":3,"country":"us","deepen":{"threshold":50,"pending":false}})";
// An explicit null app, unlike an absent key, and no status either.
inline const QByteArray lookupNullApp = R"({"selected_app":null,"rows":[],"total":0,"country":"us","deepen":{"threshold":50,"pending":false}})";
// The status has the wrong JSON type, a number instead of a string.
inline const QByteArray lookupStatusNumber = R"({"selected_app_status":3,"rows":[],"total":0,"country":"us","deepen":{"threshold":50,"pending":false}})";
inline const QByteArray lookupNoDeepen = R"({"rows":[],"total":0,"country":"us"})";
// The status claims an app was found, but none is given; the next two bodies differ from this one
// only in the status word.
inline const QByteArray lookupFoundNoApp = R"({"selected_app_status":"found","rows":[],"total":0,"country":"us","deepen":{"threshold":50,"pending":false}})";
inline const QByteArray lookupUnavailable = R"({"selected_app_status":"unavailable","rows":[],"total":0,"country":"us","deepen":{"threshold":50,"pending":false}})";
inline const QByteArray lookupNotFound = R"({"selected_app_status":"not_found","rows":[],"total":0,"country":"us","deepen":{"threshold":50,"pending":false}})";
// Both forms of the deepening state, with conflicting values: false and 50 nested, true and 9 at
// the top level. The parsed values thus show which form was used.
inline const QByteArray rankingBoth = R"({"rows":[],"total":3,"country":"us","deepen":{"threshold":50,"pending":false},"deepen_pending":true,"deepen_threshold":9})";
inline const QByteArray rankingTopLevel = R"({"rows":[],"total":3,"country":"us","deepen_pending":true,"deepen_threshold":40})";
inline const QByteArray rankingNeither = R"({"rows":[],"total":3,"country":"us"})";
// Pending with a total of 40, below the threshold of 50; captured_at is a date without a time.
inline const QByteArray rankingPending40 = R"({"rows":[{"keyword_id":1,"term":"a","captured_at":"2024-05-03"}],"total":40,"country":"us","deepen_pending":true,"deepen_threshold":50})";
// The total has reached the threshold, 50 of 50, while the pending flag is still true.
inline const QByteArray rankingPending50 = R"({"rows":[],"total":50,"country":"us","deepen_pending":true,"deepen_threshold":50})";
inline const QByteArray rankingNotPending = R"({"rows":[],"total":40,"country":"us","deepen_pending":false,"deepen_threshold":50})";
// Same as the body before except for the country.
inline const QByteArray rankingGb = R"({"rows":[],"total":40,"country":"gb","deepen_pending":false,"deepen_threshold":50})";
inline const QByteArray deepenPending = R"({"pending":true})";
// A lookup still deepening: 3 of 50 keywords found so far.
inline const QByteArray lookupDeepening = R"({"selected_app":{"itunes_id":5,"name":"Lumen Photo","seller_name":"Lumen Labs","platform":"ios",
 "rating":4.6,"rating_count":12800},"selected_app_status":"found","total":3,"country":"us","deepen":{"threshold":50,"pending":true},"rows":[
 {"keyword_id":1,"term":"photo editor","position":4,"captured_at":"2024-05-03T08:00:00Z","popularity":62,"popularity_source":"apple","difficulty":40},
 {"keyword_id":2,"term":"collage","position":9,"captured_at":"2024-05-03T08:00:00Z","popularity":48,"popularity_source":"apple","difficulty":30},
 {"keyword_id":3,"term":"retro camera","position":20,"captured_at":"2024-05-03T08:00:00Z","popularity":31,"popularity_source":"apple","difficulty":20}]})";
// App Store rows: "photo editor" with three weeks of popularity, "collage" with one, "retro" with none.
inline const QByteArray lookupWithTrends = R"({"selected_app_status":"found","total":3,"country":"us",
 "deepen":{"threshold":50,"pending":false},"rows":[
 {"keyword_id":1,"term":"photo editor","position":4,"captured_at":"2024-05-03T08:00:00Z","popularity":62,"popularity_source":"apple",
  "difficulty":40,"popularity_trend":[{"week":"2024-04-15","value":50},{"week":"2024-04-22","value":58},{"week":"2024-04-29","value":62}]},
 {"keyword_id":2,"term":"collage","position":9,"captured_at":"2024-05-03T08:00:00Z","popularity":48,"popularity_source":"apple",
  "difficulty":30,"popularity_trend":[{"week":"2024-04-29","value":48}]},
 {"keyword_id":3,"term":"retro","position":20,"captured_at":"2024-05-03T08:00:00Z","popularity":31,"popularity_source":"apple","difficulty":20}]})";
} // namespace reversefixtures
