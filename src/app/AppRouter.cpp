/*
 * Holds the window's navigation state and turns each screen change into field assignments. The
 * setters store a value, then emit the field's own signal and changed(), and the compound moves go
 * through them instead of writing the navigation fields. Directly connected slots therefore run
 * between the steps of a move and can see it half done, so the order of the setter calls matters.
 */
#include "app/AppRouter.h"

AppRouter::AppRouter(QObject *parent) : QObject(parent) {}

void AppRouter::setSection(AppSection section)
{
    m_section = section;
    emit sectionChanged();
    emit changed();
}

void AppRouter::setPath(QList<Route> path)
{
    m_path = std::move(path);
    emit pathChanged();
    emit changed();
}

void AppRouter::setPendingResearch(std::optional<PendingResearch> request)
{
    m_pendingResearch = std::move(request);
    emit pendingResearchChanged();
    emit changed();
}

void AppRouter::setPendingReverseLookup(std::optional<PendingReverseLookup> request)
{
    m_pendingReverseLookup = std::move(request);
    emit pendingReverseLookupChanged();
    emit changed();
}

void AppRouter::setSettingsAnchor(std::optional<SettingsAnchor> anchor)
{
    m_settingsAnchor = anchor;
    emit settingsAnchorChanged();
    emit changed();
}

void AppRouter::push(const Route &route)
{
    QList<Route> p = m_path;
    p.append(route);
    setPath(std::move(p));
}

void AppRouter::back()
{
    if (m_path.isEmpty())
        return;
    QList<Route> p = m_path;
    p.removeLast();
    setPath(std::move(p));
}

void AppRouter::show(AppSection section, std::optional<SettingsAnchor> anchor)
{
    setPath({});
    setSettingsAnchor(anchor);
    setSection(section);
}

void AppRouter::openAnalytics(qint64 inboxID, std::optional<AnalyticsPage> page)
{
    // Until setPath() below runs, routeKey() still returns the old path's last key, although the
    // section is already analytics.
    setSection(AppSection::analytics);
    setSettingsAnchor(std::nullopt);
    setPath({Route::analyticsApp(inboxID, std::move(page))});
}

void AppRouter::openFeedbackSetup(std::optional<qint64> inboxID)
{
    setSection(AppSection::feedback);
    setSettingsAnchor(std::nullopt);
    setPath({Route::feedbackSetup(inboxID)});
}

void AppRouter::research(const QString &term, const QString &country, std::optional<StorePlatform> platform)
{
    const QString trimmed = term.trimmed();
    if (trimmed.isEmpty())
        return;
    // Stored before show(), so a slot on sectionChanged() already finds the request.
    setPendingResearch(PendingResearch{trimmed, country, platform});
    show(AppSection::keywords);
}

void AppRouter::openApp(qint64 trackedAppId)
{
    setSection(AppSection::apps);
    setPath({Route::app(trackedAppId)});
}

void AppRouter::setOwner(qint64 userId)
{
    // The first account adopts the state as it stands: with none recorded, setOwner(7) keeps the
    // path, a second setOwner(7) does too, and setOwner(9) then resets it.
    if (!m_ownerUserID || *m_ownerUserID == userId) {
        m_ownerUserID = userId;
        return;
    }
    setPath({});
    setSection(AppSection::dashboard);
    setPendingResearch(std::nullopt);
    setPendingReverseLookup(std::nullopt);
    setSettingsAnchor(std::nullopt);
    m_ownerUserID = userId;
}

QString AppRouter::routeKey() const
{
    // Only the last route counts, so two paths of different depth that end in the same route share
    // a key.
    if (!m_path.isEmpty())
        return m_path.last().key();
    return QStringLiteral("section:") + appsection::rawValue(m_section);
}

std::optional<Route> AppRouter::currentRoute() const
{
    if (m_path.isEmpty())
        return std::nullopt;
    return m_path.last();
}

#include "moc_AppRouter.cpp"
