/*
 * Defines plain value records for installs and their timelines, each with a jsonFields() that ties
 * its members to their JSON keys. Decoding starts at one of the two outer records, the search
 * result or the timeline, and descends through their lists into rows, sessions and events. Where a
 * plain default is not enough, a field names its own reader, and sessions have a codec of their
 * own. Timestamps stay as the text that was sent, so code that needs an instant must parse them
 * itself. The records compare by value, and rows and stages can also be hashed.
 */
#pragma once
// What the analytics service says about the installs of one app: a page of installs for the
// Users page, and one page of an install's timeline (its header, sessions newest first with
// their events newest first, how long single events are kept, the gap that ends a session).
// Decoded with json::Keys::analytics; every record writes back under the keys it reads.
#include "analytics/data/AnalyticsJSON.h"
#include "analytics/data/AnalyticsModels.h"
#include "service/Json.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

struct AnalyticsInstallStage {
    AnalyticsStageKind kind = AnalyticsStageKind::install;
    QString label;
    // Optional because a stage may carry no instant, as firstOpen() shows.
    std::optional<QString> at;
    // A new member needs an entry here to be read and written. Without one it keeps its default
    // after decoding, yet the defaulted operator== still compares it.
    static auto jsonFields()
    {
        return std::make_tuple(json::field("kind", &AnalyticsInstallStage::kind), json::field("label", &AnalyticsInstallStage::label),
                               json::field("at", &AnalyticsInstallStage::at));
    }
    // The stage of an install that reached nothing more: "First open", no instant.
    static AnalyticsInstallStage firstOpen() { return {AnalyticsStageKind::install, QStringLiteral("First open"), std::nullopt}; }
    friend bool operator==(const AnalyticsInstallStage &, const AnalyticsInstallStage &) = default;
};

// One line of the Users table. It tells only whether an external user id is present; the id itself
// is in AnalyticsInstallHeader.
struct AnalyticsInstallRow {
    qint64 id = 0;
    QString installIdShort;
    std::optional<QString> platform;
    std::optional<QString> appVersion;
    std::optional<QString> country;
    std::optional<QString> firstSeenAt;
    QString lastSeenAt;
    qint64 sessions = 0;
    bool debug = false;
    bool externalUserIdPresent = false;
    // The same stage that readFurthest gives for a missing or null value, so a row built in code
    // and one decoded without a stage agree.
    AnalyticsInstallStage furthest = AnalyticsInstallStage::firstOpen();

    // Takes a pointer so that a missing key (nullptr) can be told from a value. The result is
    // never empty: nothing sent becomes "First open".
    static AnalyticsInstallStage readFurthest(const QJsonValue *value, json::Keys keys);
    static auto jsonFields()
    {
        using R = AnalyticsInstallRow;
        return std::make_tuple(json::field("id", &R::id), json::field("installIdShort", &R::installIdShort, json::orDefault),
                               json::field("platform", &R::platform), json::field("appVersion", &R::appVersion),
                               json::field("country", &R::country), json::field("firstSeenAt", &R::firstSeenAt),
                               json::field("lastSeenAt", &R::lastSeenAt, json::orDefault), json::field("sessions", &R::sessions, json::orDefault),
                               json::field("debug", &R::debug, json::orDefault),
                               json::field("externalUserIdPresent", &R::externalUserIdPresent, json::orDefault),
                               json::field("furthest", &R::furthest, json::reader(&R::readFurthest)));
    }
    // Compares each member, so a change in lastSeenAt or sessions alone makes two rows with the
    // same id unequal. Compare ids to find the same install again.
    friend bool operator==(const AnalyticsInstallRow &, const AnalyticsInstallRow &) = default;
};

struct AnalyticsInstallSearchResult {
    // Optional, so a result without a query stays distinct from one whose query is an empty
    // string.
    std::optional<QString> query;
    QList<AnalyticsInstallRow> installs;
    std::optional<QString> nextBefore;
    static auto jsonFields()
    {
        using R = AnalyticsInstallSearchResult;
        return std::make_tuple(json::field("query", &R::query), json::field("installs", &R::installs, json::orDefault),
                               json::field("nextBefore", &R::nextBefore));
    }
    friend bool operator==(const AnalyticsInstallSearchResult &, const AnalyticsInstallSearchResult &) = default;
};

struct AnalyticsTimelineEvent {
    qint64 id = 0;
    QString at;
    std::optional<QString> name;
    // A QMap sorts by key, so the order in which the service sent the properties is lost. Absent
    // and empty are different states; check before dereferencing.
    std::optional<QMap<QString, AnalyticsJSON>> props;  // keys as sent; absent when they don't decode
    bool debug = false;
    static auto jsonFields()
    {
        using R = AnalyticsTimelineEvent;
        return std::make_tuple(json::field("id", &R::id), json::field("at", &R::at, json::orDefault), json::field("name", &R::name),
                               json::field("props", &R::props, json::lenient), json::field("debug", &R::debug, json::orDefault));
    }
    friend bool operator==(const AnalyticsTimelineEvent &, const AnalyticsTimelineEvent &) = default;
};

// Decoded by the json::Codec specialisation further down, not by the field list alone, because the
// end can depend on the start.
struct AnalyticsTimelineSession {
    QString startedAt;
    QString endedAt;  // the start when the service sends no end
    // Sent as a number of its own and not worked out from startedAt and endedAt, so the two need
    // not agree.
    double seconds = 0;
    std::optional<QString> appVersion;
    QList<AnalyticsTimelineEvent> events;  // newest first
    static auto jsonFields()
    {
        using R = AnalyticsTimelineSession;
        return std::make_tuple(json::field("startedAt", &R::startedAt), json::field("endedAt", &R::endedAt, json::orDefault),
                               json::field("seconds", &R::seconds, json::orDefault), json::field("appVersion", &R::appVersion),
                               json::field("events", &R::events, json::orDefault));
    }
    friend bool operator==(const AnalyticsTimelineSession &, const AnalyticsTimelineSession &) = default;
};

struct AnalyticsInstallHeader {
    struct Revenue {
        // In cents, so 499 stands for 4.99 dollars. A double can hold fractions of a cent.
        double usdCents = 0;
        std::optional<QString> product;
        std::optional<QString> refundedAt;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("usdCents", &Revenue::usdCents, json::orDefault), json::field("product", &Revenue::product),
                                   json::field("refundedAt", &Revenue::refundedAt));
        }
        friend bool operator==(const Revenue &, const Revenue &) = default;
    };
    // Kept as pairs in a list, so the order sent survives and a repeated key is not merged, unlike
    // the QMap of an event's props.
    struct UserProp {
        QString key;
        QString value;
        static auto jsonFields() { return std::make_tuple(json::field("key", &UserProp::key), json::field("value", &UserProp::value)); }
        friend bool operator==(const UserProp &, const UserProp &) = default;
    };
    // Pairs an experiment with the variant named for this install; the header holds a list of
    // them, so an install can have several.
    struct Variant {
        QString experiment;
        QString variant;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("experiment", &Variant::experiment), json::field("variant", &Variant::variant));
        }
        friend bool operator==(const Variant &, const Variant &) = default;
    };

    QString installId;
    std::optional<QString> platform;
    std::optional<QString> appVersion;
    std::optional<QString> osVersion;
    std::optional<QString> deviceModel;
    std::optional<QString> locale;
    std::optional<QString> country;
    QString firstSeenAt;
    QString lastSeenAt;
    qint64 sessions = 0;
    double activeSeconds = 0;
    bool debug = false;
    // The id itself, where a row has only a flag for its presence.
    std::optional<QString> externalUserId;
    QList<AnalyticsInstallStage> stages;
    QList<Variant> variants;
    QList<UserProp> userProps;
    // Held by value, so it is there even without a purchase: usdCents is then 0 and both optionals
    // are absent.
    Revenue revenue;

    // Platform label, app version, device model, OS version, country name and locale, the
    // absent and empty ones left out, joined by " · ".
    QString deviceLine() const;

    static auto jsonFields()
    {
        using R = AnalyticsInstallHeader;
        return std::make_tuple(json::field("installId", &R::installId), json::field("platform", &R::platform),
                               json::field("appVersion", &R::appVersion), json::field("osVersion", &R::osVersion),
                               json::field("deviceModel", &R::deviceModel), json::field("locale", &R::locale), json::field("country", &R::country),
                               json::field("firstSeenAt", &R::firstSeenAt, json::orDefault),
                               json::field("lastSeenAt", &R::lastSeenAt, json::orDefault), json::field("sessions", &R::sessions, json::orDefault),
                               json::field("activeSeconds", &R::activeSeconds, json::orDefault), json::field("debug", &R::debug, json::orDefault),
                               json::field("externalUserId", &R::externalUserId), json::field("stages", &R::stages, json::orDefault),
                               json::field("variants", &R::variants, json::orDefault), json::field("userProps", &R::userProps, json::orDefault),
                               json::field("revenue", &R::revenue, json::orDefault));
    }
    friend bool operator==(const AnalyticsInstallHeader &, const AnalyticsInstallHeader &) = default;
};

struct AnalyticsInstallTimeline {
    struct RetentionNote {
        // This 30 is what a missing or null note yields, since readRetentionNote then returns
        // RetentionNote{}.
        qint64 days = 30;
        std::optional<QString> historyStartsAt;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("days", &RetentionNote::days), json::field("historyStartsAt", &RetentionNote::historyStartsAt));
        }
        friend bool operator==(const RetentionNote &, const RetentionNote &) = default;
    };

    AnalyticsInstallHeader header;
    QList<AnalyticsTimelineSession> sessions;  // newest first
    std::optional<QString> nextBefore;
    RetentionNote retentionNote;
    // The same 30 is written out in readSessionGap. Change both together, or a timeline built in
    // code and one decoded without the key will differ.
    qint64 sessionGapMinutes = 30;

    // Like readSessionGap below, is handed nullptr for a missing key and treats it as a null. A
    // value that is present goes through the ordinary codec, so a sent gap of 0 stays 0 and is not
    // replaced by 30.
    static RetentionNote readRetentionNote(const QJsonValue *value, json::Keys keys);
    static qint64 readSessionGap(const QJsonValue *value, json::Keys keys);
    static auto jsonFields()
    {
        using R = AnalyticsInstallTimeline;
        return std::make_tuple(json::field("header", &R::header), json::field("sessions", &R::sessions, json::orDefault),
                               json::field("nextBefore", &R::nextBefore),
                               json::field("retentionNote", &R::retentionNote, json::reader(&R::readRetentionNote)),
                               json::field("sessionGapMinutes", &R::sessionGapMinutes, json::reader(&R::readSessionGap)));
    }
    friend bool operator==(const AnalyticsInstallTimeline &, const AnalyticsInstallTimeline &) = default;
};

// A session without an end ends when it starts.
template <>
struct json::Codec<AnalyticsTimelineSession> {
    // The specialisation must be declared before anything instantiates the codec for this type, so
    // it stays above the QM_JSON_EXTERN lines. Its read fills in the end after the ordinary record
    // decode.
    static AnalyticsTimelineSession read(const QJsonValue &v, json::Keys keys);
    // Writing has no special case: an end filled in on reading goes out as an ordinary endedAt, so
    // a session read without an end is written with one equal to its start.
    static QJsonValue write(const AnalyticsTimelineSession &v, json::Keys keys) { return detail::writeRecord(v, keys); }
    static void writeText(const AnalyticsTimelineSession &v, json::Keys keys, QByteArray &out) { detail::emitRecord(v, keys, out); }
};

// Covers the same members as operator==. A member added to the stage or the row should be added to
// its hash too, so that values differing only there spread out.
size_t qHash(const AnalyticsInstallStage &s, size_t seed = 0) noexcept;
size_t qHash(const AnalyticsInstallRow &r, size_t seed = 0) noexcept;

// These two types are the ones instantiated in InstallRecords.cpp; keep both lists in step.
QM_JSON_EXTERN(AnalyticsInstallSearchResult)
QM_JSON_EXTERN(AnalyticsInstallTimeline)
