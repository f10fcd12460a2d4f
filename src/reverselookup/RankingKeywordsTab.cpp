/*
 * Builds the tab that lists an app's ranking keywords and decides when and for which country to
 * ask the store for them. setApp(), a country pick and becoming visible each lead to
 * loadRankingKeywords(), which sends the request to the store. The store's changed signal then
 * leads back to refresh(), which updates the offline state. The table is built on that same store.
 */
#include "reverselookup/RankingKeywordsTab.h"

#include "reverselookup/ReverseKeywordTable.h"
#include "ui/Theme.h"
#include "ui/controls/Cards.h"
#include "ui/controls/CountryPickers.h"
#include "ui/controls/FilterPill.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

RankingKeywordsTab::RankingKeywordsTab(ReverseRankingStore *store, APIClient *api, QWidget *parent)
    : QWidget(parent), m_store(store ? store : new ReverseRankingStore(nullptr, nullptr, nullptr, this))
{
    setObjectName(QStringLiteral("rankingKeywordsTab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new Card(18, nullptr, this);
    outer->addWidget(card);
    auto *header = new QHBoxLayout;
    header->addWidget(new SectionHeader(QStringLiteral("Ranking keywords"),
                                        QStringLiteral("Keywords this app currently ranks in the top results for, from our index. "
                                                       "Coverage grows as the index deepens."),
                                        nullptr, card),
                      1);
    m_picker = new CountryPicker({}, QString(), card);
    header->addWidget(m_picker, 0, Qt::AlignTop);
    card->contentLayout()->addLayout(header);
    m_offline = new OfflineBanner(card);
    card->contentLayout()->addWidget(m_offline);
    m_table = new ReverseKeywordTable(m_store, false, api, card);
    card->contentLayout()->addWidget(m_table);
    connect(m_picker, &CountryPicker::selectionChanged, this, &RankingKeywordsTab::pickCountry);
    connect(m_store, &ReverseRankingStore::changed, this, &RankingKeywordsTab::refresh);
    // The store may not have signalled yet, so the initial offline state is set here, once the
    // banner and table exist.
    refresh();
}

void RankingKeywordsTab::setApp(qint64 appId, std::optional<StoreAppRef> storeRef, QString trackedCountry, QList<Storefront> storefronts)
{
    m_appId = appId;
    m_storeRef = std::move(storeRef);
    m_trackedCountry = std::move(trackedCountry);
    m_picker->setStorefronts(std::move(storefronts));
    m_picker->setSelection(tabCountry());
    // A hidden tab only remembers the app; showEvent() loads it when the tab is opened.
    if (isVisible())
        QCoro::connect(loadRankingKeywords(), this, [] {});
}

QString RankingKeywordsTab::tabCountry() const
{
    // A country picked by hand wins and is kept when the app changes: after picking "de", an app
    // tracked in "us" is still shown for "de".
    return m_rankingCountry.isEmpty() ? m_trackedCountry : m_rankingCountry;
}

void RankingKeywordsTab::pickCountry(const QString &code)
{
    m_rankingCountry = code;
    m_picker->setSelection(code);
    QCoro::connect(loadRankingKeywords(), this, [] {});
}

QCoro::Task<void> RankingKeywordsTab::loadRankingKeywords()
{
    // Callers need a task in either case, so without an app they get one that finishes at once.
    if (!m_appId)
        return []() -> QCoro::Task<void> { co_return; }();
    const QString country = tabCountry();
    return m_store->show(ReverseRankingRequest::trackedApp(*m_appId, m_storeRef, country.isEmpty() ? std::nullopt : std::optional<QString>(country)));
}

void RankingKeywordsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window,
    // and do not trigger another load.
    if (!event->spontaneous())
        QCoro::connect(loadRankingKeywords(), this, [] {});
}

void RankingKeywordsTab::refresh()
{
    m_offline->setVisible(m_store->isOffline());
    // The table goes offline if either the store or the page is offline, while the banner follows
    // the store alone.
    m_table->setOffline(m_store->isOffline() || m_pageOffline);
}

void RankingKeywordsTab::setPageOffline(bool offline)
{
    if (m_pageOffline == offline)
        return;
    m_pageOffline = offline;
    refresh();
}

#include "moc_RankingKeywordsTab.cpp"
