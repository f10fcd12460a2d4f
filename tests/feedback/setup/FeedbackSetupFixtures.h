/*
 * Builds JSON answers by joining raw string pieces, so a test can see the wire keys and vary a few
 * values. The caller makes inbox objects, joins them with commas and has them wrapped into a full
 * answer. Arguments go in without escaping, so a quote or backslash in one would break the JSON.
 * Tests also replace exact pieces of the result, so key order, spacing and the escaped slashes
 * must stay in step with them.
 */
#pragma once
// Literal answers of the feedback setup endpoints, as the backend writes them.
#include <QByteArray>
#include <QString>

namespace fbsetup {

// One inbox; `extra` is spliced in before the closing brace (e.g. ",\"web_setup_url\":null").
inline QByteArray inboxJson(qint64 id, const QString &mode = QStringLiteral("conversation"), const QString &publicKey = QStringLiteral("pk_live_1"),
                            const QByteArray &webhook = R"({"url":null,"format":"json","has_secret":false,"failures":0})",
                            const QByteArray &extra = {})
{
    // The id also ends up in the app name, so inbox 2 is called "App 2".
    return QByteArray(R"({"id":)") + QByteArray::number(id)
           + R"(,"app":{"name":"App )" + QByteArray::number(id) + R"(","icon_url":null,"platform":"ios"},)"
           + R"("platform":"ios","store_id":"12345","public_key":")" + publicKey.toUtf8()
           + R"(","hosted_url":"https:\/\/feedback.example\/f\/1","verified":true,"verified_at":"2026-01-02T03:04:05Z",)"
           + R"("verification_source":"asc","accepting":true,"mode":")" + mode.toUtf8()
           + R"(","suspended":false,"thread_count":12,"auto_review_request":false,"review_request_message":null,)"
           + R"("default_review_request_message":"Enjoying the app? A review helps.","has_identity_secret":false,"webhook":)" + webhook
           + R"(,"review_stats":{"sent":4,"clicked":1})" + extra + "}";
}

inline QByteArray setupJson(const QByteArray &inboxes, const QByteArray &trackable = "[]")
{
    // `inboxes` is the inside of the array, and empty text gives an empty list; `trackable` brings
    // its own brackets.
    return QByteArray(R"({"inboxes":[)") + inboxes + R"(],"trackable":)" + trackable
           + R"(,"ownership_help":{"has_asc":true,"has_play":false},"api_base":"https:\/\/feedback.example\/v1",)"
           + R"("key_grace_days":7,"attachment_limits":null,"web_setup_url":"https:\/\/quenmoor.example\/feedback\/setup"})";
}

} // namespace fbsetup
