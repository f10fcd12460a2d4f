#pragma once
// The rows of the keyword history's terms table: every term a localization's keyword field has
// held, narrowed by the live/removed filter and by the "Have I used..." search, in the server's
// order. The search runs on every keystroke: one pass over the terms, against their forms in
// Normalization Form C worked out once when the terms arrive.
#include "keywords/history/KeywordHistoryModels.h"

#include <QAbstractTableModel>

Q_DECLARE_METATYPE(KeywordHistoryTerm)

class KeywordTermsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Filter { all, live, removed };
    enum Column { termColumn, statusColumn, firstUsedColumn, lastInColumn, removedColumn, versionsColumn, noteColumn, columnCount_ };

    explicit KeywordTermsModel(QObject *parent = nullptr);

    // New terms keep the current filter and query.
    void setTerms(QList<KeywordHistoryTerm> terms);
    const QList<KeywordHistoryTerm> &terms() const { return m_terms; }
    Filter filter() const { return m_filter; }
    void setFilter(Filter filter);
    const QString &query() const { return m_query; }
    void setQuery(const QString &query);

    QList<KeywordHistoryTerm> visibleTerms() const;
    qsizetype visibleCount() const { return m_visible.size(); }
    // "Nothing here yet." or "You have not used "<query>" in this localization."
    QString emptyText() const;
    qint64 allCount() const { return m_terms.size(); }
    qint64 removedCount() const { return m_removedCount; }
    qint64 liveCount() const { return m_terms.size() - m_removedCount; }

    // The trimmed note, the verdict, and whether the row counts as annotated.
    static QString shownNote(const KeywordHistoryTerm &term);
    static bool isAnnotated(const KeywordHistoryTerm &term);
    static QString noteHelp(const KeywordHistoryTerm &term);
    static QString noteAccessibleName(const KeywordHistoryTerm &term);
    // "2 runs" when a term ran two or more times; empty otherwise.
    static QString runsText(const KeywordHistoryTerm &term);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void countsChanged();

private:
    void refilter();

    QList<KeywordHistoryTerm> m_terms;
    QList<QString> m_composed;  // each term in Normalization Form C
    QList<int> m_visible;       // indexes into m_terms
    qint64 m_removedCount = 0;
    Filter m_filter = Filter::all;
    QString m_query;
};
