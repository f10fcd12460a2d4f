#pragma once
// Widgets of the App Store Connect performance panel: the subscription tiles (one row of seven when
// they fit, else three over four), a grid whose column count follows its width (the change impact
// metrics), and the traffic sources as painted rows with page-view bars and download lines.
#include "apps/PerformanceModels.h"

#include <QList>
#include <QWidget>

class QBoxLayout;
class QGridLayout;

// Level tiles and flow tiles: one row when every tile has room, otherwise the level tiles (with
// the rest of the row left empty) over the flow tiles.
class SubscriptionTiles : public QWidget {
    Q_OBJECT
public:
    SubscriptionTiles(QList<QWidget *> levelTiles, QList<QWidget *> flowTiles, QWidget *parent = nullptr);
    bool isOneRow() const { return m_oneRow; }
    // The width at which all tiles fit in one row.
    int oneRowWidth() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool oneRow);
    QList<QWidget *> m_levels;
    QList<QWidget *> m_flows;
    bool m_oneRow = false;
};

// Cells in as many columns as fit at `minColumnWidth` (at least one), `columnSpacing` apart, the
// cells leading-aligned, `lineSpacing` between lines.
class AdaptiveGrid : public QWidget {
    Q_OBJECT
public:
    AdaptiveGrid(QList<QWidget *> cells, int minColumnWidth, int columnSpacing, int lineSpacing, QWidget *parent = nullptr);
    int columnCount() const { return m_columns; }
    // The columns that fit in `width`.
    static int columnsFor(int width, int minColumnWidth, int columnSpacing);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int columns);
    QList<QWidget *> m_cells;
    int m_minColumnWidth;
    int m_columnSpacing;
    int m_lineSpacing;
    int m_columns = 0;
};

// The referrers of the App Store page: a legend ("Page views", "Downloads") at the trailing edge,
// then one 32-point row per source in the given order: the name, an "App" or "Web" tag, the page
// views and the downloads, over a page-view bar and a download line measured against the largest
// page views and downloads.
class TrafficSourceBars : public QWidget {
    Q_OBJECT
public:
    explicit TrafficSourceBars(QList<TrafficSourceRow> rows, QWidget *parent = nullptr);

    struct RowTexts {
        QString name;
        QString tag;        // "App" or "Web"
        QString pageViews;  // compact number, 0 when absent
        QString downloads;  // compact number, "-" when absent
        friend bool operator==(const RowTexts &, const RowTexts &) = default;
    };
    static RowTexts rowTexts(const TrafficSourceRow &row);
    // The page-view bar's and the download line's share of the row width (0...1) of each row.
    struct BarShares {
        double pageViews = 0;
        double downloads = 0;
        friend bool operator==(const BarShares &, const BarShares &) = default;
    };
    static QList<BarShares> barShares(const QList<TrafficSourceRow> &rows);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<TrafficSourceRow> m_rows;
};
