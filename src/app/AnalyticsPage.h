#pragma once
// The page shown for one app's analytics, carried by the route that opens it. Cases with a
// payload: customFunnel (a saved view id, optional), events and paths (an event name,
// optional), user (an install id).
#include <QString>
#include <optional>

class AnalyticsPage {
public:
    enum class Kind { customFunnel, events, paths, user, overview, funnel, compare, retention, activity, users, revenue, live, setup };

    AnalyticsPage() = default;  // overview
    static AnalyticsPage customFunnel(std::optional<qint64> viewId) { return AnalyticsPage(Kind::customFunnel, viewId, {}); }
    static AnalyticsPage events(std::optional<QString> eventName) { return AnalyticsPage(Kind::events, {}, std::move(eventName)); }
    static AnalyticsPage paths(std::optional<QString> eventName) { return AnalyticsPage(Kind::paths, {}, std::move(eventName)); }
    static AnalyticsPage user(qint64 installId) { return AnalyticsPage(Kind::user, installId, {}); }
    // A case without payload (overview, funnel, compare, ...).
    static AnalyticsPage plain(Kind kind) { return AnalyticsPage(kind, {}, {}); }

    Kind kind() const { return m_kind; }
    std::optional<qint64> number() const { return m_number; }     // customFunnel's view id, user's install id
    std::optional<QString> eventName() const { return m_text; }   // events, paths

    bool operator==(const AnalyticsPage &) const = default;

    // A text naming the case and its payload; equal pages give equal texts, different pages
    // different texts.
    QString key() const;

private:
    AnalyticsPage(Kind kind, std::optional<qint64> number, std::optional<QString> text)
        : m_kind(kind), m_number(number), m_text(std::move(text))
    {
    }
    Kind m_kind = Kind::overview;
    std::optional<qint64> m_number;
    std::optional<QString> m_text;
};

size_t qHash(const AnalyticsPage &page, size_t seed = 0) noexcept;
