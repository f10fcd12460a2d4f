#pragma once
// The keyword coverage card: header with the covered count, status chips and a search field over
// a table of the analysis's coverage rows (keyword, demand or popularity, difficulty, position,
// trend and status). It is given four inputs; typing in the draft changes none of them, so the
// table is rebuilt only when a new analysis, target count, analysing flag or platform arrives.
#include "optimizer/CoverageTableModel.h"

#include <QWidget>

class AppTextField;
class DataTableView;
class QLabel;
class QHBoxLayout;
class QVBoxLayout;
class ThemedLabel;
class FilterChipRow;

class CoverageCard : public QWidget {
    Q_OBJECT
public:
    explicit CoverageCard(QWidget *parent = nullptr);

    void setInputs(const CoverageInputs &inputs);
    CoverageTableModel &model() { return m_model; }
    DataTableView *table() const { return m_table; }
    AppTextField *searchField() const { return m_search; }
    bool showsTrend() const;
    QString subtitleText() const;
    QString totalsText() const;
    void setStatusFilter(const std::optional<QString> &status);
    void clearFilters();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildHeader();
    void refreshBody();
    void refreshChips();
    void syncSortHeader();

    CoverageTableModel m_model;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_headerHost = nullptr;
    QWidget *m_emptyText = nullptr;
    QWidget *m_filterBar = nullptr;
    AppTextField *m_search = nullptr;
    QHBoxLayout *m_chipRow = nullptr;
    DataTableView *m_table = nullptr;
    QWidget *m_noMatch = nullptr;
    qreal m_cardWidth = 0;
};
