#pragma once
// When an app's keywords were last rank-checked: at a time (`checked` with the server's text),
// `unknown` or `never`. Read from a keyed record: an absent key is unknown, null is never, the
// text "unknown" is unknown and any other text is checked. Written as the text, "unknown" or null.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

class RankCheckState {
public:
    enum class Kind { checked, unknown, never };

    static RankCheckState checked(QString at) { return RankCheckState(Kind::checked, std::move(at)); }
    static RankCheckState unknown() { return RankCheckState(Kind::unknown, {}); }
    static RankCheckState never() { return RankCheckState(Kind::never, {}); }
    RankCheckState() = default;  // unknown

    Kind kind() const { return m_kind; }
    bool isNever() const { return m_kind == Kind::never; }
    const QString &checkedAt() const { return m_text; }
    bool operator==(const RankCheckState &) const = default;

private:
    RankCheckState(Kind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}
    Kind m_kind = Kind::unknown;
    QString m_text;
};

// The state under `key` of a record; throws json::DecodeError when the value is neither null nor
// a string.
RankCheckState decodeRankCheckState(const QJsonObject &container, const QString &key);
QJsonValue encodeRankCheckState(const RankCheckState &state);
