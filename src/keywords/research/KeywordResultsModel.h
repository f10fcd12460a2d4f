#pragma once
// The rows of the keyword research results table: the working terms that pass the filter, in the
// table's sort, each a result row or a pending row; plus the table's selection (Ctrl-click toggles
// and anchors, Shift-click extends from the anchor in the displayed order, Escape empties).
//
// Sorting and filtering work on keys extracted once per rebuild, so 10,000 terms re-sort in a
// few milliseconds.
#include "keywords/research/KeywordResearchViewModel.h"
#include "keywords/research/VerdictBadge.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QStringList>
#include <optional>
#include <vector>

class KeywordResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { selectColumn, keywordColumn, countryColumn, popularityColumn, difficultyColumn, verdictColumn,
                  competitorsColumn, removeColumn, columnCount_ };
    enum class ResearchSortField { keyword, popularity, difficulty, competitors };
    struct Sort {
        ResearchSortField field = ResearchSortField::keyword;
        bool ascending = true;
        bool operator==(const Sort &) const = default;
    };
    enum Role {
        TermRole = Qt::UserRole + 1,  // QString: the working term of the row
        PendingRole,                  // bool: no result yet under the current selection
        SelectedRole,                 // bool
        ResultRole,                   // KeywordResult by value (also tableroles::RowValueRole); invalid when pending
        PopularityRole,               // optional int as QVariant (invalid when absent)
        DifficultyRole,
        SourceRole,
        TrendRole,                    // QVariantList of int or invalid (weeks without a value)
        PlatformRole,                 // QString raw value of the result's platform
        ExhaustedRole,                // bool: polling gave up (pending rows show a note)
    };

    explicit KeywordResultsModel(KeywordResearchViewModel &model, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    KeywordResearchViewModel &researchModel() const { return m_model; }

    // ---- sort and filter ------------------------------------------------------------------
    const Sort &sort() const { return m_sort; }
    void setSort(const Sort &sort);
    // A header click: the sorted field flips; another field starts keyword/difficulty ascending,
    // popularity/competitors descending.
    void sortBy(ResearchSortField field);
    const KeywordFilterState &filter() const { return m_filter; }
    void setFilter(const KeywordFilterState &filter);
    bool filterActive() const { return m_filter.activeCount() > 0; }

    // The working terms that pass the filter, in the table's order.
    const QStringList &displayedTerms() const { return m_displayed; }
    QString termAt(int row) const { return m_displayed.value(row); }
    int rowOf(const QString &term) const;

    // ---- selection ------------------------------------------------------------------------
    const QSet<QString> &selectedTerms() const { return m_selected; }
    const std::optional<QString> &selectionAnchor() const { return m_anchor; }
    void setSelectedTerms(const QSet<QString> &terms);
    void toggleSelection(const QString &term);
    void extendSelection(const QString &term);
    void clearSelection();
    // The header checkbox: all selected -> none; otherwise every working term.
    void toggleSelectAll();
    Qt::CheckState headerCheckState() const;
    // The working terms in working order that are selected, joined with ", ".
    QString selectedText() const;
    // The displayed terms in displayed order, joined with ", ".
    QString displayedText() const;
    void removeSelected();

    // ---- counts ---------------------------------------------------------------------------
    int totalCount() const { return int(m_model.workingTerms().size()); }
    int pendingCount() const { return m_pendingCount; }
    // "12 keywords", "3 of 12 keywords", "0 of 1 keyword".
    static QString resultsStatusText(int shown, int total, bool filterActive);

    // Recomputes the rows from the research model (also run on its resultsChanged).
    void rebuild();

signals:
    void selectionChanged();
    void sortChanged();
    void filterChanged();
    void rowsRebuilt();

private:
    struct RowKey {
        QString term;
        const KeywordResult *result = nullptr;
        int order = 0;
        std::optional<int> popularity;   // popularitySortValue
        std::optional<int> difficulty;
        std::optional<qint64> competitors;
    };
    void pruneSelection();

    KeywordResearchViewModel &m_model;
    Sort m_sort;
    KeywordFilterState m_filter;
    QStringList m_displayed;
    QSet<QString> m_selected;
    std::optional<QString> m_anchor;
    int m_pendingCount = 0;
    bool m_deferRebuild = false;
};
