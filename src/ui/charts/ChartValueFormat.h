#pragma once
// How a chart writes a number on its value axis and in its tooltip.
#include <QString>

class ChartValueFormat {
public:
    enum class Kind { decimal, compact, currency, percent };

    // A plain number with exactly `digits` fraction digits.
    static ChartValueFormat decimal(int digits) { return ChartValueFormat(Kind::decimal, digits); }
    // A short number with the suffixes "k" and "M".
    static ChartValueFormat compact() { return ChartValueFormat(Kind::compact); }
    // A short number with a leading "$" (after the sign).
    static ChartValueFormat currency() { return ChartValueFormat(Kind::currency); }
    // A value that is already in percent: one fraction digit and "%". Never scaled.
    static ChartValueFormat percent() { return ChartValueFormat(Kind::percent); }

    ChartValueFormat() = default;  // compact

    Kind kind() const { return m_kind; }
    int digits() const { return m_digits; }

    QString text(double value) const;

    friend bool operator==(const ChartValueFormat &, const ChartValueFormat &) = default;

private:
    explicit ChartValueFormat(Kind kind, int digits = 0) : m_kind(kind), m_digits(digits < 0 ? 0 : digits) {}
    Kind m_kind = Kind::compact;
    int m_digits = 0;
};
