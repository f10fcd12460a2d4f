#pragma once
// Why an analytics load or write failed, in the one vocabulary every analytics store, loader and
// view uses, with the mapping from any thrown error and the texts several screens share.
#include <QMap>
#include <QString>

#include <exception>
#include <optional>

// Thrown into a load that its owner abandoned (a newer options request, a store going away); it
// counts as a cancellation everywhere.
struct AnalyticsTaskCancelled : std::exception {
    const char *what() const noexcept override { return "cancelled"; }
};

class AnalyticsFailure {
public:
    enum class Kind { notFound, invalid, message, disabled, offline };

    static AnalyticsFailure notFound(QString message) { return AnalyticsFailure(Kind::notFound, std::move(message)); }
    static AnalyticsFailure invalid(QString message, QMap<QString, QString> fields = {});
    static AnalyticsFailure message(QString text) { return AnalyticsFailure(Kind::message, std::move(text)); }
    static AnalyticsFailure disabled() { return AnalyticsFailure(Kind::disabled, {}); }
    static AnalyticsFailure offline() { return AnalyticsFailure(Kind::offline, {}); }

    // Any error to a failure: an AnalyticsFailure as it is; a cancellation is "interrupted"; 422
    // invalid, 404 notFound, 409 disabled, offline offline; anything else its user-facing text.
    static AnalyticsFailure from(const std::exception_ptr &error);

    Kind kind() const { return m_kind; }
    // The payload text of notFound, invalid and message; empty for disabled and offline.
    const QString &payload() const { return m_message; }
    // invalid: the first message of every field the server named.
    const QMap<QString, QString> &fields() const { return m_fields; }
    // The failure's own words: the payload, "Analytics is off for this app." for disabled, the
    // offline text for offline.
    QString text() const;
    // The caption over numbers kept from before a failed update.
    QString beforeLastChangeMessage() const;

    bool operator==(const AnalyticsFailure &) const = default;

    static constexpr const char *interruptedText = "The request was interrupted. Try again.";
    static constexpr const char *disabledText = "Analytics is off for this app.";
    static constexpr const char *offlineText = "You\u2019re offline. Showing your saved data.";
    static constexpr const char *latestServerText = "This needs the latest Quenmoor server. Try again in a little while.";
    static constexpr const char *goneText = "This item no longer exists.";

private:
    AnalyticsFailure(Kind kind, QString message) : m_kind(kind), m_message(std::move(message)) {}
    Kind m_kind;
    QString m_message;
    QMap<QString, QString> m_fields;
};

// A cancelled task, a cancelled request, or a transport error carrying one.
bool isCancellation(const std::exception_ptr &error);
// The load was abandoned by its owner (AnalyticsTaskCancelled): its failure is dropped unseen.
bool isAbandoned(const std::exception_ptr &error);
// "That endpoint does not exist." or "The route … could not be found." (trimmed): the server
// doesn't know the address (an older server) rather than the item being gone.
bool isMissingRouteMessage(const QString &message);
// The text of an error of the analytics home.
QString analyticsErrorMessage(const std::exception_ptr &error);
// True when the error is the backend's "unauthorized".
bool isUnauthorized(const std::exception_ptr &error);
bool isOfflineError(const std::exception_ptr &error);
