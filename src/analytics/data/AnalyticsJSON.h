#pragma once
// A free-form JSON value inside analytics answers: the definition of a saved view, the props of
// live and timeline events, suggestion definitions. Unlike QJsonValue it keeps booleans apart
// from numbers, compares numbers as doubles (0 equals -0) and objects whatever their key order,
// and hashes consistently with that equality.
#include "service/Json.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

class AnalyticsJSON {
public:
    enum class Kind { string, number, boolean, object, array, null };  // hashing uses this order
    using Object = QHash<QString, AnalyticsJSON>;
    using Array = QList<AnalyticsJSON>;

    AnalyticsJSON() = default;  // null
    static AnalyticsJSON string(QString s) { return AnalyticsJSON(Payload(std::move(s))); }
    static AnalyticsJSON number(double n) { return AnalyticsJSON(Payload(n)); }
    static AnalyticsJSON boolean(bool b) { return AnalyticsJSON(Payload(b)); }
    static AnalyticsJSON object(Object o = {}) { return AnalyticsJSON(Payload(std::make_shared<const Object>(std::move(o)))); }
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
    QJsonValue toJson() const;

private:
    using Payload = std::variant<QString, double, bool, std::shared_ptr<const Object>, std::shared_ptr<const Array>, std::monostate>;
    explicit AnalyticsJSON(Payload p) : m_payload(std::move(p)) {}
    Payload m_payload{std::monostate{}};
};

size_t qHash(const AnalyticsJSON &value, size_t seed = 0) noexcept;

template <>
struct json::Codec<AnalyticsJSON> {
    static AnalyticsJSON read(const QJsonValue &v, json::Keys keys) { return AnalyticsJSON::fromJson(v, keys); }
    static QJsonValue write(const AnalyticsJSON &v, json::Keys) { return v.toJson(); }
};
