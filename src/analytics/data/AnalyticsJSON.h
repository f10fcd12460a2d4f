#pragma once
// A free-form JSON value inside analytics answers: the definition of a saved view, the props of
// live and timeline events, suggestion definitions. Unlike QJsonValue it keeps booleans apart
// from numbers, compares numbers as doubles (0 equals -0) and objects whatever their key order,
// and hashes consistently with that equality.
#include "service/Json.h"

#include <QHash>
#include <QList>
#include <QString>

#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

class AnalyticsJSONObject;

class AnalyticsJSON {
public:
    enum class Kind { string, number, boolean, object, array, null };  // hashing uses this order
    using Object = AnalyticsJSONObject;
    using Array = QList<AnalyticsJSON>;

    AnalyticsJSON() = default;  // null
    static AnalyticsJSON string(QString s) { return AnalyticsJSON(Payload(std::move(s))); }
    static AnalyticsJSON number(double n) { return AnalyticsJSON(Payload(n)); }
    static AnalyticsJSON boolean(bool b) { return AnalyticsJSON(Payload(b)); }
    static AnalyticsJSON object();
    static AnalyticsJSON object(Object o);
    static AnalyticsJSON array(Array a = {}) { return AnalyticsJSON(Payload(std::make_shared<const Array>(std::move(a)))); }
    static AnalyticsJSON null() { return {}; }

    Kind kind() const { return Kind(m_payload.index()); }
    bool isNull() const { return kind() == Kind::null; }
    std::optional<QString> stringValue() const;
    std::optional<double> numberValue() const;
    std::optional<bool> boolValue() const;
    const Object *objectValue() const;
    const Array *arrayValue() const;

    // The member under `key` when this is an object holding it; nothing otherwise.
    std::optional<AnalyticsJSON> operator[](const QString &key) const;
    // The member under `key` when it is a string; nothing for any other value or case.
    std::optional<QString> stringAt(const QString &key) const;

    friend bool operator==(const AnalyticsJSON &a, const AnalyticsJSON &b);
    friend size_t qHash(const AnalyticsJSON &value, size_t seed) noexcept;

    // Reads any JSON value; `keys` governs the keys of objects (the analytics mode converts them).
    static AnalyticsJSON fromJson(const QJsonValue &value, json::Keys keys);
    // The same value read straight from the text where the cursor stands. Two keys of an object
    // that convert to one are left to the document (TextCursor::Unread), as are values nested
    // deeper than the cursor reads.
    static AnalyticsJSON fromText(json::detail::TextCursor &text, json::Keys keys);
    QJsonValue toJson() const;

private:
    using Payload = std::variant<QString, double, bool, std::shared_ptr<const Object>, std::shared_ptr<const Array>, std::monostate>;
    explicit AnalyticsJSON(Payload p) : m_payload(std::move(p)) {}
    Payload m_payload{std::monostate{}};
};

size_t qHash(const AnalyticsJSON &value, size_t seed = 0) noexcept;

// The members of a JSON object: a list of key/value pairs kept sorted by key, with the lookups and
// iteration of a QHash. The objects of analytics answers hold a few members each, and a flat list
// takes one allocation where a hash table takes several and a kilobyte.
class AnalyticsJSONObject {
public:
    using Member = std::pair<QString, AnalyticsJSON>;
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using difference_type = qsizetype;
        using value_type = AnalyticsJSON;
        using pointer = const AnalyticsJSON *;
        using reference = const AnalyticsJSON &;
        const_iterator() = default;
        explicit const_iterator(const Member *m) : m_member(m) {}
        const QString &key() const { return m_member->first; }
        const AnalyticsJSON &value() const { return m_member->second; }
        const AnalyticsJSON &operator*() const { return m_member->second; }
        const AnalyticsJSON *operator->() const { return &m_member->second; }
        const_iterator &operator++() { ++m_member; return *this; }
        const_iterator operator++(int) { const_iterator before = *this; ++m_member; return before; }
        const_iterator &operator--() { --m_member; return *this; }
        difference_type operator-(const_iterator other) const { return m_member - other.m_member; }
        friend bool operator==(const_iterator a, const_iterator b) { return a.m_member == b.m_member; }
    private:
        const Member *m_member = nullptr;
    };
    using iterator = const_iterator;
    using key_type = QString;
    using mapped_type = AnalyticsJSON;

    AnalyticsJSONObject() = default;
    AnalyticsJSONObject(std::initializer_list<Member> members);

    qsizetype size() const { return m_members.size(); }
    qsizetype count() const { return m_members.size(); }
    bool isEmpty() const { return m_members.isEmpty(); }
    bool empty() const { return m_members.isEmpty(); }
    void reserve(qsizetype n) { m_members.reserve(n); }
    void clear() { m_members.clear(); }

    // Sets the value under `key`, replacing one already there.
    void insert(const QString &key, AnalyticsJSON value);
    // Removes the member under `key`; the number removed (0 or 1).
    qsizetype remove(QStringView key);

    const_iterator constFind(QStringView key) const { return const_iterator(findMember(key)); }
    const_iterator constFind(QLatin1StringView key) const { return const_iterator(findMember(key)); }
    const_iterator find(QStringView key) const { return constFind(key); }
    bool contains(QStringView key) const { return findMember(key) != endMember(); }
    bool contains(QLatin1StringView key) const { return findMember(key) != endMember(); }
    // The value under `key`, or null when there is none.
    AnalyticsJSON value(QStringView key) const;
    AnalyticsJSON value(QStringView key, const AnalyticsJSON &fallback) const;
    QList<QString> keys() const;

    const_iterator constBegin() const { return const_iterator(m_members.constData()); }
    const_iterator constEnd() const { return const_iterator(endMember()); }
    const_iterator begin() const { return constBegin(); }
    const_iterator end() const { return constEnd(); }
    const_iterator cbegin() const { return constBegin(); }
    const_iterator cend() const { return constEnd(); }

    // Equal when they hold the same keys with equal values (the order they were inserted in aside).
    friend bool operator==(const AnalyticsJSONObject &a, const AnalyticsJSONObject &b);

private:
    friend class AnalyticsJSON;
    const Member *endMember() const { return m_members.constData() + m_members.size(); }
    const Member *findMember(QStringView key) const;
    const Member *findMember(QLatin1StringView key) const;
    // Members in any order, keys possibly repeated (the last one wins): sorted and made unique.
    void settle();
    QList<Member> m_members;  // sorted by key, keys unique
};

inline AnalyticsJSON AnalyticsJSON::object() { return object(Object()); }
inline AnalyticsJSON AnalyticsJSON::object(Object o) { return AnalyticsJSON(Payload(std::make_shared<const Object>(std::move(o)))); }


template <>
struct json::Codec<AnalyticsJSON> {
    static AnalyticsJSON read(const QJsonValue &v, json::Keys keys) { return AnalyticsJSON::fromJson(v, keys); }
    static AnalyticsJSON readText(json::detail::TextCursor &text, json::Keys keys) { return AnalyticsJSON::fromText(text, keys); }
    static QJsonValue write(const AnalyticsJSON &v, json::Keys) { return v.toJson(); }
};
