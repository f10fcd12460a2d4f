/*
 * Keeps one table from page kind to factory and builds page widgets from it. Registration writes
 * the table, and makeAnalyticsPage looks the kind up on each call, so a page made earlier is
 * unaffected by a later registration.
 */
#include "analytics/frame/AnalyticsPageRegistry.h"

#include "analytics/data/AnalyticsAppStore.h"
#include "ui/controls/Cards.h"

#include <QHash>
#include <QVBoxLayout>

namespace {

QHash<int, AnalyticsPageFactory> &pageFactories()
{
    // Built on first use, so a registration that runs during static initialization still finds a
    // constructed table.
    static QHash<int, AnalyticsPageFactory> factories;
    return factories;
}

// A page whose view is not part of this build: its title in an empty card.
QWidget *emptyAnalyticsPage(AnalyticsPage::Kind kind, QWidget *parent)
{
    const QString title = AnalyticsPage::plain(kind).title();
    auto *card = new Card(16, nullptr, parent);
    card->setObjectName(QStringLiteral("emptyAnalyticsPage"));
    card->setAccessibleName(title);
    card->contentLayout()->addWidget(new SectionHeader(title, std::nullopt, nullptr, card));
    card->setMinimumHeight(128);
    return card;
}

}  // namespace

void registerAnalyticsPage(AnalyticsPage::Kind kind, AnalyticsPageFactory factory)
{
    pageFactories().insert(int(kind), std::move(factory));
}

bool hasAnalyticsPage(AnalyticsPage::Kind kind)
{
    return pageFactories().contains(int(kind));
}

QWidget *makeAnalyticsPage(AnalyticsPage::Kind kind, AnalyticsAppStore &store, QWidget *parent)
{
    const auto it = pageFactories().constFind(int(kind));
    // An entry can hold an empty std::function, which would throw when called, so that case also
    // ends in the card.
    if (it != pageFactories().constEnd() && *it)
        return (*it)(store, parent);
    return emptyAnalyticsPage(kind, parent);
}

void clearAnalyticsPagesForTesting()
{
    pageFactories().clear();
}
