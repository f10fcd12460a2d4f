#pragma once
// Two analytics values compared to the bit, for the tests that read one answer two ways.
#include "analytics/data/AnalyticsJSON.h"

#include <cmath>

namespace testsupport {

// The same value to the bit: numbers compared with their sign (0 and -0 apart, which == takes as
// equal), object members in their order.
inline bool analyticsIdentical(const AnalyticsJSON &a, const AnalyticsJSON &b)
{
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case AnalyticsJSON::Kind::number:
        return *a.numberValue() == *b.numberValue() && std::signbit(*a.numberValue()) == std::signbit(*b.numberValue());
    case AnalyticsJSON::Kind::object: {
        const AnalyticsJSON::Object &x = *a.objectValue();
        const AnalyticsJSON::Object &y = *b.objectValue();
        if (x.size() != y.size())
            return false;
        for (auto i = x.constBegin(), j = y.constBegin(); i != x.constEnd(); ++i, ++j) {
            if (i.key() != j.key() || !analyticsIdentical(i.value(), j.value()))
                return false;
        }
        return true;
    }
    case AnalyticsJSON::Kind::array: {
        const AnalyticsJSON::Array &x = *a.arrayValue();
        const AnalyticsJSON::Array &y = *b.arrayValue();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!analyticsIdentical(x[i], y[i]))
                return false;
        }
        return true;
    }
    default:
        return a == b;
    }
}

} // namespace testsupport
