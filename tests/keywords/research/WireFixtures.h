/*
 * Supplies JSON texts as constants, from full records down to an empty object, many of them
 * differing from a neighbour in a single field. Being inline, they can be included from several
 * source files without duplicate definitions.
 */
#pragma once
// Literal backend and cache JSON of the keyword research records (kept out of the test file so
// that moc does not read the raw strings).
#include <QByteArray>

inline const QByteArray fixture0 = R"({"keyword":{"id":7,"term":"habit"},"results_count":12,"competitors":[]})";
// Packs many cases into one record: upper case in country and platform, a null popularity beside a
// source, a competitor with both kinds of id, a trend week without a value, and a key named
// unknown_key.
inline const QByteArray fixture1 = R"({"keyword":{"id":42,"term":"photo editor"},"country":"US","platform":"Android",
            "popularity":null,"popularity_source":"estimate","difficulty":61,"results_count":180,
            "competitors":[{"itunes_id":901,"name":"Lumen","seller_name":"Lumen Labs","icon_url":"https://x.test/i.png",
                            "rating":4.5,"rating_count":1200,"store_id":"com.lumen","platform":"android","installs":100000}],
            "computed_at":"2026-01-05T10:00:00Z","popularity_trend":[{"week":"2026-01-05","value":40},{"week":"2026-01-12"}],
            "demand":{"band":3,"label":"Moderate"},"unknown_key":true})";
// From here to fixture7 each text has one oddity in a result: no competitors, a null count,
// popularity as text, platform as a number, a competitor's name as a number, and a count of 1.5.
inline const QByteArray fixture2 = R"({"results":[{"keyword":{"id":1,"term":"a"},"results_count":1}]})";
inline const QByteArray fixture3 = R"({"results":[{"keyword":{"id":1,"term":"a"},"results_count":null,"competitors":[]}]})";
inline const QByteArray fixture4 = R"({"results":[{"keyword":{"id":1,"term":"a"},"results_count":1,"competitors":[],"popularity":"42"}]})";
inline const QByteArray fixture5 = R"({"results":[{"keyword":{"id":1,"term":"a"},"results_count":1,"competitors":[],"platform":1}]})";
inline const QByteArray fixture6 = R"({"results":[{"keyword":{"id":1,"term":"a"},"results_count":1,"competitors":[{"name":5}]}]})";
inline const QByteArray fixture7 = R"({"results":[{"keyword":{"id":1,"term":"a"},"results_count":1.5,"competitors":[]}]})";
inline const QByteArray fixture8 = R"({})";
// Stops right after the colon, so it is not valid JSON until a platform value and a closing brace
// are appended.
inline const QByteArray fixture9 = R"({"keyword":{"id":1,"term":"a"},"results_count":1,"competitors":[],"platform":)";
// Differs from the next one only in the trend, which is absent here and an empty array there.
inline const QByteArray fixture10 = R"({"keyword":{"id":1,"term":"a"},"results_count":1,"competitors":[]})";
inline const QByteArray fixture11 = R"({"keyword":{"id":1,"term":"a"},"results_count":1,"competitors":[],"popularity_trend":[]})";
// Three competitors by identity: both ids, only the numeric one, and none.
inline const QByteArray fixture12 = R"({"store_id":"com.a","itunes_id":5})";
inline const QByteArray fixture13 = R"({"itunes_id":901})";
inline const QByteArray fixture14 = R"({})";
// A week without a value, followed by the same week with 0, keeps missing and zero apart.
inline const QByteArray fixture15 = R"({"week":"2026-01-05"})";
inline const QByteArray fixture16 = R"({"week":"2026-01-05","value":0})";
inline const QByteArray fixture17 = R"({"keyword":{"id":3,"term":"budget"},"country":"us","platform":"ios","popularity_source":"asa",
            "difficulty":20,"results_count":88,"competitors":[{"name":"Penny","icon_url":"https://x.test/p.png"}],
            "popularity_trend":[{"week":"2026-01-05","value":33}]})";
// The term ends in a space and the country is upper case. The next entry repeats both a day later
// and adds a platform.
inline const QByteArray fixture18 = R"({"term":"Yoga ","country":"US","at":"2026-01-01T00:00:00Z"})";
inline const QByteArray fixture19 = R"({"term":"Yoga ","country":"US","at":"2026-01-02T00:00:00Z","platform":"ios"})";
inline const QByteArray fixture20 = R"({"storefronts":[{"code":"us","name":"United States"}],"filters":{"country":"us","term":"x","platform":"mac"},
            "max_terms_per_add":20,"recent_searches":[{"term":"yoga","country":"us","at":"2026-01-01T00:00:00Z","platform":"android"}]})";
// The smaller counterpart of fixture20: no storefronts, only a country in the filters, no term
// limit, and a recent search without a time or platform.
inline const QByteArray fixture21 = R"({"storefronts":[],"filters":{"country":"us"},"recent_searches":[{"term":"yoga","country":"us"}]})";
inline const QByteArray fixture22 = R"({"suggestions":["a","b"]})";
