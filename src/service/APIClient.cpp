#include "service/APIClient.h"
#include "service/SharedClientForTesting.h"

#include "service/CredentialRequests.h"

#include "BuildInfo.h"

#include <QTimer>
#include <QPointer>
#include <QStringDecoder>

#include <QCoro/QCoroNetworkReply>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

bool isAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Characters a URL path allows unencoded.
bool pathAllowed(char c)
{
    return isAlnum(c) || QByteArrayView("!$&'()*+,-./:;=@_~").contains(c);
}

// Characters RFC 3986 allows in a query: unreserved, sub-delimiters, ":", "@", "/", "?".
bool queryAllowed(char c)
{
    return isAlnum(c) || QByteArrayView("-._~!$&'()*+,;=:@/?").contains(c);
}

QByteArray percentEncode(const QByteArray &utf8, bool (*allowed)(char))
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(utf8.size() + 8);
    for (char c : utf8) {
        if (allowed(c)) {
            out += c;
        } else {
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

bool queryNameChar(char c) { return queryAllowed(c) && c != '&' && c != '='; }
bool queryValueChar(char c) { return queryAllowed(c) && c != '&'; }

// "<base>/<path>", the path encoded as a URL path component.
QByteArray appendPath(QByteArray base, const QString &path)
{
    while (base.endsWith('/'))
        base.chop(1);
    QString p = path;
    while (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    return base + '/' + percentEncode(p.toUtf8(), pathAllowed);
}

// True when the text is a query that is already encoded: only query characters or "%", and
// its escapes are well formed and decode to UTF-8.
bool isEncodedQuery(const QByteArray &q)
{
    QByteArray decoded;
    for (qsizetype i = 0; i < q.size(); ++i) {
        const char c = q[i];
        if (c == '%') {
            if (i + 2 >= q.size() || !isxdigit(static_cast<unsigned char>(q[i + 1])) || !isxdigit(static_cast<unsigned char>(q[i + 2])))
                return false;
            decoded += QByteArray::fromHex(q.mid(i + 1, 2));
            i += 2;
        } else if (static_cast<unsigned char>(c) >= 0x80 || !queryAllowed(c)) {
            return false;
        } else {
            decoded += c;
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(decoded);
    return !utf8.hasError();
}

constexpr const char *kTimedOut = "quenmoorTimedOut";

// Aborts the reply when no byte moved for `timeoutMs`, marking it as timed out.
void watchTransfer(QNetworkReply *reply, int timeoutMs)
{
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(timeoutMs);
    QObject::connect(timer, &QTimer::timeout, reply, [reply] {
        reply->setProperty(kTimedOut, true);
        reply->abort();
    });
    const auto restart = [timer](qint64, qint64) { timer->start(); };
    QObject::connect(reply, &QNetworkReply::downloadProgress, timer, restart);
    QObject::connect(reply, &QNetworkReply::uploadProgress, timer, restart);
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start();
}

struct DeleteLater {
    void operator()(QObject *o) const { o->deleteLater(); }
};

} // namespace

QByteArray httpMethodText(HTTPMethod method)
{
    switch (method) {
    case HTTPMethod::get: return "GET";
    case HTTPMethod::post: return "POST";
    case HTTPMethod::put: return "PUT";
    case HTTPMethod::patch: return "PATCH";
    case HTTPMethod::delete_: return "DELETE";
    }
    return "GET";
}

// ---- multipart ------------------------------------------------------------------------------

QString MultipartForm::escapeName(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('"'), QStringLiteral("%22"));
    out.replace(QLatin1Char('\r'), QStringLiteral("%0D"));
    out.replace(QLatin1Char('\n'), QStringLiteral("%0A"));
    return out;
}

QByteArray MultipartForm::encoded() const
{
    const QByteArray crlf = "\r\n";
    const QByteArray dash = "--" + boundary.toUtf8();
    // The files' bytes are most of the body: room for them and their part headers is taken once,
    // so a large attachment is copied once rather than moved at each growth of the buffer.
    qsizetype size = 0;
    for (const File &file : files)
        size += file.data.size() + file.filename.size() * 3 + file.field.size() * 3 + file.mimeType.size() + dash.size() + 128;
    QByteArray body;
    body.reserve(size + 1024);
    for (const auto &[name, value] : fields) {
        body += dash + crlf;
        body += "Content-Disposition: form-data; name=\"" + escapeName(name).toUtf8() + "\"" + crlf + crlf;
        body += value.toUtf8();
        body += crlf;
    }
    for (const File &file : files) {
        body += dash + crlf;
        body += "Content-Disposition: form-data; name=\"" + escapeName(file.field).toUtf8() + "\"; filename=\""
                + escapeName(file.filename).toUtf8() + "\"" + crlf;
        body += "Content-Type: " + file.mimeType.toUtf8() + crlf + crlf;
        body += file.data;
        body += crlf;
    }
    body += dash + "--" + crlf;
    return body;
}

// ---- client -------------------------------------------------------------------------------

APIClient::APIClient(QString siteAddress, Keychain *keychain, QObject *parent)
    : QObject(parent), m_siteAddress(std::move(siteAddress)), m_keychain(keychain), m_network(new QNetworkAccessManager(this))
{
}

APIClient::~APIClient() = default;

namespace {
QString &sharedSiteAddressForTesting()
{
    static QString address;
    return address;
}
} // namespace

void setSharedClientSiteAddressForTesting(QString siteAddress)
{
    sharedSiteAddressForTesting() = std::move(siteAddress);
}

APIClient &APIClient::shared()
{
    static APIClient *client = new APIClient(sharedSiteAddressForTesting().isEmpty() ? QString::fromLatin1(buildinfo::siteAddress)
                                                                                      : sharedSiteAddressForTesting(),
                                             &Keychain::system());
    return *client;
}

QUrl APIClient::apiBaseURL() const
{
    return QUrl::fromEncoded(m_siteAddress.toUtf8() + "/api/v1", QUrl::StrictMode);
}

bool APIClient::queryNameLess(const QString &a, const QString &b)
{
    const qsizetype na = a.size(), nb = b.size();
    qsizetype i = 0, j = 0;
    auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    while (i < na && j < nb) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype ei = i, ej = j;
            while (ei < na && isDigit(a[ei]))
                ++ei;
            while (ej < nb && isDigit(b[ej]))
                ++ej;
            // Compare the runs by value: skip leading zeros, then the longer run is larger.
            qsizetype si = i, sj = j;
            while (si < ei - 1 && a[si] == u'0')
                ++si;
            while (sj < ej - 1 && b[sj] == u'0')
                ++sj;
            const qsizetype li = ei - si, lj = ej - sj;
            if (li != lj)
                return li < lj;
            for (qsizetype k = 0; k < li; ++k) {
                if (a[si + k] != b[sj + k])
                    return a[si + k] < b[sj + k];
            }
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return a[i].unicode() < b[j].unicode();
        ++i;
        ++j;
    }
    if ((na - i) != (nb - j))
        return (na - i) < (nb - j);
    return a < b;  // equal by value (page02, page2): a fixed order all the same
}

QByteArray APIClient::queryText(const QueryMap &query)
{
    QList<std::pair<QString, QString>> items;
    for (auto it = query.constBegin(); it != query.constEnd(); ++it) {
        if (it.value())
            items.append({it.key(), *it.value()});
    }
    std::stable_sort(items.begin(), items.end(), [](const auto &x, const auto &y) { return queryNameLess(x.first, y.first); });
    QByteArray text;
    for (const auto &[name, value] : items) {
        if (!text.isEmpty())
            text += '&';
        text += percentEncode(name.toUtf8(), queryNameChar);
        text += '=';
        text += percentEncode(value.toUtf8(), queryValueChar);
    }
    // A plus is never sent as a literal "+" (servers read it as a space).
    text.replace("+", "%2B");
    return text;
}

QUrl APIClient::requestURL(const QString &path, const QueryMap &query) const
{
    QByteArray text = appendPath(m_siteAddress.toUtf8() + "/api/v1", path);
    if (!query.isEmpty()) {
        const QByteArray q = queryText(query);
        if (!q.isEmpty())
            text += '?' + q;
    }
    const QUrl url = QUrl::fromEncoded(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw APIError::server(0, QStringLiteral("Bad URL"));
    return url;
}

QUrl APIClient::websiteURL(const QString &path) const
{
    const qsizetype mark = path.indexOf(QLatin1Char('?'));
    const QString page = mark < 0 ? path : path.left(mark);
    const QString query = mark < 0 ? QString() : path.mid(mark + 1);
    const QByteArray base = appendPath(m_siteAddress.toUtf8(), page);
    const QUrl pageURL = QUrl::fromEncoded(base, QUrl::StrictMode);
    if (query.isEmpty())
        return pageURL;
    const QByteArray raw = query.toUtf8();
    // A query that is already encoded is kept as it is; plain text is encoded ("%" included).
    // A "+" stays a "+" here.
    const QByteArray encoded = isEncodedQuery(raw) ? raw : percentEncode(raw, queryAllowed);
    const QUrl url = QUrl::fromEncoded(base + '?' + encoded, QUrl::StrictMode);
    if (!url.isValid())
        return pageURL;
    return url;
}

QNetworkRequest APIClient::baseRequest(const QUrl &url) const
{
    // Redirects are followed only within the site's own origin: the session token must never
    // travel to another host, port or scheme.
    QNetworkRequest request = credentials::request(url, m_timeoutMs);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("X-Client-Platforms", "ios,android,mac");
    return request;
}

PreparedRequest APIClient::multipartRequest(const QString &path, HTTPMethod method, const MultipartForm &form) const
{
    return multipartRequest(path, method, form.boundary, form.encoded());
}

PreparedRequest APIClient::multipartRequest(const QString &path, HTTPMethod method, const QString &boundary, QByteArray encoded) const
{
    PreparedRequest prepared{baseRequest(requestURL(path)), httpMethodText(method), std::move(encoded)};
    prepared.request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary.toUtf8());
    return prepared;
}

PreparedRequest APIClient::prepare(const QString &path, HTTPMethod method, const QueryMap &query, std::optional<QByteArray> body) const
{
    PreparedRequest prepared{baseRequest(requestURL(path, query)), httpMethodText(method), std::move(body)};
    if (prepared.body)
        prepared.request.setRawHeader("Content-Type", "application/json");
    return prepared;
}

QCoro::Task<QByteArray> APIClient::request(QString path, HTTPMethod method, QueryMap query, std::optional<QByteArray> body)
{
    PreparedRequest prepared = prepare(path, method, query, std::move(body));
    // Tasks are made before they are awaited: this compiler can destroy the temporaries of a
    // co_await expression (by-value arguments included) twice.
    QCoro::Task<QByteArray> sending = send(std::move(prepared));
    QByteArray answer = co_await std::move(sending);
    co_return answer;
}

QCoro::Task<QByteArray> APIClient::send(PreparedRequest prepared)
{
    QNetworkRequest request = prepared.request;
    // The transfer timeout is kept by a timer of our own so that a request it stops can be told
    // apart from one that was cancelled.
    const int timeoutMs = request.transferTimeout() > 0 ? request.transferTimeout() : m_timeoutMs;
    request.setTransferTimeout(0);
    credentials::keepToOrigin(request);
    // The token is read at every send and never kept in memory. The read doesn't block the
    // thread; one that fails is not "no token": the request fails and the session stays.
    QPointer<APIClient> self(this);
    if (prepared.token) {
        request.setRawHeader("Authorization", "Bearer " + prepared.token->toUtf8());
    } else {
        QCoro::Task<KeychainRead> reading = m_keychain->readWithin(QString::fromLatin1(Keychain::apiTokenAccount), m_keychainTimeoutMs);
        const KeychainRead token = co_await std::move(reading);
        if (!self || (prepared.cancellable && !prepared.cancelWith))
            throw APIError::transport(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
        if (token.isFailed())
            throw APIError::keychainUnavailable();
        if (token.isFound())
            request.setRawHeader("Authorization", "Bearer " + token.value.toUtf8());
    }

    // Without a body nothing is sent; methods that usually carry one still state a zero length,
    // which strict servers require.
    const bool statesLength = prepared.method == "POST" || prepared.method == "PUT" || prepared.method == "PATCH";
    QNetworkReply *reply = prepared.body ? m_network->sendCustomRequest(request, prepared.method, *prepared.body)
                           : statesLength ? m_network->sendCustomRequest(request, prepared.method, QByteArray())
                                          : m_network->sendCustomRequest(request, prepared.method);
    QPointer<QNetworkReply> guard(reply);
    watchTransfer(reply, timeoutMs);
    if (prepared.cancellable)
        connect(prepared.cancelWith.data(), &QObject::destroyed, reply, &QNetworkReply::abort);

    co_await reply;

    if (!guard)
        throw APIError::transport(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
    std::unique_ptr<QNetworkReply, DeleteLater> owner(reply);
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);

    // A redirect that would take the token elsewhere was refused: said in our words, not the
    // HTTP stack's.
    if (const std::optional<QString> refused = credentials::refusedRedirectText(*reply, QStringLiteral("The server")))
        throw APIError::transport(error, *refused);
    // Connection-level failures (codes below the HTTP content errors) never carry a usable answer.
    const bool connectionLevel = error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
    if (connectionLevel || (error != QNetworkReply::NoError && !statusAttribute.isValid())) {
        // The transfer timeout aborts the request; a request stopped by anyone else is cancelled.
        const bool timedOut = error == QNetworkReply::OperationCanceledError && reply->property(kTimedOut).toBool();
        throw networkError(error, reply->errorString(), timedOut);
    }
    if (!statusAttribute.isValid())
        throw APIError::server(0);

    const QByteArray body = reply->readAll();
    mapStatus(statusAttribute.toInt(), body, reply->rawHeader("Retry-After"));
    co_return body;
}

APIError APIClient::networkError(QNetworkReply::NetworkError error, const QString &description, bool timedOut)
{
    if (timedOut)
        return APIError::offline();
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:         // can't connect to host
    case QNetworkReply::RemoteHostClosedError:          // connection lost
    case QNetworkReply::HostNotFoundError:              // host or name not found
    case QNetworkReply::TimeoutError:                   // timed out
    case QNetworkReply::TemporaryNetworkFailureError:   // not connected
    case QNetworkReply::NetworkSessionFailedError:      // not connected
    case QNetworkReply::BackgroundRequestNotAllowedError:  // data use not allowed
    // Qt reports "host unreachable" and "network unreachable" from the socket as this code.
    case QNetworkReply::UnknownNetworkError:
    // The proxy in the way can't be reached: as offline as the host itself.
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return APIError::offline();
    default:
        return APIError::transport(error, description);
    }
}

std::optional<qint64> APIClient::parseRetryAfter(const QByteArray &header)
{
    if (header.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (header[0] == '+' || header[0] == '-') {
        negative = header[0] == '-';
        i = 1;
    }
    if (i == header.size())
        return std::nullopt;
    // Accumulate negatively so that the smallest 64-bit value still fits.
    qint64 value = 0;
    for (; i < header.size(); ++i) {
        const char c = header[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        value = -value;
    }
    return value;
}

void APIClient::mapStatus(int status, const QByteArray &body, const QByteArray &retryAfterHeader)
{
    if (status >= 200 && status <= 299)
        return;
    ErrorBody errorBody;
    if (!body.isEmpty()) {
        try {
            errorBody = json::decode<ErrorBody>(body, json::Keys::wire);
        } catch (const json::DecodeError &) {
            errorBody = {};
        }
    }
    switch (status) {
    case 401:
        throw APIError::unauthorized();
    case 404:
        throw APIError::notFound(errorBody.message);
    case 422:
        throw APIError::validation(errorBody.errors.value_or(QMap<QString, QStringList>{}), errorBody.message);
    case 429:
        throw APIError::rateLimited(parseRetryAfter(retryAfterHeader));
    default:
        throw APIError::server(status, errorBody.message);
    }
}

#include "moc_APIClient.cpp"
