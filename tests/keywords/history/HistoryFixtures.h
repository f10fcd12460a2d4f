#pragma once
// Literal backend (snake_case) and cache (field names) JSON of keyword histories, kept out of the
// test files so that moc does not read the raw strings.
#include <QByteArray>

namespace historyfixtures {

// A full backend answer: two locales, a version whose locales map arrives as an object, a version
// with an empty array for its locales, affected rows with and without the defaults.
inline const QByteArray fullWire = R"({"history":{
  "status":"ready","access":"owner","settings_url":"https://site.test/settings/integrations#history",
  "synced_at":"2026-12-15T08:00:00Z","default_locale":"en-US","truncated":true,"source_platform":"ios",
  "locales":[{"locale":"en-US","country":"us","market":"United States"},{"locale":"ja"}],
  "versions":[
    {"id":"v3","version":"3.0","live":true,"date":"2026-11-02","date_exact":true,
     "locales":{"en-US":{"keywords":"photo,editor,filters","added":["filters"],"removed":["collage"],"readded":["filters"],
       "affected":[{"term":"photo","country":"us","before":5,"before_checked":true,"after":2,"after_checked":true,"settled":false},
                   {"term":"filters","before_checked":true,"after":12,"after_checked":true}],
       "affected_total":7}}},
    {"id":"v2","version":"2.0","pending":true,"locales":[]}
  ],
  "terms":{"en-US":[{"term":"photo","live":true,"first_version":"1.0","first_date":"2025-01-03","stints":2,"versions":3,
                     "retest":"skip","note":"flat"},
                    {"term":"collage","removed_in":"3.0","removed_date":"2026-11-02"}]},
  "unknown":{"x":1}
}})";

inline const QByteArray emptyObject = R"({})";
inline const QByteArray nullHistory = R"({"history":null})";
inline const QByteArray statusOnly = R"({"history":{"status":"ready"}})";
inline const QByteArray emptyArrays = R"({"history":{"status":"ready","terms":[],"versions":[{"id":"a","version":"1","locales":[]}]}})";
inline const QByteArray nonEmptyArrayTerms = R"({"history":{"status":"ready","terms":["x"]}})";
inline const QByteArray noStatus = R"({"history":{"locales":[]}})";
inline const QByteArray wrongType = R"({"history":{"status":"ready","truncated":"yes"}})";
inline const QByteArray optimizerNoStatus = R"({"past_terms":[{"term":"photo","locale":"en-US"}]})";
inline const QByteArray optimizerFull = R"({"status":"ready","access":"owner","settings_url":"https://site.test/s",
  "past_terms":[{"term":"Photo  Editor","locale":"en-US","first_version":"1.0","first_date":"2025-01-03","last_version":"2.0",
                 "removed_in":"2.4","removed_date":"2024-03-05","stints":2,"versions":3,"retest":"retest","note":"try again"}]})";
inline const QByteArray noteAnswer = R"({"note":{"term":"photo","locale":"en-US","retest":"retest","note":"ok"}})";
inline const QByteArray noteAnswerEmpty = R"({})";

// The cache form: field names as keys.
inline const QByteArray plainHistory = R"({"history":{"status":"pending","settingsUrl":"https://site.test/x","syncedAt":"2026-12-15T08:00:00Z",
  "defaultLocale":"ja","versions":[{"id":"v1","version":"1.0","dateExact":true,"locales":{"ja":{"keywords":"写真","affectedTotal":0}}}],
  "terms":{"ja":[{"term":"写真","firstVersion":"1.0"}]}}})";

} // namespace historyfixtures
