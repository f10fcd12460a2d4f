#pragma once
// The Apps & lists screen: the tracked apps with their visibility and the keyword lists in two
// tabs, the store search with Track, the owned-apps import banner and the new-list sheet. It
// renders the shared AppsViewModel and forwards input to it; the tab, the roster sort and the two
// storefront filters are user defaults.
#include "apps/AppsRoster.h"
#include "apps/AppsViewModel.h"

#include <QPointer>
#include <QScrollArea>

class AdminKeyStore;
class AppButton;
class OwnedAppsImporter;
class QAbstractButton;
class AppRouter;
class CountryFilterButton;
class CountryPicker;
class DataTableView;
class DebouncedTextField;
class OfflineBanner;
class PageTabButton;
class PlatformSwitch;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class NewAppsListSheet;

class AppsView : public QScrollArea {
    Q_OBJECT
public:
    // With an importer and an Admin key store, "Import all" runs the App Store Connect import
    // whenever an Admin key is stored; without them it always asks the backend to import.
    AppsView(AppsViewModel &model, AppRouter *router, QWidget *parent = nullptr, OwnedAppsImporter *importer = nullptr,
             AdminKeyStore *adminKeys = nullptr);

    AppsTab selectedTab() const;
    void selectTab(AppsTab tab);
    std::optional<AppSortState> sortState() const;
    void toggleSort(AppSortField field);
    QString appsCountryFilter() const;
    void setAppsCountryFilter(const QString &code);
    QString listsCountryFilter() const;
    void setListsCountryFilter(const QString &code);
    // The roster's apps after the filter and the sort.
    QList<TrackedAppListItem> shownApps() const;

    // Opens the new-list sheet (the Lists tab's "New list").
    NewAppsListSheet *openNewListSheet();
    // Starts a search when the query is not empty.
    void runSearch();

    // Pieces the tests look at.
    DataTableView *rosterTable() const { return m_rosterTable; }
    AppsRosterModel *rosterModel() const { return m_rosterModel; }
    AppButton *searchButton() const { return m_searchButton; }
    AppButton *importButton() const { return m_importButton; }
    AppButton *refreshButton() const { return m_refreshButton; }
    DebouncedTextField *searchField() const { return m_searchField; }
    QWidget *importBanner() const { return m_banner; }
    QLabel *importProgressLine() const { return m_bannerProgress; }
    QList<AppButton *> trackButtons() const { return m_trackButtons; }

signals:
    void tabChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void refreshHeader();
    void refreshTabs();
    void refreshSearch();
    void rebuildResults();
    void refreshRoster();
    void rebuildLists();
    void importAll();
    bool hasAdminKey() const;
    bool importRunning() const;
    QWidget *buildHeader();
    QWidget *buildTabStrip();
    QWidget *buildAppsTab();
    QWidget *buildListsTab();
    QWidget *resultRow(const CompetitorApp &result);
    QWidget *listRow(const KeywordListSummary &list);
    void showRosterMenu(const QPoint &pos);

    AppsViewModel &m_model;
    QPointer<AppRouter> m_router;
    AppsRosterModel *m_rosterModel = nullptr;

    OfflineBanner *m_offline = nullptr;
    QWidget *m_stats = nullptr;
    QLabel *m_statApps = nullptr, *m_statKeywords = nullptr, *m_statTop10 = nullptr, *m_statLists = nullptr;
    QWidget *m_statListsBox = nullptr;
    AppButton *m_refreshButton = nullptr;
    QList<PageTabButton *> m_tabButtons;
    QStackedWidget *m_tabs = nullptr;

    QWidget *m_banner = nullptr;
    QLabel *m_bannerTitle = nullptr, *m_bannerSubtitle = nullptr, *m_bannerProgress = nullptr;
    QPointer<OwnedAppsImporter> m_importer;
    QPointer<AdminKeyStore> m_adminKeys;
    AppButton *m_importButton = nullptr;

    PlatformSwitch *m_platformSwitch = nullptr;
    DebouncedTextField *m_searchField = nullptr;
    CountryPicker *m_countryPicker = nullptr;
    AppButton *m_searchButton = nullptr;
    QLabel *m_errorLine = nullptr;
    QWidget *m_resultsCard = nullptr;
    QVBoxLayout *m_resultsLayout = nullptr;
    QList<AppButton *> m_trackButtons;
    QList<CompetitorApp> m_shownResults;

    QWidget *m_rosterBox = nullptr;
    QLabel *m_rosterCount = nullptr;
    CountryFilterButton *m_appsFilter = nullptr;
    DataTableView *m_rosterTable = nullptr;
    QWidget *m_rosterFilteredEmpty = nullptr;
    QLabel *m_rosterFilteredEmptyText = nullptr;
    QWidget *m_emptyApps = nullptr;

    CountryFilterButton *m_listsFilter = nullptr;
    QWidget *m_listsBox = nullptr;
    QVBoxLayout *m_listsLayout = nullptr;
    QWidget *m_listsFilteredEmpty = nullptr;
    QLabel *m_listsFilteredEmptyText = nullptr;
    QWidget *m_emptyLists = nullptr;
};

// Registers the screen as the Apps section's root screen.
void registerAppsSection();
