#pragma once
// The Compare page: two segments of one dimension (versions, experiment arms, platforms or
// countries) side by side, with a verdict card per metric, the stage-by-stage flow and every
// number with its likely range.
#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/data/AnalyticsReport.h"
#include "analytics/funnels/AnalyticsComparison.h"
#include "analytics/funnels/CompareModel.h"

#include <QWidget>

#include <functional>
#include <optional>

class AnalyticsAllNumbers;
class AnalyticsColumnTiles;
class AnalyticsMenuPill;
class AnalyticsReportContent;
class AppButton;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

// What to compare: the dimension, the experiment (arms), the two segments, and a swap.
class CompareSelectionBar : public QWidget {
    Q_OBJECT
public:
    enum class Side { a, b };
    CompareSelectionBar(CompareSelection selection, std::optional<AnalyticsFilterOptions> options, std::function<void(CompareSelection)> change,
                        QWidget *parent = nullptr);
    void setState(CompareSelection selection, std::optional<AnalyticsFilterOptions> options);
    // The display of a segment value: a country's name, a platform's label, else the value.
    static QString displayValue(AnalyticsCompareDimension dimension, const QString &value);
    // The rows of a segment picker's menu (label, selected, enabled), as they are offered.
    struct Choice {
        QString value;
        QString label;
        bool selected = false;
        bool enabled = true;
    };
    QList<Choice> segmentChoices(Side side) const;
    void choose(Side side, const QString &value);
    void chooseDimension(AnalyticsCompareDimension dimension);
    void chooseExperiment(const QString &experiment);
    void swap();
    AnalyticsMenuPill *dimensionPill() const { return m_dimension; }
    AnalyticsMenuPill *experimentPill() const { return m_experiment; }
    AnalyticsMenuPill *segmentPill(Side side) const { return side == Side::a ? m_a : m_b; }
    AppButton *swapButton() const { return m_swap; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    CompareSelection m_selection;
    std::optional<AnalyticsFilterOptions> m_options;
    std::function<void(CompareSelection)> m_change;
    AnalyticsMenuPill *m_dimension;
    AnalyticsMenuPill *m_experiment;
    AnalyticsMenuPill *m_a;
    AnalyticsMenuPill *m_b;
    AppButton *m_swap;
};

// The outcome of one test: the metric and window, a verdict badge, A's and B's rate, B minus A.
class CompareVerdictCard : public QWidget {
    Q_OBJECT
public:
    CompareVerdictCard(const AnalyticsCompareTest &test, const AnalyticsCompareReport &report, const QString &a, const QString &b,
                       QWidget *parent = nullptr);
    QString heading() const;
    QString badgeText() const;
    QString badgeHelp() const;
    QString rateA() const;
    QString rateB() const;
    QString difference() const;
    static QString metricName(AnalyticsCompareMetric metric);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AnalyticsCompareTest m_test;
    qint64 m_minInstalls;
    QString m_a;
    QString m_b;
};

// The "Stage by stage" card: a column per stage with B's and A's rate, the two curves with the
// band of who is ahead, and B minus A under each column.
class CompareFlow : public QWidget {
    Q_OBJECT
public:
    CompareFlow(const AnalyticsCompareReport &report, const QString &a, const QString &b, QWidget *parent = nullptr);
    const QList<CompareRow> &rows() const { return m_rows; }
    const QList<std::optional<CompareModel::Direction>> &directions() const { return m_directions; }
    std::optional<int> active() const { return m_active; }
    void hoverAt(std::optional<qreal> x);
    int gridWidthNeeded() const { return std::max(84 * int(m_rows.size()), 576); }
    QWidget *grid() const { return m_grid; }
    bool scrolls() const;
    // Paints the curves over `size` (the plot's own paint and the benchmark).
    void paintPlot(QPainter &painter, const QSizeF &size) const;
    static QString stageName(const AnalyticsCompareStep &step);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class CompareFlowGrid;
    void fitScrollArea();
    AnalyticsCompareReport m_report;
    QList<CompareRow> m_rows;
    QList<std::optional<CompareModel::Direction>> m_directions;
    std::optional<int> m_active;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_grid = nullptr;
};

// Every number of the comparison, with the likely ranges on one scale.
class CompareStepTable : public QWidget {
    Q_OBJECT
public:
    CompareStepTable(const AnalyticsCompareReport &report, const QString &a, const QString &b, QWidget *parent = nullptr);
    QString introduction() const;
    QStringList methodParagraphs() const;
    QString footer() const;
    double scaleMax() const { return m_max; }
    // The texts shown in each row's two cells.
    QList<QStringList> cellTexts() const { return m_cells; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString daysText(qint64 days) const;
    AnalyticsCompareReport m_report;
    double m_max = 0.01;
    QList<QStringList> m_cells;
};

// The loaded comparison: verdict cards, the flow and all numbers; or the empty note.
class AnalyticsComparisonView : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsComparisonView(const AnalyticsComparison &comparison, QWidget *parent = nullptr);
    void setComparison(const AnalyticsComparison &comparison);
    QList<CompareVerdictCard *> verdictCards() const;
    CompareFlow *flow() const { return m_flow; }
    AnalyticsAllNumbers *allNumbers() const { return m_allNumbers; }
    QWidget *emptyNote() const { return m_empty; }

private:
    QVBoxLayout *m_layout;
    QWidget *m_body = nullptr;
    QWidget *m_empty = nullptr;
    CompareFlow *m_flow = nullptr;
    AnalyticsAllNumbers *m_allNumbers = nullptr;
    std::optional<AnalyticsComparison> m_shown;
};

class AnalyticsCompareTab : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsCompareTab(AnalyticsAppStore &store, QWidget *parent = nullptr);
    const CompareSelection &requested() const { return m_requested; }
    CompareSelection shownSelection() const;
    void changeSelection(CompareSelection selection);
    void retry();
    AnalyticsReport<AnalyticsComparison> &report() { return *m_report; }
    CompareSelectionBar *bar() const { return m_bar; }
    AnalyticsComparisonView *view() const;
    static AnalyticsFilterKey filterKey(AnalyticsCompareDimension dimension);

private:
    void storeChanged();
    void loadRequested();
    void load();
    AnalyticsAppStore &m_store;
    CompareSelection m_requested;
    AnalyticsReport<AnalyticsComparison> *m_report;
    CompareSelectionBar *m_bar;
    AnalyticsReportContent *m_content;
    std::optional<std::pair<AnalyticsRequestKey, CompareSelection>> m_key;
};
