/*
 * Picks the wording of a number by the stored kind; only the decimal kind reads the stored digit
 * count, percent fixes its own.
 */
#include "ui/charts/ChartValueFormat.h"

#include "ui/Formatting.h"

QString ChartValueFormat::text(double value) const
{
    switch (m_kind) {
    case Kind::decimal:
        return fixedDecimal(m_digits, value);
    case Kind::compact:
        return compactNumber(value, false);
    case Kind::currency:
        return compactNumber(value, true);
    case Kind::percent:
        return fixedDecimal(1, value) + QLatin1Char('%');
    }
    return compactNumber(value, false);
}
