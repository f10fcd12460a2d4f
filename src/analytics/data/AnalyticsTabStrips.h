#pragma once
// The two rows of navigation at the top of one app's analytics: the nine tabs, and under the
// tabs with several pages a row of page tabs (the funnels: Onboarding, Compare, every saved
// funnel and a new one; the events: Events and Paths). Both follow the store's page and saved
// funnels, and switch pages only through AnalyticsAppStore::open.
#include "analytics/data/AnalyticsAppStore.h"

#include <QAbstractAnimation>
#include <QPointer>
#include <QScrollArea>

class AnalyticsTabButton;
class AnalyticsSubStripLink;
class QHBoxLayout;

class AnalyticsTabStrip : public QScrollArea {
    Q_OBJECT
public:
    explicit AnalyticsTabStrip(AnalyticsAppStore *store, QWidget *parent = nullptr);
    // The tab button's action: the tab's first page (also for the open tab, to leave a sub-page).
    void select(AnalyticsTab tab);
    AnalyticsTabButton *button(AnalyticsTab tab) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The open tab's easing to the middle, while it runs.
    QAbstractAnimation *scrollAnimation() const { return m_scrollAnimation; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void centreOpenTab(bool animated);
    QPointer<AnalyticsAppStore> m_store;
    QList<AnalyticsTabButton *> m_buttons;
    std::optional<AnalyticsTab> m_open;
    QPointer<QAbstractAnimation> m_scrollAnimation;
};

class AnalyticsSubStrip : public QScrollArea {
    Q_OBJECT
public:
    struct Entry {
        QString id;
        QString label;
        std::optional<QString> systemImage;
        AnalyticsPage page;
        bool operator==(const Entry &) const = default;
    };
    static QList<Entry> entries(AnalyticsTab tab, const QList<AnalyticsSavedView> &funnelViews);
    // Whether the entry's page is the page shown (any event for the events and paths tabs).
    static bool isCurrent(const Entry &entry, const AnalyticsPage &page);

    explicit AnalyticsSubStrip(AnalyticsAppStore *store, QWidget *parent = nullptr);
    void select(const Entry &entry);
    const QList<Entry> &shownEntries() const { return m_entries; }
    // The link buttons, in order.
    QList<QWidget *> linkWidgets() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    QPointer<AnalyticsAppStore> m_store;
    QList<Entry> m_entries;
    QList<AnalyticsSubStripLink *> m_links;
    QHBoxLayout *m_row;
};
