#pragma once
// The tracked keyword table of the Keywords tab: checkbox, keyword with its in-listing seal,
// storefront, popularity (App Store) or estimated demand (Google Play, Mac), difficulty, rank
// badge, rank trend, apps in ranking and a stop-tracking button. Narrower than 960 it drops the
// trend column and the popularity sparkline. Ctrl-click toggles a row, Shift-click adds a range.
#include "appdetail/keywords/TrackedKeywordTableModel.h"
#include "ui/table/DataTableView.h"

#include <QPixmap>
#include <functional>

class SparklineDelegate;

class TrackedKeywordTable : public DataTableView {
    Q_OBJECT
public:
    explicit TrackedKeywordTable(TrackedKeywordTableModel &model, QWidget *parent = nullptr);

    TrackedKeywordTableModel &tableModel() const { return m_model; }
    bool isCompact() const { return m_compact; }
    void applyWidth(int width);
    static bool compactFor(int width) { return width > 0 && width < 960; }
    static constexpr int rowHeight = 40;

signals:
    void removeRequested(qint64 keywordId);
    void rankTrendRequested(qint64 keywordId);
    void rankingAppsRequested(qint64 keywordId);
    void popularityTrendRequested(qint64 keywordId);

private:
    void setupColumns();
    void updateColumnWidths();
    const TrackedKeywordRow *rowOf(const QModelIndex &index) const;

    TrackedKeywordTableModel &m_model;
    bool m_compact = false;
    SparklineDelegate *m_popularitySpark = nullptr;
};
