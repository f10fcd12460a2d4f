#pragma once
// One keyword list: Back "Lists", the header (name, storefront, count, filter, Copy all, Rename,
// Delete), the add bar (keywords, store, storefront, Add), an error line for refused changes, and
// the keyword table or its empty states; the selection toolbar floats over the bottom while rows
// are selected (Escape clears it). The screen owns its store for as long as it lives.
#include "keywords/lists/KeywordListDetailViewModel.h"
#include "keywords/lists/ListAlerts.h"
#include "keywords/lists/ListCompetitorsSheet.h"
#include "keywords/lists/ListKeywordTableModel.h"

#include <QPointer>
#include <QWidget>

class AppButton;
class AppRouter;
class CountryPicker;
class DebouncedTextField;
class KeywordFilterButton;
class ListKeywordTable;
class PlatformSwitch;
class QScrollArea;
class SelectionToolbar;
class ThemedLabel;

class KeywordListDetailView : public QWidget {
    Q_OBJECT
public:
    KeywordListDetailView(std::unique_ptr<KeywordListDetailViewModel> model, AppRouter *router, QWidget *parent = nullptr);
    ~KeywordListDetailView() override;

    KeywordListDetailViewModel &model() const { return *m_model; }
    ListKeywordTableModel &tableModel() const { return *m_table; }
    ListKeywordTable *table() const { return m_tableView; }

    // Pieces, for tests and accessibility.
    ThemedLabel *titleLabel() const { return m_title; }
    ThemedLabel *subtitleLabel() const { return m_subtitle; }
    ThemedLabel *errorLabel() const { return m_error; }
    QWidget *offlineBanner() const { return m_offline; }
    KeywordFilterButton *filterButton() const { return m_filter; }
    AppButton *copyAllButton() const { return m_copyAll; }
    AppButton *renameButton() const { return m_rename; }
    AppButton *deleteButton() const { return m_delete; }
    AppButton *addButton() const { return m_add; }
    DebouncedTextField *addField() const { return m_field; }
    PlatformSwitch *platformSwitch() const { return m_platform; }
    CountryPicker *countryPicker() const { return m_country; }
    SelectionToolbar *selectionToolbar() const { return m_toolbar; }
    QWidget *emptyState() const { return m_empty; }
    QWidget *noMatchLabel() const { return m_noMatch; }
    ListAlert *openAlert() const { return m_alert; }
    ListCompetitorsSheet *competitorsSheet() const { return m_sheet; }

    // The country keywords are added for: the one picked, else the list's, else "us".
    QString addCountry() const;
    // "Remove 3 keywords from this list?"
    static QString bulkRemoveTitle(qsizetype count);

    // Screen operations.
    void add();
    void copyAll();
    void copySelected();
    void beginRename();
    void beginDelete();
    void beginBulkRemove();
    void confirmBulkRemove();
    void showRankingApps(const KeywordListRow &row);
    void goBack();
    QCoro::Task<void> startUp();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    void render();
    void renderSelection();
    void applyTheme();
    void openAlert(ListAlert *alert);
    QCoro::Task<void> runDelete();

    std::unique_ptr<KeywordListDetailViewModel> m_model;
    std::unique_ptr<ListKeywordTableModel> m_table;
    QPointer<AppRouter> m_router;
    QString m_pickedCountry;
    int m_copyResets = 0;
    bool m_started = false;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_offline = nullptr;
    ThemedLabel *m_title = nullptr;
    ThemedLabel *m_subtitle = nullptr;
    ThemedLabel *m_error = nullptr;
    KeywordFilterButton *m_filter = nullptr;
    AppButton *m_copyAll = nullptr;
    AppButton *m_rename = nullptr;
    AppButton *m_delete = nullptr;
    DebouncedTextField *m_field = nullptr;
    PlatformSwitch *m_platform = nullptr;
    CountryPicker *m_country = nullptr;
    AppButton *m_add = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_tableCard = nullptr;
    ListKeywordTable *m_tableView = nullptr;
    QWidget *m_noMatch = nullptr;
    SelectionToolbar *m_toolbar = nullptr;
    QPointer<ListAlert> m_alert;
    QPointer<ListCompetitorsSheet> m_sheet;
};
