/*
 * Rethrows the held exception to pick the text by its type, so the pointer passed must not be
 * null.
 */
#include "service/ErrorText.h"

#include "service/APIError.h"

QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        return e.errorDescription();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Something went wrong.");
    }
}
