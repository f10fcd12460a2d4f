/*
 * Turns the JSON value under a key into a rank-check state and back. A state that was read is
 * written as the same kind, though one read from an absent key comes back as the text "unknown".
 */
#include "dashboard/RankCheck.h"

#include "service/Json.h"

RankCheckState decodeRankCheckState(const QJsonObject &container, const QString &key)
{
    const auto it = container.constFind(key);
    if (it == container.constEnd() || it->isUndefined())
        return RankCheckState::unknown();
    if (it->isNull())
        return RankCheckState::never();
    if (!it->isString())
        throw json::DecodeError(QStringLiteral("expected a string or null"), key);
    const QString text = it->toString();
    if (text == QLatin1String("unknown"))
        return RankCheckState::unknown();
    // The text is kept as it came, without parsing, so even an empty string counts as checked.
    return RankCheckState::checked(text);
}

QJsonValue encodeRankCheckState(const RankCheckState &state)
{
    switch (state.kind()) {
    case RankCheckState::Kind::checked:
        return state.checkedAt();
    case RankCheckState::Kind::unknown:
        return QStringLiteral("unknown");
    case RankCheckState::Kind::never:
        break;
    }
    return QJsonValue(QJsonValue::Null);
}
