#pragma once
// The page shown for one app's analytics, carried by the route that opens it. Cases with a
// payload: customFunnel (a saved view id, optional), events and paths (an event name,
// optional), user (an install id). Each page has a title, belongs to one of the nine tabs and
// has a default period (the days the "page default" period stands for).
#include "platform/OptionalCopies.h"

#include <QList>
#include <QString>
#include <optional>

// The nine tabs of one app's analytics, in the order of the tab strip.
enum class AnalyticsTab { overview, funnels, retention, activity, events, users, revenue, live, setup };
const QList<AnalyticsTab> &allAnalyticsTabs();
QString rawValue(AnalyticsTab tab);  // "overview", "funnels", ...
std::optional<AnalyticsTab> analyticsTabFromRaw(const QString &raw);  // exact names only
QString analyticsTabTitle(AnalyticsTab tab);                           // "Overview", "Funnels", ...
std::optional<QString> analyticsTabIconName(AnalyticsTab tab);         // live and setup show a symbol
inline size_t qHash(AnalyticsTab tab, size_t seed = 0) noexcept { return ::qHash(int(tab), seed); }
class AnalyticsPage;
AnalyticsPage analyticsTabFirstPage(AnalyticsTab tab);

// Its factories move optional payloads, where GCC 12 sees reads of uninitialised ones.
QM_OPTIONAL_COPIES_BEGIN
class AnalyticsPage {
public:
    // In the order that gives each case its index (hashing uses it).
    enum class Kind { overview, funnel, compare, customFunnel, retention, activity, events, paths, users, user, revenue, live, setup };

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

    // "Overview", "Funnel", "New funnel" (a custom funnel without a view id), "Events", ...
    QString title() const;
    AnalyticsTab tab() const;
    // 90 on the retention page, 30 on every other.
    int defaultDays() const;
    // The events pages with any event, the paths pages with any event, and so on.
    bool isEventsPage() const { return m_kind == Kind::events; }
    bool isPathsPage() const { return m_kind == Kind::paths; }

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
QM_OPTIONAL_COPIES_END

size_t qHash(const AnalyticsPage &page, size_t seed = 0) noexcept;
