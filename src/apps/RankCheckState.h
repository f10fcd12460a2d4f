#pragma once
// When the backend last checked the search ranks behind a number: `unknown` (the answer said
// nothing), `never` (no check has run yet) or `checked` with the server's time text, kept exactly
// as received. It tells a count no check has produced yet apart from a count of zero.
//
// JSON: a missing key reads as `unknown`, null as `never`, the string "unknown" as `unknown`, any
// other string (the empty one too) as `checked`; another JSON type fails the containing record.
// Written as one value: "unknown", null or the text, and the key is always written.
#include "service/Json.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

class RankCheckState {
public:
    enum class Kind { unknown, never, checked };

    RankCheckState() = default;
    static RankCheckState unknown() { return RankCheckState(Kind::unknown, {}); }
    static RankCheckState never() { return RankCheckState(Kind::never, {}); }
    static RankCheckState checked(const QString &at) { return RankCheckState(Kind::checked, at); }

    Kind kind() const { return m_kind; }
    bool isUnknown() const { return m_kind == Kind::unknown; }
    bool isNever() const { return m_kind == Kind::never; }
    bool isChecked() const { return m_kind == Kind::checked; }
    // The server's time text of a `checked` state; empty for the other two.
    const QString &checkedAt() const { return m_at; }

    friend bool operator==(const RankCheckState &, const RankCheckState &) = default;

private:
    RankCheckState(Kind kind, const QString &at) : m_kind(kind), m_at(at) {}
    Kind m_kind = Kind::unknown;
    QString m_at;
};

inline size_t qHash(const RankCheckState &s, size_t seed = 0) { return qHashMulti(seed, int(s.kind()), s.checkedAt()); }

// The shared reading of a rank check key. `value` is nullptr when the key is missing.
// Throws json::DecodeError for a value that is neither null nor a string.
RankCheckState decodeRankCheckState(const QJsonValue *value);
RankCheckState decodeRankCheckState(const QJsonObject &object, const QString &key);

template <>
struct json::Codec<RankCheckState> {
    static RankCheckState read(const QJsonValue &v, json::Keys) { return decodeRankCheckState(&v); }
    static RankCheckState missing() { return RankCheckState::unknown(); }
    static QJsonValue write(const RankCheckState &s, json::Keys);
};
