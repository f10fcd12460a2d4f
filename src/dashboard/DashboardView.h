#pragma once
// The Dashboard section: the offline banner, then one of four layouts chosen from the data at
// hand: the portfolio layout (overview header, search entry, tiles, reach and movers, apps), the
// search layout when apps have no portfolio yet (search header, divider, search entry, movers,
// apps), nothing while the first load runs, or the getting-started card. The screen owns the
// search text, the research country and the apps filter; the apps order and the reach range
// live in settings.
#include "dashboard/DashboardRules.h"
#include "dashboard/DashboardViewModel.h"

#include <QPointer>
#include <QWidget>

class AppButton;
class AppRouter;
class AppTextField;
class CountryPicker;
class DashboardAppsModel;
class DashboardAppsView;
class MoversPanel;
class PortfolioTiles;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class ReachPanel;
class SortLabel;

class DashboardView : public QWidget {
    Q_OBJECT
public:
    enum class Layout { portfolio, search, loading, gettingStarted };

    static const QStringList exampleKeywords;

    DashboardView(DashboardViewModel &model, AppRouter &router, QWidget *parent = nullptr);
    ~DashboardView() override;

    DashboardViewModel &model() const { return m_model; }
    Layout layout() const { return m_layout; }
    static Layout layoutFor(const DashboardViewModel &model);

    // ---- state ----
    QString researchTerm() const { return m_researchTerm; }
    void setResearchTerm(const QString &term);
    QString researchCountry() const { return m_researchCountry; }
    QString effectiveResearchCountry() const;
    QString appFilter() const { return m_appFilter; }
    void setAppFilter(const QString &filter);
    std::optional<dashboardrules::AppSort> appSort() const;
    ReachRange reachRange() const;
    QList<DashboardApp> filteredApps() const;

    // ---- actions ----
    void toggleAppSort(dashboardrules::AppSortField field);
    void submitSearch();
    void researchExample(const QString &term);
    void openApp(qint64 appId);
    void connectAppStoreConnect();
    void openKeywordLists();
    void showApps();
    // Runs the load the screen starts when shown, then fills the research country.
    QCoro::Task<void> startUp();

    // ---- parts (tests) ----
    QList<AppButton *> searchButtons() const;
    DashboardAppsView *appsView() const { return m_appsView; }
    DashboardAppsModel *appsModel() const { return m_appsModel; }
    AppTextField *filterField() const { return m_filterField; }
    QLabel *noMatchLabel() const { return m_noMatch; }
    MoversPanel *moversPanel() const { return m_movers; }
    PortfolioTiles *portfolioTiles() const { return m_tiles; }
    ReachPanel *reachPanel() const { return m_reach; }
    QList<SortLabel *> sortHeaders() const { return m_sortHeaders; }
    CountryPicker *countryPicker() const { return m_countryPicker; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void applyTheme();
    void refreshApps();
    void refreshSearchButtons();
    QWidget *buildOverviewHeader();
    QWidget *buildSearchHeader();
    QWidget *buildSearchEntry();
    QWidget *buildExampleTerms();
    QWidget *buildAppsSection();
    QWidget *buildGettingStarted();
    QWidget *buildExampleResultCard();
    QWidget *listsButton();

    DashboardViewModel &m_model;
    AppRouter &m_router;
    Layout m_layout = Layout::loading;
    QString m_researchTerm;
    QString m_researchCountry;
    QString m_appFilter;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_columnLayout = nullptr;
    QWidget *m_offline = nullptr;
    QWidget *m_content = nullptr;
    QList<AppButton *> m_searchButtons;
    QList<AppTextField *> m_searchFields;
    CountryPicker *m_countryPicker = nullptr;
    DashboardAppsView *m_appsView = nullptr;
    DashboardAppsModel *m_appsModel = nullptr;
    AppTextField *m_filterField = nullptr;
    QLabel *m_noMatch = nullptr;
    MoversPanel *m_movers = nullptr;
    PortfolioTiles *m_tiles = nullptr;
    ReachPanel *m_reach = nullptr;
    QList<SortLabel *> m_sortHeaders;

    // What the sections were last built from: a model change that leaves it equal (a load that
    // starts, an answer equal to the shown one) keeps the sections, and the typing in them.
    struct Built {
        Layout layout = Layout::loading;
        QList<DashboardApp> apps;
        std::optional<PortfolioSummary> portfolio;
        bool ascConnected = false;
        qint64 keywordListsCount = 0;
        QList<Storefront> storefronts;
        QString researchCountry;
        bool operator==(const Built &) const = default;
    };
    std::optional<Built> m_built;
};
