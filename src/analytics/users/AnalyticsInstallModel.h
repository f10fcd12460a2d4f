#pragma once
// The state behind one install's page: the first page of its timeline (header, newest sessions,
// retention note) and older sessions loaded page by page, a session cut in two by a page
// boundary joined back into one.
#include "analytics/data/AnalyticsFailure.h"
#include "analytics/users/InstallRecords.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <optional>

class AnalyticsAppStore;

class AnalyticsInstallModel : public QObject {
    Q_OBJECT
public:
    AnalyticsInstallModel(AnalyticsAppStore &store, qint64 installID, QObject *parent = nullptr);

    qint64 installID() const { return m_installID; }
    // ---- observable state (changed() after every change) ----
    const std::optional<AnalyticsInstallTimeline> &timeline() const { return m_timeline; }
    const QList<AnalyticsTimelineSession> &sessions() const { return m_sessions; }
    const std::optional<QString> &nextBefore() const { return m_nextBefore; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    const std::optional<AnalyticsFailure> &failure() const { return m_failure; }
    const std::optional<AnalyticsFailure> &moreFailure() const { return m_moreFailure; }

    QCoro::Task<void> load();
    QCoro::Task<void> loadOlder();

    // The loaded sessions followed by an older page's, the two halves of a session cut by the
    // page boundary joined into one (both lists newest first).
    static QList<AnalyticsTimelineSession> joinSessions(const QList<AnalyticsTimelineSession> &loaded,
                                                        const QList<AnalyticsTimelineSession> &older, qint64 sessionGapMinutes);

signals:
    void changed();

private:
    QPointer<AnalyticsAppStore> m_store;
    qint64 m_installID;
    std::optional<AnalyticsInstallTimeline> m_timeline;
    QList<AnalyticsTimelineSession> m_sessions;
    std::optional<QString> m_nextBefore;
    bool m_isLoadingMore = false;
    std::optional<AnalyticsFailure> m_failure;
    std::optional<AnalyticsFailure> m_moreFailure;
};
