// The paths, paywall and retention reports: answers read through the analytics key rule, whose
// saved copy (field names as keys) must read back as the same value, and the saved copies
// themselves.
#include "FuzzKit.h"
#include "analytics/reports/AnalyticsReportModels.h"

namespace {
template <class T>
void analyticsAnswer(const QByteArray &bytes)
{
    std::optional<T> value;
    try {
        value.emplace(json::decode<T>(bytes, json::Keys::analytics));
    } catch (const json::DecodeError &) {
        return;
    }
    fuzzkit::checkRoundTrip(*value, json::Keys::plain, false, __PRETTY_FUNCTION__);
}
} // namespace

QM_FUZZ_DECODERS(analyticsAnswer<AnalyticsPathsReport>, analyticsAnswer<PaywallReport>, analyticsAnswer<RetentionReport>,
                 fuzzkit::plain<AnalyticsPathsReport>, fuzzkit::plain<PaywallReport>, fuzzkit::plain<RetentionReport>)
