/*
 * Reads a rank check state from JSON and writes it back. The object overload only finds the key
 * and passes its value on; the pointer overload tells the states apart, and write reverses it.
 */
#include "apps/RankCheckState.h"

RankCheckState decodeRankCheckState(const QJsonValue *value)
{
    if (!value || value->isUndefined())
        return RankCheckState::unknown();
    if (value->isNull())
        return RankCheckState::never();
    if (!value->isString())
        throw json::DecodeError(QStringLiteral("expected a time text or null, found %1").arg(json::detail::typeName(*value)));
    const QString text = value->toString();
    // Tested before checked, so that the text write produces for unknown reads back as unknown and
    // not as a time.
    if (text == QLatin1String("unknown"))
        return RankCheckState::unknown();
    return RankCheckState::checked(text);
}

RankCheckState decodeRankCheckState(const QJsonObject &object, const QString &key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        return RankCheckState::unknown();
    const QJsonValue v = it.value();
    try {
        return decodeRankCheckState(&v);
    } catch (const json::DecodeError &e) {
        // Passes the key along with the error, which the inner overload does not know.
        json::detail::rethrowIn(key, e);
    }
}

QJsonValue json::Codec<RankCheckState>::write(const RankCheckState &s, json::Keys)
{
    switch (s.kind()) {
    case RankCheckState::Kind::unknown:
        return QStringLiteral("unknown");
    case RankCheckState::Kind::never:
        return QJsonValue(QJsonValue::Null);
    case RankCheckState::Kind::checked:
        break;
    }
    return s.checkedAt();
}
