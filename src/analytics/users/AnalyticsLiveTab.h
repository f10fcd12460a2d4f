#pragma once
// The Live page of one app: owns one live feed for the visit and shows the skeleton, the problem
// with "Try again", the first-event panel, or the cards of the latest report. Polls while the
// page and its window are visible.
#include <QPointer>
#include <QWidget>

class AnalyticsAppStore;
class AnalyticsProblem;
class LiveFeed;
class LiveFirstEvent;
class LiveSkeleton;
class LiveView;
class PollClock;
class QStackedLayout;
class AnalyticsWindowVisibilityReader;

class AnalyticsLiveTab : public QWidget {
    Q_OBJECT
public:
    enum class Shows { skeleton, problem, firstEvent, cards };
    AnalyticsLiveTab(AnalyticsAppStore &store, PollClock &clock, QWidget *parent = nullptr);
    ~AnalyticsLiveTab() override;

    LiveFeed &feed() const { return *m_feed; }
    Shows shows() const { return m_shows; }
    LiveView *cards() const { return m_view; }
    LiveFirstEvent *firstEvent() const { return m_firstEvent; }
    AnalyticsProblem *problem() const { return m_problem; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void render();
    void renderReport();
    AnalyticsAppStore &m_store;
    LiveFeed *m_feed;
    QStackedLayout *m_stack;
    LiveSkeleton *m_skeleton;
    AnalyticsProblem *m_problem;
    LiveFirstEvent *m_firstEvent;
    LiveView *m_view;
    AnalyticsWindowVisibilityReader *m_window = nullptr;
    Shows m_shows = Shows::skeleton;
};
