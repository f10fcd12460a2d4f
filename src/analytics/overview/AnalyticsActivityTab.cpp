/*
 * Ties one activity report loader to the widget that shows its result. A show or a store change
 * with a new request key starts a load, and the loader's changed signal then passes the value to
 * the existing view. A new day in the store updates the view from the report already held, without
 * a load.
 */
#include "analytics/overview/AnalyticsActivityTab.h"

#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/overview/ActivityView.h"

#include <QCoro/QCoroCore>
#include <QVBoxLayout>

AnalyticsActivityTab::AnalyticsActivityTab(AnalyticsAppStore &store, QWidget *parent)
    : QWidget(parent), m_store(&store), m_report(new AnalyticsReport<ActivityReport>(QStringLiteral("activity"), std::nullopt, true, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_content = new AnalyticsReportContent(
        m_report, [] { return new ActivitySkeleton; },
        [this]() -> QWidget * { return new ActivityView(*m_report->value(), m_store ? m_store->today() : QString()); }, this);
    column->addWidget(m_content);
    connect(m_content, &AnalyticsReportContent::retry, this, &AnalyticsActivityTab::reload);
    // The view is made once; later values update it in place.
    connect(m_report, &AnalyticsReportBase::changed, this, [this] {
        if (ActivityView *v = view(); v && m_report->value())
            v->setReport(*m_report->value(), m_store ? m_store->today() : QString());
    });
    connect(m_store.data(), &AnalyticsAppStore::changed, this, &AnalyticsActivityTab::storeChanged);
    m_today = store.today();
}

ActivityView *AnalyticsActivityTab::view() const { return qobject_cast<ActivityView *>(m_content->content()); }

void AnalyticsActivityTab::reload()
{
    if (!m_store)
        return;
    // The key is noted when the load starts, so showing the page again while it runs does not
    // start a second load for the same key.
    m_loadedKey = m_store->requestKey();
    QCoro::connect(m_report->load(m_store.data(), {}, true), this, [] {});
}

void AnalyticsActivityTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Before the first load m_loadedKey is empty, which is unequal to any key, so the first show
    // loads.
    if (m_store && m_loadedKey != m_store->requestKey())
        reload();
}

void AnalyticsActivityTab::storeChanged()
{
    if (!m_store)
        return;
    // The store's signal also reports other changes, so the day is compared before the view is
    // updated.
    if (m_today != m_store->today()) {
        m_today = m_store->today();
        if (ActivityView *v = view(); v && m_report->value())
            v->setReport(*m_report->value(), m_today);
    }
    // A new request key (inbox, page or filters) loads again; the loader drops older answers.
    if (isVisible() && m_loadedKey && *m_loadedKey != m_store->requestKey())
        reload();
}

#include "moc_AnalyticsActivityTab.cpp"
