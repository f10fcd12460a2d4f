#pragma once
// The page of one tracked app: back link "My Apps", offline banner, message line, header (icon,
// name, identity line, actions, stats), tab chips and the selected tab, with the selection
// toolbar of the tracked keyword table floating over its bottom. Owns the page's view model and
// view state; runs `load` each time it is shown. Confirmations are heap dialogs opened with
// open(); their operations outlive the page.
#include "appdetail/AppDetailTypes.h"
#include "appdetail/AppDetailViewModel.h"
#include "appdetail/AppDetailWidgets.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class AppDetailViewModel;
class AppRouter;
class ConfirmationDialog;
class KeywordsTab;
class RankingKeywordsTab;
class MessageLine;
class OfflineBanner;
class QScrollArea;
class PageStack;
class QVBoxLayout;
class SelectionToolbar;
class TabChip;
class TrackedKeywordTableModel;
class AppButton;
struct AppContext;

class AppDetailPage : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of the view model.
    AppDetailPage(AppDetailViewModel *model, AppRouter *router, QWidget *parent = nullptr);
    ~AppDetailPage() override;


    AppDetailViewModel &model() const { return *m_model; }
    TrackedKeywordTableModel &tableModel() const { return *m_table; }
    KeywordsTab *keywordsTab() const { return m_keywordsTab; }
    RankingKeywordsTab *rankingKeywordsTab() const { return m_rankingTab; }
    MessageLine *messageLine() const { return m_message; }
    SelectionToolbar *selectionToolbar() const { return m_toolbar; }
    QList<TabChip *> tabChips() const { return m_chips; }
    QWidget *header() const { return m_header; }
    AppButton *storeButton() const { return m_storeButton; }
    AppButton *refreshButton() const { return m_refreshButton; }
    // The dialog currently open, if any.
    ConfirmationDialog *openDialog() const { return m_dialog; }

    appdetail::DetailTab selectedTab() const;
    void selectTab(appdetail::DetailTab tab);

    // Actions of the page (also reachable through its controls).
    void copySelectedKeywords();
    void requestStorefrontChange(const QString &code);
    void confirmBulkRemove();
    void confirmStopTracking();
    void confirmKeywordRemoval(qint64 keywordId);
    void confirmCompetitorRemoval(qint64 competitorId);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showSelectedTab();
    void rebuildHeader();
    void refreshChrome();
    void refreshToolbar();
    void refreshRankingCount();
    void openConfirmation(ConfirmationDialog *dialog);

    QPointer<AppDetailViewModel> m_model;
    AppRouter *m_router;
    TrackedKeywordTableModel *m_table;
    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
    OfflineBanner *m_banner;
    MessageLine *m_message;
    QWidget *m_header = nullptr;
    AppButton *m_storeButton = nullptr;
    AppButton *m_refreshButton = nullptr;
    QWidget *m_tabRow;
    QList<TabChip *> m_chips;
    PageStack *m_tabs;
    KeywordsTab *m_keywordsTab;
    RankingKeywordsTab *m_rankingTab = nullptr;
    QWidget *m_performanceHolder;
    QWidget *m_spinner;
    SelectionToolbar *m_toolbar;
    QPointer<ConfirmationDialog> m_dialog;
    quint64 m_shownToken = 0;
};

// The route screen of a tracked app.
void registerAppDetailRoute();
