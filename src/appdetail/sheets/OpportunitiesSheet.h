#pragma once
// "Keyword opportunities": the tracked app's keyword gap as a sortable, filterable table (term
// with its reason, competitor count, score, popularity or demand, difficulty, Add). "Copy all"
// copies the shown terms; "Add" hands a term to the page, which tracks it, and the row shows
// "Added" for as long as the sheet is open. 880 × 560, opened with open() and deleted on close.
#include "appdetail/sheets/OpportunitiesTableModel.h"
#include "ui/table/DataTableView.h"

#include <QDialog>
#include <QPointer>
#include <QCoro/QCoroTask>

class AppButton;
class KeywordFilterButton;
class PollClock;
class QLabel;
class QStackedWidget;

// The gap table: its columns paint with the table layer's delegates.
class OpportunitiesTable : public DataTableView {
    Q_OBJECT
public:
    explicit OpportunitiesTable(OpportunitiesTableModel &model, QWidget *parent = nullptr);
    OpportunitiesTableModel &tableModel() const { return m_model; }

signals:
    void addRequested(const QString &term);

private:
    void setupColumns();
    void layoutColumns();

    OpportunitiesTableModel &m_model;
};

class OpportunitiesSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int copiedMs = 2000;

    // `gap` is the loaded detail's (empty without one); `platform` the tracked app's.
    OpportunitiesSheet(QList<GapRow> gap, StorePlatform platform, PollClock &clock, QWidget *parent = nullptr);

    OpportunitiesTableModel &tableModel() const { return *m_model; }
    OpportunitiesTable *table() const { return m_table; }
    KeywordFilterButton *filterButton() const { return m_filter; }
    AppButton *copyAllButton() const { return m_copyAll; }
    bool copiedAll() const { return m_copiedAll; }
    // "empty", "noMatch" or "table".
    QString bodyState() const;

    void setFilter(const KeywordFilterState &filter);
    // Puts the shown terms on the pasteboard and shows "Copied" for two seconds.
    void copyAll();
    // Marks the term added and reports it (once per term).
    void addTerm(const QString &term);

signals:
    void termAdded(const QString &term);

private:
    void refreshBody();
    void setCopiedAll(bool copied);
    static QCoro::Task<void> clearCopiedAfterDelay(QPointer<OpportunitiesSheet> sheet, PollClock *clock);

    OpportunitiesTableModel *m_model;
    PollClock &m_clock;
    KeywordFilterButton *m_filter = nullptr;
    AppButton *m_copyAll = nullptr;
    QStackedWidget *m_body;
    OpportunitiesTable *m_table;
    bool m_copiedAll = false;
};
