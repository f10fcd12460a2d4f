/*
 * Supplies fixed bytes that a test can decode as if they came from the server or from disk. The
 * wire texts and savedPage spell their keys differently (inbox_id against inboxId), so each must
 * be decoded with the matching key form. Raw strings leave backslashes alone, so an escape inside
 * them is resolved by the JSON parser and not by the compiler. markupDetail puts tags into names,
 * versions and context values, which lets a view be checked for showing them as literal text.
 */
#pragma once
// Literal JSON of the feedback endpoints, written from the backend's wire format (snake_case)
// and from the saved-copy form (field names).
#include <QByteArray>

namespace fixtures {

// The two rows cover opposite cases. Row 7 fills the optional fields; row 8 leaves out icon_url,
// platform, app_version and last_message_at, has an explicit null category, and identifies its
// user by external_user_id instead of email. The total of 2 matches the rows and next_offset is
// null, so this is also the last page.
inline const QByteArray threadsPage = R"({
  "threads": [
    {"id": 7, "inbox_id": 3, "app": {"name": "Focus Timer", "icon_url": "https://cdn.example.test/f.png", "platform": "ios"},
     "category": "bug", "status": "open", "preview": "Crashes when I rotate", "end_user": {"label": "Guest 7", "email": "g7@example.test"},
     "platform": "ios", "app_version": "2.3", "last_message_at": "2026-12-16T10:00:00Z", "unread": true, "needs_reply": true,
     "review_requested": false},
    {"id": 8, "inbox_id": 3, "app": {"name": "Focus Timer", "platform": "ios"},
     "category": null, "status": "resolved", "preview": "", "end_user": {"label": "Sam", "external_user_id": "u-19"},
     "unread": false, "needs_reply": false, "review_requested": true}
  ],
  "total": 2,
  "next_offset": null,
  "attachment_limits": {"max_files": 3, "max_image_kb": 2048, "max_log_kb": 512, "max_total_kb": 4096,
                        "image_types": ["image/png"], "log_extensions": ["log"]}
})";

// Thread 7 again, now read and with its messages. Times come with and without fractions of a
// second (10:00:00.250Z and 10:00:00Z), and message 2 has no created_at at all. The context email
// is padded on purpose: two leading spaces and a \t that becomes a real tab once parsed, so a test
// can tell trimmed from raw text. The review block carries the refused case, with a reason and 30
// days.
inline const QByteArray detail = R"({
  "id": 7, "inbox_id": 3, "app": {"name": "Focus Timer", "platform": "ios"}, "category": "bug", "status": "open",
  "preview": "Crashes when I rotate", "end_user": {"label": "Guest 7"}, "platform": "ios", "app_version": "2.3",
  "last_message_at": "2026-12-16T10:00:00.250Z", "unread": false, "needs_reply": true, "review_requested": false,
  "mode": "conversation",
  "messages": [
    {"id": 1, "author": "user", "kind": "message", "body": "Crashes when I rotate", "created_at": "2026-12-16T10:00:00Z",
     "attachments": [{"id": 11, "name": "shot.png", "mime": "image/png", "size": 2048, "width": 640, "height": 480,
                      "url": "https://files.example.test/a/11"}]},
    {"id": 2, "author": "developer", "kind": "review_request", "body": "Would you rate us?", "review_clicked_at": null,
     "attachments": []}
  ],
  "context": {"platform": "ios", "os_version": "18.1", "email": "  g7@example.test\t", "install_id": "abc"},
  "related_threads": [{"id": 5, "preview": "Older", "status": "resolved"}],
  "review": {"allowed": false, "blocked_reason": "cooldown", "cooldown_days": 30}
})";

// The saved-copy form of a page (field names as keys).
inline const QByteArray savedPage = R"({"threads": [{"id": 9, "inboxId": 1, "app": {"name": "Notes", "platform": "android"},
  "status": "open", "preview": "Hi", "endUser": {"label": "Kim"}, "unread": false, "needsReply": true, "reviewRequested": false}],
  "total": 1})";

// A conversation whose outside texts are full of markup (sender, app, context, attachment names).
inline const QByteArray markupDetail = R"({
  "id": 70, "inbox_id": 3, "app": {"name": "<i>Timer</i>", "platform": "ios"}, "category": "bug", "status": "open",
  "preview": "Hi", "end_user": {"label": "<b>Ann</b>", "email": "ann@example.test"}, "platform": "ios",
  "app_version": "<u>2.3</u>", "last_message_at": "2026-12-16T10:00:00Z", "unread": false, "needs_reply": true,
  "review_requested": false, "mode": "conversation",
  "messages": [
    {"id": 1, "author": "user", "kind": "message", "body": "Hi", "created_at": "2026-12-16T10:00:00Z",
     "attachments": [{"id": 11, "name": "<b>shot</b>.png", "mime": "image/png", "size": 2048, "width": 640, "height": 480,
                      "url": "https://files.example.test/a/11"},
                     {"id": 12, "name": "<i>crash</i>.log", "mime": "text/plain", "size": 2048,
                      "url": "https://files.example.test/a/12"}]}
  ],
  "context": {"platform": "ios", "os_version": "<s>18.1</s>", "device_model": "<h1>Phone</h1>",
              "email": "<b>ann</b>@example.test", "install_id": "<em>abc</em>"},
  "related_threads": [],
  "review": {"allowed": true}
})";

} // namespace fixtures
