#pragma once
// The keyword research results table: one row per displayed term (result row or pending row with
// skeleton bars), a header with sort labels and select-all, Ctrl-click / Shift-click selection, and a
// compact layout under 960 points (no country column, no sparklines, a narrower popularity column).
#include "keywords/research/KeywordResultsModel.h"
#include "ui/table/DataTableView.h"

#include <QPixmap>
#include <functional>

class SparklineDelegate;

class KeywordResultsTable : public DataTableView {
    Q_OBJECT
public:
    explicit KeywordResultsTable(KeywordResultsModel &model, QWidget *parent = nullptr);

    KeywordResultsModel &resultsModel() const { return m_model; }
    bool isCompact() const { return m_compact; }
    // Lays the columns out for a measured width: compact when 0 < width < 960.
    void applyWidth(int width);
    // Where competitor icons come from (memory cache lookup; a null pixmap draws a placeholder).
    void setIconProvider(std::function<QPixmap(const QString &url, int size)> provider) { m_icons = std::move(provider); }

    static bool compactFor(double width) { return width > 0 && width < 960; }

signals:
    void competitorsRequested(const QString &term);
    void trendRequested(const QString &term);

private:
    void setupColumns();
    void updateColumnWidths();
    QString termOf(const QModelIndex &index) const;

    KeywordResultsModel &m_model;
    bool m_compact = false;
    int m_width = 0;
    SparklineDelegate *m_spark = nullptr;
    std::function<QPixmap(const QString &, int)> m_icons;
};
