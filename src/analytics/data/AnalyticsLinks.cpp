/*
 * Turns a saved view into the page it opens, with its filters and period, and checks retention
 * event names. The view's kind picks the page and the definition members that are read, while the
 * filters are taken over for every kind. Trend and retention data stay empty unless the kind fills
 * them.
 */
#include "analytics/data/AnalyticsLinks.h"

#include <QRegularExpression>

RetentionEvents::RetentionEvents(const std::optional<QString> &start, const std::optional<QString> &returnEvent)
    : start(checkedName(start)), returnEvent(checkedName(returnEvent))
{
}

std::optional<QString> RetentionEvents::checkedName(const std::optional<QString> &name)
{
    if (!name)
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("^[a-z][a-z0-9_]{0,63}$"));
    // Trimming comes before the match, and the trimmed text is what is returned: " app_open "
    // gives "app_open", while "App" gives nothing.
    const QString trimmed = name->trimmed();
    if (!pattern.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed;
}

AnalyticsViewLink AnalyticsViewLink::fromView(const AnalyticsSavedView &view)
{
    AnalyticsViewLink link;
    link.filters = AnalyticsFilterState::fromView(view.filters, view.periodDays);
    const AnalyticsJSON &d = view.definition;
    using K = AnalyticsViewKind::Known;
    switch (view.kind.known()) {
    case K::funnel:
        link.page = AnalyticsPage::customFunnel(view.id);
        break;
    case K::trend: {
        const std::optional<QString> event = d.stringAt(QStringLiteral("event"));
        link.page = AnalyticsPage::events(event);
        // A prop without an event is dropped, as a linked trend needs its event.
        if (event)
            link.trend = AnalyticsLinkedTrend{*event, d.stringAt(QStringLiteral("prop"))};
        break;
    }
    case K::retention: {
        link.page = AnalyticsPage::plain(AnalyticsPage::Kind::retention);
        // Names are carried as stored; the retention page checks them when it takes them over.
        RetentionEvents events;
        // Assigned member by member, because the two-argument constructor would drop names that
        // fail checkedName().
        events.start = d.stringAt(QStringLiteral("start"));
        events.returnEvent = d.stringAt(QStringLiteral("return"));
        link.retention = events;
        break;
    }
    case K::paths:
        link.page = AnalyticsPage::paths(d.stringAt(QStringLiteral("event")));
        break;
    case K::activity:
    case K::other:
        link.page = AnalyticsPage::plain(AnalyticsPage::Kind::activity);
        break;
    }
    return link;
}
