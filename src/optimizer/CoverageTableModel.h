#pragma once
// The rows of the keyword coverage card: the analysis's coverage rows filtered by status and
// search text and sorted stably by one column (rows without a value last in both directions).
// The model resets only when one of its four inputs (analysis, target count, analysing flag,
// platform) changes, or when the sort or filters change; typing in the draft touches none of them.
#include "optimizer/OptimizerModels.h"

#include <QAbstractTableModel>

#include <optional>

enum class CoverageSortField { keyword, popularity, difficulty, position, status };

struct CoverageSort {
    CoverageSortField field = CoverageSortField::popularity;
    bool ascending = false;
    bool operator==(const CoverageSort &) const = default;
};

struct CoverageInputs {
    std::optional<MetadataAnalysis> analysis;
    qint64 targetCount = 0;
    bool isAnalyzing = false;
    StorePlatform platform = StorePlatform::ios;
    bool operator==(const CoverageInputs &) const = default;
};

namespace coverage {
// The value behind the "Pop" column: the demand band mapped to 12/22/42/57/75, else the
// popularity, else 5 below the measurable floor, else none.
std::optional<qint64> demandSortValue(const CoverageRow &row);
int statusRank(const QString &status);  // covered 2, partial 1, anything else 0
bool precedes(const CoverageRow &a, const CoverageRow &b, const CoverageSort &sort);
CoverageSort toggled(const CoverageSort &sort, CoverageSortField field);
QList<CoverageRow> visibleRows(const QList<CoverageRow> &rows, const std::optional<QString> &statusFilter, const QString &query,
                               const CoverageSort &sort);
struct StatusCounts {
    qint64 covered = 0;
    qint64 partial = 0;
    qint64 missing = 0;
};
StatusCounts statusCounts(const MetadataAnalysis &analysis);
// covered / total in whole percent, halves away from zero; none for a total of 0 or less.
std::optional<qint64> coveragePercent(const MetadataAnalysis &analysis);
QList<double> trendValues(const CoverageRow &row);
QString statusLabel(const QString &status);  // "covered" -> "Covered"
bool showsTrend(qreal cardWidth);            // unmeasured (0) or at least 460
} // namespace coverage

class CoverageTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { keywordColumn, popularityColumn, difficultyColumn, positionColumn, trendColumn, statusColumn, columnCount_ };

    explicit CoverageTableModel(QObject *parent = nullptr);

    // Returns true when the inputs differed (and the rows were rebuilt).
    bool setInputs(const CoverageInputs &inputs);
    const CoverageInputs &inputs() const { return m_inputs; }
    void setSort(const CoverageSort &sort);
    void toggleSort(CoverageSortField field) { setSort(coverage::toggled(m_sort, field)); }
    const CoverageSort &sort() const { return m_sort; }
    void setStatusFilter(const std::optional<QString> &status);
    const std::optional<QString> &statusFilter() const { return m_statusFilter; }
    void setQuery(const QString &query);
    const QString &query() const { return m_query; }
    void clearFilters();

    const QList<CoverageRow> &rows() const { return m_rows; }
    int resetCount() const { return m_resets; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void rebuild();

    CoverageInputs m_inputs;
    CoverageSort m_sort;
    std::optional<QString> m_statusFilter;
    QString m_query;
    QList<CoverageRow> m_rows;
    int m_resets = 0;
};

Q_DECLARE_METATYPE(CoverageRow)
