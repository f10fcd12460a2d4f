#pragma once
// JSON coding of records: each record lists its fields once, and the same list serves the
// backend's snake_case keys (Keys::wire) and the plain field-name keys of the response cache
// and the cached user (Keys::plain).
//
//   struct Storefront {
//       QString code;
//       QString name;
//       static auto jsonFields() { return std::make_tuple(json::field("code", &Storefront::code),
//                                                         json::field("name", &Storefront::name)); }
//   };
//
// Non-optional members are required (missing, null or another JSON type fails the whole record);
// std::optional members read a missing key or null as absent, and with json::lenient a value of
// another type as absent too. Absent optionals are left out when encoding. Keys of string-keyed
// maps pass through unconverted. 64-bit integers are kept exact.
//
// Two more field options: json::orDefault reads a missing key or null as the member's default
// value (an empty list, 0), and json::reader(fn) hands the raw value (nullptr when the key is
// missing) to a reading function of the field's own. A Codec may also declare `static T missing()`:
// a missing key then reads as that value instead of failing.
//
// encode() writes the keys of a record in the order of its field list (request bodies and cache
// files read as the record is declared); toJson() gives a QJsonObject, whose keys Qt sorts.
// A custom Codec may add `static void writeText(const T&, json::Keys, QByteArray &out)` to write its
// text directly; without one its write() value is serialised.
#include "platform/OptionalCopies.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCborMap>
#include <QCborValue>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace json {

enum class Keys {
    wire,   // the backend's keys: field names converted to snake_case and back
    plain,  // the field names themselves
    // The analytics answers: every key the decoder meets, record fields and map keys alike, is
    // converted from snake_case (trial_to_paid_rate -> trialToPaidRate, day_7 -> day7), except
    // the direct members of an object under "props" or "values", which keep their keys exactly as
    // sent. Decoding only; such records are written with `plain` keys.
    analytics,
    // The same mode one level down, for the object directly under "props" or "values": its own
    // keys are taken as sent; everything below it is converted again. Set by the decoder itself.
    analyticsAsSent,
};

// True for the two steps of the analytics mode.
constexpr bool isAnalytics(Keys keys) { return keys == Keys::analytics || keys == Keys::analyticsAsSent; }

// Texts that recur from one object of an answer to the next. The objects of a list (the props of
// a thousand events, the events themselves) mostly hold the same keys, and often the same short
// values, in the same places: a text met again is compared where it lies in the document and taken
// from here, instead of being copied out of the document (and converted) once more, and the
// records decoded share it. Keep one per kind of place (per thread: thread_local), e.g. the keys
// of the objects at one level of nesting, or the text fields of one record type.
class RecentTexts {
public:
    // The text of `sent` (a string of the document: a key or a value) at `place` in its object.
    // A key is read as `keys` reads it: converted by the analytics rule in Keys::analytics, as
    // sent otherwise; a value is passed with any other mode (Keys::plain).
    QString text(const QCborValue &sent, qsizetype place, Keys keys);
    // The same for a string read from JSON text: `sent` is its UTF-8 text between the quotes, one
    // without escapes (TextCursor::plainString(), or a key).
    QString text(QByteArrayView sent, qsizetype place, Keys keys);
    // False for a place whose texts keep changing, most of the times it is asked: its text is then
    // best copied out directly, without the comparison.
    bool remembers(qsizetype place);

private:
    struct Entry {
        QCborValue sent;  // a copy of its own, never a part of the document (it would keep it alive)
        QByteArray sentText;  // or the text as sent, when read from JSON text (sent is then null)
        Keys keys = Keys::plain;
        QString text;
        int misses = 0;    // in a row; a place whose texts keep changing stops being remembered
        unsigned skips = 0;  // texts taken without a comparison since that happened
    };
    Entry &entry(qsizetype place) { return m_entries[std::min<qsizetype>(place, qsizetype(m_entries.size()) - 1)]; }
    std::array<Entry, 16> m_entries;  // places beyond the last share it
};

struct DecodeError : std::runtime_error {
    explicit DecodeError(const QString &reason, const QString &path = {})
        : std::runtime_error((path.isEmpty() ? reason : path + QStringLiteral(": ") + reason).toStdString()),
          reason(reason), path(path)
    {
    }
    QString reason;  // what was wrong
    QString path;    // where: keys and array indexes from the top ("user.email", "[3].name")
};

// Field name to backend key: countryCode -> country_code, pageURL -> page_url,
// privateKeyPEM -> private_key_pem, active7d -> active7d.
QString snakeCase(QStringView fieldName);
// Backend key to field name: settings_url -> settingsUrl, needs_reply -> needsReply; a key of a
// single piece stays unchanged; leading and trailing "_" are kept.
QString camelCase(QStringView wireKey);

// ---- field declarations -------------------------------------------------------------------

struct Lenient {};
inline constexpr Lenient lenient{};

struct ExplicitKey {
    const char *name;
};
// An explicit backend key for a field whose key doesn't follow the conversion rules.
constexpr ExplicitKey key(const char *name) { return {name}; }

struct OrDefault {};
// A missing key or null reads as the member's default value.
inline constexpr OrDefault orDefault{};

namespace detail {
class TextCursor;
}

template <class M>
struct Reader {
    M (*read)(const QJsonValue *value, Keys keys);  // value is nullptr when the key is missing
    // Optional: reads an object or array value straight from the answer's text, giving what read()
    // gives for that value (or throwing TextCursor::Unread to leave the answer to the document).
    M (*readText)(detail::TextCursor &text, Keys keys) = nullptr;
};
// The field reads itself with fn; what fn throws fails the record like any other field.
template <class M>
constexpr Reader<M> reader(M (*fn)(const QJsonValue *, Keys)) { return {fn}; }
// The same, with textFn for an object or array value met in the text (decode()'s direct reading).
template <class M>
constexpr Reader<M> reader(M (*fn)(const QJsonValue *, Keys), M (*textFn)(detail::TextCursor &, Keys)) { return {fn, textFn}; }

// What a field declares besides its member: depends on the member's type only.
template <class M>
struct FieldOptions {
    const char *name;
    bool lenient = false;
    const char *wireKey = nullptr;
    bool orDefault = false;
    M (*read)(const QJsonValue *, Keys) = nullptr;
    M (*readText)(detail::TextCursor &, Keys) = nullptr;
};

template <class R, class M>
struct Field : FieldOptions<M> {
    using Record = R;
    using Member = M;
    M R::*member;
};

template <class R, class M>
constexpr Field<R, M> field(const char *name, M R::*member) { return {{name, false, nullptr, false, nullptr, nullptr}, member}; }
template <class R, class M>
constexpr Field<R, M> field(const char *name, M R::*member, Lenient) { return {{name, true, nullptr, false, nullptr, nullptr}, member}; }
template <class R, class M>
constexpr Field<R, M> field(const char *name, M R::*member, ExplicitKey k) { return {{name, false, k.name, false, nullptr, nullptr}, member}; }
template <class R, class M>
constexpr Field<R, M> field(const char *name, M R::*member, Lenient, ExplicitKey k) { return {{name, true, k.name, false, nullptr, nullptr}, member}; }
template <class R, class M>
constexpr Field<R, M> field(const char *name, M R::*member, ExplicitKey k, Lenient) { return {{name, true, k.name, false, nullptr, nullptr}, member}; }
template <class R, class M>
constexpr Field<R, M> field(const char *name, M R::*member, OrDefault) { return {{name, false, nullptr, true, nullptr, nullptr}, member}; }
template <class R, class M>
constexpr Field<R, M> field(const char *name, M R::*member, Reader<M> r) { return {{name, false, nullptr, false, r.read, r.readText}, member}; }

// ---- codecs -------------------------------------------------------------------------------

template <class T>
concept Record = requires { T::jsonFields(); };

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Reads and writes one type. Specialise it for enums and custom types:
//   template<> struct json::Codec<E> { static E read(const QJsonValue&, json::Keys);
//                                      static QJsonValue write(const E&, json::Keys); };
template <class T>
struct Codec;

// Appends the compact JSON text of a value, record keys in field-list order.
template <class T>
void emitJson(const T &value, Keys keys, QByteArray &out);

// Reads and writes a value of any type through its Codec (defined below). A record's coding
// reaches its fields' values through these, so a record whose family compiles its coding once
// (QM_JSON_EXTERN) is called, not compiled again, inside the records that hold it.
template <class T>
T fromJson(const QJsonValue &value, Keys keys = Keys::wire);
template <class T>
QJsonValue toJson(const T &value, Keys keys = Keys::wire);

// Reads a value of any type from JSON text where the cursor stands (decode()'s direct reading):
// records, lists, optionals and maps are read member by member from the text; any other type
// reads the value as a document would hold it, through its Codec's read().
template <class T>
T fromText(detail::TextCursor &text, Keys keys);

namespace detail {
[[noreturn]] void fail(const char *expected, const QJsonValue &got);
[[noreturn]] void failMissing(const QString &key);
[[noreturn]] void rethrowIn(const QString &key, const DecodeError &inner);
QString typeName(const QJsonValue &v);

// The keys of one record, worked out once per record type.
struct KeyTable {
    QList<QString> wire;   // the backend key of each field
    QList<QString> plain;  // the field name of each field
    QList<QByteArray> wireOut;   // "<wire key>": as written by encode()
    QList<QByteArray> plainOut;  // "<field name>": as written by encode()
    QList<QByteArray> wireText;   // the backend key in UTF-8, as a text without escapes sends it
    QList<QByteArray> plainText;  // the field name in UTF-8
};
KeyTable makeKeyTable(const QList<const char *> &names, const QList<const char *> &explicitKeys);

// A reading position in JSON text, for decode() to read an answer straight into its records
// without building a document of all of it first. It keeps to the grammar strictly, and leaves
// whatever it does not read itself to the document (throwing Unread): a key written with escapes,
// a key sent twice, an escape or a number form it does not take, text that is not JSON. A value
// that does not fit its record fails with the record's DecodeError as usual. Either way decode()
// then reads the whole text again through the document, so that what it gives, a value or an
// error, is always what the document's reading gives.
class TextCursor {
public:
    struct Unread {};
    TextCursor(const char *begin, const char *end) : m_at(begin), m_end(end) {}
    // The next character after white space; 0 at the end of the text.
    char peek()
    {
        skipSpace();
        return m_at < m_end ? *m_at : 0;
    }
    // Takes `c` when it comes next.
    bool take(char c)
    {
        if (peek() != c)
            return false;
        ++m_at;
        return true;
    }
    void expect(char c)
    {
        if (!take(c))
            throw Unread{};
    }
    // Nothing but white space is left.
    bool atEnd()
    {
        skipSpace();
        return m_at == m_end;
    }
    // A string value, next.
    QString string();
    // A string value, next, when its text has no escapes: that text as sent, between the quotes
    // (valid UTF-8). Nothing, with the cursor left in place, for a string with escapes.
    std::optional<QByteArrayView> plainString();
    // An object's key and its colon, next: the key's text as sent (one without escapes).
    QByteArrayView key();
    // Any value, next, as a document holds it. `numeric`: the value is read by a number's codec,
    // for which an integer and a double of the same value read alike.
    QJsonValue value(bool numeric);
    // Goes past any value, checking it.
    void skip() { skip(0); }

private:
    void skipSpace()
    {
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }
    void skip(int depth);
    QByteArrayView plainRun(bool &ascii);
    // The text of a number, next; `integer` tells whether it has neither fraction nor exponent.
    QByteArrayView number(bool &integer);
    QString escapedString(const char *start);
    const char *m_at;
    const char *m_end;
};

// The types that fromText() reads from the text itself (records, lists, optionals, maps).
template <class T>
concept ReadsText = requires(TextCursor &c, Keys k) { Codec<T>::readText(c, k); };

// ---- the analytics mode ----
// The mode of a member's value: under "props" or "values" its own members keep their keys.
inline Keys memberKeys(Keys keys, QStringView memberName)
{
    if (!isAnalytics(keys))
        return keys;
    return memberName == u"props" || memberName == u"values" ? Keys::analyticsAsSent : Keys::analytics;
}
// The mode of an array element: only direct members of an object keep their keys.
inline Keys elementKeys(Keys keys) { return keys == Keys::analyticsAsSent ? Keys::analytics : keys; }
// A key as the analytics mode reads it.
inline QString analyticsKey(const QString &sent, Keys keys)
{
    if (keys == Keys::analyticsAsSent || !sent.contains(QLatin1Char('_')))
        return sent;
    return camelCase(sent);
}

// The keys under which a record's fields can arrive in the analytics mode without conversion
// work: the field name itself and its snake_case form, each only when it converts back to the
// field name.
struct AnalyticsKeyTable {
    QList<QString> names;
    QList<QString> snake;  // empty when the snake_case form doesn't convert back
    QHash<QString, int> byName;
    // Per field: named "props" or "values", so that the members of its object keep their keys.
    QList<bool> asSent;
    // For reading from the text: the name and the snake_case form in UTF-8 (the form empty when
    // there is none), and whether a key in that text can be no other field's: neither the name or
    // the snake_case form of another field, nor converting by the analytics rule to another name.
    QList<QByteArray> nameText;
    QList<QByteArray> snakeText;
    QList<bool> nameOnlyHere;
    QList<bool> snakeOnlyHere;
};
AnalyticsKeyTable makeAnalyticsKeyTable(const QList<const char *> &names);

// Compact JSON text of strings and of any QJsonValue, as QJsonDocument writes it.
void appendString(QByteArray &out, QStringView text);
void appendValue(QByteArray &out, const QJsonValue &value);
void appendDouble(QByteArray &out, double value);

// ---- a record's layout ----
// What the coding of a record needs of each field, worked out once per record type from its
// jsonFields(): where its member lies in the record, its options, and the functions that read,
// write and emit it. Those depend on the member's type only, so the coding of a record type
// compiles to a table and three calls: the loops over the fields are compiled once, in JsonRecords.cpp
// and JsonWriter.cpp.
enum class TextMember : unsigned char { none, text, optionalText };

struct FieldSlot {
    std::ptrdiff_t offset = 0;  // of the member, from the start of the record
    const char *name = nullptr;
    const char *wireKey = nullptr;
    bool lenient = false;
    bool orDefault = false;
    // A QString or std::optional<QString> member: a string value is read where it lies.
    TextMember text = TextMember::none;
    // A member read by a number's codec (int, qint64, double, or an optional of one).
    bool number = false;
    // The field's own reading function (json::reader), as void (*)(); nullptr for none.
    void (*reader)() = nullptr;
    // Reads the value v (nullptr: the key is missing) into the member; key names the field in an
    // error's path.
    void (*read)(void *member, const QJsonValue *v, const QString &key, Keys keys, const FieldSlot &slot) = nullptr;
    // Writes the member under key (an absent optional is left out).
    void (*write)(QJsonObject &obj, const QString &key, const void *member, Keys keys) = nullptr;
    // Appends the member as "<key>":<value>, after a comma unless it is the first written (an
    // absent optional is left out).
    void (*append)(QByteArray &out, bool &first, const QByteArray &key, const void *member, Keys keys) = nullptr;
    // The field's own reading function for the text (json::reader's second), as void (*)().
    void (*textReader)() = nullptr;
    // Reads an object or array value from the text into the member, as read() reads it from a
    // document; nullptr for a lenient field and one with its own reader but none for the text
    // (read through read()).
    void (*readText)(void *member, TextCursor &text, Keys keys, const FieldSlot &slot) = nullptr;
};

struct RecordLayout {
    QList<FieldSlot> fields;
    KeyTable keys;
    AnalyticsKeyTable analytics;
};
// A layout is made by adding its fields in order, then finishing it (its key tables).
void addField(RecordLayout &layout, const FieldSlot &slot);
void finishLayout(RecordLayout &layout);

// The coding of a record at `record`, laid out as `layout`. readFields() fails a value that is not
// an object; it leaves the members of fields that are missing and not required as they are.
void readFields(void *record, const RecordLayout &layout, const QJsonValue &value, Keys keys);
// The same from JSON text, in any of the modes; in the analytics mode a key whose field depends on
// the order of the document's keys (two fields that could take it, two other spellings of a name,
// a name after its snake_case form or another spelling) is left to the document.
void readFieldsText(void *record, const RecordLayout &layout, TextCursor &text, Keys keys);
QJsonValue writeFields(const void *record, const RecordLayout &layout, Keys keys);
void emitFields(const void *record, const RecordLayout &layout, Keys keys, QByteArray &out);

// Reads one field's value into its member: v is the value under the field's key, nullptr when the
// key is missing; key names the field in an error's path. Depends on the member type only, so a
// member type's reading is compiled once however many records hold it. (Its assignments of an
// optional list or record are where GCC 12 sees uninitialised reads that cannot happen.)
QM_OPTIONAL_COPIES_BEGIN
template <class M>
void readMember(void *member, const QJsonValue *v, const QString &key, Keys keys, const FieldSlot &slot)
{
    M &dst = *static_cast<M *>(member);
    if (v && v->isUndefined())
        v = nullptr;
    if (slot.reader) {
        const auto read = reinterpret_cast<M (*)(const QJsonValue *, Keys)>(slot.reader);
        try {
            dst = read(v, keys);
        } catch (const DecodeError &e) {
            rethrowIn(key, e);
        }
        return;
    }
    if (slot.orDefault && (!v || v->isNull())) {
        dst = M{};
        return;
    }
    if constexpr (IsOptional<M>::value) {
        using Inner = typename M::value_type;
        if (!v || v->isNull() || v->isUndefined()) {
            dst = std::nullopt;
            return;
        }
        if (slot.lenient) {
            try {
                dst = fromJson<Inner>(*v, keys);
            } catch (const DecodeError &) {
                dst = std::nullopt;
            }
            return;
        }
        try {
            dst = fromJson<Inner>(*v, keys);
        } catch (const DecodeError &e) {
            rethrowIn(key, e);
        }
    } else {
        if (!v) {
            if constexpr (requires { Codec<M>::missing(); }) {
                dst = Codec<M>::missing();
                return;
            }
            failMissing(key);
        }
        try {
            dst = fromJson<M>(*v, keys);
        } catch (const DecodeError &e) {
            rethrowIn(key, e);
        }
    }
}
QM_OPTIONAL_COPIES_END

// Reads an object or array value present in the text into the member: what readMember() does with
// a value that is there and not null.
template <class M>
void readMemberText(void *member, TextCursor &text, Keys keys, const FieldSlot &slot)
{
    if (slot.textReader)
        *static_cast<M *>(member) = reinterpret_cast<M (*)(TextCursor &, Keys)>(slot.textReader)(text, keys);
    else if constexpr (IsOptional<M>::value)
        *static_cast<M *>(member) = fromText<typename M::value_type>(text, keys);
    else
        *static_cast<M *>(member) = fromText<M>(text, keys);
}

template <class M>
void writeMember(QJsonObject &obj, const QString &key, const void *member, Keys keys)
{
    const M &m = *static_cast<const M *>(member);
    if constexpr (IsOptional<M>::value) {
        if (m)
            obj.insert(key, toJson<typename M::value_type>(*m, keys));
    } else {
        obj.insert(key, toJson<M>(m, keys));
    }
}

template <class M>
void emitMember(QByteArray &out, bool &first, const QByteArray &key, const void *member, Keys keys)
{
    const M &m = *static_cast<const M *>(member);
    if constexpr (IsOptional<M>::value) {
        if (!m)
            return;
        if (!first)
            out += ',';
        first = false;
        out += key;
        emitJson<typename M::value_type>(*m, keys, out);
    } else {
        if (!first)
            out += ',';
        first = false;
        out += key;
        emitJson<M>(m, keys, out);
    }
}

// Adds a field whose member of type M lies at `offset`.
template <class M>
void addField(RecordLayout &layout, std::ptrdiff_t offset, const FieldOptions<M> &f)
{
    constexpr TextMember text = std::is_same_v<M, QString>                  ? TextMember::text
                                : std::is_same_v<M, std::optional<QString>> ? TextMember::optionalText
                                                                            : TextMember::none;
    using Value = typename std::conditional_t<IsOptional<M>::value, M, std::optional<M>>::value_type;
    constexpr bool number = std::is_same_v<Value, int> || std::is_same_v<Value, qint64> || std::is_same_v<Value, double>;
    addField(layout, FieldSlot{offset, f.name, f.wireKey, f.lenient, f.orDefault, text, number,
                               f.read ? reinterpret_cast<void (*)()>(f.read) : nullptr,
                               &readMember<M>, &writeMember<M>, &emitMember<M>,
                               f.readText ? reinterpret_cast<void (*)()>(f.readText) : nullptr,
                               f.lenient || (f.read && !f.readText) ? nullptr : &readMemberText<M>});
}

// Where a member lies in a record: the distance from the record's address to the member's.
template <class R, class M>
std::ptrdiff_t memberOffset(const R &record, M R::*member)
{
    return reinterpret_cast<const char *>(std::addressof(record.*member)) - reinterpret_cast<const char *>(std::addressof(record));
}

// The layout of record R, made once from its field list; the offsets are measured on a record of
// the type.
template <class R>
const RecordLayout &recordLayout()
{
    static const RecordLayout layout = [] {
        [[maybe_unused]] const R probe{};
        [[maybe_unused]] const auto fields = R::jsonFields();
        RecordLayout made;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (addField(made, memberOffset(probe, std::get<I>(fields).member), std::get<I>(fields)), ...);
        }(std::make_index_sequence<std::tuple_size_v<decltype(fields)>>{});
        finishLayout(made);
        return made;
    }();
    return layout;
}

template <class R>
R readRecord(const QJsonValue &value, Keys keys)
{
    const RecordLayout &layout = recordLayout<R>();
    R out{};
    readFields(std::addressof(out), layout, value, keys);
    return out;
}
template <class R>
R readRecordText(TextCursor &text, Keys keys)
{
    R out{};
    readFieldsText(std::addressof(out), recordLayout<R>(), text, keys);
    return out;
}
template <class R>
QJsonValue writeRecord(const R &value, Keys keys)
{
    return writeFields(std::addressof(value), recordLayout<R>(), keys);
}
template <class R>
void emitRecord(const R &value, Keys keys, QByteArray &out)
{
    emitFields(std::addressof(value), recordLayout<R>(), keys, out);
}

template <class T>
concept Emits = requires(const T &v, Keys k, QByteArray &out) { Codec<T>::writeText(v, k, out); };
} // namespace detail

template <class T>
void emitJson(const T &value, Keys keys, QByteArray &out)
{
    if constexpr (detail::Emits<T>)
        Codec<T>::writeText(value, keys, out);
    else
        detail::appendValue(out, Codec<T>::write(value, keys));
}

template <class T>
struct Codec {
    static_assert(Record<T>, "json::Codec: declare jsonFields() in the record or specialise json::Codec for this type");
    static T read(const QJsonValue &v, Keys keys) { return detail::readRecord<T>(v, keys); }
    static T readText(detail::TextCursor &text, Keys keys) { return detail::readRecordText<T>(text, keys); }
    static QJsonValue write(const T &v, Keys keys) { return detail::writeRecord<T>(v, keys); }
    static void writeText(const T &v, Keys keys, QByteArray &out) { detail::emitRecord<T>(v, keys, out); }
};

template <>
struct Codec<bool> {
    static bool read(const QJsonValue &v, Keys)
    {
        if (!v.isBool())
            detail::fail("a boolean", v);
        return v.toBool();
    }
    static QJsonValue write(bool v, Keys) { return v; }
    static void writeText(bool v, Keys, QByteArray &out) { out += v ? "true" : "false"; }
};

template <>
struct Codec<qint64> {
    static qint64 read(const QJsonValue &v, Keys);
    static QJsonValue write(qint64 v, Keys) { return QJsonValue(v); }
    static void writeText(qint64 v, Keys, QByteArray &out) { out += QByteArray::number(v); }
};

template <>
struct Codec<int> {
    static int read(const QJsonValue &v, Keys);
    static QJsonValue write(int v, Keys) { return QJsonValue(v); }
    static void writeText(int v, Keys, QByteArray &out) { out += QByteArray::number(v); }
};

template <>
struct Codec<double> {
    static double read(const QJsonValue &v, Keys)
    {
        if (!v.isDouble())
            detail::fail("a number", v);
        return v.toDouble();
    }
    static QJsonValue write(double v, Keys) { return QJsonValue(v); }
    static void writeText(double v, Keys, QByteArray &out) { detail::appendDouble(out, v); }
};

template <>
struct Codec<QString> {
    static QString read(const QJsonValue &v, Keys)
    {
        if (!v.isString())
            detail::fail("a string", v);
        return v.toString();
    }
    static QJsonValue write(const QString &v, Keys) { return QJsonValue(v); }
    static void writeText(const QString &v, Keys, QByteArray &out) { detail::appendString(out, v); }
};

template <>
struct Codec<QJsonValue> {
    static QJsonValue read(const QJsonValue &v, Keys) { return v; }
    static QJsonValue write(const QJsonValue &v, Keys) { return v; }
};

template <>
struct Codec<QJsonObject> {
    static QJsonObject read(const QJsonValue &v, Keys)
    {
        if (!v.isObject())
            detail::fail("an object", v);
        return v.toObject();
    }
    static QJsonValue write(const QJsonObject &v, Keys) { return v; }
};

template <>
struct Codec<QJsonArray> {
    static QJsonArray read(const QJsonValue &v, Keys)
    {
        if (!v.isArray())
            detail::fail("an array", v);
        return v.toArray();
    }
    static QJsonValue write(const QJsonArray &v, Keys) { return v; }
};

// An enumeration the wire carries as a name. rawValue(value) (found by argument-dependent lookup)
// gives a value's name; FromRaw reads a name back: into the value itself, or into an optional, in
// which case a name it doesn't know reads as Fallback. A value that is not text fails. Used as
//   template <> struct json::Codec<AlertKind> : json::NamedEnum<AlertKind, &alertKindFromRaw, AlertKind::stopped> {};
template <class E, auto FromRaw, auto... Fallback>
struct NamedEnum {
    static E read(const QJsonValue &v, Keys keys)
    {
        if constexpr (sizeof...(Fallback) == 0)
            return FromRaw(Codec<QString>::read(v, keys));
        else
            return FromRaw(Codec<QString>::read(v, keys)).value_or(Fallback...);
    }
    static QJsonValue write(E value, Keys) { return rawValue(value); }
};

template <class T>
struct Codec<std::optional<T>> {
    static std::optional<T> read(const QJsonValue &v, Keys keys)
    {
        if (v.isNull() || v.isUndefined())
            return std::nullopt;
        return fromJson<T>(v, keys);
    }
    static std::optional<T> readText(detail::TextCursor &text, Keys keys)
    {
        if (text.peek() == 'n') {
            if (!text.value(false).isNull())
                throw detail::TextCursor::Unread{};
            return std::nullopt;
        }
        return fromText<T>(text, keys);
    }
    static QJsonValue write(const std::optional<T> &v, Keys keys)
    {
        return v ? toJson<T>(*v, keys) : QJsonValue(QJsonValue::Null);
    }
    static void writeText(const std::optional<T> &v, Keys keys, QByteArray &out)
    {
        if (v)
            emitJson<T>(*v, keys, out);
        else
            out += "null";
    }
};

template <class T>
struct Codec<QList<T>> {
    static QList<T> read(const QJsonValue &v, Keys keys)
    {
        if (!v.isArray())
            detail::fail("an array", v);
        const QJsonArray arr = v.toArray();
        QList<T> out;
        out.reserve(arr.size());
        qsizetype i = 0;
        for (const QJsonValue &e : arr) {
            try {
                out.append(fromJson<T>(e, detail::elementKeys(keys)));
            } catch (const DecodeError &err) {
                detail::rethrowIn(QStringLiteral("[%1]").arg(i), err);
            }
            ++i;
        }
        return out;
    }
    static QList<T> readText(detail::TextCursor &text, Keys keys)
    {
        text.expect('[');
        QList<T> out;
        if (text.take(']'))
            return out;
        do
            out.append(fromText<T>(text, detail::elementKeys(keys)));
        while (text.take(','));
        text.expect(']');
        return out;
    }
    static QJsonValue write(const QList<T> &v, Keys keys)
    {
        QJsonArray arr;
        for (const T &e : v)
            arr.append(toJson<T>(e, keys));
        return arr;
    }
    static void writeText(const QList<T> &v, Keys keys, QByteArray &out)
    {
        out += '[';
        for (qsizetype i = 0; i < v.size(); ++i) {
            if (i)
                out += ',';
            emitJson<T>(v[i], keys, out);
        }
        out += ']';
    }
};

template <class Map>
struct MapCodec {
    using T = typename Map::mapped_type;
    static Map read(const QJsonValue &v, Keys keys)
    {
        if (!v.isObject())
            detail::fail("an object", v);
        const QJsonObject obj = v.toObject();
        Map out;
        for (auto it = obj.constBegin(); it != obj.constEnd(); ++it) {
            // The analytics mode converts map keys too (not those directly under "props"/"values").
            const QString key = isAnalytics(keys) ? detail::analyticsKey(it.key(), keys) : it.key();
            try {
                out.insert(key, fromJson<T>(it.value(), detail::memberKeys(keys, key)));
            } catch (const DecodeError &err) {
                detail::rethrowIn(it.key(), err);
            }
        }
        return out;
    }
    // A key sent twice keeps its last value, as in a document. In the analytics mode two keys that
    // convert to one are left to the document, where the last in its order of the keys wins.
    static Map readText(detail::TextCursor &text, Keys keys)
    {
        text.expect('{');
        Map out;
        if (text.take('}'))
            return out;
        do {
            QString key = text.string();
            text.expect(':');
            if (isAnalytics(keys)) {
                key = detail::analyticsKey(key, keys);
                if (out.contains(key))
                    throw detail::TextCursor::Unread{};
                T value = fromText<T>(text, detail::memberKeys(keys, key));
                out.insert(std::move(key), std::move(value));
                continue;
            }
            out.insert(std::move(key), fromText<T>(text, keys));
        } while (text.take(','));
        text.expect('}');
        return out;
    }
    static QJsonValue write(const Map &v, Keys keys)
    {
        QJsonObject obj;
        for (auto it = v.constBegin(); it != v.constEnd(); ++it)
            obj.insert(it.key(), toJson<T>(it.value(), keys));
        return obj;
    }
    // Map keys carry no order of their own: they are written sorted, as a QJsonObject holds them,
    // so equal maps always give the same text.
    static void writeText(const Map &v, Keys keys, QByteArray &out)
    {
        QList<QString> names = v.keys();
        std::sort(names.begin(), names.end());
        out += '{';
        bool first = true;
        for (const QString &name : names) {
            if (!first)
                out += ',';
            first = false;
            detail::appendString(out, name);
            out += ':';
            emitJson<T>(v.value(name), keys, out);
        }
        out += '}';
    }
};

template <class T>
struct Codec<QHash<QString, T>> : MapCodec<QHash<QString, T>> {};
template <class T>
struct Codec<QMap<QString, T>> : MapCodec<QMap<QString, T>> {};

// ---- entry points -------------------------------------------------------------------------

// Parses JSON text of any kind (object, array or a single value); throws DecodeError.
QJsonValue parse(const QByteArray &bytes);
// Compact JSON text of a value of any kind.
QByteArray serialize(const QJsonValue &value);

template <class T>
T fromJson(const QJsonValue &value, Keys keys)
{
    return Codec<T>::read(value, keys);
}

template <class T>
QJsonValue toJson(const T &value, Keys keys)
{
    return Codec<T>::write(value, keys);
}

template <class T>
T fromText(detail::TextCursor &text, Keys keys)
{
    if constexpr (detail::ReadsText<T>) {
        return Codec<T>::readText(text, keys);
    } else {
        constexpr bool number = std::is_same_v<T, int> || std::is_same_v<T, qint64> || std::is_same_v<T, double>;
        return Codec<T>::read(text.value(number), keys);
    }
}

// Reads the whole text through a document of it: what decode() gives, by the longer way.
template <class T>
T decodeDocument(const QByteArray &bytes, Keys keys = Keys::wire)
{
    return Codec<T>::read(parse(bytes), keys);
}

// A record (or a list, optional or map of them) is read straight from the text, member by
// member, without a document of the whole answer; where that reading stops (TextCursor: in the
// analytics keys also wherever a key's field depends on the order of the document's keys), and
// for every other type, the text is read through a document. Both ways give the same value, or
// the same error.
template <class T>
T decode(const QByteArray &bytes, Keys keys = Keys::wire)
{
    if constexpr (detail::ReadsText<T>) {
        detail::TextCursor text(bytes.constData(), bytes.constData() + bytes.size());
        try {
            T value = Codec<T>::readText(text, keys);
            if (text.atEnd())
                return value;
        } catch (const detail::TextCursor::Unread &) {
        } catch (const DecodeError &) {
        }
    }
    return decodeDocument<T>(bytes, keys);
}

// Compact JSON text; the keys of every record are written in the order of its field list.
template <class T>
QByteArray encode(const T &value, Keys keys = Keys::wire)
{
    QByteArray out;
    emitJson<T>(value, keys, out);
    return out;
}

} // namespace json

// The field coding of the member types most records hold is compiled once, in Json.cpp.
#define QM_JSON_MEMBER_(kw, ...)                                                                           \
    kw void readMember<__VA_ARGS__>(void *, const QJsonValue *, const QString &, Keys, const FieldSlot &); \
    kw void readMemberText<__VA_ARGS__>(void *, TextCursor &, Keys, const FieldSlot &);                    \
    kw void writeMember<__VA_ARGS__>(QJsonObject &, const QString &, const void *, Keys);                 \
    kw void emitMember<__VA_ARGS__>(QByteArray &, bool &, const QByteArray &, const void *, Keys);
#define QM_JSON_COMMON_MEMBERS_(kw)                                                                          \
    namespace json::detail {                                                                                 \
    QM_JSON_MEMBER_(kw, QString) QM_JSON_MEMBER_(kw, int) QM_JSON_MEMBER_(kw, qint64)                       \
    QM_JSON_MEMBER_(kw, double) QM_JSON_MEMBER_(kw, bool)                                                    \
    QM_JSON_MEMBER_(kw, std::optional<QString>) QM_JSON_MEMBER_(kw, std::optional<int>)                     \
    QM_JSON_MEMBER_(kw, std::optional<qint64>) QM_JSON_MEMBER_(kw, std::optional<double>)                   \
    QM_JSON_MEMBER_(kw, std::optional<bool>)                                                                \
    QM_JSON_MEMBER_(kw, QList<QString>) QM_JSON_MEMBER_(kw, QList<int>) QM_JSON_MEMBER_(kw, QList<qint64>)  \
    QM_JSON_MEMBER_(kw, QList<double>) QM_JSON_MEMBER_(kw, std::optional<QList<QString>>)                   \
    QM_JSON_MEMBER_(kw, std::optional<QList<int>>) QM_JSON_MEMBER_(kw, std::optional<QList<qint64>>)        \
    QM_JSON_MEMBER_(kw, std::optional<QList<double>>)                                                       \
    QM_JSON_MEMBER_(kw, QJsonValue) QM_JSON_MEMBER_(kw, QJsonObject) QM_JSON_MEMBER_(kw, std::optional<QJsonObject>) \
    }
QM_JSON_COMMON_MEMBERS_(extern template)

// ---- compiling a model's coding once --------------------------------------------------------
//
// The coding of a large record is a deep tree of templates; compiled in every unit that decodes
// it, it made those units slow. A model family compiles it once: its header declares
//     QM_JSON_EXTERN(AppDetail)
// after the record, and its .cpp holds
//     QM_JSON_INSTANTIATE(AppDetail)
// Every unit that includes the header then compiles calls to fromJson/toJson/decode/encode only,
// and so does the coding of every record that holds an AppDetail (a field, a list element, a map
// value): nested records reach their coding through fromJson/toJson/emitJson. A record that the
// answers of several families hold belongs to the family that declares it.
// Both macros go at global scope; the type may be a template instance (QList<Row>).
#define QM_JSON_CODING_(kw, ...)                                                                 \
    namespace json {                                                                             \
    kw __VA_ARGS__ fromJson<__VA_ARGS__>(const QJsonValue &, Keys);                              \
    kw __VA_ARGS__ fromText<__VA_ARGS__>(detail::TextCursor &, Keys);                            \
    kw QJsonValue toJson<__VA_ARGS__>(const __VA_ARGS__ &, Keys);                                \
    kw void emitJson<__VA_ARGS__>(const __VA_ARGS__ &, Keys, QByteArray &);                      \
    kw __VA_ARGS__ decode<__VA_ARGS__>(const QByteArray &, Keys);                                \
    kw QByteArray encode<__VA_ARGS__>(const __VA_ARGS__ &, Keys);                                \
    }
#define QM_JSON_EXTERN(...) QM_JSON_CODING_(extern template, __VA_ARGS__)
#define QM_JSON_INSTANTIATE(...) QM_JSON_CODING_(template, __VA_ARGS__)
