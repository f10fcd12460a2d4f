#include "routes/RequestChecks.h"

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

bool isWholeNumberText(const QString &text, qint64 lo, qint64 hi)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    if (!digits.match(text).hasMatch())
        return false;
    const qint64 n = text.toLongLong();
    return n >= lo && n <= hi;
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

std::optional<QString> askedProblem(Db &db, const Call &call, Asked kind, const QString &value)
{
    if (value.isEmpty())
        return std::nullopt;
    const QString lower = value.trimmed().toLower();
    switch (kind) {
    case Asked::storePlatform: {
        static const QStringList known{QStringLiteral("ios"), QStringLiteral("android"), QStringLiteral("mac")};
        if (known.contains(lower))
            return std::nullopt;
        return QStringLiteral("Choose the platform ios, android or mac.");
    }
    case Asked::senderPlatform: {
        static const QStringList known{QStringLiteral("ios"), QStringLiteral("macos"), QStringLiteral("android"), QStringLiteral("web"),
                                       QStringLiteral("other")};
        if (known.contains(lower))
            return std::nullopt;
        return QStringLiteral("Choose the platform ios, macos, android, web or other.");
    }
    case Asked::storefront:
        if (isStorefront(lower) || (call.userId && tracksIn(db, *call.userId, lower)))
            return std::nullopt;
        return QStringLiteral("Unknown storefront.");
    case Asked::country: {
        static const QRegularExpression twoLetters(QStringLiteral("^[a-z]{2}$"));
        if (twoLetters.match(lower).hasMatch() && QLocale::codeToTerritory(lower) != QLocale::AnyTerritory)
            return std::nullopt;
        return QStringLiteral("Unknown country code.");
    }
    case Asked::offset:
        if (isWholeNumberText(value, 0, kMaxOffset))
            return std::nullopt;
        return QStringLiteral("The offset must be a whole number from 0 to %1.").arg(kMaxOffset);
    case Asked::limit:
        if (isWholeNumberText(value, 1, kMaxPageSize))
            return std::nullopt;
        return QStringLiteral("The limit must be a whole number from 1 to %1.").arg(kMaxPageSize);
    }
    return std::nullopt;
}

std::optional<Reply> refusedQuery(Db &db, const Call &call, std::initializer_list<AskedItem> items)
{
    for (const AskedItem &item : items) {
        const std::optional<QString> value = call.query(item.name);
        if (!value)
            continue;
        if (const auto problem = askedProblem(db, call, item.kind, *value))
            return fieldRefusal(QString::fromLatin1(item.name), *problem);
    }
    return std::nullopt;
}

std::optional<Reply> refusedQueryId(const Call &call, const char *name, const std::function<bool(qint64)> &exists,
                                    const QString &notFound)
{
    const std::optional<QString> value = call.query(name);
    if (!value)
        return std::nullopt;
    bool ok = false;
    const qint64 id = value->toLongLong(&ok);
    if (!ok || !exists(id))
        return Reply::error(404, notFound);
    return std::nullopt;
}

std::optional<QString> keptTextProblem(const QString &text, const QString &what, bool multiline)
{
    for (const char32_t c : text.toUcs4()) {
        const bool lineBreak = c == U'\n' || c == U'\r' || c == U'\t';
        if (lineBreak && multiline)
            continue;
        if (QChar::category(c) == QChar::Other_Control || c == 0x2028 || c == 0x2029)
            return what + QStringLiteral(" must not contain control characters.");
        if (c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
            return what + QStringLiteral(" must not contain marks that change the direction of text.");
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

std::optional<Reply> refusedQueryNumbers(const Call &call, std::initializer_list<NumberField> items)
{
    for (const NumberField &item : items) {
        const std::optional<QString> value = call.query(item.name);
        if (value && !isWholeNumberText(*value, item.lo, item.hi))
            return fieldRefusal(QString::fromLatin1(item.name), numberRangeMessage(item.lo, item.hi));
    }
    return std::nullopt;
}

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
    // An IPv4 address written as an IPv6 one (::ffff:127.0.0.1) is that IPv4 address.
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        address = QHostAddress(v4);
    const bool privateUse = address.isInSubnet(QHostAddress(QStringLiteral("10.0.0.0")), 8)
                            || address.isInSubnet(QHostAddress(QStringLiteral("172.16.0.0")), 12)
                            || address.isInSubnet(QHostAddress(QStringLiteral("192.168.0.0")), 16)
                            || address.isInSubnet(QHostAddress(QStringLiteral("100.64.0.0")), 10)
                            || address.isInSubnet(QHostAddress(QStringLiteral("0.0.0.0")), 8);
    return address.isLoopback() || privateUse || address.isLinkLocal() || address.isUniqueLocalUnicast() || address.isNull()
           || address.isBroadcast() || address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6;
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
    static const QRegularExpression package(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*(\\.[A-Za-z][A-Za-z0-9_]*)+$"));
    if (storeId.isEmpty() || platform.compare(QLatin1String("android"), Qt::CaseInsensitive) != 0 || package.match(storeId).hasMatch())
        return std::nullopt;
    return QStringLiteral("A Google Play app is named by its package name, such as com.example.app.");
}

} // namespace standin
