#pragma once
#include <QString>

// An amount in the en_US currency style of the ISO 4217 code (ICU's data): 2.99 "CHF" ->
// "CHF 2.99" (a no-break space), "CAD" -> "CA$2.99", 2.99 "JPY" -> "¥3". Empty when the code is
// not three capital letters or the formatter gives nothing.
QString currencyText(double value, const QString &isoCode);
