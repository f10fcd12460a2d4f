// Requests, calls and replies of the stand-in: what a handler reads of a request (its path, query
// items, headers, JSON body and multipart form parts) and the answers it builds.
#include "core/Api.h"

#include <QJsonDocument>

namespace standin {

namespace {

// Pluses turn into spaces before the percent escapes are decoded, so an escaped plus survives:
// "a+b%2Bc" gives "a b+c".
QString decodeComponent(QByteArray text)
{
    text.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

void appendItems(QList<std::pair<QString, QString>> &out, const QByteArray &text)
{
    if (text.isEmpty())
        return;
    // Splitting comes before decoding, so an escaped "&" or "=" stays inside its name or value.
    // Empty items are skipped, and only the first "=" separates: "a=b=c&&d" gives a with "b=c",
    // then d with a null string.
    for (const QByteArray &item : text.split('&')) {
        if (item.isEmpty())
            continue;
        const qsizetype eq = item.indexOf('=');
        if (eq < 0)
            out.append({decodeComponent(item), QString()});
        else
            out.append({decodeComponent(item.left(eq)), decodeComponent(item.mid(eq + 1))});
    }
}

bool isFormBody(const Request &r)
{
    // A prefix test, so that a parameter such as "; charset=utf-8" after the media type still
    // matches.
    return r.header("content-type").trimmed().toLower().startsWith("application/x-www-form-urlencoded");
}

// A parameter of a header value such as `form-data; name="a"; filename="b.txt"`.
QString headerParameter(const QByteArray &value, const QByteArray &name)
{
    // Walks from semicolon to semicolon; whatever stands before the first one (the media type or
    // "form-data") is never matched. Keys are lowercased before the comparison, so the name must
    // be passed in lower case. The first match wins, and no match gives a null string.
    qsizetype i = 0;
    while (i < value.size()) {
        const qsizetype semi = value.indexOf(';', i);
        if (semi < 0)
            break;
        i = semi + 1;
        while (i < value.size() && value[i] == ' ')
            ++i;
        const qsizetype eq = value.indexOf('=', i);
        if (eq < 0)
            break;
        const QByteArray key = value.mid(i, eq - i).trimmed().toLower();
        qsizetype j = eq + 1;
        QByteArray v;
        if (j < value.size() && value[j] == '"') {
            ++j;
            while (j < value.size() && value[j] != '"') {
                // A backslash is dropped and the character after it taken literally, so an escaped
                // quote does not end the value.
                if (value[j] == '\\' && j + 1 < value.size())
                    ++j;
                v += value[j++];
            }
            ++j;
        } else {
            while (j < value.size() && value[j] != ';')
                v += value[j++];
            v = v.trimmed();
        }
        if (key == name)
            return QString::fromUtf8(v);
        // Here j is past the closing quote or on the next semicolon. Going on from there keeps a
        // semicolon inside quotes from being read as a separator.
        i = j;
    }
    return {};
}

} // namespace

QByteArray Request::path() const
{
    // The first "?" divides the target: "/a?b?c" has the path "/a" and the raw query "b?c".
    // Neither half is percent-decoded here.
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? target : target.left(mark);
}

QByteArray Request::rawQuery() const
{
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

QByteArray Request::header(const QByteArray &lowerName) const
{
    // The comparison is exact and the first match is returned, so a repeated header yields its
    // earliest value. An absent header and an empty one both look empty to the caller.
    for (const auto &[k, v] : headers)
        if (k == lowerName)
            return v;
    return {};
}

QList<std::pair<QString, QString>> Call::queryItems() const
{
    QList<std::pair<QString, QString>> items;
    // Items of the target come before those of a form body, so query() prefers the target's value
    // when both carry the same name.
    appendItems(items, request->rawQuery());
    if (isFormBody(*request))
        appendItems(items, request->body);
    return items;
}

std::optional<QString> Call::query(const char *name) const
{
    const QString key = QString::fromUtf8(name);
    // The items are parsed anew on each call. An absent name gives nullopt, while a name present
    // without a value gives an empty string.
    for (const auto &[k, v] : queryItems())
        if (k == key)
            return v;
    return std::nullopt;
}

QString Call::header(const char *name) const
{
    return QString::fromUtf8(request->header(QByteArray(name).toLower()));
}

QByteArray Call::rawBody() const
{
    return request->body;
}

QByteArray Call::method() const
{
    return request->method;
}

QJsonObject Call::body() const
{
    // Malformed JSON, an empty body and a top-level array all come back as an empty object;
    // hasJsonBody() tells whether the body parsed at all.
    const QJsonDocument doc = QJsonDocument::fromJson(rawBody());
    return doc.isObject() ? doc.object() : QJsonObject();
}

bool Call::hasJsonBody() const
{
    QJsonParseError err{};
    QJsonDocument::fromJson(rawBody(), &err);
    // An array counts too: for "[1]" this is true although body() returns an empty object.
    return !request->body.isEmpty() && err.error == QJsonParseError::NoError;
}

namespace {
// A header line of a multipart part: any control character but the tab is refused, so that a
// value can never end a line early (a lone CR) or carry bytes a later answer would repeat.
bool formHeaderLineIsClean(const QByteArray &line)
{
    // The cast matters where char is signed: bytes of UTF-8 text from 0x80 up would otherwise be
    // negative and be refused as below 0x20.
    for (const char c : line)
        if ((quint8(c) < 0x20 && c != '\t') || quint8(c) == 0x7f)
            return false;
    return true;
}
} // namespace

// Cuts the body at its boundary delimiters and reads two headers of each part. A body of another
// type, or without a boundary, gives an empty list with wellFormed still true; only a control
// character in a part's header lines sets it to false.
QList<FormPart> Call::formParts(bool *wellFormed) const
{
    if (wellFormed)
        *wellFormed = true;
    QList<FormPart> parts;
    const QByteArray type = request->header("content-type");
    if (!type.trimmed().toLower().startsWith("multipart/form-data"))
        return parts;
    // Read from the header as it was sent, not from the lowercased copy, because a boundary is
    // case-sensitive.
    const QByteArray boundary = headerParameter(type, "boundary").toUtf8();
    if (boundary.isEmpty())
        return parts;
    const QByteArray delimiter = "--" + boundary;
    const QByteArray &b = request->body;
    qsizetype pos = b.indexOf(delimiter);
    // Each turn starts on a delimiter. Two dashes right after it mark the closing one; a part cut
    // short before its next delimiter is left out, while the parts before it are kept.
    while (pos >= 0) {
        pos += delimiter.size();
        if (b.mid(pos, 2) == "--")
            break;
        if (b.mid(pos, 2) == "\r\n")
            pos += 2;
        const qsizetype headersEnd = b.indexOf("\r\n\r\n", pos);
        if (headersEnd < 0)
            break;
        // The CRLF ahead of a delimiter belongs to the delimiter, not to the content, so it is
        // searched for together with it.
        const qsizetype next = b.indexOf(QByteArray("\r\n" + delimiter), headersEnd + 4);
        if (next < 0)
            break;
        FormPart part;
        // Header lines end with CRLF; a CR or LF anywhere else is a control character in a line.
        const QByteArray block = b.mid(pos, headersEnd - pos);
        QList<QByteArray> lines;
        for (qsizetype from = 0;;) {
            const qsizetype end = block.indexOf("\r\n", from);
            // The last line has no CRLF after it, since the search for the blank line cut it off;
            // a length of -1 takes the rest.
            lines.append(block.mid(from, end < 0 ? -1 : end - from));
            if (end < 0)
                break;
            from = end + 2;
        }
        for (const QByteArray &text : lines) {
            if (!formHeaderLineIsClean(text)) {
                if (wellFormed)
                    *wellFormed = false;
                // One bad line discards the parts already read as well, so the caller never gets
                // half a form.
                return {};
            }
            const qsizetype colon = text.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = text.left(colon).trimmed().toLower();
            const QByteArray value = text.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = headerParameter(value, "name");
                part.filename = headerParameter(value, "filename");
            } else if (name == "content-type") {
                part.contentType = QString::fromUtf8(value);
            }
        }
        // With headersEnd at 50 and next at 60, the content starts at 54 and is 60 - 50 - 4 = 6
        // bytes long.
        part.content = b.mid(headersEnd + 4, next - headersEnd - 4);
        parts.append(part);
        // Skips the CRLF so that pos is on the dashes of the delimiter, as the loop expects.
        pos = next + 2;
    }
    return parts;
}

Reply Reply::json(const QJsonValue &value, int status)
{
    Reply r;
    r.status = status;
    if (value.isObject())
        r.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        r.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else {
        // A bare value: wrap in an array and cut the brackets off.
        QByteArray a = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // For the number 5 the array text is "[5]", 3 bytes, and the middle 1 byte is kept.
        r.body = a.mid(1, a.size() - 2);
    }
    return r;
}

Reply Reply::noContent()
{
    Reply r;
    r.status = 204;
    r.contentType.clear();
    return r;
}

Reply Reply::error(int status, const QString &message)
{
    // An empty message leaves the object without fields, so the body is "{}" rather than empty.
    QJsonObject o;
    if (!message.isEmpty())
        o.insert(QStringLiteral("message"), message);
    return json(o, status);
}

Reply Reply::validation(const QJsonObject &errors, const QString &message)
{
    // Every refusal carries its summary: the one given, else the first field's first message.
    QString summary = message;
    // A field whose message is empty is passed over and the search goes on; if none has text, the
    // general sentence below is used.
    for (auto it = errors.constBegin(); summary.isEmpty() && it != errors.constEnd(); ++it)
        summary = it.value().isArray() ? it.value().toArray().first().toString() : it.value().toString();
    QJsonObject o{{QStringLiteral("errors"), errors}};
    o.insert(QStringLiteral("message"), summary.isEmpty() ? QStringLiteral("The given data was invalid.") : summary);
    return json(o, 422);
}

Reply Reply::fieldErrorsOnly(const QJsonObject &errors)
{
    return json(QJsonObject{{QStringLiteral("errors"), errors}}, 422);
}

Reply Reply::afterUnlock(std::function<Reply()> work)
{
    Reply r;
    // The work is only stored here, not run; the other fields keep their defaults.
    r.unlockedWork = std::move(work);
    return r;
}

Reply Reply::html(const QByteArray &page, int status)
{
    Reply r;
    r.status = status;
    r.body = page;
    r.contentType = "text/html; charset=utf-8";
    return r;
}

Reply Reply::redirect(const QString &location)
{
    Reply r;
    r.status = 302;
    r.contentType = "text/plain";
    r.headers.emplace_back("Location", location.toStdString());
    return r;
}

// Appends the text with its surrounding quotes. Stretches that need no escape are copied in one
// go, from being the start of the stretch not yet written. Bytes from 0x80 up pass through
// unchanged, so the input must already be valid UTF-8.
void appendJsonString(QByteArray &out, QByteArrayView utf8)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.append('"');
    qsizetype from = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto ch = static_cast<unsigned char>(utf8[i]);
        if (ch >= 0x20 && ch != '"' && ch != '\\')
            continue;
        out.append(utf8.sliced(from, i - from));
        from = i + 1;
        switch (ch) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        default: {
            const char escaped[] = {'\\', 'u', '0', '0', kHex[ch >> 4], kHex[ch & 0xf]};
            out.append(escaped, sizeof escaped);
        }
        }
    }
    // Writes what follows the last escaped byte, or the whole text when nothing was escaped.
    out.append(utf8.sliced(from));
    out.append('"');
}

} // namespace standin
