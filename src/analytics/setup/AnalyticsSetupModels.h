/*
 * Declares the records that carry an app's analytics setup between the server's JSON and the rest
 * of the code, along with three enumerations and their texts. A record read from JSON has a static
 * jsonFields(), a tuple that ties each key to a member and, where needed, to a reader that decides
 * what a missing value becomes. AnalyticsSetupResponse is the outermost record of the setup answer
 * and holds an AnalyticsSetup, which some answers to writes carry as well. The default readers and
 * the enumeration codecs stand first because the field lists below rely on them.
 */
#pragma once
// What the server answers about an app's analytics configuration (GET setup) and to the
// configuration's writes, plus the bodies of those writes.
//
// Answers are read with the analytics keys (json::Keys::analytics). Defaulted members read a
// missing key or null as their default; enumerations read an unknown text as their fallback
// case. The setup answer can be written back (plain keys) and reads back equal. Every record
// compares and hashes member by member.
#include "analytics/data/AnalyticsModels.h"
#include "analytics/setup/AnalyticsAlertModels.h"
#include "service/Json.h"

#include <QList>
#include <QString>

#include <optional>

namespace analyticsSetupJson {
// Readers of defaulted members whose default is not the type's zero value.
template <qint64 D>
qint64 intOr(const QJsonValue *v, json::Keys keys)
{
    // A null pointer stands for a missing key and is treated like a JSON null; any other value
    // goes to the codec. intOr<7> thus reads an absent key as 7, but a sent 0 is not replaced by
    // the default.
    return (!v || v->isNull()) ? D : json::Codec<qint64>::read(*v, keys);
}
// The default is a template argument so that &boolOr<true> is a plain function pointer that
// json::reader can hold, with no extra parameter for the default.
template <bool D>
bool boolOr(const QJsonValue *v, json::Keys keys)
{
    return (!v || v->isNull()) ? D : json::Codec<bool>::read(*v, keys);
}
// A floating-point default is no template argument (not every compiler takes one): the
// default's holder is.
template <class Default>
double doubleOr(const QJsonValue *v, json::Keys keys)
{
    return (!v || v->isNull()) ? Default::value : json::Codec<double>::read(*v, keys);
}
// Has to equal the initialiser of appliedRate in AnalyticsCollectionSettings. An answer without
// that key then reads as full collection.
struct FullRate {
    static constexpr double value = 1.0;
};
// Has to equal the initialiser of minRate. As a fraction of 0.05 it makes samplePercentRange()
// allow 5 to 100 percent.
struct LeastRate {
    static constexpr double value = 0.05;
};
} // namespace analyticsSetupJson

// ---- enumerations ----------------------------------------------------------------------------

enum class AnalyticsSampleMode { autoMode, fixed, off };
// Gives the text used in JSON, where autoMode is "auto", a word C++ reserves for itself.
QString rawValue(AnalyticsSampleMode mode);
std::optional<AnalyticsSampleMode> analyticsSampleModeFromRaw(const QString &raw);
// Hashes the text rather than the number, so two values hash apart only if the table gives them
// different texts.
inline size_t qHash(AnalyticsSampleMode mode, size_t seed = 0) noexcept { return qHash(rawValue(mode), seed); }
template <>
struct json::Codec<AnalyticsSampleMode>
    : json::NamedEnum<AnalyticsSampleMode, &analyticsSampleModeFromRaw, AnalyticsSampleMode::autoMode> {};

// off is both the first value, which zero initialisation gives, and the codec's fallback. A status
// text unknown here is therefore worded as "Not connected".
enum class AnalyticsRevenueStatus { off, waiting, ok, error };
QString rawValue(AnalyticsRevenueStatus status);
std::optional<AnalyticsRevenueStatus> analyticsRevenueStatusFromRaw(const QString &raw);
inline size_t qHash(AnalyticsRevenueStatus status, size_t seed = 0) noexcept { return qHash(rawValue(status), seed); }
template <>
struct json::Codec<AnalyticsRevenueStatus>
    : json::NamedEnum<AnalyticsRevenueStatus, &analyticsRevenueStatusFromRaw, AnalyticsRevenueStatus::off> {};

// Has no json::Codec here: AnalyticsEraseBody writes its raw text, and no record in this header
// reads it.
enum class AnalyticsEraseKind { user, install };
QString rawValue(AnalyticsEraseKind kind);
std::optional<AnalyticsEraseKind> analyticsEraseKindFromRaw(const QString &raw);
inline size_t qHash(AnalyticsEraseKind kind, size_t seed = 0) noexcept { return qHash(rawValue(kind), seed); }

// ---- the setup answer --------------------------------------------------------------------------

struct AnalyticsCollectionSettings {
    // The initialisers of accepting, appliedRate and minRate are repeated by the readers in
    // jsonFields(). Change both together, or a fresh record would differ from one read from an
    // answer without those keys.
    bool accepting = true;
    AnalyticsSampleMode sampleMode = AnalyticsSampleMode::autoMode;
    // A fraction, not a percentage: samplePercentText() shows 0.25 as "25". Nothing means that no
    // rate is saved, for which that function shows "50".
    std::optional<double> sampleRate;
    // A fraction as well; appliedRateText() multiplies it by 100, so 0.025 is worded as 2.5
    // percent.
    double appliedRate = 1.0;
    double minRate = 0.05;

    friend bool operator==(const AnalyticsCollectionSettings &, const AnalyticsCollectionSettings &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsCollectionSettings;
        using namespace analyticsSetupJson;
        return std::make_tuple(json::field("accepting", &T::accepting, json::reader<bool>(&boolOr<true>)),
                               json::field("sampleMode", &T::sampleMode, json::orDefault),
                               json::field("sampleRate", &T::sampleRate),
                               json::field("appliedRate", &T::appliedRate, json::reader<double>(&doubleOr<FullRate>)),
                               json::field("minRate", &T::minRate, json::reader<double>(&doubleOr<LeastRate>)));
    }
};
size_t qHash(const AnalyticsCollectionSettings &v, size_t seed = 0) noexcept;

// One saved onboarding step. AnalyticsStepsDraft::fromSaved() takes over its key, label and hidden
// flag, and reduces the positions of all steps to a single custom order flag.
struct AnalyticsSetupStep {
    QString key;
    std::optional<QString> label;
    // Its presence matters to the draft, not its number: one step that has a position turns
    // customOrder on.
    std::optional<qint64> position;
    bool hidden = false;
    // The sort key of AnalyticsStepsDraft::usageOrder(), lowest first; a step without one sorts
    // last.
    std::optional<double> meanIndex;
    std::optional<QString> lastSeenAt;

    // The part the developer edits.
    struct Editable {
        QString key;
        std::optional<QString> label;
        std::optional<qint64> position;
        bool hidden = false;
        friend bool operator==(const Editable &, const Editable &) = default;
    };
    // Leaves out meanIndex and lastSeenAt, so two editable() results stay equal when only those
    // usage figures have changed.
    Editable editable() const { return {key, label, position, hidden}; }

    friend bool operator==(const AnalyticsSetupStep &, const AnalyticsSetupStep &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsSetupStep;
        return std::make_tuple(json::field("key", &T::key), json::field("label", &T::label), json::field("position", &T::position),
                               json::field("hidden", &T::hidden), json::field("meanIndex", &T::meanIndex),
                               json::field("lastSeenAt", &T::lastSeenAt));
    }
};
size_t qHash(const AnalyticsSetupStep &v, size_t seed = 0) noexcept;
size_t qHash(const AnalyticsSetupStep::Editable &v, size_t seed = 0) noexcept;

struct AnalyticsRevenueRow {
    // The provider's code, such as "apple", which revenueInstructions() compares exactly. The name
    // for display comes from revenueProviderName().
    QString provider;
    bool connected = false;
    QString url;
    AnalyticsRevenueStatus status = AnalyticsRevenueStatus::off;
    // Held as text, not as a parsed time; the same goes for lastErrorAt.
    std::optional<QString> lastReceivedAt;
    std::optional<QString> lastError;
    std::optional<QString> lastErrorAt;
    qint64 eventsReceived = 0;

    friend bool operator==(const AnalyticsRevenueRow &, const AnalyticsRevenueRow &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsRevenueRow;
        return std::make_tuple(json::field("provider", &T::provider), json::field("connected", &T::connected, json::orDefault),
                               json::field("url", &T::url, json::orDefault), json::field("status", &T::status, json::orDefault),
                               json::field("lastReceivedAt", &T::lastReceivedAt), json::field("lastError", &T::lastError),
                               json::field("lastErrorAt", &T::lastErrorAt),
                               json::field("eventsReceived", &T::eventsReceived, json::orDefault));
    }
};
size_t qHash(const AnalyticsRevenueRow &v, size_t seed = 0) noexcept;

struct AnalyticsStandardEvent {
    struct Prop {
        QString key;
        bool required = false;
        QString example;
        // The outer record's defaulted comparison compares props element by element and needs this
        // one; without it the outer operator== would be deleted.
        friend bool operator==(const Prop &, const Prop &) = default;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("key", &Prop::key), json::field("required", &Prop::required),
                                   json::field("example", &Prop::example));
        }
    };
    QString name;
    QString when;
    QList<Prop> props;

    friend bool operator==(const AnalyticsStandardEvent &, const AnalyticsStandardEvent &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsStandardEvent;
        return std::make_tuple(json::field("name", &T::name), json::field("when", &T::when, json::orDefault),
                               json::field("props", &T::props, json::orDefault));
    }
};
size_t qHash(const AnalyticsStandardEvent &v, size_t seed = 0) noexcept;
size_t qHash(const AnalyticsStandardEvent::Prop &v, size_t seed = 0) noexcept;

struct AnalyticsSnippet {
    QString id;
    QString label;
    QString file;
    // AnalyticsSetupResponse::rotatingKey() swaps the app key inside this text, in the copy it
    // returns. Code taken from the earlier answer still holds the old key.
    QString code;
    friend bool operator==(const AnalyticsSnippet &, const AnalyticsSnippet &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsSnippet;
        return std::make_tuple(json::field("id", &T::id), json::field("label", &T::label), json::field("file", &T::file),
                               json::field("code", &T::code));
    }
};
size_t qHash(const AnalyticsSnippet &v, size_t seed = 0) noexcept;

struct AnalyticsPrivacyLabels {
    struct Label {
        QString id;
        QString title;
        QString text;
        friend bool operator==(const Label &, const Label &) = default;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("id", &Label::id), json::field("title", &Label::title), json::field("text", &Label::text));
        }
    };
    struct Note {
        QString before;
        QString link;
        QString after;
        friend bool operator==(const Note &, const Note &) = default;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("before", &Note::before), json::field("link", &Note::link),
                                   json::field("after", &Note::after));
        }
    };
    // readTitle() gives the same text for a missing or null title; keep the two alike.
    QString title = QStringLiteral("Privacy labels");
    QString description;
    QList<Label> labels;
    std::optional<Note> note;

    friend bool operator==(const AnalyticsPrivacyLabels &, const AnalyticsPrivacyLabels &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsPrivacyLabels;
        return std::make_tuple(json::field("title", &T::title, json::reader<QString>(&readTitle)),
                               json::field("description", &T::description, json::orDefault),
                               json::field("labels", &T::labels, json::orDefault), json::field("note", &T::note));
    }
    // jsonFields() can name this function before its declaration because member function bodies
    // are compiled as if they followed the whole class.
    static QString readTitle(const QJsonValue *v, json::Keys keys);
};
size_t qHash(const AnalyticsPrivacyLabels &v, size_t seed = 0) noexcept;
size_t qHash(const AnalyticsPrivacyLabels::Label &v, size_t seed = 0) noexcept;
size_t qHash(const AnalyticsPrivacyLabels::Note &v, size_t seed = 0) noexcept;

// The non-zero initialisers (keyGraceDays, maxSteps, stepLabelMax, flushInterval and recheckHours)
// appear a second time as intOr arguments in jsonFields(). They must agree: without the key,
// keyGraceDays is read as 7 through intOr<7>, the same as in a fresh record.
struct AnalyticsSetup {
    // When this is empty, rotatingKey() has no replaced key to remember and leaves the prompt and
    // the snippets as they are.
    QString appKey;
    std::optional<QString> previousAppKey;
    std::optional<QString> previousKeyExpiresAt;
    qint64 keyGraceDays = 7;
    QString apiBase;
    // appKeyNote() only asks whether such a count is above zero; at zero its text says that
    // Feedback stays idle.
    qint64 feedbackThreads = 0;
    AnalyticsCollectionSettings settings;
    QList<AnalyticsSetupStep> steps;
    qint64 maxSteps = 50;
    qint64 stepLabelMax = 60;
    QList<AnalyticsRevenueRow> revenue;
    qint64 moneyProviders = 0;
    QList<AnalyticsStandardEvent> standardEvents;
    qint64 flushInterval = 30;
    // turnOffNote() passes this to recheckText(), which words it as the longest wait before a
    // resumed app collects again.
    qint64 recheckHours = 24;
    QString privacyUrl;

    friend bool operator==(const AnalyticsSetup &, const AnalyticsSetup &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsSetup;
        using namespace analyticsSetupJson;
        return std::make_tuple(
            json::field("appKey", &T::appKey, json::orDefault), json::field("previousAppKey", &T::previousAppKey),
            json::field("previousKeyExpiresAt", &T::previousKeyExpiresAt),
            json::field("keyGraceDays", &T::keyGraceDays, json::reader<qint64>(&intOr<7>)),
            json::field("apiBase", &T::apiBase, json::orDefault), json::field("feedbackThreads", &T::feedbackThreads, json::orDefault),
            json::field("settings", &T::settings, json::reader<AnalyticsCollectionSettings>(&readSettings)),
            json::field("steps", &T::steps, json::orDefault), json::field("maxSteps", &T::maxSteps, json::reader<qint64>(&intOr<50>)),
            json::field("stepLabelMax", &T::stepLabelMax, json::reader<qint64>(&intOr<60>)),
            json::field("revenue", &T::revenue, json::orDefault), json::field("moneyProviders", &T::moneyProviders, json::orDefault),
            json::field("standardEvents", &T::standardEvents, json::orDefault),
            json::field("flushInterval", &T::flushInterval, json::reader<qint64>(&intOr<30>)),
            json::field("recheckHours", &T::recheckHours, json::reader<qint64>(&intOr<24>)),
            json::field("privacyUrl", &T::privacyUrl, json::orDefault));
    }
    // A missing or null settings object becomes a fresh record: accepting, automatic mode, no
    // saved rate, an applied rate of 1.0 and a minimum of 0.05. When the object is there but lacks
    // members, the readers of those members fill them in.
    static AnalyticsCollectionSettings readSettings(const QJsonValue *v, json::Keys keys);
};
size_t qHash(const AnalyticsSetup &v, size_t seed = 0) noexcept;

struct AnalyticsSetupResponse {
    // Absence has two levels: the response may have no Disabled at all, or one without a tracked
    // app id. Check the outer optional before the inner one.
    struct Disabled {
        std::optional<qint64> trackedAppId;
        friend bool operator==(const Disabled &, const Disabled &) = default;
        static auto jsonFields() { return std::make_tuple(json::field("trackedAppId", &Disabled::trackedAppId)); }
    };
    AnalyticsAppHeader app;
    AnalyticsSetup setup;
    QString prompt;
    std::optional<Disabled> disabled;
    QList<AnalyticsAlertRule> alerts;
    // Read with the alerts answer's own reader, so both answers treat missing limits in the same
    // way. AnalyticsAlertDraft::isValid() takes its range from a record of this type.
    AnalyticsAlertThresholds thresholds;
    QList<AnalyticsSnippet> snippets;
    // Whether this holds a value is what visibleParts() needs to know to include the privacy part.
    std::optional<AnalyticsPrivacyLabels> privacy;

    // A copy with a newly issued app key in place: the key itself, the previous key (the given
    // one, else the replaced key when there was one) and its expiry, and the replaced key swapped
    // for the new one wherever it occurs in the prompt and the snippets' code.
    AnalyticsSetupResponse rotatingKey(const QString &appKey, const std::optional<QString> &previousAppKey,
                                       const std::optional<QString> &previousKeyExpiresAt) const;

    friend bool operator==(const AnalyticsSetupResponse &, const AnalyticsSetupResponse &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsSetupResponse;
        return std::make_tuple(json::field("app", &T::app), json::field("setup", &T::setup), json::field("prompt", &T::prompt, json::orDefault),
                               json::field("disabled", &T::disabled), json::field("alerts", &T::alerts, json::orDefault),
                               json::field("thresholds", &T::thresholds, json::reader<AnalyticsAlertThresholds>(&AnalyticsAlertsResponse::readThresholds)),
                               json::field("snippets", &T::snippets, json::orDefault), json::field("privacy", &T::privacy));
    }
};
size_t qHash(const AnalyticsSetupResponse &v, size_t seed = 0) noexcept;
size_t qHash(const AnalyticsSetupResponse::Disabled &v, size_t seed = 0) noexcept;

// ---- answers of the writes (read only) ---------------------------------------------------------

struct AnalyticsSetupEnvelope {
    AnalyticsSetup setup;
    // Has three states: not mentioned, true and false. Test the value and not just the optional,
    // since an optional holding false still converts to true in a condition.
    std::optional<bool> removed;
    friend bool operator==(const AnalyticsSetupEnvelope &, const AnalyticsSetupEnvelope &) = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("setup", &AnalyticsSetupEnvelope::setup), json::field("removed", &AnalyticsSetupEnvelope::removed));
    }
};
size_t qHash(const AnalyticsSetupEnvelope &v, size_t seed = 0) noexcept;

// The webhook secret is shown once and kept only in memory; this record is never written.
struct AnalyticsRevenueSecret {
    QString provider;
    QString secret;
    QString url;
    // json::lenient keeps an unreadable setup from failing the whole record, which would lose a
    // secret that is shown only once. Check for a value before use.
    std::optional<AnalyticsSetup> setup;  // nothing when the server's value cannot be read
    friend bool operator==(const AnalyticsRevenueSecret &, const AnalyticsRevenueSecret &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsRevenueSecret;
        return std::make_tuple(json::field("provider", &T::provider), json::field("secret", &T::secret), json::field("url", &T::url),
                               json::field("setup", &T::setup, json::lenient));
    }
};
size_t qHash(const AnalyticsRevenueSecret &v, size_t seed = 0) noexcept;

struct AnalyticsDisableResponse {
    bool holdsData = false;
    friend bool operator==(const AnalyticsDisableResponse &, const AnalyticsDisableResponse &) = default;
    static auto jsonFields() { return std::make_tuple(json::field("holdsData", &AnalyticsDisableResponse::holdsData)); }
};
size_t qHash(const AnalyticsDisableResponse &v, size_t seed = 0) noexcept;

struct AnalyticsEraseResponse {
    bool erased = false;
    // Like removed above, this may hold false, which is not the same as holding nothing.
    std::optional<bool> queued;
    std::optional<QString> message;
    friend bool operator==(const AnalyticsEraseResponse &, const AnalyticsEraseResponse &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsEraseResponse;
        return std::make_tuple(json::field("erased", &T::erased), json::field("queued", &T::queued), json::field("message", &T::message));
    }
};
size_t qHash(const AnalyticsEraseResponse &v, size_t seed = 0) noexcept;

// What issuing a new app key reports back: built from the feedback inbox's key rotation.
struct AnalyticsKeyRotation {
    qint64 graceDays = 0;
    // Optional here, while rotatingKey() takes a plain string for the new key, so check for a
    // value before passing it on.
    std::optional<QString> appKey;
    std::optional<QString> previousAppKey;
    // When this is nothing, passing it to rotatingKey() clears the expiry in the copy.
    std::optional<QString> previousKeyExpiresAt;
    friend bool operator==(const AnalyticsKeyRotation &, const AnalyticsKeyRotation &) = default;
};
size_t qHash(const AnalyticsKeyRotation &v, size_t seed = 0) noexcept;

// Each record named here needs its QM_JSON_INSTANTIATE line at the end of the source file. Records
// used only as members of these, such as AnalyticsSnippet, have no line of their own in either
// list.
QM_JSON_EXTERN(AnalyticsSetupResponse)
QM_JSON_EXTERN(AnalyticsSetupEnvelope)
QM_JSON_EXTERN(AnalyticsRevenueSecret)
QM_JSON_EXTERN(AnalyticsDisableResponse)
QM_JSON_EXTERN(AnalyticsEraseResponse)
