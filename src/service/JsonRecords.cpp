// Reading a record's fields: the layouts a model's coding builds, and the readers that fill a
// record from a document's object or straight from the text.
#include "service/Json.h"

#include <QCborMap>
#include <QCborValue>
#include <QVarLengthArray>

#include <algorithm>
#include <unordered_map>

namespace json::detail {

namespace {

// Finds where the member of each field of a record lies in its object: places[i] is the place of
// field i's member in the object's order, left at -1 when the key is missing; names[i] is the key
// of field i.
void findFields(const QJsonObject &obj, const QList<QString> &names, qsizetype *places)
{
    const auto begin = obj.constBegin();
    const auto end = obj.constEnd();
    for (qsizetype i = 0; i < names.size(); ++i) {
        auto it = obj.constFind(names[i]);
        if (it != end)
            places[i] = it - begin;
    }
}

// The members of the object a record is read from, read where they lie.
class RecordSource {
public:
    // texts: where the text fields of the record type share recurring texts; nullptr for none.
    RecordSource(const QJsonObject &obj, RecentTexts *texts) : m_obj(obj), m_texts(texts) {}
    const QCborMap &sent()
    {
        if (!m_sent)
            m_sent = QCborMap::fromJsonObject(m_obj);
        return *m_sent;
    }
    QJsonValue value(qsizetype place) const { return *(m_obj.constBegin() + place); }
    bool isString(qsizetype place) const { return (*(m_obj.constBegin() + place)).type() == QJsonValue::String; }
    // The string at `place`, which is text field `field` of the record.
    QString text(qsizetype place, qsizetype field)
    {
        if (!m_texts || !m_texts->remembers(field))
            return (*(m_obj.constBegin() + place)).toString();
        return m_texts->text((sent().constBegin() + place).value(), field, Keys::plain);
    }

private:
    const QJsonObject &m_obj;
    RecentTexts *m_texts;
    std::optional<QCborMap> m_sent;
};

// A record's keys in the analytics mode, in the form a document holds its keys: an object's keys
// are compared where they lie instead of being copied out one by one.
struct AnalyticsKeyMatcher {
    QList<QCborValue> keys;  // field i's name at 2i, its snake_case form at 2i + 1 (null: none)
    // The indexes into keys of the names and the snake_case forms there are, in the order of their
    // texts: the order in which an object hands its keys, so that matching an object's members in
    // turn mostly compares each key once.
    QList<int> order;
    QList<bool> sameAsNext;  // order[k] has the same text as order[k + 1]
    // Per index into keys: the text converts by the analytics rule to the name of another field.
    QList<bool> convertsElsewhere;
};

AnalyticsKeyMatcher makeAnalyticsKeyMatcher(const AnalyticsKeyTable &table)
{
    AnalyticsKeyMatcher m;
    QList<std::pair<QString, int>> texts;
    for (qsizetype i = 0; i < table.names.size(); ++i) {
        const QString *forms[] = {&table.names[i], &table.snake[i]};
        for (int form = 0; form < 2; ++form) {
            const QString &text = *forms[form];
            const int c = int(2 * i + form);
            const bool present = form == 0 || !text.isEmpty();
            m.keys.append(present ? QCborValue(text) : QCborValue());
            const int converted = present && text.contains(QLatin1Char('_')) ? table.byName.value(camelCase(text), -1) : -1;
            m.convertsElsewhere.append(converted >= 0 && converted != i);
            if (present)
                texts.append({text, c});
        }
    }
    std::sort(texts.begin(), texts.end());
    for (qsizetype k = 0; k < texts.size(); ++k) {
        m.order.append(texts[k].second);
        m.sameAsNext.append(k + 1 < texts.size() && texts[k + 1].first == texts[k].first);
    }
    return m;
}

// What reading a record type in the analytics mode keeps from one record to the next: the matcher
// of its keys, and the recent texts its text fields share. The records of an analytics answer
// come by the thousand and mostly repeat their short texts (an event's name, platform and version).
struct AnalyticsReading {
    AnalyticsKeyMatcher matcher;
    RecentTexts texts;
};

AnalyticsReading &analyticsReading(const AnalyticsKeyTable &table)
{
    // Per thread, so that threads decoding at once share nothing; a record's table lives as long
    // as the program, so its address names it. (The map keeps its entries in place as it grows.)
    thread_local std::unordered_map<const AnalyticsKeyTable *, AnalyticsReading> readings;
    thread_local const AnalyticsKeyTable *lastTable = nullptr;
    thread_local AnalyticsReading *lastReading = nullptr;
    if (lastTable != &table) {
        auto it = readings.find(&table);
        if (it == readings.end())
            it = readings.emplace(&table, AnalyticsReading{makeAnalyticsKeyMatcher(table), {}}).first;
        lastTable = &table;
        lastReading = &it->second;
    }
    return *lastReading;
}

// findFields() in the analytics mode: under the field name or its snake_case form, else under any
// key that converts to the field name. `sent` is obj seen as CBOR (the same members).
void findAnalyticsFields(const QJsonObject &obj, const QCborMap &sent, Keys keys, const AnalyticsKeyTable &table,
                         const AnalyticsKeyMatcher &matcher, qsizetype *places)
{
    // Only the analytics mode itself takes a field under its snake_case form or another spelling.
    const bool converts = keys == Keys::analytics;
    const qsizetype candidates = matcher.order.size();
    // A field found under its name keeps it, whichever of its name and snake_case form comes first.
    QVarLengthArray<bool, 32> byName(table.names.size(), false);
    bool otherKeys = false;
    // One pass over the members; each key is looked for from just after the last one found.
    qsizetype place = 0;
    qsizetype next = 0;
    for (auto it = sent.constBegin(); it != sent.constEnd(); ++it, ++place) {
        const QCborValue key = it.key();
        qsizetype at = -1;
        for (qsizetype k = 0; k < candidates; ++k) {
            const qsizetype i = next + k < candidates ? next + k : next + k - candidates;
            const int c = matcher.order[i];
            if ((c % 2 == 0 || converts) && key == matcher.keys[c]) {
                at = i;
                break;
            }
        }
        if (at < 0) {
            otherKeys = true;
            continue;
        }
        // Every field whose name or snake_case form this key is.
        while (at > 0 && matcher.sameAsNext[at - 1])
            --at;
        for (;; ++at) {
            const int c = matcher.order[at];
            const qsizetype field = c / 2;
            const bool isName = c % 2 == 0;
            if (isName || converts) {
                if (isName)
                    byName[field] = true;
                if (isName || !byName[field])
                    places[field] = place;
                otherKeys = otherKeys || (converts && matcher.convertsElsewhere[c]);
            }
            if (!matcher.sameAsNext[at])
                break;
        }
        next = at + 1 < candidates ? at + 1 : 0;
    }
    // Keys in another spelling (Plan_Name, a__b) are converted one by one; the first in the
    // object's order that converts to the name of a field not found otherwise is taken for it.
    if (!converts || !otherKeys)
        return;
    place = 0;
    for (auto it = obj.constBegin(); it != obj.constEnd(); ++it, ++place) {
        // A key without "_" converts to itself, and the comparisons above have looked for it.
        const QString key = it.key();
        if (!key.contains(QLatin1Char('_')))
            continue;
        auto idx = table.byName.constFind(analyticsKey(key, keys));
        if (idx != table.byName.constEnd() && places[*idx] < 0)
            places[*idx] = place;
    }
}

} // namespace

void addField(RecordLayout &layout, const FieldSlot &slot)
{
    layout.fields.append(slot);
}

void finishLayout(RecordLayout &layout)
{
    QList<const char *> names;
    QList<const char *> explicitKeys;
    for (const FieldSlot &f : std::as_const(layout.fields)) {
        names.append(f.name);
        explicitKeys.append(f.wireKey);
    }
    layout.keys = makeKeyTable(names, explicitKeys);
    layout.analytics = makeAnalyticsKeyTable(names);
}

namespace {

// Reads field i of a record from the member at `place` (-1: the key is missing). A text field
// holding a string is read where it lies; any other value goes through the field's read function.
inline void readSlot(char *record, const FieldSlot &f, RecordSource &src, qsizetype place, qsizetype i, const QString &key,
                     Keys keys)
{
    void *member = record + f.offset;
    if (place < 0) {
        f.read(member, nullptr, key, keys, f);
        return;
    }
    if (f.text != TextMember::none && !f.reader && src.isString(place)) {
        if (f.text == TextMember::text)
            *static_cast<QString *>(member) = src.text(place, i);
        else
            *static_cast<std::optional<QString> *>(member) = src.text(place, i);
        return;
    }
    const QJsonValue v = src.value(place);
    f.read(member, &v, key, keys, f);
}

} // namespace

// One pass over the object's members finds each field's place; each field is then read from its
// member where it lies.
void readFields(void *record, const RecordLayout &layout, const QJsonValue &value, Keys keys)
{
    if (!value.isObject())
        fail("an object", value);
    const QJsonObject obj = value.toObject();
    const qsizetype n = layout.fields.size();
    QVarLengthArray<qsizetype, 32> at(n, -1);
    char *const out = static_cast<char *>(record);
    if (isAnalytics(keys)) {
        const AnalyticsKeyTable &table = layout.analytics;
        AnalyticsReading &reading = analyticsReading(table);
        RecordSource src(obj, &reading.texts);
        findAnalyticsFields(obj, src.sent(), keys, table, reading.matcher, at.data());
        // Every field's value is read in the analytics mode; a field named "props" or "values"
        // keeps the keys of its object's members as sent.
        for (qsizetype i = 0; i < n; ++i)
            readSlot(out, layout.fields[i], src, at[i], i, table.names[i], table.asSent[i] ? Keys::analyticsAsSent : Keys::analytics);
        return;
    }
    // A field is read under its own key only: a key in another spelling is not taken for it.
    const QList<QString> &names = keys == Keys::wire ? layout.keys.wire : layout.keys.plain;
    findFields(obj, names, at.data());
    RecordSource src(obj, nullptr);
    for (qsizetype i = 0; i < n; ++i)
        readSlot(out, layout.fields[i], src, at[i], i, names[i], keys);
}

namespace {

// Reads the value next in the text into field f's member, as readSlot() reads it from a document.
// texts: where the text fields of the record type share recurring texts (field: this one's index);
// nullptr for none.
inline void readMemberFromText(char *record, const FieldSlot &f, TextCursor &text, Keys keys, const QString &key,
                               RecentTexts *texts = nullptr, qsizetype field = 0)
{
    void *member = record + f.offset;
    const char first = text.peek();
    if (first == '"' && f.text != TextMember::none && !f.reader) {
        QString value;
        std::optional<QByteArrayView> sent;
        if (texts && texts->remembers(field) && (sent = text.plainString()))
            value = texts->text(*sent, field, Keys::plain);
        else
            value = text.string();
        if (f.text == TextMember::text)
            *static_cast<QString *>(member) = std::move(value);
        else
            *static_cast<std::optional<QString> *>(member) = std::move(value);
    } else if ((first == '{' || first == '[') && f.readText) {
        f.readText(member, text, keys, f);
    } else {
        const QJsonValue v = text.value(f.number);
        f.read(member, &v, key, keys, f);
    }
}

// readFields() of the analytics mode, from the text. A member is taken for a field when its key is
// the field's name or, in Keys::analytics, its snake_case form, and no other field could take it;
// a field sent under both keeps the value under its name. A key in another spelling that converts
// to a field's name (day_7 for day7) is taken for a field sent under neither. Whatever would
// decide by the document's order of the keys is left to the document: a key two fields could
// take, one sent twice, two other spellings of one name, and a key that would replace a value
// already read (a name after its snake_case form or another spelling).
void readAnalyticsFieldsText(void *record, const RecordLayout &layout, TextCursor &text, Keys keys)
{
    text.expect('{');
    const AnalyticsKeyTable &table = layout.analytics;
    RecentTexts &texts = analyticsReading(table).texts;
    const bool converts = keys == Keys::analytics;
    const qsizetype n = layout.fields.size();
    enum : unsigned char { underName = 1, underSnake = 2, underOther = 4 };
    QVarLengthArray<unsigned char, 32> seen(n, 0);
    char *const out = static_cast<char *>(record);
    if (!text.take('}')) {
        qsizetype next = 0;  // members mostly come in the order of the fields
        do {
            const QByteArrayView key = text.key();
            qsizetype i = -1;
            bool byName = false;
            for (qsizetype k = 0; k < n; ++k) {
                const qsizetype j = next + k < n ? next + k : next + k - n;
                if (table.nameText[j] == key) {
                    i = j;
                    byName = true;
                    break;
                }
                if (converts && !table.snakeText[j].isEmpty() && table.snakeText[j] == key) {
                    i = j;
                    break;
                }
            }
            if (i < 0) {
                // A key without "_" converts to itself, and the comparisons above have looked for it.
                if (converts && key.contains('_')) {
                    const auto other = table.byName.constFind(analyticsKey(QString::fromUtf8(key), keys));
                    if (other != table.byName.constEnd() && !(seen[*other] & (underName | underSnake))) {
                        const qsizetype j = *other;
                        if (seen[j] & underOther)
                            throw TextCursor::Unread{};  // which one the field takes is the document's order
                        seen[j] |= underOther;
                        readMemberFromText(out, layout.fields[j], text, table.asSent[j] ? Keys::analyticsAsSent : Keys::analytics,
                                           table.names[j], &texts, j);
                        continue;
                    }
                }
                text.skip();
                continue;
            }
            if (!(byName ? table.nameOnlyHere[i] : table.snakeOnlyHere[i]))
                throw TextCursor::Unread{};
            const unsigned char form = byName ? underName : underSnake;
            if (seen[i] & form)
                throw TextCursor::Unread{};  // sent twice
            if ((byName && (seen[i] & underSnake)) || (seen[i] & underOther))
                throw TextCursor::Unread{};  // a value read already would give way to this one
            const bool shadowed = seen[i] & underName;  // the name's value is kept
            seen[i] |= form;
            next = i + 1 < n ? i + 1 : 0;
            if (shadowed) {
                text.skip();
                continue;
            }
            readMemberFromText(out, layout.fields[i], text, table.asSent[i] ? Keys::analyticsAsSent : Keys::analytics, table.names[i],
                               &texts, i);
        } while (text.take(','));
        text.expect('}');
    }
    for (qsizetype i = 0; i < n; ++i) {
        if (!seen[i]) {
            const FieldSlot &f = layout.fields[i];
            f.read(out + f.offset, nullptr, table.names[i], table.asSent[i] ? Keys::analyticsAsSent : Keys::analytics, f);
        }
    }
}

} // namespace

// Reads the members of an object from the text in the order they come, each into its field's
// member, then the fields whose keys did not come as readFields() reads a missing key. A key sent
// twice is left to the document (which keeps its last value).
void readFieldsText(void *record, const RecordLayout &layout, TextCursor &text, Keys keys)
{
    if (isAnalytics(keys)) {
        readAnalyticsFieldsText(record, layout, text, keys);
        return;
    }
    text.expect('{');
    const qsizetype n = layout.fields.size();
    const QList<QByteArray> &sent = keys == Keys::wire ? layout.keys.wireText : layout.keys.plainText;
    const QList<QString> &names = keys == Keys::wire ? layout.keys.wire : layout.keys.plain;
    QVarLengthArray<bool, 32> seen(n, false);
    char *const out = static_cast<char *>(record);
    if (!text.take('}')) {
        qsizetype next = 0;  // members mostly come in the order of the fields
        do {
            const QByteArrayView key = text.key();
            qsizetype i = -1;
            for (qsizetype k = 0; k < n && i < 0; ++k) {
                const qsizetype j = next + k < n ? next + k : next + k - n;
                if (sent[j] == key)
                    i = j;
            }
            if (i < 0) {
                text.skip();
                continue;
            }
            if (seen[i])
                throw TextCursor::Unread{};
            seen[i] = true;
            next = i + 1 < n ? i + 1 : 0;
            readMemberFromText(out, layout.fields[i], text, keys, names[i]);
        } while (text.take(','));
        text.expect('}');
    }
    for (qsizetype i = 0; i < n; ++i) {
        if (!seen[i]) {
            const FieldSlot &f = layout.fields[i];
            f.read(out + f.offset, nullptr, names[i], keys, f);
        }
    }
}

} // namespace json::detail
