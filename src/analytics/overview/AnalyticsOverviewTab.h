#pragma once
// The Overview page of one app: the headline figures, then the saved views (pinned cards in one
// or two columns, suggestions while nothing is pinned, and the other saved views as chips).
// The headline loads whenever the store's request key changes; the saved views load once, without
// filters, and again after every pin, unpin or added suggestion.
#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/data/AnalyticsReport.h"
#include "analytics/funnels/AnalyticsFunnelReport.h"
#include "analytics/overview/ActivityReport.h"
#include "analytics/overview/AnalyticsOverviewModel.h"
#include "ui/controls/PlainButton.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AnalyticsReportContent;
class AnalyticsViewCardView;
class AppButton;
class OverviewHeadline;
class QLabel;
class QVBoxLayout;

// Items in rows of `columns`, equally wide, each row as tall as its tallest item.
class OverviewCardGrid : public QWidget {
    Q_OBJECT
public:
    OverviewCardGrid(int spacing, QWidget *parent = nullptr);
    // The grid does not own the items' lifetime beyond Qt parenting; removed items are hidden.
    void setItems(QList<QWidget *> items);
    void setColumns(int columns);
    int columns() const { return m_columns; }
    const QList<QWidget *> &items() const { return m_items; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int columnWidth(int width) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<int> rowHeights(int width) const;
    void arrange();
    int m_spacing;
    int m_columns = 2;
    QList<QWidget *> m_items;
};

// The other saved views: "Saved", then one chip per view (kind symbol, name link, pin button).
class AnalyticsUnpinnedViews : public QWidget {
    Q_OBJECT
public:
    AnalyticsUnpinnedViews(AnalyticsOverviewModel *model, std::function<void(const AnalyticsSavedView &)> open, QWidget *parent = nullptr);
    void setViews(const QList<AnalyticsSavedView> &views);
    QList<QWidget *> chips() const;
    QLabel *errorLine() const { return m_error; }

private:
    void refreshError();
    QPointer<AnalyticsOverviewModel> m_model;
    std::function<void(const AnalyticsSavedView &)> m_open;
    QWidget *m_flowHost;
    class FlowLayout *m_flow;
    QLabel *m_error;
    QList<QWidget *> m_chips;
    QHash<qint64, QWidget *> m_chipsById;
};

// The views the server suggests, as dashed cards with a "Pin" button each.
class AnalyticsViewSuggestions : public QWidget {
    Q_OBJECT
public:
    AnalyticsViewSuggestions(AnalyticsOverviewModel *model, QWidget *parent = nullptr);
    void setSuggestions(const QList<AnalyticsViewSuggestion> &suggestions, int columns);
    OverviewCardGrid *grid() const { return m_grid; }
    QList<AppButton *> pinButtons() const { return m_buttons; }
    QString suggestionName(int index) const { return m_shown.value(index).name; }
    QLabel *errorLine() const { return m_error; }

private:
    void refreshBusy();
    QPointer<AnalyticsOverviewModel> m_model;
    OverviewCardGrid *m_grid;
    QLabel *m_error;
    QList<AppButton *> m_buttons;
    QList<AnalyticsViewSuggestion> m_shown;
};

// The saved views section, over the model's views report.
class AnalyticsOverviewViews : public QWidget {
    Q_OBJECT
public:
    AnalyticsOverviewViews(AnalyticsOverviewModel *model, std::function<QString()> today, std::function<void(const AnalyticsSavedView &)> open,
                           QWidget *parent = nullptr);
    void setWide(bool wide);
    bool isWide() const { return m_wide; }
    AnalyticsReportContent *content() const { return m_content; }
    OverviewCardGrid *cardGrid() const { return m_cards; }
    AnalyticsViewCardView *card(qint64 viewId) const { return m_cardViews.value(viewId); }
    QList<AnalyticsViewCardView *> cards() const;
    AnalyticsViewSuggestions *suggestions() const { return m_suggestions; }
    AnalyticsUnpinnedViews *unpinned() const { return m_unpinned; }
    // Rebuilds the section from the model (cards are kept by view id).
    void refresh();

private:
    // The view whose pin button holds the focus while the view moves to the other list (or the
    // name of the suggestion whose "Pin" holds it, which goes), held meanwhile by the section.
    struct PinFocus {
        std::optional<qint64> view;
        QString name;
    };
    PinFocus focusedPin();
    QWidget *makeContent();
    QPointer<AnalyticsOverviewModel> m_model;
    std::function<QString()> m_today;
    std::function<void(const AnalyticsSavedView &)> m_open;
    bool m_wide = true;
    AnalyticsReportContent *m_content;
    OverviewCardGrid *m_placeholder = nullptr;
    OverviewCardGrid *m_cards = nullptr;
    QHash<qint64, AnalyticsViewCardView *> m_cardViews;
    AnalyticsViewSuggestions *m_suggestions = nullptr;
    AnalyticsUnpinnedViews *m_unpinned = nullptr;
};

class AnalyticsOverviewTab : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsOverviewTab(AnalyticsAppStore &store, QWidget *parent = nullptr);

    AnalyticsOverviewModel *model() const { return m_model; }
    AnalyticsReport<ActivityReport> *activity() const { return m_activity; }
    AnalyticsReport<AnalyticsFunnelReport> *funnel() const { return m_funnel; }
    OverviewHeadline *headline() const { return m_headline; }
    AnalyticsOverviewViews *views() const { return m_views; }

    // Loads both headline reports with the store's filters, at the same time.
    void loadHeadline();
    // Opens a saved view on its own page with its filters and period.
    void openView(const AnalyticsSavedView &view);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void storeChanged();

    QPointer<AnalyticsAppStore> m_store;
    AnalyticsOverviewModel *m_model;
    AnalyticsReport<ActivityReport> *m_activity;
    AnalyticsReport<AnalyticsFunnelReport> *m_funnel;
    OverviewHeadline *m_headline;
    AnalyticsOverviewViews *m_views;
    std::optional<AnalyticsRequestKey> m_headlineKey;
    bool m_viewsRequested = false;
};
