#include "analytics/data/AnalyticsJSON.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonObject>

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
    return *it;
}

std::optional<QString> AnalyticsJSON::stringAt(const QString &key) const
{
    const std::optional<AnalyticsJSON> member = (*this)[key];
    return member ? member->stringValue() : std::nullopt;
}

bool operator==(const AnalyticsJSON &a, const AnalyticsJSON &b)
{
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
        for (const QJsonValue &e : in)
            out.append(fromJson(e, json::detail::elementKeys(keys)));
        return array(std::move(out));
    }
    case QJsonValue::Object: {
        const QJsonObject in = value.toObject();
        Object out;
        out.reserve(in.size());
        for (auto it = in.constBegin(); it != in.constEnd(); ++it) {
            const QString key = json::isAnalytics(keys) ? json::detail::analyticsKey(it.key(), keys) : it.key();
            out.insert(key, fromJson(it.value(), json::detail::memberKeys(keys, key)));
        }
        return object(std::move(out));
    }
    case QJsonValue::Undefined: break;
    }
    throw json::DecodeError(QStringLiteral("expected a JSON value, found nothing"));
}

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
