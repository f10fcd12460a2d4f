// Endpoints and pages of the application shell: GET mac/min-version (the minimum application
// version, from the server setting "min_version"), POST auth/handoff with the page it leads to
// (a one-time address that opens a site page already signed in), the update feed
// "appcast.xml" and the download page "download/mac".
//
// Settings: min_version (default "1.0.0"), min_version_message (optional text for the forced
// update screen), latest_version (the newest version in the feed, default "1.0.0"),
// latest_notes (its release notes).
#include "core/Api.h"
#include "routes/Auth.h"
#include "routes/MadeUpCalendar.h"
#include "routes/Routes.h"

#include <QDateTime>
#include <QLocale>
#include <QUrl>

namespace standin {

namespace {

constexpr qint64 kHandoffLifetime = 60;  // seconds

QString shellEsc(const QString &s)
{
    return s.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}

QByteArray sitePage(const QString &title, const QString &body)
{
    const QString html = QStringLiteral(
        "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>%1</title><style>"
        "body{font-family:system-ui,sans-serif;background:#fafafa;color:#171717;margin:0;"
        "display:flex;min-height:100vh;align-items:center;justify-content:center}"
        "main{width:420px;padding:28px;border-radius:14px;background:#fff;border:1px solid #e2e2e2}"
        "h1{font-size:20px;margin:0 0 8px}p{color:#666;font-size:14px;line-height:1.5}"
        "code{background:#f2f2f2;padding:1px 5px;border-radius:5px}a{color:#1a75cc}"
        "</style></head><body><main>%2</main></body></html>")
        .arg(shellEsc(title), body);
    return html.toUtf8();
}

void ensureShellTables(Api &api)
{
    // A hand-off link belongs to the session that made it and ends with it: a sign-out, a password
    // change that ends the other sessions, a revoked token or a deleted account ends its links too.
    api.db().script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS handoff_tokens (token_hash TEXT PRIMARY KEY,"
        "  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, path TEXT NOT NULL,"
        "  expires_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0,"
        "  session_hash TEXT REFERENCES tokens(token_hash) ON DELETE CASCADE);"));
    // Links of an earlier run's file name no session: none of them opens (they last a minute).
    if (!api.db().one(QStringLiteral("SELECT 1 FROM pragma_table_info('handoff_tokens') WHERE name = 'session_hash'")))
        api.db().script(QStringLiteral("ALTER TABLE handoff_tokens ADD COLUMN session_hash TEXT REFERENCES tokens(token_hash) ON DELETE CASCADE;"));
    api.db().script(QStringLiteral("CREATE INDEX IF NOT EXISTS handoff_tokens_session ON handoff_tokens(session_hash);"));
}

// A path of this site: starts with one "/", no scheme or host of its own, no control characters.
bool isSitePath(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//")) || path.size() > 2048)
        return false;
    for (QChar c : path) {
        if (c.unicode() < 0x20 || c == QLatin1Char('\\'))
            return false;
    }
    const QUrl url(path, QUrl::StrictMode);
    return url.isValid() && url.scheme().isEmpty() && url.host().isEmpty();
}

Reply handoff(Api &api, const Call &call)
{
    const QJsonValue p = call.body().value(QStringLiteral("path"));
    const QString path = p.isString() ? p.toString() : QString();
    if (!isSitePath(path)) {
        const QString msg = QStringLiteral("The path must be a page of this site.");
        return Reply::validation(QJsonObject{{QStringLiteral("path"), QJsonArray{msg}}}, msg);
    }
    const QString token = randomHex(32);
    const qint64 now = api.nowSecs();
    api.db().exec(QStringLiteral("DELETE FROM handoff_tokens WHERE expires_at <= ?"), {now});
    api.db().exec(QStringLiteral("INSERT INTO handoff_tokens(token_hash, user_id, path, expires_at, session_hash) VALUES(?, ?, ?, ?, ?)"),
                  {sha256Hex(token.toUtf8()), *call.userId, path, now + kHandoffLifetime, sha256Hex(call.token.toUtf8())});
    QJsonObject answer;
    answer.insert(QStringLiteral("url"), QString(api.siteAddress() + QStringLiteral("/auth/handoff/") + token));
    answer.insert(QStringLiteral("expires_in"), kHandoffLifetime);
    return Reply::json(answer);
}

// The page a hand-off address opens: redeems the one-time token and shows the page signed in,
// while the session that made the link lasts.
Reply handoffPage(Api &api, const Call &call)
{
    const QString hash = sha256Hex(call.param(0).toUtf8());
    const auto row = api.db().one(QStringLiteral("SELECT h.user_id AS user_id, h.path AS path FROM handoff_tokens h JOIN tokens s ON s.token_hash = h.session_hash"
                                                 " AND s.user_id = h.user_id WHERE h.token_hash = ? AND h.used = 0 AND h.expires_at > ?"),
                                  {hash, api.nowSecs()});
    if (!row || api.db().exec(QStringLiteral("UPDATE handoff_tokens SET used = 1 WHERE token_hash = ? AND used = 0"), {hash}) != 1) {
        return Reply::html(sitePage(QStringLiteral("Link expired"),
                                    QStringLiteral("<h1>This link has expired</h1><p>Open the page again from the Quenmoor app.</p>")),
                           410);
    }
    const QJsonObject user = userJson(api, row->value(QStringLiteral("user_id")).toLongLong());
    const QString path = row->value(QStringLiteral("path")).toString();
    const QString body = QStringLiteral("<h1>Quenmoor</h1><p>Signed in as <strong>%1</strong> (%2).</p>"
                                        "<p>You are viewing <code>%3</code> on the Quenmoor web site.</p>")
                             .arg(shellEsc(user.value(QStringLiteral("name")).toString()),
                                  shellEsc(user.value(QStringLiteral("email")).toString()), shellEsc(path));
    return Reply::html(sitePage(QStringLiteral("Quenmoor"), body)).withHeader("Cache-Control", "no-store").withHeader("Referrer-Policy", "no-referrer");
}

QString rfc2822(const QDateTime &t)
{
    return QLocale::c().toString(t.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")) + QStringLiteral(" +0000");
}

// When a version of the app was published: an instant of the version's own within two years of
// the made-up history's start, so the feed dates a version the same on every read.
QDateTime publishedAt(const QString &version)
{
    return QDateTime(kMadeUpHistoryFrom.addDays(stableInt({version, u"published-day"}, 0, 700)), QTime(0, 0), Qt::UTC)
        .addSecs(stableInt({version, u"published-minute"}, 8 * 60, 18 * 60) * 60);
}

Reply appcast(Api &api)
{
    const QString version = api.setting(QStringLiteral("latest_version"), QStringLiteral("1.0.0"));
    const QString notes = api.setting(QStringLiteral("latest_notes"), QStringLiteral("Improvements and fixes."));
    const QString link = api.siteAddress() + QStringLiteral("/download/mac");
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<rss version=\"2.0\"><channel><title>Quenmoor</title><link>%1</link>\n"
        "<item><title>Quenmoor %2</title><version>%2</version><link>%1</link>"
        "<pubDate>%3</pubDate><description>%4</description></item>\n"
        "</channel></rss>\n")
        .arg(shellEsc(link), shellEsc(version), rfc2822(publishedAt(version)), shellEsc(notes));
    Reply r;
    r.body = xml.toUtf8();
    r.contentType = "application/rss+xml; charset=utf-8";
    return r;
}

} // namespace

void registerShellRoutes(Api &api)
{
    ensureShellTables(api);
    Api *a = &api;

    api.get(QStringLiteral("mac/min-version"), [a](const Call &) {
        QJsonObject o;
        const QString min = a->setting(QStringLiteral("min_version"), QStringLiteral("1.0.0"));
        if (!min.trimmed().isEmpty())
            o.insert(QStringLiteral("min_version"), min);
        const QString message = a->setting(QStringLiteral("min_version_message"));
        if (!message.isEmpty())
            o.insert(QStringLiteral("message"), message);
        o.insert(QStringLiteral("download_url"), QString(a->siteAddress() + QStringLiteral("/download/mac")));
        return Reply::json(o);
    }, Auth::none);

    api.post(QStringLiteral("auth/handoff"), [a](const Call &call) { return handoff(*a, call); });

    api.page("GET", QStringLiteral("auth/handoff/:token"), [a](const Call &call) { return handoffPage(*a, call); });
    api.page("GET", QStringLiteral("appcast.xml"), [a](const Call &) { return appcast(*a); });
    api.page("GET", QStringLiteral("download/mac"), [a](const Call &) {
        const QString version = a->setting(QStringLiteral("latest_version"), QStringLiteral("1.0.0"));
        return Reply::html(sitePage(QStringLiteral("Download Quenmoor"),
                                    QStringLiteral("<h1>Download Quenmoor</h1><p>The newest version is <strong>%1</strong>.</p>"
                                                   "<p>Install it with your system's package manager or from this page's package.</p>")
                                        .arg(shellEsc(version))));
    });
}

} // namespace standin
