#pragma once
// The app's presence in the stores, as the app detail carries it: its listing in each market,
// where it is and is not available, and the timeline of listing changes of the app and its
// competitors, with the pure functions the metadata timeline filters and groups them by. Also the
// free-form cell value of the App Store source breakdowns.
#include "apps/RecordHash.h"
#include "service/Json.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The old or new value of a changed listing field: text, a number, or none.
class MetadataValue {
public:
    enum class Kind { text, number, none };
    MetadataValue() = default;
    static MetadataValue fromText(const QString &t) { MetadataValue v; v.m_kind = Kind::text; v.m_text = t; return v; }
    static MetadataValue fromNumber(double n) { MetadataValue v; v.m_kind = Kind::number; v.m_number = n; return v; }
    static MetadataValue none() { return {}; }

    Kind kind() const { return m_kind; }
    const QString &text() const { return m_text; }
    double number() const { return m_number; }
    // The text shown for the value: a non-empty text, a number with zero to two fraction digits;
    // nothing for an empty text and for none.
    std::optional<QString> displayText() const;

    friend bool operator==(const MetadataValue &a, const MetadataValue &b)
    {
        if (a.m_kind != b.m_kind)
            return false;
        switch (a.m_kind) {
        case Kind::text: return a.m_text == b.m_text;
        case Kind::number: return a.m_number == b.m_number;
        case Kind::none: return true;
        }
        return true;
    }

private:
    Kind m_kind = Kind::none;
    QString m_text;
    double m_number = 0;
};
size_t qHash(const MetadataValue &v, size_t seed = 0);

// Null reads as none, a string as text, a number as number, anything else as none; never fails.
template <>
struct json::Codec<MetadataValue> {
    static MetadataValue read(const QJsonValue &v, json::Keys);
    static QJsonValue write(const MetadataValue &v, json::Keys);
};

// A free-form breakdown cell: text, a number or null.
class JSONValue {
public:
    enum class Kind { string, number, null };
    JSONValue() = default;
    static JSONValue fromString(const QString &s) { JSONValue v; v.m_kind = Kind::string; v.m_string = s; return v; }
    static JSONValue fromNumber(double n) { JSONValue v; v.m_kind = Kind::number; v.m_number = n; return v; }
    static JSONValue null() { return {}; }

    Kind kind() const { return m_kind; }
    const QString &string() const { return m_string; }
    double number() const { return m_number; }
    // The number of a number cell; 0 for any other cell (how a chart counts it).
    double numberOrZero() const { return m_kind == Kind::number ? m_number : 0; }

    friend bool operator==(const JSONValue &a, const JSONValue &b)
    {
        if (a.m_kind != b.m_kind)
            return false;
        switch (a.m_kind) {
        case Kind::string: return a.m_string == b.m_string;
        case Kind::number: return a.m_number == b.m_number;
        case Kind::null: return true;
        }
        return true;
    }

private:
    Kind m_kind = Kind::null;
    QString m_string;
    double m_number = 0;
};
size_t qHash(const JSONValue &v, size_t seed = 0);

// Null reads as null, a number as number, a string as string, anything else as null; never fails.
template <>
struct json::Codec<JSONValue> {
    static JSONValue read(const QJsonValue &v, json::Keys);
    static QJsonValue write(const JSONValue &v, json::Keys);
};

// The app's store listing in one market. Identity: country.
struct MarketListing {
    QString country;
    std::optional<QString> name;
    std::optional<QString> version;
    std::optional<QList<QString>> genres;
    std::optional<QString> description;
    std::optional<QList<QString>> screenshots;
    std::optional<double> price;
    std::optional<QString> currency;
    std::optional<QString> syncedAt;
    std::optional<QString> storeUrl;
    std::optional<QString> shortDescription;
    std::optional<bool> notOnMac;

    friend bool operator==(const MarketListing &, const MarketListing &) = default;
    static auto jsonFields()
    {
        using T = MarketListing;
        return std::make_tuple(json::field("country", &T::country), json::field("name", &T::name),
                               json::field("version", &T::version), json::field("genres", &T::genres),
                               json::field("description", &T::description), json::field("screenshots", &T::screenshots),
                               json::field("price", &T::price), json::field("currency", &T::currency),
                               json::field("syncedAt", &T::syncedAt), json::field("storeUrl", &T::storeUrl),
                               json::field("shortDescription", &T::shortDescription),
                               json::field("notOnMac", &T::notOnMac));
    }
};
QM_RECORD_HASH(MarketListing)

// Whether the app is live in one market. Identity: country.
struct MarketAvailability {
    QString country;
    bool available = false;
    bool enteredRecently = false;
    bool lostRecently = false;

    friend bool operator==(const MarketAvailability &, const MarketAvailability &) = default;
    static auto jsonFields()
    {
        using T = MarketAvailability;
        return std::make_tuple(json::field("country", &T::country), json::field("available", &T::available),
                               json::field("enteredRecently", &T::enteredRecently),
                               json::field("lostRecently", &T::lostRecently));
    }
};
QM_RECORD_HASH(MarketAvailability)

// One changed listing field.
struct MetadataChange {
    QString field;  // "title", "short_description", "icon", "screenshots", ... as the service names it
    std::optional<MetadataValue> from;
    std::optional<MetadataValue> to;
    std::optional<QList<QString>> urls;
    std::optional<QList<QString>> added;  // screenshots the change added

    // field + display text of from + display text of to, no separators.
    QString id() const;
    // The seven fields with a label of their own ("short_description" -> "Short description").
    static const QHash<QString, QString> &fieldLabels();

    friend bool operator==(const MetadataChange &, const MetadataChange &) = default;
    static auto jsonFields()
    {
        using T = MetadataChange;
        return std::make_tuple(json::field("field", &T::field), json::field("from", &T::from), json::field("to", &T::to),
                               json::field("urls", &T::urls), json::field("added", &T::added));
    }
};
QM_RECORD_HASH(MetadataChange)

// One event of the listing-change timeline. Identity: id.
struct MetadataChangeItem {
    qint64 id = 0;
    std::optional<QString> appName;
    std::optional<QString> appIcon;
    bool isSelf = false;  // the tracked app's own change, else a competitor's
    std::optional<QString> country;
    std::optional<QList<MetadataChange>> changes;
    std::optional<QString> at;
    std::optional<QString> date;  // the grouping key of the timeline

    friend bool operator==(const MetadataChangeItem &, const MetadataChangeItem &) = default;
    static auto jsonFields()
    {
        using T = MetadataChangeItem;
        return std::make_tuple(json::field("id", &T::id), json::field("appName", &T::appName),
                               json::field("appIcon", &T::appIcon), json::field("isSelf", &T::isSelf),
                               json::field("country", &T::country), json::field("changes", &T::changes),
                               json::field("at", &T::at), json::field("date", &T::date));
    }
};
QM_RECORD_HASH(MetadataChangeItem)

// Filtering and grouping of the listing-change timeline.
namespace MetadataTimelineFilter {

enum class Scope { all, selfOnly, competitors };
const QList<Scope> &allScopes();
QString rawValue(Scope scope);  // "all", "selfOnly", "competitors"
std::optional<Scope> scopeFromRaw(const QString &raw);

struct Day {
    std::optional<QString> date;
    QList<MetadataChangeItem> entries;
    // date, else "undated-" + the id of the first entry (0 without entries).
    QString id() const;
    friend bool operator==(const Day &, const Day &) = default;
};
size_t qHash(const Day &day, size_t seed = 0);

// The filterable field names in their fixed order.
const QList<QString> &fieldOrder();
// The items of the scope and market ("all" for every market) that have changes, cut to the
// given fields (none for every field); items left without changes are dropped. Input order.
QList<MetadataChangeItem> apply(const QList<MetadataChangeItem> &items, Scope scope, const QString &market,
                                const QSet<QString> &fields);
// The names of fieldOrder() that some change of the items is about, in that order.
QList<QString> fields(const QList<MetadataChangeItem> &items);
// Consecutive items of one date grouped into days, in the given order.
QList<Day> days(const QList<MetadataChangeItem> &items);

} // namespace MetadataTimelineFilter
