/*
 * Formats an amount through an ICU currency formatter that is opened and closed within the call.
 */
#include "ui/CurrencyText.h"

#include <unicode/unum.h>

#include <algorithm>

QString currencyText(double value, const QString &isoCode)
{
    if (isoCode.size() != 3 || !std::all_of(isoCode.cbegin(), isoCode.cend(), [](QChar c) { return c >= u'A' && c <= u'Z'; }))
        return {};
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat *format = unum_open(UNUM_CURRENCY, nullptr, 0, "en_US", nullptr, &status);
    if (U_FAILURE(status))
        return {};
    unum_setTextAttribute(format, UNUM_CURRENCY_CODE, reinterpret_cast<const UChar *>(isoCode.utf16()), 3, &status);
    UChar buffer[64];
    // ICU reports a failure when the text does not fit the buffer, so an overlong amount comes
    // back empty, not cut. The formatter is closed before the status is checked, on success and
    // failure alike.
    const int32_t length = U_SUCCESS(status) ? unum_formatDouble(format, value, buffer, 64, nullptr, &status) : 0;
    unum_close(format);
    if (U_FAILURE(status) || length <= 0 || length > 64)
        return {};
    return QString(reinterpret_cast<const QChar *>(buffer), length);
}
