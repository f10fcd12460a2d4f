// Signed-out pages and endpoints of the stand-in server: POST auth/forgot-password, the social
// sign-in pages behind auth/<provider>/redirect, and the site pages "terms" and
// "forgot-password" that the sign-in screens open in the browser.
//
// The social pages stand in for the provider: they sign in a local identity (a name and an
// e-mail address) and send the browser back to the application's URL scheme with a one-time
// code that POST auth/social/exchange redeems once.
#include "core/Api.h"
#include "routes/Auth.h"
#include "routes/Routes.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>

namespace standin {

namespace {

// Schemes the social pages may call back. A callback carries a sign-in code, so the pages only
// hand it to the application's own scheme, never to a web or script scheme.
const QStringList &callbackSchemes()
{
    static const QStringList schemes{QStringLiteral("quenmoor")};
    return schemes;
}

bool validSchemeSyntax(const QString &scheme)
{
    static const QRegularExpression rx(QStringLiteral(R"(\A[A-Za-z][A-Za-z0-9+.\-]{0,31}\z)"));
    return rx.match(scheme).hasMatch();
}

bool allowedScheme(const QString &scheme)
{
    return validSchemeSyntax(scheme) && callbackSchemes().contains(scheme.toLower());
}

bool looksLikeEmail(const QString &email)
{
    static const QRegularExpression rx(QStringLiteral(R"(\A[^@\s]+@[^@\s.]+(\.[^@\s.]+)+\z)"));
    return rx.match(email).hasMatch();
}

QString esc(const QString &s)
{
    // toHtmlEscaped covers < > & and "; attribute values below are always double-quoted.
    return s.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}

QString providerTitle(const QString &provider)
{
    if (provider == QLatin1String("google"))
        return QStringLiteral("Google");
    if (provider == QLatin1String("apple"))
        return QStringLiteral("Apple");
    return {};
}

QByteArray pageShell(const QString &title, const QString &body)
{
    const QString html = QStringLiteral(
        "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>%1</title><style>"
        "body{font-family:system-ui,sans-serif;background:#131315;color:#f4f4f5;margin:0;"
        "display:flex;min-height:100vh;align-items:center;justify-content:center}"
        "main{width:360px;padding:28px;border-radius:16px;background:#1c1c1f;border:1px solid #2a2a2e}"
        "h1{font-size:20px;margin:0 0 6px}p{color:#a1a1aa;font-size:14px;line-height:1.45}"
        "label{display:block;font-size:12px;color:#a1a1aa;margin:14px 0 6px}"
        "input{width:100%;box-sizing:border-box;padding:10px 12px;border-radius:10px;border:1px solid #3f3f46;"
        "background:#0f0f11;color:#f4f4f5;font-size:14px}"
        ".row{display:flex;gap:10px;margin-top:22px}"
        "button{flex:1;padding:11px;border-radius:10px;border:0;font-size:14px;font-weight:600;cursor:pointer}"
        ".primary{background:#f4f4f5;color:#131315}.secondary{background:#27272a;color:#f4f4f5}"
        ".error{color:#fa7385;font-size:13px}a{color:#93c5fd}"
        "</style></head><body><main>%2</main></body></html>")
        .arg(esc(title), body);
    return html.toUtf8();
}

Reply errorPage(int status, const QString &title, const QString &message)
{
    return Reply::html(pageShell(title, QStringLiteral("<h1>%1</h1><p>%2</p>").arg(esc(title), esc(message))), status);
}

struct SocialRequest {
    QString provider;
    QString scheme;
    QString client;
    QString state;
    QString ref;
};

// The callback address in the application's scheme, with the state echoed back when one came.
QString callbackAddress(const SocialRequest &r, const QString &key, const QString &value)
{
    QUrl url;
    url.setScheme(r.scheme.toLower());
    url.setHost(QStringLiteral("auth"));
    url.setPath(QStringLiteral("/callback"));
    QString query = key + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    if (!r.state.isEmpty())
        query += QStringLiteral("&state=") + QString::fromLatin1(QUrl::toPercentEncoding(r.state));
    url.setQuery(query, QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

// 303 to the callback address, with a link for browsers that do not follow it by themselves.
Reply sendToApp(const QString &address)
{
    Reply r = Reply::html(pageShell(QStringLiteral("Return to Quenmoor"),
                                    QStringLiteral("<h1>Return to Quenmoor</h1><p>You can close this tab.</p>"
                                                   "<p><a id=\"callback\" href=\"%1\">Open Quenmoor</a></p>")
                                        .arg(esc(address))),
                          303);
    r.headers.emplace_back("Location", address.toStdString());
    return r;
}

Reply signInForm(const SocialRequest &r, const QString &name, const QString &email, const QString &error)
{
    const QString title = providerTitle(r.provider);
    QString body = QStringLiteral("<h1>Sign in with %1</h1>"
                                  "<p>This local server stands in for %1: choose the identity to continue as.</p>")
                       .arg(esc(title));
    if (!error.isEmpty())
        body += QStringLiteral("<p class=\"error\" role=\"alert\">%1</p>").arg(esc(error));
    body += QStringLiteral(
                "<form method=\"post\" action=\"/auth/%1/redirect\">"
                "<input type=\"hidden\" name=\"scheme\" value=\"%2\">"
                "<input type=\"hidden\" name=\"client\" value=\"%3\">"
                "<input type=\"hidden\" name=\"state\" value=\"%4\">"
                "<input type=\"hidden\" name=\"ref\" value=\"%5\">"
                "<label for=\"name\">Name</label><input id=\"name\" name=\"name\" value=\"%6\" autocomplete=\"name\">"
                "<label for=\"email\">Email</label><input id=\"email\" name=\"email\" type=\"email\" value=\"%7\" "
                "autocomplete=\"email\">"
                "<div class=\"row\"><button class=\"secondary\" name=\"action\" value=\"cancel\">Cancel</button>"
                "<button class=\"primary\" name=\"action\" value=\"continue\">Continue</button></div></form>")
                .arg(esc(r.provider), esc(r.scheme), esc(r.client), esc(r.state), esc(r.ref), esc(name), esc(email));
    return Reply::html(pageShell(QStringLiteral("Sign in with %1").arg(title), body));
}

std::optional<Reply> checkRequest(const SocialRequest &r)
{
    if (providerTitle(r.provider).isEmpty())
        return errorPage(404, QStringLiteral("Not found"), QStringLiteral("This sign-in provider is not offered."));
    if (!allowedScheme(r.scheme))
        return errorPage(400, QStringLiteral("Sign-in link not valid"),
                         QStringLiteral("This sign-in link does not lead back to the application. Start again from Quenmoor."));
    if (r.state.size() > 128)
        return errorPage(400, QStringLiteral("Sign-in link not valid"), QStringLiteral("This sign-in link is not valid."));
    return std::nullopt;
}

SocialRequest socialRequest(const Call &call)
{
    SocialRequest r;
    r.provider = call.param(0);
    r.scheme = call.query("scheme").value_or(QString());
    r.client = call.query("client").value_or(QString());
    r.state = call.query("state").value_or(QString());
    r.ref = call.query("ref").value_or(QString()).trimmed();
    return r;
}

Reply forgotPassword(const Call &call)
{
    const QJsonValue v = call.body().value(QStringLiteral("email"));
    const QString email = v.isString() ? v.toString().trimmed() : QString();
    QString problem;
    if (email.isEmpty())
        problem = QStringLiteral("The email field is required.");
    else if (email.size() > 255 || !looksLikeEmail(email))
        problem = QStringLiteral("The email field must be a valid email address.");
    if (!problem.isEmpty())
        return Reply::validation(QJsonObject{{QStringLiteral("email"), QJsonArray{problem}}}, problem);
    // The same answer whether or not the address has an account, so that it tells nobody which
    // addresses are registered. The stand-in sends no mail.
    return Reply::json(QJsonObject{{QStringLiteral("message"),
                                    QStringLiteral("If an account exists for that email, we have sent a password reset link.")}});
}

} // namespace

void registerSignInRoutes(Api &api)
{
    Api *a = &api;

    api.post(QStringLiteral("auth/forgot-password"), [](const Call &call) { return forgotPassword(call); }, Auth::none);

    // The provider's sign-in page, opened in the browser by the application.
    api.page("GET", QStringLiteral("auth/:provider/redirect"), [](const Call &call) {
        const SocialRequest r = socialRequest(call);
        if (auto bad = checkRequest(r))
            return *bad;
        // A made-up identity of this provider; the demo's password account is not one of them.
        return signInForm(r, QStringLiteral("Demo"), QStringLiteral("%1.demo@quenmoor.test").arg(r.provider), {});
    });

    // The form's answer: continue as the identity given, or cancel; both go back to the app.
    api.page("POST", QStringLiteral("auth/:provider/redirect"), [a](const Call &call) {
        const SocialRequest r = socialRequest(call);
        if (auto bad = checkRequest(r))
            return *bad;
        if (call.query("action").value_or(QString()) == QLatin1String("cancel"))
            return sendToApp(callbackAddress(r, QStringLiteral("error"), QStringLiteral("Sign-in was cancelled.")));

        const QString name = call.query("name").value_or(QString()).trimmed();
        const QString email = call.query("email").value_or(QString()).trimmed();
        if (name.isEmpty() || name.size() > 255 || hasForbiddenCharacters(name))
            return signInForm(r, name.left(255), email.left(255), QStringLiteral("Please enter a name."));
        if (email.size() > 255 || hasForbiddenEmailCharacters(email) || !looksLikeEmail(email))
            return signInForm(r, name, email.left(255), QStringLiteral("Please enter a valid email address."));

        // Only an identity of this provider signs in: one made on this page, or one an account
        // linked. An account's address alone proves nothing.
        std::optional<qint64> userId = socialIdentityUser(*a, r.provider, email);
        if (!userId) {
            if (userForEmail(*a, email))
                return signInForm(r, name, email,
                                  QStringLiteral("An account with this email already exists. Sign in with its password, "
                                                 "then link %1 in the account settings.")
                                      .arg(providerTitle(r.provider)));
            NewUser u;
            u.name = name;
            u.email = email;
            u.emailVerified = true;  // the provider vouches for the address
            userId = createUser(*a, u);
            linkSocialIdentity(*a, r.provider, email, *userId);
        }
        return sendToApp(callbackAddress(r, QStringLiteral("code"), mintSocialCode(*a, *userId)));
    });

    // Site pages the sign-in screens link to.
    api.page("GET", QStringLiteral("terms"), [](const Call &) {
        return Reply::html(pageShell(QStringLiteral("Terms of Service"),
                                     QStringLiteral("<h1>Terms of Service</h1><p>The terms of service and the privacy "
                                                    "policy of Quenmoor. This local server shows no legal text.</p>")));
    });
    api.page("GET", QStringLiteral("forgot-password"), [](const Call &) {
        return Reply::html(pageShell(QStringLiteral("Reset your password"),
                                     QStringLiteral("<h1>Reset your password</h1><p>Use “Forgot password?” in the "
                                                    "application: this local server sends no mail.</p>")));
    });
}

} // namespace standin
