#pragma once
// The "Ratings & reviews" tab: the Ratings card (average, stars, count, histogram and the trend
// with its range picker), ratings by country, the review insights (rating mix, loved and
// complained-about words) and the recent reviews. Rebuilt from the detail and the local rating
// history; its only state is the range of the trend, which starts at All.
#include "appdetail/AppDetailTypes.h"
#include "apps/AppDetailModels.h"
#include "apps/RatingModels.h"

#include <QVBoxLayout>
#include <QWidget>

#include <optional>

class SegmentedPills;

// Five stars, the first round(rating) of them amber (halves away from zero), the rest in the border colour.
class StarRow : public QWidget {
    Q_OBJECT
public:
    StarRow(double rating, qreal size, QWidget *parent = nullptr);
    int filled() const { return m_filled; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_filled;
    qreal m_size;
};

class RatingsTab : public QWidget {
    Q_OBJECT
public:
    explicit RatingsTab(QWidget *parent = nullptr);

    void setDetail(const std::optional<AppDetail> &detail, const QList<RatingPoint> &localSeries);
    appdetail::PerfRange range() const { return m_range; }
    // The cards shown, by object name.
    QStringList cardNames() const;
    SegmentedPills *rangePills() const { return m_rangePills; }

private:
    void rebuild();
    void add(QWidget *card, const QString &name);

    std::optional<AppDetail> m_detail;
    QList<RatingPoint> m_local;
    appdetail::PerfRange m_range = appdetail::PerfRange::all;
    QVBoxLayout *m_column;
    SegmentedPills *m_rangePills = nullptr;
};
