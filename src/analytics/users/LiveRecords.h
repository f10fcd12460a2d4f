#pragma once
// The live report of one analytics app: the newest time the app delivered anything, its latest
// events and the events the service turned away or trimmed. Decoded from the analytics answers
// (json::Keys::analytics); written back with plain keys, props always as a key/value list.
#include "analytics/data/AnalyticsJSON.h"
#include "service/Json.h"

#include <QList>
#include <QString>

#include <optional>

struct LiveEvent {
    struct Prop {
        QString key;
        AnalyticsJSON value;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("key", &Prop::key), json::field("value", &Prop::value));
        }
        friend bool operator==(const Prop &, const Prop &) = default;
    };

    qint64 id = 0;
    QString at;
    std::optional<QString> name;
    QList<Prop> props;
    std::optional<QString> version;
    bool debug = false;
    std::optional<QString> install;
    std::optional<qint64> installRow;
    std::optional<QString> platform;

    // "props" as an object (members sorted by code point), as a key/value list (its order), or
    // anything else read as no props.
    static QList<Prop> readProps(const QJsonValue *value, json::Keys keys);
    // The same for an object or array met in the answer's text (decode()'s direct reading).
    static QList<Prop> readPropsText(json::detail::TextCursor &text, json::Keys keys);

    static auto jsonFields()
    {
        return std::make_tuple(json::field("id", &LiveEvent::id), json::field("at", &LiveEvent::at), json::field("name", &LiveEvent::name),
                               json::field("props", &LiveEvent::props, json::reader(&LiveEvent::readProps, &LiveEvent::readPropsText)),
                               json::field("version", &LiveEvent::version), json::field("debug", &LiveEvent::debug, json::orDefault),
                               json::field("install", &LiveEvent::install), json::field("installRow", &LiveEvent::installRow),
                               json::field("platform", &LiveEvent::platform));
    }
    friend bool operator==(const LiveEvent &, const LiveEvent &) = default;
};

struct LiveRejection {
    QString at;
    qint64 index = 0;  // negative: the whole batch
    std::optional<QString> name;
    QString reason;
    std::optional<QString> prop;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("at", &LiveRejection::at), json::field("index", &LiveRejection::index),
                               json::field("name", &LiveRejection::name), json::field("reason", &LiveRejection::reason),
                               json::field("prop", &LiveRejection::prop));
    }
    friend bool operator==(const LiveRejection &, const LiveRejection &) = default;
};

struct LiveReport {
    std::optional<QString> lastReceivedAt;
    QList<LiveEvent> events;          // newest first, as sent
    QList<LiveRejection> rejections;  // newest first, as sent
    static auto jsonFields()
    {
        return std::make_tuple(json::field("lastReceivedAt", &LiveReport::lastReceivedAt),
                               json::field("events", &LiveReport::events, json::orDefault),
                               json::field("rejections", &LiveReport::rejections, json::orDefault));
    }
    friend bool operator==(const LiveReport &, const LiveReport &) = default;
};

size_t qHash(const LiveEvent::Prop &p, size_t seed = 0) noexcept;
size_t qHash(const LiveEvent &e, size_t seed = 0) noexcept;
size_t qHash(const LiveRejection &r, size_t seed = 0) noexcept;
size_t qHash(const LiveReport &r, size_t seed = 0) noexcept;

// Orders texts by their Unicode scalar values (a key beyond the BMP sorts after U+FFFF).
bool lessByCodePoint(const QString &a, const QString &b);

QM_JSON_EXTERN(LiveReport)
