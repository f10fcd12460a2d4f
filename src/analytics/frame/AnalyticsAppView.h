#pragma once
// One app's analytics: the frame that owns the app's `AnalyticsAppStore` for as long as its route
// stays on the window's path, keeps it current while shown (the header and saved funnel views
// on every appearance, the filter options whenever the date range moves, the server's day once a
// minute on the store's poll clock and whenever the application becomes active), and lays out
// one scrolling column: the header bar with the page tabs, the sub-page strip, the app's notices,
// the offline banner, then exactly one of a problem with a retry, the off notice, the no-events
// notice, or the filter bar with the page. Pages come from the page registry.
//
// Scroll anchors: when a page is shown again with an anchor (the users page stores the install a
// user opened), the frame centres the page's child widget whose property "qmScrollAnchor" equals
// the install id, or calls the page's invokable `scrollToInstall(qint64)` when it has one (a list
// drawn by a model scrolls itself).
#include "app/AnalyticsPage.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AnalyticsAppStore;
class AnalyticsFilterBar;
class AnalyticsNotices;
class AnalyticsProblem;
class AnalyticsSubStrip;
class AnalyticsTabStrip;
class AnalyticsAgoText;
class AppRouter;
class OfflineBanner;
class PlainButton;
class QBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class ThemedLabel;

// The square back chevron of the header bar ("All apps in Analytics").
class AnalyticsBackChevron : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsBackChevron(std::function<void()> action, QWidget *parent = nullptr);
    PlainButton *button() const { return m_button; }

private:
    PlainButton *m_button;
};

// The app row (back chevron, icon, name, platform and last event, or placeholders) and the page
// tabs, inline on a wide frame and under the row on a narrow one; no tabs while analytics is off.
class AnalyticsAppHeaderBar : public QWidget {
    Q_OBJECT
public:
    AnalyticsAppHeaderBar(AnalyticsAppStore &store, std::function<void()> back, QWidget *parent = nullptr);
    void setTabsInline(bool tabsInline);
    bool tabsInline() const { return m_inline; }
    AnalyticsTabStrip *tabStrip() const { return m_tabs; }
    AnalyticsBackChevron *backChevron() const { return m_back; }
    // The second line: "iOS" or "iOS · last event 3 min ago".
    QString detailText() const;
    bool showsPlaceholders() const;

private:
    void refresh();
    void arrange();
    AnalyticsAppStore &m_store;
    bool m_inline = false;
    QBoxLayout *m_layout;
    QWidget *m_appRow;
    AnalyticsBackChevron *m_back;
    QWidget *m_placeholders;
    QWidget *m_appInfo;
    QWidget *m_icon = nullptr;
    QLabel *m_name;
    QLabel *m_platform;
    AnalyticsAgoText *m_lastEvent;
    AnalyticsTabStrip *m_tabs;
    std::optional<QString> m_iconUrl;
};

// The page view of the store's page, remade only when the page's identity changes (choosing
// another event keeps the events page).
class AnalyticsPageContent : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsPageContent(AnalyticsAppStore &store, QWidget *parent = nullptr);
    QWidget *pageView() const { return m_view; }
    // The identity of a page: an events page counts without its event.
    static QString identity(const AnalyticsPage &page);

private:
    void refresh();
    AnalyticsAppStore &m_store;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_view;
    QString m_identity;
    bool m_building = false;
};

class AnalyticsAppView : public QWidget {
    Q_OBJECT
public:
    // The store of the route (shared index, toasts and client, the system clock).
    AnalyticsAppView(qint64 inboxID, std::optional<AnalyticsPage> page, AppRouter &router, QWidget *parent = nullptr);
    // A store made by the caller (tests); the view owns it.
    AnalyticsAppView(std::unique_ptr<AnalyticsAppStore> store, AppRouter &router, QWidget *parent = nullptr);
    ~AnalyticsAppView() override;

    AnalyticsAppStore &store() const { return *m_store; }
    // The window's router (a page leaves through its back).
    AppRouter &router() const { return m_router; }
    // "Overview · Fern", or "Analytics" before the header is known.
    QString title() const;
    // Which content shows: "problem", "off", "noEvents" or "page".
    QString showing() const { return m_showing; }
    AnalyticsAppHeaderBar *headerBar() const { return m_header; }
    AnalyticsFilterBar *filterBar() const { return m_filterBar; }
    AnalyticsPageContent *pageContent() const { return m_pageContent; }
    QWidget *contentWidget() const { return m_content; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The options key of the current page: the date range, or nothing on user, users, live, setup.
    std::optional<QString> optionsKey() const;
    // Tabs go inline from this frame width.
    static constexpr int inlineTabsWidth = 1060;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void refresh();
    void pageChanged();
    bool m_buildingContent = false;
    void scrollToAnchor(qint64 installId);
    void startDayClock();
    std::unique_ptr<AnalyticsAppStore> m_store;
    AppRouter &m_router;
    QScrollArea *m_scroll = nullptr;
    AnalyticsAppHeaderBar *m_header = nullptr;
    AnalyticsSubStrip *m_subStrip = nullptr;
    AnalyticsNotices *m_notices = nullptr;
    OfflineBanner *m_offline = nullptr;
    AnalyticsProblem *m_problem = nullptr;
    QWidget *m_head = nullptr;  // the header, tabs, notices and banner above the page
    QVBoxLayout *m_contentColumn = nullptr;
    QPointer<QWidget> m_content;
    AnalyticsFilterBar *m_filterBar = nullptr;
    AnalyticsPageContent *m_pageContent = nullptr;
    QString m_showing;
    std::optional<QString> m_optionsKey;
    bool m_optionsStarted = false;
    AnalyticsPage m_shownPage;
    std::shared_ptr<int> m_dayClockRun;  // the running day clock's token; reset ends it
};

// Registers the home, the frame, the banners and the toast overlay with the main window.
void registerAnalyticsFrame();
