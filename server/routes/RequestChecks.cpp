#include "routes/RequestChecks.h"
#include "routes/Catalogue.h"

#include "routes/Storefronts.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <cmath>

namespace standin {

namespace {

constexpr qint64 kMaxOffset = 100000;
constexpr qint64 kMaxPageSize = 100;

// A pattern that must match the whole text: QRegularExpression's "$" also matches before a final
// line feed, so "5\n" would pass for "5".
QRegularExpression wholeText(const char *pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(pattern)));
}

// Whether the account tracks something in the storefront: an app, a keyword of one, the live
// listing of an own app that its developer account sent, or a keyword list or a row of one (kept
// when the app that brought the storefront is no longer tracked, so its rows can still be removed).
bool tracksIn(Db &db, qint64 userId, const QString &code)
{
    return db.one(QStringLiteral("SELECT 1 AS one WHERE EXISTS (SELECT 1 FROM tracked_apps a WHERE a.user_id = ?1 AND (a.country = ?2"
                                 " OR EXISTS (SELECT 1 FROM tracked_keywords k WHERE k.app_id = a.id AND k.country = ?2)"
                                 " OR EXISTS (SELECT 1 FROM live_listings l WHERE l.app_id = a.id AND l.country = ?2)))"
                                 " OR EXISTS (SELECT 1 FROM keyword_lists s WHERE s.user_id = ?1 AND (s.country = ?2"
                                 " OR EXISTS (SELECT 1 FROM keyword_list_terms t WHERE t.list_id = s.id AND t.country = ?2)))"),
                  {userId, code})
        .has_value();
}

QString numberRangeMessage(qint64 lo, qint64 hi)
{
    return QStringLiteral("Choose a whole number from %1 to %2.").arg(lo).arg(hi);
}

// The field as a message names it: "period_days" reads "period days".
QString fieldWords(const QString &field)
{
    QString words = field;
    return words.replace(QLatin1Char('_'), QLatin1Char(' '));
}

} // namespace

Reply fieldRefusal(const QString &field, const QString &message)
{
    return Reply::validation(QJsonObject{{field, QJsonArray{message}}}, message);
}

QString countryCode(const QString &code)
{
    return code.trimmed().toLower();
}

QString askedSpelling(Asked kind, const QString &text)
{
    if (kind == Asked::offset || kind == Asked::limit)
        return text;
    if (kind == Asked::filterValue)
        return text.trimmed();
    return text.trimmed().toLower();
}

std::optional<qint64> wholeNumberOf(const QString &text, qint64 lo, qint64 hi)
{
    // Digits alone, without a leading zero: one spelling for each number, as a client writes it.
    static const QRegularExpression digits = wholeText("0|[1-9][0-9]{0,17}");
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    bool fits = false;  // nineteen digits may pass the largest whole number of 64 bits
    const qint64 n = text.toLongLong(&fits);
    if (!fits || n < lo || n > hi)
        return std::nullopt;
    return n;
}

namespace {

// What a value of a counting kind must be.
QString countRangeMessage(Asked kind)
{
    if (kind == Asked::limit)
        return QStringLiteral("The limit must be a whole number from 1 to %1.").arg(kMaxPageSize);
    return QStringLiteral("The offset must be a whole number from 0 to %1.").arg(kMaxOffset);
}

} // namespace

std::optional<QString> askedProblem(Db &db, const Call &call, Asked kind, const QString &value)
{
    switch (kind) {
    case Asked::storePlatform: {
        static const QStringList known{QStringLiteral("ios"), QStringLiteral("android"), QStringLiteral("mac")};
        if (known.contains(value))
            return std::nullopt;
        return QStringLiteral("Choose the platform ios, android or mac.");
    }
    case Asked::senderPlatform: {
        static const QStringList known{QStringLiteral("ios"), QStringLiteral("macos"), QStringLiteral("android"), QStringLiteral("web"),
                                       QStringLiteral("other")};
        if (known.contains(value))
            return std::nullopt;
        return QStringLiteral("Choose the platform ios, macos, android, web or other.");
    }
    case Asked::storefront:
        if (!value.isEmpty() && (isStorefront(value) || (call.userId && tracksIn(db, *call.userId, value))))
            return std::nullopt;
        return QStringLiteral("The selected country is invalid.");
    case Asked::country: {
        static const QRegularExpression twoLetters = wholeText("[a-z]{2}");
        if (twoLetters.match(value).hasMatch() && QLocale::codeToTerritory(value) != QLocale::AnyTerritory)
            return std::nullopt;
        return QStringLiteral("Unknown country code.");
    }
    case Asked::offset:
        if (wholeNumberOf(value, 0, kMaxOffset))
            return std::nullopt;
        return countRangeMessage(kind);
    case Asked::limit:
        if (wholeNumberOf(value, 1, kMaxPageSize))
            return std::nullopt;
        return countRangeMessage(kind);
    case Asked::filterValue:
        return std::nullopt;
    }
    return std::nullopt;
}

Checked<QString> askedQuery(Db &db, const Call &call, const char *name, Asked kind, const QString &fallback)
{
    const std::optional<QString> given = call.query(name);
    if (!given || given->isEmpty())
        return fallback;
    const QString value = askedSpelling(kind, *given);
    if (const auto problem = askedProblem(db, call, kind, value))
        return {fieldRefusal(QString::fromLatin1(name), *problem), *problem};
    return value;
}

Checked<QString> askedField(Db &db, const Call &call, const QJsonObject &body, const char *name, Asked kind, const QString &fallback)
{
    const QJsonValue given = body.value(QLatin1String(name));
    if (given.isUndefined() || given.isNull())
        return fallback;
    const QString value = given.isString() ? askedSpelling(kind, given.toString()) : QString();
    if (const auto problem = askedProblem(db, call, kind, value))
        return {fieldRefusal(QString::fromLatin1(name), *problem), *problem};
    return value;
}

Checked<StoreQuery> askedStoreQuery(Db &db, const Call &call, const QString &country)
{
    const Checked<QString> storefront = askedQuery(db, call, "country", Asked::storefront, country);
    if (!storefront)
        return {storefront.refusal(), storefront.problem()};
    const Checked<QString> platform = askedQuery(db, call, "platform", Asked::storePlatform, QStringLiteral("ios"));
    if (!platform)
        return {platform.refusal(), platform.problem()};
    return StoreQuery{*storefront, *platform};
}

std::optional<Reply> refusedQuery(Db &db, const Call &call, std::initializer_list<AskedItem> items)
{
    for (const AskedItem &item : items)
        if (const Checked<QString> value = askedQuery(db, call, item.name, item.kind); !value)
            return value.refusal();
    return std::nullopt;
}

Checked<qint64> askedQueryNumber(const Call &call, const char *name, Asked kind, qint64 fallback)
{
    const std::optional<QString> given = call.query(name);
    if (!given || given->isEmpty())
        return fallback;
    const qint64 lo = kind == Asked::limit ? 1 : 0;
    const qint64 hi = kind == Asked::limit ? kMaxPageSize : kMaxOffset;
    if (const auto n = wholeNumberOf(*given, lo, hi))
        return *n;
    return {fieldRefusal(QString::fromLatin1(name), countRangeMessage(kind)), countRangeMessage(kind)};
}

Checked<std::optional<qint64>> askedQueryId(const Call &call, const char *name, const std::function<bool(qint64)> &exists,
                                            const QString &notFound)
{
    const std::optional<QString> value = call.query(name);
    if (!value || value->isEmpty())
        return std::optional<qint64>();
    const std::optional<qint64> id = wholeNumberOf(*value, 1, kMostStoreNumber);
    if (!id) {
        const QString problem = QStringLiteral("The %1 is named by its id, a whole number.").arg(fieldWords(QString::fromLatin1(name)));
        return {fieldRefusal(QString::fromLatin1(name), problem), problem};
    }
    if (!exists(*id))
        return Reply::error(404, notFound);
    return id;
}

Checked<QString> askedQueryChoice(const Call &call, const char *name, const Choices &choices, const QString &fallback)
{
    const std::optional<QString> given = call.query(name);
    if (!given || given->isEmpty())
        return fallback;
    const QString value = given->trimmed().toLower();
    if (!choices.known.contains(value))
        return {fieldRefusal(QString::fromLatin1(name), choices.message), choices.message};
    return value;
}

Checked<QString> askedFieldChoice(const QJsonObject &body, const char *name, const Choices &choices, const QString &fallback)
{
    const QJsonValue given = body.value(QLatin1String(name));
    if (given.isUndefined() || given.isNull())
        return fallback;
    const QString value = given.isString() ? given.toString().trimmed().toLower() : QString();
    if (!choices.known.contains(value))
        return {fieldRefusal(QString::fromLatin1(name), choices.message), choices.message};
    return value;
}

Checked<bool> askedQueryFlag(const Call &call, const char *name)
{
    static const Choices flags{{QStringLiteral("1"), QStringLiteral("true"), QStringLiteral("0"), QStringLiteral("false")},
                               QStringLiteral("Choose 1 (on) or 0 (off).")};
    const Checked<QString> value = askedQueryChoice(call, name, flags, QStringLiteral("0"));
    if (!value)
        return {value.refusal(), value.problem()};
    return *value == QLatin1String("1") || *value == QLatin1String("true");
}

std::optional<QString> keptTextProblem(const QString &text, const QString &what, bool multiline)
{
    bool inFlagTags = false;  // after a black flag (U+1F3F4) or a tag following one
    for (const char32_t c : text.toUcs4()) {
        const bool lineBreak = c == U'\n' || c == U'\r' || c == U'\t';
        const bool tag = c >= 0xE0020 && c <= 0xE007F;
        const bool flagTag = tag && inFlagTags;
        inFlagTags = c == 0x1F3F4 || (flagTag && c != 0xE007F);
        if (lineBreak && multiline)
            continue;
        if (QChar::category(c) == QChar::Other_Control || c == 0x2028 || c == 0x2029)
            return what + QStringLiteral(" must not contain control characters.");
        if (c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
            return what + QStringLiteral(" must not contain marks that change the direction of text.");
        // The joiners scripts and emoji are written with, and a flag's tags, are part of the text.
        if (QChar::category(c) == QChar::Other_Format && c != 0x200C && c != 0x200D && !flagTag)
            return what + QStringLiteral(" must not contain invisible characters.");
    }
    return std::nullopt;
}

std::optional<Reply> refusedTexts(const QJsonObject &body, std::initializer_list<const char *> fields, bool multiline)
{
    for (const char *field : fields) {
        const QJsonValue v = body.value(QLatin1String(field));
        if (!v.isString())
            continue;
        if (const auto problem = keptTextProblem(v.toString(), QStringLiteral("The ") + fieldWords(QString::fromLatin1(field)), multiline))
            return fieldRefusal(QString::fromLatin1(field), *problem);
    }
    return std::nullopt;
}

std::optional<QString> wholeNumberProblem(const QJsonValue &value, qint64 lo, qint64 hi)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const double d = value.toDouble(std::nan(""));
    if (value.isDouble() && std::isfinite(d) && d == std::floor(d) && d >= double(lo) && d <= double(hi))
        return std::nullopt;
    return numberRangeMessage(lo, hi);
}

std::optional<Reply> refusedNumbers(const QJsonObject &body, std::initializer_list<NumberField> fields)
{
    for (const NumberField &field : fields)
        if (const auto problem = wholeNumberProblem(body.value(QLatin1String(field.name)), field.lo, field.hi))
            return fieldRefusal(QString::fromLatin1(field.name), *problem);
    return std::nullopt;
}

Checked<qint64> askedQueryNumber(const Call &call, const NumberField &item, qint64 fallback)
{
    const std::optional<QString> given = call.query(item.name);
    if (!given || given->isEmpty())
        return fallback;
    if (const auto n = wholeNumberOf(*given, item.lo, item.hi))
        return *n;
    return {fieldRefusal(QString::fromLatin1(item.name), numberRangeMessage(item.lo, item.hi)), numberRangeMessage(item.lo, item.hi)};
}

namespace {

// Whether an IPv4 address is one the special-purpose registry keeps from the public internet.
bool isNonPublicIPv4(quint32 address)
{
    struct Block {
        quint32 network;
        int bits;
    };
    static const Block blocks[] = {
        {0x00000000, 8},   // 0.0.0.0/8: this network
        {0x0A000000, 8},   // 10.0.0.0/8: private use
        {0x64400000, 10},  // 100.64.0.0/10: shared address space
        {0x7F000000, 8},   // 127.0.0.0/8: loopback
        {0xA9FE0000, 16},  // 169.254.0.0/16: link-local
        {0xAC100000, 12},  // 172.16.0.0/12: private use
        {0xC0000000, 24},  // 192.0.0.0/24: protocol assignments
        {0xC0000200, 24},  // 192.0.2.0/24: documentation
        {0xC0586300, 24},  // 192.88.99.0/24: the former 6to4 relays
        {0xC0A80000, 16},  // 192.168.0.0/16: private use
        {0xC6120000, 15},  // 198.18.0.0/15: benchmarking
        {0xC6336400, 24},  // 198.51.100.0/24: documentation
        {0xCB007100, 24},  // 203.0.113.0/24: documentation
        {0xE0000000, 4},   // 224.0.0.0/4: multicast
        {0xF0000000, 4},   // 240.0.0.0/4: reserved, with the broadcast address
    };
    for (const Block &b : blocks)
        if ((address >> (32 - b.bits)) == (b.network >> (32 - b.bits)))
            return true;
    return false;
}

quint32 ipv4At(const Q_IPV6ADDR &a, int at)
{
    return quint32(a[at]) << 24 | quint32(a[at + 1]) << 16 | quint32(a[at + 2]) << 8 | quint32(a[at + 3]);
}

// Whether the first `bits` bits of `a` are those of `prefix` (bytes, most significant first).
bool inPrefix(const Q_IPV6ADDR &a, std::initializer_list<quint8> prefix, int bits)
{
    int i = 0;
    for (const quint8 byte : prefix) {
        const int left = bits - 8 * i;
        if (left <= 0)
            break;
        const quint8 mask = left >= 8 ? 0xFF : quint8(0xFF << (8 - left));
        if ((a[i] & mask) != (byte & mask))
            return false;
        ++i;
    }
    return true;
}

// Whether an IPv6 address is one the special-purpose registry keeps from the public internet;
// an address that holds an IPv4 one (mapped, NAT64, 6to4) is judged by that address.
bool isNonPublicIPv6(const Q_IPV6ADDR &a)
{
    if (inPrefix(a, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, 96))  // ::ffff:0:0/96: an IPv4 address
        return isNonPublicIPv4(ipv4At(a, 12));
    if (inPrefix(a, {0x00, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0}, 96))  // 64:ff9b::/96: NAT64
        return isNonPublicIPv4(ipv4At(a, 12));
    if (inPrefix(a, {0x20, 0x02}, 16))  // 2002::/16: 6to4
        return isNonPublicIPv4(ipv4At(a, 2));
    // Only global unicast (2000::/3) reaches the internet: the rest is unspecified, loopback, the
    // deprecated IPv4-compatible form, discard-only, local NAT64, unique and link- or site-local,
    // or multicast.
    return !inPrefix(a, {0x20}, 3)
           || inPrefix(a, {0x20, 0x01, 0x00}, 23)        // 2001::/23: protocol assignments (Teredo among them)
           || inPrefix(a, {0x20, 0x01, 0x0D, 0xB8}, 32)  // 2001:db8::/32: documentation
           || inPrefix(a, {0x3F, 0xFF, 0x00}, 20);       // 3fff::/20: documentation
}

} // namespace

bool isInternalHost(const QString &hostText)
{
    QString host = hostText.toLower();
    // "localhost." is "localhost": a name ending in a dot is the same name, written in full.
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (host.isEmpty() || host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost"))
        || host == QLatin1String("localhost.localdomain") || host == QLatin1String("ip6-localhost") || host == QLatin1String("ip6-loopback"))
        return true;
    QHostAddress address;
    if (!address.setAddress(host))
        return false;
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return isNonPublicIPv4(address.toIPv4Address());
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        return isNonPublicIPv6(address.toIPv6Address());
    return true;
}

namespace {

// Letters of Cyrillic and Greek that read as Latin ones (in case-folded text).
bool readsAsLatin(char32_t c)
{
    static const QSet<char32_t> lookAlikes{
        // Cyrillic: а в е к м н о р с т у х і ј ѕ ԁ һ ԛ ԝ ӏ
        0x0430, 0x0432, 0x0435, 0x043A, 0x043C, 0x043D, 0x043E, 0x0440, 0x0441, 0x0442, 0x0443, 0x0445, 0x0456, 0x0458, 0x0455,
        0x0501, 0x04BB, 0x051B, 0x051D, 0x04CF,
        // Greek: α β ε ι κ ν ο ρ τ υ χ
        0x03B1, 0x03B2, 0x03B5, 0x03B9, 0x03BA, 0x03BD, 0x03BF, 0x03C1, 0x03C4, 0x03C5, 0x03C7};
    return lookAlikes.contains(c);
}

// Scripts a part may mix with Latin: the ones written together with it (Japanese, Chinese, Korean).
bool writtenWithLatin(QChar::Script s)
{
    return s == QChar::Script_Latin || s == QChar::Script_Han || s == QChar::Script_Hiragana || s == QChar::Script_Katakana
           || s == QChar::Script_Hangul || s == QChar::Script_Bopomofo;
}

bool partPassesForAnother(const QString &part)
{
    QSet<int> scripts;
    bool allLookAlike = true;
    bool anyLetter = false;
    for (const char32_t c : part.toCaseFolded().toUcs4()) {
        if (!QChar::isLetter(c))
            continue;
        anyLetter = true;
        const QChar::Script s = QChar::script(c);
        if (s != QChar::Script_Common && s != QChar::Script_Inherited)
            scripts.insert(int(s));
        if (!readsAsLatin(c))
            allLookAlike = false;
    }
    if (scripts.size() > 1) {
        for (const int s : std::as_const(scripts))
            if (!writtenWithLatin(QChar::Script(s)))
                return true;
    }
    const bool foreignOnly = scripts.size() == 1 && (scripts.contains(int(QChar::Script_Cyrillic)) || scripts.contains(int(QChar::Script_Greek)));
    return anyLetter && foreignOnly && allLookAlike;
}

} // namespace

bool looksLikeAnotherAddress(const QString &email)
{
    const qsizetype at = email.lastIndexOf(QLatin1Char('@'));
    QStringList parts{email.left(at < 0 ? email.size() : at)};
    if (at >= 0)
        parts << email.mid(at + 1).split(QLatin1Char('.'));
    for (const QString &part : std::as_const(parts))
        if (partPassesForAnother(part))
            return true;
    return false;
}

std::optional<QString> storeIdProblem(const QString &platform, const QString &storeId)
{
    static const QRegularExpression package = wholeText("[A-Za-z][A-Za-z0-9_]*(\\.[A-Za-z][A-Za-z0-9_]*)+");
    if (storeId.isEmpty())
        return std::nullopt;
    if (platform == QLatin1String("android")) {
        if (package.match(storeId).hasMatch())
            return std::nullopt;
        return QStringLiteral("A Google Play app is named by its package name, such as com.example.app.");
    }
    if (!wholeNumberOf(storeId, 1, kMostStoreNumber))
        return QStringLiteral("An App Store app is named by its number, such as 1500047514.");
    // The Apple stores share one id space: an id of the other store's app names no app here.
    if (const auto store = catalogueAppleStore(storeId); store && *store != platform)
        return *store == QLatin1String("mac") ? QStringLiteral("This app is on the Mac App Store.") : QStringLiteral("This app is on the App Store.");
    return std::nullopt;
}

AskedStoreId askedStoreId(const QString &platform, const std::optional<QString> &itunesId, const std::optional<QString> &storeId)
{
    if (platform == QLatin1String("android"))
        return {storeId.value_or(QString()), QStringLiteral("store_id")};
    if (itunesId || !storeId)
        return {itunesId.value_or(QString()), QStringLiteral("itunes_id")};
    return {*storeId, QStringLiteral("store_id")};
}

std::optional<QString> bodyStoreNumber(const QJsonObject &body)
{
    const QJsonValue v = body.value(QLatin1String("itunes_id"));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return v.isDouble() ? QString::number(v.toInteger()) : QStringLiteral("?");
}

std::optional<QString> bodyStoreText(const QJsonObject &body)
{
    const QJsonValue v = body.value(QLatin1String("store_id"));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return v.isString() ? v.toString() : QStringLiteral("?");
}

} // namespace standin
