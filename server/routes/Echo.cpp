// Test-only endpoints: they answer 404 unless the server setting "debug_routes" is "1", which
// the test harness sets. GET/POST/... debug/echo answers what the request carried (raw query
// text, decoded query items, headers, body); GET debug/status/:code answers the requested
// status with the requested body; GET debug/slow waits before answering.
#include "core/Api.h"
#include "routes/Routes.h"

#include <QByteArray>

namespace standin {
namespace {

// Asked on each request rather than once at registration, so a change of the setting takes effect
// without registering the routes again. Exactly the text "1" turns the routes on; an empty value
// or "true" leaves them off.
bool enabled(Api &api)
{
    return api.setting(QStringLiteral("debug_routes")) == QLatin1String("1");
}

Reply echo(Api &api, const Call &call)
{
    if (!enabled(api))
        return Reply::error(404, QStringLiteral("Not found."));
    const Request &req = *call.request;
    QJsonObject items;
    // insert() replaces the value under a name that is already there, so a repeated name ends as
    // one entry; raw_query still shows the query text itself.
    for (const auto &[k, v] : call.queryItems())
        items.insert(k, v);
    QJsonObject headers;
    // Names are folded to lower case so a test can look a header up whatever case the client sent.
    // Two names that differ only in case share one entry, and the later one wins.
    for (const auto &[k, v] : req.headers)
        headers.insert(QString::fromUtf8(k).toLower(), QString::fromUtf8(v));
    // multipart/form-data bodies: hand back each part.
    QJsonArray parts;
    for (const FormPart &part : call.formParts())
        parts.append(QJsonObject{{QStringLiteral("name"), part.name},
                                 {QStringLiteral("filename"), part.filename},
                                 {QStringLiteral("content_type"), part.contentType},
                                 {QStringLiteral("content_base64"), QString::fromLatin1(part.content.toBase64())}});
    // Bodies and part contents travel as base64 because a JSON string cannot carry arbitrary
    // bytes. has_body is judged by length, so a body sent empty reads the same as none.
    QJsonObject out{
        {QStringLiteral("parts"), parts},
        {QStringLiteral("method"), QString::fromLatin1(call.method())},
        {QStringLiteral("path"), QString::fromUtf8(req.path())},
        {QStringLiteral("has_query"), req.hasQuery()},
        {QStringLiteral("raw_query"), QString::fromUtf8(req.rawQuery())},
        {QStringLiteral("query"), items},
        {QStringLiteral("headers"), headers},
        {QStringLiteral("body_base64"), QString::fromLatin1(call.rawBody().toBase64())},
        {QStringLiteral("has_body"), !call.rawBody().isEmpty()},
    };
    // Left out, not null, when the call has no user: the key's presence alone tells a test whether
    // the call was signed in.
    if (call.userId)
        out.insert(QStringLiteral("user_id"), *call.userId);
    return Reply::json(out);
}

} // namespace

void registerEchoRoutes(Api &api)
{
    // The handlers keep this pointer, so the Api must outlive its routes.
    Api *a = &api;
    const auto handler = [a](const Call &call) { return echo(*a, call); };
    api.get(QStringLiteral("debug/echo"), handler, Auth::optional);
    api.post(QStringLiteral("debug/echo"), handler, Auth::optional);
    api.put(QStringLiteral("debug/echo"), handler, Auth::optional);
    api.patch(QStringLiteral("debug/echo"), handler, Auth::optional);
    api.del(QStringLiteral("debug/echo"), handler, Auth::optional);
    // echo() does not read the extra segment as a parameter; it shows up in "path".
    api.get(QStringLiteral("debug/echo/:rest"), handler, Auth::optional);

    // debug/status/:code?body=<text>&type=<content type>&retry_after=<header value>
    api.get(QStringLiteral("debug/status/:code"), [a](const Call &call) {
        if (!enabled(*a))
            return Reply::error(404, QStringLiteral("Not found."));
        Reply r;
        // For example debug/status/503?retry_after=5 answers 503 with an empty body, the JSON
        // content type and "Retry-After: 5".
        r.status = call.param(0).toInt();
        r.body = call.query("body").value_or(QString()).toUtf8();
        r.contentType = call.query("type").value_or(QStringLiteral("application/json")).toUtf8();
        if (const auto retry = call.query("retry_after"))
            r.withHeader("Retry-After", retry->toStdString());
        return r;
    }, Auth::none);

    // debug/slow?ms=<wait>
    api.get(QStringLiteral("debug/slow"), [a](const Call &call) {
        if (!enabled(*a))
            return Reply::error(404, QStringLiteral("Not found."));
        // Without "ms" the wait is 0, and toInt() also gives 0 for text that is not a number.
        a->pause(call.query("ms").value_or(QStringLiteral("0")).toInt());
        return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
    }, Auth::none);
}

} // namespace standin
