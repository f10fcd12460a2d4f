/*
 * Builds a fixed sheet around the shared RankingAppsList, which is given everything it needs in
 * the constructor; the sheet itself keeps no copy of the keyword. The heading and the window title
 * both come from titleFor, so they cannot drift apart.
 */
#include "appdetail/sheets/RankingAppsSheet.h"

#include "appdetail/PanelKit.h"
#include "appdetail/sheets/SheetChrome.h"
#include "ui/RankingAppsList.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/ThemedLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace appdetail;

QString RankingAppsSheet::titleFor(const QString &term)
{
    return QStringLiteral("Apps ranking for “") + term + QStringLiteral("”");
}

RankingAppsSheet::RankingAppsSheet(const TrackedKeywordRow &row, StorePlatform platform, APIClient *client, QWidget *parent)
    : QDialog(parent)
{
    setUpSheet(this, titleFor(row.term), QSize(480, 520));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 12);
    // The stretch of 1 gives the title the spare width and pushes Done to the right edge.
    header->addWidget(panelkit::label(titleFor(row.term), 15, 600, Theme::Role::textPrimary), 1);
    header->addWidget(doneButton(this));
    v->addLayout(header);
    v->addWidget(panelkit::hairline());
    // The keyword's own storefront, which may differ from the tracked app's.
    m_list = new RankingAppsList(row.term, row.country, platform, row.appsInRanking.value_or(QList<CompetitorApp>{}), client);
    // A row without appsInRanking starts the list empty.
    v->addWidget(m_list, 1);
}

#include "moc_RankingAppsSheet.cpp"
