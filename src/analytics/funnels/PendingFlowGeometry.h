#pragma once
// Temporary: the gap filling of the shared flow geometry, until the frame library's own arrives.
// This file goes once the frame's flow geometry is merged.
#include <QList>

#include <optional>

namespace pending_flow_geometry {

inline QList<std::optional<double>> fillGaps(const QList<std::optional<double>> &values, bool fillTrailing)
{
    QList<std::optional<double>> out = values;
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values[i]) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return out;
    for (qsizetype i = 0; i < first; ++i)
        out[i] = values[first];
    qsizetype prev = first;
    for (qsizetype i = first + 1; i <= last; ++i) {
        if (!values[i])
            continue;
        for (qsizetype g = prev + 1; g < i; ++g)
            out[g] = *values[prev] + (*values[i] - *values[prev]) * double(g - prev) / double(i - prev);
        prev = i;
    }
    if (fillTrailing)
        for (qsizetype i = last + 1; i < values.size(); ++i)
            out[i] = values[last];
    return out;
}

} // namespace pending_flow_geometry
