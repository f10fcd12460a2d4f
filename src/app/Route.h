#pragma once
// One screen pushed on the main window's navigation path.
#include "app/AnalyticsPage.h"

#include <QMetaType>
#include <QString>
#include <optional>

class Route {
public:
    enum class Kind { app, list, optimize, feedbackSetup, analyticsApp };

    static Route app(qint64 trackedAppId) { return Route(Kind::app, trackedAppId); }
    static Route list(qint64 keywordListId) { return Route(Kind::list, keywordListId); }
    static Route optimize(qint64 trackedAppId) { return Route(Kind::optimize, trackedAppId); }
    static Route feedbackSetup(std::optional<qint64> inboxID) { return Route(Kind::feedbackSetup, inboxID); }
    static Route analyticsApp(qint64 inboxID, std::optional<AnalyticsPage> page)
    {
        return Route(Kind::analyticsApp, inboxID, std::move(page));
    }

    Kind kind() const { return m_kind; }
    // The tracked-app id (app, optimize), the list id (list) or the inbox id (analyticsApp).
    qint64 id() const { return m_id.value_or(0); }
    // feedbackSetup's inbox id (optional); for the other cases the same as id().
    std::optional<qint64> inboxID() const { return m_id; }
    // analyticsApp's page, when one was asked for.
    const std::optional<AnalyticsPage> &page() const { return m_page; }

    bool operator==(const Route &) const = default;

    // Names the case and its payload: equal routes give the same text, different routes
    // different texts ("app:42", "feedbackSetup:-", "analyticsApp:7:events:…").
    QString key() const;

private:
    // The cases without a page leave it empty rather than moving an empty one in (which GCC 12
    // takes for a read of an uninitialised page).
    Route(Kind kind, std::optional<qint64> id) : m_kind(kind), m_id(id) {}
    Route(Kind kind, std::optional<qint64> id, std::optional<AnalyticsPage> page) : m_kind(kind), m_id(id), m_page(std::move(page)) {}
    Kind m_kind;
    std::optional<qint64> m_id;
    std::optional<AnalyticsPage> m_page;
};

// Combines the case's position and then the payload (an optional as a presence flag and value).
size_t qHash(const Route &route, size_t seed = 0) noexcept;

Q_DECLARE_METATYPE(Route)
