#pragma once
// The table of a keyword list: checkbox, keyword, country (when wide or needed), popularity
// (score, source badge, or the demand meter of Google Play and Mac rows; "analyzing…" while
// pending), difficulty, verdict, results (when wide), the ranking apps or "View", and the remove
// mark. Header clicks sort, the header box selects every row of the list, Ctrl-click toggles and
// Shift-click extends; Escape is reported to the screen.
#include "keywords/lists/ListKeywordTableModel.h"
#include "ui/table/DataTableView.h"

#include <QPixmap>
#include <functional>

class ListKeywordTable : public DataTableView {
    Q_OBJECT
public:
    explicit ListKeywordTable(ListKeywordTableModel &model, QWidget *parent = nullptr);
    ListKeywordTableModel &tableModel() const { return m_model; }
    void setIconProvider(std::function<QPixmap(const QString &url, int size)> provider) { m_icons = std::move(provider); }

signals:
    void rankingAppsRequested(const KeywordListRow &row);
    void removeRequested(const KeywordListRow &row);

private:
    void setupColumns();
    void applyColumns();
    void measureVerdicts();

    ListKeywordTableModel &m_model;
    std::function<QPixmap(const QString &, int)> m_icons;
    int m_verdictWidth = 0;  // content width of the verdict column, from the list's rows
};
