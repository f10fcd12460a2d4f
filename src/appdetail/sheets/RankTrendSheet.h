#pragma once
// "Rank history" of one tracked keyword: range pills (7d, 30d, 90d, All; starts at 30d), Done, and
// the daily position chart with the app's listing changes marked. Uses the positions kept on this
// computer when there are more than one, else the history the service sent with the keyword; the
// local read happens once per opening. 540 × 320, opened with open() and deleted on close.
#include "appdetail/performance/PanelCalculations.h"
#include "apps/AppDetailModels.h"
#include "platform/Clock.h"

#include <QDialog>

#include <QCoro/QCoroTask>
#include <QPointer>

class HistoryWriter;
class RankTrendChart;
class SegmentedPills;

class RankTrendSheet : public QDialog {
    Q_OBJECT
public:
    RankTrendSheet(TrackedKeywordRow row, ChangeMap changes, QWidget *parent = nullptr);

    appdetail::TrendRange range() const { return m_range; }
    void setRange(appdetail::TrendRange range);
    // Stores the local positions and redraws (what the history read hands back).
    void setLocalHistory(QList<KeywordRankDay> history);
    // Reads the keyword's positions on the history writer's thread, then shows them.
    QCoro::Task<void> loadLocalHistory(HistoryWriter *writer);
    // The days the chart draws, up to `today` (by default the local calendar day of the screens'
    // clock): a day after it is never drawn, whatever the history holds.
    QList<RankTrendPoint> chartPoints(const QDate &today = {}) const;
    RankTrendChart *chart() const { return m_chart; }
    SegmentedPills *rangePills() const { return m_pills; }

private:
    void refresh();

    TrackedKeywordRow m_row;
    ChangeMap m_changes;
    appdetail::TrendRange m_range = appdetail::TrendRange::d30;
    QList<KeywordRankDay> m_local;
    RankTrendChart *m_chart;
    SegmentedPills *m_pills;
};
