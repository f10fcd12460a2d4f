/*
 * Converts loosely typed JSON values to and from small tagged types, and prepares metadata changes
 * for a timeline. The filter functions work on plain lists and leave their input untouched:
 * apply() narrows the items by scope, market and field, days() groups neighbouring items by date,
 * and fields() tells which known fields occur. The field names in fieldLabels() and fieldOrder()
 * must be kept in step, since one gives the caption and the other the position.
 */
#include "apps/ListingModels.h"

#include "ui/Formatting.h"

std::optional<QString> MetadataValue::displayText() const
{
    switch (m_kind) {
    case Kind::text:
        // Empty text counts as nothing to show, just like a value of kind none.
        return m_text.isEmpty() ? std::nullopt : std::optional<QString>(m_text);
    case Kind::number:
        return flexibleDecimal(m_number, 0, 2);
    case Kind::none:
        break;
    }
    return std::nullopt;
}

// The leading number keeps the kinds apart, so empty text and none hash from different input
// although both display as nothing.
size_t qHash(const MetadataValue &v, size_t seed)
{
    switch (v.kind()) {
    case MetadataValue::Kind::text: return qHashMulti(seed, 0, v.text());
    case MetadataValue::Kind::number: return qHashMulti(seed, 1, v.number());
    case MetadataValue::Kind::none: break;
    }
    return qHashMulti(seed, 2);
}

// Never rejects a value: null, booleans, arrays and objects all become none. Writing that back
// gives null, so such a value doesn't survive a round trip.
MetadataValue json::Codec<MetadataValue>::read(const QJsonValue &v, json::Keys)
{
    if (v.isString())
        return MetadataValue::fromText(v.toString());
    if (v.isDouble())
        return MetadataValue::fromNumber(v.toDouble());
    return MetadataValue::none();
}

QJsonValue json::Codec<MetadataValue>::write(const MetadataValue &v, json::Keys)
{
    switch (v.kind()) {
    case MetadataValue::Kind::text: return v.text();
    case MetadataValue::Kind::number: return v.number();
    case MetadataValue::Kind::none: break;
    }
    return QJsonValue(QJsonValue::Null);
}

// Follows the same scheme as the hash above: a number for the kind, then the content, and null has
// only its number.
size_t qHash(const JSONValue &v, size_t seed)
{
    switch (v.kind()) {
    case JSONValue::Kind::string: return qHashMulti(seed, 0, v.string());
    case JSONValue::Kind::number: return qHashMulti(seed, 1, v.number());
    case JSONValue::Kind::null: break;
    }
    return qHashMulti(seed, 2);
}

// Anything but a number or a string reads as null, so an unexpected type doesn't make the
// surrounding record fail.
JSONValue json::Codec<JSONValue>::read(const QJsonValue &v, json::Keys)
{
    if (v.isDouble())
        return JSONValue::fromNumber(v.toDouble());
    if (v.isString())
        return JSONValue::fromString(v.toString());
    return JSONValue::null();
}

QJsonValue json::Codec<JSONValue>::write(const JSONValue &v, json::Keys)
{
    switch (v.kind()) {
    case JSONValue::Kind::string: return v.string();
    case JSONValue::Kind::number: return v.number();
    case JSONValue::Kind::null: break;
    }
    return QJsonValue(QJsonValue::Null);
}

// Joins the field and both displayed values without a separator: "title" going from "A" to "B"
// gives "titleAB". An absent or empty side adds nothing.
QString MetadataChange::id() const
{
    QString out = field;
    if (from)
        out += from->displayText().value_or(QString());
    if (to)
        out += to->displayText().value_or(QString());
    return out;
}

const QHash<QString, QString> &MetadataChange::fieldLabels()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const QHash<QString, QString> labels{
        {QStringLiteral("title"), QStringLiteral("Title")},
        {QStringLiteral("short_description"), QStringLiteral("Short description")},
        {QStringLiteral("icon"), QStringLiteral("Icon")},
        {QStringLiteral("screenshots"), QStringLiteral("Screenshots")},
        {QStringLiteral("description"), QStringLiteral("Description")},
        {QStringLiteral("version"), QStringLiteral("Version")},
        {QStringLiteral("price"), QStringLiteral("Price")},
    };
    return labels;
}

namespace MetadataTimelineFilter {

// scopeFromRaw() searches this list, so a scope missing here could be written with rawValue() but
// not read back.
const QList<Scope> &allScopes()
{
    static const QList<Scope> all{Scope::all, Scope::selfOnly, Scope::competitors};
    return all;
}

QString rawValue(Scope scope)
{
    switch (scope) {
    case Scope::all: return QStringLiteral("all");
    case Scope::selfOnly: return QStringLiteral("selfOnly");
    case Scope::competitors: break;
    }
    return QStringLiteral("competitors");
}

std::optional<Scope> scopeFromRaw(const QString &raw)
{
    // Compares exactly, including case: "selfOnly" is found, "selfonly" gives nothing.
    for (Scope s : allScopes())
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

QString Day::id() const
{
    if (date)
        return *date;
    // Undated items can form several groups, so the first entry's id tells them apart, as in
    // "undated-42". A day with neither date nor entries gives "undated-0".
    return QStringLiteral("undated-") + QString::number(entries.isEmpty() ? 0 : entries.first().id);
}

size_t qHash(const Day &day, size_t seed)
{
    // The date's hash seeds that of the entries, so both take part in the result.
    return records::hashValue(day.entries, records::hashValue(day.date, seed));
}

const QList<QString> &fieldOrder()
{
    static const QList<QString> order{QStringLiteral("title"),       QStringLiteral("short_description"),
                                      QStringLiteral("icon"),        QStringLiteral("screenshots"),
                                      QStringLiteral("description"), QStringLiteral("version"),
                                      QStringLiteral("price")};
    return order;
}

// An item must pass the scope, the market and then the field filter; the order of the input is
// kept.
QList<MetadataChangeItem> apply(const QList<MetadataChangeItem> &items, Scope scope, const QString &market,
                                const QSet<QString> &fields)
{
    QList<MetadataChangeItem> out;
    for (const MetadataChangeItem &item : items) {
        if (scope == Scope::selfOnly && !item.isSelf)
            continue;
        if (scope == Scope::competitors && item.isSelf)
            continue;
        // "all" switches the market filter off. For a specific market, items that name no country
        // are left out.
        if (market != QLatin1String("all") && (!item.country || *item.country != market))
            continue;
        const QList<MetadataChange> changes = item.changes.value_or(QList<MetadataChange>());
        if (changes.isEmpty())
            continue;
        // An empty set means no field filter, not "no fields", so the item passes whole.
        if (fields.isEmpty()) {
            out.append(item);
            continue;
        }
        QList<MetadataChange> kept;
        for (const MetadataChange &c : changes)
            if (fields.contains(c.field))
                kept.append(c);
        if (kept.isEmpty())
            continue;
        // Trims a copy. An item with title and price changes, filtered by price, comes out with
        // the price change alone, while the caller's item keeps both.
        MetadataChangeItem cut = item;
        cut.changes = kept;
        out.append(cut);
    }
    return out;
}

QList<QString> fields(const QList<MetadataChangeItem> &items)
{
    QSet<QString> seen;
    for (const MetadataChangeItem &item : items)
        if (item.changes)
            for (const MetadataChange &c : *item.changes)
                seen.insert(c.field);
    QList<QString> out;
    // Walks the fixed order instead of the set, whose order is arbitrary. A field that isn't in
    // fieldOrder() is left out even if items contain it.
    for (const QString &f : fieldOrder())
        if (seen.contains(f))
            out.append(f);
    return out;
}

QList<Day> days(const QList<MetadataChangeItem> &items)
{
    QList<Day> out;
    for (const MetadataChangeItem &item : items) {
        // Compares with the last group only, so items must arrive sorted by date: dates A, A, B, A
        // give three groups, the last a second A. Neighbours that both lack a date share a group.
        if (!out.isEmpty() && out.last().date == item.date)
            out.last().entries.append(item);
        else
            out.append(Day{item.date, {item}});
    }
    return out;
}

} // namespace MetadataTimelineFilter
