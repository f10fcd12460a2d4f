#pragma once
// The Research section: a term field with store and storefront, related and recent chips, and the
// results card (toolbar, tip, table) or the empty state; the selection toolbar floats over the
// bottom while rows are selected. The screen renders the shared KeywordResearchViewModel and
// forwards input; it owns only presentation state (sort, filter, selection, sheets).
#include "keywords/research/KeywordResearchViewModel.h"
#include "keywords/research/KeywordResultsModel.h"

#include <QPointer>
#include <QWidget>

class AppButton;
class AppRouter;
class Card;
class CountryPicker;
class DebouncedTextField;
class KeywordFilterButton;
class KeywordResultsTable;
class PageTitle;
class PlatformSwitch;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class SelectionToolbar;
class ThemedLabel;

class KeywordResearchView : public QWidget {
    Q_OBJECT
public:
    KeywordResearchView(KeywordResearchViewModel &model, AppRouter *router, QWidget *parent = nullptr);
    ~KeywordResearchView() override;

    KeywordResearchViewModel &model() const { return m_model; }
    KeywordResultsModel &results() const { return *m_results; }
    KeywordResultsTable *table() const { return m_table; }
    SelectionToolbar *selectionToolbar() const { return m_selectionToolbar; }
    DebouncedTextField *termField() const { return m_field; }
    AppButton *researchButton() const { return m_researchButton; }
    CountryPicker *countryPicker() const { return m_countryPicker; }
    QWidget *emptyState() const { return m_emptyState; }

    // Screen operations.
    void submit();
    void handlePendingResearch();
    void beginSaveAsList();
    void confirmSaveAsList(const QString &name);
    QString saveAsListMessage() const;
    void copyAll();
    void copySelected();
    void removeSelected();
    void showCompetitors(const QString &term);
    void showTrend(const QString &term);

    // The platform's subtitle under the title.
    static QString subtitleFor(StorePlatform platform);
    static QString emptyStateTextFor(StorePlatform platform);

    // Runs the start-up work (context, hand-over, loops) as when the screen is shown.
    QCoro::Task<void> startUp();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    QWidget *buildEmptyState();
    QWidget *buildResultsCard();
    void refresh();
    void refreshChips();
    void refreshToolbar();
    void refreshSelection();
    void applyTheme();
    void layoutTable();
    QWidget *chipRow(const QString &title, QList<QWidget *> chips);

    KeywordResearchViewModel &m_model;
    QPointer<AppRouter> m_router;
    std::unique_ptr<KeywordResultsModel> m_results;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_columnLayout = nullptr;
    QWidget *m_offlineBanner = nullptr;
    PageTitle *m_title = nullptr;
    DebouncedTextField *m_field = nullptr;
    PlatformSwitch *m_platformSwitch = nullptr;
    CountryPicker *m_countryPicker = nullptr;
    AppButton *m_researchButton = nullptr;
    ThemedLabel *m_saveMessage = nullptr;
    ThemedLabel *m_errorMessage = nullptr;
    QWidget *m_suggestionsRow = nullptr;
    QWidget *m_recentRow = nullptr;
    QVBoxLayout *m_chipsLayout = nullptr;
    QWidget *m_emptyState = nullptr;
    ThemedLabel *m_emptyText = nullptr;
    Card *m_resultsCard = nullptr;
    ThemedLabel *m_status = nullptr;
    QWidget *m_progress = nullptr;
    ThemedLabel *m_progressText = nullptr;
    AppButton *m_retry = nullptr;
    KeywordFilterButton *m_filterButton = nullptr;
    AppButton *m_copyAll = nullptr;
    QWidget *m_tip = nullptr;
    QWidget *m_noMatch = nullptr;
    KeywordResultsTable *m_table = nullptr;
    SelectionToolbar *m_selectionToolbar = nullptr;
    int m_copyResets = 0;
    QStringList m_shownSuggestions;
    QList<RecentSearch> m_shownRecent;
    bool m_startedOnce = false;
};
