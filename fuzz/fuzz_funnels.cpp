// The funnel reports: the onboarding funnel, the comparison, a custom funnel and the funnel
// options, read with the analytics keys and kept as saved copies (field names as keys).
#include "FuzzKit.h"
#include "analytics/funnels/AnalyticsComparison.h"
#include "analytics/funnels/AnalyticsCustomFunnel.h"
#include "analytics/funnels/AnalyticsFunnelReport.h"

namespace {

// An analytics answer: read with the analytics keys; its saved copy (field names) must read back
// as the same value.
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

QM_FUZZ_DECODERS(analyticsAnswer<AnalyticsFunnelReport>, analyticsAnswer<AnalyticsComparison>, analyticsAnswer<AnalyticsCustomFunnelReport>,
                 analyticsAnswer<AnalyticsFunnelOptions>)
