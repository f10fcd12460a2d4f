/*
 * Holds a comparison as plain values that can be compared, hashed and turned into JSON. An
 * AnalyticsComparison carries the choice that was made and, if there is one, a report with two
 * segments and the tests between them. Each record lists its fields in jsonFields, while the enums
 * and the stage have codecs of their own. A new field therefore belongs in the member list, in
 * jsonFields and in the qHash of its type; equality is defaulted and picks it up unaided.
 */
#pragma once
// The A/B comparison report (GET "compare"): two segments of one dimension, their stages, and
// one test per metric with its verdict.
//
// The dimension and the metric choose what the report is about: any other text fails the read.
// The verdict only labels data: any other text reads as inconclusive. Stages take the same
// chained defaults as the funnel's stages.
#include "analytics/data/AnalyticsModels.h"
#include "service/Json.h"

#include <QList>
#include <QString>

#include <optional>

// A new enumerator also needs its word, its label and a place in the list of all dimensions, each
// kept in the .cpp file.
enum class AnalyticsCompareDimension { version, variant, platform, country };
// Returns a reference to a static list, so callers may keep it without copying.
const QList<AnalyticsCompareDimension> &allAnalyticsCompareDimensions();
QString rawValue(AnalyticsCompareDimension d);
// Gives nullopt for an unknown text and leaves the reaction to the caller; the codec below turns
// it into an error.
std::optional<AnalyticsCompareDimension> analyticsCompareDimensionFromRaw(const QString &raw);
// "App version", "Experiment arm", "Platform", "Country".
QString analyticsCompareDimensionLabel(AnalyticsCompareDimension d);

// Each metric also has a member in AnalyticsCompareByMetric, so a fourth one would need a change
// there too.
enum class AnalyticsCompareMetric { complete, trial, paid };
const QList<AnalyticsCompareMetric> &allAnalyticsCompareMetrics();
QString rawValue(AnalyticsCompareMetric m);
std::optional<AnalyticsCompareMetric> analyticsCompareMetricFromRaw(const QString &raw);

enum class AnalyticsCompareVerdict { better, worse, inconclusive, notEnoughData };
QString rawValue(AnalyticsCompareVerdict v);
// Gives nullopt for an unknown text, and the verdict's codec then puts its fallback in place.
std::optional<AnalyticsCompareVerdict> analyticsCompareVerdictFromRaw(const QString &raw);

// The enum codecs stand ahead of the records because a specialisation must be declared before
// anything would instantiate the general template for that type.
template <>
struct json::Codec<AnalyticsCompareDimension> {
    static AnalyticsCompareDimension read(const QJsonValue &v, json::Keys keys);
    // Writes the word that read looks up, so a written dimension reads back as itself.
    static QJsonValue write(AnalyticsCompareDimension d, json::Keys) { return rawValue(d); }
};
template <>
struct json::Codec<AnalyticsCompareMetric> {
    static AnalyticsCompareMetric read(const QJsonValue &v, json::Keys keys);
    static QJsonValue write(AnalyticsCompareMetric m, json::Keys) { return rawValue(m); }
};
// Inconclusive suits as the fallback because it favours neither segment, so an unfamiliar word
// cannot turn into a win or a loss.
template <>
struct json::Codec<AnalyticsCompareVerdict>
    : json::NamedEnum<AnalyticsCompareVerdict, &analyticsCompareVerdictFromRaw, AnalyticsCompareVerdict::inconclusive> {};

// One value per metric, used for the eligible installs of a segment and for the windows of a
// report.
template <class T>
struct AnalyticsCompareByMetric {
    // The braces matter for plain numbers: without them a qint64 member would start out
    // indeterminate.
    T complete{};
    T trial{};
    T paid{};
    // Whatever is neither complete nor trial gives paid. The result is a reference into this
    // object and must not outlive it.
    const T &of(AnalyticsCompareMetric m) const { return m == AnalyticsCompareMetric::complete ? complete : m == AnalyticsCompareMetric::trial ? trial : paid; }
    friend bool operator==(const AnalyticsCompareByMetric &, const AnalyticsCompareByMetric &) = default;
    static auto jsonFields()
    {
        using M = AnalyticsCompareByMetric;
        return std::make_tuple(json::field("complete", &M::complete), json::field("trial", &M::trial), json::field("paid", &M::paid));
    }
};

// The bounds are stored as they come; nothing here puts low and high in order.
struct AnalyticsCompareRange {
    double low = 0;
    double high = 0;
    friend bool operator==(const AnalyticsCompareRange &, const AnalyticsCompareRange &) = default;
    static auto jsonFields() { return std::make_tuple(json::field("low", &AnalyticsCompareRange::low), json::field("high", &AnalyticsCompareRange::high)); }
};

struct AnalyticsCompareEligible {
    double count = 0;
    qint64 installs = 0;
    // Stays empty when no value was sent, which is not the same as 0.
    std::optional<double> effective;
    friend bool operator==(const AnalyticsCompareEligible &, const AnalyticsCompareEligible &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsCompareEligible;
        return std::make_tuple(json::field("count", &T::count), json::field("installs", &T::installs), json::field("effective", &T::effective));
    }
};

// One stage of a segment. The initial values here agree with the defaults the codec fills in, so a
// stage built in code and one read from sparse JSON start out alike.
struct AnalyticsCompareStep {
    QString id;
    QString key;
    QString label;
    AnalyticsStageKind kind = AnalyticsStageKind::step;
    bool present = true;
    bool optional = false;
    std::optional<qint64> windowDays;
    double count = 0;
    qint64 installs = 0;
    std::optional<double> rate;
    std::optional<AnalyticsCompareRange> interval;
    friend bool operator==(const AnalyticsCompareStep &, const AnalyticsCompareStep &) = default;
    // The names must stay the same as those in CompareStepAsSent in the .cpp file: this list
    // serves writing and that one reading, and a name changed in only one of them would be lost on
    // the way back.
    static auto jsonFields()
    {
        using T = AnalyticsCompareStep;
        return std::make_tuple(json::field("id", &T::id), json::field("key", &T::key), json::field("label", &T::label),
                               json::field("kind", &T::kind), json::field("present", &T::present), json::field("optional", &T::optional),
                               json::field("windowDays", &T::windowDays), json::field("count", &T::count),
                               json::field("installs", &T::installs), json::field("rate", &T::rate), json::field("interval", &T::interval));
    }
};
// Only reading needs special treatment, for the defaults that depend on other fields. Both ways of
// writing hand the finished stage to the general record functions.
template <>
struct json::Codec<AnalyticsCompareStep> {
    static AnalyticsCompareStep read(const QJsonValue &v, json::Keys keys);
    static QJsonValue write(const AnalyticsCompareStep &v, json::Keys keys) { return json::detail::writeRecord(v, keys); }
    static void writeText(const AnalyticsCompareStep &v, json::Keys keys, QByteArray &out) { json::detail::emitRecord(v, keys, out); }
};

// One side of the comparison: the value of the dimension it stands for, its cohort, and its own
// list of stages.
struct AnalyticsCompareSegment {
    QString value;
    AnalyticsCount cohort;
    AnalyticsCompareByMetric<AnalyticsCompareEligible> eligible;
    bool sampled = false;
    // Starts at 1.0, unlike the other numbers in these records, which start at 0.
    double minRate = 1.0;
    QList<AnalyticsCompareStep> steps;
    friend bool operator==(const AnalyticsCompareSegment &, const AnalyticsCompareSegment &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsCompareSegment;
        return std::make_tuple(json::field("value", &T::value), json::field("cohort", &T::cohort), json::field("eligible", &T::eligible),
                               json::field("sampled", &T::sampled), json::field("minRate", &T::minRate), json::field("steps", &T::steps));
    }
};

// The result for one metric. Members ending in A and B belong to the report's segments a and b.
// The measured values are optional, so code that shows them must handle a test without a rate, a
// difference or a p-value.
struct AnalyticsCompareTest {
    AnalyticsCompareMetric metric = AnalyticsCompareMetric::complete;
    bool primary = false;
    qint64 windowDays = 0;
    AnalyticsCount eligibleA;
    AnalyticsCount eligibleB;
    std::optional<double> rateA;
    std::optional<double> rateB;
    std::optional<double> diffPoints;
    std::optional<AnalyticsCompareRange> diffCi;
    std::optional<double> pValue;
    std::optional<double> pAdjusted;
    // The same value as the codec's fallback, so a test that was never filled in claims no winner.
    AnalyticsCompareVerdict verdict = AnalyticsCompareVerdict::inconclusive;
    friend bool operator==(const AnalyticsCompareTest &, const AnalyticsCompareTest &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsCompareTest;
        return std::make_tuple(json::field("metric", &T::metric), json::field("primary", &T::primary), json::field("windowDays", &T::windowDays),
                               json::field("eligibleA", &T::eligibleA), json::field("eligibleB", &T::eligibleB),
                               json::field("rateA", &T::rateA), json::field("rateB", &T::rateB), json::field("diffPoints", &T::diffPoints),
                               json::field("diffCi", &T::diffCi), json::field("pValue", &T::pValue), json::field("pAdjusted", &T::pAdjusted),
                               json::field("verdict", &T::verdict));
    }
};

// The settings shared by both sides, the two segments, and the tests. A test is found by its
// metric member and not by its place in the list, since nothing here fixes the order.
struct AnalyticsCompareReport {
    AnalyticsFiltersEcho filters;
    AnalyticsCompareDimension dimension = AnalyticsCompareDimension::version;
    AnalyticsCompareByMetric<qint64> windows;
    qint64 minInstalls = 0;
    double alpha = 0;
    AnalyticsCompareSegment a;
    AnalyticsCompareSegment b;
    QList<AnalyticsCompareTest> tests;
    friend bool operator==(const AnalyticsCompareReport &, const AnalyticsCompareReport &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsCompareReport;
        return std::make_tuple(json::field("filters", &T::filters), json::field("dimension", &T::dimension), json::field("windows", &T::windows),
                               json::field("minInstalls", &T::minInstalls), json::field("alpha", &T::alpha), json::field("a", &T::a),
                               json::field("b", &T::b), json::field("tests", &T::tests));
    }
};

// The outermost record. Its dimension is stored apart from the one inside the report, and nothing
// here makes the two agree.
struct AnalyticsComparison {
    AnalyticsCompareDimension dimension = AnalyticsCompareDimension::version;
    // For these three an absent text is kept apart from an empty one, and both equality and the
    // hash see the difference.
    std::optional<QString> experiment;
    std::optional<QString> a;
    std::optional<QString> b;
    std::optional<AnalyticsCompareReport> report;  // none when the period holds nothing to compare
    friend bool operator==(const AnalyticsComparison &, const AnalyticsComparison &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsComparison;
        return std::make_tuple(json::field("dimension", &T::dimension), json::field("experiment", &T::experiment), json::field("a", &T::a),
                               json::field("b", &T::b), json::field("report", &T::report));
    }
};

// Standing in the same namespace as their types, these overloads are found by QHash and by Qt's
// hashing of lists. The default seed is given here only, because C++ does not allow it to be
// repeated at the definition.
size_t qHash(const AnalyticsCompareRange &r, size_t seed = 0) noexcept;
size_t qHash(const AnalyticsCompareEligible &e, size_t seed = 0) noexcept;
size_t qHash(const AnalyticsCompareStep &s, size_t seed = 0) noexcept;
size_t qHash(const AnalyticsCompareSegment &s, size_t seed = 0) noexcept;
size_t qHash(const AnalyticsCompareTest &t, size_t seed = 0) noexcept;
size_t qHash(const AnalyticsCompareReport &r, size_t seed = 0) noexcept;
size_t qHash(const AnalyticsComparison &c, size_t seed = 0) noexcept;

// Has its counterpart, QM_JSON_INSTANTIATE for the same type, in the .cpp file; the two lines
// belong together.
QM_JSON_EXTERN(AnalyticsComparison)
