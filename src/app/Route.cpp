#include "app/Route.h"

#include <QHashFunctions>
#include <QUrl>

namespace {
QString optionalNumber(const std::optional<qint64> &n)
{
    return n ? QString::number(*n) : QStringLiteral("-");
}
// Free text inside a key: percent-encoded, so that it can't contain the ":" separators.
QString optionalText(const std::optional<QString> &t)
{
    return t ? QStringLiteral("=") + QString::fromLatin1(QUrl::toPercentEncoding(*t)) : QStringLiteral("-");
}
} // namespace

QString AnalyticsPage::key() const
{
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
    return {};
}

size_t qHash(const AnalyticsPage &page, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, int(page.kind()));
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
        return QStringLiteral("analyticsApp:") + optionalNumber(m_id) + QLatin1Char(':') +
               (m_page ? m_page->key() : QStringLiteral("-"));
    }
    return {};
}

size_t qHash(const Route &route, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, int(route.kind()));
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
    default:
        seed = combine(seed, route.id());
    }
    return seed;
}
