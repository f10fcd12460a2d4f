/*
 * Gives routes and analytics pages their text keys, titles and hashes, and maps analytics tabs to
 * pages and back. A route's key and hash build on those of the page it carries. Keys and hashes
 * both keep an absent payload apart from a present one, and the hashes use the same values that
 * equality compares. A new page kind or tab has to be added to each switch and table here that
 * covers it.
 */
#include "app/Route.h"

#include <QHashFunctions>
#include <QUrl>

namespace {
QString optionalNumber(const std::optional<qint64> &n)
{
    // The dash cannot be taken for a number, since a negative one has digits after its sign.
    return n ? QString::number(*n) : QStringLiteral("-");
}
// Free text inside a key: percent-encoded, so that it can't contain the ":" separators.
QString optionalText(const std::optional<QString> &t)
{
    // The leading "=" marks text as present, so an empty name gives "=", a name of "-" gives "=-",
    // and only an absent one gives a bare "-".
    return t ? QStringLiteral("=") + QString::fromLatin1(QUrl::toPercentEncoding(*t)) : QStringLiteral("-");
}
} // namespace

QString AnalyticsPage::key() const
{
    // Kinds with a payload add it after a colon: an events page for the name "a:b" gives
    // "events:=a%3Ab", and a custom funnel without a number gives "customFunnel:-".
    switch (m_kind) {
    case Kind::customFunnel: return QStringLiteral("customFunnel:") + optionalNumber(m_number);
    case Kind::events: return QStringLiteral("events:") + optionalText(m_text);
    case Kind::paths: return QStringLiteral("paths:") + optionalText(m_text);
    case Kind::user: return QStringLiteral("user:") + optionalNumber(m_number);
    case Kind::overview: return QStringLiteral("overview");
    case Kind::funnel: return QStringLiteral("funnel");
    case Kind::compare: return QStringLiteral("compare");
    case Kind::retention: return QStringLiteral("retention");
    case Kind::activity: return QStringLiteral("activity");
    case Kind::users: return QStringLiteral("users");
    case Kind::revenue: return QStringLiteral("revenue");
    case Kind::live: return QStringLiteral("live");
    case Kind::setup: return QStringLiteral("setup");
    }
    // Reached only by a value that matches no enumerator, as the switch has no default.
    return {};
}

const QList<AnalyticsTab> &allAnalyticsTabs()
{
    // analyticsTabFromRaw searches this list, so a tab left out of it could not be found by its
    // raw value.
    static const QList<AnalyticsTab> all = {AnalyticsTab::overview, AnalyticsTab::funnels, AnalyticsTab::retention,
                                            AnalyticsTab::activity, AnalyticsTab::events,  AnalyticsTab::users,
                                            AnalyticsTab::revenue,  AnalyticsTab::live,    AnalyticsTab::setup};
    return all;
}

QString rawValue(AnalyticsTab tab)
{
    // Indexed by the enumerator's integer value, so the names must stand in the order the tabs are
    // declared and there must be one for each. A tab inserted in the middle needs its name at the
    // same position.
    static const char *const names[] = {"overview", "funnels", "retention", "activity", "events", "users", "revenue", "live", "setup"};
    return QString::fromLatin1(names[int(tab)]);
}

std::optional<AnalyticsTab> analyticsTabFromRaw(const QString &raw)
{
    // Compares with each tab's rawValue, so the two directions cannot drift apart. The match is
    // exact: "live" is found, the title "Live" is not.
    for (AnalyticsTab tab : allAnalyticsTabs())
        if (rawValue(tab) == raw)
            return tab;
    return std::nullopt;
}

QString analyticsTabTitle(AnalyticsTab tab)
{
    // Follows the declaration order too, for the same reason as the names in rawValue.
    static const char *const titles[] = {"Overview", "Funnels", "Retention", "Activity", "Events", "Users", "Revenue", "Live", "Setup"};
    return QString::fromLatin1(titles[int(tab)]);
}

std::optional<QString> analyticsTabIconName(AnalyticsTab tab)
{
    if (tab == AnalyticsTab::live)
        return QStringLiteral("dot.radiowaves.left.and.right");
    if (tab == AnalyticsTab::setup)
        return QStringLiteral("slider.horizontal.3");
    return std::nullopt;
}

AnalyticsPage analyticsTabFirstPage(AnalyticsTab tab)
{
    using K = AnalyticsPage::Kind;
    // Each page chosen here leads back to the same tab through AnalyticsPage::tab, so the two
    // switches must change together.
    switch (tab) {
    case AnalyticsTab::overview: return AnalyticsPage::plain(K::overview);
    case AnalyticsTab::funnels: return AnalyticsPage::plain(K::funnel);
    case AnalyticsTab::retention: return AnalyticsPage::plain(K::retention);
    case AnalyticsTab::activity: return AnalyticsPage::plain(K::activity);
    case AnalyticsTab::events: return AnalyticsPage::events(std::nullopt);
    case AnalyticsTab::users: return AnalyticsPage::plain(K::users);
    case AnalyticsTab::revenue: return AnalyticsPage::plain(K::revenue);
    case AnalyticsTab::live: return AnalyticsPage::plain(K::live);
    case AnalyticsTab::setup: return AnalyticsPage::plain(K::setup);
    }
    return {};
}

QString AnalyticsPage::title() const
{
    switch (m_kind) {
    case Kind::overview: return QStringLiteral("Overview");
    case Kind::funnel: return QStringLiteral("Funnel");
    case Kind::compare: return QStringLiteral("Compare");
    // A custom funnel without a number is one still to be created, hence the other title.
    case Kind::customFunnel: return m_number ? QStringLiteral("Funnel") : QStringLiteral("New funnel");
    case Kind::retention: return QStringLiteral("Retention");
    case Kind::activity: return QStringLiteral("Activity");
    case Kind::events: return QStringLiteral("Events");
    case Kind::paths: return QStringLiteral("Paths");
    case Kind::users: return QStringLiteral("Users");
    case Kind::user: return QStringLiteral("User");
    case Kind::revenue: return QStringLiteral("Revenue");
    case Kind::live: return QStringLiteral("Live");
    case Kind::setup: return QStringLiteral("Setup");
    }
    return {};
}

AnalyticsTab AnalyticsPage::tab() const
{
    // Several kinds can share a tab, so this does not reverse analyticsTabFirstPage: a compare
    // page gives the funnels tab, whose first page is the plain funnel.
    switch (m_kind) {
    case Kind::overview: return AnalyticsTab::overview;
    case Kind::funnel:
    case Kind::compare:
    case Kind::customFunnel: return AnalyticsTab::funnels;
    case Kind::retention: return AnalyticsTab::retention;
    case Kind::activity: return AnalyticsTab::activity;
    case Kind::events:
    case Kind::paths: return AnalyticsTab::events;
    case Kind::users:
    case Kind::user: return AnalyticsTab::users;
    case Kind::revenue: return AnalyticsTab::revenue;
    case Kind::live: return AnalyticsTab::live;
    case Kind::setup: return AnalyticsTab::setup;
    }
    return AnalyticsTab::overview;
}

int AnalyticsPage::defaultDays() const
{
    return m_kind == Kind::retention ? 90 : 30;
}

size_t qHash(const AnalyticsPage &page, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, int(page.kind()));
    // The presence flag goes in before the value, so an absent number and a present 0 feed the
    // hash differently. The event name below is treated the same way.
    seed = combine(seed, page.number().has_value());
    if (page.number())
        seed = combine(seed, *page.number());
    seed = combine(seed, page.eventName().has_value());
    if (page.eventName())
        seed = combine(seed, *page.eventName());
    return seed;
}

QString Route::key() const
{
    switch (m_kind) {
    case Kind::app: return QStringLiteral("app:") + optionalNumber(m_id);
    case Kind::list: return QStringLiteral("list:") + optionalNumber(m_id);
    case Kind::optimize: return QStringLiteral("optimize:") + optionalNumber(m_id);
    case Kind::feedbackSetup: return QStringLiteral("feedbackSetup:") + optionalNumber(m_id);
    case Kind::analyticsApp:
        // The page's own key is nested after the id: inbox 7 with no page gives
        // "analyticsApp:7:-", and with an events page that names no event
        // "analyticsApp:7:events:-".
        return QStringLiteral("analyticsApp:") + optionalNumber(m_id) + QLatin1Char(':') +
               (m_page ? m_page->key() : QStringLiteral("-"));
    }
    return {};
}

size_t qHash(const Route &route, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, int(route.kind()));
    // Equal routes must hash alike, so only values that equality also compares go in. A feedback
    // setup route may lack its id, and id() would turn that into 0, so it adds the presence flag
    // first.
    switch (route.kind()) {
    case Route::Kind::feedbackSetup:
        seed = combine(seed, route.inboxID().has_value());
        if (route.inboxID())
            seed = combine(seed, *route.inboxID());
        break;
    case Route::Kind::analyticsApp:
        seed = combine(seed, route.id());
        seed = combine(seed, route.page().has_value());
        if (route.page())
            seed = combine(seed, qHash(*route.page()));
        break;
    // App, list and optimize routes are always made with an id, so id() never has to fall back to
    // 0 for them.
    default:
        seed = combine(seed, route.id());
    }
    return seed;
}
