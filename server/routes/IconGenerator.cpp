// The icon generator: credits per account (an allowance of 40, 4 per generation, refunded when a
// generation fails), the styles it accepts, the history of generations and the PNG images of a
// finished generation, served without a token.
//
// A generation stays pending for a few seconds after it is made, then completes with four image
// addresses. Tests steer the outcome through two server settings:
//   "icons.outcome"    "completed" (default), "failed", "endless" (never finishes) or "null"
//                      (every poll of a generation answers JSON null)
//   "icons.pending_ms" how long a new generation stays pending (default 4000)
#include "core/Api.h"
#include "routes/PngWriter.h"
#include "routes/RequestChecks.h"
#include "routes/Routes.h"
#include "routes/StoreDay.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

namespace standin {

namespace {

// Also the balance of an account that has no row in icon_credits yet. At 4 credits each it pays
// for ten generations.
constexpr qint64 kAllowance = 40;
constexpr qint64 kCost = 4;
constexpr int kImageSize = 96;

// The one list behind both the styles offered by the GET answer and the check of a new generation,
// so a style added here is offered and accepted at once.
const QStringList &styles()
{
    static const QStringList list = {QStringLiteral("flat"), QStringLiteral("3d"), QStringLiteral("gradient")};
    return list;
}

void ensureIconGeneratorSchema(Db &db)
{
    // Runs at each start, so every statement must leave existing tables alone; a column added here
    // does not reach a table that already exists. AUTOINCREMENT keeps the id of a deleted
    // generation from being given out again, so an old image address can't come to mean another
    // one. The outcome is kept per generation, which lets a later change of the setting leave
    // older rows as they were.
    db.script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS icon_credits (user_id INTEGER PRIMARY KEY, credits INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS icon_generations (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,"
        "  app_name TEXT NOT NULL, description TEXT NOT NULL, style TEXT NOT NULL, status TEXT NOT NULL,"
        "  outcome TEXT NOT NULL, ready_at_ms INTEGER NOT NULL, created_at TEXT NOT NULL, error TEXT);"));
}

qint64 credits(Db &db, qint64 userId)
{
    const auto row = db.one(QStringLiteral("SELECT credits FROM icon_credits WHERE user_id = ?"), {userId});
    return row ? row->value(QStringLiteral("credits")).toLongLong() : kAllowance;
}

// Writes the new balance outright and does not add to the old one, so the caller works out the sum
// from credits() first. The first write for an account creates its row.
void setCredits(Db &db, qint64 userId, qint64 value)
{
    db.exec(QStringLiteral("INSERT INTO icon_credits(user_id, credits) VALUES(?, ?) "
                           "ON CONFLICT(user_id) DO UPDATE SET credits = excluded.credits"),
            {userId, value});
}

QString resetsOn(Api &api)
{
    const QDate today = storeToday(api);
    // The first day of next month. In November 11 % 12 + 1 gives 12 in the same year; in December
    // 12 % 12 + 1 gives 1 and the year goes up by one. The fixed US English locale keeps the text,
    // such as "Jan 1", independent of the machine's language.
    const QDate next(today.year() + (today.month() == 12 ? 1 : 0), today.month() % 12 + 1, 1);
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(next, QStringLiteral("MMM d"));
}

// Moves a pending generation on once its time has come; a failure refunds the credits.
void advance(Api &api, const Row &row)
{
    // The test looks at the row passed in, not at the table, so the row must be freshly read: a
    // second call with the same old row of a failed generation would refund it twice. The row
    // itself is not updated, so callers read it again afterwards.
    if (row.value(QStringLiteral("status")).toString() != QLatin1String("pending"))
        return;
    const QString outcome = row.value(QStringLiteral("outcome")).toString();
    // These two stay pending for good, however much time has passed.
    if (outcome == QLatin1String("endless") || outcome == QLatin1String("null"))
        return;
    if (api.nowMs() < row.value(QStringLiteral("ready_at_ms")).toLongLong())
        return;
    const qint64 id = row.value(QStringLiteral("id")).toLongLong();
    // Only "failed" fails; any other text in the setting counts as completed.
    if (outcome == QLatin1String("failed")) {
        api.db().exec(QStringLiteral("UPDATE icon_generations SET status = 'failed', error = ? WHERE id = ?"),
                      {QStringLiteral("The image service could not draw this description."), id});
        const qint64 user = row.value(QStringLiteral("user_id")).toLongLong();
        // The refund comes when someone first reads the generation after its time, not at the
        // moment that time is reached.
        setCredits(api.db(), user, credits(api.db(), user) + kCost);
    } else {
        api.db().exec(QStringLiteral("UPDATE icon_generations SET status = 'completed' WHERE id = ?"), {id});
    }
}

QJsonObject generationJson(Api &api, const Row &row)
{
    const qint64 id = row.value(QStringLiteral("id")).toLongLong();
    const QString status = row.value(QStringLiteral("status")).toString();
    QJsonArray images;
    // The addresses appear only with the status that the image page also asks for, so a client is
    // not sent to a picture that answers 404.
    if (status == QLatin1String("completed"))
        for (int n = 1; n <= 4; ++n)
            images.append(QString(api.siteAddress() + QStringLiteral("/generated-icons/%1-%2.png").arg(id).arg(n)));
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("app_name"), row.value(QStringLiteral("app_name")).toString()},
                  {QStringLiteral("description"), row.value(QStringLiteral("description")).toString()},
                  {QStringLiteral("style"), row.value(QStringLiteral("style")).toString()},
                  {QStringLiteral("status"), status},
                  {QStringLiteral("credits_spent"), status == QLatin1String("failed") ? 0 : kCost},
                  {QStringLiteral("images"), images},
                  {QStringLiteral("created_at"), row.value(QStringLiteral("created_at")).toString()}};
    const QString error = row.value(QStringLiteral("error")).toString();
    o.insert(QStringLiteral("error"), error.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(error));
    return o;
}

std::optional<Row> generationRow(Api &api, qint64 userId, qint64 id)
{
    return api.db().one(QStringLiteral("SELECT * FROM icon_generations WHERE id = ? AND user_id = ?"), {id, userId});
}

// Draws a white disc on a colour gradient from the low 24 bits of the seed, so the same seed gives
// the same bytes. Red grows by one per row and green by one per column, wrapping at 256 (200 + 60
// gives 4), while blue stays constant. The pixels are laid out row by row, three bytes each: 96 *
// 96 * 3 = 27648.
QByteArray pngImage(quint64 seed)
{
    const int w = kImageSize;
    const int h = kImageSize;
    const int r0 = int(seed & 0xff), g0 = int((seed >> 8) & 0xff), b0 = int((seed >> 16) & 0xff);
    QByteArray raw;
    raw.reserve(w * 3 * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Squared distances avoid a square root. The radius is 96 / 4 = 24 around (48, 48), so
            // x = 71 on the middle row is still white (529 < 576) and x = 72 is not (576).
            const bool mark = (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < (w / 4) * (w / 4);
            raw.append(char(mark ? 255 : (r0 + y) % 256));
            raw.append(char(mark ? 255 : (g0 + x) % 256));
            raw.append(char(mark ? 255 : b0));
        }
    }
    return encodeRgbPng(w, h, raw);
}

// Each field holds a list with one message. A second error for the same field would replace the
// first, so the caller adds at most one per field.
QJsonObject fieldErrors(const QList<std::pair<QString, QString>> &errors)
{
    QJsonObject o;
    for (const auto &[field, message] : errors)
        o.insert(field, QJsonArray{message});
    return o;
}

} // namespace

void registerIconGeneratorRoutes(Api &api)
{
    ensureIconGeneratorSchema(api.db());
    // The handlers keep this pointer after the function returns, so `api` must outlive them.
    Api *a = &api;

    api.get(QStringLiteral("icon-generator"), [a](const Call &call) {
        const qint64 user = *call.userId;
        QJsonArray history;
        const QList<Row> rows = a->db().query(
            QStringLiteral("SELECT * FROM icon_generations WHERE user_id = ? ORDER BY id DESC LIMIT 30"), {user});
        // Advancing changes the table but not these rows, hence the second, identical query. The
        // credits are read later still, so a refund made here already shows in the same answer.
        for (const Row &row : rows)
            advance(*a, row);
        for (const Row &row : a->db().query(
                 QStringLiteral("SELECT * FROM icon_generations WHERE user_id = ? ORDER BY id DESC LIMIT 30"), {user}))
            history.append(generationJson(*a, row));
        QJsonArray styleList;
        for (const QString &s : styles())
            styleList.append(s);
        return Reply::json(QJsonObject{{QStringLiteral("credits"), credits(a->db(), user)},
                                       {QStringLiteral("allowance"), kAllowance},
                                       {QStringLiteral("resets_on"), resetsOn(*a)},
                                       {QStringLiteral("styles"), styleList},
                                       {QStringLiteral("history"), history}});
    });

    api.post(QStringLiteral("icon-generator"), [a](const Call &call) {
        const qint64 user = *call.userId;
        const QJsonObject body = call.body();
        const QString appName = body.value(QStringLiteral("app_name")).toString();
        const QString description = body.value(QStringLiteral("description")).toString();
        const Checked<QString> chosen = askedFieldChoice(body, "style", Choices{styles(), QStringLiteral("The selected style is invalid.")});
        const QString style = chosen ? *chosen : QString();
        // A list and not a JSON object, because QJsonObject sorts its keys: the first entry
        // supplies the headline message, so the order of the checks below decides which one is
        // shown.
        QList<std::pair<QString, QString>> errors;
        if (appName.trimmed().isEmpty())
            errors.append({QStringLiteral("app_name"), QStringLiteral("The app name field is required.")});
        if (description.trimmed().isEmpty())
            errors.append({QStringLiteral("description"), QStringLiteral("The description field is required.")});
        if (!styles().contains(style))
            errors.append({QStringLiteral("style"), QStringLiteral("The selected style is invalid.")});
        const qint64 left = credits(a->db(), user);
        // Exactly 4 credits are enough and leave 0; with 3 the request is refused.
        if (left < kCost)
            errors.append({QStringLiteral("credits"), QStringLiteral("You\u2019re out of icon credits until they reset.")});
        if (!errors.isEmpty())
            return Reply::validation(fieldErrors(errors), errors.first().second);

        // Charged only after all checks have passed, so a refused request costs nothing and the
        // balance can't drop below zero here.
        setCredits(a->db(), user, left - kCost);
        const QString outcome = a->setting(QStringLiteral("icons.outcome"), QStringLiteral("completed"));
        // A setting that is not a number reads as 0, which makes the generation ready at once. The
        // answer below still says pending, since nothing advances it there.
        const qint64 pendingMs = a->setting(QStringLiteral("icons.pending_ms"), QStringLiteral("4000")).toLongLong();
        a->db().exec(QStringLiteral("INSERT INTO icon_generations(user_id, app_name, description, style, status, outcome,"
                                    " ready_at_ms, created_at) VALUES(?, ?, ?, ?, 'pending', ?, ?, ?)"),
                     {user, appName.trimmed(), description.trimmed(), style, outcome,
                      a->nowMs() + pendingMs, isoNow(*a)});
        const qint64 id = a->db().lastInsertId();
        const auto row = generationRow(*a, user, id);
        return Reply::json(QJsonObject{{QStringLiteral("generation"), generationJson(*a, *row)}}, 201);
    });

    api.get(QStringLiteral("icon-generator/:id"), [a](const Call &call) {
        bool ok = false;
        const qint64 id = call.param(0).toLongLong(&ok);
        std::optional<Row> row = ok ? generationRow(*a, *call.userId, id) : std::nullopt;
        if (!row)  // another account's generation, or none: alike
            return Reply::error(404, QStringLiteral("That generation does not exist."));
        // Comes after the ownership check, so another account's generation is still a 404.
        if (row->value(QStringLiteral("outcome")).toString() == QLatin1String("null"))
            return Reply::json(QJsonValue(QJsonValue::Null));
        advance(*a, *row);
        row = generationRow(*a, *call.userId, id);
        return Reply::json(QJsonObject{{QStringLiteral("generation"), generationJson(*a, *row)}});
    });

    // The images of completed generations: "<id>-<n>.png", no token needed.
    api.page("GET", QStringLiteral("generated-icons/:file"), [a](const Call &call) {
        const QString file = call.param(0);
        // \A and \z tie the pattern to the whole name, and [1-4] matches the four addresses that
        // generationJson() hands out.
        static const QRegularExpression pattern(QStringLiteral("\\A(\\d+)-([1-4])\\.png\\z"));
        const auto m = pattern.match(file);
        if (!m.hasMatch())
            return Reply::error(404, QStringLiteral("Not found."));
        // This page does not advance a generation itself: the pictures exist once a list or a poll
        // has stored the completed status. An id too large for 64 bits converts to 0, which no
        // generation has, and ends as a 404.
        const auto row = a->db().one(QStringLiteral("SELECT style FROM icon_generations WHERE id = ? AND status = 'completed'"),
                                     {m.captured(1).toLongLong()});
        if (!row)
            return Reply::error(404, QStringLiteral("Not found."));
        Reply r;
        // The id, the picture's number and the style make the seed, so nothing is stored and a
        // repeated request gets the same picture.
        r.body = pngImage(stableHash({m.captured(1), m.captured(2), row->value(QStringLiteral("style")).toString()}));
        r.contentType = "image/png";
        return r;
    });
}

} // namespace standin
