/*
 * Reads an account's apps, versions, listings and territories from the App Store Connect API and
 * turns refusals into ASCError values that carry a message for the user. Each read builds an
 * address, and sendRaw adds a bearer token, awaits the reply and returns its body or throws. The
 * token is signed locally from the .p8 key and shared through one mutex-guarded, process-wide
 * cache. Paged reads follow the next links through nextAddress, which keeps them on the client's
 * origin. Some listing reads catch failures and report them in their result, so one failed part
 * does not lose the rest. A replacement endpoint has to be set before a client is constructed,
 * because the client copies the base address then.
 */
#include "appstoreconnect/ASCClient.h"

#include "BuildInfo.h"
#include "platform/Clock.h"
#include "service/APIClient.h"
#include "service/CredentialRequests.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <QCoro/QCoroNetworkReply>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>

// ---- signed tokens -------------------------------------------------------------------------

namespace {

// The key id is stored beside the token so that removeCachedTokens can match on it alone; the map
// key also contains the issuer and a hash of the key text.
struct CachedToken {
    QString keyId;
    QString token;
    qint64 expiry = 0;  // Unix seconds
};

// The lock covers both the entries and the clock. It is not recursive, so a clock installed here
// must not call back into the cache functions.
struct TokenCache {
    std::mutex lock;
    QHash<QByteArray, CachedToken> entries;
    std::function<qint64()> now = [] { return platform::nowSecs(); };
};

TokenCache &tokenCache()
{
    static TokenCache cache;
    return cache;
}

// Hashing the PEM text into the key means that a different private key under the same issuer and
// key id gets its own entry, and a token signed with the old key is not reused. The private key
// itself is not kept in the map.
QByteArray cacheKey(const AdminKeyCredentials &c)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(c.privateKeyPEM.toUtf8());
    return c.issuerId.toUtf8() + '\n' + c.keyId.toUtf8() + '\n' + h.result().toHex();
}

// JWT parts use the URL-safe alphabet without the trailing "=" padding, so ordinary Base64 would
// not do here.
QByteArray base64url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

struct PKeyFree {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
using PKey = std::unique_ptr<EVP_PKEY, PKeyFree>;

// Reads the PKCS #8 PEM text of a .p8 file as a P-256 private key; nothing for anything else.
PKey readP256Key(const QString &pem)
{
    // BIO_new_mem_buf reads this memory in place without copying it, so the bytes are declared
    // before the BIO and outlive it.
    const QByteArray bytes = pem.toUtf8();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size())), BIO_free);
    if (!bio)
        return {};
    PKCS8_PRIV_KEY_INFO *info = PEM_read_bio_PKCS8_PRIV_KEY_INFO(bio.get(), nullptr, nullptr, nullptr);
    if (!info)
        return {};
    // The conversion does not take ownership of info, which is therefore freed by hand whether or
    // not a key came out.
    PKey key(EVP_PKCS82PKEY(info));
    PKCS8_PRIV_KEY_INFO_free(info);
    if (!key || !EVP_PKEY_is_a(key.get(), "EC"))
        return {};
    // An EC key may lie on another curve, such as P-384, which ES256 cannot use. OpenSSL's name
    // for P-256 is prime256v1.
    char group[64] = {};
    size_t len = 0;
    if (!EVP_PKEY_get_utf8_string_param(key.get(), "group", group, sizeof group, &len))
        return {};
    if (QByteArray(group) != "prime256v1")
        return {};
    return key;
}

// ECDSA P-256 / SHA-256 over the input: the raw 64-byte r‖s.
std::optional<QByteArray> signRaw(EVP_PKEY *key, const QByteArray &input)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) != 1)
        return std::nullopt;
    // The first call, without a buffer, only gives an upper bound for the DER signature. The
    // second call writes the signature and sets derLen to its true length, which can be shorter,
    // so the parse below uses derLen and not der.size().
    size_t derLen = 0;
    const auto *in = reinterpret_cast<const unsigned char *>(input.constData());
    if (EVP_DigestSign(ctx.get(), nullptr, &derLen, in, size_t(input.size())) != 1)
        return std::nullopt;
    QByteArray der(qsizetype(derLen), Qt::Uninitialized);
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(der.data()), &derLen, in, size_t(input.size())) != 1)
        return std::nullopt;
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> sig(d2i_ECDSA_SIG(nullptr, &p, long(derLen)), ECDSA_SIG_free);
    if (!sig)
        return std::nullopt;
    // JWT wants r and s as two fixed 32-byte big-endian numbers instead of DER. BN_bn2binpad fills
    // up with zeros on the left: an r that needs only 31 bytes is written as one zero byte and
    // then those 31, so s still starts at offset 32.
    QByteArray raw(64, '\0');
    auto *out = reinterpret_cast<unsigned char *>(raw.data());
    if (BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), out, 32) != 32 || BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), out + 32, 32) != 32)
        return std::nullopt;
    return raw;
}

} // namespace

// Returns a cached token while it has more than 60 seconds left, otherwise signs and stores a new
// one. With a lifetime of 1200, a token made at second 1000 expires at 2200 and is reused up to
// second 2139. With fresh set the lookup is skipped, but the new token still replaces the cached
// one. Throws ASCError::invalidKey when the key cannot be read or signing fails.
QString AdminKeyCredentials::signedToken(int lifetimeSeconds, bool fresh) const
{
    TokenCache &cache = tokenCache();
    const QByteArray key = cacheKey(*this);
    qint64 now = 0;
    {
        // The lock is held for the lookup and again for the insert, but not while signing. Two
        // threads that miss together may both sign; each gets a valid token and the later insert
        // stays in the cache.
        std::lock_guard guard(cache.lock);
        now = cache.now();
        if (!fresh) {
            const auto it = cache.entries.constFind(key);
            if (it != cache.entries.constEnd() && it->expiry > now + 60)
                return it->token;
        }
    }
    const qint64 iat = now;
    const qint64 exp = iat + lifetimeSeconds;
    // Compact JSON with the members in name order.
    const QByteArray header = "{\"alg\":\"ES256\",\"kid\":" + json::serialize(QJsonValue(keyId)) + ",\"typ\":\"JWT\"}";
    // The ids pass through json::serialize so that quotes or backslashes in them are escaped,
    // while the times are written as bare numbers, as JWT requires.
    const QByteArray claims = "{\"aud\":\"appstoreconnect-v1\",\"exp\":" + QByteArray::number(exp) + ",\"iat\":" + QByteArray::number(iat)
                              + ",\"iss\":" + json::serialize(QJsonValue(issuerId)) + "}";
    // The signature covers the encoded text and not the JSON, so exactly these bytes must also
    // form the front of the token.
    const QByteArray signingInput = base64url(header) + '.' + base64url(claims);

    const PKey pkey = readP256Key(privateKeyPEM);
    if (!pkey)
        throw ASCError::invalidKey();
    const std::optional<QByteArray> signature = signRaw(pkey.get(), signingInput);
    if (!signature)
        throw ASCError::invalidKey();
    const QString token = QString::fromLatin1(signingInput + '.' + base64url(*signature));

    std::lock_guard guard(cache.lock);
    cache.entries.insert(key, CachedToken{keyId, token, exp});
    return token;
}

// Drops the tokens of this key id under every issuer and every key text. The id is only one part
// of the map key, so all entries are scanned.
void AdminKeyCredentials::removeCachedTokens(const QString &keyId)
{
    TokenCache &cache = tokenCache();
    std::lock_guard guard(cache.lock);
    cache.entries.removeIf([&](const auto &it) { return it.value().keyId == keyId; });
}

void AdminKeyCredentials::clearTokenCacheForTesting()
{
    TokenCache &cache = tokenCache();
    std::lock_guard guard(cache.lock);
    cache.entries.clear();
}

// Expired tokens count too: passing the expiry time does not remove an entry, it only stops the
// entry from being reused.
int AdminKeyCredentials::cachedTokenCountForTesting()
{
    TokenCache &cache = tokenCache();
    std::lock_guard guard(cache.lock);
    return int(cache.entries.size());
}

// An empty function puts the platform clock back. Cached tokens stay, and their expiry is then
// judged by the new clock.
void AdminKeyCredentials::setClockForTesting(std::function<qint64()> nowSeconds)
{
    TokenCache &cache = tokenCache();
    std::lock_guard guard(cache.lock);
    cache.now = nowSeconds ? std::move(nowSeconds) : std::function<qint64()>([] { return platform::nowSecs(); });
}

// ---- errors --------------------------------------------------------------------------------

namespace {

// Apple's reason as one line of plain text, cut to a sensible length.
QString cleanReason(const QString &text)
{
    QString line = text.simplified();
    if (line.size() > ASCError::maxReasonLength) {
        // One place is left for the ellipsis, so the result stays within maxReasonLength. If the
        // cut falls inside a surrogate pair, the orphaned first half is dropped as well, since it
        // would not be valid text.
        line.truncate(ASCError::maxReasonLength - 1);
        if (line.back().isHighSurrogate())
            line.chop(1);
        line = line.trimmed() + QChar(0x2026);
    }
    return line;
}

// 403 codes that are about the key itself: its role, or a token Apple does not accept.
bool concernsTheKey(const std::optional<QString> &code, const QString &reason)
{
    // Without a code there is nothing to tell the cases apart, so the key is taken to be the
    // cause.
    if (!code || code->isEmpty())
        return true;
    if (code->startsWith(QLatin1String("NOT_AUTHORIZED")))
        return true;
    if (*code == QLatin1String("FORBIDDEN_ERROR"))
        return true;
    // A longer FORBIDDEN_ERROR code counts against the key only if the code names a role or the
    // reason mentions a role or the API key. A code ending in
    // REQUIRED_AGREEMENTS_MISSING_OR_EXPIRED, with a reason that mentions neither, returns false
    // and so ends up as forbidden.
    if (code->startsWith(QLatin1String("FORBIDDEN_ERROR.")))
        return code->contains(QLatin1String("ROLE")) || reason.contains(QLatin1String("role"), Qt::CaseInsensitive) ||
               reason.contains(QLatin1String("API key"), Qt::CaseInsensitive);
    return false;
}

} // namespace

ASCError::ASCError(Kind kind, int status, std::optional<QString> code, QString detail, QString reason)
    : m_kind(kind), m_status(status), m_code(std::move(code)), m_detail(std::move(detail)), m_reason(cleanReason(reason))
{
    // The what() text is fixed here, after the members are set, because errorDescription reads the
    // kind, status, code, detail and reason.
    m_what = errorDescription().toStdString();
}

ASCError ASCError::authRejected(int status, std::optional<QString> appleCode, QString appleReason)
{
    return ASCError(Kind::authRejected, status, std::move(appleCode), {}, std::move(appleReason));
}
ASCError ASCError::apple(int status, std::optional<QString> code, QString appleReason)
{
    return ASCError(Kind::apple, status, std::move(code), {}, std::move(appleReason));
}
ASCError ASCError::forbidden(std::optional<QString> code, QString appleReason)
{
    return ASCError(Kind::forbidden, 403, std::move(code), {}, std::move(appleReason));
}
ASCError ASCError::transport(QString description) { return ASCError(Kind::transport, 0, std::nullopt, std::move(description)); }
ASCError ASCError::rateLimited() { return ASCError(Kind::rateLimited); }
ASCError ASCError::notFound(QString appleReason) { return ASCError(Kind::notFound, 0, std::nullopt, {}, std::move(appleReason)); }
ASCError ASCError::invalidKey() { return ASCError(Kind::invalidKey); }

// Sorts an HTTP failure into a kind by its status, using the first error in the body for the code
// and reason. A body without a readable error still gives a kind, only with less to say. A 403 is
// split in two: one about the key becomes authRejected like a 401, any other becomes forbidden.
ASCError ASCError::fromAnswer(int status, const QByteArray &body)
{
    const std::optional<ASCErrorEnvelope::APIError> first = ASCErrorEnvelope::firstError(body);
    const std::optional<QString> code = first ? first->code : std::nullopt;
    QString reason;
    // A missing or blank detail falls back to the title, and when that is missing too the reason
    // stays empty and is left out of the message.
    if (first)
        reason = first->detail.value_or(QString()).trimmed().isEmpty() ? first->title.value_or(QString()) : *first->detail;
    if (status == 401 || (status == 403 && concernsTheKey(code, reason)))
        return authRejected(status, code, reason);
    if (status == 403)
        return forbidden(code, reason);
    if (status == 404)
        return notFound(reason);
    if (status == 429)
        return rateLimited();
    return apple(status, code, reason);
}

// Holds only for a 403 that concernsTheKey did not claim, since the kind must be forbidden.
bool ASCError::isAgreementMissing() const
{
    return m_kind == Kind::forbidden && m_code && m_code->contains(QLatin1String("AGREEMENT"));
}

// The cases that break out of the switch get Apple's reason appended when there is one. Transport,
// rateLimited and invalidKey return at once, as their text is already complete.
QString ASCError::errorDescription() const
{
    QString message;
    switch (m_kind) {
    case Kind::authRejected:
        if (m_code)
            message = QStringLiteral("Apple rejected the Admin key (%1). Check the Issuer ID, Key ID and that it is an Admin-role key.").arg(*m_code);
        else
            message = QStringLiteral("Apple rejected the Admin key. Check the Issuer ID, Key ID and that it is an Admin-role key.");
        break;
    case Kind::apple:
        // The status fills %1 first and the code fills %2, so status 409 with code X reads "App
        // Store Connect error 409 (X)." Errors raised by the client itself, without an HTTP
        // answer, show status 0.
        message = QStringLiteral("App Store Connect error %1%2.").arg(m_status).arg(m_code ? QStringLiteral(" (%1)").arg(*m_code) : QString());
        break;
    case Kind::forbidden:
        if (isAgreementMissing())
            message = QStringLiteral("An App Store Connect agreement is missing or has expired, so Apple refuses requests with this key for now. "
                                     "The Account Holder can accept the latest agreements in App Store Connect (Business), then try again.");
        else
            message = QStringLiteral("App Store Connect refused the request%1.").arg(m_code ? QStringLiteral(" (%1)").arg(*m_code) : QString());
        break;
    case Kind::transport:
        return m_detail;
    case Kind::rateLimited:
        return QStringLiteral("App Store Connect is rate-limiting requests. Try again in a little while.");
    case Kind::notFound:
        message = QStringLiteral("App Store Connect returned not found.");
        break;
    case Kind::invalidKey:
        return QStringLiteral("That .p8 key could not be read. Make sure it is the private key file you downloaded from App Store Connect.");
    }
    if (!m_reason.isEmpty())
        message += QStringLiteral(" Apple says: ") + m_reason;
    return message;
}

// ---- endpoint ------------------------------------------------------------------------------

namespace {
std::optional<ASCEndpoint> &endpointSlot()
{
    static std::optional<ASCEndpoint> slot;
    return slot;
}
} // namespace

// The default endpoint is built on first use and borrows the network manager that is a child of
// the shared APIClient. The reference points into the slot, so its contents change when
// setASCEndpoint is called.
const ASCEndpoint &ascEndpoint()
{
    std::optional<ASCEndpoint> &slot = endpointSlot();
    if (!slot)
        slot = ASCEndpoint{APIClient::shared().findChild<QNetworkAccessManager *>(), QUrl(QString::fromUtf8(buildinfo::ascApiAddress)),
                           QUrl(QString::fromUtf8(buildinfo::ascWebAddress))};
    return *slot;
}

// Clients that already exist keep the base address they copied, but take the network manager and
// timeout from the new endpoint at their next request.
void setASCEndpoint(ASCEndpoint endpoint)
{
    endpointSlot() = std::move(endpoint);
}

// ---- client --------------------------------------------------------------------------------

ASCClient::ASCClient(AdminKeyCredentials credentials) : m_credentials(std::move(credentials)), m_base(ascEndpoint().apiBase) {}

// The path must begin with a slash, because the one at the end of the base is removed to avoid a
// double slash.
QUrl ASCClient::url(const QString &path, const ASCQuery &query) const
{
    QUrl u = m_base;
    QString basePath = u.path();
    if (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    u.setPath(basePath + path);
    if (!query.isEmpty()) {
        QByteArray text;
        for (const auto &[name, value] : query) {
            if (!text.isEmpty())
                text += '&';
            // Names and values are encoded separately before joining, so an "&" or "=" inside a
            // value cannot split the query. "fields[apps]" with "name,bundleId" becomes
            // "fields%5Bapps%5D=name%2CbundleId".
            text += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
        }
        u.setQuery(QString::fromLatin1(text), QUrl::StrictMode);
    }
    return u;
}

QNetworkRequest ASCClient::getRequest(const QUrl &address) const
{
    return credentials::request(address, ascEndpoint().timeoutMs);
}

// Sends one request and returns the body of a 2xx answer; everything else throws an ASCError. An
// absent body sends none, which differs from passing an empty one.
QCoro::Task<QByteArray> ASCClient::sendRaw(QNetworkRequest request, QByteArray method, std::optional<QByteArray> body)
{
    const QString token = m_credentials.signedToken(1200, m_freshTokens);  // throws before anything is sent
    request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    request.setRawHeader("Accept", "application/json");
    credentials::keepToOrigin(request);  // whoever built the request, the token stays with Apple
    QNetworkAccessManager *network = ascEndpoint().network;
    QNetworkReply *reply = body ? network->sendCustomRequest(request, method, *body) : network->sendCustomRequest(request, method);
    // The reply may be destroyed while the coroutine waits, for instance together with its network
    // manager. The QPointer then reads null, and the wait ends as a cancelled operation instead of
    // touching a dead object.
    QPointer<QNetworkReply> guard(reply);
    co_await reply;
    if (!guard)
        throw ASCError::transport(QStringLiteral("Operation canceled"));
    // Deletion waits for the event loop, so the reply can still be read below as long as no
    // co_await is added after this line.
    reply->deleteLater();
    // A redirect away from Apple's origin stops with its redirect status: said as what happened.
    if (const std::optional<QString> refused = credentials::refusedRedirectText(*reply, QStringLiteral("App Store Connect")))
        throw ASCError::transport(*refused);
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // The HTTP status is checked before the network error because Qt also sets an error for 4xx
    // and 5xx answers. Looking at the error first would lose Apple's code and reason from the
    // body. Without a status no HTTP answer arrived, and Qt's own error text is used.
    if (!statusAttribute.isValid()) {
        if (error != QNetworkReply::NoError)
            throw ASCError::transport(reply->errorString());
        throw ASCError::apple(0, ASCErrorEnvelope::firstCode(reply->readAll()));
    }
    const int status = statusAttribute.toInt();
    const QByteArray bytes = reply->readAll();
    if (status >= 200 && status <= 299)
        co_return bytes;
    throw ASCError::fromAnswer(status, bytes);
}

namespace {

// A next link that is a valid absolute address, taken as sent. One that leaves the client's
// origin is not followed with the token: the read stops with an error.
std::optional<QUrl> nextAddress(const std::optional<ASCNextLink> &links, const QUrl &origin)
{
    // No result means that the caller's paging loop ends.
    if (!links || !links->next)
        return std::nullopt;
    const QUrl u = QUrl::fromEncoded(links->next->toUtf8(), QUrl::StrictMode);
    if (!u.isValid() || u.isRelative() || u.host().isEmpty())
        return std::nullopt;
    if (!credentials::sameOrigin(u, origin))
        throw ASCError::transport(QStringLiteral("App Store Connect pointed the next page at another server (%1). It was not followed.")
                                      .arg(u.host()));
    return u;
}

} // namespace

// Collects the apps of all pages in the order sent. At 200 a page, 450 apps take three requests.
// An error on a later page throws, so a partial list is not returned.
QCoro::Task<QList<ASCApp>> ASCClient::listApps()
{
    QList<ASCApp> out;
    QUrl address = url(QStringLiteral("/v1/apps"), {{QStringLiteral("limit"), QStringLiteral("200")},
                                                    {QStringLiteral("fields[apps]"), QStringLiteral("name,bundleId,primaryLocale")}});
    for (;;) {
        auto request = send<ASCList<ASCAppAttrs>>(getRequest(address));
        const auto page = co_await std::move(request);
        for (const auto &row : page.data)
            out.append(ASCApp::fromRow(row));
        const auto next = nextAddress(page.links, m_base);
        if (!next)
            break;
        address = *next;
    }
    co_return out;
}

// Maps each access type to the id of its report request. Rows without an access type are skipped,
// and if a type occurs twice the later row replaces the earlier one.
QCoro::Task<QHash<QString, QString>> ASCClient::analyticsReportRequests(QString appId)
{
    auto request = get<ASCList<AnalyticsRequestAttrs>>(QStringLiteral("/v1/apps/%1/analyticsReportRequests").arg(appId));
    const auto page = co_await std::move(request);
    QHash<QString, QString> out;
    for (const auto &row : page.data)
        if (row.attributes.accessType)
            out.insert(*row.attributes.accessType, row.id);
    co_return out;
}

// The limit is appended here, so the query passed in should not contain one.
QCoro::Task<std::optional<QString>> ASCClient::firstId(QString path, int limit, ASCQuery query)
{
    query.append({QStringLiteral("limit"), QString::number(limit)});
    auto request = get<ASCList<EmptyAttrs>>(path, query);
    const auto page = co_await std::move(request);
    if (page.data.isEmpty())
        co_return std::nullopt;
    co_return page.data.first().id;
}

// Prefers the first record that is live and otherwise takes the first one sent, so an app that has
// records but no live one still gets an id. Nothing is returned only for an empty list.
QCoro::Task<std::optional<QString>> ASCClient::liveId(QString path, ASCQuery query)
{
    query.append({QStringLiteral("limit"), QString::number(recordsAsked)});
    auto request = get<ASCList<ASCStateAttrs>>(path, query);
    const auto page = co_await std::move(request);
    if (page.data.isEmpty())
        co_return std::nullopt;
    for (const auto &row : page.data)
        if (row.attributes.isLive())
            co_return row.id;
    co_return page.data.first().id;
}

// Keeps "no version" apart from "could not ask": an empty answer gives none, while any exception
// gives failed. listingVersionId relies on that difference.
QCoro::Task<VersionLookup> ASCClient::versionId(QString appId, ASCVersionPlatform platform)
{
    std::optional<QString> id;
    try {
        auto request = liveId(QStringLiteral("/v1/apps/%1/appStoreVersions").arg(appId), {{QStringLiteral("filter[platform]"), rawValue(platform)}});
        id = co_await std::move(request);
    } catch (...) {
        co_return VersionLookup::failed();
    }
    co_return id ? VersionLookup::found(*id) : VersionLookup::none();
}

// A Mac app is looked up under macOS first and under iOS only when macOS has no version. For a
// store other than these two the platform list stays empty, so the result is nothing and no
// request is sent.
QCoro::Task<std::optional<QString>> ASCClient::listingVersionId(QString appId, StorePlatform store)
{
    QList<ASCVersionPlatform> platforms;
    if (store == StorePlatform::ios)
        platforms = {ASCVersionPlatform::ios};
    else if (store == StorePlatform::mac)
        platforms = {ASCVersionPlatform::macOS, ASCVersionPlatform::ios};
    for (const ASCVersionPlatform p : platforms) {
        auto lookup = versionId(appId, p);
        const VersionLookup outcome = co_await std::move(lookup);
        if (outcome.kind == VersionLookup::Kind::found)
            co_return outcome.id;
        // A failed lookup stops the search. Going on to iOS could return an iOS version for an app
        // whose macOS version merely could not be read.
        if (outcome.kind == VersionLookup::Kind::failed)
            throw ASCError::apple(0, QStringLiteral("VERSION_LOOKUP_FAILED"));
    }
    co_return std::nullopt;
}

// Three outcomes: an empty list when there is no version, the localizations when the read
// succeeds, and nothing when it fails. readListing uses the last to mark the keyword field as
// unread.
QCoro::Task<std::optional<QList<ASCLocalization>>> ASCClient::versionLocalizations(std::optional<QString> versionId)
{
    if (!versionId)
        co_return QList<ASCLocalization>{};
    try {
        auto request = get<ASCList<ASCLocalization>>(QStringLiteral("/v1/appStoreVersions/%1/appStoreVersionLocalizations").arg(*versionId),
                                                     {{QStringLiteral("limit"), QStringLiteral("50")}});
        const auto page = co_await std::move(request);
        QList<ASCLocalization> out;
        for (const auto &row : page.data)
            out.append(row.attributes);
        co_return out;
    } catch (...) {
    }
    co_return std::nullopt;
}

// A failure gives an empty list, which the caller cannot tell from an app without localizations.
QCoro::Task<QList<ASCLocalization>> ASCClient::infoLocalizations(QString appId)
{
    QList<ASCLocalization> out;
    try {
        auto infoRequest = liveId(QStringLiteral("/v1/apps/%1/appInfos").arg(appId));
        const std::optional<QString> infoId = co_await std::move(infoRequest);
        if (infoId) {
            auto request = get<ASCList<ASCLocalization>>(QStringLiteral("/v1/appInfos/%1/appInfoLocalizations").arg(*infoId),
                                                         {{QStringLiteral("limit"), QStringLiteral("50")}});
            const auto page = co_await std::move(request);
            for (const auto &row : page.data)
                out.append(row.attributes);
        }
    } catch (...) {
        out.clear();
    }
    co_return out;
}

// Reads the version's localizations and the app info independently, so a failure in one leaves the
// other usable. An app without a version gives an empty version list with keywordFieldUnread not
// set here; a failed lookup or a failed read sets it.
QCoro::Task<ASCListingRead> ASCClient::readListing(QString appId, StorePlatform store)
{
    ASCListingRead read;
    std::optional<QString> version;
    // C++ does not allow co_await inside a catch handler, so the failure is noted in a flag and
    // the remaining reads happen after the try block.
    bool lookupFailed = false;
    try {
        auto lookup = listingVersionId(appId, store);
        version = co_await std::move(lookup);
    } catch (...) {
        lookupFailed = true;
    }
    if (lookupFailed) {
        read.keywordFieldUnread = true;
    } else {
        auto request = versionLocalizations(version);
        const std::optional<QList<ASCLocalization>> localizations = co_await std::move(request);
        if (localizations)
            read.version = *localizations;
        else
            read.keywordFieldUnread = true;
    }
    auto infoRequest = infoLocalizations(appId);
    read.info = co_await std::move(infoRequest);
    co_return read;
}

// Keeps every page until the last has arrived and then assembles them together, so the versions
// and the localizations included with them are handed over as one set.
QCoro::Task<QList<ASCListingVersion>> ASCClient::listingVersions(QString appId)
{
    QList<ASCListingVersionsPage> pages;
    QUrl address = url(QStringLiteral("/v1/apps/%1/appStoreVersions").arg(appId),
                       {{QStringLiteral("limit"), QStringLiteral("200")},
                        {QStringLiteral("fields[appStoreVersions]"), QStringLiteral("versionString,appStoreState,platform,createdDate,appStoreVersionLocalizations")},
                        {QStringLiteral("include"), QStringLiteral("appStoreVersionLocalizations")},
                        {QStringLiteral("fields[appStoreVersionLocalizations]"), QStringLiteral("locale,keywords")},
                        {QStringLiteral("limit[appStoreVersionLocalizations]"), QStringLiteral("50")}});
    for (;;) {
        auto request = send<ASCListingVersionsPage>(getRequest(address));
        ASCListingVersionsPage page = co_await std::move(request);
        pages.append(std::move(page));
        const auto next = nextAddress(pages.last().links, m_base);
        if (!next)
            break;
        // The limit is tested only when yet another page is announced. If it were 3, a third page
        // without a next link would succeed, and a third page with one would throw instead of
        // returning a shortened list.
        if (pages.size() > maxListingVersionPages - 1)
            throw ASCError::apple(0, QStringLiteral("TOO_MANY_PAGES"));
        address = *next;
    }
    co_return ASCListingVersion::assemble(pages);
}

// Takes two steps: the app's availability record gives an id, and the territory rows are then read
// page by page under that id. If the first request fails, its error reaches the caller.
QCoro::Task<QStringList> ASCClient::territories(QString appId)
{
    auto availabilityRequest = get<ASCSingle<EmptyAttrs>>(QStringLiteral("/v1/apps/%1/appAvailabilityV2").arg(appId));
    const auto availability = co_await std::move(availabilityRequest);
    QStringList out;
    QUrl address = url(QStringLiteral("/v2/appAvailabilities/%1/territoryAvailabilities").arg(availability.data.id),
                       {{QStringLiteral("limit"), QStringLiteral("200")}, {QStringLiteral("include"), QStringLiteral("territory")}});
    for (;;) {
        auto request = send<TerritoryAvailabilityList>(getRequest(address));
        const auto page = co_await std::move(request);
        for (const auto &row : page.data) {
            // A row without attributes or without the flag counts as not available, and an
            // available row that does not link to a territory is skipped because it has no id to
            // report.
            const bool available = row.attributes && row.attributes->available.value_or(false);
            if (available && row.relationships && row.relationships->territory && row.relationships->territory->data)
                out.append(row.relationships->territory->data->id);
        }
        const auto next = nextAddress(page.links, m_base);
        if (!next)
            break;
        address = *next;
    }
    co_return out;
}
