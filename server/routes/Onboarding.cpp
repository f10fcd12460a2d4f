// Onboarding and support: POST onboarding (the account is done with the wizard; GET user then has
// `onboarded` true), the referral programme (GET referrals, POST referrals/dismiss-prompt) and
// POST support (a message to the support team with the page it was written from).
//
// Every account has a referral code and link; its sign-ups, rewards and balance are made up,
// stable per account. Setting "referrals_null" = "1" makes GET referrals answer JSON null (an
// account outside the programme); "referrals.delay_ms" delays its answer.
#include "core/Api.h"
#include "core/Db.h"
#include "routes/Routes.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTextBoundaryFinder>
#include <QThread>

namespace standin {

namespace {

constexpr int kSupportMessageLimit = 5000;  // user-perceived characters

void ensureTables(Api &api)
{
    api.db().script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS referral_prompts (user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,"
        "  dismissed INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS support_messages (id INTEGER PRIMARY KEY AUTOINCREMENT,"
        "  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, message TEXT NOT NULL,"
        "  page_url TEXT NOT NULL, created_at INTEGER NOT NULL);"));
}

int graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

Reply referrals(Api &api, qint64 userId)
{
    if (api.setting(QStringLiteral("referrals_null")) == QLatin1String("1"))
        return Reply::json(QJsonValue::Null);
    const QString id = QString::number(userId);
    const QString code = QStringLiteral("QM%1").arg(stableHash({u"referral", id}) % 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
    const int signups = stableInt({u"referral-signups", id}, 0, 14);
    const int rewarded = signups / 3;
    const int credit = rewarded * 4;
    const auto row = api.db().one(QStringLiteral("SELECT dismissed FROM referral_prompts WHERE user_id = ?"), {userId});
    QJsonObject out;
    out.insert(QStringLiteral("code"), code);
    out.insert(QStringLiteral("link"), QString(api.siteAddress() + QStringLiteral("/r/") + code));
    out.insert(QStringLiteral("signups"), signups);
    out.insert(QStringLiteral("rewarded"), rewarded);
    out.insert(QStringLiteral("prompt_dismissed"), row && row->value(QStringLiteral("dismissed")).toLongLong() != 0);
    // A leading "-" marks a credit on the account.
    out.insert(QStringLiteral("balance"), credit > 0 ? QStringLiteral("-$%1.00").arg(credit) : QStringLiteral("$0.00"));
    // A slow answer (tests of answers that arrive out of order): read first, then wait.
    const int delayMs = qBound(0, api.setting(QStringLiteral("referrals.delay_ms")).toInt(), 10000);
    if (delayMs > 0)
        api.unlocked([delayMs] { QThread::msleep(delayMs); });
    return Reply::json(out);
}

Reply support(Api &api, const Call &call)
{
    const QJsonObject body = call.body();
    const QJsonValue m = body.value(QStringLiteral("message"));
    const QJsonValue p = body.value(QStringLiteral("page_url"));
    const QString message = m.isString() ? m.toString() : QString();
    QJsonObject errors;
    if (message.trimmed().isEmpty())
        errors.insert(QStringLiteral("message"), QJsonArray{QStringLiteral("Please write a message.")});
    else if (graphemeCount(message) > kSupportMessageLimit)
        errors.insert(QStringLiteral("message"), QJsonArray{QStringLiteral("The message may not be longer than 5000 characters.")});
    if (!p.isString() || p.toString().size() > 2048)
        errors.insert(QStringLiteral("page_url"), QJsonArray{QStringLiteral("The page address is missing.")});
    if (!errors.isEmpty())
        return Reply::validation(errors, errors.begin().value().toArray().first().toString());
    api.db().exec(QStringLiteral("INSERT INTO support_messages(user_id, message, page_url, created_at) VALUES(?, ?, ?, ?)"),
                  {*call.userId, message, p.toString(), QDateTime::currentSecsSinceEpoch()});
    return Reply::json(QJsonObject{{QStringLiteral("received"), true}}, 201);
}

} // namespace

void registerOnboardingRoutes(Api &api)
{
    ensureTables(api);
    Api *a = &api;
    api.post(QStringLiteral("onboarding"), [a](const Call &call) {
        a->db().exec(QStringLiteral("UPDATE users SET onboarded = 1 WHERE id = ?"), {*call.userId});
        return Reply::json(QJsonObject{{QStringLiteral("onboarded"), true}});
    });
    api.get(QStringLiteral("referrals"), [a](const Call &call) { return referrals(*a, *call.userId); });
    api.post(QStringLiteral("referrals/dismiss-prompt"), [a](const Call &call) {
        a->db().exec(QStringLiteral("INSERT INTO referral_prompts(user_id, dismissed) VALUES(?, 1)"
                                    " ON CONFLICT(user_id) DO UPDATE SET dismissed = 1"),
                     {*call.userId});
        return Reply::json(QJsonObject{{QStringLiteral("dismissed"), true}});
    });
    api.post(QStringLiteral("support"), [a](const Call &call) { return support(*a, call); });
}

} // namespace standin
