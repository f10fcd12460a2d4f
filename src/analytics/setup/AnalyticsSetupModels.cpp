/*
 * Implements the behaviour behind the setup records: the enumerations' texts, the copy made when
 * an app key is replaced, hashing, the JSON bodies of the writes, and the step and alert drafts. A
 * draft starts from saved data through fromSaved or fromRule and is edited from there; an alert
 * draft is then compared with its rule and checked against the thresholds, while a steps draft is
 * written out by AnalyticsSettingsPatch::text(). The bodies are built member by member through
 * appendSetupMember, so their key order is the order of the calls.
 */
#include "analytics/setup/AnalyticsSetupModels.h"

#include "analytics/setup/AnalyticsSetupFormat.h"
#include "analytics/setup/AnalyticsSetupBodies.h"
#include "service/RecordHash.h"

#include <QJsonArray>

#include <algorithm>
#include <limits>
#include <numeric>

namespace {
// N is deduced from the table, so a table can grow without a change here. Each enumeration has one
// table that serves this function and setupEnumRaw(), which keeps the texts read and written the
// same. The match is exact, case included.
template <class E, size_t N>
std::optional<E> setupEnumFromRaw(const QString &raw, const std::pair<E, const char *> (&table)[N])
{
    for (const auto &[value, text] : table)
        if (raw == QLatin1String(text))
            return value;
    return std::nullopt;
}
template <class E, size_t N>
QString setupEnumRaw(E value, const std::pair<E, const char *> (&table)[N])
{
    for (const auto &[v, text] : table)
        if (v == value)
            return QString::fromLatin1(text);
    return {};
}
constexpr std::pair<AnalyticsSampleMode, const char *> kSetupSampleModes[] = {
    {AnalyticsSampleMode::autoMode, "auto"}, {AnalyticsSampleMode::fixed, "fixed"}, {AnalyticsSampleMode::off, "off"}};
constexpr std::pair<AnalyticsRevenueStatus, const char *> kSetupRevenueStatuses[] = {{AnalyticsRevenueStatus::off, "off"},
                                                                                     {AnalyticsRevenueStatus::waiting, "waiting"},
                                                                                     {AnalyticsRevenueStatus::ok, "ok"},
                                                                                     {AnalyticsRevenueStatus::error, "error"}};
constexpr std::pair<AnalyticsEraseKind, const char *> kSetupEraseKinds[] = {{AnalyticsEraseKind::user, "user"},
                                                                            {AnalyticsEraseKind::install, "install"}};

// "key":<value>, with a comma before every member but the first.
void appendSetupMember(QByteArray &out, const char *key, const QJsonValue &value)
{
    // Anything longer than one character is taken to hold a member already, so the caller must
    // start with just "{". The key is written without escaping and therefore has to be a plain
    // literal.
    if (out.size() > 1)
        out += ',';
    out += '"';
    out += key;
    out += "\":";
    out += json::serialize(value);
}
} // namespace

QString rawValue(AnalyticsSampleMode mode) { return setupEnumRaw(mode, kSetupSampleModes); }
std::optional<AnalyticsSampleMode> analyticsSampleModeFromRaw(const QString &raw) { return setupEnumFromRaw(raw, kSetupSampleModes); }
QString rawValue(AnalyticsRevenueStatus status) { return setupEnumRaw(status, kSetupRevenueStatuses); }
std::optional<AnalyticsRevenueStatus> analyticsRevenueStatusFromRaw(const QString &raw)
{
    return setupEnumFromRaw(raw, kSetupRevenueStatuses);
}
QString rawValue(AnalyticsEraseKind kind) { return setupEnumRaw(kind, kSetupEraseKinds); }
std::optional<AnalyticsEraseKind> analyticsEraseKindFromRaw(const QString &raw) { return setupEnumFromRaw(raw, kSetupEraseKinds); }

QString AnalyticsPrivacyLabels::readTitle(const QJsonValue *v, json::Keys keys)
{
    return (!v || v->isNull()) ? QStringLiteral("Privacy labels") : json::Codec<QString>::read(*v, keys);
}

AnalyticsCollectionSettings AnalyticsSetup::readSettings(const QJsonValue *v, json::Keys keys)
{
    return (!v || v->isNull()) ? AnalyticsCollectionSettings{} : json::Codec<AnalyticsCollectionSettings>::read(*v, keys);
}

AnalyticsSetupResponse AnalyticsSetupResponse::rotatingKey(const QString &appKey, const std::optional<QString> &previousAppKey,
                                                           const std::optional<QString> &previousKeyExpiresAt) const
{
    AnalyticsSetupResponse copy = *this;
    // The texts are searched for this key even when the caller names a different previousAppKey.
    // Going from "k1" to "k2" with no previous key given, previousAppKey becomes "k1" and each
    // "k1" in the prompt and the code becomes "k2".
    const QString old = setup.appKey;
    copy.setup.appKey = appKey;
    if (previousAppKey)
        copy.setup.previousAppKey = previousAppKey;
    else if (!old.isEmpty())
        copy.setup.previousAppKey = old;
    else
        copy.setup.previousAppKey = std::nullopt;
    // Overwritten even when nothing is given, so the expiry of an earlier replacement does not
    // stay beside the new previous key.
    copy.setup.previousKeyExpiresAt = previousKeyExpiresAt;
    // Replacing an empty string would insert the new key at every position of the text.
    if (!old.isEmpty()) {
        copy.prompt.replace(old, appKey, Qt::CaseSensitive);
        for (AnalyticsSnippet &snippet : copy.snippets)
            snippet.code.replace(old, appKey, Qt::CaseSensitive);
    }
    return copy;
}

// ---- hashing: every member in declaration order ------------------------------------------------

size_t qHash(const AnalyticsCollectionSettings &v, size_t seed) noexcept { return json::hashRecord(v, seed); }
size_t qHash(const AnalyticsSetupStep &v, size_t seed) noexcept { return json::hashRecord(v, seed); }
// Editable has no jsonFields(), so its members are chained by hand, each result seeding the next.
// Only members that operator== compares may go in, because equal values must hash alike.
size_t qHash(const AnalyticsSetupStep::Editable &v, size_t seed) noexcept
{
    seed = json::hashMember(seed, v.key);
    seed = json::hashMember(seed, v.label);
    seed = json::hashMember(seed, v.position);
    return json::hashMember(seed, v.hidden);
}
size_t qHash(const AnalyticsRevenueRow &v, size_t seed) noexcept { return json::hashRecord(v, seed); }
size_t qHash(const AnalyticsStandardEvent::Prop &v, size_t seed) noexcept { return json::hashRecord(v, seed); }
size_t qHash(const AnalyticsStandardEvent &v, size_t seed) noexcept { return json::hashRecord(v, seed); }
size_t qHash(const AnalyticsSnippet &v, size_t seed) noexcept { return json::hashRecord(v, seed); }
size_t qHash(const AnalyticsPrivacyLabels::Label &v, size_t seed) noexcept { return json::hashRecord(v, seed); }
size_t qHash(const AnalyticsPrivacyLabels::Note &v, size_t seed) noexcept { return json::hashRecord(v, seed); }
size_t qHash(const AnalyticsPrivacyLabels &v, size_t seed) noexcept { return json::hashRecord(v, seed); }
size_t qHash(const AnalyticsSetup &v, size_t seed) noexcept { return json::hashRecord(v, seed); }
size_t qHash(const AnalyticsSetupResponse::Disabled &v, size_t seed) noexcept { return json::hashRecord(v, seed); }
size_t qHash(const AnalyticsSetupResponse &v, size_t seed) noexcept { return json::hashRecord(v, seed); }
size_t qHash(const AnalyticsSetupEnvelope &v, size_t seed) noexcept { return json::hashRecord(v, seed); }
size_t qHash(const AnalyticsRevenueSecret &v, size_t seed) noexcept { return json::hashRecord(v, seed); }
size_t qHash(const AnalyticsDisableResponse &v, size_t seed) noexcept { return json::hashRecord(v, seed); }
size_t qHash(const AnalyticsEraseResponse &v, size_t seed) noexcept { return json::hashRecord(v, seed); }
size_t qHash(const AnalyticsKeyRotation &v, size_t seed) noexcept
{
    seed = json::hashMember(seed, v.graceDays);
    seed = json::hashMember(seed, v.appKey);
    seed = json::hashMember(seed, v.previousAppKey);
    return json::hashMember(seed, v.previousKeyExpiresAt);
}
size_t qHash(const AnalyticsStepsDraft::Step &v, size_t seed) noexcept
{
    seed = json::hashMember(seed, v.key);
    seed = json::hashMember(seed, v.label);
    return json::hashMember(seed, v.hidden);
}
size_t qHash(const AnalyticsStepsDraft &v, size_t seed) noexcept
{
    return json::hashMember(json::hashMember(seed, v.steps), v.customOrder);
}
size_t qHash(const AnalyticsAlertDraft &v, size_t seed) noexcept
{
    return json::hashMember(json::hashMember(seed, v.kind), v.threshold);
}

// ---- bodies ------------------------------------------------------------------------------------

QByteArray AnalyticsSettingsPatch::text() const
{
    QByteArray out = "{";
    // The variant holds one alternative at a time, so a body carries one group of settings:
    // accepting, sampling or steps.
    if (const bool *on = std::get_if<bool>(&change)) {
        appendSetupMember(out, "events_accepting", *on);
    } else if (const Sampling *s = std::get_if<Sampling>(&change)) {
        appendSetupMember(out, "events_sample_mode", rawValue(s->mode));
        // The rate goes along with the fixed mode only; one left over under another mode is not
        // sent. Fixed at 0.25 gives {"events_sample_mode":"fixed","events_sample_rate":0.25}.
        if (s->mode == AnalyticsSampleMode::fixed && s->rate)
            appendSetupMember(out, "events_sample_rate", *s->rate);
    } else {
        // Taken without a test as the last alternative. A further one in the variant needs its own
        // branch before this, as std::get throws on a mismatch.
        const AnalyticsStepsDraft &draft = std::get<AnalyticsStepsDraft>(change);
        // The array's objects are written by hand to keep their key order.
        out += "\"steps\":[";
        for (qsizetype i = 0; i < draft.steps.size(); ++i) {
            const AnalyticsStepsDraft::Step &step = draft.steps[i];
            const QString label = step.label.trimmed();
            QByteArray one = "{";
            appendSetupMember(one, "key", step.key);
            // A blank label is sent as null. This mirrors fromSaved(), which turns a missing label
            // into empty text.
            appendSetupMember(one, "label", label.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(label));
            appendSetupMember(one, "hidden", step.hidden);
            one += '}';
            // The index decides about the comma because out already holds the start of the array,
            // so its size says nothing about earlier steps.
            if (i > 0)
                out += ',';
            out += one;
        }
        out += ']';
        appendSetupMember(out, "custom_order", draft.customOrder);
    }
    out += '}';
    return out;
}

// Members that are not set are left out, so an empty patch is "{}". The threshold travels only
// together with a kind, and then as null when there is none.
QByteArray AnalyticsAlertPatch::text() const
{
    QByteArray out = "{";
    if (enabled)
        appendSetupMember(out, "enabled", *enabled);
    if (kind) {
        appendSetupMember(out, "kind", rawValue(*kind));
        appendSetupMember(out, "threshold_percent", threshold ? QJsonValue(double(*threshold)) : QJsonValue(QJsonValue::Null));
    }
    out += '}';
    return out;
}

QByteArray AnalyticsEraseBody::text() const
{
    QByteArray out = "{";
    appendSetupMember(out, "kind", rawValue(kind));
    appendSetupMember(out, "value", value);
    out += '}';
    return out;
}

// ---- drafts ------------------------------------------------------------------------------------

AnalyticsStepsDraft AnalyticsStepsDraft::fromSaved(const QList<AnalyticsSetupStep> &saved)
{
    AnalyticsStepsDraft draft;
    for (const AnalyticsSetupStep &step : saved) {
        draft.steps.append({step.key, step.label.value_or(QString()), step.hidden});
        // A single step with a position marks the whole draft as custom ordered. The steps
        // themselves stay in the order in which they were saved.
        if (step.position)
            draft.customOrder = true;
    }
    return draft;
}

QList<QString> AnalyticsStepsDraft::usageOrder(const QList<AnalyticsSetupStep> &saved)
{
    QList<qsizetype> order(saved.size());
    std::iota(order.begin(), order.end(), 0);
    // Infinity puts steps without a mean after the measured ones, and the stable sort keeps such
    // steps in their saved order. Means of 2.5, none and 0.5 for a, b and c give c, a, b.
    const auto mean = [&](qsizetype i) { return saved[i].meanIndex.value_or(std::numeric_limits<double>::infinity()); };
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return mean(a) < mean(b); });
    QList<QString> keys;
    keys.reserve(order.size());
    for (qsizetype i : order)
        keys.append(saved[i].key);
    return keys;
}

// Gives std::stable_sort the strict ordering it requires. Known keys follow their place in order,
// a known key precedes an unknown one, and two unknown keys precede neither way, so they keep
// their relative places at the end. An empty order leaves everything where it is.
bool AnalyticsStepsDraft::usageOrderPrecedes(const Step &a, const Step &b, const QList<QString> &order)
{
    if (order.isEmpty())
        return false;
    const qsizetype ia = order.indexOf(a.key);
    const qsizetype ib = order.indexOf(b.key);
    if (ia < 0)
        return false;
    return ib < 0 || ia < ib;
}

// Sorts a copy, so labels and hidden flags edited so far are carried along and this draft stays
// unchanged. customOrder is cleared because the order now follows usage.
AnalyticsStepsDraft AnalyticsStepsDraft::inUsageOrder(const QList<AnalyticsSetupStep> &saved) const
{
    AnalyticsStepsDraft sorted = *this;
    const QList<QString> order = usageOrder(saved);
    std::stable_sort(sorted.steps.begin(), sorted.steps.end(),
                     [&](const Step &a, const Step &b) { return usageOrderPrecedes(a, b, order); });
    sorted.customOrder = false;
    return sorted;
}

AnalyticsAlertDraft AnalyticsAlertDraft::fromRule(const AnalyticsAlertRule &rule)
{
    return {rule.kind, rule.thresholdPercent ? QString::number(*rule.thresholdPercent) : QString()};
}

std::optional<qint64> AnalyticsAlertDraft::thresholdValue() const
{
    // With the full qint64 range as limits, only unreadable or overflowing text gives no value;
    // the allowed range is checked in isValid().
    return AnalyticsSetupFormat::wholeNumber(threshold, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

void AnalyticsAlertDraft::selectKind(AnalyticsAlertKind newKind, const AnalyticsAlertRule &rule)
{
    kind = newKind;
    // The threshold text is left alone, as neither differs() nor isValid() looks at it for this
    // kind.
    if (newKind == AnalyticsAlertKind::stopped)
        return;
    // Choosing a kind replaces whatever was typed. For a saved drop rule of 30, choosing spike
    // sets "200" and choosing drop again brings back "30".
    if (newKind == rule.kind && rule.thresholdPercent)
        threshold = QString::number(*rule.thresholdPercent);
    else
        threshold = newKind == AnalyticsAlertKind::drop ? QStringLiteral("50") : QStringLiteral("200");
}

bool AnalyticsAlertDraft::differs(const AnalyticsAlertRule &rule) const
{
    if (kind != rule.kind)
        return true;
    if (kind == AnalyticsAlertKind::stopped)
        return false;
    // Numbers are compared, not texts, so "+30" and "030" equal a saved 30. Unreadable text counts
    // as no threshold: it differs from a rule that has one and equals a rule that has none.
    return thresholdValue() != rule.thresholdPercent;
}

bool AnalyticsAlertDraft::isValid(const AnalyticsAlertThresholds &thresholds) const
{
    if (kind == AnalyticsAlertKind::stopped)
        return true;
    const QList<qint64> &allowed = kind == AnalyticsAlertKind::drop ? thresholds.drop : thresholds.spike;
    // Emptiness is tested first because first() and last() need an element. An empty or reversed
    // list sets no limits, so the draft passes without its text being read.
    if (allowed.isEmpty() || allowed.last() < allowed.first())
        return true;
    // Only the ends of the list count: with 10 first and 90 last, 55 is accepted whether or not
    // the list contains it.
    return AnalyticsSetupFormat::wholeNumber(threshold, allowed.first(), allowed.last()).has_value();
}

// The same five records are named by the QM_JSON_EXTERN lines at the end of the header; keep the
// two lists in step.
QM_JSON_INSTANTIATE(AnalyticsSetupResponse)
QM_JSON_INSTANTIATE(AnalyticsSetupEnvelope)
QM_JSON_INSTANTIATE(AnalyticsRevenueSecret)
QM_JSON_INSTANTIATE(AnalyticsDisableResponse)
QM_JSON_INSTANTIATE(AnalyticsEraseResponse)
