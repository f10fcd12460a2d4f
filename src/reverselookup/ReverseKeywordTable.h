#pragma once
// The ranking keyword table of one ranking store: loading placeholder, error, deepening banner,
// empty state with "Deepen coverage", the sortable rows (table layer delegates), the coverage footer,
// and the selection toolbar with its actions (add to a tracked app, save as a list, copy, clear).
// Used by the reverse lookup screen (manual deepening allowed) and the app page's Ranking keywords tab.
#include "reverselookup/ReverseKeywordTableModel.h"
#include "ui/table/DataTableView.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

class APIClient;
class AppButton;
class PopularityTrendSheet;
class SparklineDelegate;
class QLabel;
class QStackedLayout;
class ThemedLabel;

// The rows themselves.
class ReverseKeywordTableView : public DataTableView {
    Q_OBJECT
public:
    explicit ReverseKeywordTableView(ReverseKeywordTableModel &model, QWidget *parent = nullptr);
    void applyColumns();
    bool isCompact() const { return m_width > 0 && m_width < 960; }
    // Where a row's trend sparkline sits in the view (empty when the row shows none).
    QRect trendRect(int row) const;

signals:
    // The trend sparkline of a row with at least two weekly values was clicked.
    void trendRequested(qint64 keywordId);

private:
    void syncHeader();
    ReverseKeywordTableModel &m_model;
    SparklineDelegate *m_spark;
    int m_width = 0;
};

class ReverseKeywordTable : public QWidget {
    Q_OBJECT
public:
    enum class Display { placeholder, error, empty, rows };

    ReverseKeywordTable(ReverseRankingStore *store, bool allowsManualDeepen, APIClient *api = nullptr, QWidget *parent = nullptr);

    ReverseKeywordTableModel &model() { return *m_model; }
    ReverseKeywordTableView *view() const { return m_view; }
    void setOffline(bool offline);
    bool isOffline() const { return m_offline; }
    Display display() const { return m_display; }
    bool showsBanner() const;
    bool offersDeepen() const;
    const std::optional<QString> &statusMessage() const { return m_statusMessage; }
    QWidget *toolbar() const { return m_toolbar; }
    AppButton *deepenButton() const { return m_deepen; }
    // The popularity history of a row, opened on its 90-day range (a heap sheet, deleted on close).
    void openTrend(qint64 keywordId);
    PopularityTrendSheet *trendSheet() const;

    // "Saves the 3 selected keywords as a new US App Store list."
    QString saveListMessage() const;
    QString addToAppDescription() const;
    // Copies the selected terms; the button reads "Copied" for 2 seconds on the store's clock (each
    // copy sleeps on its own, so the earliest pending one ends the confirmation).
    void copySelection();
    bool isShowingCopied() const { return m_copied; }
    void openAddToApp();
    void openSaveList();
    // The list name: as typed unless blank, then "Reverse lookup list".
    static QString listName(const QString &typed);
    QCoro::Task<void> saveList(QString typedName);
    QCoro::Task<std::optional<QString>> addSelectionToApp(QStringList terms, qint64 appId, QString appName);

private:
    void render();
    QString storefront() const;
    QCoro::Task<void> endCopiedLater();

    QPointer<ReverseRankingStore> m_store;
    bool m_allowsManualDeepen;
    APIClient *m_api;
    bool m_offline = false;
    Display m_display = Display::placeholder;
    std::optional<QString> m_statusMessage;
    bool m_copied = false;
    QPointer<PopularityTrendSheet> m_trendSheet;
    ReverseKeywordTableModel *m_model;
    ReverseKeywordTableView *m_view;
    QWidget *m_placeholder;
    ThemedLabel *m_error;
    QWidget *m_banner;
    QWidget *m_empty;
    QWidget *m_toolbar;
    QLabel *m_selectedCount;
    AppButton *m_add;
    AppButton *m_save;
    AppButton *m_copy;
    QWidget *m_footer;
    ThemedLabel *m_coverage;
    AppButton *m_deepen;
    AppButton *m_emptyDeepen;
    ThemedLabel *m_status;
};
