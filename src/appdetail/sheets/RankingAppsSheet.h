#pragma once
// "Apps ranking for “term”": the shared paged list of the apps that rank for one tracked keyword,
// in the keyword's own storefront, starting from the apps its last rank check saw. 480 × 520,
// opened with open() and deleted on close.
#include "apps/AppDetailModels.h"

#include <QDialog>

class APIClient;
class RankingAppsList;

class RankingAppsSheet : public QDialog {
    Q_OBJECT
public:
    // `platform` is the tracked app's (the App Store when it has none).
    RankingAppsSheet(const TrackedKeywordRow &row, StorePlatform platform, APIClient *client, QWidget *parent = nullptr);

    static QString titleFor(const QString &term);
    RankingAppsList *list() const { return m_list; }

private:
    RankingAppsList *m_list;
};
