#pragma once
// Forced backend answers for the keyword history store tests (outside the moc-read test file).
#include <QByteArray>

namespace storefixtures {
inline const QByteArray readyWithAccess = R"({"history":{"status":"ready","access":"owner","synced_at":"2025-01-01T00:00:00Z"}})";
inline const QByteArray pending = R"({"history":{"status":"pending"}})";
inline const QByteArray readyNoAccess11h = R"({"history":{"status":"ready","synced_at":"2026-01-04T22:00:00Z"}})";
inline const QByteArray readyNoAccess13h = R"({"history":{"status":"ready","synced_at":"2026-01-04T20:00:00Z"}})";
inline const QByteArray readyFractional = R"({"history":{"status":"ready","synced_at":"2026-01-05T08:59:00.500Z"}})";
inline const QByteArray withTerms = R"({"history":{"status":"ready","access":"owner","terms":{"en-US":[{"term":"photo"},{"term":"editor","note":"old"}]}}})";
inline const QByteArray noteEchoEmpty = R"({})";
inline const QByteArray cachedHistory = R"({"history":{"status":"ready","access":"owner","versions":[{"id":"c","version":"0.9"}]}})";
} // namespace storefixtures
