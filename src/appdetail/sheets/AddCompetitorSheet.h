#pragma once
// "Add competitor": searches the tracked app's own store, leaves the tracked app out of the
// results, marks apps that already are competitors ("Added"), links each result to its store page
// and adds one through the page's view model, closing itself when the add returns. 500 × 520,
// opened with open() and deleted on close; an add in flight finishes after the sheet is gone.
#include "apps/AppDetailModels.h"
#include "ui/CompetitorApp.h"

#include <QDialog>
#include <QPointer>
#include <QSet>

#include <QCoro/QCoroTask>

#include <optional>

class AppButton;
class AppDetailViewModel;
class AppTextField;
class QStackedWidget;
class QVBoxLayout;

namespace appdetail {
// A result's (platform, id): its platform or the tracked one, its store id or (Apple stores) its iTunes id.
std::optional<StoreAppRef> resultRef(const CompetitorApp &app, StorePlatform tracked);
// The existing competitors' references (a competitor without a platform counts as the App Store).
QSet<StoreAppRef> existingKeys(const std::optional<AppDetail> &detail);
// The results without the tracked app itself.
QList<CompetitorApp> visibleResults(const QList<CompetitorApp> &results, const std::optional<AppDetail> &detail);
// "the App Store", "Google Play", "the Mac App Store".
QString storeName(StorePlatform platform);
} // namespace appdetail

class AddCompetitorSheet : public QDialog {
    Q_OBJECT
public:
    AddCompetitorSheet(AppDetailViewModel *model, QWidget *parent = nullptr);

    AppTextField *queryField() const { return m_query; }
    AppButton *searchButton() const { return m_search; }
    // The rows shown after a search, with their add buttons.
    QList<AppButton *> addButtons() const { return m_addButtons; }
    QString bodyState() const;  // "prompt", "searching", "results" or "empty"

    void search();
    // Shows an answer (what a finished search does).
    void showResults(QList<CompetitorApp> results);

private:
    QCoro::Task<void> runSearch(QString query);
    QCoro::Task<void> runAdd(StorePlatform platform, QString id);
    void add(const CompetitorApp &app);
    StorePlatform trackedPlatform() const;

    QPointer<AppDetailViewModel> m_model;
    AppTextField *m_query;
    AppButton *m_search;
    QStackedWidget *m_body;
    QVBoxLayout *m_rows;
    QList<AppButton *> m_addButtons;
    QList<CompetitorApp> m_results;
    bool m_searching = false;
    bool m_searched = false;
};

// Opens the sheet over `parent` for the page's view model.
void openAddCompetitorSheet(QWidget *parent, AppDetailViewModel *model);
