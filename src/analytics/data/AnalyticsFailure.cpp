/*
 * Sorts any thrown exception into an AnalyticsFailure or a display text, and answers yes-or-no
 * questions about it, such as whether it was a cancellation or an offline error. The functions
 * that take an exception pointer go through withError, which rethrows it and passes typed pointers
 * to a small handler, so the catch order lives in one place. Nothing here keeps state between
 * calls.
 */
#include "analytics/data/AnalyticsFailure.h"

#include "service/APIError.h"

AnalyticsFailure AnalyticsFailure::invalid(QString message, QMap<QString, QString> fields)
{
    AnalyticsFailure f(Kind::invalid, std::move(message));
    f.m_fields = std::move(fields);
    return f;
}

namespace {
// The exception must not be null, because rethrowing a null pointer is undefined; isCancellation
// and isAbandoned test for that before calling. An APIError reaches the handler as both the second
// and the third pointer, so handlers look at the API pointer first. Its catch must stay above the
// one for std::exception, which would otherwise take it and lose the kind and status.
template <class F>
auto withError(const std::exception_ptr &error, F &&handle)
{
    try {
        std::rethrow_exception(error);
    } catch (const AnalyticsFailure &f) {
        return handle(&f, static_cast<const APIError *>(nullptr), static_cast<const std::exception *>(nullptr));
    } catch (const APIError &e) {
        return handle(static_cast<const AnalyticsFailure *>(nullptr), &e, static_cast<const std::exception *>(&e));
    } catch (const std::exception &e) {
        return handle(static_cast<const AnalyticsFailure *>(nullptr), static_cast<const APIError *>(nullptr), &e);
    } catch (...) {
        return handle(static_cast<const AnalyticsFailure *>(nullptr), static_cast<const APIError *>(nullptr),
                      static_cast<const std::exception *>(nullptr));
    }
}

// For an APIError its own flag decides; the type test for a cancelled task is reached only by
// other exceptions.
bool isCancelled(const APIError *api, const std::exception *other)
{
    if (api)
        return api->isCancellation();
    return other && dynamic_cast<const AnalyticsTaskCancelled *>(other);
}
} // namespace

AnalyticsFailure AnalyticsFailure::from(const std::exception_ptr &error)
{
    return withError(error, [](const AnalyticsFailure *f, const APIError *api, const std::exception *other) -> AnalyticsFailure {
        if (f)
            return *f;
        // Tested before the kinds below, so a cancelled request gives the interrupted text rather
        // than a server or offline failure.
        if (isCancelled(api, other))
            return message(QString::fromUtf8(interruptedText));
        if (!api)
            return message(other ? QString::fromLocal8Bit(other->what()) : QStringLiteral("Unknown error"));
        switch (api->kind()) {
        case APIError::Kind::validation: {
            QMap<QString, QString> fields;
            std::optional<QString> first;
            for (auto it = api->messages().constBegin(); it != api->messages().constEnd(); ++it) {
                // A field with an empty list has no first message to read, so it is left out.
                if (it.value().isEmpty())
                    continue;
                fields.insert(it.key(), it.value().first());
                if (!first)
                    first = it.value().first();
            }
            // The server's overall message wins, then the first field message met, then the fixed
            // sentence. With no overall message and name holding "Too long" and "Bad", the text is
            // "Too long" and the fields hold only that one for name.
            QString text = api->message() ? *api->message() : first.value_or(QStringLiteral("Some fields need attention."));
            return invalid(std::move(text), std::move(fields));
        }
        case APIError::Kind::notFound: return notFound(api->message().value_or(QString::fromUtf8(goneText)));
        case APIError::Kind::server:
            // Only status 409 means analytics is off; a 500 leaves the switch and keeps its error
            // description.
            if (api->status() == 409)
                return disabled();
            break;
        case APIError::Kind::offline: return offline();
        default: break;
        }
        return message(api->errorDescription());
    });
}

QString AnalyticsFailure::text() const
{
    // Disabled and offline failures show fixed texts, whatever message they carry.
    switch (m_kind) {
    case Kind::disabled: return QString::fromUtf8(disabledText);
    case Kind::offline: return QString::fromUtf8(offlineText);
    default: return m_message;
    }
}

QString AnalyticsFailure::beforeLastChangeMessage() const
{
    if (m_kind == Kind::offline)
        return QStringLiteral("Offline - these numbers are from before your last change.");
    return QStringLiteral("Could not update: ") + text() + QStringLiteral(" These numbers are from before your last change.");
}

bool isCancellation(const std::exception_ptr &error)
{
    if (!error)
        return false;
    return withError(error, [](const AnalyticsFailure *, const APIError *api, const std::exception *other) { return isCancelled(api, other); });
}

// Narrower than isCancellation: an APIError that merely reports a cancelled request does not count
// unless it is also the cancelled-task type.
bool isAbandoned(const std::exception_ptr &error)
{
    if (!error)
        return false;
    return withError(error, [](const AnalyticsFailure *, const APIError *, const std::exception *other) {
        return other && dynamic_cast<const AnalyticsTaskCancelled *>(other);
    });
}

bool isMissingRouteMessage(const QString &message)
{
    // The wording must match exactly, case included, apart from outer spaces: "The route x could
    // not be found." passes, "Alert not found." does not.
    const QString m = message.trimmed();
    return m == QLatin1String("That endpoint does not exist.") ||
           (m.startsWith(QLatin1String("The route ")) && m.endsWith(QLatin1String("could not be found.")));
}

QString analyticsErrorMessage(const std::exception_ptr &error)
{
    return withError(error, [](const AnalyticsFailure *f, const APIError *api, const std::exception *other) -> QString {
        if (f)
            return f->text();
        // Comes before the general API case, which would show the raw route message instead of the
        // text about the server version.
        if (api && api->kind() == APIError::Kind::notFound && api->message() && isMissingRouteMessage(*api->message()))
            return QString::fromUtf8(AnalyticsFailure::latestServerText);
        if (isCancelled(api, other))
            return QString::fromUtf8(AnalyticsFailure::interruptedText);
        if (api)
            return api->errorDescription();
        return other ? QString::fromLocal8Bit(other->what()) : QStringLiteral("Unknown error");
    });
}

bool isUnauthorized(const std::exception_ptr &error)
{
    return withError(error, [](const AnalyticsFailure *, const APIError *api, const std::exception *) {
        return api && api->kind() == APIError::Kind::unauthorized;
    });
}

bool isOfflineError(const std::exception_ptr &error)
{
    return withError(error, [](const AnalyticsFailure *, const APIError *api, const std::exception *) {
        return api && api->kind() == APIError::Kind::offline;
    });
}
