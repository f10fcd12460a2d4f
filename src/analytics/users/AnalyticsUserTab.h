#pragma once
// One install's page: the back link, then its header (ids, device facts, five panels, funnel
// stages, properties and experiments) and its sessions with their event chips, older sessions
// loaded with "Older events".
#include "analytics/users/InstallRecords.h"

#include <QAbstractListModel>
#include <QListView>
#include <QWidget>

class AnalyticsAppStore;
class AnalyticsInstallModel;
class AnalyticsProblem;
class AnalyticsEmptyState;
class AppButton;
class BackButton;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class ThemedLabel;

// The head of the page, built from the first page of the timeline.
class AnalyticsInstallHeaderView : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsInstallHeaderView(const AnalyticsInstallTimeline &timeline, QWidget *parent = nullptr);
    bool copied() const { return m_copied; }
    void copyInstallID();
    QToolButton *copyButton() const { return m_copy; }

private:
    QString m_installId;
    bool m_copied = false;
    QToolButton *m_copy;
};

class AnalyticsSessionRows : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setSessions(const QList<AnalyticsTimelineSession> &sessions);
    const QList<AnalyticsTimelineSession> &sessions() const { return m_sessions; }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_sessions.size()); }
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<AnalyticsTimelineSession> m_sessions;
};

// The sessions, newest first, as one list card; the retention note under it.
class AnalyticsInstallSessions : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsInstallSessions(QWidget *parent = nullptr);
    void setSessions(const QList<AnalyticsTimelineSession> &sessions, const AnalyticsInstallTimeline::RetentionNote &note);
    QListView *list() const { return m_list; }
    // The card the list is drawn on (hidden while the empty note shows).
    QWidget *card() const { return m_card; }
    bool showsEmptyNote() const;
    QString noteText() const;
    // The chip tooltip at a point of the list's viewport.
    QString chipHelpAt(const QPoint &viewportPos) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitListHeight();
    AnalyticsSessionRows *m_rows;
    QListView *m_list;
    QWidget *m_empty;
    ThemedLabel *m_note;
    QWidget *m_card;
};

class AnalyticsUserTab : public QWidget {
    Q_OBJECT
public:
    // `notFound`: the install is not in the app's analytics (or its id is not one), which a retry
    // cannot change; the page says so under a title and offers only the way back.
    enum class Shows { skeleton, problem, notFound, timeline };
    AnalyticsUserTab(AnalyticsAppStore &store, qint64 installID, QWidget *parent = nullptr);

    AnalyticsInstallModel &model() const { return *m_model; }
    Shows shows() const { return m_shows; }
    QString backTitle() const;
    BackButton *backButton() const { return m_back; }
    AppButton *olderButton() const { return m_older; }
    bool olderShown() const;
    QString olderFailureText() const;
    AnalyticsInstallHeaderView *header() const { return m_header; }
    AnalyticsInstallSessions *sessions() const { return m_sessions; }
    AnalyticsProblem *problem() const { return m_problem; }
    AnalyticsEmptyState *notFound() const { return m_notFound; }
    AppButton *notFoundBackButton() const { return m_notFoundBack; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void goBack();
    AnalyticsAppStore &m_store;
    AnalyticsInstallModel *m_model;
    BackButton *m_back;
    QStackedLayout *m_stack;
    QWidget *m_skeleton;
    AnalyticsProblem *m_problem;
    AnalyticsEmptyState *m_notFound;
    AppButton *m_notFoundBack;
    QWidget *m_timeline;
    QVBoxLayout *m_timelineColumn;
    AnalyticsInstallHeaderView *m_header = nullptr;
    AnalyticsInstallSessions *m_sessions;
    QWidget *m_olderBlock;
    AppButton *m_older;
    ThemedLabel *m_olderError;
    Shows m_shows = Shows::skeleton;
};
