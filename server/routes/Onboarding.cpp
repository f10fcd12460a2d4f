// Onboarding and support: POST onboarding (the account is done with the wizard; GET user then has
// `onboarded` true) and POST support (a message to the support team with the page it was written
// from). The referral programme's routes live with the account settings.
#include "core/Api.h"
#include "core/Db.h"
#include "routes/RequestChecks.h"
#include "routes/Routes.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTextBoundaryFinder>

namespace standin {

namespace {

// The count is of graphemes, so an emoji built from several code points takes one place. The
// refusal text in support() spells the number 5000 out, so the two have to change together.
constexpr int kSupportMessageLimit = 5000;  // user-perceived characters

// Running this on each registration leaves an existing table and its messages as they are, which
// also means that a column added here does not reach a database made earlier.
void ensureOnboardingTables(Api &api)
{
    api.db().script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS support_messages (id INTEGER PRIMARY KEY AUTOINCREMENT,"
        "  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, message TEXT NOT NULL,"
        "  page_url TEXT NOT NULL, created_at INTEGER NOT NULL);"));
}

Reply support(Api &api, const Call &call)
{
    const QJsonObject body = call.body();
    const QJsonValue m = body.value(QStringLiteral("message"));
    const QJsonValue p = body.value(QStringLiteral("page_url"));
    // A missing or non-string message becomes empty text here, so it gets the same answer as a
    // blank one.
    const QString message = m.isString() ? m.toString() : QString();
    QJsonObject errors;
    // The first problem found is the one reported, so the message has at most one error. Trimming
    // serves this test alone; the text is stored with its outer spaces.
    if (message.trimmed().isEmpty())
        errors.insert(QStringLiteral("message"), QJsonArray{QStringLiteral("Please write a message.")});
    else if (graphemeCount(message) > kSupportMessageLimit)
        errors.insert(QStringLiteral("message"), QJsonArray{QStringLiteral("The message may not be longer than 5000 characters.")});
    else if (const auto problem = keptTextProblem(message, QStringLiteral("The message"), true))
        errors.insert(QStringLiteral("message"), QJsonArray{*problem});
    if (!p.isString() || p.toString().size() > 2048)
        errors.insert(QStringLiteral("page_url"), QJsonArray{QStringLiteral("The page address is missing.")});
    // Both fields have been checked by now, so one answer can name both problems. QJsonObject
    // keeps its keys sorted, so the summary is the message's problem when both fail.
    if (!errors.isEmpty())
        return Reply::validation(errors, errors.begin().value().toArray().first().toString());
    api.db().exec(QStringLiteral("INSERT INTO support_messages(user_id, message, page_url, created_at) VALUES(?, ?, ?, ?)"),
                  {*call.userId, message, p.toString(), api.nowSecs()});
    return Reply::json(QJsonObject{{QStringLiteral("received"), true}}, 201);
}

} // namespace

void registerOnboardingRoutes(Api &api)
{
    // The table has to exist before the support route can insert into it.
    ensureOnboardingTables(api);
    Api *a = &api;
    api.post(QStringLiteral("onboarding"), [a](const Call &call) {
        // Repeating the call changes nothing further, as the flag is set and not toggled.
        a->db().exec(QStringLiteral("UPDATE users SET onboarded = 1 WHERE id = ?"), {*call.userId});
        return Reply::json(QJsonObject{{QStringLiteral("onboarded"), true}});
    });
    api.post(QStringLiteral("support"), [a](const Call &call) { return support(*a, call); });
}

} // namespace standin
