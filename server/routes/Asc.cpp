// App Store Connect under "/asc": a developer keys page that makes API keys, and the read and
// report-request endpoints of the API for a deterministic catalogue of the team's apps. Every API
// request needs an ES256 token signed with one of the team's keys; finance keys are refused.
#include "core/Api.h"
#include "routes/AscTeam.h"
#include "routes/Routes.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QUuid>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <algorithm>
#include <memory>

namespace standin {

namespace {

// ---- keys ------------------------------------------------------------------------------------

struct PKeyFree {
    // Lets PKey release its EVP_PKEY on every return path, so the functions below can leave early
    // without freeing the key by hand.
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
using PKey = std::unique_ptr<EVP_PKEY, PKeyFree>;

// Copies the text out of a memory BIO. The pointer OpenSSL hands back belongs to the BIO, so the
// copy is what lets the result outlive it.
QByteArray bioText(BIO *bio)
{
    char *data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(len));
}

// Parses the PEM public key that publicPem wrote to asc_keys. The result is null when the text
// does not parse, and checkToken tests for that before using it.
PKey readPublicKey(const QByteArray &pem)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), BIO_free);
    return PKey(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// A PKCS #8 P-256 private key; nothing for any other text.
PKey readPrivateKey(const QByteArray &pem)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), BIO_free);
    if (!bio)
        return {};
    // This reader accepts an unencrypted PKCS #8 block ("BEGIN PRIVATE KEY"). The older "BEGIN EC
    // PRIVATE KEY" form has another PEM name and comes back as null.
    PKCS8_PRIV_KEY_INFO *info = PEM_read_bio_PKCS8_PRIV_KEY_INFO(bio.get(), nullptr, nullptr, nullptr);
    if (!info)
        return {};
    // EVP_PKCS82PKEY builds a separate key and does not take over info, so info is freed right
    // after it, before the checks that may return early.
    PKey key(EVP_PKCS82PKEY(info));
    PKCS8_PRIV_KEY_INFO_free(info);
    if (!key || !EVP_PKEY_is_a(key.get(), "EC"))
        return {};
    char group[64] = {};
    size_t len = 0;
    // OpenSSL names the P-256 curve "prime256v1". Keys on another curve are refused here, because
    // ES256 is defined for P-256 alone.
    if (!EVP_PKEY_get_utf8_string_param(key.get(), "group", group, sizeof group, &len) || QByteArray(group) != "prime256v1")
        return {};
    return key;
}

// Writes the public half of a key as PEM. ascMakeKey stores this text and ascKeyMatches compares
// against it byte for byte, so changing the format would make keys already in the table stop
// matching.
QByteArray publicPem(EVP_PKEY *key)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PUBKEY(bio.get(), key);
    return bioText(bio.get());
}

// Makes a ten-character key id from random bytes, one byte for each character.
QString newKeyId()
{
    // The alphabet has 32 characters and leaves out I, O, 0 and 1, which are easy to misread. As
    // 256 is a multiple of 32, the remainder below favours no character: byte 37 gives 37 % 32 =
    // 5, the letter F. An alphabet of another length would need the 32 changed and could skew the
    // draw.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    unsigned char bytes[10];
    RAND_bytes(bytes, sizeof bytes);
    QString id;
    for (unsigned char b : bytes)
        id += QLatin1Char(alphabet[b % 32]);
    return id;
}

// Creates the tables if they are absent, so it can be called repeatedly. The key functions at the
// end call it themselves and so do not depend on registerAscRoutes having run first.
void ensureAscTables(Api &api)
{
    // UNIQUE(app_id, access_type) holds the same rule that createReportRequest checks before it
    // inserts. asc_keys has a column for the public key only; the private one is not kept.
    api.db().script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS asc_keys (key_id TEXT PRIMARY KEY, role TEXT NOT NULL, public_pem TEXT NOT NULL,"
        "  created_at TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS asc_report_requests (id TEXT PRIMARY KEY, app_id TEXT NOT NULL, access_type TEXT NOT NULL,"
        "  UNIQUE(app_id, access_type));"
        "CREATE TABLE IF NOT EXISTS asc_request_log (id INTEGER PRIMARY KEY AUTOINCREMENT, method TEXT NOT NULL,"
        "  path TEXT NOT NULL, key_id TEXT NOT NULL);"));
}

// ---- errors and tokens -----------------------------------------------------------------------

Reply ascError(int status, const QString &code, const QString &title, const QString &detail)
{
    // The status goes into the error object as text, while the HTTP status of the reply stays a
    // number. Both come from the same argument, so they cannot disagree.
    const QJsonObject e{{QStringLiteral("status"), QString::number(status)},
                        {QStringLiteral("code"), code},
                        {QStringLiteral("title"), title},
                        {QStringLiteral("detail"), detail}};
    return Reply::json(QJsonObject{{QStringLiteral("errors"), QJsonArray{e}}}, status);
}

// The 401 reply for a token that fails a check. Code and title stay the same and the detail tells
// which check failed.
Reply notAuthorized(const QString &detail)
{
    return ascError(401, QStringLiteral("NOT_AUTHORIZED"), QStringLiteral("Authentication credentials are missing or invalid."), detail);
}

// The 404 reply for an id that leads to nothing in the catalogue; the argument is the whole detail
// sentence, not just a name.
Reply notFound(const QString &what)
{
    return ascError(404, QStringLiteral("NOT_FOUND"), QStringLiteral("The specified resource does not exist"), what);
}

// Checks an ES256 signature over input. A JWT carries the signature as two plain 32-byte
// big-endian numbers, r then s, while OpenSSL verifies the DER form, so the bytes are rebuilt as
// an ECDSA_SIG and encoded again first.
bool verifySignature(EVP_PKEY *key, const QByteArray &input, const QByteArray &raw)
{
    // The fixed length must be tested before the two 32-byte reads below, which would otherwise
    // run past the end of a shorter signature.
    if (raw.size() != 64)
        return false;
    std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> sig(ECDSA_SIG_new(), ECDSA_SIG_free);
    const auto *p = reinterpret_cast<const unsigned char *>(raw.constData());
    BIGNUM *r = BN_bin2bn(p, 32, nullptr);
    BIGNUM *s = BN_bin2bn(p + 32, 32, nullptr);
    // On success ECDSA_SIG_set0 takes ownership of r and s, so they are freed by hand only when
    // this condition fails. BN_free accepts null, which covers the case where just one of them was
    // made.
    if (!sig || !r || !s || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return false;
    }
    // With a null pointer passed in, i2d_ECDSA_SIG allocates the buffer itself; that is why it is
    // released with OPENSSL_free below.
    unsigned char *der = nullptr;
    const int derLen = i2d_ECDSA_SIG(sig.get(), &der);
    if (derLen <= 0)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // OpenSSL returns 1 for a good signature, 0 for a bad one and possibly a negative value for an
    // error, so the results are compared with 1 and not merely tested for non-zero.
    const bool ok = ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) == 1
                    && EVP_DigestVerify(ctx.get(), der, size_t(derLen), reinterpret_cast<const unsigned char *>(input.constData()),
                                        size_t(input.size())) == 1;
    OPENSSL_free(der);
    return ok;
}

// Decodes one base64url token segment to its JSON object. Text that is not a JSON object gives an
// empty object, so checkToken needs no separate parse error: the missing fields read as empty
// strings and fail its comparisons.
QJsonObject segmentObject(const QByteArray &segment)
{
    const QByteArray bytes = QByteArray::fromBase64(segment, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    return doc.isObject() ? doc.object() : QJsonObject();
}

// The checks of a bearer token; an error reply when the request may not go on.
std::optional<Reply> checkToken(Api &api, const Call &call, QString *keyIdOut)
{
    // A compact JWT is header.payload.signature, so three parts are required. The claims are
    // decoded early but not acted on until the signature has been checked.
    const QList<QByteArray> parts = call.token.toLatin1().split('.');
    if (call.token.isEmpty() || parts.size() != 3)
        return notAuthorized(QStringLiteral("Provide a properly configured and signed bearer token."));
    const QJsonObject header = segmentObject(parts[0]);
    const QJsonObject claims = segmentObject(parts[1]);
    if (header.value(QStringLiteral("alg")).toString() != QLatin1String("ES256") || header.value(QStringLiteral("typ")).toString() != QLatin1String("JWT"))
        return notAuthorized(QStringLiteral("The token's header is not ES256/JWT."));
    const QString kid = header.value(QStringLiteral("kid")).toString();
    // The key id from the header picks the public key. The role is read in the same query for the
    // last check below.
    auto row = api.db().one(QStringLiteral("SELECT role, public_pem FROM asc_keys WHERE key_id = ?"), {kid});
    if (!row)
        return notAuthorized(QStringLiteral("The key id is unknown."));
    const PKey pub = readPublicKey(row->value(QStringLiteral("public_pem")).toString().toLatin1());
    const QByteArray signature = QByteArray::fromBase64(parts[2], QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // The signature covers the encoded header and payload joined by a dot, exactly as they
    // arrived. Encoding the parsed objects again could change key order or spacing and break the
    // match.
    if (!pub || !verifySignature(pub.get(), parts[0] + '.' + parts[1], signature))
        return notAuthorized(QStringLiteral("The token's signature does not match its key."));
    if (claims.value(QStringLiteral("iss")).toString() != ascIssuerId(api))
        return notAuthorized(QStringLiteral("The issuer is not this team's."));
    if (claims.value(QStringLiteral("aud")).toString() != QLatin1String("appstoreconnect-v1"))
        return notAuthorized(QStringLiteral("The audience is wrong."));
    const QJsonValue iatValue = claims.value(QStringLiteral("iat"));
    const QJsonValue expValue = claims.value(QStringLiteral("exp"));
    if (!iatValue.isDouble() || !expValue.isDouble())
        return notAuthorized(QStringLiteral("The token's times are missing."));
    const qint64 iat = qint64(iatValue.toDouble());
    const qint64 exp = qint64(expValue.toDouble());
    // A token may span at most 1200 seconds, or 20 minutes: iat 1000 with exp 2200 passes this
    // limit and exp 2201 does not. A token whose exp equals the current second already counts as
    // expired.
    if (exp - iat > 1200 || exp <= api.nowSecs())
        return notAuthorized(QStringLiteral("The token is expired or lives too long."));
    // The role comes last, so a finance key with an otherwise good token gets 403 and not 401. A
    // client can thus tell a key without access from a broken token.
    if (row->value(QStringLiteral("role")).toString() != QLatin1String("admin"))
        return ascError(403, QStringLiteral("FORBIDDEN_ERROR"), QStringLiteral("This request is forbidden for security reasons"),
                        QStringLiteral("The API key in use does not allow this request"));
    *keyIdOut = kid;
    // An empty result means the request may go on. The key id is written just before this, so it
    // is left untouched on every refusal.
    return std::nullopt;
}

// ---- catalogue -------------------------------------------------------------------------------

struct CatalogueApp {
    // Decimal digits with no hyphen. The ids of versions, app infos and availabilities start with
    // it and are later cut apart on that basis.
    QString id;
    QString name;
    QString bundleId;
    QString primaryLocale;
    QStringList platforms;  // "IOS", "MAC_OS"
    // The primary locale comes first, followed by the extra ones without repeats.
    QStringList locales;
    // Versions for each platform, not for the whole app: a count of 3 on two platforms makes six
    // versions.
    int versionCount = 0;
};

// Base names of the catalogue; ascCatalogueApp goes round them again with a number added once the
// list is used up.
const QStringList &appNames()
{
    static const QStringList names{QStringLiteral("Lumen Notes"),  QStringLiteral("Tidepool Weather"), QStringLiteral("Pixel Forge"),
                                   QStringLiteral("Quiet Habit"),  QStringLiteral("Orbit Budget"),     QStringLiteral("Fern Journal"),
                                   QStringLiteral("Harbor Scan"),  QStringLiteral("Maple Timer")};
    return names;
}

// The number of apps, 3 when the setting is absent. A setting that is not a number reads as 0 and
// gives an empty catalogue.
int catalogueSize(Api &api)
{
    return api.setting(QString::fromLatin1(ascCatalogueSizeSetting), QStringLiteral("3")).toInt();
}

// Builds the app at zero-based position i from arithmetic and one setting. Nothing about an app is
// stored, so the same position gives the same app on each request, and changing a formula here
// changes ids that clients or asc_report_requests may already hold.
CatalogueApp ascCatalogueApp(Api &api, int i)
{
    static const QStringList primaries{QStringLiteral("en-US"), QStringLiteral("de-DE"), QStringLiteral("ja"), QStringLiteral("en-GB"),
                                       QStringLiteral("fr-FR")};
    CatalogueApp a;
    // Position 0 gives 1480007919 and position 1 gives 1480015838. The fixed step keeps ids
    // distinct, and the LL suffixes keep the arithmetic in 64 bits.
    a.id = QString::number(1480000000LL + 7919LL * (i + 1));
    const QStringList &names = appNames();
    // The first eight apps use the plain names. Position 8 starts again with a number, "Lumen
    // Notes 2", so names stay distinct as well.
    a.name = names[i % names.size()] + (i >= names.size() ? QStringLiteral(" %1").arg(i / names.size() + 1) : QString());
    a.bundleId = QStringLiteral("com.quenmoor.sample.app%1").arg(i + 1);
    a.primaryLocale = primaries[i % primaries.size()];
    // Every fifth app has no platform and therefore no versions. This test must come before the
    // next one: position 4 also satisfies i % 3 == 1 and would otherwise get both platforms. With
    // the default size of 3 no such app appears.
    if (i % 5 == 4)
        a.platforms = {};
    else if (i % 3 == 1)
        a.platforms = {QStringLiteral("IOS"), QStringLiteral("MAC_OS")};
    else
        a.platforms = {QStringLiteral("IOS")};
    a.locales = {a.primaryLocale};
    // An app whose primary locale is already fr-FR, such as position 4, ends with two locales; the
    // others have three.
    for (const QString &extra : {QStringLiteral("fr-FR"), QStringLiteral("es-MX")})
        if (!a.locales.contains(extra))
            a.locales.append(extra);
    const QString perApp = api.setting(QStringLiteral("asc.versions_per_app"));
    // Without the setting the counts run 2, 3, 4, 2 and so on by position. With it every app gets
    // the same count, and 0 leaves the apps without versions.
    a.versionCount = perApp.isEmpty() ? 2 + i % 3 : perApp.toInt();
    return a;
}

// Looks an app up by rebuilding the catalogue and comparing ids. Only positions below the current
// size are tried, so lowering the size setting makes the later apps unknown to every endpoint.
std::optional<CatalogueApp> findApp(Api &api, const QString &id)
{
    const int n = catalogueSize(api);
    for (int i = 0; i < n; ++i)
        if (ascCatalogueApp(api, i).id == id)
            return ascCatalogueApp(api, i);
    return std::nullopt;
}

// Picks the keywords of one localization as a comma-separated list. App, locale, version and draw
// number all go into the pick, so the text can differ between versions of the same app.
QString keywordField(const QString &appId, const QString &locale, int version)
{
    static const QStringList words{QStringLiteral("notes"),   QStringLiteral("journal"),  QStringLiteral("planner"), QStringLiteral("weather"),
                                   QStringLiteral("budget"),  QStringLiteral("habit"),    QStringLiteral("scanner"), QStringLiteral("timer"),
                                   QStringLiteral("focus"),   QStringLiteral("calendar"), QStringLiteral("tracker"), QStringLiteral("widget"),
                                   QStringLiteral("offline"), QStringLiteral("sync"),     QStringLiteral("photo"),   QStringLiteral("minimal")};
    QStringList picked;
    for (int j = 0; j < 6; ++j) {
        const QString w = words[stableInt({appId, locale, QString::number(version), QString::number(j)}, 0, int(words.size()) - 1)];
        // Six words are drawn but repeats are dropped, so the field can hold fewer than six.
        if (!picked.contains(w))
            picked.append(w);
    }
    return picked.join(QLatin1Char(','));
}

// Builds a subtitle from an adjective and a noun. The version plays no part, so the live and draft
// app infos share the same base text.
QString subtitleFor(const QString &appId, const QString &locale)
{
    static const QStringList adjectives{QStringLiteral("Calm"), QStringLiteral("Smart"), QStringLiteral("Daily"), QStringLiteral("Simple")};
    static const QStringList nouns{QStringLiteral("notes and lists"), QStringLiteral("forecasts"), QStringLiteral("habit tracker"),
                                   QStringLiteral("budget planner")};
    // The tags "adj" and "noun" give the two draws different inputs. The upper bound 3 is the last
    // index of both lists and has to follow if either list changes length.
    return adjectives[stableInt({appId, locale, u"adj"}, 0, 3)] + QLatin1Char(' ') + nouns[stableInt({appId, locale, u"noun"}, 0, 3)];
}

// One version of an app on one platform, with the id in the form app-platform-number, such as
// 1480015838-MAC_OS-2.
struct VersionRef {
    QString id;
    QString platform;
    // Counts from 0 within a platform, where a higher number is a newer version.
    int number;
};

// Versions of an app for a platform filter (empty: all), newest first.
QList<VersionRef> versionsOf(const CatalogueApp &app, const QString &platform)
{
    QList<std::pair<QString, VersionRef>> dated;
    for (const QString &p : app.platforms) {
        if (!platform.isEmpty() && p != platform)
            continue;
        // The sort key is the zero-padded number followed by the platform. The padding makes text
        // order agree with numeric order; without it "9" would sort above "10".
        for (int k = 0; k < app.versionCount; ++k)
            dated.append({QStringLiteral("%1:%2").arg(k, 6, 10, QLatin1Char('0')).arg(p), VersionRef{app.id + QLatin1Char('-') + p + QLatin1Char('-') + QString::number(k), p, k}});
    }
    // Sorts descending, so newer numbers come first and MAC_OS precedes IOS within a number:
    // 000002:MAC_OS, 000002:IOS, 000001:MAC_OS. No two keys are equal, so the order is fully
    // determined, which paging by offset relies on.
    std::sort(dated.begin(), dated.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<VersionRef> out;
    for (const auto &d : dated)
        out.append(d.second);
    return out;
}

// Finds a version and its app from the version id alone. The part before the first hyphen selects
// the app, then the whole id must equal one that versionsOf generates, so a wrong platform or a
// number out of range yields nothing.
std::optional<std::pair<CatalogueApp, VersionRef>> findVersion(Api &api, const QString &versionId)
{
    const QString appId = versionId.section(QLatin1Char('-'), 0, 0);
    const auto app = findApp(api, appId);
    if (!app)
        return std::nullopt;
    for (const VersionRef &v : versionsOf(*app, {}))
        if (v.id == versionId)
            return std::make_pair(*app, v);
    return std::nullopt;
}

// Derives the creation time from the version, 45 days apart, with macOS 3 days after iOS. This
// agrees with the newest-first order of versionsOf. For 1480015838-MAC_OS-1 it adds 45 + 3 = 48
// days to 10 January 2024, giving 2024-02-27.
QString createdDate(const CatalogueApp &app, const VersionRef &v)
{
    const QDate day = QDate(2024, 1, 10).addDays(45 * v.number + (v.platform == QLatin1String("MAC_OS") ? 3 : 0));
    // The last digit of the app id sets the hour, from 08 to 17: an id ending in 8 gives 16:00.
    // All versions of an app share that hour.
    return day.toString(Qt::ISODate) + QStringLiteral("T%1:00:00-07:00").arg(8 + app.id.right(1).toInt() % 10, 2, 10, QLatin1Char('0'));
}

// Builds one localization object. Its id, version id plus locale, must stay equal to the reference
// ids in appStoreVersions, since that is how a client joins the two.
QJsonObject versionLocalization(const CatalogueApp &app, const VersionRef &v, const QString &locale)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("appStoreVersionLocalizations")},
                       {QStringLiteral("id"), QString(v.id + QLatin1Char('-') + locale)},
                       {QStringLiteral("attributes"), QJsonObject{{QStringLiteral("locale"), locale},
                                                                  {QStringLiteral("keywords"), keywordField(app.id, locale, v.number)}}}};
}

// One page of rows with an absolute next link carrying the cursor.
struct Paged {
    QJsonArray rows;
    // Empty on the last page, in which case listDocument leaves the link out altogether.
    std::optional<QString> next;
};

// Cuts one page out of the complete row list. The cursor is a plain row offset, and keep holds the
// query parameters that the next link must repeat so that the following page is filtered in the
// same way.
Paged page(Api &api, const Call &call, const QJsonArray &all, const QString &path, const QList<std::pair<QString, QString>> &keep)
{
    // A missing limit means 50. Text that is not a number reads as 0 and is raised to 1, and 500
    // is lowered to 200, so a page always moves forward by at least one row.
    const int limit = std::clamp(call.query("limit").value_or(QStringLiteral("50")).toInt(), 1, 200);
    // Negative or unreadable cursors start from the first row. A cursor at or past the end gives
    // an empty page without a next link.
    const int cursor = std::max(0, call.query("cursor").value_or(QStringLiteral("0")).toInt());
    Paged out;
    for (int i = cursor; i < all.size() && i < cursor + limit; ++i)
        out.rows.append(all[i]);
    // With 120 rows and a limit of 50 the cursors run 0, 50, 100. At 100 the sum 150 is not below
    // 120, so the chain ends there.
    if (cursor + limit < all.size()) {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("limit"), QString::number(limit));
        for (const auto &[k, v] : keep)
            q.addQueryItem(k, v);
        q.addQueryItem(QStringLiteral("cursor"), QString::number(cursor + limit));
        out.next = api.siteAddress() + QStringLiteral("/asc") + path + QLatin1Char('?') + q.toString(QUrl::FullyEncoded);
    }
    return out;
}

// Wraps a page as a list document with its links. The callers pass self as the plain endpoint
// address, without the query of the current request.
QJsonObject listDocument(const Paged &p, const QString &self)
{
    QJsonObject links{{QStringLiteral("self"), self}};
    if (p.next)
        links.insert(QStringLiteral("next"), *p.next);
    return QJsonObject{{QStringLiteral("data"), p.rows}, {QStringLiteral("links"), links}};
}

// ---- handlers ---------------------------------------------------------------------------------

Reply listApps(Api &api, const Call &call)
{
    QJsonArray rows;
    const int n = catalogueSize(api);
    for (int i = 0; i < n; ++i) {
        const CatalogueApp a = ascCatalogueApp(api, i);
        rows.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("apps")},
                                {QStringLiteral("id"), a.id},
                                {QStringLiteral("attributes"), QJsonObject{{QStringLiteral("name"), a.name},
                                                                           {QStringLiteral("bundleId"), a.bundleId},
                                                                           {QStringLiteral("primaryLocale"), a.primaryLocale}}}});
    }
    // fields[apps] does not narrow the attributes above; it is only carried into the next link.
    QList<std::pair<QString, QString>> keep;
    if (auto f = call.query("fields[apps]"))
        keep.append({QStringLiteral("fields[apps]"), *f});
    return Reply::json(listDocument(page(api, call, rows, QStringLiteral("/v1/apps"), keep), api.siteAddress() + QStringLiteral("/asc/v1/apps")));
}

// Shared by the list and create endpoints, so a request has the same shape when it is made and
// when it is read back.
QJsonObject reportRequestRow(const QString &id, const QString &accessType)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("analyticsReportRequests")},
                       {QStringLiteral("id"), id},
                       {QStringLiteral("attributes"), QJsonObject{{QStringLiteral("accessType"), accessType}, {QStringLiteral("stoppedDueToInactivity"), false}}}};
}

Reply reportRequests(Api &api, const Call &call)
{
    const auto app = findApp(api, call.param(0));
    if (!app)
        return notFound(QStringLiteral("There is no app with id '%1'.").arg(call.param(0)));
    QJsonArray rows;
    // Ordering by rowid lists the requests in the order they were inserted; the random ids would
    // give no useful order. An app without requests gets an empty data array, not a 404.
    for (const Row &r : api.db().query(QStringLiteral("SELECT id, access_type FROM asc_report_requests WHERE app_id = ? ORDER BY rowid"), {app->id}))
        rows.append(reportRequestRow(r.value(QStringLiteral("id")).toString(), r.value(QStringLiteral("access_type")).toString()));
    return Reply::json(QJsonObject{{QStringLiteral("data"), rows}, {QStringLiteral("links"), QJsonObject{}}});
}

// Validates the body in a fixed order: type and access type (422), then the app (404), then an
// existing request (409). Only after all three is a row written.
Reply createReportRequest(Api &api, const Call &call)
{
    // Missing or wrongly typed members read as empty objects and strings along this chain, so a
    // malformed body ends in one of the error replies below and needs no checks at each level.
    const QJsonObject data = call.body().value(QStringLiteral("data")).toObject();
    const QString accessType = data.value(QStringLiteral("attributes")).toObject().value(QStringLiteral("accessType")).toString();
    const QString appId = data.value(QStringLiteral("relationships")).toObject().value(QStringLiteral("app")).toObject()
                              .value(QStringLiteral("data")).toObject().value(QStringLiteral("id")).toString();
    if (data.value(QStringLiteral("type")).toString() != QLatin1String("analyticsReportRequests")
        || (accessType != QLatin1String("ONGOING") && accessType != QLatin1String("ONE_TIME_SNAPSHOT")))
        return ascError(422, QStringLiteral("ENTITY_ERROR.ATTRIBUTE.INVALID"), QStringLiteral("An attribute value is invalid."),
                        QStringLiteral("accessType must be ONGOING or ONE_TIME_SNAPSHOT."));
    if (!findApp(api, appId))
        return notFound(QStringLiteral("There is no app with id '%1'.").arg(appId));
    // The rule is one request for each app and access type, so an app may hold an ONGOING and a
    // ONE_TIME_SNAPSHOT request together. Checking first turns a duplicate into a 409 reply before
    // the table's UNIQUE constraint is reached.
    if (api.db().one(QStringLiteral("SELECT id FROM asc_report_requests WHERE app_id = ? AND access_type = ?"), {appId, accessType}))
        return ascError(409, QStringLiteral("STATE_ERROR"), QStringLiteral("The request cannot be fulfilled because of the state of another resource."),
                        QStringLiteral("A report request with this access type already exists for this app."));
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    api.db().exec(QStringLiteral("INSERT INTO asc_report_requests(id, app_id, access_type) VALUES(?, ?, ?)"), {id, appId, accessType});
    return Reply::json(QJsonObject{{QStringLiteral("data"), reportRequestRow(id, accessType)}}, 201);
}

Reply appStoreVersions(Api &api, const Call &call)
{
    const auto app = findApp(api, call.param(0));
    if (!app)
        return notFound(QStringLiteral("There is no app with id '%1'.").arg(call.param(0)));
    // A missing filter becomes the empty string, which versionsOf takes to mean all platforms.
    const QString platform = call.query("filter[platform]").value_or(QString());
    // TV_OS and VISION_OS are accepted although no catalogue app has them; they give an empty list
    // with status 200, while an unknown name is an error.
    if (!platform.isEmpty() && platform != QLatin1String("IOS") && platform != QLatin1String("MAC_OS") &&
        platform != QLatin1String("TV_OS") && platform != QLatin1String("VISION_OS"))
        return ascError(400, QStringLiteral("PARAMETER_ERROR.INVALID"), QStringLiteral("A parameter has an invalid value"),
                        QStringLiteral("'%1' is not a valid value for the filter 'platform'").arg(platform));
    // include is a comma-separated list, and the name has to match a whole entry.
    const bool include = call.query("include").value_or(QString()).split(QLatin1Char(',')).contains(QLatin1String("appStoreVersionLocalizations"));
    QJsonArray rows;
    QHash<QString, QJsonObject> localizationsById;
    for (const VersionRef &v : versionsOf(*app, platform)) {
        // References to the localizations are sent with each version whether or not include was
        // asked for; include only adds the full objects.
        QJsonArray refs;
        for (const QString &locale : app->locales)
            refs.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("appStoreVersionLocalizations")}, {QStringLiteral("id"), QString(v.id + QLatin1Char('-') + locale)}});
        // Numbers count within a platform, so each platform has its own version on sale. With a
        // count of 3, number 2 is the newest, shown as 1.2.0, on both IOS and MAC_OS. A platform
        // filter does not change the result.
        const bool newest = v.number == app->versionCount - 1;
        rows.append(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("appStoreVersions")},
            {QStringLiteral("id"), v.id},
            {QStringLiteral("attributes"), QJsonObject{{QStringLiteral("versionString"), QStringLiteral("1.%1.0").arg(v.number)},
                                                       {QStringLiteral("appStoreState"), newest ? QStringLiteral("READY_FOR_SALE") : QStringLiteral("REPLACED_WITH_NEW_VERSION")},
                                                       {QStringLiteral("platform"), v.platform},
                                                       {QStringLiteral("createdDate"), createdDate(*app, v)}}},
            {QStringLiteral("relationships"), QJsonObject{{QStringLiteral("appStoreVersionLocalizations"), QJsonObject{{QStringLiteral("data"), refs}}}}}});
    }
    QList<std::pair<QString, QString>> keep;
    // These parameters are copied to the next link. The platform filter and include shape the
    // reply; the other three have no effect on the rows or the included objects.
    for (const char *name : {"filter[platform]", "include", "fields[appStoreVersions]", "fields[appStoreVersionLocalizations]", "limit[appStoreVersionLocalizations]"})
        if (auto v = call.query(name))
            keep.append({QString::fromLatin1(name), *v});
    const QString path = QStringLiteral("/v1/apps/%1/appStoreVersions").arg(app->id);
    // Paging happens before the included objects are built, so included covers just the versions
    // on this page.
    const Paged p = page(api, call, rows, path, keep);
    QJsonObject doc = listDocument(p, api.siteAddress() + QStringLiteral("/asc") + path);
    if (include) {
        QJsonArray included;
        for (const QJsonValue &row : p.rows) {
            // The paged rows are plain JSON, so the version is looked up again by its id to get
            // back the platform and number that the keywords depend on.
            const auto found = findVersion(api, row.toObject().value(QStringLiteral("id")).toString());
            if (!found)
                continue;
            for (const QString &locale : app->locales)
                included.append(versionLocalization(found->first, found->second, locale));
        }
        doc.insert(QStringLiteral("included"), included);
    }
    return Reply::json(doc);
}

// Lists the localizations of one version. They come from the same builder as the included objects
// in appStoreVersions, so both routes return identical ids and keywords.
Reply versionLocalizations(Api &api, const Call &call)
{
    const auto found = findVersion(api, call.param(0));
    if (!found)
        return notFound(QStringLiteral("There is no version with id '%1'.").arg(call.param(0)));
    QJsonArray rows;
    for (const QString &locale : found->first.locales)
        rows.append(versionLocalization(found->first, found->second, locale));
    return Reply::json(QJsonObject{{QStringLiteral("data"), rows}, {QStringLiteral("links"), QJsonObject{}}});
}

// Every app has two app infos, as on App Store Connect while new metadata is being prepared: the
// one being edited (listed first, with a draft subtitle) and the live one.
constexpr QLatin1StringView kLiveInfo("-info");
// Neither suffix is the ending of the other, so an id can match just one of the two endsWith tests
// in appInfoLocalizations. A new suffix has to keep that property.
constexpr QLatin1StringView kDraftInfo("-info-next");

Reply appInfos(Api &api, const Call &call)
{
    const auto app = findApp(api, call.param(0));
    if (!app)
        return notFound(QStringLiteral("There is no app with id '%1'.").arg(call.param(0)));
    // Both rows differ only in id suffix and the two state fields. The lambda captures app by
    // reference and is used only within this call.
    const auto row = [&](QLatin1StringView suffix, const char *state, const char *storeState) {
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("appInfos")},
                           {QStringLiteral("id"), QString(app->id + suffix)},
                           {QStringLiteral("attributes"), QJsonObject{{QStringLiteral("appStoreState"), QLatin1String(storeState)},
                                                                      {QStringLiteral("state"), QLatin1String(state)},
                                                                      {QStringLiteral("appStoreAgeRating"), QStringLiteral("FOUR_PLUS")},
                                                                      {QStringLiteral("kidsAgeBand"), QJsonValue::Null}}}};
    };
    // The order matters to clients that page: with a limit of 1 the first page holds the draft and
    // the next link leads to the live one.
    const QJsonArray rows{row(kDraftInfo, "PREPARE_FOR_SUBMISSION", "PREPARE_FOR_SUBMISSION"),
                          row(kLiveInfo, "READY_FOR_DISTRIBUTION", "READY_FOR_SALE")};
    const QString path = QStringLiteral("/v1/apps/%1/appInfos").arg(app->id);
    return Reply::json(listDocument(page(api, call, rows, path, {}), api.siteAddress() + QStringLiteral("/asc") + path));
}

// Takes the id from appInfos apart again: the suffix tells draft from live and the rest is the app
// id. 1480007919-info-next loses 10 characters and leaves 1480007919.
Reply appInfoLocalizations(Api &api, const Call &call)
{
    const QString infoId = call.param(0);
    const bool draft = infoId.endsWith(kDraftInfo);
    // Stays empty when the id has neither suffix, so that case and an unknown app share the 404
    // below.
    std::optional<CatalogueApp> app;
    if (draft)
        app = findApp(api, infoId.chopped(kDraftInfo.size()));
    else if (infoId.endsWith(kLiveInfo))
        app = findApp(api, infoId.chopped(kLiveInfo.size()));
    if (!app)
        return notFound(QStringLiteral("There is no app info with id '%1'.").arg(infoId));
    QJsonArray rows;
    for (const QString &locale : app->locales) {
        // Name and base subtitle are the same for both infos; the " (new)" ending is what lets a
        // client see which of the two it has read.
        const QString subtitle = subtitleFor(app->id, locale);
        rows.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("appInfoLocalizations")},
                                {QStringLiteral("id"), QString(infoId + QLatin1Char('-') + locale)},
                                {QStringLiteral("attributes"), QJsonObject{{QStringLiteral("locale"), locale},
                                                                           {QStringLiteral("name"), app->name},
                                                                           {QStringLiteral("subtitle"), draft ? subtitle + QStringLiteral(" (new)") : subtitle}}}});
    }
    return Reply::json(QJsonObject{{QStringLiteral("data"), rows}, {QStringLiteral("links"), QJsonObject{}}});
}

// Returns the availability object of an app. Its id, the app id plus "-avail", is what
// territoryAvailabilities expects in its own path.
Reply ascAvailability(Api &api, const Call &call)
{
    const auto app = findApp(api, call.param(0));
    if (!app)
        return notFound(QStringLiteral("There is no app with id '%1'.").arg(call.param(0)));
    return Reply::json(QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("type"), QStringLiteral("appAvailabilities")},
                                                                        {QStringLiteral("id"), QString(app->id + QStringLiteral("-avail"))},
                                                                        {QStringLiteral("attributes"), QJsonObject{{QStringLiteral("availableInNewTerritories"), true}}}}}});
}

Reply territoryAvailabilities(Api &api, const Call &call)
{
    const QString availId = call.param(0);
    // The 6 is the length of "-avail" and must change together with the suffix here and in
    // ascAvailability. An id without the suffix is not looked up and gets the 404.
    const auto app = availId.endsWith(QLatin1String("-avail")) ? findApp(api, availId.chopped(6)) : std::nullopt;
    if (!app)
        return notFound(QStringLiteral("There is no availability with id '%1'.").arg(availId));
    static const QStringList territories{QStringLiteral("USA"), QStringLiteral("GBR"), QStringLiteral("DEU"), QStringLiteral("FRA"),
                                         QStringLiteral("JPN"), QStringLiteral("CAN"), QStringLiteral("AUS"), QStringLiteral("ESP"),
                                         QStringLiteral("ITA"), QStringLiteral("BRA"), QStringLiteral("MEX"), QStringLiteral("KOR")};
    QJsonArray rows;
    for (const QString &t : territories) {
        // The USA is available for every app. Elsewhere a draw of 0 from the range 0 to 5 means
        // unavailable; as it depends only on app and territory, the answer stays the same from
        // page to page.
        const bool available = t == QLatin1String("USA") || stableInt({app->id, t}, 0, 5) != 0;
        rows.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("territoryAvailabilities")},
                                {QStringLiteral("id"), QString(availId + QLatin1Char('-') + t)},
                                {QStringLiteral("attributes"), QJsonObject{{QStringLiteral("available"), available}}},
                                {QStringLiteral("relationships"), QJsonObject{{QStringLiteral("territory"),
                                    QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("type"), QStringLiteral("territories")}, {QStringLiteral("id"), t}}}}}}}});
    }
    // include is repeated in the next link but adds nothing to the reply; the territory id is
    // already in each row's relationships.
    QList<std::pair<QString, QString>> keep;
    if (auto inc = call.query("include"))
        keep.append({QStringLiteral("include"), *inc});
    const QString path = QStringLiteral("/v2/appAvailabilities/%1/territoryAvailabilities").arg(availId);
    return Reply::json(listDocument(page(api, call, rows, path, keep), api.siteAddress() + QStringLiteral("/asc") + path));
}

// ---- the developer keys page --------------------------------------------------------------------

QString escapeHtml(const QString &s)
{
    return s.toHtmlEscaped();
}

// Renders the key list and the form that posts to makeKey. Private keys cannot be shown here,
// since the table does not hold them.
Reply keysPage(Api &api)
{
    QString rows;
    // The key id breaks ties between keys with equal creation times, so the list keeps a steady
    // order.
    for (const Row &r : api.db().query(QStringLiteral("SELECT key_id, role, created_at FROM asc_keys ORDER BY created_at, key_id")))
        rows += QStringLiteral("<tr><td><code>%1</code></td><td>%2</td><td>%3</td></tr>")
                    .arg(escapeHtml(r.value(QStringLiteral("key_id")).toString()),
                         r.value(QStringLiteral("role")).toString() == QLatin1String("admin") ? QStringLiteral("Admin") : QStringLiteral("Finance"),
                         escapeHtml(r.value(QStringLiteral("created_at")).toString()));
    if (rows.isEmpty())
        rows = QStringLiteral("<tr><td colspan=\"3\">No keys yet.</td></tr>");
    // The rows go in as ready HTML because their cells were escaped above. A percent sign directly
    // followed by a digit would be taken as a placeholder by arg; the one in "width:100%}" is
    // followed by a brace and stays as it is.
    const QString html = QStringLiteral(
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>App Store Connect API</title>"
        "<style>body{font-family:sans-serif;max-width:720px;margin:40px auto;color:#222}"
        "table{border-collapse:collapse;width:100%}td,th{border-bottom:1px solid #ddd;padding:6px;text-align:left}</style></head><body>"
        "<h1>Integrations &rarr; App Store Connect API</h1>"
        "<p>Issuer ID: <code id=\"issuer\">%1</code></p>"
        "<h2>Team keys</h2><table><tr><th>Key ID</th><th>Access</th><th>Created</th></tr>%2</table>"
        "<h2>Generate API key</h2>"
        "<form method=\"post\" action=\"/asc/access/integrations/api\">"
        "<label>Access <select name=\"role\"><option value=\"admin\">Admin</option><option value=\"finance\">Finance</option></select></label> "
        "<button type=\"submit\">Generate</button></form>"
        "<p>The private key downloads once, as AuthKey_&lt;Key ID&gt;.p8. Keep it safe.</p></body></html>")
                             .arg(escapeHtml(ascIssuerId(api)), rows);
    return Reply::html(html.toUtf8());
}

// Handles the form: makes a key with the chosen role and sends the private key back as a file
// download. This response is the one time the page gives it out.
Reply makeKey(Api &api, const Call &call)
{
    // Form encoding writes a space as a plus sign, which QUrlQuery leaves alone, so it is replaced
    // first. Doing this before percent-decoding keeps an encoded plus, %2B, as a real plus.
    const QUrlQuery form(QString::fromUtf8(call.rawBody()).replace(QLatin1Char('+'), QLatin1Char(' ')));
    const QString role = form.queryItemValue(QStringLiteral("role"), QUrl::FullyDecoded);
    // Only these two values get through from the form, which matters because ascMakeKey stores the
    // role it is given without checking it.
    if (role != QLatin1String("admin") && role != QLatin1String("finance"))
        return Reply::html("<!doctype html><p>Choose Admin or Finance access.</p>", 400);
    const auto [keyId, pem] = ascMakeKey(api, role);
    Reply r;
    r.status = 200;
    r.body = pem.toUtf8();
    r.contentType = "application/octet-stream";
    r.withHeader("Content-Disposition", QStringLiteral("attachment; filename=\"AuthKey_%1.p8\"").arg(keyId).toStdString());
    // The body is a private key, so caches are told not to keep a copy.
    r.withHeader("Cache-Control", "no-store");
    return r;
}

} // namespace

// Returns the team's issuer id, creating a random one on first use and storing it in the settings.
// checkToken compares the iss claim with it, so replacing the setting makes tokens with the old
// issuer fail.
QString ascIssuerId(Api &api)
{
    QString id = api.setting(QStringLiteral("asc.issuer_id"));
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        api.setSetting(QStringLiteral("asc.issuer_id"), id);
    }
    return id;
}

// The stored role of a key, or nothing when the key id is unknown.
std::optional<QString> ascKeyRole(Api &api, const QString &keyId)
{
    ensureAscTables(api);
    const auto row = api.db().one(QStringLiteral("SELECT role FROM asc_keys WHERE key_id = ?"), {keyId});
    if (!row)
        return std::nullopt;
    return row->value(QStringLiteral("role")).toString();
}

// Tells whether a private key belongs to a key id. The public half is derived from the given key
// and compared with the stored text, as the private key itself is not stored. An unknown id or a
// text that is not a P-256 PKCS #8 key gives false.
bool ascKeyMatches(Api &api, const QString &keyId, const QString &privateKeyPem)
{
    ensureAscTables(api);
    const auto row = api.db().one(QStringLiteral("SELECT public_pem FROM asc_keys WHERE key_id = ?"), {keyId});
    if (!row)
        return false;
    const PKey key = readPrivateKey(privateKeyPem.toUtf8());
    return key && publicPem(key.get()) == row->value(QStringLiteral("public_pem")).toString().toLatin1();
}

// Creates a P-256 key pair, records the public half under a new id and returns the id with the
// private PEM. The caller holds the only copy of that PEM; it cannot be fetched again later.
std::pair<QString, QString> ascMakeKey(Api &api, const QString &role)
{
    ensureAscTables(api);
    PKey key(EVP_EC_gen("P-256"));
    if (!key)
        throw std::runtime_error("key generation failed");
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    // Without a cipher or passphrase this writes a plain "BEGIN PRIVATE KEY" block, the form that
    // readPrivateKey accepts.
    PEM_write_bio_PKCS8PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    const QString pem = QString::fromLatin1(bioText(bio.get()));
    const QString keyId = newKeyId();
    api.db().exec(QStringLiteral("INSERT INTO asc_keys(key_id, role, public_pem, created_at) VALUES(?, ?, ?, ?)"),
                  {keyId, role, QString::fromLatin1(publicPem(key.get())), isoNow(api)});
    return {keyId, pem};
}

// Creates the tables and then adds the routes, so the handlers and checkToken can query without
// creating tables themselves.
void registerAscRoutes(Api &api)
{
    ensureAscTables(api);
    // The handlers run long after this function returns and keep this pointer, so the Api object
    // has to outlive its routes.
    Api *a = &api;
    // The two page routes bypass the token check below, because a browser opens them and a token
    // cannot be signed before a key exists.
    api.page("GET", QStringLiteral("asc/access/integrations/api"), [a](const Call &) { return keysPage(*a); });
    api.page("POST", QStringLiteral("asc/access/integrations/api"), [a](const Call &call) { return makeKey(*a, call); });

    // Every API endpoint checks the token first and logs what it served (tests count requests).
    const auto guarded = [a](const char *method, std::function<Reply(Api &, const Call &)> handler, QString pattern) {
        // Handler and pattern are copied into the route. method is kept as a bare pointer, which
        // holds because the calls below pass string literals.
        a->page(method, pattern, [a, handler, method, pattern](const Call &call) {
            QString keyId;
            if (std::optional<Reply> refused = checkToken(*a, call, &keyId))
                return *refused;
            // Lets a setting of "1" make every API endpoint answer as if an agreement were
            // missing. It comes after the token check, so a bad token still gets its own error,
            // and neither kind of refusal reaches the log.
            if (a->setting(QString::fromLatin1(ascAgreementsMissingSetting)) == QLatin1String("1"))
                return ascError(403, QStringLiteral("FORBIDDEN.REQUIRED_AGREEMENTS_MISSING_OR_EXPIRED"),
                                QStringLiteral("A required agreement is missing or has expired."),
                                QStringLiteral("This request requires an in-effect agreement that has not been signed or has expired."));
            // The row is written before the handler runs, so requests that end in 404, 409 or 422
            // are counted too. It stores the route pattern with ":id", not the actual path, so
            // requests for different apps count under one path.
            a->db().exec(QStringLiteral("INSERT INTO asc_request_log(method, path, key_id) VALUES(?, ?, ?)"),
                         {QString::fromLatin1(method), pattern, keyId});
            return handler(*a, call);
        });
    };
    // Handlers read the ":id" part of their pattern as call.param(0), so a pattern with another
    // placeholder ahead of it would shift what they receive.
    guarded("GET", listApps, QStringLiteral("asc/v1/apps"));
    guarded("GET", reportRequests, QStringLiteral("asc/v1/apps/:id/analyticsReportRequests"));
    guarded("POST", createReportRequest, QStringLiteral("asc/v1/analyticsReportRequests"));
    guarded("GET", appStoreVersions, QStringLiteral("asc/v1/apps/:id/appStoreVersions"));
    guarded("GET", versionLocalizations, QStringLiteral("asc/v1/appStoreVersions/:id/appStoreVersionLocalizations"));
    guarded("GET", appInfos, QStringLiteral("asc/v1/apps/:id/appInfos"));
    guarded("GET", appInfoLocalizations, QStringLiteral("asc/v1/appInfos/:id/appInfoLocalizations"));
    guarded("GET", ascAvailability, QStringLiteral("asc/v1/apps/:id/appAvailabilityV2"));
    // This endpoint sits under v2, unlike the others; the path built for its links in
    // territoryAvailabilities has to match this pattern.
    guarded("GET", territoryAvailabilities, QStringLiteral("asc/v2/appAvailabilities/:id/territoryAvailabilities"));
}

} // namespace standin
