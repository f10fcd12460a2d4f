#include "service/Json.h"

#include <QCborMap>
#include <QCborValue>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace json {

QString snakeCase(QStringView name)
{
    QString out;
    out.reserve(name.size() + 4);
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = name[i];
        if (i > 0 && c.isUpper()) {
            const bool continuesRun = name[i - 1].isUpper();
            const bool lowerFollows = i + 1 < n && name[i + 1].isLower();
            // A new word starts at a capital that doesn't continue a run of capitals, and at the
            // last capital of a run when a lower-case letter follows it (URLString -> url_string).
            if (!continuesRun || lowerFollows)
                out += QLatin1Char('_');
        }
        out += c.toLower();
    }
    return out;
}

QString camelCase(QStringView key)
{
    qsizetype first = 0;
    qsizetype last = key.size() - 1;
    while (first <= last && key[first] == QLatin1Char('_'))
        ++first;
    if (first > last)
        return key.toString();  // nothing but underscores
    while (last > first && key[last] == QLatin1Char('_'))
        --last;
    const QStringView core = key.mid(first, last - first + 1);
    if (!core.contains(QLatin1Char('_')))
        return key.toString();
    QString out;
    out.reserve(key.size());
    out += key.left(first);
    // ASCII keys (nearly all) are cased here character by character; others by QString's rules.
    bool ascii = true;
    for (QChar c : core)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        bool pieceStart = false;  // the first piece stays lower case
        for (QChar c : core) {
            if (c == QLatin1Char('_')) {
                pieceStart = !out.isEmpty() && out.size() > first;
                continue;
            }
            const char16_t u = c.unicode();
            const bool upper = u >= 'A' && u <= 'Z';
            const bool lower = u >= 'a' && u <= 'z';
            if (pieceStart && lower)
                out += QChar(char16_t(u - 'a' + 'A'));
            else if (!pieceStart && upper)
                out += QChar(char16_t(u - 'A' + 'a'));
            else
                out += c;
            pieceStart = false;
        }
        out += key.mid(last + 1);
        return out;
    }
    bool firstPiece = true;
    for (QStringView piece : core.split(QLatin1Char('_'), Qt::SkipEmptyParts)) {
        if (firstPiece) {
            out += piece.toString().toLower();
            firstPiece = false;
        } else {
            out += piece.left(1).toString().toUpper();
            out += piece.mid(1).toString().toLower();
        }
    }
    out += key.mid(last + 1);
    return out;
}

namespace detail {

QString typeName(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

void fail(const char *expected, const QJsonValue &got)
{
    throw DecodeError(QStringLiteral("expected %1, found %2").arg(QLatin1String(expected), typeName(got)));
}

void failMissing(const QString &key)
{
    throw DecodeError(QStringLiteral("the key is missing"), key);
}

void rethrowIn(const QString &key, const DecodeError &inner)
{
    QString path = key;
    if (!inner.path.isEmpty())
        path += inner.path.startsWith(QLatin1Char('[')) ? inner.path : QLatin1Char('.') + inner.path;
    throw DecodeError(inner.reason, path);
}

KeyTable makeKeyTable(const QList<const char *> &names, const QList<const char *> &explicitKeys)
{
    KeyTable t;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString name = QString::fromLatin1(names[i]);
        const QString wire = explicitKeys[i] ? QString::fromLatin1(explicitKeys[i]) : snakeCase(name);
        t.plain.append(name);
        t.wire.append(wire);
        QByteArray wireOut, plainOut;
        appendString(wireOut, wire);
        appendString(plainOut, name);
        t.wireOut.append(wireOut + ':');
        t.plainOut.append(plainOut + ':');
        t.wireText.append(wire.toUtf8());
        t.plainText.append(name.toUtf8());
        // A field is found under its own backend key only. A key in another spelling that would
        // convert to the same name ("in_top_10" for inTop10) is not taken for it, so a required
        // field sent that way is missing.
    }
    return t;
}

AnalyticsKeyTable makeAnalyticsKeyTable(const QList<const char *> &names)
{
    AnalyticsKeyTable t;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString name = QString::fromLatin1(names[i]);
        const QString snake = snakeCase(name);
        t.names.append(name);
        t.snake.append(snake != name && camelCase(snake) == name ? snake : QString());
        t.byName.insert(name, int(i));
        t.asSent.append(name == u"props" || name == u"values");
        t.nameText.append(name.toUtf8());
        t.snakeText.append(t.snake.constLast().toUtf8());
    }
    // A text is one field's alone when no other field has it as its name or snake_case form and it
    // does not convert to another field's name.
    auto onlyHere = [&t](const QString &text, qsizetype field) {
        for (qsizetype j = 0; j < t.names.size(); ++j) {
            if (j != field && (t.names[j] == text || (!t.snake[j].isEmpty() && t.snake[j] == text)))
                return false;
        }
        if (text.contains(QLatin1Char('_'))) {
            const int converted = t.byName.value(camelCase(text), -1);
            if (converted >= 0 && converted != field)
                return false;
        }
        return true;
    };
    for (qsizetype i = 0; i < t.names.size(); ++i) {
        t.nameOnlyHere.append(onlyHere(t.names[i], i));
        t.snakeOnlyHere.append(!t.snake[i].isEmpty() && onlyHere(t.snake[i], i));
    }
    return t;
}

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

// ---- the text cursor ----

namespace {
constexpr int kTextDepth = 512;  // deeper values are left to the document, which has its own limit

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

// The characters of a string up to its closing quote or its first escape (where it stops);
// `ascii` tells whether they are all ASCII. A string the text leaves open, or one holding a control
// character, is left to the document.
QByteArrayView TextCursor::plainRun(bool &ascii)
{
    const char *const start = m_at;
    ascii = true;
    while (m_at < m_end && *m_at != '"' && *m_at != '\\') {
        const uchar c = uchar(*m_at);
        if (c < 0x20)
            throw Unread{};
        ascii = ascii && c < 0x80;
        ++m_at;
    }
    if (m_at == m_end)
        throw Unread{};
    return QByteArrayView(start, m_at - start);
}

QByteArrayView TextCursor::key()
{
    const std::optional<QByteArrayView> text = plainString();
    if (!text)
        throw Unread{};
    expect(':');
    return *text;
}

QString TextCursor::string()
{
    expect('"');
    const char *const start = m_at;
    bool ascii = true;
    const QByteArrayView text = plainRun(ascii);
    if (*m_at == '\\')
        return escapedString(start);
    ++m_at;
    if (ascii)
        return QString::fromLatin1(text.data(), text.size());
    if (!text.isValidUtf8())
        throw Unread{};
    return QString::fromUtf8(text);
}

std::optional<QByteArrayView> TextCursor::plainString()
{
    peek();
    const char *const quote = m_at;
    expect('"');
    bool ascii = true;
    const QByteArrayView text = plainRun(ascii);
    if (*m_at == '\\') {
        m_at = quote;
        return std::nullopt;
    }
    ++m_at;
    if (!ascii && !text.isValidUtf8())
        throw Unread{};
    return text;
}

// The rest of a string from its first escape on; start is its first character.
QString TextCursor::escapedString(const char *start)
{
    QString out;
    auto appendRun = [&out](const char *from, const char *to) {
        const QByteArrayView run(from, to - from);
        if (!run.isValidUtf8())
            throw Unread{};
        out += QString::fromUtf8(run);
    };
    appendRun(start, m_at);
    const char *run = m_at;
    while (m_at < m_end && *m_at != '"') {
        const uchar c = uchar(*m_at);
        if (c < 0x20)
            throw Unread{};
        if (c != '\\') {
            ++m_at;
            continue;
        }
        appendRun(run, m_at);
        if (m_end - m_at < 2)
            throw Unread{};
        const char e = m_at[1];
        m_at += 2;
        switch (e) {
        case '"': out += QLatin1Char('"'); break;
        case '\\': out += QLatin1Char('\\'); break;
        case '/': out += QLatin1Char('/'); break;
        case 'b': out += QChar(0x08); break;
        case 'f': out += QChar(0x0c); break;
        case 'n': out += QChar(0x0a); break;
        case 'r': out += QChar(0x0d); break;
        case 't': out += QChar(0x09); break;
        case 'u': {
            auto unit = [this]() -> char16_t {
                if (m_end - m_at < 4)
                    throw Unread{};
                int v = 0;
                for (int i = 0; i < 4; ++i) {
                    const int d = hexDigit(m_at[i]);
                    if (d < 0)
                        throw Unread{};
                    v = v * 16 + d;
                }
                m_at += 4;
                return char16_t(v);
            };
            const char16_t u = unit();
            if (QChar::isLowSurrogate(u))
                throw Unread{};
            if (QChar::isHighSurrogate(u)) {
                // Only a whole pair is read here; a lone half is left to the document.
                if (m_end - m_at < 2 || m_at[0] != '\\' || m_at[1] != 'u')
                    throw Unread{};
                m_at += 2;
                const char16_t low = unit();
                if (!QChar::isLowSurrogate(low))
                    throw Unread{};
                out += QChar(u);
                out += QChar(low);
            } else {
                out += QChar(u);
            }
            break;
        }
        default:
            throw Unread{};
        }
        run = m_at;
    }
    if (m_at == m_end)
        throw Unread{};
    appendRun(run, m_at);
    ++m_at;
    return out;
}

QByteArrayView TextCursor::number(bool &integer)
{
    const char *const start = m_at;
    integer = true;
    if (m_at < m_end && *m_at == '-')
        ++m_at;
    if (m_at < m_end && *m_at == '0') {
        ++m_at;
    } else {
        if (m_at == m_end || !isDigit(*m_at))
            throw Unread{};
        while (m_at < m_end && isDigit(*m_at))
            ++m_at;
    }
    if (m_at < m_end && *m_at == '.') {
        integer = false;
        ++m_at;
        if (m_at == m_end || !isDigit(*m_at))
            throw Unread{};
        while (m_at < m_end && isDigit(*m_at))
            ++m_at;
    }
    if (m_at < m_end && (*m_at == 'e' || *m_at == 'E')) {
        integer = false;
        ++m_at;
        if (m_at < m_end && (*m_at == '-' || *m_at == '+'))
            ++m_at;
        if (m_at == m_end || !isDigit(*m_at))
            throw Unread{};
        while (m_at < m_end && isDigit(*m_at))
            ++m_at;
    }
    // A number that ends the text is not JSON a document takes.
    if (m_at == m_end)
        throw Unread{};
    return QByteArrayView(start, m_at - start);
}

QJsonValue TextCursor::value(bool numeric)
{
    const char c = peek();
    auto literal = [this](const char *word, qsizetype size) {
        if (m_end - m_at < size || std::memcmp(m_at, word, size_t(size)) != 0)
            throw Unread{};
        m_at += size;
    };
    switch (c) {
    case '"':
        return string();
    case 'n':
        literal("null", 4);
        return QJsonValue(QJsonValue::Null);
    case 't':
        literal("true", 4);
        return true;
    case 'f':
        literal("false", 5);
        return false;
    case '{':
    case '[': {
        const char *const start = m_at;
        skip();
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(start, m_at - start), &error);
        if (error.error != QJsonParseError::NoError)
            throw Unread{};
        if (doc.isObject())
            return doc.object();
        return doc.array();
    }
    default:
        break;
    }
    bool integer = false;
    const QByteArrayView text = number(integer);
    // Read as the document reads a number: an integer when it has the form of one and fits.
    const QByteArray digits = QByteArray::fromRawData(text.data(), text.size());
    if (integer) {
        bool ok = false;
        const qlonglong n = digits.toLongLong(&ok);
        if (ok)
            return QJsonValue(qint64(n));
    }
    if (!numeric) {
        // Held exactly as the document holds it (an integer or a double).
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson('[' + text.toByteArray() + ']', &error);
        if (error.error != QJsonParseError::NoError)
            throw Unread{};
        return doc.array().at(0);
    }
    bool ok = false;
    const double d = digits.toDouble(&ok);
    if (!ok)
        throw Unread{};
    return d;
}

void TextCursor::skip(int depth)
{
    if (depth > kTextDepth)
        throw Unread{};
    switch (peek()) {
    case '{':
        ++m_at;
        if (take('}'))
            return;
        do {
            key();
            skip(depth + 1);
        } while (take(','));
        expect('}');
        return;
    case '[':
        ++m_at;
        if (take(']'))
            return;
        do
            skip(depth + 1);
        while (take(','));
        expect(']');
        return;
    case '"':
        // The text is checked as a string value's is (escapes and UTF-8).
        string();
        return;
    default:
        value(true);
        return;
    }
}

QJsonValue writeFields(const void *record, const RecordLayout &layout, Keys keys)
{
    const QList<QString> &names = keys == Keys::wire ? layout.keys.wire : layout.keys.plain;
    const char *const in = static_cast<const char *>(record);
    QJsonObject obj;
    for (qsizetype i = 0; i < layout.fields.size(); ++i) {
        const FieldSlot &f = layout.fields[i];
        f.write(obj, names[i], in + f.offset, keys);
    }
    return obj;
}

void emitFields(const void *record, const RecordLayout &layout, Keys keys, QByteArray &out)
{
    const QList<QByteArray> &names = keys == Keys::wire ? layout.keys.wireOut : layout.keys.plainOut;
    const char *const in = static_cast<const char *>(record);
    out += '{';
    bool first = true;
    for (qsizetype i = 0; i < layout.fields.size(); ++i) {
        const FieldSlot &f = layout.fields[i];
        f.append(out, first, names[i], in + f.offset, keys);
    }
    out += '}';
}

void appendString(QByteArray &out, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    qsizetype plainFrom = 0;
    auto flush = [&](qsizetype upTo) {
        if (upTo > plainFrom)
            out += text.mid(plainFrom, upTo - plainFrom).toUtf8();
    };
    auto appendCode = [&](char16_t c) {  // the "uXXXX" of an escape
        out += 'u';
        for (int shift = 12; shift >= 0; shift -= 4)
            out += hex[(c >> shift) & 15];
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isSurrogate(c)) {
            // A pair is written as its UTF-8 character; a surrogate without its partner has no
            // UTF-8 form and would turn into "?", so it is written as an escape.
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
                ++i;
                continue;
            }
            flush(i);
            plainFrom = i + 1;
            out += '\\';
            appendCode(c);
            continue;
        }
        if (c >= 0x20 && c != u'"' && c != u'\\')
            continue;
        flush(i);
        plainFrom = i + 1;
        out += '\\';
        switch (c) {
        case u'"': out += '"'; break;
        case u'\\': out += '\\'; break;
        case u'\b': out += 'b'; break;
        case u'\f': out += 'f'; break;
        case u'\n': out += 'n'; break;
        case u'\r': out += 'r'; break;
        case u'\t': out += 't'; break;
        default:
            appendCode(c);
        }
    }
    flush(text.size());
    out += '"';
}

void appendDouble(QByteArray &out, double value)
{
    if (!std::isfinite(value)) {
        out += "null";  // JSON has no infinities or NaN
        return;
    }
    // Whole numbers that a double holds exactly are written as integers.
    constexpr double exactLimit = 9007199254740992.0;  // 2^53
    if (value == std::trunc(value) && std::fabs(value) <= exactLimit) {
        out += QByteArray::number(qint64(value));
        return;
    }
    out += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

void appendValue(QByteArray &out, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += "null";
        return;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QJsonValue::String:
        appendString(out, value.toString());
        return;
    case QJsonValue::Double:
        out += serialize(value);  // Qt knows whether it holds an integer or a double
        return;
    case QJsonValue::Array: {
        out += '[';
        bool first = true;
        for (const QJsonValue &e : value.toArray()) {
            if (!first)
                out += ',';
            first = false;
            appendValue(out, e);
        }
        out += ']';
        return;
    }
    case QJsonValue::Object: {
        const QJsonObject obj = value.toObject();
        out += '{';
        bool first = true;
        for (auto it = obj.constBegin(); it != obj.constEnd(); ++it) {
            if (!first)
                out += ',';
            first = false;
            appendString(out, it.key());
            out += ':';
            appendValue(out, it.value());
        }
        out += '}';
        return;
    }
    }
}

} // namespace detail

bool RecentTexts::remembers(qsizetype place)
{
    Entry &e = entry(place);
    // Every eighth text is still compared (and kept), so that a place whose texts settle is
    // remembered again.
    return e.misses < 3 || (++e.skips & 7) == 0;
}

QString RecentTexts::text(const QCborValue &sent, qsizetype place, Keys keys)
{
    Entry &e = entry(place);
    if (e.keys == keys && e.sent.isString() && sent == e.sent) {
        e.misses = 0;
        e.skips = 0;
        return e.text;
    }
    const QString text = sent.toString();
    QString out = isAnalytics(keys) ? detail::analyticsKey(text, keys) : text;
    // After three misses in a row a place keeps its text, but for the occasional text that
    // remembers() lets through: one that settles is met again.
    if (e.misses < 3 || e.skips != 0) {
        if (e.misses < 3)
            ++e.misses;
        e.skips = 0;
        e.sent = QCborValue(text);
        e.sentText.clear();
        e.keys = keys;
        e.text = out;
    }
    return out;
}

QString RecentTexts::text(QByteArrayView sent, qsizetype place, Keys keys)
{
    Entry &e = entry(place);
    if (e.keys == keys && e.sent.isNull() && e.sentText == sent) {
        e.misses = 0;
        e.skips = 0;
        return e.text;
    }
    const QString text = QString::fromUtf8(sent);
    QString out = isAnalytics(keys) ? detail::analyticsKey(text, keys) : text;
    // As for a document's texts (above).
    if (e.misses < 3 || e.skips != 0) {
        if (e.misses < 3)
            ++e.misses;
        e.skips = 0;
        e.sent = QCborValue(QCborValue::Null);
        e.sentText = sent.toByteArray();
        e.keys = keys;
        e.text = out;
    }
    return out;
}

qint64 Codec<qint64>::read(const QJsonValue &v, Keys)
{
    if (!v.isDouble())
        detail::fail("an integer", v);
    const qint64 a = v.toInteger(0);
    if (a == 0 && v.toInteger(1) != 0)
        throw DecodeError(QStringLiteral("expected an integer, found %1").arg(v.toDouble()));
    return a;
}

int Codec<int>::read(const QJsonValue &v, Keys keys)
{
    const qint64 a = Codec<qint64>::read(v, keys);
    if (a < std::numeric_limits<int>::min() || a > std::numeric_limits<int>::max())
        throw DecodeError(QStringLiteral("the integer %1 is out of range").arg(a));
    return int(a);
}

QJsonValue parse(const QByteArray &bytes)
{
    QJsonParseError error{};
    // Skip leading white space to see what kind of value the text holds.
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == '\t'))
        ++i;
    if (i == bytes.size())
        throw DecodeError(QStringLiteral("the answer is empty"));
    if (bytes[i] == '{' || bytes[i] == '[') {
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError)
            throw DecodeError(QStringLiteral("not JSON: %1 at %2").arg(error.errorString()).arg(error.offset));
        if (doc.isObject())
            return doc.object();
        return doc.array();
    }
    // A single value (a number, a string, true, false, null): parse it inside an array.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + bytes + "]", &error);
    if (error.error != QJsonParseError::NoError) {
        // Offsets count from the start of the text, not of the wrapped copy.
        const qsizetype at = std::clamp<qsizetype>(error.offset - 1, 0, bytes.size());
        throw DecodeError(QStringLiteral("not JSON: %1 at %2").arg(error.errorString()).arg(at));
    }
    const QJsonArray values = doc.array();
    if (values.size() != 1)
        throw DecodeError(values.isEmpty() ? QStringLiteral("not JSON: no value")
                                           : QStringLiteral("not JSON: more than one value (%1, separated by commas)").arg(values.size()));
    return values.at(0);
}

QByteArray serialize(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

} // namespace json

QM_JSON_COMMON_MEMBERS_(template)
