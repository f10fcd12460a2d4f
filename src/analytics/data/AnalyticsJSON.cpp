/*
 * Reads free-form JSON values, compares and hashes them, and writes them back. A value comes
 * either from a parsed QJsonValue or straight from text; both readers recurse through arrays and
 * objects, hand the key mode down, and end with objects whose members are sorted and free of
 * repeated keys. Lookup, insertion and equality rest on that order, so code that appends to the
 * member list directly has to restore it before handing the object on. The readers keep
 * thread-local depth counters and recent texts, which nested calls on one thread share.
 */
#include "analytics/data/AnalyticsJSON.h"

#include "service/Json.h"

#include <QCborMap>
#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <array>

namespace {
// Counts, while it lives, the levels of objects being read on this thread.
class AnalyticsJSONDepth {
public:
    // The counter is raised here, so code after the guard sees a depth that includes its own
    // level. It is held by reference and must outlive the guard.
    explicit AnalyticsJSONDepth(qsizetype &depth) : m_depth(depth) { ++m_depth; }
    // Runs on an exception too, so a read that throws leaves the thread's counter where it was
    // before.
    ~AnalyticsJSONDepth() { --m_depth; }
    AnalyticsJSONDepth(const AnalyticsJSONDepth &) = delete;
    AnalyticsJSONDepth &operator=(const AnalyticsJSONDepth &) = delete;

private:
    qsizetype &m_depth;
};

// A member of an object or array: a plain value is read where it lies, a nested one as a whole.
AnalyticsJSON analyticsJSONMember(QJsonValueConstRef value, json::Keys keys)
{
    switch (value.type()) {
    case QJsonValue::Null: return AnalyticsJSON::null();
    case QJsonValue::Bool: return AnalyticsJSON::boolean(value.toBool());
    case QJsonValue::Double: return AnalyticsJSON::number(value.toDouble());
    case QJsonValue::String: return AnalyticsJSON::string(value.toString());
    // Arrays and objects go back to fromJson(), which calls here for their members; an undefined
    // value goes there as well and ends in a DecodeError.
    default: return AnalyticsJSON::fromJson(QJsonValue(value), keys);
    }
}

// Deeper values are left to the document, as the text cursor leaves them.
constexpr qsizetype kTextDepth = 512;

// Both comparisons must agree with the QString order that settle() sorts by, or the binary
// searches would miss keys.
bool memberKeyLess(const AnalyticsJSONObject::Member &m, QStringView key) { return QStringView(m.first) < key; }
bool memberKeyLessLatin1(const AnalyticsJSONObject::Member &m, QLatin1StringView key) { return QStringView(m.first).compare(key) < 0; }
} // namespace

AnalyticsJSONObject::AnalyticsJSONObject(std::initializer_list<Member> members) : m_members(members)
{
    settle();
}

void AnalyticsJSONObject::settle()
{
    // Stable, so that of repeated keys the last one stays last; then only that one is kept.
    std::stable_sort(m_members.begin(), m_members.end(), [](const Member &a, const Member &b) { return a.first < b.first; });
    // Compacts in place: kept is the next free slot and never passes i. Members b=1, a=2, b=3 sort
    // to a=2, b=1, b=3; a stays at 0, b=1 is skipped because the next key is equal, b=3 moves to
    // slot 1, and the list is cut to 2.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < m_members.size(); ++i) {
        if (i + 1 < m_members.size() && m_members[i + 1].first == m_members[i].first)
            continue;
        if (kept != i)
            m_members[kept] = std::move(m_members[i]);
        ++kept;
    }
    m_members.resize(kept);
}

const AnalyticsJSONObject::Member *AnalyticsJSONObject::findMember(QStringView key) const
{
    const Member *end = endMember();
    // Gives the first member whose key is not less than the one sought, so a missing key lands on
    // its successor or on the end; the equality test below turns that successor into a miss.
    const Member *it = std::lower_bound(m_members.constData(), end, key, memberKeyLess);
    return it != end && QStringView(it->first) == key ? it : end;
}

const AnalyticsJSONObject::Member *AnalyticsJSONObject::findMember(QLatin1StringView key) const
{
    const Member *end = endMember();
    const Member *it = std::lower_bound(m_members.constData(), end, key, memberKeyLessLatin1);
    return it != end && QStringView(it->first).compare(key) == 0 ? it : end;
}

void AnalyticsJSONObject::insert(const QString &key, AnalyticsJSON value)
{
    // The position serves both cases: it holds the key already, or it is where the new member goes
    // to keep the list sorted.
    const auto it = std::lower_bound(m_members.begin(), m_members.end(), QStringView(key), memberKeyLess);
    if (it != m_members.end() && it->first == key)
        it->second = std::move(value);
    else
        m_members.insert(it, Member(key, std::move(value)));
}

qsizetype AnalyticsJSONObject::remove(QStringView key)
{
    const Member *found = findMember(key);
    if (found == endMember())
        return 0;
    // Passed as an index, since removing may detach a shared list and leave the pointer aimed at
    // the old storage.
    m_members.removeAt(found - m_members.constData());
    return 1;
}

AnalyticsJSON AnalyticsJSONObject::value(QStringView key) const
{
    // A missing key and a member that is null give the same result here; contains() tells them
    // apart.
    const Member *found = findMember(key);
    return found == endMember() ? AnalyticsJSON() : found->second;
}

AnalyticsJSON AnalyticsJSONObject::value(QStringView key, const AnalyticsJSON &fallback) const
{
    const Member *found = findMember(key);
    return found == endMember() ? fallback : found->second;
}

QList<QString> AnalyticsJSONObject::keys() const
{
    QList<QString> out;
    out.reserve(m_members.size());
    for (const Member &m : m_members)
        out.append(m.first);
    return out;
}

bool operator==(const AnalyticsJSONObject &a, const AnalyticsJSONObject &b)
{
    // Both sorted with unique keys: equal maps hold equal members at the same places.
    return a.m_members == b.m_members;
}

std::optional<QString> AnalyticsJSON::stringValue() const
{
    if (auto *s = std::get_if<QString>(&m_payload))
        return *s;
    return std::nullopt;
}

std::optional<double> AnalyticsJSON::numberValue() const
{
    if (auto *n = std::get_if<double>(&m_payload))
        return *n;
    return std::nullopt;
}

std::optional<bool> AnalyticsJSON::boolValue() const
{
    if (auto *b = std::get_if<bool>(&m_payload))
        return *b;
    return std::nullopt;
}

// The pointer is borrowed from the shared payload: it is valid only while this value, or a copy
// sharing that payload, still holds it.
const AnalyticsJSON::Object *AnalyticsJSON::objectValue() const
{
    if (auto *o = std::get_if<std::shared_ptr<const Object>>(&m_payload))
        return o->get();
    return nullptr;
}

const AnalyticsJSON::Array *AnalyticsJSON::arrayValue() const
{
    if (auto *a = std::get_if<std::shared_ptr<const Array>>(&m_payload))
        return a->get();
    return nullptr;
}

std::optional<AnalyticsJSON> AnalyticsJSON::operator[](const QString &key) const
{
    const Object *o = objectValue();
    if (!o)
        return std::nullopt;
    auto it = o->constFind(key);
    if (it == o->constEnd())
        return std::nullopt;
    // A member that is present but null comes back as a null value, not as nullopt.
    return *it;
}

std::optional<QString> AnalyticsJSON::stringAt(const QString &key) const
{
    const std::optional<AnalyticsJSON> member = (*this)[key];
    return member ? member->stringValue() : std::nullopt;
}

bool operator==(const AnalyticsJSON &a, const AnalyticsJSON &b)
{
    // Once the kinds are equal each accessor below finds its payload, which the dereferences need.
    // Objects and arrays are compared by content, not by shared pointer.
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case AnalyticsJSON::Kind::string: return *a.stringValue() == *b.stringValue();
    case AnalyticsJSON::Kind::number: return *a.numberValue() == *b.numberValue();
    case AnalyticsJSON::Kind::boolean: return *a.boolValue() == *b.boolValue();
    case AnalyticsJSON::Kind::object: return *a.objectValue() == *b.objectValue();
    case AnalyticsJSON::Kind::array: return *a.arrayValue() == *b.arrayValue();
    case AnalyticsJSON::Kind::null: return true;
    }
    return false;
}

size_t qHash(const AnalyticsJSON &value, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    // Mixing in the kind keeps an empty array and null apart, as neither adds anything further.
    seed = combine(seed, int(value.kind()));
    switch (value.kind()) {
    case AnalyticsJSON::Kind::string: return combine(seed, *value.stringValue());
    case AnalyticsJSON::Kind::number: {
        const double n = *value.numberValue();
        return combine(seed, n == 0 ? 0.0 : n);  // -0 hashes as 0
    }
    case AnalyticsJSON::Kind::boolean: return combine(seed, *value.boolValue());
    case AnalyticsJSON::Kind::object: {
        // Key order carries no meaning: members are combined order-independently.
        size_t members = 0;
        const AnalyticsJSON::Object &o = *value.objectValue();
        for (auto it = o.constBegin(); it != o.constEnd(); ++it)
            members += qHashMulti(0, it.key(), qHash(it.value(), 0));
        return combine(seed, members);
    }
    case AnalyticsJSON::Kind::array:
        // Elements are chained through the seed, so their order counts, as it does for equality:
        // [1, 2] and [2, 1] are different values.
        for (const AnalyticsJSON &e : *value.arrayValue())
            seed = combine(seed, qHash(e, 0));
        return seed;
    case AnalyticsJSON::Kind::null: return seed;
    }
    return seed;
}

AnalyticsJSON AnalyticsJSON::fromJson(const QJsonValue &value, json::Keys keys)
{
    switch (value.type()) {
    case QJsonValue::Null: return null();
    case QJsonValue::Bool: return boolean(value.toBool());
    case QJsonValue::Double: return number(value.toDouble());
    case QJsonValue::String: return string(value.toString());
    case QJsonValue::Array: {
        const QJsonArray in = value.toArray();
        Array out;
        out.reserve(in.size());
        for (auto it = in.constBegin(); it != in.constEnd(); ++it)
            out.append(analyticsJSONMember(*it, json::detail::elementKeys(keys)));
        return array(std::move(out));
    }
    case QJsonValue::Object: {
        const QJsonObject in = value.toObject();
        // The objects at one level of an answer's records mostly hold the same keys, and often the
        // same texts, in the same places: those are compared where they lie and shared from one
        // object to the next rather than copied out (and converted) each time.
        thread_local std::array<json::RecentTexts, 4> recentKeys;
        thread_local std::array<json::RecentTexts, 4> recentTexts;
        thread_local qsizetype depth = 0;
        // Taken before the guard below raises depth: the outermost object uses slot 0, the next
        // two levels 1 and 2, and the fourth and deeper share slot 3. Arrays do not count here.
        const qsizetype level = std::min<qsizetype>(depth, recentKeys.size() - 1);
        const AnalyticsJSONDepth nested(depth);
        // The same members in CBOR form, whose keys and texts are what RecentTexts is given. The
        // loop steps through both containers in parallel, which needs them to hold the members in
        // the same order.
        const QCborMap sent = QCborMap::fromJsonObject(in);
        Object out;
        out.m_members.reserve(in.size());
        // QJsonObject hands its keys sorted; converted keys may fall out of order or meet, which
        // settle() mends.
        bool sorted = true;
        qsizetype place = 0;
        auto member = sent.constBegin();
        for (auto it = in.constBegin(); it != in.constEnd(); ++it, ++member, ++place) {
            QString key = recentKeys[level].text(member.key(), place, keys);
            const json::Keys memberKeys = json::detail::memberKeys(keys, key);
            // An equal key counts as unsorted too, since settle() also drops repeats: keys
            // arriving as a, c, b or as a, b, b both lead there.
            if (sorted && !out.m_members.isEmpty() && !(out.m_members.constLast().first < key))
                sorted = false;
            if (it->type() == QJsonValue::String)
                out.m_members.emplace_back(std::move(key), string(recentTexts[level].text(member.value(), place, json::Keys::plain)));
            else
                out.m_members.emplace_back(std::move(key), analyticsJSONMember(it.value(), memberKeys));
        }
        if (!sorted)
            out.settle();
        return object(std::move(out));
    }
    case QJsonValue::Undefined: break;
    }
    throw json::DecodeError(QStringLiteral("expected a JSON value, found nothing"));
}

AnalyticsJSON AnalyticsJSON::fromText(json::detail::TextCursor &text, json::Keys keys)
{
    using json::detail::TextCursor;
    thread_local qsizetype depth = 0;  // of the arrays and objects being read on this thread
    // As in fromJson(): the keys and texts of the objects at one level of nesting are shared from
    // one object to the next.
    thread_local std::array<json::RecentTexts, 4> recentKeys;
    thread_local std::array<json::RecentTexts, 4> recentTexts;
    // Kept apart from depth, which arrays raise as well: in {"a":[{"b":1}]} the inner object is at
    // depth 3 but uses slot 1.
    thread_local qsizetype objectDepth = 0;
    switch (text.peek()) {
    case '"':
        return string(text.string());
    case '[': {
        const AnalyticsJSONDepth nested(depth);
        // The guard has already counted this level, so 512 nested levels are read and the 513th
        // throws before its bracket is consumed.
        if (depth > kTextDepth)
            throw TextCursor::Unread{};
        text.expect('[');
        Array out;
        if (!text.take(']')) {
            const json::Keys elementKeys = json::detail::elementKeys(keys);
            do
                out.append(fromText(text, elementKeys));
            while (text.take(','));
            text.expect(']');
        }
        return array(std::move(out));
    }
    case '{': {
        const AnalyticsJSONDepth nested(depth);
        if (depth > kTextDepth)
            throw TextCursor::Unread{};
        const qsizetype level = std::min<qsizetype>(objectDepth, recentKeys.size() - 1);
        const AnalyticsJSONDepth nestedObject(objectDepth);
        text.expect('{');
        Object out;
        if (!text.take('}')) {
            qsizetype place = 0;
            do {
                // A key that plainString() gives is looked up among the recent ones for this level
                // and place; otherwise it is read with string() and converted by analyticsKey().
                // Either way the key mode has been applied before memberKeys() sees the key.
                const std::optional<QByteArrayView> sentKey = text.plainString();
                QString key = sentKey ? recentKeys[level].text(*sentKey, place, keys) : json::detail::analyticsKey(text.string(), keys);
                text.expect(':');
                const json::Keys memberKeys = json::detail::memberKeys(keys, key);
                std::optional<QByteArrayView> sentText;
                // When plainString() gives nothing, the value goes to fromText(), which must still
                // find the quote under the cursor to read it as a string.
                if (text.peek() == '"' && (sentText = text.plainString()))
                    out.m_members.emplace_back(std::move(key), string(recentTexts[level].text(*sentText, place, json::Keys::plain)));
                else
                    out.m_members.emplace_back(std::move(key), fromText(text, memberKeys));
                ++place;
            } while (text.take(','));
            text.expect('}');
        }
        // Sorted as fromJson() leaves them. Keys that meet (sent twice, or converted to one) keep
        // the value that came last in the document's order of the keys, which is not the text's.
        std::sort(out.m_members.begin(), out.m_members.end(), [](const Object::Member &a, const Object::Member &b) { return a.first < b.first; });
        // After sorting, equal keys are neighbours, so comparing each member with the one before
        // finds every repeat. The sort need not be stable, as an object with repeats is not
        // returned.
        for (qsizetype i = 1; i < out.m_members.size(); ++i) {
            if (out.m_members[i - 1].first == out.m_members[i].first)
                throw TextCursor::Unread{};
        }
        return object(std::move(out));
    }
    default:
        break;
    }
    // What does not open a string, array or object is read by the cursor itself; a result that is
    // neither null nor a boolean is taken as a number.
    const QJsonValue value = text.value(true);
    switch (value.type()) {
    case QJsonValue::Null: return null();
    case QJsonValue::Bool: return boolean(value.toBool());
    default: return number(value.toDouble());
    }
}

// Rebuilds the tree recursively. Keys go out as they are stored; no key mode is applied on the way
// back.
QJsonValue AnalyticsJSON::toJson() const
{
    switch (kind()) {
    case Kind::string: return *stringValue();
    case Kind::number: return *numberValue();
    case Kind::boolean: return *boolValue();
    case Kind::object: {
        QJsonObject out;
        const Object &o = *objectValue();
        for (auto it = o.constBegin(); it != o.constEnd(); ++it)
            out.insert(it.key(), it.value().toJson());
        return out;
    }
    case Kind::array: {
        QJsonArray out;
        for (const AnalyticsJSON &e : *arrayValue())
            out.append(e.toJson());
        return out;
    }
    case Kind::null: return QJsonValue(QJsonValue::Null);
    }
    return QJsonValue(QJsonValue::Null);
}
